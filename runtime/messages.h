// Message printing through one installable printer, the submodel-name
// substitution list and the fatal end of a failed allocation.
#pragma once

#include <cstdarg>
#include <cstdio>

extern "C" {
using ZelPrinter = int (*)(FILE*, const char*, va_list);

// One submodel-name substitution: messages about (oldName, oldInstance)
// show (newName, newInstance).
struct BLEntry {
    char* newName;
    char* oldName;
    int newInstance;
    int oldInstance;
};

void zelInstallFprintf(ZelPrinter printer);
ZelPrinter zelGetFprintf(void);
int zelfprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int zelprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int zelmessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A warning on the error stream: the run goes on past what it says.
int zelwarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True while the printer is handed the text of a zelwarning (on this thread).
int zelPrintingWarning(void);
int zelvfprintf(FILE* stream, const char* format, va_list args);
int localzelfprintf(FILE* stream, const char* format, va_list args);

void blacklistsub_(const char* newName, int* newInstance, const char* oldName, int* oldInstance);
const BLEntry* FindBL(const char* name, int instance);
int zelupdatesubname(const char* name, char** newName, int instance, int* newInstance);
void FreeAllBL(void);
int ZelNumBL(void);   // number of registered substitutions

[[noreturn]] void MemoryError(const char* routine);
}

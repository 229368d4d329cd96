// The directories, base name, run extension and derived file names of a system.
#pragma once

#include <cstdint>
#include "runtime/zelsystem.h"

struct GlobalFilenames {
    char* baseName;              // model base name, no directory, no ".exe"
    char* circuitName;           // input directory "/" base name
    char* resultsFileName;
    char* dataFileName;
    char* stateFileName;
    char* errorFileName;
    char* saveFlagsFileName;
    char* simFileName;
    char* laFileName;
    char* jacFileName;           // stem: the linear analysis appends a number and an extension
    char* runExtension;          // NULL when there is none
    char* paramFileName;
    char* reloadDataFileName;
    char* workingDirectory;      // copy of the input directory
    int32_t reloadFlag;
    char* perfAnalyzerFileName;
    char* eigenFileName;
    char* inputDir;              // "." when not set
    char* outputDir;             // "." when not set
    int32_t userResults;         // 1 when the results name was set by ZelSetResultFileName
};

extern "C" {
GlobalFilenames* NewGlobalFilenames(void);
void DeleteGlobalFilenames(GlobalFilenames* fn);   // releases the texts, not the record

void ZelSetInputDir(ZELSystem* sys, const char* dir);
void ZelSetOutputDir(ZELSystem* sys, const char* dir);
int ZelSetModelBaseName(ZELSystem* sys, const char* name, const char* runExtension);
void ZelSetResultFileName(ZELSystem* sys, const char* name);
void ConstructFileNames(ZELSystem* sys, const char* path, const char* runExtension);
int ZelConstructFileName(ZELSystem* sys);

// Reload support (current system).
void SetReloadInputFiles(void);
int NeedReloadInputFiles(void);
char* GetInputFilenameExtensionWithReloadIfNeeded(void);
void ClearReloadedFiles(void);
int GetReloadExtension(const char** text);
void DPCorrectFiles(void);

// Getters (current system): the stored texts, not copies.
const char* GetWorkingDirectory(void);
const char* GetFileNameExtension(void);
const char* GetParamFileName(void);
const char* GetEigenFileName(void);
const char* GetPerfAnalyzerFileName(void);
const char* GetJacFileName(void);
const char* GetLAFileName(void);
const char* GetSimFileName(void);
const char* GetSaveFlagsFileName(void);
const char* GetErrorFileName(void);
const char* GetStateFileName(void);
const char* GetResultsFileName(void);
const char* GetCircuitNameNoPath(void);
const char* GetCircuitName(void);
const char* GetDataFileName(void);

// File-system helpers.
int is_dir(const char* path);
int is_file(const char* path);
char* mkdirtemp(const char* prefix);
}

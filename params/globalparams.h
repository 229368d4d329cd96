// The global-parameter store of a system: named numeric values (real and
// integer parameters, kept as doubles) and named texts, each with the text it
// was declared with, its evaluation status and its current value.
#pragma once

#include <cstdint>

#include "runtime/zelsystem.h"

// Room that callers give for the message buffer of the registration and
// evaluation functions; longer messages are cut to fit.
constexpr int ZEL_GP_MESSAGE_SIZE = 1024;

// Parameter types.
enum : int32_t { ZEL_GP_REAL = 1, ZEL_GP_INTEGER = 2, ZEL_GP_TEXT = 3 };

// Evaluation status of a parameter.
enum : int32_t {
    ZEL_GP_REGISTERED = 0,   // registered, not evaluated
    ZEL_GP_EVALUATED = 1,    // evaluated from its expression or text
    ZEL_GP_SET = 2,          // set by value
    ZEL_GP_STARTED = 3,      // evaluation started (stays 3 when it fails)
};

struct ZELGlobalParams {
    int32_t numCount;
    int32_t numCapacity;
    int32_t* numStatus;
    char** numNames;
    char** numExpressions;
    double* numValues;
    int32_t textCount;
    int32_t textCapacity;
    int32_t* textStatus;
    char** textNames;
    char** textRaw;
    char** textValues;          // evaluated texts (NULL until evaluated or set)
    int32_t masterDeclared;
    char* masterPath;
    char* masterExtension;
    int32_t alreadyRead;
    int32_t* numTypes;          // ZEL_GP_REAL or ZEL_GP_INTEGER, beside numNames
};

extern "C" {
ZELGlobalParams* CreateZELGlobalParams(void);
void FreeZELGlobalParams(ZELGlobalParams* gp);

// Registration and evaluation.  The message buffer holds ZEL_GP_MESSAGE_SIZE
// characters (or is NULL).
int ZelAddGlobalParam(ZELSystem* sys, const char* name, const char* text, int type, char* message);
int ZelEvalGlobalParam(ZELSystem* sys, int index, int type, int keepSet, char* message);
int ZelEvalGlobalParamList(ZELSystem* sys, int keepSet, char* message);
int SetGlobalParamReadFile(int flag);

// Reading (current system).
double* GetGlobalParamValues(int* count);
char** GetGlobalParamTokens(int* count);
char** GetTextGlobalParamValues(int* count);
char** GetTextGlobalParamTokens(int* count);
int GetNumberOfIntAndRealTokensInGlobalParameters(void);
int IsGlobalParamValid(int index);
int getGlobalParamValueByName(const char* name, double* value);
int getTextGlobalParamValueByName(const char* name, char** text);
char* GetTextGlobalParam(const char* text);
int GetRealExpressionValue(const char* text, double* value);

// Writing by value (current system); 0 or -200.
int ChangeOrAddRealGlobalParamValue(const char* name, double value, int add);
int ChangeOrAddIntGlobalParamValue(const char* name, int value, int add);
int ChangeOrAddTextGlobalParamValue(const char* name, const char* text, int add);

// Parameter files.  ZelReadGPFile reads the declared master's file, then the
// model's own file, once per run (0, or -102 when a file cannot be read).
int ZelReadGPFile(ZELSystem* sys);
int ReadGlobalParamFile(ZELSystem* sys, int master, char* message);
int DeclareMasterGPsToBeRead(const char* path, const char* extension);

// Release of the lists of the current system (at-end callback form and plain).
void ResetPointers(int code, int arg);
void ClearGPs(void);
}

// Expansion of ${name} references against the first n text parameters.  An
// expansion stopped by its bounds sets *cut (when given) after its message.
char* EvaluateText(const char* text, char** names, char** texts, int n, int level, bool* cut = nullptr);

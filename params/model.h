// The model object: the runtime's view of one generated model (its description
// tables) and the arrays the generated code works on, with typed access to
// the parameters by parameter number, the loading of every parameter from
// value texts and the value readers used by the model and the libraries.
#pragma once

#include <cstdint>
#include <cstdio>

#include "runtime/subrecords.h"   // ModelDef, ParamInfo, VarInfo, ZelModel

// Parameter kinds of a ParamInfo record.
enum : int32_t {
    ZEL_PARAM_INT = 0,
    ZEL_PARAM_REAL = 1,
    ZEL_PARAM_TEXT = 2,
    ZEL_PARAM_FIXED_INIT = 3,
    ZEL_PARAM_STATE_INIT = 4,
    ZEL_PARAM_DISCRETE_INIT = 5,
};

// Parameter status: set by the user (kept by the parameter loaders).
constexpr int ZEL_PARAM_USER_DEFINED = 2;

// Room that callers give for the loaders' message buffer; longer messages are
// cut to fit.
constexpr int ZEL_MODEL_MESSAGE_SIZE = 1024;

extern "C" {
// ---- creation and release ----
int createModel(ZelModel** out, const ModelDef* def, const ParamInfo* params, const VarInfo* vars,
                const char* const* submodelNames, const int* stateIndex, const int* discreteIndex);
int deleteModel(ZelModel** model);

// ---- description access ----
int modelGetModelDef(ZelModel* model, const ModelDef** def);
int modelGetParamInfo(ZelModel* model, const ParamInfo** params);
int findParamIdxFromVarIdx(ZelModel* model, int varNum, int* paramNum, int* kind);
int getParamCType(ZelModel* model, int i, int* type);
int isParamTunable(ZelModel* model, int i, int* flag);
int setParamAsUserDefined(ZelModel* model, int i);
int GetVarNumFromFullName(ZelModel* model, const char* submodelType, int instance, const char* varName);

// ---- typed parameter access ----
int getIntParameter(ZelModel* model, int i, int* value);
int setIntParameter(ZelModel* model, int i, int value);
int getDoubleParameter(ZelModel* model, int i, double* value);
int setDoubleParameter(ZelModel* model, int i, double value);
int getStringParameter(ZelModel* model, int i, char** value);   // the stored text, not a copy
int setStringParameter(ZelModel* model, int i, const char* value);
int setParameterFromString(ZelModel* model, int i, const char* text);

// ---- loading (message: NULL or ZEL_MODEL_MESSAGE_SIZE characters) ----
int loadParameterFromDataTable(ZelModel* model, const char* const* texts, char* message);
int loadParameterFromFile(ZelModel* model, const char* fileName, char* message);

// ---- arrays ----
int modelSetInitValues(ZelModel* model, double* states, double* discreteStates);
int modelCleanVar(ZelModel* model);
int modelCleanStore(ZelModel* model);
int modelGetOutput(ZelModel* model, double* dest);
int modelSetInput(ZelModel* model, const double* source);

// ---- value readers ----
int ZelReadData3_(const char* text, char* dest, int size);
int ZelReadLine3_(FILE* stream, char** buffer, int* size);
void zelGetAndInterpretValuesFromCharArray(const char* const* texts, int* position, double* reals, int nReals,
                                           int* ints, int nInts, const char* message);
void zelGetAndInterpretTextValuesFromCharArray(const char* const* texts, int* position, char** values, int n);
int GetAndInterpretValues(FILE* stream, double* reals, int nReals, int* ints, int nInts, const char* message);
void GetAndInterpretTextValues(FILE* stream, char** values, int n, const char* message);
void GetTextValues(FILE* stream, char** values, int n, const char* message);
int GetIntValues(FILE* stream, int n, int* ints);
}

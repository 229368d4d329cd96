// What the runtime and the model-control API need of a generated model: its
// definition tables, the hooks installed in the system record, its entries
// and the registration of its embedded data.  The concrete model (the battery
// module, or the small model of the tests) provides every symbol declared
// here, so that nothing else depends on which model is linked.
#pragma once

#include <cstdint>

#include "runtime/subrecords.h"   // ModelDef, ParamInfo, VarInfo
#include "runtime/zelsystem.h"

extern "C" {
// ---- tables and data ----
extern const ModelDef GmodelDef;
extern const ParamInfo GParamInfo[];             // GmodelDef.nParamRecords records
extern const VarInfo GVarInfo[];                 // GmodelDef.nVarRecords records
extern const char* const GsubmodelNameArray[];   // indexed by ParamInfo::submodel
extern const int GcontStateVarNum[];             // variable numbers of the states (and implicit variables)
extern const int GdiscStateVarNum[];             // variable numbers of the discrete states
extern const int GFixedVarNum[];                 // variable numbers of the fixed variables
extern const char* const GinputVarTitles[];      // GmodelDef.nInputs titles
extern const char* const GoutputVarTitles[];     // GmodelDef.nOutputs titles
extern const char* const simparams[];            // the two lines of the simulation-options text
extern const int simparamsNum;                   // their count
// Parameters naming files packed with the unit: pairs (kind, parameter index).
extern const int GInternalResourceList[];
extern const int GInternalResourceNum;           // number of pairs

// ---- hooks installed in the system record ----
// Stores the status in the system's exit status and leaves for the recovery
// point of the running model-control entry (throws ZelFatalStop).
[[noreturn]] void ModelZelExit(ZELSystem* sys, int status);
void localFuncEval(ZELSystem* sys, double t, double* y, double* yp, void* work, int* flag);
void localJFuncEval(ZELSystem* sys, double t, double* y, double* yp, void* work, int column);
char** getssflist(int* count);

// ---- entries ----
void PreInitialize(ZELSystem* sys, double* y);
void Initialize(ZELSystem* sys, double* y);
void zelTerminate(ZELSystem* sys);
int loadModelParameters(ZELSystem* sys);
void load_subdata_tables(void);
int setLADetailsFromIO(int nIn, int nOut, const int* inputs, const int* outputs, int* nStates);
int getPartialDerivatives(double* A, double* B, double* C, double* D);
}

// Constructors and destructors of the records that the system record owns.
// The runtime's own ones are declared here; records that belong to folders
// above the runtime (global-parameter store, linear-analysis study,
// co-simulation record, solver member, model object) are made and freed
// through functions that their owner attaches, so that the runtime calls
// nothing above it.
#pragma once

#include "runtime/zelsystem.h"

// The generated model-definition record: twenty int32 in this order.
struct ModelDef {
    int32_t explicitModel;     // non-zero: explicit ODE model
    int32_t nStates;
    int32_t nImplicit;
    int32_t unused;
    int32_t nDiscrete;
    int32_t nVariables;
    int32_t nParamRecords;
    int32_t nReal;
    int32_t nInt;
    int32_t nText;
    int32_t nStateInit;
    int32_t nDiscreteInit;
    int32_t nFixedInit;
    int32_t nInputs;
    int32_t nOutputs;
    int32_t nRealStore;
    int32_t nIntStore;
    int32_t nPtrStore;
    int32_t nScratch;
    int32_t nVarRecords;
};

// One generated parameter record.
struct ParamInfo {
    int32_t kind;              // 0 int, 1 real, 2 text, 3 fixed-variable, 4 state, 5 discrete-state initial value
    int32_t unused;
    int32_t index;             // in the array of its kind
    int32_t varNum;            // variable receiving a kind-3 value, or -1
    int32_t submodel;          // index into the submodel-name array
    int32_t flags;             // ZEL_PARAM_FLAG_* bits
};
// Bits of ParamInfo::flags: the parameter may be set after initialisation;
// its value fixes the generated layout (store sizes, which variables are
// states).  Such a parameter takes only the values whose bits are set from
// ZEL_PARAM_LAYOUT_VALUES_SHIFT on (bit shift + v for the value v); with
// none set it cannot be set at all.
inline constexpr int32_t ZEL_PARAM_FLAG_TUNABLE = 1;
inline constexpr int32_t ZEL_PARAM_FLAG_FIXES_LAYOUT = 2;
inline constexpr int ZEL_PARAM_LAYOUT_VALUES_SHIFT = 8;
inline constexpr int ZEL_PARAM_LAYOUT_MAX_VALUE = 30 - ZEL_PARAM_LAYOUT_VALUES_SHIFT;

// One generated variable record.
struct VarInfo {
    int32_t varNum;
    int32_t saveFlag;
    int32_t dimension;
    int32_t instance;
    const char* submodelType;
    const char* name;
};

// The model object: generated tables (not owned) and the arrays the generated
// code works on (owned, allocated zeroed, NULL when their size is 0).
struct ZelModel {
    const ModelDef* def;
    const ParamInfo* params;
    const VarInfo* vars;
    const int* stateIndex;
    const int* discreteIndex;
    double* variables;
    double* inputs;
    double* outputs;
    int* paramStatus;
    double* realParams;
    int* intParams;
    char** textParams;
    double* stateInit;
    double* discreteInit;
    double* fixedInit;
    const char* const* submodelNames;
    double* realStore;
    int* intStore;
    void** ptrStore;
    double* scratch;
    // Attached by the constructor of the model object: its release, the
    // zeroing of its variables (the system record calls them) and the lookup
    // of a variable number by full name (GetVarIndexFromName).
    int (*release)(ZelModel** model);
    int (*cleanVariables)(ZelModel* model);
    int (*varNumFromFullName)(ZelModel* model, const char* submodelType, int instance, const char* varName);
};

extern "C" {
// owners of the sub-records above the runtime (see ZelSubrecordOwner); 0, or
// -1 for an unknown kind
int ZelAttachSubrecordOwner(int kind, ZelSubrecordOwner owner);

// simulation options (runtime/simoptions.cpp)
SimOptions* CreateSimOptions(void);
void FreeSimOptions(SimOptions* opt);
void ZeroSimOptions(SimOptions* opt);      // "zeroed whole" by ClearGlobalSystem

// run flags (runtime/runflags.cpp)
ZELRunFlags* CreateZELRunFlags(void);
void FreeZELRunFlags(ZELRunFlags* flags);
void CleanRunFlags(ZELRunFlags* flags);

// run statistics (runtime/runstats.cpp)
RunStatsStruct* CreateRunStatsStruct(void);
void FreeRunStatsStruct(RunStatsStruct* stats);

// discontinuity handling and its log (runtime/discontinuity.cpp); the handling
// record registers its own at-end release on the current system.
DiscontinuityHandling* InitDiscontinuityHandling(ZELSystem* sys);
void FreeDiscontinuityHandling(DiscontinuityHandling* dh);
DISCLOG* DISCLOG_Create(void);
void DISCLOG_Free(DISCLOG* log);

// wall-clock pacing (runtime/pacing.cpp)
WallClockSyncHandling* InitWallClockSyncHandling(void);
void FreeWallClockSyncHandling(WallClockSyncHandling* wc);

// results output (runtime/results.cpp)
ZELResOutputRecord* InitZELResOutput(int n);
void FreeZELResOutput(ZELResOutputRecord* rec);
void ZELResOutput(ZELSystem* sys, double t, double* y, double* yp, int* flag);
void ZELResOutputResults(ZELSystem* sys, double t);
void ZELResOutputResultsSlave(ZELSystem* sys, double t);
void ZELResFlushResultsSlave(ZELSystem* sys);
int ZelReadFile(ZELSystem* sys, double* tstart, void* unused);
int CloseResultsFile(ZELSystem* sys);

}

// The runtime's system record: the context of one simulated model instance,
// the process-wide current-system pointer and the fatal stop.
#pragma once

#include <cstdint>
#include <cstdio>

struct ZelModel;                 // model object (params/model.h)
struct GlobalFilenames;          // file names (filenames.h)
struct ZELGlobalParams;          // global-parameter store (params/)
struct DiscontinuityHandling;    // evaluation-flag protocol (discontinuity.h)
struct DISCLOG;                  // discontinuity statistics log (discontinuity.h)
struct SimOptions;               // simulation options (simoptions.h)
struct ZELRunFlags;              // run flags (runflags.h)
struct RunStatsStruct;           // run statistics (runstats.h)
struct WallClockSyncHandling;    // wall-clock pacing (pacing.h)
struct ZELResOutputRecord;       // results output (results.h)
struct CosimSlave;               // co-simulation input record (solvers/)
struct ALA_STUDY;                // automatic linear analysis study (linalg/)
struct DataStore;                // data-store node (propslots.h)
struct BackupStates;             // state-value backup (below)

struct ZELSystem;

// A fatal stop: thrown by ZelExit (and everything that ends in it), caught at
// each recovery point (model-control entries, FMI exports).  Deliberately not
// derived from std::exception so that generic handlers do not swallow it.
struct ZelFatalStop {
    int status;
};

using ZelExitHook = void (*)(ZELSystem*, int);
using ZelDisplayHook = int (*)(ZELSystem*, const char*);
using ZelSaveFlagListHook = char** (*)(int*);
using ZelFuncEvalHook = void (*)(ZELSystem*, double, double*, double*, void*, int*);
using ZelJFuncEvalHook = void (*)(ZELSystem*, double, double*, double*, void*, int);
using ZelResHook = void (*)(ZELSystem*, double, double*, double*, double*, int*);
using ZelJResHook = void (*)(ZELSystem*, double, double*, double*, double*, int);
using ZelResOutputHook = void (*)(ZELSystem*, double, double*, double*, int*);
using ZelResWriterHook = void (*)(ZELSystem*, double);
using ZelResInitHook = ZELResOutputRecord* (*)(int);
using ZelResOpenHook = int (*)(ZELSystem*, double*, void*);
using ZelResCloseHook = int (*)(ZELSystem*);
using ZelSlaveFlushHook = void (*)(ZELSystem*);

struct BackupStates {
    double time;
    double nextOutputTime;
    double lastPrintTime;
    double* states;
    double* discreteStates;
    double* variables;
};

// A sub-record that a folder above the runtime owns.  The owner attaches its
// pair once at start-up (ZelAttachSubrecordOwner, from a static object of the
// file that defines the record); every system record made afterwards gets the
// record from `create` and keeps the pair, so that it is freed by the owner
// that made it.  Without an owner the field stays NULL.
enum ZelSubrecordKind : int {
    ZEL_SUBRECORD_GLOBAL_PARAMS = 0,   // sys->globalParams (params/)
    ZEL_SUBRECORD_ALA_STUDY = 1,       // sys->alaStudy (linalg/)
    ZEL_SUBRECORD_COSIM = 2,           // sys->cosim (the integrators); made by createZELSystem
    ZEL_SUBRECORD_DAE_WORK = 3,        // sys->daeWork (the DAE integrators); made at their first call
    ZEL_SUBRECORD_KINDS = 4,
};
struct ZelSubrecordOwner {
    int (*create)(ZELSystem* sys);     // 0 when made; otherwise the system's creation fails
    void (*release)(ZELSystem* sys);   // frees the record and clears the field
};

// Services of the integrators that the runtime reaches through the system
// record (deleteCommonZelsystem, the state backup, fixed-step pacing).  The
// integrator that makes the solver member attaches its functions here; a NULL
// entry gives the default written beside it.
struct ZelSolverHooks {
    void (*freeExplicitMember)(ZELSystem* sys);   // FreeExplicitSolverMember; default: pointer cleared
    void (*freeImplicitMember)(ZELSystem* sys);   // FreeImplicitSolverMember; default: pointer cleared
    double (*getTout)(ZELSystem* sys);            // GetTout; default 1e-30
    void (*setTout)(ZELSystem* sys, double t);    // SetTout; default: nothing
    double (*dGetTout)(ZELSystem* sys);           // DGetTout; default 1e-30
    void (*dSetTout)(ZELSystem* sys, double t);   // DSetTout; default: nothing
    int32_t (*isIntermStep)(ZELSystem* sys);      // isintermstep_ of the fixed-step record; default 0
    void (*freeFixedStepMember)(ZELSystem* sys);  // releases the fixed-step slot; default: pointer cleared
};

// The times of a run: ProcessTime(0) starts it, later calls read it.
struct ZelRunTimer {
    int64_t startTickMs;
    int64_t startCpu100ns;
    int32_t started;
    double cpuSeconds;
    double wallSeconds;
};

struct ZELSystem {
    void** propertySlots;            // 100 entries; slot 0 -> int capacity cell
    int32_t lifecycleState;          // model-control API state word
    int32_t exitStatus;
    int32_t recoveryDepth;           // number of active recovery points (C++ unwinding replaces setjmp)
    ZelModel* model;
    int32_t forceFlag;
    int32_t statesChanged;
    double machEps;
    int32_t commIntervalRecorded;
    double commInterval;
    double initialStep;
    double* absTol;
    double* relTol;
    int32_t version;
    int32_t firstCall;
    int32_t assemblyNeeded;
    int32_t constructionLevel;
    double time;
    int32_t coldStart;
    int32_t stepCounter;
    double stepTargetTime;
    double condStopTime;
    int32_t runInterrupt;
    int32_t* oldFlagCell;            // cached by the generated residual
    int32_t* newFlagCell;
    SimOptions* simOptions;
    SimOptions* masterSimOptions;
    int32_t perEvalWord;
    CosimSlave* cosim;
    void* solverMember;
    void* fixedStepState;
    int32_t nExplicit;
    int32_t nUnknowns;
    double* states;
    double* derivatives;
    int32_t* stepCounts;
    int32_t* lastReportedCounts;
    int32_t nDiscrete;
    double* discreteStates;
    double* explicitWork;            // 13 * unknowns (explicit models)
    int32_t* implicitWork;           // unknowns + 21 (implicit models)
    int32_t nVariables;
    double* variables;               // owned by the model object, or by a stand-alone system
    double* variableCopy;
    int32_t nInputs;
    int32_t nOutputs;
    double* inputs;
    double* outputs;
    int32_t nFixed;
    int32_t* fixedVars;
    GlobalFilenames* fileNames;
    ZELGlobalParams* globalParams;
    ZELResOutputRecord* resultsOutput;
    DiscontinuityHandling* discHandling;
    ZELRunFlags* runFlags;
    RunStatsStruct* runStats;
    DataStore* dataStores;
    FILE* errorCountFile;
    int32_t errorCountFileClosed;
    int32_t reserved;                // 500, never read
    // hooks, in slot order
    ZelExitHook exitHook;
    ZelDisplayHook displayHook;
    ZelSaveFlagListHook saveFlagList;
    ZelFuncEvalHook funcEval;
    ZelJFuncEvalHook jFuncEval;
    ZelResHook res;
    ZelJResHook jres;
    ZelResOutputHook outputHook;
    ZelResWriterHook resultsWriter;
    ZelResInitHook resultsInit;
    ZelResOpenHook resultsOpen;
    ZelResCloseHook resultsClose;
    int32_t* lockedStates;
    WallClockSyncHandling* wallClock;
    FILE* perfAnalyzer;
    ALA_STUDY* alaStudy;
    DISCLOG* discLog;
    double lastPrintTime;
    ZelResWriterHook slaveResultsWriter;
    ZelSlaveFlushHook slaveResultsFlush;
    BackupStates* backup;
    double* variableBackup;          // scratch of the column-evaluator hook (whole variable array)
    // attached by the folders above the runtime
    ZelSubrecordOwner subrecordOwners[ZEL_SUBRECORD_KINDS];   // those that made the sub-records
    ZelSolverHooks solverHooks;
    void* daeWork;                   // work data of the DAE integrators (ZEL_SUBRECORD_DAE_WORK)
    int32_t perturbCall;             // a linear-analysis perturbation evaluation is under way
    int32_t tableCacheOff;           // table files read are not kept in memory (tables/)
    ZelRunTimer runTimer;            // the run's CPU and wall times (timers.h)
};

extern "C" {
// The system that the calling thread works on: each thread selects its own,
// so that instances in different threads never see each other's system.
// The default (dynamic) TLS model: the unit is loaded with dlopen, often as
// several copies from several folders, and a static-TLS model would take
// room in the process's small static TLS surplus for each copy (the fourth
// copy failed to load).
extern thread_local ZELSystem* CurrentGlobalSystem;

void SetGlobalSystem(ZELSystem* sys);
ZELSystem* GetGlobalSystem(void);

int createZELSystem(ZELSystem** out, ZelModel* model, int n, int version);
int createCommonZelsystem(ZELSystem** out, int nExplicit, int nVariables, int nUnknowns, int nDiscrete);
ZELSystem* InitGlobalSystem(int nExplicit, int nVariables, int nUnknowns, int nDiscrete);
int deleteZELSystem(ZELSystem** sys);
void deleteCommonZelsystem(ZELSystem** sys);
void DeleteGlobalSystem(ZELSystem* sys);
void ClearGlobalSystem(ZELSystem* sys);
void SetGlobalSystemFixed(ZELSystem* sys, int n, const int* varNums);

[[noreturn]] void ZelExit(int status);
[[noreturn]] void famexit_(int* status);
int DisplayMessage(const char* text);

void EnableForce(ZELSystem* sys);
void DisableForce(ZELSystem* sys);
void ClearStatesChanged(ZELSystem* sys);
int AreStatesChanged(ZELSystem* sys);
void ChangeState(ZELSystem* sys, double* p, double v);
int updateStatesFromModel(ZELSystem* sys, double* y, int mask);
void CopyVars(ZELSystem* sys);
int AreVarsChanged(ZELSystem* sys);

double GetVar(ZELSystem* sys, int i);
void SetVar(ZELSystem* sys, int i, double v);
int GetIndex(const double* base, int count, const double* address);
int GetStateVarIndex(const double* address);
int GetVarIndex(const double* address);
int IsFixed(int varNum);
int GetNumStates(void);
int firstc_(void);
int ConstructionLevel_(void);
void upcount(ZELSystem* sys, int stateNumber);
double GetLastPrintTime(void);
void SetCondStopTime(ZELSystem* sys, double t);

// Systems alive in the process (created and not yet deleted).
int ZelLiveSystemCount(void);
}

// A process-wide store shared by the instances (handle tables, in-memory
// tables, units, the substitution list).  Each entry belongs to the system
// that was current when it was made, or to none when it is shared.  The
// runtime releases a system's entries when that system ends its run
// (ZelCallAtEnd) or is deleted, and everything when the last live system
// does; it calls these under its own lock, never while the store's lock is
// held by the caller.
class ZelSharedStore {
public:
    // Drops the entries that belong to sys; shared ones stay.
    virtual void ReleaseOwnedBy(const ZELSystem* sys) = 0;
    // Drops every entry: no live system is left to use one.
    virtual void ReleaseAll() = 0;
    // Entries held now, freed marks included (the table's extent).
    virtual long Entries() = 0;

protected:
    ~ZelSharedStore() = default;
};

// Adds a store to those released with the systems (once per store; stores
// are objects of static lifetime).
void ZelRegisterSharedStore(ZelSharedStore* store);
// Entries held by every registered store together.
long ZelSharedStoreEntries(void);
// The end of sys's run: its entries go, and everything when sys is the last
// live system.  ZelCallAtEnd calls it after the callbacks.
void ZelSharedStoresEndOfRun(ZELSystem* sys);

extern "C" {
// Test support: the next k allocations of the system record's own arrays
// succeed and the ones after fail (k < 0: never fail).
void ZelFailAllocationsAfter(int k);

void InitBackupStates(ZELSystem* sys);
void DoBackupOfStatesValues(ZELSystem* sys, double t);
void GetBackupOfStatesValues(ZELSystem* sys);
void DDoBackupOfStatesValues(ZELSystem* sys, double t);
void DGetBackupOfStatesValues(ZELSystem* sys);
void FreeBackupstatesData(BackupStates* backup);
}

// The rounding-survival test: new is taken over for old only when
// old + (new - old)/5, each step rounded to double, differs from old
// (or either is not a number).
inline bool ZelValueChanged(double oldv, double newv) {
    if (oldv != oldv || newv != newv) return true;
    volatile double step = (newv - oldv) / 5.0;
    volatile double sum = oldv + step;
    return sum != oldv;
}

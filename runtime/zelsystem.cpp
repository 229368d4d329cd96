// The system record: creation, reset and release, the current system, the
// fatal stop, the states-changed and force flags, variable access and the
// state-value backup.
#include "runtime/zelsystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "runtime/atend.h"
#include "runtime/filenames.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/propslots.h"
#include "runtime/subrecords.h"

namespace {
// The systems created and not yet deleted.  Their lock is held while the
// process-wide stores release what an ending system takes along, so that no
// system is created or deleted while that is decided.
std::mutex g_liveMutex;
// A record joins this list only at the end of a successful createCommonZelsystem and leaves it in
// deleteCommonZelsystem.
std::vector<ZELSystem*> g_liveSystems;
// The stores have a lock of their own: a store registers on its first use,
// which may come while it holds its own lock, and the releases take the
// store's lock under g_liveMutex.
std::mutex g_storesMutex;
std::vector<ZelSharedStore*> g_sharedStores;

// Returns a copy taken under the lock, so callers loop without holding g_storesMutex while stores
// release their entries or register.
std::vector<ZelSharedStore*> SharedStores() {
    std::lock_guard<std::mutex> lock(g_storesMutex);
    return g_sharedStores;
}
// -1 never fails; 0 makes every ZeroAlloc fail; k above 0 lets k more succeed, so
// ZelFailAllocationsAfter(2) makes the third call return null; only ZeroAlloc reads it.
int g_allocBudget = -1;                  // test support: allocations left before failing
// The owners of the sub-records above the runtime, attached at start-up by
// static objects of their files (constant-initialised, so attaching from any
// other file's start-up is safe) and not changed afterwards.
ZelSubrecordOwner g_subrecordOwners[ZEL_SUBRECORD_KINDS];

// Zeroed allocation of the record's own arrays; a size of 0 still gives a
// distinct block so that NULL always means failure.
void* ZeroAlloc(size_t count, size_t size) {
    if (g_allocBudget == 0) return nullptr;
    if (g_allocBudget > 0) --g_allocBudget;
    return std::calloc(count ? count : 1, size);
}
// Zero counts still give a one-element block; createCommonZelsystem rejects negative counts before
// these calls.
template <class T> T* ZeroArray(int count) { return static_cast<T*>(ZeroAlloc(static_cast<size_t>(count), sizeof(T))); }

// The integrator's work array for the record's unknowns: doubles for the
// explicit integrator, integers for the implicit one.
int ExplicitWorkSize(int nUnknowns) { return 13 * nUnknowns; }
// For 4 unknowns the explicit array holds 52 doubles and the implicit one 25 integers.
int ImplicitWorkSize(int nUnknowns) { return nUnknowns + 21; }
// Only one of the two arrays is made; ClearGlobalSystem zeroes both fields and skips the null one.
bool AllocSolverWork(ZELSystem* sys, bool explicitSolver) {
    if (explicitSolver) return (sys->explicitWork = ZeroArray<double>(ExplicitWorkSize(sys->nUnknowns))) != nullptr;
    return (sys->implicitWork = ZeroArray<int32_t>(ImplicitWorkSize(sys->nUnknowns))) != nullptr;
}

// Nulling the field lets later checks and a second release see that nothing is left.
template <class T> void FreeField(T*& p) {
    std::free(p);
    p = nullptr;
}

void RegisterLive(ZELSystem* sys) {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_liveSystems.push_back(sys);
}

// With g_liveMutex held: sys's entries leave every store, and everything
// goes when no other live system is left.
void ReleaseSharedEntries(const ZELSystem* sys) {
    const std::vector<ZelSharedStore*> stores = SharedStores();
    for (ZelSharedStore* s : stores) s->ReleaseOwnedBy(sys);
    const bool othersLive = std::any_of(g_liveSystems.begin(), g_liveSystems.end(),
                                        [sys](const ZELSystem* o) { return o != sys; });
    if (!othersLive)
        for (ZelSharedStore* s : stores) s->ReleaseAll();
}

void UnregisterLive(ZELSystem* sys) {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    auto it = std::find(g_liveSystems.begin(), g_liveSystems.end(), sys);
    // A record not in the list, such as one whose creation failed or one already deleted, releases
    // nothing from the stores.
    if (it == g_liveSystems.end()) return;
    g_liveSystems.erase(it);
    // A system deleted without a termination leaves nothing behind either.
    ReleaseSharedEntries(sys);
}

// Counts explicit plus implicit states of the model, or 0 without a model or definition.
int ModelStates(const ZelModel* m) { return (m && m->def) ? m->def->nStates + m->def->nImplicit : 0; }

// Zeroes count doubles (or ints) when the array exists.
template <class T> void Zero(T* p, int count) {
    if (p && count > 0) std::memset(p, 0, sizeof(T) * static_cast<size_t>(count));
}

// Makes the sub-record of the given kind through its attached owner, if any,
// and keeps the owner with the record for its release.
bool MakeSubrecord(ZELSystem* sys, int kind) {
    const ZelSubrecordOwner& owner = g_subrecordOwners[kind];
    if (!owner.create) return true;
    // The owner is copied before create, so the release path finds it even when create fails; with
    // no owner attached there is no sub-record and the call succeeds.
    sys->subrecordOwners[kind] = owner;
    return owner.create(sys) == 0;
}
void ReleaseSubrecord(ZELSystem* sys, int kind) {
    ZelSubrecordOwner& owner = sys->subrecordOwners[kind];
    if (owner.release) owner.release(sys);
    // Resetting the owner makes a second release of the same kind do nothing, as when
    // deleteZELSystem and deleteCommonZelsystem both release the co-simulation record.
    owner = ZelSubrecordOwner{};
}

[[noreturn]] void BadIndex(const char* routine, int i, int n) {
    // With 10 variables and index 10 this prints "index 10 out of range (0 to 9)"; an empty range
    // prints "0 to -1".
    zelfprintf(stderr, "%s: index %d out of range (0 to %d).\n", routine, i, n - 1);
    ZelExit(1);
}
}  // namespace

void ZelRegisterSharedStore(ZelSharedStore* store) {
    std::lock_guard<std::mutex> lock(g_storesMutex);
    // Registering the same store again is ignored.
    if (std::find(g_sharedStores.begin(), g_sharedStores.end(), store) == g_sharedStores.end())
        g_sharedStores.push_back(store);
}

long ZelSharedStoreEntries(void) {
    long n = 0;
    for (ZelSharedStore* s : SharedStores()) n += s->Entries();
    return n;
}

void ZelSharedStoresEndOfRun(ZELSystem* sys) {
    // sys is still listed here, so the stores release everything only when no other system is
    // live.
    std::lock_guard<std::mutex> lock(g_liveMutex);
    ReleaseSharedEntries(sys);
}

extern "C" {
// Each thread has its own current system.
thread_local ZELSystem* CurrentGlobalSystem = nullptr;

void SetGlobalSystem(ZELSystem* sys) { CurrentGlobalSystem = sys; }
ZELSystem* GetGlobalSystem(void) { return CurrentGlobalSystem; }

int ZelAttachSubrecordOwner(int kind, ZelSubrecordOwner owner) {
    if (kind < 0 || kind >= ZEL_SUBRECORD_KINDS) return -1;
    // Replaces any earlier owner; records already made keep the owner they copied.
    g_subrecordOwners[kind] = owner;
    return 0;
}

int ZelLiveSystemCount(void) {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    return static_cast<int>(g_liveSystems.size());
}

void ZelFailAllocationsAfter(int k) { g_allocBudget = k < 0 ? -1 : k; }

// ---------------------------------------------------------------- creation

int createCommonZelsystem(ZELSystem** out, int nExplicit, int nVariables, int nUnknowns, int nDiscrete) {
    if (out) *out = nullptr;
    // Every failure returns -402 with *out left null.
    if (!out || nExplicit < 0 || nVariables < 0 || nUnknowns < 0 || nDiscrete < 0) return -402;
    auto* sys = static_cast<ZELSystem*>(ZeroAlloc(1, sizeof(ZELSystem)));
    if (!sys) return -402;
    ZELSystem* keep = sys;
    // The partial record is released through the normal path, which tolerates fields not yet made;
    // it was never registered, so no store entry goes with it.
    auto fail = [&]() {
        deleteCommonZelsystem(&keep);
        return -402;
    };

    sys->forceFlag = 0;
    sys->statesChanged = 0;
    sys->machEps = GetMachEps();
    sys->firstCall = 1;
    sys->time = -1e30;
    sys->nExplicit = nExplicit;
    sys->nVariables = nVariables;
    sys->nUnknowns = nUnknowns;

    // Each array exists even for a zero count, so a null field after creation never means empty.
    if (!(sys->states = ZeroArray<double>(nUnknowns))) return fail();
    if (!(sys->stepCounts = ZeroArray<int32_t>(nUnknowns))) return fail();
    if (!(sys->lastReportedCounts = ZeroArray<int32_t>(nUnknowns))) return fail();
    if (!(sys->derivatives = ZeroArray<double>(nUnknowns))) return fail();
    if (!(sys->variableCopy = ZeroArray<double>(nVariables))) return fail();
    if (!(sys->absTol = ZeroArray<double>(nUnknowns))) return fail();
    if (!(sys->relTol = ZeroArray<double>(nUnknowns))) return fail();
    // Without discrete states discreteStates stays null and nDiscrete stays 0 from the zeroed
    // block.
    if (nDiscrete > 0) {
        sys->nDiscrete = nDiscrete;
        if (!(sys->discreteStates = ZeroArray<double>(nDiscrete))) return fail();
    }

    // Sub-records of the other parts; a constructor that returns nothing
    // fails the creation instead of leaving a NULL to be used later.
    sys->simOptions = CreateSimOptions();
    sys->masterSimOptions = CreateSimOptions();
    sys->fileNames = NewGlobalFilenames();
    // Every constructor runs before the one combined check, and fail releases whichever of them
    // succeeded.
    const bool globalParamsMade = MakeSubrecord(sys, ZEL_SUBRECORD_GLOBAL_PARAMS);
    sys->runFlags = CreateZELRunFlags();
    if (!sys->simOptions || !sys->masterSimOptions || !sys->fileNames || !globalParamsMade || !sys->runFlags)
        return fail();
    sys->reserved = 500;
    sys->resultsInit = &InitZELResOutput;
    sys->outputHook = &ZELResOutput;
    sys->resultsWriter = &ZELResOutputResults;
    sys->slaveResultsWriter = &ZELResOutputResultsSlave;
    sys->slaveResultsFlush = &ZELResFlushResultsSlave;
    sys->resultsOpen = &ZelReadFile;
    sys->resultsClose = &CloseResultsFile;

    if (!(sys->propertySlots = ZeroArray<void*>(ZEL_PROPERTY_SLOTS))) return fail();
    auto* capacity = ZeroArray<int>(1);
    if (!capacity) return fail();
    *capacity = ZEL_PROPERTY_SLOTS;
    // Slot 0 holds a heap integer with the slot count; deleteCommonZelsystem frees it with the
    // slot array.
    sys->propertySlots[0] = capacity;

    sys->initialStep = 0.0;
    sys->commIntervalRecorded = 0;
    sys->discHandling = InitDiscontinuityHandling(sys);
    sys->wallClock = InitWallClockSyncHandling();
    sys->stepTargetTime = 1e30;
    sys->runStats = CreateRunStatsStruct();
    if (!sys->discHandling || !sys->wallClock || !sys->runStats) return fail();

    // lockedStates exists only when there are explicit states.
    if (nExplicit > 0 && !(sys->lockedStates = ZeroArray<int32_t>(nExplicit))) return fail();
    sys->perfAnalyzer = nullptr;
    const bool studyMade = MakeSubrecord(sys, ZEL_SUBRECORD_ALA_STUDY);
    sys->discLog = DISCLOG_Create();
    if (!studyMade || !sys->discLog) return fail();
    sys->lastPrintTime = 1e-30;
    sys->backup = nullptr;
    sys->condStopTime = 0.0;

    // Registration comes last, so only complete records are counted as live.
    RegisterLive(sys);
    *out = sys;
    return 0;
}

int createZELSystem(ZELSystem** out, ZelModel* model, int n, int version) {
    if (!out || !model || !model->def || n < 0) return -402;
    const ModelDef* def = model->def;
    int nExplicit, nUnknowns;
    if (def->explicitModel) {
        // An explicit model uses its own state count, or n when that is 0: nStates 0 and n 5 give
        // 5 explicit states and 5 unknowns; an implicit model with nStates 3 and n 7 gets 3 and 7.
        nExplicit = nUnknowns = def->nStates ? def->nStates : n;
    } else {
        nExplicit = def->nStates;
        nUnknowns = n;
    }
    ZELSystem* sys = nullptr;
    if (createCommonZelsystem(&sys, nExplicit, def->nVariables, nUnknowns, def->nDiscrete) != 0) return -402;

    int status = AllocSolverWork(sys, def->explicitModel != 0) ? 0 : -402;
    sys->nInputs = def->nInputs;   // the co-simulation record is made for the inputs
    // status ends as 0 on success, -402 when the work array failed, -3 when the co-simulation
    // record failed, and -1 when both did (-402 | -3).
    if (!MakeSubrecord(sys, ZEL_SUBRECORD_COSIM)) status |= -3;
    if (status != 0) {
        deleteCommonZelsystem(&sys);   // releases the work arrays and the co-simulation record too
        return status;
    }
    // The model's arrays are wired in only after every allocation succeeded.
    sys->model = model;
    sys->variables = model->variables;
    sys->nInputs = def->nInputs;
    sys->inputs = model->inputs;
    sys->nOutputs = def->nOutputs;
    sys->outputs = model->outputs;
    sys->version = version;
    *out = sys;
    return 0;
}

ZELSystem* InitGlobalSystem(int nExplicit, int nVariables, int nUnknowns, int nDiscrete) {
    zelfprintf(stdout, "Instantiating a system with %d unknowns.\n", nUnknowns);
    ZELSystem* sys = nullptr;
    if (createCommonZelsystem(&sys, nExplicit, nVariables, nUnknowns, nDiscrete) != 0) return nullptr;
    const bool ok = (sys->variables = ZeroArray<double>(nVariables)) != nullptr &&
                    AllocSolverWork(sys, nExplicit == nUnknowns);
    if (!ok) {
        DeleteGlobalSystem(sys);
        return nullptr;
    }
    return sys;
}

// ----------------------------------------------------------------- release

void deleteCommonZelsystem(ZELSystem** psys) {
    if (!psys || !*psys) return;
    ZELSystem* sys = *psys;
    // Leaving the live list first lets the stores release this record's entries while its fields
    // are still intact.
    UnregisterLive(sys);

    FreeField(sys->states);
    FreeField(sys->stepCounts);
    FreeField(sys->lastReportedCounts);
    FreeField(sys->derivatives);
    FreeField(sys->variableCopy);
    FreeField(sys->fixedVars);
    sys->nFixed = 0;
    FreeField(sys->discreteStates);
    // Which work array existed decides below which integrator hook frees the solver member, so
    // this is read before the arrays go.
    const bool hadExplicit = sys->explicitWork != nullptr;
    const bool hadImplicit = sys->implicitWork != nullptr;
    FreeField(sys->explicitWork);
    FreeField(sys->implicitWork);
    if (sys->fileNames) {
        DeleteGlobalFilenames(sys->fileNames);
        FreeField(sys->fileNames);
    }
    // The callback record is the runtime's own data in a data store.
    ZelFreeAtEndRecord(sys);
    ZelFreeDataStores(sys);
    if (sys->propertySlots) {
        // Slot 0 is the capacity integer made at creation; the other slots are released by their
        // owners.
        std::free(sys->propertySlots[0]);
        int tree = ZelGetPropertyIndex("BINARYTREE");
        std::free(sys->propertySlots[tree]);   // the expression forest's top record
        FreeField(sys->propertySlots);
    }
    if (sys->resultsOutput) {
        FreeZELResOutput(sys->resultsOutput);
        sys->resultsOutput = nullptr;
    }
    // The solver member goes through the integrator that made it; without
    // one attached there is no member to free.
    if (sys->solverMember) {
        const ZelSolverHooks& h = sys->solverHooks;
        if (hadExplicit && h.freeExplicitMember) h.freeExplicitMember(sys);
        // solverMember is checked again because the explicit hook may already have cleared it.
        if (hadImplicit && sys->solverMember && h.freeImplicitMember) h.freeImplicitMember(sys);
        sys->solverMember = nullptr;
    }
    if (sys->fixedStepState && sys->solverHooks.freeFixedStepMember) sys->solverHooks.freeFixedStepMember(sys);
    sys->fixedStepState = nullptr;
    ReleaseSubrecord(sys, ZEL_SUBRECORD_COSIM);
    ReleaseSubrecord(sys, ZEL_SUBRECORD_DAE_WORK);
    FreeField(sys->absTol);
    FreeField(sys->relTol);
    if (sys->simOptions) FreeSimOptions(sys->simOptions);
    if (sys->masterSimOptions) FreeSimOptions(sys->masterSimOptions);
    if (sys->runStats) FreeRunStatsStruct(sys->runStats);
    if (sys->runFlags) FreeZELRunFlags(sys->runFlags);
    ReleaseSubrecord(sys, ZEL_SUBRECORD_GLOBAL_PARAMS);
    if (sys->discHandling) FreeDiscontinuityHandling(sys->discHandling);
    if (sys->wallClock) FreeWallClockSyncHandling(sys->wallClock);
    FreeField(sys->lockedStates);
    // The study and the discontinuity log are made with the record; releasing
    // them here keeps one instance from leaking them.
    ReleaseSubrecord(sys, ZEL_SUBRECORD_ALA_STUDY);
    if (sys->discLog) DISCLOG_Free(sys->discLog);
    if (sys->backup) {
        FreeBackupstatesData(sys->backup);
        std::free(sys->backup);
    }
    // A released system must not stay reachable as the current one: a later
    // message or fatal stop would otherwise go through freed memory.
    if (CurrentGlobalSystem == sys) CurrentGlobalSystem = nullptr;
    std::free(sys);
    *psys = nullptr;
}

int deleteZELSystem(ZELSystem** psys) {
    // Always returns 0; a null or empty argument does nothing.
    if (!psys || !*psys) return 0;
    ZELSystem* sys = *psys;
    // The co-simulation record goes before the model's own release.
    ReleaseSubrecord(sys, ZEL_SUBRECORD_COSIM);
    if (sys->model && sys->model->release) sys->model->release(&sys->model);
    sys->model = nullptr;
    // The model's arrays are dropped so the common release does not touch them.
    sys->variables = nullptr;
    sys->inputs = nullptr;
    sys->outputs = nullptr;
    deleteCommonZelsystem(psys);
    return 0;
}

void DeleteGlobalSystem(ZELSystem* sys) {
    if (!sys) return;
    // Only a record without a model owns its variables, as one made by InitGlobalSystem does.
    if (!sys->model) FreeField(sys->variables);
    deleteCommonZelsystem(&sys);
}

// Restores the values set at creation and zeroes the working arrays; tolerances, discrete states,
// fixed variables and the backup are kept.
void ClearGlobalSystem(ZELSystem* sys) {
    if (!sys) return;
    sys->stepTargetTime = 1e30;
    sys->assemblyNeeded = 0;
    if (sys->simOptions) ZeroSimOptions(sys->simOptions);
    if (sys->masterSimOptions) ZeroSimOptions(sys->masterSimOptions);
    if (sys->runFlags) CleanRunFlags(sys->runFlags);
    sys->firstCall = 1;
    sys->time = -1e30;
    Zero(sys->states, sys->nUnknowns);
    Zero(sys->stepCounts, sys->nUnknowns);
    Zero(sys->lastReportedCounts, sys->nUnknowns);
    Zero(sys->derivatives, sys->nUnknowns);
    // A model's own clean hook takes precedence over zeroing the variables.
    if (sys->model && sys->model->cleanVariables)
        sys->model->cleanVariables(sys->model);
    else
        Zero(sys->variables, sys->nVariables);
    Zero(sys->variableCopy, sys->nVariables);
    // Whichever work array the record has (an implicit model may have as
    // many unknowns as explicit states).
    Zero(sys->explicitWork, ExplicitWorkSize(sys->nUnknowns));
    Zero(sys->implicitWork, ImplicitWorkSize(sys->nUnknowns));
    if (sys->nExplicit > 0) Zero(sys->lockedStates, sys->nExplicit);
}

void SetGlobalSystemFixed(ZELSystem* sys, int n, const int* varNums) {
    if (!sys) return;
    // The previous list is always dropped; n of 0 or less, or no numbers, leaves none fixed.
    FreeField(sys->fixedVars);
    sys->nFixed = 0;
    if (n <= 0 || !varNums) return;
    // The copy goes through ZeroAlloc, so the test allocation budget applies to it.
    auto* copy = static_cast<int32_t*>(ZeroAlloc(static_cast<size_t>(n), sizeof(int32_t)));
    if (!copy) MemoryError("SetGlobalSystemFixed");
    std::memcpy(copy, varNums, sizeof(int32_t) * static_cast<size_t>(n));
    sys->fixedVars = copy;
    sys->nFixed = n;
}

// ------------------------------------------------------------- fatal stop

void ZelExit(int status) {
    // The exit hook runs first; if it returns, the status is stored and ZelFatalStop is thrown, so
    // this never returns normally and callers up the stack must catch it.
    ZELSystem* sys = CurrentGlobalSystem;
    if (sys && sys->exitHook) sys->exitHook(sys, status);  // the hook stores the status and throws
    if (sys) sys->exitStatus = status;
    throw ZelFatalStop{status};
}

// A missing status counts as 1.
void famexit_(int* status) { ZelExit(status ? *status : 1); }

// With a display hook its result is returned; without one the text goes to stderr and the run
// stops through ZelExit.
int DisplayMessage(const char* text) {
    ZELSystem* sys = CurrentGlobalSystem;
    if (sys && sys->displayHook) return sys->displayHook(sys, text);
    if (text) zelfprintf(stderr, "%s\n", text);
    ZelExit(1);
}

// -------------------------------------------------- states-changed, force

void EnableForce(ZELSystem* sys) { if (sys) sys->forceFlag = 1; }
void DisableForce(ZELSystem* sys) { if (sys) sys->forceFlag = 0; }
void ClearStatesChanged(ZELSystem* sys) { if (sys) sys->statesChanged = 0; }
int AreStatesChanged(ZELSystem* sys) { return sys ? sys->statesChanged : 0; }

void ChangeState(ZELSystem* sys, double* p, double v) {
    if (!sys || !p) return;
    // With force set, writing the same value still marks the states as changed.
    if (sys->forceFlag || ZelValueChanged(*p, v)) {
        *p = v;
        sys->statesChanged = 1;
    }
}

// Bit 1 of mask copies model variables into y through stateIndex, bit 2 into discreteStates
// through discreteIndex; indices outside the variables are skipped, and the result is always 0.
int updateStatesFromModel(ZELSystem* sys, double* y, int mask) {
    if (!sys) return 0;
    const ZelModel* m = sys->model;
    const double* V = m ? m->variables : nullptr;
    auto valid = [&](int idx) { return V && idx >= 0 && idx < sys->nVariables; };
    if (mask & 1) {
        int n = y ? ModelStates(m) : 0;
        if (!m || !m->stateIndex) n = 0;
        for (int i = 0; i < n; ++i) {
            int idx = m->stateIndex[i];
            if (!valid(idx)) continue;
            if (sys->forceFlag || ZelValueChanged(y[i], V[idx])) {
                y[i] = V[idx];
                sys->statesChanged = 1;
            }
        }
        // Force marks the states changed even when there was nothing to copy.
        if (sys->forceFlag) sys->statesChanged = 1;
    }
    if (mask & 2) {
        // The count is the smaller of the record's and the model's discrete counts, so neither
        // array is overrun.
        int n = (m && m->discreteIndex && sys->discreteStates) ? std::min(sys->nDiscrete, m->def->nDiscrete) : 0;
        for (int i = 0; i < n; ++i) {
            int idx = m->discreteIndex[i];
            if (!valid(idx)) continue;
            if (sys->forceFlag || ZelValueChanged(sys->discreteStates[i], V[idx])) {
                sys->discreteStates[i] = V[idx];
                sys->statesChanged = 1;
            }
        }
        if (sys->forceFlag) sys->statesChanged = 1;
    }
    return 0;
}

// CopyVars takes the snapshot that AreVarsChanged compares the variables against.
void CopyVars(ZELSystem* sys) {
    if (!sys || !sys->variables || !sys->variableCopy || sys->nVariables <= 0) return;
    std::memcpy(sys->variableCopy, sys->variables, sizeof(double) * static_cast<size_t>(sys->nVariables));
}

int AreVarsChanged(ZELSystem* sys) {
    if (!sys || !sys->variables || !sys->variableCopy) return 0;
    for (int i = 0; i < sys->nVariables; ++i)
        if (ZelValueChanged(sys->variableCopy[i], sys->variables[i])) return 1;
    return 0;
}

// ------------------------------------------------------------------ access

double GetVar(ZELSystem* sys, int i) {
    // Out-of-range access ends the run through BadIndex rather than returning a value.
    if (!sys || !sys->variables || i < 0 || i >= sys->nVariables) BadIndex("GetVar", i, sys ? sys->nVariables : 0);
    return sys->variables[i];
}

void SetVar(ZELSystem* sys, int i, double v) {
    if (!sys || !sys->variables || i < 0 || i >= sys->nVariables) BadIndex("SetVar", i, sys ? sys->nVariables : 0);
    sys->variables[i] = v;
}

// Turns an address into an element index: with 8-byte doubles, base 0x1000 and address 0x1018 give
// 3, while 0x1014 is misaligned and gives -1, as does any address outside count.
int GetIndex(const double* base, int count, const double* address) {
    if (!base || !address || count <= 0) return -1;
    auto b = reinterpret_cast<uintptr_t>(base);
    auto a = reinterpret_cast<uintptr_t>(address);
    if (a < b) return -1;
    uintptr_t off = a - b;
    if (off % sizeof(double) != 0) return -1;
    uintptr_t i = off / sizeof(double);
    return i < static_cast<uintptr_t>(count) ? static_cast<int>(i) : -1;
}

int GetStateVarIndex(const double* address) {
    ZELSystem* sys = CurrentGlobalSystem;
    return sys ? GetIndex(sys->states, sys->nUnknowns, address) : -1;
}

int GetVarIndex(const double* address) {
    ZELSystem* sys = CurrentGlobalSystem;
    return sys ? GetIndex(sys->variables, sys->nVariables, address) : -1;
}

// A linear search; with no fixed list every variable counts as not fixed.
int IsFixed(int varNum) {
    ZELSystem* sys = CurrentGlobalSystem;
    if (!sys || !sys->fixedVars) return 0;
    for (int i = 0; i < sys->nFixed; ++i)
        if (sys->fixedVars[i] == varNum) return 1;
    return 0;
}

int GetNumStates(void) { return CurrentGlobalSystem ? CurrentGlobalSystem->nUnknowns : 0; }
int firstc_(void) { return CurrentGlobalSystem ? CurrentGlobalSystem->firstCall : 0; }
int ConstructionLevel_(void) { return CurrentGlobalSystem ? CurrentGlobalSystem->constructionLevel : 0; }

void upcount(ZELSystem* sys, int stateNumber) {
    // State numbers are 1-based: state 1 counts in stepCounts[0]; numbers out of range are
    // ignored.
    if (!sys || !sys->stepCounts || stateNumber < 1 || stateNumber > sys->nUnknowns) return;
    sys->stepCounts[stateNumber - 1] += 1;
}

// Without a system this returns 1e-30, the value a new record starts with.
double GetLastPrintTime(void) { return CurrentGlobalSystem ? CurrentGlobalSystem->lastPrintTime : 1e-30; }
void SetCondStopTime(ZELSystem* sys, double t) { if (sys) sys->condStopTime = t; }

// ------------------------------------------------------------------ backup

void InitBackupStates(ZELSystem* sys) {
    // The backup is made once and sized at least one element per array; later calls do nothing,
    // and the discrete array exists only with discrete states.
    if (!sys || sys->backup) return;
    auto* b = static_cast<BackupStates*>(std::calloc(1, sizeof(BackupStates)));
    if (!b) MemoryError("InitBackupStates");
    sys->backup = b;
    b->states = static_cast<double*>(std::calloc(static_cast<size_t>(std::max(sys->nUnknowns, 1)), sizeof(double)));
    b->variables = static_cast<double*>(std::calloc(static_cast<size_t>(std::max(sys->nVariables, 1)), sizeof(double)));
    if (sys->nDiscrete > 0)
        b->discreteStates = static_cast<double*>(std::calloc(static_cast<size_t>(sys->nDiscrete), sizeof(double)));
    if (!b->states || !b->variables || (sys->nDiscrete > 0 && !b->discreteStates)) MemoryError("InitBackupStates");
}

static void SaveBackup(ZELSystem* sys, double t, double tout) {
    if (!sys) return;
    // The backup is created on the first save.
    InitBackupStates(sys);
    BackupStates* b = sys->backup;
    b->nextOutputTime = tout;
    b->time = t;
    b->lastPrintTime = sys->lastPrintTime;
    if (sys->states && sys->nUnknowns > 0)
        std::memcpy(b->states, sys->states, sizeof(double) * static_cast<size_t>(sys->nUnknowns));
    if (sys->variables && sys->nVariables > 0)
        std::memcpy(b->variables, sys->variables, sizeof(double) * static_cast<size_t>(sys->nVariables));
    if (sys->discreteStates && b->discreteStates)
        std::memcpy(b->discreteStates, sys->discreteStates, sizeof(double) * static_cast<size_t>(sys->nDiscrete));
}

static bool RestoreBackup(ZELSystem* sys) {
    // Nothing is restored before the first save; the caller then skips setting the output time.
    if (!sys || !sys->backup || !sys->backup->states) return false;
    BackupStates* b = sys->backup;
    sys->time = b->time;
    sys->lastPrintTime = b->lastPrintTime;
    if (sys->states && sys->nUnknowns > 0)
        std::memcpy(sys->states, b->states, sizeof(double) * static_cast<size_t>(sys->nUnknowns));
    if (sys->variables && b->variables && sys->nVariables > 0)
        std::memcpy(sys->variables, b->variables, sizeof(double) * static_cast<size_t>(sys->nVariables));
    if (sys->discreteStates && b->discreteStates)
        std::memcpy(sys->discreteStates, b->discreteStates, sizeof(double) * static_cast<size_t>(sys->nDiscrete));
    return true;
}

// The next output time comes from the driver's solver member through the
// hooks the integrator attaches (GetTout/SetTout, DGetTout/DSetTout); until
// one is attached the backup keeps 1e-30, the value for a system without a
// member, and a restore has no output time to set.
void DoBackupOfStatesValues(ZELSystem* sys, double t) {
    if (sys) SaveBackup(sys, t, sys->solverHooks.getTout ? sys->solverHooks.getTout(sys) : 1e-30);
}
void GetBackupOfStatesValues(ZELSystem* sys) {
    if (RestoreBackup(sys) && sys->solverHooks.setTout) sys->solverHooks.setTout(sys, sys->backup->nextOutputTime);
}
// Both pairs use the same backup record and differ only in the output-time hooks they call.
void DDoBackupOfStatesValues(ZELSystem* sys, double t) {
    if (sys) SaveBackup(sys, t, sys->solverHooks.dGetTout ? sys->solverHooks.dGetTout(sys) : 1e-30);
}
void DGetBackupOfStatesValues(ZELSystem* sys) {
    if (RestoreBackup(sys) && sys->solverHooks.dSetTout) sys->solverHooks.dSetTout(sys, sys->backup->nextOutputTime);
}

// Frees only the arrays; deleteCommonZelsystem frees the record itself afterwards.
void FreeBackupstatesData(BackupStates* b) {
    if (!b) return;
    FreeField(b->states);
    FreeField(b->discreteStates);
    FreeField(b->variables);
}
}

// The model-control API core: the request table, the lifecycle state word
// with its messages, and the entries that instantiate, set up, initialise,
// evaluate, terminate and release a system over the generated model.
#include "fmi/zelsys.h"

#include <cstring>
#include <vector>

#include "runtime/atend.h"
#include "runtime/filenames.h"
#include "runtime/generated_model.h"
#include "runtime/initstate.h"
#include "runtime/messages.h"
#include "linalg/la_study.h"
#include "params/model.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "tables/table_store.h"

namespace {

constexpr const char* kModelBaseName = "Morvellan";
constexpr int kVersionNumber = 20200100;

uint32_t StateOf(const ZELSystem* sys) { return static_cast<uint32_t>(sys->lifecycleState); }
void SetStateOf(ZELSystem* sys, uint32_t s) { sys->lifecycleState = static_cast<int32_t>(s); }

// States in which the system has been set up and not yet terminated (the
// model must be terminated before the state becomes fatal).
constexpr uint32_t kLive = ZELSYS_SETUP | ZELSYS_INITIALIZED | ZELSYS_RUNNING | ZELSYS_INTERRUPTED | ZELSYS_ENDED |
                           ZELSYS_FAILED;
constexpr uint32_t kStarted = ZELSYS_INITIALIZED | ZELSYS_RUNNING | ZELSYS_INTERRUPTED | ZELSYS_ENDED;

template <class Work> int Recover(ZELSystem* sys, Work&& work) { return ZelsysRecover(sys, work); }

// Number of at-end callbacks and resets the system still holds.
int PendingAtEnd(ZELSystem* sys) {
    const InstallAtEndRecord* rec = ZelGetAtEndRecord(sys);
    if (!rec) return 0;
    return (rec->atEnd ? rec->atEnd->count : 0) + (rec->resetInts ? 1 : 0) + (rec->resetDbls ? 1 : 0);
}

// A system released without a termination (its set-up failed, or it was
// never set up), or whose termination stopped part-way, still holds at-end
// callbacks: the releases of library records and of process-wide tables.
// They run here, with the exit status, so that nothing is lost with the
// record.  Every pass removes the callbacks it runs, even one that stops.
void RunPendingAtEnd(ZELSystem* sys) {
    for (int passes = PendingAtEnd(sys); passes >= 0 && PendingAtEnd(sys) > 0; --passes) {
        Recover(sys, [&]() {
            ZelCallAtEnd(sys->exitStatus);
            return 0;
        });
    }
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- requests

int ZelsysControlRequest(ZELSystem* sys, int code) {
    if (code == ZELSYS_REQ_ALWAYS) return 0;
    if (!sys) return -1;
    const uint32_t s = StateOf(sys);
    bool ok = false;
    switch (code) {
    case ZELSYS_REQ_RELEASE: ok = s & (ZELSYS_INSTANTIATED | ZELSYS_TERMINATED | ZELSYS_FATAL); break;
    case ZELSYS_REQ_SETUP: ok = s & ZELSYS_INSTANTIATED; break;
    case ZELSYS_REQ_INIT:
    case ZELSYS_REQ_SET_SOLVER:
    case ZELSYS_REQ_SET_OPTIONS:
    case ZELSYS_REQ_SET_FIXED_PARAM: ok = s == ZELSYS_SETUP; break;
    case ZELSYS_REQ_TERMINATE:
    case ZELSYS_REQ_GET_SOLVER:
    case ZELSYS_REQ_GET_OPTIONS:
    case ZELSYS_REQ_GET_PARAM: ok = s & kLive; break;
    case ZELSYS_REQ_STEP:
        ok = s & ZELSYS_RUNNING;
        if (ok) SetStateOf(sys, s | ZELSYS_STEPPING);
        break;
    case ZELSYS_REQ_SET_PARAM: ok = s & (ZELSYS_SETUP | kStarted); break;
    case ZELSYS_REQ_INTERRUPT:
        ok = s & (ZELSYS_INSTANTIATED | ZELSYS_SETUP | ZELSYS_INITIALIZED | ZELSYS_RUNNING);
        break;
    case ZELSYS_REQ_FILES: ok = s & ZELSYS_INSTANTIATED; break;
    case ZELSYS_REQ_START: ok = s & ZELSYS_INITIALIZED; break;
    case ZELSYS_REQ_EVAL: ok = s & ZELSYS_RUNNING; break;
    default: ok = false; break;   // 0, 6 and every code above 18
    }
    return ok ? 0 : -1;
}

int ZelsysUpdateState(ZELSystem* sys, int code, int result) {
    if (!sys) return -1;
    uint32_t present = StateOf(sys);
    uint32_t next = present;
    switch (code) {
    case ZELSYS_REQ_INSTANTIATE: next = result == 0 ? ZELSYS_INSTANTIATED : ZELSYS_FATAL; break;
    case ZELSYS_REQ_SETUP: next = result == 0 ? ZELSYS_SETUP : ZELSYS_FATAL; break;
    case ZELSYS_REQ_INIT: next = result == 0 ? ZELSYS_INITIALIZED : ZELSYS_FAILED; break;
    case ZELSYS_REQ_TERMINATE:
        if (result == 0) {
            next = ZELSYS_TERMINATED;
        } else {
            SetStateOf(sys, ZELSYS_TERMINATED);
            present = ZELSYS_TERMINATED;
            next = ZELSYS_FATAL;
        }
        break;
    case ZELSYS_REQ_STEP:
        if (result == 0) {
            if (sys->runInterrupt) {
                sys->runInterrupt = 0;
                next = ZELSYS_INTERRUPTED;
            }
        } else if (result == -2 && sys->exitStatus == 0) {
            sys->runInterrupt = 0;
            next = ZELSYS_ENDED;
            result = 0;
        } else {
            next = ZELSYS_FAILED;
        }
        next &= ~static_cast<uint32_t>(ZELSYS_STEPPING);
        break;
    case ZELSYS_REQ_START: next = result == 0 ? ZELSYS_RUNNING : ZELSYS_FAILED; break;
    case ZELSYS_REQ_EVAL:
        if (result == -2 && sys->exitStatus == 0) {
            next = ZELSYS_ENDED;
            result = 0;
        } else if (result != 0) {
            next = ZELSYS_FAILED;
        }
        break;
    default: break;
    }

    if (next != present) {
        if (next == ZELSYS_FATAL && (present & kLive)) {
            // The model is ended before the system becomes unusable; a fatal
            // stop inside the model's end leaves nothing more to do.
            try {
                zelTerminate(sys);
            } catch (const ZelFatalStop& stop) {
                sys->exitStatus = stop.status;
            }
        }
        if (next == ZELSYS_FAILED || next == ZELSYS_FATAL) {
            if (present & kStarted)
                zelfprintf(stderr, "Halvestra Quenor model: simulation failed.\n");
            else if (present == ZELSYS_SETUP)
                zelfprintf(stderr, "Halvestra Quenor model: initialization failed.\n");
        } else if (next == ZELSYS_INITIALIZED) {
            zelfprintf(stdout, "Halvestra Quenor model: initialization done.\n");
        } else if (next == ZELSYS_TERMINATED) {
            zelfprintf(stdout, "Halvestra Quenor model: simulation terminated.\n");
        } else if (next == ZELSYS_RUNNING && present == ZELSYS_INITIALIZED) {
            zelfprintf(stdout, "Halvestra Quenor model: simulation started.\n");
        }
        SetStateOf(sys, next);
    }
    return StateOf(sys) == ZELSYS_FATAL ? -10000 : result;
}

// ---------------------------------------------------------------- lifecycle

int ZelsysInstantiate(ZELSystem** psys) {
    if (!psys || *psys) return -1;
    // Nothing of another instance may receive a fatal stop raised while this
    // one is being made: no system is current until the new one is.
    SetGlobalSystem(nullptr);
    // The services that the runtime reaches in the libraries above it: the
    // linear analysis here, the expression language with the model.
    ZelAttachLinearAnalysis();

    ZelModel* model = nullptr;
    int status = createModel(&model, &GmodelDef, GParamInfo, GVarInfo, GsubmodelNameArray, GcontStateVarNum,
                             GdiscStateVarNum);
    if (status != 0) return status;
    const int unknowns = GmodelDef.nStates + GmodelDef.nImplicit;
    zelfprintf(stdout, "Instantiating a system with %d unknowns.\n", unknowns);
    zelfprintf(stdout, "Halvestra Quenor version 2020.1\n");

    ZELSystem* sys = nullptr;
    try {
        status = createZELSystem(&sys, model, unknowns, kVersionNumber);
    } catch (const ZelFatalStop&) {
        status = -2;
        sys = nullptr;
    }
    if (status != 0 || !sys) {
        deleteModel(&model);   // the system record never took it over
        SetGlobalSystem(nullptr);
        return status != 0 ? status : -402;
    }

    status = Recover(sys, [&]() {
        SetGlobalSystem(sys);
        // The exit hook goes in first: everything below may stop fatally.
        sys->exitHook = &ModelZelExit;
        SetGlobalSystemFixed(sys, GmodelDef.nFixedInit, GFixedVarNum);
        sys->saveFlagList = &getssflist;
        sys->funcEval = &localFuncEval;
        sys->jFuncEval = &localJFuncEval;
        sys->constructionLevel = 0;
        sys->exitStatus = 0;
        ZelSetInputDir(sys, nullptr);
        ZelSetOutputDir(sys, nullptr);
        ZelSetModelBaseName(sys, kModelBaseName, nullptr);
        return 0;
    });
    if (status == 0) status = ZelsysUpdateState(sys, ZELSYS_REQ_INSTANTIATE, 0);
    if (status != 0) {
        deleteZELSystem(&sys);
        SetGlobalSystem(nullptr);
        return status;
    }
    *psys = sys;
    return 0;
}

int ZelsysSetUp(ZELSystem* sys, int loadParameters) {
    if (!sys) return -1;
    SetGlobalSystem(sys);
    if (ZelsysControlRequest(sys, ZELSYS_REQ_SETUP) != 0) return -1;
    int result = Recover(sys, [&]() {
        int r = 0;
        sys->exitStatus = 0;
        ZelConstructFileName(sys);
        SimOptions* fresh = CreateSimOptions();
        if (!fresh) MemoryError("ZelsysSetUp");
        if (readsimfromchararrays(fresh, simparams, simparamsNum) == 1 && sys->simOptions) {
            *sys->simOptions = *fresh;
            sys->simOptions->resultsDisabled = 1;
        } else {
            r = -500;
        }
        FreeSimOptions(fresh);
        // A parameter that cannot be loaded here surfaces again at
        // initialisation, which loads them once more.
        if (loadParameters) loadModelParameters(sys);
        return r;
    });
    return ZelsysUpdateState(sys, ZELSYS_REQ_SETUP, result);
}

int Input(ZELSystem* sys) {
    load_subdata_tables();
    return loadModelParameters(sys);
}

void doAssembly(ZELSystem* sys) {
    if (!sys || !IsAssemblyNecessary_() || !sys->funcEval) return;
    const double t = sys->simOptions ? sys->simOptions->startTime : 0.0;
    std::vector<double> scratch(static_cast<size_t>(sys->nUnknowns > 0 ? sys->nUnknowns : 1), 0.0);
    sys->constructionLevel = 1;
    int flag = 0;
    sys->funcEval(sys, t, sys->states, scratch.data(), nullptr, &flag);
    sys->firstCall = 1;
    sys->constructionLevel = 2;
    flag = 0;
    sys->funcEval(sys, t, sys->states, scratch.data(), nullptr, &flag);
    sys->firstCall = 1;
    sys->constructionLevel = 0;
}

int ZelsysInitME(ZELSystem* sys, int assembly) {
    if (!sys) return -1;
    SetGlobalSystem(sys);
    if (ZelsysControlRequest(sys, ZELSYS_REQ_INIT) != 0) return -1;
    int result = Recover(sys, [&]() {
        const int r = Input(sys);
        modelSetInitValues(sys->model, sys->states, sys->discreteStates);
        if (r != 0) return r;
        SimOptions* opt = sys->simOptions;
        if (opt) {
            setstarttime_(opt->startTime);
            setfinaltime_(opt->finalTime);
        }
        sys->firstCall = 1;
        sys->coldStart = 1;
        sys->time = -1e30;
        sys->stepCounter = 0;
        const size_t n = static_cast<size_t>(sys->nUnknowns > 0 ? sys->nUnknowns : 0);
        if (sys->stepCounts) std::memset(sys->stepCounts, 0, n * sizeof(int32_t));
        if (sys->lastReportedCounts) std::memset(sys->lastReportedCounts, 0, n * sizeof(int32_t));
        if (sys->derivatives) std::memset(sys->derivatives, 0, n * sizeof(double));
        PreInitialize(sys, sys->states);
        Initialize(sys, sys->states);
        OverloadStatesWithRegister(sys, sys->states, 0);
        if (assembly) doAssembly(sys);
        sys->time = opt ? opt->startTime : 0.0;
        return 0;
    });
    result = ZelsysUpdateState(sys, ZELSYS_REQ_INIT, result);
    if (result == 0) result = ZelsysUpdateState(sys, ZELSYS_REQ_START, 0);
    return result;
}

int ZelsysFuncEvalME(ZELSystem* sys, double t, double* y, double* yp, void* extra, int* flag) {
    if (!sys) return -1;
    SetGlobalSystem(sys);
    if (ZelsysControlRequest(sys, ZELSYS_REQ_EVAL) != 0) return -1;
    // The evaluator reads the states and writes the derivatives: without
    // them nothing is evaluated and the state word stays as it is.
    if (!y || !yp) return -100;
    int result = Recover(sys, [&]() {
        sys->perEvalWord = 0;
        int ordinary = 1;
        if (!sys->funcEval) ZelExit(1);
        sys->funcEval(sys, t, y, yp, extra, flag ? flag : &ordinary);
        return 0;
    });
    return ZelsysUpdateState(sys, ZELSYS_REQ_EVAL, result);
}

int ZelsysTerminate(ZELSystem* sys) {
    if (!sys) return -1;
    SetGlobalSystem(sys);
    if (ZelsysControlRequest(sys, ZELSYS_REQ_TERMINATE) != 0) return -1;
    int result = Recover(sys, [&]() {
        zelTerminate(sys);
        return 0;
    });
    return ZelsysUpdateState(sys, ZELSYS_REQ_TERMINATE, result);
}

int ZelsysRelease(ZELSystem** psys) {
    if (!psys || !*psys) return 0;
    ZELSystem* sys = *psys;
    SetGlobalSystem(sys);
    const int request = ZelsysControlRequest(sys, ZELSYS_REQ_RELEASE);
    if (request != 0) return request;
    RunPendingAtEnd(sys);
    Recover(sys, []() {
        ZelSignalModelUnload();
        return 0;
    });
    deleteZELSystem(psys);
    SetGlobalSystem(nullptr);
    return 0;
}

}  // extern "C"

// The component's lifecycle: instantiation and release, the experiment set-up,
// initialisation, termination, and the functions the unit does not support.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "fmi/fmi2_component.h"
#include "fmi/zelsys.h"
#include "params/globalparams.h"
#include "runtime/filenames.h"
#include "runtime/generated_model.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"

namespace {

// Casts the opaque FMI handle back to the record that fmi2Instantiate returned, with no check;
// callers test the result for null themselves.
InternalComponent* AsComponent(fmi2Component c) { return static_cast<InternalComponent*>(c); }

// Model-control result of setting the internal-resource parameters of the
// generated list (pairs of kind and parameter index); 0, or the status of the
// failure (already logged).
fmi2Status SetInternalResources(InternalComponent* c) {
    // The generated list is flat, so pair k is elements 2k (kind) and 2k+1 (parameter index).
    // Kinds 0 and 2 carry a path, kind 1 is an integer set to 1, and any other kind is passed
    // over. The first failure stops the loop.
    for (int k = 0; k < GInternalResourceNum; ++k) {
        const int kind = GInternalResourceList[2 * k];
        int index = GInternalResourceList[2 * k + 1];
        if (kind == 0 || kind == 2) {
            char* current = nullptr;
            if (ZelsysGetStringParamValue(c->system, 1, &index, &current) != 0) {
                FmiLog(c, fmi2Error, "error", "%sfmi2ExitInitializationMode: cannot get the path to the internal resources");
                return fmi2Error;
            }
            // The stored path is rebuilt on the resource directory taken from fmuResourceLocation.
            // When that directory is empty, the process's current directory is used instead, and
            // an error reading it fails the whole call.
            std::string dir = c->resourceDir;
            if (dir.empty()) {
                std::error_code ec;
                dir = std::filesystem::current_path(ec).string();
                if (ec) {
                    FmiLog(c, fmi2Error, "error", "%sfmi2ExitInitializationMode: cannot get the current directory");
                    return fmi2Error;
                }
            }
            // A separator is added only when the directory doesn't already end in '/' or '\', so
            // "/tmp/res" becomes "/tmp/res/" and "C:\res\" stays as it is; what portable_basename
            // returns for the old value is then appended.
            if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
            dir += portable_basename(current);
            // `value` points into `dir`, which stays alive until the set call below has returned.
            const char* value = dir.c_str();
            if (ZelsysSetStringParamValue(c->system, 1, &index, &value) != 0) {
                FmiLog(c, fmi2Error, "error", "%sfmi2ExitInitializationMode: cannot set the path to the internal resources");
                return fmi2Error;
            }
        } else if (kind == 1) {
            const int one = 1;
            if (ZelsysSetIntParamValue(c->system, 1, &index, &one) != 0) {
                FmiLog(c, fmi2Error, "error",
                       "%sfmi2ExitInitializationMode: cannot set the communication type for internal resources");
                return fmi2Error;
            }
        }
    }
    return fmi2OK;
}

// Ends and releases the component's system (both accept a system that was
// never made) and frees the record; what the system prints on the way still
// reaches this component's logger.  Nothing leaves it: the record is freed in
// every case.
void ReleaseComponent(InternalComponent* c) {
    {
        // The inner block ends the call scope before the record is deleted, so the scope never
        // outlives `c`. Any exception from terminating or releasing the system is swallowed, so
        // the record is still freed.
        FmiCallScope scope(c);
        try {
            // Makes this component's system the global one before it is terminated and released.
            SetGlobalSystem(c->system);
            ZelsysTerminate(c->system);
            ZelsysRelease(&c->system);
        } catch (...) {
        }
    }
    cleanInternalComponent(c);
}

}  // namespace

fmi2Status FmiInvalidState(InternalComponent* c, const char* function) {
    // A state outside 0..4 is reported under the error state's name, which keeps the index into
    // me_fsm_state_name in range. Any refused call leaves the component in the error state.
    const int s = c->state >= 0 && c->state <= 4 ? c->state : FMI_STATE_ERROR;
    FmiLog(c, fmi2Error, "error", "%s%s: invalid call from %s state", function, me_fsm_state_name[s]);
    c->state = FMI_STATE_ERROR;
    return fmi2Error;
}

namespace {

// One bit per FmiState, so a set of permitted states is a mask; kActiveStates allows
// initialisation, evaluation and terminated.
constexpr unsigned StateBit(FmiState s) { return 1u << s; }
constexpr unsigned kActiveStates =
    StateBit(FMI_STATE_INITIALIZATION) | StateBit(FMI_STATE_EVALUATION) | StateBit(FMI_STATE_TERMINATED);

// Pairs a function's name, used in the refusal message, with the mask of states in which it may be
// called.
struct PermittedStates {
    const char* function;
    unsigned states;   // one bit per FmiState
};

// Indexed by FmiStateTested.
constexpr PermittedStates kPermittedStates[FMI_FN_STATE_TESTED_COUNT] = {
    {"fmi2SetupExperiment", StateBit(FMI_STATE_INSTANTIATED)},
    {"fmi2EnterInitializationMode", StateBit(FMI_STATE_INSTANTIATED)},
    {"fmi2ExitInitializationMode", StateBit(FMI_STATE_INITIALIZATION)},
    {"fmi2SetTime", StateBit(FMI_STATE_EVALUATION)},
    {"fmi2SetContinuousStates", StateBit(FMI_STATE_EVALUATION)},
    {"fmi2GetDerivatives", kActiveStates},
    {"fmi2GetEventIndicators", kActiveStates},
    {"fmi2GetContinuousStates", kActiveStates},
    {"fmi2EnterContinuousTimeMode", StateBit(FMI_STATE_EVALUATION)},
    {"fmi2NewDiscreteStates", StateBit(FMI_STATE_EVALUATION)},
    {"fmi2CompletedIntegratorStep", StateBit(FMI_STATE_EVALUATION)},
    {"fmi2GetDirectionalDerivative", StateBit(FMI_STATE_EVALUATION)},
};

}  // namespace

bool FmiRefusedInState(InternalComponent* c, FmiStateTested function) {
    const PermittedStates& p = kPermittedStates[function];
    // The state is range-checked before it is shifted. No entry in the table includes the error
    // bit, so every tested function is refused once the component is in the error state, and a
    // refusal puts it there.
    if (c->state >= FMI_STATE_INSTANTIATED && c->state <= FMI_STATE_ERROR &&
        (p.states & StateBit(static_cast<FmiState>(c->state))))
        return false;
    FmiInvalidState(c, p.function);
    return true;
}

// The record is owned by the pointer handed out by fmi2Instantiate; deleting it also frees the
// vectors and strings it holds.
void cleanInternalComponent(InternalComponent* c) { delete c; }

// Copies the counts and the array pointers, not the arrays, from the system's global parameters.
// The component's fields therefore point into the system's storage and are valid only while the
// system lives. The function always returns 0, and it clears every field when there is no system
// or no global parameter set.
int fmiloadgp(InternalComponent* c) {
    const ZELGlobalParams* gp = c && c->system ? c->system->globalParams : nullptr;
    if (!gp) {
        c->ngp = c->ntextgp = 0;
        c->gpNames = c->textGpNames = c->textGpValues = nullptr;
        c->gpValues = nullptr;
        return 0;
    }
    c->ngp = gp->numCount;
    c->gpNames = gp->numNames;
    c->gpValues = gp->numValues;
    c->ntextgp = gp->textCount;
    c->textGpNames = gp->textNames;
    c->textGpValues = gp->textValues;
    return 0;
}

extern "C" {

const char* fmi2GetTypesPlatform(void) { return "default"; }
const char* fmi2GetVersion(void) { return "2.0"; }

fmi2Component fmi2Instantiate(fmi2String instanceName, fmi2Type fmuType, fmi2String, fmi2String fmuResourceLocation,
                              const fmi2CallbackFunctions* functions, fmi2Boolean, fmi2Boolean loggingOn) {
    // Without a logger nothing can be reported: refuse quietly.
    if (!functions || !functions->logger) return nullptr;
    const fmi2CallbackLogger logger = functions->logger;
    void* env = functions->componentEnvironment;
    const char* name = instanceName ? instanceName : "";
    // Only Model Exchange is accepted. The type is checked before the name, so this message can
    // carry the empty name substituted for a missing one.
    if (fmuType != fmi2ModelExchange) {
        logger(env, name, fmi2Fatal, "error",
               "%sfmi2Instantiate: this model cannot be instantiated as a co-simulation FMU. Only Model Exchange is "
               "allowed.",
               kFmiModelIdentifier);
        return nullptr;
    }
    if (!instanceName) {
        logger(env, name, fmi2Fatal, "error", "%sfmi2Instantiate: the instance name is missing", kFmiModelIdentifier);
        return nullptr;
    }
    // Value-initialised, so counts, flags, state and pointers start at zero before any step below
    // can fail.
    InternalComponent* c = new (std::nothrow) InternalComponent{};
    if (!c) {
        logger(env, name, fmi2Fatal, "error",
               "%sfmi2Instantiate: cannot allocate %d bytes for the component internal data structure",
               kFmiModelIdentifier, static_cast<int>(sizeof(InternalComponent)));
        return nullptr;
    }
    // From here on the runtime's text goes to this component's logger; the
    // scope ends before a failed component is released.
    std::optional<FmiCallScope> scope(std::in_place, c);
    // Records an error status on the scope and destroys it, then releases the half-built
    // component; ReleaseComponent opens its own scope and frees `c`. The lambda returns null for
    // fmi2Instantiate to pass back.
    auto fail = [&]() -> fmi2Component {
        scope->Done(fmi2Error);
        scope.reset();
        ReleaseComponent(c);
        return nullptr;
    };
    try {
        c->functions.logger = logger;
        c->functions.componentEnvironment = env;
        c->loggingOn = loggingOn ? 1 : 0;
        try {
            // Copying the name can throw bad_alloc; the message reports its length plus one for
            // the terminator, for example 6 bytes for "motor".
            c->instanceName = instanceName;
        } catch (const std::bad_alloc&) {
            FmiLog(c, fmi2Fatal, "error",
                   "%sfmi2Instantiate: cannot allocate %d bytes for the component internal data structure",
                   static_cast<int>(std::strlen(instanceName) + 1));
            return fail();
        }

        // A missing ZEL variable only warns; instantiation continues.
        if (!std::getenv("ZEL"))
            FmiLog(c, fmi2Warning, "warning",
                   "%sfmi2Instantiate: the ZEL environment variable is undefined. Simulation could fail if the model "
                   "requires datas from the Halvestra Quenor distribution");

        // An empty location only warns. resourceDir stays empty, so the runtime's input and output
        // directories are left as they are, and SetInternalResources falls back to the current
        // directory.
        if (!fmuResourceLocation || !*fmuResourceLocation) {
            FmiLog(c, fmi2Warning, "warning", "%sfmi2Instantiate: fmuResourceLocation is empty");
        } else {
            bool protocol = false;
            std::string dir = FmiResourcePath(fmuResourceLocation, &protocol);
            // A location without the file protocol still yields a directory, which is used if it
            // exists.
            if (!protocol)
                FmiLog(c, fmi2Warning, "warning",
                       "%sfmi2Instantiate: file protocol is mandatory in fmuResourceLocation (current value is %s)",
                       FmiEscapeText(fmuResourceLocation).c_str());
            // A directory that doesn't exist is reported only at debug level with fmi2OK;
            // resourceDir then stays empty.
            if (dir.empty() || !is_dir(dir.c_str()))
                FmiLog(c, fmi2OK, "debug", "%sfmi2Instantiate: the %s directory does not exist",
                       FmiEscapeText(dir.c_str()).c_str());
            else
                c->resourceDir = dir;
        }

        // One printer for every component: it finds the component of the
        // call on its thread.
        ZelsysSetLogger(&fmifprintf);

        // On failure `c->system` may never have been made; fail() still terminates and releases
        // it, which ReleaseComponent allows.
        if (ZelsysInstantiate(&c->system) != 0) {
            FmiLog(c, fmi2Fatal, "error", "%sfmi2Instantiate: internal error during Quenor system instantiation");
            return fail();
        }
        FmiAttachToSystem(c);
        if (!c->resourceDir.empty()) {
            ZelsysSetInputDir(c->system, c->resourceDir.c_str());
            ZelsysSetOutputDir(c->system, c->resourceDir.c_str());
        }
        int nimplicit = 0;
        // Implicit models are refused because only Model Exchange is run here.
        ZelsysGetModelInfo(&c->ninput, &c->noutput, &c->nstate, &nimplicit);
        if (nimplicit > 0) {
            FmiLog(c, fmi2Fatal, "error", "%sfmi2Instantiate: implicit model be executed in Model Exchange context");
            return fail();
        }
        // Input and output buffers are sized from the model's counts, with a negative count
        // treated as 0. The message's byte count is 8 per entry where double is 8 bytes, for
        // example 800 for 100 outputs.
        for (auto [array, count] : {std::pair{&c->inputs, c->ninput}, std::pair{&c->outputs, c->noutput}}) {
            try {
                array->assign(static_cast<size_t>(count > 0 ? count : 0), 0.0);
            } catch (const std::bad_alloc&) {
                FmiLog(c, fmi2Error, "error", "%sfmi2Instantiate: cannot allocate %d bytes",
                       static_cast<int>(sizeof(double)) * count);
                return fail();
            }
        }
        // Setup has to come before fmiloadgp, which reads the global parameters from the set-up
        // system.
        if (ZelsysSetUp(c->system, 1) != 0) {
            FmiLog(c, fmi2Error, "error", "%sfmi2Instantiate: the model cannot be setup");
            return fail();
        }
        fmiloadgp(c);
        if (!c->resourceDir.empty())
            FmiLog(c, fmi2OK, "debug",
                   "%sfmi2Instantiate: successfully instantiated. Quenor working directory set to %s",
                   FmiEscapeText(c->resourceDir.c_str()).c_str());
        else
            FmiLog(c, fmi2OK, "debug", "%sfmi2Instantiate: successfully instantiated");
        return c;
    } catch (const std::bad_alloc&) {
        FmiLog(c, fmi2Fatal, "error",
               "%sfmi2Instantiate: cannot allocate %d bytes for the component internal data structure",
               static_cast<int>(sizeof(InternalComponent)));
    } catch (const ZelFatalStop& stop) {
        FmiLog(c, fmi2Fatal, "error", "%sfmi2Instantiate: the model stopped with status %d", stop.status);
    } catch (...) {
        FmiLog(c, fmi2Fatal, "error", "%sfmi2Instantiate: internal error during Quenor system instantiation");
    }
    return fail();
}

void fmi2FreeInstance(fmi2Component comp) {
    // The printer stays: the other components' text keeps reaching them.
    if (InternalComponent* c = AsComponent(comp)) ReleaseComponent(c);
}

fmi2Status fmi2SetDebugLogging(fmi2Component comp, fmi2Boolean loggingOn, size_t, const fmi2String[]) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    // Only the on/off flag is kept; the categories passed in are ignored.
    c->loggingOn = loggingOn ? 1 : 0;
    return fmi2OK;
}

fmi2Status fmi2SetupExperiment(fmi2Component comp, fmi2Boolean, fmi2Real, fmi2Real startTime,
                               fmi2Boolean stopTimeDefined, fmi2Real stopTime) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (FmiRefusedInState(c, FMI_FN_SETUP_EXPERIMENT)) return fmi2Error;
    // The check is written as !(stop >= start), so a NaN stop time is refused too. A stop of 1.0
    // with a start of 2.0 is refused, while equal times are accepted.
    if (!std::isfinite(startTime))
        return FmiFail(c, "%sfmi2SetupExperiment: the start time is not a finite number");
    if (stopTimeDefined == fmi2True && !(stopTime >= startTime))
        return FmiFail(c, "%sfmi2SetupExperiment: the stop time %25.18e is not at or after the start time %25.18e",
                       stopTime, startTime);
    // The state doesn't change, so the call may be repeated while instantiated, and the last
    // values win.
    c->time = startTime;
    c->timeDefined = 1;
    // Without a stop time the run is bounded only by DBL_MAX.
    c->tStop = stopTimeDefined == fmi2True ? stopTime : DBL_MAX;
    return fmi2OK;
}

fmi2Status fmi2EnterInitializationMode(fmi2Component comp) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (FmiRefusedInState(c, FMI_FN_ENTER_INITIALIZATION_MODE)) return fmi2Error;
    c->state = FMI_STATE_INITIALIZATION;
    return fmi2OK;
}

fmi2Status fmi2ExitInitializationMode(fmi2Component comp) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (FmiRefusedInState(c, FMI_FN_EXIT_INITIALIZATION_MODE)) return fmi2Error;
    // timeDefined is set only by fmi2SetupExperiment. Without it the call fails, and the message
    // is logged only when logging is on.
    if (!c->timeDefined) {
        if (c->loggingOn)
            FmiLog(c, fmi2Error, "error",
                   "%sfmi2ExitInitializationMode: fmi2SetupExperiment must be called before initialization");
        c->state = FMI_STATE_ERROR;
        return fmi2Error;
    }
    return FmiGuarded(c, "fmi2ExitInitializationMode", [&]() -> fmi2Status {
        ZELSystem* sys = c->system;
        SetGlobalSystem(sys);
        bool failed = false;
        // The simulation options are overwritten with fixed values on every initialisation,
        // whatever they held before; a system without options goes straight to the failure path.
        if (sys && sys->simOptions) {
            SimOptions* o = sys->simOptions;
            o->resultsDisabled = 1;
            o->printInterval = 0.1;
            o->maxStep = 1e30;
            o->discPrintMode = 2;
            o->resultsAtDiscontinuities = 0;
            o->simOptionFlag8 = 0;
            o->runTypeBits = 8;
            o->isFixedStep = 0;
            o->fixedStepIntegrator = 0;
            o->cautious = 0;
            o->initOptionBits = 0;
            o->minDisHan = 0;
            o->stdOptionBits = 0;
            o->alaEnabled = 0;
            ValidateRuntype(8);
        } else {
            failed = true;
        }
        // Inputs are pushed to the model before the resource paths and times are set and before
        // ZelsysInitME runs.
        if (!failed) FmiPushInputs(c);
        if (!failed) {
            const fmi2Status r = SetInternalResources(c);
            // A resource failure is returned as it is, without the fatal message below, and the
            // state stays at initialisation.
            if (r != fmi2OK) return r;
            // Results are OR-ed together, so all three calls run and any nonzero result marks
            // failure.
            int result = ZelsysSetInitTime(sys, c->time);
            result |= ZelsysSetFinalTime(sys, c->tStop);
            result |= ZelsysInitME(sys, 1);
            failed = result != 0;
        }
        // The changed-parameter flag is cleared and the global parameters are reloaded even when
        // initialisation failed.
        c->paramsChanged = 0;
        fmiloadgp(c);
        fmi2Status status = fmi2OK;
        if (!failed) {
            // The state is set to evaluation before the first evaluation runs; a failure below
            // sets it to error.
            c->state = FMI_STATE_EVALUATION;
            int flag = 0;
            ClearStatesChanged(sys);
            int r = FMIfunceval(c, &flag);
            // States the evaluation took over (the cell voltages set from
            // their open-circuit values) leave what was computed from the old
            // ones behind: evaluate once more from them, and should that
            // change the states again, leave the values to the next read.
            if (r == 0 && AreStatesChanged(sys)) {
                ClearStatesChanged(sys);
                flag = 0;
                r = FMIfunceval(c, &flag);
                if (AreStatesChanged(sys)) c->dirty = 1;
            }
            // Puts the last event one second before the current time, for example at -1.0 for a
            // start at 0.0, so it never equals the start.
            c->tLastEvent = c->time - 1.0;
            // An ended evaluation gives the discard status from FmiEndedDiscard, any other nonzero
            // result is fatal, and a non-finite result returns an error.
            if (r == FMI_EVAL_ENDED)
                status = FmiEndedDiscard(c, "fmi2ExitInitializationMode");
            else if (r != 0)
                failed = true;
            else if (FmiNonFiniteResult(c, "fmi2ExitInitializationMode", true))
                return fmi2Error;
        }
        if (failed) {
            FmiLog(c, fmi2Fatal, "error", "%sfmi2ExitInitializationMode failed");
            c->state = FMI_STATE_ERROR;
            return fmi2Fatal;
        }
        FmiLog(c, fmi2OK, "debug", "%sfmi2ExitInitializationModel called");
        return status;
    });
}

fmi2Status fmi2Terminate(fmi2Component comp) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    // Accepted from any state without a check; the system is kept until fmi2FreeInstance.
    c->state = FMI_STATE_TERMINATED;
    return fmi2OK;
}

fmi2Status fmi2Reset(fmi2Component comp) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    // Reset is always refused and leaves the component in the error state, so only
    // fmi2FreeInstance is left to do.
    FmiLog(c, fmi2Error, "error", "%sfmi2Reset called. This is not supported by Halvestra Quenor.");
    c->state = FMI_STATE_ERROR;
    return fmi2Error;
}

// FMU-state functions: not supported; the state and the arguments stay as
// they are.
static fmi2Status NotSupported(fmi2Component comp, const char* function) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    // Only a warning: unlike a refusal by state, the component's state stays as it is. A null
    // handle gives fmi2Fatal.
    FmiLog(c, fmi2Warning, "warning", "%s%s: not supported", function);
    return fmi2Warning;
}

fmi2Status fmi2GetFMUstate(fmi2Component c, fmi2FMUstate*) { return NotSupported(c, "fmi2GetFMUstate"); }
fmi2Status fmi2SetFMUstate(fmi2Component c, fmi2FMUstate) { return NotSupported(c, "fmi2SetFMUstate"); }
fmi2Status fmi2FreeFMUstate(fmi2Component c, fmi2FMUstate*) { return NotSupported(c, "fmi2FreeFMUstate"); }
fmi2Status fmi2SerializedFMUstateSize(fmi2Component c, fmi2FMUstate, size_t*) {
    return NotSupported(c, "fmi2SerializedFMUstateSize");
}
fmi2Status fmi2SerializeFMUstate(fmi2Component c, fmi2FMUstate, fmi2Byte[], size_t) {
    return NotSupported(c, "fmi2SerializeFMUstate");
}
fmi2Status fmi2DeSerializeFMUstate(fmi2Component c, const fmi2Byte[], size_t, fmi2FMUstate*) {
    return NotSupported(c, "fmi2DeSerializeFMUstate");
}

}  // extern "C"

// Continuous-time and event functions: model evaluations on demand, the one
// event indicator built from the event sign, and the event iteration.
#include <cfloat>
#include <cmath>
#include <new>
#include <string>

#include "fmi/fmi2_component.h"
#include "fmi/zelsys.h"
#include "runtime/runflags.h"
#include "runtime/subrecords.h"

namespace {

// Plain cast with no checks; each exported function that uses it tests the result for null itself.
InternalComponent* AsComponent(fmi2Component c) { return static_cast<InternalComponent*>(c); }

// Sets the system's printing flag for the lifetime of the guard.
struct PrintingScope {
    ZELSystem* sys;
    explicit PrintingScope(ZELSystem* s) : sys(s) {
        if (sys) SetIsPrinting(sys);
    }
    // Runs on every exit from the block, so the printing flag is cleared even when a fatal stop
    // thrown during the evaluation unwinds to FmiGuarded.
    ~PrintingScope() {
        if (sys) ClearIsPrinting(sys);
    }
};

// Writes straight to the logger, bypassing FmiLog: there is no model identifier and no hand-over
// of held runtime text, and nothing is written unless logging is on.
void LogValues(InternalComponent* c, const char* format, const char* nanFormat, const double* v, int n) {
    if (!c->loggingOn) return;
    for (int i = 0; i < n; ++i) {
        // NaN has its own format, so it prints with a fixed spelling rather than whatever %f
        // gives.
        if (std::isnan(v[i]))
            c->functions.logger(c->functions.componentEnvironment, c->instanceName.c_str(), fmi2OK, "debug",
                                nanFormat, i);
        else
            c->functions.logger(c->functions.componentEnvironment, c->instanceName.c_str(), fmi2OK, "debug", format,
                                i, v[i]);
    }
}

}  // namespace

// Copies min(ninput, nInputs) values, so counts that disagree never index past either array.
void FmiPushInputs(InternalComponent* c) {
    ZELSystem* sys = c->system;
    if (!sys || !sys->inputs) return;
    for (int k = 0; k < c->ninput && k < sys->nInputs; ++k) sys->inputs[k] = c->inputs[static_cast<size_t>(k)];
}

// Inputs are pushed on every call, so a value set by fmi2SetReal takes effect at the next
// evaluation in any state.
int FMIfunceval(InternalComponent* c, int* flag) {
    ZELSystem* sys = c->system;
    // Once a normal stop has been recorded in the evaluation state, the model is never evaluated
    // again.
    if (c->state == FMI_STATE_EVALUATION && c->ended) return FMI_EVAL_ENDED;
    SetGlobalSystem(sys);
    if (!sys) return -1;
    FmiPushInputs(c);
    int result = 0;
    // Outside the evaluation state, for example during initialization, the model is not evaluated
    // and dirty stays set, so every on-demand call comes back here only to push inputs and copy
    // outputs.
    if (c->state == FMI_STATE_EVALUATION) {
        // The flag is passed by pointer, and callers read it afterwards: a value above 2 is taken
        // as a discontinuity.
        result = ZelsysFuncEvalME(sys, c->time, sys->states, sys->derivatives, nullptr, flag);
        // Set even when the evaluation fails, so the non-finite checks cover the system's values
        // from now on.
        c->evaluated = 1;
        c->dirty = 0;
        sys->time = c->time;
        // A normal stop inside the evaluation (exit status 0): the values are
        // half computed and must not be handed out.
        if (result == 0 && (static_cast<uint32_t>(ZelsysGetState(sys)) & ZELSYS_ENDED)) {
            // Sticky: FmiEvalOnDemand, fmi2NewDiscreteStates and fmi2CompletedIntegratorStep test
            // it before they evaluate.
            c->ended = 1;
            return FMI_EVAL_ENDED;
        }
    }
    // Outputs are copied only after success, so a failed evaluation leaves the previous outputs in
    // place.
    if (result == 0 && sys->outputs)
        for (int k = 0; k < c->noutput && k < sys->nOutputs; ++k) c->outputs[static_cast<size_t>(k)] = sys->outputs[k];
    return result;
}

// Example: fmi2SetTime sets dirty; the first fmi2GetDerivatives evaluates and clears it, and a
// second call at the same time returns 0 without evaluating.
int FmiEvalOnDemand(InternalComponent* c) {
    if (c->state == FMI_STATE_EVALUATION && c->ended) return FMI_EVAL_ENDED;
    int flag = 1;
    return c->dirty ? FMIfunceval(c, &flag) : 0;
}

namespace {

// The model's name of variable num, as exported: TYPE_n.name.
std::string VariableName(const ZELSystem* sys, int num) {
    const ZelModel* m = sys->model;
    if (m && m->def && m->vars)
        for (int i = 0; i < m->def->nVarRecords; ++i) {
            const VarInfo& v = m->vars[i];
            // A record covers dimension consecutive numbers from varNum; a dimension of 0 or 1
            // counts as a scalar.
            const int dim = v.dimension > 1 ? v.dimension : 1;
            if (num < v.varNum || num >= v.varNum + dim || !v.submodelType || !v.name) continue;
            std::string s = std::string(v.submodelType) + "_" + std::to_string(v.instance) + "." + v.name;
            // Array elements get a 1-based subscript: varNum 10, dimension 3 and num 11 give
            // "Pipe_2.p[2]" for type Pipe, instance 2 and name p.
            return dim > 1 ? s + "[" + std::to_string(num - v.varNum + 1) + "]" : s;
        }
    return "variable " + std::to_string(num);
}

}  // namespace

// Variables are scanned before derivatives, and only the first offending name is reported.
bool FmiNonFiniteResult(InternalComponent* c, const char* function, bool withTime) {
    const ZELSystem* sys = c->system;
    // Before the first evaluation the system holds no results, so nothing is checked.
    if (!c->evaluated || !sys) return false;
    std::string name;
    for (int k = 0; k < sys->nVariables && name.empty(); ++k)
        if (!std::isfinite(sys->variables[k])) name = VariableName(sys, k);
    for (int k = 0; k < c->nstate && name.empty(); ++k)
        if (!std::isfinite(sys->derivatives[k])) {
            // stateIndex maps state k to its variable number; without it, the derivative is named
            // by its state position.
            const int* states = sys->model ? sys->model->stateIndex : nullptr;
            name = "der(" + (states ? VariableName(sys, states[k]) : "state " + std::to_string(k)) + ")";
        }
    if (name.empty() && withTime && !std::isfinite(c->time)) name = "the time";
    if (name.empty()) return false;
    // The name is escaped because a '#' in it would be read by the logger as a variable reference;
    // FmiFail moves the component to the error state.
    FmiFail(c, "%s%s: %s is not a finite number after the evaluation at t= %25.18e", function,
            FmiEscapeText(name.c_str()).c_str(), c->time);
    return true;
}

bool FmiNonFiniteHandedOut(InternalComponent* c, const char* function, const fmi2ValueReference vr[],
                           const double* values, size_t n, unsigned kind) {
    for (size_t i = 0; i < n; ++i) {
        if (std::isfinite(values[i])) continue;
        const char* text = std::isnan(values[i]) ? "NaN" : values[i] > 0 ? "inf" : "-inf";
        // Without vr, the reference is rebuilt from kind and position: VR_DERIVATIVE (7) with i 2
        // gives (7 << 27) | 2 = 939524098, which the logger shows as that derivative's name.
        const unsigned ref = vr ? vr[i] : (kind << 27) | static_cast<unsigned>(i);
        FmiFail(c, "%s%s: the value %s of #r%d# is not a finite number at t= %25.18e", function, text,
                static_cast<int>(ref), c->time);
        return true;
    }
    return false;
}

// Discard is below Error, so FmiLog keeps held error-stream lines held; the component's state is
// not changed.
fmi2Status FmiEndedDiscard(InternalComponent* c, const char* function) {
    FmiLog(c, fmi2Discard, "warning",
           "%s%s: the model ended the simulation at t= %25.18e; no valid values are available, terminate the "
           "simulation",
           function, c->time);
    return fmi2Discard;
}

extern "C" {

// Only records the time and marks the component dirty; the next getter that needs values
// evaluates.
fmi2Status fmi2SetTime(fmi2Component comp, fmi2Real time) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (FmiRefusedInState(c, FMI_FN_SET_TIME)) return fmi2Error;
    c->time = time;
    c->timeDefined = 1;
    c->dirty = 1;
    FmiLog(c, fmi2OK, "debug", "%sfmi2SetTime called with t= %25.18e", time);
    return fmi2OK;
}

fmi2Status fmi2SetContinuousStates(fmi2Component comp, const fmi2Real x[], size_t nx) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (FmiRefusedInState(c, FMI_FN_SET_CONTINUOUS_STATES)) return fmi2Error;
    // The count is tested before the array, so a null array with a wrong count is reported as a
    // wrong count.
    if (nx != static_cast<size_t>(c->nstate))
        return FmiFail(c, "%sfmi2SetContinuousStates called with erroneous nx=%d", static_cast<int>(nx));
    if (!FmiCheckArray(c, x, nx, "fmi2SetContinuousStates")) return fmi2Error;
    // A state that is not a finite number is refused as fmi2SetReal refuses
    // such a value: every result computed from it would follow it.
    for (size_t i = 0; i < nx; ++i)
        if (!std::isfinite(x[i]))
            return FmiFail(c, "%sfmi2SetContinuousStates: the value %s of #r%d# (state variable %d) is not a finite number",
                           std::isnan(x[i]) ? "NaN" : x[i] > 0 ? "inf" : "-inf",
                           static_cast<int>((static_cast<unsigned>(VR_STATE) << 27) | static_cast<unsigned>(i)),
                           static_cast<int>(i));
    ZELSystem* sys = c->system;
    // States go straight into the system's state vector, which the next evaluation reads.
    for (size_t i = 0; i < nx; ++i) sys->states[i] = x[i];
    c->dirty = 1;
    FmiLog(c, fmi2OK, "debug", "%sfmi2SetContinuousStates called");
    LogValues(c, "\tv[%d] = %f", "\tv[%d] = NaN", x, c->nstate);
    return fmi2OK;
}

fmi2Status fmi2GetDerivatives(fmi2Component comp, fmi2Real derivatives[], size_t nx) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (FmiRefusedInState(c, FMI_FN_GET_DERIVATIVES)) return fmi2Error;
    // Unlike fmi2SetContinuousStates, a wrong count here is only logged, and the component's state
    // does not change.
    if (nx != static_cast<size_t>(c->nstate)) {
        FmiLog(c, fmi2Error, "error", "%sfmi2GetDerivatives called with erroneous nx=%d", static_cast<int>(nx));
        return fmi2Error;
    }
    if (!FmiCheckArray(c, derivatives, nx, "fmi2GetDerivatives")) return fmi2Error;
    return FmiGuarded(c, "fmi2GetDerivatives", [&]() -> fmi2Status {
        const int r = FmiEvalOnDemand(c);
        if (r == FMI_EVAL_ENDED) return FmiEndedDiscard(c, "fmi2GetDerivatives");
        if (r != 0) return FmiFail(c, "%sfmi2GetDerivatives failed");
        // The values are copied before the checks, so an importer that receives fmi2Error can
        // still see the offending values.
        for (size_t i = 0; i < nx; ++i) derivatives[i] = c->system->derivatives[i];
        // The whole system is checked first, so a non-finite variable that fed a derivative is
        // named instead of the derivative.
        if (FmiNonFiniteResult(c, "fmi2GetDerivatives", true)) return fmi2Error;
        if (FmiNonFiniteHandedOut(c, "fmi2GetDerivatives", nullptr, derivatives, nx, VR_DERIVATIVE))
            return fmi2Error;
        FmiLog(c, fmi2OK, "debug", "%sfmi2GetDerivatives called at t= %25.18e", c->time);
        LogValues(c, "\tdv/dt[%d] = %f", "\tdv/dt[%d] = NaN", derivatives, c->nstate);
        return fmi2OK;
    });
}

fmi2Status fmi2GetContinuousStates(fmi2Component comp, fmi2Real x[], size_t nx) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (FmiRefusedInState(c, FMI_FN_GET_CONTINUOUS_STATES)) return fmi2Error;
    if (nx != static_cast<size_t>(c->nstate)) {
        FmiLog(c, fmi2Error, "error", "%sfmi2GetContinuousStates called with erroneous nx=%d", static_cast<int>(nx));
        return fmi2Error;
    }
    // With no states, the call returns before the array check and without evaluating.
    if (nx == 0) {
        FmiLog(c, fmi2OK, "debug", "%sfmi2GetContinuousStates called at t= %25.18e with nx=0", c->time);
        return fmi2OK;
    }
    if (!FmiCheckArray(c, x, nx, "fmi2GetContinuousStates")) return fmi2Error;
    // Evaluates first so that an ended run or a failed evaluation is reported instead of handing
    // out states.
    return FmiGuarded(c, "fmi2GetContinuousStates", [&]() -> fmi2Status {
        const int r = FmiEvalOnDemand(c);
        if (r == FMI_EVAL_ENDED) return FmiEndedDiscard(c, "fmi2GetContinuousStates");
        if (r != 0) return FmiFail(c, "%sfmi2GetContinuousStates failed");
        for (size_t i = 0; i < nx; ++i) x[i] = c->system->states[i];
        if (FmiNonFiniteHandedOut(c, "fmi2GetContinuousStates", nullptr, x, nx, VR_STATE))
            return fmi2Error;
        FmiLog(c, fmi2OK, "debug", "%sfmi2GetContinuousStates called at t= %25.18e", c->time);
        LogValues(c, "\tv[%d] = %f", "\tv[%d] = NaN", x, c->nstate);
        return fmi2OK;
    });
}

fmi2Status fmi2GetNominalsOfContinuousStates(fmi2Component comp, fmi2Real x_nominal[], size_t nx) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (nx != static_cast<size_t>(c->nstate))
        return FmiFail(c, "%sfmi2GetNominalsOfContinuousStates called with erroneous nx=%d", static_cast<int>(nx));
    if (!FmiCheckArray(c, x_nominal, nx, "fmi2GetNominalsOfContinuousStates")) return fmi2Error;
    for (size_t i = 0; i < nx; ++i) x_nominal[i] = 1.0;
    FmiLog(c, fmi2OK, "debug", "%sfmi2GetNominalsOfContinuousStates called at t= %25.18e", c->time);
    return fmi2OK;
}

fmi2Status fmi2GetEventIndicators(fmi2Component comp, fmi2Real eventIndicators[], size_t ni) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (FmiRefusedInState(c, FMI_FN_GET_EVENT_INDICATORS)) return fmi2Error;
    if (ni != 1) return FmiFail(c, "%sfmi2GetEventIndicators called with erroneous ni=%d", static_cast<int>(ni));
    if (!FmiCheckArray(c, eventIndicators, ni, "fmi2GetEventIndicators")) return fmi2Error;
    // Evaluates with flag 2 on every call, not on demand, because a discontinuity is seen only by
    // asking the model.
    return FmiGuarded(c, "fmi2GetEventIndicators", [&]() -> fmi2Status {
        // During initialization the model is not evaluated, and the event sign is reported as it
        // stands.
        double indicator = c->eventSign;
        if (c->state != FMI_STATE_INITIALIZATION) {
            int flag = 2;
            const int r = FMIfunceval(c, &flag);
            if (r == FMI_EVAL_ENDED) return FmiEndedDiscard(c, "fmi2GetEventIndicators");
            if (r != 0) return FmiFail(c, "%sfmi2GetEventIndicators failed");
            // Example: with eventSign 1.0 and a returned flag of 3, the report is -1.0 and the
            // importer sees a sign change; after fmi2NewDiscreteStates settles, eventSign is -1.0,
            // so reports stay -1.0 until the next discontinuity.
            if (flag > 2) indicator = -c->eventSign;
            // Written before the non-finite check, so the indicator is in place even when the call
            // fails.
            eventIndicators[0] = indicator;
            // The indicator stands for values that must all be finite.
            if (FmiNonFiniteResult(c, "fmi2GetEventIndicators", true)) return fmi2Error;
            if (flag > 2) FmiLog(c, fmi2OK, "debug", "%sfmi2GetEventIndicators reports a discontinuity");
        }
        eventIndicators[0] = indicator;
        if (std::isnan(indicator))
            FmiLog(c, fmi2OK, "debug", "%sfmi2GetEventIndicators called at t= %25.18e returned with NaN", c->time);
        else
            FmiLog(c, fmi2OK, "debug", "%sfmi2GetEventIndicators called at t= %25.18e returned with %f", c->time,
                   indicator);
        return fmi2OK;
    });
}

// Accepts every call, including a null handle, with no state test; the event work happens in
// fmi2NewDiscreteStates.
fmi2Status fmi2EnterEventMode(fmi2Component) { return fmi2OK; }

fmi2Status fmi2EnterContinuousTimeMode(fmi2Component comp) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (FmiRefusedInState(c, FMI_FN_ENTER_CONTINUOUS_TIME_MODE)) return fmi2Error;
    return fmi2OK;
}

fmi2Status fmi2NewDiscreteStates(fmi2Component comp, fmi2EventInfo* info) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (FmiRefusedInState(c, FMI_FN_NEW_DISCRETE_STATES)) return fmi2Error;
    if (!info) return FmiFail(c, "%sfmi2NewDiscreteStates: null event information");
    // tLastEvent starts at -DBL_MAX, so a first call passes for any finite time; later calls
    // refuse a time before the last settled event.
    if (c->time < c->tLastEvent) return FmiFail(c, "%sfmi2NewDiscreteStates cannot be called backward in time");
    // The event information of a settled iteration: no further one, no time
    // event, and the end of the simulation when the model has stopped.
    auto settle = [&](fmi2Boolean terminate) {
        info->newDiscreteStatesNeeded = fmi2False;
        info->terminateSimulation = terminate;
        info->nominalsOfContinuousStatesChanged = fmi2False;
        info->nextEventTimeDefined = fmi2False;
        info->nextEventTime = DBL_MAX;
    };
    auto ended = [&](bool now) -> fmi2Status {
        // With now false (already ended on entry) nothing is logged, because the Discard message
        // went out with the call where the run ended.
        settle(fmi2True);
        return now ? FmiEndedDiscard(c, "fmi2NewDiscreteStates") : fmi2OK;
    };
    // Set before any return, so every path reports it; the loop may raise it.
    info->valuesOfContinuousStatesChanged = fmi2False;
    if (c->ended) return ended(false);
    return FmiGuarded(c, "fmi2NewDiscreteStates", [&]() -> fmi2Status {
        // Limits accepted discontinuities: a model that reports a new discontinuity on every pass
        // ends in error after 20.
        constexpr int kMaxIterations = 20;
        ZELSystem* sys = c->system;
        bool failed = false;
        bool settled = false;
        int accepted = 0;
        // Each pass evaluates with flag 1 under the printing flag, then with flag 2 to detect a
        // discontinuity. On a discontinuity or changed parameters it then evaluates with flag 0
        // after clearing the states-changed mark. A discontinuity on pass one and none on pass two
        // gives accepted 1 and stops.
        while (!settled && accepted < kMaxIterations) {
            int flag = 1;
            int r;
            {
                PrintingScope printing(sys);
                r = FMIfunceval(c, &flag);
            }
            if (r == FMI_EVAL_ENDED) return ended(true);
            // Failures do not stop the loop; they are collected and reported after it.
            failed |= r != 0;
            flag = 2;
            r = FMIfunceval(c, &flag);
            if (r == FMI_EVAL_ENDED) return ended(true);
            failed |= r != 0;
            settled = flag <= 2;
            // Changed parameters force one flag-0 evaluation even on a settled pass; clearing
            // paramsChanged keeps that to once.
            if (!settled || c->paramsChanged) {
                ClearStatesChanged(sys);
                flag = 0;
                r = FMIfunceval(c, &flag);
                if (r == FMI_EVAL_ENDED) return ended(true);
                failed |= r != 0;
                FmiLog(c, fmi2OK, "debug", "%sfmi2NewDiscreteStates acknowledged a discontinuity");
                // Tells the importer that the continuous states moved; dirty makes the next getter
                // re-evaluate.
                if (AreStatesChanged(sys)) {
                    info->valuesOfContinuousStatesChanged = fmi2True;
                    c->dirty = 1;   // values computed before the states were taken over
                }
                ++accepted;
                c->paramsChanged = 0;
            }
        }
        // A value that is not finite is named first: it is what makes a
        // later evaluation of the iteration fail, if one does.  (A time that
        // is not a number has its own end: the iteration limit below.)
        if (FmiNonFiniteResult(c, "fmi2NewDiscreteStates", false)) return fmi2Error;
        // Comes after the non-finite check, so a non-finite value is named in preference to a bare
        // failure.
        if (failed) return FmiFail(c, "%sfmi2NewDiscreteStates failed");
        if (!settled) {
            // Held error-stream lines go out with Error before the limit message, since they
            // explain the failure.
            FmiHandOverRuntimeText(c, fmi2Error);   // the cause goes with the call's status
            FmiLog(c, fmi2Discard, "error", "%sfmi2NewDiscreteStates reached maximum number of event iterations (%d)",
                   kMaxIterations);
            c->state = FMI_STATE_ERROR;
            return fmi2Error;
        }
        // tLastEvent feeds the backward-time test, and the sign flip lets the next indicator
        // continue without a crossing.
        settle(fmi2False);
        c->tLastEvent = c->time;
        c->eventSign = -c->eventSign;
        FmiLog(c, fmi2OK, "debug", "%sfmi2NewDiscreteStates called at t= %25.18e", c->time);
        return fmi2OK;
    });
}

fmi2Status fmi2CompletedIntegratorStep(fmi2Component comp, fmi2Boolean, fmi2Boolean* enterEventMode,
                                       fmi2Boolean* terminateSimulation) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (FmiRefusedInState(c, FMI_FN_COMPLETED_INTEGRATOR_STEP)) return fmi2Error;
    if (!enterEventMode || !terminateSimulation)
        return FmiFail(c, "%sfmi2CompletedIntegratorStep: null output argument");
    *enterEventMode = fmi2False;
    *terminateSimulation = fmi2False;
    // Already ended: terminate is asked again with fmi2OK and no message, since the Discard went
    // out when the run ended.
    if (c->ended) {
        *terminateSimulation = fmi2True;
        return fmi2OK;
    }
    return FmiGuarded(c, "fmi2CompletedIntegratorStep", [&]() -> fmi2Status {
        int flag = 1;
        int r;
        {
            PrintingScope printing(c->system);
            r = FMIfunceval(c, &flag);
        }
        // The run ended during this step, so termination is requested and the call returns
        // Discard.
        if (r == FMI_EVAL_ENDED) {
            *terminateSimulation = fmi2True;
            return FmiEndedDiscard(c, "fmi2CompletedIntegratorStep");
        }
        if (r != 0) return FmiFail(c, "%sfmi2CompletedIntegratorStep failed");
        // The step is not taken as completed on values that are not finite.
        if (FmiNonFiniteResult(c, "fmi2CompletedIntegratorStep", true)) return fmi2Error;
        // enterEventMode stays false: events reach the importer through the event indicator's sign
        // change.
        FmiLog(c, fmi2OK, "debug", "%sfmi2CompletedIntegratorStep called at t= %25.18e", c->time);
        return fmi2OK;
    });
}

}  // extern "C"

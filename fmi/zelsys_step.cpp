// The model-control API's stand-alone and fixed-step entries: the model runs
// itself as a co-simulation slave that receives inputs and returns outputs at
// communication points, integrated by the runtime's fixed-step schemes (or,
// outside ZelsysInitialize, by the variable-step explicit driver).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fmi/zelsys.h"
#include "params/model.h"
#include "runtime/discontinuity.h"
#include "runtime/generated_model.h"
#include "runtime/integration_grid.h"
#include "runtime/initstate.h"
#include "runtime/messages.h"
#include "runtime/results.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "runtime/statelock.h"
#include "solvers/fixedstep/cosim.h"
#include "solvers/implicit/init.h"
#include "solvers/lsoda/explicit_driver.h"
#include "solvers/fixedstep/fixedstep.h"

namespace {

constexpr int32_t kFixedStepRun = 32;

// The printing flag for the lifetime of the guard, cleared also when a fatal
// stop unwinds through it.
struct PrintingScope {
    ZELSystem* sys;
    explicit PrintingScope(ZELSystem* s) : sys(s) { SetIsPrinting(sys); }
    ~PrintingScope() { ClearIsPrinting(sys); }
    PrintingScope(const PrintingScope&) = delete;
    PrintingScope& operator=(const PrintingScope&) = delete;
};

// One evaluation with flag 0 at the system's time and states into the work
// array's first block (the derivative at the current point), with the
// printing flag set when asked.
void EvaluateAtTime(ZELSystem* sys, bool printing) {
    if (!sys->funcEval) {
        zelfprintf(stderr, "No function evaluator installed in the system.\n");
        ZelExit(1);
    }
    int flag = 0;
    if (printing) {
        PrintingScope scope(sys);
        sys->funcEval(sys, sys->time, sys->states, sys->explicitWork, nullptr, &flag);
    } else {
        sys->funcEval(sys, sys->time, sys->states, sys->explicitWork, nullptr, &flag);
    }
}

// Hands a formatted text to DisplayMessage.
void Display(const char* format, int a, int b) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    DisplayMessage(text);
}

void CopyOutputs(const ZELSystem* sys, double* values) {
    if (sys->nOutputs > 0) std::memcpy(values, sys->outputs, sizeof(double) * static_cast<size_t>(sys->nOutputs));
}

// Selects the system and asks for the request; 0 when accepted.  Null value
// arrays are refused before anything changes.
int Select(ZELSystem* sys, int code, const double* inputs, const double* outputs) {
    if (!sys) return -1;
    SetGlobalSystem(sys);
    if ((sys->nInputs > 0 && !inputs) || (sys->nOutputs > 0 && !outputs)) return -100;
    return ZelsysControlRequest(sys, code);
}

}  // namespace

extern "C" {

// ------------------------------------------------------------------ entries

int ZelsysInitialize(ZELSystem* sys) {
    if (!sys) return -1;
    SetGlobalSystem(sys);
    if (ZelsysControlRequest(sys, ZELSYS_REQ_INIT) != 0) return -1;
    const int result = ZelsysRecover(sys, [&]() {
        const SimOptions* opt = sys->simOptions;
        if (!(opt->runTypeBits & kFixedStepRun)) {
            zelfprintf(stderr, "It is not possible to use a variable step solver\nfor this interface.\n");
            return -600;
        }
        zelSetOptionsFixed(sys, opt->printInterval, opt->fixedStepIntegrator, opt->fixedStepOrder, opt->fixedStep,
                           opt->runTypeBits);
        return zelInitializeConditionsFixed(sys) ? 0 : -600;
    });
    return ZelsysUpdateState(sys, ZELSYS_REQ_INIT, result);
}

int ZelsysComputeAtTstart(ZELSystem* sys, const double* inputs, double* outputs) {
    const int request = Select(sys, ZELSYS_REQ_START, inputs, outputs);
    if (request != 0) return request;
    const int result = ZelsysRecover(sys, [&]() {
        const bool fixed = sys->simOptions->runTypeBits & kFixedStepRun;
        const int ok = fixed ? zelEvalTstartFixed(sys, inputs, outputs) : zelEvalTstart(sys, inputs, outputs);
        return ok ? 0 : -600;
    });
    return ZelsysUpdateState(sys, ZELSYS_REQ_START, result);
}

int ZelsysStep(ZELSystem* sys, int orderSwitch, double target, const double* inputs, double* outputs) {
    const int request = Select(sys, ZELSYS_REQ_STEP, inputs, outputs);
    if (request != 0) return request;
    const int result = ZelsysRecover(sys, [&]() {
        sys->perEvalWord = 0;
        int outputsDone, inputsDone;
        if (orderSwitch == 0) {   // outputs before inputs
            CheckIfColdStartNeed(sys->inputs, inputs, sys->nInputs, sys->stepCounter, &sys->coldStart);
            outputsDone = zelOutputs(sys, target, sys->nOutputs, outputs);
            inputsDone = zelInputs(sys, sys->nInputs, inputs);
        } else {
            inputsDone = zelInputs(sys, sys->nInputs, inputs);
            outputsDone = zelOutputs(sys, target, sys->nOutputs, outputs);
        }
        int r = (outputsDone && inputsDone) ? 0 : -700;
        ++sys->stepCounter;
        return r | setTciCosimSlave(sys->cosim, target);
    });
    return ZelsysUpdateState(sys, ZELSYS_REQ_STEP, result);
}

// ---------------------------------------------------------- internal steps

int zelSetOptions(ZELSystem* sys, double printInterval, double maxStep, double tolerance, int errorType,
                  int discPrintMode, int resultsAtDiscontinuities, int simOptionFlag8, int runTypeBits, int cautious) {
    SimOptions* opt = sys->simOptions;
    opt->errorType = errorType;
    opt->tolerance = tolerance;
    opt->resultsAtDiscontinuities = resultsAtDiscontinuities;
    opt->simOptionFlag8 = simOptionFlag8;
    opt->cautious = cautious;
    opt->runTypeBits = runTypeBits;
    opt->discPrintMode = discPrintMode;
    opt->printInterval = printInterval;
    opt->maxStep = maxStep;
    if (sys->masterSimOptions) *sys->masterSimOptions = *opt;
    if (cautious) setmaxstep_(&printInterval);
    SetInitPrintIntervalFromSimOpts(sys);
    ValidateRuntype(runTypeBits);
    zelSetupTolerance(opt);
    return 1;
}

int zelSetOptionsFixed(ZELSystem* sys, double printInterval, int integrator, int order, double step,
                       int runTypeBits) {
    SimOptions* opt = sys->simOptions;
    opt->discPrintMode = 2;
    ValidateRuntype(runTypeBits);
    ClearStabilizingRun();
    opt->fixedStepOrder = order;
    opt->isFixedStep = 1;
    opt->fixedStep = step;
    opt->printInterval = printInterval;
    opt->fixedStepIntegrator = integrator;
    SetIsUsingFixedSolver((integrator == 1 ? 100 : 200) + order);
    SetFixedTimeStep(step);
    return 1;
}

int zelInputs(ZELSystem* sys, int count, const double* values) {
    if (count != sys->nInputs || (count > 0 && !values)) {   // no array counts as no values
        Display("ZELInputs> Expected %d inputs but got %d\n", sys->nInputs, values ? count : 0);
        return 0;
    }
    if (count > 0) std::memcpy(sys->inputs, values, sizeof(double) * static_cast<size_t>(count));
    return 1;
}

int zelOutputs(ZELSystem* sys, double target, int count, double* values) {
    if (count != sys->nOutputs || (count > 0 && !values)) {
        Display("ZELOutputs> Expected %d outputs but got %d\n", sys->nOutputs, values ? count : 0);
        ZelExit(1);
    }
    // A target that is no time at all would never be reached (+inf) or
    // leave the time where it is as if the step had been made (NaN).
    if (!std::isfinite(target)) {
        zelfprintf(stderr, "ZELOutputs> The target time %g is not a finite time\n", target);
        return 0;
    }
    const SimOptions* opt = sys->simOptions;
    if (opt->runTypeBits == 4) return 1;   // a stabilising run only: nothing to integrate
    if (target < sys->time) {
        DisplayMessage("trying to integrate backwards\n");
        return 0;
    }
    sys->stepTargetTime = target;
    if (isfixedstepsolver_()) {
        doAFixedStep(sys, target);
    } else {
        if (!IntegrateStep(sys, sys->time, target)) {
            DisplayMessage("IntegrateStep failed");
            return 0;
        }
        // A stop may have ended the step short of the target: the time is
        // the one the states belong to.
        const double reached = GetTimeReached(sys);
        sys->time = reached < target ? reached : target;
    }
    CopyOutputs(sys, values);
    return 1;
}

int zelEvalTstart(ZELSystem* sys, const double* inputs, double* outputs) {
    SimOptions* opt = sys->simOptions;
    const double t = opt->startTime;
    zelInputs(sys, sys->nInputs, inputs);
    doAssembly(sys);
    // The stabilising-run time is the start time itself; the options keep
    // no separate cell for it.
    opt->initOptionBits += 4 * opt->cautious;
    AttachInitialisationToExplicitDriver();  // the stabilising run's search
    if (!IntegrateInit(sys, t, t)) return 0;
    CopyOutputs(sys, outputs);
    sys->time = t;
    return 1;
}

int zelEvalTstartFixed(ZELSystem* sys, const double* inputs, double* outputs) {
    const SimOptions* opt = sys->simOptions;
    const double t = opt->startTime;
    zelInputs(sys, sys->nInputs, inputs);
    doAssembly(sys);
    sys->time = t;
    EvaluateAtTime(sys, true);
    CopyOutputs(sys, outputs);
    sys->time = t;
    // The output grid of the run starts here and is kept across the steps.
    if (FixedStepPrintGrid* grid = GetFixedStepPrintGrid(sys))
        grid->nextPrintTime = GetNextPrintTime(&grid->interval, t, opt->finalTime, opt->printInterval, opt->fixedStep);
    return 1;
}

int zelInitializeConditionsFixed(ZELSystem* sys) {
    SimOptions* opt = sys->simOptions;
    const double start = opt->startTime;
    SetGlobalSystemFixed(sys, GmodelDef.nFixedInit, GFixedVarNum);
    sys->firstCall = 1;
    sys->time = -1e30;
    if (sys->explicitWork && sys->nUnknowns > 0)
        std::memset(sys->explicitWork, 0, sizeof(double) * 13 * static_cast<size_t>(sys->nUnknowns));
    InitFixedStepIntegrate(sys);
    setfinaltime_(opt->finalTime);
    if (Input(sys) != 0) return 0;
    modelSetInitValues(sys->model, sys->states, sys->discreteStates);
    SetInitPrintIntervalFromSimOpts(sys);
    setstarttime_(start);
    PreInitialize(sys, sys->states);
    Initialize(sys, sys->states);
    OverloadStatesWithRegister(sys, sys->states, 0);
    const bool continuation = isconrun_() != 0;
    if (continuation || isusefinval_()) updateStatesFromModel(sys, sys->states, 3);
    zelSetUpLockedStatus(sys);
    if (continuation) setstarttime_(start);
    // Until the start evaluation lays the output grid, it starts at the start time.
    if (FixedStepPrintGrid* grid = GetFixedStepPrintGrid(sys)) *grid = {start, opt->printInterval};
    return 1;
}

int zelInitializeConditions(void) {
    DisplayMessage("ZELInitializeConditions> Should never be called for real-time simulation\n");
    return 0;
}

int zelSetUpLockedStatus(ZELSystem* sys) {
    const std::vector<int32_t> unlocked(static_cast<size_t>(sys->nExplicit > 0 ? sys->nExplicit : 0), 0);
    if (SetUpLockedStatesFromMemory(sys, sys->nExplicit, unlocked.data()) != 0)
        zelfprintf(stderr, "Failed to set the locked states status.\n");
    return 0;
}

void doAFixedStep(ZELSystem* sys, double target) {
    const SimOptions* opt = sys->simOptions;
    if (sys->firstCall) EvaluateAtTime(sys, true);
    // A call asked beyond the run's final time, or within rounding of it (a
    // master that adds up its intervals), ends there, as the variable-step
    // path does: no step, and no row, past it, and its last row is at the
    // final time.
    const double h = opt->fixedStep;
    const bool toFinal = target >= opt->finalTime - 1e-10 * std::fabs(h);
    if (toFinal) target = opt->finalTime;
    const double span = target - sys->time;
    if (!(span > 0.0) || !std::isfinite(span)) return;
    double n = 1.0, s = span;
    if (h > 0.0) {
        n = std::ceil(span / h);
        s = span / n;
        if (std::fabs(s - h) > 0.001 * h) {
            n = std::floor(span / h);
            // Shorter than one step beyond the tolerance: the next call
            // takes it, unless this one ends the run.
            if (n == 0.0 && !toFinal) return;
            if (n == 0.0) n = 1.0;
            s = span / n;
        }
    }
    FixedStepPrintGrid* grid = GetFixedStepPrintGrid(sys);
    const bool writing = sys->resultsOutput && !sys->resultsOutput->disabled && grid;
    double k = 0;
    for (; k < n && !IntegrationStopRequested(sys); k += 1.0) {
        if (opt->fixedStepIntegrator == 1)
            DoAnABStep(sys, sys->nExplicit, opt->fixedStepOrder, &sys->time, s, sys->states, sys->explicitWork);
        else
            DoAnRKStep(sys, sys->nExplicit, opt->fixedStepOrder, &sys->time, s, sys->states, sys->explicitWork);
        if (toFinal && k + 1.0 >= n) sys->time = target;
        const bool printTime =
            writing && (sys->time >= grid->nextPrintTime ||
                        (grid->interval > 0.0 && (grid->nextPrintTime - sys->time) / grid->interval < 1e-10));
        EvaluateAtTime(sys, printTime);
        if (printTime) {
            if (sys->resultsWriter) sys->resultsWriter(sys, sys->time);
            grid->nextPrintTime = GetNextPrintTime(&grid->interval, sys->time, opt->finalTime, opt->printInterval, s);
        }
    }
    // Every step taken: the target itself (the steps' sum may lie a rounding
    // error off it).  A stop ended the call early: the time stays that of the
    // states.
    if (k >= n) sys->time = target;
}

}  // extern "C"

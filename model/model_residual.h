// The frame of one evaluation of the battery-module residual: the flag
// protocol around every run call, the time handling, the gathering of states,
// discrete states, inputs and tunable parameters, and the closing
// bookkeeping.  A plain record without a destructor, so that a fatal stop
// inside a run function leaves nothing to unwind.
#pragma once

#include <cstdint>

#include "linalg/la_linearize.h"
#include "model/model_data.h"
#include "runtime/discontinuity.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/simoptions.h"
#include "runtime/statelock.h"
#include "runtime/zelsystem.h"

extern "C" {
// A column evaluator: system, t, y, ydot, variable array, ydot, work pointer, state index.
using JFuncMember = void(ZELSystem*, double, double*, double*, double*, double*, void*, int);
extern JFuncMember* const jfunc_table[48];
// The end calls of the instances that keep memory in the pointer store.
void EndOfSimulation(ZELSystem* sys);
// The version number that instantiation also stores in the system record.
int ZelsysGetVersion(void);
}

struct EvalFrame {
    ZELSystem* sys;
    int* flag;       // the caller's flag
    int32_t entry;   // the caller's flag on entry; never changes
    int32_t local;   // the flag the run functions receive
    double time;     // the time the run functions receive
    int32_t reduced; // step-reduction mark of this evaluation

    void begin(ZELSystem* s, double t, int* callerFlag) {
        sys = s;
        flag = callerFlag;
        SetGlobalSystem(sys);
        entry = local = *flag;
        if (sys->firstCall || !sys->oldFlagCell || !sys->newFlagCell)
            GetFlagAddresses(&sys->oldFlagCell, &sys->newFlagCell);
        reduced = 0;
        (void)getredstep();
        time = t;
        if (isstabrun_())
            time = sys->simOptions->startTime;   // the stabilising-run time
        else if (*flag == 2)
            SetSimTime(time);
        SetTimeAtThisStep(time);
        if (holdinputs_()) time = getstarttime_();
    }

    // States, discrete states and inputs into the variable array; with flag 0
    // also the tunable parameters into their linked variables.
    void gather(const double* y) {
        ZelModel* m = sys->model;
        double* V = m->variables;
        for (int i = 0; i < GmodelDef.nStates; ++i) V[GcontStateVarNum[i]] = y[i];
        for (int i = 0; i < GmodelDef.nDiscrete; ++i) V[GdiscStateVarNum[i]] = sys->discreteStates[i];
        for (int i = 0; i < GmodelDef.nInputs; ++i) V[GInputVarNum[i]] = sys->inputs[i];
        if (*flag != 0) return;
        for (int i = 0; i < GRealTunableParamNum; ++i)
            V[GRealTunableParam[i][1]] = m->realParams[GRealTunableParam[i][0]];
        for (int i = 0; i < GIntTunableParamNum; ++i)
            V[GIntTunableParam[i][1]] = static_cast<double>(m->intParams[GIntTunableParam[i][0]]);
    }

    // Both flag cells hold the local flag while a submodel runs.
    void before() {
        *sys->newFlagCell = local;
        *sys->oldFlagCell = *sys->newFlagCell;
    }

    void after(const char* type, int32_t instance) {
        if (local <= 2) local = getnfg_();
        if (*flag == 5)
            LPerturbIfNecessary(sys, flag);
        else if (entry != 5)
            resdis(sys, flag, &local, &entry, type, instance, &reduced);
    }

    // After an in-line equation: the perturbation check only.
    void check() {
        if (*flag == 5) LPerturbIfNecessary(sys, flag);
    }

    void finish(double* y, double* yp) {
        for (int i = 0; i < GmodelDef.nOutputs; ++i) sys->outputs[i] = sys->model->variables[GOutputVarNum[i]];
        applyStateStatus(yp, GmodelDef.nStates);
        if (*flag == 0) updateStatesFromModel(sys, y, 3);
        if (is_sample_time()) updateStatesFromModel(sys, y, 2);
        UpFECount(sys);
        sys->firstCall = 0;
    }
};

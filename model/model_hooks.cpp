// The battery-module model's small entries and system-record hooks: the end of
// a run, the linearisation entries, the exit hook, the save-flag list, the
// column-evaluator dispatch and the version query.
#include <cstdio>
#include <cstring>

#include "linalg/la_linearize.h"
#include "linalg/la_select.h"
#include "linalg/sparsematrix.h"
#include "model/model_data.h"
#include "model/model_residual.h"
#include "runtime/atend.h"
#include "runtime/messages.h"
#include "params/model.h"

extern "C" {

[[noreturn]] void ModelZelExit(ZELSystem* sys, int status) {
    if (sys) sys->exitStatus = status;
    throw ZelFatalStop{status};
}

char** getssflist(int* count) {
    if (count) *count = savestatusflags_length;
    return const_cast<char**>(savestatusflags);
}

void zelTerminate(ZELSystem* sys) {
    EndOfSimulation(sys);
    ZelCallAtEnd(sys->exitStatus);
    modelCleanStore(sys->model);
}

int setLADetailsFromIO(int nIn, int nOut, const int* inputs, const int* outputs, int* nStates) {
    if (nStates) *nStates = GmodelDef.nStates;
    return SetLADetailsFromIO(GmodelDef.nStates, 0, GmodelDef.nInputs, GmodelDef.nOutputs, nIn, nOut, inputs,
                              outputs, GInputVarNum, GOutputVarNum, 0.0, 1.0, 1.0, 0.1);
}

int getPartialDerivatives(double* A, double* B, double* C, double* D) {
    ZELSystem* sys = GetGlobalSystem();
    if (!sys || !(sys->time > -1e30)) return 0;
    SparseMatrix* m[4] = {nullptr, nullptr, nullptr, nullptr};
    const int result = LDoLinearAnalysisOnDemand(sys, GmodelDef.nStates, sys->time, sys->states, &m[0], &m[1],
                                                 &m[2], &m[3]);
    double* dest[4] = {A, B, C, D};
    if (result != 0)
        for (int i = 0; i < 4; ++i)
            if (m[i] && dest[i]) GetMatAsDense(m[i], dest[i]);
    for (SparseMatrix* s : m) FreeSparseMatrix(s);
    return result;
}

// One Jacobian column: the member of state k re-evaluates what depends on
// that state; the variable array is restored afterwards.
void localJFuncEval(ZELSystem* sys, double t, double* y, double* yp, void* work, int k) {
    SetTimeAtThisStep(t);
    if (holdinputs_()) t = getstarttime_();
    if (k < 0 || k >= GmodelDef.nStates || !jfunc_table[k]) {
        zelfprintf(stderr, "\nColumn evaluator called with an invalid state index %d.\n", k);
        ZelExit(1);
    }
    double* V = sys->model->variables;
    const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(GmodelDef.nVariables);
    std::memcpy(sys->variableCopy, V, bytes);
    jfunc_table[k](sys, t, y, yp, V, yp, work, k);
    std::memcpy(V, sys->variableCopy, bytes);
    UpFECount(sys);
}

int ZelsysGetVersion(void) { return 20200100; }

}  // extern "C"

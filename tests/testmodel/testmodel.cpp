// The small test model: definition tables, hooks, initialiser, residual,
// termination, data registration and analytic partial derivatives.
#include "testmodel.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "linalg/la_linearize.h"
#include "linalg/la_select.h"
#include "linalg/sparsematrix.h"
#include "params/globalparams.h"
#include "runtime/atend.h"
#include "runtime/discontinuity.h"
#include "runtime/generated_model.h"
#include "runtime/initstate.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "params/model.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/simoptions.h"
#include "runtime/statelock.h"
#include "tables/table_store.h"

// Submodel numbers of the parameter records.
namespace {
enum { SUB_TANK = 0, SUB_LIM = 1, SUB_SRC = 2 };
// Integer store: 0 the limiter's branch, 1 the step's branch.
enum { IS_LIM = 0, IS_STEP = 1 };

// The linear-analysis selection of the last setLADetailsFromIO: indices of
// the chosen inputs and outputs (all of them until a selection is made).
std::vector<int> g_laInputs = {0};
std::vector<int> g_laOutputs = {0, 1};
bool g_laSelected = false;
// Variable numbers of the inputs and the outputs.
const int kInputVars[] = {TM_V_U};
const int kOutputVars[] = {TM_V_LEVEL, TM_V_LIM};
}  // namespace

extern "C" {

const ModelDef GmodelDef = {
    1,         // explicit
    2, 0, 0,   // states, implicit variables, unused
    1,         // discrete states
    TM_NVAR,   // variables
    TM_NPARAM, // parameter records
    5, 4, 3,   // real, integer, text parameters
    2, 1, 1,   // state, discrete-state, fixed-variable initial values
    1, 2,      // inputs, outputs
    2, 2, 1,   // real, integer, pointer store
    1,         // scratch
    TM_NVAR,   // variable records
};

const ParamInfo GParamInfo[TM_NPARAM] = {
    {0, 0, 0, -1, SUB_TANK, 0},         // stopMode
    {0, 0, 1, TM_V_N, SUB_LIM, 1},      // n (tunable)
    {0, 0, 2, -1, SUB_LIM, 0},          // order
    {1, 0, 0, TM_V_K, SUB_TANK, 1},     // k (tunable)
    {1, 0, 1, -1, SUB_LIM, 0},          // lo
    {1, 0, 2, -1, SUB_LIM, 0},          // hi
    {1, 0, 3, -1, SUB_TANK, 0},         // stopTime
    {2, 0, 0, -1, SUB_TANK, 0},         // label
    {2, 0, 1, -1, SUB_SRC, 0},          // unit
    {3, 0, 0, TM_V_OFFSET, SUB_TANK, 0},
    {4, 0, 0, TM_V_X0, SUB_TANK, 0},
    {4, 0, 1, TM_V_X1, SUB_TANK, 0},
    {5, 0, 0, TM_V_COUNT, SUB_SRC, 0},
    {1, 0, 4, TM_V_OFFSET, SUB_TANK, 0}, // offset nominal
    {2, 0, 2, -1, SUB_SRC, 0},          // resource file
    {0, 0, 3, -1, SUB_SRC, 0},          // communication type
};

const VarInfo GVarInfo[TM_NVAR] = {
    {TM_V_X0, 1, 1, 1, "TESTTANK", "x0"},
    {TM_V_X1, 1, 1, 1, "TESTTANK", "x1"},
    {TM_V_COUNT, 1, 1, 1, "TESTSRC", "count"},
    {TM_V_U, 1, 1, 1, "TESTSRC", "u"},
    {TM_V_LEVEL, 1, 1, 1, "TESTTANK", "level"},
    {TM_V_LIM, 1, 1, 1, "TESTLIM", "lim"},
    {TM_V_OFFSET, 1, 1, 1, "TESTTANK", "offset"},
    {TM_V_K, 1, 1, 1, "TESTTANK", "k"},
    {TM_V_STEP, 0, 1, 1, "TESTSRC", "HIDDEN"},
    {TM_V_N, 1, 1, 1, "TESTLIM", "n"},
};

const char* const GsubmodelNameArray[] = {"TESTTANK", "TESTLIM", "TESTSRC"};
const int GcontStateVarNum[] = {TM_V_X0, TM_V_X1};
const int GdiscStateVarNum[] = {TM_V_COUNT};
const int GFixedVarNum[] = {TM_V_OFFSET};
const char* const GinputVarTitles[] = {"u"};
const char* const GoutputVarTitles[] = {"level", "lim"};
// The two option lines live in writable buffers so that a test can spoil one.
namespace {
char g_simLine0[64] = "0 10 0.1 1e+30 1e-07 0.001 1 0.1";
char g_simLine1[64] = "0 0 0 0 8 0 0 0 0 0";
}  // namespace
const char* const simparams[] = {g_simLine0, g_simLine1};
const int simparamsNum = 2;
// The internal resources: the file parameter (kind 0) and the communication
// type (kind 1).  A variant unit of the tests replaces the list with one that
// names parameters of the wrong type.
#ifndef TM_RESOURCE_LIST
#define TM_RESOURCE_LIST 0, TM_P_RESOURCE, 1, TM_P_COMM
#endif
const int GInternalResourceList[] = {TM_RESOURCE_LIST};
const int GInternalResourceNum = sizeof GInternalResourceList / sizeof GInternalResourceList[0] / 2;

const char* const TestModelParamValues[TM_NPARAM] = {
    "0",            // stopMode
    "1",            // n
    "2",            // order
    "gk",           // k = 0.5 through the global parameter
    "-1",           // lo
    "gk*2",         // hi = 1
    "1e30",         // stopTime
    "tank-${tag}",  // label
    "V",            // unit
    "0.25",         // offset
    "2",            // x0
    "0",            // x1
    "0",            // count
    "0.25",         // offset nominal
    "data/curve.data",  // resource file
    "0",            // communication type
};

const char* const* TestModelParamTexts = TestModelParamValues;

char* TestModelSimLine(int k) { return k == 0 ? g_simLine0 : g_simLine1; }

int TestModelLASelection(int* nIn, int* nOut) {
    if (nIn) *nIn = g_laSelected ? static_cast<int>(g_laInputs.size()) : -1;
    if (nOut) *nOut = g_laSelected ? static_cast<int>(g_laOutputs.size()) : -1;
    return 0;
}

// ------------------------------------------------------------------ hooks

void ModelZelExit(ZELSystem* sys, int status) {
    if (sys) sys->exitStatus = status;
    throw ZelFatalStop{status};
}

namespace {

// The stop mode of the current system's model (0 without one).
int StopMode() {
    const ZELSystem* sys = GetGlobalSystem();
    return sys && sys->model ? sys->model->intParams[0] : 0;
}

// Copies the tunable parameters into their linked variables.
void CopyTunables(ZelModel* m) {
    for (int i = 0; i < TM_NPARAM; ++i) {
        const ParamInfo& r = GParamInfo[i];
        if (!(r.flags & 1) || r.varNum < 0) continue;
        if (r.kind == 0)
            m->variables[r.varNum] = m->intParams[r.index];
        else
            m->variables[r.varNum] = m->realParams[r.index];
    }
}

// One full evaluation following the per-call flag protocol.
void Evaluate(ZELSystem* sys, double t, double* y, double* yp, int* flag) {
    SetGlobalSystem(sys);
    ZelModel* m = sys->model;
    double* V = m->variables;
    int* IS = m->intStore;
    int32_t d = *flag;
    if (sys->firstCall || !sys->oldFlagCell || !sys->newFlagCell) GetFlagAddresses(&sys->oldFlagCell, &sys->newFlagCell);
    getredstep();
    if (d == 2 && !(sys->runFlags && sys->runFlags->stabilizingRun)) SetSimTime(t);
    SetTimeAtThisStep(t);
    int32_t handled = 0;
    int32_t e = d;

    // In a perturbation evaluation (flag 5) the linear analysis's pending
    // perturbation is applied where its variable is first computed; once it
    // has been applied the flag is 1 and the rest is an ordinary evaluation.
    auto perturbCheck = [&]() {
        LPerturbIfNecessary(sys, flag);
        if (*flag != 5) d = e = *flag;
    };

    V[TM_V_X0] = y[0];
    V[TM_V_X1] = y[1];
    V[TM_V_COUNT] = sys->discreteStates[0];
    V[TM_V_U] = sys->inputs[0];
    // A selected input is perturbed here, before any submodel reads it.
    if (*flag == 5) perturbCheck();
    if (d == 0) CopyTunables(m);

    auto call = [&](const char* name, auto&& body) {
        *sys->newFlagCell = e;
        *sys->oldFlagCell = e;
        body();
        if (e <= 2) e = *sys->newFlagCell;
        if (*flag == 5)
            perturbCheck();
        else if (d != 5)
            resdis(sys, flag, &e, &d, name, 1, &handled);
    };

    // Step source: switches at the time event t = 1.
    call("TESTSRC", [&]() {
        if (getofg_() == 0) IS[IS_STEP] = t >= 1.0 ? 1 : 0;
        if (!IS[IS_STEP]) {
            double te = 1.0;
            distim_(&te);
        }
        V[TM_V_STEP] = IS[IS_STEP];
    });
    // Limiter: branch kept by dlimit_.
    call("TESTLIM", [&]() {
        double lo = m->realParams[1], hi = m->realParams[2];
        V[TM_V_LIM] = dlimit_(&V[TM_V_X0], &lo, &hi, &IS[IS_LIM]);
    });
    // Tank: derivatives, outputs and the stop conditions.
    call("TESTTANK", [&]() {
        const int stopMode = m->intParams[0];
        if ((stopMode == 1 || stopMode == 2) && t >= m->realParams[3]) {
            if (stopMode == 1) {
                zelfprintf(stderr, "Error in %s instance %d at time = %g s\n", "TESTTANK", 1, t);
                ZelExit(1);
            }
            zelfprintf(stdout, "End of run requested by %s instance %d at time = %g s\n", "TESTTANK", 1, t);
            ZelExit(0);
        }
        yp[0] = -V[TM_V_K] * V[TM_V_X0] + V[TM_V_U] + V[TM_V_STEP] + V[TM_V_OFFSET];
        yp[1] = V[TM_V_N] * V[TM_V_LIM];
        V[TM_V_LEVEL] = V[TM_V_X0];
        if (d == 0) V[TM_V_COUNT] = IS[IS_STEP];
    });

    if (d == 0) updateStatesFromModel(sys, y, 3);
    sys->outputs[0] = V[TM_V_LEVEL];
    sys->outputs[1] = V[TM_V_LIM];
    applyStateStatus(yp, 2);
    UpFECount(sys);
    sys->firstCall = 0;
}

}  // namespace

void localFuncEval(ZELSystem* sys, double t, double* y, double* yp, void*, int* flag) {
    Evaluate(sys, t, y, yp, flag);
}

// The column evaluator: a full evaluation gives the same derivatives.
void localJFuncEval(ZELSystem* sys, double t, double* y, double* yp, void*, int) {
    int flag = 1;
    Evaluate(sys, t, y, yp, &flag);
}

char** getssflist(int* count) {
    static char lines[TM_NVAR][32];
    static char* list[TM_NVAR];
    for (int i = 0; i < TM_NVAR; ++i) {
        std::snprintf(lines[i], sizeof lines[i], "%d %s", GVarInfo[i].saveFlag, GVarInfo[i].name);
        list[i] = lines[i];
    }
    if (count) *count = TM_NVAR;
    return list;
}

// ------------------------------------------------------------------ entries

void PreInitialize(ZELSystem*, double*) {}

void Initialize(ZELSystem* sys, double* y) {
    SetGlobalSystem(sys);
    ZelModel* m = sys->model;
    bool fatal = false;
    const int order = m->intParams[2];
    if (order < 1 || order > 3) {
        zelfprintf(stderr, "\norder must be in range [1..3].\n");
        fatal = true;
    }
    if (!(m->realParams[1] < m->realParams[2])) {
        zelfprintf(stderr, "\nlower limit must be below upper limit.\n");
        fatal = true;
    }
    if (fatal) {
        zelfprintf(stderr, "\nFatal error in %s instance %d.\n", "TESTLIM", 1);
        zelfprintf(stderr, "Terminating the program.\n");
        ZelExit(1);
    }
    CopyTunables(m);
    m->intStore[IS_LIM] = 0;
    m->intStore[IS_STEP] = 0;
    declareRegisterVariable(sys, TM_REGISTER_LABEL, &y[0], 0, "TESTTANK instance 1 x0");
}

void zelTerminate(ZELSystem* sys) {
    SetGlobalSystem(sys);
    ZelCallAtEnd(sys->exitStatus);
    modelCleanStore(sys->model);
}

int loadModelParameters(ZELSystem* sys) {
    char message[ZEL_GP_MESSAGE_SIZE] = "";
    ZelAddGlobalParam(sys, "gk", "0.5", ZEL_GP_REAL, message);
    ZelAddGlobalParam(sys, "tag", "alpha", ZEL_GP_TEXT, message);
    SetGlobalParamReadFile(1);
    if (ZelEvalGlobalParamList(sys, 1, message) != 0 && message[0]) zelfprintf(stderr, "%s\n", message);
    char check[ZEL_MODEL_MESSAGE_SIZE] = "";
    if (loadParameterFromDataTable(sys->model, TestModelParamTexts, check) != 0) {
        if (check[0]) zelfprintf(stderr, "%s", check);
        return -200;
    }
    return 0;
}

void load_subdata_tables(void) {
    // One small 1-D table, registered again at every initialisation.
    const double x[3] = {0.0, 1.0, 2.0};
    const double v[3] = {0.0, 10.0, 40.0};
    rtable1d_add("$ZEL/testmodel/curve.data", 3, x, v);
}

int setLADetailsFromIO(int nIn, int nOut, const int* inputs, const int* outputs, int* nStates) {
    if (nIn < 0 || nIn > GmodelDef.nInputs || nOut < 0 || nOut > GmodelDef.nOutputs) return -1;
    for (int k = 0; k < nIn; ++k)
        if (!inputs || inputs[k] < 0 || inputs[k] >= GmodelDef.nInputs) return -1;
    for (int k = 0; k < nOut; ++k)
        if (!outputs || outputs[k] < 0 || outputs[k] >= GmodelDef.nOutputs) return -1;
    ZELSystem* sys = GetGlobalSystem();
    const double t = sys ? sys->time : 0.0;
    const double tol = sys && sys->simOptions ? sys->simOptions->tolerance : 1e-7;
    if (StopMode() == 3) return -1;
    if (SetLADetailsFromIO(GmodelDef.nStates, 0, GmodelDef.nInputs, GmodelDef.nOutputs, nIn, nOut, inputs, outputs,
                           kInputVars, kOutputVars, t, tol, tol, 0.0) != 0)
        return -1;
    g_laInputs.assign(inputs, inputs + nIn);
    g_laOutputs.assign(outputs, outputs + nOut);
    g_laSelected = true;
    if (nStates) *nStates = StopMode() == 4 ? GmodelDef.nStates + 1 : GmodelDef.nStates;
    return 0;
}

// Analytic Jacobians of the system at its time and states, by columns, over
// the selected inputs and outputs.  With all of them:
// A = [-k 0; n*s 0], B = [1; 0], C = [1 0; s 0], D = [0; 0], where s = 1 while
// the limiter follows x0 and 0 while it holds a bound.  The limiter keeps the
// branch of its last event, so s follows that branch, not the position of x0.
int TestModelAnalyticPartials(ZELSystem* sys, double* A, double* B, double* C, double* D) {
    if (!sys || !sys->model || sys->time == -1e30 || !A) return 0;
    const int ni = static_cast<int>(g_laInputs.size());
    const int no = static_cast<int>(g_laOutputs.size());
    if ((ni > 0 && !B) || (no > 0 && !C) || (ni > 0 && no > 0 && !D)) return 0;
    const ZelModel* m = sys->model;
    const double s = m->intStore[IS_LIM] == 0 ? 1.0 : 0.0;
    const double k = m->variables[TM_V_K];
    const double n = m->variables[TM_V_N];
    A[0] = -k;     // d x0' / d x0
    A[1] = n * s;  // d x1' / d x0
    A[2] = 0.0;    // d x0' / d x1
    A[3] = 0.0;
    // The only input enters dx0/dt with factor 1.
    for (int j = 0; j < ni; ++j) {
        B[2 * j] = 1.0;
        B[2 * j + 1] = 0.0;
    }
    // Output rows: level = x0, lim = x0 while the limiter follows it.
    for (int r = 0; r < no; ++r) {
        C[r] = g_laOutputs[static_cast<size_t>(r)] == 0 ? 1.0 : s;   // d out / d x0
        C[no + r] = 0.0;                                             // d out / d x1
        for (int j = 0; j < ni; ++j) D[j * no + r] = 0.0;
    }
    return 1;
}

// The partial derivatives as the generated model gives them: the linear
// analysis of the current system at its time and states, over the selection
// of the last setLADetailsFromIO, copied by columns into the caller's dense
// arrays (an array is needed only for a matrix that exists).  0 before the
// first evaluation or when the linearisation fails.
int getPartialDerivatives(double* A, double* B, double* C, double* D) {
    ZELSystem* sys = GetGlobalSystem();
    if (!sys || !sys->model || !sys->states || sys->time == -1e30 || StopMode() == 5) return 0;
    // Until a selection is made for this system, every input and output takes
    // part (the selection is each system's own).
    int selectedStates = 0;
    GetNumbers(nullptr, nullptr, nullptr, &selectedStates, nullptr, nullptr, nullptr);
    if (selectedStates == 0) {
        const std::vector<int> in = {0}, out = {0, 1};
        int n = 0;
        if (setLADetailsFromIO(static_cast<int>(in.size()), static_cast<int>(out.size()), in.data(), out.data(),
                               &n) != 0)
            return 0;
    }
    struct Release {
        SparseMatrix* m[4] = {};
        ~Release() {
            for (SparseMatrix* a : m) FreeSparseMatrix(a);
        }
    } got;
    if (LDoLinearAnalysisOnDemand(sys, GmodelDef.nStates, sys->time, sys->states, &got.m[0], &got.m[1], &got.m[2],
                                  &got.m[3]) != 1)
        return 0;
    double* const dest[4] = {A, B, C, D};
    for (int j = 0; j < 4; ++j)
        if (got.m[j] && !dest[j]) return 0;
    for (int j = 0; j < 4; ++j)
        if (got.m[j]) GetMatAsDense(got.m[j], dest[j]);
    return 1;
}

}  // extern "C"

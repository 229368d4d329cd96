// The battery-module model through the model-control API: initialisation,
// evaluation and the end of a run.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/model_residual.h"
#include "model_fixture.h"
#include "runtime/atend.h"
#include "runtime/discontinuity.h"
#include "runtime/runstats.h"

namespace {

class ModelRunTest : public ModelTest {
protected:
    int flag = 0;
    // Sets up the system and initialises it with InitME(1); a failed ASSERT here returns only from
    // this helper, so each test carries on after a failure in it.
    void Running() {
        SetUpSystem();
        ASSERT_EQ(InitME(1), 0) << zeltest::ErrText();
    }
    // Keeps the flag in a member so the pointer passed stays valid, and hands over the system's
    // own state and derivative arrays, so the evaluation writes the derivatives in place.
    int Eval(double t, int f) {
        flag = f;
        return ZelsysFuncEvalME(sys, t, sys->states, sys->derivatives, nullptr, &flag);
    }
};

TEST_F(ModelRunTest, InitialisesSilentlyAndEvaluatesFinite) {
    Running();
    EXPECT_EQ(zeltest::ErrText(), "");
    ASSERT_EQ(Eval(0.0, 0), 0) << zeltest::ErrText();
    ASSERT_EQ(Eval(0.0, 1), 0) << zeltest::ErrText();
    // The model has 41 states and 10 outputs; both evaluations, flag 0 then flag 1, must leave
    // every one of them finite.
    for (int i = 0; i < 41; ++i) {
        EXPECT_TRUE(std::isfinite(sys->states[i])) << "state " << i;
        EXPECT_TRUE(std::isfinite(sys->derivatives[i])) << "derivative " << i;
    }
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(std::isfinite(sys->outputs[i])) << "output " << i;
}

}  // namespace

namespace {

// Flag 2 records the evaluation time as the simulation time before any
// submodel runs; other flags leave it alone.
TEST_F(ModelRunTest, FlagTwoRecordsTheSimulationTime) {
    Running();
    ASSERT_EQ(Eval(0.25, 2), 0);
    EXPECT_EQ(GetSimTime(), 0.25);
    ASSERT_EQ(Eval(0.5, 1), 0);
    EXPECT_EQ(GetSimTime(), 0.25);
}

TEST_F(ModelRunTest, LinearisationSelectionAndMatrices) {
    Running();
    // Before a time is set nothing is computed.
    const double t0 = sys->time;
    // A time of -1e30 counts as no time set, so getPartialDerivatives returns 0 and the -7.0 in a
    // must stay untouched.
    sys->time = -1e30;
    double a = -7.0;
    EXPECT_EQ(getPartialDerivatives(&a, &a, &a, &a), 0);
    EXPECT_EQ(a, -7.0);
    sys->time = t0;

    struct Case {
        int nIn, nOut;
        std::vector<int> in, out;
        int result;
    } cases[] = {
        {1, 1, {0}, {9}, 0},
        {1, 0, {10}, {}, -1},     // position 10 is past the ten inputs
        {1, 0, {-1}, {}, -1},     // a negative position is refused too
        {0, 1, {}, {-3}, -1},
        {11, 0, std::vector<int>(11, 0), {}, -1},   // more inputs than the model has
    };
    // Accepted or refused, every selection reports the 41 states through n.
    for (const Case& c : cases) {
        int n = 0;
        EXPECT_EQ(setLADetailsFromIO(c.nIn, c.nOut, c.in.data(), c.out.data(), &n), c.result) << c.nIn;
        EXPECT_EQ(n, 41);
    }
    // The last selection (input 0, output 9) serves.
    int n = 0;
    ASSERT_EQ(setLADetailsFromIO(1, 1, cases[0].in.data(), cases[0].out.data(), &n), 0);
    // The matrices are 41x41, 41x1, 1x41 and 1x1 for one input and one output; each is filled with
    // -7.0 so that writes can be detected.
    std::vector<double> A(41 * 41, -7.0), B(41, -7.0), C(41, -7.0), D(1, -7.0);
    // A nonzero result means the matrices were computed, and A must then hold finite values that
    // differ from the fill.
    EXPECT_NE(getPartialDerivatives(A.data(), B.data(), C.data(), D.data()), 0) << zeltest::ErrText();
    for (double v : A) ASSERT_TRUE(std::isfinite(v));
    EXPECT_NE(A, std::vector<double>(41 * 41, -7.0));
}

TEST_F(ModelRunTest, ColumnEvaluatorLeavesTheVariablesAndCountsOneEvaluation) {
    Running();
    ASSERT_EQ(Eval(0.0, 1), 0);
    // Takes a snapshot of all 1460 variables; after the column evaluation for state 5, the test
    // compares them byte for byte and expects the evaluation counter to rise by exactly one.
    const std::vector<double> before(sys->variables, sys->variables + 1460);
    const int64_t fes = sys->runStats->numFE;
    localJFuncEval(sys, 0.0, sys->states, sys->derivatives, nullptr, 5);
    EXPECT_EQ(std::memcmp(before.data(), sys->variables, sizeof(double) * 1460), 0);
    EXPECT_EQ(sys->runStats->numFE, fes + 1);
    // An index outside the 41 states stops instead of calling an empty slot.
    for (int k : {41, 47, -1}) {
        zeltest::ClearText();
        // The bad index must throw ZelFatalStop with exit status 1 and exactly this message, for
        // the upper bound, a larger value and a negative one.
        EXPECT_THROW(localJFuncEval(sys, 0.0, sys->states, sys->derivatives, nullptr, k), ZelFatalStop);
        EXPECT_EQ(sys->exitStatus, 1);
        EXPECT_EQ(zeltest::ErrText(),
                  "\nColumn evaluator called with an invalid state index " + std::to_string(k) + ".\n");
    }
}

TEST_F(ModelRunTest, VersionAndSaveFlagList) {
    Instantiate();
    EXPECT_EQ(ZelsysGetVersion(), 20200100);
    EXPECT_EQ(sys->version, ZelsysGetVersion());
    int count = 0;
    char** lines = getssflist(&count);
    // The save-flag list has one line per variable, 1460 in all, and the last line is the table's
    // own entry.
    EXPECT_EQ(count, 1460);
    EXPECT_STREQ(lines[1459], savestatusflags[1459]);
}

// What an at-end callback sees: the pointer store already freed by the end
// calls, the integer store not yet cleaned.
struct AtEndView {
    int calls = 0;
    int pointersLeft = -1;
    int intStoreSet = -1;
    ZelModel* model = nullptr;
};
// Runs from the at-end list with the view as its pointer, and counts the pointer entries still
// held and the integer entries still nonzero at that moment.
void SeeAtEnd(int, void* p) {
    auto* v = static_cast<AtEndView*>(p);
    ++v->calls;
    v->pointersLeft = v->intStoreSet = 0;
    for (int i = 0; i < GmodelDef.nPtrStore; ++i) v->pointersLeft += v->model->ptrStore[i] != nullptr;
    for (int i = 0; i < GmodelDef.nIntStore; ++i) v->intStoreSet += v->model->intStore[i] != 0;
}

TEST_F(ModelRunTest, TerminateRunsEndCallsThenCallbacksThenCleansTheStores) {
    Running();
    int held = 0;
    for (int i = 0; i < GmodelDef.nPtrStore; ++i) held += sys->model->ptrStore[i] != nullptr;
    EXPECT_EQ(held, 48);   // 13 capacities and 11 conductions, two entries each
    AtEndView view;
    view.model = sys->model;
    ASSERT_EQ(ZelInstallAtEndPtrEx(sys, &SeeAtEnd, &view), 0);
    // Terminate must run the callback exactly once, after the pointer store is freed and before
    // the integer and real stores are zeroed.
    ASSERT_EQ(ZelsysTerminate(sys), 0);
    EXPECT_EQ(view.calls, 1);
    EXPECT_EQ(view.pointersLeft, 0);
    EXPECT_GT(view.intStoreSet, 0);
    for (int i = 0; i < GmodelDef.nIntStore; ++i) ASSERT_EQ(sys->model->intStore[i], 0) << i;
    for (int i = 0; i < GmodelDef.nRealStore; ++i) ASSERT_EQ(sys->model->realStore[i], 0.0) << i;
}

TEST_F(ModelRunTest, TunablesReachTheModelOnlyWithFlagZero) {
    Running();
    ASSERT_GT(GRealTunableParamNum, 0);
    // The first tunable pairs a real-parameter index with a variable index; the loop finds the
    // discrete state that backs that variable.
    const int param = GRealTunableParam[0][0], var = GRealTunableParam[0][1];
    int disc = -1;
    for (int i = 0; i < GmodelDef.nDiscrete; ++i)
        if (GdiscStateVarNum[i] == var) disc = i;
    ASSERT_GE(disc, 0);
    ASSERT_EQ(Eval(0.0, 0), 0);
    const double old = sys->discreteStates[disc];
    // The parameter moves by 0.5; a flag-1 evaluation must leave both the variable and the
    // discrete state at the old value, and only flag 0 copies the new one across.
    sys->model->realParams[param] = old + 0.5;
    ASSERT_EQ(Eval(0.0, 1), 0);
    EXPECT_EQ(sys->variables[var], old);
    EXPECT_EQ(sys->discreteStates[disc], old);
    ASSERT_EQ(Eval(0.0, 0), 0);
    EXPECT_EQ(sys->variables[var], old + 0.5);
    EXPECT_EQ(sys->discreteStates[disc], old + 0.5);
}

}  // namespace

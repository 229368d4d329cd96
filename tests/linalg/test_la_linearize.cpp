// Linearisation of explicit models: the A, B, C, D matrices of a small model
// whose Jacobians are known in closed form, the evaluation counts of the
// column passes, the perturbation of controls, the extrapolation, the reuse
// of the last matrices and the Jacobian file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "linalg/la_linearize.h"
#include "linalg/la_select.h"
#include "linalg/la_state.h"
#include "linalg/sparsematrix.h"
#include "runtime/atend.h"
#include "runtime/filenames.h"
#include "runtime/runflags.h"
#include "test_la_model.h"
#include "tests/common/scratch_dir.h"
#include "tests/common/text_file.h"

using latest::LAModel;
using latest::LATest;
using latest::expectMatrix;

namespace {

// Variables of the four-state model.
enum { X0, X1, X2, X3, U, W, P, O0, O1, O2, NVARS };

// The four-state model: u is a model input copied into the variable array,
// w is computed by a submodel, p is the first submodel and reads u.
//   p  = u * x0                      (submodel 1)
//   w  = 0.5 * x3 + 1                (submodel 2)
//   f0 = -2 x0 + p + x1
//   f1 = x0 - 3 x1 + w^2
//   f2 = sin(x2) + 0.5 x3^2 + w
//   f3 = x1 - x3 + 4 u
//   o0 = x0 + 2 u,  o1 = x2 * w,  o2 = x3 + 1
void FourStateBody(LAModel& m, const double* x, double* f, int* flag) {
    m.v(P) = m.v(U) * x[0];
    m.check(flag);
    m.v(W) = 0.5 * x[3] + 1.0;
    m.check(flag);
    const double w = m.v(W);
    f[0] = -2.0 * x[0] + m.v(P) + x[1];
    m.check(flag);
    f[1] = x[0] - 3.0 * x[1] + w * w;
    m.check(flag);
    f[2] = std::sin(x[2]) + 0.5 * x[3] * x[3] + w;
    m.check(flag);
    f[3] = x[1] - x[3] + 4.0 * m.v(U);
    m.check(flag);
    m.v(O0) = x[0] + 2.0 * m.v(U);
    m.check(flag);
    m.v(O1) = x[2] * w;
    m.check(flag);
    m.v(O2) = x[3] + 1.0;
    m.check(flag);
}

const double kX[4] = {1.5, -0.7, 2.0, 0.4};
const double kU = 0.8;

// The Jacobians of the four-state model at kX, kU, by hand (column-major).
// The controls are u and w; as a control, w is perturbed where the model
// computes it, so its columns hold the partial derivatives by w.
struct Expected {
    std::vector<double> a, b, c, d;
};
Expected FourStateJacobians() {
    const double x0 = kX[0], x2 = kX[2], x3 = kX[3], u = kU, w = 0.5 * x3 + 1.0;
    Expected e;
    // A: rows f0..f3, columns x0..x3 (w depends on x3).
    e.a = {-2.0 + u, 1.0, 0.0, 0.0,            // column x0
           1.0, -3.0, 0.0, 1.0,                // column x1
           0.0, 0.0, std::cos(x2), 0.0,        // column x2
           0.0, w, x3 + 0.5, -1.0};            // column x3
    e.b = {x0, 0.0, 0.0, 4.0,                  // column u
           0.0, 2.0 * w, 1.0, 0.0};            // column w
    e.c = {1.0, 0.0, 0.0,                      // rows o0..o2, column x0
           0.0, 0.0, 0.0,                      // column x1
           0.0, w, 0.0,                        // column x2
           0.0, 0.5 * x2, 1.0};                // column x3
    e.d = {2.0, 0.0, 0.0,                      // column u
           0.0, x2, 0.0};                      // column w
    return e;
}

class FourState : public LATest {
protected:
    void SetUp() override {
        LATest::SetUp();
        model.create(4, NVARS, {U}, {O0, O1, O2});
        model.body = &FourStateBody;
        for (int i = 0; i < 4; ++i) model.sys->states[i] = kX[i];
        model.inputs[0] = kU;
        // The unit's tables: model inputs u and w, model outputs o0..o2.
        const int inVars[2] = {U, W}, outVars[3] = {O0, O1, O2};
        const int chosenIn[2] = {0, 1}, chosenOut[3] = {0, 1, 2};
        ASSERT_EQ(SetLADetailsFromIO(4, 0, 2, 3, 2, 3, chosenIn, chosenOut, inVars, outVars, 0.0, 1.0, 1.0, 0.1),
                  0);
        LForgetLinearization();
        // The variable array at the point, as after an ordinary evaluation.
        std::vector<double> f(4);
        int flag = 1;
        model.sys->funcEval(model.sys, 0.0, model.sys->states, f.data(), nullptr, &flag);
        model.evals = 0;
        model.entryFlags.clear();
    }
};

TEST_F(FourState, ReproducesTheKnownMatricesWithTheExpectedEvaluationCount) {
    LAModel::Dense got;
    ASSERT_TRUE(model.linearize(got));
    EXPECT_FALSE(got.sparse);
    const Expected want = FourStateJacobians();
    expectMatrix(got.a, want.a, 1e-8, "A");
    expectMatrix(got.b, want.b, 1e-8, "B");
    expectMatrix(got.c, want.c, 1e-8, "C");
    expectMatrix(got.d, want.d, 1e-8, "D");
    // A: 4 columns of 10; B: 2 of 11; C: x1 reaches no observer (three
    // attempts of 2 evaluations), the others 10; D: 2 of 11.
    EXPECT_EQ(model.evals, 4 * 10 + 2 * 11 + (10 + 6 + 10 + 10) + 2 * 11);
    // Control columns: one ordinary evaluation, then ten perturbation ones.
    int fives = 0;
    for (int f : model.entryFlags) {
        EXPECT_TRUE(f == 1 || f == 5) << f;
        fives += f == 5;
    }
    EXPECT_EQ(fives, 4 * 10);
    EXPECT_EQ(model.sys->alaStudy->PINDEX, -1);
}

TEST_F(FourState, StatesVariablesAndOutputsAreRestoredBitForBit) {
    const std::vector<double> states(model.sys->states, model.sys->states + 4);
    const std::vector<double> vars = model.vars, outputs = model.outputs;
    LAModel::Dense got;
    ASSERT_TRUE(model.linearize(got));
    EXPECT_EQ(std::memcmp(states.data(), model.sys->states, sizeof(double) * 4), 0);
    EXPECT_EQ(std::memcmp(vars.data(), model.vars.data(), sizeof(double) * vars.size()), 0);
    EXPECT_EQ(std::memcmp(outputs.data(), model.outputs.data(), sizeof(double) * outputs.size()), 0);
    EXPECT_EQ(islinearization_(), 0);
    EXPECT_EQ(PerturbationCall(), 0);
}

// An evaluation that leaves the flag at 5 (5 is also a time-event code) must
// not turn the next evaluation of a state column into a perturbation one.
TEST_F(FourState, AFlagRaisedByAnEvaluationDoesNotPerturbAStaleControl) {
    model.raiseFlag = true;
    LAModel::Dense got;
    ASSERT_TRUE(model.linearize(got));
    const Expected want = FourStateJacobians();
    expectMatrix(got.a, want.a, 1e-8, "A");
    expectMatrix(got.b, want.b, 1e-8, "B");
    expectMatrix(got.c, want.c, 1e-8, "C");
    expectMatrix(got.d, want.d, 1e-8, "D");
    EXPECT_EQ(model.sys->alaStudy->PINDEX, -1);
}

TEST_F(FourState, ASecondCallAtTheSamePointReusesTheMatrices) {
    LAModel::Dense first, again, moved;
    ASSERT_TRUE(model.linearize(first));
    model.evals = 0;
    ASSERT_TRUE(model.linearize(again));
    EXPECT_EQ(model.evals, 0);
    EXPECT_EQ(again.a, first.a);
    EXPECT_EQ(again.b, first.b);
    EXPECT_EQ(again.c, first.c);
    EXPECT_EQ(again.d, first.d);

    // Another input, another time, or a forgotten linearisation: computed anew.
    model.inputs[0] = 0.9;
    ASSERT_TRUE(model.linearize(moved));
    EXPECT_GT(model.evals, 100);
    EXPECT_NEAR(moved.a[0], -2.0 + 0.9, 1e-8);
    model.evals = 0;
    ASSERT_TRUE(model.linearize(moved, 0.5));
    EXPECT_GT(model.evals, 100);
    model.evals = 0;
    LForgetLinearization();
    ASSERT_TRUE(model.linearize(moved, 0.5));
    EXPECT_GT(model.evals, 100);

    // Another selection at the same point: only the chosen output.
    const int inVars[2] = {U, W}, outVars[3] = {O0, O1, O2};
    const int chosenIn[1] = {1}, chosenOut[1] = {2};
    ASSERT_EQ(SetLADetailsFromIO(4, 0, 2, 3, 1, 1, chosenIn, chosenOut, inVars, outVars, 0.0, 1.0, 1.0, 0.1), 0);
    model.evals = 0;
    ASSERT_TRUE(model.linearize(moved, 0.5));
    EXPECT_GT(model.evals, 0);
    EXPECT_EQ(moved.b.size(), 4u);
    EXPECT_EQ(moved.d.size(), 1u);
}

// Two instances in one process, each with its own selection, alternating
// linearisations at their own unchanged points (as two units answering
// directional derivatives in turn): each keeps its own last linearisation, so
// the point of each is linearised once, and neither sees the other's
// selection or matrices.
TEST(LATwoInstances, AlternatingInstancesLinearizeEachPointOnce) {
    zeltest::ClearText();
    // f = M x + g u with M = [[-2, 1], [0.5, -3]], g = [0, 4]; output o = x0 + x1.
    // Its Jacobians, by hand: A = M, B = g, C = [1 1], D = 0.
    enum { X0, X1, U, O, N };
    auto body = [](LAModel& m, const double* x, double* f, int* flag) {
        f[0] = -2.0 * x[0] + x[1];
        m.check(flag);
        f[1] = 0.5 * x[0] - 3.0 * x[1] + 4.0 * m.v(U);
        m.check(flag);
        m.v(O) = x[0] + x[1];
        m.check(flag);
    };
    LAModel a, b;
    a.create(2, N, {U}, {O});
    a.body = body;
    const int inVars[1] = {U}, outVars[1] = {O}, first[1] = {0};
    ASSERT_EQ(SetLADetailsFromIO(2, 0, 1, 1, 1, 1, first, first, inVars, outVars, 0.0, 1.0, 1.0, 0.1), 0);
    b.create(2, N, {U}, {O});
    b.body = body;
    ASSERT_EQ(SetLADetailsFromIO(2, 0, 1, 1, 0, 0, nullptr, nullptr, inVars, outVars, 0.0, 1.0, 1.0, 0.1), 0);
    a.sys->states[0] = 1.0;
    a.sys->states[1] = 2.0;
    b.sys->states[0] = -1.0;
    b.sys->states[1] = 0.5;

    LAModel::Dense ra[2], rb[2];
    for (int round = 0; round < 2; ++round) {
        SetGlobalSystem(a.sys);
        ASSERT_TRUE(a.linearize(ra[round]));
        SetGlobalSystem(b.sys);
        ASSERT_TRUE(b.linearize(rb[round]));
        if (round == 0) a.evals = b.evals = 0;
    }
    EXPECT_EQ(a.evals, 0);   // the second round reused each instance's own matrices
    EXPECT_EQ(b.evals, 0);
    expectMatrix(ra[0].a, {-2.0, 0.5, 1.0, -3.0}, 1e-9, "A of the first instance");
    expectMatrix(ra[0].b, {0.0, 4.0}, 1e-9, "B of the first instance");
    expectMatrix(ra[0].c, {1.0, 1.0}, 1e-9, "C of the first instance");
    expectMatrix(ra[0].d, {0.0}, 0.0, "D of the first instance");
    expectMatrix(rb[0].a, {-2.0, 0.5, 1.0, -3.0}, 1e-9, "A of the second instance");
    EXPECT_TRUE(rb[0].b.empty());   // the second instance chose no input and no output
    EXPECT_TRUE(rb[0].c.empty());
    EXPECT_EQ(ra[1].a, ra[0].a);
    EXPECT_EQ(rb[1].a, rb[0].a);

    // Forgetting is the current instance's alone.
    SetGlobalSystem(a.sys);
    LForgetLinearization();
    ASSERT_TRUE(a.linearize(ra[1]));
    SetGlobalSystem(b.sys);
    ASSERT_TRUE(b.linearize(rb[1]));
    EXPECT_GT(a.evals, 0);
    EXPECT_EQ(b.evals, 0);
    a.destroy();
    b.destroy();
}

// u as a fixed variable of the model (set once, never copied in) instead of
// a model input.
TEST_F(FourState, AFixedControlIsHeldAtPlusAndMinusTheStep) {
    model.inputVar.clear();
    model.v(U) = kU;
    const int fixed[1] = {U};
    SetGlobalSystemFixed(model.sys, 1, fixed);
    LAModel::Dense got;
    ASSERT_TRUE(model.linearize(got));
    const Expected want = FourStateJacobians();
    expectMatrix(got.b, want.b, 1e-8, "B");
    expectMatrix(got.d, want.d, 1e-8, "D");
    // Only the columns of w run with flag 5.
    int fives = 0;
    for (int f : model.entryFlags) fives += f == 5;
    EXPECT_EQ(fives, 2 * 10);
}

// A fatal stop in an evaluation leaves through the caller's recovery point
// with nothing left switched on and the point restored.
TEST_F(FourState, AFatalStopInAnEvaluationLeavesNothingSwitchedOn) {
    const std::vector<double> states(model.sys->states, model.sys->states + 4);
    model.body = [](LAModel& m, const double* x, double* f, int* flag) {
        if (m.evals == 45) throw ZelFatalStop{3};   // inside the first control column
        FourStateBody(m, x, f, flag);
    };
    SparseMatrix *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
    EXPECT_THROW(LDoLinearAnalysisOnDemand(model.sys, 4, 0.0, model.sys->states, &A, &B, &C, &D), ZelFatalStop);
    EXPECT_TRUE(!A && !B && !C && !D);
    EXPECT_EQ(islinearization_(), 0);
    EXPECT_EQ(PerturbationCall(), 0);
    EXPECT_EQ(model.sys->alaStudy->PINDEX, -1);
    EXPECT_EQ(model.sys->alaStudy->PERTURB_SIGN, 1.0);
    EXPECT_EQ(std::memcmp(states.data(), model.sys->states, sizeof(double) * 4), 0);
    // The next linearisation is a full and correct one.
    model.body = &FourStateBody;
    LAModel::Dense got;
    ASSERT_TRUE(model.linearize(got));
    expectMatrix(got.b, FourStateJacobians().b, 1e-8, "B");
}

TEST_F(FourState, WorkStorageThatCannotBeAllocatedFailsWithTwoMessages) {
    LAFailAllocationsAfter(0);
    SparseMatrix *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
    EXPECT_EQ(LDoLinearAnalysisOnDemand(model.sys, 4, 0.0, model.sys->states, &A, &B, &C, &D), 0);
    LAFailAllocationsAfter(-1);
    EXPECT_TRUE(!A && !B && !C && !D);
    EXPECT_EQ(latest::errText(), "\n\nCan't malloc storage for linear analysis array\n\n"
                                 "\n\nCan't malloc storage for linear analysis array\n\n");
    EXPECT_EQ(islinearization_(), 0);
}

TEST_F(LATest, BadArgumentsAreRefused) {
    model.create(1, 2, {}, {});
    model.body = [](LAModel&, const double* x, double* f, int*) { f[0] = x[0]; };
    ASSERT_EQ(SetLADetailsFromIO(1, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0.0, 1.0, 1.0, 0.1), 0);
    SparseMatrix *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
    EXPECT_EQ(LDoLinearAnalysisOnDemand(nullptr, 1, 0.0, model.sys->states, &A, &B, &C, &D), 0);
    EXPECT_EQ(LDoLinearAnalysisOnDemand(model.sys, 1, 0.0, nullptr, &A, &B, &C, &D), 0);
    EXPECT_EQ(LDoLinearAnalysisOnDemand(model.sys, 1, 0.0, model.sys->states, nullptr, &B, &C, &D), 0);
    // The selection was made for another state count.
    EXPECT_EQ(LDoLinearAnalysisOnDemand(model.sys, 2, 0.0, model.sys->states, &A, &B, &C, &D), 0);
    EXPECT_TRUE(!A && !B && !C && !D);
    EXPECT_EQ(model.evals, 0);
}

// x' = x^3 at x = 1000: 3 x^2 = 3e6 (closed form).
TEST_F(LATest, CubicStateAtOneThousand) {
    model.create(1, 1, {}, {});
    model.body = [](LAModel&, const double* x, double* f, int*) { f[0] = x[0] * x[0] * x[0]; };
    model.sys->states[0] = 1e3;
    ASSERT_EQ(SetLADetailsFromIO(1, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0.0, 1.0, 1.0, 0.1), 0);
    LAModel::Dense got;
    ASSERT_TRUE(model.linearize(got));
    ASSERT_EQ(got.a.size(), 1u);
    EXPECT_NEAR(got.a[0], 3e6, 3e6 * 1e-8);
    EXPECT_TRUE(got.b.empty() && got.c.empty() && got.d.empty());
    EXPECT_EQ(model.evals, 10);
}

// The step is |x| 1e-7 + 1e-8; a state that nothing depends on is tried with
// h, 1000 h and 1e6 h and gives a zero column without extrapolation.
TEST_F(LATest, StepSizesAndTheThreeAttemptsOfAZeroColumn) {
    static std::vector<double> seen;
    seen.clear();
    model.create(2, 2, {}, {});
    model.body = [](LAModel&, const double* x, double* f, int*) {
        seen.push_back(x[1]);
        f[0] = x[0];
        f[1] = -x[0];
    };
    struct Case {
        double x;
        double h;
    } cases[] = {{0.0, 1e-8}, {-2.0, 2.0 * 1e-7 + 1e-8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        model.sys->states[0] = 1.0;
        model.sys->states[1] = c.x;
        ASSERT_EQ(SetLADetailsFromIO(2, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0.0, 1.0, 1.0, 0.1), 0);
        LForgetLinearization();
        model.evals = 0;
        LAModel::Dense got;
        ASSERT_TRUE(model.linearize(got));
        EXPECT_EQ(model.evals, 10 + 6);
        const std::vector<double> want = {1.0, -1.0, 0.0, 0.0};
        expectMatrix(got.a, want, 1e-8, "A");
        // The evaluations of the second column, after the ten of the first.
        ASSERT_EQ(seen.size(), 16u);
        const std::vector<double> col(seen.begin() + 10, seen.end());
        double h = c.h;
        for (int attempt = 0; attempt < 3; ++attempt) {
            EXPECT_EQ(col[size_t(2 * attempt)], c.x + h) << attempt;
            EXPECT_EQ(col[size_t(2 * attempt + 1)], c.x - h) << attempt;
            h *= 1000.0;
        }
        seen.clear();
    }
}

// A lower-bidiagonal chain f_i = -(i+1) x_i + 0.01 x_{i-1}^2: the first 41
// rows and columns do not depend on the length of the chain.
void ChainBody(LAModel& m, const double* x, double* f, int*) {
    for (int i = 0; i < m.nStates; ++i) f[i] = -(i + 1.0) * x[i] + (i > 0 ? 0.01 * x[i - 1] * x[i - 1] : 0.0);
}

std::vector<double> LinearizeChain(LAModel& model, int n, bool& sparse) {
    model.create(n, n, {}, {});
    model.body = &ChainBody;
    for (int i = 0; i < n; ++i) model.sys->states[i] = 0.1 * (i + 1);
    EXPECT_EQ(SetLADetailsFromIO(n, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0.0, 1.0, 1.0, 0.1), 0);
    LAModel::Dense got;
    EXPECT_TRUE(model.linearize(got));
    sparse = got.sparse;
    model.destroy();
    return got.a;
}

TEST_F(LATest, AboveFiftyFreeStatesTheMatricesAreSparseWithTheSameValues) {
    bool sparse41 = true, sparse51 = false;
    const std::vector<double> a41 = LinearizeChain(model, 41, sparse41);
    const std::vector<double> a51 = LinearizeChain(model, 51, sparse51);
    EXPECT_FALSE(sparse41);
    EXPECT_TRUE(sparse51);
    ASSERT_EQ(a41.size(), 41u * 41u);
    ASSERT_EQ(a51.size(), 51u * 51u);
    for (int j = 0; j < 41; ++j)
        for (int i = 0; i < 41; ++i) ASSERT_EQ(a41[size_t(j * 41 + i)], a51[size_t(j * 51 + i)]) << i << "," << j;
    // Closed form: diagonal -(i+1), sub-diagonal 0.02 x_i.
    for (int i = 0; i < 51; ++i) {
        EXPECT_NEAR(a51[size_t(i * 51 + i)], -(i + 1.0), 1e-8 * (i + 1.0));
        // Against the row's diagonal term, which the differences also carry.
        if (i + 1 < 51) {
            EXPECT_NEAR(a51[size_t(i * 51 + i + 1)], 0.02 * 0.1 * (i + 1), 1e-8 * (i + 2.0));
        }
    }
}

// A control that the model neither copies in nor computes (it only reads it)
// is held at plus and minus the step, like a fixed one.
TEST_F(LATest, AControlTheModelNeverComputesIsHeld) {
    model.create(1, 2, {}, {});
    model.body = [](LAModel& m, const double* x, double* f, int* flag) {
        f[0] = -x[0] + 3.0 * m.v(1);
        m.check(flag);
    };
    model.v(1) = 2.0;
    const int inVars[1] = {1}, chosen[1] = {0};
    ASSERT_EQ(SetLADetailsFromIO(1, 0, 1, 0, 1, 0, chosen, nullptr, inVars, nullptr, 0.0, 1.0, 1.0, 0.1), 0);
    LAModel::Dense got;
    ASSERT_TRUE(model.linearize(got));
    ASSERT_EQ(got.b.size(), 1u);
    EXPECT_NEAR(got.b[0], 3.0, 3e-8);
    EXPECT_EQ(model.v(1), 2.0);
}

// ---- the perturbation protocol ----------------------------------------------

TEST_F(LATest, PerturbIfNecessary) {
    model.create(1, 3, {}, {});
    int flag = 5;
    model.sys->alaStudy->PINDEX = -1;
    LPerturbIfNecessary(model.sys, &flag);
    EXPECT_EQ(flag, 5);

    model.sys->alaStudy->PINDEX = 2;
    model.sys->alaStudy->PERTURB = 0.25;
    model.sys->alaStudy->PERTURB_SIGN = 1.0;
    model.v(2) = -1e30;   // not computed yet in this evaluation
    LPerturbIfNecessary(model.sys, &flag);
    EXPECT_EQ(flag, 5);
    EXPECT_EQ(model.v(2), -1e30);

    // Two consecutive evaluations see +PERTURB, then -PERTURB.
    model.v(2) = 4.0;
    LPerturbIfNecessary(model.sys, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(model.v(2), 4.25);
    flag = 5;
    model.v(2) = 4.0;
    LPerturbIfNecessary(model.sys, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(model.v(2), 3.75);
    EXPECT_EQ(model.sys->alaStudy->PERTURB_SIGN, 1.0);
    model.sys->alaStudy->PINDEX = -1;
}

// ---- extrapolation ------------------------------------------------------------

struct Estimates {
    std::vector<std::vector<double>> rows;
    std::vector<double*> ptrs;
    explicit Estimates(const std::vector<std::vector<double>>& r) : rows(r) {
        for (auto& v : rows) ptrs.push_back(v.data());
    }
};

TEST(LAExtrapolation, AnExactStepSquaredLawExtrapolatesToItsLimit) {
    // Estimate j = 1 + c (4^j h)^2: every level-1 value is 1 (by hand:
    // (16 E_j - E_{j+1}) / 15 = 1).
    const double c = 3.0, h = 1e-3;
    std::vector<double> t(15);
    for (int j = 0; j < 5; ++j) t[size_t(j)] = 1.0 + c * std::pow(std::pow(4.0, j) * h, 2);
    ApplyRichardson(t.data(), 5, 16.0, 16.0);
    for (int j = 5; j < 15; ++j) EXPECT_NEAR(t[size_t(j)], 1.0, 1e-14) << j;

    // Adding a fourth-power term: level 1 no longer exact, level 2 (factor
    // 256) exact again.
    const double d = 50.0, h2 = 1e-2;
    for (int j = 0; j < 5; ++j) {
        const double s = std::pow(4.0, j) * h2;
        t[size_t(j)] = 1.0 + c * s * s + d * s * s * s * s;
    }
    ApplyRichardson(t.data(), 5, 16.0, 16.0);
    EXPECT_NEAR(t[5] - 1.0, -16.0 * d * std::pow(h2, 4), 1e-12);   // (16 - 256)/15 d h^4
    for (int j = 9; j < 15; ++j) EXPECT_NEAR(t[size_t(j)], 1.0, 1e-10) << j;

    Estimates e({{t[0]}, {t[1]}, {t[2]}, {t[3]}, {t[4]}});
    for (int j = 0; j < 5; ++j) {
        const double s = std::pow(4.0, j) * h;
        e.rows[size_t(j)][0] = 1.0 + c * s * s;
    }
    double r = 0.0;
    ImproveAccuracy(e.ptrs.data(), 1, 5, 16.0, &r);
    EXPECT_NEAR(r, 1.0, 1e-14);
}

TEST(LAExtrapolation, EqualZeroAndUnallocatableCases) {
    Estimates e({{2.5, 0.0, 7.0}, {2.5, 0.0, 8.0}, {2.5, 0.0, 9.0}, {2.5, 0.0, 10.0}, {2.5, 0.0, 11.0}});
    double r[3] = {-1, -1, -1};
    ImproveAccuracy(e.ptrs.data(), 3, 5, 16.0, r);
    EXPECT_EQ(r[0], 2.5);
    EXPECT_EQ(r[1], 0.0);
    LAFailAllocationsAfter(0);
    double first[3] = {-1, -1, -1};
    ImproveAccuracy(e.ptrs.data(), 3, 5, 16.0, first);
    LAFailAllocationsAfter(-1);
    EXPECT_EQ(first[0], 2.5);
    EXPECT_EQ(first[1], 0.0);
    EXPECT_EQ(first[2], 7.0);
}

TEST(LAExtrapolation, AllZeros) {
    const double z[3] = {0.0, -0.0, 0.0};
    const double nan[2] = {0.0, std::nan("")};
    const double tiny[1] = {1e-300};
    EXPECT_EQ(AllZeros(3, z), 1);
    EXPECT_EQ(AllZeros(0, nullptr), 1);
    EXPECT_EQ(AllZeros(2, nan), 0);
    EXPECT_EQ(AllZeros(1, tiny), 0);
}

// ---- the Jacobian file -----------------------------------------------------------

class JacobianFile : public LATest {
protected:
    void SetUp() override {
        LATest::SetUp();
        dir = zeltest::MakeTempDir("lajac");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        // The end of the run numbers the next Jacobian files from 0 again.
        if (model.sys) ZelCallAtEnd(0);
        LATest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string read(const std::string& name) {
        return zeltest::ReadText(dir + "/" + name);
    }
    std::string dir;
};

// x0' = -2 x0 + 0.5 x1 + u, x1' = x0 - 4 x1, observer o = x1 + 0.25 u, at
// the origin, where every central difference is exact.
TEST_F(JacobianFile, TwoByTwoCaseByteForByte) {
    model.create(2, 4, {2}, {3});
    model.body = [](LAModel& m, const double* x, double* f, int* flag) {
        f[0] = -2.0 * x[0] + 0.5 * x[1] + m.v(2);
        f[1] = x[0] - 4.0 * x[1];
        m.v(3) = x[1] + 0.25 * m.v(2);
        m.check(flag);
    };
    ConstructFileNames(model.sys, (dir + "/cell").c_str(), nullptr);
    const int inVars[1] = {2}, outVars[1] = {3}, chosen[1] = {0};
    ASSERT_EQ(SetLADetailsFromIO(2, 0, 1, 1, 1, 1, chosen, chosen, inVars, outVars, 0.0, 1.0, 1.0, 0.1), 0);
    LDoLinearAnalysis(model.sys, 2, 1.5, model.sys->states);
    // Written by hand: "%d %d %d %25.14e" then rows of "%25.14e" values.
    const std::string want =
        "2 1 1      1.50000000000000e+00\n"
        "    -2.00000000000000e+00      5.00000000000000e-01\n"
        "     1.00000000000000e+00     -4.00000000000000e+00\n"
        "     1.00000000000000e+00\n"
        "     0.00000000000000e+00\n"
        "     0.00000000000000e+00      1.00000000000000e+00\n"
        "     2.50000000000000e-01\n"
        "     0.00000000000000e+00\n"
        "     0.00000000000000e+00\n";
    EXPECT_EQ(read("cell.jac0"), want);

    // The next file takes the next number; with a run extension it follows.
    ZelSetModelBaseName(model.sys, "cell", "run2");
    ZelConstructFileName(model.sys);
    LDoLinearAnalysis(model.sys, 2, 1.5, model.sys->states);
    EXPECT_EQ(read("cell.jac1.run2"), want);
    // The counter starts again at the end of the run.
    ZelCallAtEnd(0);
    ZelSetModelBaseName(model.sys, "cell", nullptr);
    ZelConstructFileName(model.sys);
    std::filesystem::remove(dir + "/cell.jac0");
    LDoLinearAnalysis(model.sys, 2, 1.5, model.sys->states);
    EXPECT_EQ(read("cell.jac0"), want);
}

TEST_F(JacobianFile, WithoutControlsTheFileHoldsAAndCAndTheStates) {
    model.create(2, 3, {}, {2});
    model.body = [](LAModel& m, const double* x, double* f, int*) {
        f[0] = -x[0];
        f[1] = 2.0 * x[0] - x[1];
        m.v(2) = x[0];
    };
    ConstructFileNames(model.sys, (dir + "/m").c_str(), nullptr);
    const int outVars[1] = {2}, chosen[1] = {0};
    ASSERT_EQ(SetLADetailsFromIO(2, 0, 0, 1, 0, 1, nullptr, chosen, nullptr, outVars, 0.0, 1.0, 1.0, 0.1), 0);
    LDoLinearAnalysis(model.sys, 2, 0.0, model.sys->states);
    const std::string want =
        "2 0 1      0.00000000000000e+00\n"
        "    -1.00000000000000e+00      0.00000000000000e+00\n"
        "     2.00000000000000e+00     -1.00000000000000e+00\n"
        "     1.00000000000000e+00      0.00000000000000e+00\n"
        "     0.00000000000000e+00\n"
        "     0.00000000000000e+00\n";
    EXPECT_EQ(read("m.jac0"), want);
}

TEST_F(JacobianFile, AFileThatCannotBeOpenedUsesUpItsNumber) {
    model.create(1, 1, {}, {});
    model.body = [](LAModel&, const double* x, double* f, int*) { f[0] = -x[0]; };
    ConstructFileNames(model.sys, (dir + "/missing/m").c_str(), nullptr);
    ASSERT_EQ(SetLADetailsFromIO(1, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0.0, 1.0, 1.0, 0.1), 0);
    LDoLinearAnalysis(model.sys, 1, 0.0, model.sys->states);
    EXPECT_EQ(latest::errText(), "\n\nUnable to open file for linear analysis results.\n\n");
    EXPECT_EQ(model.evals, 0);
    ConstructFileNames(model.sys, (dir + "/m").c_str(), nullptr);
    LDoLinearAnalysis(model.sys, 1, 0.0, model.sys->states);
    EXPECT_TRUE(std::filesystem::exists(dir + "/m.jac1"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/m.jac0"));
}

}  // namespace

// The perturbation matrices of implicit models, the accurate iteration matrix
// and the matrices of the initial-state search.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "linalg/denselu.h"
#include "linalg/la_implicit.h"
#include "runtime/runstats.h"
#include "test_dae_model.h"

namespace {

using daetest::DAEModel;
using daetest::DAETest;
using daetest::ExpectNear;
using daetest::MatrixOf;
using daetest::RowsOf;

struct Free {
    void operator()(SparseMatrix* m) const { FreeSparseMatrix(m); }
};
using Matrix = std::unique_ptr<SparseMatrix, Free>;

// f0 = -2 y0 + sin(y1), f1 = y0 y1 - 3 y1, wrapped as G = f(y) - y'.
void ExplicitWrapped(DAEModel& m) {
    m.body = [](DAEModel&, const double* y, const double* yp, double* g, int*) {
        g[0] = -2.0 * y[0] + std::sin(y[1]) - yp[0];
        g[1] = y[0] * y[1] - 3.0 * y[1] - yp[1];
    };
}

TEST_F(DAETest, ExplicitModelGivesIdentityAndJacobianAndTheAllStatesSwitchTakesEveryState) {
    model.create(2, 2);
    ExplicitWrapped(model);
    model.y = {0.3, 0.7};
    model.yp = {0.1, -0.2};
    model.select({0, 1}, {}, {});   // state 0 fixed
    // df/dy by hand: [[-2, cos y1], [y1, y0 - 3]].
    const std::vector<double> dfdy = {-2.0, std::cos(0.7), 0.7, 0.3 - 3.0};
    for (bool sparse : {false, true}) {
        Matrix E(GetSparseMatrixPtr(2, 2, sparse)), A(GetSparseMatrixPtr(2, 2, sparse));
        ASSERT_EQ(DComputeE(model.sys, 2, 2, 0.0, model.y.data(), model.yp.data(), 1, E.get()), 1);
        ASSERT_EQ(DComputeA(model.sys, 2, 2, 0.0, model.y.data(), model.yp.data(), 1, A.get()), 1);
        ExpectNear(RowsOf(E.get()), {1, 0, 0, 1}, 1e-8, "E");
        ExpectNear(RowsOf(A.get()), dfdy, 1e-8, "A");
        // Only the selected state without the switch.
        Matrix e1(GetSparseMatrixPtr(1, 1, sparse)), a1(GetSparseMatrixPtr(1, 1, sparse));
        ASSERT_EQ(DComputeE(model.sys, 2, 1, 0.0, model.y.data(), model.yp.data(), 0, e1.get()), 1);
        ASSERT_EQ(DComputeA(model.sys, 2, 1, 0.0, model.y.data(), model.yp.data(), 0, a1.get()), 1);
        ExpectNear(RowsOf(e1.get()), {1}, 1e-8, "E selected");
        ExpectNear(RowsOf(a1.get()), {0.3 - 3.0}, 1e-8, "A selected");
    }
    // The point is given back.
    EXPECT_EQ(model.y, (std::vector<double>{0.3, 0.7}));
    EXPECT_EQ(model.yp, (std::vector<double>{0.1, -0.2}));
    EXPECT_EQ(model.study()->DPINDEX, -1);
}

// Two states, a control u (variable 2) that the model computes from its input
// and a fixed control w (variable 3); the observer o (variable 4).  Known
// matrices: E = [[2, 0], [1, 1]], A = [[-1, 0.5], [0.25, -3]], B = [[1, 2],
// [0.5, -1]], C = [3, -1], D = [0.7, 0.4], F = [0.25, -0.5].
class KnownDAE : public DAETest {
protected:
    void SetUp() override {
        DAETest::SetUp();
        model.create(2, 5, {2});
        model.inputs[0] = 0.5;
        model.v(3) = 1.5;
        const int fixedVars[1] = {3};
        SetGlobalSystemFixed(model.sys, 1, fixedVars);
        model.body = [this](DAEModel& m, const double* y, const double* yp, double* g, int* flag) {
            const double u = m.v(2), w = m.v(3);
            g[0] = -1.0 * y[0] + 0.5 * y[1] + u + 2.0 * w - 2.0 * yp[0];
            g[1] = 0.25 * y[0] - 3.0 * y[1] + 0.5 * u - w - yp[0] - yp[1];
            m.v(4) = 3.0 * y[0] - y[1] + 0.7 * u + 0.4 * w + 0.25 * yp[0] - 0.5 * yp[1];
            m.check(flag);   // a second check in the same evaluation must not perturb again
            uSeen.push_back(m.v(2));
            wSeen.push_back(m.v(3));
        };
        model.y = {0.2, -0.4};
        model.yp = {0.1, 0.3};
        model.select({1, 1}, {2, 3}, {4});
    }
    std::vector<double> uSeen, wSeen;
};

TEST_F(KnownDAE, TheSixMatrices) {
    Matrix E(GetSparseMatrixPtr(2, 2, 0)), A(GetSparseMatrixPtr(2, 2, 0)), B(GetSparseMatrixPtr(2, 2, 0)),
        C(GetSparseMatrixPtr(2, 1, 1)), D(GetSparseMatrixPtr(2, 1, 0)), F(GetSparseMatrixPtr(2, 1, 1));
    double* y = model.y.data();
    double* yp = model.yp.data();
    ASSERT_EQ(DComputeE(model.sys, 2, 2, 0.0, y, yp, 0, E.get()), 1);
    ASSERT_EQ(DComputeA(model.sys, 2, 2, 0.0, y, yp, 0, A.get()), 1);
    ASSERT_EQ(DComputeB(model.sys, 2, 2, 2, 0.0, y, yp, B.get()), 1);
    ASSERT_EQ(DComputeC(model.sys, 2, 1, 2, 0.0, y, yp, C.get()), 1);
    ASSERT_EQ(DComputeD(model.sys, 2, 1, 2, 0.0, y, yp, D.get()), 1);
    ASSERT_EQ(DComputeF(model.sys, 2, 1, 2, 0.0, y, yp, F.get()), 1);
    ExpectNear(RowsOf(E.get()), {2, 0, 1, 1}, 1e-8, "E");
    ExpectNear(RowsOf(A.get()), {-1, 0.5, 0.25, -3}, 1e-8, "A");
    ExpectNear(RowsOf(B.get()), {1, 2, 0.5, -1}, 1e-8, "B");
    ExpectNear(RowsOf(C.get()), {3, -1}, 1e-8, "C");
    ExpectNear(RowsOf(D.get()), {0.7, 0.4}, 1e-8, "D");
    ExpectNear(RowsOf(F.get()), {0.25, -0.5}, 1e-8, "F");
    EXPECT_EQ(model.v(3), 1.5);
}

TEST_F(KnownDAE, ControlsArePerturbedOncePerEvaluationOrSetDirectlyAndRestored) {
    Matrix B(GetSparseMatrixPtr(2, 2, 0));
    ASSERT_EQ(DComputeB(model.sys, 2, 2, 2, 0.0, model.y.data(), model.yp.data(), B.get()), 1);
    // Column u: one ordinary evaluation, then pairs at 0.5 +- h, 4h, 16h, 64h, 256h.
    const double h = 0.5 * 1e-7 + 1e-8;
    const double steps[5] = {h, 4 * h, 16 * h, 64 * h, 256 * h};
    ASSERT_EQ(uSeen.size(), 22u);
    EXPECT_EQ(uSeen[0], 0.5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ(uSeen[size_t(1 + 2 * k)], 0.5 + steps[k]) << k;
        EXPECT_DOUBLE_EQ(uSeen[size_t(2 + 2 * k)], 0.5 - steps[k]) << k;
    }
    // Column w: held at 1.5 +- h' during the evaluations and back afterwards;
    // the computed control is never marked or moved then.
    const double hw = 1.5 * 1e-7 + 1e-8;
    EXPECT_EQ(wSeen[11], 1.5);
    EXPECT_DOUBLE_EQ(wSeen[12], 1.5 + hw);
    EXPECT_DOUBLE_EQ(wSeen[13], 1.5 - hw);
    for (size_t k = 12; k < 22; ++k) EXPECT_EQ(uSeen[k], 0.5) << k;
    EXPECT_EQ(model.v(3), 1.5);
    EXPECT_EQ(model.study()->DPINDEX, -1);
}

// A control that the model neither copies in nor computes (it only reads it)
// and that is not fixed: its first marked evaluation finds it still marked,
// so it is held at plus and minus the step from then on, like a fixed one,
// and put back afterwards.  G = -y + 3 w - y' gives B = 3 and D = 0.5 for
// the observer o = 0.5 w (variable 2).
TEST_F(DAETest, AControlTheModelNeverComputesIsHeld) {
    model.create(1, 3);
    model.v(1) = 2.0;
    std::vector<double> seen;
    model.body = [&seen](DAEModel& m, const double* y, const double* yp, double* g, int* flag) {
        seen.push_back(m.v(1));
        g[0] = -y[0] + 3.0 * m.v(1) - yp[0];
        m.v(2) = 0.5 * m.v(1);
        m.check(flag);
    };
    model.y = {0.4};
    model.select({1}, {1}, {2});
    Matrix B(GetSparseMatrixPtr(1, 1, 0)), D(GetSparseMatrixPtr(1, 1, 0));
    ASSERT_EQ(DComputeB(model.sys, 1, 1, 1, 0.0, model.y.data(), model.yp.data(), B.get()), 1);
    ExpectNear(RowsOf(B.get()), {3}, 1e-8, "B");
    EXPECT_EQ(model.v(1), 2.0);
    // The ordinary evaluation, the marked one that finds the control still
    // marked, then held pairs 2 +- h, 4h, 16h, 64h, 256h.
    const double h = 2.0 * 1e-7 + 1e-8;
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen[0], 2.0);
    EXPECT_EQ(seen[1], -1e30);   // the mark that no evaluation replaced
    const double steps[5] = {h, 4 * h, 16 * h, 64 * h, 256 * h};
    for (int k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ(seen[size_t(2 + 2 * k)], 2.0 + steps[k]) << k;
        EXPECT_DOUBLE_EQ(seen[size_t(3 + 2 * k)], 2.0 - steps[k]) << k;
    }
    ASSERT_EQ(DComputeD(model.sys, 1, 1, 1, 0.0, model.y.data(), model.yp.data(), D.get()), 1);
    ExpectNear(RowsOf(D.get()), {0.5}, 1e-8, "D");
    EXPECT_EQ(model.v(1), 2.0);
    EXPECT_EQ(model.study()->DPINDEX, -1);
}

TEST_F(DAETest, PerturbationCheckDoesNothingWithoutAControl) {
    model.create(1, 2);
    model.v(1) = 4.0;
    model.study()->DPINDEX = -1;
    int flag = 5;
    DPerturbIfNecessary(model.sys, &flag);
    EXPECT_EQ(flag, 5);
    model.study()->DPINDEX = 1;
    model.study()->DPERTURB = 0.5;
    model.study()->DPERTURB_SIGN = -1.0;
    model.v(1) = -1e30;   // not yet computed
    DPerturbIfNecessary(model.sys, &flag);
    EXPECT_EQ(flag, 5);
    EXPECT_EQ(model.v(1), -1e30);
    model.v(1) = 4.0;
    DPerturbIfNecessary(model.sys, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(model.v(1), 3.5);
}

// G0 depends on y0 only beyond 1e-5 from 1 (a dead band), G1 on y1 only
// beyond 1 from 0: column 0 turns non-zero at 1000 h, column 1 never.
TEST_F(DAETest, ZeroColumnsRetryAtLargerStepsAndStayZero) {
    model.create(2, 2);
    std::vector<double> steps;
    model.body = [&steps](DAEModel&, const double* y, const double* yp, double* g, int*) {
        const double d0 = y[0] - 1.0;
        if (d0 != 0.0 && yp[0] == 0.0) steps.push_back(std::fabs(d0));
        g[0] = std::fabs(d0) > 1e-5 ? 3.0 * d0 : 0.0;
        g[1] = std::fabs(y[1]) > 1.0 ? y[1] : 0.0;
    };
    model.y = {1.0, 0.0};
    model.select({1, 1}, {}, {});
    for (bool sparse : {false, true}) {
        steps.clear();
        Matrix A(GetSparseMatrixPtr(2, 2, sparse));
        SetMatValue(A.get(), 1, 1, 9.0);   // stale content is replaced
        ASSERT_EQ(DComputeA(model.sys, 2, 2, 0.0, model.y.data(), model.yp.data(), 1, A.get()), 1);
        // h = 1.1e-7: zero at h, non-zero at 1000 h, then 4000 h .. 256000 h (each a pair).
        const double h = 1e-7 + 1e-8;
        const double want[] = {h, 1000 * h, 4000 * h, 16000 * h, 64000 * h, 256000 * h};
        ASSERT_EQ(steps.size(), 12u);
        for (size_t k = 0; k < 6; ++k) {
            // y0 - 1 carries the rounding of 1 + step (half an ulp of 1)
            EXPECT_NEAR(steps[2 * k], want[k], 2.3e-16) << k;
            EXPECT_NEAR(steps[2 * k + 1], want[k], 2.3e-16) << k;
        }
        ExpectNear(RowsOf(A.get()), {3, 0, 0, 0}, 1e-8, "A");
        EXPECT_EQ(GetMatValue(A.get(), 1, 1), 0.0);
        if (sparse) {
            EXPECT_EQ(A->colCount[1], 0);
        }
    }
}

TEST_F(DAETest, StorageThatCannotBeMadeLeavesTheMatrixAndReportsZero) {
    model.create(2, 2);
    ExplicitWrapped(model);
    Matrix E(GetSparseMatrixPtr(2, 2, 0));
    SetMatValue(E.get(), 0, 1, 7.0);
    LAFailAllocationsAfter(0);
    EXPECT_EQ(DComputeE(model.sys, 2, 2, 0.0, model.y.data(), model.yp.data(), 1, E.get()), 0);
    EXPECT_EQ(zeltest::ErrText(), "\n\nCan't malloc storage for linear analysis array\n\n");
    EXPECT_EQ(RowsOf(E.get()), (std::vector<double>{0, 7, 0, 0}));
    EXPECT_EQ(model.evals, 0);
}

// G0 = y0^2 + y1 - 2 y0', G1 = sin(y0) + 3 y1 - y0 y1': dG/dy + cj dG/dy' by
// hand is [[2 y0 - 2 cj, 1], [cos y0 - y1', 3 - cj y0]].
TEST_F(DAETest, AccurateJacobianFactorsSolveTheIterationMatrix) {
    model.create(2, 2);
    model.body = [](DAEModel&, const double* y, const double* yp, double* g, int*) {
        g[0] = y[0] * y[0] + y[1] - 2.0 * yp[0];
        g[1] = std::sin(y[0]) + 3.0 * y[1] - y[0] * yp[1];
    };
    model.y = {0.6, -0.3};
    model.yp = {0.2, 0.9};
    const double cj = 2.5, y0 = 0.6, yp1 = 0.9;
    const double M[2][2] = {{2 * y0 - 2 * cj, 1.0}, {std::cos(y0) - yp1, 3.0 - cj * y0}};
    const double x[2] = {0.75, -1.25};
    for (bool sparse : {false, true}) {
        Matrix J(GetSparseMatrixPtr(2, 2, sparse));
        const int64_t jacs = GetNumJacs(model.sys);
        int info = -7;
        ComputeAccurateJac(model.sys, J.get(), 0.0, 2, cj, model.y.data(), model.yp.data(), &info);
        EXPECT_EQ(info, 0);
        EXPECT_EQ(GetNumJacs(model.sys), jacs + 1);
        double b[2] = {M[0][0] * x[0] + M[0][1] * x[1], M[1][0] * x[0] + M[1][1] * x[1]};
        SparseSolve(J.get(), b);
        EXPECT_NEAR(b[0], x[0], 1e-8);
        EXPECT_NEAR(b[1], x[1], 1e-8);
    }
    // A failed perturbation leaves J zero; the factorisation reports the zero pivot.
    for (bool sparse : {false, true}) {
        Matrix J(GetSparseMatrixPtr(2, 2, sparse));
        SetMatValue(J.get(), 0, 0, 5.0);
        LAFailAllocationsAfter(0);
        int info = 0;
        ComputeAccurateJac(model.sys, J.get(), 0.0, 2, cj, model.y.data(), model.yp.data(), &info);
        LAFailAllocationsAfter(-1);
        EXPECT_GT(info, 0);   // a zero pivot (dense: the last one, as LINPACK reports it)
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) EXPECT_EQ(GetMatValue(J.get(), i, j), 0.0);
    }
}

TEST_F(DAETest, InitialStateSearchMatricesAndOwnership) {
    model.create(2, 2);
    ExplicitWrapped(model);
    model.y = {0.3, 0.7};
    Matrix E(GetSparseMatrixPtr(2, 2, 0)), A(GetSparseMatrixPtr(2, 2, 0)), J(GetSparseMatrixPtr(2, 2, 0));
    int modes[2] = {0, 1};
    double factor[2] = {1.0, 1.0};
    // neq = 0: nothing is touched.
    EXPECT_EQ(NewDDoLinearAnalysis(model.sys, 0, 0.0, model.y.data(), model.yp.data(), modes, 0.1, factor, J.get(),
                                   E.get(), A.get()),
              0);
    EXPECT_EQ(model.evals, 0);
    ASSERT_EQ(NewDDoLinearAnalysis(model.sys, 2, 0.0, model.y.data(), model.yp.data(), modes, 0.1, factor, J.get(),
                                   E.get(), A.get()),
              0);
    // E = -dG/dy' = I, A = -dG/dy = -df/dy; J: column 0 from E, column 1 from A.
    const std::vector<double> negJac = {2.0, -std::cos(0.7), -0.7, 2.7};
    ExpectNear(RowsOf(E.get()), {1, 0, 0, 1}, 1e-8, "E");
    ExpectNear(RowsOf(A.get()), negJac, 1e-8, "A");
    ExpectNear(RowsOf(J.get()), {1, negJac[1], 0, negJac[3]}, 1e-8, "J");
    // A failure returns -1 and leaves E and A with the caller (freed once, below).
    LAFailAllocationsAfter(0);
    EXPECT_EQ(NewDDoLinearAnalysis(model.sys, 2, 0.0, model.y.data(), model.yp.data(), modes, 0.1, factor, J.get(),
                                   E.get(), A.get()),
              -1);
    EXPECT_NE(E->dense, nullptr);
}

}  // namespace

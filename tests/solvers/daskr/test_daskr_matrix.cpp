// DASKR's iteration matrix: column-evaluator columns against full-residual
// columns, the lasting switch to full residuals, and the band LU.
#include <cmath>
#include <cstring>

#include "solvers/daskr/daskr_run.h"

namespace {

// The pieces dmatd_ reads, around a system bound to a test problem.
struct MatrixCase {
    explicit MatrixCase(zelsolve::Problem p) : s(std::move(p)) {
        n = s.problem.n;
        const size_t un = static_cast<size_t>(n);
        y = s.problem.y0;
        yp.assign(un, 0.0);
        int flag = 0;
        s.problem.rhs(0.0, y.data(), yp.data(), &flag);
        for (double& v : yp) v *= 0.5;   // not a solution: the residual is not zero
        delta.assign(un, 0.0);
        e.assign(un, 0.0);
        ewt.assign(un, 0.0);
        for (size_t i = 0; i < un; ++i) ewt[i] = 1.0 / (1e-6 * std::fabs(y[i]) + 1e-10);
        wm.assign(un * un, 0.0);
        iwm.assign(40 + un, 0);
        iwm[3] = 2;    // MTYPE: dense difference quotients
        iwm[29] = 41;  // pivots at IWORK(41)
        ipar.assign(30, 0);
        flag = 1;
        s.sys->res(s.sys, 0.0, y.data(), yp.data(), delta.data(), &flag);
    }
    int Form() {
        int ier = 0, ires = 0, selector = 4;
        double x = 0.0, h = 1e-3, cj = 1.0 / h, uround = d1mach1_(&selector);
        dmatd_(s.sys, &n, &x, y.data(), yp.data(), delta.data(), &cj, &h, &ier, ewt.data(), e.data(), wm.data(),
               iwm.data(), &ires, &uround, nullptr, nullptr, ipar.data());
        return ier;
    }
    zelsolve::SolverSystem s;
    int n;
    std::vector<double> y, yp, delta, e, ewt, wm;
    std::vector<int> iwm, ipar;
};

// The lasting switch is off in a fresh process (each test runs in its own;
// cleared here for a run of the whole program in one process).
TEST(DaskrMatrix, ColumnEvaluatorColumnsEqualFullResidualColumnsBitForBit) {
    MatrixCase col(zelsolve::Hires());
    DaskrLatchSettings(col.n, 0);
    DaskrSharedSettings().useLongFEs = 0;
    col.s.ResetCounts();
    ASSERT_EQ(col.Form(), 0);
    EXPECT_EQ(col.s.Columns(), col.n);
    EXPECT_EQ(col.s.Residuals(), 0);
    DaskrSharedSettings().useLongFEs = 1;
    MatrixCase full(zelsolve::Hires());
    full.s.ResetCounts();
    ASSERT_EQ(full.Form(), 0);
    EXPECT_EQ(full.s.Columns(), 0);
    EXPECT_EQ(full.s.Residuals(), full.n);
    EXPECT_EQ(0, std::memcmp(col.wm.data(), full.wm.data(), col.wm.size() * sizeof(double)));
    EXPECT_EQ(col.iwm, full.iwm);
}

// Rows that do not depend on the perturbed state keep the copied residual,
// so their entries are exactly 0 (only the diagonal carries the CJ term).
// For the heat equation the matrix is tridiagonal and diagonally dominant:
// LU without row exchanges creates no fill-in, and an entry outside the band
// stays 0 in the factors exactly when it was 0 in the matrix.
TEST(DaskrMatrix, IndependentRowsAreExactlyZero) {
    MatrixCase m(zelsolve::Heat());
    DaskrLatchSettings(m.n, 0);
    DaskrSharedSettings().useLongFEs = 0;
    ASSERT_EQ(m.Form(), 0);
    EXPECT_EQ(m.s.Columns(), m.n);
    const int n = m.n;
    for (int j = 0; j < n; ++j) {
        EXPECT_EQ(m.iwm[static_cast<size_t>(40 + j)], j + 1);   // no exchange
        for (int i = 0; i < n; ++i) {
            if (std::abs(i - j) > 1) {
                EXPECT_EQ(m.wm[static_cast<size_t>(j * n + i)], 0.0) << i << " " << j;
            }
        }
    }
}

TEST(DaskrMatrix, ThreeEquationsSwitchToFullResidualsForTheProcess) {
    MatrixCase small(zelsolve::Robertson());
    DaskrLatchSettings(3, 0);
    small.s.ResetCounts();
    ASSERT_EQ(small.Form(), 0);
    EXPECT_EQ(small.s.Columns(), 0);
    EXPECT_EQ(DaskrSharedSettings().useLongFEs, 1);
    MatrixCase big(zelsolve::Heat());
    DaskrLatchSettings(big.n, 0);
    big.s.ResetCounts();
    ASSERT_EQ(big.Form(), 0);
    EXPECT_EQ(big.s.Columns(), 0);
    EXPECT_EQ(big.s.Residuals(), big.n);
}

TEST(DaskrMatrix, BandLuZeroCandidateColumnRecordsInfoAndCompletes) {
    // 4x4 tridiagonal (ML = MU = 1), LDA = 2*ML + MU + 1 = 4; column 2 has
    // zeros on and below the diagonal (the candidates of its pivot).
    const int n = 4;
    int lda = 4, ml = 1, mu = 1, info = -1, job = 0;
    std::vector<double> abd(static_cast<size_t>(lda * n), 0.0);
    auto A = [&](int i, int j) -> double& { return abd[static_cast<size_t>((j - 1) * lda + (i - j + ml + mu + 1) - 1)]; };
    A(1, 1) = 2.0;  A(1, 2) = 1.0;
    A(2, 1) = 0.0;  A(2, 2) = 0.0;  A(2, 3) = 1.0;
    A(3, 2) = 0.0;  A(3, 3) = 3.0;  A(3, 4) = 1.0;
    A(4, 3) = 1.0;  A(4, 4) = 4.0;
    std::vector<int> ipvt(n, 0);
    int nn = n;
    dgbfa_(abd.data(), &lda, &nn, &ml, &mu, ipvt.data(), &info);
    EXPECT_EQ(info, 2);
    EXPECT_EQ(ipvt[3], 4);

    // A regular band matrix: the solve reproduces a hand solution.
    // [4 1 0 0; 1 4 1 0; 0 1 4 1; 0 0 1 4] x = (5, 6, 6, 5) has x = 1.
    std::fill(abd.begin(), abd.end(), 0.0);
    for (int i = 1; i <= n; ++i) {
        A(i, i) = 4.0;
        if (i > 1) A(i, i - 1) = 1.0;
        if (i < n) A(i, i + 1) = 1.0;
    }
    dgbfa_(abd.data(), &lda, &nn, &ml, &mu, ipvt.data(), &info);
    EXPECT_EQ(info, 0);
    std::vector<double> b{5.0, 6.0, 6.0, 5.0};
    dgbsl_(abd.data(), &lda, &nn, &ml, &mu, ipvt.data(), b.data(), &job);
    for (double v : b) EXPECT_NEAR(v, 1.0, 1e-15);
}

}  // namespace

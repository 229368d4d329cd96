// The DASKR family's small routines: norm, weights, interpolation, unit
// roundoff, the constraint checks, the trial point and the residual wrappers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solvers/common/harness.h"
#include "solvers/daskr/daskr_common.h"

namespace {

TEST(DaskrCommon, WeightedNormOfZeroAndOfAKnownVector) {
    int n = 3;
    std::vector<double> z(3, 0.0), w{1.0, 2.0, 3.0};
    EXPECT_EQ(ddwnrm_(&n, z.data(), w.data()), 0.0);
    // Hand value: products (3, 4, 0), rms = sqrt(25/3).
    std::vector<double> v{3.0, 2.0, 0.0};
    EXPECT_NEAR(ddwnrm_(&n, v.data(), w.data()), std::sqrt(25.0 / 3.0), 1e-15);
    // Scaled by the largest product: no overflow for huge entries.
    std::vector<double> big{1e300, 1e300, 0.0}, one{1.0, 1.0, 1.0};
    EXPECT_NEAR(ddwnrm_(&n, big.data(), one.data()) / 1e300, std::sqrt(2.0 / 3.0), 1e-15);
}

TEST(DaskrCommon, InvertWeightsReportsFirstNonPositiveAndChangesNone) {
    int n = 4, ier = -7;
    std::vector<double> wt{2.0, 0.0, -1.0, 4.0};
    dinvwt_(&n, wt.data(), &ier);
    EXPECT_EQ(ier, 2);
    EXPECT_EQ(wt, (std::vector<double>{2.0, 0.0, -1.0, 4.0}));
    std::vector<double> ok{2.0, 4.0, 0.5, 1.0};
    dinvwt_(&n, ok.data(), &ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(ok, (std::vector<double>{0.5, 0.25, 2.0, 1.0}));
}

TEST(DaskrCommon, WeightsScalarAndElementwise) {
    int n = 2, iwt = 0;
    std::vector<double> rtol{0.1, 0.2}, atol{1.0, 2.0}, y{-10.0, 20.0}, wt(2);
    ddawts_(&n, &iwt, rtol.data(), atol.data(), y.data(), wt.data(), nullptr, nullptr);
    EXPECT_EQ(wt, (std::vector<double>{2.0, 3.0}));
    iwt = 1;
    ddawts_(&n, &iwt, rtol.data(), atol.data(), y.data(), wt.data(), nullptr, nullptr);
    EXPECT_EQ(wt, (std::vector<double>{2.0, 6.0}));
}

TEST(DaskrCommon, InterpolationAtTheEndAndOnAQuadratic) {
    // History of y = t^2 ending at x = 1 with steps psi = (h, 2h), h = 0.5:
    // divided differences phi1 = y(1) = 1, phi2 = h*(y(1)-y(0.5))/h = 0.75,
    // phi3 = h*2h*[1, 0.5, 0] = 0.5 (Newton form); interpolation is exact.
    int n = 1, kold = 2;
    double x = 1.0;
    std::vector<double> phi{1.0, 0.75, 0.5}, psi{0.5, 1.0, 1.5};
    double yout = 0, ypout = 0;
    ddatrp_(&x, &x, &yout, &ypout, &n, &kold, phi.data(), psi.data());
    EXPECT_EQ(yout, 1.0);
    EXPECT_NEAR(ypout, 2.0, 1e-14);
    double xo = 0.3;
    ddatrp_(&x, &xo, &yout, &ypout, &n, &kold, phi.data(), psi.data());
    EXPECT_NEAR(yout, 0.09, 1e-14);
    EXPECT_NEAR(ypout, 0.6, 1e-14);
}

TEST(DaskrCommon, UnitRoundoffIgnoresItsSelector) {
    for (int sel : {-5, 0, 1, 4, 1000}) EXPECT_EQ(d1mach1_(&sel), std::ldexp(1.0, -52));
    double a = 1.5, b = 2.25, c = 0;
    dumsum_(&a, &b, &c);
    EXPECT_EQ(c, 3.75);
}

TEST(DaskrCommon, TrialPointByOption) {
    int n = 2, icopt = 1;
    std::vector<int> id{1, -1};
    std::vector<double> y{1.0, 2.0}, yp{3.0, 4.0}, p{0.5, 0.25}, yn(2), ypn(2);
    double cj = 10.0, rl = 0.5;
    dyypnw_(&n, y.data(), yp.data(), &cj, &rl, p.data(), &icopt, id.data(), yn.data(), ypn.data());
    EXPECT_EQ(yn, (std::vector<double>{1.0, 2.0 - 0.125}));
    EXPECT_EQ(ypn, (std::vector<double>{3.0 - 2.5, 4.0}));
    icopt = 2;
    dyypnw_(&n, y.data(), yp.data(), &cj, &rl, p.data(), &icopt, id.data(), yn.data(), ypn.data());
    EXPECT_EQ(yn, (std::vector<double>{0.75, 1.875}));
    EXPECT_EQ(ypn, yp);
}

TEST(DaskrCommon, ConstraintChecksTable) {
    struct Case {
        int code;
        double y, ynew;
        int iret;      // dcnstr_
        double tau;    // after dcnstr_ from 1
        int iret0;     // dcnst0_ on ynew
    };
    // Hand-derived: violations shrink by 0.6; a relative change of 0.5 >= 0.4
    // scales by 0.9*0.4/0.5 = 0.72.
    const Case cases[] = {
        {2, 1.0, 0.0, 1, 0.6, 1},   {2, 1.0, 1.1, 0, 1.0, 0},  {2, 1.0, 1.5, 1, 0.72, 0},
        {1, 1.0, -1e-9, 1, 0.6, 1}, {1, 1.0, 0.0, 0, 1.0, 0},  {-1, -1.0, 1e-9, 1, 0.6, 1},
        {-1, -1.0, 0.0, 0, 1.0, 0}, {-2, -1.0, 0.0, 1, 0.6, 1}, {0, 1.0, -5.0, 0, 1.0, 0},
    };
    for (const Case& c : cases) {
        int n = 1, code = c.code, iret = -1, ivar = -1;
        double y = c.y, yn = c.ynew, tau = 1.0, rlx = 0.4;
        dcnstr_(&n, &y, &yn, &code, &tau, &rlx, &iret, &ivar);
        EXPECT_EQ(iret, c.iret) << c.code << " " << c.ynew;
        EXPECT_NEAR(tau, c.tau, 1e-15) << c.code << " " << c.ynew;
        dcnst0_(&n, &yn, &code, &iret);
        EXPECT_EQ(iret, c.iret0) << c.code << " " << c.ynew;
    }
    // The first offending index is named.
    int n = 3, iret = 0;
    std::vector<int> codes{1, 2, -2};
    std::vector<double> y{0.0, 0.0, 0.0};
    dcnst0_(&n, y.data(), codes.data(), &iret);
    EXPECT_EQ(iret, 2);
}

// Under minimal discontinuity handling a model that writes a state during a
// check evaluation turns flag 2 into 3 and the caller's Y keeps its values.
TEST(DaskrCommon, EvalResOnPrivateCopyUnderMinimalDiscontinuityHandling) {
    zelsolve::Problem p = zelsolve::BouncingBall();
    // The ball's accepting evaluation (flag 0) reverses a falling speed below ground.
    p.y0 = {-0.1, -2.0};
    zelsolve::SolverSystem s(p);
    DaskrLatchSettings(2, 1);
    std::vector<double> y{-0.1, -2.0}, yp{0.0, 0.0}, delta(2);
    std::vector<int> ipar(30, 0);
    double t = 0.5, cj = 0.0;
    int ires = 77;
    ipar[kDaskrFlagWord] = 2;
    EvalRes(s.sys, &t, y.data(), yp.data(), &cj, delta.data(), &ires, nullptr, ipar.data());
    EXPECT_EQ(ipar[kDaskrFlagWord], 3);
    EXPECT_EQ(y, (std::vector<double>{-0.1, -2.0}));
    EXPECT_EQ(ires, 77);   // untouched on the copy path
    // Flag 0 evaluates on Y itself: the model's write reaches Y.
    ipar[kDaskrFlagWord] = 0;
    EvalRes(s.sys, &t, y.data(), yp.data(), &cj, delta.data(), &ires, nullptr, ipar.data());
    EXPECT_EQ(ires, 0);
    EXPECT_NEAR(y[1], 1.6, 1e-15);
    DaskrLatchSettings(0, 0);
}

// JEvalRes: the column hook for a single column, the full residual when the
// preconditioner's band groups several columns.
TEST(DaskrCommon, JEvalResColumnOrFullResidual) {
    zelsolve::SolverSystem s(zelsolve::Heat());
    const int n = s.problem.n;
    DaskrLatchSettings(n, 0);
    std::vector<double> y = s.problem.y0, yp(static_cast<size_t>(n), 0.0), d(static_cast<size_t>(n), 0.0);
    std::vector<int> ipar(30, 0);
    ipar[0] = ipar[1] = n - 1;
    ipar[kDaskrColumnWord] = 5;
    double t = 0.0, cj = 1.0;
    int ires = 9;
    s.ResetCounts();
    JEvalRes(s.sys, &t, y.data(), yp.data(), &cj, d.data(), &ires, nullptr, ipar.data());
    EXPECT_EQ(s.Columns(), 1);
    EXPECT_EQ(s.Residuals(), 0);
    EXPECT_EQ(ires, 0);
    ipar[0] = ipar[1] = 1;   // band 3 < n: groups of several columns
    JEvalRes(s.sys, &t, y.data(), yp.data(), &cj, d.data(), &ires, nullptr, ipar.data());
    EXPECT_EQ(s.Columns(), 1);
    EXPECT_EQ(s.Residuals(), 1);
    DaskrLatchSettings(0, 0);
}

}  // namespace

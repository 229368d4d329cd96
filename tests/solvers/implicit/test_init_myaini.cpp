// The initialisation of state variables: stabilising runs to steady states,
// consistent starting values of DAEs, the start of an explicit stabilising
// run through the explicit driver.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "init_fixture.h"
#include "runtime/simoptions.h"
#include "runtime/statelock.h"
#include "solvers/lsoda/explicit_driver.h"

namespace {

using zelinit::InitRun;
using zelsolve::Problem;

constexpr double g = 9.81;

struct Call {
    int result = -5, rejected = 0, nx = 0;
    int64_t bdf1 = 0, ndisc = 0;
    std::vector<int> iwork;
};

Call RunInit(InitRun& r, int nx, const int* algebraic, int options = 0, int firstCall = 1, double span = 1.0) {
    Call c;
    c.nx = nx;
    c.iwork.assign(size_t(r.n) + 20, 0);
    std::vector<double> rwork(40, 0.0), rtol(size_t(r.n), 1e-8), atol(size_t(r.n), 1e-10);
    double t = 0.0, eps = 2.220446049250313e-16;
    int neq = r.n;
    myaini(r.s.sys, r.J, &c.nx, &t, r.y.data(), r.yp.data(), &neq, rwork.data(), c.iwork.data(), &eps, rtol.data(),
           atol.data(), &span, &c.bdf1, algebraic, &c.rejected, &c.ndisc, options, &c.result, 0, firstCall);
    return c;
}

// x' = A x + b, tridiagonal A (diag d, off-diagonals 1), stable.
Problem Linear(int n, double d, std::vector<double> b) {
    Problem p;
    p.name = "linear";
    p.n = n;
    p.y0.assign(size_t(n), 0.0);
    p.rhs = [n, d, b](double, double* y, double* f, int*) {
        for (int i = 0; i < n; ++i)
            f[i] = d * y[i] + (i > 0 ? y[i - 1] : 0.0) + (i + 1 < n ? y[i + 1] : 0.0) + b[size_t(i)];
    };
    return p;
}

// Non-cautious: h = 1e30 first, a plain Newton solve of A x = -b, done at the
// second accepted step.  3 states with diag (-2, -3, -4) by hand:
// x = (11/9, 13/9, 10/9); 8 states checked by A x + b = 0.
TEST(InitStabilising, LinearSystemsReachTheirSteadyState) {
    {
        Problem p = Linear(3, 0.0, {1.0, 2.0, 3.0});
        p.rhs = [](double, double* y, double* f, int*) {
            f[0] = -2.0 * y[0] + y[1] + 1.0;
            f[1] = y[0] - 3.0 * y[1] + y[2] + 2.0;
            f[2] = y[1] - 4.0 * y[2] + 3.0;
        };
        InitRun r(p, 4);
        const Call c = RunInit(r, 3, nullptr);
        EXPECT_EQ(c.result, 0);
        EXPECT_EQ(c.bdf1, 2);
        EXPECT_NEAR(r.y[0], 11.0 / 9.0, 1e-8);
        EXPECT_NEAR(r.y[1], 13.0 / 9.0, 1e-8);
        EXPECT_NEAR(r.y[2], 10.0 / 9.0, 1e-8);
    }
    InitRun r(Linear(8, -3.0, std::vector<double>(8, 1.0)), 4);
    const Call c = RunInit(r, 8, nullptr);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.bdf1, 2);
    std::vector<double> f(8);
    int flag = 1;
    r.s.problem.rhs(0.0, r.y.data(), f.data(), &flag);
    for (double v : f) EXPECT_NEAR(v, 0.0, 1e-9);
}

// x' = 4 - x^2 from 1 reaches the stable equilibrium 2; a locked state keeps
// its value and gets the derivative that makes its residual vanish.
TEST(InitStabilising, NonlinearEquilibriumAndLockedState) {
    {
        Problem p;
        p.name = "quadratic";
        p.n = 1;
        p.y0 = {1.0};
        p.rhs = [](double, double* y, double* f, int*) { f[0] = 4.0 - y[0] * y[0]; };
        InitRun r(p, 4);
        EXPECT_EQ(RunInit(r, 1, nullptr).result, 0);
        EXPECT_NEAR(r.y[0], 2.0, 1e-8);
    }
    Problem p;
    p.name = "locked";
    p.n = 2;
    p.y0 = {0.0, 5.0};
    p.rhs = [](double, double* y, double* f, int*) {
        f[0] = 1.0 - y[0] + y[1];
        f[1] = 3.0 - y[1];
    };
    InitRun r(p, 4);
    const int32_t locks[2] = {0, 1};
    SetUpLockedStatesFromMemory(r.s.sys, 2, locks);
    EXPECT_EQ(RunInit(r, 2, nullptr).result, 0);
    EXPECT_EQ(InitGetCells()->MODE[1], 2);
    EXPECT_EQ(r.y[1], 5.0);
    EXPECT_NEAR(r.yp[1], -2.0, 1e-9);
    EXPECT_NEAR(r.y[0], 6.0, 1e-8);
}

// Robertson from a wrong y3 = 0.3: y3 = 1 - y1 - y2 = 0 and y' = (-0.04,
// 0.04, 0) (by hand from the equations at (1, 0, 0)); the implicit
// differential unknowns' derivatives come from the final backward-Euler step.
TEST(InitConsistent, RobertsonFromWrongAlgebraicValue) {
    Problem p = zelsolve::Robertson();
    p.y0 = {1.0, 0.0, 0.3};
    p.yp0 = {0.0, 0.0, 0.0};
    InitRun r(p, 8);
    const Call c = RunInit(r, 0, p.algebraic.data(), 0, 1, 1e-3);
    EXPECT_EQ(c.result, 0);
    EXPECT_NEAR(r.y[2], 0.0, 1e-10);
    EXPECT_EQ(r.y[0], 1.0);
    EXPECT_NEAR(r.yp[0], -0.04, 1e-6);
    EXPECT_NEAR(r.yp[1], 0.04, 1e-6);
    EXPECT_GE(c.iwork[12], 1);   // the final step formed its iteration matrix
}

// The pendulum at x = 0.6, y = -0.8, u = 0.4, v = 0.3 from lambda = 0 and
// zero derivatives: lambda = (u^2 + v^2 - g y)/(x^2 + y^2) = 8.098 and
// y' = (u, v, -lambda x, -lambda y - g).
TEST(InitConsistent, PendulumMultiplierAndDerivatives) {
    Problem p = zelsolve::Pendulum();
    p.y0 = {0.6, -0.8, 0.4, 0.3, 0.0};
    p.yp0.assign(5, 0.0);
    InitRun r(p, 8);
    const Call c = RunInit(r, 0, p.algebraic.data(), 0, 1, 1e-3);
    EXPECT_EQ(c.result, 0);
    const double lam = 0.25 + g * 0.8;
    EXPECT_NEAR(r.y[4], lam, 1e-6);
    const double expect[4] = {0.4, 0.3, -lam * 0.6, lam * 0.8 - g};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.yp[size_t(i)], expect[i], 1e-5) << i;
    std::vector<double> d(5);
    p.residual(0.0, r.y.data(), r.yp.data(), d.data());
    for (double v : d) EXPECT_LT(std::fabs(v), 1e-5);
}

// An explicit model (nx = neq) in a consistent-values run never takes the
// final derivative step; a later call at a point where nothing changes
// returns after its three evaluations (and the closing one) with y' += r.
TEST(InitConsistent, ExplicitModelAndUnchangedLaterCall) {
    InitRun r(zelsolve::Lambda(-1.0), 8);
    r.y = {3.0};
    const Call c = RunInit(r, 1, nullptr);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.iwork[12], 0);
    EXPECT_EQ(r.y[0], 3.0);
    EXPECT_NEAR(r.yp[0], -3.0, 1e-9);
    r.yp[0] = 1.0;
    r.s.ResetCounts();
    const Call later = RunInit(r, 1, nullptr, 0, 0);
    EXPECT_EQ(later.result, 0);
    EXPECT_EQ(r.s.Residuals(), 4);
    EXPECT_EQ(r.y[0], 3.0);
    EXPECT_DOUBLE_EQ(r.yp[0], 1.0 + (-3.0 - 1.0));
}

// A converged state of 2e10 gives result 2, the header once and one line per
// state; 1e10 is not reported.
TEST(InitStabilising, ExtremeValueReport) {
    Problem p;
    p.name = "far";
    p.n = 2;
    p.y0 = {0.0, 0.0};
    p.rhs = [](double, double* y, double* f, int*) {
        f[0] = 2e10 - y[0];
        f[1] = 1e10 - y[1];
    };
    InitRun r(p, 4);
    EXPECT_EQ(RunInit(r, 2, nullptr).result, 2);
    const std::string err = zeltest::ErrText();
    EXPECT_EQ(err, "\n\tExtreme value(s) detected in state variables vector.\n\tConfidence in the results is low.\n"
                   "The following state variable has reached: 2.000000e+10 \n state 1\n\n");
}

// A model whose residual never converges (NaN) ends after 51 reductions:
// result 1 and the message; the fifth reduction switched cautious mode on.
TEST(InitStabilising, NoGoodSolution) {
    Problem p;
    p.name = "nan";
    p.n = 1;
    p.y0 = {1.0};
    p.rhs = [](double, double* y, double* f, int*) { f[0] = y[0] == 1.0 ? -1.0 : std::nan(""); };
    InitRun r(p, 4);
    const Call c = RunInit(r, 1, nullptr);
    EXPECT_EQ(c.result, 1);
    EXPECT_NE(zeltest::ErrText().find("No good solution obtained for stabilizing/consistent starting values run.\n"),
              std::string::npos);
    EXPECT_EQ(InitGetCells()->CAUTIOUSBIS, 1);
    EXPECT_EQ(r.y[0], 1.0);
    // no regular matrix is found, so the search starts at h = 1 and the 51st
    // reduction in a row ends it
    EXPECT_EQ(c.rejected, 51);
}

// A stop requested by the model: nothing printed, no closing evaluation, the
// result as the caller left it.
TEST(InitStabilising, StopRequestIsSilent) {
    InitRun r(Linear(1, -1.0, {2.0}), 4);
    r.s.sys->runInterrupt = 1;
    const Call c = RunInit(r, 1, nullptr);
    EXPECT_EQ(c.result, -5);
    EXPECT_EQ(zeltest::ErrText(), "");
    EXPECT_EQ(c.bdf1, 0);
    r.s.sys->runInterrupt = 0;
}

// x' = 2 - x while the branch chosen at the last accepting evaluation is
// "low", 3 - x once it is "high" (x > 1): the plain Newton step to 2 crosses
// the switch.  Reported with flag 3 at the check, the bisection narrows it
// to x = 1 and the restart accepts the high branch there.  Reported with
// flag 4 (the model placed it itself), the accepted point is taken as it
// stands, with no check elsewhere that would have the model report it again
// (a bisection would, at the midpoint 1.5).  Either way the search ends at 3
// after one discontinuity.
TEST(InitStabilising, DiscontinuityIsLocatedAndAccepted) {
    for (int report : {3, 4}) {
        SCOPED_TRACE(report);
        static int high = 0, reportFlag = 0;
        static std::vector<double> reported, accepted;
        high = 0;
        reportFlag = report;
        reported.clear();
        accepted.clear();
        Problem p;
        p.name = "switch";
        p.n = 1;
        p.y0 = {0.0};
        p.rhs = [](double, double* y, double* f, int* flag) {
            const int wants = y[0] > 1.0;
            if (flag && *flag == 2 && wants != high) {
                *flag = reportFlag;
                reported.push_back(y[0]);
            }
            if (flag && *flag == 0) {
                if (wants != high) accepted.push_back(y[0]);
                high = wants;
            }
            f[0] = (high ? 3.0 : 2.0) - y[0];
        };
        InitRun r(p, 4);
        const Call c = RunInit(r, 1, nullptr);
        EXPECT_EQ(c.result, 0);
        EXPECT_EQ(c.ndisc, 1);
        EXPECT_NEAR(r.y[0], 3.0, 1e-8);
        ASSERT_EQ(accepted.size(), 1u);
        if (report == 3) {
            EXPECT_GT(accepted[0], 1.0);
            EXPECT_NEAR(accepted[0], 1.0, 1e-12);
        } else {
            EXPECT_EQ(reported, accepted) << ::testing::PrintToString(reported);
            EXPECT_GT(accepted[0], 1.5);
        }
    }
}

// The shared workspace grows for a second, larger system of the process.
TEST(InitStabilising, LargerSecondSystemGrowsTheWorkspace) {
    {
        InitRun r(Linear(1, -1.0, {2.0}), 4);
        EXPECT_EQ(RunInit(r, 1, nullptr).result, 0);
    }
    InitCells* c = InitGetCells();
    const InitCells kept = *c;
    InitRun r(Linear(8, -3.0, std::vector<double>(8, 1.0)), 4);
    *c = kept;   // keep the first system's workspace
    EXPECT_EQ(RunInit(r, 8, nullptr).result, 0);
    std::vector<double> f(8);
    int flag = 1;
    r.s.problem.rhs(0.0, r.y.data(), f.data(), &flag);
    for (double v : f) EXPECT_NEAR(v, 0.0, 1e-9);
}

// The explicit driver's stabilising run goes through the initialisation once
// it is attached: x' = -x + 2 starts at its steady state 2.
TEST(InitStabilising, ThroughTheExplicitDriver) {
    AttachInitialisationToExplicitDriver();
    Problem p = Linear(1, -1.0, {2.0});
    InitRun r(p, 4);
    SimOptions* o = r.s.sys->simOptions;
    o->startTime = 0.0;
    o->finalTime = 1.0;
    o->printInterval = 0.1;
    o->maxStep = 1e30;
    o->tolerance = 1e-6;
    o->errorType = 0;
    r.s.sys->firstCall = 1;
    ValidateRuntype(4 | 8);
    EXPECT_EQ(IntegrateInit(r.s.sys, 0.0, 0.0), 1);
    EXPECT_NEAR(r.s.sys->states[0], 2.0, 1e-6);
    ASSERT_FALSE(r.s.outputs.empty());
    EXPECT_NEAR(r.s.outputs.back().y[0], 2.0, 1e-6);
}

}  // namespace

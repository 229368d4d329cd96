// The Newton search of the initialisation: damping from the condition
// estimate, iteration limit, steady-state test, frozen components.
#include <gtest/gtest.h>

#include "solvers/implicit/init.h"

namespace {

// Damping rises linearly in log10(RCOND) from 0.1 at 1e-7 to 0.75 at 1e-5:
// at 1e-6 halfway, (0.1 + 0.75)/2 = 0.425.
TEST(InitNewton, DampingFollowsConditionEstimate) {
    const struct {
        double rcond, damp;
    } cases[] = {{1e-7, 0.1}, {1e-6, 0.425}, {1e-5, 0.75}, {1e-8, 0.1}, {1e-3, 0.75}};
    InitCells* c = InitGetCells();
    for (const auto& k : cases) {
        c->RCOND = k.rcond;
        SetDamping(nullptr, nullptr);
        EXPECT_NEAR(c->DAMP, k.damp, 1e-12) << k.rcond;
    }
}

}  // namespace

#include "init_fixture.h"

namespace {

using zelinit::InitRun;
using zelsolve::Problem;

// x' = -x + 1 per state (n states, no coupling): steady state x = 1.
Problem Relax(int n, double y0) {
    Problem p;
    p.name = "relax";
    p.n = n;
    p.y0.assign(size_t(n), y0);
    p.rhs = [n](double, double* y, double* f, int*) {
        for (int i = 0; i < n; ++i) f[i] = 1.0 - y[i];
    };
    return p;
}

struct Search {
    explicit Search(InitRun& r) : r(r), un(size_t(r.n)) {
        InitCells* c = InitGetCells();
        InitGrowInt(c->MODE, r.n, 0, "test");
        InitGrowInt(c->FIXED, r.n, 1, "test");
        phi = r.y;
        delta.assign(un, 0.0);
        wt.assign(un, 0.0);
        factor.assign(un, 0.0);
        rtol.assign(un, 1e-6);
        atol.assign(un, 1e-8);
        iwork.assign(un + 20, 0);
        iwork[3] = 2;
    }
    void Step(int iter) {
        int neq = r.n;
        double t = 0.0, uround = 2.220446049250313e-16;
        NewtonSearch(r.s.sys, r.J, &m, &neq, r.y.data(), r.yp.data(), phi.data(), delta.data(), wt.data(),
                     factor.data(), iwork.data(), &t, &h, &jcalc, iter, &result, &done, &conv, &uround, rtol.data(),
                     atol.data(), &neq);
    }
    InitRun& r;
    size_t un;
    std::vector<double> phi, delta, wt, factor, rtol, atol;
    std::vector<int> iwork;
    double h = 1e30;
    int m = 0, jcalc = -1, result = 5, done = 0, conv = 0;
};

// MAXIT = max(5 neq, 20); at iteration number 1 even an exact steady state
// takes a Newton step, at a later call it returns done after one evaluation.
TEST(InitNewton, IterationLimitAndSteadyStateTest) {
    const struct {
        int n, maxit;
    } cases[] = {{3, 20}, {41, 205}};
    for (const auto& k : cases) {
        InitRun r(Relax(k.n, 1.0), 4);
        Search s(r);
        s.Step(1);
        EXPECT_EQ(InitGetCells()->MAXIT, k.maxit);
        EXPECT_EQ(s.done, 0);
        EXPECT_EQ(s.conv, 1);
        EXPECT_EQ(s.jcalc, 0);
        r.s.ResetCounts();
        s.Step(2);
        EXPECT_EQ(s.done, 1);
        EXPECT_EQ(s.result, 0);
        EXPECT_EQ(s.m, 1);
        EXPECT_EQ(r.s.Residuals(), 1);
    }
}

// From x = 3 one plain Newton step at h = 1e30 reaches the steady state 1
// (damped by DAMP, then a second step); a component with a zero factor
// does not move.
TEST(InitNewton, ReachesSteadyStateAndZeroFactorFreezes) {
    InitRun r(Relax(3, 3.0), 4);
    Search s(r);
    s.Step(1);
    ASSERT_EQ(s.conv, 1);
    for (double v : r.y) EXPECT_NEAR(v, 1.0, 1e-6);
    // a second search from x = 3 with the factor of component 1 set to 0
    r.y = {3.0, 3.0, 3.0};
    s.phi = r.y;
    s.h = 1.0;
    s.Step(1);
    s.factor[1] = 0.0;
    r.y = {3.0, 3.0, 3.0};
    s.phi = r.y;
    s.jcalc = 0;   // the matrix stays, the factor is zero
    s.Step(2);
    EXPECT_EQ(r.y[1], 3.0);
}

// u = 0 with weight 0 gives a zero increment; the column is still formed
// (increment sqrt(UROUND)) and -dr/dy = 1 for r = 1 - y - y'.
TEST(InitNewton, ZeroValueAndWeightColumnTerminates) {
    InitRun r(Relax(3, 0.0), 4);
    Search s(r);
    int flag = 1;
    r.s.sys->res(r.s.sys, 0.0, r.y.data(), r.yp.data(), s.delta.data(), &flag);
    myjac(r.s.sys, r.J, 3, 0.0, r.y.data(), r.yp.data(), s.delta.data(), s.wt.data());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(GetMatValue(r.J, i, i), 1.0, 1e-6);
}

}  // namespace

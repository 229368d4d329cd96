// DASKR's root finding along the solution.
#include <cmath>

#include "common/test_system.h"
#include "solvers/daskr/daskr_run.h"

namespace {

using zeldaskr::DaskrRun;

// y' = ((2 ln y + 8)/t - 5) y, y(1) = 1: exact y = exp(-t^2 + 5t - 4).
zelsolve::Problem LogProblem() {
    zelsolve::Problem p;
    p.name = "log";
    p.n = 1;
    p.t0 = 1.0;
    p.t1 = 6.0;
    p.y0 = {1.0};
    p.rhs = [](double t, double* y, double* f, int*) { f[0] = ((2.0 * std::log(y[0]) + 8.0) / t - 5.0) * y[0]; };
    p.exact = [](double t, double* y) { y[0] = std::exp(-t * t + 5.0 * t - 4.0); };
    return p;
}

void LogRoots(int*, double*, double* y, double* yp, int*, double* r, double*, int*) {
    r[0] = yp[0];
    r[1] = std::log(y[0]) - 2.2491;
}

TEST(DaskrRoots, ThreeRootsOfTheLogProblem) {
    DaskrRun run(LogProblem(), 1e-9, 1e-9);
    run.rt = &LogRoots;
    run.nrt = 2;
    // Hand-derived: ln y = -t^2 + 5t - 4, so y' = 0 at 2.5 and ln y = 2.2491 at
    // t = 2.5 -/+ 0.03 (t^2 - 5t + 6.2491 = 0).
    struct Root {
        double t;
        int j0, j1;
    };
    const Root expected[] = {{2.47, 0, 1}, {2.5, -1, 0}, {2.53, 0, -1}};
    size_t found = 0;
    for (double tout = 2.0; tout <= 6.0 && found < 3;) {
        run.Call(tout);
        ASSERT_GT(run.idid, 0) << run.idid;
        if (run.idid == 5) {
            const Root& e = expected[found++];
            // The crossings of ln y sit where d(ln y)/dt = 0.06: a relative
            // error of 1e-7 in y moves them by up to 1.7e-6.
            EXPECT_NEAR(run.t, e.t, e.j0 != 0 ? 1e-6 : 2e-6);
            EXPECT_EQ(run.jroot[0], e.j0);
            EXPECT_EQ(run.jroot[1], e.j1);
            double ex = 0.0;
            run.s.problem.exact(run.t, &ex);
            EXPECT_NEAR(run.y[0], ex, 1e-7 * ex);
            continue;
        }
        tout += 1.0;
    }
    EXPECT_EQ(found, 3u);
}

void ZeroEverywhere(int*, double*, double*, double*, int*, double* r, double*, int*) { r[0] = 0.0; }

TEST(DaskrRoots, ZeroAtStartAndJustAfterIsIllDefined) {
    DaskrRun run(zelsolve::Lambda());
    run.rt = &ZeroEverywhere;
    run.nrt = 1;
    zeltest::ClearText();
    run.Call(1.0);
    EXPECT_EQ(run.idid, -33);
    EXPECT_EQ(run.info[0], -1);
    EXPECT_NE(zeltest::ErrText().find("\n\nConstraint problem is ill defined!\n\n"), std::string::npos);
    EXPECT_NE(zeltest::ErrText().find("\n\nTwo zero values were found at very close times around t="),
              std::string::npos);
}

// Two crossings 1e-14 apart (less than HMINR = 100 u (|t| + |h|) ~ 5e-14 at t = 0.5).
void TwoCloseRoots(int*, double* t, double*, double*, int*, double* r, double*, int*) {
    r[0] = *t - 0.5;
    r[1] = *t - (0.5 + 1e-14);
}

TEST(DaskrRoots, RootsCloserThanHminrComeAsOne) {
    DaskrRun run(zelsolve::Lambda());
    run.rt = &TwoCloseRoots;
    run.nrt = 2;
    run.Call(1.0);
    ASSERT_EQ(run.idid, 5);
    EXPECT_NEAR(run.t, 0.5, 1e-12);
    EXPECT_EQ(run.jroot[0], 1);
    // The next call looks on from beyond HMINR: no second root return.
    run.Call(1.0);
    EXPECT_EQ(run.idid, 3);
}

void RootAtRpar(int*, double* t, double*, double*, int*, double* r, double* rpar, int*) { r[0] = *t - rpar[0]; }

TEST(DaskrRoots, RootBeyondToutInsideTheStepComesOnTheNextCall) {
    // Where does the step that passes 0.45 end?  A root is put between.
    DaskrRun probe(zelsolve::Lambda(), 1e-3, 1e-3);
    probe.Call(0.45);
    ASSERT_EQ(probe.idid, 3);
    const double tn = probe.RW(4), root = 0.5 * (0.45 + tn);
    ASSERT_GT(tn, 0.45);
    DaskrRun run(zelsolve::Lambda(), 1e-3, 1e-3);
    run.rt = &RootAtRpar;
    run.nrt = 1;
    run.rpar[0] = root;
    run.Call(0.45);
    ASSERT_EQ(run.idid, 3);
    EXPECT_EQ(run.t, 0.45);
    EXPECT_EQ(run.RW(4), tn);
    run.Call(1.0);
    ASSERT_EQ(run.idid, 5);
    EXPECT_NEAR(run.t, root, 1e-12);
    EXPECT_EQ(run.jroot[0], 1);
}

}  // namespace

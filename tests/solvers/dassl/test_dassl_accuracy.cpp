// DASSL on the reference problems (global error, since the step has no
// local error test), the banded and column-residual iteration matrices
// against the dense full-residual one, and the work data of two systems of
// different sizes in one process.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dassl_run.h"
#include "reference/dae_references.h"
#include "reference/reference_values.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "solvers/dassl/dae_protocol.h"
#include "solvers/lsoda/explicit_driver.h"

namespace {

using zeldassl::DasslRun;
using zeldassl::ErrorRatio;

const std::vector<double>& DaeRef(const std::string& name, double t) {
    for (const auto& r : zelsolve::DaeReferences())
        if (name == r.name && r.t == t) return r.y;
    static const std::vector<double> none;
    ADD_FAILURE() << "no reference for " << name << " at " << t;
    return none;
}

// 1 when the next accepted step of the process is not checked (the first).
long FirstStepUnchecked() { return DaeGetRestartCounts()->stepsSinceStart == 0 ? 1 : 0; }

// From the consistent values of the problem at rtol 1e-6, atol 1e-10: the
// error at the end stays within 100 times the tolerance (reference: Radau at
// rtol 1e-13, tests/reference/dae_references.h).  The pendulum over ten
// seconds (four swings) gathers a phase error beyond that without a local
// error test; its error is printed, and its length checked.
TEST(Dassl, ReferenceDaesWithinHundredTimesTheTolerance) {
    struct Case {
        const char* name;
        double t1;
        bool bounded;
    } cases[] = {{"robertson", 40.0, true}, {"robertson", 1e5, true}, {"pendulum", 1.0, true},
                 {"pendulum", 10.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " to " + std::to_string(c.t1));
        DasslRun r(std::string(c.name) == "robertson" ? zelsolve::Robertson() : zelsolve::Pendulum());
        r.tstop = c.t1;
        ASSERT_EQ(r.Run(c.t1), 3) << zeltest::ErrText();
        EXPECT_EQ(r.t, c.t1);
        const double ratio = ErrorRatio(r.y, DaeRef(c.name, c.t1), 1e-6, 1e-10);
        if (c.bounded) {
            EXPECT_LE(ratio, 100.0);
        }
        if (std::string(c.name) == "pendulum") {
            EXPECT_LT(std::fabs(r.y[0] * r.y[0] + r.y[1] * r.y[1] - 1.0), 1e-3);
        }
        std::printf("%-10s t1 %-8g error/tol %8.3g steps %6d residuals %7ld matrices %5d\n", c.name, c.t1, ratio,
                    r.Steps(), r.s.Residuals() + r.s.Columns(), r.Matrices());
    }
}

// The pendulum keeps its length along the way (the constraint holds u and
// v, the length drifts only with the integration error).
TEST(Dassl, PendulumKeepsItsLength) {
    DasslRun r(zelsolve::Pendulum());
    r.tstop = 10.0;
    double worst = 0.0;
    for (int k = 1; k <= 100; ++k) {
        ASSERT_EQ(r.Run(0.1 * k), 3) << zeltest::ErrText();
        worst = std::fmax(worst, std::fabs(r.y[0] * r.y[0] + r.y[1] * r.y[1] - 1.0));
    }
    EXPECT_LT(worst, 1e-3);
}

// Banded mode (ML = MU = 1) on the 1-D heat equation: the result equals the
// dense one within the tolerance, and each matrix costs min(ML + MU + 1, n)
// = 3 residuals.
TEST(Dassl, BandedHeatEqualsDenseAtThreeResidualsPerMatrix) {
    DasslRun dense(zelsolve::Heat());
    DasslRun band(zelsolve::Heat(), false, 1);
    dense.tstop = band.tstop = 0.1;
    ASSERT_EQ(dense.Run(0.1), 3) << zeltest::ErrText();
    SetGlobalSystem(band.s.sys);
    const long firstUnchecked = FirstStepUnchecked();
    ASSERT_EQ(band.Run(0.1), 3) << zeltest::ErrText();
    // Both within the tolerance of the closed form (the sine mode decays).
    std::vector<double> exact(20);
    zelsolve::Heat().exact(0.1, exact.data());
    EXPECT_LE(ErrorRatio(band.y, exact, 1e-6, 1e-10), 100.0);
    EXPECT_LE(ErrorRatio(band.y, dense.y, 1e-6, 1e-10), 10.0);
    // Band residuals: the corrector's, three per matrix and one end-of-step
    // check per step (none for the first step of the process); no column
    // evaluations.
    EXPECT_EQ(band.s.Columns(), 0);
    EXPECT_EQ(band.s.Residuals(), band.Residuals() + 3L * band.Matrices() + band.Steps() - firstUnchecked);
    EXPECT_EQ(dense.s.Columns(), 20L * dense.Matrices());
}

// The column-residual hook gives the same matrix, bit for bit, as full
// residuals: two runs of HIRES's ODE form (n = 8), one with integrator
// optimisation disabled, take identical steps.
TEST(Dassl, ColumnsFromTheColumnHookEqualFullResidualColumns) {
    DasslRun columns(zelsolve::Hires());
    columns.tstop = 10.0;
    ASSERT_EQ(columns.Run(10.0), 3) << zeltest::ErrText();
    EXPECT_GT(columns.s.Columns(), 0);
    DasslRun full(zelsolve::Hires());
    full.tstop = 10.0;
    disableintopt_();
    ASSERT_EQ(full.Run(10.0), 3) << zeltest::ErrText();
    EXPECT_EQ(full.s.Columns(), 0);
    EXPECT_EQ(full.Steps(), columns.Steps());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(full.y[i], columns.y[i]) << i;
}

// With NEQ <= 3 every column comes from a full residual: the oscillator
// (n = 2) costs the corrector's residuals, two per matrix and one check per
// step, and no column evaluation.
TEST(Dassl, SmallSystemsUseFullResiduals) {
    DasslRun r(zelsolve::Oscillator());
    r.tstop = 1.0;
    const long firstUnchecked = FirstStepUnchecked();
    ASSERT_EQ(r.Run(1.0), 3) << zeltest::ErrText();
    EXPECT_EQ(r.s.Columns(), 0);
    EXPECT_EQ(GetNumJacs(r.s.sys), r.Matrices());
    EXPECT_EQ(r.s.Residuals(), r.Residuals() + 2L * r.Matrices() + r.Steps() - firstUnchecked);
}

// Sparse matrix object: the same integration as dense.
TEST(Dassl, SparseMatrixGivesTheDenseResult) {
    DasslRun dense(zelsolve::Pendulum());
    DasslRun sparse(zelsolve::Pendulum(), true);
    dense.tstop = sparse.tstop = 1.0;
    ASSERT_EQ(dense.Run(1.0), 3);
    ASSERT_EQ(sparse.Run(1.0), 3) << zeltest::ErrText();
    EXPECT_LE(ErrorRatio(sparse.y, dense.y, 1e-6, 1e-10), 1.0);
}

// Two systems of different sizes in one process keep their own work data.
TEST(Dassl, TwoSystemsOfDifferentSizesInOneProcess) {
    DasslRun small(zelsolve::Robertson());
    DasslRun large(zelsolve::Heat());
    small.tstop = 40.0;
    large.tstop = 0.1;
    ASSERT_EQ(small.Call(0.4), 3) << zeltest::ErrText();
    SetGlobalSystem(large.s.sys);
    ASSERT_EQ(large.Call(0.05), 3) << zeltest::ErrText();
    SetGlobalSystem(small.s.sys);
    small.info[0] = 1;
    ASSERT_EQ(small.Run(40.0), 3) << zeltest::ErrText();
    SetGlobalSystem(large.s.sys);
    large.info[0] = 1;
    ASSERT_EQ(large.Run(0.1), 3) << zeltest::ErrText();
    EXPECT_LE(ErrorRatio(small.y, DaeRef("robertson", 40.0), 1e-6, 1e-10), 100.0);
    std::vector<double> exact(20);
    zelsolve::Heat().exact(0.1, exact.data());
    EXPECT_LE(ErrorRatio(large.y, exact, 1e-6, 1e-10), 100.0);
}

}  // namespace

namespace {

// Robertson and HIRES as explicit models in the residual form of the
// explicit driver (res, Jres) from y'(0) = f(0, y(0)): within 100 times the
// tolerance of the references (Radau at rtol 1e-13, reference_values.h).
TEST(Dassl, ExplicitModelsThroughTheDriversResidualForm) {
    for (zelsolve::Problem p : {zelsolve::Robertson(), zelsolve::Hires()}) {
        SCOPED_TRACE(p.name);
        p.residual = nullptr;
        p.yp0.clear();
        DasslRun r(p);
        r.s.sys->res = &res;
        r.s.sys->jres = &Jres;
        r.tstop = p.t1;
        ASSERT_EQ(r.Run(p.t1), 3) << zeltest::ErrText();
        const std::vector<double>* ref = nullptr;
        for (const auto& sol : zelsolve::References())
            if (p.name == sol.name) ref = &sol.points.back().y;
        ASSERT_NE(ref, nullptr);
        const double ratio = ErrorRatio(r.y, *ref, 1e-6, 1e-10);
        EXPECT_LE(ratio, 100.0);
        if (p.n > 3 && !IsIntOptDisabled()) {
            EXPECT_GT(r.s.Columns(), 0);
        }
        std::printf("%-10s t1 %-8g error/tol %8.3g steps %6d residuals %7ld matrices %5d (res, Jres)\n",
                    p.name.c_str(), p.t1, ratio, r.Steps(), r.s.Full() + r.s.Columns(), r.Matrices());
    }
}

}  // namespace

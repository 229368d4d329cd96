// DASKR's direct method against the reference solutions (SciPy Radau at
// rtol 1e-13, tests/reference/): dense difference quotients, banded
// difference quotients and a supplied dense matrix.
#include <cmath>
#include <cstdio>

#include "reference/reference_values.h"
#include "solvers/daskr/daskr_run.h"

namespace {

using zeldaskr::DaskrRun;

const zelsolve::ReferenceSolution& Ref(const char* name) {
    for (const auto& r : zelsolve::References())
        if (std::string(r.name) == name) return r;
    throw std::runtime_error(name);
}

// Largest error over the reference points in units of rtol*scale + atol,
// with the component's scale its largest reference magnitude (a global
// error measure: components passing through zero keep a sensible unit).
double ErrorInTolerances(DaskrRun& run, const zelsolve::ReferenceSolution& ref, int compare) {
    std::vector<double> scale(static_cast<size_t>(compare), 0.0);
    for (const auto& p : ref.points)
        for (int i = 0; i < compare; ++i)
            scale[static_cast<size_t>(i)] = std::max(scale[static_cast<size_t>(i)], std::fabs(p.y[static_cast<size_t>(i)]));
    double worst = 0.0;
    for (const auto& p : ref.points) {
        EXPECT_TRUE(run.RunTo(p.t)) << ref.name << " idid " << run.idid << " at " << run.t;
        for (int i = 0; i < compare; ++i) {
            const double tol = run.rtol[0] * scale[static_cast<size_t>(i)] + run.atol[0];
            worst = std::max(worst, std::fabs(run.y[static_cast<size_t>(i)] - p.y[static_cast<size_t>(i)]) / tol);
        }
    }
    return worst;
}

void Report(const char* name, DaskrRun& r) {
    std::printf("%s: steps %d residuals %d matrices %d error-test failures %d convergence failures %d\n", name,
                r.Steps(), r.Residuals(), r.Matrices(), r.ErrorTestFailures(), r.ConvergenceFailures());
}

TEST(DaskrAccuracy, ReferenceProblemsDenseWithinTenTolerances) {
    struct Case {
        zelsolve::Problem p;
        int compare;   // components with a reference (the pendulum's multiplier too)
    };
    for (Case c : {Case{zelsolve::Robertson(), 3}, Case{zelsolve::Pendulum(), 5}, Case{zelsolve::Hires(), 8}}) {
        const std::string name = c.p.name;
        if (name == "hires") c.p.residual = nullptr;   // through the ODE form's residual
        DaskrRun run(c.p);
        run.info[10] = 0;
        const double err = ErrorInTolerances(run, Ref(name.c_str()), c.compare);
        EXPECT_LE(err, 10.0) << name;
        Report(name.c_str(), run);
    }
}

TEST(DaskrAccuracy, BandedHeatEqualsDense) {
    DaskrRun dense(zelsolve::Heat());
    DaskrRun band(zelsolve::Heat());
    band.info[5] = 1;
    band.iwork[0] = band.iwork[1] = 1;
    ASSERT_TRUE(dense.RunTo(0.1));
    ASSERT_TRUE(band.RunTo(0.1));
    std::vector<double> exact(20);
    dense.s.problem.exact(0.1, exact.data());
    for (int i = 0; i < 20; ++i) {
        EXPECT_NEAR(band.y[static_cast<size_t>(i)], dense.y[static_cast<size_t>(i)], 1e-6 * std::fabs(exact[i]) + 1e-9);
        EXPECT_NEAR(band.y[static_cast<size_t>(i)], exact[static_cast<size_t>(i)], 1e-5 * std::fabs(exact[i]));
    }
    // The band costs ML + MU + 1 = 3 residuals per matrix, not 20.
    EXPECT_LT(band.Residuals(), dense.Residuals());
    Report("heat banded", band);
}

// The published direct-method JAC form: PD = dG/dY + CJ*dG/dY' for the
// Robertson DAE (hand-derived partial derivatives).
void RobertsonJac(double*, double* y, double*, double* pd, double* cj, double*, int*) {
    auto P = [&](int i, int j) -> double& { return pd[j * 3 + i]; };
    P(0, 0) = -0.04 - *cj;
    P(0, 1) = 1e4 * y[2];
    P(0, 2) = 1e4 * y[1];
    P(1, 0) = 0.04;
    P(1, 1) = -1e4 * y[2] - 6e7 * y[1] - *cj;
    P(1, 2) = -1e4 * y[1];
    P(2, 0) = P(2, 1) = P(2, 2) = 1.0;
}

TEST(DaskrAccuracy, SuppliedDenseJacobianGivesTheSameSolution) {
    DaskrRun dq(zelsolve::Robertson());
    DaskrRun sup(zelsolve::Robertson());
    sup.info[4] = 1;
    sup.jac = reinterpret_cast<DaskrRoutine>(&RobertsonJac);
    ASSERT_TRUE(dq.RunTo(40.0));
    ASSERT_TRUE(sup.RunTo(40.0));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(sup.y[static_cast<size_t>(i)], dq.y[static_cast<size_t>(i)],
                    2e-6 * std::fabs(dq.y[static_cast<size_t>(i)]) + 1e-10);
}

}  // namespace

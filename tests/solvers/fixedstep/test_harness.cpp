// The integrator test fixture itself: the problems' dependency patterns and
// DAE forms, the column and residual hooks, event reports through the flag
// protocol, and the committed reference solutions against closed forms and
// against fine fixed-step runs.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "reference/reference_values.h"
#include "solvers/common/harness.h"
#include "solvers/fixedstep/fixedstep.h"

namespace {

using zelsolve::Problem;
using zelsolve::SolverSystem;

const zelsolve::ReferenceSolution& Reference(const std::string& name) {
    for (const auto& r : zelsolve::References())
        if (name == r.name) return r;
    throw std::runtime_error("no reference for " + name);
}

// Every entry of a central-difference Jacobian at the start point that is
// not negligible lies in the problem's pattern, and a column evaluation
// writes exactly the pattern's rows with the full evaluation's values.
TEST(SolverHarness, ColumnEvaluatorsFollowTheDependencyPattern) {
    for (const Problem& p : zelsolve::AllProblems()) {
        if (p.dependents.empty()) continue;
        SolverSystem s(p);
        const int n = p.n;
        std::vector<double> y = p.y0, f(static_cast<size_t>(n)), fp(f), fm(f);
        // A point off the start values, so that products of zero states show.
        for (int i = 0; i < n; ++i) y[static_cast<size_t>(i)] += 0.01 * (i + 1);
        int flag = 1;
        s.sys->funcEval(s.sys, 0.0, y.data(), f.data(), nullptr, &flag);
        for (int j = 0; j < n; ++j) {
            const double dy = 1e-6 * std::max(1.0, std::fabs(y[static_cast<size_t>(j)]));
            std::vector<double> yp = y, ym = y;
            yp[static_cast<size_t>(j)] += dy;
            ym[static_cast<size_t>(j)] -= dy;
            flag = 1;
            s.sys->funcEval(s.sys, 0.0, yp.data(), fp.data(), nullptr, &flag);
            flag = 1;
            s.sys->funcEval(s.sys, 0.0, ym.data(), fm.data(), nullptr, &flag);
            const std::vector<int>& rows = p.dependents[static_cast<size_t>(j)];
            for (int i = 0; i < n; ++i) {
                const double d = (fp[static_cast<size_t>(i)] - fm[static_cast<size_t>(i)]) / (2 * dy);
                const bool listed = std::find(rows.begin(), rows.end(), i) != rows.end();
                if (!listed) {
                    EXPECT_LT(std::fabs(d), 1e-6) << p.name << " row " << i << " column " << j;
                }
            }
            std::vector<double> col(static_cast<size_t>(n), -12345.0);
            const long before = s.Full();
            s.sys->jFuncEval(s.sys, 0.0, y.data(), col.data(), nullptr, j);
            EXPECT_EQ(s.Full(), before);
            for (int i = 0; i < n; ++i) {
                const bool listed = std::find(rows.begin(), rows.end(), i) != rows.end();
                EXPECT_EQ(col[static_cast<size_t>(i)], listed ? f[static_cast<size_t>(i)] : -12345.0)
                    << p.name << " row " << i << " column " << j;
            }
        }
        EXPECT_EQ(s.Columns(), n);
    }
}

// The DAE forms are consistent at their start values (residual 0), and the
// residual hook of an ODE-only problem is f - y'.
TEST(SolverHarness, ResidualHooks) {
    for (const Problem& p : {zelsolve::Robertson(), zelsolve::Pendulum()}) {
        SolverSystem s(p);
        std::vector<double> y = p.y0, yp = p.yp0, d(static_cast<size_t>(p.n), 99.0);
        int flag = 0;
        s.sys->res(s.sys, 0.0, y.data(), yp.data(), d.data(), &flag);
        for (double v : d) EXPECT_EQ(v, 0.0) << p.name;
        EXPECT_EQ(s.Residuals(), 1);
    }
    SolverSystem s(zelsolve::Oscillator());
    double y[2] = {1.0, 2.0}, yp[2] = {0.5, 0.25}, d[2];
    int flag = 1;
    s.sys->res(s.sys, 0.0, y, yp, d, &flag);
    EXPECT_EQ(d[0], 2.0 - 0.5);
    EXPECT_EQ(d[1], -1.0 - 0.25);
}

// A check evaluation (flag 2) with the ball below ground while falling
// returns a state event in the flag cell; the accepting evaluation (flag 0)
// reverses the speed through the states-changed protocol; the output hook
// records (t, y, flag).
TEST(SolverHarness, EventsOutputsAndRecords) {
    SolverSystem s(zelsolve::BouncingBall());
    double y[2] = {-0.001, -4.0}, yp[2];
    int flag = 2;
    SetTimeAtLastStep(0.4);
    s.sys->funcEval(s.sys, 0.45, y, yp, nullptr, &flag);
    EXPECT_EQ(flag, 3);
    flag = 0;
    s.sys->funcEval(s.sys, 0.45, y, yp, nullptr, &flag);
    EXPECT_EQ(y[1], 0.8 * 4.0);
    EXPECT_EQ(AreStatesChanged(s.sys), 1);
    flag = 1;
    s.sys->outputHook(s.sys, 0.5, y, yp, &flag);
    ASSERT_EQ(s.outputs.size(), 1u);
    EXPECT_EQ(s.outputs[0].t, 0.5);
    EXPECT_EQ(s.outputs[0].y, (std::vector<double>{y[0], y[1]}));
    EXPECT_EQ(s.outputs[0].flag, 1);
    EXPECT_EQ(s.Full(), 3);
}

// The committed references of the problems with a closed form agree with it
// (generator and problem table cross-checked).
TEST(SolverHarness, ReferencesAgreeWithClosedForms) {
    for (const Problem& p : zelsolve::AllProblems()) {
        if (!p.exact) continue;
        for (const auto& point : Reference(p.name).points) {
            std::vector<double> y(static_cast<size_t>(p.n));
            p.exact(point.t, y.data());
            ASSERT_EQ(point.y.size(), y.size()) << p.name;
            for (size_t i = 0; i < y.size(); ++i)
                EXPECT_NEAR(point.y[i], y[i], 1e-12 * std::max(1.0, std::fabs(y[i]))) << p.name << " t " << point.t;
        }
    }
}

// Fine classical Runge-Kutta runs of the non-stiff problems land on the
// committed Radau references (pendulum: the multiplier from the constraint).
TEST(SolverHarness, ReferencesAgreeWithFineFixedStepRuns) {
    struct Case { Problem p; double h; double tol; };
    const Case cases[] = {{zelsolve::Pendulum(), 1e-3, 1e-9}, {zelsolve::Brusselator(), 2e-3, 1e-8}};
    for (const Case& c : cases) {
        SolverSystem s(c.p);
        InitFixedStepIntegrate(s.sys);
        setRKMode(1);
        double t = 0.0;
        int flag = 0;
        for (const auto& point : Reference(c.p.name).points) {
            const int steps = static_cast<int>(std::lround((point.t - t) / c.h));
            for (int k = 0; k < steps; ++k) {
                DoAnRKStep(s.sys, c.p.n, 4, &t, c.h, s.sys->states, s.sys->explicitWork);
                s.sys->funcEval(s.sys, t, s.sys->states, s.sys->explicitWork, nullptr, &flag);
            }
            ASSERT_NEAR(t, point.t, 1e-9);
            std::vector<double> y = s.Y();
            if (c.p.name == "pendulum")
                y[4] = (y[2] * y[2] + y[3] * y[3] - 9.81 * y[1]) / (y[0] * y[0] + y[1] * y[1]);
            for (size_t i = 0; i < y.size(); ++i)
                EXPECT_NEAR(y[i], point.y[i], c.tol * std::max(1.0, std::fabs(point.y[i]))) << c.p.name << " t " << point.t << " i " << i;
        }
    }
}

}  // namespace

// DASSL's first step after a start, a consistent start or an event restart,
// where its estimate falls below the rounding of the time: a state at 0
// (weighted by its absolute tolerance alone) switched on by an event, a run
// that starts late, a master that asks for a consistent start at every call
// and reaches a target a few ulps away.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "event_problem.h"
#include "linalg/denselu.h"
#include "runtime/discontinuity.h"
#include "solvers/implicit/implicit_driver.h"

namespace {

using zelimplicit::Event;
using Driver = zelinit::ImplicitDriverRun;

// Three unknowns at 0 with slope 0 up to `at`, then 1: closed form
// max(0, t - at), from t0.  A time event switches them; a
// state event needs a clock, so then y0 = t is the clock.  With `at` <= t0
// they rise from their start.
zelsolve::Problem SwitchedOn(Event e, double at, double t0) {
    zelsolve::Problem p;
    p.name = "switched-on";
    const bool clock = e == Event::State;
    const double slope = at <= t0 ? 1.0 : 0.0;
    p.n = 3;
    p.y0 = {clock ? t0 : 0.0, 0.0, 0.0};
    p.yp0 = {clock ? 1.0 : slope, slope, slope};
    p.algebraic = {0, 0, 0};
    auto on = std::make_shared<bool>(at <= t0);
    p.rhs = [e, at, clock, on](double t, double* y, double* f, int* flag) {
        const zelimplicit::ModelFlags flags(t, flag);
        if (flags.entry == 0) *on = clock ? y[0] >= at : t >= at;
        if (flags.entry == 2 && !*on) {
            if (e == Event::Time) {
                double te = at;
                distim_(&te);
            } else if (y[0] >= at) {
                int32_t changed = 1;
                disloc_(&changed);
            }
        }
        f[1] = f[2] = *on ? 1.0 : 0.0;
        f[0] = clock ? 1.0 : f[1];
        flags.HandBack(flag);
    };
    p.exact = [clock, at](double t, double* y) {
        y[1] = y[2] = std::max(0.0, t - at);
        y[0] = clock ? t : y[1];
    };
    return p;
}

// y' = -1e4 (y - sin t) + cos t from y(t0) = 0, far off its slow manifold
// y = sin t: y = sin t - sin(t0) exp(-1e4 (t - t0)).
zelsolve::Problem StiffOffManifold(double t0) {
    const double lambda = 1e4;
    zelsolve::Problem p;
    p.name = "stiff";
    p.n = 1;
    p.y0 = {0.0};
    p.yp0 = {lambda * std::sin(t0) + std::cos(t0)};
    p.algebraic = {0};
    p.rhs = [lambda](double t, double* y, double* f, int*) { f[0] = -lambda * (y[0] - std::sin(t)) + std::cos(t); };
    p.exact = [lambda, t0](double t, double* y) { y[0] = std::sin(t) - std::sin(t0) * std::exp(-lambda * (t - t0)); };
    return p;
}

struct FirstStepCase {
    const char* name;
    std::function<zelsolve::Problem()> problem;
    double t0, tfinal;
    double step;          // the master's step (its ends accumulate it), the print interval
    bool everyCall;       // a consistent start at every call, else at the first
    double rtol, atol;
};

// Relative tolerance 1e-6 maps the absolute one to 1e-16; 1e-8 and 1e-10 are
// the fixture's own.
std::vector<FirstStepCase> FirstStepCases() {
    const double r = 1e-6, a = 1e-16;
    return {
        {"ZeroSwitchedOnByATimeEvent", [] { return SwitchedOn(Event::Time, 3.5, 0.0); }, 0.0, 10.0, 1.0, false, r, a},
        {"ZeroSwitchedOnByAStateEvent", [] { return SwitchedOn(Event::State, 3.5, 0.0); }, 0.0, 10.0, 1.0, false, r,
         a},
        {"ZeroSwitchedOnAt1e6", [] { return SwitchedOn(Event::Time, 1e6, 0.0); }, 0.0, 2e6, 1e5, false, r, 1e-10},
        {"RampStartingAt1e6", [] { return SwitchedOn(Event::Time, 1e6, 1e6); }, 1e6, 1e6 + 10.0, 1.0, false, 1e-6,
         1e-10},
        {"RampStartingAt1e6FixtureTolerances", [] { return SwitchedOn(Event::Time, 1e6, 1e6); }, 1e6, 1e6 + 10.0,
         1.0, false, 1e-8, 1e-10},
        {"StiffOffItsManifoldAt1e3", [] { return StiffOffManifold(1e3); }, 1e3, 1e3 + 10.0, 1.0, false, 1e-6, 1e-10},
        {"ConsistentStartEveryCallOf0_1", [] { return SwitchedOn(Event::Time, 3.5, 0.0); }, 0.0, 10.0, 0.1, true,
         1e-8, 1e-10},
        {"ConsistentStartEveryCallOf0_01", [] { return SwitchedOn(Event::Time, 3.5, 0.0); }, 0.0, 10.0, 0.01, true,
         1e-8, 1e-10},
        {"ConsistentStartEveryCallStateEvent", [] { return SwitchedOn(Event::State, 3.5, 0.0); }, 0.0, 10.0, 0.1,
         true, 1e-8, 1e-10},
    };
}

void PrintTo(const FirstStepCase& c, std::ostream* os) { *os << c.name; }

class DasslFirstStep : public ::testing::TestWithParam<std::tuple<FirstStepCase, bool>> {};

// DASSL, calls of the master's step from t0 to the final time (the ends
// accumulate the step: 100 calls of 0.1 end at 9.9999999999999805, and a
// last call then ends at the final time itself), or one whole run.  Every
// call succeeds and every row lies on the closed form; the run ends at the
// final time.  The first step of a start or restart fell below half an ulp
// of the time, the step left the time where it was and was taken for one
// too small ("the step is unacceptably small", result 0).
TEST_P(DasslFirstStep, EveryCallSucceedsOnTheClosedForm) {
    const auto& [c, whole] = GetParam();
    zelsolve::Problem p = c.problem();
    const zelsolve::Exact exact = p.exact;
    Driver d(std::move(p), c.tfinal, c.step, 0);
    d.Tolerances(c.rtol, c.atol);
    if (whole) {
        ASSERT_EQ(d.WholeFrom(c.t0, c.tfinal), 1) << zeltest::ErrText();
    } else {
        std::vector<double> ends;
        double end = c.t0;
        for (long k = std::lround((c.tfinal - c.t0) / c.step); k > 0; --k) ends.push_back(end += c.step);
        if (ends.back() != c.tfinal) ends.push_back(c.tfinal);
        ASSERT_EQ(d.InitAt(c.t0, ends[0]), 1);
        double t = c.t0;
        for (size_t k = 0; k < ends.size(); ++k) {
            ASSERT_EQ(d.Step(t, ends[k], k == 0 || c.everyCall ? 1 : 0), 1)
                << "call " << k + 1 << " (" << t << ", " << ends[k] << ")" << zeltest::ErrText();
            t = ends[k];
        }
    }
    const auto& rows = d.r.s.outputs;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().t, c.tfinal);
    // On the closed form within ten times the error weight there (the
    // global error of a few steps under the local test); a switch taken up
    // late shows as a lag of the unknowns far beyond it.
    std::vector<double> y(size_t(d.r.n));
    for (size_t j = 0; j < rows.size(); ++j) {
        exact(rows[j].t, y.data());
        for (size_t i = 0; i < y.size(); ++i)
            EXPECT_NEAR(rows[j].y[i], y[i], 10.0 * (c.rtol * std::fabs(y[i]) + c.atol))
                << "row " << j << " at " << rows[j].t << ", unknown " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DasslFirstStep,
                         ::testing::Combine(::testing::ValuesIn(FirstStepCases()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<FirstStepCase, bool>>& i) {
                             return std::string(std::get<0>(i.param).name) +
                                    (std::get<1>(i.param) ? "_WholeRun" : "_StepWise");
                         });

}  // namespace

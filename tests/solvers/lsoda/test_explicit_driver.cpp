// The explicit driver: the residual form of an explicit model (res, Jres),
// the start of a run, output points and restarts over requested intervals,
// and the location of time, smooth and state events.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "linalg/la_select.h"
#include "reference/reference_values.h"
#include "linalg/la_state.h"
#include "linalg/la_study.h"
#include "runtime/discontinuity.h"
#include "runtime/filenames.h"
#include "runtime/pacing.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/simoptions.h"
#include "solvers/common/harness.h"
#include "solvers/lsoda/explicit_driver.h"
#include "solvers/lsoda/explicit_run.h"
#include "solvers/lsoda/lsoda_internal.h"
#include "tests/common/scratch_dir.h"

namespace {

using zelsolve::Problem;
using zelsolve::SolverSystem;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// res with yp = f(t, y) gives 0 in every row, and passes the caller's flag
// cell through to the model.
TEST(ExplicitResidual, ResWithDerivativesGivesZero) {
    SolverSystem s(zelsolve::Hires());
    const int n = s.problem.n;
    std::vector<double> y = {0.3, 0.2, 0.1, 0.4, 0.05, 0.6, 0.01, 0.002}, f(8), delta(8, 99.0);
    int flag = 1;
    s.problem.rhs(1.5, y.data(), f.data(), &flag);
    flag = 1;
    res(s.sys, 1.5, y.data(), f.data(), delta.data(), &flag);
    for (int i = 0; i < n; ++i) EXPECT_EQ(delta[static_cast<size_t>(i)], 0.0) << i;
    EXPECT_EQ(flag, 1);
    ASSERT_FALSE(s.evaluations.empty());
    EXPECT_EQ(s.evaluations.back().flag, 1);
}

// Jres: for every column of HIRES, the rows that depend on the perturbed
// state become f_i(perturbed y) - yp_i (f from the problem's own right-hand
// side), and every other row keeps its entry bits even with a yp of 1e20,
// where adding and subtracting yp would wipe the entry value out.
TEST(ExplicitResidual, JresKeepsIndependentRowsBitForBit) {
    SolverSystem s(zelsolve::Hires());
    const int n = s.problem.n;
    const std::vector<double> y0 = {0.3, 0.2, 0.1, 0.4, 0.05, 0.6, 0.01, 0.002};
    for (int j = 0; j < n; ++j) {
        std::vector<double> y = y0, yp(8), f0(8), f1(8), delta(8);
        for (int i = 0; i < n; ++i) yp[static_cast<size_t>(i)] = (i % 2 ? 1e20 : -3.25) + i;
        int flag = 1;
        s.problem.rhs(0.0, y.data(), f0.data(), &flag);
        for (int i = 0; i < n; ++i) delta[static_cast<size_t>(i)] = f0[static_cast<size_t>(i)] - yp[static_cast<size_t>(i)] + 1e-7 * i;
        const std::vector<double> entry = delta;
        y[static_cast<size_t>(j)] += 1e-3;
        s.problem.rhs(0.0, y.data(), f1.data(), &flag);
        Jres(s.sys, 0.0, y.data(), yp.data(), delta.data(), j);
        std::vector<int> dependent(8, 0);
        for (int i : s.problem.dependents[static_cast<size_t>(j)]) dependent[static_cast<size_t>(i)] = 1;
        for (int i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(i);
            if (dependent[k])
                EXPECT_EQ(delta[k], f1[k] - yp[k]) << "column " << j << " row " << i;
            else
                EXPECT_TRUE(SameBits(delta[k], entry[k])) << "column " << j << " row " << i;
        }
    }
}

}  // namespace

namespace {

// An explicit run (final time 1 and print interval 0.1 unless given) and
// what it wrote.
struct DriverRun : zelsolve::ExplicitRun {
    explicit DriverRun(Problem p, double tfinal = 1.0, double print = 0.1) : ExplicitRun(std::move(p), tfinal, print) {}
    ExplicitSolverMember* Member() const { return static_cast<ExplicitSolverMember*>(s.sys->solverMember); }
    std::vector<double> OutputTimes() const {
        std::vector<double> ts;
        for (const auto& o : s.outputs) ts.push_back(o.t);
        return ts;
    }
    // Times of the evaluations with flag 0 after the start (restarts and
    // accepting evaluations).
    std::vector<double> FlagZeroTimes() const {
        std::vector<double> ts;
        for (const auto& e : s.evaluations)
            if (e.flag == 0) ts.push_back(e.t);
        return ts;
    }
};

}  // namespace

namespace {

// The print times the driver produces: the interval in use is the options'
// interval times 1 + 10 machine epsilons, counted from the start (k times the
// interval, not a running sum); none passes the final time.
std::vector<double> PrintTimes(double dt, int count, double final = 1e300) {
    const double d = dt * (1.0 + 10.0 * 2.220446049250313e-16);
    std::vector<double> ts;
    for (int k = 0; k < count; ++k) ts.push_back(std::fmin(k * d, final));
    return ts;
}

// Without a member the accessors do nothing and a step fails cleanly.
TEST(ExplicitDriver, WithoutMember) {
    DriverRun r(zelsolve::Lambda());
    EXPECT_EQ(GetTout(r.s.sys), 1e-30);
    SetTout(r.s.sys, 5.0);
    SetFinalTimeInExplSolver(r.s.sys, 5.0);
    SetAbsFinalTime_(r.s.sys, 5.0);
    EXPECT_EQ(GetTout(r.s.sys), 1e-30);
    EXPECT_EQ(IntegrateStep(r.s.sys, 0.0, 0.5), 0);
    EXPECT_EQ(IntegrateStep(nullptr, 0.0, 0.5), 0);
    EXPECT_EQ(GetTout(nullptr), 1e-30);
    EXPECT_EQ(IntegrateEnd(), 1);
}

// After the start: no discontinuity counted, one output point at t0, the
// next output time one interval on, the residual hooks installed and the
// panic bookkeeping primed; the member is released with the system.
TEST(ExplicitDriver, StartOfRun) {
    DriverRun r(zelsolve::Lambda());
    ASSERT_EQ(r.Init(), 1);
    ASSERT_NE(r.Member(), nullptr);
    EXPECT_EQ(GetNumDisc(r.s.sys), 0);
    EXPECT_EQ(r.OutputTimes(), std::vector<double>{0.0});
    EXPECT_EQ(GetTout(r.s.sys), PrintTimes(0.1, 2)[1]);
    EXPECT_EQ(r.s.sys->res, &res);
    EXPECT_EQ(r.s.sys->jres, &Jres);
    EXPECT_EQ(r.Member()->common->returnsSincePanic, 100);
    SetTout(r.s.sys, 0.7);
    EXPECT_EQ(GetTout(r.s.sys), 0.7);
    // The state backup keeps and restores the driver's output time.
    InitBackupStates(r.s.sys);
    DoBackupOfStatesValues(r.s.sys, 0.0);
    SetTout(r.s.sys, 0.9);
    GetBackupOfStatesValues(r.s.sys);
    EXPECT_EQ(GetTout(r.s.sys), 0.7);
    // A second start keeps the member.
    ExplicitSolverMember* first = r.Member();
    ASSERT_EQ(r.Init(), 1);
    EXPECT_EQ(r.Member(), first);
    FreeExplicitSolverMember(r.s.sys);
    EXPECT_EQ(r.s.sys->solverMember, nullptr);
    EXPECT_EQ(GetTout(r.s.sys), 1e-30);
    EXPECT_EQ(IntegrateStep(r.s.sys, 0.0, 0.5), 0);
}

// A call for the empty interval [t, t] restarts (one discontinuity counted)
// but takes no step.
TEST(ExplicitDriver, EmptyIntervalRestartsWithoutStep) {
    DriverRun r(zelsolve::Lambda());
    ASSERT_EQ(r.Init(), 1);
    EXPECT_EQ(IntegrateStep(r.s.sys, 0.0, 0.0), 1);
    EXPECT_EQ(GetNumDisc(r.s.sys), 1);
    EXPECT_EQ(r.Member()->stepCounter, 0);
    EXPECT_EQ(r.OutputTimes().size(), 1u);
}

// Output points fall exactly on the print times, the last one is clamped to
// the final time, and the states there follow exp(-t) (closed form).  Calls
// over the print intervals restart at each start and reach the same values;
// their output points fall on the callers' own end times, which lie within
// rounding of the print times.
TEST(ExplicitDriver, OutputsAtPrintTimesUpToTheFinalTime) {
    const std::vector<std::vector<double>> plans = {{0.0, 0.25}, {0.0, 0.1, 0.2, 0.25}};
    for (const auto& ends : plans) {
        const int calls = static_cast<int>(ends.size()) - 1;
        DriverRun r(zelsolve::Lambda(), 0.25, 0.1);
        ASSERT_EQ(r.Init(), 1);
        for (int k = 0; k < calls; ++k) ASSERT_EQ(IntegrateStep(r.s.sys, ends[k], ends[k + 1]), 1);
        std::vector<double> expected = calls == 1 ? PrintTimes(0.1, 3) : std::vector<double>{0.0, 0.1, 0.2};
        expected.push_back(0.25);
        EXPECT_EQ(r.OutputTimes(), expected) << calls;
        for (const auto& o : r.s.outputs) EXPECT_NEAR(o.y[0], std::exp(-o.t), 1e-6) << o.t;
        for (const auto& o : r.s.outputs) EXPECT_EQ(o.flag, 1);
        EXPECT_EQ(GetNumDisc(r.s.sys), calls);
        EXPECT_NEAR(r.s.sys->states[0], std::exp(-0.25), 1e-6);
    }
}

// Van der Pol (mu = 1000) over [0, 3000] through the driver at print
// intervals of 10, 100 and 1000 s: every interval restarts LSODA in Adams,
// also inside the slow (stiff) stretches, yet each run completes, meets the
// reference (Radau at rtol 1e-13) at 1000, 2000 and 3000, and takes steps of
// the order of one whole-interval call (the published method: 2236 steps at
// rtol 1e-6) plus a few dozen per restart (38 for the published method).
TEST(ExplicitDriver, StiffRunAtPrintIntervals) {
    const auto& all = zelsolve::References();
    const auto found =
        std::find_if(all.begin(), all.end(), [](const auto& r) { return std::string(r.name) == "vdp1000"; });
    ASSERT_NE(found, all.end());
    const auto& ref = *found;
    for (double print : {10.0, 100.0, 1000.0}) {
        SCOPED_TRACE(print);
        DriverRun r(zelsolve::VanDerPolMu(), 3000.0, print);
        ASSERT_EQ(r.Init(), 1);
        const int calls = static_cast<int>(3000.0 / print + 0.5);
        for (int k = 1; k <= calls; ++k)
            ASSERT_EQ(IntegrateStep(r.s.sys, print * (k - 1), print * k), 1) << k << zeltest::ErrText();
        for (const auto& point : ref.points) {
            const auto at = std::find_if(r.s.outputs.begin(), r.s.outputs.end(), [&](const zelsolve::OutputPoint& o) {
                return std::fabs(o.t - point.t) < 1e-6;
            });
            ASSERT_NE(at, r.s.outputs.end()) << point.t;
            EXPECT_NEAR(at->y[0], point.y[0], 1e-3) << point.t;
            EXPECT_NEAR(at->y[1], point.y[1], 5e-6) << point.t;
        }
        EXPECT_LE(r.Member()->stepCounter, 2236 + 50 * calls);
    }
}

// A model that requests a stop at its first evaluation past 0.35 (steps of
// at most 0.01): the call ends with the step under way, without the print
// time 0.4 or any later one, and without an error; its last output point is
// the time where it stopped, with the states there.
TEST(ExplicitDriver, StopRequestedByTheModelEndsTheCall) {
    Problem p = zelsolve::Lambda(0.0);
    p.rhs = [](double t, double*, double* f, int*) {
        if (t > 0.35) GetGlobalSystem()->runInterrupt = 1;
        f[0] = 1.0;
    };
    p.y0 = {0.0};
    DriverRun r(p, 1.0, 0.1);
    r.s.sys->simOptions->maxStep = 0.01;
    ASSERT_EQ(r.Init(), 1);
    const long before = r.s.Full();
    EXPECT_EQ(IntegrateStep(r.s.sys, 0.0, 1.0), 1);
    EXPECT_EQ(zeltest::ErrText(), "");
    std::vector<double> expected = PrintTimes(0.1, 4);
    expected.push_back(GetTimeReached(r.s.sys));
    EXPECT_EQ(r.OutputTimes(), expected);
    EXPECT_NEAR(r.s.outputs.back().y[0], r.s.outputs.back().t, 1e-12);
    EXPECT_EQ(r.s.outputs.back().y[0], r.s.sys->states[0]);
    EXPECT_GT(r.s.sys->states[0], 0.35);
    EXPECT_LE(r.s.sys->states[0], 0.36 + 1e-12);
    EXPECT_LT(r.s.Full() - before, 200);
}

// A stabilising run needs the initialisation of state variables, which is
// not part of this driver yet: the start refuses it with a message.
TEST(ExplicitDriver, StabilisingRunIsRefused) {
    DriverRun r(zelsolve::Lambda());
    ValidateRuntype(4 | 8);
    EXPECT_EQ(zeltest::FatalStatus([&] { r.Init(); }), 1);
    EXPECT_NE(zeltest::ErrText().find("IntegrateInit: the stabilising run is not available\n"), std::string::npos);
    EXPECT_TRUE(r.s.outputs.empty());   // a stabilising run writes no start point
}

// A print interval of zero is fatal at the start.
TEST(ExplicitDriver, ZeroPrintIntervalIsFatal) {
    DriverRun r(zelsolve::Lambda(), 1.0, 0.0);
    EXPECT_EQ(zeltest::FatalStatus([&] { r.Init(); }), 1);
    EXPECT_NE(zeltest::ErrText().find("Illegal communication interval"), std::string::npos);
}

}  // namespace

namespace {

// The output hook of a results stream records the time of each output
// point; the fixture's recording hook is chained behind one that does so.
ZelResOutputHook g_recordingHook = nullptr;
void PrintTimeHook(ZELSystem* s, double t, double* y, double* yp, int* flag) {
    g_recordingHook(s, t, y, yp, flag);
    s->lastPrintTime = t;
}
void RecordPrintTimes(DriverRun& r) {
    g_recordingHook = r.s.sys->outputHook;
    r.s.sys->outputHook = &PrintTimeHook;
}

// y' = 1, then 3 from the time event at te on (branch chosen at flag 0).
Problem TimeEvent(double te) {
    Problem p;
    p.name = "time-event";
    p.n = 1;
    p.y0 = {0.0};
    auto after = std::make_shared<bool>(false);
    p.rhs = [te, after](double t, double*, double* f, int* flag) {
        if (*flag == 0) *after = t >= te;
        if (*flag == 2 && !*after) {
            double at = te;
            distim_(&at);
        }
        f[0] = *after ? 3.0 : 1.0;
    };
    return p;
}

// A time event inside a step: the call returns just above te (the restart's
// flag-0 evaluation is at nextafter(te, +inf)), the print times before te are
// written from the interpolating polynomial, and y follows the closed form
// t, then te + 3 (t - te).
TEST(ExplicitDriverEvents, TimeEventRestartsJustAfterIt) {
    const double te = 0.55;
    DriverRun r(TimeEvent(te));
    ASSERT_EQ(r.Init(), 1);
    ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, 1.0), 1);
    const std::vector<double> restarts = r.FlagZeroTimes();
    ASSERT_EQ(restarts.size(), 3u);   // start, call, event
    EXPECT_EQ(restarts[2], std::nextafter(te, 2.0));
    EXPECT_EQ(GetNumDisc(r.s.sys), 2);
    EXPECT_EQ(r.OutputTimes(), PrintTimes(0.1, 11, 1.0));
    for (const auto& o : r.s.outputs) {
        const double exact = o.t < te ? o.t : te + 3.0 * (o.t - te);
        EXPECT_NEAR(o.y[0], exact, 1e-9) << o.t;
    }
    EXPECT_NEAR(r.s.sys->states[0], te + 3.0 * (1.0 - te), 1e-9);
}

// With output points at discontinuities: one at the event (the lower end of
// the bracket, te itself) and one at the restart just after it, besides the
// print times; the call's restart at 0 writes no second point there.
TEST(ExplicitDriverEvents, OutputPointsAtTheDiscontinuity) {
    const double te = 0.55;
    DriverRun r(TimeEvent(te));
    r.s.sys->simOptions->resultsAtDiscontinuities = 1;
    ASSERT_EQ(r.Init(), 1);
    ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, 1.0), 1);
    std::vector<double> expected = PrintTimes(0.1, 11, 1.0);
    expected.insert(expected.begin() + 6, {te, std::nextafter(te, 2.0)});
    EXPECT_EQ(r.OutputTimes(), expected);
    for (const auto& o : r.s.outputs) {
        const double exact = o.t < te ? o.t : te + 3.0 * (o.t - te);
        EXPECT_NEAR(o.y[0], exact, 1e-9) << o.t;
        EXPECT_EQ(o.flag, 1) << o.t;
    }
}

// Calls of one print interval each: the step that passes the end of a call
// finds the event (te = 0.95) beyond it, yet every call ends with the states
// of its own end time, and the event is located in the call that holds it.
TEST(ExplicitDriverEvents, EventBeyondTheEndOfACall) {
    const double te = 0.95;
    DriverRun r(TimeEvent(te));
    ASSERT_EQ(r.Init(), 1);
    for (int k = 1; k <= 10; ++k) {
        const double a = 0.1 * (k - 1), b = 0.1 * k;
        ASSERT_EQ(IntegrateStep(r.s.sys, a, b), 1);
        const double exact = b < te ? b : te + 3.0 * (b - te);
        EXPECT_NEAR(r.s.sys->states[0], exact, 1e-9) << b;
    }
    const std::vector<double> restarts = r.FlagZeroTimes();
    EXPECT_NE(std::find(restarts.begin(), restarts.end(), std::nextafter(te, 2.0)), restarts.end());
}

// The bouncing ball's restarts fall on the landing times of the closed form:
// t1 = sqrt(2 h / g), then flights of 2 v / g with v cut by 0.8 at each bounce.
TEST(ExplicitDriverEvents, BouncingBallLandsOnTheClosedForm) {
    DriverRun r(zelsolve::BouncingBall(), 2.0, 0.05);
    ASSERT_EQ(r.Init(), 1);
    ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, 2.0), 1);
    const double g = 9.81;
    std::vector<double> landings = {std::sqrt(2.0 / g)};
    double v = g * landings[0];
    while (landings.size() < 3) {
        v *= 0.8;
        landings.push_back(landings.back() + 2.0 * v / g);
    }
    std::vector<double> restarts = r.FlagZeroTimes();
    restarts.erase(restarts.begin(), restarts.begin() + 2);   // start and call
    ASSERT_EQ(restarts.size(), landings.size());
    for (size_t k = 0; k < landings.size(); ++k) EXPECT_NEAR(restarts[k], landings[k], 1e-9) << k;
    double exact[2];
    r.s.problem.exact(2.0, exact);
    EXPECT_NEAR(r.s.sys->states[0], exact[0], 1e-7);
}

// A state event that only the time reveals (t >= c): the bracket ends on c
// itself.  When c is the final time the call ends there, with a last output
// point at c passed flag 1, unless the last print time lies within half an
// interval of it.
TEST(ExplicitDriverEvents, IntervalEndingAtADiscontinuity) {
    struct Case {
        double final;
        double lastOutput;
    };
    for (const Case& k : {Case{1.0, 1.0}, Case{0.94, PrintTimes(0.1, 10)[9]}}) {
        Problem p;
        p.name = "late-event";
        p.n = 1;
        p.y0 = {0.0};
        const double c = k.final;
        p.rhs = [c](double t, double*, double* f, int* flag) {
            if (*flag == 2 && t >= c) {
                int32_t changed = 1;
                disloc_(&changed);
            }
            f[0] = 1.0;
        };
        DriverRun r(p, k.final, 0.1);
        ASSERT_EQ(r.Init(), 1);
        RecordPrintTimes(r);
        ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, k.final), 1);
        const std::vector<double> ts = r.OutputTimes();
        ASSERT_GE(ts.size(), 2u);
        EXPECT_EQ(ts.back(), k.lastOutput) << k.final;
        EXPECT_LT(ts[ts.size() - 2], ts.back()) << k.final;
        EXPECT_EQ(r.s.outputs.back().flag, 1);
        EXPECT_EQ(GetNumDisc(r.s.sys), 1);   // the end of the run restarts nothing
    }
}

// A smooth time event: the call ends at its end time with the states of the
// continued polynomial, and the next call continues LSODA without a restart
// and without counting one.  Every print time is written once, also those
// between the event and the end of the call (a restart at the end time
// would otherwise move the next output time past them).
TEST(ExplicitDriverEvents, SmoothTimeEventContinuesWithoutRestart) {
    Problem p;
    p.name = "smooth";
    p.n = 1;
    p.y0 = {0.0};
    p.rhs = [](double t, double*, double* f, int* flag) {
        double at = 0.35;
        if (*flag == 2 && t >= at) sdistim_(&at);
        f[0] = 1.0;
    };
    DriverRun r(p, 1.0, 0.1);
    ASSERT_EQ(r.Init(), 1);
    ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, 0.5), 1);
    EXPECT_EQ(r.Member()->smoothContinue, 1);
    EXPECT_NEAR(r.s.sys->states[0], 0.5, 1e-12);
    ASSERT_EQ(IntegrateStep(r.s.sys, 0.5, 1.0), 1);
    EXPECT_EQ(GetNumDisc(r.s.sys), 1);
    EXPECT_EQ(r.OutputTimes(), PrintTimes(0.1, 11, 1.0));
    EXPECT_NEAR(r.s.sys->states[0], 1.0, 1e-12);
}

// State events found in the first step after each restart: force mode from
// the sixth in a row, and the twentieth ends the run with its message.
TEST(ExplicitDriverEvents, ConsecutiveRestarts) {
    // Reports a state event at every check beyond c; each accepting
    // evaluation moves c to its own time, `total` times in all.
    auto model = [](int total) {
        Problem p;
        p.name = "chatter";
        p.n = 1;
        p.y0 = {0.0};
        auto c = std::make_shared<double>(0.3);
        auto left = std::make_shared<int>(total);
        p.rhs = [c, left](double t, double*, double* f, int* flag) {
            if (*left > 0 && t > *c) {
                if (*flag == 2) {
                    int32_t changed = 1;
                    disloc_(&changed);
                } else if (*flag == 0) {
                    *c = t;
                    --*left;
                }
            }
            f[0] = 1.0;
        };
        return p;
    };
    // The first event follows a long stretch; the ones after it are in a row.
    for (const auto& [total, force] : {std::pair{6, 0}, std::pair{7, 1}}) {
        DriverRun r(model(total));
        ASSERT_EQ(r.Init(), 1);
        ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, 1.0), 1);
        EXPECT_EQ(r.s.sys->forceFlag, force) << total;
        EXPECT_NEAR(r.s.sys->states[0], 1.0, 1e-12);
    }
    DriverRun r(model(100));
    ASSERT_EQ(r.Init(), 1);
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { IntegrateStep(r.s.sys, 0.0, 1.0); }), 1);
    EXPECT_NE(zeltest::ErrText().find("\n\nThere have been 20 consecutive restarts.\n"), std::string::npos);
}

// Under minimal discontinuity handling the model runs on a copy with flag 0,
// so a state it writes (here a jump of +10 from t = 0.5 on) turns the end
// check into a state event and a restart; without it, the write waits for
// the next restart.
TEST(ExplicitDriverEvents, MinimalDiscontinuityHandlingSeesStateWrites) {
    for (int option : {0, 1}) {
        Problem p;
        p.name = "reset";
        p.n = 1;
        p.y0 = {0.0};
        p.rhs = [](double t, double* y, double* f, int* flag) {
            if (*flag == 0 && t > 0.5 && y[0] < 5.0) ChangeState(GetGlobalSystem(), &y[0], y[0] + 10.0);
            f[0] = 1.0;
        };
        DriverRun r(p, 1.0, 0.1);
        r.s.sys->simOptions->minDisHan = option;
        r.s.sys->simOptions->maxStep = 0.05;   // the step that sees the write ends before 1
        ASSERT_EQ(r.Init(), 1);
        ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, 1.0), 1);
        EXPECT_NEAR(r.s.sys->states[0], option ? 11.0 : 1.0, 1e-9) << option;
        EXPECT_EQ(GetNumDisc(r.s.sys), option ? 2 : 1) << option;
    }
}

}  // namespace

namespace {

// A sampled model (y' = 1) that samples at the given times, recording each
// sample and how many output points existed then; with `late` set, it
// reports a discontinuity at the check that follows each sample.
struct SampleLog {
    std::vector<double> schedule;
    bool late = false;
    bool again = false;   // keeps registering a time already sampled
    size_t next = 0;
    bool pending = false;
    std::vector<double> taken;
    std::vector<size_t> outputsBefore;
    const std::vector<zelsolve::OutputPoint>* outputs = nullptr;
};

Problem Sampler(const std::shared_ptr<SampleLog>& log) {
    Problem p;
    p.name = "sampler";
    p.n = 1;
    p.y0 = {0.0};
    p.rhs = [log](double t, double*, double* f, int* flag) {
        if (log->next < log->schedule.size()) {
            double ts = log->schedule[log->next];
            if (zelsample_(&ts) && t == ts) {
                log->taken.push_back(t);
                log->outputsBefore.push_back(log->outputs->size());
                if (!log->again) ++log->next;
                log->pending = log->late;
            }
        }
        if (*flag == 2 && log->pending) {
            int32_t changed = 1;
            disloc_(&changed);
            log->pending = false;
        }
        f[0] = 1.0;
    };
    return p;
}

// Samples inside steps: each taken once, in order, after the output points
// before it and not before the print time it falls on; two samples in one
// step; a discontinuity that appears only after a sample warns once; a model
// that registers the time it was just sampled at again is not sampled again
// in that step (it would be forever).
TEST(ExplicitDriverSamples, SamplesInsideSteps) {
    struct Case {
        std::vector<double> schedule;
        bool late;
        std::vector<size_t> outputsBefore;   // 0, 0.1, 0.2, ... written before each sample
        size_t warnings;
        bool again = false;
    };
    const std::vector<Case> cases = {
        {{0.33, 0.331}, false, {4, 4}, 0},
        {{0.3}, false, {3}, 0},   // on a print time: that print time comes after
        {{0.33, 0.66}, true, {4, 7}, 1},
        {{0.33}, false, {4}, 0, true},
    };
    for (const Case& k : cases) {
        auto log = std::make_shared<SampleLog>();
        log->schedule = k.schedule;
        log->late = k.late;
        log->again = k.again;
        DriverRun r(Sampler(log));
        log->outputs = &r.s.outputs;
        ASSERT_EQ(r.Init(), 1);
        ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, 1.0), 1);
        EXPECT_EQ(log->taken, k.schedule);
        EXPECT_EQ(log->outputsBefore, k.outputsBefore);
        EXPECT_EQ(r.OutputTimes(), PrintTimes(0.1, 11, 1.0));
        size_t warnings = 0;
        for (size_t at = zeltest::ErrText().find("Be careful!\n"); at != std::string::npos;
             at = zeltest::ErrText().find("Be careful!\n", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, k.warnings);
        EXPECT_NEAR(r.s.sys->states[0], 1.0, 1e-12);
        EXPECT_EQ(GetNumDisc(r.s.sys), 1);   // a late discontinuity is not acted upon
    }
    // The two samples of the first case lie in one step: the check at the
    // step's end comes between them.
    auto log = std::make_shared<SampleLog>();
    log->schedule = {0.33, 0.331};
    DriverRun r(Sampler(log));
    log->outputs = &r.s.outputs;
    ASSERT_EQ(r.Init(), 1);
    ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, 1.0), 1);
    const auto& ev = r.s.evaluations;
    size_t first = 0;
    while (first < ev.size() && !(ev[first].t == 0.33 && ev[first].flag == 1)) ++first;
    ASSERT_LT(first + 2, ev.size());
    EXPECT_EQ(ev[first + 1].flag, 2);
    EXPECT_GT(ev[first + 1].t, 0.331);
    EXPECT_EQ(ev[first + 2].t, 0.331);
}

// The evaluation wrapper: with minimal discontinuity handling the model runs
// on a copy with flag 0, and a state it writes turns a check flag of 2 into
// 3 while the integrator's states stay as they were; flags 0 and 5 and the
// option off go straight to the model.
TEST(ExplicitDriverSamples, EvaluationOnACopy) {
    Problem p;
    p.name = "writer";
    p.n = 1;
    p.y0 = {1.0};
    p.rhs = [](double, double* y, double* f, int* flag) {
        if (*flag == 0) ChangeState(GetGlobalSystem(), &y[0], y[0] + 10.0);
        f[0] = 1.0;
    };
    SolverSystem s(p);
    struct Case {
        int option, flagIn, flagOut, modelFlag;
        double y;
    };
    for (const Case& k : {Case{0, 2, 2, 2, 1.0}, Case{1, 2, 3, 0, 1.0}, Case{1, 1, 1, 0, 1.0},
                          Case{1, 0, 0, 0, 11.0}, Case{1, 5, 5, 5, 1.0}}) {
        double y = 1.0, f = 0.0, copy = 0.0;
        int flag = k.flagIn;
        s.ResetCounts();
        zel_lsoda::evalfunc(s.sys, &f, &y, 0.5, &flag, 1, k.option, &copy);
        EXPECT_EQ(flag, k.flagOut) << k.option << " " << k.flagIn;
        EXPECT_EQ(y, k.y) << k.option << " " << k.flagIn;
        ASSERT_EQ(s.evaluations.size(), 1u);
        EXPECT_EQ(s.evaluations[0].flag, k.modelFlag);
        EXPECT_EQ(f, 1.0);
    }
}

}  // namespace

namespace {

// A linear analysis requested at a time inside a step writes the Jacobian
// file there, from the states interpolated at that time: for y' = -2 y the
// matrix is -2 and the state exp(-2 t) (closed form).
TEST(ExplicitDriverAnalyses, LinearAnalysisInsideAStep) {
    const std::string dir = zeltest::MakeTempDir("zel_lsoda_la_");
    ASSERT_FALSE(dir.empty());
    {
        DriverRun r(zelsolve::Lambda(-2.0), 1.0, 0.1);
        ConstructFileNames(r.s.sys, (std::string(dir) + "/lin").c_str(), nullptr);
        ASSERT_EQ(SetLADetailsFromIO(1, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0.0, 1e-6, 1e-10, 0.1), 0);
        ASSERT_NE(r.s.sys->alaStudy, nullptr);
        LASelection& sel = r.s.sys->alaStudy->selection;
        sel.LA_times = {0.35};
        sel.num_LA_times = 1;
        sel.linear_analysis = 1;
        ASSERT_EQ(r.Init(), 1);
        ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, 1.0), 1);
        std::ifstream in(std::string(dir) + "/lin.jac0");
        ASSERT_TRUE(in.good());
        std::vector<double> v;
        for (std::string token; in >> token;) v.push_back(std::stod(token));
        ASSERT_GE(v.size(), 6u);
        EXPECT_EQ(v[0], 1.0);   // free states, controls, observers
        EXPECT_EQ(v[1], 0.0);
        EXPECT_EQ(v[2], 0.0);
        EXPECT_EQ(v[3], 0.35);
        EXPECT_NEAR(v[4], -2.0, 1e-5);
        EXPECT_NEAR(v.back(), std::exp(-0.7), 1e-6);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// y' = 1 from 0: y = t (closed form).
Problem UnitRate() {
    Problem p;
    p.name = "unit-rate";
    p.n = 1;
    p.y0 = {0.0};
    p.rhs = [](double, double*, double* f, int*) { f[0] = 1.0; };
    p.exact = [](double t, double* y) { y[0] = t; };
    return p;
}

// Prothero and Robinson's stiff test, y' = -1e4 (y - sin t) + cos t from 0:
// y = sin t (closed form), eigenvalue -1e4.
Problem ProtheroRobinson() {
    Problem p;
    p.name = "prothero-robinson";
    p.n = 1;
    p.y0 = {0.0};
    p.rhs = [](double t, double* y, double* f, int*) { f[0] = -1e4 * (y[0] - std::sin(t)) + std::cos(t); };
    p.exact = [](double t, double* y) { y[0] = std::sin(t); };
    return p;
}

// A caller stepping the driver on its own grid k P, with print intervals
// that are not exactly representable (and one that is, 0.25), over 10^4
// intervals: every call ends with the states of its own end time (closed
// form), writes the one output point at that time and none beyond it.  A
// running sum of the widened interval used to fall ulps short of k P (first
// at k = 627 for 0.01); the call then integrated one more interval, and from
// there every call integrated two intervals while the clock moved one.
TEST(ExplicitDriverGrid, CallsOnTheCallersGridKeepTheClock) {
    struct Case {
        Problem (*problem)();
        double tol;
    };
    const Case problems[] = {{&UnitRate, 1e-9}, {&ProtheroRobinson, 1e-5}};
    const int calls = 10000;
    for (const Case& c : problems) {
        for (double print : {0.01, 0.1, 0.3, 0.25}) {
            SCOPED_TRACE(c.problem().name + " at " + std::to_string(print));
            DriverRun r(c.problem(), calls * print, print);
            ASSERT_EQ(r.Init(), 1);
            double exact = 0.0;
            int worst = 0;
            double worstError = 0.0;
            for (int k = 1; k <= calls; ++k) {
                ASSERT_EQ(IntegrateStep(r.s.sys, (k - 1) * print, k * print), 1) << k << zeltest::ErrText();
                r.s.problem.exact(k * print, &exact);
                const double error = std::fabs(r.s.sys->states[0] - exact);
                if (error > worstError) {
                    worstError = error;
                    worst = k;
                }
                r.s.evaluations.clear();
            }
            EXPECT_LE(worstError, c.tol * (1.0 + calls * print)) << "at k = " << worst;
            // One output point per call, each at the call's own end time.
            ASSERT_EQ(r.s.outputs.size(), static_cast<size_t>(calls) + 1);
            int off = 0;
            for (int k = 0; k <= calls && off < 5; ++k)
                if (r.s.outputs[static_cast<size_t>(k)].t != k * print) {
                    ADD_FAILURE() << "output " << k << " at " << r.s.outputs[static_cast<size_t>(k)].t;
                    ++off;
                }
        }
    }
}

// One call over the whole run writes its print times from their count,
// k times the widened interval, also after 10^4 intervals of 0.01.
TEST(ExplicitDriverGrid, PrintTimesOfALongCallComeFromTheCount) {
    DriverRun r(UnitRate(), 100.0, 0.01);
    ASSERT_EQ(r.Init(), 1);
    ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, 100.0), 1) << zeltest::ErrText();
    const std::vector<double> expected = PrintTimes(0.01, 10001, 100.0);
    EXPECT_EQ(r.OutputTimes(), expected);
    for (const auto& o : r.s.outputs) EXPECT_NEAR(o.y[0], o.t, 1e-9 * (1.0 + o.t)) << o.t;
}

// A caller whose steps are shorter than the print interval: each call ends
// with the states of its end (closed form) and no output point is written
// beyond the end of the call that holds it.
TEST(ExplicitDriverGrid, CallsShorterThanThePrintInterval) {
    DriverRun r(ProtheroRobinson(), 3.0, 0.3);
    ASSERT_EQ(r.Init(), 1);
    for (int k = 1; k <= 300; ++k) {
        const double a = (k - 1) * 0.01, b = k * 0.01;
        ASSERT_EQ(IntegrateStep(r.s.sys, a, b), 1) << k;
        EXPECT_NEAR(r.s.sys->states[0], std::sin(b), 1e-5) << b;
        ASSERT_FALSE(r.s.outputs.empty());
        EXPECT_LE(r.s.outputs.back().t, b) << b;
    }
    std::vector<double> expected;
    for (int k = 0; k <= 10; ++k) expected.push_back(k * 30 * 0.01);
    EXPECT_EQ(r.OutputTimes(), expected);
}

// The master of a coupling stops before its end time: the notification seen
// by the model during a stiff run (van der Pol, mu = 1000) ends the driver's
// call with the step under way, without an error and without the later
// print times.  (The
// driver used to ask only for the system's stop request and restarted LSODA
// at the same time for ever: the guard below ends such a loop.)
TEST(ExplicitDriverStop, MasterStoppedEndsTheCall) {
    Problem p = zelsolve::VanDerPolMu();
    auto evaluations = std::make_shared<long>(0);
    const zelsolve::Rhs rhs = p.rhs;
    p.rhs = [rhs, evaluations](double t, double* y, double* f, int* flag) {
        if (t > 3.0 && *evaluations == 0) {
            SetCfdDpModelType(2);
            notifyDpMasterStoppedBeforeEndTime(t);
        }
        if (isIntegrationStopRequired() && ++*evaluations > 100000) GetGlobalSystem()->runInterrupt = 1;
        rhs(t, y, f, flag);
    };
    DriverRun r(p, 100.0, 10.0);
    ASSERT_EQ(r.Init(), 1);
    EXPECT_EQ(IntegrateStep(r.s.sys, 0.0, 100.0), 1);
    EXPECT_LT(*evaluations, 1000);
    EXPECT_EQ(r.s.sys->runInterrupt, 0);
    EXPECT_EQ(zeltest::ErrText(), "");
    // Besides the start, at most the point where the step under way ended.
    const std::vector<double> ts = r.OutputTimes();
    EXPECT_LE(ts.size(), 2u);
    EXPECT_LT(ts.back(), 20.0);
    SetCfdDpModelType(1);
}

}  // namespace

namespace {

// The automatic linear analysis in its full mode (a job at every Jacobian)
// on van der Pol (mu = 1000) through the driver, calls of 100 s: the steps
// fail their error test at the fast jumps and every call restarts.  What the
// model sees decides which jobs should be there: a Jacobian belongs to an
// accepted step when the end check of a step comes at its time, and a
// restart drops what was made after it.  The list holds exactly those jobs,
// in time order: none from rejected attempts, none lost.
TEST(ExplicitDriverAnalyses, FullModeKeepsTheJobsOfAcceptedSteps) {
    struct Watch {
        bool inJacobian = false, started = false;
        double lastCheck = -1.0, latest = -1.0;
        std::vector<double> pending, expected;
        int rejections = 0, restarts = 0;
    };
    auto w = std::make_shared<Watch>();
    Problem p = zelsolve::VanDerPolMu();
    const zelsolve::Rhs rhs = p.rhs;
    p.rhs = [rhs, w](double t, double* y, double* f, int* flag) {
        const bool jac = isJacobianEvaluation_() != 0;
        if (jac && !w->inJacobian) w->pending.push_back(t);
        w->inJacobian = jac;
        if (!jac && flag) {
            if (*flag == 0) {
                if (w->started) {
                    ++w->restarts;
                    std::erase_if(w->expected, [t](double e) { return e > t; });
                }
                w->started = true;
                w->pending.clear();
                w->lastCheck = w->latest = t;
            } else if (*flag == 2) {
                if (std::find(w->pending.begin(), w->pending.end(), t) != w->pending.end()) w->expected.push_back(t);
                w->pending.clear();
                w->lastCheck = w->latest = t;
            } else if (*flag == 1) {
                // A prediction behind one already made since the last check:
                // the attempt from the last check was rejected.
                if (t < w->latest && t > w->lastCheck) {
                    ++w->rejections;
                    w->latest = t;
                }
                w->latest = std::fmax(w->latest, t);
            }
        }
        rhs(t, y, f, flag);
    };
    DriverRun r(p, 3000.0, 100.0);
    ASSERT_EQ(r.Init(), 1);
    ALA_Setparam(1, 0, 1e-11);
    ALA_Init(0.0, 3000.0);
    ASSERT_EQ(ALA_IsFullAnalysisMode(), 1);
    for (int k = 1; k <= 30; ++k) ASSERT_EQ(IntegrateStep(r.s.sys, 100.0 * (k - 1), 100.0 * k), 1) << k;
    EXPECT_GT(w->rejections, 10);
    EXPECT_GE(w->restarts, 30);
    std::vector<double> jobs;
    for (const ALA_JOB* j = LAStudyOf(r.s.sys)->jobList; j; j = j->nextJob) jobs.push_back(j->jobTime);
    ASSERT_GT(jobs.size(), 50u);
    EXPECT_TRUE(std::is_sorted(jobs.begin(), jobs.end()));
    EXPECT_EQ(jobs, w->expected);
    ALA_Setparam(0, 0, 0.0);
}

}  // namespace

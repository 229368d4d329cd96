// Fixed-step Runge-Kutta and Adams-Bashforth schemes: measured orders against
// closed forms, evaluation counts and the inner-stage mark, the
// Adams-Bashforth order ramp, the step-counter wrap, the output interval and
// the complete run driver with its step-size warning.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/runflags.h"
#include "solvers/common/harness.h"
#include "solvers/fixedstep/fixedstep.h"

namespace {

using zelsolve::Problem;
using zelsolve::SolverSystem;

enum Scheme { kRKMode0, kRKMode1, kAB };

// Integrates the problem from t0 to t1 in `steps` equal steps with the caller's
// refill of block 0 after every step, and returns the largest error against
// the closed form at t1.  Adams-Bashforth starts with the exact derivatives
// of the earlier points in its history and a counter past the ramp, so that
// only the scheme's own order shows.
double Error(const Problem& problem, Scheme scheme, int order, int steps) {
    SolverSystem s(problem);
    ZELSystem* sys = s.sys;
    const int n = problem.n;
    const double h = (problem.t1 - problem.t0) / steps;
    FixedStepSolverMember* m = InitFixedStepIntegrate(sys);
    setRKMode(scheme == kRKMode1 ? 1 : 0);
    double* work = sys->explicitWork;
    double t = problem.t0;
    int flag = 0;
    if (scheme == kAB) {
        std::vector<double> y(static_cast<size_t>(n));
        for (int j = order - 1; j >= 0; --j) {
            const double tj = t - j * h;
            problem.exact(tj, y.data());
            problem.rhs(tj, y.data(), work + j * n, &flag);
        }
        m->stepCounter = 10;
    }
    for (int k = 0; k < steps; ++k) {
        if (scheme == kAB)
            DoAnABStep(sys, n, order, &t, h, sys->states, work);
        else
            DoAnRKStep(sys, n, order, &t, h, sys->states, work);
        sys->funcEval(sys, t, sys->states, work, nullptr, &flag);
    }
    EXPECT_NEAR(t, problem.t1, 1e-12);
    std::vector<double> exact(static_cast<size_t>(n));
    problem.exact(problem.t1, exact.data());
    double e = 0.0;
    for (int i = 0; i < n; ++i) e = std::max(e, std::fabs(sys->states[i] - exact[static_cast<size_t>(i)]));
    return e;
}

// Order p of every scheme from the errors against the closed forms of
// y' = -y and of the harmonic oscillator, with the step halved four times:
// log2 of the ratio of the last two errors.
TEST(FixedStepOrder, MeasuredOrderOfEveryScheme) {
    const std::vector<Problem> problems = {zelsolve::Lambda(-1.0), zelsolve::Oscillator()};
    const std::vector<int> coarse = {10, 20};   // steps of the coarsest run per problem
    for (size_t pi = 0; pi < problems.size(); ++pi) {
        for (Scheme scheme : {kRKMode0, kRKMode1, kAB}) {
            for (int order = 1; order <= 4; ++order) {
                std::vector<double> e;
                for (int k = 0; k <= 4; ++k) e.push_back(Error(problems[pi], scheme, order, coarse[pi] << k));
                const double measured = std::log2(e[3] / e[4]);
                EXPECT_NEAR(measured, order, 0.2) << problems[pi].name << " scheme " << scheme << " order " << order
                                                  << " errors " << e[3] << " " << e[4];
            }
        }
    }
}

// One step of each scheme on y' = y from y = 1 with h = 0.1 against the
// scheme's stability polynomial, written out by hand (a p-stage method of
// order p <= 4 gives the first p + 1 terms of exp(h)).
TEST(FixedStepOrder, OneStepMatchesTaylorPolynomial) {
    const double z = 0.1;
    const double taylor[5] = {1.0, 1.1, 1.105, 1.1051666666666666, 1.1051708333333333};
    for (int mode : {0, 1}) {
        for (int order = 1; order <= 4; ++order) {
            SolverSystem s(zelsolve::Lambda(1.0));
            InitFixedStepIntegrate(s.sys);
            setRKMode(mode);
            double t = 0.0;
            DoAnRKStep(s.sys, 1, order, &t, z, s.sys->states, s.sys->explicitWork);
            EXPECT_NEAR(s.sys->states[0], taylor[order], 1e-15) << "mode " << mode << " order " << order;
            EXPECT_DOUBLE_EQ(t, 0.1);
        }
    }
}

// Evaluations per Runge-Kutta step: p - 1 stages, plus k1 on the first step
// after a reset, also with no states; the inner-stage mark is 1 exactly
// during the k2..kp evaluations and 0 for k1 and after the step.
TEST(FixedStepCounts, RungeKuttaEvaluationsAndInnerStageMark) {
    for (int n : {0, 2}) {
        for (int order = 1; order <= 4; ++order) {
            Problem p = n == 0 ? Problem{} : zelsolve::Oscillator();
            if (n == 0) p.rhs = [](double, double*, double*, int*) {};
            SolverSystem s(p);
            InitFixedStepIntegrate(s.sys);
            double t = 0.0;
            DoAnRKStep(s.sys, n, order, &t, 0.01, s.sys->states, s.sys->explicitWork);
            ASSERT_EQ(s.Full(), order) << "first step, n " << n << " order " << order;
            EXPECT_EQ(s.evaluations[0].inner, 0);
            for (size_t k = 1; k < s.evaluations.size(); ++k) EXPECT_EQ(s.evaluations[k].inner, 1);
            for (const auto& e : s.evaluations) EXPECT_EQ(e.flag, 0);
            EXPECT_EQ(isintermstep_(), 0);
            s.ResetCounts();
            DoAnRKStep(s.sys, n, order, &t, 0.01, s.sys->states, s.sys->explicitWork);
            EXPECT_EQ(s.Full(), order - 1) << "later step, n " << n << " order " << order;
            for (const auto& e : s.evaluations) EXPECT_EQ(e.inner, 1);
            EXPECT_EQ(GetFixedStepMember(s.sys)->stepCounter, 2);
        }
    }
}

// Stage times of the fourth-order step: the three-eighths rule in mode 0
// (t + h/3, t + 2h/3, t + h), the classical method in mode 1.
TEST(FixedStepCounts, StageTimesOfBothFourthOrderModes) {
    for (int mode : {0, 1}) {
        SolverSystem s(zelsolve::Oscillator());
        InitFixedStepIntegrate(s.sys);
        setRKMode(mode);
        double t = 1.0;
        DoAnRKStep(s.sys, 2, 4, &t, 0.3, s.sys->states, s.sys->explicitWork);
        ASSERT_EQ(s.evaluations.size(), 4u);
        const std::vector<double> expected =
            mode == 0 ? std::vector<double>{1.0, 1.1, 1.2, 1.3} : std::vector<double>{1.0, 1.15, 1.15, 1.3};
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(s.evaluations[k].t, expected[k], 1e-15) << "mode " << mode;
    }
}

// The Adams-Bashforth order ramps 1, 2, 3, 4 through the history blocks: with
// block 0 refilled by hand after each step (f = 1 from the evaluator, then
// 2, 4, 8, 16), the increments are h times the coefficient sums worked out
// by hand: 1; 3/2*2 - 1/2*1 = 5/2; 23/12*4 - 4/3*2 + 5/12*1 = 65/12;
// 55/24*8 - 59/24*4 + 37/24*2 - 3/8*1 = 269/24; and 269/12 with all doubled.
TEST(FixedStepCounts, AdamsBashforthOrderRamp) {
    Problem p = zelsolve::Lambda(0.0);
    p.rhs = [](double, double*, double* yp, int*) { yp[0] = 1.0; };
    SolverSystem s(p);
    InitFixedStepIntegrate(s.sys);
    double* work = s.sys->explicitWork;
    const double h = 0.5;
    double t = 0.0;
    const double increments[5] = {1.0, 5.0 / 2.0, 65.0 / 12.0, 269.0 / 24.0, 269.0 / 12.0};
    const double refill[5] = {2.0, 4.0, 8.0, 16.0, 0.0};
    for (int k = 0; k < 5; ++k) {
        const double before = s.sys->states[0];
        DoAnABStep(s.sys, 1, 4, &t, h, s.sys->states, work);
        EXPECT_NEAR(s.sys->states[0] - before, h * increments[k], 1e-14) << "step " << k + 1;
        work[0] = refill[k];
    }
    EXPECT_EQ(s.Full(), 1);   // only the first step evaluates
    EXPECT_DOUBLE_EQ(t, 2.5);
    // The history after step 4 before the refill: blocks 1..3 = 8, 4, 2.
    EXPECT_EQ(work[1], 16.0);
    EXPECT_EQ(work[2], 8.0);
    EXPECT_EQ(work[3], 4.0);
}

// A counter of 9999998 becomes 10 after a step: no first-step evaluation, and
// Adams-Bashforth keeps its full order.
TEST(FixedStepCounts, CounterWrapsToTen) {
    for (Scheme scheme : {kRKMode0, kAB}) {
        SolverSystem s(zelsolve::Lambda(-1.0));
        FixedStepSolverMember* m = InitFixedStepIntegrate(s.sys);
        m->stepCounter = 9999998;
        double* work = s.sys->explicitWork;
        work[0] = -1.0;
        double t = 0.0;
        if (scheme == kAB) {
            work[1] = work[2] = work[3] = -1.0;
            DoAnABStep(s.sys, 1, 4, &t, 0.1, s.sys->states, work);
            EXPECT_EQ(s.Full(), 0);
            // Full fourth order: the coefficients sum to 1, so y = 1 - 0.1.
            EXPECT_NEAR(s.sys->states[0], 0.9, 1e-15);
        } else {
            DoAnRKStep(s.sys, 1, 4, &t, 0.1, s.sys->states, work);
            EXPECT_EQ(s.Full(), 3);
        }
        EXPECT_EQ(m->stepCounter, 10);
        EXPECT_EQ(m->intermStep, 0);
    }
}

// Queries and setters with and without a record; the record is reset by
// every InitFixedStepIntegrate and freed with its system.
TEST(FixedStepRecord, QueriesSettersAndReset) {
    SolverSystem s(zelsolve::Lambda());
    EXPECT_EQ(isintermstep_(), 0);
    EXPECT_EQ(getRKMode(), 0);
    EXPECT_EQ(setintermstep(s.sys, 1), 0);
    setRKMode(1);   // no record: nothing
    FixedStepSolverMember* m = InitFixedStepIntegrate(s.sys);
    EXPECT_EQ(setintermstep(s.sys, 1), 1);
    EXPECT_EQ(isintermstep_(), 1);
    setRKMode(1);
    EXPECT_EQ(getRKMode(), 1);
    m->stepCounter = 7;
    EXPECT_EQ(InitFixedStepIntegrate(s.sys), m);
    EXPECT_EQ(m->rkMode, 0);
    EXPECT_EQ(m->intermStep, 0);
    EXPECT_EQ(m->stepCounter, 0);
}

// A step without a record, or of an order outside 1 to 4, stops fatally with
// its message instead of reaching through a null record or past the blocks.
TEST(FixedStepRecord, BadStepsStopFatally) {
    SolverSystem s(zelsolve::Lambda());
    double t = 0.0;
    EXPECT_EQ(zeltest::FatalStatus([&] { DoAnRKStep(s.sys, 1, 4, &t, 0.1, s.sys->states, s.sys->explicitWork); }), 1);
    EXPECT_NE(zeltest::ErrText().find("DoAnRKStep> no fixed-step record"), std::string::npos);
    EXPECT_EQ(zeltest::FatalStatus([&] { DoAnABStep(s.sys, 1, 2, &t, 0.1, s.sys->states, s.sys->explicitWork); }), 1);
    InitFixedStepIntegrate(s.sys);
    for (int order : {0, 5}) {
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus([&] { DoAnRKStep(s.sys, 1, order, &t, 0.1, s.sys->states, s.sys->explicitWork); }), 1);
        EXPECT_NE(zeltest::ErrText().find("order " + std::to_string(order) + " is not one of 1, 2, 3, 4"),
                  std::string::npos);
        EXPECT_EQ(zeltest::FatalStatus([&] { DoAnABStep(s.sys, 1, order, &t, 0.1, s.sys->states, s.sys->explicitWork); }), 1);
    }
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(s.Full(), 0);
}

// The output interval for a step size (values given with the definition),
// and the next print time, which never passes the final time.
TEST(FixedStepInterval, FindNewTincAndNextPrintTime) {
    SolverSystem s(zelsolve::Lambda());
    struct Case { double printInterval, step, interval, expected; };
    const Case cases[] = {
        {0.1, 0.03, 0.5, 0.12},
        {0.35, 0.1, 0.5, 0.4},
        {0.3, 0.1, 0.5, 0.29999999699999996},
        {0.1, 0.025, 0.5, 0.1},        // a whole submultiple
        {0.1, 0.03, 0.1, 0.1},         // the interval equals the print interval: unchanged
        {0.1, 0.0, 0.5, 0.1},          // no usable step: the print interval
    };
    for (const Case& c : cases) {
        s.sys->commInterval = c.printInterval;
        EXPECT_EQ(FindNewTinc(c.step, c.interval), c.expected) << c.printInterval << " " << c.step;
    }
    s.sys->commInterval = 0.1;
    double used = 0.0;
    EXPECT_DOUBLE_EQ(GetNextPrintTime(&used, 0.5, 10.0, 0.2, 0.03), 0.62);
    EXPECT_DOUBLE_EQ(used, 0.12);
    EXPECT_EQ(GetNextPrintTime(&used, 9.95, 10.0, 0.2, 0.03), 10.0);
}

// A dynamic fixed-step run of Runge-Kutta 4 with the given step from *t to
// the final time, the print interval being the communication interval.
int32_t RunRK4(SolverSystem& s, double step, double interval, double finalTime, double* t) {
    ValidateRuntype(8);
    SetIsUsingFixedSolver(204);
    SetFixedTimeStep(step);
    s.sys->commInterval = interval;
    InitFixedStepIntegrate(s.sys);
    return FixedStepIntegrate(s.sys, 1, t, finalTime, interval, s.sys->states, s.sys->explicitWork, 2, 4, step);
}

// The complete driver: output points, the five-line warning on the output
// stream for a step above the interval or not a submultiple, and an output
// at the first step at or after each communication time.
TEST(FixedStepIntegrateRun, OutputsAndStepSizeWarning) {
    struct Case { double step, interval; bool warned; std::vector<double> written; };
    const Case cases[] = {
        {0.025, 0.1, false, {0.0, 0.1, 0.2, 0.3}},
        {0.03, 0.1, true, {0.0, 0.12, 0.21, 0.3}},   // the first step at or after each 0.1
        {0.15, 0.1, true, {0.0, 0.15, 0.3}},
    };
    for (const Case& c : cases) {
        SolverSystem s(zelsolve::Lambda(-1.0));
        double t = 0.0;
        EXPECT_EQ(RunRK4(s, c.step, c.interval, 0.3, &t), 1);
        const bool warned = zeltest::OutText().find("Fixed step integration:") != std::string::npos;
        EXPECT_EQ(warned, c.warned) << c.step;
        if (c.warned) {
            char text[512];
            std::snprintf(text, sizeof text,
                          "\n\nFixed step integration:\n   The step size (%g) is not an integer submultiple\n"
                          "   of the communication interval (%g).\n   Output will occur at the next integration step "
                          "after\n   the communication time.\n\n",
                          c.step, c.interval);
            EXPECT_EQ(zeltest::OutText().substr(0, std::strlen(text)), text);
            EXPECT_EQ(zeltest::ErrText(), "");
        }
        ASSERT_EQ(s.written.size(), c.written.size()) << c.step;
        for (size_t k = 0; k < c.written.size(); ++k) EXPECT_NEAR(s.written[k], c.written[k], 1e-12) << c.step;
        // Fourth order at the end: e^-0.3 within the local errors of a few steps.
        EXPECT_NEAR(s.sys->states[0], std::exp(-t), 1e-5);
    }
}

// Reading the step in a variable-step run is a fatal stop with its text.
TEST(FixedStepIntegrateRun, VariableStepRunIsFatal) {
    SolverSystem s(zelsolve::Lambda(-1.0));
    ValidateRuntype(8);
    s.sys->commInterval = 0.1;
    InitFixedStepIntegrate(s.sys);
    double t = 0.0;
    EXPECT_EQ(zeltest::FatalStatus([&] {
                  FixedStepIntegrate(s.sys, 1, &t, 1.0, 0.1, s.sys->states, s.sys->explicitWork, 2, 4, 0.01);
              }),
              1);
    EXPECT_EQ(zeltest::ErrText(), "getfixedtimestep> using variable step solver\n");
}

// A step or interval that is not positive would never end the run: the
// driver says so and returns instead of looping.
TEST(FixedStepIntegrateRun, NonPositiveStepOrIntervalEndsTheRun) {
    struct Case { double step, interval; const char* text; };
    const Case cases[] = {
        {0.0, 0.1, "FixedStepIntegrate> the step size (0) must be positive\n"},
        {0.01, 0.0, "FixedStepIntegrate> the communication interval (0) must be positive\n"},
    };
    for (const Case& c : cases) {
        SolverSystem s(zelsolve::Lambda(-1.0));
        double t = 0.0;
        EXPECT_EQ(RunRK4(s, c.step, c.interval, 1.0, &t), 1);
        EXPECT_EQ(zeltest::ErrText(), c.text);
        EXPECT_EQ(t, 0.0);
    }
}

}  // namespace

namespace {

// A long fixed-step run with a step and an interval that are not exactly
// representable: the time of the run is the count of steps times the step,
// so the output points stay on the grid of the interval (within rounding of
// j times it) after 10^4 intervals, none skipped or doubled, and y' = 1
// ends at the final time.  A running sum of the steps drifts by many ulps.
TEST(FixedStepIntegrateRun, LongRunKeepsTheGrid) {
    struct Case { double step, interval; int intervals; };
    const Case cases[] = {{0.01, 0.1, 10000}, {0.01, 0.3, 10000}, {0.1, 0.1, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + " / " + std::to_string(c.interval));
        Problem p = zelsolve::Lambda(0.0);
        p.y0 = {0.0};
        p.rhs = [](double, double*, double* yp, int*) { yp[0] = 1.0; };
        SolverSystem s(p);
        double t = 0.0;
        const double final = c.intervals * c.interval;
        EXPECT_EQ(RunRK4(s, c.step, c.interval, final, &t), 1);
        ASSERT_EQ(s.written.size(), static_cast<size_t>(c.intervals) + 1);
        int off = 0;
        for (int j = 0; j <= c.intervals && off < 5; ++j) {
            const double grid = j * c.interval;
            if (std::fabs(s.written[static_cast<size_t>(j)] - grid) > 4.0 * DBL_EPSILON * grid) {
                ADD_FAILURE() << "output " << j << " at " << s.written[static_cast<size_t>(j)];
                ++off;
            }
        }
        EXPECT_NEAR(t, final, 4.0 * DBL_EPSILON * final);
        EXPECT_NEAR(s.sys->states[0], final, 1e-9 * final);
        s.evaluations.clear();
    }
}

}  // namespace

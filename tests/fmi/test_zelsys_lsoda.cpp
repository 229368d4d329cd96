// The variable-step stand-alone path on the test model: zelEvalTstart starts
// the explicit driver, zelOutputs advances it across the time event t = 1 and
// the limiter's two state events, against the model's closed form.
//
// Closed form (testmodel.h, k = 0.5, offset 0.25, x0(0) = 2, input u = -2):
// x0' = -k x0 + c with c = -1.75 before t = 1 and -0.75 after, so on each
// piece x0 = c/k + (x0(ta) - c/k) exp(-k (t - ta)).  The limiter clips x0 to
// [-1, 1]: lim = 1 until x0 falls to 1 at t1 = 2 ln(5.5/4.5), then x0, then
// -1 from t2 = 1 + 2 ln((x0(1) + 1.5)/0.5) on; x1' = lim (n = 1).
#include <cmath>
#include <string>
#include <vector>

#include "runtime/runstats.h"
#include "runtime/statelock.h"
#include "solvers/lsoda/explicit_driver.h"
#include "zelsys_fixture.h"

namespace {

const double kX01 = -3.5 + 5.5 * std::exp(-0.5);   // x0(1)
const double kT1 = 2.0 * std::log(5.5 / 4.5);
const double kT2 = 1.0 + 2.0 * std::log((kX01 + 1.5) / 0.5);

double X0(double t) { return t < 1.0 ? -3.5 + 5.5 * std::exp(-0.5 * t) : -1.5 + (kX01 + 1.5) * std::exp(-0.5 * (t - 1.0)); }

// The integral of x0 from a to b (a, b on one side of t = 1).
double IntX0(double a, double b) {
    if (b <= 1.0) return -3.5 * (b - a) + 11.0 * (std::exp(-0.5 * a) - std::exp(-0.5 * b));
    if (a >= 1.0) return -1.5 * (b - a) + 2.0 * (kX01 + 1.5) * (std::exp(-0.5 * (a - 1.0)) - std::exp(-0.5 * (b - 1.0)));
    return IntX0(a, 1.0) + IntX0(1.0, b);
}

double X1(double t) {
    if (t <= kT1) return t;
    if (t <= kT2) return kT1 + IntX0(kT1, t);
    return kT1 + IntX0(kT1, kT2) - (t - kT2);
}

class ZelsysLsodaTest : public ZelsysTest {};

// Every call ends with the states and outputs of its own end time, also when
// the step that passed it had found the time event (t = 1) beyond it.

TEST_F(ZelsysLsodaTest, StandAloneRunMatchesTheClosedForm) {
    Running();
    // Variable-step options of a dynamic run: print interval 0.1 (the length
    // of the calls), tolerance 1e-8.
    ASSERT_EQ(zelSetOptions(sys, 0.1, 1e30, 1e-8, 0, 2, 0, 0, 8, 0), 1);
    sys->simOptions->startTime = 0.0;
    sys->simOptions->finalTime = 4.0;
    double in[1] = {-2.0}, out[2] = {0.0, 0.0};
    ASSERT_EQ(zeltest::FatalStatus([&] { ASSERT_EQ(zelEvalTstart(sys, in, out), 1); }), -999);
    EXPECT_EQ(out[0], 2.0);
    EXPECT_EQ(out[1], 1.0);
    EXPECT_EQ(GetNumDisc(sys), 0);
    for (int k = 1; k <= 40; ++k) {
        const double target = 0.1 * k;
        ASSERT_EQ(zeltest::FatalStatus([&] { ASSERT_EQ(zelOutputs(sys, target, 2, out), 1); }), -999) << target;
        EXPECT_EQ(sys->time, target);
        EXPECT_NEAR(out[0], X0(target), 1e-6) << target;
        EXPECT_NEAR(out[1], std::fmax(-1.0, std::fmin(1.0, X0(target))), 1e-6) << target;
        EXPECT_NEAR(sys->states[1], X1(target), 1e-6) << target;
    }
    // Forty calls, each a restart, and at least the limiter's two located
    // events (the time event falls on a call's start).
    EXPECT_GE(GetNumDisc(sys), 42);
    EXPECT_NE(ExplicitMemberOf(sys), nullptr);
}

// A co-simulation master's grid: ZelsysStep to k P for 10^4 intervals, P not
// exactly representable.  Every step ends at the caller's time with the
// states and outputs of that time (closed form); the driver used to drift a
// whole interval ahead of the clock once its running sum of print times fell
// ulps short of k P.
TEST_F(ZelsysLsodaTest, StepsOnAMastersGridKeepTheClock) {
    for (double print : {0.01, 0.1, 0.3}) {
        SCOPED_TRACE(print);
        if (sys) {
            ZelsysTerminate(sys);
            ZelsysRelease(&sys);
        }
        Running();
        const int calls = 10000;
        ASSERT_EQ(zelSetOptions(sys, print, 1e30, 1e-8, 0, 2, 0, 0, 8, 0), 1);
        sys->simOptions->startTime = 0.0;
        sys->simOptions->finalTime = calls * print;
        double in[1] = {-2.0}, out[2] = {0.0, 0.0};
        ASSERT_EQ(zeltest::FatalStatus([&] { ASSERT_EQ(zelEvalTstart(sys, in, out), 1); }), -999);
        double worst0 = 0.0, worst1 = 0.0;
        for (int k = 1; k <= calls; ++k) {
            const double target = k * print;
            ASSERT_EQ(ZelsysStep(sys, 1, target, in, out), 0) << k << Err();
            ASSERT_EQ(sys->time, target);
            worst0 = std::fmax(worst0, std::fabs(out[0] - X0(target)));
            worst1 = std::fmax(worst1, std::fabs(sys->states[1] - X1(target)) / (1.0 + std::fabs(X1(target))));
        }
        EXPECT_LE(worst0, 1e-6);
        EXPECT_LE(worst1, 1e-6);
    }
}

// A stabilising run (run-type bit 4) from the stand-alone start, the
// integrating state x1 locked: x0 settles where x0' = 0, x0 = (u + step +
// offset)/k = (-2 + 0 + 0.25)/0.5 = -3.5 (the step is 0 at the start time),
// and x1 keeps its start value 0 although x1' = lim = -1 there.
TEST_F(ZelsysLsodaTest, StabilisingRunWithALockedStateReachesTheEquilibrium) {
    Running();
    ASSERT_EQ(zelSetOptions(sys, 0.1, 1e30, 1e-8, 0, 2, 0, 0, 4, 0), 1);
    sys->simOptions->startTime = 0.0;
    sys->simOptions->finalTime = 4.0;
    const int32_t locks[2] = {0, 1};
    ASSERT_EQ(SetUpLockedStatesFromMemory(sys, 2, locks), 0);
    double in[1] = {-2.0}, out[2] = {0.0, 0.0};
    ASSERT_EQ(zeltest::FatalStatus([&] { ASSERT_EQ(zelEvalTstart(sys, in, out), 1); }), -999) << zeltest::ErrText();
    EXPECT_NEAR(sys->states[0], -3.5, 1e-6);
    EXPECT_EQ(sys->states[1], 0.0);
    EXPECT_NEAR(out[0], -3.5, 1e-6);
    EXPECT_EQ(out[1], -1.0);
}

// y' = 1 for both states in place of the test model's evaluators, and an
// output hook that records the time of every row; past `cap` rows it fails
// the test and asks the run to stop, so that a step that never ends fails.
struct RowLog {
    std::vector<double> t;
    size_t cap = 0;
};
RowLog& Rows() {
    static RowLog log;
    return log;
}
void UnitRates(ZELSystem*, double, double*, double* yp, void*, int*) { yp[0] = yp[1] = 1.0; }
void UnitRateColumn(ZELSystem*, double, double*, double* yp, void*, int) { yp[0] = yp[1] = 1.0; }
void RecordRow(ZELSystem* s, double t, double*, double*, int*) {
    Rows().t.push_back(t);
    if (Rows().t.size() > Rows().cap && !s->runInterrupt) {
        ADD_FAILURE() << "more than " << Rows().cap << " rows, the last at " << t;
        s->runInterrupt = 1;
    }
}

// A master whose last step ends past the run's final time (targets 1..10 on
// a run to 9.5; 2000 steps of t += 0.01 on a run to 20, which end at
// 20.000000000000327; a last target 10 + 1e-12 on a run to 10), through
// zelOutputs and through ZelsysStep: every step returns, the last one with
// the system time and the states at the final time and one row there.  The
// step never returned: the driver wrote the row at the final time again and
// again.
struct PastFinalCase {
    const char* name;
    double final, print;
    std::vector<double> targets;
};

std::vector<PastFinalCase> PastFinalCases() {
    PastFinalCase units{"TargetsOneToTenOnARunTo9_5", 9.5, 1.0, {}};
    for (int k = 1; k <= 10; ++k) units.targets.push_back(k);
    PastFinalCase sum{"AccumulatedHundredthsOnARunTo20", 20.0, 0.01, {}};
    double t = 0.0;
    for (int k = 1; k <= 2000; ++k) sum.targets.push_back(t += 0.01);
    PastFinalCase ulps{"LastTargetARoundingPast10", 10.0, 1.0, {}};
    for (int k = 1; k <= 9; ++k) ulps.targets.push_back(k);
    ulps.targets.push_back(10.0 + 1e-12);
    return {units, sum, ulps};
}

class ZelsysPastFinal : public ZelsysTest, public ::testing::WithParamInterface<PastFinalCase> {
protected:
    void TearDown() override {
        if (sys) sys->runInterrupt = 0;
        ZelsysTest::TearDown();
    }
};

TEST_P(ZelsysPastFinal, TheLastStepEndsAtTheFinalTimeWithOneRowThere) {
    const PastFinalCase& c = GetParam();
    ASSERT_GT(c.targets.back(), c.final);
    for (bool step : {false, true}) {
        SCOPED_TRACE(step ? "ZelsysStep" : "zelOutputs");
        if (sys) {
            ZelsysTerminate(sys);
            ZelsysRelease(&sys);
        }
        Running();
        ASSERT_EQ(zelSetOptions(sys, c.print, 1e30, 1e-8, 0, 2, 0, 0, 8, 0), 1);
        sys->simOptions->startTime = 0.0;
        sys->simOptions->finalTime = c.final;
        double in[1] = {-2.0}, out[2] = {0.0, 0.0};
        ASSERT_EQ(zeltest::FatalStatus([&] { ASSERT_EQ(zelEvalTstart(sys, in, out), 1); }), -999);
        sys->funcEval = &UnitRates;
        sys->jFuncEval = &UnitRateColumn;
        sys->outputHook = &RecordRow;
        sys->states[0] = sys->states[1] = 0.0;
        Rows() = RowLog{};
        Rows().cap = 2 * c.targets.size() + 10;
        for (double target : c.targets) {
            if (step) {
                ASSERT_EQ(ZelsysStep(sys, 1, target, in, out), 0) << target << Err();
            } else {
                int ok = 0;
                ASSERT_EQ(zeltest::FatalStatus([&] { ok = zelOutputs(sys, target, 2, out); }), -999) << Err();
                ASSERT_EQ(ok, 1) << target << Err();
            }
            ASSERT_EQ(sys->runInterrupt, 0) << "the step to " << target << " did not end";
        }
        EXPECT_EQ(sys->time, c.final);
        EXPECT_NEAR(sys->states[0], c.final, 1e-9 * c.final);
        EXPECT_NEAR(sys->states[1], c.final, 1e-9 * c.final);
        int atFinal = 0, past = 0;
        for (double t : Rows().t) {
            atFinal += t == c.final;
            past += t > c.final;
        }
        EXPECT_EQ(atFinal, 1);
        EXPECT_EQ(past, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Schedules, ZelsysPastFinal, ::testing::ValuesIn(PastFinalCases()),
                         [](const ::testing::TestParamInfo<PastFinalCase>& i) { return std::string(i.param.name); });

}  // namespace

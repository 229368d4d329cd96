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

}  // namespace

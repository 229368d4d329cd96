// Sampled and time-event sources: the zero-order hold, the random source and
// the staged duty cycle.  Expected values are worked out by hand from the
// sample schedules and the stage lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/submodel_harness.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "runtime/timers.h"
#include "submodels/thermal_signal/sig_api.h"

namespace {

// Builds the trailer the harness is expected to print after a fatal message, so kFatal("ZOH00", 4)
// yields "\nFatal error in ZOH00 instance 4.\nTerminating the program.\n". Each refusal test
// appends it to its own message text.
const std::string kFatal(const char* type, int inst) {
    return "\nFatal error in " + std::string(type) + " instance " + std::to_string(inst) +
           ".\nTerminating the program.\n";
}

// ------------------------------------------------------------------ ZOH00

class Zoh00Test : public zeltest::SubmodelTest {
protected:
    // One evaluation at t with the given flag and input.
    void Eval(double t, int32_t flag, double in) {
        // Time and flag go into the harness and into the call's own arguments, so the two stay
        // equal for each evaluation.
        SetTime(t);
        SetFlag(flag);
        input = in;
        zoh00_(&inst, &output, &input, &tnext, rp, &flag, &t);
    }
    int32_t inst = 1;
    // rp[0] is the sample period and rp[1] the offset, the same order the initialiser test uses.
    // The default is a 1 s period with no offset.
    double rp[2] = {1.0, 0.0};
    // tnext receives the next sampling instant computed by the submodel, and the schedule checks
    // read it back.
    double output = 0, input = 0, tnext = 0;
};

// Period 1, no offset: the first call at 0 samples 5 and sets tnext to 1. The call at 0.5 holds 5,
// and the call at 1.0 samples 7 and moves tnext to 2.
TEST_F(Zoh00Test, ZeroOffsetSamplesAtStartThenEveryPeriodOnTheSchedule) {
    SetFirstCall(true);
    Eval(0.0, 0, 5.0);
    EXPECT_EQ(output, 5.0);
    EXPECT_EQ(tnext, 1.0);
    SetFirstCall(false);
    Eval(0.5, 0, 6.0);
    EXPECT_EQ(output, 5.0);
    Eval(1.0, 0, 7.0);
    EXPECT_EQ(output, 7.0);
    EXPECT_EQ(tnext, 2.0);
    // Accepted late: the schedule advances one period from the due instant.
    Eval(2.3, 0, 8.0);
    EXPECT_EQ(output, 8.0);
    // The late call at 2.3 still samples 8, but tnext is 2 + 1 = 3 rather than 2.3 + 1.
    EXPECT_EQ(tnext, 3.0);
}

TEST_F(Zoh00Test, OffsetGivesStartThenOffsetThenEveryPeriod) {
    rp[1] = 0.3;
    SetFirstCall(true);
    Eval(0.0, 0, 1.0);
    // DOUBLE_EQ is used because sums such as 0.3 + 1 are not exact in binary floating point.
    EXPECT_DOUBLE_EQ(tnext, 0.3);
    SetFirstCall(false);
    Eval(0.3, 0, 2.0);
    EXPECT_EQ(output, 2.0);
    EXPECT_DOUBLE_EQ(tnext, 1.3);
    Eval(1.3, 0, 3.0);
    EXPECT_EQ(output, 3.0);
    EXPECT_DOUBLE_EQ(tnext, 2.3);
}

TEST_F(Zoh00Test, KeptBranchesHoldPastTheInstantAndCheckReportsTheTimeEvent) {
    SetFirstCall(true);
    Eval(0.0, 0, 5.0);
    SetFirstCall(false);
    // A flag-1 evaluation at 1.5, past the due instant 1.0, keeps the held 5 instead of sampling
    // 9, and Reported() is expected to give 1.
    Eval(1.5, 1, 9.0);
    EXPECT_EQ(output, 5.0);
    EXPECT_EQ(Reported(), 1);
    // The flag-2 check covers the step from 0.9 to 1.5, which contains the instant 1.0. Output and
    // tnext stay as they were, and Reported() is expected to give 6.
    SetStepTimes(0.9, 1.5);
    SetFlag(2);
    int32_t flag = 2;
    double t = 1.5;
    input = 9.0;
    zoh00_(&inst, &output, &input, &tnext, rp, &flag, &t);
    EXPECT_EQ(output, 5.0);
    EXPECT_EQ(tnext, 1.0);
    EXPECT_EQ(Reported(), 6);
}

TEST_F(Zoh00Test, StabilisingStartPlacesTheScheduleAndFollowsTheInput) {
    SetStabilizingRun();
    // For a start at t = 10 with period 1, each case gives the instant the schedule is expected to
    // take: offset 2 gives 12, offset 0.25 gives 9.25 and offset 0 gives 10. Every first call
    // samples the input 4 at once and reports 0.
    struct Case { double offset, tnext; } cases[] = {{2.0, 12.0}, {0.25, 9.25}, {0.0, 10.0}};
    for (const auto& c : cases) {
        rp[1] = c.offset;
        SetFirstCall(true);
        Eval(10.0, 0, 4.0);
        EXPECT_EQ(output, 4.0);
        EXPECT_DOUBLE_EQ(tnext, c.tnext) << c.offset;
        EXPECT_EQ(Reported(), 0);
    }
    SetFirstCall(false);
    Eval(10.5, 1, 4.5);   // stabilising run of a fresh start: follows the input
    // In a plain run the flag-1 call held the old value; here the output takes the new input 4.5.
    EXPECT_EQ(output, 4.5);
}

TEST_F(Zoh00Test, ContinuationKeepsTheScheduleAndFinalValuesRestartIt) {
    SetConRun();
    SetFirstCall(true);
    // Output 3 and tnext 6 are set before the first call as values carried over into the
    // continuation run.
    output = 3.0;
    tnext = 6.0;
    Eval(5.5, 0, 8.0);   // before the carried-over instant: holds
    EXPECT_EQ(output, 3.0);
    EXPECT_EQ(tnext, 6.0);
    // With the continuation flag cleared and final-value use set, the same first call at 5.5
    // samples 8 and schedules 5.5 + 1 = 6.5, dropping the carried tnext of 6.
    ClearConRun();
    SetUseFinalVal();
    Eval(5.5, 0, 8.0);   // from old final values: sampled at once
    EXPECT_EQ(output, 8.0);
    EXPECT_EQ(tnext, 6.5);
}

TEST_F(Zoh00Test, InitialiserRefusesBadPeriodsAndOffsets) {
    // Period -1 with offset -2 yields only the period message: the fatal stop comes before any
    // offset message is written.
    struct Case { double period, offset; const char* text; } cases[] = {
        {-1.0, 0.0, "Sample period (-1.000000e+00) cannot be negative."},
        {-1.0, -2.0, "Sample period (-1.000000e+00) cannot be negative."},
        // A zero period never advances the schedule: refused like a negative one.
        {0.0, 0.0, "Sample period (0.000000e+00) must be strictly positive."},
        {1.0, -0.5, "Negative offset (-5.000000e-01) not allowed."},
    };
    for (const auto& c : cases) {
        // Clearing the captured text for each case makes Err() hold only that case's message.
        zeltest::ClearText();
        double p[2] = {c.period, c.offset}, y0 = 0;
        int32_t i = 4;
        EXPECT_EQ(zeltest::FatalStatus([&] { zoh00in_(&i, p, &y0); }), 1);
        EXPECT_EQ(Err(), c.text + kFatal("ZOH00", 4));
    }
}

TEST_F(Zoh00Test, InitialiserLowersTheMaximumStepUnlessTheSolverIsFixed) {
    sys->simOptions->maxStep = 10.0;
    double p[2] = {0.5, 0.0}, y0 = 0;
    int32_t i = 3;
    // A 0.5 s period is below the 10 s maximum step, so the maximum drops to the period and one
    // notice is printed.
    zoh00in_(&i, p, &y0);
    EXPECT_EQ(sys->simOptions->maxStep, 0.5);
    EXPECT_EQ(Out(), "\nZOH00 instance 3 reduced the maximum time step to 0.5s.\n");
    zoh00in_(&i, p, &y0);   // nothing lowered: nothing said
    EXPECT_EQ(Out(), "\nZOH00 instance 3 reduced the maximum time step to 0.5s.\n");

    zeltest::ClearText();
    sys->simOptions->maxStep = 10.0;
    // With a fixed solver selected, the maximum step stays at 10 and neither output stream
    // receives any text.
    SetIsUsingFixedSolver(104);
    zoh00in_(&i, p, &y0);
    EXPECT_EQ(sys->simOptions->maxStep, 10.0);
    EXPECT_EQ(All(), "");
}

TEST_F(Zoh00Test, ValueReturningTwinGivesTheOutput) {
    SetFirstCall(true);
    SetFlag(0);
    // zohold_ takes the input, period, offset and time by pointer and returns the output it
    // writes. On a first flag-0 call it returns the input 2.5 at once.
    double x = 2.5, T = 1, off = 0, t = 0;
    EXPECT_EQ(zohold_(&x, &T, &off, &t, &tnext, &output), 2.5);
}

// --------------------------------------------------------------- SIGRAND0

class Sigrand0Test : public zeltest::SubmodelTest {
protected:
    // Mean, variance and sample period go into rp[2..4], law and seed into ip. The initialiser
    // then checks them, which the refusal test relies on.
    void Init(int32_t law, int32_t seed, double sample, double mean = 0, double variance = 1) {
        rp[2] = mean;
        rp[3] = variance;
        rp[4] = sample;
        ip[0] = law;
        ip[1] = seed;
        sigrand0in_(&inst, rp, ip, rs, is);
    }
    void Eval(double t, int32_t flag) {
        SetTime(t);
        SetFlag(flag);
        sigrand0_(&inst, &value, rp, ip, rs, is, &flag, &t);
    }
    int32_t inst = 2;
    // rp[0] and rp[1] are passed to zelrandinit_ ahead of mean and variance; rp[4] is the sample
    // period.
    double rp[5] = {-1.0, 1.0, 0.0, 1.0, 1.0};
    int32_t ip[2] = {1, 0};
    // rs[0] receives the next draw instant: 1.0 after the first call and 2.0 after the second
    // draw.
    double rs[2] = {0, 0};
    int32_t is[1] = {-1};
    double value = 0;
};

TEST_F(Sigrand0Test, OneDrawPerPeriodOnlyAtFirstAndAcceptedInstants) {
    Init(1, 7, 1.0);
    // A second generator of the same seed gives the expected sequence.
    int32_t twin = 0, law = 1, seed = 7;
    // A generator built from the same seed, law and parameters produces the same sequence, so the
    // submodel's draws must match exactly and EXPECT_EQ is used.
    twin = zelrandinit_(&seed, &law, &rp[0], &rp[1], &rp[2], &rp[3]);
    double expected[3];
    for (double& e : expected) zelrandeval_(&twin, &e);

    SetFirstCall(true);
    Eval(0.0, 0);
    EXPECT_EQ(value, expected[0]);
    EXPECT_EQ(rs[0], 1.0);
    SetFirstCall(false);
    // Neither the call at 0.5 nor the flag-1 call at 1.2 draws; only the flag-0 call at 1.2 takes
    // the second value.
    Eval(0.5, 0);
    Eval(1.2, 1);
    EXPECT_EQ(value, expected[0]);
    Eval(1.2, 0);   // accepted late: the next instant stays on the grid
    EXPECT_EQ(value, expected[1]);
    // The next instant is 1 + 1 = 2.0, not 1.2 + 1.
    EXPECT_EQ(rs[0], 2.0);
    // The flag-2 check for the step from 1.5 to 2.0 ends on the instant 2.0. Reported() is
    // expected to give 6, while the value keeps the second draw until the flag-0 call at 2.0.
    SetStepTimes(1.5, 2.0);
    SetFlag(2);
    int32_t flag = 2;
    double t = 2.0;
    sigrand0_(&inst, &value, rp, ip, rs, is, &flag, &t);
    EXPECT_EQ(Reported(), 6);
    EXPECT_EQ(value, expected[1]);
    Eval(2.0, 0);
    EXPECT_EQ(value, expected[2]);
}

TEST_F(Sigrand0Test, HugeSampleTimeDrawsOnce) {
    // With a 1e30 s sample period, the next instant is never reached for t up to 1e12, so the
    // first draw holds.
    Init(1, 3, 1e30);
    SetFirstCall(true);
    Eval(0.0, 0);
    const double first = value;
    SetFirstCall(false);
    for (double t : {1.0, 1e6, 1e12}) Eval(t, 0);
    EXPECT_EQ(value, first);
}

TEST_F(Sigrand0Test, GaussianDrawsHaveTheGivenMeanAndVariance) {
    // Law 2 with mean 2 and variance 0.25 at a 1 s period; calling at each integer time k makes
    // one draw per call.
    Init(2, 42, 1.0, 2.0, 0.25);
    SetFirstCall(true);
    const int n = 20000;
    double sum = 0, sum2 = 0;
    for (int k = 0; k < n; ++k) {
        Eval(k, 0);
        SetFirstCall(false);
        sum += value;
        sum2 += value * value;
    }
    const double mean = sum / n, var = sum2 / n - mean * mean;
    // Standard error of the mean: sqrt(0.25 / 20000) = 0.0035.
    EXPECT_NEAR(mean, 2.0, 0.015);
    // The variance tolerance is 5 % of 0.25. For Gaussian draws the standard error of the variance
    // is 0.25 * sqrt(2 / 20000) = 0.0025, so this allows five standard errors.
    EXPECT_NEAR(var, 0.25, 0.0125);
}

TEST_F(Sigrand0Test, InitialiserRefusesBadParameters) {
    // Each case breaks one parameter: zero sample time, negative variance under law 2, law 3, and
    // seeds just outside 0 to 10000. The negative variance yields three messages before the fatal
    // trailer.
    struct Case { int32_t law, seed; double sample, variance; std::string text; } cases[] = {
        {1, 0, 0.0, 1.0, "\nThe sample time must be strictly positive.\n"},
        {2, 0, 1.0, -1.0,
         "\nThe variance must be positive.\nGaussian distribution requires a positive variance.\n"
         "\nUnable to initialize pseudo-random sequence.\n"},
        {3, 0, 1.0, 1.0, "\nsequence law must be in range [1..2].\n"},
        {1, -1, 1.0, 1.0, "\nseed must be in range [0..10000].\n"},
        {1, 10001, 1.0, 1.0, "\nseed must be in range [0..10000].\n"},
    };
    for (const auto& c : cases) {
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus([&] { Init(c.law, c.seed, c.sample, 0.0, c.variance); }), 1);
        EXPECT_EQ(Err(), c.text + kFatal("SIGRAND0", 2)) << c.law << " " << c.seed;
    }
}

// ------------------------------------------------------------------- UD00

class Ud00Test : public zeltest::SubmodelTest {
protected:
    // Stage k (1-based) from a to b over d seconds.
    void Stage(int k, double a, double b, double d) {
        // Stage k fills rp[3k-2..3k], so stage 1 uses rp[1..3] and stage 8 uses rp[22..24]; rp[0]
        // is where the tests place the start time.
        rp[3 * k - 2] = a;
        rp[3 * k - 1] = b;
        rp[3 * k] = d;
    }
    void Init(int32_t n, int32_t cyclic) {
        // ip[0] is the stage count, and ip[1] selects non-cyclic (1) or cyclic (2), as the refusal
        // cases show.
        ip[0] = n;
        ip[1] = cyclic;
        ud00in_(&inst, rp, ip, rs, is);
    }
    double Eval(double t, int32_t flag) {
        SetTime(t);
        SetFlag(flag);
        ud00_(&inst, &output, rp, ip, rs, is, &flag, &t);
        return output;
    }
    int32_t inst = 1;
    double rp[25] = {};
    int32_t ip[2] = {};
    // The cyclic tests read is[0] as the current stage number and rs[10] as the end time of that
    // stage.
    double rs[11] = {};
    int32_t is[3] = {};
    double output = 0;
};

TEST_F(Ud00Test, NonCyclicFollowsTheStagesAndWarnsOnceAfterTheLast) {
    // Stage 1 rises from 0 to 2 between times 1 and 2, stage 2 holds 2 until 4, and stage 3 falls
    // to 0 at 5.
    rp[0] = 1.0;   // boundaries 1, 2, 4, 5
    Stage(1, 0, 2, 1);
    Stage(2, 2, 2, 2);
    Stage(3, 2, 0, 1);
    Init(3, 1);
    SetFirstCall(false);
    // Before the start the output is 0; at 1.5 stage 1 gives 0 + 2 * 0.5 = 1.
    EXPECT_EQ(Eval(0.5, 0), 0.0);
    EXPECT_EQ(Eval(1.5, 0), 1.0);
    // Past the boundary, before its flag-0 evaluation: the old line goes on.
    EXPECT_EQ(Eval(2.5, 1), 3.0);
    // Flag 1 kept stage 1's line, 2 * 1.5 = 3. This flag-0 call moves to stage 2, which is
    // constant at 2. At 4.5 stage 3 gives 2 - 2 * 0.5 = 1.
    EXPECT_EQ(Eval(2.5, 0), 2.0);
    EXPECT_EQ(Eval(4.5, 0), 1.0);
    EXPECT_EQ(Err(), "");
    // At 6, past the last end at 5, the output keeps stage 3's end value 0 and one warning is
    // written. The call at 7 adds nothing, so Err() still holds only that warning.
    EXPECT_EQ(Eval(6.0, 0), 0.0);
    EXPECT_EQ(Eval(7.0, 0), 0.0);
    EXPECT_EQ(Err(),
              "\nEntering into stage 4 which has not been defined (t=6s)."
              "\nThe stages are set for time up to 5s."
              "\nOutput value will remain constant to 0."
              "\nWarning in UD00 instance 1\n");
}

TEST_F(Ud00Test, BoundaryReportedOnlyOnceReached) {
    // One stage from 0 to 1 over 1 s with start 0, so its end lies at 1.
    Stage(1, 0, 1, 1);
    Init(1, 1);
    SetFirstCall(false);
    Eval(0.5, 0);
    // The step from 0.5 to 0.9 ends before 1, and Reported() is expected to give 2. The following
    // step from 0.9 to 1.1 spans 1 and gives 6.
    SetStepTimes(0.5, 0.9);
    SetFlag(2);
    int32_t flag = 2;
    double t = 0.9;
    ud00_(&inst, &output, rp, ip, rs, is, &flag, &t);
    EXPECT_EQ(Reported(), 2);
    SetStepTimes(0.9, 1.1);
    SetFlag(2);
    t = 1.1;
    ud00_(&inst, &output, rp, ip, rs, is, &flag, &t);
    EXPECT_EQ(Reported(), 6);
}

TEST_F(Ud00Test, EightStagesEndWithoutWarning) {
    // Eight one-second stages from k to k + 1 end at 8 with value 9. At 20 the output stays 9 and
    // nothing is written to Err().
    for (int k = 1; k <= 8; ++k) Stage(k, k, k + 1, 1);
    Init(8, 1);
    SetFirstCall(false);
    EXPECT_EQ(Eval(20.0, 0), 9.0);
    EXPECT_EQ(Err(), "");
}

TEST_F(Ud00Test, InitialiserRefusesBadStages) {
    struct Case { int32_t n, cyclic; double d2; std::string text; } cases[] = {
        {3, 1, 0.0, "Stage 2 has duration 0\nThis is not possible"},
        {9, 1, 1.0, "\nnumber of stages must be in range [1..8].\n"},
        {2, 3, 1.0, "\ncyclic must be in range [1..2].\n"},
    };
    for (const auto& c : cases) {
        zeltest::ClearText();
        // Only stage 2 takes d2. The first case fails on a zero duration; the others keep every
        // duration at 1 and fail only on the count 9 or the cyclic value 3.
        for (int k = 1; k <= 8; ++k) Stage(k, k, k + 1, k == 2 ? c.d2 : 1.0);
        EXPECT_EQ(zeltest::FatalStatus([&] { Init(c.n, c.cyclic); }), 1);
        EXPECT_EQ(Err(), c.text + kFatal("UD00", 1));
    }
}

TEST_F(Ud00Test, CyclicAdvancesOneStagePerAcceptedEvaluationAndCatchesUp) {
    Stage(1, 0, 1, 1);   // a triangle of period 2 from t0 = 0
    Stage(2, 1, 0, 1);
    Init(2, 2);
    SetFirstCall(false);
    // After the initialiser the current stage is 1, and its end is at 1.
    EXPECT_EQ(is[0], 1);
    EXPECT_EQ(rs[10], 1.0);
    EXPECT_EQ(Eval(0.5, 0), 0.5);
    // Three stage ends passed: one stage per flag-0 evaluation.
    EXPECT_EQ(Eval(3.5, 0), -1.5);
    // The flag-0 call at 3.5 moves only to stage 2, which runs from 1 to 0 between 1 and 2, giving
    // 1 - 2.5 = -1.5.
    EXPECT_EQ(is[0], 2);
    // The next call moves to stage 1 of the second cycle, from 2 to 3: 0 + 1.5 = 1.5.
    EXPECT_EQ(Eval(3.5, 0), 1.5);
    EXPECT_EQ(is[0], 1);
    EXPECT_EQ(Eval(3.5, 0), 0.5);   // caught up: stage 2 of the second cycle
    EXPECT_EQ(is[0], 2);
    // Stage 2 of the second cycle ends at 4, past 3.5, so a further call neither advances nor
    // changes 1 - 0.5 = 0.5.
    EXPECT_EQ(rs[10], 4.0);
    EXPECT_EQ(Eval(3.5, 0), 0.5);
}

TEST_F(Ud00Test, CyclicContinuationFindsItsPlaceInTheCycle) {
    Stage(1, 0, 1, 1);
    Stage(2, 1, 0, 1);
    Init(2, 2);
    SetConRun();
    SetFirstCall(true);
    // Cycle 3 starts at 4; stage 2 runs from 5 to 6, 1 down to 0.
    EXPECT_EQ(Eval(5.25, 1), 0.75);
    // 1 - (5.25 - 5) = 0.75. Even on a flag-1 first call, the stage found is 2 and its end is 6.
    EXPECT_EQ(is[0], 2);
    EXPECT_EQ(rs[10], 6.0);
}

}  // namespace

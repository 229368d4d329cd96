// Transmitter/receiver pairs and the run-statistics block, the latter with an
// injected clock and set counts; expected values are hand sums and ratios.
#include <gtest/gtest.h>

#include <string>

#include "common/submodel_harness.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/test_evalservices_support.h"
#include "runtime/timers.h"
#include "submodels/thermal_signal/sig_api.h"

namespace {

// ------------------------------------------------------ SIGTRANS0/SIGRECEI0

TEST(SignalPair, TransmitterAndReceiverCarrySixValuesInOrder) {
    // With n = 2 and m = 3 the pair carries six values. Magnitudes such as 5e10 and -6e-10 must
    // come back exactly, so EXPECT_EQ is used.
    int32_t inst = 1, n = 2, m = 3, ip[2] = {1, 1};
    double input[6] = {1, -2, 3.5, 4, 5e10, -6e-10}, transout[6] = {}, output[6] = {};
    sigtrans0_(&inst, &n, &m, transout, input, ip);
    sigrecei0_(&inst, &n, &m, output, transout, ip);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(output[i], input[i]) << i;
}

class SignalPairInit : public zeltest::SubmodelTest {};

TEST_F(SignalPairInit, IconParametersOutOfRangeStop) {
    // ok holds 27 and 11, the upper ends of the label and digit ranges, and passes both
    // initialisers. both puts 28 and 0 outside both ranges, while label breaks only the label.
    int32_t inst = 2, n = 1, m = 1, ok[2] = {27, 11}, both[2] = {28, 0}, label[2] = {0, 1};
    sigtrans0in_(&inst, &n, &m, ok);
    sigrecei0in_(&inst, &n, &m, ok);
    EXPECT_EQ(Err(), "");
    // Both range messages appear before the single fatal trailer, so both parameters are checked
    // before the stop.
    EXPECT_EQ(zeltest::FatalStatus([&] { sigtrans0in_(&inst, &n, &m, both); }), 1);
    EXPECT_EQ(Err(),
              "\ndisplay label must be in range [1..27].\n\ndisplay digit must be in range [1..11].\n"
              "\nFatal error in SIGTRANS0 instance 2.\nTerminating the program.\n");
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { sigrecei0in_(&inst, &n, &m, label); }), 1);
    EXPECT_EQ(Err(),
              "\ndisplay label must be in range [1..27].\n"
              "\nFatal error in SIGRECEI0 instance 2.\nTerminating the program.\n");
}

// ------------------------------------------------------------------ RSTAT

class RstatTest : public zeltest::SubmodelTest {
protected:
    void SetUp() override {
        SubmodelTest::SetUp();
        // The fake clock is installed before the first ProcessTime call and removed in TearDown.
        // The values set between the two calls give 2 s of CPU and 3 s of wall time.
        evaltest::FakeClock::install();
        ProcessTime(0);
        evaltest::FakeClock::cpu() = 20000000;   // 2 s
        evaltest::FakeClock::tick() = 3000;      // 3 s
        ProcessTime(1);
        RunStatsStruct* s = sys->runStats;
        s->numFE = 100;
        s->numJacs = 4;
        s->numDisc = 2;
        // Adams counts 5 + 3 = 8 plus BDF count 4 give 12 steps. log10 of 0.01, 0.001 and 0.1
        // gives the step figures -2, -3 and -1 that the tests read.
        s->adamsSteps[0] = 5;
        s->adamsSteps[11] = 3;
        s->bdfSteps[1] = 4;
        s->step = 0.01;
        s->smallestStep = 0.001;
        s->largestStep = 0.1;
    }
    void TearDown() override {
        evaltest::FakeClock::remove();
        SubmodelTest::TearDown();
    }
    void Eval(bool first, bool printing) {
        SetFirstCall(first);
        SetPrinting(printing);
        rstat_(&inst, &cpu, &wall, &step, &minh, &maxh, &minhp, &maxhp, &njacs, &nfes, &ndisc, &nsteps, &fetime,
               &stime, &nadams, &nbdf, adams, bdf, rs);
    }
    int32_t inst = 1;
    double cpu = 0, wall = 0, step = 0, minh = 0, maxh = 0, minhp = 0, maxhp = 0, njacs = 0, nfes = 0,
           ndisc = 0, nsteps = 0, fetime = 0, stime = 0, nadams = 0, nbdf = 0;
    double adams[12] = {}, bdf[5] = {}, rs[27] = {};
};

TEST_F(RstatTest, FreshRunBeforeTheFirstStep) {
    // With every step count at zero, the extremes come out at 3 and -20 for both the run and the
    // print interval.
    for (int i = 0; i < 12; ++i) sys->runStats->adamsSteps[i] = 0;
    sys->runStats->bdfSteps[1] = 0;
    Eval(true, false);
    EXPECT_EQ(minh, 3.0);
    EXPECT_EQ(maxh, -20.0);
    EXPECT_EQ(minhp, 3.0);
    EXPECT_EQ(maxhp, -20.0);
}

TEST_F(RstatTest, VariableStepPrintGathersTheStatistics) {
    // A non-printing first call fills only the interval extremes: minhp = log10(0.01) = -2, and
    // nfes stays 0.
    Eval(true, false);
    EXPECT_EQ(nfes, 0.0);   // nothing but the step extremes between prints
    EXPECT_DOUBLE_EQ(minhp, -2.0);
    Eval(false, true);
    EXPECT_EQ(cpu, 2.0);
    EXPECT_EQ(wall, 3.0);
    EXPECT_DOUBLE_EQ(step, -2.0);
    EXPECT_DOUBLE_EQ(minh, -3.0);
    EXPECT_DOUBLE_EQ(maxh, -1.0);
    EXPECT_EQ(nfes, 100.0);
    EXPECT_EQ(njacs, 4.0);
    EXPECT_EQ(ndisc, 2.0);
    EXPECT_EQ(nsteps, 12.0);
    EXPECT_EQ(adams[0], 5.0);
    EXPECT_EQ(adams[11], 3.0);
    EXPECT_EQ(nadams, 8.0);
    EXPECT_EQ(bdf[1], 4.0);
    EXPECT_EQ(nbdf, 4.0);
    // Mean times divide the 2 s CPU time: 2 / 100 per function evaluation and 2 / 12 per step.
    EXPECT_DOUBLE_EQ(fetime, 2.0 / 100);
    EXPECT_DOUBLE_EQ(stime, 2.0 / 12);
    // The next print interval starts from the current step.
    EXPECT_DOUBLE_EQ(rs[25], -2.0);
    EXPECT_DOUBLE_EQ(rs[26], -2.0);
    // Between prints, new counts are not copied, so nfes keeps 100. The interval extremes still
    // widen to -2 and log10(0.1) = -1.
    sys->runStats->numFE = 500;
    sys->runStats->step = 0.1;
    Eval(false, false);
    EXPECT_EQ(nfes, 100.0);
    EXPECT_DOUBLE_EQ(minhp, -2.0);
    EXPECT_DOUBLE_EQ(maxhp, -1.0);
}

TEST_F(RstatTest, FewerThanTenStepsGiveNoMeanTimes) {
    // Only adamsSteps[0] = 5 remains, fewer than ten steps, so both mean times stay 0 despite 100
    // evaluations.
    sys->runStats->adamsSteps[11] = 0;
    sys->runStats->bdfSteps[1] = 0;
    Eval(true, true);
    EXPECT_EQ(nsteps, 5.0);
    EXPECT_EQ(fetime, 0.0);
    EXPECT_EQ(stime, 0.0);
}

TEST_F(RstatTest, FixedStepSolverZeroesStepCountsAndTimesEvaluationsAfterTwo) {
    SetIsUsingFixedSolver(104);
    Eval(true, false);
    EXPECT_DOUBLE_EQ(minhp, -2.0);
    EXPECT_DOUBLE_EQ(maxhp, -2.0);
    // Under the fixed solver, 2 evaluations give no mean time, while 4 give 2 s / 4 = 0.5.
    sys->runStats->numFE = 2;
    Eval(false, true);
    EXPECT_EQ(nsteps, 0.0);
    EXPECT_EQ(njacs, 0.0);
    EXPECT_EQ(ndisc, 0.0);
    EXPECT_EQ(adams[11], 0.0);
    EXPECT_EQ(nadams, 0.0);
    EXPECT_EQ(bdf[1], 0.0);
    EXPECT_EQ(fetime, 0.0);
    sys->runStats->numFE = 4;
    Eval(false, true);
    EXPECT_EQ(fetime, 0.5);
}

TEST_F(RstatTest, ContinuationRunCarriesEveryCountOn) {
    SetConRun();
    // Values set before the first call act as the previous run's totals, and each count adds the
    // current one. For example, nfes is 50 + 100 = 150 and nadams is 5 + (7 + 3) = 15. The carried
    // extremes -4 and 0 stay because the current -3 and -1 lie inside them.
    cpu = 10;
    wall = 20;
    nfes = 50;
    njacs = 1;
    ndisc = 6;
    nsteps = 30;
    minh = -4;
    maxh = 0;
    adams[11] = 7;
    bdf[1] = 8;
    Eval(true, true);
    EXPECT_EQ(cpu, 12.0);
    EXPECT_EQ(wall, 23.0);
    EXPECT_EQ(nfes, 150.0);
    EXPECT_EQ(njacs, 5.0);
    EXPECT_EQ(ndisc, 8.0);
    EXPECT_EQ(nsteps, 42.0);
    EXPECT_EQ(adams[11], 10.0);
    EXPECT_EQ(bdf[1], 12.0);
    EXPECT_EQ(nadams, 15.0);
    EXPECT_EQ(nbdf, 12.0);
    EXPECT_DOUBLE_EQ(minh, -4.0);
    EXPECT_DOUBLE_EQ(maxh, 0.0);
}

}  // namespace

// Run statistics: counters, step sizes and the heartbeat pacing.
#include <ctime>

#include "runtime/runstats.h"
#include "test_evalservices_support.h"

namespace {
time_t g_now = 1000000;
time_t fakeNow() { return g_now; }
int g_beats = 0;
void beat(int, int) { ++g_beats; }

class RunStats : public evaltest::SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        g_now = 1000000;
        g_beats = 0;
        ZelSetHeartbeatClock(&fakeNow);
        ClearStatsVars(sys);
    }
    void TearDown() override {
        ZelSetHeartbeatClock(nullptr);
        SystemTest::TearDown();
    }
    RunStatsStruct& s() { return *sys->runStats; }
};
}  // namespace

TEST_F(RunStats, ClearedValues) {
    EXPECT_EQ(s().heartbeatPeriod, 50000);
    EXPECT_EQ(s().minStepUsed, 1e30);
    EXPECT_EQ(s().maxStepUsed, -1e30);
    EXPECT_EQ(GetLog10MinStep(sys), 0.0);
    EXPECT_EQ(GetLog10Step(sys), 0.0);
}

TEST_F(RunStats, HeartbeatPacing) {
    ZelInstallAtHeartbeat(&beat, 0);
    UpFECount(sys);  // count 0 is a multiple of the period: the heartbeat runs
    EXPECT_EQ(g_beats, 1);
    EXPECT_EQ(s().numFE, 1);
    EXPECT_EQ(s().fesSinceHeartbeat, 1);
    // 1,000,000 evaluations in 20 s of wall time: the next check comes after
    // 1e6 * 60 / 20 = 3,000,000 evaluations.
    s().numFE = 1000000;
    s().fesSinceHeartbeat = 1000000;
    g_now += 20;
    UpFECount(sys);
    EXPECT_EQ(s().heartbeatPeriod, 3000000);
    EXPECT_EQ(g_beats, 1);
    // Less than 5 s since the last run: nothing changes.
    s().numFE = 3000000;
    g_now = 1000000 + 3;
    UpFECount(sys);
    EXPECT_EQ(s().heartbeatPeriod, 3000000);
    // Beyond 600 s the callbacks run again and the count restarts.
    s().numFE = 6000000;
    g_now += 700;
    UpFECount(sys);
    EXPECT_EQ(g_beats, 2);
    EXPECT_EQ(s().fesSinceHeartbeat, 1);
}

TEST_F(RunStats, StepCountsAndSizes) {
    s().adamsSteps[0] = -1;  // not applicable
    s().bdfSteps[0] = 10;
    s().bdfSteps[1] = 20;
    EXPECT_EQ(GetNumSteps(sys), 30);
    double adams[12], bdf[5];
    GetAdams(sys, adams);
    for (double a : adams) EXPECT_EQ(a, 0.0);
    GetBDF(sys, bdf);
    EXPECT_EQ(bdf[1], 20.0);

    SetStep(sys, 0.1);
    SetStep(sys, 0.01);
    EXPECT_EQ(s().largestStep, 0.1);
    EXPECT_EQ(s().smallestStep, 0.01);
    EXPECT_DOUBLE_EQ(GetLog10Step(sys), -2.0);
    EXPECT_DOUBLE_EQ(GetLog10MaxStep(sys), -1.0);

    int64_t *disc, *ad, *bd;
    double *maxUsed, *minUsed;
    SetStatsVars(sys, &disc, &ad, &bd, &maxUsed, &minUsed);
    *disc += 4;
    ad[0] = 7;
    ad[2] = 3;
    UpJacCount(sys);
    EXPECT_EQ(GetNumDisc(sys), 4);
    EXPECT_EQ(GetNumSteps(sys), 40);
    EXPECT_EQ(GetNumJacs(sys), 1);
}

TEST_F(RunStats, SummaryBlock) {
    s().numFE = 12;
    s().adamsSteps[1] = 5;
    s().maxStepUsed = 0.5;
    s().minStepUsed = 0.001;
    WriteRunStats(sys);
    EXPECT_EQ(evaltest::outText(),
              "\n\n----------------------- Run statistics -----------------------\n"
              "\nNumber of function evaluations  12\n"
              "Number of Jacobian evaluations  0\n\n"
              "Number of Adams steps order 2  5\n"
              "Total number of Adams steps is 5\n\n"
              "Total number of BDF steps is  0\n\n"
              "Total number of successful steps   5\n"
              "Maximum integration step used      0.5\n"
              "Minimum integration step used      0.001\n"
              "Discontinuities processed          0\n"
              // steps were recorded: the error-count summary of the five states
              // follows (no state-titles file: an empty line after each)
              "\n"
              "State  1 controlled step     0 times\n\n"
              "State  2 controlled step     0 times\n\n"
              "State  3 controlled step     0 times\n\n"
              "State  4 controlled step     0 times\n\n"
              "State  5 controlled step     0 times\n\n"
              "\n\n--------------------------------------------------------------\n");
}

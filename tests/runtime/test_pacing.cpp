// Wall-clock pacing with a fake clock and the coupling flags.
#include <string>

#include "runtime/filenames.h"
#include "runtime/pacing.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "test_evalservices_support.h"

using evaltest::FakeClock;

namespace {
// Each test runs against a fake clock set before InitializeWallClock, so wall time counts from
// that offset and sleeps are recorded rather than made.
class Pacing : public evaltest::SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        FakeClock::install();
        FakeClock::system() = 5000000000;  // any epoch offset
        InitializeWallClock();
    }
    void TearDown() override {
        FakeClock::remove();
        SystemTest::TearDown();
    }
    // The fake clock counts 1e7 per second, so wallAt(1.5) puts it 1.5 s past the start, as
    // wallSinceStart then shows.
    void wallAt(double seconds) { FakeClock::system() = 5000000000 + static_cast<int64_t>(seconds * 1e7); }
};
}  // namespace

TEST_F(Pacing, VariableStepSleepsUntilSimulatedTimeIsReached) {
    struct Case {
        double wall, t, finalTime;
        int64_t sleptMs;
    };
    // Behind: simulated 2 s against wall 1.5 s sleeps the 0.5 s difference; capped: the target is
    // finalTime = 1, so wall 0.5 waits 0.5 s, not 1.5 s.
    const Case cases[] = {
        {1.5, 2.0, 1e30, 500},  // behind: wait 0.5 s
        {2.5, 2.0, 1e30, -1},   // ahead of the simulation: no sleep
        {0.5, 2.0, 1.0, 500},   // capped at the final time
    };
    SignalSimulationNeedSync(1, 1.0);
    for (const Case& c : cases) {
        // -1 stays there when no sleep is made.
        FakeClock::slept() = -1;
        sys->simOptions->finalTime = c.finalTime;
        wallAt(c.wall);
        SyncVarStepSolverWithWallClock(c.t);
        EXPECT_EQ(FakeClock::slept(), c.sleptMs) << c.wall;
        EXPECT_EQ(sys->wallClock->wallSinceStart, c.wall);
    }
    double wall = 0, wait = -5;
    // The last case's wall time 0.5 and its wait of 0.5 s come back, replacing the -5.
    UpdateVarStepValues(&wall, &wait);
    EXPECT_EQ(wall, 0.5);
    EXPECT_EQ(wait, 0.5);
}

TEST_F(Pacing, OnlyMeasuresOutsideModeOneAndNothingWhenOff) {
    wallAt(1.0);
    SyncVarStepSolverWithWallClock(5.0);
    EXPECT_EQ(sys->wallClock->wallSinceStart, 0.0);  // pacing not requested
    // Mode 2 records the wall time, 1.0 s, but never sleeps; before any signal nothing was
    // measured.
    SignalSimulationNeedSync(2, 1.0);
    SyncVarStepSolverWithWallClock(5.0);
    EXPECT_EQ(sys->wallClock->wallSinceStart, 1.0);
    EXPECT_EQ(FakeClock::slept(), -1);
}

TEST_F(Pacing, FixedStepWithScale) {
    ValidateRuntype(8);
    SetIsUsingFixedSolver(201);
    SetFixedTimeStep(0.01);
    SignalSimulationNeedSync(1, 2.0);
    double wall = 0, wait = 0;
    wallAt(0.005);
    SyncFixedStepSolverWithWallClock(&wall, &wait);
    // (0 + 0.01) * 2 s of wall time are due after the first step.
    EXPECT_EQ(wall, 0.005);
    // 0.02 - 0.005 = 0.015 s remain, slept as 15 ms.
    EXPECT_DOUBLE_EQ(wait, 0.015);
    EXPECT_EQ(FakeClock::slept(), 15);
    wallAt(0.5);
    SyncFixedStepSolverWithWallClock(&wall, &wait);
    EXPECT_EQ(wait, 0.0);  // late: no sleep, wait handed back as 0
    // Each whole step adds 0.01, so two calls give 0.02.
    EXPECT_DOUBLE_EQ(sys->wallClock->fixedStepTime, 0.02);
}

// The fixed-step integrator reports its inner stages through the hook it
// attaches; only whole steps add simulated time.
int32_t g_innerStage = 0;
int32_t InnerStage(ZELSystem*) { return g_innerStage; }

TEST_F(Pacing, InnerStagesOfAFixedStepAddNoTime) {
    ValidateRuntype(8);
    SetIsUsingFixedSolver(201);
    SetFixedTimeStep(0.01);
    SignalSimulationNeedSync(1, 1.0);
    // The hook tells the pacing whether the current call is an inner stage of a step.
    sys->solverHooks.isIntermStep = &InnerStage;
    double wall = 0, wait = 0;
    const int32_t stages[] = {0, 1, 1, 1, 0};   // k1 of two steps, k2..k4 of the first
    for (int32_t inner : stages) {
        g_innerStage = inner;
        SyncFixedStepSolverWithWallClock(&wall, &wait);
    }
    // Only the two calls at stage 0 count: 2 * 0.01 = 0.02.
    EXPECT_DOUBLE_EQ(sys->wallClock->fixedStepTime, 0.02);
}

TEST_F(Pacing, EndOfRunSwitchesPacingOff) {
    SignalSimulationNeedSync(1, 1.0);
    ZelCallAtEnd(0);
    EXPECT_EQ(sys->wallClock->enabled, 0);
    wallAt(1.0);
    SyncVarStepSolverWithWallClock(5.0);
    // Simulated 5 s against wall 1 s would otherwise sleep; after ZelCallAtEnd nothing does.
    EXPECT_EQ(FakeClock::slept(), -1);
}

TEST(CouplingFlags, FileNamesAndMasterStop) {
    EXPECT_EQ(AreCfdDpDataInit(), 0);
    EXPECT_EQ(SetCfdDpFullFileName("model", "2"), -1);  // no record yet
    EXPECT_EQ(GetCfdDpFullFileName(), nullptr);
    RegisterCfdDpSlaveFileIds(4, 5);
    EXPECT_EQ(IsCfdDpSlaveModel(), 1);
    int32_t a = 0, b = 0;
    GetCfdDpSlaveFileIds(&a, &b);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(SetCfdDpFullFileName("model", "2"), 0);
    EXPECT_STREQ(GetCfdDpFullFileName(), "model.cfd1d.dp.2");
    EXPECT_EQ(SetCfdDpFullFileName("model", nullptr), 0);
    EXPECT_STREQ(GetCfdDpFullFileName(), "model.cfd1d.dp");
    // A base that is too long fails with -1 and also clears the name set before.
    EXPECT_EQ(SetCfdDpFullFileName(std::string(520, 'b').c_str(), nullptr), -1);
    EXPECT_EQ(GetCfdDpFullFileName(), nullptr);
    EXPECT_EQ(SetCfdDpFullFileName(std::string(502, 'b').c_str(), nullptr), 0);   // 511 characters fit
    EXPECT_EQ(SetCfdDpFullFileName(std::string(503, 'b').c_str(), nullptr), -1);  // 512 do not

    EXPECT_EQ(isIntegrationStopRequired(), 0);
    // A master stopping early at 12.5 s raises the stop request and hands over the new final time.
    notifyDpMasterStoppedBeforeEndTime(12.5);
    EXPECT_EQ(isIntegrationStopRequired(), 1);
    EXPECT_EQ(getDpMasterNewFinalTime(), 12.5);
    SetCfdDpModelType(1);
    // Once model type 1 is set the stop request reads 0 and the model counts as master.
    EXPECT_EQ(isIntegrationStopRequired(), 0);
    EXPECT_EQ(IsCfdDpMasterModel(), 1);

    EXPECT_EQ(IsRollbackInSlave(), 1);
    SetSkipRollbackInSlave();
    EXPECT_EQ(IsRollbackInSlave(), 0);
    notifyStateBackup();
    EXPECT_EQ(isStateBackupRequired(), 1);
    resetBackupRequest();
    EXPECT_EQ(isStateBackupRequired(), 0);
}

// Runs after the test above when the whole binary runs in one process.
class CouplingMaster : public Pacing {};

TEST_F(CouplingMaster, NameFromTheCircuitName) {
    ValidateRuntype(8);
    ZelSetModelBaseName(sys, "bank_", nullptr);
    ZelSetInputDir(sys, "/data");
    ZelConstructFileName(sys);
    // For a master the name is the circuit name built by ZelConstructFileName with .cfd1d.dp
    // appended and no numbered suffix.
    SetCfdDpModelType(1);
    const char* name = GetCfdDpFullFileName();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), std::string(sys->fileNames->circuitName) + ".cfd1d.dp");
}

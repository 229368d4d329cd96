// Model-control API core: the request table, the lifecycle with its
// messages and results, recovery from fatal stops, and the initial-state
// register applied at initialisation.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/atend.h"
#include "runtime/generated_model.h"
#include "runtime/initstate.h"
#include "params/model.h"
#include "zelsys_fixture.h"

namespace {

// Every state word against every request code.  The allowed states per
// code, written out from the request table (a code missing here allows
// nothing; "exactly set up" codes list only the set-up word).
TEST(ZelsysRequests, EveryStateAgainstEveryCode) {
    const uint32_t I = ZELSYS_INSTANTIATED, S = ZELSYS_SETUP, N = ZELSYS_INITIALIZED, R = ZELSYS_RUNNING,
                   X = ZELSYS_INTERRUPTED, T = ZELSYS_TERMINATED, E = ZELSYS_ENDED, F = ZELSYS_FAILED,
                   Z = ZELSYS_FATAL, RS = ZELSYS_RUNNING | ZELSYS_STEPPING;
    const std::vector<uint32_t> words = {0, I, S, N, R, X, T, RS, E, F, Z};
    const std::map<int, std::vector<uint32_t>> allowed = {
        {1, {I, T, Z}},
        {2, {I}},
        {3, {S}},
        {4, {S, N, R, X, E, F, RS}},
        {5, {R, RS}},
        {7, {S}},
        {8, {S, N, R, X, E, F, RS}},
        {9, {S}},
        {10, {S, N, R, X, E, F, RS}},
        {11, {S}},
        {12, {S, N, R, X, E, RS}},
        {13, {S, N, R, X, E, F, RS}},
        {14, {0, I, S, N, R, X, T, RS, E, F, Z}},
        {15, {I, S, N, R, RS}},
        {16, {I}},
        {17, {N}},
        {18, {R, RS}},
    };
    for (int code = 0; code <= 21; ++code) {
        for (uint32_t w : words) {
            ZELSystem s{};
            s.lifecycleState = static_cast<int32_t>(w);
            auto it = allowed.find(code);
            bool ok = false;
            if (it != allowed.end())
                for (uint32_t a : it->second) ok = ok || a == w;
            EXPECT_EQ(ZelsysControlRequest(&s, code), ok ? 0 : -1) << "code " << code << " state 0x" << std::hex << w;
            // Only an accepted step changes the word: it adds the stepping bit.
            const uint32_t after = static_cast<uint32_t>(s.lifecycleState);
            EXPECT_EQ(after, (code == 5 && ok) ? (w | ZELSYS_STEPPING) : w) << "code " << code;
        }
        EXPECT_EQ(ZelsysControlRequest(nullptr, code), code == 14 ? 0 : -1) << "null system, code " << code;
    }
    EXPECT_EQ(ZelsysUpdateState(nullptr, 18, 0), -1);
}

TEST_F(ZelsysTest, LifecycleWithItsMessages) {
    Instantiate();
    EXPECT_EQ(State(), ZELSYS_INSTANTIATED);
    EXPECT_TRUE(Contains(Out(), "Instantiating a system with 2 unknowns.\n"));
    EXPECT_EQ(GetGlobalSystem(), sys);
    EXPECT_EQ(sys->exitHook, &ModelZelExit);
    ASSERT_EQ(sys->nFixed, 1);
    EXPECT_EQ(sys->fixedVars[0], TM_V_OFFSET);

    ASSERT_EQ(ZelsysSetUp(sys, 1), 0);
    EXPECT_EQ(State(), ZELSYS_SETUP);
    EXPECT_EQ(ZelsysSetUp(sys, 1), -1);   // only from instantiated
    // The embedded options, results switched off.
    EXPECT_EQ(sys->simOptions->finalTime, 10.0);
    EXPECT_EQ(sys->simOptions->resultsDisabled, 1);

    ClearOutput();
    ASSERT_EQ(ZelsysInitME(sys, 1), 0);
    EXPECT_EQ(Out(), "Halvestra Quenor model: initialization done.\nHalvestra Quenor model: simulation started.\n");
    EXPECT_EQ(State(), ZELSYS_RUNNING);
    EXPECT_EQ(sys->time, 0.0);
    EXPECT_EQ(sys->states[0], 2.0);   // from the state initial value
    EXPECT_EQ(sys->variables[TM_V_OFFSET], 0.25);

    // dx0/dt = -k x0 + u + step + offset = -0.5*2 + 0 + 0 + 0.25; dx1/dt = n * min(x0, hi) = 1
    ASSERT_EQ(Eval(0.5, 0), 0);
    EXPECT_DOUBLE_EQ(sys->derivatives[0], -0.75);
    EXPECT_DOUBLE_EQ(sys->derivatives[1], 1.0);
    EXPECT_EQ(sys->outputs[0], 2.0);
    EXPECT_EQ(sys->outputs[1], 1.0);

    ClearOutput();
    ASSERT_EQ(ZelsysTerminate(sys), 0);
    EXPECT_EQ(Out(), "Halvestra Quenor model: simulation terminated.\n");
    EXPECT_EQ(State(), ZELSYS_TERMINATED);
    EXPECT_EQ(Eval(1.0), -1);
    EXPECT_EQ(ZelsysRelease(&sys), 0);
    EXPECT_EQ(sys, nullptr);
    EXPECT_EQ(GetGlobalSystem(), nullptr);
    EXPECT_EQ(ZelsysRelease(&sys), 0);   // a null system
}

TEST_F(ZelsysTest, InstantiateRefusesAFilledPointer) {
    Instantiate();
    ZELSystem* keep = sys;
    EXPECT_EQ(ZelsysInstantiate(&sys), -1);
    EXPECT_EQ(sys, keep);
}

// stopMode 1: the tank stops with status 1 once t >= stopTime (set to 1).
void ArmStop(ZELSystem* sys, int mode) {
    const int im[1] = {TM_P_STOPMODE};
    const int iv[1] = {mode};
    ASSERT_EQ(ZelsysSetIntParamValue(sys, 1, im, iv), 0);
    const int it[1] = {TM_P_STOPTIME};
    const double tv[1] = {1.0};
    ASSERT_EQ(ZelsysSetDoubleParamValue(sys, 1, it, tv), 0);
}

TEST_F(ZelsysTest, EvaluationStoppedWithStatusOneFails) {
    SetUpSystem();
    ArmStop(sys, 1);
    ASSERT_EQ(ZelsysInitME(sys, 0), 0);
    ASSERT_EQ(Eval(0.5), 0);
    ClearOutput();
    EXPECT_EQ(Eval(1.5), -2);
    EXPECT_EQ(sys->exitStatus, 1);
    EXPECT_EQ(State(), ZELSYS_FAILED);
    EXPECT_TRUE(Contains(Err(), "Error in TESTTANK instance 1 at time = 1.5 s\n"));
    EXPECT_TRUE(Contains(Err(), "Halvestra Quenor model: simulation failed.\n"));
    EXPECT_EQ(Eval(0.5), -1);
    EXPECT_EQ(sys->recoveryDepth, 0);
    ClearOutput();
    EXPECT_EQ(ZelsysTerminate(sys), 0);
    EXPECT_EQ(Out(), "Halvestra Quenor model: simulation terminated.\n");
}

TEST_F(ZelsysTest, EvaluationStoppedWithStatusZeroEndsTheRun) {
    SetUpSystem();
    ArmStop(sys, 2);
    ASSERT_EQ(ZelsysInitME(sys, 0), 0);
    ClearOutput();
    EXPECT_EQ(Eval(1.5), 0);
    EXPECT_EQ(State(), ZELSYS_ENDED);
    EXPECT_FALSE(Contains(Err(), "failed"));
    EXPECT_EQ(Eval(1.6), -1);
    EXPECT_EQ(ZelsysTerminate(sys), 0);
    EXPECT_EQ(State(), ZELSYS_TERMINATED);
}

// Records the codes that the at-end callbacks receive.
std::vector<int>& AtEndCodes() {
    static std::vector<int> codes;
    return codes;
}
void RecordAtEnd(int code, int) { AtEndCodes().push_back(code); }

TEST_F(ZelsysTest, UnreadableEmbeddedOptionsMakeTheSetUpFatal) {
    AtEndCodes().clear();
    Instantiate();
    ZelInstallAtEnd(&RecordAtEnd, 0);
    const std::string keep = TestModelSimLine(1);
    std::strcpy(TestModelSimLine(1), "0 0 x");
    ClearOutput();
    const int r = ZelsysSetUp(sys, 1);
    std::strcpy(TestModelSimLine(1), keep.c_str());
    EXPECT_EQ(r, -10000);
    EXPECT_EQ(State(), ZELSYS_FATAL);
    EXPECT_EQ(Err(), "");   // nothing was initialised yet
    EXPECT_EQ(ZelsysInitME(sys, 0), -1);
    EXPECT_EQ(ZelsysTerminate(sys), -1);
    EXPECT_TRUE(AtEndCodes().empty());
    // The release still runs what the never-terminated run registered.
    EXPECT_EQ(ZelsysRelease(&sys), 0);
    EXPECT_EQ(sys, nullptr);
    EXPECT_EQ(AtEndCodes(), std::vector<int>{0});
}

void StopAtEnd(int, int) { ZelExit(3); }

TEST_F(ZelsysTest, FailedTerminationIsFatalButReleasable) {
    AtEndCodes().clear();
    Running();
    ZelInstallAtEnd(&RecordAtEnd, 0);
    ZelInstallAtEnd(&StopAtEnd, 0);   // runs first and stops the termination
    ClearOutput();
    EXPECT_EQ(ZelsysTerminate(sys), -10000);
    EXPECT_EQ(State(), ZELSYS_FATAL);
    EXPECT_EQ(sys->exitStatus, 3);
    EXPECT_EQ(Out() + Err(), "");   // no message
    EXPECT_TRUE(AtEndCodes().empty());
    EXPECT_EQ(ZelsysTerminate(sys), -1);
    // The callbacks the stopped termination left run at the release.
    EXPECT_EQ(ZelsysRelease(&sys), 0);
    EXPECT_EQ(sys, nullptr);
    EXPECT_EQ(AtEndCodes(), std::vector<int>{3});
}

TEST_F(ZelsysTest, ReleaseWhileRunningIsRefused) {
    Running();
    ZELSystem* keep = sys;
    EXPECT_EQ(ZelsysRelease(&sys), -1);
    EXPECT_EQ(sys, keep);
    EXPECT_EQ(State(), ZELSYS_RUNNING);
    EXPECT_EQ(Eval(0.1), 0);
    // Missing arrays: nothing evaluated, the run goes on.
    int flag = 1;
    EXPECT_EQ(ZelsysFuncEvalME(sys, 0.2, nullptr, sys->derivatives, nullptr, &flag), -100);
    EXPECT_EQ(ZelsysFuncEvalME(sys, 0.2, sys->states, nullptr, nullptr, &flag), -100);
    EXPECT_EQ(State(), ZELSYS_RUNNING);
    EXPECT_EQ(ZelsysFuncEvalME(nullptr, 0.2, sys->states, sys->derivatives, nullptr, &flag), -1);
}

TEST_F(ZelsysTest, FailedInitialisationCannotBeRepeated) {
    SetUpSystem();
    const int idx[1] = {TM_P_ORDER};
    const int bad[1] = {5};
    ASSERT_EQ(ZelsysSetIntParamValue(sys, 1, idx, bad), 0);
    ClearOutput();
    EXPECT_EQ(ZelsysInitME(sys, 0), -2);
    EXPECT_EQ(State(), ZELSYS_FAILED);
    EXPECT_TRUE(Contains(Err(), "\norder must be in range [1..3].\n"));
    EXPECT_TRUE(Contains(Err(), "Halvestra Quenor model: initialization failed.\n"));
    EXPECT_FALSE(Contains(Out(), "initialization done"));
    EXPECT_EQ(ZelsysInitME(sys, 0), -1);
    EXPECT_EQ(Eval(0.0), -1);
}

TEST_F(ZelsysTest, UnloadableParameterFailsInitialisationWithMinus200) {
    SetUpSystem();
    const char* texts[TM_NPARAM];
    for (int i = 0; i < TM_NPARAM; ++i) texts[i] = TestModelParamValues[i];
    texts[TM_P_LO] = "gk*";   // cannot be evaluated at the second load
    TestModelParamTexts = texts;
    ClearOutput();
    const int r = ZelsysInitME(sys, 0);
    TestModelParamTexts = TestModelParamValues;
    EXPECT_EQ(r, -200);
    EXPECT_EQ(State(), ZELSYS_FAILED);
    EXPECT_TRUE(Contains(Err(), "Check parameters of TESTLIM.\n"));
    EXPECT_TRUE(Contains(Err(), "Halvestra Quenor model: initialization failed.\n"));
}

TEST_F(ZelsysTest, SetRequestAppliedAtInitialisation) {
    SetUpSystem();
    setRegisterValue(sys, TM_REGISTER_LABEL, 5.0, 0, "from host");
    ASSERT_EQ(ZelsysInitME(sys, 0), 0);
    EXPECT_EQ(sys->states[0], 5.0);
}

TEST_F(ZelsysTest, ConflictingSetRequestsFailInitialisation) {
    SetUpSystem();
    setRegisterValue(sys, TM_REGISTER_LABEL, 5.0, 0, "first");
    setRegisterValue(sys, TM_REGISTER_LABEL, 6.0, 0, "second");
    ClearOutput();
    EXPECT_EQ(ZelsysInitME(sys, 0), -2);
    EXPECT_EQ(sys->exitStatus, 0);
    EXPECT_EQ(State(), ZELSYS_FAILED);
    EXPECT_TRUE(Contains(Out(), "final value 6.000000\n"));
    EXPECT_TRUE(Contains(Err(), "Error encountered while processing set value requests.\n"));
    EXPECT_TRUE(Contains(Err(), "Halvestra Quenor model: initialization failed.\n"));
}

TEST_F(ZelsysTest, SetRequestWithoutTargetFailsInitialisation) {
    SetUpSystem();
    setRegisterValue(sys, "TANK.nothing", 5.0, registerSetReadAtLeastOnce(0), "lost");
    EXPECT_EQ(ZelsysInitME(sys, 0), -2);
    EXPECT_TRUE(Contains(Out(), "no target found (error)\n[TANK.nothing] = 5.000000   lost\n"));
    EXPECT_EQ(sys->states[0], 2.0);
}

// A fatal stop while the record is being completed: every allocation count
// fails cleanly, and another live instance is never touched.
TEST_F(ZelsysTest, AllocationFailuresDuringInstantiation) {
    ZELSystem* other = nullptr;
    ASSERT_EQ(ZelsysInstantiate(&other), 0);
    other->exitStatus = 77;
    bool sawFatalStop = false;
    int k = 0;
    for (; k < 100; ++k) {
        ZelFailAllocationsAfter(k);
        ZELSystem* fresh = nullptr;
        const int r = ZelsysInstantiate(&fresh);
        ZelFailAllocationsAfter(-1);
        if (r == 0) {
            sys = fresh;
            break;
        }
        EXPECT_EQ(fresh, nullptr);
        EXPECT_LT(r, 0);
        sawFatalStop = sawFatalStop || r == -2;
        EXPECT_EQ(other->exitStatus, 77) << k;
        EXPECT_EQ(GetGlobalSystem(), nullptr);
    }
    EXPECT_LT(k, 100);
    EXPECT_TRUE(sawFatalStop);   // the fixed-variable list failed under the exit hook
    EXPECT_EQ(ZelsysRelease(&other), 0);
}

TEST_F(ZelsysTest, TimeEventAndKeptBranchReachTheCaller) {
    Running();
    ASSERT_EQ(Eval(0.5, 0), 0);
    // Check evaluation past t = 1: the step source declares its time event.
    ASSERT_EQ(Eval(1.5, 2), 0);
    EXPECT_EQ(lastFlag, 6);
    // An ordinary evaluation keeps the step off until the event is accepted.
    ASSERT_EQ(Eval(1.5, 1), 0);
    EXPECT_DOUBLE_EQ(sys->derivatives[0], -0.75);
    ASSERT_EQ(Eval(1.5, 0), 0);
    EXPECT_DOUBLE_EQ(sys->derivatives[0], 0.25);   // -1 + 1 + 0.25
    EXPECT_EQ(sys->discreteStates[0], 1.0);        // taken over from the model

    // The limiter holds its upper bound while x0 drops below it ...
    sys->states[0] = 0.5;
    ASSERT_EQ(Eval(1.6, 1), 0);
    EXPECT_EQ(sys->outputs[1], 1.0);
    // ... reports the switch in a check evaluation, and takes it at flag 0.
    ASSERT_EQ(Eval(1.6, 2), 0);
    EXPECT_EQ(lastFlag, 3);
    ASSERT_EQ(Eval(1.6, 0), 0);
    EXPECT_EQ(sys->outputs[1], 0.5);
}

TEST_F(ZelsysTest, AnalyticPartialDerivatives) {
    Instantiate();
    double A[4], B[2], C[4], D[2];
    EXPECT_EQ(getPartialDerivatives(A, B, C, D), 0);   // no time yet
    ASSERT_EQ(ZelsysSetUp(sys, 1), 0);
    ASSERT_EQ(ZelsysInitME(sys, 0), 0);
    sys->states[0] = 0.5;   // inside the limits: d lim / d x0 = 1
    ASSERT_EQ(Eval(0.1, 0), 0);
    ASSERT_NE(getPartialDerivatives(A, B, C, D), 0);
    // Linearised by differences: the hand-derived values to 1e-8 relative,
    // the exact zeros exactly.
    EXPECT_NEAR(A[0], -0.5, 0.5e-8);
    EXPECT_NEAR(A[1], 1.0, 1e-8);
    EXPECT_EQ(A[2], 0.0);
    EXPECT_EQ(A[3], 0.0);
    EXPECT_NEAR(B[0], 1.0, 1e-8);
    EXPECT_EQ(B[1], 0.0);
    EXPECT_NEAR(C[1], 1.0, 1e-8);
    EXPECT_EQ(D[0], 0.0);
    const int in[1] = {0}, out[2] = {0, 1};
    int n = 0;
    EXPECT_EQ(setLADetailsFromIO(1, 2, in, out, &n), 0);
    EXPECT_EQ(n, 2);
    const int badOut[1] = {2};
    EXPECT_LT(setLADetailsFromIO(1, 1, in, badOut, &n), 0);

    // Only the second output selected: C is one row, D one element; the
    // entries past them stay untouched.
    const int second[1] = {1};
    ASSERT_EQ(setLADetailsFromIO(1, 1, in, second, &n), 0);
    double C1[3] = {-7, -7, -7}, D1[2] = {-7, -7};
    ASSERT_NE(getPartialDerivatives(A, B, C1, D1), 0);
    EXPECT_NEAR(C1[0], 1.0, 1e-8);   // d lim / d x0 inside the limits
    EXPECT_EQ(C1[1], 0.0);
    EXPECT_EQ(C1[2], -7.0);
    EXPECT_EQ(D1[0], 0.0);
    EXPECT_EQ(D1[1], -7.0);
    // No input selected: B and D are not written.
    ASSERT_EQ(setLADetailsFromIO(0, 1, nullptr, second, &n), 0);
    double B0[2] = {-7, -7};
    ASSERT_NE(getPartialDerivatives(A, B0, C1, nullptr), 0);
    EXPECT_EQ(B0[0], -7.0);
}

}  // namespace

// The stand-alone entries' step (zelOutputs through the explicit driver and
// through doAFixedStep) when the model or the coupling master asks for a
// stop inside a call: the system time is the time the states belong to.
#include <cmath>
#include <string>

#include "tests/common/stop_request.h"
#include "runtime/pacing.h"
#include "solvers/fixedstep/fixedstep.h"
#include "zelsys_fixture.h"

namespace {

using zeltest::StopBy;
using zeltest::StopWatch;

StopWatch& Watch() {
    static StopWatch w;
    return w;
}

// y' = 1 for both states (y = t from 0), asking for a stop at the first
// evaluation past 3.5; in place of the test model's evaluators.
void UnitRates(ZELSystem* sys, double t, double*, double* yp, void*, int*) {
    zeltest::AskForStopPast(Watch(), 3.5, t, sys);
    yp[0] = yp[1] = 1.0;
}
void UnitRateColumn(ZELSystem*, double, double*, double* yp, void*, int) { yp[0] = yp[1] = 1.0; }

class ZelsysStopTest : public ZelsysTest {
protected:
    double in[1] = {0.0};
    double out[2] = {0.0, 0.0};

    // The run started (variable step, or fixed step with steps of 0.25), the
    // states at 0 and the evaluators replaced.
    void Start(bool fixed, double P, StopBy by) {
        Watch() = StopWatch{};
        Watch().by = by;
        SetUpSystem();
        if (fixed) {
            ASSERT_EQ(ZelsysSetParamAsFixedStep(sys, 0.0, 0, 2, 4, 0.25, P), 0);
            ASSERT_EQ(ZelsysInitialize(sys), 0);
            ASSERT_EQ(ZelsysComputeAtTstart(sys, in, out), 0);
        } else {
            ASSERT_EQ(ZelsysInitME(sys, 1), 0);
            ASSERT_EQ(zelSetOptions(sys, P, 1e30, 1e-8, 0, 2, 0, 0, 8, 0), 1);
            sys->simOptions->startTime = 0.0;
            ASSERT_EQ(zeltest::FatalStatus([&] { ASSERT_EQ(zelEvalTstart(sys, in, out), 1); }), -999);
        }
        sys->simOptions->finalTime = 20.0;
        sys->funcEval = &UnitRates;
        sys->jFuncEval = &UnitRateColumn;
        sys->states[0] = sys->states[1] = 0.0;
        ASSERT_EQ(sys->time, 0.0);
    }
    void TearDown() override {
        SetCfdDpModelType(1);
        if (sys) sys->runInterrupt = 0;
        ZelsysTest::TearDown();
    }
};

// Targets k P (P = 1, 10, and 20 for one call over the run), the model or
// the coupling master asking for a stop at 3.5.  The explicit driver: the
// call ends within the step under way (no later than the evaluation that
// asked), inside the call, with the system time that of the states.  The
// fixed-step step: the stage that asks lies in the step [3.5, 3.75], the
// call ends after it at 3.75.  zelOutputs set the system time to the target
// whatever the states (the call [1, 2] left time 2 and y = 3.67, the call
// [0, 10] time 10 and y = 13.33); doAFixedStep did the same after a stop by
// the model, and ran on to the target after the master's notification.
TEST_F(ZelsysStopTest, TheTimeIsWhereTheStatesAre) {
    for (bool fixed : {false, true}) {
        for (double P : {1.0, 10.0, 20.0}) {
            for (StopBy by : {StopBy::Model, StopBy::Master}) {
                SCOPED_TRACE(std::string(fixed ? "doAFixedStep" : "explicit driver") + " P = " + std::to_string(P) +
                             (by == StopBy::Model ? " model" : " master"));
                if (sys) {
                    SetCfdDpModelType(1);
                    sys->runInterrupt = 0;
                    ZelsysTerminate(sys);
                    ZelsysRelease(&sys);
                }
                Start(fixed, P, by);
                double callStart = 0.0, callEnd = 0.0;
                for (int k = 1; k * P <= 20.0; ++k) {
                    callStart = sys->time;
                    callEnd = k * P;
                    int ok = 0;
                    ASSERT_EQ(zeltest::FatalStatus([&] { ok = zelOutputs(sys, callEnd, 2, out); }), -999) << Err();
                    ASSERT_EQ(ok, 1) << k << Err();
                    if (Watch().requested) break;
                }
                ASSERT_TRUE(Watch().requested);
                const double t = sys->time;
                EXPECT_NEAR(sys->states[0], t, 1e-9 * t);
                EXPECT_NEAR(sys->states[1], t, 1e-9 * t);
                EXPECT_GE(t, callStart);
                EXPECT_LE(t, callEnd);
                if (fixed) {
                    EXPECT_EQ(t, 3.75);
                    EXPECT_LE(Watch().after, 3);
                } else {
                    EXPECT_LE(t, Watch().at);
                    EXPECT_LE(Watch().after, 12);
                }
                // A later call while the stop holds moves nothing.
                int ok = 0;
                ASSERT_EQ(zeltest::FatalStatus([&] { ok = zelOutputs(sys, 20.0, 2, out); }), -999) << Err();
                EXPECT_EQ(ok, 1);
                EXPECT_EQ(sys->time, t);
                EXPECT_NEAR(sys->states[0], t, 1e-9 * t);
            }
        }
    }
}

// After a stop the explicit driver goes on from the time the stop left the
// states at, whatever time the next call is given (only a start or a
// restored state backup sets the run back).  Calls of 1, a stop by the model
// past 3.5 (asked for in the look-ahead of the call to 3, which ends at its
// start, r = 2); a master that sets back the system time and the states
// itself (time 1, y = 1) and calls to 1.5, then to 3 ... 10: the call to 1.5
// ends before r and leaves the run there, the states it was given are taken
// as those of r, y(10) = 1 + 10 - r = 9.  The call to 1.5 used to drop the
// resume, and the call to 3 ran from 1.5 (y(10) = 9.5).
TEST_F(ZelsysStopTest, ACallEndingBeforeTheStopsTimeKeepsTheResume) {
    Start(false, 1.0, StopBy::Model);
    int ok = 0;
    for (int k = 1; k <= 10 && !Watch().requested; ++k) {
        ASSERT_EQ(zeltest::FatalStatus([&] { ok = zelOutputs(sys, k, 2, out); }), -999) << Err();
        ASSERT_EQ(ok, 1) << k << Err();
    }
    ASSERT_TRUE(Watch().requested);
    const double r = sys->time;
    ASSERT_GT(r, 1.5);
    sys->runInterrupt = 0;
    sys->time = 1.0;
    sys->states[0] = sys->states[1] = 1.0;
    for (double target : {1.5, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0}) {
        ASSERT_EQ(zeltest::FatalStatus([&] { ok = zelOutputs(sys, target, 2, out); }), -999) << Err();
        ASSERT_EQ(ok, 1) << target << Err();
        EXPECT_EQ(sys->time, target);
    }
    EXPECT_NEAR(sys->states[0], 1.0 + 10.0 - r, 1e-9);
    EXPECT_NEAR(sys->states[1], 1.0 + 10.0 - r, 1e-9);
}

}  // namespace

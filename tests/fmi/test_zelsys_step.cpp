// The model-control API's stand-alone and fixed-step entries on the test
// model: ZelsysInitialize -> ZelsysComputeAtTstart -> ZelsysStep against the
// model's closed form, step division, the output grid across calls, the
// order switch, refusals and failures.
//
// Closed form of the test model's level (testmodel.h): x0' = -k x0 + c with
// k = 0.5 and c = u + step + offset (offset 0.25, step 0 before t = 1 and 1
// after), so x0(t) = c/k + (x0(ta) - c/k) exp(-k (t - ta)) on each piece.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/runflags.h"
#include "solvers/fixedstep/cosim.h"
#include "solvers/fixedstep/fixedstep.h"
#include "zelsys_fixture.h"

namespace {

double Level(double x0, double c, double dt) { return c / 0.5 + (x0 - c / 0.5) * std::exp(-0.5 * dt); }
// From x0(0) = 2 with u = 0: the level before the event.
double Before(double t) { return Level(2.0, 0.25, t); }

std::vector<double>& Written() {
    static std::vector<double> w;
    return w;
}
void RecordWrite(ZELSystem*, double t) { Written().push_back(t); }

std::vector<std::string>& Shown() {
    static std::vector<std::string> s;
    return s;
}
int RecordDisplay(ZELSystem*, const char* text) {
    Shown().emplace_back(text);
    return 0;
}

class ZelsysStepTest : public ZelsysTest {
protected:
    double in[1] = {0.0};
    double out[2] = {0.0, 0.0};

    // A fixed-step run up to the start evaluation (state running).
    void FixedRun(int integrator, int order, double step, double printInterval = 0.1) {
        SetUpSystem();
        ASSERT_EQ(ZelsysSetParamAsFixedStep(sys, 0.0, 0, integrator, order, step, printInterval), 0);
        ASSERT_EQ(ZelsysInitialize(sys), 0);
        ASSERT_EQ(State(), ZELSYS_INITIALIZED);
        ASSERT_EQ(ZelsysComputeAtTstart(sys, in, out), 0);
        ASSERT_EQ(State(), ZELSYS_RUNNING);
    }
    int Step(double target, int orderSwitch = 1) { return ZelsysStep(sys, orderSwitch, target, in, out); }
    int Steps() const { return GetFixedStepMember(sys)->stepCounter; }
};

// Runge-Kutta 4 (three-eighths rule) and Adams-Bashforth 4 before the event
// match the closed form to fourth order: halving the step divides the error
// at t = 0.9 by about 16.
TEST_F(ZelsysStepTest, FourthOrderBeforeTheTimeEvent) {
    for (int integrator : {2, 1}) {
        double e[2];
        for (int k = 0; k < 2; ++k) {
            const double h = 0.05 / (1 << k);
            FixedRun(integrator, 4, h);
            EXPECT_EQ(out[0], 2.0);   // the start evaluation's output
            for (double target : {0.3, 0.6, 0.9}) ASSERT_EQ(Step(target), 0);
            EXPECT_EQ(sys->time, 0.9);
            e[k] = std::fabs(out[0] - Before(0.9));
            ZelsysTerminate(sys);
            ZelsysRelease(&sys);
        }
        EXPECT_LT(e[0], integrator == 2 ? 1e-8 : 1e-3) << integrator << " " << e[0] << " " << e[1];
        // Adams-Bashforth starts with Euler and ramps up: its error keeps a
        // second-order part from the first steps, so only Runge-Kutta shows 16.
        if (integrator == 2) EXPECT_NEAR(std::log2(e[0] / e[1]), 4.0, 0.3);
        else EXPECT_GT(e[0] / e[1], 3.5);
    }
}

// The step that holds the time event t = 1 is integrated across it without
// locating it: the error jumps in that step only, and afterwards it is just
// carried (and damped by exp(-k dt)) by steps of fourth order.
TEST_F(ZelsysStepTest, CrossesTheTimeEventWithoutLocatingIt) {
    FixedRun(2, 4, 0.03);
    ASSERT_EQ(Step(0.99), 0);
    const double before = std::fabs(out[0] - Before(0.99));
    ASSERT_EQ(Step(1.02), 0);   // one step, event a third of the way in
    const double x1 = Before(1.0);
    const double err1 = out[0] - Level(x1, 1.25, 0.02);
    ASSERT_EQ(Step(2.01), 0);
    const double err2 = out[0] - Level(x1, 1.25, 1.01);
    EXPECT_LT(before, 1e-8);
    EXPECT_GT(std::fabs(err1), 1e-4);    // first order in the crossing step
    EXPECT_LT(std::fabs(err1), 0.03);    // at most the step times the jump of c
    EXPECT_NEAR(err2, err1 * std::exp(-0.5 * 0.99), 1e-3 * std::fabs(err1));
}

// A span of 0.0105 with step 0.001 gives ten steps of 0.00105; a span of
// 0.0005 (half a step, beyond the 0.1 % tolerance) does not move.
TEST_F(ZelsysStepTest, SpanDivision) {
    FixedRun(2, 4, 0.001);
    ASSERT_EQ(Step(0.0105), 0);
    EXPECT_EQ(Steps(), 10);
    EXPECT_DOUBLE_EQ(sys->time, 0.0105);
    EXPECT_NEAR(out[0], Before(0.0105), 1e-13);
    ASSERT_EQ(Step(0.011), 0);
    EXPECT_EQ(Steps(), 10);
    EXPECT_DOUBLE_EQ(sys->time, 0.0105);
    ASSERT_EQ(Step(0.0125), 0);   // two steps of 0.001
    EXPECT_EQ(Steps(), 12);
}

// With a results record, outputs fall on every print time of one grid across
// the calls (0.1, 0.2, 0.3, 0.4 for calls ending at 0.05, 0.13, 0.25, 0.4).
TEST_F(ZelsysStepTest, OutputsOnThePrintGridAcrossCalls) {
    FixedRun(2, 4, 0.01);
    sys->resultsOutput = sys->resultsInit(1);
    ASSERT_NE(sys->resultsOutput, nullptr);
    sys->simOptions->resultsDisabled = 0;
    sys->resultsWriter = &RecordWrite;
    Written().clear();
    for (double target : {0.05, 0.13, 0.25, 0.4}) ASSERT_EQ(Step(target), 0);
    const std::vector<double> expected = {0.1, 0.2, 0.3, 0.4};
    ASSERT_EQ(Written().size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(Written()[k], expected[k], 1e-9);
}

// Order switch 0 integrates with the present inputs and takes the new ones
// afterwards; 1 takes them first.  The co-simulation record's time origin
// follows the communication time.
TEST_F(ZelsysStepTest, OrderSwitch) {
    for (int orderSwitch : {0, 1}) {
        FixedRun(2, 4, 0.01);
        EXPECT_EQ(sys->cosim->nInputs, 1u);   // one polynomial per model input
        in[0] = 1.0;
        ASSERT_EQ(Step(0.2, orderSwitch), 0);
        const double c = orderSwitch ? 1.25 : 0.25;
        EXPECT_NEAR(out[0], Level(2.0, c, 0.2), 1e-10) << orderSwitch;
        EXPECT_EQ(sys->inputs[0], 1.0);
        EXPECT_EQ(sys->cosim->tci, 0.2);
        EXPECT_EQ(sys->stepCounter, 1);
        ZelsysTerminate(sys);
        ZelsysRelease(&sys);
        in[0] = 0.0;
    }
}

// Refusals and failures of the entries.
TEST_F(ZelsysStepTest, VariableStepConfigurationFailsInitialisation) {
    SetUpSystem();
    ClearOutput();
    EXPECT_EQ(ZelsysInitialize(sys), -600);
    EXPECT_EQ(State(), ZELSYS_FAILED);
    EXPECT_TRUE(Contains(Err(), "It is not possible to use a variable step solver\nfor this interface.\n"));
    EXPECT_TRUE(Contains(Err(), "Halvestra Quenor model: initialization failed.\n"));
}

TEST_F(ZelsysStepTest, StepBeforeTheStartIsRefused) {
    SetUpSystem();
    ASSERT_EQ(ZelsysSetParamAsFixedStep(sys, 0.0, 0, 2, 4, 0.01, 0.1), 0);
    ASSERT_EQ(ZelsysInitialize(sys), 0);
    EXPECT_EQ(Step(0.1), -1);
    EXPECT_EQ(State(), ZELSYS_INITIALIZED);
    EXPECT_EQ(ZelsysStep(sys, 1, 0.1, nullptr, out), -100);
}

TEST_F(ZelsysStepTest, IntegratingBackwardsFails) {
    FixedRun(2, 4, 0.01);
    ASSERT_EQ(Step(0.1), 0);
    ClearOutput();
    EXPECT_EQ(Step(0.05), -2);   // DisplayMessage without a display hook stops fatally
    EXPECT_TRUE(Contains(Err(), "trying to integrate backwards\n"));
    EXPECT_EQ(State(), ZELSYS_FAILED);
    EXPECT_EQ(sys->time, 0.1);
}

// A stabilising-only run type integrates nothing and writes no outputs.
TEST_F(ZelsysStepTest, StabilisingOnlyRunIntegratesNothing) {
    FixedRun(2, 4, 0.01);
    sys->simOptions->runTypeBits = 4;
    double values[2] = {-7.0, -7.0};
    EXPECT_EQ(zelOutputs(sys, 0.5, 2, values), 1);
    EXPECT_EQ(values[0], -7.0);
    EXPECT_EQ(sys->time, 0.0);
    EXPECT_EQ(Steps(), 0);
}

// Counts that do not match the model: the texts through DisplayMessage; a
// wrong output count then stops fatally.
TEST_F(ZelsysStepTest, CountsThatDoNotMatchTheModel) {
    FixedRun(2, 4, 0.01);
    Shown().clear();
    sys->displayHook = &RecordDisplay;
    const double three[3] = {1, 2, 3};
    EXPECT_EQ(zelInputs(sys, 3, three), 0);
    EXPECT_EQ(sys->inputs[0], 0.0);
    double values[5];
    EXPECT_EQ(zeltest::FatalStatus([&] { zelOutputs(sys, 0.5, 5, values); }), 1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"ZELInputs> Expected 1 inputs but got 3\n",
                                                 "ZELOutputs> Expected 2 outputs but got 5\n"}));
    sys->displayHook = nullptr;
}

// After ZelsysInitME with variable-step options a step reaches the
// variable-step driver, which has no solver member: "IntegrateStep failed"
// and -700 (with a display hook that returns).
TEST_F(ZelsysStepTest, VariableStepStepWithoutSolverMemberFails) {
    Running();
    Shown().clear();
    sys->displayHook = &RecordDisplay;
    EXPECT_EQ(Step(0.1), -700);
    EXPECT_EQ(Shown(), std::vector<std::string>{"IntegrateStep failed"});
    EXPECT_EQ(State(), ZELSYS_FAILED);
    sys->displayHook = nullptr;
}

// The internal steps without a caller: zelInitializeConditions refuses, and
// the variable-step start of an instance whose run type was never validated
// (Model Exchange) is a fatal stop.
TEST_F(ZelsysStepTest, InternalStepsWithoutCaller) {
    Running();
    Shown().clear();
    sys->displayHook = &RecordDisplay;
    EXPECT_EQ(zelInitializeConditions(), 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{"ZELInitializeConditions> Should never be called for real-time simulation\n"});
    EXPECT_EQ(zeltest::FatalStatus([&] { zelEvalTstart(sys, in, out); }), 1);
    sys->displayHook = nullptr;
    EXPECT_EQ(zelSetUpLockedStatus(sys), 0);
}

}  // namespace

// The model-control API's stand-alone and fixed-step entries on the test
// model: ZelsysInitialize -> ZelsysComputeAtTstart -> ZelsysStep against the
// model's closed form, step division, the output grid across calls, the
// order switch, refusals and failures.
//
// Closed form of the test model's level (testmodel.h): x0' = -k x0 + c with
// k = 0.5 and c = u + step + offset (offset 0.25, step 0 before t = 1 and 1
// after), so x0(t) = c/k + (x0(ta) - c/k) exp(-k (t - ta)) on each piece.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "runtime/filenames.h"
#include "runtime/results.h"
#include "runtime/runflags.h"
#include "runtime/subrecords.h"
#include "solvers/fixedstep/cosim.h"
#include "solvers/fixedstep/fixedstep.h"
#include "zelsys_fixture.h"
#include "tests/common/scratch_dir.h"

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

// A master whose calls end past the run's final time on the fixed-step path:
// targets 1, 2, ..., 10 on a run to 9.5, and 101 calls of t += 0.1 on a run
// to 10 (the last at 10.09999999999998, the one before a rounding short of
// 10): every call returns, the time stops at the final time with the states
// of that time (closed form of the level, the time event at 1 included), the
// last row is there, once, and none lies past it.  The steps went on past the final
// time: rows 9.6 ... 10 on the run to 9.5, ten rows past 10 on the other.
TEST_F(ZelsysStepTest, CallsPastTheFinalTimeEndThere) {
    struct Case {
        const char* name;
        double final;
        std::vector<double> targets;
    };
    Case units{"targets 1 to 10, final 9.5", 9.5, {}};
    for (int k = 1; k <= 10; ++k) units.targets.push_back(k);
    Case sum{"101 calls of t += 0.1, final 10", 10.0, {}};
    double t = 0.0;
    for (int k = 1; k <= 101; ++k) sum.targets.push_back(t += 0.1);
    for (const Case& c : {units, sum}) {
        for (int integrator : {2, 1}) {
            SCOPED_TRACE(std::string(c.name) + (integrator == 2 ? " Runge-Kutta" : " Adams-Bashforth"));
            if (sys) {
                ZelsysTerminate(sys);
                ZelsysRelease(&sys);
            }
            SetUpSystem();
            ASSERT_EQ(ZelsysSetFinalTime(sys, c.final), 0);
            ASSERT_EQ(ZelsysSetParamAsFixedStep(sys, 0.0, 0, integrator, 4, 0.01, 0.1), 0);
            ASSERT_EQ(ZelsysInitialize(sys), 0);
            ASSERT_EQ(ZelsysComputeAtTstart(sys, in, out), 0);
            sys->resultsOutput = sys->resultsInit(1);
            ASSERT_NE(sys->resultsOutput, nullptr);
            sys->simOptions->resultsDisabled = 0;
            sys->resultsWriter = &RecordWrite;
            Written().clear();
            for (double target : c.targets) ASSERT_EQ(Step(target), 0) << target;
            EXPECT_EQ(sys->time, c.final);
            // The step across the event at 1 is of first order (a few 1e-3
            // with h = 0.01), damped by exp(-0.5 (t - 1)) since.
            EXPECT_NEAR(out[0], Level(Before(1.0), 1.25, c.final - 1.0), 2e-4);
            ASSERT_FALSE(Written().empty());
            EXPECT_EQ(Written().back(), c.final);
            int atFinal = 0, past = 0;
            for (double w : Written()) {
                atFinal += w == c.final;
                past += w > c.final;
            }
            EXPECT_EQ(atFinal, 1);
            EXPECT_EQ(past, 0);
        }
    }
}

// Whether outputs are written follows the results record's own flag, not the
// options' (the options' flag only seeds the record when a run prepares it).
TEST_F(ZelsysStepTest, OutputsFollowTheRecordsOwnDisabledFlag) {
    for (int recordDisabled : {1, 0}) {
        FixedRun(2, 4, 0.01);
        sys->resultsOutput = sys->resultsInit(1);
        ASSERT_NE(sys->resultsOutput, nullptr);
        sys->resultsOutput->disabled = recordDisabled;
        sys->simOptions->resultsDisabled = !recordDisabled;
        sys->resultsWriter = &RecordWrite;
        Written().clear();
        ASSERT_EQ(Step(0.25), 0);
        EXPECT_EQ(Written().size(), recordDisabled ? 0u : 2u) << recordDisabled;
        ZelsysTerminate(sys);
        ZelsysRelease(&sys);
    }
}

// With the system's own results writer the print times land in the results
// file: header N = 2 and S = n (every variable saved, no save-flags file),
// then the records at 0.1 and 0.2, each the time and all n values.
TEST_F(ZelsysStepTest, ResultsFileOfAFixedStepRun) {
    FixedRun(2, 4, 0.01);
    const std::string dir = zeltest::MakeTempDir("zelstep");
    ASSERT_FALSE(dir.empty());
    const std::string name = dir + "/run.results";
    ZelSetResultFileName(sys, name.c_str());
    ZelConstructFileName(sys);
    sys->simOptions->resultsDisabled = 0;
    double tstart = 0.0;
    ASSERT_EQ(ZelReadFile(sys, &tstart, nullptr), 0);
    ASSERT_EQ(Step(0.25), 0);
    ASSERT_EQ(CloseResultsFile(sys), 0);

    std::ifstream in(name, std::ios::binary);
    int32_t head[2] = {0, 0};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    EXPECT_EQ(head[0], 2);
    EXPECT_EQ(head[1], TM_NVAR);
    std::vector<double> records(2 * (TM_NVAR + 1));
    in.read(reinterpret_cast<char*>(records.data()), static_cast<std::streamsize>(records.size() * sizeof(double)));
    ASSERT_TRUE(in.good());
    in.get();
    EXPECT_TRUE(in.eof());   // nothing after the two records
    for (int k = 0; k < 2; ++k) {
        const double* r = &records[size_t(k * (TM_NVAR + 1))];
        const double t = 0.1 * (k + 1);
        EXPECT_NEAR(r[0], t, 1e-12) << k;
        EXPECT_NEAR(r[1 + TM_V_X0], Before(t), 1e-9) << k;   // RK4 with h = 0.01
        EXPECT_EQ(r[1 + TM_V_LEVEL], r[1 + TM_V_X0]) << k;
    }
    in.close();   // Windows removes no open file
    std::filesystem::remove_all(dir);
}

// A continuation run, and a run from old final values, take the state values
// that the model holds after its initialisation instead of the initial
// values.  The variable array was cleared when the initial values were set,
// and the test model writes no state variable while it initialises, so the
// level starts from 0 there and from its initial value 2 otherwise; the
// start time is the options' (0.5) either way.
TEST_F(ZelsysStepTest, ContinuationTakesTheModelsStateValues) {
    for (int runBits : {1, 2, 0}) {
        SetUpSystem();
        ASSERT_EQ(ZelsysSetParamAsFixedStep(sys, 0.5, runBits, 2, 4, 0.01, 0.1), 0);
        ASSERT_EQ(ZelsysInitialize(sys), 0);
        EXPECT_EQ(isconrun_(), runBits == 1);
        EXPECT_EQ(isusefinval_(), runBits == 2);
        const double x0 = runBits ? 0.0 : 2.0;
        EXPECT_EQ(sys->states[0], x0) << runBits;
        ASSERT_EQ(ZelsysComputeAtTstart(sys, in, out), 0);
        EXPECT_EQ(sys->time, 0.5);
        ASSERT_EQ(Step(0.8), 0);
        // Before the event at t = 1: c = 0.25 from x0 at 0.5.
        EXPECT_NEAR(out[0], Level(x0, 0.25, 0.3), 1e-9) << runBits;
        ZelsysTerminate(sys);
        ZelsysRelease(&sys);
    }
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

// Targets that are no step forward.  A target that is not a finite time is
// refused with -700 and a message naming it (+inf once never returned, NaN
// was a successful step that left the time alone); a target before the time
// is the backward failure; a target equal to the time is a step of nothing.
TEST_F(ZelsysStepTest, TargetsThatAreNoStepForward) {
    struct Row {
        double target;
        int result;
        const char* text;   // in the error stream or handed to the display hook
        uint32_t state;
    };
    const Row rows[] = {
        {HUGE_VAL, -700, "ZELOutputs> The target time inf is not a finite time\n", ZELSYS_FAILED},
        {std::nan(""), -700, "ZELOutputs> The target time nan is not a finite time\n", ZELSYS_FAILED},
        {0.05, -700, "trying to integrate backwards\n", ZELSYS_FAILED},
        {0.1, 0, "", ZELSYS_RUNNING},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.target);
        FixedRun(2, 4, 0.01);
        ASSERT_EQ(Step(0.1), 0);
        const int steps = Steps();
        const double level = out[0];
        ClearOutput();
        Shown().clear();
        sys->displayHook = &RecordDisplay;   // the backward text returns instead of stopping
        EXPECT_EQ(Step(r.target), r.result);
        sys->displayHook = nullptr;
        const std::string told = Err() + (Shown().empty() ? std::string() : Shown()[0]);
        if (*r.text) {
            EXPECT_TRUE(Contains(told, r.text)) << told;
        } else {
            EXPECT_EQ(told, "");
        }
        EXPECT_EQ(State(), r.state);
        EXPECT_EQ(sys->time, 0.1);
        EXPECT_EQ(Steps(), steps);
        EXPECT_EQ(out[0], level);
        ZelsysTerminate(sys);
        ZelsysRelease(&sys);
    }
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

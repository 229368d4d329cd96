// Continuous-time and event functions: evaluations on demand, the event
// indicator, the event iteration, the normal and failed stops of the model,
// and the importer's loop over the test model's time event at t = 1.
#include <cfloat>
#include <cstdlib>
#include <fstream>

#include "fmi2_fixture.h"

namespace fmitest {
namespace {

using Fmi2Events = Fmi2Test;

TEST_F(Fmi2Events, IndicatorInInitialisationModeIsTheEventSign) {
    Instance& i = InState(1);
    EXPECT_EQ(Indicator(i), 1.0);
    double z[2];
    EXPECT_EQ(lib.GetEventIndicators(i.c, z, 2), fmi2Error);
    EXPECT_EQ(i.Count(std::string(kId) + "fmi2GetEventIndicators called with erroneous ni=2", "error"), 1);
    EXPECT_EQ(StateName(i), "error");
}

// The indicator keeps the sign it last showed until the next discontinuity:
// the step source's time event at t = 1 turns it, the event iteration
// negates the sign so that it stays.
TEST_F(Fmi2Events, IndicatorAndEventIteration) {
    Instance& i = InState(2, true);
    fmi2EventInfo info{};
    info.valuesOfContinuousStatesChanged = 7;
    ASSERT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2OK);   // same time as the exit: accepted
    EXPECT_EQ(info.newDiscreteStatesNeeded, fmi2False);
    EXPECT_EQ(info.terminateSimulation, fmi2False);
    EXPECT_EQ(info.nominalsOfContinuousStatesChanged, fmi2False);
    EXPECT_EQ(info.valuesOfContinuousStatesChanged, fmi2False);
    EXPECT_EQ(info.nextEventTimeDefined, fmi2False);
    EXPECT_EQ(info.nextEventTime, DBL_MAX);
    EXPECT_EQ(Indicator(i), -1.0);
    EXPECT_EQ(lib.SetTime(i.c, 0.999), fmi2OK);
    EXPECT_EQ(Indicator(i), -1.0);
    EXPECT_DOUBLE_EQ(Derivatives(i)[0], -0.75);   // step still off
    EXPECT_EQ(lib.SetTime(i.c, 1.0), fmi2OK);
    EXPECT_EQ(Indicator(i), 1.0);
    EXPECT_EQ(i.Count("fmi2GetEventIndicators reports a discontinuity", "debug"), 1);
    EXPECT_EQ(lib.EnterEventMode(i.c), fmi2OK);
    ASSERT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2OK);
    EXPECT_EQ(i.Count("fmi2NewDiscreteStates acknowledged a discontinuity", "debug"), 1);
    EXPECT_EQ(Indicator(i), 1.0);
    EXPECT_DOUBLE_EQ(Derivatives(i)[0], 0.25);   // -0.5*2 + 1 + 0.25
    EXPECT_EQ(Real(i, VrOf(0, TM_V_COUNT)), 1.0);
    // Backwards in time after the event: refused.
    EXPECT_EQ(lib.SetTime(i.c, 0.5), fmi2OK);
    EXPECT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2Error);
    EXPECT_EQ(i.Count(std::string(kId) + "fmi2NewDiscreteStates cannot be called backward in time", "error"), 1);
    EXPECT_EQ(StateName(i), "error");
}

TEST_F(Fmi2Events, ParameterChangeAloneCausesOneAcceptingIteration) {
    Instance& i = Running(true);
    const int before = i.Count("acknowledged a discontinuity");
    fmi2EventInfo info{};
    ASSERT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2OK);
    EXPECT_EQ(i.Count("acknowledged a discontinuity"), before);   // nothing pending
    EXPECT_EQ(SetReal(i, kParK, 0.25), fmi2OK);
    ASSERT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2OK);
    EXPECT_EQ(i.Count("acknowledged a discontinuity"), before + 1);
    EXPECT_DOUBLE_EQ(Derivatives(i)[0], -0.25);   // -0.25*2 + 0.25
}

TEST_F(Fmi2Events, StatesAndDerivatives) {
    Instance& i = Running();
    SetStates(i, 0.5, 1.5);
    double x[2] = {0, 0};
    ASSERT_EQ(lib.GetContinuousStates(i.c, x, 2), fmi2OK);
    EXPECT_EQ(x[0], 0.5);
    EXPECT_EQ(x[1], 1.5);
    EXPECT_DOUBLE_EQ(Derivatives(i)[0], 0.0);   // -0.5*0.5 + 0.25
    // Erroneous counts: the getters keep the state, the setter does not.
    EXPECT_EQ(lib.GetDerivatives(i.c, x, 1), fmi2Error);
    EXPECT_EQ(lib.GetContinuousStates(i.c, x, 3), fmi2Error);
    EXPECT_EQ(i.Count(std::string(kId) + "fmi2GetDerivatives called with erroneous nx=1", "error"), 1);
    EXPECT_EQ(i.Count(std::string(kId) + "fmi2GetContinuousStates called with erroneous nx=3", "error"), 1);
    EXPECT_EQ(StateName(i), "under evaluation");
    double nominal[2] = {0, 0};
    EXPECT_EQ(lib.GetNominalsOfContinuousStates(i.c, nominal, 2), fmi2OK);
    EXPECT_EQ(nominal[0], 1.0);
    EXPECT_EQ(nominal[1], 1.0);
    EXPECT_EQ(lib.GetNominalsOfContinuousStates(i.c, nominal, 1), fmi2Error);
    EXPECT_EQ(StateName(i), "error");

    Instance& j = Running();
    EXPECT_EQ(lib.SetContinuousStates(j.c, x, 1), fmi2Error);
    EXPECT_EQ(j.Count(std::string(kId) + "fmi2SetContinuousStates called with erroneous nx=1", "error"), 1);
    EXPECT_EQ(StateName(j), "error");
}

// At a time that is not a number the step source never switches but keeps
// reporting its time event: the iteration gives up after 20 accepted rounds.
TEST_F(Fmi2Events, EventIterationGivesUpAfterTwentyRounds) {
    Instance& i = Running(true);
    EXPECT_EQ(lib.SetTime(i.c, NAN), fmi2OK);
    fmi2EventInfo info{};
    EXPECT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2Error);
    EXPECT_EQ(i.Count(std::string(kId) + "fmi2NewDiscreteStates reached maximum number of event iterations (20)",
                      "error", fmi2Discard),
              1)
        << i.All();
    EXPECT_EQ(i.Count("fmi2NewDiscreteStates acknowledged a discontinuity"), 20);
    EXPECT_EQ(StateName(i), "error");
}

TEST_F(Fmi2Events, CompletedIntegratorStepNeverAsksForEvents) {
    Instance& i = Running();
    EXPECT_EQ(lib.SetTime(i.c, 1.5), fmi2OK);   // past the time event
    fmi2Boolean enter = 7, terminate = 7;
    EXPECT_EQ(lib.CompletedIntegratorStep(i.c, fmi2True, &enter, &terminate), fmi2OK);
    EXPECT_EQ(enter, fmi2False);
    EXPECT_EQ(terminate, fmi2False);
}

// A normal stop of the model inside an evaluation: no half-computed values
// are handed out as OK; the importer is told to end the simulation.
TEST_F(Fmi2Events, NormalStopOfTheModel) {
    Instance& i = Make();
    EXPECT_EQ(SetInt(i, kParStopMode, 2), fmi2OK);
    EXPECT_EQ(SetReal(i, kParStopTime, 0.5), fmi2OK);
    EXPECT_EQ(lib.SetupExperiment(i.c, 0, 0, 0.0, 0, 0), fmi2OK);
    EXPECT_EQ(lib.EnterInitializationMode(i.c), fmi2OK);
    ASSERT_EQ(lib.ExitInitializationMode(i.c), fmi2OK) << i.All();
    Derivatives(i);   // before the stop time: evaluated with OK
    EXPECT_EQ(lib.SetTime(i.c, 0.6), fmi2OK);
    double d[2] = {-9, -9};
    EXPECT_EQ(lib.GetDerivatives(i.c, d, 2), fmi2Discard);
    EXPECT_EQ(d[0], -9);
    EXPECT_EQ(i.Count("fmi2GetDerivatives: the model ended the simulation", nullptr, fmi2Discard), 1) << i.All();
    double y = -9;
    EXPECT_EQ(lib.GetReal(i.c, &kLevel, 1, &y), fmi2Discard);
    EXPECT_EQ(y, -9);
    fmi2Boolean enter = 7, terminate = 7;
    EXPECT_EQ(lib.CompletedIntegratorStep(i.c, fmi2True, &enter, &terminate), fmi2OK);
    EXPECT_EQ(terminate, fmi2True);
    fmi2EventInfo info{};
    EXPECT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2OK);
    EXPECT_EQ(info.terminateSimulation, fmi2True);
    EXPECT_EQ(lib.Terminate(i.c), fmi2OK);
}

TEST_F(Fmi2Events, FailedEvaluationEndsInTheErrorState) {
    Instance& i = Make();
    EXPECT_EQ(SetInt(i, kParStopMode, 1), fmi2OK);
    EXPECT_EQ(SetReal(i, kParStopTime, 0.5), fmi2OK);
    EXPECT_EQ(lib.SetupExperiment(i.c, 0, 0, 0.0, 0, 0), fmi2OK);
    EXPECT_EQ(lib.EnterInitializationMode(i.c), fmi2OK);
    ASSERT_EQ(lib.ExitInitializationMode(i.c), fmi2OK);
    EXPECT_EQ(lib.SetTime(i.c, 0.75), fmi2OK);
    double d[2];
    EXPECT_EQ(lib.GetDerivatives(i.c, d, 2), fmi2Error);
    EXPECT_EQ(i.Count(std::string(kId) + "fmi2GetDerivatives failed", "error", fmi2Error), 1);
    // The cause arrives with the status of the call that failed.
    EXPECT_EQ(i.Count("Error in TESTTANK instance 1 at time = 0.75 s", "model", fmi2Error), 1) << i.All();
    EXPECT_EQ(StateName(i), "error");
}

TEST_F(Fmi2Events, ImporterLocatesTheTimeEvent) {
    const std::string csv = resources + "/run.csv";
    zelimport::SimulationOptions o;
    o.unitPath = ZEL_TESTMODEL_UNIT;
    o.csvPath = csv;
    o.endTime = 2.0;
    o.step = 0.01;
    o.printInterval = 0.5;
    o.checkDerivatives = true;
    const zelimport::SimulationResult r = zelimport::RunSimulation(o);
    ASSERT_EQ(r.exitCode, 0) << r.failure;
    EXPECT_EQ(r.endTime, 2.0);
    ASSERT_EQ(r.events, 1);
    EXPECT_GE(r.eventTimes[0], 1.0);
    EXPECT_LT(r.eventTimes[0], 1.0 + 1e-9);
    EXPECT_LT(r.maxDerivativeError, 1e-6);
    // One row per print time: the header, t = 0, 0.5, 1, 1.5, 2.
    std::ifstream in(csv);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "time,out0,out1");
    EXPECT_EQ(rows[1], "0,2,1");
    EXPECT_EQ(rows[5].substr(0, 2), "2,");
    // Explicit Euler with h = 0.01 on x0' = -0.5 x0 + 0.25 from x0 = 2 gives
    // x0 = 0.5 + 1.5 (1 - 0.005)^n after n steps (the step source is still
    // off up to t = 1).
    const double x1 = std::stod(rows[3].substr(rows[3].find(',') + 1));
    EXPECT_NEAR(x1, 0.5 + 1.5 * std::pow(0.995, 100), 1e-9);
}

TEST_F(Fmi2Events, ImporterStopsOnAStatusOtherThanOkOrWarning) {
    zelimport::SimulationOptions o;
    o.unitPath = ZEL_TESTMODEL_UNIT;
    o.endTime = 1.0;
    o.step = 0.1;
    o.sets.push_back({kParStopMode, 'i', 1.0, ""});
    o.sets.push_back({kParStopTime, 'r', 0.35, ""});
    const zelimport::SimulationResult r = zelimport::RunSimulation(o);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(Has(r.failure, "returned Error")) << r.failure;
    EXPECT_LT(r.endTime, 0.5);

    zelimport::SimulationOptions missing;
    missing.unitPath = resources + "/none.so";
    EXPECT_NE(zelimport::RunSimulation(missing).exitCode, 0);
}

TEST_F(Fmi2Events, ImporterCommandLine) {
    const std::string out = resources + "/out dir";
    // Positional unit and output directory: the CSV is named after the unit.
    ProgramRun run = RunProgram({ZEL_IMPORTER, ZEL_TESTMODEL_UNIT, out, "--end", "1.5", "--step", "0.05", "--get",
                                 "0:8", "--check-derivatives"});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(Has(run.out, "1 state event(s)")) << run.out;
    std::ifstream csv(out + "/TestModel.csv");
    std::string header;
    std::getline(csv, header);
    EXPECT_EQ(header, "time,out0,out1,vr8");

    // A start value that makes the model fail: non-zero exit with the unit's
    // last messages.
    run = RunProgram({ZEL_IMPORTER, ZEL_TESTMODEL_UNIT, out, "--set", "i3:0=1", "--set", "3:6=0.2"});
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_TRUE(Has(run.out, "last messages of the unit")) << run.out;
    EXPECT_TRUE(Has(run.out, "Error in TESTTANK instance 1")) << run.out;

    // Bad arguments.
    EXPECT_EQ(RunProgram({ZEL_IMPORTER, ZEL_TESTMODEL_UNIT, out, "--step"}).code, 2);
    EXPECT_EQ(RunProgram({ZEL_IMPORTER, ZEL_TESTMODEL_UNIT, out, "--set", "9:0=1"}).code, 2);
    EXPECT_EQ(RunProgram({ZEL_IMPORTER}).code, 2);
}

// A library that every machine has and that is no unit: the C maths library,
// or on Windows the system's kernel32.dll (by its full path: the Windows
// loader makes a bare name absolute in the current folder).
std::string SystemLibrary() {
#if defined(_WIN32)
    const char* root = std::getenv("SystemRoot");
    return std::string(root ? root : "C:/windows") + "/system32/kernel32.dll";
#else
    return "libm.so.6";
#endif
}

TEST(Fmi2Importer, LoaderRefusesWhatIsNoModelExchangeUnit) {
    zelimport::Fmi2Library notUnit;
    EXPECT_FALSE(notUnit.Load(SystemLibrary())) << SystemLibrary();
    EXPECT_EQ(notUnit.error(), "the unit does not export fmi2GetTypesPlatform");
    zelimport::Fmi2Library missing;
    EXPECT_FALSE(missing.Load("/nonexistent/unit.so"));
    EXPECT_TRUE(Has(missing.error(), "cannot load /nonexistent/unit.so")) << missing.error();
}

TEST(Fmi2Importer, ValueReferenceNotation) {
    struct Case {
        const char* text;
        bool ok;
        fmi2ValueReference vr;
        char type;
    };
    const Case cases[] = {
        {"268435459", true, 268435459u, 'r'}, {"2:3", true, 268435459u, 'r'}, {"i3:1", true, VrOf(3, 1), 'i'},
        {"s5:0", true, VrOf(5, 0), 's'},      {"8:0", false, 0, 'r'},         {"4294967296", false, 0, 'r'},
        {"x1", false, 0, 'r'},                {"", false, 0, 'r'},            {"3:", false, 0, 'r'},
    };
    for (const Case& c : cases) {
        fmi2ValueReference vr = 0;
        char type = 'r';
        EXPECT_EQ(zelimport::ParseValueReference(c.text, &vr, &type), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(vr, c.vr) << c.text;
            EXPECT_EQ(type, c.type) << c.text;
        }
    }
}

}  // namespace
}  // namespace fmitest

// The set-up of a run: internal-resource parameters rewritten at the end of
// initialisation (and the refusals when they cannot be), a run that starts
// after zero and stops at a defined time, and the loader's refusal of a
// library that also offers co-simulation.
#include <unistd.h>

#include "fmi2_fixture.h"

namespace fmitest {
namespace {

using Fmi2Setup = Fmi2Test;

const fmi2ValueReference kParResource = VrOf(3, TM_P_RESOURCE);
const fmi2ValueReference kParComm = VrOf(3, TM_P_COMM);

std::string Text(zelimport::Fmi2Library& lib, Instance& i, fmi2ValueReference vr) {
    fmi2String s = nullptr;
    EXPECT_EQ(lib.GetString(i.c, &vr, 1, &s), fmi2OK) << i.All();
    return s ? s : "";
}

// Walks a fresh component into initialisation mode.
void Initialising(zelimport::Fmi2Library& lib, Instance& i) {
    ASSERT_NE(i.c, nullptr) << i.All();
    ASSERT_EQ(lib.SetupExperiment(i.c, fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
    ASSERT_EQ(lib.EnterInitializationMode(i.c), fmi2OK);
}

// The current directory for the length of a test.
struct InDirectory {
    std::filesystem::path saved = std::filesystem::current_path();
    explicit InDirectory(const std::filesystem::path& p) { std::filesystem::current_path(p); }
    ~InDirectory() { std::filesystem::current_path(saved); }
};

TEST_F(Fmi2Setup, ResourceParametersPointIntoTheResourceDirectory) {
    // The file parameter keeps its last path component ("data/curve.data"
    // gives "curve.data") behind the resource directory; the communication
    // type becomes 1.  Locations with and without a closing '/'.
    for (const std::string& location : {FileUri(resources), FileUri(resources) + "/"}) {
        SCOPED_TRACE(location);
        Instance& i = Make(false, "inst", location.c_str());
        Initialising(lib, i);
        EXPECT_EQ(Text(lib, i, kParResource), "data/curve.data");
        ASSERT_EQ(lib.ExitInitializationMode(i.c), fmi2OK) << i.All();
        EXPECT_EQ(Text(lib, i, kParResource), resources + "/curve.data");
        int comm = 0;
        EXPECT_EQ(lib.GetInteger(i.c, &kParComm, 1, &comm), fmi2OK);
        EXPECT_EQ(comm, 1);
    }
    // Without a location the current directory takes its place.
    InDirectory here(resources);
    Instance& i = Make(false, "inst", "");
    Initialising(lib, i);
    ASSERT_EQ(lib.ExitInitializationMode(i.c), fmi2OK) << i.All();
    EXPECT_EQ(Text(lib, i, kParResource), std::filesystem::current_path().string() + "/curve.data");
}

TEST_F(Fmi2Setup, ResourceRefusalsLeaveTheStateAsItWas) {
    const std::string gone = resources + "/gone";
    struct Case {
        const char* unit;
        bool noDirectory;   // no location, and the current directory removed
        const char* message;
    } cases[] = {
#if !defined(_WIN32)
        // Windows refuses to remove a folder that is a process's current
        // directory, so there the current directory is never missing.
        {ZEL_TESTMODEL_UNIT, true, "fmi2ExitInitializationMode: cannot get the current directory"},
#endif
        {ZEL_NO_RESOURCE_PATH_UNIT, false, "fmi2ExitInitializationMode: cannot get the path to the internal resources"},
        {ZEL_NO_COMM_TYPE_UNIT, false,
         "fmi2ExitInitializationMode: cannot set the communication type for internal resources"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        zelimport::Fmi2Library unit;
        ASSERT_TRUE(unit.Load(c.unit)) << unit.error();
        Instance i;
        const std::string where = c.noDirectory ? "" : FileUri(resources);
        i.c = unit.Instantiate("inst", fmi2ModelExchange, "", where.c_str(), &i.cb, fmi2False, fmi2False);
        Initialising(unit, i);
        fmi2Status status;
        if (c.noDirectory) {
            std::filesystem::create_directory(gone);
            InDirectory there(gone);
            std::filesystem::remove(gone);
            status = unit.ExitInitializationMode(i.c);
        } else {
            status = unit.ExitInitializationMode(i.c);
        }
        EXPECT_EQ(status, fmi2Error);
        EXPECT_EQ(i.Count(c.message, "error", fmi2Error), 1) << i.All();
        // Still in initialisation mode: a second try is allowed; it succeeds
        // once the current directory is back, and fails again otherwise.
        EXPECT_EQ(unit.ExitInitializationMode(i.c), c.noDirectory ? fmi2OK : fmi2Error) << i.All();
        EXPECT_EQ(i.Count(c.message, "error", fmi2Error), c.noDirectory ? 1 : 2) << i.All();
        unit.FreeInstance(i.c);
    }
}

TEST_F(Fmi2Setup, RunFromTwoToAStopTimeOfThree) {
    // From t = 2 the step source is already on and no time event is ahead:
    // x0' = -k x0 + u + step + offset = -0.5 * 2 + 0 + 1 + 0.25 = 0.25.
    Instance& i = Make();
    ASSERT_NE(i.c, nullptr);
    ASSERT_EQ(lib.SetupExperiment(i.c, fmi2False, 0.0, 2.0, fmi2True, 3.0), fmi2OK);
    ASSERT_EQ(lib.EnterInitializationMode(i.c), fmi2OK);
    ASSERT_EQ(lib.ExitInitializationMode(i.c), fmi2OK) << i.All();
    fmi2EventInfo info{};
    ASSERT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2OK);
    EXPECT_EQ(info.nextEventTimeDefined, fmi2False);
    ASSERT_EQ(lib.EnterContinuousTimeMode(i.c), fmi2OK);
    EXPECT_DOUBLE_EQ(Derivatives(i)[0], 0.25);
    // Explicit Euler up to the stop time; x0(t) = 2.5 - 0.5 exp(-0.5 (t - 2))
    // (the closed form of x0' = 1.25 - 0.5 x0), the step's error below 1e-4.
    const int steps = 1000;
    double x[2];
    ASSERT_EQ(lib.GetContinuousStates(i.c, x, 2), fmi2OK);
    for (int k = 1; k <= steps; ++k) {
        const std::vector<double> d = Derivatives(i);
        x[0] += 1e-3 * d[0];
        x[1] += 1e-3 * d[1];
        ASSERT_EQ(lib.SetTime(i.c, 2.0 + k * 1e-3), fmi2OK);
        ASSERT_EQ(lib.SetContinuousStates(i.c, x, 2), fmi2OK);
        fmi2Boolean enter = fmi2True, stop = fmi2True;
        ASSERT_EQ(lib.CompletedIntegratorStep(i.c, fmi2True, &enter, &stop), fmi2OK);
        EXPECT_EQ(stop, fmi2False);
    }
    EXPECT_NEAR(Real(i, kLevel), 2.5 - 0.5 * std::exp(-0.5), 1e-4);
    EXPECT_EQ(lib.Terminate(i.c), fmi2OK);
}

TEST_F(Fmi2Setup, LoaderRefusesALibraryWithCoSimulation) {
    zelimport::Fmi2Library cosim;
    EXPECT_FALSE(cosim.Load(ZEL_COSIM_UNIT));
    EXPECT_EQ(cosim.error(), "a Model Exchange unit exports the co-simulation function fmi2DoStep");
    // The importer says so and ends with its failure code.
    const ProgramRun run = RunProgram({ZEL_IMPORTER, ZEL_COSIM_UNIT, resources});
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_TRUE(Has(run.out, "fmi2DoStep")) << run.out;
}

}  // namespace
}  // namespace fmitest

// The unit's exports, instantiation, the FMI state machine and the
// unsupported functions, all through the dynamically loaded unit.
#include <cfloat>
#include <functional>
#include <set>
#include <sstream>

#include "fmi/fmi2_component.h"
#include "fmi2_fixture.h"

namespace fmitest {
namespace {

// The exports of the Linux shared objects, read with nm; the Windows DLL's
// are checked by tools/win32/check_exports.sh.
#if !defined(_WIN32)
TEST(Fmi2Exports, TheUnitsExportExactlyTheModelExchangeFunctions) {
    // The 35 Model Exchange entry points; set equality further down fails on any export that is
    // missing and on any that is extra.
    const std::set<std::string> expected = {
        "fmi2GetTypesPlatform", "fmi2GetVersion", "fmi2SetDebugLogging", "fmi2Instantiate", "fmi2FreeInstance",
        "fmi2SetupExperiment", "fmi2EnterInitializationMode", "fmi2ExitInitializationMode", "fmi2Terminate",
        "fmi2Reset", "fmi2GetReal", "fmi2GetInteger", "fmi2GetBoolean", "fmi2GetString", "fmi2SetReal",
        "fmi2SetInteger", "fmi2SetBoolean", "fmi2SetString", "fmi2GetFMUstate", "fmi2SetFMUstate",
        "fmi2FreeFMUstate", "fmi2SerializedFMUstateSize", "fmi2SerializeFMUstate", "fmi2DeSerializeFMUstate",
        "fmi2GetDirectionalDerivative", "fmi2EnterEventMode", "fmi2NewDiscreteStates",
        "fmi2EnterContinuousTimeMode", "fmi2CompletedIntegratorStep", "fmi2SetTime", "fmi2SetContinuousStates",
        "fmi2GetDerivatives", "fmi2GetEventIndicators", "fmi2GetContinuousStates",
        "fmi2GetNominalsOfContinuousStates"};
    // Checks the list itself: a name typed twice would collapse in the set and leave fewer than
    // 35.
    EXPECT_EQ(expected.size(), 35u);
    for (const char* unit : {ZEL_TESTMODEL_UNIT, ZEL_MORVELLAN_UNIT}) {
        // nm -D --defined-only prints one "address type name" line for each dynamic symbol the
        // unit defines, and leaves out the symbols it imports.
        const std::string listing = RunProgram({"nm", "-D", "--defined-only", unit}).out;
        ASSERT_FALSE(listing.empty()) << unit;
        std::set<std::string> names;
        std::istringstream lines(listing);
        // Three tokens are read per line, so this parsing relies on every listed symbol having an
        // address; the loop stops at the first line that does not fit.
        std::string address, type, name;
        while (lines >> address >> type >> name) names.insert(name);
        EXPECT_EQ(names, expected) << unit;
    }
}
#endif

using Fmi2Lifecycle = Fmi2Test;

TEST_F(Fmi2Lifecycle, VersionPlatformAndCoSimulationRefusal) {
    EXPECT_STREQ(lib.GetVersion(), "2.0");
    EXPECT_STREQ(lib.GetTypesPlatform(), "default");
    Instance i;
    const std::string where = FileUri(resources);
    // No component comes back, yet the refusal still reaches the logger in i.cb, so i.log is the
    // only way to observe it.
    EXPECT_EQ(lib.Instantiate("cs", fmi2CoSimulation, "", where.c_str(), &i.cb, fmi2False, fmi2False), nullptr);
    // Exactly one record: the refusal is the only thing logged, as a fatal "error" record prefixed
    // with kId.
    ASSERT_EQ(i.log.records.size(), 1u);
    EXPECT_EQ(i.log.records[0].status, fmi2Fatal);
    EXPECT_EQ(i.log.records[0].category, "error");
    EXPECT_EQ(i.log.records[0].message,
              std::string(kId) +
                  "fmi2Instantiate: this model cannot be instantiated as a co-simulation FMU. Only Model Exchange is "
                  "allowed.");
}

TEST_F(Fmi2Lifecycle, MissingCallbacksOrNameGiveNoComponent) {
    const std::string where = FileUri(resources);
    // With no callback struct there is nowhere to log, so only the null result is checked.
    EXPECT_EQ(lib.Instantiate("x", fmi2ModelExchange, "", where.c_str(), nullptr, fmi2False, fmi2False), nullptr);
    fmi2CallbackFunctions noLogger{};
    // A zero-initialised struct has a null logger, which is refused the same way.
    EXPECT_EQ(lib.Instantiate("x", fmi2ModelExchange, "", where.c_str(), &noLogger, fmi2False, fmi2False), nullptr);
    Instance i;
    // A null instance name with valid callbacks is logged once, fatally, and matched by the
    // substring "instance name".
    EXPECT_EQ(lib.Instantiate(nullptr, fmi2ModelExchange, "", where.c_str(), &i.cb, fmi2False, fmi2False), nullptr);
    EXPECT_EQ(i.Count("instance name", "error", fmi2Fatal), 1);
    // The unit still works afterwards.
    Instance& ok = InState(2);
    // The refused attempts left nothing behind that stops a later instance from reaching state 2.
    EXPECT_NE(ok.c, nullptr);
}

// FmiResourcePath returns the directory a location names and reports through its second argument
// whether the file protocol was recognised.
TEST_F(Fmi2Lifecycle, ResourceLocations) {
    // Forms of the location and the directory each one names.
    struct Case {
        std::string location;
        std::string dir;
        bool protocol;
    };
    // For example, "/a%20b" decodes %20 to a blank and gives resources + "/a b", while "/100%" has
    // no two characters after '%' to decode and is kept as written.
    const Case cases[] = {
        {FileUri(resources), resources, true},
        {"file:" + zeltest::UriPath(resources), resources, true},     // file:/dir
        {FileUri(resources) + "/a%20b", resources + "/a b", true},    // percent-decoded
        {"file:///C:/models/unit", "C:/models/unit", true},           // drive letter after a slash
        {resources, resources, false},                                // no protocol: used whole
        {FileUri(resources) + "/100%", resources + "/100%", true},    // a lone '%' stays
        {"file://localhost" + zeltest::UriPath(resources), resources, true},  // this machine named
        {"file://LocalHost/C:/models/unit", "C:/models/unit", true},  // host names ignore case
        {"file://elsewhere/dir", "file://elsewhere/dir", false},      // another host: no local path
    };
    for (const Case& c : cases) {
        bool protocol = false;
        // The location is streamed on failure so that the row that broke is named.
        EXPECT_EQ(FmiResourcePath(c.location.c_str(), &protocol), c.dir) << c.location;
        EXPECT_EQ(protocol, c.protocol) << c.location;
    }

    // End to end: a directory with a blank becomes the working directory.
    const std::string spaced = resources + "/a b";
    // The directory must exist; otherwise instantiation takes the missing-directory path tested
    // further down and sets no working directory.
    std::filesystem::create_directory(spaced);
    Instance& good = Make(true, "inst", (FileUri(resources) + "/a%20b").c_str());
    ASSERT_NE(good.c, nullptr);
    // The decoded path, with its blank, appears in the debug line, so decoding happened before the
    // working directory was set.
    EXPECT_EQ(good.Count("fmi2Instantiate: successfully instantiated. Quenor working directory set to " + spaced,
                         "debug", fmi2OK),
              1)
        << good.All();
    // Without the protocol: a warning, the path used as it is.
    Instance& bare = Make(true, "inst", resources.c_str());
    ASSERT_NE(bare.c, nullptr);
    EXPECT_EQ(bare.Count("file protocol is mandatory in fmuResourceLocation (current value is " + resources + ")",
                         "warning", fmi2Warning),
              1);
    // Another host: refused as a location without the protocol.
    Instance& remote = Make(true, "inst", "file://elsewhere/dir");
    // A foreign host gets the same warning as a bare path because FmiResourcePath reported no
    // protocol for it.
    ASSERT_NE(remote.c, nullptr);
    EXPECT_EQ(remote.Count("file protocol is mandatory in fmuResourceLocation (current value is file://elsewhere/dir)",
                           "warning", fmi2Warning),
              1);
    // A missing directory: only a debug line, and only with logging on.
    const std::string missing = FileUri(resources) + "/missing";
    Instance& quiet = Make(false, "inst", missing.c_str());
    ASSERT_NE(quiet.c, nullptr);
    // Logging off: the missing directory is not mentioned at all.
    EXPECT_EQ(quiet.Count("does not exist"), 0);
    Instance& loud = Make(true, "inst", missing.c_str());
    ASSERT_NE(loud.c, nullptr);
    EXPECT_EQ(loud.Count("fmi2Instantiate: the " + resources + "/missing directory does not exist", "debug"), 1);
    EXPECT_EQ(loud.Count("fmi2Instantiate: successfully instantiated", "debug"), 1);
    // Without the directory the working directory is left alone, although instantiation still
    // succeeds.
    EXPECT_EQ(loud.Count("working directory set to"), 0);
    // No location at all.
    Instance& none = Make(false, "inst", "");
    ASSERT_NE(none.c, nullptr);
    // The empty location warns even with logging off, unlike the missing directory.
    EXPECT_EQ(none.Count("fmi2Instantiate: fmuResourceLocation is empty", "warning", fmi2Warning), 1);
}

// Each state-tested function in each of the five states: allowed calls keep
// (or advance) the state, refused ones log the invalid-call message naming
// the state, return Error and move to the error state.
TEST_F(Fmi2Lifecycle, StateMachineTable) {
    // The index into names is the state number that InState, Fn::allowed and Fn::next all use.
    const char* names[5] = {"instantiated", "initialization", "under evaluation", "terminated", "error"};
    struct Fn {
        const char* name;
        std::set<int> allowed;
        std::function<fmi2Status(fmi2Component)> call;
        int next;   // state after an allowed call (-1: unchanged)
    };
    // Static scratch storage shared by every lambda; the calls write results here that the table
    // never inspects.
    static double buf[4];
    static fmi2EventInfo info;
    static fmi2Boolean b1, b2;
    // Captured by reference in the lambdas, so fns must not outlive this scope.
    const fmi2ValueReference der = kDer0, st = kState0;
    const double seed = 1.0;
    const std::vector<Fn> fns = {
        {"fmi2SetupExperiment", {0}, [&](fmi2Component c) { return lib.SetupExperiment(c, 0, 0, 0.0, 0, 0); }, -1},
        {"fmi2EnterInitializationMode", {0}, [&](fmi2Component c) { return lib.EnterInitializationMode(c); }, 1},
        {"fmi2SetTime", {2}, [&](fmi2Component c) { return lib.SetTime(c, 0.0); }, -1},
        {"fmi2SetContinuousStates", {2},
         [&](fmi2Component c) {
             // x0 = 2, x1 = 0, two states as the count of 2 says.
             buf[0] = 2.0;
             buf[1] = 0.0;
             return lib.SetContinuousStates(c, buf, 2);
         },
         -1},
        {"fmi2NewDiscreteStates", {2}, [&](fmi2Component c) { return lib.NewDiscreteStates(c, &info); }, -1},
        {"fmi2EnterContinuousTimeMode", {2}, [&](fmi2Component c) { return lib.EnterContinuousTimeMode(c); }, -1},
        {"fmi2CompletedIntegratorStep", {2},
         [&](fmi2Component c) { return lib.CompletedIntegratorStep(c, fmi2True, &b1, &b2); }, -1},
        {"fmi2GetDirectionalDerivative", {2},
         [&](fmi2Component c) { return lib.GetDirectionalDerivative(c, &der, 1, &st, 1, &seed, buf); }, -1},
        {"fmi2GetDerivatives", {1, 2, 3}, [&](fmi2Component c) { return lib.GetDerivatives(c, buf, 2); }, -1},
        {"fmi2GetEventIndicators", {1, 2, 3}, [&](fmi2Component c) { return lib.GetEventIndicators(c, buf, 1); }, -1},
        {"fmi2GetContinuousStates", {1, 2, 3}, [&](fmi2Component c) { return lib.GetContinuousStates(c, buf, 2); },
         -1},
    };
    // Eleven functions times five states give 55 fresh instances, so no refused call can spill
    // into another row.
    for (const Fn& f : fns) {
        for (int s = 0; s <= 4; ++s) {
            SCOPED_TRACE(std::string(f.name) + " in state " + names[s]);
            Instance& i = InState(s);
            ASSERT_NE(i.c, nullptr);
            const fmi2Status r = f.call(i.c);
            if (f.allowed.count(s)) {
                EXPECT_EQ(r, fmi2OK) << i.All();
                // For example, fmi2EnterInitializationMode from state 0 expects "initialization"
                // (next = 1), and fmi2SetTime from state 2 stays "under evaluation".
                EXPECT_EQ(StateName(i), names[f.next >= 0 ? f.next : s]);
            } else {
                EXPECT_EQ(r, fmi2Error);
                // The message is kId, then the function name, then the state the call came from,
                // logged once as an "error" record.
                EXPECT_EQ(i.Count(std::string(kId) + f.name + ": invalid call from " + names[s] + " state", "error",
                                  fmi2Error),
                          1)
                    << i.All();
                EXPECT_EQ(StateName(i), "error");
            }
            lib.FreeInstance(i.c);
            // Cleared after freeing so this handle is not used again.
            i.c = nullptr;
        }
    }
    // fmi2ExitInitializationMode: only in initialisation mode.
    for (int s : {0, 2, 3, 4}) {
        Instance& i = InState(s);
        EXPECT_EQ(lib.ExitInitializationMode(i.c), fmi2Error);
        EXPECT_EQ(i.Count(std::string("fmi2ExitInitializationMode: invalid call from ") + names[s] + " state"), 1);
        EXPECT_EQ(StateName(i), "error");
    }
    // fmi2Terminate leaves any state, the error state included.
    for (int s = 0; s <= 4; ++s) {
        Instance& i = InState(s);
        // Terminate returns OK even from the error state, so it is the way out of error.
        EXPECT_EQ(lib.Terminate(i.c), fmi2OK);
        EXPECT_EQ(StateName(i), "terminated");
    }
}

TEST_F(Fmi2Lifecycle, ValueAccessIsNotStateTested) {
    // A refused call moves to the error state; reading values still works.
    Instance& i = InState(1);
    // SetTime is refused in initialization, which moves the instance to error; GetDerivatives is
    // then refused naming the error state, but Real still reads the parameter.
    EXPECT_EQ(lib.SetTime(i.c, 1.0), fmi2Error);
    double d[2];
    EXPECT_EQ(lib.GetDerivatives(i.c, d, 2), fmi2Error);
    EXPECT_EQ(i.Count("fmi2GetDerivatives: invalid call from error state"), 1);
    EXPECT_DOUBLE_EQ(Real(i, kParK), 0.5);
}

TEST_F(Fmi2Lifecycle, NullComponent) {
    double v[2] = {0, 0};
    const fmi2ValueReference vr = kState0;
    fmi2EventInfo info{};
    fmi2Boolean a = 0, b = 0;
    fmi2FMUstate s = nullptr;
    size_t n = 0;
    int iv = 0;
    fmi2String sv = nullptr;
    // Thirty calls, every component-taking export except EnterEventMode and FreeInstance; the
    // braced list evaluates them left to right.
    const fmi2Status all[] = {
        lib.SetDebugLogging(nullptr, 1, 0, nullptr), lib.SetupExperiment(nullptr, 0, 0, 0, 0, 0),
        lib.EnterInitializationMode(nullptr), lib.ExitInitializationMode(nullptr), lib.Terminate(nullptr),
        lib.Reset(nullptr), lib.GetReal(nullptr, &vr, 1, v), lib.GetInteger(nullptr, &vr, 1, &iv),
        lib.GetBoolean(nullptr, &vr, 1, &iv), lib.GetString(nullptr, &vr, 1, &sv), lib.SetReal(nullptr, &vr, 1, v),
        lib.SetInteger(nullptr, &vr, 1, &iv), lib.SetBoolean(nullptr, &vr, 1, &iv),
        lib.SetString(nullptr, &vr, 1, &sv), lib.GetFMUstate(nullptr, &s), lib.SetFMUstate(nullptr, s),
        lib.FreeFMUstate(nullptr, &s), lib.SerializedFMUstateSize(nullptr, s, &n),
        lib.SerializeFMUstate(nullptr, s, nullptr, 0), lib.DeSerializeFMUstate(nullptr, nullptr, 0, &s),
        lib.GetDirectionalDerivative(nullptr, &vr, 1, &vr, 1, v, v), lib.NewDiscreteStates(nullptr, &info),
        lib.EnterContinuousTimeMode(nullptr), lib.CompletedIntegratorStep(nullptr, 1, &a, &b),
        lib.SetTime(nullptr, 0), lib.SetContinuousStates(nullptr, v, 2), lib.GetDerivatives(nullptr, v, 2),
        lib.GetEventIndicators(nullptr, v, 1), lib.GetContinuousStates(nullptr, v, 2),
        lib.GetNominalsOfContinuousStates(nullptr, v, 2)};
    for (fmi2Status st : all) EXPECT_EQ(st, fmi2Fatal);
    // EnterEventMode is the one function that answers OK to a null component.
    EXPECT_EQ(lib.EnterEventMode(nullptr), fmi2OK);
    // Only checks that freeing null returns without crashing.
    lib.FreeInstance(nullptr);
}

TEST_F(Fmi2Lifecycle, ExitInitialisationNeedsTheExperiment) {
    for (bool logging : {false, true}) {
        Instance& i = Make(logging);
        EXPECT_EQ(lib.EnterInitializationMode(i.c), fmi2OK);
        // Without fmi2SetupExperiment, leaving initialization fails with Error whether logging is
        // on or off.
        EXPECT_EQ(lib.ExitInitializationMode(i.c), fmi2Error);
        EXPECT_EQ(i.Count("fmi2ExitInitializationMode: fmi2SetupExperiment must be called before initialization",
                          "error", fmi2Error),
                  logging ? 1 : 0);
        EXPECT_EQ(StateName(i), "error");
    }
}

TEST_F(Fmi2Lifecycle, FailedInitialisationIsFatal) {
    // An order outside [1..3] stops the initialiser fatally.
    Instance& i = Make();
    // The out-of-range order is accepted when it is set; the range is checked only when
    // initialization is left.
    EXPECT_EQ(SetInt(i, kParOrder, 7), fmi2OK);
    EXPECT_EQ(lib.SetupExperiment(i.c, 0, 0, 0.0, 0, 0), fmi2OK);
    EXPECT_EQ(lib.EnterInitializationMode(i.c), fmi2OK);
    // A failed initialiser gives Fatal, not Error.
    EXPECT_EQ(lib.ExitInitializationMode(i.c), fmi2Fatal);
    EXPECT_EQ(i.Count(std::string(kId) + "fmi2ExitInitializationMode failed", "error", fmi2Fatal), 1);
    // The initialiser's own messages reached the logger through the printer,
    // with the status of the call that failed.
    EXPECT_EQ(i.Count("order must be in range [1..3].", "model", fmi2Fatal), 1) << i.All();
    EXPECT_EQ(StateName(i), "error");
}

TEST_F(Fmi2Lifecycle, TerminateKeepsTheLastDerivatives) {
    Instance& i = Running();
    // Moving inside the limits, with x0 = 0.5, makes the derivatives differ from those at the
    // start.
    SetStates(i, 0.5, 0.0);
    const std::vector<double> before = Derivatives(i);
    EXPECT_EQ(lib.Terminate(i.c), fmi2OK);
    // Terminate neither clears nor recomputes the derivatives, and they stay readable in the
    // terminated state.
    EXPECT_EQ(Derivatives(i), before);
    double z = 0;
    EXPECT_EQ(lib.GetEventIndicators(i.c, &z, 1), fmi2OK);
}

TEST_F(Fmi2Lifecycle, ResetAndFmuStateFunctions) {
    Instance& r = InState(2);
    // Reset is refused like an invalid call, with Error, and moves the instance to the error
    // state.
    EXPECT_EQ(lib.Reset(r.c), fmi2Error);
    EXPECT_EQ(r.Count(std::string(kId) + "fmi2Reset called. This is not supported by Halvestra Quenor.", "error",
                      fmi2Error),
              1);
    EXPECT_EQ(StateName(r), "error");

    Instance& i = InState(2);
    // A recognisable non-null value, compared afterwards to show that GetFMUstate left s as it
    // was.
    fmi2FMUstate s = reinterpret_cast<fmi2FMUstate>(0x1);
    size_t size = 77;
    EXPECT_EQ(lib.GetFMUstate(i.c, &s), fmi2Warning);
    EXPECT_EQ(s, reinterpret_cast<fmi2FMUstate>(0x1));
    EXPECT_EQ(lib.SetFMUstate(i.c, s), fmi2Warning);
    EXPECT_EQ(lib.FreeFMUstate(i.c, &s), fmi2Warning);
    EXPECT_EQ(lib.SerializedFMUstateSize(i.c, s, &size), fmi2Warning);
    // The size output is left unwritten as well.
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(lib.SerializeFMUstate(i.c, s, nullptr, 0), fmi2Warning);
    EXPECT_EQ(lib.DeSerializeFMUstate(i.c, nullptr, 0, &s), fmi2Warning);
    for (const char* f : {"fmi2GetFMUstate", "fmi2SetFMUstate", "fmi2FreeFMUstate", "fmi2SerializedFMUstateSize",
                          "fmi2SerializeFMUstate", "fmi2DeSerializeFMUstate"})
        EXPECT_EQ(i.Count(std::string(kId) + f + ": not supported", "warning", fmi2Warning), 1) << f;
    // The FMU-state functions only warn; unlike Reset, they leave the state untouched.
    EXPECT_EQ(StateName(i), "under evaluation");
}

TEST_F(Fmi2Lifecycle, ExperimentTimesAndRepeatedSetup) {
    Instance& i = Make(true);
    EXPECT_EQ(lib.SetupExperiment(i.c, 0, 0, 5.0, 0, 0), fmi2OK);
    // The later call replaces the earlier one: the start time 0.25 wins over 5.0, and a stop time
    // of 3.0 is now defined.
    EXPECT_EQ(lib.SetupExperiment(i.c, 0, 0, 0.25, 1, 3.0), fmi2OK);   // overwrites
    EXPECT_EQ(lib.EnterInitializationMode(i.c), fmi2OK);
    EXPECT_EQ(lib.ExitInitializationMode(i.c), fmi2OK);
    // The text is matched exactly as the unit logs it.
    EXPECT_EQ(i.Count("fmi2ExitInitializationModel called", "debug"), 1);
    // The start time is the component's time: derivatives at t = 0.25 with
    // x0 = 2 (no step yet): -0.5*2 + 0.25.
    EXPECT_DOUBLE_EQ(Derivatives(i)[0], -0.75);
    // The last event is one second before the start: an event iteration at
    // the start time is accepted.
    fmi2EventInfo info{};
    // The event iteration is accepted at the start time.
    EXPECT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2OK);
}

}  // namespace
}  // namespace fmitest

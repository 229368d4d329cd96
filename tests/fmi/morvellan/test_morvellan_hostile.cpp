// The battery-module unit under input a user would not mean to give: sizes
// that the generated storage is laid out for, values that are not numbers,
// experiments that make no sense, and the values read right after
// initialisation.  The unit's FMI functions are linked in; the variables are
// found by name in the committed model description.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "fmi/fmi2_component.h"
#include "fmi/importer/fmi2_loader.h"
#include "fmi/importer/fmu_unit.h"
#include "tests/common/file_uri.h"
#include "tests/common/portable.h"
#include "tests/fmi/morvellan_fixture.h"

namespace {

using morvtest::kNx;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using morvtest::Description;

const zelimport::ScalarVariable& Var(const std::string& name) {
    static const zelimport::ScalarVariable none;
    const zelimport::ScalarVariable* v = Description().Find(name);
    EXPECT_NE(v, nullptr) << name;
    return v ? *v : none;
}

// One component, instantiated, set up at t = 0 and in initialisation mode.
struct Unit {
    zelimport::LogRecorder log;
    fmi2CallbackFunctions cb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &log};
    fmi2Component c = nullptr;

    explicit Unit(const std::string& location = "") {
        c = fmi2Instantiate("hostile", fmi2ModelExchange, "", location.c_str(), &cb, fmi2False, fmi2False);
        EXPECT_NE(c, nullptr);
    }
    ~Unit() { fmi2FreeInstance(c); }
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    InternalComponent* Internal() const { return static_cast<InternalComponent*>(c); }
    int State() const { return Internal()->state; }

    bool Enter() {
        return fmi2SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0) == fmi2OK &&
               fmi2EnterInitializationMode(c) == fmi2OK;
    }
    fmi2Status SetReal(const std::string& name, double v) {
        const fmi2ValueReference r = Var(name).vr;
        return fmi2SetReal(c, &r, 1, &v);
    }
    fmi2Status SetInt(const std::string& name, int v) {
        const fmi2ValueReference r = Var(name).vr;
        return fmi2SetInteger(c, &r, 1, &v);
    }
    double Real(fmi2ValueReference r) {
        double v = kNaN;
        EXPECT_EQ(fmi2GetReal(c, &r, 1, &v), fmi2OK) << All();
        return v;
    }
    // The messages of a status, or of every status.
    std::string Messages(int status = -1) const {
        std::string s;
        for (const zelimport::LogRecord& r : log.records)
            if (status < 0 || r.status == status) s += "[" + r.category + "] " + r.message + "\n";
        return s;
    }
    std::string All() const { return Messages(); }
};

// The integer parameters of the description and the range of settings the
// description gives for each: "(a..b)", or the numbered choices
// "1 no, 2 yes".  Parameters whose description gives no range are left out.
struct IntParam {
    std::string name;
    int lo, hi;
};
std::vector<IntParam> IntegerParameterRanges() {
    std::vector<IntParam> out;
    for (const zelimport::ScalarVariable& v : Description().variables) {
        if (v.type != "Integer" || v.causality != "parameter") continue;
        const std::string& d = v.description;
        int lo = 0, hi = 0;
        const size_t open = d.find('(');
        if (open != std::string::npos && std::sscanf(d.c_str() + open, "(%d..%d)", &lo, &hi) == 2) {
            out.push_back({v.name, lo, hi});
            continue;
        }
        // Numbered choices: a number after the start, ": " or ", " and before
        // a space and a word.
        lo = 1 << 30, hi = -(1 << 30);
        for (size_t i = 0; i < d.size(); ++i) {
            const bool after = i == 0 || (i >= 2 && d[i - 1] == ' ' && (d[i - 2] == ':' || d[i - 2] == ','));
            if (!after || !std::isdigit(static_cast<unsigned char>(d[i]))) continue;
            size_t j = i;
            while (j < d.size() && std::isdigit(static_cast<unsigned char>(d[j]))) ++j;
            if (j + 1 < d.size() && d[j] == ' ' && std::isalpha(static_cast<unsigned char>(d[j + 1]))) {
                const int k = std::stoi(d.substr(i, j - i));
                lo = std::min(lo, k);
                hi = std::max(hi, k);
            }
        }
        if (lo <= hi) out.push_back({v.name, lo, hi});
    }
    return out;
}

// A failed call's messages open with its cause: the first message with the
// call's status is the runtime's own text (what the check that failed
// printed), not the call's closing "failed" line and not a warning printed
// on the way (a table path whose ZEL variable is not set); no message is, or
// opens with, an empty line.
void ExpectCauseFirst(const Unit& u, fmi2Status status) {
    const zelimport::LogRecord* first = nullptr;
    for (const zelimport::LogRecord& r : u.log.records) {
        EXPECT_FALSE(r.message.empty() || r.message[0] == '\n') << u.All();
        if (!first && r.status == status) first = &r;
    }
    ASSERT_NE(first, nullptr) << u.All();
    EXPECT_EQ(first->category, "model") << first->message << "\n" << u.All();
    EXPECT_EQ(first->message.find("Cannot interpret path"), std::string::npos) << u.All();
}

// The first instance's copy of each integer parameter, at both ends of its
// range: the unit either initialises and evaluates finite derivatives, or
// refuses (a setter's Error, or a failed initialisation) -- it never writes
// outside its storage (the sanitizer build runs this too).
TEST(MorvellanHostile, IntegerParametersAtTheirRangeBoundsAreCleanlyTakenOrRefused) {
    std::set<std::string> seen;
    int taken = 0, refused = 0;
    for (const IntParam& p : IntegerParameterRanges()) {
        // TYPE.name: one instance of each parameter of a type.
        const size_t dot = p.name.find('.');
        const std::string pattern =
            dot == std::string::npos ? p.name : p.name.substr(0, p.name.find('_')) + p.name.substr(dot);
        if (!seen.insert(pattern).second) continue;
        for (int value : {p.lo, p.hi}) {
            SCOPED_TRACE(p.name + " = " + std::to_string(value));
            Unit u;
            ASSERT_TRUE(u.Enter());
            if (u.SetInt(p.name, value) != fmi2OK) {
                ++refused;
                continue;
            }
            const fmi2Status s = fmi2ExitInitializationMode(u.c);
            if (s != fmi2OK) {
                EXPECT_NE(u.Messages(fmi2Fatal) + u.Messages(fmi2Error), "");
                ExpectCauseFirst(u, s);
                ++refused;
                continue;
            }
            std::vector<double> dx(kNx);
            fmi2EventInfo info{};
            EXPECT_EQ(fmi2NewDiscreteStates(u.c, &info), fmi2OK) << u.All();
            EXPECT_EQ(fmi2GetDerivatives(u.c, dx.data(), dx.size()), fmi2OK) << u.All();
            for (double d : dx) EXPECT_TRUE(std::isfinite(d));
            ++taken;
        }
    }
    EXPECT_GE(taken, 80);
    RecordProperty("refused", refused);
}

// The parameters that fix the generated layout with their compiled value
// only, from the cell's variable list: hysteresis (the state xhyst), the
// number of diffusion lumped states (the drops, the store and the texts) and
// thermal runaway (ten states and a discrete state).  Each is exported as a
// constant and refused by the setter, whatever the value, with a message
// naming it.  (The settings that keep the layout with several values are
// fixed parameters: tests/fmi/test_fmu_layout_settings.cpp.)
TEST(MorvellanHostile, ParametersThatFixTheLayoutAreConstantsAndRefused) {
    std::vector<std::string> names;
    for (int k = 1; k <= 8; ++k)
        for (const char* s : {"hystModel", "Ndiff", "runawayModel"})
            names.push_back("ESSBATCA01_" + std::to_string(k) + "." + s);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const zelimport::ScalarVariable& v = Var(name);
        EXPECT_EQ(v.causality, "local");
        EXPECT_EQ(v.variability, "constant");
        for (int value : {1, 2, 1000}) {
            Unit u;
            ASSERT_TRUE(u.Enter());
            EXPECT_EQ(u.SetInt(name, value), fmi2Error);
            EXPECT_EQ(u.State(), FMI_STATE_ERROR);
            const std::string instance = name.substr(0, name.find('_')) + " instance " +
                                         name.substr(name.find('_') + 1, name.find('.') - name.find('_') - 1);
            EXPECT_NE(u.Messages(fmi2Error).find("#i" + std::to_string(v.vr) + "# (parameter"), std::string::npos)
                << u.All();
            EXPECT_NE(u.Messages(fmi2Error).find(instance), std::string::npos) << u.All();
        }
    }
    // Exactly these are constants among the parameters.
    int constants = 0;
    for (const zelimport::ScalarVariable& v : Description().variables)
        constants += v.variability == "constant" && v.name.rfind("init(", 0) != 0 && v.vr >> 27 == 3;
    EXPECT_EQ(constants, static_cast<int>(names.size()));
}

// Values that are not numbers, for parameters of every kind the issue met
// (noise bounds of a random block, a measurement gain held as a global
// parameter, an initial energy, the cell capacity's global, a cell's own
// capacity) and for inputs: each refused by fmi2SetReal with Error and a
// message naming the reference, before and after initialisation.
TEST(MorvellanHostile, ValuesThatAreNotFiniteAreRefusedBySetReal) {
    const char* names[] = {"SIGRAND0_1.min",   "SIGRAND0_1.variance", "a__EBVT51_1", "init(EBPOT1_1.Enpos)",
                           "Cn",               "ESSBATCA01_1.Qcell",  "Ich_max",     "SoC",
                           "command_cell3"};
    for (const char* name : names)
        for (double bad : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE(std::string(name) + " = " + std::to_string(bad));
            Unit u;
            ASSERT_TRUE(u.Enter());
            EXPECT_EQ(u.SetReal(name, bad), fmi2Error);
            EXPECT_EQ(u.State(), FMI_STATE_ERROR);
            const std::string errors = u.Messages(fmi2Error);
            EXPECT_NE(errors.find("#r" + std::to_string(Var(name).vr) + "#"), std::string::npos) << errors;
            EXPECT_NE(errors.find("is not a finite number"), std::string::npos) << errors;
        }
    // The same finite values are taken.
    Unit u;
    ASSERT_TRUE(u.Enter());
    EXPECT_EQ(u.SetReal("SIGRAND0_1.min", -0.001), fmi2OK) << u.All();
    EXPECT_EQ(u.SetReal("Ich_max", 10.0), fmi2OK) << u.All();
    EXPECT_EQ(fmi2ExitInitializationMode(u.c), fmi2OK) << u.All();
    // After initialisation an input still refuses them.
    EXPECT_EQ(u.SetReal("Ich_max", kNaN), fmi2Error);
}

// An integer global parameter takes whole values of 32 bits only: 2.7 or
// 2^31 through fmi2SetReal would be computed with while fmi2GetInteger
// answers 2 or 2147483647.
TEST(MorvellanHostile, IntegerGlobalParameterRefusesAFraction) {
    const fmi2ValueReference r = Var("ns_paths").vr;
    ASSERT_EQ(Var("ns_paths").type, "Integer");
    for (double bad : {2.7, -0.5, 2147483648.0, -2147483649.0, 1e300, -1e300}) {
        SCOPED_TRACE(bad);
        Unit u;
        ASSERT_TRUE(u.Enter());
        EXPECT_EQ(u.SetReal("ns_paths", bad), fmi2Error);
        EXPECT_NE(u.Messages(fmi2Error).find("#r" + std::to_string(r) + "#"), std::string::npos) << u.All();
    }
    // The ends of the 32-bit range are whole values and read back as set.
    for (double end : {2147483647.0, -2147483648.0}) {
        Unit u;
        ASSERT_TRUE(u.Enter());
        EXPECT_EQ(u.SetReal("ns_paths", end), fmi2OK) << u.All();
        int n = 0;
        EXPECT_EQ(fmi2GetInteger(u.c, &r, 1, &n), fmi2OK);
        EXPECT_EQ(n, static_cast<int>(end));
    }
    Unit u;
    ASSERT_TRUE(u.Enter());
    EXPECT_EQ(u.SetReal("ns_paths", 3.0), fmi2OK) << u.All();
    int n = 0;
    EXPECT_EQ(fmi2GetInteger(u.c, &r, 1, &n), fmi2OK);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(u.Real(r), 3.0);
}

// fmi2SetContinuousStates refuses states that are not finite, as fmi2SetReal
// refuses such values: Error, the error state, the state named.
TEST(MorvellanHostile, SetContinuousStatesRefusesValuesThatAreNotFinite) {
    const fmi2ValueReference soc = Var("ESSBATCA01_2.soc").vr;
    for (double bad : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(bad);
        Unit u;
        ASSERT_TRUE(u.Enter());
        ASSERT_EQ(fmi2ExitInitializationMode(u.c), fmi2OK) << u.All();
        std::vector<double> x(kNx);
        ASSERT_EQ(fmi2GetContinuousStates(u.c, x.data(), x.size()), fmi2OK);
        x[soc & 0x7ffffff] = bad;
        EXPECT_EQ(fmi2SetContinuousStates(u.c, x.data(), x.size()), fmi2Error);
        EXPECT_EQ(u.State(), FMI_STATE_ERROR);
        const std::string errors = u.Messages(fmi2Error);
        EXPECT_NE(errors.find("fmi2SetContinuousStates: the value "), std::string::npos) << errors;
        EXPECT_NE(errors.find("#r" + std::to_string(soc) + "# (state variable " + std::to_string(soc & 0x7ffffff) +
                              ") is not a finite number"),
                  std::string::npos)
            << errors;
    }
}

// Finite inputs that make the model's values non-finite -- a state of 1e308,
// an infinite time, a time constant of 1e-300 s -- reach the model, but no
// call that evaluates hands out or commits the result with OK: each returns
// Error, naming the first variable that is not finite.
TEST(MorvellanHostile, EvaluationsThatGiveNonFiniteValuesReturnErrorNamingTheVariable) {
    struct Case {
        const char* what;
        std::function<void(Unit&)> before;   // in initialisation mode
        std::function<void(Unit&)> spoil;    // after it
        const char* named;
    };
    const auto none = [](Unit&) {};
    const Case cases[] = {
        {"state of charge of 1e308", none, [](Unit& u) {
             std::vector<double> x(kNx);
             ASSERT_EQ(fmi2GetContinuousStates(u.c, x.data(), x.size()), fmi2OK);
             x[(Var("ESSBATCA01_2.soc").vr & 0x7ffffff)] = 1e308;
             ASSERT_EQ(fmi2SetContinuousStates(u.c, x.data(), x.size()), fmi2OK);
         }, "ESSBATCA01_2."},
        // The first value an infinite time spoils, whichever it is.
        {"infinite time", none, [](Unit& u) { ASSERT_EQ(fmi2SetTime(u.c, kInf), fmi2OK); }, ""},
        // A voltage filter of 1e-300 s: finite, taken, and explicit steps of
        // 10 ms take the filtered voltage, at the first change of the cell's
        // voltage, so far that its derivative overflows.
        {"voltage time constant of 1e-300 s",
         [](Unit& u) { ASSERT_EQ(u.SetReal("ESSBATCA01_1.tauU", 1e-300), fmi2OK); },
         [](Unit& u) {
             const size_t k = Var("ESSBATCA01_1.U").vr & 0x7ffffff;
             std::vector<double> x(kNx), dx(kNx);
             ASSERT_EQ(fmi2GetContinuousStates(u.c, x.data(), x.size()), fmi2OK);
             const double u0 = x[k];
             for (int step = 1; step <= 100 && std::fabs(x[k] - u0) < 1e9; ++step) {
                 ASSERT_EQ(fmi2GetDerivatives(u.c, dx.data(), dx.size()), fmi2OK) << u.All();
                 for (size_t i = 0; i < x.size(); ++i) x[i] += 0.01 * dx[i];
                 ASSERT_EQ(fmi2SetTime(u.c, 0.01 * step), fmi2OK);
                 ASSERT_EQ(fmi2SetContinuousStates(u.c, x.data(), x.size()), fmi2OK) << u.All();
             }
             ASSERT_GE(std::fabs(x[k] - u0), 1e9);
         },
         "der(ESSBATCA01_1.U)"},
    };
    using Call = std::function<fmi2Status(Unit&)>;
    const std::pair<const char*, Call> calls[] = {
        {"fmi2GetDerivatives", [](Unit& u) {
             std::vector<double> d(kNx);
             return fmi2GetDerivatives(u.c, d.data(), d.size());
         }},
        {"fmi2GetEventIndicators", [](Unit& u) {
             double z = 0.0;
             return fmi2GetEventIndicators(u.c, &z, 1);
         }},
        {"fmi2NewDiscreteStates", [](Unit& u) {
             fmi2EventInfo info{};
             return fmi2NewDiscreteStates(u.c, &info);
         }},
        {"fmi2CompletedIntegratorStep", [](Unit& u) {
             fmi2Boolean event = fmi2False, terminate = fmi2False;
             return fmi2CompletedIntegratorStep(u.c, fmi2True, &event, &terminate);
         }},
        // A derivative, an output and an internal variable an evaluation
        // computes, each read alone.
        {"fmi2GetReal", [](Unit& u) {
             const fmi2ValueReference r = Var("der(ESSBATCA01_1.U)").vr;
             double v = 0.0;
             return fmi2GetReal(u.c, &r, 1, &v);
         }},
        {"fmi2GetReal", [](Unit& u) {
             const fmi2ValueReference r = Var("T").vr;
             double v = 0.0;
             return fmi2GetReal(u.c, &r, 1, &v);
         }},
        {"fmi2GetReal", [](Unit& u) {
             const fmi2ValueReference r = Var("EBPS03_1.U").vr;
             double v = 0.0;
             return fmi2GetReal(u.c, &r, 1, &v);
         }},
        {"fmi2GetDirectionalDerivative", [](Unit& u) {
             const fmi2ValueReference unknown = Var("der(ESSBATCA01_1.U)").vr, known = Var("ESSBATCA01_1.U").vr;
             const double seed = 1.0;
             double dv = 0.0;
             return fmi2GetDirectionalDerivative(u.c, &unknown, 1, &known, 1, &seed, &dv);
         }},
    };
    for (const Case& k : cases)
        for (const auto& [function, call] : calls) {
            SCOPED_TRACE(std::string(k.what) + ", " + function);
            Unit u;
            ASSERT_TRUE(u.Enter());
            k.before(u);
            ASSERT_EQ(fmi2ExitInitializationMode(u.c), fmi2OK) << u.All();
            k.spoil(u);
            EXPECT_EQ(call(u), fmi2Error);
            EXPECT_EQ(u.State(), FMI_STATE_ERROR);
            const std::string errors = u.Messages(fmi2Error) + u.Messages(fmi2Discard);
            EXPECT_NE(errors.find(std::string(function) + ": " + k.named), std::string::npos) << errors;
            EXPECT_TRUE(errors.find("is not a finite number") != std::string::npos ||
                        errors.find("maximum number of event iterations") != std::string::npos)
                << errors;
        }
}

// The cause of a failure inside an evaluating call arrives with the call's
// status: a tunable setting out of range, met during the event iteration,
// is an Error as the failure it causes, with logging off and on (the debug
// lines of the iteration do not send it ahead as a warning).
TEST(MorvellanHostile, CauseOfAFailureArrivesWithTheCallsStatus) {
    for (const fmi2Boolean logging : {fmi2False, fmi2True}) {
        SCOPED_TRACE(logging);
        Unit u;
        ASSERT_EQ(fmi2SetDebugLogging(u.c, logging, 0, nullptr), fmi2OK);
        ASSERT_TRUE(u.Enter());
        ASSERT_EQ(fmi2ExitInitializationMode(u.c), fmi2OK) << u.All();
        ASSERT_EQ(u.SetInt("RIN00_1.outlim", 3), fmi2OK) << u.All();
        fmi2EventInfo info{};
        EXPECT_EQ(fmi2NewDiscreteStates(u.c, &info), fmi2Error);
        const std::string cause = "limit output must be in range [1..2]";
        EXPECT_NE(u.Messages(fmi2Error).find(cause), std::string::npos) << u.All();
        EXPECT_EQ(u.Messages(fmi2Warning).find(cause), std::string::npos) << u.All();
        EXPECT_EQ(u.Messages(fmi2OK).find(cause), std::string::npos) << u.All();
        // The cause comes before the failure it explains.
        const std::string errors = u.Messages(fmi2Error);
        EXPECT_LT(errors.find(cause), errors.find("fmi2NewDiscreteStates failed")) << errors;
    }
}

// An experiment that cannot be run is refused: a start time that is not a
// number, a stop time before the start (or not a number) when one is given.
TEST(MorvellanHostile, SetupExperimentRefusesTimesThatMakeNoExperiment) {
    struct Case {
        double start;
        fmi2Boolean stopDefined;
        double stop;
        fmi2Status expected;
    };
    const Case cases[] = {
        {kNaN, fmi2False, 0.0, fmi2Error}, {kInf, fmi2False, 0.0, fmi2Error}, {10.0, fmi2True, 5.0, fmi2Error},
        {0.0, fmi2True, kNaN, fmi2Error},  {5.0, fmi2True, 5.0, fmi2OK},      {5.0, fmi2False, -1.0, fmi2OK},
        {0.0, fmi2True, kInf, fmi2OK},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.start) + " " + std::to_string(k.stop));
        Unit u;
        EXPECT_EQ(fmi2SetupExperiment(u.c, fmi2False, 0.0, k.start, k.stopDefined, k.stop), k.expected) << u.All();
        EXPECT_EQ(u.State(), k.expected == fmi2OK ? FMI_STATE_INSTANTIATED : FMI_STATE_ERROR);
    }
}

// Right after initialisation every variable the unit exports (internal
// variables, outputs, states, derivatives) reads as it does after the model
// is evaluated again at the same point: the values computed before the cell
// voltages were taken over into the states are not handed out.
TEST(MorvellanHostile, ValuesReadRightAfterInitialisationAreThoseOfTheStates) {
    Unit u;
    ASSERT_TRUE(u.Enter());
    ASSERT_EQ(fmi2ExitInitializationMode(u.c), fmi2OK) << u.All();
    std::vector<fmi2ValueReference> refs;
    std::vector<std::string> names;
    for (const zelimport::ScalarVariable& v : Description().variables) {
        const unsigned kind = v.vr >> 27;
        if (v.type == "Real" && (kind == 0 || kind == 2 || kind == 6 || kind == 7)) {
            refs.push_back(v.vr);
            names.push_back(v.name);
        }
    }
    std::vector<double> first(refs.size()), again(refs.size());
    ASSERT_EQ(fmi2GetReal(u.c, refs.data(), refs.size(), first.data()), fmi2OK) << u.All();
    ASSERT_EQ(fmi2SetTime(u.c, 0.0), fmi2OK);   // forces a fresh evaluation at the same point
    ASSERT_EQ(fmi2GetReal(u.c, refs.data(), refs.size(), again.data()), fmi2OK) << u.All();
    int stale = 0;
    for (size_t i = 0; i < refs.size(); ++i)
        if (first[i] != again[i] && ++stale <= 5) ADD_FAILURE() << names[i] << ": " << first[i] << " then " << again[i];
    EXPECT_EQ(stale, 0);
    // The power source's voltage is the module's: the sum of the cell voltages.
    double sum = 0.0;
    for (int k = 1; k <= 8; ++k) sum += u.Real(Var("ESSBATCA01_" + std::to_string(k) + ".U").vr);
    EXPECT_NEAR(std::fabs(u.Real(Var("EBPS03_1.U").vr)), sum, 1e-9 * sum);
}

// The power profile's file replaced, in the unit's resources, by things that
// never end (a named pipe without a writer, the zero device) or are no file
// (a directory): initialisation neither waits nor fills the memory; it warns,
// naming the file, and goes on with the model's own copy of the profile.
TEST(MorvellanHostile, ProfileThatIsNoRegularFileIsRefusedByName) {
    const std::string file = "module_power_WXRLAD17_23degC.data";
#if defined(_WIN32)
    // A named pipe and a device that never ends have no file name on Windows.
    for (const char* kind : {"directory"}) {
#else
    // "endless": a file that says it is regular, reports size 0 and never ends.
    for (const char* kind : {"pipe", "zero", "directory", "endless"}) {
#endif
        SCOPED_TRACE(kind);
        const morvtest::ScratchDir scratch;
        ASSERT_FALSE(scratch.path.empty());
        const std::string root = scratch.path, where = root + "/Morvellan.data_WXRLAD17";
        ASSERT_TRUE(std::filesystem::create_directory(where));
        const std::string path = where + "/" + file;
#if !defined(_WIN32)
        if (std::string(kind) == "pipe")
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else if (std::string(kind) == "zero")
            ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
        else if (std::string(kind) == "endless")
            ASSERT_EQ(symlink("/proc/self/pagemap", path.c_str()), 0);
        else
#endif
            ASSERT_TRUE(std::filesystem::create_directory(path));
        {
            Unit u(zeltest::FileUri(root));
            ASSERT_TRUE(u.Enter());
            EXPECT_EQ(fmi2ExitInitializationMode(u.c), fmi2OK) << u.All();
            const std::string warnings = u.Messages(fmi2Warning);
            const std::string why = std::string(kind) == "endless" ? "' is larger than 256 MB" : "' is not a regular file";
            EXPECT_NE(warnings.find(file + why), std::string::npos) << warnings;
            std::vector<double> dx(kNx);
            EXPECT_EQ(fmi2GetDerivatives(u.c, dx.data(), dx.size()), fmi2OK) << u.All();
        }
    }
}

// A value that is not finite is never handed out with OK, in any state: after
// the Error that refused it (state "error") and after fmi2Terminate, every
// call that hands out values computed from it -- derivatives, the event
// indicator, a derivative, an output or an internal variable read by
// reference -- returns Error naming the variable, the values still written.
// The triggers: a state of 1e308 (the derivatives overflow), NaN given to
// fmi2SetContinuousStates, an input set to NaN (both refused: the values
// stay finite, and the calls keep answering OK).
TEST(MorvellanHostile, NonFiniteValuesAreRefusedInEveryState) {
    struct Trigger {
        const char* what;
        double value;
        bool throughStates;   // else through fmi2SetReal on an input
        bool spoils;          // the model's values become non-finite
    };
    const Trigger triggers[] = {
        {"state of charge of 1e308", 1e308, true, true},
        {"NaN through fmi2SetContinuousStates", kNaN, true, false},
        {"input set to NaN", kNaN, false, false},
    };
    // Each call writes the values it hands out into v.
    using Call = std::function<fmi2Status(Unit&, std::vector<double>&)>;
    auto real = [](const char* name) -> Call {
        return [name](Unit& u, std::vector<double>& v) {
            const fmi2ValueReference r = Var(name).vr;
            v.assign(1, 0.0);
            return fmi2GetReal(u.c, &r, 1, v.data());
        };
    };
    const std::pair<const char*, Call> calls[] = {
        {"fmi2GetDerivatives", [](Unit& u, std::vector<double>& v) {
             v.assign(kNx, 0.0);
             return fmi2GetDerivatives(u.c, v.data(), v.size());
         }},
        {"fmi2GetEventIndicators", [](Unit& u, std::vector<double>& v) {
             v.assign(1, 0.0);
             return fmi2GetEventIndicators(u.c, v.data(), 1);
         }},
        {"fmi2GetReal", real("der(ESSBATCA01_2.soc)")},
        {"fmi2GetReal", real("T")},
        {"fmi2GetReal", real("EBPS03_1.U")},
    };
    for (const Trigger& t : triggers)
        for (const bool terminate : {false, true})
            for (const auto& [function, call] : calls) {
                SCOPED_TRACE(std::string(t.what) + (terminate ? ", after fmi2Terminate, " : ", after the Error, ") +
                             function);
                Unit u;
                ASSERT_TRUE(u.Enter());
                ASSERT_EQ(fmi2ExitInitializationMode(u.c), fmi2OK) << u.All();
                if (t.throughStates) {
                    std::vector<double> x(kNx);
                    ASSERT_EQ(fmi2GetContinuousStates(u.c, x.data(), x.size()), fmi2OK);
                    x[Var("ESSBATCA01_2.soc").vr & 0x7ffffff] = t.value;
                    EXPECT_EQ(fmi2SetContinuousStates(u.c, x.data(), x.size()), t.spoils ? fmi2OK : fmi2Error);
                } else {
                    EXPECT_EQ(u.SetReal("Ich_max", t.value), fmi2Error);
                }
                if (t.spoils) {
                    // The first call that meets the values refuses them.
                    std::vector<double> d(kNx);
                    EXPECT_EQ(fmi2GetDerivatives(u.c, d.data(), d.size()), fmi2Error) << u.All();
                }
                ASSERT_EQ(u.State(), FMI_STATE_ERROR);
                if (terminate) {
                    ASSERT_EQ(fmi2Terminate(u.c), fmi2OK);
                    ASSERT_EQ(u.State(), FMI_STATE_TERMINATED);
                }
                const size_t before = u.log.records.size();
                std::vector<double> v;
                const fmi2Status s = call(u, v);
                std::string errors;
                for (size_t i = before; i < u.log.records.size(); ++i)
                    if (u.log.records[i].status == fmi2Error) errors += u.log.records[i].message + "\n";
                // Only fmi2GetReal may be called in the error state.
                const bool permitted = terminate || std::string(function) == "fmi2GetReal";
                int nonFinite = 0;
                for (double x : v) nonFinite += !std::isfinite(x);
                if (s == fmi2OK) {
                    EXPECT_EQ(nonFinite, 0) << "handed out with OK";
                }
                if (!permitted) {
                    EXPECT_EQ(s, fmi2Error);
                } else if (t.spoils) {
                    EXPECT_EQ(s, fmi2Error) << errors;
                    EXPECT_NE(errors.find(std::string(function) + ": "), std::string::npos) << errors;
                    EXPECT_NE(errors.find("is not a finite number"), std::string::npos) << errors;
                } else {
                    EXPECT_EQ(s, fmi2OK) << errors;
                }
            }
    // The values are still written when the call says Error.
    Unit u;
    ASSERT_TRUE(u.Enter());
    ASSERT_EQ(fmi2ExitInitializationMode(u.c), fmi2OK) << u.All();
    std::vector<double> x(kNx), d(kNx, 0.0);
    ASSERT_EQ(fmi2GetContinuousStates(u.c, x.data(), x.size()), fmi2OK);
    x[Var("ESSBATCA01_2.soc").vr & 0x7ffffff] = 1e308;
    ASSERT_EQ(fmi2SetContinuousStates(u.c, x.data(), x.size()), fmi2OK);
    EXPECT_EQ(fmi2GetDerivatives(u.c, d.data(), d.size()), fmi2Error);
    int nonFinite = 0;
    for (double v : d) nonFinite += !std::isfinite(v);
    EXPECT_GT(nonFinite, 0);
}

// A failed initialisation opens with its cause: the first message with the
// call's status is the check that failed, not a warning printed on the way
// (the missing ZEL variable of a table path stays a warning), and no message
// is empty.
TEST(MorvellanHostile, FailedInitialisationOpensWithItsCause) {
    struct Case {
        const char* name;
        double value;
        const char* cause;
    };
    const Case cases[] = {
        {"ESCSDCDCI06_1.eff", 1.2, "efficiency eff must be in the range ]0,1]."},
        {"ESCSDCDCI06_3.UinMin", 0.0, "minimum input voltage UinMin must be strictly positive."},
    };
    // The table paths of the model name $ZEL: unset, each gives its warning.
    zeltest::UnsetEnv("ZEL");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Unit u;
        ASSERT_TRUE(u.Enter());
        ASSERT_EQ(u.SetReal(k.name, k.value), fmi2OK) << u.All();
        const fmi2Status s = fmi2ExitInitializationMode(u.c);
        ASSERT_GE(s, fmi2Error);
        ExpectCauseFirst(u, s);
        const zelimport::LogRecord* first = nullptr;
        for (const zelimport::LogRecord& r : u.log.records)
            if (!first && r.status == s) first = &r;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->message.rfind(k.cause, 0), 0u) << u.All();
        // The path line is still there, as the warning it is.
        EXPECT_NE(u.Messages(fmi2Warning).find("Cannot interpret path of file $ZEL/libth/data/pure_aluminum.data. "
                                               "ZEL is not a known environment variable."),
                  std::string::npos)
            << u.All();
    }
}

}  // namespace

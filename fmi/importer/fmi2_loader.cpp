// The test importer's loader and simulation loop.
#include "fmi/importer/fmi2_loader.h"

#include "fmi/importer/fmu_unit.h"
#include "fmi/importer/unit_platform.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>

namespace zelimport {

// Names of co-simulation functions. Load refuses a library that exports any of them, besides the
// Model Exchange functions it requires.
const char* const kCoSimulationFunctions[] = {
    "fmi2SetRealInputDerivatives", "fmi2GetRealOutputDerivatives", "fmi2DoStep",
    "fmi2CancelStep",              "fmi2GetStatus",                "fmi2GetRealStatus",
    "fmi2GetIntegerStatus",        "fmi2GetBooleanStatus",         "fmi2GetStringStatus",
};
// The count is derived from the array's size, so a name added to the array needs no other change.
const int kCoSimulationFunctionCount = static_cast<int>(sizeof kCoSimulationFunctions / sizeof kCoSimulationFunctions[0]);

// Logger callback. env is the LogRecorder given as componentEnvironment, and message is a printf
// format. The text is formatted in two passes, one to measure it and one to write it, so a message
// of any length is kept whole.
extern "C" void RecordingLogger(fmi2ComponentEnvironment env, fmi2String instanceName, fmi2Status status,
                                fmi2String category, fmi2String message, ...) {
    auto* recorder = static_cast<LogRecorder*>(env);
    if (!recorder) return;
    std::string text;
    if (message) {
        va_list args;
        va_start(args, message);
        va_list again;
        va_copy(again, args);
        // This first pass only measures, writing nothing through the null buffer. It consumes
        // args, so the second pass uses the copy made beforehand. An n of zero or below (an empty
        // text or a bad format) leaves the text empty.
        const int n = std::vsnprintf(nullptr, 0, message, args);
        va_end(args);
        if (n > 0) {
            // The extra byte holds the terminator that vsnprintf writes. The string is then cut
            // back to n characters. For example, "x=%d" with 42 gives n = 4, a buffer of 5 and a
            // final size of 4.
            text.resize(static_cast<size_t>(n) + 1);
            std::vsnprintf(text.data(), text.size(), message, again);
            text.resize(static_cast<size_t>(n));
        }
        va_end(again);
    }
    // A null instance name or category becomes an empty string, so every record field is a valid
    // string.
    LogRecord record{instanceName ? instanceName : "", status, category ? category : "", text};
    // Echoing is optional. The record is stored in either case.
    if (recorder->echo)
        std::fprintf(recorder->echo, "[%s] %s %d: %s\n", record.category.c_str(), record.instance.c_str(),
                     static_cast<int>(status), record.message.c_str());
    recorder->records.push_back(std::move(record));
}

// ------------------------------------------------------------------ library

Fmi2Library::~Fmi2Library() { CloseUnitLibrary(handle_); }

// Opens the library and resolves every Model Exchange entry point. On a missing symbol, or on any
// co-simulation export, it closes the library and leaves handle_ null. A later Load is then not
// refused as "already loaded".
bool Fmi2Library::Load(const std::string& path) {
    // A second Load while a library is open is refused, so the open handle is neither replaced nor
    // lost.
    if (handle_) {
        error_ = "a unit is already loaded";
        return false;
    }
    std::string why;
    handle_ = OpenUnitLibrary(path, &why);
    if (!handle_) {
        error_ = "cannot load " + path + ": " + why;
        return false;
    }
    bool ok = true;
    // resolve converts the symbol, even a null one, to the exact type of the member pointer it
    // fills. Only the first missing name goes into error_, but the remaining names are still
    // looked up.
    auto resolve = [&](auto& fn, const char* name) {
        void* p = UnitLibrarySymbol(handle_, name);
        if (!p) {
            if (ok) error_ = std::string("the unit does not export ") + name;
            ok = false;
        }
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
    resolve(GetTypesPlatform, "fmi2GetTypesPlatform");
    resolve(GetVersion, "fmi2GetVersion");
    resolve(SetDebugLogging, "fmi2SetDebugLogging");
    resolve(Instantiate, "fmi2Instantiate");
    resolve(FreeInstance, "fmi2FreeInstance");
    resolve(SetupExperiment, "fmi2SetupExperiment");
    resolve(EnterInitializationMode, "fmi2EnterInitializationMode");
    resolve(ExitInitializationMode, "fmi2ExitInitializationMode");
    resolve(Terminate, "fmi2Terminate");
    resolve(Reset, "fmi2Reset");
    resolve(GetReal, "fmi2GetReal");
    resolve(GetInteger, "fmi2GetInteger");
    resolve(GetBoolean, "fmi2GetBoolean");
    resolve(GetString, "fmi2GetString");
    resolve(SetReal, "fmi2SetReal");
    resolve(SetInteger, "fmi2SetInteger");
    resolve(SetBoolean, "fmi2SetBoolean");
    resolve(SetString, "fmi2SetString");
    resolve(GetFMUstate, "fmi2GetFMUstate");
    resolve(SetFMUstate, "fmi2SetFMUstate");
    resolve(FreeFMUstate, "fmi2FreeFMUstate");
    resolve(SerializedFMUstateSize, "fmi2SerializedFMUstateSize");
    resolve(SerializeFMUstate, "fmi2SerializeFMUstate");
    resolve(DeSerializeFMUstate, "fmi2DeSerializeFMUstate");
    resolve(GetDirectionalDerivative, "fmi2GetDirectionalDerivative");
    resolve(EnterEventMode, "fmi2EnterEventMode");
    resolve(NewDiscreteStates, "fmi2NewDiscreteStates");
    resolve(EnterContinuousTimeMode, "fmi2EnterContinuousTimeMode");
    resolve(CompletedIntegratorStep, "fmi2CompletedIntegratorStep");
    resolve(SetTime, "fmi2SetTime");
    resolve(SetContinuousStates, "fmi2SetContinuousStates");
    resolve(GetDerivatives, "fmi2GetDerivatives");
    resolve(GetEventIndicators, "fmi2GetEventIndicators");
    resolve(GetContinuousStates, "fmi2GetContinuousStates");
    resolve(GetNominalsOfContinuousStates, "fmi2GetNominalsOfContinuousStates");
    // Runs only when every required symbol was found. It stops at the first co-simulation function
    // the library exports.
    for (int k = 0; ok && k < kCoSimulationFunctionCount; ++k) {
        if (UnitLibrarySymbol(handle_, kCoSimulationFunctions[k])) {
            error_ = std::string("a Model Exchange unit exports the co-simulation function ") +
                     kCoSimulationFunctions[k];
            ok = false;
        }
    }
    if (!ok) {
        CloseUnitLibrary(handle_);
        handle_ = nullptr;
    }
    return ok;
}

// ------------------------------------------------------------------ helpers

namespace {

// Warning counts as success just as OK does. Discard, Error, Fatal and any other status count as
// failure.
bool Good(fmi2Status s) { return s == fmi2OK || s == fmi2Warning; }

// Any value outside the five named statuses, fmi2Pending among them, is reported as "Pending".
const char* StatusName(fmi2Status s) {
    switch (s) {
    case fmi2OK: return "OK";
    case fmi2Warning: return "Warning";
    case fmi2Discard: return "Discard";
    case fmi2Error: return "Error";
    case fmi2Fatal: return "Fatal";
    default: return "Pending";
    }
}

// A temporary directory that is removed with its contents at scope exit.
struct TempDir {
    std::string path;
    // Empty when the folder was made. path is empty when it was not.
    std::string why;   // when no folder was made
    // Whether creation worked is shown only by path, so a user must check path before using the
    // folder.
    TempDir() { MakeTemporaryFolder("zelimport", &path, &why); }
    ~TempDir() {
        if (path.empty()) return;
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path, ec);
    }
};

// Counts a kind of value reference of a unit: reads index 0, 1, ... of the
// kind until the unit refuses it (reading an input, output or state of a
// fresh component never evaluates the model).
int CountKind(Fmi2Library& lib, fmi2Component c, unsigned kind, int limit) {
    // For example, a unit with three inputs accepts indices 0, 1 and 2 and refuses 3, so the count
    // is 3. The limit caps a unit that accepts every index.
    for (int k = 0; k < limit; ++k) {
        const fmi2ValueReference vr = VrOf(kind, static_cast<unsigned>(k));
        double v = 0.0;
        // Any status other than OK or Warning ends the count at the first refused index.
        if (!Good(lib.GetReal(c, &vr, 1, &v))) return k;
    }
    return limit;
}

}  // namespace

// The whole text must be a number: strtod skips leading blanks, but any trailing character rejects
// it. An ERANGE result that overflowed to infinity or underflowed to zero is rejected, while a
// nonzero finite one is kept. On failure *value is left unchanged.
bool ParseNumber(const char* text, double* value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (*end) return false;
    if (errno == ERANGE && (v == 0.0 || std::isinf(v))) return false;
    *value = v;
    return true;
}

// The accepted form is an optional type letter r, i or s (r by default), then a decimal reference
// up to 2^32-1, or kind:index with kind at most 7 and index below 2^27. For example, "i2:5" gives
// type 'i' and VrOf(2, 5). On failure neither *vr nor *type is written.
bool ParseValueReference(const std::string& text, fmi2ValueReference* vr, char* type) {
    std::string s = text;
    char t = 'r';
    if (!s.empty() && (s[0] == 'r' || s[0] == 'i' || s[0] == 's')) {
        t = s[0];
        s.erase(0, 1);
    }
    if (s.empty()) return false;
    const size_t colon = s.find(':');
    auto number = [](const std::string& part, unsigned long long max, unsigned long long* out) {
        // Capping the text at 12 digits keeps v below 10^12, so the accumulation cannot overflow
        // before the comparison with max. Leading zeros count toward the cap. Signs and blanks
        // fail the digit test.
        if (part.empty() || part.size() > 12) return false;
        unsigned long long v = 0;
        for (char ch : part) {
            if (ch < '0' || ch > '9') return false;
            v = v * 10 + static_cast<unsigned long long>(ch - '0');
        }
        if (v > max) return false;
        *out = v;
        return true;
    };
    unsigned long long value = 0;
    if (colon == std::string::npos) {
        if (!number(s, 0xFFFFFFFFull, &value)) return false;
        *vr = static_cast<fmi2ValueReference>(value);
    } else {
        unsigned long long kind = 0, index = 0;
        if (!number(s.substr(0, colon), 7, &kind) || !number(s.substr(colon + 1), (1ull << 27) - 1, &index))
            return false;
        *vr = VrOf(static_cast<unsigned>(kind), static_cast<unsigned>(index));
    }
    if (type) *type = t;
    return true;
}

// Instantiates a throwaway Model Exchange component with an empty GUID and no resource location.
// Its messages go to a local recorder that echoes nothing. The component is queried for inputs
// (kind 1), outputs (kind 2) and states (kind 6), then freed.
bool ProbeCounts(Fmi2Library& lib, int* nx, int* nu, int* ny, std::string* why) {
    LogRecorder quiet;
    fmi2CallbackFunctions cb{&RecordingLogger, nullptr, nullptr, nullptr, &quiet};
    fmi2Component c = lib.Instantiate("zelimport-probe", fmi2ModelExchange, "", nullptr, &cb, fmi2False, fmi2False);
    if (!c) {
        if (why) {
            *why = "the unit cannot be instantiated";
            // The last message logged during the failed instantiation is the likeliest cause, so
            // it is appended to the reason.
            if (!quiet.records.empty()) *why += ": " + quiet.records.back().message;
        }
        return false;
    }
    // Each kind is counted up to 2^20 references at most.
    constexpr int kLimit = 1 << 20;
    *nu = CountKind(lib, c, 1, kLimit);
    *ny = CountKind(lib, c, 2, kLimit);
    *nx = CountKind(lib, c, 6, kLimit);
    lib.FreeInstance(c);
    return true;
}

// Checks each column of the Jacobian from GetDirectionalDerivative against central differences,
// taking every state and input as the known variable and the derivatives and outputs as unknowns.
// It returns the largest relative error, -1 if any call fails, or infinity if any error is NaN. It
// needs a component in continuous-time mode.
double CheckDirectionalDerivatives(Fmi2Library& lib, fmi2Component c, int nx, int nu, int ny) {
    const size_t n = static_cast<size_t>(nx), m = static_cast<size_t>(ny);
    std::vector<double> x(n), u(static_cast<size_t>(nu));
    std::vector<fmi2ValueReference> unknowns;
    for (int i = 0; i < nx; ++i) unknowns.push_back(VrOf(7, static_cast<unsigned>(i)));
    for (int i = 0; i < ny; ++i) unknowns.push_back(VrOf(2, static_cast<unsigned>(i)));
    // The outputs are the tail of unknowns after the nx derivative references. One
    // directional-derivative call therefore fills analytic in the same order evaluate fills plus
    // and minus: derivatives first, then outputs.
    std::vector<fmi2ValueReference> outputs(unknowns.begin() + nx, unknowns.end());
    std::vector<fmi2ValueReference> inputs;
    for (int i = 0; i < nu; ++i) inputs.push_back(VrOf(1, static_cast<unsigned>(i)));
    if (nx > 0 && !Good(lib.GetContinuousStates(c, x.data(), n))) return -1.0;
    if (nu > 0 && !Good(lib.GetReal(c, inputs.data(), inputs.size(), u.data()))) return -1.0;

    // The derivatives and outputs at the component's present point, into out.
    auto evaluate = [&](std::vector<double>& out) {
        if (nx > 0 && !Good(lib.GetDerivatives(c, out.data(), n))) return false;
        if (ny > 0 && !Good(lib.GetReal(c, outputs.data(), m, out.data() + n))) return false;
        return true;
    };
    std::vector<double> plus(n + m), minus(n + m), analytic(n + m);
    double worst = 0.0;
    for (int j = 0; j < nx + nu; ++j) {
        const bool isState = j < nx;
        // A state's known reference is VrOf(6, j). An input's is its own reference from inputs.
        const fmi2ValueReference known = isState ? VrOf(6, static_cast<unsigned>(j)) : inputs[static_cast<size_t>(j - nx)];
        const double seed = 1.0;
        if (!Good(lib.GetDirectionalDerivative(c, unknowns.data(), unknowns.size(), &known, 1, &seed,
                                               analytic.data())))
            return -1.0;
        double& base = isState ? x[static_cast<size_t>(j)] : u[static_cast<size_t>(j - nx)];
        const double x0 = base;
        // The step scales with the value: 1e-6 when |x0| is 1 or less, otherwise 1e-6*|x0|. For
        // example, x0 = 500 gives h = 5e-4.
        const double h = 1e-6 * std::max(1.0, std::fabs(x0));
        auto put = [&](double v) {
            if (isState) {
                x[static_cast<size_t>(j)] = v;
                return Good(lib.SetContinuousStates(c, x.data(), n));
            }
            return Good(lib.SetReal(c, &known, 1, &v));
        };
        // Perturbs up, evaluates, perturbs down, evaluates, then restores x0. The first failed
        // call ends the check with -1.
        if (!put(x0 + h) || !evaluate(plus) || !put(x0 - h) || !evaluate(minus) || !put(x0)) return -1.0;
        for (size_t i = 0; i < n + m; ++i) {
            const double fd = (plus[i] - minus[i]) / (2.0 * h);
            // The error is relative to max(1, |fd|), so it is absolute for small values. For
            // example, analytic 2.001 against fd 2.0 gives 0.0005.
            const double err = std::fabs(analytic[i] - fd) / std::max(1.0, std::fabs(fd));
            // The negated test lets a NaN error through, where it becomes infinity. max keeps
            // worst from ever decreasing.
            if (!(err <= worst)) worst = std::isnan(err) ? INFINITY : std::max(worst, err);
        }
    }
    // Leave the component at its point, freshly evaluated.
    if (!evaluate(plus)) return -1.0;
    return worst;
}

// ------------------------------------------------------------------ simulation

namespace {

// One simulation run. Go checks the times, loads the unit, settles the counts and names, opens the
// CSV, instantiates, simulates, terminates and frees. Every failure goes through Fail, which keeps
// the first.
class Run {
public:
    Run(const SimulationOptions& o, SimulationResult& r) : opt(o), res(r) {}

    void Go() {
        if (!CheckTimes()) return;
        std::string location;
        // Made only for a bare library, so a .fmu creates no temporary folder. It lives until Go
        // returns, after FreeInstance.
        std::optional<TempDir> resources;   // the bare library's empty resource folder
        if (IsFmuPath(opt.unitPath)) {
            if (!fmu.Open(opt.unitPath)) return Fail(fmu.error());
            md = &fmu.description();
            if (!lib.Load(fmu.libraryPath())) return Fail(lib.error());
            location = FileLocation(fmu.resourcesPath());
            guid = md->guid;
            CountsFromDescription();
        } else {
            if (!lib.Load(opt.unitPath)) return Fail(lib.error());
            resources.emplace();
            if (resources->path.empty()) return Fail(resources->why);
            location = FileLocation(resources->path);
        }
        // A count given in the options (zero or more) overrides the description. A count still
        // negative is unknown, and probing then fills only the unknown ones.
        nx = opt.nStates >= 0 ? opt.nStates : nx;
        nu = opt.nInputs >= 0 ? opt.nInputs : nu;
        ny = opt.nOutputs >= 0 ? opt.nOutputs : ny;
        if (nx < 0 || nu < 0 || ny < 0) {
            int px = 0, pu = 0, py = 0;
            std::string why;
            if (!ProbeCounts(lib, &px, &pu, &py, &why)) return Fail(why);
            if (nx < 0) nx = px;
            if (nu < 0) nu = pu;
            if (ny < 0) ny = py;
        }
        // Output k defaults to reference VrOf(2, k) with the name "out" followed by k. Description
        // names then replace those whose reference is of kind 2 with an index below ny.
        for (int k = 0; k < ny; ++k) {
            outputRefs.push_back(VrOf(2, static_cast<unsigned>(k)));
            outputNames.push_back("out" + std::to_string(k));
        }
        // A reference is split here with its kind in the bits from 27 up and its index in the low
        // 27 bits.
        if (md)
            for (const ScalarVariable* v : md->WithCausality("output"))
                if (v->vr >> 27 == 2 && static_cast<int>(v->vr & ((1u << 27) - 1)) < ny)
                    outputNames[v->vr & ((1u << 27) - 1)] = v->name;
        if (!ResolveNames()) return;
        rowOutputs.assign(static_cast<size_t>(ny), 0.0);
        if (!csvOpen()) return;

        // Log records go into res.log, which outlives the component and the run.
        cb = fmi2CallbackFunctions{&RecordingLogger, nullptr, nullptr, nullptr, &res.log};
        res.log.echo = opt.echoLog ? stderr : nullptr;
        c = lib.Instantiate("zelimport", fmi2ModelExchange, guid.c_str(), location.c_str(), &cb, fmi2False,
                            opt.logging ? fmi2True : fmi2False);
        if (!c) return Fail("fmi2Instantiate returned no component");
        Simulate();
        // Terminate is skipped only when Simulate already terminated successfully. After a failure
        // it is still called, and its status is ignored.
        if (!terminated) lib.Terminate(c);
        lib.FreeInstance(c);
        c = nullptr;
        // The rows still buffered go out with the close: a full disk shows
        // there, and the rows are lost.
        if (csv.is_open()) {
            csv.close();
            if (csv.fail()) Fail("cannot write " + opt.csvPath);
        }
    }

private:
    const SimulationOptions& opt;
    SimulationResult& res;
    FmuUnit fmu;                          // before lib: the library is closed first
    const ModelDescription* md = nullptr;
    std::string guid;
    Fmi2Library lib;
    fmi2CallbackFunctions cb{};
    fmi2Component c = nullptr;
    // -1 means not yet known. The description, the options or a probe replace it.
    int nx = -1, nu = -1, ny = -1;
    std::ofstream csv;
    bool terminated = false;
    bool done = false;   // the model asked to end the simulation
    // x holds the current states, and dx and xStart hold the derivatives and states at the start
    // of the step, which MoveTo extrapolates from.
    std::vector<double> x, dx, xStart;
    // The outputs' value references and the values of one CSV row.
    std::vector<fmi2ValueReference> outputRefs;
    std::vector<std::string> outputNames;
    std::vector<double> rowOutputs;
    // The extra columns and the start values, resolved.
    struct Column {
        std::string header;
        fmi2ValueReference vr;
        bool integer;
    };
    std::vector<Column> columns;
    // Copies of the settings in the options, with names resolved to references and numbers parsed.
    std::vector<ValueSetting> sets;
    double t = 0.0;

    // The first failure wins: later calls change neither exitCode nor failure, so the reported
    // cause is the earliest. Code 2 marks a bad request, 1 anything else.
    void Fail(const std::string& what, int code = 1) {
        if (res.exitCode == 0) {
            res.exitCode = code;
            res.failure = what;
        }
    }

    // The end time, step and print interval, before anything is loaded: a
    // bad one is a bad request (status 2).  The steps are counted on the
    // grid k * step, exactly only up to 2^53 of them; a print interval below
    // the step cannot be honoured (rows are written at most once per step:
    // print times would share a row).
    bool CheckTimes() {
        const double h = opt.step, end = opt.endTime, p = opt.printInterval;
        // Each number as the shortest text that reads back as it.
        auto text = [](double v) {
            char buffer[32];
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
            return std::string(buffer, r.ptr);
        };
        std::ostringstream why;
        // The negated comparisons make a NaN fail each test.
        if (!(h > 0.0) || !std::isfinite(h))
            why << "the step must be positive and finite, not " << text(h);
        else if (!(end >= 0.0) || !std::isfinite(end))
            why << "the end time must be finite and not negative, not " << text(end);
        else if (!(p >= 0.0) || !std::isfinite(p))
            why << "the print interval must be finite and not negative (0: every step), not " << text(p);
        else if (end / h > 9007199254740992.0)
            why << "the step " << text(h) << " is too small for the end time " << text(end) << ": more than 2^53 steps";
        else if (p > 0.0 && p < h)
            why << "the print interval " << text(p) << " is shorter than the step " << text(h)
                << ": rows are written at most once per step";
        else
            return true;
        Fail(why.str(), 2);
        return false;
    }

    // Inputs, outputs and states as the model description declares them.
    void CountsFromDescription() {
        nu = static_cast<int>(md->WithCausality("input").size());
        ny = static_cast<int>(md->WithCausality("output").size());
        // The number of states is taken as the number of derivatives the description lists.
        nx = static_cast<int>(md->derivatives.size());
    }

    // A variable of the model description, or a reference written as a
    // number or kind:index (with an optional type letter).
    bool Resolve(const std::string& key, fmi2ValueReference* vr, char* type) {
        // A name found in the description wins. If its type is not Integer, String or Real, it is
        // a bad request, with no fallback to reading the key as a reference.
        if (md) {
            if (const ScalarVariable* v = md->Find(key)) {
                *vr = v->vr;
                *type = v->type == "Integer" ? 'i' : v->type == "String" ? 's' : v->type == "Real" ? 'r' : '?';
                if (*type != '?') return true;
                Fail("the variable " + key + " is of type " + v->type + ", which the importer does not handle", 2);
                return false;
            }
        }
        if (ParseValueReference(key, vr, type)) return true;
        // The message depends on whether a model description exists.
        Fail(md ? "the unit has no variable named " + key : "not a value reference: " + key +
                                                                  " (names need a .fmu with its model description)",
             2);
        return false;
    }

    bool ResolveNames() {
        for (const ValueGet& g : opt.gets) {
            // Headed by the variable's name, or by "vr" and the reference.
            Column col{"", g.vr, false};
            if (!g.name.empty()) {
                char type = 'r';
                if (!Resolve(g.name, &col.vr, &type)) return false;
                // Only a name found in the description heads its column. A key read as a reference
                // gets "vr" and the decimal reference instead.
                if (md && md->Find(g.name)) col.header = g.name;
                if (type == 's') {
                    Fail("the variable " + g.name + " is a text and cannot be a CSV column", 2);
                    return false;
                }
                col.integer = type == 'i';
            }
            if (col.header.empty()) col.header = "vr" + std::to_string(col.vr);
            columns.push_back(col);
        }
        // Each setting is copied so its resolved reference, type and value can be filled in before
        // it is stored.
        for (ValueSetting s : opt.sets) {
            if (!s.name.empty()) {
                if (!Resolve(s.name, &s.vr, &s.type)) return false;
                if (s.type != 's') {
                    char* end = nullptr;
                    // strtod runs first to tell text that is not a number from a number out of
                    // range, which ParseNumber then rejects. The text of a String setting is not
                    // parsed.
                    std::strtod(s.text.c_str(), &end);
                    if (s.text.empty() || *end) {
                        Fail("the value " + s.text + " for " + s.name + " is not a number", 2);
                        return false;
                    }
                    if (!ParseNumber(s.text.c_str(), &s.value)) {
                        Fail("the value " + s.text + " for " + s.name +
                                 " lies beyond the range of a double: it would become 0 or infinite",
                             2);
                        return false;
                    }
                    // An Integer is given whole and within 32 bits: neither
                    // rounded nor wrapped.
                    if (s.type == 'i' && !(s.value == std::trunc(s.value) && s.value >= -2147483648.0 &&
                                           s.value <= 2147483647.0)) {
                        Fail("the value " + s.text + " for " + s.name + " is not an Integer of 32 bits", 2);
                        return false;
                    }
                }
            }
            sets.push_back(s);
        }
        return true;
    }
    // Turns a failing status into a Fail with the call's name.
    bool Check(fmi2Status s, const char* call) {
        if (Good(s)) return true;
        Fail(std::string(call) + " returned " + StatusName(s));
        return false;
    }

    // Without a path no CSV is made, and WriteRow does nothing. The header lists time, the outputs
    // and the extra columns in the order WriteRow writes them.
    bool csvOpen() {
        if (opt.csvPath.empty()) return true;
        csv.open(opt.csvPath, std::ios::out | std::ios::trunc);
        if (!csv) {
            Fail("cannot write " + opt.csvPath);
            return false;
        }
        // 17 significant digits are enough for any double to read back unchanged.
        csv << std::setprecision(17);
        csv << "time";
        for (const std::string& name : outputNames) csv << ',' << name;
        for (const Column& col : columns) csv << ',' << col.header;
        csv << "\n";
        if (!csv) {
            Fail("cannot write " + opt.csvPath);
            return false;
        }
        return true;
    }

    // Reads all outputs in one GetReal call, then each extra column by its own call, writing an
    // Integer as a double. A stream failure is checked after each row.
    bool WriteRow() {
        if (!csv.is_open()) return true;
        if (ny > 0 && !Check(lib.GetReal(c, outputRefs.data(), outputRefs.size(), rowOutputs.data()), "fmi2GetReal"))
            return false;
        csv << t;
        for (double v : rowOutputs) csv << ',' << v;
        for (const Column& col : columns) {
            double v = 0.0;
            if (col.integer) {
                fmi2Integer i = 0;
                if (!Check(lib.GetInteger(c, &col.vr, 1, &i), "fmi2GetInteger")) return false;
                v = i;
            } else if (!Check(lib.GetReal(c, &col.vr, 1, &v), "fmi2GetReal")) {
                return false;
            }
            csv << ',' << v;
        }
        csv << '\n';
        if (!csv) {
            Fail("cannot write " + opt.csvPath);
            return false;
        }
        return true;
    }

    // Called in initialization mode, between Enter and Exit. A Real uses the parsed value, and a
    // String passes its raw text.
    bool ApplySets() {
        for (const ValueSetting& s : sets) {
            fmi2Status st;
            if (s.type == 'i') {
                const fmi2Integer v = static_cast<fmi2Integer>(s.value);   // whole and in range
                st = lib.SetInteger(c, &s.vr, 1, &v);
            } else if (s.type == 's') {
                const fmi2String v = s.text.c_str();
                st = lib.SetString(c, &s.vr, 1, &v);
            } else {
                st = lib.SetReal(c, &s.vr, 1, &s.value);
            }
            if (!Check(st, "setting a start value")) return false;
        }
        return true;
    }

    // Event iteration until the unit needs no further one; re-reads states.
    bool Events() {
        // Starting with newDiscreteStatesNeeded set forces at least one NewDiscreteStates call.
        // The loop is bounded at 1000 rounds.
        fmi2EventInfo info{};
        info.newDiscreteStatesNeeded = fmi2True;
        int rounds = 0;
        while (info.newDiscreteStatesNeeded && !info.terminateSimulation) {
            if (++rounds > 1000) {
                Fail("the event iteration does not end");
                return false;
            }
            if (!Check(lib.NewDiscreteStates(c, &info), "fmi2NewDiscreteStates")) return false;
        }
        if (info.terminateSimulation) done = true;
        // States are read back because an event may have reset them.
        if (nx > 0 && !Check(lib.GetContinuousStates(c, x.data(), x.size()), "fmi2GetContinuousStates")) return false;
        return true;
    }

    // Only the first event indicator is read into the single double z.
    bool Indicator(double* z) { return Check(lib.GetEventIndicators(c, z, 1), "fmi2GetEventIndicators"); }

    // Sets the time and the states on the straight line of the step.
    bool MoveTo(double tau, double t0) {
        // Explicit Euler along the step. For example, xStart 1, dx -2, t0 0 and tau 0.25 give 0.5.
        // Each bisection point uses the same xStart and dx, so all lie on one straight line.
        for (size_t i = 0; i < x.size(); ++i) x[i] = xStart[i] + (tau - t0) * dx[i];
        if (!Check(lib.SetTime(c, tau), "fmi2SetTime")) return false;
        if (nx > 0 && !Check(lib.SetContinuousStates(c, x.data(), x.size()), "fmi2SetContinuousStates")) return false;
        return true;
    }

    // Follows the Model Exchange order: set up, enter initialization, apply start values, exit,
    // iterate events, enter continuous-time mode. Then come the optional derivative check, the
    // first row at t0 and the first indicator value.
    void Simulate() {
        const double t0 = 0.0;
        // No tolerance is defined, the start time is 0 and the stop time is the end time.
        if (!Check(lib.SetupExperiment(c, fmi2False, 0.0, t0, fmi2True, opt.endTime), "fmi2SetupExperiment")) return;
        if (!Check(lib.EnterInitializationMode(c), "fmi2EnterInitializationMode")) return;
        if (!ApplySets()) return;
        if (!Check(lib.ExitInitializationMode(c), "fmi2ExitInitializationMode")) return;
        // Sized only after initialization. Events then fills x from the unit.
        x.assign(static_cast<size_t>(nx), 0.0);
        dx.assign(static_cast<size_t>(nx), 0.0);
        t = t0;
        if (!Events()) return;
        if (!Check(lib.EnterContinuousTimeMode(c), "fmi2EnterContinuousTimeMode")) return;
        if (opt.checkDerivatives) {
            const double err = CheckDirectionalDerivatives(lib, c, nx, nu, ny);
            res.maxDerivativeError = err;
            if (err < 0.0) return Fail("the directional-derivative check failed to run");
            if (err > opt.derivativeTolerance) {
                std::ostringstream s;
                s << "directional derivatives differ from central differences by " << err;
                return Fail(s.str());
            }
        }
        if (!WriteRow()) return;
        double z = 0.0;
        if (!Indicator(&z)) return;

        const double h = opt.step;
        // A print interval of 0 means a row every step.
        const double pi = opt.printInterval > 0.0 ? opt.printInterval : h;
        long long printIndex = 1;
        long long stepIndex = 0;
        while (!done && t < opt.endTime) {
            // The next grid time, computed from the index so that rounding
            // does not accumulate.
            double tNext = static_cast<double>(++stepIndex) * h;
            while (tNext <= t) tNext = static_cast<double>(++stepIndex) * h;
            // The last step is clipped to the end time. For example, an end time of 1.05 with a
            // step of 0.1 makes the last step run from 1.0 to 1.05.
            if (tNext > opt.endTime) tNext = opt.endTime;
            // dx is taken at the step's start and stays fixed for the whole step and any bisection
            // within it.
            if (nx > 0 && !Check(lib.GetDerivatives(c, dx.data(), dx.size()), "fmi2GetDerivatives")) return;
            xStart = x;
            const double tStart = t;
            if (!MoveTo(tNext, tStart)) return;
            double zNext = 0.0;
            if (!Indicator(&zNext)) return;
            // A crossing is a change of sign of the first indicator between the step's start and
            // end, with zero counted as not positive.
            if ((zNext > 0.0) != (z > 0.0)) {
                // Locate the crossing between the start of the step and its
                // end on the straight line of the step.
                double lo = tStart, hi = tNext;
                // Bisects up to 100 times, until the bracket is narrower than 1e-12 times |hi|
                // (absolute below 1). hi always lies on the crossed side, so the event is handled
                // just past the crossing.
                for (int k = 0; k < 100 && hi - lo > 1e-12 * std::max(1.0, std::fabs(hi)); ++k) {
                    const double mid = 0.5 * (lo + hi);
                    if (!MoveTo(mid, tStart)) return;
                    double zm = 0.0;
                    if (!Indicator(&zm)) return;
                    if ((zm > 0.0) != (z > 0.0))
                        hi = mid;
                    else
                        lo = mid;
                }
                // The component is moved back to hi because the last bisection point may have been
                // lo.
                if (!MoveTo(hi, tStart)) return;
                t = hi;
                if (!Check(lib.EnterEventMode(c), "fmi2EnterEventMode")) return;
                if (!Events()) return;
                if (!Check(lib.EnterContinuousTimeMode(c), "fmi2EnterContinuousTimeMode")) return;
                ++res.events;
                res.eventTimes.push_back(t);
                if (!Indicator(&z)) return;
                // When the event falls before tNext, the step index is undone so the next pass
                // aims at the same grid time from the event time.
                if (hi < tNext) --stepIndex;   // the rest of the step follows
            } else {
                t = tNext;
                z = zNext;
            }
            fmi2Boolean enterEvent = fmi2False, terminate = fmi2False;
            // fmi2True tells the unit that no state from before this point will be set again.
            if (!Check(lib.CompletedIntegratorStep(c, fmi2True, &enterEvent, &terminate),
                       "fmi2CompletedIntegratorStep"))
                return;
            if (terminate) {
                done = true;
                res.terminatedByModel = true;
            } else if (enterEvent) {
                if (!Check(lib.EnterEventMode(c), "fmi2EnterEventMode") || !Events() ||
                    !Check(lib.EnterContinuousTimeMode(c), "fmi2EnterContinuousTimeMode") || !Indicator(&z))
                    return;
            }
            // This also covers a termination that Events asked for through terminateSimulation.
            if (done) res.terminatedByModel = true;
            const double tPrint = static_cast<double>(printIndex) * pi;
            // A row is written when t reaches the next print time within a 1e-12 relative
            // tolerance, at the end time, or when the model ends.
            if (t >= tPrint - 1e-12 * std::max(1.0, std::fabs(tPrint)) || t >= opt.endTime || done) {
                if (!WriteRow()) return;
                while (static_cast<double>(printIndex) * pi <= t + 1e-12 * std::max(1.0, std::fabs(t))) ++printIndex;
            }
        }
        // The time actually reached, which is before the end time when the model ended the run.
        res.endTime = t;
        // terminated is set only when Terminate succeeds, so Go calls it again after a failure.
        if (!Check(lib.Terminate(c), "fmi2Terminate")) return;
        terminated = true;
    }
};

}  // namespace

// An exception from the run becomes exit code 1 with an "internal error" message, unless a failure
// was already recorded. The run object is destroyed before the handler runs.
SimulationResult RunSimulation(const SimulationOptions& options) {
    SimulationResult result;
    try {
        Run run(options, result);
        run.Go();
    } catch (const std::exception& e) {
        if (result.exitCode == 0) {
            result.exitCode = 1;
            result.failure = std::string("internal error: ") + e.what();
        }
    }
    return result;
}

}  // namespace zelimport

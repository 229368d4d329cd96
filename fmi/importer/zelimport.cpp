// zelimport: loads an FMI 2.0 Model Exchange unit (a .fmu, or a bare shared
// library) and simulates it with a fixed-step explicit integration, writing
// the outputs as CSV.
//
//   zelimport <unit.fmu|unit.so> [<outdir>] [options]
//
// The CSV goes to <outdir>/<unit name>.csv unless --csv names another file.
// Exit status: 0 success, 1 a failed run (a CSV that cannot be written
// included), 2 a bad argument or unknown name.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fmi/importer/fmi2_loader.h"

namespace {

// Lists the options; main sends it to stdout for --help and to stderr with every usage error.
void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: zelimport <unit.fmu|unit.so> [<outdir>] [options]\n"
                 "  --end T               end time in s (default 10)\n"
                 "  --step H              integration step in s (default 0.001)\n"
                 "  --print P             print interval of the CSV rows in s, not below the step\n"
                 "                        (default 0.1; 0: a row every step)\n"
                 "  --csv PATH            CSV file (default <outdir>/<unit name>.csv)\n"
                 "  --log                 debug logging of the unit\n"
                 "  --echo                print every message of the unit on stderr\n"
                 "  --set NAME=VALUE      start value set in initialisation mode; NAME is a variable of\n"
                 "                        the unit's model description, or a reference: a number or\n"
                 "                        kind:index, with an optional type letter r, i or s in front\n"
                 "  --get NAME            extra CSV column (a variable name or a reference)\n"
                 "  --check-derivatives   compare directional derivatives with central differences\n"
                 "  --nx N, --nu N, --ny N  counts of states, inputs and outputs (default: from the model\n"
                 "                        description of a .fmu, or asked of a bare library)\n");
}

// A number, refused when reading it would lose it (an underflow to 0, an
// overflow to infinity); whether it suits its option is the run's check.
bool ParseDouble(const char* text, double* value) { return zelimport::ParseNumber(text, value); }

// Accepts a whole number from 0 to 1e7: "3" gives 3, while "2.5", "-1" and "1e8" are refused; the
// negated range test also refuses a NaN, for which every comparison is false.
bool ParseCount(const char* text, int* value) {
    double v = 0.0;
    if (!ParseDouble(text, &v) || !(v >= 0.0 && v <= 1e7) || v != static_cast<int>(v)) return false;
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zelimport;
    // Options not set below keep the defaults of SimulationOptions itself.
    SimulationOptions opt;
    // 0.1 s is the print interval that Usage gives as the default.
    opt.printInterval = 0.1;
    std::string outdir;
    std::vector<std::string> positional;
    // Options and positional arguments may come in any order; an option that takes a value
    // consumes the argument after it.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i onto the option's value so the loop does not read it again as an argument; at
        // the last argument it yields nullptr and leaves i alone.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        bool ok = true;
        // Help ends the run at once with status 0, even after other arguments.
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--end") {
            ok = ParseDouble(next(), &opt.endTime);
        } else if (a == "--step") {
            ok = ParseDouble(next(), &opt.step);
        } else if (a == "--print") {
            ok = ParseDouble(next(), &opt.printInterval);
        } else if (a == "--csv") {
            const char* p = next();
            ok = p != nullptr;
            if (ok) opt.csvPath = p;
        } else if (a == "--log") {
            opt.logging = true;
        } else if (a == "--echo") {
            opt.echoLog = true;
        } else if (a == "--check-derivatives") {
            opt.checkDerivatives = true;
        } else if (a == "--nx") {
            ok = ParseCount(next(), &opt.nStates);
        } else if (a == "--nu") {
            ok = ParseCount(next(), &opt.nInputs);
        } else if (a == "--ny") {
            ok = ParseCount(next(), &opt.nOutputs);
        } else if (a == "--set") {
            // Resolved against the unit's model description when the run starts.
            const char* p = next();
            const char* eq = p ? std::strchr(p, '=') : nullptr;
            // Refuses a missing '=' and an empty name, as in "=5"; an empty value, as in "gain=",
            // is kept.
            ok = eq && eq != p;
            if (ok) {
                ValueSetting s;
                // The name is the text before the first '=', so "a=b=c" gives the name "a" and the
                // value "b=c".
                s.name.assign(p, eq);
                s.text = eq + 1;
                opt.sets.push_back(s);
            }
        } else if (a == "--get") {
            const char* p = next();
            // An empty name is refused like a missing one.
            ok = p && *p;
            if (ok) opt.gets.push_back(ValueGet{0, p});
        } else if (!a.empty() && a[0] == '-') {
            ok = false;
        } else {
            positional.push_back(a);
        }
        // One bad argument stops the run with status 2 before anything is loaded.
        if (!ok) {
            std::fprintf(stderr, "zelimport: bad argument %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }
    // Exactly one unit path and at most one output folder are accepted.
    if (positional.empty() || positional.size() > 2) {
        Usage(stderr);
        return 2;
    }
    namespace fs = std::filesystem;
    opt.unitPath = positional[0];
    std::error_code ec;
    // A unit that is not there is a failed run, status 1, not a bad argument.
    if (!fs::exists(opt.unitPath, ec)) {
        std::fprintf(stderr, "zelimport: %s does not exist\n", opt.unitPath.c_str());
        return 1;
    }
    if (positional.size() == 2) outdir = positional[1];
    // When --csv names the file, the output folder is neither used nor created.
    if (opt.csvPath.empty()) {
        if (outdir.empty()) outdir = ".";
        // create_directories also succeeds when the folder is already there.
        fs::create_directories(outdir, ec);
        if (ec) {
            std::fprintf(stderr, "zelimport: cannot create %s: %s\n", outdir.c_str(), ec.message().c_str());
            return 1;
        }
        // The CSV is named after the unit file's stem: "models/pump.fmu" with the folder "out"
        // gives "out/pump.csv".
        opt.csvPath = (fs::path(outdir) / (fs::path(opt.unitPath).stem().string() + ".csv")).string();
    }

    // Everything after the argument checks happens in RunSimulation; a nonzero exitCode of its
    // result becomes main's status.
    const SimulationResult r = RunSimulation(opt);
    if (r.exitCode != 0) {
        std::fprintf(stderr, "zelimport: %s\n", r.failure.c_str());
        const size_t n = r.log.records.size();
        // Shows at most the last 20 messages of the unit: with 35 records, k runs from 15 to 34.
        const size_t first = n > 20 ? n - 20 : 0;
        // The heading is printed only when there is at least one message.
        if (n) std::fprintf(stderr, "last messages of the unit:\n");
        for (size_t k = first; k < n; ++k) {
            const LogRecord& m = r.log.records[k];
            std::fprintf(stderr, "  [%s] %s\n", m.category.c_str(), m.message.c_str());
        }
        return r.exitCode;
    }
    // The end time, the count of state events and whether the model itself ended the run all come
    // from the result.
    std::printf("zelimport: simulated %s to t = %g s (%d state event(s)%s); outputs in %s\n", opt.unitPath.c_str(),
                r.endTime, r.events, r.terminatedByModel ? ", ended by the model" : "", opt.csvPath.c_str());
    // Printed only after a successful run; the largest relative difference is taken from the
    // result.
    if (opt.checkDerivatives)
        std::printf("zelimport: directional derivatives agree with central differences (largest relative "
                    "difference %.3g)\n",
                    r.maxDerivativeError);
    return 0;
}

// One record of the results file at the module's size (1460 variables), with
// every variable saved and with 100 of them saved (record and full record).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/filenames.h"
#include "runtime/messages.h"
#include "runtime/results.h"
#include "runtime/simoptions.h"

namespace {

int Quiet(FILE*, const char*, va_list) { return 0; }

void RecordWrite(benchmark::State& state) {
    const int n = 1460;
    const bool selected = state.range(0) != 0;
    char tmpl[] = "/tmp/zelbenchresXXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string dir = tmpl;
    ZELSystem* sys = nullptr;
    createCommonZelsystem(&sys, 41, n, 41, 0);
    SetGlobalSystem(sys);
    zelInstallFprintf(&Quiet);
    std::vector<double> vars(n, 1.0);
    sys->variables = vars.data();
    ConstructFileNames(sys, (dir + "/m").c_str(), nullptr);
    if (selected) {
        std::ofstream ssf(dir + "/m.ssf");
        for (int i = 0; i < n; ++i) ssf << (i % 15 == 0 ? 1 : 0) << "\n";
    }
    sys->simOptions->discPrintMode = 2;   // no progress lines
    double t0 = 0;
    ZelReadFile(sys, &t0, nullptr);
    double t = 0;
    for (auto _ : state) {
        ZELResOutputResults(sys, t);
        t += 0.1;
        // stay far below the size limit
        if (sys->resultsOutput->position > (1 << 22)) sys->resultsOutput->position = 0;
    }
    CloseResultsFile(sys);
    sys->variables = nullptr;
    deleteCommonZelsystem(&sys);
    zelInstallFprintf(&std::vfprintf);
    std::filesystem::remove_all(dir);
}
BENCHMARK(RecordWrite)->Arg(0)->Arg(1);

}  // namespace

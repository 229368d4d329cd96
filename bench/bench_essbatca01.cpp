// One run-function call of the module's battery cell: entropic coefficient
// from the given OCV map (linearised dU/dT spline), an ohmic and a
// charge-transfer law of (soc, Temp), one diffusion pair.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "params/globalparams.h"
#include "runtime/atend.h"
#include "runtime/discontinuity.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"
#include "tables/table_store.h"
#include "tests/submodels/electric/ess_cell_ocv_data.h"
#include "tests/submodels/electric/ess_cell_rig.h"

// Counts the allocations made through malloc (operator new goes through it
// too), so that the benchmark shows the run function allocates nothing.
extern "C" void* __libc_malloc(size_t size);
namespace {
long g_allocations = 0;
}
extern "C" void* malloc(size_t size) {
    ++g_allocations;
    return __libc_malloc(size);
}

namespace {

void Cell(benchmark::State& state) {
    const auto empty = std::filesystem::temp_directory_path() / "ess_bench_no_data";
    std::filesystem::create_directories(empty);
    setenv("ZEL", empty.c_str(), 1);
    ZELSystem* sys = nullptr;
    if (createCommonZelsystem(&sys, 1, 16, 1, 0) != 0) {
        state.SkipWithError("no system");
        return;
    }
    SetGlobalSystem(sys);
    ValidateRuntype(8);
    sys->firstCall = 0;
    ChangeOrAddRealGlobalParamValue("Rcoef1", 0.93, 1);
    std::vector<double> axes;
    for (int i = 0; i < esstest::kOcvSoc; ++i) axes.push_back(2.0 * i);
    axes.insert(axes.end(), esstest::kOcvTemps, esstest::kOcvTemps + esstest::kOcvTemp);
    const int points[2] = {esstest::kOcvSoc, esstest::kOcvTemp};
    const char* units[3] = {"V", "%", "degC"};
    rtablend_add("$ZEL/libess/data/NMCCHE40/OCV.data", 2, points, axes.data(), esstest::kOcvValues, units);

    esstest::CellRig c;
    c.rp[1] = 1.033 * 42.0;
    c.ip[essbat::kEntropic] = 3;
    c.ip[essbat::kChargeTransfer] = 2;
    c.ip[essbat::kDiffusion] = 2;
    c.ip[essbat::kDiscHandling] = 2;
    c.fixed[4] = "$ZEL/libess/data/NMCCHE40/OCV.data";
    const char* law = "*(5.038e-03-1.779e-05*soc-1.763e-04*temp+4.127e-07*soc*temp+1.996e-06*temp^2)";
    c.fixed[8] = std::string("Rcoef1*0.4") + law;
    c.fixed[11] = std::string("Rcoef1*0.3") + law;
    c.Resize();
    c.pairR = {std::string("Rcoef1*0.3") + law};
    c.pairC = {"30000+100*soc"};
    c.soc = 60.0;
    c.Init();
    int32_t flag = 1;
    disini_(&flag);
    c.T3 = 23.0;
    c.I2 = -42.0;
    c.Run();
    const long before = g_allocations;
    for (auto _ : state) {
        c.Run();
        benchmark::DoNotOptimize(c.dU);
    }
    state.counters["allocations"] = static_cast<double>(g_allocations - before);
    state.counters["set-up allocations"] = static_cast<double>(before);
    ZelCallAtEnd(0);
    deleteCommonZelsystem(&sys);
    SetGlobalSystem(nullptr);
}
BENCHMARK(Cell);

}  // namespace

// One evaluation of the convective exchange THGCV2: imposed coefficient (the
// model's configuration) and a vertical plate with constant properties.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "submodels/thermal_signal/th_heat_api.h"

namespace {

struct Instance {
    // The constructor sets the exchange type and then calls thgcv2in_ on the parameter arrays, so
    // every Evaluate works on an initialised instance.
    explicit Instance(int32_t type) {
        // Replaces the default 3 given to ip below.
        ip[0] = type;
        thgcv2in_(&inst, rp.data(), ip, tp, rs, is);
    }
    void Evaluate() {
        // Every call gets the same inputs; only the outputs dh1, Re, Pr, Gr, NuFree, NuForced and
        // hconv are written.
        thgcv2_(&inst, &dh1, &t1, &t2, &Re, &Pr, &Gr, &NuFree, &NuForced, &hconv, rp.data(), ip, tp, rs, is);
    }
    int32_t inst = 1;
    std::vector<double> rp = {1e6, 1000, 90, 100, 200, 10, 1, 50, 1.2, 1000,
                              0.018, 0.025, 1.0 / 300, 10, 2, 1e5, 1e6, 1e3, 1e4, 1};
    int32_t ip[2] = {3, 2};
    char* tp[4] = {};
    double rs[5] = {};
    int32_t is[5] = {};
    double dh1 = 0, t1 = 30, t2 = 20, Re = 0, Pr = 0, Gr = 0, NuFree = 0, NuForced = 0, hconv = 0;
};

void BM_Thgcv2Imposed(benchmark::State& state) {
    // Type 3 is the imposed-coefficient case.
    Instance c(3);
    for (auto _ : state) {
        c.Evaluate();
        benchmark::DoNotOptimize(c.dh1);
    }
}
BENCHMARK(BM_Thgcv2Imposed);

void BM_Thgcv2PlateConstantProperties(benchmark::State& state) {
    // Type 1 is the vertical plate with constant properties.
    Instance c(1);
    for (auto _ : state) {
        c.Evaluate();
        benchmark::DoNotOptimize(c.dh1);
    }
}
BENCHMARK(BM_Thgcv2PlateConstantProperties);

}  // namespace

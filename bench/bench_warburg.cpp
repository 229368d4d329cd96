// The Warburg reduction to RC pairs (RC_from_warsburg_) at 10, 100 and 1000
// lumped states, for rates far apart (whp / b = 1160) and close together
// (whp / b = 1.01): the pair computation is linear in N.
#include <benchmark/benchmark.h>

#include <vector>

#include "submodels/electric/ess_api.h"

namespace {

void WarburgPairs(benchmark::State& state) {
    const int32_t N = static_cast<int32_t>(state.range(0));
    double wlp = 0.5, rwlp = 2e-3;
    double whp = wlp / 11.6 * (state.range(1) ? 1160.0 : 1.01);
    std::vector<double> R(static_cast<size_t>(N)), C(static_cast<size_t>(N));
    for (auto _ : state) {
        RC_from_warsburg_(N, &wlp, &rwlp, &whp, R.data(), C.data());
        benchmark::DoNotOptimize(R.data());
        benchmark::DoNotOptimize(C.data());
    }
    state.SetComplexityN(N);
}
BENCHMARK(WarburgPairs)->ArgsProduct({{10, 100, 1000}, {1, 0}})->ArgNames({"N", "apart"});

}  // namespace

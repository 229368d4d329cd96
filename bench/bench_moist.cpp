// Moist air: the three entry points a convective exchange calls in every
// evaluation (humidity ratio and enthalpy from relative humidity, density,
// transport) and the temperature from enthalpy in humid and fogged air.
#include <benchmark/benchmark.h>

#include "properties/moist_air.h"
#include "runtime/atend.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"

namespace {

// A system past its first evaluation with the library set up.
struct MoistAir {
    MoistAir() {
        createCommonZelsystem(&sys, 1, 4, 1, 0);
        SetGlobalSystem(sys);
        ValidateRuntype(8);
        sys->firstCall = 0;
        double p = 101325, T = 300, xs;
        moist_ahsat_(&p, &T, &xs);
    }
    ~MoistAir() {
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
    }
    ZELSystem* sys = nullptr;
};

void BM_RhToAh(benchmark::State& state) {
    MoistAir air;
    double p = 101325, T = 300, rh = 60, x, h;
    int32_t flag;
    for (auto _ : state) {
        th_ma_rh_to_ah_(&p, &T, &rh, &x, &h, &flag);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_RhToAh);

void BM_Density(benchmark::State& state) {
    MoistAir air;
    double p = 101325, T = 300, x = 0.012, rho, alpha, cp;
    for (auto _ : state) {
        th_ma_pxt_to_rhoalfa_(&p, &x, &T, &rho, &alpha, &cp);
        benchmark::DoNotOptimize(cp);
    }
}
BENCHMARK(BM_Density);

void BM_Transport(benchmark::State& state) {
    MoistAir air;
    double p = 101325, t = 27, x = 0.012, mu, lambda;
    for (auto _ : state) {
        th_ma_trans_(&p, &t, &x, &mu, &lambda);
        benchmark::DoNotOptimize(lambda);
    }
}
BENCHMARK(BM_Transport);

// state.range(0): 0 humid air, 1 fogged air.
void BM_TemperatureFromEnthalpy(benchmark::State& state) {
    MoistAir air;
    double p = 101325, T0 = state.range(0) ? 285 : 300, x = state.range(0) ? 0.02 : 0.01, T;
    double h = moist_temp_to_hspe_(&p, &T0, &x);
    for (auto _ : state) {
        moist_hspe_to_temp_(&p, &h, &x, &T);
        benchmark::DoNotOptimize(T);
    }
}
BENCHMARK(BM_TemperatureFromEnthalpy)->Arg(0)->Arg(1);

}  // namespace

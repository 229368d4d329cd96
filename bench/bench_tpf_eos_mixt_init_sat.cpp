// Saturation curves of the R410A mixture (R32/R125): the spinodal table, the
// density marching, the whole curve construction, and the lookups and the
// branch density solve that property calls make afterwards.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "tests/twophase/tpf_mix_media.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_mixt_init_sat.h"
#include "twophase/tpf_eos_saturation.h"

namespace {

// A current system and R410A (equal masses of R32 and R125).
struct R410a : tpftest::R32R125System {
    // Equal mass fractions as mole fractions (molar masses in g/mol).
    R410a() : R32R125System((0.5 / 52.024) / (0.5 / 52.024 + 0.5 / 120.022)) {}
};

struct Spino {
    explicit Spino(TPF_MEDIA* m) : s(create_DATA_SPINO_instance(m, 3000)) {}
    ~Spino() {
        reset_DATA_SPINO_instance(s);
        std::free(s);
    }
    DATA_SPINO* s;
};

void SpinodalTable(benchmark::State& state) {
    R410a r;
    for (auto _ : state) {
        Spino sp(r.mix);
        benchmark::DoNotOptimize(create_spinodal(r.mix, r.mix->mole_fractions, sp.s));
    }
}
BENCHMARK(SpinodalTable)->Unit(benchmark::kMillisecond);

void DensityMarching(benchmark::State& state) {
    R410a r;
    Spino sp(r.mix);
    create_spinodal(r.mix, r.mix->mole_fractions, sp.s);
    for (auto _ : state) {
        SAT_INIT_DATA* t = SAT_INIT_DATA_create_instance(r.mix, 1500);
        benchmark::DoNotOptimize(sat_raw_data_calc_tables_with_density_marching_algo(r.mix, sp.s, t));
        SAT_INIT_DATA_reset_instance(t);
        std::free(t);
    }
}
BENCHMARK(DensityMarching)->Unit(benchmark::kMillisecond);

void WholeCurveConstruction(benchmark::State& state) {
    for (auto _ : state) {
        R410a r;
        benchmark::DoNotOptimize(tpf_mixt_create_saturation_curves(r.mix));
    }
}
BENCHMARK(WholeCurveConstruction)->Unit(benchmark::kMillisecond);

// Bubble and dew temperatures and densities at a new pressure each iteration.
void GlideLookups(benchmark::State& state) {
    R410a r;
    tpf_mixt_create_saturation_curves(r.mix);
    const TPF_EOS_SAT_GLIDE* g = r.mix->mixture_data->glide;
    double p = 1e4;
    for (auto _ : state) {
        p = p < 4e6 ? p * 1.01 : 1e4;
        benchmark::DoNotOptimize(tpf_eos_sat_glide_get_tLiqK_from_p(g, p));
        benchmark::DoNotOptimize(tpf_eos_sat_glide_get_tVapK_from_p(g, p));
        benchmark::DoNotOptimize(tpf_eos_sat_glide_get_rhoLiq_from_p(g, p));
        benchmark::DoNotOptimize(tpf_eos_sat_glide_get_rhoVap_from_p(g, p));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GlideLookups);

// Liquid density at (p, T) of the medium's composition from a fixed start.
void BranchDensity(benchmark::State& state) {
    R410a r;
    Spino sp(r.mix);
    create_spinodal(r.mix, r.mix->mole_fractions, sp.s);
    double p = 2e6;
    for (auto _ : state) {
        p = p < 6e6 ? p + 1e4 : 2e6;
        double D = 14.0;
        benchmark::DoNotOptimize(mix_pt_to_D(r.mix, sp.s, TPF_PHASE_LIQUID, r.mix->mole_fractions, p, 280.0, &D));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BranchDensity);

}  // namespace

// Helmholtz mixture of R32 and R125: one state (p, dp/dv, u, s), the
// fugacity coefficients with their composition derivatives, and the
// reducing values at a new composition.
#include <benchmark/benchmark.h>

#include "tests/twophase/tpf_mix_media.h"
#include "twophase/tpf_eos_mix.h"

namespace {

// A current system and the binary at x = (0.7, 0.3).
struct Binary : tpftest::R32R125System {
    Binary() : R32R125System(0.7) {}
};

// A new (rho, T) each iteration (range 1) or the same one (range 0).
void MixtureState(benchmark::State& state) {
    Binary b;
    const bool sweep = state.range(0) == 1;
    double rho = 20.0;
    for (auto _ : state) {
        if (sweep) rho = rho < 1200.0 ? rho + 0.5 : 20.0;
        benchmark::DoNotOptimize(helmholtz_pressure_mix_(b.mix, rho, 300.0));
        benchmark::DoNotOptimize(helmholtz_dpdv_mix_(b.mix, rho, 300.0));
        benchmark::DoNotOptimize(helmholtz_u_mix_(b.mix, rho, 300.0));
        benchmark::DoNotOptimize(helmholtz_s_mix_(b.mix, rho, 300.0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MixtureState)->Arg(0)->Arg(1)->ArgName("sweep");

// ln(x_i phi_i) and d ln phi_j / dx_i at a new density each iteration.
void Fugacities(benchmark::State& state) {
    Binary b;
    const double x[] = {0.7, 0.3};
    double out[2], m[2][2];
    double* rows[2] = {m[0], m[1]};
    double D = 12.0;
    for (auto _ : state) {
        D = D < 18.0 ? D + 1e-3 : 12.0;
        mix_xlnphi_(b.mix, x, D, 260.0, out);
        mix_dlnphiidxj_(b.mix, x, D, 260.0, rows);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Fugacities);

// T_r and V_r at a new composition each iteration.
void ReducingValues(benchmark::State& state) {
    Binary b;
    double x[] = {0.2, 0.8};
    for (auto _ : state) {
        x[0] = x[0] < 0.8 ? x[0] + 1e-4 : 0.2;
        x[1] = 1.0 - x[0];
        benchmark::DoNotOptimize(Tr_mix_(b.mix, x));
        benchmark::DoNotOptimize(Vr_mix_(b.mix, x));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReducingValues);

}  // namespace

// Pure-fluid equations of state of the two-phase library: the reduced
// residual Helmholtz energy with its derivatives (fast and general path), one
// Helmholtz state at a fixed point and along a sweep in density, and the
// Peng-Robinson and MBWR pressures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_eos_mbwr.h"
#include "twophase/tpf_eos_peng_robinson.h"

namespace {

using Op = double (*)(TPF_EOS_HELMHOLTZ_DATA*, TPF_EOS_HELMHOLTZ_MEMORY*, double, double);
const Op kOps[10] = {Alphar_,           dAlphar_dDelta_,      dAlphar_dTau_,         d2Alphar_dDelta2_,
                     d2Alphar_dTau2_,   d2Alphar_dTaudDelta_, d3Alphar_dDelta3_,     d3Alphar_dTau3_,
                     d3Alphar_dDeltadTau2_, d3Alphar_dTaudDelta2_};

// The R134A set (slot 3) with the given fast-path flag.
TPF_EOS_HELMHOLTZ_DATA R134a(int fast) {
    TPF_EOS_HELMHOLTZ_DATA s{};
    tpf_helm_data_from_slot(tpf_helm_residual_slot(3), &s);
    s.fast_path = fast;
    return s;
}

// All ten operations at a new (delta, tau) each iteration.
void AlphaAllDerivatives(benchmark::State& state) {
    TPF_EOS_HELMHOLTZ_DATA s = R134a(static_cast<int>(state.range(0)));
    TPF_EOS_HELMHOLTZ_MEMORY* m = tpf_create_TPF_EOS_HELMHOLTZ_MEMORY_instance();
    double delta = 0.5, tau = 1.1;
    for (auto _ : state) {
        delta = delta < 2.5 ? delta + 1e-3 : 0.5;
        tau = tau < 1.6 ? tau + 1e-4 : 1.1;
        for (Op op : kOps) benchmark::DoNotOptimize(op(&s, m, delta, tau));
    }
    state.SetItemsProcessed(state.iterations());
    tpf_reset_helmholtz_memory(m);
    std::free(m);
}
BENCHMARK(AlphaAllDerivatives)->Arg(1)->Arg(0)->ArgName("fast");

// p, dp/dv, d2p/dv2, u, s of R134A (plain reduction).
void HelmholtzState(benchmark::State& state) {
    TPF_EOS_HELMHOLTZ_DATA s = R134a(1);
    TPF_EOS_HELMHOLTZ* e = tpf_create_TPF_EOS_HELMHOLTZ_instance();
    e->data = &s;
    e->mode = 2;
    e->specific_gas_constant = 8.314471 / 0.102032;
    e->inv_rho_red = 1.0 / (4.978830171 * 102.032);
    const bool sweep = state.range(0) == 1;
    double rho = 20.0;
    for (auto _ : state) {
        if (sweep) rho = rho < 1300.0 ? rho + 0.5 : 20.0;
        benchmark::DoNotOptimize(helmholtz_pressure_(e, rho, 300.0));
        benchmark::DoNotOptimize(helmholtz_dpdv_(e, rho, 300.0));
        benchmark::DoNotOptimize(helmholtz_d2pdv2_(e, rho, 300.0));
        benchmark::DoNotOptimize(helmholtz_u_(e, rho, 300.0));
        benchmark::DoNotOptimize(helmholtz_s_(e, rho, 300.0));
    }
    state.SetItemsProcessed(state.iterations());
    e->data = nullptr;
    tpf_reset_TPF_EOS_HELMHOLTZ_instance(e);
    std::free(e);
}
BENCHMARK(HelmholtzState)->Arg(0)->Arg(1)->ArgName("delta_sweep");

void PengRobinsonPressure(benchmark::State& state) {
    TPF_EOS_PR_DATA d{};
    d.molar_mass = 102.032;
    d.gas_constant = 8.314472 / 0.102032;
    d.inv_t_crit = 1.0 / 374.21;
    d.volume_shift = 0.001032 / 102.032;
    tpf_peng_robinson_compute_eos_coeffs(d.gas_constant, 374.21, 4059.28e3, 0.32684, &d.attraction, &d.covolume,
                                         &d.kappa);
    double rho = 20.0;
    for (auto _ : state) {
        rho = rho < 1300.0 ? rho + 0.5 : 20.0;
        benchmark::DoNotOptimize(peng_robinson_pressure(&d, rho, 300.0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PengRobinsonPressure);

void MbwrPressure(benchmark::State& state) {
    // A synthetic record: the cost does not depend on the coefficient values.
    std::vector<double> rec(TPF_MBWR_RECORD, 1e-3);
    rec[4] = 102.032;
    rec[8] = 5.0308;
    rec[9] = 8.314471;
    TPF_EOS_MBWR_DATA d{};
    tpf_mbwr_data_from_record(rec.data(), &d);
    double rho = 20.0;
    for (auto _ : state) {
        rho = rho < 1300.0 ? rho + 0.5 : 20.0;
        benchmark::DoNotOptimize(mbwrx_pressure(&d, rho, 300.0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MbwrPressure);

}  // namespace

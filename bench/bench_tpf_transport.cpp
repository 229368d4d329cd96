// Transport properties of the two-phase library: viscosity and conductivity
// with its critical enhancement for R134A (composite models), water, and the
// extended-corresponding-states fluid R236EA (R134A reference) with the
// transfer memo hit and missed.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "runtime/atend.h"
#include "runtime/zelsystem.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_transport_ecs.h"

namespace {

double Dpdv(TPF_MEDIA* m, double rho, double T) { return helmholtz_dpdv_(m->eos_helmholtz, rho, T); }
double Cv(TPF_MEDIA* m, double rho, double T) { return ideal_cv0_(m, T) + helmholtz_dudt_(m->eos_helmholtz, rho, T); }
double Cp(TPF_MEDIA* m, double rho, double T) {
    const double dpdt = helmholtz_dpdt_(m->eos_helmholtz, rho, T);
    return Cv(m, rho, T) - T * dpdt * dpdt / (rho * rho * Dpdv(m, rho, T));
}

// A system with one medium of a database fluid on its Helmholtz equation of
// state, its transport models selected from the database.
struct Fixture {
    Fixture(int index, double M, double tc, double pc, double rhoc, int idealSet = 4) {
        createCommonZelsystem(&sys, 1, 4, 1, 0);
        SetGlobalSystem(sys);
        m = tpf_create_TPF_MEDIA_instance();
        m->eos_kind = 3;
        m->eos_helmholtz = create_and_init_helmholtz_reference(3, index);
        m->molar_mass_g = M;
        m->molar_mass = M / 1000.0;
        m->gas_constant = 8.314471;
        m->specific_gas_constant = m->gas_constant / m->molar_mass;
        m->t_crit = tc;
        m->p_crit = pc;
        m->rho_crit = rhoc;
        m->cp0_data = init_cp_info_(idealSet);
        m->dpdv = &Dpdv;
        m->cv = &Cv;
        m->cp = &Cp;
        int t, k, lt, lk, ct, ck;
        get_fluid_mu_data(index, &t, &k);
        get_fluid_lambda_data(index, &lt, &lk, &ct, &ck);
        const int sm = media_init_mu(m, t, k), sl = media_init_lambda(m, lt, lk), sc = media_init_lambda_crit(m, ct, ck);
        ok = sm == 0 && sl == 0 && sc == 0;
    }
    ~Fixture() {
        tpf_reset_TPF_MEDIA_instance(m);
        std::free(m);
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
    }
    // Viscosity, enhancement, conductivity at one state, in the order the
    // property routines call them.
    double MuLambda(double rho, double T) {
        const double mu = m->mu(m, rho, T);
        const double crit = m->lambda_crit(m, rho, T, mu);
        return mu + m->lambda(m, rho, T, crit);
    }
    ZELSystem* sys = nullptr;
    TPF_MEDIA* m = nullptr;
    bool ok = false;
};

void R134aComposite(benchmark::State& state) {
    Fixture f(12, 102.032, 374.18, 4056.32, 4.97883);
    if (!f.ok) state.SkipWithError("R134A transport not available");
    double rho = 5.0;
    for (auto _ : state) {
        rho = rho < 1300.0 ? rho + 0.5 : 5.0;
        benchmark::DoNotOptimize(f.MuLambda(rho, 320.0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(R134aComposite);

void Water(benchmark::State& state) {
    double rho = 1.0;
    for (auto _ : state) {
        rho = rho < 1000.0 ? rho + 0.5 : 1.0;
        benchmark::DoNotOptimize(mu_poly_(nullptr, rho, 600.0) + lam_poly_(nullptr, rho, 600.0, 0.0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Water);

// Corresponding states; range 1: a new density each time (memo missed),
// 0: one state (memo hit).
void MemoLoop(benchmark::State& state, Fixture& f, double rhoLow, double rhoHigh, double T) {
    const bool miss = state.range(0) == 1;
    double rho = rhoLow;
    for (auto _ : state) {
        if (miss) rho = rho < rhoHigh ? rho + 0.01 : rhoLow;
        benchmark::DoNotOptimize(f.MuLambda(rho, T));
    }
    state.SetItemsProcessed(state.iterations());
}

void CorrespondingStates(benchmark::State& state) {
    Fixture f(16, 152.0384, 412.44, 3415.7, 3.71616644216198);
    if (!f.ok) state.SkipWithError("R236EA transport not available");
    MemoLoop(state, f, 1400.0, 1500.0, 300.0);
}
BENCHMARK(CorrespondingStates)->Arg(0)->Arg(1)->ArgName("miss");

}  // namespace

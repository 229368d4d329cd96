// Two-phase circuit calls and gases on two-phase media, per fluid of the list
// below: a control volume's state from (p, rho) at a new and at a repeated
// point, the isentropic enthalpy rise with the caller's work array, the
// kind-5 gas properties, the (p, h) flash, the volume at (p, T) and the
// saturation lookups at T and at p.  Every benchmark also reports the
// allocations per call, C (malloc, calloc, realloc) and C++ together: the
// two-phase calls of an evaluation make none but the pivot vector of each
// dense solve (matsol_) in a Newton iteration.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/alloc_count.h"
#include "properties/gas_api.h"
#include "runtime/atend.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "twophase/tpf_control_volume.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_isentropic.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

// The two-phase library allocates with the C functions, which the counting
// operator new does not see: the program is linked with --wrap for them.
namespace {
long g_cAllocations = 0;
}
extern "C" {
void* __real_malloc(size_t n);
void* __real_calloc(size_t n, size_t size);
void* __real_realloc(void* p, size_t n);
void* __wrap_malloc(size_t n) {
    ++g_cAllocations;
    return __real_malloc(n);
}
void* __wrap_calloc(size_t n, size_t size) {
    ++g_cAllocations;
    return __real_calloc(n, size);
}
void* __wrap_realloc(void* p, size_t n) {
    ++g_cAllocations;
    return __real_realloc(p, n);
}
}

namespace {

// The fluids timed: name, medium id (database index or blend) and
// formulation code.  A fluid joins with one row once its data is in the
// database (CO2 has none in this build).
struct Fluid {
    const char* name;
    int id, code;
};
constexpr Fluid kFluids[] = {
    {"R134A", 12, 3},
    {"R134A-PR", 12, 5},
    {"N2", 2, 19634},
    {"H2O-PR", 5, 5},
    {"R410A", 25, 6},
};
constexpr int kFluidCount = static_cast<int>(sizeof kFluids / sizeof kFluids[0]);

int Quiet(FILE*, const char*, va_list) { return 0; }

// Per fluid: its gas (index k + 1), medium, and three states at
// T1 = 0.8 Tc: vapour at half the saturated-vapour density, two-phase at the
// geometric mean of the saturated densities (bubble pressure for a blend),
// and liquid at twice the saturation pressure.
struct Point {
    double p, rho, T;
};
struct Medium {
    int gas = 0, number = 0;
    double tSat = 0.0, pSat = 0.0;
    Point vapour{}, twoPhase{}, liquid{};
};

// One system for the whole program with a gas on each fluid of the list;
// its media are set up on first use (building the saturation curves of
// R410A takes long enough that each benchmark function must not repeat it).
// A fluid that does not initialise ends the program: every row must run.
struct Bench {
    Bench() {
        zelInstallFprintf(&Quiet);
        createCommonZelsystem(&sys, 1, 4, 1, 0);
        SetGlobalSystem(sys);
        for (int k = 0; k < kFluidCount; ++k) {
            const Fluid& f = kFluids[k];
            Medium& m = media[static_cast<size_t>(k)];
            m.gas = k + 1;
            if (sag_register_pn_gas_using_tpf_properties(f.name, m.gas, f.name, 1, f.id, f.code, &m.number) != 0) {
                std::fprintf(stderr, "bench_tpf_cv: %s (medium %d, code %d) does not initialise\n", f.name, f.id,
                             f.code);
                std::exit(1);
            }
            const TPF_MEDIA* med = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), m.number);
            double T = 0.8 * med->t_crit, x = 0.0, rhoV, rhoL, ps;
            tpf_sat2_t_(&T, &x, &rhoV, &rhoL, &ps, &m.number);
            m.tSat = T;
            m.pSat = ps;
            double rho = 0.5 * rhoV;
            m.vapour = {tpf_p_2_(&rho, &T, &m.number), rho, T};
            m.twoPhase = {ps, std::sqrt(rhoV * rhoL), T};
            double pL = 2.0 * ps;
            int phase = -1, crossed = 0;
            m.liquid = {pL, 1.0 / tpf_pt_to_v_(&pL, &T, &phase, &crossed, &m.number), T};
        }
        sys->firstCall = 0;
    }
    ZELSystem* sys = nullptr;
    std::vector<Medium> media = std::vector<Medium>(static_cast<size_t>(kFluidCount));
};

Medium& Of(benchmark::State& state) {
    static Bench bench;  // never released: the program ends with it
    const Fluid& f = kFluids[state.range(0)];
    state.SetLabel(f.name);
    return bench.media[static_cast<size_t>(state.range(0))];
}

ZELSystem* System() { return GetGlobalSystem(); }

long Allocations() { return zelbench::g_allocations + g_cAllocations; }

// Allocations per call of the loop that began with `before`.
void Report(benchmark::State& state, long before) {
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(Allocations() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
}

const Point& Region(const Medium& m, int64_t region) {
    return region == 0 ? m.vapour : region == 1 ? m.twoPhase : m.liquid;
}

void FluidArgs(benchmark::internal::Benchmark* b, std::vector<int64_t> second) {
    std::vector<int64_t> fluids;
    for (int k = 0; k < kFluidCount; ++k) fluids.push_back(k);
    b->ArgsProduct({fluids, second});
}

// A control volume's state.  range(1): region (0 vapour, 1 two-phase,
// 2 liquid); range(2): 0 a new (p, rho) each call (two points alternate),
// 1 the same (p, rho) again.
void ThermoState(benchmark::State& state) {
    Medium& m = Of(state);
    int vol = tpf_cnum_(&m.number);
    const Point& at = Region(m, state.range(1));
    const bool repeated = state.range(2) == 1;
    double T, h, x, vV, vL, tS;
    int status, i = 0;
    double p = at.p, rho = at.rho;
    tpf_thermo_(&vol, &p, &rho, &T, &h, &x, &vV, &vL, &tS, &status);
    const long before = Allocations();
    for (auto _ : state) {
        if (!repeated) rho = at.rho * (1.0 + 1e-6 * (++i & 1));
        tpf_thermo_(&vol, &p, &rho, &T, &h, &x, &vV, &vL, &tS, &status);
        benchmark::DoNotOptimize(h);
    }
    Report(state, before);
}
BENCHMARK(ThermoState)->Apply([](benchmark::internal::Benchmark* b) {
    for (int k = 0; k < kFluidCount; ++k)
        for (int region = 0; region < 3; ++region)
            for (int repeated = 0; repeated < 2; ++repeated) b->Args({k, region, repeated});
});

// Isentropic rise from the vapour state to twice its pressure with the work
// array.  range(1): 0 ordinary calls (start from the memo of the last
// solution), 1 first-evaluation calls (fresh start every time).  Each
// Newton step solves its 2 x 2 system with matsol_, which allocates its
// pivot vector for the call.
void IsentropicRise(benchmark::State& state) {
    Medium& m = Of(state);
    int in = tpf_cnum_(&m.number), out = tpf_cnum_(&m.number);
    const bool fresh = state.range(1) == 1;
    double pIn = m.vapour.p, rhoIn = m.vapour.rho, pOut = 2.0 * pIn, rhoOut = 2.0 * rhoIn;
    double work[6] = {0, 0, 0, 0, 0, 0};
    System()->firstCall = 1;
    benchmark::DoNotOptimize(tpf_dhis_comp_2_(&pIn, &pOut, &rhoIn, &rhoOut, &in, &out, work));
    System()->firstCall = fresh ? 1 : 0;
    // The memo is used while the discontinuity flag that getofg_ reads is set.
    int32_t *oldFlag, *newFlag;
    GetFlagAddresses(&oldFlag, &newFlag);
    const int32_t flag = *oldFlag;
    *oldFlag = 1;
    const long before = Allocations();
    double dh = 0.0;
    for (auto _ : state) {
        dh = tpf_dhis_comp_2_(&pIn, &pOut, &rhoIn, &rhoOut, &in, &out, work);
        benchmark::DoNotOptimize(dh);
    }
    Report(state, before);
    state.counters["dh_J_per_kg"] = dh;
    System()->firstCall = 0;
    *oldFlag = flag;
}
BENCHMARK(IsentropicRise)->Apply([](benchmark::internal::Benchmark* b) { FluidArgs(b, {0, 1}); });

// One property of the fluid's kind-5 gas at the vapour state (p, T).
// range(1): 0 h, 1 s, 2 cp, 3 cv, 4 rho, 5 (dv/dT)p.
void GasProperty(benchmark::State& state) {
    Medium& m = Of(state);
    using Fn = double (*)(double*, double*, int*);
    constexpr Fn kFns[] = {&sagh_, &sags_, &sagpc_, &sagvc_, &sagohr_, &sagdvdt_p_};
    const Fn f = kFns[state.range(1)];
    double p = m.vapour.p, T = m.vapour.T;
    int gas = m.gas;
    const long before = Allocations();
    for (auto _ : state) benchmark::DoNotOptimize(f(&p, &T, &gas));
    Report(state, before);
}
BENCHMARK(GasProperty)->Apply([](benchmark::internal::Benchmark* b) { FluidArgs(b, {0, 1, 2, 3, 4, 5}); });

// Viscosity and conductivity of the R134A gas (the blend's mixture model
// has no transport for its constituents).
void GasTransport(benchmark::State& state) {
    Medium& m = Of(state);
    double p = m.vapour.p, T = m.vapour.T;
    int gas = m.gas;
    const long before = Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(sagum_(&p, &T, &gas));
        benchmark::DoNotOptimize(sagmal_(&p, &T, &gas));
    }
    Report(state, before);
}
BENCHMARK(GasTransport)->Arg(0);

// (p, h) -> (v, T) with a new pressure each call (two points alternate, so
// the memo never answers).  range(1): region 0 vapour, 1 two-phase.  The
// single-phase Newton steps allocate through matsol_ as above.
void FlashPH(benchmark::State& state) {
    Medium& m = Of(state);
    const Point& at = Region(m, state.range(1));
    double v0 = 1.0 / at.rho, T0 = at.T;
    double h = tpf_h_(&v0, &T0, &m.number);
    double memo[4] = {0, 0, 0, 0}, v, T;
    int i = 0;
    const long before = Allocations();
    for (auto _ : state) {
        double p = at.p * (1.0 + 1e-6 * (++i & 1));
        tpf_ph_to_tv_(&p, &h, &v, &T, memo, &m.number);
        benchmark::DoNotOptimize(T);
    }
    Report(state, before);
}
BENCHMARK(FlashPH)->Apply([](benchmark::internal::Benchmark* b) { FluidArgs(b, {0, 1}); });

// (p, T) -> v.  range(1): region 0 vapour, 2 liquid.
void VolumeAtPT(benchmark::State& state) {
    Medium& m = Of(state);
    const Point& at = Region(m, state.range(1));
    double p = at.p, T = at.T;
    const long before = Allocations();
    for (auto _ : state) {
        int phase = -1, crossed = 0;
        benchmark::DoNotOptimize(tpf_pt_to_v_(&p, &T, &phase, &crossed, &m.number));
    }
    Report(state, before);
}
BENCHMARK(VolumeAtPT)->Apply([](benchmark::internal::Benchmark* b) { FluidArgs(b, {0, 2}); });

// Saturation lookups near T1.  range(1): 0 at T (saturated densities and
// pressure), 1 at p (saturated densities and temperature, with the quality
// of a two-phase density).
void SaturationLookup(benchmark::State& state) {
    Medium& m = Of(state);
    const bool atP = state.range(1) == 1;
    TPF_MEDIA* med = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), m.number);
    double rhoV, rhoL, out, x = 0.0, rho = m.twoPhase.rho;
    int i = 0;
    const long before = Allocations();
    for (auto _ : state) {
        const double shift = 1.0 + 1e-4 * (++i & 7);
        if (atP) {
            double p = m.pSat * shift;
            tpf_sat1_p_(med, &p, &rho, &rhoV, &rhoL, &out, &x);
        } else {
            double T = m.tSat * shift;
            tpf_sat2_t_(&T, &x, &rhoV, &rhoL, &out, &m.number);
        }
        benchmark::DoNotOptimize(out);
    }
    Report(state, before);
}
BENCHMARK(SaturationLookup)->Apply([](benchmark::internal::Benchmark* b) { FluidArgs(b, {0, 1}); });

}  // namespace

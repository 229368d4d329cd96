// Property routines of the two-phase media for R134A on its Helmholtz set
// (fluid 1) and Peng-Robinson row (fluid 2), and the synthetic MBWR fluid of
// the tests (fluid 3; no published MBWR set is transcribed): the (p, h) and
// (p, s) flashes fresh, from a memo hit and after a small change, the volume
// at (p, T), the saturation slope and state at T, h and cp at (v, T).
// Water is not timed: its coefficient set is not transcribed.
// Near the saturation curve, per medium (R134A on both equations and
// propane on its Helmholtz set): the saturated state and slope at p, the
// two-phase (p, h) flash and the volume at (p, T) within 1 % of Tsat,
// beside the volume at a supercritical (p, T), the yardstick of the three.
// And the two-phase (p, h) flash of a user-defined mixture, R32/R125 50/50
// by mass.
#include <benchmark/benchmark.h>

#include "runtime/atend.h"
#include "runtime/discontinuity.h"
#include "runtime/zelsystem.h"
#include "tests/twophase/tpf_props_media.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

namespace {

struct System {
    System() {
        createCommonZelsystem(&sys, 1, 4, 1, 0);
        SetGlobalSystem(sys);
        tpftest::AddPropertyMedia(&block);
        sys->firstCall = 0;
    }
    ~System() {
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
    }
    ZELSystem* sys = nullptr;
    TPF_EOS_MBWR_DATA block{};
};

enum Mode { kFresh = 0, kMemo = 1, kSmallChange = 2 };

template <bool Enthalpy>
void BM_Flash(benchmark::State& state) {
    System s;
    int f = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    double v0 = 1.0 / 30.0, T0 = 320.0;
    double p = tpf_p_(&v0, &T0, &f), y = Enthalpy ? tpf_h_(&v0, &T0, &f) : tpf_s_(&v0, &T0, &f);
    double memo[4] = {v0, T0, p, y}, v, T;
    int32_t flag = mode == kFresh ? 0 : 1;
    disini_(&flag);
    int i = 0;
    for (auto _ : state) {
        double pp = mode == kSmallChange ? p * (1.0 + 1e-6 * (++i & 1)) : p;
        if (Enthalpy) {
            tpf_ph_to_tv_(&pp, &y, &v, &T, memo, &f);
        } else {
            tpf_ps_to_tv_(&pp, &y, &v, &T, memo, &f);
        }
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK_TEMPLATE(BM_Flash, true)->ArgsProduct({{1, 2, 3}, {kFresh, kMemo, kSmallChange}});
BENCHMARK_TEMPLATE(BM_Flash, false)->ArgsProduct({{1, 2, 3}, {kFresh, kMemo, kSmallChange}});

void BM_VolumeAtPT(benchmark::State& state) {
    System s;
    int f = static_cast<int>(state.range(0));
    double p = 5e5, T = 330.0;
    for (auto _ : state) {
        int phase = -1, crossed = 0;
        benchmark::DoNotOptimize(tpf_pt_to_v_(&p, &T, &phase, &crossed, &f));
    }
}
BENCHMARK(BM_VolumeAtPT)->DenseRange(1, 3);

void BM_SaturationSlope(benchmark::State& state) {
    System s;
    int f = static_cast<int>(state.range(0));
    double p = 5e5, rhoV, rhoL, T;
    for (auto _ : state) benchmark::DoNotOptimize(tpf_dpdtsat_2_(&p, &rhoV, &rhoL, &T, &f));
}
BENCHMARK(BM_SaturationSlope)->DenseRange(1, 3);

void BM_SaturationAtT(benchmark::State& state) {
    System s;
    int f = static_cast<int>(state.range(0));
    double T = 280.0, rhoV, rhoL, p;
    for (auto _ : state) {
        tpf_sat3_t_(&T, &rhoV, &rhoL, &p, &f);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_SaturationAtT)->DenseRange(1, 3);

void BM_EnthalpyAndCp(benchmark::State& state) {
    System s;
    int f = static_cast<int>(state.range(0));
    double v = 1.0 / 30.0, T = 320.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tpf_h_(&v, &T, &f));
        benchmark::DoNotOptimize(tpf_cp_(&v, &T, &f));
    }
}
BENCHMARK(BM_EnthalpyAndCp)->DenseRange(1, 3);

// Media near the curve: 1 R134A (Helmholtz), 2 R134A (Peng-Robinson),
// 4 propane (Helmholtz).  Pressures cycle through 64 values between 2 % and
// 60 % of pc, so that no memo holds them; the supercritical volume is taken
// at 1.2 Tc and 1.04 to 2.2 pc.
struct NearCurve : System {
    explicit NearCurve(int fluid) : f(fluid) {
        if (f == 4) {
            const int one[1] = {29};
            const double w[1] = {1.0};
            int number = 0;
            tpfzel_create_and_init_media(29, 3, 1, one, w, 1, 1, &number);
        }
        double v;
        tpf_crit_(&pc, &v, &Tc, &f);
        for (int i = 0; i < 64; ++i) p[i] = pc * (0.02 + 0.58 * i / 63.0);
        // The first state at given pressure builds the medium's curve of
        // converged states: not timed.
        double rhoV, rhoL, Ts;
        tpf_dpdtsat_2_(&p[0], &rhoV, &rhoL, &Ts, &f);
    }
    int f;
    double pc = 0.0, Tc = 0.0, p[64];
};

void BM_SupercriticalVolume(benchmark::State& state) {
    NearCurve c(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        double p = c.pc + 2.0 * c.p[i++ & 63], T = 1.2 * c.Tc;
        int phase = -1, crossed = 0;
        benchmark::DoNotOptimize(tpf_pt_to_v_(&p, &T, &phase, &crossed, &c.f));
    }
}
BENCHMARK(BM_SupercriticalVolume)->Arg(1)->Arg(2)->Arg(4);

void BM_SaturationSlopeAtP(benchmark::State& state) {
    NearCurve c(static_cast<int>(state.range(0)));
    int i = 0;
    double rhoV, rhoL, T;
    for (auto _ : state) benchmark::DoNotOptimize(tpf_dpdtsat_2_(&c.p[i++ & 63], &rhoV, &rhoL, &T, &c.f));
}
BENCHMARK(BM_SaturationSlopeAtP)->Arg(1)->Arg(2)->Arg(4);

void BM_TwoPhaseFlash(benchmark::State& state) {
    NearCurve c(static_cast<int>(state.range(0)));
    double h[64];
    for (int k = 0; k < 64; ++k) {
        double x = 0.3, rho, T;
        h[k] = tpf_px_h_(&c.p[k], &x, &rho, &T, nullptr, &c.f);
    }
    int32_t flag = 0;
    disini_(&flag);
    double memo[4] = {0, 0, 0, 0}, v, T;
    int i = 0;
    for (auto _ : state) {
        const int k = i++ & 63;
        tpf_ph_to_tv_(&c.p[k], &h[k], &v, &T, memo, &c.f);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_TwoPhaseFlash)->Arg(1)->Arg(2)->Arg(4);

void BM_VolumeBesideTheCurve(benchmark::State& state) {
    NearCurve c(static_cast<int>(state.range(0)));
    double Ts[64];
    for (int k = 0; k < 64; ++k) {
        double rhoV, rhoL;
        tpf_dpdtsat_2_(&c.p[k], &rhoV, &rhoL, &Ts[k], &c.f);
    }
    int i = 0;
    for (auto _ : state) {
        const int k = i++;
        double T = Ts[k & 63] * ((k & 64) ? 1.005 : 0.995);
        int phase = -1, crossed = 0;
        benchmark::DoNotOptimize(tpf_pt_to_v_(&c.p[k & 63], &T, &phase, &crossed, &c.f));
    }
}
BENCHMARK(BM_VolumeBesideTheCurve)->Arg(1)->Arg(2)->Arg(4);

// The two-phase (p, h) flash of R32/R125 50/50 by mass at quality 0.3 and
// 250 K, from a fresh start each call (its saturation at the pressure and
// the solve along the glide), the pressure moved by 1e-9 every other call.
// Variant 1: its bubble and dew temperatures at the pressure read from the
// splines over pressure alone (the reads before they inverted the curves
// over temperature); variant 2: its saturated densities the splines' values
// (before they were the equation's own roots at the curve's (T, p)); both
// for the comparison.
// R32/R125 50/50 by mass as a user-defined mixture: its fluid number, or 0
// (the benchmark skipped) where it was not initialised.
int InitR32R125(benchmark::State& state) {
    const int idx[2] = {9, 11};
    const double w[2] = {0.5, 0.5};
    int number = 0;
    if (tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, idx, w, 1, 1, &number) != 0) {
        state.SkipWithError("mixture not initialised");
        return 0;
    }
    return tpf_get_system_()->n_media;
}

void BM_MixtureTwoPhaseFlash(benchmark::State& state) {
    System s;
    int f = InitR32R125(state);
    if (f == 0) return;
    TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
    if (state.range(0) == 1) m->mixture_data->glide->p_reads_invert_t = 0;
    if (state.range(0) == 2) m->mixture_data->glide->own_density = nullptr;
    double T = 250.0, x = 0.3, rhoV, rhoL, p, uV, uL;
    tpf_sat2_t_(&T, &x, &rhoV, &rhoL, &p, &f);
    tpf_u_2p_(&T, &rhoV, &rhoL, &uV, &uL, &f);
    const double v0 = 1.0 / rhoL + x * (1.0 / rhoV - 1.0 / rhoL);
    double h = uL + x * (uV - uL) + p * v0, v, To, memo[4] = {0, 0, 0, 0};
    s.sys->firstCall = 1;
    int i = 0;
    for (auto _ : state) {
        double pp = p * (1.0 + 1e-9 * (++i & 1));
        tpf_ph_to_tv_(&pp, &h, &v, &To, memo, &f);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_MixtureTwoPhaseFlash)->DenseRange(0, 2)->ArgName("variant");


// The volume at (p, T) of a medium with a glide beside a pure one's at the
// same reduced states: 0 R134A (Helmholtz), 1 R407C as a pseudo-pure blend
// (code 21768), 2 R32/R125 50/50 by mass as a mixture.  Side 0: the
// compressed liquid at 0.8 Tc, 1.1 to 3 times the bubble pressure; side 1:
// the vapour at 0.8 Tc, 0.3 to 0.9 times the dew pressure; side 2: 1.1 Tc,
// 1.5 to 2.5 pc; side 3: the vapour 0.6 of the way from t_min to Tc, 0.85 to
// 0.9 times the dew pressure.  64 pressures in turn, so that no memo holds
// them.
void BM_GlideMediumVolume(benchmark::State& state) {
    System s;
    int f = 1;
    if (state.range(0) == 1) {
        int count = 0, fluids[TPF_MAX_CONSTITUENTS], number = 0;
        double fractions[TPF_MAX_CONSTITUENTS];
        tpf_media_database_get_composition(24, &count, fluids, fractions);
        if (tpfzel_create_and_init_media(24, 21768, count, fluids, fractions, 1, 1, &number) != 0) {
            state.SkipWithError("blend not initialised");
            return;
        }
        f = tpf_get_system_()->n_media;
    } else if (state.range(0) == 2) {
        f = InitR32R125(state);
        if (f == 0) return;
    }
    double pc, vc, Tc;
    tpf_crit_(&pc, &vc, &Tc, &f);
    const int side = static_cast<int>(state.range(1));
    const double tMin = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f)->t_min;
    double T = side == 2 ? 1.1 * Tc : side == 3 ? tMin + 0.6 * (Tc - tMin) : 0.8 * Tc, p[64];
    double x = side == 1 || side == 3 ? 1.0 : 0.0, rhoV, rhoL, ps;
    tpf_sat2_t_(&T, &x, &rhoV, &rhoL, &ps, &f);
    for (int i = 0; i < 64; ++i) {
        const double w = i / 63.0;
        p[i] = side == 0   ? ps * (1.1 + 1.9 * w)
               : side == 1 ? ps * (0.3 + 0.6 * w)
               : side == 3 ? ps * (0.85 + 0.05 * w)
                           : pc * (1.5 + w);
    }
    int i = 0;
    for (auto _ : state) {
        int phase = -1, crossed = 0;
        benchmark::DoNotOptimize(tpf_pt_to_v_(&p[i++ & 63], &T, &phase, &crossed, &f));
    }
}
BENCHMARK(BM_GlideMediumVolume)->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})->ArgNames({"medium", "side"});

}  // namespace

// Saturation lookups and glide solves of the two-phase library on a
// 400-point synthetic curve (decreasing axes, as the curve builders pass
// them): pure-fluid and glide lookups, and the composite solves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/atend.h"
#include "runtime/zelsystem.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_utils.h"

namespace {

// N is the point count of every spline built below; Tc, pc and rhoc are the critical point, which
// the synthetic curves reach where T equals Tc.
constexpr int N = 400;
constexpr double Tc = 300.0, pc = 4.0e6, rhoc = 500.0;

struct Curve {
    // Each benchmark constructs its own Curve before its timed loop, so building the system and
    // both saturation instances is never timed.
    Curve() {
        createCommonZelsystem(&sys, 1, 4, 1, 0);
        SetGlobalSystem(sys);
        std::vector<double> T(N), pV(N), pL(N), rL(N), rV(N), tB(N), rLp(N), rVp(N);
        polynom_2nd_order_create_range(N, Tc, 200.0, T.data());
        for (int i = 0; i < N; ++i) {
            // Vapour pressure follows pc*exp(6(1-Tc/T)). It is pc at Tc and about 0.2 MPa at 200 K
            // (4e6*exp(-3)), so the 1 to 3 MPa sweeps below stay inside the table.
            pV[i] = pc * std::exp(6.0 * (1.0 - Tc / T[i]));
            pL[i] = 1.1 * pV[i];
            // Liquid density rises by 4 and vapour density falls by 3.9 per kelvin below Tc, so
            // the two branches meet only at Tc.
            rL[i] = rhoc + 4.0 * (Tc - T[i]);
            rV[i] = rhoc - 3.9 * (Tc - T[i]);
            // tB inverts the vapour-pressure formula at pV/1.1, so the liquid-side pressure
            // 1.1*pV(tB) equals pV[i]. At T = Tc this gives 1800/(6 + ln 1.1), about 295.3 K.
            tB[i] = 6.0 * Tc / (6.0 - std::log(pV[i] / (1.1 * pc)));
            rLp[i] = rhoc + 4.0 * (Tc - tB[i]);
            rVp[i] = rV[i];
        }
        pure = tpf_create_TPF_EOS_SAT_instance();
        pure->t_crit = Tc;
        pure->p_crit = pc;
        pure->rho_crit = rhoc;
        // The abscissa of this spline is pressure, which falls along with T here.
        pure->t_from_p = zel_init_Akima_cubic_spline(N, pV.data(), T.data(), "T(p)");
        pure->p_from_t = zel_init_Akima_cubic_spline(N, T.data(), pV.data(), "p(T)");
        pure->rho_liq_from_t = zel_init_Akima_cubic_spline(N, T.data(), rL.data(), "rhoLiq(T)");
        glide = tpf_create_TPF_EOS_SAT_GLIDE_instance();
        // The pressure-driven splines take the temperatures and liquid densities at tB, while the
        // vapour side (rVp) is the same as rV.
        tpf_eos_sat_glide_init_pressure_driven_splines(glide, N, pV.data(), tB.data(), T.data(), rLp.data(),
                                                       rVp.data());
        tpf_eos_sat_glide_init_temperature_driven_splines(glide, N, T.data(), pL.data(), pV.data(), rL.data(),
                                                          rV.data());
        tpf_eos_sat_glide_init_glide_splines(glide, N, T.data(), pL.data(), pV.data(), rL.data(), rV.data());
        // All three branch points of both branches are set to the critical point.
        glide->t_branch_t = glide->p_branch_t = Tc;
        glide->t_branch_p = glide->p_branch_p = pc;
        glide->t_branch_rho = glide->p_branch_rho = rhoc;
    }
    // Teardown runs in this order: instances freed, ZelCallAtEnd, system deleted, and the global
    // pointer cleared last.
    ~Curve() {
        std::free(pure);
        std::free(glide);
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
    }
    ZELSystem* sys = nullptr;
    TPF_EOS_SAT* pure = nullptr;
    TPF_EOS_SAT_GLIDE* glide = nullptr;
};

void BM_PureTFromP(benchmark::State& state) {
    Curve c;
    double p = 1.0e6;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tpf_eos_sat_get_t_from_p(c.pure, p));
        // Pressure moves one pascal per iteration and wraps to 1 MPa past 3 MPa, so each call gets
        // a new input for two million iterations.
        p = p < 3.0e6 ? p + 1.0 : 1.0e6;
    }
}
BENCHMARK(BM_PureTFromP);

void BM_GlideFromTx(benchmark::State& state) {
    Curve c;
    double rv = 0, rl = 0, p = 0, T = 250.0;
    for (auto _ : state) {
        tpf_eos_sat_glide_from_tx_opt(c.glide, T, 0.3, &rv, &rl, &p);
        benchmark::DoNotOptimize(p);
        // A 40 K span in 1e-3 K steps gives 40,000 iterations before the temperature wraps.
        T = T < 290.0 ? T + 1e-3 : 250.0;
    }
}
BENCHMARK(BM_GlideFromTx);

// A solve from pressure and a second quantity (quality or density).
using GlideSolve = void (*)(const TPF_EOS_SAT_GLIDE*, double, double, double*, double*, double*);
void BM_GlideFromP(benchmark::State& state, GlideSolve F, double second, bool inverted = false) {
    Curve c;
    // Each run builds a fresh Curve, so the flag holds only for that registration: off for the
    // first two captures, on for the inverted ones.
    c.glide->p_reads_invert_t = inverted ? 1 : 0;
    double rv = 0, rl = 0, T = 0, p = 1.0e6;
    for (auto _ : state) {
        F(c.glide, p, second, &rv, &rl, &T);
        benchmark::DoNotOptimize(T);
        // Steps of 10 Pa over 2 MPa give 200,000 iterations per sweep.
        p = p < 3.0e6 ? p + 10.0 : 1.0e6;
    }
}
// The captured second argument is a quality (0.4) for sat_from_px and a density (200) for
// from_prho.
BENCHMARK_CAPTURE(BM_GlideFromP, sat_from_px, &tpf_eos_sat_glide_sat_from_px, 0.4);
BENCHMARK_CAPTURE(BM_GlideFromP, from_prho, &tpf_eos_sat_glide_from_prho, 200.0);
// The same with the reads by pressure inverting the curves over temperature
// (a mixture's lookup).
BENCHMARK_CAPTURE(BM_GlideFromP, sat_from_px_inverted, &tpf_eos_sat_glide_sat_from_px, 0.4, true);
BENCHMARK_CAPTURE(BM_GlideFromP, from_prho_inverted, &tpf_eos_sat_glide_from_prho, 200.0, true);

}  // namespace

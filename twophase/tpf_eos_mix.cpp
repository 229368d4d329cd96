// Helmholtz mixture medium: mass-based state functions, solves, glide
// quantities, the molar family with the fugacity coefficients, and the
// mixture set-up.
#include "twophase/tpf_eos_mix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_eos_mix_sat_iterative.h"
#include "twophase/tpf_eos_sat_common.h"
#include "twophase/tpf_eos_saturation.h"

namespace {

// Bounds the per-constituent scratch arrays below; the loops run only to n_constituents.
constexpr int N = TPF_MIX_N;
constexpr double R = TPF_MIX_MOLAR_R;

// Needs mixture_data, which tpf_mix_setup_medium attaches.
const TPF_EOS_SAT_GLIDE* glideOf(TPF_MEDIA* m) { return m->mixture_data->glide; }

// Newton on T for p(rho, T) = p, the step limited to half the temperature.
double temperatureNewton(TPF_MEDIA* m, double p, double rho, double T, double tol, int* count) {
    *count = 0;
    // The count is reset first and raised each step. The loop ends when the relative step falls
    // below tol or after the 21st step. Clamping to +-T/2 keeps T positive: a raw step of -500 K
    // at 200 K becomes -100 K.
    for (;;) {
        const double dT = (p - helmholtz_pressure_mix_(m, rho, T)) / helmholtz_dpdt_mix_(m, rho, T);
        const double step = std::clamp(dT, -T / 2.0, T / 2.0);
        T += step;
        ++*count;
        if (std::fabs(step / T) < tol || *count >= 21) return T;
    }
}

// Reduced variables of the molar family.
struct Molar {
    // delta = D Vr and tau = Tr/T; D = 10 with Vr = 0.1 gives delta = 1.
    double delta, tau, Vr, Tr;
};
Molar molar(TPF_MEDIA* m, const double* x, double D, double T) {
    const double Vr = Vr_mix_(m, x), Tr = Tr_mix_(m, x);
    return {D * Vr, Tr / T, Vr, Tr};
}


}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// Mass-based state functions

double helmholtz_pressure_mix_(TPF_MEDIA* m, double rho, double T) {
    // Ar is the mass-based residual Helmholtz energy, so p = R_s rho T + rho^2 dAr/drho.
    return m->specific_gas_constant * rho * T + rho * rho * dAr_dRho_mix_(m, rho, T);
}
double helmholtz_dpdt_mix_(TPF_MEDIA* m, double rho, double T) {
    return m->specific_gas_constant * rho + rho * rho * d2Ar_dTdRho_mix_(m, rho, T);
}
double helmholtz_dpdv_mix_(TPF_MEDIA* m, double rho, double T) {
    // dp/dv = -rho^2 dp/drho, with dp/drho = R_s T + 2 rho Ar' + rho^2 Ar''.
    return -rho * rho * rho * (2.0 * dAr_dRho_mix_(m, rho, T) + rho * d2Ar_dRho2_mix_(m, rho, T)) -
           rho * rho * m->specific_gas_constant * T;
}
// Applying -rho^2 d/drho to dp/dv gives 2 rho^3 R_s T + rho^4 (6 Ar' + 6 rho Ar'' + rho^2 Ar''').
double helmholtz_d2pdv2_mix_(TPF_MEDIA* m, double rho, double T) {
    const double r2 = rho * rho;
    return 2.0 * r2 * rho * m->specific_gas_constant * T +
           r2 * r2 *
               (6.0 * dAr_dRho_mix_(m, rho, T) + 6.0 * rho * d2Ar_dRho2_mix_(m, rho, T) +
                r2 * d3Ar_dRho3_mix_(m, rho, T));
}
// T dp/dT - p; the ideal rho R_s T terms cancel, leaving only residual derivatives.
double helmholtz_dudv_mix_(TPF_MEDIA* m, double rho, double T) {
    return rho * rho * (T * d2Ar_dTdRho_mix_(m, rho, T) - dAr_dRho_mix_(m, rho, T));
}
// Residual only: no ideal cv0 enters, and helmholtz_cv_mix_ returns this same value.
double helmholtz_dudt_mix_(TPF_MEDIA* m, double rho, double T) { return -T * d2Ar_dT2_mix_(m, rho, T); }
double helmholtz_cv_mix_(TPF_MEDIA* m, double rho, double T) { return helmholtz_dudt_mix_(m, rho, T); }
double helmholtz_f_mix_(TPF_MEDIA* m, double rho, double T) { return Ar_mix_(m, rho, T); }
double helmholtz_intpdv_mix_(TPF_MEDIA* m, double rho, double T) {
    // Residual f plus the ideal log term, the negative of the integral of p dv up to a constant;
    // rho must be positive.
    return -Ar_mix_(m, rho, T) - m->specific_gas_constant * T * std::log(rho);
}
double helmholtz_s_mix_(TPF_MEDIA* m, double rho, double T) { return -dAr_dT_mix_(m, rho, T); }
double helmholtz_u_mix_(TPF_MEDIA* m, double rho, double T) {
    return Ar_mix_(m, rho, T) - T * dAr_dT_mix_(m, rho, T);
}
// Residual energy plus the full p/rho, ideal part included; callers add the ideal u0 themselves,
// as helmholtz_mix_sat_from_ph does.
double helmholtz_h_mix_(TPF_MEDIA* m, double rho, double T) {
    return helmholtz_u_mix_(m, rho, T) + helmholtz_pressure_mix_(m, rho, T) / rho;
}

// ---------------------------------------------------------------------------
// Solves

double helmholtz_temp_mix_(TPF_MEDIA* m, double p, double rho, double Tguess, int* count) {
    return temperatureNewton(m, p, rho, Tguess, 1e-13, count);
}

// A density on the saturation curve or between its ends, to the rounding
// of a density read back from its volume or at a temperature read back from
// its pressure (1e-12 of the density is 1e-11 K of bubble temperature): the
// saturated states answer the curve's pressure and temperature, as the
// states between them do (the equation's own at the curve's densities,
// within the rounding of a liquid's pressure).
static bool onOrInsideCurve(double rv, double rl, double rho) {
    // rl > 0 requires the curve to exist at this state. With rv = 10 and rl = 500, rho =
    // 500.0000000003 lies below 500 (1 + 1e-12) = 500.0000000005 and counts as on the curve.
    constexpr double kRounding = 1e-12;
    return rl > 0.0 && rho >= rv * (1.0 - kRounding) && rho <= rl * (1.0 + kRounding);
}

double helmholtz_mix_prho_to_t(TPF_MEDIA* m, double p, double rho, double Tguess, int useGuess, int* count) {
    double rv, rl, Tg;
    // The glide gives the curve densities at p and the temperature of this two-phase state.
    tpf_eos_sat_glide_from_prho(glideOf(m), p, rho, &rv, &rl, &Tg);
    if (onOrInsideCurve(rv, rl, rho)) {
        *count = 0;
        return Tg;
    }
    return temperatureNewton(m, p, rho, useGuess == 1 ? Tguess : Tg, 1e-10, count);
}

double helmholtz_mix_trho_to_p(TPF_MEDIA* m, double T, double rho, double* pSat) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    // At or above the branch temperature there is no two-phase region, so pSat reports the branch
    // pressure and the equation answers.
    if (T >= g->t_branch_t) {
        *pSat = g->t_branch_p;
        return helmholtz_pressure_mix_(m, rho, T);
    }
    double rv, rl;
    tpf_eos_sat_glide_from_trho_opt(g, T, rho, &rv, &rl, pSat);
    // On or inside the curve the answer is the glide pressure at T, else the equation's.
    return onOrInsideCurve(rv, rl, rho) ? *pSat : helmholtz_pressure_mix_(m, rho, T);
}

double helmholtz_mix_density_iteration(TPF_MEDIA* m, double p, double T, double rho, int* count) {
    // The iteration needs p, dp/dv and d2p/dv2 at each trial density; the lambda binds the medium
    // and T.
    auto eval = [m, T](double r, double* P, double* Pv, double* Pvv) {
        *P = helmholtz_pressure_mix_(m, r, T);
        *Pv = helmholtz_dpdv_mix_(m, r, T);
        *Pvv = helmholtz_d2pdv2_mix_(m, r, T);
    };
    return TpfDensityIteration(eval, p, rho, count);
}

// A mixture's volume at (p, T): the density of its equation on the side of
// its curve the state asks for (the liquid at or above the bubble pressure,
// the vapour at or below the dew pressure), taken along that branch of the
// isotherm, so that it is a stable root (the plain iteration from the curve's
// liquid density ended on the unstable stretch: 8 % N2 in propane at 3.2209
// MPa, 85.525 K, 523.3 kg/m3 with dp/dv > 0).  Between the bubble and dew
// pressures, where the mixture itself splits into two phases, the caller of
// one phase (the gas library) gets its equation's state of one phase, the
// branch of lower Gibbs energy as above the curve, not the glide's two-phase
// volume, where the state functions of one phase give dp/dv > 0 and a
// negative cp (the volume entry has no two-phase answer).  NaN where the
// branch has no density at p.
double helmholtz_mix_pt_to_v(TPF_MEDIA* m, double p, double T, double vGuess, int* phase, int* crossed,
                             int* count) {
    // A positive guess volume goes straight to the density iteration and leaves phase untouched.
    if (crossed) *crossed = 0;
    if (vGuess > 0.0) return 1.0 / helmholtz_mix_density_iteration(m, p, T, 1.0 / vGuess, count);
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    // Only states at or below both branch values can lie on a side of the glide; otherwise side is
    // -1.
    const bool below = T <= g->t_branch_t && p <= g->p_branch_p;
    const double RT = m->specific_gas_constant * T;
    double seed = 0.0;
    const int side = below ? TpfGlideSide(g, p, T, RT, &seed) : -1;
    // Returns p and dp/drho, the latter from dp/dv as -(dp/dv)/rho^2.
    const auto pd = [m, T](double r, double* P, double* D) {
        *P = helmholtz_pressure_mix_(m, r, T);
        *D = -helmholtz_dpdv_mix_(m, r, T) / (r * r);
    };
    // p/rho - intpdv is the Gibbs energy up to a function of T, which is enough to compare the two
    // branches at the same T and p.
    const auto gibbs = [m, T](double r) {
        return helmholtz_pressure_mix_(m, r, T) / r - helmholtz_intpdv_mix_(m, r, T);
    };
    const auto liquidStart = [g, T] {
        // The liquid search starts 1 % above the glide liquid density, or at twice the critical
        // density from the branch temperature up.
        return T < g->t_branch_t ? 1.01 * tpf_eos_sat_glide_get_rhoLiq_from_t(g, T) : 2.0 * g->rho_crit;
    };
    int chosen = -1;
    // Ideal-gas density p/(R_s T), a start for the vapour branch.
    const double ideal = p / RT;
    const double rho = TpfStableDensity(pd, gibbs, p, liquidStart, ideal, side, &chosen, T >= g->t_branch_t,
                                        TpfRisingIsothermStart(g, p, ideal), T >= g->t_branch_t * (1.0 - kTpfNearTop),
                                        seed);
    // Between the bubble and dew pressures the phase flag stays as it was.
    if (chosen >= 0 && (side >= 0 || !below)) TpfTrackPhase(chosen, below, phase, crossed);
    // A NaN density, where the branch has no root at p, is returned unchanged.
    if (!std::isfinite(rho)) return rho;
    // The stable density and its refinement by the density iteration both go to
    // TpfPolishedDensity, whose result is inverted into a volume.
    return 1.0 / TpfPolishedDensity(pd, rho, helmholtz_mix_density_iteration(m, p, T, rho, count));
}

// ---------------------------------------------------------------------------
// Two-phase quantities

double helmholtz_mix_sat_dpdv(TPF_MEDIA* m, double rho, double T) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    // The glide pressure is linear in density along an isotherm, p = aPv rho + bPv
    // (helmholtz_mix_sat_from_ph inverts it), so dp/dv = -rho^2 aPv; it is zero at or above the
    // branch temperature.
    return T < g->t_branch_t ? -rho * rho * tpf_eos_sat_glide_get_aPv_from_t(g, T) : 0.0;
}

double helmholtz_mix_sat_dpdt(TPF_MEDIA* m, double rho, double T) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    // dp/dT at fixed density is rho daPv/dT + dbPv/dT; it is zero above the branch temperature or
    // with fewer than two constituents.
    if (T >= g->t_branch_t || m->n_constituents < 2) return 0.0;
    return rho * tpf_eos_sat_glide_get_daPvdt_from_t(g, T) + tpf_eos_sat_glide_get_dbPvdt_from_t(g, T);
}

void helmholtz_mix_sat_dudt_from_trho(TPF_MEDIA* m, double T, double rho, double* value) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    if (T >= g->t_branch_t) {
        *value = 0.0;
        return;
    }
    double rv, rl, p;
    tpf_eos_sat_glide_from_trho_opt(g, T, rho, &rv, &rl, &p);
    // q is the vapour fraction by the lever rule in volume, (1/rho - 1/rl)/(1/rv - 1/rl). With rv
    // = 10, rl = 500 and rho = 100: q = 0.1 x 400/490 = 0.0816.
    const double q = (rv / rho) * (rl - rho) / (rl - rv);
    // Temperature slopes of the saturated volumes, from d(1/r)/dT = -(dr/dT)/r^2.
    const double vv = -tpf_eos_sat_glide_get_drhodtVap_from_t(g, T) / (rv * rv);
    const double vl = -tpf_eos_sat_glide_get_drhodtLiq_from_t(g, T) / (rl * rl);
    // du/dT along each branch: cv plus du/dv times the branch volume's slope.
    const double duv = helmholtz_cv_mix_(m, rv, T) + helmholtz_dudv_mix_(m, rv, T) * vv;
    const double dul = helmholtz_cv_mix_(m, rl, T) + helmholtz_dudv_mix_(m, rl, T) * vl;
    // At fixed overall volume, dq/dT = -(vl' + q (vv' - vl'))/(vv - vl).
    const double dq = -(vl + q * (vv - vl)) / (1.0 / rv - 1.0 / rl);
    *value = dul + q * (duv - dul) + (helmholtz_u_mix_(m, rv, T) - helmholtz_u_mix_(m, rl, T)) * dq;
}

void helmholtz_mix_sat_from_ph(TPF_MEDIA* m, double p, double h, double* rhoVap, double* rhoLiq, double* T) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    // At or above the branch pressure the branch state is returned, with -1 as the liquid flag.
    if (p >= g->p_branch_p) {
        *T = g->p_branch_t;
        *rhoVap = g->p_branch_rho;
        *rhoLiq = -1.0;
        return;
    }
    const double rv = tpf_eos_sat_glide_get_rhoVap_from_p(g, p), rl = tpf_eos_sat_glide_get_rhoLiq_from_p(g, p);
    const double tDew = tpf_eos_sat_glide_get_tVapK_from_p(g, p), tBub = tpf_eos_sat_glide_get_tLiqK_from_p(g, p);
    // Enthalpies at dew and bubble, each the ideal u0 at its own temperature plus residual u and
    // p/rho; together they bound h.
    const double hv = mix_ideal_u0_(m, tDew) + helmholtz_u_mix_(m, rv, tDew) + p / rv;
    const double hl = mix_ideal_u0_(m, tBub) + helmholtz_u_mix_(m, rl, tBub) + p / rl;
    double t;
    // h at or below the bubble enthalpy takes the bubble temperature, and at or above the dew
    // enthalpy the dew temperature. Between them, Newton on T starts from a linear interpolation.
    if (h <= hl) {
        t = tBub;
    } else if (h >= hv) {
        t = tDew;
    } else {
        t = tBub + (tDew - tBub) * (h - hl) / (hv - hl);
        // Ordered bounds for the clamp, whichever end is the lower.
        const double lo = std::min(tBub, tDew), hi = std::max(tBub, tDew);
        for (int it = 0; it < 12; ++it) {
            const double rV = tpf_eos_sat_glide_get_rhoVap_from_t(g, t), rL = tpf_eos_sat_glide_get_rhoLiq_from_t(g, t);
            const double dV = tpf_eos_sat_glide_get_drhodtVap_from_t(g, t);
            const double dL = tpf_eos_sat_glide_get_drhodtLiq_from_t(g, t);
            const double u0 = mix_ideal_u0_(m, t);
            const double hV = u0 + helmholtz_h_mix_(m, rV, t), hL = u0 + helmholtz_h_mix_(m, rL, t);
            const double a = tpf_eos_sat_glide_get_aPv_from_t(g, t);
            // Overall density at (p, t), from inverting the linear glide isotherm.
            const double rho = (p - tpf_eos_sat_glide_get_bPv_from_t(g, t)) / a;
            const double q = (rV / rho) * (rL - rho) / (rL - rV);
            // d(1/rho)/dT at fixed p: with p - bPv = aPv rho, the derivative of aPv/(p - bPv) is
            // (aPv' + bPv'/rho)/(rho aPv).
            const double dvdT = t < g->t_branch_t
                                    ? (tpf_eos_sat_glide_get_daPvdt_from_t(g, t) + tpf_eos_sat_glide_get_dbPvdt_from_t(g, t) / rho) / (rho * a)
                                    : 0.0;
            // cv - T (dp/dT)^2/(dp/dv), the isobaric heat capacity form; dp/dv < 0 makes the
            // second term positive.
            auto heatCapacity = [&](double r) {
                const double dpdt = helmholtz_dpdt_mix_(m, r, t);
                return helmholtz_cv_mix_(m, r, t) - t * dpdt * dpdt / helmholtz_dpdv_mix_(m, r, t);
            };
            const double cV = heatCapacity(rV), cL = heatCapacity(rL);
            // Newton step on h(t) = hL + q (hV - hL). The denominator is dh/dt, with dq/dt at
            // fixed p = (rL rV/(rL - rV)) (dvdT + dL/rL^2 + q (dV/rV^2 - dL/rL^2)).
            const double dT =
                (h - (q * (hV - hL) + hL)) /
                ((cV - cL) * q + cL +
                 (hV - hL) * (rL * rV / (rL - rV)) * (dvdT + dL / (rL * rL) + (dV / (rV * rV) - dL / (rL * rL)) * q));
            // At most 12 steps, each result kept between the bubble and dew temperatures; a step
            // below 1e-12 K ends the loop early.
            t = std::clamp(t + dT, lo, hi);
            if (std::fabs(dT) < 1e-12) break;
        }
    }
    *T = t;
    *rhoVap = tpf_eos_sat_glide_get_rhoVap_from_t(g, t);
    *rhoLiq = tpf_eos_sat_glide_get_rhoLiq_from_t(g, t);
}

// ---------------------------------------------------------------------------
// Molar family

double mix_p_(TPF_MEDIA* m, const double* x, double D, double T) {
    const Molar s = molar(m, x, D, T);
    // p = D R T (1 + delta dalpha_r/ddelta).
    return D * R * T * (1.0 + s.delta * mix_dAlphar_dDelta_(m, x, s.delta, s.tau));
}

double mix_dpdT_(TPF_MEDIA* m, const double* x, double D, double T) {
    const Molar s = molar(m, x, D, T);
    return D * R *
           (1.0 + s.delta * mix_dAlphar_dDelta_(m, x, s.delta, s.tau) -
            s.delta * s.tau * mix_d2Alphar_dDeltadTau_(m, x, s.delta, s.tau));
}

double mix_dp_dDmolL_(TPF_MEDIA* m, const double* x, double D, double T) {
    const Molar s = molar(m, x, D, T);
    // dp/dD at T, using d delta/dD = Vr.
    return R * T *
           (1.0 + 2.0 * s.delta * mix_dAlphar_dDelta_(m, x, s.delta, s.tau) +
            s.delta * s.delta * mix_d2Alphar_dDelta2_(m, x, s.delta, s.tau));
}

double mix_d2p_dDmolL2_(TPF_MEDIA* m, const double* x, double D, double T) {
    const Molar s = molar(m, x, D, T);
    const double d = s.delta;
    // Differentiating RT (1 + 2 delta a_d + delta^2 a_dd) with d delta/dD = delta/D gives this
    // bracket.
    return (d / D) * R * T *
           (2.0 * mix_dAlphar_dDelta_(m, x, d, s.tau) + 4.0 * d * mix_d2Alphar_dDelta2_(m, x, d, s.tau) +
            d * d * mix_d3Alphar_dDelta3_(m, x, d, s.tau));
}

double mix_d2p_dTDmolL_(TPF_MEDIA* m, const double* x, double D, double T) {
    const Molar s = molar(m, x, D, T);
    const double d = s.delta, t = s.tau;
    // The T-derivative of dp/dD, using dtau/dT = -tau/T.
    return R * (1.0 + 2.0 * d * mix_dAlphar_dDelta_(m, x, d, t) + d * d * mix_d2Alphar_dDelta2_(m, x, d, t) -
                2.0 * d * t * mix_d2Alphar_dDeltadTau_(m, x, d, t) - d * d * t * mix_d3Alphar_dDelta2dTau_(m, x, d, t));
}

double mix_dDmolL_dT_(TPF_MEDIA* m, const double* x, double D, double T) {
    // (dD/dT)_p by the implicit function rule.
    return -mix_dpdT_(m, x, D, T) / mix_dp_dDmolL_(m, x, D, T);
}

void mix_ndpdni_(TPF_MEDIA* m, const double* x, double D, double T, double* out) {
    const Molar s = molar(m, x, D, T);
    const double ad = mix_dAlphar_dDelta_(m, x, s.delta, s.tau);
    double ndr[N], nad[N];
    mix_ndDr_dni_(m, x, ndr);
    mix_nddAlphar_dDeltadni_(m, x, s.delta, s.tau, nad);
    // out needs n_constituents entries; ndr is scaled by Vr to match delta.
    for (int i = 0; i < m->n_constituents; ++i)
        out[i] = D * R * T * (1.0 + s.delta * ad * (2.0 - ndr[i] * s.Vr) + s.delta * nad[i]);
}

void mix_ndDmolL_dni_(TPF_MEDIA* m, const double* x, double D, double T, double* out) {
    const double dpdD = mix_dp_dDmolL_(m, x, D, T);
    mix_ndpdni_(m, x, D, T, out);
    // D - n(dp/dn_i)/(dp/dD) for each constituent.
    for (int i = 0; i < m->n_constituents; ++i) out[i] = D - out[i] / dpdD;
}

void mix_vi_(TPF_MEDIA* m, const double* x, double D, double T, double* out) {
    const double dpdD = mix_dp_dDmolL_(m, x, D, T);
    mix_ndpdni_(m, x, D, T, out);
    // v_i = n(dp/dn_i)/(D^2 dp/dD), the partial molar volume.
    for (int i = 0; i < m->n_constituents; ++i) out[i] /= D * D * dpdD;
}

void mix_dlnphiidp_(TPF_MEDIA* m, const double* x, double D, double T, double* out) {
    const double p = mix_p_(m, x, D, T);
    mix_vi_(m, x, D, T, out);
    // d ln phi_i/dp = v_i/(R T) - 1/p.
    for (int i = 0; i < m->n_constituents; ++i) out[i] = out[i] / (R * T) - 1.0 / p;
}

void mix_dlnphiidT_(TPF_MEDIA* m, const double* x, double D, double T, double* out) {
    const double dpdT = mix_dpdT_(m, x, D, T);
    double v[N];
    mix_vi_(m, x, D, T, v);
    mix_ddnAlphar_dnidT_(m, x, D, T, out);
    // A separate buffer v is needed because out already holds the second derivative of n alpha_r:
    // d ln phi_i/dT = 1/T + that term - (dp/dT) v_i/(R T).
    for (int i = 0; i < m->n_constituents; ++i) out[i] = 1.0 / T + out[i] - dpdT * v[i] / (R * T);
}

void mix_xlnphi_(TPF_MEDIA* m, const double* x, double D, double T, double* out) {
    const Molar s = molar(m, x, D, T);
    const double Z = 1.0 + s.delta * mix_dAlphar_dDelta_(m, x, s.delta, s.tau);
    mix_dnAlphar_dni_(m, x, s.delta, s.tau, out);
    // d(n alpha_r)/dn_i - ln Z + ln x_i; each x_i must be positive for the log.
    for (int i = 0; i < m->n_constituents; ++i) out[i] += std::log(x[i] / Z);
}

void mix_dlnphiidxj_(TPF_MEDIA* m, const double* x, double D, double T, double** out) {
    const int n = m->n_constituents;
    const Molar s = molar(m, x, D, T);
    const double ad = mix_dAlphar_dDelta_(m, x, s.delta, s.tau);
    double dv[N], dad[N], v[N];
    dVr_dxi_mix_(m, x, dv);
    mix_d2Alphar_dDeltadxi_TV_(m, x, s.delta, s.tau, dad);
    mix_vi_(m, x, D, T, v);
    mix_d2nAlphar_dnidxj_TV_(m, x, s.delta, s.tau, out);
    for (int i = 0; i < n; ++i) {
        // dp/dx_i at T and V, from the Vr slope and the delta-derivative's composition slope; the
        // loop below subtracts v_j times it over RT, the constant-pressure correction.
        const double dpdx = D * R * T * (ad * s.delta * dv[i] / s.Vr + dad[i]);
        for (int j = 0; j < n; ++j) out[i][j] -= v[j] * dpdx / (R * T);
    }
}

void mix_dlnphiidxj_TPZ_(TPF_MEDIA* m, const double* x, double D, double T, double** out) {
    mix_dlnphiidxj_(m, x, D, T, out);
    // Adds 1/x_i on the diagonal, skipped for fractions at or below 1e-50, where it would grow
    // without bound.
    for (int i = 0; i < m->n_constituents; ++i)
        if (x[i] > 1e-50) out[i][i] += 1.0 / x[i];
}

void mix_ndlnphiidnj_(TPF_MEDIA* m, const double* x, double D, double T, double** out) {
    const int n = m->n_constituents;
    const Molar s = molar(m, x, D, T);
    double v[N], np[N];
    mix_vi_(m, x, D, T, v);
    mix_ndpdni_(m, x, D, T, np);
    TpfMixMatrix a;
    mix_nddnAlphar_dnidnj_(m, x, s.delta, s.tau, a);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) out[i][j] = a.v[i][j] + 1.0 - v[i] * np[j] / (R * T);
}

void mix_phii_(TPF_MEDIA* m, const double* x, double T, double D, double* out) {
    const Molar s = molar(m, x, D, T);
    mix_dnAlphar_dni_(m, x, s.delta, s.tau, out);
    for (int i = 0; i < m->n_constituents; ++i) {
        const double e = out[i];
        // The exponent is capped: above 230 the factor is 1e100, and below -200 it is 0, so exp
        // neither overflows nor underflows. The arguments come as T, D here, unlike the other
        // molar functions.
        const double f = e > 230.0 ? 1e100 : e < -200.0 ? 0.0 : std::exp(e);
        // x_i R T D times exp(d(n alpha_r)/dn_i).
        out[i] = x[i] * R * T * D * f;
    }
}

// ---------------------------------------------------------------------------
// Mixture set-up

int tpf_mix_check_composition(int count, const double* w) {
    // Returns 2 after printing a message, and 0 when count lies within 2..TPF_MAX_CONSTITUENTS and
    // every fraction is finite and positive; the printed index is 1-based.
    if (count < 2 || count > TPF_MAX_CONSTITUENTS) {
        zelfprintf(stderr, "\na two-phase fluid mixture has 2 to %d constituents, not %d", TPF_MAX_CONSTITUENTS,
                   count);
        return 2;
    }
    if (!w) {
        zelfprintf(stderr, "\nthe mass fractions of a two-phase fluid mixture are missing");
        return 2;
    }
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(w[i]) || w[i] <= 0.0) {
            zelfprintf(stderr, "\nmass fraction %d of a two-phase fluid mixture is not a positive number: %g", i + 1,
                       w[i]);
            return 2;
        }
    return 0;
}

void get_mixture_domain_(TPF_MEDIA* m) {
    // The domain is the intersection over constituents: the highest t_min, and the lowest t_max
    // and p_max. constituents[0] must exist.
    const TPF_MEDIA* c0 = m->constituents[0];
    double tMin = c0->t_min, tMax = c0->t_max, pMax = c0->p_max;
    for (int i = 1; i < m->n_constituents; ++i) {
        const TPF_MEDIA* c = m->constituents[i];
        tMin = std::max(tMin, c->t_min);
        tMax = std::min(tMax, c->t_max);
        pMax = std::min(pMax, c->p_max);
    }
    m->t_min = tMin;
    m->t_max = tMax;
    m->p_max = pMax;
    // The highest density by the mole-fraction rule on the constituents'
    // reduced highest densities: the smallest constituent value refused the
    // mixture's own liquids (an R32/R125 bubble liquid at 1475 kg/m3 lies
    // above R32's 1429 kg/m3).  Initialisation raises it further to the
    // mixture's own density at t_min and p_max where that lies higher.
    m->rho_max = mix_MaxD_(m, m->mole_fractions);
}

int tpf_mix_setup_medium(TPF_MEDIA* m) {
    const double* x = m->mole_fractions;
    m->eos_kind = 6;
    // Steps run in order: molar mass and gas constants first, then the coefficient block is
    // attached to m, and only after that come the reducing values, the domain and the critical
    // point.
    m->molar_mass = tpf_mix_compute_molarMass(m, x);
    m->molar_mass_g = 1000.0 * m->molar_mass;
    double rmix = 0.0;
    // The mixture's R is the mole-fraction average of the constituents' R, and R_s = R/M.
    for (int i = 0; i < m->n_constituents; ++i) rmix += x[i] * m->constituents[i]->gas_constant;
    m->gas_constant = rmix;
    m->specific_gas_constant = rmix / m->molar_mass;
    TPF_MIXTURE_DATA* d = tpf_mixt_build_binary_coefficients(m);
    // On failure 2 is returned and mixture_data is left as it was.
    if (!d) return 2;
    m->mixture_data = d;
    const double vr = Vr_mix_(m, x);
    d->t_red = Tr_mix_(m, x);
    d->rho_red = 1.0 / vr;
    // Multiplying a mass density by this gives delta: rho/molar_mass_g is the molar density, times
    // vr.
    d->delta_per_density = vr / m->molar_mass_g;
    get_mixture_domain_(m);
    mix_crit_point_(m, x, &m->t_crit, &m->rho_crit);
    // rho_crit times the molar mass in g/mol gives the mass density passed to
    // helmholtz_pressure_mix_, whose result is scaled by 0.001.
    m->p_crit = helmholtz_pressure_mix_(m, m->rho_crit * m->molar_mass_g, m->t_crit) * 0.001;
    return 0;
}

void tpf_mix_release_medium(TPF_MEDIA* m) {
    // Accepts null; the pointer is cleared, so a second call finds nothing to free.
    if (!m) return;
    if (m->mixture_data) {
        tpf_reset_TPF_MIXTURE_DATA_instance(m->mixture_data);
        std::free(m->mixture_data);
        m->mixture_data = nullptr;
    }
}

}  // extern "C"

// Inverse solvers of Helmholtz media: the density iteration at (p, T), the
// temperature Newton at (p, rho) and the pressure at (rho, T), with the
// saturation lookup deciding the side of the dome.
#include "twophase/tpf_eos_helm_inverse.h"

#include <cmath>
#include <cstdio>

#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_sat.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_sat_common.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_media.h"

namespace {

double densityIteration(TPF_EOS_HELMHOLTZ* e, double p, double T, double rho, int* count) {
    auto eval = [e, T](double r, double* P, double* Pv, double* Pvv) {
        *P = helmholtz_pressure_(e, r, T);
        *Pv = helmholtz_dpdv_(e, r, T);
        *Pvv = helmholtz_d2pdv2_(e, r, T);
    };
    return TpfDensityIteration(eval, p, rho, count);
}

// Newton on p(rho, T) = p from T, steps within +-T/2, at most 21 steps.
double temperatureNewton(TPF_EOS_HELMHOLTZ* e, double p, double rho, double T, double tol, int* count) {
    int n = 0;
    for (;;) {
        double dT = (p - helmholtz_pressure_(e, rho, T)) / helmholtz_dpdt_(e, rho, T);
        if (dT <= -0.5 * T) dT = -0.5 * T;
        if (dT >= 0.5 * T) dT = 0.5 * T;
        T += dT;
        ++n;
        if (std::fabs(dT / T) < tol || n > 20) break;
    }
    if (count) *count = n;
    return T;
}

// The saturation at p that decides the side of a state at (p, T) and starts
// its density iteration.  The lookup's bubble temperature of a pure fluid
// lies within a few hundredths of a kelvin of the converged one (its splines
// interpolate converged points): a state more than 1 % of T away from it is
// on its side whatever the converged state gives, and takes the lookup's
// values (also where the converged curve does not reach, below the lowest
// temperature); nearer, the converged state decides.
void saturationForSide(TPF_MEDIA* m, double p, double T, double* rhoV, double* rhoL, double* Ts) {
    const TPF_EOS_SAT_GLIDE* g = m->eos_helmholtz->glide;
    if (m->n_constituents < 2 && p < g->p_branch_p) {
        const double t = tpf_eos_sat_glide_get_tLiqK_from_p(g, p);
        if (std::fabs(T - t) > 0.01 * T) {
            *Ts = t;
            *rhoV = tpf_eos_sat_glide_get_rhoVap_from_t(g, t);
            *rhoL = tpf_eos_sat_glide_get_rhoLiq_from_t(g, t);
            return;
        }
    }
    helmholtz_sat_from_p_opt(m, p, rhoV, rhoL, Ts);
}

// A blend's volume at (p, T): its equation is one of a pure fluid, whose
// stable state at (p, T) is one phase wherever its own saturation pressure
// is not p.  The compiled-in curve of the blend (its bubble and dew
// pressures, a glide the equation does not have) gives the side outside the
// glide; between its bubble and dew pressures the branch of lower Gibbs
// energy (the side of the equation's own saturation) is the state.  The
// glide's two-phase line is no state of the equation (R407C at 201 K: 1021.6
// kg/m3 with dp/dv > 0 and cp < 0).  Above the curve, the one branch the
// isotherm has.  NaN where the branch asked has no density at p.
double blendPtToV(TPF_MEDIA* m, double p, double T, int* phase, int* crossed, int* count) {
    TPF_EOS_HELMHOLTZ* e = m->eos_helmholtz;
    const TPF_EOS_SAT_GLIDE* g = e->glide;
    const bool below = T <= g->t_branch_t && p <= g->p_branch_p;
    const double RT = e->specific_gas_constant * T;
    double seed = 0.0;
    const int side = below ? TpfGlideSide(g, p, T, RT, &seed) : -1;
    const auto pd = [e, T](double r, double* P, double* D) {
        *P = helmholtz_pressure_(e, r, T);
        *D = -helmholtz_dpdv_(e, r, T) / (r * r);
    };
    const auto gibbs = [e, T](double r) { return helmholtz_pressure_(e, r, T) / r - helmholtz_intpdv_(e, r, T); };
    const auto liquidStart = [g, T] {
        return T < g->t_branch_t ? 1.01 * tpf_eos_sat_glide_get_rhoLiq_from_t(g, T) : 2.0 * g->rho_crit;
    };
    int chosen = -1;
    const double ideal = p / RT;
    const double rho = TpfStableDensity(pd, gibbs, p, liquidStart, ideal, side, &chosen, T >= g->t_branch_t,
                                        TpfRisingIsothermStart(g, p, ideal), T >= g->t_branch_t * (1.0 - kTpfNearTop),
                                        seed);
    // Between the bubble and dew pressures the phase flag stays as it was.
    if (chosen >= 0 && (side >= 0 || !below)) TpfTrackPhase(chosen, below, phase, crossed);
    if (!std::isfinite(rho)) return rho;
    return 1.0 / TpfPolishedDensity(pd, rho, densityIteration(e, p, T, rho, count));
}

}  // namespace

extern "C" {

double helmholtz_pt_to_v(TPF_MEDIA* m, double p, double T, double vg, int* phase, int* crossed) {
    TPF_EOS_HELMHOLTZ* e = m->eos_helmholtz;
    const TPF_EOS_SAT_GLIDE* g = e->glide;
    if (crossed) *crossed = 0;
    if (vg > 0.0) return 1.0 / densityIteration(e, p, T, 1.0 / vg, nullptr);
    if (m->n_constituents >= 2) return blendPtToV(m, p, T, phase, crossed, nullptr);
    double rhoV, rhoL, Ts;
    saturationForSide(m, p, T, &rhoV, &rhoL, &Ts);
    const int side = T > Ts ? 1 : 0;
    TpfTrackPhase(side, rhoL > 0.0, phase, crossed);
    double rho;
    if (rhoL > 0.0)
        rho = side == 1 ? 0.99 * rhoV : 1.01 * tpf_eos_sat_glide_get_rhoLiq_from_t(g, T);
    else
        rho = T < g->t_branch_t ? 1.01 * tpf_eos_sat_glide_get_rhoLiq_from_t(g, T) : 0.99 * rhoV;
    return 1.0 / densityIteration(e, p, T, rho, nullptr);
}

// Blends and mixtures take the stable density of helmholtz_pt_to_v (their
// curve is not their equation's own saturation, so that the plain
// iteration from the curve's densities may end on the unstable stretch).
double helmholtz_pt_to_v_obs(TPF_MEDIA* m, double p, double T, int* count) {
    int none = -1, crossed = 0;
    if (m->eos_kind == 6) return helmholtz_mix_pt_to_v(m, p, T, -9999999.0, &none, &crossed, count);
    if (m->n_constituents >= 2) return blendPtToV(m, p, T, &none, &crossed, count);
    const TPF_EOS_SAT_GLIDE* g = m->eos_helmholtz->glide;
    double rhoV, rhoL, Ts;
    saturationForSide(m, p, T, &rhoV, &rhoL, &Ts);
    const bool liquid = (rhoL > 0.0 && T <= Ts) || (rhoL <= 0.0 && g->t_crit > T);
    const double rho = liquid ? 1.01 * tpf_eos_sat_glide_get_rhoLiq_from_t(g, T) : 0.99 * rhoV;
    return 1.0 / densityIteration(m->eos_helmholtz, p, T, rho, count);
}

double helmholtz_prho_to_t_(TPF_MEDIA* m, double p, double rho, double tGuess, int useGuess, int* count) {
    double rhoV, rhoL, Ts;
    if (m->n_constituents >= 2)
        helmholtz_sat_from_prho_opt(m, p, rho, &rhoV, &rhoL, &Ts);
    else
        helmholtz_sat_from_p_opt(m, p, &rhoV, &rhoL, &Ts);
    if (rhoL > 0.0 && rhoV < rho && rho < rhoL) {
        if (count) *count = 0;
        return Ts;
    }
    return temperatureNewton(m->eos_helmholtz, p, rho, useGuess == 1 ? tGuess : Ts, 1e-10, count);
}

double helmholtz_temperature(TPF_EOS_HELMHOLTZ* eos, double p, double rho, double tGuess, int* count) {
    return temperatureNewton(eos, p, rho, tGuess, 1e-13, count);
}

double helmholtz_trho_to_p_(TPF_MEDIA* m, double rho, double T, double* psat) {
    TPF_EOS_HELMHOLTZ* e = m->eos_helmholtz;
    const TPF_EOS_SAT_GLIDE* g = e->glide;
    if (T >= g->t_branch_t) {
        *psat = g->t_branch_p;
        return helmholtz_pressure_(e, rho, T);
    }
    if (m->n_constituents < 2) {
        // A pure fluid's saturation at T converged on its equation, as the
        // flashes take it.
        double rhoV, rhoL, ps;
        helmholtz_sat_from_t(m, T, &rhoV, &rhoL, &ps);
        *psat = ps;
        if (rhoL > 0.0 && rhoV <= rho && rho <= rhoL) return ps;
        return helmholtz_pressure_(e, rho, T);
    }
    double rhoV, rhoL, ps;
    helmholtz_sat_from_trho_opt(m, T, rho, &rhoV, &rhoL, &ps);
    if (rhoV < rho && rho < rhoL) {
        *psat = ps;
        return ps;
    }
    ps = tpf_eos_sat_glide_get_pLiqA_from_t(g, T);
    for (int i = 0; i < 52; ++i) {
        const double x = (T - tpf_eos_sat_glide_get_tLiqK_from_p(g, ps)) /
                         (ps * tpf_eos_sat_glide_get_dtdpLiq_from_p(g, ps));
        ps *= 1.0 + x;
        if (std::fabs(x) < 1e-14) break;
    }
    *psat = ps;
    rhoV = tpf_eos_sat_glide_get_rhoVap_from_p(g, ps);
    rhoL = tpf_eos_sat_glide_get_rhoLiq_from_p(g, ps);
    if (rhoV <= rho && rho <= rhoL) return ps;
    return helmholtz_pressure_(e, rho, T);
}

}  // extern "C"

// Saturation states of Helmholtz media: spline reads, the isobaric solve at
// (p, h) of a blend, a pure fluid's saturated states at T and at p converged
// on its equation, and the two-phase derivatives.
#include "twophase/tpf_eos_helm_sat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "runtime/messages.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_eos_sat_common.h"
#include "twophase/tpf_eos_sat_converged.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_media.h"

namespace {

TPF_EOS_HELMHOLTZ* eosOf(TPF_MEDIA* m) { return m->eos_helmholtz; }
TPF_EOS_SAT_GLIDE* glideOf(TPF_MEDIA* m) { return m->eos_helmholtz->glide; }
bool isBlend(const TPF_MEDIA* m) { return m->n_constituents >= 2; }

// Above the pressure branch: its upper temperature and density, and -1.
bool abovePressureBranch(const TPF_EOS_SAT_GLIDE* g, double p, double* rhoVap, double* rhoLiq, double* T) {
    if (p < g->p_branch_p) return false;
    *T = g->p_branch_t;
    *rhoVap = g->p_branch_rho;
    *rhoLiq = -1.0;
    return true;
}

// Above the temperature branch: its upper pressure and density, and -1.
bool aboveTemperatureBranch(const TPF_EOS_SAT_GLIDE* g, double T, double* rhoVap, double* rhoLiq, double* p) {
    if (T <= g->t_branch_t) return false;
    *p = g->t_branch_p;
    *rhoVap = g->t_branch_rho;
    *rhoLiq = -1.0;
    return true;
}

TpfIsothermPoint isothermPoint(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    return {helmholtz_pressure_(e, rho, T), helmholtz_dpdv_(e, rho, T), helmholtz_d2pdv2_(e, rho, T),
            helmholtz_intpdv_(e, rho, T)};
}

// The saturated densities and pressure of a pure fluid at T, converged on
// equal pressure and equal Gibbs energy from the lookup's densities; false,
// with them unchanged, when the iteration does not settle.
bool convergedSaturation(TPF_EOS_HELMHOLTZ* e, double T, double* rhoVap, double* rhoLiq, double* p) {
    return TpfConvergedStateAtT([e](double rho, double t) { return isothermPoint(e, rho, t); }, T, rhoVap, rhoLiq,
                                p);
}

// The critical region of a pure fluid's curve: saturated densities closer
// than a quarter of the critical density.  There the iteration may fall onto
// the trivial solution, or the rounding of its residuals outgrows what its
// steps resolve, and the lookup's values, which end at the critical point,
// stand.
bool inCriticalRegion(const TPF_EOS_SAT_GLIDE* g, double rhoVap, double rhoLiq) {
    return std::fabs(rhoLiq - rhoVap) < 0.25 * g->rho_crit;
}

// A saturation state outside the critical region that did not converge on
// the equation keeps the lookup's values: it is counted in the Helmholtz
// object and told once per medium.
void reportUnconverged(TPF_MEDIA* m, const char* given, double value, const char* unit) {
    TPF_EOS_HELMHOLTZ* e = eosOf(m);
    if (e->sat_unconverged == INT32_MAX) return;
    if (e->sat_unconverged++ == 0)
        zelfprintf(stderr,
                   "\nTwo-phase fluid %s: the saturation state at %s = %.10g %s did not converge on the equation of "
                   "state; the saturation curve's values are used",
                   m->name, given, value, unit);
}

// The saturated state of a pure fluid at p below the curve's upper pressure:
// the converged curve's (built at the first such state); where it does not
// serve,
// the Newton iteration on the equation from the lookup's bubble temperature
// at p and its densities there (the lookup's values stay, told, where that
// does not converge outside the critical region).
void pureFromP(TPF_MEDIA* m, double p, double* rhoVap, double* rhoLiq, double* T) {
    TPF_EOS_HELMHOLTZ* e = eosOf(m);
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    const auto point = [e](double rho, double t) { return isothermPoint(e, rho, t); };
    const auto h = [e](double rho, double t) { return helmholtz_h_(e, rho, t); };
    const auto dpdt = [e](double rho, double t) { return helmholtz_dpdt_(e, rho, t); };
    const auto start = [g](double t, double* rV, double* rL) {
        *rV = tpf_eos_sat_glide_get_rhoVap_from_t(g, t);
        *rL = tpf_eos_sat_glide_get_rhoLiq_from_t(g, t);
    };
    if (TpfConvergedCurveAt(e->sat_curve, point, h, dpdt, start, p, T, rhoVap, rhoLiq)) return;
    *T = tpf_eos_sat_glide_get_tLiqK_from_p(g, p);
    *rhoVap = tpf_eos_sat_glide_get_rhoVap_from_t(g, *T);
    *rhoLiq = tpf_eos_sat_glide_get_rhoLiq_from_t(g, *T);
    if (!TpfConvergedStateAtP(point, h, p, g->t_branch_t, rhoVap, rhoLiq, T) &&
        !inCriticalRegion(g, *rhoVap, *rhoLiq))
        reportUnconverged(m, "p", p, "Pa");
}

double enthalpy(TPF_MEDIA* m, double rho, double T) { return ideal_u0_(m, T) + helmholtz_h_(eosOf(m), rho, T); }

// cp of a state from the residual derivatives, the slope of the (p, h) solve.
double cpOf(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    const double dpdt = helmholtz_dpdt_(e, rho, T);
    return helmholtz_dudt_(e, rho, T) - T * dpdt * dpdt / helmholtz_dpdv_(e, rho, T);
}

// Temperature on the isobar p of a blend with enthalpy h between the bubble
// state (Tbub, hL) and the dew state (Tdew, hV).
double blendTemperatureAtPh(TPF_MEDIA* m, double p, double h, double Tbub, double Tdew, double hL0, double hV0) {
    TPF_EOS_HELMHOLTZ* e = eosOf(m);
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    const double lo = std::fmin(Tbub, Tdew), hi = std::fmax(Tbub, Tdew);
    double T = Tbub + (Tdew - Tbub) * (h - hL0) / (hV0 - hL0);
    for (int i = 0; i < 12; ++i) {
        const double rhoV = tpf_eos_sat_glide_get_rhoVap_from_t(g, T), rhoL = tpf_eos_sat_glide_get_rhoLiq_from_t(g, T);
        const double drhoV = tpf_eos_sat_glide_get_drhodtVap_from_t(g, T);
        const double drhoL = tpf_eos_sat_glide_get_drhodtLiq_from_t(g, T);
        const double aPv = tpf_eos_sat_glide_get_aPv_from_t(g, T), bPv = tpf_eos_sat_glide_get_bPv_from_t(g, T);
        const double hV = enthalpy(m, rhoV, T), hL = enthalpy(m, rhoL, T);
        const double cpV = cpOf(e, rhoV, T), cpL = cpOf(e, rhoL, T);
        const double rhoStar = (p - bPv) / aPv;
        const double x = rhoV * (rhoL - rhoStar) / (rhoStar * (rhoL - rhoV));
        const double wL = drhoL / (rhoL * rhoL), wV = drhoV / (rhoV * rhoV);
        const double q = T >= g->t_branch_t ? 0.0
                                            : (tpf_eos_sat_glide_get_daPvdt_from_t(g, T) +
                                               tpf_eos_sat_glide_get_dbPvdt_from_t(g, T) / rhoStar) /
                                                  (rhoStar * aPv);
        const double dT = (h - (hL + x * (hV - hL))) /
                          (cpL + x * (cpV - cpL) + (hV - hL) * rhoL * rhoV / (rhoL - rhoV) * (q + wL + x * (wV - wL)));
        T += dT;
        T = std::fmin(std::fmax(T, lo), hi);
        if (std::fabs(dT) < 1e-12) break;
    }
    return T;
}

}  // namespace

extern "C" {

void helmholtz_sat_from_p_opt(TPF_MEDIA* m, double p, double* rhoVap, double* rhoLiq, double* T) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    if (isBlend(m)) return tpf_eos_sat_glide_from_p_opt(g, p, rhoVap, rhoLiq, T);
    if (!abovePressureBranch(g, p, rhoVap, rhoLiq, T)) pureFromP(m, p, rhoVap, rhoLiq, T);
}

void helmholtz_sat_from_px_opt(TPF_MEDIA* m, double p, double x, double* rhoVap, double* rhoLiq, double* T) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    if (isBlend(m)) return tpf_eos_sat_glide_sat_from_px(g, p, x, rhoVap, rhoLiq, T);
    if (!abovePressureBranch(g, p, rhoVap, rhoLiq, T)) pureFromP(m, p, rhoVap, rhoLiq, T);
}

void helmholtz_sat_from_prho_opt(TPF_MEDIA* m, double p, double rho, double* rhoVap, double* rhoLiq, double* T) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    if (isBlend(m)) return tpf_eos_sat_glide_from_prho(g, p, rho, rhoVap, rhoLiq, T);
    if (!abovePressureBranch(g, p, rhoVap, rhoLiq, T)) pureFromP(m, p, rhoVap, rhoLiq, T);
}

void helmholtz_sat_from_ph_opt(TPF_MEDIA* m, double p, double h, double* rhoVap, double* rhoLiq, double* T) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    if (abovePressureBranch(g, p, rhoVap, rhoLiq, T)) return;
    if (!isBlend(m)) return pureFromP(m, p, rhoVap, rhoLiq, T);
    const double Tdew = tpf_eos_sat_glide_get_tVapK_from_p(g, p), Tbub = tpf_eos_sat_glide_get_tLiqK_from_p(g, p);
    const double hV = enthalpy(m, tpf_eos_sat_glide_get_rhoVap_from_p(g, p), Tdew);
    const double hL = enthalpy(m, tpf_eos_sat_glide_get_rhoLiq_from_p(g, p), Tbub);
    if (h <= hL)
        *T = Tbub;
    else if (h >= hV)
        *T = Tdew;
    else
        *T = blendTemperatureAtPh(m, p, h, Tbub, Tdew, hL, hV);
    *rhoVap = tpf_eos_sat_glide_get_rhoVap_from_t(g, *T);
    *rhoLiq = tpf_eos_sat_glide_get_rhoLiq_from_t(g, *T);
}

void helmholtz_sat_from_t(TPF_MEDIA* m, double T, double* rhoVap, double* rhoLiq, double* p) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    if (aboveTemperatureBranch(g, T, rhoVap, rhoLiq, p)) return;
    const double splineMean = 0.5 * (tpf_eos_sat_glide_get_pVapA_from_t(g, T) + tpf_eos_sat_glide_get_pLiqA_from_t(g, T));
    *p = std::fmin(splineMean, g->p_crit);
    *rhoVap = tpf_eos_sat_glide_get_rhoVap_from_t(g, T);
    *rhoLiq = tpf_eos_sat_glide_get_rhoLiq_from_t(g, T);
    if ((*rhoLiq - *rhoVap) * (*rhoLiq - *rhoVap) <= 1e-12) return;
    TPF_EOS_HELMHOLTZ* e = eosOf(m);
    if (!isBlend(m)) {
        if (!convergedSaturation(e, T, rhoVap, rhoLiq, p) && !inCriticalRegion(g, *rhoVap, *rhoLiq))
            reportUnconverged(m, "T", T, "K");
        *p = std::fmin(*p, g->p_crit);
        return;
    }
    double mean = 0.5 * (helmholtz_pressure_(e, *rhoVap, T) + helmholtz_pressure_(e, *rhoLiq, T));
    if (mean < 0.0) mean = splineMean;
    *p = std::fmin(mean, g->p_crit);
}

void helmholtz_sat_from_tx_opt(TPF_MEDIA* m, double T, double x, double* rhoVap, double* rhoLiq, double* p) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    if (isBlend(m)) return tpf_eos_sat_glide_from_tx_opt(g, T, x, rhoVap, rhoLiq, p);
    if (aboveTemperatureBranch(g, T, rhoVap, rhoLiq, p)) return;
    if (T == g->t_branch_t) {
        *p = g->t_branch_p;
        *rhoVap = *rhoLiq = g->t_branch_rho;
        return;
    }
    *p = tpf_eos_sat_glide_get_pLiqA_from_t(g, T);
    *rhoVap = tpf_eos_sat_glide_get_rhoVap_from_t(g, T);
    *rhoLiq = tpf_eos_sat_glide_get_rhoLiq_from_t(g, T);
}

void helmholtz_sat_from_trho_opt(TPF_MEDIA* m, double T, double rho, double* rhoVap, double* rhoLiq, double* p) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    if (isBlend(m)) return tpf_eos_sat_glide_from_trho_opt(g, T, rho, rhoVap, rhoLiq, p);
    if (T >= g->t_crit) {
        *p = g->p_crit;
        *rhoVap = g->rho_crit;
        *rhoLiq = -1.0;
        return;
    }
    *p = tpf_eos_sat_glide_get_pLiqA_from_t(g, T);
    *rhoVap = tpf_eos_sat_glide_get_rhoVap_from_t(g, T);
    *rhoLiq = tpf_eos_sat_glide_get_rhoLiq_from_t(g, T);
}

void helmholtz_sat_from_trho(TPF_MEDIA* m, double T, double rho, double* rhoVap, double* rhoLiq, double* p) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    if (isBlend(m)) return tpf_eos_sat_glide_from_trho_opt(g, T, rho, rhoVap, rhoLiq, p);
    *rhoVap = tpf_eos_sat_glide_get_rhoVap_from_t(g, T);
    *rhoLiq = tpf_eos_sat_glide_get_rhoLiq_from_t(g, T);
    if (T >= g->t_branch_t || (*rhoLiq - *rhoVap) * (*rhoLiq - *rhoVap) <= 1e-12) {
        // Above the curve, and at its upper temperature, where the saturated
        // densities coincide and the refinement would divide by their
        // difference: the critical state.
        *p = g->t_branch_p;
        *rhoVap = g->t_branch_rho;
        *rhoLiq = -1.0;
        return;
    }
    *p = tpf_eos_sat_glide_get_pLiqA_from_t(g, T);
    if (!convergedSaturation(eosOf(m), T, rhoVap, rhoLiq, p) && !inCriticalRegion(g, *rhoVap, *rhoLiq))
        reportUnconverged(m, "T", T, "K");
}

double helmholtz_sat_dpdt(TPF_MEDIA* m, double rho, double T) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    if (T >= g->t_branch_t) return 0.0;
    if (!isBlend(m)) return tpf_eos_sat_glide_get_dpVapdt_from_t(g, T);
    return tpf_eos_sat_glide_get_dbPvdt_from_t(g, T) + rho * tpf_eos_sat_glide_get_daPvdt_from_t(g, T);
}

double helmholtz_sat_dpdv(TPF_MEDIA* m, double rho, double T) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    if (T >= g->t_branch_t || !isBlend(m)) return 0.0;
    return -rho * rho * tpf_eos_sat_glide_get_aPv_from_t(g, T);
}

double helmholtz_sat_dudt(TPF_MEDIA* m, double rho, double T) {
    const TPF_EOS_SAT_GLIDE* g = glideOf(m);
    if (T >= g->t_branch_t) return 0.0;
    TPF_EOS_HELMHOLTZ* e = eosOf(m);
    double rhoV, rhoL, p;
    helmholtz_sat_from_trho_opt(m, T, rho, &rhoV, &rhoL, &p);
    const double x = rhoV * (rhoL - rho) / (rho * (rhoL - rhoV));
    const double dvV = -tpf_eos_sat_glide_get_drhodtVap_from_t(g, T) / (rhoV * rhoV);
    const double dvL = -tpf_eos_sat_glide_get_drhodtLiq_from_t(g, T) / (rhoL * rhoL);
    const double duV = helmholtz_dudt_(e, rhoV, T) + dvV * helmholtz_dudv_(e, rhoV, T);
    const double duL = helmholtz_dudt_(e, rhoL, T) + dvL * helmholtz_dudv_(e, rhoL, T);
    const double uV = helmholtz_u_(e, rhoV, T), uL = helmholtz_u_(e, rhoL, T);
    return duL + x * (duV - duL) + (uV - uL) * (-(dvL + x * (dvV - dvL))) / (1.0 / rhoV - 1.0 / rhoL);
}

}  // extern "C"

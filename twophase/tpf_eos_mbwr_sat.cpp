// MBWR saturation states (spline reads and the refined states at T) and the
// inverse solvers at (p, rho), (v, T) and (p, T).
#include "twophase/tpf_eos_mbwr_sat.h"

#include <cmath>

#include "twophase/tpf_eos_mbwr.h"
#include "twophase/tpf_eos_sat_common.h"
#include "twophase/tpf_eos_saturation.h"

namespace {

// The isotherm of one temperature, evaluated through the isotherm kernels.
struct Isotherm {
    // The vector is computed once in the constructor, so each call below is a polynomial
    // evaluation; d must outlive the object.
    const TPF_EOS_MBWR_DATA* d;
    double T;
    double vec[TPF_MBWR_ISOTHERM];
    Isotherm(const TPF_EOS_MBWR_DATA* data, double t) : d(data), T(t) { mbwrx_isotherm_vector(d, T, vec); }
    // Molar density and E' at the mass density rho.
    double molar(double rho) const { return rho / d->molar_mass; }
    // E divided by T^2, to pair with the vector's T^2 c terms.
    double ep(double r) const { return std::exp(d->gamma * r * r) / (T * T); }
    double pressure(double rho) const {
        const double r = molar(rho);
        return mbwrx_sat_pressure_(vec, r, ep(r));
    }
    void derivatives(double rho, double* P, double* Pv, double* Pvv) const {
        const double r = molar(rho), E = ep(r), M = d->molar_mass;
        *P = mbwrx_sat_pressure_(vec, r, E);
        *Pv = mbwrx_sat_dpdv_(vec, r, d->gamma, M, E);
        *Pvv = mbwrx_sat_d2pdv2_(vec, r, d->gamma, M, d->rho_gamma2, E);
    }
    // v is a specific volume in m3/kg; the zero-density E' passed to the integral kernel is 1/T^2,
    // for the same scaling.
    TpfIsothermPoint point(double v) const {
        TpfIsothermPoint pt;
        derivatives(1.0 / v, &pt.p, &pt.pv, &pt.pvv);
        const double r = molar(1.0 / v);
        pt.intpdv = mbwrx_sat_intpdv_(vec, r, d->molar_mass, 1.0 / (T * T), d->rho_gamma2, ep(r));
        return pt;
    }
};

// Spline state at T: psat from p(T), volumes from the pressure lookups.
void splineStateAtT(const TPF_EOS_SAT* s, double T, double* vV, double* vL, double* psat) {
    *psat = tpf_eos_sat_get_p_from_t(s, T);
    *vL = 1.0 / tpf_eos_sat_get_rhoLiq_from_p(s, *psat);
    *vV = 1.0 / tpf_eos_sat_get_rhoVap_from_p(s, *psat);
}

// Wraps the isotherm as the callback of TpfDensityIteration, so one vector serves every iteration
// step.
double densityIteration(const TPF_EOS_MBWR_DATA* d, double p, double T, double rho, int* count) {
    const Isotherm iso(d, T);
    auto eval = [&iso](double r, double* P, double* Pv, double* Pvv) { iso.derivatives(r, P, Pv, Pvv); };
    return TpfDensityIteration(eval, p, rho, count);
}

// Newton on p(rho, T) = p at fixed density from T: steps within +-T/2,
// relative tolerance tol, at most 21 steps.
double temperatureNewton(const TPF_EOS_MBWR_DATA* d, double p, double rho, double T, double tol, int* count) {
    // Density stays fixed, so E is computed once for all steps.
    const double r = rho / d->molar_mass, E = std::exp(d->gamma * r * r);
    int n = 0;
    for (;;) {
        double dT = (p - mbwrx_pil_pressure_(d, rho, T, E)) / mbwrx_pil_dpdt_(d, rho, T, E);
        // Clamping to +-T/2 keeps T positive: from 300 K a raw step of -400 K becomes -150 K,
        // giving 150 K.
        if (dT < -0.5 * T) dT = -0.5 * T;
        if (dT > 0.5 * T) dT = 0.5 * T;
        T += dT;
        ++n;
        // n > 20 ends the loop after the 21st step even without convergence.
        if (std::fabs(dT) / T < tol || n > 20) break;
    }
    if (count) *count = n;
    return T;
}

}  // namespace

extern "C" {

double mbwrx_sat_props_from_p(const TPF_EOS_MBWR* eos, double p, double* rhoV, double* rhoL, double* Tsat) {
    // Returns 0, without reading the dpdT lookup, when the pressure has no saturation state.
    if (!TpfPureSaturationFromP(eos->sat, p, rhoV, rhoL, Tsat)) return 0.0;
    return tpf_eos_sat_get_dpdt_from_t(eos->sat, *Tsat);
}

double mbwrx_sat_props_from_p_bis(const TPF_EOS_MBWR* eos, double p, double* vV, double* vL, double* Tsat) {
    double rhoV, rhoL;
    const double slope = mbwrx_sat_props_from_p(eos, p, &rhoV, &rhoL, Tsat);
    *vV = 1.0 / rhoV;
    *vL = rhoL < 0.0 ? -1.0 : 1.0 / rhoL;
    return slope;
}

void mbwrx_sat_from_p_opt(const TPF_EOS_MBWR* eos, double p, double* vV, double* vL, double* Tsat) {
    mbwrx_sat_props_from_p_bis(eos, p, vV, vL, Tsat);
}

// Above Tc the critical state is returned with -1 for the liquid volume; below it, the spline
// values at T.
void mbwrx_sat_from_tx_opt(const TPF_EOS_MBWR* eos, double T, double, double* vV, double* vL, double* psat) {
    const TPF_EOS_SAT* s = eos->sat;
    if (T > s->t_crit) {
        *psat = s->p_crit;
        *vV = 1.0 / s->rho_crit;
        *vL = -1.0;
        return;
    }
    *psat = tpf_eos_sat_get_p_from_t(s, T);
    *vL = 1.0 / tpf_eos_sat_get_rhoLiq_from_t(s, T);
    *vV = 1.0 / tpf_eos_sat_get_rhoVap_from_t(s, T);
}

void mbwrx_sat_from_t(const TPF_EOS_MBWR* eos, double T, double* vV, double* vL, double* psat) {
    const TPF_EOS_SAT* s = eos->sat;
    if (T > s->t_crit) return mbwrx_sat_from_tx_opt(eos, T, 0.0, vV, vL, psat);
    splineStateAtT(s, T, vV, vL, psat);
    const double rhoL = 1.0 / *vL, rhoV = 1.0 / *vV;
    // Phases whose densities differ by at most 1e-6 keep the spline state; the Newton step would
    // otherwise work on nearly equal volumes.
    if ((rhoL - rhoV) * (rhoL - rhoV) <= 1e-12) return;
    const Isotherm iso(eos->data, T);
    // One step on equal pressure and equal area moves both volumes; the pressure is then the mean
    // of the two branch pressures at the new volumes.
    TpfSaturationVolumeStep(iso.point(*vV), iso.point(*vL), vV, vL);
    const double pV = iso.pressure(1.0 / *vV), pL = iso.pressure(1.0 / *vL);
    double p = 0.5 * (pL + pV);
    // A negative mean with a negative branch pressure falls back to the spline pressure, and the
    // result never exceeds pc.
    if (p < 0.0 && (pL < 0.0 || pV < 0.0)) p = *psat;
    if (p > s->p_crit) p = s->p_crit;
    *psat = p;
}

void mbwrx_sat_from_tv(const TPF_EOS_MBWR* eos, double T, double v, double* vV, double* vL, double* p,
                       double* quality) {
    const TPF_EOS_SAT* s = eos->sat;
    if (T > s->t_crit) return mbwrx_sat_from_tx_opt(eos, T, 0.0, vV, vL, p);
    double psat;
    splineStateAtT(s, T, vV, vL, &psat);
    if (*vV == *vL) {
        // The saturated volumes coincide (at Tc): the critical state, the
        // quality telling the side of the critical volume.
        *p = s->p_crit;
        *vV = 1.0 / s->rho_crit;
        *vL = -1.0;
        *quality = v >= 1.0 / s->rho_crit ? 1.0 : 0.0;
        return;
    }
    const Isotherm iso(eos->data, T);
    // After the volume step, the quality is the lever rule on v, and the pressure interpolates
    // linearly in it between the branch pressures: quality 0.25 gives pL + 0.25 (pV - pL).
    TpfSaturationVolumeStep(iso.point(*vV), iso.point(*vL), vV, vL);
    *quality = (v - *vL) / std::fabs(*vV - *vL);
    const double pV = iso.pressure(1.0 / *vV), pL = iso.pressure(1.0 / *vL);
    *p = pL + *quality * (pV - pL);
    if (*p < 0.0 && (pL < 0.0 || pV < 0.0)) *p = psat;
}

double mbwrx_temperature(const TPF_EOS_MBWR_DATA* d, double p, double rho, double tStart, int* count) {
    return temperatureNewton(d, p, rho, tStart, 1e-13, count);
}

// Strictly inside the dome (vL > 0 means p lies below pc) the temperature is the saturation
// temperature, with no iteration and a zero count. Otherwise Newton starts from tStart when
// useStart is 1, else from Tsat, with tolerance 1e-10.
double mbwrx_prho_to_t(const TPF_EOS_MBWR* eos, double p, double rho, double tStart, int useStart, int* count) {
    double vV, vL, Tsat;
    mbwrx_sat_from_p_opt(eos, p, &vV, &vL, &Tsat);
    if (count) *count = 0;
    const double v = 1.0 / rho;
    if (vL > 0.0 && vL < v && v < vV) return Tsat;
    return temperatureNewton(eos->data, p, rho, useStart == 1 ? tStart : Tsat, 1e-10, count);
}

double mbwrx_vt_to_p_(const TPF_EOS_MBWR* eos, double v, double T, double* psat) {
    const TPF_EOS_SAT* s = eos->sat;
    // At or above Tc there is no two-phase region, and psat reports pc.
    if (T >= s->t_crit) {
        *psat = s->p_crit;
        return mbwrx_pressure(eos->data, 1.0 / v, T);
    }
    const double ps = TpfRefinedSaturationPressure(s, T);
    *psat = ps;
    const double vL = 1.0 / tpf_eos_sat_get_rhoLiq_from_p(s, ps), vV = 1.0 / tpf_eos_sat_get_rhoVap_from_p(s, ps);
    // x in [0, 1] places v between the saturated volumes, where the pressure is the saturation
    // pressure.
    const double x = (v - vL) / (vV - vL);
    return (x >= 0.0 && x <= 1.0) ? ps : mbwrx_pressure(eos->data, 1.0 / v, T);
}

double mbwr_pt_to_v_(const TPF_EOS_MBWR* eos, double p, double T, double vStart, int* phase, int* crossed) {
    const TPF_EOS_SAT* s = eos->sat;
    if (crossed) *crossed = 0;
    double rho;
    // A given start volume skips the phase tracking and leaves phase untouched.
    if (vStart > 0.0) {
        rho = 1.0 / vStart;
    } else {
        double rhoV, rhoL, Tsat;
        mbwrx_sat_props_from_p(eos, p, &rhoV, &rhoL, &Tsat);
        // Side 1 (vapour) when T is above the saturation temperature, 0 otherwise. The start sits
        // 1 % into the single-phase side: 0.99 of the vapour density or 1.01 of the liquid density
        // at T.
        const int side = T > Tsat ? 1 : 0;
        TpfTrackPhase(side, rhoL > 0.0, phase, crossed);
        if (rhoL > 0.0)
            rho = side == 1 ? 0.99 * rhoV : 1.01 * tpf_eos_sat_get_rhoLiq_from_t(s, T);
        else
            rho = T < s->t_crit ? 1.01 * tpf_eos_sat_get_rhoLiq_from_t(s, T) : 0.99 * s->rho_crit;
    }
    return 1.0 / densityIteration(eos->data, p, T, rho, nullptr);
}

double mbwrx_pt_to_v_(const TPF_EOS_MBWR* eos, double p, double T, int* count) {
    const TPF_EOS_SAT* s = eos->sat;
    double vV, vL, Tsat;
    mbwrx_sat_props_from_p_bis(eos, p, &vV, &vL, &Tsat);
    double rho;
    // The same starts as mbwr_pt_to_v_, without phase tracking; T equal to Tsat takes the liquid
    // side. Above pc the vapour volume is the critical one, so the supercritical start is 0.99
    // rhoc.
    if (vL > 0.0)
        rho = T <= Tsat ? 1.01 * tpf_eos_sat_get_rhoLiq_from_t(s, T) : 0.99 / vV;
    else
        rho = T < s->t_crit ? 1.01 * tpf_eos_sat_get_rhoLiq_from_t(s, T) : 0.99 / vV;
    return 1.0 / densityIteration(eos->data, p, T, rho, count);
}

}  // extern "C"

// Peng-Robinson equation of state with volume translation: row data, property
// kernels, flashes and the saturation states read from the lookup.
#include "twophase/tpf_eos_peng_robinson.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "twophase/tpf_eos_sat_common.h"
#include "twophase/tpf_eos_sat_converged.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_system.h"
#include "twophase/tpf_utils.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kSqrt2 = std::sqrt(2.0);

struct PrRow {
    int index;
    double v[11];
};

// Rows: limits (K, K, kPa, mol/dm3), M g/mol, acentric factor, Tc K, pc kPa,
// rhoc mol/dm3, R J/(mol K), volume shift dm3/mol.
const PrRow kPrRows[] = {
    // R134A: critical constants, acentric factor and shift given; limits of
    // the fluid's reference formulation (Tillner-Roth & Baehr 1994).
    {3, {169.85, 455.0, 70000.0, 15.5942, 102.032, 0.32684, 374.21, 4059.28, 5.017053, 8.314472, 0.001032}},
    // Rows 5, 6, 8, 9 and 11: critical constants, acentric factor, molar mass
    // and limits of each fluid's reference formulation; no volume shift is
    // published for them (the plain Peng-Robinson equation).
    // H2O: IAPWS-95 (Wagner & Pruss 2002).
    {5, {273.16, 2000, 1000000, 55.49695513999978, 18.015268, 0.3442920843, 647.096, 22064, 17.87372799560906,
         8.314472, 0}},
    // N2: Span et al. (2000).
    {6, {63.151, 2000, 2200000, 30.957310274698088, 28.01348, 0.0372, 126.192, 3395.8, 11.183901464580623, 8.314472,
         0}},
    // R32: Tillner-Roth & Yokozeki (1997).
    {8, {136.34, 435, 70000, 27.473344990002282, 52.024, 0.2769, 351.255, 5782, 8.1500846, 8.314472, 0}},
    // R125: Lemmon & Jacobsen (2005).
    {9, {172.52, 500, 60000, 14.086490950190262, 120.0214, 0.3052, 339.173, 3617.7, 4.779, 8.314472, 0}},
    // C12H26: Lemmon & Huber (2004).
    {11, {263.6, 700, 200000, 4.529146373639824, 170.33484, 0.574182221240689, 658.1, 1817, 1.33, 8.314472, 0}},
    // Rows 1, 2, 4, 7 and 10 as those: H2 Leachman et al. (2009), HE Ortiz-Vega
    // et al. (2019), O2 Schmidt & Wagner (1985), C2H6O Schroeder et al. (2014),
    // C8H18 Beckmueller et al. (2019) (tools/twophase/pr_tier2.py emit ROW).
    {1, {13.957, 1000, 2000000, 38.1985416103163, 2.01588, -0.219, 33.145, 1296.4, 15.508, 8.314472, 0}},
    {2, {2.1768, 2000, 1000000, 36.4803452795369, 4.002602, -0.38353992538323034, 5.1953, 228.322786790979, 17.3837, 8.314472, 0}},
    {4, {54.361, 2000, 80000, 40.8164308177384, 31.9988, 0.0222, 154.581, 5043, 13.63, 8.314472, 0}},
    {7, {159, 650, 280000, 19.7291125793159, 46.06844, 0.644, 514.71, 6268, 5.93, 8.314472, 0}},
    {10, {216.37, 730, 1000000, 6.68231666199393, 114.229, 0.39752829818330415, 568.74, 2483.59119967769, 2.031, 8.314472, 0}},
};

const double* prRow(int row) {
    for (const PrRow& r : kPrRows)
        if (r.index == row) return r.v;
    return nullptr;
}

// Translated volume, denominator of the attraction term and L.
struct Vol {
    double vp, den, L;
};
Vol vol(const TPF_EOS_PR_DATA* d, double rho) {
    const double b = d->covolume, vp = 1.0 / rho + d->volume_shift;
    return {vp, vp * vp + 2.0 * b * vp - b * b, std::log((vp + (1.0 - kSqrt2) * b) / (vp + (1.0 + kSqrt2) * b))};
}

double alphaOf(const TPF_EOS_PR_DATA* d, double T) {
    const double s = 1.0 + d->kappa * (1.0 - std::sqrt(T * d->inv_t_crit));
    return s * s;
}
double dalphaOf(const TPF_EOS_PR_DATA* d, double T) {
    const double Tc = 1.0 / d->inv_t_crit;
    return -d->kappa * (1.0 + d->kappa * (1.0 - std::sqrt(T * d->inv_t_crit))) / std::sqrt(T * Tc);
}

double tCrit(const TPF_EOS_PR* e) { return e->sat->t_crit; }
double pCrit(const TPF_EOS_PR* e) { return e->sat->p_crit; }
double rhoCrit(const TPF_EOS_PR* e) { return e->sat->rho_crit; }

// Newton on p = A T + B alpha(T) from T0 with the relative tolerance tol.
double temperatureNewton(const TPF_EOS_PR_DATA* d, double p, double rho, double T, double tol, int* count) {
    double A, B;
    peng_robinson_density_coeff_(d, 1.0 / rho, &A, &B);
    int n = 0;
    while (n < 21) {
        ++n;
        double al, dal;
        peng_robinson_temperature_coeff_(d, T, &al, &dal);
        double dT = (p - A * T - B * al) / (A + B * dal);
        if (dT > 0.5 * T) dT = 0.5 * T;
        if (dT < -0.5 * T) dT = -0.5 * T;
        T += dT;
        if (std::fabs(dT / T) < tol) break;
    }
    if (count) *count = n;
    return T;
}

// The density iteration at (p, T) from rho (at most 51 steps).
double densityIteration(const TPF_EOS_PR_DATA* d, double p, double T, double rho, int* count) {
    auto eval = [d, T](double r, double* P, double* Pv, double* Pvv) {
        *P = peng_robinson_pressure(d, r, T);
        *Pv = peng_robinson_dpdv(d, r, T);
        *Pvv = peng_robinson_d2pdv2(d, r, T);
    };
    return TpfDensityIteration(eval, p, rho, count);
}

TpfIsothermPoint isothermPoint(const TPF_EOS_PR_DATA* d, double rho, double T) {
    return {peng_robinson_pressure(d, rho, T), peng_robinson_dpdv(d, rho, T), peng_robinson_d2pdv2(d, rho, T),
            peng_robinson_intpdv(d, rho, T)};
}

// (vV, vL) and p at T converged on equal pressure and equal Gibbs energy;
// the lookup's values stand where the iteration does not settle.
void convergedVolumes(const TPF_EOS_PR_DATA* d, double T, double* vV, double* vL, double* p) {
    double rhoV = 1.0 / *vV, rhoL = 1.0 / *vL;
    if (!TpfConvergedSaturation([d, T](double rho) { return isothermPoint(d, rho, T); }, &rhoV, &rhoL, p)) return;
    *vV = 1.0 / rhoV;
    *vL = 1.0 / rhoL;
}

// The saturated state at p below pc from the converged curve (built at the
// first such state); false where it does not serve.
bool curveAt(const TPF_EOS_PR* eos, double p, double* rhoV, double* rhoL, double* Tsat) {
    const TPF_EOS_PR_DATA* d = eos->data;
    const TPF_EOS_SAT* s = eos->sat;
    const auto point = [d](double rho, double t) { return isothermPoint(d, rho, t); };
    const auto h = [d](double rho, double t) { return peng_robinson_h(d, rho, t); };
    const auto dpdt = [d](double rho, double t) { return peng_robinson_dpdt(d, rho, t); };
    const auto start = [s](double t, double* rV, double* rL) {
        *rV = tpf_eos_sat_get_rhoVap_from_t(s, t);
        *rL = tpf_eos_sat_get_rhoLiq_from_t(s, t);
    };
    return TpfConvergedCurveAt(eos->sat_curve, point, h, dpdt, start, p, Tsat, rhoV, rhoL);
}

// The saturated state at p below pc converged on the equation where the
// converged curve does not serve: the Newton
// iteration from the lookup's temperature at p and its densities there; the
// lookup's values stay where that does not converge.
void convergedAtP(const TPF_EOS_PR* eos, double p, double* rhoV, double* rhoL, double* Tsat) {
    const TPF_EOS_SAT* s = eos->sat;
    const TPF_EOS_PR_DATA* d = eos->data;
    double T = *Tsat, rV = tpf_eos_sat_get_rhoVap_from_t(s, T), rL = tpf_eos_sat_get_rhoLiq_from_t(s, T);
    if (!(rV > 0.0 && rL > rV)) return;
    const auto point = [d](double rho, double t) { return isothermPoint(d, rho, t); };
    const auto h = [d](double rho, double t) { return peng_robinson_h(d, rho, t); };
    if (!TpfConvergedStateAtP(point, h, p, s->t_crit, &rV, &rL, &T)) return;
    *Tsat = T;
    *rhoV = rV;
    *rhoL = rL;
}

}  // namespace

extern "C" {

TPF_EOS_PR* tpf_create_TPF_EOS_PR_instance(void) {
    return TpfCreateWithSaturation<TPF_EOS_PR>("tpf_create_TPF_EOS_PR_instance");
}

void tpf_reset_TPF_EOS_PR_instance(TPF_EOS_PR* eos) {
    if (!eos) return;
    delete eos->sat_curve;
    eos->sat_curve = nullptr;
    TpfReleaseSaturation(eos);
}

TPF_EOS_PR_DATA* tpf_create_TPF_EOS_PR_DATA_instance(void) {
    auto* d = static_cast<TPF_EOS_PR_DATA*>(std::malloc(sizeof(TPF_EOS_PR_DATA)));
    if (!d) MemoryError("tpf_create_TPF_EOS_PR_DATA_instance");
    d->molar_mass = d->gas_constant = d->attraction = d->covolume = d->volume_shift = d->kappa = d->inv_t_crit =
        -10.0;
    return d;
}

void tpf_reset_TPF_EOS_PR_DATA_instance(TPF_EOS_PR_DATA*) {}

void tpf_peng_robinson_compute_eos_coeffs(double Rs, double Tc, double pc, double omega, double* a, double* b,
                                          double* kappa) {
    *a = 0.45724 * Rs * Rs * Tc * Tc / pc;
    *b = 0.0778 * Rs * Tc / pc;
    *kappa = 0.37464 + 1.54226 * omega - 0.26992 * omega * omega;
}

TPF_EOS_PR_DATA* tpf_init_peng_robinson_data(int row, double* tCrit, double* pCrit, double* rhoCrit, double* tMin,
                                             double* tMax, double* pMax, double* rhoMax, double* R, double* omega) {
    const double* v = (row >= 0 && row < TPF_PR_ROWS) ? prRow(row) : nullptr;
    *tCrit = v ? v[6] : 0.0;
    *pCrit = v ? v[7] : 0.0;
    *rhoCrit = v ? v[8] : 0.0;
    *tMin = v ? v[0] : 0.0;
    *tMax = v ? v[1] : 0.0;
    *pMax = v ? v[2] * 1000.0 : 0.0;
    *rhoMax = v ? v[3] : 0.0;
    *R = v ? v[9] : 0.0;
    *omega = v ? v[5] : 0.0;
    if (!v) return nullptr;
    void*& cached = tpf_get_system_()->cache[TpfCacheFirst(TPF_CACHE_PENG_ROBINSON) + row];
    if (!cached) {
        TPF_EOS_PR_DATA* d = tpf_create_TPF_EOS_PR_DATA_instance();
        d->molar_mass = v[4];
        cached = d;
        d->gas_constant = v[9] / (v[4] * 0.001);
        d->inv_t_crit = 1.0 / v[6];
        d->volume_shift = v[10] / v[4];
        tpf_peng_robinson_compute_eos_coeffs(d->gas_constant, v[6], v[7] * 1000.0, v[5], &d->attraction,
                                             &d->covolume, &d->kappa);
    }
    return static_cast<TPF_EOS_PR_DATA*>(cached);
}

double peng_robinson_pressure(const TPF_EOS_PR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const Vol w = vol(d, rho);
    return d->gas_constant * T / (w.vp - d->covolume) - d->attraction * alphaOf(d, T) / w.den;
}

double peng_robinson_dpdv(const TPF_EOS_PR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const Vol w = vol(d, rho);
    const double vb = w.vp - d->covolume;
    return -d->gas_constant * T / (vb * vb) +
           2.0 * d->attraction * alphaOf(d, T) * (w.vp + d->covolume) / (w.den * w.den);
}

double peng_robinson_d2pdv2(const TPF_EOS_PR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const Vol w = vol(d, rho);
    const double b = d->covolume, vb = w.vp - b;
    return 2.0 * d->gas_constant * T / (vb * vb * vb) -
           2.0 * d->attraction * alphaOf(d, T) * (3.0 * w.vp * w.vp + 6.0 * b * w.vp + 5.0 * b * b) /
               (w.den * w.den * w.den);
}

double peng_robinson_dpdt(const TPF_EOS_PR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const Vol w = vol(d, rho);
    return d->gas_constant / (w.vp - d->covolume) - d->attraction * dalphaOf(d, T) / w.den;
}

double peng_robinson_dudv(const TPF_EOS_PR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const Vol w = vol(d, rho);
    return d->attraction * (alphaOf(d, T) - T * dalphaOf(d, T)) / w.den;
}

double peng_robinson_dudt(const TPF_EOS_PR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const Vol w = vol(d, rho);
    const double Tc = 1.0 / d->inv_t_crit;
    return -d->attraction * d->kappa * (1.0 + d->kappa) / (2.0 * std::sqrt(T * Tc)) / (2.0 * kSqrt2 * d->covolume) *
           w.L;
}

double peng_robinson_u(const TPF_EOS_PR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const Vol w = vol(d, rho);
    return d->attraction * (alphaOf(d, T) - T * dalphaOf(d, T)) / (2.0 * kSqrt2 * d->covolume) * w.L;
}

double peng_robinson_s(const TPF_EOS_PR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const Vol w = vol(d, rho);
    return d->gas_constant * std::log((w.vp - d->covolume) * rho) -
           d->attraction * dalphaOf(d, T) / (2.0 * kSqrt2 * d->covolume) * w.L;
}

double peng_robinson_f(const TPF_EOS_PR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const Vol w = vol(d, rho);
    return -d->gas_constant * T * std::log(1.0 - d->covolume / w.vp) +
           d->attraction * alphaOf(d, T) / (2.0 * kSqrt2 * d->covolume) * w.L;
}

double peng_robinson_h(const TPF_EOS_PR_DATA* d, double rho, double T) {
    return peng_robinson_u(d, rho, T) + peng_robinson_pressure(d, rho, T) / rho;
}

double peng_robinson_intpdv(const TPF_EOS_PR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const Vol w = vol(d, rho);
    return d->gas_constant * T * std::log(w.vp - d->covolume) -
           d->attraction * alphaOf(d, T) / (2.0 * kSqrt2 * d->covolume) * w.L;
}

void peng_robinson_density_coeff_(const TPF_EOS_PR_DATA* d, double v, double* A, double* B) {
    const double b = d->covolume, vp = v + d->volume_shift;
    *A = d->gas_constant / (vp - b);
    *B = -d->attraction / (vp * vp + 2.0 * b * vp - b * b);
}

void peng_robinson_temperature_coeff_(const TPF_EOS_PR_DATA* d, double T, double* alpha, double* dalpha) {
    *alpha = alphaOf(d, T);
    *dalpha = dalphaOf(d, T);
}

void tpf_peng_robinson_rhos(const TPF_EOS_PR* eos, double p, double T, double* rho1, double* rho2, double* rho3) {
    if (!eos || !eos->data || !eos->sat) {
        *rho1 = *rho2 = *rho3 = kNaN;
        return;
    }
    const TPF_EOS_PR_DATA* d = eos->data;
    const double vc = 1.0 / rhoCrit(eos), b = d->covolume, Rs = d->gas_constant, aa = d->attraction * alphaOf(d, T);
    const double a0 = b * (p * b * b + Rs * b * T - aa), a1 = (aa - 3.0 * p * b * b - 2.0 * Rs * b * T) * vc,
                 a2 = (p * b - Rs * T) * vc * vc, a3 = p * vc * vc * vc;
    double x1, x2, x3;
    polynom_3rd_order_solve_cardano(a0, a1, a2, a3, &x1, &x2, &x3);
    // Cardano's closed form loses the small roots when the vapour root is
    // many orders larger (saturation pressures of a pascal and below: the
    // liquid root came out 20 % off, on the wrong branch, or not at all).
    // The largest root, polished by Newton steps on the cubic, is divided
    // out; the quadratic left (its constant from the product of the roots)
    // gives the other two, polished in turn, when it has real roots.
    const auto polish = [&](double x) {
        for (int i = 0; i < 8; ++i) {
            const double f = ((a3 * x + a2) * x + a1) * x + a0, df = (3.0 * a3 * x + 2.0 * a2) * x + a1;
            if (!(df != 0.0)) break;
            const double step = f / df;
            x -= step;
            if (!(std::fabs(step) > 1e-15 * std::fabs(x))) break;
        }
        return x;
    };
    x3 = polish(x3);
    const double B = a2 + a3 * x3, C = x3 != 0.0 ? -a0 / x3 : 0.0, disc = B * B - 4.0 * a3 * C;
    if (x3 != 0.0 && disc >= 0.0) {
        const double qq = -0.5 * (B + std::copysign(std::sqrt(disc), B));
        const double y1 = qq / a3, y2 = qq != 0.0 ? C / qq : y1;
        x1 = polish(std::fmin(y1, y2));
        x2 = polish(std::fmax(y1, y2));
        if (x2 > x3) std::swap(x2, x3);
        if (x1 > x2) std::swap(x1, x2);
    }
    // Only a root beyond the covolume is a state (a smaller one has a
    // negative repulsive pressure: at high pressures near t_min the cubic has
    // two such roots between 0 and 0.414 b).  The largest root always lies
    // beyond it, where p falls from infinity to 0.
    const double v1 = x1 * vc, v2 = x2 * vc, v3 = x3 * vc, c = d->volume_shift;
    auto rho = [c](double vp) { return 1.0 / (vp - c); };
    if (v1 > b) {
        *rho1 = rho(v3);
        *rho2 = rho(v2);
        *rho3 = rho(v1);
    } else if (v2 > b) {
        *rho1 = *rho2 = rho(v3);
        *rho3 = rho(v2);
    } else if (v3 > b) {
        *rho1 = *rho2 = *rho3 = rho(v3);
    } else {
        *rho1 = *rho2 = *rho3 = rhoCrit(eos);
    }
}

double peng_robinson_pt_to_v(const TPF_EOS_PR* eos, double p, double T, double vStart, int* phase, int* crossed) {
    if (!eos || !eos->data) return kNaN;
    if (crossed) *crossed = 0;
    double rho;
    if (vStart > 0.0) {
        rho = 1.0 / vStart;
    } else {
        // The side: far from the lookup's saturation temperature (more than
        // 1 % of T; its splines lie within hundredths of a kelvin of the
        // converged curve) the lookup's decides, nearer the converged one.
        double vV, vL, Tsat = p < pCrit(eos) ? tpf_eos_sat_get_t_from_p(eos->sat, p) : tCrit(eos);
        if (p < pCrit(eos) && std::fabs(T - Tsat) <= 0.01 * T) peng_robinson_sat_from_p(eos, p, &vV, &vL, &Tsat);
        const int now = T > Tsat ? 1 : 0;
        TpfTrackPhase(now, p < pCrit(eos), phase, crossed, "\nWarning: saturation curve crossed ! ");
        double r1, r2, r3;
        tpf_peng_robinson_rhos(eos, p, T, &r1, &r2, &r3);
        rho = T > Tsat ? r1 : r3;
    }
    return 1.0 / densityIteration(eos->data, p, T, rho, nullptr);
}

double OBS_peng_robinson_pt_to_v(const TPF_EOS_PR* eos, double p, double T, int* count) {
    if (!eos || !eos->data) return kNaN;
    double rho;
    if (p < pCrit(eos)) {
        const double Tsat = tpf_eos_sat_get_t_from_p(eos->sat, p);
        rho = T <= Tsat ? 1.01 * tpf_eos_sat_get_rhoLiq_from_t(eos->sat, T)
                        : 0.99 * tpf_eos_sat_get_rhoVap_from_p(eos->sat, p);
    } else {
        rho = T < tCrit(eos) ? 1.01 * tpf_eos_sat_get_rhoLiq_from_t(eos->sat, T) : 0.99 * rhoCrit(eos);
    }
    return 1.0 / densityIteration(eos->data, p, T, rho, count);
}

double peng_robinson_prho_to_t(const TPF_EOS_PR* eos, double p, double rho, double tStart, int* count) {
    if (!eos || !eos->data) return kNaN;
    return temperatureNewton(eos->data, p, rho, tStart, 1e-13, count);
}

double peng_robinson_pv_to_t(const TPF_EOS_PR* eos, double p, double rho, double tStart, int useStart, int* count) {
    if (!eos || !eos->data) return kNaN;
    double vV, vL, Tsat;
    peng_robinson_sat_from_p(eos, p, &vV, &vL, &Tsat);
    const double v = 1.0 / rho;
    if (vL > 0.0 && vL < v && v < vV) {
        if (count) *count = 0;
        return Tsat;
    }
    return temperatureNewton(eos->data, p, rho, useStart == 1 ? tStart : Tsat, 1e-10, count);
}

double peng_robinson_vt_to_p(const TPF_EOS_PR* eos, double v, double T, double* psat) {
    if (!eos || !eos->data) return kNaN;
    if (T >= tCrit(eos)) {
        *psat = pCrit(eos);
        return peng_robinson_pressure(eos->data, 1.0 / v, T);
    }
    // The saturation at T converged on the equation, as the flashes take it.
    double vV, vL, ps;
    peng_robinson_sat_from_t(eos, T, &vV, &vL, &ps);
    *psat = ps;
    const double x = (v - vL) / (vV - vL);
    return (x >= 0.0 && x <= 1.0) ? ps : peng_robinson_pressure(eos->data, 1.0 / v, T);
}

double peng_robinson_sat_dsat_from_p_alter(const TPF_EOS_PR* eos, double p, double* rhoV, double* rhoL,
                                           double* Tsat) {
    if (!eos || !eos->sat) return kNaN;
    if (p < eos->sat->p_crit && curveAt(eos, p, rhoV, rhoL, Tsat)) return tpf_eos_sat_get_dpdt_from_t(eos->sat, *Tsat);
    if (!TpfPureSaturationFromP(eos->sat, p, rhoV, rhoL, Tsat)) return 0.0;
    convergedAtP(eos, p, rhoV, rhoL, Tsat);
    return tpf_eos_sat_get_dpdt_from_t(eos->sat, *Tsat);
}

double peng_robinson_sat_dsat_from_p(const TPF_EOS_PR* eos, double p, double* vV, double* vL, double* Tsat) {
    double rhoV, rhoL;
    const double slope = peng_robinson_sat_dsat_from_p_alter(eos, p, &rhoV, &rhoL, Tsat);
    *vV = 1.0 / rhoV;
    *vL = rhoL < 0.0 ? -1.0 : 1.0 / rhoL;
    return slope;
}

void peng_robinson_sat_from_p(const TPF_EOS_PR* eos, double p, double* vV, double* vL, double* Tsat) {
    peng_robinson_sat_dsat_from_p(eos, p, vV, vL, Tsat);
}

void peng_robinson_sat_from_tx_opt(const TPF_EOS_PR* eos, double T, double, double* vV, double* vL, double* psat) {
    if (T > tCrit(eos)) {
        *psat = pCrit(eos);
        *vV = 1.0 / rhoCrit(eos);
        *vL = -1.0;
        return;
    }
    *psat = tpf_eos_sat_get_p_from_t(eos->sat, T);
    *vV = 1.0 / tpf_eos_sat_get_rhoVap_from_t(eos->sat, T);
    *vL = 1.0 / tpf_eos_sat_get_rhoLiq_from_t(eos->sat, T);
}

void peng_robinson_sat_from_t(const TPF_EOS_PR* eos, double T, double* vV, double* vL, double* psat) {
    peng_robinson_sat_from_tx_opt(eos, T, 0.0, vV, vL, psat);
    if (T > tCrit(eos)) return;
    const double rhoL = 1.0 / *vL, rhoV = 1.0 / *vV;
    if ((rhoL - rhoV) * (rhoL - rhoV) <= 1e-12) return;
    convergedVolumes(eos->data, T, vV, vL, psat);
    *psat = std::fmin(*psat, pCrit(eos));
}

void peng_robinson_sat_from_tv(const TPF_EOS_PR* eos, double T, double v, double* vV, double* vL, double* psat,
                               double* quality) {
    peng_robinson_sat_from_tx_opt(eos, T, 0.0, vV, vL, psat);
    if (T > tCrit(eos)) return;
    // At the critical temperature the two volumes coincide and the
    // refinement would divide by their difference: the critical state, the
    // quality telling the side of the critical volume.
    if (*vV == *vL) {
        *psat = pCrit(eos);
        *vV = 1.0 / rhoCrit(eos);
        *vL = -1.0;
        *quality = v >= *vV ? 1.0 : 0.0;
        return;
    }
    convergedVolumes(eos->data, T, vV, vL, psat);
    *quality = (v - *vL) / std::fabs(*vV - *vL);
}

}  // extern "C"

// MBWR equation of state (32 terms, exponential density term): record data,
// state functions, fixed-density functions and isotherm kernels.
#include "twophase/tpf_eos_mbwr.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_system.h"

namespace {

// Returned by each exported state function when it is given no coefficient block, so an absent
// fluid yields NaN instead of a number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One table record: v[0..10] feed the limits, critical state, molar mass, rho_gamma, gas constant
// and omega read by init_mbwr_residual_ and tpf_mbwr_data_from_record, and v[11..42] are b1..b32.
struct MbwrRow {
    int index;
    double v[TPF_MBWR_RECORD];
};

// No record is transcribed yet: the published coefficient sets are not among
// the data sources at hand (see the data register).
const MbwrRow* mbwrRow(int) { return nullptr; }

// Temperature functions of the equation: a[n] for n = 2..9 (index n) and
// c[k] for k = 0..5, or their first or second temperature derivative.
struct TempFns {
    // Indexed by n itself, so a[0] and a[1] are never set and stay zero from the
    // value-initialisation.
    double a[10];
    double c[6];
};

// Order 0 gives the functions themselves, 1 their first temperature derivative and any other value
// the second. pw differentiates each power, so pw(0) is 0 for order 1 and the constant terms b3,
// b7, b11 and b13 drop out.
TempFns tempFns(const TPF_EOS_MBWR_DATA* d, double T, int order) {
    // Shifted by one so b[1]..b[32] match the coefficient numbering of d->b[0]..d->b[31].
    const double* b = d->b - 1;  // b[1]..b[32]
    // T^e and its derivatives of the given order.
    auto pw = [T, order](double e) {
        if (order == 0) return std::pow(T, e);
        if (order == 1) return e * std::pow(T, e - 1.0);
        return e * (e - 1.0) * std::pow(T, e - 2.0);
    };
    TempFns f{};
    f.a[2] = b[1] * pw(1) + b[2] * pw(0.5) + b[3] * pw(0) + b[4] * pw(-1) + b[5] * pw(-2);
    f.a[3] = b[6] * pw(1) + b[7] * pw(0) + b[8] * pw(-1) + b[9] * pw(-2);
    f.a[4] = b[10] * pw(1) + b[11] * pw(0) + b[12] * pw(-1);
    f.a[5] = b[13] * pw(0);
    f.a[6] = b[14] * pw(-1) + b[15] * pw(-2);
    f.a[7] = b[16] * pw(-1);
    f.a[8] = b[17] * pw(-1) + b[18] * pw(-2);
    f.a[9] = b[19] * pw(-2);
    // Each c[k] carries at least T^-2, which is why mbwrx_isotherm_vector stores T^2 c[k].
    f.c[0] = b[20] * pw(-2) + b[21] * pw(-3);
    f.c[1] = b[22] * pw(-2) + b[23] * pw(-4);
    f.c[2] = b[24] * pw(-2) + b[25] * pw(-3);
    f.c[3] = b[26] * pw(-2) + b[27] * pw(-4);
    f.c[4] = b[28] * pw(-2) + b[29] * pw(-3);
    f.c[5] = b[30] * pw(-2) + b[31] * pw(-3) + b[32] * pw(-4);
    return f;
}

// Sum over k of c[k] J_k(rho), J_k = int_0^rho x^(2k+1) exp(gamma x^2) dx,
// with E = exp(gamma rho^2) and E0 its value at zero density (scaled alike).
double expIntegralSum(const double* c, double rho, double gamma, double rhoGamma2, double E, double E0) {
    // Integration by parts gives J_k = rho^(2k) E/(2 gamma) + k rhoGamma2 J_(k-1), with rhoGamma2
    // = -1/gamma and J_0 = (E - E0)/(2 gamma). The loop folds the sum from k = 5 down: B is the
    // coefficient handed down to J_(k-1), and A is the polynomial multiplying E. Only J_0 has a
    // zero-density term, so E0 multiplies G alone. With c[1] = 1 and all else 0: A = rho^2, G =
    // rhoGamma2, result (E (rho^2 + rhoGamma2) - E0 rhoGamma2)/(2 gamma).
    const double r2 = rho * rho;
    double A = c[5] * r2, B = 5.0 * rhoGamma2 * c[5];
    for (int k = 4; k >= 1; --k) {
        const double Q = c[k] + B;
        A = (A + Q) * r2;
        B = k * rhoGamma2 * Q;
    }
    const double G = c[0] + B;
    return (E * (A + G) - E0 * G) / (2.0 * gamma);
}

// The residual density integral of coefficient sets a (n = 2..9) and c.
double residualIntegral(const TempFns& f, double rho, double gamma, double rhoGamma2, double E, double E0) {
    // The integral from 0 to rho of (p - rho R T)/rho^2, in bar L/mol: each a[n] rho^n term
    // integrates to a[n] rho^(n-1)/(n-1), and each c[k] rho^(2k+3) E term to c[k] J_k.
    double poly = 0.0, rn = 1.0;
    for (int n = 2; n <= 9; ++n) {
        rn *= rho;  // rho^(n-1)
        poly += f.a[n] * rn / (n - 1);
    }
    return poly + expIntegralSum(f.c, rho, gamma, rhoGamma2, E, E0);
}

// Sum of a[n] rho^n (n = 2..9) plus E sum c[k] rho^(2k+3), or their first or
// second density derivative.
double densitySum(const TempFns& f, double rho, double gamma, double E, int dOrder) {
    double s = 0.0;
    for (int n = 2; n <= 9; ++n) {
        if (dOrder == 0) s += f.a[n] * std::pow(rho, n);
        if (dOrder == 1) s += n * f.a[n] * std::pow(rho, n - 1);
        if (dOrder == 2) s += n * (n - 1) * f.a[n] * std::pow(rho, n - 2);
    }
    // d/drho (rho^m E) = rho^(m-1) E (m + g2), since dE/drho = 2 gamma rho E. Differentiating
    // again gives the second-order bracket, the extra 2 g2 coming from d(g2)/drho.
    const double g2 = 2.0 * gamma * rho * rho;
    for (int k = 0; k <= 5; ++k) {
        const double m = 2 * k + 3;
        if (dOrder == 0) s += f.c[k] * std::pow(rho, m) * E;
        if (dOrder == 1) s += f.c[k] * std::pow(rho, m - 1) * E * (m + g2);
        if (dOrder == 2) s += f.c[k] * std::pow(rho, m - 2) * E * ((m - 1 + g2) * (m + g2) + 2.0 * g2);
    }
    return s;
}

// The 32-term pressure in bar at molar density rho, or its density derivative.
double pressureBar(const TPF_EOS_MBWR_DATA* d, double rho, double T, int dOrder) {
    const TempFns f = tempFns(d, T, 0);
    const double E = std::exp(d->gamma * rho * rho);
    // R in J/(mol K) times T over 100 is RT in bar L/mol, since 1 J = 0.01 bar L; 8.314 at 300 K
    // gives 24.94.
    const double RT = d->gas_constant * T / 100.0;
    // The ideal part rho RT is linear in density, so its second derivative is zero.
    const double ideal = dOrder == 0 ? rho * RT : dOrder == 1 ? RT : 0.0;
    return ideal + densitySum(f, rho, d->gamma, E, dOrder);
}

// E is passed in because it does not depend on T; the ideal part contributes rho R/100.
double dPdTBar(const TPF_EOS_MBWR_DATA* d, double rho, double T, double E) {
    return rho * d->gas_constant / 100.0 + densitySum(tempFns(d, T, 1), rho, d->gamma, E, 0);
}

// Temperature functions from an isotherm vector: a[n] and c[k] at T, with
// c carried as T^2 c (the vector's form).
TempFns fromVector(const double* vec) {
    TempFns f{};
    for (int n = 2; n <= 9; ++n) f.a[n] = vec[15 - n];
    for (int k = 0; k <= 5; ++k) f.c[k] = vec[k];
    return f;
}

}  // namespace

extern "C" {

// v[8] is squared into rho_gamma2, so E = exp(gamma rho^2) = exp(-(rho/v[8])^2); v[8] = 2 mol/L
// gives rho_gamma2 = 4 and gamma = -0.25. The specific constant is 1000 R/M: R = 8.314 and M = 44
// give 189 J/(kg K).
void tpf_mbwr_data_from_record(const double* v, TPF_EOS_MBWR_DATA* d) {
    d->molar_mass = v[4];
    d->gas_constant = v[9];
    d->specific_gas_constant = 1000.0 * v[9] / v[4];
    for (int i = 0; i < 32; ++i) d->b[i] = v[11 + i];
    d->rho_gamma2 = v[8] * v[8];
    d->gamma = -1.0 / d->rho_gamma2;
}

TPF_EOS_MBWR_DATA* init_mbwr_residual_(int index, double* tCrit, double* pCrit, double* rhoCrit, double* tMin,
                                       double* tMax, double* pMax, double* rhoMax, double* R, double* omega) {
    // The range check keeps the cache offset below within the MBWR slots.
    const MbwrRow* row = (index >= 0 && index < TPF_MBWR_ROWS) ? mbwrRow(index) : nullptr;
    const double* v = row ? row->v : nullptr;
    *tCrit = v ? v[5] : 0.0;
    *pCrit = v ? v[6] : 0.0;
    *rhoCrit = v ? v[7] : 0.0;
    *tMin = v ? v[0] : 0.0;
    *tMax = v ? v[1] : 0.0;
    *pMax = v ? v[2] * 1000.0 : 0.0;
    *rhoMax = v ? v[3] : 0.0;
    *R = v ? v[9] : 0.0;
    *omega = v ? v[10] : 0.0;
    // Every output is already written before this return, zero when the record is absent.
    if (!v) return nullptr;
    // A reference into the root's cache, so storing the new block here makes each later call for
    // the same index return it without rebuilding.
    void*& cached = tpf_get_system_()->cache[TpfCacheFirst(TPF_CACHE_MBWR) + index];
    if (!cached) {
        // calloc zeroes the block before the record is copied in.
        auto* d = static_cast<TPF_EOS_MBWR_DATA*>(std::calloc(1, sizeof(TPF_EOS_MBWR_DATA)));
        tpf_mbwr_data_from_record(v, d);
        cached = d;
    }
    return static_cast<TPF_EOS_MBWR_DATA*>(cached);
}

// Does nothing; the blocks stay in the root's cache.
void tpf_reset_TPF_EOS_MBWR_DATA_instance(void) {}

TPF_EOS_MBWR* tpf_create_TPF_EOS_MBWR_instance(void) {
    return TpfCreateWithSaturation<TPF_EOS_MBWR>("tpf_create_TPF_EOS_MBWR_instance");
}

void tpf_reset_TPF_EOS_MBWR_instance(TPF_EOS_MBWR* eos) { TpfReleaseSaturation(eos); }

// Mass density in kg/m3 over molar mass in g/mol is mol/L (1000 kg/m3 at 100 g/mol gives 10
// mol/L); 1e5 turns bar into Pa.
double mbwrx_pressure(const TPF_EOS_MBWR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    return 1e5 * pressureBar(d, rho / d->molar_mass, T, 0);
}

double mbwrx_dpdt(const TPF_EOS_MBWR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const double r = rho / d->molar_mass;
    return 1e5 * dPdTBar(d, r, T, std::exp(d->gamma * r * r));
}

// With v = 1/(M r) in m3/kg, dr/dv = -M r^2, so dp/dv = -M r^2 dp/dr.
double mbwrx_dpdv(const TPF_EOS_MBWR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const double r = rho / d->molar_mass;
    return -1e5 * d->molar_mass * r * r * pressureBar(d, r, T, 1);
}

// Differentiating -M r^2 p'(r) once more with dr/dv = -M r^2 gives M^2 r^3 (2 p' + r p'').
double mbwrx_d2pdv2(const TPF_EOS_MBWR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const double r = rho / d->molar_mass, M = d->molar_mass;
    return 1e5 * M * M * r * r * r * (2.0 * pressureBar(d, r, T, 1) + r * pressureBar(d, r, T, 2));
}

// The identity (du/dv)_T = T (dp/dT)_v - p; the ideal parts cancel.
double mbwrx_dudv(const TPF_EOS_MBWR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const double r = rho / d->molar_mass;
    return 1e5 * (T * dPdTBar(d, r, T, std::exp(d->gamma * r * r)) - pressureBar(d, r, T, 0));
}

// Residual energy is the density integral of (p - T dp/dT)/rho^2, so each temperature function f
// is replaced by f - T f'. The integral is in bar L/mol, i.e. 100 J/mol, and 1e5/M turns it into
// J/kg.
double mbwrx_u(const TPF_EOS_MBWR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const double r = rho / d->molar_mass;
    TempFns f = tempFns(d, T, 0);
    const TempFns f1 = tempFns(d, T, 1);
    for (int n = 2; n <= 9; ++n) f.a[n] -= T * f1.a[n];
    for (int k = 0; k <= 5; ++k) f.c[k] -= T * f1.c[k];
    return 1e5 / d->molar_mass * residualIntegral(f, r, d->gamma, d->rho_gamma2, std::exp(d->gamma * r * r), 1.0);
}

// Residual cv: -T times the integral built from the second temperature derivatives.
double mbwrx_dudt(const TPF_EOS_MBWR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const double r = rho / d->molar_mass;
    TempFns f = tempFns(d, T, 2);
    for (double& a : f.a) a *= -T;
    for (double& c : f.c) c *= -T;
    return 1e5 / d->molar_mass * residualIntegral(f, r, d->gamma, d->rho_gamma2, std::exp(d->gamma * r * r), 1.0);
}

// Residual entropy is minus the integral of the temperature derivatives; the ideal rho R/100 part
// is not in TempFns and does not enter.
double mbwrx_s(const TPF_EOS_MBWR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const double r = rho / d->molar_mass;
    TempFns f = tempFns(d, T, 1);
    for (double& a : f.a) a = -a;
    for (double& c : f.c) c = -c;
    return 1e5 / d->molar_mass * residualIntegral(f, r, d->gamma, d->rho_gamma2, std::exp(d->gamma * r * r), 1.0);
}

double mbwrx_intpdv(const TPF_EOS_MBWR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    const double r = rho / d->molar_mass;
    const double F = residualIntegral(tempFns(d, T, 0), r, d->gamma, d->rho_gamma2, std::exp(d->gamma * r * r), 1.0);
    // The log of the molar density carries the ideal part and needs r > 0.
    return -1e5 / d->molar_mass * (d->gas_constant * T / 100.0 * std::log(r) + F);
}

double mbwrx_f(const TPF_EOS_MBWR_DATA* d, double rho, double T) {
    if (!d) return kNaN;
    // The log term of mbwrx_intpdv, scaled by 1e5/M, is 1000 R T/M ln r = R_s T ln r, so this
    // subtraction cancels it and leaves the residual Helmholtz energy, 1e5/M times the density
    // integral.
    return -mbwrx_intpdv(d, rho, T) - d->specific_gas_constant * T * std::log(rho / d->molar_mass);
}

}  // extern "C"

// Same as pressureBar at order 0, with E supplied so a fixed-density temperature iteration
// computes the exponential once; d must be a valid block.
double mbwrx_pil_pressure_(const TPF_EOS_MBWR_DATA* d, double rho, double T, double E) {
    const double r = rho / d->molar_mass;
    return 1e5 * (r * d->gas_constant * T / 100.0 + densitySum(tempFns(d, T, 0), r, d->gamma, E, 0));
}

double mbwrx_pil_dpdt_(const TPF_EOS_MBWR_DATA* d, double rho, double T, double E) {
    return 1e5 * dPdTBar(d, rho / d->molar_mass, T, E);
}

// vec[0..5] = T^2 c[k], vec[6..13] = a[9] down to a[2], vec[14] = RT/100. It is built once per
// temperature, so the kernels below evaluate an isotherm without powers of T.
void mbwrx_isotherm_vector(const TPF_EOS_MBWR_DATA* d, double T, double* vec) {
    const double* b = d->b - 1;
    const double T2 = T * T;
    vec[0] = b[20] + b[21] / T;
    vec[1] = b[22] + b[23] / T2;
    vec[2] = b[24] + b[25] / T;
    vec[3] = b[26] + b[27] / T2;
    vec[4] = b[28] + b[29] / T;
    vec[5] = b[30] + b[31] / T + b[32] / T2;
    vec[6] = b[19] / T2;
    vec[7] = b[17] / T + b[18] / T2;
    vec[8] = b[16] / T;
    vec[9] = b[14] / T + b[15] / T2;
    vec[10] = b[13];
    vec[11] = b[10] * T + b[11] + b[12] / T;
    vec[12] = b[6] * T + b[7] + b[8] / T + b[9] / T2;
    vec[13] = b[1] * T + b[2] * std::sqrt(T) + b[3] + b[4] / T + b[5] / T2;
    vec[14] = d->gas_constant * T / 100.0;
}

// poly runs from vec[14] (the ideal RT) through a[9] rho^8. The exponential part rho^3 E' sum T^2
// c[k] rho^(2k) equals sum c[k] rho^(2k+3) E, so the result matches mbwrx_pressure at this T.
double mbwrx_sat_pressure_(const double* vec, double rho, double Ep) {
    double poly = 0.0, rn = 1.0;
    for (int n = 1; n <= 9; ++n) {
        poly += vec[15 - n] * rn;
        rn *= rho;
    }
    double ex = 0.0, r2k = 1.0;
    for (int k = 0; k <= 5; ++k) {
        ex += vec[k] * r2k;
        r2k *= rho * rho;
    }
    return 1e5 * rho * (poly + rho * rho * Ep * ex);
}

// gamma is passed separately because the vector does not carry it.
double mbwrx_sat_dpdv_(const double* vec, double rho, double gamma, double M, double Ep) {
    const TempFns f = fromVector(vec);
    const double dP = vec[14] + densitySum(f, rho, gamma, Ep, 1);
    return -1e5 * M * rho * rho * dP;
}

// The same chain rule as mbwrx_d2pdv2, taken from the vector.
double mbwrx_sat_d2pdv2_(const double* vec, double rho, double gamma, double M, double, double Ep) {
    const TempFns f = fromVector(vec);
    const double dP = vec[14] + densitySum(f, rho, gamma, Ep, 1), d2P = densitySum(f, rho, gamma, Ep, 2);
    return 1e5 * M * M * rho * rho * rho * (2.0 * dP + rho * d2P);
}

// E0 = 1/T^2 scales the zero-density value like E', and gamma is recovered as -1/rhoGamma2, as in
// tpf_mbwr_data_from_record.
double mbwrx_sat_intpdv_(const double* vec, double rho, double M, double invT2, double rhoGamma2, double Ep) {
    const TempFns f = fromVector(vec);
    const double F = residualIntegral(f, rho, -1.0 / rhoGamma2, rhoGamma2, Ep, invT2);
    return -1e5 / M * (vec[14] * std::log(rho) + F);
}

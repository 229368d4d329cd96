// Moist air: viscosity and thermal conductivity (Wilke's rule for the gas
// mixture, mass-fraction weighting for fog), the entry points that
// submodels call, and the smooth maximum of the exchange correlations.
#include <algorithm>
#include <cmath>

#include "properties/gas_api.h"
#include "properties/liquid_props.h"
#include "properties/moist_internal.h"

using namespace moist;

namespace {

// Mixture viscosity and conductivity of the gas phase by Wilke's rule. x/cst_a is the
// vapour-to-dry-air ratio that also appears in the vapour pressure x·p/(x + cst_a), and yDa plus
// yWv is 1.
void Wilke(const MoistConstants& k, double p, double T, double x, double* mu, double* lambda) {
    int da = MOIST_DA_INDEX, wv = MOIST_WV_INDEX;
    const double muDa = sagum_(&p, &T, &da), muWv = sagum_(&p, &T, &wv);
    const double lamDa = sagmal_(&p, &T, &da), lamWv = sagmal_(&p, &T, &wv);
    const double X = x / k.cst_a;
    const double yDa = 1.0 / (1.0 + X), yWv = 1.0 - yDa;
    const double r = std::sqrt(muWv) / std::sqrt(muDa);
    // G divides by yWv, so x must be positive; moist_trans_ sends x ≤ 0 to the dry-air branch
    // instead.
    const double G = (yDa / yWv) * r / k.cst_b;
    const double Kw = (r / k.cst_c + 2.0 + k.cst_c / r) / k.cst_d;
    *mu = muWv / (1.0 + G * Kw) + muDa / (1.0 + Kw / G);
    const double s = std::sqrt(lamWv / lamDa);
    const double F = (1.0 + s * k.cst_c) * (1.0 + s * k.cst_c) / std::sqrt(8.0 * (1.0 + k.cst_a));
    *lambda = lamDa / (1.0 + (yWv / yDa) * F * lamDa / lamWv) + lamWv / (1.0 + (yDa / yWv) * F);
}

}  // namespace

extern "C" {

// T is in K here, unlike moist_trans_.
void moist_Wilke_(double* p, double* T, double* x, double* mu, double* lambda) {
    Wilke(K(), *p, *T, *x, mu, lambda);
}

void moist_trans_(double* p, double* t, double* x, double* mu, double* lambda) {
    const MoistConstants& k = K();
    // t comes in °C; the gas library gets K, while the liquid calls below receive the caller's t
    // pointer in °C.
    double P = *p, T = *t + 273.15;
    const double X = *x;
    if (X <= 0.0) {
        int da = MOIST_DA_INDEX;
        *mu = sagum_(&P, &T, &da);
        *lambda = sagmal_(&P, &T, &da);
        return;
    }
    const double xs = Xs(k, P, T);
    if (X <= xs) {
        Wilke(k, P, T, X, mu, lambda);
        return;
    }
    double muG, lamG;
    Wilke(k, P, T, xs, &muG, &lamG);
    // w is the liquid mass fraction of the moist air: x = 0.03 and xs = 0.02 give w = 0.01/1.03 ≈
    // 0.0097.
    const double w = (X - xs) / (1.0 + X);
    int lw = MOIST_LW_INDEX;
    *mu = muG * (1.0 - w) + tfmupti_(p, t, &lw) * w;
    *lambda = lamG * (1.0 - w) + tflampti_(p, t, &lw) * w;
}

// ---- entry points ----

void th_ma_pxt_to_rhoalfa_(double* p, double* x, double* T, double* rho, double* alpha, double* cp) {
    moist_pxt_to_rhoalfa_(p, x, T, rho, alpha, cp);
}

// The ignored argument passes through unchanged.
void th_ma_cvol_(double* p, double* unused, double* xin, double* hin, double* T, double* x, double* h,
                 double* qm, double* Q, double* V, double* c, double* dxdt, double* dTdt) {
    moist_cvol_(p, unused, xin, hin, T, x, h, qm, Q, V, c, dxdt, dTdt);
}

void th_ma_cvol2_(double* p, double* T, double* x, double* qm, double* pin, double* Tin, double* xin,
                  int32_t* n, double* c, double* Q, double* V, double* mc, double* mch, double* dpdt,
                  double* dTdt, double* dxdt) {
    moist_cvol2_(p, T, x, qm, pin, Tin, xin, n, c, Q, V, mc, mch, dpdt, dTdt, dxdt);
}

void th_ma_flow_mixer_(double* p, double* qm, double* h, double* x, int32_t* n, double* total,
                       double* toutC, double* hmix, double* xmix) {
    moist_flow_mixer_(p, qm, h, x, n, total, toutC, hmix, xmix);
}

double th_ma_temp_to_hspe_(double* p, double* T, double* x) { return moist_temp_to_hspe_(p, T, x); }

void th_ma_hspe_to_temp_(double* p, double* h, double* x, double* T) { moist_hspe_to_temp_(p, h, x, T); }

void th_ma_tempBulb_to_ah_(double* p, double* T, double* Twb, double* x, int32_t* warned) {
    moist_tempBulb_to_ah_(p, T, Twb, x, warned);
}

void th_ma_ah_to_tempBulb_(double* p, double* T, double* x, double* Twb) { moist_ah_to_tempBulb_(p, T, x, Twb); }

void th_ma_ah_to_rh_(double* p, double* T, double* x, double* rh, double* fog) {
    moist_ah_to_rh_(p, T, x, rh, fog);
}

void th_ma_ah_to_rh2_(double* p, double* T, double* x, double* rh, double* fog, int32_t* cap) {
    moist_ah_to_rh2_(p, T, x, rh, fog, cap);
}

void th_ma_trans_(double* p, double* t, double* x, double* mu, double* lambda) { moist_trans_(p, t, x, mu, lambda); }

void th_ma_fog_to_sat_(double* p, double* T, double* x, double* h, double* Ts, double* xsOut) {
    // The enthalpy per kg of dry air stays; h is returned per kg of the
    // remaining moist air.
    double H = *h * (1.0 + *x);
    // For example, h = 50000 and x = 0.03 give H = 51500; with xsOut = 0.02, h becomes 51500/1.02
    // ≈ 50490.
    moist_fog_to_sat_(p, T, x, &H, Ts, xsOut);
    *h = H / (1.0 + *xsOut);
}

void th_ma_rh_to_ah_(double* p, double* T, double* rh, double* x, double* h, int32_t* flag) {
    // flag is used as rh_to_ah's limit flag, then h is evaluated at the resulting x.
    moist_rh_to_ah_(p, T, rh, x, flag);
    *h = moist_temp_to_hspe_(p, T, x);
}

// Status 1 from moist_ahsat_ becomes 0, and every other value becomes 1.
int th_ma_ahsat_(double* p, double* T, double* xs) { return moist_ahsat_(p, T, xs) == 1 ? 0 : 1; }

double th_smooth_(double* a, double* b, double* w) {
    const double A = *a, B = *b, W = *w;
    // Without a width (or at a = 0) there is nothing to smooth.
    if (A * W == 0.0) return std::max(A, B);
    // 0.69314718056 is ln 2, so the result is A·(1 + W·log2(1 + 2^((B − A)/(A·W)))). At B = A it
    // gives A·(1 + W), for example 11 for A = 10 and W = 0.1.
    const double z = (B - A) * 0.69314718056 / (A * W);
    // Beyond |z| = 42, exp(z) is below double precision beside 1 (or swamps it), so the result
    // equals A or B to rounding.
    if (z < -42.0) return A;
    if (z > 42.0) return B;
    return A * (1.0 + W * std::log(1.0 + std::exp(z)) / 0.69314718056);
}

}  // extern "C"

// Moist air: density and specific heat, the derivatives of density and
// specific enthalpy, the two control-volume balances and the flow mixer.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "linalg/denselu.h"
#include "properties/liquid_props.h"
#include "properties/moist_internal.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace {

// Liquid water at (p, T in K): a property function of the liquid library.
double Liquid(double (*f)(double*, double*, int*), double p, double T) {
    // The liquid routines read every argument by address and take the temperature in °C. So the
    // index sits in a local, T is shifted from K, and p goes by the address of this function's own
    // copy.
    int i = MOIST_LW_INDEX;
    double t = T - 273.15;
    return f(&p, &t, &i);
}

}  // namespace

namespace moist {

// Picks one of three regimes from x against the saturated ratio xs: dry (x ≤ 0), unsaturated (0 <
// x ≤ xs), and fog (x > xs, the excess held as liquid). Results are per kg of moist air, and alpha
// is 1/T in every regime.
void RhoAlfaCp(const MoistConstants& k, double p, double x, double T, double* rho, double* alpha, double* cp) {
    *alpha = 1.0 / T;
    const double cpda = CpDa(p, T);
    // Negative x also lands here, taking pure dry-air values without the 1 + x scaling.
    if (x <= 0.0) {
        *cp = cpda;
        *rho = p / (k.r_da * T);
        return;
    }
    const double xs = Xs(k, p, T);
    const double cpwv = CpWv(p, T);
    // Unsaturated: 1 + x kg of gas fills (r_da + x·r_wv)·T/p of volume, and cp is the
    // mass-weighted mean per kg of moist air.
    if (x <= xs) {
        *cp = (cpda + x * cpwv) / (1.0 + x);
        *rho = p * (1.0 + x) / ((k.r_da + x * k.r_wv) * T);
        return;
    }
    *cp = (cpda + xs * cpwv + (x - xs) * CpL(p, T)) / (1.0 + x);
    *rho = (1.0 + x) / ((k.r_da + xs * k.r_wv) * T / p + (x - xs) * Liquid(tfvspti_, p, T));
}

}  // namespace moist

using namespace moist;

namespace {

// The humid-volume result of the ported control volume (three equations).
struct Humid {
    double dpdt, dTdt, dxdt;
};

// Unsaturated volume with a free pressure. W and D are the water and dry-air inflows, Min the
// total mass inflow and E the net energy inflow. Pressure is eliminated from the energy balance
// through the mass balance Min = V·(drdp·dp + drdT·dT + drdx·dx).
Humid HumidVolume(double V, double M, double x, double E, double Min, double W, double D, double drdp,
                  double drdT, double drdx, double dhdp, double dhdT, double dhdx) {
    Humid r;
    // The volume holds M/(1 + x) of dry air, so x changes by the water inflow less x times the
    // dry-air inflow, per kg of dry air.
    r.dxdt = ((1.0 + x) / M) * (W - x * D);
    // B is the pressure coefficient of the energy balance M·dh − V·dp = E.
    const double B = dhdp * M - V;
    r.dTdt = (E - dhdx * M * r.dxdt - (Min - r.dxdt * drdx * V) * B / (V * drdp)) / (M * dhdT - B * drdT / drdp);
    r.dpdt = (Min - r.dTdt * drdT * V - drdx * V * r.dxdt) / (V * drdp);
    return r;
}

}  // namespace

extern "C" {

void moist_pxt_to_rhoalfa_(double* p, double* x, double* T, double* rho, double* alpha, double* cp) {
    RhoAlfaCp(K(), *p, *x, *T, rho, alpha, cp);
}

// Partial derivatives of density at the caller's rho, which is taken as the density of (p, T, x).
// Unsaturated air follows the ideal-gas form: d/dx of p(1 + x)/((r_da + r_wv·x)·T) reduces to
// p(r_da − r_wv)/(rm²·T).
void moist_drho_(double* p, double* T, double* x, double* rho, double* drdp, double* drdT, double* drdx) {
    const MoistConstants& k = K();
    const double P = *p, t = *T, X = *x, r = *rho;
    const double xs = Xs(k, P, t);
    if (X <= xs) {
        *drdp = r / P;
        *drdT = -r / t;
        const double rm = k.r_da + k.r_wv * X;
        *drdx = P * (k.r_da - k.r_wv) / (rm * rm * t);
        return;
    }
    const double vl = Liquid(tfvspti_, P, t);
    // In fog, 1/rho = v/(1 + x), with v the summed gas and liquid volume, so each derivative is
    // −rho²/(1 + x) times that of v. w is the change of v per unit of xs.
    const double kk = -r * r / (1.0 + X);
    const double w = t * k.r_wv / P - vl;
    *drdp = kk * (-(xs * k.r_wv + k.r_da) * t / (P * P) - (X - xs) / (r * Liquid(tfbmpti_, P, t)) +
                  w * DXsDp(k, P, t));
    *drdT = kk * ((k.r_wv * xs + k.r_da) / P + (X - xs) * Liquid(tfalphapti_, P, t) / r + w * DXsDT(k, P, t));
    *drdx = (r / (1.0 + X)) * (1.0 - vl * r);
}

// Derivatives of the specific enthalpy Hspe, in the same regimes. Below saturation the pressure
// derivative is set to zero, and dhdx is d/dx of (ha + x·hv)/(1 + x).
void moist_dh_(double* p, double* T, double* x, double* rho, double* dhdp, double* dhdT, double* dhdx) {
    const MoistConstants& k = K();
    const double P = *p, t = *T, X = *x;
    const double xs = Xs(k, P, t);
    // hv carries MOIST_L0 as Hspe does, so the latent heat enters the x derivatives.
    const double ha = Ha(k, P, t), hv = Hv(k, P, t) + MOIST_L0;
    const double cpda = CpDa(P, t), cpwv = CpWv(P, t);
    if (X <= xs) {
        *dhdp = 0.0;
        *dhdT = (cpda + X * cpwv) / (1.0 + X);
        *dhdx = (hv - ha) / ((1.0 + X) * (1.0 + X));
        return;
    }
    // In fog, the xs terms give the heat of shifting water between vapour and liquid as saturation
    // moves with p and T.
    const double hl = Hl(k, P, t);
    *dhdp = ((X - xs) * (1.0 - Liquid(tfalphapti_, P, t) * t) / *rho + DXsDp(k, P, t) * (hv - hl)) / (1.0 + X);
    *dhdT = (cpda + xs * cpwv + (X - xs) * CpL(P, t) + DXsDT(k, P, t) * (hv - hl)) / (1.0 + X);
    *dhdx = ((1.0 + xs) * hl - xs * hv - ha) / ((1.0 + X) * (1.0 + X));
}

// Volume at a fixed pressure that gives only dx/dt and dT/dt. qm enters at (xin, hin), and c is
// water added at the vapour enthalpy hv. The second argument is not read.
void moist_cvol_(double* p, double* /*unused*/, double* xin, double* hin, double* T, double* x, double* h,
                 double* qm, double* Q, double* V, double* c, double* dxdt, double* dTdt) {
    const MoistConstants& k = K();
    const double P = *p, t = *T, X = *x;
    double rho, alpha, cp;
    RhoAlfaCp(k, P, X, t, &rho, &alpha, &cp);
    const double M = *V * rho;
    *dxdt = (1.0 + X) * (*qm * (*xin - X) / (1.0 + *xin) + *c) / M;
    const double ha = Ha(k, P, t), hv = Hv(k, P, t) + MOIST_L0;
    const double xs = Xs(k, P, t);
    double dhdx, cpe = cp;
    if (X <= xs) {
        dhdx = (hv - ha) / ((1.0 + X) * (1.0 + X));
    } else {
        const double hl = Hl(k, P, t);
        // Equals the fog dhdx of moist_dh_, written as hl − ha + xs(hl − hv).
        dhdx = (hl - ha + xs * (hl - hv)) / ((1.0 + X) * (1.0 + X));
        // Adds the saturation-shift term, so cpe matches the fog dhdT of moist_dh_.
        cpe += DXsDT(k, P, t) * (hv - hl) / (1.0 + X);
    }
    *dTdt = (*qm * (*hin - *h) + *c * (hv - *h) + *Q - M * dhdx * *dxdt) / (M * cpe);
}

// Variable-pressure volume with n inlets. It first takes the unsaturated solution; a volume at or
// above saturation then solves for a condensation rate mc as well. mch is the heat that rate
// carries at hl.
void moist_cvol2_(double* p, double* T, double* x, double* qm, double* pin, double* Tin, double* xin,
                  int32_t* n, double* c, double* Q, double* V, double* mc, double* mch, double* dpdt,
                  double* dTdt, double* dxdt) {
    const MoistConstants& k = K();
    const double P = *p, t = *T, X = *x, vol = *V;
    double rho, alpha, cp;
    RhoAlfaCp(k, P, X, t, &rho, &alpha, &cp);
    const double h = Hspe(k, P, t, X);
    double drdp, drdT, drdx, dhdp, dhdT, dhdx;
    moist_drho_(p, T, x, &rho, &drdp, &drdT, &drdx);
    moist_dh_(p, T, x, &rho, &dhdp, &dhdT, &dhdx);
    const double xs = Xs(k, P, t);
    const double M = vol * rho;

    const double hv = Hv(k, P, t) + MOIST_L0;
    // The source c counts as mass, as water, and as energy at hv, but adds no dry air.
    double Min = *c, H = *c * hv, W = *c, D = 0.0;
    for (int32_t i = 0; i < *n; ++i) {
        const double hi = Hspe(k, pin[i], Tin[i], xin[i]);
        Min += qm[i];
        H += qm[i] * hi;
        W += qm[i] * xin[i] / (1.0 + xin[i]);
        D += qm[i] / (1.0 + xin[i]);
    }
    // E is the energy inflow measured from the contents' own h.
    const double E = *Q + H - h * Min;
    const Humid humid = HumidVolume(vol, M, X, E, Min, W, D, drdp, drdT, drdx, dhdp, dhdT, dhdx);
    *mc = 0.0;
    *mch = 0.0;
    *dpdt = humid.dpdt;
    *dTdt = humid.dTdt;
    *dxdt = humid.dxdt;
    // Only x < xs returns here, so a volume exactly at saturation takes the four-equation path.
    if (X < xs) return;

    // Saturated volume: mass, energy, saturation and water balances for
    // (dp/dt, dT/dt, dx/dt, condensation rate); the matrix by columns.
    const double hl = Hl(k, P, t);
    // The columns are dp, dT, dx and mc. The rows are mass (V·drho + mc = Min), energy (… + (hl −
    // h)·mc = E), x kept at xs, and water (m_da·dx + mc = W − X·D).
    double a[16] = {vol * drdp, dhdp * M - vol, DXsDp(k, P, t), 0.0,
                    vol * drdT, dhdT * M,       DXsDT(k, P, t), 0.0,
                    vol * drdx, dhdx * M,       -1.0,           M / (1.0 + X),
                    1.0,        hl - h,         0.0,            1.0};
    double b[4] = {Min, E, 0.0, W - X * D};
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    int order = 4;
    // A singular system or a negative condensation keeps the humid result.
    if (matsol_(&order, a, b, s) == 0 || s[3] < 0.0) return;
    *dpdt = s[0];
    *dTdt = s[1];
    *dxdt = s[2];
    *mc = s[3];
    *mch = hl * s[3];
}

void moist_flow_mixer_(double* p, double* qm, double* h, double* x, int32_t* n, double* total, double* toutC,
                       double* hmix, double* xmix) {
    // An empty or negative count stops the run.
    if (*n <= 0) {
        zelfprintf(stderr, "\nInvalid number of flows in moist_flow_mixer (%d): at least one is needed.\n", *n);
        ZelExit(1);
    }
    double S = 0.0;
    // S counts only the positive flows.
    for (int32_t i = 0; i < *n; ++i) S += std::max(qm[i], 0.0);
    double hs = 0.0, xw = 0.0, ws = 0.0;
    if (S > 0.0) {
        for (int32_t i = 0; i < *n; ++i) {
            hs += h[i] * qm[i];
            // x is averaged over dry-air mass, weighted by positive flows. For example, 1 kg/s at
            // x = 0 and 1 kg/s at x = 0.02 carry 1 and 0.980 kg/s of dry air, giving xmix =
            // 0.0196/1.980 ≈ 0.0099.
            const double w = std::max(qm[i], 0.0) / (1.0 + x[i]);
            xw += x[i] * w;
            ws += w;
        }
        *hmix = hs / S;
        *total = S;
    } else {
        // With no positive flow, h is a plain mean and x a mean per unit flow of each inlet, while
        // total is zero.
        for (int32_t i = 0; i < *n; ++i) {
            hs += h[i];
            xw += x[i] / (1.0 + x[i]);
            ws += 1.0 / (1.0 + x[i]);
        }
        *hmix = hs / *n;
        *total = 0.0;
    }
    *xmix = xw / ws;
    double T = 0.0;
    // The outlet temperature comes from inverting the mixed enthalpy, in K, and is returned in °C.
    moist_hspe_to_temp_(p, hmix, xmix, &T);
    *toutC = T - 273.15;
}

}  // extern "C"

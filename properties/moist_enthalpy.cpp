// Moist air: specific enthalpy and its inverse, humidity ratio and wet-bulb
// temperature, and the two ways of bringing fogged air to saturation.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "properties/gas_api.h"
#include "properties/liquid_api.h"
#include "properties/liquid_props.h"
#include "properties/moist_internal.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "tables/ndspline_api.h"

namespace {

// Sets the liquid library's no-test flag for its lifetime and restores the
// previous value on every way out, a fatal stop included.
class NoTestScope {
public:
    NoTestScope() : saved_(get_no_test()) { set_no_test(1); }
    ~NoTestScope() { set_no_test(saved_); }
    NoTestScope(const NoTestScope&) = delete;
    NoTestScope& operator=(const NoTestScope&) = delete;

private:
    int saved_;
};

}  // namespace

namespace moist {

double Ha(const MoistConstants& k, double p, double T) {
    int i = MOIST_DA_INDEX;
    return sagh_(&p, &T, &i) - k.h0_da;
}

double Hv(const MoistConstants& k, double p, double T) {
    int i = MOIST_WV_INDEX;
    return sagh_(&p, &T, &i) - k.h0_wv;
}

double Hl(const MoistConstants& k, double p, double T) {
    int i = MOIST_LW_INDEX;
    double t = T - 273.15;
    return tfhpti_(&p, &t, &i) - k.h0_lw;
}

double CpDa(double p, double T) {
    int i = MOIST_DA_INDEX;
    return sagpc_(&p, &T, &i);
}

double CpWv(double p, double T) {
    int i = MOIST_WV_INDEX;
    return sagpc_(&p, &T, &i);
}

double CpL(double p, double T) {
    int i = MOIST_LW_INDEX;
    double t = T - 273.15;
    return tfcppti_(&p, &t, &i);
}

double Hspe(const MoistConstants& k, double p, double T, double x) {
    const double ha = Ha(k, p, T);
    if (x <= 0.0) return ha / (1.0 + x);
    const double xs = Xs(k, p, T);
    const double hv = Hv(k, p, T) + MOIST_L0;
    if (x <= xs) return (ha + x * hv) / (1.0 + x);
    return (ha + xs * hv + (x - xs) * Hl(k, p, T)) / (1.0 + x);
}

}  // namespace moist

using namespace moist;

extern "C" {

double moist_temp_to_hspe_(double* p, double* T, double* x) { return Hspe(K(), *p, *T, *x); }

void moist_hspe_to_temp_(double* p, double* h, double* x, double* T) {
    const THAir* a = Guard();
    const MoistConstants& k = a->k;
    const double P = *p, H = *h, X = *x;
    double lo, hi, t;
    bool fog = false;
    // A vapour pressure too small to be a normal number (a humidity ratio
    // decaying toward zero) has no dew point that psat can resolve: the air
    // is dry to every digit of its enthalpy.
    const double pv = X > 0.0 ? X * P / (X + k.cst_a) : 0.0;
    if (!std::isnormal(pv)) {
        // Dry air: no dew point; the dry-air enthalpy is inverted directly.
        lo = 1e-6;
        hi = 999999.999999;
        t = 300.0;
    } else {
        // Dew point: the saturation temperature of the vapour pressure.
        double tdew = 0.0, pvs = pv;
        int32_t spl = a->tsatSpline;
        spleval_(&spl, &pvs, &tdew);
        for (int i = 0; i < 12; ++i) {
            const double step = (pv - Psat(tdew)) / DPsat(tdew);
            tdew += step;
            if (std::fabs(step / tdew) < 1e-12) break;
        }
        tdew = TsatFrom(pv, tdew);
        fog = H <= Hspe(k, P, tdew, X);
        if (fog) {
            lo = 1e-6;
            hi = tdew - 1e-6;
            t = (tdew + 1e-6) / 2.0;
        } else {
            lo = tdew;
            hi = 999999.999999;
            t = 1.5 * tdew;
        }
    }
    NoTestScope noTest;
    auto newton = [&] {
        for (int i = 0; i < 12; ++i) {
            double rho, alpha, cp;
            RhoAlfaCp(k, P, X, t, &rho, &alpha, &cp);
            double cpe = cp;
            if (fog) cpe += DXsDT(k, P, t) * (Hv(k, P, t) + MOIST_L0 - Hl(k, P, t)) / (1.0 + X);
            else if (X < 0.0) cpe /= 1.0 + X;
            const double d = (H - Hspe(k, P, t, X)) / cpe;
            t = std::min(std::max(t + d, lo), hi);
            if (std::fabs(d / t) < 1e-12) break;
        }
    };
    newton();
    if (fog && t == hi) {
        // Held at the fog side's bound: the state lies within 1e-6 K of the
        // dew point (exactly saturated air rounds to either side of it), so
        // the steps go on up to the dew point itself.
        hi += 1e-6;
        newton();
    }
    if (fog) {
        // One range check of the final liquid state.
        set_no_test(0);
        double pp = P, tc = t - 273.15;
        int lw = MOIST_LW_INDEX;
        thcheckpt_(&pp, &tc, &lw);
    }
    *T = t;
}

void moist_tempBulb_to_ah_(double* p, double* T, double* Twb, double* x, int32_t* warned) {
    const MoistConstants& k = K();
    double tmax = 0.0;
    moist_tempSatK_(p, &tmax);
    if (*Twb > tmax) {
        if (*warned == 0) {
            zelfprintf(stderr,
                       "At t=%f s, wet-bulb temperature is higher than maximum allowed temperature (%f degC > %f "
                       "degC) considering P = %f barA! It has been reset to maximum allowed temperature (%f "
                       "degC).\n",
                       zeltim_(), *Twb - 273.15, tmax - 273.15, *p * 1e-5, tmax - 273.15);
            *warned = 1;
        }
        *Twb = tmax;
        double rh = 100.0 * (*p - 1e-8) / Psat(*T);
        int32_t limit = 0;
        moist_rh_to_ah_(p, T, &rh, x, &limit);
        return;
    }
    const double P = *p, tw = *Twb, t = *T;
    const double xs = Xs(k, P, tw);
    const double hvw = Hv(k, P, tw);
    const double hfg = hvw + MOIST_L0 - Hl(k, P, tw);
    *x = (Ha(k, P, tw) - Ha(k, P, t) + xs * hfg) / (Hv(k, P, t) - hvw + hfg);
}

void moist_ah_to_tempBulb_(double* p, double* T, double* x, double* Twb) {
    const MoistConstants& k = K();
    const double P = *p, t = *T, X = *x;
    double tmax = 0.0;
    moist_tempSatK_(p, &tmax);
    // Fogged air is saturated air carrying liquid: evaporation cools it no
    // further, its wet bulb is its dry bulb.  (The balance below counts all
    // the water as vapour and would put the wet bulb above the dry bulb.)
    // At and above the boiling point no air is saturated.
    if (t < tmax && X > Xs(k, P, t)) {
        *Twb = t;
        return;
    }
    const double tlow = 173.15;
    const double href = Ha(k, P, tlow) + X * Hv(k, P, tlow);
    const double o = std::log(Ha(k, P, t) + X * (Hv(k, P, t) + MOIST_L0) - href);
    // Air at or above the boiling point still has its wet bulb below it:
    // the iteration, on ln(tmax - tw), starts 1 K below tmax then.  The root
    // is kept in a bracket [lo, hi): a step that leaves it, or a temperature
    // so low that the wet-bulb enthalpy falls below the reference (no
    // logarithm), gives way to the bracket's middle.  Steps that converge
    // on their own stay inside it.
    double tw = t < tmax ? t : tmax - 1.0;
    double lo = tlow, hi = tmax;
    for (int i = 0; i < 60; ++i) {
        tw = std::max(std::min(tw, tmax), tlow);
        if (tw < lo || tw >= hi) tw = 0.5 * (lo + hi);
        const double xs = Xs(k, P, tw), dxs = DXsDT(k, P, tw);
        const double hl = Hl(k, P, tw), lat = Hv(k, P, tw) + MOIST_L0 - hl;
        const double hwb = Ha(k, P, tw) + X * hl + xs * lat;
        const double g = hwb - href;
        if (!(g > 0.0)) {
            lo = tw;
            tw = 0.5 * (lo + hi);
            continue;
        }
        const double r = o - std::log(g);
        if (r > 0.0) lo = tw;
        if (r < 0.0) hi = tw;
        const double cpl = CpL(P, tw);
        const double dh = CpDa(P, tw) + X * cpl + dxs * lat + xs * (CpWv(P, tw) - cpl);
        const double e = r * g / (-(tmax - tw) * dh);
        // Just below tmax the saturation pressure is within 1e-9 Pa of p and
        // a step may land anywhere down to -inf (or on no number at all),
        // where any e is small beside the iterate: a step that leaves
        // [tlow, tmax] is held to it and does not end the iteration.
        const double next = tmax - (tmax - tw) * std::exp(e);
        tw = next >= tlow ? std::min(next, tmax) : tlow;
        if (tw == next && std::fabs(e / tw) < 1e-12) break;
    }
    *Twb = tw;
}

void moist_fog_to_sat_(double* p, double* T, double* x, double* H, double* Ts, double* xsOut) {
    const MoistConstants& k = K();
    const double P = *p;
    if (*x <= Xs(k, P, *T)) {
        *Ts = *T;
        *xsOut = *x;
        return;
    }
    double t = *T, xs = *x;
    for (int i = 0; i < 12; ++i) {
        xs = Xs(k, P, t);
        const double hv = Hv(k, P, t) + MOIST_L0;
        const double hs = Ha(k, P, t) + xs * hv;
        const double dhs = CpDa(P, t) + xs * CpWv(P, t) + DXsDT(k, P, t) * hv;
        const double o = (*H - hs) / (t * dhs);
        t *= 1.0 + o;
        if (std::fabs(o) < 1e-12) break;
    }
    *Ts = t;
    *xsOut = xs;
}

void moist_fog_to_sat_isodh_(double* p, double* qm, double* Tin, double* xin, double* Tw, double* Tout,
                             double* xout) {
    const MoistConstants& k = K();
    const double P = *p, q = *qm, xi = *xin;
    const double hlw = Hl(k, P, *Tw);
    const double hin = Hspe(k, P, *Tin, xi);
    // Heat removed by an outlet (t, xo, ho).
    auto removed = [&](double xo, double ho) {
        return q * hin - q * ((1.0 + xo) / (1.0 + xi)) * ho - q * ((xi - xo) / (1.0 + xi)) * hlw;
    };
    const double q0 = removed(*xout, Hspe(k, P, *Tout, *xout));
    double t = *Tout;
    for (int i = 0; i < 12; ++i) {
        const double xs = Xs(k, P, t);
        *xout = xs;
        double rho, alpha, cp;
        RhoAlfaCp(k, P, xs, t, &rho, &alpha, &cp);
        const double qt = removed(xs, Hspe(k, P, t, xs));
        const double slope =
            -(q / (1.0 + xi)) * ((1.0 + xs) * cp + DXsDT(k, P, t) * (Hv(k, P, t) + MOIST_L0 - hlw));
        // Without flow every outlet removes nothing: nothing to solve.
        if (slope == 0.0) break;
        const double step = (q0 - qt) / slope;
        t += step;
        if (std::fabs(step / t) < 1e-12) break;
    }
    *Tout = t;
}

}  // extern "C"

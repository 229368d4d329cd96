// Pieces shared by the saturation states and the volume solvers of the MBWR
// and Helmholtz equations of state: the one-step refinement of two saturated
// volumes, the phase tracking across the saturation curve and the density
// iteration at given pressure and temperature.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/ndspline_api.h"
#include "twophase/tpf_eos_saturation.h"

// One phase on an isotherm at its volume: pressure, (dp/dv)_T, (d2p/dv2)_T
// and the antiderivative of p over v.
struct TpfIsothermPoint {
    double p, pv, pvv, intpdv;
};

// The second-order rescaling of a volume step: the root near 1 of
// (B/2) f^2 + q f = q with q = slope dv and B = curvature dv^2; the step
// stays when there is none.
inline double TpfRescaleVolumeStep(double dv, double slope, double curvature) {
    const double q = slope * dv, B = curvature * dv * dv, J = q * (q + 2.0 * B);
    if (J < 0.0 || B == 0.0) return dv;
    const double f = q > 0.0 ? (std::sqrt(J) - q) / B : (-q - std::sqrt(J)) / B;
    return f >= 0.0 ? f * dv : dv;
}

// One Newton step on equal pressure and equal area for the saturated
// volumes vV and vL (vV != vL), each step rescaled to second order.
inline void TpfSaturationVolumeStep(const TpfIsothermPoint& vap, const TpfIsothermPoint& liq, double* vV,
                                    double* vL) {
    const double delta = liq.p - vap.p, D = *vV - *vL, O = delta / D;
    const double A = 2.0 * (vap.intpdv - liq.intpdv) / D - (liq.p + vap.p);
    const double S = -2.0 * liq.pv * vap.pv + O * (liq.pv + vap.pv);
    double dvV = (-liq.pv * A - delta * (O + liq.pv)) / S;
    double dvL = (delta * (O + vap.pv) - vap.pv * A) / S;
    dvL = TpfRescaleVolumeStep(dvL, liq.pv, liq.pvv);
    dvV = TpfRescaleVolumeStep(dvV, vap.pv, vap.pvv);
    *vV += dvV;
    *vL += dvL;
}

// Saturated densities at one temperature that satisfy equal pressure and
// equal Gibbs energy: Newton on (ln rhoV, ln rhoL) from the lookup's
// densities, steps limited to 0.2 in the logarithm.  point(rho) gives the
// isotherm point at that density.  The iteration has converged after a step
// below 1e-12, or, once the steps are below 1e-6, after a step no smaller
// than the one before: Newton's steps shrink quadratically until the
// rounding of the two residuals sets a floor (a few 1e-12 near the triple
// point of fluids with high temperature exponents, rising towards the
// critical point), and below it the iterates only wander within what the
// arithmetic resolves.  True with the densities and the vapour side's
// pressure (the liquid side cannot resolve a pressure of a few pascal near
// the triple point); false, with nothing written, when the phases merge,
// the iteration does not settle, or it leaves the neighbourhood of the start
// (`window` in the logarithm, a tenth by default).  Far from the critical
// point a wider window lets a poor start converge (the two densities then
// differ by orders of magnitude and cannot fall onto the trivial solution).
template <class Point>
bool TpfConvergedSaturation(Point point, double* rhoV, double* rhoL, double* p, double window = 0.1) {
    const double lV0 = std::log(*rhoV), lL0 = std::log(*rhoL);
    double lV = lV0, lL = lL0;
    const int steps = window > 0.1 ? 200 : 60;
    double last = HUGE_VAL;
    for (int i = 0; i < steps; ++i) {
        const double rV = std::exp(lV), rL = std::exp(lL);
        if (!(rL > rV)) return false;
        const TpfIsothermPoint V = point(rV), L = point(rL);
        const double dpV = -V.pv / (rV * rV), dpL = -L.pv / (rL * rL);  // (dp/drho)_T
        if (!(dpV > 0.0 && dpL > 0.0)) return false;
        const double dP = L.p - V.p;
        const double dG = (V.intpdv - L.intpdv) + L.p / rL - V.p / rV;  // g_L - g_V
        double sV = -(dP - rL * dG) / (dpV * (rL - rV));
        double sL = -(dP - rV * dG) / (dpL * (rL - rV));
        const double big = std::fmax(std::fabs(sV), std::fabs(sL));
        if (!std::isfinite(big)) return false;
        if (big > 0.2) {
            sV *= 0.2 / big;
            sL *= 0.2 / big;
        }
        lV += sV;
        lL += sL;
        if (std::fabs(lV - lV0) > window || std::fabs(lL - lL0) > window) return false;
        if (big < 1e-12 || (big < 1e-6 && big >= last)) {
            const double rV1 = std::exp(lV), rL1 = std::exp(lL), p1 = point(rV1).p;
            if (!(rL1 > rV1 && p1 > 0.0)) return false;
            *rhoV = rV1;
            *rhoL = rL1;
            *p = p1;
            return true;
        }
        last = big;
    }
    return false;
}

// A glide lookup at (p, T) below both branch ends: true inside the glide,
// with the specific volume v = a/(p - b) of the lookup's two-phase line
// p = a/v + b; otherwise
// false, with the bubble temperature at p for a liquid-side pressure and the
// dew temperature for a vapour-side one in *Ts.
inline bool TpfGlideTwoPhase(const TPF_EOS_SAT_GLIDE* g, double p, double T, double* Ts, double* v) {
    const double pV = tpf_eos_sat_glide_get_pVapA_from_t(g, T), pL = tpf_eos_sat_glide_get_pLiqA_from_t(g, T);
    const double a = tpf_eos_sat_glide_get_aPv_from_t(g, T);
    if ((a < 0.0 && pL < p && p < pV) || (a > 0.0 && pV < p && p < pL)) {
        *v = a / (p - tpf_eos_sat_glide_get_bPv_from_t(g, T));
        return true;
    }
    if ((a <= 0.0 && p <= pL) || (a >= 0.0 && p >= pL))
        *Ts = tpf_eos_sat_glide_get_tLiqK_from_p(g, p);
    else if ((a <= 0.0 && p >= pV) || (a >= 0.0 && p <= pV))
        *Ts = tpf_eos_sat_glide_get_tVapK_from_p(g, p);
    return false;
}

// Phase tracking of a volume solver: side 1 vapour, 0 liquid; phase -1 (or
// none) tracks nothing.  First evaluation: the side is stored.  Branches
// kept (discontinuity mode nonzero): a change is reported and the stored
// side stays.  Branches free: a change is stored and, below the curve's
// upper pressure, warned about (the solver's text) and marked in the
// crossing flag.
constexpr const char* TPF_CROSSING_WARNING = "\nWarning: saturation curve crossed  ";
inline void TpfTrackPhase(int side, bool belowUpperPressure, int* phase, int* crossed,
                          const char* warning = TPF_CROSSING_WARNING) {
    if (!phase || *phase == -1) return;
    if (firstc_()) {
        *phase = side;
    } else if (getofg_() != 0) {
        if (side != *phase) {
            int32_t changed = 1;
            disloc_(&changed);
        }
    } else if (side != *phase) {
        *phase = side;
        if (belowUpperPressure) {
            zelfprintf(stderr, "%s", warning);
            if (crossed) *crossed = 1;
        }
    }
}

// Density at pressure p on an isotherm from the start density rho: Newton
// with a second-order correction, steps limited to 5 % .. 200 % of the
// density, at most 51 steps.  eval(rho, &p, &dpdv, &d2pdv2).  The count of
// steps goes to count when given.
template <class Eval>
double TpfDensityIteration(Eval eval, double p, double rho, int* count) {
    int n = 0;
    while (n < 51) {
        ++n;
        double P, Pv, Pvv;
        eval(rho, &P, &Pv, &Pvv);
        double u = p - P;
        const double a = (-2.0 * Pv * rho - Pvv) * u / (Pv * Pv), w = 1.0 - 2.0 * a;
        if (w > 1.001) u = u * (1.0 - std::sqrt(w)) / a;
        const double r = -rho * u / Pv;
        if (count) *count = n;
        if (r < -0.95) {
            rho *= 0.05;
        } else if (r > 1.0) {
            rho *= 2.0;
        } else {
            rho *= 1.0 + r;
            if (std::fabs(r) < 1e-14) break;
        }
    }
    return rho;
}

// The vapour search's start from a seed density near its root: the seed
// where it lies on the branch below p, else the Newton step from it, where
// both meet the branch as its concave stretch from zero density does (a
// positive slope no steeper than the line from the origin, p(rho)/rho, and
// falling with density: from above, the step then lands at or below the
// root, and the seed bounds the search from above, in *far).  False, with
// nothing written, where they do not.
template <class PD>
bool TpfSeededVapourPoint(PD pd, double p, double seed, double* on, double* onP, double* onD, double* far,
                          double* farP) {
    const auto onStretch = [](double r, double P, double D) {
        return std::isfinite(P) && std::isfinite(D) && D > 0.0 && D * r <= P;
    };
    double sP, sD;
    pd(seed, &sP, &sD);
    if (!onStretch(seed, sP, sD)) return false;
    if (sP <= p) {
        *on = seed;
        *onP = sP;
        *onD = sD;
        return true;
    }
    const double below = seed - (sP - p) / sD;
    if (!(below > 0.0)) return false;
    double P, D;
    pd(below, &P, &D);
    if (!(P <= p && onStretch(below, P, D) && D >= sD)) return false;
    *on = below;
    *onP = P;
    *onD = D;
    *far = seed;
    *farP = sP;
    return true;
}

// The density of one branch of an isotherm at pressure p, for the media
// whose start densities come from a saturation lookup that is not their
// equation's own (blends and mixtures): the plain iteration may end on the
// unstable stretch of the isotherm or on the other branch.  pd(rho, &P,
// &dPdrho) gives the pressure and its slope.  The liquid branch is taken from
// above, from a density where the pressure lies above p on a rising
// isotherm; the vapour branch from below, from a density where it lies below.
// Newton steps along the branch (convex towards its root) then never cross
// it; a step that does is held within the bracket it found (a vapour step
// at most doubles the density, or reaches the density the search started
// from).  A step onto the falling stretch (beyond the branch's spinodal)
// narrows the search towards the last point on the branch: where the
// interval closes without reaching p, the branch has no density at p.  NaN
// then.
//
// The vapour branch rises from zero density with a falling slope (concave)
// up to its spinodal and beyond, so that a Newton step from it (or a step
// held short of one) lands at or below its root, where the slope is still
// positive and no steeper.  A step that lands where the slope has fallen to
// zero or risen again has passed the end of that stretch without meeting p
// (onto a wave of the isotherm inside the dome, 8 % N2 in propane at 132 K,
// or past an inflection): the branch has no density at p (at once; a
// supercritical isotherm, whose stretch ends at an inflection, has its one
// density on the liquid search).  A bisection step that lands so only
// narrows the search, as a step onto the falling stretch does.
//
// Where the interval closes between a point on the branch and one across
// the root (its pressure on the other side of p, its slope positive), the
// root lies within the last density step, whose rounding can leave a
// pressure gap of rho dp/drho times the step (a compressed liquid at low
// pressure): the end whose pressure is nearer p is the density.
//
// landed, when given, gets a density where a vapour step that ended the
// search landed above p on a rising isotherm (else it is left alone).
// idealSlope, when positive, is R T: the nearly ideal gas the vapour search
// starts from then takes the ideal gas's pressure and slope rather than the
// equation's (they differ there by the second virial term, a thousandth of
// the start's).
//
// seed, when positive, is a vapour density near the root (TpfVapourSeed):
// the search goes on from the point TpfSeededVapourPoint finds with it, and
// where it finds none from the ideal gas as above.
template <class PD>
double TpfBranchDensity(PD pd, double p, double rho, bool liquid, double* landed = nullptr,
                        double idealSlope = 0.0, double seed = 0.0) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double P = 0.0, D = 0.0;
    double on = 0.0, onP = 0.0, onD = 0.0;  // the last point on the branch
    double far = liquid ? 0.0 : HUGE_VAL;  // the bound beyond which the root cannot lie
    double farP = 0.0;
    bool farAcross = false;  // far lies on the branch, across the root
    bool fromIdeal = false;
    double reach;
    if (!liquid && seed > 0.0 && TpfSeededVapourPoint(pd, p, seed, &on, &onP, &onD, &far, &farP)) {
        reach = on;
        farAcross = far < HUGE_VAL;
    } else {
        // The branch point to step from: pressure beyond p on the branch's side.
        for (int n = 0;; ++n) {
            if (!(rho > 0.0) || !std::isfinite(rho) || n > 200) return nan;
            pd(rho, &P, &D);
            if (!std::isfinite(P) || !std::isfinite(D)) return nan;
            if (liquid ? (P >= p && D > 0.0) : (P <= p && D > 0.0)) break;
            rho *= liquid ? 1.05 : 0.5;
        }
        // The vapour search starts where the gas is nearly ideal; its first
        // steps may go straight back to the density found above.
        reach = rho;
        if (!liquid) {
            rho *= 1e-3;
            if (idealSlope > 0.0) {
                P = rho * idealSlope;
                D = idealSlope;
                fromIdeal = true;
            } else {
                pd(rho, &P, &D);
            }
        }
        on = rho;
        onP = P;
        onD = D;
    }
    for (int it = 0; it < 300; ++it) {
        double next = on - (onP - p) / onD;
        if (!liquid && next > 2.0 * on) next = std::fmax(2.0 * on, std::fmin(next, reach));
        if (fromIdeal) {  // the ideal gas's step, to its density (where found above, that point)
            const double ideal = p / idealSlope;
            next = ideal >= reach * (1.0 - 1e-12) ? reach : std::fmax(2.0 * on, ideal);
            fromIdeal = false;
        }
        const bool beyond = liquid ? !(next > far) : !(next < far);
        const bool newton = !beyond && std::isfinite(next);
        if (!newton) next = 0.5 * (on + (far == HUGE_VAL ? 2.0 * on : far));
        if (std::fabs(next - on) <= 1e-15 * on) return on;
        pd(next, &P, &D);
        if (!std::isfinite(P) || !std::isfinite(D)) return nan;
        const bool onSide = liquid ? P >= p : P <= p && P >= onP && D <= onD * (1.0 + 1e-9);
        if (onSide && D > 0.0) {
            on = next;
            onP = P;
            onD = D;
            if (P == p) return on;
        } else {
            if (!liquid && newton && (D <= 0.0 || D > onD * (1.0 + 1e-9))) {
                if (landed && P > p && D > 0.0) *landed = next;
                return nan;
            }
            // A vapour step that lands across the root within its own step
            // back of 1e-15 of the density (where a step from below ends the
            // search) is the root: the bisection towards the point below
            // would only walk through densities the arithmetic does not tell
            // apart from it.
            if (!liquid && newton && P > p && P - p <= 1e-15 * next * D) return next;
            far = next;  // across the root, or off the branch
            farP = P;
            farAcross = D > 0.0 && (liquid ? P < p : P > p);
        }
        if (std::fabs(on - far) <= 1e-13 * on) {
            if (farAcross) return std::fabs(farP - p) < std::fabs(onP - p) ? far : on;
            // Closed on the branch's end: a root only if the pressure there
            // reached p within the step's rounding.
            return std::fabs(onP - p) <= 1e-9 * std::fabs(p) ? on : nan;
        }
    }
    return nan;
}

// A start for the vapour search at p at or below a curve's dew pressure pV
// at T (not next to the curve's top), from the curve's vapour density rhoV
// there: the gas's departure from its ideal volume R T / p taken as at the
// dew point, as its second virial term would be (the volume
// R T / p + (1 / rhoV - R T / pV)).  About half a percent above the root at
// nine tenths of the dew pressure (R407C and R32/R125 halfway up their
// curves), where the ideal gas lies 15 % below it.  0 (no seed) where the
// curve gives no such point.
inline double TpfVapourSeed(double p, double RT, double pV, double rhoV) {
    if (!(p > 0.0 && p <= pV && rhoV > 0.0)) return 0.0;
    const double v = RT / p + (1.0 / rhoV - RT / pV);
    return v > 0.0 && std::isfinite(v) ? 1.0 / v : 0.0;
}

// The one density at p of an isotherm that rises all along (above the
// critical temperature of the medium's curve, beyond the equation's own
// spinodals): Newton from rho, held within the bracket of the densities
// found below and above p.  Such an isotherm is concave at low density and
// convex at high, so that a Newton step from below on the concave stretch,
// or from above on the convex one, stays within the bracket: where the step
// from the latest density leaves it, the step from the bracket's other end
// is taken, and where that leaves it too the bracket is halved (a step up
// from below at most doubles the density).  The density whose step falls
// below 1e-14 of it (Newton's steps converge quadratically, and below that
// they follow the rounding of the pressure), or the end of a closed bracket
// whose pressure lies nearer p.  NaN where the slope is not positive or the
// pressure falls with density (the isotherm does not rise there), or the
// iteration does not settle.
template <class PD>
double TpfRisingIsothermDensity(PD pd, double p, double rho) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double lo = 0.0, loP = 0.0, loD = 0.0, hi = HUGE_VAL, hiP = 0.0, hiD = 0.0;
    for (int it = 0; it < 100; ++it) {
        if (!(rho > 0.0) || !std::isfinite(rho)) return nan;
        double P, D;
        pd(rho, &P, &D);
        if (!std::isfinite(P) || !std::isfinite(D) || !(D > 0.0)) return nan;
        if (P == p) return rho;
        const bool below = P < p;
        // A pressure out of order with the bracket's by more than its
        // rounding (beyond a pole of the equation): the isotherm does not
        // rise there.
        const double rounding = 1e-9 * p;
        if (below ? lo > 0.0 && P < loP - rounding : hi < HUGE_VAL && P > hiP + rounding) return nan;
        if (below) {
            lo = rho;
            loP = P;
            loD = D;
        } else {
            hi = rho;
            hiP = P;
            hiD = D;
        }
        double next = rho - (P - p) / D;
        if (below && next > 2.0 * rho) next = 2.0 * rho;
        if (std::fabs(next - rho) <= 1e-14 * rho) return rho;
        if (!(next > lo && next < hi)) {
            double other = nan;
            if (below && hi < HUGE_VAL) other = hi - (hiP - p) / hiD;
            if (!below && lo > 0.0) other = std::fmin(lo - (loP - p) / loD, 2.0 * lo);
            if (other > lo && other < hi)
                next = other;
            else
                next = hi == HUGE_VAL ? 2.0 * lo : 0.5 * (lo + hi);
        }
        if (hi - lo <= 1e-13 * rho) return std::fabs(hiP - p) < std::fabs(loP - p) ? hi : lo;
        rho = next;
    }
    return nan;
}

// The start of the iteration above on an isotherm above the curve: the
// ideal gas's density below the critical pressure, and above it no lower
// than the critical density (the fluid is dense there, its isotherm convex).
inline double TpfRisingIsothermStart(const TPF_EOS_SAT_GLIDE* g, double p, double idealRho) {
    return p < g->p_crit ? idealRho : std::fmax(idealRho, g->rho_crit);
}

// How near its upper temperature (relative) a curve that is not the
// equation's own saturation may ask for a branch of the isotherm that does
// not reach p (N2/C3H8 8 %: 3e-4 between its critical temperature and its
// cricondentherm; the R410A blend: 2.8e-4).
constexpr double kTpfNearTop = 1e-3;

// The side of a glide lookup's curve that a state at (p, T) asks for, within
// the curve's range: 0 the liquid (at or above the bubble pressure), 1 the
// vapour (at or below the dew pressure), -1 between them.  For the vapour
// below the curve's last kTpfNearTop, *seed gets the vapour search's seed
// (TpfVapourSeed, RT = R T); it is left alone elsewhere.
inline int TpfGlideSide(const TPF_EOS_SAT_GLIDE* g, double p, double T, double RT, double* seed) {
    const double pL = tpf_eos_sat_glide_get_pLiqA_from_t(g, T), pV = tpf_eos_sat_glide_get_pVapA_from_t(g, T);
    if (p >= pL && p >= pV) return 0;
    if (!(p <= pL && p <= pV)) return -1;
    // The vapour density as tabulated (a start needs no refinement onto the
    // equation's own root, which a mixture's curve gives at some cost).
    int32_t table = g->rho_vap_from_t;
    double t = T, rhoV = 0.0;
    if (T < g->t_branch_t * (1.0 - kTpfNearTop) && spleval_(&table, &t, &rhoV)) *seed = TpfVapourSeed(p, RT, pV, rhoV);
    return 1;
}

// The stable density of an equation of state at (p, T): side 0 the liquid
// branch, 1 the vapour branch, -1 either, the one of lower Gibbs energy when
// both have a density at p (the equation's own saturation decides).  pd as
// above; gibbs(rho) the Gibbs energy at T up to terms of T alone;
// liquidStart a density at or above the liquid's, or a function giving it
// (asked only where the liquid branch is searched), idealRho p / (R T).
// monotone: the isotherm rises all along (above the critical temperature of
// the medium's curve, beyond the equation's own spinodals), so that either
// side asked has its one root: for side -1 the bracketed Newton iteration
// from risingStart (the ideal gas's density when none is given); where it
// gives none, the vapour search and, where that ends above p (or gives
// nothing), the liquid search from there.  The one root is answered as the
// liquid side.  nearTop: T lies within kTpfNearTop of the curve's upper
// temperature, where the other branch's density answers when the asked
// branch has none.  vapourSeed: the vapour search's seed (TpfBranchDensity)
// for side 1.  *chosen gets the branch; NaN where the asked branch (or, for
// -1, either; nearTop, both) has no density.
template <class PD, class G, class LS>
double TpfStableDensity(PD pd, G gibbs, double p, LS liquidStart, double idealRho, int side, int* chosen,
                        bool monotone = false, double risingStart = 0.0, bool nearTop = false,
                        double vapourSeed = 0.0) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto liquidFrom = [&]() -> double {
        if constexpr (std::is_invocable_v<LS>)
            return liquidStart();
        else
            return liquidStart;
    };
    const double idealSlope = p / idealRho;  // R T
    if (monotone && side == -1) {
        double rho = TpfRisingIsothermDensity(pd, p, risingStart > 0.0 ? risingStart : idealRho), beyond = nan;
        if (!std::isfinite(rho)) rho = TpfBranchDensity(pd, p, idealRho, false, &beyond, idealSlope);
        if (!std::isfinite(rho)) rho = TpfBranchDensity(pd, p, std::isfinite(beyond) ? beyond : liquidFrom(), true);
        if (chosen) *chosen = std::isfinite(rho) ? 0 : -1;
        return rho;
    }
    double rL = nan, rV = nan;
    if (side != 1) rL = TpfBranchDensity(pd, p, liquidFrom(), true);
    if (side != 0) rV = TpfBranchDensity(pd, p, idealRho, false, nullptr, idealSlope, side == 1 ? vapourSeed : 0.0);
    // Next to the top of a curve that is not the equation's own saturation
    // (between a mixture's critical temperature and its cricondentherm, a
    // blend's last 0.1 K), the isotherm's one root may lie beyond the reach
    // of the branch the curve asks for: there the other branch's root, where
    // the asked one has none.
    if (nearTop && side == 0 && !std::isfinite(rL)) rV = TpfBranchDensity(pd, p, idealRho, false, nullptr, idealSlope);
    if (nearTop && side == 1 && !std::isfinite(rV)) rL = TpfBranchDensity(pd, p, liquidFrom(), true);
    const bool hasL = std::isfinite(rL), hasV = std::isfinite(rV);
    int which = -1;
    if (hasL && hasV)
        which = rL > rV * (1.0 + 1e-9) && gibbs(rV) < gibbs(rL) ? 1 : 0;
    else if (hasL)
        which = 0;
    else if (hasV)
        which = 1;
    if (chosen) *chosen = which;
    return which == 0 ? rL : which == 1 ? rV : nan;
}

// The density iteration's polish of a branch density: kept where it stays on
// the branch beside it, else the branch density.  The slope is taken at the
// density that the answered volume 1/polished reads back as, where a check
// of the answer evaluates the equation again (from its memo then).
template <class PD>
double TpfPolishedDensity(PD pd, double branch, double polished) {
    double P, D;
    if (!(std::fabs(polished - branch) <= 1e-9 * branch)) return branch;
    if (polished == branch) return polished;  // its slope is the branch's, positive
    pd(1.0 / (1.0 / polished), &P, &D);
    return D > 0.0 ? polished : branch;
}

// Saturated densities and temperature at p from a pure-fluid lookup; at or
// above pc the critical temperature and density with -1 as the liquid
// density, and false.
inline bool TpfPureSaturationFromP(const TPF_EOS_SAT* s, double p, double* rhoV, double* rhoL, double* Tsat) {
    if (p >= s->p_crit) {
        *Tsat = s->t_crit;
        *rhoV = s->rho_crit;
        *rhoL = -1.0;
        return false;
    }
    *Tsat = tpf_eos_sat_get_t_from_p(s, p);
    *rhoV = tpf_eos_sat_get_rhoVap_from_p(s, p);
    *rhoL = tpf_eos_sat_get_rhoLiq_from_p(s, p);
    return true;
}

// Saturation pressure at T (below Tc) from a pure-fluid lookup, refined so
// that the T(p) spline gives T back: at most 52 updates.
inline double TpfRefinedSaturationPressure(const TPF_EOS_SAT* s, double T) {
    double ps = tpf_eos_sat_get_p_from_t(s, T);
    for (int i = 0; i < 52; ++i) {
        const double h = (T - tpf_eos_sat_get_t_from_p(s, ps)) / (ps * tpf_eos_sat_get_dtdp_from_p(s, ps));
        ps *= 1.0 + h;
        if (std::fabs(h) < 1e-14) break;
    }
    return ps;
}

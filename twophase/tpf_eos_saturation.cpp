// Saturation lookup objects: creation, lookups, composite glide solves and
// the spline initialisers that the curve builders call.
#include "twophase/tpf_eos_saturation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "runtime/messages.h"
#include "tables/ndspline_api.h"
#include "tables/spline_cubic.h"
#include "twophase/tpf_utils.h"

namespace {

constexpr double kFloor = 1e-12;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Value of a saturation spline, floored at 1e-12; NaN when the spline service
// refuses the handle (it writes nothing then).
double floored(int32_t handle, double x) {
    double y = kNaN;
    if (!spleval_(&handle, &x, &y)) return kNaN;
    return y > kFloor ? y : kFloor;
}

// Slope along the one axis; NaN when the handle is refused.
double slope(int32_t handle, double x) {
    int32_t axis = 1;
    double dy = kNaN;
    if (!splevald_(&handle, &axis, &x, &dy)) return kNaN;
    return dy;
}

double line(int32_t handle, double x) { return getspl_(&handle, &x); }
double lineSlope(int32_t handle, double x) { return getspd_(&handle, &x); }

double clampP(const TPF_EOS_SAT_GLIDE* s, double p) { return p > s->p_branch_p ? s->p_branch_p : p; }
double clampT(const TPF_EOS_SAT_GLIDE* s, double T) { return T > s->t_branch_t ? s->t_branch_t : T; }

// Two-phase density at quality x between the saturated densities.
double twoPhaseDensity(double rhoVap, double rhoLiq, double x) {
    return rhoLiq * rhoVap / (rhoVap + x * (rhoLiq - rhoVap));
}

// Pressure of the two-phase line at T and density rho.
double linePressure(const TPF_EOS_SAT_GLIDE* s, double T, double rho) {
    return glide_get_bPv_from_t(s, T) + glide_get_aPv_from_t(s, T) * rho;
}

// Relative distance of the two-phase line's pressure from p that a state
// next to an end of a narrow glide may have there.
constexpr double kLineEnds = 1e-4;

// How far the line's pressure may lie from p at a state of the glide at p:
// twice the line's own distance from p at the ends (the curves'
// disagreement), at least kLineEnds.
double lineReach(const TPF_EOS_SAT_GLIDE* s, double p, double tL, double tV) {
    const double ownV = std::fabs(p - linePressure(s, tV, glide_get_rhoVap_from_t(s, tV)));
    const double ownL = std::fabs(p - linePressure(s, tL, glide_get_rhoLiq_from_t(s, tL)));
    return std::fmax(kLineEnds * p, 2.0 * std::fmax(ownV, ownL));
}

// The bracket [lo, hi] with the line's distance fLo at lo, between an end of
// the glide (distance fEnd) and a point t beyond it (distance f): above the
// end where up, below it otherwise.
bool bracketFromEnd(bool up, double end, double fEnd, double t, double f, double* lo, double* hi, double* fLo) {
    *lo = up ? end : t;
    *hi = up ? t : end;
    *fLo = up ? fEnd : f;
    return true;
}

// Where the line's pressures at the glide's ends tL (bubble) and tV (dew) at
// density rho do not enclose p, the root lies beyond the end it is nearer
// to: the line meets the branches by temperature only at its points, and
// the ends read by pressure come from other tables (R32/R125 50/50: 1e-4 of
// p between them near the dew end; R410A 1.5e-4; R407C near the top of its
// curve 2 %).  A root beyond that end counts where the line's distance from
// p there is within reach, twice the line's own distance from the branches
// at the ends, the curves' disagreement (or within kLineEnds): the bracket
// [lo, hi], with the line's distance fLo at lo, becomes that end and a point
// beyond the root.  False where the root lies further out (no state of that
// density lies on the glide at p).  Where the glide is narrower than the
// curves' disagreement, the ends may lie in either order.
bool bracketBeyondEnd(const TPF_EOS_SAT_GLIDE* s, double p, double rho, double reach, double* lo, double* hi,
                      double* fLo, double fHi) {
    if (!std::isfinite(*fLo) || !std::isfinite(fHi)) return false;
    const bool up = fHi > 0.0;  // the line's pressure rises with T: the root lies above hi
    const double end = up ? *hi : *lo, fEnd = up ? fHi : *fLo;
    // Next to the top of a blend's curve the line's pressure at a given
    // density may pass a maximum or minimum between the ends (R407C above
    // 0.94 of its top): where it falls with T at the end, the line there is
    // no glide, and no root beyond counts.
    const double rise = glide_get_dbPvdt_from_t(s, end) + rho * glide_get_daPvdt_from_t(s, end);
    if (!(std::fabs(fEnd) <= reach) || !(rise > 0.0)) return false;
    double step = fEnd / rise;
    for (int i = 0; i < 8; ++i) {
        step *= 2.0;
        const double t = end + step, f = p - linePressure(s, t, rho);
        if (!std::isfinite(f)) return false;
        if (f == 0.0 || std::signbit(f) != std::signbit(fEnd)) return bracketFromEnd(up, end, fEnd, t, f, lo, hi, fLo);
    }
    return false;
}

// Whether density rho lies between the saturated densities by temperature
// at t, below the T branch's top: the entries by (T, rho) take the state as
// two-phase there and give the line's pressure back.
bool insideCurveByT(const TPF_EOS_SAT_GLIDE* s, double t, double rho) {
    return t < s->t_branch_t && rho > glide_get_rhoVap_from_t(s, t) && rho < glide_get_rhoLiq_from_t(s, t);
}

// Next to the top of a blend's curve the line's pressure at density rho may
// pass a maximum or minimum between the ends while both ends lie on one
// side of p.  Scan [lo, hi]: where the line crosses p, the sub-interval of
// the crossing nearest to T becomes the bracket [lo, hi] with fLo and the
// result is true.  Where it stays on one side (R407C above 0.94 of its top:
// its maximum misses p by 1e-4 to 1.6 % of p, within its ends' own distance
// from the curve), *closest is the temperature where it comes nearest to p,
// its extremum or an end, where that distance lies within reach and rho
// lies inside the curve by temperature there; else NaN.
bool bracketInside(const TPF_EOS_SAT_GLIDE* s, double p, double rho, double T, double reach, double* lo,
                   double* hi, double* fLo, double* closest) {
    constexpr int kCells = 32;
    *closest = kNaN;
    if (!std::isfinite(*fLo)) return false;
    const double a = *lo, width = *hi - *lo;
    const auto at = [&](int i) { return i == kCells ? *hi : a + width * i / kCells; };
    const auto inDome = [&](double t) { return insideCurveByT(s, t, rho); };
    double fA = *fLo, best = kNaN, nearest = inDome(a) ? std::fabs(*fLo) : kNaN;
    int cell = -1, near = 0;
    for (int i = 1; i <= kCells; ++i) {
        const double fB = p - linePressure(s, at(i), rho);
        if (!std::isfinite(fB)) return false;
        if (fB == 0.0 || std::signbit(fB) != std::signbit(fA)) {
            const double d = std::fabs(0.5 * (at(i - 1) + at(i)) - T);
            if (cell < 0 || d < best) {
                best = d;
                cell = i;
                *fLo = fA;
            }
        }
        if ((std::isnan(nearest) || std::fabs(fB) < nearest) && inDome(at(i))) {
            nearest = std::fabs(fB);
            near = i;
        }
        fA = fB;
    }
    if (cell >= 0) {
        const double left = at(cell - 1), right = at(cell);
        *lo = left;
        *hi = right;
        return true;
    }
    if (!(nearest <= reach)) return false;
    *closest = at(near);
    if (near == 0 || near == kCells) return false;
    // The extremum between the neighbouring cells: where the line's slope
    // at rho changes sign, by bisection.
    const auto rise = [&](double t) {
        return glide_get_dbPvdt_from_t(s, t) + rho * glide_get_daPvdt_from_t(s, t);
    };
    double l = at(near - 1), r = at(near + 1);
    const bool fallsLeft = std::signbit(rise(l));
    if (fallsLeft == std::signbit(rise(r))) return false;
    for (int i = 0; i < 60 && r - l > 1e-12 * r; ++i) {
        const double m = 0.5 * (l + r);
        (std::signbit(rise(m)) == fallsLeft ? l : r) = m;
    }
    const double m = 0.5 * (l + r);
    if (std::fabs(p - linePressure(s, m, rho)) <= nearest && inDome(m)) *closest = m;
    return false;
}

// Next to the top of a blend's curve the line's pressure at a density may
// pass a maximum just inside the bubble end and fall with T there, while
// both ends lie above p (R407C from 0.9972 to 0.9998 of its top, qualities
// up to 0.05: between its points near 357.2 and 359.2 K the line's splines
// swing up to 3 % off the curve), so bracketBeyondEnd's step from the end's
// slope points away from the root.  Scan outward from the end
// bracketBeyondEnd steps from, in cells of an eighth of the glide over up
// to four glide widths (there the root lies 1.5 to 1.9 widths, 0.74 to
// 0.8 K, below the bubble end), where the line's distance from p at that
// end lies within reach: the first crossing becomes the bracket [lo, hi]
// with fLo.  The caller takes the root only where the density lies inside
// the curve by temperature there.
bool bracketPastExtremum(const TPF_EOS_SAT_GLIDE* s, double p, double rho, double reach, double* lo, double* hi,
                         double* fLo, double fHi) {
    constexpr int kCells = 32;
    if (!std::isfinite(*fLo) || !std::isfinite(fHi)) return false;
    const bool up = fHi > 0.0;
    const double end = up ? *hi : *lo, fEnd = up ? fHi : *fLo, cell = (*hi - *lo) / 8.0;
    if (!(std::fabs(fEnd) <= reach) || !(cell > 0.0)) return false;
    double tA = end, fA = fEnd;
    for (int i = 1; i <= kCells; ++i) {
        const double t = up ? end + cell * i : end - cell * i, f = p - linePressure(s, t, rho);
        if (!std::isfinite(f)) return false;
        if (f == 0.0 || std::signbit(f) != std::signbit(fA)) return bracketFromEnd(up, tA, fA, t, f, lo, hi, fLo);
        tA = t;
        fA = f;
    }
    return false;
}

// The temperature near the glide's ends tL (bubble) and tV (dew) at which
// the two-phase line at density rho has pressure p: Newton from T, kept
// inside a bracket that shrinks with every step (a step that would leave it
// bisects it).  The bracket is the ends, or an end and a point beyond it
// (bracketBeyondEnd); where neither holds the root, the nearer end within
// kLineEnds, else a crossing between the ends where the line is not
// monotone, or its closest approach to p within reach (bracketInside), else
// a root past the line's extremum beyond an end where the density lies
// inside the curve by temperature (bracketPastExtremum), else NaN.
double lineTemperature(const TPF_EOS_SAT_GLIDE* s, double p, double rho, double T, double tL, double tV) {
    double lo = std::fmin(tL, tV), hi = std::fmax(tL, tV);
    double fLo = p - linePressure(s, lo, rho), fHi = p - linePressure(s, hi, rho);
    if (fLo == 0.0) return lo;
    if (fHi == 0.0) return hi;
    bool pastExtremum = false;
    const bool enclosed = std::signbit(fLo) != std::signbit(fHi);
    const double reach = enclosed ? 0.0 : lineReach(s, p, tL, tV);
    if (!enclosed && !bracketBeyondEnd(s, p, rho, reach, &lo, &hi, &fLo, fHi)) {
        // No root beyond the ends: the end whose line pressure lies within
        // kLineEnds of p (a state next to that end of a narrow glide), else
        // a root between them where the line is not monotone.
        const double near = std::fabs(fLo) <= std::fabs(fHi) ? lo : hi;
        if (std::fmin(std::fabs(fLo), std::fabs(fHi)) <= kLineEnds * p) return near;
        double closest = kNaN;
        if (!bracketInside(s, p, rho, T, reach, &lo, &hi, &fLo, &closest)) {
            if (!std::isnan(closest)) return closest;
            if (!bracketPastExtremum(s, p, rho, reach, &lo, &hi, &fLo, fHi)) return kNaN;
            pastExtremum = true;
        }
    }
    T = std::clamp(T, lo, hi);
    for (int i = 0; i < 100; ++i) {
        const double f = p - linePressure(s, T, rho);
        if (f == 0.0) break;
        if (std::signbit(f) == std::signbit(fLo)) {
            lo = T;
            fLo = f;
        } else {
            hi = T;
        }
        const double dT = f / (glide_get_dbPvdt_from_t(s, T) + rho * glide_get_daPvdt_from_t(s, T));
        double next = T + dT;
        if (!(next >= lo && next <= hi)) next = 0.5 * (lo + hi);
        const double step = next - T;
        T = next;
        if (std::fabs(step) < 1e-12 || !(hi - lo > 0.0)) break;
    }
    return pastExtremum && !insideCurveByT(s, T, rho) ? kNaN : T;
}

// ---- reads by pressure that invert the curves by temperature ----
//
// Below the T branch's upper pressure (the cricondentherm's) the bubble end
// lies on the liquid branch by temperature and the dew end on the vapour
// branch.  Above it, up to the cricondenbar, both ends lie on the branch
// that carries the cricondenbar: the end of that branch's own side below
// the cricondenbar's temperature, the other end on its retrograde part
// beyond it.
struct BranchRead {
    int32_t p;    // pressure by temperature
    int32_t rho;  // density by temperature
    double lo, hi;  // temperatures the root is kept between
};

BranchRead branchAtP(const TPF_EOS_SAT_GLIDE* s, double p, bool bubble) {
    const double low = -std::numeric_limits<double>::infinity();
    const bool topOnLiquid = s->p_branch_rho >= s->t_branch_rho;
    if (p <= s->t_branch_p) {
        const bool top = bubble == topOnLiquid;  // this branch carries the cricondenbar
        return bubble ? BranchRead{s->p_liq_from_t, s->rho_liq_from_t, low, top ? s->p_branch_t : s->t_branch_t}
                      : BranchRead{s->p_vap_from_t, s->rho_vap_from_t, low, top ? s->p_branch_t : s->t_branch_t};
    }
    const BranchRead top = topOnLiquid ? BranchRead{s->p_liq_from_t, s->rho_liq_from_t, 0.0, 0.0}
                                       : BranchRead{s->p_vap_from_t, s->rho_vap_from_t, 0.0, 0.0};
    const bool own = bubble == topOnLiquid;
    return {top.p, top.rho, own ? low : s->p_branch_t, own ? s->p_branch_t : s->t_branch_t};
}

// The temperature at which the branch's pressure is p: Newton on the
// branch's spline from the pressure-driven spline's value, kept between the
// branch's bounds.  The first guess lies within about 1e-5 T of the root, so
// two or three steps converge it.
double invertBranch(const BranchRead& b, double p, double T) {
    const double lo = std::fmin(b.lo, b.hi), hi = std::fmax(b.lo, b.hi);
    T = std::clamp(T, lo, hi);
    int32_t h = b.p, axis = 1;
    for (int i = 0; i < 30; ++i) {
        double y = kNaN, dy = kNaN;
        if (!spleval_(&h, &T, &y) || !splevald_(&h, &axis, &T, &dy)) return T;
        if (!(std::fabs(dy) > 0.0)) return T;
        const double next = std::clamp(T - (y - p) / dy, lo, hi);
        const double step = next - T;
        T = next;
        if (std::fabs(step) <= 1e-13 * std::fabs(T)) break;
    }
    return T;
}

// The saturated density the curve gives at (T, p) from its spline's value:
// the equation's own root there where the curve carries its equation.
double ownDensity(const TPF_EOS_SAT_GLIDE* s, double T, double p, double rho) {
    return s->own_density ? s->own_density(s->density_owner, T, p, rho, nullptr) : rho;
}

// The slope over T of the saturated density of a branch (its density and
// pressure splines) at T: the slope of the equation's own root along the
// curve where the curve carries its equation and the root stands, else the
// spline's.
double ownDensitySlope(const TPF_EOS_SAT_GLIDE* s, int32_t rhoSpline, int32_t pSpline, double T) {
    if (!s->own_density) return slope(rhoSpline, T);
    const double spl = floored(rhoSpline, T), rho = ownDensity(s, T, floored(pSpline, T), spl);
    if (rho == spl) return slope(rhoSpline, T);
    return s->own_density_slope(s->density_owner, T, rho, slope(pSpline, T));
}

// The bubble or dew end at p: its temperature, and its density when asked.
// Like every spline value, a temperature at or below 1e-12 (a pressure far
// below a branch, read on its linear extension) comes back as 1e-12.
double endAtP(const TPF_EOS_SAT_GLIDE* s, double p, bool bubble, double* rho) {
    const double guess = floored(bubble ? s->t_liq_from_p : s->t_vap_from_p, p);
    const BranchRead b = branchAtP(s, p, bubble);
    double T = invertBranch(b, p, guess);
    if (!(T > kFloor)) T = std::isnan(T) ? T : kFloor;
    if (rho) *rho = ownDensity(s, T, p, floored(b.rho, T));
    return T;
}

}  // namespace

extern "C" {

TPF_EOS_SAT* tpf_create_TPF_EOS_SAT_instance(void) {
    auto* s = static_cast<TPF_EOS_SAT*>(std::calloc(1, sizeof(TPF_EOS_SAT)));
    if (!s) MemoryError("tpf_create_TPF_EOS_SAT_instance");
    s->t_crit = s->p_crit = s->rho_crit = -10.0;
    s->t_from_p = s->p_from_t = s->rho_liq_from_p = s->rho_vap_from_p = s->rho_liq_from_t = s->rho_vap_from_t = -10;
    return s;
}

TPF_EOS_SAT_GLIDE* tpf_create_TPF_EOS_SAT_GLIDE_instance(void) {
    auto* s = static_cast<TPF_EOS_SAT_GLIDE*>(std::calloc(1, sizeof(TPF_EOS_SAT_GLIDE)));
    if (!s) MemoryError("tpf_create_TPF_EOS_SAT_GLIDE_instance");
    s->t_crit = s->p_crit = s->rho_crit = -1.0;
    s->t_branch_t = s->t_branch_p = s->t_branch_rho = -1.0;
    s->p_branch_t = s->p_branch_p = s->p_branch_rho = -1.0;
    // No spline yet: -1, never a handle that another spline may hold.
    s->t_liq_from_p = s->t_vap_from_p = s->rho_liq_from_p = s->rho_vap_from_p = -1;
    s->p_vap_from_t = s->p_liq_from_t = s->rho_liq_from_t = s->rho_vap_from_t = -1;
    s->a_pv = s->b_pv = -1;
    return s;
}

void tpf_reset_TPF_EOS_SAT_instance(TPF_EOS_SAT*) {}
void tpf_reset_TPF_EOS_SAT_GLIDE_instance(TPF_EOS_SAT_GLIDE*) {}

// ---- pure fluid ----
double tpf_eos_sat_get_t_from_p(const TPF_EOS_SAT* s, double p) {
    return p >= s->p_crit ? s->t_crit : floored(s->t_from_p, p);
}
double tpf_eos_sat_get_rhoLiq_from_p(const TPF_EOS_SAT* s, double p) {
    return p >= s->p_crit ? s->rho_crit : floored(s->rho_liq_from_p, p);
}
double tpf_eos_sat_get_rhoVap_from_p(const TPF_EOS_SAT* s, double p) {
    return p >= s->p_crit ? s->rho_crit : floored(s->rho_vap_from_p, p);
}
double tpf_eos_sat_get_p_from_t(const TPF_EOS_SAT* s, double T) {
    return T >= s->t_crit ? s->p_crit : floored(s->p_from_t, T);
}
double tpf_eos_sat_get_rhoLiq_from_t(const TPF_EOS_SAT* s, double T) {
    return T >= s->t_crit ? s->rho_crit : floored(s->rho_liq_from_t, T);
}
double tpf_eos_sat_get_rhoVap_from_t(const TPF_EOS_SAT* s, double T) {
    return T >= s->t_crit ? s->rho_crit : floored(s->rho_vap_from_t, T);
}
double tpf_eos_sat_get_dtdp_from_p(const TPF_EOS_SAT* s, double p) {
    return slope(s->t_from_p, p >= s->p_crit ? s->p_crit : p);
}
double tpf_eos_sat_get_dpdt_from_t(const TPF_EOS_SAT* s, double T) {
    return slope(s->p_from_t, T >= s->t_crit ? s->t_crit : T);
}

// ---- glide, unclamped ----
double glide_get_tLiqK_from_p(const TPF_EOS_SAT_GLIDE* s, double p) {
    return s->p_reads_invert_t ? endAtP(s, p, true, nullptr) : floored(s->t_liq_from_p, p);
}
double glide_get_tVapK_from_p(const TPF_EOS_SAT_GLIDE* s, double p) {
    return s->p_reads_invert_t ? endAtP(s, p, false, nullptr) : floored(s->t_vap_from_p, p);
}
double glide_get_rhoLiq_from_p(const TPF_EOS_SAT_GLIDE* s, double p) {
    if (!s->p_reads_invert_t) return floored(s->rho_liq_from_p, p);
    double rho;
    endAtP(s, p, true, &rho);
    return rho;
}
double glide_get_rhoVap_from_p(const TPF_EOS_SAT_GLIDE* s, double p) {
    if (!s->p_reads_invert_t) return floored(s->rho_vap_from_p, p);
    double rho;
    endAtP(s, p, false, &rho);
    return rho;
}
double glide_get_pLiqA_from_t(const TPF_EOS_SAT_GLIDE* s, double T) { return floored(s->p_liq_from_t, T); }
double glide_get_pVapA_from_t(const TPF_EOS_SAT_GLIDE* s, double T) { return floored(s->p_vap_from_t, T); }
double glide_get_rhoLiq_from_t(const TPF_EOS_SAT_GLIDE* s, double T) {
    const double rho = floored(s->rho_liq_from_t, T);
    return s->own_density ? ownDensity(s, T, floored(s->p_liq_from_t, T), rho) : rho;
}
double glide_get_rhoVap_from_t(const TPF_EOS_SAT_GLIDE* s, double T) {
    const double rho = floored(s->rho_vap_from_t, T);
    return s->own_density ? ownDensity(s, T, floored(s->p_vap_from_t, T), rho) : rho;
}
double glide_get_aPv_from_t(const TPF_EOS_SAT_GLIDE* s, double T) { return line(s->a_pv, T); }
double glide_get_bPv_from_t(const TPF_EOS_SAT_GLIDE* s, double T) { return line(s->b_pv, T); }
double glide_get_daPvdt_from_t(const TPF_EOS_SAT_GLIDE* s, double T) { return lineSlope(s->a_pv, T); }
double glide_get_dbPvdt_from_t(const TPF_EOS_SAT_GLIDE* s, double T) { return lineSlope(s->b_pv, T); }
double glide_get_drhodtVap_from_t(const TPF_EOS_SAT_GLIDE* s, double T) {
    return ownDensitySlope(s, s->rho_vap_from_t, s->p_vap_from_t, T);
}

// ---- glide, clamped ----
double tpf_eos_sat_glide_get_tLiqK_from_p(const TPF_EOS_SAT_GLIDE* s, double p) {
    return glide_get_tLiqK_from_p(s, clampP(s, p));
}
double tpf_eos_sat_glide_get_tVapK_from_p(const TPF_EOS_SAT_GLIDE* s, double p) {
    return glide_get_tVapK_from_p(s, clampP(s, p));
}
double tpf_eos_sat_glide_get_rhoLiq_from_p(const TPF_EOS_SAT_GLIDE* s, double p) {
    return glide_get_rhoLiq_from_p(s, clampP(s, p));
}
double tpf_eos_sat_glide_get_rhoVap_from_p(const TPF_EOS_SAT_GLIDE* s, double p) {
    return glide_get_rhoVap_from_p(s, clampP(s, p));
}
double tpf_eos_sat_glide_get_pLiqA_from_t(const TPF_EOS_SAT_GLIDE* s, double T) {
    return glide_get_pLiqA_from_t(s, clampT(s, T));
}
double tpf_eos_sat_glide_get_pVapA_from_t(const TPF_EOS_SAT_GLIDE* s, double T) {
    return glide_get_pVapA_from_t(s, clampT(s, T));
}
double tpf_eos_sat_glide_get_rhoLiq_from_t(const TPF_EOS_SAT_GLIDE* s, double T) {
    return glide_get_rhoLiq_from_t(s, clampT(s, T));
}
double tpf_eos_sat_glide_get_rhoVap_from_t(const TPF_EOS_SAT_GLIDE* s, double T) {
    return glide_get_rhoVap_from_t(s, clampT(s, T));
}
double tpf_eos_sat_glide_get_rho_from_t_at(const TPF_EOS_SAT_GLIDE* s, double T, int liquid, TPF_EOS_OWN_POINT* at) {
    T = clampT(s, T);
    const double rho = floored(liquid ? s->rho_liq_from_t : s->rho_vap_from_t, T);
    at->rho = 0.0;
    if (!s->own_density) return rho;
    return s->own_density(s->density_owner, T, floored(liquid ? s->p_liq_from_t : s->p_vap_from_t, T), rho, at);
}
double tpf_eos_sat_glide_get_aPv_from_t(const TPF_EOS_SAT_GLIDE* s, double T) {
    return glide_get_aPv_from_t(s, clampT(s, T));
}
double tpf_eos_sat_glide_get_bPv_from_t(const TPF_EOS_SAT_GLIDE* s, double T) {
    return glide_get_bPv_from_t(s, clampT(s, T));
}
double tpf_eos_sat_glide_get_daPvdt_from_t(const TPF_EOS_SAT_GLIDE* s, double T) {
    return glide_get_daPvdt_from_t(s, clampT(s, T));
}
double tpf_eos_sat_glide_get_dbPvdt_from_t(const TPF_EOS_SAT_GLIDE* s, double T) {
    return glide_get_dbPvdt_from_t(s, clampT(s, T));
}
double tpf_eos_sat_glide_get_drhodtVap_from_t(const TPF_EOS_SAT_GLIDE* s, double T) {
    return glide_get_drhodtVap_from_t(s, clampT(s, T));
}
double tpf_eos_sat_glide_get_drhodtLiq_from_t(const TPF_EOS_SAT_GLIDE* s, double T) {
    return ownDensitySlope(s, s->rho_liq_from_t, s->p_liq_from_t, clampT(s, T));
}
double tpf_eos_sat_glide_get_dtdpLiq_from_p(const TPF_EOS_SAT_GLIDE* s, double p) {
    p = clampP(s, p);
    if (!s->p_reads_invert_t) return slope(s->t_liq_from_p, p);
    const double T = endAtP(s, p, true, nullptr);
    return 1.0 / slope(branchAtP(s, p, true).p, T);
}
double tpf_eos_sat_glide_get_dpVapdt_from_t(const TPF_EOS_SAT_GLIDE* s, double T) {
    return slope(s->p_vap_from_t, clampT(s, T));
}

// ---- composite solves ----
void tpf_eos_sat_glide_from_p_opt(const TPF_EOS_SAT_GLIDE* s, double p, double* rhoVap, double* rhoLiq,
                                  double* T) {
    if (p >= s->p_branch_p) {
        *T = s->p_branch_t;
        *rhoVap = s->p_branch_rho;
        *rhoLiq = -1.0;
        return;
    }
    *T = (glide_get_tLiqK_from_p(s, p) + glide_get_tVapK_from_p(s, p)) / 2.0;
    *rhoVap = glide_get_rhoVap_from_t(s, *T);
    *rhoLiq = glide_get_rhoLiq_from_t(s, *T);
}

// Above the T branch: its upper values; returns true when so.
static bool aboveTBranch(const TPF_EOS_SAT_GLIDE* s, double T, double* rhoVap, double* rhoLiq, double* p) {
    if (T <= s->t_branch_t) return false;
    *p = s->t_branch_p;
    *rhoVap = s->t_branch_rho;
    *rhoLiq = -1.0;
    return true;
}

void tpf_eos_sat_glide_from_t_opt(const TPF_EOS_SAT_GLIDE* s, double T, double* rhoVap, double* rhoLiq,
                                  double* p) {
    if (aboveTBranch(s, T, rhoVap, rhoLiq, p)) return;
    *rhoVap = glide_get_rhoVap_from_t(s, T);
    *rhoLiq = glide_get_rhoLiq_from_t(s, T);
    *p = (glide_get_pVapA_from_t(s, T) + glide_get_pLiqA_from_t(s, T)) / 2.0;
}

void tpf_eos_sat_glide_from_tx_opt(const TPF_EOS_SAT_GLIDE* s, double T, double x, double* rhoVap,
                                   double* rhoLiq, double* p) {
    if (aboveTBranch(s, T, rhoVap, rhoLiq, p)) return;
    *rhoVap = glide_get_rhoVap_from_t(s, T);
    *rhoLiq = glide_get_rhoLiq_from_t(s, T);
    if (x <= 0.0) *p = glide_get_pLiqA_from_t(s, T);
    else if (x >= 1.0) *p = glide_get_pVapA_from_t(s, T);
    else *p = glide_get_bPv_from_t(s, T) + glide_get_aPv_from_t(s, T) * twoPhaseDensity(*rhoVap, *rhoLiq, x);
}

void tpf_eos_sat_glide_from_trho_opt(const TPF_EOS_SAT_GLIDE* s, double T, double rho, double* rhoVap,
                                     double* rhoLiq, double* p) {
    if (aboveTBranch(s, T, rhoVap, rhoLiq, p)) return;
    *rhoVap = glide_get_rhoVap_from_t(s, T);
    *rhoLiq = glide_get_rhoLiq_from_t(s, T);
    if (rho >= *rhoLiq) {
        *p = glide_get_pLiqA_from_t(s, T);
    } else if (rho <= *rhoVap) {
        *p = glide_get_pVapA_from_t(s, T);
    } else {
        *p = glide_get_bPv_from_t(s, T) + glide_get_aPv_from_t(s, T) * rho;
        *rhoVap = glide_get_rhoVap_from_p(s, *p);
        *rhoLiq = glide_get_rhoLiq_from_p(s, *p);
    }
}

// Both ends at p below the p branch's upper end: temperatures and densities.
static void endsAtP(const TPF_EOS_SAT_GLIDE* s, double p, double* tV, double* tL, double* rhoV, double* rhoL) {
    if (s->p_reads_invert_t) {
        *tV = endAtP(s, p, false, rhoV);
        *tL = endAtP(s, p, true, rhoL);
        return;
    }
    *tV = glide_get_tVapK_from_p(s, p);
    *tL = glide_get_tLiqK_from_p(s, p);
    *rhoV = glide_get_rhoVap_from_p(s, p);
    *rhoL = glide_get_rhoLiq_from_p(s, p);
}

// A state of quality x whose temperature *T on the line lies beyond the end
// of the glide at p, below the cricondentherm's pressure (where each end
// lies on its own branch by temperature): its density, between the
// saturated densities read by pressure, may lie outside the curve's own
// saturated densities at *T (quality 1 - 1e-6 next to the dew end), which
// the entries by (T, rho) answer with a saturated pressure at *T, not p.  The state becomes the one
// of quality x between the nearer of each pair of saturated densities whose
// line pressure is p (for x next to 0 or 1 the line's own end): secant
// steps from the end and *T, none where the state already lies inside both.
// False where they do not settle, the state as it was.
static bool onLineBeyondEnd(const TPF_EOS_SAT_GLIDE* s, double p, double x, double tL, double tV, double* T,
                            double* rhoVap, double* rhoLiq) {
    const double rvP = *rhoVap, rlP = *rhoLiq;
    const auto away = [&](double t, double* rv, double* rl) {
        *rv = std::fmax(glide_get_rhoVap_from_t(s, t), rvP);
        *rl = std::fmin(glide_get_rhoLiq_from_t(s, t), rlP);
        return p - linePressure(s, t, twoPhaseDensity(*rv, *rl, x));
    };
    double rv, rl, t0 = *T > tV ? std::fmax(tL, tV) : std::fmin(tL, tV), g0 = away(t0, &rv, &rl);
    double t1 = *T, g1 = away(t1, &rv, &rl);
    for (int i = 0; i < 30 && g1 != 0.0 && g1 != g0; ++i) {
        const double t2 = t1 - g1 * (t1 - t0) / (g1 - g0);
        t0 = t1;
        g0 = g1;
        t1 = t2;
        g1 = away(t1, &rv, &rl);
        if (std::fabs(t1 - t0) <= 1e-12 * t1) break;
    }
    if (!(std::fabs(g1) <= 1e-9 * p) || !(rl > rv)) return false;
    *T = t1;
    *rhoVap = rv;
    *rhoLiq = rl;
    return true;
}

// A state at density rho whose line temperature *T lies beyond the ends lo
// and hi at p but off the curve by temperature there (the entries by (T,
// rho) would answer a saturated pressure at *T, not p): the nearer end,
// where its line pressure lies within kLineEnds of p, as a state next to
// that end of a narrow glide.
static void nearerEndOffCurve(const TPF_EOS_SAT_GLIDE* s, double p, double rho, double lo, double hi, double* T) {
    const double end = *T > hi ? hi : lo;
    if (std::fabs(p - linePressure(s, end, rho)) <= kLineEnds * p) *T = end;
}

// Above the p branch: its upper values; returns true when so.
static bool abovePBranch(const TPF_EOS_SAT_GLIDE* s, double p, double* rhoVap, double* rhoLiq, double* T) {
    if (p < s->p_branch_p) return false;
    *T = s->p_branch_t;
    *rhoVap = s->p_branch_rho;
    *rhoLiq = -1.0;
    return true;
}

void tpf_eos_sat_glide_sat_from_px(const TPF_EOS_SAT_GLIDE* s, double p, double x, double* rhoVap,
                                   double* rhoLiq, double* T) {
    if (abovePBranch(s, p, rhoVap, rhoLiq, T)) return;
    double tV, tL;
    endsAtP(s, p, &tV, &tL, rhoVap, rhoLiq);
    if (x <= 0.0) {
        *T = tL;
    } else if (x >= 1.0) {
        *T = tV;
    } else {
        const double rho = twoPhaseDensity(*rhoVap, *rhoLiq, x);
        *T = lineTemperature(s, p, rho, x * tV + (1.0 - x) * tL, tL, tV);
        const double lo = std::fmin(tL, tV), hi = std::fmax(tL, tV);
        if (!(*T < lo || *T > hi)) return;
        if (p <= s->t_branch_p && onLineBeyondEnd(s, p, x, tL, tV, T, rhoVap, rhoLiq)) return;
        nearerEndOffCurve(s, p, rho, lo, hi, T);
    }
}

void tpf_eos_sat_glide_from_prho(const TPF_EOS_SAT_GLIDE* s, double p, double rho, double* rhoVap,
                                 double* rhoLiq, double* T) {
    if (abovePBranch(s, p, rhoVap, rhoLiq, T)) return;
    double tV, tL, rv, rl;
    endsAtP(s, p, &tV, &tL, &rv, &rl);
    if (rho >= rl) {
        *T = tL;
    } else if (rho <= rv) {
        *T = tV;
    } else {
        const double x = rv * (rl - rho) / (rho * (rl - rv));
        *T = lineTemperature(s, p, rho, x * tV + (1.0 - x) * tL, tL, tV);
        const double lo = std::fmin(tL, tV), hi = std::fmax(tL, tV);
        if ((*T < lo || *T > hi) &&
            !(rho >= glide_get_rhoVap_from_t(s, *T) && rho <= glide_get_rhoLiq_from_t(s, *T)))
            nearerEndOffCurve(s, p, rho, lo, hi, T);
        // No root on the glide (the line's ends do not enclose p): the end
        // whose pressure lies nearer.
        if (std::isnan(*T)) {
            *T = std::fabs(p - linePressure(s, tL, rho)) <= std::fabs(p - linePressure(s, tV, rho)) ? tL : tV;
        }
    }
    *rhoVap = glide_get_rhoVap_from_t(s, *T);
    *rhoLiq = glide_get_rhoLiq_from_t(s, *T);
}

// ---- spline initialisers ----
int tpf_eos_sat_glide_init_pressure_driven_splines(TPF_EOS_SAT_GLIDE* s, int n, const double* p,
                                                   const double* tLiq, const double* tVap,
                                                   const double* rhoLiq, const double* rhoVap) {
    s->t_liq_from_p = zel_init_Akima_cubic_spline(n, p, tLiq, "(liquid) tSatK=f(pSatA)");
    s->t_vap_from_p = zel_init_Akima_cubic_spline(n, p, tVap, "(vapor) tSatK=f(pSatA)");
    s->rho_liq_from_p = zel_init_Akima_cubic_spline(n, p, rhoLiq, "(liquid) rhoSat=f(pSatA)");
    s->rho_vap_from_p = zel_init_Akima_cubic_spline(n, p, rhoVap, "(vapor) rhoSat=f(pSatA)");
    return (s->t_liq_from_p < 0 || s->t_vap_from_p < 0 || s->rho_liq_from_p < 0 || s->rho_vap_from_p < 0) ? 2 : 0;
}

int tpf_eos_sat_glide_init_temperature_driven_splines(TPF_EOS_SAT_GLIDE* s, int n, const double* T,
                                                      const double* pLiq, const double* pVap,
                                                      const double* rhoLiq, const double* rhoVap) {
    s->p_liq_from_t = zel_init_Akima_cubic_spline(n, T, pLiq, "(liquid) pSatA=f(tSatK)");
    s->p_vap_from_t = zel_init_Akima_cubic_spline(n, T, pVap, "(vapor) pSatA=f(tSatK)");
    s->rho_liq_from_t = zel_init_Akima_cubic_spline(n, T, rhoLiq, "(liquid) rhoSat=f(tSatK)");
    s->rho_vap_from_t = zel_init_Akima_cubic_spline(n, T, rhoVap, "(vapor) rhoSat=f(tSatK)");
    return (s->p_liq_from_t < 0 || s->p_vap_from_t < 0 || s->rho_liq_from_t < 0 || s->rho_vap_from_t < 0) ? 2 : 0;
}

int tpf_eos_sat_glide_init_glide_splines(TPF_EOS_SAT_GLIDE* s, int n, const double* T, const double* pLiq,
                                         const double* pVap, const double* rhoLiq, const double* rhoVap) {
    const size_t count = static_cast<size_t>(n > 0 ? n : 1);
    auto* a = static_cast<double*>(std::malloc(count * sizeof(double)));
    auto* b = static_cast<double*>(std::malloc(count * sizeof(double)));
    if (!a || !b) {
        std::free(a);
        std::free(b);
        zelfprintf(stderr, "\nMemory error while creating saturation data!");
        return 2;
    }
    for (int i = 0; i < n; ++i) {
        if (std::fabs(rhoLiq[i] - rhoVap[i]) < 1e-15) {
            a[i] = 0.0;
            b[i] = (pLiq[i] + pVap[i]) / 2.0;
        } else {
            a[i] = (pLiq[i] - pVap[i]) / (rhoLiq[i] - rhoVap[i]);
            b[i] = pVap[i] - a[i] * rhoVap[i];
        }
    }
    const int32_t count32 = n, natural = 1, linear = 1;
    const double zero = 0.0;
    s->a_pv = splinit_(&count32, T, a, &natural, &zero, &natural, &zero, &linear, &linear);
    s->b_pv = splinit_(&count32, T, b, &natural, &zero, &natural, &zero, &linear, &linear);
    std::free(a);
    std::free(b);
    return 0;
}

}  // extern "C"

// Flashes of the two-phase media: the (p, s) and (p, h) Newton solvers with
// their caller-owned memo, and the one-dimensional inversions by kind.
#include <algorithm>
#include <cmath>
#include <limits>

#include "linalg/denselu.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_inverse.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_eos_mbwr.h"
#include "twophase/tpf_eos_mbwr_sat.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_peng_robinson.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

// Every entry by fluid index finds its medium here: a refused one stops.
TPF_MEDIA* Medium(const int* fluid) { return tpf_get_initialised_medium(*fluid); }

// The given property of a flash: entropy or enthalpy.
enum class Given { S, H };

struct Flash {
    Given given;
    TPF_MEDIA* m;
    int* fluid;
    double p, y;  // pressure and the given property
};

// The critical pressure of the equation the medium carries (Pa), the one its
// saturation lookup ends at.  The medium's own figure may differ: R236EA on
// R134A's equation (code 77777) keeps R236EA's 3.502 MPa while its curve
// runs on to 3.855 MPa, and states on that stretch of the curve were taken
// for supercritical ones.
double CriticalPressure(const Flash& f) {
    double pc = 0.0, vc = 0.0, Tc = 0.0;
    tpf_crit_(&pc, &vc, &Tc, f.fluid);
    return pc > 0.0 ? pc : f.m->p_crit * 1000.0;
}

// The given property at both ends of the saturation at T: entropy, or
// enthalpy u + p v at the flash's pressure.
void Ends(const Flash& f, double T, double* vV, double* vL, double* yV, double* yL) {
    if (f.given == Given::S) {
        *yV = tpf_unchecked::s(vV, &T, f.fluid);
        *yL = tpf_unchecked::s(vL, &T, f.fluid);
    } else {
        *yV = tpf_unchecked::u(vV, &T, f.fluid) + f.p * *vV;
        *yL = tpf_unchecked::u(vL, &T, f.fluid) + f.p * *vL;
    }
}

// The given property at a mixture's own saturated end of density rho at T
// (volume v = 1/rho), from the state where the density's solve last
// evaluated the equation (its value there: the ideal part, u0 the ideal
// energy at T, and the residual part from the solve's pass; the equation's
// value at that density where the solve ran at the lookup's top temperature
// below T): the property's
// expansion to second order in the density there ((du/drho)_T = (p - T
// (dp/dT)_rho) / rho^2, (ds/drho)_T = -(dp/dT)_rho / rho^2, and their
// slopes), where the next order, taken as ten times the second order's term
// times the density's relative step, lies below the property's rounding;
// else (a liquid's steep slopes, a spline's value far from the root, or
// none) the equation's value at rho.
double OwnEnd(const Flash& f, const TPF_EOS_SAT_GLIDE* g, double T, double rho, double v, const TPF_EOS_OWN_POINT& at,
              double u0) {
    double r0 = at.rho;
    const bool atT = T <= g->t_branch_t;
    const double d = rho - r0;
    if (r0 > 0.0 && std::fabs(d) <= 1e-5 * rho) {
        const double r2 = r0 * r0, r3 = r2 * r0;
        double y0, y1, y2;
        if (f.given == Given::S) {
            y0 = atT ? f.m->s_offset + mix_ideal_s0_(f.m, T, r0) + at.sr : tpf_unchecked::s_2(&r0, &T, f.fluid);
            y1 = -at.dpdt / r2;
            y2 = -at.d2pdtdrho / r2 + 2.0 * at.dpdt / r3;
        } else {
            const double w = at.p - T * at.dpdt;
            y0 = atT ? f.m->h_offset + u0 + at.ur : tpf_unchecked::u_2(&r0, &T, f.fluid);
            y1 = w / r2;
            y2 = (at.dpdrho - T * at.d2pdtdrho) / r2 - 2.0 * w / r3;
        }
        const double second = 0.5 * d * d * y2, y = y0 + d * y1 + second;
        if (10.0 * std::fabs(second * d / r0) <= 2e-16 * std::fabs(y)) return f.given == Given::S ? y : y + f.p * v;
    }
    if (f.given == Given::S) return tpf_unchecked::s(&v, &T, f.fluid);
    return tpf_unchecked::u(&v, &T, f.fluid) + f.p * v;
}

// The given property of a mixture's two-phase state at T on the glide at the
// flash's pressure (its quality from the density of the two-phase line
// there), less the given value; the saturated volumes and end values at T.
// Given `dense`, the same condition as a difference of densities: the
// density of the two-phase state with the given property between the ends
// at T less the two-phase line's density at the flash's pressure, of the
// residual's sign.  At a fixed pressure the line's density runs nearly
// linearly in T from the bubble to the dew end while the quality, linear in
// the volume, follows its reciprocal (R32/R125 50/50 at 250 K, quality 0.3:
// the residual stays within 3 % of its bubble end's value over the first
// 50 % of the glide), and the densities' difference is the better function
// to interpolate.  NaN where it says nothing: the given value beyond the
// end values at T, or the sign unlike the residual's; and for a blend, whose
// flash keeps the residual's own steps.
double GlideResidual(const Flash& f, const TPF_EOS_SAT_GLIDE* g, double T, double* vV, double* vL, double* yV,
                     double* yL, double* dense = nullptr) {
    if (g->own_density) {
        // Each end's value where its density was found, before the other
        // end's solve moves the equation's memo.
        TPF_EOS_OWN_POINT at;
        const double u0 = f.given == Given::H ? mix_ideal_u0_(f.m, T) : 0.0;
        const double rV = tpf_eos_sat_glide_get_rho_from_t_at(g, T, 0, &at);
        *vV = 1.0 / rV;
        *yV = OwnEnd(f, g, T, rV, *vV, at, u0);
        const double rL = tpf_eos_sat_glide_get_rho_from_t_at(g, T, 1, &at);
        *vL = 1.0 / rL;
        *yL = OwnEnd(f, g, T, rL, *vL, at, u0);
    } else {
        *vV = 1.0 / tpf_eos_sat_glide_get_rhoVap_from_t(g, T);
        *vL = 1.0 / tpf_eos_sat_glide_get_rhoLiq_from_t(g, T);
    }
    const double a = tpf_eos_sat_glide_get_aPv_from_t(g, T), pb = f.p - tpf_eos_sat_glide_get_bPv_from_t(g, T);
    const double v = a / pb;
    const double q = std::clamp((v - *vL) / (*vV - *vL), 0.0, 1.0);
    if (!g->own_density) Ends(f, T, vV, vL, yV, yL);
    const double r = *yL + q * (*yV - *yL) - f.y;
    if (dense) *dense = std::numeric_limits<double>::quiet_NaN();
    if (dense && f.m->eos_kind == 6) {
        const double qy = (f.y - *yL) / (*yV - *yL), d = 1.0 / (*vL + qy * (*vV - *vL)) - pb / a;
        const bool like = r < 0.0 ? d < 0.0 : r > 0.0 ? d > 0.0 : d == 0.0;
        *dense = qy >= 0.0 && qy <= 1.0 && v > 0.0 && like ? d : std::numeric_limits<double>::quiet_NaN();
    }
    return r;
}

// The glide lookup of a mixture or a pseudo-pure blend.
const TPF_EOS_SAT_GLIDE* GlideOf(const TPF_MEDIA* m) {
    return m->eos_kind == 6 ? m->mixture_data->glide : m->eos_helmholtz->glide;
}

bool IsBlend(const TPF_MEDIA* m) { return m->eos_kind == 3 && m->n_constituents >= 2; }

// The bubble (or dew) temperature at p on the lookup's curve by temperature,
// whose pressure, saturated densities and two-phase line the flash reads at
// it.  A blend's given curve by pressure agrees with it only to about 3e-6
// T (R410A's bubble temperature at its bubble pressure at 205 K: 204.99947
// K), which put its saturated liquid a little inside the glide.  (A
// mixture's lookup is read as it stands.)
double EndTemperature(const TPF_MEDIA* m, const TPF_EOS_SAT_GLIDE* g, double p, bool bubble) {
    double T = bubble ? tpf_eos_sat_glide_get_tLiqK_from_p(g, p) : tpf_eos_sat_glide_get_tVapK_from_p(g, p);
    if (!IsBlend(m) || g->p_reads_invert_t || !(T > 0.0) || T >= g->t_branch_t) return T;
    const auto P = [g, bubble](double t) {
        return bubble ? tpf_eos_sat_glide_get_pLiqA_from_t(g, t) : tpf_eos_sat_glide_get_pVapA_from_t(g, t);
    };
    for (int i = 0; i < 20; ++i) {
        const double h = 1e-6 * T, d = (P(T + h) - P(T - h)) / (2.0 * h);
        if (!(d > 0.0)) break;
        const double dT = (P(T) - p) / d;
        if (!(std::fabs(dT) < 1e-3 * T)) break;
        T -= dT;
        if (std::fabs(dT) <= 1e-13 * T) break;
    }
    return T;
}

// A mixture's saturation at the flash's pressure: the temperature runs along
// the glide from the bubble point to the dew point, and the state's entropy
// and enthalpy with it.  The temperature whose two-phase state has the given
// property (the bubble or dew temperature beyond the ends), with the
// saturated volumes and end values there, the enthalpy taken as u + p v at
// the given p as the flash's interpolation takes it.  The middle of the glide
// that the pressure alone gives is no such state (a dew state of 1 % N2 in
// propane at 191.8 K, 12 kPa, whose bubble point lies far below t_min, came
// back from (p, s) at 95.9 K), nor is the solve of `tpf_sat4_p_`, whose
// enthalpies take each phase's own pressure (a 1 % N2/C3H8 state of quality
// 0.02 at 150 K came back from (p, h) 0.58 K off).
void GlideSaturation(const Flash& f, double* vV, double* vL, double* Ts, double* yV, double* yL) {
    const TPF_EOS_SAT_GLIDE* g = GlideOf(f.m);
    // The bubble end at t_min where the bubble point at p lies below it.
    const double tBubble = EndTemperature(f.m, g, f.p, true);
    double lo = std::max(tBubble, f.m->t_min);
    double hi = EndTemperature(f.m, g, f.p, false);
    // Near-azeotropic mixtures (R32/R125 from 90 % R32) have a glide below
    // what the curve's branches resolve (1e-7 of the pressure against their
    // 1e-5), and the bubble end may come out above the dew end: each end is
    // then its own saturated state, the states between them read at the
    // bubble end (the bubble liquid at 208.1 K of 95 % came back at its dew
    // temperature, 6e-4 K off).
    if (tBubble > hi && hi >= f.m->t_min) {
        // (The two-phase line between such ends says nothing: its ends are
        // compared directly.)
        GlideResidual(f, g, hi, vV, vL, yV, yL);
        if (f.y >= *yV - 1e-11 * std::fabs(*yV - *yL)) {
            *Ts = hi;
            return;
        }
        GlideResidual(f, g, lo, vV, vL, yV, yL);
        *Ts = lo;
        return;
    }
    if (!(lo < hi)) lo = hi;
    // The dew end first, within the rounding of a state made there: where
    // the bubble end is held at t_min, the two-phase line at t_min (a spline
    // through its ends at a few hundred temperatures) does not resolve the
    // pressure a dew state just above t_min lies above the dew pressure
    // there (1 % N2 in propane 1e-9 T above t_min: 2e-11 Pa at 6.5e-4 Pa),
    // and such a state read as the end at t_min.
    double dHi, dLo;
    double rHi = GlideResidual(f, g, hi, vV, vL, yV, yL, &dHi);
    if (rHi <= 1e-11 * std::fabs(*yV - *yL)) {
        *Ts = hi;
        return;
    }
    double rLo = GlideResidual(f, g, lo, vV, vL, yV, yL, &dLo);
    if (rLo >= 0.0 || lo == hi) {
        *Ts = lo;
        return;
    }
    // Regula falsi (Anderson-Bjoerck) on the bracket: the property rises
    // with the temperature along the glide.  A mixture's step interpolates
    // the densities' difference where both ends have one; the residual's
    // own step where it lies within 1e-13 T of the last point, as before
    // (the residual may lie flat within a rounding of the glide's span over
    // a stretch at an end, where the line's quality is held at 0 or 1: the
    // densities' difference would go on along it).  Where both steps lie
    // that near, the last point is the root, its values at hand.
    double T = hi;
    if (!(hi - lo > 1e-12 * hi)) GlideResidual(f, g, hi, vV, vL, yV, yL);  // the values at T
    const bool endNear = std::fmin(rHi, -rLo) <= 1e-6 * (rHi - rLo);
    for (int it = 0, side = 0; it < 100 && hi - lo > 1e-12 * hi; ++it) {
        const double last = T;
        const bool dense = !endNear && std::isfinite(dLo) && std::isfinite(dHi);
        T = dense ? (lo * dHi - hi * dLo) / (dHi - dLo) : (lo * rHi - hi * rLo) / (rHi - rLo);
        if (dense && it > 0 && std::fabs(T - last) <= 1e-13 * last) {
            T = last;
            break;
        }
        double d;
        const double r = GlideResidual(f, g, T, vV, vL, yV, yL, &d);
        if (r == 0.0 || std::fabs(T - last) <= 1e-13 * T) break;
        // The end kept a second time is scaled by 1 - r / r(the end replaced).
        if (r < 0.0) {
            if (side == -1) {
                const double k = 1.0 - r / rLo, kd = 1.0 - d / dLo;
                rHi *= k > 0.0 ? k : 0.5;
                dHi *= kd > 0.0 ? kd : 0.5;
            }
            lo = T;
            rLo = r;
            dLo = d;
            side = -1;
        } else {
            if (side == 1) {
                const double k = 1.0 - r / rHi, kd = 1.0 - d / dHi;
                rLo *= k > 0.0 ? k : 0.5;
                dLo *= kd > 0.0 ? kd : 0.5;
            }
            hi = T;
            rHi = r;
            dHi = d;
            side = 1;
        }
    }
    *Ts = T;  // the volumes and end values are those of the last step, at T
}

// Saturation at the flash's pressure with the given property at both ends;
// false above the critical pressure.
bool Saturation(const Flash& f, double* vV, double* vL, double* Ts, double* yV, double* yL) {
    if (f.p > CriticalPressure(f)) return false;
    double p = f.p;
    // A blend's curve has a glide too, given with it: its entropy and
    // enthalpy at the ends of the glide at p, not at the middle of the glide
    // (R407C's vapour 1 % below its dew pressure at 300 K came back from
    // (p, s) at 296.87 K), nor from the curve by pressure (its saturated
    // states came back from (p, h) up to 8e-4 K off).
    if (f.m->eos_kind == 6 || IsBlend(f.m)) {
        if (p >= GlideOf(f.m)->p_branch_p) return false;
        GlideSaturation(f, vV, vL, Ts, yV, yL);
        return true;
    }
    if (f.given == Given::S) {
        tpf_dpdtsat_of_medium(f.m, &p, vV, vL, Ts);
        if (*vL <= 0.0) return false;
        *yV = tpf_unchecked::s(vV, Ts, f.fluid);
        *yL = tpf_unchecked::s(vL, Ts, f.fluid);
    } else {
        double h = f.y, rhoV, rhoL;
        tpf_sat4_p_(f.m, &p, &h, &rhoV, &rhoL, Ts);
        if (rhoL <= 0.0) return false;
        *vV = 1.0 / rhoV;
        *vL = 1.0 / rhoL;
        *yV = tpf_unchecked::u_2(&rhoV, Ts, f.fluid) + p * *vV;
        *yL = tpf_unchecked::u_2(&rhoL, Ts, f.fluid) + p * *vL;
    }
    return true;
}

// How far beyond a saturated end the given property may lie and still be
// that end.  A mixture's saturated ends lie on its lookup's curve: a state
// made on the curve and read back at its pressure lands a rounding of T
// beside its end, and within 1e-11 of the glide's span in the given property
// it is the saturated state rather than the start of a Newton iteration on
// the equation (whose liquid pressure there resolves no better than its
// bulk modulus times a rounding of the density).  A pure fluid's saturated
// states are its equation's, which the iteration keeps.
double EndRounding(const Flash& f, double yV, double yL) {
    return f.m->eos_kind == 6 ? 1e-11 * std::fabs(yV - yL) : 0.0;
}

// The two-phase volume for the given property between the saturated ends.
double TwoPhaseVolume(const Flash& f, double vV, double vL, double yV, double yL) {
    return vL + (vV - vL) * std::clamp((f.y - yL) / (yV - yL), 0.0, 1.0);
}

// Fresh start: the saturated or interpolated state, or the supercritical
// start. True when it is already the two-phase result.
bool FreshStart(const Flash& f, double* v, double* T) {
    double vV, vL, Ts, yV, yL;
    if (Saturation(f, &vV, &vL, &Ts, &yV, &yL)) {
        *T = Ts;
        const double tol = EndRounding(f, yV, yL);
        if (f.y < yL - tol) {
            *v = vL;
        } else if (f.y > yV + tol) {
            *v = vV;
        } else {
            *v = TwoPhaseVolume(f, vV, vL, yV, yL);
            return true;
        }
        return false;
    }
    const TPF_MEDIA* m = f.m;
    *v = 0.5 / (m->rho_crit * m->molar_mass_g);
    *T = m->t_crit + 10.0 < m->t_max ? m->t_crit + 10.0 : m->t_max;
    return false;
}

// The start moved onto its side of the saturation curve; true when the
// given property lies between the saturated values (v, T then the result).
bool CheckStart(const Flash& f, double* v, double* T) {
    double vV, vL, Ts, yV, yL;
    if (!Saturation(f, &vV, &vL, &Ts, &yV, &yL)) return false;
    const double tol = EndRounding(f, yV, yL);
    if (f.y > yV + tol) {
        if (*v < vV) {
            *v = vV;
            *T = Ts;
        }
    } else if (f.y < yL - tol) {
        if (*v > vL) {
            *v = vL;
            *T = Ts;
        }
    } else {
        *T = Ts;
        *v = TwoPhaseVolume(f, vV, vL, yV, yL);
        return true;
    }
    return false;
}

double Limited(double d, double x) {
    if (d > x) return x;
    if (d < -0.5 * x) return -0.5 * x;
    return d;
}

void RequireOnePhase(const Flash& f, double v, double T);

// The volume below which the medium's equation is no equation of state: the
// Peng-Robinson cubic's pole, where the translated volume reaches the
// covolume (below it the pressure turns negative and the entropy's
// logarithm has a negative argument).  The highest density of its table may
// lie beyond (R32's, 1429 kg/m3, against a pole at 1324 kg/m3), so that the
// volume floor does not keep a Newton step off it.  0 for the other kinds.
double VolumePole(const TPF_MEDIA* m) {
    if (m->eos_kind != 5 || !m->eos_pr || !m->eos_pr->data) return 0.0;
    return m->eos_pr->data->covolume - m->eos_pr->data->volume_shift;
}

// Newton on (T, v): 100 steps for (p, s), 50 for (p, h).  A step that would
// pass the equation's pole goes half the way from its volume to the pole
// (the first step of a compressed Peng-Robinson liquid from the saturated
// liquid at the flash's pressure did, and the iteration went on in NaN).
void Newton(const Flash& f, double* v, double* T) {
    const TPF_MEDIA* m = f.m;
    const double vMin = tpf_volume_floor(m);
    const double vPole = VolumePole(m);
    const int maxIter = f.given == Given::S ? 100 : 50;
    for (int it = 0; it < maxIter; ++it) {
        const double dpdv = tpf_unchecked::dpdv(v, T, f.fluid), dpdt = tpf_unchecked::dpdt(v, T, f.fluid);
        const double cv = tpf_unchecked::dudt(v, T, f.fluid), pc = tpf_unchecked::p(v, T, f.fluid);
        double a[4], b[2], x[2] = {0.0, 0.0};
        if (f.given == Given::S) {
            a[0] = cv / *T;
            a[2] = dpdt;
            b[0] = f.y - tpf_unchecked::s(v, T, f.fluid);
        } else {
            a[0] = cv + *v * dpdt;
            a[2] = *T * dpdt + *v * dpdv;
            b[0] = f.y - tpf_unchecked::h(v, T, f.fluid);
        }
        a[1] = dpdt;
        a[3] = dpdv;
        b[1] = f.p - pc;
        int n = 2;
        matsol_(&n, a, b, x);
        const double dT = Limited(x[0], *T);
        double dv = Limited(x[1], *v);
        if (*v + dv <= vPole) dv = 0.5 * (vPole - *v);
        double rv = dv / *v, rT = dT / *T;
        *v += dv;
        *T += dT;
        if (*v <= vMin) *v = vMin;
        if (*T >= m->t_max) *T = m->t_max;
        if (f.given == Given::H) {
            rv = dv / *v;
            rT = dT / *T;
        }
        if (std::fabs(rT) <= 1e-14 && std::fabs(rv) <= 1e-14) break;
    }
    RequireOnePhase(f, *v, *T);
}

// The saturated volumes at T from the medium's lookup, without the
// iteration that converges them (within 1e-2 down to the lowest
// temperature); false where the lookup has none.
bool LookupVolumes(const Flash& f, double T, double* vV, double* vL) {
    double ps = 0.0;
    switch (f.m->eos_kind) {
        case 1: mbwrx_sat_from_tx_opt(f.m->eos_mbwr, T, 0.0, vV, vL, &ps); break;
        case 5: peng_robinson_sat_from_tx_opt(f.m->eos_pr, T, 0.0, vV, vL, &ps); break;
        case 3:
        case 6: {
            const TPF_EOS_SAT_GLIDE* g = f.m->eos_kind == 3 ? f.m->eos_helmholtz->glide : f.m->mixture_data->glide;
            if (T >= g->t_branch_t) return false;
            *vV = 1.0 / tpf_eos_sat_glide_get_rhoVap_from_t(g, T);
            *vL = 1.0 / tpf_eos_sat_glide_get_rhoLiq_from_t(g, T);
            break;
        }
        default: return false;
    }
    return *vL > 0.0 && *vV > *vL;
}

// The Newton iteration runs beside the saturation curve, on the side the
// given property lies; it may still end on a root of the equation of state
// inside the two-phase region, where an isotherm rises or lies beside its
// saturated states (R32/R125 5 %: the bubble liquid at 192.54 K came back at
// 262.55 K, v = 1.6e-3 m3/kg, 15 kPa on the unstable part of that isotherm).
// Such a root is no state of the medium: the flash stops rather than answer
// it.  Inside means a rising isotherm (away from the critical point, where
// it is flat), or (below 0.99 Tc, where the converged saturated volumes
// resolve better than 1e-3) a volume more than 1e-3 beyond the saturated
// liquid's and short of the saturated vapour's; the lookup screens, so that
// only a volume 1e-2 inside by it costs the converged saturation.
void RequireOnePhase(const Flash& f, double v, double T) {
    if (!(v > 0.0) || !(T >= f.m->t_min) || !(T < f.m->t_max)) return;  // left to the range check
    double pc = 0.0, vc = 0.0, Tc = 0.0;
    tpf_crit_(&pc, &vc, &Tc, f.fluid);
    const bool rising = tpf_unchecked::dpdv(&v, &T, f.fluid) > 0.0 && std::fabs(T - Tc) > 1e-6 * Tc;
    bool inside = false;
    double vV = 0.0, vL = 0.0;
    if (!rising && T < 0.99 * Tc && LookupVolumes(f, T, &vV, &vL) && v > 1.01 * vL && v < 0.99 * vV) {
        double rhoV = 0.0, rhoL = 0.0, ps = 0.0;
        tpf_sat3_t_(&T, &rhoV, &rhoL, &ps, f.fluid);
        inside = rhoL > 0.0 && rhoV > 0.0 && v > (1.0 + 1e-3) / rhoL && v < (1.0 - 1e-3) / rhoV;
    }
    if (!rising && !inside) return;
    const bool entropy = f.given == Given::S;
    zelfprintf(stderr,
               "\nTwo-phase fluid %d (%s): the flash for p = %g Pa and %s = %g %s found no state of one phase: its "
               "iteration ended inside the two-phase region at T = %g K, v = %g m3/kg.",
               *f.fluid, f.m->name, f.p, entropy ? "s" : "h", f.y, entropy ? "J/(kg K)" : "J/kg", T, v);
    ZelExit(1);
}

// The Newton step at (v, T) towards the given pair, without limits.
void Step(const Flash& f, double v, double T, double* dv, double* dT) {
    const double dpdv = tpf_unchecked::dpdv(&v, &T, f.fluid), dpdt = tpf_unchecked::dpdt(&v, &T, f.fluid);
    const double cv = tpf_unchecked::dudt(&v, &T, f.fluid), pc = tpf_unchecked::p(&v, &T, f.fluid);
    double a[4], b[2], x[2] = {0.0, 0.0};
    if (f.given == Given::S) {
        a[0] = cv / T;
        a[2] = dpdt;
        b[0] = f.y - tpf_unchecked::s(&v, &T, f.fluid);
    } else {
        a[0] = cv + v * dpdt;
        a[2] = T * dpdt + v * dpdv;
        b[0] = f.y - tpf_unchecked::h(&v, &T, f.fluid);
    }
    a[1] = dpdt;
    a[3] = dpdv;
    b[1] = f.p - pc;
    int n = 2;
    matsol_(&n, a, b, x);
    *dT = x[0];
    *dv = x[1];
}

// Rounding allowed at the temperature bounds.
constexpr double kRounding = 1e-9;

// What a pressure computed on the liquid side resolves: its terms are of the
// order of rho R T and cancel down to the saturation pressure, which at the
// lowest temperature of many media lies ten to twelve orders of magnitude
// below them (C5H10 at 179.7 K: the equation's pressure at the saturated
// liquid, 8.916390948 Pa, against 8.916391286 Pa on its saturation curve).
constexpr double kLiquidPressureResolution = 1e-11;

// The saturation pressures at t_min of the bubble and the dew end; one
// pressure for a medium without glide.
void PressuresAtTmin(const Flash& f, double* pBubble, double* pDew) {
    TPF_MEDIA* m = f.m;
    const TPF_EOS_SAT_GLIDE* g = m->eos_kind == 6 ? m->mixture_data->glide
                                 : m->eos_kind == 3 && m->n_constituents >= 2 ? m->eos_helmholtz->glide
                                                                               : nullptr;
    if (g) {
        *pBubble = tpf_eos_sat_glide_get_pLiqA_from_t(g, m->t_min);
        *pDew = tpf_eos_sat_glide_get_pVapA_from_t(g, m->t_min);
        return;
    }
    double tMin = m->t_min, rhoV, rhoL;
    tpf_sat3_t_(&tMin, &rhoV, &rhoL, pBubble, f.fluid);
    *pDew = *pBubble;
}

// Whether the flash's state lies in the range of the medium's equation of
// state.  The Newton iteration stops at the volume floor (the guard's, so
// that a state inside its margin is answered as it is) and at t_max: a state
// left on one of them is inside only when the next step would not carry it
// beyond (the solution lies on the bound within rounding).  A two-phase
// state read below t_min is inside when its pressure is not below the
// saturation pressure at t_min of its own place in the glide (the bubble
// pressure at the liquid end, the dew pressure at the vapour end, linear in
// the given property between), within what a pressure computed on the
// liquid side resolves: the saturated liquid at t_min given as its own
// (p, h) or (p, s) lands a rounding below t_min.
bool Inside(const Flash& f, double v, double T, bool iterated) {
    const TPF_MEDIA* m = f.m;
    const double vFloor = tpf_volume_floor(m);
    const bool low = T < m->t_min * (1.0 - kRounding);
    if (!iterated) {
        if (T > m->t_max || v < vFloor) return false;
        if (!low) return true;
        double vV, vL, Ts, yV, yL, pBubble, pDew;
        if (!Saturation(f, &vV, &vL, &Ts, &yV, &yL)) return true;
        PressuresAtTmin(f, &pBubble, &pDew);
        const double w = yV > yL ? std::fmin(1.0, std::fmax(0.0, (f.y - yL) / (yV - yL))) : 0.0;
        const double pEnd = pBubble + w * (pDew - pBubble);
        const double resolved = kLiquidPressureResolution * m->specific_gas_constant * m->t_min / vL;
        return f.p >= pEnd - std::fmax(kRounding * pEnd, resolved);
    }
    if (low) return false;
    if (v > vFloor && T < m->t_max) return true;
    double dv, dT;
    Step(f, v, T, &dv, &dT);
    return v + dv >= vFloor * (1.0 - kRounding) && T + dT <= m->t_max * (1.0 + kRounding);
}

// The given property less the flash's value at T on the flash's isobar, the
// volume there from tpf_pt_to_v_ (its root on the side of the saturation T
// lies; above the critical pressure its one root).
double IsobarResidual(const Flash& f, double T, double* v) {
    double p = f.p;
    *v = tpf_unchecked::pt_to_v(&p, &T, f.fluid);
    const double y = f.given == Given::S ? tpf_unchecked::s(v, &T, f.fluid) : tpf_unchecked::h(v, &T, f.fluid);
    return y - f.y;
}

// A second try where the Newton iteration left the range: the isobar
// walked up from t_min in steps of 2 % to a temperature where the given
// property reaches its value, bisected there and polished by the Newton
// iteration.  Far above the critical pressure (helium at 1 GPa, hydrogen at
// 2 GPa) the one start the iteration has, beside the critical point, lies
// too far from a compressed liquid near t_min, and the iteration runs off to
// t_max.  An equation taken to its highest pressure may also give an isobar
// along which h and s fall with T near t_min (a negative cp), so that the
// given value has two states on it: the walk takes the first where the
// property rises through it, and only where there is none the first where
// it falls through it (or t_min itself).  False, with v and T as they were,
// where no state on the isobar has the value or the polished state does not
// lie in the range, or (riseOnly) where the property rises through the
// value nowhere on the isobar.
bool IsobarSolve(const Flash& f, double* v, double* T, bool riseOnly) {
    struct Point {
        double T, v, r;
    };
    const TPF_MEDIA* m = f.m;
    const double up = 1.02;
    const auto at = [&](double t) {
        Point q{t, 0.0, 0.0};
        q.r = IsobarResidual(f, t, &q.v);
        return q;
    };
    Point a = at(m->t_min), b = at(std::fmin(m->t_min * up, m->t_max));
    if (!std::isfinite(a.r) || !std::isfinite(b.r)) return false;
    Point fallLo{}, fallHi{}, riseLo{}, riseHi{};
    bool fall = false, rise = false;
    // The state at t_min itself, within what the walk's first step resolves.
    if (std::fabs(a.r) <= 1e-6 * std::fabs(b.r - a.r)) {
        fallLo = fallHi = a;
        fall = true;
    }
    for (int k = 0; k < 2000; ++k) {
        if (a.r < 0.0 && b.r >= 0.0) {
            riseLo = a;
            riseHi = b;
            rise = true;
            break;
        }
        if (!fall && a.r > 0.0 && b.r <= 0.0) {
            fallLo = a;
            fallHi = b;
            fall = true;
        }
        if (b.T >= m->t_max) break;
        a = b;
        b = at(std::fmin(a.T * up, m->t_max));
        if (!std::isfinite(b.r)) break;
    }
    if (!rise && (riseOnly || !fall)) return false;
    Point lo = rise ? riseLo : fallLo, hi = rise ? riseHi : fallHi;
    for (int it = 0; it < 60 && lo.r != 0.0 && hi.r != 0.0 && hi.T - lo.T > 1e-12 * hi.T; ++it) {
        const Point mid = at(0.5 * (lo.T + hi.T));
        if (!std::isfinite(mid.r)) return false;
        if ((mid.r > 0.0) == (lo.r > 0.0) && mid.r != 0.0)
            lo = mid;
        else
            hi = mid;
    }
    const Point& best = std::fabs(lo.r) <= std::fabs(hi.r) ? lo : hi;
    double vt = best.v, Tt = best.T;
    Newton(f, &vt, &Tt);
    if (std::isnan(vt) || std::isnan(Tt) || !Inside(f, vt, Tt, true)) return false;
    *v = vt;
    *T = Tt;
    return true;
}

// Whether the iteration's state has a negative cp (h and s falling with T
// along its isobar): a state no medium takes, which an equation taken to its
// highest pressure has near t_min (helium's at 1 GPa below 3.8 K).  Its cv
// is then negative too, which screens.
bool NegativeCp(const Flash& f, double v, double T) {
    if (!(tpf_unchecked::dudt(&v, &T, f.fluid) < 0.0)) return false;
    const double dpdv = tpf_unchecked::dpdv(&v, &T, f.fluid), dpdt = tpf_unchecked::dpdt(&v, &T, f.fluid);
    return tpf_unchecked::dudt(&v, &T, f.fluid) - T * dpdt * dpdt / dpdv < 0.0;
}

// After the Newton iteration: where it left the range, the isobar's state
// with the given value; where it ended on a state of negative cp, the
// isobar's state where the value is passed rising, if there is one.
void Retry(const Flash& f, double* v, double* T) {
    if (std::isnan(*v) || std::isnan(*T)) return;
    if (!Inside(f, *v, *T, true))
        IsobarSolve(f, v, T, false);
    else if (NegativeCp(f, *v, *T))
        IsobarSolve(f, v, T, true);
}

// A flash answers only with a state of the medium's equation of state: a
// solution outside its range ends the run with a message naming the state
// asked for, never a state clamped on a bound.  A NaN solution keeps its
// own handling (returned, never stored).
void RequireDomain(const Flash& f, double v, double T, bool iterated) {
    if (std::isnan(v) || std::isnan(T) || Inside(f, v, T, iterated)) return;
    const TPF_MEDIA* m = f.m;
    const bool entropy = f.given == Given::S;
    zelfprintf(stderr,
               "\nTwo-phase fluid %d (%s): no state of its equation of state has p = %g Pa and %s = %g %s; the "
               "solution leaves its range (T %g K to %g K, density up to %g kg/m3) at T = %g K, v = %g m3/kg.",
               *f.fluid, m->name, f.p, entropy ? "s" : "h", f.y, entropy ? "J/(kg K)" : "J/kg", m->t_min, m->t_max,
               m->rho_max * m->molar_mass_g, T, v);
    ZelExit(1);
}

// The given pair of a flash: a positive pressure within the equation's
// range and a finite entropy or enthalpy.
Flash Checked(Given given, double p, double y, int* fluid) {
    tpf_require_pressure_in_domain(*fluid, p);
    tpf_require_finite_input(*fluid, given == Given::S ? "entropy" : "enthalpy", y);
    return Flash{given, Medium(fluid), fluid, p, y};
}

bool MemoHit(const Flash& f, const double* memo) { return memo[3] == f.y && memo[2] == f.p; }

// The (p, h) closeness rule: the memo's state within 1000 Pa and 1000 J/kg.
bool MemoClose(const Flash& f, double* memo) {
    const double pm = tpf_unchecked::p(&memo[0], &memo[1], f.fluid), hm = tpf_unchecked::h(&memo[0], &memo[1], f.fluid);
    return std::fabs(f.p - pm) <= 1000.0 && std::fabs(f.y - hm) <= 1000.0;
}

void Plain(const Flash& f, double* v, double* T, double* memo) {
    const int flag = getofg_();
    const bool first = firstc_() != 0;
    bool fresh = first;
    if (!first) {
        if (flag != 0 || f.given == Given::S) {
            fresh = flag == 0;
        } else {
            fresh = !MemoClose(f, memo);
        }
    }
    if (!fresh && MemoHit(f, memo)) {
        *v = memo[0];
        *T = memo[1];
        return;
    }
    if (fresh) {
        double fv, fT;
        const bool twoPhase = FreshStart(f, &fv, &fT);
        if (twoPhase) RequireDomain(f, fv, fT, false);
        memo[0] = fv;
        memo[1] = fT;
        if (twoPhase) {
            *v = memo[0];
            *T = memo[1];
            return;
        }
    }
    *v = memo[0];
    *T = memo[1];
    if (CheckStart(f, v, T)) {
        RequireDomain(f, *v, *T, false);
        if (flag != 1) {
            memo[0] = *v;
            memo[1] = *T;
        }
        return;
    }
    Newton(f, v, T);
    Retry(f, v, T);
    RequireDomain(f, *v, *T, true);
    if (flag != 1 && !std::isnan(*v)) {
        memo[0] = *v;
        memo[1] = *T;
        memo[2] = f.p;
        memo[3] = f.y;
    }
}

bool InJacobian() { return isJacobianEvaluation_() != 0 || islinearization_() != 0; }

void WithStartPair(const Flash& f, double* v, double* T, double* memo, double* start, int* flags) {
    const int flag = getofg_();
    bool fresh;
    if (firstc_() != 0) {
        flags[0] = flags[1] = 0;
        fresh = true;
    } else if (f.given == Given::S) {
        fresh = !(flag != 0 && flags[1] != 1);
    } else if (flag != 0) {
        fresh = flags[1] == 1;
    } else {
        fresh = !MemoClose(f, memo);
    }
    if (!fresh && MemoHit(f, memo)) {
        *v = memo[0];
        *T = memo[1];
        updateFlagAfterIterativeScheme_(&flags[0]);
        return;
    }
    double fv = 0.0, fT = 0.0;
    const bool twoPhase = fresh && FreshStart(f, &fv, &fT);
    if (twoPhase) {
        *v = fv;
        *T = fT;
        RequireDomain(f, *v, *T, false);
    } else {
        if (InJacobian() || flags[0] == 1) {
            *v = start[0];
            *T = start[1];
        } else {
            *v = fresh ? fv : memo[0];
            *T = fresh ? fT : memo[1];
        }
        start[0] = *v;
        start[1] = *T;
        const bool iterated = !CheckStart(f, v, T);
        if (iterated) {
            Newton(f, v, T);
            Retry(f, v, T);
        }
        RequireDomain(f, *v, *T, iterated);
    }
    updateFlagAfterIterativeScheme_(&flags[0]);
    if (InJacobian()) return;
    if (std::isnan(*v)) {
        flags[1] = 1;
        return;
    }
    memo[0] = *v;
    memo[1] = *T;
    memo[2] = f.p;
    memo[3] = f.y;
    flags[1] = 0;
}

// The volume at (p, T) by kind, as the solvers give it (NaN from a blend's
// or a mixture's where the branch asked has no density at p).
double PtToV(TPF_MEDIA* m, double p, double T, int* phase, int* crossed) {
    const double guess = -9999999.0;
    switch (m->eos_kind) {
        case 1: return mbwr_pt_to_v_(m->eos_mbwr, p, T, guess, phase, crossed);
        case 3: return helmholtz_pt_to_v(m, p, T, guess, phase, crossed);
        case 5: return peng_robinson_pt_to_v(m->eos_pr, p, T, guess, phase, crossed);
        case 6: return helmholtz_mix_pt_to_v(m, p, T, guess, phase, crossed);
        default: return 0.0;
    }
}

// A blend's or a mixture's volume at (p, T) is a state of one phase only
// where its equation has a stable density there (dp/dv < 0, cp > 0) on the
// side asked; elsewhere the entry stops naming the state.  (Their curves are
// not their equation's own saturation, so that the plain iteration could end
// inside the dome.)
void RequireStableRoot(TPF_MEDIA* m, int* fluid, double p, double T, double v) {
    const bool checked = m->eos_kind == 6 || (m->eos_kind == 3 && m->n_constituents >= 2);
    if (!checked) return;
    if (std::isfinite(v) && v > 0.0 && tpf_unchecked::dpdv(&v, &T, fluid) < 0.0 &&
        tpf_unchecked::cp(&v, &T, fluid) > 0.0)
        return;
    zelfprintf(stderr,
               "\nTwo-phase fluid %d (%s): no state of one phase has p = %g Pa and T = %g K: its equation of "
               "state has no stable density there (dp/dv < 0, cp > 0) on the side of the saturation curve asked.",
               *fluid, m->name, p, T);
    ZelExit(1);
}

}  // namespace

namespace tpf_unchecked {
double pt_to_v(double* p, double* T, int* fluid) {
    int phase = -1, crossed = 0;
    return PtToV(Medium(fluid), *p, *T, &phase, &crossed);
}
}  // namespace tpf_unchecked

extern "C" {

void updateFlagAfterIterativeScheme_(int* flag) { *flag = InJacobian() ? 1 : 0; }

void tpf_ps_to_tv_(double* p, double* s, double* v, double* T, double* memo, int* fluid) {
    Plain(Checked(Given::S, *p, *s, fluid), v, T, memo);
}
void tpf_ph_to_tv_(double* p, double* h, double* v, double* T, double* memo, int* fluid) {
    Plain(Checked(Given::H, *p, *h, fluid), v, T, memo);
}
void tpf_ps_to_tv_2_(double* p, double* s, double* v, double* T, double* memo, double* start, int* fluid,
                     int* flags) {
    WithStartPair(Checked(Given::S, *p, *s, fluid), v, T, memo, start, flags);
}
void tpf_ph_to_tv_2_(double* p, double* h, double* v, double* T, double* memo, double* start, int* fluid,
                     int* flags) {
    WithStartPair(Checked(Given::H, *p, *h, fluid), v, T, memo, start, flags);
}

double tpf_pt_to_v_(double* p, double* T, int* phase, int* crossed, int* fluid) {
    tpf_require_pressure_in_domain(*fluid, *p);
    tpf_require_temperature_in_domain(*fluid, *T);
    TPF_MEDIA* m = Medium(fluid);
    double v = PtToV(m, *p, *T, phase, crossed);
    RequireStableRoot(m, fluid, *p, *T, v);
    return v;
}

double tpf_ptov_(double* p, double* T, int* count, int* fluid) {
    tpf_require_pressure_in_domain(*fluid, *p);
    tpf_require_temperature_in_domain(*fluid, *T);
    TPF_MEDIA* m = Medium(fluid);
    switch (m->eos_kind) {
        case 1: return mbwrx_pt_to_v_(m->eos_mbwr, *p, *T, count);
        case 3: case 6: {
            const double v = helmholtz_pt_to_v_obs(m, *p, *T, count);
            RequireStableRoot(m, fluid, *p, *T, v);
            return v;
        }
        case 5: return OBS_peng_robinson_pt_to_v(m->eos_pr, *p, *T, count);
        default: return 0.0;
    }
}

double tpf_vt_to_p_(double* psat, double* v, double* T, int* fluid) {
    tpf_require_volume_in_domain(*fluid, *v);
    tpf_require_temperature_in_domain(*fluid, *T);
    TPF_MEDIA* m = Medium(fluid);
    switch (m->eos_kind) {
        case 1: return mbwrx_vt_to_p_(m->eos_mbwr, *v, *T, psat);
        case 3: return helmholtz_trho_to_p_(m, 1.0 / *v, *T, psat);
        case 5: return peng_robinson_vt_to_p(m->eos_pr, *v, *T, psat);
        case 6: return helmholtz_mix_trho_to_p(m, *T, 1.0 / *v, psat);
        default: return 0.0;
    }
}

double tpf_pv_to_t_(double* p, double* rho, double* tGuess, int* useGuess, int* status, int* fluid) {
    tpf_require_pressure_in_domain(*fluid, *p);
    tpf_require_positive_input(*fluid, "density", *rho);
    tpf_require_volume_in_domain(*fluid, 1.0 / *rho);
    TPF_MEDIA* m = Medium(fluid);
    *status = 0;
    int count = 0;
    switch (m->eos_kind) {
        case 1: return mbwrx_prho_to_t(m->eos_mbwr, *p, *rho, *tGuess, *useGuess, &count);
        case 3: return helmholtz_prho_to_t_(m, *p, *rho, *tGuess, *useGuess, &count);
        case 5: return peng_robinson_pv_to_t(m->eos_pr, *p, *rho, *tGuess, *useGuess, &count);
        case 6: return helmholtz_mix_prho_to_t(m, *p, *rho, *tGuess, *useGuess, &count);
        default: return 0.0;
    }
}

double tpf_temp_(TPF_MEDIA* m, double* p, double* rho, double* tGuess) {
    int count = 0;
    switch (m->eos_kind) {
        case 1: return mbwrx_temperature(m->eos_mbwr->data, *p, *rho, *tGuess, &count);
        case 3: return helmholtz_temperature(m->eos_helmholtz, *p, *rho, *tGuess, &count);
        case 5: return peng_robinson_prho_to_t(m->eos_pr, *p, *rho, *tGuess, &count);
        case 6: return helmholtz_temp_mix_(m, *p, *rho, *tGuess, &count);
        default: return 0.0;
    }
}

}  // extern "C"

// Finned-surface correlations: a power-law Nusselt number blended with a
// tabulated one, and the air-side correlation selector of finned walls
// (Nusselt number, Colburn j-factor and exchange coefficient).
#include <cmath>
#include <cstdio>

#include "properties/moist_air.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "submodels/thermal_signal/th_heat_api.h"
#include "tables/strobj_api.h"

namespace {

// Evaluates the table `handle` at `in`. The handle is taken by value, so `streval_` only ever gets
// the address of a local copy and cannot change the caller's handle or table array.
double Table(int32_t handle, double* in) {
    double y = 0;
    streval_(&handle, in, &y);
    return y;
}

// By-value wrapper of `th_smooth_`, so callers can pass temporaries. Every call in this file uses
// the weight 0.01.
double Smooth(double a, double b, double w) { return th_smooth_(&a, &b, &w); }

// By-value wrapper of `smooth_`. `OffsetStrip` calls it only for x between x1 and x2, since its
// pure branches cover the outside. Selector 7 of `moist_wall_hconv_` calls it at any Re.
double Blend(double y1, double y2, double x, double x1, double x2) { return smooth_(&y1, &y2, &x, &x1, &x2); }

// Fin geometry by position (0-based here).
enum Geometry : int { kFp = 0, kG2 = 1, kFl = 2, kDelta = 3, kLp = 4, kLl = 5, kTheta = 7, kLh = 8, kTd = 9, kTp = 10 };

// Offset strip fins (family 2): j-factor, with Dh and Re written.
double OffsetStrip(int32_t variant, const double* g, double G, double mu, double* Dh, double* Re) {
    // `s` and `hp` are the `kFp` and `kTp` values less the `kDelta` value. All three variants
    // share them and the ratios derived from them. Example: `kFp` 2.0 and `kDelta` 0.1 give s =
    // 1.9.
    const double d = g[kDelta], s = g[kFp] - d, hp = g[kTp] - d, l = g[kG2];
    const double alpha = s / hp, dl = d / l, gamma = d / s;
    switch (variant) {
    // Dh and Re are written before the Re check, so the caller sees them even when the j-factor
    // comes back as 0.
    case 1: {
        *Dh = 4 * s * hp * l / (2 * (s * l + hp * l + d * hp) + d * s);
        const double re = *Re = *Dh * G / mu;
        // A non-positive Re gives j = 0 rather than raising 0 to a negative power, which would be
        // infinite.
        if (re <= 0) return 0;
        return 0.6522 * std::pow(re, -0.5403) * std::pow(alpha, -0.1541) * std::pow(dl, 0.1499) *
               std::pow(gamma, -0.0678) *
               std::pow(1 + 5.269e-5 * std::pow(re, 1.34) * std::pow(alpha, 0.504) * std::pow(dl, 0.456) *
                                std::pow(gamma, -1.055),
                        0.1);
    }
    case 2: {
        const double dh = *Dh = 2 * (s - d) * hp / (s + hp + d * hp / l);
        const double re = *Re = dh * G / mu;
        if (re <= 0) return 0;
        // The transition Reynolds number depends on the geometry and on re itself. The flow is
        // laminar below it and turbulent 1000 above it.
        const double reStar = 257 * std::pow(l / s, 1.23) * std::pow(dl, 0.58) * dh /
                              (1.328 * std::pow(re / (l * dh), -0.5) + d);
        const double jl = 0.53 * std::pow(re, -0.5) * std::pow(l / dh, -0.15) * std::pow(alpha, -0.14);
        const double jt = 0.21 * std::pow(re, -0.4) * std::pow(l / dh, -0.24) * std::pow(d / dh, 0.02);
        // Example: with reStar = 800, re = 500 gives jl, re = 2000 gives jt and re = 1200 is
        // blended between the two.
        if (reStar > re) return jl;
        if (reStar + 1000 < re) return jt;
        return Blend(jl, jt, re, reStar, reStar + 1000);
    }
    case 3: {
        const double dh = *Dh = 2 * s * hp / (s + hp);
        const double re = *Re = dh * G / mu;
        if (re <= 0) return 0;
        auto laminar = [&](double r) {
            return 0.483 * std::pow(r, -0.536) * std::pow(l / dh, -0.162) * std::pow(alpha, -0.184);
        };
        auto turbulent = [&](double r) {
            return 0.242 * std::pow(r, -0.368) * std::pow(l / dh, -0.322) * std::pow(d / dh, 0.089);
        };
        // The band is fixed at 1000 to 2000. Inside it, the blend's end values are the laminar
        // value at 1000 and the turbulent value at 2000, not values at the current re.
        if (re < 1000) return laminar(re);
        if (re > 2000) return turbulent(re);
        return Blend(laminar(1000), turbulent(2000), re, 1000, 2000);
    }
    // An unknown variant leaves Dh and Re as they were and gives j = 0.
    default:
        return 0;
    }
}

// Selector 4: the fin-family correlation's j-factor (0 for a family or
// variant not listed and for a computed Re <= 0); Dh and Re written where
// the correlation computes them.
double FinFamily(int32_t family, int32_t variant, const double* g, double G, double mu, double* Dh, double* Re) {
    if (family == 2) return OffsetStrip(variant, g, G, mu, Dh, Re);
    if (family == 3 && (variant == 1 || variant == 2)) {
        // Family 3 takes the `kLp` value as Dh and bases Re on it.
        const double lp = g[kLp];
        *Dh = lp;
        const double re = *Re = lp * G / mu;
        if (re <= 0) return 0;
        if (variant == 1)
            return 0.249 * std::pow(re, -0.42) * std::pow(1000 * g[kLh], 0.33) * std::pow(g[kLl] / g[kFl], 1.1) *
                   std::pow(1000 * g[kFl], 0.26);
        return std::pow(re, -0.49) * std::pow(g[kTheta] / 90, 0.27) * std::pow(g[kFp] / lp, -0.14) *
               std::pow(g[kFl] / lp, -0.29) * std::pow(g[kTd] / lp, -0.23) * std::pow(g[kLl] / lp, 0.68) *
               std::pow(g[kTp] / lp, -0.28) * std::pow(g[kDelta] / lp, -0.05);
    }
    // This is the only correlation that keeps the caller's Dh and rewrites Re alone.
    if (family == 4 && variant == 10) {
        const double re = *Re = G * *Dh / mu;
        // The switch is the value truncated, compared as a double: a NaN or
        // a value beyond the int range is simply no known switch.
        const double sw = std::trunc(g[kFp]);
        // Example: a `kFp` value of 1.7 truncates to 1 and uses 0.38, and -1.9 truncates to -1 and
        // uses 0.22. A value of 0.5 truncates to 0 and gives j = 0.
        if (re <= 0 || (sw != -1.0 && sw != 1.0)) return 0;
        return (sw == -1 ? 0.22 : 0.38) * std::pow(re, -0.4) * std::pow(g[kG2] / g[kFl], -0.15);
    }
    // Any other family, or a family-3 or family-4 variant not listed, gives j = 0 and leaves Dh
    // and Re unchanged.
    return 0;
}

}  // namespace

extern "C" {

// Combines the power law a Re^m Pr^n with the table value through `th_smooth_`. It then derives j
// = Nu / (Re Pr^(1/3)). Re is copied so that the table lookup gets its own address.
void Nu_extconv_simple_(double* coef, double* Pr, double* Re, int32_t* table, double* j, double* Nu) {
    const double nu0 = coef[0] * std::pow(*Re, coef[1]) * std::pow(*Pr, coef[2]);
    double re = *Re;
    const double t = Table(*table, &re);
    *Nu = Smooth(t, nu0, 0.01);
    *j = *Nu / (*Re * std::cbrt(*Pr));
}

// Returns 1 only when this call reported a limitation, or when selector 3 met a negative j while
// the once flag was already set. A selector outside 0..7 returns 0 and writes nothing.
int32_t moist_wall_hconv_(double* G, double* lambda, double* mu, double* cp, double* Dh, double* hImposed,
                          double* NuImposed, double* NuFloor, double* coef, int32_t* selector, int32_t* finType,
                          double* geometry, int32_t* tables, double* ReUpper, double* ReLower,
                          double* F, double* Re, double* Pr, double* Nu, double* j, double* h, int32_t* once) {
    const int32_t sel = *selector;
    if (sel < 0 || sel > 7) return 0;
    int32_t result = 0;
    // A limitation message: printed once per flag lifetime, at a printing
    // evaluation.
    auto limited = [&](const char* text) {
        // The caller owns the once flag. A nonzero flag silences every later message. Nothing is
        // printed, and the flag is not set, while `isprint_()` is false.
        if (*once != 0 || !isprint_()) return;
        zelfprintf(stderr, "%s", text);
        *once = 1;
        result = 1;
    };
    const double pr = *Pr, pr23 = std::pow(pr, 2.0 / 3.0);
    // Clamps a negative Nu to 0. It then sets j, either as the given value or as Nu / (Re
    // Pr^(1/3)), which is 0 when Re <= 0. Finally h = F Nu lambda / Dh.
    auto nusseltBased = [&](double nu, bool keepJ, double jGiven) {
        if (nu < 0) {
            nu = 0;
            limited("\nNusselt number evaluation is negative, its value is limited to 0.0");
        }
        *Nu = nu;
        *j = keepJ ? jGiven : (*Re <= 0 ? 0.0 : nu / (*Re * std::cbrt(pr)));
        *h = *F * nu * *lambda / *Dh;
    };
    // A negative j is clamped silently here. h follows from the Colburn relation. Example: j 0.01,
    // G 3, cp 1000 and Pr 0.7 give h = 30 / 0.788, about 38.1, and Nu is derived back from h.
    auto jBased = [&](double jv) {
        if (jv < 0) jv = 0;
        *j = jv;
        *h = jv * *G * *cp / pr23;
        *Nu = *h * *Dh / *lambda;
    };
    switch (sel) {
    case 0: {
        double nu = coef[0] * std::pow(*Re, coef[1]) * std::pow(pr, coef[2]);
        // A positive floor is smoothed with the power law. A floor of 0 or less leaves the power
        // law alone.
        if (*NuFloor > 0) nu = Smooth(*NuFloor, nu, 0.01);
        nusseltBased(nu, false, 0);
        break;
    }
    case 1: {
        double js = 0, nu = 0;
        // The first table handle is used, and the j from `Nu_extconv_simple_` is kept instead of
        // being recomputed.
        Nu_extconv_simple_(coef, Pr, Re, &tables[0], &js, &nu);
        nusseltBased(nu, true, js);
        break;
    }
    case 2: {
        double in[2] = {*Re, pr};
        const double t1 = Table(tables[0], in), t2 = Table(tables[1], in);
        // A non-positive value from the first table falls back to the second table alone.
        nusseltBased(t1 > 0 ? Smooth(t1, t2, 0.01) : t2, false, 0);
        break;
    }
    case 3: {
        // No flow: all three outputs are zeroed without a table lookup.
        if (*Re <= 0) {
            *j = *Nu = *h = 0;
            break;
        }
        double in[3] = {*Re, geometry[kG2], geometry[kFl]};
        double jv = Table(tables[2], in);
        if (jv < 0) {
            jv = 0;
            // With the flag already set the message is suppressed, but the call still returns 1.
            if (*once != 0) result = 1;
            limited("\nColburn j-factor evaluation is negative, its value is limited to 0.0");
        }
        jBased(jv);
        break;
    }
    case 4:
        // Dh and Re are passed through, so the fin families rewrite the caller's values.
        jBased(FinFamily(finType[0], finType[1], geometry, *G, *mu, Dh, Re));
        break;
    case 5:
        nusseltBased(*NuImposed, false, 0);
        break;
    case 6: {
        double hv = *hImposed;
        if (hv < 0) {
            hv = 0;
            limited("\nImposed convective heat exchange coefficient is negative, its value is limited to 0.0");
        }
        *h = hv;
        *Nu = hv * *Dh / *lambda;
        *j = *G == 0 ? 0.0 : hv * pr23 / (*G * *cp);
        break;
    }
    case 7: {
        double in[4] = {*Re, pr, geometry[kG2], geometry[kFl]};
        double tl = Table(tables[0], in), tt = Table(tables[1], in);
        if (tl < 0) {
            tl = 0;
            // Each negative branch is reported only where it can carry weight: the laminar one
            // below ReUpper, the turbulent one above ReLower.
            if (*Re < *ReUpper) limited("\nLaminar Nusselt number evaluation is negative, its value is limited to 0.0");
        }
        if (tt < 0) {
            tt = 0;
            if (*Re > *ReLower)
                limited("\nTurbulent Nusselt number evaluation is negative, its value is limited to 0.0");
        }
        nusseltBased(Blend(tl, tt, *Re, *ReLower, *ReUpper), false, 0);
        break;
    }
    }
    return result;
}

}  // extern "C"

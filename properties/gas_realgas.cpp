// Cubic equations of state (van der Waals, Redlich-Kwong, Soave-Redlich-Kwong,
// Peng-Robinson): closed-form specific volume with a one-entry cache, the p-v-T
// derivatives, the speed of sound, the residual properties and the parameter
// sensitivities.
#include <cmath>

#include "gas_api.h"
#include "gas_internal.h"

// Solves a cubic equation of state for the largest real specific volume at given p and T, then
// builds derivatives, residual properties and parameter sensitivities on that volume, each chosen
// by the gas's eosKind: 1 to 4 are the cubic forms, and any other value falls back to the
// perfect-gas value or to zero. The options record opts is process-wide state: until OptsRG_init
// runs (InitGlobalPropsIfNecessary calls it), the series threshold is 0 and cubicRoot never takes
// its series branch. Functions taking an index look the gas up with sag_gas_in_range and expect v
// to already match p and T.
RGOpts opts = {0, 0, 0.0};

namespace {

// Exponent for the cube roots in Cardano's formula; pow with this rounded third gives cube roots
// good to double precision, e.g. pow(8, THIRD) is 2 within rounding.
constexpr double THIRD = 0.3333333333333333;
constexpr double SQRT2 = 1.4142135623730951;

// Cpres_ uses this to return 0 for eosKind 0, for the blank record's -1 and for the user marker
// 99.
bool isCubic(int kind) { return kind >= 1 && kind <= 4; }

// Soave factor alpha = (1 + m(1 - sqrt(T/Tc)))^2, which multiplies a for eosKind 3 and 4. It is 1
// at T = Tc; with m = 0.5 and T = Tc/4, f = 1.25 and alpha = 1.5625.
double alphaOf(const EosParams& e, double T) {
    const double f = 1.0 + e.m * (1.0 - std::sqrt(T / e.Tc));
    return f * f;
}

// d alpha / dT: with s = sqrt(T/Tc), differentiating f^2 gives 2 f (-m / (2 Tc s)) = -(m/Tc) f /
// s. T must be positive, since s divides.
double alphaPrime(const EosParams& e, double T) {
    const double s = std::sqrt(T / e.Tc);
    return -(e.m / e.Tc) * (1.0 + e.m * (1.0 - s)) / s;
}

// d2 alpha / dT2, obtained by differentiating -m f / sqrt(T Tc). Only the residual heat capacity
// in Cpres_ needs it.
double alphaSecond(const EosParams& e, double T) {
    const double s = std::sqrt(T / e.Tc);
    return e.m * e.m / (2.0 * T * e.Tc) + e.m * (1.0 + e.m * (1.0 - s)) / (2.0 * T * std::sqrt(T * e.Tc));
}

// Returns -1, 0 or 1. It lets Cardano's formula take real cube roots of negative numbers, which
// pow alone would turn into NaN.
double signOf(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

// Largest real root of v^3 + c2 v^2 + c1 v + c0 = 0; false when the
// discriminant is not a number.
bool cubicRoot(double c2, double c1, double c0, double* v) {
    // The shift v = y + s removes the square term and leaves y^3 + U y + q = 0. The sign of W =
    // q^2 + 4U^3/27 decides between one real root (W >= 0) and three (W < 0).
    const double s = -c2 / 3.0;
    const double U = c1 - c2 * c2 / 3.0;
    const double q = 2.0 * c2 * c2 * c2 / 27.0 - c2 * c1 / 3.0 + c0;
    const double S = q * q, V = 4.0 * U * U * U / 27.0, W = S + V;
    // A NaN W, for instance from a NaN or infinite coefficient, leaves *v untouched and returns
    // false.
    if (std::isnan(W)) return false;
    if (W >= 0.0) {
        const double X = V / S;
        double y;
        // When V/S is tiny, one of the Cardano terms sqrt(W) - q or -q - sqrt(W) loses most of its
        // digits to cancellation, so the root is taken from a series in X instead.
        if (std::fabs(X) < opts.seriesThreshold) {
            const double Z = -cbrt_loc(X / 4.0);
            y = -cbrt_loc(q) * (1.0 + Z + X * ((1.0 - Z) / 12.0 - X / 36.0));
        } else {
            const double rW = std::sqrt(W);
            const double t1 = rW - q, t2 = -q - rW;
            y = signOf(t1) * std::pow(std::fabs(t1) * 0.5, THIRD) + signOf(t2) * std::pow(std::fabs(t2) * 0.5, THIRD);
        }
        *v = s + y;
        return true;
    }
    // Three real roots, found with the trigonometric form and Y = sqrt(-U/3), where U < 0. x is
    // clamped at plus or minus 1, where two roots coincide, so rounding never hands acos an
    // argument outside its domain.
    const double Y = std::sqrt(U / -3.0);
    const double x = 3.0 * q / (2.0 * U * Y);
    double r1, r2, r3;
    if (x >= 1.0) {
        r1 = r2 = s - Y;
        r3 = s + 2.0 * Y;
    } else if (x <= -1.0) {
        r1 = s - 2.0 * Y;
        r2 = r3 = s + Y;
    } else {
        const double th = std::acos(x);
        r1 = s + 2.0 * Y * std::cos((th + 6.283185307179586) / 3.0);
        r2 = s + 2.0 * Y * std::cos((th + 12.566370614359172) / 3.0);
        r3 = s + 2.0 * Y * std::cos((th + 18.84955592153876) / 3.0);
    }
    *v = std::fmax(r1, std::fmax(r2, r3));
    return true;
}

// ln(1 + b/v), shared by eosKind 2 and 3 in the residual properties and sensitivities.
double L1(const EosParams& e, double v) { return std::log(1.0 + e.b / v); }
// Peng-Robinson logarithm. Its numerator v + (1 - sqrt2) b stays positive only for v above about
// 0.414 b.
double L4(const EosParams& e, double v) {
    return std::log((v + (1.0 - SQRT2) * e.b) / (v + (1.0 + SQRT2) * e.b));
}
// Peng-Robinson attraction denominator v^2 + 2bv - b^2, which equals v(v + b) + b(v - b).
double D4(const EosParams& e, double v) { return v * v + 2.0 * e.b * v - e.b * e.b; }

}  // namespace

extern "C" {

// Real cube root that keeps the sign, e.g. -8 gives -2. The series branch of cubicRoot uses it.
double cbrt_loc(double x) { return signOf(x) * std::pow(std::fabs(x), 0.3333333333333333); }

// Runs once. A later call returns 1 without touching opts, so a cache switch-off made after the
// first call survives. The first call enables the cache, sets the series threshold and returns 0.
int OptsRG_init(void) {
    if (opts.initialised) return 1;
    opts.initialised = 1;
    opts.cacheDisabled = 0;
    opts.seriesThreshold = 9.481481481481483e-06;
    return 0;
}

// Affects every gas. Only the first run of OptsRG_init clears this flag.
void rg2_disableCache_(void) { opts.cacheDisabled = 1; }

void v_pti_(double* v, double* p, double* T, TpGas* gas) {
    // Gas kinds 11, 13 and 15 never use the cache. For all others the last volume is reused only
    // when p and T are exactly equal, as floating-point values, to the stored ones.
    const bool useCache = !(gas->kind == 11 || gas->kind == 13 || gas->kind == 15) && !opts.cacheDisabled;
    if (useCache) {
        if (*p == gas->lastP && *T == gas->lastT) {
            *v = gas->lastV;
            return;
        }
        // The key is stored before solving. If cubicRoot fails, *v keeps the value the caller
        // passed, and that value is cached for this (p, T).
        gas->lastP = *p;
        gas->lastT = *T;
    }
    const EosParams& e = gas->eos;
    const double a = e.a, b = e.b, P = *p, t = *T, R = gas->r;
    // Q = RT/p. Each case rewrites its p(v) as the monic cubic v^3 + c2 v^2 + c1 v + c0; for
    // example, van der Waals p = RT/(v - b) - a/v^2 gives c2 = -(b + Q), c1 = a/p and c0 = -ab/p.
    const double Q = R * t / P;
    double c2, c1, c0;
    switch (gas->eosKind) {
        case 1:
            c2 = -(b + Q);
            c1 = a / P;
            c0 = -a * b / P;
            break;
        case 2:
            c2 = -Q;
            // Redlich-Kwong divides a by sqrt(T); sag_reinit_eos_ builds a with a matching
            // sqrt(Tc) factor.
            c1 = a / (std::sqrt(t) * P) - b * (Q + b);
            c0 = -a * b / (std::sqrt(t) * P);
            break;
        case 3: {
            const double al = alphaOf(e, t);
            c2 = -Q;
            c1 = a * al / P - b * (Q + b);
            c0 = -a * al * b / P;
            break;
        }
        case 4: {
            const double al = alphaOf(e, t);
            c2 = b - Q;
            c1 = (a * al - 3.0 * P * b * b - 2.0 * b * R * t) / P;
            c0 = b * b * b - (a * al * b - R * t * b * b) / P;
            break;
        }
        default:
            // Not a cubic equation: the perfect-gas volume.
            *v = Q;
            // The default also covers eosKind -1 and 99. The perfect volume is cached like a root:
            // R = 287, T = 300, p = 1e5 stores v = 0.861.
            if (useCache) gas->lastV = *v;
            return;
    }
    double root;
    if (cubicRoot(c2, c1, c0, &root)) *v = root;
    if (useCache) gas->lastV = *v;
}

// Z = pv/(RT), exactly 1 for a perfect-gas volume from v_pti_. The index is checked only against
// the array bounds.
double rgZfactor_(double* v, double* p, double* T, int* index) {
    const TpGas* g = sag_gas_in_range(*index);
    return *p * *v / (g->r * *T);
}

// (dp/dT) at constant v for each form of p(v, T); the default is the perfect-gas p/T.
double dpdt_v_(double* v, double* p, double* T, TpGas* gas) {
    const EosParams& e = gas->eos;
    const double V = *v, t = *T, R = gas->r;
    switch (gas->eosKind) {
        case 1: return R / (V - e.b);
        case 2: return R / (V - e.b) + e.a / (2.0 * t * std::sqrt(t) * V * (V + e.b));
        case 3: return R / (V - e.b) - e.a * alphaPrime(e, t) / (V * (V + e.b));
        case 4: return R / (V - e.b) - e.a * alphaPrime(e, t) / D4(e, V);
        default: return *p / t;
    }
}

// (dv/dp) at constant T, taken as the reciprocal of (dp/dv) for each form; the perfect-gas default
// is -v/p.
double dvdp_t_(double* v, double* p, double* T, TpGas* gas) {
    const EosParams& e = gas->eos;
    const double V = *v, t = *T, R = gas->r, vb = V - e.b;
    switch (gas->eosKind) {
        case 1: return 1.0 / (2.0 * e.a / (V * V * V) - R * t / (vb * vb));
        case 2:
            return 1.0 / (-R * t / (vb * vb) +
                          e.a * (2.0 * V + e.b) / (std::sqrt(t) * V * V * (V + e.b) * (V + e.b)));
        case 3:
            return 1.0 / (-R * t / (vb * vb) +
                          e.a * alphaOf(e, t) * (2.0 * V + e.b) / (V * V * (V + e.b) * (V + e.b)));
        case 4: {
            const double d = D4(e, V);
            return 1.0 / (-R * t / (vb * vb) + 2.0 * e.a * alphaOf(e, t) * (V + e.b) / (d * d));
        }
        default: return -V / *p;
    }
}

// Van der Waals uses a closed form with a eliminated through the state equation. Cases 2 to 4 use
// the cyclic rule (dv/dT)_p = -(dv/dp)_T (dp/dT)_v.
double dvdt_p_(double* v, double* p, double* T, TpGas* gas) {
    const EosParams& e = gas->eos;
    const double V = *v;
    switch (gas->eosKind) {
        case 1: return gas->r / (*p + e.a / (V * V) - 2.0 * e.a * (V - e.b) / (V * V * V));
        case 2:
        case 3:
        case 4: return -dvdp_t_(v, p, T, gas) * dpdt_v_(v, p, T, gas);
        default: return V / *T;
    }
}

// For a perfect equation the speed of sound is sqrt(gamma R T); gamma = 1.4, R = 287 and T = 300
// give about 347. Otherwise c^2 = -gamma v^2 (dp/dv)_T. gamma comes from sagg_, so any first-call
// index check happens there.
double asound_(double* v, double* p, double* T, int* index) {
    const double gamma = sagg_(p, T, index);
    const TpGas* g = sag_gas_in_range(*index);
    if (g->eosKind == 0) return std::sqrt(g->r * gamma * *T);
    return std::sqrt(-gamma * *v * *v / sagdvdp_t_(p, T, index));
}

// ------------------------------------------------------------ residuals

double ures_(double* v, double*, double* T, TpGas* gas) {
    // Residual internal energy at fixed T and v, e.g. -a/v for van der Waals, and 0 for every
    // non-cubic kind. p is not used.
    const EosParams& e = gas->eos;
    const double V = *v, t = *T;
    switch (gas->eosKind) {
        case 1: return -e.a / V;
        case 2: return -3.0 * e.a * L1(e, V) / (2.0 * e.b * std::sqrt(t));
        case 3: return e.a * (t * alphaPrime(e, t) - alphaOf(e, t)) * L1(e, V) / e.b;
        case 4: return e.a * (alphaOf(e, t) - t * alphaPrime(e, t)) * L4(e, V) / (2.0 * SQRT2 * e.b);
        default: return 0.0;
    }
}

double hres_(double* v, double* p, double* T, TpGas* gas) {
    const EosParams& e = gas->eos;
    // rep is pv - RT contributed by the repulsive term alone, RT b/(v - b). Each case adds the
    // attractive part of pv to the residual energy, so van der Waals gets -a/v twice: rep - 2a/v.
    const double V = *v, t = *T, R = gas->r, rep = R * t * e.b / (V - e.b);
    switch (gas->eosKind) {
        case 1: return rep - 2.0 * e.a / V;
        case 2: return ures_(v, p, T, gas) + rep - e.a / (std::sqrt(t) * (V + e.b));
        case 3: return ures_(v, p, T, gas) + rep - e.a * alphaOf(e, t) / (V + e.b);
        case 4: return ures_(v, p, T, gas) + rep - e.a * alphaOf(e, t) * V / D4(e, V);
        default: return 0.0;
    }
}

// Residual entropy. For van der Waals, the logarithm's argument equals p(v - b)/(RT) with p taken
// from the equation, so it needs v > b.
double sres_(double* v, double*, double* T, TpGas* gas) {
    const EosParams& e = gas->eos;
    const double V = *v, t = *T, R = gas->r, vb = V - e.b;
    switch (gas->eosKind) {
        case 1: return R * std::log(1.0 - e.a * vb / (R * t * V * V));
        case 2:
            return R * std::log(1.0 - e.a * vb / (std::sqrt(t) * R * t * V * (V + e.b))) -
                   e.a * L1(e, V) / (2.0 * e.b * t * std::sqrt(t));
        case 3:
            return R * std::log(1.0 - e.a * alphaOf(e, t) * vb / (R * t * V * (V + e.b))) +
                   e.a * alphaPrime(e, t) * L1(e, V) / e.b;
        case 4:
            return R * std::log(1.0 - e.a * alphaOf(e, t) * vb / (R * t * D4(e, V))) -
                   e.a * alphaPrime(e, t) * L4(e, V) / (2.0 * SQRT2 * e.b);
        default: return 0.0;
    }
}

// For kinds 2 to 4, the result is the residual cv, T d2(a alpha)/dT2 times the log term, plus
// tail. tail is cp - cv = -T (dp/dT)^2 (dv/dp) less the perfect-gas R. Van der Waals has a
// temperature-independent a, so its closed form is that tail alone.
double Cpres_(double* v, double* p, double* T, TpGas* gas) {
    const EosParams& e = gas->eos;
    const double V = *v, t = *T, R = gas->r;
    if (gas->eosKind == 1) {
        const double vb = V - e.b;
        return -R / (1.0 - R * t * V * V * V / (2.0 * e.a * vb * vb));
    }
    if (!isCubic(gas->eosKind)) return 0.0;
    const double dpdt = dpdt_v_(v, p, T, gas);
    const double tail = -R - t * dpdt * dpdt * dvdp_t_(v, p, T, gas);
    switch (gas->eosKind) {
        case 2: return 3.0 * e.a * L1(e, V) / (4.0 * e.b * t * std::sqrt(t)) + tail;
        case 3: return e.a * t * alphaSecond(e, t) * L1(e, V) / e.b + tail;
        default: return -e.a * t * alphaSecond(e, t) * L4(e, V) / (2.0 * SQRT2 * e.b) + tail;
    }
}

// ---------------------------------------------------------- sensitivities

double dvdr_(double* v, double* p, double* T, int* index) {
    // dv/dR at fixed p, T, a and b, from -(dp/dR)/(dp/dv), with R eliminated through the state
    // equation. For van der Waals, RT = (p + a/v^2)(v - b) gives T v^3/(p v^3 - a(v - 2b)), which
    // reduces to T/p when a = 0.
    const TpGas* g = sag_gas_in_range(*index);
    const EosParams& e = g->eos;
    const double V = *v, P = *p, t = *T;
    const double Pp = V * V - 2.0 * e.b * V - e.b * e.b;
    switch (g->eosKind) {
        case 1: return t * V * V * V / (P * V * V * V - e.a * (V - 2.0 * e.b));
        case 2:
        case 3: {
            const double aeff = g->eosKind == 2 ? e.a / std::sqrt(t) : e.a * alphaOf(e, t);
            const double w = V * V * (V + e.b) * (V + e.b);
            return t * w / (P * w - aeff * Pp);
        }
        case 4: {
            const double d = D4(e, V);
            return t * d * d / (P * d * d - e.a * alphaOf(e, t) * Pp);
        }
        default: return t / P;
    }
}

double dvda_(double* v, double* p, double* T, int* index) {
    const TpGas* g = sag_gas_in_range(*index);
    const EosParams& e = g->eos;
    const double V = *v, P = *p, t = *T, R = g->r, vb = V - e.b;
    // G = RT(v - b) - p(v - b)^2 replaces a through the state equation; for van der Waals G = a(v
    // - b)^2/v^2. The result is -(dp/da)/(dp/dv), and 0 for non-cubic kinds.
    const double G = R * t * vb - P * vb * vb;
    switch (g->eosKind) {
        case 1: return vb * vb / (2.0 * V * G - R * t * V * V);
        case 2:
        case 3: {
            const double f = g->eosKind == 2 ? 1.0 / std::sqrt(t) : alphaOf(e, t);
            return f * vb * vb / (G * (2.0 * V + e.b) - R * t * V * (V + e.b));
        }
        case 4: {
            const double al = alphaOf(e, t);
            return al * vb * vb / (2.0 * G * (V + e.b) - R * t * D4(e, V));
        }
        default: return 0.0;
    }
}

double dvdb_(double* v, double* p, double* T, int* index) {
    const TpGas* g = sag_gas_in_range(*index);
    const EosParams& e = g->eos;
    const double V = *v, P = *p, t = *T, R = g->r, vb = V - e.b;
    switch (g->eosKind) {
        case 1: {
            const double k = P + e.a / (V * V);
            const double w = V * V * V * k * k;
            return w / (w - 2.0 * e.a * R * t);
        }
        case 2:
        case 3: {
            const double f = g->eosKind == 2 ? 1.0 / std::sqrt(t) : alphaOf(e, t);
            // Scales dv/da by the ratio of dp/db to dp/da, with a again replaced through the state
            // equation.
            return -dvda_(v, p, T, index) * (V / f) * (2.0 * R * t * V / (vb * vb) - P);
        }
        case 4: {
            const double al = alphaOf(e, t);
            return -dvda_(v, p, T, index) * (D4(e, V) * R * t / (vb * vb) + 2.0 * vb * (R * t / vb - P)) / al;
        }
        default: return 0.0;
    }
}

double dhresdr_(double* v, double* p, double* T, int* index) {
    // Sensitivities of hres_ at fixed v and T. For van der Waals, bT/(v - b) here and -2/v in
    // dhresda_ are the coefficients of R and a in rep - 2a/v.
    const TpGas* g = sag_gas_in_range(*index);
    const EosParams& e = g->eos;
    const double V = *v, t = *T;
    switch (g->eosKind) {
        case 1:
        case 2:
        case 4: return e.b * t / (V - e.b);
        case 3: {
            const double Z = rgZfactor_(v, p, T, index);
            return t * (Z - 1.0) + e.a * alphaOf(e, t) / ((V + e.b) * g->r);
        }
        default: return 0.0;
    }
}

double dhresda_(double* v, double*, double* T, int* index) {
    const TpGas* g = sag_gas_in_range(*index);
    const EosParams& e = g->eos;
    const double V = *v, t = *T;
    switch (g->eosKind) {
        case 1: return -2.0 / V;
        case 2: return -(1.0 / std::sqrt(t)) * (1.0 / (V + e.b) + 3.0 * L1(e, V) / (2.0 * e.b));
        case 3:
            return -alphaOf(e, t) / (V + e.b) + (t * alphaPrime(e, t) - alphaOf(e, t)) * L1(e, V) / e.b;
        case 4:
            return (alphaOf(e, t) - t * alphaPrime(e, t)) * L4(e, V) / (2.0 * SQRT2 * e.b) -
                   alphaOf(e, t) * V / D4(e, V);
        default: return 0.0;
    }
}

double dhresdb_(double* v, double*, double* T, int* index) {
    const TpGas* g = sag_gas_in_range(*index);
    const EosParams& e = g->eos;
    const double V = *v, t = *T, R = g->r, vb = V - e.b;
    // Derivative of RTb/(v - b) with respect to b, which is RTv/(v - b)^2.
    const double rep = R * t * V / (vb * vb);
    // Derivative of ln(1 + b/v)/b with respect to b, i.e. 1/(b(v + b)) - ln(1 + b/v)/b^2; kinds 2
    // and 3 share it.
    const double Lterm = 1.0 / (e.b * (V + e.b)) - L1(e, V) / (e.b * e.b);
    switch (g->eosKind) {
        case 1: return rep;
        case 2:
            return rep + e.a / (std::sqrt(t) * (V + e.b) * (V + e.b)) - (3.0 * e.a / (2.0 * std::sqrt(t))) * Lterm;
        case 3:
            return rep + e.a * alphaOf(e, t) / ((V + e.b) * (V + e.b)) +
                   e.a * (t * alphaPrime(e, t) - alphaOf(e, t)) * Lterm;
        case 4: {
            const double d = D4(e, V);
            return rep + 2.0 * e.a * alphaOf(e, t) * V * vb / (d * d) -
                   e.a * (alphaOf(e, t) - t * alphaPrime(e, t)) *
                       (V / (e.b * d) + L4(e, V) / (2.0 * SQRT2 * e.b * e.b));
        }
        default: return 0.0;
    }
}

}  // extern "C"

// Discontinuity-aware math functions, smooth blends and numeric helpers.
#include "runtime/mathfuncs.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace {

// Reports a would-be branch switch of the call under way.
inline void report(bool cond) {
    // disloc_ receives 1 when the condition holds and 0 otherwise.
    int32_t c = cond ? 1 : 0;
    disloc_(&c);
}

// True only while a current global system exists and has its firstCall set.
inline bool firstEvaluation() {
    ZELSystem* sys = CurrentGlobalSystem;
    return sys && sys->firstCall;
}

// Up to this many periods are stepped one at a time (the intended rounding);
// larger jumps are computed at once so the work stays bounded.
constexpr double kMaxSteppedPeriods = 64.0;

}  // namespace

extern "C" {

// ------------------------------------------------------------ state-keeping

double dlimit_(double* x, double* lo, double* hi, int32_t* state) {
    // When getofg_() returns 0 the branch is chosen from the inputs and stored (1 upper, -1 lower,
    // 0 between; v equal to a bound picks that bound). Otherwise the stored branch is kept and
    // report flags a crossing. Example: lo 0, hi 1, state 0, v 1.2 returns 1.2 unclamped and
    // reports true.
    const double v = *x, l = *lo, h = *hi;
    if (getofg_() == 0) {
        if (h <= v) {
            *state = 1;
            return h;
        }
        if (v <= l) {
            *state = -1;
            return l;
        }
        *state = 0;
        return v;
    }
    if (*state == 1) {
        report(v < h);
        return h;
    }
    if (*state == -1) {
        report(l < v);
        return l;
    }
    report(h <= v);
    report(l >= v);
    return v;
}

// Same scheme with an upper bound only: state 1 clamps to hi, 0 passes x.
double ulimit_(double* x, double* hi, int32_t* state) {
    const double v = *x, h = *hi;
    if (getofg_() == 0) {
        *state = (h <= v) ? 1 : 0;
        return *state ? h : v;
    }
    if (*state == 1) {
        report(v < h);
        return h;
    }
    report(h <= v);
    return v;
}

// Same scheme with a lower bound only: state -1 clamps to lo, 0 passes x.
double llimit_(double* x, double* lo, int32_t* state) {
    const double v = *x, l = *lo;
    if (getofg_() == 0) {
        *state = (v <= l) ? -1 : 0;
        return *state ? l : v;
    }
    if (*state == -1) {
        report(l < v);
        return l;
    }
    report(v <= l);
    return v;
}

// In the keeping mode the stored sign decides the result, so with state 1 and v = -0.1 it returns
// -0.1 and reports the crossing.
double absdis_(double* x, int32_t* state) {
    const double v = *x;
    if (getofg_() == 0) {
        *state = (v >= 0) ? 1 : -1;
        return *state == 1 ? v : -v;
    }
    if (*state == 1) {
        report(v < 0);
        return v;
    }
    report(v >= 0);
    return -v;
}

void signch_(double* x, int32_t* state) {
    const double v = *x;
    if (getofg_() == 0) {
        *state = (v >= 0) ? 1 : -1;  // NaN gives -1
        return;
    }
    if (*state == -1)
        report(v >= 0);
    else
        report(v < 0);
}

// State only changes in the choosing mode, so a rise from -1 to 1 can only be seen there.
int32_t detectrise_(double* x, int32_t* state) {
    const int32_t before = *state;
    signch_(x, state);
    return (before == -1 && *state == 1) ? 1 : 0;
}

// Rounds |v| / q half away from zero: v -2.6, q 1 gives trunc(3.1) = 3, so level -3 and result -3.
// In the keeping mode the stored level, not the new one, sets the result.
double quantz_(double* x, double* q, int32_t* level) {
    const double v = *x, step = *q;
    // A quantum that is not positive, or a value that is not a number,
    // cannot be quantised: the value passes unchanged.
    if (!(step > 0) || std::isnan(v)) return v;
    double k = std::trunc(std::fabs(v) / step + 0.5);
    // Levels beyond the integer range saturate instead of overflowing.
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    if (k > kMax) k = kMax;
    const int32_t kl = static_cast<int32_t>(v < 0 ? -k : k);
    if (getofg_() == 0) {
        *level = kl;
    } else {
        report(kl != *level);
    }
    return *level * step;
}

// Linear with slope 1/sqrt(c) on [-c, c), meeting ±sqrt(|v|) at both ends (c / sqrt(c) = sqrt(c)).
// A non-positive or NaN xcrit ends the run. The branch is kept only when enable is non-null and
// nonzero and getofg_() is nonzero.
double lsqrtadh_(double* x, double* xcrit, int32_t* state, int32_t* enable) {
    const double v = *x, c = *xcrit;
    if (!(c > 0)) {
        zelfprintf(stderr, "\nThe value of xcrit must be strictly positive\n");
        zelfprintf(stderr, "xcrit = %g", c);
        zelfprintf(stderr, "\nTerminating program.\n");
        ZelExit(1);
    }
    const bool keep = enable && *enable && getofg_() != 0;
    if (!keep) {
        if (v >= c) {
            *state = 1;
            return std::sqrt(std::fabs(v));
        }
        if (v < -c) {
            *state = -1;
            return -std::sqrt(std::fabs(v));
        }
        *state = 0;
        return v / std::sqrt(c);
    }
    if (*state == 1) {
        report(c > v);
        return std::sqrt(std::fabs(v));
    }
    if (*state == 0) {
        report(v >= c || v < -c);
        return v / std::sqrt(c);
    }
    report(v >= -c);
    return -std::sqrt(std::fabs(v));
}

double lsqrta_(double* x, double* xcrit, int32_t* state) {
    int32_t on = 1;
    return lsqrtadh_(x, xcrit, state, &on);
}

// count is the number of periods removed from x + offset. It is set from trunc(base / period) only
// on the first evaluation and then moved one period at a time. Example: lo 0, hi 1, base 3.5 gives
// count 3 and 0.5; a later base of 5.2 gives 2.2, then steps to count 5 and 0.2. r equal to hi is
// kept.
double modulodh_(double* x, double* offset, double* lo, double* hi, double* count, int32_t* enable) {
    const double l = *lo, h = *hi;
    const double period = h - l;
    // A non-positive or NaN period returns x unchanged and leaves count alone.
    if (!(period > 0)) return *x;
    const double base = *x + *offset;
    if (firstEvaluation()) *count = std::trunc(base / period);
    double r = base - period * *count;
    const bool keep = enable && *enable && getofg_() != 0;
    if (!keep) {
        if (r > h) {
            const double n = std::ceil((r - h) / period);
            // Jumps past 64 periods move count by n - 1 at once, leaving the last step to the
            // loop.
            if (n > kMaxSteppedPeriods && std::isfinite(n)) {
                *count += n - 1;
                r = base - period * *count;
            }
            // The loop bound ends the stepping even if rounding keeps r outside the range.
            for (int i = 0; r > h && i <= kMaxSteppedPeriods + 2; ++i) {
                *count += 1;
                r -= period;
            }
        }
        if (r < l) {
            const double n = std::ceil((l - r) / period);
            if (n > kMaxSteppedPeriods && std::isfinite(n)) {
                *count -= n - 1;
                r = base - period * *count;
            }
            for (int i = 0; r < l && i <= kMaxSteppedPeriods + 2; ++i) {
                *count -= 1;
                r += period;
            }
        }
        if (r > h || r < l) {
            // Rounding of a huge jump left r outside: wrap it exactly.
            r = l + std::fmod(r - l, period);
            if (r < l) r += period;
        }
    }
    // In the keeping mode r is not wrapped, so a value outside [lo, hi] reports a crossing.
    if (r > h || r < l) report(true);
    return r;
}

double modulo_(double* x, double* offset, double* lo, double* hi, double* count) {
    int32_t on = 1;
    return modulodh_(x, offset, lo, hi, count, &on);
}

// ------------------------------------------------------------------- smooth

int32_t zelsmooth_(double* x1, double* x2, double* y1, double* y2, double* x, double* out) {
    // out goes from y1 near the smaller bound to y2 near the larger, whichever of x1, x2 it is:
    // tanh(-4) at lo, 0 at the midpoint (plain average), tanh(4) at hi. Equal bounds are widened
    // by 2^-1022. Returns 1 only when x1 < x2.
    const double a = *x1, b = *x2, v = *x;
    const double lo = std::fmin(a, b);
    double hi = std::fmax(a, b);
    if (a == b) hi = a + 0x1p-1022;
    double d;
    if (hi - lo == 0) {
        // Equal bounds too large for the widening to show: the blend's limits.
        d = v < lo ? -1.0 : (v > lo ? 1.0 : std::tanh(-4.0));
    } else {
        d = std::tanh(8.0 * (v - lo) / (hi - lo) - 4.0);
    }
    if (out) *out = ((1.0 - d) * *y1 + (1.0 + d) * *y2) / 2.0;
    return a < b ? 1 : 0;
}

double smooth_(double* y1, double* y2, double* x, double* x1, double* x2) {
    double out = 0.0;
    zelsmooth_(x1, x2, y1, y2, x, &out);
    return out;
}

// Between the bounds the weight of y1 falls from 1 at u = 0 to 0 at u = 1. At u = 0.5, w^5 = 1/32
// times 16 gives 0.5, the midpoint. Division happens only when x1 < x < x2, so it cannot divide by
// zero.
double polysmooth_(double* y1, double* y2, double* x, double* x1, double* x2) {
    const double v = *x, a = *x1, b = *x2;
    if (v <= a) return *y1;
    if (v >= b) return *y2;
    const double u = (v - a) / (b - a);
    const double w = 1.0 - u;
    const double w5 = w * w * w * w * w;
    return *y2 + w5 * (1.0 + 5.0 * u + 15.0 * u * u + 35.0 * u * u * u + 70.0 * u * u * u * u) * (*y1 - *y2);
}

// Lower-order version of the same blend: at u = 0.5 the factor is 0.25 times 2 = 0.5.
double polysmooth1_(double* y1, double* y2, double* x, double* x1, double* x2) {
    const double v = *x, a = *x1, b = *x2;
    if (v <= a) return *y1;
    if (v >= b) return *y2;
    const double u = (v - a) / (b - a);
    const double w = 1.0 - u;
    return *y2 + w * w * (1.0 + 2.0 * u - 4.0 * u * u + 8.0 * u * u * u) * (*y1 - *y2);
}

// A parabola on (-w, w) that meets |v| at ±w and gives w/2 at 0. For w <= 0 one of the first two
// tests always holds, so the division is never reached.
double sabs_(double* x, double* w) {
    const double v = *x, ww = *w;
    if (v >= ww) return v;
    if (v <= -ww) return -v;
    return v * v / (2.0 * ww) + ww / 2.0;
}

// A parabola on (h - w, h + w) joining the identity to the constant h. Example h 1, w 1: v 0 gives
// 0, v 1 gives 0.75, v 2 gives 1. For w <= 0 the first two tests cover every v.
double sulimit_(double* x, double* hi, double* w) {
    const double v = *x, h = *hi, ww = *w;
    if (v >= h + ww) return h;
    if (v <= h - ww) return v;
    const double b = (h + ww) / (2.0 * ww);
    return v * b - v * v / (4.0 * ww) + (h - ww) * (1.0 - b) / 2.0;
}

// Mirrors the upper limit: negates x and lo, applies sulimit_, and negates the result.
double sllimit_(double* x, double* lo, double* w) {
    double nx = -*x, nlo = -*lo;
    return -sulimit_(&nx, &nlo, w);
}

// The upper limit is applied first and the lower limit to its result.
double slimit_(double* x, double* lo, double* hi, double* w) {
    double upper = sulimit_(x, hi, w);
    return sllimit_(&upper, lo, w);
}

// ------------------------------------------------------------------ numeric

double zelround_(double* x) {
    const double c = std::ceil(*x);
    // Halves round toward +infinity: 2.5 gives 3, -2.5 gives -2.
    return (c - *x > 0.5) ? std::floor(*x) : c;
}

// Squares up to x^b for the largest power of two b <= n, then recurses on n - b. Example: 13 gives
// x^8 times x^4 times x. A negative n gives the reciprocal.
static double powInt(double x, int64_t n) {
    if (n == 0) return 1.0;
    if (n < 0) return 1.0 / powInt(x, -n);
    if (n == 1) return x;
    double p = x;
    int64_t b = 1;
    while (b * 2 <= n) {
        p = p * p;
        b *= 2;
    }
    return n > b ? p * powInt(x, n - b) : p;
}

double zel_pow_ddi(double* x, int32_t* n) { return powInt(*x, *n); }

double zel_pow_dd(double* x, double* y) {
    // Zero base with a positive exponent always gives +0.0, including a -0.0 base.
    if (*x == 0 && *y > 0) return 0.0;
    return std::pow(*x, *y);
}

double GetMachEps(void) { return std::numeric_limits<double>::epsilon(); }

int32_t veryclose(double a, double b, int32_t n) {
    // True when (a - b) / n is too small to change a. volatile makes the sum rounded to double
    // before the comparison.
    volatile double s = a + (a - b) / static_cast<double>(n);
    return s == a ? 1 : 0;
}

int32_t floatsame(const double* x, const double* y, const int32_t* mask, int32_t* n) {
    const int32_t cnt = n ? *n : 0;
    for (int32_t i = 0; i < cnt; ++i) {
        // Only masked entries are compared, after rounding both to float; a null n compares
        // nothing and gives 1.
        if (mask[i] && static_cast<float>(x[i]) != static_cast<float>(y[i])) return 0;
    }
    return 1;
}

int32_t sametotol(const double* x, const double* y, const int32_t* mask, int32_t* n) {
    const int32_t cnt = n ? *n : 0;
    for (int32_t i = 0; i < cnt; ++i) {
        // Masked entries may differ by 1e-6 of |x| plus 1e-12.
        if (mask[i] && std::fabs(x[i] - y[i]) > std::fabs(x[i]) * 1e-6 + 1e-12) return 0;
    }
    return 1;
}

double DoSubtraction(double a, double b) {
    const double d = a - b;
    if (d == 0) return d;
    const double m = std::fmax(std::fabs(a), std::fabs(b));
    // A nonzero difference smaller than 100 times the step from the larger magnitude to nextnum(m,
    // infinity) is returned as 0.
    if (100.0 * (nextnum(m, std::numeric_limits<double>::infinity()) - m) > std::fabs(d)) return 0.0;
    return d;
}

int32_t BadNum(double x) { return (std::isnan(x) || std::isinf(x)) ? 1 : 0; }

int32_t ContainsBadNum(int32_t* n, const double* v) {
    const int32_t cnt = n ? *n : 0;
    for (int32_t i = 0; i < cnt; ++i) {
        // Returns the 1-based position of the first NaN or infinity, so 0 means none.
        if (BadNum(v[i])) return i + 1;
    }
    return 0;
}

}  // extern "C"

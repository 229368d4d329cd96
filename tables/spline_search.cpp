#include "tables/spline_search.h"

#include <climits>
#include <cmath>

#include "runtime/discontinuity.h"

extern "C" {

int32_t getintbin_(const double* x, const double* xs, const int32_t* n) {
    const int32_t cnt = *n;
    const double v = *x;
    if (cnt <= 0) return -1;
    if (v < xs[0]) return -1;
    if (v >= xs[cnt - 1]) return cnt - 1;
    int32_t lo = 0, hi = cnt - 1;
    while (hi - lo > 1) {
        const int32_t mid = (lo + hi) / 2;
        if (v >= xs[mid])
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

int32_t getint_(const double* x, const double* xs, const int32_t* n) { return getintbin_(x, xs, n); }

int32_t checkint_(const double* x, const double* xs, const int32_t* n, int32_t* interval) {
    const int32_t cnt = *n;
    const double v = *x;
    int32_t r = *interval;
    int32_t changed = 0;
    if (cnt <= 0) {
        // An empty axis has only the interval below it.
        if (r != -1) {
            *interval = -1;
            return 1;
        }
        return 0;
    }
    if (r < -1) {
        r = -1;
        changed = 1;
    } else if (r >= cnt) {
        r = cnt - 1;
        changed = 1;
    }

    bool forward = false, backward = false;
    if (r == -1) {
        if (v < xs[0]) {
            *interval = r;
            return changed;
        }
        forward = true;
    } else if (r == cnt - 1) {
        if (v >= xs[cnt - 1]) {
            *interval = r;
            return changed;
        }
        backward = true;
    } else if (xs[r] <= v && v < xs[r + 1]) {
        *interval = r;
        return changed;
    } else if (v >= xs[r + 1]) {
        forward = true;
    } else {
        backward = true;
    }

    int32_t result = -1;
    if (forward) {
        result = cnt - 1;
        for (int32_t k = r + 2; k <= cnt - 1; ++k) {
            if (xs[k] > v) {
                result = k - 1;
                break;
            }
        }
    } else if (backward) {
        result = -1;
        for (int32_t k = r - 1; k >= 0; --k) {
            if (v >= xs[k]) {
                result = k;
                break;
            }
        }
    }
    *interval = result;
    return 1;
}

}  // extern "C"

namespace {

// Folds x into [lo, hi) with period p = hi - lo and counts the whole periods
// removed.  The quotient is truncated toward zero and corrected by single
// periods; when rounding of a huge argument leaves it more than a few periods
// off, the remainder is taken exactly instead of stepping period by period.
double FoldPeriod(double x, double lo, double hi, double* periods) {
    const double p = hi - lo;
    double t = std::trunc((x - lo) / p);
    double c = x - t * p;
    for (int k = 0; c < lo && k < 4; ++k) {
        c += p;
        t -= 1.0;
    }
    for (int k = 0; c >= hi && k < 4; ++k) {
        c -= p;
        t += 1.0;
    }
    if (c < lo || c >= hi) {
        c = lo + std::fmod(x - lo, p);
        if (c < lo) c += p;
        if (c >= hi) c -= p;
    }
    if (c < lo) c = lo;
    if (periods) *periods = t;
    return c;
}

bool FoldableAxis(const double* xs, int32_t n) {
    if (n < 2) return false;
    const double p = xs[n - 1] - xs[0];
    return p > 0 && std::isfinite(p);
}

}  // namespace

extern "C" {

double cyclicx_(const double* x, const double* xs, const int32_t* n) {
    // A degenerate axis has no period to fold into: the argument stays.
    if (!FoldableAxis(xs, *n) || !std::isfinite(*x)) return *x;
    return FoldPeriod(*x, xs[0], xs[*n - 1], nullptr);
}

double cyclicx2_(const double* x, const double* xs, const int32_t* n, int32_t* periods) {
    if (!FoldableAxis(xs, *n) || !std::isfinite(*x)) return *x;
    const double p = xs[*n - 1] - xs[0];
    double td = 0.0;
    FoldPeriod(*x, xs[0], xs[*n - 1], &td);
    // The locked count is an int32: a count beyond its range cannot be held.
    if (td > INT_MAX - 1) td = INT_MAX - 1;
    if (td < INT_MIN + 3) td = INT_MIN + 3;
    int32_t t = static_cast<int32_t>(td);
    if (getofg_() == 0 || *periods == -2) {
        *periods = t;
    } else if (t != *periods) {
        int32_t one = 1;
        disloc_(&one);
        t = *periods;
    }
    return *x - static_cast<double>(t) * p;
}

int32_t CheckMonotonicity(const double* xs, int32_t n, int32_t* increasing, int32_t* k) {
    *increasing = 0;
    *k = 0;
    if (n <= 1) return 1;
    bool up = false, down = false;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const double a = xs[i], b = xs[i + 1];
        const bool le = a <= b, ge = a >= b;
        if (le) up = true;
        if (ge) down = true;
        if ((up && down) || (!le && !ge)) {
            *increasing = up ? 1 : 0;
            *k = i;
            return 0;
        }
    }
    *increasing = up ? 1 : 0;
    return 1;
}

void thomas_(const int32_t* n, const double* a, double* b, const double* c, double* r, double* m) {
    const int32_t cnt = *n;
    if (cnt <= 0) return;
    for (int32_t j = 1; j < cnt; ++j) {
        const double w = a[j] / b[j - 1];
        b[j] = b[j] - c[j - 1] * w;
        r[j] = r[j] - w * r[j - 1];
    }
    m[cnt - 1] = r[cnt - 1] / b[cnt - 1];
    for (int32_t i = cnt - 2; i >= 0; --i) m[i] = (r[i] - c[i] * m[i + 1]) / b[i];
}

}  // extern "C"

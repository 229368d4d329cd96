/*
 * Builds one-axis cubic spline coefficients from a caller's points without keeping any record.
 * AcceptPoints holds the checks both public builders share. CubicSplineCoeffs then solves the
 * second-derivative system in SolveCubicSecondDerivatives, which also serves the cubic spline
 * objects. Akima1DCoeffs gets slopes from one of three slope routines and turns them into
 * per-interval power coefficients.
 */
#include "tables/spline_coeffs.h"

#include <cmath>
#include <new>
#include <vector>

#include "runtime/messages.h"
#include "tables/modthomas.h"
#include "tables/ndspline_record.h"
#include "tables/spline_search.h"

namespace {

// The checks both builders share; false after a message.
bool AcceptPoints(const char* who, int32_t n, const double* x, const double* y, int32_t lo, int32_t hi,
                  const double* slopes) {
    if (n < 2 || !x || !y) {
        zelfprintf(stderr, "\n\n%s: at least 2 points are needed (%d given).\n", who, n);
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
            zelfprintf(stderr, "\n\n%s: point %d is not a finite number.\n", who, i + 1);
            return false;
        }
        if (i > 0 && !(x[i] > x[i - 1])) {
            zelfprintf(stderr, "\n\n%s: the abscissas must be strictly increasing (points %d and %d are %g and %g).\n",
                       who, i, i + 1, x[i - 1], x[i]);
            return false;
        }
    }
    if (lo < 1 || lo > 4 || hi < 1 || hi > 4) {
        zelfprintf(stderr, "\n\n%s: end conditions must be 1, 2, 3 or 4 (%d and %d given).\n", who, lo, hi);
        return false;
    }
    if ((lo == ND_END_CYCLIC) != (hi == ND_END_CYCLIC)) {
        zelfprintf(stderr, "\n\n%s: a cyclic spline is cyclic at both ends.\n", who);
        return false;
    }
    // Cyclic end values must be exactly equal.
    if (lo == ND_END_CYCLIC && y[0] != y[n - 1]) {
        zelfprintf(stderr, "\n\n%s: for a cyclic spline the first and last values must be the same.\n", who);
        return false;
    }
    // Slopes are read only for an end with the given-slope condition, so slopes may be null when
    // neither end has it.
    if ((lo == ND_END_GIVEN || hi == ND_END_GIVEN) &&
        (!slopes || (lo == ND_END_GIVEN && !std::isfinite(slopes[0])) ||
         (hi == ND_END_GIVEN && !std::isfinite(slopes[1])))) {
        zelfprintf(stderr, "\n\n%s: a given end slope is missing or not a finite number.\n", who);
        return false;
    }
    return true;
}

}  // namespace

void SolveCubicSecondDerivatives(int32_t n, const double* x, const double* y, int32_t lo, int32_t hi,
                                 double slopeLo, double slopeHi, double* M) {
    auto h = [&](int32_t i) { return x[i + 1] - x[i]; };
    auto m = [&](int32_t i) { return (y[i + 1] - y[i]) / h(i); };
    std::vector<double> a(n, 0.0), b(n, 0.0), c(n, 0.0), r(n, 0.0);
    // Interior row i states h_i-1 M_i-1 + 2 (h_i-1 + h_i) M_i + h_i M_i+1 = 6 (m_i - m_i-1). With
    // spacing 1 and y = 0, 1, 0, this gives coefficients 1, 4, 1 and a right side of -12.
    for (int32_t i = 1; i <= n - 2; ++i) {
        a[i] = h(i - 1);
        b[i] = 2.0 * (h(i - 1) + h(i));
        c[i] = h(i);
        r[i] = 6.0 * (m(i) - m(i - 1));
    }
    if (lo == ND_END_CYCLIC) {
        // Rows 0 and n-1 both state the periodic equation at the wrap; the
        // two couplings start from estimates of h M taken from neighbouring
        // differences and are refined by the cyclic solver.
        b[0] = b[n - 1] = 2.0 * (h(0) + h(n - 2));
        c[0] = h(0);
        a[n - 1] = h(n - 2);
        r[0] = r[n - 1] = 6.0 * (m(0) - m(n - 2));
        // The two wrap couplings read x[n - 3] and x[2], which is why the cyclic system needs at
        // least 3 points.
        a[0] = h(n - 2) * 6.0 * (m(n - 2) - m(n - 3)) / (x[n - 1] - x[n - 3]);
        c[n - 1] = h(0) * 6.0 * (m(1) - m(0)) / (x[2] - x[0]);
        modthomas(n, a.data(), b.data(), c.data(), r.data(), M);
        return;
    }
    switch (lo) {
    // b = 1 with c and r left at 0 gives M_0 = 0.
    case ND_END_NATURAL: b[0] = 1.0; break;
    case ND_END_GIVEN:
        // This row states 2 h_0 M_0 + h_0 M_1 = 6 (m_0 - slopeLo). With h_0 = 1, m_0 = 1 and
        // slopeLo = 1 it becomes 2 M_0 + M_1 = 0.
        b[0] = 2.0 * h(0);
        c[0] = h(0);
        r[0] = 6.0 * (m(0) - slopeLo);
        break;
    default:  // M_0 = M_1
        b[0] = 1.0;
        c[0] = -1.0;
        break;
    }
    switch (hi) {
    // The upper end mirrors the lower: natural gives M_n-1 = 0, and a given slope gives h M_n-2 +
    // 2 h M_n-1 = 6 (slopeHi - m_n-2).
    case ND_END_NATURAL: b[n - 1] = 1.0; break;
    case ND_END_GIVEN:
        a[n - 1] = h(n - 2);
        b[n - 1] = 2.0 * h(n - 2);
        r[n - 1] = 6.0 * (slopeHi - m(n - 2));
        break;
    default:  // M_{n-1} = M_{n-2}
        a[n - 1] = -1.0;
        b[n - 1] = 1.0;
        break;
    }
    thomas_(&n, a.data(), b.data(), c.data(), r.data(), M);
}

extern "C" {

int32_t CubicSplineCoeffs(int32_t n, const double* x, const double* y, int32_t lo, int32_t hi,
                          const double* slopes, double* M) {
    if (!AcceptPoints("CubicSplineCoeffs", n, x, y, lo, hi, slopes)) return -1;
    if (!M) return -1;
    // Two points leave no interior equation: a cyclic pair is a constant and
    // two "constant second derivative" ends say only M_0 = M_1, which the
    // straight line satisfies.
    if (n == 2 && (lo == ND_END_CYCLIC || (lo == ND_END_CONST2 && hi == ND_END_CONST2))) {
        // Zero second derivatives give the straight line through both points. This also keeps a
        // cyclic pair out of the solver, whose wrap rows need a third point.
        M[0] = M[1] = 0.0;
        return 0;
    }
    try {
        SolveCubicSecondDerivatives(n, x, y, lo, hi, lo == ND_END_GIVEN ? slopes[0] : 0.0,
                                    hi == ND_END_GIVEN ? slopes[1] : 0.0, M);
    } catch (const std::bad_alloc&) {
        MemoryError("CubicSplineCoeffs");
    }
    // Copying M[0] makes both ends of the wrap carry one second derivative, as their equal values
    // require.
    if (lo == ND_END_CYCLIC) M[n - 1] = M[0];
    return 0;
}

int32_t Akima1DCoeffs(int32_t n, const double* x, const double* y, int32_t method, int32_t lo, int32_t hi,
                      const double* slopes, double* coeffs) {
    if (!AcceptPoints("Akima1DCoeffs", n, x, y, lo, hi, slopes)) return -1;
    if (method < 2 || method > 4) {
        zelfprintf(stderr, "\n\nAkima1DCoeffs: the slope method must be 2, 3 or 4 (%d given).\n", method);
        return -1;
    }
    if (!coeffs) return -1;
    std::vector<double> yp;
    try {
        yp.assign(n, 0.0);
        // The work space is built inside the try, so its allocation failure also reaches
        // MemoryError.
        NDLineWork w(n);
        // Given end slopes are placed in yp before the slope routine runs; the routine receives yp
        // together with lo and hi.
        if (lo == ND_END_GIVEN) yp[0] = slopes[0];
        if (hi == ND_END_GIVEN) yp[n - 1] = slopes[1];
        if (method == 2)
            Akimaderiv(x, y, yp.data(), n, 1, lo, hi, w);
        else if (method == 3)
            ConstrainedCubicderiv(x, y, yp.data(), n, 1, lo, hi);
        else
            MonotonicityPreservingderiv(x, y, yp.data(), n, 1, lo, hi);
    } catch (const std::bad_alloc&) {
        MemoryError("Akima1DCoeffs");
    }
    for (int32_t i = 0; i + 1 < n; ++i) {
        const double h = x[i + 1] - x[i];
        const double mi = (y[i + 1] - y[i]) / h;
        double* c = coeffs + 4 * i;
        c[0] = y[i];
        c[1] = yp[i];
        // This is the Hermite piece in powers of (x - x_i). With h = 1, y going from 0 to 1 and
        // both slopes 0, the coefficients are 0, 0, 3, -2, that is 3t^2 - 2t^3.
        c[2] = (3.0 * mi - 2.0 * yp[i] - yp[i + 1]) / h;
        c[3] = (yp[i] + yp[i + 1] - 2.0 * mi) / (h * h);
    }
    return 0;
}

}  // extern "C"

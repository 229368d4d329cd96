/*
 * Keeps cubic spline objects by handle in csplines. splinit_ checks the caller's points and end
 * conditions, stores the points ascending, and fills the second derivatives M with
 * SolveCubicSecondDerivatives. getspl_ and getspd_ then evaluate value and slope through Evaluate,
 * and getsp2_ gives the second derivative with interval locking. freespl_ and FreeAllCubicSplines
 * drop one entry or all of them.
 */
#include "tables/spline_cubic.h"

#include <cstdio>
#include <new>
#include <vector>

#include "runtime/atend.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/spline_coeffs.h"
#include "tables/spline_handles.h"
#include "tables/spline_search.h"

namespace {

// Holds x, y and M of equal length n with x ascending; cyclic is 1 when the left end condition was
// 3.
struct CubicSpline {
    int32_t n = 0;
    std::vector<double> x, y, M;
    int32_t leftExtrapolation = 0;
    int32_t rightExtrapolation = 0;
    int32_t cyclic = 0;
};

HandleTable<CubicSpline> csplines(HandleReuse::AppendOnly);

constexpr HandleMessages kUseMessages = ZEL_SPLINE_USE_MESSAGES("cubic");
constexpr HandleMessages kFreeMessages = ZEL_SPLINE_FREE_MESSAGES("cubic");

// Value, first and second derivative of piece i at x.
double cubicint(const CubicSpline& s, int32_t i, double x) {
    // At x = x_i, A = 1 and B = 0, so the value is exactly y_i; between the points, the M terms
    // bend the chord.
    const double h = s.x[i + 1] - s.x[i];
    const double A = (s.x[i + 1] - x) / h;
    const double B = (x - s.x[i]) / h;
    return A * s.y[i] + B * s.y[i + 1] + (A * A * A - A) * h * h / 6.0 * s.M[i] +
           (B * B * B - B) * h * h / 6.0 * s.M[i + 1];
}

// This is the x-derivative of cubicint, the chord slope corrected by the M terms.
double quadint(const CubicSpline& s, int32_t i, double x) {
    const double h = s.x[i + 1] - s.x[i];
    const double A = (s.x[i + 1] - x) / h;
    const double B = (x - s.x[i]) / h;
    return (s.y[i + 1] - s.y[i]) / h - (3.0 * A * A - 1.0) * h / 6.0 * s.M[i] +
           (3.0 * B * B - 1.0) * h / 6.0 * s.M[i + 1];
}

double linearint(const CubicSpline& s, int32_t i, double x) {
    const double h = s.x[i + 1] - s.x[i];
    // The second derivative is linear between M_i and M_i+1.
    return ((s.x[i + 1] - x) * s.M[i] + (x - s.x[i]) * s.M[i + 1]) / h;
}

CubicSpline& CheckedSpline(int32_t h, const char* routine) { return csplines.LiveOrStop(h, routine, kUseMessages); }

// Value (derivative = false) or first derivative of a spline at x.
double Evaluate(const CubicSpline& s, double x, bool derivative) {
    const int32_t n = s.n;
    double xe = x;
    if (s.cyclic) xe = cyclicx_(&x, s.x.data(), &n);
    const int32_t i = getint_(&xe, s.x.data(), &n);
    if (i == -1) {
        // Indicator 1 extends a straight line from the end point with the spline's slope there;
        // any other value continues the end piece's cubic. With x = {0, 1, 2} and a query at 3,
        // indicator 1 gives y_2 + g.
        if (s.leftExtrapolation == 1) {
            const double g = quadint(s, 0, s.x[0]);
            return derivative ? g : s.y[0] + g * (xe - s.x[0]);
        }
        return derivative ? quadint(s, 0, xe) : cubicint(s, 0, xe);
    }
    if (i == n - 1) {
        if (s.rightExtrapolation == 1) {
            const double g = quadint(s, n - 2, s.x[n - 1]);
            return derivative ? g : s.y[n - 1] + g * (xe - s.x[n - 1]);
        }
        return derivative ? quadint(s, n - 2, xe) : cubicint(s, n - 2, xe);
    }
    return derivative ? quadint(s, i, xe) : cubicint(s, i, xe);
}

}  // namespace

extern "C" {

int32_t splinit_(const int32_t* pn, const double* px, const double* py, const int32_t* leftEnd,
                 const double* leftSlope, const int32_t* rightEnd, const double* rightSlope,
                 const int32_t* leftExtrapolation, const int32_t* rightExtrapolation) {
    if (RefuseNullArguments("splinit", {pn})) return -1;
    const int32_t n = *pn;
    if (n < 3) {
        zelfprintf(stderr, "\n\nFor cubic splines there must be at least 3 data points.\n\n");
        return -1;
    }
    if (RefuseNullArguments("splinit", {px, py, leftEnd, rightEnd, leftExtrapolation, rightExtrapolation}))
        return -1;
    // A slope is read only for an end that takes a given slope.
    const bool leftSlopeRead = *leftEnd == 2, rightSlopeRead = *leftEnd != 3 && *rightEnd == 2;
    // Each unread slope is replaced by px, already checked, so only a slope that will be read can
    // be refused.
    if (RefuseNullArguments("splinit", {leftSlopeRead ? leftSlope : px, rightSlopeRead ? rightSlope : px}))
        return -1;
    int32_t increasing = 0, k = 0;
    if (!CheckMonotonicity(px, n, &increasing, &k)) {
        zelfprintf(stderr,
                   "\n\nFor cubic splines the x-values must be strictly monotonic (see items %d and %d which "
                   "values are %g and %g).\n\n",
                   k + 1, k + 2, px[k], px[k + 1]);
        return -1;
    }
    if (*leftEnd < 1 || *leftEnd > 3) {
        zelfprintf(stderr, "\n\nFor cubic splines the left-hand data out of range indicator must be 1, 2 or 3.\n\n");
        return -1;
    }
    if (*leftEnd == 3 && py[0] != py[n - 1]) {
        zelfprintf(stderr, "\n\nFor cyclic cubic splines the first and last y-values must be the same.\n\n");
        return -1;
    }
    // For a cyclic spline rightEnd is not checked.
    if (*leftEnd != 3 && (*rightEnd < 1 || *rightEnd > 2)) {
        zelfprintf(stderr,
                   "\n\nFor cubic splines the right-hand data is inconsistent with the left-hand indicator.\n\n");
        return -1;
    }

    CubicSpline s;
    try {
        csplines.ReserveOne();
        s.x.resize(n);
        s.y.resize(n);
        s.M.resize(n);
    } catch (const std::bad_alloc&) {
        MemoryError("CreateSplineSpace");
    }
    s.n = n;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t src = increasing ? i : n - 1 - i;
        s.x[i] = px[src];
        s.y[i] = py[src];
    }
    try {
        // Slopes that are not read are passed as 0.
        SolveCubicSecondDerivatives(n, s.x.data(), s.y.data(), *leftEnd, *rightEnd,
                                    leftSlopeRead ? *leftSlope : 0.0, rightSlopeRead ? *rightSlope : 0.0,
                                    s.M.data());
    } catch (const std::bad_alloc&) {
        MemoryError("splinit_");
    }
    s.cyclic = *leftEnd == 3 ? 1 : 0;
    s.leftExtrapolation = *leftExtrapolation;
    s.rightExtrapolation = *rightExtrapolation;
    return csplines.Add(std::move(s));
}

double getspl_(const int32_t* h, const double* x) {
    const CubicSpline& s = CheckedSpline(*h, "getspl");
    return Evaluate(s, *x, false);
}

double getspd_(const int32_t* h, const double* x) {
    const CubicSpline& s = CheckedSpline(*h, "getspd");
    return Evaluate(s, *x, true);
}

double getsp2_(const int32_t* h, const double* x, int32_t* held) {
    const CubicSpline& s = CheckedSpline(*h, "getsp2");
    if (s.cyclic) {
        zelfprintf(stderr, "\n\nCall to getsp2 for cyclic data.\n");
        zelfprintf(stderr, "This is not supported.\n");
        zelfprintf(stderr, "Terminating program.\n\n");
        ZelExit(1);
    }
    const int32_t n = s.n;
    // Cyclic splines are refused above, so x is searched without folding.
    int32_t i = getint_(x, s.x.data(), &n);
    // A cell that holds no valid interval cannot be kept: it takes the new one.
    if (getofg_() == 0 || *held < -1 || *held > n - 1) {
        *held = i;
    } else {
        if (i != *held) {
            int32_t one = 1;
            disloc_(&one);
        }
        i = *held;
    }
    // Outside the points, indicator 1 means straight-line extrapolation, whose second derivative
    // is 0; otherwise the end piece's linear M is continued.
    if (i == -1) return s.leftExtrapolation == 1 ? 0.0 : linearint(s, 0, *x);
    if (i == n - 1) return s.rightExtrapolation == 1 ? 0.0 : linearint(s, n - 2, *x);
    return linearint(s, i, *x);
}

// Releases one spline, and a bad handle is reported through kFreeMessages.
void freespl_(const int32_t* h) { csplines.Free(*h, "freespl", kFreeMessages); }

void FreeAllCubicSplines(void) { csplines.Clear(); }

}  // extern "C"

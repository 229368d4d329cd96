// One-axis cubic spline builders that stand beside the spline objects: they
// take a caller's points and fill the caller's arrays, keeping no record.
//
// End conditions (lo, hi), as for the cubic splines of several axes:
//   1 natural (zero second derivative), 2 given slope (slopes[0] at the lower
//   end, slopes[1] at the upper end), 3 cyclic (both ends, equal end values),
//   4 constant second derivative over the end interval.
#pragma once

#include <cstdint>

extern "C" {
// Second-derivative form: M[0..n-1] receives the second derivatives at the
// points, so that on [x_i, x_{i+1}] with h = x_{i+1} - x_i, a = (x_{i+1} - x)/h
// and b = 1 - a the spline is a y_i + b y_{i+1} + ((a^3 - a) M_i + (b^3 - b) M_{i+1}) h^2 / 6.
// slopes may be NULL when no end has condition 2.  0, or -1 with a message
// (M untouched) when the points or the conditions are refused.
int32_t CubicSplineCoeffs(int32_t n, const double* x, const double* y, int32_t lo, int32_t hi,
                          const double* slopes, double* M);

// Slopes by method 2 (Akima), 3 (constrained) or 4 (monotone), then per
// interval i the four power coefficients in (x - x_i): coeffs[4i .. 4i+3] =
// y_i, y'_i, (3 m_i - 2 y'_i - y'_{i+1}) / h_i, (y'_i + y'_{i+1} - 2 m_i) / h_i^2
// with m_i the secant.  4 (n - 1) values.  0, or -1 with a message (coeffs
// untouched) when the points, the method or the conditions are refused.
int32_t Akima1DCoeffs(int32_t n, const double* x, const double* y, int32_t method, int32_t lo, int32_t hi,
                      const double* slopes, double* coeffs);
}

// The second-derivative system behind CubicSplineCoeffs and the cubic spline
// objects, for points already accepted: n strictly increasing abscissas (at
// least 3 for a cyclic spline, whose hi is then not read), end conditions as
// above with the given slopes slopeLo and slopeHi.  The cyclic solve leaves
// M[n-1] as the solver gives it.  Throws std::bad_alloc.
void SolveCubicSecondDerivatives(int32_t n, const double* x, const double* y, int32_t lo, int32_t hi,
                                 double slopeLo, double slopeHi, double* M);

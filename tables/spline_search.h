// Interval search on ascending axes and the small routines that every spline
// family shares: folding into the period of a cyclic axis, the strict
// monotonicity test of an axis and the tridiagonal solver.
//
// Interval convention for an axis x_0 < x_1 < ... < x_{n-1}:
//   i (0..n-2)  x_i <= x < x_{i+1}
//   -1          x < x_0
//   n-1         x >= x_{n-1}
//   -2          (held-interval cells only) no interval held yet
// A value equal to a breakpoint belongs to the interval that starts there.
#pragma once

#include <cstdint>

extern "C" {
// Interval of x by bisection (getint_ is the same routine).
int32_t getintbin_(const double* x, const double* xs, const int32_t* n);
int32_t getint_(const double* x, const double* xs, const int32_t* n);

// Moves the interval held in *interval to the interval of x by walking from
// it; returns 1 when it changed (or was brought into range), else 0.
int32_t checkint_(const double* x, const double* xs, const int32_t* n, int32_t* interval);

// x folded into [xs_0, xs_{n-1}).
double cyclicx_(const double* x, const double* xs, const int32_t* n);

// x shifted by a whole number of periods that stays locked (in *periods)
// outside evaluations with flag 0; -2 in *periods means not located yet.
double cyclicx2_(const double* x, const double* xs, const int32_t* n, int32_t* periods);

// 1 when xs is strictly increasing or strictly decreasing (increasing tells
// which), else 0 with k the first offending pair (xs_k, xs_{k+1}).  A pair that
// cannot be ordered (NaN) also fails.
int32_t CheckMonotonicity(const double* xs, int32_t n, int32_t* increasing, int32_t* k);

// Tridiagonal solve without pivoting: sub-diagonal a, diagonal b,
// super-diagonal c, right-hand side r, solution m; b and r are overwritten.
void thomas_(const int32_t* n, const double* a, double* b, const double* c, double* r, double* m);
}

// Continues a held end segment of a cyclic axis across the wrap while the
// interval is locked.  xe is the argument folded into [xs_0, xs_{n-1}), held
// the locked interval and i the interval xe lies in now.  Moving from the
// first interval to the last means xe went backwards across xs_0: one period
// is subtracted; from the last to the first, forwards across xs_{n-1}: one
// period is added.  With only two intervals the shorter crossing decides.
inline double CyclicLockedArgument(double xe, const double* xs, int32_t n, double period, int32_t held,
                                   int32_t i) {
    if (n < 3 || !(period > 0)) return xe;
    bool back = held == 0 && i == n - 2;
    bool forward = held == n - 2 && i == 0;
    if (n == 3) {
        if (back) back = (xs[2] - xe) < (xe - xs[1]);
        if (forward) forward = (xe - xs[0]) < (xs[1] - xe);
    }
    if (back) return xe - period;
    if (forward) return xe + period;
    return xe;
}

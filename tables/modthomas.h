// Cyclic tridiagonal solve for the periodic splines.
#pragma once

#include <cstdint>

extern "C" {
// Solves n equations in x[0..n-1] whose first equation also involves x[n-2]
// and whose last also involves x[1] (the periodic spline systems).  a, b, c are
// the sub-, main and super-diagonals and r the right-hand side; a[0] and c[n-1]
// hold the caller's first estimates of the two coupling terms (the coefficient
// times the unknown).  The plain tridiagonal system is solved 15 times, the
// couplings taken from the previous pass.  The inputs are not modified.  Fewer
// than three equations are refused with a message and x set to NaN.
void modthomas(int32_t n, const double* a, const double* b, const double* c, const double* r, double* x);
}

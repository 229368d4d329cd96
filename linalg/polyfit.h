// Least-squares polynomial fit of degree 1 or 2.
#pragma once

extern "C" {
// Returns a malloc'ed array of three coefficients, constant term first (for
// degree 1 the third is not written), or null.  status: 0 fitted,
// 1 singular normal equations, 2 no memory; not written for a null input
// array or a degree other than 1 or 2.
double* Polyfit(const double* x, const double* y, int n, int degree, int* status);
}

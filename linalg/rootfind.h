// Bracketed scalar root finder: quadratic interpolation, then false position,
// then bisection, until the bracket is no wider than 1000 machine epsilons
// relative to its larger end.
#pragma once

extern "C" {
using NlsolvFunc = double (*)(double* x);

// Evaluates the ends, checks the arguments and orders the bracket.
void nlsolv_(double* xl, double* x, double* xr, NlsolvFunc func, int* max, int* flag);
// Bracket already evaluated by the caller (fl = func(xl), fr = func(xr)).
void nlsolvb_(double* xl, double* x, double* xr, double* fl, double* fr, NlsolvFunc func, int* max, int* flag);
}

// The iteration shared by both entries; flag 1 when a root was found.
void nlsolv_controller(double* x, NlsolvFunc func, int max, double xl, double xr, double fl, double fr, int* flag);

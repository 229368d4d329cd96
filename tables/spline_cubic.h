// 1-D interpolating cubic splines (second-derivative form) with natural,
// given-slope and cyclic ends and a per-end choice of extrapolation, held by
// handle in a process-wide table.
#pragma once

#include <cstdint>

extern "C" {
// End conditions: 1 natural, 2 given first derivative (leftSlope/rightSlope),
// 3 cyclic (left end only).  Extrapolation 1: straight line with the end slope;
// any other value: the end cubic piece continues.  Returns the handle or -1.
int32_t splinit_(const int32_t* n, const double* x, const double* y, const int32_t* leftEnd,
                 const double* leftSlope, const int32_t* rightEnd, const double* rightSlope,
                 const int32_t* leftExtrapolation, const int32_t* rightExtrapolation);
double getspl_(const int32_t* h, const double* x);
double getspd_(const int32_t* h, const double* x);
// Second derivative with the interval locked in *held outside flag-0 evaluations.
double getsp2_(const int32_t* h, const double* x, int32_t* held);
void freespl_(const int32_t* h);
void FreeAllCubicSplines(void);
}

// 2-D linear splines: bilinear interpolation on a rectangular grid with
// per-side extrapolation indicators, cyclic inputs and locking of both grid
// intervals, held by handle in a process-wide table.
#pragma once

#include <cstdint>

extern "C" {
// z[j*N + i] is the value at (x1_i, x2_j).  Indicators: 1 linear extrapolation
// with the end cell, 2 edge value held, 3 cyclic (left-hand).  Handle or -1.
int32_t lsplini2_(const int32_t* N, const int32_t* K, const double* x1, const double* x2, const double* z,
                  const int32_t* left1, const int32_t* right1, const int32_t* left2, const int32_t* right2);
double getlspl2_(const int32_t* h, const double* u, const double* w, const int32_t* lock);
double getlspdx_(const int32_t* h, const double* u, const double* w, const int32_t* lock);
double getlspdy_(const int32_t* h, const double* u, const double* w, const int32_t* lock);
// Sets the value at stored (ascending) grid point (i, j).
void setlspl2point_(const int32_t* h, int32_t i, int32_t j, double value);
// Builds the slope table along input 1 or 2.
void ComputeSlopes2d(const int32_t* h, int32_t direction);
void FreeLinearSplineSpace2d(void);
}

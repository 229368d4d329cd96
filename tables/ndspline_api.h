// N-dimensional splines: interpolation of a value given on a rectangular grid
// of up to 8 axes, piecewise constant, multilinear or cubic (up to 5 used
// axes).  Splines live in a process-wide handle table; handles are plain ints
// (-1: no spline).
//
// Every entry takes its arguments by address, as the submodels call them.
// Directions are 1-based caller axis numbers.  Entries return 1 on success and
// 0 after a message; creators return the handle or -1.
#pragma once

#include <cstdint>

extern "C" {
// ---- creation ----
// Cubic spline: method 1 cubic spline, 2 Akima, 3 constrained, 4 monotonicity
// preserving.  ends, slopes and extrapolation modes come in (lower, upper)
// pairs per axis in the caller's order; slopes are read for ends with
// condition 2.
int32_t zelsplinitnd_(int32_t* method, int32_t* n, int32_t* points, double** axes, double* table,
                      int32_t* ends, double* slopes, int32_t* extModes, int32_t* discFlag);
int32_t splinitnd_(int32_t* n, int32_t* points, double** axes, double* table, int32_t* ends,
                   double* slopes, int32_t* extModes, int32_t* discFlag);
// Multilinear spline.
int32_t lsplinitnd_(int32_t* n, int32_t* points, double** axes, double* table, int32_t* ends,
                    int32_t* discFlag);
// Piecewise-constant spline (end codes 1 hold, 2 cyclic).
int32_t csplinitnd_(int32_t* n, int32_t* points, double** axes, double* table, int32_t* ends,
                    int32_t* discFlag);

// ---- evaluation (x: the n inputs in the caller's order) ----
int32_t spleval_(int32_t* h, double* x, double* y);
int32_t splevald_(int32_t* h, int32_t* k, double* x, double* dy);
int32_t splevald2_(int32_t* h, int32_t* k, int32_t* l, double* x, double* d2y);
int32_t splevalalld_(int32_t* h, double* x, double* dy);
// n(n+1)/2 second derivatives, upper triangle by rows.
int32_t splevalalld2_(int32_t* h, double* x, double* d2y);
// Integral from 0 to x (one used axis, constant and multilinear splines).
int32_t splevali_(int32_t* h, double* x, double* y);

// Variable-argument forms: each input and output by its own address, the n
// inputs first.
int32_t splevalv_(int32_t* h, ...);              // x1..xn, y
int32_t splevalvd_(int32_t* h, int32_t* k, ...); // x1..xn, dy
int32_t splevalvd2_(int32_t* h, int32_t* k, int32_t* l, ...);  // x1..xn, d2y
int32_t splevalvalld_(int32_t* h, ...);          // x1..xn, g1..gn
int32_t splevalvalld2_(int32_t* h, ...);         // x1..xn, n(n+1)/2 outputs

// ---- utilities ----
int32_t splfree_(int32_t* h);
int32_t splextrapol_(int32_t* h, double* x);
int32_t splxtime_(int32_t* h, int32_t* axis, int32_t* flag);
int32_t splsetpt_(int32_t* h, int32_t* index, double* value);
int32_t splreorder_(int32_t* h, int32_t* order);
int32_t getndrank_(const int32_t* index, const int32_t* points, int32_t count);
// Frees every spline and the table (run at the end of the last run that
// created splines).
void FreeAllNDSplines(void);

// Position of the element (i, j), i <= j, 0-based, in the packed upper
// triangle of an n x n symmetric matrix.
int32_t halfsizeoffset(int32_t i, int32_t j, int32_t n);
}

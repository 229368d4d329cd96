// Linear 1-D splines held by handle in a process-wide table (values, slopes,
// integrals from 0 and the integral of the reciprocal, with per-end
// extrapolation indicators, cyclic and time axes and discontinuity locking),
// the interpolation routines that work on the caller's arrays, and the motion
// law of a sliding body with friction.
#pragma once

#include <cstdint>

extern "C" {
// left/right indicators: 1 linear extrapolation with the end interval, 2 end
// value held, 3 cyclic axis (left; a right 3 alone acts as 2).  Returns the
// handle or -1.
int32_t lsplinit_(const int32_t* n, const double* x, const double* y, const int32_t* left, const int32_t* right);

// lock 1: this evaluation takes part in discontinuity locking.
double getlspl_(const int32_t* h, const double* x, const int32_t* lock);
double getlspla_(const int32_t* h, const double* x, const int32_t* lock, int32_t* held);
double getlspd_(const int32_t* h, const double* x, const int32_t* lock);
double getlspda_(const int32_t* h, const double* x, const int32_t* lock, int32_t* held);
double getlspi_(const int32_t* h, const double* x, const int32_t* lock);
double getlspia_(const int32_t* h, const double* x, const int32_t* lock, int32_t* held);
// Integral of 1/y from x_0 to x.
double intinvbm_(const int32_t* h, const double* x);
// Marks the axis as time (1: crossings become time events) or not (0).
void lsplxtime_(const int32_t* h, const int32_t* flag);
void freelsp_(const int32_t* h);
void FreeAllLinearSplines(void);

// Interpolation on the caller's ascending arrays.  mode 1: linear
// extrapolation beyond the ends; any other value: end values held.
double linter_(const double* x, const double* xs, const double* ys, const int32_t* n, int32_t* held,
               const int32_t* mode);
double lintde_(const double* x, const double* xs, const double* ys, const int32_t* n, int32_t* held,
               const int32_t* mode);
// Bilinear: z[j*nx + i] is the value at (xs_i, ys_j).
double linter2_(const double* x, const double* y, const int32_t* nx, const double* xs, const int32_t* ny,
                const double* ys, const double* z, int32_t* heldx, int32_t* heldy, const int32_t* mode);

// Sliding body of mass m under force F with friction; state 1 moving forwards,
// -1 backwards, 0 stuck.  Writes the acceleration a; may update v, Fs, state.
void linert_varmass_(const double* m, const double* c1, const double* F, const double* c2, const double* Fc,
                     double* Fs, const double* cq, double* v, double* a, int32_t* state);
}

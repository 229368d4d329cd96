// Multiple 1-D splines: T1D families (curves f(x) given for values of a second
// input y, interpolated linearly in y) and T3D families (T1D families given for
// values of a third input z, interpolated linearly in z), held by handle in two
// process-wide tables.  The curves are linear (type 0) or cubic (type 1)
// splines of their own tables.
#pragma once

#include <cstdint>

extern "C" {
// m curves; n[k] points of curve k; x and f hold all curves one after the
// other; y one value per curve.  top/bottom: behaviour in y above/below the
// curves (1 extrapolation, 2 end curve, 3 cyclic in y by top); leftEnd ..
// rightSlope: end conditions of cubic curves; left/right: out-of-range
// indicators in x; type 0 linear, 1 cubic.  Handle or -1.
int32_t msplinit_(const int32_t* m, const int32_t* n, const double* x, const double* y, const double* f,
                  const int32_t* top, const int32_t* bottom, const int32_t* leftEnd, const double* leftSlope,
                  const int32_t* rightEnd, const double* rightSlope, const int32_t* left, const int32_t* right,
                  const int32_t* type);
double getmspl_(const int32_t* h, const double* x, const double* y, const int32_t* lock);
double getmspdx_(const int32_t* h, const double* x, const double* y, const int32_t* lock);
double getmspdy_(const int32_t* h, const double* x, const double* y, const int32_t* lock);
int32_t msplfree_(const int32_t* h);
void FreeAllMultiSplines(void);

// nz families; the second count is not read; n: points of every curve of
// every family in order; mc[j]: curves of family j; x, y, f concatenated family
// after family; z one value per family.
int32_t m3dsplinit_(const int32_t* nz, const int32_t* unused, const int32_t* n, const int32_t* mc, const double* x,
                    const double* y, const double* z, const double* f, const int32_t* top, const int32_t* bottom,
                    const int32_t* leftEnd, const double* leftSlope, const int32_t* rightEnd,
                    const double* rightSlope, const int32_t* left, const int32_t* right, const int32_t* type);
double getm3dspl_(const int32_t* h, const double* x, const double* y, const double* z, const int32_t* lock);
double getm3dspdx_(const int32_t* h, const double* x, const double* y, const double* z, const int32_t* lock);
double getm3dspdy_(const int32_t* h, const double* x, const double* y, const double* z, const int32_t* lock);
double getm3dspdz_(const int32_t* h, const double* x, const double* y, const double* z, const int32_t* lock);
int32_t m3dsplfree_(const int32_t* h);
void FreeAllMulti3Splines(void);
}

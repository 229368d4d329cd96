// The critical point of a mixture from its criticality conditions, for the
// saturation curve's critical point (the incipient composition's zero on the
// marched curve is ill-conditioned where the mixture is near-azeotropic).
#pragma once

#include "twophase/tpf_media.h"

extern "C" {
// Solves the two criticality conditions at the composition x, started from
// (T, D) (K, mol/dm3): the Helmholtz energy's matrix of second mole-number
// derivatives at fixed temperature and volume is singular, and its third
// derivative along the null vector vanishes.  On success (T, D) hold the
// critical point and the result is 0; otherwise 1 and (T, D) are left as
// given.
int mix_critical_point_solve(TPF_MEDIA* media, const double* x, double* T, double* D);
}

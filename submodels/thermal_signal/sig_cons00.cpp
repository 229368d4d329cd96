// CONS00: constant output read from its linked variable.
#include "submodels/thermal_signal/sig_api.h"

extern "C" {

void cons00in_(int32_t* /*inst*/, double* rp, double* k0GEN) { *k0GEN = rp[0]; }

void cons00_(int32_t* /*inst*/, double* out, double* k0GEN, double* /*rp*/, int32_t* /*flag*/) { *out = *k0GEN; }

}  // extern "C"

// QUAN0: quantiser (halves rounded away from zero, level kept between
// flag-0 evaluations).
#include <cstdio>

#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "submodels/thermal_signal/sig_api.h"
#include "submodels/thermal_signal/sig_common.h"

namespace {

void CheckResolution(int32_t inst, double q) {
    if (q > 0) return;
    zelfprintf(stderr, "Quantizing resolution (%g) must be strictly positive.", q);
    zelsig::FatalStop("QUAN0", inst);
}

}  // namespace

extern "C" {

void quan0in_(int32_t* inst, double* rp, int32_t* /*is*/, double* resol0GEN) {
    CheckResolution(*inst, rp[0]);
    *resol0GEN = rp[0];
}

void quan0_(int32_t* inst, double* output, double* input, double* resol0GEN, double* /*rp*/, int32_t* is,
            int32_t* flag, double* /*time*/) {
    if (*flag == 0) CheckResolution(*inst, *resol0GEN);
    *output = quantz_(input, resol0GEN, &is[0]);
}

}  // extern "C"

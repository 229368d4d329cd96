// SW00: threshold switch between two output values.
#include <cstdio>

#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "submodels/thermal_signal/sig_api.h"
#include "submodels/thermal_signal/sig_common.h"

namespace {

void CheckOrder(int32_t inst, double below, double above) {
    if (!(below > above)) return;
    zelfprintf(stderr, "\nOutput value when input below threshold must be ");
    zelfprintf(stderr, "less than \noutput value when input above threshold\n");
    zelsig::FatalStop("SW00", inst);
}

}  // namespace

extern "C" {

// rp: [0] threshold, [1] value below, [2] value above.
void sw00in_(int32_t* inst, double* rp, int32_t* /*is*/, double* thold0GEN, double* vbelow0GEN,
             double* vabove0GEN) {
    CheckOrder(*inst, rp[1], rp[2]);
    *thold0GEN = rp[0];
    *vbelow0GEN = rp[1];
    *vabove0GEN = rp[2];
}

// is[0]: 1 when the input was at or above the threshold at the last flag-0
// evaluation.
void sw00_(int32_t* inst, double* out1, double* input, double* thold0GEN, double* vbelow0GEN,
           double* vabove0GEN, double* /*rp*/, int32_t* is, int32_t* flag) {
    const double x = *input, threshold = *thold0GEN;
    int32_t report = 0;
    if (*flag == 0) {
        CheckOrder(*inst, *vbelow0GEN, *vabove0GEN);
        is[0] = x >= threshold ? 1 : 0;
        *out1 = is[0] ? *vabove0GEN : *vbelow0GEN;
    } else if (is[0] == 1) {
        *out1 = *vabove0GEN;
        report = x < threshold;
    } else {
        *out1 = *vbelow0GEN;
        report = x >= threshold;
    }
    disloc_(&report);
}

}  // extern "C"

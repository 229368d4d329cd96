// SIGRAND0: a pseudo-random value redrawn at a fixed period.
#include <cstdio>

#include "runtime/discontinuity.h"
#include "runtime/finite_check.h"
#include "runtime/messages.h"
#include "runtime/timers.h"
#include "runtime/zelsystem.h"
#include "submodels/thermal_signal/sig_api.h"
#include "submodels/thermal_signal/sig_common.h"

extern "C" {

// rp: [0] minimum, [1] maximum, [2] mean, [3] variance, [4] sample time;
// ip: [0] law (1 uniform, 2 Gaussian), [1] seed; rs[0] next instant;
// is[0] generator.
void sigrand0in_(int32_t* inst, double* rp, int32_t* ip, double* /*rs*/, int32_t* is) {
    bool fatal = ZelRefuseNonFinite(rp, 5);
    if (!(rp[4] > 0)) {
        zelfprintf(stderr, "\nThe sample time must be strictly positive.\n");
        fatal = true;
    }
    if (ip[0] == 2 && rp[3] < 0) {
        zelfprintf(stderr, "\nThe variance must be positive.\n");
        fatal = true;
    }
    is[0] = zelrandinit_(&ip[1], &ip[0], &rp[0], &rp[1], &rp[2], &rp[3]);
    if (is[0] < 0) {
        zelfprintf(stderr, "\nUnable to initialize pseudo-random sequence.\n");
        fatal = true;
    }
    fatal |= zelsig::OutOfRange(ip[0], 1, 2, "sequence law");
    fatal |= zelsig::OutOfRange(ip[1], 0, 10000, "seed");
    if (fatal) zelsig::FatalStop("SIGRAND0", *inst);
}

void sigrand0_(int32_t* /*inst*/, double* random, double* rp, int32_t* /*ip*/, double* rs, int32_t* is,
               int32_t* flag, double* time) {
    if (firstc_()) {
        zelrandeval_(&is[0], random);
        rs[0] = *time + rp[4];
    } else if (*flag == 0 && *time >= rs[0]) {
        zelrandeval_(&is[0], random);
        rs[0] += rp[4];
    }
    distim_(&rs[0]);
}

}  // extern "C"

// ZOH00: zero-order hold with a sample period and an offset, and its
// reusable sample-and-hold step zohold2_/zohold_.
#include <cstdio>

#include "runtime/discontinuity.h"
#include "runtime/finite_check.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "runtime/zelsystem.h"
#include "submodels/thermal_signal/sig_api.h"
#include "submodels/thermal_signal/sig_common.h"

extern "C" {

// Returns 1 when a new sample is taken and 0 otherwise; *tn holds the next sample instant and *y
// the held value.
int32_t zohold2_(double* x, double* period, double* offset, double* t, double* tn, double* y) {
    const double T = *period, off = *offset, now = *t;
    const bool first = firstc_() != 0;
    if (first && isusefinval_()) *tn = now;
    if (first && initnec_()) {
        *y = *x;
        // In this case the first instant is the offset folded back one period when 0 < offset <=
        // T, e.g. T = 1, offset 0.3 gives now - 0.7, so sampling starts at once.
        if (staborcs_()) {
            if (off > T)
                *tn = now + off;
            else if (off > 0)
                *tn = now + off - T;
            else
                *tn = now;
            return 0;
        }
        if (ConstructionLevel_() != 0) {
            distim_(tn);
            return 0;
        }
        *tn = off > 0 ? now + off : now + T;
        distim_(tn);
        return 1;
    }
    // No sample is counted here; the input is copied only when initnec_ holds.
    if ((staborcs_() && now >= *tn) || isstabrun_()) {
        if (initnec_()) *y = *x;
        return 0;
    }
    if (getofg_() != 0) {   // branches kept: the output holds
        distim_(tn);
        return 0;
    }
    if (now >= *tn) {
        // One period per accepted sample, whatever time has passed.
        *tn += T;
        *y = *x;
        distim_(tn);
        return 1;
    }
    distim_(tn);
    return 0;
}

// Same step as zohold2_, returning the held value instead of the sample flag.
double zohold_(double* x, double* period, double* offset, double* t, double* tnext, double* y) {
    zohold2_(x, period, offset, t, tnext, y);
    return *y;
}

void zoh00in_(int32_t* inst, double* rp, double* /*output0*/) {
    double T = rp[0];
    const double offset = rp[1];
    // Starts as fatal; only the final branch, with every check passed, clears it.
    bool fatal = true;
    if (ZelRefuseNonFinite(rp, 2))
        fatal = true;   // named above
    else if (T < 0)
        zelfprintf(stderr, "Sample period (%le) cannot be negative.", T);
    else if (T == 0)
        // A zero period would never move the next sample instant forward.
        zelfprintf(stderr, "Sample period (%le) must be strictly positive.", T);
    else if (offset < 0)
        zelfprintf(stderr, "Negative offset (%le) not allowed.", offset);
    else
        fatal = false;
    if (fatal) zelsig::FatalStop("ZOH00", *inst);
    // Variable-step solvers may have their maximum step lowered to the period; the message prints
    // T as it is after setmaxstep_.
    if (!isfixedstepsolver_() && setmaxstep_(&T) == 1)
        zelfprintf(stdout, "\nZOH00 instance %d reduced the maximum time step to %gs.\n", *inst, T);
}

void zoh00_(int32_t* /*inst*/, double* output, double* input, double* tnext, double* rp, int32_t* /*flag*/,
            double* time) {
    // Copied to locals because zohold2_ takes non-const pointers.
    double T = rp[0], offset = rp[1];
    zohold2_(input, &T, &offset, time, tnext, output);
}

}  // extern "C"

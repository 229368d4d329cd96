// RIN00: reset integrator with optional limits.
//
// rp: [0] gain, [1] upper limit, [2] lower limit (read only through the
// linked variables).  ip: [0] limit output (1 no, 2 yes), [1] reset event
// (1 rising, 2 falling, 3 while high, 4 while low), [2] value after reset
// (1 zero, 2 initial value).  rs: [0] value after reset, [1] initial value
// after clipping.  is: [0] trigger sign state, [1] limit state.
#include <cstdio>

#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "submodels/thermal_signal/sig_api.h"
#include "submodels/thermal_signal/sig_common.h"

namespace {

const char* const kName = "RIN00";

void LimitsMessage(double upper, double lower) {
    zelfprintf(stderr, "\nThe upper limit (%f) must be greater than the lower limit (%f).", upper, lower);
}

// Range checks of the three options; prints each text, returns true when
// any fails.  The value-after-reset check stops at once.
bool CheckOptions(int32_t inst, int32_t limit, int32_t event, int32_t reset) {
    bool fatal = zelsig::OutOfRange(limit, 1, 2, "limit output");
    fatal |= zelsig::OutOfRange(event, 1, 4, "reset event");
    if (zelsig::OutOfRange(reset, 1, 2, "value after reset")) zelsig::FatalStop(kName, inst);
    return fatal;
}

}  // namespace

extern "C" {

void rin00in_(int32_t* inst, double* rp, int32_t* ip, double* rs, int32_t* is, double* output0,
              double* outlim0GEN, double* triggerevent0GEN, double* resetValue0GEN, double* k0GEN,
              double* smax0GEN, double* smin0GEN) {
    const double upper = rp[1], lower = rp[2];
    bool fatal = false, warning = false;
    if (ip[0] == 2) {
        if (lower >= upper) {
            LimitsMessage(upper, lower);
            fatal = true;
        } else if (*output0 > upper) {
            zelfprintf(stderr, "\nThe initial value (%f) is greater than the upper limit (%f).", *output0, upper);
            zelfprintf(stderr, "\nReset initial value to %f.", upper);
            *output0 = upper;
            warning = true;
        } else if (*output0 < lower) {
            zelfprintf(stderr, "\nThe initial value (%f) is lower than the lower limit (%f).", *output0, lower);
            zelfprintf(stderr, "\nReset initial value to %f.", lower);
            *output0 = lower;
            warning = true;
        }
    }
    fatal |= CheckOptions(*inst, ip[0], ip[1], ip[2]);
    if (fatal) zelsig::FatalStop(kName, *inst);
    if (warning) zelsig::Warning(kName, *inst);
    *outlim0GEN = ip[0];
    *triggerevent0GEN = ip[1];
    *resetValue0GEN = ip[2];
    *k0GEN = rp[0];
    *smax0GEN = upper;
    *smin0GEN = lower;
    rs[0] = ip[2] == 1 ? 0.0 : *output0;
    rs[1] = *output0;
    is[0] = is[1] = 0;
}

void rin00_(int32_t* inst, double* output, double* doutput, double* trigger, double* input,
            double* outlim0GEN, double* triggerevent0GEN, double* resetValue0GEN, double* k0GEN,
            double* smax0GEN, double* smin0GEN, double* /*rp*/, int32_t* /*ip*/, double* rs, int32_t* is,
            int32_t* flag) {
    const bool flag0 = *flag == 0;
    const int32_t limit = zelsig::OptionFromLinked(*outlim0GEN);
    const int32_t event = zelsig::OptionFromLinked(*triggerevent0GEN);
    const int32_t reset = zelsig::OptionFromLinked(*resetValue0GEN);
    const double upper = *smax0GEN, lower = *smin0GEN;
    double y = *output;
    double yd = *k0GEN * *input;

    if (flag0) {
        // Tuned options are refused as the initialiser refuses them.
        if (CheckOptions(*inst, limit, event, reset)) zelsig::FatalStop(kName, *inst);
        rs[0] = reset == 1 ? 0.0 : rs[1];
    }

    double x;
    switch (event) {
    case 1:
    case 2:
        x = event == 1 ? *trigger - 0.5 : 0.5 - *trigger;
        if (detectrise_(&x, &is[0]) && flag0) {
            y = rs[0];
            yd = 0;
        }
        break;
    default: {   // 3 while high, 4 while low
        const int32_t active = event == 3 ? 1 : -1;
        x = *trigger - 0.5;
        signch_(&x, &is[0]);
        if (flag0 && is[0] == active) {
            y = rs[0];
            is[1] = 0;
        }
        if (is[0] == active) yd = 0;
        break;
    }
    }

    if (limit == 2) {
        if (flag0 && lower >= upper) {
            LimitsMessage(upper, lower);
            zelsig::FatalStop(kName, *inst);
        }
        // Conditions on the value before clipping.
        const bool atUpper = y >= upper && yd > 0;
        const bool atLower = y <= lower && yd < 0;
        if (flag0) {
            if (y > upper)
                y = upper;
            else if (y < lower)
                y = lower;
            if (atUpper) {
                is[1] = 1;
                yd = 0;
            } else if (atLower) {
                is[1] = -1;
                yd = 0;
            } else {
                is[1] = 0;
            }
        } else {
            int32_t report = 0;
            if (is[1] == 1) {
                yd = 0;
                report = !atUpper;
            } else if (is[1] == -1) {
                yd = 0;
                report = !atLower;
            } else {
                report = atUpper || atLower;
            }
            disloc_(&report);
        }
    }
    if (flag0) *output = y;
    *doutput = yd;
}

}  // extern "C"

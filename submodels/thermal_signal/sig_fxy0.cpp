// FXY0: output f(x, y), or one of its partial derivatives, of an expression
// given as text.
#include <cstdio>

#include "params/expr_tree.h"
#include "runtime/messages.h"
#include "submodels/thermal_signal/sig_api.h"
#include "submodels/thermal_signal/sig_common.h"

extern "C" {

// ip: [0] output value (1 f, 2 df/dx, 3 df/dy), [1] discontinuity handling
// (1 off, 2 on).  tp[0] the expression.  is[0] its handle.
void fxy0in_(int32_t* inst, int32_t* ip, char** tp, int32_t* is) {
    char nameX[] = "x", nameY[] = "y";
    char* names[] = {nameX, nameY};
    const char* text = tp[0] ? tp[0] : "";
    bool fatal = false;
    is[0] = CheckExpression(text, 2, names);
    if (is[0] == -1) {
        zelfprintf(stderr, "Cannot interpret expression '%s'\n", text);
        fatal = true;
    } else if (ip[1] >= 1 && ip[1] <= 2) {   // a setting out of range is reported below
        int disc = ip[1] - 1;
        if (exphandledisc_(&is[0], &disc) == 0) fatal = true;
    }
    fatal |= zelsig::OutOfRange(ip[0], 1, 3, "output value");
    if (zelsig::OutOfRange(ip[1], 1, 2, "discontinuity handling") || fatal) zelsig::FatalStop("FXY0", *inst);
}

void fxy0_(int32_t* inst, double* y, double* output, double* x, int32_t* ip, char** tp, int32_t* is) {
    double values[2] = {*x, *y};
    int ok;
    if (ip[0] == 1) {
        ok = expeval_(&is[0], values, output);
    } else {
        int k = ip[0] - 1;
        ok = expevald_(&is[0], &k, values, output);
    }
    if (ok) return;
    const int quiet = expgetquieteval_();
    if (quiet == 2) return;
    zelfprintf(stderr, ip[0] == 1 ? "Please check expression '%s'\n" : "Please check derivative of expression '%s'\n",
               tp[0] ? tp[0] : "");
    if (quiet == 1)
        zelsig::Warning("FXY0", *inst);
    else if (quiet == 0)
        zelsig::FatalStop("FXY0", *inst);
}

}  // extern "C"

// GENSUM1: signed sum of n inputs of m values each.
#include <cstdio>

#include "runtime/messages.h"
#include "submodels/thermal_signal/sig_api.h"
#include "submodels/thermal_signal/sig_common.h"

extern "C" {

// ip[0] must be 1; tp[0] the sign string; is[0..n-1] the signs (1 '+',
// 0 '-').
void gensum1in_(int32_t* inst, int32_t* n, int32_t* /*m*/, int32_t* ip, char** tp, int32_t* is) {
    const char* signs = tp[0] ? tp[0] : "";
    int32_t count = 0;
    for (const char* c = signs; *c; ++c) {
        if (*c != '+' && *c != '-') continue;
        ++count;
        if (count <= *n) is[count - 1] = *c == '+' ? 1 : 0;
    }
    bool fatal = false;
    if (count != *n) {
        zelfprintf(stderr, "\nFound %d sign characters in '%s' whereas %d were expected.\n", count, signs, *n);
        fatal = true;
    }
    if (ip[0] != 1) {
        zelfprintf(stderr, "\nsign for input  must be in range [1..1].\n");
        fatal = true;
    }
    if (*n < 0) {
        zelfprintf(stderr, "Size of integer store array must be positive.\n");
        fatal = true;
    }
    if (fatal) zelsig::FatalStop("GENSUM1", *inst);
}

// Element i of input j is inputs[j*m + i] (0-based).
void gensum1_(int32_t* /*inst*/, int32_t* n, int32_t* m, double* output, double* inputs, int32_t* /*ip*/,
              char** /*tp*/, int32_t* is) {
    const int32_t nn = *n, mm = *m;
    for (int32_t i = 0; i < mm; ++i) {
        double sum = 0;
        for (int32_t j = 0; j < nn; ++j) {
            const double v = inputs[j * mm + i];
            sum = is[j] == 1 ? sum + v : sum - v;
        }
        output[i] = sum;
    }
}

}  // extern "C"

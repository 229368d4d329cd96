// SIGTRANS0 and SIGRECEI0: a transmitter and its paired receiver carrying
// n x m values without a drawn connection.
#include <cstdio>

#include "submodels/thermal_signal/sig_api.h"
#include "submodels/thermal_signal/sig_common.h"

namespace {

// ip: [0] display label (1..27), [1] display digit (1..11); icon only.
void CheckIcon(const char* type, int32_t inst, const int32_t* ip) {
    bool fatal = zelsig::OutOfRange(ip[0], 1, 27, "display label");
    fatal |= zelsig::OutOfRange(ip[1], 1, 11, "display digit");
    if (fatal) zelsig::FatalStop(type, inst);
}

void Copy(const int32_t* n, const int32_t* m, double* to, const double* from) {
    const int64_t count = static_cast<int64_t>(*n) * *m;
    for (int64_t i = 0; i < count; ++i) to[i] = from[i];
}

}  // namespace

extern "C" {

void sigtrans0in_(int32_t* inst, int32_t* /*n*/, int32_t* /*m*/, int32_t* ip) { CheckIcon("SIGTRANS0", *inst, ip); }

void sigtrans0_(int32_t* /*inst*/, int32_t* n, int32_t* m, double* transout, double* input, int32_t* /*ip*/) {
    Copy(n, m, transout, input);
}

void sigrecei0in_(int32_t* inst, int32_t* /*n*/, int32_t* /*m*/, int32_t* ip) { CheckIcon("SIGRECEI0", *inst, ip); }

void sigrecei0_(int32_t* /*inst*/, int32_t* n, int32_t* m, double* output, double* transout, int32_t* /*ip*/) {
    Copy(n, m, output, transout);
}

}  // extern "C"

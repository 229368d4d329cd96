// Placeholders of the two-phase services that the gas library calls for gases
// on a two-phase medium and that the two-phase library does not provide yet:
// each stops the run with a message naming the service.
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace {
[[noreturn]] void missing(const char* name) {
    zelfprintf(stderr, "\nTwo-phase service %s is not available in this build.\n", name);
    ZelExit(1);
}
}  // namespace

extern "C" {
void tpf_thermoref2_(double*, double*, double*, double*, double*, double*, int*, int*) {
    missing("tpf_thermoref2_");
}
}

// Peng-Robinson equation-of-state object: creation and release.
#include "twophase/tpf_eos_peng_robinson.h"

#include <cstdlib>

#include "runtime/messages.h"
#include "twophase/tpf_eos_saturation.h"

extern "C" TPF_EOS_PR* tpf_create_TPF_EOS_PR_instance(void) {
    auto* eos = static_cast<TPF_EOS_PR*>(std::calloc(1, sizeof(TPF_EOS_PR)));
    if (!eos) MemoryError("tpf_create_TPF_EOS_PR_instance");
    eos->sat = tpf_create_TPF_EOS_SAT_instance();
    return eos;
}

extern "C" void tpf_reset_TPF_EOS_PR_instance(TPF_EOS_PR* eos) {
    if (!eos || !eos->sat) return;
    tpf_reset_TPF_EOS_SAT_instance(eos->sat);
    std::free(eos->sat);
    eos->sat = nullptr;
}

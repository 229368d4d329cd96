// MBWR equation-of-state object: creation and release.
#include "twophase/tpf_eos_mbwr.h"

#include <cstdlib>

#include "runtime/messages.h"
#include "twophase/tpf_eos_saturation.h"

extern "C" TPF_EOS_MBWR* tpf_create_TPF_EOS_MBWR_instance(void) {
    auto* eos = static_cast<TPF_EOS_MBWR*>(std::calloc(1, sizeof(TPF_EOS_MBWR)));
    if (!eos) MemoryError("tpf_create_TPF_EOS_MBWR_instance");
    eos->sat = tpf_create_TPF_EOS_SAT_instance();
    return eos;
}

extern "C" void tpf_reset_TPF_EOS_MBWR_instance(TPF_EOS_MBWR* eos) {
    if (!eos || !eos->sat) return;
    tpf_reset_TPF_EOS_SAT_instance(eos->sat);
    std::free(eos->sat);
    eos->sat = nullptr;
}

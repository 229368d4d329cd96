// Peng-Robinson equation-of-state object: creation and release.
#include "twophase/tpf_eos_peng_robinson.h"

#include "twophase/tpf_eos_saturation.h"

extern "C" TPF_EOS_PR* tpf_create_TPF_EOS_PR_instance(void) {
    return TpfCreateWithSaturation<TPF_EOS_PR>("tpf_create_TPF_EOS_PR_instance");
}

extern "C" void tpf_reset_TPF_EOS_PR_instance(TPF_EOS_PR* eos) { TpfReleaseSaturation(eos); }

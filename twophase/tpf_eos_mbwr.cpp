// MBWR equation-of-state object: creation and release.
#include "twophase/tpf_eos_mbwr.h"

#include "twophase/tpf_eos_saturation.h"

extern "C" TPF_EOS_MBWR* tpf_create_TPF_EOS_MBWR_instance(void) {
    return TpfCreateWithSaturation<TPF_EOS_MBWR>("tpf_create_TPF_EOS_MBWR_instance");
}

extern "C" void tpf_reset_TPF_EOS_MBWR_instance(TPF_EOS_MBWR* eos) { TpfReleaseSaturation(eos); }

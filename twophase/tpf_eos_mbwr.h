// MBWR equation-of-state object of a medium: the fluid's shared
// coefficient block and its own saturation lookup.
#pragma once

struct TPF_EOS_MBWR_DATA;
struct TPF_EOS_SAT;

struct TPF_EOS_MBWR {
    TPF_EOS_MBWR_DATA* data;  // shared, in the root's cache; none until initialised
    TPF_EOS_SAT* sat;         // owned
};

extern "C" {
// A new object with no coefficient block and a new saturation lookup.
TPF_EOS_MBWR* tpf_create_TPF_EOS_MBWR_instance(void);
// Releases the saturation lookup; the coefficient block is not touched.
void tpf_reset_TPF_EOS_MBWR_instance(TPF_EOS_MBWR* eos);
}

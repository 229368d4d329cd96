// Peng-Robinson equation-of-state object of a medium: the fluid's shared
// coefficient data and its own saturation lookup.
#pragma once

struct TPF_EOS_PR_DATA;
struct TPF_EOS_SAT;

struct TPF_EOS_PR {
    TPF_EOS_PR_DATA* data;  // shared, in the root's cache; none until initialised
    TPF_EOS_SAT* sat;       // owned
};

extern "C" {
// A new object with no data and a new saturation lookup.
TPF_EOS_PR* tpf_create_TPF_EOS_PR_instance(void);
// Releases the saturation lookup; the shared data is not touched.
void tpf_reset_TPF_EOS_PR_instance(TPF_EOS_PR* eos);
}

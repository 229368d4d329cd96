// Saturation curves of a mixture medium.
#pragma once

struct TPF_MEDIA;

extern "C" {
// Builds the mixture's saturation curves; 0, or 1 when they cannot be built.
int tpf_mixt_create_saturation_curves(TPF_MEDIA* media);
}

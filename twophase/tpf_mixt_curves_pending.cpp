// Stand-in until the mixture saturation curves are built: it reports that
// no curve can be made, so a mixture medium is refused.
#include "twophase/tpf_mixt_curves_pending.h"

extern "C" int tpf_mixt_create_saturation_curves(TPF_MEDIA*) { return 1; }

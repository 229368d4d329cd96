// Reference-state offsets.  The offsets are cleared first so that the state
// functions evaluated here carry none.  A medium whose initialisation was
// refused has no state functions: its offsets are left as they are.
#include "twophase/tpf_reference_state.h"

#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

constexpr double kIdealVolume = 1e20;  // m3/kg, the zero-density limit
constexpr double kIdealT = 298.0;      // K

TPF_MEDIA* Usable(int* fluid) {
    TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), *fluid);
    return m->p ? m : nullptr;
}

// The unshifted h and s at the reference state of the kind; false for an
// unknown kind.  `withEntropy` false skips s.
bool Reference(double* T, double* p, int kind, int* fluid, bool withEntropy, double* h, double* s) {
    switch (kind) {
        case 1: {
            int phase = -1, crossed = 0;
            double v = tpf_pt_to_v_(p, T, &phase, &crossed, fluid);
            *h = tpf_h_(&v, T, fluid);
            if (withEntropy) *s = tpf_s_(&v, T, fluid);
            return true;
        }
        case 2: {
            double x = 0.0, rhoV, rhoL, ps;
            tpf_sat2_t_(T, &x, &rhoV, &rhoL, &ps, fluid);
            *h = tpf_h_2_(&rhoL, T, fluid);
            if (withEntropy) *s = tpf_s_2_(&rhoL, T, fluid);
            return true;
        }
        case 3: {
            double v = kIdealVolume, t = kIdealT;
            *h = tpf_h_(&v, &t, fluid);
            if (withEntropy) *s = tpf_s_(&v, &t, fluid);
            return true;
        }
        default: return false;
    }
}

}  // namespace

extern "C" {

void tpf_thermoref2_(double* T, double* p, double* h, double* s, double* hIdeal, double* sIdeal, int* kind,
                     int* fluid) {
    TPF_MEDIA* m = Usable(fluid);
    if (!m) return;
    m->h_offset = m->s_offset = 0.0;
    double h0, s0;
    if (!Reference(T, p, *kind, fluid, true, &h0, &s0)) return;
    const bool ideal = *kind == 3;
    m->h_offset = (ideal ? *hIdeal : *h) - h0;
    m->s_offset = (ideal ? *sIdeal : *s) - s0;
}

void tpf_thermoref_(double* T, double* p, double* h, double* s, int* kind, int* fluid) {
    double zero1 = 0.0, zero2 = 0.0;
    tpf_thermoref2_(T, p, h, s, &zero1, &zero2, kind, fluid);
}

void tpf_enthref_(double* T, double* p, double* h, int* kind, int* fluid) {
    TPF_MEDIA* m = Usable(fluid);
    if (!m) return;
    m->h_offset = 0.0;
    double h0, unused;
    if (!Reference(T, p, *kind, fluid, false, &h0, &unused)) return;
    m->h_offset = (*kind == 3 ? 0.0 : *h) - h0;
}

}  // extern "C"

// Medium record: creation, blank state, release, additive properties and the
// ends of its saturation lookup.
#include "twophase/tpf_media.h"

#include <cstdlib>
#include <cstring>

#include "runtime/messages.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_mbwr.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_peng_robinson.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_system.h"
#include "twophase/tpf_transport_ecs.h"

// Pointers are overwritten, not freed. Call this only on fresh memory or after
// tpf_reset_TPF_MEDIA_instance has released what the medium owns; otherwise the owned blocks leak.
// Unset numeric fields get the marker −10.
void tpf_reinit_media_as_blank(TPF_MEDIA* m) {
    std::strcpy(m->name, "blank media");
    m->medium_id = -10;
    m->acentric_factor = 0.0;
    m->n_constituents = 0;
    for (TPF_MEDIA*& c : m->constituents) c = nullptr;
    m->mole_fractions = nullptr;
    m->mixture_data = nullptr;
    m->eos_pr = nullptr;
    m->eos_mbwr = nullptr;
    m->eos_helmholtz = nullptr;
    m->cp0_data = nullptr;
    m->lambda_data = nullptr;
    m->lambda_crit_data = nullptr;
    m->mu_data = nullptr;
    m->ecs_data = nullptr;
    m->sigma_data = nullptr;
    m->unused_int = 0;
    m->molar_mass = m->gas_constant = m->specific_gas_constant = -10.0;
    m->unused_dbl[0] = m->unused_dbl[1] = -10.0;
    m->additive_ratio = m->additive_viscosity = -10.0;
    m->h_offset = m->s_offset = -10.0;
    m->p_max = m->t_min = m->t_max = m->rho_max = -10.0;
    m->p = m->dpdv = m->dpdt = m->dudv = m->dudt = m->cv = m->cp = m->mu = nullptr;
    m->sat_from_trho = nullptr;
    // This clears the ECS memo pointer, both ownership flags and the mixture pair tables.
    m->transport_owned = {};
}

extern "C" TPF_MEDIA* tpf_create_TPF_MEDIA_instance(void) {
    // calloc zeroes every field first, so the fields the blank reinit leaves alone (eos_kind, the
    // critical constants, the conductivity slots, the boiling data) start at 0.
    auto* m = static_cast<TPF_MEDIA*>(std::calloc(1, sizeof(TPF_MEDIA)));
    if (!m) MemoryError("tpf_create_TPF_MEDIA_instance");
    tpf_reinit_media_as_blank(m);
    return m;
}

// Constituents are reset and freed depth-first. Transport and mixture data are released before the
// final reinit because that call nulls ecs_data, lambda_crit_data and mixture_data and zeroes the
// ownership flags the release routines need. A null medium is a no-op.
extern "C" void tpf_reset_TPF_MEDIA_instance(TPF_MEDIA* m) {
    if (!m) return;
    for (TPF_MEDIA*& c : m->constituents) {
        if (!c) continue;
        tpf_reset_TPF_MEDIA_instance(c);
        std::free(c);
        c = nullptr;
    }
    tpf_release_media_transport(m);
    std::free(m->mole_fractions);
    m->mole_fractions = nullptr;
    if (m->eos_pr) {
        tpf_reset_TPF_EOS_PR_instance(m->eos_pr);
        std::free(m->eos_pr);
        m->eos_pr = nullptr;
    }
    if (m->eos_mbwr) {
        tpf_reset_TPF_EOS_MBWR_instance(m->eos_mbwr);
        std::free(m->eos_mbwr);
        m->eos_mbwr = nullptr;
    }
    if (m->eos_helmholtz) {
        tpf_reset_TPF_EOS_HELMHOLTZ_instance(m->eos_helmholtz);
        std::free(m->eos_helmholtz);
        m->eos_helmholtz = nullptr;
    }
    tpf_mix_release_medium(m);
    tpf_reinit_media_as_blank(m);
}

// Arguments arrive by pointer, and the return value is 0 on success.
extern "C" int setPropsTPF_(int* mediumNumber, int* elementId, double* value) {
    TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), *mediumNumber);
    switch (*elementId) {
        case 27: m->additive_ratio = *value; return 0;
        case 45: m->additive_viscosity = *value; return 0;
        default:
            zelfprintf(stderr, "\nInvalid element id = %d when calling setPropsTPF_", *elementId);
            return 2;
    }
}

extern "C" void tpf_media_get_data(int mediumNumber, int item, double* value) {
    const TPF_MEDIA* m = tpf_get_initialised_medium(mediumNumber);
    // The item splits into tens and units, for example 21 → group 2, which 1. Items 13–19 or 23–29
    // fail the which > 2 test, and any other group is rejected.
    const int group = item / 10, which = item % 10;
    if ((group != 1 && group != 2) || which > 2) return;
    const TPF_EOS_SAT* sat = nullptr;
    // MBWR and Peng-Robinson lookups have a single critical point, so the group is ignored: items
    // 11 and 21 both return p_crit.
    if (m->eos_kind == 1 && m->eos_mbwr) sat = m->eos_mbwr->sat;
    if (m->eos_kind == 5 && m->eos_pr) sat = m->eos_pr->sat;
    if (sat) {
        const double v[3] = {sat->t_crit, sat->p_crit, sat->rho_crit};
        *value = v[which];
        return;
    }
    // Glide lookups: items 10-12 the T-branch upper end, 20-22 the p-branch's.
    const TPF_EOS_SAT_GLIDE* glide = nullptr;
    // Only Helmholtz (kind 3) and mixture (kind 6) media carry a glide record. Any other kind
    // leaves *value unwritten.
    if (m->eos_kind == 3 && m->eos_helmholtz) glide = m->eos_helmholtz->glide;
    if (m->eos_kind == 6 && m->mixture_data) glide = m->mixture_data->glide;
    if (!glide) return;
    const double t[3] = {glide->t_branch_t, glide->t_branch_p, glide->t_branch_rho};
    const double p[3] = {glide->p_branch_t, glide->p_branch_p, glide->p_branch_rho};
    *value = group == 1 ? t[which] : p[which];
}

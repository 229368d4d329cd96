// The media of the property-routine tests: R134A on its Helmholtz set
// (fluid 1) and its Peng-Robinson row (fluid 2) through the initialisation,
// and the synthetic MBWR fluid with R134A's ideal-gas set (fluid 3); false
// when an initialisation is refused.  No test framework here: the
// benchmarks build the same media.
#pragma once

#include "tests/twophase/tpf_sat_objects.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace tpftest {

inline bool AddPropertyMedia(TPF_EOS_MBWR_DATA* block) {
    int number;
    const int one[1] = {kR134a};
    const double w1[1] = {1.0};
    if (tpfzel_create_and_init_media(kR134a, 3, 1, one, w1, 1, 1, &number) != 0) return false;
    if (tpfzel_create_and_init_media(kR134a, 5, 1, one, w1, 1, 1, &number) != 0) return false;
    TPF_MEDIA* m = tpf_create_TPF_MEDIA_instance();
    m->eos_mbwr = MakeMbwr(block, true);
    m->eos_kind = 1;
    tpf_install_eos_slots(m, 1);
    m->molar_mass_g = block->molar_mass;
    m->molar_mass = m->molar_mass_g / 1000.0;
    m->gas_constant = block->gas_constant;
    m->specific_gas_constant = m->gas_constant / m->molar_mass;
    m->cp0_data = init_cp_info_(4);
    m->t_crit = m->eos_mbwr->sat->t_crit;
    m->p_crit = m->eos_mbwr->sat->p_crit / 1000.0;
    m->rho_crit = m->eos_mbwr->sat->rho_crit / m->molar_mass_g;
    m->t_min = 200.0;
    m->t_max = 600.0;
    m->rho_max = 20.0;  // mol/dm3, above the liquid states used
    m->p_max = 1e8;     // Pa, above the states used
    m->h_offset = m->s_offset = 0.0;
    tpf_append_media_into_system(tpf_get_system_(), m);
    return true;
}

}  // namespace tpftest

// Mixture media built directly from the compiled-in pure Helmholtz sets, the
// way the medium initialisation prepares constituents (shared by the tests
// and the benchmarks; a current system must exist).
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/atend.h"
#include "runtime/zelsystem.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_eos_mix.h"

namespace tpftest {

// A database fluid with its Helmholtz slot and ideal-gas set.
struct PureFluid {
    int db;
    int slot;
    int cpSet;
    const char* name;
};
constexpr PureFluid kR32{9, 17, 15, "R32"};
constexpr PureFluid kR125{11, 40, 40, "R125"};
constexpr PureFluid kR134A{12, 3, 4, "R134A"};
constexpr PureFluid kR236EA{16, 43, -1, "R236EA"};

// A pure Helmholtz medium (plain reduction) made from a slot.
inline TPF_MEDIA* MakePure(const PureFluid& f) {
    TPF_MEDIA* m = tpf_create_TPF_MEDIA_instance();
    m->medium_id = f.db;
    std::strncpy(m->name, f.name, TPF_MEDIA_NAME_LEN - 1);
    m->eos_kind = 3;
    TPF_EOS_HELMHOLTZ* e = tpf_create_TPF_EOS_HELMHOLTZ_instance();
    int slot = f.slot;
    double omega;
    e->data = init_helm_residual_(&slot, &m->t_min, &m->t_max, &m->p_max, &m->rho_max, &m->gas_constant, &omega);
    m->acentric_factor = omega;
    e->memory->set_index = f.slot;
    e->mode = 2;
    m->eos_helmholtz = e;
    m->molar_mass_g = e->data->molar_mass_g;
    m->molar_mass = m->molar_mass_g / 1000.0;
    m->specific_gas_constant = m->gas_constant / m->molar_mass;
    e->specific_gas_constant = m->specific_gas_constant;
    e->inv_rho_red = 1.0 / (e->data->rho_red * m->molar_mass_g);
    m->t_crit = e->data->t_crit;
    m->p_crit = e->data->p_crit;
    m->rho_crit = e->data->rho_crit;
    if (f.cpSet >= 0) m->cp0_data = init_cp_info_(f.cpSet);
    return m;
}

// The constituents' Helmholtz objects and the mixture's own data are not
// released by the medium's reset yet: release them here.
inline void FreeMixture(TPF_MEDIA* m) {
    if (!m) return;
    tpf_mix_release_medium(m);
    for (TPF_MEDIA* c : m->constituents) {
        if (!c || !c->eos_helmholtz) continue;
        tpf_reset_TPF_EOS_HELMHOLTZ_instance(c->eos_helmholtz);
        std::free(c->eos_helmholtz);
        c->eos_helmholtz = nullptr;
    }
    tpf_reset_TPF_MEDIA_instance(m);
    std::free(m);
}

// A mixture medium of the fluids with mole fractions x; *status gets the
// set-up status.
inline TPF_MEDIA* MakeMixture(const std::vector<PureFluid>& fluids, const std::vector<double>& x, int* status) {
    TPF_MEDIA* m = tpf_create_TPF_MEDIA_instance();
    m->medium_id = 1521;
    m->n_constituents = static_cast<int32_t>(fluids.size());
    m->mole_fractions = static_cast<double*>(std::calloc(fluids.size(), sizeof(double)));
    for (size_t i = 0; i < fluids.size(); ++i) {
        m->constituents[i] = MakePure(fluids[i]);
        m->mole_fractions[i] = x[i];
    }
    *status = tpf_mix_setup_medium(m);
    return m;
}

// A current system and the R32/R125 mixture of mole fractions (x1, 1 - x1),
// released with the object: the benchmarks' fixture.
struct R32R125System {
    explicit R32R125System(double x1) {
        createCommonZelsystem(&sys, 1, 4, 1, 0);
        SetGlobalSystem(sys);
        int status = 0;
        mix = MakeMixture({kR32, kR125}, {x1, 1.0 - x1}, &status);
    }
    ~R32R125System() {
        FreeMixture(mix);
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
    }
    R32R125System(const R32R125System&) = delete;
    R32R125System& operator=(const R32R125System&) = delete;
    ZELSystem* sys = nullptr;
    TPF_MEDIA* mix = nullptr;
};

}  // namespace tpftest

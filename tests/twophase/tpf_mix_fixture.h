// Mixture media for the tests, built directly from the compiled-in pure
// Helmholtz sets (the way the medium initialisation prepares constituents),
// and a synthetic glide lookup.
#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_utils.h"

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

// A two-phase medium test with the R32/R125 binary at x = (0.7, 0.3).
class TpfMixTest : public TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        int status = -1;
        mix_ = MakeMixture({kR32, kR125}, {0.7, 0.3}, &status);
        ASSERT_EQ(status, 0);
    }
    void TearDown() override {
        FreeMixture(mix_);
        TpfTest::TearDown();
    }
    TPF_MEDIA* mix_ = nullptr;
};

// Synthetic glide near the R32/R125 binary: dew pressure
// pc exp(7 (1 - Tc/T)), bubble pressure 0.5 % above, straight-line
// densities; grid from the critical point down.
struct SyntheticGlide {
    static constexpr int kN = 41;
    static constexpr double kTc = 345.0, kPc = 4.9e6;
    static double pDew(double T) { return kPc * std::exp(7.0 * (1.0 - kTc / T)); }
    static double pBub(double T) { return 1.005 * pDew(T); }
    static double rhoL(double T) { return 460.0 + 9.0 * (kTc - T); }
    static double rhoV(double T) { return 460.0 - 4.3 * (kTc - T); }
    // Bubble temperature at p (closed form of pBub(T) = p).
    static double tBub(double p) { return 7.0 * kTc / (7.0 - std::log(p / (1.005 * kPc))); }

    static TPF_EOS_SAT_GLIDE* Make() {
        TPF_EOS_SAT_GLIDE* g = tpf_create_TPF_EOS_SAT_GLIDE_instance();
        std::vector<double> T(kN), pV(kN), pL(kN), rL(kN), rV(kN), tB(kN), rLp(kN), rVp(kN);
        polynom_2nd_order_create_range(kN, kTc, 230.0, T.data());
        for (int i = 0; i < kN; ++i) {
            pV[i] = pDew(T[i]);
            pL[i] = pBub(T[i]);
            rL[i] = rhoL(T[i]);
            rV[i] = rhoV(T[i]);
            tB[i] = tBub(pV[i]);
            rLp[i] = rhoL(tB[i]);
            rVp[i] = rhoV(T[i]);
        }
        EXPECT_EQ(tpf_eos_sat_glide_init_pressure_driven_splines(g, kN, pV.data(), tB.data(), T.data(), rLp.data(),
                                                                 rVp.data()),
                  0);
        EXPECT_EQ(tpf_eos_sat_glide_init_temperature_driven_splines(g, kN, T.data(), pL.data(), pV.data(), rL.data(),
                                                                    rV.data()),
                  0);
        EXPECT_EQ(tpf_eos_sat_glide_init_glide_splines(g, kN, T.data(), pL.data(), pV.data(), rL.data(), rV.data()),
                  0);
        g->t_branch_t = kTc;
        g->t_branch_p = kPc;
        g->t_branch_rho = 460.0;
        g->p_branch_t = kTc;
        g->p_branch_p = kPc;
        g->p_branch_rho = 460.0;
        return g;
    }
};

}  // namespace tpftest

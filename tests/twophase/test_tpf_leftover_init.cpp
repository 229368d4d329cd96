// Initialisation of R32/R125 mixtures: the name of an equal-mass user
// mixture and the reducing values kept for R410A.
#include <gtest/gtest.h>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

namespace {

using zeltest::ErrText;

constexpr int kR32 = 9, kR125 = 11, kR410a = 25;

class TpfLeftoverInit : public tpftest::TpfTest {
protected:
    TPF_MEDIA* Create(int id) {
        const int idx[2] = {kR32, kR125};
        const double w[2] = {1.0, 1.0};
        int number = 0;
        EXPECT_EQ(tpfzel_create_and_init_media(id, 6, 2, idx, w, 1, 1, &number), 0) << ErrText();
        TPF_SYSTEM* root = tpf_get_system_();
        return tpf_get_TPF_MEDIA_instance(root, root->n_media);
    }
};

TEST_F(TpfLeftoverInit, EqualMassUserMixtureName) {
    TPF_MEDIA* m = Create(TPF_USER_MIXTURE_ID);
    EXPECT_STREQ(m->name, "user defined mixture of 50% R32, 50% R125");
    EXPECT_EQ(m->eos_kind, 6);
}

TEST_F(TpfLeftoverInit, R410aReducingValuesStored) {
    TPF_MEDIA* m = Create(kR410a);
    ASSERT_NE(m->mixture_data, nullptr);
    const TPF_MIXTURE_DATA* d = m->mixture_data;
    // The published R32/R125 model reduces temperature by
    // x1 Tc1 + x2 Tc2 + zeta x1 x2 with zeta = 28.95 K (Tc 351.255 K and
    // 339.173 K; x1 = 0.697615 from 0.5/52.024 and 0.5/120.0214):
    // 353.7085 K.  The reducing density lies between the constituents'
    // 8.1500846 and 4.779 mol/dm3.
    EXPECT_NEAR(d->t_red, 353.7085, 0.005);
    EXPECT_GT(d->rho_red, 4.779);
    EXPECT_LT(d->rho_red, 8.1500846);
    // delta per kg/m3 is the reducing volume over the molar mass.
    EXPECT_NEAR(d->delta_per_density * d->rho_red * m->molar_mass_g, 1.0, 1e-12);
    // The molar mass of R410A, 72.585 g/mol (0.5/0.5 by mass).
    EXPECT_NEAR(m->molar_mass_g, 72.585, 0.01);
}

}  // namespace

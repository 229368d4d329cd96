// Transcribed transport records against their correlations evaluated apart
// from the library: the R125 viscosity row in the correlation's own form, and
// the kinetic-theory dilute viscosity of the R410A mixture.
#include <gtest/gtest.h>

#include <string>

#include "tests/twophase/mix_dilute_r410a_expected.h"
#include "tests/twophase/mu_r125_expected.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_system.h"
#include "twophase/tpf_transport_ecs.h"
#include "twophase/tpf_transport_mix.h"

namespace {

using zeltest::ErrText;

constexpr int kR32 = 9, kR125 = 11, kR410a = 25;
constexpr double kMolarMassR125 = 120.0214;

class TpfTransportVerification : public tpftest::TpfTest {};

// Expected values: the R125 correlation of Huber & Laesecke (2006) in its
// published form (close-packed density, free-volume term, Rainwater-Friend
// second viscosity virial coefficient), evaluated by
// tools/twophase/mu_r125_row.py, which also derives the row; the row's
// rational form must reproduce it to rounding.
TEST_F(TpfTransportVerification, R125RowMatchesItsCorrelation) {
    TPF_MEDIA m{};
    m.molar_mass_g = kMolarMassR125;
    m.mu_data = init_mu_comp_(10);
    ASSERT_NE(m.mu_data, nullptr);
    for (const auto& c : kR125Viscosity) {
        const double eta = tpf_mu_composite(&m, c[1] * kMolarMassR125, c[0]);
        EXPECT_NEAR(eta / c[2], 1.0, 1e-12) << c[0] << " K, " << c[1] << " mol/dm3";
    }
}

// Expected values: tools/twophase/mix_dilute_r410a.py, the kinetic theory of
// gas mixtures with numpy and scipy.linalg.solve, from the Lennard-Jones values
// of R32 (its corresponding-states record) and R125 (its viscosity row).
TEST_F(TpfTransportVerification, R410aDiluteViscosityMatchesKineticTheory) {
    const int idx[2] = {kR32, kR125};
    const double w[2] = {0.5, 0.5};
    int number = 0;
    zeltest::ClearText();
    ASSERT_EQ(tpfzel_create_and_init_media(kR410a, 6, 2, idx, w, 1, 1, &number), 0) << ErrText();
    // R32 has its corresponding-states viscosity (on C3H8) but no
    // conductivity row, so the mixture has no transport.
    EXPECT_EQ(ErrText().find("Reference fluid C3H8"), std::string::npos) << ErrText();
    EXPECT_NE(ErrText().find("Constituent R32 of R410A has no transport data in this build."), std::string::npos)
        << ErrText();
    TPF_SYSTEM* root = tpf_get_system_();
    const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(root, root->n_media);
    ASSERT_EQ(m->n_constituents, 2);
    // R32 enters with its corresponding-states viscosity, R125 with its row.
    TPF_MEDIA* r32 = m->constituents[0];
    ASSERT_EQ(r32->mu_model, 5);
    ASSERT_EQ(m->constituents[1]->mu_model, 1);
    // The dilute-gas mixing needs only R32's Lennard-Jones values: its
    // record (kind 1) is attached.
    int ref = -1;
    ASSERT_EQ(r32->ecs_data, tpf_init_transport_ecs(1, &ref));
    ASSERT_NE(r32->ecs_data, nullptr);
    for (int i = 0; i < 2; ++i) ASSERT_NEAR(m->mole_fractions[i], kR410aMoleFractions[i], 1e-14);
    for (const auto& c : kR410aDiluteViscosity)
        EXPECT_NEAR(tpf_mix_dilute_viscosity(m, c[0]) / c[1], 1.0, 1e-10) << c[0] << " K";
}

}  // namespace

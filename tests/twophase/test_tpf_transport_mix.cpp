// Mixture transport on a fixture mixture of two composite-model constituents
// (reference object: the R134A equation of state of the fixture): the
// kinetic-theory dilute viscosity, its zero-energy guard, the residual floor,
// the capped enhancement and the refusal of unsupported constituents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_transport_ecs.h"
#include "twophase/tpf_transport_mix.h"

namespace {

// Builds a composite viscosity row for tpf_mu_comp_from_row in which only the entries at positions
// 4, 5 and 6 (sigma, eps and a) differ between the constituents; every other entry is shared.
std::vector<double> MuRow(double sigma, double eps, double a) {
    return {100, 500, 1e5, 30, sigma, eps, a, 121, 111, 0, 1, 0, 0, 0, 0, 374.21, 5.0, 1.0, 20.0, 0, 2, 0, 1, 0};
}
// Dilute pairs 0.01 + 5e-5 T; one residual term with coefficient `res`.
std::vector<double> LamRow(double res) {
    return {100, 500, 1e5, 30, 2, 0, 1, 1, 0.01, 0, 5e-5, 1, 1, 0, 1, 5.0, 1.0, res, 0, 1, 0};
}

// Builds a 40/60 mixture of two composite-model constituents, each with its own viscosity and
// conductivity records, its own Helmholtz object and distinct critical constants; the mixture
// itself borrows the first constituent's records.
class TpfMix : public tpftest::TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        mix_ = tpf_create_TPF_MEDIA_instance();
        std::snprintf(mix_->name, sizeof mix_->name, "fixture mixture");
        mix_->n_constituents = 2;
        mix_->mole_fractions = static_cast<double*>(std::calloc(2, sizeof(double)));
        mix_->mole_fractions[0] = 0.4;
        mix_->mole_fractions[1] = 0.6;
        const double M[2] = {102.032, 60.0}, sig[2] = {0.468932, 0.40}, eps[2] = {299.363, 250.0};
        for (int i = 0; i < 2; ++i) {
            TPF_MEDIA* c = tpf_create_TPF_MEDIA_instance();
            std::snprintf(c->name, sizeof c->name, "constituent %d", i + 1);
            // The third parameter grows with the square root of the molar mass: about 2.626e-7 for
            // M = 102.032 and about 2.014e-7 for M = 60.
            const auto mu = MuRow(sig[i], eps[i], 2.6e-8 * std::sqrt(M[i]));
            mus_[i] = tpf_mu_comp_from_row(0, mu.data(), static_cast<int>(mu.size()));
            // The second constituent gets a zero residual coefficient, so ConductivityFloorAndCap
            // can exercise the residual floor.
            const auto lam = LamRow(i == 0 ? 0.02 : 0.0);
            lams_[i] = tpf_lambda_from_row(lam.data(), static_cast<int>(lam.size()));
            c->mu_data = mus_[i];
            c->lambda_data = lams_[i];
            // Model 1 is the one the mixture accepts; UnsupportedConstituentIsRefused switches to
            // 2 and 3 to provoke refusals.
            c->mu_model = c->lambda_model = 1;
            c->molar_mass_g = M[i];
            c->molar_mass = M[i] / 1000.0;
            c->gas_constant = 8.314471;
            c->specific_gas_constant = c->gas_constant / c->molar_mass;
            c->cp0_data = init_cp_info_(4);
            // The scale factors keep the second constituent's critical point apart from the
            // first's, so the mixing cannot collapse to a single fluid.
            c->t_crit = 374.18 * (i == 0 ? 1.0 : 0.9);
            c->p_crit = 4059.28 * (i == 0 ? 1.0 : 1.1);
            c->rho_crit = 4.97883 * (i == 0 ? 1.0 : 1.3);
            c->eos_helmholtz = create_and_init_helmholtz_reference(3, 12);
            mix_->constituents[i] = c;
        }
        // Mole-fraction weighted: 0.4 * 102.032 + 0.6 * 60 = 76.8128 g/mol.
        mix_->molar_mass_g = 0.4 * M[0] + 0.6 * M[1];
        mix_->molar_mass = mix_->molar_mass_g / 1000.0;
        mix_->gas_constant = 8.314471;
        mix_->specific_gas_constant = mix_->gas_constant / mix_->molar_mass;
        mix_->t_crit = 360.0;
        mix_->p_crit = 4200.0;
        mix_->rho_crit = 5.8;
        // Fixture: the mixture's residual energy from the R134A object.
        mix_->eos_helmholtz = create_and_init_helmholtz_reference(3, 12);
        // The corresponding-states record gets its own reference object and memory, and the
        // ownership flag marks it as the mixture's.
        TPF_TRNSP_ECS_DATA* e = tpf_create_TPF_TRNSP_ECS_DATA_instance();
        e->reference = create_and_init_helmholtz_reference(3, 12);
        e->memory = tpf_create_TRANSP_ECS_MEMORY_instance();
        mix_->ecs_data = e;
        mix_->transport_owned.owns_ecs_data = 1;
        // These point at mus_[0] and lams_[0], which TearDown frees through mus_ and lams_ after
        // the mixture is reset.
        mix_->mu_data = mus_[0];
        mix_->lambda_data = lams_[0];
    }
    void TearDown() override {
        // The constituent pointers are read from mix_ here, so this loop must run before mix_ is
        // reset and freed.
        for (TPF_MEDIA* m : {mix_, mix_->constituents[0], mix_->constituents[1]}) {
            tpf_reset_TPF_EOS_HELMHOLTZ_instance(m->eos_helmholtz);
            std::free(m->eos_helmholtz);
            m->eos_helmholtz = nullptr;
        }
        tpf_reset_TPF_MEDIA_instance(mix_);
        std::free(mix_);
        for (int i = 0; i < 2; ++i) {
            tpf_reset_TPF_MUCOMP_DATA_instance(mus_[i]);
            std::free(mus_[i]);
            tpf_reset_TPF_LAMBDA_DATA_instance(lams_[i]);
            std::free(lams_[i]);
        }
        TpfTest::TearDown();
    }
    TPF_MEDIA* mix_ = nullptr;
    TPF_MUCOMP_DATA* mus_[2] = {};
    TPF_LAMBDA_DATA* lams_[2] = {};
};

TEST_F(TpfMix, DiluteViscosityOfAPureFirstConstituent) {
    // With fractions 1 and 0, the mixing rule must give the first constituent's own dilute
    // viscosity to a relative 1e-12.
    mix_->mole_fractions[0] = 1.0;
    mix_->mole_fractions[1] = 0.0;
    for (double T : {200.0, 300.0, 450.0}) {
        const double eta0 = chapman_enskog2_(mus_[0], T);
        EXPECT_NEAR(tpf_mix_dilute_viscosity(mix_, T), eta0, 1e-12 * eta0) << T;
    }
}

TEST_F(TpfMix, ZeroEnergyParameterGivesZeroDilutePart) {
    // The override table zeroes the diagonal of mu_pair[1], so the dilute part must be exactly 0
    // while the full viscosity stays finite.
    TpfMixTransportPairs pairs{};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) pairs.mu_pair[1][i][j] = (i == j) ? 0.0 : 1.0;  // eps_12 = 0
    mix_->transport_owned.mix_pairs = &pairs;
    EXPECT_EQ(tpf_mix_dilute_viscosity(mix_, 300.0), 0.0);
    EXPECT_TRUE(std::isfinite(mu_mix_(mix_, 5.0, 300.0)));
    // Once the override is cleared, the dilute part is positive again, so the zero came only from
    // mix_pairs.
    mix_->transport_owned.mix_pairs = nullptr;
    EXPECT_GT(tpf_mix_dilute_viscosity(mix_, 300.0), 0.0);
}

TEST_F(TpfMix, ConductivityFloorAndCap) {
    // The second constituent's residual is 0: floored at 1e-16, not a division by 0.
    for (const auto& s : {std::pair{300.0, 5.0}, std::pair{250.0, 900.0}}) {
        const double background = lam_mix_(mix_, s.second, s.first, 0.0);
        ASSERT_TRUE(std::isfinite(background));
        ASSERT_GT(background, 0.0);
        // A large enhancement argument of 1e3 must give exactly twice the background at both
        // states, which is the cap.
        EXPECT_DOUBLE_EQ(lam_mix_(mix_, s.second, s.first, 1e3), 2.0 * background);
    }
}

TEST_F(TpfMix, UnsupportedConstituentIsRefused) {
    // Each fault is undone before the next is introduced, so every refusal below comes from one
    // cause only; status 2 leaves the function pointer null and names the constituent.
    mix_->constituents[1]->mu_model = 2;
    zeltest::ClearText();
    EXPECT_EQ(media_init_mu(mix_, 6, 0), 2);
    EXPECT_EQ(mix_->mu, nullptr);
    EXPECT_NE(zeltest::ErrText().find("constituent 2"), std::string::npos) << zeltest::ErrText();
    mix_->constituents[1]->mu_model = 1;
    mix_->constituents[1]->lambda_model = 3;
    EXPECT_EQ(media_init_lambda(mix_, 5, 0), 2);
    EXPECT_EQ(mix_->lambda, nullptr);
    mix_->constituents[1]->lambda_model = 1;
    TPF_EOS_HELMHOLTZ* own = mix_->constituents[1]->eos_helmholtz;
    mix_->constituents[1]->eos_helmholtz = nullptr;  // no Helmholtz equation of state
    EXPECT_EQ(media_init_mu(mix_, 6, 0), TPF_TRANSPORT_ABSENT);
    mix_->constituents[1]->eos_helmholtz = own;
    // A mixture without a source of its residual Helmholtz energy.
    TPF_EOS_HELMHOLTZ* mixEos = mix_->eos_helmholtz;
    mix_->eos_helmholtz = nullptr;
    EXPECT_EQ(media_init_mu(mix_, 6, 0), TPF_TRANSPORT_ABSENT);
    mix_->eos_helmholtz = mixEos;
    // An enhancement other than the crossover form.
    mix_->constituents[0]->lambda_crit = &lam_crit_no_calculations;
    EXPECT_EQ(media_init_lambda_crit(mix_, 3, 0), 2);
    EXPECT_EQ(mix_->lambda_crit, nullptr);
}

}  // namespace

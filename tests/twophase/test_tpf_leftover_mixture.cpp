// R410A as an R32/R125 mixture through the property routines: saturation at
// a given enthalpy, the flashes, the pseudo-pure formulation, the parachor
// surface tension, viscosity and conductivity, and the pool-boiling data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/discontinuity.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_inverse.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"
#include "twophase/tpf_transport_ecs.h"
#include "twophase/tpf_transport_mix.h"

namespace {

using zeltest::ErrText;

constexpr int kR32 = 9, kR125 = 11, kR410a = 25;

class TpfLeftover : public tpftest::TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        const int idx[2] = {kR32, kR125};
        const double w[2] = {0.5, 0.5};
        int number = 0;
        ASSERT_EQ(tpfzel_create_and_init_media(kR410a, 6, 2, idx, w, 1, 1, &number), 0) << ErrText();
        TPF_SYSTEM* root = tpf_get_system_();
        f_ = root->n_media;
        m_ = tpf_get_TPF_MEDIA_instance(root, f_);
        ASSERT_NE(m_->mixture_data, nullptr);
        g_ = m_->mixture_data->glide;
        zeltest::ClearText();
    }
    void FirstCall() {
        sys_->firstCall = 1;
        int32_t flag = 0;
        disini_(&flag);
    }
    TPF_MEDIA* m_ = nullptr;
    const TPF_EOS_SAT_GLIDE* g_ = nullptr;
    int f_ = 0;
};

// Mended: the branch ends of a mixture were not written at all.  They are
// the ends of the mixture's own curve, next to its critical point (R410A's
// published 344.49 K, 4.9012 MPa), and the curve's lookups meet them.
TEST_F(TpfLeftover, BranchEndsOfTheMixtureCurve) {
    double pc, vc, Tc;
    tpf_crit_(&pc, &vc, &Tc, &f_);
    double v[6];
    const int items[6] = {10, 11, 12, 20, 21, 22};
    for (int i = 0; i < 6; ++i) {
        v[i] = -99.0;
        tpf_media_get_data(f_, items[i], &v[i]);
        EXPECT_NE(v[i], -99.0) << items[i];
    }
    for (int i : {0, 3}) {
        EXPECT_NEAR(v[i], Tc, 0.01 * Tc) << items[i];
        EXPECT_NEAR(v[i + 1], pc, 0.03 * pc) << items[i + 1];
        EXPECT_NEAR(v[i + 2], 1.0 / vc, 0.15 / vc) << items[i + 2];
    }
    // The temperature branch ends at (v0, v1), the pressure branch at (v4, v3).
    EXPECT_NEAR(tpf_eos_sat_glide_get_pVapA_from_t(g_, v[0] - 1e-6), v[1], 1e-3 * v[1]);
    EXPECT_NEAR(tpf_eos_sat_glide_get_tVapK_from_p(g_, v[4] * (1.0 - 1e-9)), v[3], 1e-3 * v[3]);
}

// Built: the older volume solver stopped the run for every mixture.  Its
// mixture branch (glide state, start density, density iteration on the
// mixture's equation) gives the volume of the newer solver outside the glide,
// on both sides, and the property API's p(T) to v routes there.
TEST_F(TpfLeftover, OlderVolumeSolverServesTheMixture) {
    const struct {
        double p, T;
    } states[] = {{1e5, 300.0}, {1e6, 250.0}, {2e6, 360.0}, {3e6, 300.0}, {5e5, 200.0}};
    for (const auto& c : states) {
        SCOPED_TRACE(std::to_string(c.p) + " Pa, " + std::to_string(c.T) + " K");
        int count = 0, phase = -1, crossed = 0;
        const double v = helmholtz_pt_to_v_obs(m_, c.p, c.T, &count);
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 51);
        EXPECT_NEAR(v, helmholtz_mix_pt_to_v(m_, c.p, c.T, 0.0, &phase, &crossed), 1e-10 * v);
        EXPECT_NEAR(helmholtz_pressure_mix_(m_, 1.0 / v, c.T), c.p, 1e-8 * c.p);  // a root of the equation
        double p = c.p, T = c.T;
        EXPECT_EQ(tpf_ptov_(&p, &T, &count, &f_), v);
    }
}

TEST_F(TpfLeftover, SaturationAtBubbleAndDewEnthalpy) {
    for (double p : {2e5, 1e6, 3e6}) {
        SCOPED_TRACE(p);
        double tB = tpf_eos_sat_glide_get_tLiqK_from_p(g_, p), tD = tpf_eos_sat_glide_get_tVapK_from_p(g_, p);
        double rL = tpf_eos_sat_glide_get_rhoLiq_from_p(g_, p), rV = tpf_eos_sat_glide_get_rhoVap_from_p(g_, p);
        ASSERT_LT(tB, tD);
        double hB = tpf_h_2_(&rL, &tB, &f_), hD = tpf_h_2_(&rV, &tD, &f_);
        double pp = p, rhoV, rhoL, T1, T2;
        tpf_sat4_p_(m_, &pp, &hB, &rhoV, &rhoL, &T1);
        tpf_sat4_p_(m_, &pp, &hD, &rhoV, &rhoL, &T2);
        // The temperature glides from the bubble to the dew point.
        EXPECT_NEAR(T1, tB, 0.02);
        EXPECT_NEAR(T2, tD, 0.02);
        EXPECT_GT(T2, T1);
    }
}

TEST_F(TpfLeftover, FlashRoundTrips) {
    // Compressed liquid, superheated vapour and a supercritical state.
    struct State {
        const char* name;
        double rho, T;
    } states[] = {{"liquid", 1.01 * tpf_eos_sat_glide_get_rhoLiq_from_t(g_, 250.0), 250.0},
                  {"vapour", 0.8 * tpf_eos_sat_glide_get_rhoVap_from_t(g_, 280.0), 300.0},
                  {"supercritical", 300.0, 420.0}};
    for (const State& st : states) {
        SCOPED_TRACE(st.name);
        double v = 1.0 / st.rho, T = st.T;
        double p = tpf_p_(&v, &T, &f_), s = tpf_s_(&v, &T, &f_), h = tpf_h_(&v, &T, &f_);
        FirstCall();
        double memo[4] = {0, 0, 0, 0}, vo = 0.0, To = 0.0;
        tpf_ps_to_tv_(&p, &s, &vo, &To, memo, &f_);
        EXPECT_NEAR(vo, v, 1e-8 * v);
        EXPECT_NEAR(To, T, 1e-8 * T);
        double memo2[4] = {0, 0, 0, 0};
        tpf_ph_to_tv_(&p, &h, &vo, &To, memo2, &f_);
        EXPECT_NEAR(vo, v, 1e-8 * v);
        EXPECT_NEAR(To, T, 1e-8 * T);
    }
}

// Saturation of a single-fluid Helmholtz equation by equal pressure and
// equal Gibbs energy, from the reduced residual energy and Z; Newton with
// difference derivatives on (ln rhoV, ln rhoL).
bool MaxwellPressure(TPF_MEDIA* pure, double T, double rV, double rL, double* p) {
    const double R = pure->eos_helmholtz->specific_gas_constant;
    auto residual = [&](double lv, double ll, double* r) {
        double aV, zV, aL, zL;
        tpf_transport_residual(pure, std::exp(lv), T, &aV, &zV);
        tpf_transport_residual(pure, std::exp(ll), T, &aL, &zL);
        r[0] = std::log(std::exp(ll) * zL) - std::log(std::exp(lv) * zV);
        r[1] = (aL + zL + ll) - (aV + zV + lv);
    };
    double x[2] = {std::log(rV), std::log(rL)};
    for (int it = 0; it < 60; ++it) {
        double r[2], rv[2], rl[2];
        residual(x[0], x[1], r);
        if (std::fabs(r[0]) + std::fabs(r[1]) < 1e-10) {
            double a, z;
            tpf_transport_residual(pure, std::exp(x[0]), T, &a, &z);
            *p = std::exp(x[0]) * z * R * T;
            return true;
        }
        const double e = 1e-7;
        residual(x[0] + e, x[1], rv);
        residual(x[0], x[1] + e, rl);
        const double j00 = (rv[0] - r[0]) / e, j01 = (rl[0] - r[0]) / e;
        const double j10 = (rv[1] - r[1]) / e, j11 = (rl[1] - r[1]) / e;
        const double det = j00 * j11 - j01 * j10;
        x[0] -= (r[0] * j11 - r[1] * j01) / det;
        x[1] -= (r[1] * j00 - r[0] * j10) / det;
    }
    return false;
}

TEST_F(TpfLeftover, PseudoPureFormulationAgreesWithTheMixtureCurve) {
    // The published pseudo-pure R410A equation and the mixture model agree
    // on the saturation pressures to well inside 1 %; the glide of R410A is
    // a tenth of a kelvin, so bubble and dew both lie near the single
    // pseudo-pure pressure.
    TPF_MEDIA* pure = tpf_create_TPF_MEDIA_instance();
    pure->eos_kind = 3;
    pure->eos_helmholtz = create_and_init_helmholtz_reference(21768, kR410a);
    ASSERT_NE(pure->eos_helmholtz->data, nullptr);
    pure->specific_gas_constant = pure->eos_helmholtz->specific_gas_constant;
    for (double T = 220.0; T <= 330.0; T += 10.0) {
        SCOPED_TRACE(T);
        const double pBub = tpf_eos_sat_glide_get_pLiqA_from_t(g_, T);
        const double pDew = tpf_eos_sat_glide_get_pVapA_from_t(g_, T);
        double p = 0.0;
        ASSERT_TRUE(MaxwellPressure(pure, T, tpf_eos_sat_glide_get_rhoVap_from_t(g_, T),
                                    tpf_eos_sat_glide_get_rhoLiq_from_t(g_, T), &p));
        EXPECT_NEAR(pBub, p, 0.01 * p);
        EXPECT_NEAR(pDew, p, 0.01 * p);
        EXPECT_GE(pBub, pDew);
    }
    tpf_reset_TPF_MEDIA_instance(pure);
    std::free(pure);
}

TEST_F(TpfLeftover, ParachorSurfaceTensionBetweenTheConstituents) {
    const double s = tpf_compute_sigma(m_, 250.0);
    const double s32 = tpf_compute_sigma(m_->constituents[0], 250.0);
    const double s125 = tpf_compute_sigma(m_->constituents[1], 250.0);
    EXPECT_GT(s, std::fmin(s32, s125));
    EXPECT_LT(s, std::fmax(s32, s125));
    EXPECT_GE(tpf_compute_sigma(m_, g_->t_branch_t - 0.5), 0.0);
    EXPECT_LT(tpf_compute_sigma(m_, g_->t_branch_t - 0.5), 0.01 * s);
}

// Dilute viscosity of a constituent: its own model at a vanishing density.
double DiluteMu(TPF_MEDIA* c, double T) { return c->mu(c, 1e-8, T); }

TEST_F(TpfLeftover, MixtureViscosityAndConductivity) {
    // R32 has no conductivity record yet (its corresponding-states viscosity
    // on C3H8 is there; R125 has its viscosity row): the selection leaves the
    // mixture without transport and names the constituent.
    TPF_MEDIA* c[2] = {m_->constituents[0], m_->constituents[1]};
    EXPECT_EQ(m_->mu, nullptr);
    ASSERT_EQ(c[0]->lambda_data, nullptr);
    ASSERT_NE(c[0]->mu, nullptr);
    ASSERT_NE(c[1]->mu_data, nullptr);
    EXPECT_EQ(c[1]->mu_model, 1);
    EXPECT_EQ(media_init_mu(m_, 6, TPF_DB_NO_KIND), TPF_TRANSPORT_ABSENT);
    EXPECT_NE(ErrText().find("Constituent R32 of R410A has no transport data"), std::string::npos) << ErrText();
    // With the missing pieces borrowed (R134A's composite conductivity, and
    // for the viscosity R32's own corresponding-states record on the R134A
    // reference with its viscosity row), the kind-6 medium is mapped through
    // its own residual energy and Z (it has no Helmholtz object of its own).
    // R32's record keeps its dilute-gas values, which the checks below use.
    c[0]->lambda_data = tpf_init_and_get_lambda(0);
    c[0]->lambda = &lam_comp_;
    c[0]->lambda_model = 1;
    int ref = -1;
    TPF_TRNSP_ECS_DATA* own = tpf_ecs_from_record(tpf_trn_ecsinfo_record(1), 31, &ref);
    own->reference = create_and_init_helmholtz_reference(3, 12);
    ASSERT_NE(own->reference->data, nullptr);
    c[0]->ecs_data = own;
    c[0]->transport_owned.owns_ecs_data = 1;  // released with the medium
    std::free(c[0]->transport_owned.ecs_memory);  // the memo of the propane-based record
    c[0]->transport_owned.ecs_memory = tpf_create_TRANSP_ECS_MEMORY_instance();
    c[0]->mu_data = init_mu_comp_(1);
    c[0]->mu = &mu_ecs_;
    ASSERT_EQ(media_init_lambda(m_, 5, TPF_DB_NO_KIND), 0) << ErrText();
    ASSERT_EQ(media_init_mu(m_, 6, TPF_DB_NO_KIND), 0) << ErrText();
    tpf_mixture_ecs_domain(m_);
    EXPECT_EQ(m_->eos_helmholtz, nullptr);
    double alpha = 0.0, z = 0.0;
    ASSERT_TRUE(tpf_transport_residual(m_, 1000.0, 250.0, &alpha, &z));
    EXPECT_EQ(z, tpf_z_(m_, 1000.0, 250.0));
    EXPECT_EQ(alpha, tpf_fres_(m_, 1000.0, 250.0));
    const double* x = m_->mole_fractions;
    // Dilute gas: Wilke's rule on the constituents' own dilute viscosities
    // (an independent approximation of the kinetic theory of mixtures;
    // the two differ by up to about 5 % for unlike molar masses).
    for (double T : {250.0, 300.0, 400.0}) {
        SCOPED_TRACE(T);
        const double mu[2] = {DiluteMu(c[0], T), DiluteMu(c[1], T)};
        const double M[2] = {c[0]->molar_mass_g, c[1]->molar_mass_g};
        double wilke = 0.0;
        for (int i = 0; i < 2; ++i) {
            double den = 0.0;
            for (int j = 0; j < 2; ++j) {
                const double a = 1.0 + std::sqrt(mu[i] / mu[j]) * std::pow(M[j] / M[i], 0.25);
                den += x[j] * a * a / std::sqrt(8.0 * (1.0 + M[i] / M[j]));
            }
            wilke += x[i] * mu[i] / den;
        }
        EXPECT_NEAR(m_->mu(m_, 1e-8, T), wilke, 0.05 * wilke);
    }
    // Saturated liquid at 250 K: a dense-fluid value, finite and well above
    // the dilute gas.
    const double T = 250.0;
    const double rho = tpf_eos_sat_glide_get_rhoLiq_from_t(g_, T);
    const double mu = m_->mu(m_, rho, T), lam = m_->lambda(m_, rho, T, 0.0);
    EXPECT_TRUE(std::isfinite(mu) && std::isfinite(lam));
    EXPECT_GT(mu, 5.0 * m_->mu(m_, 1e-8, T));
    EXPECT_GT(lam, 2.0 * m_->lambda(m_, 1e-8, T, 0.0));
    // The borrowed record belongs to the process-wide tables.
    c[0]->lambda_data = nullptr;
}

TEST_F(TpfLeftover, PoolBoilingDataOfTheMixture) {
    EXPECT_EQ(m_->boiling_q0, 20000.0);
    EXPECT_GT(m_->boiling_alpha0, 0.0);
    EXPECT_TRUE(std::isfinite(m_->boiling_alpha0));
    // Closed forms in the molar mass ratio to hydrogen.
    const double r = m_->molar_mass_g / 2.01594;
    EXPECT_DOUBLE_EQ(m_->boiling_c1, 0.435 * std::pow(r, 0.27));
    EXPECT_DOUBLE_EQ(m_->boiling_c2, 0.789 * std::pow(r, 0.11));
    // R410A boils at about 221.7 K at one atmosphere: above 180 K.
    EXPECT_EQ(m_->boiling_a1, 0.8);
    EXPECT_EQ(m_->boiling_b3, 0.66);
}

}  // namespace

// Transport-model selection from the database types and kinds, the
// attachment of corresponding-states reference data, refusals, and the
// pool-boiling estimate on a fixture saturation curve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_eos_peng_robinson.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_sigma.h"
#include "twophase/tpf_transport_ecs.h"
#include "twophase/tpf_utils.h"

namespace {

class TpfSelect : public tpftest::TpfTest {
protected:
    void TearDown() override {
        for (TPF_MEDIA* m : media_) {
            if (m->eos_helmholtz) {
                tpf_reset_TPF_EOS_HELMHOLTZ_instance(m->eos_helmholtz);
                std::free(m->eos_helmholtz);
                m->eos_helmholtz = nullptr;
            }
            tpf_reset_TPF_MEDIA_instance(m);
            std::free(m);
        }
        TpfTest::TearDown();
    }
    // A medium of a database fluid; with `helmholtzCode` it carries the
    // Helmholtz object of that code (of `helmholtzIndex`, default its own).
    TPF_MEDIA* Medium(int index, int helmholtzCode = 0, int helmholtzIndex = -1) {
        TPF_MEDIA* m = tpf_create_TPF_MEDIA_instance();
        get_database_name(index, m->name);
        m->medium_id = index;
        if (helmholtzCode) {
            m->eos_kind = 3;
            m->eos_helmholtz = create_and_init_helmholtz_reference(helmholtzCode, helmholtzIndex < 0 ? index : helmholtzIndex);
        }
        media_.push_back(m);
        return m;
    }
    // Selects the three models from the database record; the three statuses.
    std::vector<int> Select(TPF_MEDIA* m, int index) {
        int t, k, lt, lk, ct, ck;
        get_fluid_mu_data(index, &t, &k);
        get_fluid_lambda_data(index, &lt, &lk, &ct, &ck);
        return {media_init_mu(m, t, k), media_init_lambda(m, lt, lk), media_init_lambda_crit(m, ct, ck)};
    }
    std::vector<TPF_MEDIA*> media_;
};

TEST_F(TpfSelect, DatabaseFluidsGetTheirModels) {
    const std::vector<int> ok{0, 0, 0};
    TPF_MEDIA* r134a = Medium(12);
    EXPECT_EQ(Select(r134a, 12), ok);
    EXPECT_EQ(r134a->mu, &tpf_mu_composite);
    EXPECT_EQ(r134a->mu_data, init_mu_comp_(1));
    EXPECT_EQ(r134a->lambda, &lam_comp_);
    EXPECT_EQ(r134a->lambda_data, tpf_init_and_get_lambda(0));
    EXPECT_EQ(r134a->lambda_crit, &lam_crit_auto_);
    EXPECT_EQ(r134a->lambda_crit_data, tpf_init_and_get_lambda_crit(9));

    TPF_MEDIA* water = Medium(5);
    EXPECT_EQ(Select(water, 5), ok);
    EXPECT_EQ(water->mu, &mu_poly_);
    EXPECT_EQ(water->lambda, &lam_poly_);
    EXPECT_EQ(water->lambda_crit, &lam_crit_auto_);
    EXPECT_EQ(water->lambda_crit_data, tpf_init_and_get_lambda_crit(5));

    TPF_MEDIA* helium = Medium(36);
    EXPECT_EQ(Select(helium, 36), ok);
    EXPECT_EQ(helium->mu, &mu_spec_He_);
    EXPECT_EQ(helium->lambda, &lambda_spec_HE_);
    EXPECT_EQ(helium->lambda_crit, &lam_crit_He_);

    // R125: its derived viscosity row beside its conductivity and enhancement.
    TPF_MEDIA* r125 = Medium(11);
    EXPECT_EQ(Select(r125, 11), ok);
    EXPECT_EQ(r125->mu, &tpf_mu_composite);
    EXPECT_EQ(r125->mu_data, init_mu_comp_(10));
    EXPECT_EQ(r125->lambda_data, tpf_init_and_get_lambda(9));
    EXPECT_EQ(r125->lambda_crit_data, tpf_init_and_get_lambda_crit(8));

    // Xenon: its composite viscosity row is not present (absent), the
    // conductivity and the empty enhancement are selected.
    TPF_MEDIA* xenon = Medium(38);
    EXPECT_EQ(Select(xenon, 38), (std::vector<int>{TPF_TRANSPORT_ABSENT, 0, 0}));
    EXPECT_EQ(xenon->lambda, &lambda_spec_XE_);
    EXPECT_EQ(xenon->lambda_crit, &lam_crit_no_calculations);
}

TEST_F(TpfSelect, ConductivityWithViscosityTermsNeedsTheCompositeViscosity) {
    // Initialisation order: conductivity, enhancement, then viscosity.
    TPF_MEDIA* n2 = Medium(2);
    EXPECT_EQ(media_init_lambda(n2, 1, 5), 0);
    EXPECT_EQ(media_init_lambda_crit(n2, 1, 2), 0);
    EXPECT_EQ(media_init_mu(n2, 1, 6), 0);
    EXPECT_EQ(n2->mu_data, init_mu_comp_(6));
    // The N2 row's -97 term with another viscosity model is refused, in either order.
    TPF_MEDIA* a = Medium(2);
    EXPECT_EQ(media_init_lambda(a, 1, 5), 0);
    zeltest::ClearText();
    EXPECT_EQ(media_init_mu(a, 4, 0), 2);
    EXPECT_EQ(a->mu, nullptr);
    EXPECT_NE(zeltest::ErrText().find("needs its composite viscosity"), std::string::npos);
    TPF_MEDIA* b = Medium(2);
    EXPECT_EQ(media_init_mu(b, 4, 0), 0);
    EXPECT_EQ(media_init_lambda(b, 1, 5), 2);
    EXPECT_EQ(b->lambda, nullptr);
}

TEST_F(TpfSelect, MixtureRecordGetsTheDomainAndGoesWithItsMedium) {
    TPF_MEDIA* mix = Medium(25);
    int lk = -1, vk = -1;
    ASSERT_EQ(media_mixture_init_reference_transport_ecs_data(mix, &lk, &vk), 0);
    EXPECT_EQ(lk, 5);  // N2's first conductivity and viscosity kinds
    EXPECT_EQ(vk, 6);
    ASSERT_NE(mix->ecs_data, nullptr);
    EXPECT_EQ(mix->ecs_data->reference->data->t_crit, 126.192);
    EXPECT_NE(mix->ecs_data->memory, nullptr);
    EXPECT_NE(mix->ecs_data, tpf_init_transport_ecs(1, &lk));  // not the cached kind record
    mix->p_max = 7.0e6;
    mix->t_min = 200.0;
    mix->t_max = 400.0;
    mix->rho_max = 18.0;
    tpf_mixture_ecs_domain(mix);
    EXPECT_EQ(mix->ecs_data->p_max, 7000.0);
    EXPECT_EQ(mix->ecs_data->t_min, 200.0);
    EXPECT_EQ(mix->ecs_data->t_max, 400.0);
    EXPECT_EQ(mix->ecs_data->rho_max, 18.0);
    // Released with the medium (the sanitizer build finds a leak otherwise).
}

// R32's corresponding-states record names C3H8 (code 3) as its reference,
// whose published equation the build carries: the viscosity is selected and
// the record holds the reference with its coefficients.
TEST_F(TpfSelect, R32ReferenceIsPropaneWithItsCoefficients) {
    // Fixture: the medium carries the R236EA object (its own equation is
    // not what is tested here).
    TPF_MEDIA* r32 = Medium(9, 3, 16);
    zeltest::ClearText();
    EXPECT_EQ(media_init_mu(r32, 5, 1), 0);
    EXPECT_EQ(zeltest::ErrText(), "");
    int ref = -1;
    ASSERT_NE(tpf_init_transport_ecs(1, &ref), nullptr);
    EXPECT_EQ(ref, 29);
    EXPECT_EQ(r32->ecs_data, tpf_init_transport_ecs(1, &ref));
    ASSERT_NE(r32->ecs_data->reference, nullptr);
    EXPECT_NE(r32->ecs_data->reference->data, nullptr);
    EXPECT_NE(r32->mu, nullptr);
    EXPECT_NE(r32->transport_owned.ecs_memory, nullptr);
    // R32's own conductivity row is not present: absent, the table named.
    zeltest::ClearText();
    EXPECT_EQ(media_init_lambda(r32, 1, 7), TPF_TRANSPORT_ABSENT);
    EXPECT_NE(zeltest::ErrText().find("lambda_info record 7"), std::string::npos) << zeltest::ErrText();
}

TEST_F(TpfSelect, SharedRecordKeepsItsReferenceAndMediaKeepTheirMemos) {
    TPF_MEDIA* a = Medium(16, 3);
    TPF_MEDIA* b = Medium(16, 3);
    ASSERT_EQ(Select(a, 16), (std::vector<int>{0, 0, 0}));
    TPF_EOS_HELMHOLTZ* firstReference = a->ecs_data->reference;
    ASSERT_EQ(Select(b, 16), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(b->ecs_data, a->ecs_data);
    EXPECT_EQ(b->ecs_data->reference, firstReference);
    EXPECT_NE(a->transport_owned.ecs_memory, b->transport_owned.ecs_memory);
    EXPECT_EQ(a->lambda, &lam_ecs_);
    EXPECT_EQ(a->lambda_data, tpf_init_and_get_lambda(0));  // R134A's conductivity
    // One medium's conformal state does not answer for the other's.
    a->molar_mass_g = b->molar_mass_g = 152.0384;
    a->t_crit = b->t_crit = 412.44;
    a->rho_crit = b->rho_crit = 3.71616644216198;
    a->p_crit = b->p_crit = 3415.7;
    a->gas_constant = b->gas_constant = 8.314472;
    double T0, rho0, f, h;
    transfer_function_ecs_(a, 300.0, 1450.0, &T0, &rho0, &f, &h, nullptr, nullptr);
    EXPECT_EQ(a->transport_owned.ecs_memory->computations, 1);
    EXPECT_EQ(b->transport_owned.ecs_memory->computations, 0);
}

// Unlisted types and kinds are refused (the initialisation then refuses the
// medium); listed kinds whose record is not in this build are absent.
TEST_F(TpfSelect, UnlistedTypesAndKindsAreRefused) {
    constexpr int R = TPF_TRANSPORT_REFUSED, A = TPF_TRANSPORT_ABSENT;
    struct Case {
        int (*fn)(TPF_MEDIA*, int, int);
        int type, kind, status;
    } cases[] = {{&media_init_mu, 0, 0, R},     {&media_init_mu, 3, 0, R},      {&media_init_mu, 7, 0, R},
                 {&media_init_mu, -1, 0, R},    {&media_init_mu, 2, 6, R},      {&media_init_mu, 2, -1, R},
                 {&media_init_mu, 1, 0, A},     {&media_init_mu, 1, 30, A},     {&media_init_lambda, 2, 0, R},
                 {&media_init_lambda, 3, 1, R}, {&media_init_lambda, 6, 3, R},  {&media_init_lambda, -4, 0, R},
                 {&media_init_lambda, 1, 36, A}, {&media_init_lambda_crit, 2, 6, R}, {&media_init_lambda_crit, 4, 0, R},
                 {&media_init_lambda_crit, 1, 3, A}, {&media_init_lambda_crit, 2, -1, R}};
    for (const Case& c : cases) {
        TPF_MEDIA* m = Medium(12);
        zeltest::ClearText();
        EXPECT_EQ(c.fn(m, c.type, c.kind), c.status) << c.type << "/" << c.kind;
        EXPECT_FALSE(zeltest::ErrText().empty());
        EXPECT_EQ(m->mu, nullptr);
        EXPECT_EQ(m->lambda, nullptr);
        EXPECT_EQ(m->lambda_crit, nullptr);
    }
    // Corresponding states need the medium's Helmholtz equation of state; a
    // medium on another formulation keeps its thermodynamics without them.
    TPF_MEDIA* noEos = Medium(16);
    EXPECT_EQ(media_init_mu(noEos, 5, 5), TPF_TRANSPORT_ABSENT);
    // A reference object of an unlisted code, or of a formulation that is not
    // compiled in (H2O2's), carries no coefficients.
    for (const auto& ref : {std::pair{12345, 12}, std::pair{3, 6}}) {
        TPF_EOS_HELMHOLTZ* eos = create_and_init_helmholtz_reference(ref.first, ref.second);
        EXPECT_EQ(eos->data, nullptr);
        tpf_reset_TPF_EOS_HELMHOLTZ_instance(eos);
        std::free(eos);
    }
}

// ---- pool boiling ----

constexpr double kA = 6.0;  // ln p = ln pc + A (1 - Tc/T)

class TpfPoolBoiling : public TpfSelect {
protected:
    // A Peng-Robinson medium whose saturation lookup follows the closed curve above.
    TPF_MEDIA* Curve(int id, double tc, double pcKpa, double molarMass) {
        TPF_MEDIA* m = Medium(id);
        m->eos_kind = 5;
        m->eos_pr = tpf_create_TPF_EOS_PR_instance();
        TPF_EOS_SAT* s = m->eos_pr->sat;
        const int n = 400;
        std::vector<double> T(n), p(n);
        for (int i = 0; i < n; ++i) {
            T[i] = 0.35 * tc + (tc - 0.35 * tc) * i / (n - 1.0);
            p[i] = PSat(T[i], tc, pcKpa);
        }
        s->t_crit = tc;
        s->p_crit = pcKpa * 1000.0;
        s->p_from_t = zel_init_Akima_cubic_spline(n, T.data(), p.data(), "psat");
        s->t_from_p = zel_init_Akima_cubic_spline(n, p.data(), T.data(), "tsat");
        m->p_crit = pcKpa;
        m->molar_mass_g = molarMass;
        sigma_ = {tc, 1, kSigmaTerms};
        m->sigma_data = &sigma_;
        m->boiling_q0 = m->boiling_alpha0 = m->boiling_c1 = m->boiling_c2 = TPF_DB_MISSING;
        return m;
    }
    static double PSat(double T, double tc, double pcKpa) { return pcKpa * 1000.0 * std::exp(kA * (1.0 - tc / T)); }
    static constexpr double kSigmaTerms[2] = {0.06, 1.26};
    TPF_SIGMA_DATA sigma_{};
};

TEST_F(TpfPoolBoiling, EstimateFromTheSaturationCurve) {
    const double tc = 374.0, pc = 4000.0;
    TPF_MEDIA* m = Curve(44, tc, pc, 200.0);
    ASSERT_EQ(media_calculate_missing_VDI_data(m), 0);
    // Closed form of the fixture curve at a tenth of the critical pressure.
    const double tStar = tc / (1.0 - std::log(0.1) / kA);
    const double slope = PSat(tStar, tc, pc) * kA * tc / (tStar * tStar);
    const double sigma = 0.06 * std::pow(1.0 - tStar / tc, 1.26);
    EXPECT_EQ(m->boiling_q0, 20000.0);
    EXPECT_NEAR(m->boiling_alpha0, 3580.0 * std::pow(0.001 * slope / (1000.0 * sigma), 0.6), 1e-4 * m->boiling_alpha0);
    EXPECT_DOUBLE_EQ(m->boiling_c1, 0.435 * std::pow(200.0 / 2.01594, 0.27));
    EXPECT_DOUBLE_EQ(m->boiling_c2, 0.789 * std::pow(200.0 / 2.01594, 0.11));
}

TEST_F(TpfPoolBoiling, GivenValuesStayAndTheCoefficientTriplesFollowTheRule) {
    // Normal boiling temperature of the fixture curve: tc / (1 - ln(101.325/pc)/A).
    struct Case {
        int id;
        double tc, pc;
        bool warm;
    } cases[] = {{44, 374.0, 4000.0, true}, {36, 150.0, 4000.0, false}, {28, 150.0, 4000.0, true},
                 {44, 150.0, 80.0, false}};  // pc below 1 atm: T_nb = Tc
    for (const Case& c : cases) {
        TPF_MEDIA* m = Curve(c.id, c.tc, c.pc, 2.01594);
        m->boiling_q0 = 1234.0;
        m->boiling_alpha0 = 5678.0;
        m->boiling_c2 = 0.5;
        ASSERT_EQ(media_calculate_missing_VDI_data(m), 0);
        EXPECT_EQ(m->boiling_q0, 1234.0);
        EXPECT_EQ(m->boiling_alpha0, 5678.0);
        EXPECT_EQ(m->boiling_c1, 0.435);  // M = 2.01594 exactly
        EXPECT_EQ(m->boiling_c2, 0.5);
        const double a[3] = {m->boiling_a1, m->boiling_a2, m->boiling_a3};
        const double b[3] = {m->boiling_b1, m->boiling_b2, m->boiling_b3};
        if (c.warm) {
            EXPECT_EQ(std::vector<double>(a, a + 3), (std::vector<double>{0.8, 0.1, 0.76})) << c.id << " " << c.tc;
            EXPECT_EQ(std::vector<double>(b, b + 3), (std::vector<double>{0.8, 0.13, 0.66}));
        } else {
            EXPECT_EQ(std::vector<double>(a, a + 3), (std::vector<double>{0.7, 0.13, 0.48})) << c.id << " " << c.tc;
            EXPECT_EQ(std::vector<double>(b, b + 3), (std::vector<double>{0.7, 0.18, 0.38}));
        }
    }
    // c2 computed exactly for M = 2.01594 too.
    TPF_MEDIA* h2 = Curve(1, 33.0, 1300.0, 2.01594);
    ASSERT_EQ(media_calculate_missing_VDI_data(h2), 0);
    EXPECT_EQ(h2->boiling_c2, 0.789);
    // No saturation lookup: refused.
    TPF_MEDIA* none = Medium(44);
    none->boiling_alpha0 = TPF_DB_MISSING;
    EXPECT_EQ(media_calculate_missing_VDI_data(none), 2);
}

// Mended: only the multi-fluid medium is the estimate's mixture (a medium
// with constituents on another kind keeps its given values), and a refusal
// for want of a surface tension still leaves c1, c2 and the triples set.
TEST_F(TpfPoolBoiling, PseudoPureKeepsItsDataAndRefusalStillSetsTheCoefficients) {
    TPF_MEDIA* blend = Curve(44, 374.0, 4000.0, 2.01594);
    blend->n_constituents = 2;  // counted only: the estimate reads no constituent
    blend->boiling_q0 = 1234.0;
    blend->boiling_alpha0 = 5678.0;
    blend->boiling_c1 = 0.25;
    blend->boiling_c2 = 0.5;
    ASSERT_EQ(media_calculate_missing_VDI_data(blend), 0);
    EXPECT_EQ(blend->boiling_q0, 1234.0);
    EXPECT_EQ(blend->boiling_alpha0, 5678.0);
    EXPECT_EQ(blend->boiling_c1, 0.25);
    EXPECT_EQ(blend->boiling_c2, 0.5);
    blend->n_constituents = 0;

    TPF_MEDIA* m = Curve(44, 374.0, 4000.0, 2.01594);
    m->sigma_data = nullptr;
    EXPECT_EQ(media_calculate_missing_VDI_data(m), 2);
    EXPECT_EQ(m->boiling_c1, 0.435);  // M = 2.01594: the bare coefficients
    EXPECT_EQ(m->boiling_c2, 0.789);
    EXPECT_EQ(m->boiling_a1, 0.8);  // T_nb of the fixture curve is above 180 K
    EXPECT_EQ(m->boiling_b3, 0.66);
}

}  // namespace

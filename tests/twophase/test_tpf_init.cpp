// Medium initialisation: the entry for callers, the equations of state by
// code, refusals (bad index, a code the record does not list, an absent
// record, constituent failures), the cache sharing between media, names of
// user mixtures, mixtures and pseudo-pure blends, and the release.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_mbwr.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_peng_robinson.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

namespace {

using zeltest::ErrText;

constexpr int kR134a = 12, kH2O2 = 6, kR32 = 9, kR125 = 11, kR1234yf = 20, kR410a = 25;

class TpfInit : public tpftest::TpfTest {
protected:
    // Creates a pure medium through the callers' entry; returns the status
    // and the medium.
    int Create(int id, int code, TPF_MEDIA** m, int fluidIndex = 7, int instance = 3) {
        const int idx[1] = {id};
        const double w[1] = {1.0};
        int number = 0;
        const int status = tpfzel_create_and_init_media(id, code, 1, idx, w, fluidIndex, instance, &number);
        TPF_SYSTEM* root = tpf_get_system_();
        *m = tpf_get_TPF_MEDIA_instance(root, root->n_media);
        lastSet_ = number;
        return status;
    }
    int lastSet_ = 0;
};

TEST_F(TpfInit, R134aHelmholtzAndPengRobinson) {
    struct Case {
        int code, kind;
    } cases[] = {{3, 3}, {5, 5}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TPF_MEDIA* m = nullptr;
        ASSERT_EQ(Create(kR134a, c.code, &m, 40 + c.code, 9), 0) << ErrText();
        ++n;
        EXPECT_EQ(tpf_get_system_()->n_media, n);
        EXPECT_STREQ(m->name, "R134A");
        EXPECT_EQ(m->medium_id, kR134a);
        EXPECT_EQ(m->eos_kind, c.kind);
        EXPECT_EQ(m->n_constituents, 0);
        // Published molar mass of R134A, 102.032 g/mol.
        EXPECT_NEAR(m->molar_mass_g, 102.032, 1e-3);
        EXPECT_DOUBLE_EQ(m->molar_mass, m->molar_mass_g / 1000.0);
        EXPECT_DOUBLE_EQ(m->specific_gas_constant, m->gas_constant / m->molar_mass);
        // Published critical temperature, 374.18 K (374.21 K in the cubic's row).
        EXPECT_NEAR(m->t_crit, 374.2, 0.05);
        ASSERT_NE(m->cp0_data, nullptr);
        ASSERT_NE(m->p, nullptr);
        ASSERT_NE(m->sat_from_trho, nullptr);
        EXPECT_EQ(m->cp, &tpf_compute_cp);
        // The property set carries the caller's numbers.
        const TPF_CIRCUIT_PROPS* set = tpf_get_TPF_CIRCUIT_PROPS_instance(tpf_get_system_(), lastSet_);
        EXPECT_EQ(set->fluid_index, 40 + c.code);
        EXPECT_EQ(set->instance, 9);
        // An ideal gas at low density: p = rho Rs T within 0.1 %.
        const double rho = 0.01, T = 400.0;
        EXPECT_NEAR(m->p(m, rho, T) / (rho * m->specific_gas_constant * T), 1.0, 1e-3);
        // Triple point converted to Pa and kg/m3 (169.85 K given with the record).
        EXPECT_NEAR(m->t_triple, 169.85, 0.01);
        EXPECT_GT(m->p_triple, 100.0);
        EXPECT_GT(m->rho_triple, 1000.0);
    }
    const TPF_MEDIA* pr = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), 2);
    ASSERT_NE(pr->eos_pr, nullptr);
    // The curve builder refines the critical point of its lookup.
    EXPECT_NEAR(pr->eos_pr->sat->p_crit, pr->p_crit * 1000.0, 1e-3 * pr->p_crit * 1000.0);
    const TPF_MEDIA* h = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), 1);
    ASSERT_NE(h->eos_helmholtz, nullptr);
    EXPECT_NEAR(h->eos_helmholtz->glide->t_crit, h->t_crit, 0.5);
}

TEST_F(TpfInit, TwoMediaShareCachedRecordsButNotCurves) {
    TPF_MEDIA *a = nullptr, *b = nullptr;
    ASSERT_EQ(Create(kR134a, 3, &a), 0);
    ASSERT_EQ(Create(kR134a, 3, &b), 0);
    ASSERT_NE(a, b);
    EXPECT_EQ(a->eos_helmholtz->data, b->eos_helmholtz->data);
    EXPECT_EQ(a->cp0_data, b->cp0_data);
    EXPECT_NE(a->eos_helmholtz, b->eos_helmholtz);
    EXPECT_NE(a->eos_helmholtz->glide, b->eos_helmholtz->glide);
    TPF_MEDIA *c = nullptr, *d = nullptr;
    ASSERT_EQ(Create(kR134a, 5, &c), 0);
    ASSERT_EQ(Create(kR134a, 5, &d), 0);
    EXPECT_EQ(c->eos_pr->data, d->eos_pr->data);
    EXPECT_NE(c->eos_pr->sat, d->eos_pr->sat);
}

TEST_F(TpfInit, RefusalsAreAppendedAndNumbered) {
    struct Case {
        int id, code;
        std::string message;
    } cases[] = {
        {49, 3, "\nfluid database index is not a valid two-phase fluid index"},
        {-1, 3, "\nfluid database index is not a valid two-phase fluid index"},
        // A code the record does not list.
        {kR134a, 44257, "\nTwo-phase fluid R134A has no equation-of-state entry with code 44257"},
        // Entries whose records are not transcribed.
        {kR134a, 1, "\nTwo-phase fluid R134A (code 1): record 3 of table mbwr_info is not available"},
        {kR134a, 19634, "\nTwo-phase fluid R134A (code 19634): record 4 of table helm_residual_info is not available"},
        {kH2O2, 3, "\nTwo-phase fluid H2O2 (code 3): record 37 of table helm_residual_info is not available"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id * 100000 + c.code);
        zeltest::ClearText();
        TPF_MEDIA* m = nullptr;
        EXPECT_EQ(Create(c.id, c.code, &m), 2);
        ++n;
        EXPECT_EQ(tpf_get_system_()->n_media, n);
        EXPECT_EQ(ErrText(), c.message);
        EXPECT_EQ(m->cv, nullptr);
    }
}

TEST_F(TpfInit, NameOfUserMixtureItems) {
    char text[TPF_MEDIA_NAME_LEN] = "";
    append_constituent_percentage_and_name(text, kR32, 25.0);
    std::strcat(text, ", ");
    append_constituent_percentage_and_name(text, kR1234yf, 75.0);
    EXPECT_STREQ(text, "25% R32, 75% R1234YF");
    // "%2.0f" of 100 is "100", cut to two characters; 3 % keeps its pad.
    char full[TPF_MEDIA_NAME_LEN] = "";
    append_constituent_percentage_and_name(full, kR32, 100.0);
    EXPECT_STREQ(full, "10% R32");
    char small[TPF_MEDIA_NAME_LEN] = "";
    append_constituent_percentage_and_name(small, kR32, 3.0);
    EXPECT_STREQ(small, " 3% R32");
}

TEST_F(TpfInit, UserMixtureNameAndConstituentFailure) {
    // R32 and R125 are both transcribed: the name is built from the shares.
    const int idx[2] = {kR32, kR125};
    const double w[2] = {1.0, 3.0};
    int number = 0;
    EXPECT_EQ(tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, idx, w, 1, 1, &number), 0) << ErrText();
    TPF_SYSTEM* root = tpf_get_system_();
    TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(root, root->n_media);
    EXPECT_STREQ(m->name, "user defined mixture of 25% R32, 75% R125");
    // H2O2 has no transcribed record: the constituent fails first.
    zeltest::ClearText();
    const int bad[2] = {kR32, kH2O2};
    EXPECT_EQ(tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, bad, w, 1, 1, &number), 2);
    EXPECT_NE(ErrText().find("\nTwo-phase fluid initialization failure"), std::string::npos) << ErrText();
    EXPECT_EQ(root->n_media, 2);
}

TEST_F(TpfInit, MixtureSetUpWithItsCurves) {
    // R410A as a mixture: R32 and R125 at equal mass fractions.
    const int idx[2] = {kR32, kR125};
    const double w[2] = {0.5, 0.5};
    int number = 0;
    EXPECT_EQ(tpfzel_create_and_init_media(kR410a, 6, 2, idx, w, 1, 1, &number), 0) << ErrText();
    TPF_SYSTEM* root = tpf_get_system_();
    TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(root, root->n_media);
    EXPECT_STREQ(m->name, "R410A");
    EXPECT_EQ(m->eos_kind, 6);
    ASSERT_EQ(m->n_constituents, 2);
    EXPECT_STREQ(m->constituents[0]->name, "R32");
    EXPECT_STREQ(m->constituents[1]->name, "R125");
    // Mole fractions from the published molar masses 52.024 and 120.0214 g/mol.
    const double n32 = 0.5 / 52.024, n125 = 0.5 / 120.0214;
    EXPECT_NEAR(m->mole_fractions[0], n32 / (n32 + n125), 1e-6);
    EXPECT_NEAR(m->mole_fractions[1], n125 / (n32 + n125), 1e-6);
    ASSERT_NE(m->mixture_data, nullptr);
    EXPECT_EQ(m->p, &tpf_compute_p_helmholtz_mixture);
    // Published critical pressure of R410A, 4.9012 MPa at 344.494 K; the
    // mixture estimate lies within 2 %.
    EXPECT_NEAR(m->t_crit, 344.494, 0.02 * 344.494);
}

TEST_F(TpfInit, CompositionRefusedBeforeAnything) {
    const int idx[2] = {kR32, kR125};
    const double w[2] = {0.5, -0.5};
    int number = 0;
    EXPECT_EQ(tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, idx, w, 1, 1, &number), 2);
    EXPECT_FALSE(ErrText().empty());
    EXPECT_EQ(tpf_get_system_()->n_media, 1);
}

TEST_F(TpfInit, PseudoPureBlendWithTabulatedCurveAndMixtureData) {
    const int idx[2] = {kR32, kR125};
    const double w[2] = {0.5, 0.5};
    int number = 0;
    ASSERT_EQ(tpfzel_create_and_init_media(kR410a, 21768, 2, idx, w, 1, 1, &number), 0) << ErrText();
    TPF_SYSTEM* root = tpf_get_system_();
    TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(root, root->n_media);
    EXPECT_EQ(m->eos_kind, 3);
    EXPECT_EQ(m->n_constituents, 2);
    EXPECT_EQ(m->mu_model, 6);
    ASSERT_NE(m->mixture_data, nullptr);
    // The tabulated curve's upper end opens the lookup: near the published
    // critical point of R410A (344.494 K, 4.9012 MPa).
    const TPF_EOS_SAT_GLIDE* g = m->eos_helmholtz->glide;
    EXPECT_DOUBLE_EQ(g->t_crit, g->t_branch_t);
    EXPECT_NEAR(g->t_crit, 344.494, 1.0);
    EXPECT_NEAR(g->p_crit, 4.9012e6, 0.02 * 4.9012e6);
}

TEST_F(TpfInit, ResetReleasesTheEquationAndMixtureData) {
    // Released by the medium's own reset (the sanitizer build shows a leak
    // otherwise).
    const int idx[2] = {kR32, kR125};
    const double w[2] = {0.5, 0.5};
    TPF_MEDIA* m = tpf_create_TPF_MEDIA_instance();
    ASSERT_EQ(tpf_init_media(m, kR410a, 21768, 2, idx, w), 0) << ErrText();
    tpf_reset_TPF_MEDIA_instance(m);
    EXPECT_EQ(m->eos_helmholtz, nullptr);
    EXPECT_EQ(m->mixture_data, nullptr);
    EXPECT_EQ(m->constituents[0], nullptr);
    std::free(m);
}

}  // namespace

// Medium record: blank state, release, additive properties, lookup ends.
#include <cstring>
#include <string>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_mbwr.h"
#include "twophase/tpf_eos_peng_robinson.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

using tpftest::TpfTest;

// Checks every field that marks a blank record: the -10 markers on the id and the scalar
// properties, a zero acentric factor, and null for each constituent slot, the composition array,
// the equation objects and the property slots. eos_kind and t_crit are left out, so the caller can
// check on its own that a reset keeps them.
void ExpectBlank(const TPF_MEDIA* m) {
    EXPECT_STREQ(m->name, "blank media");
    EXPECT_EQ(m->medium_id, -10);
    EXPECT_EQ(m->n_constituents, 0);
    for (const TPF_MEDIA* c : m->constituents) EXPECT_EQ(c, nullptr);
    EXPECT_EQ(m->mole_fractions, nullptr);
    EXPECT_EQ(m->eos_pr, nullptr);
    EXPECT_EQ(m->eos_mbwr, nullptr);
    EXPECT_EQ(m->eos_helmholtz, nullptr);
    EXPECT_EQ(m->mixture_data, nullptr);
    EXPECT_EQ(m->sigma_data, nullptr);
    EXPECT_EQ(m->molar_mass, -10.0);
    EXPECT_EQ(m->additive_ratio, -10.0);
    EXPECT_EQ(m->h_offset, -10.0);
    EXPECT_EQ(m->t_max, -10.0);
    EXPECT_EQ(m->acentric_factor, 0.0);
    EXPECT_EQ(m->p, nullptr);
    EXPECT_EQ(m->cp, nullptr);
    EXPECT_EQ(m->mu, nullptr);
    EXPECT_EQ(m->sat_from_trho, nullptr);
}

TEST_F(TpfTest, NewMediumIsBlankAndReleaseKeepsTheFormulationConstants) {
    TPF_MEDIA* m = tpf_create_TPF_MEDIA_instance();
    ExpectBlank(m);
    EXPECT_EQ(m->eos_kind, 0);
    // A fresh record holds nothing, so resetting it must leave the same blank state and must not
    // touch the null pointers.
    tpf_reset_TPF_MEDIA_instance(m);  // nothing owned: stays blank
    ExpectBlank(m);

    // An owned constituent with an owned object, and mole fractions.
    m->eos_kind = 6;
    // Set before the reset so the test can show that the critical temperature survives it along
    // with eos_kind.
    m->t_crit = 344.5;
    m->medium_id = 25;
    m->n_constituents = 1;
    // The constituent carries a PR object of its own, so the reset has a nested owned object to
    // clear, not only the top-level pointers.
    m->constituents[0] = tpf_create_TPF_MEDIA_instance();
    m->constituents[0]->eos_pr = tpf_create_TPF_EOS_PR_instance();
    m->mole_fractions = static_cast<double*>(std::calloc(1, sizeof(double)));
    m->eos_mbwr = tpf_create_TPF_EOS_MBWR_instance();
    tpf_reset_TPF_MEDIA_instance(m);
    ExpectBlank(m);
    EXPECT_EQ(m->eos_kind, 6);  // kept by the blank state
    EXPECT_EQ(m->t_crit, 344.5);
    // The reset only clears what the record holds. The record itself still has to be released by
    // the caller with std::free.
    std::free(m);
}

TEST_F(TpfTest, AdditiveProperties) {
    TPF_SYSTEM* root = tpf_get_system_();
    // The fixture starts with no media, so the first appended record gets number 1. Media are
    // numbered from 1 in the system.
    int number = tpf_append_media_into_system(root, tpf_create_TPF_MEDIA_instance());
    EXPECT_EQ(number, 1);
    int element = 27;
    double value = 0.05;
    // Element 27 writes additive_ratio and element 45 writes additive_viscosity. A return of 0
    // means the value was stored.
    EXPECT_EQ(setPropsTPF_(&number, &element, &value), 0);
    EXPECT_EQ(tpf_get_TPF_MEDIA_instance(root, 1)->additive_ratio, 0.05);
    element = 45;
    value = 2e-3;
    EXPECT_EQ(setPropsTPF_(&number, &element, &value), 0);
    EXPECT_EQ(tpf_get_TPF_MEDIA_instance(root, 1)->additive_viscosity, 2e-3);
    element = 28;
    value = 9.0;
    zeltest::ClearText();
    // Element 28 is not settable. The call returns 2, writes the error text and leaves the earlier
    // 0.05 in place.
    EXPECT_EQ(setPropsTPF_(&number, &element, &value), 2);
    EXPECT_EQ(zeltest::ErrText(), "\nInvalid element id = 28 when calling setPropsTPF_");
    EXPECT_EQ(tpf_get_TPF_MEDIA_instance(root, 1)->additive_ratio, 0.05);
}

TEST_F(TpfTest, LookupEndsByKind) {
    TPF_SYSTEM* root = tpf_get_system_();
    TPF_MEDIA* mbwr = tpf_create_TPF_MEDIA_instance();
    mbwr->eos_kind = 1;
    mbwr->eos_mbwr = tpf_create_TPF_EOS_MBWR_instance();
    mbwr->eos_mbwr->sat->t_crit = 374.21;
    mbwr->eos_mbwr->sat->p_crit = 4.05928e6;
    mbwr->eos_mbwr->sat->rho_crit = 511.9;
    // Without the slots the lookup stops, as the uninitialised medium below shows.
    tpf_install_eos_slots(mbwr, 1);  // as an initialised medium has them
    const int n1 = tpf_append_media_into_system(root, mbwr);

    TPF_MEDIA* helm = tpf_create_TPF_MEDIA_instance();
    TPF_EOS_HELMHOLTZ object{};
    object.glide = tpf_create_TPF_EOS_SAT_GLIDE_instance();
    object.glide->t_branch_t = 344.0;
    object.glide->t_branch_p = 4.9e6;
    object.glide->t_branch_rho = 460.0;
    object.glide->p_branch_t = 343.0;
    object.glide->p_branch_p = 4.8e6;
    object.glide->p_branch_rho = 450.0;
    helm->eos_kind = 3;
    helm->eos_helmholtz = &object;
    tpf_install_eos_slots(helm, 3);
    const int n2 = tpf_append_media_into_system(root, helm);

    // Items 10-12 are the temperature-branch end (T, p, rho) and items 20-22 the pressure-branch
    // end. For the MBWR medium both ends are its critical point, 374.21 K, 4.05928e6 Pa and 511.9.
    // The Helmholtz medium reads the two ends from its glide object, so they differ.
    const struct { int medium, item; double expected; } cases[] = {
        {n1, 10, 374.21}, {n1, 11, 4.05928e6}, {n1, 12, 511.9},
        {n1, 20, 374.21}, {n1, 21, 4.05928e6}, {n1, 22, 511.9},
        {n2, 10, 344.0},  {n2, 11, 4.9e6},     {n2, 12, 460.0},
        {n2, 20, 343.0},  {n2, 21, 4.8e6},     {n2, 22, 450.0},
    };
    for (const auto& c : cases) {
        double v = -99.0;
        tpf_media_get_data(c.medium, c.item, &v);
        EXPECT_EQ(v, c.expected) << c.medium << "/" << c.item;
    }
    // Item numbers outside 10-12 and 20-22 leave the output untouched, so it stays at its -99
    // start value.
    for (int item : {0, 13, 19, 23, 30}) {
        double v = -99.0;
        tpf_media_get_data(n1, item, &v);
        EXPECT_EQ(v, -99.0) << item;
    }
    // A medium never initialised (no kind, no slots) stops instead of
    // answering.
    TPF_MEDIA* none = tpf_create_TPF_MEDIA_instance();
    const int n3 = tpf_append_media_into_system(root, none);
    double v = -99.0;
    zeltest::ClearText();
    // FatalStatus runs the call and reports 1 when the lookup stops the run. The output must stay
    // at -99.
    EXPECT_EQ(zeltest::FatalStatus([&] { tpf_media_get_data(n3, 10, &v); }), 1);
    EXPECT_EQ(zeltest::ErrText(), "\nTwo-phase fluid " + std::to_string(n3) + " is not initialised.");
    EXPECT_EQ(v, -99.0);

    // The Helmholtz object is a local on the stack, so it is detached from the medium before the
    // test ends. Its glide object came from the create call and is freed here.
    helm->eos_helmholtz = nullptr;  // the object is this test's
    std::free(object.glide);
}

}  // namespace

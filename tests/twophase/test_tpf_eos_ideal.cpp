// Ideal-gas part: the low-temperature limit of a cp0 set, thermodynamic
// consistency of both forms by central differences, the alpha0 factor, the
// empty form, mixtures, and the reducing density of a set without a
// Helmholtz object.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_media.h"

namespace {

constexpr double kM = 0.102032;            // kg/mol
constexpr double kR = 8.314471 / kM;       // J/(kg K)

TPF_MEDIA Medium(TPF_CP0_DATA* c) {
    TPF_MEDIA m{};
    m.cp0_data = c;
    m.molar_mass = kM;
    m.specific_gas_constant = kR;
    return m;
}

class TpfIdeal : public tpftest::TpfTest {};

TEST_F(TpfIdeal, SetFiveTendsToItsConstantPowerTermAtLowTemperature) {
    TPF_CP0_DATA* c = init_cp_info_(5);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(init_cp_info_(5), c);
    TPF_MEDIA m = Medium(c);
    // Given: cp0 = 3.5 R' + Planck-Einstein terms (960.11, 1932, 3380.2 K), R' = 8.31434.
    const double limit = 3.5 * 8.31434 / kM - kR;
    EXPECT_NEAR(ideal_cv0_(&m, 20.0), limit, 1e-12 * limit);
    EXPECT_GT(ideal_cv0_(&m, 400.0), limit * 1.05);
    EXPECT_EQ(init_cp_info_(74), nullptr);
    EXPECT_EQ(init_cp_info_(81), nullptr);
}

// du0/dT = cv0 and T ds0/dT at constant density = cv0 (central differences).
void ExpectConsistent(TPF_MEDIA* m, double rho) {
    for (double T : {150.0, 300.0, 700.0}) {
        const double h = 1e-4 * T, cv = ideal_cv0_(m, T);
        EXPECT_NEAR((ideal_u0_(m, T + h) - ideal_u0_(m, T - h)) / (2 * h), cv, 1e-7 * std::fabs(cv)) << T;
        EXPECT_NEAR(T * (ideal_s0_(m, rho, T + h) - ideal_s0_(m, rho, T - h)) / (2 * h), cv, 1e-7 * std::fabs(cv))
            << T;
    }
}

TEST(TpfIdealForms, FormOneIsConsistentForEveryTermFamily) {
    // Tr 300 K, scale 8.314: power terms with exponents 0, 1, -1 (the two
    // logarithmic branches), two Planck-Einstein terms, one cosh and one sinh
    // term with exponents (-2, -1, -2).
    const double q[TPF_CP0_SIZE] = {1, 300.0, 8.314, 3, 2, 1, 1, 0,
                                    4.0, 0.3, 0.05, 2.0, 1.5, 0.8, 1.7, 0.6, 2.2,  // coefficients
                                    0.0, 1.0, -1.0, 3.2, 6.0, -2, -1, -2, -2, -1, -2};
    TPF_CP0_DATA c{};
    tpf_cp0_data_from_record(q, 0.0, 0.0, &c);
    ASSERT_EQ(c.form, 1);
    ASSERT_EQ(c.n_cosh, 1);
    TPF_MEDIA m = Medium(&c);
    ExpectConsistent(&m, 12.0);
}

TEST(TpfIdealForms, FormTwoIsConsistentAndCarriesItsFactor) {
    // Log, power (0, 1, -0.5), Planck-Einstein (stored negative), log-cosh, log-sinh.
    const double q[TPF_CP0_SIZE] = {2, 400.0, 1, 1, 3, 1, 1, 1,
                                    3.0, -1.0, 6.0, -2.0, 1.2, 0.4, 0.9,
                                    1.0, 0.0, 1.0, -0.5, -2.5, 1.3, 0.7};
    TPF_CP0_DATA c{};
    tpf_cp0_data_from_record(q, 5.0, 100.0, &c);
    ASSERT_EQ(c.form, 2);
    TPF_MEDIA m = Medium(&c);
    ExpectConsistent(&m, 12.0);

    // One power term c tau^2: alpha0_tt = 2c; ln delta alone in s0 (by hand).
    const double one[TPF_CP0_SIZE] = {2, 400.0, 1, 0, 1, 0, 0, 0, 0.7, 2.0};
    TPF_CP0_DATA p{};
    tpf_cp0_data_from_record(one, 5.0, 100.0, &p);
    m.cp0_data = &p;
    const double T = 320.0, tau = 400.0 / T, rho = 30.0, delta = rho / (5.0 * 100.0);
    EXPECT_DOUBLE_EQ(ideal_cv0_(&m, T), -kR * tau * tau * TPF_ALPHA0_FACTOR * 2.0 * 0.7);
    EXPECT_DOUBLE_EQ(dAlpha0dTau_(&p, tau), TPF_ALPHA0_FACTOR * 2.0 * 0.7 * tau);
    EXPECT_NEAR(ideal_s0_(&m, rho, T),
                -kR * (TPF_ALPHA0_FACTOR * (std::log(delta) + 0.7 * tau * tau) - tau * TPF_ALPHA0_FACTOR * 1.4 * tau),
                1e-12 * kR * 10);
}

TEST(TpfIdealForms, EntryWithoutFormGivesMinusRTZeroZero) {
    const double q[TPF_CP0_SIZE] = {-1, 273.15, 1.0, 2.0, 3.0};
    TPF_CP0_DATA c{};
    tpf_cp0_data_from_record(q, 0.0, 0.0, &c);
    EXPECT_EQ(c.form, 0);
    EXPECT_EQ(c.extra[0], 273.15);
    TPF_MEDIA m = Medium(&c);
    EXPECT_DOUBLE_EQ(ideal_u0_(&m, 300.0), -kR * 300.0);
    EXPECT_EQ(ideal_s0_(&m, 5.0, 300.0), 0.0);
    EXPECT_EQ(ideal_cv0_(&m, 300.0), 0.0);
    EXPECT_TRUE(std::isnan(ideal_cv0_(nullptr, 300.0)));
}

TEST_F(TpfIdeal, OneConstituentMixtureScalesByTheGasConstants) {
    TPF_MEDIA pure = Medium(init_cp_info_(5));
    TPF_MEDIA mix{};
    double x[1] = {1.0};
    mix.n_constituents = 1;
    mix.constituents[0] = &pure;
    mix.mole_fractions = x;
    mix.specific_gas_constant = 1.3 * kR;
    EXPECT_DOUBLE_EQ(mix_ideal_u0_(&mix, 310.0), 1.3 * ideal_u0_(&pure, 310.0));
    EXPECT_DOUBLE_EQ(mix_ideal_cv0_(&mix, 310.0), 1.3 * ideal_cv0_(&pure, 310.0));
    EXPECT_DOUBLE_EQ(mix_ideal_s0_(&mix, 310.0, 7.0), 1.3 * ideal_s0_(&pure, 7.0, 310.0));
    mix.constituents[0] = nullptr;
}

TEST_F(TpfIdeal, AlphaZeroSetWithoutHelmholtzObjectUsesItsOwnReducingDensity) {
    // A Peng-Robinson medium has no Helmholtz object; set 4 is published with
    // the reducing density 4.978830171 mol/dm3 and M 102.032 g/mol.
    TPF_CP0_DATA* c = init_cp_info_(4);
    ASSERT_NE(c, nullptr);
    TPF_MEDIA pr = Medium(c);
    pr.eos_kind = 5;
    const double s = ideal_s0_(&pr, 20.0, 300.0);
    ASSERT_TRUE(std::isfinite(s));
    TPF_EOS_HELMHOLTZ helm{};
    helm.inv_rho_red = 1.0 / (4.978830171 * 102.032);
    TPF_MEDIA withHelm = pr;
    withHelm.eos_kind = 3;
    withHelm.eos_helmholtz = &helm;
    EXPECT_DOUBLE_EQ(ideal_s0_(&withHelm, 20.0, 300.0), s);
}

}  // namespace

// Surface tension records and their evaluation.
#include <gtest/gtest.h>

#include <cmath>

#include "twophase/tpf_sigma.h"

namespace {

// Water is record (2, 3); each point must match the IAPWS surface tension to 1e-12 N/m, with the
// temperature printed if it fails.
TEST(TpfSigma, WaterAgainstIapws) {
    const TPF_SIGMA_DATA* water = tpf_get_sigma_data(2, 3);
    ASSERT_NE(water, nullptr);
    // python3-iapws 1.5.3, iapws._iapws._Tension (IAPWS R1-76(2014)), N/m.
    const struct { double T, sigma; } cases[] = {
        {273.16, 0.07564627110368254}, {298.15, 0.07197220523022964}, {373.15, 0.058911868587664076},
        {473.15, 0.03767451239928297}, {573.15, 0.014359614918714902}};
    for (const auto& c : cases) EXPECT_NEAR(tpf_sigma_compute_from_t(water, c.T), c.sigma, 1e-12) << c.T;
    // At the critical temperature of 647.096 K and above it, the result is exactly 0.0 rather than
    // a small or negative value.
    EXPECT_EQ(tpf_sigma_compute_from_t(water, 647.096), 0.0);
    EXPECT_EQ(tpf_sigma_compute_from_t(water, 700.0), 0.0);
}

TEST(TpfSigma, SingleTermJustBelowTc) {
    const TPF_SIGMA_DATA* r134a = tpf_get_sigma_data(1, 0);
    ASSERT_NE(r134a, nullptr);
    // 0.05801 (1 - T/374.21)^1.241 at T = 374.21 - 0.3742 (t = 0.001).
    const double T = 374.21 * (1.0 - 0.001);
    // With t = 1 - T/Tc = 0.001, the expected value is 0.05801 * 0.001^1.241, about 1.1e-5 N/m,
    // checked to 1e-15.
    const double expected = 0.05801 * std::pow(0.001, 1.241);
    EXPECT_NEAR(tpf_sigma_compute_from_t(r134a, T), expected, 1e-15);
    EXPECT_GT(tpf_sigma_compute_from_t(r134a, T), 0.0);
}

// Each of these index pairs, including a negative index and a first index of 4, has no record and
// gives a null pointer.
TEST(TpfSigma, RecordsThatAreNone) {
    EXPECT_EQ(tpf_get_sigma_data(2, 7), nullptr);
    EXPECT_EQ(tpf_get_sigma_data(1, 28), nullptr);
    EXPECT_EQ(tpf_get_sigma_data(2, 25), nullptr);
    EXPECT_EQ(tpf_get_sigma_data(1, -1), nullptr);
    EXPECT_EQ(tpf_get_sigma_data(4, 0), nullptr);
    free_sigmaData_instance(nullptr);  // nothing to do
}

TEST(TpfSigma, ConstantTermAtTheCriticalTemperature) {
    // A blend-type polynomial with a constant term: 0^0 = 1 at T = Tc.
    const double terms[] = {0.002, 0.0, 0.05, 1.0};
    // The record holds the critical temperature, a term count and the terms as (coefficient,
    // exponent) pairs, here 0.002 t^0 + 0.05 t^1.
    const TPF_SIGMA_DATA poly{300.0, 2, terms};
    // At T = Tc, t = 0 and the constant term's 0^0 = 1 leave 0.002; at 270 K, t = 0.1 gives 0.002
    // + 0.005 = 0.007.
    EXPECT_EQ(tpf_sigma_compute_from_t(&poly, 300.0), 0.002);
    EXPECT_NEAR(tpf_sigma_compute_from_t(&poly, 270.0), 0.002 + 0.05 * 0.1, 1e-15);
    // A record with no terms sums to 0.0.
    const TPF_SIGMA_DATA empty{300.0, 0, nullptr};
    EXPECT_EQ(tpf_sigma_compute_from_t(&empty, 250.0), 0.0);
}

}  // namespace

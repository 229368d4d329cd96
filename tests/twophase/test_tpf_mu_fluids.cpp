// Fluid-specific viscosity and conductivity correlations and water.
#include <gtest/gtest.h>

#include <cmath>

#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_mu_comp.h"

namespace {

TPF_MEDIA MediumWithMolarMass(double mg) {
    TPF_MEDIA m{};
    m.molar_mass_g = mg;
    m.molar_mass = mg / 1000.0;
    return m;
}

struct SpecCase {
    const char* name;
    double (*fn)(TPF_MEDIA*, double, double);
    double molarMass;
    double T, rho, expected, unit;  // expected in `unit` (Pa s per printed unit)
};

// Expected values: independent re-implementations of the published forms
// (values stated with the requirement, six significant figures), met to half
// a unit of their last printed digit.
TEST(TpfMuFluids, ClosedFormsMatchReimplementation) {
    const SpecCase cases[] = {
        {"H2 dilute", &mu_spec_H2_, 2.01588, 298.15, 0.0, 8.89975, 1e-6},
        {"H2 10 kg/m3", &mu_spec_H2_, 2.01588, 300.0, 10.0, 9.12363, 1e-6},
        {"CH4O liquid", &mu_spec_CH4O_, 32.04216, 298.15, 786.5, 0.544304, 1e-3},
        {"CH4O gas", &mu_spec_CH4O_, 32.04216, 400.0, 0.01, 13.0299, 1e-6},
        {"He 300 K", &mu_spec_He_, 4.0026, 300.0, 0.0, 19.9262, 1e-6},
        {"He 50 K", &mu_spec_He_, 4.0026, 50.0, 0.0, 6.34097, 1e-6},
        {"C2H4 300 K", &mu_spec_C2H4_, 28.054, 300.0, 0.0, 10.3608, 1e-6},
    };
    for (const SpecCase& c : cases) {
        TPF_MEDIA m = MediumWithMolarMass(c.molarMass);
        const double printed = c.expected < 1.0 ? 1e-6 : c.expected < 10.0 ? 1e-5 : 1e-4;
        EXPECT_NEAR(c.fn(&m, c.rho, c.T) / c.unit, c.expected, 0.5 * printed) << c.name;
    }
}

TEST(TpfMuFluids, HeliumContinuousAtBlendEnds) {
    TPF_MEDIA m = MediumWithMolarMass(4.0026);
    for (double rho : {0.0, 10.0, 100.0}) {
        for (double tj : {100.0, 110.0}) {
            const double below = mu_spec_He_(&m, rho, tj - 1e-9), at = mu_spec_He_(&m, rho, tj);
            EXPECT_NEAR(below, at, 1e-9 * at) << rho << " " << tj;
        }
    }
}

TEST(TpfMuFluids, SpecialConductivities) {
    TPF_MEDIA c2h4 = MediumWithMolarMass(28.054);
    // At zero density only the nine-term dilute sum is left; a separate
    // double-precision evaluation of that sum gives 20.457912 mW/(m K) (the
    // figure 20.4581 stated with the requirement differs by 1e-5 relative).
    EXPECT_NEAR(lambda_spec_C2H4_(&c2h4, 0.0, 300.0, 0.0) * 1e3, 20.457912, 1e-6);
    EXPECT_DOUBLE_EQ(lambda_spec_C2H4_(&c2h4, 5.0, 300.0, 0.25) - lambda_spec_C2H4_(&c2h4, 5.0, 300.0, 0.0), 0.25);
    TPF_MEDIA he = MediumWithMolarMass(4.0026);
    EXPECT_NEAR(lambda_spec_HE_(&he, 0.0, 300.0, 0.0), 0.155896, 0.5e-6);
    EXPECT_DOUBLE_EQ(lambda_spec_HE_(&he, 3.0, 300.0, 0.5) - lambda_spec_HE_(&he, 3.0, 300.0, 0.0), 0.5);
}

// IAPWS-85 viscosity without its critical factor; expected values from the
// release's coefficients (values stated with the requirement), to 1e-6.
TEST(TpfMuFluids, WaterViscosity) {
    const double cases[][3] = {{298.15, 998.0, 889.5948},   {373.15, 1000.0, 308.5305}, {433.15, 1.0, 14.5323},
                               {873.15, 100.0, 35.7348},    {873.15, 600.0, 78.1373},   {1173.15, 100.0, 48.0224}};
    for (const auto& c : cases) EXPECT_NEAR(mu_poly_(nullptr, c[1], c[0]) * 1e6 / c[2], 1.0, 1e-6) << c[0];
}

// Industrial conductivity equation; values from the release's constants, to 1e-5.
TEST(TpfMuFluids, WaterConductivity) {
    const double cases[][3] = {
        {298.15, 997.048, 0.60751}, {373.15, 958.771, 0.678254}, {573.15, 0.378954, 0.0434905}, {873.15, 26.0566, 0.0867569}};
    for (const auto& c : cases) EXPECT_NEAR(lam_poly_(nullptr, c[1], c[0], 0.0) / c[2], 1.0, 1e-5) << c[0];
    // The enhancement argument has no effect.
    EXPECT_EQ(lam_poly_(nullptr, 500.0, 600.0, 7.0), lam_poly_(nullptr, 500.0, 600.0, 0.0));
    // The S branch switches at 647.26 K: the value steps there (about 1.5e-6
    // at 300 kg/m3, far above the change over 1e-9 K).
    const double below = lam_poly_(nullptr, 300.0, 647.26 - 1e-9, 0.0), at = lam_poly_(nullptr, 300.0, 647.26, 0.0);
    const double above = lam_poly_(nullptr, 300.0, 647.26 + 1e-9, 0.0);
    EXPECT_GT(std::fabs(below - at), 1e-7);
    EXPECT_LT(std::fabs(above - at), 1e-9);
}

}  // namespace

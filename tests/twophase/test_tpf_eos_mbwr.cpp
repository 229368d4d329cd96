// MBWR equation of state on a synthetic record: the zero-density limits, the
// identities between its functions, the isotherm kernels, the exponential
// integrals against mpmath quadrature, and the record lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_mbwr.h"
#include "twophase/tpf_eos_saturation.h"

namespace {

// b1..b3 of the R134A row, the rest made up for the test
// (tools/twophase/mbwr_quadrature.py holds the same record).
const double kRecord[TPF_MBWR_RECORD] = {
    169.85, 600.0, 70000.0, 15.6, 102.032, 374.179, 4056.0, 5.0308, 5.0308, 8.314471, 0.32705,
    0.0965209362217, -4.01824768889, 39.5239532858, -1.3e3, 1.5e5, -2.3e-4, 0.26, -1.9e1, 1.8e3, 8.5e-6,
    3.4e-3, -1.3, 4.6e-5, -2.5e-3, 1.5, 1.4e-4, -2.0e-6, 3.3e-4, -4.7e-6, -1.3e5, -9.2e6, -3.6e3, 9.8e8,
    -2.3e1, -5.0e4, -3.3e-1, 4.8e1, -8.0e-4, 2.2, -1.6e-5, 6.8e-4, -1.4e-2};

// Value-initialising d first means any field that tpf_mbwr_data_from_record leaves unset is zero,
// not garbage, so the tests below see a fully defined block.
TPF_EOS_MBWR_DATA Block() {
    TPF_EOS_MBWR_DATA d{};
    tpf_mbwr_data_from_record(kRecord, &d);
    return d;
}

// Molar mass, matching record entry 4. Multiplying a molar density in mol/L by it gives the mass
// density the mbwrx_ functions take: 0.5 mol/L becomes 51.016.
constexpr double kM = 102.032;
// (molar density mol/L, T K).
const double kStates[][2] = {{0.5, 300.0}, {5.0, 374.0}, {12.0, 250.0}};

// EXPECT_EQ, not EXPECT_NEAR, so the converter must compute these with exactly these expressions.
// The gas constant is 8314.471 / 102.032, about 81.49, and rho_gamma2 is about 25.31. b[0] is
// record entry 11 and b[31] is entry 42, the last, so b holds the 32 coefficients that follow the
// 11 leading entries.
TEST(TpfMbwr, BlockCarriesItsDerivedConstants) {
    const TPF_EOS_MBWR_DATA d = Block();
    EXPECT_EQ(d.specific_gas_constant, 1000.0 * 8.314471 / kM);
    EXPECT_EQ(d.rho_gamma2, 5.0308 * 5.0308);
    EXPECT_EQ(d.gamma, -1.0 / (5.0308 * 5.0308));
    EXPECT_EQ(d.b[0], 0.0965209362217);
    EXPECT_EQ(d.b[31], -1.4e-2);
}

// Each residual must vanish exactly at zero density, whatever the temperature. The
// function-pointer list only works because all six share one signature.
TEST(TpfMbwr, ZeroDensityGivesZeroResiduals) {
    const TPF_EOS_MBWR_DATA d = Block();
    using Fn = double (*)(const TPF_EOS_MBWR_DATA*, double, double);
    for (Fn f : {mbwrx_pressure, mbwrx_u, mbwrx_dudt, mbwrx_s, mbwrx_dpdv, mbwrx_dudv})
        EXPECT_EQ(f(&d, 0.0, 320.0), 0.0);
}

TEST(TpfMbwr, FunctionsAreMutuallyConsistent) {
    const TPF_EOS_MBWR_DATA d = Block();
    for (const auto& st : kStates) {
        // rho is the mass density; st[0] stays the molar density for the logarithm term below.
        const double rho = st[0] * kM, T = st[1], p = mbwrx_pressure(&d, rho, T);
        // f = -intpdv - (1000 R/M) T ln(molar density).
        EXPECT_NEAR(mbwrx_f(&d, rho, T),
                    -mbwrx_intpdv(&d, rho, T) - d.specific_gas_constant * T * std::log(st[0]),
                    1e-9 * std::fabs(mbwrx_intpdv(&d, rho, T)));
        // dudv = T dp/dT - p.
        EXPECT_NEAR(mbwrx_dudv(&d, rho, T), T * mbwrx_dpdt(&d, rho, T) - p,
                    1e-9 * std::fabs(T * mbwrx_dpdt(&d, rho, T)));
        // Central differences in v and T.
        const double v = 1.0 / rho, hv = 1e-5 * v, hT = 1e-5 * T;
        // Derivative in specific volume v = 1/rho. The functions take density, so the perturbed
        // volumes v ± hv are inverted before each call.
        auto dv = [&](double (*f)(const TPF_EOS_MBWR_DATA*, double, double)) {
            return (f(&d, 1.0 / (v + hv), T) - f(&d, 1.0 / (v - hv), T)) / (2 * hv);
        };
        auto dT = [&](double (*f)(const TPF_EOS_MBWR_DATA*, double, double)) {
            return (f(&d, rho, T + hT) - f(&d, rho, T - hT)) / (2 * hT);
        };
        // The v-derivative of intpdv must reproduce p. The tolerance of 1e-6 relative allows for
        // the O(h²) error of a 1e-5 relative step.
        EXPECT_NEAR(dv(mbwrx_intpdv), p, 1e-6 * std::fabs(p));
        EXPECT_NEAR(mbwrx_dpdv(&d, rho, T), dv(mbwrx_pressure), 1e-6 * std::fabs(mbwrx_dpdv(&d, rho, T)));
        EXPECT_NEAR(mbwrx_d2pdv2(&d, rho, T), dv(mbwrx_dpdv), 1e-5 * std::fabs(mbwrx_d2pdv2(&d, rho, T)));
        EXPECT_NEAR(mbwrx_dpdt(&d, rho, T), dT(mbwrx_pressure), 1e-6 * std::fabs(mbwrx_dpdt(&d, rho, T)));
        // The extra absolute 1e-6 keeps the tolerance from collapsing if dudt is close to zero.
        EXPECT_NEAR(mbwrx_dudt(&d, rho, T), dT(mbwrx_u), 1e-6 * std::fabs(mbwrx_dudt(&d, rho, T)) + 1e-6);
    }
}

// Each state is checked at 1e-9 relative. Streaming e[0] makes a failure name the molar density it
// came from.
TEST(TpfMbwr, ResidualIntegralsMatchMpmathQuadrature) {
    // (mol/L, K, f, u, s, residual cv) from tools/twophase/mbwr_quadrature.py.
    const double expected[][6] = {
        {0.5, 300.0, -2052.8202234743232, -145.0103644057295, 6.3593661968953123, -25.522752831610257},
        {5.0, 374.0, -28243.4543437443, -31234.858423391839, -7.9984066300736338, -229.42724642120499},
        {12.0, 250.0, -41591.594659626065, 111097.80957122697, 610.75761692341214, -3701.0395816331377},
    };
    const TPF_EOS_MBWR_DATA d = Block();
    for (const auto& e : expected) {
        const double rho = e[0] * kM, T = e[1];
        EXPECT_NEAR(mbwrx_f(&d, rho, T), e[2], 1e-9 * std::fabs(e[2])) << e[0];
        EXPECT_NEAR(mbwrx_u(&d, rho, T), e[3], 1e-9 * std::fabs(e[3])) << e[0];
        EXPECT_NEAR(mbwrx_s(&d, rho, T), e[4], 1e-9 * std::fabs(e[4])) << e[0];
        EXPECT_NEAR(mbwrx_dudt(&d, rho, T), e[5], 1e-9 * std::fabs(e[5])) << e[0];
    }
}

// The isotherm vector is filled once per temperature; the _sat_ kernels then need only the molar
// density r and an exponential factor. The _pil_ kernels take mass density and T with a
// precomputed exponential.
TEST(TpfMbwr, IsothermKernelsEqualTheDirectFunctions) {
    const TPF_EOS_MBWR_DATA d = Block();
    for (const auto& st : kStates) {
        const double r = st[0], T = st[1], rho = r * kM;
        double vec[TPF_MBWR_ISOTHERM];
        mbwrx_isotherm_vector(&d, T, vec);
        // Ep = T⁻² · exp(−r²/rho_gamma2), which is exp(gamma·r²)/T² because gamma = −1/rho_gamma2.
        // At r = 0.5 the exponent is about −0.0099.
        const double Ep = (1.0 / (T * T)) / std::exp(r * r / d.rho_gamma2);
        // A tolerance of 1e-12 relative: the kernels must agree with the direct functions to near
        // rounding.
        auto near = [](double a, double b) { EXPECT_NEAR(a, b, 1e-12 * std::fabs(b)); };
        near(mbwrx_sat_pressure_(vec, r, Ep), mbwrx_pressure(&d, rho, T));
        near(mbwrx_sat_dpdv_(vec, r, d.gamma, kM, Ep), mbwrx_dpdv(&d, rho, T));
        near(mbwrx_sat_d2pdv2_(vec, r, d.gamma, kM, d.rho_gamma2, Ep), mbwrx_d2pdv2(&d, rho, T));
        near(mbwrx_sat_intpdv_(vec, r, kM, 1.0 / (T * T), d.rho_gamma2, Ep), mbwrx_intpdv(&d, rho, T));
        // The same exponential as Ep without the T⁻² factor.
        const double E = std::exp(d.gamma * r * r);
        near(mbwrx_pil_pressure_(&d, rho, T, E), mbwrx_pressure(&d, rho, T));
        near(mbwrx_pil_dpdt_(&d, rho, T, E), mbwrx_dpdt(&d, rho, T));
    }
}

// Empty subclass so these tests run under the shared TpfTest setup and teardown.
class TpfMbwrRoot : public tpftest::TpfTest {};

TEST_F(TpfMbwrRoot, AbsentRecordsLookUpAsNoneAndObjectsOwnTheirLookup) {
    // Outputs start at 1 so the test can see that a failed lookup overwrites out[0] with 0; only
    // out[0] is checked.
    double out[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int index : {3, 14, 23})
        EXPECT_EQ(init_mbwr_residual_(index, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6], &out[7],
                                      &out[8]),
                  nullptr);
    EXPECT_EQ(out[0], 0.0);
    // A new instance has no data block but does own a sat object. Reset must release that object
    // and null it; the test then frees the struct itself with std::free.
    TPF_EOS_MBWR* eos = tpf_create_TPF_EOS_MBWR_instance();
    EXPECT_EQ(eos->data, nullptr);
    EXPECT_NE(eos->sat, nullptr);
    tpf_reset_TPF_EOS_MBWR_instance(eos);
    EXPECT_EQ(eos->sat, nullptr);
    std::free(eos);
    // With a null data block the pressure comes back as NaN.
    EXPECT_TRUE(std::isnan(mbwrx_pressure(nullptr, 1.0, 300.0)));
}

}  // namespace

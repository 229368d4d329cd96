// Composite thermal conductivity on synthetic rows laid out as `lambda_info`
// (the special dilute-gas terms, the methane residual term), the critical
// enhancement models and the xenon correlation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_system.h"

namespace {

constexpr double kM = 102.032, kR = 8.314471;  // R134A ideal-gas set of the fixture

struct Lambda {
    explicit Lambda(const std::vector<double>& v) : d(tpf_lambda_from_row(v.data(), static_cast<int>(v.size()))) {}
    ~Lambda() {
        tpf_reset_TPF_LAMBDA_DATA_instance(d);
        std::free(d);
    }
    TPF_LAMBDA_DATA* d;
};

// A medium with a composite viscosity record (Neufeld dilute gas only) and
// the R134A ideal-gas set.
class TpfLamComp : public tpftest::TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        const std::vector<double> row{100, 500, 1e5, 30, 0.5, 300.0, 2e-7, 121, 333};
        mu_ = tpf_mu_comp_from_row(0, row.data(), static_cast<int>(row.size()));
        m_.molar_mass_g = kM;
        m_.molar_mass = kM / 1000.0;
        m_.gas_constant = kR;
        m_.specific_gas_constant = kR / m_.molar_mass;
        m_.cp0_data = init_cp_info_(4);
        m_.mu_data = mu_;
    }
    void TearDown() override {
        tpf_reset_TPF_MUCOMP_DATA_instance(mu_);
        std::free(mu_);
        TpfTest::TearDown();
    }
    TPF_MUCOMP_DATA* mu_ = nullptr;
    TPF_MEDIA m_{};
};

TEST_F(TpfLamComp, SpecialDiluteGasTerms) {
    const double T = 320.0, Tdg = 100.0, X = T / Tdg;
    const double eta0 = chapman_enskog2_(mu_, T);
    ASSERT_TRUE(std::isfinite(ideal_cv0_(&m_, T)));
    // -96 with coefficient 0: the terms before it form the internal-energy
    // factor f, lambda0 = eta0 R' (3.75 + f (cp0/R - 2.5)).
    {
        Lambda l({0, 0, 0, 0, 3, 0, Tdg, 0.001, 0.7, 0, 0.2, 1, 0.0, -96, 0, 0, 1, 1, 1});
        m_.lambda_data = l.d;
        const double rs = 1000.0 * kR / kM, f = 0.7 + 0.2 * X;
        const double cp0R = ideal_cv0_(&m_, T) / rs + 1.0;
        EXPECT_NEAR(thc_dilute_gas(&m_, T), eta0 * rs * (3.75 + f * (cp0R - 2.5)), 1e-15);
    }
    // -97: a eta0 in micro Pa s, with a denominator pair.
    {
        Lambda l({0, 0, 0, 0, 2, 1, Tdg, 0.001, 2.0, -97, 1.0, 0, 4.0, 1, 0, 0, 1, 1, 1});
        m_.lambda_data = l.d;
        EXPECT_NEAR(thc_dilute_gas(&m_, T), 0.001 * (2.0 * eta0 * 1e6 + 1.0) / (4.0 * X), 1e-15);
    }
    // -99 (the CO2 form): the pair before it is overwritten; divided by the
    // denominator pairs.
    {
        Lambda l({0, 0, 0, 0, 2, 2, Tdg, 0.001, 5.0, 0, 0.0, -99, 1.0, 0, 0.5, 1, 0, 0, 1, 1, 1});
        m_.lambda_data = l.d;
        const double u = T / 100.0;
        const double co2 = 0.475598 * std::sqrt(T) *
                           (1.4 + 0.4 * std::exp(-183.5 / T) *
                                      (0.02387869 * u + 4.350794 - 10.33404 / u + 7.98159 / (u * u) - 1.940558 / (u * u * u)));
        EXPECT_NEAR(thc_dilute_gas(&m_, T), 0.001 * co2 / (1.0 + 0.5 * X), 1e-15);
    }
    // Both counts 0: lambda0 = 0; residual counts 0: no residual.
    {
        Lambda l({0, 0, 0, 0, 0, 0, Tdg, 0.001, 0, 0, 1, 1, 1});
        m_.lambda_data = l.d;
        EXPECT_EQ(thc_dilute_gas(&m_, T), 0.0);
        EXPECT_EQ(thc_residual(l.d->coeffs, T, 3.0), 0.0);
        // lam_comp_ adds the enhancement unchanged, without a cap.
        EXPECT_EQ(lam_comp_(&m_, 300.0, T, 5.0), 5.0);
    }
}

TEST_F(TpfLamComp, MethaneResidualDividesOnlyBelowBothReducingValues) {
    // Terms (c, t, d, l): Y, 2 X, the -99 term, then 3 Y^2.
    Lambda l({0, 0, 0, 0, 0, 0, 1, 1, 4, 0, 200.0, 10.0, 0.5,  //
              1.0, 0, 1, 0, 2.0, 1, 0, 0, 1.0, 0, 0, -99, 3.0, 0, 2, 0});
    auto expected = [](double T, double rho) {
        const double X = T / 200.0, Y = rho / 10.0;
        double s = Y + 2.0 * X;
        if (X < 1.0 && Y < 1.0) {
            const double t = 1.0 - X;
            s /= std::exp(-1.880284 * std::pow(std::cbrt(t), 1.062) - 2.8526531 * std::pow(t, 5.0 / 6.0) -
                          3.000648 * std::pow(t, 1.5) - 5.251169 * std::pow(t, 2.5) - 13.191869 * std::pow(t, 25.0 / 6.0) -
                          37.553961 * std::pow(t, 43.0 / 6.0));
        }
        return 0.5 * (s + 3.0 * Y * Y);
    };
    for (const auto& c : {std::pair{150.0, 5.0}, std::pair{200.0, 5.0}, std::pair{150.0, 10.0}, std::pair{250.0, 12.0}}) {
        EXPECT_NEAR(thc_residual(l.d->coeffs, c.first, c.second), expected(c.first, c.second), 1e-12)
            << c.first << " " << c.second;
    }
    // Below both the division changes the value.
    EXPECT_GT(std::fabs(thc_residual(l.d->coeffs, 150.0, 5.0) - 0.5 * (0.5 + 1.5 + 0.75)), 1e-3);
}

// ---- critical enhancement ----

// dp/dv = -K T^2 makes (drho/dp)_T - (Tref/T)(drho/dp)_Tref vanish at Tref,
// positive below and negative above.
double DpdvSquare(TPF_MEDIA*, double, double T) { return -2.0e3 * T * T; }
double Cv(TPF_MEDIA*, double, double) { return 900.0; }
double Cp(TPF_MEDIA*, double, double) { return 1500.0; }
double DpdvPositive(TPF_MEDIA*, double, double) { return 5.0e4; }
double DpdvNegative(TPF_MEDIA*, double, double) { return -5.0e4; }
double Dpdt(TPF_MEDIA*, double, double) { return 2.0e4; }

TEST(TpfLamCrit, CrossoverIsZeroAtTheReferenceTemperature) {
    const double row[9] = {0.63, 1.239, 1.03, 1.94e-10, 0.0496, 1.9e9, 561.0, 0, 0};
    LAMBDA_CRIT rc;
    tpf_lambda_crit_from_row(row, &rc);
    EXPECT_DOUBLE_EQ(rc.inv_gamma_amp, 1.0 / 0.0496);
    EXPECT_DOUBLE_EQ(rc.nu_over_gamma, 0.63 / 1.239);
    TPF_MEDIA m{};
    m.molar_mass = 0.102032;
    m.gas_constant = 8.314471;
    m.p_crit = 4059.28;
    m.rho_crit = 4.97883;
    m.lambda_crit_data = &rc;
    m.dpdv = &DpdvSquare;
    m.cv = &Cv;
    m.cp = &Cp;
    EXPECT_EQ(lam_crit_auto_(&m, 500.0, 561.0, 1e-5), 0.0);
    EXPECT_GT(lam_crit_auto_(&m, 500.0, 400.0, 1e-5), 0.0);
    EXPECT_EQ(lam_crit_auto_(&m, 500.0, 600.0, 1e-5), 0.0);
}

// Ammonia form re-implemented from its published constants for a given x.
double Nh3(double T, double rho, double rhoM, double rhoC, double x, bool exact) {
    const double dT = std::fabs(T - 405.4) / 405.4;
    double Y = 1e6, Z = 1e4;
    if (!exact) {
        const double etaC = (1.6 * dT + 2.6) * 1e-5, B = (2.18 - 0.12 / std::exp(17.8 * dT)) * 1e5;
        const double L = 1.656792e-23 * T * T * B * B * 4.23e-9 * std::pow(x, -1.24) * (1 + 1.429 * std::sqrt(dT)) /
                         (18.849539999999998 * etaC * 1.34e-10 * std::pow(x, -0.63) * (1 + std::sqrt(dT))) *
                         std::exp(-36 * dT * dT);
        const double G = 16.5 * std::log(x) + 143.35;
        Y = L * G * G;
        Z = G * G;
    }
    if (rhoM / rhoC < 0.6) return Y / (Z + 84.6 * 84.6) * (rho / 141.0) * (rho / 141.0);
    return Y / (Z + (rho - 225.6) * (rho - 225.6));
}

TEST(TpfLamCrit, AmmoniaWindowRules) {
    TPF_MEDIA m{};
    m.molar_mass_g = 17.03026;
    m.rho_crit = 13.212;
    auto at = [&](double T, double rhoM) { return lam_crit_NH3_(&m, rhoM * m.molar_mass_g, T, 0.0); };
    const double rho12 = 12.0 * m.molar_mass_g;
    // At 405.4 K inside 9.6..18 mol/dm3: 1e6 / (1e4 + (rho - 225.6)^2).
    EXPECT_DOUBLE_EQ(at(405.4, 12.0), 1e6 / (1e4 + (rho12 - 225.6) * (rho12 - 225.6)));
    struct Case {
        double T, rhoM;
        bool fixedX;
    } cases[] = {{405.0, 5.0, true}, {405.0, 20.0, true}, {405.0, 12.0, false}, {407.0, 5.0, false}, {404.0, 20.0, false}};
    for (const Case& c : cases) {
        const double dT = std::fabs(c.T - 405.4) / 405.4;
        const double rho = c.rhoM * m.molar_mass_g;
        EXPECT_NEAR(at(c.T, c.rhoM), Nh3(c.T, rho, c.rhoM, m.rho_crit, c.fixedX ? 0.002 : dT, false),
                    1e-12 * std::fabs(at(c.T, c.rhoM)))
            << c.T << " " << c.rhoM;
    }
}

TEST(TpfLamCrit, HeliumComputesOnlyFrom3p5To12K) {
    TPF_MEDIA m{};
    m.molar_mass_g = 4.0026;
    m.dpdv = &DpdvNegative;
    m.dpdt = &Dpdt;
    for (double T : {3.5, 5.0, 12.0}) EXPECT_GT(lam_crit_He_(&m, 60.0, T, 3e-6), 0.0) << T;
    for (double T : {3.4999999, 12.0000001}) EXPECT_EQ(lam_crit_He_(&m, 60.0, T, 3e-6), 0.0) << T;
    EXPECT_EQ(lam_crit_He_(&m, 0.0, 5.0, 3e-6), 0.0);
}

TEST(TpfLamCrit, MethaneNegativeChiBecomes1e5) {
    TPF_MEDIA m{};
    m.molar_mass_g = 16.0428;
    m.t_crit = 190.564;
    m.rho_crit = 10.139;
    m.dpdv = &DpdvPositive;  // negative compressibility: chi* < 0
    m.dpdt = &Dpdt;
    const double rho = 100.0, T = 200.0, mu = 1.2e-5;
    const double rm = rho / m.molar_mass_g, tau = m.t_crit / T;
    const double X = 2.0e4 * 0.001 / (8.31451 * rm);
    const double dr = (m.rho_crit - rm) / m.rho_crit;
    const double expected = 0.001 * (91.855 / (mu * 1e6 * tau * tau)) * X * X * std::pow(1e5, 0.4681) *
                            std::exp(-2.646 * std::sqrt(std::fabs(1 - T / m.t_crit)) - 2.678 * dr * dr);
    EXPECT_NEAR(lam_crit_CH4_(&m, rho, T, mu), expected, 1e-12 * expected);
    EXPECT_EQ(lam_crit_no_calculations(nullptr, 1.0, 2.0, 3.0), 0.0);
}

TEST(TpfLamCrit, MixtureRecordAveragesGamma) {
    const double r1[9] = {0.63, 1.239, 1.03, 1.9e-10, 0.05, 2e9, 500.0, 0, 0};
    const double r2[9] = {0.63, 1.242, 1.01, 1.5e-10, 0.06, 1e9, 300.0, 0, 0};
    LAMBDA_CRIT a, b;
    tpf_lambda_crit_from_row(r1, &a);
    tpf_lambda_crit_from_row(r2, &b);
    TPF_MEDIA c1{}, c2{}, mix{};
    c1.lambda_crit_data = &a;
    c2.lambda_crit_data = &b;
    c1.lambda_crit = c2.lambda_crit = &lam_crit_auto_;
    double x[2] = {0.3, 0.7};
    mix.n_constituents = 2;
    mix.constituents[0] = &c1;
    mix.constituents[1] = &c2;
    mix.mole_fractions = x;
    LAMBDA_CRIT* rec = tpf_mixt_build_lambda_crit(&mix);
    ASSERT_NE(rec, nullptr);
    EXPECT_DOUBLE_EQ(rec->inv_gamma_amp, 1.0 / (0.3 * 0.05 + 0.7 * 0.06));
    EXPECT_DOUBLE_EQ(rec->gamma_crit, 0.3 * 1.239 + 0.7 * 1.242);
    EXPECT_DOUBLE_EQ(rec->t_ref, 0.3 * 500.0 + 0.7 * 300.0);
    EXPECT_DOUBLE_EQ(rec->nu_over_gamma, 0.63 / (0.3 * 1.239 + 0.7 * 1.242));
    std::free(rec);
    // A constituent without a crossover record: none (initialisation refuses).
    c2.lambda_crit = &lam_crit_no_calculations;
    EXPECT_EQ(tpf_mixt_build_lambda_crit(&mix), nullptr);
}

// ---- xenon ----

double MuFlat(TPF_MEDIA*, double, double) { return 2.0e-5; }
// Equal to MuFlat at the saturated densities 10 and 500, different elsewhere.
double MuOffSat(TPF_MEDIA*, double rho, double) { return (rho == 10.0 || rho == 500.0) ? 2.0e-5 : 7.0e-5; }
void SatXe(TPF_MEDIA*, double, double, double* rv, double* rl, double* p) {
    *rv = 10.0;
    *rl = 500.0;
    *p = 1e6;
}

TEST(TpfLamFluids, Xenon) {
    TPF_MEDIA m{};
    m.molar_mass_g = 131.293;
    m.t_crit = 289.733;
    m.rho_crit = 8.4;
    m.mu = &MuFlat;
    m.dpdv = &DpdvPositive;  // compressibility term not positive: no critical term
    m.dpdt = &Dpdt;
    // Dilute gas at 300 K: 5.51774 mW/(m K), re-implementation of the published
    // form (value stated with the requirement, half a unit of its last digit).
    EXPECT_NEAR(lambda_spec_XE_(&m, 0.0, 300.0, 0.0) * 1e3, 5.51774, 0.5e-5);
    EXPECT_DOUBLE_EQ(lambda_spec_XE_(&m, 0.0, 300.0, 0.125) - lambda_spec_XE_(&m, 0.0, 300.0, 0.0), 0.125);
    // Inside the dome the critical term takes the viscosities of the saturated
    // phases only; outside it, the one at the state.
    m.dpdv = &DpdvNegative;
    m.sat_from_trho = &SatXe;
    TPF_MEDIA other = m;
    other.mu = &MuOffSat;
    EXPECT_DOUBLE_EQ(lambda_spec_XE_(&m, 100.0, 280.0, 0.0), lambda_spec_XE_(&other, 100.0, 280.0, 0.0));
    EXPECT_NE(lambda_spec_XE_(&m, 600.0, 280.0, 0.0), lambda_spec_XE_(&other, 600.0, 280.0, 0.0));
}

}  // namespace

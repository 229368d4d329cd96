// Composite viscosity on synthetic rows laid out as `mu_info`: row parsing,
// collision integrals, initial-density forms, the general and hydrocarbon
// residual forms, caching in the root.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_system.h"
#include "twophase/tpf_utils.h"

namespace {

// Row builder: domain, Lennard-Jones values, collision code and coefficients,
// then whatever the case appends.
struct Row {
    std::vector<double> v{100.0, 500.0, 1e5, 30.0, 0.4, 200.0, 1e-7};
    Row& add(std::initializer_list<double> xs) {
        v.insert(v.end(), xs);
        return *this;
    }
};

struct Record {
    explicit Record(const Row& r, int row = 0) : d(tpf_mu_comp_from_row(row, r.v.data(), static_cast<int>(r.v.size()))) {}
    ~Record() {
        tpf_reset_TPF_MUCOMP_DATA_instance(d);
        std::free(d);
    }
    TPF_MUCOMP_DATA* d;
};

// General residual block: n_S, N1, N2, N3, two spares, Tr, rho_r, multiplier.
Row General(int nS, int n1, int n2, int n3, double mult = 1.0) {
    Row r;
    r.add({121, 111, double(nS), double(n1), double(n2), double(n3), 0, 0, 200.0, 10.0, mult});
    return r;
}

double Neufeld(double ts) {
    return 1.16145 * std::pow(ts, -0.14874) + 0.52487 * std::exp(-0.77320 * ts) + 2.16178 * std::exp(-2.43787 * ts);
}

TEST(TpfMuComp, DiluteGasForms) {
    const double T = 300.0, ts = T / 200.0;
    // Default collision integral (Neufeld), standard form A sqrt(T)/(sigma^2 Omega).
    Record plain(Row().add({121, 333}));
    EXPECT_NEAR(chapman_enskog2_(plain.d, T), 1e-7 * std::sqrt(T) / (0.16 * Neufeld(ts)), 1e-20);
    EXPECT_EQ(plain.d->residual, nullptr);
    // Code 120: exp of a quartic in ln T*.
    Record c120(Row().add({120, 0.1, -0.2, 0.03, 0.004, -0.0005, 333}));
    const double L = std::log(ts);
    const double om120 = std::exp(0.1 - 0.2 * L + 0.03 * L * L + 0.004 * L * L * L - 0.0005 * L * L * L * L);
    EXPECT_NEAR(omega12_(c120.d, T), om120, 1e-14);
    // Code 210: T* over a polynomial in T*^(1/3).
    Record c210(Row().add({210, 1, 0.5, 0.25, 0, 0, 0, 0, 0, 0.01, 333}));
    const double c = std::cbrt(ts);
    EXPECT_NEAR(omega22_(c210.d, T), ts / (1 + 0.5 * c + 0.25 * c * c + 0.01 * std::pow(c, 8)), 1e-14);
    // The C2H6O (row 7) and R123 (row 9) polynomials ignore Omega.
    Record ethanol(Row().add({121, 333}), 7), r123(Row().add({121, 333}), 9);
    EXPECT_DOUBLE_EQ(ethanol.d->dilute_gas(ethanol.d, T, 123.0), 1e-6 * (-1.03116 + 0.0348379 * T - 6.50264e-6 * T * T));
    EXPECT_DOUBLE_EQ(r123.d->dilute_gas(r123.d, T, 5.0), r123.d->dilute_gas(r123.d, T, 1.0));
}

TEST(TpfMuComp, InitialDensityForms) {
    const double T = 250.0, x = 300.0 / T;
    // Form 555 with nine coefficients: c0..c6 T*^(-i/4), c7 T*^-2.5, c8 T*^-5.5 (T* = T/eps_B).
    Row r555 = General(0, 0, 0, 0);
    r555.add({9, 555, 300.0, 0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    Record d555(r555);
    double expect = 0.0;
    for (int i = 0; i < 7; ++i) expect += (i + 1) * std::pow(x, i / 4.0);
    expect += 8 * std::pow(x, 2.5) + 9 * std::pow(x, 5.5);
    EXPECT_NEAR(d555.d->initial_density_fn(d555.d, T), 0.5 * expect, 1e-12 * expect);
    // Form 444: sum c_i x^(i/2).
    Row r444 = General(0, 0, 0, 0);
    r444.add({3, 444, 300.0, 2.0, 1, -1, 0.5});
    Record d444(r444);
    EXPECT_NEAR(d444.d->initial_density_fn(d444.d, T), 2.0 * (1 - std::sqrt(x) + 0.5 * x), 1e-14);
    // Count <= 0: no initial-density part, B = 0, and the viscosity is eta0 + residual.
    for (double m : {0.0, -3.0}) {
        Row r = General(0, 1, 0, 0);
        r.add({2.0, 0, 1, 0, 0, m, 444, 300.0, 2.0, 1, 1, 1});
        Record d(r);
        EXPECT_EQ(d.d->initial_density_fn, nullptr);
        EXPECT_EQ(init_visc12_(d.d, T), 0.0);
        EXPECT_NEAR(mu_comp_B2_(d.d, T, 5.0), 2e-6 * 0.5, 1e-18);
    }
}

TEST(TpfMuComp, GeneralResidualSums) {
    const double T = 300.0, rho = 5.0, X = T / 200.0, Y = rho / 10.0;
    // N1 = 0: only the rational part sum2/sum3 (terms: n t d l g).
    Row rational = General(2, 0, 1, 1, 3.0);
    rational.add({0.5, 0, 2, -0.5});         // S = 0.5 + 2 (T/Tr)^-0.5
    rational.add({4.0, 1, 2, 1, 0});         // sum2: 4 X Y^2 S
    rational.add({2.0, 0, 1, 0, 1});         // sum3: 2 Y exp(-Y)
    rational.add({0});
    Record r(rational);
    const double S = 0.5 + 2.0 * std::pow(X, -0.5);
    EXPECT_NEAR(visc_res_VS1(r.d, T, rho), 1e-6 * 3.0 * (4.0 * X * Y * Y * S) / (2.0 * Y * std::exp(-Y)), 1e-18);
    // N3 = 0: the numerator sum is never divided by a zero denominator.
    Row noDen = General(0, 1, 1, 0, 1.0);
    noDen.add({7.0, 0, 1, 0, 0, 5.0, 0, 0, 0, 0, 0});
    Record nd(noDen);
    EXPECT_NEAR(visc_res_VS1(nd.d, T, rho), 1e-6 * 7.0 * Y, 1e-18);
    // Rational S (n_S < 0): first pair over 1 + the others.
    Row neg = General(-3, 1, 0, 0);
    neg.add({2.0, 0, 0.5, 1, -0.25, 2, 1.0, 0, 0, 1, 0, 0});
    Record ns(neg);
    const double Sn = 2.0 / (1.0 + 0.5 * X - 0.25 * X * X);
    EXPECT_NEAR(visc_res_VS1(ns.d, T, rho), 1e-6 * Sn, 1e-18);
}

TEST(TpfMuComp, ExactZeroCoefficientsAndExponentsAlsoAtBaseZero) {
    // At zero density ln(rho/rho_r) is -inf: a term whose density exponent is
    // exactly 0 keeps its value, one with coefficient 0 and an infinite power
    // adds nothing, and g = 0 leaves the exponential factor out.
    Row r = General(0, 3, 0, 0);
    r.add({5.0, 0, 0, 0, 0, 0.0, 0, -2, 0, 0, 1.0, 0, 3, 0, 1, 0});
    Record d(r);
    const double v = visc_res_VS1(d.d, 300.0, 0.0);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, 5e-6, 1e-20);
    // A visc_res_poly_auto_ count <= 0 sums nothing.
    EXPECT_EQ(visc_res_poly_auto_(0, nullptr, 0.1, 0.2, 0.3), 0.0);
    EXPECT_EQ(visc_res_poly_auto_(-4, nullptr, 0.1, 0.2, 0.3), 0.0);
}

TEST(TpfMuComp, HydrocarbonResidualIsZeroAtZeroDensity) {
    // Row 15 (dilute gas T^x form), hydrocarbon residual: F1..F4 and j1..j8.
    Row r;
    r.add({121, 222, 4, 8, 0.5, 1.0, 2.0, 3.0, 150.0, -1.0, 10.0, 0.5, -20.0, 0.1, 2.0, -3.0, 8.0});
    Record d(r, 15);
    EXPECT_EQ(visc_res_VS2_(d.d, 300.0, 0.0), 0.0);
    // A density term: rho eta1 + exp(F)(exp(E) - 1) by hand.
    const double T = 300.0, rho = 2.0;
    const double eta1 = 1.0 + 2.0 * std::pow(3.0 - std::log(T / 150.0), 2);
    const double F = -1.0 + 10.0 / T, th = (rho - 8.0) / 8.0;
    const double E = std::pow(rho, 0.1) * (0.5 - 20.0 * std::pow(T, -1.5)) + th * std::sqrt(rho) * (0.1 + 2.0 / T - 3.0 / (T * T));
    EXPECT_NEAR(visc_res_VS2_(d.d, T, rho), 1e-6 * (rho * eta1 + std::exp(F) * (std::exp(E) - 1.0)), 1e-18);
    // Dilute gas 1e-6 A T^x / (sigma^2 Omega).
    EXPECT_NEAR(chapman_enskog2_(d.d, T), 1e-6 * 1e-7 * std::pow(T, 0.5) / (0.16 * Neufeld(1.5)), 1e-24);
}

TEST(TpfMuComp, CompositeViscosityAddsTheThreeParts) {
    Row r = General(0, 1, 0, 0);
    r.add({1.5, 0, 1, 0, 0, 2, 444, 300.0, 0.1, 1.0, 0.5});
    Record d(r);
    TPF_MEDIA m{};
    m.molar_mass_g = 20.0;
    m.mu_data = d.d;
    const double T = 300.0, rho = 100.0, rm = 5.0;
    const double eta0 = chapman_enskog2_(d.d, T), B = 0.1 * (1.0 + 0.5 * 1.0);
    EXPECT_NEAR(tpf_mu_composite(&m, rho, T), eta0 * (1 + B * rm) + 1e-6 * 1.5 * rm / 10.0, 1e-18);
}

class TpfMuCompCache : public tpftest::TpfTest {};

TEST_F(TpfMuCompCache, SecondInitReturnsTheSameRecord) {
    Row r = General(0, 0, 0, 0);
    r.add({0});
    TPF_MUCOMP_DATA* first = tpf_init_mu_comp_row(4, r.v.data(), static_cast<int>(r.v.size()));
    Row other = Row().add({121, 333});
    EXPECT_EQ(tpf_init_mu_comp_row(4, other.v.data(), static_cast<int>(other.v.size())), first);
    EXPECT_EQ(init_mu_comp_(4), first);
    EXPECT_EQ(tpf_get_system_()->cache[TpfCacheFirst(TPF_CACHE_MU_COMP) + 4], first);
    // A row outside the table gives none.
    EXPECT_EQ(init_mu_comp_(30), nullptr);
    EXPECT_EQ(init_mu_comp_(-1), nullptr);
}

TEST(TpfMuComp, CountsBeyondTheRowAreCut) {
    // A term count far beyond the row reads no further than its end.
    Row r = General(0, 1000000, 0, 0);
    r.add({1.0, 0, 0, 0, 0});
    Record d(r);
    EXPECT_EQ(d.d->n_sum1, 1);
    EXPECT_NEAR(visc_res_VS1(d.d, 300.0, 1.0), 1e-6, 1e-20);
}

}  // namespace

// Gas kinds other than the moist-air road: user-defined gases and mixtures on
// a hand-built mixture record.  Gases on a two-phase medium are in
// test_gas_twophase.cpp.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "test_gas_fixture.h"

using gastest::GasTest;
using zeltest::ErrText;
using zeltest::FatalStatus;

namespace {

using Fn = double (*)(double*, double*, int*);

// A mixture record with every owned array allocated; fractions given.
MIXTURE_DATA* NewMixture(const std::vector<int>& species, const std::vector<double>& mole,
                         const std::vector<double>& mass, const std::vector<double>& molarMass) {
    const int n = static_cast<int>(species.size());
    auto* m = static_cast<MIXTURE_DATA*>(std::calloc(1, sizeof(MIXTURE_DATA)));
    auto dbl = [n](int k) { return static_cast<double*>(std::calloc(static_cast<size_t>(n * k), sizeof(double))); };
    auto ints = [n] { return static_cast<int32_t*>(std::calloc(static_cast<size_t>(n), sizeof(int32_t))); };
    m->speciesCount = n;
    m->indexStorage = ints();
    m->moleFractionStorage = dbl(1);
    m->massFractionStorage = dbl(1);
    m->pairScaleStorage = dbl(n);
    m->pairMassRatioStorage = dbl(n);
    m->liquidFluid = ints();
    m->speciesGasConstant = dbl(1);
    m->speciesMolarMass = dbl(1);
    m->liquidEnthalpy = dbl(1);
    m->liquidEntropy = dbl(1);
    for (double*& w : m->work) w = dbl(1);
    m->species = m->indexStorage;
    m->moleFractions = m->moleFractionStorage;
    m->massFractions = m->massFractionStorage;
    m->pairScale = m->pairScaleStorage;
    m->pairMassRatio = m->pairMassRatioStorage;
    m->spareIndex1 = m->spareIndex2 = m->liquidSlot = -1;
    for (int i = 0; i < n; ++i) {
        m->species[i] = species[static_cast<size_t>(i)];
        m->moleFractions[i] = mole[static_cast<size_t>(i)];
        m->massFractions[i] = mass[static_cast<size_t>(i)];
        for (int j = 0; j < n; ++j) {
            const double ratio = molarMass[static_cast<size_t>(i)] / molarMass[static_cast<size_t>(j)];
            m->pairScale[i * n + j] = 1.0 / std::sqrt(8.0 * (1.0 + ratio));
            m->pairMassRatio[i * n + j] = std::pow(ratio, 0.25);
        }
    }
    return m;
}

double at(Fn f, double p, double T, int index) { return f(&p, &T, &index); }

}  // namespace

// ------------------------------------------------------------- user-defined

TEST_F(GasTest, UserDefinedGasAnswersOneEverywhere) {
    sagsetuserd_(4);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Fn ones[] = {&sagh_, &sags_, &sagpc_, &sagvc_, &sagohr_, &sagum_, &sagmal_, &sagdhdp_t_};
    for (double T : {300.0, -5.0, nan})
        for (Fn f : ones) EXPECT_EQ(at(f, 1e5, T, 4), 1.0);
    // Density derivatives become volume derivatives: -v^2 * 1 with v = 1.
    EXPECT_EQ(at(sagdvdp_t_, 1e5, 300, 4), -1.0);
    EXPECT_EQ(at(sagdvdt_p_, 1e5, 300, 4), -1.0);
    const Fn hooks[] = {&tpuserdh_, &tpuserds_, &tpuserdcp_, &tpuserdcv_, &tpuserdrho_, &tpuserdmu_,
                        &tpuserdlam_, &tpuserdr_, &tpuserddrhodp_t_, &tpuserddrhodt_p_, &tpuserddhdp_t_};
    double p = nan, T = nan;
    int i = -77;
    for (Fn h : hooks) EXPECT_EQ(h(&p, &T, &i), 1.0);
    sagseteosuserd_(4);
    int four = 4;
    EXPECT_EQ(get_tp_gas_(&four)->eosKind, 99);
}

// -------------------------------------------------------------- mixtures

TEST_F(GasTest, SumMixtureOfOneSpeciesReturnsItsProperties) {
    DefineAir();
    TpGas* m = sag_register_blank_gas_(10, nullptr, 0, 12);
    m->mixture = NewMixture({201}, {1.0}, {1.0}, {0.0289651159});
    for (Fn f : {&sagh_, &sags_, &sagpc_, &sagohr_, &sagdvdp_t_, &sagdvdt_p_, &sagum_, &sagmal_})
        EXPECT_NEAR(at(f, 2e5, 350, 10), at(f, 2e5, 350, 201), 1e-12 * std::fabs(at(f, 2e5, 350, 201)));
    // As a sum it counts as a real gas for cv: cp - T (dv/dT)(dp/dT) = cp - r.
    EXPECT_NEAR(at(sagvc_, 2e5, 350, 10), at(sagvc_, 2e5, 350, 201), 1e-9);
}

// Wilke's rule for air and water vapour (published form:
// Phi_ij = (1 + sqrt(mu_i/mu_j) (M_j/M_i)^(1/4))^2 / sqrt(8 (1 + M_i/M_j))).
TEST_F(GasTest, ViscosityMixingRuleIsWilkesRule) {
    DefineAir();
    DefineVapour();
    const double M[2] = {0.0289651159, 0.01801528};
    TpGas* m = sag_register_blank_gas_(10, nullptr, 0, 10);
    m->mixture = NewMixture({201, 202}, {0.9, 0.1}, {0.935, 0.065}, {M[0], M[1]});
    const double mu[2] = {at(sagum_, 1e5, 400, 201), at(sagum_, 1e5, 400, 202)};
    const double x[2] = {0.9, 0.1};
    double expected = 0.0;
    for (int i = 0; i < 2; ++i) {
        double D = 0.0;
        for (int j = 0; j < 2; ++j) {
            const double t = 1.0 + std::sqrt(mu[i] / mu[j]) * std::pow(M[j] / M[i], 0.25);
            D += x[j] * t * t / std::sqrt(8.0 * (1.0 + M[i] / M[j]));
        }
        expected += x[i] * mu[i] / D;
    }
    EXPECT_NEAR(at(sagum_, 1e5, 400, 10), expected, 1e-12 * expected);
}

TEST_F(GasTest, MixingRulesTakeSingleSpeciesValuesAndSkipAbsentSpecies) {
    DefineAir();
    TpGas* m = sag_register_blank_gas_(10, nullptr, 0, 11);
    // Species 999 is not defined: calling its property would stop the run.
    m->mixture = NewMixture({201, 999, 999}, {1.0, 0.0, -0.5}, {1.0, 0.0, 0.0}, {0.029, 0.018, 0.018});
    const MIXTURE_DATA* mix = m->mixture;
    EXPECT_NEAR(sag_mixing_rule_mu_(1e5, 300, mix->moleFractions, mix->species, 3, 10), at(sagum_, 1e5, 300, 201),
                1e-20);
    EXPECT_NEAR(sag_mixing_rule_lam_(1e5, 300, mix->moleFractions, mix->species, 3, 10),
                at(sagmal_, 1e5, 300, 201), 1e-17);
    EXPECT_EQ(sag_mixing_rule_mu_(1e5, 300, mix->moleFractions, mix->species, 0, 10), 0.0);
    EXPECT_EQ(sag_mixing_rule_lam_(1e5, 300, mix->moleFractions, mix->species, -1, 10), 0.0);
    // Kind 11 applies its rule at every call.
    EXPECT_NEAR(at(sagum_, 1e5, 300, 10), at(sagum_, 1e5, 300, 201), 1e-20);
    EXPECT_NEAR(at(sagum_, 1e5, 900, 10), at(sagum_, 1e5, 900, 201), 1e-20);
}

TEST_F(GasTest, FreeingAMixtureReleasesEveryOwnedArray) {
    MIXTURE_DATA* mix = NewMixture({1, 2}, {0.5, 0.5}, {0.5, 0.5}, {0.03, 0.02});
    sag_free_mixture_(mix);
    EXPECT_EQ(mix->species, nullptr);
    EXPECT_EQ(mix->moleFractions, nullptr);
    EXPECT_EQ(mix->massFractions, nullptr);
    EXPECT_EQ(mix->pairScale, nullptr);
    EXPECT_EQ(mix->pairMassRatio, nullptr);
    EXPECT_EQ(mix->liquidFluid, nullptr);
    EXPECT_EQ(mix->speciesGasConstant, nullptr);
    EXPECT_EQ(mix->liquidEnthalpy, nullptr);
    for (double* w : mix->work) EXPECT_EQ(w, nullptr);
    std::free(mix);
    // Resetting a mixture gas releases its record too (the leak check of the
    // sanitiser build would see anything left).
    TpGas* m = sag_register_blank_gas_(10, nullptr, 0, 12);
    m->mixture = NewMixture({1}, {1.0}, {1.0}, {0.03});
    int i = 10;
    sag_reset_gas_(&i);
    EXPECT_EQ(m->mixture, nullptr);
    EXPECT_EQ(m->kind, 0);
}

// Nothing here sets a liquid phase; an active one is refused instead of
// reading fractions the record does not hold.
TEST_F(GasTest, ActiveLiquidPartOfAMixtureStops) {
    DefineAir();
    TpGas* m = sag_register_blank_gas_(10, nullptr, 0, 12);
    m->mixture = NewMixture({201}, {1.0}, {1.0}, {0.029});
    m->mixture->liquidActive = 1;
    EXPECT_EQ(FatalStatus([] { at(sagh_, 1e5, 300, 10); }), 1);
    EXPECT_NE(ErrText().find("liquid part of gas mixture 10 is not available"), std::string::npos);
}

// Kind 3 is set by no registration and has no branch.
TEST_F(GasTest, KindThreeHasNoProperties) {
    sag_register_blank_gas_(3, nullptr, 0, 3);
    for (Fn f : {&sagh_, &sagpc_, &sagohr_, &sagum_, &sagmal_, &sagvc_}) EXPECT_EQ(at(f, 1e5, 300, 3), 0.0);
}

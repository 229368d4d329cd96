// Gas mixtures: pseudo-critical constants, breakpoint merging, validity-range
// intersections and the registration of mixtures from registered species.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "runtime/runflags.h"
#include "test_gas_fixture.h"

namespace {

using gastest::Count;
using gastest::GasTest;

class MixtureTest : public GasTest {
protected:
    // Dry air with equation-of-state kind k under index.
    void Air(int index, int k = 0) {
        double eos[8];
        std::copy(gastest::kAirEos, gastest::kAirEos + 8, eos);
        eos[0] = k;
        Define(index, eos, gastest::kAirCphs, gastest::kAirMu, gastest::kAirLambda, "air");
    }
    // A gas whose four laws all hold on [lo, hi] only.
    void Ranged(int index, double lo, double hi) {
        const double eos[8] = {0, 0.029, 132.0, 3.8e6, 0.0, lo, hi, 0};
        const double cphs[13] = {1, lo, hi, 0, 0, 3.5, 0, 0, 0, 0, 0, 0};
        const double mu[7] = {1, lo, hi, 0.6, -36.0, -1400.0, 1.8};
        const double lam[7] = {1, lo, hi, 0.8, 84.0, -10900.0, 0.6};
        Define(index, eos, cphs, mu, lam, "ranged");
    }
    MIXTURE_DATA* Mix(int index) { return get_mixture_(&index); }
};

// Tc and pc of one pure gas come back from its own a and b.
TEST_F(MixtureTest, PseudoCriticalConstantsInvertThePureGasParameters) {
    for (int k = 1; k <= 4; ++k) {
        Air(k, k);
        int idx = k;
        const TpGas* g = get_tp_gas_(&idx);
        EXPECT_NEAR(sag_mixt_tc_(g->eos.a, g->eos.b, g->r, k), 132.45, 1e-9) << k;
        EXPECT_NEAR(sag_mixt_pc_(g->eos.a, g->eos.b, g->r, k), 3790000.0, 1e-5) << k;
    }
    EXPECT_EQ(sag_mixt_tc_(1.0, 1.0, 1.0, 0), 0.0);
    // m of kind 4 at omega 0.037, by hand: 0.37464 + 1.54226 0.037 - 0.26992 0.037^2.
    EXPECT_NEAR(sag_mixt_m_(0.037, 4), 0.4313341, 1e-7);
    Air(9, 0);
    EXPECT_EQ(zeltest::FatalStatus([] { sag_mixt_m_(0.0, 9); }), 1);
    EXPECT_NE(zeltest::ErrText().find("(eos = 0, mixture 9).Fatal error."), std::string::npos);
}

TEST_F(MixtureTest, BreakpointsMergeSortedWithoutRepeats) {
    struct Case {
        std::vector<double> a, b, expected;
    } cases[] = {
        {{200, 1000, 6000}, {300, 1000, 1500, 5000}, {300, 1000, 1500, 5000}},
        {{300, 700, 1000, 700}, {1000, 400, 1500}, {300, 400, 700, 1000, 1500, 5000}},
        {{}, {3000}, {300, 3000, 5000}},
    };
    for (const Case& c : cases) {
        const int counts[2] = {static_cast<int>(c.a.size()), static_cast<int>(c.b.size())};
        const double* lists[2] = {c.a.data(), c.b.data()};
        int m = 0;
        double* out = nullptr;
        ComputeMixtTempRanges(counts, lists, 2, 300.0, 5000.0, &m, &out);
        EXPECT_EQ(std::vector<double>(out, out + m), c.expected);
        std::free(out);
    }
}

// Ranges [200, 1000] and [1500, 3000]: every check fails naming species 2
// for the minimum and species 1 for the maximum, also when the first species
// is absent (fraction 0).
TEST_F(MixtureTest, DisjointRangesFailEveryCheck) {
    Ranged(1, 200.0, 1000.0);
    Ranged(2, 1500.0, 3000.0);
    const int species[2] = {1, 2};
    int mixIndex = 10;
    for (double f1 : {0.5, 0.0}) {
        const double f[2] = {f1, 0.5};
        zeltest::ClearText();
        EXPECT_EQ(sag_register_and_init_mixture_(f, species, 2, 3, mixIndex, "PNMX", 1), 2);
        using Check = std::function<int(double*, double*)>;
        const Check checks[] = {
            [&](double* lo, double* hi) {
                int kind = -5;
                return check_mixture_eos_(&kind, lo, hi, &mixIndex);
            },
            [&](double* lo, double* hi) { return check_mixture_cphs_(lo, hi, &mixIndex); },
            [&](double* lo, double* hi) { return check_mixture_mu_(lo, hi, &mixIndex); },
            [&](double* lo, double* hi) { return check_mixture_lambda_(lo, hi, &mixIndex); },
        };
        for (const Check& c : checks) {
            double lo = 0, hi = 0;
            EXPECT_EQ(c(&lo, &hi), 2);
            EXPECT_EQ(lo, 1500.0);
            EXPECT_EQ(hi, 1000.0);
        }
        const std::string err = zeltest::ErrText();
        for (const char* what : {"equation of state", "Cp, h and s", "mu", "lambda"})
            EXPECT_NE(err.find(std::string("no intersection of validity domain for ") + what +
                               ": higher minimal temperature = 1500.000 (in species #2), lower maximal temperature "
                               "= 1000.000 (in species #1).\n"),
                      std::string::npos)
                << what;
        sag_reset_gas_(&mixIndex);
    }
}

TEST_F(MixtureTest, FractionsGasConstantAndPairFactors) {
    Air(1);
    DefineVapour(2);
    const int species[2] = {1, 2};
    const double f[2] = {3.0, 1.0};
    EXPECT_EQ(sag_register_and_init_mixture_(f, species, 2, 3, 5, "PNMX", 1), 0);
    MIXTURE_DATA* mix = Mix(5);
    EXPECT_DOUBLE_EQ(mix->massFractions[0], 0.75);
    EXPECT_DOUBLE_EQ(mix->massFractions[1], 0.25);
    const double R1 = 8.3145 / 0.0289651159, R2 = 8.3145 / 0.01801528, R = 0.75 * R1 + 0.25 * R2;
    int idx = 5;
    const TpGas* g = get_tp_gas_(&idx);
    EXPECT_NEAR(g->r, R, 1e-9);
    EXPECT_NEAR(g->M, 8.3145 / R, 1e-15);
    EXPECT_NEAR(mix->moleFractions[0], 0.75 * R1 / R, 1e-14);
    EXPECT_NEAR(mix->moleFractions[0] + mix->moleFractions[1], 1.0, 1e-14);
    EXPECT_EQ(g->kind, 10);
    EXPECT_STREQ(g->name, "Mixture of 2 species");
    // Pair factors by hand from the molar masses.
    const double ratio = 0.0289651159 / 0.01801528;
    EXPECT_NEAR(mix->pairScale[1], 1.0 / std::sqrt(8.0 * (1.0 + ratio)), 1e-15);
    EXPECT_NEAR(mix->pairMassRatio[1], std::pow(ratio, 0.25), 1e-15);

    // Conductivity: the Wassiljewa form with the mass-ratio factor
    // multiplied, evaluated here from the species' own values.
    {
        double p = 1e5, T = 500.0;
        int a = 1, b = 2;
        const double lam[2] = {sagmal_(&p, &T, &a), sagmal_(&p, &T, &b)};
        const double M[2] = {0.0289651159, 0.01801528};
        const double x[2] = {mix->moleFractions[0], mix->moleFractions[1]};
        double expected = 0.0;
        for (int i = 0; i < 2; ++i) {
            double D = 0.0;
            for (int j = 0; j < 2; ++j) {
                const double t = 1.0 + std::sqrt(lam[i] / lam[j]) * std::pow(M[i] / M[j], 0.25);
                D += i == j ? x[j] : x[j] * t * t / std::sqrt(8.0 * (1.0 + M[i] / M[j]));
            }
            expected += x[i] * lam[i] / D;
        }
        EXPECT_NEAR(sagmal_(&p, &T, &idx), expected, 1e-12 * expected);
    }
    // Equal molar masses: P = 1/4, F = 1 everywhere.
    Air(3);
    const int same[2] = {1, 3};
    EXPECT_EQ(sag_register_and_init_mixture_(f, same, 2, 4, 6, "GMMX", 1), 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(Mix(6)->pairScale[k], 0.25);
        EXPECT_DOUBLE_EQ(Mix(6)->pairMassRatio[k], 1.0);
    }
    EXPECT_EQ(Mix(6)->liquidFluid[1], -2);
    EXPECT_EQ(Mix(6)->speciesMolarMass[0], 0.0289651159);
}

TEST_F(MixtureTest, IdenticalRealSpeciesGiveThePureGas) {
    Air(1, 4);
    Air(2, 4);
    const int species[2] = {1, 2};
    const double f[2] = {0.4, 0.6};
    EXPECT_EQ(sag_register_and_init_mixture_(f, species, 2, 3, 3, "PNMX", 1), 0);
    int mix = 3, pure = 1;
    const TpGas* g = get_tp_gas_(&mix);
    EXPECT_NEAR(g->eos.Tc, 132.45, 1e-9);
    EXPECT_NEAR(sag_mixt_pc_(g->eos.a, g->eos.b, g->r, 4), 3790000.0, 1e-4);
    for (double p : {1e5, 5e6})
        for (double T : {150.0, 300.0, 900.0}) {
            EXPECT_NEAR(sagohr_(&p, &T, &mix), sagohr_(&p, &T, &pure), 1e-9 * sagohr_(&p, &T, &pure));
            EXPECT_NEAR(sagpc_(&p, &T, &mix), sagpc_(&p, &T, &pure), 1e-6);
        }
}

TEST_F(MixtureTest, NullFractionSumTakesTheFirstSpeciesAlone) {
    Air(1);
    DefineVapour(2);
    const int species[2] = {1, 2};
    const double f[2] = {0.0, 0.0};
    EXPECT_EQ(sag_register_and_init_mixture_(f, species, 2, 3, 5, "PNMX", 1), 1);
    const std::string err = zeltest::ErrText();
    EXPECT_NE(err.find("\nSum of mass fractions of all 2 species is negative or null (0.000000 <= 0) which is not "
                       "allowed.\n"),
              std::string::npos);
    EXPECT_NE(err.find("first species (index 1) has been arbitrarily set to 1."), std::string::npos);
    EXPECT_EQ(Mix(5)->massFractions[0], 1.0);
    EXPECT_EQ(Mix(5)->moleFractions[0], 1.0);
    EXPECT_EQ(Mix(5)->moleFractions[1], 0.0);
}

TEST_F(MixtureTest, RefusedRegistrations) {
    Air(1);
    DefineVapour(2);
    const int species[2] = {1, 2}, gmOf[2] = {1, 7}, unknown[2] = {1, 40};
    const double f[2] = {0.5, 0.5}, negative[2] = {1.5, -0.5};
    ASSERT_EQ(sag_register_and_init_mixture_(f, species, 2, 4, 7, "GMMX", 1), 0);
    struct Case {
        const char* what;
        const double* f;
        const int* species;
        int n, model;
        const char* message;
    } cases[] = {
        {"GM species", f, gmOf, 2, 3, "\nIn the mixture index 8, the species #2 with index 7 is a GM mixture.\n"},
        // Faults mended: a wrong model kind, a negative fraction, no species
        // and an unknown species are refused before anything is registered.
        {"model kind", f, species, 2, 5, "model kind 5 is neither"},
        {"negative", negative, species, 2, 3, "the species #2 with index 2 has a negative mass fraction"},
        {"no species", f, species, 0, 3, "Fatal error while registering gas mixture with index 8.\n"},
        {"unknown", f, unknown, 2, 3, "Gas with index 40 is not defined.\n"},
    };
    int eight = 8;
    for (const Case& c : cases) {
        zeltest::ClearText();
        EXPECT_EQ(sag_register_and_init_mixture_(c.f, c.species, c.n, c.model, 8, "PNMX", 2), 2) << c.what;
        EXPECT_NE(zeltest::ErrText().find(c.message), std::string::npos) << c.what;
        EXPECT_EQ(get_mixture_(&eight), nullptr) << c.what;
        if (sagval_(&eight)) sag_reset_gas_(&eight);
    }
    // An undefined species of a GM mixture is fatal.
    EXPECT_EQ(zeltest::FatalStatus([&] { sag_register_and_init_mixture_(f, unknown, 2, 4, 9, "GMMX", 1); }), 1);
}

// An obsolete species: kind 14, laws fitted to the mixing rules, a
// heat-capacity law over the widest species domain (the constant gas's from
// 100 K) split where air's sets change (200, 1000 and 6000 K); the
// critical-temperature warning once, for species 2..n.
TEST_F(MixtureTest, ObsoleteSpeciesGivesFittedLaws) {
    Air(1);
    sagrpgp_(1005.0, 718.0, 1.8e-5, 0.026, "old", 2);
    Air(3);
    const int species[3] = {1, 2, 3};
    const double f[3] = {0.5, 0.3, 0.2};
    EXPECT_EQ(sag_register_and_init_mixture_(f, species, 3, 3, 4, "PNMX", 6), 1);
    int mix = 4;
    TpGas* g = get_tp_gas_(&mix);
    EXPECT_EQ(g->kind, 14);
    EXPECT_EQ(g->cphs.nsets, 5);
    EXPECT_EQ(g->cphs.bounds, std::vector<double>({100, 200, 1000, 6000}));
    const std::string err = zeltest::ErrText();
    EXPECT_NE(err.find("obsolete gas definition (gas index 2)"), std::string::npos);
    EXPECT_EQ(Count(err, "really different critical temperature"), 1);
    EXPECT_NE(err.find("\nWarning in PNMX instance 6 (gas index = 4).\n"), std::string::npos);
    // Viscosity range [200, 1000]: the fitted laws follow the mixing rules.
    MIXTURE_DATA* m = Mix(4);
    // A separate least-squares fit (Python, normal equations) of log10 of
    // the 30 first samples of the viscosity rule gives 1.5864015879e-05 Pa s
    // at 220 K; the quadratic's error at the range ends is about 3 %.
    {
        double p = 101300.0, T = 220.0;
        EXPECT_NEAR(sagum_(&p, &T, &mix), 1.5864015879e-05, 1e-14);
    }
    for (double T : {220.0, 450.0, 780.0, 990.0}) {
        double p = 101300.0;
        const double mu = sag_mixing_rule_mu_(p, T, m->moleFractions, m->species, 3, 4);
        const double lam = sag_mixing_rule_lam_(p, T, m->moleFractions, m->species, 3, 4);
        EXPECT_NEAR(sagum_(&p, &T, &mix), mu, 0.04 * mu) << T;
        EXPECT_NEAR(sagmal_(&p, &T, &mix), lam, 0.04 * lam) << T;
    }
}

// Dry air (sets split at 1000 K) with a constant-property obsolete gas, half
// and half: the refitted cp/h/s law splits where air's sets split and, inside
// the domain it reports, is the mass-weighted sum of the species' own laws
// (cp = 0.5 cp_air + 0.5 x 1005; h and s likewise: the constant gas has
// h = 1005 T and s = 1005 ln T - 287 ln p).
TEST_F(MixtureTest, RefitHeatCapacityIsTheWeightedSpeciesInsideItsDomain) {
    Air(1);
    sagrpgp_(1005.0, 718.0, 1.8e-5, 0.026, "c", 2);
    const int species[2] = {1, 2};
    const double f[2] = {0.5, 0.5};
    EXPECT_EQ(sag_register_and_init_mixture_(f, species, 2, 3, 3, "PNMX", 1), 1);
    int mix = 3, air = 1;
    ASSERT_EQ(get_tp_gas_(&mix)->kind, 14);
    double lo, hi, mid;
    get_cphs_validity_domain_(&lo, &hi, &mid, &mix);
    EXPECT_EQ(mid, 1000.0);   // air's split, not the middle of its domain
    EXPECT_LE(lo, 999.0);
    EXPECT_GE(hi, 3000.0);
    struct Row {
        const char* name;
        double T;
    };
    const Row rows[] = {{"below the split", 999.0}, {"at the split", 1000.0}, {"above it", 1500.0},
                        {"3000 K", 3000.0},         {"reported middle", mid}, {"domain ends", lo},
                        {"upper end", hi}};
    for (const Row& r : rows) {
        double p = 2e5, T = r.T;
        const double cp = 0.5 * sagpc_(&p, &T, &air) + 0.5 * 1005.0;
        const double h = 0.5 * sagh_(&p, &T, &air) + 0.5 * 1005.0 * T;
        const double s = 0.5 * sags_(&p, &T, &air) + 0.5 * (1005.0 * std::log(T) - 287.0 * std::log(p));
        EXPECT_NEAR(sagpc_(&p, &T, &mix), cp, 1e-6 * cp) << r.name;
        EXPECT_NEAR(sagh_(&p, &T, &mix), h, 1e-6 * std::fabs(h)) << r.name;
        EXPECT_NEAR(sags_(&p, &T, &mix), s, 1e-6 * std::fabs(s)) << r.name;
    }
}

// Species that change sets at different temperatures: dry air at 1000 K, a
// gas of air's sets changing at 1500 K, and a gas of one interval
// (cp/r = 3 + 5e-4 T on 200-3000 K), each with a constant-property obsolete
// gas.  Between and beyond the changes every species holds one set, and the
// refitted law is the mass-weighted sum of the species' own cp, h and s (the
// constant gas: cp = 1005, h = 1005 T, s = 1005 ln T - 287 ln p; the
// one-interval gas in closed form); a species of one interval changes
// nothing.  Species with equal sets only (constant properties) keep the
// widest domain.
TEST_F(MixtureTest, RefitHeatCapacityIsExactWhereSpeciesChangeApart) {
    Air(1);
    double cphs[22];
    std::copy(gastest::kAirCphs, gastest::kAirCphs + 22, cphs);
    cphs[2] = 1500.0;   // air's sets, changing at 1500 K
    Define(2, gastest::kAirEos, cphs, gastest::kAirMu, gastest::kAirLambda, "late change");
    sagrpgp_(1005.0, 718.0, 1.8e-5, 0.026, "c", 3);
    sagrpgp_(1100.0, 800.0, 1.9e-5, 0.027, "d", 4);
    const double eos[8] = {0, 0.029, 132.0, 3.8e6, 0.0, 200, 3000, 0};
    const double one[13] = {1, 200, 3000, 0, 0, 3, 5e-4, 0, 0, 0, 0, 0};
    const double mu[7] = {1, 200, 3000, 0.6, -36.0, -1400.0, 1.8};
    const double lam[7] = {1, 200, 3000, 0.8, 84.0, -10900.0, 0.6};
    Define(5, eos, one, mu, lam, "one interval");
    const double rOne = 8.3145 / 0.029;
    auto species = [&](int index, double p, double T, int what) {
        if (index == 3) return what == 0 ? 1005.0 : what == 1 ? 1005.0 * T : 1005.0 * std::log(T) - 287.0 * std::log(p);
        if (index == 5) {
            // cp/r = 3 + 5e-4 T; h/r and s/r its integrals (no constants).
            const double v = what == 0 ? 3 + 5e-4 * T : what == 1 ? 3 * T + 2.5e-4 * T * T
                                                                   : 3 * std::log(T) + 5e-4 * T - std::log(p);
            return rOne * v;
        }
        double P = p, TT = T;
        return what == 0 ? sagpc_(&P, &TT, &index) : what == 1 ? sagh_(&P, &TT, &index) : sags_(&P, &TT, &index);
    };
    struct Case {
        const char* name;
        int species[3];
        int index;
        double lo, hi;
        std::vector<double> T;
    };
    const double f[3] = {0.4, 0.4, 0.2};
    const Case cases[] = {{"changes at 1000 and 1500 K", {1, 2, 3}, 6, 200, 6000, {500, 900, 1200, 2000, 3000, 6000}},
                          {"one interval", {1, 5, 3}, 7, 200, 3000, {500, 900, 1500, 2500, 2990}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sag_register_and_init_mixture_(f, c.species, 3, 3, c.index, "PNMX", 1), 1);
        int mix = c.index;
        double lo, hi, mid;
        get_cphs_validity_domain_(&lo, &hi, &mid, &mix);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
        for (double T : c.T)
            for (double p : {1e5, 2e6}) {
                double P = p, TT = T;
                const double got[3] = {sagpc_(&P, &TT, &mix), sagh_(&P, &TT, &mix), sags_(&P, &TT, &mix)};
                const char* names[3] = {"cp", "h", "s"};
                for (int what = 0; what < 3; ++what) {
                    double want = 0;
                    for (int i = 0; i < 3; ++i) want += f[i] * species(c.species[i], p, T, what);
                    EXPECT_NEAR(got[what], want, 1e-9 * std::fabs(want)) << names[what] << " at " << T << " K";
                }
            }
    }
    EXPECT_EQ(Count(zeltest::ErrText(), "is approximate between"), 0);
    const int constant[2] = {3, 4};
    EXPECT_EQ(sag_register_and_init_mixture_(f, constant, 2, 3, 8, "PNMX", 1), 1);
    int eight = 8;
    double lo, hi, mid, p = 1e5;
    get_cphs_validity_domain_(&lo, &hi, &mid, &eight);
    EXPECT_EQ(lo, 100.0);
    EXPECT_EQ(hi, 1000.0);
    // 0.4 and 0.4 of the two: cp = (1005 + 1100)/2 at any temperature.
    for (double T : {150.0, 500.0, 5000.0}) EXPECT_NEAR(sagpc_(&p, &T, &eight), (1005.0 + 1100.0) / 2, 1e-9) << T;
}

// Past a species' declared range, and past all of them, the refitted mixture
// stays the mass-weighted sum of every species' own values, their
// extrapolations included, while the reported domain is where the species
// whose law changes hold.
// Polynomial-record gases (cp = b0 + b1 (T - 300 K), r = 287) hold one law
// at every temperature, a rounding of their extrapolation sets aside; one of
// quadratic cp does not.  Flue-gas species: published seven-coefficient
// combustion data (N2 300-1000-5000 K, the others 200-1000-3500 K).
TEST_F(MixtureTest, RefitHeatCapacityKeepsEachSpeciesPastTheOthersRanges) {
    Air(1);
    struct Record {
        int index;
        double lo, hi, b0, b1, b2;
    };
    const Record records[] = {{2, 200, 1000, 1000, 0, 0},    {3, 273.15, 1000, 1000, 0, 0},
                              {4, 200, 1000, 1004.5, 0, 0},  // cp = 3.5 r
                              {5, 150, 2500, 1000, 0.2, 0},   {6, 250, 3000, 1000, 0.1, 2e-5}};
    for (const Record& r : records) {
        const double rec[18] = {0, 0, 300, 1, 287, 1.8e-5, 0.026, r.lo, r.hi, r.b0, r.b1, r.b2, -4.5, 0.01, 0, 1, 0, 0};
        sagrgp_(rec, "record", r.index);
    }
    struct Seven {
        int index;
        double M, lo, hi, up[7], low[7];
    };
    const Seven flue[] = {
        {11, 0.0280134, 300, 5000,
         {2.92664, 0.0014879768, -5.68476e-07, 1.0097038e-10, -6.753351e-15, -922.7977, 5.980528},
         {3.298677, 0.0014082404, -3.963222e-06, 5.641515e-09, -2.444854e-12, -1020.8999, 3.950372}},
        {12, 0.0440095, 200, 3500,
         {3.85746029, 0.00441437026, -2.21481404e-06, 5.23490188e-10, -4.72084164e-14, -48759.166, 2.27163806},
         {2.35677352, 0.00898459677, -7.12356269e-06, 2.45919022e-09, -1.43699548e-13, -48371.9697, 9.90105222}},
        {13, 0.01801528, 200, 3500,
         {3.03399249, 0.00217691804, -1.64072518e-07, -9.7041987e-11, 1.68200992e-14, -30004.2971, 4.9667701},
         {4.19864056, -0.0020364341, 6.52040211e-06, -5.48797062e-09, 1.77197817e-12, -30293.7267, -0.849032208}},
        {14, 0.0319988, 200, 3500,
         {3.28253784, 0.00148308754, -7.57966669e-07, 2.09470555e-10, -2.16717794e-14, -1088.45772, 5.45323129},
         {3.78245636, -0.00299673416, 9.84730201e-06, -9.68129509e-09, 3.24372837e-12, -1063.94356, 3.65767573}},
    };
    for (const Seven& g : flue) {
        const double eos[8] = {0, g.M, 150, 4e6, 0.03, 50, 5000, 0};
        double cphs[22] = {2, g.lo, 1000, g.hi};
        for (int j = 0; j < 7; ++j) {
            cphs[6 + j] = g.low[j];
            cphs[15 + j] = g.up[j];
        }
        Define(g.index, eos, cphs, gastest::kAirMu, gastest::kAirLambda, "flue species");
    }
    struct Case {
        const char* name;
        std::vector<int> species;
        std::vector<double> f;
        double lo, hi;
        std::vector<double> T;
    };
    // 8000 K: past every species' range, where each holds its extrapolation.
    const std::vector<double> wide = {250, 1200, 1500, 2000, 3000, 6000, 8000};
    const Case cases[] = {
        {"air + constant cp 200-1000 K", {1, 2}, {0.8, 0.2}, 200, 6000, wide},
        {"air + constant cp 273.15-1000 K", {1, 3}, {0.8, 0.2}, 200, 6000, wide},
        {"air + cp = 3.5 r", {1, 4}, {0.8, 0.2}, 200, 6000, wide},
        {"air + linear cp 150-2500 K", {1, 5}, {0.7, 0.3}, 200, 6000, wide},
        {"flue gas + linear cp", {11, 12, 13, 14, 5}, {0.70, 0.15, 0.08, 0.04, 0.03}, 300, 3500,
         {250, 1200, 1500, 2000, 3000, 3500, 4500, 6000}},
        {"air + quadratic cp 250-3000 K", {1, 6}, {0.7, 0.3}, 250, 3000, wide},
        {"the first (refitted) mixture + linear cp", {21, 5}, {0.5, 0.5}, 200, 6000, wide},
    };
    int index = 20;
    for (const Case& c : cases)
        for (int model : {3, 4}) {
            SCOPED_TRACE(std::string(c.name) + (model == 3 ? ", PN" : ", GM"));
            const int n = static_cast<int>(c.species.size());
            int mix = ++index;
            ASSERT_EQ(sag_register_and_init_mixture_(c.f.data(), c.species.data(), n, model, mix, "MIX", 1), 1);
            ASSERT_EQ(get_tp_gas_(&mix)->kind, model == 3 ? 14 : 15);
            double lo, hi, mid;
            get_cphs_validity_domain_(&lo, &hi, &mid, &mix);
            EXPECT_EQ(lo, c.lo);
            EXPECT_EQ(hi, c.hi);
            EXPECT_EQ(mid, 1000.0);   // where air or the flue species change sets
            for (double p : {1e5, 2e6})
                for (double T : c.T) {
                    double want[3] = {0, 0, 0};
                    for (int i = 0; i < n; ++i) {
                        double P = p, TT = T;
                        int g = c.species[i];
                        want[0] += c.f[i] * sagpc_(&P, &TT, &g);
                        want[1] += c.f[i] * sagh_(&P, &TT, &g);
                        want[2] += c.f[i] * sags_(&P, &TT, &g);
                    }
                    double P = p, TT = T;
                    EXPECT_NEAR(sagpc_(&P, &TT, &mix), want[0], 1e-9 * std::fabs(want[0])) << "cp at " << T << " K";
                    EXPECT_NEAR(sagh_(&P, &TT, &mix), want[1], 1e-3) << "h at " << T << " K";
                    EXPECT_NEAR(sags_(&P, &TT, &mix), want[2], 1e-9 * std::fabs(want[2])) << "s at " << T << " K";
                }
        }
    // Outside the reported domain the warning names its end, as before.
    SetIsPrinting(sys);
    zeltest::ClearText();
    double p = 1e5, T = 4000.0;
    int flueMix = 29;   // the flue gas's PN mixture
    sagptck_(&p, &T, &flueMix);
    EXPECT_NE(zeltest::ErrText().find("validity domain for Cp, h and s has been reached (T = 4000.000K > Tmax = "
                                      "3500.000K)"),
              std::string::npos);
}

// Outside the range it was fitted on, the refitted viscosity keeps to the
// scale of the mixing rule it stands for (the log-quadratic fit alone falls
// to 1e-17 Pa s at 7000 K), and follows the fit inside.
TEST_F(MixtureTest, RefitViscosityOutsideItsRangeKeepsToTheMixingRule) {
    Air(1);
    sagrpgp_(1005.0, 718.0, 1.8e-5, 0.026, "c", 2);
    const int species[2] = {1, 2};
    const double f[2] = {0.5, 0.5};
    sag_register_and_init_mixture_(f, species, 2, 3, 3, "PNMX", 1);
    int mix = 3;
    MIXTURE_DATA* m = Mix(3);
    const std::vector<double>& b = get_tp_gas_(&mix)->mu.bounds;
    ASSERT_EQ(b.size(), 2u);
    for (double T : {150.0, b.front(), 0.5 * (b.front() + b.back()), b.back(), 3000.0, 7000.0}) {
        double p = 101300.0;
        const double rule = sag_mixing_rule_mu_(p, T, m->moleFractions, m->species, 2, 3);
        const double mu = sagum_(&p, &T, &mix);
        EXPECT_GT(mu, 0.5 * rule) << T;
        EXPECT_LT(mu, 2.0 * rule) << T;
    }
    // Continuous at the range's ends.
    for (double Tb : {b.front(), b.back()}) {
        double p = 101300.0, below = Tb * (1 - 1e-12), above = Tb * (1 + 1e-12);
        EXPECT_NEAR(sagum_(&p, &below, &mix), sagum_(&p, &above, &mix), 1e-9 * sagum_(&p, &Tb, &mix)) << Tb;
    }
}

TEST_F(MixtureTest, CriticalTemperatureWarningSkipsTheFirstSpecies) {
    const double eosVap[6] = {0.01801528, 647.1, 22064000, 0.3443, 273.16, 2000};
    double janaf[19] = {0, 0, 200.0, 6000.0, 1000.0};
    janaf[5] = janaf[12] = 4.0;
    const double rec[18] = {0, 0, 300.0, 1.0, 461.0, 1e-5, 0.02, 200.0, 1000.0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    int k4 = 4, vap = 1;
    sagrrgp_("vapour", eosVap, janaf, rec, &k4, &vap);
    Air(2, 4);
    const double f[2] = {0.05, 0.95};
    const int first[2] = {1, 2}, second[2] = {2, 1};
    EXPECT_EQ(sag_register_and_init_mixture_(f, first, 2, 3, 3, "PNMX", 1), 1);
    EXPECT_EQ(Count(zeltest::ErrText(), "really different critical temperature"), 0);
    const double g[2] = {0.95, 0.05};
    EXPECT_EQ(sag_register_and_init_mixture_(g, second, 2, 3, 4, "PNMX", 1), 1);
    EXPECT_EQ(Count(zeltest::ErrText(), "really different critical temperature"), 1);
}

TEST_F(MixtureTest, UserDefinedSpeciesMakesASumMixture) {
    Air(1);
    sagsetuserd_(2);
    const int species[2] = {1, 2};
    const double f[2] = {0.5, 0.5};
    EXPECT_EQ(sag_register_and_init_mixture_(f, species, 2, 3, 3, "PNMX", 1), 0);
    int mix = 3;
    EXPECT_EQ(get_tp_gas_(&mix)->kind, 12);
    EXPECT_EQ(get_tp_gas_(&mix)->eosKind, -1);
    EXPECT_NE(zeltest::OutText().find("is a user defined gas. Simple mixing rules will apply"), std::string::npos);
}

// Every mixture kind answers the property functions with finite values.
TEST_F(MixtureTest, EveryMixtureKindAnswersThePropertyFunctions) {
    Air(1);
    DefineVapour(2);
    sagrpgp_(1005.0, 718.0, 1.8e-5, 0.026, "old", 3);
    sagsetuserd_(4);
    const double f[2] = {0.6, 0.4};
    const int plain[2] = {1, 2}, obsolete[2] = {1, 3}, user[2] = {1, 4};
    sag_register_and_init_mixture_(f, plain, 2, 3, 10, "A", 1);
    sag_register_and_init_mixture_(f, plain, 2, 4, 11, "B", 1);
    sag_register_and_init_mixture_(f, user, 2, 3, 12, "C", 1);
    sag_register_and_init_mixture_(f, user, 2, 4, 13, "D", 1);
    sag_register_and_init_mixture_(f, obsolete, 2, 3, 14, "E", 1);
    sag_register_and_init_mixture_(f, obsolete, 2, 4, 15, "F", 1);
    using Fn = double (*)(double*, double*, int*);
    const Fn fns[] = {&sagh_, &sags_, &sagpc_, &sagvc_, &sagohr_, &sagum_, &sagmal_, &sagdvdp_t_, &sagdvdt_p_,
                      &sagdhdp_t_, &sagg_, &sagnosc_, &sagZ_};
    for (int idx = 10; idx <= 15; ++idx) {
        EXPECT_EQ(get_tp_gas_(&idx)->kind, idx) << idx;
        for (Fn fn : fns) {
            double p = 2e5, T = 400.0;
            EXPECT_TRUE(std::isfinite(fn(&p, &T, &idx))) << idx;
        }
    }
}

}  // namespace

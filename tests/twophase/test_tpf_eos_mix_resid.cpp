// Multi-fluid mixture model: departure functions, pair table and mixture
// data, symmetry in the order of the constituents, the pure limit, the
// critical estimate and the limits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "tests/twophase/mix_pairs_published_expected.h"
#include "tests/twophase/tpf_mix_fixture.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_mix_sat_iterative.h"

namespace {

using tpftest::FreeMixture;
using tpftest::kR125;
using tpftest::kR134A;
using tpftest::kR236EA;
using tpftest::kR32;
using tpftest::MakeMixture;
using tpftest::TpfMixTest;
using tpftest::TpfTest;

using DepFn = double (*)(TPF_DEPARTURE_DATA*, TPF_MIX_MEMORY*, double, double);

// ---- departure functions ----

class TpfDeparture : public TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        memo_ = init_MixMemory_();
    }
    void TearDown() override {
        Free_MixtMemory_(memo_);
        TpfTest::TearDown();
    }
    TPF_MIX_MEMORY* memo_ = nullptr;
};

TEST_F(TpfDeparture, RecordZeroContributesNothing) {
    TPF_DEPARTURE_DATA* d0 = tpf_get_departure_data(0);
    ASSERT_NE(d0, nullptr);
    for (DepFn f : {Alphae_, dAlphae_dDelta_, dAlphae_dTau_, d2Alphae_dDelta2_, d2Alphae_dTau2_,
                    d2Alphae_dTaudDelta_, d3Alphae_dDelta3_, d3Alphae_dDeltadTau2_, d3Alphae_dDelta2dTau_,
                    d3Alphae_dTau3_})
        EXPECT_EQ(f(d0, memo_, 0.8, 1.3), 0.0);
    // Out of range and not transcribed records look up as none.
    EXPECT_EQ(tpf_get_departure_data(-1), nullptr);
    EXPECT_EQ(tpf_get_departure_data(23), nullptr);
    EXPECT_EQ(tpf_get_departure_data(11), nullptr);
}

// Lemmon & Jacobsen (2004): each departure function is the sum of
// N_k d^d_k t^t_k exp(-d^l_k), evaluated here term by term from the paper's
// tables (R32/R125, R32/R134a, and the generalised HFC function).
TEST_F(TpfDeparture, RecordsAreThePublishedFunctions) {
    const struct {
        int record, terms;
        double n[8], t[8], d[8], l[8];
    } cases[] = {
        {1, 8,
         {-0.0072955, 0.078035, 0.61007, 0.64246, 0.014965, -0.34049, 0.085658, -0.064429},
         {4.5, 0.57, 1.9, 1.2, 0.5, 2.6, 11.4, 4.5},
         {2, 5, 1, 3, 9, 2, 3, 6},
         {1, 1, 2, 2, 2, 3, 3, 3}},
        {2, 4, {0.22909, 0.094074, 0.00039876, 0.021113}, {1.9, 0.25, 0.07, 2.0}, {1, 3, 8, 1}, {1, 1, 1, 2}},
        {3, 4, {-0.013073, 0.018259, 8.1299e-06, 0.0078496}, {7.4, 0.35, 10.0, 5.3}, {1, 3, 11, 2}, {1, 1, 2, 3}},
    };
    const double delta = 1.2, tau = 0.9;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        double expect = 0.0;
        for (int k = 0; k < c.terms; ++k)
            expect += c.n[k] * std::pow(delta, c.d[k]) * std::pow(tau, c.t[k]) * std::exp(-std::pow(delta, c.l[k]));
        TPF_DEPARTURE_DATA* dep = tpf_get_departure_data(c.record);
        ASSERT_NE(dep, nullptr);
        EXPECT_EQ(dep->n_polynomial, c.terms);
        EXPECT_EQ(dep->n_exponential, 0);
        TPF_MIX_MEMORY* memo = init_MixMemory_();  // a memo block serves one record
        EXPECT_NEAR(Alphae_(dep, memo, delta, tau), expect, 1e-14);
        Free_MixtMemory_(memo);
        // Built once per run, kept in the root.
        EXPECT_EQ(tpf_get_departure_data(c.record), dep);
    }
}

// Each derivative against a central difference of the one below it.
struct DerivCase {
    const char* name;
    DepFn f;
    DepFn lower;
    bool byTau;
};
const DerivCase kDepCases[] = {
    {"d", dAlphae_dDelta_, Alphae_, false},
    {"t", dAlphae_dTau_, Alphae_, true},
    {"dd", d2Alphae_dDelta2_, dAlphae_dDelta_, false},
    {"tt", d2Alphae_dTau2_, dAlphae_dTau_, true},
    {"dt", d2Alphae_dTaudDelta_, dAlphae_dDelta_, true},
    {"ddd", d3Alphae_dDelta3_, d2Alphae_dDelta2_, false},
    {"dtt", d3Alphae_dDeltadTau2_, d2Alphae_dTaudDelta_, true},
    {"ddt", d3Alphae_dDelta2dTau_, d2Alphae_dDelta2_, true},
    {"ttt", d3Alphae_dTau3_, d2Alphae_dTau2_, true},
};

// Records with both term kinds and with c = 0 terms, laid out as the table.
TPF_DEPARTURE_DATA SyntheticDeparture() {
    TPF_DEPARTURE_DATA d{};
    d.n_polynomial = 3;
    d.n_exponential = 2;
    const double n[] = {0.3, -0.2, 0.5, 0.7, -0.4}, t[] = {1.5, 0.0, 2.3, 1.1, 3.0}, dd[] = {1, 2, 3, 2, 1};
    const double c[] = {0, 1.5, 2, 1.2, 0.8};
    for (int k = 0; k < 5; ++k) {
        d.n[k] = n[k];
        d.t[k] = t[k];
        d.d[k] = dd[k];
        d.c[k] = c[k];
    }
    d.epsilon[3] = 0.5, d.beta[3] = 0.3, d.gamma[3] = 0.9;
    d.epsilon[4] = 1.0, d.beta[4] = 0.1, d.gamma[4] = 0.4;
    return d;
}

TEST_F(TpfDeparture, DerivativesAgreeWithCentralDifferences) {
    TPF_DEPARTURE_DATA synth = SyntheticDeparture();
    TPF_DEPARTURE_DATA* records[] = {tpf_get_departure_data(1), &synth};
    const double states[][2] = {{0.6, 1.4}, {1.3, 0.8}, {2.2, 1.1}};
    for (TPF_DEPARTURE_DATA* dep : records)
        for (const auto& st : states)
            for (const DerivCase& c : kDepCases) {
                const double delta = st[0], tau = st[1], h = 1e-5;
                // A fresh block per difference so that no memo is shared.
                TPF_MIX_MEMORY* m = init_MixMemory_();
                const double up = c.byTau ? c.lower(dep, m, delta, tau + h) : c.lower(dep, m, delta + h, tau);
                const double dn = c.byTau ? c.lower(dep, m, delta, tau - h) : c.lower(dep, m, delta - h, tau);
                const double fd = (up - dn) / (2 * h);
                const double v = c.f(dep, m, delta, tau);
                EXPECT_NEAR(v, fd, 1e-7 * (1.0 + std::fabs(v))) << c.name << " at " << delta << ", " << tau;
                Free_MixtMemory_(m);
            }
}

TEST_F(TpfDeparture, ChangingTauAloneKeepsTheDeltaPowers) {
    TPF_DEPARTURE_DATA* d1 = tpf_get_departure_data(1);
    const double a = Alphae_(d1, memo_, 1.1, 0.9);
    EXPECT_EQ(memo_->delta_power_fills, 1);
    EXPECT_EQ(memo_->tau_power_fills, 1);
    // The same state: the stored value, no work.
    EXPECT_EQ(Alphae_(d1, memo_, 1.1, 0.9), a);
    EXPECT_EQ(memo_->tau_power_fills, 1);
    Alphae_(d1, memo_, 1.1, 0.95);
    EXPECT_EQ(memo_->delta_power_fills, 1);
    EXPECT_EQ(memo_->tau_power_fills, 2);
    Alphae_(d1, memo_, 1.2, 0.95);
    EXPECT_EQ(memo_->delta_power_fills, 2);
    EXPECT_EQ(memo_->tau_power_fills, 2);
}

// ---- pairs ----

TEST_F(TpfTest, PairRowsAreFoundInEitherOrderAndOriented) {
    bool swapped = true;
    EXPECT_EQ(tpf_mix_find_pair_row(28, 2, &swapped), 2);  // CH4-N2
    EXPECT_FALSE(swapped);
    EXPECT_EQ(tpf_mix_find_pair_row(2, 28, &swapped), 2);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(tpf_mix_find_pair_row(12, 16, &swapped), -1);  // R134A-R236EA: no row

    // The given CH4-N2 values, placed with CH4 second (swapped) at (0, 1).
    const double* row = tpf_mix_pair_row(2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[3], 0.99809883);
    EXPECT_EQ(row[6], 1.013950311);
    auto* d = static_cast<TPF_MIXTURE_DATA*>(std::calloc(1, sizeof(TPF_MIXTURE_DATA)));
    for (int i = 0; i < 2; ++i) d->beta_t[i][i] = d->gamma_t[i][i] = d->beta_v[i][i] = d->gamma_v[i][i] = 1.0;
    TPF_DEPARTURE_DATA* d0 = tpf_get_departure_data(0);
    tpf_mix_set_pair(d, 0, 1, row, true, d0);
    EXPECT_EQ(d->beta_t[0][1], 1.0 / 0.99809883);
    EXPECT_EQ(d->beta_t[1][0], 0.99809883);
    EXPECT_EQ(d->beta_v[0][1], 1.0 / 0.998721377);
    EXPECT_EQ(d->beta_v[1][0], 0.998721377);
    EXPECT_EQ(d->gamma_t[0][1], 0.979273013);
    EXPECT_EQ(d->gamma_t[1][0], 0.979273013);
    EXPECT_EQ(d->pair_first_id[0][1], 28);
    EXPECT_EQ(d->pair_first_id[1][0], 28);
    const double tRed[] = {126.192, 190.564}, rhoRed[] = {11.1839, 10.139128};
    tpf_mix_fill_reducing_pairs(d, 2, tRed, rhoRed);
    const double bt = 1.0 / 0.99809883;  // beta at (0, 1)
    EXPECT_NEAR(d->c_t[1][0], d->c_t[0][1] / (bt * bt), 1e-13 * d->c_t[0][1]);
    EXPECT_NEAR(d->t_c_pair[0][0], 126.192, 1e-12);
    EXPECT_NEAR(d->v_c_pair[1][1], 1.0 / 10.139128, 1e-15);
    // The reducing temperature does not depend on the orientation.
    const double x[] = {0.3, 0.7}, xr[] = {0.7, 0.3};
    TPF_MIXTURE_DATA* e = static_cast<TPF_MIXTURE_DATA*>(std::calloc(1, sizeof(TPF_MIXTURE_DATA)));
    for (int i = 0; i < 2; ++i) e->beta_t[i][i] = e->gamma_t[i][i] = e->beta_v[i][i] = e->gamma_v[i][i] = 1.0;
    tpf_mix_set_pair(e, 0, 1, row, false, d0);
    const double tRedR[] = {190.564, 126.192}, rhoRedR[] = {10.139128, 11.1839};
    tpf_mix_fill_reducing_pairs(e, 2, tRedR, rhoRedR);
    EXPECT_NEAR(Yr_mix_(2, d->t_c_pair, d->c_t, x, d->beta_t), Yr_mix_(2, e->t_c_pair, e->c_t, xr, e->beta_t), 1e-12);
    tpf_reset_TPF_MIXTURE_DATA_instance(d);
    tpf_reset_TPF_MIXTURE_DATA_instance(e);
    std::free(d);
    std::free(e);
}

TEST_F(TpfTest, MissingPairNamesBothConstituentsAndFails) {
    int status = -1;
    TPF_MEDIA* m = MakeMixture({kR134A, kR236EA}, {0.5, 0.5}, &status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(m->mixture_data, nullptr);
    EXPECT_NE(zeltest::ErrText().find("\ncoefficients of binary interaction are not available for two constituents "
                                      "of the specified mixture: R134A and R236EA"),
              std::string::npos)
        << zeltest::ErrText();
    EXPECT_NE(zeltest::ErrText().find("\ntwo-phase flow mixture initialization error."), std::string::npos);
    FreeMixture(m);
}

TEST_F(TpfTest, PairWhoseDataIsNotTranscribedIsRefused) {
    // R134A-R1234ZE is a row of the table whose values are not transcribed.
    int status = -1;
    TPF_MEDIA* m = MakeMixture({kR134A, tpftest::PureFluid{21, 36, 36, "R1234ZE"}}, {0.5, 0.5}, &status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(m->mixture_data, nullptr);
    EXPECT_NE(zeltest::ErrText().find("mixture data of R134A and R1234ZE (table mixt_binary_coeffs, row 177)"),
              std::string::npos)
        << zeltest::ErrText();
    FreeMixture(m);
}

// T_r and v_r at x of a two-constituent mixture made of one stored pair row
// and the pure fluids' reducing states (t1, rho1) and (t2, rho2).
std::pair<double, double> PairReducingValues(const double* row, int departure, double t1, double rho1, double t2,
                                             double rho2, const double* x) {
    auto* d = static_cast<TPF_MIXTURE_DATA*>(std::calloc(1, sizeof(TPF_MIXTURE_DATA)));
    for (int i = 0; i < 2; ++i) d->beta_t[i][i] = d->gamma_t[i][i] = d->beta_v[i][i] = d->gamma_v[i][i] = 1.0;
    tpf_mix_set_pair(d, 0, 1, row, false, tpf_get_departure_data(departure));
    const double tRed[] = {t1, t2}, rhoRed[] = {rho1, rho2};
    tpf_mix_fill_reducing_pairs(d, 2, tRed, rhoRed);
    const std::pair<double, double> out{Yr_mix_(2, d->t_c_pair, d->c_t, x, d->beta_t),
                                        Yr_mix_(2, d->v_c_pair, d->c_v, x, d->beta_v)};
    tpf_reset_TPF_MIXTURE_DATA_instance(d);
    std::free(d);
    return out;
}

// The HFC pairs against their published reducing functions at x = (0.7, 0.3)
// of the stored (first, second) order, with the reducing states of the pure
// formulations.  Lemmon & Jacobsen (2004): T_r = x1 T1 + x2 T2 + x1 x2 zeta,
// v_r = x1 v1 + x2 v2 + x1 x2 xi.  Bell & Lemmon (2016): the beta/gamma form
// Y_r = x1^2 Y1 + x2^2 Y2 + 2 x1 x2 beta gamma (x1 + x2) / (beta^2 x1 + x2) Y12
// in the published orientation (first fluid a, second b), Y12 = sqrt(T1 T2)
// and (v1^(1/3) + v2^(1/3))^3 / 8.
TEST_F(TpfTest, TranscribedPairsGiveTheirPublishedReducingFunctions) {
    const struct {
        int row, first, second, departure;
        double f, t1, rho1, t2, rho2;
        bool quadratic;       // Lemmon & Jacobsen form, else Bell & Lemmon
        double a, b, c, e;    // zeta, xi; or beta_T, gamma_T, beta_v, gamma_v
        bool publishedSwapped;  // published as (second, first)
    } cases[] = {
        {107, 9, 12, 2, 1.0, 351.255, 8.1500846, 374.18, 4.978830171, true, 7.909, -0.002039, 0, 0, false},
        {119, 11, 14, 3, 1.1697, 339.173, 4.779, 345.857, 5.12845, true, 5.551, -0.0004452, 0, 0, false},
        {124, 11, 12, 3, 1.0, 339.173, 4.779, 374.18, 4.978830171, true, -0.4326, -0.0003453, 0, 0, false},
        {138, 14, 12, 3, 0.5557, 345.857, 5.12845, 374.18, 4.978830171, true, 2.324, 0.0006182, 0, 0, true},
        {114, 9, 16, 0, 0.0, 351.255, 8.1500846, 412.44, 3.71616644216198, false, 0.99812, 1.01165, 1, 1, true},
        {131, 11, 16, 0, 0.0, 339.173, 4.779, 412.44, 3.71616644216198, false, 0.99947, 1.01046, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        bool swapped = true;
        ASSERT_EQ(tpf_mix_find_pair_row(c.first, c.second, &swapped), c.row);
        EXPECT_FALSE(swapped);
        const double* row = tpf_mix_pair_row(c.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row[2], c.departure);
        EXPECT_EQ(row[7], c.f);
        const double x[] = {0.7, 0.3};
        const auto [tr, vr] = PairReducingValues(row, c.departure, c.t1, c.rho1, c.t2, c.rho2, x);
        const double v1 = 1.0 / c.rho1, v2 = 1.0 / c.rho2;
        double expectT, expectV;
        if (c.quadratic) {
            expectT = x[0] * c.t1 + x[1] * c.t2 + x[0] * x[1] * c.a;
            expectV = x[0] * v1 + x[1] * v2 + x[0] * x[1] * c.b;
        } else {
            // Published orientation: a is the published first fluid.
            const double xa = c.publishedSwapped ? x[1] : x[0], xb = c.publishedSwapped ? x[0] : x[1];
            const double v12 = std::pow(std::cbrt(v1) + std::cbrt(v2), 3) / 8.0;
            auto form = [&](double ya, double yb, double y12, double beta, double gamma) {
                return xa * xa * ya + xb * xb * yb + 2.0 * xa * xb * beta * gamma * (xa + xb) / (beta * beta * xa + xb) * y12;
            };
            const double ta = c.publishedSwapped ? c.t2 : c.t1, tb = c.publishedSwapped ? c.t1 : c.t2;
            const double va = c.publishedSwapped ? v2 : v1, vb = c.publishedSwapped ? v1 : v2;
            expectT = form(ta, tb, std::sqrt(c.t1 * c.t2), c.a, c.b);
            expectV = form(va, vb, v12, c.c, c.e);
        }
        EXPECT_NEAR(tr, expectT, 1e-11 * expectT);
        EXPECT_NEAR(vr, expectV, 1e-13 * expectV);
    }
}

// The third tier's pair rows (tools/twophase/mix_pairs_published.py): each
// stored pair of a new fluid whose published beta/gamma parameters carry no
// departure function gives the published reducing temperature and volume,
// orientation included.
TEST_F(TpfTest, PublishedPairsOfTheNewFluidsGiveTheirReducingFunctions) {
    for (const auto& c : tpfmixpairs::kPairCases) {
        SCOPED_TRACE(c.row);
        bool swapped = true;
        ASSERT_EQ(tpf_mix_find_pair_row(c.first, c.second, &swapped), c.row);
        EXPECT_FALSE(swapped);
        const double* row = tpf_mix_pair_row(c.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row[0], c.first);
        EXPECT_EQ(row[1], c.second);
        EXPECT_EQ(row[2], 0);
        EXPECT_EQ(row[7], 0);
        const double x[] = {0.7, 0.3};
        const auto [tr, vr] = PairReducingValues(row, 0, c.t1, c.rho1, c.t2, c.rho2, x);
        EXPECT_NEAR(tr, c.tr, 1e-11 * c.tr);
        EXPECT_NEAR(vr, c.vr, 1e-13 * c.vr);
    }
}

// ---- the R32/R125 binary ----

TEST_F(TpfMixTest, MixtureDataOfTheBinary) {
    const TPF_MIXTURE_DATA* d = mix_->mixture_data;
    EXPECT_EQ(d->pair_first_id[0][1], 9);
    EXPECT_EQ(d->pair_first_id[1][0], 9);
    EXPECT_EQ(d->departure[0][1], tpf_get_departure_data(1));
    EXPECT_EQ(d->pair_memory[0][1], d->departure_memory[1]);
    EXPECT_EQ(d->sigma_spline, -1);
    EXPECT_NE(d->glide, nullptr);
    // Lemmon & Jacobsen (2004): T_r = x1 Tc1 + x2 Tc2 + x1 x2 zeta and
    // v_r = x1 vc1 + x2 vc2 + x1 x2 xi with zeta = 28.95 K, xi = -0.006008
    // dm3/mol; the reducing states of the pure formulations.
    const double x1 = 0.7, x2 = 0.3;
    EXPECT_NEAR(d->t_red, x1 * 351.255 + x2 * 339.173 + x1 * x2 * 28.95, 1e-11);
    EXPECT_NEAR(1.0 / d->rho_red, x1 / 8.1500846 + x2 / 4.779 + x1 * x2 * -0.006008, 1e-14);
    EXPECT_NEAR(d->delta_per_density, (1.0 / d->rho_red) / mix_->molar_mass_g, 1e-18);
    EXPECT_NEAR(mix_->molar_mass_g, x1 * 52.024 + x2 * 120.0214, 1e-12);
}

TEST_F(TpfTest, ConstituentOrderDoesNotMatter) {
    int s1 = -1, s2 = -1;
    TPF_MEDIA* a = MakeMixture({kR32, kR125}, {0.35, 0.65}, &s1);
    TPF_MEDIA* b = MakeMixture({kR125, kR32}, {0.65, 0.35}, &s2);
    ASSERT_EQ(s1, 0);
    ASSERT_EQ(s2, 0);
    const double xa[] = {0.35, 0.65}, xb[] = {0.65, 0.35};
    EXPECT_NEAR(Tr_mix_(a, xa), Tr_mix_(b, xb), 1e-12);
    EXPECT_NEAR(Vr_mix_(a, xa), Vr_mix_(b, xb), 1e-15);
    using MixFn = double (*)(TPF_MEDIA*, const double*, double, double);
    for (MixFn f : {tpf_mix_alphar, mix_dAlphar_dDelta_, mix_d2Alphar_dDelta2_, mix_d3Alphar_dDelta3_,
                    mix_dAlphar_dTau_, mix_d2Alphar_dTau2_, mix_d2Alphar_dDeltadTau_, mix_d3Alphar_dTau3_,
                    mix_d3Alphar_dDelta2dTau_, mix_d3Alphar_dDeltadTau2_}) {
        const double va = f(a, xa, 1.7, 1.2), vb = f(b, xb, 1.7, 1.2);
        EXPECT_NEAR(va, vb, 1e-13 * (1.0 + std::fabs(va)));
    }
    EXPECT_NEAR(a->t_crit, b->t_crit, 1e-12);
    EXPECT_NEAR(a->rho_crit, b->rho_crit, 1e-14);
    FreeMixture(a);
    FreeMixture(b);
}

TEST_F(TpfMixTest, PureLimitGivesPureR32) {
    // x = (1, 0): the mixture reduces with R32's own reducing state and its
    // alpha_r is R32's (the departure term carries x1 x2 = 0).
    const double x[] = {1.0, 0.0};
    EXPECT_NEAR(Tr_mix_(mix_, x), 351.255, 1e-12);
    EXPECT_NEAR(Vr_mix_(mix_, x), 1.0 / 8.1500846, 1e-15);
    TPF_EOS_HELMHOLTZ* e = mix_->constituents[0]->eos_helmholtz;
    // A separate memo block for the reference values.
    TPF_EOS_HELMHOLTZ_MEMORY* ref = tpf_create_TPF_EOS_HELMHOLTZ_MEMORY_instance();
    ref->set_index = 17;
    const double delta = 2.1, tau = 1.25;
    struct Pair {
        double (*mix)(TPF_MEDIA*, const double*, double, double);
        double (*pure)(TPF_EOS_HELMHOLTZ_DATA*, TPF_EOS_HELMHOLTZ_MEMORY*, double, double);
    };
    const Pair pairs[] = {{tpf_mix_alphar, Alphar_},
                          {mix_dAlphar_dDelta_, dAlphar_dDelta_},
                          {mix_d2Alphar_dDelta2_, d2Alphar_dDelta2_},
                          {mix_d3Alphar_dDelta3_, d3Alphar_dDelta3_},
                          {mix_dAlphar_dTau_, dAlphar_dTau_},
                          {mix_d2Alphar_dTau2_, d2Alphar_dTau2_},
                          {mix_d2Alphar_dDeltadTau_, d2Alphar_dTaudDelta_}};
    for (const Pair& p : pairs) {
        const double v = p.pure(e->data, ref, delta, tau);
        EXPECT_NEAR(p.mix(mix_, x, delta, tau), v, 1e-12 * (1.0 + std::fabs(v)));
    }
    // Pressure: D R T (1 + delta alpha_delta) with R = 8.3144598.
    const double D = 12.0, T = 290.0;
    const double dl = D / 8.1500846, tu = 351.255 / T;
    const double p = D * 8.3144598 * T * (1.0 + dl * dAlphar_dDelta_(e->data, ref, dl, tu));
    EXPECT_NEAR(mix_p_(mix_, x, D, T), p, 1e-12 * p);
    tpf_reset_helmholtz_memory(ref);
    std::free(ref);
}

TEST_F(TpfMixTest, BinaryCriticalEstimateIsItsClosedForm) {
    // No critical-line coefficients are published for this pair (0): the
    // estimate is x_a Tc_a + x_b Tc_b and 1/rho_c = x_a/rho_a + x_b/rho_b.
    const double x[] = {0.4, 0.6};
    double Tc, rhoc;
    mix_crit_point_(mix_, x, &Tc, &rhoc);
    EXPECT_NEAR(Tc, 0.4 * 351.255 + 0.6 * 339.173, 1e-12);
    EXPECT_NEAR(1.0 / rhoc, 0.4 / 8.1500846 + 0.6 / 4.779, 1e-14);
    // With the lines set, the estimate adds x_a x_b sum tau_k x_a^k.
    TPF_MIXTURE_DATA* d = mix_->mixture_data;
    d->tc_line[0][0][1] = d->tc_line[0][1][0] = 5.0;
    d->tc_line[2][0][1] = d->tc_line[2][1][0] = -3.0;
    d->vc_line[1][0][1] = d->vc_line[1][1][0] = 0.01;
    mix_crit_point_(mix_, x, &Tc, &rhoc);
    EXPECT_NEAR(Tc, 0.4 * 351.255 + 0.6 * 339.173 + 0.24 * (5.0 - 3.0 * 0.16), 1e-12);
    EXPECT_NEAR(1.0 / rhoc, 0.4 / 8.1500846 + 0.6 / 4.779 + 0.24 * 0.01 * 0.4, 1e-14);
}

TEST_F(TpfMixTest, CriticalEstimateOfAVanishingPairIsTheMeanOfTheCriticalTemperatures) {
    // One fraction 0: no pair weight.  The estimate is R32's critical point,
    // not the bare sum (about 0 K).
    const double x[] = {1.0, 0.0};
    double Tc, rhoc;
    mix_crit_point_(mix_, x, &Tc, &rhoc);
    EXPECT_NEAR(Tc, 351.255, 1e-12);
    EXPECT_NEAR(rhoc, 8.1500846, 1e-12);
}

TEST_F(TpfMixTest, MaxPKeepsSmallValuesAndLowersLargeOnes) {
    const double x[] = {0.5, 0.5};
    mix_->constituents[0]->p_max = 8.0;
    mix_->constituents[1]->p_max = 12.0;
    EXPECT_EQ(mix_MaxP_(mix_, x), 10.0);
    mix_->constituents[1]->p_max = 14.0;
    EXPECT_EQ(mix_MaxP_(mix_, x), 6.0);
    // The published limits: 70 MPa for R32, 60 MPa for R125.
    mix_->constituents[0]->p_max = 70e6;
    mix_->constituents[1]->p_max = 60e6;
    EXPECT_EQ(mix_MaxP_(mix_, x), 65e6 - 5.0);
}

TEST_F(TpfMixTest, CompositionHelpers) {
    // Mass fractions 1 : 1 give x_i = (w_i/M_i) / sum_j (w_j/M_j).
    const double w[] = {0.5, 0.5};
    mix_massFrac_to_xConsti(mix_, w);
    const double a = 0.5 / 52.024, b = 0.5 / 120.0214;
    EXPECT_NEAR(mix_->mole_fractions[0], a / (a + b), 1e-15);
    EXPECT_NEAR(mix_->mole_fractions[1], b / (a + b), 1e-15);
    const double x[] = {0.25, 0.75};
    EXPECT_NEAR(tpf_mix_compute_molarMass(mix_, x), (0.25 * 52.024 + 0.75 * 120.0214) / 1000.0, 1e-16);
    double T, p, rho;
    mix_crit_point_mean_(mix_, x, &T, &p, &rho);
    EXPECT_NEAR(T, 0.25 * 351.255 + 0.75 * 339.173, 1e-12);
    EXPECT_NEAR(p, 0.25 * 5782 + 0.75 * 3617.7, 1e-9);
    // The validity domain: the larger lowest temperature, the smaller highest
    // temperature and pressure of the constituents.
    EXPECT_EQ(mix_->t_min, 172.52);
    EXPECT_EQ(mix_->t_max, 435.0);
    EXPECT_EQ(mix_->p_max, 60e6);
}

}  // namespace

namespace {

// ---- the transcribed pure-fluid sets of the binary ----

TEST_F(TpfTest, TranscribedSetsGiveThePublishedCriticalPressures) {
    // Published critical points: R32 351.255 K, 8.1500846 mol/dm3, 5.782 MPa
    // (Tillner-Roth & Yokozeki 1997); R125 339.173 K, 4.779 mol/dm3,
    // 3.6177 MPa (Lemmon & Jacobsen 2005); R410A 344.494 K, 6.324 mol/dm3,
    // 4.9012 MPa, R404A 345.27 K, 4.94 mol/dm3, 3.7348 MPa, R407C 359.345 K,
    // 5.26 mol/dm3, 4.6317 MPa, R507A 343.765 K, 4.96403 mol/dm3, 3.7049 MPa
    // (Lemmon 2003).  The equations meet them to 0.1 %.
    const struct {
        tpftest::PureFluid f;
        double T, rhoMol, p;
    } cases[] = {{kR32, 351.255, 8.1500846, 5.782e6},
                 {kR125, 339.173, 4.779, 3.6177e6},
                 {{25, 33, 33, "R410A"}, 344.494, 6.324, 4.9012e6},
                 {{23, 31, 31, "R404A"}, 345.27, 4.94, 3.7348e6},
                 {{24, 32, 32, "R407C"}, 359.345, 5.26, 4.6317e6},
                 {{26, 34, 34, "R507A"}, 343.765, 4.96403, 3.7049e6}};
    for (const auto& c : cases) {
        TPF_MEDIA* m = tpftest::MakePure(c.f);
        const double rho = c.rhoMol * m->molar_mass_g;
        EXPECT_NEAR(helmholtz_pressure_(m->eos_helmholtz, rho, c.T), c.p, 1e-3 * c.p) << c.f.name;
        // The ideal-gas set is present and finite.
        EXPECT_TRUE(std::isfinite(ideal_cv0_(m, c.T))) << c.f.name;
        EXPECT_GT(ideal_cv0_(m, c.T), 0.0) << c.f.name;
        tpf_reset_TPF_EOS_HELMHOLTZ_instance(m->eos_helmholtz);
        std::free(m->eos_helmholtz);
        m->eos_helmholtz = nullptr;
        tpf_reset_TPF_MEDIA_instance(m);
        std::free(m);
    }
}

// The pressure and its slopes from one pass over the terms meet the
// pressure routine and its central differences, in the liquid, the vapour
// and above the critical temperature, also where another derivative has
// filled the constituents' terms at another state since the value at this
// one was kept (the pass takes the terms of its own state).
TEST_F(TpfMixTest, PressureAndItsSlopesFromOnePass) {
    using MassFn = double (*)(TPF_MEDIA*, double, double);
    const auto dpdrho = [](TPF_MEDIA* m, double rho, double T) { return -helmholtz_dpdv_mix_(m, rho, T) / (rho * rho); };
    const auto dRho = [&](MassFn f, double rho, double T) {
        const double h = 1e-6 * rho;
        return (f(mix_, rho + h, T) - f(mix_, rho - h, T)) / (2 * h);
    };
    const auto dT = [&](MassFn f, double rho, double T) {
        const double h = 1e-5 * T;
        return (f(mix_, rho, T + h) - f(mix_, rho, T - h)) / (2 * h);
    };
    const double states[][2] = {{1200.0, 260.0}, {25.0, 310.0}, {500.0, 380.0}};
    for (bool staleTerms : {false, true})
        for (const auto& st : states) {
            const double rho = st[0], T = st[1];
            SCOPED_TRACE("rho = " + std::to_string(rho) + ", T = " + std::to_string(T) +
                         (staleTerms ? ", terms filled elsewhere" : ""));
            if (staleTerms) {
                Ar_mix_(mix_, rho, T);
                d2Ar_dRho2_mix_(mix_, 0.5 * rho, 1.1 * T);
            }
            TpfMixPressureSlopes s{};
            tpf_mix_pressure_slopes(mix_, rho, T, &s);
            const double p = helmholtz_pressure_mix_(mix_, rho, T), scale = std::fabs(p) + rho * dpdrho(mix_, rho, T);
            EXPECT_NEAR(s.p, p, 1e-12 * scale);
            EXPECT_NEAR(s.dpdrho, dpdrho(mix_, rho, T), 1e-12 * scale / rho);
            EXPECT_NEAR(s.d2pdrho2, dRho(dpdrho, rho, T), 1e-6 * scale / (rho * rho));
            EXPECT_NEAR(s.dpdt, dT(helmholtz_pressure_mix_, rho, T), 1e-6 * std::fabs(s.dpdt));
            EXPECT_NEAR(s.d2pdtdrho, dRho(helmholtz_dpdt_mix_, rho, T), 1e-6 * std::fabs(s.dpdt) / rho);
            // The energy's and the entropy's residual parts: Ar - T dAr/dT
            // and -dAr/dT, and the energy's slope over T against the entropy's
            // (T ds = du at fixed density).
            const double ur = helmholtz_u_mix_(mix_, rho, T), sr = helmholtz_s_mix_(mix_, rho, T);
            const double RT = mix_->specific_gas_constant * T;
            EXPECT_NEAR(s.ur, ur, 1e-12 * (std::fabs(ur) + RT));
            EXPECT_NEAR(s.sr, sr, 1e-12 * (std::fabs(sr) + RT / T));
            const auto part = [&](double r, double t, bool energy) {
                TpfMixPressureSlopes e{};
                tpf_mix_pressure_slopes(mix_, r, t, &e);
                return energy ? e.ur : e.sr;
            };
            const double h = 1e-5 * T;
            EXPECT_NEAR((part(rho, T + h, true) - part(rho, T - h, true)) / (2 * h),
                        T * (part(rho, T + h, false) - part(rho, T - h, false)) / (2 * h), 1e-6 * RT / T);
        }
}

}  // namespace

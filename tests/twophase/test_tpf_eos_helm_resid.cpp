// Reduced residual Helmholtz energy: values and derivatives against mpmath,
// the fast path against the general formula, the memo block, bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/twophase/helm_resid_expected.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"

namespace {

using Op = double (*)(TPF_EOS_HELMHOLTZ_DATA*, TPF_EOS_HELMHOLTZ_MEMORY*, double, double);
// In the column order of the generated table.
const Op kOps[10] = {Alphar_,           dAlphar_dDelta_,      dAlphar_dTau_,         d2Alphar_dDelta2_,
                     d2Alphar_dTau2_,   d2Alphar_dTaudDelta_, d3Alphar_dDelta3_,     d3Alphar_dTau3_,
                     d3Alphar_dDeltadTau2_, d3Alphar_dTaudDelta2_};

// A memo block released at the end of the scope.
struct Block {
    TPF_EOS_HELMHOLTZ_MEMORY* m = tpf_create_TPF_EOS_HELMHOLTZ_MEMORY_instance();
    ~Block() {
        tpf_reset_helmholtz_memory(m);
        std::free(m);
    }
};

TPF_EOS_HELMHOLTZ_DATA FromSlot(const double* slot, int fastPath) {
    std::vector<double> v(slot, slot + TPF_HELM_SLOT_SIZE);
    const int N = static_cast<int>(v[12] + v[13]);
    v[14 + 4 * N + 5 * static_cast<int>(v[13])] = fastPath;
    TPF_EOS_HELMHOLTZ_DATA s{};
    tpf_helm_data_from_slot(v.data(), &s);
    return s;
}

// Expected values: mpmath at 50 digits (tools/twophase/helm_resid_expected.py).
TEST(TpfHelmResid, SyntheticSetMatchesMpmathOnBothPaths) {
    for (int fast = 0; fast <= 1; ++fast) {
        TPF_EOS_HELMHOLTZ_DATA s = FromSlot(kSyntheticSlot, fast);
        ASSERT_EQ(s.fast_path, fast);
        ASSERT_EQ(s.n_gauss, 4);
        Block shared;  // one block along all points: the memo keys change between them
        for (const auto& row : kSyntheticExpected) {
            Block fresh;
            for (int op = 0; op < 10; ++op) {
                const double want = row[2 + op];
                const double tol = 1e-12 * std::fabs(want);
                EXPECT_NEAR(kOps[op](&s, fresh.m, row[0], row[1]), want, tol)
                    << "fast " << fast << " op " << op << " at " << row[0] << ", " << row[1];
                EXPECT_NEAR(kOps[op](&s, shared.m, row[0], row[1]), want, tol);
            }
        }
    }
}

// Sum over the terms of |op| of each term alone: the rounding scale.
double TermScale(const TPF_EOS_HELMHOLTZ_DATA& s, int op, double delta, double tau) {
    double scale = 0.0;
    for (int k = 0; k < s.n_power + s.n_gauss; ++k) {
        TPF_EOS_HELMHOLTZ_DATA one = s;
        for (int i = 0; i < s.n_power; ++i)
            if (i != k) one.n[i] = 0.0;
        for (int j = 0; j < s.n_gauss; ++j)
            if (s.n_power + j != k) one.gauss_n[j] = 0.0;
        Block b;
        scale += std::fabs(kOps[op](&one, b.m, delta, tau));
    }
    return scale;
}

class TpfHelmResidRoot : public tpftest::TpfTest {};

TEST_F(TpfHelmResidRoot, FastPathEqualsGeneralFormulaForEveryFlaggedSlot) {
    int checked = 0;
    for (int slot = 0; slot < TPF_HELM_SLOTS; ++slot) {
        const double* v = tpf_helm_residual_slot(slot);
        if (!v) continue;
        TPF_EOS_HELMHOLTZ_DATA fast = FromSlot(v, 1), general = FromSlot(v, 0);
        ++checked;
        for (double delta : {0.02, 0.7, 1.3, 2.9})
            for (double tau : {0.45, 1.0, 2.2}) {
                Block bf, bg;
                for (int op = 0; op < 10; ++op)
                    EXPECT_NEAR(kOps[op](&fast, bf.m, delta, tau), kOps[op](&general, bg.m, delta, tau),
                                1e-13 * TermScale(general, op, delta, tau))
                        << "slot " << slot << " op " << op;
            }
    }
    EXPECT_GE(checked, 1);
}

TEST(TpfHelmResid, MemoReusesTermsAndMatchesAFreshBlock) {
    TPF_EOS_HELMHOLTZ_DATA s = FromSlot(kSyntheticSlot, 1);
    Block b;
    for (Op op : kOps) op(&s, b.m, 0.8, 1.3);
    const int64_t fills = b.m->term_fills;
    for (Op op : kOps) op(&s, b.m, 0.8, 1.3);
    EXPECT_EQ(b.m->term_fills, fills) << "a repeated state evaluates no term";

    // A change of delta alone: the seven delta-dependent arrays (power values
    // and three log-derivatives, Gaussian values and two log-derivatives) are
    // refilled, the two tau-keyed Gaussian arrays are not.
    for (Op op : kOps) op(&s, b.m, 1.7, 1.3);
    EXPECT_EQ(b.m->term_fills - fills, 7);
    EXPECT_EQ(b.m->gauss_dlog_dtau->last_x, 1.3);
    for (int op = 0; op < 10; ++op) {
        Block fresh;
        EXPECT_EQ(kOps[op](&s, b.m, 1.7, 1.3), kOps[op](&s, fresh.m, 1.7, 1.3)) << op;
    }
    // A change of tau alone, the same.
    for (int op = 0; op < 10; ++op) {
        Block fresh;
        EXPECT_EQ(kOps[op](&s, b.m, 1.7, 0.9), kOps[op](&s, fresh.m, 1.7, 0.9)) << op;
    }
}

TEST(TpfHelmResid, TermWithoutExponentHasNoExpFactor) {
    // alpha = n delta^d tau^t with l = 0: 2 * 0.5^3 * 1.5^2 (by hand).
    for (int fast = 0; fast <= 1; ++fast) {
        double slot[TPF_HELM_SLOT_SIZE] = {};
        slot[12] = 1;
        slot[14] = 2.0;
        slot[15] = 2.0;
        slot[16] = 3.0;
        slot[18] = fast;
        TPF_EOS_HELMHOLTZ_DATA one{};
        tpf_helm_data_from_slot(slot, &one);
        Block b;
        EXPECT_DOUBLE_EQ(Alphar_(&one, b.m, 0.5, 1.5), 2.0 * 0.125 * 2.25);
        EXPECT_DOUBLE_EQ(d3Alphar_dDelta3_(&one, b.m, 0.5, 1.5), 2.0 * 6.0 * 2.25);
    }
}

TEST(TpfHelmResid, ZeroCoefficientMeetsInfinitePowerAtTheCentre) {
    // A Gaussian bell (q = 2) at tau = gamma and delta = epsilon: the third
    // derivatives are finite and equal the central difference of the second.
    TPF_EOS_HELMHOLTZ_DATA s{};
    s.n_gauss = 1;
    s.gauss_n[0] = 0.7;
    s.gauss_t[0] = 1.0;
    s.gauss_d[0] = 2.0;
    s.gauss_p[0] = 2.0;
    s.gauss_q[0] = 2.0;
    s.eta[0] = 1.1;
    s.beta[0] = 0.9;
    s.gamma[0] = 1.2;
    s.epsilon[0] = 0.8;
    Block b;
    const double h = 1e-5;
    const double ttt = d3Alphar_dTau3_(&s, b.m, 0.8, 1.2);
    const double ddd = d3Alphar_dDelta3_(&s, b.m, 0.8, 1.2);
    ASSERT_TRUE(std::isfinite(ttt));
    ASSERT_TRUE(std::isfinite(ddd));
    EXPECT_NEAR(ttt, (d2Alphar_dTau2_(&s, b.m, 0.8, 1.2 + h) - d2Alphar_dTau2_(&s, b.m, 0.8, 1.2 - h)) / (2 * h),
                1e-6 * (1 + std::fabs(ttt)));
    EXPECT_NEAR(ddd,
                (d2Alphar_dDelta2_(&s, b.m, 0.8 + h, 1.2) - d2Alphar_dDelta2_(&s, b.m, 0.8 - h, 1.2)) / (2 * h),
                1e-6 * (1 + std::fabs(ddd)));
}

// In every build: the density searches step past zero density and read
// the NaN as off the branch (a debug build that stopped there aborted half
// the two-phase tests).
TEST(TpfHelmResid, NonPositiveArgumentsGiveNaN) {
    TPF_EOS_HELMHOLTZ_DATA s = FromSlot(kSyntheticSlot, 1);
    Block b;
    const double bad[][2] = {{0.0, 1.0}, {-0.5, 1.0}, {1.0, 0.0}, {1.0, -2.0}};
    for (const auto& a : bad)
        for (Op op : kOps) EXPECT_TRUE(std::isnan(op(&s, b.m, a[0], a[1]))) << a[0] << ", " << a[1];
}

TEST_F(TpfHelmResidRoot, InitBuildsOnceAndRefusesAbsentSlots) {
    int slot = 3;
    double tMin, tMax, pMax, rhoMax, R, omega;
    TPF_EOS_HELMHOLTZ_DATA* a = init_helm_residual_(&slot, &tMin, &tMax, &pMax, &rhoMax, &R, &omega);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pMax, 70000.0 * 1000.0);
    EXPECT_EQ(R, 8.314471);
    EXPECT_EQ(a->n_power, 21);
    EXPECT_EQ(a->fast_path, 1);
    tMin = 0.0;
    EXPECT_EQ(init_helm_residual_(&slot, &tMin, &tMax, &pMax, &rhoMax, &R, &omega), a);
    EXPECT_EQ(tMin, 169.85);
    for (int absent : {60, 68}) {
        slot = absent;
        EXPECT_EQ(init_helm_residual_(&slot, &tMin, &tMax, &pMax, &rhoMax, &R, &omega), nullptr);
    }
}

}  // namespace

// Incomplete factorisations ILUT and ILUTP, quick-split and the triangular
// solve.  References: dense Doolittle elimination without pivoting, and
// small matrices factorised by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "test_sparsekit_util.h"

using sktest::Csr;
using sktest::Dense;

namespace {

struct Factors {
    int32_t n = 0;
    std::vector<double> alu, w;
    std::vector<int32_t> jlu, ju, jw, iperm;
    int32_t ierr = 99;

    Factors(int32_t n_, int32_t iwk)
        : n(n_), alu(iwk, -7.0), w(n_ + 1, -7.0), jlu(iwk, -7), ju(n_, -7), jw(2 * n_, -7), iperm(2 * n_, -7)
    {
    }
    int32_t iwk() const { return static_cast<int32_t>(alu.size()); }
    // L (unit diagonal implied) and U as dense matrices in the factor
    // numbering.
    Dense lower() const
    {
        Dense l(n, n);
        for (int32_t i = 1; i <= n; ++i) {
            l(i, i) = 1.0;
            for (int32_t k = jlu[i - 1]; k < ju[i - 1]; ++k) l(i, jlu[k - 1]) = alu[k - 1];
        }
        return l;
    }
    Dense upper() const
    {
        Dense u(n, n);
        for (int32_t i = 1; i <= n; ++i) {
            u(i, i) = 1.0 / alu[i - 1];
            for (int32_t k = ju[i - 1]; k < jlu[i]; ++k) u(i, jlu[k - 1]) = alu[k - 1];
        }
        return u;
    }
};

Factors runIlut(const Csr& m, int32_t lfil, double droptol, int32_t iwk)
{
    Factors f(m.nrow, iwk);
    ilut_(&m.nrow, m.a.data(), m.ja.data(), m.ia.data(), &lfil, &droptol, f.alu.data(), f.jlu.data(),
          f.ju.data(), &iwk, f.w.data(), f.jw.data(), &f.ierr);
    return f;
}

// m's column indices are renumbered on success, as the routine does.
Factors runIlutp(Csr& m, int32_t lfil, double droptol, double permtol, int32_t mbloc, int32_t iwk)
{
    Factors f(m.nrow, iwk);
    ilutp_(&m.nrow, m.a.data(), m.ja.data(), m.ia.data(), &lfil, &droptol, &permtol, &mbloc, f.alu.data(),
           f.jlu.data(), f.ju.data(), &iwk, f.w.data(), f.jw.data(), f.iperm.data(), &f.ierr);
    return f;
}

// Doolittle LU without pivoting: returns L (unit lower) and U.
std::pair<Dense, Dense> denseLu(Dense a)
{
    const int32_t n = a.nrow;
    for (int32_t k = 1; k <= n; ++k)
        for (int32_t i = k + 1; i <= n; ++i) {
            const double l = a(i, k) / a(k, k);
            a(i, k) = l;
            for (int32_t j = k + 1; j <= n; ++j) a(i, j) -= l * a(k, j);
        }
    Dense l(n, n), u(n, n);
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = 1; j <= n; ++j) {
            if (j < i) l(i, j) = a(i, j);
            else u(i, j) = a(i, j);
            if (i == j) l(i, i) = 1.0;
        }
    return {l, u};
}

void expectClose(const Dense& x, const Dense& y, double tol)
{
    for (int32_t i = 1; i <= x.nrow; ++i)
        for (int32_t j = 1; j <= x.ncol; ++j)
            EXPECT_NEAR(x(i, j), y(i, j), tol * (1.0 + std::abs(y(i, j)))) << i << "," << j;
}

std::vector<double> denseTimes(const Dense& d, const std::vector<double>& x)
{
    std::vector<double> y(d.nrow, 0.0);
    for (int32_t i = 1; i <= d.nrow; ++i)
        for (int32_t j = 1; j <= d.ncol; ++j) y[i - 1] += d(i, j) * x[j - 1];
    return y;
}

// Hand example used for the fill limits: rows (4 1 0), (2 4 1), (1 2 4).
Csr hand3() { return Csr{3, 3, {4, 1, 2, 4, 1, 1, 2, 4}, {1, 2, 1, 2, 3, 1, 2, 3}, {1, 3, 6, 9}}; }

}  // namespace

// droptol 0 and lfil = n keep everything: the factors are the complete LU
// without pivoting, with sorted and with shuffled rows; lusol_ solves A x = b
// and gives the same bits in place.
TEST(Ilut, WithoutDroppingIsTheCompleteLu)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        const int32_t n = 12;
        const Dense d = sktest::randomDense(n, n, 0.3, seed, true);
        const auto [l, u] = denseLu(d);
        std::vector<double> xtrue(n);
        for (int32_t j = 0; j < n; ++j) xtrue[j] = 1.0 + 0.5 * j;
        const std::vector<double> b = denseTimes(d, xtrue);
        for (const Csr& m : {sktest::toCsr(d), sktest::shuffledRows(sktest::toCsr(d), seed)}) {
            const Factors f = runIlut(m, n, 0.0, n * n + n + 2);
            ASSERT_EQ(f.ierr, 0);
            expectClose(f.lower(), l, 1e-12);
            expectClose(f.upper(), u, 1e-12);
            std::vector<double> x(n);
            lusol_(&n, b.data(), x.data(), f.alu.data(), f.jlu.data(), f.ju.data());
            for (int32_t j = 0; j < n; ++j) EXPECT_NEAR(x[j], xtrue[j], 1e-12 * n);
            std::vector<double> inplace = b;
            lusol_(&n, inplace.data(), inplace.data(), f.alu.data(), f.jlu.data(), f.ju.data());
            EXPECT_EQ(inplace, x);
        }
    }
}

// lfil 0 stores only pivots (the rows' own diagonals); lfil 1 stores the
// largest multiplier and no U entry.  Hand elimination of hand3():
// row 2: l21 = 2/4 = 0.5; row 3: l31 = 1/4, l32 = 2/4 (U rows are empty, so
// the pivots stay 4), the larger 0.5 (column 2) kept.
TEST(Ilut, FillLimitsZeroAndOne)
{
    const Csr m = hand3();
    const int32_t n = 3;
    const Factors f0 = runIlut(m, 0, 0.0, n + 2);
    ASSERT_EQ(f0.ierr, 0);
    EXPECT_EQ(f0.ju, (std::vector<int32_t>{5, 5, 5}));
    EXPECT_EQ(std::vector<int32_t>(f0.jlu.begin(), f0.jlu.begin() + 4), (std::vector<int32_t>{5, 5, 5, 5}));
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(f0.alu[i], 0.25);

    const Factors f1 = runIlut(m, 1, 0.0, 20);
    ASSERT_EQ(f1.ierr, 0);
    EXPECT_EQ(std::vector<int32_t>(f1.jlu.begin(), f1.jlu.begin() + 4), (std::vector<int32_t>{5, 5, 6, 7}));
    EXPECT_EQ(f1.ju, (std::vector<int32_t>{5, 6, 7}));
    EXPECT_EQ(f1.jlu[4], 1);
    EXPECT_EQ(f1.alu[4], 0.5);
    EXPECT_EQ(f1.jlu[5], 2);
    EXPECT_EQ(f1.alu[5], 0.5);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(f1.alu[i], 0.25);
}

// A diagonal matrix: empty L and U, alu = 1/d; the U-space check of a row
// asks for one position more than it stores.
TEST(Ilut, DiagonalMatrixAndTheUSpaceCheck)
{
    const int32_t n = 3;
    const Csr m{3, 3, {2, 4, 8}, {1, 2, 3}, {1, 2, 3, 4}};
    struct Case {
        int32_t lfil, iwk, ierr;
    };
    for (const Case c : {Case{1, n + 3, 0}, Case{1, n + 2, -3}, Case{0, n + 2, 0}, Case{3, n + 3, 0}}) {
        const Factors f = runIlut(m, c.lfil, 0.0, c.iwk);
        EXPECT_EQ(f.ierr, c.ierr) << "lfil " << c.lfil << " iwk " << c.iwk;
        if (c.ierr != 0) continue;
        EXPECT_EQ(f.alu[0], 0.5);
        EXPECT_EQ(f.alu[1], 0.25);
        EXPECT_EQ(f.alu[2], 0.125);
        EXPECT_EQ(f.ju, (std::vector<int32_t>{5, 5, 5}));
        EXPECT_EQ(f.jlu[3], 5);
    }
}

// Row 2 = (3, missing diagonal): the multiplier 3/2 updates nothing, the
// pivot stays 0 and becomes (droptol + 1e-4) * mean |row| = (0.01 + c) * 3,
// with c the single-precision 1e-4 (9.999999747378752e-05) in ILUT and the
// double 1e-4 in ILUTP.
TEST(Ilut, ZeroPivotReplacementConstants)
{
    const Csr m{2, 2, {2, 3}, {1, 1}, {1, 2, 3}};
    const Factors f = runIlut(m, 2, 0.01, 10);
    ASSERT_EQ(f.ierr, 0);
    EXPECT_DOUBLE_EQ(f.alu[1], 1.0 / ((0.01 + 9.999999747378752e-05) * 3.0));
    Csr mp = m;
    const Factors fp = runIlutp(mp, 2, 0.01, 0.0, 2, 10);
    ASSERT_EQ(fp.ierr, 0);
    EXPECT_DOUBLE_EQ(fp.alu[1], 1.0 / ((0.01 + 0.0001) * 3.0));
    EXPECT_NE(f.alu[1], fp.alu[1]);
}

// The codes -2 .. -5 of both routines, and -4 before anything is written.
// -2: rows 1-3 diagonal, row 4 = (1 1 1 2); lfil 3; with iwk 7 the rows 1-3
// pass the U check (6 + 1 <= 7) and the third multiplier of row 4 would go
// to position 8.
TEST(Ilut, FailureCodes)
{
    struct Case {
        const char* what;
        Csr m;
        int32_t lfil, iwk, ierr;
    };
    const Case cases[] = {
        {"empty row", Csr{2, 2, {1}, {1}, {1, 2, 2}}, 2, 20, -5},
        {"explicit zeros", Csr{2, 2, {1, 0, 0}, {1, 1, 2}, {1, 2, 4}}, 2, 20, -5},
        {"negative lfil", Csr{2, 2, {1, 1}, {1, 2}, {1, 2, 3}}, -1, 20, -4},
        {"L overflow", Csr{4, 4, {2, 2, 2, 1, 1, 1, 2}, {1, 2, 3, 1, 2, 3, 4}, {1, 2, 3, 4, 8}}, 3, 7, -2},
        {"U overflow", Csr{2, 2, {1, 1}, {1, 2}, {1, 2, 3}}, 1, 4, -3},
    };
    for (const Case& c : cases) {
        const Factors f = runIlut(c.m, c.lfil, 0.0, c.iwk);
        EXPECT_EQ(f.ierr, c.ierr) << c.what;
        Csr mp = c.m;
        const Factors fp = runIlutp(mp, c.lfil, 0.0, 0.0, c.m.nrow, c.iwk);
        EXPECT_EQ(fp.ierr, c.ierr) << c.what << " (ilutp_)";
        EXPECT_EQ(mp.ja, c.m.ja);
        if (c.ierr == -4) {
            const Factors untouched(c.m.nrow, c.iwk);
            for (const Factors* g : {&f, &fp}) {
                EXPECT_EQ(g->alu, untouched.alu);
                EXPECT_EQ(g->jlu, untouched.jlu);
                EXPECT_EQ(g->ju, untouched.ju);
                EXPECT_EQ(g->w, untouched.w);
                EXPECT_EQ(g->jw, untouched.jw);
                EXPECT_EQ(g->iperm, untouched.iperm);
            }
        }
    }
}

// permtol 0: the same factors as ILUT bit for bit, iperm the identity and
// A's columns untouched.
TEST(Ilutp, WithoutPermutationEqualsIlut)
{
    for (uint32_t seed : {7u, 8u}) {
        const int32_t n = 15;
        const Csr m = sktest::shuffledRows(sktest::toCsr(sktest::randomDense(n, n, 0.3, seed, true)), seed);
        for (const auto& [lfil, droptol] : std::vector<std::pair<int32_t, double>>{{3, 1e-2}, {n, 0.0}}) {
            const Factors f = runIlut(m, lfil, droptol, 400);
            Csr mp = m;
            const Factors fp = runIlutp(mp, lfil, droptol, 0.0, n, 400);
            ASSERT_EQ(f.ierr, 0);
            ASSERT_EQ(fp.ierr, 0);
            EXPECT_EQ(fp.alu, f.alu);
            EXPECT_EQ(fp.jlu, f.jlu);
            EXPECT_EQ(fp.ju, f.ju);
            EXPECT_EQ(mp.ja, m.ja);
            for (int32_t j = 1; j <= n; ++j) {
                EXPECT_EQ(fp.iperm[j - 1], j);
                EXPECT_EQ(fp.iperm[n + j - 1], j);
            }
        }
    }
}

// Rows (1 30), (2 5), permtol 0.05: 30 * 0.05 = 1.5 > 1, so columns 1 and 2
// exchange.  By hand, A Q = (30 1; 5 2): l21 = 5/30, u22 = 2 - 1/6 = 11/6.
// With 10 in place of 30 (10 * 0.05 = 0.5) nothing is exchanged.  A failed
// call (iwk one short for row 2) leaves A's columns alone.
TEST(Ilutp, ColumnExchangeByPermutationTolerance)
{
    const int32_t n = 2;
    const Csr m{2, 2, {1, 30, 2, 5}, {1, 2, 1, 2}, {1, 3, 5}};
    Csr mp = m;
    const Factors f = runIlutp(mp, 2, 0.0, 0.05, n, 7);
    ASSERT_EQ(f.ierr, 0);
    EXPECT_EQ(f.iperm, (std::vector<int32_t>{2, 1, 2, 1}));
    EXPECT_EQ(mp.ja, (std::vector<int32_t>{2, 1, 2, 1}));
    EXPECT_DOUBLE_EQ(f.alu[0], 1.0 / 30.0);
    EXPECT_DOUBLE_EQ(f.alu[1], 6.0 / 11.0);
    EXPECT_EQ(std::vector<int32_t>(f.jlu.begin(), f.jlu.begin() + 5), (std::vector<int32_t>{4, 5, 6, 2, 1}));
    EXPECT_EQ(f.ju, (std::vector<int32_t>{4, 6}));
    EXPECT_EQ(f.alu[3], 1.0);
    EXPECT_DOUBLE_EQ(f.alu[4], 1.0 / 6.0);

    Csr failed = m;
    EXPECT_EQ(runIlutp(failed, 2, 0.0, 0.05, n, 6).ierr, -3);
    EXPECT_EQ(failed.ja, m.ja);

    Csr small{2, 2, {1, 10, 2, 5}, {1, 2, 1, 2}, {1, 3, 5}};
    const Factors g = runIlutp(small, 2, 0.0, 0.05, n, 7);
    ASSERT_EQ(g.ierr, 0);
    EXPECT_EQ(g.iperm, (std::vector<int32_t>{1, 2, 1, 2}));
    EXPECT_EQ(small.ja, m.ja);
}

// Row 1 = (1 5 30 0), the other rows diagonal: with mbloc 2 the exchange
// stays within columns 1-2 (takes 5), with mbloc 4 it takes 30, with
// mbloc 1 nothing moves.
TEST(Ilutp, ExchangeStaysWithinTheDiagonalBlock)
{
    const Csr m{4, 4, {1, 5, 30, 10, 10, 10}, {1, 2, 3, 2, 3, 4}, {1, 4, 5, 6, 7}};
    for (const auto& [mbloc, partner] : std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {4, 3}, {1, 1}}) {
        Csr mp = m;
        const Factors f = runIlutp(mp, 4, 0.0, 0.5, mbloc, 40);
        ASSERT_EQ(f.ierr, 0);
        EXPECT_EQ(f.iperm[0], partner) << "mbloc " << mbloc;
        EXPECT_EQ(f.iperm[partner - 1], 1) << "mbloc " << mbloc;
    }
}

// On a random matrix without dominance, complete ILUTP factors of A Q solve
// A x = b once z is mapped back (x(iperm(k)) = z(k)), and the renumbered A is
// A Q.
TEST(Ilutp, FactorsOfPermutedMatrixSolveTheOriginalSystem)
{
    for (uint32_t seed : {17u, 18u, 19u}) {
        const int32_t n = 10;
        const Dense d = sktest::randomDense(n, n, 0.6, seed);
        Csr m = sktest::toCsr(d);
        bool full = true;
        for (int32_t i = 1; i <= n; ++i) full = full && m.ia[i] > m.ia[i - 1];
        ASSERT_TRUE(full);
        const Factors f = runIlutp(m, n, 0.0, 0.5, n, n * n + n + 2);
        ASSERT_EQ(f.ierr, 0);
        bool exchanged = false;
        for (int32_t k = 1; k <= n; ++k) exchanged = exchanged || f.iperm[k - 1] != k;
        EXPECT_TRUE(exchanged);
        const Dense aq = sktest::toDense(m);
        for (int32_t i = 1; i <= n; ++i)
            for (int32_t k = 1; k <= n; ++k) EXPECT_EQ(aq(i, k), d(i, f.iperm[k - 1]));

        std::vector<double> xtrue(n);
        for (int32_t j = 0; j < n; ++j) xtrue[j] = 1.0 - 0.3 * j;
        const std::vector<double> b = denseTimes(d, xtrue);
        std::vector<double> z(n), x(n);
        lusol_(&n, b.data(), z.data(), f.alu.data(), f.jlu.data(), f.ju.data());
        for (int32_t k = 1; k <= n; ++k) x[f.iperm[k - 1] - 1] = z[k - 1];
        for (int32_t j = 0; j < n; ++j) EXPECT_NEAR(x[j], xtrue[j], 1e-9);
    }
}

// Quick-split: the ncut largest magnitudes in front, values and indices in
// step; ncut outside 1..n and equal magnitudes change nothing.
TEST(Qsplit, PartitionsByMagnitude)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        const int32_t n = 25;
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::vector<double> orig(n);
        for (double& v : orig) v = u(gen);
        orig[3] = -orig[7];  // a tie in magnitude
        for (int32_t ncut : {1, 2, 12, 24, 25}) {
            std::vector<double> a = orig;
            std::vector<int32_t> ind(n);
            for (int32_t k = 0; k < n; ++k) ind[k] = k;
            qsplit_(a.data(), ind.data(), &n, &ncut);
            const double pivot = std::abs(a[ncut - 1]);
            for (int32_t k = 0; k < n; ++k) {
                EXPECT_EQ(a[k], orig[ind[k]]);
                if (k < ncut - 1) {
                    EXPECT_GE(std::abs(a[k]), pivot);
                } else if (k > ncut - 1) {
                    EXPECT_LE(std::abs(a[k]), pivot);
                }
            }
            std::vector<double> sa = a, so = orig;
            std::sort(sa.begin(), sa.end());
            std::sort(so.begin(), so.end());
            EXPECT_EQ(sa, so);
            std::vector<double> bymag = orig;
            std::sort(bymag.begin(), bymag.end(), [](double p, double q) { return std::abs(p) > std::abs(q); });
            EXPECT_EQ(pivot, std::abs(bymag[ncut - 1]));
        }
    }
    const int32_t n = 5;
    for (int32_t ncut : {0, 6, 3}) {
        std::vector<double> a = ncut == 3 ? std::vector<double>{1, -1, 1, -1, 1} : std::vector<double>{3, -9, 1, 4, -2};
        const std::vector<double> a0 = a;
        std::vector<int32_t> ind = {1, 2, 3, 4, 5};
        qsplit_(a.data(), ind.data(), &n, &ncut);
        EXPECT_EQ(a, a0) << "ncut " << ncut;
        EXPECT_EQ(ind, (std::vector<int32_t>{1, 2, 3, 4, 5})) << "ncut " << ncut;
    }
}

/*
 * Tests row and column equilibration. zel_dgeequ computes row factors r and column factors c, the
 * ratios rowcnd and colcnd, and the largest magnitude amax. zel_dlaqge applies the factors and
 * reports in equed whether nothing, rows, columns or both were scaled; both are checked against
 * LAPACK's dgeequ_ and dlaqge_. EquilibrateDenseMatrix and EquilibrateSparseMatrix do the same
 * work on a SparseMatrix, keeping the factors in rowScale and colScale and the decisions in
 * rowScaled and colScaled, but only while the global switch is on. VectorScaling multiplies a
 * vector entry by entry under the same switch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "la_testutil.h"
#include "linalg/equilibrate.h"
#include "linalg/sparsematrix.h"

namespace {

// Switches equilibration on for one test and off again afterwards.
struct ScalingOn {
    // The switch is global, so the destructor turns it off even when an ASSERT ends the test
    // early, and later tests find it off.
    ScalingOn() { SetMatrixEquilibration(1); }
    ~ScalingOn() { SetMatrixEquilibration(0); }
};

// d is column-major: d[j*n + i] is entry (i, j).
SparseMatrix* makeMatrix(int n, const std::vector<double>& d, int sparse) {
    SparseMatrix* a = GetSparseMatrixPtr(n, n, sparse);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) SetMatValue(a, i, j, d[std::size_t(j) * n + i]);
    return a;
}

// Random matrix with rows and columns scaled by powers of ten up to +-spread.
std::vector<double> scaledMatrix(std::mt19937_64& g, int n, double rowSpread, double colSpread) {
    auto a = randomMatrix(g, n, 0.5);
    std::uniform_real_distribution<double> e(-1.0, 1.0);
    std::vector<double> rs(n), cs(n);
    // A spread of 3 gives row factors between 1e-3 and 1e3.
    for (auto& v : rs) v = std::pow(10.0, rowSpread * e(g));
    for (auto& v : cs) v = std::pow(10.0, colSpread * e(g));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) a[std::size_t(j) * n + i] *= rs[i] * cs[j];
    return a;
}

}  // namespace

TEST(Equilibration, MatchesLapackGeequAndLaqge) {
    std::mt19937_64 g(99);
    // Each pair gives a row spread and a column spread; they are chosen to provoke every equed
    // outcome, which is checked at the end of the test.
    const double spreads[][2] = {{0, 0}, {3, 0}, {0, 3}, {3, 3}, {0.3, 0.3}};
    std::vector<std::vector<double>> mats;
    for (const auto& sp : spreads)
        for (int n : {1, 2, 5, 17}) mats.push_back(scaledMatrix(g, n, sp[0], sp[1]));
    // In column-major order this is [[1, 1e-4], [1, 1e-4]].
    mats.push_back({1, 1, 1e-4, 1e-4});       // balanced rows, columns apart
    mats.push_back({1e-320, 0, 0, 1e-320});   // amax below LAPACK's small
    std::vector<char> seen;
    {
        // a is taken by value, so each matrix in mats stays unscaled.
        for (auto a : mats) {
            // Every matrix is square, so n is the square root of its size.
            int n = static_cast<int>(std::lround(std::sqrt(double(a.size()))));
            auto ref = a;
            std::vector<double> r(n), c(n), lr(n), lc(n);
            double rowcnd = 0, colcnd = 0, amax = 0, lrowcnd = 0, lcolcnd = 0, lamax = 0;
            int info = -1, linfo = -1;
            zel_dgeequ(n, n, a.data(), r.data(), c.data(), &rowcnd, &colcnd, &amax, &info);
            dgeequ_(&n, &n, ref.data(), &n, lr.data(), lc.data(), &lrowcnd, &lcolcnd, &lamax, &linfo);
            ASSERT_EQ(info, linfo);
            ASSERT_EQ(info, 0);
            for (int i = 0; i < n; ++i) {
                EXPECT_DOUBLE_EQ(r[i], lr[i]);
                EXPECT_DOUBLE_EQ(c[i], lc[i]);
            }
            EXPECT_DOUBLE_EQ(rowcnd, lrowcnd);
            EXPECT_DOUBLE_EQ(colcnd, lcolcnd);
            EXPECT_DOUBLE_EQ(amax, lamax);
            char equed = '?', lequed = '?';
            zel_dlaqge(n, n, a.data(), r.data(), c.data(), rowcnd, colcnd, amax, &equed);
            // The trailing 1 is the hidden length of the Fortran character argument equed.
            dlaqge_(&n, &n, ref.data(), &n, lr.data(), lc.data(), &lrowcnd, &lcolcnd, &lamax, &lequed, 1);
            EXPECT_EQ(equed, lequed) << "n=" << n;
            for (std::size_t k = 0; k < a.size(); ++k) EXPECT_DOUBLE_EQ(a[k], ref[k]);
            seen.push_back(equed);
        }
    }
    // Each of the four outcomes must occur at least once, so the comparison covers every branch.
    for (char e : {'N', 'R', 'C', 'B'}) EXPECT_NE(std::count(seen.begin(), seen.end(), e), 0) << e;
}

TEST(Equilibration, DenseAndSparseEntriesAgree) {
    ScalingOn on;
    std::mt19937_64 g(5);
    for (int rep = 0; rep < 8; ++rep) {
        const int n = 3 + rep * 2;
        auto d = scaledMatrix(g, n, rep % 2 ? 3.0 : 0.2, rep % 3 ? 3.0 : 0.2);
        SparseMatrix* dm = makeMatrix(n, d, 0);
        SparseMatrix* sm = makeMatrix(n, d, 1);
        // The two storages must reach the same result and flags, and after GetMatAsDense they must
        // hold bit-identical entries.
        EXPECT_EQ(EquilibrateDenseMatrix(dm), EquilibrateSparseMatrix(sm));
        EXPECT_EQ(dm->rowScaled, sm->rowScaled);
        EXPECT_EQ(dm->colScaled, sm->colScaled);
        std::vector<double> a(std::size_t(n) * n), b(std::size_t(n) * n);
        GetMatAsDense(dm, a.data());
        GetMatAsDense(sm, b.data());
        EXPECT_EQ(a, b);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(dm->rowScale[i], sm->rowScale[i]);
            EXPECT_EQ(dm->colScale[i], sm->colScale[i]);
        }
        FreeSparseMatrix(dm);
        FreeSparseMatrix(sm);
    }
}

TEST(Equilibration, SwitchOffChangesNothing) {
    // This holds only because every test that turns the switch on also turns it off.
    ASSERT_EQ(is_matrix_equilibration(), 0);  // off at load
    const std::vector<double> d = {1, 0, 0, 1000};
    for (int sparse : {0, 1}) {
        SparseMatrix* a = makeMatrix(2, d, sparse);
        EXPECT_EQ(sparse ? EquilibrateSparseMatrix(a) : EquilibrateDenseMatrix(a), 0);
        EXPECT_EQ(GetMatValue(a, 1, 1), 1000.0);
        EXPECT_EQ(a->rowScaled, 0);
        // With the switch off, the factors are not even written and stay 0.
        EXPECT_EQ(a->rowScale[1], 0.0);
        FreeSparseMatrix(a);
    }
    double v[2] = {3, 4}, s[2] = {2, 2};
    // Switched off, VectorScaling returns 0 and leaves v as it is; switched on, it returns the
    // count, as the test further down shows.
    EXPECT_EQ(VectorScaling(2, v, s), 0);
    EXPECT_EQ(v[0], 3.0);
}

TEST(Equilibration, DecisionCases) {
    ScalingOn on;
    struct Case {
        const char* what;
        std::vector<double> a;  // 2x2 column-major
        int result, rowScaled, colScaled;
        double r0, r1, c0, c1;
    };
    // In these cases the return value is 1 exactly when columns are scaled. For huge amax: r = 1 /
    // 1e300 = 1e-300 for both rows.
    const std::vector<Case> cases = {
        // identity: factors 1, both ratios 1, nothing scaled
        {"identity", {1, 0, 0, 1}, 0, 0, 0, 1, 1, 1, 1},
        // diag(1, 1000): r = (1, 1e-3), rowcnd 1e-3 < 0.1 -> rows; c = (1, 1), colcnd 1
        {"diag(1, 1000)", {1, 0, 0, 1000}, 0, 1, 0, 1, 1e-3, 1, 1},
        // rowcnd exactly 0.1 needs no row scaling (the tests are >=)
        {"rowcnd at threshold", {1, 0, 0, 10}, 0, 0, 0, 1, 0.1, 1, 1},
        // rows equal, columns 1 and 1e-4 apart: [[1, 1e-4], [1, 1e-4]] -> columns
        {"columns only", {1, 1, 1e-4, 1e-4}, 1, 0, 1, 1, 1, 1, 1e4},
        // amax above 1/small forces row scaling although rowcnd = 1
        {"huge amax", {1e300, 0, 0, 1e300}, 0, 1, 0, 1e-300, 1e-300, 1, 1},
        // [[1, 1e-5], [1e-5, 1e-10]]: r = (1, 1e5); row-scaled [[1, 1e-5], [1, 1e-5]]
        // leaves columns 1 and 1e-5 apart, so c = (1, 1e5) and both are scaled
        {"both", {1, 1e-5, 1e-5, 1e-10}, 1, 1, 1, 1, 1e5, 1, 1e5},
    };
    for (const auto& c : cases) {
        for (int sparse : {0, 1}) {
            SparseMatrix* a = makeMatrix(2, c.a, sparse);
            const int res = sparse ? EquilibrateSparseMatrix(a) : EquilibrateDenseMatrix(a);
            EXPECT_EQ(res, c.result) << c.what;
            EXPECT_EQ(a->rowScaled, c.rowScaled) << c.what;
            EXPECT_EQ(a->colScaled, c.colScaled) << c.what;
            EXPECT_DOUBLE_EQ(a->rowScale[0], c.r0) << c.what;
            EXPECT_DOUBLE_EQ(a->rowScale[1], c.r1) << c.what;
            EXPECT_DOUBLE_EQ(a->colScale[0], c.c0) << c.what;
            EXPECT_DOUBLE_EQ(a->colScale[1], c.c1) << c.what;
            FreeSparseMatrix(a);
        }
    }
}

TEST(Equilibration, ZeroRowOrColumnIsReportedAndNothingScaled) {
    ScalingOn on;
    // 3x3: first row zero -> info 1; first column zero (rows non-zero) -> info 3 + 1
    const std::vector<double> zeroRow = {0, 1, 1, 0, 1e-6, 1, 0, 1, 1e6};
    const std::vector<double> zeroCol = {0, 0, 0, 1, 1e-6, 1, 1, 1, 1e6};
    for (int sparse : {0, 1}) {
        for (const auto* d : {&zeroRow, &zeroCol}) {
            SparseMatrix* a = makeMatrix(3, *d, sparse);
            a->rowScaled = a->colScaled = 1;  // as left by an earlier equilibration
            const int res = sparse ? EquilibrateSparseMatrix(a) : EquilibrateDenseMatrix(a);
            EXPECT_EQ(res, d == &zeroRow ? 1 : 4);
            std::vector<double> after(9);
            GetMatAsDense(a, after.data());
            // A zero row or column leaves the entries unscaled and clears both flags.
            EXPECT_EQ(after, *d);
            EXPECT_EQ(a->rowScaled, 0);
            EXPECT_EQ(a->colScaled, 0);
            FreeSparseMatrix(a);
        }
    }
}

TEST(Equilibration, VectorScalingWhenOn) {
    ScalingOn on;
    double v[3] = {1, 2, 3};
    // Fractional and negative factors are applied as plain products, and the return value is the
    // length, 3.
    const double s[3] = {10, 0.5, -1};
    EXPECT_EQ(VectorScaling(3, v, s), 3);
    EXPECT_EQ(v[0], 10.0);
    EXPECT_EQ(v[1], 1.0);
    EXPECT_EQ(v[2], -3.0);
}

TEST(Equilibration, MachineParametersMatchLapack) {
    // small = safe minimum / precision as LAPACK's dlaqge forms it: an amax
    // just below it forces row scaling, just above it does not.
    const double small = dlamch_("S", 1) / dlamch_("P", 1);
    double a[1] = {1.0}, r[1] = {1.0}, c[1] = {1.0};
    char equed = '?';
    zel_dlaqge(1, 1, a, r, c, 1.0, 1.0, small, &equed);
    EXPECT_EQ(equed, 'N');
    // Exactly at small, equed is 'N', while one step below it is 'R', so the test is a strict
    // less-than.
    zel_dlaqge(1, 1, a, r, c, 1.0, 1.0, std::nextafter(small, 0.0), &equed);
    EXPECT_EQ(equed, 'R');
}

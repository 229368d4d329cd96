/*
 * Tests the dense LU routines on column-major arrays. dgefa factors a matrix in place with partial
 * pivoting, storing 1-based pivot rows in ipvt and the index of the last zero pivot in info; dgesl
 * then overwrites a right-hand side with the solution, so it needs the array and ipvt exactly as
 * dgefa left them. matsol_ runs both steps and reports success, and dgeco also returns a
 * reciprocal condition estimate. Results are checked against systems solved by hand, against
 * LAPACK's dgetrf_ and dgetri_, and against small cases such as pivot ties and zero pivots.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "la_testutil.h"
#include "linalg/denselu.h"

namespace {

// Rows given naturally, stored column-major.
std::vector<double> fromRows(int n, std::initializer_list<double> rows) {
    // r holds the entries row by row, and entry (i, j) goes to a[j*n + i]; with n = 2, rows {1, 2,
    // 3, 4} become a = {1, 3, 2, 4}.
    std::vector<double> r(rows), a(std::size_t(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[std::size_t(j) * n + i] = r[std::size_t(i) * n + j];
    return a;
}

}  // namespace

TEST(DenseLU, SolvesTextbookSystem) {
    // 2x + y + z = 5, 4x - 6y = -2, -2x + 7y + 2z = 9 has x = (1, 1, 2) (substitution by hand)
    auto a = fromRows(3, {2, 1, 1, 4, -6, 0, -2, 7, 2});
    // info starts at -1 so the check below shows that dgefa wrote 0.
    int n = 3, info = -1;
    int ipvt[3];
    dgefa(a.data(), &n, ipvt, &info);
    EXPECT_EQ(info, 0);
    double b[3] = {5, -2, 9};
    // b is replaced by the solution, using the factors and pivots that dgefa left in a and ipvt.
    dgesl(a.data(), &n, ipvt, b);
    EXPECT_NEAR(b[0], 1.0, 1e-14);
    EXPECT_NEAR(b[1], 1.0, 1e-14);
    EXPECT_NEAR(b[2], 2.0, 1e-14);
    // The first column is (2, 4, -2), and its largest magnitude is in row 2, counted from 1;
    // ipvt[2] = 3 because the last step can only pivot on itself.
    EXPECT_EQ(ipvt[0], 2);  // 4 is the largest of the first column
    EXPECT_EQ(ipvt[2], 3);
}

TEST(DenseLU, MatchesLapackGetrfOnRandomMatrices) {
    // A fixed seed keeps the random matrices, and so any failure, repeatable.
    std::mt19937_64 g(20261214);
    for (int n = 1; n <= 40; n += 3) {
        auto a = randomMatrix(g, n, 1.0);
        auto ref = a;
        int nn = n, info = -1, linfo = -1;
        std::vector<int> ipvt(n), ipiv(n);
        dgefa(a.data(), &nn, ipvt.data(), &info);
        dgetrf_(&nn, &nn, ref.data(), &nn, ipiv.data(), &linfo);
        ASSERT_EQ(info, 0);
        ASSERT_EQ(linfo, 0);
        // Both routines report 1-based pivot rows, so the values can be compared directly.
        for (int k = 0; k < n; ++k) EXPECT_EQ(ipvt[k], ipiv[k]) << "n=" << n << " k=" << k;
        // LAPACK applies each later interchange to the multipliers already
        // stored; LINPACK leaves them in place.  Do the same before comparing.
        for (int k = 0; k < n; ++k) {
            // l is the 0-based pivot row of step k; the multipliers of the earlier columns c < k
            // are swapped between rows k and l, and nothing is swapped when the pivot is the
            // diagonal.
            const int l = ipvt[k] - 1;
            for (int c = 0; c < k && l != k; ++c) std::swap(a[std::size_t(c) * n + k], a[std::size_t(c) * n + l]);
        }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                double mine = a[std::size_t(j) * n + i], lap = ref[std::size_t(j) * n + i];
                // Below the diagonal both arrays hold multipliers, which LINPACK stores with the
                // opposite sign.
                if (i > j) mine = -mine;  // LINPACK keeps negated multipliers
                EXPECT_NEAR(mine, lap, 1e-13 * std::fmax(1.0, std::fabs(lap))) << "n=" << n << " (" << i << "," << j << ")";
            }
    }
}

TEST(DenseLU, PivotAndZeroPivotCases) {
    struct Case {
        const char* what;
        int n;
        std::vector<double> a;  // column-major
        int info;
        std::vector<int> ipvt;
    };
    // Tie case: the first column (1, -3, 3) has two largest magnitudes, and the pivot is row 2,
    // the earlier of the two. In the last case, columns 1 and 3 are zero, so info is 3.
    const std::vector<Case> cases = {
        {"1x1 non-zero", 1, {4.0}, 0, {1}},
        {"1x1 zero", 1, {0.0}, 1, {1}},
        {"tie in pivot column: upper row wins", 3, {1, -3, 3, 0, 1, 0, 0, 0, 1}, 0, {2, 3, 3}},
        {"zero first column, [[0,1],[0,1]]", 2, {0, 0, 1, 1}, 1, {1, 2}},
        {"two zero pivots: the last is named", 3, {0, 0, 0, 1, 0, 0, 0, 0, 0}, 3, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        auto a = c.a;
        // -7 is a sentinel, so a case passes only if dgefa writes info.
        int n = c.n, info = -7;
        std::vector<int> ipvt(c.n);
        dgefa(a.data(), &n, ipvt.data(), &info);
        EXPECT_EQ(info, c.info) << c.what;
        EXPECT_EQ(ipvt, c.ipvt) << c.what;
    }
}

TEST(DenseLU, OneByOneSolveDivides) {
    // The factor of a 1x1 matrix is the matrix itself, so the solve is 3 / 4 = 0.75, which is
    // exactly representable.
    double a = 4.0, b = 3.0;
    int n = 1, info = -1, p = 0;
    dgefa(&a, &n, &p, &info);
    dgesl(&a, &n, &p, &b);
    EXPECT_EQ(b, 0.75);
}

TEST(DenseLU, ZeroPivotSkipsStepAndZeroElementsSkipUpdates) {
    // A zero first column: step 1 is skipped, step 2 still eliminates.
    std::vector<double> a = {0.0, 0.0, 0.0, 0.0, 2.0, 1.0, 1.0, 1.0, 3.0};
    int n = 3, info = 0;
    int ipvt[3];
    dgefa(a.data(), &n, ipvt, &info);
    // The zero first column gives info 1 even though step 2 still finds the pivot 2 in row 2.
    EXPECT_EQ(info, 1);
    EXPECT_EQ(ipvt[1], 2);
    EXPECT_EQ(a[5], -0.5);  // multiplier of step 2, negated
    EXPECT_EQ(a[8], 2.5);   // 3 - 0.5*1
    // [[1, 0], [NaN, 5]]: the NaN multiplier meets a zero in the pivot row,
    // so the second column is left as it is.
    std::vector<double> b = {1.0, NAN, 0.0, 5.0};
    n = 2;
    dgefa(b.data(), &n, ipvt, &info);
    EXPECT_EQ(b[3], 5.0);
}

TEST(DenseLU, MatsolSolvesAndReportsSingular) {
    auto a = fromRows(3, {2, 1, 1, 4, -6, 0, -2, 7, 2});
    double b[3] = {5, -2, 9}, x[3] = {9, 9, 9};
    int n = 3;
    // On success matsol_ returns 1 and writes x, and b keeps its values.
    EXPECT_EQ(matsol_(&n, a.data(), b, x), 1);
    EXPECT_NEAR(x[0], 1.0, 1e-14);
    EXPECT_NEAR(x[1], 1.0, 1e-14);
    EXPECT_NEAR(x[2], 2.0, 1e-14);
    EXPECT_EQ(b[0], 5.0);

    // [[1, 2], [2, 4]] is singular; the copy factored by dgefa shows what matsol_ should leave in
    // s.
    auto s = fromRows(2, {1, 2, 2, 4});
    auto factored = s;
    int info = 0, piv[2];
    n = 2;
    dgefa(factored.data(), &n, piv, &info);
    double sb[2] = {1, 2}, sx[2] = {7, 7};
    // On failure matsol_ returns 0 and zeroes x.
    EXPECT_EQ(matsol_(&n, s.data(), sb, sx), 0);
    EXPECT_EQ(sx[0], 0.0);
    EXPECT_EQ(sx[1], 0.0);
    EXPECT_EQ(sb[0], 1.0);
    EXPECT_EQ(sb[1], 2.0);
    EXPECT_EQ(s, factored);  // a holds the factors
}

TEST(DenseLU, MatsolRejectsBadArguments) {
    double a = 1.0, b = 1.0, x = 5.0;
    int zero = 0;
    // Both a zero order and a null order pointer give 0, and x is not written.
    EXPECT_EQ(matsol_(&zero, &a, &b, &x), 0);
    EXPECT_EQ(matsol_(nullptr, &a, &b, &x), 0);
    EXPECT_EQ(x, 5.0);
}

TEST(DenseLU, ConditionEstimate) {
    {
        std::vector<double> id = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        int ipvt[3], info = -1;
        double rcond = -1, z[3];
        // dgeco takes n by value, unlike dgefa, which takes a pointer.
        dgeco(id.data(), 3, ipvt, &rcond, z, &info);
        EXPECT_EQ(rcond, 1.0);
        EXPECT_EQ(info, 0);
    }
    {
        std::vector<double> d = {1, 0, 0, 1e-17};
        int ipvt[2], info = -1;
        double rcond = -1, z[2];
        dgeco(d.data(), 2, ipvt, &rcond, z, &info);
        // For diag(1, 1e-17) the estimate equals the exact reciprocal condition, 1e-17.
        EXPECT_DOUBLE_EQ(rcond, 1e-17);
        EXPECT_EQ(info, 1);
        EXPECT_EQ(d[0], 1.0);  // exact factors
        EXPECT_EQ(d[3], 1e-17);
    }
    {
        // In column-major order this is [[1, 2], [1, 2]]; the second pivot becomes zero, so info
        // is 2 and rcond is 0.
        std::vector<double> s = {1, 1, 2, 2};  // [[1,2],[1,2]]
        int ipvt[2], info = -1;
        double rcond = -1, z[2];
        dgeco(s.data(), 2, ipvt, &rcond, z, &info);
        EXPECT_EQ(rcond, 0.0);
        EXPECT_EQ(info, 2);
    }
}

TEST(DenseLU, ConditionEstimateBoundsTrueReciprocalCondition) {
    std::mt19937_64 g(77);
    for (int n = 2; n <= 30; n += 4) {
        for (int rep = 0; rep < 3; ++rep) {
            auto a = randomMatrix(g, n, 0.6);
            // a few strongly scaled columns make the condition interesting
            for (int i = 0; i < n; ++i) a[i] *= 1e-6;
            auto inv = a;
            int nn = n, info = 0;
            std::vector<int> ipiv(n);
            dgetrf_(&nn, &nn, inv.data(), &nn, ipiv.data(), &info);
            ASSERT_EQ(info, 0);
            // 64 n doubles is the workspace given to dgetri_ for the inverse.
            int lwork = 64 * n;
            std::vector<double> work(lwork);
            dgetri_(&nn, inv.data(), &nn, ipiv.data(), work.data(), &lwork, &info);
            ASSERT_EQ(info, 0);
            // The 1-norm is the largest absolute column sum.
            auto norm1 = [n](const std::vector<double>& m) {
                double best = 0;
                for (int j = 0; j < n; ++j) {
                    double s = 0;
                    for (int i = 0; i < n; ++i) s += std::fabs(m[std::size_t(j) * n + i]);
                    best = std::fmax(best, s);
                }
                return best;
            };
            const double trueRcond = 1.0 / (norm1(a) * norm1(inv));
            std::vector<int> ipvt(n);
            std::vector<double> z(n);
            double rcond = -1;
            dgeco(a.data(), n, ipvt.data(), &rcond, z.data(), &info);
            // The estimate may not fall below the true reciprocal condition, apart from a relative
            // slack of 1e-9.
            EXPECT_GE(rcond, trueRcond * (1 - 1e-9)) << "n=" << n;
            EXPECT_LE(rcond, 1.0);
            double znorm = 0;
            for (double v : z) znorm += std::fabs(v);
            EXPECT_NEAR(znorm, 1.0, 1e-14);  // the estimate vector comes back with unit 1-norm
        }
    }
}

// 2.220446049250313e-16 is 2^-52, the spacing of doubles just above 1.
TEST(DenseLU, MachineEpsilon) { EXPECT_EQ(d1mach(), 2.220446049250313e-16); }

// Rank and reciprocal condition estimate of square sparse matrices.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "la_testutil.h"
#include "linalg/denselu.h"
#include "linalg/la_implicit.h"
#include "test_dae_model.h"

namespace {

using daetest::MatrixOf;
using Values = std::vector<double>;

// Opens a system for each test; every matrix made through Make is freed in TearDown before the
// system closes, so tests must not free them.
class SparseDiagnostics : public ::testing::Test {
protected:
    void SetUp() override { zeltest::OpenSystem(&sys, 1, false); }
    void TearDown() override {
        for (SparseMatrix* m : made) FreeSparseMatrix(m);
        zeltest::CloseSystem(&sys);
    }
    SparseMatrix* Make(int n, const Values& rowMajor) {
        // Values are row-major; the matrix is kept in made for release.
        made.push_back(MatrixOf(n, n, rowMajor, true));
        return made.back();
    }
    ZELSystem* sys = nullptr;
    std::vector<SparseMatrix*> made;
};

TEST_F(SparseDiagnostics, Rank) {
    struct Case {
        const char* name;
        int n;
        Values m;
        int rank;
    } cases[] = {
        {"diagonal with one zero", 4, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, 3},
        {"zero matrix", 3, Values(9, 0.0), 0},
        {"identity", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 3},
        // column 0 holds nothing at or below the diagonal: full pivoting
        {"empty first column", 2, {0, 1, 0, 2}, 1},
        {"rank-one rows", 3, {1, 2, 3, 2, 4, 6, 1, 0, 1}, 2},
        {"last diagonal cancels", 2, {1, 1, 1, 1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SparseGetRank(Make(c.n, c.m)), c.rank);
    }
}

TEST_F(SparseDiagnostics, FullPivotingRecordsTheColumnPositions) {
    // [[0, 1], [0, 2]]: the block maximum 2 at (1, 1) comes to (0, 0), so
    // states 0 and 1 exchange their positions.
    SparseMatrix* m = Make(2, {0, 1, 0, 2});
    EXPECT_EQ(SparseGetRank(m), 1);
    EXPECT_EQ(m->pivots[0], 1);
    EXPECT_EQ(m->pivots[1], 0);
}

TEST_F(SparseDiagnostics, AStoredExactZeroIsNoPivot) {
    // (0, 0) stored but exactly zero, column 1 = [1, 1]: rank 1, no division by it.
    SparseMatrix* m = Make(2, {5, 1, 0, 1});
    // Overwritten after building, so (0, 0) stays in the structure with value exactly zero.
    m->colValues[0][0] = 0.0;
    EXPECT_EQ(SparseGetRank(m), 1);
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < m->colCount[j]; ++k) EXPECT_TRUE(std::isfinite(m->colValues[j][k]));
}

TEST_F(SparseDiagnostics, ConditionEstimateSpecialMatrices) {
    double rcond = -1.0;
    int info = -1;
    std::vector<double> z(3, 7.0);
    SparseLUCond(Make(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}), &rcond, z.data(), &info);
    EXPECT_EQ(info, 0);
    // The identity has norm 1 and an inverse of norm 1, so rcond is exactly 1.
    EXPECT_DOUBLE_EQ(rcond, 1.0);

    // Zero matrix: rcond 0 and z as it was.
    z.assign(3, 7.0);
    SparseLUCond(Make(3, Values(9, 0.0)), &rcond, z.data(), &info);
    EXPECT_EQ(rcond, 0.0);
    EXPECT_EQ(z, Values(3, 7.0));

    // An empty column: the factorisation reports it, the estimate still runs
    // (the missing diagonal counts as zero).
    for (int col : {0, 1, 2}) {
        SCOPED_TRACE(col);
        Values m = {4, 1, 0, 1, 3, 1, 0, 1, 2};
        // Zeroes column col in row-major order, index i*3 + col.
        for (int i = 0; i < 3; ++i) m[size_t(i * 3 + col)] = 0.0;
        rcond = -1.0;
        SparseLUCond(Make(3, m), &rcond, z.data(), &info);
        // info is the 1-based index of the empty column.
        EXPECT_EQ(info, col + 1);
        EXPECT_TRUE(std::isfinite(rcond));
        EXPECT_GE(rcond, 0.0);
    }
}

TEST_F(SparseDiagnostics, ConditionEstimateMatchesTheDenseEstimate) {
    std::mt19937_64 g(112);
    for (int n : {2, 6, 20}) {
        for (double density : {0.2, 0.7}) {
            SCOPED_TRACE("n " + std::to_string(n) + " density " + std::to_string(density));
            const Values col = randomMatrix(g, n, density);
            Values rowMajor(col.size());
            // Transposes the column-major random matrix into the row-major order that Make takes.
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) rowMajor[size_t(i * n + j)] = col[size_t(j * n + i)];
            // Reference: LINPACK dgeco on the dense copy.
            Values dense = col, zd(static_cast<size_t>(n));
            std::vector<int> ipvt(static_cast<size_t>(n));
            double want = 0.0;
            int infoD = 0;
            dgeco(dense.data(), n, ipvt.data(), &want, zd.data(), &infoD);
            ASSERT_EQ(infoD, 0);
            double rcond = 0.0;
            int info = -1;
            Values z(static_cast<size_t>(n));
            SparseMatrix* m = Make(n, rowMajor);
            SparseLUCond(m, &rcond, z.data(), &info);
            EXPECT_EQ(info, 0);
            EXPECT_NEAR(rcond, want, 1e-12 * want);
            // The factors solve.
            Values b(static_cast<size_t>(n), 0.0);   // A times ones
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) b[size_t(i)] += rowMajor[size_t(i * n + j)];
            SparseSolve(m, b.data());
            for (int i = 0; i < n; ++i) EXPECT_NEAR(b[size_t(i)], 1.0, 1e-9);
        }
    }
}

}  // namespace

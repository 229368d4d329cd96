/*
 * Exercises the sparse matrix module: creation and release, column-major dense storage, and
 * per-column insert, removal, add, subtract and row swap. It also covers the order check, and LU
 * factorisation and solve compared against the dense dgefa and dgesl. Further tests cover
 * zero-pivot reporting, refusal to solve with factors that no longer fit the matrix, products and
 * a weighted norm, and the process-wide sparse/dense choice. The anonymous-namespace helpers read
 * a column back as (row, value) pairs straight from colCount, colRows and colValues, and write
 * only through SetMatValue. Each case therefore states a column before and after one operation.
 * Every test allocates its own matrices and releases them with FreeSparseMatrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "common/test_system.h"
#include "la_testutil.h"
#include "linalg/denselu.h"
#include "linalg/sparsematrix.h"
#include "runtime/zelsystem.h"

namespace {

// One stored element of a column as column() reads it back; equality counts two NaN values as
// equal, so cases that store NaN can still be compared with EXPECT_EQ.
struct Entry {
    int row;
    double value;
    bool operator==(const Entry& o) const {
        return row == o.row && (value == o.value || (std::isnan(value) && std::isnan(o.value)));
    }
};

// Copies the first colCount[j] entries of column j in storage order, so comparing with an expected
// vector also checks that rows come back in ascending order.
std::vector<Entry> column(const SparseMatrix* a, int j) {
    std::vector<Entry> e;
    for (int p = 0; p < a->colCount[j]; ++p) e.push_back({a->colRows[j][p], a->colValues[j][p]});
    return e;
}

// Writes in the given order through SetMatValue; a zero value writes nothing, so a before-column
// never starts with stored zeros.
void fillColumn(SparseMatrix* a, int j, const std::vector<Entry>& e) {
    for (const auto& x : e) SetMatValue(a, x.row, j, x.value);
}

// Element (i, j) comes from d[j*n + i], so d is column-major; zeros pass through SetMatValue as
// well and are not stored.
SparseMatrix* sparseFromDense(int n, const std::vector<double>& d) {
    SparseMatrix* a = GetSparseMatrixPtr(n, n, 1);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) SetMatValue(a, i, j, d[std::size_t(j) * n + i]);
    return a;
}

// Formats entries as (row,value) pairs for failure messages; std::to_string prints six decimals.
std::string show(const std::vector<Entry>& e) {
    std::string s;
    for (const auto& x : e) s += "(" + std::to_string(x.row) + "," + std::to_string(x.value) + ")";
    return s;
}

}  // namespace

TEST(SparseMatrix, CreationAndRelease) {
    // Zero rows or negative columns give null; the first argument is the column count and the
    // second the row count, as nCols 4 and nRows 3 below show.
    EXPECT_EQ(GetSparseMatrixPtr(0, 5, 1), nullptr);
    EXPECT_EQ(GetSparseMatrixPtr(5, -1, 0), nullptr);
    // Freeing null must return without effect.
    FreeSparseMatrix(nullptr);

    SparseMatrix* s = GetSparseMatrixPtr(4, 3, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->isSparse, 1);
    EXPECT_EQ(s->nCols, 4);
    EXPECT_EQ(s->nRows, 3);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(s->colValues[j], nullptr);
        EXPECT_EQ(s->colCount[j], 0);
    }
    FreeSparseMatrix(s);

    // any flag other than 1 gives dense storage, recorded as dense
    SparseMatrix* d = GetSparseMatrixPtr(2, 3, 7);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->isSparse, 0);
    EXPECT_NE(d->dense, nullptr);
    FreeSparseMatrix(d);
}

// 2147483647 squared doubles cannot be sized for dense storage, so the request must end with fatal
// status 1 and exactly this message.
TEST(SparseMatrix, UnrepresentableDenseSizeIsAFatalMemoryError) {
    MessageCapture cap;
    SetGlobalSystem(nullptr);
    EXPECT_EQ(zeltest::FatalStatus([] { GetSparseMatrixPtr(2147483647, 2147483647, 0); }), 1);
    EXPECT_EQ(cap.text(), "\n\nCould not allocate storage in GetSparseMatrixPtr\nTerminating program\n");
}

TEST(SparseMatrix, DenseLayoutIsColumnMajor) {
    // Dense storage is column-major with the row count as stride: in 3 rows by 2 columns, (2, 1)
    // sits at 1*3 + 2 = 5.
    SparseMatrix* d = GetSparseMatrixPtr(2, 3, 0);  // 3 rows, 2 columns
    SetMatValue(d, 2, 1, 4.5);
    EXPECT_EQ(d->dense[5], 4.5);
    EXPECT_EQ(GetMatValue(d, 2, 1), 4.5);
    double out[6] = {9, 9, 9, 9, 9, 9};
    // out starts at 9 everywhere, so out[0] being 0 shows that unset elements are written as zeros
    // too.
    GetMatAsDense(d, out);
    EXPECT_EQ(out[5], 4.5);
    EXPECT_EQ(out[0], 0.0);
    ResetSparseMatrix(d);
    EXPECT_EQ(GetMatValue(d, 2, 1), 0.0);
    // Row 3 is one past the last row, and reading it yields NaN rather than a value.
    EXPECT_TRUE(std::isnan(GetMatValue(d, 3, 0)));  // outside the matrix
    FreeSparseMatrix(d);
}

TEST(SparseMatrix, ColumnOperations) {
    // op returns a value that is compared with result; for the swaps this is the value found at
    // the first row argument afterwards, e.g. 40 when row 4 moves up to row 2, and 0 when that row
    // ends empty.
    struct Case {
        const char* what;
        std::vector<Entry> before;  // column 0 of a 6-row matrix
        std::function<double(SparseMatrix*)> op;
        std::vector<Entry> after;
        double result;
        // Capacity checks pin how storage grows: an insert into two entries gives 3, and expanding
        // three non-zeros into an empty column gives 6.
        int capacity;  // expected capacity, or -1 when not checked
    };
    const std::vector<Case> cases = {
        {"insert keeps rows sorted", {{1, 1}, {4, 4}},
         [](SparseMatrix* a) { SetMatValue(a, 2, 0, 2); return 0.0; },
         {{1, 1}, {2, 2}, {4, 4}}, 0, 3},
        {"overwrite", {{1, 1}, {4, 4}}, [](SparseMatrix* a) { SetMatValue(a, 4, 0, -7); return 0.0; },
         {{1, 1}, {4, -7}}, 0, 2},
        {"writing zero removes", {{1, 1}, {2, 2}, {4, 4}},
         [](SparseMatrix* a) { SetMatValue(a, 2, 0, 0.0); return 0.0; }, {{1, 1}, {4, 4}}, 0, 3},
        {"writing zero on an absent entry changes nothing", {{1, 1}},
         [](SparseMatrix* a) { SetMatValue(a, 3, 0, 0.0); return 0.0; }, {{1, 1}}, 0, 1},
        {"NaN is stored", {}, [](SparseMatrix* a) { SetMatValue(a, 5, 0, NAN); return 0.0; }, {{5, NAN}}, 0, 1},
        {"expansion of three non-zeros doubles the capacity", {},
         [](SparseMatrix* a) {
             double x[6] = {0, 1, 0, NAN, 0, 3};
             IncludeExpandedColumnToSparseMatrix(a, x, 0);
             return 0.0;
         },
         {{1, 1}, {3, NAN}, {5, 3}}, 0, 6},
        {"expansion of a zero column empties it", {{2, 2}},
         [](SparseMatrix* a) {
             double x[6] = {0, 0, 0, 0, 0, 0};
             IncludeExpandedColumnToSparseMatrix(a, x, 0);
             return 0.0;
         },
         {}, 0, 1},
        {"add keeps an exact zero", {{1, 1}, {3, 2}},
         [](SparseMatrix* a) {
             double v[2] = {-1, 5};
             int q[2] = {3, 4};
             // Adds factor times v: row 3 becomes 2 + 2*(-1) = 0 and stays stored, row 4 becomes
             // 2*5 = 10.
             AddSparseColumns(v, q, 2, a, 0, 2.0, 0);
             return 0.0;
         },
         {{1, 1}, {3, 0}, {4, 10}}, 0, 13},
        {"subtract drops an exact zero", {{1, 1}, {3, 2}},
         [](SparseMatrix* a) {
             double v[2] = {1, 5};
             int q[2] = {3, 4};
             // Subtracts factor times v: row 3 becomes 2 - 2*1 = 0 and is removed, row 4 becomes
             // -2*5 = -10.
             SubtractSparseColumns(v, q, 2, a, 0, 2.0, 0);
             return 0.0;
         },
         {{1, 1}, {4, -10}}, 0, 2},
        {"subtract cancels below 100 ulp to zero", {{2, 1.0 + 0x1p-52}},
         [](SparseMatrix* a) {
             double v[1] = {1.0};
             int q[1] = {2};
             // (1 + 2^-52) - 1 leaves 2^-52, a single ulp of 1, and the entry is removed instead
             // of kept as a tiny value.
             SubtractSparseColumns(v, q, 1, a, 0, 1.0, 0);
             return 0.0;
         },
         {}, 0, 1},
        {"rows above the start row stay untouched", {{0, 1}, {1, 1}, {3, 2}},
         [](SparseMatrix* a) {
             double v[3] = {100, 100, 1};
             int q[3] = {0, 1, 3};
             // Start row 2 skips the rows 0 and 1 of v; only row 3 changes, to 2 + (-2)*1 = 0,
             // kept.
             AddSparseColumns(v, q, 3, a, 0, -2.0, 2);
             return 0.0;
         },
         {{0, 1}, {1, 1}, {3, 0}}, 0, 3},
        {"subtract drops zero entries the column had", {{1, 1}, {3, 2}},
         [](SparseMatrix* a) {
             double v[1] = {1};
             int q[1] = {3};
             AddSparseColumns(v, q, 1, a, 0, -2.0, 0);  // row 3 becomes an exact zero, kept
             double w[1] = {1};
             int r[1] = {5};
             SubtractSparseColumns(w, r, 1, a, 0, 1.0, 0);  // ... and is dropped here
             return 0.0;
         },
         {{1, 1}, {5, -1}}, 0, -1},
        {"swap: only the second row present moves up", {{1, 10}, {4, 40}},
         [](SparseMatrix* a) { return SparseSwapRowsInColumn(a, 0, 2, 4); }, {{1, 10}, {2, 40}}, 40, 2},
        {"swap: only the first row present moves down", {{1, 10}, {4, 40}},
         [](SparseMatrix* a) { return SparseSwapRowsInColumn(a, 0, 1, 3); }, {{3, 10}, {4, 40}}, 0, 2},
        {"swap: both present exchange values", {{1, 10}, {4, 40}},
         [](SparseMatrix* a) { return SparseSwapRowsInColumn(a, 0, 1, 4); }, {{1, 40}, {4, 10}}, 40, 2},
        {"swap: neither present", {{1, 10}, {4, 40}},
         [](SparseMatrix* a) { return SparseSwapRowsInColumn(a, 0, 2, 3); }, {{1, 10}, {4, 40}}, 0, 2},
        {"swap: empty column", {}, [](SparseMatrix* a) { return SparseSwapRowsInColumn(a, 0, 0, 5); }, {}, 0, 0},
        {"swap: first row moves past several", {{0, 1}, {1, 2}, {2, 3}, {5, 6}},
         [](SparseMatrix* a) { return SparseSwapRowsInColumn(a, 0, 0, 4); },
         {{1, 2}, {2, 3}, {4, 1}, {5, 6}}, 0, 4},
    };
    // Each case gets a fresh matrix of 6 rows and 2 columns, works on column 0 only, and must
    // leave column 1 empty and the ordering accepted by sparse_check.
    for (const auto& c : cases) {
        SparseMatrix* a = GetSparseMatrixPtr(2, 6, 1);
        fillColumn(a, 0, c.before);
        const double r = c.op(a);
        EXPECT_EQ(column(a, 0), c.after) << c.what << ": got " << show(column(a, 0));
        EXPECT_EQ(r, c.result) << c.what;
        if (c.capacity >= 0) {
            EXPECT_EQ(a->colCapacity[0], c.capacity) << c.what;
        }
        EXPECT_EQ(sparse_check(a), 1) << c.what;
        EXPECT_EQ(a->colCount[1], 0) << c.what;
        FreeSparseMatrix(a);
    }
}

TEST(SparseMatrix, ResetKeepsStorageAndCheckFindsDisorder) {
    SparseMatrix* a = GetSparseMatrixPtr(2, 3, 1);
    SetMatValue(a, 0, 1, 1.0);
    SetMatValue(a, 2, 1, 2.0);
    double* storage = a->colValues[1];
    // Reset sets counts to zero but keeps each column's arrays, as the unchanged colValues pointer
    // shows.
    ResetSparseMatrix(a);
    EXPECT_EQ(a->colCount[1], 0);
    EXPECT_EQ(a->colValues[1], storage);
    EXPECT_EQ(GetMatValue(a, 2, 1), 0.0);
    SetMatValue(a, 0, 1, 1.0);
    SetMatValue(a, 2, 1, 2.0);
    EXPECT_EQ(sparse_check(a), 1);
    // Column 1 holds rows {0, 2}; making them {0, 0} must make sparse_check return 0.
    a->colRows[1][1] = 0;  // corrupt the order by hand
    EXPECT_EQ(sparse_check(a), 0);
    FreeSparseMatrix(a);
}

TEST(SparseMatrix, LUMatchesDenseLUOnRandomMatrices) {
    std::mt19937_64 g(4242);
    for (int n = 1; n <= 60; ++n) {
        // Small matrices get density 0.8; from n = 5 on, density is 4/n.
        const double density = n < 5 ? 0.8 : 4.0 / n;
        auto d = randomMatrix(g, n, density);
        SparseMatrix* a = sparseFromDense(n, d);
        auto factors = d;
        int nn = n, dinfo = -1, sinfo = -1;
        std::vector<int> ipvt(n);
        dgefa(factors.data(), &nn, ipvt.data(), &dinfo);
        SparseLU(a, &sinfo);
        ASSERT_EQ(dinfo, 0) << n;
        ASSERT_EQ(sinfo, 0) << n;
        // The sparse pivots are 0-based and the dense ones 1-based.
        for (int k = 0; k < n; ++k) EXPECT_EQ(a->pivots[k] + 1, ipvt[k]) << "n=" << n << " k=" << k;
        EXPECT_EQ(sparse_check(a), 1);

        std::uniform_real_distribution<double> val(-1.0, 1.0);
        std::vector<double> b(n);
        for (auto& v : b) v = val(g);
        auto xs = b, xd = b;
        SparseSolve(a, xs.data());
        dgesl(factors.data(), &nn, ipvt.data(), xd.data());
        double scale = 0;
        // The tolerance is 1e-12 times the largest component of the dense solution.
        for (double v : xd) scale = std::fmax(scale, std::fabs(v));
        for (int i = 0; i < n; ++i) EXPECT_NEAR(xs[i], xd[i], 1e-12 * scale) << "n=" << n << " i=" << i;
        FreeSparseMatrix(a);
    }
}

TEST(SparseMatrix, LUReportsZeroPivots) {
    struct Case {
        const char* what;
        int n;
        std::vector<double> rows;  // row by row
        int info;
        int firstPivot;  // expected pivots[0] (0-based), -1 when not checked
    };
    const std::vector<Case> cases = {
        {"1x1 zero", 1, {0}, 1, 0},
        {"empty first column", 2, {0, 1, 0, 1}, 1, -1},
        {"two equal rows cancel exactly", 3, {1, 2, 3, 1, 2, 3, 0, 1, 5}, 3, 0},
        {"only entries above the diagonal", 3, {1, 1, 0, 0, 0, 1, 0, 0, 1}, 2, 0},
        {"tie below a zero diagonal goes to the smaller row", 3, {0, 1, 0, -3, 0, 1, 3, 1, 0}, 0, 1},
        {"tie with the diagonal keeps the diagonal", 2, {2, 1, -2, 1}, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<double> d(std::size_t(c.n) * c.n);
        // Rows are given row by row and are transposed here into column-major order: d[j*n + i] =
        // rows[i*n + j].
        for (int i = 0; i < c.n; ++i)
            for (int j = 0; j < c.n; ++j) d[std::size_t(j) * c.n + i] = c.rows[std::size_t(i) * c.n + j];
        SparseMatrix* a = sparseFromDense(c.n, d);
        // Starts at -5 so that an info that SparseLU leaves unset fails the check.
        int info = -5;
        SparseLU(a, &info);
        EXPECT_EQ(info, c.info) << c.what;
        if (c.firstPivot >= 0) {
            EXPECT_EQ(a->pivots[0], c.firstPivot) << c.what;
        }
        FreeSparseMatrix(a);
    }
}

TEST(SparseMatrix, SolveWithUnusableFactorsGivesNaN) {
    // Factors that do not describe the matrix: the solve refuses with NaN and a
    // message.  U = [[4, 1, 0], [0, 3, 1], [0, 0, 2]] factorises without
    // pivoting; a change after it, also one below the diagonal (where the
    // pivot positions stay where they were), must be noticed.
    struct Case {
        const char* what;
        std::function<void(SparseMatrix*)> change;  // between factorising and solving
        bool factorises;
    };
    const std::vector<Case> cases = {
        {"an element added below the diagonal", [](SparseMatrix* a) { SetMatValue(a, 2, 0, 5.0); }, true},
        {"an element added above the diagonal", [](SparseMatrix* a) { SetMatValue(a, 0, 2, 5.0); }, true},
        {"an element removed", [](SparseMatrix* a) { SetMatValue(a, 0, 1, 0.0); }, true},
        {"an empty first column", [](SparseMatrix* a) { ResetSparseMatrix(a); SetMatValue(a, 0, 1, 1.0); }, false},
    };
    for (const Case& c : cases) {
        MessageCapture capture;
        SparseMatrix* a = GetSparseMatrixPtr(3, 3, 1);
        SetMatValue(a, 0, 0, 4.0);
        SetMatValue(a, 0, 1, 1.0);
        SetMatValue(a, 1, 1, 3.0);
        SetMatValue(a, 1, 2, 1.0);
        SetMatValue(a, 2, 2, 2.0);
        int info = -1;
        // The empty-column case changes the matrix before factorising, so SparseLU must fail; the
        // other cases change it only after a successful factorisation.
        if (!c.factorises) c.change(a);
        SparseLU(a, &info);
        EXPECT_EQ(info == 0, c.factorises) << c.what;
        if (c.factorises) c.change(a);
        double b[3] = {5, 4, 2};
        SparseSolve(a, b);
        // Every component of b must become NaN, not just some.
        for (double v : b) EXPECT_TRUE(std::isnan(v)) << c.what;
        EXPECT_EQ(MessageCapture::text(), "\nSparseSolve: the matrix has no factorisation that describes it; no solution.\n")
            << c.what;
        FreeSparseMatrix(a);
    }

    // The changed matrix factorised afresh solves: [[4, 1, 0], [0, 3, 1],
    // [5, 0, 2]] x = (5, 4, 7) has x = (1, 1, 1) by hand.
    SparseMatrix* a = GetSparseMatrixPtr(3, 3, 1);
    for (auto [i, j, v] :
         {std::tuple{0, 0, 4.0}, {0, 1, 1.0}, {1, 1, 3.0}, {1, 2, 1.0}, {2, 2, 2.0}, {2, 0, 5.0}})
        SetMatValue(a, i, j, v);
    int info = -1;
    SparseLU(a, &info);
    ASSERT_EQ(info, 0);
    // Each row sums to its right-hand side: 4+1 = 5, 3+1 = 4, 5+2 = 7.
    double b[3] = {5, 4, 7};
    SparseSolve(a, b);
    for (double v : b) EXPECT_NEAR(v, 1.0, 1e-15);
    FreeSparseMatrix(a);
}

TEST(SparseMatrix, LUOnDenseStorageUsesTheDenseFactorisation) {
    SparseMatrix* a = GetSparseMatrixPtr(2, 2, 0);
    SetMatValue(a, 0, 0, 1);
    SetMatValue(a, 1, 0, 2);
    SetMatValue(a, 0, 1, 3);
    SetMatValue(a, 1, 1, 4);
    int info = -1;
    SparseLU(a, &info);
    EXPECT_EQ(info, 0);
    // Column 0 is (1, 2); the larger 2 in row 1 is chosen, recorded 1-based as 2.
    EXPECT_EQ(a->pivots[0], 2);  // 1-based, as the dense LU keeps them
    double b[2] = {5, 6};  // [[1,3],[2,4]] x = (5,6): x = (-1, 2) by hand
    SparseSolve(a, b);
    EXPECT_NEAR(b[0], -1.0, 1e-15);
    EXPECT_NEAR(b[1], 2.0, 1e-15);
    FreeSparseMatrix(a);

    // Two columns by three rows is not square, so SparseLU returns info -1.
    SparseMatrix* r = GetSparseMatrixPtr(2, 3, 1);
    SparseLU(r, &info);
    EXPECT_EQ(info, -1);  // not square
    FreeSparseMatrix(r);
}

TEST(SparseMatrix, ProductsAndNorm) {
    // A = [[1, 0, 2], [0, 3, 0], [4, 0, 5]]
    const std::vector<double> d = {1, 0, 4, 0, 3, 0, 2, 0, 5};
    SparseMatrix* a = sparseFromDense(3, d);
    const double x[3] = {1, 2, 3};
    // y starts at 7 so the checks show it is overwritten, not added to: row 0 gives 1*1 + 2*3 = 7
    // and row 2 gives 4*1 + 5*3 = 19.
    double y[3] = {7, 7, 7};
    EXPECT_EQ(SparseMatVectMultiply(a, x, y), 3);
    EXPECT_EQ(y[0], 7.0);  // 1 + 6
    EXPECT_EQ(y[1], 6.0);
    EXPECT_EQ(y[2], 19.0);  // 4 + 15

    // max_i w_i * sum_j |a_ij| / w_j with w = (1, 2, 4): rows 1+0.5=1.5, 2*1.5=3, 4*(4+1.25)=21
    const double w[3] = {1, 2, 4};
    EXPECT_EQ(MatrixNorm(a, w), 21.0);

    // C = I + A*A; A*A = [[9,0,12],[0,9,0],[24,0,33]] by hand
    SparseMatrix* c = GetSparseMatrixPtr(3, 3, 1);
    for (int i = 0; i < 3; ++i) SetMatValue(c, i, i, 1.0);
    SparseMatrix* dense = GetSparseMatrixPtr(3, 3, 0);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) SetMatValue(dense, i, j, d[std::size_t(j) * 3 + i]);
    // Adds the product of the dense copy of A and a into c, which starts as the identity.
    AddSparseMatrixProduct(dense, a, c);
    const double expect[9] = {10, 0, 24, 0, 10, 0, 12, 0, 34};
    double got[9];
    GetMatAsDense(c, got);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(got[k], expect[k]) << k;
    // Column 1 of C is (0, 10, 0), so one stored entry shows the product's zeros were not stored.
    EXPECT_EQ(c->colCount[1], 1);  // no zero entries stored

    {
        MessageCapture cap;
        sparse_compare(c, expect);
        EXPECT_EQ(cap.text(), "");
        double off[9];
        for (int k = 0; k < 9; ++k) off[k] = expect[k];
        off[4] = 11;
        off[1] = NAN;
        sparse_compare(c, off);
        // Two differing elements, one of them NaN, each give one line.
        EXPECT_EQ(cap.text(), "diff in the matrix\ndiff in the matrix\n");
    }
    FreeSparseMatrix(a);
    FreeSparseMatrix(c);
    FreeSparseMatrix(dense);
}

TEST(SparseMatrix, UseSparseIsDecidedOnceFromTheStateCount) {
    // The decision is process-wide: this is the only test that touches it.
    ZELSystem sys{};
    // With 41 states the first query decides 0; raising the counts to 60 afterwards leaves it at
    // 0.
    sys.nUnknowns = 41;
    sys.nExplicit = 41;
    SetGlobalSystem(&sys);
    EXPECT_EQ(getusesparse_(), 0);
    sys.nUnknowns = sys.nExplicit = 60;
    EXPECT_EQ(getusesparse_(), 0);  // kept for the process
    int two = 2, one = 1, zero = 0;
    // setusesparse_ returns its argument; 2 leaves the choice at 0, while 1 and 0 set it directly.
    EXPECT_EQ(setusesparse_(&two), 2);
    EXPECT_EQ(getusesparse_(), 0);
    setusesparse_(&one);
    EXPECT_EQ(getusesparse_(), 1);
    setusesparse_(&zero);
    EXPECT_EQ(getusesparse_(), 0);
    SetGlobalSystem(nullptr);
}

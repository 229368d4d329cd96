// Reduction of E x' = A x + B u to explicit form, dense and sparse, and the
// rebuilding of the output equations.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "la_testutil.h"
#include "linalg/la_implicit.h"
#include "test_dae_model.h"

extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
                       const int* ldb, int* info);

namespace {

using daetest::ExpectNear;
using daetest::MatrixOf;
using daetest::RowsOf;
using Values = std::vector<double>;

// One reduction: row-major inputs, the results row-major.
struct Reduction {
    int ok = 0, index = 0;
    Values A, B, B1, B2, B3, E;
    bool d1 = false, d2 = false, d3 = false;
    std::vector<int> perm;
};

Reduction Reduce(bool sparse, int n, const Values& E, const Values& A, const Values& B, int nB, int nC = 0) {
    SparseMatrix* e = MatrixOf(n, n, E, sparse);
    SparseMatrix* a = MatrixOf(n, n, A, sparse);
    SparseMatrix* b = nB > 0 ? MatrixOf(n, nB, B, sparse) : nullptr;
    SparseMatrix* c = nC > 0 ? GetSparseMatrixPtr(n, nC, sparse) : nullptr;
    SparseMatrix* d = nC > 0 && nB > 0 ? GetSparseMatrixPtr(nB, nC, sparse) : nullptr;
    SparseMatrix* f = nC > 0 ? GetSparseMatrixPtr(n, nC, sparse) : nullptr;
    SparseMatrix *b1 = nullptr, *b2 = nullptr, *b3 = nullptr, *d1 = nullptr, *d2 = nullptr, *d3 = nullptr;
    Reduction r;
    auto fn = sparse ? &AttemptSparseReduction : &AttemptReduction;
    r.ok = fn(&r.index, e, a, b, c, d, f, &b1, &b2, &b3, &d1, &d2, &d3);
    r.A = RowsOf(a);
    r.B = RowsOf(b);
    r.B1 = RowsOf(b1);
    r.B2 = RowsOf(b2);
    r.B3 = RowsOf(b3);
    r.E = RowsOf(e);
    r.d1 = d1;
    r.d2 = d2;
    r.d3 = d3;
    r.perm.assign(e->pivots, e->pivots + n);
    for (SparseMatrix* m : {e, a, b, c, d, f, b1, b2, b3, d1, d2, d3}) FreeSparseMatrix(m);
    return r;
}

// k copies of a square block on the diagonal, then `extra` on the diagonal of
// the last state when n is odd (row-major).
Values Blocks(const Values& block, int m, int copies, int n, double extra) {
    Values out(size_t(n) * size_t(n), 0.0);
    for (int c = 0; c < copies; ++c)
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j)
                out[size_t(c * m + i) * size_t(n) + size_t(c * m + j)] = block[size_t(i * m + j)];
    if (copies * m < n) out[size_t(n - 1) * size_t(n) + size_t(n - 1)] = extra;
    return out;
}
// Rows of an m-by-k block stacked `copies` times, then zero rows up to n.
Values Stack(const Values& rows, int m, int k, int copies, int n) {
    Values out(size_t(n) * size_t(k), 0.0);
    for (int c = 0; c < copies; ++c)
        for (size_t t = 0; t < size_t(m * k); ++t) out[size_t(c * m * k) + t] = rows[t];
    return out;
}

class Reduce_ : public ::testing::Test {
protected:
    void SetUp() override { zeltest::OpenSystem(&sys, 1, false); }
    void TearDown() override { zeltest::CloseSystem(&sys); }
    ZELSystem* sys = nullptr;
};

TEST_F(Reduce_, NonSingularEGivesIndexZeroAndTheInverseTimesAAndB) {
    std::mt19937_64 g(37);
    const int n = 5, nB = 2;
    // Column-major random matrices, turned row-major for the reduction.
    const Values Ec = randomMatrix(g, n, 0.6), Ac = randomMatrix(g, n, 0.6);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    Values E(25), A(25), B(10), rhs(35);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            E[size_t(i * n + j)] = Ec[size_t(j * n + i)];
            A[size_t(i * n + j)] = Ac[size_t(j * n + i)];
            rhs[size_t(j * n + i)] = A[size_t(i * n + j)];
        }
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < nB; ++k) {
            B[size_t(i * nB + k)] = val(g);
            rhs[size_t((n + k) * n + i)] = B[size_t(i * nB + k)];
        }
    // Reference: LAPACK dgesv on E [A B].
    Values lu = Ec;
    std::vector<int> ipiv(n);
    int info = 0, nrhs = n + nB;
    dgesv_(&n, &nrhs, lu.data(), &n, ipiv.data(), rhs.data(), &n, &info);
    ASSERT_EQ(info, 0);
    Values wantA(25), wantB(10);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) wantA[size_t(i * n + j)] = rhs[size_t(j * n + i)];
        for (int k = 0; k < nB; ++k) wantB[size_t(i * nB + k)] = rhs[size_t((n + k) * n + i)];
    }
    for (bool sparse : {false, true}) {
        const Reduction r = Reduce(sparse, n, E, A, B, nB);
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.index, 0);
        EXPECT_TRUE(r.B1.empty());
        ExpectNear(r.A, wantA, 1e-12, sparse ? "sparse A" : "dense A");
        ExpectNear(r.B, wantB, 1e-12, sparse ? "sparse B" : "dense B");
    }
    // 51 states: ten copies and one more state (E = 2, A = -1) beyond the dense limit.
    const int N = 51;
    const Values bigE = Blocks(E, n, 10, N, 2.0), bigA = Blocks(A, n, 10, N, -1.0);
    const Values bigB = Stack(B, n, nB, 10, N);
    for (bool sparse : {false, true}) {
        const Reduction r = Reduce(sparse, N, bigE, bigA, bigB, nB);
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.index, 0);
        ExpectNear(r.A, Blocks(wantA, n, 10, N, -0.5), 1e-12, "51-state A");
        ExpectNear(r.B, Stack(wantB, n, nB, 10, N), 1e-12, "51-state B");
    }
}

// Index-one systems with results derived by hand.
struct IndexOneCase {
    const char* name;
    Values E, A, B;
    Values wantA, wantB, wantB1;
};

TEST_F(Reduce_, SingularEIsDifferentiatedOnce) {
    const IndexOneCase cases[] = {
        // x1 algebraic: 0 = 2 x0 - 3 x1 + 0.7 u, differentiated: x1' = (2 x0' + 0.7 u') / 3.
        {"diag(1, 0)", {1, 0, 0, 0}, {-1, 0.5, 2, -3}, {1, 0.7},
         {-1, 0.5, -2.0 / 3.0, 1.0 / 3.0}, {1, 2.0 / 3.0}, {0, 0.7 / 3.0}},
        // E = 0: 0 = A x + B u, so x' = -A^-1 B u'; A^-1 = [[3, -1], [-1, 2]] / 5.
        {"E = 0", {0, 0, 0, 0}, {2, 1, 1, 3}, {1, 2}, {0, 0, 0, 0}, {0, 0}, {-0.2, -0.6}},
    };
    for (const auto& c : cases) {
        for (bool sparse : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (sparse ? " sparse" : " dense"));
            const Reduction r = Reduce(sparse, 2, c.E, c.A, c.B, 1);
            ASSERT_EQ(r.ok, 1);
            EXPECT_EQ(r.index, 1);
            ExpectNear(r.A, c.wantA, 1e-14, "A");
            ExpectNear(r.B, c.wantB, 1e-14, "B");
            ExpectNear(r.B1, c.wantB1, 1e-14, "B1");
            EXPECT_TRUE(r.B2.empty());
        }
        // 25 copies and one explicit state (51): the same blocks.
        for (bool sparse : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (sparse ? " sparse 51" : " dense 51"));
            const Reduction r =
                Reduce(sparse, 51, Blocks(c.E, 2, 25, 51, 1.0), Blocks(c.A, 2, 25, 51, -1.0), Stack(c.B, 2, 1, 25, 51), 1);
            ASSERT_EQ(r.ok, 1);
            EXPECT_EQ(r.index, 1);
            ExpectNear(r.A, Blocks(c.wantA, 2, 25, 51, -1.0), 1e-13, "A");
            ExpectNear(r.B1, Stack(c.wantB1, 2, 1, 25, 51), 1e-13, "B1");
        }
    }
}

// A chain of n states of index n: 0 = -x0 + u, x_{j-1}' = x_j.
void Chain(int n, Values& E, Values& A, Values& B) {
    E.assign(size_t(n * n), 0.0);
    A.assign(size_t(n * n), 0.0);
    B.assign(size_t(n), 0.0);
    A[0] = -1.0;
    B[0] = 1.0;
    for (int j = 1; j < n; ++j) {
        E[size_t(j * n + j - 1)] = 1.0;
        A[size_t(j * n + j)] = 1.0;
    }
}

TEST_F(Reduce_, IndexLimits) {
    const std::string limit = "\n\nUnable to complete linearization.\nWas not able to reduce implicit system.\n";
    struct Case {
        int n;
        bool inputs, outputs;
        int ok, index;
    } cases[] = {
        {3, true, true, 1, 3},    // B1..B3 and D1..D3
        {4, true, true, 0, 0},    // a fourth differentiation with inputs and outputs
        {6, false, true, 1, 6},   // no inputs: up to six
        {7, false, false, 0, 0},  // never seven
        {4, true, false, 0, 0},   // u'''' would be lost from B3
    };
    for (const auto& c : cases) {
        for (bool sparse : {false, true}) {
            SCOPED_TRACE("n " + std::to_string(c.n) + (c.inputs ? " inputs" : "") + (c.outputs ? " outputs" : "") +
                         (sparse ? " sparse" : " dense"));
            Values E, A, B;
            Chain(c.n, E, A, B);
            zeltest::ClearText();
            const Reduction r = Reduce(sparse, c.n, E, A, B, c.inputs ? 1 : 0, c.outputs ? 1 : 0);
            EXPECT_EQ(r.ok, c.ok);
            if (c.ok) {
                EXPECT_EQ(r.index, c.index);
                EXPECT_EQ(zeltest::ErrText(), "");
                EXPECT_EQ(!r.B3.empty(), c.inputs);
                EXPECT_EQ(r.d3, c.inputs && c.outputs);
            } else {
                EXPECT_EQ(zeltest::ErrText(), limit);
            }
        }
    }
}

TEST_F(Reduce_, AnAlgebraicRowWithOnlyInputTerms) {
    // 0 = u: the dense form sees only zero A values; the sparse one also moves
    // the input terms and climbs to the index limit.
    const Values E = {1, 0, 0, 0}, A = {-1, 0, 0, 0}, B = {0, 1};
    Reduction r = Reduce(false, 2, E, A, B, 1);
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(zeltest::ErrText(), "\n\nUnable to complete linearization.\n\n\nWas not able to reduce implicit system.\n");
    zeltest::ClearText();
    r = Reduce(true, 2, E, A, B, 1);
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(zeltest::ErrText(), "\n\nUnable to complete linearization.\nWas not able to reduce implicit system.\n");
}

TEST_F(Reduce_, PivotsAndExchanges) {
    const Values A = {1, 2, 3, 4}, B = {5, 6};
    for (bool sparse : {false, true}) {
        SCOPED_TRACE(sparse ? "sparse" : "dense");
        // Ties: the identity keeps everything in place.
        Reduction r = Reduce(sparse, 2, {1, 0, 0, 1}, A, B, 1);
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.perm, (std::vector<int>{0, 1}));
        EXPECT_EQ(r.A, A);
        EXPECT_EQ(r.B, B);
        // A row exchange: E = [[0, 1], [1, 0]] swaps the rows.
        r = Reduce(sparse, 2, {0, 1, 1, 0}, A, B, 1);
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.A, (Values{3, 4, 1, 2}));
        EXPECT_EQ(r.B, (Values{6, 5}));
        // A column exchange: E = [[0, 3], [1, 0]], E^-1 = [[0, 1], [1/3, 0]].
        r = Reduce(sparse, 2, {0, 3, 1, 0}, A, B, 1);
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.perm, (std::vector<int>{1, 0}));
        ExpectNear(r.A, {3, 4, 1.0 / 3.0, 2.0 / 3.0}, 1e-15, "A");
        ExpectNear(r.B, {6, 5.0 / 3.0}, 1e-15, "B");
    }
}

TEST_F(Reduce_, RowExchangesNeverTouchTheOutputMatrices) {
    for (bool sparse : {false, true}) {
        SCOPED_TRACE(sparse ? "sparse" : "dense");
        SparseMatrix* E = MatrixOf(2, 2, {0, 1, 1, 0}, sparse);
        SparseMatrix* A = MatrixOf(2, 2, {1, 2, 3, 4}, sparse);
        SparseMatrix* B = MatrixOf(2, 1, {5, 6}, sparse);
        SparseMatrix* C = MatrixOf(2, 2, {1, 2, 3, 4}, sparse);
        SparseMatrix* D = MatrixOf(2, 1, {5, 6}, sparse);
        SparseMatrix* F = MatrixOf(2, 2, {7, 8, 9, 10}, sparse);
        SparseMatrix *b1 = nullptr, *b2 = nullptr, *b3 = nullptr, *d1 = nullptr, *d2 = nullptr, *d3 = nullptr;
        int index = 0;
        auto fn = sparse ? &AttemptSparseReduction : &AttemptReduction;
        ASSERT_EQ(fn(&index, E, A, B, C, D, F, &b1, &b2, &b3, &d1, &d2, &d3), 1);
        EXPECT_EQ(RowsOf(C), (Values{1, 2, 3, 4}));
        EXPECT_EQ(RowsOf(D), (Values{5, 6}));
        EXPECT_EQ(RowsOf(F), (Values{7, 8, 9, 10}));
        for (SparseMatrix* m : {E, A, B, C, D, F}) FreeSparseMatrix(m);
    }
}

TEST_F(Reduce_, OutputsRebuiltFromTheReducedForm) {
    // C + F A, D + F B, D1 + F B1 by hand with F = [2, -1]:
    // F A = [2*1 - 3, 2*2 - 4] = [-1, 0]; F B = 2*5 - 6 = 4; F B1 = 2*0.5 - 0.25 = 0.75.
    for (bool sparse : {false, true}) {
        SCOPED_TRACE(sparse ? "sparse" : "dense");
        SparseMatrix* A = MatrixOf(2, 2, {1, 2, 3, 4}, sparse);
        SparseMatrix* B = MatrixOf(2, 1, {5, 6}, sparse);
        SparseMatrix* B1 = MatrixOf(2, 1, {0.5, 0.25}, sparse);
        SparseMatrix* C = MatrixOf(1, 2, {10, 20}, sparse);
        SparseMatrix* D = MatrixOf(1, 1, {1}, sparse);
        SparseMatrix* D1 = MatrixOf(1, 1, {0}, sparse);
        SparseMatrix* F = MatrixOf(1, 2, {2, -1}, sparse);
        (sparse ? &SparseReconstructCandD : &ReconstructCandD)(A, B, B1, nullptr, nullptr, C, D, D1, nullptr, nullptr,
                                                               F);
        EXPECT_EQ(RowsOf(C), (Values{9, 20}));
        EXPECT_EQ(RowsOf(D), (Values{5}));
        EXPECT_EQ(RowsOf(D1), (Values{0.75}));
        for (SparseMatrix* m : {A, B, B1, C, D, D1, F}) FreeSparseMatrix(m);
    }
}

}  // namespace

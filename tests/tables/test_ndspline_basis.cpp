// Basis matrices of the cubic N-dimensional splines, checked against the
// tensor-product rule and against the Hermite property they exist for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tables/ndspline_basis.h"

namespace {

// Derivative of order d (0 or 1) of t^k at t (0 or 1), by hand: t^k -> k t^(k-1).
double MonomialDerivative(int k, int d, int t) {
    if (d == 0) return (k == 0) ? 1.0 : (t == 1 ? 1.0 : 0.0);
    if (k == 0) return 0.0;
    return (k == 1 || t == 1) ? double(k) : 0.0;
}

}  // namespace

// The derivative sets of the patch data vector: by size, then lexicographic.
TEST(NDSplineBasis, DerivativeSetOrder) {
    const std::vector<uint32_t> expect3 = {0b000, 0b001, 0b010, 0b100, 0b011, 0b101, 0b110, 0b111};
    EXPECT_EQ(NDDerivativeSetOrder(3), expect3);
    // For 4 axes the pairs run {0,1} {0,2} {0,3} {1,2} {1,3} {2,3}.
    const auto s4 = NDDerivativeSetOrder(4);
    const std::vector<uint32_t> pairs(s4.begin() + 5, s4.begin() + 11);
    EXPECT_EQ(pairs, (std::vector<uint32_t>{0b0011, 0b0101, 0b1001, 0b0110, 0b1010, 0b1100}));
}

// One axis: the cubic Hermite basis by hand.  With the data (p0, p1, p0', p1')
// of p(t) = c0 + c1 t + c2 t^2 + c3 t^3 on [0, 1]: c0 = p0, c1 = p0',
// c2 = -3 p0 + 3 p1 - 2 p0' - p1', c3 = 2 p0 - 2 p1 + p0' + p1'.  That matrix
// has 10 non-zero entries, so the N-axis product has 10^N; within a column
// the rows are stored in increasing order.
TEST(NDSplineBasis, OneAxisIsTheHermiteBasisAndProductsKeepItsSparsity) {
    const double hermite[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {-3, 3, -2, -1}, {2, -2, 1, 1}};
    const NDBasisMatrix& one = NDBasisMatrixOf(1);
    ASSERT_EQ(one.size, 4);
    double dense[4][4] = {};
    for (int col = 0; col < 4; ++col)
        for (int e = one.start[col]; e < one.start[col + 1]; ++e) dense[one.rows[e]][col] = one.values[e];
    for (int k = 0; k < 4; ++k)
        for (int col = 0; col < 4; ++col) EXPECT_EQ(dense[k][col], hermite[k][col]) << k << ", " << col;
    long entries = 1;
    for (int dim = 1; dim <= 5; ++dim) {
        SCOPED_TRACE(dim);
        entries *= 10;
        const NDBasisMatrix& b = NDBasisMatrixOf(dim);
        ASSERT_EQ(b.size, 1 << (2 * dim));
        EXPECT_EQ(static_cast<long>(b.values.size()), entries);
        for (int col = 0; col < b.size; ++col)
            for (int e = b.start[col] + 1; e < b.start[col + 1]; ++e) EXPECT_LT(b.rows[e - 1], b.rows[e]);
    }
}

// The Hermite property: for a random polynomial of degree 3 in each of N
// variables on the unit cell, the data vector built from its values and
// mixed derivatives at the corners maps back to its own coefficients.
TEST(NDSplineBasis, MatricesReproducePolynomialCoefficients) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coef(-9, 9);
    for (int dim = 1; dim <= 5; ++dim) {
        SCOPED_TRACE(dim);
        const NDBasisMatrix& b = NDBasisMatrixOf(dim);
        const int size = b.size, corners = 1 << dim;
        std::vector<double> c(size);
        for (double& v : c) v = coef(rng);
        const auto sets = NDDerivativeSetOrder(dim);
        std::vector<double> data(size, 0.0), back(size);
        for (int j = 0; j < corners; ++j)
            for (int q = 0; q < corners; ++q) {
                double sum = 0.0;
                for (int k = 0; k < size; ++k) {
                    double term = c[k];
                    for (int a = 0; a < dim && term != 0.0; ++a)
                        term *= MonomialDerivative((k >> (2 * a)) & 3, (sets[j] >> a) & 1, (q >> a) & 1);
                    sum += term;
                }
                data[j * corners + q] = sum;
            }
        NDBasisMultiply(b, data.data(), back.data());
        EXPECT_EQ(back, c);
        // The 3- and 5-axis matrices under their own names do the same.
        if (dim == 3 || dim == 5) {
            std::fill(back.begin(), back.end(), 0.0);
            NDBasisMultiply(dim == 3 ? get_DA3_matrix() : get_DA5_matrix(), data.data(), back.data());
            EXPECT_EQ(back, c);
        }
    }
    EXPECT_THROW(NDBasisMatrixOf(6), std::out_of_range);
}

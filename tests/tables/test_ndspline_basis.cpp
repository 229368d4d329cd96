// Basis matrices of the cubic N-dimensional splines, checked against the
// tensor-product rule and against the Hermite property they exist for.
#include <gtest/gtest.h>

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

// Every stored entry equals the rule's product over the axes, every other
// entry of the rule is zero, and there are 10^N of them.
TEST(NDSplineBasis, MatricesFollowTheTensorRule) {
    for (int dim = 1; dim <= 5; ++dim) {
        SCOPED_TRACE(dim);
        const NDBasisMatrix& b = NDBasisMatrixOf(dim);
        const int size = 1 << (2 * dim), corners = 1 << dim;
        ASSERT_EQ(b.size, size);
        EXPECT_EQ(static_cast<long>(b.values.size()), std::lround(std::pow(10.0, dim)));
        const auto sets = NDDerivativeSetOrder(dim);
        std::vector<double> dense(size_t(size) * size, 0.0);
        for (int col = 0; col < size; ++col)
            for (int e = b.start[col]; e < b.start[col + 1]; ++e) {
                if (e > b.start[col]) {
                    EXPECT_LT(b.rows[e - 1], b.rows[e]);
                }
                dense[size_t(col) * size + b.rows[e]] = b.values[e];
            }
        for (int col = 0; col < size; ++col) {
            const uint32_t set = sets[col / corners];
            const int q = col % corners;
            for (int k = 0; k < size; ++k) {
                double v = 1.0;
                for (int a = 0; a < dim; ++a)
                    v *= NDHermiteA[(k >> (2 * a)) & 3][((q >> a) & 1) + 2 * ((set >> a) & 1)];
                ASSERT_EQ(dense[size_t(col) * size + k], v) << "row " << k << " column " << col;
            }
        }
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
    }
}

// The matrices are made once and shared.
TEST(NDSplineBasis, MatricesAreMadeOnce) {
    EXPECT_EQ(&get_DA3_matrix(), &NDBasisMatrixOf(3));
    EXPECT_EQ(&get_DA5_matrix(), &get_DA5_matrix());
    EXPECT_THROW(NDBasisMatrixOf(6), std::out_of_range);
}

// Basis matrices of the cubic N-dimensional splines, generated from the
// one-axis Hermite matrix by the tensor-product rule.
#include "tables/ndspline_basis.h"

#include <algorithm>
#include <stdexcept>

// Column c of a row picks the Hermite datum as corner bit + 2 * derivative bit, which is how
// BuildBasis indexes it with qa + 2 * sa; the rows are the powers of t on the unit interval.
const double NDHermiteA[4][4] = {
    {1.0, 0.0, 0.0, 0.0},     // c0 = u(0)
    {0.0, 0.0, 1.0, 0.0},     // c1 = h u'(0)
    {-3.0, 3.0, -2.0, -1.0},  // c2
    {2.0, -2.0, 1.0, 1.0},    // c3
};

// Returns all 2^dim axis masks, with the empty set first and the single axes next in axis order.
// For dim = 3 the result is 0, 1, 2, 4, 3, 5, 6, 7, so position j from 1 to dim holds 1 << (j -
// 1).
std::vector<uint32_t> NDDerivativeSetOrder(int dim) {
    std::vector<uint32_t> sets;
    const uint32_t all = 1u << dim;
    for (int size = 0; size <= dim; ++size) {
        std::vector<uint32_t> same;
        for (uint32_t s = 0; s < all; ++s)
            if (__builtin_popcount(s) == size) same.push_back(s);
        // Lexicographic order of the sorted axis lists: compare element by
        // element from the smallest axis.
        std::sort(same.begin(), same.end(), [dim](uint32_t a, uint32_t b) {
            for (int i = 0; i < dim; ++i) {
                bool ia = a & (1u << i), ib = b & (1u << i);
                if (ia != ib) return ia;   // the set holding the smaller axis first
            }
            return false;
        });
        sets.insert(sets.end(), same.begin(), same.end());
    }
    return sets;
}

static NDBasisMatrix BuildBasis(int dim) {
    NDBasisMatrix b;
    b.dim = dim;
    // There are 4^dim rows, four power coefficients per axis, and 4^dim columns, 2^dim derivative
    // sets times 2^dim corners.
    b.size = 1 << (2 * dim);
    const int corners = 1 << dim;
    const std::vector<uint32_t> sets = NDDerivativeSetOrder(dim);
    b.start.assign(b.size + 1, 0);
    for (int j = 0; j < corners; ++j) {          // derivative set position
        const uint32_t set = sets[j];
        for (int q = 0; q < corners; ++q) {      // corner
            // The column order matches the data vector built by NCubicSpline, where slot j *
            // corners + q holds the datum of set sets[j] at corner q.
            const int col = j * corners + q;
            for (int k = 0; k < b.size; ++k) {   // row: base-4 digits, first axis lowest
                double v = 1.0;
                // Each entry is the tensor product of one-axis factors, and the loop stops at the
                // first zero factor. Zero entries are never stored, and each column keeps its rows
                // ascending.
                for (int a = 0; a < dim && v != 0.0; ++a) {
                    const int ka = (k >> (2 * a)) & 3;
                    const int qa = (q >> a) & 1;
                    const int sa = (set >> a) & 1;
                    v *= NDHermiteA[ka][qa + 2 * sa];
                }
                if (v != 0.0) {
                    b.values.push_back(v);
                    b.rows.push_back(k);
                }
            }
            // start[0] stays 0 from the assign, so the entries of column col run from start[col]
            // up to start[col + 1].
            b.start[col + 1] = static_cast<int32_t>(b.values.size());
        }
    }
    return b;
}

// Each matrix is a function-local static, built on the first call and shared after that.
const NDBasisMatrix& get_DA1_matrix() { static const NDBasisMatrix m = BuildBasis(1); return m; }
const NDBasisMatrix& get_DA2_matrix() { static const NDBasisMatrix m = BuildBasis(2); return m; }
const NDBasisMatrix& get_DA3_matrix() { static const NDBasisMatrix m = BuildBasis(3); return m; }
const NDBasisMatrix& get_DA4_matrix() { static const NDBasisMatrix m = BuildBasis(4); return m; }
const NDBasisMatrix& get_DA5_matrix() { static const NDBasisMatrix m = BuildBasis(5); return m; }

const NDBasisMatrix& NDBasisMatrixOf(int dim) {
    switch (dim) {
        case 1: return get_DA1_matrix();
        case 2: return get_DA2_matrix();
        case 3: return get_DA3_matrix();
        case 4: return get_DA4_matrix();
        case 5: return get_DA5_matrix();
        default: throw std::out_of_range("basis matrix dimension");
    }
}

void NDBasisMultiply(const NDBasisMatrix& b, const double* x, double* y) {
    // y is cleared before x is read, so x and y must not overlap; each holds b.size values.
    std::fill(y, y + b.size, 0.0);
    for (int32_t j = 0; j < b.size; ++j) {
        const double xj = x[j];
        for (int32_t e = b.start[j]; e < b.start[j + 1]; ++e) y[b.rows[e]] += b.values[e] * xj;
    }
}

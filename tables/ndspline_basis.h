// Basis matrices of the cubic N-dimensional splines: for N = 1 to 5 axes, the
// 4^N x 4^N matrix that turns the Hermite data of one patch (corner values and
// mixed derivatives scaled by the cell widths) into the power-basis
// coefficients of the patch polynomial.
#pragma once

#include <cstdint>
#include <vector>

// Column-list sparse matrix: column j holds count[j] entries, its values and
// 0-based row indices at values[start[j]..] and rows[start[j]..], rows
// ascending.
struct NDBasisMatrix {
    int32_t dim = 0;                 // N
    int32_t size = 0;                // 4^N columns and rows
    std::vector<int32_t> start;      // [size + 1]
    std::vector<double> values;
    std::vector<int32_t> rows;
};

// The matrix of dimension N (1..5), made from the rule on first use and kept
// for the life of the process.
const NDBasisMatrix& get_DA1_matrix();
const NDBasisMatrix& get_DA2_matrix();
const NDBasisMatrix& get_DA3_matrix();
const NDBasisMatrix& get_DA4_matrix();
const NDBasisMatrix& get_DA5_matrix();
const NDBasisMatrix& NDBasisMatrixOf(int dim);

// y = B x: y[0..size-1] set to 0, then every stored entry (row r, value v) of
// column j adds v * x[j] to y[r], columns in order.
void NDBasisMultiply(const NDBasisMatrix& b, const double* x, double* y);

// The one-axis Hermite-to-power matrix A: A[k][c] is the coefficient of t^k
// contributed by the data item c of (u(0), u(1), h u'(0), h u'(1)).
extern const double NDHermiteA[4][4];

// The derivative sets of the patch data vector, in its order: by size, and
// lexicographically within a size.  Each set is a bit mask of axes.
std::vector<uint32_t> NDDerivativeSetOrder(int dim);

// Small CSR fixtures for the sparse-kernel tests: matrices are made from a
// dense column-major reference by a plain scan, so the dense array is the
// independent truth the kernels are compared against.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "solvers/sparsekit/sparsekit.h"

namespace sktest {

struct Csr {
    int32_t nrow = 0, ncol = 0;
    std::vector<double> a;
    std::vector<int32_t> ja, ia;
    int32_t nnz() const { return ia.back() - 1; }
};

// Dense column-major nrow x ncol.
struct Dense {
    int32_t nrow = 0, ncol = 0;
    std::vector<double> v;
    Dense(int32_t r, int32_t c) : nrow(r), ncol(c), v(static_cast<size_t>(r) * c, 0.0) {}
    double& operator()(int32_t i, int32_t j) { return v[(i - 1) + static_cast<size_t>(j - 1) * nrow]; }
    double operator()(int32_t i, int32_t j) const { return v[(i - 1) + static_cast<size_t>(j - 1) * nrow]; }
};

// Seeded random dense matrix with the given fill; entries in [-1, 1] away
// from 0.  dominant adds a diagonal larger than each row's magnitude sum.
inline Dense randomDense(int32_t nrow, int32_t ncol, double fill, uint32_t seed, bool dominant = false)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> val(0.1, 1.0), u(0.0, 1.0);
    Dense d(nrow, ncol);
    for (int32_t i = 1; i <= nrow; ++i) {
        double rowsum = 0.0;
        for (int32_t j = 1; j <= ncol; ++j)
            if (u(gen) < fill) {
                d(i, j) = u(gen) < 0.5 ? -val(gen) : val(gen);
                rowsum += std::abs(d(i, j));
            }
        if (dominant && i <= ncol) d(i, i) = rowsum + 1.0 + val(gen);
    }
    return d;
}

// CSR of the non-zero entries, rows sorted by column.
inline Csr toCsr(const Dense& d)
{
    Csr m;
    m.nrow = d.nrow;
    m.ncol = d.ncol;
    m.ia.push_back(1);
    for (int32_t i = 1; i <= d.nrow; ++i) {
        for (int32_t j = 1; j <= d.ncol; ++j)
            if (d(i, j) != 0.0) {
                m.a.push_back(d(i, j));
                m.ja.push_back(j);
            }
        m.ia.push_back(static_cast<int32_t>(m.a.size()) + 1);
    }
    return m;
}

// The same matrix with every row's entries in a shuffled order.
inline Csr shuffledRows(Csr m, uint32_t seed)
{
    std::mt19937 gen(seed);
    for (int32_t i = 1; i <= m.nrow; ++i) {
        const int32_t k1 = m.ia[i - 1] - 1, k2 = m.ia[i] - 1;
        for (int32_t k = k2 - 1; k > k1; --k) {
            const int32_t r = k1 + static_cast<int32_t>(gen() % static_cast<uint32_t>(k - k1 + 1));
            std::swap(m.a[k], m.a[r]);
            std::swap(m.ja[k], m.ja[r]);
        }
    }
    return m;
}

// Dense image of a CSR matrix by a plain scan (entries added, so a repeated
// column would show as a sum).
inline Dense toDense(const int32_t nrow, const int32_t ncol, const double* a, const int32_t* ja,
                     const int32_t* ia)
{
    Dense d(nrow, ncol);
    for (int32_t i = 1; i <= nrow; ++i)
        for (int32_t k = ia[i - 1]; k < ia[i]; ++k) d(i, ja[k - 1]) += a[k - 1];
    return d;
}
inline Dense toDense(const Csr& m) { return toDense(m.nrow, m.ncol, m.a.data(), m.ja.data(), m.ia.data()); }

inline std::vector<int32_t> randomPerm(int32_t n, uint32_t seed)
{
    std::vector<int32_t> p(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) p[j] = j + 1;
    std::mt19937 gen(seed);
    std::shuffle(p.begin(), p.end(), gen);
    return p;
}

}  // namespace sktest

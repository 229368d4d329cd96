// Matrix equilibration: scale factors from the row and column maxima, then
// rows, columns, both or neither scaled, recorded in the matrix so that each
// later solve scales its right-hand side (rows) and its solution (columns).
#include "linalg/equilibrate.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "linalg/sparsematrix.h"

namespace {

int scaling = 0;

// LAPACK's machine parameters: safe minimum and precision (eps * base).
constexpr double kSafeMin = DBL_MIN;
constexpr double kPrecision = DBL_EPSILON;
constexpr double kThresh = 0.1;

inline double maxOf(double a, double b) { return a < b ? b : a; }
inline double minOf(double a, double b) { return b < a ? b : a; }

// Turns the maxima of count rows or columns into scale factors and returns
// in *cnd the ratio of the smallest to the largest (DGEEQU steps 2 to 4); the
// largest goes to *largest when asked for.  A zero maximum stops at once with
// info = offset + its 1-based position.
void finishScales(int count, double* s, double* cnd, double* largest, int* info, int offset) {
    const double smlnum = kSafeMin, bignum = 1.0 / smlnum;
    double rcmin = bignum, rcmax = 0.0;
    for (int i = 0; i < count; ++i) {
        rcmax = maxOf(rcmax, s[i]);
        rcmin = minOf(rcmin, s[i]);
    }
    if (largest) *largest = rcmax;
    if (rcmin == 0.0) {
        for (int i = 0; i < count; ++i)
            if (s[i] == 0.0) {
                *info = offset + i + 1;
                return;
            }
    }
    for (int i = 0; i < count; ++i) s[i] = 1.0 / minOf(maxOf(s[i], smlnum), bignum);
    *cnd = maxOf(rcmin, smlnum) / minOf(rcmax, bignum);
}

// Rows: the largest entry of the matrix is kept; a zero row i gives info = i.
void finishRows(int m, double* r, double* rowcnd, double* amax, int* info) {
    finishScales(m, r, rowcnd, amax, info, 0);
}

// Columns: a zero column j gives info = m + j.
void finishCols(int m, int n, double* c, double* colcnd, int* info) {
    finishScales(n, c, colcnd, nullptr, info, m);
}

// The DLAQGE decision: 'N', 'C', 'R' or 'B'.
char decide(int m, int n, double rowcnd, double colcnd, double amax) {
    if (m < 1 || n < 1) return 'N';
    const double small = kSafeMin / kPrecision, large = 1.0 / small;
    if (rowcnd >= kThresh && amax >= small && amax <= large) return colcnd >= kThresh ? 'N' : 'C';
    return colcnd >= kThresh ? 'R' : 'B';
}

bool lsame(char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// Records the applied scaling in the matrix; returns the entries' result.
int record(SparseMatrix* a, char equed) {
    a->rowScaled = (lsame(equed, 'R') || lsame(equed, 'B')) ? 1 : 0;
    a->colScaled = (lsame(equed, 'C') || lsame(equed, 'B')) ? 1 : 0;
    return a->colScaled;
}

}  // namespace

extern "C" {

void SetMatrixEquilibration(int on) { scaling = on; }
int is_matrix_equilibration(void) { return scaling; }

int VectorScaling(int n, double* v, const double* s) {
    if (!scaling) return 0;
    if (n < 1 || !v || !s) return 1;
    for (int i = 0; i < n; ++i) v[i] = v[i] * s[i];
    return n;
}

// Negative sizes give info -1 (m) or -2 (n) and touch nothing.
void zel_dgeequ(int m, int n, const double* a, double* r, double* c, double* rowcnd, double* colcnd,
                double* amax, int* info) {
    *info = 0;
    if (m < 0) {
        *info = -1;
        return;
    }
    if (n < 0) {
        *info = -2;
        return;
    }
    if (m == 0 || n == 0) {
        *rowcnd = 1.0;
        *colcnd = 1.0;
        *amax = 0.0;
        return;
    }
    auto el = [&](int i, int j) { return std::fabs(a[std::size_t(j) * std::size_t(m) + std::size_t(i)]); };
    for (int i = 0; i < m; ++i) r[i] = 0.0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) r[i] = maxOf(r[i], el(i, j));
    finishRows(m, r, rowcnd, amax, info);
    if (*info) return;
    for (int j = 0; j < n; ++j) {
        c[j] = 0.0;
        for (int i = 0; i < m; ++i) c[j] = maxOf(c[j], el(i, j) * r[i]);
    }
    finishCols(m, n, c, colcnd, info);
}

void zel_dlaqge(int m, int n, double* a, const double* r, const double* c, double rowcnd, double colcnd,
                double amax, char* equed) {
    const char e = decide(m, n, rowcnd, colcnd, amax);
    *equed = e;
    if (e == 'N') return;
    for (int j = 0; j < n; ++j) {
        double* col = a + std::size_t(j) * std::size_t(m);
        for (int i = 0; i < m; ++i) {
            if (e == 'C')
                col[i] = c[j] * col[i];
            else if (e == 'R')
                col[i] = r[i] * col[i];
            else
                col[i] = (c[j] * r[i]) * col[i];
        }
    }
}

// A missing or dense matrix gives info -1.
void sparse_dgeequ(const SparseMatrix* a, double* r, double* c, double* rowcnd, double* colcnd, double* amax,
                   int* info) {
    *info = 0;
    if (!a || a->isSparse != 1) {
        *info = -1;
        return;
    }
    const int m = a->nRows, n = a->nCols;
    if (m <= 0 || n <= 0) {
        *rowcnd = 1.0;
        *colcnd = 1.0;
        *amax = 0.0;
        return;
    }
    for (int i = 0; i < m; ++i) r[i] = 0.0;
    for (int j = 0; j < n; ++j)
        for (int p = 0; p < a->colCount[j]; ++p) {
            const int i = a->colRows[j][p];
            r[i] = maxOf(r[i], std::fabs(a->colValues[j][p]));
        }
    finishRows(m, r, rowcnd, amax, info);
    if (*info) return;
    for (int j = 0; j < n; ++j) {
        c[j] = 0.0;
        for (int p = 0; p < a->colCount[j]; ++p)
            c[j] = maxOf(c[j], std::fabs(a->colValues[j][p]) * r[a->colRows[j][p]]);
    }
    finishCols(m, n, c, colcnd, info);
}

void sparse_dlaqge(SparseMatrix* a, const double* r, const double* c, double rowcnd, double colcnd, double amax,
                   char* equed) {
    if (!a || a->isSparse != 1) {
        *equed = 'N';
        return;
    }
    const char e = decide(a->nRows, a->nCols, rowcnd, colcnd, amax);
    *equed = e;
    if (e == 'N') return;
    for (int j = 0; j < a->nCols; ++j)
        for (int p = 0; p < a->colCount[j]; ++p) {
            double& v = a->colValues[j][p];
            const int i = a->colRows[j][p];
            if (e == 'C')
                v = c[j] * v;
            else if (e == 'R')
                v = r[i] * v;
            else
                v = (c[j] * r[i]) * v;
        }
}

// When no factors can be formed (a zero row or column) the matrix is left
// unscaled and both scaled flags are cleared, so that no later solve scales
// with the half-written factors.
int EquilibrateDenseMatrix(SparseMatrix* a) {
    if (!scaling) return 0;
    if (!a || a->isSparse) return 0;
    double rowcnd = 0.0, colcnd = 0.0, amax = 0.0;
    int info = 0;
    zel_dgeequ(a->nRows, a->nCols, a->dense, a->rowScale, a->colScale, &rowcnd, &colcnd, &amax, &info);
    if (info != 0) {
        a->rowScaled = a->colScaled = 0;
        return info;
    }
    char equed = 'N';
    zel_dlaqge(a->nRows, a->nCols, a->dense, a->rowScale, a->colScale, rowcnd, colcnd, amax, &equed);
    return record(a, equed);
}

int EquilibrateSparseMatrix(SparseMatrix* a) {
    if (!scaling) return 0;
    if (!a || a->isSparse != 1) return 0;
    double rowcnd = 0.0, colcnd = 0.0, amax = 0.0;
    int info = 0;
    sparse_dgeequ(a, a->rowScale, a->colScale, &rowcnd, &colcnd, &amax, &info);
    if (info != 0) {
        a->rowScaled = a->colScaled = 0;
        return info;
    }
    char equed = 'N';
    sparse_dlaqge(a, a->rowScale, a->colScale, rowcnd, colcnd, amax, &equed);
    return record(a, equed);
}

}  // extern "C"

// Rank of a square sparse matrix by elimination with partial pivoting that
// falls back to full pivoting, and sparse LU with the LINPACK estimate of the
// reciprocal condition number in the 1-norm.
#include <cmath>
#include <vector>

#include "linalg/la_implicit.h"
#include "linalg/lautil.h"
#include "linalg/sparsematrix.h"

namespace {

// Position of the entry of row `row` in column j, or -1.
int FindRow(const SparseMatrix* m, int j, int row) {
    // Stops at the first larger row index, so an entry is found only when column j keeps its row
    // indices in ascending order.
    for (int k = 0; k < m->colCount[j]; ++k) {
        if (m->colRows[j][k] == row) return k;
        if (m->colRows[j][k] > row) break;
    }
    return -1;
}

// U's diagonal of column k; a missing one counts as 0.
double Diagonal(const SparseMatrix* m, int k) {
    // A column with no stored entry in row k yields 0, and callers treat that 0 as a zero pivot.
    const int at = FindRow(m, k, k);
    return at < 0 ? 0.0 : m->colValues[k][at];
}

void Scale(std::vector<double>& z, double s) { zla::dscal(int(z.size()), s, z.data()); }

}  // namespace

extern "C" {

// Returns 0 for a null, non-sparse or non-square matrix. Otherwise it returns the number of
// columns eliminated before a zero pivot, working on M in place.
int SparseGetRank(SparseMatrix* M) {
    if (!M || !M->isSparse || M->nCols != M->nRows) return 0;
    const int n = M->nCols;
    // The pivot record is reset to the identity before the size check, so even an empty matrix
    // leaves it consistent.
    for (int v = 0; v < n; ++v) M->pivots[v] = v;
    if (n == 0) return 0;
    // Eliminates columns 0 to n-2 only; the last column has nothing below its diagonal, so its
    // contribution is decided by its diagonal after the loop.
    for (int i = 0; i + 1 < n; ++i) {
        int prow = i;
        bool full = true;
        // Partial pivoting among the stored entries from row i; a stored
        // exact zero is no pivot.
        int start = 0;
        while (start < M->colCount[i] && M->colRows[i][start] < i) ++start;
        // `start` is the first stored row at or below i. If none exists, the column offers no
        // partial pivot and `full` stays true.
        if (start < M->colCount[i]) {
            // Example: column rows {0, 2, 5} at i = 1 give start = 1 (row 2), so hasDiag is false.
            const bool hasDiag = M->colRows[i][start] == i;
            int best = start;
            double big = std::fabs(M->colValues[i][start]);
            for (int k = start + 1; k < M->colCount[i]; ++k)
                if (std::fabs(M->colValues[i][k]) > big) {
                    big = std::fabs(M->colValues[i][k]);
                    best = k;
                }
            // `big` is zero only when every candidate is a stored exact zero. In that case the
            // step falls through to full pivoting.
            if (big > 0.0) {
                full = false;
                prow = M->colRows[i][best];
                if (prow != i) {
                    // With a stored diagonal, only the two values trade places and the column's
                    // row order is unchanged. Without one, the structure must change, which
                    // SparseSwapRowsInColumn handles.
                    if (hasDiag) std::swap(M->colValues[i][start], M->colValues[i][best]);
                    else SparseSwapRowsInColumn(M, i, i, prow);
                }
            }
        }
        if (full) {
            double max = 0.0;
            DoSparseFullPivoting(i, &max, M, nullptr, nullptr, nullptr, nullptr, nullptr);
            // The `!(max > 0.0)` test also catches NaN. Returning i reports the i columns already
            // eliminated as the rank.
            if (!(max > 0.0)) return i;
            // After full pivoting the loop below reads row i directly instead of interchanging
            // rows in later columns.
            prow = i;
        }
        const int at = FindRow(M, i, i);
        const double pivot = M->colValues[i][at];
        // `below` counts the stored entries after the diagonal, which are the rows under i when
        // rows are ascending.
        const int below = M->colCount[i] - at - 1;
        // Turns the entries under the pivot into negated multipliers, so each column update is an
        // addition. Example: pivot 4 and entry 2 become -0.5.
        zla::dscal(below, -1.0 / pivot, M->colValues[i] + at + 1);
        for (int j = i + 1; j < n; ++j) {
            // For each later column, the same row interchange is applied, or the entry is read
            // directly. The value obtained is U's entry in row i of column j.
            const double v = prow != i ? SparseSwapRowsInColumn(M, j, i, prow) : GetMatValue(M, i, j);
            // Adds v times the multipliers into column j from row i+1 on; a zero v leaves the
            // column untouched.
            if (v != 0.0)
                AddSparseColumns(M->colValues[i] + at + 1, M->colRows[i] + at + 1, below, M, j, v, i + 1);
        }
    }
    // The last diagonal decides whether all n columns count.
    return Diagonal(M, n - 1) == 0.0 ? n - 1 : n;
}

void SparseLUCond(SparseMatrix* M, double* rcond, double* zOut, int* info) {
    double dummyR = 0.0;
    int dummyI = 0;
    // A null rcond or info is redirected to a local, so every later write can be unconditional.
    double& rc = rcond ? *rcond : dummyR;
    int& inf = info ? *info : dummyI;
    if (!M || !M->isSparse || M->nCols != M->nRows) {
        inf = -1;
        rc = 0.0;
        return;
    }
    const int n = M->nCols;
    // An empty matrix is still passed to SparseLU so that info is set, and the estimate is 0.
    if (n < 1) {
        SparseLU(M, &inf);
        rc = 0.0;
        return;
    }
    double anorm = 0.0;
    // Takes the 1-norm as the largest column sum of absolute values. It must be computed before
    // SparseLU overwrites M. Example: column sums 3 and 5 give 5.
    for (int j = 0; j < n; ++j) anorm = std::fmax(anorm, zla::dasum(M->colCount[j], M->colValues[j]));
    SparseLU(M, &inf);
    if (anorm == 0.0) {
        rc = 0.0;
        return;
    }
    // Interchanges of the steps the factorisation completed.
    const int done = inf > 0 ? inf - 1 : n;
    auto pivotOf = [&](int k) {
        const int l = M->pivots[k];
        // A recorded pivot outside [k, n), or one from a step beyond `done`, counts as no
        // interchange.
        return k < done && l >= k && l < n ? l : k;
    };
    // Rows above (U) and below (L) the diagonal of column k.
    auto forEach = [&](int k, bool lower, auto&& f) {
        for (int p = 0; p < M->colCount[k]; ++p) {
            const int r = M->colRows[k][p];
            if (lower ? r > k : r < k) f(r, M->colValues[k][p]);
        }
    };
    std::vector<double> z(size_t(n), 0.0);

    // trans(U) w = e, e chosen for growth
    double ek = 1.0;
    for (int k = 0; k < n; ++k) {
        // Gives e_k the sign opposite to z[k], so that |ek - z[k]| grows.
        if (z[k] != 0.0) ek = std::copysign(ek, -z[k]);
        const double ukk = Diagonal(M, k);
        // Rescales z and ek so that |ek - z[k]| does not exceed |ukk|. Example: ukk = 0.5 and ek -
        // z[k] = 2 give s = 0.25.
        if (std::fabs(ek - z[k]) > std::fabs(ukk)) {
            const double s = std::fabs(ukk) / std::fabs(ek - z[k]);
            Scale(z, s);
            ek = s * ek;
        }
        // Tries both +ek and -ek; s and sm add up the growth each candidate would cause in the
        // remaining z.
        double wk = ek - z[k], wkm = -ek - z[k];
        double s = std::fabs(wk), sm = std::fabs(wkm);
        if (ukk != 0.0) {
            wk /= ukk;
            wkm /= ukk;
        } else {
            // A zero diagonal makes both candidates 1 rather than dividing by zero.
            wk = 1.0;
            wkm = 1.0;
        }
        if (k + 1 < n) {
            // Row k of U is read densely, one GetMatValue per column, so the candidate that is not
            // chosen can be undone.
            std::vector<double> ukj(size_t(n), 0.0);
            for (int j = k + 1; j < n; ++j) {
                ukj[j] = GetMatValue(M, k, j);
                sm += std::fabs(z[j] + wkm * ukj[j]);
                z[j] += wk * ukj[j];
                s += std::fabs(z[j]);
            }
            // When -ek grows z more, adding t times the row switches z over to wkm.
            if (s < sm) {
                const double t = wkm - wk;
                wk = wkm;
                for (int j = k + 1; j < n; ++j) z[j] += t * ukj[j];
            }
        }
        z[k] = wk;
    }
    // Normalises w to 1-norm 1 so that later growth stays bounded.
    Scale(z, 1.0 / zla::dasum(n, z.data()));

    // trans(L) y = w
    for (int k = n - 1; k >= 0; --k) {
        if (k < n - 1) {
            double sum = 0.0;
            forEach(k, true, [&](int r, double l) { sum += l * z[r]; });
            z[k] += sum;
        }
        // Rescaling whenever |z[k]| exceeds 1 prevents overflow in the backward sweep.
        if (std::fabs(z[k]) > 1.0) Scale(z, 1.0 / std::fabs(z[k]));
        const int l = pivotOf(k);
        // The interchanges are applied in reverse step order, after each step's update.
        if (l != k) std::swap(z[l], z[k]);
    }
    Scale(z, 1.0 / zla::dasum(n, z.data()));
    // From here on, ynorm multiplies every scaling applied to z since y was normalised.
    double ynorm = 1.0;

    // L v = y
    for (int k = 0; k < n; ++k) {
        const int l = pivotOf(k);
        // The interchange comes before the update here, mirroring the transposed solve's order.
        const double t = z[l];
        if (l != k) {
            z[l] = z[k];
            z[k] = t;
        }
        // Adds t times each stored lower entry of column k.
        if (k < n - 1) forEach(k, true, [&](int r, double m) { z[r] += t * m; });
        if (std::fabs(z[k]) > 1.0) {
            const double s = 1.0 / std::fabs(z[k]);
            Scale(z, s);
            ynorm *= s;
        }
    }
    double s = 1.0 / zla::dasum(n, z.data());
    Scale(z, s);
    ynorm *= s;

    // U z = v
    for (int k = n - 1; k >= 0; --k) {
        const double ukk = Diagonal(M, k);
        // Scales z down when |z[k]| exceeds |ukk|, keeping the quotient at or below 1 in
        // magnitude.
        if (std::fabs(z[k]) > std::fabs(ukk)) {
            const double f = std::fabs(ukk) / std::fabs(z[k]);
            Scale(z, f);
            ynorm *= f;
        }
        // A zero diagonal sets the component to 1.
        z[k] = ukk != 0.0 ? z[k] / ukk : 1.0;
        const double t = -z[k];
        // Subtracts z[k] times the entries above the diagonal of column k.
        forEach(k, false, [&](int r, double u) { z[r] += t * u; });
    }
    s = 1.0 / zla::dasum(n, z.data());
    Scale(z, s);
    ynorm *= s;
    // With z at 1-norm 1, ynorm equals |y| / |A^-1 y| for the unscaled vectors. Dividing by the
    // 1-norm of A gives the reciprocal condition estimate.
    rc = ynorm / anorm;
    // Copies out the normalised z.
    if (zOut) std::copy(z.begin(), z.end(), zOut);
}

}  // extern "C"

// Dense-or-sparse runtime matrix: storage, element access, the column
// operations that sparse elimination is built on, sparse LU with partial
// pivoting and its solve, products, a weighted norm and the use-sparse switch.
#include "linalg/sparsematrix.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "linalg/denselu.h"
#include "linalg/lautil.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace {

// Process-wide state: the use-sparse decision and the scratch areas of the
// column routines (kept for the life of the process).
int use_sparse = -1;
// Reused across calls and only ever grown: expand* serve IncludeExpandedColumnToSparseMatrix, add*
// and sub* the two column merges, normSums MatrixNorm.
std::vector<double> expandVals, addVals, subVals, normSums;
std::vector<int> expandRows, addRows, subRows;

// Grows v to at least n elements, dropping its contents; the old buffer is released before the new
// one is requested, so the two never coexist. Allocation failure goes to MemoryError with the
// caller's tag.
template <class T>
void ensureScratch(std::vector<T>& v, std::size_t n, const char* tag) {
    if (v.size() >= n) return;
    try {
        std::vector<T>().swap(v);  // release first, then allocate anew
        v.resize(n);
    } catch (const std::bad_alloc&) {
        MemoryError(tag);
    }
}

bool isSparseMatrix(const SparseMatrix* a) { return a && a->isSparse == 1; }
bool validColumn(const SparseMatrix* a, int j) { return j >= 0 && j < a->nCols; }

// Gives column j room for at least `need` entries: its capacity becomes
// exactly `newCap` when `need` exceeds the present capacity.  The kept
// entries survive.  A failed reallocation is fatal with the caller's tag.
void growColumn(SparseMatrix* a, int j, int need, int newCap, const char* tag) {
    // Column arrays start null with capacity 0, and realloc of null allocates, so the first entry
    // of a column needs no special case.
    if (need <= a->colCapacity[j]) return;
    auto* v = static_cast<double*>(std::realloc(a->colValues[j], sizeof(double) * std::size_t(newCap)));
    if (!v) MemoryError(tag);
    a->colValues[j] = v;
    auto* r = static_cast<int*>(std::realloc(a->colRows[j], sizeof(int) * std::size_t(newCap)));
    if (!r) MemoryError(tag);
    a->colRows[j] = r;
    a->colCapacity[j] = newCap;
}

// Position of the first entry of column j whose row is >= row.
int lowerBound(const SparseMatrix* a, int j, int row) {
    // A linear scan that relies on rows being strictly increasing; rows {1, 4, 7} and row 5 give
    // 2, and a row past the last gives colCount.
    const int* rows = a->colRows[j];
    int n = a->colCount[j];
    int p = 0;
    while (p < n && rows[p] < row) ++p;
    return p;
}

enum class MergeKind { Add, Subtract };

// Entries of column j above row s stay where they are; from row s down, the column and the sparse
// vector (v, q), both sorted by row, are merged into scratch and written back. Example (Add, f =
// 2, s = 1): rows {0, 2, 5} values {1, 3, 4} with q {2, 3}, v {1, 1} become rows {0, 2, 3, 5}
// values {1, 5, 2, 4}. Subtract drops results that are exactly zero; Add keeps them.
void mergeColumn(MergeKind kind, const double* v, const int* q, int m, SparseMatrix* a, int j, double f, int s) {
    const char* tag = kind == MergeKind::Add ? "AddSparseColumns" : "SubtractSparseColumns";
    if (!isSparseMatrix(a) || !validColumn(a, j) || m < 0 || (m > 0 && (!v || !q))) return;
    std::vector<double>& outV = kind == MergeKind::Add ? addVals : subVals;
    std::vector<int>& outR = kind == MergeKind::Add ? addRows : subRows;
    const int cnt = a->colCount[j];
    // cnt + m bounds the merged length, since each step consumes at least one entry from one side.
    ensureScratch(outV, std::size_t(cnt) + std::size_t(m) + 1, tag);
    ensureScratch(outR, std::size_t(cnt) + std::size_t(m) + 1, tag);

    const double* cv = a->colValues[j];
    const int* cr = a->colRows[j];
    // p is both the number of untouched leading entries and where the merged tail is written.
    int ic = lowerBound(a, j, s);
    const int p = ic;
    int iv = 0;
    while (iv < m && q[iv] < s) ++iv;

    int kept = 0;
    auto keep = [&](int row, double val) {
        if (kind == MergeKind::Subtract && val == 0.0) return;  // NaN stays
        outV[kept] = val;
        outR[kept] = row;
        ++kept;
    };
    while (ic < cnt || iv < m) {
        if (iv >= m || (ic < cnt && cr[ic] < q[iv])) {
            keep(cr[ic], cv[ic]);
            ++ic;
        } else if (ic >= cnt || q[iv] < cr[ic]) {
            keep(q[iv], kind == MergeKind::Add ? f * v[iv] : DoSubtraction(0.0, v[iv] * f));
            ++iv;
        } else {
            keep(cr[ic], kind == MergeKind::Add ? cv[ic] + f * v[iv] : DoSubtraction(cv[ic], v[iv] * f));
            ++ic;
            ++iv;
        }
    }
    const int total = p + kept;
    // Ten extra slots let the next few merges avoid a reallocation; near INT_MAX the exact size is
    // asked for.
    growColumn(a, j, total, total > INT_MAX - 10 ? total : total + 10, tag);
    for (int t = 0; t < kept; ++t) {
        a->colValues[j][p + t] = outV[t];
        a->colRows[j][p + t] = outR[t];
    }
    a->colCount[j] = total;
}

}  // namespace

extern "C" {

// flag 1 builds empty column lists with null arrays and capacity 0; any other flag builds a zeroed
// dense nRows x nCols block. Non-positive sizes give null; an allocation failure ends in
// MemoryError after freeing what was built.
SparseMatrix* GetSparseMatrixPtr(int columns, int rows, int flag) {
    if (columns <= 0 || rows <= 0) return nullptr;
    const char* tag = "GetSparseMatrixPtr";
    const std::size_t c = std::size_t(columns), r = std::size_t(rows);
    if (flag != 1 && c > SIZE_MAX / sizeof(double) / r) MemoryError(tag);  // dense size not representable
    auto* a = static_cast<SparseMatrix*>(std::calloc(1, sizeof(SparseMatrix)));
    if (!a) MemoryError(tag);
    a->isSparse = flag == 1 ? 1 : 0;
    a->nCols = columns;
    a->nRows = rows;
    bool ok = true;
    if (a->isSparse) {
        a->colCount = static_cast<int*>(std::calloc(c, sizeof(int)));
        a->colCapacity = static_cast<int*>(std::calloc(c, sizeof(int)));
        a->diagPos = static_cast<int*>(std::calloc(c, sizeof(int)));
        a->factorCounts = static_cast<int*>(std::malloc(c * sizeof(int)));
        a->colValues = static_cast<double**>(std::calloc(c, sizeof(double*)));
        a->colRows = static_cast<int**>(std::calloc(c, sizeof(int*)));
        ok = a->colCount && a->colCapacity && a->diagPos && a->factorCounts && a->colValues && a->colRows;
        if (a->factorCounts)
            for (int j = 0; j < columns; ++j) a->factorCounts[j] = -1;  // never factorised
    } else {
        a->dense = static_cast<double*>(std::calloc(c * r, sizeof(double)));
        ok = a->dense != nullptr;
    }
    a->pivots = static_cast<int*>(std::calloc(c, sizeof(int)));
    a->rowScale = static_cast<double*>(std::calloc(r, sizeof(double)));
    a->colScale = static_cast<double*>(std::calloc(c, sizeof(double)));
    if (!ok || !a->pivots || !a->rowScale || !a->colScale) {
        FreeSparseMatrix(a);
        MemoryError(tag);
    }
    return a;
}

// Copes with a half-built matrix from GetSparseMatrixPtr: the column loops run only when the
// pointer arrays exist, and freeing null does nothing.
void FreeSparseMatrix(SparseMatrix* a) {
    if (!a) return;
    if (a->colValues)
        for (int j = 0; j < a->nCols; ++j) std::free(a->colValues[j]);
    if (a->colRows)
        for (int j = 0; j < a->nCols; ++j) std::free(a->colRows[j]);
    std::free(a->colValues);
    std::free(a->colRows);
    std::free(a->diagPos);
    std::free(a->factorCounts);
    std::free(a->colCount);
    std::free(a->colCapacity);
    std::free(a->dense);
    std::free(a->pivots);
    std::free(a->rowScale);
    std::free(a->colScale);
    std::free(a);
}

// Sparse columns keep their storage and capacity, only their counts drop to zero; pivots, scales
// and the factorisation record are left untouched.
void ResetSparseMatrix(SparseMatrix* a) {
    if (!a) return;
    if (a->isSparse) {
        for (int j = 0; j < a->nCols; ++j) a->colCount[j] = 0;
    } else {
        const std::size_t n = std::size_t(a->nRows) * std::size_t(a->nCols);
        for (std::size_t i = 0; i < n; ++i) a->dense[i] = 0.0;
    }
}

// A read outside the matrix (or of no matrix) gives NaN rather than a value
// that could pass for an element.
double GetMatValue(const SparseMatrix* a, int i, int j) {
    if (!a || i < 0 || i >= a->nRows || j < 0 || j >= a->nCols) return NAN;
    if (!a->isSparse) return a->dense[std::size_t(j) * std::size_t(a->nRows) + std::size_t(i)];
    const int* rows = a->colRows[j];
    for (int p = 0; p < a->colCount[j]; ++p) {
        if (rows[p] == i) return a->colValues[j][p];
        // Rows are sorted, so passing row i proves there is no stored entry and the element is
        // zero.
        if (rows[p] > i) break;
    }
    return 0.0;
}

// A write outside the matrix is ignored.
void SetMatValue(SparseMatrix* a, int i, int j, double v) {
    if (!a || i < 0 || i >= a->nRows || j < 0 || j >= a->nCols) return;
    if (!a->isSparse) {
        a->dense[std::size_t(j) * std::size_t(a->nRows) + std::size_t(i)] = v;
        return;
    }
    const int p = lowerBound(a, j, i);
    const int cnt = a->colCount[j];
    const bool present = p < cnt && a->colRows[j][p] == i;
    // Nonzero values, NaN included, are stored; a zero deletes an existing entry so the column
    // holds no explicit zeros.
    if (v != 0.0 || std::isnan(v)) {
        if (present) {
            a->colValues[j][p] = v;
            return;
        }
        // Capacity grows by exactly one here, so each new entry reallocates; the entries from p on
        // shift up one slot to keep rows sorted.
        growColumn(a, j, cnt + 1, cnt + 1, "SetMatValue");
        double* vals = a->colValues[j];
        int* rows = a->colRows[j];
        for (int t = cnt; t > p; --t) {
            vals[t] = vals[t - 1];
            rows[t] = rows[t - 1];
        }
        vals[p] = v;
        rows[p] = i;
        a->colCount[j] = cnt + 1;
    } else if (present) {
        double* vals = a->colValues[j];
        int* rows = a->colRows[j];
        for (int t = p; t < cnt - 1; ++t) {
            vals[t] = vals[t + 1];
            rows[t] = rows[t + 1];
        }
        a->colCount[j] = cnt - 1;
    }
}

// dest must hold nRows * nCols doubles, filled column-major like the dense layout.
void GetMatAsDense(const SparseMatrix* a, double* dest) {
    if (!a || !dest) return;
    const std::size_t n = std::size_t(a->nRows) * std::size_t(a->nCols);
    if (!a->isSparse) {
        for (std::size_t t = 0; t < n; ++t) dest[t] = a->dense[t];
        return;
    }
    for (std::size_t t = 0; t < n; ++t) dest[t] = 0.0;
    for (int j = 0; j < a->nCols; ++j)
        for (int p = 0; p < a->colCount[j]; ++p)
            dest[std::size_t(j) * std::size_t(a->nRows) + std::size_t(a->colRows[j][p])] = a->colValues[j][p];
}

// Replaces column j with the nonzero (or NaN) entries of the dense column x, which must hold nRows
// values. Capacity is twice the count to leave room for fill-in from later merges; an all-zero x
// empties the column but keeps its arrays.
void IncludeExpandedColumnToSparseMatrix(SparseMatrix* a, const double* x, int j) {
    if (!isSparseMatrix(a) || !x || !validColumn(a, j)) return;
    const char* tag = "IncludeExpandedColumnToSparseMatrix";
    ensureScratch(expandVals, std::size_t(a->nRows), tag);
    ensureScratch(expandRows, std::size_t(a->nRows), tag);
    int n = 0;
    for (int i = 0; i < a->nRows; ++i) {
        if (x[i] != 0.0 || std::isnan(x[i])) {
            expandVals[n] = x[i];
            expandRows[n] = i;
            ++n;
        }
    }
    a->colCount[j] = n;
    if (n == 0) return;
    growColumn(a, j, n, n > INT_MAX / 2 ? n : 2 * n, tag);
    for (int t = 0; t < n; ++t) {
        a->colValues[j][t] = expandVals[t];
        a->colRows[j][t] = expandRows[t];
    }
}

void AddSparseColumns(const double* v, const int* q, int m, SparseMatrix* a, int j, double f, int s) {
    mergeColumn(MergeKind::Add, v, q, m, a, j, f, s);
}

void SubtractSparseColumns(const double* v, const int* q, int m, SparseMatrix* a, int j, double f, int s) {
    mergeColumn(MergeKind::Subtract, v, q, m, a, j, f, s);
}

// Interchanges the entries of rows ra and rb in column j, keeping the row order, and returns the
// value that ends up in row ra. Example: rows {1, 3, 6} values {p, q, r}, swapping rows 0 and 3:
// row 0 is absent and row 3 present, so q moves to the front as row 0, giving rows {0, 1, 6}
// values {q, p, r} and returning q.
double SparseSwapRowsInColumn(SparseMatrix* a, int j, int ra, int rb) {
    if (!isSparseMatrix(a) || !validColumn(a, j)) return 0.0;
    if (ra == rb) return GetMatValue(a, ra, j);
    if (ra > rb) {
        // same interchange with the rows in order; report the first argument's row
        SparseSwapRowsInColumn(a, j, rb, ra);
        return GetMatValue(a, ra, j);
    }
    const int cnt = a->colCount[j];
    if (cnt == 0) return 0.0;
    double* vals = a->colValues[j];
    int* rows = a->colRows[j];
    const int pa = lowerBound(a, j, ra);
    const bool hasA = pa < cnt && rows[pa] == ra;
    int pb = pa;
    while (pb < cnt && rows[pb] < rb) ++pb;
    const bool hasB = pb < cnt && rows[pb] == rb;
    if (hasA && hasB) {
        double t = vals[pa];
        vals[pa] = vals[pb];
        vals[pb] = t;
        return vals[pa];
    }
    if (hasB) {
        const double moved = vals[pb];
        for (int t = pb; t > pa; --t) {
            vals[t] = vals[t - 1];
            rows[t] = rows[t - 1];
        }
        vals[pa] = moved;
        rows[pa] = ra;
        return moved;
    }
    // Only ra is stored: its value slides down past the entries with rows below rb and is
    // relabelled rb; row ra is now empty, so 0 is returned.
    if (hasA) {
        const double moved = vals[pa];
        int t = pa;
        while (t + 1 < cnt && rows[t + 1] < rb) {
            vals[t] = vals[t + 1];
            rows[t] = rows[t + 1];
            ++t;
        }
        vals[t] = moved;
        rows[t] = rb;
        return 0.0;
    }
    return 0.0;
}

// Right-looking, column-oriented LU with partial pivoting in the LINPACK
// layout (negated multipliers below the diagonal), 0-based pivot rows.  A dense
// matrix is factorised by the dense LU instead (1-based pivots); a missing or
// non-square matrix gives info = -1.
void SparseLU(SparseMatrix* a, int* info) {
    int dummy = 0;
    int& inf = info ? *info : dummy;
    if (!a || a->nRows != a->nCols) {
        inf = -1;
        return;
    }
    int n = a->nCols;
    if (!a->isSparse) {
        dgefa(a->dense, &n, a->pivots, &inf);
        return;
    }
    inf = 0;
    // The factors are usable only once the whole factorisation succeeded; the
    // column sizes it leaves let a solve notice entries added or removed since.
    for (int j = 0; j < n; ++j) a->factorCounts[j] = -1;
    auto factorised = [a, n] {
        for (int j = 0; j < n; ++j) a->factorCounts[j] = a->colCount[j];
    };
    // A 1 x 1 matrix needs no elimination; it is singular only if its single element is zero.
    if (n == 1) {
        a->pivots[0] = 0;
        a->diagPos[0] = 0;
        if (GetMatValue(a, 0, 0) == 0.0) inf = 1;
        else factorised();
        return;
    }
    for (int k = 0; k < n - 1; ++k) {
        const int cnt = a->colCount[k];
        // No entry on or below the diagonal means a zero pivot column; info names the column
        // 1-based.
        if (cnt == 0) {
            inf = k + 1;
            return;
        }
        const int cand = lowerBound(a, k, k);
        if (cand >= cnt) {
            inf = k + 1;
            return;
        }
        const bool hasDiag = a->colRows[k][cand] == k;
        // After the interchange below, the pivot sits at position cand in row k whether or not row
        // k was stored: SparseSwapRowsInColumn moves row l's entry into that slot.
        a->diagPos[k] = cand;
        int chosen = cand;
        double big = std::fabs(a->colValues[k][cand]);
        for (int p = cand + 1; p < cnt; ++p) {
            double m = std::fabs(a->colValues[k][p]);
            if (m > big) {
                big = m;
                chosen = p;
            }
        }
        const int l = a->colRows[k][chosen];
        a->pivots[k] = l;
        if (big == 0.0) {
            inf = k + 1;
            return;
        }
        if (l != k) {
            if (hasDiag) {
                double t = a->colValues[k][cand];
                a->colValues[k][cand] = a->colValues[k][chosen];
                a->colValues[k][chosen] = t;
            } else {
                SparseSwapRowsInColumn(a, k, k, l);
            }
        }
        // Entries below the pivot become the negated multipliers -a(i,k)/a(k,k), so the updates
        // below add rather than subtract.
        const double t = -1.0 / a->colValues[k][cand];
        zla::dscal(cnt - cand - 1, t, a->colValues[k] + cand + 1);
        for (int j = k + 1; j < n; ++j) {
            // Each later column gets the same row interchange, and e is its element now in row k;
            // adding e times column k's multipliers from row k + 1 down eliminates below the
            // diagonal. Columns where e is zero need no update.
            const double e = l == k ? GetMatValue(a, k, j) : SparseSwapRowsInColumn(a, j, k, l);
            if (e != 0.0 || std::isnan(e))
                AddSparseColumns(a->colValues[k], a->colRows[k], a->colCount[k], a, j, e, k + 1);
        }
    }
    // The last column has no elimination step; its diagonal element is the last pivot, and being
    // the highest row it is the column's last stored entry, hence diagPos = count - 1.
    if (GetMatValue(a, n - 1, n - 1) == 0.0) {
        inf = n;
        return;
    }
    a->pivots[n - 1] = n - 1;
    a->diagPos[n - 1] = a->colCount[n - 1] - 1;
    factorised();
}

void SparseSolve(SparseMatrix* a, double* b) {
    if (!a || !b || a->nRows != a->nCols) return;
    int n = a->nCols;
    if (!a->isSparse) {
        dgesl(a->dense, &n, a->pivots, b);
        return;
    }
    // Factors that no longer describe the matrix (a failed factorisation, or
    // entries added or removed since, above or below the diagonal) cannot be
    // used: the solution becomes NaN.
    for (int k = 0; k < n; ++k) {
        const int d = a->diagPos[k];
        // Each column must still have the size recorded at factorisation, a pivot row between k
        // and n - 1, and a row-k entry at diagPos.
        if (a->factorCounts[k] != a->colCount[k] || a->pivots[k] < k || a->pivots[k] >= n || d < 0 ||
            d >= a->colCount[k] || a->colRows[k][d] != k) {
            zelfprintf(stderr, "\nSparseSolve: the matrix has no factorisation that describes it; no solution.\n");
            for (int i = 0; i < n; ++i) b[i] = NAN;
            return;
        }
    }
    // Forward pass: apply interchange k to b, then add the stored negated multipliers times the
    // pivot-row value to the rows below.
    for (int k = 0; k + 1 < n; ++k) {
        const int l = a->pivots[k];
        const double t = b[l];
        if (l != k) {
            b[l] = b[k];
            b[k] = t;
        }
        for (int p = a->diagPos[k] + 1; p < a->colCount[k]; ++p) b[a->colRows[k][p]] += t * a->colValues[k][p];
    }
    // Backward pass with U, whose column k is the entries before diagPos plus the diagonal: divide
    // by the pivot, then remove column k's contribution from the rows above.
    for (int k = n - 1; k >= 0; --k) {
        const int d = a->diagPos[k];
        b[k] = b[k] / a->colValues[k][d];
        const double t = -b[k];
        for (int p = 0; p < d; ++p) b[a->colRows[k][p]] += t * a->colValues[k][p];
    }
}

// y = A x with y sized nCols; y is zeroed first, so a matrix with more rows than columns leaves
// zeros and returns 0; otherwise nCols is returned.
int SparseMatVectMultiply(SparseMatrix* a, const double* x, double* y) {
    if (!a || !x || !y) return 0;
    const int c = a->nCols;
    for (int i = 0; i < c; ++i) y[i] = 0.0;
    if (a->nRows > c) return 0;  // y holds only nCols entries
    for (int i = 0; i < c; ++i) {
        if (a->isSparse) {
            for (int p = 0; p < a->colCount[i]; ++p) y[a->colRows[i][p]] += x[i] * a->colValues[i][p];
        } else {
            const double* col = a->dense + std::size_t(i) * std::size_t(a->nRows);
            for (int r = 0; r < a->nRows; ++r) y[r] += x[i] * col[r];
        }
    }
    return c;
}

// Weighted infinity norm: the largest over rows i of w[i] * sum over j of |a(i, j)| / w[j].
// Example: w {1, 2}, rows (1, 2) and (3, 4): row sums 1 + 2/2 = 2 and 3 + 4/2 = 5, weighted 2 and
// 10, so 10.
double MatrixNorm(SparseMatrix* a, const double* w) {
    if (!a || !w || a->nRows > a->nCols) return 0.0;  // w doubles as row weights
    ensureScratch(normSums, std::size_t(a->nRows), "MatrixNorm");
    for (int i = 0; i < a->nRows; ++i) normSums[i] = 0.0;
    for (int j = 0; j < a->nCols; ++j) {
        const double inv = 1.0 / w[j];
        if (a->isSparse) {
            for (int p = 0; p < a->colCount[j]; ++p) normSums[a->colRows[j][p]] += inv * std::fabs(a->colValues[j][p]);
        } else {
            const double* col = a->dense + std::size_t(j) * std::size_t(a->nRows);
            for (int i = 0; i < a->nRows; ++i) normSums[i] += inv * std::fabs(col[i]);
        }
    }
    double best = 0.0;
    for (int i = 0; i < a->nRows; ++i) {
        double s = normSums[i] * w[i];
        if (s > best) best = s;
    }
    return best;
}

// C := C + A*B with B sparse; mismatched shapes leave C unchanged.
void AddSparseMatrixProduct(const SparseMatrix* a, const SparseMatrix* b, SparseMatrix* c) {
    if (!a || !isSparseMatrix(b) || !c) return;
    if (a->nCols != b->nRows || c->nRows != a->nRows || c->nCols != b->nCols) return;
    // Each element of C reads column i of B's stored entries against row j of A; SetMatValue drops
    // the element when the new total is zero.
    for (int i = 0; i < b->nCols; ++i) {
        for (int j = 0; j < a->nRows; ++j) {
            double sum = 0.0;
            for (int p = 0; p < b->colCount[i]; ++p) sum += b->colValues[i][p] * GetMatValue(a, j, b->colRows[i][p]);
            SetMatValue(c, j, i, GetMatValue(c, j, i) + sum);
        }
    }
}

// 1 only for a sparse matrix whose every column has strictly increasing rows; a dense matrix gives
// 0.
int sparse_check(const SparseMatrix* a) {
    if (!isSparseMatrix(a)) return 0;
    for (int j = 0; j < a->nCols; ++j)
        for (int p = 1; p < a->colCount[j]; ++p)
            if (a->colRows[j][p] <= a->colRows[j][p - 1]) return 0;
    return 1;
}

void sparse_compare(const SparseMatrix* a, const double* dense) {
    if (!a || !dense) return;
    const int n = a->nCols;
    // dense is read column-major with leading dimension nCols; the negated comparison reports any
    // NaN element as a difference.
    for (int i = 0; i < n && i < a->nRows; ++i)
        for (int j = 0; j < n; ++j)
            if (!(GetMatValue(a, i, j) == dense[std::size_t(j) * std::size_t(n) + std::size_t(i)]))
                zelfprintf(stderr, "diff in the matrix\n");
}

int setusesparse_(int* value) {
    if (!value) return 0;
    // Only 0 and 1 are stored; any other value is returned without effect.
    if (*value == 0 || *value == 1) use_sparse = *value;
    return *value;
}

int getusesparse_(void) {
    // Decided once, on the first query unless set before: sparse when GetNumStates() exceeds 50.
    // Later calls return the stored choice.
    if (use_sparse == -1) use_sparse = GetNumStates() > 50 ? 1 : 0;
    return use_sparse;
}

}  // extern "C"

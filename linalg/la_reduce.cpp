// Reduction of E x' = A x + B u to explicit form by Gaussian elimination with
// full pivoting on E, differentiating the algebraic rows while E is singular
// (dense and sparse forms), and the rebuilding of the output equations.
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "linalg/la_implicit.h"
#include "linalg/lautil.h"
#include "linalg/sparsematrix.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"

namespace {

// Element access for either kind of matrix.
inline double Get(const SparseMatrix* m, int i, int j) {
    // Dense matrices are stored column by column, so entry (i, j) sits at j * nRows + i; sparse
    // ones go through GetMatValue.
    return m->isSparse ? GetMatValue(m, i, j) : m->dense[size_t(j) * size_t(m->nRows) + size_t(i)];
}
inline void Set(SparseMatrix* m, int i, int j, double v) {
    if (m->isSparse) SetMatValue(m, i, j, v);
    else m->dense[size_t(j) * size_t(m->nRows) + size_t(i)] = v;
}

// Does nothing for a null matrix, so callers can pass B or B1..B3 whether or not they exist; every
// column of rows a and b is exchanged.
void SwapRows(SparseMatrix* m, int a, int b) {
    if (!m) return;
    for (int j = 0; j < m->nCols; ++j) {
        const double t = Get(m, a, j);
        Set(m, a, j, Get(m, b, j));
        Set(m, b, j, t);
    }
}

void FailIndexLimit() {
    zelfprintf(stderr, "\n\nUnable to complete linearization.\n");
    zelfprintf(stderr, "Was not able to reduce implicit system.\n");
}

// Same message as FailIndexLimit with two more blank lines; it is used when differentiating the
// algebraic rows brings in no new terms.
void FailAllZero() {
    zelfprintf(stderr, "\n\nUnable to complete linearization.\n");
    zelfprintf(stderr, "\n\nWas not able to reduce implicit system.\n");
}

// The checks and matrices of one differentiation: the raised index within
// its limits, and B1..B3, D1..D3 made at the first, second and third.
bool StartDifferentiation(int* index, int n, int nB, int nC, bool sparse, SparseMatrix** Bk[3],
                          SparseMatrix** Dk[3]) {
    *index += 1;
    // The index counts differentiations: a seventh always fails, and a fourth fails once the
    // system has both inputs and outputs. With inputs but no outputs, differentiations four to six
    // are allowed, subject to WouldLoseInputTerms.
    if (*index >= 7 || (*index >= 4 && nC > 0 && nB > 0)) {
        FailIndexLimit();
        return false;
    }
    // Each raise up to three needs the caller's pointer for that order (B1 at index 1, B2 at 2, B3
    // at 3). A matrix already there is reused, otherwise one is made; D1..D3 are made only when
    // there are outputs.
    if (*index <= 3 && nB > 0) {
        SparseMatrix** b = Bk[*index - 1];
        if (!b) return false;
        if (!*b && !(*b = GetSparseMatrixPtr(nB, n, sparse ? 1 : 0))) return false;
        if (nC > 0) {
            SparseMatrix** d = Dk[*index - 1];
            if (!d) return false;
            if (!*d && !(*d = GetSparseMatrixPtr(nB, nC, sparse ? 1 : 0))) return false;
        }
    }
    return true;
}

// From the fourth differentiation on, the shift of the input terms ends at
// B3: what B3 holds in the differentiated rows (from row i) would be lost.
bool WouldLoseInputTerms(const SparseMatrix* B3, int i) {
    // A null B3 (no inputs) never blocks the differentiation.
    if (!B3) return false;
    for (int j = 0; j < B3->nCols; ++j)
        for (int r = i; r < B3->nRows; ++r)
            if (Get(B3, r, j) != 0.0) return true;
    return false;
}

// Row v of every given matrix takes the former row perm[v].
void ReorderRows(SparseMatrix* E, SparseMatrix* const* ms, int count) {
    // Null entries are skipped; the permutation used is the one held in E's pivots.
    for (int k = 0; k < count; ++k)
        if (ms[k]) SparseInterchangeRows(E, ms[k]);
}

// What both reductions start from: the sizes, the column permutation (set to
// the identity on the first call) and the caller's input-derivative pointers.
struct Setup {
    int n = 0, nB = 0, nC = 0;
    // Aliases E->pivots: after each column exchange, perm[v] is the column of E that now holds
    // variable v.
    int* perm = nullptr;
    // These hold the caller's pointers, not the matrices, so StartDifferentiation can create
    // B1..B3 and D1..D3 in place; bk(k) yields null while a matrix is not yet made.
    SparseMatrix** Bk[3] = {};
    SparseMatrix** Dk[3] = {};
    SparseMatrix* bk(int k) const { return Bk[k] ? *Bk[k] : nullptr; }
};

bool Prepare(Setup& s, bool sparse, const int* index, SparseMatrix* E, SparseMatrix* A, SparseMatrix* B,
             SparseMatrix* C, SparseMatrix** B1, SparseMatrix** B2, SparseMatrix** B3, SparseMatrix** D1,
             SparseMatrix** D2, SparseMatrix** D3) {
    // E must be square, A must match it, and B, when given, must have E's row count; C's columns
    // are not checked here.
    if (!index || !E || !A || E->nCols != E->nRows || A->nCols != E->nCols || A->nRows != E->nRows ||
        (B && B->nRows != E->nRows))
        return false;
    if (sparse && (!E->isSparse || !A->isSparse || (B && !B->isSparse))) return false;
    s.n = E->nCols;
    s.nB = B ? B->nCols : 0;
    s.nC = C ? C->nRows : 0;
    s.perm = E->pivots;
    // The permutation is reset only while no differentiation has been done, so the restarted
    // sparse call keeps the column order already reached.
    if (*index == 0)
        for (int v = 0; v < s.n; ++v) s.perm[v] = v;
    s.Bk[0] = B1;
    s.Bk[1] = B2;
    s.Bk[2] = B3;
    s.Dk[0] = D1;
    s.Dk[1] = D2;
    s.Dk[2] = D3;
    return true;
}

}  // namespace

extern "C" {

// Inverse lookup of perm by linear search; -1 when no variable maps to that column.
int GetColumnNumber(int value, int n, const int* perm) {
    for (int v = 0; v < n; ++v)
        if (perm[v] == value) return v;
    return -1;
}

// scratch must hold rows * cols doubles. Row v receives the former row perm[v]; rows whose perm
// entry is v itself or out of range keep their values.
void InterchangeRows(double* scratch, SparseMatrix* M, int rows, int cols, const int* perm) {
    if (!scratch || !M || !perm) return;
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) scratch[size_t(j) * size_t(rows) + size_t(i)] = Get(M, i, j);
    for (int v = 0; v < rows; ++v) {
        if (perm[v] == v || perm[v] < 0 || perm[v] >= rows) continue;
        for (int j = 0; j < cols; ++j) Set(M, v, j, scratch[size_t(j) * size_t(rows) + size_t(perm[v])]);
    }
}

// Returns 1 with E reduced to the identity and A, B, B1..B3 solved for the states' derivatives in
// state order, or 0 on failure; *index reports the differentiations done.
int AttemptReduction(int* index, SparseMatrix* E, SparseMatrix* A, SparseMatrix* B, SparseMatrix* C,
                     SparseMatrix*, SparseMatrix*, SparseMatrix** B1, SparseMatrix** B2, SparseMatrix** B3,
                     SparseMatrix** D1, SparseMatrix** D2, SparseMatrix** D3) {
    Setup s;
    if (!Prepare(s, false, index, E, A, B, C, B1, B2, B3, D1, D2, D3)) return 0;
    const int n = s.n, nB = s.nB, nC = s.nC;
    int* perm = s.perm;
    auto bk = [&s](int k) { return s.bk(k); };
    std::vector<double> darray;
    try {
        darray.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        MemoryError("DoFullPivoting");
    }

    int i = 0;
    while (i < n) {
        // Pivot search: the first largest magnitude, column by column.
        double max = -1.0;
        int pr = i, pc = i;
        for (int c = i; c < n; ++c)
            for (int r = i; r < n; ++r) {
                const double v = std::fabs(Get(E, r, c));
                if (v > max) {
                    max = v;
                    pr = r;
                    pc = c;
                }
            }
        if (max > 0.0) {
            // Row exchanges touch every matrix with one row per equation, so each equation keeps
            // its own coefficients.
            if (pr != i) {
                SwapRows(E, pr, i);
                SwapRows(A, pr, i);
                SwapRows(B, pr, i);
                for (int k = 0; k < 3; ++k) SwapRows(bk(k), pr, i);
            }
            // Only E's columns are exchanged; A stays in variable order, and perm records the
            // move. Example: identity perm, i = 0, pc = 2: vi = 0 and vc = 2, so perm[0] becomes 2
            // and perm[2] becomes 0.
            if (pc != i) {
                for (int r = 0; r < n; ++r) darray[size_t(r)] = Get(E, r, i);
                for (int r = 0; r < n; ++r) Set(E, r, i, Get(E, r, pc));
                for (int r = 0; r < n; ++r) Set(E, r, pc, darray[size_t(r)]);
                const int vi = GetColumnNumber(i, n, perm), vc = GetColumnNumber(pc, n, perm);
                if (vi >= 0) perm[vi] = pc;
                if (vc >= 0) perm[vc] = i;
            }
            const double q = 1.0 / Get(E, i, i);
            for (int j = i + 1; j < n; ++j) {
                const double factor = Get(E, j, i) * q;
                if (factor == 0.0) continue;
                for (int l = 0; l < n; ++l) Set(A, j, l, DoSubtraction(Get(A, j, l), Get(A, i, l) * factor));
                // Entries at and left of the pivot column are set to exactly 0.0 rather than
                // computed, which leaves no rounding residue under the pivot.
                for (int l = 0; l < n; ++l)
                    Set(E, j, l, l > i ? DoSubtraction(Get(E, j, l), Get(E, i, l) * factor) : 0.0);
                for (SparseMatrix* m : {B, bk(0), bk(1), bk(2)})
                    if (m)
                        for (int c = 0; c < nB; ++c) Set(m, j, c, Get(m, j, c) - Get(m, i, c) * factor);
            }
            ++i;
            continue;
        }
        // The block from row i is zero: differentiate the algebraic rows.
        if (!StartDifferentiation(index, n, nB, nC, E->isSparse, s.Bk, s.Dk)) return 0;
        // From the fourth raise on, B3's values in these rows would be overwritten by B2's shift.
        if (*index >= 4 && WouldLoseInputTerms(bk(2), i)) {
            FailIndexLimit();
            return 0;
        }
        bool allzero = true;
        // Row r reads 0 = A_r x + B_r u. Its derivative puts -A_r in E; variable j lands in E
        // column perm[j] because E's columns are permuted while A's are not.
        for (int j = 0; j < n; ++j)
            for (int r = i; r < n; ++r) {
                const double a = Get(A, r, j);
                if (a != 0.0) allzero = false;
                Set(E, r, perm[j], -a);
                Set(A, r, j, 0.0);
            }
        // The shift runs from the highest order down (B2 into B3, then B1 into B2, then B into
        // B1), so no row is overwritten before it is copied.
        for (int r = i; r < n; ++r)
            for (int c = 0; c < nB; ++c) {
                if (bk(2)) Set(bk(2), r, c, bk(1) ? Get(bk(1), r, c) : 0.0);
                if (bk(1)) Set(bk(1), r, c, bk(0) ? Get(bk(0), r, c) : 0.0);
                if (bk(0)) Set(bk(0), r, c, Get(B, r, c));
                Set(B, r, c, 0.0);
            }
        // When the algebraic rows of A were all zero, differentiating adds nothing, and repeating
        // would only raise the index.
        if (allzero) {
            FailAllZero();
            return 0;
        }
        // Elimination restarts from the first row on the changed E.
        i = 0;
    }

    // Back substitution.
    for (int k = n - 1; k >= 0; --k) {
        // E is upper triangular with a nonzero diagonal. Rows above k are cleared with u = E[r,k]
        // / p before row k itself is divided by p.
        const double p = Get(E, k, k);
        for (int r = k - 1; r >= 0; --r) {
            const double u = Get(E, r, k) / p;
            Set(E, r, k, 0.0);
            for (int l = 0; l < n; ++l) Set(A, r, l, Get(A, r, l) - Get(A, k, l) * u);
            for (SparseMatrix* m : {B, bk(0), bk(1), bk(2)})
                if (m)
                    for (int c = 0; c < nB; ++c) Set(m, r, c, Get(m, r, c) - Get(m, k, c) * u);
        }
        for (int l = 0; l < n; ++l) Set(A, k, l, Get(A, k, l) / p);
        for (SparseMatrix* m : {B, bk(0), bk(1), bk(2)})
            if (m)
                for (int c = 0; c < nB; ++c) Set(m, k, c, Get(m, k, c) / p);
        // Together with the zeroed entries above, this leaves E as the identity.
        Set(E, k, k, 1.0);
    }

    // Rows back into state order.
    std::vector<double> scratch;
    try {
        scratch.resize(size_t(n) * size_t(std::max(n, nB)));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Row c of the results belongs to the variable in E column c; this puts variable v's row at v.
    InterchangeRows(scratch.data(), A, n, n, perm);
    if (B)
        for (SparseMatrix* m : {B, bk(0), bk(1), bk(2)})
            if (m) InterchangeRows(scratch.data(), m, n, nB, perm);
    return 1;
}

// ---- sparse form -------------------------------------------------------------

void DoSparseFullPivoting(int i, double* max, SparseMatrix* E, SparseMatrix* A, SparseMatrix* B, SparseMatrix* B1,
                          SparseMatrix* B2, SparseMatrix* B3) {
    // Only stored entries in rows from i are searched. best starting at 0 makes an all-zero block,
    // or one of NaNs, report 0 and change nothing.
    double best = 0.0;
    int pr = i, pc = i;
    const int n = E->nCols;
    for (int c = i; c < n; ++c)
        for (int k = 0; k < E->colCount[c]; ++k) {
            const int r = E->colRows[c][k];
            if (r < i) continue;
            const double v = std::fabs(E->colValues[c][k]);
            if (v > best) {
                best = v;
                pr = r;
                pc = c;
            }
        }
    if (max) *max = best;
    if (!(best > 0.0)) return;
    if (pr != i) {
        // Columns of E before i hold no rows at or after i once elimination has cut them back to
        // their pivots, so only columns from i need the row swap.
        for (int c = i; c < n; ++c) SparseSwapRowsInColumn(E, c, i, pr);
        if (A)
            for (int c = 0; c < A->nCols; ++c) SparseSwapRowsInColumn(A, c, i, pr);
        for (SparseMatrix* m : {B, B1, B2, B3})
            if (m)
                for (int c = 0; c < m->nCols; ++c) SparseSwapRowsInColumn(m, c, i, pr);
    }
    // Columns are exchanged by swapping their storage, and the factorCounts of both are set to -1.
    if (pc != i) {
        std::swap(E->colCount[i], E->colCount[pc]);
        std::swap(E->colCapacity[i], E->colCapacity[pc]);
        std::swap(E->colValues[i], E->colValues[pc]);
        std::swap(E->colRows[i], E->colRows[pc]);
        E->factorCounts[i] = E->factorCounts[pc] = -1;
        int* perm = E->pivots;
        const int vi = GetColumnNumber(i, n, perm), vc = GetColumnNumber(pc, n, perm);
        if (vi >= 0) perm[vi] = pc;
        if (vc >= 0) perm[vc] = i;
    }
}

// The rows of each column are assumed to be stored in ascending order. Entries from row i on leave
// the source column, and the target's entries from row i on are replaced by them scaled by factor.
// allzero is cleared by any nonzero value moved, checked before scaling.
void MoveSparseColumn(int i, int* allzero, SparseMatrix* source, double factor, int sourceCol, SparseMatrix* target,
                      int targetCol) {
    if (!source || !target || sourceCol < 0 || sourceCol >= source->nCols || targetCol < 0 ||
        targetCol >= target->nCols)
        return;
    int& cntS = source->colCount[sourceCol];
    int from = 0;
    while (from < cntS && source->colRows[sourceCol][from] < i) ++from;
    const int moved = cntS - from;
    int& cntT = target->colCount[targetCol];
    int keep = 0;
    while (keep < cntT && target->colRows[targetCol][keep] < i) ++keep;
    const int need = keep + moved;
    // The target grows to exactly the needed size; entries below row i are kept as they were.
    if (need > target->colCapacity[targetCol]) {
        auto* v = static_cast<double*>(std::realloc(target->colValues[targetCol], sizeof(double) * size_t(need)));
        if (!v) MemoryError("MoveSparseColumn");
        target->colValues[targetCol] = v;
        auto* r = static_cast<int*>(std::realloc(target->colRows[targetCol], sizeof(int) * size_t(need)));
        if (!r) MemoryError("MoveSparseColumn");
        target->colRows[targetCol] = r;
        target->colCapacity[targetCol] = need;
    }
    for (int k = 0; k < moved; ++k) {
        const double v = source->colValues[sourceCol][from + k];
        if (allzero && v != 0.0) *allzero = 0;
        target->colValues[targetCol][keep + k] = v * factor;
        target->colRows[targetCol][keep + k] = source->colRows[sourceCol][from + k];
    }
    cntT = need;
    // The source keeps only its rows above i, so the moved rows end up zero there.
    cntS = from;
}

// Back substitution on each column of T, E^-1 T, without normalising E. The pivot of E column i is
// taken as its last stored entry, which holds once elimination has cut each column back to its
// pivot.
void SparseReconstruct(SparseMatrix* E, SparseMatrix* T) {
    if (!E || !T) return;
    const int n = E->nCols;
    for (int c = 0; c < T->nCols; ++c)
        for (int i = n - 1; i >= 0; --i) {
            int at = -1;
            // Rows are sorted, so the scan stops at the first row at or past i; no entry at row i
            // means the value is zero and nothing is subtracted.
            for (int k = 0; k < T->colCount[c]; ++k) {
                if (T->colRows[c][k] == i) at = k;
                if (T->colRows[c][k] >= i) break;
            }
            if (at < 0 || E->colCount[i] == 0) continue;
            const int last = E->colCount[i] - 1;
            const double v = T->colValues[c][at] / E->colValues[i][last];
            T->colValues[c][at] = v;
            if (last > 0) AddSparseColumns(E->colValues[i], E->colRows[i], last, T, c, -v, 0);
        }
}

// Expands each column to full length, fills row v from row perm[v] (or v when perm[v] is out of
// range), and stores the column back. Non-sparse matrices are left untouched.
void SparseInterchangeRows(SparseMatrix* E, SparseMatrix* M) {
    if (!E || !M || !M->isSparse) return;
    const int rows = M->nRows;
    const int* perm = E->pivots;
    std::vector<double> full, out;
    try {
        full.resize(size_t(rows));
        out.resize(size_t(rows));
    } catch (const std::bad_alloc&) {
        MemoryError("SparseInterchangeRows");
    }
    for (int c = 0; c < M->nCols; ++c) {
        std::fill(full.begin(), full.end(), 0.0);
        for (int k = 0; k < M->colCount[c]; ++k) full[size_t(M->colRows[c][k])] = M->colValues[c][k];
        for (int v = 0; v < rows; ++v) {
            const int from = v < E->nCols && perm[v] >= 0 && perm[v] < rows ? perm[v] : v;
            out[size_t(v)] = full[size_t(from)];
        }
        IncludeExpandedColumnToSparseMatrix(M, out.data(), c);
    }
}

// Same result contract as AttemptReduction. Each differentiation ends this call and starts a new
// one from row 0, and the depth is bounded by the index limit in StartDifferentiation.
int AttemptSparseReduction(int* index, SparseMatrix* E, SparseMatrix* A, SparseMatrix* B, SparseMatrix* C,
                           SparseMatrix* D, SparseMatrix* F, SparseMatrix** B1, SparseMatrix** B2, SparseMatrix** B3,
                           SparseMatrix** D1, SparseMatrix** D2, SparseMatrix** D3) {
    Setup s;
    if (!Prepare(s, true, index, E, A, B, C, B1, B2, B3, D1, D2, D3)) return 0;
    const int n = s.n, nB = s.nB, nC = s.nC;
    int* perm = s.perm;
    auto bk = [&s](int k) { return s.bk(k); };

    for (int i = 0; i < n; ++i) {
        double max = 0.0;
        DoSparseFullPivoting(i, &max, E, A, B, bk(0), bk(1), bk(2));
        if (max == 0.0 || std::isnan(max)) {
            // The block from row i is zero: differentiate the algebraic rows.
            if (!StartDifferentiation(index, n, nB, nC, true, s.Bk, s.Dk)) return 0;
            if (*index >= 4 && WouldLoseInputTerms(bk(2), i)) {
                FailIndexLimit();
                return 0;
            }
            int allzero = 1;
            // A's rows from i go, negated, into E at the permuted columns, as in the dense form.
            for (int j = 0; j < n; ++j) MoveSparseColumn(i, &allzero, A, -1.0, j, E, perm[j]);
            for (int m = 0; m < nB; ++m) {
                // Order matters: B2 moves into B3 before B1 overwrites B2, and B1 before B's rows
                // fill it.
                if (bk(2) && bk(1)) MoveSparseColumn(i, &allzero, bk(1), 1.0, m, bk(2), m);
                if (bk(1) && bk(0)) MoveSparseColumn(i, &allzero, bk(0), 1.0, m, bk(1), m);
                MoveSparseColumn(i, &allzero, B, 1.0, m, bk(0), m);
            }
            if (allzero) {
                FailAllZero();
                return 0;
            }
            return AttemptSparseReduction(index, E, A, B, C, D, F, B1, B2, B3, D1, D2, D3);
        }
        // Elimination below the pivot of column i.
        int at = -1;
        for (int k = 0; k < E->colCount[i]; ++k)
            if (E->colRows[i][k] == i) at = k;
        // Without a stored pivot at row i, the column is reported and skipped.
        if (at < 0) {
            zelfprintf(stderr, "A pivot has not been found in DoSparseRowOps\n");
            continue;
        }
        const int cnt = E->colCount[i];
        if (at == cnt - 1) continue;
        // The entries below the pivot become the multipliers E[r,i] / E[i,i].
        zla::dscal(cnt - at - 1, 1.0 / E->colValues[i][at], E->colValues[i] + at + 1);
        const double* lv = E->colValues[i] + at + 1;
        const int* lr = E->colRows[i] + at + 1;
        const int ln = cnt - at - 1;
        // Each later column of E, each column of A and each input column loses its row-i value
        // times the multipliers in the rows below the pivot.
        for (int c = i + 1; c < n; ++c) {
            const double e = GetMatValue(E, i, c);
            if (e != 0.0) SubtractSparseColumns(lv, lr, ln, E, c, e, i + 1);
        }
        for (int c = 0; c < n; ++c) {
            const double a = GetMatValue(A, i, c);
            if (a != 0.0) SubtractSparseColumns(lv, lr, ln, A, c, a, i + 1);
        }
        for (SparseMatrix* m : {B, bk(0), bk(1), bk(2)})
            if (m)
                for (int c = 0; c < nB; ++c) {
                    const double b = GetMatValue(m, i, c);
                    if (b != 0.0) AddSparseColumns(lv, lr, ln, m, c, -b, i + 1);
                }
        // Dropping the multipliers leaves column i ending at its pivot, which is what
        // SparseReconstruct and the row swap in DoSparseFullPivoting rely on.
        E->colCount[i] = at + 1;
    }

    SparseReconstruct(E, A);
    for (SparseMatrix* m : {B, bk(0), bk(1), bk(2)})
        if (m) SparseReconstruct(E, m);
    // B1..B3 are reordered only when B exists, as in the dense form.
    SparseMatrix* rows[] = {A, B, B ? bk(0) : nullptr, B ? bk(1) : nullptr, B ? bk(2) : nullptr};
    ReorderRows(E, rows, 5);
    return 1;
}

// ---- the outputs -----------------------------------------------------------

void ReconstructCandD(SparseMatrix* A, SparseMatrix* B, SparseMatrix* B1, SparseMatrix* B2, SparseMatrix* B3,
                      SparseMatrix* C, SparseMatrix* D, SparseMatrix* D1, SparseMatrix* D2, SparseMatrix* D3,
                      SparseMatrix* F) {
    // Adds F times each reduced matrix (A, B, B1..B3) to the matching output matrix (C, D,
    // D1..D3). Example: nC = 1, n = 2, F = [1 2], A column j = [3; 4] gives C(0, j) += 11.
    if (!C || C->nRows <= 0 || !F) return;
    const int nC = C->nRows, n = F->nCols;
    // target += F * source, per entry over the n states
    auto addProduct = [&](SparseMatrix* target, const SparseMatrix* source) {
        // A pair whose sizes do not fit, or with a null member, is skipped without notice.
        if (!target || !source || source->nRows != n || target->nRows != nC || target->nCols != source->nCols)
            return;
        for (int m = 0; m < nC; ++m)
            for (int j = 0; j < source->nCols; ++j) {
                double sum = 0.0;
                for (int s = 0; s < n; ++s) sum += Get(F, m, s) * Get(source, s, j);
                Set(target, m, j, Get(target, m, j) + sum);
            }
    };
    addProduct(C, A);
    addProduct(D, B);
    addProduct(D1, B1);
    addProduct(D2, B2);
    addProduct(D3, B3);
}

void SparseReconstructCandD(SparseMatrix* A, SparseMatrix* B, SparseMatrix* B1, SparseMatrix* B2, SparseMatrix* B3,
                            SparseMatrix* C, SparseMatrix* D, SparseMatrix* D1, SparseMatrix* D2, SparseMatrix* D3,
                            SparseMatrix* F) {
    // Each pair with both members present is passed with F to AddSparseMatrixProduct, in the same
    // pairing as the dense form.
    if (!F) return;
    if (C && A) AddSparseMatrixProduct(F, A, C);
    if (D && B) AddSparseMatrixProduct(F, B, D);
    if (D1 && B1) AddSparseMatrixProduct(F, B1, D1);
    if (D2 && B2) AddSparseMatrixProduct(F, B2, D2);
    if (D3 && B3) AddSparseMatrixProduct(F, B3, D3);
}

}  // extern "C"

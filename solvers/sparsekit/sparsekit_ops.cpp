// Permutations, products with diagonal matrices and vectors, sums of two
// matrices, diagonal and band queries, row norms and row scaling.
#include <cmath>

#include "solvers/sparsekit/sparsekit.h"

namespace {

// x(perm(j)) := old x(j) by following the cycles of perm, one value held
// outside the vector; visited perm entries are negated and restored at the end.
template <typename T>
void permuteInPlace(int32_t n, T* x, int32_t* perm)
{
    // Cycle chase. Example with perm = (2,3,1): old x1 goes to position 2, old x2 to position 3,
    // and old x3 to position 1. Arriving back at position 1 finds perm(1) negated, which closes
    // the cycle, and moved = 3.
    if (n <= 0) return;
    int32_t init = 1, moved = 0;
    T carried = x[init - 1];
    int32_t ii = perm[init - 1];
    perm[init - 1] = -perm[init - 1];
    for (;;) {
        ++moved;
        const T held = x[ii - 1];
        x[ii - 1] = carried;
        const int32_t next = perm[ii - 1];
        // A negated entry means position ii was the start of this cycle. Its old value was taken
        // at the start, so the value just written completes the cycle.
        if (next < 0) {
            // Cycle closed: start the next one at the next unmarked position.
            do {
                ++init;
            } while (init <= n && perm[init - 1] < 0);
            if (init > n) break;
            carried = x[init - 1];
            ii = perm[init - 1];
            perm[init - 1] = -perm[init - 1];
            continue;
        }
        // This bound ends the loop after more than n moves even if no closed cycle has been
        // detected.
        if (moved > n) break;
        carried = held;
        perm[ii - 1] = -perm[ii - 1];
        ii = next;
    }
    // All entries were negated once, so flipping them back returns perm unchanged.
    for (int32_t j = 1; j <= n; ++j) perm[j - 1] = -perm[j - 1];
}

// Row merge of two matrices with sorted rows: equal columns combine, an entry
// of either alone is carried (B's scaled).  ierr = row once nzmax entries are
// stored.
void mergeSorted(int32_t nrow, int32_t ncol, bool values, const double* a, const int32_t* ja,
                 const int32_t* ia, double s, const double* b, const int32_t* jb,
                 const int32_t* ib, double* c, int32_t* jc, int32_t* ic, int32_t nzmax,
                 int32_t* ierr)
{
    *ierr = 0;
    int32_t kc = 1;
    ic[0] = kc;
    for (int32_t i = 1; i <= nrow; ++i) {
        int32_t ka = ia[i - 1], kb = ib[i - 1];
        const int32_t kamax = ia[i] - 1, kbmax = ib[i] - 1;
        while (ka <= kamax || kb <= kbmax) {
            // ncol+1 is larger than any column index, so once one row runs out the other side is
            // copied alone. This relies on both rows being sorted.
            const int32_t j1 = ka <= kamax ? ja[ka - 1] : ncol + 1;
            const int32_t j2 = kb <= kbmax ? jb[kb - 1] : ncol + 1;
            if (j1 == j2) {
                // Equal columns produce one entry and advance both sides.
                if (values) c[kc - 1] = a[ka - 1] + s * b[kb - 1];
                jc[kc - 1] = j1;
                ++ka;
                ++kb;
            } else if (j1 < j2) {
                if (values) c[kc - 1] = a[ka - 1];
                jc[kc - 1] = j1;
                ++ka;
            } else {
                if (values) c[kc - 1] = s * b[kb - 1];
                jc[kc - 1] = j2;
                ++kb;
            }
            ++kc;
            if (kc > nzmax) {
                *ierr = i;
                return;
            }
        }
        ic[i] = kc;
    }
}

}  // namespace

extern "C" {

void rperm_(const int32_t* nrow, const double* a, const int32_t* ja, const int32_t* ia,
            double* ao, int32_t* jao, int32_t* iao, const int32_t* perm, const int32_t* job)
{
    const int32_t n = *nrow;
    // The length of old row j is stored at iao(perm(j)+1), so the prefix sum makes iao(perm(j))
    // the start of the new row. For example, with perm = (2,1) and lengths 3, 1, the pointers
    // become 1, 2, 5.
    for (int32_t j = 1; j <= n; ++j) iao[perm[j - 1]] = ia[j] - ia[j - 1];
    iao[0] = 1;
    for (int32_t j = 1; j <= n; ++j) iao[j] += iao[j - 1];
    for (int32_t ii = 1; ii <= n; ++ii) {
        // Row ii is copied whole into new row perm(ii), keeping its column order.
        int32_t ko = iao[perm[ii - 1] - 1];
        for (int32_t k = ia[ii - 1]; k < ia[ii]; ++k, ++ko) {
            jao[ko - 1] = ja[k - 1];
            if (*job == 1) ao[ko - 1] = a[k - 1];
        }
    }
}

void cperm_(const int32_t* nrow, const double* a, const int32_t* ja, const int32_t* ia,
            double* ao, int32_t* jao, int32_t* iao, const int32_t* perm, const int32_t* job)
{
    const int32_t nnz = ia[*nrow] - 1;
    for (int32_t k = 1; k <= nnz; ++k) jao[k - 1] = perm[ja[k - 1] - 1];
    // For any job other than 1 only jao is written; iao and ao are left as they are.
    if (*job != 1) return;
    for (int32_t k = 1; k <= *nrow + 1; ++k) iao[k - 1] = ia[k - 1];
    for (int32_t k = 1; k <= nnz; ++k) ao[k - 1] = a[k - 1];
}

void dperm_(const int32_t* nrow, const double* a, const int32_t* ja, const int32_t* ia,
            double* ao, int32_t* jao, int32_t* iao, const int32_t* perm, const int32_t* qperm,
            const int32_t* job)
{
    // An odd job moves the values; an even job moves only the pattern.
    const int32_t rowjob = *job % 2 != 0 ? 1 : 0;
    rperm_(nrow, a, ja, ia, ao, jao, iao, perm, &rowjob);
    const int32_t patternOnly = 0;
    // This runs in place on rperm_'s output: each jao(k) is read before it is overwritten at the
    // same k. A job of 2 or less permutes columns with perm, giving a symmetric permutation;
    // otherwise qperm is used.
    cperm_(nrow, ao, jao, iao, ao, jao, iao, *job <= 2 ? perm : qperm, &patternOnly);
}

void dvperm_(const int32_t* n, double* x, int32_t* perm) { permuteInPlace(*n, x, perm); }

void ivperm_(const int32_t* n, int32_t* ix, int32_t* perm) { permuteInPlace(*n, ix, perm); }

void amux_(const int32_t* n, const double* x, double* y, const double* a, const int32_t* ja,
           const int32_t* ia)
{
    for (int32_t i = 1; i <= *n; ++i) {
        double t = 0.0;
        for (int32_t k = ia[i - 1]; k < ia[i]; ++k) t += a[k - 1] * x[ja[k - 1] - 1];
        y[i - 1] = t;
    }
}

void amudia_(const int32_t* nrow, const int32_t* job, const double* a, const int32_t* ja,
             const int32_t* ia, const double* diag, double* b, int32_t* jb, int32_t* ib)
{
    // Entry (i, j) is multiplied by diag(j), which forms A times D; a job of 0 writes values only.
    for (int32_t k = ia[0]; k < ia[*nrow]; ++k) b[k - 1] = a[k - 1] * diag[ja[k - 1] - 1];
    if (*job == 0) return;
    for (int32_t k = ia[0]; k < ia[*nrow]; ++k) jb[k - 1] = ja[k - 1];
    for (int32_t i = 1; i <= *nrow + 1; ++i) ib[i - 1] = ia[i - 1];
}

void diamua_(const int32_t* nrow, const int32_t* job, const double* a, const int32_t* ja,
             const int32_t* ia, const double* diag, double* b, int32_t* jb, int32_t* ib)
{
    for (int32_t i = 1; i <= *nrow; ++i)
        for (int32_t k = ia[i - 1]; k < ia[i]; ++k) b[k - 1] = diag[i - 1] * a[k - 1];
    if (*job == 0) return;
    for (int32_t k = ia[0]; k < ia[*nrow]; ++k) jb[k - 1] = ja[k - 1];
    for (int32_t i = 1; i <= *nrow + 1; ++i) ib[i - 1] = ia[i - 1];
}

void aplb_(const int32_t* nrow, const int32_t* ncol, const int32_t* job, const double* a,
           const int32_t* ja, const int32_t* ia, const double* b, const int32_t* jb,
           const int32_t* ib, double* c, int32_t* jc, int32_t* ic, const int32_t* nzmax,
           int32_t* iw, int32_t* ierr)
{
    const bool values = *job != 0;
    *ierr = 0;
    int32_t len = 0;
    ic[0] = 1;
    // iw(col) holds the position in c of column col in the current row, or 0 when the column is
    // absent.
    for (int32_t j = 1; j <= *ncol; ++j) iw[j - 1] = 0;
    for (int32_t ii = 1; ii <= *nrow; ++ii) {
        // Row ii of A is copied first, in its own order. Columns of B not yet present are appended
        // after it, so output rows are not sorted unless the input arrangement makes them so.
        for (int32_t ka = ia[ii - 1]; ka < ia[ii]; ++ka) {
            const int32_t col = ja[ka - 1];
            if (++len > *nzmax) {
                *ierr = ii;
                return;
            }
            jc[len - 1] = col;
            if (values) c[len - 1] = a[ka - 1];
            iw[col - 1] = len;
        }
        for (int32_t kb = ib[ii - 1]; kb < ib[ii]; ++kb) {
            const int32_t col = jb[kb - 1];
            const int32_t pos = iw[col - 1];
            if (pos == 0) {
                if (++len > *nzmax) {
                    *ierr = ii;
                    return;
                }
                jc[len - 1] = col;
                if (values) c[len - 1] = b[kb - 1];
                iw[col - 1] = len;
            } else if (values) {
                c[pos - 1] += b[kb - 1];
            }
        }
        // Only the columns touched in this row are reset, so iw is all zero again before the next
        // row without clearing all ncol entries.
        for (int32_t k = ic[ii - 1]; k <= len; ++k) iw[jc[k - 1] - 1] = 0;
        ic[ii] = len + 1;
    }
}

void aplb1_(const int32_t* nrow, const int32_t* ncol, const int32_t* job, const double* a,
            const int32_t* ja, const int32_t* ia, const double* b, const int32_t* jb,
            const int32_t* ib, double* c, int32_t* jc, int32_t* ic, const int32_t* nzmax,
            int32_t* ierr)
{
    // Same merge with B scaled by 1, and values are written only when job is nonzero.
    mergeSorted(*nrow, *ncol, *job != 0, a, ja, ia, 1.0, b, jb, ib, c, jc, ic, *nzmax, ierr);
}

void aplsb_(const int32_t* nrow, const int32_t* ncol, const double* a, const int32_t* ja,
            const int32_t* ia, const double* s, const double* b, const int32_t* jb,
            const int32_t* ib, double* c, int32_t* jc, int32_t* ic, const int32_t* nzmax,
            int32_t* ierr)
{
    mergeSorted(*nrow, *ncol, true, a, ja, ia, *s, b, jb, ib, c, jc, ic, *nzmax, ierr);
}

void aplsca_(const int32_t* nrow, double* a, int32_t* ja, int32_t* ia, const double* scal,
             int32_t* iw)
{
    const int32_t n = *nrow;
    // iw(j) is the position of the diagonal entry of row j, or 0 if there is none.
    diapos_(nrow, ja, ia, iw);
    int32_t icount = 0;
    for (int32_t j = 1; j <= n; ++j) {
        if (iw[j - 1] == 0)
            ++icount;
        else
            a[iw[j - 1] - 1] += *scal;
    }
    if (icount == 0) return;

    // Rewrite backwards, making room for the missing diagonal entries.
    int32_t ko = ia[n] + icount;
    for (int32_t ii = n; ii >= 1; --ii) {
        const int32_t k1 = ia[ii - 1], k2 = ia[ii] - 1;
        const int32_t olddiag = iw[ii - 1];
        ia[ii] = ko;
        bool missing = olddiag == 0;
        for (int32_t k = k2; k >= k1; --k) {
            const int32_t j = ja[k - 1];
            // Walking back through the row, the first column below ii marks where the diagonal
            // belongs: just after that entry. A sorted row therefore stays sorted.
            if (missing && j < ii) {
                missing = false;
                --ko;
                a[ko - 1] = *scal;
                ja[ko - 1] = ii;
                iw[ii - 1] = ko;
            }
            --ko;
            a[ko - 1] = a[k - 1];
            ja[ko - 1] = j;
            // An existing diagonal moves too, so its new position is recorded in iw.
            if (k == olddiag) iw[ii - 1] = ko;
        }
        // If no column in the row is below ii, the new diagonal becomes the first entry of the
        // row.
        if (missing) {
            --ko;
            a[ko - 1] = *scal;
            ja[ko - 1] = ii;
            iw[ii - 1] = ko;
        }
    }
    // ko has come back to the original ia(1), because each row moved down by exactly the number of
    // insertions still to come before it.
    ia[0] = ko;
}

void diapos_(const int32_t* n, const int32_t* ja, const int32_t* ia, int32_t* idiag)
{
    for (int32_t i = 1; i <= *n; ++i) idiag[i - 1] = 0;
    // If a row holds a column more than once, the last match wins.
    for (int32_t i = 1; i <= *n; ++i)
        for (int32_t k = ia[i - 1]; k < ia[i]; ++k)
            if (ja[k - 1] == i) idiag[i - 1] = k;
}

void getbwd_(const int32_t* n, const double* /*a*/, const int32_t* ja, const int32_t* ia,
             int32_t* ml, int32_t* mu)
{
    *ml = -*n;
    *mu = -*n;
    for (int32_t i = 1; i <= *n; ++i)
        for (int32_t k = ia[i - 1]; k < ia[i]; ++k) {
            const int32_t dist = i - ja[k - 1];
            if (dist > *ml) *ml = dist;
            if (-dist > *mu) *mu = -dist;
        }
}

void infdia_(const int32_t* n, const int32_t* ja, const int32_t* ia, int32_t* ind,
             int32_t* idiag)
{
    const int32_t nr = *n;
    for (int32_t k = 1; k <= 2 * nr - 1; ++k) ind[k - 1] = 0;
    for (int32_t i = 1; i <= nr; ++i)
        for (int32_t k = ia[i - 1]; k < ia[i]; ++k) ++ind[nr + ja[k - 1] - i - 1];
    *idiag = 0;
    for (int32_t k = 1; k <= 2 * nr - 1; ++k)
        if (ind[k - 1] != 0) ++*idiag;
}

void rnrms_(const int32_t* nrow, const int32_t* nrm, const double* a, const int32_t* /*ja*/,
            const int32_t* ia, double* diag)
{
    for (int32_t i = 1; i <= *nrow; ++i) {
        double scal = 0.0;
        for (int32_t k = ia[i - 1]; k < ia[i]; ++k) {
            const double v = a[k - 1];
            // nrm 0 gives the largest magnitude and nrm 1 the sum of magnitudes; every other value
            // gives the sum of squares, and the root is taken only for nrm 2.
            if (*nrm == 0)
                scal = std::fmax(scal, std::fabs(v));
            else if (*nrm == 1)
                scal += std::fabs(v);
            else
                scal += v * v;
        }
        if (*nrm == 2) scal = std::sqrt(scal);
        diag[i - 1] = scal;
    }
}

void roscal_(const int32_t* nrow, const int32_t* job, const int32_t* nrm, const double* a,
             const int32_t* ja, const int32_t* ia, double* diag, double* b, int32_t* jb,
             int32_t* ib, int32_t* ierr)
{
    rnrms_(nrow, nrm, a, ja, ia, diag);
    *ierr = 0;
    for (int32_t i = 1; i <= *nrow; ++i) {
        // Rows before the zero row already hold reciprocals in diag, and b is not written.
        if (diag[i - 1] == 0.0) {
            *ierr = i;
            return;
        }
        diag[i - 1] = 1.0 / diag[i - 1];
    }
    // Row i is multiplied by its reciprocal norm; job decides whether jb and ib are copied as
    // well.
    diamua_(nrow, job, a, ja, ia, diag, b, jb, ib);
}

}  // extern "C"

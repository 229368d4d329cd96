// Conversions between storage schemes (COO, CSR, CSC, dense, band, diagonal)
// and plain copies.  Array positions are written 1-based as x[k - 1].
#include "solvers/sparsekit/sparsekit.h"

extern "C" {

void coocsr_(const int32_t* nrow, const int32_t* nnz, const double* a, const int32_t* ir,
             const int32_t* jc, double* ao, int32_t* jao, int32_t* iao)
{
    const int32_t n = *nrow;
    for (int32_t k = 1; k <= n + 1; ++k) iao[k - 1] = 0;
    // Each triple adds one to the count of its row, held in iao(row) for now.
    for (int32_t k = 1; k <= *nnz; ++k) ++iao[ir[k - 1] - 1];
    // Counts to start positions.
    int32_t start = 1;
    // Counts become start positions. For example, counts 2, 0, 3 for three rows (the fourth slot
    // holds 0) become 1, 3, 3, 6, so iao(n+1) ends at nnz+1.
    for (int32_t j = 1; j <= n + 1; ++j) {
        const int32_t count = iao[j - 1];
        iao[j - 1] = start;
        start += count;
    }
    // Each triple to the next free place of its row, in input order.
    for (int32_t k = 1; k <= *nnz; ++k) {
        const int32_t i = ir[k - 1];
        const int32_t pos = iao[i - 1];
        ao[pos - 1] = a[k - 1];
        jao[pos - 1] = jc[k - 1];
        iao[i - 1] = pos + 1;
    }
    // After placement each iao(i) points one past the end of row i, which is the start of row i+1.
    // Shifting right by one and setting iao(1) = 1 restores the pointers; in the example above, 3,
    // 3, 6, 6 becomes 1, 3, 3, 6.
    for (int32_t j = n; j >= 1; --j) iao[j] = iao[j - 1];
    iao[0] = 1;
}

void coicsr_(const int32_t* n, const int32_t* nnz, const int32_t* job, double* a, int32_t* ja,
             int32_t* ia, int32_t* iwk)
{
    const bool values = *job == 1;
    const int32_t nr = *n, nz = *nnz;
    for (int32_t i = 1; i <= nr + 1; ++i) iwk[i - 1] = 0;
    // Counting row i in iwk(i+1) lets the prefix sum below turn iwk(i) straight into the first
    // free position of row i.
    for (int32_t k = 1; k <= nz; ++k) ++iwk[ia[k - 1]];  // row i counted in iwk(i+1)
    iwk[0] = 1;
    for (int32_t i = 2; i <= nr; ++i) iwk[i - 1] += iwk[i - 2];

    // Chase the cycles of the placement; a placed or picked-up position is
    // marked by a row index of -1.
    int32_t init = 1, moved = 0;
    // Each cycle takes the entry at init and stores it at the next free slot of its row. The entry
    // found there is picked up and carried on, and every emptied slot has its row index set to -1.
    while (nz > 0 && init <= nz) {
        double t = values ? a[init - 1] : 0.0;
        int32_t i = ia[init - 1], j = ja[init - 1];
        ia[init - 1] = -1;
        for (;;) {
            ++moved;
            const int32_t pos = iwk[i - 1];
            const double tnext = values ? a[pos - 1] : 0.0;
            const int32_t inext = ia[pos - 1], jnext = ja[pos - 1];
            if (values) a[pos - 1] = t;
            ja[pos - 1] = j;
            iwk[i - 1] = pos + 1;
            // A displaced slot already marked -1 held an entry that was picked up earlier, so
            // nothing new is carried and the cycle is complete.
            if (inext < 0) break;  // destination already emptied: cycle closed
            t = tnext;
            i = inext;
            j = jnext;
            ia[pos - 1] = -1;
            // moved counts placements; once all nz are placed, both loops stop without scanning
            // further.
            if (moved >= nz) break;
        }
        if (moved >= nz) break;
        // The next slot that is not yet marked starts a new cycle.
        do {
            ++init;
        } while (init <= nz && ia[init - 1] < 0);
    }
    // After the chase iwk(i) is one past row i, which is the start of row i+1.
    for (int32_t i = 1; i <= nr; ++i) ia[i] = iwk[i - 1];
    ia[0] = 1;
}

void csrcoo_(const int32_t* nrow, const int32_t* job, const int32_t* nzmax, const double* a,
             const int32_t* ja, const int32_t* ia, int32_t* nnz, double* ao, int32_t* ir,
             int32_t* jc, int32_t* ierr)
{
    *ierr = 0;
    *nnz = ia[*nrow] - 1;
    // nnz is already written when ierr = 1 is returned, which tells the caller the size it needs.
    if (*nnz > *nzmax) {
        *ierr = 1;
        return;
    }
    if (*job != 1 && *job != 2)
        for (int32_t k = 1; k <= *nnz; ++k) ao[k - 1] = a[k - 1];
    if (*job != 1)
        for (int32_t k = 1; k <= *nnz; ++k) jc[k - 1] = ja[k - 1];
    // Backwards, so that ir may be the array ia itself.
    for (int32_t i = *nrow; i >= 1; --i)
        for (int32_t k = ia[i] - 1; k >= ia[i - 1]; --k) ir[k - 1] = i;
}

void csrcsc2_(const int32_t* n, const int32_t* ncol, const int32_t* job, const int32_t* ipos,
              const double* a, const int32_t* ja, const int32_t* ia, double* ao, int32_t* jao,
              int32_t* iao)
{
    const int32_t nc = *ncol;
    for (int32_t i = 1; i <= nc + 1; ++i) iao[i - 1] = 0;
    // Column j is counted in iao(j+1), so the running sum from ipos gives each column's first
    // position directly.
    for (int32_t i = 1; i <= *n; ++i)
        for (int32_t k = ia[i - 1]; k < ia[i]; ++k) ++iao[ja[k - 1]];
    iao[0] = *ipos;
    for (int32_t i = 1; i <= nc; ++i) iao[i] += iao[i - 1];
    // Rows are visited in ascending order, so every column of the output lists its row indices in
    // increasing order.
    for (int32_t i = 1; i <= *n; ++i)
        for (int32_t k = ia[i - 1]; k < ia[i]; ++k) {
            const int32_t j = ja[k - 1];
            const int32_t next = iao[j - 1];
            // Any job other than 1 writes only the pattern; ao is not touched.
            if (*job == 1) ao[next - 1] = a[k - 1];
            jao[next - 1] = i;
            iao[j - 1] = next + 1;
        }
    for (int32_t i = nc; i >= 1; --i) iao[i] = iao[i - 1];
    iao[0] = *ipos;
}

void csrcsc_(const int32_t* n, const int32_t* job, const int32_t* ipos, const double* a,
             const int32_t* ja, const int32_t* ia, double* ao, int32_t* jao, int32_t* iao)
{
    csrcsc2_(n, n, job, ipos, a, ja, ia, ao, jao, iao);
}

void csrdns_(const int32_t* nrow, const int32_t* ncol, const double* a, const int32_t* ja,
             const int32_t* ia, double* dns, const int32_t* ndns, int32_t* ierr)
{
    // A 64-bit leading dimension keeps the product (j-1)*ld from overflowing 32 bits on large
    // arrays.
    const int64_t ld = *ndns;
    *ierr = 0;
    for (int32_t j = 1; j <= *ncol; ++j)
        for (int32_t i = 1; i <= *nrow; ++i) dns[(i - 1) + (j - 1) * ld] = 0.0;
    for (int32_t i = 1; i <= *nrow; ++i)
        for (int32_t k = ia[i - 1]; k < ia[i]; ++k) {
            const int32_t j = ja[k - 1];
            // Entries of earlier rows, and earlier entries of this row, are already stored when
            // the routine returns with ierr set.
            if (j > *ncol) {
                *ierr = i;
                return;
            }
            dns[(i - 1) + (j - 1) * ld] = a[k - 1];
        }
}

void csrbnd_(const int32_t* n, const double* a, const int32_t* ja, const int32_t* ia,
             const int32_t* job, double* abd, const int32_t* nabd, int32_t* lowd, int32_t* ml,
             int32_t* mu, int32_t* ierr)
{
    const int64_t ld = *nabd;
    // With job = 1, ml and mu are measured from the pattern; otherwise the caller's values are
    // used.
    if (*job == 1) getbwd_(n, a, ja, ia, ml, mu);
    const int32_t m = *ml + *mu + 1;
    *ierr = 0;
    // A lowd of 0 on entry means "use exactly m rows", and that value is returned.
    if (*lowd == 0) *lowd = m;
    if (m > *lowd) *ierr = -2;
    // This test runs after the width test, so -1 overrides -2 when both apply.
    if (*lowd > *nabd || *lowd < 0) *ierr = -1;
    if (*ierr < 0) return;
    // Only the m rows that receive band entries are zeroed, from lowd-m+1 to lowd.
    for (int32_t r = *lowd - m + 1; r <= *lowd; ++r)
        for (int32_t j = 1; j <= *n; ++j) abd[(r - 1) + (j - 1) * ld] = 0.0;
    // Entry (i, j) goes to row i-j+mdiag of column j. For example, with ml = 1 and lowd = 4, mdiag
    // = 3, so (2,3) lands in row 2 and (3,2) lands in row 4.
    const int32_t mdiag = *lowd - *ml;
    for (int32_t i = 1; i <= *n; ++i)
        for (int32_t k = ia[i - 1]; k < ia[i]; ++k) {
            const int32_t j = ja[k - 1];
            abd[(i - j + mdiag - 1) + (j - 1) * ld] = a[k - 1];
        }
}

void csrdia_(const int32_t* n, int32_t* idiag, const int32_t* job, const double* a,
             const int32_t* ja, const int32_t* ia, const int32_t* ndiag, double* diag,
             int32_t* ioff, double* ao, int32_t* jao, int32_t* iao, int32_t* ind)
{
    const int32_t nr = *n;
    const int64_t ld = *ndiag;
    // The tens digit of job asks for diagonals to be chosen, and the units digit asks for the
    // leftover entries to be kept in CSR.
    const bool choose = *job / 10 != 0, remainder = *job % 10 != 0;
    if (choose) {
        int32_t ndum = 0;
        // ind(k) counts the entries on offset k-n.
        infdia_(n, ja, ia, ind, &ndum);
        // Take diagonals by decreasing count; on a tie the lowest offset.
        int32_t chosen = 0;
        do {
            int32_t best = 0, countmax = 0;
            // The strict comparison keeps the first, lowest offset among equal counts. Negating a
            // chosen count at 481 takes it out of later rounds.
            for (int32_t k = 1; k <= 2 * nr - 1; ++k)
                if (ind[k - 1] > countmax) {
                    best = k;
                    countmax = ind[k - 1];
                }
            // When fewer nonempty diagonals exist than idiag asks for, selection stops early and
            // idiag is lowered to the number found.
            if (countmax <= 0) break;
            ++chosen;
            ioff[chosen - 1] = best - nr;
            ind[best - 1] = -countmax;
        } while (chosen < *idiag);
        *idiag = chosen;
    }
    for (int32_t l = 1; l <= *idiag; ++l)
        for (int32_t i = 1; i <= nr; ++i) diag[(i - 1) + (l - 1) * ld] = 0.0;

    int32_t ko = 1;
    for (int32_t i = 1; i <= nr; ++i) {
        for (int32_t k = ia[i - 1]; k < ia[i]; ++k) {
            const int32_t j = ja[k - 1];
            bool placed = false;
            // An entry goes to the first listed diagonal whose offset matches; entries that match
            // none are dropped unless remainder is set.
            for (int32_t l = 1; l <= *idiag; ++l)
                if (j - i == ioff[l - 1]) {
                    diag[(i - 1) + (l - 1) * ld] = a[k - 1];
                    placed = true;
                    break;
                }
            if (!placed && remainder) {
                ao[ko - 1] = a[k - 1];
                jao[ko - 1] = j;
                ++ko;
            }
        }
        // ind is reused here as scratch row pointers: ind(i+1) = start of row i+1 in ao.
        if (remainder) ind[i] = ko;
    }
    if (remainder) {
        iao[0] = 1;
        for (int32_t i = 2; i <= nr + 1; ++i) iao[i - 1] = ind[i - 1];
    }
}

void atob_(const int32_t* n, const double* a, const int32_t* ja, const int32_t* ia, double* b,
           int32_t* jb, int32_t* ib)
{
    // Copying runs from ia(1) and ib repeats ia, so a pattern that does not start at position 1
    // keeps its positions.
    for (int32_t k = ia[0]; k < ia[*n]; ++k) {
        b[k - 1] = a[k - 1];
        jb[k - 1] = ja[k - 1];
    }
    for (int32_t i = 1; i <= *n + 1; ++i) ib[i - 1] = ia[i - 1];
}

}  // extern "C"

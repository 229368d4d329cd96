// The DASSL iteration matrix: finite differences column by column (dense or
// sparse matrix object) or by groups of columns (banded, in RWORK), its
// factorisation and the corrector solve.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "linalg/denselu.h"
#include "linalg/la_implicit.h"
#include "linalg/lautil.h"
#include "linalg/sparsematrix.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "solvers/dassl/dae_protocol.h"
#include "solvers/dassl/ddassl.h"

namespace {

// The increment of unknown i, rounded so that y + del is representable.
double Increment(double squr, double y, double yp, double h, double wt) {
    // The step is sqrt(uround) times the largest of |y|, |h*yp| and |wt|, with the sign of h*yp.
    // For example, with uround 1e-16, y = 2, h*yp = -0.5 and wt = 1e-3, squr is 1e-8 and del is
    // -2e-8.
    double del = squr * std::max({std::fabs(y), std::fabs(h * yp), std::fabs(wt)});
    del = (h * yp < 0.0) ? -del : del;
    // Returns the change that y actually takes in floating point, so the divided difference
    // divides by the real perturbation rather than the requested one.
    return (y + del) - y;
}

// Builds the matrix one column per unknown i. It shifts y[i] by del and yp[i] by cj*del, evaluates
// into e, and stores (e - delta)/del as column i. The column goes either into the sparse structure
// or column-major into dense at offset i*neq. w->column must already hold neq values.
void DenseColumns(ZELSystem* sys, SparseMatrix* m, DaeWork* w, int neq, double x, double* y, double* yp,
                  const double* delta, double cj, double h, const double* wt, double* e, double uround) {
    const double squr = std::sqrt(uround);
    double* col = w->column.data();
    for (int i = 0; i < neq; ++i) {
        const double del = Increment(squr, y[i], yp[i], h, wt[i]);
        const double ysave = y[i], ypsave = yp[i];
        y[i] += del;
        yp[i] += cj * del;
        // e starts as delta, so any entry the evaluation leaves untouched gives a zero in the
        // column.
        for (int l = 0; l < neq; ++l) e[l] = delta[l];
        if (w->useLongFEs) {
            int one = 1;
            sys->res(sys, x, y, yp, e, &one);
        } else {
            sys->jres(sys, x, y, yp, e, i);
        }
        const double delinv = 1.0 / del;
        for (int l = 0; l < neq; ++l) col[l] = (e[l] - delta[l]) * delinv;
        if (m->isSparse) {
            IncludeExpandedColumnToSparseMatrix(m, col, i);
        } else {
            std::copy(col, col + neq, m->dense + static_cast<size_t>(i) * static_cast<size_t>(neq));
        }
        // Restoring the point keeps each later column a difference from the same unperturbed y and
        // yp.
        y[i] = ysave;
        yp[i] = ypsave;
    }
}

// Columns j, j+mband, j+2*mband, ... are perturbed together by a single residual call, so there
// are only min(mband, neq) calls. For example, with ml = mu = 1 and neq = 7, mband is 3 and group
// 1 perturbs unknowns 1, 4 and 7 (k = 1, 2, 3). The saved values go to wm after ntemp-1, with
// msave = 7/3+1 = 3 slots each.
void BandColumns(ZELSystem* sys, int neq, double x, double* y, double* yp, const double* delta, double cj, double h,
                 const double* wt, double* e, double* wm, const int* iwm, double uround, int ntemp) {
    const int ml = iwm[0], mu = iwm[1];
    const int mband = ml + mu + 1, mba = std::min(mband, neq), meband = mband + ml, meb1 = meband - 1;
    const int msave = neq / mband + 1, isave = ntemp - 1, ipsave = isave + msave;
    const double squr = std::sqrt(uround);
    // Clears all meband*neq entries, including the fill-in rows that dgbfa uses.
    std::fill(wm, wm + static_cast<size_t>(meband) * static_cast<size_t>(neq), 0.0);
    for (int j = 1; j <= mba; ++j) {
        for (int n = j; n <= neq; n += mband) {
            const int k = (n - j) / mband + 1;
            wm[isave + k - 1] = y[n - 1];
            wm[ipsave + k - 1] = yp[n - 1];
            const double del = Increment(squr, y[n - 1], yp[n - 1], h, wt[n - 1]);
            y[n - 1] += del;
            yp[n - 1] += cj * del;
        }
        int one = 1;
        sys->res(sys, x, y, yp, e, &one);
        for (int n = j; n <= neq; n += mband) {
            const int k = (n - j) / mband + 1;
            y[n - 1] = wm[isave + k - 1];
            yp[n - 1] = wm[ipsave + k - 1];
            // Recomputed from the restored values, so it matches the del applied above.
            const double del = Increment(squr, y[n - 1], yp[n - 1], h, wt[n - 1]);
            const double delinv = 1.0 / del;
            const int i1 = std::max(1, n - mu), i2 = std::min(neq, n + ml);
            // Element (i,n) lands at (n-1)*meband + (i-n+ml+mu+1) - 1, the band layout that dgbfa
            // reads with lda = meband.
            const int ii = n * meb1 - ml;
            for (int i = i1; i <= i2; ++i) wm[ii + i - 1] = (e[i - 1] - delta[i - 1]) * delinv;
        }
    }
}

}  // namespace

extern "C" {

// Band LU with partial pivoting. The diagonal sits in row m = ml+mu+1 of each column, and the top
// ml rows receive fill-in. A zero pivot does not stop the loop: info ends as the last column whose
// pivot was zero.
void dgbfa(double* abd, int lda, int n, int ml, int mu, int* ipvt, int* info) {
    auto A = [abd, lda](int i, int j) -> double& { return abd[static_cast<size_t>(j - 1) * lda + (i - 1)]; };
    const int m = ml + mu + 1;
    *info = 0;
    // Zero the fill-in columns.
    const int j0 = mu + 2, j1 = std::min(n, m) - 1;
    for (int jz = j0; jz <= j1; ++jz)
        for (int i = m + 1 - jz; i <= ml; ++i) A(i, jz) = 0.0;
    int jz = j1, ju = 0;
    for (int k = 1; k <= n - 1; ++k) {
        ++jz;
        if (jz <= n)
            for (int i = 1; i <= ml; ++i) A(i, jz) = 0.0;
        const int lm = std::min(ml, n - k);
        // l is the band row of the largest-magnitude entry at or below the diagonal of column k;
        // ipvt stores it as the global row l+k-m.
        int l = zla::idamax(lm + 1, &A(m, k)) + m;
        ipvt[k - 1] = l + k - m;
        if (A(l, k) == 0.0) {
            *info = k;
            continue;
        }
        if (l != m) std::swap(A(l, k), A(m, k));
        zla::dscal(lm, -1.0 / A(m, k), &A(m + 1, k));
        // ju is the last column that this step's row interchange can reach.
        ju = std::min(std::max(ju, mu + ipvt[k - 1]), n);
        int mm = m;
        for (int j = k + 1; j <= ju; ++j) {
            --l;
            --mm;
            const double t = A(l, j);
            if (l != mm) {
                A(l, j) = A(mm, j);
                A(mm, j) = t;
            }
            zla::daxpy(lm, t, &A(m + 1, k), &A(mm + 1, j));
        }
    }
    ipvt[n - 1] = n;
    if (A(m, n) == 0.0) *info = n;
}

// Solves A x = b in place on b, using the factors from dgbfa. The forward pass applies the pivots
// and the L multipliers; it is skipped when ml is 0. Back substitution with U follows.
void dgbsl(const double* abd, int lda, int n, int ml, int mu, const int* ipvt, double* b) {
    auto A = [abd, lda](int i, int j) { return abd + static_cast<size_t>(j - 1) * lda + (i - 1); };
    const int m = mu + ml + 1;
    if (ml != 0) {
        for (int k = 1; k <= n - 1; ++k) {
            const int lm = std::min(ml, n - k);
            const int l = ipvt[k - 1];
            const double t = b[l - 1];
            if (l != k) {
                b[l - 1] = b[k - 1];
                b[k - 1] = t;
            }
            zla::daxpy(lm, t, A(m + 1, k), &b[k]);
        }
    }
    for (int kb = 1; kb <= n; ++kb) {
        const int k = n + 1 - kb;
        b[k - 1] /= *A(m, k);
        const int lm = std::min(k, m) - 1;
        const int la = m - lm, lb = k - lm;
        zla::daxpy(lm, -b[k - 1], A(la, k), &b[lb - 1]);
    }
}

// iwm[3] selects the storage. Type 2 uses the matrix object (sparse LU or dense dgefa). Type 5
// uses a band in wm with its pivots at iwm+20. Type 3 builds nothing. Any other type ends the run.
void ddajac(ZELSystem* sys, SparseMatrix* matrix, int* neqp, double* x, double* y, double* yprime, double* delta,
            double* cj, double* h, int* ier, double* wt, double* e, double* wm, int* iwm, double* uround,
            int* ntemp) {
    const int neq = *neqp;
    DaeWork* w = DaeWorkFor(sys, neq);
    DaeGrow(w->column, neq, 0.0, "ddajac");
    // The choice is made once per work record and holds for later calls. Full residuals are used
    // when neq <= 3 or IsIntOptDisabled(); otherwise jres is called per column.
    if (!w->longFEsDecided) {
        w->useLongFEs = (neq <= 3 || IsIntOptDisabled()) ? 1 : 0;
        w->longFEsDecided = 1;
    }
    if (matrix) ResetSparseMatrix(matrix);
    *ier = 0;
    UpJacCount(sys);
    setisJacobianEvaluation_(1);
    switch (iwm[3]) {
    case 2:
        DenseColumns(sys, matrix, w, neq, *x, y, yprime, delta, *cj, *h, wt, e, *uround);
        if (matrix->isSparse) {
            SparseLU(matrix, ier);
        } else {
            int n = neq;
            dgefa(matrix->dense, &n, matrix->pivots, ier);
        }
        // A failed dense or sparse factorisation gets another attempt through ComputeAccurateJac;
        // banded failures only return ier.
        if (*ier != 0) ComputeAccurateJac(sys, matrix, *x, neq, *cj, y, yprime, ier);
        break;
    case 5: {
        BandColumns(sys, neq, *x, y, yprime, delta, *cj, *h, wt, e, wm, iwm, *uround, *ntemp);
        const int ml = iwm[0], mu = iwm[1];
        dgbfa(wm, 2 * ml + mu + 1, neq, ml, mu, iwm + 20, ier);
        break;
    }
    case 3:
        break;
    default:
        // Cleared before ZelExit so the flag does not stay set.
        setisJacobianEvaluation_(0);
        zelfprintf(stderr, "The DAE integrator does not support matrix type %d.\n", iwm[3]);
        ZelExit(1);
    }
    setisJacobianEvaluation_(0);
}

// Overwrites delta with the solution. Type 3 leaves it unchanged, types 4 and 5 use the band
// factors, and all other types use the matrix object.
void ddaslv(SparseMatrix* matrix, int* neqp, double* delta, double* wm, int* iwm) {
    const int neq = *neqp;
    switch (iwm[3]) {
    case 3:
        return;
    case 4:
    case 5: {
        const int ml = iwm[0], mu = iwm[1];
        dgbsl(wm, 2 * ml + mu + 1, neq, ml, mu, iwm + 20, delta);
        return;
    }
    default:
        if (matrix->isSparse) {
            SparseSolve(matrix, delta);
        } else {
            int n = neq;
            dgesl(matrix->dense, &n, matrix->pivots, delta);
        }
    }
}

}  // extern "C"

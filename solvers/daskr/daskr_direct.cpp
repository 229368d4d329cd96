// DASKR's direct method: the corrector's Newton iteration, the iteration
// matrix dG/dY + CJ*dG/dY' (dense or banded, supplied or by difference
// quotients, dense columns through the model's column evaluator), its solve,
// the band LU, and the message-setting routines.
#include <algorithm>
#include <cmath>

#include "linalg/denselu.h"
#include "linalg/lautil.h"
#include "runtime/mathfuncs.h"
#include "runtime/runflags.h"
#include "solvers/daskr/daskr.h"

namespace {

// IWORK positions (1-based) used here.
constexpr int LML = 1, LMU = 2, LMTYPE = 4, LNRE = 12, LNJE = 13, LNNI = 19, LNPD = 22, LLCIWP = 30;

// Maps a 1-based IWORK position to the 0-based array element, so the L* constants can be used
// exactly as the solver numbers them.
inline int& IW(int* iwm, int pos) { return iwm[pos - 1]; }

// The perturbation of state i for a difference quotient.
inline double Increment(double y, double yp, double h, double ewt, double squr) {
    // The weights arrive inverted (the form ddwnrm_ takes), so 1/ewt is the tolerance weight
    // itself. The step is the larger of sqrt(roundoff) times max(|y|, |h*y'|) and that weight.
    // Example: y = 2, h*y' = 0.5, squr ≈ 1.5e-8 gives about 3e-8, unless the weight is larger.
    double del = std::max(squr * std::max(std::fabs(y), std::fabs(h * yp)), 1.0 / ewt);
    del = std::copysign(del, h * yp);
    // Adding and then subtracting y yields the increment the floating-point y can actually take,
    // so dividing the residual difference by it matches the perturbation really applied.
    return (y + del) - y;
}

}  // namespace

extern "C" {

// Corrector of one step. It predicts Y and Y' from the PHI history, evaluates the residual, forms
// a new iteration matrix when needed and runs dnsd_. IERNLS is 0 on success, 1 for a recoverable
// failure (the step may be retried) and -1 for an unrecoverable one, with IDID set accordingly.
void dnedd_(ZELSystem* system, double* x, double* y, double* yprime, int* neq, DaskrRoutine jac, DaskrRoutine psol,
            double* h, double* wt, int* jstart, int* idid, double* rpar, int* ipar, double* phi, double* gamma,
            double* savr, double* delta, double* e, double* wm, int* iwm, double* cj, double* cjold,
            double* cjlast, double* s, double* uround, double* epli, double* sqrtn, double* rsqrtn,
            double* epcon, int* jcalc, int*, int* kp1, int* nonneg, int* ntype, int* iernls, int* id) {
    constexpr double xrate = 0.25;
    constexpr int muldel = 1, maxit = 4;
    const int n = *neq;
    *iernls = 0;
    // Only the direct linear method is handled here; any other NTYPE fails unrecoverably with IDID
    // -15.
    if (*ntype != 0) {
        *iernls = -1;
        *idid = -15;
        return;
    }
    // On the first step no matrix exists yet, so one is forced and CJOLD starts equal to CJ.
    if (*jstart == 0) {
        *cjold = *cj;
        *jcalc = -1;
    }
    // temp1 = 0.75/1.25 = 0.6 and temp2 ≈ 1.667. When CJ has moved outside that ratio of the CJ
    // the matrix was built with, the matrix is rebuilt.
    const double temp1 = (1.0 - xrate) / (1.0 + xrate), temp2 = 1.0 / temp1;
    if (*cj / *cjold < temp1 || *cj / *cjold > temp2) *jcalc = -1;
    // A new CJ resets the convergence-rate factor S to its large starting value, so the first
    // Newton test relies on TOLNEW alone.
    if (*cj != *cjlast) *s = 100.0;

    int ires = 0, ierj = 0, iernew = 0;
    // The loop repeats only when the Newton iteration failed with a matrix that was not freshly
    // formed; it then restarts from the prediction with a new matrix.
    for (;;) {
        for (int i = 0; i < n; ++i) {
            y[i] = phi[i];
            yprime[i] = 0.0;
        }
        // Prediction: Y is the sum of PHI columns 1..KP1, and Y' is the sum over columns 2..KP1
        // weighted by GAMMA(j).
        for (int j = 2; j <= *kp1; ++j) {
            const double* col = phi + static_cast<long>(j - 1) * n;
            for (int i = 0; i < n; ++i) {
                y[i] = y[i] + col[i];
                yprime[i] = yprime[i] + gamma[j - 1] * col[i];
            }
        }
        // Tolerance for accepting the very first correction, near roundoff relative to the
        // weighted size of Y.
        double tolnew = 100.0 * *uround * ddwnrm_(neq, y, wt);
        ires = 0;
        IW(iwm, LNRE) += 1;
        ipar[kDaskrFlagWord] = 1;
        EvalRes(system, x, y, yprime, cj, delta, &ires, rpar, ipar);
        if (ires < 0) break;
        if (*jcalc == -1) {
            IW(iwm, LNJE) += 1;
            *jcalc = 0;
            dmatd_(system, neq, x, y, yprime, delta, cj, h, &ierj, wt, e, wm, iwm, &ires, uround, jac, rpar, ipar);
            *cjold = *cj;
            *s = 100.0;
            if (ires < 0 || ierj != 0) break;
        }
        // Scales corrections made with an out-of-date matrix. Example: CJ/CJOLD = 1.5 gives 0.8;
        // equal values give 1.
        double confac = 2.0 / (1.0 + *cj / *cjold);
        int mdel = muldel, mxit = maxit, idum = 0;
        dnsd_(system, x, y, yprime, neq, psol, wt, rpar, ipar, savr, delta, e, wm, iwm, cj, sqrtn, rsqrtn, epli,
              epcon, s, &confac, &tolnew, &mdel, &mxit, &ires, &idum, &iernew, id);
        // JCALC 0 means the matrix was formed in this same pass, so a failure then is not retried.
        if (iernew > 0 && *jcalc != 0) {
            *jcalc = -1;
            continue;
        }
        if (iernew != 0) break;
        // With nonnegativity requested, the negative parts of Y are measured. Too large a
        // violation fails the step; otherwise the accumulated correction E is shifted by those
        // amounts.
        if (*nonneg != 0) {
            for (int i = 0; i < n; ++i) delta[i] = std::min(y[i], 0.0);
            if (ddwnrm_(neq, delta, wt) > *epcon) break;
            for (int i = 0; i < n; ++i) e[i] = e[i] - delta[i];
        }
        *jcalc = 1;
        return;
    }
    // Failure exits.
    if (ires <= -2) {
        *iernls = -1;
        *idid = -11;
    } else {
        *iernls = 1;
        // IERJ is tested last, so a singular matrix reports -8 even when a residual flag was also
        // set. A Newton failure with a fresh matrix leaves IDID as it was.
        if (ires < 0) *idid = -10;
        if (ierj != 0) *idid = -8;
    }
    *jcalc = 1;
    (void)h;
}

// Modified Newton iteration on the current matrix. E collects the total correction and Y' moves by
// CJ times each Y correction. IERNEW is 0 on convergence, -1 after a residual flag of -2 or below,
// and 1 otherwise.
void dnsd_(ZELSystem* system, double* x, double* y, double* yprime, int* neq, DaskrRoutine, double* wt,
           double* rpar, int* ipar, double*, double* delta, double* e, double* wm, int* iwm, double* cj, double*,
           double*, double*, double* epcon, double* s, double* confac, double* tolnew, int* muldel, int* maxit,
           int* ires, int*, int* iernew, int*) {
    const int n = *neq;
    int m = 0;
    *iernew = 0;
    for (int i = 0; i < n; ++i) e[i] = 0.0;
    double oldnrm = 0.0;
    for (;;) {
        IW(iwm, LNNI) += 1;
        // MULDEL 1 applies CONFAC to every right-hand side, including the residuals of later
        // iterations.
        if (*muldel == 1)
            for (int i = 0; i < n; ++i) delta[i] = delta[i] * *confac;
        dslvd_(neq, delta, wm, iwm);
        // A correction that is not a number, or a CJ that is not finite, is a
        // recoverable failure.
        if (ContainsBadNum(neq, delta) != 0 || BadNum(*cj)) break;
        for (int i = 0; i < n; ++i) {
            y[i] = y[i] - delta[i];
            e[i] = e[i] - delta[i];
            yprime[i] = yprime[i] - *cj * delta[i];
        }
        const double delnrm = ddwnrm_(neq, delta, wt);
        if (m == 0) {
            oldnrm = delnrm;
            if (delnrm <= *tolnew) return;
        } else {
            // Rate is the geometric mean of the reduction per iteration. Example: oldnrm 1e-2 and
            // delnrm 1e-4 at m = 2 give rate 0.1 and S ≈ 0.111.
            double ratio = delnrm / oldnrm, expo = 1.0 / m;
            const double rate = zel_pow_dd(&ratio, &expo);
            if (rate > 0.9) break;
            *s = rate / (1.0 - rate);
        }
        // Convergence test: the estimated remaining error S*delnrm must not exceed EPCON. On the
        // first pass, S is the value carried in or reset to 100.
        if (*s * delnrm <= *epcon) return;
        m += 1;
        // After MAXIT corrections without convergence the iteration gives up (dnedd_ passes 4).
        if (m >= *maxit) break;
        IW(iwm, LNRE) += 1;
        ipar[kDaskrFlagWord] = 1;
        // The residual at the corrected point becomes the next right-hand side.
        EvalRes(system, x, y, yprime, cj, delta, ires, rpar, ipar);
        if (*ires < 0) break;
    }
    *iernew = *ires <= -2 ? -1 : 1;
}

// Builds and factors the iteration matrix dG/dY + CJ*dG/dY' by IWORK(LMTYPE). 1 (or any unlisted
// value) is dense from JAC, 2 is dense by difference quotients, 3 does nothing, 4 is banded from
// JAC, and 5 is banded by difference quotients. IER is the factorisation's zero-pivot index.
void dmatd_(ZELSystem* system, int* neq, double* x, double* y, double* yprime, double* delta, double* cj,
            double* h, int* ier, double* ewt, double* e, double* wm, int* iwm, int* ires, double* uround,
            DaskrRoutine jac, double* rpar, int* ipar) {
    DaskrShared& shared = DaskrSharedSettings();
    // Once set here, the full-residual switch stays on for the rest of the integration.
    if (*neq <= 3 || IsIntOptDisabled()) shared.useLongFEs = 1;
    const int n = *neq;
    const long nn = static_cast<long>(n) * n;
    int* ipvt = &iwm[IW(iwm, LLCIWP) - 1];
    *ier = 0;
    const int mtype = IW(iwm, LMTYPE);
    const double squr = std::sqrt(*uround);
    switch (mtype) {
        case 2: {
            *ires = 0;
            // Column i: Y(i) moves by del and Y'(i) by CJ*del. The residual difference over del
            // therefore approximates column i of dG/dY + CJ*dG/dY'.
            for (int i = 0; i < n; ++i) {
                const double del = Increment(y[i], yprime[i], *h, ewt[i], squr);
                const double ysave = y[i], ypsave = yprime[i];
                y[i] = y[i] + del;
                yprime[i] = yprime[i] + *cj * del;
                IW(iwm, LNRE) += 1;
                ipar[kDaskrFlagWord] = 1;
                ipar[kDaskrColumnWord] = i + 1;
                // E starts as a copy of DELTA, so any entry the residual hook leaves unchanged
                // gives a zero difference.
                for (int l = 0; l < n; ++l) e[l] = delta[l];
                if (shared.useLongFEs)
                    system->res(system, *x, y, yprime, e, &ipar[kDaskrFlagWord]);
                else
                    system->jres(system, *x, y, yprime, e, i);
                double* col = wm + static_cast<long>(i) * n;
                for (int l = 0; l < n; ++l) col[l] = (e[l] - delta[l]) / del;
                y[i] = ysave;
                yprime[i] = ypsave;
            }
            dgefa(wm, neq, ipvt, ier);
            return;
        }
        case 3:
            return;
        case 4:
        case 5: {
            // The band array has ML extra rows above the band to hold LU fill-in. Example: ML = 1,
            // MU = 2 gives a leading dimension of 5.
            int ml = IW(iwm, LML), mu = IW(iwm, LMU);
            int meband = 2 * ml + mu + 1;
            if (mtype == 4) {
                const long lenpd = IW(iwm, LNPD);
                for (long i = 0; i < lenpd; ++i) wm[i] = 0.0;
                reinterpret_cast<DaskrDenseJac>(jac)(x, y, yprime, wm, cj, rpar, ipar);
            } else {
                // Columns MBAND apart touch disjoint row sets, so each of the MBA groups needs one
                // residual. Example: N = 10, ML = MU = 1 gives MBAND 3 and three evaluations, the
                // first perturbing columns 1, 4, 7 and 10. MSAVE slots hold one group's saved
                // values.
                const int mband = ml + mu + 1, mba = std::min(mband, n), meb1 = meband - 1;
                const int msave = n / mband + 1;
                double* ysv = wm + IW(iwm, LNPD);
                double* ypsv = ysv + msave;
                *ires = 0;
                for (int j = 1; j <= mba; ++j) {
                    for (int nn1 = j; nn1 <= n; nn1 += mband) {
                        const int k = (nn1 - j) / mband;
                        ysv[k] = y[nn1 - 1];
                        ypsv[k] = yprime[nn1 - 1];
                        const double del = Increment(y[nn1 - 1], yprime[nn1 - 1], *h, ewt[nn1 - 1], squr);
                        y[nn1 - 1] = y[nn1 - 1] + del;
                        yprime[nn1 - 1] = yprime[nn1 - 1] + *cj * del;
                    }
                    IW(iwm, LNRE) += 1;
                    EvalRes(system, x, y, yprime, cj, e, ires, rpar, ipar);
                    if (*ires < 0) return;
                    for (int nn1 = j; nn1 <= n; nn1 += mband) {
                        const int k = (nn1 - j) / mband;
                        y[nn1 - 1] = ysv[k];
                        yprime[nn1 - 1] = ypsv[k];
                        // Recomputed from the restored values, this gives the same increment that
                        // was applied.
                        const double del = Increment(y[nn1 - 1], yprime[nn1 - 1], *h, ewt[nn1 - 1], squr);
                        const int i1 = std::max(1, nn1 - mu), i2 = std::min(n, nn1 + ml);
                        // Entry (i, nn1) lands in band row i - nn1 + ML + MU + 1 of column nn1,
                        // the layout dgbfa_ expects, with the diagonal in row ML+MU+1.
                        const long ii = static_cast<long>(nn1) * meb1 - ml;
                        for (int i = i1; i <= i2; ++i) wm[ii + i - 1] = (e[i - 1] - delta[i - 1]) / del;
                    }
                }
            }
            dgbfa_(wm, &meband, neq, &ml, &mu, ipvt, ier);
            return;
        }
        default: {   // 1, and anything else: dense supplied
            for (long i = 0; i < nn; ++i) wm[i] = 0.0;
            reinterpret_cast<DaskrDenseJac>(jac)(x, y, yprime, wm, cj, rpar, ipar);
            dgefa(wm, neq, ipvt, ier);
            return;
        }
    }
}

// Solves in place with the factors from dmatd_; for matrix type 3, DELTA is returned unchanged.
void dslvd_(int* neq, double* delta, double* wm, int* iwm) {
    int* ipvt = &iwm[IW(iwm, LLCIWP) - 1];
    const int mtype = IW(iwm, LMTYPE);
    if (mtype == 3) return;
    if (mtype == 4 || mtype == 5) {
        int ml = IW(iwm, LML), mu = IW(iwm, LMU), meband = 2 * ml + mu + 1, job = 0;
        dgbsl_(wm, &meband, neq, &ml, &mu, ipvt, delta, &job);
        return;
    }
    dgesl(wm, neq, ipvt, delta);
}

// Band LU with partial pivoting in the layout built by dmatd_. Negated multipliers are kept below
// the diagonal row M and pivot rows in IPVT. INFO is the last column with a zero pivot, or 0.
void dgbfa_(double* abd, int* lda, int* n, int* ml, int* mu, int* ipvt, int* info) {
    const long ld = *lda;
    auto A = [&](int i, int j) -> double& { return abd[(j - 1) * ld + (i - 1)]; };
    const int N = *n, ML = *ml, MU = *mu, m = ML + MU + 1;
    *info = 0;
    // Zero the initial fill-in columns.
    const int j0 = MU + 2, j1 = std::min(N, m) - 1;
    for (int jz = j0; jz <= j1; ++jz)
        for (int i = m + 1 - jz; i <= ML; ++i) A(i, jz) = 0.0;
    int jz = j1, ju = 0;
    for (int k = 1; k <= N - 1; ++k) {
        const int kp1 = k + 1;
        jz = jz + 1;
        // Each new column entering the active window gets its fill-in rows zeroed before it is
        // touched.
        if (jz <= N && ML >= 1)
            for (int i = 1; i <= ML; ++i) A(i, jz) = 0.0;
        const int lm = std::min(ML, N - k);
        // The pivot is searched among the diagonal and the LM subdiagonal entries of column k;
        // IPVT keeps its global row.
        int l = zla::idamax(lm + 1, &A(m, k)) + m;   // 1-based row of the pivot
        ipvt[k - 1] = l + k - m;
        if (A(l, k) == 0.0) {
            *info = k;   // the column is already triangular
            continue;
        }
        if (l != m) std::swap(A(l, k), A(m, k));
        zla::dscal(lm, -1.0 / A(m, k), &A(m + 1, k));
        // JU is the last column reached by any row interchange so far, capped at N; only those
        // columns are updated.
        ju = std::min(std::max(ju, MU + ipvt[k - 1]), N);
        int mm = m;
        for (int j = kp1; j <= ju; ++j) {
            l = l - 1;
            mm = mm - 1;
            const double t = A(l, j);
            if (l != mm) {
                A(l, j) = A(mm, j);
                A(mm, j) = t;
            }
            zla::daxpy(lm, t, &A(m + 1, k), &A(mm + 1, j));
        }
    }
    // The last column has no elimination, so its pivot is itself and only its diagonal is tested.
    ipvt[N - 1] = N;
    if (A(m, N) == 0.0) *info = N;
}

// Solves with the dgbfa_ factors, overwriting B. JOB 0 solves A*x = b by applying L with the
// interchanges, then back-substituting with U. Any other JOB solves the transposed system in
// reverse order.
void dgbsl_(double* abd, int* lda, int* n, int* ml, int* mu, int* ipvt, double* b, int* job) {
    const long ld = *lda;
    auto A = [&](int i, int j) -> double& { return abd[(j - 1) * ld + (i - 1)]; };
    const int N = *n, ML = *ml, m = *mu + ML + 1, nm1 = N - 1;
    if (*job == 0) {
        if (ML != 0)
            for (int k = 1; k <= nm1; ++k) {
                const int lm = std::min(ML, N - k), l = ipvt[k - 1];
                const double t = b[l - 1];
                if (l != k) {
                    b[l - 1] = b[k - 1];
                    b[k - 1] = t;
                }
                zla::daxpy(lm, t, &A(m + 1, k), &b[k]);
            }
        for (int kb = 1; kb <= N; ++kb) {
            const int k = N + 1 - kb;
            b[k - 1] = b[k - 1] / A(m, k);
            // LM counts the entries above the diagonal of column k that lie inside the band:
            // min(k, M) - 1.
            const int lm = std::min(k, m) - 1, la = m - lm, lb = k - lm;
            zla::daxpy(lm, -b[k - 1], &A(la, k), &b[lb - 1]);
        }
        return;
    }
    for (int k = 1; k <= N; ++k) {
        const int lm = std::min(k, m) - 1, la = m - lm, lb = k - lm;
        const double t = zla::ddot(lm, &A(la, k), &b[lb - 1]);
        b[k - 1] = (b[k - 1] - t) / A(m, k);
    }
    if (ML != 0)
        for (int kb = 1; kb <= nm1; ++kb) {
            const int k = N - kb, lm = std::min(ML, N - k);
            b[k - 1] = b[k - 1] + zla::ddot(lm, &A(m + 1, k), &b[k]);
            const int l = ipvt[k - 1];
            if (l != k) std::swap(b[l - 1], b[k - 1]);
        }
}

// WHICH 1 selects the message unit and 2 the message flag; any other value returns 0 and changes
// nothing. The old value is returned, and a nonzero SET stores VALUE.
int ixsav_(int* which, int* value, int* set) {
    // The message unit (-1 until first asked: read as 6) and the message flag.
    static int unit = -1, flag = 1;
    int* cell = *which == 1 ? &unit : *which == 2 ? &flag : nullptr;
    if (!cell) return 0;
    if (*which == 1 && *cell == -1) *cell = 6;
    const int old = *cell;
    if (*set != 0) *cell = *value;
    return old;
}

void xsetun_(int* unit) {
    int which = 1, set = 1;
    // Units that are not positive are ignored.
    if (*unit > 0) ixsav_(&which, unit, &set);
}

void xsetf_(int* flag) {
    int which = 2, set = 1;
    // Only 0 and 1 are stored; other values leave the flag as it is.
    if (*flag == 0 || *flag == 1) ixsav_(&which, flag, &set);
}

}  // extern "C"

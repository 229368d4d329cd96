// DASKR's consistent initial conditions (direct method): a damped Newton
// iteration on G(T, Y, Y') = 0 over the components to be computed, with a
// line search, inequality constraints, Jacobian reevaluations and cuts of the
// artificial step.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/messages.h"
#include "solvers/daskr/daskr.h"

namespace {

// IWORK positions (1-based) of counters and the initial-condition limits used here.
constexpr int LNRE = 12, LNJE = 13, LNCFN = 15, LNNI = 19, LKPRIN = 31, LMXNIT = 32, LMXNJ = 33, LMXNH = 34,
              LLSOFF = 35;

inline int& IW(int* iwm, int pos) { return iwm[pos - 1]; }

void Copy(int n, const double* from, double* to) {
    for (int i = 0; i < n; ++i) to[i] = from[i];
}

const char* const kLineSearch = "\n\nIn Linesearch algorithm for IC calculation\n\n";

}  // namespace

extern "C" {

// Saves Y and Y' in PHI columns 1 and 2, then calls the Newton driver. After a recoverable failure
// it retries with H cut by RHCUT, up to IWORK(LMXNH) attempts in all. Example: H = 1e-3 gives CJ
// 1000, and after one cut H = 1e-4 gives CJ 1e4.
void ddasic_(ZELSystem* system, double* x, double* y, double* yprime, int* neq, int* icopt, int* id,
             DaskrRoutine jac, DaskrRoutine psol, double* h, double* tscale, double* wt, int* nic, int* idid,
             double* rpar, int* ipar, double* phi, double* savr, double* delta, double* e, double* yic,
             double* ypic, double* pwk, double* wm, int* iwm, double* uround, double* epli, double* sqrtn,
             double* rsqrtn, double* epconi, double* stptol, int* jflg, int* icnflg, int* icnstr,
             DaskrNlsIc nlsic) {
    constexpr double rhcut = 0.1;
    double ratemx = 0.8;
    const int n = *neq;
    *idid = 1;
    // Reusing the current matrix is allowed only on the first attempt, and only when NIC is 2.
    int nh = 1, jskip = *nic == 2 ? 1 : 0, iernls = 0;
    Copy(n, y, phi);
    Copy(n, yprime, phi + n);
    // With ICOPT 2, CJ = 0 drops the dG/dY' term, and a failure cannot be helped by a smaller H.
    double cj = *icopt == 2 ? 0.0 : 1.0 / *h;
    for (;;) {
        nlsic(system, x, y, yprime, neq, icopt, id, jac, psol, h, tscale, wt, &jskip, rpar, ipar, savr, delta, e,
              yic, ypic, pwk, wm, iwm, &cj, uround, epli, sqrtn, rsqrtn, epconi, &ratemx, stptol, jflg, icnflg,
              icnstr, &iernls);
        if (iernls == 0) return;
        IW(iwm, LNCFN) += 1;
        jskip = 0;
        if (iernls == -1 || *icopt == 2 || nh == IW(iwm, LMXNH)) {
            *idid = -12;
            return;
        }
        nh += 1;
        *h = *h * rhcut;
        cj = 1.0 / *h;
        // After IERNLS 1 the next attempt starts from the point reached; other failures restart
        // from the saved values.
        if (iernls != 1) {
            Copy(n, phi, y);
            Copy(n, phi + n, yprime);
        }
    }
}

// Evaluates the residual, then alternates new matrices and dnsid_ runs, up to IWORK(LMXNJ)
// matrices. IERNLS is 0 on success, -1 after a residual flag of -2 or below, and 2 for any other
// failure.
void ddasid_(ZELSystem* system, double* x, double* y, double* yprime, int* neq, int* icopt, int* id,
             DaskrRoutine jac, DaskrRoutine, double* h, double* tscale, double* wt, int*, double* rpar, int* ipar,
             double*, double* delta, double* r, double* yic, double* ypic, double*, double* wm, int* iwm,
             double* cj, double* uround, double*, double*, double*, double* epcon, double* ratemx,
             double* stptol, int*, int* icnflg, int* icnstr, int* iernls) {
    int mxnit = IW(iwm, LMXNIT);
    const int mxnj = IW(iwm, LMXNJ);
    *iernls = 0;
    int nj = 0, ires = 0, ierj = 0, iernew = 0;
    IW(iwm, LNRE) += 1;
    EvalRes(system, x, y, yprime, cj, delta, &ires, rpar, ipar);
    if (ires < 0) {
        *iernls = ires <= -2 ? -1 : 2;
        return;
    }
    for (;;) {
        ierj = 0;
        ires = 0;
        iernew = 0;
        nj += 1;
        IW(iwm, LNJE) += 1;
        dmatd_(system, neq, x, y, yprime, delta, cj, h, &ierj, wt, r, wm, iwm, &ires, uround, jac, rpar, ipar);
        if (ires < 0 || ierj != 0) {
            *iernls = ires <= -2 ? -1 : 2;
            return;
        }
        dnsid_(system, x, y, yprime, neq, icopt, id, wt, rpar, ipar, delta, r, yic, ypic, wm, iwm, cj, tscale,
               epcon, ratemx, &mxnit, stptol, icnflg, icnstr, &iernew);
        // IERNEW 1 means the iterations ran out while still converging at an acceptable rate, so a
        // fresh residual and matrix are tried from the current point.
        if (iernew == 1 && nj < mxnj) {
            IW(iwm, LNRE) += 1;
            EvalRes(system, x, y, yprime, cj, delta, &ires, rpar, ipar);
            if (ires < 0) {
                *iernls = ires <= -2 ? -1 : 2;
                return;
            }
            continue;
        }
        *iernls = iernew == 0 ? 0 : std::min(iernew, 2);
        return;
    }
}

// The first solve turns the residual into the Newton step. Its weighted norm (times TSCALE*|CJ|
// when TSCALE > 0) is the convergence measure. Example: TSCALE 10, CJ 1000, norm 1e-6 gives 1e-2.
void dnsid_(ZELSystem* system, double* x, double* y, double* yprime, int* neq, int* icopt, int* id, double* wt,
            double* rpar, int* ipar, double* delta, double* r, double* yic, double* ypic, double* wm, int* iwm,
            double* cj, double* tscale, double* epcon, double* ratemx, int* maxit, double* stptol, int* icnflg,
            int* icnstr, int* iernew) {
    double rlx = 0.4;
    int lsoff = IW(iwm, LLSOFF), m = 0, iret = 0, ires = 0;
    *iernew = 0;
    dslvd_(neq, delta, wm, iwm);
    double delnrm = ddwnrm_(neq, delta, wt);
    double fnrm = delnrm;
    if (*tscale > 0.0) fnrm = fnrm * *tscale * std::fabs(*cj);
    if (fnrm <= *epcon) return;
    for (;;) {
        IW(iwm, LNNI) += 1;
        const double oldfnm = fnrm;
        dlinsd_(system, neq, y, x, yprime, cj, tscale, delta, &delnrm, wt, &lsoff, stptol, &iret, &ires, wm, iwm,
                &fnrm, icopt, id, r, yic, ypic, icnflg, icnstr, &rlx, rpar, ipar);
        const double rate = fnrm / oldfnm;
        // A failed line search gives IERNEW 3, or -1 after a residual flag of -2 or below.
        if (iret != 0) {
            *iernew = ires <= -2 ? -1 : 3;
            return;
        }
        if (fnrm <= *epcon) return;
        m += 1;
        if (m >= *maxit) {
            *iernew = rate <= *ratemx ? 1 : 2;
            return;
        }
        // dfnrmd_ left R solved by the iteration matrix, so it is already the next Newton step.
        Copy(*neq, r, delta);
        delnrm = fnrm;
    }
}

// Line search along P. It first shrinks P until the trial point meets the constraints, then halves
// lambda until the sufficient-decrease test holds on f = FNRM²/2. IRET is 0 when accepted, 1 when
// the step falls below STPTOL, and 2 on a residual flag.
void dlinsd_(ZELSystem* system, int* neq, double* y, double* t, double* yprime, double* cj, double* tscale,
             double* p, double* pnrm, double* wt, int* lsoff, double* stptol, int* iret, int* ires, double* wm,
             int* iwm, double* fnrm, int* icopt, int* id, double* r, double* ynew, double* ypnew, int* icnflg,
             int* icnstr, double* rlx, double* rpar, int* ipar) {
    constexpr double alpha = 1.0e-4;
    const int n = *neq;
    const int kprin = IW(iwm, LKPRIN);
    const double f1nrm = (*fnrm * *fnrm) / 2.0;
    double ratio = 1.0;
    if (kprin >= 2) {
        zelfprintf(stderr, "%s", kLineSearch);
        zelfprintf(stderr, "PNRM= %g.\n\n", *pnrm);
    }
    double tau = *pnrm, rl = 1.0;
    if (*icnflg != 0) {
        for (;;) {
            int ivar = 0;
            dyypnw_(neq, y, yprime, cj, &rl, p, icopt, id, ynew, ypnew);
            dcnstr_(neq, y, ynew, icnstr, &tau, rlx, iret, &ivar);
            if (*iret != 1) break;
            const double ratio1 = tau / *pnrm;
            ratio = ratio * ratio1;
            for (int i = 0; i < n; ++i) p[i] = p[i] * ratio1;
            *pnrm = tau;
            if (kprin >= 2) {
                zelfprintf(stderr, "\n\nConstraint violation In Linesearch algorithm for IC calculation\n\n");
                zelfprintf(stderr, "PNRM= %g, Index=%d.\n\n", *pnrm, ivar);
            }
            if (*pnrm <= *stptol) {
                *iret = 1;
                return;
            }
        }
    }
    // The slope of f along the possibly shortened P. Example: FNRM 1 gives f 0.5 and slope -1, so
    // lambda 1 is accepted when the new f is at most 0.4999.
    const double slpi = -2.0 * f1nrm * ratio;
    const double rlmin = *stptol / *pnrm;
    if (*lsoff == 0 && kprin >= 2) {
        zelfprintf(stderr, "%s", kLineSearch);
        zelfprintf(stderr, "Min. Lambda= %g.\n\n", rlmin);
    }
    for (;;) {
        double fnrmp = 0.0;
        dyypnw_(neq, y, yprime, cj, &rl, p, icopt, id, ynew, ypnew);
        dfnrmd_(system, neq, ynew, t, ypnew, r, cj, tscale, wt, ires, &fnrmp, wm, iwm, rpar, ipar);
        IW(iwm, LNRE) += 1;
        if (*ires != 0) {
            *iret = 2;
            return;
        }
        bool accept = *lsoff == 1;
        if (!accept) {
            const double f1nrmp = fnrmp * fnrmp / 2.0;
            if (kprin >= 2) {
                zelfprintf(stderr, "%s", kLineSearch);
                zelfprintf(stderr, "Lambda= %g.\n\n", rl);
                zelfprintf(stderr, "%s", kLineSearch);
                zelfprintf(stderr, "||F1||= %g,\t ||F1new||=%g.\n\n", f1nrm, f1nrmp);
            }
            accept = !(f1nrmp > f1nrm + alpha * slpi * rl);
        }
        if (accept) {
            *iret = 0;
            Copy(n, ynew, y);
            Copy(n, ypnew, yprime);
            *fnrm = fnrmp;
            if (kprin >= 1) {
                zelfprintf(stderr, "\n\nLeaving Linesearch algorithm \n\n");
                zelfprintf(stderr, "with FNRM=%g.\n\n", *fnrm);
            }
            return;
        }
        // Example: STPTOL 1e-6 and PNRM 1e-2 give RLMIN 1e-4. Lambda 2^-14 ≈ 6.1e-5 is the last
        // one tried before the search fails.
        if (rl < rlmin) {
            *iret = 1;
            return;
        }
        rl = rl / 2.0;
    }
}

// Residual at the trial point into R, solved in place so R becomes the Newton step there, and its
// scaled weighted norm. On a negative IRES, FNORM is left as it was.
void dfnrmd_(ZELSystem* system, int* neq, double* y, double* t, double* yprime, double* r, double* cj,
             double* tscale, double* wt, int* ires, double* fnorm, double* wm, int* iwm, double* rpar, int* ipar) {
    *ires = 0;
    EvalRes(system, t, y, yprime, cj, r, ires, rpar, ipar);
    if (*ires < 0) return;
    dslvd_(neq, r, wm, iwm);
    *fnorm = ddwnrm_(neq, r, wt);
    if (*tscale > 0.0) *fnorm = *fnorm * *tscale * std::fabs(*cj);
}

}  // extern "C"

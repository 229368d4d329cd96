// Newton iterations of DASKR's Krylov method: the corrector of a step
// (dnedk_, dnsk_) and the initial-condition calculation (ddasik_, dnsik_)
// with its line search (dlinsk_) and preconditioned residual norm (dfnrmk_).
// The preconditioner set-up is always the incomplete-LU set-up.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "linalg/firststep.h"
#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "solvers/daskr/daskr_common.h"
#include "solvers/daskr/daskr_krylov_parts.h"
#include "solvers/daskr/daskr_precond.h"

namespace {

// Integrator work positions (1-based in its numbering).
constexpr int kNre = 12, kNje = 13, kNni = 19, kNps = 21, kLwp = 29, kLiwp = 30, kKprin = 31,
              kMxnit = 32, kMxnj = 33, kLsoff = 35;

// Positions are 1-based and Iw subtracts one, so kNre and kNps reach the slots dslvk_ updates as
// iwm[11] and iwm[20].
int32_t& Iw(int32_t* iwm, int pos) { return iwm[pos - 1]; }

void Heading() { zelfprintf(stderr, "\n\nIn Linesearch algorithm for IC calculation\n\n"); }

}  // namespace

extern "C" {

void dnsk_(ZELSystem* sys, double* x, double* y, double* yprime, int32_t* neq,
           DaskrKrylovPsol psol, double* wt, double* rpar, int32_t* ipar, double* savr,
           double* delta, double* e, double* wm, int32_t* iwm, double* cj, double* sqrtn,
           double* rsqrtn, double* eplin, double* epcon, double* s, double* confac,
           double* tolnew, int32_t* muldel, int32_t* maxit, int32_t* ires, int32_t* iersl,
           int32_t* iernew, int32_t* /*flags*/)
{
    // Each Newton step subtracts delta from y and cj times delta from y'. e ends as minus the sum
    // of all corrections.
    const int32_t n = *neq;
    int32_t m = 0;
    double oldnrm = 0.0, rhok = 0.0;
    std::fill(e, e + n, 0.0);
    for (;;) {
        ++Iw(iwm, kNni);
        // With muldel 1 each residual is multiplied by confac before its solve.
        if (*muldel == 1)
            for (int32_t i = 0; i < n; ++i) delta[i] *= *confac;
        // dslvk_ overwrites delta with the correction, and the GMRES products difference against
        // the residual, so the residual is saved in savr first.
        std::copy(delta, delta + n, savr);
        dslvk_(sys, neq, y, x, yprime, savr, delta, wt, wm, iwm, ires, psol, iersl, cj, eplin,
               sqrtn, rsqrtn, &rhok, rpar, ipar);
        if (*ires != 0 || *iersl != 0) break;
        // An invalid number in the correction ends the iteration.
        if (ContainsBadNum(neq, delta) || BadNum(*cj)) break;
        for (int32_t i = 0; i < n; ++i) {
            y[i] -= delta[i];
            e[i] -= delta[i];
            yprime[i] -= *cj * delta[i];
        }
        const double delnrm = ddwnrm_(neq, delta, wt);
        // On the first iteration only the size of the correction can be judged, against tolnew.
        if (m == 0) {
            oldnrm = delnrm;
            if (delnrm <= *tolnew) {
                *iernew = 0;
                return;
            }
        } else {
            // rate is the geometric mean contraction over m steps, measured from the first
            // correction. Example: oldnrm = 1 and delnrm = 0.04 at m = 2 give rate 0.2 and s =
            // 0.25. A rate above 0.9 ends the iteration.
            double ratio = delnrm / oldnrm, power = 1.0 / m;
            const double rate = zel_pow_dd(&ratio, &power);
            if (rate > 0.9) break;
            *s = rate / (1.0 - rate);
        }
        // s times the last correction estimates the remaining error. On the first iteration s is
        // the value passed in, which the caller resets to 100 after a set-up or a change of cj.
        if (*s * delnrm <= *epcon) {
            *iernew = 0;
            return;
        }
        ++m;
        // Reaching maxit steps fails. Otherwise the residual at the corrected values goes into
        // delta for the next solve.
        if (m >= *maxit) break;
        *ires = 0;
        ++Iw(iwm, kNre);
        ipar[19] = 1;
        SetTimeAtThisStep(*x);
        EvalRes(sys, x, y, yprime, cj, delta, ires, rpar, ipar);
        // Every break ends below. A residual failure of -2 or lower, or an unrecoverable solve,
        // gives -1. All other breaks, a bad number or a slow rate included, give 1.
        if (*ires < 0) break;
    }
    *iernew = (*ires <= -2 || *iersl < 0) ? -1 : 1;
}

// Starts from the predictor built from phi, sets up the incomplete-LU preconditioner when jcalc is
// -1, and runs dnsk_. jcalc is 0 after a set-up in this call and 1 on return.
void dnedk_(ZELSystem* sys, double* x, double* y, double* yprime, int32_t* neq, DaskrRoutine /*jack*/,
            DaskrRoutine psolRoutine, double* h, double* wt, int32_t* jstart, int32_t* idid,
            double* rpar, int32_t* ipar, double* phi, double* gamma, double* savr, double* delta,
            double* e, double* wm, int32_t* iwm, double* cj, double* cjold, double* cjlast,
            double* s, double* /*uround*/, double* epli, double* sqrtn, double* rsqrtn,
            double* epcon, int32_t* jcalc, int32_t* jflg, int32_t* kp1, int32_t* nonneg,
            int32_t* ntype, int32_t* iernls, int32_t* flags)
{
    const int32_t n = *neq;
    const auto psol = reinterpret_cast<DaskrKrylovPsol>(psolRoutine);
    // Only ntype 1 is handled; any other value gives IDID -15.
    if (*ntype != 1) {
        *iernls = -1;
        *idid = -15;
        *jcalc = 1;
        return;
    }
    // The first step forces a set-up and a large s.
    if (*jstart == 0) {
        *cjold = *cj;
        *jcalc = -1;
        *s = 100.0;
    }
    *iernls = 0;
    const int32_t lwp = Iw(iwm, kLwp), liwp = Iw(iwm, kLiwp);
    if (*jflg != 0) {
        // The preconditioner is renewed when cj leaves the band around its
        // value at the last set-up: (1 - 0.25)/(1 + 0.25) and its reciprocal.
        const double temp1 = (1.0 - 0.25) / (1.0 + 0.25), temp2 = 1.0 / temp1;
        // The band is 0.6 to about 1.667. Example: cjold = 10 and cj = 17 give 1.7, so the
        // preconditioner is renewed.
        if (*cj / *cjold < temp1 || *cj / *cjold > temp2) *jcalc = -1;
        // A change of cj since the last step resets s to 100.
        if (*cj != *cjlast) *s = 100.0;
    } else {
        *jcalc = 0;
    }
    int32_t ires = 0, iersl = 0, iernew = 0, ierpj = 0;
    for (;;) {
        ires = iersl = iernew = ierpj = 0;
        // Predictor: y is the sum of phi columns 1..kp1, and y' is the gamma-weighted sum of
        // columns 2..kp1. A retry rebuilds it, discarding the failed iterates.
        for (int32_t i = 0; i < n; ++i) {
            y[i] = phi[i];
            yprime[i] = 0.0;
        }
        for (int32_t j = 2; j <= *kp1; ++j) {
            const double* pj = phi + static_cast<int64_t>(j - 1) * n;
            for (int32_t i = 0; i < n; ++i) {
                y[i] += pj[i];
                yprime[i] += gamma[j - 1] * pj[i];
            }
        }
        // The first Newton correction is judged against the same tolerance as the linear solves.
        double eplin = *epli * *epcon, tolnew = eplin;
        ++Iw(iwm, kNre);
        SetTimeAtThisStep(*x);
        SetFirstCallOfStep();
        ipar[19] = 1;
        // The residual at the predictor goes into delta as the right-hand side of the first solve.
        EvalRes(sys, x, y, yprime, cj, delta, &ires, rpar, ipar);
        ClearFirstCallOfStep();
        if (ires < 0) break;
        if (*jcalc == -1) {
            ++Iw(iwm, kNje);
            *jcalc = 0;
            // cjold then records the cj the preconditioner was built for, which the band test
            // compares against on later steps.
            djacilu(sys, &ires, neq, x, y, yprime, wt, delta, e, h, cj, wm + (lwp - 1),
                    iwm + (liwp - 1), &ierpj, rpar, ipar);
            *cjold = *cj;
            *s = 100.0;
            if (ires < 0 || ierpj != 0) break;
        }
        double confac = 1.0;
        // At most 4 iterations, with residuals not rescaled.
        int32_t muldel = 0, maxit = 4;
        dnsk_(sys, x, y, yprime, neq, psol, wt, rpar, ipar, savr, delta, e, wm, iwm, cj, sqrtn,
              rsqrtn, &eplin, epcon, s, &confac, &tolnew, &muldel, &maxit, &ires, &iersl,
              &iernew, flags);
        // A failure with an older preconditioner earns one fresh set-up.
        if (iernew > 0 && *jcalc != 0) {
            *jcalc = -1;
            // After a set-up in this call jcalc is 0, so a second failure breaks instead of
            // looping. Without a preconditioner (jflg 0) no retry ever happens.
            continue;
        }
        if (iernew != 0) break;
        // With nonneg set, the negative parts of y must be small. A weighted norm above epcon
        // fails the step; otherwise they are removed from e, and y is left unchanged.
        if (*nonneg != 0) {
            for (int32_t i = 0; i < n; ++i) delta[i] = std::min(y[i], 0.0);
            const double delnrm = ddwnrm_(neq, delta, wt);
            if (delnrm > *epcon) break;
            for (int32_t i = 0; i < n; ++i) e[i] -= delta[i];
        }
        *jcalc = 1;
        return;
    }
    // Failure: the last condition that holds in its group sets IDID.
    if (ires <= -2 || iersl < 0) {
        *iernls = -1;
        if (ires <= -2) *idid = -11;
        if (iersl < 0) *idid = -13;
    } else {
        *iernls = 1;
        // Example: ires = -1 with iersl = 1 gives IDID -14. A slow or diverging iteration or a
        // nonneg failure sets iernls 1 and leaves IDID unchanged.
        if (ires == -1) *idid = -10;
        if (ierpj != 0) *idid = -5;
        if (iersl > 0) *idid = -14;
    }
    *jcalc = 1;
}

void dfnrmk_(ZELSystem* sys, int32_t* neq, double* y, double* t, double* yprime, double* savr,
             double* r, double* cj, double* tscale, double* wt, double* sqrtn, double* rsqrtn,
             int32_t* ires, DaskrKrylovPsol psol, int32_t* irin, int32_t* ier, double* fnorm,
             double* eplin, double* wp, int32_t* iwp, double* pwk, double* rpar, int32_t* ipar)
{
    const int32_t n = *neq;
    if (*irin == 0) {
        *ires = 0;
        EvalRes(sys, t, y, yprime, cj, savr, ires, rpar, ipar);
        if (*ires < 0) return;
    }
    // r receives the preconditioned residual in place while savr keeps F itself.
    std::copy(savr, savr + n, r);
    for (int32_t i = 0; i < n; ++i) wt[i] *= *rsqrtn;
    *ier = 0;
    psol(neq, t, y, yprime, savr, pwk, cj, wt, wp, iwp, r, eplin, ier, rpar, ipar);
    // The weights are restored before the norm is taken, also when the solve fails.
    for (int32_t i = 0; i < n; ++i) wt[i] *= *sqrtn;
    if (*ier != 0) return;
    *fnorm = ddwnrm_(neq, r, wt);
    // Example: fnorm 0.2, tscale 5 and cj -3 give 3.
    if (*tscale > 0.0) *fnorm = *fnorm * *tscale * std::fabs(*cj);
}

void dlinsk_(ZELSystem* sys, int32_t* neq, double* y, double* t, double* yprime, double* savr,
             double* cj, double* tscale, double* p, double* pnrm, double* wt, double* sqrtn,
             double* rsqrtn, int32_t* lsoff, double* stptol, int32_t* iret, int32_t* ires,
             DaskrKrylovPsol psol, double* /*wm*/, int32_t* iwm, double* /*rhok*/, double* fnrm,
             int32_t* icopt, int32_t* id, double* wp, int32_t* iwp, double* r, double* eplin,
             double* ynew, double* ypnew, double* pwk, int32_t* icnflg, int32_t* icnstr,
             double* rlx, double* rpar, int32_t* ipar)
{
    const int32_t n = *neq;
    const int32_t kprin = Iw(iwm, kKprin);
    // The merit function is half the squared norm. slpi is its slope along a Newton direction,
    // shrunk by the product of any constraint cuts.
    const double f1nrm = (*fnrm * *fnrm) / 2.0;
    double ratio = 1.0;
    if (kprin >= 2) {
        Heading();
        zelfprintf(stderr, "PNRM= %g.\n\n", *pnrm);
    }
    double tau = *pnrm, rl = 1.0;
    // While the full step violates the constraints, dcnstr_ returns iret 1 with a smaller tau. p
    // is shortened to norm tau, and a norm at or below stptol ends the search with iret 1.
    if (*icnflg != 0) {
        for (;;) {
            int32_t ivar = 0;
            dyypnw_(neq, y, yprime, cj, &rl, p, icopt, id, ynew, ypnew);
            dcnstr_(neq, y, ynew, icnstr, &tau, rlx, iret, &ivar);
            if (*iret != 1) break;
            const double ratio1 = tau / *pnrm;
            ratio *= ratio1;
            for (int32_t i = 0; i < n; ++i) p[i] *= ratio1;
            *pnrm = tau;
            if (kprin >= 2) {
                zelfprintf(stderr,
                           "\n\nConstraint violation In Linesearch algorithm for IC calculation\n\n");
                zelfprintf(stderr, "PNRM= %g, Index=%d.\n\n", *pnrm, ivar);
            }
            if (*pnrm <= *stptol) {
                *iret = 1;
                return;
            }
        }
    }
    const double slpi = -2.0 * f1nrm * ratio;
    // Backtracking gives up once rl drops below stptol divided by the norm of p.
    const double rlmin = *stptol / *pnrm;
    if (*lsoff == 0 && kprin >= 2) {
        Heading();
        zelfprintf(stderr, "Min. Lambda= %g.\n\n", rlmin);
    }
    double fnrmp = 0.0;
    for (;;) {
        dyypnw_(neq, y, yprime, cj, &rl, p, icopt, id, ynew, ypnew);
        int32_t fresh = 0, ier = 0;
        // fresh = 0 makes dfnrmk_ evaluate the residual at the trial point into savr. After
        // acceptance, savr holds the residual dnsik_ uses for its next solve.
        dfnrmk_(sys, neq, ynew, t, ypnew, savr, r, cj, tscale, wt, sqrtn, rsqrtn, ires, psol,
                &fresh, &ier, &fnrmp, eplin, wp, iwp, pwk, rpar, ipar);
        ++Iw(iwm, kNre);
        // A residual evaluation is always counted; a preconditioner solve only when the residual
        // did not fail.
        if (*ires >= 0) ++Iw(iwm, kNps);
        if (*ires != 0 || ier != 0) {
            *iret = 2;
            return;
        }
        // lsoff 1 accepts the first trial step without a decrease test.
        if (*lsoff == 1) break;
        // Example: fnrm 2 gives f1nrm 2 and slpi -4, so at rl 0.5 acceptance needs f1nrmp <=
        // 1.9998.
        const double f1nrmp = fnrmp * fnrmp / 2.0;
        if (kprin >= 2) {
            Heading();
            zelfprintf(stderr, "Lambda= %g.\n\n", rl);
            Heading();
            zelfprintf(stderr, "||F1||= %g,\t ||F1new||=%g.\n\n", f1nrm, f1nrmp);
        }
        // Sufficient decrease, a tie included.
        if (f1nrmp <= f1nrm + 0.0001 * slpi * rl) break;
        // rl is checked only after a failed test, so the last rl tried may lie below rlmin.
        // Example: stptol 0.001 and pnrm 0.1 give rlmin 0.01. rl halves down to 0.0078125, and its
        // failure gives iret 1.
        if (rl < rlmin) {
            *iret = 1;
            return;
        }
        rl /= 2.0;
    }
    *iret = 0;
    std::copy(ynew, ynew + n, y);
    std::copy(ypnew, ypnew + n, yprime);
    *fnrm = fnrmp;
    if (kprin >= 1) {
        zelfprintf(stderr, "\n\nLeaving Linesearch algorithm \n\n");
        zelfprintf(stderr, "with FNRM=%g.\n\n", *fnrm);
    }
}

void dnsik_(ZELSystem* sys, double* x, double* y, double* yprime, int32_t* neq, int32_t* icopt,
            int32_t* id, DaskrKrylovPsol psol, double* wt, double* rpar, int32_t* ipar,
            double* savr, double* delta, double* r, double* yic, double* ypic, double* pwk,
            double* wm, int32_t* iwm, double* cj, double* tscale, double* sqrtn, double* rsqrtn,
            double* eplin, double* epcon, double* ratemx, int32_t* maxit, double* stptol,
            int32_t* icnflg, int32_t* icnstr, int32_t* iernew)
{
    const int32_t n = *neq;
    int32_t lsoff = Iw(iwm, kLsoff);
    const int32_t lwp = Iw(iwm, kLwp), liwp = Iw(iwm, kLiwp);
    double* wp = wm + (lwp - 1);
    int32_t* iwp = iwm + (liwp - 1);
    double rate = 1.0, rlx = 0.4, rhok = 0.0;
    int32_t m = 0, ires = 0, iersl = 0, ier = 0, given = 1;
    *iernew = 0;
    // delta holds the residual at the initial values; given = 1 makes dfnrmk_ use this copy rather
    // than evaluate again.
    std::copy(delta, delta + n, savr);
    double fnrm = 0.0;
    dfnrmk_(sys, neq, y, x, yprime, savr, r, cj, tscale, wt, sqrtn, rsqrtn, &ires, psol, &given,
            &ier, &fnrm, eplin, wp, iwp, pwk, rpar, ipar);
    ++Iw(iwm, kNps);
    if (ier != 0) {
        *iernew = 3;
        return;
    }
    // Initial values already within tolerance: iernew stays 0.
    if (fnrm <= *epcon) return;
    const double fnrm0 = fnrm;
    for (;;) {
        ++Iw(iwm, kNni);
        dslvk_(sys, neq, y, x, yprime, savr, delta, wt, wm, iwm, &ires, psol, &iersl, cj, eplin,
               sqrtn, rsqrtn, &rhok, rpar, ipar);
        if (ires != 0 || iersl != 0) break;
        double delnrm = ddwnrm_(neq, delta, wt);
        // A zero correction leaves nothing to change and counts as success.
        if (delnrm == 0.0) return;
        const double oldfnm = fnrm;
        int32_t iret = 0;
        dlinsk_(sys, neq, y, x, yprime, savr, cj, tscale, delta, &delnrm, wt, sqrtn, rsqrtn,
                &lsoff, stptol, &iret, &ires, psol, wm, iwm, &rhok, &fnrm, icopt, id, wp, iwp, r,
                eplin, yic, ypic, pwk, icnflg, icnstr, &rlx, rpar, ipar);
        // rate compares the norms before and after the line search and feeds both failure exits.
        rate = fnrm / oldfnm;
        if (iret != 0) break;
        if (fnrm <= *epcon) return;
        ++m;
        // At maxit, iernew is 1 if the last rate is within ratemx or the norm fell below a tenth
        // of its start, otherwise 2. Example: fnrm0 = 1 and fnrm = 0.05 give 1 whatever the rate.
        if (m >= *maxit) {
            *iernew = (rate <= *ratemx || fnrm <= 0.1 * fnrm0) ? 1 : 2;
            return;
        }
        // savr holds the residual at the accepted point, which becomes the next right-hand side.
        std::copy(savr, savr + n, delta);
    }
    if (ires <= -2 || iersl < 0) {
        *iernew = -1;
    } else {
        *iernew = 3;
        // A failure is lowered to 1 when only the linear solve missed convergence, after at least
        // two steps with a falling norm.
        if (ires == 0 && iersl == 1 && m >= 2 && rate < 1.0) *iernew = 1;
    }
}

void ddasik_(ZELSystem* sys, double* x, double* y, double* yprime, int32_t* neq, int32_t* icopt,
             int32_t* id, DaskrRoutine /*jack*/, DaskrRoutine psolRoutine, double* h, double* tscale,
             double* wt, int32_t* jskip, double* rpar, int32_t* ipar, double* savr, double* delta,
             double* r, double* yic, double* ypic, double* pwk, double* wm, int32_t* iwm,
             double* cj, double* /*uround*/, double* epli, double* sqrtn, double* rsqrtn,
             double* epcon, double* ratemx, double* stptol, int32_t* jflg, int32_t* icnflg,
             int32_t* icnstr, int32_t* iernls)
{
    const int32_t n = *neq;
    const auto psol = reinterpret_cast<DaskrKrylovPsol>(psolRoutine);
    const int32_t lwp = Iw(iwm, kLwp), liwp = Iw(iwm, kLiwp);
    int32_t mxnit = Iw(iwm, kMxnit);
    const int32_t mxnj = Iw(iwm, kMxnj);
    *iernls = 0;
    int32_t nj = 0, ires = 0, ierpj = 0, iernew = 0;
    // The linear tolerance is fixed for the whole calculation. The residual at the given values
    // goes into delta before any set-up.
    double eplin = *epli * *epcon;
    ++Iw(iwm, kNre);
    EvalRes(sys, x, y, yprime, cj, delta, &ires, rpar, ipar);
    bool failed = ires < 0;
    while (!failed) {
        ierpj = 0;
        ires = 0;
        iernew = 0;
        // jskip 1 lets the first pass reuse the existing preconditioner. It is then cleared, so
        // every retry sets up afresh.
        if (*jflg == 1 && *jskip == 0) {
            ++nj;
            ++Iw(iwm, kNje);
            djacilu(sys, &ires, neq, x, y, yprime, wt, delta, r, h, cj, wm + (lwp - 1),
                    iwm + (liwp - 1), &ierpj, rpar, ipar);
            if (ires < 0 || ierpj != 0) {
                // A failed set-up gives iernls -1 for a residual of -2 or lower, and 2 otherwise,
                // including an ierpj failure with ires 0.
                failed = true;
                break;
            }
        }
        *jskip = 0;
        dnsik_(sys, x, y, yprime, neq, icopt, id, psol, wt, rpar, ipar, savr, delta, r, yic, ypic,
               pwk, wm, iwm, cj, tscale, sqrtn, rsqrtn, &eplin, epcon, ratemx, &mxnit, stptol,
               icnflg, icnstr, &iernew);
        // A recoverable failure retries with a new set-up, restarting from the residual in savr,
        // while fewer than mxnj set-ups have been made.
        if (iernew == 1 && nj < mxnj && *jflg == 1) {
            std::copy(savr, savr + n, delta);
            continue;
        }
        // iernew 1 stays 1, 2 and 3 become 2, and -1 stays -1.
        if (iernew != 0) *iernls = std::min(iernew, 2);
        return;
    }
    *iernls = ires <= -2 ? -1 : 2;
}

}  // extern "C"

// One DASKR step: fixed-leading-coefficient BDF of orders 1 to 5 with the
// corrector delegated to the nonlinear-solver routine, the local error test,
// order and step selection, and after every accepted step the end-of-step
// work of the runtime: statistics, the check evaluation, consecutive
// restarts, samples and analyses inside the step, and the location of a
// discontinuity reported by the model.
#include <cmath>

#include "linalg/la_select.h"
#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/runstats.h"
#include "solvers/daskr/daskr.h"

namespace {

// 1-based positions in iwm: the maximum order, the count of accepted steps, the count of
// error-test failures and the count of convergence failures.
constexpr int LMXORD = 3, LNST = 11, LETF = 14, LCFN = 15;

inline int& IW(int* iwm, int pos) { return iwm[pos - 1]; }

double RPow(double x, double e) { return zel_pow_dd(&x, &e); }

// Pointers the end-of-step helpers share, so the check, interpolation and location all act on the
// same arrays and time.
struct StepContext {
    ZELSystem* system;
    int* neq;
    double* y;
    double* yprime;
    double* delta;
    double* phi;
    double* psi;
    int* kold;
    double* x;
    double* rpar;
    int* ipar;
};

// Evaluates the model at (t, Y, Y') with flag 2 through the residual wrapper
// and returns the flag the model left.
int Check(StepContext& c, double t) {
    int ires = 0;
    double cj = 0.0;
    c.ipar[kDaskrFlagWord] = 2;
    EvalRes(c.system, &t, c.y, c.yprime, &cj, c.delta, &ires, c.rpar, c.ipar);
    return c.ipar[kDaskrFlagWord];
}

// Interpolates from the polynomial of the step that ends at *x.
void Interpolate(StepContext& c, double at, double* yout, double* ypout) {
    ddatrp_(c.x, &at, yout, ypout, c.neq, c.kold, c.phi, c.psi);
}

// Locates a discontinuity that the check at TN reported (flag > 2) inside
// [XOLD, TN]; returns its left and right limits.
void Locate(StepContext& c, int flag, double xold, double* left, double* right) {
    DaskrShared& shared = DaskrSharedSettings();
    const double tn = *c.x;
    // With minDisHan set, the model is evaluated at XOLD with flag 0 before the search.
    if (shared.minDisHan) {
        // Branches are chosen afresh at the start of the step.
        Interpolate(c, xold, c.y, c.yprime);
        int zero = 0;
        c.system->res(c.system, xold, c.y, c.yprime, c.delta, &zero);
    }
    bool bisect = true;
    if (flag == 6) {
        const double te = GetTimeDiscon();
        Interpolate(c, te, c.y, c.yprime);
        // tb and the right limit are the neighbours nextnum gives toward values below and above
        // te.
        const double tb = nextnum(te, -2.0 * std::fabs(tn) - 0.1);
        SetTimeAtThisStep(tb);
        flag = Check(c, tb);
        // With no discontinuity reported just before te, te is taken as the point. Otherwise the
        // flag from tb decides.
        if (flag <= 2) {
            *left = te;
            *right = nextnum(te, 2.0 * std::fabs(tn) + 0.1);
            bisect = false;
        }
    }
    if (bisect && flag == 4) {
        *left = *right = tn;
        bisect = false;
    }
    if (!bisect) return;
    // Any other reported flag: bisection of the step.
    *left = xold;
    *right = tn;
    for (;;) {
        // The divisor puts mid just past the centre. The loop ends once no number lies strictly
        // inside the interval, or when the model returns flag 4.
        const double mid = *left + (*right - *left) / 1.99999;
        if (mid <= *left || mid >= *right) break;
        Interpolate(c, mid, c.y, c.yprime);
        const int f = Check(c, mid);
        // A clean check at mid moves the left limit; any other flag moves the right one.
        if (f == 2) {
            CorrectMessageCount();
            *left = mid;
        } else {
            *right = mid;
            if (f == 4) break;
        }
    }
}

}  // namespace

extern "C" {

void ddstp_(ZELSystem* system, double* x, double* y, double* yprime, int* neq, DaskrRoutine jac, DaskrRoutine psol,
            double* h, double* wt, double* vt, int* jstart, int* idid, double* rpar, int* ipar, double* phi,
            double* savr, double* delta, double* e, double* wm, int* iwm, double* alpha, double* beta,
            double* gamma, double* psi, double* sigma, double* cj, double* cjold, double* hold, double* s,
            double* hmin, double* uround, double* epli, double* sqrtn, double* rsqrtn, double* epcon, int* iphase,
            int* jcalc, int* jflg, int* k, int* kold, int* ns, int* nonneg, int* ntype, DaskrNls nls,
            double* tdisc, double* stepmin, double* stepmax, int64_t* ordercount, double* tout, double* tdiscl,
            double* ydiscl, double* ypdiscl, int* id) {
    DaskrSaved& sv = DaskrSavedState();
    const int n = *neq;
    // Column j (1-based) of phi, with a stride of n.
    auto PHI = [&](int j) { return phi + static_cast<long>(j - 1) * n; };
    const double xold = *x;
    sv.xold = xold;
    *idid = 1;
    int ncf = 0, nef = 0, knew = 0, iernls = 0;
    double erk = 0, erkm1 = 0, erkm2 = 0, erkp1 = 0, terk = 0, terkm1 = 0, terkm2 = 0, terkp1 = 0, est = 0;
    double ck = 0, r = 0;
    *tdisc = 1e30;
    SetTimeAtLastStep(xold);
    // A first step starts at order 1 with cj = 1/h.
    if (*jstart == 0) {
        *k = 1;
        *kold = 0;
        *hold = 0.0;
        psi[0] = *h;
        *cj = 1.0 / *h;
        *iphase = 0;
        *ns = 0;
    }
    for (;;) {
        // Coefficients of the step.
        int kp1 = *k + 1, kp2 = *k + 2, km1 = *k - 1;
        // ns counts steps taken at unchanged h and k, capped at kold+2.
        if (*h != *hold || *k != *kold) *ns = 0;
        *ns = std::min(*ns + 1, *kold + 2);
        const int nsp1 = *ns + 1;
        // Coefficients are recomputed only while ns ≤ k+1; after that the constant-step values
        // stay valid. With constant h, beta is 1 and alpha[i-1] = 1/i.
        if (kp1 >= *ns) {
            beta[0] = 1.0;
            alpha[0] = 1.0;
            double temp1 = *h;
            gamma[0] = 0.0;
            sigma[0] = 1.0;
            for (int i = 2; i <= kp1; ++i) {
                const double temp2 = psi[i - 2];
                psi[i - 2] = temp1;
                beta[i - 1] = beta[i - 2] * psi[i - 2] / temp2;
                temp1 = temp2 + *h;
                alpha[i - 1] = *h / temp1;
                sigma[i - 1] = (i - 1) * sigma[i - 2] * alpha[i - 1];
                gamma[i - 1] = gamma[i - 2] + alpha[i - 2] / *h;
            }
            psi[kp1 - 1] = temp1;
        }
        double alphas = 0.0, alpha0 = 0.0;
        for (int i = 1; i <= *k; ++i) {
            alphas = alphas - 1.0 / i;
            alpha0 = alpha0 - alpha[i - 1];
        }
        double cjlast = *cj;
        *cj = -alphas / *h;
        ck = std::fabs(alpha[kp1 - 1] + alphas - alpha0);
        ck = std::max(ck, alpha[kp1 - 1]);
        // Scales the differences to the new step; the failure path divides them back by the same
        // beta.
        for (int j = nsp1; j <= kp1; ++j) {
            double* col = PHI(j);
            for (int i = 0; i < n; ++i) col[i] = beta[j - 1] * col[i];
        }
        *x = *x + *h;
        *idid = 1;

        // Corrector.
        nls(system, x, y, yprime, neq, jac, psol, h, wt, jstart, idid, rpar, ipar, phi, gamma, savr, delta, e, wm,
            iwm, cj, cjold, &cjlast, s, uround, epli, sqrtn, rsqrtn, epcon, jcalc, jflg, &kp1, nonneg, ntype,
            &iernls, id);
        // The nonlinear solver keeps CJLAST in the step's record.
        bool errorTestFailed = false;
        if (iernls == 0) {
            // Error estimates at orders K, K-1, K-2.
            const double enorm = ddwnrm_(neq, e, vt);
            // Error estimate at order k from the corrector change e.
            erk = sigma[*k] * enorm;
            terk = (*k + 1) * erk;
            est = erk;
            knew = *k;
            if (*k > 1) {
                const double* pk1 = PHI(kp1);
                for (int i = 0; i < n; ++i) delta[i] = pk1[i] + e[i];
                erkm1 = sigma[*k - 1] * ddwnrm_(neq, delta, vt);
                terkm1 = *k * erkm1;
                bool lower;
                // From order 3 up, the order drops when both lower estimates are no larger than
                // terk; at order 2 it drops when terkm1 is at most half of terk.
                if (*k > 2) {
                    const double* pk = PHI(*k);
                    for (int i = 0; i < n; ++i) delta[i] = pk[i] + delta[i];
                    erkm2 = sigma[*k - 2] * ddwnrm_(neq, delta, vt);
                    terkm2 = (*k - 1) * erkm2;
                    lower = std::max(terkm1, terkm2) <= terk;
                } else {
                    lower = terkm1 <= 0.5 * terk;
                }
                if (lower) {
                    knew = km1;
                    est = erkm1;
                }
            }
            const double err = ck * enorm;
            // The state that limited the step, for the run statistics.
            if (sv.hooks.findBiggest) {
                int index = 1;
                sv.hooks.findBiggest(n, delta, wt, &index);
                upcount(system, index);
            }
            errorTestFailed = err > 1.0;
            if (!errorTestFailed) {
                // Accepted: order and step for the next step, differences.
                *idid = 1;
                IW(iwm, LNST) += 1;
                const int kdiff = *k - *kold;
                *kold = *k;
                *hold = *h;
                const int mxord = IW(iwm, LMXORD);
                // The start phase doubles h and raises the order on every accepted step, until the
                // order is lowered or reaches its maximum.
                if (knew == km1 || *k == mxord) *iphase = 1;
                bool doubled = false;
                if (*iphase == 0) {
                    *k = kp1;
                    *h = *h * 2.0;
                    doubled = true;
                } else if (knew == km1) {
                    *k = km1;
                    est = erkm1;
                } else if (!(*k == mxord || kp1 >= *ns || kdiff == 1)) {
                    const double* pk2 = PHI(kp2);
                    for (int i = 0; i < n; ++i) delta[i] = e[i] - pk2[i];
                    erkp1 = (1.0 / (*k + 2)) * ddwnrm_(neq, delta, vt);
                    terkp1 = (*k + 2) * erkp1;
                    if (*k > 1) {
                        if (terkm1 <= std::min(terk, terkp1)) {
                            *k = km1;
                            est = erkm1;
                        } else if (!(terkp1 >= terk || *k == mxord)) {
                            *k = kp1;
                            est = erkp1;
                        }
                    } else if (!(terkp1 >= 0.5 * terk)) {
                        *k = kp1;
                        est = erkp1;
                    }
                }
                if (!doubled) {
                    double hnew = *h;
                    // Example: est=0.1, k=1 gives r≈2.24, so h doubles. est=1 gives r≈0.71, so h
                    // shrinks. An r between 1 and 2 leaves h unchanged.
                    r = RPow(2.0 * est + 0.0001, -1.0 / (*k + 1));
                    if (r >= 2.0) {
                        hnew = 2.0 * *h;
                    } else if (r <= 1.0) {
                        r = std::max(0.5, std::min(0.9, r));
                        hnew = *h * r;
                    }
                    *h = hnew;
                }
                // Update the differences (kp1, kp2 of the order just used).
                if (*kold != mxord) {
                    double* pk2 = PHI(kp2);
                    for (int i = 0; i < n; ++i) pk2[i] = e[i];
                }
                double* pk1 = PHI(kp1);
                for (int i = 0; i < n; ++i) pk1[i] = pk1[i] + e[i];
                for (int j = kp1 - 1; j >= 1; --j) {
                    double* pj = PHI(j);
                    const double* pj1 = PHI(j + 1);
                    for (int i = 0; i < n; ++i) pj[i] = pj[i] + pj1[i];
                }
                break;   // to the end-of-step work
            }
        }

        // Failure: restore X, PHI, PSI.
        *iphase = 1;
        *x = xold;
        for (int j = nsp1; j <= kp1; ++j) {
            const double temp1 = 1.0 / beta[j - 1];
            double* col = PHI(j);
            for (int i = 0; i < n; ++i) col[i] = temp1 * col[i];
        }
        for (int i = 2; i <= kp1; ++i) psi[i - 2] = psi[i - 1] - *h;
        bool crash = false;
        if (!errorTestFailed) {
            IW(iwm, LCFN) += 1;
            // A negative code from the nonlinear solver is not retried.
            if (iernls < 0) {
                crash = true;
            } else {
                ncf = ncf + 1;
                // Each convergence failure quarters h. The step gives up after 10 failures or once
                // h falls below hmin, with -9 when error-test failures have also reached 3.
                r = 0.25;
                *h = *h * r;
                if (!(ncf < 10 && std::fabs(*h) >= *hmin)) {
                    if (*idid == 1) *idid = -7;
                    if (nef >= 3) *idid = -9;
                    crash = true;
                }
            }
        } else {
            nef = nef + 1;
            IW(iwm, LETF) += 1;
            // The first error failure scales h by the estimate. Example: est=4, k=2 gives
            // 0.9*(8.0001)^(-1/3)≈0.45, then clamped to [0.25, 0.9]. The second failure quarters
            // h, and later ones also drop to order 1.
            if (nef == 1) {
                *k = knew;
                r = 0.9 * RPow(2.0 * est + 0.0001, -1.0 / (*k + 1));
                r = std::max(0.25, std::min(0.9, r));
            } else {
                *k = nef == 2 ? knew : 1;
                r = 0.25;
            }
            *h = *h * r;
            if (std::fabs(*h) < *hmin) {
                *idid = -6;
                crash = true;
            }
        }
        if (crash) {
            // Sets y and y' from the restored polynomial at XOLD before returning.
            ddatrp_(x, x, y, yprime, neq, k, phi, psi);
            *jstart = 1;
            if (*idid >= 0) *idid = -7;
            return;
        }
        // After a failed first step, psi[0] and phi column 2 are rescaled by r to the new h.
        if (*kold == 0) {
            psi[0] = *h;
            double* p2 = PHI(2);
            for (int i = 0; i < n; ++i) p2[i] = r * p2[i];
        }
    }

    // End of an accepted step.
    ordercount[*kold - 1] += 1;
    if (*stepmin > *hold) *stepmin = *hold;
    if (*stepmax < *hold) *stepmax = *hold;
    SetStep(system, *hold);
    *jstart = 1;

    StepContext c{system, neq, y, yprime, delta, phi, psi, kold, x, rpar, ipar};
    sv.stepsSinceStart += 1;
    int flag = ipar[kDaskrFlagWord];
    bool checked = false;
    // Skips the check on the first step after a start.
    if (sv.stepsSinceStart >= 2) {
        flag = Check(c, *x);
        checked = true;
    }
    if (checked && (flag == 3 || flag == 4)) {
        // A discontinuity on the second step after a start counts as a consecutive restart. The
        // second enables forcing; the twentieth ends the run. A later discontinuity disables
        // forcing and clears the count.
        if (sv.stepsSinceStart == 2) {
            sv.consecRestarts += 1;
            if (sv.consecRestarts == 2) EnableForce(system);
            if (sv.consecRestarts >= 20) {
                zelfprintf(stderr, "\n\nThere have been %d consecutive restarts.\n", 20);
                PrintMessages(1);
                ZelExit(1);
            }
        } else {
            DisableForce(system);
            sv.consecRestarts = 0;
        }
        sv.stepsSinceStart = 0;
    }
    // No discontinuity: samples and analyses run up to *x, and the step returns normally.
    if (flag <= 2) {
        if (is_sample_in_step(xold, *x) && sv.hooks.takeSample)
            sv.hooks.takeSample(system, *x, *x, n, *kold, ydiscl, ypdiscl, delta, phi, psi, tout);
        if (ThereIsLA() && sv.hooks.laCheckLoop) sv.hooks.laCheckLoop(system, *x, *x, y, yprime, n, *kold, phi, psi);
        *idid = 1;
        return;
    }
    double left = *x, right = *x;
    Locate(c, flag, xold, &left, &right);
    *tdisc = left;
    // The left limit goes into ydiscl/ypdiscl. Samples and analyses stop there, then y moves to
    // the right limit, and idid=4 reports the discontinuity.
    ddatrp_(x, &left, ydiscl, ypdiscl, neq, kold, phi, psi);
    *tdiscl = left;
    if (is_sample_in_step(xold, left) && sv.hooks.takeSample)
        sv.hooks.takeSample(system, *x, left, n, *kold, ydiscl, ypdiscl, delta, phi, psi, tout);
    if (ThereIsLA() && sv.hooks.laCheckLoop) sv.hooks.laCheckLoop(system, *x, left, y, yprime, n, *kold, phi, psi);
    ddatrp_(x, &right, y, yprime, neq, kold, phi, psi);
    *idid = 4;
    *tdisc = right;
}

}  // extern "C"

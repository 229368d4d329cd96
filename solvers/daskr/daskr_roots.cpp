// DASKR's root finding: the checks at the start, after a returned root and
// in each step, and the Illinois-secant search for the first root in an
// interval (reverse communication).
#include <algorithm>
#include <cmath>

#include "linalg/firststep.h"
#include "solvers/daskr/daskr.h"

namespace {

// 1-based positions in iwork/rwork: the count of root-function evaluations, the root-found flag,
// the left end T0 of the search, and the time TLAST compared with TN.
constexpr int LNRTE = 36, LIRFND = 37, LT0 = 51, LTLAST = 52;

// Returns 1 carrying the sign of v. Example: Sign1(-3.2) = -1.
double Sign1(double v) {
    double one = 1.0;
    return zel_d_sign(&one, &v);
}

}  // namespace

extern "C" {

void drchek_(int* job, DaskrRootFn rt, int* nrt, int* neq, double* tn, double* tout, double* y, double* yprime,
             double* phi, double* psi, int* kold, double* r0, double* r1, double* rx, int* jroot, int* irt,
             double* uround, int* info3, double* rwork, int* iwork, double* rpar, int* ipar) {
    const int n = *neq, m = *nrt;
    double& t0 = rwork[LT0 - 1];
    int& nrte = iwork[LNRTE - 1];
    const double h = psi[0];
    *irt = 0;
    for (int i = 0; i < m; ++i) jroot[i] = 0;
    // Smallest separation treated as distinct. Example: tn=10, h=0.5, uround=1e-16 gives 1.05e-13.
    const double hminr = (std::fabs(*tn) + std::fabs(h)) * *uround * 100.0;
    auto anyZero = [&](const double* r) {
        bool z = false;
        for (int i = 0; i < m; ++i)
            if (std::fabs(r[i]) == 0.0) z = true;
        return z;
    };

    if (*job == 1) {
        ddatrp_(tn, &t0, y, yprime, neq, kold, phi, psi);
        rt(neq, &t0, y, yprime, nrt, r0, rpar, ipar);
        nrte = 1;
        if (!anyZero(r0)) return;
        // A zero at the start: look just after it.
        const double temp2 = std::max(hminr / std::fabs(h), 0.1);
        t0 = t0 + temp2 * h;
        for (int i = 0; i < n; ++i) y[i] = y[i] + temp2 * phi[n + i];
        rt(neq, &t0, y, yprime, nrt, r0, rpar, ipar);
        nrte += 1;
        // A function still zero just after the start is reported with irt=-1.
        if (anyZero(r0)) *irt = -1;
        return;
    }
    if (*job == 2) {
        if (iwork[LIRFND - 1] != 0) {
            ddatrp_(tn, &t0, y, yprime, neq, kold, phi, psi);
            rt(neq, &t0, y, yprime, nrt, r0, rpar, ipar);
            nrte += 1;
            // Marks the functions that are zero at the root just returned.
            bool zroot = false;
            for (int i = 0; i < m; ++i)
                if (std::fabs(r0[i]) == 0.0) {
                    zroot = true;
                    jroot[i] = 1;
                }
            if (zroot) {
                const double temp1 = zel_d_sign(&hminr, &h);
                t0 = t0 + temp1;
                // The nudged point is interpolated while it lies inside the last step, and
                // extrapolated linearly beyond it.
                if ((t0 - *tn) * h < 0.0) {
                    ddatrp_(tn, &t0, y, yprime, neq, kold, phi, psi);
                } else {
                    const double temp2 = temp1 / h;
                    for (int i = 0; i < n; ++i) y[i] = y[i] + temp2 * phi[n + i];
                }
                rt(neq, &t0, y, yprime, nrt, r0, rpar, ipar);
                nrte += 1;
                for (int i = 0; i < m; ++i) {
                    if (std::fabs(r0[i]) > 0.0) continue;
                    // A function zero at both the root and the nudged point gives irt=-2.
                    if (jroot[i] == 1) {
                        *irt = -2;
                        return;
                    }
                    jroot[i] = static_cast<int>(-Sign1(r0[i]));
                    *irt = 1;
                }
                if (*irt == 1) return;
            }
        }
        // When tn equals TLAST, no new interval exists to search.
        if (*tn == rwork[LTLAST - 1]) return;
    }
    // Job 3 (and the rest of job 2): search (T0, T1].
    double t1;
    // Searches up to tn unless info3 is not 1 and tout lies before tn in the direction of
    // integration; then tout ends the interval.
    if (*info3 == 1 || (*tout - *tn) * h >= 0.0) {
        t1 = *tn;
    } else {
        t1 = *tout;
        if ((t1 - t0) * h <= 0.0) return;
    }
    ddatrp_(tn, &t1, y, yprime, neq, kold, phi, psi);
    rt(neq, &t1, y, yprime, nrt, r1, rpar, ipar);
    nrte += 1;
    int jflag = 0;
    double x = t1;
    double hm = hminr;
    // Reverse communication: droots_ returns jflag=1 with a trial point x, and needs the function
    // values there in rx before it is called again.
    for (;;) {
        droots_(nrt, &hm, &jflag, &t0, &t1, r0, r1, rx, &x, jroot);
        if (jflag > 1) break;
        ddatrp_(tn, &x, y, yprime, neq, kold, phi, psi);
        rt(neq, &x, y, yprime, nrt, rx, rpar, ipar);
        nrte += 1;
    }
    // The search's left end and its values advance to x, so the next search starts from there.
    t0 = x;
    for (int i = 0; i < m; ++i) r0[i] = rx[i];
    // jflag 4 means no root was found: irt stays 0.
    if (jflag == 4) return;
    ddatrp_(tn, &x, y, yprime, neq, kold, phi, psi);
    *irt = 1;
}

void droots_(int* nrt, double* hmin, int* jflag, double* x0, double* x1, double* r0, double* r1, double* rx,
             double* x, int* jroot) {
    // alpha, x2, imax and last persist between calls in the saved state. A search must start with
    // jflag 0 and continue only with jflag 1 calls.
    DaskrSaved& sv = DaskrSavedState();
    double& alpha = sv.rootAlpha;
    double& x2 = sv.rootX2;
    int& imax = sv.rootImax;
    int& last = sv.rootLast;
    const int m = *nrt;
    bool xroot = false;
    int nxlast = 0;

    // Picks the function with the largest |b/(b - a)| among the sign changes.
    auto scan = [&](const double* b, bool* zroot) {
        // With no sign change, best stays 0. Example: r0=-1, b=3 gives |3/4| = 0.75.
        int best = 0;
        double tmax = 0.0;
        *zroot = false;
        for (int i = 0; i < m; ++i) {
            if (!(std::fabs(b[i]) > 0.0)) {
                *zroot = true;
                continue;
            }
            if (Sign1(r0[i]) == Sign1(b[i])) continue;
            const double t2 = std::fabs(b[i] / (b[i] - r0[i]));
            if (t2 <= tmax) continue;
            tmax = t2;
            best = i + 1;
        }
        return best;
    };

    if (*jflag == 1) {
        // A value at the trial point X2 has been supplied in RX.
        const int imxold = imax;
        bool zroot = false;
        imax = scan(rx, &zroot);
        const bool sgnchg = imax > 0;
        // With no sign change at X2, the earlier leading function is kept.
        if (!sgnchg) imax = imxold;
        nxlast = last;
        // Sign change in (X0, X2]: the right end moves to X2. A zero at X2 ends the search there.
        // Otherwise the left end moves to X2 and last becomes 0.
        if (sgnchg) {
            *x1 = x2;
            for (int i = 0; i < m; ++i) r1[i] = rx[i];
            last = 1;
            xroot = false;
        } else if (zroot) {
            *x1 = x2;
            for (int i = 0; i < m; ++i) r1[i] = rx[i];
            xroot = true;
        } else {
            for (int i = 0; i < m; ++i) r0[i] = rx[i];
            *x0 = x2;
            last = 0;
            xroot = false;
        }
        // An interval no wider than hmin is accepted with X1 as the root.
        if (std::fabs(*x1 - *x0) <= *hmin) xroot = true;
    } else {
        bool zroot = false;
        imax = scan(r1, &zroot);
        if (imax == 0) {
            // No sign change: a zero at X1, or nothing in the interval.
            for (int i = 0; i < m; ++i) rx[i] = r1[i];
            *x = *x1;
            if (zroot) {
                for (int i = 0; i < m; ++i) {
                    jroot[i] = 0;
                    if (std::fabs(r1[i]) == 0.0) jroot[i] = static_cast<int>(-Sign1(r0[i]));
                }
                *jflag = 3;
            } else {
                *jflag = 4;
            }
            return;
        }
        xroot = false;
        // nxlast differs from last, so the first secant trial resets alpha to 1.
        nxlast = 0;
        last = 1;
    }

    if (!xroot) {
        // Next secant trial (Illinois weighting).
        if (nxlast != last) {
            alpha = 1.0;
        } else if (last != 0) {
            alpha = 0.5 * alpha;
        } else {
            alpha = 2.0 * alpha;
        }
        const int i = imax - 1;
        x2 = *x1 - (*x1 - *x0) * r1[i] / (r1[i] - alpha * r0[i]);
        const double fracint = std::fabs(*x1 - *x0) / *hmin;
        // Keeps the trial at least fracsub of the interval away from either end. Example: an
        // interval of 3*hmin gives fracint=3 and fracsub≈0.167.
        const double fracsub = fracint > 5.0 ? 0.1 : 0.5 / fracint;
        if (std::fabs(x2 - *x0) < 0.5 * *hmin) x2 = *x0 + fracsub * (*x1 - *x0);
        if (std::fabs(*x1 - x2) < 0.5 * *hmin) x2 = *x1 - fracsub * (*x1 - *x0);
        *jflag = 1;
        *x = x2;
        return;
    }
    // X1 is the root.
    *jflag = 2;
    *x = *x1;
    for (int i = 0; i < m; ++i) rx[i] = r1[i];
    for (int i = 0; i < m; ++i) {
        jroot[i] = 0;
        if (std::fabs(r1[i]) == 0.0) {
            jroot[i] = static_cast<int>(-Sign1(r0[i]));
            continue;
        }
        // A crossing gives +1 when the function rises and -1 when it falls. Example: r0=-2, r1=1
        // gives +1.
        if (Sign1(r0[i]) != Sign1(r1[i])) jroot[i] = static_cast<int>(Sign1(r1[i] - r0[i]));
    }
}

}  // extern "C"

// The DASKR family's shared small routines and residual wrappers.
#include "solvers/daskr/daskr_common.h"

#include <cmath>
#include <new>

#include "runtime/messages.h"
#include "runtime/runflags.h"

// Returns a function-local static, so every caller in the process shares one record and its
// contents persist from one integration to the next.
DaskrShared& DaskrSharedSettings() {
    // The one DASKR integration of the process (its settings outlive a run).
    static DaskrShared shared;
    return shared;
}

// Stores the values that EvalRes and JEvalRes read on each call, so it must run before they are
// used in an integration.
void DaskrLatchSettings(int neq, int minDisHan) {
    DaskrShared& s = DaskrSharedSettings();
    s.neq = neq;
    s.minDisHan = minDisHan;
}

extern "C" {

// Adding through pointers makes the loop in d1mach1_ compare a stored double sum.
void dumsum_(double* a, double* b, double* c) { *c = *a + *b; }

// Halves u until 1 + u no longer differs from 1, then returns twice that u, the smallest such
// power of two that still changes 1. For IEEE doubles the loop stops at u = 2^-53 and returns
// 2^-52.
double d1mach1_(int*) {
    volatile double u = 1.0;
    double c = 0.0, one = 1.0;
    do {
        u = u / 2.0;
        double uu = u;
        dumsum_(&one, &uu, &c);
    } while (c != 1.0);
    return 2.0 * u;
}

// Weighted RMS norm sqrt(sum((v*w)^2)/n), with each term divided by the largest |v*w| first to
// keep the squares in range. For v = (3, 4) and w = (1, 1): vmax = 4, sum = 0.5625 + 1 = 1.5625,
// and the result is 4*sqrt(0.78125) ≈ 3.536. It returns 0 when vmax is zero or NaN.
double ddwnrm_(int* neq, double* v, double* w) {
    const int n = *neq;
    double vmax = 0.0;
    for (int i = 0; i < n; ++i) vmax = std::fmax(vmax, std::fabs(v[i] * w[i]));
    if (!(vmax > 0.0)) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double q = (v[i] * w[i]) / vmax;
        sum += q * q;
    }
    return vmax * std::sqrt(sum / n);
}

// With iwt == 0, rtol[0] and atol[0] apply to every component; otherwise each component uses its
// own pair.
void ddawts_(int* neq, int* iwt, double* rtol, double* atol, double* y, double* wt, double*, int*) {
    double rtoli = rtol[0], atoli = atol[0];
    for (int i = 0; i < *neq; ++i) {
        if (*iwt != 0) {
            rtoli = rtol[i];
            atoli = atol[i];
        }
        wt[i] = rtoli * std::fabs(y[i]) + atoli;
    }
}

// Checks every weight before inverting any, so on failure wt is left unchanged and ier holds the
// 1-based index of the first weight that is not positive.
void dinvwt_(int* neq, double* wt, int* ier) {
    for (int i = 0; i < *neq; ++i) {
        if (wt[i] <= 0.0) {
            *ier = i + 1;
            return;
        }
    }
    for (int i = 0; i < *neq; ++i) wt[i] = 1.0 / wt[i];
    *ier = 0;
}

// Evaluates the order-kold interpolant and its derivative from the difference columns in phi (n
// values each) and the step history psi. For kold = 1 this gives yout = phi0 + (xout-x)/psi0 *
// phi1 and ypout = phi1/psi0.
void ddatrp_(double* x, double* xout, double* yout, double* ypout, int* neq, int* kold, double* phi, double* psi) {
    const int n = *neq;
    const double temp1 = *xout - *x;
    for (int i = 0; i < n; ++i) {
        yout[i] = phi[i];
        ypout[i] = 0.0;
    }
    double c = 1.0, d = 0.0, gamma = temp1 / psi[0];
    for (int j = 2; j <= *kold + 1; ++j) {
        d = d * gamma + c / psi[j - 2];
        c = c * gamma;
        gamma = (temp1 + psi[j - 2]) / psi[j - 1];
        const double* col = phi + static_cast<long>(j - 1) * n;
        for (int i = 0; i < n; ++i) {
            yout[i] = yout[i] + c * col[i];
            ypout[i] = ypout[i] + d * col[i];
        }
    }
}

// With icopt == 1, entries with id < 0 correct y and the others correct y' scaled by cj. With any
// other icopt, every y is corrected and y' is kept.
void dyypnw_(int* neq, double* y, double* yprime, double* cj, double* rl, double* p, int* icopt, int* id,
             double* ynew, double* ypnew) {
    const int n = *neq;
    if (*icopt == 1) {
        for (int i = 0; i < n; ++i) {
            if (id[i] < 0) {
                ynew[i] = y[i] - *rl * p[i];
                ypnew[i] = yprime[i];
            } else {
                ynew[i] = y[i];
                ypnew[i] = yprime[i] - *rl * *cj * p[i];
            }
        }
    } else {
        for (int i = 0; i < n; ++i) {
            ynew[i] = y[i] - *rl * p[i];
            ypnew[i] = yprime[i];
        }
    }
}

// Codes ±1 forbid the wrong sign, and ±2 also forbid zero. The first violation cuts tau to 0.6 of
// its value and reports that index.
void dcnstr_(int* neq, double* y, double* ynew, int* icnstr, double* tau, double* rlx, int* iret, int* ivar) {
    constexpr double fac = 0.6, fac2 = 0.9;
    *iret = 0;
    double rdymx = 0.0;
    *ivar = 0;
    for (int i = 0; i < *neq; ++i) {
        const int code = icnstr[i];
        bool violated = false;
        if (code == 2 || code == -2) {
            const double rdy = std::fabs((ynew[i] - y[i]) / y[i]);
            if (rdy > rdymx) {
                rdymx = rdy;
                *ivar = i + 1;
            }
            violated = code == 2 ? ynew[i] <= 0.0 : ynew[i] >= 0.0;
        } else if (code == 1) {
            violated = ynew[i] < 0.0;
        } else if (code == -1) {
            violated = ynew[i] > 0.0;
        }
        if (violated) {
            *tau = fac * *tau;
            *ivar = i + 1;
            *iret = 1;
            return;
        }
    }
    // This limits the largest relative change among the ±2 entries. With rlx = 0.4 and rdymx =
    // 0.8, tau becomes 0.9*0.4/0.8 = 0.45 of its value.
    if (rdymx >= *rlx) {
        *tau = fac2 * *tau * *rlx / rdymx;
        *iret = 1;
    }
}

// Sets iret to the 1-based index of the first violating entry, or 0 if none violate.
void dcnst0_(int* neq, double* y, int* icnstr, int* iret) {
    *iret = 0;
    for (int i = 0; i < *neq; ++i) {
        const int code = icnstr[i];
        const bool violated = (code == 2 && y[i] <= 0.0) || (code == 1 && y[i] < 0.0) ||
                              (code == -1 && y[i] > 0.0) || (code == -2 && y[i] >= 0.0);
        if (violated) {
            *iret = i + 1;
            return;
        }
    }
}

// When minDisHan is set and the flag is neither 0 nor 5, res runs on a copy of y with a local
// flag, and ires is left unchanged.
void EvalRes(ZELSystem* system, double* t, double* y, double* yprime, double*, double* delta, int* ires, double*,
             int* ipar) {
    DaskrShared& s = DaskrSharedSettings();
    int* flag = &ipar[kDaskrFlagWord];
    if (s.minDisHan && *flag != 0 && *flag != 5) {
        const size_t n = static_cast<size_t>(s.neq);
        if (s.evalResCopy.size() < n) {
            try {
                s.evalResCopy.resize(n);
            } catch (const std::bad_alloc&) {
                MemoryError("EvalRes");
            }
        }
        for (size_t i = 0; i < n; ++i) s.evalResCopy[i] = y[i];
        ClearStatesChanged(system);
        int local = 0;
        system->res(system, *t, s.evalResCopy.data(), yprime, delta, &local);
        // Only flag 2 is raised to 3, and only when res reported changed states.
        if (AreStatesChanged(system) && *flag == 2) *flag = 3;
        return;
    }
    system->res(system, *t, y, yprime, delta, flag);
    *ires = 0;
}

void JEvalRes(ZELSystem* system, double* t, double* y, double* yprime, double*, double* delta, int* ires, double*,
              int* ipar) {
    const DaskrShared& s = DaskrSharedSettings();
    // For example, ipar[0] = 1, ipar[1] = 1 and neq = 10 give 3 < 10, so the full residual is
    // used.
    const bool grouped = ipar[0] + ipar[1] + 1 < s.neq;
    if (s.neq <= 3 || IsIntOptDisabled() || grouped) {
        int one = 1;
        system->res(system, *t, y, yprime, delta, &one);
    } else {
        // The stored column is 1-based and is passed to jres 0-based.
        system->jres(system, *t, y, yprime, delta, ipar[kDaskrColumnWord] - 1);
    }
    *ires = 0;
}

}  // extern "C"

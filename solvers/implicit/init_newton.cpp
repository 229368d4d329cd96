// The damped modified Newton search of one pseudo-time step of the
// initialisation, its finite-difference iteration matrix and the damping
// factor chosen from the condition estimate.
#include <cmath>
#include <new>

#include "linalg/denselu.h"
#include "linalg/firststep.h"
#include "linalg/la_implicit.h"
#include "linalg/la_linearize.h"
#include "linalg/sparsematrix.h"
#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/statelock.h"
#include "solvers/dassl/dae_protocol.h"
#include "solvers/dassl/ddassl.h"
#include "solvers/implicit/init.h"

extern "C" {

InitCells* InitGetCells(void) {
    // Every function here and in the mode and myaini code shares this one object: modes, work
    // vectors, flags and the once-per-process option settings.
    static InitCells cells;   // shared by every system of the process, never released
    return &cells;
}

void InitGrow(std::vector<double>& v, int n, double fill, const char* tag) {
    // Grows v to n entries and fills only the new ones. It never shrinks, so the size is at least
    // the largest n requested. An allocation failure goes to MemoryError with tag.
    if (n <= int(v.size())) return;
    try {
        v.resize(size_t(n), fill);
    } catch (const std::bad_alloc&) {
        MemoryError(tag);
    }
}

void InitGrowInt(std::vector<int>& v, int n, int fill, const char* tag) {
    if (n <= int(v.size())) return;
    try {
        v.resize(size_t(n), fill);
    } catch (const std::bad_alloc&) {
        MemoryError(tag);
    }
}

void SetDamping(double*, double*) {
    InitCells* c = InitGetCells();
    // Only c->RCOND matters: below 1e-7 it gives 0.1, above 1e-5 it gives 0.75, and between them
    // it rises linearly in log10. r = 1e-6 gives 0.425, and both ends join continuously.
    const double r = c->RCOND;
    if (r < 1e-7) c->DAMP = 0.1;
    else if (r > 1e-5) c->DAMP = 0.75;
    else c->DAMP = 0.325 * (std::log10(r) + 7.0) + 0.1;
}

}  // extern "C"

namespace {

// The unknown of component i: the value in modes 0 and 1, else the derivative.
inline double& Unknown(const int* mode, double* y, double* yp, int i) { return mode[i] > 1 ? yp[i] : y[i]; }

// Column i of -dr/du into c->column; the rows of derivative-sought
// components other than i stay 0.
void GetColumnOfJac(ZELSystem* sys, InitCells* c, int neq, int i, double t, double* y, double* yp,
                    const double* delta, const double* wt) {
    int* mode = c->MODE.data();
    double* col = c->column.data();
    InitGrow(c->colEval, neq, 0.0, "GetColumnOfJac");
    double* buf = c->colEval.data();
    double& u = Unknown(mode, y, yp, i);
    // Forward-difference increment squr*max(|u|, |wt|) with the sign of u, positive for u = 0;
    // squr 1.5e-8, u = 2 and wt = 1e-3 give 3e-8.
    double del = c->squr * std::max(std::fabs(u), std::fabs(wt[i]));
    const double one = 1.0;
    del = zel_d_sign(&del, u == 0.0 ? &one : &u);
    // Rounding through u + del gives the increment actually representable at u; a zero result is
    // multiplied by ten until it is not.
    del = (u + del) - u;
    for (int tries = 0; del == 0.0 && tries < 2000; ++tries) del = (10.0 * del + u) - u;
    // A zero value with a zero weight leaves the increment 0: take the
    // square root of the unit roundoff instead of looping for ever.
    if (del == 0.0) del = c->squr > 0.0 ? c->squr : 1.5e-8;
    const double ysave = y[i], ypsave = yp[i];
    const double usave = u;
    // u refers into y or yp, so the model input is perturbed in place; both are restored after the
    // loop.
    u = usave + del;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (mode[i] <= 1) yp[i] = 0.0;
        // buf starts as delta, so rows that are not recomputed give a zero difference.
        for (int j = 0; j < neq; ++j) buf[j] = delta[j];
        if (c->useLongFEs) {
            sys->res(sys, t, y, yp, buf, &c->colFlag);
        } else if (i >= sys->nExplicit || getStateStatus_(i) != 0) {
            sys->jres(sys, t, y, yp, buf, i);
        }
        bool nonzero = false;
        for (int j = 0; j < neq; ++j) {
            col[j] = (j == i || mode[j] <= 1) ? (delta[j] - buf[j]) / del : 0.0;
            if (col[j] != 0.0) nonzero = true;
        }
        // An all-zero column is retried with 100 times the increment, three attempts in all.
        if (nonzero) break;
        del = 100.0 * del;
        u = usave + del;
    }
    y[i] = ysave;
    yp[i] = ypsave;
}

}  // namespace

extern "C" {

void myjac(ZELSystem* sys, SparseMatrix* J, int neq, double t, double* y, double* yp, const double* delta,
           const double* wt) {
    InitCells* c = InitGetCells();
    InitGrow(c->column, neq, 0.0, "myjac");
    ResetSparseMatrix(J);
    UpJacCount(sys);
    setisJacobianEvaluation_(1);
    // squr is computed once, as the square root of d1mach().
    if (c->squr == 0.0) c->squr = std::sqrt(d1mach());
    // Chosen once: full residual evaluations for fewer than four equations or when
    // IsIntOptDisabled holds.
    if (c->useLongFEs < 0) c->useLongFEs = (neq < 4 || IsIntOptDisabled()) ? 1 : 0;
    int* mode = c->MODE.data();
    for (int i = 0; i < neq; ++i) {
        if (mode[i] == 3) mode[i] = 0;
        GetColumnOfJac(sys, c, neq, i, t, y, yp, delta, wt);
        // With LOCKNONPROP, a value-sought component with an all-zero column becomes
        // derivative-sought (mode 3), and its column is taken again.
        if (c->LOCKNONPROP && mode[i] == 0 && AllZeros(neq, c->column.data())) {
            mode[i] = 3;
            GetColumnOfJac(sys, c, neq, i, t, y, yp, delta, wt);
        }
        if (J->isSparse) {
            IncludeExpandedColumnToSparseMatrix(J, c->column.data(), i);
        } else {
            double* dst = J->dense + size_t(i) * size_t(neq);
            for (int j = 0; j < neq; ++j) dst[j] = c->column[size_t(j)];
        }
    }
}

void NewtonSearch(ZELSystem* sys, SparseMatrix* J, int* m, int* neqp, double* y, double* yp, double* phi,
                  double* delta, double* wt, double* factor, int* iwork, double* t, double* h, int* jcalc,
                  int iter, int* result, int* done, int* conv, double* uround, double* rtol, double* atol, int*) {
    InitCells* c = InitGetCells();
    const int neq = *neqp;
    int* mode = c->MODE.data();
    int* fixed = c->FIXED.data();
    *conv = 0;
    *m = 0;
    // MAXIT is set on the first pseudo-time step: neq = 10 gives 50, and any neq up to 4 gives 20.
    if (iter == 1) c->MAXIT = std::max(5 * neq, 20);
    for (int i = 0; i < neq; ++i) wt[i] = rtol[i] * std::fabs(Unknown(mode, y, yp, i)) + atol[i];
    c->ynorm = ddanrm(neq, phi, wt);
    c->rate = 0.0;
    SetFirstCallOfStep();
    int jacobians = 0;
    int mm = 0;
    int k = 1;
    for (;; ++k) {
        // Past MAXIT the iteration goes on only while the rate stays below 0.9, and never beyond
        // 25 times MAXIT.
        if (k > c->MAXIT && (c->rate >= 0.9 || k >= 25 * c->MAXIT)) break;
        mm += 1;
        evalfunc(sys, y, yp, *t, delta, &c->iterFlag);
        if (k == 1) ClearFirstCallOfStep();
        if (getredstep() == 1) break;
        // On the first evaluation of a later step, the search ends if the RMS of the value-sought
        // residuals is at roundoff relative to the norm of the last accepted unknowns.
        if (iter > 1 && mm == 1) {
            double sum = 0.0;
            int cnt = 0;
            for (int i = 0; i < neq; ++i)
                if (mode[i] <= 1) {
                    const double q = delta[i] / wt[i];
                    sum += q * q;
                    ++cnt;
                }
            const double d = cnt ? std::sqrt(sum / cnt) : 0.0;
            if (d <= 1e5 * *uround * c->ynorm) {
                *result = 0;
                *done = 1;
                *m = k;
                return;
            }
        }
        // A component stays fixed only while every residual seen for it has been exactly zero.
        for (int i = 0; i < neq; ++i) fixed[i] = (fixed[i] == 1 && delta[i] == 0.0) ? 1 : 0;
        // The new matrix is completed with the pseudo-time diagonal and factored. mm restarts, so
        // the rate is measured against this matrix only. A singular factorisation ends the step
        // unconverged.
        if (*jcalc == -1) {
            myjac(sys, J, neq, *t, y, yp, delta, wt);
            CompleteJacobian(neq, mode, *h, J, factor);
            setisJacobianEvaluation_(0);
            int info = 0;
            if (J->isSparse) SparseLUCond(J, &c->RCOND, c->column.data(), &info);
            else dgeco(J->dense, neq, J->pivots, &c->RCOND, c->column.data(), &info);
            mm = 1;
            if (info != 0) break;
            ++jacobians;
            *jcalc = 0;
            SetDamping(&c->RCOND, &c->DAMP);
        }
        // Right side of the backward-Euler step in pseudo time: (u - phi)/factor minus the
        // residual, or 0 for a zero factor.
        for (int i = 0; i < neq; ++i)
            delta[i] = factor[i] == 0.0 ? 0.0 : (Unknown(mode, y, yp, i) - phi[i]) / factor[i] - delta[i];
        ddaslv(J, neqp, delta, nullptr, iwork);
        if (ContainsBadNum(neqp, delta)) break;
        for (int i = 0; i < neq; ++i)
            if (fixed[i] == 0) Unknown(mode, y, yp, i) -= c->DAMP * delta[i];
        // Dividing by DAMP gives the norm of the undamped step.
        c->delnrm = ddanrm(neq, delta, wt) / c->DAMP;
        if (c->delnrm <= 100.0 * *uround * c->ynorm) {
            *conv = 1;
            break;
        }
        if (mm == 1) {
            // oldnrm anchors the rate (delnrm/oldnrm)^(1/(mm-1)): mm = 3 with delnrm a quarter of
            // oldnrm gives 0.5.
            c->oldnrm = 1.5 * c->delnrm;
            continue;
        }
        c->rate = std::pow(c->delnrm / c->oldnrm, 1.0 / double(mm - 1));
        if (jacobians > 5 && c->rate > 0.99) break;
        // A rate above 0.9 requests a new matrix on the next iteration. So does a rate above 0.8
        // after six iterations if reaching roundoff is predicted to take more than neq + mm
        // iterations.
        if (c->rate > 0.9) {
            *jcalc = -1;
        } else if (mm >= 6 && c->rate > 0.8 &&
                   0.8 * std::log(100.0 * *uround * c->ynorm / c->oldnrm) / std::log(c->rate) > neq + mm) {
            *jcalc = -1;
        }
        for (int i = 0; i < neq; ++i) delta[i] = Unknown(mode, y, yp, i);
        c->ynorm = ddanrm(neq, delta, wt);
        // Converged when the predicted remaining error is small: rate 0.5 and delnrm 0.3 give 0.15
        // ≤ 0.165.
        if (c->rate < 1.0 && c->rate * c->delnrm <= 0.33 * (1.0 - c->rate)) {
            *conv = 1;
            break;
        }
    }
    *m = k;
}

}  // extern "C"

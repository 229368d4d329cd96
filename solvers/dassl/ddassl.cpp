// The DASSL driver (input checks, start and continuation, the loop of steps,
// exits and messages), its step, the error weights, norms and interpolation.
//
// INFO (1-based): 1 start (0), continuation (1), failed (-1); 2 and 11
// accepted and ignored; 3 return after every step; 4 stop at TSTOP =
// RWORK(1); 5 user Jacobian (not supported); 6 banded with ML = IWORK(1),
// MU = IWORK(2); 7 HMAX = RWORK(2); 8 initial step in RWORK(3); 9 maximum
// order in IWORK(3); 10 non-negative solution.
// IWORK: 1 ML, 2 MU, 3 MXORD, 4 MTYPE, 5 JCALC, 6 PHASE, 7 K, 8 KOLD, 9 NS,
// 10 NSTL, 11 NST, 12 NRE, 13 NJE, 14 (0), 15 failed attempts, 16 LENPD,
// 21 onwards the band pivots.
// RWORK: 1 TSTOP, 2 HMAX, 3 H, 4 TN, 5 CJ, 6 CJOLD, 7 HOLD, 8 S, 9 UROUND,
// 11-16 ALPHA, 17-22 BETA, 23-28 GAMMA, 29-34 PSI, 35-40 SIGMA, 41 onwards
// the band matrix.
#include "solvers/dassl/ddassl.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "linalg/denselu.h"
#include "linalg/firststep.h"
#include "linalg/la_select.h"
#include "linalg/la_study.h"
#include "runtime/integration_grid.h"
#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/pacing.h"
#include "solvers/dassl/dae_protocol.h"

namespace {

// Limit on steps within one call: the loop compares it with IW(11) - IW(10), and IW(10) holds the
// accepted-step count at the start of the call.
constexpr int kMaxSteps = 500000;

// One call of ddassl: its arguments with 1-based views of the option and
// work arrays, and the values that live between its blocks.
struct Dassl {
    ZELSystem* sys;
    SparseMatrix* matrix;
    int neq;
    double* t;
    double* y;
    double* yp;
    double* tout;
    int* info;
    double* rtol;
    double* atol;
    int* idid;
    double* rwork;
    int* iwork;
    double* stepmin;
    double* stepmax;
    int64_t* ordercount;
    int* mask;
    double* tdiscl;
    double* ydiscl;
    double* ypdiscl;
    // Scratch arrays for this system (weights, differences, DELTA, E, fixed flags, discontinuity
    // state), taken from DaeWorkFor when ddassl is entered.
    DaeWork* w;
    // Working copies of the step size, current time, smallest step, unit roundoff and stop time; h
    // and tn are written back to RW(3) and RW(4) on every return so the next call can restore
    // them.
    double h = 0.0, tn = 0.0, hmin = 0.0, uround = 0.0, tstop = 0.0;

    // The accessors take Fortran-style 1-based indices, so INFO(1) is info[0] and RW(41) is
    // rwork[40].
    int& INFO(int k) { return info[k - 1]; }
    int& IW(int k) { return iwork[k - 1]; }
    double& RW(int k) { return rwork[k - 1]; }
    // Column j (from 1) of the difference array, stored column after column with neq values in
    // each column.
    double* PHI(int j) { return w->phi.data() + static_cast<size_t>(j - 1) * static_cast<size_t>(neq); }
    double* ALPHA() { return rwork + 10; }   // ALPHA()[i - 1] is ALPHA(i)
    double* BETA() { return rwork + 16; }
    double* GAMMA() { return rwork + 22; }
    double* PSI() { return rwork + 28; }
    double* SIGMA() { return rwork + 34; }

    // tn and neq are copied to locals because ddatrp takes every argument by pointer; the
    // polynomial of order kold through the stored differences is evaluated at xout.
    void Interpolate(double xout, double* yout, double* ypout, int kold) {
        int n = neq;
        double x = tn;
        ddatrp(&x, &xout, yout, ypout, &n, &kold, w->phi.data(), PSI());
    }
    // Sets y and yp to their values at tt from the order of the last accepted step, IW(8), and
    // reports tt as the time they belong to.
    void AtTime(double tt) {
        Interpolate(tt, y, yp, IW(8));
        *t = tt;
    }
    // Saves the step state for a continuation call, which reads tn and h back from these slots.
    void NormalExit() {
        RW(4) = tn;
        RW(3) = h;
    }
    void ErrorExit(int code);
    // True when tn lies within 100 roundoff units of tstop; for example, tn = 1 and h = 0.01 give
    // a band of about 2.2e-14.
    bool RoundoffOfTstop() { return std::fabs(tn - tstop) <= 100.0 * uround * (std::fabs(tn) + std::fabs(h)); }
    // The weights used by the corrector and predictor norms: when either tolerance of a component
    // exceeds 1e-5, 1e-5 * (1 + |y|) replaces the error weight, so y = 3 with rtol = 1e-3 gives
    // 4e-5.
    void Weights2() {
        for (int i = 0; i < neq; ++i)
            w->wt2[static_cast<size_t>(i)] = (atol[i] > 1e-5 || rtol[i] > 1e-5) ? 1e-5 * (1.0 + std::fabs(y[i]))
                                                                                : w->wt[static_cast<size_t>(i)];
    }
    bool Start();
    bool Continue();
    bool OutputLogic();
    void Step();
    // Returns 0 when converged, 1 for a failed attempt and 2 when the iteration should be run
    // again with a new matrix; ier carries the Jacobian routine's status.
    int Corrector(double& pnorm, int& ier, int& lastFlag);
};

// Input errors: the message, IDID = -33 and INFO(1) = -1.
__attribute__((format(printf, 3, 4))) void InputError(int* info, int* idid, const char* format, ...) {
    va_list args;
    va_start(args, format);
    zelvfprintf(stderr, format, args);
    va_end(args);
    *idid = -33;
    // INFO(1) = -1 makes any later call to ddassl print a message and end the run.
    info[0] = -1;
}

const char kHeader[] = "\n\nError detected in DASSL\n\n";

// Prints the message for the code, which is the magnitude of the IDID set by the caller, then
// records tn and h and marks the run as failed with INFO(1) = -1.
void Dassl::ErrorExit(int code) {
    switch (code) {
    case 1:
        zelfprintf(stderr, kHeader);
        zelfprintf(stderr, "At t=%g 500000 steps taken without reaching %g.\n\n", tn, *tout);
        break;
    case 2:
        zelfprintf(stderr, kHeader);
        zelfprintf(stderr, "Too much accuracy requested for precision of machine.\n\n");
        zelfprintf(stderr, "Try again with a increased tolerance.\n\n");
        break;
    case 3:
        zelfprintf(stderr, kHeader);
        zelfprintf(stderr, "At t=%g an invalid number has been generated.\n", tn);
        zelfprintf(stderr, "This is usually the result of an invalid operation like a division by zero.\n\n");
        break;
    case 7:
        // When getredstep() is nonzero, the report of step reductions replaces the convergence
        // message.
        if (getredstep()) {
            PrintPanicStepReductions(tn, h);
        } else {
            zelfprintf(stderr, kHeader);
            zelfprintf(stderr, "At t=%g and step size h=%g the corrector has failed to converge repeatedly.\n\n", tn,
                       h);
        }
        break;
    case 8:
        zelfprintf(stderr, kHeader);
        zelfprintf(stderr, "At t=%g and step size h=%g the Jacobian matrix is repeatedly singular\n", tn, h);
        zelfprintf(stderr, "This means the equations being solved are badly conditioned.\n");
        zelfprintf(stderr, "A system of differential algebraic equations is being solved\n");
        zelfprintf(stderr, "and such systems do not always have a solution.\n");
        zelfprintf(stderr, "Check the parameters of the submodels.\n");
        zelfprintf(stderr, "If you have just added a new submodel, check the code.\n\n");
        break;
    case 11:
        zelfprintf(stderr, kHeader);
        zelfprintf(stderr, "At t=%g and step size h=%g the step is\n", tn, h);
        zelfprintf(stderr, " unacceptably small.\n\n");
        break;
    // Codes with no case here print nothing, but they still go through the bookkeeping below.
    default:
        break;
    }
    *t = tn;
    RW(4) = tn;
    RW(3) = h;
    INFO(1) = -1;
}

// The start of a run; false when the call has already ended.
bool Dassl::Start() {
    *idid = 1;
    // The first call starts from the caller's T; the initial weights come from the initial Y.
    tn = *t;
    // A weight is rtol*|y| + atol, so rtol > 0 with atol = 0 and y = 0 gives a zero weight, and
    // the call is rejected as an input error.
    ddawts(neq, rtol, atol, y, w->wt.data());
    for (int i = 0; i < neq; ++i)
        if (w->wt[static_cast<size_t>(i)] <= 0.0) {
            InputError(info, idid, "\n\nSome value of the wt array is zero\n\n");
            return false;
        }
    Weights2();
    // The unit roundoff is stored in RW(9) because continuation calls do not compute it again.
    uround = d1mach();
    RW(9) = uround;
    // A step below this is lost in the rounding of the time; with T = 0 and TOUT = 10 it is about
    // 8.9e-15.
    hmin = 4.0 * uround * std::max(std::fabs(*t), std::fabs(*tout));
    const double tdist = std::fabs(*tout - *t);
    // An interval shorter than hmin is returned as reached (IDID 3) without taking any step.
    if (tdist < hmin) {
        *idid = 3;
        h = RW(3);
        NormalExit();
        return false;
    }
    double ho;
    if (INFO(8) == 0) {
        // The default first step is a thousandth of the interval, shortened so that ho * ||yp||
        // stays at most 0.5; for example, an interval of 10 gives 0.01, and ||yp|| = 100 cuts this
        // to 0.005.
        ho = 0.001 * tdist;
        const double ypnorm = ddanrm(neq, yp, w->wt.data());
        if (ypnorm > 0.5 / ho) ho = 0.5 / ypnorm;
        // Never below the smallest step the step routine takes: a state at 0
        // weighs only its absolute tolerance, and TOUT may lie a few ulps from
        // T, so the estimate can fall below half an ulp of the time.
        ho = std::copysign(std::max(ho, hmin), *tout - *t);
    } else {
        // A step supplied in RW(3) must be positive, and with it integration may only go forward.
        ho = RW(3);
        if (ho <= 0.0) {
            InputError(info, idid, "\n\nThe value of info[7]=1 and ho=0\n\n");
            return false;
        }
        if (*tout < *t) {
            InputError(info, idid, "\n\nThe value of tout=%g is less than t=%g\n\n", *tout, *t);
            return false;
        }
    }
    // Under INFO(7), dividing by rh brings |ho| down to exactly HMAX and keeps its sign.
    if (INFO(7) == 1) {
        const double rh = std::fabs(ho) / RW(2);
        if (rh > 1.0) ho /= rh;
    }
    if (INFO(4) == 1) {
        tstop = RW(1);
        if (tstop < *t) {
            InputError(info, idid, "\n\nThe value of info[3]=1 and tstop=%g is less than t=%g\n\n", tstop, *t);
            return false;
        }
        // The first step is shortened so that it ends at TSTOP rather than past it.
        if (*t + ho > tstop) ho = tstop - *t;
    }
    h = ho;
    RW(3) = h;
    // Tells Step to set up its order and step state on the first step it takes, even when INFO(1)
    // is 1 by then.
    w->fresh = 1;
    // The first two differences for order 1: the value and h times the slope.
    for (int i = 0; i < neq; ++i) {
        PHI(1)[i] = y[i];
        PHI(2)[i] = h * yp[i];
    }
    return true;
}

// A continuation call; false when the call has already ended.
bool Dassl::Continue() {
    // The state saved by the previous return; uround is restored rather than recomputed.
    uround = RW(9);
    tn = RW(4);
    h = RW(3);
    // HMAX is applied again on every call, to the step carried over.
    if (INFO(7) == 1) {
        const double rh = std::fabs(h) / RW(2);
        if (rh > 1.0) h /= rh;
    }
    // A discontinuity found in an earlier call but beyond that call's TOUT is reported as soon as
    // TOUT reaches it: Y and YP at tdisc, the values just before it at *tdiscl, IDID 4, and no
    // step taken.
    if (w->discPending && w->tdisc <= *tout) {
        *idid = 4;
        Interpolate(w->tdisc, y, yp, IW(8));
        Interpolate(*tdiscl, ydiscl, ypdiscl, IW(8));
        *t = w->tdisc;
        NormalExit();
        return false;
    }
    // Asking again for the time already returned ends at once with IDID 3.
    if (*t == *tout) {
        *idid = 3;
        NormalExit();
        return false;
    }
    if (*t > *tout) {
        InputError(info, idid, "\n\nThe value of tout=%g is less than t=%g\n\n", *tout, *t);
        return false;
    }
    if (INFO(4) == 1) {
        tstop = RW(1);
        // TSTOP must not lie behind the time the integration has already reached.
        if (tn > tstop) {
            InputError(info, idid, "\n\nThe value of info[3]=1 and tstop=%g is less than t=%g\n\n", tstop, *t);
            return false;
        }
    }
    // In one-step mode, a step already taken past T is returned before any new step: its own point
    // when within TOUT (IDID 1), else the interpolated values at TOUT (IDID 3).
    if (INFO(3) == 1 && tn > *t) {
        if (tn <= *tout) {
            AtTime(tn);
            *idid = 1;
        } else {
            AtTime(*tout);
            *idid = 3;
        }
        NormalExit();
        return false;
    }
    // The integration already passed the new TOUT in an earlier call, so the answer is
    // interpolated back from the stored differences.
    if (INFO(3) == 0 && tn >= *tout) {
        AtTime(*tout);
        *idid = 3;
        NormalExit();
        return false;
    }
    if (INFO(4) == 1) {
        // tn is at TSTOP up to roundoff: values at TSTOP, IDID 2, with no further step.
        if (RoundoffOfTstop()) {
            AtTime(tstop);
            *idid = 2;
            NormalExit();
            return false;
        }
        // Otherwise the next step is clipped so that it ends at TSTOP.
        if (tn + h > tstop) {
            h = tstop - tn;
            RW(3) = h;
        }
    }
    return true;
}

// The output logic after a step; false when the call ends.
bool Dassl::OutputLogic() {
    // The order of these tests decides the exit: reaching TOUT (IDID 3) wins over reaching TSTOP
    // (IDID 2), which wins over one-step mode (IDID 1); returning true asks the driver loop for
    // another step.
    if (INFO(4) == 1) {
        if (tn >= *tout) {
            AtTime(*tout);
            *idid = 3;
        } else if (RoundoffOfTstop()) {
            AtTime(tstop);
            *idid = 2;
        } else if (INFO(3) == 1) {
            *t = tn;
            *idid = 1;
        } else {
            // Each further step is clipped to end at TSTOP.
            if (tn + h > tstop) {
                h = tstop - tn;
                RW(3) = h;
            }
            return true;
        }
    } else if (tn >= *tout) {
        AtTime(*tout);
        *idid = 3;
    } else if (INFO(3) == 1) {
        *t = tn;
        *idid = 1;
    } else {
        return true;
    }
    NormalExit();
    return false;
}

}  // namespace

extern "C" {

// Evaluates, at xout, the interpolating polynomial of order kold through the differences in phi,
// using the spacings in psi, with x the time of the last step; for kold = 1 it gives yout = phi1 +
// (xout - x)/psi1 * phi2 and ypout = phi2/psi1.
void ddatrp(double* x, double* xout, double* yout, double* ypout, int* neqp, int* koldp, double* phi, double* psi) {
    const int neq = *neqp, koldp1 = *koldp + 1;
    const double temp1 = *xout - *x;
    for (int i = 0; i < neq; ++i) {
        yout[i] = phi[i];
        ypout[i] = 0.0;
    }
    // c and d are the weights of the next difference column in the value and the derivative; gamma
    // is the ratio used to build the next pair.
    double c = 1.0, d = 0.0, gamma = temp1 / psi[0];
    for (int j = 2; j <= koldp1; ++j) {
        d = d * gamma + c / psi[j - 2];
        c = c * gamma;
        gamma = (temp1 + psi[j - 2]) / psi[j - 1];
        const double* col = phi + static_cast<size_t>(j - 1) * static_cast<size_t>(neq);
        for (int i = 0; i < neq; ++i) {
            yout[i] = yout[i] + c * col[i];
            ypout[i] = ypout[i] + d * col[i];
        }
    }
}

// The error weight of each component: relative tolerance times |y| plus absolute tolerance.
void ddawts(int neq, const double* rtol, const double* atol, const double* y, double* wt) {
    for (int i = 0; i < neq; ++i) wt[i] = rtol[i] * std::fabs(y[i]) + atol[i];
}

// Root-mean-square of v/wt over the components whose mask entry is zero; a null mask counts every
// component, and 0 is returned when none is counted.
double ddanrm2(int neq, const double* v, const double* wt, const int* mask) {
    int count = 0;
    double sum = 0.0;
    bool finite = true;
    for (int i = 0; i < neq; ++i) {
        if (mask && mask[i] != 0) continue;
        const double r = v[i] / wt[i];
        finite = finite && std::isfinite(r);
        sum += r * r;
        ++count;
    }
    if (count == 0) return 0.0;
    // The plain sum is kept when it is finite, or when some ratio is already infinite or NaN,
    // since scaling cannot change that result.
    if (std::isfinite(sum) || !finite) return std::sqrt(sum / count);
    // The squares overflowed although every term is finite: scale by the largest.
    double vmax = 0.0;
    for (int i = 0; i < neq; ++i)
        if (!mask || mask[i] == 0) vmax = std::max(vmax, std::fabs(v[i] / wt[i]));
    double scaled = 0.0;
    for (int i = 0; i < neq; ++i) {
        if (mask && mask[i] != 0) continue;
        const double r = (v[i] / wt[i]) / vmax;
        scaled += r * r;
    }
    // For example, two ratios of 1e200 overflow when squared; scaling by vmax = 1e200 gives scaled
    // = 2 and a result of 1e200.
    return vmax * std::sqrt(scaled / count);
}

double ddanrm(int neq, const double* v, const double* wt) { return ddanrm2(neq, v, wt, nullptr); }

// Takes the solution from T towards TOUT: the first call validates the options and the work space,
// then Start or Continue sets up the call, and the loop repeats Step until the output logic, a
// stop request or an error ends it; a failure leaves INFO(1) = -1 and a negative IDID.
void ddassl(ZELSystem* sys, SparseMatrix* matrix, int* neqp, double* t, double* y, double* yprime, double* tout,
            int* info, double* rtol, double* atol, int* idid, double* rwork, int* lrw, int* iwork, int* liw,
            double* stepmin, double* stepmax, int64_t* ordercount, int* mask, double* tdiscl, double* ydiscl,
            double* ypdiscl) {
    const int neq = *neqp;
    Dassl d{sys,     matrix, neq,    t,     y,       yprime,     tout, info,   rtol,   atol,    idid,
            rwork,   iwork,  stepmin, stepmax, ordercount, mask, tdiscl, ydiscl, ypdiscl, nullptr};
    d.w = DaeWorkFor(sys, neq > 0 ? neq : 0);
    DaeWork* w = d.w;

    // Any call after a failure or a stop request ends the whole run with status 1.
    if (d.INFO(1) == -1) {
        zelfprintf(stderr, "\n\nError detected in DASSL\n\n");
        zelfprintf(stderr, "The last step terminated with idid = %d\n", *idid);
        zelfprintf(stderr, "\nRun terminating\n\n");
        ZelExit(1);
    }
    if (d.INFO(1) != 0 && d.INFO(1) != 1) return InputError(info, idid, "\n\nSome element of the info vector is 0\n\n");

    if (d.INFO(1) == 0) {
        w->tdisc = 1e30;
        w->discPending = 0;
        // Casting to unsigned also rejects negative flags, since -1 becomes a large value above 1.
        for (int k = 2; k <= 11; ++k)
            if (static_cast<unsigned>(d.INFO(k)) > 1u)
                return InputError(info, idid, "\n\nSome element of the info vector is 0\n\n");
        if (neq < 1) return InputError(info, idid, "\n\nIllegal value of neq %d\n\n", neq);
        // The maximum order defaults to 5; a value in IWORK(3) is used only under INFO(9) and must
        // lie between 1 and 5.
        int mxord = 5;
        if (d.INFO(9) == 1) {
            mxord = d.IW(3);
            if (mxord < 1 || mxord > 5) return InputError(info, idid, "\n\nIllegal value of maximum order %d\n\n", mxord);
        }
        d.IW(3) = mxord;
        // Sizes are computed in 64 bits because n * n overflows an int once neq passes about
        // 46340.
        const long long n = neq;
        long long lenpd, lenrw;
        if (d.INFO(6) == 0) {
            lenpd = n * n;
            // IW(4) records the matrix type: 1 or 2 for dense, 4 or 5 for banded, the lower of
            // each pair when INFO(5) is 1.
            d.IW(4) = d.INFO(5) == 1 ? 1 : 2;
            // Dense storage: for neq = 10 and order 5 this needs 100 + 40 + 90 = 230 reals.
            lenrw = lenpd + 40 + n * (mxord + 4);
        } else {
            const int ml = d.IW(1), mu = d.IW(2);
            if (ml < 0 || ml >= neq)
                return InputError(info, idid, "\n\nThe value of ml=%d should be between 0 and %d inclusive\n\n", ml,
                                  neq);
            if (mu < 0 || mu >= neq)
                return InputError(info, idid, "\n\nThe value of mj=%d should be between 0 and %d inclusive\n\n", mu,
                                  neq);
            // The band takes 2*ML + MU + 1 rows of n entries; ML = 1, MU = 2 and n = 10 give 50,
            // and with INFO(5) = 0 another 2*(10/4 + 1) = 6 reals are required.
            lenpd = (2LL * ml + mu + 1) * n;
            if (d.INFO(5) == 0) {
                d.IW(4) = 5;
                const long long mband = ml + mu + 1, msave = n / mband + 1;
                lenrw = lenpd + 40 + 2 * msave + (mxord + 4) * n;
            } else {
                d.IW(4) = 4;
                lenrw = lenpd + 40 + (mxord + 4) * n;
            }
        }
        // LENPD is clamped to fit the int slot of IWORK(16).
        d.IW(16) = lenpd > 2147483647LL ? 2147483647 : static_cast<int>(lenpd);
        if (*lrw < lenrw) return InputError(info, idid, "\n\nNot enough real storage space\n\n");
        // The band pivots start at IWORK(21), hence n + 20 integers.
        if (*liw < n + 20) return InputError(info, idid, "\n\nNot enough integer storage space\n\n");
        // TOUT equal to T on the first call returns IDID 3 at once; INFO(1) stays 0, so the next
        // call starts again.
        if (*tout == *t) {
            *idid = 3;
            return;
        }
        // The negated test also rejects a NaN HMAX.
        if (d.INFO(7) == 1 && !(d.RW(2) > 0.0))
            return InputError(info, idid, "\n\nThe value of hmax (%g) is -ve\n\n", d.RW(2));
        for (int k = 10; k <= 13; ++k) d.IW(k) = 0;
        *idid = 1;
    } else {
        // Counting starts again at each call, so kMaxSteps bounds the steps of one call rather
        // than of the run.
        d.IW(10) = d.IW(11);
    }

    // The tolerances are checked on every call, since the caller may change them between calls.
    for (int i = 0; i < neq; ++i) {
        if (rtol[i] < 0.0) return InputError(info, idid, "Value of rtol -ve\n\n");
        if (atol[i] < 0.0) return InputError(info, idid, "Value of atol -ve\n\n");
        if (rtol[i] <= 0.0 && atol[i] <= 0.0) return InputError(info, idid, "Values of rtol and atol zero\n\n");
    }

    if (d.INFO(1) == 0 ? !d.Start() : !d.Continue()) return;

    for (;;) {
        if (d.IW(11) - d.IW(10) >= kMaxSteps) {
            *idid = -1;
            return d.ErrorExit(1);
        }
        // The weights follow the solution: they are recomputed before every step from PHI(1), the
        // values at tn.
        ddawts(neq, rtol, atol, d.PHI(1), w->wt.data());
        for (int i = 0; i < neq; ++i)
            if (w->wt[static_cast<size_t>(i)] <= 0.0) {
                *idid = -3;
                return d.ErrorExit(3);
            }
        d.Weights2();
        // When the tolerances are below what the precision allows, both are raised in place by the
        // factor r so the caller can retry; for example, ||y|| = 1e14 gives r of about 2.2.
        const double r = 100.0 * d.uround * ddanrm(neq, d.PHI(1), w->wt.data());
        if (r > 1.0) {
            for (int i = 0; i < neq; ++i) {
                rtol[i] *= r;
                atol[i] *= r;
            }
            *idid = -2;
            return d.ErrorExit(2);
        }
        // The smallest step is recomputed from the current time, since it grows with |tn|.
        d.hmin = 4.0 * d.uround * std::max(std::fabs(d.tn), std::fabs(*tout));
        if (d.INFO(7) == 1) {
            const double rh = std::fabs(d.h) / d.RW(2);
            if (rh > 1.0) d.h /= rh;
        }

        // told and accepted let the test below see whether Step accepted a step and whether that
        // step moved the time.
        const double told = d.tn;
        const int accepted = d.IW(11);
        d.Step();

        SyncVarStepSolverWithWallClock(d.tn);
        // A step too small for its time: the next one, or the one just
        // accepted when it left the time where it was (its states belong to
        // no time a call could return, and such steps, counted against the
        // call's limit, never end the call).
        const bool tooSmall = d.tn + 1000.0 * d.h == d.tn || (d.IW(11) != accepted && d.tn == told);
        if (IntegrationStopRequested(sys)) {
            // A step that failed stays a failure when a stop was asked for in
            // it, and so does a step too small for its time.
            if (*idid < 0) return d.ErrorExit(-*idid);
            if (tooSmall) {
                *idid = -11;
                return d.ErrorExit(11);
            }
        }
        if (IntegrationStopRequested(sys)) {
            // The stop exit.  A discontinuity located in the step is reported
            // as the normal return reports it: at once when it lies within
            // TOUT (T = tdisc, the time of the states just past it), else
            // deferred to a later call.  A step that reached TOUT gives the
            // states at TOUT, interpolated as the normal return does (IDID 3),
            // so the output there is kept; else those of TN, a step taken
            // (IDID 1).  T is always the time the states belong to, and never
            // past the time asked for.
            if (*idid == 4) {
                // After a discontinuity every component is marked fixed; the corrector frees each
                // one as soon as its residual becomes nonzero.
                std::fill(w->fixed.begin(), w->fixed.end(), 1);
                if (w->tdisc <= *tout) {
                    // The integration restarts from tdisc, and T reports the same time.
                    d.tn = w->tdisc;
                    *t = w->tdisc;
                } else {
                    // A discontinuity beyond TOUT is kept for a later call, which reports it in
                    // Continue.
                    w->discPending = 1;
                    *idid = 1;
                }
            }
            if (*idid != 4) {
                if (d.tn >= *tout) {
                    d.AtTime(*tout);
                    *idid = 3;
                } else {
                    *t = d.tn;
                    *idid = 1;
                }
            }
            // Saved like a normal exit, but INFO(1) = -1 makes any further call end the run.
            d.RW(4) = d.tn;
            d.RW(3) = d.h;
            d.INFO(1) = -1;
            return;
        }
        // A step too small for its time is reported as IDID -11 even when Step itself returned a
        // success.
        if (tooSmall) {
            *idid = -11;
            return d.ErrorExit(11);
        }
        // Step failures reach ErrorExit with the positive code: -7 becomes 7 and -8 becomes 8.
        if (*idid < 0) return d.ErrorExit(-*idid);
        // Without a stop request a discontinuity within TOUT ends the call with IDID 4 and T =
        // tdisc, while INFO(1) stays 1 so the caller can continue.
        if (*idid == 4) {
            std::fill(w->fixed.begin(), w->fixed.end(), 1);
            if (w->tdisc <= *tout) {
                d.tn = w->tdisc;
                *t = w->tdisc;
                return;
            }
            // Beyond TOUT it is deferred, and the output logic below decides whether the call goes
            // on.
            w->discPending = 1;
        }
        if (!d.OutputLogic()) return;
    }
}

}  // extern "C"

namespace {

// The corrector of block 3: 0 converged, 1 failure (block 6), 2 new
// predictor and matrix wanted.
int Dassl::Corrector(double& pnorm, int& ier, int& lastFlag) {
    const int kp1 = IW(7) + 1;
    double& cj = RW(5);
    double& cjold = RW(6);
    double& s = RW(8);
    int& jcalc = IW(5);
    double* delta = w->delta.data();
    double* e = w->e.data();

    // Predictor.
    for (int i = 0; i < neq; ++i) {
        // The predicted value is the sum of the first k+1 differences, and the predicted slope is
        // the sum of the differences weighted by GAMMA.
        y[i] = PHI(1)[i];
        yp[i] = 0.0;
    }
    for (int j = 2; j <= kp1; ++j) {
        const double* col = PHI(j);
        const double g = GAMMA()[j - 1];
        for (int i = 0; i < neq; ++i) {
            y[i] = y[i] + col[i];
            yp[i] = yp[i] + g * col[i];
        }
    }
    // pnorm is the scale against which the convergence test below judges a correction to be
    // negligible.
    pnorm = ddanrm(neq, y, w->wt2.data());

    int m = 0;
    // IW(12) counts residual evaluations, and IW(13) counts Jacobian evaluations.
    IW(12) += 1;
    SetTimeAtThisStep(tn);
    SetFirstCallOfStep();
    lastFlag = 1;
    // The residual at the predicted values goes into delta; lastFlag is set to 1 before each
    // evaluation and is later passed to DaeEndOfStep.
    evalfunc(sys, y, yp, tn, delta, &lastFlag);
    ClearFirstCallOfStep();

    // jcalc = -1 asks for a new iteration matrix; cjold records the cj it was built for, s is
    // reset, and a nonzero ier turns the attempt into a failure that Step handles by quartering h.
    if (jcalc == -1) {
        IW(13) += 1;
        jcalc = 0;
        int n = neq, ntemp = IW(16) + 1;
        ddajac(sys, matrix, &n, &tn, y, yp, delta, &cj, &h, &ier, w->wt.data(), e, rwork + 40, iwork, &uround,
               &ntemp);
        cjold = cj;
        s = 100.0;
        if (ier != 0) return 1;
        if (ALA_IsActive() && (ALA_IsFullAnalysisMode() || ALA_IsJacTriggerALinearization(tn)))
            ALA_TriggerALinearAnalysis(1, sys, neq, tn, y, yp);
    }
    // e accumulates the total correction to the prediction, which the error estimates use.
    std::fill(e, e + neq, 0.0);

    double oldnrm = 0.0;
    for (;;) {
        // A fixed component stays fixed only while its residual is exactly zero.
        for (int i = 0; i < neq; ++i)
            if (w->fixed[static_cast<size_t>(i)] && delta[i] != 0.0) w->fixed[static_cast<size_t>(i)] = 0;
        // This compensates for a matrix built with an older cj; for example, cj = 1.2 * cjold
        // scales the correction by 2/2.2, about 0.909.
        const double temp1 = 2.0 / (1.0 + cj / cjold);
        for (int i = 0; i < neq; ++i) delta[i] = delta[i] * temp1;
        int n = neq;
        ddaslv(matrix, &n, delta, rwork + 40, iwork);
        if (ContainsBadNum(&n, delta) || BadNum(cj)) return 1;
        // Fixed components keep their predicted values.
        for (int i = 0; i < neq; ++i)
            if (w->fixed[static_cast<size_t>(i)]) delta[i] = 0.0;
        for (int i = 0; i < neq; ++i) {
            y[i] = y[i] - delta[i];
            e[i] = e[i] - delta[i];
            // The slope changes by cj times the correction, so y and yp stay consistent with the
            // difference formula.
            yp[i] = yp[i] - cj * delta[i];
        }
        const double delnrm = ddanrm(neq, delta, w->wt2.data());
        // A correction negligible against the predictor in roundoff terms counts as converged at
        // once.
        if (delnrm <= 100.0 * uround * pnorm) return 0;
        // The rate is the geometric mean reduction since the first correction; above 0.9 the
        // iteration fails if the matrix was just built, and otherwise asks for a new one.
        if (m > 0) {
            const double rate = std::pow(delnrm / oldnrm, 1.0 / m);
            if (rate > 0.9) return jcalc == 0 ? 1 : 2;
            // s estimates how many times the last correction the remaining error is; for example,
            // a rate of 0.5 gives s = 1.
            s = rate / (1.0 - rate);
        } else {
            oldnrm = delnrm;
        }
        // While s is still 100, the first correction is accepted only when it is at most 0.0033.
        if (s * delnrm <= 0.33) return 0;
        ++m;
        // At most four corrections are made before giving up on this matrix.
        if (m >= 4) return jcalc == 0 ? 1 : 2;
        IW(12) += 1;
        SetTimeAtThisStep(tn);
        lastFlag = 1;
        evalfunc(sys, y, yp, tn, delta, &lastFlag);
    }
}

void Dassl::Step() {
    int& k = IW(7);
    int& kold = IW(8);
    int& ns = IW(9);
    int& phase = IW(6);
    int& jcalc = IW(5);
    double& cj = RW(5);
    double& cjold = RW(6);
    double& hold = RW(7);
    double& s = RW(8);
    double* alpha = ALPHA();
    double* beta = BETA();
    double* gamma = GAMMA();
    double* psi = PSI();
    double* sigma = SIGMA();
    double* delta = w->delta.data();
    double* e = w->e.data();
    const int mxord = IW(3);

    *idid = 1;
    int nsf = 0, ier = 0;
    SetTimeAtLastStep(tn);
    // The first step of a run; also after a run whose first call ended
    // before its first step (tolerances raised) and was continued.
    if (INFO(1) == 0 || w->fresh) {
        w->fresh = 0;
        IW(14) = 0;
        IW(15) = 0;
        // The first step starts at order 1 with psi1 = h and cj = 1/h; jcalc = -1 forces a matrix
        // on the first corrector, and phase 0 lets the order and the step grow after each accepted
        // step.
        k = 1;
        kold = 0;
        hold = 0.0;
        INFO(1) = 1;
        psi[0] = h;
        cjold = cj = 1.0 / h;
        s = 100.0;
        jcalc = -1;
        phase = 0;
        ns = 0;
    }

    for (;;) {
        // Block 2: coefficients.
        const int kp1 = k + 1;
        const double xold = tn;
        // ns counts the steps taken at the current h and order, capped at kold + 2; once it
        // exceeds k + 1 the coefficients are left as they are.
        if (h != hold || k != kold) ns = 0;
        ns = std::min(ns + 1, kold + 2);
        if (kp1 >= ns) {
            beta[0] = 1.0;
            alpha[0] = 1.0;
            double temp1 = h;
            gamma[0] = 0.0;
            sigma[0] = 1.0;
            // psi(i) becomes the sum of the last i step sizes; for constant h at k = 1 this gives
            // beta(2) = 1, alpha(2) = 1/2, sigma(2) = 0.5, gamma(2) = 1/h and psi(2) = 2h.
            for (int i = 2; i <= kp1; ++i) {
                const double temp2 = psi[i - 2];
                psi[i - 2] = temp1;
                beta[i - 1] = beta[i - 2] * psi[i - 2] / temp2;
                temp1 = temp2 + h;
                alpha[i - 1] = h / temp1;
                sigma[i - 1] = (i - 1) * sigma[i - 2] * alpha[i - 1];
                gamma[i - 1] = gamma[i - 2] + alpha[i - 2] / h;
            }
            psi[kp1 - 1] = temp1;
        }
        double alphas = 0.0;
        // For k = 2, alphas = -1.5, so cj = 1.5/h.
        for (int i = 1; i <= k; ++i) alphas -= 1.0 / i;
        const double cjlast = cj;
        cj = -alphas / h;
        // A new matrix is requested once cj has moved outside 0.6 to 5/3 times the cj of the
        // current matrix.
        if (cj / cjold < 0.6 || cj / cjold > 1.6666666666666667) jcalc = -1;
        if (cj != cjlast) s = 100.0;
        // The differences are rescaled for the changed step; block 6 undoes this scaling when the
        // attempt fails.
        for (int j = ns + 1; j <= kp1; ++j) {
            double* col = PHI(j);
            for (int i = 0; i < neq; ++i) col[i] = beta[j - 1] * col[i];
        }
        // The time advances before the corrector runs; a failed attempt restores it from xold.
        tn = tn + h;

        // Block 3: predictor and corrector.
        double pnorm = 0.0;
        int lastFlag = 1, outcome;
        ier = 0;
        while ((outcome = Corrector(pnorm, ier, lastFlag)) == 2) jcalc = -1;
        if (outcome == 0) {
            // A nonzero getredstep() turns a converged step into a failed attempt with ier 0.
            if (getredstep()) {
                outcome = 1;
            } else if (INFO(10) == 1) {
                for (int i = 0; i < neq; ++i) delta[i] = std::min(y[i], 0.0);
                if (ddanrm(neq, delta, w->wt2.data()) > 0.33) {
                    outcome = 1;
                } else {
                    for (int i = 0; i < neq; ++i) e[i] = e[i] - delta[i];
                }
            }
        }

        if (outcome == 0) {
            // jcalc = 1 marks the matrix as no longer fresh for later correctors.
            jcalc = 1;
            // Block 4: error estimates, no test.
            const double* wt = w->wt.data();
            // Components with a nonzero mask entry are left out of every error norm.
            const double enorm = ddanrm2(neq, e, wt, mask);
            const double erk = sigma[k] * enorm;
            const double terk = (k + 1) * erk;
            double est = erk, erkm1 = 0.0, terkm1 = 0.0;
            int knew = k;
            if (k > 1) {
                for (int i = 0; i < neq; ++i) delta[i] = PHI(kp1)[i] + e[i];
                erkm1 = sigma[k - 1] * ddanrm2(neq, delta, wt, mask);
                terkm1 = k * erkm1;
                if (k > 2) {
                    for (int i = 0; i < neq; ++i) delta[i] = PHI(k)[i] + delta[i];
                    const double erkm2 = sigma[k - 2] * ddanrm2(neq, delta, wt, mask);
                    const double terkm2 = (k - 1) * erkm2;
                    // At order 3 or more the order drops when both lower-order estimates are no
                    // larger than terk; at order 2 it drops when terkm1 is at most half of terk.
                    if (std::max(terkm1, terkm2) <= terk) {
                        knew = k - 1;
                        est = erkm1;
                    }
                } else if (terkm1 <= 0.5 * terk) {
                    knew = k - 1;
                    est = erkm1;
                }
            }

            // Block 5: the accepted step.  The step is counted against the
            // unknown with the largest weighted value of DELTA.
            for (int i = 0; i < neq; ++i) w->recip[static_cast<size_t>(i)] = 1.0 / wt[i];
            upcount(sys, findbiggest(neq, delta, w->recip.data()));
            *idid = 1;
            // IW(11) counts accepted steps and is used by the step limit and the too-small test in
            // the driver.
            IW(11) += 1;
            const int kdiff = k - kold;
            kold = k;
            hold = h;
            bool sizeFormula = true;
            if (knew == k - 1) {
                phase = 1;
                k = k - 1;
                est = erkm1;
            } else if (k == mxord) {
                phase = 1;
            } else if (phase == 0) {
                k = k + 1;
                h = 2.0 * h;
                sizeFormula = false;
            } else if (!(kp1 >= ns || kdiff == 1)) {
                for (int i = 0; i < neq; ++i) delta[i] = e[i] - PHI(k + 2)[i];
                const double erkp1 = ddanrm2(neq, delta, wt, mask) / (k + 2);
                const double terkp1 = (k + 2) * erkp1;
                if (k == 1) {
                    if (terkp1 < 0.5 * terk) {
                        k = k + 1;
                        est = erkp1;
                    }
                } else if (terkm1 <= std::min(terk, terkp1)) {
                    k = k - 1;
                    est = erkm1;
                } else if (!(terkp1 >= terk || k == mxord)) {
                    k = k + 1;
                    est = erkp1;
                }
            }
            if (sizeFormula) {
                // The new step follows from est: rr >= 2 doubles h, rr <= 1 scales it by rr
                // clamped to 0.5..0.9, and values between leave it unchanged; for example, est =
                // 0.5 at k = 1 gives rr of about 0.99995 and h * 0.9.
                const double rr = std::pow(2.0 * est + 0.0001, -1.0 / (k + 1));
                if (rr >= 2.0) {
                    h = 2.0 * h;
                } else if (rr <= 1.0) {
                    h = h * std::max(0.5, std::min(0.9, rr));
                }
            }
            // Update of the differences (kp1 is this step's order + 1).
            if (kold != mxord)
                for (int i = 0; i < neq; ++i) PHI(kp1 + 1)[i] = e[i];
            // Adding e to the top difference and summing downwards turns the predicted differences
            // into the corrected ones, so PHI(1) ends equal to the new solution.
            for (int i = 0; i < neq; ++i) PHI(kp1)[i] = PHI(kp1)[i] + e[i];
            for (int j = kp1; j >= 2; --j) {
                double* lower = PHI(j - 1);
                const double* upper = PHI(j);
                for (int i = 0; i < neq; ++i) lower[i] = lower[i] + upper[i];
            }

            DaeStepView v{sys,        neq,      tn,     xold,   kold,   hold,    y,       yp,
                          delta,      w->phi.data(), psi, tout, ordercount, stepmin, stepmax, tdiscl,
                          ydiscl,     ypdiscl,  lastFlag, &ddatrp};
            // DaeEndOfStep returns 4 when it finds a discontinuity in the step and then sets
            // w->tdisc; the driver reports it.
            if (DaeEndOfStep(v, &w->tdisc) == 4) *idid = 4;
            return;
        }

        // Block 6: the failed attempt.
        jcalc = 1;
        // phase 1 ends the doubling of the start phase.
        phase = 1;
        if (ALA_IsActive()) ALA_ClearJob_After_Time(xold);
        // Time, differences and psi are restored to their state before the attempt.
        tn = xold;
        for (int j = ns + 1; j <= kp1; ++j) {
            double* col = PHI(j);
            const double temp1 = 1.0 / beta[j - 1];
            for (int i = 0; i < neq; ++i) col[i] = temp1 * col[i];
        }
        for (int i = 2; i <= kp1; ++i) psi[i - 2] = psi[i - 1] - h;
        IW(15) += 1;
        // A corrector failure divides h by 10 and returns to the driver with IDID 1, so its checks
        // run before the retry; for example, h = 0.1 becomes 0.01.
        if (ier == 0) {
            h = h / 10.0;
            // A non-positive h gives IDID -7.
            if (h <= 0.0) *idid = -7;
            Interpolate(tn, y, yp, k);
            return;
        }
        // A failure with nonzero ier quarters h and retries within this call; a third such
        // failure, or a step below hmin, gives IDID -8.
        h = h / 4.0;
        nsf += 1;
        if (nsf <= 2 && std::fabs(h) >= hmin) continue;
        *idid = -8;
        Interpolate(tn, y, yp, k);
        return;
    }
}

}  // namespace

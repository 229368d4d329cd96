// The LSODA driver routine: input checks, the start with its initial step,
// the loop of steps towards tout with its limits and statistics, the
// interpolation back to tout and the error returns.
#include <cmath>
#include <cstdio>

#include "linalg/denselu.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/pacing.h"
#include "runtime/simoptions.h"
#include "runtime/results.h"
#include "solvers/lsoda/lsoda_internal.h"

namespace {

void IllegalInput(int* istate, LsodaCommon* c) {
    if (c->illin == 5) {
        zelfprintf(stderr, "\n\nRepeated occurrences of illegal input\n\n");
        zelfprintf(stderr, "\n\nApparent infinite loop. Aborting run.\n\n");
        return;
    }
    ++c->illin;
    *istate = -3;
}

// The states of the last successful step.
void ErrorReturn(int n, double* y, double* t, const double* yh, LsodaCommon* c) {
    for (int i = 0; i < n; ++i) y[i] = yh[i];
    *t = c->tn;
    c->illin = 0;
}

// A print time closer than this fraction of the print interval does not
// limit the first step of a start.
constexpr double kPendingPrintFraction = 1e-6;

// The time a call returns at: tout, or the caller's end when that comes
// first.
double StepTarget(double tout, double tend, const LsodaCommon* c) { return (tend - tout) * c->h < 0.0 ? tend : tout; }

// The time a stopped call returns at: the end of the last step, or, when
// that step went past the time the call would have returned at, that time.
double StopTime(double tout, double tend, const LsodaCommon* c) {
    const double target = StepTarget(tout, tend, c);
    return (c->tn - target) * c->h > 0.0 ? target : c->tn;
}

// A call short of its target may take 500 steps (counted from `base`, the
// count when it began); at that count it fails with its message.
bool StepLimitReached(int base, int* istate, const LsodaCommon* c) {
    if (c->stepsSinceRestart - base < 500) return false;
    zelfprintf(stderr, "At t=%g, %d steps taken before reaching tout\n\n", c->tn, 500);
    *istate = -1;
    return true;
}

// A stop after an accepted step: the states at StopTime, interpolated as the
// normal return does when the step went past it.  The call never ends past
// its end, and the time given back is always the time the states belong to.
void StopReturn(int n, double* y, double* t, double tout, double tend, const double* yh, LsodaCommon* c) {
    const double target = StopTime(tout, tend, c);
    if (target != c->tn) {
        int status = 0;
        intdy(n, target, 0, yh, y, &status, c);
        if (status == 0) {
            *t = target;
            c->illin = 0;
            // The linearisations of the step past that time are not the call's.
            zel_lsoda::ForgetAnalysesAfter(target);
            return;
        }
    }
    ErrorReturn(n, y, t, yh, c);
}

// The caller's end lies strictly between t and tout.
bool EndComesFirst(double t, double tout, double tend) {
    const double dir = tout >= t ? 1.0 : -1.0;
    return (tend - t) * dir > 0.0 && (tout - tend) * dir > 0.0;
}

void PanicExit(ZELSystem* sys, int* istate, LsodaCommon* c) {
    (void)sys;
    PrintPanicStepReductions(c->tn, c->h);
    *istate = -8;
}

}  // namespace

extern "C" void lsoda(ZELSystem* sys, SparseMatrix* matrix, int* n_, double* y, double* t, double* tout,
                      double* tcrit, double* tend, int* itol_, double* rtol, double* atol, int* istate,
                      double* yh, double* yp, double* acor, double* ewt, double* savf, int64_t* adamsOrders,
                      int64_t* bdfOrders, int* stepCounter, double* hminStat, double* hmaxStat, int* stepFlag,
                      double* printInterval, int* eventOutput, double* maxStep, int* zeroMarks, int* minimalDisc,
                      int* smoothContinue, double* restartTime, LsodaCommon* c) {
    const int n = *n_;
    const int itol = *itol_;
    if (*istate < 1 || *istate > 3) {
        zelfprintf(stderr, "\n\nIllegal value of istate %d\n\n", *istate);
        IllegalInput(istate, c);
        return;
    }
    if (*istate == 1 && *tout == *t) {
        if (++c->ntrep >= 5) {
            zelfprintf(stderr, "\n\nRepeated calls with istate=1 and t=%g\n\n", *t);
            zelfprintf(stderr, "\n\nApparent infinite loop. Aborting run.\n\n");
        }
        return;
    }
    const bool start = *istate == 1;
    if (*istate != 2) {
        c->ntrep = 0;
        c->minimalDisc = *minimalDisc;
        c->n = n;
        if (n < 1) {
            zelfprintf(stderr, "\n\nIllegal number of equations %d\n\n\n", n);
            IllegalInput(istate, c);
            return;
        }
        if (itol < 1 || itol > 4) {
            zelfprintf(stderr, "\n\nIllegal itol=%d\n\n", itol);
            IllegalInput(istate, c);
            return;
        }
        c->jtyp = 2;
        c->h0 = getZELInitStep(sys);
        c->hmxi = 0.0;
        c->hmin = 0.0;
        if (start) {
            c->mxordn = 12;
            c->mxords = 5;
            c->method = 1;
        }
        for (int i = 0; i < n; ++i) {
            const double r = itol >= 3 ? rtol[i] : rtol[0];
            const double a = (itol == 2 || itol == 4) ? atol[i] : atol[0];
            if (r < 0.0) {
                zelfprintf(stderr, "\n\nIllegal rtol(%d)=%g\n\n", i, r);
                IllegalInput(istate, c);
                return;
            }
            if (a < 0.0) {
                zelfprintf(stderr, "\n\nIllegal atol(%d)=%g\n\n", i, a);
                IllegalInput(istate, c);
                return;
            }
        }
        if (!start) c->startKind = -1;
    }

    int base = c->stepsSinceRestart;
    bool firstStep = false;   // the start's first step skips the limit and the weights
    if (start) {
        c->uround = d1mach();
        c->startKind = 0;
        c->lastOrder = 1;
        c->maxOrder = 12;
        c->tn = *t;
        c->tsw = *t;
        c->lastH = 0.0;
        c->ccmax = 0.3;
        c->mused = 0;
        c->iterationKind = 0;
        c->jacAgeLimit = 20;
        c->correctorLimit = 20;
        c->stepsSinceRestart = 0;
        base = 0;
        for (int i = 0; i < n; ++i) zeroMarks[i] = 1;
        double* f1 = yh + n;
        if (sys->funcEval) sys->funcEval(sys, *t, y, f1, nullptr, stepFlag);
        for (int i = 0; i < n; ++i) yh[i] = y[i];
        c->order = 1;
        c->h = 1.0;
        ewset(n, rtol, atol, yh, ewt, 1, c->tn);
        double h0 = c->h0;
        if (h0 == 0.0) {
            double tdist = std::fabs(*tout - *t);
            double w0 = std::fmax(std::fabs(*t), std::fabs(*tout));
            while (tdist < 2.0 * c->uround * w0) {
                int one = 1;
                zel_lsoda::OutputPoint(sys, c, *tout, y, acor, &one);
                *tout = zel_lsoda::NextOutputTime(c, *tout, *printInterval);
                tdist = std::fabs(*tout - *t);
                w0 = std::fmax(std::fabs(*t), std::fabs(*tout));
            }
            // The first step reaches no further than the caller's end.  A
            // print time pending a rounding distance ahead (a caller that
            // adds up its intervals ends its calls just below print times)
            // does not hold it to that distance: the interpolation reaches
            // that print time, and a first step of 1e-9 of the interval
            // would be followed by a climb back through many small steps.
            if (EndComesFirst(*t, *tout, *tend))
                tdist = std::fabs(*tend - *t);
            else if (tdist < kPendingPrintFraction * std::fabs(*printInterval))
                tdist = std::fmin(std::fabs(*tend - *t), tdist + std::fabs(*printInterval));
            double tol = rtol[0];
            if (itol > 2)
                for (int i = 0; i < n; ++i) tol = std::fmax(tol, rtol[i]);
            if (tol <= 0.0) {
                for (int i = 0; i < n; ++i) {
                    const double a = (itol == 2 || itol == 4) ? atol[i] : atol[0];
                    if (y[i] != 0.0) tol = std::fmax(tol, a / std::fabs(y[i]));
                }
            }
            tol = std::fmin(std::fmax(tol, 100.0 * c->uround), 0.001);
            const double s = std::fmin(vmnorm(n, f1, ewt), 1e18);
            h0 = 1.0 / std::sqrt(1.0 / (tol * w0 * w0) + tol * s * s);
            h0 = std::fmin(h0, tdist);
            h0 = std::fmin(h0, *maxStep);
            h0 = std::copysign(h0, *tout - *t);
        }
        c->h = h0;
        for (int i = 0; i < n; ++i) f1[i] *= h0;
        firstStep = true;
    }

    for (;;) {
        if (!firstStep) {
            // The call returns at tout, or at the caller's end when that
            // comes first: a call never goes past its end, the states are
            // interpolated back to it.  A print time that the output points
            // of samples moved to within rounding of the end is that end (as
            // the driver takes the print time it hands in).
            *tout = c->outputGrid.Snap(*tout, *tend);
            const double target = StepTarget(*tout, *tend, c);
            if ((c->tn - target) * c->h >= 0.0) {
                int status = 0;
                intdy(n, target, 0, yh, y, &status, c);
                if (status != 0) {
                    zelfprintf(stderr, "\n\nTrouble with intdy, for tout=%g\n\n", target);
                    IllegalInput(istate, c);
                    return;
                }
                *t = target;
                *istate = 2;
                c->illin = 0;
                // The linearisations of the step past the caller's end are
                // not the call's: the next call starts afresh at its end.
                if (target == *tend && (c->tn - *tend) * c->h > 0.0) zel_lsoda::ForgetAnalysesAfter(*tend);
                return;
            }
            if (StepLimitReached(base, istate, c)) {
                ErrorReturn(n, y, t, yh, c);
                return;
            }
            ewset(n, rtol, atol, yh, ewt, c->stepsSinceRestart <= 5, c->tn);
        }
        if (c->uround * vmnorm(n, yh, ewt) > 0.01) {
            if (c->stepsSinceRestart == 0) {
                zelfprintf(stderr, "\n\nAt start of problem too much accuracy is requested.\n\n");
                IllegalInput(istate, c);
                return;
            }
            zelfprintf(stderr, "\n\nAt t=%g, too much accuracy has been requested\n\n", c->tn);
            *istate = -2;
            ErrorReturn(n, y, t, yh, c);
            return;
        }
        firstStep = false;
        SetTimeAtLastStep(c->tn);
        double told = c->tn;
        stoda(sys, matrix, n_, y, yh, ewt, savf, acor, yp, &told, maxStep, zeroMarks, stepFlag, stepCounter, c);
        SyncVarStepSolverWithWallClock(c->tn);

        if (c->lastH > *hmaxStat) *hmaxStat = c->lastH;
        if (c->lastH < *hminStat) *hminStat = c->lastH;
        if (c->mused == 1) {
            if (c->lastOrder >= 1 && c->lastOrder <= 12) ++adamsOrders[c->lastOrder - 1];
        } else if (c->lastOrder >= 1 && c->lastOrder <= 5) {
            ++bdfOrders[c->lastOrder - 1];
        }
        ++*stepCounter;
        ++c->stepsSinceRestart;
        if (c->stepsSinceRestart > 1) c->consecutiveRestarts = 0;
        if ((*stepCounter - 1) % 1000 == 0) PerfAnalyzer_SaveStateCount(sys);
        if (*stepCounter % 1000 == 0) PerfAnalyzer_SaveDiscontinuities(sys);

        if (c->panic) {
            ErrorReturn(n, y, t, yh, c);
            PanicExit(sys, istate, c);
            return;
        }
        const bool stop = zel_lsoda::StopRequested(sys);
        if (*stepFlag > 2) {
            // A discontinuity is pending at tn: the step is accepted and the
            // call ends just after the discontinuity.  A stop asked for in
            // this step is honoured after it: the states across it are not
            // the step's polynomial.  Only a discontinuity at or beyond the
            // time the stopped call returns at leaves the stop return below.
            const zel_lsoda::StepEnd e{.y = y, .t = t, .tout = tout, .tcrit = *tcrit, .tend = *tend,
                                       .istate = istate, .yh = yh, .ybuf = yp, .dbuf = acor, .stepFlag = stepFlag,
                                       .tinc = *printInterval, .eventOutput = *eventOutput,
                                       .smoothContinue = smoothContinue, .restartTime = restartTime, .told = told,
                                       .stop = stop, .stopTime = stop ? StopTime(*tout, *tend, c) : 0.0};
            if (zel_lsoda::LocateDiscontinuity(sys, n, e, c)) return;
            // The stopped call returns as after a step without one: its
            // output point at tout is the driver's to write.
            *stepFlag = 1;
        }
        if (c->stepResult == -1) {
            zelfprintf(stderr, "At t=%g and step size %g, the error test has failed repeatedly or with h=hmin\n\n",
                       c->tn, c->h);
            *istate = -4;
            ErrorReturn(n, y, t, yh, c);
            return;
        }
        if (c->stepResult == -2) {
            zelfprintf(stderr,
                       "At t=%g and step size %g, the corrector repeatedly failed to converge or with h=hmin\n\n",
                       c->tn, c->h);
            *istate = -5;
            ErrorReturn(n, y, t, yh, c);
            return;
        }
        // A stop: the call returns where the states are, unless the step
        // failed (above) or used up the call's steps short of its end, which
        // stay failures as without the stop.
        if (stop) {
            const double target = StepTarget(c->outputGrid.Snap(*tout, *tend), *tend, c);
            if ((c->tn - target) * c->h < 0.0 && StepLimitReached(base, istate, c)) {
                ErrorReturn(n, y, t, yh, c);
                return;
            }
            StopReturn(n, y, t, *tout, *tend, yh, c);
            return;
        }
        if (c->stepResult == -4) {
            ErrorReturn(n, y, t, yh, c);
            return;
        }
        // Samples, analyses and the print times before them go no further
        // than the caller's end: what the step reached past it is left to
        // the next call, which starts there.
        const double reach = (c->tn - *tend) * c->h > 0.0 ? *tend : c->tn;
        if (is_sample_in_step(GetTimeAtLastStep(), reach))
            TakeSample(sys, n, yh, yp, reach, acor, tout, *printInterval, *tcrit, c);
        zel_lsoda::FixedTimeAnalyses(sys, n, reach, yh, yp, c, true);
        zel_lsoda::AutomaticSampling(sys, n, reach, c->tn, yh, yp, c);
        if (c->method != c->mused) {
            c->tsw = c->tn;
            c->maxOrder = c->method == 1 ? c->mxordn : c->mxords;
            c->startKind = -1;
        }
    }
}

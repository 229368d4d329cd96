// The DAE integrators' shared work record and end-of-step protocol.
#include "solvers/dassl/dae_protocol.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "linalg/la_implicit.h"
#include "linalg/la_select.h"
#include "linalg/la_study.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/results.h"
#include "runtime/runstats.h"
#include "runtime/simoptions.h"
#include "runtime/subrecords.h"

namespace {

// Shared by every DAE integration of the process: the restart bookkeeping
// spans runs, and the late-discontinuity warning is printed once.
DaeRestartCounts g_counts;
int g_allocBudget = -1;   // test support: growths left before failing

// Grows v to n values (new ones set to fill); MemoryError(tag) on failure.
template <class T> void Grow(std::vector<T>& v, int n, T fill, const char* tag) {
    if (static_cast<int>(v.size()) >= n) return;
    if (g_allocBudget == 0) MemoryError(tag);
    if (g_allocBudget > 0) --g_allocBudget;
    try {
        v.resize(static_cast<size_t>(n), fill);
    } catch (const std::bad_alloc&) {
        MemoryError(tag);
    }
}

void FreeDaeWork(ZELSystem* sys) {
    delete static_cast<DaeWork*>(sys->daeWork);
    sys->daeWork = nullptr;
}

void Interp(const DaeInterpolate f, double tn, double t, double* y, double* yp, int neq, int kold, double* phi,
            double* psi) {
    f(&tn, &t, y, yp, &neq, &kold, phi, psi);
}

// The sampling linearisations of the automatic linear analysis due below
// tlim, and the one at the run's final time once tlim reaches it: the solver
// never steps past the final time, so no later step takes that one.
void AlaSamplingLoop(ZELSystem* sys, double tn, double tlim, double* y, double* yp, int neq, int kold, double* phi,
                     double* psi, DaeInterpolate interpolate) {
    const double tf = ALA_GetFinalTime();
    for (;;) {
        const double ts = ALA_GetNextLATime();
        if (!((ts < tlim || (ts == tf && ts <= tlim)) && ts <= tf)) return;
        Interp(interpolate, tn, ts, y, yp, neq, kold, phi, psi);
        ALA_TriggerALinearAnalysis(1, sys, neq, ts, y, yp);
        ALA_SetNextLATime();
    }
}

// The samples, linear analyses and sampling linearisations due up to tlim.
void ServeStep(const DaeStepView& v, double tlim, double* y, double* yp) {
    if (is_sample_in_step(v.xold, tlim))
        DTakeSample(v.sys, v.tn, tlim, v.neq, v.kold, v.ydiscl, v.ypdiscl, v.delta, v.phi, v.psi, v.tout,
                    v.interpolate);
    if (ThereIsLA()) LACheckLoop(v.sys, v.tn, tlim, y, yp, v.neq, v.kold, v.phi, v.psi, v.interpolate);
    if (ALA_IsActive() && ALA_IsSamplingLinearization(v.tn))
        AlaSamplingLoop(v.sys, v.tn, tlim, y, yp, v.neq, v.kold, v.phi, v.psi, v.interpolate);
}

// Statistics of the accepted step.
void CountStep(const DaeStepView& v) {
    if (v.kold >= 1 && v.kold <= 5) v.ordercount[v.kold - 1] += 1;
    int64_t total = 0;
    for (int k = 0; k < 5; ++k) total += v.ordercount[k];
    if ((total - 1) % 1000 == 0) PerfAnalyzer_SaveStateCount(v.sys);
    if (total % 1000 == 0) PerfAnalyzer_SaveDiscontinuities(v.sys);
    if (*v.stepmin > v.hold) *v.stepmin = v.hold;
    if (*v.stepmax < v.hold) *v.stepmax = v.hold;
    SetStep(v.sys, v.hold);
}

// Restart bookkeeping after a check that found a state event.
void CountRestart(ZELSystem* sys) {
    if (g_counts.stepsSinceStart == 2) {
        g_counts.consecRestarts += 1;
        if (g_counts.consecRestarts == 2) EnableForce(sys);
        if (g_counts.consecRestarts >= 20) {
            zelfprintf(stderr, "\n\nThere have been %d consecutive restarts.\n", 20);
            PrintMessages(1);
            ZelExit(1);
        }
    } else {
        DisableForce(sys);
        g_counts.consecRestarts = 0;
    }
    g_counts.stepsSinceStart = 0;
}

// Bisection of [*left, *right] by check evaluations.
void Bisect(const DaeStepView& v, double* left, double* right) {
    for (;;) {
        const double mid = *left + (*right - *left) / 1.99999;
        if (mid <= *left || mid >= *right) return;
        Interp(v.interpolate, v.tn, mid, v.y, v.yprime, v.neq, v.kold, v.phi, v.psi);
        int flag = 2;
        evalfunc(v.sys, v.y, v.yprime, mid, v.delta, &flag);
        if (flag <= 2) {
            CorrectMessageCount();
            *left = mid;
        } else {
            *right = mid;
            if (flag == 4) return;
        }
    }
}

}  // namespace

extern "C" {

void DaeFailAllocationsAfter(int k) { g_allocBudget = k; }

void DaeGrow(std::vector<double>& v, int n, double fill, const char* tag) { Grow(v, n, fill, tag); }

DaeWork* DaeWorkFor(ZELSystem* sys, int neq) {
    auto* w = static_cast<DaeWork*>(sys->daeWork);
    if (!w) {
        try {
            w = new DaeWork;
        } catch (const std::bad_alloc&) {
            MemoryError("ddassl");
        }
        sys->daeWork = w;
        sys->subrecordOwners[ZEL_SUBRECORD_DAE_WORK] = ZelSubrecordOwner{nullptr, &FreeDaeWork};
    }
    if (neq <= w->n) return w;
    DaeGrow(w->wt, neq, 0.0, "ddassl");
    DaeGrow(w->wt2, neq, 0.0, "ddassl");
    DaeGrow(w->phi, 6 * neq, 0.0, "ddassl");
    Grow(w->fixed, neq, 1, "ddassl");
    DaeGrow(w->delta, neq, 0.0, "ddastp");
    DaeGrow(w->e, neq, 0.0, "ddastp");
    DaeGrow(w->recip, neq, 0.0, "ddastp");
    w->n = neq;
    return w;
}

void DaeSetMinimalDiscHandling(ZELSystem* sys, int on) {
    if (!sys) return;
    DaeWork* w = DaeWorkFor(sys, 0);
    w->minimalDisc = on ? 1 : 0;
}

void DaeSetOutputGrid(ZELSystem* sys, OutputGrid* grid) {
    if (!sys) return;
    DaeWorkFor(sys, 0)->outputGrid = grid;
}

DaeRestartCounts* DaeGetRestartCounts(void) { return &g_counts; }

void evalfunc(ZELSystem* sys, double* y, double* yprime, double t, double* delta, int* flag) {
    auto* w = static_cast<DaeWork*>(sys->daeWork);
    if (!w || !w->minimalDisc || *flag == 0 || *flag == 5) {
        sys->res(sys, t, y, yprime, delta, flag);
        return;
    }
    DaeGrow(w->copy, w->n, 0.0, "evalfunc");
    for (int i = 0; i < w->n; ++i) w->copy[static_cast<size_t>(i)] = y[i];
    ClearStatesChanged(sys);
    int zero = 0;
    sys->res(sys, t, w->copy.data(), yprime, delta, &zero);
    if (AreStatesChanged(sys) && *flag == 2) *flag = 3;
}

int findbiggest(int n, const double* a, const double* b) {
    int index = 1;
    double biggest = 0.0;
    for (int i = 0; i < n; ++i) {
        const double p = std::fabs(a[i] * b[i]);
        if (p > biggest) {   // false for NaN
            biggest = p;
            index = i + 1;
        }
    }
    return index;
}

void DTakeSample(ZELSystem* sys, double tn, double tlim, int neq, int kold, double* yw, double* ypw, double* dw,
                 double* phi, double* psi, double* tout, DaeInterpolate interpolate) {
    double ts;
    do {
        set_is_sample_time();
        ts = get_sample_time();
        // Outputs due before the sample, from the step's polynomial; the
        // output times come from their count on the caller's grid (a running
        // sum drifts off the grid's times).
        const double interval = gettinc_();
        while (interval > 0.0 && *tout < 0.999999999999 * ts) {
            Interp(interpolate, tn, *tout, yw, ypw, neq, kold, phi, psi);
            int one = 1;
            if (sys->outputHook) sys->outputHook(sys, *tout, yw, ypw, &one);
            DaeWork* w = DaeWorkFor(sys, 0);
            const double next = (w->outputGrid ? w->outputGrid : &w->ownGrid)->Next(*tout, interval);
            if (!(next > *tout)) break;   // an interval lost in the rounding of the time
            *tout = next;
        }
        if (ThereIsLA()) LACheckLoop(sys, tn, ts, yw, ypw, neq, kold, phi, psi, interpolate);
        if (ALA_IsActive() && ALA_IsSamplingLinearization(ts))
            AlaSamplingLoop(sys, tn, ts, yw, ypw, neq, kold, phi, psi, interpolate);
        // The sample itself, then the check that collects the next requests.
        Interp(interpolate, tn, ts, yw, ypw, neq, kold, phi, psi);
        int flag = 1;
        sys->res(sys, ts, yw, ypw, dw, &flag);
        clear_is_sample_time();
        Interp(interpolate, tn, tlim, yw, ypw, neq, kold, phi, psi);
        flag = 2;
        sys->res(sys, tlim, yw, ypw, dw, &flag);
        if (flag != 2 && !(flag == 6 && GetTimeDiscon() == tlim)) {
            g_counts.countOverdisc += 1;
            if (g_counts.countOverdisc == 1) {
                zelfprintf(stderr, "Be careful!\n");
                zelfprintf(stderr, "A discontinuity has been registered too late.\n");
                zelfprintf(stderr, "No discontinuities were registered in the step\n");
                zelfprintf(stderr, "but one was registered after a sample was taken\n");
                zelfprintf(stderr, "at time %g\n", ts);
                zelfprintf(stderr, "This message will only be printed once.\n");
            }
        }
        // A request for the sample just taken would repeat it for ever.
    } while (is_sample_in_step(ts, tlim) && get_sample_time() > ts);
}

void LACheckLoop(ZELSystem* sys, double tn, double tlim, double* y, double* yprime, int neq, int kold, double* phi,
                 double* psi, DaeInterpolate interpolate) {
    for (;;) {
        const double tla = CheckForLATime(tlim);
        if (tla > tlim) return;
        Interp(interpolate, tn, tla, y, yprime, neq, kold, phi, psi);
        DDoLinearAnalysis(sys, neq, tla, y, yprime);
        if (ALA_IsActive()) ALA_TriggerALinearAnalysis(1, sys, neq, tla, y, yprime);
    }
}

int DaeEndOfStep(const DaeStepView& v, double* tdisc) {
    ZELSystem* sys = v.sys;
    CountStep(v);

    // The check at the end of the step (none for the first step after a start).
    g_counts.stepsSinceStart += 1;
    int flag = v.lastFlag;
    if (g_counts.stepsSinceStart >= 2) {
        flag = 2;
        evalfunc(sys, v.y, v.yprime, v.tn, v.delta, &flag);
        if (flag == 3 || flag == 4) CountRestart(sys);
    }

    if (flag <= 2) {
        ServeStep(v, v.tn, v.y, v.yprime);
        return 1;
    }

    // A discontinuity inside [XOLD, TN]: find the times just before and after it.
    auto* w = static_cast<DaeWork*>(sys->daeWork);
    if (w && w->minimalDisc) {
        Interp(v.interpolate, v.tn, v.xold, v.y, v.yprime, v.neq, v.kold, v.phi, v.psi);
        int zero = 0;
        sys->res(sys, v.xold, v.y, v.yprime, v.delta, &zero);
    }
    double left = v.xold, right = v.tn;
    bool located = false;
    if (flag == 6) {
        const double te = GetTimeDiscon();
        Interp(v.interpolate, v.tn, te, v.y, v.yprime, v.neq, v.kold, v.phi, v.psi);
        const double tb = nextnum(te, -2.0 * std::fabs(v.tn) - 0.1);
        SetTimeAtThisStep(tb);
        flag = 2;
        evalfunc(sys, v.y, v.yprime, tb, v.delta, &flag);
        if (flag <= 2) {
            left = te;
            right = nextnum(te, 2.0 * std::fabs(v.tn) + 0.1);
            located = true;
        }
    }
    if (!located) {
        if (flag == 4) {
            left = right = v.tn;
        } else {
            // 3, a time event below its own time, and the flags without a rule
            // of their own (5, 7, 8) are located alike.
            left = v.xold;
            right = v.tn;
            Bisect(v, &left, &right);
        }
    }

    *tdisc = left;
    Interp(v.interpolate, v.tn, left, v.ydiscl, v.ypdiscl, v.neq, v.kold, v.phi, v.psi);
    *v.tdiscl = left;
    ServeStep(v, left, v.y, v.yprime);
    Interp(v.interpolate, v.tn, right, v.y, v.yprime, v.neq, v.kold, v.phi, v.psi);
    *tdisc = right;
    if (ALA_IsActive()) ALA_ClearJob_After_Time(right);
    return 4;
}

}  // extern "C"

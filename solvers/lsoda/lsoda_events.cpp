// The work at the end of an accepted LSODA step that the history polynomial
// serves: samples registered inside the step, linear analyses at requested
// times, and the location of a discontinuity that the step's end check
// reported, with the output points that fall before it.
#include <cmath>
#include <cstdio>

#include "linalg/la_linearize.h"
#include "linalg/la_select.h"
#include "linalg/la_study.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "solvers/lsoda/lsoda_internal.h"

namespace {

// States interpolated at time s into out (the order is always valid here).
void At(int n, double s, const double* yh, double* out, const LsodaCommon* c) {
    int status = 0;
    intdy(n, s, 0, yh, out, &status, c);
}

void Eval(ZELSystem* sys, double t, double* y, double* f, int* flag) {
    if (sys->funcEval) sys->funcEval(sys, t, y, f, nullptr, flag);
}

// Counts a restart caused by a state event in the first step after the
// previous one: force mode from the sixth, a fatal stop at the twentieth;
// an event after a longer stretch ends the series.
void CountRestart(ZELSystem* sys, LsodaCommon* c) {
    constexpr int kLimit = 20;
    if (c->stepsSinceRestart == 1) {
        ++c->consecutiveRestarts;
        if (c->consecutiveRestarts > 5) EnableForce(sys);
        if (c->consecutiveRestarts >= kLimit) {
            zelfprintf(stderr, "\n\nThere have been %d consecutive restarts.\n", kLimit);
            PrintMessages(1);
            ZelExit(1);
        }
    } else {
        DisableForce(sys);
        c->consecutiveRestarts = 0;
    }
    c->stepsSinceRestart = 0;
}

}  // namespace

namespace zel_lsoda {

void evalfunc(ZELSystem* sys, double* f, double* y, double t, int* flag, int n, int option, double* copy) {
    if (!sys->funcEval) return;
    if (option == 0 || !copy || *flag == 0 || *flag == 5) {
        sys->funcEval(sys, t, y, f, nullptr, flag);
        return;
    }
    for (int i = 0; i < n; ++i) copy[i] = y[i];
    ClearStatesChanged(sys);
    int zero = 0;
    sys->funcEval(sys, t, copy, f, nullptr, &zero);
    if (AreStatesChanged(sys) && *flag == 2) {
        *flag = 3;
        FlushMessage(3, "none", 0);
    }
}

void FixedTimeAnalyses(ZELSystem* sys, int n, double t, const double* yh, double* ybuf, const LsodaCommon* c,
                       bool trigger) {
    if (!ThereIsLA()) return;
    for (double tla = CheckForLATime(t); tla <= t; tla = CheckForLATime(t)) {
        At(n, tla, yh, ybuf, c);
        LDoLinearAnalysis(sys, n, tla, ybuf);
        if (trigger && ALA_IsActive()) ALA_TriggerALinearAnalysis(2, sys, n, tla, ybuf, nullptr);
    }
}

void AutomaticSampling(ZELSystem* sys, int n, double t, double tn, const double* yh, double* ybuf,
                       const LsodaCommon* c) {
    if (!ALA_IsActive() || !ALA_IsSamplingLinearization(tn)) return;
    const double tf = ALA_GetFinalTime();
    for (;;) {
        // A time at t itself is the next call's (from its start), except the
        // run's final time: no call goes past it to take that one.
        const double tla = ALA_GetNextLATime();
        if (!(tla < t || (tla == tf && tla <= t)) || tla > tf) return;
        At(n, tla, yh, ybuf, c);
        ALA_TriggerALinearAnalysis(2, sys, n, tla, ybuf, nullptr);
        ALA_SetNextLATime();
    }
}

bool LocateDiscontinuity(ZELSystem* sys, int n, const StepEnd& e, LsodaCommon* c) {
    const double tn = c->tn;
    const double below = -2.0 * std::fabs(tn) - 0.1, above = 2.0 * std::fabs(tn) + 0.1;
    int* flag = e.stepFlag;
    double* scratch = e.dbuf;   // derivatives of the search's evaluations
    double tlo = e.told, thi = tn;
    bool known = false;         // a time event at thi: search from its left side
    *e.smoothContinue = 0;
    for (bool second = false;; second = true) {
        if (c->minimalDisc) {
            // The branches valid at the start of the step are chosen again.
            At(n, e.told, e.yh, e.y, c);
            int zero = 0;
            Eval(sys, e.told, e.y, scratch, &zero);
        }
        if (*flag == 8 && !second) {
            *e.smoothContinue = 1;
            thi = GetTimeSmoothDiscon();
            DisableSmoothFlag();
            *flag = 2;
            // The check at tn uses the states at tn also when the start of
            // the step was evaluated above.
            if (c->minimalDisc) At(n, tn, e.yh, e.y, c);
            Eval(sys, tn, e.y, scratch, flag);
            if (*flag <= 2) {
                known = true;
                break;
            }
            *flag = 6;
            *e.smoothContinue = 0;
            continue;
        }
        if (*flag == 6) {
            if (!second) thi = GetTimeDiscon();
            *e.smoothContinue = 0;
            known = true;
            break;
        }
        *e.smoothContinue = 0;
        tlo = e.told;
        thi = tn;
        CountRestart(sys, c);
        break;
    }

    bool bisect = !known;
    if (known) {
        *flag = 2;
        At(n, thi, e.yh, e.y, c);
        const double tb = nextnum(thi, below);
        SetTimeAtThisStep(tb);
        Eval(sys, tb, e.y, scratch, flag);
        if (*flag <= 2) {
            tlo = thi;
            thi = nextnum(thi, above);
        } else {
            tlo = e.told;
            bisect = true;
        }
    }
    if (bisect) {
        while (*flag != 4) {
            const double mid = tlo + (thi - tlo) / 1.99999;
            if (mid == tlo || mid == thi) {
                *flag = 4;
                At(n, thi, e.yh, e.y, c);
                break;
            }
            *flag = 2;
            At(n, mid, e.yh, e.y, c);
            Eval(sys, mid, e.y, scratch, flag);
            if (*flag == 2) {
                CorrectMessageCount();
                tlo = mid;
            } else {
                thi = mid;
            }
        }
    }

    const double dir = c->h >= 0.0 ? 1.0 : -1.0;
    if (e.stop && (*e.smoothContinue || (tlo - e.stopTime) * dir >= 0.0)) {
        // The stopped call returns before the discontinuity, or across a
        // smooth one: it is met again by a call that goes on from there.
        *e.smoothContinue = 0;
        return false;
    }
    // A discontinuity beyond the end of the call is met again by the next
    // call: what lies past the end (samples, print times, analyses, the event
    // output) is left to it, and this call's inputs never reach it.
    const bool beyond = !*e.smoothContinue && (thi - e.tend) * dir > 0.0;
    const double t = beyond && (tlo - e.tend) * dir > 0.0 ? e.tend : tlo;
    const double lastPrint = beyond ? t : thi;
    if (is_sample_in_step(GetTimeAtLastStep(), t))
        TakeSample(sys, n, e.yh, e.ybuf, t, e.dbuf, e.tout, e.tinc, e.tcrit, c);
    if ((t - *e.tout) * dir >= 0.0) {
        do {
            At(n, *e.tout, e.yh, e.ybuf, c);
            *flag = 1;
            if (!(*e.tout - e.tcrit > 2.0 * c->uround * (1.0 + std::fabs(*e.tout))))
                zel_lsoda::OutputPoint(sys, c, *e.tout, e.ybuf, e.dbuf, flag);
            *e.tout = NextOutputTime(c, *e.tout, e.tinc);
        } while (beyond ? (*e.tout - lastPrint) * dir <= 0.0
                        : (*e.tout - thi) * dir < 2.0 * c->uround * (1.0 + std::fabs(*e.tout)));
    }
    if (e.eventOutput && !beyond) {
        if (t > e.tcrit) {
            At(n, e.tcrit, e.yh, e.ybuf, c);
            *flag = 1;
            zel_lsoda::OutputPoint(sys, c, e.tcrit, e.ybuf, e.dbuf, flag);
        } else {
            At(n, t, e.yh, e.y, c);
            int one = 1;
            zel_lsoda::OutputPoint(sys, c, t, e.y, e.dbuf, &one);
        }
    }
    FixedTimeAnalyses(sys, n, t, e.yh, e.ybuf, c, true);
    if (*e.smoothContinue) {
        // The call ends at the end time: the print times up to it are
        // written now, as the restart there would skip them.
        while ((e.tend - *e.tout) * dir >= 0.0 &&
               !(*e.tout - e.tcrit > 2.0 * c->uround * (1.0 + std::fabs(*e.tout)))) {
            At(n, *e.tout, e.yh, e.ybuf, c);
            int one = 1;
            zel_lsoda::OutputPoint(sys, c, *e.tout, e.ybuf, e.dbuf, &one);
            *e.tout = NextOutputTime(c, *e.tout, e.tinc);
        }
        *e.restartTime = tn;
        At(n, e.tend, e.yh, e.y, c);
        Eval(sys, e.tend, e.y, scratch, flag);
        *e.t = e.tend;
    } else if (beyond) {
        // The step went past the end of the interval and the discontinuity
        // lies beyond it: the call ends at the end with the states there,
        // and the next interval meets the discontinuity again.
        *e.t = e.tend;
        *e.restartTime = e.tend;
        At(n, e.tend, e.yh, e.y, c);
    } else {
        *e.t = thi;
        *e.restartTime = thi;
        At(n, thi, e.yh, e.y, c);
    }
    *flag = 4;
    *e.istate = 2;
    AutomaticSampling(sys, n, *e.t, tn, e.yh, e.ybuf, c);
    return true;
}

}  // namespace zel_lsoda

extern "C" void TakeSample(ZELSystem* sys, int n, double* yh, double* ybuf, double t, double* dbuf, double* tout,
                           double tinc, double tcrit, LsodaCommon* c) {
    do {
        set_is_sample_time();
        const double ts = get_sample_time();
        zel_lsoda::FixedTimeAnalyses(sys, n, ts, yh, ybuf, c, false);
        while (ts * 0.999999999999 > *tout) {
            At(n, *tout, yh, ybuf, c);
            int one = 1;
            zel_lsoda::OutputPoint(sys, c, *tout, ybuf, dbuf, &one);
            const double next = zel_lsoda::NextOutputTime(c, *tout, tinc);
            if (next > tcrit) break;
            *tout = next;
        }
        At(n, ts, yh, ybuf, c);
        int one = 1;
        zel_lsoda::evalfunc(sys, dbuf, ybuf, ts, &one, n, c->minimalDisc, c->stateCopy);
        clear_is_sample_time();
        At(n, t, yh, ybuf, c);
        int check = 2;
        zel_lsoda::evalfunc(sys, dbuf, ybuf, t, &check, n, c->minimalDisc, c->stateCopy);
        if (!(check == 2 || (check == 6 && GetTimeDiscon() == t))) {
            if (c->lateWarnings++ == 0) {
                zelfprintf(stderr, "Be careful!\n");
                zelfprintf(stderr, "A discontinuity has been registered too late.\n");
                zelfprintf(stderr, "No discontinuities were registered in the step\n");
                zelfprintf(stderr, "but one was registered after a sample was taken\n");
                zelfprintf(stderr, "at time %g\n", ts);
                zelfprintf(stderr, "This message will only be printed once.\n");
            }
        }
        // A sample time registered again at ts itself would be taken
        // forever: only later ones count.
        if (!is_sample_in_step(ts, t) || !(get_sample_time() > ts)) return;
    } while (true);
}

// Routines shared by the parts of the LSODA integrator (the driver routine,
// the step, and the work done at the end of a step): not for other callers.
#pragma once

#include <cmath>

#include "linalg/la_select.h"
#include "linalg/la_study.h"
#include "runtime/integration_grid.h"
#include "runtime/pacing.h"
#include "solvers/lsoda/last_row.h"
#include "solvers/lsoda/lsoda.h"

namespace zel_lsoda {

// A stop of the run has been requested: the system's stop request, or the
// master of a coupling has stopped before the end time (the one test that
// every driver and integrator asks).
inline bool StopRequested(const ZELSystem* sys) { return IntegrationStopRequested(sys); }

// The automatic linear analysis forgets the linearisations made after t: a
// rejected attempt from t, or a restart at t, leaves its list in time order.
// The one at t itself came from the accepted step that ended there and stays.
// The list is put in time order first when it is not: the job of a Jacobian
// formed at a step's end comes before the samples inside that step, and the
// drop, which walks the list in time order, would take them with it (to be
// taken again by the next call, before its start).
inline void ForgetAnalysesAfter(double t) {
    if (!ALA_IsActive()) return;
    if (const ALA_STUDY* st = LACurrentStudy()) {
        for (const ALA_JOB* j = st->jobList; j && j->nextJob; j = j->nextJob)
            if (j->nextJob->jobTime < j->jobTime) {
                ALA_OrderList();
                break;
            }
    }
    ALA_ClearJob_After_Time(std::nextafter(t, HUGE_VAL));
}

// An output point at t, unless it repeats the driver's last row.
inline void OutputPoint(ZELSystem* sys, LsodaCommon* c, double t, double* y, double* yp, int* flag) {
    WriteRow(sys, c->rows, t, y, yp, flag);
}

// The print time after tout, from the count of intervals on the work
// record's grid.
inline double NextOutputTime(LsodaCommon* c, double tout, double tinc) { return c->outputGrid.Next(tout, tinc); }

// One model evaluation through the function evaluator.  With the option
// minimal discontinuity handling set (and a flag other than 0 or 5) the model
// runs with flag 0 on the state copy; a state the model writes then turns a
// caller's flag of 2 into 3 (a discontinuity for the source "none").
void evalfunc(ZELSystem* sys, double* f, double* y, double t, int* flag, int n, int option, double* copy);

// The linear analyses due at fixed times up to t (each also handed to the
// automatic analysis when `trigger` and it is active), and the automatic
// analysis's sampling times before t, and the run's final time once t reaches
// it (those only when it samples at tn).
void FixedTimeAnalyses(ZELSystem* sys, int n, double t, const double* yh, double* ybuf, const LsodaCommon* c,
                       bool trigger);
void AutomaticSampling(ZELSystem* sys, int n, double t, double tn, const double* yh, double* ybuf,
                       const LsodaCommon* c);

// Everything that an accepted step whose end check reported a discontinuity
// leads to: location, samples, output points and analyses before it, and the
// return point just after it (or the end time after a smooth time event).
// With a stop asked for in the step, the discontinuity is located first; one
// before the time the stopped call returns at (stopTime) ends the call just
// after it as without the stop.  One at or beyond that time, or a smooth one
// (the step's polynomial holds across it), is left: the result is false and
// the caller makes the stop return at stopTime.
struct StepEnd {
    double* y;
    double* t;
    double* tout;
    double tcrit;
    double tend;
    int* istate;
    double* yh;
    double* ybuf;        // interpolated states
    double* dbuf;        // derivatives of output points
    int* stepFlag;
    double tinc;
    int eventOutput;
    int* smoothContinue;
    double* restartTime;
    double told;
    bool stop;           // a stop has been asked for
    double stopTime;     // where the stopped call returns when the discontinuity does not come first
};
bool LocateDiscontinuity(ZELSystem* sys, int n, const StepEnd& e, LsodaCommon* c);

}  // namespace zel_lsoda

extern "C" {
// Takes every sample registered inside the step that ends at t: output points
// before each sample time, the sample evaluation, the end check again.
void TakeSample(ZELSystem* sys, int n, double* yh, double* ybuf, double t, double* dbuf, double* tout,
                double tinc, double tcrit, LsodaCommon* c);
}

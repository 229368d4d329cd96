// What the DAE integrators (DASSL and DASKR) share: the per-system work
// record, the residual evaluation with its minimal-discontinuity-handling
// mode, and the end-of-step protocol: statistics, the check evaluation,
// consecutive restarts and force mode, discontinuity location, samples with
// the outputs due before them, and linear analyses inside a step.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/integration_grid.h"
#include "runtime/zelsystem.h"

// Work data of the DAE integrators, one record per system (sys->daeWork),
// made at the first call and grown when a call has more unknowns; it lives
// as long as the system.
struct DaeWork {
    int n = 0;                   // unknowns the arrays are sized for
    std::vector<double> wt;      // error weights
    std::vector<double> wt2;     // convergence weights of the corrector
    std::vector<double> phi;     // modified divided differences, n by 6, column-major
    std::vector<double> delta;   // residual or correction of the step
    std::vector<double> e;       // error accumulation of the step
    std::vector<double> recip;   // reciprocals of the error weights (step statistics)
    std::vector<int> fixed;      // 1 while an unknown's residual has always been exactly 0
    std::vector<double> column;  // one column of the iteration matrix
    std::vector<double> copy;    // states on which evalfunc evaluates under minimal handling
    int longFEsDecided = 0;      // whether useLongFEs has been decided
    int useLongFEs = 0;          // 1: columns from full residuals
    int minimalDisc = 0;         // MINDISHAN
    double tdisc = 1e30;         // located discontinuity (time just after it)
    int discPending = 0;         // 1: tdisc lies beyond the TOUT of an earlier call
    int fresh = 0;               // 1: a run has started and taken no step yet
    // The grid of output times that the caller keeps (set by the driver for
    // the length of a solver call); outputs written before a sample advance
    // the output time on it, from the count.  Without one, a grid of the
    // record's own.
    OutputGrid* outputGrid = nullptr;
    OutputGrid ownGrid{};
};

// The end-of-step counts shared by every DAE integration of the process.
struct DaeRestartCounts {
    int64_t stepsSinceStart = 0;
    int consecRestarts = 0;
    int64_t countOverdisc = 0;
};

// Interpolation from the history of the step that ended at X (ddatrp's form).
using DaeInterpolate = void (*)(double* x, double* xout, double* yout, double* ypout, int* neq, int* kold,
                                double* phi, double* psi);

// One accepted step as the end-of-step protocol sees it.
struct DaeStepView {
    ZELSystem* sys;
    int neq;
    double tn;            // end of the step just accepted
    double xold;          // its start
    int kold;             // its order
    double hold;          // its size
    double* y;            // solution at tn (may be overwritten by interpolation)
    double* yprime;
    double* delta;        // scratch of neq
    double* phi;          // history of the step
    double* psi;
    double* tout;         // the caller's next output time (advanced past outputs written)
    int64_t* ordercount;  // five counters of accepted steps by order
    double* stepmin;
    double* stepmax;
    double* tdiscl;       // out: time just before a located discontinuity
    double* ydiscl;       // out: states there; scratch for samples
    double* ypdiscl;
    int lastFlag;         // the flag of the step's last corrector evaluation
    DaeInterpolate interpolate;
};

extern "C" {
// The system's DAE work record sized for neq unknowns (made or grown here);
// an allocation failure stops the run through MemoryError ("ddassl" for the
// weights, differences and fixed marks, "ddastp" for the step's vectors).
DaeWork* DaeWorkFor(ZELSystem* sys, int neq);
// Grows v to n values (new ones set to fill); MemoryError(tag) on failure.
void DaeGrow(std::vector<double>& v, int n, double fill, const char* tag);
// Test support: the next k growths of work arrays succeed and the ones after
// fail (k < 0: never fail).
void DaeFailAllocationsAfter(int k);
// Minimal discontinuity handling (evaluations on a copy of the states).
void DaeSetMinimalDiscHandling(ZELSystem* sys, int on);
// The caller's grid of output times for the solver calls that follow (null:
// the record's own grid).
void DaeSetOutputGrid(ZELSystem* sys, OutputGrid* grid);
// The process-wide end-of-step counts.
DaeRestartCounts* DaeGetRestartCounts(void);

// Residual G(t, y, y') into delta through the residual hook; see DaeWork.
void evalfunc(ZELSystem* sys, double* y, double* yprime, double t, double* delta, int* flag);

// Index (1-based) of the largest |a(i) b(i)|; the first on ties; 1 when
// n < 1 or every product is 0; a NaN product is never chosen.
int findbiggest(int n, const double* a, const double* b);

// Samples due in [XOLD, tlim] of the step ending at tn (see DaeStepView).
void DTakeSample(ZELSystem* sys, double tn, double tlim, int neq, int kold, double* yw, double* ypw, double* dw,
                 double* phi, double* psi, double* tout, DaeInterpolate interpolate);
// Requested linear analyses due at or before tlim.
void LACheckLoop(ZELSystem* sys, double tn, double tlim, double* y, double* yprime, int neq, int kold, double* phi,
                 double* psi, DaeInterpolate interpolate);

// The end-of-step protocol after the differences of an accepted step have
// been updated.  Returns 1, or 4 when a discontinuity was located: then
// *tdisc is the time just after it, Y and YPRIME hold the solution there and
// TDISCL, YDISCL, YPDISCL the time and solution just before it.
int DaeEndOfStep(const DaeStepView& v, double* tdisc);
}

// Fixed-step integration: explicit Runge-Kutta and Adams-Bashforth schemes of
// orders 1 to 4 over the model's function evaluator, and the output
// (communication) times kept in step with the integration step.
//
// The record lives in the fixed-step slot of the system record and is made
// by the first InitFixedStepIntegrate of a system; the system's deletion
// releases it.  The work array belongs to the caller, in blocks of n doubles:
//   Runge-Kutta of order p: block 0 k1, blocks 1..p-1 k2..kp, block p the
//     stage state ((p + 1) n values);
//   Adams-Bashforth of order p: block j the derivative j steps back (p n).
// Before every step except the first after a reset, block 0 must hold f(t, y)
// at the current point; the callers refill it after each step.
#pragma once

#include <cstdint>

#include "runtime/zelsystem.h"

struct FixedStepSolverMember {
    int32_t rkMode;        // 1 selects the second Runge-Kutta variant, any other value the first
    int32_t intermStep;    // 1 while a Runge-Kutta step evaluates its inner stages
    int32_t stepCounter;   // steps since the last reset; 9999999 wraps to 10
};

// The output grid of a fixed-step run, kept beside the record so that output
// times stay on one grid across the calls that advance the run.
struct FixedStepPrintGrid {
    double nextPrintTime;
    double interval;       // the print interval in use (see FindNewTinc)
};

extern "C" {
// Creates the record on the first call, then resets it (mode, counter and
// intermediate-step flag 0); returns it.  An allocation failure is a fatal
// stop through MemoryError.
FixedStepSolverMember* InitFixedStepIntegrate(ZELSystem* sys);
// The record and the print grid of a system; NULL before the first
// InitFixedStepIntegrate.
FixedStepSolverMember* GetFixedStepMember(ZELSystem* sys);
FixedStepPrintGrid* GetFixedStepPrintGrid(ZELSystem* sys);

// One step of size h: *t and y (n values) advance.  order is 1 to 4; a
// missing record, evaluator or array, or another order, is a fatal stop.
void DoAnRKStep(ZELSystem* sys, int32_t n, int32_t order, double* t, double h, double* y, double* work);
void DoAnABStep(ZELSystem* sys, int32_t n, int32_t order, double* t, double h, double* y, double* work);

double FindNewTinc(double step, double interval);
double GetNextPrintTime(double* intervalOut, double t, double finalTime, double interval, double step);
void PrintStepSizeMessage(double step, double interval);
// A whole run from *t to the final time; integrator 1 is Adams-Bashforth,
// any other value Runge-Kutta.  Returns 1.
int32_t FixedStepIntegrate(ZELSystem* sys, int32_t n, double* t, double finalTime, double interval, double* y,
                           double* work, int32_t integrator, int32_t order, double step);

int32_t isintermstep_(void);
int32_t setintermstep(ZELSystem* sys, int32_t value);
int32_t getRKMode(void);
void setRKMode(int32_t mode);
}

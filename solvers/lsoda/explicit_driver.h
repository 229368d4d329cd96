// The explicit driver: runs an explicit model y' = f(t, y) with LSODA over
// one interval of the run at a time, writes output points at print times,
// restarts the integrator after every located discontinuity and takes the
// state backups of a co-simulation slave.  Its record, the explicit solver
// member, hangs in the system's solver slot from the first IntegrateInit
// until FreeExplicitSolverMember.  The driver also gives the explicit model
// its residual form G(t, y, y') = f(t, y) - y' (res, Jres) for the DAE codes
// and the consistent initialisation.
#pragma once

#include <cstdint>

#include "runtime/zelsystem.h"
#include "solvers/lsoda/last_row.h"
#include "solvers/lsoda/lsoda.h"

struct SparseMatrix;

struct ExplicitSolverMember {
    double* acor;              // LSODA's corrections; between steps the derivative buffer of its output points
    double* savf;              // f at the predicted point of the current step
    double* ewt;               // reciprocal error weights
    int* zeroMarks;            // 1 for a state whose derivative stayed exactly 0 since the (re)start
    double* absTol;
    double* relTol;
    double machEps;
    double finalTime;          // output times never pass it
    SparseMatrix* matrix;      // iteration matrix, n by n
    double* deriv;             // derivatives at (re)starts and output points; LSODA's interpolation buffer
    double restartTime;        // just after a located discontinuity, or the end of the last step after a smooth one
    int smoothContinue;        // 1 after a smooth time event: the next call continues without restart
    double absFinalTime;       // written only by SetAbsFinalTime_
    int itol;
    int64_t* discCounter;      // run statistics: discontinuities
    int64_t* adamsOrders;      // run statistics: Adams steps by order 1..12
    int64_t* bdfOrders;        // run statistics: BDF steps by order 1..5
    int stepCounter;           // returns of the step routine since initialisation
    double tout;               // next output time
    double* hminStat;          // run statistics: smallest step used
    double* hmaxStat;          // run statistics: largest step used
    LsodaCommon* common;
    int istate;                // LSODA's state cell between calls
    int32_t realTimeEvents;    // 1: smooth time events count as ordinary ones (handed to SetDistimFlag)
    double printGiven;         // the options' print interval as the caller gave it to the last start
    double printWritten;       // the widened interval that start wrote back into the options (0: none yet)
    double timeReached;        // where the last IntegrateStep left the states: its end, or where a stop ended it
    double resumeTime;         // where a stop left the run: the next IntegrateStep starts there, whatever t it is given
    int resumePending;         // 1 from a call that a stop ended until the next call past resumeTime, a start
                               // or a restored backup
    double endTime;            // where the last start or IntegrateStep left the run: its time and states
    double* endStates;         // (the next call's restart there writes no second output point)
    int endKept;               // 1 once endTime and endStates hold them
    LastRow* rows;             // the last row written, across calls: none is written twice
    int switchPending;         // 1 when the last call ended at a discontinuity with event output
    double* endDeriv;          // the model's derivatives at that end: the next call's restart writes its row
                               // where the derivatives it takes differ (the model switched there)
};

// The initialisation of state variables that a stabilising run needs (the
// argument list of myaini).  The family that provides it attaches it once;
// without it a stabilising run ends in a fatal stop.
using ExplicitStabilisingInit = void (*)(ZELSystem*, SparseMatrix*, int*, double*, double*, double*, int*, double*,
                                         int*, double*, double*, double*, double*, int64_t*, const int*, int*,
                                         int64_t*, int, int*, int, int);

extern "C" {
void SetExplicitStabilisingInit(ExplicitStabilisingInit init);
// 1 (a stabilising run that cannot be run also ends in a fatal stop).
int32_t IntegrateInit(ZELSystem* sys, double t, double t2);
// 1 when tend (or a stop request) was reached; 0 on an LSODA error state or
// without a solver member (the caller reports "IntegrateStep failed").
// After a call that a stop ended, the next call starts at the time that call
// reached (GetTimeReached), whatever t it is given, unless a start or a
// restored state backup came in between; a call that ends at or before that
// time returns 1 at once and leaves it so.
int32_t IntegrateStep(ZELSystem* sys, double t, double tend);
double GetTout(ZELSystem* sys);
// The time the states belong to after the last IntegrateStep: the end of the
// call, or the earlier time at which a stop ended it; 1e-30 without a member.
double GetTimeReached(ZELSystem* sys);
void SetTout(ZELSystem* sys, double tout);
void SetFinalTimeInExplSolver(ZELSystem* sys, double tfinal);
void SetAbsFinalTime_(ZELSystem* sys, double t);
int IntegrateEnd(void);
void FreeExplicitSolverMember(ZELSystem* sys);

// delta = f(t, y) - yp; flag is the caller's cell, passed to the model.
void res(ZELSystem* sys, double t, double* y, double* yp, double* delta, int* flag);
// Column form of res: delta holds f - yp at the unperturbed point and y (and
// yp) carry a perturbation of state `column`; the rows depending on that state
// become f_i(t, y) - yp[i], every other row keeps its value bit for bit.
void Jres(ZELSystem* sys, double t, double* y, double* yp, double* delta, int column);
}

// The explicit solver member of the system, or null (no system, no member,
// or a member of another driver in the slot).
ExplicitSolverMember* ExplicitMemberOf(ZELSystem* sys);

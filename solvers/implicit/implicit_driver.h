// The implicit drivers: run a model F(t, y, y') = 0 with DASSL or DASKR,
// step-wise (the record hangs in the system's solver slot) or over a whole
// run, with the initialisation of state variables at the start and after
// every discontinuity, and outputs through the system's output hook.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/integration_grid.h"
#include "runtime/zelsystem.h"
#include "solvers/lsoda/last_row.h"

struct SparseMatrix;

struct ImplicitSolverMember {
    double span = 0.0;
    double startTime = 0.0;
    double tout = 0.0;
    OutputGrid grid{};           // the output times, from their count
    double* maxStep = nullptr;   // run statistics
    double* minStep = nullptr;
    int32_t info[20] = {};
    int iterations = 0;
    int lrw = 0, liw = 0;
    int64_t* discCounter = nullptr;
    int64_t* bdf = nullptr;
    int64_t* adams = nullptr;
    std::vector<int> iwork;
    int ipar[30] = {};
    int jroot[1] = {};
    double finalTime = 0.0;
    SparseMatrix* matrix = nullptr;
    std::vector<double> rwork;
    double rpar[4] = {};
    std::vector<double> ydisc, ypdisc;
    std::vector<double> atol, rtol;
    int n = 0;
    // A stop ended the last DIntegrateStep at resumeTime (the time its
    // states belong to, also just past a discontinuity it restarted at): the
    // next call goes on from there, whatever start time it is given.
    double resumeTime = 0.0;
    bool resumePending = false;
    // The states the stop left (y, then y'): a consistent start that hands
    // them back unchanged resumes; other states are the caller's own.
    std::vector<double> resumeStates;
    // The time of the last discontinuity the solver reported: one that a
    // call's step went past its end is reported by the next call.
    double discTime = 0.0;
    // The last row the driver wrote, across calls.
    LastRow lastRow;
};

extern "C" {
int32_t DIntegrateInit(ZELSystem* sys, int nstates, double t, double tout, double tinc, double* y, double* yp,
                       double hmax, int n, int* iworkIn, double uround, double* tolerances, int eventOutput,
                       int liw, int lrw, int unused, int initOptions, int msgMode, int minDisHan,
                       const int* algebraic);
int32_t DIntegrateStep(ZELSystem* sys, int nstates, double t, double tend, double tinc, double* y, double* yp,
                       double hmax, int n, int* iworkIn, double uround, double* tolerances, int eventOutput,
                       int liw, int lrw, int unused, int initOptions, int msgMode, int minDisHan,
                       int consistentStart, const int* algebraic, int* stop);
int32_t DIntegrate(ZELSystem* sys, int nstates, double t, double tfinal, double tinc, double* y, double* yp,
                   double hmax, int n, int* iwork, double uround, double** tolerances, int eventOutput, int* liw,
                   int* lrw, int unused, int initOptions, int msgMode, int minDisHan, const int* algebraic);
double DGetTout(ZELSystem* sys);
void DSetTout(ZELSystem* sys, double t);
void SetFinalTimeInImplSolver(ZELSystem* sys, double t);
int DIntegrateEnd(void);
void FreeImplicitSolverMember(ZELSystem* sys);
int notneeded(int* neq, double* t, double* y, double* yp, int* nrt, double* r, double* rpar, int* ipar);
int notneeded2(void);
int U_res(void);
}

// The member of the system, or null.
ImplicitSolverMember* ImplicitMemberOf(ZELSystem* sys);

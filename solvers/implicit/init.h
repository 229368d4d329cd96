// Initialisation of state variables: pseudo-transient continuation with a
// damped modified Newton search, state modes and rank diagnosis.  Used for
// stabilising runs (steady states) and for consistent starting values of
// DAEs, and again after every discontinuity that ends a DAE step.
//
// The cells below are shared by every system of the process: the latched
// option switches, the modes and the search's workspace.  The first call
// sizes the workspace; a later call with more equations grows it.  Two
// systems must not run the initialisation at the same time.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/zelsystem.h"

struct SparseMatrix;

struct InitCells {
    // Newton search
    int MAXIT = 20;
    double DAMP = 0.75;
    double RCOND = 1.0;
    double ynorm = 0.0, delnrm = 0.0, oldnrm = 0.0, rate = 0.0;
    double squr = 0.0;
    int useLongFEs = -1;              // -1: not decided yet
    std::vector<double> column;       // Jacobian column; condition-estimate work
    std::vector<double> colEval;      // perturbed residual of a column
    int32_t iterFlag = 1;             // evaluation flag of the iteration's residuals
    int32_t colFlag = 1;              // evaluation flag of full column evaluations
    // modes and rank
    int initialize = 1;
    int thereAreImpStates = 0;
    int ZEROCOLUMN = 0;
    std::vector<double> rankScratch;  // column exchanges of the dense rank
    // latched switches (set when MODE is first made)
    int modeMade = 0;
    int LOCKNONPROP = 0;
    int DIAGNOSTICS = 0;
    int CAUTIOUSBIS = 0;
    int MINDISHAN = 0;
    int NEQ = 0;
    int firstCall = 1;
    int32_t printFlag = 1;
    // workspace
    int n = 0;
    std::vector<double> wt, phi, delta, ytest, yptest, factor;
    std::vector<int> FIXED, MODE;
    std::vector<double> locY, locYp;  // bisection trial states and derivatives
    std::vector<double> ddainiWork;   // matrix work of the final derivative step
};

extern "C" {
// The process-wide cells.
InitCells* InitGetCells(void);
// Grows v to n entries (new ones set to fill); MemoryError(tag) on failure.
void InitGrow(std::vector<double>& v, int n, double fill, const char* tag);
void InitGrowInt(std::vector<int>& v, int n, int fill, const char* tag);

// DAMP from RCOND (the arguments are not used).
void SetDamping(double* rcond, double* damp);

// One pseudo-time step: u with (u - phi)/factor - r(t, y, y') = 0.
void NewtonSearch(ZELSystem* sys, SparseMatrix* J, int* m, int* neq, double* y, double* yp, double* phi,
                  double* delta, double* wt, double* factor, int* iwork, double* t, double* h, int* jcalc,
                  int iter, int* result, int* done, int* conv, double* uround, double* rtol, double* atol,
                  int* nx);
// The iteration matrix -dr/du by columns (one-sided differences).
void myjac(ZELSystem* sys, SparseMatrix* J, int neq, double t, double* y, double* yp, const double* delta,
           const double* wt);

// Modes, first pseudo-time step and the factorised stabilising matrix.
int ComputeMode(ZELSystem* sys, SparseMatrix* J, int neq, int nx, double t, double* y, double* yp, double* delta,
                double* work, int* mode, double* factor, const int* algebraic, double* h, int* jcalc);
void AssembleStabilizingMatrix(int n, int* mode, double h, double* factor, SparseMatrix* target, SparseMatrix* E,
                               SparseMatrix* B);
void CompleteJacobian(int n, int* mode, double h, SparseMatrix* a, double* factor);
int MyGetRank(SparseMatrix* a);

// Attaches the stabilising assembly to the system's linear-analysis study.
void InitAttachAssembly(ZELSystem* sys);
}

extern "C" {
// Brings the system to a valid starting point: a steady state in a
// stabilising run, consistent derivatives and algebraic variables otherwise.
// *result: 0 success, 1 no good solution, 2 a state beyond 1e10.
void myaini(ZELSystem* sys, SparseMatrix* J, int* nx, double* t, double* y, double* yp, int* neq, double* rwork,
            int* iwork, double* uround, double* rtol, double* atol, double* span, int64_t* bdf1,
            const int* algebraic, int* nrejected, int64_t* ndisc, int optionBits, int* result, int mindishan,
            int firstCall);
// Clears both run flags and, unless a stop was requested, evaluates once
// with flag 0.
void FinishMyaini(ZELSystem* sys, double* y, double* yp, double t, double* delta);
// Hands the initialisation to the explicit driver's stabilising runs.
void AttachInitialisationToExplicitDriver(void);
}

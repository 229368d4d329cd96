// The DASKR family's shared pieces: the small vector routines (weighted
// norm, weights, interpolation from the difference history, constraint
// checks, the trial point of the initial-condition search), the unit
// roundoff, the residual wrappers through which every DASKR routine reaches
// the model, the routine types that the direct and the Krylov methods share,
// and the process-wide settings of the one DASKR integration in progress.
//
// Every routine whose name ends in an underscore takes its arguments by
// address; array positions in comments are 1-based, as the solver numbers
// them.
#pragma once

#include <vector>

#include "runtime/zelsystem.h"

// Routines the caller hands through the solver.  JAC and PSOL have a form
// that depends on the linear method: the direct method calls JAC as a
// DaskrDenseJac; the Krylov method casts both to its preconditioner forms.
using DaskrRoutine = void (*)();
using DaskrDenseJac = void (*)(double* t, double* y, double* yprime, double* pd, double* cj, double* rpar,
                               int* ipar);
using DaskrRootFn = void (*)(int* neq, double* t, double* y, double* yprime, int* nrt, double* r, double* rpar,
                             int* ipar);

// The nonlinear-system routine of one step (direct: dnedd_, Krylov: dnedk_).
using DaskrNls = void (*)(ZELSystem* system, double* x, double* y, double* yprime, int* neq, DaskrRoutine jac,
                          DaskrRoutine psol, double* h, double* wt, int* jstart, int* idid, double* rpar, int* ipar,
                          double* phi, double* gamma, double* savr, double* delta, double* e, double* wm, int* iwm,
                          double* cj, double* cjold, double* cjlast, double* s, double* uround, double* epli,
                          double* sqrtn, double* rsqrtn, double* epcon, int* jcalc, int* jflg, int* kp1,
                          int* nonneg, int* ntype, int* iernls, int* id);

// The initial-condition Newton driver (direct: ddasid_, Krylov: ddasik_).
using DaskrNlsIc = void (*)(ZELSystem* system, double* x, double* y, double* yprime, int* neq, int* icopt, int* id,
                            DaskrRoutine jac, DaskrRoutine psol, double* h, double* tscale, double* wt, int* jskip,
                            double* rpar, int* ipar, double* savr, double* delta, double* r, double* yic,
                            double* ypic, double* pwk, double* wm, int* iwm, double* cj, double* uround,
                            double* epli, double* sqrtn, double* rsqrtn, double* epcon, double* ratemx,
                            double* stptol, int* jflg, int* icnflg, int* icnstr, int* iernls);

// Settings of the one DASKR integration in progress, shared by every routine
// of the family (the solver keeps one integration at a time per process).
struct DaskrShared {
    int neq = 0;          // number of equations latched by the consistent initialisation
    int minDisHan = 0;    // minimal discontinuity handling: evaluations on a private copy
    int useLongFEs = 0;   // full residuals for every difference-quotient column; never switched off
    std::vector<double> evalResCopy;   // EvalRes's private copy of Y, made once
};
DaskrShared& DaskrSharedSettings();
// Latches the number of equations and the minimal-discontinuity switch (the
// consistent initialisation of the DAE drivers calls it).
void DaskrLatchSettings(int neq, int minDisHan);

extern "C" {
// Unit roundoff by halving: 2^-52 for IEEE doubles; the selector is ignored.
double d1mach1_(int* selector);
// c = a + b, stored as a double.
void dumsum_(double* a, double* b, double* c);

// Weighted root-mean-square norm of V with inverted weights W; 0 for a zero V.
double ddwnrm_(int* neq, double* v, double* w);
// WT = RTOL*|Y| + ATOL (element-wise tolerances when IWT != 0).
void ddawts_(int* neq, int* iwt, double* rtol, double* atol, double* y, double* wt, double* rpar, int* ipar);
// Inverts the weights; IER = the first index of a non-positive weight (WT unchanged), else 0.
void dinvwt_(int* neq, double* wt, int* ier);
// Solution and derivative at XOUT from the history of order KOLD that ends at X.
void ddatrp_(double* x, double* xout, double* yout, double* ypout, int* neq, int* kold, double* phi, double* psi);

// Trial point of the initial-condition search: Y - RL*P in the computed
// components, the derivative of differential components through CJ.
void dyypnw_(int* neq, double* y, double* yprime, double* cj, double* rl, double* p, int* icopt, int* id,
             double* ynew, double* ypnew);
// Constraint check of a trial point; on a violation TAU shrinks (0.6) and IVAR names it.
void dcnstr_(int* neq, double* y, double* ynew, int* icnstr, double* tau, double* rlx, int* iret, int* ivar);
// IRET = the first index whose Y violates its constraint code, else 0.
void dcnst0_(int* neq, double* y, int* icnstr, int* iret);

// DELTA = G(T, Y, YPRIME) through the system's residual hook; IPAR(20) is the
// evaluation-flag word.  Under minimal discontinuity handling (flag not 0 or
// 5) the model sees a private copy of Y and a state it writes turns a flag 2
// into 3.  CJ is not used.
void EvalRes(ZELSystem* system, double* t, double* y, double* yprime, double* cj, double* delta, int* ires,
             double* rpar, int* ipar);
// One Jacobian column (IPAR(21), 1-based) for the preconditioner: the
// column-residual hook, or the full residual with flag 1 when the column
// evaluator is not to be used (NEQ <= 3, optimisation disabled) or when the
// preconditioner's band (IPAR(1) + IPAR(2) + 1) is narrower than NEQ, so that
// a group of several columns is perturbed at once.  IRES = 0.
void JEvalRes(ZELSystem* system, double* t, double* y, double* yprime, double* cj, double* delta, int* ires,
              double* rpar, int* ipar);
}

// Positions of the solver's own words in IPAR (0-based indices).
constexpr int kDaskrFlagWord = 19;     // IPAR(20): evaluation flag
constexpr int kDaskrColumnWord = 20;   // IPAR(21): 1-based column being formed

// The pieces of DASKR's Krylov method: restarted, preconditioned GMRES with
// difference-quotient products (dslvk_, dspigm_, datv_, dorth_, dheqr_,
// dhels_), the Newton iteration of a step (dnsk_) and the Newton iteration
// of the initial-condition calculation with its line search and norm
// (dnsik_, dlinsk_, dfnrmk_).  The corrector dnedk_ and the initial-condition
// routine ddasik_ that the integrator calls (daskr_krylov.h) build on them.
//
// Every argument is passed by address; array positions count from 1 in the
// integrator's numbering.  The routines keep nothing between calls: what
// persists lives in the integrator's work arrays (IWORK counters 12, 13, 16,
// 19, 20, 21; the GMRES work in the real work segment; the preconditioner's
// areas at IWORK(29) and IWORK(30)).
#pragma once

#include <cstdint>

#include "runtime/zelsystem.h"
#include "solvers/daskr/daskr_common.h"
#include "solvers/daskr/daskr_krylov.h"

extern "C" {

// The preconditioner solve as the integrator passes it down.
using DaskrKrylovPsol = void (*)(int32_t* neq, double* t, double* y, double* yprime, double* savr,
                                 double* wk, double* cj, double* wght, double* wp, int32_t* iwp,
                                 double* b, double* eplin, int32_t* ier, double* rpar,
                                 int32_t* ipar);

// One linear solve with restarts: x holds the right-hand side on entry and
// the solution on exit; iersl 0 converged, 1 not converged, -1 the
// preconditioner solve failed unrecoverably.
void dslvk_(ZELSystem* sys, int32_t* neq, double* y, double* tn, double* yprime, double* savr,
            double* x, double* ewt, double* wm, int32_t* iwm, int32_t* ires, DaskrKrylovPsol psol,
            int32_t* iersl, double* cj, double* eplin, double* sqrtn, double* rsqrtn,
            double* rhok, double* rpar, int32_t* ipar);

// One GMRES cycle; iflag 0 converged, 1 reduced but not converged, 2 neither
// (or a singular Hessenberg matrix), 3 / -1 preconditioner solve failure.
void dspigm_(ZELSystem* sys, int32_t* neq, double* tn, double* y, double* yprime, double* savr,
             double* r, double* wght, int32_t* maxl, int32_t* maxlp1, int32_t* kmp,
             double* eplin, double* cj, int32_t* ires, int32_t* nre, DaskrKrylovPsol psol,
             int32_t* npsl, double* z, double* v, double* hes, double* q, int32_t* lgmr,
             double* wp, int32_t* iwp, double* wk, double* dl, double* rhok, int32_t* iflag,
             int32_t* irst, int32_t* nrsts, double* rpar, int32_t* ipar);

// z = D^-1 P^-1 (dF/dy + cj dF/dy') D v by one difference of the residual.
void datv_(ZELSystem* sys, int32_t* neq, double* y, double* tn, double* yprime, double* savr,
           double* v, double* wght, double* yptem, int32_t* ires, DaskrKrylovPsol psol,
           double* z, double* vtem, double* wp, int32_t* iwp, double* cj, double* eplin,
           int32_t* ier, int32_t* nre, int32_t* npsl, double* rpar, int32_t* ipar);

// Modified Gram-Schmidt of vnew against the last kmp basis vectors; column ll
// of hes receives the coefficients, snormw the norm of the result.
void dorth_(double* vnew, double* v, double* hes, int32_t* n, int32_t* ll, int32_t* ldhes,
            int32_t* kmp, double* snormw);
// Givens QR of the upper Hessenberg matrix (ijob < 2: all columns; otherwise
// the newest one); info = k when the new diagonal entry k is exactly zero.
void dheqr_(double* a, int32_t* lda, int32_t* n, double* q, int32_t* info, int32_t* ijob);
// The least-squares solution with the factors of dheqr_; b (n+1 entries) in,
// solution (n entries) out.
void dhels_(double* a, int32_t* lda, int32_t* n, double* q, double* b);

// The Newton iteration of a step; iernew 0, 1 (recoverable) or -1.
void dnsk_(ZELSystem* sys, double* x, double* y, double* yprime, int32_t* neq,
           DaskrKrylovPsol psol, double* wt, double* rpar, int32_t* ipar, double* savr,
           double* delta, double* e, double* wm, int32_t* iwm, double* cj, double* sqrtn,
           double* rsqrtn, double* eplin, double* epcon, double* s, double* confac,
           double* tolnew, int32_t* muldel, int32_t* maxit, int32_t* ires, int32_t* iersl,
           int32_t* iernew, int32_t* flags);

// The Newton iteration of the initial-condition calculation; iernew 0, 1, 2,
// 3 or -1.
void dnsik_(ZELSystem* sys, double* x, double* y, double* yprime, int32_t* neq, int32_t* icopt,
            int32_t* id, DaskrKrylovPsol psol, double* wt, double* rpar, int32_t* ipar,
            double* savr, double* delta, double* r, double* yic, double* ypic, double* pwk,
            double* wm, int32_t* iwm, double* cj, double* tscale, double* sqrtn, double* rsqrtn,
            double* eplin, double* epcon, double* ratemx, int32_t* maxit, double* stptol,
            int32_t* icnflg, int32_t* icnstr, int32_t* iernew);

// The backtracking line search; iret 0 accepted, 1 no acceptable step, 2 the
// residual or the solve failed.
void dlinsk_(ZELSystem* sys, int32_t* neq, double* y, double* t, double* yprime, double* savr,
             double* cj, double* tscale, double* p, double* pnrm, double* wt, double* sqrtn,
             double* rsqrtn, int32_t* lsoff, double* stptol, int32_t* iret, int32_t* ires,
             DaskrKrylovPsol psol, double* wm, int32_t* iwm, double* rhok, double* fnrm,
             int32_t* icopt, int32_t* id, double* wp, int32_t* iwp, double* r, double* eplin,
             double* ynew, double* ypnew, double* pwk, int32_t* icnflg, int32_t* icnstr,
             double* rlx, double* rpar, int32_t* ipar);

// The preconditioned residual norm; irin = 0 evaluates a fresh residual into
// savr first, otherwise savr is used as it stands.
void dfnrmk_(ZELSystem* sys, int32_t* neq, double* y, double* t, double* yprime, double* savr,
             double* r, double* cj, double* tscale, double* wt, double* sqrtn, double* rsqrtn,
             int32_t* ires, DaskrKrylovPsol psol, int32_t* irin, int32_t* ier, double* fnorm,
             double* eplin, double* wp, int32_t* iwp, double* pwk, double* rpar, int32_t* ipar);
}

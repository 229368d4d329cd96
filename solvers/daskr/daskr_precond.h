// Incomplete-LU preconditioner of DASKR's Krylov method: a banded
// difference-quotient Jacobian of the iteration matrix dF/dy + cj dF/dy',
// scaled, reordered by reversed breadth-first level sets and factored by
// ILUT or ILUTP, and its solve.
//
// Parameter blocks (1-based positions, as the integrator numbers them):
//   IPAR(1..11)  lbw, ubw, lenpfac, lenplufac, ipremeth (1 ILUT, 2 ILUTP),
//                lfililut, ireorder, isrnorm, normtype, jacout, jscalcol
//   IPAR(20)     evaluation-flag word of the residual
//   IPAR(21)     group under evaluation during the Jacobian build; after a
//                set-up that reached the factorisation: lplu
//   IPAR(22..26) lju, ljlu, lrownrms, lperm, lqperm (read by the solve)
//   IPAR(29)     output unit of the matrix-output option (read, not used)
//   IPAR(30)     residual evaluations spent on Jacobian builds (running sum)
//   RPAR(1..2)   tolilut, permtol
// All storage lies in the caller's two work areas at the lengths dspsetup
// computes; nothing here allocates or keeps state between calls.
#pragma once

#include <cstdint>

#include "runtime/zelsystem.h"

extern "C" {

// Checks a parameter block and computes the minimum lengths of the real and
// integer work areas.  Codes: 1-12, 21, 22 the failing entry, 30 real area
// too short, 31 integer area too short, 0 usable.  The minimum real length is
// returned with 0, 30 and 31, the minimum integer length with 0 and 31.
void dspsetup(int32_t* neq, int32_t* lwpmax, int32_t* liwpmax, double* rpar, int32_t* ipar,
              int32_t* ierr, int32_t* lwp, int32_t* liwp);

// The set-up: Jacobian build, column and row scaling, reordering and
// incomplete factorisation.  ires = -2 asks the integrator to stop.
void djacilu(ZELSystem* sys, int32_t* ires, int32_t* neq, double* t, double* y, double* yprime,
             double* rewt, double* savr, double* wk, double* h, double* cj, double* wp,
             int32_t* iwp, int32_t* ierr, double* rpar, int32_t* ipar);

// The solve: b := M^-1 b with the stored preconditioner; wght are the
// reciprocal weights divided by sqrt(n).  ierr is always 0.
void dpsolilu(int32_t* neq, double* t, double* y, double* yprime, double* r0, double* wk,
              double* cj, double* wght, double* wp, int32_t* iwp, double* b, double* eplin,
              int32_t* ierr, double* rpar, int32_t* ipar);

// The Jacobian build by groups of columns within the band lbw/ubw; the
// residual-routine argument is carried and never called.
void djcalc(ZELSystem* sys, int32_t* neq, double* t, double* y, double* yprime, double* r0,
            int32_t* ml, int32_t* mu, double* r1, double* rewt, void* res, double* h,
            double* cj, int32_t* nnzmx, double* jac, int32_t* ja, int32_t* ia, double* rcoo,
            int32_t* jcoo, int32_t* icoo, int32_t* ipar, double* rpar, int32_t* ires,
            int32_t* nre, int32_t* ierr);

// Symmetric reordering P A P^T by reversed breadth-first level sets when
// ireorder = 1.  neqp1, nnzmx and premeth are carried, not used.
void djreord_(int32_t* neq, int32_t* neqp1, int32_t* nnzmx, char* premeth, double* jac,
              int32_t* ja, int32_t* ia, double* awk, int32_t* jwk, int32_t* iwk, int32_t* perm,
              int32_t* qperm, int32_t* levels, int32_t* mask, int32_t* ireorder);

// The factorisation by ILUT or ILUTP ("ILUT" or "ILUTP" in premeth, eight
// characters blank-padded); ierr is the factorisation's code.
void djilu_(int32_t* neq, int32_t* neqp1, int32_t* nnzmx, double* jac, int32_t* ja, int32_t* ia,
            int32_t* ju, double* plu, int32_t* jlu, double* rwk1, int32_t* iwk1,
            int32_t* lenplumx, double* tolilut, int32_t* lfililut, double* permtol,
            char* premeth, int32_t* iperm, int32_t* ierr);
}

// The Krylov method's nonlinear-system and initial-condition routines, as
// the DASKR driver hands them to its step and its initial-condition
// calculation (same argument lists as the direct dnedd_ and ddasid_).
#pragma once

#include "solvers/daskr/daskr_common.h"

extern "C" {
void dnedk_(ZELSystem* system, double* x, double* y, double* yprime, int* neq, DaskrRoutine jac, DaskrRoutine psol,
            double* h, double* wt, int* jstart, int* idid, double* rpar, int* ipar, double* phi, double* gamma,
            double* savr, double* delta, double* e, double* wm, int* iwm, double* cj, double* cjold,
            double* cjlast, double* s, double* uround, double* epli, double* sqrtn, double* rsqrtn,
            double* epcon, int* jcalc, int* jflg, int* kp1, int* nonneg, int* ntype, int* iernls, int* id);
void ddasik_(ZELSystem* system, double* x, double* y, double* yprime, int* neq, int* icopt, int* id,
             DaskrRoutine jac, DaskrRoutine psol, double* h, double* tscale, double* wt, int* jskip, double* rpar,
             int* ipar, double* savr, double* delta, double* r, double* yic, double* ypic, double* pwk, double* wm,
             int* iwm, double* cj, double* uround, double* epli, double* sqrtn, double* rsqrtn, double* epcon,
             double* ratemx, double* stptol, int* jflg, int* icnflg, int* icnstr, int* iernls);
}

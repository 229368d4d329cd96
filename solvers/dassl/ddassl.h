// DASSL: variable-order (1 to 5), variable-step backward differentiation
// formulas in fixed-leading-coefficient form for G(t, y, y') = 0, with a
// modified Newton corrector on a finite-difference iteration matrix (dense
// or sparse in the matrix object, or banded in RWORK).  The residual comes
// from the system record's residual hook and the matrix columns from its
// column-residual hook.  INFO, IWORK and RWORK are numbered from 1 as the
// published DASSL numbers them.  The step has no local error test: every
// step whose corrector converges is accepted; the error estimates choose
// the next order and step size only.
#pragma once

#include <cstdint>

#include "runtime/zelsystem.h"

struct SparseMatrix;

extern "C" {
// Integrates from *t towards *tout.  Every argument by address; see the
// positions of INFO, IWORK and RWORK in ddassl.cpp.
void ddassl(ZELSystem* sys, SparseMatrix* matrix, int* neq, double* t, double* y, double* yprime, double* tout,
            int* info, double* rtol, double* atol, int* idid, double* rwork, int* lrw, int* iwork, int* liw,
            double* stepmin, double* stepmax, int64_t* ordercount, int* mask, double* tdiscl, double* ydiscl,
            double* ypdiscl);

// Value and derivative at xout of the predictor polynomial of order kold of
// the step that ended at x.
void ddatrp(double* x, double* xout, double* yout, double* ypout, int* neq, int* kold, double* phi, double* psi);
// wt(i) = rtol(i) |y(i)| + atol(i).
void ddawts(int neq, const double* rtol, const double* atol, const double* y, double* wt);
// Root mean square of v(i)/wt(i); rescaled by the largest term only when the
// plain sum overflows with finite terms.
double ddanrm(int neq, const double* v, const double* wt);
// The same over the components whose mask entry is 0 (mask may be null);
// 0 when every component is masked.
double ddanrm2(int neq, const double* v, const double* wt, const int* mask);

// Builds and factorises the iteration matrix dG/dy + cj dG/dy' by finite
// differences (IWORK(4): 2 dense or sparse, 5 banded, 3 nothing).  wm is
// RWORK from position 41, iwm is IWORK; *ier is 0 or a zero pivot's position.
void ddajac(ZELSystem* sys, SparseMatrix* matrix, int* neq, double* x, double* y, double* yprime, double* delta,
            double* cj, double* h, int* ier, double* wt, double* e, double* wm, int* iwm, double* uround,
            int* ntemp);
// delta := PD^-1 delta with the factors of ddajac.
void ddaslv(SparseMatrix* matrix, int* neq, double* delta, double* wm, int* iwm);

// Band LU with partial pivoting of an n x n band matrix in LINPACK band
// storage (leading dimension lda >= 2 ml + mu + 1, column-major, 1-based
// pivots); *info is 0 or the last column with a zero pivot.  dgbsl solves
// A x = b with those factors.
void dgbfa(double* abd, int lda, int n, int ml, int mu, int* ipvt, int* info);
void dgbsl(const double* abd, int lda, int n, int ml, int mu, const int* ipvt, double* b);
}

// Linearisation of an explicit model around (t, y) into the state-space
// matrices A, B, C, D of the current linear-analysis selection, by central
// differences on the model's function evaluator improved by Richardson
// extrapolation over five step sizes; and the Jacobian file it writes.
#pragma once

#include <cstdio>

#include "runtime/zelsystem.h"

struct SparseMatrix;

// The selection, the perturbation of a control that the model computes
// itself (PINDEX, PERTURB, PERTURB_SIGN) and the kept matrices are those of
// the system at hand, in its study (linalg/la_state.h).
extern "C" {
// 1 with the four matrices (each null when a dimension is 0; the caller frees
// them with FreeSparseMatrix), or 0 with none.  States, the variable array and
// the outputs are left as they were on entry.  A second call at the same
// point (time, states, inputs, discrete states, parameters, variable array
// and selection all unchanged, and no LForgetLinearization since) hands out
// copies of the matrices of the first.
int LDoLinearAnalysisOnDemand(ZELSystem* sys, int n, double t, double* y, SparseMatrix** A, SparseMatrix** B,
                              SparseMatrix** C, SparseMatrix** D);
// Drops the matrices that the current system keeps for reuse (an event or a
// parameter change that the kept point cannot show).
void LForgetLinearization(void);

// Writes the next numbered Jacobian file of the run.
void LDoLinearAnalysis(ZELSystem* sys, int n, double t, double* y);

int LComputeA(ZELSystem* sys, int n, int nf, double t, double* y, SparseMatrix* A);
int LComputeB(ZELSystem* sys, int n, int nf, int nc, double t, double* y, SparseMatrix* B);
int LComputeC(ZELSystem* sys, int n, int no, int nf, double t, double* y, SparseMatrix* C);
int LComputeD(ZELSystem* sys, int n, int no, int nc, double t, double* y, SparseMatrix* D);

void LPerturbIfNecessary(ZELSystem* sys, int* flag);

// Work storage of one matrix: plus and minus derivative arrays of n doubles
// (made when `create` is not 0; minus only when asked for), five estimate
// arrays of r doubles, and a result column of max(n, r) doubles when asked for.
int CreateLAStorage(double** plus, double** minus, double** estimates, double** result, int create, int r, int n);
void FreeLAStorage(double* plus, double* minus, double** estimates, double* result);

int AllZeros(int m, const double* v);
void ImproveAccuracy(double** estimates, int m, int k, double q, double* result);
void ApplyRichardson(double* triangle, int k, double factor, double ratio);

void WriteMatrix(FILE* f, const SparseMatrix* a);
void WriteFreeStateValues(FILE* f, int n, int nf, const double* y);
void LFinishLinearization(FILE* f, SparseMatrix* A, SparseMatrix* B, SparseMatrix* C, SparseMatrix* D);

// Test support: the next k work-storage allocations of the linearisation
// succeed and the ones after fail (k < 0: never fail).
void LAFailAllocationsAfter(int k);
}

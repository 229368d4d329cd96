// Linearisation of implicit (DAE) models G(t, y, y') = 0 into the six
// perturbation matrices of E x' = A x + B u, w = C x + D u + F x' (E is minus
// dG/dy'), by central differences with Richardson extrapolation; the accurate
// iteration matrix of the DAE integrator and the matrices of its initial-state
// search; the reduction to explicit form; the linearisation files of implicit
// runs.
#pragma once

#include <cstdio>

#include "linalg/la_state.h"
#include "runtime/zelsystem.h"

struct SparseMatrix;

extern "C" {
// Each returns 1, or 0 when its work storage cannot be made (the matrix is
// then untouched).  y and y' are changed during the call and restored.
int DComputeE(ZELSystem* sys, int neq, int nrows, double t, double* y, double* yp, int all, SparseMatrix* E);
int DComputeA(ZELSystem* sys, int neq, int nrows, double t, double* y, double* yp, int all, SparseMatrix* A);
int DComputeB(ZELSystem* sys, int neq, int nfree, int ncontrol, double t, double* y, double* yp, SparseMatrix* B);
int DComputeC(ZELSystem* sys, int neq, int nobserver, int nfree, double t, double* y, double* yp, SparseMatrix* C);
int DComputeD(ZELSystem* sys, int neq, int nobserver, int ncontrol, double t, double* y, double* yp,
              SparseMatrix* D);
int DComputeF(ZELSystem* sys, int neq, int nobserver, int nfree, double t, double* y, double* yp, SparseMatrix* F);

void ComputeDerive(ZELSystem* sys, double* y, double* yp, double t, double* delta);
void DPerturbIfNecessary(ZELSystem* sys, int* flag);

// J receives the LU factors of dG/dy + cj dG/dy' (dense: dgefa layout; sparse:
// SparseLU's); info is the factorisation's result.
void ComputeAccurateJac(ZELSystem* sys, SparseMatrix* J, double t, int neq, double cj, double* y, double* yp,
                        int* info);
// E = -dG/dy', A = -dG/dy over all states, then J is assembled from them by
// the stabilising assembly the integrators attached to the study (the least
// form below until then).  0, or -1 when E or A could not be computed; E and A
// always stay with the caller.
int NewDDoLinearAnalysis(ZELSystem* sys, int neq, double t, double* y, double* yp, int* modes, double h,
                         double* factor, SparseMatrix* J, SparseMatrix* E, SparseMatrix* A);
// Least form of the stabilising assembly until the integrators attach theirs:
// J emptied, then column j taken from E when modes[j] is 0, else from A.
void LeastAssembleStabilizingMatrix(int n, int* modes, double h, double* factor, SparseMatrix* J, SparseMatrix* E,
                                    SparseMatrix* A);

// Reduction of E x' = A x + B u to explicit form (1, or 0 with the messages).
int AttemptReduction(int* index, SparseMatrix* E, SparseMatrix* A, SparseMatrix* B, SparseMatrix* C,
                     SparseMatrix* D, SparseMatrix* F, SparseMatrix** B1, SparseMatrix** B2, SparseMatrix** B3,
                     SparseMatrix** D1, SparseMatrix** D2, SparseMatrix** D3);
int AttemptSparseReduction(int* index, SparseMatrix* E, SparseMatrix* A, SparseMatrix* B, SparseMatrix* C,
                           SparseMatrix* D, SparseMatrix* F, SparseMatrix** B1, SparseMatrix** B2, SparseMatrix** B3,
                           SparseMatrix** D1, SparseMatrix** D2, SparseMatrix** D3);
void ReconstructCandD(SparseMatrix* A, SparseMatrix* B, SparseMatrix* B1, SparseMatrix* B2, SparseMatrix* B3,
                      SparseMatrix* C, SparseMatrix* D, SparseMatrix* D1, SparseMatrix* D2, SparseMatrix* D3,
                      SparseMatrix* F);
void SparseReconstructCandD(SparseMatrix* A, SparseMatrix* B, SparseMatrix* B1, SparseMatrix* B2, SparseMatrix* B3,
                            SparseMatrix* C, SparseMatrix* D, SparseMatrix* D1, SparseMatrix* D2, SparseMatrix* D3,
                            SparseMatrix* F);
int GetColumnNumber(int value, int n, const int* perm);
void InterchangeRows(double* scratch, SparseMatrix* M, int rows, int cols, const int* perm);
void SparseInterchangeRows(SparseMatrix* E, SparseMatrix* M);
void DoSparseFullPivoting(int i, double* max, SparseMatrix* E, SparseMatrix* A, SparseMatrix* B, SparseMatrix* B1,
                          SparseMatrix* B2, SparseMatrix* B3);
void MoveSparseColumn(int i, int* allzero, SparseMatrix* source, double factor, int sourceCol, SparseMatrix* target,
                      int targetCol);
void SparseReconstruct(SparseMatrix* E, SparseMatrix* T);

// Rank and reciprocal condition estimate of a square sparse matrix.
int SparseGetRank(SparseMatrix* M);
void SparseLUCond(SparseMatrix* M, double* rcond, double* z, int* info);

// Linearisation runs of implicit models.
void DDoLinearAnalysis(ZELSystem* sys, int neq, double t, double* y, double* yp);
int DDoLinearAnalysisOnDemand(ZELSystem* sys, int neq, double t, double* y, double* yp, SparseMatrix** A,
                              SparseMatrix** B, SparseMatrix** C, SparseMatrix** D);
void DFinishLinearization(FILE* file, const char* path, SparseMatrix* E, double t, SparseMatrix* A, SparseMatrix* B,
                          SparseMatrix* B1, SparseMatrix* B2, SparseMatrix* B3, SparseMatrix* C, SparseMatrix* D,
                          SparseMatrix* D1, SparseMatrix* D2, SparseMatrix* D3, SparseMatrix* F);
}

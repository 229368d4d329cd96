// Optional row and column equilibration of an iteration matrix before its LU
// factorisation (scale factors and scaling decision as in LAPACK's DGEEQU and
// DLAQGE), for the dense and the sparse form of the runtime matrix, behind a
// process-wide switch that is off at load.
#pragma once

struct SparseMatrix;

extern "C" {
void SetMatrixEquilibration(int on);
int is_matrix_equilibration(void);
int VectorScaling(int n, double* v, const double* s);

void zel_dgeequ(int m, int n, const double* a, double* r, double* c, double* rowcnd, double* colcnd,
                double* amax, int* info);
void zel_dlaqge(int m, int n, double* a, const double* r, const double* c, double rowcnd, double colcnd,
                double amax, char* equed);
void sparse_dgeequ(const SparseMatrix* a, double* r, double* c, double* rowcnd, double* colcnd, double* amax,
                   int* info);
void sparse_dlaqge(SparseMatrix* a, const double* r, const double* c, double rowcnd, double colcnd, double amax,
                   char* equed);

int EquilibrateDenseMatrix(SparseMatrix* a);
int EquilibrateSparseMatrix(SparseMatrix* a);
}

// Dense LU factorisation with partial pivoting, solve and reciprocal
// condition estimate (LINPACK layout, leading dimension = order), a one-call
// small system solver and the machine epsilon.  Matrices are column-major;
// pivot vectors hold 1-based row numbers.
#pragma once

extern "C" {
void dgefa(double* a, int* n, int* ipvt, int* info);
void dgesl(double* a, int* n, int* ipvt, double* b);
void dgeco(double* a, int n, int* ipvt, double* rcond, double* z, int* info);
double d1mach(void);
int matsol_(int* n, double* a, double* b, double* x);
}

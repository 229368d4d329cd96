// Sparse-matrix kernels in compressed sparse row storage, the dual-threshold
// incomplete LU factorisations ILUT and ILUTP with their triangular solve, and
// breadth-first level-set orderings of a matrix graph.
//
// Conventions of every routine here: C linkage, every argument (scalars
// included) passed by address, 32-bit signed integers, IEEE doubles, and every
// stored index (row pointer, column index, permutation entry, node label)
// counting from 1.  Nothing allocates, prints or keeps state between calls;
// work arrays come from the caller.  Only the failures named at each routine
// are detected (code argument ierr, 0 = success); everything else is the
// caller's obligation (indices in range, no repeated column within a row,
// valid permutations, output arrays large enough).
#pragma once

#include <cstdint>

extern "C" {

// ---- Conversions between storage schemes ---------------------------------

// COO (a, ir, jc; nnz triples) to CSR (ao, jao, iao), stable counting sort by
// row; duplicate pairs stay separate entries.
void coocsr_(const int32_t* nrow, const int32_t* nnz, const double* a, const int32_t* ir,
             const int32_t* jc, double* ao, int32_t* jao, int32_t* iao);
// COO to CSR in place: ia holds row indices on entry (max(nnz, n+1) entries),
// row pointers on return.  Values move only when job = 1.  iwk: n+1 entries.
void coicsr_(const int32_t* n, const int32_t* nnz, const int32_t* job, double* a, int32_t* ja,
             int32_t* ia, int32_t* iwk);
// CSR to COO.  job 1: ir only; 2: ir and jc; otherwise ir, jc and ao.
// ierr = 1 when the entry count exceeds nzmax (only nnz is written then).
void csrcoo_(const int32_t* nrow, const int32_t* job, const int32_t* nzmax, const double* a,
             const int32_t* ja, const int32_t* ia, int32_t* nnz, double* ao, int32_t* ir,
             int32_t* jc, int32_t* ierr);
// Transpose (CSR of the transpose, i.e. CSC of A); output starts at ipos.
void csrcsc2_(const int32_t* n, const int32_t* ncol, const int32_t* job, const int32_t* ipos,
              const double* a, const int32_t* ja, const int32_t* ia, double* ao, int32_t* jao,
              int32_t* iao);
void csrcsc_(const int32_t* n, const int32_t* job, const int32_t* ipos, const double* a,
             const int32_t* ja, const int32_t* ia, double* ao, int32_t* jao, int32_t* iao);
// CSR to dense column-major (leading dimension ndns); ierr = row of the first
// entry whose column exceeds ncol.
void csrdns_(const int32_t* nrow, const int32_t* ncol, const double* a, const int32_t* ja,
             const int32_t* ia, double* dns, const int32_t* ndns, int32_t* ierr);
// CSR to LINPACK band storage; ierr -1 (lowd outside 0..nabd) or -2 (band
// wider than lowd).
void csrbnd_(const int32_t* n, const double* a, const int32_t* ja, const int32_t* ia,
             const int32_t* job, double* abd, const int32_t* nabd, int32_t* lowd, int32_t* ml,
             int32_t* mu, int32_t* ierr);
// CSR to diagonal storage, the remainder optionally kept in CSR (job = 10x+y).
void csrdia_(const int32_t* n, int32_t* idiag, const int32_t* job, const double* a,
             const int32_t* ja, const int32_t* ia, const int32_t* ndiag, double* diag,
             int32_t* ioff, double* ao, int32_t* jao, int32_t* iao, int32_t* ind);
void atob_(const int32_t* n, const double* a, const int32_t* ja, const int32_t* ia, double* b,
           int32_t* jb, int32_t* ib);

// ---- Permutations -----------------------------------------------------------

void rperm_(const int32_t* nrow, const double* a, const int32_t* ja, const int32_t* ia,
            double* ao, int32_t* jao, int32_t* iao, const int32_t* perm, const int32_t* job);
void cperm_(const int32_t* nrow, const double* a, const int32_t* ja, const int32_t* ia,
            double* ao, int32_t* jao, int32_t* iao, const int32_t* perm, const int32_t* job);
void dperm_(const int32_t* nrow, const double* a, const int32_t* ja, const int32_t* ia,
            double* ao, int32_t* jao, int32_t* iao, const int32_t* perm, const int32_t* qperm,
            const int32_t* job);
// In-place x(perm(j)) := old x(j); perm is the same on return.
void dvperm_(const int32_t* n, double* x, int32_t* perm);
void ivperm_(const int32_t* n, int32_t* ix, int32_t* perm);

// ---- Products, sums, queries, norms and scaling ----------------------------

void amux_(const int32_t* n, const double* x, double* y, const double* a, const int32_t* ja,
           const int32_t* ia);
void amudia_(const int32_t* nrow, const int32_t* job, const double* a, const int32_t* ja,
             const int32_t* ia, const double* diag, double* b, int32_t* jb, int32_t* ib);
void diamua_(const int32_t* nrow, const int32_t* job, const double* a, const int32_t* ja,
             const int32_t* ia, const double* diag, double* b, int32_t* jb, int32_t* ib);
void aplb_(const int32_t* nrow, const int32_t* ncol, const int32_t* job, const double* a,
           const int32_t* ja, const int32_t* ia, const double* b, const int32_t* jb,
           const int32_t* ib, double* c, int32_t* jc, int32_t* ic, const int32_t* nzmax,
           int32_t* iw, int32_t* ierr);
void aplb1_(const int32_t* nrow, const int32_t* ncol, const int32_t* job, const double* a,
            const int32_t* ja, const int32_t* ia, const double* b, const int32_t* jb,
            const int32_t* ib, double* c, int32_t* jc, int32_t* ic, const int32_t* nzmax,
            int32_t* ierr);
void aplsb_(const int32_t* nrow, const int32_t* ncol, const double* a, const int32_t* ja,
            const int32_t* ia, const double* s, const double* b, const int32_t* jb,
            const int32_t* ib, double* c, int32_t* jc, int32_t* ic, const int32_t* nzmax,
            int32_t* ierr);
void aplsca_(const int32_t* nrow, double* a, int32_t* ja, int32_t* ia, const double* scal,
             int32_t* iw);
void diapos_(const int32_t* n, const int32_t* ja, const int32_t* ia, int32_t* idiag);
void getbwd_(const int32_t* n, const double* a, const int32_t* ja, const int32_t* ia,
             int32_t* ml, int32_t* mu);
void infdia_(const int32_t* n, const int32_t* ja, const int32_t* ia, int32_t* ind,
             int32_t* idiag);
void rnrms_(const int32_t* nrow, const int32_t* nrm, const double* a, const int32_t* ja,
            const int32_t* ia, double* diag);
// Row scaling B = D A, D the reciprocal row norms; ierr = first row of norm 0.
void roscal_(const int32_t* nrow, const int32_t* job, const int32_t* nrm, const double* a,
             const int32_t* ja, const int32_t* ia, double* diag, double* b, int32_t* jb,
             int32_t* ib, int32_t* ierr);

// ---- Incomplete factorisations and triangular solve ------------------------

// Factors in the modified sparse row layout: alu(i) = 1 / pivot, jlu(1..n+1)
// row pointers (jlu(1) = n+2), L of row i at jlu(i)..ju(i)-1, U at
// ju(i)..jlu(i+1)-1.  w: n+1 reals, jw: 2n integers.  ierr 0, -1 .. -5.
void ilut_(const int32_t* n, const double* a, const int32_t* ja, const int32_t* ia,
           const int32_t* lfil, const double* droptol, double* alu, int32_t* jlu, int32_t* ju,
           const int32_t* iwk, double* w, int32_t* jw, int32_t* ierr);
// As ilut_ with column pivoting; iperm: 2n integers.  On success ja is
// renumbered to the new columns.
void ilutp_(const int32_t* n, const double* a, int32_t* ja, const int32_t* ia,
            const int32_t* lfil, const double* droptol, const double* permtol,
            const int32_t* mbloc, double* alu, int32_t* jlu, int32_t* ju, const int32_t* iwk,
            double* w, int32_t* jw, int32_t* iperm, int32_t* ierr);
void qsplit_(double* a, int32_t* ind, const int32_t* n, const int32_t* ncut);
void lusol_(const int32_t* n, const double* y, double* x, const double* alu, const int32_t* jlu,
            const int32_t* ju);

// ---- Level-set reordering ---------------------------------------------------

void bfs_(const int32_t* n, const int32_t* ja, const int32_t* ia, const int32_t* nfirst,
          const int32_t* iperm, int32_t* mask, const int32_t* maskval, int32_t* riord,
          int32_t* levels, int32_t* nlev);
void add_lvst__(int32_t* istart, int32_t* iend, const int32_t* nlev, int32_t* riord,
                const int32_t* ja, const int32_t* ia, int32_t* mask, const int32_t* maskval);
void rversp_(const int32_t* n, int32_t* riord);
int32_t maskdeg_(const int32_t* ja, const int32_t* ia, const int32_t* nod, const int32_t* mask,
                 const int32_t* maskval);
void perphn_(const int32_t* n, const int32_t* ja, const int32_t* ia, int32_t* init,
             int32_t* mask, const int32_t* maskval, int32_t* nlev, int32_t* riord,
             int32_t* levels);
void stripes_(const int32_t* nlev, const int32_t* riord, const int32_t* levels, const int32_t* ip,
              int32_t* map, int32_t* mapptr, int32_t* ndom);
void dblstr_(const int32_t* n, const int32_t* ja, const int32_t* ia, const int32_t* ip1,
             const int32_t* ip2, int32_t* nfirst, int32_t* riord, int32_t* ndom, int32_t* map,
             int32_t* mapptr, int32_t* mask, int32_t* levels, int32_t* iwk);

}  // extern "C"

// Response surfaces: polynomial models of one or more responses in n inputs
// (factors), read from a text file and held by handle in a process-wide table.
//
// Two forms exist.  Types 0, 1 and 2 (first order, first order mixed, second
// order; -1 when the file names no type) are a quadratic form u'Qu in the
// vector u = (1, x1, ..., xn).  A type p >= 3 is the full polynomial of order
// p: one coefficient per monomial of degree up to p, the monomials being the
// products of p factors taken from (1, x1, ..., xn) with non-decreasing
// indices, in lexicographic order of their index sequences (n = 2, p = 3:
// 1, x1, x2, x1^2, x1 x2, x2^2, x1^3, x1^2 x2, x1 x2^2, x2^3).
//
// Every entry takes its arguments by address.  Responses are 1-based, or -1
// for all of them; factors (directions) are 1-based.
#pragma once

#include <cstdint>

extern "C" {
// Coefficient blocks as rsmread_ makes them and rsminit_ takes them:
// blocks[r][row][column], one block per response, R rows of W numbers
// (quadratic form: R = W = n + 1; order p: R monomials, W = 1).  A block made
// by rsmread_ keeps its rows in one array: blocks[r][0] owns the numbers.
//
// rsmread_: factor, response and unused-input lists are made only when their
// address is given; the unused-input lists end with a null entry.  Result 1,
// or 0 after a message (every output none).
int32_t rsmread_(const char* name, int32_t* n, int32_t* m, char*** factorNames, char*** responseNames,
                 double**** blocks, char*** unusedNames, char*** unusedValues, int32_t* type);
// Releases blocks made by rsmread_ (m of them; any may be none).
void rsmfreelist_(int32_t* type, int32_t* n, int32_t* m, double*** blocks);
// Releases a name list made by rsmread_ (count entries, or up to the null
// entry when count is negative).
void rsmfreenames(char** names, int32_t count);

int32_t rsminit_(int32_t* type, int32_t* n, int32_t* m, double*** blocks, char** factorNames,
                 char** responseNames);
int32_t rsmeval_(int32_t* h, int32_t* r, double* x, double* out);
int32_t rsmevald_(int32_t* h, int32_t* r, int32_t* k, double* x, double* out);
// kl: the pair (k, l).
int32_t rsmevald2_(int32_t* h, int32_t* r, int32_t* kl, double* x, double* out);
// Gradient: n values per response, response after response.
int32_t rsmevalalld_(int32_t* h, int32_t* r, double* x, double* out);
// Upper triangle of the second-derivative matrix by rows, n(n+1)/2 values per
// response.
int32_t rsmevalalld2_(int32_t* h, int32_t* r, double* x, double* out);
void rsmfree_(int32_t* h);
void FreeAllRSM(void);

// Monomials of degree up to p in n inputs, less one (the constant); -1 when
// the count does not fit an int32.
int32_t rsmGetNewInputDim(int32_t n, int32_t p);
}

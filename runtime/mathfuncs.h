// Discontinuity-aware math functions and small numeric helpers.
//
// The state-keeping members choose their branch afresh when the evaluation
// runs with flag 0 (getofg_() == 0) and store it in the caller's state word;
// otherwise they keep the stored branch and report a would-be switch through
// disloc_, which raises the flag only in a check evaluation (flag 2).
// All arguments are passed by address unless the declaration says otherwise.
#pragma once

#include <cstdint>

extern "C" {
// ---- state-keeping members ----
double dlimit_(double* x, double* lo, double* hi, int32_t* state);
double ulimit_(double* x, double* hi, int32_t* state);
double llimit_(double* x, double* lo, int32_t* state);
double absdis_(double* x, int32_t* state);
void signch_(double* x, int32_t* state);
int32_t detectrise_(double* x, int32_t* state);
double quantz_(double* x, double* q, int32_t* level);
double lsqrtadh_(double* x, double* xcrit, int32_t* state, int32_t* enable);
double lsqrta_(double* x, double* xcrit, int32_t* state);
double modulodh_(double* x, double* offset, double* lo, double* hi, double* count, int32_t* enable);
double modulo_(double* x, double* offset, double* lo, double* hi, double* count);

// ---- smooth members (no state, nothing reported) ----
int32_t zelsmooth_(double* x1, double* x2, double* y1, double* y2, double* x, double* out);
double smooth_(double* y1, double* y2, double* x, double* x1, double* x2);
double polysmooth_(double* y1, double* y2, double* x, double* x1, double* x2);
double polysmooth1_(double* y1, double* y2, double* x, double* x1, double* x2);
double sabs_(double* x, double* w);
double sulimit_(double* x, double* hi, double* w);
double sllimit_(double* x, double* lo, double* w);
double slimit_(double* x, double* lo, double* hi, double* w);

// ---- numeric routines ----
double zelround_(double* x);
double zel_pow_ddi(double* x, int32_t* n);
double zel_pow_dd(double* x, double* y);
double GetMachEps(void);
int32_t veryclose(double a, double b, int32_t n);                 // by value
int32_t floatsame(const double* x, const double* y, const int32_t* mask, int32_t* n);
int32_t sametotol(const double* x, const double* y, const int32_t* mask, int32_t* n);
double DoSubtraction(double a, double b);                          // by value
int32_t BadNum(double x);                                          // by value
int32_t ContainsBadNum(int32_t* n, const double* v);
}

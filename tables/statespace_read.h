// Readers of linear models x' = A x + B u, y = C x + D u: state-space
// description files and Jacobian (linearisation) files.  Both hand back the
// counts and fresh malloc'ed arrays (A n*n, B n*m, C p*n, D p*m, the state
// vector n or none) holding the numbers in the order of the file; the caller
// frees them.  Result 1, or 0 after a message with every array none.
#pragma once

#include <cstdint>

extern "C" {
int32_t zelreadssp_(const char* name, int32_t* n, int32_t* m, int32_t* p, double** A, double** B, double** C,
                    double** D, double** x);
int32_t zelreadjac_(const char* name, int32_t* n, int32_t* m, int32_t* p, double** A, double** B, double** C,
                    double** D, double** x);
}

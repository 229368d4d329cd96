#include "linalg/firststep.h"

namespace {
int FIRST_CALL_OF_STEP = 0;  // process-wide; 1 only during a step's first evaluation
}

extern "C" {
void SetFirstCallOfStep(void) { FIRST_CALL_OF_STEP = 1; }
void ClearFirstCallOfStep(void) { FIRST_CALL_OF_STEP = 0; }
int firstcallofstep_(void) { return FIRST_CALL_OF_STEP; }

// |a| with the sign of b, where neither -0.0 nor NaN counts as below zero:
// x = a when a >= 0 (so -0.0 stays -0.0), else -a; then x when b >= 0, else -x.
double zel_d_sign(const double* a, const double* b) {
    const double x = *a >= 0.0 ? *a : -*a;
    return *b >= 0.0 ? x : -x;
}
}

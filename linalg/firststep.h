// The first-call-of-step mark that integrators raise around the first model
// evaluation of each step, and the sign-transfer function.
#pragma once

extern "C" {
void SetFirstCallOfStep(void);
void ClearFirstCallOfStep(void);
int firstcallofstep_(void);
double zel_d_sign(const double* a, const double* b);
}

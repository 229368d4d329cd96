// Self-tests of the spinodal assessments: candidates of the R32/R125 test
// mixture at 293 K that must be rejected (not an extremum, or not the first
// or last one) and the true spinodal densities that must be accepted.  Each
// prints one line per candidate to the error stream, SUCCEEDED or FAILED.
#pragma once

extern "C" {
// The number of candidates whose assessment differed from the expected one;
// -1 (after a message) when the test mixture could not be set up.  Needs a
// current system (the medium's messages and spline store belong to it).
int test_vapor_spinodal_assessment(void);
int test_liquid_spinodal_assessment(void);
}

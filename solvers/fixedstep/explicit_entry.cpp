// Least forms of the explicit driver's stepping entries (see explicit_entry.h).
#include "solvers/fixedstep/explicit_entry.h"

extern "C" {

int32_t IntegrateInit(ZELSystem*, double, double) { return 0; }

// No solver member is ever made, so there is nothing to advance.
int32_t IntegrateStep(ZELSystem*, double, double) { return 0; }

}  // extern "C"

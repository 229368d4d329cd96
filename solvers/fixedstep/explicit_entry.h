// The stepping entries of the variable-step explicit driver that the
// model-control API's stand-alone path calls.  Until the explicit driver's
// family is built, explicit_entry.cpp holds their least forms: no
// variable-step integrator exists, so starting one fails and no solver member
// is ever made.
#pragma once

#include <cstdint>

#include "runtime/zelsystem.h"

extern "C" {
// 1 on success, 0 on failure.
int32_t IntegrateInit(ZELSystem* sys, double tStart, double tEnd);
// Non-zero on success, 0 on failure.
int32_t IntegrateStep(ZELSystem* sys, double tFrom, double tTo);
}

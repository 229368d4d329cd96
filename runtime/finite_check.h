// The first check of a submodel initialiser: a parameter that is not a
// finite number passes every comparison of a range check (each comparison
// with NaN is false), so it is refused before those checks run.
#pragma once

#include <cmath>
#include <cstdio>

#include "runtime/messages.h"

// True, after "\nreal parameter %d is not a finite number.\n" (1-based) on the
// error stream, when one of the n values is not finite.
inline bool ZelRefuseNonFinite(const double* values, int n) {
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(values[k])) {
            zelfprintf(stderr, "\nreal parameter %d is not a finite number.\n", k + 1);
            return true;
        }
    return false;
}

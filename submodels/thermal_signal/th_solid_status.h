// Helpers of the thermal and basic electrical submodels: the closing lines
// they print for a warning or a fatal error of an instance, and the release
// of their pointer-store slots.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "runtime/messages.h"
#include "runtime/zelsystem.h"

// "\nWarning in <type> instance <n>.\n"
inline void SubmodelWarning(const char* type, int instance) {
    zelfprintf(stderr, "\nWarning in %s instance %d.\n", type, instance);
}

// The fatal-error lines, then the fatal stop with status 1.
[[noreturn]] inline void SubmodelFatal(const char* type, int instance) {
    zelfprintf(stderr, "\nFatal error in %s instance %d.\n", type, instance);
    zelfprintf(stderr, "Terminating the program.\n");
    ZelExit(1);
}

// A property status of the registry: 1 the warning line, 2 the fatal stop.
inline void SubmodelPropertyStatus(int status, const char* type, int instance) {
    if (status == 1) SubmodelWarning(type, instance);
    if (status >= 2) SubmodelFatal(type, instance);
}

// Frees the first n pointer-store slots that are set and clears them.
inline void FreePointerSlots(void** ps, int n) {
    for (int k = 0; k < n; ++k) {
        std::free(ps[k]);
        ps[k] = nullptr;
    }
}

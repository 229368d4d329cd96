// The closing lines that the thermal and basic electrical submodels print for
// a warning or a fatal error of an instance.
#pragma once

#include <cstdio>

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

// Argument checks and handle texts shared by the spline tables.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "runtime/handle_table.h"
#include "runtime/messages.h"

// True, after a message naming the routine, when one of the arguments a
// creation routine is about to read is a null pointer.
inline bool RefuseNullArguments(const char* routine, std::initializer_list<const void*> args) {
    for (const void* p : args)
        if (!p) {
            zelfprintf(stderr, "\n\nCall to %s with a null argument.\n", routine);
            return true;
        }
    return false;
}

// The texts of the one-axis spline tables for a refused evaluation (a fatal
// stop) and a refused release (a warning); kind is a string literal.
#define ZEL_SPLINE_USE_MESSAGES(kind)                                                            \
    HandleMessages{"\n\nCall to %s with invalid index %d\nNo " kind " spline with this index has been created.\n", \
                   "\n\nCall to %s with invalid index %d\nThis " kind " spline has been freed.\n",                  \
                   "Terminating program.\n\n", true}
#define ZEL_SPLINE_FREE_MESSAGES(kind)                                                                  \
    HandleMessages{"\n\nWarning.\n\nCall to %s with invalid index %d\nNo " kind                         \
                   " spline with this index has been created.\n",                                       \
                   "\n\nWarning.\n\nCall to %s with index %d\nThis " kind " spline has already been freed.\n", \
                   "Non-fatal error.\n\n", false}

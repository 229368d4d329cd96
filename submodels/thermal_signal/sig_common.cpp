/*
 * Writes fatal-stop, warning and range messages for the signal blocks to the error stream, and
 * turns an option held in a double back into an integer.
 */
#include "submodels/thermal_signal/sig_common.h"

#include <climits>
#include <cstdio>

#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace zelsig {

void FatalStop(const char* type, int32_t inst) {
    zelfprintf(stderr, "\nFatal error in %s instance %d.\n", type, inst);
    zelfprintf(stderr, "Terminating the program.\n");
    ZelExit(1);
}

void Warning(const char* type, int32_t inst) { zelfprintf(stderr, "\nWarning in %s instance %d.\n", type, inst); }

bool OutOfRange(int32_t v, int32_t lo, int32_t hi, const char* name) {
    if (v >= lo && v <= hi) return false;
    zelfprintf(stderr, "\n%s must be in range [%d..%d].\n", name, lo, hi);
    return true;
}

int32_t OptionFromLinked(double v) {
    // NaN fails both comparisons and so gives INT32_MIN; within range, 2.9 gives 2 and -1.5 gives
    // -1.
    if (!(v > -1e9 && v < 1e9)) return INT32_MIN;   // NaN and values beyond any option
    return static_cast<int32_t>(v);
}

}  // namespace zelsig

// Stand-ins for the Krylov method's routines until that method is built:
// reaching one stops the run.
#include <cstdio>

#include "runtime/messages.h"
#include "solvers/daskr/daskr_krylov.h"

namespace {
// Prints which routine was reached and ends the process through ZelExit with status 1; being
// noreturn, the routines below need no return path or result.
[[noreturn]] void NotBuilt(const char* routine) {
    zelfprintf(stderr, "\n\nThe Krylov method of DASKR is not available (%s).\n\n", routine);
    ZelExit(1);
}
}  // namespace

extern "C" {
// Takes the full argument list so callers link against it, ignores every argument and never
// returns to the caller.
void dnedk_(ZELSystem*, double*, double*, double*, int*, DaskrRoutine, DaskrRoutine, double*, double*, int*, int*,
            double*, int*, double*, double*, double*, double*, double*, double*, int*, double*, double*, double*,
            double*, double*, double*, double*, double*, double*, int*, int*, int*, int*, int*, int*, int*) {
    NotBuilt("dnedk_");
}
// As with dnedk_, any call ends the run, naming ddasik_ in the message.
void ddasik_(ZELSystem*, double*, double*, double*, int*, int*, int*, DaskrRoutine, DaskrRoutine, double*, double*,
             double*, int*, double*, int*, double*, double*, double*, double*, double*, double*, double*, int*,
             double*, double*, double*, double*, double*, double*, double*, double*, int*, int*, int*, int*) {
    NotBuilt("ddasik_");
}
}

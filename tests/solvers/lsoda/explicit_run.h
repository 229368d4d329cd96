// An explicit run of a test problem through the driver, with the options a
// stand-alone run sets: start 0, the given final time and print interval,
// mixed tolerance 1e-6, a dynamic run.
#pragma once

#include <utility>

#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "solvers/common/harness.h"
#include "solvers/lsoda/explicit_driver.h"

namespace zelsolve {

struct ExplicitRun {
    ExplicitRun(Problem p, double tfinal, double print) : s(std::move(p)) {
        SimOptions* o = s.sys->simOptions;
        o->startTime = 0.0;
        o->finalTime = tfinal;
        o->printInterval = print;
        o->maxStep = 1e30;
        o->tolerance = 1e-6;
        o->errorType = 0;
        s.sys->firstCall = 1;
        ValidateRuntype(8);
    }
    int Init() { return IntegrateInit(s.sys, 0.0, 0.0); }
    SolverSystem s;
};

}  // namespace zelsolve

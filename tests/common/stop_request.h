// A stop asked for from inside an evaluation, as the model asks for one (the
// system's stop request) or as a coupling master that stopped before its end
// notifies it, at the first evaluation past a given time.  Shared by the
// drivers' stop tests.
#pragma once

#include "runtime/pacing.h"
#include "runtime/zelsystem.h"

namespace zeltest {

enum class StopBy { Model, Master };

struct StopWatch {
    StopBy by = StopBy::Model;
    bool requested = false;
    double at = 0.0;  // the time of the evaluation that asked
    long after = 0;   // evaluations after the request
};

// Called by an evaluation at time t: asks for the stop at the first
// evaluation past `when` and counts the evaluations after it.
inline void AskForStopPast(StopWatch& w, double when, double t, ZELSystem* sys) {
    if (w.requested) {
        ++w.after;
    } else if (t > when) {
        w.requested = true;
        w.at = t;
        if (w.by == StopBy::Model) {
            sys->runInterrupt = 1;
        } else {
            SetCfdDpModelType(2);
            notifyDpMasterStoppedBeforeEndTime(t);
        }
    }
}

}  // namespace zeltest

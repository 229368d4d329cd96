// y' = 1 from 0 until an event at 3.5, after which the slope is 3: closed
// form y = t, then 3.5 + 3 (t - 3.5).  The event is a time event at 3.5 or a
// state event at y = 3.5; the branch is chosen by the accepting evaluations
// (flag 0), the checks (flag 2) report the event while the old branch holds.
// Optionally the model (or a coupling master) asks for a stop at the first
// evaluation past a given time (tests/common/stop_request.h).
#pragma once

#include <memory>
#include <string>

#include "runtime/discontinuity.h"
#include "solvers/common/problems.h"
#include "tests/common/stop_request.h"

namespace zelsolve {

enum class EventKind { Time, State };

constexpr double kSlopeChangeAt = 3.5;

inline double SlopeChangeExact(double t) {
    return t < kSlopeChangeAt ? t : kSlopeChangeAt + 3.0 * (t - kSlopeChangeAt);
}

inline std::string EventKindName(EventKind k) { return k == EventKind::Time ? "TimeEvent" : "StateEvent"; }

// `stop` null: no stop is asked for.  `at`: the event's time (or value of y).
inline Problem SlopeChange(EventKind kind, double stopPast, std::shared_ptr<zeltest::StopWatch> stop,
                           double at = kSlopeChangeAt) {
    Problem p;
    p.name = "slope-change";
    p.n = 1;
    p.y0 = {0.0};
    auto after = std::make_shared<bool>(false);
    p.rhs = [kind, stopPast, stop, after, at](double t, double* y, double* f, int* flag) {
        if (stop) zeltest::AskForStopPast(*stop, stopPast, t, GetGlobalSystem());
        const bool crossed = kind == EventKind::Time ? t >= at : y[0] >= at;
        if (flag && *flag == 0) *after = crossed;
        if (flag && *flag == 2 && !*after) {
            if (kind == EventKind::Time) {
                double te = at;
                distim_(&te);
            } else if (crossed) {
                int32_t changed = 1;
                disloc_(&changed);
            }
        }
        f[0] = *after ? 3.0 : 1.0;
    };
    p.exact = [at](double t, double* y) { y[0] = t < at ? t : at + 3.0 * (t - at); };
    return p;
}

}  // namespace zelsolve

// y' = 1 in three unknowns (DASKR needs more than two) whose slope becomes 3
// at an event at `at`, reported as a time event (distim_) or as a state event
// (disloc_ when y reaches `at`), with a stop asked for at the first evaluation
// past a given time.  Closed form: y = t up to the event, then
// at + 3 (t - at).  The branch is chosen by the evaluations with flag 0 (the
// start and every restart), as a generated model chooses it.
#pragma once

#include <memory>

#include "runtime/discontinuity.h"
#include "solvers/common/problems.h"
#include "tests/common/stop_request.h"

namespace zelimplicit {

enum class Event { None, Time, State };

inline const char* EventName(Event e) {
    return e == Event::None ? "NoEvent" : e == Event::Time ? "TimeEvent" : "StateEvent";
}

// The closed form at t (every unknown alike).
inline double SlopeChangeExact(Event e, double at, double t) {
    return e == Event::None || t <= at ? t : at + 3.0 * (t - at);
}

// The evaluation-flag cells as a generated model's evaluation sets them:
// both hold the flag it was entered with (1 without a cell), at the step's
// time; a check (entered with 2 or less) that raised an event hands the
// event's flag back in the caller's cell.
struct ModelFlags {
    int32_t* oldFlag = nullptr;
    int32_t* newFlag = nullptr;
    int entry;
    ModelFlags(double t, const int* flag) : entry(flag ? *flag : 1) {
        GetFlagAddresses(&oldFlag, &newFlag);
        if (oldFlag && newFlag) *oldFlag = *newFlag = entry;
        SetTimeAtThisStep(t);
    }
    void HandBack(int* flag) const {
        if (flag && entry <= 2 && newFlag && *newFlag > 2) *flag = *newFlag;
    }
};

inline zelsolve::Problem SlopeChangeAt(Event e, double at, double stopPast, std::shared_ptr<zeltest::StopWatch> w) {
    zelsolve::Problem p;
    p.name = "slope-change";
    p.n = 3;
    p.y0 = {0.0, 0.0, 0.0};
    p.yp0 = {1.0, 1.0, 1.0};
    p.algebraic = {0, 0, 0};
    auto after = std::make_shared<bool>(false);
    // The solvers evaluate the residual directly: the flag cells are set and
    // read back here, as the generated model's evaluation does.
    p.rhs = [e, at, stopPast, w, after](double t, double* y, double* f, int* flag) {
        const ModelFlags flags(t, flag);
        const int entry = flags.entry;
        if (w) zeltest::AskForStopPast(*w, stopPast, t, GetGlobalSystem());
        if (entry == 0) *after = e == Event::Time ? t >= at : e == Event::State && y[0] >= at;
        if (entry == 2 && !*after) {
            if (e == Event::Time) {
                double te = at;
                distim_(&te);
            } else if (e == Event::State && y[0] >= at) {
                int32_t changed = 1;
                disloc_(&changed);
            }
        }
        const double slope = *after ? 3.0 : 1.0;
        f[0] = f[1] = f[2] = slope;
        flags.HandBack(flag);
    };
    p.exact = [e, at](double t, double* y) { y[0] = y[1] = y[2] = SlopeChangeExact(e, at, t); };
    return p;
}

}  // namespace zelimplicit

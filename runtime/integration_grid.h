// What every integrator and integration driver shares: the one test for a
// stop of the integration, and the grid of output times that a driver keeps
// across its calls.
#pragma once

#include <cfloat>
#include <cmath>

#include "runtime/pacing.h"
#include "runtime/zelsystem.h"

// The integration stops on the system's own stop request, or when this model
// is a coupling slave whose master stopped before its end time.  The drivers'
// loops and the integrators' failure paths all ask this one test.
inline bool IntegrationStopRequested(const ZELSystem* sys) {
    return (sys && sys->runInterrupt) || isIntegrationStopRequired();
}

// Output times t0 + k * dt taken from the count k, not from a running sum: a
// sum of an interval that is not exactly representable falls ulps away from
// the caller's grid after a few hundred intervals (first at k = 627 for 0.01),
// and a caller stepping on k * dt then meets an output time a few ulps short
// of its target.  The grid starts again where the interval changes or where
// the output time was set from outside (the runtime's state backups, the
// final-time clamp).
// A plain record (zeroed with the work records that hold it).
struct OutputGrid {
    double origin;
    double interval;   // 0: no grid yet

    // a and b are the same time on a grid of dt laid from `origin`: within a
    // few ulps of the larger, plus the 10 machine epsilons per unit of
    // elapsed time by which the runtime widens the print interval, and never
    // more than a quarter of the interval.
    static bool SameTime(double a, double b, double origin, double dt) {
        const double ulps = 8.0 * DBL_EPSILON * std::fmax(std::fabs(a), std::fabs(b));
        const double widened = 10.0 * DBL_EPSILON * std::fabs(b - origin);
        return std::fabs(a - b) <= std::fmin(ulps + widened, 0.25 * std::fabs(dt));
    }

    // The output time after tout, dt on.
    double Next(double tout, double dt) {
        if (!(dt > 0.0) || !std::isfinite(dt) || !std::isfinite(tout)) return tout + dt;
        if (dt != interval) {
            interval = dt;
            origin = tout;
            return tout + dt;
        }
        const double k = std::nearbyint((tout - origin) / dt);
        if (!(k >= 0.0) || !SameTime(tout, origin + k * dt, origin, dt)) {
            origin = tout;   // off the grid: a new grid from here
            return tout + dt;
        }
        return origin + (k + 1.0) * dt;
    }

    // The output time tout when the caller's target lies within rounding of
    // it: the output point then falls on the caller's own time and the call
    // ends there instead of a few ulps short of, or beyond, it.
    double Snap(double tout, double target) const {
        return SameTime(target, tout, origin, interval > 0.0 ? interval : std::fabs(tout - origin)) ? target : tout;
    }
};

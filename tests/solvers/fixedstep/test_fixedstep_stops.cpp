// The complete fixed-step run when a stop is asked for: by the model and by
// the coupling master that stopped before its end.
#include <cmath>
#include <memory>
#include <string>

#include "runtime/pacing.h"
#include "runtime/runflags.h"
#include "solvers/common/harness.h"
#include "solvers/fixedstep/fixedstep.h"

namespace {

using zelsolve::Problem;
using zelsolve::SolverSystem;

using zeltest::StopBy;
using zeltest::StopWatch;

// Runge-Kutta 4 and Adams-Bashforth 4 with steps of 0.25 from 0 towards 20,
// communication intervals 1 and 10, a stop asked for at 3.5: the stage (or,
// for Adams-Bashforth, the evaluation after the step) that asks lies in the
// step [3.5, 3.75], so the run ends at 3.75 with y = 3.75 (exact for y' = 1)
// and the time handed back is that time.  The run asked only for the
// system's stop request: it ignored the master's notification and ran on to
// 20 (261 evaluations after it).
TEST(FixedStepIntegrateRun, AStopEndsTheRunAfterTheStepUnderWay) {
    for (int integrator : {2, 1}) {
        for (double interval : {1.0, 10.0}) {
            for (StopBy by : {StopBy::Model, StopBy::Master}) {
                SCOPED_TRACE(std::string(integrator == 1 ? "Adams-Bashforth" : "Runge-Kutta") + " interval " +
                             std::to_string(interval) + (by == StopBy::Model ? " model" : " master"));
                auto w = std::make_shared<StopWatch>();
                w->by = by;
                SolverSystem s(zelsolve::UnitRatesStoppingAt(1, 3.5, w));
                ValidateRuntype(8);
                SetIsUsingFixedSolver((integrator == 1 ? 100 : 200) + 4);
                SetFixedTimeStep(0.25);
                s.sys->commInterval = interval;
                InitFixedStepIntegrate(s.sys);
                double t = 0.0;
                EXPECT_EQ(FixedStepIntegrate(s.sys, 1, &t, 20.0, interval, s.sys->states, s.sys->explicitWork,
                                             integrator, 4, 0.25),
                          1);
                ASSERT_TRUE(w->requested);
                EXPECT_EQ(t, 3.75);
                EXPECT_NEAR(s.sys->states[0], t, 1e-12);
                EXPECT_LE(w->after, 3);
                SetCfdDpModelType(1);
                s.sys->runInterrupt = 0;
            }
        }
    }
}

}  // namespace

// The explicit driver when a stop ends a call: the states it leaves and the
// time it gives back belong together, and nothing lies past the call's end.
#include <cmath>
#include <memory>
#include <vector>

#include "runtime/pacing.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "solvers/common/harness.h"
#include "solvers/lsoda/explicit_driver.h"
#include "solvers/lsoda/explicit_run.h"

namespace {

using zelsolve::Problem;

using zeltest::StopBy;
using zeltest::StopWatch;

// A stand-alone explicit run to 20 with print interval P.
struct StopRun : zelsolve::ExplicitRun {
    StopRun(Problem p, double print) : ExplicitRun(std::move(p), 20.0, print) {}
};

// Calls on k P (P = 1, 10) and one call over the run, the model or the
// coupling master asking for a stop at 3.5: the call ends within the step
// under way (no later than the evaluation that asked: an Adams or BDF step
// evaluates at its end), the time given back (GetTimeReached) and the last
// output point are the time the states belong to (y = t, closed form), and
// no output lies past the call's end; a later call while the stop holds
// changes nothing.  LSODA returned at the end of the step
// under way: with targets 1, 2, 3 the call [1, 2] ended with y = 3.67 and its
// output point there; the call [0, 10] with y = 13.33; one call over the run
// (P = 20) with y = 13.33 and its last output point at 0.
TEST(ExplicitDriverStop, AStopEndsTheCallWhereItsStatesAre) {
    for (double P : {1.0, 10.0, 20.0}) {
        for (StopBy by : {StopBy::Model, StopBy::Master}) {
            SCOPED_TRACE("P = " + std::to_string(P) + (by == StopBy::Model ? " model" : " master"));
            auto w = std::make_shared<StopWatch>();
            w->by = by;
            StopRun r(zelsolve::UnitRatesStoppingAt(1, 3.5, w), P);
            ASSERT_EQ(IntegrateInit(r.s.sys, 0.0, 0.0), 1);
            double callStart = 0.0, callEnd = 0.0;
            for (int k = 1; k * P <= 20.0; ++k) {
                callStart = (k - 1) * P;
                callEnd = k * P;
                ASSERT_EQ(IntegrateStep(r.s.sys, callStart, callEnd), 1) << k << zeltest::ErrText();
                if (w->requested) break;
            }
            ASSERT_TRUE(w->requested);
            EXPECT_LE(w->after, 12) << "evaluations after the stop request";
            const double y = r.s.sys->states[0];
            const double reached = GetTimeReached(r.s.sys);
            EXPECT_NEAR(y, reached, 1e-9 * reached);
            EXPECT_GE(reached, callStart);
            EXPECT_LE(reached, callEnd);
            EXPECT_LE(reached, w->at);
            ASSERT_FALSE(r.s.outputs.empty());
            EXPECT_EQ(r.s.outputs.back().t, reached);
            EXPECT_EQ(r.s.outputs.back().y[0], y);
            for (const auto& o : r.s.outputs) EXPECT_LE(o.t, callEnd);
            // A later call while the stop holds moves nothing and writes nothing.
            const size_t rows = r.s.outputs.size();
            ASSERT_EQ(IntegrateStep(r.s.sys, reached, 20.0), 1);
            EXPECT_EQ(GetTimeReached(r.s.sys), reached);
            EXPECT_EQ(r.s.sys->states[0], y);
            EXPECT_EQ(r.s.outputs.size(), rows);
            SetCfdDpModelType(1);
            r.s.sys->runInterrupt = 0;
        }
    }
}

}  // namespace

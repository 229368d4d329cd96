// The explicit driver when a stop ends a call: the states it leaves and the
// time it gives back belong together, and nothing lies past the call's end.
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/pacing.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "solvers/common/harness.h"
#include "solvers/lsoda/explicit_driver.h"
#include "solvers/lsoda/explicit_run.h"
#include "solvers/lsoda/slope_change.h"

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

namespace {

using zelsolve::EventKind;

// The print interval P and the targets of the calls: one call to 10, or one
// call per unit 1..10 (each on a print time).
struct Schedule {
    double P;
    bool unitCalls;
};

using EventStopCase = std::tuple<EventKind, StopBy, Schedule>;

std::string EventStopName(const ::testing::TestParamInfo<EventStopCase>& info) {
    const auto& [kind, by, schedule] = info.param;
    return zelsolve::EventKindName(kind) + (by == StopBy::Model ? "_ModelStop" : "_MasterStop") + "_P" +
           std::to_string(int(schedule.P)) + (schedule.unitCalls ? "_UnitCalls" : "_OneCall");
}

class ExplicitDriverEventStop : public ::testing::TestWithParam<EventStopCase> {};

// y' = 1, then 3 from an event at 3.5 (closed form in slope_change.h), a stop
// asked for from the first evaluation past 3.5, calls to 10 on a run to 10
// with print interval P.  The call that the stop ends reports a time
// (GetTimeReached) whose states are the closed form's, and the last output
// row is at that time with those states; every row follows the closed form
// and none lies past its call's end.  Resumed (the stop withdrawn), the run
// reaches y(10) = 23, so the event was met on the right side.  The stop used
// to return the step's states interpolated across the unlocated event to the
// time the call would have returned at: one call with P = 10 reported 10 with
// y = 10 (closed form 23) and no row there, with P = 1 the print time 4 with
// y = 4 (closed form 5); with unit calls, the event beyond the call's end,
// time 2 with y = 2 but no row at 2 (the event flag the stop left skipped
// the row at the print time).
TEST_P(ExplicitDriverEventStop, StatesAndRowAtTheReportedTime) {
    const auto& [kind, by, schedule] = GetParam();
    auto w = std::make_shared<StopWatch>();
    w->by = by;
    zelsolve::ExplicitRun r(zelsolve::SlopeChange(kind, zelsolve::kSlopeChangeAt, w), 10.0, schedule.P);
    ASSERT_EQ(r.Init(), 1);
    std::vector<double> targets;
    if (schedule.unitCalls)
        for (int k = 1; k <= 10; ++k) targets.push_back(k);
    else
        targets = {10.0};
    double t = 0.0;
    size_t next = 0;
    while (next < targets.size() && !w->requested) {
        const double end = targets[next++];
        const size_t rows = r.s.outputs.size();
        ASSERT_EQ(IntegrateStep(r.s.sys, t, end), 1) << end << zeltest::ErrText();
        for (size_t j = rows; j < r.s.outputs.size(); ++j) EXPECT_LE(r.s.outputs[j].t, end) << j;
        t = GetTimeReached(r.s.sys);
    }
    ASSERT_TRUE(w->requested);
    const double reached = GetTimeReached(r.s.sys);
    EXPECT_LE(reached, targets[next - 1]);
    EXPECT_NEAR(r.s.sys->states[0], zelsolve::SlopeChangeExact(reached), 1e-9 * (1.0 + reached))
        << "at the reported time " << reached;
    ASSERT_FALSE(r.s.outputs.empty());
    EXPECT_EQ(r.s.outputs.back().t, reached);
    EXPECT_EQ(r.s.outputs.back().y[0], r.s.sys->states[0]);

    // The stop withdrawn, the run goes on from where it was left.
    r.s.sys->runInterrupt = 0;
    SetCfdDpModelType(1);
    if (reached < targets[next - 1]) --next;   // the stopped call again, from its time
    while (next < targets.size()) {
        const double end = targets[next++];
        ASSERT_EQ(IntegrateStep(r.s.sys, t, end), 1) << end << zeltest::ErrText();
        t = end;
    }
    EXPECT_NEAR(r.s.sys->states[0], zelsolve::SlopeChangeExact(10.0), 1e-8);
    EXPECT_EQ(r.s.outputs.back().t, 10.0);
    for (const auto& o : r.s.outputs) EXPECT_NEAR(o.y[0], zelsolve::SlopeChangeExact(o.t), 1e-8 * (1.0 + o.t)) << o.t;
}

INSTANTIATE_TEST_SUITE_P(Table, ExplicitDriverEventStop,
                         ::testing::Combine(::testing::Values(EventKind::Time, EventKind::State),
                                            ::testing::Values(StopBy::Model, StopBy::Master),
                                            ::testing::Values(Schedule{1.0, false}, Schedule{10.0, false},
                                                              Schedule{1.0, true})),
                         EventStopName);

}  // namespace

namespace {

// Calls of P/3 (P = 0.1), the model or the coupling master asking for a stop
// in the call [5.033, 5.067], the last before the print time 5.1, where the
// step under way lands on the call's end: the last row is the time given
// back (GetTimeReached) with the states there (y = t).  The rows used to end
// at the print time 5.0 while the states belonged to the call's end.
TEST(ExplicitDriverStop, AStopAtTheEndOfACallThatIsNoPrintTimeWritesItsRow) {
    for (StopBy by : {StopBy::Model, StopBy::Master}) {
        SCOPED_TRACE(by == StopBy::Model ? "model" : "master");
        auto w = std::make_shared<StopWatch>();
        w->by = by;
        const double P = 0.1, call = P / 3.0;
        StopRun r(zelsolve::UnitRatesStoppingAt(1, 5.05, w), P);
        ASSERT_EQ(IntegrateInit(r.s.sys, 0.0, 0.0), 1);
        double callStart = 0.0, callEnd = 0.0;
        for (int k = 1; k <= 600 && !w->requested; ++k) {
            callStart = (k - 1) * call;
            callEnd = k * call;
            ASSERT_EQ(IntegrateStep(r.s.sys, callStart, callEnd), 1) << k << zeltest::ErrText();
        }
        ASSERT_TRUE(w->requested);
        const double reached = GetTimeReached(r.s.sys);
        EXPECT_GT(reached, callStart);
        EXPECT_LE(reached, callEnd);
        ASSERT_FALSE(r.s.outputs.empty());
        EXPECT_EQ(r.s.outputs.back().t, reached);
        EXPECT_EQ(r.s.outputs.back().y[0], r.s.sys->states[0]);
        EXPECT_NEAR(r.s.sys->states[0], reached, 1e-9 * reached);
        SetCfdDpModelType(1);
        r.s.sys->runInterrupt = 0;
    }
}

}  // namespace

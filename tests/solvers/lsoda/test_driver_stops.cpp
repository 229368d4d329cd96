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
#include "runtime/zelsystem.h"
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

// A run set back after a stop (a restored state backup, or a new start)
// goes on from the time it was set back to, not from where the stop left
// it: y' = 1 from 0, a stop past 3.5 in the call [0, 5], the stop withdrawn
// and the run set back to 0; the call [0, 5] then ends with y = 5 and its
// rows on y = t.
TEST(ExplicitDriverStop, ARunSetBackAfterAStopGoesOnFromTheTimeItIsSetBackTo) {
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restored backup" : "new start");
        auto w = std::make_shared<StopWatch>();
        StopRun r(zelsolve::UnitRatesStoppingAt(1, 3.5, w), 1.0);
        ASSERT_EQ(IntegrateInit(r.s.sys, 0.0, 0.0), 1);
        InitBackupStates(r.s.sys);
        DoBackupOfStatesValues(r.s.sys, 0.0);
        ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, 5.0), 1) << zeltest::ErrText();
        ASSERT_TRUE(w->requested);
        ASSERT_LT(GetTimeReached(r.s.sys), 5.0);
        r.s.sys->runInterrupt = 0;
        if (restore) {
            GetBackupOfStatesValues(r.s.sys);
        } else {
            r.s.sys->states[0] = 0.0;
            ASSERT_EQ(IntegrateInit(r.s.sys, 0.0, 0.0), 1);
        }
        const size_t rows = r.s.outputs.size();
        ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, 5.0), 1) << zeltest::ErrText();
        EXPECT_EQ(GetTimeReached(r.s.sys), 5.0);
        EXPECT_NEAR(r.s.sys->states[0], 5.0, 1e-9);
        ASSERT_GT(r.s.outputs.size(), rows);
        EXPECT_EQ(r.s.outputs.back().t, 5.0);
        for (size_t j = rows; j < r.s.outputs.size(); ++j)
            EXPECT_NEAR(r.s.outputs[j].y[0], r.s.outputs[j].t, 1e-9) << "row at " << r.s.outputs[j].t;
    }
}

}  // namespace

namespace {

using zelsolve::EventKind;

// The print interval P and the calls' length: one call to 10, one call per
// unit 1..10 (each on a print time) or calls of 5.  A master that does not
// learn where a stop left the run (ownTargets) goes on after it with its own next
// target, the call starting in its view at the end of the stopped call; the
// stop is asked for past stopPast (at the event, or in a step past it).
struct Schedule {
    double P;
    double call;
    bool ownTargets = false;
    double stopPast = zelsolve::kSlopeChangeAt;
};

using EventStopCase = std::tuple<EventKind, StopBy, Schedule>;

std::string EventStopName(const ::testing::TestParamInfo<EventStopCase>& info) {
    const auto& [kind, by, schedule] = info.param;
    const std::string calls = schedule.call == 10.0  ? "_OneCall"
                              : schedule.call == 1.0 ? "_UnitCalls"
                                                     : "_CallsOf" + std::to_string(int(schedule.call));
    return zelsolve::EventKindName(kind) + (by == StopBy::Model ? "_ModelStop" : "_MasterStop") + "_P" +
           std::to_string(int(schedule.P)) + calls + (schedule.ownTargets ? "_OwnTargets" : "") +
           (schedule.stopPast > zelsolve::kSlopeChangeAt ? "_StopFrom3_6" : "");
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
// the row at the print time).  A master resuming with its own next target
// (the call [5, 10] after the call [0, 5] that the stop ended near 3.5) goes
// on from where the stop left the run: every row on the closed form.  The
// driver used to start that call at 5 with the states of 3.5: y(10) = 18.5
// (closed form 23), every row from 5 on 4.5 low.
TEST_P(ExplicitDriverEventStop, StatesAndRowAtTheReportedTime) {
    const auto& [kind, by, schedule] = GetParam();
    auto w = std::make_shared<StopWatch>();
    w->by = by;
    zelsolve::ExplicitRun r(zelsolve::SlopeChange(kind, schedule.stopPast, w), 10.0, schedule.P);
    ASSERT_EQ(r.Init(), 1);
    std::vector<double> targets;
    for (int k = 1; k * schedule.call <= 10.0; ++k) targets.push_back(k * schedule.call);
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
    if (schedule.ownTargets)
        t = targets[next - 1];   // the stopped call's end, as the master sees it
    else if (reached < targets[next - 1])
        --next;   // the stopped call again, from its time
    while (next < targets.size()) {
        const double end = targets[next++];
        ASSERT_EQ(IntegrateStep(r.s.sys, t, end), 1) << end << zeltest::ErrText();
        t = end;
    }
    EXPECT_NEAR(r.s.sys->states[0], zelsolve::SlopeChangeExact(10.0), 1e-8);
    EXPECT_EQ(r.s.outputs.back().t, 10.0);
    for (size_t j = 1; j < r.s.outputs.size(); ++j) EXPECT_GE(r.s.outputs[j].t, r.s.outputs[j - 1].t) << j;
    for (const auto& o : r.s.outputs) EXPECT_NEAR(o.y[0], zelsolve::SlopeChangeExact(o.t), 1e-8 * (1.0 + o.t)) << o.t;
}

INSTANTIATE_TEST_SUITE_P(Table, ExplicitDriverEventStop,
                         ::testing::Combine(::testing::Values(EventKind::Time, EventKind::State),
                                            ::testing::Values(StopBy::Model, StopBy::Master),
                                            ::testing::Values(Schedule{1.0, 10.0}, Schedule{10.0, 10.0},
                                                              Schedule{1.0, 1.0}, Schedule{1.0, 5.0, true},
                                                              Schedule{1.0, 5.0, true, 3.6},
                                                              Schedule{10.0, 5.0, true},
                                                              Schedule{10.0, 5.0, true, 3.6})),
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

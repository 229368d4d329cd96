// The explicit driver as a co-simulation master calls it: a call that ends
// before the time a stop left the run at, and the rows that event output
// adds at events and at the ends of calls.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "runtime/pacing.h"
#include "runtime/simoptions.h"
#include "solvers/common/event_rows.h"
#include "solvers/common/harness.h"
#include "solvers/lsoda/explicit_driver.h"
#include "solvers/lsoda/explicit_run.h"
#include "solvers/lsoda/slope_change.h"

namespace {

using zelsolve::EventKind;
using zeltest::StopWatch;

// y' = 1, slope 3 from an event at `at` (a time event, or a state event
// where y reaches it): closed form y = t, then at + 3 (t - at).
double Exact(double at, double t) { return t <= at ? t : at + 3.0 * (t - at); }

// Rows in time order, each on the closed form, none repeated.  With event
// output the event's rows hold the slope before its switch (1) and after it
// (3); returns the number of such switches.
size_t ExpectRowsInOrder(const std::vector<zelsolve::OutputPoint>& rows, double at, double tfinal,
                         bool eventOutput = false) {
    for (size_t j = 0; j < rows.size(); ++j) {
        EXPECT_LE(rows[j].t, tfinal) << "row " << j;
        EXPECT_NEAR(rows[j].y[0], Exact(at, rows[j].t), 1e-5) << "row " << j << " at " << rows[j].t;
        if (!eventOutput && j > 0) {
            EXPECT_GE(rows[j].t, rows[j - 1].t) << "row " << j << " goes back in time";
            EXPECT_FALSE(rows[j].t == rows[j - 1].t && rows[j].y == rows[j - 1].y)
                << "row " << j << " at " << rows[j].t << " twice";
        }
    }
    if (!eventOutput) return 0;
    const std::vector<size_t> after = zelsolve::RowsAfterSwitches(rows);
    for (size_t j : after) {
        EXPECT_EQ(rows[j - 1].yp[0], 1.0) << "row " << j - 1 << " at " << rows[j].t << ", before the switch";
        EXPECT_EQ(rows[j].yp[0], 3.0) << "row " << j << " at " << rows[j].t << ", after the switch";
    }
    return after.size();
}

// y' = 1, slope 3 from a time event at 3.5, a stop by the model past 3.7 in
// the call (0, 10), which ends at the event; the master withdraws the stop
// and calls (2, 3), which ends before the time the stop left the states at,
// then (3, 10) and (10, 20).  The call (2, 3) leaves the resume pending: the
// run goes on from the event on the closed form, y(20) = 3.5 + 3 * 16.5 =
// 53.  It used to cancel the resume, and the call (3, 10) ran the states of
// 3.5 from 3 (y(20) = 53.5).
TEST(ExplicitDriverResume, ACallEndingBeforeTheStopsTimeLeavesTheResumePending) {
    auto w = std::make_shared<StopWatch>();
    zelsolve::ExplicitRun r(zelsolve::SlopeChange(EventKind::Time, 3.7, w), 20.0, 1.0);
    ASSERT_EQ(r.Init(), 1);
    ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, 10.0), 1);
    ASSERT_TRUE(w->requested);
    EXPECT_NEAR(GetTimeReached(r.s.sys), 3.5, 1e-12);
    r.s.sys->runInterrupt = 0;
    const size_t rows = r.s.outputs.size();
    ASSERT_EQ(IntegrateStep(r.s.sys, 2.0, 3.0), 1) << zeltest::ErrText();
    EXPECT_EQ(r.s.outputs.size(), rows) << "a row from a call that ends before the states' time";
    ASSERT_EQ(IntegrateStep(r.s.sys, 3.0, 10.0), 1) << zeltest::ErrText();
    ASSERT_EQ(IntegrateStep(r.s.sys, 10.0, 20.0), 1) << zeltest::ErrText();
    EXPECT_EQ(r.s.outputs.back().t, 20.0);
    ExpectRowsInOrder(r.s.outputs, 3.5, 20.0);
    EXPECT_NEAR(r.s.sys->states[0], 53.0, 1e-5);
}

struct EventRowCase {
    EventKind kind;
    double at;     // the event
    double call;   // the master's step: its ends accumulate it, the last is the final time
    double tfinal;
};

// The ends of a master's calls of `call` from 0 to `tfinal`: its time
// accumulates the step (100 calls of 0.1 end at 9.9999999999999805), and a
// last call then ends at tfinal itself.
std::vector<double> CallEnds(double call, double tfinal) {
    std::vector<double> ends;
    double end = 0.0;
    for (long k = std::lround(tfinal / call); k > 0; --k) ends.push_back(end += call);
    if (ends.back() != tfinal) ends.push_back(tfinal);
    return ends;
}

class ExplicitEventOutputRows : public ::testing::TestWithParam<EventRowCase> {};

// Event output on, a master's calls, a time or state event before, on or
// after the end of a call (3.9, 4, 4.1 with calls of 1; 0.5 with calls of
// 0.1, where the fifth call's end is exactly 0.5; 9 with calls of 1/3, whose
// 27th ends at 8.999999999999998; the final time with calls of 1/3), a
// closing call at the final time that takes no step, the output hook evaluating the model at each row: rows in time
// order, each on the closed form, and at the event exactly one row before
// the switch and one after it (the model's slope 1, then 3).  Every call's
// restart wrote the row of the call's start again: rows (0, 0), (0, 0),
// (1, 1), (1, 1), ...  Then a time event on a call's end lost its row after
// the switch: the next call's restart there took it for a repeat of the
// call's last row, and the results held no values of the new branch at the
// event's time.
TEST_P(ExplicitEventOutputRows, OneRowBeforeAndOneAfterTheSwitch) {
    const EventRowCase c = GetParam();
    zelsolve::ExplicitRun r(zelsolve::SlopeChange(c.kind, 1e30, nullptr, c.at), c.tfinal, c.call);
    r.s.sys->simOptions->resultsAtDiscontinuities = 1;
    ASSERT_EQ(r.Init(), 1);
    double t = 0.0;
    for (double end : CallEnds(c.call, c.tfinal)) {
        ASSERT_EQ(IntegrateStep(r.s.sys, t, end), 1) << "(" << t << ", " << end << ")" << zeltest::ErrText();
        t = end;
    }
    // A master's closing call at the final time takes no step.
    ASSERT_EQ(IntegrateStep(r.s.sys, c.tfinal, c.tfinal), 1) << zeltest::ErrText();
    EXPECT_EQ(r.s.outputs.back().t, c.tfinal);
    EXPECT_EQ(ExpectRowsInOrder(r.s.outputs, c.at, c.tfinal, true), 1u);
    EXPECT_NEAR(r.s.sys->states[0], Exact(c.at, c.tfinal), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Table, ExplicitEventOutputRows,
                         ::testing::ValuesIn([] {
                             std::vector<EventRowCase> v;
                             for (EventKind k : {EventKind::Time, EventKind::State}) {
                                 for (double at : {3.9, 4.0, 4.1}) v.push_back({k, at, 1.0, 10.0});
                                 v.push_back({k, 0.5, 0.1, 10.0});
                                 v.push_back({k, 9.0, 1.0 / 3.0, 10.0});
                                 v.push_back({k, 10.0, 1.0 / 3.0, 10.0});
                             }
                             return v;
                         }()),
                         [](const ::testing::TestParamInfo<EventRowCase>& i) {
                             const EventRowCase& c = i.param;
                             const std::string where = c.at == c.tfinal ? "_AtTheFinalTimeOnCallsOf1_3"
                                                       : c.call < 0.2   ? "_OnACallsEndOf0_1"
                                                       : c.call != 1.0 ? "_UlpsAfterACallsEndOf1_3"
                                                       : c.at < 4.0     ? "_BeforeTheCallsEnd"
                                                       : c.at == 4.0    ? "_OnTheCallsEnd"
                                                                        : "_AfterTheCallsEnd";
                             return zelsolve::EventKindName(c.kind) + where;
                         });

}  // namespace

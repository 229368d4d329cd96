// The explicit driver as a co-simulation master calls it: a call that ends
// before the time a stop left the run at, and the rows that event output
// adds at events and at the ends of calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/pacing.h"
#include "runtime/simoptions.h"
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

// Rows in time order, none twice (the same time and the same state), each
// on the closed form.
void ExpectRowsInOrder(const std::vector<zelsolve::OutputPoint>& rows, double at, double tfinal) {
    for (size_t j = 0; j < rows.size(); ++j) {
        EXPECT_LE(rows[j].t, tfinal) << "row " << j;
        if (j > 0) {
            EXPECT_GE(rows[j].t, rows[j - 1].t) << "row " << j << " goes back in time";
            EXPECT_FALSE(rows[j].t == rows[j - 1].t && rows[j].y == rows[j - 1].y)
                << "row " << j << " at " << rows[j].t << " twice";
        }
        EXPECT_NEAR(rows[j].y[0], Exact(at, rows[j].t), 1e-5) << "row " << j << " at " << rows[j].t;
    }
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
    double at;   // before (3.9), on (4) and after (4.1) the end of the call (3, 4)
};

class ExplicitEventOutputRows : public ::testing::TestWithParam<EventRowCase> {};

// Event output on, calls of 1 to 10, a time or state event near the end of
// the call (3, 4): rows in time order, none written twice, each on the
// closed form.  Every call's restart wrote the row of the call's start again:
// rows (0, 0), (0, 0), (1, 1), (1, 1), ...; a state event on the call's end
// then still gave the row (4, 4) twice, the next call's restart there and the
// print time 4 that the call ending at the event had left to it.
TEST_P(ExplicitEventOutputRows, RowsInTimeOrderAndNoneTwice) {
    const EventRowCase c = GetParam();
    zelsolve::ExplicitRun r(zelsolve::SlopeChange(c.kind, 1e30, nullptr, c.at), 10.0, 1.0);
    r.s.sys->simOptions->resultsAtDiscontinuities = 1;
    ASSERT_EQ(r.Init(), 1);
    for (int k = 1; k <= 10; ++k) ASSERT_EQ(IntegrateStep(r.s.sys, k - 1.0, k), 1) << k << zeltest::ErrText();
    EXPECT_EQ(r.s.outputs.back().t, 10.0);
    ExpectRowsInOrder(r.s.outputs, c.at, 10.0);
    EXPECT_NEAR(r.s.sys->states[0], Exact(c.at, 10.0), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Table, ExplicitEventOutputRows,
                         ::testing::Values(EventRowCase{EventKind::Time, 3.9}, EventRowCase{EventKind::Time, 4.0},
                                           EventRowCase{EventKind::Time, 4.1}, EventRowCase{EventKind::State, 3.9},
                                           EventRowCase{EventKind::State, 4.0}, EventRowCase{EventKind::State, 4.1}),
                         [](const ::testing::TestParamInfo<EventRowCase>& i) {
                             const double a = i.param.at;
                             return zelsolve::EventKindName(i.param.kind) +
                                    (a < 4.0 ? "_BeforeTheCallsEnd" : a == 4.0 ? "_OnTheCallsEnd" : "_AfterTheCallsEnd");
                         });

}  // namespace

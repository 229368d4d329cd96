// The step-wise implicit drivers (DASSL and DASKR) as a co-simulation master
// calls them: its own consistent start after a stop, calls at and past the
// run's final time, an output time within rounding of an event, and the rows
// that event output adds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "event_problem.h"
#include "linalg/denselu.h"
#include "runtime/discontinuity.h"
#include "runtime/pacing.h"
#include "solvers/common/event_rows.h"
#include "solvers/implicit/implicit_driver.h"

namespace {

using zelimplicit::Event;
using zeltest::StopWatch;
using Driver = zelinit::ImplicitDriverRun;

const char* SolverName(int solver) { return solver ? "DASKR" : "DASSL"; }

// y0' = r and y1' = y2' = 1 + 2 b, where b counts the given times passed:
// time events at them, or state events where y0 reaches r a (y0 = r t, so
// both fall at the same times, the state events within rounding).  The
// branch is chosen by the evaluations with flag 0, the checks (flag 2)
// report the next event.  Closed form: y0 = r t, y1 = y2 = t + 2 sum over
// the passed a of (t - a).
double StepsExact(const std::vector<double>& at, int i, double t, double r = 1.0) {
    double y = i == 0 ? r * t : t;
    if (i > 0)
        for (double a : at) y += 2.0 * std::max(0.0, t - a);
    return y;
}

zelsolve::Problem Steps(Event e, std::vector<double> at, double stopPast, std::shared_ptr<StopWatch> w,
                        double r = 1.0) {
    zelsolve::Problem p;
    p.name = "steps";
    p.n = 3;
    p.y0 = {0.0, 0.0, 0.0};
    p.yp0 = {r, 1.0, 1.0};
    p.algebraic = {0, 0, 0};
    auto branch = std::make_shared<size_t>(0);
    p.rhs = [e, at, stopPast, w, branch, r](double t, double* y, double* f, int* flag) {
        const zelimplicit::ModelFlags flags(t, flag);
        const int entry = flags.entry;
        if (w) zeltest::AskForStopPast(*w, stopPast, t, GetGlobalSystem());
        if (entry == 0) {
            size_t b = 0;
            for (double a : at) b += (e == Event::Time ? t >= a : e == Event::State && y[0] >= r * a) ? 1 : 0;
            *branch = b;
        }
        if (entry == 2 && *branch < at.size()) {
            double next = at[*branch];
            if (e == Event::Time) {
                distim_(&next);
            } else if (e == Event::State && y[0] >= r * next) {
                int32_t changed = 1;
                disloc_(&changed);
            }
        }
        f[0] = r;
        f[1] = f[2] = 1.0 + 2.0 * double(*branch);
        flags.HandBack(flag);
    };
    p.exact = [at, r](double t, double* y) {
        for (int i = 0; i < 3; ++i) y[i] = StepsExact(at, i, t, r);
    };
    return p;
}

// The ends of `calls` calls of a master that adds `step` to its time.
std::vector<double> Accumulated(double step, int calls) {
    std::vector<double> ends;
    double t = 0.0;
    for (int k = 1; k <= calls; ++k) ends.push_back(t += step);
    return ends;
}

void ClearStop(Driver& d) {
    d.r.s.sys->runInterrupt = 0;
    SetCfdDpModelType(1);
}

// Rows from `from` on: in time order, none past `tfinal`, none twice (the
// same time and the same states), each on the closed form of its time.
void ExpectRowsInOrder(const Driver& d, const std::vector<double>& at, double tfinal, size_t from = 0,
                       double r = 1.0) {
    const auto& rows = d.r.s.outputs;
    for (size_t j = from; j < rows.size(); ++j) {
        const double t = rows[j].t;
        EXPECT_LE(t, tfinal) << "row " << j;
        if (j > from) {
            EXPECT_GE(t, rows[j - 1].t) << "row " << j << " goes back in time";
            EXPECT_FALSE(t == rows[j - 1].t && rows[j].y == rows[j - 1].y) << "row " << j << " at " << t << " twice";
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rows[j].y[size_t(i)], StepsExact(at, i, t, r), 1e-7) << "row " << j << " at " << t << ", " << i;
    }
}

// ---------------------------------------------------------------------------
// A master's own consistent start after a stop.

struct OwnStartCase {
    int solver;
    Event event;
    bool atCallEnd;   // the stop raised at 4, the end of the call (3, 4), else past 3.7
};

std::vector<OwnStartCase> OwnStartCases() {
    std::vector<OwnStartCase> v;
    for (int solver : {0, 1})
        for (Event e : {Event::Time, Event::State, Event::None})
            for (bool end : {true, false}) v.push_back({solver, e, end});
    return v;
}

class MastersOwnStart : public ::testing::TestWithParam<OwnStartCase> {};

// y' = 1 (three unknowns, slope 3 for two of them after an event at 5.5),
// calls of 1 to 10, a stop by the model past 3.7 or at 4; the master
// withdraws the stop, sets back its own copy of (t, y, y') at 2 and calls
// (2, 3) with a consistent start, then goes on (3, 4) ... (9, 10).  A
// consistent start says that y and y' belong to the given t: the run goes
// on from 2 on the closed form, with rows from the next output time on,
// y(10) = 10 (19 after the event).  The driver
// replaced t by the stop's time, returned at once and dropped the resume:
// the next call ran from 3 with the states of 2 (rows (5, 4) ... (10, 9)).
TEST_P(MastersOwnStart, TheRunGoesOnFromTheCallersTime) {
    const OwnStartCase c = GetParam();
    const std::vector<double> at = {5.5};
    const double tfinal = 10.0;
    auto w = std::make_shared<StopWatch>();
    Driver d(Steps(c.event, at, c.atCallEnd ? std::nextafter(4.0, 0.0) : 3.7, w), tfinal, 1.0, c.solver);
    ASSERT_EQ(d.Init(1.0), 1);
    for (int k = 1; k <= 10 && !w->requested; ++k)
        ASSERT_EQ(d.Step(k - 1.0, k, k == 1 ? 1 : 0), 1) << k << zeltest::ErrText();
    ASSERT_TRUE(w->requested);
    ClearStop(d);
    // The master's own copy at t = 2.
    for (int i = 0; i < 3; ++i) {
        d.r.y[size_t(i)] = StepsExact(at, i, 2.0);
        d.r.yp[size_t(i)] = 1.0;
    }
    const size_t from = d.r.s.outputs.size();
    ASSERT_EQ(d.Step(2.0, 3.0, 1), 1) << zeltest::ErrText();
    for (int k = 4; k <= 10; ++k) ASSERT_EQ(d.Step(k - 1.0, k, 0), 1) << k << zeltest::ErrText();
    const auto& rows = d.r.s.outputs;
    ASSERT_GT(rows.size(), from);
    // The output times 3 and 4 were written before the stop: the driver's
    // next output time (5) stays.
    EXPECT_EQ(rows[from].t, 5.0);
    EXPECT_EQ(rows.back().t, tfinal);
    ExpectRowsInOrder(d, c.event == Event::None ? std::vector<double>{} : at, tfinal, from);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(d.r.y[size_t(i)], StepsExact(c.event == Event::None ? std::vector<double>{} : at, i, tfinal), 1e-7)
            << i;
}

INSTANTIATE_TEST_SUITE_P(Table, MastersOwnStart, ::testing::ValuesIn(OwnStartCases()),
                         [](const ::testing::TestParamInfo<OwnStartCase>& i) {
                             return std::string(SolverName(i.param.solver)) + "_" +
                                    zelimplicit::EventName(i.param.event) +
                                    (i.param.atCallEnd ? "_StopAtACallsEnd" : "_StopInsideACall");
                         });

// A master's consistent start after a stop, with its own states or with
// those the driver left.

struct AfterStopCase {
    int solver;
    double own;       // the master sets back its own states at 3 or at 4; 0: it keeps the driver's
    bool atCallEnd;   // the stop raised at 4, the end of the call (3, 4), else past 3.7
};

class ConsistentStartAfterAStop : public ::testing::TestWithParam<AfterStopCase> {};

// y' = 1 (three unknowns, slope 3 for two of them after a time event at
// 3.5), calls of 1 to 10, a stop by the model past 3.7 or at 4 that ends the
// call (3, 4); the master withdraws the stop and asks for a consistent
// start in its next call: either it sets back its own (t, y, y') at 3 or 4
// and calls (t, t + 1), or it keeps the states as the driver left them and
// calls (4, 5), its own last target as t.  Then on to (9, 10).  Every call
// succeeds and every row from the stop on holds the closed form (y(10) = 23
// for the two).  A master that kept the driver's states had them taken for
// its own at 4: DASSL ran the states of the stop from 4 (y(10) = 21.5 where
// 23), DASKR failed the next call ("The values of tout and t are equal").
TEST_P(ConsistentStartAfterAStop, EveryCallSucceedsOnTheClosedForm) {
    const AfterStopCase c = GetParam();
    const std::vector<double> at = {3.5};
    const double tfinal = 10.0;
    auto w = std::make_shared<StopWatch>();
    Driver d(Steps(Event::Time, at, c.atCallEnd ? std::nextafter(4.0, 0.0) : 3.7, w), tfinal, 1.0, c.solver);
    ASSERT_EQ(d.Init(1.0), 1);
    for (int k = 1; k <= 4 && !w->requested; ++k)
        ASSERT_EQ(d.Step(k - 1.0, k, k == 1 ? 1 : 0), 1) << k << zeltest::ErrText();
    ASSERT_TRUE(w->requested);
    ClearStop(d);
    const size_t from = d.r.s.outputs.size();
    const double t = c.own > 0.0 ? c.own : 4.0;
    if (c.own > 0.0) {
        for (int i = 0; i < 3; ++i) {
            d.r.y[size_t(i)] = StepsExact(at, i, t);
            d.r.yp[size_t(i)] = 1.0;
        }
    }
    ASSERT_EQ(d.Step(t, t + 1.0, 1), 1) << zeltest::ErrText();
    for (double end = t + 2.0; end <= tfinal; end += 1.0)
        ASSERT_EQ(d.Step(end - 1.0, end, 0), 1) << "call to " << end << zeltest::ErrText();
    EXPECT_EQ(d.r.s.outputs.back().t, tfinal);
    ExpectRowsInOrder(d, at, tfinal, from);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d.r.y[size_t(i)], StepsExact(at, i, tfinal), 1e-7) << i;
}

INSTANTIATE_TEST_SUITE_P(Table, ConsistentStartAfterAStop,
                         ::testing::ValuesIn([] {
                             std::vector<AfterStopCase> v;
                             for (int solver : {0, 1})
                                 for (double own : {0.0, 3.0, 4.0})
                                     for (bool end : {true, false}) v.push_back({solver, own, end});
                             return v;
                         }()),
                         [](const ::testing::TestParamInfo<AfterStopCase>& i) {
                             return std::string(SolverName(i.param.solver)) +
                                    (i.param.own == 0.0 ? std::string("_KeepsTheDriversStates")
                                                        : "_SetsBackItsOwnAt" + std::to_string(int(i.param.own))) +
                                    (i.param.atCallEnd ? "_StopAtACallsEnd" : "_StopInsideACall");
                         });

// A call that ends at or before the time a stop left the run at (a master
// that repeats its last call) leaves the resume pending: y' = 1, slope 3 for
// two unknowns from a time event at 3.5, calls of 1, a stop by the model at
// the event (the call (3, 4) ends at 3.5, after the restart); the master
// withdraws it and calls (2, 3), then (3, 4) ... (9, 10) without a start of
// its own.  The run goes on from 3.5 on the closed form, y(10) = 23.  The
// repeated call cancelled the resume, and the solver started afresh at 3
// with the states of 3.5 (y(10) = 24.5).
TEST(ImplicitDriverResume, ACallEndingBeforeTheStopsTimeLeavesTheResumePending) {
    for (int solver : {0, 1}) {
        SCOPED_TRACE(SolverName(solver));
        auto w = std::make_shared<StopWatch>();
        const std::vector<double> at = {3.5};
        Driver d(Steps(Event::Time, at, 3.5, w), 10.0, 1.0, solver);
        ASSERT_EQ(d.Init(1.0), 1);
        for (int k = 1; k <= 10 && !w->requested; ++k) ASSERT_EQ(d.Step(k - 1.0, k, k == 1 ? 1 : 0), 1) << k;
        ASSERT_TRUE(w->requested);
        ClearStop(d);
        const size_t before = d.r.s.outputs.size();
        ASSERT_EQ(d.Step(2.0, 3.0, 0), 1) << zeltest::ErrText();
        EXPECT_EQ(d.r.s.outputs.size(), before) << "a row from a call that ends before the states' time";
        for (int k = 4; k <= 10; ++k) ASSERT_EQ(d.Step(k - 1.0, k, 0), 1) << k << zeltest::ErrText();
        EXPECT_EQ(d.r.s.outputs.back().t, 10.0);
        ExpectRowsInOrder(d, at, 10.0);
        EXPECT_NEAR(d.r.y[0], 10.0, 1e-7);
        EXPECT_NEAR(d.r.y[1], 23.0, 1e-7);
    }
}

// ---------------------------------------------------------------------------
// Calls at and past the run's final time.

// y' = 1 to the final time 10: calls of 1 to 10 and then (10, 10.5) and
// (10.5, 11); and a master that accumulates 1/3 over 31 calls (its last
// target 10.000000000000002).  Every call succeeds, one row at 10, none past
// it, the states those of 10.  DASSL wrote the row at 10 again for (10,
// 10.5) and a row (10.5, 10) for (10.5, 11); DASKR failed ("The value of
// tout=10 is less than t=10.5"); the accumulating master got two rows at 10.
TEST(ImplicitDriverFinalTime, CallsPastTheFinalTimeAddNoRows) {
    for (int solver : {0, 1}) {
        for (bool accumulating : {false, true}) {
            SCOPED_TRACE(std::string(SolverName(solver)) + (accumulating ? " accumulating 1/3" : " calls past 10"));
            const double tfinal = 10.0;
            Driver d(Steps(Event::None, {}, 1e30, nullptr), tfinal, 1.0, solver);
            const double P = accumulating ? 1.0 / 3.0 : 1.0;
            ASSERT_EQ(d.Init(P), 1);
            std::vector<double> ends = Accumulated(P, accumulating ? 31 : 10);
            if (!accumulating) ends.insert(ends.end(), {10.5, 11.0});
            const size_t made = d.Calls(0.0, ends);
            ASSERT_EQ(made, ends.size()) << "the call to " << ends[std::min(made, ends.size() - 1)]
                                         << zeltest::ErrText();
            EXPECT_EQ(zeltest::ErrText(), "");
            const auto& rows = d.r.s.outputs;
            EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const auto& o) { return o.t == tfinal; }), 1);
            EXPECT_EQ(rows.back().t, tfinal);
            ExpectRowsInOrder(d, {}, tfinal);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(d.r.y[size_t(i)], tfinal, 1e-7) << i;
        }
    }
}

// ---------------------------------------------------------------------------
// An output time within rounding of an event.

// Time events at 3.5 and 10 (the final time), a master that accumulates 0.1
// (call 35 ends at 3.5000000000000018, the event at 3.5 lies a rounding
// error before it; the last target is limited to 10): every call succeeds
// and y(10) = 10 + 2 * 6.5 = 23.  DASKR refused the start after the event
// ("The value of tout=3.5 is too close to t=3.5 to start the integration")
// and call 35 returned 0.
TEST(ImplicitDriverRounding, AnEventWithinRoundingOfTheCallsEnd) {
    for (int solver : {0, 1}) {
        SCOPED_TRACE(SolverName(solver));
        const std::vector<double> at = {3.5, 10.0};
        Driver d(Steps(Event::Time, at, 1e30, nullptr), 10.0, 0.1, solver);
        ASSERT_EQ(d.Init(0.1), 1);
        const std::vector<double> ends = Accumulated(0.1, 101);   // the last 10.09999999999998
        const size_t made = d.Calls(0.0, ends);
        ASSERT_EQ(made, ends.size()) << "call " << made + 1 << " to " << ends[std::min(made, ends.size() - 1)]
                                     << zeltest::ErrText();
        EXPECT_EQ(d.r.s.outputs.back().t, 10.0);
        ExpectRowsInOrder(d, at, 10.0);
        EXPECT_NEAR(d.r.y[1], 23.0, 1e-7);
        EXPECT_NEAR(d.r.y[0], 10.0, 1e-7);
    }
}

// The whole-run driver with state events at 3, 7 and 10 (where y0 = 1.1 t
// reaches 3.3, 7.7 and 11; the last is located a rounding error before the
// final time): result 1, y(10) = 10 + 2 (7 + 3) = 30.  DASKR refused to
// start after the event at the final time ("The value of tout=10 is too
// close to t=10 to start the integration") and the run returned 0 with its
// last row at 9.9999999999999982.
TEST(ImplicitDriverRounding, AStateEventAtTheFinalTime) {
    for (int solver : {0, 1}) {
        SCOPED_TRACE(SolverName(solver));
        const std::vector<double> at = {3.0, 7.0, 10.0};
        const double r = 1.1;
        Driver d(Steps(Event::State, at, 1e30, nullptr, r), 10.0, 1.0, solver);
        EXPECT_EQ(d.Whole(10.0), 1) << zeltest::ErrText();
        EXPECT_EQ(zeltest::ErrText().find("Did not complete"), std::string::npos) << zeltest::ErrText();
        EXPECT_EQ(d.r.s.outputs.back().t, 10.0);
        EXPECT_NEAR(d.r.y[0], 11.0, 1e-7);
        EXPECT_NEAR(d.r.y[1], 30.0, 1e-7);
        ExpectRowsInOrder(d, at, 10.0, 0, r);
    }
}

// ---------------------------------------------------------------------------
// Event output.

struct EventRowCase {
    int solver;
    Event event;
    double at;   // before (3.9), on (4) and after (4.1) the end of the call (3, 4)
};

class EventOutputRows : public ::testing::TestWithParam<EventRowCase> {};

// A time or state event near the end of a call of 1, with event output on
// and the output hook evaluating the model at each row: the rows never go
// back in time, none repeats the one before it, every row holds the closed
// form, and at the event exactly one row holds the model before its switch
// (slope 1) and the next one the model after it (slope 3).  A time event on
// the call's end is located just past it and deferred to the next call,
// whose discontinuity time was a fresh 0: rows 0, 1, 2, 3, 4, (0, 0),
// (4.0000000000000009, ...), ...
TEST_P(EventOutputRows, OneRowBeforeAndOneAfterTheSwitch) {
    const EventRowCase c = GetParam();
    const std::vector<double> at = {c.at};
    Driver d(Steps(c.event, at, 1e30, nullptr), 10.0, 1.0, c.solver);
    d.eventOutput = 1;
    ASSERT_EQ(d.Init(1.0), 1);
    for (int k = 1; k <= 10; ++k) ASSERT_EQ(d.Step(k - 1.0, k, k == 1 ? 1 : 0), 1) << k << zeltest::ErrText();
    const auto& rows = d.r.s.outputs;
    EXPECT_EQ(rows.back().t, 10.0);
    ExpectRowsInOrder(d, at, 10.0);
    const std::vector<size_t> after = zelsolve::RowsAfterSwitches(rows);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(rows[after[0] - 1].yp[1], 1.0) << "before the switch, at " << rows[after[0] - 1].t;
    EXPECT_EQ(rows[after[0]].yp[1], 3.0) << "after the switch, at " << rows[after[0]].t;
    EXPECT_NEAR(d.r.y[1], StepsExact(at, 1, 10.0), 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Table, EventOutputRows,
                         ::testing::ValuesIn([] {
                             std::vector<EventRowCase> v;
                             for (int solver : {0, 1})
                                 for (Event e : {Event::Time, Event::State})
                                     for (double at : {3.9, 4.0, 4.1}) v.push_back({solver, e, at});
                             return v;
                         }()),
                         [](const ::testing::TestParamInfo<EventRowCase>& i) {
                             const double a = i.param.at;
                             return std::string(SolverName(i.param.solver)) + "_" +
                                    zelimplicit::EventName(i.param.event) +
                                    (a < 4.0 ? "_BeforeTheCallsEnd" : a == 4.0 ? "_OnTheCallsEnd" : "_AfterTheCallsEnd");
                         });

}  // namespace

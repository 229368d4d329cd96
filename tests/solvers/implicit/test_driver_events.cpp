// The implicit drivers as a coupling master uses them: a stop that meets an
// event, a stop in the step that lands on the call's end, and a master that
// accumulates its time.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "event_problem.h"
#include "linalg/denselu.h"
#include "runtime/pacing.h"
#include "solvers/implicit/implicit_driver.h"

namespace {

using zelimplicit::Event;
using zeltest::StopBy;
using zeltest::StopWatch;

using Driver = zelinit::ImplicitDriverRun;

struct StopCase {
    int solver;   // 0 DASSL, 1 DASKR
    bool whole;   // DIntegrate, else DIntegrateStep on k P
    Event event;
    StopBy by;
    double P;
    bool atCallEnd;   // the stop asked for at t >= 4, else past 3.5
};

std::string CaseName(const ::testing::TestParamInfo<StopCase>& i) {
    const StopCase& c = i.param;
    return std::string(c.solver ? "DASKR" : "DASSL") + (c.whole ? "_DIntegrate_" : "_DIntegrateStep_") +
           zelimplicit::EventName(c.event) + (c.by == StopBy::Model ? "_ModelStop" : "_MasterStop") + "_P" +
           std::to_string(int(c.P)) + (c.atCallEnd ? "_StopFrom4" : "_StopPast3_5");
}

std::vector<StopCase> StopCases() {
    std::vector<StopCase> v;
    for (int solver : {0, 1})
        for (bool whole : {false, true})
            for (Event e : {Event::None, Event::Time, Event::State})
                for (StopBy by : {StopBy::Model, StopBy::Master})
                    for (double P : {1.0, 10.0})
                        for (bool atCallEnd : {false, true}) v.push_back({solver, whole, e, by, P, atCallEnd});
    return v;
}

class StopMeetsEvent : public ::testing::TestWithParam<StopCase> {};

// y' = 1 with the slope 3 from an event at 3.5 (none, a time event, a state
// event at y = 3.5), a stop asked for by the model or by the coupling master
// past 3.5 (in the step that meets the event) or from 4 on (with calls of 1,
// in the step that lands on the call's end), a run to 10 in one call or in
// calls of P: the call that the stop ends reports, as its last row, the time
// its states belong to; every row holds the closed form of its time; and the
// run resumed from there to 10 ends on the branch after the event, y(10) =
// 3.5 + 3 * 6.5 = 23.  Before the mend the solvers' stop exits gave T = TN
// with the states just past the event (a row (6.872, 3.5), where y = 13.6),
// the step-wise driver returned before its restart so that a resumed run kept
// the slope 1, and a stop in the step that landed on the call's end lost that
// call's row (the call to 4 returned y = 4 with the rows ending at 3).
TEST_P(StopMeetsEvent, EveryRowOnTheClosedFormAndTheResumedRunSwitchesBranch) {
    const StopCase c = GetParam();
    const double at = 3.5, tfinal = 10.0;
    const double stopPast = c.atCallEnd ? std::nextafter(4.0, 0.0) : at;
    auto w = std::make_shared<StopWatch>();
    w->by = c.by;
    Driver d(zelimplicit::SlopeChangeAt(c.event, at, stopPast, w), tfinal, c.P, c.solver);
    auto clearStop = [&] {
        d.r.s.sys->runInterrupt = 0;
        SetCfdDpModelType(1);
    };
    auto exact = [&](double t) { return zelimplicit::SlopeChangeExact(c.event, at, t); };
    const auto& rows = d.r.s.outputs;

    // The run up to the stop.
    double callEnd = tfinal;
    int k = 1;
    if (c.whole) {
        EXPECT_EQ(d.Whole(tfinal), 1) << zeltest::ErrText();
    } else {
        ASSERT_EQ(d.Init(c.P), 1);
        for (; k * c.P <= tfinal; ++k) {
            ASSERT_EQ(d.Step((k - 1) * c.P, k * c.P, k == 1 ? 1 : 0), 1) << k << zeltest::ErrText();
            callEnd = k * c.P;
            if (w->requested) break;
        }
    }
    ASSERT_TRUE(w->requested);
    ASSERT_FALSE(rows.empty());
    const double stopT = rows.back().t;
    EXPECT_GT(stopT, stopPast - 0.5);
    EXPECT_LE(stopT, callEnd);
    if (c.event != Event::None && !c.atCallEnd) {
        EXPECT_NEAR(stopT, at, 1e-12) << "the stop honoured at the event";
    }
    if (c.atCallEnd && callEnd == 4.0) {
        EXPECT_EQ(stopT, 4.0) << "the stop in the step that lands on the call's end";
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(rows.back().y[size_t(i)], exact(stopT), 1e-7) << "last row, unknown " << i;
        EXPECT_NEAR(d.r.y[size_t(i)], exact(stopT), 1e-7) << "states after the call, unknown " << i;
    }
    const size_t stopRows = rows.size();

    // The run resumed from the time the stop reported.
    clearStop();
    if (c.whole) {
        EXPECT_EQ(d.WholeFrom(stopT, tfinal), 1) << zeltest::ErrText();
    } else {
        if (stopT < callEnd) {
            EXPECT_EQ(d.Step(stopT, callEnd, 0), 1) << zeltest::ErrText();
        }
        for (++k; k * c.P <= tfinal; ++k) {
            ASSERT_EQ(d.Step((k - 1) * c.P, k * c.P, 0), 1) << k << zeltest::ErrText();
        }
    }
    ASSERT_GT(rows.size(), stopRows);
    EXPECT_EQ(rows.back().t, tfinal);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d.r.y[size_t(i)], exact(tfinal), 1e-7) << i;

    // Every row of the whole run, in time order, on the closed form.
    double last = -1.0;
    for (size_t j = 0; j < rows.size(); ++j) {
        const double t = rows[j].t;
        EXPECT_GE(t, last) << "row " << j;
        EXPECT_LE(t, tfinal) << "row " << j;
        last = t;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rows[j].y[size_t(i)], exact(t), 1e-7) << "row " << j << " at " << t;
    }
    // The rows at the print times P, 2 P, ... are all there: up to the stop
    // (a resumed whole run lays its print times from its own start; the
    // whole-run driver's interval is P widened by rounding), and on to 10
    // on the callers' grid.
    for (int m = 1; m * c.P <= (c.whole ? stopT : tfinal); ++m) {
        bool found = false;
        for (const auto& o : rows) found = found || std::fabs(o.t - m * c.P) <= (c.whole ? 1e-13 * m * c.P : 0.0);
        EXPECT_TRUE(found) << "row at " << m * c.P;
    }
    clearStop();
}

INSTANTIATE_TEST_SUITE_P(Table, StopMeetsEvent, ::testing::ValuesIn(StopCases()), CaseName);

// An event on a call's end (at 4, calls of 1, no stop): a state event at
// y = 4 is located at the end itself, a time event at 4 just past it.  Every
// call ends with its row at its end, every row holds the closed form, and the
// run goes on with the slope 3: y(10) = 4 + 3 * 6 = 22.  The step-wise driver
// used to return at once when the discontinuity lay on the call's end, with
// neither the restart nor the row there: the call to 4 ended with its last
// row at 3, and with the state event the next calls continued from the
// solver's stale history (y(6) = 12.26 where the closed form gives 10).
TEST(ImplicitDriverEvents, EventOnTheEndOfACall) {
    for (int solver : {0, 1}) {
        for (Event e : {Event::Time, Event::State}) {
            SCOPED_TRACE(std::string(solver ? "DASKR " : "DASSL ") + zelimplicit::EventName(e));
            const double at = 4.0, tfinal = 10.0;
            Driver d(zelimplicit::SlopeChangeAt(e, at, tfinal, nullptr), tfinal, 1.0, solver);
            ASSERT_EQ(d.Init(1.0), 1);
            for (int k = 1; k <= 10; ++k) {
                ASSERT_EQ(d.Step(k - 1.0, k, k == 1 ? 1 : 0), 1) << k << zeltest::ErrText();
                EXPECT_EQ(d.r.s.outputs.back().t, double(k));
            }
            for (const auto& o : d.r.s.outputs)
                EXPECT_NEAR(o.y[0], zelimplicit::SlopeChangeExact(e, at, o.t), 1e-7) << o.t;
            EXPECT_NEAR(d.r.y[0], 22.0, 1e-7);
        }
    }
}

// A master that accumulates its time (t += P) calls the step-wise driver with
// DASKR on Robertson's DAE 10^4 times: every call succeeds, and each call that
// an output falls in ends with its row at the master's time.  The print grid
// k P falls ulps away from the accumulated times; an output time a rounding
// error below the master's time used to be written there and move the next
// one a whole interval on, past the call's end, which DASKR refuses
// ("tstop=16.35 is behind tout=16.36" at call 1635 for P = 0.01, at 196 for
// 0.1 and at 446 for 1/3).  Calls of half the print interval met the same
// refusal at the first call.
struct MasterCase {
    const char* name;
    double P;
    int callsPerPrint;
};

class AccumulatingMaster : public ::testing::TestWithParam<MasterCase> {};

TEST_P(AccumulatingMaster, EveryCallSucceedsWithItsRowAtTheMastersTime) {
    const MasterCase c = GetParam();
    const int calls = 10000;
    Driver d(zelsolve::Robertson(), 2.0 * calls * c.P, c.callsPerPrint * c.P, 1);
    ASSERT_EQ(d.Init(c.callsPerPrint * c.P), 1);
    double t = 0.0;
    int off = 0;
    for (int k = 1; k <= calls; ++k) {
        const double tend = t + c.P;
        const size_t before = d.r.s.outputs.size();
        ASSERT_EQ(d.Step(t, tend, k == 1 ? 1 : 0), 1) << "call " << k << " to " << tend << zeltest::ErrText();
        t = tend;
        const bool due = k % c.callsPerPrint == 0;
        const bool rowAtEnd = d.r.s.outputs.size() > before && d.r.s.outputs.back().t == t;
        if (rowAtEnd != due && ++off <= 5)
            ADD_FAILURE() << "call " << k << ": last row at " << d.r.s.outputs.back().t << ", the master at " << t;
        d.r.s.evaluations.clear();
    }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(d.r.s.outputs.back().t, t);
    // Mass is conserved: y1 + y2 + y3 = 1 (the algebraic equation).
    const std::vector<double>& y = d.r.s.outputs.back().y;
    EXPECT_NEAR(y[0] + y[1] + y[2], 1.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Intervals, AccumulatingMaster,
                         ::testing::Values(MasterCase{"P0_01", 0.01, 1}, MasterCase{"P0_1", 0.1, 1},
                                           MasterCase{"P1_3", 1.0 / 3.0, 1},
                                           MasterCase{"P0_01_HalfThePrintInterval", 0.01, 2}),
                         [](const ::testing::TestParamInfo<MasterCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// A master that does not learn where a stop left the run resumes with its
// own next target: the call after the stop starts, in the master's view, at
// the end of the stopped call.
struct ResumeCase {
    int solver;      // 0 DASSL, 1 DASKR (three unknowns)
    Event event;
    bool pastEvent;  // the stop raised from 3.6 (a step after the event), else past 3.5 (at the event)
    double P;
};

std::string ResumeName(const ::testing::TestParamInfo<ResumeCase>& i) {
    const ResumeCase& c = i.param;
    return std::string(c.solver ? "DASKR_" : "DASSL_") + zelimplicit::EventName(c.event) +
           (c.pastEvent ? "_StopFrom3_6" : "_StopAtTheEvent") + "_P" + std::to_string(int(c.P));
}

std::vector<ResumeCase> ResumeCases() {
    std::vector<ResumeCase> v;
    for (int solver : {0, 1})
        for (Event e : {Event::Time, Event::State})
            for (bool past : {false, true})
                for (double P : {1.0, 10.0}) v.push_back({solver, e, past, P});
    return v;
}

class ResumeWithTheMastersTarget : public ::testing::TestWithParam<ResumeCase> {};

// y' = 1, slope 3 from an event at 3.5 (closed form y(20) = 53), a stop by
// the model at the event or in a step past it, calls of P to 20; after the
// stopped call the master withdraws the stop and goes on with its targets,
// (k P, (k + 1) P).  Every call succeeds, every row holds the closed form of
// its time and the run ends at 20 on it.  The restart at a located event
// left the solver to start afresh at the time the next call passed: with
// DASKR that call failed ("The values of tout and t are equal", result 0),
// with DASSL the solution was shifted in time (y(20) = 56.37, and a row at
// the call's end with the states of the stop).
TEST_P(ResumeWithTheMastersTarget, TheRunGoesOnWhereTheStopLeftIt) {
    const ResumeCase c = GetParam();
    const double at = 3.5, tfinal = 20.0;
    auto w = std::make_shared<StopWatch>();
    Driver d(zelimplicit::SlopeChangeAt(c.event, at, c.pastEvent ? 3.6 : at, w), tfinal, c.P, c.solver);
    ASSERT_EQ(d.Init(c.P), 1);
    bool stopped = false;
    for (int k = 1; k * c.P <= tfinal; ++k) {
        ASSERT_EQ(d.Step((k - 1) * c.P, k * c.P, k == 1 ? 1 : 0), 1) << "call " << k << zeltest::ErrText();
        if (w->requested && !stopped) {
            stopped = true;
            d.r.s.sys->runInterrupt = 0;
        }
    }
    ASSERT_TRUE(stopped);
    const auto& rows = d.r.s.outputs;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().t, tfinal);
    double last = -1.0;
    for (size_t j = 0; j < rows.size(); ++j) {
        EXPECT_GE(rows[j].t, last) << "row " << j;
        last = rows[j].t;
        EXPECT_NEAR(rows[j].y[0], zelimplicit::SlopeChangeExact(c.event, at, rows[j].t), 1e-7)
            << "row " << j << " at " << rows[j].t;
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d.r.y[size_t(i)], 53.0, 1e-7) << i;
}

INSTANTIATE_TEST_SUITE_P(Table, ResumeWithTheMastersTarget, ::testing::ValuesIn(ResumeCases()), ResumeName);

}  // namespace

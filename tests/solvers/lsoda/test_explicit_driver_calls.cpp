// The explicit driver stepped as a co-simulation master steps a slave: what
// one call does in its own name (samples, output rows, linear analyses) stays
// within its end, a call that starts just below a print time costs what one
// on the print time costs, and a second start on one system behaves as the
// first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "linalg/la_study.h"
#include "runtime/discontinuity.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "solvers/common/analysis_jobs.h"
#include "solvers/common/harness.h"
#include "solvers/lsoda/explicit_driver.h"
#include "solvers/lsoda/explicit_run.h"

namespace {

using zelsolve::Problem;
using zelsolve::SolverSystem;

using MasterRun = zelsolve::ExplicitRun;

// y' = 1 from 0 (y = t), sampled every `period` from `period` on: the model
// registers its next sample time j * period at every check and counts each
// sample it takes, with the end of the call in progress at that moment.
struct Periodic {
    double period = 0.0;
    int next = 1;
    double callStart = 0.0, callEnd = 0.0;
    std::vector<double> taken;
    int outside = 0;   // samples taken outside the call in progress
};

Problem PeriodicSampler(const std::shared_ptr<Periodic>& log) {
    Problem p;
    p.name = "periodic sampler";
    p.n = 1;
    p.y0 = {0.0};
    p.rhs = [log](double t, double*, double* f, int*) {
        double ts = log->next * log->period;
        if (zelsample_(&ts) && t == ts) {
            log->taken.push_back(t);
            if (!(t > log->callStart && t <= log->callEnd)) ++log->outside;
            ++log->next;
        }
        f[0] = 1.0;
    };
    return p;
}

// A sampler every 0.37 s under a print interval of 1 s, stepped to targets
// k P, k P / 3 and k 100 P: no sample and no output row of a call lies past
// its end (or before its start), and every sample time before the last
// target is taken exactly once, in order.  A step that crossed the call's
// end used to take the samples up to the step's end, with the output rows
// before them (one call early: a sampled submodel took the inputs of the
// interval before its own).
TEST(ExplicitDriverCalls, NothingPastTheEndOfACall) {
    const double print = 1.0, period = 0.37;
    struct Case {
        double call;
        int calls;
    };
    for (const Case& k : {Case{print, 30}, Case{print / 3.0, 90}, Case{100.0 * print, 3}}) {
        SCOPED_TRACE("calls of " + std::to_string(k.call));
        const double last = k.calls * k.call;
        auto log = std::make_shared<Periodic>();
        log->period = period;
        MasterRun r(PeriodicSampler(log), last, print);
        ASSERT_EQ(r.Init(), 1);
        int rowsPast = 0;
        double start = 0.0;
        for (int i = 1; i <= k.calls; ++i) {
            const double end = i * k.call;
            log->callStart = start;
            log->callEnd = end;
            const size_t rows = r.s.outputs.size();
            ASSERT_EQ(IntegrateStep(r.s.sys, start, end), 1) << i;
            for (size_t j = rows; j < r.s.outputs.size(); ++j)
                if (r.s.outputs[j].t > end || r.s.outputs[j].t < start) {
                    if (++rowsPast <= 3) ADD_FAILURE() << "row at " << r.s.outputs[j].t << " in [" << start << ", " << end << "]";
                }
            EXPECT_NEAR(r.s.sys->states[0], end, 1e-9 * (1.0 + end));
            r.s.evaluations.clear();
            start = end;
        }
        EXPECT_EQ(rowsPast, 0);
        EXPECT_EQ(log->outside, 0);
        std::vector<double> expected;
        for (int j = 1; j * period < last; ++j) expected.push_back(j * period);
        EXPECT_EQ(log->taken, expected);
        // One row at every print time (k P widened by 10 machine epsilons
        // per unit, or the call's end on it), each at its own time (y = t);
        // the last one at the last target.
        ASSERT_EQ(r.s.outputs.size(), static_cast<size_t>(last / print + 1.5));
        for (size_t j = 0; j < r.s.outputs.size(); ++j)
            EXPECT_NEAR(r.s.outputs[j].t, j * print, 1e-12 * (1.0 + j)) << j;
        EXPECT_EQ(r.s.outputs.back().t, last);
        for (const auto& o : r.s.outputs) EXPECT_NEAR(o.y[0], o.t, 1e-9 * (1.0 + o.t)) << o.t;
    }
}

}  // namespace

namespace {

// Robertson through the driver at calls of P up to a last target of a run
// planned to 30 s (a master that ends early), with the automatic linear
// analysis sampling every s: after every call no job lies past the call's
// end and the jobs before its start are those that were there, and at the
// end every sampling time before the last target has its one job.  The
// steps that crossed a call's end used to leave their jobs past it (one at
// 20.001 after the last call); a grid time came back to be sampled twice
// after a restart; and the drop of a Jacobian's job past the end took the
// samples behind it in the list with it, which the next call took again,
// before its start.
TEST(ExplicitDriverCalls, AnalysisJobsStayWithinTheirCall) {
    struct Case {
        double print, sample;
        int calls;
    };
    for (const Case& c : {Case{0.01, 0.01, 2000}, Case{0.01, 0.003, 2000}, Case{0.005, 0.001, 200}}) {
        const double print = c.print, sample = c.sample;
        const int calls = c.calls;
        SCOPED_TRACE(std::to_string(print) + " " + std::to_string(sample));
        MasterRun r(zelsolve::Robertson(), 30.0, print);
        ASSERT_EQ(r.Init(), 1);
        ALA_Setparam(1, 0, sample);
        ALA_Init(0.0, 30.0);
        ASSERT_EQ(ALA_IsFullAnalysisMode(), 0);
        const ALA_STUDY* st = LAStudyOf(r.s.sys);
        ASSERT_NE(st, nullptr);
        int past = 0;
        const auto JobsBefore = [st](double t) {
            int count = 0;
            for (const ALA_JOB* j = st->jobList; j; j = j->nextJob) count += j->jobTime < t;
            return count;
        };
        for (int k = 1; k <= calls; ++k) {
            const double start = (k - 1) * print, end = k * print;
            const int before = JobsBefore(start);
            ASSERT_EQ(IntegrateStep(r.s.sys, start, end), 1) << k;
            for (const ALA_JOB* j = st->jobList; j; j = j->nextJob)
                if (j->jobTime > end && ++past <= 3) ADD_FAILURE() << "job at " << j->jobTime << " after the call to " << end;
            if (JobsBefore(start) != before && ++past <= 3) ADD_FAILURE() << "jobs before " << start << " changed";
            r.s.evaluations.clear();
        }
        EXPECT_EQ(past, 0);
        std::map<double, int> jobs;
        for (const ALA_JOB* j = st->jobList; j; j = j->nextJob) ++jobs[j->jobTime];
        int wrong = 0;
        const int samples = int(std::lround(calls * print / sample));
        for (int j = 1; j < samples && wrong < 5; ++j) {
            const auto at = jobs.find(j * sample);
            const int count = at == jobs.end() ? 0 : at->second;
            if (count != 1) {
                ADD_FAILURE() << count << " jobs at " << j * sample;
                ++wrong;
            }
        }
        ALA_Setparam(0, 0, 0.0);
    }
}

// The automatic linear analysis sampling every s on a run to a final time
// that s divides (k s equal to it in doubles: 2000 times 0.01 is 20, 40
// times 0.25 is 10), through one call over the run and through calls of one
// print interval each: every sampling time up to and with the final time has
// its one job.  The job at the final time used to be lost: the step's
// sampling takes the times before the end it reached, the call never reaches
// past the run's end, and no later call comes (1999 jobs of 2000 for s =
// 0.01 on [0, 20]).  0.1 divides 0.3 only in decimals: its third sample time
// is the final time, not 3 x 0.1 a rounding past it.
TEST(ExplicitDriverCalls, AnalysisJobAtTheFinalTime) {
    struct Case {
        Problem (*problem)();
        double final, sample, print;
        bool oneCall;
    };
    const Case cases[] = {{&zelsolve::Robertson, 20.0, 0.01, 0.01, false},
                          {&zelsolve::Robertson, 20.0, 0.01, 0.01, true},
                          {&zelsolve::Hires, 10.0, 0.25, 0.1, false},
                          {&zelsolve::Hires, 10.0, 0.25, 0.1, true},
                          {&zelsolve::Hires, 0.3, 0.1, 0.1, false},
                          {&zelsolve::Hires, 0.3, 0.1, 0.1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem().name + " to " + std::to_string(c.final) + (c.oneCall ? " one call" : " calls of P"));
        MasterRun r(c.problem(), c.final, c.print);
        ASSERT_EQ(r.Init(), 1);
        ALA_Setparam(1, 0, c.sample);
        ALA_Init(0.0, c.final);
        const ALA_STUDY* st = LAStudyOf(r.s.sys);
        ASSERT_NE(st, nullptr);
        if (c.oneCall) {
            ASSERT_EQ(IntegrateStep(r.s.sys, 0.0, c.final), 1);
        } else {
            const int calls = int(std::lround(c.final / c.print));
            for (int k = 1; k <= calls; ++k) {
                ASSERT_EQ(IntegrateStep(r.s.sys, (k - 1) * c.print, k == calls ? c.final : k * c.print), 1) << k;
                r.s.evaluations.clear();
            }
        }
        zelsolve::ExpectOneJobPerSampleTime(st, c.final, c.sample);
        ALA_Setparam(0, 0, 0.0);
    }
}

// y' = 1 from 0 (y = t).
Problem UnitRate() {
    Problem p;
    p.name = "unit-rate";
    p.n = 1;
    p.y0 = {0.0};
    p.rhs = [](double, double*, double* f, int*) { f[0] = 1.0; };
    return p;
}

// A master that adds up its intervals ends its calls a rounding distance
// below the print times; with targets k P - 1e-9 P every call but the first
// starts 1e-9 P below a print time.  Its evaluations per call stay within 1.5
// times those of calls on k P (y' = 1, HIRES, Robertson; P = 0.01 and 0.1).
// The first step of each call used to be held to the 1e-9 P up to the print
// time, and the integrator climbed back from there (4.7 times the
// evaluations for y' = 1).
TEST(ExplicitDriverCalls, CallsJustBelowPrintTimesCostWhatCallsOnThemCost) {
    struct Case {
        Problem (*problem)();
        double print;
    };
    const Case cases[] = {{&UnitRate, 0.01},          {&UnitRate, 0.1},           {&zelsolve::Hires, 0.01},
                          {&zelsolve::Hires, 0.1},    {&zelsolve::Robertson, 0.01}, {&zelsolve::Robertson, 0.1}};
    const int calls = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem().name + " at " + std::to_string(c.print));
        long evaluations[2] = {0, 0};
        for (int below = 0; below < 2; ++below) {
            MasterRun r(c.problem(), calls * c.print, c.print);
            ASSERT_EQ(r.Init(), 1);
            r.s.ResetCounts();
            double t = 0.0;
            for (int k = 1; k <= calls; ++k) {
                const double end = k == calls || !below ? k * c.print : (k - 1e-9) * c.print;
                ASSERT_EQ(IntegrateStep(r.s.sys, t, end), 1) << k;
                t = end;
                evaluations[below] += r.s.Full() + r.s.Columns();
                r.s.ResetCounts();
            }
        }
        EXPECT_LE(evaluations[1], 1.5 * evaluations[0]) << evaluations[1] << " against " << evaluations[0];
    }
}

// A second start on one system behaves as the first: the print interval that
// the first start wrote back into the options (widened by 10 machine
// epsilons) is not widened again, the print times of both runs fall on the
// caller's grid k P, and the second run costs what the first cost.  Each
// start used to widen the value in the options once more (P (1 + 10 eps),
// then P (1 + 20 eps), ...), and the print times left the caller's grid.
TEST(ExplicitDriverCalls, SecondStartOnOneSystemWidensTheCallersInterval) {
    for (double print : {0.01, 0.1, 0.3}) {
        SCOPED_TRACE(print);
        const int calls = 1000;
        MasterRun r(zelsolve::Hires(), calls * print, print);
        const std::vector<double> y0 = r.s.problem.y0;
        double written[3] = {};
        long evaluations[3] = {};
        for (int run = 0; run < 3; ++run) {
            for (int i = 0; i < r.s.problem.n; ++i) r.s.sys->states[i] = y0[static_cast<size_t>(i)];
            r.s.sys->firstCall = 1;
            r.s.outputs.clear();
            ASSERT_EQ(r.Init(), 1);
            written[run] = r.s.sys->simOptions->printInterval;
            r.s.ResetCounts();
            for (int k = 1; k <= calls; ++k) {
                ASSERT_EQ(IntegrateStep(r.s.sys, (k - 1) * print, k * print), 1) << run << " " << k;
                evaluations[run] += r.s.Full() + r.s.Columns();
                r.s.ResetCounts();
            }
            ASSERT_EQ(r.s.outputs.size(), static_cast<size_t>(calls) + 1) << run;
            int off = 0;
            for (int k = 0; k <= calls; ++k)
                if (r.s.outputs[static_cast<size_t>(k)].t != k * print && ++off <= 3)
                    ADD_FAILURE() << "run " << run << ": row " << k << " at " << r.s.outputs[static_cast<size_t>(k)].t;
        }
        EXPECT_EQ(written[0], print * (1.0 + 10.0 * 2.220446049250313e-16));
        EXPECT_EQ(written[1], written[0]);
        EXPECT_EQ(written[2], written[0]);
        EXPECT_EQ(evaluations[1], evaluations[0]);
        EXPECT_EQ(evaluations[2], evaluations[0]);
    }
}

}  // namespace

namespace {

// A master whose last call ends past the run's final time: targets 1..10 on
// a run to 9.5, 2000 calls of t += 0.01 on a run to 20 (the sum ends at
// 20.000000000000327), and a last target 10 + 1e-12 on a run to 10.  Every
// call returns, the last one at the final time (GetTimeReached) with y = t
// there, and with exactly one row at the final time and none past it.  The
// driver never returned from such a call: the output time was held at the
// final time while the call's end lay beyond it, and the row at the final
// time was written again and again (the test stops the run after a bounded
// number of rows).
struct PastFinalCase {
    const char* name;
    double final, print;
    std::vector<double> targets;
};

std::vector<PastFinalCase> PastFinalCases() {
    std::vector<PastFinalCase> v;
    PastFinalCase units{"TargetsOneToTenOnARunTo9_5", 9.5, 1.0, {}};
    for (int k = 1; k <= 10; ++k) units.targets.push_back(k);
    v.push_back(units);
    PastFinalCase sum{"AccumulatedHundredthsOnARunTo20", 20.0, 0.01, {}};
    double t = 0.0;
    for (int k = 1; k <= 2000; ++k) sum.targets.push_back(t += 0.01);
    v.push_back(sum);
    PastFinalCase ulps{"LastTargetARoundingPast10", 10.0, 1.0, {}};
    for (int k = 1; k <= 9; ++k) ulps.targets.push_back(k);
    ulps.targets.push_back(10.0 + 1e-12);
    v.push_back(ulps);
    return v;
}

class ExplicitDriverPastFinal : public ::testing::TestWithParam<PastFinalCase> {};

TEST_P(ExplicitDriverPastFinal, TheCallEndsAtTheFinalTimeWithOneRowThere) {
    const PastFinalCase& c = GetParam();
    ASSERT_GT(c.targets.back(), c.final);
    MasterRun r(UnitRate(), c.final, c.print);
    r.s.outputCap = 2 * c.targets.size() + 10;
    ASSERT_EQ(r.Init(), 1);
    double t = 0.0;
    for (double end : c.targets) {
        ASSERT_EQ(IntegrateStep(r.s.sys, t, end), 1) << end;
        ASSERT_EQ(r.s.sys->runInterrupt, 0) << "the call to " << end << " did not end";
        t = end;
        r.s.evaluations.clear();
    }
    EXPECT_EQ(GetTimeReached(r.s.sys), c.final);
    EXPECT_NEAR(r.s.sys->states[0], c.final, 1e-9 * c.final);
    int atFinal = 0, past = 0;
    for (const auto& o : r.s.outputs) {
        atFinal += o.t == c.final;
        past += o.t > c.final;
    }
    EXPECT_EQ(atFinal, 1);
    EXPECT_EQ(past, 0);
    EXPECT_EQ(r.s.outputs.back().t, c.final);
    EXPECT_NEAR(r.s.outputs.back().y[0], c.final, 1e-9 * c.final);
}

INSTANTIATE_TEST_SUITE_P(Schedules, ExplicitDriverPastFinal, ::testing::ValuesIn(PastFinalCases()),
                         [](const ::testing::TestParamInfo<PastFinalCase>& i) { return std::string(i.param.name); });

}  // namespace

// The implicit drivers with DASSL and DASKR on Robertson's DAE and the
// pendulum: outputs at print times against the reference solutions, the
// small-system switch, the member's times.
#include <gtest/gtest.h>

#include <cmath>

#include "driver_fixture.h"
#include "linalg/denselu.h"
#include "reference/dae_references.h"
#include "reference/reference_values.h"
#include "runtime/pacing.h"
#include "runtime/runstats.h"
#include "runtime/simoptions.h"
#include "solvers/implicit/implicit_driver.h"

namespace {

using zelinit::InitRun;
using zelsolve::Problem;

const std::vector<double>* Reference(const std::string& name, double t) {
    for (const auto& r : zelsolve::References())
        if (name == r.name)
            for (const auto& p : r.points)
                if (std::fabs(p.t - t) < 1e-9) return &p.y;
    return nullptr;
}

struct Driver : zelinit::ImplicitDriverRun {
    using ImplicitDriverRun::ImplicitDriverRun;
    int Steps(double tfinal, double chunk) {
        Init(chunk);
        // The first step starts the integration with consistent starting values.
        int ok = 1;
        for (double t = 0.0; t < tfinal - 1e-12 && ok; t += chunk) ok = Step(t, t + chunk, t == 0.0 ? 1 : 0);
        return ok;
    }
    // Every output at a reference time matches the reference (relative 1e-4
    // of the largest component).
    void CheckOutputs(const std::string& name, int expectMatches) {
        int matched = 0;
        for (const auto& o : r.s.outputs) {
            const std::vector<double>* ref = Reference(name, o.t);
            if (!ref) continue;
            ++matched;
            double scale = 0.0;
            for (double v : *ref) scale = std::max(scale, std::fabs(v));
            for (size_t i = 0; i < ref->size(); ++i) EXPECT_NEAR(o.y[i], (*ref)[i], 1e-4 * scale) << name << o.t;
        }
        EXPECT_GE(matched, expectMatches) << name;
    }
};

Problem Robertson() {
    Problem p = zelsolve::Robertson();
    return p;
}

// Reference: Radau at rtol 1e-13 (tests/reference/reference_values.h).
TEST(ImplicitDriver, DasslWholeRunAndStepsMatchReferences) {
    {
        Driver d(Robertson(), 40.0, 0.4, 0);
        EXPECT_EQ(d.Whole(40.0), 1);
        d.CheckOutputs("robertson", 2);
    }
    {
        Driver d(zelsolve::Pendulum(), 1.0, 0.25, 0);
        EXPECT_EQ(d.Whole(1.0), 1);
        d.CheckOutputs("pendulum", 4);
    }
    Driver d(zelsolve::Pendulum(), 1.0, 0.25, 0);
    EXPECT_EQ(d.Steps(1.0, 0.25), 1);
    d.CheckOutputs("pendulum", 4);
    EXPECT_NE(DGetTout(d.r.s.sys), 1e-30);
    DSetTout(d.r.s.sys, 0.625);
    EXPECT_EQ(DGetTout(d.r.s.sys), 0.625);
    FreeImplicitSolverMember(d.r.s.sys);
    EXPECT_EQ(DGetTout(d.r.s.sys), 1e-30);
    DSetTout(d.r.s.sys, 3.0);   // nothing without a member
    EXPECT_EQ(DGetTout(d.r.s.sys), 1e-30);
}

// DASKR chosen for two equations: DASSL runs it after the two lines.
TEST(ImplicitDriver, SmallSystemSwitchesToDassl) {
    Problem p = zelsolve::Lambda(-1.0);
    p.algebraic = {0};
    Driver d(p, 1.0, 0.5, 1);
    EXPECT_EQ(d.Whole(1.0), 1);
    EXPECT_EQ(UseDASKR_(), 0);
    EXPECT_NE(zeltest::ErrText().find("Iterative methods can only be used with more than 2 state variables\n"
                                      "An automatic switch to direct algorithm has been processed.\n"),
              std::string::npos);
    d.CheckOutputs("lambda", 2);
}

// DASKR through the drivers matches the same references as DASSL.
TEST(ImplicitDriver, DaskrWholeRunMatchesReferences) {
    Driver d(Robertson(), 40.0, 0.4, 1);
    EXPECT_EQ(d.Whole(40.0), 1);
    d.CheckOutputs("robertson", 2);
    Driver q(zelsolve::Pendulum(), 1.0, 0.25, 1);
    EXPECT_EQ(q.Steps(1.0, 0.25), 1) << zeltest::ErrText();
    q.CheckOutputs("pendulum", 4);
    ASSERT_NE(ImplicitMemberOf(q.r.s.sys), nullptr);
    EXPECT_EQ(ImplicitMemberOf(q.r.s.sys)->info[11], 0);   // direct method
}

// The bouncing ball's state events end DASSL's steps; each restart runs the
// initialisation again and the outputs follow the closed form.
TEST(ImplicitDriver, StateEventsRestartWithInitialisation) {
    Problem p = zelsolve::BouncingBall();
    // The check evaluation reports the event through its flag cell; the
    // accepting evaluation reverses the speed (restitution 0.8).
    p.rhs = [](double, double* y, double* f, int* flag) {
        if (y[0] <= 0.0 && y[1] < 0.0) {
            if (flag && *flag == 2) *flag = 3;
            else if (flag && *flag == 0) ChangeState(GetGlobalSystem(), &y[1], -0.8 * y[1]);
        }
        f[0] = y[1];
        f[1] = -9.81;
    };
    Driver d(p, 2.0, 0.1, 0);
    EXPECT_EQ(d.Whole(2.0), 1);
    d.CheckOutputs("ball", 3);
}

// An output time within 1e-4 of an interval before the final time becomes
// the final time: 1.00001 - 1 = 1e-5 < 0.25e-4, so no output at 1.
TEST(ImplicitDriver, OutputNearTheFinalTimeMovesToIt) {
    Problem p = zelsolve::Lambda(-1.0);
    p.algebraic = {0};
    Driver d(p, 1.00001, 0.25, 0);
    EXPECT_EQ(d.Whole(1.00001), 1);
    std::vector<double> times;
    for (const auto& o : d.r.s.outputs) times.push_back(o.t);
    // One output at t = 0: the driver's start output (the initialisation's
    // progress output no longer repeats it at its first pseudo-step).
    const double expect[] = {0.0, 0.25, 0.5, 0.75, 1.00001};
    ASSERT_EQ(times.size(), 5u) << ::testing::PrintToString(times);
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(times[i], expect[i], 1e-12) << i;
    EXPECT_NEAR(d.r.y[0], std::exp(-1.00001), 1e-6);
}

// The whole-run driver starts the run statistics afresh while the system's
// first evaluation has not finished (a new run), whatever an earlier use of
// the record left in them, and adds to them in a later run of the same
// system: y' = -y from 1 on [0, 1] twice, so the second run takes the same
// steps again and the BDF step count doubles.
TEST(ImplicitDriver, WholeRunStatisticsAfterAFirstAndASecondRun) {
    Problem p = zelsolve::Lambda(-1.0);
    p.algebraic = {0};
    Driver d(p, 1.0, 0.25, 0);
    RunStatsStruct* st = d.r.s.sys->runStats;
    ASSERT_NE(st, nullptr);
    // Left over from an earlier use of the record.
    st->adamsSteps[0] = 5;
    st->bdfSteps[0] = 1000000;
    st->numDisc = 3;
    st->minStepUsed = 1e-300;
    st->maxStepUsed = 1e300;
    auto bdfTotal = [&] {
        int64_t total = 0;
        for (int64_t b : st->bdfSteps) total += b;
        return total;
    };
    ASSERT_EQ(d.r.s.sys->firstCall, 1);
    EXPECT_EQ(d.Whole(1.0), 1);
    const int64_t first = bdfTotal();
    EXPECT_EQ(st->adamsSteps[0], -1);
    EXPECT_EQ(st->numDisc, 0);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 1000);
    const double minStep = st->minStepUsed, maxStep = st->maxStepUsed;
    EXPECT_GT(minStep, 1e-12);
    EXPECT_LE(minStep, maxStep);
    EXPECT_LE(maxStep, 1.0);
    EXPECT_NEAR(d.r.y[0], std::exp(-1.0), 1e-6);

    ASSERT_EQ(d.r.s.sys->firstCall, 0);
    d.r.y = p.y0;
    d.r.yp = {-1.0};
    EXPECT_EQ(d.Whole(1.0), 1);
    EXPECT_EQ(bdfTotal(), 2 * first);
    EXPECT_EQ(st->adamsSteps[0], -1);
    EXPECT_EQ(st->numDisc, 0);
    EXPECT_EQ(st->minStepUsed, minStep);
    EXPECT_EQ(st->maxStepUsed, maxStep);
}

// A stop requested by the model ends DIntegrateStep even when the caller's
// stop flag stays clear (otherwise a stopped run returning -1 never ends).
TEST(ImplicitDriver, SystemStopRequestEndsTheStep) {
    Driver d(zelsolve::Pendulum(), 1.0, 0.25, 0);
    const int n = d.r.n;
    DIntegrateInit(d.r.s.sys, 0, 0.0, 0.25, 0.0, d.r.y.data(), d.r.yp.data(), 1e30, n, nullptr, 0.0, nullptr, 0,
                   n + 40, 40 + 9 * n + n * n, 0, 0, 0, 0, d.r.s.problem.algebraic.data());
    const std::vector<double> before = d.r.y;
    d.r.s.sys->runInterrupt = 1;
    int stop = 0;
    EXPECT_EQ(DIntegrateStep(d.r.s.sys, 0, 0.0, 0.25, 0.0, d.r.y.data(), d.r.yp.data(), 1e30, n, nullptr, 0.0,
                             nullptr, 0, 0, 0, 0, 0, 0, 0, 0, d.r.s.problem.algebraic.data(), &stop),
              1);
    EXPECT_EQ(d.r.y, before);
    d.r.s.sys->runInterrupt = 0;
}

}  // namespace

namespace {

// y' = 1 from 0 (y = t) and Prothero and Robinson's stiff test,
// y' = -1e4 (y - sin t) + cos t from 0 (y = sin t): closed forms.
Problem UnitRate() {
    Problem p = zelinit::OneUnknown("unit-rate", 0.0, 1.0, [](double, double*, double* f, int*) { f[0] = 1.0; });
    p.exact = [](double t, double* y) { y[0] = t; };
    return p;
}
Problem ProtheroRobinson() {
    Problem p = zelinit::OneUnknown("prothero-robinson", 0.0, 1.0, [](double t, double* y, double* f, int*) {
        f[0] = -1e4 * (y[0] - std::sin(t)) + std::cos(t);
    });
    p.exact = [](double t, double* y) { y[0] = std::sin(t); };
    return p;
}

// DIntegrateStep on a caller's grid k P over 10^4 intervals, P not exactly
// representable: each call ends with the states of its end (closed form) and
// writes its one output point at that time.  The output time used to be a
// running sum that fell ulps short of k P, so the points drifted off the
// caller's times and each such call ended with a second, ulp-long stretch.
TEST(ImplicitDriverGrid, StepsOnTheCallersGrid) {
    struct Case {
        Problem (*problem)();
        double tol;
    };
    const Case problems[] = {{&UnitRate, 1e-9}, {&ProtheroRobinson, 1e-5}};
    const int calls = 10000;
    for (const Case& c : problems) {
        for (double print : {0.01, 0.1, 0.3}) {
            SCOPED_TRACE(c.problem().name + " at " + std::to_string(print));
            Driver d(c.problem(), calls * print, print, 0);
            const int n = d.r.n;
            ASSERT_EQ(DIntegrateInit(d.r.s.sys, 0, 0.0, print, 0.0, d.r.y.data(), d.r.yp.data(), 1e30, n, nullptr,
                                     0.0, nullptr, 0, n + 40, 40 + 9 * n + n * n, 0, 0, 0, 0,
                                     d.r.s.problem.algebraic.data()),
                      1);
            const size_t first = d.r.s.outputs.size();
            int stop = 0;
            double worst = 0.0, exact = 0.0;
            for (int k = 1; k <= calls; ++k) {
                ASSERT_EQ(DIntegrateStep(d.r.s.sys, 0, (k - 1) * print, k * print, 0.0, d.r.y.data(), d.r.yp.data(),
                                         1e30, n, nullptr, 0.0, nullptr, 0, 0, 0, 0, 0, 0, 0, k == 1 ? 1 : 0,
                                         d.r.s.problem.algebraic.data(), &stop),
                          1)
                    << k;
                d.r.s.problem.exact(k * print, &exact);
                worst = std::fmax(worst, std::fabs(d.r.y[0] - exact));
                d.r.s.evaluations.clear();
            }
            EXPECT_LE(worst, c.tol * (1.0 + calls * print));
            ASSERT_EQ(d.r.s.outputs.size() - first, static_cast<size_t>(calls));
            int off = 0;
            for (int k = 1; k <= calls && off < 5; ++k)
                if (d.r.s.outputs[first + static_cast<size_t>(k) - 1].t != k * print) {
                    ADD_FAILURE() << "output " << k << " at " << d.r.s.outputs[first + static_cast<size_t>(k) - 1].t;
                    ++off;
                }
        }
    }
}

// The master of a coupling stops before its end time: the notification that
// the model sees ends the step-wise and the whole-run driver's calls (both
// used to ask only for the system's stop request and ran on to the end).
TEST(ImplicitDriverStop, MasterStoppedEndsTheRun) {
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole run" : "steps");
        Problem p = UnitRate();
        p.rhs = [](double t, double*, double* f, int*) {
            if (t > 0.3) {
                SetCfdDpModelType(2);
                notifyDpMasterStoppedBeforeEndTime(t);
            }
            f[0] = 1.0;
        };
        Driver d(p, 10.0, 0.25, 0);
        const int n = d.r.n;
        if (whole) {
            EXPECT_EQ(d.Whole(10.0), 1);
        } else {
            ASSERT_EQ(DIntegrateInit(d.r.s.sys, 0, 0.0, 10.0, 0.0, d.r.y.data(), d.r.yp.data(), 1e30, n, nullptr, 0.0,
                                     nullptr, 0, n + 40, 40 + 9 * n + n * n, 0, 0, 0, 0,
                                     d.r.s.problem.algebraic.data()),
                      1);
            int stop = 0;
            EXPECT_EQ(DIntegrateStep(d.r.s.sys, 0, 0.0, 10.0, 0.0, d.r.y.data(), d.r.yp.data(), 1e30, n, nullptr, 0.0,
                                     nullptr, 0, 0, 0, 0, 0, 0, 0, 1, d.r.s.problem.algebraic.data(), &stop),
                      1);
        }
        // The output points end with the print time 0.25 (and the point
        // where the step under way ended).
        ASSERT_FALSE(d.r.s.outputs.empty());
        EXPECT_LT(d.r.s.outputs.back().t, 1.0);
        EXPECT_LT(d.r.y[0], 1.0);
        SetCfdDpModelType(1);
    }
}

}  // namespace

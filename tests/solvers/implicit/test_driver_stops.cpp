// The implicit drivers (DASSL and DASKR) when a stop ends a call short of its
// end, outputs written before samples inside a step, and the rows of a
// consistent start.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "linalg/denselu.h"
#include "runtime/discontinuity.h"
#include "runtime/pacing.h"
#include "runtime/simoptions.h"
#include "solvers/implicit/implicit_driver.h"
#include "solvers/lsoda/explicit_driver.h"
#include "solvers/lsoda/explicit_run.h"

namespace {

using zelinit::InitRun;
using zelsolve::Problem;

using Driver = zelinit::ImplicitDriverRun;

// y' = 1 in three unknowns from 0 (DASKR needs more than two): y = t.
Problem UnitRates() {
    Problem p;
    p.name = "unit-rates";
    p.n = 3;
    p.y0 = {0.0, 0.0, 0.0};
    p.yp0 = {1.0, 1.0, 1.0};
    p.algebraic = {0, 0, 0};
    p.rhs = [](double, double*, double* f, int*) { f[0] = f[1] = f[2] = 1.0; };
    p.exact = [](double t, double* y) { y[0] = y[1] = y[2] = t; };
    return p;
}

using zeltest::StopBy;
using zeltest::StopWatch;

// A stop at 3.5 with calls on k P (P = 1, 10) and with one call over the
// whole run, by the model and by the coupling master: the call ends within
// the step under way (no later than the time of the evaluation that asked:
// a BDF step evaluates at its end only), its last output is the time its
// states belong to (y = t, closed form), and nothing lies past the call's
// end.  DASKR had no
// stop test inside a call: it integrated on to the output time (383
// evaluations after the request) and wrote a row there; the whole-run driver
// ended with its last row at the last print time and the states of the step
// beyond it.
TEST(ImplicitDriverStop, AStopEndsTheCallWhereItsStatesAre) {
    for (int solver : {0, 1}) {
        for (bool whole : {false, true}) {
            for (double P : {1.0, 10.0}) {
                for (StopBy by : {StopBy::Model, StopBy::Master}) {
                    SCOPED_TRACE(std::string(solver ? "DASKR" : "DASSL") + (whole ? " DIntegrate" : " DIntegrateStep") +
                                 " P = " + std::to_string(P) + (by == StopBy::Model ? " model" : " master"));
                    auto w = std::make_shared<StopWatch>();
                    w->by = by;
                    const double tfinal = 20.0;
                    Driver d(zelsolve::UnitRatesStoppingAt(3, 3.5, w), tfinal, P, solver);
                    double callEnd = tfinal;
                    if (whole) {
                        EXPECT_EQ(d.Whole(tfinal), 1);
                    } else {
                        ASSERT_EQ(d.Init(P), 1);
                        for (int k = 1; k * P <= tfinal; ++k) {
                            ASSERT_EQ(d.Step((k - 1) * P, k * P, k == 1 ? 1 : 0), 1) << k;
                            callEnd = k * P;
                            if (w->requested) break;
                        }
                    }
                    ASSERT_TRUE(w->requested);
                    EXPECT_LE(w->after, 12) << "evaluations after the stop request";
                    ASSERT_FALSE(d.r.s.outputs.empty());
                    const zelsolve::OutputPoint& last = d.r.s.outputs.back();
                    EXPECT_LE(last.t, callEnd);
                    EXPECT_LE(last.t, w->at);
                    EXPECT_GT(last.t, 3.0);
                    for (int i = 0; i < 3; ++i) {
                        EXPECT_NEAR(last.y[size_t(i)], last.t, 1e-9 * last.t) << i;
                        EXPECT_NEAR(d.r.y[size_t(i)], last.t, 1e-9 * last.t) << i;
                    }
                    for (const auto& o : d.r.s.outputs) EXPECT_LE(o.t, callEnd);
                    SetCfdDpModelType(1);
                    d.r.s.sys->runInterrupt = 0;
                }
            }
        }
    }
}

}  // namespace
namespace {

// y' = 1 in three unknowns that samples every `period` (k period from the
// count), as a sampled submodel does: it asks for its next sample time at
// every check evaluation and counts the samples it is given.
struct Samples {
    double period = 0.0;
    long next = 1;   // the next sample is next * period
    long taken = 0;
};

Problem Sampled(const std::shared_ptr<Samples>& smp) {
    Problem p = UnitRates();
    p.rhs = [smp](double t, double*, double* f, int* flag) {
        DiscontinuityHandling* d = GetGlobalSystem()->discHandling;
        const double ts = double(smp->next) * smp->period;
        if (flag && *flag == 1 && d->isSampleTime && t == ts) {
            ++smp->taken;
            ++smp->next;
        }
        if (flag && *flag == 2) {
            const double want = double(smp->next) * smp->period;
            if (want < d->sampleTime) d->sampleTime = want;
        }
        f[0] = f[1] = f[2] = 1.0;
    };
    return p;
}

// Dense samples (every 0.0123 s) between print times of 0.1 over 100 s, with
// one call over the whole run and with calls of 10 s: outputs written before
// a sample inside a step fall on the grid of print times k dt (dt the
// interval in use) as every other output does, the calls' own ends on the
// callers' times, and the run's start is written once.  A running sum of the
// interval drifted the outputs off k dt (1.9e-7 dt at most over 10^3 rows),
// and the consistent start's search wrote a second row at t = 0.
TEST(ImplicitDriverGrid, OutputsBeforeSamplesStayOnTheGrid) {
    for (int solver : {0, 1}) {
        for (bool whole : {true, false}) {
            SCOPED_TRACE(std::string(solver ? "DASKR" : "DASSL") + (whole ? " DIntegrate" : " DIntegrateStep"));
            auto smp = std::make_shared<Samples>();
            smp->period = 0.0123;
            const double tfinal = 100.0, print = 0.1, call = 10.0;
            Driver d(Sampled(smp), tfinal, print, solver);
            const double dt = gettinc_();
            if (whole) {
                ASSERT_EQ(d.Whole(tfinal), 1) << zeltest::ErrText();
            } else {
                ASSERT_EQ(d.Init(call), 1);
                for (int k = 1; k * call <= tfinal; ++k)
                    ASSERT_EQ(d.Step((k - 1) * call, k * call, k == 1 ? 1 : 0), 1) << k << zeltest::ErrText();
            }
            const auto& rows = d.r.s.outputs;
            // Each output on the grid: k dt, or the final time, or a call's
            // end (its own time, within rounding of k dt).
            int off = 0, starts = 0, beyond = 0;
            for (size_t j = 0; j < rows.size(); ++j) {
                const double t = rows[j].t;
                if (t == 0.0) ++starts;
                if (t > tfinal) ++beyond;
                const double k = std::nearbyint(t / dt);
                double expect = k * dt;
                if (!whole && std::fmod(k, 100.0) == 0.0) expect = k / 100.0 * call;
                if (std::fabs(t - tfinal) < 0.5 * dt) expect = tfinal;
                if (t != expect && ++off <= 5)
                    ADD_FAILURE() << "row " << j << " at " << t << ", " << (t - expect) / dt << " intervals off k dt";
                EXPECT_NEAR(rows[j].y[0], t, 1e-9 * (1.0 + t)) << j;
            }
            EXPECT_EQ(off, 0) << "rows off the grid";
            EXPECT_EQ(starts, 1) << "rows at the start";
            EXPECT_EQ(beyond, 0) << "rows past the final time";
            EXPECT_EQ(rows.size(), 1001u);
            EXPECT_GE(smp->taken, 8000);   // 100 / 0.0123 = 8130
            EXPECT_LE(smp->taken, 8130);
        }
    }
}

}  // namespace

namespace {

// Calls of P/3 (P = 0.1), the model or the coupling master asking for a stop
// in the call [5.033, 5.067], the last before the print time 5.1, where the
// step under way lands on the call's end: the call's last row is the time
// its states belong to, with those states (y = t).  The rows used to end at
// the print time 5.0 while the states belonged to the end of the stopped
// call, and a DAE caller has no other way to learn that time.
TEST(ImplicitDriverStop, AStopAtTheEndOfACallThatIsNoPrintTimeWritesItsRow) {
    for (int solver : {0, 1}) {
        for (StopBy by : {StopBy::Model, StopBy::Master}) {
            SCOPED_TRACE(std::string(solver ? "DASKR" : "DASSL") + (by == StopBy::Model ? " model" : " master"));
            auto w = std::make_shared<StopWatch>();
            w->by = by;
            const double P = 0.1, call = P / 3.0;
            Driver d(zelsolve::UnitRatesStoppingAt(3, 5.05, w), 20.0, P, solver);
            ASSERT_EQ(d.Init(call), 1);
            double callStart = 0.0, callEnd = 0.0;
            for (int k = 1; k <= 600 && !w->requested; ++k) {
                callStart = (k - 1) * call;
                callEnd = k * call;
                ASSERT_EQ(d.Step(callStart, callEnd, k == 1 ? 1 : 0), 1) << k << zeltest::ErrText();
            }
            ASSERT_TRUE(w->requested);
            const zelsolve::OutputPoint& last = d.r.s.outputs.back();
            EXPECT_GT(last.t, callStart);
            EXPECT_LE(last.t, callEnd);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(last.y[size_t(i)], d.r.y[size_t(i)]) << i;
                EXPECT_NEAR(d.r.y[size_t(i)], last.t, 1e-9 * last.t) << i;
            }
            SetCfdDpModelType(1);
            d.r.s.sys->runInterrupt = 0;
        }
    }
}

// y' = 1 in three unknowns whose residual becomes a constant at the first
// evaluation past 3.5 (a model that breaks there): the iteration matrix is
// singular from then on and the step under way fails.  With
// the stop asked for in the failing step's evaluations (past 3.5) the run
// fails as without a stop: result 0, the solver's message and "Did not
// complete the solution" once each; with the stop asked for in a good step
// (past 2) the run ends there with success.  DASSL's stop exit turned the
// failed step into an ordinary return: DIntegrate returned 1 and printed
// nothing.
Problem SingularPast(double at, double stopPast, std::shared_ptr<StopWatch> w) {
    Problem p = UnitRates();
    auto broken = std::make_shared<bool>(false);
    p.residual = [at, stopPast, w, broken](double t, const double*, const double* yp, double* delta) {
        zeltest::AskForStopPast(*w, stopPast, t, GetGlobalSystem());
        *broken = *broken || t > at;
        for (int i = 0; i < 3; ++i) delta[i] = *broken ? 1.0 : 1.0 - yp[i];
    };
    return p;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A stop asked for at the k-th evaluation (0: never), by the model or by the
// coupling master; counts the evaluations, and those made before `message`
// was printed.
struct StopAtEvaluation {
    static constexpr long kNeverEnds = 200000;
    StopBy by = StopBy::Model;
    long stopAt = 0;
    long count = 0;
    std::string message;
    long before = 0;
    bool requested = false;
    void Evaluated(double t) {
        if (!before && zeltest::ErrText().find(message) != std::string::npos) before = count;
        // A run that never ends is stopped (and fails the test) rather than left to hang.
        if (++count == kNeverEnds) {
            ADD_FAILURE() << "the run goes on past " << kNeverEnds << " evaluations at t = " << t;
            GetGlobalSystem()->runInterrupt = 1;
        }
        if (count != stopAt) return;
        requested = true;
        if (by == StopBy::Model) {
            GetGlobalSystem()->runInterrupt = 1;
        } else {
            SetCfdDpModelType(2);
            notifyDpMasterStoppedBeforeEndTime(t);
        }
    }
};

// y' = y^2 from y(0) = 1: y = 1/(1 - t), no solution past t = 1.
Problem Blowup(std::shared_ptr<StopAtEvaluation> s) {
    Problem p = zelinit::OneUnknown("blow-up", 1.0, 1.0, [s](double t, double* y, double* f, int*) {
        s->Evaluated(t);
        f[0] = y[0] * y[0];
    });
    p.residual = [s](double t, const double* y, const double* yp, double* delta) {
        s->Evaluated(t);
        delta[0] = y[0] * y[0] - yp[0];
    };
    return p;
}

// y' = 1 whose right-hand side (and residual) is not a number past `at`.
Problem NanPast(double at, std::shared_ptr<StopAtEvaluation> s) {
    Problem p = Blowup(s);
    p.name = "nan-past";
    p.rhs = [s, at](double t, double*, double* f, int*) {
        s->Evaluated(t);
        f[0] = t > at ? NAN : 1.0;
    };
    p.residual = [s, at](double t, const double*, const double* yp, double* delta) {
        s->Evaluated(t);
        delta[0] = t > at ? NAN : 1.0 - yp[0];
    };
    return p;
}

// y = sin(200 t): thousands of steps between print times 1 apart.
Problem FastWave(std::shared_ptr<StopAtEvaluation> s) {
    Problem p = Blowup(s);
    p.name = "fast-wave";
    p.y0 = {0.0};
    p.rhs = [s](double t, double*, double* f, int*) {
        s->Evaluated(t);
        f[0] = 200.0 * std::cos(200.0 * t);
    };
    return p;
}

TEST(ImplicitDriverStop, AFailedStepUnderAStopIsAFailure) {
    // Runs that fail without a stop, run again with the stop asked for in
    // the evaluations of their last attempt (the last evaluation of the run
    // without a stop, and the one before it): the run fails as without a
    // stop, with the solver's message once.  y' = y^2 on DASSL, calls of
    // 0.25 to 2 and one call over the run: just short of t = 1 the steps
    // become too small to move the time.  y' = NaN past 2.5, calls of 1 to
    // 10: on DASSL every attempt past 2.5 fails and the steps shrink until
    // they no longer move the time from 2.5; on LSODA through the explicit
    // driver the corrector fails at the smallest step.  y = sin(200 t) on
    // LSODA: a call takes more than its 500 steps.  Under the stop they
    // returned success with nothing printed, DASSL with a last row of y =
    // 3e17 at a time where y = 4e6.  Without a stop DASSL accepted steps that
    // left the time where it was: y' = y^2 took about 970 evaluations of them
    // before its step became too small for the test of the step size, and
    // NaN past 2.5 never ended (500000 such steps a call, IDID -1, and the
    // drivers go on).
    enum class Kind { Blowup, NanPast, FastWave };
    struct Case {
        const char* name;
        Kind problem;
        int driver;   // 0 DASSL DIntegrateStep, 1 DASSL DIntegrate, 2 explicit
        const char* message;
        std::vector<long> backs;   // the stop at the run's last evaluation less these
    };
    const char* kSmall = "unacceptably small";
    const char* kHmin = "corrector repeatedly failed to converge or with h=hmin";
    for (const Case& c : {Case{"DASSL DIntegrateStep", Kind::Blowup, 0, kSmall, {0, 1}},
                          Case{"DASSL DIntegrate", Kind::Blowup, 1, kSmall, {0, 1}},
                          Case{"DASSL DIntegrateStep, NaN", Kind::NanPast, 0, kSmall, {0, 1}},
                          Case{"DASSL DIntegrate, NaN", Kind::NanPast, 1, kSmall, {0, 1}},
                          Case{"explicit driver, NaN", Kind::NanPast, 2, kHmin, {0, 1}},
                          Case{"explicit driver, step limit", Kind::FastWave, 2, "500 steps taken before reaching tout",
                               {0}}}) {
        long last = 0;
        std::vector<long> backs = {-1};
        backs.insert(backs.end(), c.backs.begin(), c.backs.end());
        for (long back : backs) {
            for (StopBy by : {StopBy::Model, StopBy::Master}) {
                if (back < 0 && by == StopBy::Master) continue;
                SCOPED_TRACE(std::string(c.name) + (back < 0 ? " no stop" : " stop at evaluation last - ") +
                             (back < 0 ? "" : std::to_string(back)) + (by == StopBy::Model ? " model" : " master"));
                auto s = std::make_shared<StopAtEvaluation>();
                s->by = by;
                s->message = c.message;
                s->stopAt = back < 0 ? 0 : last - back;
                const Problem p = c.problem == Kind::Blowup    ? Blowup(s)
                                  : c.problem == Kind::NanPast ? NanPast(2.5, s)
                                                               : FastWave(s);
                // y' = y^2 has no solution past 1: a run to 2 in calls of 0.25.
                const bool blowup = c.problem == Kind::Blowup;
                const double tfinal = blowup ? 2.0 : 10.0, call = blowup ? 0.25 : 1.0;
                int result = 1;
                if (c.driver < 2) {
                    Driver d(p, tfinal, call, 0);
                    if (c.driver == 1) {
                        result = d.Whole(tfinal);
                    } else {
                        ASSERT_EQ(d.Init(call), 1);
                        for (int k = 1; k * call <= tfinal && result == 1; ++k)
                            result = d.Step((k - 1) * call, k * call, k == 1);
                    }
                } else {
                    zelsolve::ExplicitRun r(p, tfinal, call);
                    ASSERT_EQ(r.Init(), 1);
                    for (int k = 1; k * call <= tfinal && result == 1; ++k)
                        result = IntegrateStep(r.s.sys, (k - 1) * call, k * call);
                }
                const std::string err = zeltest::ErrText();
                EXPECT_EQ(result, 0) << err;
                EXPECT_EQ(Count(err, c.message), 1u) << err;
                if (c.driver < 2) {
                    EXPECT_EQ(Count(err, "Did not complete the solution"), 1u) << err;
                }
                if (back < 0) last = s->before ? s->before : s->count;
                EXPECT_EQ(s->requested, back >= 0);
                SetCfdDpModelType(1);
                zeltest::ClearText();
            }
        }
    }
    for (int solver : {0, 1}) {
        for (bool whole : {true, false}) {
            for (double stopPast : {1e30, 3.5, 2.0}) {
                SCOPED_TRACE(std::string(solver ? "DASKR" : "DASSL") + (whole ? " DIntegrate" : " DIntegrateStep") +
                             " stop past " + std::to_string(stopPast));
                auto w = std::make_shared<StopWatch>();
                Driver d(SingularPast(3.5, stopPast, w), 10.0, 1.0, solver);
                int result = 1;
                if (whole) {
                    result = d.Whole(10.0);
                } else {
                    ASSERT_EQ(d.Init(1.0), 1);
                    for (int k = 1; k <= 10 && result == 1 && !w->requested; ++k)
                        result = d.Step(k - 1.0, k, k == 1 ? 1 : 0);
                }
                const std::string err = zeltest::ErrText();
                const bool fails = stopPast != 2.0;
                EXPECT_EQ(result, fails ? 0 : 1) << err;
                EXPECT_EQ(Count(err, "Did not complete the solution"), fails ? 1u : 0u) << err;
                if (solver == 0) {
                    EXPECT_EQ(Count(err, "repeatedly singular"), fails ? 1u : 0u) << err;
                }
                if (stopPast != 1e30) {
                    EXPECT_TRUE(w->requested);
                }
                SetCfdDpModelType(1);
                d.r.s.sys->runInterrupt = 0;
                zeltest::ClearText();
            }
        }
    }
}

}  // namespace

// The end-of-step protocol of the DAE integrators through DASSL: located
// discontinuities (deferred beyond TOUT, time events, flag 4), samples with
// the outputs due before them, the late-discontinuity warning, consecutive
// restarts and force mode, minimal discontinuity handling; the storage
// failures; no allocation per step.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "dassl_run.h"
#include "runtime/discontinuity.h"
#include "solvers/dassl/dae_protocol.h"

// Counting allocator: every operator new of the test program (malloc and
// free on both sides, which the compiler cannot see across calls).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> g_news{0};
}
void* operator new(std::size_t n) {
    ++g_news;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++g_news;
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using zeldassl::DasslRun;
using zelsolve::Problem;

DiscontinuityHandling* Disc() { return GetGlobalSystem()->discHandling; }

// y' = -y from 1 with a state event where y falls below 0.5 (t = ln 2),
// reported by every check evaluation below it.
Problem Crossing() {
    Problem p = zelsolve::Lambda();
    p.name = "crossing";
    p.rhs = [](double, double* y, double* f, int* flag) {
        f[0] = -y[0];
        if (flag && *flag == 2 && y[0] < 0.5) *flag = 3;
    };
    return p;
}

// A discontinuity located beyond TOUT: IDID 3 at TOUT first, then 4 on the
// next call, with TDISCL, YDISCL and YPDISCL just before the event.
TEST(DaeProtocol, DiscontinuityBeyondToutIsDeferred) {
    const double te = std::log(2.0);
    DasslRun r(Crossing());
    EXPECT_EQ(r.Call(te - 1e-9), 3) << zeltest::ErrText();
    EXPECT_EQ(r.t, te - 1e-9);
    EXPECT_NEAR(r.y[0], 0.5, 1e-6);
    EXPECT_EQ(r.Call(1.0), 4);
    // Where the computed y crosses 0.5 (within the integration error).
    EXPECT_NEAR(r.t, te, 1e-5);
    EXPECT_GT(r.t, r.tdiscl);
    EXPECT_LT(r.t - r.tdiscl, 1e-12);
    EXPECT_GE(r.ydiscl[0], 0.5 - 1e-12);
    EXPECT_NEAR(r.ypdiscl[0], -0.5, 1e-5);
    EXPECT_LT(r.y[0], 0.5);
}

// The same with a banded matrix and LIW = NEQ + 20: the deferred mark does
// not overwrite the last band pivot, IWORK(LIW).
TEST(DaeProtocol, DeferredDiscontinuityKeepsTheBandPivots) {
    Problem p = zelsolve::Heat();
    const auto f = p.rhs;
    p.rhs = [f](double t, double* y, double* yp, int* flag) {
        f(t, y, yp, flag);
        if (flag && *flag == 2 && y[9] < 0.8) *flag = 3;
    };
    double te = 0.0;
    {
        DasslRun first(p, false, 1);
        ASSERT_EQ(first.Call(0.1), 4) << zeltest::ErrText();
        te = first.t;
    }
    DasslRun r(p, false, 1);
    ASSERT_EQ(r.liw, 40);
    EXPECT_EQ(r.Call(te - 1e-9), 3) << zeltest::ErrText();
    EXPECT_EQ(r.iwork[39], 20);   // the pivot of the last column
    EXPECT_EQ(r.Call(0.1), 4);
    EXPECT_NEAR(r.t, te, 1e-9);
}

// A time event at TE = 0.3 (a double): bracketed by TE and the double just
// above it when the evaluation just below TE reports nothing.
TEST(DaeProtocol, TimeEventBracketedByItsNeighbours) {
    Problem p = zelsolve::Lambda();
    p.rhs = [](double t, double* y, double* f, int* flag) {
        f[0] = -y[0];
        if (flag && *flag == 2 && t >= 0.3) {
            Disc()->timeDiscon = 0.3;
            Disc()->timeDisconSet = 1;
            *flag = 6;
        }
    };
    DasslRun r(p);
    EXPECT_EQ(r.Call(1.0), 4) << zeltest::ErrText();
    EXPECT_EQ(r.tdiscl, 0.3);
    EXPECT_EQ(r.t, std::nextafter(0.3, 1.0));
    EXPECT_NEAR(r.ydiscl[0], std::exp(-0.3), 1e-6);
}

// Flag 4 from the check places the discontinuity at TN: left = right.
TEST(DaeProtocol, FlagFourAtTheCheckStopsAtTheStepEnd) {
    Problem p = zelsolve::Lambda();
    p.rhs = [](double t, double* y, double* f, int* flag) {
        f[0] = -y[0];
        if (flag && *flag == 2 && t > 0.3) *flag = 4;
    };
    DasslRun r(p);
    r.info[2] = 1;
    double t = 0.0;
    while (r.Call(1.0) == 1) t = r.t;
    ASSERT_EQ(r.idid, 4);
    EXPECT_EQ(r.t, r.tdiscl);
    EXPECT_GT(r.t, 0.3);
    EXPECT_GT(r.t, t);
}

// Flags 5, 7 and 8 at the check are located by bisection like 3.
TEST(DaeProtocol, FlagsWithoutARuleAreBisected) {
    for (int reported : {5, 7, 8}) {
        static int which;
        which = reported;
        Problem p = zelsolve::Lambda();
        p.rhs = [](double t, double* y, double* f, int* flag) {
            f[0] = -y[0];
            if (flag && *flag == 2 && t > 0.3) *flag = which;
        };
        DasslRun r(p);
        EXPECT_EQ(r.Call(1.0), 4) << reported;
        EXPECT_NEAR(r.tdiscl, 0.3, 1e-12) << reported;
        EXPECT_GT(r.t, 0.3);
        EXPECT_NEAR(r.t, 0.3, 1e-12);
    }
}

// Sampling: a constant-slope problem takes doubling steps, so one step
// covers the samples at 0.2 and 0.25.  The log holds outputs (O) and samples
// (S) in the order they happen.
struct LogEntry {
    char kind;
    double t, y;
};
std::vector<LogEntry> g_log;
std::vector<double> g_samples;
int g_lateReports;

void LogOutput(ZELSystem*, double t, double* y, double*, int*) { g_log.push_back({'O', t, y[0]}); }

Problem Sampled() {
    Problem p;
    p.name = "sampled";
    p.n = 1;
    p.t1 = 1.0;
    p.y0 = {0.0};
    p.rhs = [](double t, double* y, double* f, int* flag) {
        f[0] = 1.0;
        DiscontinuityHandling* d = Disc();
        if (flag && *flag == 1 && d->isSampleTime) {
            g_log.push_back({'S', t, y[0]});
            g_lateReports = 1;
        }
        if (flag && *flag == 2) {
            // The next sample not yet taken is requested.
            for (double s : g_samples) {
                bool taken = false;
                for (const LogEntry& e : g_log) taken = taken || (e.kind == 'S' && e.t == s);
                if (!taken && s < d->sampleTime) d->sampleTime = s;
            }
            if (g_lateReports == 1) {   // the check after a sample reports an event: too late
                g_lateReports = 2;
                *flag = 3;
            }
        }
    };
    return p;
}

TEST(DaeProtocol, TwoSamplesInOneStepWithTheOutputsBeforeThem) {
    g_log.clear();
    g_samples = {0.2, 0.25};
    g_lateReports = 0;
    DasslRun r(Sampled());
    r.s.sys->outputHook = &LogOutput;
    r.s.sys->commInterval = 0.07;
    r.info[7] = 1;
    r.rwork[2] = 0.01;
    zeltest::ClearText();
    // Steps 0.01, 0.02, 0.04, 0.08, 0.16: the last one ends at 0.31.
    EXPECT_EQ(r.Call(0.18), 3) << zeltest::ErrText();
    ASSERT_EQ(g_log.size(), 3u);
    EXPECT_EQ(g_log[0].kind, 'O');   // 0.18 before the sample at 0.2
    EXPECT_EQ(g_log[0].t, 0.18);
    EXPECT_NEAR(g_log[0].y, 0.18, 1e-12);   // interpolated: y = t
    EXPECT_EQ(g_log[1].kind, 'S');
    EXPECT_EQ(g_log[1].t, 0.2);
    EXPECT_NEAR(g_log[1].y, 0.2, 1e-12);
    // The next output, 0.18 + 0.07, equals the sample time 0.25 within 1e-12:
    // it is not written before the sample.
    EXPECT_EQ(g_log[2].kind, 'S');
    EXPECT_EQ(g_log[2].t, 0.25);
    // The outputs written moved the caller's next output time on: the call
    // returns there, after the samples.
    EXPECT_EQ(r.t, 0.18 + 0.07);
    // The checks after both samples reported an event: warned once only.
    const std::string warning = "Be careful!\nA discontinuity has been registered too late.\n"
                                "No discontinuities were registered in the step\n"
                                "but one was registered after a sample was taken\nat time 0.2\n"
                                "This message will only be printed once.\n";
    EXPECT_EQ(zeltest::ErrText(), warning);
    EXPECT_GE(DaeGetRestartCounts()->countOverdisc, 2);
}

// Consecutive restarts: a model that reports a state event at every check
// restarts at the second step each time; force mode goes on at the second
// restart and the twentieth stops the run.
TEST(DaeProtocol, ConsecutiveRestartsForceModeAndStop) {
    *DaeGetRestartCounts() = DaeRestartCounts{};
    Problem p = zelsolve::Lambda();
    p.rhs = [](double, double* y, double* f, int* flag) {
        f[0] = -y[0];
        if (flag && *flag == 2) *flag = 3;
    };
    DasslRun r(p);
    zeltest::ClearText();
    int restarts = 0;
    const int status = zeltest::FatalStatus([&] {
        for (; restarts < 25; ++restarts) {
            r.info[0] = 0;
            ASSERT_EQ(r.Call(1.0), 4);
            EXPECT_EQ(r.s.sys->forceFlag != 0, restarts + 1 >= 2) << restarts;
        }
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(restarts, 19);
    EXPECT_EQ(zeltest::ErrText().rfind("\n\nThere have been 20 consecutive restarts.\n", 0), 0u);
}

// A state event found later than the second step after a restart switches
// force mode off and starts the count again.
TEST(DaeProtocol, LateStateEventEndsForceMode) {
    *DaeGetRestartCounts() = DaeRestartCounts{};
    static double eventAfter;
    eventAfter = 0.0;
    Problem p = zelsolve::Lambda();
    p.rhs = [](double t, double* y, double* f, int* flag) {
        f[0] = -y[0];
        if (flag && *flag == 2 && t > eventAfter) *flag = 3;
    };
    DasslRun r(p);
    for (int k = 0; k < 2; ++k) {
        r.info[0] = 0;
        ASSERT_EQ(r.Call(1.0), 4);
    }
    EXPECT_NE(r.s.sys->forceFlag, 0);
    eventAfter = r.t + 0.2;   // several steps later
    r.info[0] = 0;
    ASSERT_EQ(r.Call(1.0), 4);
    EXPECT_EQ(r.s.sys->forceFlag, 0);
    EXPECT_EQ(DaeGetRestartCounts()->consecRestarts, 0);
}

// Minimal discontinuity handling: the model's state writes during an
// evaluation never reach the caller's Y; a check reports 3 exactly when
// the model wrote one.
TEST(DaeProtocol, MinimalHandlingEvaluatesOnACopy) {
    Problem p = zelsolve::Lambda();
    p.rhs = [](double t, double* y, double* f, int*) {
        f[0] = -y[0];
        if (t > 0.5) ChangeState(GetGlobalSystem(), &y[0], 42.0);
    };
    DasslRun r(p);
    DaeWorkFor(r.s.sys, 1);
    DaeSetMinimalDiscHandling(r.s.sys, 1);
    double y = 1.0, yp = -1.0, delta = 0.0;
    struct Case {
        double t;
        int flag, expected;
    } cases[] = {{0.4, 2, 2}, {0.6, 2, 3}, {0.6, 1, 1}};
    for (const Case& c : cases) {
        int flag = c.flag;
        evalfunc(r.s.sys, &y, &yp, c.t, &delta, &flag);
        EXPECT_EQ(flag, c.expected) << c.t << " " << c.flag;
        EXPECT_EQ(y, 1.0);
    }
    // Flag 0 evaluates the caller's states.
    int zero = 0;
    evalfunc(r.s.sys, &y, &yp, 0.6, &delta, &zero);
    EXPECT_EQ(y, 42.0);
}

// Storage failures stop the run with the routine's tag.
TEST(DaeProtocol, MemoryErrorsNameTheRoutine) {
    struct Case {
        int budget;
        bool minimal;
        const char* tag;
    } cases[] = {{0, false, "ddassl"}, {3, false, "ddassl"}, {4, false, "ddastp"}, {7, false, "ddajac"},
                 {7, true, "evalfunc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        DasslRun r(zelsolve::Lambda());
        if (c.minimal) DaeSetMinimalDiscHandling(r.s.sys, 1);
        zeltest::ClearText();
        DaeFailAllocationsAfter(c.budget);
        EXPECT_EQ(zeltest::FatalStatus([&] { r.Call(1.0); }), 1);
        DaeFailAllocationsAfter(-1);
        EXPECT_EQ(zeltest::ErrText(), std::string("\n\nCould not allocate storage in ") + c.tag + "\nTerminating program\n");
    }
}

// No allocation per step: a continuation over many steps allocates nothing.
TEST(DaeProtocol, NoAllocationPerStep) {
    DasslRun r(zelsolve::Oscillator());
    ASSERT_EQ(r.Call(0.5), 3);
    const long before = g_news.load();
    const int steps = r.Steps();
    ASSERT_EQ(r.Call(20.0), 3);
    EXPECT_GT(r.Steps() - steps, 100);
    EXPECT_EQ(g_news.load() - before, 0);
}

}  // namespace

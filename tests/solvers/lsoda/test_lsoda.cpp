// The LSODA integrator called directly: accuracy and counts on the reference
// problems against the published LSODA (SciPy's odeint), method switching,
// the Jacobian through the column evaluator, dense and sparse iteration
// matrices, the step-routine edge cases and the input checks.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "linalg/equilibrate.h"
#include "linalg/sparsematrix.h"
#include "runtime/discontinuity.h"
#include "runtime/runstats.h"
#include "runtime/statelock.h"
#include "solvers/common/harness.h"
#include "solvers/lsoda/lsoda_run.h"
#include "reference/lsoda_baseline.h"
#include "reference/reference_values.h"

namespace {

using zelsolve::LsodaRun;
using zelsolve::Problem;
using zelsolve::SolverSystem;

Problem ByName(const std::string& name) {
    if (name == "robertson") return zelsolve::Robertson();
    if (name == "vdpol") return zelsolve::VanDerPolEps();
    if (name == "vdp1000") return zelsolve::VanDerPolMu();
    return zelsolve::Hires();
}

double ErrorRatio(const std::vector<double>& y, const std::vector<double>& ref, double rtol, double atol) {
    double r = 0.0;
    for (size_t i = 0; i < ref.size(); ++i)
        r = std::fmax(r, std::fabs(y[i] - ref[i]) / (atol + rtol * std::fabs(ref[i])));
    return r;
}

// Accuracy within 3x the published LSODA's own (or 1), steps within 1.5x,
// evaluations (full + column) and Jacobians within 2x of its counts
// (baseline: SciPy's odeint, tests/reference/lsoda_baseline.h).
TEST(Lsoda, ReferenceProblemsAgainstThePublishedMethod) {
    for (const auto& b : zelsolve::LsodaBaselines()) {
        SCOPED_TRACE(std::string(b.name) + " to " + std::to_string(b.t1) + " at rtol " + std::to_string(b.rtol));
        LsodaRun r(ByName(b.name));
        r.rtol = b.rtol;
        r.atol = b.atol;
        ASSERT_EQ(r.Run(b.t1), 2) << zeltest::ErrText();
        EXPECT_EQ(r.t, b.t1);
        const double ratio = ErrorRatio(r.y, b.ref, b.rtol, b.atol);
        EXPECT_LE(ratio, std::fmax(3.0 * b.ratio, 1.0));
        EXPECT_LE(r.c.nst, 1.5 * b.nst);
        EXPECT_LE(r.s.Full() + r.s.Columns(), 2.0 * b.nfe);
        EXPECT_LE(GetNumJacs(r.s.sys), 2.0 * b.nje);
        std::printf("%-10s t1 %-8g rtol %-6g ratio %8.3g (odeint %6.3g) steps %5d (%5d) evals %6ld (%5d) jacs %4ld (%4d)\n",
                    b.name, b.t1, b.rtol, ratio, b.ratio, r.c.nst, b.nst, r.s.Full() + r.s.Columns(), b.nfe,
                    static_cast<long>(GetNumJacs(r.s.sys)), b.nje);
    }
}

// Restarted (state 1) on the slow stretch of van der Pol (mu = 1000), where
// Adams is held back by its stability bound, LSODA changes to BDF within a
// few dozen steps (the published method: 21 Adams steps, then BDF) and each
// interval of 10 s takes far fewer than the 500 steps a call may take.  The
// restarts every 10 s up to t = 1000 cross the first fast jump and still
// meet the reference there.
TEST(Lsoda, RestartsInsideAStiffStretchSwitchToBdf) {
    LsodaRun r(zelsolve::VanDerPolMu());
    ASSERT_EQ(r.Run(500.0), 2);
    const int64_t adams = r.AdamsSteps(), bdf = r.BdfSteps();
    r.istate = 1;
    ASSERT_EQ(r.Call(510.0), 2) << zeltest::ErrText();
    EXPECT_LE(r.AdamsSteps() - adams, 40);
    EXPECT_GT(r.BdfSteps() - bdf, 0);
    EXPECT_EQ(r.c.method, 2);
    const int steps0 = r.c.nst;
    for (double t = 510.0; t < 1000.0;) {
        t += 10.0;
        r.istate = 1;
        ASSERT_EQ(r.Call(t), 2) << t << zeltest::ErrText();
    }
    EXPECT_LE(r.c.nst - steps0, 49 * 60);
    std::vector<double> ref;
    for (const auto& sol : zelsolve::References())
        if (std::string(sol.name) == "vdp1000") ref = sol.points[0].y;   // at t = 1000
    ASSERT_EQ(ref.size(), 2u);
    EXPECT_LE(ErrorRatio(r.y, ref, r.rtol, r.atol), 50.0);   // the published method: 31.5 at t = 3000
}

// Non-stiff problems against their closed forms at every reference time.
TEST(Lsoda, NonStiffProblemsAgainstClosedForms) {
    for (const Problem& p : {zelsolve::Lambda(), zelsolve::Oscillator()}) {
        SCOPED_TRACE(p.name);
        LsodaRun r(p);
        r.Call(0.0);   // a repeated start with tout = t does nothing
        for (const auto& ref : zelsolve::References())
            if (p.name == ref.name)
                for (const auto& pt : ref.points) {
                    r.istate = r.istate == 1 ? 1 : 2;
                    while (r.Call(pt.t) == -1) r.istate = 2;
                    ASSERT_EQ(r.istate, 2);
                    EXPECT_EQ(r.t, pt.t);
                    // Global error of a few hundred local tolerances (amplitude 1).
                    for (size_t i = 0; i < pt.y.size(); ++i) EXPECT_NEAR(r.y[i], pt.y[i], 1e-5) << pt.t;
                }
        // Non-stiff: the Adams methods only.
        EXPECT_GT(r.AdamsSteps(), 0);
        EXPECT_EQ(r.BdfSteps(), 0);
        EXPECT_EQ(r.c.method, 1);
    }
}

// Van der Pol alternates between stiff and non-stiff stretches: both
// methods are used.
TEST(Lsoda, VanDerPolSwitchesBetweenAdamsAndBdf) {
    LsodaRun r(zelsolve::VanDerPolMu());
    ASSERT_EQ(r.Run(3000.0), 2);
    EXPECT_GT(r.AdamsSteps(), 0);
    EXPECT_GT(r.BdfSteps(), 0);
    EXPECT_EQ(r.AdamsSteps() + r.BdfSteps(), r.steps);
}

// The column evaluator writes only the dependent rows; the Jacobian it gives
// equals the full-evaluation one bit for bit, so the whole run does.
TEST(Lsoda, ColumnEvaluatorJacobianEqualsFullEvaluations) {
    LsodaRun columns(zelsolve::Hires()), full(zelsolve::Hires());
    full.c.fullJacobian = 1;
    ASSERT_EQ(columns.Run(321.8122), 2);
    ASSERT_EQ(full.Run(321.8122), 2);
    EXPECT_GT(columns.s.Columns(), 0);
    EXPECT_EQ(full.s.Columns(), 0);
    EXPECT_EQ(columns.c.nst, full.c.nst);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(columns.y[static_cast<size_t>(i)], full.y[static_cast<size_t>(i)]) << i;
    // Three states or fewer: full evaluations for good.
    LsodaRun small(zelsolve::Robertson());
    ASSERT_EQ(small.Run(40.0), 2);
    EXPECT_EQ(small.s.Columns(), 0);
    EXPECT_EQ(small.c.fullJacobian, 1);
}

// A disabled state is not perturbed through the column evaluator: its
// column stays zero and costs no evaluation.
TEST(Lsoda, DisabledStateGetsNoColumnEvaluation) {
    LsodaRun r(zelsolve::Hires());
    int32_t off = 0;
    ASSERT_EQ(enableState_(&r.s.sys->states[7], &off), 1);
    ASSERT_EQ(r.Run(10.0), 2);
    EXPECT_GT(GetNumJacs(r.s.sys), 0);
    EXPECT_EQ(r.s.Columns(), 7 * GetNumJacs(r.s.sys));
}

// Dense and sparse iteration matrices, equilibration on and off: the same
// solution within tolerance (HIRES; the 64-state Brusselator).
TEST(Lsoda, DenseAndSparseMatricesWithAndWithoutEquilibration) {
    for (const Problem& p : {zelsolve::Hires(), zelsolve::Brusselator()}) {
        std::vector<double> ref;
        for (const auto& sol : zelsolve::References())
            if (p.name == sol.name) ref = sol.points.back().y;
        ASSERT_FALSE(ref.empty());
        for (int sparse = 0; sparse < 2; ++sparse)
            for (int equilibrate = 0; equilibrate < 2; ++equilibrate) {
                SCOPED_TRACE(p.name + " sparse " + std::to_string(sparse) + " equilibrated " +
                             std::to_string(equilibrate));
                SetMatrixEquilibration(equilibrate);
                LsodaRun r(p, sparse != 0);
                ASSERT_EQ(r.Run(p.t1), 2);
                EXPECT_GT(r.BdfSteps(), 0);   // the matrix was used
                // Global error within 100 local tolerances (published LSODA: about 5).
                EXPECT_LE(ErrorRatio(r.y, ref, r.rtol, r.atol), 100.0);
            }
    }
    SetMatrixEquilibration(0);
}

// A state event reported by the end-of-step check is bracketed by bisection
// down to two adjacent doubles, both evaluated with the check flag; the call
// returns at the upper one with the step flag 4 and the states interpolated
// there (the ball lands at sqrt(2/9.81) s; the quadratic fall is exact for
// the method, so the location is exact to rounding).
TEST(Lsoda, StateEventIsBracketedToAdjacentDoubles) {
    LsodaRun r(zelsolve::BouncingBall());
    r.Call(2.0);
    EXPECT_EQ(r.istate, 2);
    EXPECT_EQ(r.flag, 4);
    EXPECT_NEAR(r.t, std::sqrt(2.0 / 9.81), 1e-12);
    EXPECT_LT(r.t, r.c.tn);
    const double below = std::nextafter(r.t, -1.0);
    bool lowerChecked = false, upperChecked = false;
    for (const auto& e : r.s.evaluations) {
        lowerChecked = lowerChecked || (e.t == below && e.flag == 2);
        upperChecked = upperChecked || (e.t == r.t && e.flag == 2);
    }
    EXPECT_TRUE(lowerChecked);
    EXPECT_TRUE(upperChecked);
    EXPECT_LE(r.y[0], 1e-12);
    EXPECT_NEAR(r.y[1], -std::sqrt(2.0 * 9.81), 1e-9);
}

// f = 0 since the start: the state keeps its prediction (no correction).
TEST(Lsoda, ZeroDerivativeStateKeepsItsValue) {
    Problem p;
    p.name = "frozen";
    p.n = 2;
    p.y0 = {0.1, 1.0};
    p.rhs = [](double, double* y, double* f, int*) {
        f[0] = 0.0;
        f[1] = -y[1];
    };
    LsodaRun r(p);
    ASSERT_EQ(r.Run(5.0), 2);
    EXPECT_EQ(r.y[0], 0.1);
    EXPECT_NEAR(r.y[1], std::exp(-5.0), 1e-5);
}

// A NaN iterate retries with a smaller step; a model that keeps producing
// one ends after 20 consecutive panics with state -8 and the panic lines.
TEST(Lsoda, NonFiniteIteratesArePanicReductions) {
    Problem once;
    once.name = "nan-once";
    once.n = 1;
    once.y0 = {1.0};
    auto* seen = new int(0);
    once.rhs = [seen](double t, double* y, double* f, int*) {
        f[0] = (t > 0.5 && *seen == 0) ? (++*seen, NAN) : -y[0];
    };
    {
        LsodaRun r(once);
        ASSERT_EQ(r.Run(1.0), 2);
        EXPECT_NEAR(r.y[0], std::exp(-1.0), 1e-5);
        EXPECT_EQ(*seen, 1);
    }
    delete seen;

    // A model that asks for a panic reduction at every other check
    // evaluation: every step panics once, the twentieth in a row ends it.
    Problem always = once;
    auto* checks = new int(0);
    always.rhs = [checks](double, double* y, double* f, int* flag) {
        if (flag && *flag == 2 && (++*checks % 2) == 1) stepdn_();
        f[0] = -y[0];
    };
    {
        LsodaRun r(always);
        r.c.returnsSincePanic = 100;
        r.Run(1.0);
        EXPECT_EQ(r.istate, -8);
        EXPECT_EQ(r.t, r.c.tn);
        EXPECT_NEAR(r.y[0], std::exp(-r.t), 1e-6);
        EXPECT_NE(zeltest::ErrText().find("problem with panic step reductions."), std::string::npos);
        EXPECT_NE(zeltest::ErrText().find("used is "), std::string::npos);
    }
    delete checks;
}

// The per-call limit of 500 steps returns -1 with the last step's states;
// a continuation goes on from there.
TEST(Lsoda, StepLimitPerCall) {
    LsodaRun r(zelsolve::Oscillator());
    r.maxStep = 1e-3;
    r.Call(10.0);
    EXPECT_EQ(r.istate, -1);
    EXPECT_NE(zeltest::ErrText().find("steps taken before reaching tout"), std::string::npos);
    EXPECT_EQ(r.t, r.c.tn);
    EXPECT_NEAR(r.y[0], std::cos(r.t), 1e-5);
    r.istate = 2;
    r.Call(10.0);
    EXPECT_EQ(r.istate, -1);
    EXPECT_GT(r.t, 0.9);
}

// The failure states of a call after steps have been taken, on y' = g(t)
// from y = 0 in steps of 1/8, and the return on a stop request.  Every
// failure returns the
// states of the last successful step (y = yh column 0 at t = tn); a stop
// leaves the LSODA state as it was.
//   -2: rtol 0 and atol 1e-14 on y' = 1: roundoff * |y| / atol passes 0.01 at
//       y = 4.5e-4 (y = t exactly: Adams is exact on it).
//   -4: g = 0 up to 0.5, 1e12 after it: every step from 0.5 fails the error
//       test (error about h * 1e12 / 1e-10, for any h down to the spacing of
//       doubles), ten times in a row; y stays 0.
//   -5: g = 0 up to 0.5, then +-1e12 alternately at each evaluation: the
//       corrector never contracts, twenty failures in a row; y stays 0.
//   stop: the model requests a stop at its first evaluation past 0.3; the
//       step under way is accepted and ends the call, at the request's time.
//   stop in a failure: as -4, with the stop requested by the first
//       evaluation past 0.5; the failed step ends the call (step result -4).
TEST(Lsoda, FailureStatesAndStopRequests) {
    enum Kind { Roundoff, ErrorTest, Corrector, Stop, StopInFailure };
    struct Case {
        Kind kind;
        int istate;
        int stepResult;
        const char* text;
    };
    const Case cases[] = {
        {Roundoff, -2, 0, "too much accuracy has been requested"},
        {ErrorTest, -4, -1, "the error test has failed repeatedly or with h=hmin"},
        {Corrector, -5, -2, "the corrector repeatedly failed to converge or with h=hmin"},
        {Stop, 1, 0, nullptr},
        {StopInFailure, 1, -4, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        auto requestedAt = std::make_shared<double>(-1.0);
        auto count = std::make_shared<long>(0);
        Problem p;
        p.name = "failing";
        p.n = 1;
        p.y0 = {0.0};
        const Kind kind = k.kind;
        p.rhs = [kind, requestedAt, count](double t, double*, double* f, int*) {
            const double edge = kind == Stop ? 0.3 : 0.5;
            f[0] = kind == Roundoff || kind == Stop ? 1.0 : 0.0;
            if (t <= edge) return;
            if (kind == ErrorTest || kind == StopInFailure) f[0] = 1e12;
            if (kind == Corrector) f[0] = (++*count % 2) ? 1e12 : -1e12;
            if ((kind == Stop || kind == StopInFailure) && *requestedAt < 0.0) {
                *requestedAt = t;
                GetGlobalSystem()->runInterrupt = 1;
            }
        };
        LsodaRun r(p);
        // Steps of 1/8 from the start land exactly on 0.5.
        r.s.sys->initialStep = 0.125;
        r.maxStep = 0.125;
        if (k.kind == Roundoff) {
            r.rtol = 0.0;
            r.atol = 1e-14;
        }
        zeltest::ClearText();
        r.Call(1.0);
        EXPECT_EQ(r.istate, k.istate);
        EXPECT_EQ(r.c.stepResult, k.stepResult);
        if (k.text)
            EXPECT_NE(zeltest::ErrText().find(k.text), std::string::npos) << zeltest::ErrText();
        else
            EXPECT_EQ(zeltest::ErrText(), "");
        EXPECT_GT(r.c.nst, 0);
        EXPECT_EQ(r.t, r.c.tn);
        EXPECT_EQ(r.y[0], r.yh[0]);
        switch (k.kind) {
        case Roundoff:
            EXPECT_NEAR(r.y[0], r.t, 1e-12);
            EXPECT_GT(r.y[0] * 2.220446049250313e-16 / 1e-14, 0.01);
            break;
        case ErrorTest:
        case Corrector:
            EXPECT_EQ(r.t, 0.5);
            EXPECT_EQ(r.y[0], 0.0);
            break;
        case Stop:
            EXPECT_EQ(r.t, *requestedAt);
            EXPECT_NEAR(r.y[0], r.t, 1e-12);
            break;
        case StopInFailure:
            EXPECT_EQ(r.t, 0.5);
            EXPECT_GT(*requestedAt, 0.5);
            EXPECT_EQ(r.y[0], 0.0);
            break;
        }
    }
}

// The first steps after a start use weights from tolerances capped at 1e-10.
TEST(Lsoda, StartWeightsAreCapped) {
    LsodaRun r(zelsolve::Lambda());
    r.rtol = 1e-3;
    r.atol = 1e-3;
    r.Call(1e-6);   // inside the first step or two
    ASSERT_EQ(r.istate, 2);
    EXPECT_NEAR(r.ewt[0] * 2e-10, 1.0, 1e-3);   // uncapped: 1/(1e-3 + 1e-3)
}

// A step below the resolution of tn still moves tn by one double.
TEST(Lsoda, TinyStepAdvancesTnByOneDouble) {
    LsodaRun r(zelsolve::Lambda(0.0));
    r.s.sys->initialStep = 1e-30;
    const double t0 = 1e6;
    r.t = t0;
    r.maxStep = 1e-30;
    r.Call(t0 + 1.0);
    EXPECT_EQ(r.istate, -1);
    EXPECT_GT(r.c.tn, t0);
    EXPECT_EQ(r.c.tn, std::nextafter(t0, 1e300) + 499 * (std::nextafter(t0, 1e300) - t0));
}

TEST(Lsoda, Norms) {
    const double v[3] = {3.0, -5.0, 5.0}, w[3] = {1.0, 1.0, 1.0}, zero[3] = {0.0, 0.0, 0.0};
    int index = 0;
    EXPECT_EQ(myvmnorm(3, v, w, &index), 5.0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(myvmnorm(3, zero, w, &index), 0.0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(vmnorm(3, v, w), 5.0);
    EXPECT_EQ(vmnorm(0, v, w), 0.0);
}

// Adams coefficients against the published tables: order 2 is the
// trapezoidal rule (l = 1/2, 1, 1/2), BDF2 has l = (2/3, 1, 1/3).
TEST(Lsoda, MethodCoefficients) {
    double elco[12][13] = {}, tesco[12][3] = {};
    cfode(1, elco, tesco);
    EXPECT_DOUBLE_EQ(elco[1][0], 0.5);
    EXPECT_DOUBLE_EQ(elco[1][2], 0.5);
    EXPECT_DOUBLE_EQ(tesco[0][1], 2.0);
    EXPECT_DOUBLE_EQ(tesco[1][1], 12.0);   // 1/|C3| of the trapezoidal rule
    cfode(2, elco, tesco);
    EXPECT_DOUBLE_EQ(elco[1][0], 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(elco[1][2], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(tesco[0][1], 2.0);    // BDF1: (q+1)/l0
}

TEST(Lsoda, RetractionUndoesThePrediction) {
    const int n = 2, q = 3;
    std::vector<double> yh = {1, 2, 3, 4, 5, 6, 7, 8}, before = yh;
    for (int j = q - 1; j >= 0; --j)   // the prediction: Pascal's triangle
        for (int k = j; k < q; ++k)
            for (int i = 0; i < n; ++i) yh[static_cast<size_t>(k * n + i)] += yh[static_cast<size_t>((k + 1) * n + i)];
    CorrectYHAfterStepFailure(n, yh.data(), q);
    EXPECT_EQ(yh, before);
}

TEST(Lsoda, Interpolation) {
    zeltest::ClearText();
    zelInstallFprintf(&zeltest::CapturePrinter);
    LsodaCommon c{};
    c.order = 2;
    c.tn = 1.0;
    c.h = 0.5;
    // y(t) = 1 + 2 s + 3 s^2 with s = (t - 1)/0.5.
    const double yh[3] = {1.0, 2.0, 3.0};
    double out = 0.0;
    int status = 0;
    intdy(1, 1.25, 0, yh, &out, &status, &c);
    EXPECT_DOUBLE_EQ(out, 1.0 + 1.0 + 0.75);
    intdy(1, 1.25, 1, yh, &out, &status, &c);
    EXPECT_DOUBLE_EQ(out, (2.0 + 6.0 * 0.5) / 0.5);
    intdy(1, 1.25, 3, yh, &out, &status, &c);
    EXPECT_EQ(status, -1);
    EXPECT_NE(zeltest::ErrText().find("Illegal value of k (3) in function intdy"), std::string::npos);
    zelInstallFprintf(&std::vfprintf);
}

TEST(Lsoda, NonPositiveWeightIsFatal) {
    zeltest::ClearText();
    zelInstallFprintf(&zeltest::CapturePrinter);
    const double rtol = 0.0, atol = 0.0, y = 1.0;
    double w = 0.0;
    EXPECT_EQ(zeltest::FatalStatus([&] { ewset(1, &rtol, &atol, &y, &w, 0, 2.5); }), 1);
    EXPECT_NE(zeltest::ErrText().find("Error detected in ewset at time 2.5"), std::string::npos);
    EXPECT_NE(zeltest::ErrText().find("Illegal value of ewt(0)="), std::string::npos);
    zelInstallFprintf(&std::vfprintf);
}

// Four repeated starts with tout = t are silent, the fifth prints.
TEST(Lsoda, RepeatedStartsAtTout) {
    LsodaRun r(zelsolve::Lambda());
    for (int k = 1; k <= 4; ++k) r.Call(0.0);
    EXPECT_EQ(zeltest::ErrText(), "");
    r.Call(0.0);
    EXPECT_NE(zeltest::ErrText().find("Repeated calls with istate=1 and t=0"), std::string::npos);
    EXPECT_NE(zeltest::ErrText().find("Apparent infinite loop. Aborting run."), std::string::npos);
    EXPECT_EQ(r.istate, 1);
}

// The illegal inputs: state -3 with the check's message; the sixth in a row
// prints the two abort lines and leaves the state.
TEST(Lsoda, IllegalInputs) {
    struct Case {
        int istate;
        int n;
        double rtol, atol;
        const char* text;
    };
    const Case cases[] = {
        {4, 1, 1e-6, 1e-10, "Illegal value of istate 4"},
        {1, 0, 1e-6, 1e-10, "Illegal number of equations 0"},
        {1, 1, -1.0, 1e-10, "Illegal rtol(0)=-1"},
        {1, 1, 1e-6, -2.0, "Illegal atol(0)=-2"},
        {1, 1, 0.0, 0.0, "At start of problem too much accuracy is requested."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        LsodaRun r(zelsolve::Lambda());
        zeltest::ClearText();
        r.istate = k.istate;
        r.n = k.n;
        r.rtol = k.rtol;
        r.atol = k.atol;
        if (k.rtol == 0.0) {
            // Too much accuracy: the weights are fine, the roundoff test is not.
            r.rtol = 1e-300;
            r.atol = 1e-300;
        }
        r.Call(1.0);
        EXPECT_EQ(r.istate, -3);
        EXPECT_NE(zeltest::ErrText().find(k.text), std::string::npos) << zeltest::ErrText();
        EXPECT_EQ(r.y[0], 1.0);
    }
    LsodaRun r(zelsolve::Lambda());
    for (int k = 0; k < 5; ++k) {
        r.istate = 7;
        r.Call(1.0);
        EXPECT_EQ(r.istate, -3);
    }
    zeltest::ClearText();
    r.istate = 7;
    r.Call(1.0);
    EXPECT_EQ(r.istate, 7);
    EXPECT_NE(zeltest::ErrText().find("Repeated occurrences of illegal input"), std::string::npos);
}

}  // namespace

namespace {

// The published rule for a method switch at the end of an accepted step
// (LSODA's STODA), replayed from what the step leaves for its end check:
// the error estimate dsm = |acor|/tesco(2, q), the norm of the updated
// history, the Lipschitz estimate (Adams) or the Jacobian norm (BDF) and the
// step size; the departures this integrator documents are kept (the
// switch countdown of 20 steps, no switch from Adams at the maximum step or
// with a known event close, and with estimates polluted by roundoff the
// switch at every hundredth step of the member).
struct SwitchReplay {
    const LsodaRun* r = nullptr;
    bool pending = false, expectSwitch = false;
    int methodBefore = 0;
    int decisions = 0, toBdf = 0, toAdams = 0, mismatches = 0;
    std::string firstMismatch;

    static constexpr double kSm1[12] = {0.5, 0.575, 0.55, 0.45, 0.35, 0.25, 0.2, 0.15, 0.1, 0.075, 0.05, 0.025};

    double Norm(const double* v) const {
        double m = 0.0;
        for (int i = 0; i < r->n; ++i) m = std::fmax(m, std::fabs(v[i]) * r->ewt[static_cast<size_t>(i)]);
        return m;
    }
    // Resolves the previous step's decision against the method now in force.
    void Resolve() {
        if (!pending) return;
        pending = false;
        const bool switched = r->c.method != methodBefore;
        if (switched != expectSwitch && mismatches++ == 0)
            firstMismatch = "at step " + std::to_string(r->c.nst) + ": published " +
                            (expectSwitch ? "switch" : "stay") + ", taken " + (switched ? "switch" : "stay");
        if (switched) (r->c.method == 2 ? toBdf : toAdams) += 1;
    }
    // At the end check of an accepted step (before the step's own decision).
    void EndCheck() {
        Resolve();
        const LsodaCommon& c = r->c;
        if (c.icount > 0) return;   // the countdown runs out with this step
        const int q = c.order, l = q + 1, n = r->n;
        const double h = std::fabs(c.h);
        std::vector<double> updated(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            updated[static_cast<size_t>(i)] = r->yh[static_cast<size_t>(i)] + c.el[0] * r->acor[static_cast<size_t>(i)];
        const double pnorm = Norm(updated.data());
        const double dsm = Norm(r->acor.data()) / c.tesco[q - 1][1];
        const double exsm = 1.0 / l;
        bool to = false;
        if (c.method == 1) {
            if (q > 5 || h == r->maxStep) {
                to = false;
            } else if (dsm > 100.0 * pnorm * c.uround && c.pdest != 0.0) {
                double rh1 = 1.0 / (1.2 * std::pow(dsm, exsm) + 0.0000012);
                double rh1it = 2.0 * rh1;
                const double pdh = c.pdlast * h;
                if (pdh * rh1 > 0.00001) rh1it = kSm1[q - 1] / pdh;
                rh1 = std::fmin(rh1, rh1it);
                const double dm2 = dsm * (c.cm1[q - 1] / c.cm2[q - 1]);
                const double rh2 = 1.0 / (1.2 * std::pow(dm2, exsm) + 0.0000012);
                to = rh2 >= c.ratio * rh1;
            } else {
                to = c.irflag != 0 || r->steps % 100 == 0;
            }
        } else {
            double dm1 = dsm * (c.cm2[q - 1] / c.cm1[q - 1]);
            double rh1 = 1.0 / (1.2 * std::pow(dm1, exsm) + 0.0000012);
            double rh1it = 2.0 * rh1;
            const double pdh = c.pdnorm * h;
            if (pdh * rh1 > 0.00001) rh1it = kSm1[q - 1] / pdh;
            rh1 = std::fmin(rh1, rh1it);
            const double rh2 = 1.0 / (1.2 * std::pow(dsm, exsm) + 0.0000012);
            if (rh1 * c.ratio < 5.0 * rh2) {
                to = false;
            } else {
                dm1 = std::pow(std::fmax(0.001, rh1), exsm) * dm1;
                to = dm1 > 1000.0 * c.uround * pnorm;
            }
        }
        ++decisions;
        pending = true;
        expectSwitch = to;
        methodBefore = c.method;
    }
};

// Van der Pol (mu = 1000) restarted every 10 s from t = 500 to 1500, through
// the slow stretch (Adams held by its stability bound), the fast jump and
// the next slow stretch: every decision at the end of a step where the
// countdown has run out is the published one, switches both ways included.
TEST(Lsoda, MethodSwitchesFollowThePublishedRule) {
    LsodaRun r(zelsolve::VanDerPolMu());
    ASSERT_EQ(r.Run(500.0), 2);
    auto replay = std::make_shared<SwitchReplay>();
    replay->r = &r;
    const zelsolve::Rhs rhs = r.s.problem.rhs;
    r.s.problem.rhs = [rhs, replay](double t, double* y, double* f, int* flag) {
        if (flag && *flag == 2) replay->EndCheck();
        rhs(t, y, f, flag);
    };
    for (double t = 500.0; t < 1500.0;) {
        t += 10.0;
        r.istate = 1;
        while (r.Call(t) == -1) r.istate = 2;
        ASSERT_EQ(r.istate, 2) << t << zeltest::ErrText();
        replay->Resolve();   // the call's last decision, before the restart goes back to Adams
    }
    EXPECT_EQ(replay->mismatches, 0) << replay->firstMismatch;
    EXPECT_GT(replay->decisions, 100);
    EXPECT_GT(replay->toBdf, 50);   // at least one per restart in the slow stretches
    EXPECT_GT(replay->toAdams, 0);
}

}  // namespace

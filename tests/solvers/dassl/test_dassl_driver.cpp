// The DASSL driver: input checks with their texts, start and continuation
// logic, the limits and exits of the loop of steps, and the small routines
// (norms, weights, interpolation).
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "dassl_run.h"
#include "runtime/discontinuity.h"
#include "solvers/dassl/dae_protocol.h"

namespace {

using zeldassl::DasslRun;
using zelsolve::Problem;

const std::string kHeader = "\n\nError detected in DASSL\n\n";

// Every input check: the call returns IDID -33 with INFO(1) = -1 and only its
// own message.
TEST(DasslInput, EveryCheckReturnsMinus33WithItsText) {
    struct Case {
        const char* what;
        void (*setup)(DasslRun&);
        const char* text;
    } cases[] = {
        {"INFO(1) = 2", [](DasslRun& r) { r.info[0] = 2; }, "\n\nSome element of the info vector is 0\n\n"},
        {"INFO(5) = -1", [](DasslRun& r) { r.info[4] = -1; }, "\n\nSome element of the info vector is 0\n\n"},
        {"INFO(11) = 2", [](DasslRun& r) { r.info[10] = 2; }, "\n\nSome element of the info vector is 0\n\n"},
        {"NEQ = 0", [](DasslRun& r) { r.n = 0; }, "\n\nIllegal value of neq 0\n\n"},
        {"MXORD = 6",
         [](DasslRun& r) {
             r.info[8] = 1;
             r.iwork[2] = 6;
         },
         "\n\nIllegal value of maximum order 6\n\n"},
        {"ML = NEQ",
         [](DasslRun& r) {
             r.info[5] = 1;
             r.ml = 3;
             r.mu = 0;
         },
         "\n\nThe value of ml=3 should be between 0 and 3 inclusive\n\n"},
        {"MU = -1",
         [](DasslRun& r) {
             r.info[5] = 1;
             r.ml = 0;
             r.mu = -1;
         },
         "\n\nThe value of mj=-1 should be between 0 and 3 inclusive\n\n"},
        {"LRW short", [](DasslRun& r) { r.lrw = 40 + 9 + 3 * 7 + 2; }, "\n\nNot enough real storage space\n\n"},
        {"LIW short", [](DasslRun& r) { r.liw = 22; }, "\n\nNot enough integer storage space\n\n"},
        {"HMAX = 0",
         [](DasslRun& r) {
             r.info[6] = 1;
             r.rwork[1] = 0.0;
         },
         "\n\nThe value of hmax (0) is -ve\n\n"},
        {"RTOL < 0", [](DasslRun& r) { r.rtol[1] = -1e-6; }, "Value of rtol -ve\n\n"},
        {"ATOL < 0", [](DasslRun& r) { r.atol[2] = -1e-6; }, "Value of atol -ve\n\n"},
        {"one component RTOL = ATOL = 0",
         [](DasslRun& r) {
             r.rtol[1] = 0.0;
             r.atol[1] = 0.0;
         },
         "Values of rtol and atol zero\n\n"},
        {"zero weight",
         [](DasslRun& r) {
             r.atol[1] = 0.0;   // y2(0) = 0: WT = 0
         },
         "\n\nSome value of the wt array is zero\n\n"},
        {"INFO(8) with HO = 0",
         [](DasslRun& r) {
             r.info[7] = 1;
             r.rwork[2] = 0.0;
         },
         "\n\nThe value of info[7]=1 and ho=0\n\n"},
        {"INFO(8) with TOUT < T",
         [](DasslRun& r) {
             r.info[7] = 1;
             r.rwork[2] = 1e-4;
             r.t = 2.0;
         },
         "\n\nThe value of tout=1 is less than t=2\n\n"},
        {"TSTOP before T",
         [](DasslRun& r) {
             r.t = 0.5;
             r.tstop = 0.25;
         },
         "\n\nThe value of info[3]=1 and tstop=0.25 is less than t=0.5\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DasslRun r(zelsolve::Robertson());
        c.setup(r);
        zeltest::ClearText();
        EXPECT_EQ(r.Call(1.0), -33);
        EXPECT_EQ(r.info[0], -1);
        EXPECT_EQ(zeltest::ErrText(), c.text);
    }
}

// A continuation whose TOUT lies before T is refused.
TEST(DasslInput, ContinuationWithToutBeforeT) {
    DasslRun r(zelsolve::Robertson());
    ASSERT_EQ(r.Call(0.5), 3);
    zeltest::ClearText();
    EXPECT_EQ(r.Call(0.25), -33);
    EXPECT_EQ(zeltest::ErrText(), "\n\nThe value of tout=0.25 is less than t=0.5\n\n");
}

// A call entered with INFO(1) = -1 (a failure ignored by the caller) prints
// three lines and stops the run.
TEST(DasslInput, CallAfterAnIgnoredFailureStops) {
    DasslRun r(zelsolve::Robertson());
    r.rtol[0] = -1.0;
    ASSERT_EQ(r.Call(1.0), -33);
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { r.Call(1.0); }), 1);
    EXPECT_EQ(zeltest::ErrText(),
              "\n\nError detected in DASSL\n\nThe last step terminated with idid = -33\n\nRun terminating\n\n");
}

// TOUT = T, or closer to T than HMIN, returns IDID 3 without touching T, Y
// or YPRIME; INFO(1) stays 0.
TEST(DasslStart, ToutAtOrTooNearTReturnsThreeUntouched) {
    for (double dt : {0.0, 1e-16}) {
        DasslRun r(zelsolve::Robertson());
        r.t = 1.0;
        const std::vector<double> y = r.y, yp = r.yp;
        EXPECT_EQ(r.Call(1.0 + dt), 3) << dt;
        EXPECT_EQ(r.t, 1.0);
        EXPECT_EQ(r.y, y);
        EXPECT_EQ(r.yp, yp);
        EXPECT_EQ(r.info[0], 0);
        EXPECT_EQ(r.Steps(), 0);
    }
}

// INFO(2) and INFO(11) change nothing: the runs agree bit for bit.
TEST(DasslStart, InfoTwoAndElevenChangeNothing) {
    DasslRun plain(zelsolve::Pendulum());
    ASSERT_EQ(plain.Call(0.5), 3);
    DasslRun flagged(zelsolve::Pendulum());
    flagged.info[1] = 1;
    flagged.info[10] = 1;
    ASSERT_EQ(flagged.Call(0.5), 3);
    EXPECT_EQ(plain.y, flagged.y);
    EXPECT_EQ(plain.Steps(), flagged.Steps());
}

// Tolerances below what the machine precision allows: IDID -2 with every
// RTOL and ATOL already raised; a continuation goes on with them.
TEST(DasslLoop, TooMuchAccuracyRaisesTolerancesAndContinues) {
    for (bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "first call" : "mid-run");
        DasslRun r(zelsolve::Robertson());
        if (!atStart) {
            ASSERT_EQ(r.Call(0.1), 3);
        }
        r.rtol.assign(3, 1e-20);
        r.atol.assign(3, 1e-24);
        zeltest::ClearText();
        EXPECT_EQ(r.Call(1.0), -2);
        EXPECT_EQ(r.info[0], -1);
        EXPECT_EQ(zeltest::ErrText(), kHeader + "Too much accuracy requested for precision of machine.\n\n" +
                                          "Try again with a increased tolerance.\n\n");
        EXPECT_GT(r.rtol[0], 1e-20);
        EXPECT_EQ(r.rtol[0] / 1e-20, r.rtol[2] / 1e-20);   // one factor for all
        EXPECT_GT(r.atol[1], 1e-24);
        // A further call starts from the raised values and integrates on
        // (the solution keeps changing, so more raises may follow).
        const double t = r.t, rtol = r.rtol[0];
        const int steps = r.Steps();
        r.info[0] = 1;
        r.Call(1.0);
        EXPECT_TRUE(r.idid == 3 || r.idid == -2) << r.idid;
        EXPECT_GT(r.Steps(), steps);
        EXPECT_GT(r.t, t);
        EXPECT_GE(r.rtol[0], rtol);
        EXPECT_NEAR(r.y[0] + r.y[1] + r.y[2], 1.0, 1e-12);
    }
}

// A stop request ends the call after the current step: INFO(1) = -1, T at
// the step reached, no message.
TEST(DasslLoop, StopRequestReturnsAfterTheStepSilently) {
    Problem p = zelsolve::Lambda();
    p.rhs = [](double t, double* y, double* yp, int*) {
        yp[0] = -y[0];
        if (t > 0.3) GetGlobalSystem()->runInterrupt = 1;
    };
    DasslRun r(p);
    zeltest::ClearText();
    r.Call(1.0);
    EXPECT_EQ(r.info[0], -1);
    EXPECT_EQ(r.idid, 1);
    EXPECT_GT(r.t, 0.3);
    EXPECT_LT(r.t, 1.0);
    EXPECT_EQ(r.t, r.rwork[3]);
    EXPECT_EQ(zeltest::ErrText(), "");
}

// 500000 accepted steps within one call end it with IDID -1; the steps of
// an earlier call do not count.
TEST(DasslLoop, FiveHundredThousandStepsInOneCall) {
    DasslRun r(zelsolve::Lambda());
    ASSERT_EQ(r.Call(0.01), 3);
    const int before = r.Steps();
    const double tn = r.rwork[3];
    ASSERT_GT(before, 0);
    r.hmax = 1e-8;
    zeltest::ClearText();
    EXPECT_EQ(r.Call(1.0), -1);
    EXPECT_EQ(r.Steps() - before, 500000);
    char text[200];
    std::snprintf(text, sizeof text, "At t=%g 500000 steps taken without reaching %g.\n\n", r.t, 1.0);
    EXPECT_EQ(zeltest::ErrText(), kHeader + text);
    EXPECT_NEAR(r.t, tn + 500000 * 1e-8, 1e-9);
}

// A step too small for T (TN + 1000 H = TN) ends the call with IDID -11.
TEST(DasslLoop, StepTooSmallForTheTime) {
    DasslRun r(zelsolve::Lambda());
    r.t = 1e13;
    r.info[7] = 1;
    r.rwork[2] = 1e-7;
    zeltest::ClearText();
    EXPECT_EQ(r.Call(2e13), -11);
    EXPECT_EQ(r.info[0], -1);
    char text[200];
    std::snprintf(text, sizeof text, "At t=%g and step size h=%g the step is\n unacceptably small.\n\n", r.t,
                  r.rwork[2]);
    EXPECT_EQ(zeltest::ErrText(), kHeader + text);
}

// The norms, weights and interpolation (values by hand).
TEST(DasslRoutines, NormsWeightsInterpolation) {
    const double v[3] = {3.0, -4.0, 12.0}, w[3] = {1.0, 1.0, 2.0};
    // sqrt((9 + 16 + 36)/3)
    EXPECT_DOUBLE_EQ(ddanrm(3, v, w), std::sqrt(61.0 / 3.0));
    const int mask[3] = {0, 1, 0}, all[3] = {1, 1, 1};
    EXPECT_DOUBLE_EQ(ddanrm2(3, v, w, mask), std::sqrt(45.0 / 2.0));
    EXPECT_EQ(ddanrm2(3, v, w, all), 0.0);
    // Beyond 1e154 the squares overflow: rescaled, sqrt((1 + 4)/2) * 1e200.
    const double big[2] = {1e200, 2e200}, one[2] = {1.0, 1.0};
    EXPECT_DOUBLE_EQ(ddanrm(2, big, one), std::sqrt(2.5) * 1e200);
    // A non-finite term stays non-finite.
    const double inf[2] = {std::numeric_limits<double>::infinity(), 1.0};
    EXPECT_TRUE(std::isinf(ddanrm(2, inf, one)));
    const double nan[2] = {std::nan(""), 1.0};
    EXPECT_TRUE(std::isnan(ddanrm(2, nan, one)));

    const double rtol[2] = {1e-3, 0.0}, atol[2] = {1e-6, 2.0}, y[2] = {-5.0, 7.0};
    double wt[2];
    ddawts(2, rtol, atol, y, wt);
    EXPECT_DOUBLE_EQ(wt[0], 5e-3 + 1e-6);
    EXPECT_DOUBLE_EQ(wt[1], 2.0);

    // ddatrp at X returns PHI column 1; with order 1 the line through it:
    // y(x) = phi1 + (xout - x)/psi1 * phi2.
    int n = 1, k = 1;
    double phi[2] = {2.0, 0.5}, psi[2] = {0.25, 0.5};
    double x = 1.0, xout = 1.0, yo = 0.0, ypo = 0.0;
    ddatrp(&x, &xout, &yo, &ypo, &n, &k, phi, psi);
    EXPECT_EQ(yo, 2.0);
    EXPECT_EQ(ypo, 2.0);   // phi2 / psi1
    xout = 0.875;
    ddatrp(&x, &xout, &yo, &ypo, &n, &k, phi, psi);
    EXPECT_DOUBLE_EQ(yo, 2.0 - 0.125 / 0.25 * 0.5);
}

// findbiggest: the first of equal products, 1 when all vanish, never a NaN.
TEST(DasslRoutines, FindBiggest) {
    const double nan = std::nan("");
    struct Case {
        std::vector<double> a, b;
        int n, expected;
    } cases[] = {
        {{1.0, -3.0, 2.0}, {1.0, 1.0, 1.0}, 3, 2},
        {{1.0, 3.0, 3.0}, {2.0, 2.0, 2.0}, 3, 2},        // tie: the first
        {{1.0, 1.0}, {1.0, 4.0}, 2, 2},                   // the weight counts
        {{0.0, 0.0}, {1.0, 1.0}, 2, 1},                   // all zero
        {{nan, 1.0, nan}, {1.0, 1.0, 1.0}, 3, 2},         // NaN never chosen
        {{nan, nan}, {1.0, 1.0}, 2, 1},
        {{5.0}, {1.0}, 0, 1},                             // n < 1
    };
    for (const Case& c : cases) EXPECT_EQ(findbiggest(c.n, c.a.data(), c.b.data()), c.expected);
}

}  // namespace

// The DASKR driver and step: input checks with their texts, continuation
// rules, intermediate output, the step limit per call, failure texts,
// discontinuities of the model (deferred beyond TOUT, time events) and the
// end-of-step check.
#include <algorithm>
#include <cmath>
#include <memory>

#include "common/test_system.h"
#include "runtime/discontinuity.h"
#include "solvers/daskr/daskr_run.h"

namespace {

using zeldaskr::DaskrRun;

const char* const kErr = "\n\nError detected in DASKR\n\n";

TEST(DaskrDriver, IllegalInputTable) {
    struct Case {
        const char* what;
        void (*set)(DaskrRun&);
        std::string text;
    };
    const Case cases[] = {
        {"info(2) = 2", [](DaskrRun& r) { r.info[1] = 2; }, "\n\nSome element of the info vector is 0\n\n"},
        {"info(10) = 4", [](DaskrRun& r) { r.info[9] = 4; }, "\n\nSome element of the info vector is 0\n\n"},
        {"info(11) = -1", [](DaskrRun& r) { r.info[10] = -1; }, "\n\nSome element of the info vector is 0\n\n"},
        {"info(18) = 3", [](DaskrRun& r) { r.info[17] = 3; }, "\n\nSome element of the info vector is 0\n\n"},
        {"info(1) = 5", [](DaskrRun& r) { r.info[0] = 5; }, "\n\nSome element of the info vector is 0\n\n"},
        {"neq = 0", [](DaskrRun& r) { r.n = 0; }, "\n\nIllegal value of neq 0\n\n"},
        {"maximum order 6", [](DaskrRun& r) { r.info[8] = 1; r.iwork[2] = 6; },
         "\n\nIllegal value of maximum order 6\n\n"},
        {"maxl 0", [](DaskrRun& r) { r.info[11] = 1; r.info[12] = 1; r.iwork[23] = 0; },
         "\n\nIllegal max. number (=0) of iteration in the Krylov subspace iteration method.\n\n"
         "\n\nThis value should be between 1 and 3 inclusive\n\n"},
        {"kmp > maxl", [](DaskrRun& r) { r.info[11] = 1; r.info[12] = 1; r.iwork[23] = 2; r.iwork[24] = 3; },
         "\n\nIllegal number of vectors for orthogonalization (=3) in the Krylov subspace iteration method.\n\n"
         "\n\nThis value should be between 1 and 2 inclusive\n\n"},
        {"nrmax < 0",
         [](DaskrRun& r) { r.info[11] = 1; r.info[12] = 1; r.iwork[23] = 2; r.iwork[24] = 2; r.iwork[25] = -1; },
         "\n\nIllegal maximum number of restarts for the Krylov subspace iteration method.\n\n"
         "\n\nThis value should be nonnegative.\n\n"},
        {"epli 1", [](DaskrRun& r) { r.info[11] = 1; r.info[12] = 1; r.iwork[23] = 2; r.iwork[24] = 2; r.rwork[9] = 1.0; },
         "\n\nIllegal convergence test constant (=1) for the Krylov subspace iteration method.\n\n"
         "\n\nThis value should be between 0 and 1 inclusive.\n\n"},
        {"ml = n", [](DaskrRun& r) { r.info[5] = 1; r.iwork[0] = r.n; r.iwork[1] = 0; },
         "\n\nThe value of ml=3 should be between 0 and 3 inclusive\n\n"},
        {"mu < 0", [](DaskrRun& r) { r.info[5] = 1; r.iwork[0] = 0; r.iwork[1] = -1; },
         "\n\nThe value of mj=-1 should be between 0 and 3 inclusive\n\n"},
        {"lrw short", [](DaskrRun& r) { r.lrw = 60 + 9 * 3 + 9 - 1; }, "\n\nNot enough real storage space\n\n"},
        {"liw short", [](DaskrRun& r) { r.liw = 40 + 3 - 1; }, "\n\nNot enough integer storage space\n\n"},
        {"id = 0", [](DaskrRun& r) { r.info[15] = 1; r.iwork[40] = 0; },
         "\n\nIllegal iwork value with info[11] different from 0.\n\n"},
        {"tout = t", [](DaskrRun& r) { r.tout = r.t; }, "\n\nThe values of tout and t are equal (0)\n\n"},
        {"nrt < 0", [](DaskrRun& r) { r.nrt = -1; },
         "\n\nIllegal number of constraints functions (=-1).\n\n\n\nThis value should be positive.\n\n"},
        {"hmax = 0", [](DaskrRun& r) { r.info[6] = 1; r.rwork[1] = 0.0; }, "\n\nThe value of hmax (0) is -ve\n\n"},
        {"rtol and atol < 0", [](DaskrRun& r) { r.rtol[0] = -1.0; r.atol[0] = -1.0; },
         "Value of some rtol component -ve\n\n"},
        {"atol < 0", [](DaskrRun& r) { r.atol[0] = -1.0; }, "Value of some atol component -ve\n\n"},
        {"all zero", [](DaskrRun& r) { r.rtol[0] = 0.0; r.atol[0] = 0.0; },
         "Values of all rtol and atol components are zero\n\n"},
        {"zero weight", [](DaskrRun& r) { r.info[1] = 1; r.rtol[1] = 0.0; r.atol[1] = 0.0; },
         "\n\nSome element of the wt array is zero\n\n"},
        {"h0 = 0", [](DaskrRun& r) { r.info[7] = 1; r.rwork[2] = 0.0; }, "\n\nThe value of info[7]=1 and ho=0\n\n"},
        {"h0 backwards", [](DaskrRun& r) { r.info[7] = 1; r.rwork[2] = -1e-3; },
         "\n\nThe value of tout=1 is less than t=0\n\n"},
        {"tstop before t", [](DaskrRun& r) { r.info[3] = 1; r.rwork[0] = -1.0; },
         "\n\nThe value of info[3]=1 and tstop=-1 is less than t=0\n\n"},
        {"tstop behind tout", [](DaskrRun& r) { r.info[3] = 1; r.rwork[0] = 0.5; },
         "\n\nThe value of info[3]=1 and tstop=0.5 is behind tout=1\n\n"},
        {"info(17) controls", [](DaskrRun& r) { r.info[10] = 2; r.info[16] = 1; r.iwork[31] = 0; },
         "\n\nOne of the input for info[17]=1 is illegal.\n\n"},
    };
    for (const Case& c : cases) {
        zelsolve::Problem p = zelsolve::Robertson();
        p.residual = nullptr;   // the ODE form: y2 starts at 0 (a zero weight when rtol = atol = 0)
        DaskrRun r(p);
        r.tout = 1.0;
        c.set(r);
        zeltest::ClearText();
        ddaskr_(r.s.sys, &r.n, &r.t, r.y.data(), r.yp.data(), &r.tout, r.info.data(), r.rtol.data(),
                r.atol.data(), &r.idid, r.rwork.data(), &r.lrw, r.iwork.data(), &r.liw, r.rpar.data(),
                r.ipar.data(), nullptr, nullptr, nullptr, &r.nrt, r.jroot.data(), &r.stepmin, &r.stepmax,
                r.ordercount, &r.tdiscl, r.ydiscl.data(), r.ypdiscl.data());
        EXPECT_EQ(r.idid, -33) << c.what;
        EXPECT_EQ(r.info[0], -1) << c.what;
        EXPECT_EQ(zeltest::ErrText(), c.text) << c.what;
    }
}

TEST(DaskrDriver, MaximumOrderFiveAccepted) {
    DaskrRun r(zelsolve::Robertson());
    r.info[8] = 1;
    r.iwork[2] = 5;
    ASSERT_TRUE(r.RunTo(1.0));
    EXPECT_EQ(r.IW(3), 5);
}

TEST(DaskrDriver, LengthsBeyondInt32AreRefusedNotWrapped) {
    DaskrRun r(zelsolve::Lambda());
    // 50000^2 = 2.5e9 matrix entries: the length does not fit 32 bits.
    r.n = 50000;
    r.lrw = INT32_MAX;
    zeltest::ClearText();
    r.Call(1.0);
    EXPECT_EQ(r.idid, -33);
    EXPECT_EQ(zeltest::ErrText(), "\n\nNot enough real storage space\n\n");
}

TEST(DaskrDriver, EnteredAfterAFailureStopsTheRun) {
    DaskrRun r(zelsolve::Lambda());
    r.info[0] = -1;
    r.idid = -6;
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { r.Call(1.0); }), 1);
    EXPECT_EQ(zeltest::ErrText(), std::string(kErr) + "The last step terminated with idid = -6\n\nRun terminating.\n\n");
}

TEST(DaskrDriver, ContinuationWithTEqualToutReturnsThreeUntouched) {
    DaskrRun r(zelsolve::Robertson());
    ASSERT_TRUE(r.RunTo(0.4));
    const auto y = r.y, yp = r.yp;
    r.Call(0.4);
    EXPECT_EQ(r.idid, 3);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.yp, yp);
}

TEST(DaskrDriver, IntermediateOutputReturnsOnePerStep) {
    DaskrRun r(zelsolve::Robertson());
    r.info[2] = 1;
    for (int k = 1; k <= 20; ++k) {
        r.Call(40.0);
        ASSERT_EQ(r.idid, 1);
        EXPECT_EQ(r.Steps(), k);
        EXPECT_EQ(r.t, r.RW(4));
    }
}

TEST(DaskrDriver, StepLimitPerCallThenContinues) {
    DaskrRun r(zelsolve::Lambda());
    r.info[6] = 1;
    r.rwork[1] = 1e-7;   // HMAX: 1e7 steps would be needed
    zeltest::ClearText();
    r.Call(1.0);
    ASSERT_EQ(r.idid, -1);
    EXPECT_EQ(r.Steps(), 500000);
    EXPECT_NE(zeltest::ErrText().find(std::string(kErr) + "At t="), std::string::npos);
    EXPECT_NE(zeltest::ErrText().find(" 500000 steps taken without reaching 1.\n\n"), std::string::npos);
    // The drivers go on with INFO(1) = 1.
    r.info[0] = 1;
    r.rwork[1] = 1.0;
    r.Call(0.06);
    EXPECT_EQ(r.idid, 3);
    EXPECT_NEAR(r.y[0], std::exp(-0.06), 1e-5);
}

// y' = -y, a NaN derivative from t = 0.3 on (the corrector cannot converge);
// optionally a submodel asks for a panic step reduction there.
zelsolve::Problem Poisoned(bool panic) {
    zelsolve::Problem p = zelsolve::Lambda();
    p.rhs = [panic](double t, double* y, double* f, int*) {
        f[0] = t > 0.3 ? std::nan("") : -y[0];
        if (panic && t > 0.3) {
            SetTimeAtThisStep(t);
            stepdn_();
        }
    };
    return p;
}

TEST(DaskrDriver, RepeatedConvergenceFailuresPlainOrPanic) {
    DaskrRun plain(Poisoned(false));
    zeltest::ClearText();
    plain.Call(1.0);
    ASSERT_EQ(plain.idid, -7);
    EXPECT_NE(zeltest::ErrText().find(std::string(kErr) + "At t="), std::string::npos);
    EXPECT_NE(zeltest::ErrText().find("the corrector has failed to converge repeatedly.\n\n"), std::string::npos);
    EXPECT_NEAR(plain.t, 0.3, 0.05);
    EXPECT_EQ(plain.info[0], -1);

    DaskrRun panic(Poisoned(true));
    zeltest::ClearText();
    panic.Call(1.0);
    ASSERT_EQ(panic.idid, -7);
    const std::string& text = zeltest::ErrText();
    EXPECT_EQ(text.find(kErr), std::string::npos);
    EXPECT_NE(text.find("at t="), std::string::npos);
    EXPECT_NE(text.find(".\nThe integrator indicates that there is a problem with panic step reductions.\n\n"
                        "With Quenor submodels, this normally means that a value (such as a pressure or "
                        "temperature) has reached a physically impossible value.\n\nTry the Cautious option "
                        "and/or a severe reduction in the maximum step size. Currently the step size used is "),
              std::string::npos);
}

// y' = 1 (y = t); an event reported by a check evaluation (flag 2) once y
// passes the threshold.
struct Ramp {
    std::shared_ptr<double> threshold = std::make_shared<double>(1e30);
    std::shared_ptr<std::vector<int>> flags = std::make_shared<std::vector<int>>();
    zelsolve::Problem Problem() const {
        zelsolve::Problem p;
        p.name = "ramp";
        p.n = 1;
        p.t1 = 1.0;
        p.y0 = {0.0};
        auto thr = threshold;
        auto seen = flags;
        p.rhs = [thr, seen](double, double* y, double* f, int* flag) {
            seen->push_back(*flag);
            f[0] = 1.0;
            if (*flag == 2 && y[0] > *thr) *flag = 3;
        };
        return p;
    }
};

TEST(DaskrStep, FirstAcceptedStepMakesNoCheckTheSecondDoes) {
    Ramp ramp;
    DaskrRun r(ramp.Problem());
    DaskrSavedState().stepsSinceStart = 0;   // a start: no step since the last state event
    r.info[2] = 1;
    r.Call(1.0);
    ASSERT_EQ(r.idid, 1);
    for (int f : *ramp.flags) EXPECT_NE(f, 2);
    ramp.flags->clear();
    r.Call(1.0);
    ASSERT_EQ(r.idid, 1);
    ASSERT_FALSE(ramp.flags->empty());
    EXPECT_EQ(ramp.flags->back(), 2);
    EXPECT_EQ(std::count(ramp.flags->begin(), ramp.flags->end(), 2), 1);
}

TEST(DaskrStep, DiscontinuityBeyondToutComesOnTheNextCall) {
    // Where does the step that passes 0.45 end?  The event is put between.
    Ramp probeRamp;
    DaskrRun probe(probeRamp.Problem(), 1e-4, 1e-4);
    probe.Call(0.45);
    ASSERT_EQ(probe.idid, 3);
    const double tn = probe.RW(4);
    ASSERT_GT(tn, 0.45);

    Ramp ramp;
    *ramp.threshold = 0.5 * (0.45 + tn);
    DaskrRun r(ramp.Problem(), 1e-4, 1e-4);
    // Banded, with IWORK sized exactly: its last word is the last pivot.
    r.info[5] = 1;
    r.iwork[0] = r.iwork[1] = 0;
    r.liw = 40 + 1;
    r.Call(0.45);
    ASSERT_EQ(r.idid, 3);
    EXPECT_EQ(r.t, 0.45);
    EXPECT_EQ(r.iwork[40], 1);   // the pivot is kept
    r.Call(1.0);
    ASSERT_EQ(r.idid, 4);
    EXPECT_NEAR(r.tdiscl, *ramp.threshold, 1e-12);
    EXPECT_GT(r.t, r.tdiscl);
    EXPECT_NEAR(r.t, r.tdiscl, 1e-12);
    EXPECT_NEAR(r.y[0], r.t, 1e-9);
    EXPECT_NEAR(r.ydiscl[0], r.tdiscl, 1e-9);
}

// A time event at TE = 0.3 reported by the check evaluations from TE on.
TEST(DaskrStep, TimeEventGivesTeAndTheNextDouble) {
    constexpr double te = 0.3;
    zelsolve::Problem p = zelsolve::Lambda();
    p.rhs = [](double t, double* y, double* f, int* flag) {
        int32_t *oldFlag = nullptr, *newFlag = nullptr;
        GetFlagAddresses(&oldFlag, &newFlag);
        if (oldFlag && newFlag) *oldFlag = *newFlag = *flag;
        SetTimeAtThisStep(t);
        f[0] = -y[0];
        if (*flag == 2 && t >= te) {
            double at = te;
            distim_(&at);
            *flag = 6;
        }
    };
    DaskrRun r(p);
    r.Call(1.0);
    ASSERT_EQ(r.idid, 4);
    EXPECT_EQ(r.tdiscl, te);
    EXPECT_EQ(r.t, std::nextafter(te, 1.0));
    EXPECT_NEAR(r.ydiscl[0], std::exp(-te), 1e-5);
    EXPECT_NEAR(r.y[0], std::exp(-te), 1e-5);
}

TEST(DaskrStep, ErrorTestFailureOnTheFirstStepRescalesTheHistory) {
    // A first step far too large (H0 = 0.5 on y' = -y at rtol 1e-8) fails the
    // error test; the retried step starts from the same derivative.
    DaskrRun r(zelsolve::Lambda(), 1e-8, 1e-8);
    r.info[7] = 1;
    r.rwork[2] = 0.5;
    r.info[2] = 1;
    r.Call(1.0);
    ASSERT_EQ(r.idid, 1);
    EXPECT_GE(r.ErrorTestFailures(), 1);
    EXPECT_EQ(r.Steps(), 1);
    EXPECT_NEAR(r.y[0], std::exp(-r.t), 1e-7);
    // PHI(., 2) = H * y' at the start, for the retried H = PSI(1).
    const double h = r.RW(39);
    EXPECT_LT(h, 0.5);
}

}  // namespace

namespace {

// G = (y1' + y1, 0): the second row never depends on anything, so every
// iteration matrix is singular.
zelsolve::Problem Singular() {
    return zeldaskr::TwoUnknowns("singular", {1.0, 0.0}, {-1.0, 0.0}, [](double, const double* y, const double* yp,
                                                                        double* d) {
        d[0] = yp[0] + y[0];
        d[1] = 0.0;
    });
}

TEST(DaskrDriver, ErrorExitTexts) {
    struct Case {
        int idid;
        zelsolve::Problem p;
        double tol;
        std::string text;
    };
    const Case cases[] = {
        {-2, zelsolve::Lambda(), 1e-20,
         std::string(kErr) + "Too much accuracy requested for precision of machine.\n\n"
                             "Try again with a increased tolerance.\n\n"},
        {-8, Singular(), 1e-6,
         std::string(kErr) + "At t=0 and step size h=" /* then the step, the lines below */},
    };
    for (const Case& c : cases) {
        DaskrRun r(c.p, c.tol, c.tol);
        zeltest::ClearText();
        r.Call(1.0);
        ASSERT_EQ(r.idid, c.idid);
        EXPECT_EQ(r.info[0], -1);
        EXPECT_EQ(zeltest::ErrText().rfind(c.text, 0), 0u) << zeltest::ErrText();
        if (c.idid == -2) {
            EXPECT_GT(r.rtol[0], c.tol);   // raised in place
        }
        if (c.idid == -8) {
            EXPECT_NE(zeltest::ErrText().find(" the Jacobian matrix is repeatedly singular\n"
                                              "This means the equations being solved are badly conditioned.\n"
                                              "A system of differential algebraic equations is being solved\n"
                                              "and such systems do not always have a solution.\n"
                                              "Check the parameters of the submodels.\n"
                                              "If you have just added a new submodel, check the code.\n\n"),
                      std::string::npos);
        }
    }
}

// A first call whose TOUT lies within rounding of T (4 UROUND max(|T|,
// |TOUT|)), as after an event located a rounding error before an output
// time: TOUT is reached at once (IDID 3), T, Y and INFO(1) = 0 stay and
// nothing is printed, so that the next call starts the integration.  It was
// refused as illegal input ("The value of tout=1 is too close to t=1 to
// start the integration", IDID -33, INFO(1) = -1).
TEST(DaskrDriver, ToutWithinRoundingOfTIsReachedAtOnce) {
    DaskrRun r(zelsolve::Lambda());
    r.t = 1.0;
    const std::vector<double> y0 = r.y;
    zeltest::ClearText();
    r.Call(std::nextafter(1.0, 2.0));
    EXPECT_EQ(r.idid, 3);
    EXPECT_EQ(r.t, 1.0);
    EXPECT_EQ(r.info[0], 0);
    EXPECT_EQ(r.y, y0);
    EXPECT_EQ(zeltest::ErrText(), "");
    // The next call starts from there: y' = -y, y(1) = y0 gives y(2) = y0 e^-1.
    ASSERT_TRUE(r.RunTo(2.0)) << zeltest::ErrText();
    EXPECT_EQ(r.t, 2.0);
    EXPECT_NEAR(r.y[0], y0[0] * std::exp(-1.0), 1e-5);
}

}  // namespace

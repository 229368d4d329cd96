// The DASSL step: acceptance without an error test and its step-size rule,
// the start-up doubling, the fixed marks, failures (NaN corrections,
// singular matrices, the accurate rebuild) and the error exits they lead to.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "dassl_run.h"
#include "linalg/sparsematrix.h"
#include "runtime/discontinuity.h"
#include "runtime/runstats.h"
#include "solvers/dassl/dae_protocol.h"

namespace {

using zeldassl::DasslRun;
using zelsolve::Problem;

const std::string kHeader = "\n\nError detected in DASSL\n\n";

// A one-unknown DAE from its residual.
Problem Scalar(const char* name, zelsolve::Residual g, double y0, double yp0) {
    Problem p;
    p.name = name;
    p.n = 1;
    p.t1 = 1.0;
    p.y0 = {y0};
    p.yp0 = {yp0};
    p.rhs = [](double, double*, double* f, int*) { f[0] = 0.0; };
    p.residual = std::move(g);
    return p;
}

// A step whose error estimate is far above 1 is accepted; in phase 1 (here
// with maximum order 1) the next step is at most halved.  y' = -y from
// H = 0.5 at atol 1e-10: the local error is about 1e5 times the weight.
TEST(DasslStep, LargeErrorAcceptedAndNextStepAtMostHalved) {
    DasslRun r(zelsolve::Lambda());
    r.info[2] = 1;   // return after every step
    r.info[7] = 1;
    r.rwork[2] = 0.5;
    r.info[8] = 1;
    r.iwork[2] = 1;
    ASSERT_EQ(r.Call(1.0), 1) << zeltest::ErrText();
    EXPECT_EQ(r.t, 0.5);
    EXPECT_EQ(r.iwork[14], 0);    // no failed attempt
    EXPECT_EQ(r.iwork[5], 1);     // phase 1
    EXPECT_EQ(r.rwork[2], 0.25);  // halved, not less
}

// The first steps of a run double H and raise the order (phase 0) until the
// estimates ask for a lower order, which ends phase 0.  On y' = -y from
// H = 0.01 the first order-1 step's own error of O(H^2) sits in the
// differences, so order 3 is lowered at once.
TEST(DasslStep, FirstStepsDoubleTheStepAndRaiseTheOrder) {
    const double h0 = 0.01;
    DasslRun r(zelsolve::Lambda());
    r.info[2] = 1;
    r.info[7] = 1;
    r.rwork[2] = h0;
    for (int s = 1; s <= 2; ++s) {
        ASSERT_EQ(r.Call(1.0), 1) << zeltest::ErrText();
        EXPECT_EQ(r.iwork[6], s + 1) << "order after step " << s;
        EXPECT_EQ(r.rwork[2], h0 * std::ldexp(1.0, s)) << "step after step " << s;
        EXPECT_EQ(r.iwork[5], 0);
    }
    ASSERT_EQ(r.Call(1.0), 1);
    EXPECT_EQ(r.iwork[6], 2);
    EXPECT_EQ(r.iwork[5], 1);
    EXPECT_LE(r.rwork[2], 2.0 * 4.0 * h0);
}

// Fixed marks: an unknown whose residual has always been exactly 0 stays
// marked (and keeps its prediction); another one's mark is cleared; a located
// discontinuity sets every mark again.
TEST(DasslStep, FixedMarksUntilADiscontinuity) {
    Problem p;
    p.name = "marks";
    p.n = 2;
    p.t1 = 1.0;
    p.y0 = {1.0, 3.0};
    p.rhs = [](double t, double* y, double* f, int* flag) {
        f[0] = -y[0];
        f[1] = 0.0;
        if (flag && *flag == 2 && t > 0.5) *flag = 4;
    };
    DasslRun r(p);
    ASSERT_EQ(r.Call(0.4), 3) << zeltest::ErrText();
    auto* w = static_cast<DaeWork*>(r.s.sys->daeWork);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->fixed[0], 0);
    EXPECT_EQ(w->fixed[1], 1);
    EXPECT_EQ(r.y[1], 3.0);
    ASSERT_EQ(r.Call(1.0), 4) << zeltest::ErrText();
    EXPECT_EQ(w->fixed[0], 1);
    EXPECT_EQ(w->fixed[1], 1);
}

// A NaN in the correction fails the step, which is retried at H/10 (no
// error return).
TEST(DasslStep, NaNCorrectionRetriesAtATenthOfTheStep) {
    Problem p = zelsolve::Lambda();
    static int nans;
    nans = 0;
    p.rhs = [](double t, double* y, double* f, int*) {
        f[0] = -y[0];
        if (t > 0.3 && nans < 1) {
            ++nans;
            f[0] = std::nan("");
        }
    };
    DasslRun r(p);
    r.info[2] = 1;
    int failures = 0;
    while (r.t < 1.0) {
        const double t = r.t, h = r.rwork[2];
        ASSERT_GT(r.Call(1.0), 0) << zeltest::ErrText();
        if (r.iwork[14] > failures) {
            // The failed attempt hands back to the loop, which returns at
            // the old time with the step for the retry.
            failures = r.iwork[14];
            EXPECT_EQ(r.t, t);
            EXPECT_EQ(r.rwork[2], h / 10.0) << "retry after the NaN at " << t;
        }
    }
    EXPECT_EQ(failures, 1);
    EXPECT_NEAR(r.y[0], std::exp(-1.0), 1e-5);
}

// A residual with a row that never depends on anything: every matrix is
// singular, the accurate rebuild too; three in a row end the call with -8.
TEST(DasslStep, ThreeSingularMatricesGiveMinusEight) {
    Problem p;
    p.name = "singular";
    p.n = 2;
    p.t1 = 1.0;
    p.y0 = {1.0, 0.0};
    p.yp0 = {-1.0, 0.0};
    p.rhs = [](double, double*, double* f, int*) { f[0] = f[1] = 0.0; };
    p.residual = [](double, const double* y, const double* yp, double* d) {
        d[0] = yp[0] + y[0];
        d[1] = 0.0;
    };
    DasslRun r(p);
    zeltest::ClearText();
    EXPECT_EQ(r.Call(1.0), -8);
    EXPECT_EQ(r.iwork[14], 3);
    EXPECT_EQ(r.Matrices(), 3);
    EXPECT_EQ(GetNumJacs(r.s.sys), 6);   // each with its accurate rebuild
    char text[200];
    std::snprintf(text, sizeof text, "At t=%g and step size h=%g the Jacobian matrix is repeatedly singular\n", r.t,
                  r.rwork[2]);
    EXPECT_EQ(zeltest::ErrText(), kHeader + text + "This means the equations being solved are badly conditioned.\n" +
                                      "A system of differential algebraic equations is being solved\n" +
                                      "and such systems do not always have a solution.\n" +
                                      "Check the parameters of the submodels.\n" +
                                      "If you have just added a new submodel, check the code.\n\n");
}

// A dense matrix that the forward differences make singular (a kink just to
// the right of y = 1) is rebuilt by the accurate central differences, which
// see half the slope, before IER is returned.
TEST(DasslStep, SingularDenseMatrixRebuiltAccurately) {
    Problem p = Scalar("kink", [](double, const double* y, const double*, double* d) { d[0] = std::fmin(y[0] - 1.0, 0.0); },
                       1.0, 0.0);
    DasslRun r(p);
    int n = 1, ier = -1, ntemp = 2;
    double x = 0.0, cj = 10.0, h = 0.1, uround = std::ldexp(1.0, -52);
    double delta = 0.0, wt = 1e-6, e = 0.0;
    r.iwork[3] = 2;
    ddajac(r.s.sys, r.m, &n, &x, r.y.data(), r.yp.data(), &delta, &cj, &h, &ier, &wt, &e, r.rwork.data() + 40,
           r.iwork.data(), &uround, &ntemp);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(GetNumJacs(r.s.sys), 2);
    EXPECT_NEAR(r.m->dense[0], 0.5, 1e-6);
    EXPECT_EQ(r.y[0], 1.0);
}

// Unsupported matrix types stop the run with one line naming the type;
// type 3 leaves the factors alone and solves nothing.
TEST(DasslStep, MatrixTypes) {
    for (int mtype : {1, 4, 9}) {
        DasslRun r(zelsolve::Lambda());
        int n = 1, ier = 0, ntemp = 2;
        double x = 0.0, cj = 10.0, h = 0.1, uround = std::ldexp(1.0, -52), delta = 0.0, wt = 1e-6, e = 0.0;
        r.iwork[3] = mtype;
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus([&] {
                      ddajac(r.s.sys, r.m, &n, &x, r.y.data(), r.yp.data(), &delta, &cj, &h, &ier, &wt, &e,
                             r.rwork.data() + 40, r.iwork.data(), &uround, &ntemp);
                  }),
                  1);
        EXPECT_EQ(zeltest::ErrText(), "The DAE integrator does not support matrix type " + std::to_string(mtype) + ".\n");
    }
    DasslRun r(zelsolve::Lambda());
    int n = 1;
    double b = 7.0;
    r.iwork[3] = 3;
    ddaslv(r.m, &n, &b, r.rwork.data() + 40, r.iwork.data());
    EXPECT_EQ(b, 7.0);
}

// The band LU against a dense solve of a small tridiagonal system that
// needs pivoting (values by hand: x = (1, 2, 3, 4)).
TEST(DasslStep, BandFactorAndSolve) {
    // A = [[0 1 0 0],[2 1 1 0],[0 1 3 1],[0 0 1 2]], b = A (1 2 3 4).
    const int n = 4, ml = 1, mu = 1, lda = 2 * ml + mu + 1;
    const double a[4][4] = {{0, 1, 0, 0}, {2, 1, 1, 0}, {0, 1, 3, 1}, {0, 0, 1, 2}};
    std::vector<double> abd(static_cast<size_t>(lda * n), 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = std::max(0, j - mu); i <= std::min(n - 1, j + ml); ++i)
            abd[static_cast<size_t>(j * lda + (i - j + ml + mu))] = a[i][j];
    double b[4] = {2, 7, 15, 11};
    int ipvt[4], info = -1;
    dgbfa(abd.data(), lda, n, ml, mu, ipvt, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(ipvt[0], 2);   // the zero diagonal forces an interchange
    dgbsl(abd.data(), lda, n, ml, mu, ipvt, b);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], i + 1.0, 1e-14);
    // A zero column: info names it.
    std::vector<double> zero(static_cast<size_t>(lda * n), 0.0);
    dgbfa(zero.data(), lda, n, ml, mu, ipvt, &info);
    EXPECT_EQ(info, n);
}

// The corrector failing with a current matrix after the step size has
// become 0 or less: IDID -7 with the corrector text, or the panic text when
// a submodel's step reduction is pending.  (Backward in time a failed first
// step at once makes H negative.)
TEST(DasslStep, CorrectorFailureExits) {
    for (bool panic : {false, true}) {
        SCOPED_TRACE(panic ? "panic" : "corrector");
        Problem p = zelsolve::Lambda();
        static bool withPanic;
        withPanic = panic;
        p.rhs = [](double, double*, double* f, int*) {
            f[0] = std::nan("");
            if (withPanic) stepdn_();
        };
        DasslRun r(p);
        r.t = 1.0;
        r.yp = {-1.0};
        zeltest::ClearText();
        EXPECT_EQ(r.Call(0.0), -7);
        char text[400];
        if (panic) {
            std::snprintf(text, sizeof text,
                          "at t=%g.\nThe integrator indicates that there is a problem with panic step reductions.\n\n"
                          "With Quenor submodels, this normally means that a value (such as a pressure or "
                          "temperature) has reached a physically impossible value.\n\n"
                          "Try the Cautious option and/or a severe reduction in the maximum step size. Currently "
                          "the step size used is %g.\n\n",
                          r.t, r.rwork[2]);
            EXPECT_EQ(zeltest::ErrText(), text);
        } else {
            std::snprintf(text, sizeof text,
                          "At t=%g and step size h=%g the corrector has failed to converge repeatedly.\n\n", r.t,
                          r.rwork[2]);
            EXPECT_EQ(zeltest::ErrText(), kHeader + text);
        }
    }
}

// An error weight that becomes 0 during the run (an algebraic unknown that
// reaches exactly 0 with ATOL = 0) ends the call with IDID -3.
TEST(DasslStep, ZeroWeightDuringTheRun) {
    DasslRun r(Scalar("ramp", [](double t, const double* y, const double*, double* d) { d[0] = y[0] - std::fmax(1.0 - 2.0 * t, 0.0); },
                      1.0, -2.0));
    r.atol = {0.0};
    zeltest::ClearText();
    EXPECT_EQ(r.Call(1.0), -3);
    EXPECT_GE(r.t, 0.5);
    char text[300];
    std::snprintf(text, sizeof text,
                  "At t=%g an invalid number has been generated.\nThis is usually the result of an invalid operation "
                  "like a division by zero.\n\n",
                  r.t);
    EXPECT_EQ(zeltest::ErrText(), kHeader + text);
}

}  // namespace

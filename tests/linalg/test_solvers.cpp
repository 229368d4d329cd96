/*
 * Tests for polynomial least-squares fitting, a bracketed scalar root finder with plain and
 * pre-evaluated-ends entries, Newton solvers (quiet, talking and line-search), the
 * first-call-of-step flag and a sign-transfer helper. Most tests are tables of cases run through
 * one call each, with the expected result, status flag and, where it matters, the count of
 * function evaluations. File-scope counters (evaluations, fCalls) are shared by the test residuals
 * and must be reset before each call whose count is checked. MessageCapture collects the solvers'
 * diagnostic text, so a test can assert on the exact message or on silence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "la_testutil.h"
#include "linalg/firststep.h"
#include "linalg/newton.h"
#include "linalg/polyfit.h"
#include "linalg/rootfind.h"

// ---------------------------------------------------------------- Polyfit

TEST(Polyfit, FitsTable) {
    // Coefficients are in ascending powers, so coef[0] is the constant term: 1 + 2x + 3x^2 is {1,
    // 2, 3}.
    struct Case {
        const char* what;
        std::vector<double> x, y;
        int degree;
        std::vector<double> coef;
    };
    const std::vector<Case> cases = {
        // exact parabola 1 + 2x + 3x^2 through three points
        {"parabola", {0, 1, 2}, {1, 6, 17}, 2, {1, 2, 3}},
        {"line through two points", {0, 1}, {1, 3}, 1, {1, 2}},
        // least squares through (0,0), (1,1), (2,3): normal equations by hand give
        // p0 = -1/6, p1 = 3/2
        {"least-squares line", {0, 1, 2}, {0, 1, 3}, 1, {-1.0 / 6.0, 1.5}},
        // samples of 0.5 - x + 0.25x^2 at five points: recovered exactly
        {"parabola from five points", {-2, -1, 0, 1, 3}, {3.5, 1.75, 0.5, -0.25, -0.25}, 2, {0.5, -1, 0.25}},
    };
    for (const auto& c : cases) {
        int status = -1;
        // The result is a heap array freed with std::free; only degree + 1 entries are compared,
        // and status 0 marks success.
        double* p = Polyfit(c.x.data(), c.y.data(), static_cast<int>(c.x.size()), c.degree, &status);
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(status, 0) << c.what;
        for (std::size_t k = 0; k < c.coef.size(); ++k) EXPECT_NEAR(p[k], c.coef[k], 1e-13) << c.what << " k=" << k;
        std::free(p);
    }
}

// Singular systems give status 1, bad arguments status -1, and both return null.
TEST(Polyfit, SingularAndBadInput) {
    const double same[3] = {1, 1, 1}, y[3] = {1, 2, 3}, two[2] = {1, 2};
    struct Case {
        const char* what;
        const double* x;
        int n, degree;
    };
    // Each case leaves too few distinct abscissae for the unknowns: three equal x values cannot
    // fix a slope, two cannot fix a parabola, and zero points fix nothing.
    const std::vector<Case> singular = {
        {"equal abscissae, degree 1", same, 3, 1},
        {"equal abscissae, degree 2", same, 3, 2},
        {"no points, degree 1", same, 0, 1},
        {"no points, degree 2", same, 0, 2},
        {"two abscissae, degree 2", two, 2, 2},
    };
    for (const auto& c : singular) {
        int status = -1;
        EXPECT_EQ(Polyfit(c.x, y, c.n, c.degree, &status), nullptr) << c.what;
        EXPECT_EQ(status, 1) << c.what;
    }
    // The capture accumulates text across calls, so the final check shows that only the null-array
    // call printed anything.
    MessageCapture cap;
    int status = -1;
    // Degree 3 from three points is rejected with status -1 rather than treated as singular, and
    // prints no message.
    EXPECT_EQ(Polyfit(y, y, 3, 3, &status), nullptr);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(Polyfit(nullptr, y, 3, 2, &status), nullptr);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(cap.text(), "Error in polyfit.\nOne of the input arrays is NULL\n");
}

// ---------------------------------------------------------------- root finder

namespace {
// Incremented by every residual below; tests zero it before a call to bound or pin the work done.
int evaluations = 0;
double lastArg = 0;
double sq2(double* x) { ++evaluations; lastArg = *x; return *x * *x - 2.0; }
double cosine(double* x) { ++evaluations; return std::cos(*x); }
// (x - 1)^3 has a zero derivative at its root, which slows methods that rely on a slope.
double cubeShift(double* x) { ++evaluations; double d = *x - 1.0; return d * d * d; }
// Slope 50 at 0.3 and nearly flat elsewhere, so interpolation from the ends lands far from the
// root.
double steep(double* x) { ++evaluations; return std::tanh(50.0 * (*x - 0.3)); }
double expm(double* x) { ++evaluations; return std::exp(*x) - 10.0; }
double linear(double* x) { ++evaluations; return *x - 0.25; }
// Never zero: no sign change on any bracket.
double positive(double* x) { ++evaluations; return 1.0 + *x * *x; }
}  // namespace

// Flag 1 means converged; with max 100 every case must also need fewer than 100 evaluations.
TEST(RootFinder, FindsRootsOfTable) {
    struct Case {
        const char* what;
        NlsolvFunc f;
        double xl, x0, xr, root;
    };
    const std::vector<Case> cases = {
        {"x^2 - 2 on [0, 2]", sq2, 0, 1, 2, std::sqrt(2.0)},
        {"cos on [0, 3]", cosine, 0, 1, 3, M_PI / 2},
        {"triple root of (x-1)^3", cubeShift, 0, 0.2, 3, 1.0},
        {"steep tanh step", steep, -1, 0.9, 1, 0.3},
        {"exp(x) - 10", expm, 0, 0.5, 5, std::log(10.0)},
        {"reversed ends", sq2, 2, 1.5, 0, std::sqrt(2.0)},
        {"start outside the bracket", cosine, 0, 7, 3, M_PI / 2},
    };
    for (const auto& c : cases) {
        // The solver writes through these pointers and x receives the root, so each case works on
        // copies of the table values.
        double xl = c.xl, x = c.x0, xr = c.xr;
        int max = 100, flag = -1;
        evaluations = 0;
        nlsolv_(&xl, &x, &xr, c.f, &max, &flag);
        EXPECT_EQ(flag, 1) << c.what;
        // the bracket ends no wider than 1000 eps relative to its larger end
        EXPECT_NEAR(x, c.root, 1e-12) << c.what;
        EXPECT_LT(evaluations, 100) << c.what;
    }
}

// fl and fr are sq2 at the ends (0 - 2 = -2, 4 - 2 = 2), so the solver is not expected to evaluate
// them again.
TEST(RootFinder, BracketedEntryWithEvaluatedEnds) {
    double xl = 0, x = 1, xr = 2, fl = -2, fr = 2;
    int max = 50, flag = -1;
    evaluations = 0;
    nlsolvb_(&xl, &x, &xr, &fl, &fr, sq2, &max, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_NEAR(x, std::sqrt(2.0), 1e-12);
    EXPECT_LT(evaluations, 20);  // fast: quadratic interpolation first
}

// linear(0.25) = 0, so the plain entry spends its one evaluation at xl and returns that end.
TEST(RootFinder, RootAtAnEndReturnsItWithoutIterating) {
    double xl = 0.25, x = 0.5, xr = 1.0;
    int max = 10, flag = -1;
    evaluations = 0;
    nlsolv_(&xl, &x, &xr, linear, &max, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(x, 0.25);
    EXPECT_EQ(evaluations, 1);

    // The bracketed entry takes fr = 0 as given and returns xr = 1.0 without any evaluation.
    double fl = 1.0, fr = 0.0;
    x = 0.5;
    evaluations = 0;
    nlsolvb_(&xl, &x, &xr, &fl, &fr, linear, &max, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(evaluations, 0);
}

// No double lies strictly between xl and xr, so the bracket is already as small as it can be; the
// start point 5.0 outside it is never evaluated.
TEST(RootFinder, AdjacentDoublesEndAtTheMidpointUnevaluated) {
    double xl = 1.0, xr = std::nextafter(1.0, 2.0), x = 5.0;
    double fl = -1.0, fr = 1.0;
    int max = 10, flag = -1;
    evaluations = 0;
    nlsolvb_(&xl, &x, &xr, &fl, &fr, sq2, &max, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(x == xl || x == xr);
    EXPECT_EQ(evaluations, 0);
}

// 0.1 is not exactly representable, so f never reaches zero and only bracket shrinkage can end the
// search.
TEST(RootFinder, ConvergesToAdjacentDoublesAroundARootBetweenThem) {
    // x - 0.1 has its root between two doubles: the bracket shrinks to them
    double xl = 0, x = 0.7, xr = 1;
    int max = 200, flag = -1;
    nlsolv_(&xl, &x, &xr, [](double* v) { return *v - 0.1; }, &max, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_NEAR(x, 0.1, 1e-15);
}

// On every failure flag is 0 and x keeps its start 0.3; an evaluations value of -1 leaves count
// and x unchecked.
TEST(RootFinder, MessagesAndIterationLimit) {
    MessageCapture cap;
    struct Case {
        const char* what;
        double xl, xr;
        NlsolvFunc f;
        int max;
        std::string message;
        int evaluations;
    };
    // The equal-ends and same-sign cases evaluate both ends (two calls) before reporting, while
    // max 0 is rejected before any evaluation.
    const std::vector<Case> cases = {
        {"max zero", 0, 2, sq2, 0, "Error detected in nlsolv. max must be positive.\n", 0},
        {"equal ends", 1, 1, sq2, 5, "Error detected in nlsolv. xl and xr must be distinct.\n", 2},
        {"no sign change", 0, 2, positive, 5,
         "Error detected in nlsolv.\nfunc(xl) and func(xr) have the same sign.\n", 2},
        {"iteration limit", 0, 2, cosine, 1, "Convergence not obtained in nlsolv using 1 iterations\n", -1},
    };
    for (const auto& c : cases) {
        cap.text().clear();
        double xl = c.xl, xr = c.xr, x = 0.3;
        int max = c.max, flag = -1;
        evaluations = 0;
        nlsolv_(&xl, &x, &xr, c.f, &max, &flag);
        EXPECT_EQ(flag, 0) << c.what;
        EXPECT_EQ(cap.text(), c.message) << c.what;
        if (c.evaluations >= 0) {
            EXPECT_EQ(evaluations, c.evaluations) << c.what;
            EXPECT_EQ(x, 0.3) << c.what;
        }
    }
    // max = 0 given to the bracketed entry: one evaluation at the start point
    cap.text().clear();
    // sq2(1) = -1 is not a root, so the single evaluation allowed by max 0 ends unconverged.
    double xl = 0, xr = 2, x = 1, fl = -2, fr = 2;
    int max = 0, flag = -1;
    nlsolvb_(&xl, &x, &xr, &fl, &fr, sq2, &max, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(cap.text(), "Convergence not obtained in nlsolvb using 0 iterations\n");
    // ... and flag 1 when that evaluation is an exact root
    x = 0.25;
    xl = 0;
    xr = 1;
    fl = -0.25;
    fr = 0.75;
    // linear(0.25) is exactly 0, so the same max 0 call reports success with x unchanged.
    nlsolvb_(&xl, &x, &xr, &fl, &fr, linear, &max, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(x, 0.25);
}

// ---------------------------------------------------------------- Newton

namespace {
int fCalls = 0;
// Only this residual writes the status argument; the others leave it alone.
void minus3(double* x, int*, void*, double* f, int* st) { ++fCalls; f[0] = x[0] - 3.0; *st = 1; }
void one(double*, int*, void*, double* j, int*) { j[0] = 1.0; }
// x^2 + 1 has no real root and zero slope at x = 0.
void xsqPlus1(double* x, int*, void*, double* f, int*) { ++fCalls; f[0] = x[0] * x[0] + 1.0; }
// circle of radius 2 and the line x = y: root (sqrt 2, sqrt 2)
void circle(double* x, int*, void*, double* f, int*) {
    ++fCalls;
    f[0] = x[0] * x[0] + x[1] * x[1] - 4.0;
    f[1] = x[0] - x[1];
}
// x^3 - y = 0, y - 8 = 0, z - x - y = 0: root (2, 8, 10)
void three(double* x, int*, void*, double* f, int*) {
    f[0] = x[0] * x[0] * x[0] - x[1];
    f[1] = x[1] - 8.0;
    f[2] = x[2] - x[0] - x[1];
}
void atanRes(double* x, int*, void*, double* f, int*) { ++fCalls; f[0] = std::atan(x[0]); }
// From x = 0 with slope 1 a Newton step goes to 1, past 0.5, where the residual becomes NaN.
void nanAfterStep(double* x, int*, void*, double* f, int*) { f[0] = x[0] > 0.5 ? NAN : x[0] - 1.0; }
void nanJac(double*, int*, void*, double* j, int*) { j[0] = NAN; }
// data pointer carries the target value
void toTarget(double* x, int*, void* data, double* f, int*) { f[0] = x[0] * x[0] - *static_cast<double*>(data); }
}  // namespace

// The return value counts the start and each iterate; conv 1 means converged, and a null Jacobian
// makes the solver use differences.
TEST(Newton, SolvesTable) {
    struct Case {
        const char* what;
        NdnrFunc f, jac;
        std::vector<double> x0, root;
        double ftol, xtol;
        int maxit;
        int iterates;  // -1: not checked
    };
    const std::vector<Case> cases = {
        // one exact Newton step: start plus one iterate
        {"x - 3, analytic Jacobian", minus3, one, {0}, {3}, 1e-6, 1e-7, 400, 2},
        {"x - 3, difference Jacobian", minus3, nullptr, {0}, {3}, 1e-6, 1e-7, 400, -1},
        {"circle and line", circle, nullptr, {1, 0.5}, {std::sqrt(2.0), std::sqrt(2.0)}, 1e-12, 1e-14, 50, -1},
        {"three unknowns", three, nullptr, {1.5, 7, 0}, {2, 8, 10}, 1e-10, 1e-14, 50, -1},
        {"atan from near its root", atanRes, nullptr, {0.5}, {0}, 1e-14, 1e-16, 50, -1},
    };
    for (const auto& c : cases) {
        auto x = c.x0;
        // verbose 0 keeps the solver silent.
        int n = static_cast<int>(x.size()), maxit = c.maxit, conv = -1, verbose = 0;
        double ftol = c.ftol, xtol = c.xtol;
        const int it = ndnr_quiet_(x.data(), &n, c.f, c.jac, nullptr, &ftol, &xtol, &maxit, &conv, nullptr, &verbose);
        EXPECT_EQ(conv, 1) << c.what;
        if (c.iterates >= 0) {
            EXPECT_EQ(it, c.iterates) << c.what;
        }
        for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], c.root[i], 1e-9) << c.what << " i=" << i;
    }
}

// verbose is 1 throughout, yet the first three cases must print nothing.
TEST(Newton, EarlyEnds) {
    MessageCapture cap;
    int n = 1, conv = -1, verbose = 1;
    double ftol = 1e-6, xtol = 1e-7;
    // start already good to a hundredth of ftol: 0 iterates, converged, x unchanged
    {
        double x = 3.0 + 1e-9;
        int maxit = 400;
        // The start residual is 1e-9, under ftol / 100 = 1e-8, so 0 iterates are counted.
        EXPECT_EQ(ndnr_quiet_(&x, &n, minus3, one, nullptr, &ftol, &xtol, &maxit, &conv, nullptr, &verbose), 0);
        EXPECT_EQ(conv, 1);
        EXPECT_EQ(x, 3.0 + 1e-9);
    }
    // maxit 1: one residual evaluation, no step
    {
        double x = 0.0;
        int maxit = 1;
        fCalls = 0;
        // One allowed iterate is spent on the start residual, so no step is taken and x stays 0.
        EXPECT_EQ(ndnr_quiet_(&x, &n, minus3, one, nullptr, &ftol, &xtol, &maxit, &conv, nullptr, &verbose), 1);
        EXPECT_EQ(conv, 0);
        EXPECT_EQ(x, 0.0);
        EXPECT_EQ(fCalls, 1);
    }
    // singular difference Jacobian of x^2 + 1 at 0: silent stop
    {
        double x = 0.0;
        int maxit = 400;
        EXPECT_EQ(ndnr_quiet_(&x, &n, xsqPlus1, nullptr, nullptr, &ftol, &xtol, &maxit, &conv, nullptr, &verbose), 1);
        EXPECT_EQ(conv, 0);
        EXPECT_EQ(x, 0.0);
    }
    EXPECT_EQ(cap.text(), "");
    // residual NaN after the first step (x = 0 -> 1 lands past 0.5)
    {
        double x = 0.0;
        int maxit = 400;
        // The step from 0 lands on 1 and the NaN there stops the run with x left at 1.0 and one
        // iterate counted.
        EXPECT_EQ(ndnr_quiet_(&x, &n, nanAfterStep, one, nullptr, &ftol, &xtol, &maxit, &conv, nullptr, &verbose), 1);
        EXPECT_EQ(conv, 0);
        EXPECT_EQ(x, 1.0);
        EXPECT_EQ(cap.text(), "\nNaN detected in f(x) during iteration 1.\n");
    }
    // the same without messages
    {
        cap.text().clear();
        double x = 0.0;
        int maxit = 400, quiet = 0;
        // The first call leaves x = 1, so the second starts on a NaN residual and returns 0; a
        // verbose of 0 and a null pointer both keep quiet.
        EXPECT_EQ(ndnr_quiet_(&x, &n, nanAfterStep, one, nullptr, &ftol, &xtol, &maxit, &conv, nullptr, &quiet), 1);
        EXPECT_EQ(ndnr_quiet_(&x, &n, nanAfterStep, one, nullptr, &ftol, &xtol, &maxit, &conv, nullptr, nullptr), 0);
        EXPECT_EQ(cap.text(), "");
    }
    // NaN at the start, NaN Jacobian, through the talking entry
    {
        cap.text().clear();
        double x = 1.0;
        int maxit = 400;
        EXPECT_EQ(ndnr_(&x, &n, nanAfterStep, one, nullptr, &ftol, &xtol, &maxit, &conv, nullptr), 0);
        EXPECT_EQ(cap.text(), "\nNaN detected in f(x).\n");
        cap.text().clear();
        x = 0.0;
        // The Jacobian is NaN at the start point, so the run stops after the initial iterate
        // unconverged.
        EXPECT_EQ(ndnr_(&x, &n, minus3, nanJac, nullptr, &ftol, &xtol, &maxit, &conv, nullptr), 1);
        EXPECT_EQ(cap.text(), "\nNaN detected in jacobian.\n");
        EXPECT_EQ(conv, 0);
    }
}

// hist receives every iterate, start included, and the data pointer reaches toTarget as the target
// 9.
TEST(Newton, HistoryAndDataPointer) {
    double target = 9.0, x = 1.0;
    int n = 1, maxit = 60, conv = 0;
    double ftol = 1e-13, xtol = 1e-15;
    std::vector<double> hist(60, -1.0);
    const int it = ndnr_quiet_(&x, &n, toTarget, nullptr, &target, &ftol, &xtol, &maxit, &conv, hist.data(), nullptr);
    EXPECT_EQ(conv, 1);
    EXPECT_NEAR(x, 3.0, 1e-13);
    ASSERT_GE(it, 3);
    EXPECT_EQ(hist[0], 1.0);
    // Worked step: f(1) = 1 - 9 = -8, slope 2, so 1 - (-8)/2 = 5; the difference Jacobian makes it
    // only near 5.
    EXPECT_NEAR(hist[1], 5.0, 1e-6);  // 1 - (1 - 9)/2 = 5
    EXPECT_EQ(hist[std::size_t(it) - 1], x);
    EXPECT_EQ(hist[std::size_t(it)], -1.0);  // nothing beyond the last iterate
}

// Orders 3 then 1 in successive calls both converge; order 0 counts no iterate and reports conv 0.
TEST(Newton, WorkBlockGrowsAndIsReused) {
    double ftol = 1e-10, xtol = 1e-14;
    int conv = 0, maxit = 50;
    std::vector<double> x3 = {1.5, 7, 0};
    int n = 3;
    ndnr_quiet_(x3.data(), &n, three, nullptr, nullptr, &ftol, &xtol, &maxit, &conv, nullptr, nullptr);
    EXPECT_EQ(conv, 1);
    double x1 = 0.0;
    n = 1;
    ndnr_quiet_(&x1, &n, minus3, nullptr, nullptr, &ftol, &xtol, &maxit, &conv, nullptr, nullptr);
    EXPECT_EQ(conv, 1);
    EXPECT_NEAR(x1, 3.0, 1e-12);
    n = 0;
    EXPECT_EQ(ndnr_quiet_(&x1, &n, minus3, nullptr, nullptr, &ftol, &xtol, &maxit, &conv, nullptr, nullptr), 0);
    EXPECT_EQ(conv, 0);
}

// From 2 the first plain step is 2 - atan(2)(1 + 4), about -3.54, farther from 0 than the start.
TEST(Newton, LineSearchVariant) {
    // Plain Newton on atan(x) from 2 overshoots further each step; the scan
    // along the step keeps it and finds the root 0.
    double ftol = 1e-12, xtol = 1e-14;
    int n = 1, conv = 0, maxit = 50;
    double plain = 2.0;
    int verbose = 0, plainMax = 6;
    ndnr_quiet_(&plain, &n, atanRes, nullptr, nullptr, &ftol, &xtol, &plainMax, &conv, nullptr, &verbose);
    EXPECT_EQ(conv, 0);
    EXPECT_GT(std::fabs(plain), 2.0);

    double x = 2.0;
    fCalls = 0;
    const int it = ndnrls_(&x, &n, atanRes, nullptr, nullptr, &ftol, &xtol, &maxit, &conv);
    EXPECT_EQ(conv, 1);
    EXPECT_NEAR(x, 0.0, 1e-12);
    EXPECT_LT(it, maxit);

    std::vector<double> c = {1, 0.5};
    n = 2;
    // The circle case needs more than one iterate through the line-search entry too.
    EXPECT_GT(ndnrls_(c.data(), &n, circle, nullptr, nullptr, &ftol, &xtol, &maxit, &conv), 1);
    EXPECT_EQ(conv, 1);
    EXPECT_NEAR(c[0], std::sqrt(2.0), 1e-10);
    EXPECT_NEAR(c[1], std::sqrt(2.0), 1e-10);

    MessageCapture cap;
    double bad = 1.0;
    n = 1;
    // This entry has no verbose argument, yet it still prints the NaN message for a start of 1.
    EXPECT_EQ(ndnrls_(&bad, &n, nanAfterStep, one, nullptr, &ftol, &xtol, &maxit, &conv), 0);
    EXPECT_EQ(cap.text(), "\nNaN detected in f(x).\n");
}

// ---------------------------------------------------------------- first call of step, sign

TEST(FirstCallOfStep, SetAndClear) {
    // Expects the flag clear on entry, since it is shared global state.
    EXPECT_EQ(firstcallofstep_(), 0);
    SetFirstCallOfStep();
    EXPECT_EQ(firstcallofstep_(), 1);
    ClearFirstCallOfStep();
    EXPECT_EQ(firstcallofstep_(), 0);
}

// The result takes the magnitude of a and a sign set by b, and the table pins the signed-zero and
// NaN cases.
TEST(SignTransfer, Table) {
    struct Case {
        double a, b, result;
    };
    const std::vector<Case> cases = {
        {3, -0.5, -3}, {-3, 0, 3}, {-3, -1, -3}, {2, 5, 2}, {0.0, -1, -0.0}, {-0.0, 1, -0.0}, {-3, NAN, -3},
    };
    for (const auto& c : cases) {
        const double r = zel_d_sign(&c.a, &c.b);
        EXPECT_EQ(r, c.result) << c.a << " " << c.b;
        // EXPECT_EQ counts 0.0 and -0.0 as equal, so the sign bit is compared on its own.
        EXPECT_EQ(std::signbit(r), std::signbit(c.result)) << c.a << " " << c.b;
    }
}

namespace {
// The square root of *data by an inner Newton iteration (x^2 - a = 0 from
// a), so that the outer residual below calls the solver from inside.
double innerSqrt(double a) {
    // Starts the inner iteration at y = a and passes a to toTarget as its target.
    double y = a, ftol = 1e-14, xtol = 1e-16;
    int n = 1, maxit = 100, conv = 0;
    ndnr_quiet_(&y, &n, toTarget, nullptr, &a, &ftol, &xtol, &maxit, &conv, nullptr, nullptr);
    return y;
}
// sqrt(x0) - 2 = 0, x1 - x0 - 1 = 0: root (4, 5)
void nestedRes(double* x, int*, void*, double* f, int*) {
    // Each outer residual runs a whole Newton solve, so the inner and outer calls are live at
    // once.
    f[0] = innerSqrt(x[0]) - 2.0;
    f[1] = x[1] - x[0] - 1.0;
}
// x_i - (i + 1) = 0 for i = 0 .. n-1
void shifted(double* x, int* n, void*, double* f, int*) {
    // Linear with unit Jacobian, so one Newton step from any start lands on the root.
    for (int i = 0; i < *n; ++i) f[i] = x[i] - (i + 1);
}
}  // namespace

// Each call works in its own area: a call made inside another's residual
// leaves the outer iteration's residuals and Jacobian alone (with one shared
// area the inner call overwrote them and the outer one ended unconverged),
// and an order beyond the small ones the library uses is served as well.
TEST(Newton, NestedCallsAndLargeOrders) {
    double ftol = 1e-12, xtol = 1e-14;
    int conv = 0, maxit = 50, n = 2;
    std::vector<double> x = {3.0, 0.0};
    ndnr_quiet_(x.data(), &n, nestedRes, nullptr, nullptr, &ftol, &xtol, &maxit, &conv, nullptr, nullptr);
    EXPECT_EQ(conv, 1);
    EXPECT_NEAR(x[0], 4.0, 1e-10);
    EXPECT_NEAR(x[1], 5.0, 1e-10);
    // Order 20: one exact Newton step (start plus one iterate), the root (1 .. 20).
    n = 20;
    std::vector<double> y(20, 0.0);
    // Returns 2: the start and the single exact iterate.
    EXPECT_EQ(ndnr_quiet_(y.data(), &n, shifted, nullptr, nullptr, &ftol, &xtol, &maxit, &conv, nullptr, nullptr), 2);
    EXPECT_EQ(conv, 1);
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(y[static_cast<size_t>(i)], i + 1.0, 1e-12) << i;
    // The line-search entry likewise.
    std::vector<double> z(20, 0.0);
    EXPECT_GE(ndnrls_(z.data(), &n, shifted, nullptr, nullptr, &ftol, &xtol, &maxit, &conv), 2);
    EXPECT_EQ(conv, 1);
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(z[static_cast<size_t>(i)], i + 1.0, 1e-12) << i;
    // An order whose block no address space holds: refused before the
    // residual is called, with the message when asked for.
    MessageCapture cap;
    // INT_MAX unknowns: the call must report failure and return 0 iterates rather than run.
    n = 2147483647;
    int verbose = 1;
    double w = 0.0;
    EXPECT_EQ(ndnr_quiet_(&w, &n, shifted, nullptr, nullptr, &ftol, &xtol, &maxit, &conv, nullptr, &verbose), 0);
    EXPECT_EQ(conv, 0);
    EXPECT_EQ(cap.text(), "\nMemory failure in ndnr.\n");
}

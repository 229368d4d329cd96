#include <cmath>
#include <limits>
#include <vector>

#include "tables/modthomas.h"
#include "tables/spline_search.h"
#include "test_spline_fixture.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SplineSearch, BisectionFollowsTheIntervalConvention) {
    const double xs[] = {0.0, 1.0, 2.0, 4.0};
    const int32_t n = 4;
    struct Case {
        double x;
        int32_t interval;
    } cases[] = {{-1.0, -1}, {0.0, 0}, {0.5, 0}, {1.0, 1}, {3.9, 2}, {4.0, 3}, {10.0, 3}, {kNaN, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(getintbin_(&c.x, xs, &n), c.interval) << "x = " << c.x;
        EXPECT_EQ(getint_(&c.x, xs, &n), c.interval) << "x = " << c.x;
    }
}

TEST(SplineSearch, WalkMovesTheHeldIntervalAndTellsWhetherItChanged) {
    const double xs[] = {0.0, 1.0, 2.0, 4.0};
    const int32_t n = 4;
    struct Case {
        double x;
        int32_t held, interval, changed;
    } cases[] = {
        {0.5, 0, 0, 0},   {1.5, 0, 1, 1},   {5.0, 0, 3, 1},  {-1.0, 2, -1, 1}, {0.5, 3, 0, 1},
        {-3.0, -1, -1, 0}, {7.0, 3, 3, 0},  {3.0, 1, 2, 1},  {4.0, 2, 3, 1},
        // no interval held yet: a search from below that always reports a change
        {2.0, -2, 2, 1},  {-5.0, -2, -1, 1},
        // a held interval beyond the axis is brought into range
        {1.0, 9, 1, 1},   {4.5, 9, 3, 1},
    };
    for (const Case& c : cases) {
        int32_t r = c.held;
        EXPECT_EQ(checkint_(&c.x, xs, &n, &r), c.changed) << "x = " << c.x << ", held " << c.held;
        EXPECT_EQ(r, c.interval) << "x = " << c.x << ", held " << c.held;
    }
}

TEST(SplineSearch, CyclicFoldingLandsInTheHalfOpenPeriod) {
    const double xs[] = {0.0, 1.0, 2.0};
    const int32_t n = 3;
    struct Case {
        double x, folded;
    } cases[] = {{5.0, 1.0}, {-0.5, 1.5}, {2.0, 0.0}, {0.0, 0.0}, {1.25, 1.25}, {-4.0, 0.0}, {-3.75, 0.25}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(cyclicx_(&c.x, xs, &n), c.folded) << "x = " << c.x;
}

TEST(SplineSearch, CyclicFoldingOfHugeArgumentsEnds) {
    // The period is far below the spacing of doubles near the argument: the
    // folding must not step one period at a time.
    const double xs[] = {0.0, 0.1, 0.3};
    const int32_t n = 3;
    for (double x : {1e300, -1e300, 1e17, -3.3e22}) {
        const double c = cyclicx_(&x, xs, &n);
        EXPECT_GE(c, 0.0) << x;
        EXPECT_LT(c, 0.3) << x;
    }
}

TEST_F(SplineRun, LockedPeriodCountHoldsAndReportsAChange) {
    const double xs[] = {0.0, 1.0, 2.0};
    const int32_t n = 3;
    int32_t periods = -2;
    double x = 5.0;
    SetFlag(2);
    EXPECT_DOUBLE_EQ(cyclicx2_(&x, xs, &n, &periods), 1.0);  // not located yet: takes 2 periods
    EXPECT_EQ(periods, 2);
    EXPECT_EQ(Reported(), 2);

    x = 6.5;  // three periods now, but the count stays locked
    EXPECT_DOUBLE_EQ(cyclicx2_(&x, xs, &n, &periods), 2.5);
    EXPECT_EQ(periods, 2);
    EXPECT_EQ(Reported(), 3);

    SetFlag(0);
    EXPECT_DOUBLE_EQ(cyclicx2_(&x, xs, &n, &periods), 0.5);
    EXPECT_EQ(periods, 3);
}

TEST(SplineSearch, MonotonicityTest) {
    struct Case {
        std::vector<double> xs;
        int32_t result, increasing, k;
    } cases[] = {
        {{1, 2, 2, 3}, 0, 1, 1}, {{3, 2, 1}, 1, 0, 0}, {{1, 3, 2}, 0, 1, 1}, {{1, 2, 3}, 1, 1, 0},
        {{3, 2, 2}, 0, 1, 1},    {{3, 1, 2}, 0, 1, 1}, {{7}, 1, 0, 0},       {{2, 2}, 0, 1, 0},
        // a value that cannot be ordered fails at its first pair
        {{1, kNaN, 2}, 0, 1, 0}, {{kNaN, 1}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t inc = -1, k = -1;
        EXPECT_EQ(CheckMonotonicity(c.xs.data(), static_cast<int32_t>(c.xs.size()), &inc, &k), c.result);
        if (c.result == 1) {
            EXPECT_EQ(inc, c.increasing);
        } else {
            EXPECT_EQ(k, c.k);
        }
    }
}

TEST(SplineSearch, TridiagonalSolve) {
    // [[2,1,0],[1,2,1],[0,1,2]] x = (4, 8, 8) has the solution (1, 2, 3).
    const int32_t n = 3;
    double a[] = {0, 1, 1}, b[] = {2, 2, 2}, c[] = {1, 1, 0}, r[] = {4, 8, 8}, m[3];
    thomas_(&n, a, b, c, r, m);
    EXPECT_NEAR(m[0], 1.0, 1e-15);
    EXPECT_NEAR(m[1], 2.0, 1e-15);
    EXPECT_NEAR(m[2], 3.0, 1e-15);
}

TEST(SplineSearch, CyclicTridiagonalSolveRecoversAPeriodicSolution) {
    // Rows x_{i-1} + 4 x_i + x_{i+1} = r_i with periodic neighbours; the
    // solution x_k = cos(2 pi k / (n - 1)) (x_{n-1} = x_0) gives r by hand.
    for (int32_t n : {3, 4, 6, 9, 17}) {
        const int32_t p = n - 1;
        std::vector<double> xe(n), a(n, 1.0), b(n, 4.0), c(n, 1.0), r(n), x(n);
        for (int32_t k = 0; k < n; ++k) xe[k] = std::cos(2.0 * M_PI * (k % p) / p);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t k = i % p;
            r[i] = xe[(k + p - 1) % p] + 4.0 * xe[k] + xe[(k + 1) % p];
        }
        a[0] = 0.0;      // no estimate of the coupling terms
        c[n - 1] = 0.0;
        const std::vector<double> a0 = a, r0 = r;
        modthomas(n, a.data(), b.data(), c.data(), r.data(), x.data());
        for (int32_t k = 0; k < n; ++k) EXPECT_NEAR(x[k], xe[k], 1e-9) << "n = " << n << ", k = " << k;
        EXPECT_EQ(a, a0);  // inputs untouched
        EXPECT_EQ(r, r0);
    }
}

// One or two equations leave no separate first and last unknown for the two
// couplings: the solve is refused, the solution NaN, never a plain solve.
TEST(SplineSearch, CyclicSolveRefusesFewerThanThreeEquations) {
    zeltest::ClearText();
    zelInstallFprintf(&zeltest::CapturePrinter);
    for (int32_t n : {1, 2}) {
        std::vector<double> a(n, 1.0), b(n, 4.0), c(n, 1.0), r(n, 6.0), x(n, 0.0);
        modthomas(n, a.data(), b.data(), c.data(), r.data(), x.data());
        for (double v : x) EXPECT_TRUE(std::isnan(v)) << "n = " << n;
    }
    EXPECT_EQ(zeltest::ErrText(),
              "\n\nCall to modthomas with 1 equations: a cyclic system needs at least 3.\n"
              "\n\nCall to modthomas with 2 equations: a cyclic system needs at least 3.\n");
    zelInstallFprintf(&std::vfprintf);
}

}  // namespace

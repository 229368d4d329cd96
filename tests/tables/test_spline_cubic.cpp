/*
 * Tests the one-dimensional cubic spline tables through a fixture that creates a table from x and
 * y, end conditions and extrapolation indicators. The fixture reads back the value and the first
 * and second derivatives. The checks use a natural spline worked by hand, exact reproduction of a
 * line and a cubic, and linear extrapolation. They also cover the periodic closed form for cyclic
 * input, the interval the second derivative keeps under locking, and creation errors with their
 * messages.
 */
#include <cmath>
#include <vector>

#include "tables/spline_cubic.h"
#include "test_spline_fixture.h"

namespace {

class CubicSpline : public SplineRun {
protected:
    // End condition 1 gives zero second derivatives at that end, 2 uses the given slope, and 3
    // makes the data cyclic. Extrapolation indicator 2 continues the end piece, and 1 continues
    // the end slope in a straight line.
    static int32_t Make(std::vector<double> x, std::vector<double> y, int32_t leftEnd, double leftSlope,
                        int32_t rightEnd, double rightSlope, int32_t leftEx = 2, int32_t rightEx = 2) {
        const int32_t n = static_cast<int32_t>(x.size());
        return splinit_(&n, x.data(), y.data(), &leftEnd, &leftSlope, &rightEnd, &rightSlope, &leftEx, &rightEx);
    }
    static double V(int32_t h, double x) { return getspl_(&h, &x); }
    static double D(int32_t h, double x) { return getspd_(&h, &x); }
    // held is read and written: the call stores the interval it used, so the next call can keep it
    // under a nonzero flag.
    static double D2(int32_t h, double x, int32_t& held) { return getsp2_(&h, &x, &held); }
};

// p(x) = x^3 - 2x^2 + x/2 + 1 and its derivatives.
double P(double x) { return ((x - 2.0) * x + 0.5) * x + 1.0; }
double DP(double x) { return (3.0 * x - 4.0) * x + 0.5; }
double D2P(double x) { return 6.0 * x - 4.0; }

TEST_F(CubicSpline, NaturalSplineThroughThreePoints) {
    // By hand: M = (0, -3, 0); s(0.5) = 0.5 + (1/8 - 1/2)/6 (-3) = 0.6875; s'(1) = 0.
    const int32_t h = Make({0, 1, 2}, {0, 1, 0}, 1, 0.0, 1, 0.0);
    ASSERT_GE(h, 0);
    EXPECT_DOUBLE_EQ(V(h, 0.5), 0.6875);
    // The data is symmetric about x = 1, so 1.5 mirrors 0.5.
    EXPECT_DOUBLE_EQ(V(h, 1.5), 0.6875);
    EXPECT_DOUBLE_EQ(D(h, 1.0), 0.0);
    int32_t held = -2;
    EXPECT_DOUBLE_EQ(D2(h, 1.0, held), -3.0);
    EXPECT_DOUBLE_EQ(D2(h, 0.0, held), 0.0);
}

TEST_F(CubicSpline, NaturalSplineReproducesAStraightLine) {
    // A line has all second derivatives 0, so the natural spline and both kinds of extrapolation
    // give the line exactly.
    const int32_t h = Make({0, 0.5, 2, 3.5}, {1, 2, 5, 8}, 1, 0.0, 1, 0.0, 1, 1);
    for (double x : {-1.0, 0.2, 1.3, 2.0, 3.1, 5.0}) {
        EXPECT_NEAR(V(h, x), 2.0 * x + 1.0, 1e-14) << x;
        EXPECT_NEAR(D(h, x), 2.0, 1e-14) << x;
    }
}

TEST_F(CubicSpline, ClampedSplineReproducesACubicWhateverTheInputOrder) {
    const std::vector<double> x = {-1, 0, 0.7, 2, 3};
    std::vector<double> y;
    for (double v : x) y.push_back(P(v));
    const int32_t up = Make(x, y, 2, DP(-1.0), 2, DP(3.0));
    // Given from the largest x down: the left-hand slope still acts at x = -1.
    const int32_t down = Make({x.rbegin(), x.rend()}, {y.rbegin(), y.rend()}, 2, DP(-1.0), 2, DP(3.0));
    for (int32_t h : {up, down}) {
        ASSERT_GE(h, 0);
        // The end pieces continue beyond the ends (extrapolation 2).
        for (double t : {-1.5, -1.0, -0.3, 0.35, 1.1, 2.9, 3.0, 3.5}) {
            EXPECT_NEAR(V(h, t), P(t), 1e-12) << t;
            EXPECT_NEAR(D(h, t), DP(t), 1e-12) << t;
            int32_t held = -2;
            // held is reset before each point so that no interval is carried from the previous
            // one.
            EXPECT_NEAR(D2(h, t, held), D2P(t), 1e-12) << t;
        }
    }
}

TEST_F(CubicSpline, LinearExtrapolationContinuesWithTheEndSlope) {
    const std::vector<double> x = {-1, 0, 0.7, 2, 3};
    std::vector<double> y;
    for (double v : x) y.push_back(P(v));
    const int32_t h = Make(x, y, 2, DP(-1.0), 2, DP(3.0), 1, 1);
    // The step to 4 is one beyond the end, so the value grows by DP(3) = 15.5 from P(3) = 11.5,
    // giving 27.
    EXPECT_NEAR(V(h, 4.0), P(3.0) + DP(3.0), 1e-12);
    EXPECT_NEAR(D(h, 4.0), DP(3.0), 1e-12);
    // Two below the left end at -1.
    EXPECT_NEAR(V(h, -3.0), P(-1.0) - 2.0 * DP(-1.0), 1e-12);
    int32_t held = -2;
    // Linear continuation has no curvature on either side.
    EXPECT_DOUBLE_EQ(D2(h, 4.0, held), 0.0);
    EXPECT_DOUBLE_EQ(D2(h, -3.0, held), 0.0);
}

TEST_F(CubicSpline, CyclicSplineMatchesThePeriodicClosedForm) {
    // y_k = cos(2 pi k / N) on x_k = k / N.  On a uniform periodic grid the
    // second derivatives solve h M_{k-1} + 4 h M_k + h M_{k+1} = 6/h (y_{k+1} -
    // 2 y_k + y_{k-1}); with M = lambda y this gives
    // lambda = 6 (2 cos t - 2) / (h^2 (4 + 2 cos t)), t = 2 pi / N.
    for (int N : {3, 4, 8, 16}) {
        const double hgrid = 1.0 / N, t = 2.0 * M_PI / N;
        // For N = 4: t = pi/2, cos t = 0 and h = 0.25, so lambda = 6(-2)/(0.0625 * 4) = -48.
        const double lambda = 6.0 * (2.0 * std::cos(t) - 2.0) / (hgrid * hgrid * (4.0 + 2.0 * std::cos(t)));
        std::vector<double> x(N + 1), y(N + 1);
        for (int k = 0; k <= N; ++k) {
            x[k] = static_cast<double>(k) / N;
            // k % N makes y[N] equal y[0] exactly; cos(2 pi) in floating point need not be exactly
            // 1, and cyclic creation checks that the end values are the same.
            y[k] = std::cos(t * (k % N));
        }
        // With a cyclic left end the right-hand indicator is not checked, as the last case of
        // CreationErrors shows.
        const int32_t h = Make(x, y, 3, 0.0, 99, 0.0);
        ASSERT_GE(h, 0) << N;
        for (int k = 0; k < N; ++k) {
            // Midpoint value: (y_k + y_{k+1})/2 - h^2/16 (M_k + M_{k+1}).
            const double mid = 0.5 * (y[k] + y[k + 1]) - hgrid * hgrid / 16.0 * lambda * (y[k] + y[k + 1]);
            const double xm = (k + 0.5) / N;
            EXPECT_NEAR(V(h, xm), mid, 1e-9) << "N " << N << " k " << k;
            // A shift by any whole number of periods, forward or back, gives the same value and
            // slope.
            EXPECT_NEAR(V(h, xm + 1.0), V(h, xm), 1e-12);
            EXPECT_NEAR(V(h, xm - 3.0), V(h, xm), 1e-12);
            EXPECT_NEAR(D(h, xm + 2.0), D(h, xm), 1e-12);
        }
        int32_t held = -2;
        // Asking for a second derivative of cyclic data ends in a fatal stop with status 1.
        EXPECT_EQ(FatalStatus([&] { D2(h, 0.5, held); }), 1);
    }
    // The text is not cleared inside the loop, so it holds the message from every N.
    EXPECT_NE(Text().find("\n\nCall to getsp2 for cyclic data.\nThis is not supported.\n"), std::string::npos);
}

TEST_F(CubicSpline, SecondDerivativeKeepsItsIntervalUnderLocking) {
    // Natural spline through (0,0),(1,1),(2,0),(3,1): M = (0, -4, 4, 0)
    // solves [4 1; 1 4] (M1, M2) = (-12, 12).
    const int32_t h = Make({0, 1, 2, 3}, {0, 1, 0, 1}, 1, 0.0, 1, 0.0);
    int32_t held = -2;
    SetFlag(0);
    // On [0, 1], M runs from 0 to -4, giving -2 at 0.5.
    EXPECT_NEAR(D2(h, 0.5, held), -2.0, 1e-14);
    EXPECT_EQ(held, 0);
    SetFlag(2);
    // That piece's line, with slope -4, reaches -6 at 1.5.
    EXPECT_NEAR(D2(h, 1.5, held), -6.0, 1e-14);  // first piece's line continued
    EXPECT_EQ(held, 0);
    EXPECT_EQ(Reported(), 3);
    SetFlag(0);
    // On [1, 2], M runs from -4 to 4, giving 0 at the midpoint.
    EXPECT_NEAR(D2(h, 1.5, held), 0.0, 1e-14);
    EXPECT_EQ(held, 1);
}

TEST_F(CubicSpline, CreationErrors) {
    struct Case {
        std::vector<double> x, y;
        int32_t leftEnd, rightEnd;
        const char* message;
    } cases[] = {
        {{0, 1}, {0, 1}, 1, 1, "\n\nFor cubic splines there must be at least 3 data points.\n\n"},
        {{0, 1, 0.5}, {0, 1, 2}, 1, 1,
         "\n\nFor cubic splines the x-values must be strictly monotonic (see items 2 and 3 which values are 1 and "
         "0.5).\n\n"},
        {{0, 1, 2}, {0, 1, 2}, 4, 1,
         "\n\nFor cubic splines the left-hand data out of range indicator must be 1, 2 or 3.\n\n"},
        {{0, 1, 2}, {0, 1, 2}, 3, 1, "\n\nFor cyclic cubic splines the first and last y-values must be the same.\n\n"},
        {{0, 1, 2}, {0, 1, 2}, 1, 3,
         "\n\nFor cubic splines the right-hand data is inconsistent with the left-hand indicator.\n\n"},
        {{0, 1, 2}, {0, 1, 2}, 2, 0,
         "\n\nFor cubic splines the right-hand data is inconsistent with the left-hand indicator.\n\n"},
    };
    for (const Case& c : cases) {
        CapturedText().clear();
        // The slopes are 0 because none of these cases gets far enough to use them.
        EXPECT_EQ(Make(c.x, c.y, c.leftEnd, 0.0, c.rightEnd, 0.0), -1);
        EXPECT_EQ(Text(), c.message);
    }
    EXPECT_EQ(Make({0, 1, 2}, {0, 1, 0}, 3, 0.0, 17, 0.0), 0);  // cyclic accepts any right end
}

}  // namespace

#include <cmath>
#include <vector>

#include "tables/spline_linear.h"
#include "test_spline_fixture.h"

namespace {

class LinearSpline : public SplineRun {
protected:
    static int32_t Make(std::vector<double> x, std::vector<double> y, int32_t left, int32_t right) {
        const int32_t n = static_cast<int32_t>(x.size());
        return lsplinit_(&n, x.data(), y.data(), &left, &right);
    }
    static double V(int32_t h, double x, int32_t lock = 0) { return getlspl_(&h, &x, &lock); }
    static double D(int32_t h, double x, int32_t lock = 0) { return getlspd_(&h, &x, &lock); }
    static double I(int32_t h, double x, int32_t lock = 0) { return getlspi_(&h, &x, &lock); }
    static double Inv(int32_t h, double x) { return intinvbm_(&h, &x); }
};

TEST_F(LinearSpline, ValuesSlopesAndIntegralsWithEachIndicator) {
    // (0,0), (1,2), (3,3); linear extrapolation below, last value held above.
    // Integrals from 0 by hand: the first piece is 2t, the second 2 + (t-1)/2.
    const int32_t h = Make({0, 1, 3}, {0, 2, 3}, 1, 2);
    ASSERT_GE(h, 0);
    struct Case {
        double x, value, slope, integral;
    } cases[] = {
        {-1.0, -2.0, 2.0, 1.0}, {0.0, 0.0, 2.0, 0.0}, {0.5, 1.0, 2.0, 0.25}, {1.0, 2.0, 0.5, 1.0},
        {2.0, 2.5, 0.5, 3.25},  {3.0, 3.0, 0.0, 6.0}, {5.0, 3.0, 0.0, 12.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(V(h, c.x), c.value) << c.x;
        EXPECT_DOUBLE_EQ(D(h, c.x), c.slope) << c.x;
        EXPECT_DOUBLE_EQ(I(h, c.x), c.integral) << c.x;
    }
}

TEST_F(LinearSpline, IntegralsStartAtZeroWhereverTheAxisLies) {
    // Axis above 0 with held ends: the value 1 holds on [0, 1].
    const int32_t above = Make({1, 2}, {1, 3}, 2, 2);
    EXPECT_DOUBLE_EQ(I(above, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(I(above, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(I(above, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(I(above, 2.0), 3.0);
    EXPECT_DOUBLE_EQ(I(above, 3.0), 6.0);
    // Axis around 0 with two points below it; the value at 0 is 3.
    const int32_t around = Make({-2, -1, 1}, {1, 2, 4}, 1, 1);
    EXPECT_DOUBLE_EQ(I(around, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(I(around, -2.0), -4.0);
    EXPECT_DOUBLE_EQ(I(around, -3.0), -4.5);
    EXPECT_DOUBLE_EQ(I(around, 1.0), 3.5);
}

TEST_F(LinearSpline, IntegralOfTheReciprocalIsContinuousOnBothSidesOfTheAxis) {
    // y = 1 + x on [0, 1], then 2; the first value holds below 0.
    const int32_t h = Make({0, 1, 2}, {1, 2, 2}, 1, 1);
    EXPECT_NEAR(Inv(h, 0.5), std::log(1.5), 1e-15);
    EXPECT_NEAR(Inv(h, 1.0), std::log(2.0), 1e-15);
    EXPECT_NEAR(Inv(h, 1.5), std::log(2.0) + 0.25, 1e-15);
    EXPECT_NEAR(Inv(h, 3.0), std::log(2.0) + 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(Inv(h, 0.0), 0.0);
    // Below the first point the integral from x_0 runs backwards: negative.
    EXPECT_DOUBLE_EQ(Inv(h, -1.0), -1.0);
    EXPECT_NEAR(Inv(h, -1e-9), -1e-9, 1e-20);
}

TEST_F(LinearSpline, RedundantPointsAreDroppedSoNoCrossingIsSeenThere) {
    // (0,0),(1,1),(2,2),(3,5): x = 1 lies on the line and is dropped; in a flat
    // run (0,1),(1,1),(2,1),(3,2) the inner x = 1 goes.  With a point dropped,
    // moving across it under locking reports nothing.
    const int32_t collinear = Make({0, 1, 2, 3}, {0, 1, 2, 5}, 1, 1);
    const int32_t flat = Make({0, 1, 2, 3}, {1, 1, 1, 2}, 1, 1);
    for (int32_t h : {collinear, flat}) {
        SetFlag(0);
        V(h, 0.5, 1);
        SetFlag(2);
        V(h, 1.5, 1);
        EXPECT_EQ(Reported(), 2) << h;
        V(h, 2.5, 1);  // x = 2 is kept in both
        EXPECT_EQ(Reported(), 3) << h;
    }
    SetFlag(0);
    EXPECT_DOUBLE_EQ(V(collinear, 1.5), 1.5);
    EXPECT_DOUBLE_EQ(V(collinear, 2.5), 3.5);
    EXPECT_DOUBLE_EQ(V(flat, 2.5), 1.5);
}

TEST_F(LinearSpline, DecreasingInputIsStoredAscendingWithTheIndicatorsAtTheLowEnd) {
    // Given from x = 3 down to 0; left (2: held) applies at x = 0, right (1:
    // extrapolated, slope 3 on [2, 3]) at x = 3.
    const int32_t h = Make({3, 2, 1, 0}, {5, 2, 1, 0}, 2, 1);
    EXPECT_DOUBLE_EQ(V(h, -1.0), 0.0);
    EXPECT_DOUBLE_EQ(V(h, 1.5), 1.5);
    EXPECT_DOUBLE_EQ(V(h, 4.0), 8.0);
    EXPECT_DOUBLE_EQ(V(h, 3.0), 5.0);  // last point with extrapolation: interval n-2
    EXPECT_DOUBLE_EQ(D(h, -1.0), 0.0);
}

TEST_F(LinearSpline, OnePointSpline) {
    const int32_t n = 1, bad = 7;
    const double x = 2.0, y = 4.0;
    const int32_t h = lsplinit_(&n, &x, &y, &bad, &bad);  // indicators not examined
    ASSERT_GE(h, 0);
    EXPECT_DOUBLE_EQ(V(h, -10.0), 4.0);
    EXPECT_DOUBLE_EQ(D(h, 3.0), 0.0);
    EXPECT_DOUBLE_EQ(I(h, 5.0), 12.0);
    EXPECT_EQ(FatalStatus([&] { Inv(h, 1.0); }), 1);
    EXPECT_NE(Text().find("This linear spline has only one data point.\n"), std::string::npos);
}

TEST_F(LinearSpline, LockingKeepsTheIntervalOfTheLastChoice) {
    // (0,0),(1,2),(2,0): a locked evaluation beyond x = 1 extends the held
    // first segment (2x) instead of switching to the second (4 - 2x).
    const int32_t h = Make({0, 1, 2}, {0, 2, 0}, 1, 1);
    struct Case {
        int32_t flag, lock, held;
        double x;
        double value;
        int32_t heldAfter, reported;
    } cases[] = {
        {0, 1, -2, 1.5, 1.0, 1, 0},  // chosen afresh
        {2, 1, 0, 1.5, 3.0, 0, 3},   // kept; crossing reported
        {1, 1, 0, 1.5, 3.0, 0, 1},   // kept; nothing reported
        {2, 1, -2, 1.5, 1.0, 1, 2},  // nothing held yet: taken
        {2, 1, 1, 1.2, 1.6, 1, 2},   // same interval
        {2, 0, 0, 1.5, 1.0, 1, 2},   // not locked: follows x
        {2, 1, 0, -0.5, -1.0, 0, 2}, // below x_0 the first segment extrapolates: no change
    };
    for (const Case& c : cases) {
        SetFlag(c.flag);
        int32_t held = c.held;
        EXPECT_DOUBLE_EQ(getlspla_(&h, &c.x, &c.lock, &held), c.value) << "x " << c.x << " held " << c.held;
        EXPECT_EQ(held, c.heldAfter) << "x " << c.x << " held " << c.held;
        EXPECT_EQ(Reported(), c.reported) << "x " << c.x << " held " << c.held;
    }
}

TEST_F(LinearSpline, OwnHeldIntervalsAreSeparatePerQuantity) {
    const int32_t h = Make({0, 1, 2}, {0, 2, 0}, 1, 1);
    SetFlag(0);
    V(h, 0.5, 1);                 // value locked in interval 0
    D(h, 1.5, 1);                 // slope locked in interval 1
    SetFlag(2);
    EXPECT_DOUBLE_EQ(V(h, 1.5, 1), 3.0);
    EXPECT_DOUBLE_EQ(D(h, 1.5, 1), -2.0);
    EXPECT_DOUBLE_EQ(D(h, 0.5, 1), -2.0);
    // Building the integrals under a check leaves the locked value interval alone.
    EXPECT_DOUBLE_EQ(I(h, 0.5, 0), 0.25);
    EXPECT_DOUBLE_EQ(V(h, 1.5, 1), 3.0);
}

TEST_F(LinearSpline, TimeAxisCrossingsBecomeTimeEvents) {
    // Breakpoints at 1 and 2; from the first interval a check at t = 2.5 has
    // crossed both: the event is declared at the first one crossed.
    const int32_t h = Make({0, 1, 2, 3}, {0, 1, 3, 6}, 1, 1);
    const int32_t on = 1;
    lsplxtime_(&h, &on);
    SetFlag(0);
    V(h, 0.5, 1);
    SetTimeAtLastStep(0.5);
    SetTimeAtThisStep(2.5);
    SetFlag(2);
    EXPECT_DOUBLE_EQ(V(h, 2.5, 1), 2.5);  // first segment (slope 1) continued
    EXPECT_EQ(Reported(), 6);
    EXPECT_DOUBLE_EQ(GetTimeDiscon(), 1.0);

    const int32_t off = 0;
    lsplxtime_(&h, &off);
    SetTimeAtThisStep(2.5);
    SetFlag(2);
    V(h, 2.5, 1);
    EXPECT_EQ(Reported(), 3);
}

TEST_F(LinearSpline, CyclicSplineRepeatsAndContinuesTheHeldSegmentAcrossTheWrap) {
    // Triangle wave of period 4: 0 at even, 1 at odd x.
    const int32_t h = Make({0, 1, 2, 3, 4}, {0, 1, 0, 1, 0}, 3, 1);
    ASSERT_GE(h, 0);
    for (double x : {0.5, 1.25, 3.7}) {
        EXPECT_DOUBLE_EQ(V(h, x + 4.0), V(h, x)) << x;
        EXPECT_DOUBLE_EQ(V(h, x - 8.0), V(h, x)) << x;
    }
    EXPECT_DOUBLE_EQ(V(h, 9.25), 0.75);
    // Forwards across x = 4 with the last segment (1 - (x - 3)) held.
    SetFlag(0);
    V(h, 3.9, 1);
    SetFlag(2);
    EXPECT_NEAR(V(h, 4.1, 1), -0.1, 1e-15);
    EXPECT_EQ(Reported(), 3);
    // Backwards across x = 0 with the first segment (x) held.
    SetFlag(0);
    V(h, 0.1, 1);
    SetFlag(2);
    EXPECT_NEAR(V(h, -0.1, 1), -0.1, 1e-15);
    // A jump over several intervals asks for a smaller step.
    SetFlag(0);
    V(h, 0.5, 1);
    getredstep();
    SetFlag(2);
    V(h, 2.5, 1);
    EXPECT_EQ(getredstep(), 1);
    // A cyclic axis cannot be a time axis.
    const int32_t on = 1;
    lsplxtime_(&h, &on);
    SetFlag(0);
    V(h, 0.5, 1);
    SetTimeAtLastStep(0.0);
    SetTimeAtThisStep(2.0);
    SetFlag(2);
    V(h, 1.5, 1);
    EXPECT_EQ(Reported(), 3);
}

TEST_F(LinearSpline, CreationErrors) {
    struct Case {
        std::vector<double> x, y;
        int32_t left, right;
        const char* message;
    } cases[] = {
        {{}, {}, 1, 1, "\n\nFor linear splines there must be at least 1 data points.\n\n"},
        {{0, 1, 1}, {0, 1, 2}, 1, 1,
         "\n\nFor linear splines the x-values must be strictly monotonic (see items 2 and 3 which values are 1 "
         "and 1).\n\n"},
        {{0, 2, 1}, {0, 1, 2}, 1, 1,
         "\n\nFor linear splines the x-values must be strictly monotonic (see items 2 and 3 which values are 2 "
         "and 1).\n\n"},
        {{0, 1}, {0, 1}, 0, 1, "\n\nFor linear splines the left-hand data out of range indicator must be 1, 2 or 3.\n\n"},
        {{0, 1}, {0, 1}, 1, 4,
         "\n\nFor linear splines the right-hand data out of range indicator must be 1, 2 or 3.\n\n"},
        {{0, 1, 2}, {0, 1, 2}, 3, 1,
         "\n\nFor cyclic linear splines the first and last y-values must be the same.\n\nTerminating program\n"},
    };
    for (const Case& c : cases) {
        CapturedText().clear();
        EXPECT_EQ(Make(c.x, c.y, c.left, c.right), -1);
        EXPECT_EQ(Text(), c.message);
    }
    EXPECT_EQ(Make({0, 1}, {0, 1}, 1, 1), 0);  // nothing was added by the failures
}

TEST_F(LinearSpline, TableInterpolationOnCallerArrays) {
    const double xs[] = {0, 1, 3}, ys[] = {0, 2, 3};
    const int32_t n = 3, extrapolate = 1, hold = 2;
    struct Case {
        double x;
        int32_t mode;
        double value, slope;
    } cases[] = {
        {-1.0, 1, -2.0, 2.0}, {-1.0, 2, 0.0, 0.0}, {0.5, 2, 1.0, 2.0}, {2.0, 1, 2.5, 0.5},
        {5.0, 1, 4.0, 0.5},   {5.0, 2, 3.0, 0.0},  {3.0, 2, 3.0, 0.0},
    };
    SetFlag(0);
    for (const Case& c : cases) {
        int32_t held = -2;
        EXPECT_DOUBLE_EQ(linter_(&c.x, xs, ys, &n, &held, &c.mode), c.value) << c.x;
        EXPECT_DOUBLE_EQ(lintde_(&c.x, xs, ys, &n, &held, &c.mode), c.slope) << c.x;
    }
    // One point: the value everywhere, slope 0.
    const int32_t one = 1;
    int32_t held = -2;
    double x = 9.0;
    EXPECT_DOUBLE_EQ(linter_(&x, xs + 1, ys + 1, &one, &held, &hold), 2.0);
    EXPECT_DOUBLE_EQ(lintde_(&x, xs + 1, ys + 1, &one, &held, &hold), 0.0);

    // Locked: the held segment continues; a crossing just beyond the boundary
    // (within a small fraction of the axis range) needs no restart.
    held = -2;
    x = 0.5;
    linter_(&x, xs, ys, &n, &held, &extrapolate);
    EXPECT_EQ(held, 0);
    SetFlag(2);
    x = 1.5;
    EXPECT_DOUBLE_EQ(linter_(&x, xs, ys, &n, &held, &extrapolate), 3.0);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(Reported(), 3);
    SetFlag(2);
    x = 1.0 + 1e-9;
    linter_(&x, xs, ys, &n, &held, &extrapolate);
    EXPECT_EQ(Reported(), 4);
    // A cell without a valid interval is searched afresh, not read.
    SetFlag(2);
    held = -2;
    x = 2.0;
    EXPECT_DOUBLE_EQ(linter_(&x, xs, ys, &n, &held, &extrapolate), 2.5);
    EXPECT_EQ(held, 1);
}

TEST_F(LinearSpline, BilinearTableInterpolation) {
    // f = x + 2 y on a 3 x 3 grid, z[j nx + i].
    const double xs[] = {0, 1, 2}, ys[] = {0, 1, 2};
    double z[9];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) z[j * 3 + i] = xs[i] + 2 * ys[j];
    const int32_t n = 3, extrapolate = 1, hold = 2;
    struct Case {
        double x, y;
        int32_t mode;
        double value;
    } cases[] = {
        {0.5, 0.5, 1, 1.5}, {1.5, 1.25, 2, 4.0}, {3.0, 0.5, 1, 4.0}, {3.0, 0.5, 2, 3.0},
        {0.5, -1.0, 1, -1.5}, {0.5, -1.0, 2, 0.5}, {-1.0, 3.0, 2, 4.0}, {-1.0, 3.0, 1, 5.0},
    };
    SetFlag(0);
    for (const Case& c : cases) {
        int32_t hx = -2, hy = -2;
        EXPECT_DOUBLE_EQ(linter2_(&c.x, &c.y, &n, xs, &n, ys, z, &hx, &hy, &c.mode), c.value)
            << c.x << ", " << c.y << " mode " << c.mode;
    }
    // A single column (nx = 1, values over y) reduces to the 1-D interpolation.
    const int32_t one = 1;
    const double column[] = {0, 2, 4};
    int32_t hx = -2, hy = -2;
    double x = 7.0, y = 1.5;
    EXPECT_DOUBLE_EQ(linter2_(&x, &y, &one, xs, &n, ys, column, &hx, &hy, &hold), 3.0);

    // Locked: a change of the x interval is reported.
    hx = hy = -2;
    x = 0.5;
    y = 0.5;
    linter2_(&x, &y, &n, xs, &n, ys, z, &hx, &hy, &extrapolate);
    SetFlag(2);
    x = 1.5;
    EXPECT_DOUBLE_EQ(linter2_(&x, &y, &n, xs, &n, ys, z, &hx, &hy, &extrapolate), 2.5);
    EXPECT_EQ(hx, 0);
    EXPECT_EQ(Reported(), 3);
}

TEST_F(LinearSpline, SlidingBodyWithFriction) {
    struct Case {
        int32_t flag;
        double m, c1, F, c2, Fc, Fs, cq, v;
        int32_t state;
        double a, vAfter, FsAfter;
        int32_t stateAfter, reported;
    } cases[] = {
        // no friction: (F - c2 v - cq v|v| - c1 v) / m = (10 - 2 - 0.4 - 1) / 2
        {2, 2, 0.5, 10, 1, 0, 0, 0.1, 2, 0, 3.3, 2, 0, 0, 2},
        // breakaway forwards and backwards, and stuck below the breakaway force
        {0, 1, 0, 5, 0, 1, 3, 0, 0, 0, 4, 0, 3, 1, 0},
        {0, 1, 0, -5, 0, 1, 3, 0, 0, 0, -4, 0, 3, -1, 0},
        {0, 1, 0, 2, 0, 1, 3, 0, 0, 1, 0, 0, 3, 0, 0},
        // moving forwards held under a check although the force no longer holds it
        {2, 1, 0, 2, 0, 1, 3, 0, 0, 1, 1, 0, 3, 1, 3},
        // a forward motion that reversed stops at an acceptance
        {0, 1, 0, 2, 0, 1, 3, 0, -0.1, 1, 0, 0, 3, 0, 0},
        // massless: the stopping force becomes the breakaway force
        {0, 0, 0, 5, 0, 1, 3, 0, -0.1, 1, 0, 0, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SetFlag(c.flag);
        double Fs = c.Fs, v = c.v, a = -99;
        int32_t state = c.state;
        linert_varmass_(&c.m, &c.c1, &c.F, &c.c2, &c.Fc, &Fs, &c.cq, &v, &a, &state);
        EXPECT_DOUBLE_EQ(a, c.a) << "F " << c.F << " v " << c.v;
        EXPECT_DOUBLE_EQ(v, c.vAfter);
        EXPECT_DOUBLE_EQ(Fs, c.FsAfter);
        EXPECT_EQ(state, c.stateAfter);
        EXPECT_EQ(Reported(), c.reported);
    }
}

}  // namespace

/*
 * Tests for the multi-curve splines, where f(x, y) is given as a family of curves in x, each tied
 * to one y value, and the 3D form, which stacks such families along z. Each fixture's Make
 * flattens its data into the count, x, y and f arrays that the creation call reads, and returns
 * the handle, or -1 on refusal. The tests then compare values and partial derivatives with traced
 * numbers. Locking is driven through SetFlag and checked through Reported(), as in the one-axis
 * tests. Every creation error must leave its table entry free, so a later valid creation still
 * gets handle 0.
 */
#include <functional>
#include <limits>
#include <vector>

#include "tables/spline_multi.h"
#include "test_spline_fixture.h"

namespace {

// Make takes each curve's point count from x alone, so f must hold one value for each x.
struct Curve {
    std::vector<double> x, f;
};

// One family: curves with their y values and options.
struct Family {
    std::vector<Curve> curves;
    std::vector<double> y;
    // top and bottom govern y beyond the last and first curve, left and right govern x beyond a
    // curve's ends: 1 extrapolates, 2 holds and 3 is cyclic, as the cases below show; type 0 gives
    // linear curves, 1 cubic; leftEnd and rightEnd are the end conditions passed with a zero
    // slope.
    int32_t top = 2, bottom = 2, left = 2, right = 2, type = 0, leftEnd = 1, rightEnd = 1;
};

class MultiSpline : public SplineRun {
protected:
    // Counts go one per curve, and x and f are concatenated in curve order; y keeps one entry per
    // curve, unsorted, because sorting is left to the creation call.
    static int32_t Make(const Family& fam) {
        std::vector<int32_t> n;
        std::vector<double> x, f;
        for (const Curve& c : fam.curves) {
            n.push_back(static_cast<int32_t>(c.x.size()));
            x.insert(x.end(), c.x.begin(), c.x.end());
            f.insert(f.end(), c.f.begin(), c.f.end());
        }
        const int32_t m = static_cast<int32_t>(fam.curves.size());
        // One zero slope serves both ends; it only matters where an end condition takes a given
        // slope.
        const double slope = 0.0;
        return msplinit_(&m, n.data(), x.data(), fam.y.data(), f.data(), &fam.top, &fam.bottom, &fam.leftEnd,
                         &slope, &fam.rightEnd, &slope, &fam.left, &fam.right, &fam.type);
    }
    // Curves f = c_k x through (0, 0) and (1, c_k) for y_k.
    static Family Lines(std::vector<double> y, std::vector<double> c) {
        Family fam;
        for (double ck : c) fam.curves.push_back({{0, 1}, {0, ck}});
        fam.y = std::move(y);
        // Extrapolating in x keeps each curve a straight line past x = 1, so the curve with c_k =
        // 2 gives 4 at x = 2.
        fam.left = fam.right = 1;
        return fam;
    }
    // A nonzero lock keeps the interval chosen earlier, under the flag rules seen in the locking
    // tests.
    static double V(int32_t h, double x, double y, int32_t lock = 0) { return getmspl_(&h, &x, &y, &lock); }
    static double Dx(int32_t h, double x, double y, int32_t lock = 0) { return getmspdx_(&h, &x, &y, &lock); }
    static double Dy(int32_t h, double x, double y, int32_t lock = 0) { return getmspdy_(&h, &x, &y, &lock); }
};

TEST_F(MultiSpline, CurvesAreSortedByTheirSecondInput) {
    // Given for y = 3, 1, 2 with f = y x: the values show the curves follow y.
    const int32_t h = Make(Lines({3, 1, 2}, {3, 1, 2}));
    ASSERT_GE(h, 0);
    EXPECT_DOUBLE_EQ(V(h, 1.0, 1.5), 1.5);
    EXPECT_DOUBLE_EQ(V(h, 1.0, 2.5), 2.5);
    // At x = 2 the curves for y = 1 and 2 give 2 and 4; a quarter of the way to y = 2 gives 2.5.
    EXPECT_DOUBLE_EQ(V(h, 2.0, 1.25), 2.5);
    EXPECT_DOUBLE_EQ(Dx(h, 0.5, 1.5), 1.5);
    EXPECT_DOUBLE_EQ(Dy(h, 1.0, 1.5), 1.0);
    // At x = 2 the curves for y = 2 and 3 give 4 and 6, so f rises by 2 per unit of y.
    EXPECT_DOUBLE_EQ(Dy(h, 2.0, 2.5), 2.0);
}

TEST_F(MultiSpline, BeyondTheCurvesTheIndicatorsDecide) {
    // f = c x with c = 1, 2, 4 for y = 1, 2, 3; evaluated at x = 1.
    struct Case {
        int32_t top, bottom;
        double y, value, dy;
    } cases[] = {
        {2, 2, 0.0, 1.0, 0.0}, {2, 1, 0.0, 0.0, 1.0}, {2, 3, 0.0, 1.0, 0.0},
        {2, 2, 4.0, 4.0, 0.0}, {1, 2, 4.0, 6.0, 2.0}, {1, 1, 2.5, 3.0, 2.0},
    };
    // With f = 1, 2, 4 at x = 1, bottom 1 extends the pair y = 1, 2 down to 1 - 1 = 0 with slope
    // 1; top 1 extends y = 2, 3 up to 4 + 2 = 6 with slope 2; a held end returns the end curve's
    // value with slope 0.
    for (const Case& c : cases) {
        Family fam = Lines({1, 2, 3}, {1, 2, 4});
        fam.top = c.top;
        fam.bottom = c.bottom;
        if (c.bottom == 3) fam.curves.back().f = fam.curves.front().f;  // bottom 3 asks for equal end curves
        const int32_t h = Make(fam);
        ASSERT_GE(h, 0);
        EXPECT_DOUBLE_EQ(V(h, 1.0, c.y), c.value) << "y " << c.y << " top " << c.top << " bottom " << c.bottom;
        EXPECT_DOUBLE_EQ(Dy(h, 1.0, c.y), c.dy) << "y " << c.y << " top " << c.top << " bottom " << c.bottom;
    }
}

TEST_F(MultiSpline, LockedSecondInputKeepsItsPairOfCurves) {
    const int32_t h = Make(Lines({1, 2, 3}, {1, 2, 4}));
    SetFlag(0);
    // Flag 0 chooses the pair afresh: the curves for y = 1 and 2.
    EXPECT_DOUBLE_EQ(V(h, 1.0, 1.5, 1), 1.5);
    SetFlag(2);
    EXPECT_DOUBLE_EQ(V(h, 1.0, 2.5, 1), 2.5);  // curves 1 and 2 extrapolated (true value 3)
    // Flag 2 keeps the pair and reports the crossing as 3.
    EXPECT_EQ(Reported(), 3);
    SetFlag(1);
    EXPECT_DOUBLE_EQ(V(h, 1.0, 2.5, 0), 3.0);  // not locked
    SetFlag(0);
    // Flag 0 chooses again, now the pair for y = 2 and 3, so the true value returns.
    EXPECT_DOUBLE_EQ(V(h, 1.0, 2.5, 1), 3.0);
}

TEST_F(MultiSpline, CyclicSecondInput) {
    // At x = 1 the family forms a triangle in y of period 2: 0, 1, 0 at y = 0, 1, 2.
    Family fam = Lines({0, 1, 2}, {0, 1, 0});
    fam.top = 3;
    const int32_t h = Make(fam);
    ASSERT_GE(h, 0);
    // Each of these y values wraps onto y = 0.5, where the triangle is 0.5.
    for (double y : {0.5, 2.5, -1.5, 10.5}) EXPECT_DOUBLE_EQ(V(h, 1.0, y), 0.5) << y;
    // Forwards across y = 2 with the last pair held: its line continues.
    SetFlag(0);
    V(h, 1.0, 1.9, 1);
    SetFlag(2);
    // The held pair gives f = 1 - (y - 1), so y = 2.1 gives -0.1 rather than the wrapped value
    // 0.1.
    EXPECT_NEAR(V(h, 1.0, 2.1, 1), -0.1, 1e-15);
    EXPECT_EQ(Reported(), 3);
}

TEST_F(MultiSpline, CubicCurves) {
    // Curves f = c x given by three points each are straight lines for a
    // natural cubic spline as well.
    Family fam;
    fam.type = 1;
    fam.left = fam.right = 1;
    fam.y = {1, 2};
    fam.curves = {{{0, 0.5, 1}, {0, 1, 2}}, {{0, 0.5, 1}, {0, 2, 4}}};
    const int32_t h = Make(fam);
    ASSERT_GE(h, 0);
    // Midway between f = 2x and f = 4x the surface is 3x, so x = 0.3 gives 0.9.
    EXPECT_NEAR(V(h, 0.3, 1.5), 0.9, 1e-15);
    EXPECT_NEAR(Dx(h, 0.3, 1.5), 3.0, 1e-14);
    EXPECT_NEAR(V(h, 2.0, 1.5), 6.0, 1e-14);  // linear extrapolation in x
    // The y slope is (4x - 2x) per unit of y, so 0.6 at x = 0.3.
    EXPECT_NEAR(Dy(h, 0.3, 1.5), 0.6, 1e-15);
}

TEST_F(MultiSpline, CreationErrors) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The family is taken by value, so each case changes its own copy of base.
    auto with = [](Family fam, std::function<void(Family&)> change) {
        change(fam);
        return fam;
    };
    // Two valid curves, f = x at y = 1 and f = 2x at y = 2, which each case spoils in one way.
    const Family base = Lines({1, 2}, {1, 2});
    struct Case {
        Family fam;
        const char* message;
    } cases[] = {
        {Lines({1}, {1}), "\n\nFor multiple splines there must be at least 2 splines!\n\n"},
        {with(base, [](Family& f) { f.curves[1] = {{0}, {1}}; }),
         "\n\nFor multiple splines, each spline must have at least 2 data points.\n"
         "This is not the case for the spline # 2\n\n"},
        {with(base, [&](Family& f) { f.curves[1].x[1] = nan; }),
         "\n\nError in multiple splines: the 2th x-value of the spline # 2 is NaN of Inf."},
        {with(base, [&](Family& f) { f.curves[0].f[0] = inf; }),
         "\n\nError in multiple splines: the 1th z-value of the spline # 1 is NaN of Inf."},
        {with(base, [&](Family& f) { f.y[1] = nan; }), "\n\nError in multiple splines: the 2th y-value is NaN of Inf."},
        {with(base, [](Family& f) { f.curves[1].x = {0, 0}; }),
         "\n\nError in multiple splines: the x-values of the spline # 2 are not strictly monotonic (see items 1 and "
         "2 which values are 0 and 0).\n\n"},
        {with(base, [](Family& f) { f.type = 2; }), "\n\nFor multiple splines, the spline type indicator must be 0 or 1.\n\n"},
        {with(base, [](Family& f) { f.left = 0; }),
         "\n\nFor multiple splines the left-hand data out of range indicator must be 1, 2 or 3.\n\n"},
        {with(base, [](Family& f) { f.right = 4; }),
         "\n\nFor multiple splines the right-hand data out of range indicator must be 1, 2 or 3.\n\n"},
        {with(base, [](Family& f) { f.top = 0; }),
         "\n\nFor multiple splines the top data out of range indicator must be 1, 2 or 3.\n\n"},
        {with(base, [](Family& f) { f.bottom = 9; }),
         "\n\nFor multiple splines the bottom data out of range indicator must be 1, 2 or 3.\n\n"},
        {with(base, [](Family& f) {
             f.left = 3;
             // Cyclic x needs equal first and last f on every curve; curve 1 is made flat, so only
             // curve 2, from 0 to 2, fails.
             f.curves[0] = {{0, 1}, {1, 1}};
         }),
         "\n\nError in multiple splines: for cyclic linear splines the first and last z-values must be the same.\n"
         "This is not the case in the spline 2.\n\n"},
        {with(base, [](Family& f) {
             f.top = 3;
             // A cyclic y needs end curves of equal length; here curve 2 has three points against
             // two.
             f.curves[1] = {{0, 1, 2}, {0, 1, 2}};
         }),
         "\n\nError in multiple splines: for cyclic linear splines the first and last splines must have the same "
         "number of points.\n\n"},
        {with(base, [](Family& f) { f.bottom = 3; }),
         "\n\nError in multiple splines: for cyclic linear splines the first and last z-values must be the same.\n\n"},
        {Lines({2, 1, 2}, {1, 2, 3}),
         "\n\nError in multiple splines: the y-values are not strictly monotonic (see items which values are 2).\n\n"},
        {with(base, [](Family& f) { f.type = 1; }),
         "\n\nFor cubic splines there must be at least 3 data points.\n\n"
         "\nError in multiple spline structure initialisation.\n"},
    };
    for (const Case& c : cases) {
        CapturedText().clear();
        // Every refusal returns -1 and writes exactly the expected text, which is cleared before
        // each case.
        EXPECT_EQ(Make(c.fam), -1);
        EXPECT_EQ(Text(), c.message);
    }
    EXPECT_EQ(Make(base), 0);  // every rejected family left its entry free
}

// T3D: f(x, y, z) = x y + L(z) from families at z = 2 and z = 1 (given
// decreasing), each with curves for y = 1, 2 through (0, L), (1, y + L), where
// the level L of a family is 10 z unless given.
class Multi3dSpline : public SplineRun {
protected:
    // Each family j holds mc[j] curves, and each curve holds two points, so the counts, x, y and f
    // arrays all grow one curve at a time.
    static int32_t Make(int32_t top = 2, int32_t bottom = 2, std::vector<double> z = {2, 1}, int32_t type = 0,
                        std::vector<int32_t> mc = {}, std::vector<double> level = {}) {
        const int32_t nz = static_cast<int32_t>(z.size());
        if (mc.empty()) mc.assign(nz, 2);
        if (level.empty())
            for (double zj : z) level.push_back(10.0 * zj);
        std::vector<int32_t> n;
        std::vector<double> x, y, f;
        for (int32_t j = 0; j < nz; ++j) {
            for (int32_t k = 0; k < mc[j]; ++k) {
                // Curve k lies at y = k + 1 and runs from (0, L) to (1, y + L), which gives f = x
                // y + L.
                const double yk = k + 1.0;
                n.push_back(2);
                x.insert(x.end(), {0.0, 1.0});
                y.push_back(yk);
                f.insert(f.end(), {level[j], yk + level[j]});
            }
        }
        // Both x indicators are 2 (held), and leftEnd serves as both end conditions with a zero
        // slope.
        const int32_t unused = 0, leftEnd = 1, two = 2;
        const double slope = 0.0;
        return m3dsplinit_(&nz, &unused, n.data(), mc.data(), x.data(), y.data(), z.data(), f.data(), &top, &bottom,
                           &leftEnd, &slope, &leftEnd, &slope, &two, &two, &type);
    }
    static double V(int32_t h, double x, double y, double z, int32_t lock = 0) {
        return getm3dspl_(&h, &x, &y, &z, &lock);
    }
    static double Dx(int32_t h, double x, double y, double z) { return getm3dspdx_(&h, &x, &y, &z, &kNoLock); }
    static double Dy(int32_t h, double x, double y, double z) { return getm3dspdy_(&h, &x, &y, &z, &kNoLock); }
    static double Dz(int32_t h, double x, double y, double z) { return getm3dspdz_(&h, &x, &y, &z, &kNoLock); }
    // The derivative helpers pass this constant's address, so they never lock.
    static constexpr int32_t kNoLock = 0;
};

TEST_F(Multi3dSpline, InterpolatesInThreeInputsWithDerivatives) {
    const int32_t h = Make();
    ASSERT_GE(h, 0);
    // x y = 0.75, and z = 1.5 lies midway between levels 10 and 20, so 0.75 + 15.
    EXPECT_DOUBLE_EQ(V(h, 0.5, 1.5, 1.5), 15.75);
    EXPECT_DOUBLE_EQ(Dx(h, 0.5, 1.5, 1.5), 1.5);
    EXPECT_DOUBLE_EQ(Dy(h, 0.5, 1.5, 1.5), 0.5);
    EXPECT_DOUBLE_EQ(Dz(h, 0.5, 1.5, 1.5), 10.0);
    // Above the last family: held (top 2) or extrapolated (top 1).
    EXPECT_DOUBLE_EQ(V(h, 0.5, 1.5, 3.0), 20.75);
    EXPECT_DOUBLE_EQ(Dz(h, 0.5, 1.5, 3.0), 0.0);
    const int32_t ex = Make(1, 1);
    // Extrapolating to z = 3 lifts the level to 30; below z = 1 the extrapolated slope is still
    // 10.
    EXPECT_DOUBLE_EQ(V(ex, 0.5, 1.5, 3.0), 30.75);
    EXPECT_DOUBLE_EQ(Dz(ex, 0.5, 1.5, 0.0), 10.0);
    // Locking of the z interval: levels 10, 20, 20 at z = 1, 2, 3.
    const int32_t k3 = Make(2, 2, {1, 2, 3}, 0, {}, {10, 20, 20});
    SetFlag(0);
    // At x = 0 only the level remains: 15 midway between 10 and 20.
    EXPECT_DOUBLE_EQ(V(k3, 0.0, 1.0, 1.5, 1), 15.0);
    SetFlag(2);
    EXPECT_DOUBLE_EQ(V(k3, 0.0, 1.0, 2.5, 1), 25.0);  // z in [1, 2] extended
    EXPECT_EQ(Reported(), 3);
    SetFlag(0);
    // Chosen afresh, z = 2.5 falls in [2, 3], where the level stays 20.
    EXPECT_DOUBLE_EQ(V(k3, 0.0, 1.0, 2.5, 1), 20.0);
}

TEST_F(Multi3dSpline, CreationErrors) {
    struct Case {
        // Each case wraps a call to Make, so its arguments vary per case.
        std::function<int32_t()> make;
        const char* message;
    } cases[] = {
        {[] { return Make(2, 2, {1}, 0, {2}); },
         "\n\nFor multiple splines there must be at least 2 splines in the z-direction!\n\n"},
        {[] { return Make(2, 2, {1, 2}, 0, {2, 1}); },
         "\n\nFor multiple splines, each z-direction must have at least 2 data points.\n"
         "This is not the case for the spline # 2\n\n"},
        {[] { return Make(2, 2, {1, 2}, 3); }, "\n\nFor multiple splines, the spline type indicator must be 0 or 1.\n\n"},
        {[] { return Make(0, 2); }, "\n\nFor multiple splines the top data out of range indicator must be 1, 2 or 3.\n\n"},
        {[] { return Make(2, 2, {1, 1}); },
         "\n\nError in multiple splines: the z-values are not strictly monotonic (see items 1 and 2 which values are "
         "1 and 1).\n\n"},
        {[] { return Make(2, 2, {1, 2}, 1); },
         "\n\nFor cubic splines there must be at least 3 data points.\n\n"
         "\nError in multiple spline structure initialisation.\n"
         "\nError in multiple spline structure initialisation.\n"},
    };
    for (const Case& c : cases) {
        CapturedText().clear();
        EXPECT_EQ(c.make(), -1);
        EXPECT_EQ(Text(), c.message);
    }
    // None of the refused creations kept an entry, so the first valid family still gets handle 0.
    EXPECT_EQ(Make(), 0);
}

}  // namespace

/*
 * Tests the two-dimensional linear spline tables. A fixture wraps the creation routine and the
 * value and partial-derivative lookups, and each test builds a small grid and reads back numbers
 * worked by hand. The cases cover behaviour beyond each side under the out-of-range indicators,
 * descending grids, and locking with the evaluation flag set through SetFlag. They also cover
 * cyclic input, editing single stored points, and the exact messages printed for refused input.
 */
#include <functional>
#include <vector>

#include "tables/spline_2d.h"
#include "test_spline_fixture.h"

namespace {

// Adds thin wrappers over the 2-D routines to the shared run fixture; the lookups default to lock
// 0, the unlocked lookup.
class Spline2d : public SplineRun {
protected:
    // z[j N + i] is the value at (x1_i, x2_j).
    static int32_t Make(std::vector<double> x1, std::vector<double> x2, std::vector<double> z, int32_t left1,
                        int32_t right1, int32_t left2, int32_t right2) {
        // The routines take every argument by address, so the sizes are made local first. The
        // vectors are taken by value so their data stays valid for the call. The result is the
        // handle, or -1 when creation refuses the input.
        const int32_t N = static_cast<int32_t>(x1.size()), K = static_cast<int32_t>(x2.size());
        return lsplini2_(&N, &K, x1.data(), x2.data(), z.data(), &left1, &right1, &left2, &right2);
    }
    // V, Dx and Dy give the value and the slopes along u and w. A nonzero lock lets the lookup
    // keep the cell held from an earlier call while the flag is nonzero.
    static double V(int32_t h, double u, double w, int32_t lock = 0) { return getlspl2_(&h, &u, &w, &lock); }
    static double Dx(int32_t h, double u, double w, int32_t lock = 0) { return getlspdx_(&h, &u, &w, &lock); }
    static double Dy(int32_t h, double u, double w, int32_t lock = 0) { return getlspdy_(&h, &u, &w, &lock); }
};

// With z[j N + i], the grid stores f(0,0)=0, f(1,0)=1, f(0,1)=2 and f(1,1)=3. Trace of one case:
// indicators 2,2 in u and u=3 hold u at 1, while w=-1 is extrapolated, giving 1 + 2(-1) = -1.
TEST_F(Spline2d, BilinearValuesInsideAndBeyondEachSide) {
    // Unit grid with values 0, 1, 2, 3: f = u + 2 w, bilinear everywhere.
    struct Case {
        int32_t left1, right1, left2, right2;
        double u, w, value;
    } cases[] = {
        {1, 1, 1, 1, 0.5, 0.5, 1.5},
        {1, 1, 1, 1, 2.0, 0.5, 3.0},   // extrapolated in u
        {1, 2, 1, 1, 2.0, 0.5, 2.0},   // edge value held in u
        {1, 1, 1, 2, 0.5, 3.0, 2.5},   // held above in w
        {2, 1, 1, 1, -1.0, 0.25, 0.5}, // held below in u
        // corners: both held gives the first stored value; extrapolated in u
        // along the last w; extrapolated in both
        {2, 1, 2, 1, -1.0, -1.0, 0.0},
        {1, 1, 1, 2, -1.0, 2.0, 1.0},
        {1, 1, 1, 1, -1.0, 2.0, 3.0},
        {2, 2, 1, 1, 3.0, -1.0, -1.0},
        {2, 2, 2, 2, 3.0, 3.0, 3.0},
        // a right-hand 3 on an input that is not cyclic holds the edge value
        {1, 3, 1, 3, 3.0, 3.0, 3.0},
        {1, 3, 1, 1, 3.0, 0.5, 2.0},
    };
    for (const Case& c : cases) {
        // The indicators are fixed at creation, so each case builds its own table.
        const int32_t h = Make({0, 1}, {0, 1}, {0, 1, 2, 3}, c.left1, c.right1, c.left2, c.right2);
        ASSERT_GE(h, 0);
        EXPECT_DOUBLE_EQ(V(h, c.u, c.w), c.value)
            << c.u << ", " << c.w << " indicators " << c.left1 << c.right1 << c.left2 << c.right2;
    }
}

// Listed in the given order, the values are (1,1)=3, (0,1)=2, (1,0)=1 and (0,0)=0, which is still
// u + 2 w after sorting.
TEST_F(Spline2d, DecreasingGridsAreStoredAscending) {
    // f = u + 2 w with the second grid given as (1, 0) and the first as (1, 0).
    const int32_t h = Make({1, 0}, {1, 0}, {3, 2, 1, 0}, 1, 1, 1, 1);
    EXPECT_DOUBLE_EQ(V(h, 0.5, 0.25), 1.0);
    EXPECT_DOUBLE_EQ(V(h, 0.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(V(h, 1.0, 0.0), 1.0);
}

// Beyond the grid, indicator 2 gives a zero slope along that axis, while 1 and 3 keep the end
// cell's slope (1 in u, 2 in w).
TEST_F(Spline2d, DerivativesBeyondTheGridFollowTheIndicators) {
    struct Case {
        int32_t right1, right2;
        double u, w, dx, dy;
    } cases[] = {
        {1, 1, 0.5, 0.5, 1.0, 2.0}, {2, 1, 2.0, 0.5, 0.0, 2.0}, {1, 1, 2.0, 0.5, 1.0, 2.0},
        {1, 2, 0.5, 2.0, 1.0, 0.0}, {1, 3, 0.5, 2.0, 1.0, 2.0},
    };
    for (const Case& c : cases) {
        const int32_t h = Make({0, 1}, {0, 1}, {0, 1, 2, 3}, 1, c.right1, 1, c.right2);
        EXPECT_DOUBLE_EQ(Dx(h, c.u, c.w), c.dx) << c.u << ", " << c.w;
        EXPECT_DOUBLE_EQ(Dy(h, c.u, c.w), c.dy) << c.u << ", " << c.w;
    }
}

TEST_F(Spline2d, LockedCellIsExtendedAndACrossingReported) {
    // Values 0, 1, 4 along u (x1 = 0, 1, 2), the same for both w.
    const int32_t h = Make({0, 1, 2}, {0, 1}, {0, 1, 4, 0, 1, 4}, 1, 1, 1, 1);
    SetFlag(0);
    // Under flag 0 the lookup picks cell [0, 1], whose slope is 1, and holds it.
    EXPECT_DOUBLE_EQ(V(h, 0.5, 0.5, 1), 0.5);
    SetFlag(2);
    EXPECT_DOUBLE_EQ(V(h, 1.5, 0.5, 1), 1.5);  // first cell (slope 1) continued
    // Under flag 2, leaving the held cell is reported as 3.
    EXPECT_EQ(Reported(), 3);
    SetFlag(1);
    EXPECT_DOUBLE_EQ(V(h, 1.5, 0.5, 1), 1.5);
    // The cell [1, 2] itself gives 1 + 0.5 * 3 = 2.5.
    EXPECT_DOUBLE_EQ(V(h, 1.5, 0.5, 0), 2.5);  // without locking
    EXPECT_EQ(Reported(), 1);
    SetFlag(0);
    // Flag 0 lets the lookup choose the cell again.
    EXPECT_DOUBLE_EQ(V(h, 1.5, 0.5, 1), 2.5);
    // The derivatives keep their own cells.
    SetFlag(0);
    EXPECT_DOUBLE_EQ(Dx(h, 0.5, 0.5, 1), 1.0);
    SetFlag(2);
    EXPECT_DOUBLE_EQ(Dx(h, 1.5, 0.5, 1), 1.0);
    // V's held cell is still [1, 2], chosen by its last flag-0 call at u = 1.5, while Dx holds [0,
    // 1].
    EXPECT_DOUBLE_EQ(V(h, 1.5, 0.5, 1), 2.5);
}

TEST_F(Spline2d, CyclicInputRepeatsAndContinuesTheHeldCellAcrossTheWrap) {
    // Along u (period 3): 0, 1, 0.5, 0; constant in w.
    const int32_t h = Make({0, 1, 2, 3}, {0, 1}, {0, 1, 0.5, 0, 0, 1, 0.5, 0}, 3, 1, 1, 1);
    ASSERT_GE(h, 0);
    EXPECT_DOUBLE_EQ(V(h, 3.5, 0.5), V(h, 0.5, 0.5));
    // One period back, -1.5 maps to 1.5, where 1 + 0.5 (0.5 - 1) = 0.75.
    EXPECT_DOUBLE_EQ(V(h, -1.5, 0.5), 0.75);
    SetFlag(0);
    V(h, 2.9, 0.5, 1);
    SetFlag(2);
    // From 0.5 at u = 2 with slope -0.5 over 1.1 gives -0.05, instead of wrapping to the first
    // cell.
    EXPECT_NEAR(V(h, 3.1, 0.5, 1), -0.05, 1e-15);  // last cell (slope -0.5) continued forwards
    EXPECT_EQ(Reported(), 3);
    SetFlag(0);
    V(h, 0.1, 0.5, 1);
    SetFlag(2);
    EXPECT_NEAR(V(h, -0.1, 0.5, 1), -0.1, 1e-15);  // first cell (slope 1) continued backwards
}

TEST_F(Spline2d, SetPointAndSlopeTables) {
    const int32_t h = Make({0, 1}, {0, 1}, {0, 1, 2, 3}, 1, 1, 1, 1);
    // The point indices are zero-based: (1, 1) is the corner at x1 = 1, x2 = 1.
    setlspl2point_(&h, 1, 1, 10.0);
    EXPECT_DOUBLE_EQ(V(h, 1.0, 1.0), 10.0);
    EXPECT_DOUBLE_EQ(V(h, 0.5, 0.5), 3.25);  // (0 + 1 + 2 + 10) / 4
    // Directions 1 and 2 are accepted; direction 3 ends in a fatal stop below.
    ComputeSlopes2d(&h, 1);
    ComputeSlopes2d(&h, 2);
    // With two points per axis, index 2 in the first axis and index -1 in the second are outside
    // the grid and stop with status 1.
    EXPECT_EQ(FatalStatus([&] { setlspl2point_(&h, 2, 0, 1.0); }), 1);
    EXPECT_EQ(FatalStatus([&] { setlspl2point_(&h, 0, -1, 1.0); }), 1);
    // The refused edits left the stored corner unchanged.
    EXPECT_DOUBLE_EQ(V(h, 0.0, 0.0), 0.0);
    // Emptied first so that Text holds only the message of the next call.
    CapturedText().clear();
    EXPECT_EQ(FatalStatus([&] { ComputeSlopes2d(&h, 3); }), 1);
    EXPECT_EQ(Text(), "\n\nFor 2D linear splines the derivation direction must be 1 or 2.\n\n");
}

TEST_F(Spline2d, CreationErrors) {
    struct Case {
        std::vector<double> x1, x2, z;
        int32_t left1, right1, left2, right2;
        const char* message;
    } cases[] = {
        {{0}, {0, 1}, {0, 1}, 1, 1, 1, 1,
         "\n\nFor 2D linear splines there must be at least 2 data points in each direction.\n\n"},
        {{0, 0}, {0, 1}, {0, 1, 2, 3}, 1, 1, 1, 1,
         "\n\nFor 2D linear splines the x-values must be strictly monotonic (see items 1 and 2 which values are 0 "
         "and 0).\n\n"},
        {{0, 1}, {0, 1, 0.5}, {0, 1, 2, 3, 4, 5}, 1, 1, 1, 1,
         "\n\nFor 2D linear splines the y-values must be strictly monotonic (see items 2 and 3 which values are 1 "
         "and 0.5).\n\n"},
        {{0, 1}, {0, 1}, {0, 1, 2, 3}, 1, 1, 0, 1,
         "\n\nFor 2D linear splines the left-hand data out of range indicator must be 1 or 3.\n\n"},
        {{0, 1}, {0, 1}, {0, 1, 2, 3}, 1, 4, 1, 1,
         "\n\nFor 2D linear splines the right-hand data out of range indicator must be 1 or 3.\n\n"},
        {{0, 1}, {0, 1}, {5, 5, 2, 3}, 3, 1, 1, 1,
         "\n\nFor cyclic 2D linear splines, the first and the last x1 values must be the same\n"
         "Check the 2 column of z values\n"},
        {{0, 1}, {0, 1}, {0, 1, 0, 2}, 1, 1, 3, 1,
         "\n\nFor cyclic 2D linear splines, the first and the last x2 values must be the same\n"
         "Check the 2 row of z values\n"},
    };
    for (const Case& c : cases) {
        CapturedText().clear();
        // Each refusal returns -1 and prints exactly one message, so the captured text is cleared
        // per case.
        EXPECT_EQ(Make(c.x1, c.x2, c.z, c.left1, c.right1, c.left2, c.right2), -1);
        EXPECT_EQ(Text(), c.message);
    }
    // Indicator 2 passes although the message names only 1 and 3.
    EXPECT_EQ(Make({0, 1}, {0, 1}, {0, 1, 2, 3}, 2, 2, 2, 2), 0);
}

}  // namespace

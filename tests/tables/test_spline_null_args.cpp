// Creation of one-axis, two-axis and multi-curve splines with a null pointer
// among the arguments it reads: refused with -1 and a message, nothing added,
// never followed.
#include <functional>
#include <string>
#include <vector>

#include "tables/spline_2d.h"
#include "tables/spline_cubic.h"
#include "tables/spline_linear.h"
#include "tables/spline_multi.h"
#include "test_spline_fixture.h"

using SplineNullArguments = SplineRun;

TEST_F(SplineNullArguments, CreationRefusesNullPointers) {
    const int32_t n3 = 3, two = 2, one = 1, zero = 0, natural = 1, given = 2;
    const double x[] = {0, 1, 2}, y[] = {0, 1, 4}, slope = 0.5;
    // Two curves of three points for y = 1, 2; two such families for z = 0, 1.
    const int32_t counts[] = {3, 3, 3, 3}, perFamily[] = {2, 2};
    const double xs[] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    const double fs[] = {0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5};
    const double ys[] = {1, 2, 1, 2}, zs[] = {0, 1};
    const double grid[] = {0, 1, 2, 3, 4, 5};  // 3 x 2 values

    struct Case {
        const char* message;
        std::function<int32_t()> create;
    };
    const Case cases[] = {
        {"Call to lsplinit with a null argument.\n", [&] { return lsplinit_(nullptr, x, y, &one, &one); }},
        {"Call to lsplinit with a null argument.\n", [&] { return lsplinit_(&n3, x, nullptr, &one, &one); }},
        {"Call to lsplinit with a null argument.\n", [&] { return lsplinit_(&n3, x, y, &one, nullptr); }},
        {"Call to splinit with a null argument.\n",
         [&] { return splinit_(&n3, nullptr, y, &natural, &slope, &natural, &slope, &one, &one); }},
        {"Call to splinit with a null argument.\n",
         [&] { return splinit_(&n3, x, y, &natural, &slope, &natural, &slope, &one, nullptr); }},
        // A given slope that is absent.
        {"Call to splinit with a null argument.\n",
         [&] { return splinit_(&n3, x, y, &given, nullptr, &natural, &slope, &one, &one); }},
        {"Call to splinit with a null argument.\n",
         [&] { return splinit_(&n3, x, y, &natural, &slope, &given, nullptr, &one, &one); }},
        {"Call to lsplini2 with a null argument.\n",
         [&] { return lsplini2_(&n3, &two, x, nullptr, grid, &one, &one, &one, &one); }},
        {"Call to lsplini2 with a null argument.\n",
         [&] { return lsplini2_(&n3, &two, x, zs, nullptr, &one, &one, &one, &one); }},
        {"Call to msplinit with a null argument.\n",
         [&] {
             return msplinit_(&two, counts, xs, ys, nullptr, &two, &two, &natural, &slope, &natural, &slope, &two,
                              &two, &zero);
         }},
        {"Call to msplinit with a null argument.\n",
         [&] {
             return msplinit_(&two, nullptr, xs, ys, fs, &two, &two, &natural, &slope, &natural, &slope, &two, &two,
                              &zero);
         }},
        {"Call to m3dsplinit with a null argument.\n",
         [&] {
             return m3dsplinit_(&two, nullptr, counts, perFamily, xs, ys, nullptr, fs, &two, &two, &natural, &slope,
                                &natural, &slope, &two, &two, &zero);
         }},
        {"Call to m3dsplinit with a null argument.\n",
         [&] {
             return m3dsplinit_(&two, nullptr, counts, nullptr, xs, ys, zs, fs, &two, &two, &natural, &slope,
                                &natural, &slope, &two, &two, &zero);
         }},
        // Cubic curves pass their end conditions on to the curve's creation.
        {"Call to splinit with a null argument.\n",
         [&] {
             return msplinit_(&two, counts, xs, ys, fs, &two, &two, nullptr, &slope, &natural, &slope, &two, &two,
                              &one);
         }},
    };
    for (const Case& c : cases) {
        CapturedText().clear();
        EXPECT_EQ(c.create(), -1) << c.message;
        EXPECT_NE(Text().find(std::string("\n\n") + c.message), std::string::npos) << Text();
    }

    // The slopes may be left out where no end takes a given slope, and a
    // linear family never reads the end conditions of cubic curves.
    EXPECT_EQ(splinit_(&n3, x, y, &natural, nullptr, &natural, nullptr, &one, &one), 0);
    EXPECT_EQ(msplinit_(&two, counts, xs, ys, fs, &two, &two, nullptr, nullptr, nullptr, nullptr, &two, &two, &zero),
              0);
    // Nothing was added by the refusals: the first handles of each table.
    EXPECT_EQ(lsplinit_(&n3, x, y, &one, &one), 2);  // after the two curves of the family
    EXPECT_EQ(lsplini2_(&n3, &two, x, zs, grid, &one, &one, &one, &one), 0);
    EXPECT_EQ(m3dsplinit_(&two, nullptr, counts, perFamily, xs, ys, zs, fs, &two, &two, &natural, &slope, &natural,
                          &slope, &two, &two, &zero),
              0);
}

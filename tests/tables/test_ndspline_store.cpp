// N-dimensional splines: creation checks, used axes, decreasing axes,
// refinement, handles, and the utility and evaluation entries' refusals.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "test_ndspline_fixture.h"

using NDStore = NDSplineTest;

namespace {

std::vector<std::vector<double>> Axes(int n, int points) {
    std::vector<std::vector<double>> a(n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < points; ++k) a[i].push_back(k + 0.5 * i);
    return a;
}

double SumOf(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}

}  // namespace

// Every creation check refuses with -1 and its message.
TEST_F(NDStore, CreationChecks) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        char kind;                 // 'c' cubic, 'l' multilinear, 'k' constant
        NDGrid grid;
        std::vector<int32_t> ends, modes;
        int32_t method;
        const char* message;
    };
    std::vector<Case> cases = {
        {"ninth axis", 'l', SampleGrid(Axes(9, 1), SumOf), {}, {}, 1, "Call to lsplinitnd with dim=9.\nMaximum dimension is 8.\n"},
        {"ninth axis cubic", 'c', SampleGrid(Axes(9, 1), SumOf), {}, {}, 1, "Call to zelsplinitnd with dim=9.\nMaximum dimension is 8.\n"},
        {"ninth axis constant", 'k', SampleGrid(Axes(9, 1), SumOf), {}, {}, 1, "Call to csplinitnd with dim=9."},
        {"method 5", 'c', SampleGrid(Axes(2, 3), SumOf), {}, {}, 5, "invalid coefficient method (5). This argument mustbe in range [1,4]\n"},
        {"end code 5", 'l', SampleGrid(Axes(2, 3), SumOf), {1, 1, 1, 5}, {}, 1, " indicator be in range 1 to 4.\n\nPlease check the boundary conditions of axis 2.\n\n"},
        {"end code 0 cubic", 'c', SampleGrid(Axes(2, 3), SumOf), {0, 1, 1, 1}, {}, 1, "Please check the boundary conditions of axis 1.\n\n"},
        {"constant end 3", 'k', SampleGrid(Axes(2, 3), SumOf), {1, 1, 3, 1}, {}, 1, "Constant interpolation requires the boundary condition indicator be in range 1 to 2.\n\nPlease check the boundary conditions of axis 2.\n\n"},
        {"six real axes", 'c', SampleGrid(Axes(6, 2), SumOf), {}, {}, 1, "\n\nCall to zelsplinitnd with dim=6.\nMaximum dimension is 5 for cubic interpolation.\n"},
        {"fewer than two points", 'c', SampleGrid(Axes(2, 1), SumOf), {}, {}, 1, "Cubic interpolation requires at least 2 data points in each direction.\nPlease check axis 1.\n\n"},
        {"linear fewer than two", 'l', SampleGrid(Axes(3, 1), SumOf), {}, {}, 1, "Linear interpolation requires at least 2 data points in each direction.\nPlease check axis 1.\n\n"},
        {"ext mode 3", 'c', SampleGrid(Axes(2, 3), SumOf), {}, {2, 2, 2, 3}, 1, "Cubic interpolation requires the extrapolation mode indicator be in range 1 to 2.\n\nPlease check 'ext_mode' on axis 2.\n\n"},
        {"constant y'' with linear extrapolation", 'c', SampleGrid(Axes(2, 3), SumOf), {1, 1, 4, 1}, {2, 2, 1, 2}, 1, "Boundary condition 'constant y\"' is not compatible with 'linear extrapolation' mode.\n\nPlease select 'cubic extrapolation' on axis 2.\n\n"},
        {"cyclic ends differ", 'l', SampleGrid(Axes(2, 3), SumOf), {1, 1, 3, 1}, {}, 1, "For cyclic mode, the first and the last u values must be identical.\nCheck the values of u in direction 2\n"},
        {"decreasing then increasing", 'l', NDGrid{{{0, 2, 1}}, {1, 2, 3}}, {}, {}, 1, "Spline interpolation requires strictly monotonic x values.\nPlease check items 2 and 3 (resp. 2 and 1) of axis 1.\n\n"},
        {"equal axis values", 'c', NDGrid{{{0, 1}, {5, 5, 6}}, {1, 2, 3, 4, 5, 6}}, {}, {}, 1, "Please check items 1 and 2 (resp. 5 and 5) of axis 2.\n\n"},
        {"NaN in axis", 'k', NDGrid{{{0, 1, nan}}, {1, 2, 3}}, {}, {}, 1, "NaN or Inf found in axis data.\nPlease check item 3 of axis 1.\n\n"},
        {"Inf in table", 'c', NDGrid{{{0, 1}, {0, 1}}, {1, 2, inf, 4}}, {}, {}, 1, "NaN or Inf found in table data.\nPlease check item 3 of table array.\n\n"},
        // A grid with an axis of no points has no table to read.
        {"axis without points", 'k', NDGrid{{{0, 1}, {}}, {1, 2}}, {}, {}, 1, "Constant interpolation requires at least 1 data points in each direction.\nPlease check axis 2.\n\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedText().clear();
        int32_t h = -5;
        if (c.kind == 'c') h = Cubic(c.grid, c.ends, {}, c.modes, c.method);
        else if (c.kind == 'l') h = Linear(c.grid, c.ends);
        else h = Constant(c.grid, c.ends);
        EXPECT_EQ(h, -1);
        EXPECT_NE(Text().find(c.message), std::string::npos) << c.name << ": " << Text();
    }
    // None of the refusals left a record in use.
    NDGrid g = SampleGrid(Axes(1, 3), SumOf);
    EXPECT_EQ(Linear(g), 0);
    // Condition 4 with cubic extrapolation is accepted.
    NDGrid g2 = SampleGrid(Axes(2, 3), SumOf);
    EXPECT_EQ(Cubic(g2, {1, 1, 4, 4}, {}, {2, 2, 2, 2}), 1);
}

// The dimension checks of the common steps (below 1, above 8 after the
// kind's own checks).
TEST_F(NDStore, DimensionMustBePositive) {
    int32_t n = 0, disc = 0, points = 2, ends[2] = {1, 1};
    double ax[2] = {0, 1}, table[2] = {0, 1};
    double* axes[1] = {ax};
    EXPECT_EQ(lsplinitnd_(&n, &points, axes, table, ends, &disc), -1);
    EXPECT_NE(Text().find("\nThe dimension of splines must be strictly positive.\n"), std::string::npos);
}

// A 3-axis table whose middle axis has one point behaves as a 2-axis spline
// of the other two; derivatives along the middle axis are 0.
TEST_F(NDStore, SingletonAxesAreDropped) {
    auto f = [](const std::vector<double>& v) { return v[0] * v[0] + 3 * v[0] * v[2] - v[2]; };
    NDGrid g3 = SampleGrid({{0, 1, 2, 3}, {7}, {-1, 0, 2}}, f);
    NDGrid g2 = SampleGrid({{0, 1, 2, 3}, {-1, 0, 2}}, [&](const std::vector<double>& v) {
        return f({v[0], 7, v[1]});
    });
    for (char kind : {'c', 'l'}) {
        SCOPED_TRACE(kind);
        const int32_t h3 = kind == 'c' ? Cubic(g3) : Linear(g3);
        const int32_t h2 = kind == 'c' ? Cubic(g2) : Linear(g2);
        ASSERT_GE(h3, 0);
        EXPECT_EQ(NDSplineAt(h3)->m, 2);
        for (double x : {0.3, 2.5})
            for (double z : {-0.5, 1.5}) {
                EXPECT_EQ(Value(h3, {x, 123.0, z}), Value(h2, {x, z}));
                EXPECT_EQ(D1(h3, 2, {x, 123.0, z}), 0.0);
                EXPECT_EQ(D1(h3, 3, {x, 5.0, z}), D1(h2, 2, {x, z}));
                double all[3] = {-1, -1, -1};
                double in[3] = {x, 0.0, z};
                int32_t h = h3;
                ASSERT_EQ(splevalalld_(&h, in, all), 1);
                EXPECT_EQ(all[0], D1(h2, 1, {x, z}));
                EXPECT_EQ(all[1], 0.0);
                EXPECT_EQ(all[2], D1(h2, 2, {x, z}));
                double packed[6];
                ASSERT_EQ(splevalalld2_(&h, in, packed), 1);
                EXPECT_EQ(packed[2], D2(h2, 1, 2, {x, z}));   // (1,3)
                EXPECT_EQ(packed[1], 0.0);                    // (1,2)
                EXPECT_EQ(packed[3], 0.0);                    // (2,2)
                EXPECT_EQ(packed[4], 0.0);                    // (2,3)
            }
    }
}

// 8 axes of which 3 have one point build a 5-axis cubic spline; a multilinear
// function of the five is reproduced (its Hermite data are exact).
TEST_F(NDStore, EightAxesWithThreeSingletons) {
    NDGrid g = SampleGrid({{0, 1}, {5}, {0, 2}, {1, 3}, {9}, {-1, 1}, {0, 0.5}, {4}},
                          [](const std::vector<double>& v) {
                              return v[0] + 2 * v[2] - v[3] + v[5] * v[6] + v[0] * v[2] * v[3];
                          });
    const int32_t h = Cubic(g);
    ASSERT_GE(h, 0);
    EXPECT_EQ(NDSplineAt(h)->m, 5);
    const std::vector<double> x = {0.3, 1, 1.2, 2.5, 1, 0.25, 0.4, 1};
    EXPECT_NEAR(Value(h, x), 0.3 + 2.4 - 2.5 + 0.1 + 0.3 * 1.2 * 2.5, 1e-13);
    EXPECT_NEAR(D1(h, 4, x), -1 + 0.3 * 1.2, 1e-13);
    EXPECT_EQ(D1(h, 5, x), 0.0);
}

// The coefficient storage, 4^m doubles per grid point, is sized before it is
// allocated: a 5-axis grid of 19^5 points would need more than 2^31 of them.
TEST_F(NDStore, CubicStorageIsSizedFirst) {
    std::vector<std::vector<double>> axes(5);
    for (auto& a : axes)
        for (int k = 0; k < 19; ++k) a.push_back(k);
    NDGrid g;
    g.axes = axes;
    g.table.assign(19 * 19 * 19 * 19 * 19, 1.0);
    EXPECT_EQ(Cubic(g), -1);
    EXPECT_NE(Text().find("\n\nUnable to allocate memory for cubic spline.\n"), std::string::npos);
}

// An axis given in decreasing order gives the same surface as the same axis
// given increasing with the table reversed; end conditions and slopes refer
// to the low and high ends of the axis values, slopes are dy/dx.
TEST_F(NDStore, DecreasingAxes) {
    auto f = [](const std::vector<double>& v) { return std::sin(v[0]) + v[0] * v[1] * v[1]; };
    NDGrid up = SampleGrid({{0, 0.5, 1.5, 2}, {-1, 0, 1}}, f);
    NDGrid down = SampleGrid({{2, 1.5, 0.5, 0}, {1, 0, -1}}, f);
    const std::vector<int32_t> ends = {2, 1, 4, 1};
    const std::vector<double> slopes = {1.0, 0.0, 0.0, 0.0};
    for (int32_t method = 1; method <= 4; ++method) {
        const int32_t hu = Cubic(up, ends, slopes, {}, method);
        const int32_t hd = Cubic(down, ends, slopes, {}, method);
        for (double x : {-0.5, 0.2, 1.0, 2.7})
            for (double y : {-1.2, 0.3}) {
                EXPECT_EQ(Value(hu, {x, y}), Value(hd, {x, y})) << method;
                EXPECT_EQ(D1(hu, 1, {x, y}), D1(hd, 1, {x, y})) << method;
            }
        EXPECT_NEAR(D1(hd, 1, {0.0, 0.0}), 1.0, 1e-14);   // the given slope at the low end
    }
    const int32_t lu = Linear(up, {2, 1, 1, 2}), ld = Linear(down, {2, 1, 1, 2});
    for (double x : {-0.5, 0.7, 3.0}) EXPECT_EQ(Value(lu, {x, 1.4}), Value(ld, {x, 1.4}));
}

// One-axis multilinear and constant splines drop the points that do not
// change the function.
TEST_F(NDStore, Refinement) {
    NDGrid collinear{{{0, 1, 2, 3}}, {1, 3, 5, 7}};
    NDGrid bent{{{0, 1, 2, 3}}, {0, 1, 2, 5}};
    NDGrid steps{{{0, 1, 2, 3, 4, 5}}, {1, 1, 2, 2, 2, 3}};
    NDGrid cyclicSteps{{{0, 1, 2, 3, 4, 5}}, {1, 1, 1, 2, 2, 1}};
    const int32_t h1 = Linear(collinear), h2 = Linear(bent), h3 = Constant(steps),
                  h4 = Constant(cyclicSteps, {2, 2});
    EXPECT_EQ(NDSplineAt(h1)->axes[0], (std::vector<double>{0, 3}));
    EXPECT_EQ(NDSplineAt(h2)->axes[0], (std::vector<double>{0, 2, 3}));
    EXPECT_EQ(NDSplineAt(h3)->axes[0], (std::vector<double>{0, 2, 5}));
    EXPECT_EQ(NDSplineAt(h4)->axes[0], (std::vector<double>{0, 1, 3, 5}));
    EXPECT_EQ(NDSplineAt(h4)->table, (std::vector<double>{1, 1, 2, 1}));
    EXPECT_EQ(Value(h1, {1.5}), 4.0);
    EXPECT_EQ(Value(h3, {1.5}), 1.0);
    EXPECT_EQ(Value(h3, {4.5}), 2.0);
    EXPECT_EQ(Value(h4, {2.5}), 1.0);
}

// Bad handles and directions: every evaluation entry refuses with its own
// message and writes nothing.
TEST_F(NDStore, EvaluationRefusals) {
    NDGrid g = SampleGrid(Axes(2, 3), SumOf);
    int32_t h = Cubic(g);
    ASSERT_EQ(h, 0);
    int32_t bad = 3, k0 = 0, k1 = 1, k3 = 3;
    double x[2] = {0.5, 0.5}, out[3] = {-1, -1, -1};
    struct Case {
        int32_t r;
        const char* message;
    };
    const Case cases[] = {
        {spleval_(&bad, x, out), "Call to spleval with invalid index 3\n"},
        {splevald_(&bad, &k1, x, out), "Call to splevald with invalid index 3\n"},
        {splevald2_(&bad, &k1, &k1, x, out), "Call to splevald2 with invalid index 3\n"},
        {splevalalld_(&bad, x, out), "Call to splevalalld with invalid index 3\n"},
        {splevalalld2_(&bad, x, out), "Call to splevalalld2 with invalid index 3\n"},
        {splevali_(&bad, x, out), "Call to splevali with invalid index 3\n"},
        {splevalv_(&bad, &x[0], &x[1], out), "Call to splevalv with invalid index 3\n"},
        {splevalvd_(&bad, &k1, &x[0], &x[1], out), "Call to splevalvd with invalid index 3\n"},
        {splevalvd2_(&bad, &k1, &k1, &x[0], &x[1], out), "Call to splevalvd2 with invalid index 3\n"},
        {splevalvalld_(&bad, &x[0], &x[1], &out[0], &out[1]), "Call to splevalvalld with invalid index 3\n"},
        {splevalvalld2_(&bad, &x[0], &x[1], &out[0], &out[1], &out[2]), "Call to splevalvalld2 with invalid index 3\n"},
        {splevald_(&h, &k3, x, out), "Call to splevald with invalid direction 3\n"},
        {splevalvd_(&h, &k0, &x[0], &x[1], out), "Call to splevalvd with invalid direction 0\n"},
        {splevald2_(&h, &k0, &k1, x, out), "Call to splevald2 with invalid first direction : 0\n"},
        {splevald2_(&h, &k1, &k3, x, out), "Call to splevald2 with invalid second direction : 3\n"},
        {splevalvd2_(&h, &k3, &k1, &x[0], &x[1], out), "Call to splevalvd2 with invalid first direction : 3\n"},
        {splevalvd2_(&h, &k1, &k0, &x[0], &x[1], out), "Call to splevalvd2 with invalid second direction : 0\n"},
        {splevali_(&h, x, out), "Call to splevali with spline of dimension greater than 1.\n"},
        {splsetpt_(&h, &k0, x), "Call to splsetpt for cubic spline.\n"},
        {splxtime_(&h, &k3, &k1), "Call to splxtime with invalid axis index 3\n"},
        {splextrapol_(&bad, x), "Call to splextrapol with invalid index 3\n"},
        {splreorder_(&bad, &k0), "Call to splreorder with invalid index 3\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.r, 0) << c.message;
        EXPECT_NE(Text().find(std::string("\n\n") + c.message), std::string::npos) << c.message;
    }
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(out[2], -1);
    NDGrid g1 = SampleGrid(Axes(1, 3), SumOf);
    int32_t h1 = Cubic(g1);
    EXPECT_EQ(splevali_(&h1, x, out), 0);
    EXPECT_NE(Text().find("\n\nCall to splevali for cubic spline.\n"), std::string::npos);
}

// getndrank_ and the packed triangle positions, by hand.
TEST_F(NDStore, RankAndPackedPositions) {
    const int32_t points[3] = {4, 3, 5}, index[3] = {2, 1, 3};
    EXPECT_EQ(getndrank_(index, points, 3), 2 + 4 * (1 + 3 * 3));
    // n = 3: (0,0) (0,1) (0,2) (1,1) (1,2) (2,2)
    const int32_t expect[3][3] = {{0, 1, 2}, {-1, 3, 4}, {-1, -1, 5}};
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) EXPECT_EQ(halfsizeoffset(i, j, 3), expect[i][j]);
}

// splsetpt_ overwrites one table value (also the cumulative integrals follow);
// splreorder_ permutes the internal axes without changing any value.
TEST_F(NDStore, SetPointAndReorder) {
    NDGrid g1{{{0, 1, 2, 4}}, {0, 1, 0, 3}};
    int32_t h = Linear(g1);
    EXPECT_EQ(Integral(h, 2.0), 1.0);
    int32_t idx = 1;
    double v = 3.0;
    EXPECT_EQ(splsetpt_(&h, &idx, &v), 1);
    EXPECT_EQ(Value(h, {0.5}), 1.5);
    EXPECT_EQ(Integral(h, 2.0), 3.0);   // two triangles of height 3 and width 1

    NDGrid g = SampleGrid({{0, 1, 2.5}, {0, 1, 2, 3}, {-1, 1}}, [](const std::vector<double>& x) {
        return x[0] * x[0] * x[1] + std::cos(x[1]) * x[2] + x[2];
    });
    for (char kind : {'c', 'l'}) {
        int32_t hs = kind == 'c' ? Cubic(g, {1, 1, 2, 1, 4, 4}, {0, 0, 0.5, 0, 0, 0}, {1, 2, 2, 2, 2, 2}, 2)
                                 : Linear(g);
        const std::vector<std::vector<double>> pts = {{0.3, 0.2, -0.5}, {2.0, 2.7, 0.9}, {-1.0, 1.5, 0.0}};
        std::vector<double> before, dbefore;
        for (const auto& p : pts) {
            before.push_back(Value(hs, p));
            dbefore.push_back(D2(hs, 1, 2, p));
        }
        int32_t order[3] = {2, 0, 1};
        ASSERT_EQ(splreorder_(&hs, order), 1);
        for (size_t i = 0; i < pts.size(); ++i) {
            // The same surface, summed in another order.
            EXPECT_NEAR(Value(hs, pts[i]), before[i], 1e-13) << kind;
            EXPECT_NEAR(D2(hs, 1, 2, pts[i]), dbefore[i], 1e-13) << kind;
        }
        int32_t twice[3] = {0, 0, 1};
        EXPECT_EQ(splreorder_(&hs, twice), 0);
    }
}

// Null arguments are refused with -1 or 0, never followed; the end slopes
// may be left out when no end takes a given slope.
TEST_F(NDStore, NullArguments) {
    NDGrid g = SampleGrid(Axes(2, 3), SumOf);
    int32_t n = 2, method = 1, disc = 0, ends[4] = {1, 1, 4, 4}, modes[4] = {2, 2, 2, 2};
    auto pts = g.Points();
    auto ax = g.AxisPtrs();
    EXPECT_EQ(zelsplinitnd_(&method, &n, pts.data(), ax.data(), g.table.data(), ends, nullptr, modes, &disc), 0);
    ends[1] = 2;
    EXPECT_EQ(zelsplinitnd_(&method, &n, pts.data(), ax.data(), g.table.data(), ends, nullptr, modes, &disc), -1);
    EXPECT_EQ(lsplinitnd_(&n, pts.data(), ax.data(), nullptr, ends, &disc), -1);
    ax[1] = nullptr;
    EXPECT_EQ(csplinitnd_(&n, pts.data(), ax.data(), g.table.data(), ends, &disc), -1);
    EXPECT_NE(Text().find("\n\nCall to zelsplinitnd with a null argument.\n"), std::string::npos);
    EXPECT_NE(Text().find("\n\nCall to csplinitnd with a null argument.\n"), std::string::npos);
    int32_t h = 0;
    double x[2] = {0, 0};
    EXPECT_EQ(spleval_(&h, x, nullptr), 0);
    EXPECT_EQ(spleval_(nullptr, x, x), 0);
    EXPECT_EQ(splevalv_(&h, &x[0], nullptr, &x[1]), 0);
}

// Grids whose point count does not fit the table's index range are refused
// before the table is read; splsetpt_ refuses indices outside the grid.
TEST_F(NDStore, OversizedGridsAndIndices) {
    int32_t n = 2, disc = 0, points[2] = {70000, 70000}, ends[4] = {1, 1, 1, 1};
    std::vector<double> ax(70000);
    for (int i = 0; i < 70000; ++i) ax[i] = i;
    double* axes[2] = {ax.data(), ax.data()};
    double table[1] = {0};
    EXPECT_EQ(lsplinitnd_(&n, points, axes, table, ends, &disc), -1);
    EXPECT_NE(Text().find("\n\nUnable to allocate memory space for spline.\n"), std::string::npos);

    NDGrid g = SampleGrid(Axes(2, 3), SumOf);
    int32_t h = Linear(g);
    int32_t idx[2] = {1, 3};
    double v = 1.0;
    EXPECT_EQ(splsetpt_(&h, idx, &v), 0);
    idx[1] = 2;
    EXPECT_EQ(splsetpt_(&h, idx, &v), 1);
    EXPECT_EQ(Value(h, {1.0, 2.5}), 1.0);   // grid point (1, 2) is (1, 2.5)
}

// A constant spline of a single point, even with a cyclic end, is that value
// everywhere (a period of zero length folds nothing).
TEST_F(NDStore, SinglePointConstant) {
    NDGrid g{{{2.0}}, {7.5}};
    const int32_t h = Constant(g, {2, 2});
    ASSERT_GE(h, 0);
    for (double x : {-3.0, 2.0, 1e300}) EXPECT_EQ(Value(h, {x}), 7.5);
    EXPECT_EQ(Integral(h, 4.0), 30.0);
}

// The integral's value at 0 follows the end behaviour of the evaluation:
// condition 4 extrapolates linearly like condition 1.
TEST_F(NDStore, IntegralBelowTheGridWithCondition4) {
    NDGrid g{{{1, 2}}, {1, 2}};
    const int32_t h4 = Linear(g, {4, 4}), h2 = Linear(g, {2, 2});
    EXPECT_EQ(Integral(h4, 1.0), 0.5);   // the line y = x from 0 to 1
    EXPECT_EQ(Integral(h4, 0.5), 0.125);
    EXPECT_EQ(Integral(h2, 1.0), 1.0);   // the value 1 held from 0 to 1
}

// Without a current system splines are created and evaluated all the same
// (nothing can be locked, and the table waits for an explicit release).
TEST_F(NDStore, WithoutCurrentSystem) {
    SetGlobalSystem(nullptr);
    NDGrid g{{{0, 1, 2}}, {0, 2, 3}};
    const int32_t h = Linear(g, {1, 1}, 1);
    ASSERT_EQ(h, 0);
    EXPECT_EQ(Value(h, {1.5}), 2.5);
    FreeAllNDSplines();
    EXPECT_EQ(NDSplineAt(0), nullptr);
    SetGlobalSystem(sys_);
}

// Cubic N-dimensional splines: the four slope methods with their end
// conditions, and the construction of the patches over the grid.
#include <cmath>
#include <vector>

#include "tables/spline_cubic.h"
#include "test_ndspline_fixture.h"

namespace {

// Slopes of one line by the given method (stride 1), with given end slopes
// preset where the condition is 2.
std::vector<double> LineSlopes(int method, const std::vector<double>& x, const std::vector<double>& y,
                               int lo, int hi, double slo = 0.0, double shi = 0.0) {
    const int p = static_cast<int>(x.size());
    std::vector<double> yp(p, -777.0);
    if (lo == 2) yp[0] = slo;
    if (hi == 2) yp[p - 1] = shi;
    NDLineWork w(p);
    switch (method) {
        case 1: SplineCub(x.data(), y.data(), yp.data(), p, 1, lo, hi, w); break;
        case 2: Akimaderiv(x.data(), y.data(), yp.data(), p, 1, lo, hi, w); break;
        case 3: ConstrainedCubicderiv(x.data(), y.data(), yp.data(), p, 1, lo, hi); break;
        default: MonotonicityPreservingderiv(x.data(), y.data(), yp.data(), p, 1, lo, hi); break;
    }
    return yp;
}

}  // namespace

using NDCubic = NDSplineTest;

// Natural ends through (0,0), (1,1), (2,0): slopes 1.5, 0, -1.5 (solving
// 2y0'+y1' = 3, y0'+4y1'+y2' = 0, y1'+2y2' = -3 by hand).
TEST_F(NDCubic, NaturalSlopesByHand) {
    const auto yp = LineSlopes(1, {0, 1, 2}, {0, 1, 0}, 1, 1);
    EXPECT_DOUBLE_EQ(yp[0], 1.5);
    EXPECT_DOUBLE_EQ(yp[1], 0.0);
    EXPECT_DOUBLE_EQ(yp[2], -1.5);
}

// Two points and no slope given: every method gives both ends the secant.
TEST_F(NDCubic, TwoPointsGiveTheSecant) {
    for (int method = 1; method <= 4; ++method)
        for (int end : {1, 3, 4}) {
            const std::vector<double> y = {2.0, end == 3 ? 2.0 : 5.0};
            const auto yp = LineSlopes(method, {1.0, 3.0}, y, end, end);
            const double secant = (y[1] - y[0]) / 2.0;
            EXPECT_DOUBLE_EQ(yp[0], secant) << method << " " << end;
            EXPECT_DOUBLE_EQ(yp[1], secant) << method << " " << end;
        }
    // With the lower slope given, method 1 solves the upper end's equation:
    // natural y1' = (3 m - y0')/2, constant second derivative y1' = 2 m - y0'.
    EXPECT_DOUBLE_EQ(LineSlopes(1, {0, 1}, {0, 1}, 2, 1, 0.0)[1], 1.5);
    EXPECT_DOUBLE_EQ(LineSlopes(1, {0, 1}, {0, 1}, 2, 4, 0.0)[1], 2.0);
    EXPECT_DOUBLE_EQ(LineSlopes(3, {0, 1}, {0, 1}, 1, 2, 0.0, 0.0)[0], 1.5);
}

// Exact end slopes (condition 2) reproduce a cubic; condition 4 at both ends
// reproduces any quadratic (its end intervals have a constant second
// derivative).  Uneven grid; derivatives of the polynomials by hand.
TEST_F(NDCubic, Method1ReproducesPolynomials) {
    const std::vector<double> x = {-1.0, -0.3, 0.4, 2.0, 2.5, 4.0};
    auto cubic = [](double t) { return t * t * t - 2 * t * t + 0.5 * t + 1; };
    auto dcubic = [](double t) { return 3 * t * t - 4 * t + 0.5; };
    auto quad = [](double t) { return 3 * t * t - t + 2; };
    auto dquad = [](double t) { return 6 * t - 1; };
    std::vector<double> yc, yq;
    for (double t : x) {
        yc.push_back(cubic(t));
        yq.push_back(quad(t));
    }
    const auto pc = LineSlopes(1, x, yc, 2, 2, dcubic(x.front()), dcubic(x.back()));
    const auto pq = LineSlopes(1, x, yq, 4, 4);
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(pc[i], dcubic(x[i]), 1e-12);
        EXPECT_NEAR(pq[i], dquad(x[i]), 1e-12);
    }
    // And through the spline: values between the grid points.
    NDGrid g{{x}, yc};
    const int32_t h = Cubic(g, {2, 2}, {dcubic(-1.0), dcubic(4.0)});
    ASSERT_GE(h, 0);
    for (double t : {-0.9, 0.0, 1.1, 2.2, 3.99}) {
        EXPECT_NEAR(Value(h, {t}), cubic(t), 1e-12);
        EXPECT_NEAR(D1(h, 1, {t}), dcubic(t), 1e-11);
    }
    NDGrid gq{{x}, yq};
    const int32_t hq = Cubic(gq, {4, 4});
    for (double t : {-0.7, 1.3, 3.7}) EXPECT_NEAR(Value(hq, {t}), quad(t), 1e-12);
}

// Akima's slopes on a parabola sampled evenly are its exact derivatives,
// interior and ends alike (the ghost points lie on the same parabola): with
// m_i = 2i+1 the rule gives (2(2i-1) + 2(2i+1))/4 = 2i.  A given lower slope
// fits the ghost through the given slope instead, with the same result.
TEST_F(NDCubic, AkimaOnAParabola) {
    const std::vector<double> x = {0, 1, 2, 3, 4, 5};
    std::vector<double> y;
    for (double t : x) y.push_back(t * t);
    const auto yp = LineSlopes(2, x, y, 1, 1);
    const auto yg = LineSlopes(2, x, y, 2, 1, 0.0);
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(yp[i], 2 * x[i], 1e-12);
        EXPECT_NEAR(yg[i], 2 * x[i], 1e-12);
    }
}

// Akima's rule falls back to the mean of the two secants when both weights
// vanish (straight pieces on both sides of a corner).
TEST_F(NDCubic, AkimaFlatWeights) {
    const auto yp = LineSlopes(2, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 3, 3, 3}, 1, 1);
    EXPECT_DOUBLE_EQ(yp[1], 1.0);
    EXPECT_DOUBLE_EQ(yp[3], 0.5);
    EXPECT_DOUBLE_EQ(yp[5], 0.0);
}

// Method 4 keeps monotone data monotone and gives local extrema slope 0;
// method 3 gives a flat segment slope 0 at both its ends.
TEST_F(NDCubic, ShapePreservingMethods) {
    const std::vector<double> x = {0, 1, 1.5, 3, 4, 6};
    NDGrid g{{x}, {0, 0.1, 2.0, 2.1, 5.0, 5.05}};
    const int32_t h = Cubic(g, {1, 1}, {}, {}, 4);
    ASSERT_GE(h, 0);
    double prev = Value(h, {0.0});
    for (double t = 0.01; t <= 6.0; t += 0.01) {
        const double v = Value(h, {t});
        EXPECT_GE(v, prev - 1e-14) << t;
        prev = v;
    }
    const auto ext = LineSlopes(4, {0, 1, 2, 3}, {0, 2, 1, 3}, 1, 1);
    EXPECT_EQ(ext[1], 0.0);
    EXPECT_EQ(ext[2], 0.0);
    const auto flat = LineSlopes(3, {0, 1, 2, 3, 4}, {0, 1, 1, 2, 4}, 1, 1);
    EXPECT_EQ(flat[1], 0.0);
    EXPECT_EQ(flat[2], 0.0);
    // Interior harmonic mean: secants 1 and 2 give 2*1*2/3.
    EXPECT_DOUBLE_EQ(LineSlopes(3, {0, 1, 2}, {0, 1, 3}, 1, 1)[1], 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(LineSlopes(3, {0, 1, 2}, {0, 1, 3}, 1, 1)[0], (3.0 - 4.0 / 3.0) / 2.0);
}

// A cyclic axis gives equal slopes at its first and last points under every
// method, and method 1 solves the periodic system: on samples of sin over a
// full period the slopes approach cos.
TEST_F(NDCubic, CyclicSlopes) {
    const double pi = std::acos(-1.0);
    std::vector<double> x, y;
    for (int i = 0; i <= 16; ++i) {
        x.push_back(2 * pi * i / 16 + (i % 3 == 1 && i < 16 ? 0.05 : 0.0));
        y.push_back(std::sin(x.back()));
    }
    y.back() = y.front();
    for (int method = 1; method <= 4; ++method) {
        const auto yp = LineSlopes(method, x, y, 3, 3);
        EXPECT_EQ(yp.front(), yp.back()) << method;
    }
    const auto yp = LineSlopes(1, x, y, 3, 3);
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(yp[i], std::cos(x[i]), 2e-3);
    // Three points, the smallest periodic system.
    const auto small = LineSlopes(1, {0, 1, 3}, {1, 2, 1}, 3, 3);
    // Equations (b0=1, b1=1/2, c0=1, c1=-1/4): 3 y0' + 1.5 y1' = 2.25,
    // 1.5 y0' + 3 y1' = 2.25, so both slopes are 0.5.
    EXPECT_NEAR(small[0], 0.5, 1e-15);
    EXPECT_NEAR(small[1], 0.5, 1e-15);
    EXPECT_EQ(small[2], small[0]);
}

// u = x*y on a 2-axis grid with natural ends: reproduced inside the grid,
// mixed derivative 1.
TEST_F(NDCubic, ProductSurface) {
    NDGrid g = SampleGrid({{0, 1, 2.5, 3}, {-1, 0, 0.5, 2, 4}},
                          [](const std::vector<double>& v) { return v[0] * v[1]; });
    const int32_t h = Cubic(g);
    ASSERT_GE(h, 0);
    for (double x : {0.2, 1.7, 2.9})
        for (double y : {-0.5, 0.25, 3.3}) {
            EXPECT_NEAR(Value(h, {x, y}), x * y, 1e-13);
            EXPECT_NEAR(D2(h, 1, 2, {x, y}), 1.0, 1e-12);
            EXPECT_NEAR(D1(h, 2, {x, y}), x, 1e-12);
        }
}

// A 2-axis natural spline equals natural 1-D splines applied one axis after
// the other (the 1-D splines here are the independent second-derivative form
// of the 1-D cubic spline family).
TEST_F(NDCubic, TwoAxesEqualSequentialSplines) {
    const std::vector<double> xs = {0, 0.7, 1.5, 2.0, 3.1}, ys = {-1, 0, 1.2, 2.0};
    NDGrid g = SampleGrid({xs, ys}, [](const std::vector<double>& v) {
        return std::sin(v[0]) * std::exp(0.3 * v[1]) + v[1] * v[1];
    });
    const int32_t h = Cubic(g);
    ASSERT_GE(h, 0);
    const int32_t nx = static_cast<int32_t>(xs.size()), ny = static_cast<int32_t>(ys.size());
    const int32_t natural = 1, noExtrapolation = 2;
    const double zero = 0.0;
    for (double x : {0.3, 1.0, 2.8})
        for (double y : {-0.6, 0.5, 1.9}) {
            std::vector<double> column;
            for (int j = 0; j < ny; ++j) {
                std::vector<double> row(g.table.begin() + j * nx, g.table.begin() + (j + 1) * nx);
                const int32_t r = splinit_(&nx, xs.data(), row.data(), &natural, &zero, &natural, &zero,
                                           &noExtrapolation, &noExtrapolation);
                column.push_back(getspl_(&r, &x));
            }
            const int32_t c = splinit_(&ny, ys.data(), column.data(), &natural, &zero, &natural, &zero,
                                       &noExtrapolation, &noExtrapolation);
            EXPECT_NEAR(Value(h, {x, y}), getspl_(&c, &y), 1e-12) << x << " " << y;
        }
    FreeAllCubicSplines();
}

// Every method builds a surface through the grid values (3 axes, cyclic
// middle axis, given slopes on the last).
TEST_F(NDCubic, EveryMethodInterpolatesTheGrid) {
    NDGrid g = SampleGrid({{0, 1, 2, 4}, {0, 1, 2, 3, 4}, {0, 0.5, 2}}, [](const std::vector<double>& v) {
        return std::cos(1.5707963267948966 * v[1]) + v[0] * v[2] - 0.2 * v[0] * v[0];
    });
    for (int32_t method = 1; method <= 4; ++method) {
        const int32_t h = Cubic(g, {1, 4, 3, 3, 2, 2}, {0, 0, 0, 0, 0.0, 0.0}, {}, method);
        ASSERT_GE(h, 0) << method;
        for (double x : {0.0, 1.0, 4.0})
            for (double z : {0.0, 0.5, 2.0})
                EXPECT_NEAR(Value(h, {x, 2.0, z}), x * z - 0.2 * x * x - 1.0, 1e-12) << method;
        // Periodic in the cyclic axis.
        EXPECT_NEAR(Value(h, {1.3, 0.4, 0.7}), Value(h, {1.3, 4.4, 0.7}), 1e-12);
    }
}

namespace {

// Natural 1-D splines applied one axis after the other, first axis first:
// the reference for the tensor-product natural spline.
double SequentialNatural(const NDGrid& g, const std::vector<double>& x) {
    std::vector<double> values = g.table;
    const int32_t natural = 1, noExtrapolation = 2;
    const double zero = 0.0;
    for (size_t a = 0; a < g.axes.size(); ++a) {
        const int32_t p = static_cast<int32_t>(g.axes[a].size());
        std::vector<double> reduced;
        for (size_t line = 0; line < values.size() / p; ++line) {
            std::vector<double> y(p);
            for (int i = 0; i < p; ++i) y[i] = values[line * p + i];
            const int32_t h = splinit_(&p, g.axes[a].data(), y.data(), &natural, &zero, &natural, &zero,
                                       &noExtrapolation, &noExtrapolation);
            reduced.push_back(getspl_(&h, &x[a]));
        }
        values = reduced;
    }
    FreeAllCubicSplines();
    return values[0];
}

}  // namespace

// The mixed derivatives of three, four and five axes: a natural spline of 3
// to 5 axes equals natural 1-D splines applied one axis after the other.
TEST_F(NDCubic, HigherDimensionsEqualSequentialSplines) {
    const std::vector<std::vector<double>> axes = {
        {0, 0.4, 1.5, 2}, {-1, 0, 2}, {0, 1, 1.5, 3}, {0, 0.5, 1}, {1, 2, 4}};
    for (size_t dim = 3; dim <= 5; ++dim) {
        SCOPED_TRACE(dim);
        NDGrid g = SampleGrid(std::vector<std::vector<double>>(axes.begin(), axes.begin() + dim),
                              [](const std::vector<double>& v) {
                                  double s = 0.0, p = 1.0;
                                  for (size_t i = 0; i < v.size(); ++i) {
                                      s += std::sin(v[i] + i);
                                      p *= std::cos(0.7 * v[i]);
                                  }
                                  return s + 2.0 * p;
                              });
        const int32_t h = Cubic(g);
        ASSERT_GE(h, 0);
        const std::vector<double> pts[2] = {{0.3, -0.4, 1.2, 0.8, 3.1}, {1.7, 1.1, 2.6, 0.2, 1.4}};
        for (const auto& p : pts) {
            const std::vector<double> x(p.begin(), p.begin() + dim);
            EXPECT_NEAR(Value(h, x), SequentialNatural(g, x), 1e-12);
        }
    }
}

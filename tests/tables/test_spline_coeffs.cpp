// The one-axis cubic builders that fill a caller's arrays, and the two cell
// routines that work on a caller's table: against closed forms, small cases
// worked by hand and the interpolation properties every cubic piece must have.
#include <cmath>
#include <limits>
#include <vector>

#include "tables/spline_cell.h"
#include "tables/spline_coeffs.h"
#include "test_spline_fixture.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Value and slope of the power-form piece c at distance d from its start.
double Piece(const double* c, double d) { return c[0] + d * (c[1] + d * (c[2] + d * c[3])); }
double PieceSlope(const double* c, double d) { return c[1] + d * (2.0 * c[2] + 3.0 * d * c[3]); }

using SplineCoeffs = SplineRun;

TEST_F(SplineCoeffs, SecondDerivativeFormMatchesClosedForms) {
    // A cubic with its end slopes given is reproduced: M_i = p''(x_i) = 12 x - 2
    // for p = 2x^3 - x^2 + 3x - 1.
    {
        const std::vector<double> x{-1.0, -0.3, 0.4, 1.5, 2.0};
        std::vector<double> y, M(x.size());
        for (double v : x) y.push_back(((2.0 * v - 1.0) * v + 3.0) * v - 1.0);
        auto dp = [](double v) { return (6.0 * v - 2.0) * v + 3.0; };
        const double slopes[2] = {dp(x.front()), dp(x.back())};
        ASSERT_EQ(CubicSplineCoeffs(5, x.data(), y.data(), 2, 2, slopes, M.data()), 0);
        for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(M[i], 12.0 * x[i] - 2.0, 1e-12) << i;
    }
    // Natural ends through (0, 0), (1, 1), (2, 0): 4 M_1 = 6 (-1 - 1), M_1 = -3.
    {
        const double x[] = {0.0, 1.0, 2.0}, y[] = {0.0, 1.0, 0.0};
        double M[3];
        ASSERT_EQ(CubicSplineCoeffs(3, x, y, 1, 1, nullptr, M), 0);
        EXPECT_DOUBLE_EQ(M[0], 0.0);
        EXPECT_DOUBLE_EQ(M[1], -3.0);
        EXPECT_DOUBLE_EQ(M[2], 0.0);
    }
    // Constant second derivative over the end intervals reproduces a parabola
    // (M = 2 everywhere for x^2 - 3x), alone or beside a given slope.
    {
        const std::vector<double> x{0.0, 0.5, 1.7, 2.0, 3.5};
        std::vector<double> y, M(x.size());
        for (double v : x) y.push_back(v * v - 3.0 * v);
        ASSERT_EQ(CubicSplineCoeffs(5, x.data(), y.data(), 4, 4, nullptr, M.data()), 0);
        for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(M[i], 2.0, 1e-12) << i;
        const double slopes[2] = {0.0, 2.0 * 3.5 - 3.0};
        ASSERT_EQ(CubicSplineCoeffs(5, x.data(), y.data(), 4, 2, slopes, M.data()), 0);
        for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(M[i], 2.0, 1e-12) << i;
    }
}

TEST_F(SplineCoeffs, CyclicEndsSolveThePeriodicSystem) {
    // Worked by hand: x = 0..3, y = 0, 1, -1, 0 (secants 1, -2, 1); the three
    // periodic equations M_{i-1} + 4 M_i + M_{i+1} = 6 (m_i - m_{i-1}) give
    // M = 0, -6, 6 and M_3 = M_0.
    {
        const double x[] = {0.0, 1.0, 2.0, 3.0}, y[] = {0.0, 1.0, -1.0, 0.0};
        double M[4];
        ASSERT_EQ(CubicSplineCoeffs(4, x, y, 3, 3, nullptr, M), 0);
        const double expected[] = {0.0, -6.0, 6.0, 0.0};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(M[i], expected[i], 1e-12) << i;
    }
    // A period of sin on a uniform grid: sin is an eigenvector of the periodic
    // system, so M_i = 6 (cos h - 1) / (h^2 (cos h + 2)) sin x_i exactly.
    {
        const int n = 13;
        const double h = 2.0 * M_PI / (n - 1);
        std::vector<double> x(n), y(n), M(n);
        for (int i = 0; i < n; ++i) {
            x[i] = i * h;
            y[i] = std::sin(x[i]);
        }
        y[n - 1] = y[0];
        ASSERT_EQ(CubicSplineCoeffs(n, x.data(), y.data(), 3, 3, nullptr, M.data()), 0);
        const double k = 6.0 * (std::cos(h) - 1.0) / (h * h * (std::cos(h) + 2.0));
        for (int i = 0; i < n; ++i) EXPECT_NEAR(M[i], k * std::sin(x[i]), 1e-12) << i;
        EXPECT_EQ(M[n - 1], M[0]);
    }
}

TEST_F(SplineCoeffs, SlopeMethodsGivePowerCoefficientsOfEachInterval) {
    // Akima on a uniform grid reproduces a parabola: both weights are equal,
    // so y'_i is the mean of the neighbouring secants, p'(x_i), and the end
    // ghosts lie on the same parabola.  Coefficients: p(x_i), p'(x_i), 1.5, 0.
    {
        const int n = 6;
        std::vector<double> x(n), y(n), c(4 * (n - 1));
        for (int i = 0; i < n; ++i) {
            x[i] = -1.0 + 0.5 * i;
            y[i] = 1.5 * x[i] * x[i] - x[i] + 2.0;
        }
        ASSERT_EQ(Akima1DCoeffs(n, x.data(), y.data(), 2, 1, 1, nullptr, c.data()), 0);
        for (int i = 0; i < n - 1; ++i) {
            EXPECT_NEAR(c[4 * i], y[i], 1e-14) << i;
            EXPECT_NEAR(c[4 * i + 1], 3.0 * x[i] - 1.0, 1e-13) << i;
            EXPECT_NEAR(c[4 * i + 2], 1.5, 1e-12) << i;
            EXPECT_NEAR(c[4 * i + 3], 0.0, 1e-12) << i;
        }
    }
    // Constrained, worked by hand on (0, 0), (1, 1), (2, 3): secants 1 and 2,
    // y'_1 = 2*1*2/3 = 4/3, y'_0 = (3 - 4/3)/2 = 5/6, y'_2 = (6 - 4/3)/2 = 7/3.
    {
        const double x[] = {0.0, 1.0, 2.0}, y[] = {0.0, 1.0, 3.0};
        double c[8];
        ASSERT_EQ(Akima1DCoeffs(3, x, y, 3, 1, 1, nullptr, c), 0);
        const double expected[8] = {0.0, 5.0 / 6.0, 0.0, 1.0 / 6.0, 1.0, 4.0 / 3.0, 1.0, -1.0 / 3.0};
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(c[k], expected[k], 1e-15) << k;
    }
    // A flat segment (constrained) and a local extremum (monotone) get slope 0.
    {
        const double x[] = {0.0, 1.0, 2.0, 3.0}, y[] = {0.0, 1.0, 1.0, 2.0};
        double c[12];
        ASSERT_EQ(Akima1DCoeffs(4, x, y, 3, 1, 1, nullptr, c), 0);
        EXPECT_EQ(c[5], 0.0);
        EXPECT_EQ(c[9], 0.0);
        const double ye[] = {0.0, 2.0, 1.0, 1.5};
        ASSERT_EQ(Akima1DCoeffs(4, x, ye, 4, 1, 1, nullptr, c), 0);
        EXPECT_EQ(c[5], 0.0);
    }
}

TEST_F(SplineCoeffs, PiecesInterpolateJoinSmoothlyAndKeepGivenOrPeriodicSlopes) {
    // Every method, uneven data: each piece ends on the next point with the
    // next piece's starting slope (a C1 Hermite interpolant); given end slopes
    // stay; a cyclic line has equal end slopes.  Monotone data stays monotone
    // under method 4 (sampled inside every piece).
    const std::vector<double> x{0.0, 0.4, 1.0, 1.3, 2.5, 3.0, 4.2};
    const std::vector<double> y{1.0, 1.2, 2.6, 2.65, 4.0, 7.5, 1.0};
    const std::vector<double> mono{0.0, 0.1, 0.9, 0.95, 3.0, 3.0, 5.0};
    const int n = static_cast<int>(x.size());
    const double given[2] = {-2.0, 0.75};
    struct Case {
        int method, lo, hi;
        const std::vector<double>* data;
    } cases[] = {{2, 1, 1, &y}, {2, 2, 2, &y}, {2, 4, 1, &y}, {2, 3, 3, &y}, {3, 1, 2, &y}, {3, 3, 3, &y},
                 {4, 1, 1, &y}, {4, 2, 4, &y}, {4, 3, 3, &y}, {4, 1, 1, &mono}, {4, 4, 4, &mono}};
    for (const Case& k : cases) {
        std::vector<double> v = *k.data;
        if (k.lo == 3) v.back() = v.front();
        std::vector<double> c(4 * (n - 1));
        ASSERT_EQ(Akima1DCoeffs(n, x.data(), v.data(), k.method, k.lo, k.hi, given, c.data()), 0);
        const double* last = &c[4 * (n - 2)];
        const double hl = x[n - 1] - x[n - 2];
        for (int i = 0; i + 1 < n; ++i) {
            const double* p = &c[4 * i];
            const double h = x[i + 1] - x[i];
            EXPECT_DOUBLE_EQ(p[0], v[i]);
            EXPECT_NEAR(Piece(p, h), v[i + 1], 1e-12) << "method " << k.method << ", piece " << i;
            if (i + 2 < n) {
                EXPECT_NEAR(PieceSlope(p, h), c[4 * (i + 1) + 1], 1e-11) << "piece " << i;
            }
            if (k.data == &mono) {
                for (int s = 1; s <= 20; ++s)
                    EXPECT_LE(Piece(p, (s - 1) * h / 20), Piece(p, s * h / 20) + 1e-15) << "piece " << i;
            }
        }
        if (k.lo == 2) {
            EXPECT_EQ(c[1], given[0]);
        }
        if (k.hi == 2) {
            EXPECT_NEAR(PieceSlope(last, hl), given[1], 1e-12);
        }
        if (k.lo == 3) {
            EXPECT_NEAR(PieceSlope(last, hl), c[1], 1e-12) << "method " << k.method;
        }
    }
}

TEST_F(SplineCoeffs, RefusedInputLeavesTheOutputAndSaysWhy) {
    const double x[] = {0.0, 1.0, 2.0, 3.0}, y[] = {0.0, 1.0, 4.0, 9.0};
    const double down[] = {0.0, 1.0, 1.0, 3.0}, bad[] = {0.0, kNaN, 4.0, 9.0};
    const double slopes[2] = {0.0, kNaN};
    struct Case {
        int n;
        const double *x, *y;
        int lo, hi;
        const double* slopes;
    } cases[] = {
        {1, x, y, 1, 1, nullptr},        // one point
        {4, down, y, 1, 1, nullptr},     // abscissas not strictly increasing
        {4, x, bad, 1, 1, nullptr},      // a value that is no number
        {4, x, y, 0, 1, nullptr},        // unknown end condition
        {4, x, y, 1, 5, nullptr},
        {4, x, y, 3, 1, nullptr},        // cyclic at one end only
        {4, x, y, 3, 3, nullptr},        // cyclic with different end values
        {4, x, y, 2, 1, nullptr},        // given slope missing
        {4, x, y, 1, 2, slopes},         // given slope not a number
    };
    for (const Case& k : cases) {
        std::vector<double> M(4, 42.0), c(12, 42.0);
        CapturedText().clear();
        EXPECT_EQ(CubicSplineCoeffs(k.n, k.x, k.y, k.lo, k.hi, k.slopes, M.data()), -1);
        EXPECT_EQ(Akima1DCoeffs(k.n, k.x, k.y, 2, k.lo, k.hi, k.slopes, c.data()), -1);
        EXPECT_EQ(M, std::vector<double>(4, 42.0));
        EXPECT_EQ(c, std::vector<double>(12, 42.0));
        EXPECT_NE(Text().find("CubicSplineCoeffs: "), std::string::npos) << Text();
        EXPECT_NE(Text().find("Akima1DCoeffs: "), std::string::npos) << Text();
    }
    // The second-derivative form is not one of the slope methods.
    std::vector<double> c(12, 42.0);
    for (int method : {1, 5}) EXPECT_EQ(Akima1DCoeffs(4, x, y, method, 1, 1, nullptr, c.data()), -1);
    EXPECT_EQ(c, std::vector<double>(12, 42.0));
}

TEST(SplineCell, CornersComeFirstAxisFastest) {
    // u(i, j, k) = i + 10 j + 100 k on a 3 x 4 x 2 grid (strides 1, 3, 12).
    std::vector<double> u(24);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 3; ++i) u[i + 3 * j + 12 * k] = i + 10 * j + 100 * k;
    const int32_t strides[] = {1, 3, 12}, cell[] = {1, 2, 0};
    double corners[8];
    const int32_t m3 = 3;
    fill_array_(u.data(), strides, cell, &m3, corners);
    const double expected[8] = {21, 22, 31, 32, 121, 122, 131, 132};
    for (int q = 0; q < 8; ++q) EXPECT_EQ(corners[q], expected[q]) << q;
    // One axis: the pair along it; none: the value at the intervals.
    const int32_t m1 = 1, m0 = 0, second[] = {2};
    fill_array_(u.data() + 3, strides, second, &m1, corners);
    EXPECT_EQ(corners[0], 12.0);
    EXPECT_EQ(corners[1], 20.0);   // next row: i = 0, j = 2
    fill_array_(u.data() + 7, strides, cell, &m0, corners);
    EXPECT_EQ(corners[0], 21.0);
}

TEST(SplineCell, IntervalCheckKeepsAHoldingIntervalAndOtherwiseSearches) {
    const double xs[] = {0.0, 1.0, 2.0, 4.0};
    const int32_t n = 4;
    struct Case {
        double x;
        int32_t held, interval, searched;
    } cases[] = {
        {0.5, 0, 0, 0},   {1.0, 1, 1, 0},   {-3.0, -1, -1, 0}, {4.0, 3, 3, 0},  {9.0, 3, 3, 0},
        {1.5, 0, 1, 1},   {3.9, 3, 2, 1},   {0.2, 2, 0, 1},    {-0.1, 0, -1, 1}, {5.0, -1, 3, 1},
        // out-of-range stored intervals are corrected first; the corrected one
        // may then hold
        {-3.0, -7, -1, 0}, {7.0, 12, 3, 0}, {1.0, -5, 1, 1},  {0.5, 12, 0, 1},
        {kNaN, 1, 0, 1},
    };
    for (const Case& c : cases) {
        int32_t r = c.held;
        EXPECT_EQ(checkint2_(&c.x, xs, &n, &r), c.searched) << "x = " << c.x << ", held " << c.held;
        EXPECT_EQ(r, c.interval) << "x = " << c.x << ", held " << c.held;
    }
}

}  // namespace

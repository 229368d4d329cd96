// Numerical utilities: cubic solver, grids, divided differences, Akima
// wrapper, spline root and maximum.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_utils.h"

namespace {

using tpftest::TpfTest;

TEST(TpfCardano, ExactRootsOfFactoredCubics) {
    // Coefficients of (x - r1)(x - r2)(x - r3) expanded by hand.
    const struct { double a0, a1, a2, a3, r1, r2, r3; } cases[] = {
        {0, 2, -3, 1, 0, 1, 2},      // x^3 - 3x^2 + 2x: depressed q exactly 0
        {-6, 11, -6, 1, 1, 2, 3},    // x^3 - 6x^2 + 11x - 6: q exactly 0
        {-1, 3, -3, 1, 1, 1, 1},     // (x - 1)^3: p = q = 0
        {-4, 9, -6, 1, 1, 1, 4},     // (x - 1)^2 (x - 4): D = 0, q < 0
    };
    for (const auto& c : cases) {
        double r1 = 0, r2 = 0, r3 = 0;
        polynom_3rd_order_solve_cardano(c.a0, c.a1, c.a2, c.a3, &r1, &r2, &r3);
        EXPECT_EQ(r1, c.r1);
        EXPECT_EQ(r2, c.r2);
        EXPECT_EQ(r3, c.r3);
    }
}

TEST(TpfCardano, SingleRealRootAndTrigonometricBranch) {
    double r1 = 0, r2 = 0, r3 = 0;
    polynom_3rd_order_solve_cardano(1, 1, 0, 1, &r1, &r2, &r3);  // x^3 + x + 1
    // Real root of x^3 + x + 1 (mpmath, 20 digits): -0.68232780382801932737.
    EXPECT_NEAR(r1, -0.68232780382801932737, 4e-16);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(r2, r3);
    EXPECT_NEAR(r1 * r1 * r1 + r1 + 1.0, 0.0, 1e-15);

    polynom_3rd_order_solve_cardano(-8, 14, -7, 1, &r1, &r2, &r3);  // (x-1)(x-2)(x-4)
    const double eps = std::numeric_limits<double>::epsilon();
    EXPECT_NEAR(r1, 1.0, 8 * eps);
    EXPECT_NEAR(r2, 2.0, 8 * eps);
    EXPECT_NEAR(r3, 4.0, 16 * eps);
    // Scaled coefficients give the same roots, ascending.
    polynom_3rd_order_solve_cardano(16, -28, 14, -2, &r1, &r2, &r3);
    EXPECT_LE(r1, r2);
    EXPECT_LE(r2, r3);
    EXPECT_NEAR(r3, 4.0, 16 * eps);
}

TEST(TpfGrids, QuadraticAndLogarithmic) {
    std::vector<double> g(400);
    polynom_2nd_order_create_range(400, 300.0, 200.0, g.data());
    EXPECT_EQ(g[0], 300.0);
    EXPECT_EQ(g[399], 200.0);
    EXPECT_EQ(g[1], 299.99937186324206);  // 300 - 100/399^2
    double one = -1;
    polynom_2nd_order_create_range(1, 300.0, 200.0, &one);
    EXPECT_EQ(one, 300.0);

    double l[3];
    linear_log_create_range(3, 1.0, 100.0, l);
    EXPECT_EQ(l[0], 1.0);
    EXPECT_NEAR(l[1], 10.0, 1e-13);
    EXPECT_NEAR(l[2], 100.0, 1e-12);
    linear_log_create_range(1, 5.0, 100.0, &one);
    EXPECT_EQ(one, 5.0);
}

TEST(TpfExtrapolation, DividedDifferences) {
    const double x[] = {0.0, 1.0, 2.0}, y[] = {0.0, 1.0, 4.0};  // y = x^2
    double out = -1;
    polynom_extrapolation(1, x + 1, y + 1, 7.0, &out);
    EXPECT_EQ(out, 1.0);  // one point: its value
    polynom_extrapolation(2, x + 1, y + 1, 3.0, &out);
    EXPECT_EQ(out, 7.0);  // the line through (1, 1) and (2, 4)
    polynom_extrapolation(3, x, y, 3.0, &out);
    EXPECT_EQ(out, 9.0);
    const double same[] = {1.0, 1.0}, ys[] = {2.0, 5.0};
    polynom_extrapolation(2, same, ys, 3.0, &out);
    EXPECT_EQ(out, 2.0);  // equal abscissae: that difference is 0
    polynom_extrapolation(0, x, y, 3.0, &out);
    EXPECT_EQ(out, 0.0);
    // More than 20 points: a line through 25 points stays a line.
    std::vector<double> xs(25), yl(25);
    for (int i = 0; i < 25; ++i) {
        xs[i] = i;
        yl[i] = 3.0 * i - 2.0;
    }
    polynom_extrapolation(25, xs.data(), yl.data(), 30.0, &out);
    EXPECT_NEAR(out, 88.0, 1e-9);
}

TEST(TpfMemory, CachesAndDomains) {
    TPF_MEMORY_SAVE* m = tpf_create_TPF_MEMORY_SAVE_instance(10);
    EXPECT_EQ(m->last_x, 0.0);
    EXPECT_EQ(m->last_y, 0.0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m->values[i], 0.0);
    tpf_reset_memory(m);
    EXPECT_EQ(m->values, nullptr);
    tpf_reset_memory(m);
    std::free(m);
    TPF_VALIDITY_DOMAIN* d = tpf_create_TPF_VALIDITY_DOMAIN_instance();
    EXPECT_EQ(d->t_min, -1.0);
    EXPECT_EQ(d->rho_max, -1.0);
    std::free(d);
}

TEST_F(TpfTest, AkimaWrapperReportsAFailedSpline) {
    const double x[] = {1.0, 3.0, 2.0}, y[] = {1.0, 2.0, 3.0};
    EXPECT_LT(zel_init_Akima_cubic_spline(3, x, y, "(vapor) test"), 0);
    const std::string err = zeltest::ErrText();
    EXPECT_NE(err.find("\nError when building '(vapor) test' cubic spline!\n"), std::string::npos);
}

TEST_F(TpfTest, SplineRootAndMaximum) {
    std::vector<double> x(31), y(31), hump(31), up(31);
    for (int i = 0; i < 31; ++i) {
        x[i] = 3.0 - 0.1 * i;  // decreasing abscissae
        y[i] = x[i] * x[i] - 2.0;
        hump[i] = -(x[i] - 1.5) * (x[i] - 1.5);
        up[i] = x[i] * x[i] + 1.0;
    }
    int32_t hy = zel_init_Akima_cubic_spline(31, x.data(), y.data(), "y");
    int32_t hh = zel_init_Akima_cubic_spline(31, x.data(), hump.data(), "hump");
    int32_t hu = zel_init_Akima_cubic_spline(31, x.data(), up.data(), "up");
    ASSERT_GE(hy, 0);
    double r = 1.0;
    EXPECT_EQ(find_abscissa_of_spline_zero(&hy, &r), 0);
    EXPECT_NEAR(r, std::sqrt(2.0), 1e-4);  // root of x^2 - 2
    double m = 1.0;
    EXPECT_EQ(find_abscissa_of_spline_maximum(&hh, &m), 0);
    EXPECT_NEAR(m, 1.5, 1e-6);
    // No zero (x^2 + 1 > 0, flat linear ends) and no interior extremum of a
    // rising line's slope: 1 and the start left as it was.
    double s = 1.0;
    EXPECT_EQ(find_abscissa_of_spline_zero(&hu, &s), 1);
    EXPECT_EQ(s, 1.0);
    double line[31];
    for (int i = 0; i < 31; ++i) line[i] = 2.0 * x[i];
    int32_t hl = zel_init_Akima_cubic_spline(31, x.data(), line, "line");
    s = 1.3;
    EXPECT_EQ(find_abscissa_of_spline_maximum(&hl, &s), 1);
    EXPECT_EQ(s, 1.3);
}

}  // namespace

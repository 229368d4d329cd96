// Helpers of inverter submodels: the characteristic initialisers, the
// energy of a switching event, the space-vector sector projection and the
// range wrapping.  Expected values are worked by hand from the geometry of
// the hexagon and from the definition of the wrapping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "common/test_system.h"
#include "submodels/electric/esc_api.h"

namespace {

class Helpers : public ::testing::Test {
protected:
    void SetUp() override { zeltest::OpenSystem(&sys, 4, true); }
    void TearDown() override { zeltest::CloseSystem(&sys); }
    ZELSystem* sys = nullptr;
};

TEST_F(Helpers, CubicInterpolationForcesTheLinearModeToOne) {
    int32_t interp = 2, linMode = 2, disc = 2, cubMode = 1, h = -7;
    EXPECT_EQ(ESCInitCondR_("0.01+1e-4*temp", &interp, &linMode, &disc, &cubMode, &h), 1);
    EXPECT_EQ(linMode, 1);
    EXPECT_GE(h, 0);
    // Linear interpolation leaves the caller's mode alone.
    interp = 1;
    linMode = 2;
    EXPECT_EQ(ESCInitCondV_("0.8-2e-3*temp", &interp, &linMode, &disc, &cubMode, &h), 1);
    EXPECT_EQ(linMode, 2);
    EXPECT_EQ(zeltest::AllText(), "");
}

TEST_F(Helpers, InitialiserFailureGivesHandleMinusOne) {
    int32_t interp = 1, linMode = 1, disc = 1, cubMode = 1, h = 5;
    // "x" is not one of the switching-energy inputs u, i, temp, nor a file.
    EXPECT_EQ(ESCInitSwLoss_("2*x", &interp, &linMode, &disc, &cubMode, &h), 0);
    EXPECT_EQ(h, -1);
    const std::string tail = "\nError in strinitu initialization.\n";
    const std::string err = zeltest::ErrText();
    ASSERT_GE(err.size(), tail.size());
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail);
    EXPECT_GT(err.size(), tail.size());  // the object's own message comes first
    // A missing option: no object, the same answer.
    zeltest::ClearText();
    h = 5;
    EXPECT_EQ(ESCInitCondV_("temp", nullptr, &linMode, &disc, &cubMode, &h), 0);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(zeltest::ErrText(), tail);
}

TEST_F(Helpers, SwitchingEnergy) {
    // Mode 1: 0.01 J * |-600|/300 * |-50|/100 = 0.01 J.
    int32_t mode = 1, h = -1;
    double Eref = 0.01, i = -50, iref = 100, u = -600, uref = 300, temp = 25, E = -1;
    EXPECT_EQ(ESCSwLoss_(&mode, &Eref, &i, &iref, &u, &uref, &temp, &h, &E), 1);
    EXPECT_DOUBLE_EQ(E, 0.01);

    // Mode 2: the characteristic at (|u|, |i|, temp): 1e-5 * 600 + 1e-4 * 50 + 1e-6 * 25.
    int32_t interp = 1, linMode = 1, disc = 1, cubMode = 1;
    ASSERT_EQ(ESCInitSwLoss_("1e-5*u+1e-4*i+1e-6*temp", &interp, &linMode, &disc, &cubMode, &h), 1);
    mode = 2;
    EXPECT_EQ(ESCSwLoss_(&mode, &Eref, &i, &iref, &u, &uref, &temp, &h, &E), 1);
    EXPECT_NEAR(E, 0.011025, 1e-15);

    // A bad handle: the evaluator's messages, result 0, E untouched.
    int32_t bad = 4242;
    E = -1;
    EXPECT_EQ(ESCSwLoss_(&mode, &Eref, &i, &iref, &u, &uref, &temp, &bad, &E), 0);
    EXPECT_EQ(E, -1);
    EXPECT_NE(zeltest::ErrText().find("Call to streval with an invalid index 4242\n"), std::string::npos);
}

TEST(VectorProjection, SectorsAndComponents) {
    const double s = std::sqrt(3.0);
    const double c45 = std::cos(std::numbers::pi / 4);
    struct Case {
        double x, y, c1, c2;
        int32_t sector;
    } cases[] = {
        {1, 0, 1, 0, 1},
        {0, 1, 1 / s, 1 / s, 3},
        {-1, 0, 0, 1, 6},
        {0, -1, 1 / s, 1 / s, 9},
        {c45, c45, 0.298858, 0.816497, 2},
        {s, 1, 2 / s, 2 / s, 1},     // 30 degrees: the lower sector
        {1, -s, 0, 2, 10},           // 300 degrees
        {-s, 1, 2 / s, 2 / s, 5},    // 150 degrees = e2 + e3 scaled
        {s, -1, 2 / s, 2 / s, 11},   // 330 degrees = e0 + e5 scaled
        {-1, -s, 2, 0, 8},           // 240 degrees: on e4
        {0.0, 0.0, 0, 0, 0},
        {-0.0, -0.0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        double x = c.x, y = c.y, c1 = -9, c2 = -9;
        int32_t sector = -9;
        vectorProjection_(&x, &y, &c1, &c2, &sector);
        EXPECT_EQ(sector, c.sector) << c.x << ", " << c.y;
        EXPECT_NEAR(c1, c.c1, 1e-6) << c.x << ", " << c.y;
        EXPECT_NEAR(c2, c.c2, 1e-6) << c.x << ", " << c.y;
    }
}

TEST(VectorProjection, ComponentsRebuildTheVector) {
    // (x, y) = c1 e(lower) + c2 e(upper) for every sector, at mid-sector angles.
    for (int k = 1; k <= 12; ++k) {
        const double a = (k - 0.5) * std::numbers::pi / 6;
        double x = 2 * std::cos(a), y = 2 * std::sin(a), c1, c2;
        int32_t sector;
        vectorProjection_(&x, &y, &c1, &c2, &sector);
        ASSERT_EQ(sector, k);
        const int hex = (k - 1) / 2;  // 60-degree sector 0..5
        const double e1 = hex * std::numbers::pi / 3, e2 = (hex + 1) * std::numbers::pi / 3;
        // c1 sits on the even hexagon vector, c2 on the odd one.
        const double ae = hex % 2 == 0 ? e1 : e2, ao = hex % 2 == 0 ? e2 : e1;
        EXPECT_NEAR(c1 * std::cos(ae) + c2 * std::cos(ao), x, 1e-12) << k;
        EXPECT_NEAR(c1 * std::sin(ae) + c2 * std::sin(ao), y, 1e-12) << k;
        EXPECT_GE(c1, 0.0);
        EXPECT_GE(c2, 0.0);
    }
}

TEST(ModuloEsc, WrapsIntoTheRange) {
    const double twoPi = 2 * std::numbers::pi;
    struct Case {
        double x, offset, lo, hi, expected;
    } cases[] = {
        {7, 0, 0, twoPi, 7 - twoPi},      // 0.716815
        {-1, 0, 0, twoPi, twoPi - 1},     // 5.283185
        {3, 0, -1, 1, 1},                 // hi kept
        {-3.5, 0, -1, 1, 0.5},
        {4, 0, 0, 2, 0},
        {5, 1, 3, 2, 5},                  // hi <= lo: x itself, without the offset
        {5, 1, 2, 2, 5},
        {1, 0.5, 10, 12, 11.5},
        // Far beyond a 32-bit period count: 3e10 periods of 1.
        {3e10 + 0.25, 0, 0, 1, 0.25},
        // A range far from 0: the periods to it are counted, not stepped.
        {0.5, 0, 1e9, 1e9 + 1, 1e9 + 0.5},
        {-0.5, 0, -1e9 - 1, -1e9, -1e9 - 0.5},
    };
    for (const Case& c : cases) {
        double x = c.x, o = c.offset, lo = c.lo, hi = c.hi;
        EXPECT_NEAR(modulo_esc_(&x, &o, &lo, &hi), c.expected, 1e-12) << c.x << " " << c.lo << " " << c.hi;
    }
}

TEST(ModuloEsc, NonFiniteArgumentsGiveNotANumber) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, offset, lo, hi;
    } cases[] = {{inf, 0, 0, 1}, {-inf, 0, 0, 1}, {1, inf, 0, 1}, {std::nan(""), 0, 0, 1},
                 {1, 0, -inf, 1}, {1, 0, -1.5e308, 1.5e308}};
    for (const Case& c : cases) {
        double x = c.x, o = c.offset, lo = c.lo, hi = c.hi;
        EXPECT_TRUE(std::isnan(modulo_esc_(&x, &o, &lo, &hi))) << c.x << " " << c.offset << " " << c.lo;
    }
}

}  // namespace

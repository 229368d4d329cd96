// Convective exchange THGCV2/THGCV0 with constant and moist-air properties.
// Reference values are hand derivations (groups and mixed Nusselt number
// computed independently in Python from the textbook definitions); with
// moist air, the groups from the moist-air library's own entry points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/submodel_harness.h"
#include "properties/moist_air.h"
#include "submodels/thermal_signal/th_heat_api.h"

namespace {

// THGCV2 real parameters (given units): area mm2, cdim mm, theta deg, width
// mm, length mm, radius mm, p barA, RH %, rho, cp, mu cP, lambda, beta, h,
// v, RaTrans1, RaTrans2, ReTrans1, ReTrans2, gain.
const std::vector<double> kBase = {1e6, 1000, 90, 100, 200, 10, 1, 50, 1.2, 1000,
                                   0.018, 0.025, 1.0 / 300, 10, 2, 1e5, 1e6, 1e3, 1e4, 1};

// Closing text of a fatal stop for instance 1 of the named type, which the error tests match at
// the end of the captured text.
std::string Fatal(const char* type) {
    return "\nFatal error in " + std::string(type) + " instance 1.\nTerminating the program.\n";
}

// rp holds THGCV2's real parameters in given units, converted in place by the init call; ip
// carries the calculation type and fluid option, tp the four expression texts, and rs and is the
// instance store that init fills and the run reads. is starts at -9, so entries left untouched
// stay visible.
class ThgcvTest : public zeltest::SubmodelTest {
protected:
    // Must run before Run2, since it writes the area and length into rs from rp.
    void Init2(int32_t type, int32_t fluid = 2) {
        ip[0] = type;
        ip[1] = fluid;
        thgcv2in_(&inst, rp.data(), ip, tp, rs, is);
    }
    // THGCV0's list: the fluid temperature inserted as parameter 7, and the
    // velocity (15) before the imposed coefficient (16).
    static std::vector<double> Thgcv0List(std::vector<double> list, double tFluid) {
        // Inserting at index 6 moves the coefficient to 14 and the velocity to 15; the swap then
        // puts the velocity at 14 and the coefficient at 15.
        list.insert(list.begin() + 6, tFluid);
        std::swap(list[14], list[15]);
        return list;
    }
    void Init0(int32_t type, int32_t fluid, double tFluid) {
        // Built from the current rp, so edits made to rp before Init0 carry into THGCV0's list.
        rp0 = Thgcv0List(rp, tFluid);
        ip[0] = type;
        ip[1] = fluid;
        thgcv0in_(&inst, rp0.data(), ip, tp, rs, is);
    }
    void Run2(double wall, double fluid) {
        t1 = wall;
        t2 = fluid;
        // t1 is the wall (port 1) and t2 the fluid (port 2); dh1 returns h A (t2 - t1), so a
        // warmer wall gives a negative flow.
        thgcv2_(&inst, &dh1, &t1, &t2, &Re, &Pr, &Gr, &NuFree, &NuForced, &hconv, rp.data(), ip, tp, rs, is);
    }
    void SetTexts(std::vector<std::string> texts) {
        // texts_ owns the strings so the tp pointers stay valid for the calls; four texts are
        // needed, one per pointer.
        texts_ = std::move(texts);
        for (size_t i = 0; i < 4; ++i) tp[i] = texts_[i].data();
    }
    int32_t inst = 1;
    std::vector<double> rp = kBase, rp0;
    int32_t ip[2] = {};
    char* tp[4] = {};
    double rs[5] = {};
    int32_t is[5] = {-9, -9, -9, -9, -9};
    double dh1 = 0, t1 = 0, t2 = 0, Re = -1, Pr = -1, Gr = -1, NuFree = -1, NuForced = -1, hconv = -1;
    std::vector<std::string> texts_;
};

TEST_F(ThgcvTest, ImposedCoefficientIgnoresTheGainAndLeavesTheGroups) {
    // Gain 5 has no effect: dh1 = 10 W/m2/K * 1 m2 * (30 - 20) = 100, and Re, Pr and Gr keep their
    // -1 sentinels.
    rp[19] = 5;   // gain
    Init2(3);
    EXPECT_EQ(is[4], 0);
    Run2(20, 30);
    EXPECT_EQ(dh1, 10.0 * 1.0 * 10.0);   // h A (T2 - T1), A = 1e6 mm2 = 1 m2
    EXPECT_EQ(NuFree, 0.0);
    EXPECT_EQ(NuForced, 0.0);
    EXPECT_EQ(hconv, 10.0);
    EXPECT_EQ(Re, -1.0);
    EXPECT_EQ(Pr, -1.0);
    EXPECT_EQ(Gr, -1.0);
}

// The coefficient is THGCV0's parameter 16, after the velocity (2 here): read
// from 15 the heat flow would be 2 * 1 * 20 = 40.
TEST_F(ThgcvTest, ImposedCoefficientOfThgcv0UsesItsFluidTemperature) {
    // 10 * 1 m2 * (45 - 25) = 200 checks both the fluid temperature and that the coefficient comes
    // from position 16.
    Init0(3, 1, 45.0);   // moist air is not needed for an imposed coefficient
    double wall = 25, out = 0;
    thgcv0_(&inst, &out, &wall, &Re, &Pr, &Gr, &NuFree, &NuForced, &hconv, rp0.data(), ip, tp, rs, is);
    EXPECT_EQ(out, 200.0);
}

TEST_F(ThgcvTest, VerticalPlateWithConstantPropertiesMixesFreeAndForced) {
    Init2(1);
    // The area is 0.1 m * 0.2 m, and a 90 degree plate takes its length as the characteristic
    // length.
    EXPECT_DOUBLE_EQ(rs[0], 0.02);   // 0.1 m x 0.2 m
    EXPECT_DOUBLE_EQ(rs[1], 0.2);    // vertical: the length
    Run2(30, 20);
    // Pr = 1.8e-5 * 1000 / 0.025 = 0.72 and Re = 0.2 * 2 * 1.2 / 1.8e-5; dh1 = 14.48 * 0.02 * (20
    // - 30).
    EXPECT_NEAR(Pr, 0.72, 1e-15);
    EXPECT_NEAR(Re, 26666.666666666664, 1e-8);
    EXPECT_NEAR(Gr, 11622696.296296297, 1e-6);
    EXPECT_NEAR(NuFree, 29.728340965687426, 1e-11);    // Churchill-Chu, vertical
    EXPECT_NEAR(NuForced, 115.19161717028777, 1e-11);  // turbulent plate
    EXPECT_NEAR(hconv, 14.480984872412064, 1e-11);     // (NuFree^3 + NuForced^3)^(1/3) lambda / L
    EXPECT_NEAR(dh1, -2.8961969744824136, 1e-12);
}

TEST_F(ThgcvTest, EqualTemperaturesAndZeroVelocity) {
    Init2(1);
    // Equal temperatures make Gr and the flow zero; with the velocity at zero only free convection
    // remains, so hconv is NuFree * 0.025 / 0.2.
    Run2(25, 25);
    EXPECT_EQ(Gr, 0.0);
    EXPECT_EQ(dh1, 0.0);
    rp[14] = 0;   // velocity
    Run2(30, 20);
    EXPECT_EQ(Re, 0.0);
    EXPECT_EQ(NuForced, 0.0);
    EXPECT_NEAR(hconv, 29.728340965687426 * 0.025 / 0.2, 1e-12);
}

TEST_F(ThgcvTest, GeometryByCalculationType) {
    // The perimeter is 2 (0.1 + 0.2) = 0.6 m; 0 and 180 degrees take L = A / P, 45 degrees the
    // length, and all three plates store (A / P) / length in rs[3]. Type 4 gives 1 m2 and 1 m.
    struct Case { int32_t type; double theta, area, length, ratio; } cases[] = {
        // Horizontal plate: L = A / P = 0.02 / 0.6.
        {1, 0, 0.02, 0.02 / 0.6, (0.02 / 0.6) / 0.2},
        {1, 180, 0.02, 0.02 / 0.6, (0.02 / 0.6) / 0.2},
        {1, 45, 0.02, 0.2, (0.02 / 0.6) / 0.2},
        // Cylinder: A = 2 pi r l, L = 2 r.
        {2, 90, 2 * 3.141592653589793 * 0.01 * 0.2, 0.02, 0},
        {4, 90, 1.0, 1.0, 0},
    };
    for (const auto& c : cases) {
        rp = kBase;
        rp[2] = c.theta;
        // Reset each case so a value left from an earlier case cannot pass.
        rs[3] = 0;
        SetTexts({"1", "1", "1", "1"});
        Init2(c.type);
        EXPECT_NEAR(rs[0], c.area, 1e-15) << c.type << " " << c.theta;
        EXPECT_NEAR(rs[1], c.length, 1e-15) << c.type << " " << c.theta;
        EXPECT_NEAR(rs[3], c.ratio, 1e-15) << c.type << " " << c.theta;
    }
}

TEST_F(ThgcvTest, ConversionsInPlace) {
    // In place: 180 degrees becomes pi, 1e6 mm2 becomes 1 m2, mm become m, 1 barA becomes 1e5 Pa
    // and 0.018 cP becomes 1.8e-5 Pa s.
    rp[2] = 180;
    Init2(1);
    EXPECT_EQ(rp[2], 3.141592653589793);
    EXPECT_EQ(rp[0], 1.0);
    EXPECT_EQ(rp[1], 1.0);
    EXPECT_EQ(rp[3], 0.1);
    EXPECT_EQ(rp[6], 1e5);
    EXPECT_DOUBLE_EQ(rp[10], 1.8e-5);
}

TEST_F(ThgcvTest, UserExpressionsTakeTheirVariablesInOrderAndBlend) {
    // cdim 1000 mm = 1 m; rho 1, mu 1000 cP = 1 Pa s, cp 1, lambda 1: Pr = 1,
    // Re = L v rho / mu = 2, the midpoint of ReTrans 1..3.
    rp[8] = 1;
    rp[9] = 1;
    rp[10] = 1000;
    rp[11] = 1;
    rp[17] = 1;
    rp[18] = 3;
    SetTexts({"Pr*1e7 + cdim*1000 + theta*100 + tWall*10 + tFluid + Gr*0",
              "Pr*1e7 + cdim*1000 + theta*100 + tWall*10 + tFluid + Gr*0", "Re*100 + Pr*10 + cdim",
              "mu*1000 + mus*100"});
    Init2(4);
    Run2(30, 20);
    // With lambda 1, L 1 and A 1, hconv equals the mixed Nusselt number, and dh1 = nu * (20 - 30).
    const double free = 1e7 + 1e6 + 100 * 3.141592653589793 / 2 + 303.15 * 10 + 293.15;
    EXPECT_NEAR(NuFree, free, 1e-6);
    EXPECT_EQ(NuForced, (1210.0 + 1100.0) / 2);   // tanh blend at its midpoint
    const double nu = std::cbrt(NuFree * NuFree * NuFree + 1155.0 * 1155.0 * 1155.0);
    EXPECT_NEAR(hconv, nu, 1e-6);
    EXPECT_NEAR(dh1, -10 * nu, 1e-5);
}

// Equal Rayleigh bounds pass without any message; only the reverse order is fatal.
TEST_F(ThgcvTest, EqualTransitionBoundsAreAccepted) {
    rp[15] = rp[16] = 1e5;
    SetTexts({"1", "2", "3", "4"});
    Init2(4);
    EXPECT_EQ(Err(), "");
}

TEST_F(ThgcvTest, InvalidUserExpressionsAreNamed) {
    // Only the first and fourth texts are invalid; the check on the middle text shows no
    // forced-laminar message follows the free turbulent one.
    SetTexts({"Gr+", "1", "1", "Re*/2"});
    EXPECT_EQ(zeltest::FatalStatus([&] { Init2(4); }), 1);
    const std::string err = Err();
    EXPECT_NE(err.find("Invalid expression for the free Nusselt number in laminar flow\n"), std::string::npos);
    EXPECT_EQ(err.find("turbulent flow\nInvalid expression for the forced Nusselt number in laminar"), std::string::npos);
    const std::string tail = "Invalid expression for the forced Nusselt number in turbulent flow\n" + Fatal("THGCV2");
    ASSERT_GE(err.size(), tail.size());
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail);
}

// Same %.6e form the range messages use for the offending value.
std::string Value(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6e", v);
    return buf;
}

TEST_F(ThgcvTest, RangeMessagesWordForWord) {
    // type, fluid, THGCV0?, position (THGCV0 numbering when true), value,
    // text up to the value, fatal.
    struct Case { int32_t type, fluid; bool zero; int pos; double v; const char* head; bool fatal; } cases[] = {
        {3, 2, false, 0, 0.00001, "convective heat exchange area [mm**2]", false},
        {4, 2, false, 1, 2e6, "characteristic length of the heat exchange [mm]", false},
        {4, 2, false, 3, 1e9, "width [mm]", false},   // width is not tested for type 4
        {1, 2, false, 3, 0, "width [mm]", true},
        {2, 2, false, 4, 1e9, "length [mm]", true},
        {2, 2, false, 5, -1, "radius [mm]", false},
        {3, 2, true, 6, -274, "temperature of the fluid [degC]", true},
        {1, 1, false, 6, 0, "pressure (absolute) of the fluid [barA]", false},
        {1, 1, false, 7, 101, "moist air relative humidity (%) [null]", false},
        {1, 2, false, 8, -1, "density of the fluid [kg/m**3]", false},
        {1, 2, false, 9, -1, "specific heat of the fluid [J/kg/K]", false},
        {1, 2, false, 10, 2e9, "absolute viscosity of the fluid [cP]", false},
        {1, 2, false, 11, 2e9, "thermal conductivity of the fluid [W/m/degC]", false},
        {1, 2, false, 12, -1, "volumetric expansion coefficient at constant pressure of the fluid [1/K]", false},
        {3, 2, false, 13, -1, "imposed convective heat exchange coefficient [W/m**2/degC]", false},
        {3, 2, true, 15, -1, "convective heat exchange coefficient [W/m**2/degC]", false},
        {1, 2, false, 14, -1, "velocity of the fluid [m/s]", false},
        {4, 2, false, 15, -1, "laminar to turbulent transition for free convection: lower Rayleigh number [null]", false},
        {4, 2, false, 16, 2e16, "laminar to turbulent transition for free convection: upper Rayleigh number [null]", false},
        {4, 2, false, 17, -1, "laminar to turbulent transition for forced convection: lower Reynolds number [null]", false},
        {4, 2, false, 18, 2e9, "laminar to turbulent transition for forced convection: upper Reynolds number [null]", false},
        {2, 2, false, 19, -1, "gain on heat exchange [null]", false},
    };
    // Indexed by row, in step with cases, so both lists must keep the same order; row advances
    // before the skip so the skipped case keeps the alignment.
    const char* ranges[] = {"[0.0001 .. 1e+12]", "[0.0001 .. 1e+06]", "]0 .. 1e+09]", "]0 .. 1e+09]",
                            "]0 .. 1e+09]", "[0 .. 1e+09]", "[-273.1 .. 1e+05]", "[1e-06 .. 1e+08]",
                            "[0 .. 100]", "[0 .. 1e+09]", "[0 .. 1e+09]", "[0 .. 1e+09]", "[0 .. 1e+09]",
                            "[0 .. 1e+09]", "[0 .. 1e+09]", "[0 .. 1e+09]", "[0 .. 1e+09]", "[0 .. 1e+12]",
                            "[0 .. 1e+16]", "[0 .. 1e+06]", "[0 .. 1e+09]", "[0 .. 1e+30]"};
    int row = 0;
    for (const auto& c : cases) {
        const char* range = ranges[row++];
        if (c.type == 4 && c.pos == 3) continue;   // checked below: no message
        zeltest::ClearText();
        rp = kBase;
        SetTexts({"1", "1", "1", "1"});
        const std::string message = std::string(c.head) + " (value = " + Value(c.v) + ") is not in range " +
                                    range + "\n";
        int status;
        // For THGCV0 the position counts in its own list, so 6 is the fluid temperature and 15 the
        // coefficient.
        if (c.zero) {
            std::vector<double> base = Thgcv0List(kBase, 20.0);
            base[static_cast<size_t>(c.pos)] = c.v;
            rp0 = base;
            ip[0] = c.type;
            ip[1] = c.fluid;
            status = zeltest::FatalStatus([&] { thgcv0in_(&inst, rp0.data(), ip, tp, rs, is); });
        } else {
            rp[static_cast<size_t>(c.pos)] = c.v;
            status = zeltest::FatalStatus([&] { Init2(c.type, c.fluid); });
        }
        const char* type = c.zero ? "THGCV0" : "THGCV2";
        const std::string err = Err();
        // A fatal case must start with the range message and end with the fatal tail; other cases
        // expect status -999 and exactly the message plus a warning line.
        if (c.fatal) {
            EXPECT_EQ(status, 1) << c.head;
            EXPECT_EQ(err.substr(0, message.size()), message);
            const std::string tail = Fatal(type);
            ASSERT_GE(err.size(), tail.size());
            EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << c.head;
        } else {
            EXPECT_EQ(status, -999) << c.head;
            EXPECT_EQ(err, message + "\nWarning in " + type + " instance 1.\n");
        }
    }
    // Not tested for that type: silent.
    zeltest::ClearText();
    rp = kBase;
    // A width of 1e9 is outside its range but type 4 does not check it.
    rp[3] = 1e9;
    Init2(4);
    EXPECT_EQ(Err(), "");
}

TEST_F(ThgcvTest, ThetaOutsideZeroTo180IsFatalWithBothMessages) {
    // Two messages before the stop: a specific one with the angle in degrees, then the generic
    // range message quoting 2.000000e+02.
    rp[2] = 200;
    EXPECT_EQ(zeltest::FatalStatus([&] { Init2(1); }), 1);
    EXPECT_EQ(Err(),
              "\nError in THGCV2 instance 1: parameter theta (200.000000 degree) should be between 0 and 180 "
              "degrees.\n"
              "inclination angle with respect to horizontal (fluid is above port 1 if angle = 0) [degree] "
              "(value = 2.000000e+02) is not in range [0 .. 180]\n" +
                  Fatal("THGCV2"));
}

TEST_F(ThgcvTest, TransitionBoundsInTheWrongOrderAreFatal) {
    // Both wrong-ordered pairs are reported before one fatal stop.
    rp[15] = 2e6;   // RaTrans1 > RaTrans2
    rp[17] = 2e4;   // ReTrans1 > ReTrans2
    SetTexts({"1", "1", "1", "1"});
    EXPECT_EQ(zeltest::FatalStatus([&] { Init2(4); }), 1);
    EXPECT_EQ(Err(),
              "\nError in THGCV2 instance 1: parameter RaTrans1 (2000000.000000) should be inferior to parameter "
              "RaTrans2 (1000000.000000).\n"
              "\nError in THGCV2 instance 1: parameter ReTrans1 (20000.000000) should be inferior to parameter "
              "ReTrans2 (10000.000000).\n" +
                  Fatal("THGCV2"));
}

TEST_F(ThgcvTest, BadOptionsStop) {
    // Fluid option 3 and calculation type 5 are each fatal with their own message.
    EXPECT_EQ(zeltest::FatalStatus([&] { Init2(3, 3); }), 1);
    EXPECT_EQ(Err(), "\nfluid properties must be in range [1..2].\n" + Fatal("THGCV2"));
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { Init2(5, 2); }), 1);
    EXPECT_EQ(Err(), "\ncalculation type must be in range [1..4].\n" + Fatal("THGCV2"));
}

TEST_F(ThgcvTest, ZeroDivisorsAreRefusedWhereTheRunDividesByThem) {
    // Each would give an infinite or undefined Re, Gr or hconv.
    struct Case { int32_t type; int pos; const char* text; } cases[] = {
        {1, 10, "\nError in THGCV2 instance 1: parameter absolute viscosity of the fluid should not be zero.\n"},
        {4, 11, "\nError in THGCV2 instance 1: parameter thermal conductivity of the fluid should not be zero.\n"},
        {2, 5, "\nError in THGCV2 instance 1: parameter radius should not be zero.\n"},
        {4, 1, "\nError in THGCV2 instance 1: parameter characteristic length of the heat exchange should not be "
               "zero.\n"},
    };
    for (const auto& c : cases) {
        zeltest::ClearText();
        rp = kBase;
        // Each zero is fatal for a type whose run would divide by it; the text only has to occur
        // somewhere in the output.
        rp[static_cast<size_t>(c.pos)] = 0;
        SetTexts({"1", "1", "1", "1"});
        EXPECT_EQ(zeltest::FatalStatus([&] { Init2(c.type); }), 1);
        const std::string err = Err();
        EXPECT_NE(err.find(c.text), std::string::npos) << c.pos;
    }
    // Unused by the imposed coefficient: accepted.
    zeltest::ClearText();
    rp = kBase;
    // Type 3 uses neither viscosity nor conductivity, so zeros there pass in silence.
    rp[10] = rp[11] = 0;
    Init2(3);
    EXPECT_EQ(Err(), "");
}

// ---------------------------------------------------------------- moist air

// Moist-air properties as the library gives them at (p Pa, T degC, x).
struct Air {
    double rho, beta, cp, mu, lambda;
};
// rho, beta and cp come from a call taking kelvin, while mu and lambda come from one taking degC.
Air MoistAt(double p, double tC, double x) {
    Air a{};
    double T = tC + 273.15;
    th_ma_pxt_to_rhoalfa_(&p, &x, &T, &a.rho, &a.beta, &a.cp);
    th_ma_trans_(&p, &tC, &x, &a.mu, &a.lambda);
    return a;
}
// Only the absolute humidity is returned; h and flag are dropped.
double HumidityAt(double p, double tC, double rh) {
    double T = tC + 273.15, x, h;
    int32_t flag;
    th_ma_rh_to_ah_(&p, &T, &rh, &x, &h, &flag);
    return x;
}

TEST_F(ThgcvTest, MoistAirPlateTakesPropertiesAtTheFilmTemperature) {
    Init2(1, 1);   // 1 barA, 50 %
    EXPECT_EQ(Err(), "");
    Run2(30, 20);
    // Humidity at the fluid temperature, properties at the film temperature.
    const Air a = MoistAt(1e5, 25, HumidityAt(1e5, 20, 50));
    const double L = 0.2, v = 2;
    EXPECT_DOUBLE_EQ(Pr, a.mu * a.cp / a.lambda);
    EXPECT_NEAR(Pr, 0.71, 0.01);   // air tables at 25 degC
    EXPECT_DOUBLE_EQ(Re, L * v * a.rho / a.mu);
    EXPECT_DOUBLE_EQ(Gr, L * L * L * a.rho * a.rho * getgravity_() * a.beta * 10 / (a.mu * a.mu));
    const double nu = std::cbrt(NuFree * NuFree * NuFree + NuForced * NuForced * NuForced);
    EXPECT_DOUBLE_EQ(hconv, nu * a.lambda / L);
    EXPECT_DOUBLE_EQ(dh1, -hconv * 0.02 * 10);
}

TEST_F(ThgcvTest, MoistAirUserExpressionsSeeTheWallViscosity) {
    // Forced expressions of the wall viscosity only; properties at T2.
    SetTexts({"Pr", "Pr", "mus*1e6", "mus*1e6"});
    // Type 4 has L = 1 m, so Re = 1 * 2 * rho / mu, with fluid properties at 20 degC and the wall
    // viscosity at 60 degC.
    Init2(4, 1);
    Run2(60, 20);
    const double x = HumidityAt(1e5, 20, 50);
    const Air fluid = MoistAt(1e5, 20, x), wall = MoistAt(1e5, 60, x);
    EXPECT_DOUBLE_EQ(NuForced, wall.mu * 1e6);
    EXPECT_DOUBLE_EQ(NuFree, fluid.mu * fluid.cp / fluid.lambda);
    EXPECT_DOUBLE_EQ(Re, 1.0 * 2 * fluid.rho / fluid.mu);
}

TEST_F(ThgcvTest, OversaturatedPort2WarnsOnceAndTakesSaturatedAir) {
    // 80 % at 120 degC under 1 barA: the vapour pressure exceeds the total.
    rp[7] = 80;
    // 80 % at 120 degC under 1 barA is inconsistent; the first run, without printing, stays
    // silent.
    Init2(1, 1);
    SetPrinting(false);
    Run2(20, 120);
    EXPECT_EQ(Err(), "");
    const double first = Re;
    SetPrinting(true);
    SetTime(2.5);
    Run2(20, 120);
    const std::string block =
        "\nPort 2, inconsistent moist air definition at t = 2.500000 s: at temperature = 120.000 degC, relative "
        "humidity = 80.000 %, water vapour partial pressure is superior to the supplied moist air pressure "
        "(1.000 barA).\n\nWarning in THGCV2 instance 1.\n\nThis message will not be repeated\n";
    // The block is written once; a third run adds nothing, and is[4] records the warning.
    EXPECT_EQ(Err(), block);
    Run2(20, 120);
    EXPECT_EQ(Err(), block);
    EXPECT_EQ(is[4], 1);
    // Saturated air at the film temperature (70 degC), not fog of the
    // limit humidity: a gas density.
    double p = 1e5, Tf = 343.15, xs;
    th_ma_ahsat_(&p, &Tf, &xs);
    const Air a = MoistAt(1e5, 70, xs);
    EXPECT_DOUBLE_EQ(Re, 0.2 * 2 * a.rho / a.mu);
    EXPECT_EQ(Re, first);
    EXPECT_LT(a.rho, 1.2);
}

TEST_F(ThgcvTest, Thgcv0MoistAirTakesItsHumidityOnceAndRefusesAnInconsistentOne) {
    Init0(2, 1, 45.0);
    EXPECT_EQ(Err(), "");
    // rs[4] holds the humidity computed at init from 45 degC and 50 %; the run uses the film
    // temperature (25 + 45) / 2 = 35 degC, and out is positive because the fluid is warmer.
    EXPECT_DOUBLE_EQ(rs[4], HumidityAt(1e5, 45, 50));
    double wall = 25, out = 0;
    thgcv0_(&inst, &out, &wall, &Re, &Pr, &Gr, &NuFree, &NuForced, &hconv, rp0.data(), ip, tp, rs, is);
    const Air a = MoistAt(1e5, 35, rs[4]);
    EXPECT_DOUBLE_EQ(Re, 0.02 * 2 * a.rho / a.mu);   // cylinder: L = 2 r
    EXPECT_GT(out, 0.0);

    zeltest::ClearText();
    rp[7] = 80;
    // Unlike THGCV2's run-time warning, THGCV0's inconsistent humidity is fatal at init.
    EXPECT_EQ(zeltest::FatalStatus([&] { Init0(1, 1, 120.0); }), 1);
    EXPECT_EQ(Err(),
              "\nInconsistent moist air definition: at temperature = 120.000 degC, relative humidity = 80.000 %, "
              "water vapour partial pressure is superior to the supplied moist air pressure (1.000 barA).\n" +
                  Fatal("THGCV0"));
}

}  // namespace

// External-convection correlations and gravity.  Reference values computed
// independently in Python from the published correlation forms (Hilpert,
// Churchill-Chu, laminar/turbulent flat plate, rising plume 0.54/0.15 and
// stable layer 0.27).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/submodel_harness.h"
#include "submodels/thermal_signal/th_heat_api.h"

namespace {

constexpr double kPi = 3.141592653589793;

TEST(ExternalConvection, CylinderInCrossFlowPicksTheHilpertRow) {
    // Re just below 4 takes the row 0.989 Re^0.33, and Re = 4 takes the next row, so 4 belongs to
    // the upper row. 40000 checks the top row, 0.027 Re^0.805.
    struct Case { double re, nu; } cases[] = {
        {3.999999, 1.5627015859428577},   // 0.989 Re^0.33
        {4.0, 1.5535007728012171},        // 0.911 Re^0.385
        {40000.0, 136.7798292295355},     // 0.027 Re^0.805
    };
    for (auto c : cases) {
        double pr = 1.0, nu = 0;
        th_Nu_extconv_forced_cyl_(&pr, &c.re, &nu);
        EXPECT_NEAR(nu, c.nu, 1e-12 * c.nu) << c.re;
    }
    // Pr enters as Pr^(1/3).
    double pr = 8.0, re = 4.0, nu = 0;
    th_Nu_extconv_forced_cyl_(&pr, &re, &nu);
    EXPECT_NEAR(nu, 2 * 1.5535007728012171, 1e-12);
}

TEST(ExternalConvection, FlatPlateSidesAgreeAtTheSwitch) {
    // At Re = 15131.7 the laminar and turbulent values differ by under 1e-4 relative, so the
    // switch is nearly continuous. Re at the switch takes the turbulent form.
    double pr = 1.0, below = 15131.7 - 1e-9, at = 15131.7, nuBelow = 0, nuAt = 0;
    th_Nu_extconv_forced_plate_(&pr, &below, &nuBelow);
    th_Nu_extconv_forced_plate_(&pr, &at, &nuAt);
    EXPECT_NEAR(nuBelow, 81.67928747975218, 1e-9);   // laminar 0.664 Re^0.5
    EXPECT_NEAR(nuAt, 81.67928022451804, 1e-9);      // turbulent 0.037 Re^0.8
    EXPECT_LT(std::abs(nuBelow - nuAt) / nuAt, 1e-4);
}

TEST(ExternalConvection, InclinedPlateBranches) {
    // Each row fixes the inclination and which side is hotter. A wall hotter than the fluid uses U
    // facing up and S facing down; a colder wall uses S facing up. Equal temperatures take the
    // hot-wall branch.
    struct Case { double beta, tFluid, tWall, nu; const char* what; } cases[] = {
        {kPi / 2, 20, 30, 16.58597836810137, "hot wall, vertical: V(Ra)"},
        {0.0, 20, 30, 17.07629936490925, "hot wall, facing up: U(Ra)"},
        {0.5235987755982988, 30, 20, 13.825550915645263, "cold wall at pi/6: V(Ra sin beta)"},
        {0.0, 30, 20, 8.538149682454625, "cold wall, facing up: S(Ra)"},
        {0.0, 25, 25, 17.07629936490925, "equal temperatures: hot-wall branch"},
        {kPi, 20, 30, 8.538149682454625, "hot wall, facing down: S(Ra)"},
    };
    for (auto c : cases) {
        double pr = 0.72, ra = 1e6, r = 0.5, nu = 0;
        th_Nu_extconv_free_plate_(&pr, &ra, &c.beta, &c.tFluid, &c.tWall, &r, &nu);
        EXPECT_NEAR(nu, c.nu, 1e-12 * c.nu) << c.what;
    }
    // Just above horizontal the hot-wall blend starts from U(Ra r^3).
    double pr = 0.72, ra = 8e6, r = 0.5, beta = 1e-12, tf = 20, tw = 30, nu = 0;
    th_Nu_extconv_free_plate_(&pr, &ra, &beta, &tf, &tw, &r, &nu);
    EXPECT_NEAR(nu, 0.54 * std::pow(1e6, 0.25), 1e-9);
}

TEST(ExternalConvection, RisingPlumeSwitchesAtTheCrossing) {
    // At 3.6^12 the laminar and turbulent plume values coincide.
    double pr = 0.72, r = 1, beta = 0, tf = 20, tw = 30, below = 4738381.34 * 0.999, at = 4738381.34, nu = 0;
    th_Nu_extconv_free_plate_(&pr, &below, &beta, &tf, &tw, &r, &nu);
    EXPECT_NEAR(nu, 25.1879390788917, 1e-10);
    th_Nu_extconv_free_plate_(&pr, &at, &beta, &tf, &tw, &r, &nu);
    EXPECT_NEAR(nu, 25.194240002974677, 1e-10);
}

class InclinedPlateErrors : public zeltest::SubmodelTest {};

TEST_F(InclinedPlateErrors, AnglesOutsideZeroToPiStop) {
    struct Case { double beta; std::string text; } cases[] = {
        {-0.001, "\nAn inclination angle inferior to 0 (beta = -0.001000 rad) is not allowed for the calculation "
                 "of external free convection for a plate.\n"},
        {3.2, "\nAn inclination angle superior to PI (beta = 3.200000 rad) is not allowed for the calculation of "
              "external free convection for a plate.\n"},
    };
    for (auto& c : cases) {
        zeltest::ClearText();
        // nu starts at -7 so the check can show that a refused angle leaves it unwritten.
        double pr = 0.7, ra = 1e5, tf = 20, tw = 30, r = 1, nu = -7;
        EXPECT_EQ(zeltest::FatalStatus([&] { th_Nu_extconv_free_plate_(&pr, &ra, &c.beta, &tf, &tw, &r, &nu); }), 1);
        EXPECT_EQ(Err(), c.text);
        EXPECT_EQ(nu, -7);
    }
}

TEST(Gravity, DefaultsDerivedVectorsAndExplicitVectors) {
    // The default g is 9.80665, with the 2D vector (0, -g) and the 3D vector's last component at
    // -g.
    EXPECT_EQ(getgravity_(), 9.80665);
    double g2[2], g3[3];
    get2Dgravity_(g2);
    EXPECT_EQ(g2[0], 0.0);
    EXPECT_EQ(g2[1], -9.80665);
    get3Dgravity_(g3);
    EXPECT_EQ(g3[2], -9.80665);

    double g = 9.81;
    // Setting g to 9.81 changes the derived 3D vector to (0, 0, -9.81).
    setgravity_(&g);
    get3Dgravity_(g3);
    EXPECT_EQ(g3[0], 0.0);
    EXPECT_EQ(g3[1], 0.0);
    EXPECT_EQ(g3[2], -9.81);
    double set[3] = {1, 2, 3};
    // In mode 1 the 3D vector is derived from g, so the explicit vector is stored but not used
    // until mode 0 is selected.
    set3Dgravity_(set);
    get3Dgravity_(g3);
    EXPECT_EQ(g3[2], -9.81);   // mode 1: still derived
    int32_t mode = 0;
    set3DgravityMode_(&mode);
    get3Dgravity_(g3);
    EXPECT_EQ(g3[0], 1.0);
    EXPECT_EQ(g3[1], 2.0);
    EXPECT_EQ(g3[2], 3.0);
    double plane[2] = {4, 5};
    // The 2D vector follows the same rule: (4, 5) is used only once mode 0 is set.
    set2Dgravity_(plane);
    set2DgravityMode_(&mode);
    get2Dgravity_(g2);
    EXPECT_EQ(g2[1], 5.0);

    // Process-wide: put the defaults back for the other tests of this program.
    mode = 1;
    set2DgravityMode_(&mode);
    set3DgravityMode_(&mode);
    g = 9.80665;
    setgravity_(&g);
}

}  // namespace

// Finned-surface correlations and moist air against a cooled wall.  Expected
// values are closed forms written out here (power laws, the blends'
// midpoints, the balances of a saturated outlet).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/submodel_harness.h"
#include "properties/liquid_props.h"
#include "properties/moist_air.h"
#include "submodels/thermal_signal/th_heat_api.h"
#include "tables/strobj_api.h"

namespace {

class FinTest : public zeltest::SubmodelTest {
protected:
    // One call of the selector with the given geometry; G, lambda, mu, cp
    // of air-like values.
    int32_t Call(int32_t selector, double Re0, double Pr0 = 0.7) {
        Re = Re0;
        Pr = Pr0;
        return moist_wall_hconv_(&G, &lambda, &mu, &cp, &Dh, &hImposed, &NuImposed, &floor, coef, &selector,
                                 finType, geometry, tables, &ReUpper, &ReLower, &F, &Re, &Pr, &Nu, &j, &h, &once);
    }
    double G = 5, lambda = 0.026, mu = 1.8e-5, cp = 1006, Dh = 0.002, hImposed = 40, NuImposed = 12, floor = 0;
    double coef[3] = {0.1, 0.8, 0.4}, geometry[11] = {}, ReUpper = 3000, ReLower = 1000, F = 1.5;
    int32_t finType[2] = {0, 0}, tables[3] = {-1, -1, -1}, once = 0;
    double Re = 0, Pr = 0, Nu = -1, j = -1, h = -1;
};

TEST_F(FinTest, PowerLawSelectorIsNusseltBased) {
    Call(0, 1e4);
    const double nu = 0.1 * std::pow(1e4, 0.8) * std::pow(0.7, 0.4);
    EXPECT_NEAR(Nu, nu, 1e-12 * nu);
    EXPECT_NEAR(j, nu / (1e4 * std::cbrt(0.7)), 1e-15);
    EXPECT_NEAR(h, 1.5 * nu * 0.026 / 0.002, 1e-9);   // F scales h
    // A floor far above lifts the number to it (the smooth maximum).
    floor = 1e4;
    Call(0, 1e4);
    EXPECT_EQ(Nu, 1e4);
    // Imposed Nusselt number at Re = 0: j = 0.
    Call(5, 0);
    EXPECT_EQ(Nu, 12.0);
    EXPECT_EQ(j, 0.0);
    // Unknown selectors write nothing.
    Nu = j = h = -7;
    EXPECT_EQ(Call(8, 1e4), 0);
    EXPECT_EQ(Call(-1, 1e4), 0);
    EXPECT_EQ(Nu + j + h, -21.0);
}

TEST_F(FinTest, NegativeImposedCoefficientIsLimitedWithOneMessagePerFlag) {
    SetPrinting(true);
    hImposed = -3;
    EXPECT_EQ(Call(6, 500), 1);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(Nu, 0.0);
    EXPECT_EQ(j, 0.0);
    const std::string text = "\nImposed convective heat exchange coefficient is negative, its value is limited to 0.0";
    EXPECT_EQ(Err(), text);
    EXPECT_EQ(Call(6, 500), 0);
    EXPECT_EQ(Err(), text);
    // A positive coefficient: j = h Pr^(2/3) / (G cp).
    hImposed = 40;
    Call(6, 500);
    EXPECT_NEAR(j, 40 * std::pow(0.7, 2.0 / 3.0) / (5 * 1006), 1e-15);
    EXPECT_NEAR(Nu, 40 * 0.002 / 0.026, 1e-12);
}

TEST_F(FinTest, OffsetStripVariantThreeBlendsAtItsMidpoint) {
    // Fp 2 mm, strip 3 mm, delta 0.1 mm, Tp 5 mm: s = 1.9 mm, h' = 4.9 mm.
    geometry[0] = 0.002;
    geometry[1] = 0.003;
    geometry[3] = 0.0001;
    geometry[10] = 0.005;
    finType[0] = 2;
    finType[1] = 3;
    const double s = 0.0019, hp = 0.0049, l = 0.003, d = 0.0001;
    const double dh = 2 * s * hp / (s + hp);
    G = 1500 * mu / dh;   // Re = 1500
    Call(4, 0);
    EXPECT_NEAR(Dh, dh, 1e-15);
    EXPECT_NEAR(Re, 1500, 1e-9);
    const double jl = 0.483 * std::pow(1000, -0.536) * std::pow(l / dh, -0.162) * std::pow(s / hp, -0.184);
    const double jt = 0.242 * std::pow(2000, -0.368) * std::pow(l / dh, -0.322) * std::pow(d / dh, 0.089);
    EXPECT_NEAR(j, 0.5 * (jl + jt), 1e-12);
    EXPECT_NEAR(h, j * G * cp / std::pow(0.7, 2.0 / 3.0), 1e-9);
    // An unlisted family gives nothing.
    finType[0] = 9;
    Call(4, 0);
    EXPECT_EQ(j + Nu + h, 0.0);
}

// Family 4 reads fin position 1 as a switch truncated to an integer: 1.7
// is 1 (0.38), -1.2 is -1 (0.22); a NaN or a value beyond any integer is no
// known switch and gives nothing, like 2.
TEST_F(FinTest, FamilyFourSwitchIsTruncatedAndRangeSafe) {
    finType[0] = 4;
    finType[1] = 10;
    geometry[1] = 0.003;
    geometry[2] = 0.006;
    const double re = G * Dh / mu;
    struct Case { double sw, a; } cases[] = {
        {1.7, 0.38}, {-1.2, 0.22}, {2.0, 0.0}, {std::nan(""), 0.0}, {1e300, 0.0}, {-1e300, 0.0},
    };
    for (const Case& c : cases) {
        geometry[0] = c.sw;
        Call(4, 0);
        EXPECT_NEAR(j, c.a * std::pow(re, -0.4) * std::pow(0.5, -0.15), 1e-15) << c.sw;
    }
}

TEST_F(FinTest, SimpleCorrelationTakesTheSmoothMaximumOfTableAndPowerLaw) {
    char name[] = "Re";
    char* names[1] = {name};
    int32_t dim = 1, n = 1, interp = 2, ends[2] = {1, 1}, modes[2] = {1, 1}, disc = 0;
    double slopes[2] = {0, 0};
    int32_t table = strinit_("5+Re*0", &dim, names, &n, &interp, ends, modes, slopes, &disc);
    ASSERT_GE(table, 0);
    double Re0 = 1e4, Pr0 = 0.7, jj, nu;
    Nu_extconv_simple_(coef, &Pr0, &Re0, &table, &jj, &nu);
    EXPECT_NEAR(nu, 0.1 * std::pow(1e4, 0.8) * std::pow(0.7, 0.4), 1e-9);   // far above the table's 5
    EXPECT_NEAR(jj, nu / (1e4 * std::cbrt(0.7)), 1e-15);
    Re0 = 1;
    Nu_extconv_simple_(coef, &Pr0, &Re0, &table, &jj, &nu);
    EXPECT_EQ(nu, 5.0);
}

TEST_F(FinTest, TabulatedSelectorsLimitNegativeValues) {
    // Expression objects stand in for the tables: a negative j-factor and
    // a negative laminar Nusselt number.
    char re[] = "Re", pr[] = "Pr", g2[] = "g2", g3[] = "g3";
    char* names[4] = {re, pr, g2, g3};
    char* jNames[3] = {re, g2, g3};
    int32_t ends[8] = {1, 1, 1, 1, 1, 1, 1, 1}, modes[8] = {1, 1, 1, 1, 1, 1, 1, 1}, disc = 0, interp = 2;
    double slopes[8] = {};
    int32_t d3 = 3, n3 = 3, d4 = 4, n4 = 4;
    tables[2] = strinit_("-0.01+Re*0", &d3, jNames, &n3, &interp, ends, modes, slopes, &disc);
    tables[0] = strinit_("-2+Re*0", &d4, names, &n4, &interp, ends, modes, slopes, &disc);
    tables[1] = strinit_("30+Pr*0", &d4, names, &n4, &interp, ends, modes, slopes, &disc);
    ASSERT_GE(tables[0] + tables[1] + tables[2], 0);
    // Selector 3, not printing: limited in silence, result 0.
    EXPECT_EQ(Call(3, 500), 0);
    EXPECT_EQ(j, 0.0);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(Err(), "");
    SetPrinting(true);
    EXPECT_EQ(Call(3, 500), 1);
    const std::string jText = "\nColburn j-factor evaluation is negative, its value is limited to 0.0";
    EXPECT_EQ(Err(), jText);
    // Flag already set: no message, but the limitation is still reported.
    EXPECT_EQ(Call(3, 500), 1);
    EXPECT_EQ(Err(), jText);
    // Selector 7: the laminar value limited at 0 below the upper
    // transition; at the midpoint of the blend Nu = (0 + 30) / 2.
    once = 0;
    zeltest::ClearText();
    EXPECT_EQ(Call(7, 2000), 1);
    EXPECT_EQ(Err(), "\nLaminar Nusselt number evaluation is negative, its value is limited to 0.0");
    EXPECT_NEAR(Nu, 15.0, 1e-12);
    EXPECT_NEAR(h, 1.5 * 15.0 * 0.026 / 0.002, 1e-9);
}

// ---------------------------------------------------------- wall condensation

class WallTest : public zeltest::SubmodelTest {
protected:
    void Run(double Tin, double xin, double qm0, double Tw, double a, double b0 = -1) {
        T = Tin;
        x = xin;
        qm = qm0;
        tw = Tw;
        b = b0;
        coef[0] = a;
        moist_wall_conv_cond2_(&T, &p, &x, &qm, &tw, &A, &D, &Af, &b, &c, coef, &vel, &Re, &Pr, &hc, &Q, &hOut,
                               &xOut, &xsW, &mc, &mch, &etaF);
    }
    double H(double t, double xx) {
        double pp = p;
        return moist_temp_to_hspe_(&pp, &t, &xx);
    }
    double Xs(double t) {
        double pp = p, xs;
        moist_ahsat_(&pp, &t, &xs);
        return xs;
    }
    double p = 101325, T = 0, x = 0, qm = 0, tw = 0, A = 2, D = 0.01, Af = 0.05, b = -1, c = 80;
    double coef[4] = {0.1, 0.8, 0.4, 0};
    double vel, Re, Pr, hc, Q, hOut, xOut, xsW, mc, mch, etaF;
};

TEST_F(WallTest, DryAirAtAWarmerWallIsHeatedUpToTheWallTemperatureAtMost) {
    // Dry air, wall 20 K warmer, an exchange far too large: the air leaves
    // at the wall temperature and the heat flow is limited to that.
    Run(300, 0.002, 0.1, 320, 1e6);
    EXPECT_LT(Q, 0.0);
    EXPECT_NEAR(hOut, H(320, 0.002), 1e-9);
    EXPECT_NEAR(Q, 0.1 * (H(300, 0.002) - H(320, 0.002)), 1e-9);
    EXPECT_EQ(xOut, 0.002);
    EXPECT_EQ(mc, 0.0);
    EXPECT_EQ(etaF, 0.0);   // no fins: the bare area
    // A small exchange: Q = hc A (T_in - T_w), not limited.
    Run(300, 0.002, 0.1, 320, 0.001);
    EXPECT_NEAR(Q, hc * A * (300 - 320), 1e-9);
    EXPECT_NEAR(hOut, H(300, 0.002) - Q / 0.1, 1e-9);
}

TEST_F(WallTest, ColdWallWithALargeExchangeSaturatesTheOutletAtTheWall) {
    Run(300, 0.015, 0.1, 280, 1e6);
    const double xsw = Xs(280);
    EXPECT_NEAR(xsW, xsw, 1e-15);
    EXPECT_NEAR(xOut, xsw, 1e-15);
    EXPECT_NEAR(hOut, H(280, xsw), 1e-9);
    EXPECT_NEAR(mc, 0.1 * (0.015 - xsw) / 1.015, 1e-15);
    EXPECT_GT(Q, 0.0);
    // The condensate leaves with the liquid library's own enthalpy (no
    // reference offset) at the wall temperature.
    double pp = p, t = 280 - 273.15;
    int32_t lw = 203;
    EXPECT_NEAR(mch, mc * tfhpti_(&pp, &t, &lw), 1e-12);
}

TEST_F(WallTest, ModerateExchangeLeavesAnOutletAtOrBelowSaturation) {
    // Through the outlet temperature and relative humidity of the
    // mass-flux form.
    double G = 2, T2, rh, mq;
    int32_t status = -4;
    T = 300;
    x = 0.015;
    tw = 280;
    coef[0] = 0.02;
    moist_wall_conv_cond_(&T, &p, &x, &G, &tw, &A, &D, &Af, &b, &c, coef, &mq, &vel, &Re, &Pr, &hc, &Q, &T2, &xOut,
                          &rh, &xsW, &mc, &mch, &etaF, &status);
    EXPECT_EQ(mq, 0.1);
    EXPECT_EQ(status, 0);
    EXPECT_GT(T2, 280);
    EXPECT_LT(T2, 300);
    EXPECT_LT(xOut, 0.015);
    EXPECT_LE(rh, 100 + 1e-6);
    EXPECT_NEAR(mc, 0.1 * (0.015 - xOut) / 1.015, 1e-15);
}

TEST_F(WallTest, FinEfficiencyAndNoFlow) {
    // b < 0: no fins.  m = 0 (no exchange): eta_f = 1.
    Run(300, 0.005, 0.1, 290, 0.0, 2.0);
    EXPECT_EQ(hc, 0.0);
    EXPECT_EQ(etaF, 1.0);
    Run(300, 0.005, 0.1, 290, 0.1, 2.0);
    const double m = std::sqrt(hc / 2.0);
    EXPECT_NEAR(etaF, std::tanh(m) / m, 1e-15);
    // No flow: nothing exchanged, the humidity capped at the wall's.
    Run(300, 0.015, 0.0, 280, 0.1);
    EXPECT_EQ(Q, 0.0);
    EXPECT_EQ(mc, 0.0);
    EXPECT_EQ(xOut, Xs(280));
    Run(300, 0.005, 0.0, 280, 0.1);
    EXPECT_EQ(xOut, 0.005);
}

}  // namespace

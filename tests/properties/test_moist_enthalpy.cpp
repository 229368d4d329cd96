// Moist air: specific enthalpy and its inverse, wet-bulb temperature and
// humidity ratio, fog removal.
#include <cmath>
#include <string>

#include "moist_fixture.h"
#include "properties/liquid_api.h"
#include "properties/liquid_props.h"

using namespace moisttest;

namespace {

double Ha(double p, double T) { return GasH(p, T, 201) - GasH(611.0, 273.16, 201); }

TEST_F(MoistTest, EnthalpyIsMeasuredFromTheReferenceState) {
    EXPECT_NEAR(Hspe(611.0, 273.16, 0.0), 0.0, 1e-9);
    // Humid air at the reference state: only the latent heat of the vapour.
    for (double x : {0.01, 0.5, 10.0}) EXPECT_NEAR(Hspe(611.0, 273.16, x), x * 2500900.0 / (1 + x), 1e-6);
    // Dry air: the gas library's enthalpy from the reference.
    EXPECT_NEAR(Hspe(101325, 320, 0.0), Ha(101325, 320), 1e-9);
}

TEST_F(MoistTest, TemperatureFromEnthalpyInvertsTheEnthalpy) {
    const double p = 101325;
    // Humid, fogged (x above xs(285 K) = 0.0103) and dry air, and a
    // fogged state far below its dew point.
    const double states[][2] = {{300, 0.01}, {285, 0.02}, {350, 0.0}, {250, 0.0}, {278, 0.05}, {330, 0.001}};
    for (const auto& s : states) {
        const double T0 = s[0], x = s[1];
        const double T = TempOf(p, Hspe(p, T0, x), x);
        EXPECT_LT(Rel(T, T0), 1e-12) << T0 << " " << x;
        // The iteration's residual, not only its end value.
        EXPECT_LT(std::fabs(Hspe(p, T, x) - Hspe(p, T0, x)), 1e-12 * std::fabs(Hspe(p, T0, x)) + 1e-9);
    }
    // Just below the dew-point enthalpy: a temperature below the dew point.
    const double x = 0.01;
    double pv = x * p / (x + kA);
    const double tdew = Tsat(pv);
    const double T = TempOf(p, Hspe(p, tdew, x) - 1.0, x);
    EXPECT_LT(T, tdew);
    EXPECT_GT(x, Xs(p, T));
}

// Exactly saturated air (x = xs(p, T)) lies on the dew point itself: its
// temperature comes back, whichever side of the dew point rounding puts it.
TEST_F(MoistTest, TemperatureFromEnthalpyOfSaturatedAir) {
    const double p = 1e5;
    for (double tc : {-40.0, 0.01, 20.0, 80.0}) {
        const double T0 = 273.15 + tc, x = Xs(p, T0);
        const double T = TempOf(p, Hspe(p, T0, x), x);
        EXPECT_LT(Rel(T, T0), 1e-9) << tc << " degC: " << T - T0 << " K";
    }
}

// A humidity ratio decaying toward zero: once the vapour pressure is no
// normal number its dew point cannot be resolved, and the air is dry to
// every digit of its enthalpy.  The temperature comes back on both sides of
// the smallest normal vapour pressure (2.2e-308 Pa: x = 2e-313 at 1e5 Pa
// gives 3.2e-308 Pa, x = 1e-315 gives 1.6e-310 Pa).
TEST_F(MoistTest, TemperatureFromEnthalpyOfNearlyDryAir) {
    const double xs[] = {1e-300, 2e-313, 1e-315, 1e-320, 5e-324};
    for (double p : {1e4, 1e5, 5e5})
        for (double T0 : {250.0, 300.0, 350.0})
            for (double x : xs) {
                const double T = TempOf(p, Hspe(p, T0, x), x);
                EXPECT_LT(Rel(T, T0), 1e-12) << p << " Pa, " << T0 << " K, x = " << x << ": " << T;
            }
}

TEST_F(MoistTest, TemperatureFromEnthalpyRestoresTheNoTestFlag) {
    Xs(101325, 300);
    for (int saved : {0, 1}) {
        set_no_test(saved);
        TempOf(101325, Hspe(101325, 285, 0.02), 0.02);   // fog branch
        EXPECT_EQ(get_no_test(), saved);
        TempOf(101325, Hspe(101325, 300, 0.01), 0.01);
        EXPECT_EQ(get_no_test(), saved);
    }
}

TEST_F(MoistTest, WetBulbAndHumidityRatio) {
    double p = 101325, T = 303.15;
    int32_t warned = 0;
    // Saturated air: the wet bulb is the dry bulb.
    double twb = T, x;
    moist_tempBulb_to_ah_(&p, &T, &twb, &x, &warned);
    EXPECT_NEAR(x, Xs(p, T), 1e-15);
    double xs = Xs(p, T), back;
    moist_ah_to_tempBulb_(&p, &T, &xs, &back);
    EXPECT_NEAR(back, T, 1e-9);
    // Psychrometric chart: 30 degC with a 20 degC wet bulb at 1 atm holds
    // about 0.0106 kg/kg; the inverse gives the wet bulb back.
    twb = 293.15;
    moist_tempBulb_to_ah_(&p, &T, &twb, &x, &warned);
    EXPECT_NEAR(x, 0.0106, 2e-4);
    moist_ah_to_tempBulb_(&p, &T, &x, &back);
    EXPECT_NEAR(back, 293.15, 1e-8);
    // Dry air: a wet bulb below the dry bulb (chart: about 10.5 degC).
    double dry = 0;
    moist_ah_to_tempBulb_(&p, &T, &dry, &back);
    EXPECT_LT(back, T);
    EXPECT_NEAR(back - 273.15, 10.5, 0.5);
    EXPECT_EQ(warned, 0);
    EXPECT_EQ(Err(), "");
}

TEST_F(MoistTest, WetBulbAboveBoilingWarnsOncePerFlag) {
    SetTime(12.5);
    double p = 101325, T = 390;
    const double tmax = Tsat(p);
    int32_t warned = 0;
    double twb = tmax + 5, x;
    moist_tempBulb_to_ah_(&p, &T, &twb, &x, &warned);
    EXPECT_EQ(warned, 1);
    EXPECT_EQ(twb, tmax);
    // Vapour 1e-8 Pa below the total pressure: x = a (p - 1e-8) / 1e-8
    // (the relative humidity's round trip costs a few digits of 1e-8 Pa).
    EXPECT_LT(Rel(x, kA * (p - 1e-8) / 1e-8), 1e-3);
    char line[512];
    std::snprintf(line, sizeof line,
                  "At t=12.500000 s, wet-bulb temperature is higher than maximum allowed temperature (%f degC > "
                  "%f degC) considering P = 1.013250 barA! It has been reset to maximum allowed temperature (%f "
                  "degC).\n",
                  tmax + 5 - 273.15, tmax - 273.15, tmax - 273.15);
    EXPECT_EQ(Err(), line);
    twb = tmax + 5;
    moist_tempBulb_to_ah_(&p, &T, &twb, &x, &warned);
    EXPECT_EQ(Err(), line);   // once per flag
    int32_t other = 0;
    twb = tmax + 5;
    moist_tempBulb_to_ah_(&p, &T, &twb, &x, &other);
    EXPECT_EQ(Err(), std::string(line) + line);
}

// Air at and above the boiling point of its total pressure still has a wet
// bulb below it.  Rows straddle tmax (354.49 K at 0.5 bar, 373.17 K at
// 1 atm); the adiabatic-saturation balance of that wet bulb gives x back.
TEST_F(MoistTest, WetBulbOfAirAtAndAboveBoilingLiesBelowIt) {
    struct Row {
        const char* name;
        double p, T, x;
    };
    const Row rows[] = {{"0.5 bar, just below tmax", 5e4, 354.15, 0.01},
                        {"0.5 bar, just above tmax", 5e4, 355.15, 0.01},
                        {"0.5 bar, 100 degC", 5e4, 373.15, 0.01},
                        {"1 atm, 100 degC", 101325, 373.15, 0.01},
                        {"1 atm, at tmax", 101325, 0.0, 0.01},
                        {"1 atm, 120 degC", 101325, 393.15, 0.01},
                        {"0.5 bar, dry-ish, just below tmax", 5e4, 354.15, 0.001},
                        {"0.5 bar, dry-ish, above tmax", 5e4, 373.15, 0.001},
                        {"0.5 bar, dry", 5e4, 373.15, 0.0}};
    for (const Row& r : rows) {
        double p = r.p, x = r.x, twb, back;
        const double tmax = Tsat(p);
        double T = r.T > 0 ? r.T : tmax;
        moist_ah_to_tempBulb_(&p, &T, &x, &twb);
        EXPECT_LT(twb, tmax) << r.name;
        EXPECT_GT(twb, 273.15) << r.name;
        int32_t warned = 0;
        double tw = twb;
        moist_tempBulb_to_ah_(&p, &T, &tw, &back, &warned);
        EXPECT_EQ(warned, 0) << r.name;
        EXPECT_NEAR(back, x, 1e-9) << r.name;
    }
    // Continuous through tmax: 1 K of dry bulb moves the wet bulb by well
    // under 1 K on both sides.
    double p = 5e4, x = 0.01, w[3];
    const double T3[3] = {353.15, 354.15, 355.15};
    for (int i = 0; i < 3; ++i) {
        double T = T3[i];
        moist_ah_to_tempBulb_(&p, &T, &x, &w[i]);
    }
    EXPECT_GT(w[1] - w[0], 0.0);
    EXPECT_NEAR(w[2] - w[1], w[1] - w[0], 0.01);
}

// A dry bulb a few ulps below the boiling point of the total pressure: the
// saturation pressure is within 1e-9 Pa of p there and the first Newton step
// may fall far outside [173.15 K, tmax].  The wet bulb is continuous in the
// dry bulb: 200 ulps (about 1e-11 K) move it by far less than 1e-6 K from
// its value at tmax itself.
TEST_F(MoistTest, WetBulbJustBelowBoilingIsItsValueAtBoiling) {
    for (double p : {1e4, 5e4, 101325.0, 5e5}) {
        const double tmax = Tsat(p);
        for (double x : {0.0, 0.001, 0.01, 0.05}) {
            double P = p, X = x, T = tmax, atMax;
            moist_ah_to_tempBulb_(&P, &T, &X, &atMax);
            ASSERT_GT(atMax, 173.15) << p << " Pa, x = " << x;
            ASSERT_LT(atMax, tmax) << p << " Pa, x = " << x;
            T = tmax;
            for (int k = 1; k <= 200; ++k) {
                T = std::nextafter(T, 0.0);
                double twb;
                moist_ah_to_tempBulb_(&P, &T, &X, &twb);
                const std::string where =
                    std::to_string(p) + " Pa, x = " + std::to_string(x) + ", " + std::to_string(k) + " ulps below";
                EXPECT_GE(twb, 173.15) << where << ": " << twb;
                EXPECT_LE(twb, tmax) << where << ": " << twb;
                EXPECT_NEAR(twb, atMax, 1e-6) << where;
            }
        }
    }
}

// Fogged air (x above xs(T)) is saturated air carrying liquid water: its wet
// bulb is its dry bulb.  Exactly saturated air (x = xs) reaches it through
// the iteration, to its tolerance.
TEST_F(MoistTest, WetBulbOfFoggedAirIsTheDryBulb) {
    for (double p : {1e4, 5e4, 101325.0, 5e5})
        for (double T : {250.0, 280.0, 300.0, 315.0, 350.0}) {
            if (T >= Tsat(p)) continue;
            for (double m : {1.0, 1.01, 2.0, 5.0}) {
                double P = p, TT = T, x = m * Xs(p, T), twb;
                moist_ah_to_tempBulb_(&P, &TT, &x, &twb);
                EXPECT_NEAR(twb, T, 1e-9) << p << " Pa, " << T << " K, " << m << " xs";
            }
        }
}

TEST_F(MoistTest, FogRemovalAtConstantEnthalpy) {
    double p = 101325, T = 290, x = 0.005, H = Hspe(p, T, x) * (1 + x), Ts, xo;
    moist_fog_to_sat_(&p, &T, &x, &H, &Ts, &xo);
    EXPECT_EQ(Ts, T);
    EXPECT_EQ(xo, x);
    // Fogged: the saturated state of the same enthalpy per kg of dry air, a
    // little warmer since the removed liquid's enthalpy stays in the air.
    x = 0.03;
    H = Hspe(p, T, x) * (1 + x);
    moist_fog_to_sat_(&p, &T, &x, &H, &Ts, &xo);
    EXPECT_GT(Ts, T);
    EXPECT_NEAR(xo, Xs(p, Ts), 1e-12);
    EXPECT_NEAR(Hspe(p, Ts, xo) * (1 + xo), H, 1e-6);
}

TEST_F(MoistTest, SaturatedOutletKeepsTheRemovedHeat) {
    // Air cooled by a wall at 280 K whose outlet (285 K, 0.015) lies beyond
    // saturation (xs(285 K) = 0.0103).
    double p = 101325, qm = 0.2, Tin = 300, xin = 0.015, Tw = 280, Tout = 285, xout = 0.015;
    int lw = 203;
    Xs(p, Tw);   // water registered by the set-up
    auto removed = [&](double T, double xo) {
        double tw = Tw - 273.15, pp = p, tref = 0.01, pref = 611;
        const double hlw = tfhpti_(&pp, &tw, &lw) - tfhpti_(&pref, &tref, &lw);
        return qm * Hspe(p, Tin, xin) - qm * (1 + xo) / (1 + xin) * Hspe(p, T, xo) -
               qm * (xin - xo) / (1 + xin) * hlw;
    };
    const double q0 = removed(Tout, xout);
    moist_fog_to_sat_isodh_(&p, &qm, &Tin, &xin, &Tw, &Tout, &xout);
    EXPECT_GT(Tout, 285);
    EXPECT_NEAR(xout, Xs(p, Tout), 1e-10);
    EXPECT_LT(Rel(removed(Tout, Xs(p, Tout)), q0), 1e-9);
    // Without flow every outlet removes nothing: the temperature stays (the
    // step would divide by a zero slope) and the humidity is saturated.
    qm = 0;
    Tout = 285;
    xout = 0.015;
    moist_fog_to_sat_isodh_(&p, &qm, &Tin, &xin, &Tw, &Tout, &xout);
    EXPECT_EQ(Tout, 285.0);
    EXPECT_EQ(xout, Xs(p, 285));
}

}  // namespace

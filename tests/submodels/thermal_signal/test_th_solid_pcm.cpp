// Phase-change materials: regions with hysteresis, zone adjustments, the
// zone's specific heat and enthalpy, the solid fraction and the latent-heat
// check.
#include <string>
#include <vector>

#include "th_solid_fixture.h"

using zeltest::SolidTest;

namespace {

// Solid: rho 900, cp 2000, lambda 0.5; liquid: rho 1000, cp 3000,
// lambda 0.6; both valid from -100 to 200 degC.
class PcmTest : public SolidTest {
public:
    // MakePcm registers solid constants, then liquid properties from expressions, then the
    // melting/freezing zone, in that order. It returns the zone status: 0 on success, 2 on error.
    // Each zone vector is {start, end, peak}.
    int MakePcm(int index, std::vector<double> melt, std::vector<double> freeze, double latent) {
        EXPECT_EQ(Constants(index, 900, 2000, 0.5, -100, 200), 0);
        int options[5] = {2, 1, 1, 1, 1};
        double slopes[6] = {};
        double domain[2] = {-100, 200};
        // The zone registration at 339 needs liquid properties first; ZoneRegistrationErrors shows
        // the refusal without them.
        EXPECT_EQ(RegisterThLiquidProps_("1000", "3000", "0.6", options, slopes, domain, &index), 0);
        return RegisterThMeltingFreezingZone_(&latent, melt.data(), freeze.data(), nullptr, &index);
    }
    // Walks the temperatures with flag 0 (the first at the first evaluation)
    // and returns the region after each.
    std::vector<int> Walk(int index, std::vector<double> temps) {
        std::vector<int> regions;
        // The region carries from one evaluation to the next because thcpti_ reads it and may
        // update it through the pointer.
        int region = 0;
        SetFlag(0);
        for (size_t i = 0; i < temps.size(); ++i) {
            // Only the first temperature is evaluated as a first call, which sets the starting
            // region from T alone.
            SetFirstCall(i == 0);
            double cp = 0, T = temps[i];
            thcpti_(&region, &T, &index, &cp);
            regions.push_back(region);
        }
        SetFirstCall(false);
        return regions;
    }
};

}  // namespace

TEST_F(PcmTest, HysteresisRegionsOnHeatingAndCooling) {
    ASSERT_EQ(MakePcm(3, {20, 30, 25}, {15, 25, 20}, 200000), 0) << Err();
    // On heating from 10 the region stays 0 until the freezing start of 15 is passed, then is 4.
    // It becomes 2 past the melting start of 20 and 1 at the melting end of 30.
    EXPECT_EQ(Walk(3, {10, 14.9, 15.1, 19.9, 20.1, 29.9, 30.0}), (std::vector<int>{0, 0, 4, 4, 2, 2, 1}));
    // On cooling from 35 the region stays 1 until below 30, then is 5. It becomes 3 below the
    // freezing end of 25 and 0 at 15.
    EXPECT_EQ(Walk(3, {35, 30.1, 29.9, 25.1, 24.9, 15.1, 15.0}), (std::vector<int>{1, 1, 5, 5, 3, 3, 0}));
}

TEST_F(PcmTest, IdenticalZonesNeverEnterTheBands) {
    ASSERT_EQ(MakePcm(3, {20, 30, 25}, {20, 30, 25}, 200000), 0) << Err();
    // With equal zones, heating goes 0 → 2 → 1 and cooling 1 → 3 → 0, with no 4 or 5 between.
    EXPECT_EQ(Walk(3, {10, 20.5, 30.5, 29.5, 19.5}), (std::vector<int>{0, 2, 1, 3, 0}));
    // A first evaluation at 25, inside the zone, starts in region 2. Later, reaching 25 from the
    // liquid side gives 3 and from the solid side 2.
    EXPECT_EQ(Walk(3, {25, 35, 25, 10, 25}), (std::vector<int>{2, 1, 3, 0, 2}));
}

TEST_F(PcmTest, NarrowZoneAndPeakNearAnEndAreWidened) {
    // The melting zone is 2e-5 wide, so it is widened to 1e-4 around its peak: 19.99996..20.00006.
    // The freezing peak 29.99999 lies 1e-5 below its end and is moved to 30 - 5e-5.
    ASSERT_EQ(MakePcm(3, {20, 20.00002, 20.00001}, {10, 30, 29.99999}, 400000), 0) << Err();
    // zoneTemps holds melting start, end and peak at 0..2 and freezing start, end and peak at
    // 5..7.
    const double* z = Rec(3)->zoneTemps;
    EXPECT_DOUBLE_EQ(z[0], 20.00001 - 5e-5);
    EXPECT_DOUBLE_EQ(z[1], 20.00001 + 5e-5);
    EXPECT_DOUBLE_EQ(z[2], 20.00001);
    EXPECT_EQ(z[5], 10);
    EXPECT_EQ(z[6], 30);
    EXPECT_DOUBLE_EQ(z[7], 30 - 5e-5);
}

// Melting 20..30 peak 25, freezing 15..25 peak 20, L = 200000 J/kg. By hand:
// Lmin(melt) = 2000*5 + 2000*5/2 + 3000*5/2 = 22500, so the peak cp is
// (200000 - 22500) / 5 = 35500, and the zone holds L - 2000*5 = 190000 J/kg.
TEST_F(PcmTest, ZoneSpecificHeatIsContinuousAndIntegratesToTheEnthalpyRise) {
    ASSERT_EQ(MakePcm(3, {20, 30, 25}, {15, 25, 20}, 200000), 0) << Err();
    SetFirstCall(false);
    // Under flag 1 the region passed in is kept, so region 2 or 1 can be evaluated at any T.
    SetFlag(1);  // regions kept
    int index = 3;
    auto at = [&](int (*f)(int*, double*, int*, double*), int region, double T) {
        double v = 0;
        f(&region, &T, &index, &v);
        return v;
    };
    EXPECT_DOUBLE_EQ(at(thcpti_, 2, 20), 2000);
    EXPECT_DOUBLE_EQ(at(thcpti_, 2, 25), 35500);
    EXPECT_DOUBLE_EQ(at(thcpti_, 2, 30), 3000);
    // The zone cp rises to the 35500 peak and falls after it, so both neighbours of 25 are lower.
    EXPECT_LT(at(thcpti_, 2, 24.9), 35500);
    EXPECT_LT(at(thcpti_, 2, 25.1), 35500);
    // Zone enthalpy against the solid and liquid ones at the ends.
    EXPECT_NEAR(at(thhspeti_, 2, 20), at(thhspeti_, 0, 20), 1e-6);
    EXPECT_NEAR(at(thhspeti_, 2, 30), at(thhspeti_, 1, 30), 1e-6);
    // The zone adds L minus the solid-cp share of its 5-degree rise to the peak: 200000 - 2000×5 =
    // 190000 J/kg.
    EXPECT_NEAR(at(thhspeti_, 2, 30) - at(thhspeti_, 2, 20), 190000, 1e-6);
    // dh/dT inside the zone is the zone cp.
    for (double T : {21.0, 24.0, 26.5, 29.0})
        EXPECT_NEAR((at(thhspeti_, 2, T + 1e-4) - at(thhspeti_, 2, T - 1e-4)) / 2e-4, at(thcpti_, 2, T), 1e-3);
    // Liquid enthalpy at 30 lies L above the solid one at 15.
    EXPECT_NEAR(at(thhspeti_, 1, 30) - at(thhspeti_, 0, 15), 200000, 1e-6);
    double x = -1, T = 20;
    int region = 2;
    thxti_(&region, &T, &index, &x);
    // The solid fraction is 1 at the zone start and 0 at its end.
    EXPECT_DOUBLE_EQ(x, 1.0);
    T = 30;
    thxti_(&region, &T, &index, &x);
    EXPECT_NEAR(x, 0.0, 1e-12);
    // Density linear in the solid fraction: at the peak the zone enthalpy is
    // (2000 + 35500)/2*5 = 93750 above its start, so the
    // fraction is (93750 - 190000) / -190000.
    EXPECT_NEAR(at(thrhoti_, 2, 25), 1000 - 100 * (96250.0 / 190000), 1e-9);
}

TEST_F(PcmTest, CheckEvaluationKeepsTheRegionAndReports) {
    ASSERT_EQ(MakePcm(3, {20, 30, 25}, {15, 25, 20}, 200000), 0) << Err();
    SetFirstCall(false);
    int region = 4, index = 3;
    double T = 21, cp = 0;
    SetFlag(2);
    // Under flag 2, region 4 at 21 degC is kept and a report is raised. cp is the solid 2000.
    thcpti_(&region, &T, &index, &cp);
    EXPECT_EQ(region, 4);
    EXPECT_GE(Reported(), 3);
    EXPECT_EQ(cp, 2000);
    SetFlag(0);
    // Under flag 0 the same call moves the region to the melting zone, 2.
    thcpti_(&region, &T, &index, &cp);
    EXPECT_EQ(region, 2);
}

// Lmin(freeze) = 0 + 2000*5/2 + 3000*5/2 + 3000*5 = 27500 exceeds Lmin(melt).
TEST_F(PcmTest, TooSmallLatentHeatIsRefusedWithItsMinimum) {
    // A latent heat of 1000 returns 2. The minimum quoted is the freezing one, 27500, above the
    // melting 22500.
    EXPECT_EQ(MakePcm(3, {20, 30, 25}, {15, 25, 20}, 1000), 2);
    EXPECT_NE(Err().find("\nGiven latent heat (1000.000000 J/kg) is inconsistent with melting/freezing setting. It "
                         "should be higher than 27500.000000 J/kg to ensure a positive specific heat.\n"
                         "\nError during melting/freezing initialization for thermal material with solid type "
                         "index 3.\n"),
              std::string::npos)
        << Err();
}

TEST_F(PcmTest, ZoneRegistrationErrors) {
    ASSERT_EQ(Constants(4, 900, 2000, 0.5, -100, 200), 0);
    int index = 4;
    double L = 1000, m[3] = {20, 30, 25}, f[3] = {15, 25, 20};
    EXPECT_EQ(RegisterThMeltingFreezingZone_(&L, m, f, nullptr, &index), 2);
    EXPECT_EQ(Err(),
              "\nLiquid properties should be defined before setting melting/freezing!\n"
              "\nConsider using RegisterThLiquidProps_.\n"
              "\nError during melting/freezing initialization for thermal material with solid type index 4.\n");
    // A refused zone leaves the record's kind at 1, as registered by the constants call.
    EXPECT_EQ(Rec(4)->kind, 1);
    ClearText();
    EXPECT_EQ(MakePcm(5, {30, 20, 25}, {15, 25, 20}, 200000), 2);
    EXPECT_NE(Err().find("\nMelting: minimal temperature (pure solid) (30.000000 degC) should be lower than maximal "
                         "temperature (pure liquid) (20.000000 degC)!\n"),
              std::string::npos);
    EXPECT_EQ(Rec(5)->kind, 1);
    ClearText();
    // The two domain errors are both printed in one call, before the closing initialization line.
    EXPECT_EQ(MakePcm(6, {-150, 30, 25}, {15, 250, 20}, 200000), 2);
    EXPECT_EQ(Err(),
              "\nMinimal temperature for melting should be in temperature validity domain for solid (-100.000000 .. "
              "200.000000 degC)!\n"
              "\nMaximal temperature for freezing should be in temperature validity domain for liquid (-100.000000 "
              ".. 200.000000 degC)!\n"
              "\nError during melting/freezing initialization for thermal material with solid type index 6.\n");
}

TEST_F(PcmTest, SolidOnlyDensityOfAPhaseChangeMaterialWarns) {
    ASSERT_EQ(MakePcm(3, {20, 30, 25}, {15, 25, 20}, 200000), 0);
    ClearText();
    SetFirstCall(true);
    double T = 50;
    int index = 3;
    // On the first call, srhoti_ on a phase-change material returns the solid density 900 and
    // prints the three-part warning.
    EXPECT_EQ(srhoti_(&T, &index), 900);
    EXPECT_EQ(Err(),
              "\nsrhoti_ is used whereas material is PCM (Phase Change Material).\n"
              "\nOnly solid properties will be considered.\n"
              "\nProper handling of phase change requires using thrhoti_.\n"
              "\nWarning in srhoti_ at 50.000000 degC for solid index 3!\n");
}

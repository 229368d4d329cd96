// Moist air: lazy set-up per system and after each end of run, the
// saturation curve and its inverse, the saturated humidity ratio and the
// humidity conversions.
#include <cstring>
#include <string>

#include "moist_fixture.h"
#include "properties/liquid_api.h"
#include "runtime/propslots.h"

using namespace moisttest;
using zeltest::FatalStatus;

namespace {

class MoistSetup : public MoistTest {
protected:
    THAir* Record() { return static_cast<THAir*>(sys->propertySlots[ZelGetPropertyIndex("TH_Air")]); }
    static bool Defined(int gas) {
        const GasPropsRoot* r = sag_get_root_();
        return r && gas <= static_cast<int>(r->gases.size()) && r->gases[gas - 1].kind == 1;
    }
    static bool WaterDefined() {
        int fi = 203;
        return thcheckind_(&fi) != 0;
    }
};

TEST_F(MoistSetup, FirstGuardedCallRegistersTheThreeComponentsOnce) {
    EXPECT_EQ(Record(), nullptr);
    EXPECT_FALSE(Defined(201));
    Xs(101325, 293.15);
    THAir* a = Record();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->setupFlag, 0);
    EXPECT_GE(a->tsatSpline, 0);
    EXPECT_GE(a->psatExpr, 0);
    ASSERT_TRUE(Defined(201));
    ASSERT_TRUE(Defined(202));
    ASSERT_TRUE(WaterDefined());
    int da = 201, wv = 202;
    EXPECT_STREQ(get_tp_gas_(&da)->name, "dry air for environmental moist air mixture");
    EXPECT_STREQ(get_tp_gas_(&wv)->name, "water vapour for environmental moist air mixture");
    // Gas constants and their ratio from the given molar masses.
    EXPECT_NEAR(a->k.r_da, kRda, 1e-9);
    EXPECT_NEAR(a->k.r_wv, kRwv, 1e-9);
    EXPECT_NEAR(a->k.cst_a, kA, 1e-14);
    EXPECT_NEAR(a->k.cst_a, 0.62196, 1e-5);
    EXPECT_NEAR(a->k.cst_c, std::pow(kA, 0.25), 1e-14);
    // Further calls set nothing up again (a second registration would stop).
    Xs(101325, 300);
    Tsat(101325);
    EXPECT_EQ(Err(), "");

    double h0da, h0wv, h0lw, ca, pref, tref, l0;
    int32_t expr, ida, iwv, ilw;
    retrieve_data2_(&h0da, &h0wv, &h0lw, &ca, &pref, &tref, &l0, &expr, &ida, &iwv, &ilw);
    EXPECT_EQ(pref, 611.0);
    EXPECT_EQ(tref, 273.16);
    EXPECT_EQ(l0, 2500900.0);
    EXPECT_EQ(expr, a->psatExpr);
    EXPECT_EQ(h0da, GasH(611.0, 273.16, 201));
    EXPECT_EQ(h0wv, GasH(611.0, 273.16, 202));
    EXPECT_EQ(ida, 201);
    EXPECT_EQ(iwv, 202);
    EXPECT_EQ(ilw, 203);
}

TEST_F(MoistSetup, AnEndOfRunReleasesTheRecordAndTheNextCallSetsUpAgain) {
    const double xs1 = Xs(101325, 293.15);
    ZelCallAtEnd(0);
    EXPECT_EQ(Record(), nullptr);
    EXPECT_FALSE(Defined(201));
    EXPECT_FALSE(WaterDefined());
    // Registration again under 201, 202 and 203 without "already defined".
    EXPECT_EQ(FatalStatus([] { Xs(101325, 293.15); }), -999);
    EXPECT_EQ(Xs(101325, 293.15), xs1);
    EXPECT_EQ(Err().find("already defined"), std::string::npos);
    EXPECT_TRUE(Defined(202));
    // And again after a second end of run, through another routine.
    ZelCallAtEnd(0);
    EXPECT_NEAR(Tsat(101325), 373.1655, 1e-4);
    EXPECT_NE(Record(), nullptr);
}

TEST_F(MoistSetup, ASetupStoppedPartWayIsReleasedAtTheEndOfTheRun) {
    // Gas 201 taken by someone else: the set-up stops at its first step.
    sag_register_blank_gas_(201, "other", 1, 1);
    EXPECT_EQ(FatalStatus([] { Xs(101325, 293.15); }), 1);
    EXPECT_NE(Err().find("Warning: gas with index 201 is already defined."), std::string::npos);
    EXPECT_NE(Record(), nullptr);
    ZelCallAtEnd(0);
    // Released (the sanitizer pass sees no leak); the next run is sound.
    EXPECT_EQ(Record(), nullptr);
    EXPECT_NEAR(Xs(101325, 293.15), 0.01470, 1e-4);
}

TEST_F(MoistSetup, TwoSystemsGetTheirOwnRecordsAndRegistrations) {
    Xs(101325, 293.15);
    THAir* first = Record();
    ZELSystem* other = nullptr;
    ASSERT_EQ(createCommonZelsystem(&other, 1, 4, 1, 0), 0);
    SetGlobalSystem(other);
    EXPECT_FALSE(Defined(201));
    Xs(101325, 293.15);
    auto* second = static_cast<THAir*>(other->propertySlots[ZelGetPropertyIndex("TH_Air")]);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(Defined(201));
    EXPECT_TRUE(WaterDefined());
    ZelCallAtEnd(0);
    deleteCommonZelsystem(&other);
    SetGlobalSystem(sys);
    // The first system's set-up is untouched.
    EXPECT_EQ(Record(), first);
    EXPECT_EQ(first->setupFlag, 0);
    EXPECT_TRUE(Defined(201));
}

// ---------------------------------------------------------------- saturation

TEST_F(MoistTest, SaturationPressureMatchesPublishedValues) {
    // Steam-table values: triple point 611.657 Pa, the correlation's own
    // published checks at 373.15 K and 253.15 K.
    EXPECT_NEAR(Psat(273.16), 610.6, 0.1);
    EXPECT_NEAR(Psat(373.15), 101269, 1.0);
    EXPECT_NEAR(Psat(253.15), 124.70, 0.01);
    EXPECT_NEAR(Tsat(101325), 373.1655, 1e-4);
}

TEST_F(MoistTest, SaturationDerivativeAndInverse) {
    for (double T : {253.15, 300.0, 373.15, 500.0, 640.0}) {
        double d;
        moist_dpressWvSatA_(&T, &d);
        EXPECT_LT(Rel(d, Central(Psat, T, 1e-4)), 1e-7) << T;
    }
    // Inside and outside the tabulated range, and at MPa pressures where
    // 1e-10 Pa is below the resolution of psat: the iteration stops at its
    // cap with the residual at rounding level.
    for (double p : {50.0, 2000.0, 101325.0, 5e6, 2e7, 3e7}) {
        const double T = Tsat(p);
        EXPECT_LT(Rel(Psat(T), p), 1e-13) << p;
    }
}

// The saturation temperature over the whole of the correlation, far below
// its tabulated range too.  The correlation is evaluated here on its own,
// in long double; the answer must bracket p within 1e-9 relative.
TEST_F(MoistTest, SaturationTemperatureConvergesAtAnyPressure) {
    auto psat = [](long double T) {
        return 133.32L * std::pow(10.0L, 29.8605L - 3152.2L / T - 7.3037L * std::log10(T) + 2.4247e-9L * T +
                                             1.809e-6L * T * T);
    };
    for (double p : {1e-6, 1e-4, 1e-3, 1e-2, 1.0, 1e5, 2.2e7}) {
        const double T = Tsat(p);
        EXPECT_LT(std::fabs(static_cast<double>(psat(T) / p - 1.0L)), 1e-9) << p << " Pa: " << T << " K";
        EXPECT_LT(psat(T * (1 - 1e-9L)), p) << p;
        EXPECT_GT(psat(T * (1 + 1e-9L)), p) << p;
    }
    EXPECT_EQ(Err(), "");
    // No saturation temperature: said so, and no number.
    for (double p : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        EXPECT_TRUE(std::isnan(Tsat(p))) << p;
    }
    EXPECT_NE(Err().find("No saturation temperature of water vapour at pressure"), std::string::npos);
}

// ------------------------------------------------------------------ humidity

TEST_F(MoistTest, SaturatedHumidityRatioAndItsDerivatives) {
    const double p = 101325, T = 293.15;
    // Closed form: xs = a psat / (p - psat).
    EXPECT_NEAR(Xs(p, T), kA * Psat(T) / (p - Psat(T)), 1e-15);
    const double states[][2] = {{101325, 293.15}, {2e5, 330}, {5000, 280}};
    for (const auto& s : states) {
        double P = s[0], t = s[1], dp, dT;
        moist_dahsatdp_(&P, &t, &dp);
        moist_dahsatdt_(&P, &t, &dT);
        EXPECT_LT(Rel(dp, Central([&](double v) { return Xs(v, t); }, P, 1e-5 * P)), 1e-7);
        EXPECT_LT(Rel(dT, Central([&](double v) { return Xs(P, v); }, t, 1e-4)), 1e-7);
    }
}

TEST_F(MoistTest, AtAndAboveBoilingTheLimitFormsAreTaken) {
    double p = 101325, T = 380, xs, dp, dT, x;
    const double ps = Psat(T);
    EXPECT_EQ(moist_ahsat_(&p, &T, &xs), 1);
    EXPECT_NEAR(xs, kA * ps * 1e9, 1e-12 * kA * ps * 1e9);
    moist_dahsatdp_(&p, &T, &dp);
    EXPECT_NEAR(dp, -kA * ps * 1e18, 1e-12 * kA * ps * 1e18);
    moist_dahsatdt_(&p, &T, &dT);
    EXPECT_GT(dT, 0.0);
    EXPECT_TRUE(std::isfinite(dT));
    double rh = 100;
    int32_t flag = 0;
    moist_rh_to_ah_(&p, &T, &rh, &x, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_NEAR(x, kA * ps * 1e9, 1e-12 * kA * ps * 1e9);
    double cold = 293.15;
    EXPECT_EQ(moist_ahsat_(&p, &cold, &xs), 0);
}

TEST_F(MoistTest, RelativeHumidityToHumidityRatio) {
    double p = 101325, T = 293.15, x, rh;
    int32_t flag = 7;
    struct Case {
        double rh, expected, tol;
    };
    const double xs = Xs(p, T);
    // 50 %: psychrometric tables give 0.00726 kg/kg at 20 degC.
    const Case cases[] = {{0, 0.0, 0.0}, {-5, 0.0, 0.0}, {50, 0.00726, 2e-5}, {100, xs, 1e-15}, {150, 1.5 * xs, 1e-15}};
    for (const Case& c : cases) {
        rh = c.rh;
        moist_rh_to_ah_(&p, &T, &rh, &x, &flag);
        EXPECT_NEAR(x, c.expected, c.tol) << c.rh;
        EXPECT_EQ(flag, 0);
    }
}

TEST_F(MoistTest, HumidityRatioToRelativeHumidity) {
    double p = 101325, T = 293.15, rh, fog;
    const double xs = Xs(p, T);
    double x = 2 * xs;
    moist_ah_to_rh_(&p, &T, &x, &rh, &fog);
    EXPECT_EQ(rh, 100.0);
    EXPECT_NEAR(fog, xs, 1e-15);
    int32_t cap = 0;
    moist_ah_to_rh2_(&p, &T, &x, &rh, &fog, &cap);
    EXPECT_NEAR(rh, 200.0, 1e-10);
    EXPECT_EQ(fog, 0.0);
    cap = 1;
    moist_ah_to_rh2_(&p, &T, &x, &rh, &fog, &cap);
    EXPECT_EQ(rh, 100.0);
    EXPECT_NEAR(fog, xs, 1e-15);
    // Below saturation both give the partial-pressure ratio; dry air gives 0.
    double rh50 = 50, xh;
    int32_t flag;
    moist_rh_to_ah_(&p, &T, &rh50, &xh, &flag);
    moist_ah_to_rh_(&p, &T, &xh, &rh, &fog);
    EXPECT_NEAR(rh, 50.0, 1e-10);
    EXPECT_EQ(fog, 0.0);
    moist_ah_to_rh2_(&p, &T, &xh, &rh, &fog, &cap);
    EXPECT_NEAR(rh, 50.0, 1e-10);
    x = 0;
    moist_ah_to_rh2_(&p, &T, &x, &rh, &fog, &cap);
    EXPECT_EQ(rh, 0.0);
    moist_ah_to_rh_(&p, &T, &x, &rh, &fog);
    EXPECT_EQ(rh + fog, 0.0);
}

}  // namespace

// Derived gas quantities, temperature from enthalpy and validity warnings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/discontinuity.h"
#include "runtime/runflags.h"
#include "test_gas_fixture.h"

namespace {

using gastest::Count;
using gastest::GasTest;

// Perfect gas with constant cp 1004.5, cv 717.5: r = 287, gamma = 1.4.
class PerfectGasTest : public GasTest {
protected:
    void SetUp() override {
        GasTest::SetUp();
        sagrpgp_(1004.5, 717.5, 1.8e-5, 0.026, "air", 1);
    }
    int idx = 1;
    const double gamma = 1.4, r = 287.0;
};

// Closed forms of the perfect gas.
TEST_F(PerfectGasTest, DerivedQuantitiesMatchClosedForms) {
    for (double T : {250.0, 400.0, 900.0}) {
        double p = 3e5;
        EXPECT_NEAR(sagsammag_(&p, &T, &idx), 1.0 / gamma, 1e-12);
        EXPECT_NEAR(sagnosc_(&p, &T, &idx), std::sqrt(gamma * r * T), 1e-9);
        EXPECT_NEAR(sagahpla_(&p, &T, &idx), 1.0 / T, 1e-12);
        EXPECT_NEAR(sagZ_(&p, &T, &idx), 1.0, 1e-12);
        EXPECT_NEAR(sagun_(&p, &T, &idx), 1.8e-5 * r * T / p, 1e-15);
        for (double x : {0.2, 0.5283, 0.9, 1.0}) {
            EXPECT_NEAR(saggs_(&x, &p, &T, &idx), 1.0 / gamma, 1e-12) << x;
            double p2 = x * p;
            EXPECT_NEAR(sag_Tisentr_(&p, &T, &p2, &idx), T * std::pow(x, (gamma - 1.0) / gamma), 1e-9) << x;
            // Classical orifice flow parameter.
            const double classical = std::sqrt(2.0 * gamma / ((gamma - 1.0) * r) *
                                               (std::pow(x, 2.0 / gamma) - std::pow(x, (gamma + 1.0) / gamma)));
            EXPECT_NEAR(sagmc_(&x, &p, &T, &idx), classical, 1e-12) << x;
        }
    }
    double p = 1e5, T = 300.0, one = 1.0;
    EXPECT_EQ(sagmc_(&one, &p, &T, &idx), 0.0);
    // Published critical pressure ratio of gamma = 1.4: 0.5283.
    EXPECT_NEAR(sagcp_(&p, &T, &idx), 0.52828, 1e-5);
}

// Real gases: the definitions evaluated with finite differences of the
// property functions (cp from h, cp - cv = -T (dv/dT)_p^2 / (dv/dp)_T).
TEST_F(GasTest, RealGasExponentsMatchFiniteDifferenceDefinitions) {
    for (int kind = 1; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        double eos[8];
        std::copy(gastest::kAirEos, gastest::kAirEos + 8, eos);
        eos[0] = kind;
        int idx = 10 + kind;
        Define(idx, eos, gastest::kAirCphs, gastest::kAirMu, gastest::kAirLambda);
        auto v = [&](double p, double T) { return 1.0 / sagohr_(&p, &T, &idx); };
        auto h = [&](double p, double T) { return sagh_(&p, &T, &idx); };
        auto n = [&](double p, double T) {
            const double dp = p * 1e-5, dT = T * 1e-5;
            const double dvdp = (v(p + dp, T) - v(p - dp, T)) / (2 * dp);
            const double dvdT = (v(p, T + dT) - v(p, T - dT)) / (2 * dT);
            const double cp = (h(p, T + dT) - h(p, T - dT)) / (2 * dT);
            const double cv = cp + T * dvdT * dvdT / dvdp;
            return -p * dvdp / (v(p, T) * cp / cv);
        };
        double p = 5e6, T = 300.0;
        const double nin = n(p, T);
        EXPECT_NEAR(sagsammag_(&p, &T, &idx), nin, 1e-5 * nin);
        // Outlet state of the expansion to x p as defined, with (dp/dT)_v
        // = -(dv/dT)_p / (dv/dp)_T from differences as well.
        double x = 0.5;
        const double dp = p * 1e-5, dT = T * 1e-5;
        const double dpdT = -((v(p, T + dT) - v(p, T - dT)) / (2 * dT)) / ((v(p + dp, T) - v(p - dp, T)) / (2 * dp));
        const double g = 1.0 / (nin * v(p, T)) * (-p) * ((v(p + dp, T) - v(p - dp, T)) / (2 * dp));
        const double e = p * (g - 1.0) / (g * T * dpdT);
        const double mean = (nin + n(x * p, T * std::pow(x, e))) / 2.0;
        EXPECT_NEAR(saggs_(&x, &p, &T, &idx), mean, 1e-5 * mean);
        // Near a ratio of 1 the isentropic temperature keeps the entropy to
        // second order: far below the first-order change r * eps.
        const double eps = 1e-3;
        double p2 = p * (1.0 + eps);
        double T2 = sag_Tisentr_(&p, &T, &p2, &idx);
        const double ds = sags_(&p2, &T2, &idx) - sags_(&p, &T, &idx);
        EXPECT_LT(std::fabs(ds), 0.01 * 287.0 * eps);
    }
}

TEST_F(GasTest, TemperatureFromEnthalpy) {
    int idx = 1, count = -1;
    double p = 1e5;
    // Constant cp: started at the answer one step ends it.
    sagrpgp_(1005.0, 718.0, 1.8e-5, 0.026, "air", idx);
    double h = 1005.0 * 400.0, T = 400.0;
    EXPECT_EQ(sag_hspe_to_temp_(&p, &h, &idx, &T, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(T, 400.0);
    // NASA law from a poor start converges to the temperature of h.
    int air = 2;
    DefineAir(air);
    double T1 = 1234.5;
    h = sagh_(&p, &T1, &air);
    T = 300.0;
    EXPECT_EQ(hspe_to_temp_noFog_(&p, &h, &air, &T, &count), 0);
    EXPECT_NEAR(T, 1234.5, 1e-8);
    // h = (T - 500)^3 / 3 (cp = (T - 500)^2): Newton from 600 towards h = 0
    // moves T - 500 by a factor 2/3 per step and never meets the tolerance.
    const double rec[18] = {0, 0, 500.0, 1.0, 287.0, 1.8e-5, 0.026, 200.0, 2000.0, 0.0, 0.0, 1.0,
                            0, 0, 0, 1, 0, 0};
    int cubic = 3;
    sagrgp_(rec, "cubic", cubic);
    h = 0.0;
    T = 600.0;
    EXPECT_EQ(sag_hspe_to_temp_(&p, &h, &cubic, &T, &count), 1);
    EXPECT_EQ(count, 11);
    EXPECT_NEAR(T, 500.0 + 100.0 * std::pow(2.0 / 3.0, 11), 1e-6);
    // cp = 0 (k = 0): no step can be made; the start is kept, never NaN.
    double zero[18];
    std::copy(rec, rec + 18, zero);
    zero[3] = 0.0;
    int flat = 4;
    sagrgp_(zero, "flat", flat);
    h = 1000.0;
    T = 350.0;
    EXPECT_EQ(sag_hspe_to_temp_(&p, &h, &flat, &T, &count), 1);
    EXPECT_EQ(T, 350.0);
}

TEST_F(GasTest, ValidityWarningsAreCountedPerSideAndOnlyWhenPrinting) {
    double eos[8];
    std::copy(gastest::kAirEos, gastest::kAirEos + 8, eos);
    eos[0] = 4;  // real gas: the residual check runs too
    int idx = 7;
    Define(idx, eos, gastest::kAirCphs, gastest::kAirMu, gastest::kAirLambda, "real air");
    GasPropsRoot* root = sag_get_root_();
    double p = 1e5, cold = 50.0, hot = 20000.0;
    // Not printing: nothing printed, nothing counted.
    sagptck_(&p, &cold, &idx);
    EXPECT_EQ(zeltest::ErrText(), "");
    EXPECT_EQ(root->minWarnings, 0);

    SetIsPrinting(sys);
    sagptck_(&p, &cold, &idx);
    const std::string once = zeltest::ErrText();
    EXPECT_EQ(Count(once, "minimum temperature of validity domain"), 5);
    EXPECT_EQ(root->minWarnings, 5);
    for (const char* what : {"for equation of state", "for Cp, h and s has been reached (", "for residual part",
                             "for mu", "for lambda has been reached (T = 50.000K < Tmin = 200.000K) at t= "})
        EXPECT_NE(once.find(what), std::string::npos) << what;
    EXPECT_NE(once.find("(T = 50.000K < Tmin = 67.900K) at t = 0.000000 s\nusing pneumatic gas 7 (real air).\n"),
              std::string::npos);
    for (int i = 0; i < 4; ++i) sagptck_(&p, &cold, &idx);  // 25 asked, 16 printed
    EXPECT_EQ(Count(zeltest::ErrText(), "minimum temperature"), 16);
    EXPECT_EQ(root->minWarnings, 16);
    sagptck_(&p, &hot, &idx);
    EXPECT_EQ(Count(zeltest::ErrText(), "maximum temperature"), 5);
    EXPECT_EQ(Count(zeltest::ErrText(), "minimum temperature"), 16);
}

TEST_F(GasTest, ImpossibleStateRequestsAStepReductionAfterTheFirstEvaluation) {
    int idx = 1;
    DefineAir(idx);
    SetIsPrinting(sys);
    double p = -1.0, T = 50.0;
    sagptck_(&p, &T, &idx);
    EXPECT_EQ(sys->discHandling->stepReductionRequested, 1);
    EXPECT_EQ(zeltest::ErrText(), "");
    // During the first evaluation the checks run instead.
    sys->discHandling->stepReductionRequested = 0;
    sys->firstCall = 1;
    sagptck_(&p, &T, &idx);
    EXPECT_EQ(sys->discHandling->stepReductionRequested, 0);
    EXPECT_NE(zeltest::ErrText().find("minimum temperature"), std::string::npos);
}

}  // namespace

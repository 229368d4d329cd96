// Cubic equations of state: volume roots and cache, p-v-T derivatives, speed
// of sound, residual properties and parameter sensitivities.  Derivatives are
// checked against central differences of the pressure equation written out
// here.
#include <cmath>

#include "test_gas_fixture.h"

using gastest::GasTest;

namespace {

constexpr double kR = 296.8;  // nitrogen-like gas
constexpr double kTc = 126.2, kPc = 3.39e6, kW = 0.037;

double alphaOf(const EosParams& e, double T) {
    const double f = 1.0 + e.m * (1.0 - std::sqrt(T / e.Tc));
    return f * f;
}

// p(v, T) of each equation.
double pressure(const TpGas* g, double v, double T) {
    const EosParams& e = g->eos;
    const double R = g->r;
    switch (g->eosKind) {
        case 1: return R * T / (v - e.b) - e.a / (v * v);
        case 2: return R * T / (v - e.b) - e.a / (std::sqrt(T) * v * (v + e.b));
        case 3: return R * T / (v - e.b) - e.a * alphaOf(e, T) / (v * (v + e.b));
        case 4: return R * T / (v - e.b) - e.a * alphaOf(e, T) / (v * v + 2 * e.b * v - e.b * e.b);
        default: return R * T / v;
    }
}

double dpdT(const TpGas* g, double v, double T) {
    const double h = 1e-4 * T;
    return (pressure(g, v, T + h) - pressure(g, v, T - h)) / (2 * h);
}
double dpdv(const TpGas* g, double v, double T) {
    const double h = 1e-6 * v;
    return (pressure(g, v + h, T) - pressure(g, v - h, T)) / (2 * h);
}

double near(double expected, double rel) { return rel * std::fabs(expected) + 1e-300; }

}  // namespace

class RealGasTest : public GasTest {
protected:
    // The options as set at root creation, whatever an earlier test in this
    // process switched.
    void SetUp() override {
        GasTest::SetUp();
        opts = RGOpts{1, 0, 9.481481481481483e-06};
    }
    // A nitrogen-like gas of the given equation-of-state kind, with the
    // dry-air heat-capacity law.
    TpGas* Nitrogen(int index, int eosKind) {
        TpGas* g = sag_register_blank_gas_(index, nullptr, 0, 1);
        const double eos[8] = {double(eosKind), 8.3145 / kR, kTc, kPc, kW, 50, 2000, 0};
        sag_reinit_all_gas_data(eos, gastest::kAirCphs, gastest::kAirMu, gastest::kAirLambda, "nitrogen", g);
        return g;
    }
    double Volume(TpGas* g, double p, double T) {
        double v = -1.0;
        v_pti_(&v, &p, &T, g);
        return v;
    }
};

// Published values for the given nitrogen-like data at 2e6 Pa and 300 K.
TEST_F(RealGasTest, VolumesOfTheFourEquationsAreTheirGasRoots) {
    const double expected[5] = {0, 0.0439785, 0.0442353, 0.0445219, 0.0441926};
    for (int kind = 1; kind <= 4; ++kind) {
        TpGas* g = Nitrogen(kind, kind);
        const double v = Volume(g, 2e6, 300);
        EXPECT_NEAR(v, expected[kind], 1e-7) << kind;
        EXPECT_NEAR(pressure(g, v, 300), 2e6, 1e-6 * 2e6) << kind;
    }
}

// Van der Waals below Tc between the spinodals: three real roots.  Deflating
// the cubic by the returned root leaves a quadratic whose roots must be real
// and smaller.
TEST_F(RealGasTest, LargestOfThreeRootsIsReturned) {
    TpGas* g = Nitrogen(1, 1);
    const double p = 1e6, T = 100;
    const double v = Volume(g, p, T);
    const double a = g->eos.a, b = g->eos.b, Q = g->r * T / p;
    const double c2 = -(b + Q), c1 = a / p, c0 = -a * b / p;
    EXPECT_NEAR(((v + c2) * v + c1) * v + c0, 0.0, 1e-12);
    const double B = c2 + v, C = c1 + v * B;
    const double disc = B * B - 4 * C;
    ASSERT_GT(disc, 0.0);
    EXPECT_LT((-B + std::sqrt(disc)) / 2, v);
}

TEST_F(RealGasTest, OneEntryCacheHitsOnlyOnExactPressureAndTemperature) {
    TpGas* g = Nitrogen(1, 4);
    const double v = Volume(g, 2e6, 300);
    g->lastV = 0.5;  // a hit returns the stored volume without computing
    EXPECT_EQ(Volume(g, 2e6, 300), 0.5);
    EXPECT_NEAR(Volume(g, 2e6, 300.0001), v, 1e-6);
    EXPECT_EQ(g->lastT, 300.0001);
    // Mixture kinds 11, 13, 15 never touch the cache.
    for (int kind : {11, 13, 15}) {
        g->kind = kind;
        g->lastP = -1.0;
        g->lastT = -10.0;
        g->lastV = 0.0;
        EXPECT_NEAR(Volume(g, 2e6, 300), v, 1e-12);
        EXPECT_EQ(g->lastP, -1.0);
        EXPECT_EQ(g->lastV, 0.0);
    }
    g->kind = 1;
    rg2_disableCache_();
    Volume(g, 2e6, 300);
    EXPECT_EQ(g->lastP, -1.0);
}

TEST(RealGasOptions, InitialisationRunsOnceAndUndoesAnEarlierCacheSwitch) {
    opts = RGOpts{0, 0, 0.0};
    rg2_disableCache_();
    EXPECT_EQ(OptsRG_init(), 0);
    EXPECT_EQ(opts.cacheDisabled, 0);
    EXPECT_EQ(opts.seriesThreshold, 9.481481481481483e-06);
    rg2_disableCache_();
    EXPECT_EQ(OptsRG_init(), 1);
    EXPECT_EQ(opts.cacheDisabled, 1);
}

// Mended: redefining a gas resets its volume cache.
TEST_F(RealGasTest, RedefinedEquationDoesNotAnswerFromTheOldVolume) {
    TpGas* g = Nitrogen(1, 1);
    Volume(g, 2e6, 300);
    const double eos[8] = {4, 8.3145 / kR, kTc, kPc, kW, 50, 2000, 0};
    sag_reinit_eos_(eos, g);
    EXPECT_NEAR(Volume(g, 2e6, 300), 0.0441926, 1e-7);
}

TEST_F(RealGasTest, DerivativesMatchDifferencesOfThePressureEquation) {
    for (int kind = 1; kind <= 4; ++kind) {
        TpGas* g = Nitrogen(kind, kind);
        for (double T : {150.0, 300.0}) {
            double p = 2e6, t = T;
            double v = Volume(g, p, T);
            const double pT = dpdT(g, v, T), pv = dpdv(g, v, T);
            EXPECT_NEAR(dpdt_v_(&v, &p, &t, g), pT, near(pT, 1e-6)) << kind << " " << T;
            EXPECT_NEAR(dvdp_t_(&v, &p, &t, g), 1 / pv, near(1 / pv, 1e-6)) << kind << " " << T;
            EXPECT_NEAR(dvdt_p_(&v, &p, &t, g), -pT / pv, near(pT / pv, 1e-6)) << kind << " " << T;
        }
    }
}

// Any other equation-of-state kind behaves as a perfect gas: p/T, -v/p, v/T
// and no residual part.
TEST_F(RealGasTest, KindsOutsideTheCubicsArePerfectGases) {
    TpGas* g = Nitrogen(1, 1);
    double v = 0.05, p = 2e6, T = 300;
    for (int kind : {0, -1, 99}) {
        g->eosKind = kind;
        EXPECT_EQ(dpdt_v_(&v, &p, &T, g), p / T);
        EXPECT_EQ(dvdp_t_(&v, &p, &T, g), -v / p);
        EXPECT_EQ(dvdt_p_(&v, &p, &T, g), v / T);
        EXPECT_EQ(ures_(&v, &p, &T, g), 0.0);
        EXPECT_EQ(hres_(&v, &p, &T, g), 0.0);
        EXPECT_EQ(sres_(&v, &p, &T, g), 0.0);
        EXPECT_EQ(Cpres_(&v, &p, &T, g), 0.0);
        int i = 1;
        EXPECT_EQ(dvdr_(&v, &p, &T, &i), T / p);
        EXPECT_EQ(dvda_(&v, &p, &T, &i), 0.0);
        EXPECT_EQ(dvdb_(&v, &p, &T, &i), 0.0);
        EXPECT_EQ(dhresdr_(&v, &p, &T, &i), 0.0);
        // Left to us: outside the cubics the volume is the perfect-gas one.
        double vv = -1.0;
        g->lastP = -1.0;
        v_pti_(&vv, &p, &T, g);
        EXPECT_DOUBLE_EQ(vv, g->r * T / p);
        EXPECT_DOUBLE_EQ(rgZfactor_(&vv, &p, &T, &i), 1.0);
    }
}

TEST_F(RealGasTest, ResidualIdentities) {
    for (int kind = 1; kind <= 4; ++kind) {
        TpGas* g = Nitrogen(kind, kind);
        double T = 250, v = 0.03, p = pressure(g, v, T);
        const double R = g->r;
        // h - u = p v - R T in the residual parts.
        EXPECT_NEAR(hres_(&v, &p, &T, g) - ures_(&v, &p, &T, g), p * v - R * T, 1e-9 * R * T) << kind;
        if (kind == 1) {
            const double b = g->eos.b;
            EXPECT_NEAR(sres_(&v, &p, &T, g), R * std::log(p * (v - b) / (R * T)), 1e-9 * R);
            const double pT = dpdT(g, v, T), pv = dpdv(g, v, T);
            EXPECT_NEAR(Cpres_(&v, &p, &T, g), -R - T * pT * pT / pv, 1e-5 * R);
        }
    }
}

// Residual h and s against differences of the equation: with u_res from
// (du/dv)_T = T (dp/dT)_v - p and s_res = departure at equal (p, T), the
// temperature derivative of the real-gas enthalpy must equal cp.
TEST_F(RealGasTest, RealGasHeatCapacityIsTheSlopeOfItsEnthalpy) {
    for (int kind = 1; kind <= 4; ++kind) {
        Nitrogen(kind, kind);
        double p = 2e6;
        int i = kind;
        const double T = 200, h = 0.01;
        double T1 = T - h, T2 = T + h, T0 = T;
        const double slope = (sagh_(&p, &T2, &i) - sagh_(&p, &T1, &i)) / (2 * h);
        EXPECT_NEAR(sagpc_(&p, &T0, &i), slope, 1e-5 * slope) << kind;
        // And dh/dp at constant T from the enthalpy itself.
        double p1 = p * (1 - 1e-5), p2 = p * (1 + 1e-5);
        const double dhdp = (sagh_(&p2, &T0, &i) - sagh_(&p1, &T0, &i)) / (p2 - p1);
        EXPECT_NEAR(sagdhdp_t_(&p, &T0, &i), dhdp, 1e-5 * std::fabs(dhdp)) << kind;
    }
}

// c^2 = -v^2 gamma (dp/dv)_T, gamma from cp = dh/dT and
// cv = cp + T (dp/dT)_v^2 / (dp/dv)_T, all by differences.
TEST_F(RealGasTest, SpeedOfSoundOfEveryKind) {
    for (int kind = 0; kind <= 4; ++kind) {
        TpGas* g = Nitrogen(kind + 1, kind);
        int i = kind + 1;
        double p = 2e6, T = 300;
        double v = Volume(g, p, T);
        if (kind == 0) v = g->r * T / p;
        double T1 = T - 0.01, T2 = T + 0.01;
        const double cp = (sagh_(&p, &T2, &i) - sagh_(&p, &T1, &i)) / 0.02;
        const double pT = dpdT(g, v, T), pv = dpdv(g, v, T);
        const double cv = cp + T * pT * pT / pv;
        const double c = std::sqrt(-v * v * (cp / cv) * pv);
        EXPECT_NEAR(asound_(&v, &p, &T, &i), c, 1e-5 * c) << kind;
    }
}

TEST_F(RealGasTest, SensitivitiesMatchCentralDifferences) {
    opts.cacheDisabled = 1;
    for (int kind = 1; kind <= 4; ++kind) {
        TpGas* g = Nitrogen(kind, kind);
        int i = kind;
        double p = 2e6, T = 250;
        double v = Volume(g, p, T);
        struct Param { const char* name; double* field; double (*dv)(double*, double*, double*, int*);
                       double (*dh)(double*, double*, double*, int*); };
        const Param params[] = {{"R", &g->r, &dvdr_, &dhresdr_},
                                {"a", &g->eos.a, &dvda_, &dhresda_},
                                {"b", &g->eos.b, &dvdb_, &dhresdb_}};
        for (const Param& prm : params) {
            const double x0 = *prm.field, d = 1e-6 * x0;
            *prm.field = x0 + d;
            const double vPlus = Volume(g, p, T), hPlus = hres_(&v, &p, &T, g);
            *prm.field = x0 - d;
            const double vMinus = Volume(g, p, T), hMinus = hres_(&v, &p, &T, g);
            *prm.field = x0;
            const double dvdx = (vPlus - vMinus) / (2 * d), dhdx = (hPlus - hMinus) / (2 * d);
            EXPECT_NEAR(prm.dv(&v, &p, &T, &i), dvdx, near(dvdx, 1e-5)) << kind << " " << prm.name;
            EXPECT_NEAR(prm.dh(&v, &p, &T, &i), dhdx, near(dhdx, 1e-5)) << kind << " " << prm.name;
        }
    }
}

// A discriminant that is not a number leaves the caller's value; the density
// routine starts from the perfect-gas volume, so a real gas never reads an
// unwritten volume.
TEST_F(RealGasTest, NoRootLeavesTheCallersVolume) {
    TpGas* g = Nitrogen(1, 3);
    double v = 7.0, p = std::nan(""), T = 300;
    v_pti_(&v, &p, &T, g);
    EXPECT_EQ(v, 7.0);
    EXPECT_EQ(g->lastV, 7.0);
}

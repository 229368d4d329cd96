// Heat-capacity, enthalpy and entropy laws and transport laws, on the
// moist-air road with the given dry-air and water-vapour data.
#include <cmath>

#include "test_gas_fixture.h"

using gastest::GasTest;
using zeltest::ErrText;
using zeltest::FatalStatus;

namespace {

double rAir() { return 8.3145 / 0.0289651159; }

struct PropFn {
    const char* name;
    double (*f)(double*, double*, int*);
};
const PropFn kLaws[] = {{"cp", &sagpc_}, {"h", &sagh_}, {"s", &sags_}, {"mu", &sagum_}, {"lambda", &sagmal_}};

double at(double (*f)(double*, double*, int*), double p, double T, int index) { return f(&p, &T, &index); }

}  // namespace

// Published values for air at 300 K (ideal-gas tables): cp 1004.8 J/kg/K,
// mu 1.855e-5 Pa s, lambda 0.02616 W/m/K; none depends on pressure.
TEST_F(GasTest, DryAirAt300KMatchesTablesAtAnyPressure) {
    DefineAir();
    for (double p : {1e3, 1e5, 3e6}) {
        EXPECT_NEAR(at(sagpc_, p, 300, 201), 1004.8, 0.5) << p;
        EXPECT_NEAR(at(sagum_, p, 300, 201), 1.855e-5, 0.005e-5) << p;
        EXPECT_NEAR(at(sagmal_, p, 300, 201), 0.02616, 0.00005) << p;
        EXPECT_EQ(at(sagh_, p, 300, 201), at(sagh_, 1e5, 300, 201));
    }
    // Water vapour at 400 K: cp about 2000 J/kg/K (steam tables, low pressure).
    DefineVapour();
    EXPECT_NEAR(at(sagpc_, 1e4, 400, 202), 1.9e3, 0.15e3);
}

// At each inner bound the value just below equals the value at the bound.
TEST_F(GasTest, EveryLawIsContinuousAtItsInnerBounds) {
    DefineAir();
    DefineVapour();
    struct Case { int index; double T; };
    const Case cases[] = {{201, 1000}, {201, 5000}, {202, 1000}, {202, 1073.2}, {202, 5000}};
    for (const Case& c : cases)
        for (const PropFn& law : kLaws) {
            const double below = at(law.f, 1e5, std::nextafter(c.T, 0.0), c.index);
            const double above = at(law.f, 1e5, c.T, c.index);
            EXPECT_NEAR(below, above, 1e-9 * std::fabs(above) + 1e-9) << law.name << " gas " << c.index << " T " << c.T;
        }
}

TEST_F(GasTest, QuadraticExtrapolationKeepsValueAndSlopeAndStaysAboveHalf) {
    DefineAir();
    for (double Tb : {200.0, 6000.0}) {
        const double d = 1e-3;
        const double cpb = at(sagpc_, 1e5, Tb, 201);
        const double inner = Tb == 200.0 ? Tb + d : Tb - d, outer = Tb == 200.0 ? Tb - d : Tb + d;
        // Just below the bound and at it lie on different sets.
        EXPECT_NEAR(at(sagpc_, 1e5, std::nextafter(Tb, 0.0), 201), cpb, 1e-9 * cpb) << Tb;
        // One-sided slopes on both sides agree.
        const double slopeIn = (at(sagpc_, 1e5, inner, 201) - cpb) / (inner - Tb);
        const double slopeOut = (at(sagpc_, 1e5, outer, 201) - cpb) / (outer - Tb);
        EXPECT_NEAR(slopeIn, slopeOut, 1e-4 * std::fabs(slopeIn) + 1e-6) << Tb;
        // h keeps dh/dT = cp outside the domain.
        const double Tx = Tb == 200.0 ? 120.0 : 8000.0;
        const double dh = (at(sagh_, 1e5, Tx + 0.01, 201) - at(sagh_, 1e5, Tx - 0.01, 201)) / 0.02;
        EXPECT_NEAR(dh, at(sagpc_, 1e5, Tx, 201), 1e-5 * dh) << Tb;
    }
    for (double T : {150.0, 50.0, 5.0, 7000.0, 20000.0, 1e5})
        EXPECT_GT(at(sagpc_, 1e5, T, 201), 0.5 * at(sagpc_, 1e5, T < 1000 ? 200.0 : 6000.0, 201)) << T;
    double tmin, tmax, tmid;
    int i = 201;
    get_cphs_validity_domain_(&tmin, &tmax, &tmid, &i);
    EXPECT_EQ(tmin, 200.0);
    EXPECT_EQ(tmax, 6000.0);
    EXPECT_EQ(tmid, 3100.0);
}

// Closed forms of a perfect gas: ds = -r ln(p2/p1) at fixed T, (dh/dp)_T = 0,
// cv = cp - r, (dv/dT)_p = v/T with v = r T / p.
TEST_F(GasTest, PerfectGasIdentities) {
    DefineAir();
    const double r = rAir();
    for (double T : {250.0, 300.0, 1500.0}) {
        EXPECT_NEAR(at(sags_, 1e5, T, 201) - at(sags_, 2e5, T, 201), r * std::log(2.0), 1e-9 * r) << T;
        EXPECT_EQ(at(sagdhdp_t_, 1e5, T, 201), 0.0);
        EXPECT_NEAR(at(sagvc_, 1e5, T, 201), at(sagpc_, 1e5, T, 201) - r, 1e-9);
        EXPECT_NEAR(at(sagdvdt_p_, 1e5, T, 201), (r * T / 1e5) / T, 1e-12);
        EXPECT_NEAR(at(sagohr_, 1e5, T, 201), 1e5 / (r * T), 1e-12);
        EXPECT_NEAR(at(sagdvdp_t_, 1e5, T, 201), -(r * T / 1e5) / 1e5, 1e-15);
        EXPECT_NEAR(at(sagdpdt_v_, 1e5, T, 201), 1e5 / T, 1e-9);
    }
    // Speed of sound of air at 300 K: about 347 m/s (sqrt(1.4 r T)).
    double p = 1e5, T = 300, v = 1.0 / at(sagohr_, p, T, 201);
    int i = 201;
    EXPECT_NEAR(asound_(&v, &p, &T, &i), 347.2, 0.5);
}

// Hand-evaluated sets: E = A ln T + B/T + C/T^2 + D.
TEST(GasTransport, ExponentIsCappedAndResultFloored) {
    double T = 300.0, out = 0.0;
    TransportCoeffs big{0, 0, 0, 100.0}, small{0, 0, 0, -100.0}, plain{0.5, 0, 0, 1.0};
    compute_mu_NASA_(&T, &big, &out);
    EXPECT_DOUBLE_EQ(out, 1e-7 * std::exp(69.0));
    compute_lambda_NASA_(&T, &big, &out);
    EXPECT_DOUBLE_EQ(out, 1e-4 * std::exp(69.0));
    compute_mu_NASA_(&T, &small, &out);
    EXPECT_EQ(out, 1e-15);
    compute_lambda_NASA_(&T, &small, &out);
    EXPECT_EQ(out, 1e-15);
    compute_mu_NASA_(&T, &plain, &out);
    EXPECT_DOUBLE_EQ(out, 1e-7 * std::sqrt(300.0) * std::exp(1.0));
}

TEST_F(GasTest, EndLawsContinueUnchangedOutsideTheTransportBounds) {
    DefineAir();
    // Below 200 K the first set, E = 0.6216316 ln T - 36.60056/T - 1396.818/T^2 + 1.815022.
    const double T = 100.0;
    const double E = 0.6216316 * std::log(T) - 36.60056 / T - 1396.818 / (T * T) + 1.815022;
    EXPECT_NEAR(at(sagum_, 1e5, T, 201), 1e-7 * std::exp(E), 1e-12 * std::exp(E));
}

// Mended: a law of no interval leaves nothing to choose from; a zero cp at
// a bound would divide by zero in the quadratic extrapolation.
TEST_F(GasTest, LawsWithoutIntervalsAreRefused) {
    TpGas* g = sag_register_blank_gas_(1, nullptr, 0, 1);
    const double none[1] = {0.0};
    EXPECT_EQ(FatalStatus([&] { sag_reinit_cphs_(none, 2, g); }), 1);
    EXPECT_NE(ErrText().find("heat capacity law of gas 1 needs at least one temperature interval"), std::string::npos);
    EXPECT_EQ(FatalStatus([&] { sag_reinit_mu_(none, g); }), 1);
    EXPECT_EQ(FatalStatus([&] { sag_reinit_lambda_(none, g); }), 1);
    // A gas whose laws were never built is refused by the property functions.
    double p = 1e5, T = 300;
    int i = 1;
    EXPECT_EQ(FatalStatus([&] { sagpc_(&p, &T, &i); }), 1);
    EXPECT_EQ(FatalStatus([&] { sagum_(&p, &T, &i); }), 1);
}

TEST_F(GasTest, ZeroHeatCapacityAtABoundFallsBackToLinearExtrapolation) {
    TpGas* g = sag_register_blank_gas_(1, nullptr, 0, 1);
    const double eos[8] = {0, 0.028, 0, 0, 0, 100, 200, 0};
    sag_reinit_eos_(eos, g);
    // cp/r = -1 + T/100 on [100, 200): zero at the lower bound, slope 1/100.
    const double law[12] = {1, 100, 200, 0, 0, -1.0, 0.01, 0, 0, 0, 0, 0};
    sag_reinit_cphs_(law, 2, g);
    double p = 1e5, T = 50;
    int i = 1;
    EXPECT_NEAR(sagpc_(&p, &T, &i) / g->r, -0.5, 1e-12);
    // Above the upper bound (cp/r = 1, slope 0.01) the parabola is kept:
    // q = 0.01^2 / 2 = 5e-5, so cp/r(300) = 1 + 0.01*100 + 5e-5*100^2 = 2.5.
    T = 300;
    EXPECT_NEAR(sagpc_(&p, &T, &i) / g->r, 2.5, 1e-12);
}

TEST_F(GasTest, SevenCoefficientRecordsExtrapolateLinearly) {
    TpGas* g = sag_register_blank_gas_(1, nullptr, 0, 1);
    const double eos[8] = {0, 0.028, 0, 0, 0, 100, 2000, 0};
    sag_reinit_eos_(eos, g);
    // cp/r = 3.5 + 1e-3 T on both ranges (300..1000..3000).
    double rec[19] = {0, 0, 300, 3000, 1000, 3.5, 1e-3, 0, 0, 0, 0, 0, 3.5, 1e-3, 0, 0, 0, 0, 0};
    sagrjf_(rec, 1);
    EXPECT_EQ(g->cpOrigin, 3);
    double p = 1e5;
    int i = 1;
    for (double T : {100.0, 500.0, 4000.0}) EXPECT_NEAR(sagpc_(&p, &T, &i) / g->r, 3.5 + 1e-3 * T, 1e-12) << T;
}

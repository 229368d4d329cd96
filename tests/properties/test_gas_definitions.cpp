// Gas definition entries: constant-property perfect gases, the polynomial
// data record, the real-gas records, freezing at an operating point and the
// expression in T.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "test_gas_fixture.h"

namespace {

using gastest::GasTest;

// Reads one stored element of gas `index` and also checks that the read returns status 0. Selector
// 1 gives the gas constant r, 2 gives 8.3145 / r and 3 a bound, as the expectations below show.
double Element(int selector, int index) {
    double v = 0.0;
    EXPECT_EQ(get_gas_element_(&selector, &v, &index), 0);
    return v;
}

TEST_F(GasTest, ConstantPropertyGasFromCpAndCv) {
    int idx = 3;
    // r comes out as cp - cv: 1005 - 718 = 287, so element 2 is 8.3145 / 287, about 0.02897.
    sagrpgp_(1005.0, 718.0, 1.8e-5, 0.026, "air", idx);
    EXPECT_NEAR(Element(1, idx), 287.0, 1e-12);
    EXPECT_NEAR(Element(2, idx), 8.3145 / 287.0, 1e-15);
    double p = 2e5;
    // cp, mu and lambda stay constant even at 50 K and 5000 K, outside the reported domain.
    // Enthalpy is cp * T, so it is zero at 0 K.
    for (double T : {50.0, 500.0, 5000.0}) {
        EXPECT_NEAR(sagpc_(&p, &T, &idx), 1005.0, 1e-9) << T;
        EXPECT_NEAR(sagh_(&p, &T, &idx), 1005.0 * T, 1e-6) << T;
        EXPECT_NEAR(sagum_(&p, &T, &idx), 1.8e-5, 1e-18) << T;
        EXPECT_NEAR(sagmal_(&p, &T, &idx), 0.026, 1e-15) << T;
    }
    double lo, hi, mid;
    // A constant-property gas reports this fixed domain whatever cp and cv were given.
    get_cphs_validity_domain_(&lo, &hi, &mid, &idx);
    EXPECT_EQ(lo, 100.0);
    EXPECT_EQ(hi, 1000.0);
    EXPECT_EQ(mid, 10.0);

    int named = 4;
    // This variant takes no name, so the name is built from the index. The EoS bounds 250 and 600
    // are stored but do not limit cp, which stays at 1005 at 900 K.
    sagrpgp3_(1005.0, 718.0, 1.8e-5, 0.026, 250.0, 600.0, named);
    TpGas* g = get_tp_gas_(&named);
    EXPECT_STREQ(g->name, "gas with index = 4");
    EXPECT_EQ(g->eosTmin, 250.0);
    EXPECT_EQ(g->eosTmax, 600.0);
    double T = 900.0;
    EXPECT_NEAR(sagpc_(&p, &T, &named), 1005.0, 1e-9);
}

// Bad records stop with the pneumatic-data error; cp <= cv and r <= 0 would
// otherwise give an infinite or negative molar mass.
TEST_F(GasTest, BadDataRecordsStop) {
    // Record layout as used here: [2] Tref, [3] factor k, [4] r, [5] viscosity, [6] conductivity,
    // [7] and [8] data range, [9] base cp term. badR zeroes r and badMu makes the viscosity
    // negative.
    double rec[18] = {0, 0, 300.0, 1.0, 287.0, 1.8e-5, 0.026, 200.0, 1000.0, 1000.0, 0, 0, 0, 0, 0, 1, 0, 0};
    double badR[18], badMu[18];
    std::copy(rec, rec + 18, badR);
    std::copy(rec, rec + 18, badMu);
    badR[4] = 0.0;
    badMu[5] = -1.0;
    // The first entry is the molar mass, set to 0 to trigger the molar-mass error.
    const double eos[6] = {0.0, 132.45, 3790000, 0.037, 67.9, 1790};
    double janaf[19] = {};
    int four = 4, idx = 9;
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* second;
    } cases[] = {
        {"mu 0", [] { sagrpgp_(1005.0, 718.0, 0.0, 0.026, "a", 9); }, "Absolute viscosity should be greater"},
        {"cp = cv", [] { sagrpgp_(718.0, 718.0, 1.8e-5, 0.026, "a", 9); }, "cp should be greater than cv"},
        {"cp < cv 3", [] { sagrpgp3_(700.0, 718.0, 1.8e-5, 0.026, 1, 2, 9); }, "cp should be greater than cv"},
        {"record r 0", [&] { sagrgp_(badR, "a", 9); }, "gas constant should be greater"},
        {"record mu < 0", [&] { sagrgp_(badMu, "a", 9); }, "Absolute viscosity should be greater"},
        {"molar mass 0", [&] { sagrrgp_("a", eos, janaf, rec, &four, &idx); }, "molar mass should be greater"},
    };
    // Each case starts with empty captured text. rfind(..., 0) == 0 checks that the error text
    // begins with the pneumatic-data header.
    for (const Case& c : cases) {
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus(c.call), 1) << c.what;
        EXPECT_EQ(zeltest::ErrText().rfind("\nError in pneumatic data of gas 9.\n", 0), 0u) << c.what;
        EXPECT_NE(zeltest::ErrText().find(c.second), std::string::npos) << c.what;
        int nine = 9;
        // A failing case may leave gas 9 defined. Resetting it keeps the next case from starting
        // on a defined gas.
        if (sagval_(&nine)) sag_reset_gas_(&nine);
    }
}

TEST_F(GasTest, PolynomialRecordGasHasItsHeatCapacityAndEnthalpy) {
    // Tref 300, k 2, r 287, data [200, 1000].
    double rec[18] = {0, 0, 300.0, 2.0, 287.0, 1.8e-5, 0.026, 200.0, 1000.0, 500.0, 0, 0, -4.5, 0.01, 0, 1, 0, 0};
    int flat = 1, curved = 2;
    double p = 1e5;
    sagrgp_(rec, "flat", flat);
    for (double T : {250.0, 300.0, 800.0}) {
        EXPECT_NEAR(sagpc_(&p, &T, &flat), 1000.0, 1e-9);
        EXPECT_NEAR(sagh_(&p, &T, &flat), 1000.0 * T, 1e-7);
    }
    // Single-range viscosity law: a0 10^(a1 + a2 d) with d = T - Tref.
    double T = 400.0;
    // At 400 K, d = 100, so the exponent is -4.5 + 0.01 * 100 = -3.5.
    EXPECT_NEAR(sagum_(&p, &T, &flat), 1.8e-5 * std::pow(10.0, -4.5 + 1.0), 1e-15);
    // [10] and [11] add linear and quadratic terms in d = T - 300. At 450 K: 2 * (500 + 60 + 4.5)
    // = 1129.
    rec[10] = 0.4;
    rec[11] = 2e-4;
    sagrgp_(rec, "curved", curved);
    double Tref = 300.0;
    // Enthalpy at Tref is 2 * 500 * 300 = 300000. The central difference below checks that dh/dT
    // follows the curved cp.
    EXPECT_NEAR(sagh_(&p, &Tref, &curved), 2.0 * 500.0 * 300.0, 1e-6);
    for (double t : {250.0, 450.0, 900.0}) {
        const double d = t - 300.0, cp = 2.0 * (500.0 + 0.4 * d + 2e-4 * d * d);
        EXPECT_NEAR(sagpc_(&p, &t, &curved), cp, 1e-8) << t;
        double a = t - 0.01, b = t + 0.01;
        EXPECT_NEAR((sagh_(&p, &b, &curved) - sagh_(&p, &a, &curved)) / 0.02, cp, 1e-5) << t;
    }
    EXPECT_EQ(Element(1, curved), 287.0);
}

TEST_F(GasTest, RealGasRecordPrintsItsDomainEvenWhenReversed) {
    // The last two entries are the domain given reversed (1790, then 67.9). It is printed in that
    // order, not swapped.
    const double eos[6] = {0.0289651159, 132.45, 3790000, 0.037, 1790.0, 67.9};
    // Seven-coefficient record (low 200, high 6000, common 1000 K) with
    // cp / r = 3.5 in both ranges.
    double janaf[19] = {0, 0, 200.0, 6000.0, 1000.0};
    // Entry 5 starts the first seven-coefficient range and entry 12 the second. Each gets only its
    // constant term, 3.5.
    janaf[5] = janaf[12] = 3.5;
    const double rec[18] = {0, 0, 300.0, 1.0, 287.0, 1.8e-5, 0.026, 200.0, 1000.0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    int kind = 4, idx = 5;
    sagrrgp_("real air", eos, janaf, rec, &kind, &idx);
    EXPECT_NE(zeltest::OutText().find("\nEoS validity domain for real gas 5: [Tmin = 1790.000 K ; Tmax = 67.900 K]\n"),
              std::string::npos);
    TpGas* g = get_tp_gas_(&idx);
    EXPECT_EQ(g->kind, 2);
    EXPECT_EQ(g->eosKind, 4);
    EXPECT_EQ(g->omega, 0.037);
    EXPECT_EQ(Element(3, idx), 999999999999999.0);
    EXPECT_NEAR(Element(1, idx), 8.3145 / 0.0289651159, 1e-9);
    // Low pressure: the residual part vanishes and cp = 3.5 r.
    double p = 1e3, T = 500.0;
    // The loose tolerance allows for the small residual part that remains at 1e3 Pa.
    EXPECT_NEAR(sagpc_(&p, &T, &idx), 3.5 * 8.3145 / 0.0289651159, 0.05);
}

TEST_F(GasTest, FreezingAtAnOperatingPoint) {
    int idx = 1;
    DefineAir(idx);
    double p = 1e5, T = 400.0, Tref = 298.15;
    const double h298 = sagh_(&p, &Tref, &idx), cp400 = sagpc_(&p, &T, &idx);
    const double mu400 = sagum_(&p, &T, &idx), lam400 = sagmal_(&p, &T, &idx);
    // Freezing produces no text and switches the gas to kind 1. It keeps cp, mu and lambda at
    // their 400 K values and enthalpy equal at 298.15 K.
    EXPECT_EQ(sag_set_as_perfect_at_(p, T, get_tp_gas_(&idx)), 0);
    EXPECT_EQ(zeltest::AllText(), "");
    EXPECT_NEAR(sagh_(&p, &Tref, &idx), h298, 1e-6);
    for (double t : {150.0, 700.0, 3000.0}) {
        EXPECT_NEAR(sagpc_(&p, &t, &idx), cp400, 1e-9) << t;
        EXPECT_NEAR(sagum_(&p, &t, &idx), mu400, 1e-15) << t;
        EXPECT_NEAR(sagmal_(&p, &t, &idx), lam400, 1e-12) << t;
    }
    EXPECT_EQ(get_tp_gas_(&idx)->kind, 1);

    // Below every domain: three warnings, result 1, still frozen.
    int cold = 2;
    DefineAir(cold);
    double Tc = 100.0;
    const double cp100 = sagpc_(&p, &Tc, &cold);
    // 100 K is below the cp domain [200, 6000]. The call warns for cp, mu and lambda and returns
    // 1, but still freezes at cp(100 K).
    EXPECT_EQ(sag_set_as_perfect_at_(p, Tc, get_tp_gas_(&cold)), 1);
    const std::string err = zeltest::ErrText();
    EXPECT_NE(err.find("\nOperating temperature (100.0000 K) is outside the validity domain for cp [Tmin = 200.000 K "
                       "; Tmax = 6000.000 K],\n"),
              std::string::npos);
    EXPECT_NE(err.find("domain for mu ["), std::string::npos);
    EXPECT_NE(err.find("domain for lam ["), std::string::npos);
    EXPECT_NE(err.find("might be irrelevant"), std::string::npos);
    double t = 2000.0;
    EXPECT_NEAR(sagpc_(&p, &t, &cold), cp100, 1e-9);
}

TEST_F(GasTest, ExpressionInTemperature) {
    int idx = 1;
    sagrpgp_(1005.0, 718.0, 1.8e-5, 0.026, "air", idx);
    // An unreadable file only warns, returns 0 and leaves the expression handle at -1.
    EXPECT_EQ(sagrpavp_("/nonexistent/dir/cp_table.txt", &idx), 0);
    EXPECT_NE(zeltest::ErrText().find("\nWarning: Did not manage to read file /nonexistent/dir/cp_table.txt.\n"),
              std::string::npos);
    EXPECT_EQ(get_tp_gas_(&idx)->exprHandle, -1);
    // Text that is not a readable file is taken as an expression in T. The call returns 1 and
    // stores a handle.
    EXPECT_EQ(sagrpavp_("2*T+1", &idx), 1);
    EXPECT_GE(get_tp_gas_(&idx)->exprHandle, 0);
}

}  // namespace

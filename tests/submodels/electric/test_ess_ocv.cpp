// Open-circuit voltage, hysteresis and the entropic coefficient.
#include <cmath>

#include "ess_test_util.h"

using namespace esstest;

namespace {

class EssOcv : public EssTest {
protected:
    // Slots 12 .. 18 and the charge state.
    int32_t s[7] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t s0 = 0;
    double Imin = 1.0, width = 5.0, Tref = 25.0;
    double dx = 0, ocv = 0, ocvc = 0, ocvd = 0, dUdT = 0, ocveq = 0;

    int32_t Init(int hyst, int entropic, const char* ocv1, const char* ocv2, int interp = 1) {
        return ESSInitOCV3_(hyst, entropic, ocv1, "3.6+0*soc", "3.4+0*soc", "1e-3*soc/100", ocv2,
                            "3.6+0.002*Temp", "3.4+0.004*Temp", interp, 1, 1, 2, 1, &s[0], &s[1], &s[2], &s[3],
                            &s[4], &s[5], &s[6]);
    }
    int32_t Eval(int hyst, int entropic, int transition, double soc, double T, double I, double x, double Q = 10.0,
                 double eff = 1.0) {
        return ESSOCV3_(hyst, entropic, transition, &Imin, &width, &Tref, &soc, &T, &I, &x, &Q, &eff, &s[0], &s[1],
                        &s[2], &s[3], &s[4], &s[5], &s[6], &s0, &dx, &ocv, &ocvc, &ocvd, &dUdT, &ocveq);
    }
};

TEST_F(EssOcv, WithoutHysteresisEntropicShiftAroundReference) {
    ASSERT_EQ(Init(1, 2, "3+0.01*soc", ""), 1);
    EXPECT_EQ(s[4], -1);
    ASSERT_EQ(Eval(1, 2, 1, 50.0, 45.0, 2.0, 0.0), 1);
    // f(50) = 3.5, dUdT(50) = 5e-4, (T - Tref) = 20.
    EXPECT_DOUBLE_EQ(dUdT, 5e-4);
    EXPECT_NEAR(ocv, 3.5 + 5e-4 * 20.0, 1e-14);
    EXPECT_EQ(ocveq, ocv);
}

TEST_F(EssOcv, HysteresisBlendAndRates) {
    ASSERT_EQ(Init(2, 1, "", ""), 1);
    const double x = 0.3;
    // Charging at I = 3.6 A, Q = 10 Ah: 100 I / Q / 3600 = 0.01 %/s;
    // k = 0.01 * 3 / 5 = 0.006 1/s.
    SetFlag(0);
    ASSERT_EQ(Eval(2, 1, 1, 50.0, 25.0, 3.6, x), 1);
    EXPECT_DOUBLE_EQ(ocvc, 3.6);
    EXPECT_DOUBLE_EQ(ocvd, 3.4);
    EXPECT_NEAR(ocveq - ocv, (0.5 - x) * (3.6 - 3.4), 1e-14);
    EXPECT_NEAR(dx, 0.006 * (1 - x), 1e-15);
    EXPECT_EQ(s0, 1);
    // Discharging: towards the discharge curve at the rate k x.
    ASSERT_EQ(Eval(2, 1, 1, 50.0, 25.0, -3.6, x), 1);
    EXPECT_NEAR(dx, -0.006 * x, 1e-15);
    // Smooth transition at I = Imin: Hc + (Hd - Hc) w, w = 0.5 - 0.5 tanh 3.
    Imin = 3.6;
    const double w = 0.5 - 0.5 * 0.9950547536867305;
    ASSERT_EQ(Eval(2, 1, 2, 50.0, 25.0, 3.6, x), 1);
    EXPECT_NEAR(dx, 0.006 * (1 - x) + (0.006 * x - 0.006 * (1 - x)) * w, 1e-15);
    // The initial-voltage call (Q = 0, efficiency 0) stays finite.
    ASSERT_EQ(Eval(2, 1, 1, 50.0, 25.0, 0.0, x, 0.0, 0.0), 1);
    EXPECT_TRUE(std::isfinite(dx));
    EXPECT_NEAR(ocv, 3.4 + x * 0.2, 1e-14);
}

// Charging by one hysteresis width moves xhyst 1 - e^-3 of the way to 1.
TEST_F(EssOcv, OneWidthMovesNinetyFivePercent) {
    ASSERT_EQ(Init(2, 1, "", ""), 1);
    SetFlag(0);
    const double I = 3.6, Q = 10.0;                  // 0.01 %/s
    const double T = width / 0.01;                   // time for one width
    const int steps = 200000;
    const double h = T / steps;
    double x = 0.0;
    for (int k = 0; k < steps; ++k) {
        ASSERT_EQ(Eval(2, 1, 1, 50.0, 25.0, I, x, Q), 1);
        x += h * dx;
    }
    EXPECT_NEAR(x, 1.0 - std::exp(-3.0), 1e-4);
}

TEST_F(EssOcv, EntropicSettingOutsideRange) {
    ASSERT_EQ(Init(1, 1, "3.5", ""), 1);
    EXPECT_EQ(Eval(1, 4, 1, 50.0, 25.0, 0.0, 0.0), 0);
    EXPECT_EQ(Err(), "\ndUdTtype must be in [1,3].\n");
}

TEST_F(EssOcv, SetUpFailureNamesTheCurve) {
    EXPECT_EQ(Init(1, 1, "/no/such/ocv.data", ""), 0);
    EXPECT_NE(Err().find("\nError in strinitu initialization of open circuit voltage filename or expression.\n"),
              std::string::npos);
    zeltest::ClearText();
    EXPECT_EQ(ESSInitOCV3_(2, 1, "", "3.6", "/no/such/d.data", "", "", "", "", 1, 1, 1, 2, 1, &s[0], &s[1], &s[2],
                           &s[3], &s[4], &s[5], &s[6]),
              0);
    EXPECT_NE(Err().find("\nError in strinitu initialization of discharge open circuit voltage filename or "
                         "expression.\n"),
              std::string::npos);
}

// A bilinear table with slope 1e-3 V/K on [0, 10] and 5e-4 V/K on [10, 30].
class EssSlope : public EssOcv {
protected:
    std::string Grid(const char* t1 = "soc", const char* t2 = "Temp") {
        const std::vector<double> soc = {0, 100}, temp = {0, 10, 30};
        std::vector<double> v;
        for (double t : temp)
            for (double s : soc) v.push_back(3.0 + 0.01 * s + (t <= 10 ? 1e-3 * t : 0.01 + 5e-4 * (t - 10)));
        return AddGrid("ocv", soc, temp, v, t1, t2);
    }
    double SlopeAt(double T) {
        EXPECT_EQ(Eval(1, 3, 1, 40.0, T, 0.0, 0.0), 1);
        return dUdT;
    }
};

TEST_F(EssSlope, TableSlopeInsideIntervalsAndRampsAcrossGridLines) {
    const std::string name = Grid();
    ASSERT_EQ(Init(1, 3, "", name.c_str()), 1) << Err();
    EXPECT_GE(s[4], 0);
    // Middle 98 % of each interval: the table's slope.
    for (double T : {0.1, 5.0, 9.9}) EXPECT_NEAR(SlopeAt(T), 1e-3, 1e-12) << T;
    for (double T : {10.2, 20.0, 29.8}) EXPECT_NEAR(SlopeAt(T), 5e-4, 1e-12) << T;
    // Ramp from 9.9 to 10.2: at 10, one third of the way.
    EXPECT_NEAR(SlopeAt(10.0), 1e-3 + (5e-4 - 1e-3) / 3.0, 1e-12);
    EXPECT_NEAR(SlopeAt(10.05), 1e-3 + (5e-4 - 1e-3) * 0.5, 1e-12);
    // The voltage itself is the table's.
    EXPECT_NEAR(ocv, 3.4 + 0.01 + 5e-4 * 0.05, 1e-12);
}

TEST_F(EssSlope, ExpressionBuildsNoSplineAndDerivesSymbolically) {
    ASSERT_EQ(Init(1, 3, "", "3+0.01*soc+0.002*Temp*Temp"), 1);
    EXPECT_EQ(s[4], -1);
    EXPECT_NEAR(SlopeAt(10.0), 0.04, 1e-12);
    // With hysteresis: the mean of the two curves' slopes (0.002, 0.004).
    ASSERT_EQ(Init(2, 3, "", ""), 1);
    ASSERT_EQ(Eval(2, 3, 1, 40.0, 20.0, 0.0, 0.5), 1);
    EXPECT_NEAR(dUdT, 0.003, 1e-12);
}

// Each refused table prints its messages and builds nothing.  The object
// handed in is a valid two-input one: only the table decides.
TEST_F(EssSlope, RefusedTables) {
    static const int one[1] = {2};
    const double ax[2] = {0, 100}, v1[2] = {3.0, 4.0};
    rtablend_add("/mem/ess/ocv1d.data", 1, one, ax, v1, nullptr);
    struct Case {
        std::string text;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"/mem/ess/ocv1d.data",
         {"\nWith entropic coefficient modeling set to \"dUdT calculated from OCV data\" and interpolation type to "
          "\"linear\", only 2D table format is accepted for Open Circuit Voltage.\n",
          "\nIf your data only depends on soc, please set entropic coefficient modeling to \"no\".\n"}},
        {Grid("Temp", "soc"),
         {"\n\"dUdT calculated from OCV data\" mode is not compatible with axis reordering mechanism.\n",
          "\nPlease set the Open Circuit Voltage table as a function of soc and temperature in this order (X1:soc, "
          "X2:Temp).\n",
          "\nNote that the Table Editor can be used to interchanges axes.\n"}},
        // One temperature: no interval to take a slope over.
        {AddGrid("ocvT", {0, 100}, {25.0}, {3.0, 4.0}),
         {"\nWith entropic coefficient modeling set to \"dUdT calculated from OCV data\", the Open Circuit Voltage "
          "table needs at least 2 temperatures.\n"}},
    };
    for (const Case& c : cases) {
        zeltest::ClearText();
        int32_t object = Make("3+0.01*soc+0.001*Temp", ess::kSocTemp, "V"), spline = -1, n = 2, disc = 1;
        char soc[] = "soc", temp[] = "Temp";
        char* names[2] = {soc, temp};
        const char* units[3] = {"V", "%", "degC"};
        EXPECT_EQ(ESS_dUdT_linearized_disc2_(c.text.c_str(), &object, names, &n, &disc, const_cast<char**>(units),
                                             &spline),
                  0);
        EXPECT_EQ(spline, -1);
        std::string all;
        for (const std::string& m : c.messages) all += m;
        EXPECT_EQ(Err(), all) << c.text;
    }
}

}  // namespace

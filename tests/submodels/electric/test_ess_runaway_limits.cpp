// Thermal runaway (reactions, venting, self-discharge) and the operating
// limits.
#include <cmath>

#include "ess_test_util.h"

using namespace esstest;

namespace {

class EssVent : public EssTest {
protected:
    double Mg = 0.03, Pamb = 1.0, gamma = 1.4, Av = 1e-5, Vh = 1e-5, P0 = 1.2, Pb = 5.0, T = 26.85;  // 300 K
    double nsei = 0, nneg = 0, npos = 0, nelec = 0, nvent = 0;
    double dnsei = 0, dnneg = 0, dnpos = 0, dnelec = 0, vent = 0;
    int32_t mach = 0;
    double P, M, Pv, Tv, Vv, dnv, Phiv;

    void Run() {
        ASSERT_EQ(QTN_ESS_TR_venting_(&Mg, &Pamb, &gamma, &Av, &Vh, &P0, &Pb, &T, &nsei, &nneg, &npos, &nelec, &nvent,
                                      &dnsei, &dnneg, &dnpos, &dnelec, &vent, &mach, &P, &M, &Pv, &Tv, &Vv, &dnv, &Phiv),
                  1);
    }
    // Gas amount that gives the overpressure dp (bar) at 300 K.
    double GasFor(double dp) const { return dp * Vh * 1e5 / (8.314 * 300.0); }
};

TEST_F(EssVent, ClosedVentWithoutGas) {
    SetFlag(0);
    Run();
    EXPECT_DOUBLE_EQ(P, 1.2);
    EXPECT_EQ(M, 0.0);
    EXPECT_DOUBLE_EQ(Pv, P);
    EXPECT_DOUBLE_EQ(Tv, 300.0);
    EXPECT_EQ(Vv, 0.0);
    EXPECT_EQ(dnv, 0.0);
    P0 = 0.5;  // below ambient: the pressure never drops under it
    Run();
    EXPECT_DOUBLE_EQ(P, 1.0);
}

TEST_F(EssVent, OpensOnlyInAFreeEvaluationAndNeverCloses) {
    npos = GasFor(Pb + 1.0);
    SetFlag(2);
    Run();
    EXPECT_EQ(vent, 0.0);
    EXPECT_EQ(Reported(), 3);
    SetFlag(0);
    Run();
    EXPECT_EQ(vent, 1.0);
    npos = 0;
    P0 = 1.0;
    dnpos = 0.25;
    Run();
    EXPECT_EQ(vent, 1.0);
    // Open vent at P = Pamb: no flow of its own, the generated gas passes.
    EXPECT_DOUBLE_EQ(P, Pamb);
    EXPECT_EQ(M, 0.0);
    EXPECT_DOUBLE_EQ(dnv, 0.25);
    EXPECT_EQ(Phiv, 0.0);
}

TEST_F(EssVent, ChokedFlowAtMachOne) {
    vent = 1.0;
    npos = GasFor(20.0);
    SetFlag(0);
    Run();
    EXPECT_EQ(M, 1.0);
    EXPECT_EQ(mach, 1);
    EXPECT_NEAR(Tv, 2.0 * 300.0 / 2.4, 1e-12);
    EXPECT_NEAR(Pv, P / std::pow(1.2, 3.5), 1e-12);
    // Velocity as given: sqrt(gamma R Tk M / Mg) with the cell temperature.
    EXPECT_NEAR(Vv, std::sqrt(1.4 * 8.314 * 300.0 / 0.03), 1e-9);
    const double F = Vv * Pv * 1e5 * Av / (Tv * 8.314);
    EXPECT_NEAR(dnv, F, 1e-12 * F);
}

TEST_F(EssVent, ReactionsAndSelfDischarge) {
    double T3 = 126.85, dx, phi, dn, dz;  // 400 K
    const double kB = 1.38064852e-23, Ea = 1e-19;
    const double K = std::exp(-Ea / (kB * 400.0));
    double x = 0.25;
    ASSERT_EQ(QTN_ESS_TR_positive_(1000, 2.0, Ea, 1.0, 0.5, 3.0, &x, &T3, &dx, &phi, &dn), 1);
    EXPECT_NEAR(dx, 2.0 * 0.25 * 0.75 * K, 1e-15 * K);
    EXPECT_NEAR(phi, dx * 0.5 * 1000, 1e-12 * phi);
    EXPECT_NEAR(dn, dx * 0.5 * 3.0, 1e-12 * dn);
    // Overshoot outside [0, 1] with a fractional order gives no NaN.
    for (double bad : {-0.01, 1.02}) {
        x = bad;
        ASSERT_EQ(QTN_ESS_TR_positive_(1000, 2.0, Ea, 0.5, 0.5, 3.0, &x, &T3, &dx, &phi, &dn), 1);
        EXPECT_EQ(dx, 0.0);
        ASSERT_EQ(QTN_ESS_TR_sei_(1000, 2.0, Ea, 0.5, 0.5, 3.0, &x, &T3, &dx, &phi, &dn), 1);
        EXPECT_TRUE(std::isfinite(dx));
        ASSERT_EQ(QTN_ESS_TR_negative_(1000, 2.0, Ea, 0.5, 0.5, 3.0, 0.1, &x, &x, &T3, &dx, &dz, &phi, &dn), 1);
        EXPECT_TRUE(std::isfinite(dx) && std::isfinite(dz));
    }
    // Negative electrode: e = exp(-Ea/(kB Tk) - zsei/z0).
    x = 0.5;
    double z = 0.2;
    ASSERT_EQ(QTN_ESS_TR_negative_(1000, 2.0, Ea, 2.0, 0.5, 3.0, 0.1, &x, &z, &T3, &dx, &dz, &phi, &dn), 1);
    const double e = K * std::exp(-2.0);
    EXPECT_NEAR(dx, -2.0 * 0.25 * e, 1e-15 * e);
    EXPECT_NEAR(dz, 2.0 * 0.5 * e, 1e-15 * e);
    EXPECT_NEAR(phi, -0.5 * 1000 * dx, 1e-12 * phi);
    // Self-discharge discharges: Itr = -A K U 3600 Q < 0.
    double Q = 10, U = 4, Itr, Phiec;
    ASSERT_EQ(QTN_ESS_TR_selfdischarge_(2.0, Ea, &Q, &T3, &U, &Itr, &Phiec), 1);
    EXPECT_LT(Itr, 0.0);
    EXPECT_NEAR(Itr, -2.0 * K * 4 * 3600 * 10, 1e-12 * std::fabs(Itr));
    EXPECT_DOUBLE_EQ(Phiec, -Itr * U);
}

class EssLimits : public EssTest {
protected:
    int32_t h[4] = {-1, -1, -1, -1};  // high I, low I, high U, low U
    int32_t f[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    double socLo = 10, socHi = 90, TLo = -20, THi = 50, imin, imax, umin, umax;

    void SetUp() override {
        EssTest::SetUp();
        ASSERT_EQ(ESSInitLimits_("100", "-100", "4.2", "2.5", 1, 1, 2, 1, &h[0], &h[1], &h[2], &h[3]), 1);
    }
    int32_t Check(double soc, double T, double I, double U) {
        return ESSLimits2_(&soc, &T, &I, &U, &socLo, &socHi, &TLo, &THi, &h[1], &h[0], &h[3], &h[2], &f[0], &f[1],
                           &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &imin, &imax, &umin, &umax);
    }
};

TEST_F(EssLimits, ReportedOnceAndAgainAfterReEntering) {
    SetFlag(0);
    // At the limits: inside.
    EXPECT_EQ(Check(10, 50, 100, 4.2), 1);
    EXPECT_EQ(imin, -100.0);
    EXPECT_EQ(umax, 4.2);
    EXPECT_EQ(Err(), "");
    // Two limits at once: one opening line, messages in order.
    EXPECT_EQ(Check(95, 25, 150, 3.6), 2);
    EXPECT_EQ(Err(), "\n-----------------------\n\nhigh state of charge limit was exceeded\n"
                     "\nhigh current limit was exceeded\n");
    zeltest::ClearText();
    EXPECT_EQ(Check(95, 25, 150, 3.6), 1);
    EXPECT_EQ(Err(), "");
    // A crossing while discontinuities are watched is reported, not printed.
    SetFlag(2);
    EXPECT_EQ(Check(50, 25, 150, 3.6), 1);
    EXPECT_EQ(Reported(), 3);
    EXPECT_EQ(f[1], 1);
    SetFlag(0);
    EXPECT_EQ(Check(50, 25, 150, 3.6), 1);
    EXPECT_EQ(Check(95, 25, 150, 2.0), 2);
    EXPECT_EQ(Err(), "\n-----------------------\n\nhigh state of charge limit was exceeded\n"
                     "\nlow voltage limit was exceeded\n");
    zeltest::ClearText();
    int32_t bad = 9999;
    double soc = 50, T = 25, I = 0, U = 3;
    EXPECT_EQ(ESSLimits2_(&soc, &T, &I, &U, &socLo, &socHi, &TLo, &THi, &bad, &h[0], &h[3], &h[2], &f[0], &f[1],
                          &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &imin, &imax, &umin, &umax),
              0);
    EXPECT_NE(Err().find("\nError in evaluation of low current limit filename or expression.\n"), std::string::npos);
}

}  // namespace

// Moist air: density and specific heat, their derivatives, the control
// volumes and the mixer; transport properties; the submodel entry points and
// the smooth maximum.
#include <string>

#include "moist_fixture.h"

using namespace moisttest;
using zeltest::FatalStatus;

namespace {

// ------------------------------------------------------------------ density

TEST_F(MoistTest, DryAirIsAPerfectGas) {
    const Rho r = RhoOf(101325, 0.0, 293.15);
    EXPECT_NEAR(r.rho, 101325 / (kRda * 293.15), 1e-12);
    EXPECT_NEAR(r.rho, 1.204, 1e-3);   // tables: 1.204 kg/m3 at 20 degC, 1 atm
    EXPECT_EQ(r.alpha, 1 / 293.15);
    // Humid air: the perfect-gas mixture.
    const double x = 0.01;
    EXPECT_NEAR(RhoOf(101325, x, 293.15).rho, 101325 * (1 + x) / ((kRda + x * kRwv) * 293.15), 1e-12);
}

TEST_F(MoistTest, DensityAndSpecificHeatAreContinuousAcrossSaturation) {
    for (double T : {280.0, 300.0, 330.0}) {
        const double p = 101325, xs = Xs(p, T);
        const Rho below = RhoOf(p, xs * (1 - 1e-10), T), above = RhoOf(p, xs * (1 + 1e-10), T);
        EXPECT_LT(Rel(above.rho, below.rho), 1e-8);
        EXPECT_LT(Rel(above.cp, below.cp), 1e-8);
    }
}

TEST_F(MoistTest, DerivativesMatchCentralDifferences) {
    const double p = 101325;
    // Humid and fogged states.
    const double states[][2] = {{300, 0.01}, {285, 0.02}, {300, 0.05}};
    for (const auto& s : states) {
        double P = p, T = s[0], x = s[1];
        double rho = RhoOf(P, x, T).rho, rp, rt, rx, hp, ht, hx;
        moist_drho_(&P, &T, &x, &rho, &rp, &rt, &rx);
        moist_dh_(&P, &T, &x, &rho, &hp, &ht, &hx);
        auto rhoP = [&](double v) { return RhoOf(v, x, T).rho; };
        auto rhoT = [&](double v) { return RhoOf(P, x, v).rho; };
        auto rhoX = [&](double v) { return RhoOf(P, v, T).rho; };
        auto hP = [&](double v) { return Hspe(v, T, x); };
        auto hT = [&](double v) { return Hspe(P, v, x); };
        auto hX = [&](double v) { return Hspe(P, T, v); };
        const bool humid = x < Xs(P, T);
        // In fog the liquid terms of d(rho)/dp, d(rho)/dT and dh/dp take the
        // mixture's 1/rho as the liquid's specific volume (as given): there
        // the derivatives agree to the size of those terms only.
        const double tolRho = humid ? 1e-6 : 2e-3;
        EXPECT_LT(Rel(rp, Central(rhoP, P, 1.0)), tolRho) << T << " " << x;
        EXPECT_LT(Rel(rt, Central(rhoT, T, 1e-3)), tolRho) << T << " " << x;
        EXPECT_LT(Rel(rx, Central(rhoX, x, 1e-6)), 1e-5) << T << " " << x;
        EXPECT_LT(Rel(ht, Central(hT, T, 1e-3)), 1e-6) << T << " " << x;
        EXPECT_LT(Rel(hx, Central(hX, x, 1e-6)), 1e-6) << T << " " << x;
        if (humid) {
            EXPECT_EQ(hp, 0.0);   // exactly, for humid air
        } else {
            EXPECT_LT(Rel(hp, Central(hP, P, 10.0)), 0.05) << T << " " << x;
        }
    }
}

// --------------------------------------------------------- control volumes

TEST_F(MoistTest, IsobaricVolumeBalances) {
    double p = 101325, unused = 0, T = 300, x = 0.01, xin = 0.01, V = 2, Q = 0, c = 0, qm = 0, dx, dT;
    double h = Hspe(p, T, x), hin = h;
    const Rho r = RhoOf(p, x, T);
    const double M = V * r.rho;
    // Heat only: dT/dt = Q / (M cp).
    Q = 500;
    moist_cvol_(&p, &unused, &xin, &hin, &T, &x, &h, &qm, &Q, &V, &c, &dx, &dT);
    EXPECT_EQ(dx, 0.0);
    EXPECT_NEAR(dT, 500 / (M * r.cp), 1e-12);
    // Vapour source only: the water mass grows at c, the dry air stays:
    // d(x M/(1+x))/dt = c.
    Q = 0;
    c = 1e-3;
    moist_cvol_(&p, &unused, &xin, &hin, &T, &x, &h, &qm, &Q, &V, &c, &dx, &dT);
    EXPECT_NEAR(dx * M / (1 + x), c, 1e-15);
}

TEST_F(MoistTest, ClosedRigidVolumeConservesMassAndWater) {
    // Humid air heated in a closed rigid volume: dx/dt = 0 and, for the
    // perfect-gas mixture, dT/dt = Q/(M cv) with cv = cp - (r_da + x r_wv)/(1 + x)
    // and dp/dt = (p/T) dT/dt.
    double p = 101325, T = 300, x = 0.01, c = 0, Q = 800, V = 1.5, mc, mch, dp, dT, dx;
    int32_t n = 0;
    moist_cvol2_(&p, &T, &x, nullptr, nullptr, nullptr, nullptr, &n, &c, &Q, &V, &mc, &mch, &dp, &dT, &dx);
    const Rho r = RhoOf(p, x, T);
    const double cv = r.cp - (kRda + x * kRwv) / (1 + x);
    EXPECT_EQ(dx, 0.0);
    EXPECT_EQ(mc, 0.0);
    EXPECT_LT(Rel(dT, Q / (V * r.rho * cv)), 1e-9);
    EXPECT_LT(Rel(dp, p / T * dT), 1e-9);

    // Saturated air cooled: water condenses; the total mass (air plus
    // condensate) and the water are conserved, the air stays saturated.
    x = Xs(p, T);
    Q = -800;
    moist_cvol2_(&p, &T, &x, nullptr, nullptr, nullptr, nullptr, &n, &c, &Q, &V, &mc, &mch, &dp, &dT, &dx);
    double rho = RhoOf(p, x, T).rho, rp, rt, rx, xp, xt;
    moist_drho_(&p, &T, &x, &rho, &rp, &rt, &rx);
    moist_dahsatdp_(&p, &T, &xp);
    moist_dahsatdt_(&p, &T, &xt);
    EXPECT_GT(mc, 0.0);
    EXPECT_LT(dT, 0.0);
    EXPECT_NEAR(V * (rp * dp + rt * dT + rx * dx) + mc, 0.0, 1e-12 * mc);
    EXPECT_NEAR(V * rho / (1 + x) * dx + mc, 0.0, 1e-12 * mc);
    EXPECT_NEAR(xp * dp + xt * dT, dx, 1e-9 * std::fabs(dx));
    EXPECT_GT(mch, 0.0);
}

TEST_F(MoistTest, NegativeCondensationFallsBackToTheHumidResult) {
    // Saturated volume (x = xs counts as saturated) fed with dry air: the
    // four equations would evaporate (negative condensation); the result is
    // the humid one, dx/dt = (1 + x)/M (W - x D) with W = 0 and D = qm.
    double p = 101325, T = 300, c = 0, Q = 0, V = 1, mc = -1, mch = -1, dp, dT, dx;
    double x = Xs(p, T), qm[1] = {0.01}, pin[1] = {p}, tin[1] = {300}, xin[1] = {0};
    int32_t n = 1;
    moist_cvol2_(&p, &T, &x, qm, pin, tin, xin, &n, &c, &Q, &V, &mc, &mch, &dp, &dT, &dx);
    const double M = V * RhoOf(p, x, T).rho;
    EXPECT_EQ(mc, 0.0);
    EXPECT_EQ(mch, 0.0);
    EXPECT_LT(Rel(dx, -(1 + x) / M * x * qm[0]), 1e-12);
    // The same inflow into air just below saturation gives the same result.
    double xh = x * (1 - 1e-12), dp2, dT2, dx2;
    moist_cvol2_(&p, &T, &xh, qm, pin, tin, xin, &n, &c, &Q, &V, &mc, &mch, &dp2, &dT2, &dx2);
    EXPECT_LT(Rel(dx2, dx), 1e-9);
    EXPECT_LT(Rel(dT2, dT), 1e-6);
}

TEST_F(MoistTest, FlowMixer) {
    double p = 101325, total, tout, h, x;
    // One positive and one negative flow: the positive port's humidity; the
    // enthalpy of all flows over the positive one.
    double qm[2] = {0.3, -0.1}, hs[2] = {50000, 20000}, xs[2] = {0.012, 0.004};
    int32_t n = 2;
    moist_flow_mixer_(&p, qm, hs, xs, &n, &total, &tout, &h, &x);
    EXPECT_EQ(total, 0.3);
    EXPECT_NEAR(x, 0.012, 1e-15);
    EXPECT_NEAR(h, (50000 * 0.3 - 20000 * 0.1) / 0.3, 1e-9);
    EXPECT_LT(std::fabs(Hspe(p, tout + 273.15, x) - h), 1e-8);
    // No flow: plain means, the humidity as dry-air weighted.
    double zero[2] = {0, 0};
    moist_flow_mixer_(&p, zero, hs, xs, &n, &total, &tout, &h, &x);
    EXPECT_EQ(total, 0.0);
    EXPECT_EQ(h, 35000.0);
    EXPECT_NEAR(x, (0.012 / 1.012 + 0.004 / 1.004) / (1 / 1.012 + 1 / 1.004), 1e-15);
    // Two equal flows of dry-air weight: the mean humidity.
    double qe[2] = {1.012, 1.004};
    moist_flow_mixer_(&p, qe, hs, xs, &n, &total, &tout, &h, &x);
    EXPECT_NEAR(x, 0.008, 1e-15);
}

TEST_F(MoistTest, FlowMixerRefusesNoFlows) {
    double p = 101325, total, tout, h, x, v = 0;
    for (int32_t n : {0, -3}) {
        zeltest::ClearText();
        EXPECT_EQ(FatalStatus([&] { moist_flow_mixer_(&p, &v, &v, &v, &n, &total, &tout, &h, &x); }), 1);
        EXPECT_EQ(Err(), "\nInvalid number of flows in moist_flow_mixer (" + std::to_string(n) +
                             "): at least one is needed.\n");
    }
}

// ---------------------------------------------------------------- transport

TEST_F(MoistTest, TransportOfDryAirIsTheGasLibrarys) {
    double p = 101325, t = 20, x = 0, mu, lam, T = 293.15;
    int da = 201;
    moist_trans_(&p, &t, &x, &mu, &lam);
    Xs(p, T);
    EXPECT_EQ(mu, sagum_(&p, &T, &da));
    EXPECT_EQ(lam, sagmal_(&p, &T, &da));
    EXPECT_NEAR(mu, 1.81e-5, 0.02e-5);    // tables: 18.1 uPa s at 20 degC
    EXPECT_NEAR(lam, 0.0257, 0.0005);     // tables: 0.0257 W/(m K)
    // A very small humidity: close to dry air.
    x = 1e-12;
    double mu2, lam2;
    moist_trans_(&p, &t, &x, &mu2, &lam2);
    EXPECT_LT(Rel(mu2, mu), 1e-10);
    EXPECT_LT(Rel(lam2, lam), 1e-10);
}

TEST_F(MoistTest, WilkeMixingRules) {
    double p = 101325, t = 40, T = 313.15, x = 0.03, mu, lam;
    moist_trans_(&p, &t, &x, &mu, &lam);
    int da = 201, wv = 202;
    const double mi[2] = {sagum_(&p, &T, &da), sagum_(&p, &T, &wv)};
    const double li[2] = {sagmal_(&p, &T, &da), sagmal_(&p, &T, &wv)};
    const double Mi[2] = {kMda, kMwv};
    const double y[2] = {1 / (1 + x / kA), 1 - 1 / (1 + x / kA)};
    // Textbook Wilke: mu = sum y_i mu_i / sum_j y_j phi_ij.
    auto phi = [&](const double* v, int i, int j) {
        const double a = 1 + std::sqrt(v[i] / v[j]) * std::pow(Mi[j] / Mi[i], 0.25);
        return a * a / std::sqrt(8 * (1 + Mi[i] / Mi[j]));
    };
    double wilke = 0;
    for (int i = 0; i < 2; ++i) wilke += y[i] * mi[i] / (y[0] * phi(mi, i, 0) + y[1] * phi(mi, i, 1));
    EXPECT_LT(Rel(mu, wilke), 1e-12);
    // Conductivity: (M_wv/M_da)^(1/4) multiplies sqrt(lambda_wv/lambda_da)
    // (the textbook rule divides it).
    const double c = std::pow(kMwv / kMda, 0.25), s = std::sqrt(li[1] / li[0]);
    const double F = (1 + s * c) * (1 + s * c) / std::sqrt(8 * (1 + kMwv / kMda));
    const double given = li[0] / (1 + (y[1] / y[0]) * F * li[0] / li[1]) + li[1] / (1 + (y[0] / y[1]) * F);
    EXPECT_LT(Rel(lam, given), 1e-12);
    double textbook = 0;
    for (int i = 0; i < 2; ++i) textbook += y[i] * li[i] / (y[0] * phi(li, i, 0) + y[1] * phi(li, i, 1));
    EXPECT_GT(Rel(lam, textbook), 1e-4);
}

TEST_F(MoistTest, TransportIsContinuousAtSaturation) {
    double p = 101325, t = 25, T = 298.15, mu1, l1, mu2, l2;
    double x1 = Xs(p, T), x2 = x1 * (1 + 1e-10);
    moist_trans_(&p, &t, &x1, &mu1, &l1);
    moist_trans_(&p, &t, &x2, &mu2, &l2);
    EXPECT_LT(Rel(mu2, mu1), 1e-9);
    EXPECT_LT(Rel(l2, l1), 1e-9);
    // Well into fog the liquid's share shows.
    double x3 = 3 * x1, mu3, l3;
    moist_trans_(&p, &t, &x3, &mu3, &l3);
    EXPECT_GT(mu3, mu1);
    EXPECT_GT(l3, l1);
}

// ------------------------------------------------------------- entry points

TEST_F(MoistTest, EntryPoints) {
    double p = 101325, T = 300, rh = 0, x = -1, h;
    int32_t flag = 5;
    th_ma_rh_to_ah_(&p, &T, &rh, &x, &h, &flag);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(flag, 0);
    EXPECT_NEAR(h, GasH(p, T, 201) - GasH(611, 273.16, 201), 1e-9);
    rh = 60;
    th_ma_rh_to_ah_(&p, &T, &rh, &x, &h, &flag);
    EXPECT_EQ(h, Hspe(p, T, x));

    double xs;
    for (double t : {300.0, 373.0, 373.2, 400.0}) {
        const int lim = moist_ahsat_(&p, &t, &xs);
        EXPECT_EQ(th_ma_ahsat_(&p, &t, &xs), lim == 1 ? 0 : 1) << t;
    }
    double hot = 400;
    EXPECT_EQ(th_ma_ahsat_(&p, &hot, &xs), 0);

    // Unfogged air passes unchanged; fogged air loses its fog at the same
    // enthalpy per kg of dry air.
    double xu = 0.01, hu = Hspe(p, T, xu), Ts, xo;
    th_ma_fog_to_sat_(&p, &T, &xu, &hu, &Ts, &xo);
    EXPECT_EQ(Ts, T);
    EXPECT_EQ(xo, xu);
    EXPECT_EQ(hu, Hspe(p, T, xu));
    double xf = 0.05, hf = Hspe(p, T, xf);
    const double H = hf * (1 + xf);
    th_ma_fog_to_sat_(&p, &T, &xf, &hf, &Ts, &xo);
    EXPECT_NEAR(hf * (1 + xo), H, 1e-9);
    EXPECT_NEAR(xo, Xs(p, Ts), 1e-12);
}

TEST_F(MoistTest, SmoothMaximum) {
    struct Case {
        double a, b, w, expected;
    };
    const Case cases[] = {
        {1, 1, 0.01, 1.01},      // a (1 + w) at b = a
        {1, 2, 0.01, 2},         // z above 42
        {1, 0.1, 0.01, 1},       // z below -42
        {0, 3, 0.01, 3},         // a w = 0: the plain maximum
        {2, -1, 0, 2},
    };
    for (const Case& c : cases) {
        double a = c.a, b = c.b, w = c.w;
        EXPECT_NEAR(th_smooth_(&a, &b, &w), c.expected, 1e-15) << c.a << " " << c.b;
    }
    double a = 1, b = 1.02, w = 0.01;
    EXPECT_GT(th_smooth_(&a, &b, &w), 1.02);
}

}  // namespace

// Saturation lookups on synthetic curves with decreasing axes (from the
// critical point down, as the curve builders pass them).
#include <cmath>
#include <string>
#include <vector>

#include "tables/ndspline_api.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_utils.h"

namespace {

using tpftest::TpfTest;

constexpr int N = 41;
constexpr double Tc = 300.0, pc = 4.0e6, rhoc = 500.0;

// Dew pressure of the synthetic curve: pc exp(6 (1 - Tc/T)); the bubble
// pressure lies 10 % above it, the densities are straight lines in T.
double pDew(double T) { return pc * std::exp(6.0 * (1.0 - Tc / T)); }
double pBub(double T) { return 1.1 * pDew(T); }
double rhoL(double T) { return rhoc + 4.0 * (Tc - T); }
double rhoV(double T) { return rhoc - 4.0 * (Tc - T) * 0.98; }

struct Curve {
    std::vector<double> T, pV, pL, rL, rV;
    Curve() : T(N), pV(N), pL(N), rL(N), rV(N) {
        polynom_2nd_order_create_range(N, Tc, 200.0, T.data());
        for (int i = 0; i < N; ++i) {
            pV[i] = pDew(T[i]);
            pL[i] = pBub(T[i]);
            rL[i] = rhoL(T[i]);
            rV[i] = rhoV(T[i]);
        }
    }
};

TPF_EOS_SAT* PureLookup(const Curve& c) {
    TPF_EOS_SAT* s = tpf_create_TPF_EOS_SAT_instance();
    s->t_crit = Tc;
    s->p_crit = pc;
    s->rho_crit = rhoc;
    s->t_from_p = zel_init_Akima_cubic_spline(N, c.pV.data(), c.T.data(), "T(p)");
    s->p_from_t = zel_init_Akima_cubic_spline(N, c.T.data(), c.pV.data(), "p(T)");
    s->rho_liq_from_p = zel_init_Akima_cubic_spline(N, c.pV.data(), c.rL.data(), "rhoLiq(p)");
    s->rho_vap_from_p = zel_init_Akima_cubic_spline(N, c.pV.data(), c.rV.data(), "rhoVap(p)");
    s->rho_liq_from_t = zel_init_Akima_cubic_spline(N, c.T.data(), c.rL.data(), "rhoLiq(T)");
    s->rho_vap_from_t = zel_init_Akima_cubic_spline(N, c.T.data(), c.rV.data(), "rhoVap(T)");
    return s;
}

TPF_EOS_SAT_GLIDE* GlideLookup(const Curve& c) {
    TPF_EOS_SAT_GLIDE* g = tpf_create_TPF_EOS_SAT_GLIDE_instance();
    std::vector<double> tBub(N), tDew(N);
    // Pressure-driven branches over the dew pressures: the dew temperature is
    // the grid, the bubble temperature solves pBub(T) = p (closed form).
    for (int i = 0; i < N; ++i) {
        tDew[i] = c.T[i];
        tBub[i] = 6.0 * Tc / (6.0 - std::log(c.pV[i] / (1.1 * pc)));
    }
    std::vector<double> rLp(N), rVp(N);
    for (int i = 0; i < N; ++i) {
        rLp[i] = rhoL(tBub[i]);
        rVp[i] = rhoV(tDew[i]);
    }
    EXPECT_EQ(tpf_eos_sat_glide_init_pressure_driven_splines(g, N, c.pV.data(), tBub.data(), tDew.data(),
                                                             rLp.data(), rVp.data()), 0);
    EXPECT_EQ(tpf_eos_sat_glide_init_temperature_driven_splines(g, N, c.T.data(), c.pL.data(), c.pV.data(),
                                                                c.rL.data(), c.rV.data()), 0);
    EXPECT_EQ(tpf_eos_sat_glide_init_glide_splines(g, N, c.T.data(), c.pL.data(), c.pV.data(), c.rL.data(),
                                                   c.rV.data()), 0);
    g->t_branch_t = Tc;
    g->t_branch_p = 4.2e6;
    g->t_branch_rho = 510.0;
    g->p_branch_t = 299.0;
    g->p_branch_p = pc;
    g->p_branch_rho = 490.0;
    return g;
}

TEST_F(TpfTest, PureLookupsAtAndAboveTheCriticalPoint) {
    Curve c;
    TPF_EOS_SAT* s = PureLookup(c);
    for (double p : {pc, 2 * pc}) {
        EXPECT_EQ(tpf_eos_sat_get_t_from_p(s, p), Tc);
        EXPECT_EQ(tpf_eos_sat_get_rhoLiq_from_p(s, p), rhoc);
        EXPECT_EQ(tpf_eos_sat_get_rhoVap_from_p(s, p), rhoc);
    }
    for (double T : {Tc, 350.0}) {
        EXPECT_EQ(tpf_eos_sat_get_p_from_t(s, T), pc);
        EXPECT_EQ(tpf_eos_sat_get_rhoLiq_from_t(s, T), rhoc);
        EXPECT_EQ(tpf_eos_sat_get_rhoVap_from_t(s, T), rhoc);
    }
    // Above Tc the slope is the curve's slope at Tc: dp/dT = 6 pc / Tc there.
    const double slopeTc = tpf_eos_sat_get_dpdt_from_t(s, Tc);
    EXPECT_EQ(tpf_eos_sat_get_dpdt_from_t(s, 350.0), slopeTc);
    EXPECT_NEAR(slopeTc, 6.0 * pc / Tc, 0.01 * 6.0 * pc / Tc);
    EXPECT_EQ(tpf_eos_sat_get_dtdp_from_p(s, 2 * pc), tpf_eos_sat_get_dtdp_from_p(s, pc));
    // Below: the curve itself.
    EXPECT_NEAR(tpf_eos_sat_get_p_from_t(s, 250.0), pDew(250.0), 1e-4 * pDew(250.0));
    EXPECT_NEAR(tpf_eos_sat_get_rhoLiq_from_t(s, 250.0), rhoL(250.0), 1e-6);
    std::free(s);
}

TEST_F(TpfTest, ValuesAreFlooredAndRefusedHandlesGiveNaN) {
    Curve c;
    TPF_EOS_SAT* s = PureLookup(c);
    // The vapour density line 500 - 3.92 (300 - T) crosses zero near 172.4 K:
    // extrapolated below it, the value is floored.
    EXPECT_EQ(tpf_eos_sat_get_rhoVap_from_t(s, 100.0), 1e-12);
    EXPECT_GT(tpf_eos_sat_get_rhoVap_from_t(s, 180.0), 1e-12);
    std::free(s);

    TPF_EOS_SAT* blank = tpf_create_TPF_EOS_SAT_instance();
    blank->t_crit = Tc;
    blank->p_crit = pc;
    EXPECT_TRUE(std::isnan(tpf_eos_sat_get_t_from_p(blank, 1e5)));
    EXPECT_TRUE(std::isnan(tpf_eos_sat_get_dpdt_from_t(blank, 250.0)));
    std::free(blank);
    TPF_EOS_SAT_GLIDE* g = tpf_create_TPF_EOS_SAT_GLIDE_instance();
    EXPECT_EQ(g->t_liq_from_p, -1);
    EXPECT_EQ(g->b_pv, -1);
    EXPECT_EQ(g->p_branch_p, -1.0);
    g->p_branch_p = pc;
    EXPECT_TRUE(std::isnan(tpf_eos_sat_glide_get_tLiqK_from_p(g, 1e5)));
    std::free(g);
}

TEST_F(TpfTest, GlideLineAndEqualDensities) {
    const double T[] = {300.0, 280.0, 260.0}, pL[] = {4.0e6, 3.0e6, 2.0e6}, pV[] = {3.8e6, 2.5e6, 1.5e6};
    const double rL[] = {500.0, 700.0, 800.0}, rV[] = {500.0, 100.0, 50.0};
    TPF_EOS_SAT_GLIDE* g = tpf_create_TPF_EOS_SAT_GLIDE_instance();
    ASSERT_EQ(tpf_eos_sat_glide_init_glide_splines(g, 3, T, pL, pV, rL, rV), 0);
    g->t_branch_t = 300.0;
    EXPECT_NEAR(glide_get_aPv_from_t(g, 300.0), 0.0, 1e-9);       // equal densities
    EXPECT_NEAR(glide_get_bPv_from_t(g, 300.0), 3.9e6, 1e-6);      // mean pressure
    // At 280 K the line through (100, 2.5e6) and (700, 3.0e6): slope 5e5/600.
    EXPECT_NEAR(glide_get_aPv_from_t(g, 280.0), 5e5 / 600.0, 1e-9);
    EXPECT_NEAR(glide_get_bPv_from_t(g, 280.0), 2.5e6 - 5e5 / 600.0 * 100.0, 1e-6);
    std::free(g);
}

TEST_F(TpfTest, GlideCompositeSolves) {
    Curve c;
    TPF_EOS_SAT_GLIDE* g = GlideLookup(c);
    const double T = c.T[20];  // a knot: the splines hold the given values there
    const double rl = rhoL(T), rv = rhoV(T);
    double rhoVap = 0, rhoLiq = 0, p = 0;
    tpf_eos_sat_glide_from_tx_opt(g, T, -0.5, &rhoVap, &rhoLiq, &p);
    EXPECT_NEAR(p, pBub(T), 1e-6 * pBub(T));
    tpf_eos_sat_glide_from_tx_opt(g, T, 0.0, &rhoVap, &rhoLiq, &p);
    EXPECT_NEAR(p, pBub(T), 1e-6 * pBub(T));
    tpf_eos_sat_glide_from_tx_opt(g, T, 1.0, &rhoVap, &rhoLiq, &p);
    EXPECT_NEAR(p, pDew(T), 1e-6 * pDew(T));
    EXPECT_NEAR(rhoVap, rv, 1e-9);
    EXPECT_NEAR(rhoLiq, rl, 1e-9);
    // x = 0.25: 1/rho = x/rhoV + (1-x)/rhoL, p on the straight line between
    // the dew point (rhoV, pDew) and the bubble point (rhoL, pBub).
    const double rho = 1.0 / (0.25 / rv + 0.75 / rl);
    const double expected = pDew(T) + (pBub(T) - pDew(T)) * (rho - rv) / (rl - rv);
    tpf_eos_sat_glide_from_tx_opt(g, T, 0.25, &rhoVap, &rhoLiq, &p);
    EXPECT_NEAR(p, expected, 1e-6 * expected);
    EXPECT_GT(p, pDew(T));
    EXPECT_LT(p, pBub(T));

    // From (T, rho) inside the dome: the same line, then the pressure-driven
    // densities at that pressure.
    tpf_eos_sat_glide_from_trho_opt(g, T, rho, &rhoVap, &rhoLiq, &p);
    EXPECT_NEAR(p, expected, 1e-6 * expected);
    EXPECT_EQ(rhoVap, tpf_eos_sat_glide_get_rhoVap_from_p(g, p));
    EXPECT_EQ(rhoLiq, tpf_eos_sat_glide_get_rhoLiq_from_p(g, p));

    // sat_from_px lands on the two-phase line at the pressure.
    const double ps = 1.5e6, x = 0.4;
    tpf_eos_sat_glide_sat_from_px(g, ps, x, &rhoVap, &rhoLiq, &p);
    const double Tx = p;
    const double rhoX = rhoLiq * rhoVap / (rhoVap + x * (rhoLiq - rhoVap));
    EXPECT_NEAR(glide_get_bPv_from_t(g, Tx) + glide_get_aPv_from_t(g, Tx) * rhoX, ps, 1e-6);
    // Between the bubble temperature (lower) and the dew temperature.
    EXPECT_GT(Tx, tpf_eos_sat_glide_get_tLiqK_from_p(g, ps));
    EXPECT_LT(Tx, tpf_eos_sat_glide_get_tVapK_from_p(g, ps));
    std::free(g);
}

TEST_F(TpfTest, GlideAboveTheBranches) {
    Curve c;
    TPF_EOS_SAT_GLIDE* g = GlideLookup(c);
    double rv = 0, rl = 0, out = 0;
    tpf_eos_sat_glide_from_p_opt(g, pc, &rv, &rl, &out);
    EXPECT_EQ(out, 299.0);
    EXPECT_EQ(rv, 490.0);
    EXPECT_EQ(rl, -1.0);
    tpf_eos_sat_glide_sat_from_px(g, 5e6, 0.5, &rv, &rl, &out);
    EXPECT_EQ(out, 299.0);
    EXPECT_EQ(rl, -1.0);
    tpf_eos_sat_glide_from_prho(g, 5e6, 300.0, &rv, &rl, &out);
    EXPECT_EQ(out, 299.0);
    for (double x : {0.0, 0.5}) {
        tpf_eos_sat_glide_from_tx_opt(g, 301.0, x, &rv, &rl, &out);
        EXPECT_EQ(out, 4.2e6);
        EXPECT_EQ(rv, 510.0);
        EXPECT_EQ(rl, -1.0);
    }
    tpf_eos_sat_glide_from_t_opt(g, 301.0, &rv, &rl, &out);
    EXPECT_EQ(out, 4.2e6);
    tpf_eos_sat_glide_from_trho_opt(g, 301.0, 400.0, &rv, &rl, &out);
    EXPECT_EQ(rl, -1.0);
    // A plain lookup above the branch is clamped to the spline at its end.
    EXPECT_EQ(tpf_eos_sat_glide_get_tVapK_from_p(g, 9e6), tpf_eos_sat_glide_get_tVapK_from_p(g, pc));
    EXPECT_EQ(tpf_eos_sat_glide_get_pVapA_from_t(g, 320.0), tpf_eos_sat_glide_get_pVapA_from_t(g, Tc));
    EXPECT_EQ(tpf_eos_sat_glide_get_daPvdt_from_t(g, 320.0), tpf_eos_sat_glide_get_daPvdt_from_t(g, Tc));
    std::free(g);
}

TEST_F(TpfTest, GlideInitialisersReportFailedSplines) {
    const double p[] = {3.0, 1.0, 2.0}, v[] = {1.0, 2.0, 3.0};
    TPF_EOS_SAT_GLIDE* g = tpf_create_TPF_EOS_SAT_GLIDE_instance();
    EXPECT_EQ(tpf_eos_sat_glide_init_pressure_driven_splines(g, 3, p, v, v, v, v), 2);
    EXPECT_NE(zeltest::ErrText().find("'(vapor) rhoSat=f(pSatA)' cubic spline!"), std::string::npos);
    EXPECT_EQ(tpf_eos_sat_glide_init_temperature_driven_splines(g, 3, p, v, v, v, v), 2);
    EXPECT_NE(zeltest::ErrText().find("'(liquid) pSatA=f(tSatK)' cubic spline!"), std::string::npos);
    std::free(g);
}

}  // namespace

// The specific-heat-ratio spline and the pressure-density spline of a liquid:
// their pressure grids, the values at the grid points, the fluids that get no
// spline, the no-test flag and the failures.
#include <cmath>
#include <limits>
#include <string>

#include "liquid_fixture.h"
#include "properties/liquid_cav.h"
#include "properties/liquid_props.h"
#include "properties/liquid_splines.h"
#include "tables/ndspline_api.h"
#include "tables/spline_cubic.h"

using zeltest::FatalStatus;

namespace {

double Rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

class LiquidSplines : public zeltest::LiquidTest {
protected:
    // An expanding, compressible liquid without gas, valid up to pmax.
    th_fluid* Liquid(int index, double pmax) {
        th_fluid* f = ExpandingLiquid(index);
        f->pmax = pmax;
        f->tmin = 0;
        f->tmax = 100;
        f->aeropt = 1;
        f->scavtype = 0;
        f->rgamma = 1 / 1.4;
        f->gamma = 1.4;
        return f;
    }
};

TEST_F(LiquidSplines, GammaPressureGrids) {
    // A pure liquid: uniform from 1e4 Pa to pmax - 1.
    Liquid(100, 1e7);
    std::vector<double> p = thh_gamma_pressures(100);
    ASSERT_EQ(p.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_DOUBLE_EQ(p[i], 10000 + i * 9989999.0 / 49);
    EXPECT_DOUBLE_EQ(p[49], 9999999);
    // Gas and vapour with pmax - 1 at or below psat: 0.1, 0.4 and 0.7 pvapl,
    // pvapl at point 3, pvaph at 15, then one geometric run to the top.
    th_fluid* f = Liquid(101, 1e6);
    f->scavtype = 2;
    f->pvapl = 2000;
    f->pvaph = 3000;
    f->psat = 2e6;
    p = thh_gamma_pressures(101);
    EXPECT_DOUBLE_EQ(p[0], 200);
    EXPECT_DOUBLE_EQ(p[1], 800);
    EXPECT_DOUBLE_EQ(p[2], 1400);
    EXPECT_DOUBLE_EQ(p[3], 2000);
    EXPECT_DOUBLE_EQ(p[15], 3000);
    EXPECT_NEAR(p[49], 999999, 1e-6);
    for (int k = 16; k < 49; ++k) EXPECT_NEAR(p[k + 1] / p[k], p[16] / p[15], 1e-12);
    // The top above psat: the middle (pvaph + psat) / 2 at 25, psat reached
    // and crossed, the top at 49; strictly increasing throughout.
    f = Liquid(102, 1e8);
    f->scavtype = 2;
    f->pvapl = 2000;
    f->pvaph = 3000;
    f->psat = 2e6;
    p = thh_gamma_pressures(102);
    EXPECT_DOUBLE_EQ(p[25], (3000 + 2e6) / 2);
    EXPECT_DOUBLE_EQ(p[49], 1e8 - 1);
    for (int k = 0; k < 49; ++k) EXPECT_LT(p[k], p[k + 1]) << k;
    EXPECT_LT(p[34], 2e6);
    EXPECT_GT(p[36], 2e6);
}

TEST_F(LiquidSplines, GammaSpline) {
    // aeropt 2: no spline; the isentropic modulus computes gamma.
    th_fluid* f = Liquid(103, 1e7);
    f->aeropt = 2;
    int fi = 103;
    EXPECT_EQ(tfcreate_gamma_spline_(&fi), 0);
    EXPECT_EQ(Fluid(103)->gamma_ind, -1);
    double p = 5e6, t = 40;
    ThhNode node;
    tfnodepti_(&node, &p, &t, &fi);
    double b = tfbmnode_(&node);
    EXPECT_DOUBLE_EQ(tfbmsnode_(&node), tfcompgamma_(&node, &b) * b);
    // A pure liquid: at the grid points the spline gives tfcompgamma_; the
    // caller's no-test flag is kept.
    Liquid(104, 1e7);
    fi = 104;
    set_no_test(1);
    EXPECT_EQ(tfcreate_gamma_spline_(&fi), 0);
    EXPECT_EQ(get_no_test(), 1);
    set_no_test(0);
    ASSERT_GE(Fluid(104)->gamma_ind, 0);
    const std::vector<double> grid = thh_gamma_pressures(104);
    for (int i : {0, 17, 49}) {
        for (double tt : {0.01, 0.01 + 25 * 99.98 / 49}) {
            double pp = grid[i], xg = Fluid(104)->xmair, xu = 0;
            tfnodeptix_(&node, &pp, &tt, &fi, &xg, &xu);
            b = tfbmnode_(&node);
            EXPECT_LT(Rel(tfgammasplnode_(&node), tfcompgamma_(&node, &b)), 1e-12);
        }
    }
    EXPECT_EQ(Err(), "");
    // A top at the first pressure (all 50 pressures equal): the spline
    // cannot be made.
    Liquid(105, 1e4 + 1);
    fi = 105;
    EXPECT_EQ(tfcreate_gamma_spline_(&fi), 2);
    EXPECT_EQ(Fluid(105)->gamma_ind, -1);
    EXPECT_NE(Err().find("Error while creating spline for specific heat ratio (gamma)\nCheck pressure ranges.\n"),
              std::string::npos);
    EXPECT_EQ(get_no_test(), 0);
}

TEST_F(LiquidSplines, PressureDensityGrid) {
    // pvaph 5e4 Pa (a = 100 Pa), psat 2.5e8 Pa (top 5e8 Pa).
    const std::vector<double> p = thh_patrho_pressures(5e4, 2.5e8);
    ASSERT_EQ(p.size(), 5000u);
    const double r1 = std::pow(500.0, 1.0 / 1500), r2 = std::pow(5000.0, 1.0 / 2000);
    EXPECT_NEAR(p[0], 100, 1e-7);
    EXPECT_DOUBLE_EQ(p[1499], 5e4 - (r1 - 1) * 100);
    // First run: the distances below pvaph + a grow by r1 per point.
    for (int k : {1, 700, 1498}) EXPECT_NEAR((5e4 + 100 - p[k - 1]) / (5e4 + 100 - p[k]), r1, 1e-12);
    EXPECT_DOUBLE_EQ(p[1500], 5e4);
    EXPECT_NEAR(p[2500] / p[2499], r2, 1e-12);
    EXPECT_NEAR(p[3499], 2.5e8 / r2, 1e-4);
    EXPECT_DOUBLE_EQ(p[3500], 2.5e8);
    EXPECT_DOUBLE_EQ(p[4999], 2.5e8 + 1499 * 2.5e8 / 1500);
    // pvaph at most 100 Pa: a = pvaph / 2.
    EXPECT_NEAR(thh_patrho_pressures(80, 1e6)[0], 40, 1e-9);
    // No vapour pressure, or psat not above it: no grid.
    EXPECT_TRUE(thh_patrho_pressures(0, 1e6).empty());
    EXPECT_TRUE(thh_patrho_pressures(5e4, 5e4).empty());
}

TEST_F(LiquidSplines, PressureDensitySpline) {
    // Isothermal, from the fluid's start state (p0eos, ambt): the spline
    // inverts the density along the isotherm.
    th_fluid* f = Liquid(106, 1e9);
    f->thh_mode = 3;
    f->ambt = 30;
    f->pvaph = 5e4;
    f->psat = 2.5e8;
    int fi = 106;
    double p = 0, t = 0;
    const int h = tf_create_iso_patrho_(&p, &t, &fi);
    ASSERT_GE(h, 0);
    for (double pp : {1e5, 3e7, 4e8}) {
        double tt = 30;
        const double rho = tfrhopti_(&pp, &tt, &fi);
        EXPECT_LT(Rel(getspl_(&h, &rho), pp), 1e-6);
    }
    // A density that stops rising at point 1200: the spline ends at 1199
    // (a table through 1200 would not be monotonic and could not be made).
    thhpuserd2_(107, [](double* p, double*, int*, int*) {
        static const double stop = thh_patrho_pressures(50000, 2.5e8)[1200];
        return *p < stop ? 1000 + 1e-3 * *p : 0.0;
    }, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    Fluid(107)->thh_mode = 3;
    fi = 107;
    const int h2 = tf_create_iso_patrho_(&p, &t, &fi);
    ASSERT_GE(h2, 0);
    const std::vector<double> grid = thh_patrho_pressures(50000, 2.5e8);
    const double rho1199 = 1000 + 1e-3 * grid[1199];
    EXPECT_NEAR(getspl_(&h2, &rho1199), grid[1199], 1e-6);
    // Full energy balance: no such spline.
    Fluid(106)->thh_mode = 1;
    fi = 106;
    zeltest::ClearText();
    EXPECT_EQ(FatalStatus([&] { tf_create_iso_patrho_(&p, &t, &fi); }), 1);
    EXPECT_EQ(Err(), "\nImpossible to create a spline p = f(rho) in full energy balance mode"
                     "\nError in thermal hydraulic fluid 106.\n");
    // No vapour pressure: the grid would be NaN; the failure lines instead.
    Fluid(106)->thh_mode = 3;
    Fluid(106)->pvaph = 0;
    zeltest::ClearText();
    EXPECT_EQ(FatalStatus([&] { tf_create_iso_patrho_(&p, &t, &fi); }), 1);
    EXPECT_EQ(Err(), "\nError while creating spline rho = f(p)\nError in fluid instance 106.\n");
}

// The per-node isentropic temperature of a pure liquid: a 20 x 1 x 1 spline
// whose value at the start pressure is T0; the entropy at (p, Ts) is the
// start entropy at the grid points (root finder) and between them (spline).
TEST_F(LiquidSplines, NodeIsentropicTemperature) {
    th_fluid* f = Liquid(110, 1e9);
    f->pmin = 5e8;   // a range the build crosses: no warning may show
    int fi = 110;
    for (double p0 : {3e7, 2e9}) {   // the second at or above the top
        SCOPED_TRACE(p0);
        double p = p0, t = 25, xg = 0, xu = 0;
        ThhNode node;
        tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
        set_no_test(1);
        const double s0 = tfsnode_(&node);
        set_no_test(0);
        zeltest::ClearText();
        SetPrinting(true);
        const double ts0 = tftsnode_(&node);
        SetPrinting(false);
        ASSERT_GE(node.ts_ind, 0);
        EXPECT_EQ(get_no_test(), 0);
        EXPECT_EQ(Err(), "");
        if (p0 < 1e9) {
            EXPECT_NEAR(ts0, 25, 1e-9);
        }
        // At the grid points to the root finder's tolerance; between them to
        // the interpolation's, chosen as 1.5e-5 K (s error cp / T dT).
        const double top = 1e9 - 1, base = 1;
        struct Probe {
            double p, tol;
        };
        set_no_test(1);
        for (const Probe& q : {Probe{base, 1e-8}, Probe{base + 7 * (top - base) / 19, 1e-8}, Probe{top, 1e-8},
                               Probe{1.234e8, 2e-4}, Probe{6.5e8, 2e-4}}) {
            p = q.p;
            double tsq = tftsnode_(&node), pq = q.p;
            ThhNode at;
            tfnodeptix_(&at, &pq, &tsq, &fi, &xg, &xu);
            EXPECT_NEAR(tfsnode_(&at), s0, q.tol) << q.p;
        }
        set_no_test(0);
        p = p0;
    }
    // A user-defined fluid builds nothing; evaluating reports the handle.
    thhpuserd2_(111, [](double*, double*, int*, int*) { return 1000.0; }, nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr);
    fi = 111;
    double p = 2e5, t = 20, xg = 0, xu = 0, x[3] = {0, 0, 0}, y = 0;
    ThhNode node;
    tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
    int32_t none = -1;
    spleval_(&none, x, &y);
    const std::string report = Err();
    zeltest::ClearText();
    tftsnode_(&node);
    EXPECT_EQ(node.ts_ind, -1);
    EXPECT_EQ(Err(), report);
}

TEST_F(LiquidSplines, FluidIsentropicTemperature) {
    Liquid(112, 1e9);
    int fi = 112;
    set_no_test(1);   // the checks below cross the range silently
    ASSERT_EQ(tfcreate_isentropic_temp_(&fi), 0);
    ASSERT_GE(Fluid(112)->isentropic_temp_ind, 0);
    const double delta = (1e9 - 2) / 19;
    for (int i : {0, 5, 19}) {
        for (int j : {0, 12}) {
            double pe = 1 + i * delta, ps = 1 + j * delta, t0 = 0.01 + 7 * (99.98 / 19);
            const double ts = tftspti_(&pe, &ps, &t0, &fi);
            if (i == j) {
                EXPECT_NEAR(ts, t0, 1e-9);
            }
            double tt = ts;
            EXPECT_NEAR(tfsptix_(&pe, &tt, &fi, nullptr, nullptr), tfspti_(&ps, &t0, &fi), 1e-8);
        }
    }
    EXPECT_EQ(get_no_test(), 1);
}

// The same for a compressibility-law (Bode) liquid.
TEST_F(LiquidSplines, NodeIsentropicTemperatureOfABodeLiquid) {
    int fi = 113, bdftype = 2, cporcs = 1, visc = 1, viscdata = 1, lamdata = 1;
    thCreateFluidProp(fi);
    Fluid(fi)->degree = 200;
    double point[6] = {2e5, 20, 0, 1e8, -50, 200};
    double bode[7] = {1050, 2e-4, 0.09, 1.2e8, 2e5, -300, 0.5}, cp[3] = {4180, -1.5, 0.01};
    ASSERT_EQ(RegisterThFluidBdProp_(&fi, "bode", point, bode, cp, &cporcs, &visc, &viscdata, "", &lamdata,
                                     "", &bdftype),
              0);
    Fluid(fi)->aeropt = 1;
    double p = 3e6, t = 40, xg = 0, xu = 0;
    ThhNode node;
    tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
    set_no_test(1);
    const double s0 = tfsnode_(&node);
    set_no_test(0);
    EXPECT_NEAR(tftsnode_(&node), 40, 1e-9);
    set_no_test(1);
    const double top = 1e8 - 1, base = 1;
    for (double q : {base + 5 * (top - base) / 19, top}) {   // grid points
        p = q;
        double tsq = tftsnode_(&node), pq = q;
        ThhNode at;
        tfnodeptix_(&at, &pq, &tsq, &fi, &xg, &xu);
        EXPECT_NEAR(tfsnode_(&at), s0, 1e-8) << q;
    }
    set_no_test(0);
}


// A validity range that leaves no room above the vapour pressure (pmax =
// pvaph + 2: every pressure of the axes the same) gives no spline: the
// failure lines and 2, the handle left as it was.
// So does a range without an end (pmax infinite: the pressure steps and the
// count of steps between two pressures are no numbers).
TEST_F(LiquidSplines, FluidIsentropicTemperatureOfANarrowRange) {
    struct Case {
        int index;
        double pmax;
    };
    for (const Case& k : {Case{114, 3002.0}, Case{115, std::numeric_limits<double>::infinity()}}) {
        SCOPED_TRACE(k.pmax);
        zeltest::ClearText();
        th_fluid* f = Liquid(k.index, k.pmax);
        f->pvaph = 3000;
        int fi = k.index;
        EXPECT_EQ(tfcreate_isentropic_temp_(&fi), 2);
        EXPECT_EQ(Fluid(k.index)->isentropic_temp_ind, -1);
        EXPECT_EQ(Err(), "Error while creating spline for isentropic temperature for Thermal Hydraulic fluid index " +
                             std::to_string(k.index) + "\nCheck pressure ranges.\n");
    }
}

}  // namespace

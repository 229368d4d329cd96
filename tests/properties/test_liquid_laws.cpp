// Liquid property laws: liquid water on the moist-air road, the degree-2 and
// full polynomial laws, viscosity and conductivity, law registration, the
// vapour-pressure laws, the gas phase and the composed quantities.
#include <cmath>
#include <string>

#include "liquid_fixture.h"
#include "properties/liquid_props.h"
#include "tables/strobj_api.h"

using zeltest::FatalStatus;

namespace {

class LiquidLaws : public zeltest::LiquidTest {};

double Rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

// Central difference of a pti form in p or T.
template <typename F>
double Dp(F f, double p, double t, int fi, double h) {
    double a = p + h, b = p - h;
    return (f(&a, &t, &fi) - f(&b, &t, &fi)) / (2 * h);
}
template <typename F>
double Dt(F f, double p, double t, int fi, double h) {
    double a = t + h, b = t - h;
    return (f(&p, &a, &fi) - f(&p, &b, &fi)) / (2 * h);
}

TEST_F(LiquidLaws, WaterObeysTheThermodynamicIdentities) {
    RegisterWater();
    th_fluid* f = Fluid(203);
    f->h_offset = 1234.5;
    f->s_offset = 6.5;
    int fi = 203;
    // States inside the given range; the identities hold for any state.
    const double states[][2] = {{1e5, 20}, {3e6, 60}, {2e7, 5}, {1e5, 85}};
    for (const auto& s : states) {
        double p = s[0], t = s[1];
        SCOPED_TRACE(p);
        SCOPED_TRACE(t);
        const double v = tfvspti_(&p, &t, &fi), rho = tfrhopti_(&p, &t, &fi);
        const double dvdt = Dt(tfvspti_, p, t, fi, 1e-2), dvdp = Dp(tfvspti_, p, t, fi, 1e3);
        EXPECT_LT(Rel(Dp(tfhpti_, p, t, fi, 1e3), v - (t + 273.15) * dvdt), 1e-5);
        EXPECT_LT(Rel(tfalphapti_(&p, &t, &fi), rho * dvdt), 1e-6);
        EXPECT_LT(Rel(tfbmpti_(&p, &t, &fi), -1 / (rho * dvdp)), 1e-6);
        if (p == 1e5) {   // p0: dh/dT and T ds/dT equal cp
            const double cp = tfcppti_(&p, &t, &fi);
            EXPECT_LT(Rel(Dt(tfhpti_, p, t, fi, 1e-3), cp), 1e-8);
            EXPECT_LT(Rel((t + 273.15) * Dt(tfspti_, p, t, fi, 1e-3), cp), 1e-7);
        }
    }
    // Hand values from the given characteristic, at p0 and t0 + 10 (30 degC).
    double p = 1e5, t = 30;
    EXPECT_NEAR(tfcppti_(&p, &t, &fi), 4183 * (1 - 0.0001922 * 10 + 3.437e-06 * 100), 1e-9);
    EXPECT_NEAR(tfmupti_(&p, &t, &fi), 0.001005 * std::pow(10.0, -0.01059 * 10 + 4.522e-05 * 100), 1e-15);
    EXPECT_NEAR(tflampti_(&p, &t, &fi), 0.598 * (1 + 0.002952 * 10 - 1.448e-05 * 100), 1e-12);
    EXPECT_NEAR(1 / tfrhopti_(&p, &t, &fi), (1 + 0.0002115 * 10 + 3.831e-06 * 100) / 998, 1e-15);
    t = 20;
    EXPECT_NEAR(tfhpti_(&p, &t, &fi), 1234.5, 1e-9);   // h(p0, t0) = hoffset
    EXPECT_NEAR(tfspti_(&p, &t, &fi), 6.5, 1e-12);     // s(p0, t0) = soffset
    EXPECT_EQ(Err(), "");
    EXPECT_EQ(tfvspti_(&p, &t, &fi), 1 / tfrhopti_(&p, &t, &fi));
    EXPECT_EQ(hpti_(&p, &t, &fi), tfhpti_(&p, &t, &fi));
    EXPECT_EQ(thcheckpt_(&p, &t, &fi), 0);
}

TEST_F(LiquidLaws, DegreeTwoDropsTheListedTerms) {
    // One fluid with the terms degree 2 drops set, one without them.
    auto make = [&](int index, double degree, bool extra) {
        th_fluid* f = PlainLiquid(index);
        f->degree = degree;
        f->vst = 2e-7;
        f->vsp = -5e-13;
        f->vspt = 1e-16;
        if (extra) {
            f->vspt2 = 3e-18;
            f->vsp2t = 2e-24;
            f->vsp2t2 = 1e-25;
            f->vsp3 = 1e-30;
            f->vsp3t = 1e-32;
            f->vsp3t2 = 1e-33;
        }
        f->cp0 = 4000;
        return f;
    };
    make(1, 2, false);
    make(2, 2, true);
    make(3, 20, true);
    double p = 5e7, t = 60;
    for (auto fn : {tfrhopti_, tfalphapti_, tfbm2pti_}) {
        int a = 1, b = 2, c = 3;
        EXPECT_EQ(fn(&p, &t, &a), fn(&p, &t, &b));
        EXPECT_NE(fn(&p, &t, &a), fn(&p, &t, &c));
    }
    // vs0 = 0.001, vsp = -5e-13 at p0: 1000 kg/m3, alpha 0, B = 2e9 Pa.
    th_fluid* g = PlainLiquid(4);
    g->vsp = -5e-13;
    int fi = 4;
    p = 0;
    t = 0;
    EXPECT_DOUBLE_EQ(tfrhopti_(&p, &t, &fi), 1000);
    EXPECT_EQ(tfalphapti_(&p, &t, &fi), 0);
    EXPECT_DOUBLE_EQ(tfbm2pti_(&p, &t, &fi), 2e9);
    // Degree 2 keeps vsp2t in the entropy: -vsp2t dp^3 / 3; hp3 still
    // multiplies dp^3 while hp3t and hp4 do nothing.
    g->vsp = 0;
    g->vsp2t = 3e-24;
    g->hp3 = 2e-21;
    g->hp3t = 5;
    g->hp4 = 7;
    p = 1e7;
    EXPECT_NEAR(tfspti_(&p, &t, &fi), -3e-24 * 1e21 / 3, 1e-12);
    EXPECT_NEAR(tfhpti_(&p, &t, &fi), 2e-21 * 1e21, 1e-12);
    // Entropy with only cp0 = 4180 at t0 + 10; cp from its own point.
    g->vsp2t = 0;
    g->cp0 = 4180;
    g->t0 = 15;
    p = 0;
    t = 25;
    EXPECT_NEAR(tfspti_(&p, &t, &fi), 4180 * std::log(298.15 / 288.15), 1e-10);
    g = Fluid(4);
    g->cpt = 10;
    g->t0cporcs = 20;
    g->p0cporcs = 1e5;
    g->cpp = 1e-5;
    EXPECT_NEAR(tfcppti_(&p, &t, &fi), 4180 + 10 * 5 + 1e-5 * -1e5, 1e-9);
}

TEST_F(LiquidLaws, ViscosityAndConductivityLaws) {
    th_fluid* f = PlainLiquid(5);   // 1000 kg/m3 everywhere
    f->mu0 = 0.002;
    f->lam0 = 0.5;
    f->cp0 = 4000;
    int fi = 5;
    double p = 3e6, t = 70;
    EXPECT_EQ(tfmupti_(&p, &t, &fi), 0.002);   // all coefficients zero
    EXPECT_DOUBLE_EQ(tfnupti_(&p, &t, &fi), 0.002 / 1000);
    f = Fluid(5);
    f->mup = 1e-9;
    p = 1e9;
    t = 0;
    EXPECT_NEAR(tfmupti_(&p, &t, &fi), 0.02, 1e-15);
    // Degree 2: no pressure term in the conductivity.
    f = Fluid(5);
    f->lamp = 1;
    EXPECT_EQ(tflampti_(&p, &t, &fi), 0.5);
    EXPECT_DOUBLE_EQ(tfalpha2pti_(&p, &t, &fi), 0.5 / (4000 * 1000.0));
    // DIN law a = 1, b = 0, c = 0: 10^10 cSt at any temperature.
    f = Fluid(5);
    f->viscdata = 3;
    f->din_a = 1;
    t = 55;
    EXPECT_DOUBLE_EQ(tfmupti_(&p, &t, &fi), 1e10 * 1e-6 * 1000);
    // Laws given as expressions: 1 cP, then 1 cSt.
    int cp = 1, cst = 2;
    ASSERT_EQ(registerViscosityAsFilenameOrExpression_(&cp, "1", &fi), 0);
    EXPECT_DOUBLE_EQ(tfmupti_(&p, &t, &fi), 0.001);
    ASSERT_EQ(registerViscosityAsFilenameOrExpression_(&cst, "1+0*T*P", &fi), 0);
    EXPECT_DOUBLE_EQ(tfmupti_(&p, &t, &fi), 1000 * 1e-6);
    // A conductivity table value of 0 goes on; a polynomial 0 stops.
    ASSERT_EQ(registerThermalConductivityAsFilenameOrExpression_("0*T", &fi), 0);
    EXPECT_EQ(tflampti_(&p, &t, &fi), 0);
    th_fluid* g = PlainLiquid(6);
    g->lam0 = 0;
    int gi = 6;
    EXPECT_EQ(FatalStatus([&] { tflampti_(&p, &t, &gi); }), 1);
    EXPECT_EQ(Err(), "\nThermal conductivity should be greater than zero.\n"
                     "\nError in Thermal Hydraulic fluid 6\n");
}

TEST_F(LiquidLaws, LowerLimitsStopUnlessNoTest) {
    th_fluid* f = PlainLiquid(7);
    f->vsp = -5e-13;
    f->cp0 = -1;
    int fi = 7;
    double p = 1e5, t = 20;
    EXPECT_EQ(FatalStatus([&] { tfcppti_(&p, &t, &fi); }), 1);
    EXPECT_EQ(Err(), "\nspecific heat should be greater than zero.\n"
                     "\nError in Thermal Hydraulic fluid 7\n");
    zeltest::ClearText();
    f = Fluid(7);
    f->vsp = 5e-13;
    EXPECT_EQ(FatalStatus([&] { tfbm2pti_(&p, &t, &fi); }), 1);
    EXPECT_NE(Err().find("\nBulk modulus should be greater than zero.\n"), std::string::npos);
    zeltest::ClearText();
    set_no_test(1);
    EXPECT_EQ(tfcppti_(&p, &t, &fi), -1);
    EXPECT_LT(tfbm2pti_(&p, &t, &fi), 0);
    EXPECT_EQ(Err(), "");
}

TEST_F(LiquidLaws, RegistrationOfLaws) {
    PlainLiquid(8);
    int fi = 8;
    double lam[12] = {0.6, 0.002};
    registerPolynomialThermalConductivity_(lam, &fi);
    EXPECT_DOUBLE_EQ(Fluid(8)->lamt, 0.0012);
    // DIN fit through two points gives each point back (rho = 1000).
    double t1 = 20, nu1 = 1e-5, t2 = 100, nu2 = 2e-6, c = 0.8, p = THH_PREF;
    ASSERT_EQ(initializeDINViscosity_(&t1, &nu1, &t2, &nu2, &c, &fi), 0);
    EXPECT_GT(Fluid(8)->din_b, 0);
    EXPECT_NEAR(tfmupti_(&p, &t1, &fi), 1e-5 * 1000, 1e-14);
    EXPECT_NEAR(tfmupti_(&p, &t2, &fi), 2e-6 * 1000, 1e-14);
    // Two points at one temperature define no law: refused, law kept.
    const double a = Fluid(8)->din_a;
    EXPECT_EQ(initializeDINViscosity_(&t1, &nu1, &t1, &nu2, &c, &fi), 2);
    EXPECT_EQ(Fluid(8)->din_a, a);
    EXPECT_EQ(Fluid(8)->viscdata, 3);
    // A law that cannot be built: message, 2, previous law kept.
    int type = 1;
    zeltest::ClearText();
    EXPECT_EQ(registerViscosityAsFilenameOrExpression_(&type, "no_such_file_xyz.data", &fi), 2);
    EXPECT_NE(Err().find("Error while interpreting expression or table no_such_file_xyz.data\n"),
              std::string::npos);
    EXPECT_EQ(Fluid(8)->viscdata, 3);
    EXPECT_NEAR(tfmupti_(&p, &t2, &fi), 2e-6 * 1000, 1e-14);
    EXPECT_EQ(registerThermalConductivityAsFilenameOrExpression_("T+", &fi), 2);
    EXPECT_EQ(Fluid(8)->lamdata, 0);
    // Texts in degC and barA: an expression over both inputs.
    ASSERT_EQ(registerViscosityAsFilenameOrExpression_(&type, "T+P", &fi), 0);
    double pb = 3e5, tb = 40;
    EXPECT_DOUBLE_EQ(tfmupti_(&pb, &tb, &fi), (40 + 3) / 1000.0);
    // A law that fails to evaluate stops with the fluid named, never
    // returning an unset value (here: its object freed under it).
    int32_t handle = Fluid(8)->visc_ind;
    zelstrfree_(&handle);
    zeltest::ClearText();
    EXPECT_EQ(FatalStatus([&] { tfmupti_(&pb, &tb, &fi); }), 1);
    EXPECT_NE(Err().find("Error while evaluating the viscosity law of Thermal-Hydraulic Fluid 8"),
              std::string::npos);
}

TEST_F(LiquidLaws, RebasingAndOffsets) {
    th_fluid* f = PlainLiquid(9);
    f->mu0 = 0.001;
    f->mut = -0.01;
    f->mup = 1e-9;
    f->lam0 = 0.6;
    f->lamt = 0.001;
    f->lamt2 = -2e-6;
    int fi = 9;
    double oldPt[2] = {1e5, 20}, same[2] = {1e5, 20}, newPt[2] = {1e5, 30};
    adapt_viscosity_polycoeffs_to_new_definition_point_(&fi, oldPt, same);
    adapt_thermalcond_polycoeffs_to_new_definition_point_(&fi, oldPt, same);
    f = Fluid(9);
    EXPECT_DOUBLE_EQ(f->mu0, 0.001);
    EXPECT_EQ(f->mut, -0.01);
    EXPECT_EQ(f->mup, 1e-9);
    EXPECT_EQ(f->lam0, 0.6);
    EXPECT_EQ(f->lamt2, -2e-6);
    f->mup = 0;
    adapt_viscosity_polycoeffs_to_new_definition_point_(&fi, oldPt, newPt);
    adapt_thermalcond_polycoeffs_to_new_definition_point_(&fi, oldPt, newPt);
    f = Fluid(9);
    EXPECT_NEAR(f->mu0, 0.001 * std::pow(10.0, -0.1), 1e-18);
    EXPECT_EQ(f->mut, -0.01);
    // Conductivity about T = 30: 0.6 + 0.001*10 - 2e-6*100, slope 0.001 - 4e-5.
    EXPECT_NEAR(f->lam0, 0.6098, 1e-15);
    EXPECT_NEAR(f->lamt, 0.00096, 1e-15);
    // Offsets: h and s at (pref, tref) become href and sref.
    f->vst = 1e-7;
    f->ht = 4000;
    f->cp0 = 4000;
    double pr = 2e5, tr = 35, hr = 5e4, sr = 300;
    setReferenceState_(&pr, &tr, &hr, &sr, &fi);
    compute_enthalpy_offset_for_liquid_(&fi);
    compute_entropy_offset_for_liquid_(&fi);
    EXPECT_NEAR(tfhpti_(&pr, &tr, &fi), 5e4, 1e-9);
    EXPECT_NEAR(tfspti_(&pr, &tr, &fi), 300, 1e-11);
}

TEST_F(LiquidLaws, VapourPressureLaws) {
    th_fluid* f = PlainLiquid(10);
    f->psat = 2.5e8;
    f->mvap = 18;
    EXPECT_EQ(thh_set_pvap_laws_("0.03", "0.02", 10), 0);
    f = Fluid(10);
    EXPECT_DOUBLE_EQ(f->pvaph, 3000);
    EXPECT_DOUBLE_EQ(f->pvapl, 2000);
    EXPECT_DOUBLE_EQ(f->rhovap, 3000 * 0.018 / 2271.1085977049997);
    int fi = 10;
    double t = 25;
    ASSERT_EQ(thh_set_pvap_laws_("0.03", "0.03", 10), 0);   // equal: goes on
    EXPECT_EQ(thh_reset_pvap_(&t, &fi), 0);
    ASSERT_EQ(thh_set_pvap_laws_("0.03+0*T", "0.02+T/1000", 10), 0);
    t = 20;
    EXPECT_EQ(FatalStatus([&] { thh_reset_pvap_(&t, &fi); }), 1);
    EXPECT_EQ(Err(),
              "Error in vapor pressure definition for fluid with thermal hydraulic index 10\n"
              "Expressions or databases given for pvapl and pvaph should guarantee 0 <= pvapl <= "
              "pvaph for every temperature reachable in the system\n"
              "Though, for T = 20.000000 degC, pvapl = 0.040000 barA and pvaph = 0.030000 barA.\n"
              "Terminating the program.\n");
    zeltest::ClearText();
    set_no_test(1);
    EXPECT_EQ(thh_reset_pvap_(&t, &fi), 0);
    EXPECT_DOUBLE_EQ(Fluid(10)->pvapl, 4000);
    set_no_test(0);
    // Above psat: the second block.
    Fluid(10)->psat = 2000;
    t = 0;
    EXPECT_EQ(FatalStatus([&] { thh_reset_pvap_(&t, &fi); }), 1);
    EXPECT_NE(Err().find("pvaph (0.030000 barA) is greater than psat (0.020000 barA).\n"
                         "Terminating the program.\n"),
              std::string::npos);
    zeltest::ClearText();
    EXPECT_EQ(thh_set_pvap_laws_("T+", "0.01", 10), 2);
    EXPECT_NE(Err().find("Error while loading pvaph2T string\n"), std::string::npos);
    // Laws that cannot be evaluated stop with the fluid named.
    Fluid(10)->pvaph2T = Fluid(10)->pvapl2T = -1;
    zeltest::ClearText();
    EXPECT_EQ(FatalStatus([&] { thh_reset_pvap_(&t, &fi); }), 1);
    EXPECT_NE(Err().find("vapor pressure laws of Thermal-Hydraulic Fluid 10"), std::string::npos);
}

TEST_F(LiquidLaws, GasAndVapourQuantities) {
    th_fluid* f = PlainLiquid(11);
    f->psat = 1e6;
    f->pvaph = 1e5;
    f->pvapl = 5e4;
    f->solub_mode = 1;
    f->rhoair = 1.29;
    f->rgamma = 1 / 1.4;
    f->aeropt = 3;
    int fi = 11;
    double t = 0, p = THH_PREF;
    EXPECT_DOUBLE_EQ(tfrhogaspti_(&p, &t, &fi), 1.29);
    // Derivatives against central differences.
    for (double pp : {2e5, 6e5, 7e4}) {
        double a = pp + 10, b = pp - 10, c = pp;
        const double dth = (tfthetapti_(&a, &t, &fi) - tfthetapti_(&b, &t, &fi)) / 20;
        const double dph = (tfphipti_(&a, &t, &fi) - tfphipti_(&b, &t, &fi)) / 20;
        ThhNode node;
        tfnodepti_(&node, &c, &t, &fi);
        EXPECT_NEAR(tfdthetadp_(&node), dth, 1e-6 * std::fabs(dth) + 1e-15);
        EXPECT_NEAR(tfdphivapdp_(&node), dph, 1e-6 * std::fabs(dph) + 1e-15);
    }
    // Solubility law 2: xg / ((1 - xg) k) + pvaph, bounded by 1e10.
    f = Fluid(11);
    f->solub_mode = 2;
    f->solub_coef = 1;
    f->rhoref = 1000;
    f->pvaph = 0;
    double xg = 0.5, xu = 0;
    ThhNode node;
    tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
    EXPECT_NEAR(tfpsat_(&node), 101300 * 1000 / 1.29, 1e-6);
    xg = 1;
    EXPECT_EQ(tfpsat_(&node), 1e10);
    xg = 1 - 1e-12;
    EXPECT_EQ(tfpsat_(&node), 1e10);
    // Mode 1 rate: (xueq - xu) / aeratau.
    f = Fluid(11);
    f->dyn_mode = 1;
    f->aeratau = 0.1;
    f->pvaph = 1e4;
    f->nfn_xueq = [](ThhNode*) { return 0.01; };
    xg = 0.02;
    xu = 0.005;
    tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
    EXPECT_DOUBLE_EQ(tfdxunode_(&node), 0.05);
    xu = 0.01;
    EXPECT_EQ(tfdxunode_(&node), 0);
}

TEST_F(LiquidLaws, ComposedQuantities) {
    th_fluid* f = PlainLiquid(12);
    f->vsp = -5e-13;
    f->vst = 1e-6;
    f->cp0 = 4000;
    int fi = 12;
    double p = 3e5, t = 20;
    EXPECT_DOUBLE_EQ(tfbmpti_(&p, &t, &fi), tfbm2pti_(&p, &t, &fi));
    ThhNode node;
    tfnodepti_(&node, &p, &t, &fi);
    EXPECT_EQ(tfvoidcontentnode_(&node), 0);   // scavtype 0
    // Void content 1 at or below pvapl with scavtype 2.
    f = Fluid(12);
    f->scavtype = 2;
    f->aeropt = 2;
    f->pvaph = 3000;
    f->pvapl = 2000;
    f->psat = 1e6;
    f->rhoair = 1.29;
    f->rhovap = 0.02;
    f->rgamma = 1;
    double xg = 1e-5, xu = 0, low = 2000;
    tfnodeptix_(&node, &low, &t, &fi, &xg, &xu);
    EXPECT_EQ(tfvoidcontentnode_(&node), 1);
    EXPECT_EQ(tfdrhodx_(&node), 0);   // temporary node
    f = Fluid(12);
    f->scavtype = 0;
    f->aeropt = 1;
    // gamma with B chosen so that T alpha^2 B / rho = -cp: gamma = 0.5.
    tfnodepti_(&node, &p, &t, &fi);
    const double alpha = tfalphanode_(&node), rho = tfrhonode_(&node);
    double b = -4000 * rho / (293.15 * alpha * alpha);
    set_no_test(1);
    EXPECT_NEAR(tfcompgamma_(&node, &b), 0.5, 1e-12);
    EXPECT_EQ(Err(), "");
    set_no_test(0);
    SetPrinting(true);
    EXPECT_NEAR(tfcompgamma_(&node, &b), 0.5, 1e-12);
    EXPECT_EQ(Err(), "\nThe specific heat ratio gamma is between 0 and 1. It should be greater than one "
                     "according to the second principle of thermodynamics.\n"
                     "\nWarning in Thermal Hydraulic fluid 12\n"
                     "This warning will not be displayed again\n");
    zeltest::ClearText();
    tfcompgamma_(&node, &b);
    EXPECT_EQ(Err(), "");
    SetPrinting(false);
    // A negative gamma stops: B positive and large.
    b = 8000 * rho / (293.15 * alpha * alpha);
    EXPECT_EQ(FatalStatus([&] { tfcompgamma_(&node, &b); }), 1);
    EXPECT_NE(Err().find("\nThe specific heat ratio gamma is negative; it should be greater than "
                         "one according to the second principle of thermodynamics.\n"),
              std::string::npos);
    zeltest::ClearText();
    EXPECT_EQ(FatalStatus([&] { tfdvsdtpti_(&p, &t, &fi); }), 1);
    EXPECT_EQ(Err(), "tfdvsdtpti_ supported only for TFFD4/TFFD04\n");
}

TEST_F(LiquidLaws, PersistentNodeCachesEachPropertyPerState) {
    RegisterWater();
    int fi = 203;
    double p = 2e5, t = 30, in = -1, id = -1;
    tfnodeupdate_(&p, &t, &fi, &in, &id);
    const double rho = tfrhoid_(&id), h = tfhid_(&id);
    // A changed law is not seen while the state stays the same...
    th_fluid* f = Fluid(203);
    f->vs0 *= 2;
    f->ht *= 2;
    SetFirstCall(false);
    tfnodeupdate_(&p, &t, &fi, &id, &id);
    EXPECT_EQ(tfrhoid_(&id), rho);
    EXPECT_EQ(tfhid_(&id), h);
    // ...and is as soon as it changes.
    p = 2e5 + 1;
    tfnodeupdate_(&p, &t, &fi, &id, &id);
    EXPECT_LT(tfrhoid_(&id), 0.6 * rho);
    EXPECT_GT(tfhid_(&id), 1.5 * h);
}


// A viscosity law given as text is in cP for type 1 and in cSt for every
// other type (0 included, as the exchange file allows it): a law of 2 gives
// 2e-3 Pa s, or 2e-6 m2/s times the liquid's 800 kg/m3 = 1.6e-3 Pa s.
TEST_F(LiquidLaws, ViscosityLawTypes) {
    PlainLiquid(11, 1.0 / 800);
    int fi = 11;
    double p = 2e5, t = 30;
    const struct {
        int type;
        double mu;
    } rows[] = {{0, 1.6e-3}, {1, 2e-3}, {2, 1.6e-3}};
    for (const auto& r : rows) {
        int type = r.type;
        ASSERT_EQ(registerViscosityAsFilenameOrExpression_(&type, "2", &fi), 0);
        EXPECT_DOUBLE_EQ(tfmupti_(&p, &t, &fi), r.mu) << r.type;
    }
}

// The offsets evaluate the liquid alone; a stop in that evaluation leaves
// the fluid's cavitation model as it was.
TEST_F(LiquidLaws, OffsetKeepsTheCavitationModelThroughAStop) {
    th_fluid* f = PlainLiquid(12);
    f->scavtype = 2;
    f->pfn_h = [](double*, double*, int*) -> double { ZelExit(1); };
    int fi = 12;
    EXPECT_EQ(FatalStatus([&] { compute_enthalpy_offset_for_liquid_(&fi); }), 1);
    EXPECT_EQ(Fluid(12)->scavtype, 2);
}


// Values at 101300 Pa and 20 degC: density and kinematic viscosity of the
// fluid as it is, bulk modulus of the liquid alone.  The liquid: v = 1e-3 +
// vsp (101300 Pa), K = -v / vsp, mu 1e-3 Pa s.
TEST_F(LiquidLaws, StandardStateValues) {
    const double vsp = -5e-13, v = 1e-3 + vsp * 101300;
    th_fluid* f = PlainLiquid(13);
    f->vsp = vsp;
    f->mu0 = 1e-3;
    int fi = 13;
    EXPECT_DOUBLE_EQ(tfrho0_(&fi), 1 / v);
    EXPECT_DOUBLE_EQ(tfbm0_(&fi), -v / vsp);
    EXPECT_DOUBLE_EQ(tfnu0_(&fi), 1e-3 * v);
    // Carrying free air (model 2, aeropt 1, all free below the vapour
    // pressure of 2e5 Pa): the mixture is lighter and more viscous per unit
    // mass, the liquid's modulus stays, the model is kept.
    f = Fluid(13);
    AirAndVapour(f, 1.29);
    f->pvaph = f->pvapl = 0;
    f->psat = 2e5;
    f->scavtype = 2;
    f->xmair = 1e-4;
    EXPECT_LT(tfrho0_(&fi), 1 / v);
    EXPECT_GT(tfnu0_(&fi), 1e-3 * v);
    EXPECT_DOUBLE_EQ(tfbm0_(&fi), -v / vsp);
    EXPECT_EQ(Fluid(13)->scavtype, 2);
}

}  // namespace

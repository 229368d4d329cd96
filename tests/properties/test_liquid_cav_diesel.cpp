// Diesel cavitation (model 1): the zones at the vapour pressures, the gas
// fraction, the reference density of the registrations, the mixture's
// expansion and bulk modulus against the derivatives of its density, the
// vapour mass fraction's derivatives, the pressure guard and the lower
// limits.
#include <cmath>
#include <string>

#include "liquid_fixture.h"
#include "properties/liquid_cav.h"
#include "properties/liquid_props.h"

using zeltest::FatalStatus;

namespace {

constexpr double kT0 = 273.15;

double Rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

class DieselCav : public zeltest::LiquidTest {
protected:
    // A compressible, expanding law-based liquid with diesel cavitation
    // between 2000 and 3000 Pa and a constant gas content xair.
    th_fluid* Diesel(int index, double xair, int aeropt = 1) {
        th_fluid* f = ExpandingLiquid(index);
        AirAndVapour(f, 1.293);
        f->scavtype = 1;
        f->aeropt = aeropt;
        f->xair = xair;
        f->init_rhoref = 1;   // the first density evaluation sets rhoref and xmair
        double p = THH_PREF, t = 0;
        tfrhopti_(&p, &t, &index);
        return Fluid(index);
    }
};

TEST_F(DieselCav, ZonesAndGasFraction) {
    th_fluid* f = Diesel(40, 0.0);
    int fi = 40;
    // The reference density is the liquid's at 101300 Pa and 0 degC.
    EXPECT_DOUBLE_EQ(f->rhoref, 1 / (0.001 - 5e-13 * 101300));
    EXPECT_EQ(f->init_rhoref, 0);
    double p = 3000, t = 20, xg = 0, xu = 0;
    ThhNode node;
    tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
    // At pvaph the liquid, at pvapl the vapour (no gas).
    const double rhol = 990, cpl = 4100;
    EXPECT_EQ(rbtfrhocavnode_(&node, rhol), rhol);
    EXPECT_EQ(rbtfcpcavnode_(&node, cpl), cpl);
    EXPECT_EQ(rbtfvoidcontentcavnode_(&node), 0.0);
    p = 2000;
    EXPECT_EQ(rbtfrhocavnode_(&node, rhol), rbtfrhovapor_(&node));
    EXPECT_EQ(rbtfcpcavnode_(&node, cpl), 1850);
    EXPECT_EQ(rbtfvoidcontentcavnode_(&node), 1.0);
    double o1 = 7, o2 = 8, o3 = 9;
    rbtfaddcav_(&node, &o1, &o2, &o3);   // outside the mixed zone: untouched
    EXPECT_EQ(o1 + o2 + o3, 24);
    // The vapour density at pvaph and its reference temperature Tv is rhovap.
    const double d = 3000 - 101300.0;
    t = 1.41e-7 * d - 1.98e-16 * d * d;
    p = 3000;
    EXPECT_DOUBLE_EQ(rbtfrhovapor_(&node), 3000 * 0.018 / THH_RT0);
    // aeropt 1: xair whatever the node's gas; aeropt 2: from xg and rhoref.
    f = Fluid(40);
    f->xair = 0.05;
    xg = 0.3;
    EXPECT_EQ(rbtfgetxgas_(&node), 0.05);
    f->aeropt = 2;
    const double a = 0.3 * f->rhoref / (0.3 * f->rhoref + 0.7 * 1.293);
    EXPECT_DOUBLE_EQ(rbtfgetxgas_(&node), a);
    EXPECT_EQ(Err(), "");
}

// At 101300 Pa and 0 degC the gas has its reference density 1.293 and the
// liquid rhoref: the gas takes the volume fraction xair.
TEST_F(DieselCav, ReferenceStateByHand) {
    th_fluid* f = Diesel(41, 0.05);
    int fi = 41;
    const double rhoref = f->rhoref;
    EXPECT_DOUBLE_EQ(f->xmair, 0.05 * 1.293 / (0.05 * 1.293 + 0.95 * rhoref));
    double p = THH_PREF, t = 0;
    ThhNode node;
    tfnodepti_(&node, &p, &t, &fi);
    EXPECT_DOUBLE_EQ(rbtfrhoair_(&node), 1.293);
    EXPECT_DOUBLE_EQ(rbtfrhocavnode_(&node, rhoref), 0.05 * 1.293 + 0.95 * rhoref);
    EXPECT_DOUBLE_EQ(rbtfvoidcontentcavnode_(&node), 0.05);
    EXPECT_DOUBLE_EQ(rbtfmucavnode_(&node, rhoref, 1e-3), 0.05 * 1.8e-5 + 0.95 * 1e-3);
    // The registrations leave rhoref at the liquid-vapour density and
    // init_rhoref at 0, whatever the caller's no-test flag.
    RegisterThFluidProp_(zeltest::WaterArray().data(), "diesel water", 42, 1);
    f = Fluid(42);
    // The given volume law at 101300 Pa and 0 degC (p0 1e5 Pa, t0 20 degC).
    EXPECT_DOUBLE_EQ(f->rhoref,
                     998 / (1 - 0.0002115 * 20 + 3.831e-06 * 400 - 4.6e-10 * 1300 + 1.058e-19 * 1300 * 1300));
    EXPECT_EQ(f->init_rhoref, 0);
    int scav = 1, aeropt = 1, index = 41;
    double pct = 5, gamma = 1.4, muair = 1.8e-5, pvh = 3000, pvl = 2000, muvap = 1e-5, mvap = 18,
           rhoair = 1.293, cpair = 1004, cpvap = 1850, lair = 0.026, lvap = 0.017, tau = 0.01, dtau = 0.1;
    set_no_test(1);
    Fluid(41)->rhoref = 0;
    EXPECT_EQ(initializeCavitationAerationModel_(&scav, &pct, &gamma, &muair, &pvh, &pvl, &muvap, &mvap,
                                                 &rhoair, &cpair, &cpvap, &lair, &lvap, "", "", &aeropt,
                                                 &tau, &dtau, &index),
              0);
    EXPECT_EQ(get_no_test(), 1);
    EXPECT_DOUBLE_EQ(Fluid(41)->rhoref, rhoref);
    EXPECT_EQ(Fluid(41)->init_rhoref, 0);
}

// Expansion and (full) bulk modulus against central differences of the
// density in the three zones.  (In the vapour zone the expansion takes
// E = 1 instead of rhoref / rhov; gas and vapour both expand as 1/Tk there,
// so the value is the derivative all the same.)
TEST_F(DieselCav, ExpansionAndModulusAreDensityDerivatives) {
    struct Row {
        double xair, p;
    };
    const Row rows[] = {{0.05, 1e5}, {0.05, 2500}, {0.05, 1500}, {0.0, 2500}, {0.0, 1500}};
    int fi = 60;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "xair " << r.xair << " p " << r.p);
        Diesel(++fi, r.xair);
        double p = r.p, t = 20;
        auto rho = [&](double pp, double tt) { return tfrhopti_(&pp, &tt, &fi); };
        const double rho0 = rho(p, t), ht = 1e-3, hp = p * 1e-5;
        const double alphaFd = -(rho(p, t + ht) - rho(p, t - ht)) / (2 * ht) / rho0;
        const double kFd = rho0 / ((rho(p + hp, t) - rho(p - hp, t)) / (2 * hp));
        EXPECT_LT(Rel(tfbmpti_(&p, &t, &fi), kFd), 1e-6);
        EXPECT_LT(Rel(tfalphapti_(&p, &t, &fi), alphaFd), 1e-6);
    }
    EXPECT_EQ(Err(), "");
}

TEST_F(DieselCav, VapourMassFractionDerivatives) {
    Diesel(43, 0.0);
    int fi = 43;
    // w(p, T) of the liquid-vapour part with its liquid and vapour densities.
    auto w = [&](double p, double t) {
        ThhNode node;
        tfnodepti_(&node, &p, &t, &fi);
        return rbtfmassphivap_(&node, tfrholiqonlynode_(&node), rbtfrhovapor_(&node));
    };
    for (double p : {2100.0, 2500.0, 2900.0}) {
        SCOPED_TRACE(p);
        double t = 30;
        ThhNode node;
        tfnodepti_(&node, &p, &t, &fi);
        double dwdp = 0, dwdt = 0;
        rbtfdmassphivap_(&node, tfrholiqonlynode_(&node), rbtfrhovapor_(&node), tfalphaliqonlynode_(&node),
                         1 / (t + kT0), &dwdp, &dwdt);
        const double hp = 1e-3, ht = 1e-3;
        EXPECT_LT(Rel(dwdp, (w(p + hp, t) - w(p - hp, t)) / (2 * hp)), 1e-6);
        EXPECT_LT(Rel(dwdt, (w(p, t + ht) - w(p, t - ht)) / (2 * ht)), 1e-6);
    }
}

TEST_F(DieselCav, NegativePressureRunsAtZero) {
    Diesel(44, 0.0);
    int fi = 44;
    double p = -5, t = 30, xg = 0, xu = 0;
    ThhNode node;
    tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
    EXPECT_DOUBLE_EQ(rbtfhcavnode_(&node, 5e4), 1850 * 10);   // the vapour at p = 0
    EXPECT_EQ(p, 0.0);
    EXPECT_EQ(sys->discHandling->stepReductionRequested, 1);
}

TEST_F(DieselCav, NonPositiveMixtureValuesStop) {
    struct Row {
        const char* text;
        double (*form)(ThhNode*);
    };
    const Row rows[] = {
        {"\nError in thermal hydraulic fluid 45\n\ndensity should be greater than zero.\n",
         [](ThhNode* n) { return rbtfrhocavnode_(n, -1000); }},
        {"\nError in thermal hydraulic fluid 45\n\nabsolute viscosity should be greater than zero.\n",
         [](ThhNode* n) { return rbtfmucavnode_(n, 1000, -1e-3); }},
        {"\nError in ThermoFluid 45\n\nthermal conductivity should be greater than zero",
         [](ThhNode* n) { return rbtflamcavnode_(n, -0.6); }},
        {"\nError in ThermoFluid 45\n\nspecific heat should be greater than zero\n",
         [](ThhNode* n) { return rbtfcpcavnode_(n, -4000); }},
    };
    Diesel(45, 0.0);
    int fi = 45;
    set_no_test(1);   // fatal also under the no-test flag
    for (const Row& r : rows) {
        double p = 1e5, t = 20;
        ThhNode node;
        tfnodepti_(&node, &p, &t, &fi);
        zeltest::ClearText();
        EXPECT_EQ(FatalStatus([&] { r.form(&node); }), 1);
        EXPECT_EQ(Err(), r.text);
    }
}

}  // namespace

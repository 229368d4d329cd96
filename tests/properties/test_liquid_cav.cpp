// Cavitation and aeration mixtures of models 2 and 3: region values, the
// mixture's expansion and bulk modulus against the derivatives of its
// density, entropy against the Maxwell relation, the pressure guard, the
// lower limits and the registrations.
#include <cmath>
#include <string>

#include "liquid_fixture.h"
#include "properties/liquid_cav.h"
#include "properties/liquid_props.h"

using zeltest::FatalStatus;

namespace {

constexpr double kT0 = 273.15;

double Rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

class LiquidCav : public zeltest::LiquidTest {
protected:
    // A compressible, expanding law-based liquid carrying air (psat 2 bar)
    // and its vapour (pvapl 2000 Pa, pvaph 3000 Pa), gamma 1.4.
    th_fluid* Mixture(int index, int scavtype = 2, int aeropt = 2) {
        th_fluid* f = ExpandingLiquid(index);
        AirAndVapour(f, 1.29);
        f->scavtype = scavtype;
        f->aeropt = aeropt;
        f->psat = 2e5;
        f->solub_mode = 1;
        f->rhoref = 1000;
        f->p0cporcs = 1e5;
        return f;
    }
    // Model 3 with vapour pressures that rise with temperature: at 20 degC
    // pvaph = 5000 Pa and pvapl = 3000 Pa.
    th_fluid* Model3(int index, int aeropt = 2) {
        Mixture(index, 3, aeropt);
        EXPECT_EQ(thh_set_pvap_laws_("0.03+0.001*T", "0.02+0.0005*T", index), 0) << Err();
        return Fluid(index);
    }
    int StepReductions() const { return sys->discHandling->stepReductionRequested; }
};

TEST_F(LiquidCav, RegionValues) {
    Mixture(20);
    int fi = 20;
    double p = 0, t = 30, xg = 0.001, xu = 0;
    ThhNode node;
    tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
    const double rhol = 1000, kl = 2e9, mul = 1e-3, laml = 0.6, alphal = 2e-4, hl = 5e4;
    // R1 (at or above psat): all gas dissolved, the liquid's values; the
    // density only loses the gas's mass fraction.
    p = 3e5;
    EXPECT_DOUBLE_EQ(tfrhocavnode_(&node, rhol), 1000 / 0.999);
    EXPECT_EQ(tfbmcavnode_(&node, rhol, kl), kl);
    EXPECT_EQ(tfmucavnode_(&node, rhol, mul), mul);
    EXPECT_EQ(tflamcavnode_(&node, laml), laml);
    EXPECT_EQ(tfalphacavnode_(&node, rhol, alphal), alphal);
    // R4 (at or below pvapl): gas and vapour, both polytropic: K = gamma p.
    p = 1500;
    EXPECT_DOUBLE_EQ(tfbmcavnode_(&node, rhol, kl), 1.4 * 1500);
    // Enthalpy at exactly pvaph takes the liquid side, at exactly pvapl the
    // vapour side: gas h = 1004 (30 - 20), vapour h = 1850 (30 - 20).
    p = 3000;
    EXPECT_DOUBLE_EQ(tfhcavnode_(&node, hl), 0.999 * hl + 0.001 * 10040);
    p = 2000;
    EXPECT_DOUBLE_EQ(tfhcavnode_(&node, hl), 0.999 * 18500 + 0.001 * 10040);
    // R2 with no free gas (theta 0 from a user hook): the liquid's viscosity.
    Fluid(20)->nfn_theta = [](ThhNode*) { return 0.0; };
    p = 5e4;
    EXPECT_DOUBLE_EQ(tfmucavnode_(&node, rhol, mul), mul);
    EXPECT_EQ(Err(), "");
}

// Expansion coefficient and (full) bulk modulus of the mixture against
// central differences of its density, in every region, for models 2 and 3
// and aeropt 2 and 3.  The frozen modulus of tfbmcavnode_ alone leaves out
// the gas and vapour exchange with pressure (tfbmnode_ adds it): in R2 and R3
// it is not the derivative of the density.
TEST_F(LiquidCav, ExpansionAndModulusAreDensityDerivatives) {
    struct Row {
        int scavtype, aeropt;
        double p;
        bool exchange;   // theta or phi varies with p here
    };
    const Row rows[] = {
        {2, 2, 5e5, false},  {2, 2, 5e4, true},  {2, 2, 2500, true},  {2, 2, 1500, false},
        {2, 3, 5e4, false},  {2, 3, 2500, true}, {2, 3, 1500, false}, {3, 2, 5e4, true},
        {3, 2, 4000, true},  {3, 2, 2500, false}, {3, 3, 4000, true}, {3, 3, 2500, false},
    };
    int fi = 30;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "scavtype " << r.scavtype << " aeropt " << r.aeropt
                                        << " p " << r.p);
        ++fi;
        r.scavtype == 3 ? Model3(fi, r.aeropt) : Mixture(fi, 2, r.aeropt);
        double p = r.p, t = 20, xg = 1e-3, xu = 4e-4;
        auto rho = [&](double pp, double tt) { return tfrhoptix_(&pp, &tt, &fi, &xg, &xu); };
        const double rho0 = rho(p, t);
        const double ht = 1e-3, hp = p * 1e-5;
        const double alphaFd = -(rho(p, t + ht) - rho(p, t - ht)) / (2 * ht) / rho0;
        const double kFd = rho0 / ((rho(p + hp, t) - rho(p - hp, t)) / (2 * hp));
        EXPECT_LT(Rel(tfalphaptix_(&p, &t, &fi, &xg, &xu), alphaFd), 1e-6);
        EXPECT_LT(Rel(tfbmptix_(&p, &t, &fi, &xg, &xu), kFd), 1e-6);
        const double frozen = tfbm2ptix_(&p, &t, &fi, &xg, &xu);
        if (r.exchange) EXPECT_GT(Rel(frozen, kFd), 1e-3); else EXPECT_LT(Rel(frozen, kFd), 1e-6);
        EXPECT_EQ(Err(), "");
    }
}

// ds/dp = -dv/dT where no gas dissolves and no vapour forms (R1, R4): the
// pressure terms of the gas and vapour entropies are those of their
// polytropic volumes, p_ref^r / (rho 273.15) times the integral of p^-r.
TEST_F(LiquidCav, EntropyObeysTheMaxwellRelation) {
    const double states[][2] = {{2, 5e5}, {2, 1500}, {3, 5e5}, {3, 2500}};
    int fi = 50;
    for (const auto& s : states) {
        SCOPED_TRACE(testing::Message() << "scavtype " << s[0] << " p " << s[1]);
        ++fi;
        s[0] == 3 ? Model3(fi) : Mixture(fi);
        double p = s[1], t = 25, xg = 1e-3, xu = 0;
        auto v = [&](double pp, double tt) { return 1 / tfrhoptix_(&pp, &tt, &fi, &xg, &xu); };
        auto sp = [&](double pp, double tt) { return tfsptix_(&pp, &tt, &fi, &xg, &xu); };
        const double ht = 1e-3, hp = p * 1e-5;
        const double dsdp = (sp(p + hp, t) - sp(p - hp, t)) / (2 * hp);
        const double dvdt = (v(p, t + ht) - v(p, t - ht)) / (2 * ht);
        EXPECT_LT(Rel(dsdp, -dvdt), 1e-5);
    }
    // The vapour alone: s = sref + cpvap ln(Tk / Tref) - pvaph^r / (rhovap
    // 273.15) (p^(1-r) - pref^(1-r)) / (1 - r), by hand at 1500 Pa, 20 degC.
    Mixture(22);
    fi = 22;
    double p = 1500, t = 20;
    ThhNode node;
    tfnodepti_(&node, &p, &t, &fi);
    const double r = 1 / 1.4, rhovap = 3000 * 0.018 / THH_RT0;
    const double expected = -std::pow(3000.0, r) / (rhovap * kT0) *
                            (std::pow(1500.0, 1 - r) - std::pow(101300.0, 1 - r)) / (1 - r);
    EXPECT_LT(Rel(tfsvapcav_(&node), expected), 1e-12);
}

TEST_F(LiquidCav, NegativePressureRunsAtZero) {
    Mixture(23);
    int fi = 23;
    using Form = double (*)(ThhNode*);
    static double (*const kForms[])(ThhNode*) = {
        [](ThhNode* n) { return tfrhocavnode_(n, 1000); },
        [](ThhNode* n) { return tfhcavnode_(n, 5e4); },
        [](ThhNode* n) { return tfscavnode_(n, 100); },
        [](ThhNode* n) { return tfcpcavnode_(n, 4000); },
        [](ThhNode* n) { return tfalphacavnode_(n, 1000, 2e-4); },
        [](ThhNode* n) { return tfbmcavnode_(n, 1000, 2e9); },
        [](ThhNode* n) { return tfmucavnode_(n, 1000, 1e-3); },
        [](ThhNode* n) { return tflamcavnode_(n, 0.6); },
    };
    set_no_test(1);   // the mixture density at p = 0 is 0: reported, not stopped
    for (Form form : kForms) {
        double p = 0, t = 20, xg = 0, xu = 0;
        ThhNode node;
        tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
        const double atZero = form(&node);
        EXPECT_EQ(StepReductions(), 1);
        sys->discHandling->stepReductionRequested = 0;
        p = -5;
        const double guarded = form(&node);
        EXPECT_EQ(p, 0.0);
        EXPECT_EQ(StepReductions(), 1);
        sys->discHandling->stepReductionRequested = 0;
        EXPECT_TRUE(guarded == atZero || (std::isnan(guarded) && std::isnan(atZero)));
        EXPECT_FALSE(std::isnan(guarded));   // no gas: the vapour alone
    }
    // With the vapour alone at p = 0 the enthalpy is the vapour's.
    double p = -5, t = 30, xg = 0, xu = 0;
    ThhNode node;
    tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
    EXPECT_DOUBLE_EQ(tfhcavnode_(&node, 5e4), 1850 * 10);
}

TEST_F(LiquidCav, NonPositiveMixtureValuesStop) {
    struct Row {
        const char* message;
        double (*form)(ThhNode*);
    };
    const Row rows[] = {
        {"\ndensity should be greater than zero.\n", [](ThhNode* n) { return tfrhocavnode_(n, -1000); }},
        {"\nabsolute viscosity should be greater than zero.\n",
         [](ThhNode* n) { return tfmucavnode_(n, 1000, -1e-3); }},
        {"\nThermal conductivity should be greater than zero", [](ThhNode* n) { return tflamcavnode_(n, -0.6); }},
        {"\nspecific heat should be greater than zero\n", [](ThhNode* n) { return tfcpcavnode_(n, -4000); }},
    };
    Mixture(24);
    int fi = 24;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        double p = 5e5, t = 20, xg = 1e-3, xu = 0;
        ThhNode node;
        tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
        zeltest::ClearText();
        EXPECT_EQ(FatalStatus([&] { r.form(&node); }), 1);
        EXPECT_EQ(Err(), std::string(r.message) + "\nError in Thermal Hydraulic fluid 24\n");
        zeltest::ClearText();
        set_no_test(1);
        EXPECT_LT(r.form(&node), 0);
        EXPECT_EQ(Err(), "");
        set_no_test(0);
    }
    // Model 3: a non-positive specific heat only sets the state.
    Fluid(24)->scavtype = 3;
    double p = 5e5, t = 20, xg = 1e-3, xu = 0;
    ThhNode node;
    tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
    Fluid(24)->lock_cp = 0;
    EXPECT_LT(tfcpcavnode_(&node, -4000), 0);
    EXPECT_EQ(Fluid(24)->lock_cp, -1);
    EXPECT_EQ(Err(), "");
}

TEST_F(LiquidCav, Registration) {
    int scav = 0, aeropt = 1, fi = 25;
    double pct = 5, gamma = 1.4, muair = 1.8e-5, pvaph = 3000, pvapl = 2000, muvap = 1e-5, mvap = 18,
           rhoair = 1.29, cpair = 1004, cpvap = 1850, lair = 0.026, lvap = 0.017, tau = 0.01, dtau = 0.1;
    auto reg = [&] {
        return initializeCavitationAerationModel_(&scav, &pct, &gamma, &muair, &pvaph, &pvapl, &muvap,
                                                  &mvap, &rhoair, &cpair, &cpvap, &lair, &lvap, "0.03",
                                                  "0.02", &aeropt, &tau, &dtau, &fi);
    };
    PlainLiquid(25)->vsp = -5e-13;
    EXPECT_EQ(reg(), 0);
    EXPECT_EQ(Fluid(25)->xair, 0.0);   // no model: no air
    EXPECT_EQ(Fluid(25)->xmair, 0.0);
    // Model 2 with 5 %: rhoref the liquid's density at 101300 Pa and 0 degC
    // (v = vs0 + vsp p), rhovap = pvaph M / (R 273.15).
    scav = 2;
    aeropt = 2;
    set_no_test(1);   // the caller's flag survives the registration
    EXPECT_EQ(reg(), 0);
    EXPECT_EQ(get_no_test(), 1);
    set_no_test(0);
    th_fluid* f = Fluid(25);
    const double rhoref = 1 / (0.001 - 5e-13 * 101300);
    EXPECT_DOUBLE_EQ(f->xair, 0.05);
    EXPECT_DOUBLE_EQ(f->rhoref, rhoref);
    EXPECT_DOUBLE_EQ(f->rhovap, 3000 * 0.018 / 2271.1085977049997);
    EXPECT_DOUBLE_EQ(f->xmair, 0.05 * 1.29 / (0.05 * 1.29 + rhoref * 0.95));
    EXPECT_EQ(f->rgamma, 1 / 1.4);
    EXPECT_EQ(f->init_rhoref, 0);
    EXPECT_EQ(get_thh_props()->refEval, 0);
    // Model 3 builds the vapour laws; time constants that tfsetaerdyn_
    // refuses still make the result 2.
    scav = 3;
    tau = -1;
    f->psat = 2.5e8;
    EXPECT_EQ(reg(), 2);
    f = Fluid(25);
    EXPECT_GE(f->pvaph2T, 0);
    EXPECT_DOUBLE_EQ(f->pvaph, 3000);
    EXPECT_NE(Err().find("time constants must be positive"), std::string::npos);
}

// A user liquid with cavitation: rhoref from the user's density of the
// liquid alone (scavtype 0), so that xmair is the mass fraction of the air.
TEST_F(LiquidCav, UserLiquidTakesTheLiquidDensityAsReference) {
    thhpuserd2_(26, [](double*, double*, int*, int* s) { return *s == 0 ? 900.0 : 800.0; }, nullptr,
                nullptr, nullptr, nullptr, nullptr, nullptr);
    set_no_test(1);
    thhpusercav_(26, 2, 25, 3000, 2000, 18, 1.8e-5, 1e-5, 5, 1.4, 1.2);
    EXPECT_EQ(get_no_test(), 1);
    set_no_test(0);
    const th_fluid* f = Fluid(26);
    EXPECT_EQ(f->rhoref, 900);
    EXPECT_DOUBLE_EQ(f->xmair, 0.05 * 1.2 / (0.05 * 1.2 + 0.95 * 900));
    EXPECT_EQ(f->degree, 20);
    EXPECT_EQ(f->cpvap, 1850);
    EXPECT_EQ(f->lambdaair, 0.026);
    EXPECT_DOUBLE_EQ(f->rhovap, 3000 * 0.018 / 2271.1085977049997);
    EXPECT_EQ(f->ambt, 25);
}

TEST_F(LiquidCav, IntermediateQuantities) {
    Mixture(27)->xair = 0.05;
    int fi = 27;
    double out[10];
    auto param = [&](double p, double t, double rho) {
        ThhNode node;
        double xg = 1e-3, xu = 0;
        tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
        cavitationparam_(&node, &rho, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6],
                         &out[7], &out[8], &out[9]);
    };
    // Half-way between pvaph and psat theta = P9(1/2) = 1/2 (by hand).
    param(101500, 0, 950);
    EXPECT_NEAR(out[0], 0.5, 1e-14);
    EXPECT_EQ(out[4], 1000);
    EXPECT_DOUBLE_EQ(out[6], 1000 * 0.95 / 950);
    EXPECT_DOUBLE_EQ(out[9], 0.95 * 1000 + 0.05 * 1.29);
    // At p_atm and 0 degC d = xair; at pvaph e = (1 - xair) rhoref / rhovap.
    param(101300, 0, 950);
    EXPECT_DOUBLE_EQ(out[7], 0.05);
    param(3000, 0, 950);
    EXPECT_DOUBLE_EQ(out[8], 0.95 * 1000 / (3000 * 0.018 / THH_RT0));
    // Half-way between the vapour pressures phi = 1/2.
    param(2500, 20, 950);
    EXPECT_NEAR(out[2], 0.5, 1e-14);
    EXPECT_LT(out[3], 0);
    // A degree-2 liquid with a user density: all ten outputs 0.
    th_fluid* f = Fluid(27);
    f->pfn_rho = [](double*, double*, int*, int*) { return 900.0; };
    param(2500, 20, 950);
    for (double v : out) EXPECT_EQ(v, 0.0);
}


// The gas-exchange energy terms build on the enthalpy of the liquid alone.
// On a registered node, whose cache holds the mixture's enthalpy, they equal
// those of a node without cache and, for model 2, the hand formula: gas
// h = 1004 (30 - 20), vapour h = 1850 (30 - 20), liquid h = 4000 * 30,
// phi = 1/2 midway between the vapour pressures.
TEST_F(LiquidCav, ExchangeTermsTakeTheLiquidEnthalpyOnRegisteredNodes) {
    const double hg = 10040, hv = 18500, hl = 120000, dxg = 1e-4;
    const struct {
        int scavtype;
        double p, dhdx;   // NaN: compared with the node without cache only
    } rows[] = {{2, 5e4, dxg * (hg - hl)}, {2, 2500, dxg * (hg - 0.5 * hv - 0.5 * hl)}, {2, 1500, dxg * (hg - hv)},
                {1, 5e4, dxg * (hg - hl)},  {1, 2500, NAN}, {1, 1500, dxg * (hg - hv)}};
    int fi = 60;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "scavtype " << r.scavtype << " p " << r.p);
        ++fi;
        Mixture(fi, r.scavtype, 2)->ht = 4000;
        double p = 2e5, t = 30, xg = 1e-3, xu = 0, id = -1;
        // Registered as a point node (type 2) and then taken as an owner's:
        // the state bookkeeping of owners is no part of this test.
        int type = 2, expected = -1, xuInit = 2, status = 0;
        tfregisternode2_(&p, &t, &xg, &xu, &fi, type, &id, &expected, &xuInit, &status, "PIPE", 1);
        ASSERT_EQ(status, 0) << Err();
        tfgetnode_(&id)->type = 0;
        double dp = 0, dt = 0, dxgv = dxg, dxu = 0;
        p = r.p;
        tfsetnodeadd_(&id, &p, &t, &xg, &xu, &dp, &dt, &dxgv, &dxu);
        ThhNode* node = tfgetnode_(&id);
        ASSERT_EQ(node->h_ok, 1);
        ThhNode plain;
        tfnodeptix_(&plain, &p, &t, &fi, &xg, &xu);
        plain.type = 0;
        plain.dxg = &dxgv;
        EXPECT_EQ(tfhliqonlynode_(node), hl);
        EXPECT_EQ(tfdhdx_(node), tfdhdx_(&plain));
        if (!std::isnan(r.dhdx)) {
            EXPECT_NEAR(tfdhdx_(node), r.dhdx, 1e-9);
        }
        if (r.scavtype == 1) {
            double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
            rbtfaddcav_(node, &a[0], &a[1], &a[2]);
            rbtfaddcav_(&plain, &b[0], &b[1], &b[2]);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(a[k], b[k]) << k;
        }
        EXPECT_EQ(node->h, tfhnode_(&plain));   // the cache itself is left as it was
    }
}

}  // namespace

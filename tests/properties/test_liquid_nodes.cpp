// Fluid nodes, warnings and the dissolved-gas functions they use.
#include <cmath>
#include <limits>
#include <string>

#include "liquid_fixture.h"
#include "properties/liquid_props.h"
#include "runtime/runflags.h"

using zeltest::FatalStatus;

namespace {

class LiquidNodes : public zeltest::LiquidTest {
protected:
    // A continuation run past its first evaluation: registered owner nodes
    // (types 0 and 3) build no isentropic spline.
    void ContinuationPastFirstCall() {
        SetConRun();
        SetFirstCall(false);
    }
    // Registers a node pair of type 0 on the system's state as temperature.
    double Register(int fi, double* p, double* xg, double* xu, int expected, int* status,
                    const char* name = "PIPE", int xuInit = 2, int type = 0) {
        double id = -1;
        tfregisternode2_(p, &sys->states[0], xg, xu, &fi, type, &id, &expected, &xuInit, status, name, 1);
        return id;
    }
};

// theta counts its evaluations; the equilibrium fraction is given apart so
// that only the cache refresh asks for theta.
int g_thetaCalls;
double CountingTheta(ThhNode*) {
    ++g_thetaCalls;
    return 0.25;
}
double NoFreeGas(ThhNode*) { return 0.0; }

TEST_F(LiquidNodes, SmoothingPolynomials) {
    // P9(x) = (1-x)^5 (1+5x+15x^2+35x^3+70x^4) and P7 by hand at simple points.
    struct { double (*f)(double*); double x, expected; } cases[] = {
        {tfpolyorder9_, 0.0, 1.0},
        {tfpolyorder9_, 0.5, 0.5},
        {tfpolyorder9_, 1.0, 0.0},
        {tfderivpolyorder9_, 0.5, -2.4609375},   // -630 / 4^4
        {tfderivpolyorder7_, 0.5, -1.0},         // 2 (1/16) (49 - 57)
    };
    for (auto& c : cases) EXPECT_EQ(c.f(&c.x), c.expected) << c.x;
    EXPECT_EQ(tfpolyorder7(0.25), 0.80419921875);   // 0.421875 * 1.90625
}

TEST_F(LiquidNodes, ThetaPhiAndSaturationPressure) {
    th_fluid* f = PlainLiquid(4);
    int fi = 4;
    double t = 20;
    // Law 1, psat 2.5e8 Pa, pvaph 0: theta 0 at psat and above, P9(1/2) midway, 1 at 0.
    for (auto [p, theta] : {std::pair{3e8, 0.0}, {2.5e8, 0.0}, {1.25e8, 0.5}, {0.0, 1.0}}) {
        EXPECT_EQ(tfthetapti_(&p, &t, &fi), theta) << p;
    }
    f->pvaph = 50000;
    f->pvapl = 40000;
    for (auto [p, phi] : {std::pair{40000.0, 1.0}, {45000.0, 0.5}, {50000.0, 0.0}}) {
        EXPECT_EQ(tfphipti_(&p, &t, &fi), phi) << p;
    }
    // Law 2: psat = xg / ((1 - xg) k) + pvaph, k = coef rhoair / (101300 rhoref).
    f->pvaph = f->pvapl = 0;
    f->solub_mode = 2;
    f->solub_coef = 1;
    f->rhoair = 1.29;
    f->rhoref = 1000;
    double p = 1e5, xg = 0.5, xu = 0;
    ThhNode node;
    tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
    EXPECT_DOUBLE_EQ(tfpsat_(&node), 101300.0 * 1000 / 1.29);
    xg = 1;
    EXPECT_EQ(tfpsat_(&node), 1e10);
}

TEST_F(LiquidNodes, GasVolumeFractionAtTheReferenceState) {
    th_fluid* f = PlainLiquid(4);
    f->xair = 0.03;
    f->rhoref = 1000;
    f->rhoair = 1;
    int fi = 4;
    double p = 1e5, t = 20, xg = 0.001;
    ThhNode node;
    tfnodeptix_(&node, &p, &t, &fi, &xg, nullptr);
    EXPECT_EQ(tfgetxgas_(&node), 0.03);   // constant gas content
    f->aeropt = 2;
    EXPECT_EQ(tfgetxgas_(&node), 0.0);    // no cavitation model
    f->scavtype = 2;
    EXPECT_DOUBLE_EQ(tfgetxgas_(&node), 1.0 / (1.0 + 0.999));   // 0.001*1000 / (1 + 0.999*1)
}

TEST_F(LiquidNodes, PointNodeTakesTheFluidGasFraction) {
    th_fluid* f = PlainLiquid(4);
    f->xmair = 0.002;
    int fi = 4;
    double p = 1.25e8, t = 20;
    ThhNode node;
    double* xu = tfnodepti_(&node, &p, &t, &fi);
    EXPECT_EQ(*node.xg, 0.002);
    EXPECT_EQ(node.type, 2);
    EXPECT_EQ(node.instance, -1);
    EXPECT_EQ(*xu, 0.001);   // theta 0.5 at half the saturation pressure
    EXPECT_EQ(node.p, &p);
    EXPECT_EQ(tfgetxmgas_(&fi), 0.002);
}

TEST_F(LiquidNodes, ReportsNameWhereTheProblemOccurred) {
    PlainLiquid(7);
    PlainLiquid(203);
    double p = 1e5, t = 20;
    int seven = 7, water = 203;
    ThhNode node;
    tfnodepti_(&node, &p, &t, &seven);
    display_warning(&node, "text A");
    EXPECT_EQ(Err(), "text A\nWarning in Thermal Hydraulic fluid 7\n");
    zeltest::ClearText();
    std::snprintf(node.name, sizeof node.name, "PIPE01");
    node.instance = 2;
    display_warning(&node, "text B");
    EXPECT_EQ(Err(), "text BWarning in PIPE01 instance 2\n");
    zeltest::ClearText();
    tfnodepti_(&node, &p, &t, &water);
    EXPECT_EQ(FatalStatus([&] { display_error_and_exit(&node, "text C"); }), 1);
    EXPECT_EQ(Err(), "text C\nError in liquid water of Environmental Moist Air\n");
    zeltest::ClearText();
    set_no_test(1);
    EXPECT_EQ(FatalStatus([&] { display_error_and_exit(&node, "text D"); }), -999);
    EXPECT_EQ(Err(), "");
}

TEST_F(LiquidNodes, RegistrationStatus) {
    ContinuationPastFirstCall();
    PlainLiquid(1);
    double p = 0, xg = 0, xu = 0;
    int status = 0;
    Register(1, &p, &xg, &xu, -1, &status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(Err(), "\nInitial pressure must be greater than 0 [barA].\n");
    zeltest::ClearText();
    Register(1, &p, &xg, &xu, -1, &status);   // an earlier failure: nothing at all
    EXPECT_EQ(Err(), "");
    EXPECT_EQ(FatalStatus([] { GetThhNode(0); }), 1);   // no node was created

    // A gas volume fraction of 0.2 at the reference state is very high.
    Fluid(1)->xair = 0.2;
    p = 1e5;
    status = 0;
    zeltest::ClearText();
    const double id = Register(1, &p, &xg, &xu, 2, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Err(), "\nInitial total gas mass fraction is very high.\n");
    EXPECT_EQ(id, 0.0);
    EXPECT_EQ(GetThhNode(1)->fluid, Fluid(1));   // the pair's second node
}

TEST_F(LiquidNodes, ExpectedGasOptionMustMatchTheFluid) {
    ContinuationPastFirstCall();
    PlainLiquid(1);
    double p = 1e5, xg = 0.001, xu = 0;
    int status = 0;
    Register(1, &p, &xg, &xu, 3, &status);   // fluid of constant gas content: accepted
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Err(), "");
    EXPECT_EQ(GetThhNode(0)->xg, &GetThhNode(0)->xg_local);

    PlainLiquid(3)->aeropt = 3;
    EXPECT_EQ(FatalStatus([&] { Register(3, &p, &xg, &xu, 2, &status); }), 1);
    EXPECT_EQ(Err(), "Your fluid properties settings were not properly propagated to submodel PIPE instance 1.\n"
                     " Please recompile your system.\n");
    zeltest::ClearText();
    EXPECT_EQ(FatalStatus([&] { Register(3, &p, &xg, &xu, 2, &status, nullptr); }), 1);
    EXPECT_EQ(Err(), "Your fluid properties settings were not properly propagated.\nPlease recompile your system.\n");
}

TEST_F(LiquidNodes, LongOwnerNameIsTruncated) {
    ContinuationPastFirstCall();
    PlainLiquid(1);
    double p = 1e5, xg = 0, xu = 0;
    int status = 0;
    const std::string name(100, 'a');
    Register(1, &p, &xg, &xu, -1, &status, name.c_str());
    EXPECT_EQ(std::string(GetThhNode(0)->name), name.substr(0, 63));
}

// The cache computes once per exact key: (p, T), plus xg for gas transport,
// plus xu for gas dynamics.
TEST_F(LiquidNodes, CacheComputesOncePerState) {
    ContinuationPastFirstCall();
    for (int aeropt : {1, 2, 3}) {
        th_fluid* f = PlainLiquid(aeropt);
        f->aeropt = aeropt;
        f->scavtype = 2;
        f->nfn_theta = &CountingTheta;
        f->nfn_xueq = &NoFreeGas;
        // The mixture density and enthalpy of the cache come from the user
        // here: the aeration mixture model is not part of this test.
        f->nfn_rho = f->nfn_h = &NoFreeGas;
        double p = 1e5, xg = 0.001, xu = 0;
        int status = 0;
        // Type 2: the gas fractions need not be integrated states here.
        double id = Register(aeropt, &p, &xg, &xu, -1, &status, "PIPE", 2, 2);
        ASSERT_EQ(status, 0);
        g_thetaCalls = 0;
        double t = 20;
        p = 2e5;
        tfexportnode_(&p, &t, &xg, &xu, &id);
        tfexportnode_(&p, &t, &xg, &xu, &id);
        EXPECT_EQ(g_thetaCalls, 1) << aeropt;
        EXPECT_EQ(GetThhNode(static_cast<int>(id))->theta, 0.25);
        xg = 0.002;
        tfexportnode_(&p, &t, &xg, &xu, &id);
        EXPECT_EQ(g_thetaCalls, aeropt == 1 ? 1 : 2) << aeropt;
    }
}

TEST_F(LiquidNodes, ModeFourTemperature) {
    th_fluid* f = PlainLiquid(1);
    f->thh_mode = 4;
    f->inittemp = 1;
    f->ambt = 20;
    f->pref = 101300;
    double p = 101300 + 1e6, t = 0;
    int fi = 1;
    ThhNode node;
    tfnodepti_(&node, &p, &t, &fi);
    tftisonode_(&node);
    EXPECT_DOUBLE_EQ(t, 20.140802);   // 20 + 1.41e-7 * 1e6 - 1.98e-16 * 1e12
}

TEST_F(LiquidNodes, NodesKeepTheirOwnStorageWhenTheArrayMoves) {
    PlainLiquid(1)->xmair = 0.002;
    int fi = 1;
    double p = 1e5, t = 20, in = -1, first = -1, other = -1;
    tfnodeupdate_(&p, &t, &fi, &in, &first);
    for (int k = 0; k < 20; ++k) tfnodeupdate_(&p, &t, &fi, &in, &other);
    EXPECT_EQ(other, 20.0);
    ThhNode* n = tfgetnode_(&first);
    EXPECT_EQ(n->xg, &n->xg_local);
    EXPECT_EQ(n->xu, &n->xu_local);
    EXPECT_EQ(tfxgid_(&first), 0.002);
}

TEST_F(LiquidNodes, BadNodeIdStops) {
    PlainLiquid(1);
    int fi = 1;
    double p = 1e5, t = 20, in = -1, out = -1;
    tfnodeupdate_(&p, &t, &fi, &in, &out);
    for (double id : {std::numeric_limits<double>::quiet_NaN(), 1.0, -1.0, 1e300}) {
        EXPECT_EQ(FatalStatus([&] { tfxgid_(&id); }), 1) << id;
    }
}

TEST_F(LiquidNodes, LookupsOfAMissingFluid) {
    int fi = 4;
    EXPECT_EQ(tfgetambt_(&fi), 20.0);
    EXPECT_EQ(tfgetinittemp_(&fi), -1);
    EXPECT_EQ(tfgetmode_(&fi), -1);
    EXPECT_EQ(Err(), "Error in tfgetambt.\nImpossible to retrieve thermal-hydraulic fluid # 4\nPlease check your input value.\n"
                     "Error in tfgetinittemp.\nImpossible to retrieve thermal-hydraulic fluid # 4\nPlease check your input value.\n"
                     "Error in tfgetmode.\nImpossible to retrieve thermal-hydraulic fluid # 4\nPlease check your input value.\n");
}

TEST_F(LiquidNodes, NodesFollowTheirFluidAfterARegistrationMovesTheArray) {
    PlainLiquid(1)->xmair = 0.004;
    int fi = 1;
    double p = 1e5, t = 20, in = -1, id = -1;
    tfnodeupdate_(&p, &t, &fi, &in, &id);
    RegisterThFluidProp_(zeltest::WaterArray().data(), "water", 203, 0);   // grows the array
    EXPECT_EQ(tfgetnode_(&id)->fluid, Fluid(1));
    EXPECT_EQ(tfgetnode_(&id)->fluid->xmair, 0.004);
    tfsetuserd_(600);   // any creation that grows the array
    EXPECT_EQ(tfgetnode_(&id)->fluid, Fluid(1));
    // theta = P9(1e5 / 2.5e8) = 1 - 126 x^5 + ..., 1 within 1e-15: read from the live record.
    EXPECT_NEAR(tfxueqid_(&id), 0.004, 1e-15);
}


// The temperature of a mode from the initial state: T0 = ambt for the global
// initialisation (inittemp 1), the given tinit otherwise; mode 3 keeps T0,
// mode 4 adds 1.41e-7 dp - 1.98e-16 dp^2 (dp = p - pref), mode 1 writes
// nothing.  Fluid -1 is the default fluid.
TEST_F(LiquidNodes, TemperatureOfAMode) {
    th_fluid* f = PlainLiquid(2);
    f->ambt = 20;
    f->pref = 101300;
    const struct {
        int mode, inittemp;
        double t;
    } rows[] = {{1, 1, -5}, {3, 1, 20}, {3, 2, 40}, {4, 1, 20.140802}, {4, 2, 40.140802}};
    for (const auto& r : rows) {
        for (int fi : {2, -1}) {
            Fluid(2)->thh_mode = r.mode;
            Fluid(2)->inittemp = r.inittemp;
            double p = 101300 + 1e6, t = -5, pinit = 3e5, tinit = 40;
            tfmanagetemp_(&p, &t, &pinit, &tinit, &fi);
            EXPECT_NEAR(t, r.t, 1e-12) << r.mode << " " << r.inittemp << " fluid " << fi;
        }
    }
}

// tfmanagetemps_ applies the mode to the point nodes of its fluid (pressure
// variable in bar) and forgets every node's cache key; tfmanagetemps2_ to
// every node of a fluid in mode 2 or 4.  Neither acts on the first call.
TEST_F(LiquidNodes, TemperatureModeOnTheNodes) {
    for (int fi : {1, 2}) {
        th_fluid* f = PlainLiquid(fi);
        f->thh_mode = 4;
        f->inittemp = 1;
        f->ambt = 20;
        f->pref = 101300;
    }
    double in = -1, id1 = -1, id2 = -1;
    double p1 = 1e5, t1 = 20, p2 = 1e5, t2 = 20;
    int one = 1, two = 2;
    tfnodeupdate_(&p1, &t1, &one, &in, &id1);
    tfnodeupdate_(&p2, &t2, &two, &in, &id2);
    p1 = p2 = (101300 + 1e6) / 1e5;   // bar
    tfmanagetemps_(&one);              // first call: nothing
    EXPECT_EQ(t1, 20.0);
    SetFirstCall(false);
    tfmanagetemps_(&one);
    EXPECT_NEAR(t1, 20.140802, 1e-12);
    EXPECT_EQ(t2, 20.0);               // the other fluid's node
    EXPECT_EQ(tftid_(&id2), -1000.0);  // every cache key forgotten
    t1 = 0;
    tfmanagetemps2_();
    EXPECT_NEAR(t1, 20.140802, 1e-12);
    EXPECT_NEAR(t2, 20.140802, 1e-12);
    Fluid(2)->thh_mode = 3;            // not a mode that follows the pressure
    t2 = 0;
    tfmanagetemps2_();
    EXPECT_EQ(t2, 0.0);
}

// tfsetnodeadd_ points a node at new variables and derivative targets (the
// gas fractions only as far as the fluid's gas option goes) and refreshes
// the cache at the new state.
TEST_F(LiquidNodes, SetNodeAddresses) {
    ContinuationPastFirstCall();
    for (int aeropt : {1, 2, 3}) {
        SCOPED_TRACE(aeropt);
        th_fluid* f = PlainLiquid(aeropt);
        AirAndVapour(f, 1.29);
        f->aeropt = aeropt;
        f->scavtype = 2;
        f->psat = 1e5;   // all gas dissolved from 1 bar up
        double p = 1e5, xg = 0.001, xu = 0;
        int status = 0;
        const double id = Register(aeropt, &p, &xg, &xu, -1, &status, "PIPE", 2, 2);
        ASSERT_EQ(status, 0);
        double p2 = 2e5, t2 = 30, xg2 = 0.002, xu2 = 0.001, dp = 0, dt = 0, dxg = 0, dxu = 0;
        double nid = id;
        tfsetnodeadd_(&nid, &p2, &t2, &xg2, &xu2, &dp, &dt, &dxg, &dxu);
        ThhNode* n = tfgetnode_(&nid);
        EXPECT_EQ(n->p, &p2);
        EXPECT_EQ(n->t, &t2);
        EXPECT_EQ(n->xg == &xg2, aeropt >= 2);
        EXPECT_EQ(n->xu == &xu2, aeropt == 3);
        EXPECT_EQ(n->dp, &dp);
        EXPECT_EQ(n->dxu, &dxu);
        EXPECT_EQ(tfpid_(&nid), 2e5);   // the cache key of the new state
        EXPECT_EQ(tftid_(&nid), 30.0);
        EXPECT_EQ(n->rho_ok, 1);
        if (aeropt < 3) {
            EXPECT_DOUBLE_EQ(n->rho, 1000.0 / (1.0 - *n->xg));   // all gas dissolved
        }
        tfnode_set_dxu_(n, 7);
        EXPECT_EQ(dxu, 7.0);
    }
}

// tfexportnode2_ exports into the pair's second node during a Jacobian
// evaluation, into the first otherwise; an id that names no node stops with
// the id as given.
TEST_F(LiquidNodes, ExportIntoThePairsSecondNodeDuringAJacobian) {
    ContinuationPastFirstCall();
    PlainLiquid(1);
    double p = 1e5, xg = 0, xu = 0;
    int status = 0;
    double id = Register(1, &p, &xg, &xu, -1, &status, "PIPE", 2, 2);
    double pe = 3e5, te = 25, xge = 0, xue = 0;
    EXPECT_EQ(tfexportnode2_(&pe, &te, &xge, &xue, &id), id);
    EXPECT_EQ(GetThhNode(0)->p, &pe);
    double pj = 4e5;
    setisJacobianEvaluation_(1);
    EXPECT_EQ(tfexportnode2_(&pj, &te, &xge, &xue, &id), id + 1);
    EXPECT_EQ(GetThhNode(1)->p, &pj);
    EXPECT_EQ(GetThhNode(0)->p, &pe);
    const struct {
        double id;
        const char* message;
    } bad[] = {{std::numeric_limits<double>::quiet_NaN(), "\nInvalid thermal-hydraulic node nan.\n"},
               {1e300, "\nInvalid thermal-hydraulic node 1e+300.\n"},
               {-5, "\nInvalid thermal-hydraulic node -5.\n"}};
    for (const auto& b : bad) {
        zeltest::ClearText();
        double given = b.id;
        EXPECT_EQ(FatalStatus([&] { tfexportnode2_(&pj, &te, &xge, &xue, &given); }), 1);
        EXPECT_EQ(Err(), b.message);
    }
    setisJacobianEvaluation_(0);
}

// Free-gas dynamics given by expressions (dynaeradiss mode 2): the
// aeration expression while xueq - xu >= 0, the dissolution one below,
// both over p and psat in bar, xu, xueq and T in degC.
TEST_F(LiquidNodes, FreeGasRateFromExpressions) {
    th_fluid* f = PlainLiquid(3);
    f->scavtype = 2;
    f->aeropt = 3;
    f->psat = 5e5;
    f->nfn_xueq = [](ThhNode*) { return 0.004; };
    ASSERT_EQ(tfsetdynaeradiss_(2, "p+10*psat+100*T", "1000*(xueq-xu)", 3), 0) << Err();
    int fi = 3;
    double p = 2e5, t = 30, xg = 0.01;
    const struct {
        double xu, rate;
    } rows[] = {{0.001, 2 + 50 + 3000}, {0.004, 2 + 50 + 3000}, {0.006, -2}};
    for (const auto& r : rows) {
        double xu = r.xu;
        ThhNode node;
        tfnodeptix_(&node, &p, &t, &fi, &xg, &xu);
        EXPECT_NEAR(tfdxunode_(&node), r.rate, 1e-12) << r.xu;
    }
}

}  // namespace

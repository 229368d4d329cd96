// Fluid nodes, warnings and the dissolved-gas functions they use.
#include <cmath>
#include <limits>
#include <string>

#include "liquid_fixture.h"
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

}  // namespace

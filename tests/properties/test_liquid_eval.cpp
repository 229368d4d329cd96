// Calling forms, the validity check and the liquid-only density.
#include <cmath>
#include <string>

#include "liquid_fixture.h"

using zeltest::FatalStatus;

namespace {

class LiquidEval : public zeltest::LiquidTest {};

// Three updates in turn at 20 degC; the saturation-pressure check below expects 2.5e8 and a theta
// of 0.5 for id 2.9, which is 1.25e8 / 2.5e8.
TEST_F(LiquidEval, IdFormTruncatesTheNodeNumber) {
    PlainLiquid(1);
    int fi = 1;
    double t = 20, in = -1;
    double pressures[3] = {2.5e8, 1e8, 1.25e8};
    for (double& p : pressures) {
        double out = -1;
        tfnodeupdate_(&p, &t, &fi, &in, &out);
    }
    double id = 2.9;
    EXPECT_EQ(tfthetaid_(&id), 0.5);   // node 2: half the saturation pressure
    EXPECT_EQ(tfpsatid_(&id), 2.5e8);
}

TEST_F(LiquidEval, TemperatureFloorUnlessNoTest) {
    PlainLiquid(1);
    int fi = 1;
    double p = 1e5, t = -300;
    // The temperature is passed by pointer, so the floor at -273.15 is written back into t; under
    // the no-test flag the input is left as it is.
    tfrholiqonlypti_(&p, &t, &fi);
    EXPECT_EQ(t, -273.15);
    set_no_test(1);
    t = -300;
    tfrholiqonlypti_(&p, &t, &fi);
    EXPECT_EQ(t, -300.0);
}

TEST_F(LiquidEval, OnceOnlyWarningsInAFreeEvaluation) {
    th_fluid* f = PlainLiquid(4);
    f->pmin = 1e5;
    f->tmax = 90;
    int fi = 4;
    double p = 5e4, t = 95;
    SetTime(1.5);
    // Both limits are crossed in one call: 5e4 Pa is below pmin and 95 degC is above tmax, so the
    // call returns 1 and prints one message and one once-only warning for each.
    EXPECT_EQ(thcheckpt_(&p, &t, &fi), 1);
    EXPECT_EQ(Err(),
              "\nMinimum pressure (1 [barA]) has been reached (at time t = 1.5 s).\n"
              "\nWarning in Thermal Hydraulic fluid 4\nThis warning will not be displayed again.\n"
              "\nMaximum temperature (90 [degC]) has been reached (at time t = 1.5 s).\n"
              "\nWarning in Thermal Hydraulic fluid 4\nThis warning will not be displayed again.\n");
    zeltest::ClearText();
    EXPECT_EQ(thcheckpt_(&p, &t, &fi), 0);
    EXPECT_EQ(Err(), "");
    int flags[4];
    tfWarningStatus_(&fi, flags);
    // The four flags are packed as decimal digits, so 1001 means flags[0] and flags[3] are 1 and
    // the other two are 0.
    EXPECT_EQ(flags[0] + flags[1] * 10 + flags[2] * 100 + flags[3] * 1000, 1001);
}

TEST_F(LiquidEval, CheckEvaluationRaisesAStateEventSilently) {
    th_fluid* f = PlainLiquid(4);
    f->pmax = 2e5;
    int fi = 4;
    double p = 3e5, t = 20;
    // Flag 2 makes this a check evaluation: the crossing is reported as 3 with no text, and
    // warn_pmax stays 0.
    SetFlag(2);
    thcheckpt_(&p, &t, &fi);
    EXPECT_EQ(Reported(), 3);
    EXPECT_EQ(Err(), "");
    EXPECT_EQ(f->warn_pmax, 0);   // the next free evaluation warns
    SetFlag(0);
    thcheckpt_(&p, &t, &fi);
    EXPECT_NE(Err().find("Maximum pressure (2 [barA])"), std::string::npos);
}

// Each specific-volume term on its own: v = 0.001 + c dp^i th^j with
// c dp^i th^j = 1e-4, at dp = 2e5 Pa and th = 3 K from (p0eos, t0eos).
TEST_F(LiquidEval, LiquidDensityUsesExactlyTheListedTerms) {
    struct Term { double th_fluid::*field; int i, j; bool inDegree2; };
    const Term terms[] = {
        {&th_fluid::vst, 0, 1, true},     {&th_fluid::vst2, 0, 2, true},
        {&th_fluid::vsp, 1, 0, true},     {&th_fluid::vspt, 1, 1, true},
        {&th_fluid::vsp2, 2, 0, true},    {&th_fluid::vspt2, 1, 2, false},
        {&th_fluid::vsp2t, 2, 1, false},  {&th_fluid::vsp2t2, 2, 2, false},
        {&th_fluid::vsp3, 3, 0, false},   {&th_fluid::vsp3t, 3, 1, false},
        {&th_fluid::vsp3t2, 3, 2, false},
    };
    int index = 0;
    for (double degree : {2.0, 20.0}) {
        for (const Term& term : terms) {
            th_fluid* f = PlainLiquid(index);
            f->degree = degree;
            f->p0eos = 1e5;
            f->t0eos = 10;
            // Each coefficient is scaled so that its term alone gives 1e-4. For vspt, for example,
            // 1e-4 / (2e5 * 3) times dp 2e5 times th 3 is 1e-4.
            f->*term.field = 1e-4 / (std::pow(2e5, term.i) * std::pow(3.0, term.j));
            double p = 3e5, t = 13;
            // Degree 2 keeps only the terms up to vsp2. Any dropped term leaves v at 0.001 and rho
            // at 1000; a kept term gives 1 / 0.0011.
            const bool used = degree != 2.0 || term.inDegree2;
            EXPECT_NEAR(tfrholiqonlypti_(&p, &t, &index), used ? 1.0 / 0.0011 : 1000.0, 1e-9)
                << degree << " " << term.i << term.j;
            ++index;
        }
    }
}

TEST_F(LiquidEval, NonPositiveVolumeStopsAFreeEvaluation) {
    // A specific volume of -0.001 makes the density -1000.
    PlainLiquid(4, -0.001);
    int fi = 4;
    double p = 1e5, t = 20;
    set_no_test(1);   // printed whatever the flag
    EXPECT_EQ(FatalStatus([&] { tfrholiqonlypti_(&p, &t, &fi); }), 1);
    EXPECT_EQ(Err(), "\ndensity should be greater than zero.\n\nError in Thermal-Hydraulic Fluid 4\n");

    // A check evaluation keeps the last state and reports the crossing.
    Fluid(4)->lock_rho = 0;
    SetFlag(2);
    zeltest::ClearText();
    // Instead of stopping, the check evaluation returns the density 1 / -0.001.
    EXPECT_EQ(tfrholiqonlypti_(&p, &t, &fi), -1000.0);
    EXPECT_EQ(Reported(), 3);
    EXPECT_EQ(Err(), "");
}

TEST_F(LiquidEval, NonPositiveVolumeNamesTheOwner) {
    PlainLiquid(4, 0.0);
    int fi = 4;
    double p = 1e5, t = 20;
    ThhNode node;
    tfnodepti_(&node, &p, &t, &fi);
    // With a name and an instance on the node, the message names the submodel instead of the
    // fluid.
    std::snprintf(node.name, sizeof node.name, "TANK");
    node.instance = 3;
    EXPECT_EQ(FatalStatus([&] { tfrholiqonlynode_(&node); }), 1);
    EXPECT_EQ(Err(), "\ndensity should be greater than zero.\nError in submodel TANK instance 3\n");
}

TEST_F(LiquidEval, UnknownFluidStopsWithTheCheckMessage) {
    PlainLiquid(1);
    // Only fluid 1 is created, so index 6 is unset.
    int fi = 6;
    double p = 1e5, t = 20;
    EXPECT_EQ(FatalStatus([&] { tfrholiqonlypti_(&p, &t, &fi); }), 1);
    EXPECT_EQ(Err(), "\nThermoFluid 6 not set. You should define\nthis fluid in a TH FLUID submodel TFFDx.\n");
}

}  // namespace

// The battery cell's optional branches through its run function: thermal
// runaway wired parameter by parameter, ageing 3 and 4 applied to the
// capacity and the impedances, the charge-transfer R//C branch, hysteresis,
// the two heat-flow settings, Warburg diffusion with many lumped states, and
// the stop for a state the settings need but the caller left out.
#include <cmath>
#include <functional>
#include <numeric>

#include "ess_cell_rig.h"
#include "ess_test_util.h"

using namespace esstest;

namespace {

const std::string kRunStop = "Error in ESSBATCA01 instance 1 at time = 2.5 s\nTerminating the program.\n";

class EssBranch : public EssTest {
protected:
    void SetUp() override {
        EssTest::SetUp();
        SetFirstCall(false);
    }
    CellRig c;
    void InitFree() {
        ASSERT_EQ(zeltest::FatalStatus([&] { c.Init(); }), -999) << Err();
        SetFlag(0);
        zeltest::ClearText();
    }
    int RunStatus() {
        return zeltest::FatalStatus([&] { c.Run(); });
    }
};

double Rel(double x) { return 1e-12 * std::fabs(x); }

// Every thermal-runaway parameter gets its own value, so that a parameter
// read from a neighbour's index changes some output. Expected values from the
// reaction, venting and self-discharge laws written out here (Boltzmann
// constant 1.38064852e-23 J/K, gas constant 8.314 J/mol/K).
TEST_F(EssBranch, ThermalRunawayReadsEachParameterFromItsOwnIndex) {
    auto& rp = c.rp;
    c.ip[kRunaway] = 2;
    rp[4] = 2.1e5, rp[5] = 3.3e5, rp[6] = 4.7e5, rp[7] = 5.9e5;               // heats
    rp[8] = 1.1e10, rp[9] = 2.3e10, rp[10] = 3.7e10, rp[11] = 4.1e10;         // frequency factors
    rp[12] = 5.3e3;                                                            // self-discharge factor
    rp[13] = 1.21e-19, rp[14] = 1.33e-19, rp[15] = 1.17e-19, rp[16] = 1.29e-19, rp[17] = 1.9e-19;  // energies
    rp[18] = 1.1, rp[19] = 1.3, rp[20] = 0.9, rp[21] = 1.7;                   // orders
    rp[22] = 0.11, rp[23] = 0.07, rp[24] = 0.041, rp[25] = 0.05;              // masses, z0
    rp[26] = 0.6, rp[27] = 0.7, rp[28] = 0.8, rp[29] = 0.9;                   // gas per mass
    rp[30] = 1.01, rp[31] = 1.2, rp[32] = 50.0;                               // Pamb, P0, Pb
    rp[33] = 2e-5, rp[34] = 3e-5, rp[35] = 0.031, rp[36] = 1.35;              // Vh, Av, Mg, gamma
    rp[37] = 0.45, rp[38] = 0.02;                                             // fr, x0
    rp[57] = 300.0;
    double init[10] = {0.3, 0.6, 0.2, 0.05, 0.9, 0.001, 0.002, 0.003, 0.004, 0.0005};
    std::copy(init, init + 10, c.tr);
    c.ventstate = 1.0;   // open: the flow through the vent uses Vh, Av, Mg, gamma
    InitFree();
    c.T3 = 80.0;
    c.U = 3.7;
    c.I2 = 2.0;
    c.Run();

    const double kB = 1.38064852e-23, R = 8.314, Tk = 80.0 + 273.15;
    auto K = [&](double ea) { return std::exp(-ea / (kB * Tk)); };
    const double xpos = 0.3, xneg = 0.6, xsei = 0.2, zsei = 0.05, xelec = 0.9;
    const double rpos = 1.1e10 * std::pow(xpos, 1.1) * std::pow(1 - xpos, 1.1) * K(1.21e-19);
    const double e = std::exp(-1.33e-19 / (kB * Tk) - zsei / 0.041);
    const double dxneg = -2.3e10 * std::pow(xneg, 1.3) * e;
    const double dxsei = -3.7e10 * std::pow(xsei, 0.9) * K(1.17e-19);
    const double dxelec = -4.1e10 * std::pow(xelec, 1.7) * K(1.29e-19);
    EXPECT_NEAR(c.dtr[0], rpos, Rel(rpos));
    EXPECT_NEAR(c.Phipos, rpos * 0.11 * 2.1e5, Rel(c.Phipos));
    EXPECT_NEAR(c.dtr[5], rpos * 0.11 * 0.6, Rel(c.dtr[5]));
    EXPECT_NEAR(c.dtr[1], dxneg, Rel(dxneg));
    EXPECT_NEAR(c.dtr[3], 2.3e10 * xneg * e, Rel(c.dtr[3]));
    EXPECT_NEAR(c.Phineg, -0.07 * 3.3e5 * dxneg, Rel(c.Phineg));
    EXPECT_NEAR(c.dtr[6], -0.07 * 0.7 * dxneg, Rel(c.dtr[6]));
    EXPECT_NEAR(c.dtr[2], dxsei, Rel(dxsei));
    EXPECT_NEAR(c.Phisei, -0.07 * 4.7e5 * dxsei, Rel(c.Phisei));
    EXPECT_NEAR(c.dtr[7], -0.07 * 0.8 * dxsei, Rel(c.dtr[7]));
    EXPECT_NEAR(c.dtr[4], dxelec, Rel(dxelec));
    EXPECT_NEAR(c.Phie, -0.05 * 5.9e5 * dxelec, Rel(c.Phie));
    EXPECT_NEAR(c.dtr[8], -0.05 * 0.9 * dxelec, Rel(c.dtr[8]));

    // Pressure and the open vent (choked: M = 1).
    const double P = std::max(Tk * R * (0.003 + 0.002 + 0.001 + 0.004 - 0.0005) / (2e-5 * 1e5) + 1.2, 1.01);
    EXPECT_NEAR(c.P, P, Rel(P));
    const double g = 1.35, D = 1 + (g - 1) / 2;
    EXPECT_EQ(c.M, 1.0);
    const double pv = P / std::pow(D, g / (g - 1)), tv = Tk / D, vv = std::sqrt(g * R * Tk * 1.0 / 0.031);
    EXPECT_NEAR(c.Pvent, pv, Rel(pv));
    EXPECT_NEAR(c.Tvent, tv, Rel(tv));
    EXPECT_NEAR(c.Vvent, vv, Rel(vv));
    const double F = vv * (pv * 1e5) * 3e-5 / (tv * R);
    const double gas = c.dtr[5] + c.dtr[6] + c.dtr[7] + c.dtr[8];
    EXPECT_NEAR(c.dtr[9], F + gas, Rel(F + gas));
    EXPECT_NEAR(c.Phivent, -R * Tk * F, Rel(c.Phivent));

    // Residual capacity and self-discharge at that capacity.
    const double frac = (1 - (xpos - 0.02) / (1 - 0.02)) * (1 - 0.45) + 0.45;
    EXPECT_NEAR(c.fracQtr, frac, Rel(frac));
    EXPECT_NEAR(c.Q, 10.0 * frac, Rel(10.0 * frac));
    const double itr = -5.3e3 * K(1.9e-19) * 3.7 * 3600 * 10.0 * frac;
    EXPECT_NEAR(c.Itr, itr, Rel(itr));
    EXPECT_NEAR(c.Phiec, -itr * 3.7, Rel(itr * 3.7));
    EXPECT_NEAR(c.Icellref, 2.0 + itr, 1e-15);
    const double phitr = c.Phipos + c.Phineg + c.Phisei + c.Phie + c.Phivent + c.Phiec;
    EXPECT_NEAR(c.Phitr, phitr, Rel(phitr));

    // Closed vent: Pb decides whether it opens in this free evaluation.
    for (double margin : {0.5, -0.5}) {
        c.ventstate = 0.0;
        c.rp[32] = P - 1.01 + margin;
        c.Run();
        EXPECT_EQ(c.ventstate, margin > 0 ? 0.0 : 1.0) << margin;
    }
    c.ventstate = 0.0;
    c.rp[32] = P - 1.01 + 0.5;
    c.Run();
    EXPECT_EQ(c.dtr[9], 0.0);
    EXPECT_NEAR(c.Phivent, -R * Tk * gas, Rel(R * Tk * gas));
}

// An advancement before runaway of 1 is accepted at initialisation; the
// residual capacity then stays whole until xpos passes it, instead of the
// linear law's division by 1 - x0 = 0.
TEST_F(EssBranch, AdvancementBeforeRunawayOfOne) {
    c.ip[kRunaway] = 2;
    c.rp[38] = 1.0;
    c.tr[0] = 0.5;
    InitFree();
    EXPECT_EQ(Err(), "");
    c.U = 3.7;
    c.I2 = 5.0;
    for (double xpos : {0.5, 1.0}) {
        c.tr[0] = xpos;
        c.Run();
        EXPECT_EQ(c.fracQtr, 1.0) << xpos;
        EXPECT_EQ(c.Q, 10.0) << xpos;
        EXPECT_TRUE(std::isfinite(c.Itr) && std::isfinite(c.dsoc) && std::isfinite(c.dh)) << xpos;
    }
    // Past it, the residual fraction after positive decomposition.
    c.tr[0] = std::nextafter(1.0, 2.0);
    c.Run();
    EXPECT_EQ(c.fracQtr, c.rp[37]);
}

// Ageing applied to the cell (charge transfer 3 and one diffusion pair on,
// current filter 2, 10 A charging): Q and each impedance scaled by their
// factors, the filter derivative (I - Ifilt) / 60 s.
//  - ageing 3: state-of-health states turned into ratios linearly towards
//    the end-of-life ratios, ratio = soh + EOL - soh EOL / 100 (80 %
//    capacity at sohc 50: 90; 200, 250, 300 % resistances at sohr 60: 140,
//    160, 180), rates of 1 and 2 %/week;
//  - ageing 4 with resistance ageing: Q = Qcell (1 - Qloss / 100) and every
//    impedance scaled by 1 + rgain / 100.
TEST_F(EssBranch, AgeingScalesCapacityAndImpedances) {
    struct Case {
        int ageing;
        double q, ohm, ct, diff;
    };
    for (const Case& k : {Case{3, 9.0, 1.4, 1.6, 1.8}, Case{4, 9.5, 1.2, 1.2, 1.2}}) {
        SCOPED_TRACE(k.ageing);
        c = CellRig();
        c.ip[kAgeing] = k.ageing;
        c.ip[kCurrentFilter] = 2;
        c.ip[kChargeTransfer] = 3;
        c.ip[kDiffusion] = 2;
        c.ip[kInfluence] = 3;
        c.ip[kResAgeing] = 2;
        c.rp[42] = 80.0, c.rp[43] = 200.0, c.rp[44] = 250.0, c.rp[45] = 300.0;
        c.tail[4] = "1";
        c.tail[5] = "2";
        c.sohc = 50.0;
        c.sohr = 60.0;
        c.Qloss = 5.0;
        c.rgain = 20.0;
        c.Ifilt = 4.0;
        InitFree();
        c.U = 3.7;
        c.I2 = 10.0;
        c.Run();
        EXPECT_NEAR(c.Q, k.q, 1e-12);
        EXPECT_NEAR(c.Rohm, 0.01 * k.ohm, 1e-15);
        EXPECT_NEAR(c.Rct, 0.002 * k.ct, 1e-15);
        EXPECT_NEAR(c.Cct, 5000 / k.ct, 1e-9);
        EXPECT_NEAR(c.Rdiff[0], 0.003 * k.diff, 1e-15);
        EXPECT_NEAR(c.Cdiff[0], 20000 / k.diff, 1e-9);
        EXPECT_NEAR(c.dsoc, 10.0 * 100 / k.q / 3600, 1e-15);
        EXPECT_NEAR(c.dIfilt, (10.0 - 4.0) / 60.0, 1e-15);
        if (k.ageing == 3) {
            EXPECT_NEAR(c.ratioQ, 90.0, 1e-12);
            EXPECT_NEAR(c.ratioRohm, 140.0, 1e-12);
            EXPECT_NEAR(c.ratioRct, 160.0, 1e-12);
            EXPECT_NEAR(c.ratioRdiff, 180.0, 1e-12);
            EXPECT_NEAR(c.dsohc, -1.0 / 604800, 1e-20);
            EXPECT_NEAR(c.dsohr, -2.0 / 604800, 1e-20);
        } else {
            EXPECT_GT(c.dQloss, 0.0);
            EXPECT_EQ(c.drgainvar, c.drgain);
            EXPECT_EQ(c.dQlossvar, c.dQloss);
        }
    }
}

// Charge transfer 3 (2 mOhm // 5000 F) with one diffusion pair (3 mOhm,
// 20000 F): the branch voltages enter the drops, the derivatives and, by the
// heat-flow setting, the heat: setting 1 from the drops times the current,
// setting 2 from the branch resistances.
TEST_F(EssBranch, ChargeTransferBranchAndHeatFlowSettings) {
    c.ip[kChargeTransfer] = 3;
    c.ip[kDiffusion] = 2;
    for (int heat : {1, 2}) {
        SCOPED_TRACE(heat);
        c.ip[kHeatFlow] = heat;
        InitFree();
        c.deltaUct = -0.03;
        c.deltaUdiff[0] = -0.09;
        c.U = 3.6;
        c.I2 = 20.0;
        c.Run();
        EXPECT_EQ(c.deltaUct2, -0.03);
        EXPECT_NEAR(c.ddeltaUct, (-20.0 + 0.03 / 0.002) / 5000, 1e-15);
        EXPECT_NEAR(c.ddeltaUdiff[0], (-20.0 + 0.09 / 0.003) / 20000, 1e-15);
        EXPECT_NEAR(c.deltaUtotal, -0.01 * 20 - 0.03 - 0.09, 1e-15);
        EXPECT_NEAR(c.dU, (3.7 - c.deltaUtotal - 3.6) / 0.01, 1e-10);
        if (heat == 1) {
            EXPECT_NEAR(c.Phict, 0.03 * 20, 1e-15);
            EXPECT_NEAR(c.Phidiff, 0.09 * 20, 1e-15);
        } else {
            EXPECT_NEAR(c.Phict, 0.03 * 0.03 / 0.002, 1e-15);
            EXPECT_NEAR(c.Phidiff, 0.09 * 0.09 / 0.003, 1e-15);
        }
        EXPECT_NEAR(c.dh, c.Phifaradeff + c.PhidUdT + c.Phiohm + c.Phict + c.Phidiff, 1e-14);
    }
    // First evaluation of a run computing initial values: U = ocv minus both
    // branch voltages.
    SetFirstCall(true);
    c.Run();
    EXPECT_NEAR(c.U, 3.7 + 0.03 + 0.09, 1e-15);
}

// Hysteresis at cell level: ocv between the charge (3.75 V) and discharge
// (3.65 V) curves by xhyst, the drop (0.5 - xhyst)(ocvc - ocvd), and xhyst
// moving at k = 100 I / Q / 3600 x 3 / width towards the current's curve.
TEST_F(EssBranch, HysteresisAtCellLevel) {
    c.ip[kHysteresis] = 2;
    c.xhyst = 0.2;
    InitFree();
    c.U = 3.7;
    struct Case {
        double I, dxhyst;
    };
    // k = 100 x 36 / 10 / 3600 x 3 / 5 = 0.06 per second.
    for (const Case& k : {Case{36.0, 0.06 * 0.8}, Case{-36.0, -0.06 * 0.2}}) {
        c.I2 = k.I;
        c.Run();
        EXPECT_NEAR(c.ocvc, 3.75, 1e-15);
        EXPECT_NEAR(c.ocvd, 3.65, 1e-15);
        EXPECT_NEAR(c.ocv, 3.67, 1e-15);
        EXPECT_NEAR(c.ocveq, 3.70, 1e-15);
        EXPECT_NEAR(c.deltaUhyst, 0.03, 1e-15);
        EXPECT_NEAR(c.Phihyst, -0.03 * k.I, 1e-13);
        EXPECT_NEAR(c.dxhyst, k.dxhyst, 1e-15) << k.I;
    }
}

// Warburg (3) and simplified Warburg (4) diffusion with 100 lumped states
// at cell level: finite pairs summing to 6.1 rwlp (mode 3: rwlp 1 mOhm) or
// dssr (mode 4: 4 mOhm), time constants from 11.6 / wlp to 1 / whp, and the
// steady state where every pair carries -R_i Ic.  Rates far apart (whp / b
// about 1e8) and close together (about 1.009) are where the closed form's
// full products leave the range at this N.
TEST_F(EssBranch, WarburgDiffusionWithManyStates) {
    struct Case {
        int mode;
        const char* text;   // whp (mode 3) or dtc (mode 4)
        double total, tau0, tauLast;
    };
    // Mode 3: wlp 0.1, whp 1e6 or 10; mode 4: wlp = 100 / dtc, whp = 1.
    const Case cases[] = {{3, "1e6", 6.1e-3, 116.0, 1e-6},
                          {3, "10", 6.1e-3, 116.0, 0.1},
                          {4, "8.7", 0.004, 11.6 * 8.7 / 100, 1.0},
                          {4, "100", 0.004, 11.6, 1.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.mode) + " " + k.text);
        CellRig& r = c = CellRig();
        r.ip[kDiffusion] = k.mode;
        r.ip[kN] = 100;
        r.fixed[k.mode == 3 ? 17 : 14] = k.text;
        r.rp[63] = r.rp[64] = 1e-12;   // minimum admissible values below the smallest pair
        InitFree();
        r.U = 3.7;
        r.I2 = 20.0;
        r.Run();
        const double sum = std::accumulate(r.Rdiff.begin(), r.Rdiff.end(), 0.0);
        EXPECT_NEAR(sum, k.total, 1e-12 * k.total);
        bool sound = true;
        for (int i = 0; i < 100; ++i) sound = sound && r.Rdiff[i] > 0.0 && r.Cdiff[i] > 0.0;
        EXPECT_TRUE(sound);
        EXPECT_NEAR(r.Rdiff[0] * r.Cdiff[0], k.tau0, 1e-9 * k.tau0);
        EXPECT_NEAR(r.Rdiff[99] * r.Cdiff[99], k.tauLast, 1e-9 * k.tauLast);
        for (int i = 0; i < 100; ++i) r.deltaUdiff[i] = -r.Rdiff[i] * 20.0;
        r.Run();
        for (int i = 0; i < 100; ++i) EXPECT_NEAR(r.ddeltaUdiff[i], 0.0, 1e-12) << i;
        EXPECT_NEAR(r.deltaUdifftotal, -k.total * 20.0, 1e-12);
        EXPECT_NEAR(r.Phidiff, k.total * 400.0, 1e-10);
        EXPECT_TRUE(std::isfinite(r.dU) && std::isfinite(r.dh) && std::isfinite(r.dsoc));
        EXPECT_EQ(Err(), "");
    }
}

// Warburg pulsations whose ratio leaves the range of the numbers (whp / b
// with b = wlp / 11.6 beyond 1.8e308, or below the smallest number) give
// no pairs: the evaluation stops, naming the cell, instead of going on with
// pairs that are not numbers.
TEST_F(EssBranch, WarburgPulsationsBeyondTheNumbersStop) {
    for (const char* whp : {"1e308", "1e-320"}) {
        SCOPED_TRACE(whp);
        c = CellRig();
        c.ip[kDiffusion] = 3;
        c.ip[kN] = 4;
        c.fixed[17] = whp;
        InitFree();
        c.U = 3.7;
        c.I2 = 5.0;
        EXPECT_EQ(RunStatus(), 1);
        const std::string err = Err();
        EXPECT_NE(err.find("derived from the Warburg impedance is not finite"), std::string::npos) << err;
        EXPECT_NE(err.find(kRunStop), std::string::npos) << err;
    }
}

// A state the settings need, or its derivative, passed as null stops the
// evaluation with the run's failure lines, as for the diffusion pairs.
TEST_F(EssBranch, MissingStateStops) {
    struct Case {
        const char* what;
        std::function<void(CellRig&)> set;
        const double* (*pick)(const CellRig&);
    };
    const Case cases[] = {
        {"deltaUct", [](CellRig& r) { r.ip[kChargeTransfer] = 3; }, [](const CellRig& r) { return &r.deltaUct; }},
        {"d deltaUct", [](CellRig& r) { r.ip[kChargeTransfer] = 3; }, [](const CellRig& r) { return &r.ddeltaUct; }},
        {"sohc", [](CellRig& r) { r.ip[kAgeing] = 3; }, [](const CellRig& r) { return &r.sohc; }},
        {"d sohr", [](CellRig& r) { r.ip[kAgeing] = 3; }, [](const CellRig& r) { return &r.dsohr; }},
        {"Ifilt ageing 3",
         [](CellRig& r) {
             r.ip[kAgeing] = 3;
             r.ip[kCurrentFilter] = 2;
         },
         [](const CellRig& r) { return &r.Ifilt; }},
        {"d Ifilt ageing 4",
         [](CellRig& r) {
             r.ip[kAgeing] = 4;
             r.ip[kCurrentFilter] = 2;
         },
         [](const CellRig& r) { return &r.dIfilt; }},
        {"xhyst", [](CellRig& r) { r.ip[kHysteresis] = 2; }, [](const CellRig& r) { return &r.xhyst; }},
        {"d xhyst", [](CellRig& r) { r.ip[kHysteresis] = 2; }, [](const CellRig& r) { return &r.dxhyst; }},
        {"d zsei", [](CellRig& r) { r.ip[kRunaway] = 2; }, [](const CellRig& r) { return &r.dtr[3]; }},
        {"d Qloss", [](CellRig& r) { r.ip[kAgeing] = 4; }, [](const CellRig& r) { return &r.dQloss; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c = CellRig();
        k.set(c);
        InitFree();
        c.U = 3.7;
        c.I2 = 5.0;
        EXPECT_EQ(RunStatus(), -999) << Err();   // wired in full: runs
        c.drop = k.pick(c);
        zeltest::ClearText();
        EXPECT_EQ(RunStatus(), 1);
        EXPECT_EQ(Err(), kRunStop);
    }
}

}  // namespace

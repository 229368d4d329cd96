// The battery cell ESSBATCA01: parameter checks, characteristic set-up,
// initial voltage and the run function.
#include <cmath>
#include <functional>

#include "ess_cell_rig.h"
#include "ess_test_util.h"
#include "runtime/runflags.h"

using namespace esstest;

namespace {

// Counts a function's parameters at compile time from the size of its argument pack, so that a
// function pointer type such as R(*)(int, double) gives 2.
template <class R, class... A>
constexpr size_t Arity(R (*)(A...)) {
    return sizeof...(A);
}
// The entry points must keep exactly 128 and 30 parameters; a changed signature fails the build
// here instead of shifting every argument the rig passes.
static_assert(Arity(&essbatca01_) == 128);
static_assert(Arity(&essbatca01in_) == 30);

// Each test owns one default CellRig in c, and the status helpers run it through
// zeltest::FatalStatus, so a stop comes back as a number and the test goes on.
class EssCell : public EssTest {
protected:
    // Past the first evaluation unless a test says otherwise (the first one
    // resets the input voltage).
    void SetUp() override {
        EssTest::SetUp();
        SetFirstCall(false);
    }
    CellRig c;
    // The tests compare the returned status with -999 when Init completes and with 1 for a fatal
    // stop.
    int InitStatus() {
        return zeltest::FatalStatus([&] { c.Init(); });
    }
    int RunStatus() {
        return zeltest::FatalStatus([&] { c.Run(); });
    }
};

// The expected texts are built from these tails. A fatal check adds kFatal after its messages, and
// a check that only warns adds kWarning.
const std::string kFatal = "\nFatal error in ESSBATCA01 instance 1.\nTerminating the program.\n";
const std::string kWarning = "\nWarning in ESSBATCA01 instance 1.\n";

TEST_F(EssCell, ParameterChecks) {
    struct Case {
        const char* what;
        std::function<void(CellRig&)> set;
        std::string messages;
        int status;  // -999: the initialisation completes
    };
    // The end-of-life ratio checks are only reached with ageing 2 and influence 3, so those cases
    // set both first.
    auto ageing2 = [](CellRig& r) {
        r.ip[kAgeing] = 2;
        r.ip[kInfluence] = 3;
    };
    auto runaway = [](CellRig& r) { r.ip[kRunaway] = 2; };
    // The cases show the required order of checks and which checks apply. A ratio of 0 prints both
    // the positivity error and the over-100 warning before stopping. rp[58] = 0 passes unless
    // hysteresis or faradic efficiency uses it. Bad runaway advancement, frequency factor or vent
    // state only print, and Init still completes. Headspace and gamma are checked only with
    // runaway on.
    const Case cases[] = {
        {"valid", [](CellRig&) {}, "", -999},
        {"end-of-life ratio 100", [&](CellRig& r) { ageing2(r); r.rp[43] = 100; },
         "end of life ohmic resistance ratio should be greater than 100\n" + kWarning, -999},
        {"end-of-life ratio 0", [&](CellRig& r) { ageing2(r); r.rp[43] = 0; },
         "end of life ohmic resistance ratio must be strictly positive\n"
         "end of life ohmic resistance ratio should be greater than 100\n" + kFatal, 1},
        {"Imin unused", [](CellRig& r) { r.ip[kTransition] = 2; r.rp[58] = 0; }, "", -999},
        {"Imin with hysteresis", [](CellRig& r) { r.ip[kTransition] = 2; r.ip[kHysteresis] = 2; r.rp[58] = 0; },
         "minimum current for full charge/discharge transition must be strictly positive\n" + kFatal, 1},
        {"Imin with faradic efficiency",
         [](CellRig& r) { r.ip[kTransition] = 2; r.ip[kFaradeff] = 2; r.rp[58] = -1; },
         "minimum current for full charge/discharge transition must be strictly positive\n" + kFatal, 1},
        {"resistance ageing with side reaction",
         [](CellRig& r) { r.ip[kAgeing] = 4; r.ip[kResAgeing] = 2; r.ip[kSideReaction] = 2; },
         "resistance aging modeling and cycle aging side reaction can't be activated simultaneously\n" + kFatal, 1},
        {"runaway advancement 1", [&](CellRig& r) { runaway(r); r.rp[38] = 1.0; }, "", -999},
        {"runaway advancement 0", [&](CellRig& r) { runaway(r); r.rp[38] = 0.0; },
         "positive electrode decomposition reaction advancement before thermal runaway must be in ]0, 1].\n", -999},
        {"runaway print-only check", [&](CellRig& r) { runaway(r); r.rp[8] = -1; r.ventstate = 0.5; },
         "positive decomposition - frequency factor must be positive.\nvent state must be 0 or 1.\n", -999},
        {"headspace volume 0", [&](CellRig& r) { runaway(r); r.rp[33] = 0; },
         "cell headspace volume must be strictly positive.\n" + kFatal, 1},
        {"ambient pressure 0", [&](CellRig& r) { runaway(r); r.rp[30] = 0; },
         "ambient pressure must be strictly positive.\n" + kFatal, 1},
        {"gamma 1", [&](CellRig& r) { runaway(r); r.rp[36] = 1.0; },
         "formed gas heat capacity ratio must be greater than 1.\n" + kFatal, 1},
        {"runaway off ignores its checks", [](CellRig& r) { r.rp[33] = 0; r.rp[36] = 1; }, "", -999},
        {"capacity", [](CellRig& r) { r.rp[1] = 0; }, "cell capacity must be strictly positive\n" + kFatal, 1},
    };
    // A fresh rig for each case keeps one case's settings from leaking into the next, and
    // ClearText leaves Err() with only this case's messages.
    for (const Case& k : cases) {
        CellRig r;
        k.set(r);
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus([&] { r.Init(); }), k.status) << k.what;
        EXPECT_EQ(Err(), k.messages) << k.what;
    }
}

// With every integer setting at 0, below each lower bound of 1, every setting fails. All the
// messages must appear in index order before the single fatal tail, so the checks do not stop at
// the first failure.
TEST_F(EssCell, IntegerSettingsOutOfRangeInIndexOrder) {
    for (int32_t& v : c.ip) v = 0;
    c.rp[64] = 1e-3;
    EXPECT_EQ(InitStatus(), 1);
    const char* const expected[kIntCount] = {
        "enable resizing", "faradic efficiency modeling", "entropic coefficient modeling", "hysteresis modeling",
        "charge/discharge ohmic resistance modeling", "charge transfer modeling", "diffusion modeling",
        "number of diffusion lumped states", "heat flow calculation", "thermal runaway modeling", "aging modeling",
        "aging influence", "capacity aging with SOHc", "resistance aging with SOHr",
        "current filtering for aging computation", "resistance aging modeling", "cycle aging side reaction modeling",
        "check operating range", "scope of operating range limits", "filtering method",
        "charge/discharge transition type", "input voltage initialization", "interpolation type",
        "open circuit voltage linear data out of range mode with respect to state of charge",
        "other datafile linear data out of range mode", "discontinuity handling", "cubic data out of range mode"};
    // Each entry is the upper bound that goes with the setting at the same index in expected. For
    // example, the number of diffusion lumped states allows up to 100000.
    const char* const ranges[kIntCount] = {"2", "2", "3", "2", "2", "3", "4", "100000", "2", "2", "4", "3", "2", "2",
                                           "2", "2", "2", "3", "2", "2", "2", "2", "2", "2", "2", "2", "2"};
    std::string all;
    // For k = 0 this builds "\nenable resizing must be in range [1..2].\n".
    for (int k = 0; k < kIntCount; ++k)
        all += std::string("\n") + expected[k] + " must be in range [1.." + ranges[k] + "].\n";
    EXPECT_EQ(Err(), all + kFatal);
}

TEST_F(EssCell, SetUpFailureStops) {
    // An unreadable open circuit voltage file makes the set-up fail and stop with status 1.
    c.fixed[1] = "/no/such/ocv.data";
    EXPECT_EQ(InitStatus(), 1);
    const std::string tail = "Error in ESSBATCA01 instance 1.\nTerminating the program.\n";
    // Only the tail is compared because the lines before it depend on the file error. It ends with
    // "Error in", not kFatal's "Fatal error in".
    EXPECT_EQ(Err().substr(Err().size() - tail.size()), tail);
    EXPECT_NE(Err().find("\nError in strinitu initialization of open circuit voltage filename or expression.\n"),
              std::string::npos);
}

// With diffusion 2 the texts after the pairs move by 2H = 2 (N - 1): the
// ageing ratios and the limits are read from their shifted places.
TEST_F(EssCell, TextIndicesFollowTheNumberOfPairs) {
    // N = 1 gives a shift of 0 and N = 3 a shift of 4. If the ratios and limits read back equal
    // for both, the texts after the pairs are read from their shifted places.
    for (int N : {1, 3}) {
        CellRig r;
        r.ip[kDiffusion] = 2;
        r.ip[kN] = N;
        r.ip[kAgeing] = 2;
        r.ip[kInfluence] = 3;
        r.ip[kSohcSetting] = 2;
        r.ip[kSohrSetting] = 2;
        r.ip[kCheckRange] = 2;
        r.Resize();
        for (int i = 0; i < N; ++i) {
            r.pairR[static_cast<size_t>(i)] = std::to_string(0.001 * (i + 1));
            r.pairC[static_cast<size_t>(i)] = std::to_string(1000 * (i + 1));
        }
        // The limits -77, 77, 1.5 and 4.5 are distinct values, so reading from a neighbour's index
        // would show up as a wrong imin, imax, umin or umax.
        r.tail = {"sohc-10", "sohr+1", "sohr+2", "sohr+3", "0", "0", "1", "1", "1", "1", "1", "1", "1", "1",
                  "-77", "77", "1.5", "4.5"};
        r.rp[40] = 90;
        r.rp[41] = 95;
        zeltest::ClearText();
        ASSERT_EQ(zeltest::FatalStatus([&] { r.Init(); }), -999) << Err();
        SetFlag(0);
        r.I2 = 1.0;
        r.U = 3.7;
        r.Run();
        EXPECT_EQ(r.ratioQ, 80.0) << N;
        EXPECT_EQ(r.ratioRohm, 96.0);
        EXPECT_EQ(r.ratioRdiff, 98.0);
        EXPECT_EQ(r.imin, -77.0);
        EXPECT_EQ(r.imax, 77.0);
        EXPECT_EQ(r.umin, 1.5);
        EXPECT_EQ(r.umax, 4.5);
        for (int i = 0; i < N; ++i) {
            // The pairs are scaled by ratioRdiff 98 %: resistance times 0.98 and capacitance
            // divided by it. For N = 3 and i = 2 that gives 0.00294 Ohm and 3000 / 0.98 F.
            EXPECT_NEAR(r.Rdiff[static_cast<size_t>(i)], 0.001 * (i + 1) * 0.98, 1e-15) << N << " " << i;
            EXPECT_NEAR(r.Cdiff[static_cast<size_t>(i)], 1000.0 * (i + 1) / 0.98, 1e-9);
        }
        EXPECT_TRUE(r.GuardIntact());
    }
}

// Dynamic ageing: each calendar text reaches the characteristic it names
// (26+2H cycle factor, 27+2H calendar factor, 28+2H activation energy,
// 29+2H time exponent), as the cells' own data files are named.
TEST_F(EssCell, DynamicAgeingTextsByTheirNames) {
    c.ip[kAgeing] = 4;
    // The four calendar texts get distinct values 5, 2, 3000 and 1.5, so a swapped index would put
    // a value into the wrong field.
    c.tail[6] = "5";
    c.tail[7] = "2";
    c.tail[8] = "3000";
    c.tail[9] = "1.5";
    ASSERT_EQ(InitStatus(), -999) << Err();
    SetFlag(0);
    c.I2 = 1.0;
    c.U = 3.7;
    c.Run();
    EXPECT_EQ(c.BcycA, 5.0);
    EXPECT_EQ(c.Bcal, 2.0);
    EXPECT_EQ(c.Eacal, 3000.0);
    EXPECT_EQ(c.zcal, 1.5);
    // With those factors and 1 A, the capacity loss rate must be positive.
    EXPECT_GT(c.dQloss, 0.0);
}

// Initial voltage: the ocv at 25 degC and zero current minus the branch
// voltages, only when initial values are computed; the first evaluation
// redoes it at the actual temperature.
TEST_F(EssCell, InitialVoltage) {
    c.ip[kEntropic] = 3;
    // Worked value at soc 50 and 25 degC: 3 + 0.5 + 0.025 = 3.525 V. Take away deltaUct 0.05 and
    // the pair voltages 0.01 + 0.02, and U is 3.445 V.
    c.fixed[4] = "3+0.01*soc+0.001*Temp";
    c.ip[kChargeTransfer] = 3;
    c.deltaUct = 0.05;
    c.ip[kDiffusion] = 2;
    c.ip[kN] = 2;
    c.Resize();
    c.deltaUdiff = {0.01, 0.02};
    // A start value of 1e4 makes sure Init overwrites U rather than keeping it.
    c.U = 1e4;
    ASSERT_EQ(InitStatus(), -999) << Err();
    EXPECT_NEAR(c.U, 3.0 + 0.5 + 0.025 - 0.05 - 0.03, 1e-14);

    SetFirstCall(true);
    c.T3 = 40.0;
    c.Run();
    // At 40 degC the temperature term becomes 0.04, so the first evaluation gives 3.46 V.
    EXPECT_NEAR(c.U, 3.0 + 0.5 + 0.04 - 0.05 - 0.03, 1e-14);
    SetFirstCall(false);
    // After the first evaluation Run leaves a given U alone.
    c.U = 3.9;
    c.Run();
    EXPECT_EQ(c.U, 3.9);

    // From real parameter 0.
    CellRig r2;
    // Voltage init 2 takes U from real parameter 0, which is 3.3 in the default rig.
    r2.ip[kVoltageInit] = 2;
    r2.Init();
    EXPECT_EQ(r2.U, 3.3);
    // A continuation run keeps the given voltage.
    SetConRun();
    CellRig r3;
    r3.U = 3.75;
    r3.Init();
    EXPECT_EQ(r3.U, 3.75);
    SetFirstCall(true);
    r3.Run();
    EXPECT_EQ(r3.U, 3.75);
    ClearConRun();
}

// No ageing, runaway or charge transfer; one diffusion pair; faradic
// efficiency 0.9 while charging; entropic coefficient 1e-4 V/K.
class EssCellRun : public EssCell {
protected:
    // Every test of this fixture starts after a completed Init, at a run with flag 0.
    void SetUp() override {
        EssCell::SetUp();
        c.ip[kFaradeff] = 2;
        c.fixed[0] = "0.9";
        c.ip[kEntropic] = 2;
        c.fixed[7] = "1e-4";
        c.fixed[1] = "3.7";
        c.ip[kDiffusion] = 2;
        c.ip[kN] = 1;
        c.Resize();
        // Resize has sized the pair vectors for N = 1, so the single pair is a one-element list.
        c.pairR = {"0.003"};
        c.pairC = {"20000"};
        c.U = 3.7;
        ASSERT_EQ(InitStatus(), -999) << Err();
        SetFlag(0);
    }
};

TEST_F(EssCellRun, ChargingCurrentRatesAndHeat) {
    // Worked value with Q = 10 Ah: 36 x 100 / 10 / 3600 = 0.1 %/s, and efficiency 0.9 gives 0.09.
    // Rohm 0.01 gives deltaUohm = -0.36 V and Phiohm = 12.96 W.
    c.I2 = 36.0;
    c.T3 = 35.0;
    c.Run();
    // d soc/dt = 36 * 100 / 10 / 3600 * 0.9.
    EXPECT_NEAR(c.dsoc, 0.09, 1e-15);
    EXPECT_NEAR(c.deltaUohm, -0.36, 1e-15);
    // ocv = 3.7 + 1e-4 (35 - 25).
    EXPECT_NEAR(c.ocv, 3.701, 1e-15);
    EXPECT_NEAR(c.Phiohm, 0.01 * 36 * 36, 1e-12);
    EXPECT_NEAR(c.PhidUdT, 1e-4 * 36 * (35 + 273.15) * 0.9, 1e-12);
    EXPECT_NEAR(c.Phifaradeff, 3.701 * 36 * 0.1, 1e-12);
    EXPECT_EQ(c.Phitr, 0.0);
    EXPECT_NEAR(c.dh, c.Phifaradeff + c.PhidUdT + c.Phihyst + c.Phiohm + c.Phidiff, 1e-12);
    // Discharging: efficiency 1.
    c.I2 = -36.0;
    c.Run();
    EXPECT_NEAR(c.dsoc, -0.1, 1e-15);
    EXPECT_GT(c.deltaUohm, 0.0);
}

// Integrating U and the pair voltage at constant current: U tends to
// ocv + Rohm Ic - deltaUdifftotal, the pair voltage to -Rdiff Ic.
TEST_F(EssCellRun, SteadyStateUnderConstantCurrent) {
    c.rp[55] = 1.0;  // a 1 s voltage filter, stepped at 0.1 s
    c.I2 = 20.0;
    const double h = 0.1;
    // Explicit Euler with h = 0.1 s. The pair's time constant is 0.003 x 20000 = 60 s, so 3000 s
    // is 50 of them and leaves an error well below 1e-9.
    for (int k = 0; k < 30000; ++k) {  // 3000 s, 50 pair time constants
        c.Run();
        c.U += h * c.dU;
        c.deltaUdiff[0] += h * c.ddeltaUdiff[0];
        // soc is held at 50 and never integrated, so the ocv stays at 3.7 V.
        c.soc = 50.0;
    }
    c.Run();
    EXPECT_NEAR(c.deltaUdiff[0], -0.003 * 20.0, 1e-9);
    EXPECT_NEAR(c.U, c.ocv + 0.01 * 20.0 - c.deltaUdifftotal, 1e-9);
    // 3.7 + 0.01 x 20 + 0.003 x 20 = 3.96 V.
    EXPECT_NEAR(c.U, 3.7 + 0.2 + 0.06, 1e-8);
}

TEST_F(EssCell, FilterCapacitanceAndResizing) {
    // With filter method 2 and rp[56] = 2 F, the voltage derivative goes through a capacitance.
    // Resizing with f = 2 doubles the capacity and the capacitances and halves the current and the
    // resistances.
    c.ip[kFilterMethod] = 2;
    c.rp[56] = 2.0;
    c.ip[kResize] = 2;
    c.rp[54] = 20.0;  // f = 2
    c.ip[kDiffusion] = 2;
    c.Resize();
    ASSERT_EQ(InitStatus(), -999) << Err();
    SetFlag(0);
    c.U = 3.75;  // ocv 3.7 at soc 50
    c.deltaUdiff = {0.01};
    c.I2 = 10.0;
    c.Run();
    // The 10 A at the port becomes 5 A per reference cell, and Q goes from 10 to 20 Ah.
    EXPECT_EQ(c.Icellref, 5.0);
    EXPECT_EQ(c.Q, 20.0);
    EXPECT_EQ(c.Rohm, 0.005);
    EXPECT_NEAR(c.Rdiff[0], 0.0015, 1e-18);
    EXPECT_NEAR(c.Cdiff[0], 40000.0, 1e-9);
    // Ic from the voltage across Rs: (3.75 + 0.01 - 3.7) / 0.005 = 12 A;
    // the filter takes 10 - 12 A into 2 F x 2.
    const double ic = (3.75 + 0.01 - 3.7) / 0.005;
    // (10 - 12) / 4 = -0.5 V/s.
    EXPECT_NEAR(c.dU, (10.0 - ic) / 4.0, 1e-9);
    EXPECT_NEAR(c.dsoc, ic * 100.0 / 20.0 / 3600.0, 1e-12);
    // Outputs no law wrote in this evaluation (the charge ohmic resistance
    // under a single resistance) are not rescaled evaluation after
    // evaluation.
    c.Rohmc = 7.0;
    c.Run();
    c.Run();
    EXPECT_EQ(c.Rohmc, 7.0);
    EXPECT_EQ(c.Rohm, 0.005);
}

// The ohmic law 0.001 x Temp gives 0.08 Ohm at 80 degC. With thermal runaway on, the temperature
// is clamped to rp[57] = 50, which gives 0.05 Ohm and sets the clamp flag in is.
TEST_F(EssCell, TemperatureClampOnlyWithThermalRunaway) {
    c.fixed[8] = "0.001*Temp";
    c.rp[57] = 50.0;
    ASSERT_EQ(InitStatus(), -999);
    SetFlag(0);
    c.T3 = 80.0;
    c.Run();
    EXPECT_NEAR(c.Rohm, 0.08, 1e-15);
    CellRig r;
    r.fixed[8] = "0.001*Temp";
    r.rp[57] = 50.0;
    r.ip[kRunaway] = 2;
    r.Init();
    r.T3 = 80.0;
    r.Run();
    EXPECT_NEAR(r.Rohm, 0.05, 1e-15);
    EXPECT_EQ(r.is[2 * 1 + kTempClamp], 1);
    // The reactions see the port temperature.
    EXPECT_GT(r.Phitr, 0.0);
}

TEST_F(EssCell, OperatingRangeWarnsOrStops) {
    // Range check 2 only warns: the run completes at -999 with the time-stamped text. Setting 3
    // returns 0 and adds "Stop the simulation.".
    c.ip[kCheckRange] = 2;
    ASSERT_EQ(InitStatus(), -999);
    SetFlag(0);
    c.I2 = 150.0;
    c.U = 3.7;
    EXPECT_EQ(RunStatus(), -999);
    EXPECT_EQ(Err(), "\n-----------------------\n\nhigh current limit was exceeded\n"
                     "in ESSBATCA01 instance 1 at time = 2.5 s\n-----------------------\n");
    CellRig r;
    r.ip[kCheckRange] = 3;
    r.Init();
    r.I2 = -150.0;
    r.U = 3.7;
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { r.Run(); }), 0);
    EXPECT_EQ(Err(), "\n-----------------------\n\nlow current limit was exceeded\n"
                     "in ESSBATCA01 instance 1 at time = 2.5 s\n-----------------------\nStop the simulation.\n");
}

TEST_F(EssCell, MinimumAdmissibleResistance) {
    // With flag 2 the run completes with no text and Reported() gives 3. The same low resistance
    // under flag 0 is fatal.
    c.rp[63] = 0.02;  // above the 10 mOhm of the cell
    ASSERT_EQ(InitStatus(), -999);
    SetFlag(2);
    EXPECT_EQ(RunStatus(), -999);
    EXPECT_EQ(Reported(), 3);
    EXPECT_EQ(Err(), "");
    SetFlag(0);
    EXPECT_EQ(RunStatus(), 1);
    EXPECT_EQ(Err(), "ohmic resistance is less than minimum admissible resistance.\n"
                     "Error in ESSBATCA01 instance 1 at time = 2.5 s\nTerminating the program.\n");
    // A diffusion capacitance below its minimum names its pair.
    CellRig r;
    r.ip[kDiffusion] = 2;
    // A minimum of 1e5 F is above the rig's default pair capacitance, so pair 0 fails.
    r.rp[64] = 1e5;
    r.Init();
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { r.Run(); }), 1);
    EXPECT_EQ(Err(), "diffusion capacitance 0 is less than minimum admissible capacitance.\n"
                     "Error in ESSBATCA01 instance 1 at time = 2.5 s\nTerminating the program.\n");
}

TEST_F(EssCell, LawFailureAtRunTime) {
    // At the rig's soc of 50 the law gives 0.01 x (50 - 60) = -0.1 Ohm, which fails the positivity
    // check at run time, not at Init.
    c.fixed[8] = "0.01*(soc-60)";
    ASSERT_EQ(InitStatus(), -999);
    SetFlag(0);
    EXPECT_EQ(RunStatus(), 1);
    EXPECT_EQ(Err(), "\nohmic resistance must be strictly positive.\n"
                     "Error in ESSBATCA01 instance 1 at time = 2.5 s\nTerminating the program.\n");
}

TEST_F(EssCell, PowerOutputs) {
    ASSERT_EQ(InitStatus(), -999);
    SetFlag(0);
    c.I2 = 10.0;
    c.U = 3.9;
    c.powerRSelec = c.powerCelec = -1.0;
    // Not asked for: kept.  A wanted flag with a null address and an address
    // with a null flag are never touched.
    double unwanted = -5.0;
    int32_t yes = 1;
    c.want[0] = &yes;
    c.opt[1] = &unwanted;
    c.Run();
    EXPECT_EQ(c.powerRSelec, -1.0);
    EXPECT_EQ(unwanted, -5.0);
    // Asked for by the run's options at a printing evaluation.
    SetOutputBits(2);
    SetPrinting(true);
    c.Run();
    EXPECT_NEAR(c.powerRSelec, c.dh - c.PhidUdT - c.Phitr, 1e-15);
    EXPECT_NEAR(c.powerCelec, 10.0 * 3.9 - c.dh, 1e-12);
    EXPECT_EQ(unwanted, -5.0);
    // Wanted optional outputs.
    SetPrinting(false);
    double rs = 0, cs = 0, ars = 0, acs = 0;
    int32_t flags[4] = {1, 1, 1, 1};
    for (int k = 0; k < 4; ++k) c.want[k] = &flags[k];
    c.opt[0] = &rs;
    c.opt[1] = &cs;
    c.opt[2] = &ars;
    c.opt[3] = &acs;
    // A discharging current makes cs negative, -39 - dh, which checks that the absolute outputs
    // really take fabs.
    c.I2 = -10.0;
    c.Run();
    EXPECT_NEAR(rs, c.dh - c.PhidUdT - c.Phitr, 1e-15);
    EXPECT_NEAR(cs, -10.0 * 3.9 - c.dh, 1e-12);
    EXPECT_EQ(ars, std::fabs(rs));
    EXPECT_EQ(acs, std::fabs(cs));
}

}  // namespace

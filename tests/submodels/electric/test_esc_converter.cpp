// The averaged DC/DC converter ESCSDCDCI06: the initialiser's checks and its
// losses object, the input-voltage state and its discontinuity reports, the
// power balance of both losses definitions, the negative-losses warning and
// the power and activity outputs.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/submodel_harness.h"
#include "runtime/timers.h"
#include "submodels/electric/esc_api.h"
#include "tests/common/portable.h"
#include "tests/common/scratch_dir.h"

namespace {

using zeltest::FatalStatus;

class Converter : public zeltest::SubmodelTest {
protected:
    // Efficiency 0.75, UinMin 2 V, linear interpolation, linear
    // extrapolation, locking on, cubic ends 1.
    double rp[2] = {0.75, 2.0};
    int32_t ip[5] = {1, 1, 1, 2, 1};
    std::string text = "0";
    char* tp[1] = {nullptr};
    int32_t is[5] = {0, 0, 0, 0, 0};
    int32_t n = 3;

    void Init() {
        tp[0] = text.data();
        escsdcdci06in_(&n, rp, ip, tp, is, nullptr);
    }
    // Definition 2 with the given losses expression or table.
    void InitCharacteristic(const std::string& losses) {
        ip[0] = 2;
        text = losses;
        Init();
    }

    double Uin(double V2, double V3, int32_t flag) { return escsdcdci06_macro1_(&n, &V2, &V3, rp, ip, tp, is, &flag); }
    double Iout(double Icmd, double uin) {
        int32_t flag = 1;
        return escsdcdci06_macro4_(&n, &Icmd, &uin, rp, ip, tp, is, &flag);
    }
    double Ku(double uin, double uout) {
        int32_t flag = 1;
        return escsdcdci06_macro5_(&n, &uin, &uout, rp, ip, tp, is, &flag);
    }
    double Losses(double uin, double uout, double iout, double ku, double T4 = 25.0, int32_t flag = 1) {
        return escsdcdci06_macro0_(&n, &T4, &uin, &uout, &iout, &ku, rp, ip, tp, is, &flag);
    }
    double Iin(double Icmd, double dh4, double uin, double uout, double iout, double ku) {
        int32_t flag = 1;
        return escsdcdci06_macro2_(&n, &Icmd, &dh4, &uin, &uout, &iout, &ku, rp, ip, tp, is, &flag);
    }

    // One evaluation in the generated model's order; returns Uin Iin and
    // Uout Iout + losses.
    struct Balance {
        double in, out;
    };
    Balance Evaluate(double V2, double V3, double V5, double V6, double Icmd) {
        int32_t flag = 1;
        const double uout = escsdcdci06_macro3_(&n, &V5, &V6, rp, ip, tp, is, &flag);
        const double uin = Uin(V2, V3, 1);
        const double iout = Iout(Icmd, uin);
        const double ku = Ku(uin, uout);
        const double dh4 = Losses(uin, uout, iout, ku);
        const double iin = Iin(Icmd, dh4, uin, uout, iout, ku);
        return {uin * iin, uout * iout + dh4};
    }
};

TEST_F(Converter, EveryCheckRunsBeforeTheVerdict) {
    rp[0] = 1.5;
    rp[1] = 0.0;
    ip[0] = 1;
    ip[1] = 0;
    ip[2] = 3;
    ip[3] = -1;
    ip[4] = 7;
    EXPECT_EQ(FatalStatus([&] { Init(); }), 1);
    EXPECT_EQ(Err(),
              "\nefficiency eff must be in the range ]0,1].\n"
              "\nminimum input voltage UinMin must be strictly positive.\n"
              "\ninterpolation type must be in range [1..2].\n"
              "\nlinear data out of range mode must be in range [1..2].\n"
              "\ndiscontinuity handling must be in range [1..2].\n"
              "\ncubic data out of range mode must be in range [1..2].\n"
              "\nFatal error in ESCSDCDCI06 instance 3.\n"
              "Terminating the program.\n");
}

TEST_F(Converter, SingleParameterChecks) {
    struct Case {
        double eff, uinMin;
        int32_t definition;
        const char* message;  // null: accepted
    } cases[] = {
        {0.0, 1.0, 1, "\nefficiency eff must be in the range ]0,1].\n"},
        {1.0, 1.0, 1, nullptr},
        {1.0 + 1e-15, 1.0, 1, "\nefficiency eff must be in the range ]0,1].\n"},
        {-1.0, 1.0, 2, nullptr},  // the efficiency is not used by a characteristic
        {0.5, -1e-300, 1, "\nminimum input voltage UinMin must be strictly positive.\n"},
        {0.5, 1.0, 0, "\nlosses definition must be in range [1..2].\n"},
        {0.5, 1.0, 3, "\nlosses definition must be in range [1..2].\n"},
    };
    for (const Case& c : cases) {
        zeltest::ClearText();
        rp[0] = c.eff;
        rp[1] = c.uinMin;
        ip[0] = c.definition;
        const int status = FatalStatus([&] { Init(); });
        if (c.message) {
            EXPECT_EQ(status, 1) << c.eff << " " << c.definition;
            EXPECT_EQ(Err(), std::string(c.message) + "\nFatal error in ESCSDCDCI06 instance 3.\nTerminating the program.\n");
        } else {
            EXPECT_EQ(status, -999) << Err();
        }
    }
}

TEST_F(Converter, InitialiserClearsStateAndWarningSlots) {
    is[0] = 1;
    is[2] = 1;
    Init();
    EXPECT_EQ(is[0], 0);
    EXPECT_EQ(is[2], 0);
    EXPECT_EQ(All(), "");
}

TEST_F(Converter, LossesExpressionTakesInputsInTheirOrder) {
    // (Uout, Iout, Uin, Ku, Temp) = (2, 3, 5, 7, 11): 1000 + 100*2 + 10*3 + 5 + 0.7 + 0.011
    InitCharacteristic("1000+100*Uout+10*Iout+Uin+Ku/10+Temp/1000");
    EXPECT_EQ(All(), "");
    EXPECT_NEAR(Losses(5, 2, 3, 7, 11), 1235.711, 1e-9);
}

TEST_F(Converter, LossesTableUsesTheChosenInterpolationAndEnds) {
    // Losses = Iout^2 at Iout = 0, 1, 2, 3.
    const std::string dir = zeltest::MakeTempDir("zelesc");
    ASSERT_FALSE(dir.empty());
    const std::string file = dir + "/losses.data";
    std::ofstream(file) << "# Table format: 1D\n# table_unit = W\n# axis1_unit = A\n# axis1_token = Iout\n"
                           "0 0\n1 1\n2 4\n3 9\n";
    struct Case {
        int32_t interp, linMode;
        double iout, expected;
    } cases[] = {
        {1, 1, 1.5, 2.5},  // linear between (1, 1) and (2, 4)
        {1, 1, 4.0, 14.0}, // extrapolated with the last interval's slope 5
        {1, 2, 4.0, 9.0},  // end value held
        {1, 2, -1.0, 0.0},
    };
    for (const Case& c : cases) {
        ip[1] = c.interp;
        ip[2] = c.linMode;
        ASSERT_EQ(FatalStatus([&] { InitCharacteristic(file); }), -999) << Err();
        ASSERT_GE(is[1], 0) << Err();
        EXPECT_DOUBLE_EQ(Losses(1, 1, c.iout, 1), c.expected) << c.interp << " " << c.linMode << " " << c.iout;
    }
    // Cubic: no longer the chord at 1.5.
    ip[1] = 2;
    ip[2] = 2;
    InitCharacteristic(file);
    ASSERT_GE(is[1], 0) << Err();
    EXPECT_GT(std::fabs(Losses(1, 1, 1.5, 1) - 2.5), 1e-3);
    std::filesystem::remove_all(dir);
}

TEST_F(Converter, LossesTableIsReadInTheGivenUnits) {
    // The repository's units file; losses given in kW over Iout in mA.
    const std::filesystem::path units = std::filesystem::path(ZEL_SOURCE_DIR) / "data/units";
    ASSERT_TRUE(std::filesystem::exists(units / "ZEL.units"));
    zeltest::SetEnv("ZEL", units.string().c_str());
    const std::string dir = zeltest::MakeTempDir("zelesc");
    ASSERT_FALSE(dir.empty());
    const std::string file = dir + "/losses.data";
    std::ofstream(file) << "# Table format: 1D\n# table_unit = kW\n# axis1_unit = mA\n# axis1_token = Iout\n"
                           "0 0\n1000 1\n2000 4\n";
    ASSERT_EQ(FatalStatus([&] { InitCharacteristic(file); }), -999) << Err();
    // 1.5 A lies halfway between 1000 and 2000 mA: 2.5 kW.
    EXPECT_DOUBLE_EQ(Losses(1, 1, 1.5, 1), 2500.0);
    zeltest::UnsetEnv("ZEL");
    std::filesystem::remove_all(dir);
}

TEST_F(Converter, LossesObjectFailureIsFatal) {
    ip[0] = 2;
    text = "no_such_losses_file.data";
    EXPECT_EQ(FatalStatus([&] { Init(); }), 1);
    const std::string tail =
        "\nError in ESCSDCDCI06 instance 3 strinitu initialization of losses table or expression.\n"
        "Terminating the program.\n";
    ASSERT_GE(Err().size(), tail.size());
    EXPECT_EQ(Err().substr(Err().size() - tail.size()), tail);

    // An evaluation that fails stops the run.
    InitCharacteristic("Iout");
    is[1] = 999;
    zeltest::ClearText();
    EXPECT_EQ(FatalStatus([&] { Losses(1, 1, 1, 1); }), 1);
    const std::string evalTail =
        "\nError in ESCSDCDCI06 instance 3 streval evaluation of losses.\nTerminating the program.\n";
    ASSERT_GE(Err().size(), evalTail.size());
    EXPECT_EQ(Err().substr(Err().size() - evalTail.size()), evalTail);
}

TEST_F(Converter, InputVoltageStateAndItsDiscontinuityReports) {
    Init();
    struct Case {
        int32_t stateBefore;
        double uin;
        int32_t flag;
        int32_t stateAfter;
        int32_t reported;  // 3: a discontinuity was reported while watched
    } cases[] = {
        {0, 2.5, 0, 1, 2},  {1, 2.0, 0, 0, 2},   // |Uin| = UinMin is state 0
        {1, -2.0, 0, 0, 2}, {0, -2.5, 0, 1, 2},
        {1, 2.5, 1, 1, 2},  {1, 2.0, 1, 1, 3},   // kept; the boundary no longer matches
        {0, 2.0, 2, 0, 2},  {0, -2.0000001, 2, 0, 3},
    };
    for (const Case& c : cases) {
        SetFlag(2);
        is[0] = c.stateBefore;
        EXPECT_EQ(Uin(0.0, c.uin, c.flag), c.uin);
        EXPECT_EQ(is[0], c.stateAfter) << c.uin << " flag " << c.flag;
        EXPECT_EQ(Reported(), c.reported) << c.uin << " flag " << c.flag;
    }
    EXPECT_EQ(Uin(1.0, 4.5, 1), 3.5);  // Uin = V3 - V2
}

TEST_F(Converter, DeratingBelowTheMinimumInputVoltage) {
    Init();
    // At |Uin| = UinMin the factor (Uin/UinMin)^2 is 1: Iout = Icmd on both sides.
    is[0] = 0;
    EXPECT_DOUBLE_EQ(Iout(0.3, 2.0), 0.3);
    EXPECT_DOUBLE_EQ(Iout(0.3, -2.0), 0.3);
    EXPECT_DOUBLE_EQ(Ku(2.0, 3.0), 1.5);
    is[0] = 1;
    EXPECT_EQ(Iout(0.3, 2.0), 0.3);
    EXPECT_EQ(Ku(2.0, 3.0), 1.5);
    // Below: Icmd (1/2)^2 and Uout Uin / UinMin^2.
    is[0] = 0;
    EXPECT_DOUBLE_EQ(Iout(0.3, 1.0), 0.075);
    EXPECT_DOUBLE_EQ(Ku(1.0, 3.0), 0.75);
    EXPECT_DOUBLE_EQ(Ku(-1.0, 3.0), -0.75);
}

TEST_F(Converter, EfficiencyLosses) {
    Init();
    // eff 0.75: delivering 3 W costs 3 (1/0.75 - 1) = 1 W; taking back 3 W
    // costs 3 (1 - 0.75) = 0.75 W.
    EXPECT_DOUBLE_EQ(Losses(4, 3, 1, 0.75), 1.0);
    EXPECT_DOUBLE_EQ(Losses(4, 3, -1, 0.75), 0.75);
    EXPECT_DOUBLE_EQ(Losses(4, -3, 1, 0.75), 0.75);
    // Any other definition gives no losses and no input current.
    ip[0] = 5;
    EXPECT_EQ(Losses(4, 3, 1, 0.75), 0.0);
    EXPECT_EQ(Iin(1, 0, 4, 3, 1, 0.75), 0.0);
}

TEST_F(Converter, PowerBalanceAboveTheMinimum) {
    // Uin Iin = Uout Iout + losses for both definitions, both directions.
    for (int definition = 1; definition <= 2; ++definition) {
        ip[0] = definition;
        text = "0.05+0.02*Iout*Iout+0.001*Temp";
        Init();
        for (double icmd : {1.5, -1.5}) {
            SetFlag(0);
            Uin(0.0, 7.0, 0);
            ASSERT_EQ(is[0], 1);
            const Balance b = Evaluate(0.0, 7.0, 3.6, 0.0, icmd);
            EXPECT_NEAR(b.in, b.out, 1e-12 * std::fabs(b.out)) << definition << " " << icmd;
        }
    }
}

TEST_F(Converter, InputCurrentBelowTheMinimum) {
    Init();
    is[0] = 0;
    // Definition 1: Icmd / eff Ku when delivering, Icmd eff Ku otherwise.
    EXPECT_DOUBLE_EQ(Iin(0.3, 0, 1.0, 3.0, 0.075, 0.75), 0.3);
    EXPECT_DOUBLE_EQ(Iin(-0.3, 0, 1.0, 3.0, -0.075, 0.75), -0.16875);
    // Definition 2: sign(Uin) (Uout Iout + losses) / UinMin, the sign of a zero included.
    ip[0] = 2;
    const double p = 3.0 * 0.5 + 0.5;  // 2 W over UinMin 2 V
    EXPECT_EQ(Iin(0.5, 0.5, 1.0, 3.0, 0.5, 0), 1.0);
    EXPECT_EQ(Iin(0.5, 0.5, -1.0, 3.0, 0.5, 0), -1.0);
    EXPECT_EQ(Iin(0.5, 0.5, +0.0, 3.0, 0.5, 0), p / 2.0);
    EXPECT_EQ(Iin(0.5, 0.5, -0.0, 3.0, 0.5, 0), -p / 2.0);
}

TEST_F(Converter, ZeroInputVoltageWhileAboveMinimumStaysFinite) {
    // State 1 kept (locked) while Uin has fallen to exactly 0: the derated
    // forms give Ku = 0 and a finite input current.
    for (int definition = 1; definition <= 2; ++definition) {
        ip[0] = definition;
        text = "0.1";
        Init();
        is[0] = 1;
        const double ku = Ku(0.0, 3.0);
        EXPECT_EQ(ku, 0.0);
        const double iin = Iin(0.5, 0.1, 0.0, 3.0, 0.5, ku);
        EXPECT_TRUE(std::isfinite(iin)) << definition;
        if (definition == 2) {
            EXPECT_DOUBLE_EQ(iin, (1.5 + 0.1) / 2.0);
        }
    }
}

TEST_F(Converter, NegativeLossesAreUsedAndWarnedOnceAtTheNextFreeEvaluation) {
    InitCharacteristic("Iout-1");
    SetTime(2.5);
    // Flag 1: the value as it is, a discontinuity, no text, no mark.
    SetFlag(2);
    EXPECT_EQ(Losses(1, 1, 0.25, 1, 25, 1), -0.75);
    EXPECT_EQ(Reported(), 3);
    EXPECT_EQ(All(), "");
    EXPECT_EQ(is[2], 0);
    // First evaluation with flag 0: the four lines, once.
    SetFlag(0);
    EXPECT_EQ(Losses(1, 1, 0.25, 1, 25, 0), -0.75);
    EXPECT_EQ(Err(),
              "\nWarning in ESCSDCDCI06 instance 3 at time 2.5.\n"
              "\nLosses are negatives.\n"
              "\nPlease check the losses table or expression.\n"
              "\nSo as not to slow down the simulation, this warning will be issued only once.\n");
    EXPECT_EQ(is[2], 1);
    zeltest::ClearText();
    SetFlag(2);
    EXPECT_EQ(Losses(1, 1, 0.25, 1, 25, 0), -0.75);
    EXPECT_EQ(Reported(), 2);
    EXPECT_EQ(All(), "");
}

TEST_F(Converter, RunFunctionPublishesTheLosses) {
    Init();
    double dh4 = 1.25, act = -1, power = -1, opt = -1, dummy = 0;
    int32_t flag = 1;
    auto run = [&](int32_t* wanted) {
        escsdcdci06_(&n, &dummy, &dummy, &dummy, &dh4, &dummy, &dummy, &dummy, &dummy, &dummy, &dummy, &dummy, &act,
                     &power, wanted, &opt, rp, ip, tp, is, &flag);
    };
    // Nothing asked: nothing written.
    SetOutputBits(3);
    SetPrinting(false);
    run(nullptr);
    int32_t no = 0, yes = 1;
    run(&no);
    EXPECT_EQ(power, -1);
    EXPECT_EQ(opt, -1);
    EXPECT_EQ(act, -1);
    EXPECT_EQ(getnbactivity_(), 0);
    // The optional output alone.
    run(&yes);
    EXPECT_EQ(opt, 1.25);
    EXPECT_EQ(power, -1);
    // Power outputs at a print evaluation.
    SetPrinting(true);
    SetOutputBits(2);
    run(nullptr);
    EXPECT_EQ(power, 1.25);
    EXPECT_EQ(getnbactivity_(), 0);
    // Activity: an entry registered in slot 3 and the output started at 0.
    SetOutputBits(1);
    run(nullptr);
    EXPECT_EQ(getnbactivity_(), 1);
    EXPECT_NE(is[3], 0);
    EXPECT_EQ(act, 0.0);
    EXPECT_EQ(All(), "");
    printactivities_();  // the entry is named submodel_element_instance
    EXPECT_EQ(Out(), "\n INDEX LIST\n1: ESCSDCDCI06_RS_3\n");
}

TEST(ConverterLibrary, VoltageComparisonOrdersRecordsAscending) {
    ESCVoltageEntry e[4] = {{0, 3.5}, {1, -1.0}, {2, 3.5}, {3, 0.0}};
    EXPECT_EQ(cmp_voltage(&e[0], &e[1]), 1);
    EXPECT_EQ(cmp_voltage(&e[1], &e[0]), -1);
    // Equal voltages compare equal both ways, as qsort requires.
    EXPECT_EQ(cmp_voltage(&e[0], &e[2]), 0);
    EXPECT_EQ(cmp_voltage(&e[2], &e[0]), 0);
    std::qsort(e, 4, sizeof e[0], cmp_voltage);
    EXPECT_EQ(e[0].voltage, -1.0);
    EXPECT_EQ(e[1].voltage, 0.0);
    EXPECT_EQ(e[2].voltage, 3.5);
    EXPECT_EQ(e[3].voltage, 3.5);
}

}  // namespace

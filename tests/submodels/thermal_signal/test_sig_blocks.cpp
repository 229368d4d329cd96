// Switch, quantiser, constant, signed sum and expression blocks.  Expected
// values are hand-computed (exactly representable quantiser cases).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/submodel_harness.h"
#include "params/expr_tree.h"
#include "submodels/thermal_signal/sig_api.h"

namespace {

// Builds the closing lines that follow every fatal message for instance 1 of the given block type.
std::string Fatal(const char* type) {
    return "\nFatal error in " + std::string(type) + " instance 1.\nTerminating the program.\n";
}

// The ordering message that appears both when the initialiser refuses the parameters and when a
// tuned value breaks the order later.
const char kOrderText[] =
    "\nOutput value when input below threshold must be less than \noutput value when input above threshold\n";

// ------------------------------------------------------------------- SW00

class Sw00Test : public zeltest::SubmodelTest {
protected:
    // rp is threshold 0.5, output below 0 and output above 1. The initialiser copies these into
    // thold, below and above, and those linked values are what sw00_ reads afterwards.
    void SetUp() override {
        SubmodelTest::SetUp();
        sw00in_(&inst, rp, is, &thold, &below, &above);
    }
    // Sets the harness flag and passes the same value to sw00_, so the block and the harness agree
    // on the kind of evaluation.
    double Eval(double x, int32_t flag) {
        SetFlag(flag);
        input = x;
        sw00_(&inst, &out, &input, &thold, &below, &above, rp, is, &flag);
        return out;
    }
    int32_t inst = 1;
    double rp[3] = {0.5, 0.0, 1.0};
    int32_t is[1] = {0};
    double thold = 0, below = 0, above = 0, out = 0, input = 0;
};

TEST_F(Sw00Test, ThresholdGivesAboveAndKeptBranchReportsTheCrossing) {
    EXPECT_EQ(thold, 0.5);
    EXPECT_EQ(Eval(0.5, 0), 1.0);
    EXPECT_EQ(Eval(0.7, 0), 1.0);
    EXPECT_EQ(Eval(0.2, 1), 1.0);
    EXPECT_EQ(Reported(), 1);
    EXPECT_EQ(Eval(0.2, 2), 1.0);
    EXPECT_EQ(Reported(), 3);
    EXPECT_EQ(Eval(0.2, 0), 0.0);
    EXPECT_EQ(Eval(0.9, 2), 0.0);
    EXPECT_EQ(Reported(), 3);
}

// below = 3 would break the order below < above. A flag 1 evaluation does not check this; the next
// flag 0 evaluation stops with the same message as the initialiser.
TEST_F(Sw00Test, BelowGreaterThanAboveStopsAtInitialisationAndWhenTuned) {
    double bad[3] = {0.5, 2.0, 1.0};
    EXPECT_EQ(zeltest::FatalStatus([&] { sw00in_(&inst, bad, is, &thold, &below, &above); }), 1);
    EXPECT_EQ(Err(), kOrderText + Fatal("SW00"));
    zeltest::ClearText();
    below = 3.0;
    Eval(0.2, 1);
    EXPECT_EQ(Err(), "");
    EXPECT_EQ(zeltest::FatalStatus([&] { Eval(0.2, 0); }), 1);
    EXPECT_EQ(Err(), kOrderText + Fatal("SW00"));
}

// ------------------------------------------------------------------ QUAN0

class Quan0Test : public zeltest::SubmodelTest {
protected:
    // The last argument is a local zero passed to quan0_, so each call sees t = 0.
    double Eval(double x, int32_t flag) {
        SetFlag(flag);
        input = x;
        double t = 0;
        quan0_(&inst, &out, &input, &resol, rp, is, &flag, &t);
        return out;
    }
    int32_t inst = 1;
    double rp[1] = {0.125};
    int32_t is[1] = {0};
    double resol = 0, out = 0, input = 0;
};

// A level of 1.5 rounds away from zero to 2, giving 0.25, and -1.5 gives -0.25. The flag 1 and 2
// evaluations keep the -0.25 from the last flag 0 call even though the input is 0.5.
TEST_F(Quan0Test, RoundsHalvesAwayFromZeroAndHoldsUnderKeptBranches) {
    quan0in_(&inst, rp, is, &resol);
    EXPECT_EQ(resol, 0.125);
    // 0.1875 / 0.125 = 1.5 exactly.
    EXPECT_EQ(Eval(0.1875, 0), 0.25);
    EXPECT_EQ(Eval(-0.1875, 0), -0.25);
    EXPECT_EQ(Eval(0.5, 1), -0.25);
    EXPECT_EQ(Eval(0.5, 2), -0.25);
    EXPECT_EQ(Reported(), 3);
    // 3.7 / (5/4096) = 3031.04: level 3031, 3031 * 5 / 4096.
    resol = 5.0 / 4096.0;
    EXPECT_EQ(Eval(3.7, 0), 3.699951171875);
}

// Zero is refused by the initialiser. A negative resolution tuned into the linked value is refused
// at the next flag 0 evaluation, and the message prints the offending value.
TEST_F(Quan0Test, NonPositiveResolutionStops) {
    rp[0] = 0.0;
    EXPECT_EQ(zeltest::FatalStatus([&] { quan0in_(&inst, rp, is, &resol); }), 1);
    EXPECT_EQ(Err(), "Quantizing resolution (0) must be strictly positive." + Fatal("QUAN0"));
    zeltest::ClearText();
    resol = -0.5;   // tuned
    EXPECT_EQ(zeltest::FatalStatus([&] { Eval(1.0, 0); }), 1);
    EXPECT_EQ(Err(), "Quantizing resolution (-0.5) must be strictly positive." + Fatal("QUAN0"));
}

// ----------------------------------------------------------------- CONS00

TEST(Cons00, CopiesItsLinkedConstant) {
    // cons00in_ copies rp[0] into the linked constant k. cons00_ outputs k, so a tuned k reaches
    // the output while rp still holds 2.5.
    int32_t inst = 1, flag = 0;
    double rp[1] = {2.5}, k = 0, out = 0;
    cons00in_(&inst, rp, &k);
    EXPECT_EQ(k, 2.5);
    k = -4.0;   // tuned
    cons00_(&inst, &out, &k, rp, &flag);
    EXPECT_EQ(out, -4.0);
}

// ---------------------------------------------------------------- GENSUM1

class Gensum1Test : public zeltest::SubmodelTest {
protected:
    // Sets up n inputs of m values each, with a sign string and the sign parameter ip[0], whose
    // only accepted value is 1. tp[0] points into text's buffer, so text must stay alive and
    // unchanged while the block uses it.
    void Init(int32_t n, int32_t m, const char* signs, int32_t sign = 1) {
        nn = n;
        mm = m;
        ip[0] = sign;
        text = signs;
        tp[0] = text.data();
        gensum1in_(&inst, &nn, &mm, ip, tp, is);
    }
    int32_t inst = 1, nn = 0, mm = 0;
    int32_t ip[1] = {1};
    int32_t is[4] = {};
    std::string text;
    char* tp[1] = {nullptr};
};

TEST_F(Gensum1Test, SignedSumsElementByElement) {
    // The space in "+ -" is not counted as a sign, so two inputs match two signs: 5 - 3 = 2.
    Init(2, 1, "+ -");
    double in[2] = {5.0, 3.0}, out[1] = {};
    gensum1_(&inst, &nn, &mm, out, in, ip, tp, is);
    EXPECT_EQ(out[0], 2.0);
    // Three inputs of two values: element i of input j at j*m + i.
    Init(3, 2, "+-+");
    // With signs +-+, element 0 is 1 - 10 + 100 = 91 and element 1 is 2 - 20 + 200 = 182.
    double in3[6] = {1, 2, 10, 20, 100, 200}, out3[2] = {};
    gensum1_(&inst, &nn, &mm, out3, in3, ip, tp, is);
    EXPECT_EQ(out3[0], 91.0);
    EXPECT_EQ(out3[1], 182.0);
}

TEST_F(Gensum1Test, WrongSignCountOrSignParameterStops) {
    // Three signs for two inputs stops the initialiser, and the message quotes both counts.
    EXPECT_EQ(zeltest::FatalStatus([&] { Init(2, 1, "+++"); }), 1);
    EXPECT_EQ(Err(), "\nFound 3 sign characters in '+++' whereas 2 were expected.\n" + Fatal("GENSUM1"));
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { Init(2, 1, "++", 2); }), 1);
    EXPECT_EQ(Err(), "\nsign for input  must be in range [1..1].\n" + Fatal("GENSUM1"));
}

// ------------------------------------------------------------------- FXY0

class Fxy0Test : public zeltest::SubmodelTest {
protected:
    // ip[0] picks the output: 1 for the value, 2 for the derivative in x and 3 for the derivative
    // in y. ip[1] is the discontinuity setting. The expression text lives in text, which tp[0]
    // points into.
    void Init(const char* expression, int32_t outputValue, int32_t disc = 1) {
        ip[0] = outputValue;
        ip[1] = disc;
        text = expression;
        tp[0] = text.data();
        fxy0in_(&inst, ip, tp, is);
    }
    double Eval(double xv, double yv) {
        x = xv;
        y = yv;
        // fxy0_ takes y before out and x. The wrapper hides this order from the tests.
        fxy0_(&inst, &y, &out, &x, ip, tp, is);
        return out;
    }
    int32_t inst = 1;
    int32_t ip[2] = {};
    // The block state starts at -1 before the initialiser runs.
    int32_t is[1] = {-1};
    std::string text;
    char* tp[1] = {nullptr};
    double x = 0, y = 0, out = 0;
};

// At x = 2, y = 3: x*y*y is 18, its x derivative y*y is 9, and the y derivative of x*y is x, which
// is 2.
TEST_F(Fxy0Test, ValueAndPartialDerivativesTakeYBeforeX) {
    Init("x*y*y", 1);
    EXPECT_EQ(Eval(2.0, 3.0), 18.0);
    Init("x*y*y", 2);
    EXPECT_EQ(Eval(2.0, 3.0), 9.0);    // y^2
    Init("x*y", 3);
    EXPECT_EQ(Eval(2.0, 3.0), 2.0);    // x
}

TEST_F(Fxy0Test, FailedEvaluationFollowsTheQuietLevel) {
    Init("x/y", 1);
    SetPrinting(true);   // division by zero is an error at printing evaluations
    // Quiet level 0 makes the failed division fatal, level 1 turns it into a warning, and level 2
    // prints no "Please check" text.
    struct Case { int level; bool fatal; std::string tail; } cases[] = {
        {0, true, "Please check expression 'x/y'\n" + Fatal("FXY0")},
        {1, false, "Please check expression 'x/y'\n\nWarning in FXY0 instance 1.\n"},
        {2, false, ""},
    };
    for (const auto& c : cases) {
        int level = c.level;
        expsetquieteval_(&level);
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus([&] { Eval(1.0, 0.0); }), c.fatal ? 1 : -999);
        const std::string err = Err();
        if (c.tail.empty()) {
            EXPECT_EQ(err.find("Please check"), std::string::npos);
        } else {
            ASSERT_GE(err.size(), c.tail.size());
            EXPECT_EQ(err.substr(err.size() - c.tail.size()), c.tail) << c.level;
        }
    }
    // The quiet level is set back to 0 so the derivative case below fails fatally. The derivative
    // in y of x/y is also undefined at y = 0, and the message names the derivative.
    int level = 0;
    expsetquieteval_(&level);
    Init("x/y", 3);
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { Eval(1.0, 0.0); }), 1);
    EXPECT_NE(Err().find("Please check derivative of expression 'x/y'\n"), std::string::npos);
}

TEST_F(Fxy0Test, InitialiserRefusesBadExpressionsAndOptions) {
    // Only the tail of Err is compared, because the expression parser may write text of its own
    // before the block's message.
    EXPECT_EQ(zeltest::FatalStatus([&] { Init("x+*", 1); }), 1);
    const std::string err = Err();
    const std::string tail = "Cannot interpret expression 'x+*'\n" + Fatal("FXY0");
    ASSERT_GE(err.size(), tail.size());
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail);
    zeltest::ClearText();
    // Output value 4 is outside [1..3] and is refused by the range check.
    EXPECT_EQ(zeltest::FatalStatus([&] { Init("x", 4); }), 1);
    EXPECT_EQ(Err(), "\noutput value must be in range [1..3].\n" + Fatal("FXY0"));
    // A discontinuity setting out of range, to the ends of the integer range
    // (no arithmetic on it may overflow), gives the range message alone.
    for (int32_t disc : {3, 0, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(disc);
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus([&] { Init("x", 1, disc); }), 1);
        EXPECT_EQ(Err(), "\ndiscontinuity handling must be in range [1..2].\n" + Fatal("FXY0"));
    }
}

}  // namespace

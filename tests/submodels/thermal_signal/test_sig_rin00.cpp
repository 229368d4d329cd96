// Reset integrator: resets by trigger, limits held until a reported and
// accepted reversal, initial-value clipping and tuned parameters.  Expected
// values follow by hand from the integrator's rules.
#include <gtest/gtest.h>

#include <string>

#include "common/submodel_harness.h"
#include "submodels/thermal_signal/sig_api.h"

namespace {

// The closing text of every fatal message for RIN00 instance 1.
const std::string kFatal = "\nFatal error in RIN00 instance 1.\nTerminating the program.\n";

// rp[1] and rp[2] are the upper and lower limits, 10 and -10. rs and is are the block's stores:
// is[1] reads 0 while the output is free and -1 at the lower limit.
class Rin00Test : public zeltest::SubmodelTest {
protected:
    // Options: limit output, reset event, value after reset.
    void Init(int32_t limit, int32_t event, int32_t reset, double initial = 0) {
        ip[0] = limit;
        ip[1] = event;
        ip[2] = reset;
        y = initial;
        // Besides checking ip, the initialiser copies the options and limits into the linked
        // values lim, ev, rv, k, smax and smin, and clips y into the limits. The evaluation reads
        // those linked values, which is why tuning them changes behaviour.
        rin00in_(&inst, rp, ip, rs, is, &y, &lim, &ev, &rv, &k, &smax, &smin);
    }
    void Eval(int32_t flag) {
        SetFlag(flag);
        rin00_(&inst, &y, &yd, &r, &u, &lim, &ev, &rv, &k, &smax, &smin, rp, ip, rs, is, &flag);
    }
    int32_t inst = 1;
    double rp[3] = {1.0, 10.0, -10.0};
    int32_t ip[3] = {};
    double rs[2] = {};
    int32_t is[2] = {};
    double lim = 0, ev = 0, rv = 0, k = 0, smax = 0, smin = 0;
    double y = 0, yd = 0, r = 0, u = 0;
};

// Event 1 resets on a rising edge. A trigger that is already high at the first evaluation counts
// as no rise, and yd follows u = 2.
TEST_F(Rin00Test, RisingEdgeWithTriggerHighFromTheStartResetsOnlyAfterARealRise) {
    Init(1, 1, 1);
    r = 1.0;
    u = 2.0;
    y = 5.0;
    Eval(0);   // sign state 0 -> 1 is no rise
    EXPECT_EQ(y, 5.0);
    EXPECT_EQ(yd, 2.0);
    r = 0.0;
    Eval(0);
    EXPECT_EQ(y, 5.0);
    r = 1.0;
    Eval(1);   // a rise seen with kept branches resets nothing
    EXPECT_EQ(y, 5.0);
    Eval(0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(yd, 0.0);
}

// Event 2 ignores the rise to 1 and resets only when the trigger falls back to 0.
TEST_F(Rin00Test, FallingEdgeResetsOnTheFall) {
    Init(1, 2, 1);
    r = 0.0;
    y = 4.0;
    Eval(0);
    r = 1.0;
    Eval(0);
    EXPECT_EQ(y, 4.0);
    r = 0.0;
    Eval(0);
    EXPECT_EQ(y, 0.0);
}

// Event 3 counts 0.9 as high and 0.1 as low. While high, flag 0 writes the reset value and a zero
// derivative. At flag 1 the derivative stays 0 and y is left as the caller set it.
TEST_F(Rin00Test, WhileHighHoldsTheResetValueWithZeroDerivative) {
    Init(1, 3, 1);
    r = 0.9;
    u = 3.0;
    y = 5.0;
    Eval(0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(yd, 0.0);
    y = 0.25;
    Eval(1);
    EXPECT_EQ(yd, 0.0);
    EXPECT_EQ(y, 0.25);   // only flag 0 writes the state
    r = 0.1;
    Eval(0);
    EXPECT_EQ(yd, 3.0);
}

// y = 10.5 is clipped to the upper limit 10 with yd 0. Turning the input to -1 is reported at
// flags 1 and 2, but the derivative is held at 0 until a flag 0 evaluation frees the output.
TEST_F(Rin00Test, UpperLimitHeldUntilTheReversalIsReportedAndAccepted) {
    Init(2, 4, 1);
    r = 1.0;   // reset while low: inactive
    y = 10.5;
    u = 1.0;
    Eval(0);
    EXPECT_EQ(y, 10.0);
    EXPECT_EQ(yd, 0.0);
    u = -1.0;
    Eval(1);
    EXPECT_EQ(yd, 0.0);
    EXPECT_EQ(Reported(), 1);
    Eval(2);
    EXPECT_EQ(yd, 0.0);
    EXPECT_EQ(Reported(), 3);
    Eval(0);
    EXPECT_EQ(yd, -1.0);
    EXPECT_EQ(is[1], 0);
    // Free, reaching the lower limit with a falling input: reported.
    y = -10.0;
    Eval(2);
    EXPECT_EQ(Reported(), 3);
    Eval(0);
    EXPECT_EQ(is[1], -1);
    EXPECT_EQ(yd, 0.0);
}

// An initial value of 12 is clipped to the upper limit 10. Only a warning is issued, and the
// linked values still receive every option and limit.
TEST_F(Rin00Test, InitialValueAboveTheLimitIsClippedWithAWarning) {
    Init(2, 4, 1, 12.0);
    EXPECT_EQ(y, 10.0);
    EXPECT_EQ(Err(),
              "\nThe initial value (12.000000) is greater than the upper limit (10.000000)."
              "\nReset initial value to 10.000000."
              "\nWarning in RIN00 instance 1.\n");
    EXPECT_EQ(lim, 2.0);
    EXPECT_EQ(ev, 4.0);
    EXPECT_EQ(rv, 1.0);
    EXPECT_EQ(smax, 10.0);
    EXPECT_EQ(smin, -10.0);
}

// Value-after-reset option 2 returns to the initial value as clipped at initialisation, -10, not
// the requested -12.
TEST_F(Rin00Test, ValueAfterResetTwoReturnsToTheClippedInitialValue) {
    Init(2, 3, 2, -12.0);
    EXPECT_EQ(y, -10.0);
    r = 1.0;
    y = 3.0;
    Eval(0);
    EXPECT_EQ(y, -10.0);
}

// Setting k to 4 makes yd = k u = 4 * 0.5 = 2 at once, even at flag 1, while rs[0] stays 0. rv
// tuned to 2 makes the later flag 0 reset return to the initial value 6.
TEST_F(Rin00Test, TunedLinkedValuesActAtTheNextAcceptedEvaluation) {
    Init(1, 3, 1, 6.0);
    r = 1.0;
    y = 2.0;
    rv = 2.0;   // tuned: value after reset = initial value
    k = 4.0;
    u = 0.5;
    r = 0.0;
    Eval(1);
    EXPECT_EQ(rs[0], 0.0);
    EXPECT_EQ(yd, 2.0);
    r = 1.0;
    Eval(0);
    EXPECT_EQ(y, 6.0);
}

// Each row puts one bad tuned value into the linked parameters. A flag 1 evaluation checks
// nothing; the next flag 0 evaluation stops with that row's message.
TEST_F(Rin00Test, TunedParametersOutOfRangeStopAtTheNextAcceptedEvaluation) {
    struct Case { double lim, ev, rv, smax, smin; std::string text; } cases[] = {
        {2, 4, 1, -1, 1, "\nThe upper limit (-1.000000) must be greater than the lower limit (1.000000)."},
        // Unknown options are refused, not taken as event 4 or as no limit.
        {1, 7, 1, 10, -10, "\nreset event must be in range [1..4].\n"},
        {3, 4, 1, 10, -10, "\nlimit output must be in range [1..2].\n"},
        {1, 4, 0, 10, -10, "\nvalue after reset must be in range [1..2].\n"},
    };
    for (const auto& c : cases) {
        Init(1, 4, 1);
        zeltest::ClearText();
        lim = c.lim;
        ev = c.ev;
        rv = c.rv;
        smax = c.smax;
        smin = c.smin;
        r = 1.0;
        Eval(1);   // kept branches: nothing checked yet
        EXPECT_EQ(Err(), "");
        EXPECT_EQ(zeltest::FatalStatus([&] { Eval(0); }), 1);
        EXPECT_EQ(Err(), c.text + kFatal);
    }
}

// The same checks applied by the initialiser. The last row shows that all three option messages
// come out together, in a fixed order, before one fatal line.
TEST_F(Rin00Test, InitialiserRefusesBadParameters) {
    struct Case { int32_t lim, ev, rv; double upper, lower; std::string text; } cases[] = {
        {2, 4, 1, -10, 10, "\nThe upper limit (-10.000000) must be greater than the lower limit (10.000000)."},
        {0, 4, 1, 10, -10, "\nlimit output must be in range [1..2].\n"},
        {1, 5, 1, 10, -10, "\nreset event must be in range [1..4].\n"},
        {1, 4, 3, 10, -10, "\nvalue after reset must be in range [1..2].\n"},
        {0, 0, 3, 10, -10,
         "\nlimit output must be in range [1..2].\n\nreset event must be in range [1..4].\n"
         "\nvalue after reset must be in range [1..2].\n"},
    };
    for (const auto& c : cases) {
        zeltest::ClearText();
        rp[1] = c.upper;
        rp[2] = c.lower;
        EXPECT_EQ(zeltest::FatalStatus([&] { Init(c.lim, c.ev, c.rv, 50.0); }), 1);
        EXPECT_EQ(Err(), c.text + kFatal);
    }
}

}  // namespace

// Ageing laws: ratios from a state of health, state-of-health rates and the
// dynamic capacity-loss law.
#include <cmath>

#include "ess_test_util.h"

using namespace esstest;

namespace {

// The six characteristic handles start at -1 and are filled by ESSInit_C_and_R_aging_ratios2_.
// Ratios then passes the fixture's inputs and outputs by address, with the end-of-life values for
// charge transfer and diffusion copied from eolR.
class EssAgeing : public EssTest {
protected:
    int32_t s[6] = {-1, -1, -1, -1, -1, -1};
    // With I = 2, Ifilt = 0 and tau = 10, the filter derivative is (2 - 0) / 10 = 0.2.
    double tau = 10, Ifilt = 0, dIfilt = 0, soc = 50, I = 2, T = 25;
    double dsohc = 0, dsohr = 0, rq = 0, rr = 0, rc = 0, rd = 0, vc = 0, vr = 0;

    int32_t Ratios(int ageing, int influence, int cset, int rset, double sohc, double sohr, double eolQ,
                   double eolR) {
        double eolRct = eolR, eolRdiff = eolR;
        return ESS_C_and_R_aging_ratios2_(ageing, influence, cset, rset, &tau, &Ifilt, &dIfilt, &soc, &I, &T, &sohc,
                                          &sohr, &eolQ, &eolR, &eolRct, &eolRdiff, &s[0], &s[1], &s[2], &s[3], &s[4],
                                          &s[5], &dsohc, &dsohr, &rq, &rr, &rc, &rd, &vc, &vr);
    }
};

// This is the linear law with ageing 2 and both settings at 1. sohc 50 with eolQ 80 gives 50 + 80
// - 40 = 90, and sohr 50 with eolR 200 gives 150. Influence 1 leaves the resistance ratio at 100
// and influence 2 the capacity ratio; sohr = 0 gives eolR itself.
TEST_F(EssAgeing, RatiosFromStateOfHealth) {
    struct Case {
        int influence;
        double sohc, sohr, eolQ, eolR;
        double q, r;
    };
    // Linear: ratio = soh + eol - soh eol / 100 (100 when new, eol at 0).
    const Case cases[] = {
        {3, 100, 100, 80, 200, 100, 100},
        {3, 50, 50, 80, 200, 90, 150},
        {1, 50, 50, 80, 200, 90, 100},   // capacity only
        {2, 50, 0, 80, 200, 100, 200},   // resistances only
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Ratios(2, c.influence, 1, 1, c.sohc, c.sohr, c.eolQ, c.eolR), 1);
        EXPECT_DOUBLE_EQ(rq, c.q);
        EXPECT_DOUBLE_EQ(rr, c.r);
        EXPECT_DOUBLE_EQ(rd, c.r);
    }
    // Characteristics of soh.
    ASSERT_EQ(ESSInit_C_and_R_aging_ratios2_(2, 3, 2, 2, "sohc/2+50", "300-2*sohr", "2*sohr", "sohr", "", "", 1, 1,
                                             2, 1, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]),
              1);
    // The four expressions of the init call feed rq, rr, rc and rd in that order. sohc 60 gives
    // 80, and sohr 70 gives 160, 140 and 70.
    ASSERT_EQ(Ratios(2, 3, 2, 2, 60, 70, 0, 0), 1);
    EXPECT_DOUBLE_EQ(rq, 80.0);
    EXPECT_DOUBLE_EQ(rr, 160.0);
    EXPECT_DOUBLE_EQ(rc, 140.0);
    EXPECT_DOUBLE_EQ(rd, 70.0);
}

// Ageing 3 reads constant rates of 1 and 2 percent per week and turns them into negative
// per-second rates over the 604800 seconds of a week. The capacity ratio still follows the linear
// rule: 90 + 80 - 72 = 98.
TEST_F(EssAgeing, RatesInPercentPerWeek) {
    ASSERT_EQ(ESSInit_C_and_R_aging_ratios2_(3, 3, 1, 1, "", "", "", "", "1", "2+0*sohr", 1, 1, 2, 1, &s[0], &s[1],
                                             &s[2], &s[3], &s[4], &s[5]),
              1);
    ASSERT_EQ(Ratios(3, 3, 1, 1, 90, 90, 80, 200), 1);
    EXPECT_DOUBLE_EQ(dsohc, -1.0 / 604800.0);
    EXPECT_DOUBLE_EQ(dsohr, -2.0 / 604800.0);
    EXPECT_DOUBLE_EQ(dIfilt, (2.0 - 0.0) / 10.0);
    EXPECT_DOUBLE_EQ(rq, 98.0);
}

TEST_F(EssAgeing, BadSettingsAndSetUpFailures) {
    // A capacity setting of 3 fails with a second message from the evaluation; a resistance
    // setting of 0 fails with its own message only.
    EXPECT_EQ(Ratios(2, 3, 3, 1, 90, 90, 80, 200), 0);
    EXPECT_EQ(Err(), "\ncapacity aging with SOHc (sohcsetting) must be in [1,2].\n\nError in evaluation of capacity ratio.\n");
    zeltest::ClearText();
    EXPECT_EQ(Ratios(2, 3, 1, 0, 90, 90, 80, 200), 0);
    EXPECT_EQ(Err(), "\nresistance aging with SOHr (sohrsetting) must be in [1,2].\n");
    zeltest::ClearText();
    // A file name that does not exist makes set-up fail.
    EXPECT_EQ(ESSInit_C_and_R_aging_ratios2_(2, 3, 2, 1, "/no/such/q.data", "", "", "", "", "", 1, 1, 2, 1, &s[0],
                                             &s[1], &s[2], &s[3], &s[4], &s[5]),
              0);
    EXPECT_NE(Err().find("\nError in strinit: initialization of capacity ratio.\n"), std::string::npos);
    // A ratio that falls to 0 is refused in a free evaluation.
    zeltest::ClearText();
    // In a free evaluation, sohc 0 with eolQ 0 makes the linear ratio 0 + 0 - 0 = 0, which is
    // refused.
    SetFlag(0);
    EXPECT_EQ(Ratios(2, 3, 1, 1, 0, 100, 0, 200), 0);
    EXPECT_EQ(Err(), "\ncapacity ratio must be strictly positive.\n");
}

class EssDynAgeing : public EssAgeing {
protected:
    int32_t d[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // slots 8, 10, 9, 7, 2N+43 .. 2N+46
    // Q = 10 and crate = 0.5 enter the blend exponent 3 Ifilt / Q / crate used below, and qmin =
    // 0.01 sets the smallest loss W when Qloss is 0.
    double Q = 10, Qloss = 0, dQloss = 0, crate = 0.5, qmin = 0.01;
    double Bcal, Eacal, zcal, BcycA, BcycSR = 0, alphaSR = 0, betaSR = 0, zSR = 0;
    double EaCyc = 0, alphaCyc = 0, zCyc = 2, drgain = 0, aCal = 1, bCal = 1, aCyc = 1, bCyc = 1;
    int32_t side = 1, resistance = 1;

    // Creates the characteristics from constant expressions: Bcal 2 and Eacal 0 give k = 2, with
    // zcal 2 and BcycA 8. The four side-reaction strings are set up for the chosen side value.
    void SetUpLaw(int sideReaction) {
        side = sideReaction;
        // Bcal 2, Eacal 0: k = 2; zcal 2; BcycA 8.
        ASSERT_EQ(QTN_ESS_DynAgingInit2_(&d[0], "2", &d[1], "0.0", &d[2], "2", &d[3], "8", side, &d[4], "1", &d[5],
                                         "1", &d[6], "1", &d[7], "2", 1, 1, 2, 1),
                  1);
    }
    // Only Ifilt changes between runs; everything else, Qloss = 0 included, comes from the
    // fixture.
    int32_t Run(double ifilt) {
        Ifilt = ifilt;
        return QTN_ESS_DynAging3_(&Q, &Qloss, &dQloss, &crate, &qmin, &I, &Ifilt, &dIfilt, &tau, &T, &soc, &d[0],
                                  &Bcal, &d[1], &Eacal, &d[2], &zcal, &d[3], &BcycA, &EaCyc, &alphaCyc, &zCyc, &side,
                                  &d[4], &BcycSR, &d[5], &alphaSR, &d[6], &betaSR, &d[7], &zSR, &resistance, &drgain,
                                  &aCal, &bCal, &aCyc, &bCyc);
    }
};

// Eacal is 0, so the calendar characteristic fails the positivity rule in a
// free evaluation; while discontinuities are watched the law goes on.
TEST_F(EssDynAgeing, RestingCellAgesByCalendarOnly) {
    SetUpLaw(1);
    // Flag 2 watches discontinuities: the failed positivity rule is reported as 3, and the run
    // still returns 1.
    SetFlag(2);
    ASSERT_EQ(Run(0.0), 1);
    EXPECT_EQ(Reported(), 3);
    // Qloss = 0: W = sabs(0, 2 qmin) = qmin; Dcal = zcal k (W / k)^(1 - 1/zcal)
    // = 2 * 2 * sqrt(0.005).
    EXPECT_NEAR(dQloss, 4.0 * std::sqrt(0.005), 1e-14);
    // (I - Ifilt) / tau = (2 - 0) / 10.
    EXPECT_DOUBLE_EQ(dIfilt, 0.2);
    // A negative filtered current adds no cycle term, so dQloss stays at the calendar value.
    ASSERT_EQ(Run(-3.0), 1);
    EXPECT_NEAR(dQloss, 4.0 * std::sqrt(0.005), 1e-14);
    // Charging: Dcyc = (Ifilt / 3600) zcyc (BcycA)^(1/zcyc) W^(1 - 1/zcyc)
    // blended with s = 1 - exp(-3 Ifilt / Q / crate).
    ASSERT_EQ(Run(5.0), 1);
    const double dcal = 4.0 * std::sqrt(0.005);
    const double dcyc = 5.0 / 3600.0 * 2.0 * std::sqrt(8.0) * std::sqrt(0.01);
    const double s = 1.0 - std::exp(-3.0);
    EXPECT_NEAR(dQloss, dcal + (dcyc - dcal) * s, 1e-14);
    // In a free evaluation the same zero activation energy fails with its message.
    SetFlag(0);
    zeltest::ClearText();
    EXPECT_EQ(Run(0.0), 0);
    EXPECT_EQ(Err(), "\ncalendar aging activation energy must be strictly positive.\n");
}

// A two-input grid given for the one-input calendar factor makes set-up fail. So does a missing
// file for the side-reaction power exponent once side reaction 2 is chosen.
TEST_F(EssDynAgeing, SetUpNeedsOneInputTables) {
    // A 2-D table cannot stand for a one-input characteristic.
    const std::string grid = AddGrid("bcal", {0, 100}, {0, 50}, {1, 1, 1, 1});
    EXPECT_EQ(QTN_ESS_DynAgingInit2_(&d[0], grid.c_str(), &d[1], "1", &d[2], "2", &d[3], "8", 1, &d[4], "", &d[5],
                                     "", &d[6], "", &d[7], "", 1, 1, 2, 1),
              0);
    EXPECT_NE(Err().find("\nError in strinitu initialization of calendar aging pre-exponential factor table or "
                         "expression.\n"),
              std::string::npos);
    zeltest::ClearText();
    EXPECT_EQ(QTN_ESS_DynAgingInit2_(&d[0], "1", &d[1], "1", &d[2], "2", &d[3], "8", 2, &d[4], "1", &d[5], "1",
                                     &d[6], "/no/such/beta.data", &d[7], "1", 1, 1, 2, 1),
              0);
    EXPECT_NE(Err().find("\nError in strinitu initialization of cycle aging side reaction power exponent table or "
                         "expression.\n"),
              std::string::npos);
}

}  // namespace

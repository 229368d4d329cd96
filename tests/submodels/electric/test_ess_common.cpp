// Battery library: what the characteristic objects are created with, the
// order of the inputs each law hands them, the charge-state rule, the
// transition weight, the positivity rule and the auxiliary routines.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "ess_test_util.h"
#include "runtime/discontinuity.h"
#include "tests/common/portable.h"

using namespace esstest;
using ess::MakeOptions;

namespace {

class EssCommon : public EssTest {};

TEST(EssOptions, SettingsReachTheObjectAsGiven) {
    struct Case {
        ess::InterpSettings s;
        int n;
        bool socAxis;
        int dim;
        int interp, disc;
        std::vector<int> ends;
        int ext;
    };
    // Expected: code = type + 1, flag = handling - 1, the soc mode on the
    // first axis only, every linear mode 1 under cubic interpolation.
    const Case cases[] = {
        {{1, 2, 1, 2, 0}, 3, false, -1, 2, 0, {2, 2, 2, 2, 2, 2}, 2},
        {{1, 2, 2, 1, 1}, 2, true, -1, 2, 1, {1, 1, 2, 2}, 1},
        {{2, 2, 2, 2, 2}, 2, true, -1, 3, 1, {1, 1, 1, 1}, 2},
        {{1, 1, 2, 1, 0}, 1, false, 1, 2, 1, {1, 1}, 1},
    };
    for (const Case& c : cases) {
        const ess::ObjectOptions o = MakeOptions(c.s, c.n, c.socAxis, c.dim);
        EXPECT_EQ(o.interp, c.interp);
        EXPECT_EQ(o.discFlag, c.disc);
        EXPECT_EQ(o.dim, c.dim);
        for (int k = 0; k < 2 * c.n; ++k) {
            EXPECT_EQ(o.ends[k], c.ends[static_cast<size_t>(k)]) << "end " << k;
            EXPECT_EQ(o.extModes[k], c.ext);
            EXPECT_EQ(o.slopes[k], 0.0);
        }
    }
}

// Each law evaluates its characteristic with the inputs in the order of its
// input names: an expression weighting every name by a power of ten shows
// the order and that a name is missing nowhere.
TEST_F(EssCommon, LawsHandTheirInputsInTheGivenOrder) {
    double soc = 1, T = 2, I = 3, sohc = 4, sohr = 5;
    int32_t s0 = 0, s19 = -1, s20 = -1, s21 = -1;
    SetFlag(0);
    ASSERT_EQ(ESSInitOhmicR2_(1, "soc+10*Temp+100*I", "", "", 1, 1, 2, 1, &s19, &s20, &s21), 1);
    double imin = 0, R = 0, Rc = 0, Rd = 0;
    ASSERT_EQ(ESSOhmicR2_(1, 1, &imin, &soc, &T, &I, &s19, &s20, &s21, &s0, &R, &Rc, &Rd), 1);
    EXPECT_DOUBLE_EQ(R, 321.0);

    // Capacity and resistance ageing rates: (soc, I, Temp, soh).
    int32_t s[6] = {-1, -1, -1, -1, -1, -1};
    ASSERT_EQ(ESSInit_C_and_R_aging_ratios2_(3, 3, 1, 1, "", "", "", "", "soc+10*I+100*Temp+1000*sohc",
                                             "soc+10*I+100*Temp+1000*sohr", 1, 1, 2, 1, &s[0], &s[1], &s[2], &s[3],
                                             &s[4], &s[5]),
              1);
    double tau = 1, Ifilt = 3, dIfilt = 0, eol = 100, dsohc = 0, dsohr = 0, rq, rr, rc, rd, vc = 0, vr = 0;
    ASSERT_EQ(ESS_C_and_R_aging_ratios2_(3, 3, 1, 1, &tau, &Ifilt, &dIfilt, &soc, &I, &T, &sohc, &sohr, &eol, &eol,
                                         &eol, &eol, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &dsohc, &dsohr, &rq,
                                         &rr, &rc, &rd, &vc, &vr),
              1);
    EXPECT_DOUBLE_EQ(vc, 4231.0);
    EXPECT_DOUBLE_EQ(vr, 5231.0);

    // Limits: (soc, Temp).
    int32_t lim[4];
    ASSERT_EQ(ESSInitLimits_("soc+10*Temp", "-(soc+10*Temp)", "100*soc+Temp", "-1", 1, 1, 2, 1, &lim[0], &lim[1],
                             &lim[2], &lim[3]),
              1);
    int32_t f[8] = {0};
    double lo = -1e9, hi = 1e9, U = 0, a, b, c, d;
    ASSERT_GE(ESSLimits2_(&soc, &T, &I, &U, &lo, &hi, &lo, &hi, &lim[1], &lim[0], &lim[3], &lim[2], &f[0], &f[1],
                          &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &a, &b, &c, &d),
              1);
    EXPECT_DOUBLE_EQ(a, -21.0);
    EXPECT_DOUBLE_EQ(b, 21.0);
    EXPECT_DOUBLE_EQ(c, -1.0);
    EXPECT_DOUBLE_EQ(d, 102.0);
}

// Charge state: chosen afresh only in a free evaluation; a current of 0 is
// discharge; a would-be change under a check evaluation is reported.
TEST_F(EssCommon, ChargeStateRule) {
    struct Case {
        int flag;
        double I;
        int stored;
        int used, after, reported;
    };
    const Case cases[] = {
        {0, 2.0, 0, 1, 1, 0},   {0, 0.0, 1, 0, 0, 0},  {0, -1.0, 1, 0, 0, 0},
        {2, 2.0, 0, 0, 0, 3},   {2, -2.0, 1, 1, 1, 3}, {2, 0.0, 0, 0, 0, 2},
        {1, 2.0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SetFlag(c.flag);
        int32_t slot = c.stored;
        EXPECT_EQ(ess::ChargeState(c.I, &slot), c.used) << c.flag << " " << c.I;
        EXPECT_EQ(slot, c.after);
        EXPECT_EQ(Reported(), c.reported);
    }
}

TEST(EssWeight, TransitionWeightAndBlend) {
    // w = 0.5 + 0.5 tanh(-3 I / Imin); tanh(3) = 0.9950547536867305.
    EXPECT_DOUBLE_EQ(ess::TransitionWeight(0.0, 2.0), 0.5);
    EXPECT_NEAR(ess::TransitionWeight(2.0, 2.0), 0.5 - 0.5 * 0.9950547536867305, 1e-15);
    EXPECT_NEAR(ess::TransitionWeight(-2.0, 2.0), 0.5 + 0.5 * 0.9950547536867305, 1e-15);
}

// A non-positive value: reported and tolerated while discontinuities are
// watched, fatal with its message in a free evaluation.
TEST_F(EssCommon, PositivityRule) {
    int32_t s19 = -1, s20 = -1, s21 = -1, s0 = 0;
    ASSERT_EQ(ESSInitOhmicR2_(1, "soc-50", "", "", 1, 1, 2, 1, &s19, &s20, &s21), 1);
    double soc = 20, T = 25, I = 0, imin = 1, R = 0, Rc = 0, Rd = 0;
    SetFlag(2);
    EXPECT_EQ(ESSOhmicR2_(1, 1, &imin, &soc, &T, &I, &s19, &s20, &s21, &s0, &R, &Rc, &Rd), 1);
    EXPECT_EQ(R, -30.0);
    EXPECT_EQ(Reported(), 3);
    EXPECT_EQ(Err(), "");
    SetFlag(0);
    EXPECT_EQ(ESSOhmicR2_(1, 1, &imin, &soc, &T, &I, &s19, &s20, &s21, &s0, &R, &Rc, &Rd), 0);
    EXPECT_EQ(Err(), "\nohmic resistance must be strictly positive.\n");
}

TEST_F(EssCommon, AuxiliaryRoutines) {
    double soc = 0, U = 2;
    EXPECT_EQ(QTN_ESS_SOC_UCAP_(&U, 4.0, &soc), 1);
    EXPECT_DOUBLE_EQ(soc, 25.0);  // 100 (2/4)^2
    EXPECT_EQ(QTN_ESS_SOC_UCAP_(&U, 0.0, &soc), 0);
    EXPECT_EQ(Err(), "\nError Umax=0 encountered in SoC calcultaion.\n");

    double out = -7;
    EXPECT_EQ(QTN_ESS_dUcell_(2, 1, 5, &out), 1);
    EXPECT_DOUBLE_EQ(out, 2.0);
    EXPECT_EQ(QTN_ESS_dUcell_(0, 1, 5, &out), 0);
    EXPECT_DOUBLE_EQ(out, 2.0);

    double p = 50, q = 10, r = 30, o1, o2;
    EXPECT_EQ(ESSdod_(&p, &q, &r, &o1, &o2), 1);
    EXPECT_DOUBLE_EQ(o1, 20.0);
    EXPECT_DOUBLE_EQ(o2, 70.0);
    p = 0;
    EXPECT_EQ(ESSdod_(&p, &q, &r, &o1, &o2), 0);
    EXPECT_DOUBLE_EQ(o1, 20.0);

    EXPECT_DOUBLE_EQ(powESS_(-8.0, 1.0 / 3.0), -2.0);
    EXPECT_DOUBLE_EQ(powESS_(9.0, 0.5), 3.0);

    int32_t interp = 1, disc = 2, h = -1;
    ASSERT_EQ(QTN_ESSInitPmax_("soc*Temp+tpulse", &interp, &disc, &h), 1);
    double s = 2, T = 3, tp = 4, pmax = 0;
    EXPECT_EQ(QTN_ESS_Pmaxeval_(&s, &T, &tp, &h, &pmax), 1);
    EXPECT_DOUBLE_EQ(pmax, 10.0);
    zeltest::ClearText();
    EXPECT_EQ(QTN_ESSInitPmax_("/no/such/pmax.data", &interp, &disc, &h), 0);
    EXPECT_NE(Err().find("\nError in strinitu initialisation of datafile or expression maximum power.\n"),
              std::string::npos);

    // Two-element ladder, U = 3, I = 1, R = 1 and C = 1 per element, end
    // resistance 1, u = (1, 0.5): rest 1.5; currents 1 in, 0.5 between,
    // -1 out of the last; du = (0.5, 1.5); losses 1 + 0.25.
    double Ul = 3, Tl = 25, Il = 1, R[2], C[2], u[2] = {1.0, 0.5}, du[2], rest, loss;
    ASSERT_EQ(QTN_ESS_RC_diff_UCAP_(&Ul, &Tl, &Il, 2.0, 0.0, 2.0, 0.0, 25.0, 1.0, 2, R, C, u, du, &rest, &loss), 1);
    EXPECT_DOUBLE_EQ(R[1], 1.0);
    EXPECT_DOUBLE_EQ(C[0], 1.0);
    EXPECT_DOUBLE_EQ(rest, 1.5);
    EXPECT_DOUBLE_EQ(du[0], 0.5);
    EXPECT_DOUBLE_EQ(du[1], 1.5);
    EXPECT_DOUBLE_EQ(loss, 1.25);

    // Charge redistribution: CP = 1 + 0.5 U, RP = 2; u = (2, 4), q/C = 3,
    // I/Rs = 1: branch currents 1 + 2, common (3 - 1 - 3) / 1 = -1.
    double Rs = 1, Uc = 2, Cl[1] = {1.0}, ql[1] = {3.0}, ul[2] = {2.0, 4.0}, el[4], dul[2], dq[1] = {0.0}, lc;
    double Ic = 1;
    ASSERT_EQ(QTN_ESS_ChRep_UCAP_(&Rs, &Uc, 1, 1, 2, 2, 0.5, 0.5, 0, 0, 0, ul, Cl, ql, &Ic, el, dul, dq, &lc), 1);
    EXPECT_DOUBLE_EQ(el[0], 2.0);
    EXPECT_DOUBLE_EQ(dq[0], 3.0);
    EXPECT_DOUBLE_EQ(dul[0], -2.0 / 4.0 - 1.0);
    EXPECT_DOUBLE_EQ(dul[1], -4.0 / 4.0 - 1.0);
    EXPECT_DOUBLE_EQ(lc, 2.0 + 8.0);
    SetFlag(0);
    zeltest::ClearText();
    EXPECT_EQ(QTN_ESS_ChRep_UCAP_(&Rs, &Uc, -1, 1, 2, 2, 0, 0, 0, 0, 0, ul, Cl, ql, &Ic, el, dul, dq, &lc), 0);
    EXPECT_EQ(Err(), "\ncharge redistribution capacitance 1 (CP1 + coeffCP1 * U) must be strictly positive.\n");
}

}  // namespace

namespace {

// A table's values reach the law in the law's output unit: a 1-D ohmic
// resistance table of soc given in mOhm evaluates in Ohm.
TEST_F(EssCommon, TableValuesConvertToTheOutputUnit) {
    // The units file of the repository serves as $ZEL/ZEL.units.
    const std::string unitsDir =
        (std::filesystem::path(ZEL_SOURCE_DIR) / "data/units").lexically_normal().string();
    const char* old = std::getenv("ZEL");
    const std::string saved = old ? old : "";
    zeltest::SetEnv("ZEL", unitsDir.c_str());
    const int points[1] = {2};
    const double axis[2] = {0.0, 100.0}, values[2] = {10.0, 20.0};
    const char* units[2] = {"mOhm", "%"};
    rtablend_add("/mem/ess/rohm_mohm.data", 1, points, axis, values, units);
    const char* tokens[1] = {"soc"};
    rtable_add_tokens("/mem/ess/rohm_mohm.data", 0, tokens, 1);
    int32_t s19 = -1, s20 = -1, s21 = -1, s0 = 0;
    ASSERT_EQ(ESSInitOhmicR2_(1, "/mem/ess/rohm_mohm.data", "", "", 1, 1, 2, 1, &s19, &s20, &s21), 1) << Err();
    double soc = 50, T = 25, I = 0, imin = 1, R = 0, Rc = 0, Rd = 0;
    ASSERT_EQ(ESSOhmicR2_(1, 1, &imin, &soc, &T, &I, &s19, &s20, &s21, &s0, &R, &Rc, &Rd), 1);
    EXPECT_NEAR(R, 0.015, 1e-15);  // 15 mOhm halfway
    if (old) zeltest::SetEnv("ZEL", saved.c_str());
    else zeltest::UnsetEnv("ZEL");
}

}  // namespace

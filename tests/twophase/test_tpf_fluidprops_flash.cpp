// The (p, s) and (p, h) flashes for the Helmholtz, Peng-Robinson and MBWR
// kinds: round trips on both sides of the dome and above the critical
// point, the two-phase interpolation, the memo under the evaluation modes,
// the start pair during Jacobian evaluations, and the temperature limit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/discontinuity.h"
#include "runtime/runflags.h"
#include "tests/twophase/tpf_fixture.h"
#include "tests/twophase/tpf_props_media.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

class TpfFlash : public tpftest::TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        ASSERT_TRUE(tpftest::AddPropertyMedia(&block_));
        zeltest::ClearText();
    }
    void TearDown() override {
        setisJacobianEvaluation_(0);
        TpfTest::TearDown();
    }
    void Mode(bool first, int32_t flag) {
        sys_->firstCall = first ? 1 : 0;
        disini_(&flag);
    }
    TPF_EOS_MBWR_DATA block_{};
};

// Compressed liquid, superheated vapour and a supercritical state of each
// fluid, from its saturated densities at 280 K.
struct State {
    const char* name;
    double v, T;
};

TEST_F(TpfFlash, RoundTripsInEveryRegion) {
    for (int f : {1, 2, 3}) {
        double Tsat = 280.0, rhoV, rhoL, psat;
        tpf_sat3_t_(&Tsat, &rhoV, &rhoL, &psat, &f);
        const State states[] = {{"liquid", 1.0 / (1.01 * rhoL), 280.0},
                                {"vapour", 1.0 / (0.8 * rhoV), 300.0},
                                {"supercritical", 1.0 / 300.0, 420.0}};
        for (const State& st : states) {
            SCOPED_TRACE(std::to_string(f) + " " + st.name);
            double v = st.v, T = st.T;
            double p = tpf_p_(&v, &T, &f), s = tpf_s_(&v, &T, &f), h = tpf_h_(&v, &T, &f);
            Mode(true, 0);
            double memo[4] = {0, 0, 0, 0}, vo, To;
            tpf_ps_to_tv_(&p, &s, &vo, &To, memo, &f);
            EXPECT_NEAR(vo, v, 1e-10 * v);
            EXPECT_NEAR(To, T, 1e-10 * T);
            double memo2[4] = {0, 0, 0, 0};
            tpf_ph_to_tv_(&p, &h, &vo, &To, memo2, &f);
            EXPECT_NEAR(vo, v, 1e-10 * v);
            EXPECT_NEAR(To, T, 1e-10 * T);
            // The _2_ forms on the first evaluation.
            double memo3[4] = {0, 0, 0, 0}, start[2] = {0, 0};
            int flags[2] = {1, 1};
            tpf_ph_to_tv_2_(&p, &h, &vo, &To, memo3, start, &f, flags);
            EXPECT_NEAR(vo, v, 1e-10 * v);
            EXPECT_EQ(flags[0] + flags[1], 0);
            EXPECT_EQ(memo3[3], h);
        }
    }
}

TEST_F(TpfFlash, TwoPhaseIsTheInterpolationWithoutIteration) {
    for (int f : {1, 2, 3}) {
        SCOPED_TRACE(f);
        double p = 5e5, vV, vL, Ts;
        tpf_dpdtsat_(&p, &vV, &vL, &Ts, &f);
        const double sV = tpf_s_(&vV, &Ts, &f), sL = tpf_s_(&vL, &Ts, &f);
        Mode(true, 0);
        double memo[4] = {0, 0, 0, 0}, v, T;
        double s = sL;
        tpf_ps_to_tv_(&p, &s, &v, &T, memo, &f);
        EXPECT_EQ(v, vL);
        EXPECT_EQ(T, Ts);
        // A quarter of the way in entropy is a quarter of the way in volume
        // (lever rule).
        s = sL + 0.25 * (sV - sL);
        tpf_ps_to_tv_(&p, &s, &v, &T, memo, &f);
        EXPECT_NEAR(v, vL + 0.25 * (vV - vL), 1e-12 * vV);
        EXPECT_EQ(T, Ts);
        // A Newton step would leave the saturation temperature; the memo
        // keeps the interpolated state.
        EXPECT_EQ(memo[1], Ts);
    }
}

TEST_F(TpfFlash, MemoUnderTheEvaluationModes) {
    int f = 1;
    double v0 = 1.0 / 30.0, T0 = 320.0;
    double p = tpf_p_(&v0, &T0, &f), s = tpf_s_(&v0, &T0, &f);
    double memo[4] = {0, 0, 0, 0}, v, T;
    Mode(false, 0);
    tpf_ps_to_tv_(&p, &s, &v, &T, memo, &f);
    ASSERT_NEAR(v, v0, 1e-10 * v0);
    EXPECT_EQ(memo[2], p);
    EXPECT_EQ(memo[3], s);
    // The same (p, s) with flag 1 or 2 returns the memo as it stands: a
    // planted state proves that nothing was evaluated.
    for (int32_t flag : {1, 2}) {
        memo[0] = 0.123;
        memo[1] = 456.0;
        Mode(false, flag);
        tpf_ps_to_tv_(&p, &s, &v, &T, memo, &f);
        EXPECT_EQ(v, 0.123);
        EXPECT_EQ(T, 456.0);
    }
    // A flag-1 call with another state iterates from the memo but does not
    // refresh it; a change in the last bit of p starts from the memo too.
    memo[0] = v0;
    memo[1] = T0;
    Mode(false, 1);
    double p2 = std::nextafter(p, 2 * p);
    tpf_ps_to_tv_(&p2, &s, &v, &T, memo, &f);
    EXPECT_NEAR(v, v0, 1e-9 * v0);
    EXPECT_EQ(memo[2], p);
    Mode(false, 2);
    tpf_ps_to_tv_(&p2, &s, &v, &T, memo, &f);
    EXPECT_EQ(memo[2], p2);
}

TEST_F(TpfFlash, EnthalpyMemoClosenessRule) {
    int f = 1;
    double v0 = 1.0 / 30.0, T0 = 320.0;
    double p = tpf_p_(&v0, &T0, &f), h = tpf_h_(&v0, &T0, &f);
    double v, T;
    Mode(false, 0);
    // Within 1000 Pa and 1000 J/kg of the memo's own state: the memo is
    // compared and, matching, returned as it stands.
    double T1 = T0 + 0.01;  // about 10 J/kg and 30 Pa away
    double close[4] = {v0, T1, p, h};
    tpf_ph_to_tv_(&p, &h, &v, &T, close, &f);
    EXPECT_EQ(T, T1);
    // Far from it: a fresh start solves for the true state.
    double far[4] = {v0, T0 + 5.0, p, h};
    tpf_ph_to_tv_(&p, &h, &v, &T, far, &f);
    EXPECT_NEAR(T, T0, 1e-9 * T0);
}

TEST_F(TpfFlash, JacobianEvaluationsStartFromTheStartPair) {
    int f = 1;
    double v0 = 1.0 / 30.0, T0 = 320.0;
    double p = tpf_p_(&v0, &T0, &f), s = tpf_s_(&v0, &T0, &f);
    double memo[4] = {0, 0, 0, 0}, start[2] = {0, 0}, v, T;
    int flags[2] = {0, 0};
    Mode(false, 1);
    memo[0] = v0;
    memo[1] = T0;
    tpf_ps_to_tv_2_(&p, &s, &v, &T, memo, start, &f, flags);
    EXPECT_EQ(start[0], v0);
    EXPECT_EQ(memo[2], p);
    // During a Jacobian evaluation: start from the start pair, memo and reset
    // flag untouched, the iteration flag set.
    const double kept[4] = {memo[0], memo[1], memo[2], memo[3]};
    memo[0] = 1.0;  // a memo far off must not be used
    const double mark = memo[0];
    flags[1] = 0;
    setisJacobianEvaluation_(1);
    double s2 = s * (1.0 + 1e-6);
    tpf_ps_to_tv_2_(&p, &s2, &v, &T, memo, start, &f, flags);
    EXPECT_NEAR(T, T0, 0.1);
    EXPECT_EQ(memo[0], mark);
    EXPECT_EQ(memo[2], kept[2]);
    EXPECT_EQ(memo[3], kept[3]);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    setisJacobianEvaluation_(0);
}

// A NaN solution (here from a start that is no number) is returned, never
// stored in the memo, and forces a fresh start.
TEST_F(TpfFlash, NotANumberForcesAFreshStart) {
    int f = 1;
    double v0 = 1.0 / 30.0, T0 = 320.0;
    double p = tpf_p_(&v0, &T0, &f), s = tpf_s_(&v0, &T0, &f);
    const double nan = std::nan("");
    double memo[4] = {nan, nan, 0, 0}, start[2] = {0, 0}, v, T;
    int flags[2] = {0, 0};
    Mode(false, 1);
    tpf_ps_to_tv_2_(&p, &s, &v, &T, memo, start, &f, flags);
    EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(flags[1], 1);
    EXPECT_TRUE(std::isnan(memo[0]));
    EXPECT_EQ(memo[2], 0.0);
    // The next ordinary call starts fresh (the memo is far off) and clears it.
    memo[0] = 5.0;
    memo[1] = 900.0;
    tpf_ps_to_tv_2_(&p, &s, &v, &T, memo, start, &f, flags);
    EXPECT_NEAR(v, v0, 1e-10 * v0);
    EXPECT_EQ(flags[1], 0);
}

// Mended: a state above t_max came back with T = t_max and a residual, as
// a success.  The flash now stops, naming the state asked for.
TEST_F(TpfFlash, StateAboveTheUpperLimitStops) {
    int f = 1;
    const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
    double v0 = 0.05, Thigh = m->t_max + 100.0;
    double p = tpf_p_(&v0, &Thigh, &f), s = tpf_s_(&v0, &Thigh, &f);
    double memo[4] = {0, 0, 0, 0}, v = -1.0, T = -1.0;
    Mode(true, 0);
    EXPECT_EQ(zeltest::FatalStatus([&] { tpf_ps_to_tv_(&p, &s, &v, &T, memo, &f); }), 1);
    EXPECT_NE(zeltest::ErrText().find("no state of its equation of state has p = "), std::string::npos)
        << zeltest::ErrText();
}

TEST_F(TpfFlash, OneDimensionalInversions) {
    for (int f : {1, 2, 3}) {
        SCOPED_TRACE(f);
        double v0 = 1.0 / 20.0, T0 = 330.0;
        double p = tpf_p_(&v0, &T0, &f);
        int phase = -1, crossed = 0;
        EXPECT_NEAR(tpf_pt_to_v_(&p, &T0, &phase, &crossed, &f), v0, 1e-8 * v0);
        double psat;
        EXPECT_NEAR(tpf_vt_to_p_(&psat, &v0, &T0, &f), p, 1e-8 * p);
        double rho = 1.0 / v0, guess = 300.0;
        int use = 1, status = 5;
        EXPECT_NEAR(tpf_pv_to_t_(&p, &rho, &guess, &use, &status, &f), T0, 1e-6 * T0);
        EXPECT_EQ(status, 0);
    }
}

}  // namespace

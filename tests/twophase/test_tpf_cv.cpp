// Control volumes on R134A (Helmholtz set): states from (p, rho) against
// published saturation data, recomputation only on a new (p, rho), the
// non-positive guard, phase codes, the additive fraction, the request codes,
// the two-phase (du/dT)v and the bounding routine.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/discontinuity.h"
#include "tests/common/submodel_harness.h"
#include "tests/twophase/tpf_props_media.h"
#include "twophase/tpf_control_volume.h"
#include "runtime/runflags.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_isentropic.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_reference_state.h"
#include "twophase/tpf_system.h"

namespace {

// Published saturation data of R134A at 273.15 K: 292.80 kPa, liquid
// 1294.8 kg/m3, vapour 14.428 kg/m3, h 200.00 / 398.60 kJ/kg (h = 200 kJ/kg,
// s = 1 kJ/(kg K) for the saturated liquid at 0 degC).
constexpr double kPsat0 = 292800.0, kRhoL0 = 1294.8, kRhoV0 = 14.428, kHL0 = 200000.0, kHV0 = 398600.0;

class TpfCv : public zeltest::SubmodelTest {
protected:
    void SetUp() override {
        SubmodelTest::SetUp();
        ASSERT_TRUE(tpftest::AddPropertyMedia(&block_));
        double T = 273.15, p = 0.0, h = kHL0, s = 1000.0;
        int kind = 2;
        tpf_thermoref_(&T, &p, &h, &s, &kind, &fluid_);
        vol_ = tpf_cnum_(&fluid_);
    }
    STRUCT_VOL* V() { return tpf_get_STRUCT_VOL_instance(tpf_get_system_(), vol_); }
    struct Out {
        double T, h, x, rhoV, rhoL, tSat;
        int status;
    };
    Out Eval(double p, double rho) {
        Out o{};
        tpf_thermo_2_(&vol_, &p, &rho, &o.T, &o.h, &o.x, &o.rhoV, &o.rhoL, &o.tSat, &o.status);
        return o;
    }
    TPF_EOS_MBWR_DATA block_{};
    int fluid_ = 1;
    int vol_ = -1;
};

TEST_F(TpfCv, TwoPhaseStateMatchesPublishedSaturationAndMassBalance) {
    EXPECT_EQ(tpf_get_current_cnum_(), nullptr);  // no evaluation yet
    const double rho = 100.0;
    Out o = Eval(kPsat0, rho);
    EXPECT_EQ(tpf_get_current_cnum_(), V());
    EXPECT_NEAR(o.tSat, 273.15, 0.05);
    EXPECT_NEAR(o.rhoL, kRhoL0, kRhoL0 * 2e-3);
    EXPECT_NEAR(o.rhoV, kRhoV0, kRhoV0 * 2e-3);
    EXPECT_EQ(o.T, o.tSat);
    EXPECT_EQ(V()->phase, 1);
    // Mass balance of the mixture: 1/rho = x/rhoV + (1-x)/rhoL.
    EXPECT_NEAR(o.x / o.rhoV + (1.0 - o.x) / o.rhoL, 1.0 / rho, 1e-12);
    // Lever rule on the published enthalpies.
    const double xPub = (1.0 / rho - 1.0 / kRhoL0) / (1.0 / kRhoV0 - 1.0 / kRhoL0);
    EXPECT_NEAR(o.h, kHL0 + xPub * (kHV0 - kHL0), 0.003 * o.h);
}

TEST_F(TpfCv, SameStateIsNotRecomputedNewStateIs) {
    Out a = Eval(kPsat0, 100.0);
    V()->temperature = 1.0;  // a recomputation would overwrite this
    EXPECT_EQ(Eval(kPsat0, 100.0).T, 1.0);
    Out b = Eval(kPsat0, 101.0);
    EXPECT_EQ(b.T, a.T);  // two-phase at the same pressure
    EXPECT_NE(b.x, a.x);
}

TEST_F(TpfCv, PhaseCodesAtTheSaturatedVapourDensityAndBeyondCritical) {
    Out sat = Eval(kPsat0, 100.0);
    struct Case {
        double p, rho;
        int phase;
        double x;
    } cases[] = {
        {kPsat0, sat.rhoV, 2, 1.0},  // the saturated vapour density is vapour
        {kPsat0, 1300.0, 0, 0.0},    // compressed liquid
        {5.0e6, 100.0, 3, 1.0},      // above pc (4059 kPa) and Tc (374.2 K)
        {8.0e6, 1300.0, 0, 0.0},     // above pc but below Tc: liquid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rho);
        Out o = Eval(c.p, c.rho);
        EXPECT_EQ(V()->phase, c.phase);
        EXPECT_EQ(o.x, c.x);
    }
    // Dilute vapour: close to the ideal gas T = p M / (rho R).
    const double M = V()->medium->molar_mass, R = V()->medium->gas_constant;
    Out g = Eval(1000.0, 0.04);
    EXPECT_NEAR(g.T, 1000.0 * M / (0.04 * R), 0.5);
}

TEST_F(TpfCv, NonPositiveInputKeepsStateFreezesAndAsksForSmallerStep) {
    Out a = Eval(kPsat0, 100.0);
    for (double p : {0.0, -1.0}) {
        Out o = Eval(p, 100.0);
        EXPECT_EQ(o.T, a.T);
        EXPECT_EQ(o.h, a.h);
        EXPECT_EQ(V()->frozen, 1);
    }
    EXPECT_EQ(sys->discHandling->stepReductionRequested, 1);
    // Frozen: the derivative memo answers for any arguments.
    double rho = 500.0, T = 300.0, dpdt, dpdv, dudt;
    EXPECT_EQ(tpf_cp_1p_(&rho, &T, &dpdt, &dpdv, &dudt, &vol_), V()->cp_value);
    Eval(kPsat0, 100.0);  // unchanged state: nothing recomputed, still frozen
    EXPECT_EQ(V()->frozen, 1);
    Eval(kPsat0, 110.0);
    EXPECT_EQ(V()->frozen, 0);
}

TEST_F(TpfCv, AdditiveFractionOfLiquidVolume) {
    V()->medium->additive_ratio = 0.05;
    Eval(1.0e6, 1300.0);
    EXPECT_EQ(V()->phase, 0);
    EXPECT_DOUBLE_EQ(V()->additive_fraction, 0.05 / 1.05);
    V()->medium->additive_ratio = 0.0;
}

TEST_F(TpfCv, RequestCodes) {
    double p = 1.0e6, rho = 1300.0, T = 0.0, dummy = -7.0;
    int phase = -9, codes[3] = {10, 100, 999};
    void* outs[3] = {&T, &phase, &dummy};
    int n = 3;
    EXPECT_EQ(tpf_thermo_4_(&vol_, &p, &rho, &n, codes, outs), 2);
    EXPECT_EQ(T, V()->temperature);
    EXPECT_EQ(phase, 0);
    EXPECT_EQ(dummy, -7.0);  // unknown code writes nothing
    // Invalid inputs: marker 1 the first time, -1 afterwards.
    int marker = 5, code = 120;
    void* out1[1] = {&marker};
    n = 1;
    double zero = 0.0;
    tpf_thermo_4_(&vol_, &zero, &rho, &n, &code, out1);
    EXPECT_EQ(marker, 1);
    tpf_thermo_4_(&vol_, &zero, &rho, &n, &code, out1);
    EXPECT_EQ(marker, -1);
}

TEST_F(TpfCv, LockedVolumeInErrorEndsTheRunUnlockedWarnsOnce) {
    double p = 1.0e6, rho = 1300.0, T;
    int codes[1] = {999}, n = 1;
    void* outs[1] = {&T};
    tpf_thermo_4_(&vol_, &p, &rho, &n, codes, outs);
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { Eval(p, 1290.0); }), 1);
    EXPECT_EQ(Err(), "\nFatal error !\n\nTerminating the program.\n");

    // Unlocked: a state beyond the maximum temperature warns once.
    tpf_get_system_()->discontinuity_lock = 0;
    int second = tpf_cnum_(&fluid_);
    STRUCT_VOL* v = tpf_get_STRUCT_VOL_instance(tpf_get_system_(), second);
    const double tMax = v->medium->t_max;
    zeltest::ClearText();
    double dummy[6];
    int st;
    double pp = 1.0e5, rr = 0.2;  // dilute gas far above the maximum temperature
    tpf_thermo_2_(&second, &pp, &rr, &dummy[0], &dummy[1], &dummy[2], &dummy[3], &dummy[4], &dummy[5], &st);
    char expect[200];
    std::snprintf(expect, sizeof expect, "\nThe temperature (%6.2f K) exceeds the validity domain\nMax = %6.2f K\n",
                  dummy[0], tMax);
    EXPECT_GT(dummy[0], tMax);
    EXPECT_EQ(Err(), expect);
    EXPECT_EQ(v->warned, 1);
    rr = 0.21;
    tpf_thermo_2_(&second, &pp, &rr, &dummy[0], &dummy[1], &dummy[2], &dummy[3], &dummy[4], &dummy[5], &st);
    EXPECT_EQ(Err(), expect);  // printed once
}

// The volume's viscosity against the property API at the same state; the
// memo answers a frozen volume whatever the arguments.
TEST_F(TpfCv, ViscosityMemo) {
    double p = 1.0e6, rho = 1250.0;
    Eval(p, rho);
    double T = V()->temperature, v = 1.0 / rho, q = 0.0;
    int f = fluid_;
    const double mu = tpf_mu_1p_(&rho, &T, &vol_);
    EXPECT_NEAR(mu, tpf_mu_(&p, &v, &T, &q, &f), 1e-12);
    EXPECT_GT(tpf_lam_1p_(&rho, &T, &vol_), 0.0);
    double zero = 0.0;
    Eval(zero, rho);
    double other = 900.0, T2 = 320.0;
    EXPECT_EQ(tpf_mu_1p_(&other, &T2, &vol_), mu);
}

// Initial-state replacement from the property set.
TEST_F(TpfCv, InitialStateReplacement) {
    TPF_SYSTEM* root = tpf_get_system_();
    root->initial_state_mode = 1;
    TPF_CIRCUIT_PROPS* set = tpf_get_TPF_CIRCUIT_PROPS_instance(root, fluid_);
    set->init_option = 1;
    set->init_pressure = kPsat0;
    set->init_density = 1300.0;
    set->init_density_num = 200.0;
    set->init_density_den = 2.0;  // quotient 100 kg/m3: two-phase at kPsat0
    struct Case {
        const char* name;
        int STRUCT_VOL::*flag;
        double rho;        // expected density after replacement
        bool partLiquid;   // phase_part = total * liquid (true) or vapour fraction
    } cases[] = {
        {"p-rho", &STRUCT_VOL::init_p_rho, 1300.0, false},
        {"quotient", &STRUCT_VOL::init_p_quotient, 100.0, false},
        {"liquid part", &STRUCT_VOL::init_liquid_part, -1.0, true},
        {"vapour part", &STRUCT_VOL::init_vapour_part, -2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int n = tpf_cnum_(&fluid_);
        STRUCT_VOL* v = tpf_get_STRUCT_VOL_instance(root, n);
        v->*c.flag = 1;
        v->phase_part_total = 10.0;
        double p = 5.0e5, rho = 20.0;
        tpf_thermo_init(&n, &p, &rho);
        EXPECT_EQ(p, kPsat0);
        double rhoV, rhoL, T, x, pp = kPsat0, r = 100.0;
        tpf_sat1_p_(v->medium, &pp, &r, &rhoV, &rhoL, &T, &x);
        if (c.rho > 0) {
            EXPECT_EQ(rho, c.rho);
        } else if (c.partLiquid) {
            EXPECT_EQ(rho, rhoL);
            EXPECT_NEAR(v->phase_part, 10.0 * (100.0 - rhoV) / (rhoL - rhoV), 1e-12);
        } else {
            EXPECT_EQ(rho, rhoV);
            EXPECT_NEAR(v->phase_part, 10.0 * (rhoL - 100.0) / (rhoL - rhoV), 1e-12);
        }
    }
}

// The two-phase (du/dT)v against central differences of u = uL + x (uV - uL)
// along the isochore.
TEST_F(TpfCv, TwoPhaseDuDtMatchesDifferencesAlongIsochore) {
    const double rho = 100.0;
    Eval(kPsat0, rho);
    const double T0 = V()->temperature, dT = 0.01;
    auto u = [&](double T) {
        double x = 0.0, rV, rL, p;
        tpf_sat2_t_(&T, &x, &rV, &rL, &p, &fluid_);
        double uV, uL;
        tpf_u_2p_(&T, &rV, &rL, &uV, &uL, &fluid_);
        const double q = (1.0 / rho - 1.0 / rL) / (1.0 / rV - 1.0 / rL);
        return uL + q * (uV - uL);
    };
    const double fd = (u(T0 + dT) - u(T0 - dT)) / (2.0 * dT);
    EXPECT_NEAR(V()->dudt_value, fd, 1e-3 * std::fabs(fd));
}

// R410A (R32/R125 50/50 by mass): the two-phase (du/dT)v against
// differences of the volume's own states along the isochore, taken in p:
// (du/dT)v = (du/dp)rho / (dT/dp)rho with u = h - p/rho.
TEST_F(TpfCv, MixtureTwoPhaseDuDtMatchesDifferencesAlongIsochore) {
    int number;
    const int two[2] = {9, 11};
    const double w2[2] = {0.5, 0.5};
    ASSERT_EQ(tpfzel_create_and_init_media(25, 6, 2, two, w2, 1, 1, &number), 0);
    int f = number;
    int n = tpf_cnum_(&f);
    const double rho = 150.0, p0 = 1.0e6, dp = 50.0;
    auto state = [&](double p, double* u, double* T) {
        double h, x, rV, rL, ts, r = rho;
        int st;
        tpf_thermo_2_(&n, &p, &r, T, &h, &x, &rV, &rL, &ts, &st);
        *u = h - p / rho;
    };
    double u0, T0, uP, TP, uM, TM;
    state(p0, &u0, &T0);
    STRUCT_VOL* v = tpf_get_STRUCT_VOL_instance(tpf_get_system_(), n);
    ASSERT_EQ(v->phase, 1);
    const double dudt = v->dudt_value;
    state(p0 + dp, &uP, &TP);
    state(p0 - dp, &uM, &TM);
    const double fd = (uP - uM) / (TP - TM);
    EXPECT_NEAR(dudt, fd, 2e-3 * std::fabs(fd));
}

TEST_F(TpfCv, BoundingWithLockedRegions) {
    double lo = 0.0, hi = 1.0, x = 1.5;
    int region = -1;
    SetFlag(2);
    EXPECT_EQ(tpf_dlimit_(&x, &lo, &hi, &region), 1.0);
    EXPECT_EQ(region, 2);
    EXPECT_EQ(Reported(), 2);
    tpf_get_system_()->region_stage = 3;  // regions now kept
    SetFirstCall(false);
    x = 0.5;
    EXPECT_EQ(tpf_dlimit_(&x, &lo, &hi, &region), 1.0);
    EXPECT_EQ(region, 2);
    EXPECT_EQ(Reported(), 3);  // discontinuity reported
    // Unlocked: the region follows the value.
    SetFlag(2);
    tpf_get_system_()->discontinuity_lock = 0;
    EXPECT_EQ(tpf_dlimit_(&x, &lo, &hi, &region), 0.5);
    EXPECT_EQ(region, 1);
    EXPECT_EQ(Reported(), 2);
}

TEST_F(TpfCv, ContinuityOfMedia) {
    EXPECT_EQ(tpf_continuity_(&vol_, &fluid_), 0);
    int other = 2;
    zeltest::ClearText();
    EXPECT_EQ(tpf_continuity_(&vol_, &other), 1);
    EXPECT_EQ(Err(),
              "\nThere are at least two components connected together\nwhich have two different index of fluid "
              "\nThis is not allowed. \n");
}

}  // namespace

// ---- isentropic enthalpy rise ----

namespace {

class TpfIsentropic : public TpfCv {
protected:
    void SetUp() override {
        TpfCv::SetUp();
        out_ = tpf_cnum_(&fluid_);
    }
    double Rise(double pIn, double pOut, double rhoIn, double rhoOut) {
        return tpf_dhis_comp_(&pIn, &pOut, &rhoIn, &rhoOut, &vol_, &out_);
    }
    double Rise2(double pIn, double pOut, double rhoIn, double rhoOut, double* work) {
        return tpf_dhis_comp_2_(&pIn, &pOut, &rhoIn, &rhoOut, &vol_, &out_, work);
    }
    STRUCT_VOL* Out() { return tpf_get_STRUCT_VOL_instance(tpf_get_system_(), out_); }
    int out_ = -1;
};

TEST_F(TpfIsentropic, EqualPressuresGiveNoRise) {
    SetFirstCall(true);
    EXPECT_NEAR(Rise(2.0e5, 2.0e5, 8.0, 8.0), 0.0, 1e-5);  // vapour
    EXPECT_NEAR(Rise(1.0e6, 1.0e6, 1250.0, 1250.0), 0.0, 1e-5);  // liquid
}

// Dilute vapour: ideal gas with constant cp over the small temperature rise,
// dh = cp T ((p2/p1)^(R/cp) - 1).
TEST_F(TpfIsentropic, DiluteVapourFollowsIdealGasIsentrope) {
    SetFirstCall(true);
    const double rho = 0.0409, p1 = 1000.0, p2 = 1100.0;
    Eval(p1, rho);
    double v = 1.0 / rho, T = V()->temperature;
    int f = fluid_;
    const double cp = tpf_cp_(&v, &T, &f), R = V()->medium->specific_gas_constant;
    const double expect = cp * T * (std::pow(p2 / p1, R / cp) - 1.0);
    EXPECT_NEAR(Rise(p1, p2, rho, 0.0449), expect, 2e-3 * expect);
    double work[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_NEAR(Rise2(p1, p2, rho, 0.0449, work), expect, 2e-3 * expect);
}

// Liquid pump, also to a supercritical outlet pressure (started at the inlet
// state): nearly incompressible, dh = dp / rho within a percent.
TEST_F(TpfIsentropic, LiquidPumpIsVolumeTimesPressureRise) {
    SetFirstCall(true);
    for (double pOut : {3.0e6, 6.0e6}) {
        SCOPED_TRACE(pOut);
        const double expect = (pOut - 1.0e6) / 1250.0;
        EXPECT_NEAR(Rise(1.0e6, pOut, 1250.0, 1250.0), expect, 0.01 * expect);
    }
    EXPECT_EQ(Out()->start_rho, 1250.0);  // fresh start at the inlet state
    EXPECT_EQ(Out()->start_t, V()->temperature);
}

// A two-phase inlet expanded into the dome: the quality interpolation on the
// published saturated values at 0 degC (h 200.00 / 398.60 kJ/kg, sL 1.0000
// kJ/(kg K); sV = sL + (hV - hL)/T = 1.0000 + 198.60/273.15 = 1.7271), no
// iteration (start values at Ts).
TEST_F(TpfIsentropic, TwoPhaseOutletFromQualityInterpolation) {
    SetFirstCall(true);
    Eval(1.0e6, 100.0);
    STRUCT_VOL* in = V();
    int f = fluid_;
    double T = in->t_sat;
    const double sL = tpf_s_2_(&in->rho_liq, &T, &f), sV = tpf_s_2_(&in->rho_vap, &T, &f);
    const double sIn = sL + in->quality * (sV - sL);
    const double hIn = in->enthalpy;
    const double x = (sIn - 1000.0) / (1727.1 - 1000.0);
    const double expect = 200000.0 + x * (398600.0 - 200000.0) - hIn;
    const double dh = Rise(1.0e6, kPsat0, 100.0, 100.0);
    EXPECT_NEAR(dh, expect, 0.003 * std::fabs(hIn));
    EXPECT_LT(dh, 0.0);
    EXPECT_EQ(in->start_t, Out()->t_sat);
    double work[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Rise2(1.0e6, kPsat0, 100.0, 100.0, work), dh);
    EXPECT_EQ(work[1], Out()->t_sat);
}

TEST_F(TpfIsentropic, WorkArrayFlagsAndNotANumber) {
    SetFirstCall(true);
    SetFlag(1);
    double work[6] = {7, 7, 7, 7, 1, 1};  // flags ignored on the first evaluation
    const double dh = Rise2(2.0e5, 4.0e5, 8.0, 8.0, work);
    EXPECT_GT(dh, 0.0);
    EXPECT_EQ(work[4], 0.0);
    EXPECT_EQ(work[5], 0.0);
    EXPECT_GT(work[0], 8.0);  // compressed vapour is denser
    // Later evaluation from the memo: same answer.
    SetFirstCall(false);
    EXPECT_NEAR(Rise2(2.0e5, 4.0e5, 8.0, 8.0, work), dh, 1e-6);
    // A memo that is not a number gives a NaN and sets the reset flag; the
    // next call starts fresh again.
    work[0] = work[1] = std::nan("");
    EXPECT_TRUE(std::isnan(Rise2(2.0e5, 4.0e5, 8.0, 8.0, work)));
    EXPECT_EQ(work[4], 1.0);
    EXPECT_NEAR(Rise2(2.0e5, 4.0e5, 8.0, 8.0, work), dh, 1e-6);
    EXPECT_EQ(work[4], 0.0);
}

TEST_F(TpfIsentropic, JacobianEvaluationStartsFromTheStartPairAndKeepsTheMemo) {
    SetFirstCall(true);
    SetFlag(1);
    double work[6] = {0, 0, 0, 0, 0, 0};
    const double dh = Rise2(2.0e5, 4.0e5, 8.0, 8.0, work);
    SetFirstCall(false);
    const double memo0 = work[0], memo1 = work[1];
    work[2] = 14.0;  // a start pair near the solution, used only now
    work[3] = 290.0;
    setisJacobianEvaluation_(1);
    EXPECT_NEAR(Rise2(2.0e5, 4.0e5, 8.0, 8.0, work), dh, 1e-6);
    setisJacobianEvaluation_(0);
    EXPECT_EQ(work[0], memo0);  // memo untouched during the Jacobian
    EXPECT_EQ(work[1], memo1);
    EXPECT_EQ(work[2], 14.0);
    EXPECT_EQ(work[5], 1.0);  // iteration flag raised
}

}  // namespace

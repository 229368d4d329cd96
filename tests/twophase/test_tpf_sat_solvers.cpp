// Volume, temperature and pressure solvers of the three equation-of-state
// kinds: phase tracking under the runtime's evaluation modes, step limits,
// round trips on both sides of the dome, the answers from the saturation
// curve inside it, and the blend paths of the Helmholtz saturation states on
// the tabulated R410A curve.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/discontinuity.h"
#include "tests/twophase/tpf_fixture.h"
#include "tests/twophase/tpf_sat_objects.h"
#include "twophase/tpf_eos_helm_inverse.h"
#include "twophase/tpf_eos_helm_sat.h"
#include "twophase/tpf_eos_mbwr_sat.h"
#include "twophase/tpf_eos_sat_common.h"

namespace {

using tpftest::kR134a;

// One object per kind, each with its curve.
class TpfSatSolvers : public tpftest::TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        double tMin;
        pr_ = tpftest::MakePengRobinson(true, &tMin);
        mbwr_ = tpftest::MakeMbwr(&block_, true);
        helm_ = tpftest::MakeHelmholtzMedium(kR134a, 3, true);
        zeltest::ClearText();
    }
    void TearDown() override {
        tpftest::FreeMedium(helm_);
        tpftest::FreeMbwr(mbwr_);
        tpftest::FreePengRobinson(pr_);
        TpfTest::TearDown();
    }
    // Evaluation mode: first evaluation, or past it with a discontinuity flag.
    void Mode(bool first, int32_t flag) {
        sys_->firstCall = first ? 1 : 0;
        disini_(&flag);
    }

    struct Solver {
        const char* name;
        std::function<double(double p, double T, double vg, int* phase, int* crossed)> v;
        std::function<double(double rho, double T)> p;
        double pc, Tc;
        double pBelow, tLiquid, tVapour;  // a liquid and a vapour state at pBelow < pc
        const char* warning;
    };
    std::vector<Solver> Solvers() {
        TPF_EOS_PR* pr = pr_;
        TPF_EOS_MBWR* mb = mbwr_;
        TPF_MEDIA* h = helm_;
        const TPF_EOS_MBWR_DATA* d = &block_;
        return {
            {"Peng-Robinson",
             [pr](double p, double T, double vg, int* ph, int* cr) { return peng_robinson_pt_to_v(pr, p, T, vg, ph, cr); },
             [pr](double rho, double T) { return peng_robinson_pressure(pr->data, rho, T); }, pr->sat->p_crit,
             pr->sat->t_crit, 1e6, 290.0, 340.0, "\nWarning: saturation curve crossed ! "},
            {"MBWR",
             [mb](double p, double T, double vg, int* ph, int* cr) { return mbwr_pt_to_v_(mb, p, T, vg, ph, cr); },
             [d](double rho, double T) { return mbwrx_pressure(d, rho, T); }, mb->sat->p_crit, mb->sat->t_crit, 1e6,
             240.0, 330.0, "\nWarning: saturation curve crossed  "},
            {"Helmholtz",
             [h](double p, double T, double vg, int* ph, int* cr) { return helmholtz_pt_to_v(h, p, T, vg, ph, cr); },
             [h](double rho, double T) { return helmholtz_pressure_(h->eos_helmholtz, rho, T); },
             h->eos_helmholtz->glide->p_crit, h->eos_helmholtz->glide->t_crit, 1e6, 290.0, 340.0,
             "\nWarning: saturation curve crossed  "},
        };
    }

    TPF_EOS_PR* pr_ = nullptr;
    TPF_EOS_MBWR_DATA block_{};
    TPF_EOS_MBWR* mbwr_ = nullptr;
    TPF_MEDIA* helm_ = nullptr;
};

// Rows: the three volume solvers; columns: first evaluation, flag 0, flag 1
// or 2, phase flag -1.  Each call moves a state stored on the liquid side
// (0) to the vapour side.
TEST_F(TpfSatSolvers, PhaseTrackingUnderTheEvaluationModes) {
    struct Column {
        const char* name;
        bool first;
        int32_t flag;
        int phaseIn, phaseOut, crossed;
        bool warns, reportsDiscontinuity;
    };
    const Column columns[] = {
        {"first evaluation", true, 0, 0, 1, 0, false, false},
        {"flag 0", false, 0, 0, 1, 1, true, false},
        {"flag 1", false, 1, 0, 0, 0, false, false},
        {"flag 2", false, 2, 0, 0, 0, false, true},
        {"phase -1", false, 0, -1, -1, 0, false, false},
    };
    for (const Solver& s : Solvers()) {
        for (const Column& c : columns) {
            Mode(c.first, c.flag);
            zeltest::ClearText();
            int phase = c.phaseIn, crossed = -7;
            const double v = s.v(s.pBelow, s.tVapour, -9999999.0, &phase, &crossed);
            EXPECT_EQ(phase, c.phaseOut) << s.name << ", " << c.name;
            EXPECT_EQ(crossed, c.crossed) << s.name << ", " << c.name;
            EXPECT_EQ(zeltest::ErrText(), c.warns ? s.warning : "") << s.name << ", " << c.name;
            EXPECT_EQ(getnfg_(), c.reportsDiscontinuity ? 3 : c.flag) << s.name << ", " << c.name;
            // Whatever the flag, the state is solved on its actual (vapour) side.
            EXPECT_NEAR(s.p(1.0 / v, s.tVapour), s.pBelow, 1e-9 * s.pBelow) << s.name << ", " << c.name;
            EXPECT_LT(1.0 / v, 100.0) << s.name << ", " << c.name;
            if (c.warns) {
                // The next call on the same side is silent.
                zeltest::ClearText();
                s.v(s.pBelow, s.tVapour, -9999999.0, &phase, &crossed);
                EXPECT_EQ(crossed, 0);
                EXPECT_EQ(zeltest::ErrText(), "");
            }
        }
    }
}

TEST_F(TpfSatSolvers, NoWarningAbovePcAndNoTrackingWithAGuess) {
    for (const Solver& s : Solvers()) {
        Mode(false, 0);
        // Above pc a change of side (T across Tc) is stored silently.
        int phase = 0, crossed = -7;
        const double p = 1.3 * s.pc;
        s.v(p, s.Tc + 20.0, -9999999.0, &phase, &crossed);
        EXPECT_EQ(phase, 1) << s.name;
        EXPECT_EQ(crossed, 0) << s.name;
        s.v(p, s.Tc - 20.0, -9999999.0, &phase, &crossed);
        EXPECT_EQ(phase, 0) << s.name;
        EXPECT_EQ(zeltest::ErrText(), "") << s.name;
        // A positive guess: the phase flag is neither read nor written.
        phase = 0;
        const double vLiq = s.v(s.pBelow, s.tLiquid, -9999999.0, nullptr, nullptr);
        const double v = s.v(s.pBelow, s.tVapour, 1.02 * vLiq, &phase, &crossed);
        EXPECT_EQ(phase, 0) << s.name;
        EXPECT_EQ(crossed, 0) << s.name;
        EXPECT_EQ(zeltest::ErrText(), "") << s.name;
        EXPECT_NEAR(s.p(1.0 / v, s.tVapour), s.pBelow, 1e-9 * s.pBelow) << s.name;
    }
}

TEST_F(TpfSatSolvers, VolumeRoundTripsOnBothSidesOfTheDome) {
    Mode(false, 0);
    for (const Solver& s : Solvers()) {
        const double vL = s.v(s.pBelow, s.tLiquid, -9999999.0, nullptr, nullptr);
        const double vV = s.v(s.pBelow, s.tVapour, -9999999.0, nullptr, nullptr);
        EXPECT_NEAR(s.p(1.0 / vL, s.tLiquid), s.pBelow, 1e-9 * s.pBelow) << s.name;
        EXPECT_NEAR(s.p(1.0 / vV, s.tVapour), s.pBelow, 1e-9 * s.pBelow) << s.name;
        EXPECT_GT(1.0 / vL, 500.0) << s.name;
        EXPECT_LT(1.0 / vV, 100.0) << s.name;
        // Supercritical.
        const double v = s.v(1.3 * s.pc, s.Tc + 30.0, -9999999.0, nullptr, nullptr);
        EXPECT_NEAR(s.p(1.0 / v, s.Tc + 30.0), 1.3 * s.pc, 1e-9 * s.pc) << s.name;
    }
    // The older solvers agree with the tracked ones.
    int count = 0;
    EXPECT_NEAR(mbwrx_pt_to_v_(mbwr_, 1e6, 240.0, &count), mbwr_pt_to_v_(mbwr_, 1e6, 240.0, -1.0, nullptr, nullptr),
                1e-12);
    EXPECT_GE(count, 1);
    EXPECT_NEAR(helmholtz_pt_to_v_obs(helm_, 1e6, 340.0, &count),
                helmholtz_pt_to_v(helm_, 1e6, 340.0, -1.0, nullptr, nullptr), 1e-12);
    EXPECT_LE(count, 51);
}

// Ideal gas p = c rho: dp/dv = -c rho^2, d2p/dv2 = 2 c rho^3, so the
// correction vanishes and the relative step is p/(c rho) - 1.
TEST_F(TpfSatSolvers, DensityStepsAreLimitedAndDoNotEndTheIteration) {
    const double c = 1000.0;
    std::vector<double> seen;
    auto eval = [c, &seen](double rho, double* P, double* Pv, double* Pvv) {
        seen.push_back(rho);
        *P = c * rho;
        *Pv = -c * rho * rho;
        *Pvv = 2.0 * c * rho * rho * rho;
    };
    int count = 0;
    // Target 0.04 c: a step of -96 % becomes the factor 0.05.
    EXPECT_NEAR(TpfDensityIteration(eval, 0.04 * c, 1.0, &count), 0.04, 1e-15);
    EXPECT_DOUBLE_EQ(seen.at(1), 0.05);
    EXPECT_GT(count, 2);
    // Target 3 c: a step of +200 % becomes the factor 2.
    seen.clear();
    EXPECT_NEAR(TpfDensityIteration(eval, 3.0 * c, 1.0, &count), 3.0, 1e-14);
    EXPECT_DOUBLE_EQ(seen.at(1), 2.0);
    EXPECT_GT(count, 2);
}

TEST_F(TpfSatSolvers, TemperatureSolvers) {
    TPF_EOS_HELMHOLTZ* e = helm_->eos_helmholtz;
    // A Newton step is at most T/2: from 200 K to 400 K takes at least three.
    const double p = helmholtz_pressure_(e, 50.0, 400.0);
    int count = 0;
    EXPECT_NEAR(helmholtz_temperature(e, p, 50.0, 200.0, &count), 400.0, 1e-9);
    EXPECT_GE(count, 3);
    EXPECT_LE(count, 21);
    const double pm = mbwrx_pressure(&block_, 50.0, 400.0);
    EXPECT_NEAR(mbwrx_temperature(&block_, pm, 50.0, 200.0, &count), 400.0, 1e-9);
    EXPECT_GE(count, 3);
    // Inside the dome: the saturation temperature, count 0, whatever the start.
    double rhoV, rhoL, Ts;
    helmholtz_sat_from_p_opt(helm_, 1e6, &rhoV, &rhoL, &Ts);
    count = -1;
    EXPECT_EQ(helmholtz_prho_to_t_(helm_, 1e6, 300.0, 200.0, 1, &count), Ts);
    EXPECT_EQ(count, 0);
    double vV, vL;
    mbwrx_sat_from_p_opt(mbwr_, 1e6, &vV, &vL, &Ts);
    count = -1;
    EXPECT_EQ(mbwrx_prho_to_t(mbwr_, 1e6, 2.0 / (vV + vL), 200.0, 1, &count), Ts);
    EXPECT_EQ(count, 0);
    // Outside: back to the state the pressure came from.
    for (const auto& [rho, T] : {std::pair{1300.0, 280.0}, std::pair{20.0, 350.0}}) {
        const double ph = helmholtz_pressure_(e, rho, T);
        EXPECT_NEAR(helmholtz_prho_to_t_(helm_, ph, rho, 0.0, 0, &count), T, 1e-8) << rho;
    }
    for (const auto& [rho, T] : {std::pair{2000.0, 250.0}, std::pair{20.0, 350.0}}) {
        const double pb = mbwrx_pressure(&block_, rho, T);
        EXPECT_NEAR(mbwrx_prho_to_t(mbwr_, pb, rho, 0.0, 0, &count), T, 1e-8) << rho;
    }
}

TEST_F(TpfSatSolvers, PressureFromDensityAndTemperature) {
    const TPF_EOS_SAT_GLIDE* g = helm_->eos_helmholtz->glide;
    double psat = 0.0;
    // At or above the upper temperature: the equation's pressure, pc out.
    EXPECT_EQ(helmholtz_trho_to_p_(helm_, 300.0, g->t_branch_t, &psat),
              helmholtz_pressure_(helm_->eos_helmholtz, 300.0, g->t_branch_t));
    EXPECT_EQ(psat, g->t_branch_p);
    EXPECT_EQ(mbwrx_vt_to_p_(mbwr_, 1.0 / 300.0, 400.0, &psat), mbwrx_pressure(&block_, 300.0, 400.0));
    EXPECT_EQ(psat, mbwr_->sat->p_crit);
    // Inside the dome: a pure fluid's saturation pressure at T converged on
    // its equation (that of its saturation state at T, not the lookup's);
    // outside it the equation's pressure.
    const double p = helmholtz_trho_to_p_(helm_, 300.0, 300.0, &psat);
    EXPECT_EQ(p, psat);
    double rhoV, rhoL, pT;
    helmholtz_sat_from_t(helm_, 300.0, &rhoV, &rhoL, &pT);
    EXPECT_EQ(psat, pT);
    EXPECT_EQ(helmholtz_trho_to_p_(helm_, 1300.0, 280.0, &psat),
              helmholtz_pressure_(helm_->eos_helmholtz, 1300.0, 280.0));
    EXPECT_EQ(mbwrx_vt_to_p_(mbwr_, 1.0 / 500.0, 300.0, &psat), psat);
    EXPECT_NEAR(tpf_eos_sat_get_t_from_p(mbwr_->sat, psat), 300.0, 1e-10);
}

// ---- blend paths on the tabulated R410A curve ----

class TpfBlendPaths : public tpftest::TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        blend_ = tpftest::MakeTabulatedBlend();
        ASSERT_GE(blend_->eos_helmholtz->glide->t_liq_from_p, 0);
        g_ = blend_->eos_helmholtz->glide;
    }
    void TearDown() override {
        tpftest::FreeMedium(blend_);
        TpfTest::TearDown();
    }
    double H(double rho, double T) { return ideal_u0_(blend_, T) + helmholtz_h_(blend_->eos_helmholtz, rho, T); }
    TPF_MEDIA* blend_ = nullptr;
    TPF_EOS_SAT_GLIDE* g_ = nullptr;
};

TEST_F(TpfBlendPaths, SaturationAtPressureAndEnthalpy) {
    const double p = 1.5e6;
    const double Tbub = tpf_eos_sat_glide_get_tLiqK_from_p(g_, p), Tdew = tpf_eos_sat_glide_get_tVapK_from_p(g_, p);
    ASSERT_LT(Tbub, Tdew);  // the blend's glide
    const double hL = H(tpf_eos_sat_glide_get_rhoLiq_from_p(g_, p), Tbub);
    const double hV = H(tpf_eos_sat_glide_get_rhoVap_from_p(g_, p), Tdew);
    double rhoV, rhoL, T;
    for (const auto& [h, want] : {std::pair{hL, Tbub}, std::pair{hL - 5e3, Tbub}, std::pair{hV, Tdew},
                                  std::pair{hV + 5e3, Tdew}}) {
        helmholtz_sat_from_ph_opt(blend_, p, h, &rhoV, &rhoL, &T);
        EXPECT_EQ(T, want) << h;
        EXPECT_EQ(rhoL, tpf_eos_sat_glide_get_rhoLiq_from_t(g_, T));
        EXPECT_EQ(rhoV, tpf_eos_sat_glide_get_rhoVap_from_t(g_, T));
    }
    for (double f : {0.1, 0.5, 0.9}) {
        helmholtz_sat_from_ph_opt(blend_, p, hL + f * (hV - hL), &rhoV, &rhoL, &T);
        EXPECT_GE(T, Tbub) << f;
        EXPECT_LE(T, Tdew) << f;
        EXPECT_EQ(rhoL, tpf_eos_sat_glide_get_rhoLiq_from_t(g_, T));
    }
    // At or above the upper pressure: the p-branch upper temperature (not a
    // pressure), its density and -1.
    for (double pu : {g_->p_branch_p, 1.2 * g_->p_branch_p}) {
        helmholtz_sat_from_ph_opt(blend_, pu, hL, &rhoV, &rhoL, &T);
        EXPECT_EQ(T, g_->p_branch_t);
        EXPECT_EQ(rhoV, g_->p_branch_rho);
        EXPECT_EQ(rhoL, -1.0);
    }
}

TEST_F(TpfBlendPaths, TwoPhaseDerivatives) {
    // At a table row the line slope is the row's (pbub - pdew)/(rhoL - rhoV).
    const double* r = tpf_sat_table(25, false) + 5 * 40;
    const double rho = 300.0, aPv = (r[1] - r[2]) / (r[3] - r[4]);
    EXPECT_NEAR(helmholtz_sat_dpdv(blend_, rho, r[0]), -rho * rho * aPv, 1e-9 * rho * rho * std::fabs(aPv));
    EXPECT_EQ(helmholtz_sat_dpdv(blend_, rho, g_->t_branch_t), 0.0);
    TPF_MEDIA* pure = tpftest::MakeHelmholtzMedium(kR134a, 3, true);
    EXPECT_EQ(helmholtz_sat_dpdv(pure, rho, 300.0), 0.0);
    // du/dT at fixed density: central differences of the two-phase residual
    // energy u = uL + x (uV - uL) over the saturated states of the
    // unrefined saturation at (T, rho).  A pure fluid's states follow its T
    // splines exactly (1e-6); a blend's sit at the pressure of its two-phase
    // line while the formula takes the slopes of the T-driven branches, which
    // leaves a difference of a few 1e-3 (0.3 % at 320 K on this curve).
    for (TPF_MEDIA* m : {pure, blend_}) {
        auto u = [m, rho](double T) {
            double rV, rL, p;
            helmholtz_sat_from_trho_opt(m, T, rho, &rV, &rL, &p);
            const double x = rV * (rL - rho) / (rho * (rL - rV));
            const double uL = helmholtz_u_(m->eos_helmholtz, rL, T), uV = helmholtz_u_(m->eos_helmholtz, rV, T);
            return uL + x * (uV - uL);
        };
        const double tol = m == pure ? 1e-6 : 5e-3;
        for (double T : {270.0, 300.0, 320.0}) {
            const double h = 1e-3, want = (u(T + h) - u(T - h)) / (2 * h);
            EXPECT_NEAR(helmholtz_sat_dudt(m, rho, T), want, tol * std::fabs(want)) << T << (m == pure ? " pure" : " blend");
        }
    }
    tpftest::FreeMedium(pure);
}

// Between the bubble and dew pressures the glide's two-phase line is no
// state of the blend's equation: the volume is its stable density at
// (p, T), and the phase flag stays.
TEST_F(TpfBlendPaths, VolumeInsideTheGlideIsAStableStateOfTheEquation) {
    const double T = 290.0;
    const double pV = tpf_eos_sat_glide_get_pVapA_from_t(g_, T), pL = tpf_eos_sat_glide_get_pLiqA_from_t(g_, T);
    ASSERT_LT(pV, pL);
    const double p = 0.5 * (pV + pL);
    sys_->firstCall = 0;
    int phase = 0, crossed = -7;
    const double v = helmholtz_pt_to_v(blend_, p, T, -9999999.0, &phase, &crossed);
    EXPECT_NE(v, tpf_eos_sat_glide_get_aPv_from_t(g_, T) / (p - tpf_eos_sat_glide_get_bPv_from_t(g_, T)));
    EXPECT_NEAR(helmholtz_pressure_(blend_->eos_helmholtz, 1.0 / v, T), p, 1e-9 * p);
    EXPECT_LT(helmholtz_dpdv_(blend_->eos_helmholtz, 1.0 / v, T), 0.0);
    EXPECT_EQ(phase, 0);
    EXPECT_EQ(crossed, 0);
}

}  // namespace

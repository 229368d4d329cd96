// Saturation curve construction per equation-of-state kind: the refined
// critical point, the accepted points as coexistence states, the lookups
// against independently solved and published saturation states, the
// refined saturation states at T, the tabulated blend curve, and the end of
// the run when a curve has fewer than two points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/twophase/tpf_sat_fixture.h"
#include "twophase/tpf_eos_helm_inverse.h"
#include "twophase/tpf_eos_helm_sat.h"
#include "twophase/tpf_eos_mbwr_sat.h"

namespace {

using tpftest::FreePengRobinson;
using tpftest::kR134a;

class TpfSatCurve : public tpftest::TpfTest {};

// Maxwell states of the Peng-Robinson row: mpmath (tools/twophase/pr_maxwell.py).
struct State {
    double T, psat, rhoL, rhoV;
};
const State kPrMaxwell[] = {
    {273.15, 291787.49684623835669, 1291.9233968049929229, 14.165523830589175942},
    {300.0, 701643.35955512101258, 1181.4002961998410971, 33.540097527365671065},
    {350.0, 2476276.4276485520483, 861.31655189958913421, 140.48776923273696106},
};

// Points of a curve: at most 400, the critical point first, then strictly
// falling temperatures with the liquid denser and the vapour lighter at
// each step; each point solves equal pressure and equal area to 1e-6
// (relative; Newton stops at steps below 1e-9 or 1e-7 and converges
// quadratically).  The liquid's pressure is checked to liquidTol.
template <class P, class I>
void ExpectCoexistenceCurve(const TpfSatCurvePoints& c, double Tc, P pressure, I intpdv, double liquidTol) {
    ASSERT_GE(c.size(), 2);
    EXPECT_LE(c.size(), 400);
    EXPECT_EQ(c.T[0], Tc);
    EXPECT_EQ(c.rhoLiq[0], c.rhoVap[0]);
    for (int i = 1; i < c.size(); ++i) {
        const size_t k = static_cast<size_t>(i);
        EXPECT_LT(c.T[k], c.T[k - 1]);
        EXPECT_GT(c.rhoLiq[k], c.rhoLiq[k - 1]);
        EXPECT_LT(c.rhoVap[k], c.rhoVap[k - 1]);
        const double T = c.T[k], p = c.p[k];
        EXPECT_NEAR(pressure(c.rhoVap[k], T), p, 1e-6 * p) << T;
        EXPECT_NEAR(pressure(c.rhoLiq[k], T), p, liquidTol * p) << T;
        const double area = intpdv(c.rhoVap[k], T) - intpdv(c.rhoLiq[k], T);
        EXPECT_NEAR(area, p * (1.0 / c.rhoVap[k] - 1.0 / c.rhoLiq[k]), 1e-6 * std::fabs(area)) << T;
    }
}

TEST_F(TpfSatCurve, PengRobinsonCriticalPointAndCurve) {
    double tMin;
    TPF_EOS_PR* eos = tpftest::MakePengRobinson(false, &tMin);
    const TpfSatCurvePoints c = tpf_peng_robinson_saturation_points(eos, tMin);
    // mpmath solution of dp/dv = d2p/dv2 = 0 with the row's constants.
    EXPECT_NEAR(eos->sat->t_crit, 374.2018, 1e-5 * 374.2018);
    EXPECT_NEAR(eos->sat->rho_crit, 434.925, 1e-5 * 434.925);
    EXPECT_NEAR(eos->sat->p_crit, 4.058986e6, 1e-5 * 4.058986e6);
    EXPECT_EQ(eos->sat->p_crit, peng_robinson_pressure(eos->data, eos->sat->rho_crit, eos->sat->t_crit));
    const TPF_EOS_PR_DATA* d = eos->data;
    ExpectCoexistenceCurve(
        c, eos->sat->t_crit, [d](double rho, double T) { return peng_robinson_pressure(d, rho, T); },
        [d](double rho, double T) { return peng_robinson_intpdv(d, rho, T); },
        // The liquid density is the closed-form cubic root at p, whose
        // rounding the stiff liquid branch turns into pressure errors that
        // grow at low temperature (0.7 % at 171 K, where p is 0.5 kPa).
        1e-2);
    FreePengRobinson(eos);
}

TEST_F(TpfSatCurve, PengRobinsonLookupsAndRefinedStatesMatchMaxwellStates) {
    double tMin;
    TPF_EOS_PR* eos = tpftest::MakePengRobinson(true, &tMin);
    for (const State& s : kPrMaxwell) {
        EXPECT_NEAR(tpf_eos_sat_get_p_from_t(eos->sat, s.T), s.psat, 1e-4 * s.psat) << s.T;
        EXPECT_NEAR(tpf_eos_sat_get_rhoLiq_from_t(eos->sat, s.T), s.rhoL, 1e-4 * s.rhoL) << s.T;
        EXPECT_NEAR(tpf_eos_sat_get_rhoVap_from_t(eos->sat, s.T), s.rhoV, 1e-4 * s.rhoV) << s.T;
        EXPECT_NEAR(tpf_eos_sat_get_t_from_p(eos->sat, s.psat), s.T, 1e-4 * s.T) << s.T;
        double vV, vL, p;
        peng_robinson_sat_from_t(eos, s.T, &vV, &vL, &p);
        EXPECT_NEAR(p, s.psat, 1e-6 * s.psat) << s.T;
        EXPECT_NEAR(1.0 / vL, s.rhoL, 1e-6 * s.rhoL) << s.T;
        EXPECT_NEAR(1.0 / vV, s.rhoV, 1e-6 * s.rhoV) << s.T;
    }
    FreePengRobinson(eos);
}

TEST_F(TpfSatCurve, HelmholtzR134aCurveAndPublishedSaturationStates) {
    TPF_MEDIA* m = tpftest::MakeHelmholtzMedium(kR134a, 3, false);
    TPF_EOS_HELMHOLTZ* e = m->eos_helmholtz;
    const TpfSatCurvePoints c = tpf_helmholtz_saturation_points(e, m->acentric_factor, m->t_min);
    // Tillner-Roth & Baehr (1994): critical point 374.18 K, 4.05629 MPa.
    EXPECT_NEAR(e->glide->t_crit, 374.18, 0.05);
    EXPECT_NEAR(e->glide->p_crit, 4.05629e6, 1e-3 * 4.05629e6);
    EXPECT_EQ(e->glide->t_branch_t, e->glide->t_crit);
    EXPECT_EQ(e->glide->p_branch_p, e->glide->p_crit);
    ExpectCoexistenceCurve(
        c, e->glide->t_crit, [e](double rho, double T) { return helmholtz_pressure_(e, rho, T); },
        [e](double rho, double T) { return helmholtz_intpdv_(e, rho, T); }, 1e-6);
    tpftest::FreeMedium(m);

    m = tpftest::MakeHelmholtzMedium(kR134a, 3, true);
    // Tillner-Roth & Baehr (1994), saturation table: 273.15 K, 292.80 kPa,
    // 1294.8 and 14.43 kg/m3; normal boiling point 247.08 K.
    double rhoV, rhoL, p, T;
    helmholtz_sat_from_t(m, 273.15, &rhoV, &rhoL, &p);
    EXPECT_NEAR(p, 292.80e3, 5e-4 * 292.80e3);
    EXPECT_NEAR(rhoL, 1294.8, 5e-4 * 1294.8);
    EXPECT_NEAR(rhoV, 14.43, 5e-4 * 14.43);
    helmholtz_sat_from_p_opt(m, 101325.0, &rhoV, &rhoL, &T);
    EXPECT_NEAR(T, 247.08, 0.02);
    tpftest::FreeMedium(m);
}

TEST_F(TpfSatCurve, KindsAgreeOnSaturationPressureAndLiquidDensity) {
    // R134A: code 3 (Helmholtz) against code 5 (Peng-Robinson).  Codes 1,
    // 19634 and 35794 have no transcribed coefficient set.
    TPF_MEDIA* m = tpftest::MakeHelmholtzMedium(kR134a, 3, true);
    double tMin;
    TPF_EOS_PR* pr = tpftest::MakePengRobinson(true, &tMin);
    // Up to 300 K: nearer the critical point the cubic's liquid density
    // departs further (3.5 % at 330 K).
    for (double T : {230.0, 250.0, 273.15, 300.0}) {
        double rhoV, rhoL, pH, vV, vL, pP;
        helmholtz_sat_from_t(m, T, &rhoV, &rhoL, &pH);
        peng_robinson_sat_from_t(pr, T, &vV, &vL, &pP);
        EXPECT_NEAR(pP, pH, 0.03 * pH) << T;
        // Liquid density at (p, T) on the liquid side.
        const double p = 0.5 * pH + 0.5 * 6e6;
        const double dH = 1.0 / helmholtz_pt_to_v_obs(m, p, T, nullptr);
        const double dP = 1.0 / OBS_peng_robinson_pt_to_v(pr, p, T, nullptr);
        EXPECT_NEAR(dP, dH, 0.03 * dH) << T;
    }
    FreePengRobinson(pr);
    tpftest::FreeMedium(m);
}

}  // namespace

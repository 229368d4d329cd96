// Saturation curve construction per equation-of-state kind: the refined
// critical point, the accepted points as coexistence states, the lookups
// against independently solved and published saturation states, the
// refined saturation states at T, the tabulated blend curve, and the end of
// the run when a curve has fewer than two points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "tests/twophase/tpf_sat_objects.h"
#include "twophase/tpf_eos_helm_inverse.h"
#include "twophase/tpf_eos_helm_sat.h"
#include "twophase/tpf_eos_mbwr_sat.h"
#include "twophase/tpf_utils.h"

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

namespace {

// Coexistence states of the synthetic MBWR record: mpmath
// (tools/twophase/mbwr_synthetic_sat.py).
const State kMbwrStates[] = {
    {250.0, 580919.82245639319866, 1892.2320786914706154, 30.962246701012021327},
    {300.0, 1997733.8615799417066, 1463.0106100342730941, 102.41998361804419637},
    {350.0, 4614098.0537365378741, 1013.2772122649884598, 270.79680707096387703},
};

// A lookup whose splines pass through the critical point and the given
// states (the spline value at a knot is the knot's value).
void FillLookup(TPF_EOS_SAT* s, std::vector<State> states) {
    std::sort(states.begin(), states.end(), [](const State& a, const State& b) { return a.T > b.T; });
    std::vector<double> T{tpftest::kMbwrTc}, p{tpftest::kMbwrPc}, rl{tpftest::kMbwrRhoc}, rv{tpftest::kMbwrRhoc};
    for (const State& st : states) {
        T.push_back(st.T);
        p.push_back(st.psat);
        rl.push_back(st.rhoL);
        rv.push_back(st.rhoV);
    }
    const int n = static_cast<int>(T.size());
    s->t_crit = tpftest::kMbwrTc;
    s->p_crit = tpftest::kMbwrPc;
    s->rho_crit = tpftest::kMbwrRhoc;
    s->t_from_p = zel_init_Akima_cubic_spline(n, p.data(), T.data(), "t");
    s->p_from_t = zel_init_Akima_cubic_spline(n, T.data(), p.data(), "p");
    s->rho_liq_from_p = zel_init_Akima_cubic_spline(n, p.data(), rl.data(), "rl");
    s->rho_vap_from_p = zel_init_Akima_cubic_spline(n, p.data(), rv.data(), "rv");
    s->rho_liq_from_t = zel_init_Akima_cubic_spline(n, T.data(), rl.data(), "rlt");
    s->rho_vap_from_t = zel_init_Akima_cubic_spline(n, T.data(), rv.data(), "rvt");
}

TEST_F(TpfSatCurve, MbwrCriticalPointAndCurve) {
    TPF_EOS_MBWR_DATA block;
    TPF_EOS_MBWR* eos = tpftest::MakeMbwr(&block, false);
    const TpfSatCurvePoints c = tpf_mbwr_saturation_points(eos, 0.3, 200.0);
    EXPECT_NEAR(eos->sat->t_crit, tpftest::kMbwrTc, 1e-6 * tpftest::kMbwrTc);
    EXPECT_NEAR(eos->sat->rho_crit, tpftest::kMbwrRhoc, 1e-5 * tpftest::kMbwrRhoc);
    EXPECT_NEAR(eos->sat->p_crit, tpftest::kMbwrPc, 1e-6 * tpftest::kMbwrPc);
    ExpectCoexistenceCurve(
        c, eos->sat->t_crit, [&block](double rho, double T) { return mbwrx_pressure(&block, rho, T); },
        [&block](double rho, double T) { return mbwrx_intpdv(&block, rho, T); }, 1e-6);
    EXPECT_LT(c.T.back(), 201.0);  // continuation carries the curve down to tMin
    tpftest::FreeMbwr(eos);
}

TEST_F(TpfSatCurve, MbwrRefinementIsAFixedPointAndConvergesQuadratically) {
    TPF_EOS_MBWR_DATA block;
    TPF_EOS_MBWR* eos = tpftest::MakeMbwr(&block, false);
    FillLookup(eos->sat, {std::begin(kMbwrStates), std::end(kMbwrStates)});
    for (const State& s : kMbwrStates) {
        double vV, vL, p;
        mbwrx_sat_from_t(eos, s.T, &vV, &vL, &p);
        EXPECT_NEAR(1.0 / vL, s.rhoL, 1e-10 * s.rhoL) << s.T;
        EXPECT_NEAR(1.0 / vV, s.rhoV, 1e-10 * s.rhoV) << s.T;
        EXPECT_NEAR(p, s.psat, 1e-9 * s.psat) << s.T;
    }
    // Perturbed volumes at 300 K, each refinement fed back into the lookup.
    State cur = kMbwrStates[1];
    cur.rhoL *= 1.002;
    cur.rhoV *= 0.99;
    double err = std::fabs(cur.rhoV / kMbwrStates[1].rhoV - 1.0);
    for (int k = 0; k < 3 && err > 1e-12; ++k) {
        FillLookup(eos->sat, {kMbwrStates[0], cur, kMbwrStates[2]});
        double vV, vL, p;
        mbwrx_sat_from_t(eos, cur.T, &vV, &vL, &p);
        cur.rhoL = 1.0 / vL;
        cur.rhoV = 1.0 / vV;
        const double next = std::max(std::fabs(cur.rhoV / kMbwrStates[1].rhoV - 1.0),
                                     std::fabs(cur.rhoL / kMbwrStates[1].rhoL - 1.0));
        EXPECT_LT(next, 50.0 * err * err) << k;
        err = next;
    }
    EXPECT_LT(err, 1e-9);
    tpftest::FreeMbwr(eos);
}

TEST_F(TpfSatCurve, MbwrRefinedStatesNearTheCriticalPoint) {
    TPF_EOS_MBWR_DATA block;
    TPF_EOS_MBWR* eos = tpftest::MakeMbwr(&block, true);
    const TPF_EOS_SAT* s = eos->sat;
    // At Tc the spline densities coincide: the spline values come back.
    double vV, vL, p;
    mbwrx_sat_from_t(eos, s->t_crit, &vV, &vL, &p);
    EXPECT_EQ(vV, 1.0 / s->rho_crit);
    EXPECT_EQ(vL, 1.0 / s->rho_crit);
    EXPECT_EQ(p, s->p_crit);
    for (double dT : {1e-6, 1e-3, 0.1, 1.0, 5.0}) {
        mbwrx_sat_from_t(eos, s->t_crit - dT, &vV, &vL, &p);
        EXPECT_LE(p, s->p_crit) << dT;
        EXPECT_GT(p, 0.0) << dT;
    }
    tpftest::FreeMbwr(eos);
}

// At exactly Tc the refined states would divide by vV - vL = 0: the
// critical state comes back, the quality telling the side of vc.
TEST_F(TpfSatCurve, RefinedStatesAtTheCriticalTemperatureAreTheCriticalState) {
    TPF_EOS_MBWR_DATA block;
    TPF_EOS_MBWR* mbwr = tpftest::MakeMbwr(&block, true);
    double tMin;
    TPF_EOS_PR* pr = tpftest::MakePengRobinson(true, &tMin);
    struct Case {
        const TPF_EOS_SAT* s;
        std::function<void(double, double, double*, double*, double*, double*)> f;
    };
    const Case cases[] = {
        {mbwr->sat, [mbwr](double T, double v, double* a, double* b, double* c, double* d) {
             mbwrx_sat_from_tv(mbwr, T, v, a, b, c, d);
         }},
        {pr->sat, [pr](double T, double v, double* a, double* b, double* c, double* d) {
             peng_robinson_sat_from_tv(pr, T, v, a, b, c, d);
         }},
    };
    for (const Case& c : cases) {
        const double vc = 1.0 / c.s->rho_crit;
        for (const auto& [v, quality] : {std::pair{2.0 * vc, 1.0}, std::pair{0.5 * vc, 0.0}}) {
            double vV, vL, p, x = -5.0;
            c.f(c.s->t_crit, v, &vV, &vL, &p, &x);
            EXPECT_EQ(p, c.s->p_crit);
            EXPECT_EQ(vV, vc);
            EXPECT_EQ(vL, -1.0);
            EXPECT_EQ(x, quality);
        }
    }
    TPF_MEDIA* m = tpftest::MakeHelmholtzMedium(kR134a, 3, true);
    const TPF_EOS_SAT_GLIDE* g = m->eos_helmholtz->glide;
    double rhoV, rhoL, p;
    helmholtz_sat_from_trho(m, g->t_branch_t, 300.0, &rhoV, &rhoL, &p);
    EXPECT_EQ(p, g->t_branch_p);
    EXPECT_EQ(rhoV, g->t_branch_rho);
    EXPECT_EQ(rhoL, -1.0);
    tpftest::FreeMedium(m);
    FreePengRobinson(pr);
    tpftest::FreeMbwr(mbwr);
}

// Each pseudo-pure blend's tables: the critical point of the blend table in
// front, then every row on the splines; the first temperature row holds the
// published bubble pressure at 200 K (fluid-data `STATES.sat_min_liquid`),
// and the dew pressure lies below it (the blend's glide).
TEST_F(TpfSatCurve, TabulatedBlendCurvesPassThroughEveryRow) {
    struct Blend {
        int index, tRows, pRows;
        double Tc, pc, rhoc, bubble200;
    } blends[] = {
        {23, 47, 56, 345.27, 3734800.0, 482.162772, 22649.187475165232},
        {24, 81, 142, 359.345, 4631703.05354, 453.430936, 19158.054515449792},
        {25, 61, 488, 344.494, 4901200.0, 459.0300696, 29160.33537476026},
        {26, 61, 61, 343.765, 3704900.0, 490.7370688, 23232.992819809653},
    };
    for (const Blend& b : blends) {
        SCOPED_TRACE(b.index);
        ASSERT_EQ(tpf_sat_table_rows(b.index, false), b.tRows);
        ASSERT_EQ(tpf_sat_table_rows(b.index, true), b.pRows);
        TPF_EOS_SAT_GLIDE* g = tpf_create_TPF_EOS_SAT_GLIDE_instance();
        ASSERT_EQ(helmholtz_pseudo_create_sat_data(b.index, g), 0);
        EXPECT_EQ(g->t_branch_t, b.Tc);
        EXPECT_EQ(g->t_branch_p, b.pc);
        EXPECT_EQ(g->p_branch_rho, b.rhoc);
        EXPECT_DOUBLE_EQ(glide_get_pLiqA_from_t(g, b.Tc), b.pc);
        EXPECT_DOUBLE_EQ(glide_get_tLiqK_from_p(g, b.pc), b.Tc);
        for (int i = 0; i < b.tRows; ++i) {
            const double* r = tpf_sat_table(b.index, false) + 5 * i;
            EXPECT_NEAR(glide_get_pLiqA_from_t(g, r[0]), r[1], 1e-9 * r[1]);
            EXPECT_NEAR(glide_get_pVapA_from_t(g, r[0]), r[2], 1e-9 * r[2]);
            EXPECT_NEAR(glide_get_rhoLiq_from_t(g, r[0]), r[3], 1e-9 * r[3]);
            EXPECT_NEAR(glide_get_rhoVap_from_t(g, r[0]), r[4], 1e-9 * r[4]);
        }
        for (int i = 0; i < b.pRows; ++i) {
            const double* r = tpf_sat_table(b.index, true) + 5 * i;
            EXPECT_NEAR(glide_get_tLiqK_from_p(g, r[0]), r[1], 1e-9 * r[1]);
            EXPECT_NEAR(glide_get_tVapK_from_p(g, r[0]), r[2], 1e-9 * r[2]);
            EXPECT_NEAR(glide_get_rhoLiq_from_p(g, r[0]), r[3], 1e-9 * r[3]);
            EXPECT_NEAR(glide_get_rhoVap_from_p(g, r[0]), r[4], 1e-9 * r[4]);
        }
        const double* first = tpf_sat_table(b.index, false);
        EXPECT_EQ(first[0], 200.0);
        EXPECT_NEAR(first[1], b.bubble200, 1e-9 * b.bubble200);
        EXPECT_LT(first[2], first[1]);
        std::free(g);
    }
}

TEST_F(TpfSatCurve, BlendIndexWithoutTablesIsRefused) {
    TPF_EOS_SAT_GLIDE* g = tpf_create_TPF_EOS_SAT_GLIDE_instance();
    for (int index : {39, 12, -1}) {
        zeltest::ClearText();
        EXPECT_EQ(helmholtz_pseudo_create_sat_data(index, g), 2) << index;
        EXPECT_EQ(zeltest::ErrText(),
                  "\nNo tabulated saturation data for fluid database index " + std::to_string(index) + "!");
    }
    EXPECT_EQ(g->t_liq_from_p, -1);
    std::free(g);
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A lowest temperature above the critical one leaves the critical point as
// the only point: each builder ends the run with status 1 after its message
// (the spline service has printed why it refused the spline).
TEST_F(TpfSatCurve, CurveWithFewerThanTwoPointsEndsTheRun) {
    double tMin;
    TPF_EOS_PR* pr = tpftest::MakePengRobinson(false, &tMin);
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([pr] { peng_robinson_create_saturation(pr, 500.0); }), 1);
    EXPECT_TRUE(EndsWith(zeltest::ErrText(), "\nA problem occurred when creating saturation data for eosPR!"));
    FreePengRobinson(pr);

    TPF_EOS_MBWR_DATA block;
    TPF_EOS_MBWR* mbwr = tpftest::MakeMbwr(&block, false);
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([mbwr] { mbwr_create_saturation_data(mbwr, 0.3, 500.0); }), 1);
    EXPECT_TRUE(EndsWith(zeltest::ErrText(), "\nA problem occurred when creating saturation data for eosMBWR!"));
    tpftest::FreeMbwr(mbwr);

    TPF_MEDIA* m = tpftest::MakeHelmholtzMedium(kR134a, 3, false);
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([m] { helmholtz_create_saturation_data(m->eos_helmholtz, 0.3, 500.0); }), 1);
    EXPECT_NE(zeltest::ErrText().find("\nError when building '(liquid) pSatA=f(tSatK)' cubic spline!\n"),
              std::string::npos);
    tpftest::FreeMedium(m);
}

}  // namespace

namespace {

TEST_F(TpfSatCurve, HelmholtzStatesAtAndAboveTheUpperEnds) {
    TPF_MEDIA* m = tpftest::MakeHelmholtzMedium(kR134a, 3, true);
    const TPF_EOS_SAT_GLIDE* g = m->eos_helmholtz->glide;
    double rhoV, rhoL, x;
    // At exactly the upper temperature both densities are the upper one.
    helmholtz_sat_from_tx_opt(m, g->t_branch_t, 0.3, &rhoV, &rhoL, &x);
    EXPECT_EQ(x, g->t_branch_p);
    EXPECT_EQ(rhoV, g->t_branch_rho);
    EXPECT_EQ(rhoL, g->t_branch_rho);
    // Above it, and at or above the upper pressure: the upper values and -1.
    using Fn = std::function<void(double*, double*, double*)>;
    const std::pair<Fn, double> above[] = {
        {[m, g](double* a, double* b, double* c) { helmholtz_sat_from_tx_opt(m, g->t_branch_t + 1.0, 0.3, a, b, c); },
         g->t_branch_p},
        {[m, g](double* a, double* b, double* c) { helmholtz_sat_from_t(m, g->t_branch_t + 1.0, a, b, c); },
         g->t_branch_p},
        {[m, g](double* a, double* b, double* c) { helmholtz_sat_from_p_opt(m, g->p_branch_p, a, b, c); },
         g->p_branch_t},
        {[m, g](double* a, double* b, double* c) { helmholtz_sat_from_px_opt(m, g->p_branch_p, 0.5, a, b, c); },
         g->p_branch_t},
    };
    for (const auto& [f, upper] : above) {
        f(&rhoV, &rhoL, &x);
        EXPECT_EQ(x, upper);
        EXPECT_EQ(rhoV, g->t_branch_rho);
        EXPECT_EQ(rhoL, -1.0);
    }
    tpftest::FreeMedium(m);
}

}  // namespace

namespace {

// A trial pressure that is not positive has no cubic: its residual is not a
// number and status 0, which ends that solve unconverged.
TEST_F(TpfSatCurve, PengRobinsonTrialPressureNotPositiveFailsTheSolve) {
    double tMin;
    TPF_EOS_PR* eos = tpftest::MakePengRobinson(false, &tMin);
    TpfSatWork w{eos->data, nullptr, nullptr, nullptr,
                 [](void* d, double rho, double T) {
                     return peng_robinson_intpdv(static_cast<const TPF_EOS_PR_DATA*>(d), rho, T);
                 },
                 300.0, 0.0, 0.0, 0.0, eos};
    for (double p : {0.0, -1e5}) {
        double x = p, f = 0.0;
        int n = 1, status = 1;
        userfct_find_sat_pr(&x, &n, &w, &f, &status);
        EXPECT_TRUE(std::isnan(f));
        EXPECT_EQ(status, 0);
    }
    // The point assessment rejects what did not converge or does not move
    // outwards from the previous point, or has no positive pressure.
    struct Row {
        double r1, r2;
        int converged;
        double p;
        int accepted;
    };
    const Row rows[] = {{10.0, 1200.0, 1, 1e5, 1}, {1200.0, 10.0, 1, 1e5, 1}, {10.0, 1200.0, 0, 1e5, 0},
                        {10.0, 1000.0, 1, 1e5, 0}, {30.0, 1200.0, 1, 1e5, 0}, {10.0, 1200.0, 1, 0.0, 0}};
    for (const Row& r : rows) {
        int converged = r.converged;
        double rv, rl;
        assess_find_sat_data(r.r1, r.r2, &converged, 20.0, 1100.0, r.p, &rv, &rl);
        EXPECT_EQ(converged, r.accepted) << r.r1 << " " << r.r2 << " " << r.p;
        EXPECT_EQ(rv, std::min(r.r1, r.r2));
        EXPECT_EQ(rl, std::max(r.r1, r.r2));
    }
    FreePengRobinson(eos);
}

}  // namespace

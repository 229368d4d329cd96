// Saturation states of the pure fluids on Helmholtz equations, converged on
// their equations: at given temperature over each medium's whole curve
// (equal pressure and equal Gibbs energy), and at given pressure through the saturation and flash
// entries near the triple point, where the curve's splines span many decades
// of pressure.  Reference states of the published equations near the triple
// point: sat_low_pressure_expected.h, written by
// tools/twophase/sat_low_pressure.py.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/discontinuity.h"
#include "tests/twophase/sat_low_pressure_expected.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

namespace {

class TpfSatConverged : public tpftest::TpfTest {
protected:
    static TPF_MEDIA* Of(int f) { return tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f); }
    static double Rel(double a, double b) { return std::fabs(a / b - 1.0); }
    // Every database entry on a Helmholtz code that initialises as a pure
    // fluid: its fluid numbers (refused entries are the refusal tests'
    // business).
    static std::vector<int> HelmholtzMedia() {
        std::vector<int> media;
        for (int index = 0; index < 49; ++index) {
            for (int code : {3, 19634, 35794, 44257, 59736, 77777}) {
                if (!info_extract_eos_data(index, code)) continue;
                const int one[1] = {index};
                const double w[1] = {1.0};
                int number = 0;
                if (tpfzel_create_and_init_media(index, code, 1, one, w, 1, 1, &number) != 0) continue;
                const int f = tpf_get_system_()->n_media;
                if (Of(f)->eos_kind == 3 && Of(f)->n_constituents < 2) media.push_back(f);
            }
        }
        zeltest::ClearText();
        return media;
    }
    // Every database entry on the Peng-Robinson code that initialises.
    static std::vector<int> PengRobinsonMedia() {
        std::vector<int> media;
        for (int index = 0; index < 49; ++index) {
            if (!info_extract_eos_data(index, 5)) continue;
            const int one[1] = {index};
            const double w[1] = {1.0};
            int number = 0;
            if (tpfzel_create_and_init_media(index, 5, 1, one, w, 1, 1, &number) != 0) continue;
            const int f = tpf_get_system_()->n_media;
            if (Of(f)->eos_kind == 5) media.push_back(f);
        }
        zeltest::ClearText();
        return media;
    }
    static int Init(int index, int code) {
        const int f = InitPure(index, code);
        zeltest::ClearText();
        return f;
    }
    // A fresh start of a flash, as on the first evaluation.
    void FirstEvaluation() {
        sys_->firstCall = 1;
        int32_t flag = 0;
        disini_(&flag);
    }
};

// The worst departure of a saturation state at T from the two conditions,
// judged with the medium's equation: the vapour's pressure against psat, the
// liquid's pressure against psat as a relative density error (its pressure
// difference over its bulk modulus: near the triple point the liquid cannot
// resolve a pressure of a few pascal), and the difference of the Gibbs
// energies, R T ln(rho) + a_res + p/rho at one temperature, over R T.  (The
// ideal-gas entropy of the form-2 sets carries its ln(rho) with a factor
// 1.00000457, so the property entries' g = h - T s does not serve here.)
struct Departure {
    double pressure = 0.0, liquid = 0.0, gibbs = 0.0;
    double pressureT = 0.0, liquidT = 0.0, gibbsT = 0.0;
    void Add(TPF_MEDIA* m, int f, double T) {
        double rhoV, rhoL, p;
        tpf_sat3_t_(&T, &rhoV, &rhoL, &p, &f);
        TPF_EOS_HELMHOLTZ* e = m->eos_helmholtz;
        const double RT = m->specific_gas_constant * T;
        const double pV = helmholtz_pressure_(e, rhoV, T), pL = helmholtz_pressure_(e, rhoL, T);
        const double eP = std::fabs(pV / p - 1.0);
        const double eL = std::fabs(pL - p) / (-helmholtz_dpdv_(e, rhoL, T) / rhoL);
        const double gV = RT * std::log(rhoV) + helmholtz_f_(e, rhoV, T) + pV / rhoV;
        const double gL = RT * std::log(rhoL) + helmholtz_f_(e, rhoL, T) + pL / rhoL;
        const double eG = std::fabs(gV - gL) / RT;
        if (!(eP <= pressure)) pressure = eP, pressureT = T;
        if (!(eL <= liquid)) liquid = eL, liquidT = T;
        if (!(eG <= gibbs)) gibbs = eG, gibbsT = T;
    }
};

// Mended: where Newton's steps stayed at the rounding of the residuals
// (R22 below 181 K: +2.8e-12, -3.9e-12, ...) the iteration never met its
// step test of 1e-12 and the curve's spline values stood, with no mark:
// R22 at 117.73 K gave psat 7.4e-4 high and its states departed from equal
// Gibbs energy by up to 4e-4 R T.  Every Helmholtz medium, 2000
// temperatures from its lowest valid one to 0.995 Tc: the vapour's pressure
// is psat, the liquid's density is right to 1e-10 and the Gibbs energies
// agree to 1e-10 R T; nothing fell back on the lookup.
TEST_F(TpfSatConverged, EveryHelmholtzMediumIsSelfConsistentFromItsLowestTemperatureTo0995Tc) {
    const std::vector<int> media = HelmholtzMedia();
    EXPECT_GE(media.size(), 40u);
    constexpr int kCount = 2000;
    for (int f : media) {
        TPF_MEDIA* m = Of(f);
        SCOPED_TRACE(m->name);
        double pc, vc, Tc;
        tpf_crit_(&pc, &vc, &Tc, &f);
        const double Tlo = m->t_min, Thi = 0.995 * Tc;
        Departure d;
        for (int i = 0; i < kCount; ++i) d.Add(m, f, Tlo + (Thi - Tlo) * i / (kCount - 1));
        if (std::string(m->name) == "R22") d.Add(m, f, 117.73);
        EXPECT_LE(d.pressure, 1e-12) << "at " << d.pressureT << " K";
        EXPECT_LE(d.liquid, 1e-10) << "at " << d.liquidT << " K";
        EXPECT_LE(d.gibbs, 1e-10) << "at " << d.gibbsT << " K";
        EXPECT_EQ(m->eos_helmholtz->sat_unconverged, 0);
    }
    EXPECT_EQ(zeltest::ErrText(), "");
}

// Mended: the state at given pressure of the Peng-Robinson media was the
// saturation lookup's (ethanol at 160 K came back 9 mK off), and that of the
// Helmholtz media a Newton iteration on the equation costing 6 to 20 times
// the lookup; both now read a curve built from converged states when the
// medium is initialised.  Every pure medium on a Helmholtz or Peng-Robinson
// equation, 2000 temperatures from its lowest valid one to 0.995 Tc: the
// temperature at the saturation pressure of T is T within 1e-9 K, and the
// saturated densities there are those at T within 1e-10.
TEST_F(TpfSatConverged, EveryPureMediumGivesItsTemperatureBackFromItsSaturationPressure) {
    std::vector<int> media = HelmholtzMedia();
    const std::vector<int> cubic = PengRobinsonMedia();
    EXPECT_GE(cubic.size(), 8u);
    media.insert(media.end(), cubic.begin(), cubic.end());
    constexpr int kCount = 2000;
    for (int f : media) {
        TPF_MEDIA* m = Of(f);
        SCOPED_TRACE(std::string(m->name) + (m->eos_kind == 5 ? " (Peng-Robinson)" : ""));
        double pc, vc, Tc;
        tpf_crit_(&pc, &vc, &Tc, &f);
        const double Tlo = m->t_min, Thi = 0.995 * Tc;
        double worstT = 0.0, atT = 0.0, worstRho = 0.0, atRho = 0.0;
        for (int i = 0; i < kCount; ++i) {
            double T = Tlo + (Thi - Tlo) * i / (kCount - 1), rhoV, rhoL, p, Ts, rV, rL;
            tpf_sat3_t_(&T, &rhoV, &rhoL, &p, &f);
            tpf_dpdtsat_2_(&p, &rV, &rL, &Ts, &f);
            if (!(std::fabs(Ts - T) <= worstT)) worstT = std::fabs(Ts - T), atT = T;
            const double eRho = std::fmax(Rel(rV, rhoV), Rel(rL, rhoL));
            if (!(eRho <= worstRho)) worstRho = eRho, atRho = T;
        }
        EXPECT_LE(worstT, 1e-9) << "at " << atT << " K";
        EXPECT_LE(worstRho, 1e-10) << "at " << atRho << " K";
    }
    EXPECT_EQ(zeltest::ErrText(), "");
}

// Mended: the pressure of a two-phase state at (v, T) was the lookup's
// saturation pressure (a spline read refined against the lookup's T(p)):
// propane at 85.625 K and quality 0.5 gave 1.7983014e-4 Pa where the
// published equation gives 1.7920408e-4 Pa, ethanol's Peng-Robinson row at
// 160 K was off likewise.  The state of quality 0.5 at T answers the
// saturation pressure at T, converged on the equation, within 1e-10, and
// that pressure as its saturation pressure.
TEST_F(TpfSatConverged, TwoPhaseStatesAtVolumeAndTemperatureAnswerTheConvergedSaturationPressure) {
    const struct {
        int index, code;
        double T;
    } rows[] = {{29, 3, 85.625}, {29, 3, 300.0}, {8, 3, 117.73}, {12, 3, 170.0}, {12, 3, 350.0},
                {30, 35794, 119.6}, {46, 3, 114.0}, {35, 5, 160.0}, {35, 5, 400.0}, {12, 5, 200.0}, {36, 5, 3.0}};
    for (const auto& row : rows) {
        int f = Init(row.index, row.code);
        ASSERT_GT(f, 0);
        SCOPED_TRACE(std::string(Of(f)->name) + " code " + std::to_string(row.code) + " at " +
                     std::to_string(row.T) + " K");
        double T = row.T, rhoV, rhoL, p;
        tpf_sat3_t_(&T, &rhoV, &rhoL, &p, &f);
        double v = 0.5 * (1.0 / rhoV + 1.0 / rhoL), psat = 0.0;
        const double pv = tpf_vt_to_p_(&psat, &v, &T, &f);
        EXPECT_LT(Rel(pv, p), 1e-10);
        EXPECT_LT(Rel(psat, p), 1e-10);
    }
    {
        // The published equation's psat of propane at 85.625 K.
        int f = Init(29, 3);
        double T = 85.625, v, rhoV, rhoL, p, psat;
        tpf_sat3_t_(&T, &rhoV, &rhoL, &p, &f);
        v = 0.5 * (1.0 / rhoV + 1.0 / rhoL);
        EXPECT_NEAR(tpf_vt_to_p_(&psat, &v, &T, &f), 1.7920408e-4, 1e-11);
    }
}

// Mended: R22 at 117.73 K (the spline's psat 0.6025959 Pa, 7.4e-4 high),
// and at given pressure the spline's temperature (T over linear p across
// many decades): propane at its saturation pressure of 91.2123 K came back
// 1.45 mK low.  At T and at the published equation's psat the states agree
// with the equation's to 1e-9 (T to 1e-9 K).
TEST_F(TpfSatConverged, StatesNearTheTriplePointMatchThePublishedEquations) {
    for (const tpflowp::Row& row : tpflowp::kRows) {
        SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(row.T) + " K");
        int f = Init(row.index, row.code);
        ASSERT_GT(f, 0);
        double T = row.T, rhoV, rhoL, p;
        tpf_sat3_t_(&T, &rhoV, &rhoL, &p, &f);
        EXPECT_LT(Rel(p, row.p), 1e-9);
        EXPECT_LT(Rel(rhoV, row.rhoV), 1e-9);
        EXPECT_LT(Rel(rhoL, row.rhoL), 1e-9);
        p = row.p;
        tpf_dpdtsat_2_(&p, &rhoV, &rhoL, &T, &f);
        EXPECT_NEAR(T, row.T, 1e-9);
        EXPECT_LT(Rel(rhoV, row.rhoV), 1e-9);
        EXPECT_LT(Rel(rhoL, row.rhoL), 1e-9);
    }
}

// Mended: the flashes took their saturation state from the spline at the
// given pressure: propane's saturated liquid at 91.2123 K (p = 1.4999e-3 Pa)
// came back from the (p, h) flash at 91.21085 K with v = 57.27 m3/kg, a
// vapour, instead of 0.0013751; isobutane's and R22's liquid volumes were
// 281 and 19 times off.  Saturated states of quality 0, 0.3 and 1 at low
// pressure, from the state at T, through the saturation entry at p and the
// (p, h) and (p, s) flashes: T within 1e-6 K and v within 1e-6, plus a
// quality of 1e-11 (at x = 0 and a few mPa the volume moves by
// (vV - vL) / (hV - hL) per J/kg: the last bit of h moves it by up to 4e-5
// of itself, a quality of 1e-16; the two-phase states of R22, whose residuals
// round at a few 1e-12, come back within a quality of 1e-12).  The rows:
// those above, and each Helmholtz medium at three temperatures near the
// bottom of its curve (0.1, 2 and 10 % of the way to Tc).
TEST_F(TpfSatConverged, SaturatedStatesAtLowPressureComeBackThroughTheFlashes) {
    std::vector<std::pair<int, double>> rows;
    for (const tpflowp::Row& row : tpflowp::kRows) rows.emplace_back(Init(row.index, row.code), row.T);
    for (int f : HelmholtzMedia()) {
        double pc, vc, Tc;
        tpf_crit_(&pc, &vc, &Tc, &f);
        for (double a : {0.001, 0.02, 0.1}) rows.emplace_back(f, Of(f)->t_min + a * (Tc - Of(f)->t_min));
    }
    constexpr double kQuality = 1e-11;
    for (auto [f, T0] : rows) {
        ASSERT_GT(f, 0);
        SCOPED_TRACE(std::string(Of(f)->name) + " at " + std::to_string(T0) + " K");
        double T = T0, rhoV, rhoL, p;
        tpf_sat3_t_(&T, &rhoV, &rhoL, &p, &f);
        double vV = 1.0 / rhoV, vL = 1.0 / rhoL;
        {
            double Ts, rV, rL;
            tpf_dpdtsat_2_(&p, &rV, &rL, &Ts, &f);
            EXPECT_NEAR(Ts, T0, 1e-6);
            EXPECT_LT(Rel(rV, rhoV), 1e-6);
            EXPECT_LT(Rel(rL, rhoL), 1e-6);
        }
        const double hV = tpf_h_(&vV, &T, &f), hL = tpf_h_(&vL, &T, &f);
        const double sV = tpf_s_(&vV, &T, &f), sL = tpf_s_(&vL, &T, &f);
        // R236EA's given highest densities (1588 and 1591 kg/m3) lie below
        // its equations' saturated liquid near their lowest temperatures: that
        // liquid is outside the range the flashes answer, and they stop.
        const bool liquidOutside = rhoL > Of(f)->rho_max * Of(f)->molar_mass_g * (1.0 + TPF_DENSITY_ROUNDING);
        for (double x : {0.0, 0.3, 1.0}) {
            SCOPED_TRACE("x = " + std::to_string(x));
            const double v = vL + x * (vV - vL);
            double h = hL + x * (hV - hL), s = sL + x * (sV - sL), vo, To;
            FirstEvaluation();
            double memo[4] = {0, 0, 0, 0};
            if (liquidOutside && x == 0.0) {
                EXPECT_EQ(zeltest::FatalStatus([&] { tpf_ph_to_tv_(&p, &h, &vo, &To, memo, &f); }), 1);
                EXPECT_EQ(zeltest::FatalStatus([&] { tpf_ps_to_tv_(&p, &s, &vo, &To, memo, &f); }), 1);
                EXPECT_NE(zeltest::ErrText().find("no state of its equation of state has p = "), std::string::npos);
                zeltest::ClearText();
                continue;
            }
            tpf_ph_to_tv_(&p, &h, &vo, &To, memo, &f);
            EXPECT_NEAR(To, T0, 1e-6);
            EXPECT_NEAR(vo, v, 1e-6 * v + kQuality * (vV - vL));
            double memo2[4] = {0, 0, 0, 0};
            tpf_ps_to_tv_(&p, &s, &vo, &To, memo2, &f);
            EXPECT_NEAR(To, T0, 1e-6);
            EXPECT_NEAR(vo, v, 1e-6 * v + kQuality * (vV - vL));
        }
    }
}

// A state at (p, T) a few mK off the curve is on its side: the side was
// decided by the spline's temperature at p, up to 19 mK off near the triple
// point (propane at 86 K), and a liquid there came back as a vapour.
TEST_F(TpfSatConverged, StatesBesideTheCurveAtLowPressureAreOnTheirSide) {
    const struct {
        int index, code;
        double T;
    } rows[] = {{29, 3, 86.0}, {29, 3, 91.2123}, {30, 35794, 119.6}, {8, 3, 120.8}, {46, 3, 114.0}};
    for (const auto& row : rows) {
        int f = Init(row.index, row.code);
        ASSERT_GT(f, 0);
        SCOPED_TRACE(std::string(Of(f)->name) + " at " + std::to_string(row.T) + " K");
        double T = row.T, rhoV, rhoL, p;
        tpf_sat3_t_(&T, &rhoV, &rhoL, &p, &f);
        for (double d : {-2e-3, 2e-3}) {
            SCOPED_TRACE(d);
            double Td = row.T + d;
            int phase = -1, crossed = 0;
            const double rho = 1.0 / tpf_pt_to_v_(&p, &Td, &phase, &crossed, &f);
            if (d < 0.0)
                EXPECT_NEAR(rho, rhoL, 1e-3 * rhoL);
            else
                EXPECT_NEAR(rho, rhoV, 1e-3 * rhoV);
        }
    }
}

// A saturation state that cannot converge on the equation outside the
// critical region is told, once per medium, and counted; the lookup's
// values stand.  Here the lookup's vapour and liquid branches are crossed.
TEST_F(TpfSatConverged, AStateLeftOnTheLookupIsTold) {
    int f = Init(12, 3);
    ASSERT_GT(f, 0);
    TPF_EOS_SAT_GLIDE* g = Of(f)->eos_helmholtz->glide;
    std::swap(g->rho_vap_from_t, g->rho_liq_from_t);
    for (double T : {250.0, 260.0}) {
        double rhoV, rhoL, p;
        tpf_sat3_t_(&T, &rhoV, &rhoL, &p, &f);
        EXPECT_EQ(rhoV, tpf_eos_sat_glide_get_rhoVap_from_t(g, T));
    }
    EXPECT_EQ(Of(f)->eos_helmholtz->sat_unconverged, 2);
    const std::string& text = zeltest::ErrText();
    EXPECT_NE(text.find("R134A: the saturation state at T = 250 K did not converge"), std::string::npos) << text;
    EXPECT_EQ(text.find("260"), std::string::npos) << text;
    std::swap(g->rho_vap_from_t, g->rho_liq_from_t);
}

}  // namespace

// Property routines by fluid index for the Peng-Robinson, Helmholtz, MBWR
// and mixture kinds: thermodynamic identities between the routines, the
// energy offsets, the domain and constant queries, unknown kinds, the sound
// speed inside the spinodal and media whose initialisation was refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "tests/twophase/tpf_props_media.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

using tpftest::TpfTest;

constexpr int kR32 = 9, kR125 = 11, kH2O2 = 6, kR410a = 25;

struct Medium {
    const char* name;
    int fluid;
    double T, vLiquid, vVapour;  // a liquid-like and a gas-like state
};

class TpfFluidProps : public tpftest::TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        ASSERT_TRUE(tpftest::AddPropertyMedia(&block_));
        int number;
        // R410A as a mixture of R32 and R125.
        const int two[2] = {kR32, kR125};
        const double w2[2] = {0.5, 0.5};
        EXPECT_EQ(tpfzel_create_and_init_media(kR410a, 6, 2, two, w2, 1, 1, &number), 0);
        zeltest::ClearText();
    }
    TPF_MEDIA* At(int fluid) { return tpf_get_TPF_MEDIA_instance(tpf_get_system_(), fluid); }
    TPF_EOS_MBWR_DATA block_{};

    std::vector<Medium> Media() {
        return {{"Helmholtz", 1, 300.0, 1.0 / 1199.0, 1.0 / 10.0},
                {"Peng-Robinson", 2, 300.0, 1.0 / 1150.0, 1.0 / 10.0},
                {"MBWR", 3, 300.0, 1.0 / 1100.0, 1.0 / 10.0},
                {"mixture", 4, 300.0, 1.0 / 1000.0, 1.0 / 10.0}};
    }
};

TEST_F(TpfFluidProps, IdentitiesBetweenRoutines) {
    for (const Medium& md : Media()) {
        for (double v0 : {md.vLiquid, md.vVapour}) {
            SCOPED_TRACE(std::string(md.name) + (v0 == md.vLiquid ? " liquid" : " vapour"));
            int f = md.fluid;
            double v = v0, T = md.T, rho = 1.0 / v0;
            const double u = tpf_u_(&v, &T, &f), p = tpf_p_(&v, &T, &f), h = tpf_h_(&v, &T, &f);
            EXPECT_DOUBLE_EQ(h, u + p * v);
            EXPECT_NEAR(tpf_h_2_(&rho, &T, &f), h, 1e-12 * std::fabs(h) + 1e-9);
            const double cv = tpf_cv_(&v, &T, &f), dudt = tpf_dudt_(&v, &T, &f);
            EXPECT_EQ(cv, dudt);
            const double dpdt = tpf_dpdt_(&v, &T, &f), dpdv = tpf_dpdv_(&v, &T, &f);
            EXPECT_NEAR(tpf_cp_(&v, &T, &f), cv - T * dpdt * dpdt / dpdv, 1e-10 * std::fabs(cv));
            EXPECT_DOUBLE_EQ(tpf_dpdrho_(&v, &T, &f), -v * v * dpdv);
            EXPECT_NEAR(tpf_dpdrho_2_(&rho, &T, &f), -v * v * dpdv, 1e-12 * std::fabs(v * v * dpdv));
            // Both cp's at once, the second volume first.
            double cp1, cp2, unused = 0.0, vOther = md.vVapour;
            tpf_cp2p_(&unused, &T, &v, &vOther, &cp1, &cp2, &f);
            EXPECT_NEAR(cp1, tpf_cp_(&v, &T, &f), 1e-10 * std::fabs(cp1));
            // The second density derivative against central differences of p.
            const double d = 1e-3 * rho;
            double rp = rho + d, rm = rho - d;
            const double fd = (tpf_p_2_(&rp, &T, &f) - 2.0 * tpf_p_2_(&rho, &T, &f) + tpf_p_2_(&rm, &T, &f)) / (d * d);
            const double exact = tpf_d2pdrho2_2_(&rho, &T, &f);
            EXPECT_NEAR(exact, fd, 1e-4 * std::fabs(exact) + 1e-6);
            // u and h are the two ends of f and g.
            const double s = tpf_s_(&v, &T, &f);
            EXPECT_DOUBLE_EQ(tpf_f_(&v, &T, &f), u - T * s);
            EXPECT_DOUBLE_EQ(tpf_g_(&v, &T, &f), h - T * s);
        }
    }
}

TEST_F(TpfFluidProps, IdealGasLimit) {
    // At vanishing density cp - cv tends to the specific gas constant and the
    // compressibility factor to one (ideal gas, closed form).
    for (const Medium& md : Media()) {
        SCOPED_TRACE(md.name);
        int f = md.fluid;
        double v = 1e5, T = 350.0;
        const TPF_MEDIA* m = At(f);
        EXPECT_NEAR(tpf_cp_(&v, &T, &f) - tpf_cv_(&v, &T, &f), m->specific_gas_constant, 1e-4 * m->specific_gas_constant);
        EXPECT_NEAR(tpf_z_(At(f), 1.0 / v, T), 1.0, 1e-6);
        // Sound speed of the ideal gas: sqrt(cp/cv Rs T).
        const double cp = tpf_cp_(&v, &T, &f), cv = tpf_cv_(&v, &T, &f);
        EXPECT_NEAR(tpf_sound_(&v, &T, &f), std::sqrt(cp / cv * m->specific_gas_constant * T), 1e-4 * 100.0);
    }
}

TEST_F(TpfFluidProps, EnergyOffsets) {
    for (const Medium& md : Media()) {
        SCOPED_TRACE(md.name);
        int f = md.fluid;
        double v = md.vVapour, T = md.T;
        TPF_MEDIA* m = At(f);
        m->h_offset = 0.0;
        m->s_offset = 0.0;
        const double u = tpf_u_(&v, &T, &f), h = tpf_h_(&v, &T, &f), s = tpf_s_(&v, &T, &f);
        const double fe = tpf_f_(&v, &T, &f), g = tpf_g_(&v, &T, &f), p = tpf_p_(&v, &T, &f),
                     cp = tpf_cp_(&v, &T, &f);
        m->h_offset = 1234.5;
        m->s_offset = 6.75;
        const double tol = 1e-9 * (std::fabs(h) + std::fabs(T * s)) + 1e-9;
        EXPECT_NEAR(tpf_u_(&v, &T, &f) - u, 1234.5, tol);
        EXPECT_NEAR(tpf_h_(&v, &T, &f) - h, 1234.5, tol);
        EXPECT_NEAR(tpf_s_(&v, &T, &f) - s, 6.75, 1e-9 * std::fabs(s) + 1e-12);
        EXPECT_NEAR(tpf_f_(&v, &T, &f) - fe, 1234.5 - T * 6.75, tol);
        EXPECT_NEAR(tpf_g_(&v, &T, &f) - g, 1234.5 - T * 6.75, tol);
        EXPECT_EQ(tpf_p_(&v, &T, &f), p);
        EXPECT_EQ(tpf_cp_(&v, &T, &f), cp);
    }
}

TEST_F(TpfFluidProps, DomainTripleAndCriticalQueries) {
    for (int f : {1, 2}) {
        SCOPED_TRACE(f);
        const TPF_MEDIA* m = At(f);
        double pMax, vMin, tMax, rhoMax, tMax2, tMin;
        tpf_max_(&pMax, &vMin, &tMax, &f);
        tpf_eosDomain_(&pMax, &rhoMax, &tMax2, &tMin, &f);
        EXPECT_EQ(rhoMax, 1.0 / vMin);
        EXPECT_EQ(tMax2, m->t_max);
        EXPECT_EQ(tMin, m->t_min);
        double p, v, T;
        tpf_trip_(&p, &v, &T, &f);
        EXPECT_EQ(p, m->p_triple);
        EXPECT_EQ(v, 1.0 / m->rho_triple);
        EXPECT_EQ(T, m->t_triple);
        tpf_crit_(&p, &v, &T, &f);
        // R134A's published critical point: 374.18 K, 4.05629 MPa, 508 kg/m3.
        EXPECT_NEAR(T, 374.18, 0.1);
        EXPECT_NEAR(p, 4.05629e6, 0.005 * 4.05629e6);
        // The cubic's own critical density lies well off the published one.
        if (f == 1) {
            EXPECT_NEAR(1.0 / v, 508.0, 0.01 * 508.0);
        }
        double M;
        tpf_molar_mass_(&M, &f);
        EXPECT_EQ(M, m->molar_mass_g);
    }
    int code = 0;
    tpf_validity_error_(&code);
    EXPECT_EQ(code, 1);
}

// A medium never initialised (no kind, no slots) is not handed to any
// routine by fluid index: each stops with the not-initialised message (they
// answered 0 or the bare offsets before).  The routines handed the medium
// itself keep their unknown-kind results.
TEST_F(TpfFluidProps, UnknownKindStopsByIndexAndGivesZerosByMedium) {
    TPF_MEDIA* m = tpf_create_TPF_MEDIA_instance();
    m->h_offset = 11.0;
    m->s_offset = 3.0;
    int f = tpf_append_media_into_system(tpf_get_system_(), m);
    double v = 0.1, T = 300.0, rho = 10.0, a = 1, b = 1, c = 1;
    for (auto call : {std::function<void()>([&] { tpf_p_(&v, &T, &f); }),
                      std::function<void()>([&] { tpf_dudt_(&v, &T, &f); }),
                      std::function<void()>([&] { tpf_d2pdv2_2_(&rho, &T, &f); }),
                      std::function<void()>([&] { tpf_u_(&v, &T, &f); }),
                      std::function<void()>([&] { tpf_s_(&v, &T, &f); }),
                      std::function<void()>([&] { tpf_u_2_(&rho, &T, &f); }),
                      std::function<void()>([&] { tpf_crit_(&a, &b, &c, &f); }),
                      std::function<void()>([&] { tpf_trip_(&a, &b, &c, &f); })}) {
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus(call), 1);
        EXPECT_EQ(zeltest::ErrText(), "\nTwo-phase fluid " + std::to_string(f) + " is not initialised.");
    }
    EXPECT_EQ(tpf_z_(m, rho, T), 0.0);
}

TEST_F(TpfFluidProps, RefusedMediumStopsInsteadOfCallingEmptySlots) {
    int number;
    const int one[1] = {kH2O2};
    const double w[1] = {1.0};
    ASSERT_EQ(tpfzel_create_and_init_media(kH2O2, 3, 1, one, w, 1, 1, &number), 2);
    int f = tpf_get_system_()->n_media;
    double v = 0.1, T = 300.0, rho = 10.0;
    struct Call {
        const char* name;
        std::function<void()> run;
    } calls[] = {
        {"cv", [&] { tpf_cv_(&v, &T, &f); }},
        {"cp", [&] { tpf_cp_(&v, &T, &f); }},
        {"p_2", [&] { tpf_p_2_(&rho, &T, &f); }},
        {"dudt_2", [&] { tpf_dudt_2_(&rho, &T, &f); }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus(c.run), 1);
        EXPECT_EQ(zeltest::ErrText(), "\nTwo-phase fluid " + std::to_string(f) + " is not initialised.");
    }
    // The dispatching routines stop too: a refused medium answers nothing.
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { tpf_p_(&v, &T, &f); }), 1);
    EXPECT_EQ(zeltest::ErrText(), "\nTwo-phase fluid " + std::to_string(f) + " is not initialised.");
}

// ---- saturation and two-phase states (pure fluids: kinds 3, 5, 1) ----

constexpr int kPure[] = {1, 2, 3};

TEST_F(TpfFluidProps, QualityStatesAtPressure) {
    for (int f : kPure) {
        SCOPED_TRACE(f);
        double p = 5e5, T, vL, vV, v;
        double x = -0.5;
        tpf_px_to_vt_(&p, &x, &vL, &T, &f);
        x = 1.5;
        tpf_px_to_vt_(&p, &x, &vV, &T, &f);
        ASSERT_GT(vV, vL);
        x = 0.25;
        tpf_px_to_vt_(&p, &x, &v, &T, &f);
        EXPECT_NEAR(v, vL + 0.25 * (vV - vL), 1e-12 * vV);
        // The saturated states lie on the equation: p(vL, T) = p(vV, T) = p.
        EXPECT_NEAR(tpf_p_(&vL, &T, &f), p, 2e-3 * p);
        EXPECT_NEAR(tpf_p_(&vV, &T, &f), p, 2e-3 * p);
        // Densities of the two ends, and the status always 0.
        double rho, T2;
        int status = 7;
        x = 0.0;
        tpf_rhopti_(&p, &x, &rho, &T2, &status, &f);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(rho, 1.0 / vL, 1e-12 / vL);
        EXPECT_EQ(T2, T);
        x = 1.0;
        tpf_rhopti_(&p, &x, &rho, &T2, &status, &f);
        EXPECT_NEAR(rho, 1.0 / vV, 1e-12 / vV);
        // At or above the critical pressure: the critical volume whatever x.
        double pc, vc, Tc;
        tpf_crit_(&pc, &vc, &Tc, &f);
        double pHigh = 1.2 * pc;
        for (double xx : {-0.5, 0.25, 1.5}) {
            x = xx;
            tpf_px_to_vt_(&pHigh, &x, &v, &T2, &f);
            EXPECT_NEAR(v, vc, 1e-9 * vc);
        }
    }
}

TEST_F(TpfFluidProps, QualityOfSaturatedDensities) {
    for (int f : kPure) {
        SCOPED_TRACE(f);
        TPF_MEDIA* m = At(f);
        double p = 5e5, T = 0.0, rhoV, rhoL, x = 1.0, unused;
        double rho = 100.0;
        tpf_sat1_p_(m, &p, &rho, &rhoV, &rhoL, &T, &x);
        ASSERT_GT(rhoL, rhoV);
        double rhoL2 = rhoL, rhoV2 = rhoV;
        tpf_sat1_p_(m, &p, &rhoL2, &rhoV, &rhoL, &unused, &x);
        EXPECT_NEAR(x, 0.0, 1e-12);
        tpf_sat1_p_(m, &p, &rhoV2, &rhoV, &rhoL, &unused, &x);
        EXPECT_NEAR(x, 1.0, 1e-12);
    }
}

TEST_F(TpfFluidProps, TemperatureDensityStatesByQuality) {
    for (int f : kPure) {
        SCOPED_TRACE(f);
        double T = 280.0, rhoV, rhoL, psat;
        tpf_sat3_t_(&T, &rhoV, &rhoL, &psat, &f);
        const double vV = 1.0 / rhoV, vL = 1.0 / rhoL;
        for (double x : {0.005, 0.5, 0.995}) {
            SCOPED_TRACE(x);
            double v = vL + x * (vV - vL), rho = 1.0 / v, p, h;
            tpf_trho_to_ph_(&T, &rho, &p, &h, &f);
            const double pe = tpf_p_(&v, &T, &f);
            // Inside the dome the state's pressure is psat: x = 0.005 lies on
            // the equation's unstable stretch (6.2e8 Pa for the Helmholtz
            // medium), x = 0.995 on its metastable vapour, above psat.  The
            // saturation pressure here comes from the (T) routine: the
            // (T, rho) routine's may differ in the last digits.
            EXPECT_NEAR(p, psat, 1e-7 * psat) << "equation's pressure " << pe;
            // The enthalpy interpolates the saturated energies.
            double uV, uL;
            tpf_u_2p_(&T, &rhoV, &rhoL, &uV, &uL, &f);
            EXPECT_NEAR(h, uL + x * (uV - uL) + p * v, 1e-6 * std::fabs(uV - uL));
        }
    }
}

// Mended: inside the dome within 0.01 of a saturated end, tpf_trho_to_ph_
// took the equation's pressure wherever it exceeded psat (the liquid side;
// below it, the vapour side), and there the equation's pressure lies on its
// unstable stretch and means nothing: R134A at 250 K, 1000 kg/m3 (x =
// 0.0016) 1.98e10 Pa and h = 2.0e7 J/kg; R32/R125 50/50 at 172.538 K,
// 1262.65 kg/m3 (x = 2.2e-5) 7.75e8 Pa and h = 675049 J/kg.  A two-phase
// state gives psat (a glide's two-phase line pressure, between its dew and
// bubble pressures at T) and the two-phase enthalpy; the equation's pressure
// stays where the state lies on the branch joining its saturated end (just
// inside the saturated liquid, where it is below psat, psat as before), and
// outside the dome.
TEST_F(TpfTest, TemperatureDensityStatesNextToTheSaturatedEnds) {
    struct Case {
        const char* name;
        int index, code;  // pure medium; index 0: R32/R125 50/50
        double T, rho;
        bool compressed;  // outside the dome or on its saturated end's branch: the equation's pressure
    };
    // R134A psat at 250 K: 115.6 kPa, saturated liquid 1367.4 kg/m3 and
    // vapour 5.85 kg/m3 (published tables).
    const Case cases[] = {{"R134A 1000", 12, 3, 250.0, 1000.0, false},
                          {"R134A 800", 12, 3, 250.0, 800.0, false},
                          {"R134A 1367", 12, 3, 250.0, 1367.0, false},
                          {"R134A 1380", 12, 3, 250.0, 1380.0, true},
                          {"R134A vapour x 0.995", 12, 3, 250.0, -0.995, false},
                          {"R134A vapour 5.5", 12, 3, 250.0, 5.5, true},
                          {"C3H8 300", 29, 3, 250.0, 300.0, false},
                          // An ulp inside the curve's saturated liquid next
                          // to t_min, where the equation's liquid lies
                          // denser: the pressure continuous with the
                          // compressed liquid, 0.2 % above psat.
                          {"C3H8 85.527 K ulp inside", 29, 3, 85.52715519828206, 733.12295290466955, true},
                          {"R32/R125 1262.65", 0, 6, 172.538, 1262.65, false},
                          {"R32/R125 vapour x 0.995", 0, 6, 172.538, -0.995, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int f = 0;
        if (c.index) {
            f = InitPure(c.index, c.code);
        } else {
            const int two[2] = {9, 11};
            const double w[2] = {0.5, 0.5};
            int number = 0;
            ASSERT_EQ(tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, two, w, 1, 1, &number), 0);
            f = tpf_get_system_()->n_media;
        }
        ASSERT_GT(f, 0);
        double T = c.T, zero = 0.0, one = 1.0, rhoV, rhoL, pBubble, pDew;
        tpf_sat2_t_(&T, &zero, &rhoV, &rhoL, &pBubble, &f);
        tpf_sat2_t_(&T, &one, &rhoV, &rhoL, &pDew, &f);
        // A negative density in the table asks for that quality.
        const double rho = c.rho > 0.0 ? c.rho : 1.0 / (1.0 / rhoL - c.rho * (1.0 / rhoV - 1.0 / rhoL));
        double r = rho, p = 0.0, h = 0.0, v = 1.0 / rho;
        tpf_trho_to_ph_(&T, &r, &p, &h, &f);
        if (c.compressed) {
            EXPECT_EQ(p, tpf_p_(&v, &T, &f));
            continue;
        }
        const double lo = std::min(pBubble, pDew), hi = std::max(pBubble, pDew);
        EXPECT_GE(p, lo * (1.0 - 1e-6));
        EXPECT_LE(p, hi * (1.0 + 1e-6));
        const double x = (1.0 / rho - 1.0 / rhoL) / (1.0 / rhoV - 1.0 / rhoL);
        double hV, hL;
        double xx = x;
        tpf_h_2p_(&T, &xx, &hV, &hL, &f);
        EXPECT_NEAR(h, hL + x * (hV - hL), 1e-3 * (hV - hL)) << "x = " << x;
    }
}

TEST_F(TpfFluidProps, ClausiusClapeyronAndEnthalpyOfVaporisation) {
    for (int f : kPure) {
        SCOPED_TRACE(f);
        double p = 5e5, rhoV, rhoL, T;
        const double slope = tpf_dpdtsat_2_(&p, &rhoV, &rhoL, &T, &f);
        double x = 0.5, hV, hL;
        tpf_h_2p_(&T, &x, &hV, &hL, &f);
        ASSERT_GT(hV, hL);  // vapour first
        // dp/dT along the curve = (hV - hL) / (T (vV - vL)).
        EXPECT_NEAR(slope, (hV - hL) / (T * (1.0 / rhoV - 1.0 / rhoL)), 5e-3 * slope);
        // Volumes form: the same slope and the reciprocal states.
        double vV, vL, T2;
        EXPECT_NEAR(tpf_dpdtsat_(&p, &vV, &vL, &T2, &f), slope, 1e-9 * slope);
        EXPECT_NEAR(vL, 1.0 / rhoL, 1e-9 * vL);
        // The two-phase enthalpy at x = 0 and 1.
        double unused = 0.0, x0 = 0.0, x1 = 1.0;
        EXPECT_NEAR(tpf_hpti_(&T, &x0, &unused, &f), hL, 1e-6 * std::fabs(hV - hL));
        EXPECT_NEAR(tpf_hpti_(&T, &x1, &unused, &f), hV, 1e-6 * std::fabs(hV - hL));
    }
    // R134A at 273.15 K: published enthalpy of vaporisation 198.60 kJ/kg.
    int f = 1;
    double T = 273.15, x = 0.0, hV, hL;
    tpf_h_2p_(&T, &x, &hV, &hL, &f);
    EXPECT_NEAR(hV - hL, 198.60e3, 1e-3 * 198.60e3);
}

TEST_F(TpfFluidProps, SaturationAtEnthalpyIgnoresTheOffset) {
    TPF_MEDIA* m = At(1);
    m->h_offset = 0.0;
    double p = 5e5, h = 300e3, rhoV, rhoL, T1, T2;
    tpf_sat4_p_(m, &p, &h, &rhoV, &rhoL, &T1);
    m->h_offset = 5000.0;
    double hShifted = h + 5000.0;
    tpf_sat4_p_(m, &p, &hShifted, &rhoV, &rhoL, &T2);
    EXPECT_EQ(T1, T2);
}

}  // namespace

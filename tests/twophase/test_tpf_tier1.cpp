// Tier-1 fluids end to end: every (fluid, code) pair of the database
// initialises or is refused with its message, and the media reproduce
// published values (reference formulations to 0.2 % and 0.05 K, the cubic
// equation to 5 %).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"
#include "twophase/tpf_transport_ecs.h"

namespace {

using zeltest::ErrText;

constexpr int kN2 = 2, kCO2 = 4, kH2O = 5, kR32 = 9, kR125 = 11, kR134a = 12, kR236ea = 16, kR410a = 25,
              kC3H8 = 29, kC12H26 = 34, kAir = 39;

class TpfTier1 : public tpftest::TpfTest {
protected:
    // Initialises a database fluid under one code; the medium number, or 0
    // when refused.  R410A's pseudo-pure entry takes its two constituents.
    int Init(int index, int code, int* status = nullptr) {
        const int one[1] = {index}, blend[2] = {kR32, kR125};
        const double w1[1] = {1.0}, w2[2] = {0.5, 0.5};
        const bool isBlend = index == kR410a;
        int number = 0;
        const int s = tpfzel_create_and_init_media(index, code, isBlend ? 2 : 1, isBlend ? blend : one,
                                                   isBlend ? w2 : w1, 1, 1, &number);
        if (status) *status = s;
        return s == 0 ? tpf_get_system_()->n_media : 0;
    }
    TPF_MEDIA* At(int fluid) { return tpf_get_TPF_MEDIA_instance(tpf_get_system_(), fluid); }

    // Saturation pressure (Pa) and densities (kg/m3) at T.
    struct Sat {
        double p, rhoV, rhoL;
    };
    Sat SatT(int fluid, double T) {
        Sat s{};
        tpf_sat3_t_(&T, &s.rhoV, &s.rhoL, &s.p, &fluid);
        return s;
    }
    // Saturation temperature at p (Pa).
    double Tsat(int fluid, double p) {
        double rho = 1.0, rhoV, rhoL, T = 0.0, x;
        tpf_sat1_p_(At(fluid), &p, &rho, &rhoV, &rhoL, &T, &x);
        return T;
    }
};

// Expected status of every tier-1 pair: 0 where the formulation, its
// ideal-gas set and (for the cubic) its row are present, else 2 with the
// name of the first absent record.
TEST_F(TpfTier1, EveryPairInitialisesOrIsRefusedWithItsMessage) {
    struct Case {
        int index, code;
        const char* absent;  // "" when the medium initialises
    } cases[] = {
        {kR134a, 1, "record 3 of table mbwr_info"},
        {kR134a, 3, ""},
        {kR134a, 19634, "record 4 of table helm_residual_info"},
        {kR134a, 5, ""},
        {kR134a, 35794, "record 5 of table helm_residual_info"},
        {kCO2, 1, "record 4 of table mbwr_info"},
        {kCO2, 3, "record 53 of table helm_residual_info"},
        {kCO2, 19634, "record 6 of table helm_residual_info"},
        {kCO2, 35794, "record 7 of table helm_residual_info"},
        {kN2, 1, "record 7 of table mbwr_info"},
        {kN2, 3, "record 12 of table helm_residual_info"},
        {kN2, 19634, ""},
        {kN2, 5, ""},
        {kN2, 35794, "record 13 of table helm_residual_info"},
        // The air formulation is present, its ideal-gas part is not.
        {kAir, 21768, "record 55 of table cp_info"},
        {kC3H8, 1, "record 11 of table mbwr_info"},
        // Propane's published 11 + 7-term equation stands in for the listed
        // 19-term one (slot 24).
        {kC3H8, 3, ""},
        {kC3H8, 35794, "record 25 of table helm_residual_info"},
        {kC12H26, 3, ""},
        {kC12H26, 5, ""},
        {kR236ea, 77777, ""},
        {kR236ea, 3, ""},
        {kR32, 3, ""},
        {kR32, 5, ""},
        {kR125, 44257, "record 19 of table helm_residual_info"},
        {kR125, 59736, ""},
        {kR125, 5, ""},
        {kR410a, 21768, ""},
        {kH2O, 3, "record 11 of table helm_residual_info"},
        {kH2O, 5, ""},
    };
    for (const Case& c : cases) {
        char name[TPF_MEDIA_NAME_LEN];
        get_database_name(c.index, name);
        SCOPED_TRACE(std::string(name) + " code " + std::to_string(c.code));
        zeltest::ClearText();
        int status = -1;
        const int fluid = Init(c.index, c.code, &status);
        if (*c.absent == '\0') {
            ASSERT_EQ(status, 0) << ErrText();
            TPF_MEDIA* m = At(fluid);
            ASSERT_NE(m->cp0_data, nullptr);
            // Any medium: an ideal gas at low density, p = rho Rs T within 0.1 %.
            const double rho = 1e-3, T = 0.9 * m->t_max + 0.1 * m->t_crit;
            EXPECT_NEAR(m->p(m, rho, T) / (rho * m->specific_gas_constant * T), 1.0, 1e-3);
        } else {
            EXPECT_EQ(status, 2);
            EXPECT_EQ(ErrText(), std::string("\nTwo-phase fluid ") + name + " (code " + std::to_string(c.code) +
                                     "): " + c.absent + " is not available");
        }
    }
}

// Transport records absent from this build do not refuse the medium: R32
// keeps its thermodynamics and its corresponding-states viscosity (on its
// reference C3H8, code 3); its conductivity row is missing, the message
// names it and the conductivity slot stays empty.
TEST_F(TpfTier1, AbsentTransportRecordLeavesTheThermodynamics) {
    zeltest::ClearText();
    int status = -1;
    const int fluid = Init(kR32, 3, &status);
    ASSERT_EQ(status, 0) << ErrText();
    EXPECT_EQ(ErrText().find("Reference fluid C3H8"), std::string::npos) << ErrText();
    EXPECT_NE(ErrText().find("No lambda_info record 7 for R32."), std::string::npos) << ErrText();
    TPF_MEDIA* m = At(fluid);
    EXPECT_EQ(m->lambda, nullptr);
    EXPECT_NE(m->mu, nullptr);
    ASSERT_NE(m->ecs_data, nullptr);
    ASSERT_NE(m->ecs_data->reference, nullptr);
    EXPECT_NE(m->ecs_data->reference->data, nullptr);
    EXPECT_GT(SatT(fluid, 273.15).p, 0.0);
}

// Reference formulations against their publications: N2, Span et al., J.
// Phys. Chem. Ref. Data 29 (2000) 1361 (critical point 126.192 K, 3.3958 MPa,
// 11.1839 mol/dm3; normal boiling point 77.355 K); R134A, Tillner-Roth &
// Baehr, J. Phys. Chem. Ref. Data 23 (1994) 657 (292.80 kPa at 273.15 K).
// C3H8 runs on Lemmon et al., J. Chem. Eng. Data 54 (2009) 3141, which
// stands in for its listed 19-term formulation (critical point 369.89 K,
// 4.2512 MPa, 5.0 mol/dm3; normal boiling point 231.036 K).
TEST_F(TpfTier1, ReferenceFormulationsMatchPublishedValues) {
    int n2 = Init(kN2, 19634);
    const int r134a = Init(kR134a, 3);
    int c3h8 = Init(kC3H8, 3);
    ASSERT_TRUE(n2 && r134a && c3h8) << ErrText();
    double rhoc3 = 5.0 * 44.09562, Tc3 = 369.89;
    EXPECT_NEAR(tpf_p_2_(&rhoc3, &Tc3, &c3h8), 4.2512e6, 2e-3 * 4.2512e6);
    EXPECT_NEAR(Tsat(c3h8, 101325.0), 231.036, 0.01);
    double rhoc = 11.1839 * 28.01348, Tc = 126.192;
    EXPECT_NEAR(tpf_p_2_(&rhoc, &Tc, &n2), 3.3958e6, 2e-3 * 3.3958e6);
    // The critical point of the medium's saturation lookup.
    double pc, vc, tc;
    tpf_crit_(&pc, &vc, &tc, &n2);
    EXPECT_NEAR(tc, 126.192, 0.05);
    EXPECT_NEAR(pc, 3.3958e6, 2e-3 * 3.3958e6);
    EXPECT_NEAR(1.0 / vc, 11.1839 * 28.01348, 2e-3 * 11.1839 * 28.01348);
    EXPECT_NEAR(Tsat(n2, 101325.0), 77.355, 0.05);
    EXPECT_NEAR(SatT(r134a, 273.15).p, 292.80e3, 2e-3 * 292.80e3);
}

// Equations published without verification tables: the pressure at the
// published critical (or, for air, maxcondentherm) state.  C12H26: Lemmon &
// Huber, Energy Fuels 18 (2004) 960, 658.1 K, 1.817 MPa, 1.33 mol/dm3; AIR:
// Lemmon et al., J. Phys. Chem. Ref. Data 29 (2000) 331, 132.6312 K,
// 3.78502 MPa, 10.4477 mol/dm3.
TEST_F(TpfTier1, CriticalStatesOfTheNewFormulations) {
    struct Ref {
        int index, code;
        double T, rhoMolar, M, p;
    } refs[] = {{kC12H26, 3, 658.1, 1.33, 170.33484, 1.817e6}, {kAir, 21768, 132.6312, 10.4477, 28.96546, 3.78502e6}};
    for (const Ref& r : refs) {
        SCOPED_TRACE(r.index);
        TPF_EOS_HELMHOLTZ* eos = create_and_init_helmholtz_reference(r.code, r.index);
        ASSERT_NE(eos->data, nullptr);
        EXPECT_NEAR(helmholtz_pressure_(eos, r.rhoMolar * r.M, r.T), r.p, 2e-3 * r.p);
        tpf_reset_TPF_EOS_HELMHOLTZ_instance(eos);
        std::free(eos);
    }
}

// The Peng-Robinson media against the published values above or, where none
// is quoted, against the reference equation of the same fluid (an independent
// formulation), to 5 %.
TEST_F(TpfTier1, PengRobinsonMediaWithinFivePercent) {
    const int n2 = Init(kN2, 5), r134a = Init(kR134a, 5), water = Init(kH2O, 5);
    ASSERT_TRUE(n2 && r134a && water) << ErrText();
    EXPECT_NEAR(Tsat(n2, 101325.0), 77.355, 0.05 * 77.355);
    EXPECT_NEAR(SatT(r134a, 273.15).p, 292.80e3, 0.05 * 292.80e3);
    // Water has no reference equation here: IAPWS-95 from python3-iapws 1.5.3
    // (373.1243 K at 101325 Pa; psat and vapour density at 400 and 500 K).
    EXPECT_NEAR(Tsat(water, 101325.0), 373.1243, 0.05 * 373.1243);
    const struct {
        double T, p, rhoV;
    } iapws[] = {{400.0, 245769.35, 1.3694075}, {500.0, 2639195.9, 13.198907}};
    for (const auto& c : iapws) {
        const Sat s = SatT(water, c.T);
        EXPECT_NEAR(s.p, c.p, 0.05 * c.p) << c.T;
        EXPECT_NEAR(s.rhoV, c.rhoV, 0.05 * c.rhoV) << c.T;
    }
    struct Pair {
        int index, refCode;
        double T;  // K, in the two-phase range of both
    } pairs[] = {{kR32, 3, 273.15}, {kR32, 3, 320.0}, {kR125, 59736, 273.15}, {kR125, 59736, 320.0},
                 {kC12H26, 3, 450.0}, {kC12H26, 3, 550.0}, {kN2, 19634, 100.0}};
    std::map<std::pair<int, int>, int> media;
    auto fluid = [&](int index, int code) {
        int& f = media[{index, code}];
        if (!f) f = Init(index, code);
        return f;
    };
    for (const Pair& c : pairs) {
        SCOPED_TRACE(std::to_string(c.index) + " at " + std::to_string(c.T));
        const int pr = fluid(c.index, 5), ref = fluid(c.index, c.refCode);
        ASSERT_TRUE(pr && ref) << ErrText();
        const Sat a = SatT(pr, c.T), b = SatT(ref, c.T);
        EXPECT_NEAR(a.p, b.p, 0.05 * b.p);
        // The untranslated cubic misses these liquid densities by up to 17 %;
        // the vapour density is checked.
        EXPECT_NEAR(a.rhoV, b.rhoV, 0.05 * b.rhoV);
    }
}

// Code 77777 (R236EA through the base change onto R134A's equation) against
// R236EA's own equation (Rui et al. 2013): psat and liquid density within 3 %.
TEST_F(TpfTier1, R236eaBaseChangeAgreesWithItsOwnEquation) {
    const int bc = Init(kR236ea, 77777), own = Init(kR236ea, 3);
    ASSERT_TRUE(bc && own) << ErrText();
    for (double T : {260.0, 300.0, 340.0}) {
        SCOPED_TRACE(T);
        const Sat a = SatT(bc, T), b = SatT(own, T);
        EXPECT_NEAR(a.p, b.p, 0.03 * b.p);
        EXPECT_NEAR(a.rhoL, b.rhoL, 0.03 * b.rhoL);
    }
}

// The new ideal-gas sets.  Water (set 10) against python3-iapws 1.5.3's
// IAPWS-95 ideal part (u0/RT = tau phi0_tau, cv0/R = -tau^2 phi0_tautau, at
// 300, 500 and 1000 K); nitrogen (sets 53 and 49) at 100 K, where the
// vibrational and correction terms vanish and cv0 = 5/2 R (rigid rotor).
TEST_F(TpfTier1, IdealGasSetsOfTheNewMedia) {
    const int water = Init(kH2O, 5), n2 = Init(kN2, 19634), n2pr = Init(kN2, 5);
    ASSERT_TRUE(water && n2 && n2pr) << ErrText();
    TPF_MEDIA* w = At(water);
    const struct {
        double T, u0OverRT, cv0OverR;
    } iapws[] = {{300.0, 17.427817139532834, 3.040668815899486},
                 {500.0, 11.707404567231459, 3.23679424227489},
                 {1000.0, 7.647996963623036, 3.9633695858651445}};
    for (const auto& c : iapws) {
        SCOPED_TRACE(c.T);
        // Scaled by the factor 1.00000457 of the form-2 sets.
        EXPECT_NEAR(ideal_u0_(w, c.T) / (w->specific_gas_constant * c.T), c.u0OverRT, 1e-5 * c.u0OverRT);
        EXPECT_NEAR(ideal_cv0_(w, c.T) / w->specific_gas_constant, c.cv0OverR, 1e-5 * c.cv0OverR);
    }
    for (int f : {n2, n2pr}) {
        TPF_MEDIA* m = At(f);
        EXPECT_NEAR(ideal_cv0_(m, 100.0) / m->specific_gas_constant, 2.5, 1e-3);
    }
    // The Peng-Robinson entry has no Helmholtz object: its set carries the
    // reducing density, so its entropy equals the reference medium's.
    // (The two entries' gas constants differ by 5e-6.)
    const double s0 = ideal_s0_(At(n2), 5.0, 300.0);
    EXPECT_NEAR(ideal_s0_(At(n2pr), 5.0, 300.0), s0, 1e-5 * std::fabs(s0));
}

}  // namespace

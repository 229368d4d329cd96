// The range of a medium's equation of state at the entries by fluid index:
// the transport, surface-tension and flash entries refuse what is no
// positive number and what lies outside the range (below t_min, above the
// highest density, above p_max, a flash solution beyond the bounds its
// Newton iteration stops at), and answer at the bounds themselves; the
// triple point a medium reports is the one of the equation it carries, or
// none with a message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

namespace {

using zeltest::ErrText;

// Database indices.
constexpr int kR22 = 8, kR134a = 12, kR236ea = 16, kR1234yf = 20, kC2H4 = 27, kC3H8 = 29, kHe = 36;

struct LowestMedium {
    const char* name;
    int fluid;
    double tMin;
};

class TpfDomain : public tpftest::TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        zeltest::ClearText();
    }
    // One medium of each kind with its published lowest temperature.
    static std::vector<LowestMedium> LowestTemperatureMedia() {
        constexpr int kR32 = 9, kR125 = 11, kN2 = 2, kR410a = 25;
        const auto mixture = [](int a, int b, double wa) {
            const int idx[2] = {a, b};
            const double w[2] = {wa, 1.0 - wa};
            int number = 0;
            const int s = tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, idx, w, 1, 1, &number);
            EXPECT_EQ(s, 0) << ErrText();
            return s == 0 ? tpf_get_system_()->n_media : 0;
        };
        return {
            {"propane", InitPure(kC3H8, 3), 85.525},
            {"R32 Peng-Robinson", InitPure(kR32, 5), 136.34},
            {"R410A pseudo-pure", InitBlend(kR410a, 21768), 200.0},
            {"R32/R125 50/50", mixture(kR32, kR125, 0.5), 172.52},
            {"N2/C3H8 1 %", mixture(kN2, kC3H8, 0.01), 88.8712},
        };
    }
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Mended: outside the range of their equations the entries answered with
// success: propane's viscosity at 3 rho_max and 0.8 Tc was -0.467 Pa s, at
// Tt/2 -3.95e-3 Pa s; helium's surface tension at -50 K -0.430 N/m and 0 for
// a NaN temperature; the (p, h) flash gave T = 8.9e-28 K for p = -1e5 Pa,
// 83.3 K (below Tt) for p = 0 and Tc for a NaN pressure; R22 at 3e10 Pa (500
// p_max) a volume whose pressure is 37.5 kPa; the (p, h) and (p, s) flashes
// a state clamped at v min or t_max.  Each now stops with a message naming
// the value (and the bound it passes).
TEST_F(TpfDomain, EntriesRefuseStatesOutsideTheRange) {
    int c3h8 = InitPure(kC3H8, 3), r22 = InitPure(kR22, 3), he = InitPure(kHe, 35794);
    ASSERT_GT(c3h8 * r22 * he, 0);
    const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), c3h8);
    // Propane (Lemmon et al. 2009): Tt = 85.525 K, Tc = 369.89 K, highest
    // density the equation's at Tt and p_max = 1 GPa, 879.46 kg/m3
    // (tools/twophase/range_states.py).
    const double Tt = 85.525, Tc = 369.89, rhoMax = 879.46038739581246;
    ASSERT_NEAR(m->t_min, Tt, 1e-9);
    ASSERT_NEAR(m->rho_max * m->molar_mass_g, rhoMax, 1e-9 * rhoMax);

    // States the flashes cannot reach: compressed liquid at 100 K and 1.05
    // rho_max (above the highest density, and so above p_max), liquid at
    // 1e5 Pa with 20 kJ/kg less than at Tt (below t_min) and vapour at 1e5 Pa
    // and 900 K (above t_max = 650 K, where the iteration stopped).
    double vDense = 1.0 / (1.05 * m->rho_max * m->molar_mass_g), TDense = 100.0;
    const double pDense = tpf_p_(&vDense, &TDense, &c3h8);
    ASSERT_GT(pDense, m->p_max);
    char densePressure[96];
    std::snprintf(densePressure, sizeof densePressure, " (C3H8): pressure %g Pa lies above the highest pressure",
                  pDense);
    char threeRhoMax[64];
    std::snprintf(threeRhoMax, sizeof threeRhoMax, " (C3H8): density %g kg/m3 lies above", 3.0 * rhoMax);
    const double hDense = tpf_h_(&vDense, &TDense, &c3h8), sDense = tpf_s_(&vDense, &TDense, &c3h8);
    double pAtm = 1e5, T = Tt;
    int ph = -1, crossed = 0;
    double vCold = tpf_pt_to_v_(&pAtm, &T, &ph, &crossed, &c3h8);
    const double hCold = tpf_h_(&vCold, &T, &c3h8) - 2e4, sCold = tpf_s_(&vCold, &T, &c3h8) - 200.0;
    double vHot = 5.0, THot = 900.0;
    const double pHot = tpf_p_(&vHot, &THot, &c3h8);
    const double hHot = tpf_h_(&vHot, &THot, &c3h8), sHot = tpf_s_(&vHot, &THot, &c3h8);

    struct Case {
        const char* what;
        int* fluid;
        std::function<void()> run;
        std::string message;  // the text after "\nTwo-phase fluid N"
    };
    const std::string notPositive = " is not a positive finite number.";
    const std::string belowTt = " lies below the lowest temperature of its equation of state, 85.525 K.";
    const std::string noState = " (C3H8): no state of its equation of state has p = ";
    auto mu = [&](double v, double T) { double p = 1e5, q = 0; int* f = &c3h8; return [=]() mutable { tpf_mu_(&p, &v, &T, &q, f); }; };
    auto lambda = [&](double v, double T) { double p = 1e5, q = 0; int* f = &c3h8; return [=]() mutable { tpf_lambda_(&p, &v, &T, &q, f); }; };
    auto sigma = [&](double T) { double u = 0; int* f = &he; return [=]() mutable { tpf_sigma_(&u, &T, f); }; };
    auto phFlash = [&](double p, double h) {
        int* f = &c3h8;
        return [=]() mutable { double v, T, memo[4] = {}; tpf_ph_to_tv_(&p, &h, &v, &T, memo, f); };
    };
    auto psFlash = [&](double p, double s) {
        int* f = &c3h8;
        return [=]() mutable { double v, T, memo[4] = {}; tpf_ps_to_tv_(&p, &s, &v, &T, memo, f); };
    };
    auto ptv = [&](double p, double T) {
        int* f = &r22;
        return [=]() mutable { int phase = -1, c = 0; tpf_pt_to_v_(&p, &T, &phase, &c, f); };
    };
    const double v08 = 1.0 / (3.0 * rhoMax), vLiq = 1.0 / 600.0;
    const std::vector<Case> cases = {
        {"mu T NaN", &c3h8, mu(vLiq, kNaN), ": temperature NaN" + notPositive},
        {"mu T 0", &c3h8, mu(vLiq, 0.0), ": temperature 0" + notPositive},
        {"mu T -50", &c3h8, mu(vLiq, -50.0), ": temperature -50" + notPositive},
        {"mu T inf", &c3h8, mu(vLiq, kInf), ": temperature inf" + notPositive},
        {"mu Tt/2", &c3h8, mu(vLiq, Tt / 2), " (C3H8): temperature 42.7625 K" + belowTt},
        {"mu 3 rho_max at 0.8 Tc", &c3h8, mu(v08, 0.8 * Tc), threeRhoMax},
        {"mu v NaN", &c3h8, mu(kNaN, 300.0), ": volume NaN" + notPositive},
        {"mu v 0", &c3h8, mu(0.0, 300.0), ": volume 0" + notPositive},
        {"mu v -1", &c3h8, mu(-1.0, 300.0), ": volume -1" + notPositive},
        {"lambda T NaN", &c3h8, lambda(vLiq, kNaN), ": temperature NaN" + notPositive},
        {"lambda Tt/2", &c3h8, lambda(vLiq, Tt / 2), " (C3H8): temperature 42.7625 K" + belowTt},
        {"lambda 3 rho_max", &c3h8, lambda(v08, 0.8 * Tc), threeRhoMax},
        {"lambda v -1", &c3h8, lambda(-1.0, 300.0), ": volume -1" + notPositive},
        {"sigma -50 K", &he, sigma(-50.0), ": temperature -50" + notPositive},
        {"sigma NaN", &he, sigma(kNaN), ": temperature NaN" + notPositive},
        {"sigma 0", &he, sigma(0.0), ": temperature 0" + notPositive},
        // Helium's equation starts at its lambda point, 2.1768 K.
        {"sigma below t_min", &he, sigma(1.5),
         " (HE): temperature 1.5 K lies below the lowest temperature of its equation of state, 2.1768 K."},
        {"ph p -1e5", &c3h8, phFlash(-1e5, 1e5), ": pressure -100000" + notPositive},
        {"ph p 0", &c3h8, phFlash(0.0, 1e5), ": pressure 0" + notPositive},
        {"ph p NaN", &c3h8, phFlash(kNaN, 1e5), ": pressure NaN" + notPositive},
        {"ph h NaN", &c3h8, phFlash(1e5, kNaN), ": enthalpy NaN is not a finite number."},
        {"ph p 1000 p_max", &c3h8, phFlash(1e12, 1e5),
         " (C3H8): pressure 1e+12 Pa lies above the highest pressure of its equation of state, 1e+09 Pa."},
        {"ph above rho_max", &c3h8, phFlash(pDense, hDense), densePressure},
        {"ph below t_min", &c3h8, phFlash(pAtm, hCold), noState + "100000 Pa and h = "},
        {"ph above t_max", &c3h8, phFlash(pHot, hHot), noState},
        {"ps p 0", &c3h8, psFlash(0.0, 1e3), ": pressure 0" + notPositive},
        {"ps s inf", &c3h8, psFlash(1e5, kInf), ": entropy inf is not a finite number."},
        {"ps p 1000 p_max", &c3h8, psFlash(1e12, 1e3), " (C3H8): pressure 1e+12 Pa lies above the highest pressure"},
        {"ps above rho_max", &c3h8, psFlash(pDense, sDense), densePressure},
        {"ps below t_min", &c3h8, psFlash(pAtm, sCold), noState + "100000 Pa and s = "},
        {"ps above t_max", &c3h8, psFlash(pHot, sHot), noState},
        // R22 (Kamei et al. 1995): p_max 60 MPa, Tt 115.73 K.
        {"pt 500 p_max", &r22, ptv(3e10, 300.0),
         " (R22): pressure 3e+10 Pa lies above the highest pressure of its equation of state, 6e+07 Pa."},
        {"pt below t_min", &r22, ptv(1e5, 100.0),
         " (R22): temperature 100 K lies below the lowest temperature of its equation of state, 115.73 K."},
        {"pt T NaN", &r22, ptv(1e5, kNaN), ": temperature NaN" + notPositive},
        {"pt p -1", &r22, ptv(-1.0, 300.0), ": pressure -1" + notPositive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus(c.run), 1);
        const std::string head = "\nTwo-phase fluid " + std::to_string(*c.fluid) + c.message;
        EXPECT_EQ(ErrText().compare(0, head.size(), head), 0) << ErrText();
    }
}

// Mended: the state functions took NaN, infinite, zero and negative
// temperatures, volumes and densities without a word (propane's pressure at
// v = -1 m3/kg and 300 K was a negative number, at T = NaN a NaN).  Each
// entry family now stops on them with the message the saturation entries
// give; a row runs every entry of its family on every such input.
TEST_F(TpfDomain, StateFunctionsRefuseWhatIsNoPositiveNumber) {
    int c3h8 = InitPure(kC3H8, 3);
    ASSERT_GT(c3h8, 0);
    using Entry = double (*)(double*, double*, int*);
    // Two-phase entries pass the same state as both phases' volume or density.
    auto cp2p = [](double* x, double* T, int* f) { double u = 0, a, b; tpf_cp2p_(&u, T, x, x, &a, &b, f); return a; };
    auto u2p = [](double* x, double* T, int* f) { double a, b; tpf_u_2p_(T, x, x, &a, &b, f); return a; };
    struct Family {
        const char* what;
        const char* state;  // the name of the first argument in the message
        double good;        // a liquid state of propane at 300 K
        std::vector<Entry> entries;
    } families[] = {
        {"(v, T)", "volume", 1.0 / 500.0,
         {tpf_p_, tpf_dpdv_, tpf_dpdt_, tpf_dudv_, tpf_dudt_, tpf_u_, tpf_s_, tpf_h_, tpf_f_, tpf_g_, tpf_cv_, tpf_cp_,
          tpf_dpdrho_, tpf_sound_, cp2p}},
        {"(rho, T)", "density", 500.0,
         {tpf_p_2_, tpf_dpdv_2_, tpf_dpdt_2_, tpf_dudv_2_, tpf_dudt_2_, tpf_dpdrho_2_, tpf_u_2_, tpf_s_2_, tpf_h_2_,
          tpf_g_2_, tpf_d2pdv2_2_, tpf_d2pdrho2_2_, u2p}},
    };
    struct Bad {
        double value;
        const char* text;
    } bads[] = {{kNaN, "NaN"}, {kInf, "inf"}, {0.0, "0"}, {-1.0, "-1"}};
    const std::string head = "\nTwo-phase fluid " + std::to_string(c3h8) + ": ";
    for (const Family& fam : families) {
        for (size_t i = 0; i < fam.entries.size(); ++i) {
            Entry e = fam.entries[i];
            double x = fam.good, T = 300.0;
            SCOPED_TRACE(std::string(fam.what) + " entry " + std::to_string(i));
            EXPECT_TRUE(std::isfinite(e(&x, &T, &c3h8)));  // the good state answers
            for (const Bad& b : bads) {
                for (bool onT : {true, false}) {
                    double xx = onT ? fam.good : b.value, TT = onT ? b.value : 300.0;
                    zeltest::ClearText();
                    EXPECT_EQ(zeltest::FatalStatus([&] { e(&xx, &TT, &c3h8); }), 1) << b.text << (onT ? " T" : " x");
                    const std::string msg = head + (onT ? "temperature " : std::string(fam.state) + " ") + b.text +
                                            " is not a positive finite number.";
                    EXPECT_EQ(ErrText(), msg);
                }
            }
        }
    }
}

// Inside the range the entries answer, up to its bounds: the saturated
// liquid at the triple point through both flashes, the transport
// properties there, and the surface tension, which is 0 above Tc.
TEST_F(TpfDomain, EntriesAnswerUpToTheBounds) {
    for (int index : {kC3H8, kR134a}) {
        const int f = InitPure(index, 3);
        ASSERT_GT(f, 0);
        int fl = f;
        const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
        SCOPED_TRACE(m->name);
        double T = m->t_min, rhoV, rhoL, p;
        tpf_sat3_t_(&T, &rhoV, &rhoL, &p, &fl);
        double h = tpf_h_2_(&rhoL, &T, &fl), s = tpf_s_2_(&rhoL, &T, &fl);
        double v = 0, To = 0, memo[4] = {};
        tpf_ph_to_tv_(&p, &h, &v, &To, memo, &fl);
        EXPECT_NEAR(To, T, 1e-6 * T);
        EXPECT_NEAR(v, 1.0 / rhoL, 1e-6 / rhoL);
        double memo2[4] = {};
        tpf_ps_to_tv_(&p, &s, &v, &To, memo2, &fl);
        EXPECT_NEAR(To, T, 1e-6 * T);
        EXPECT_NEAR(v, 1.0 / rhoL, 1e-6 / rhoL);
        double vL = 1.0 / rhoL, unused = 0.0;
        const double mu = tpf_mu_(&p, &vL, &T, &unused, &fl);
        EXPECT_GT(mu, 0.0);
        EXPECT_GT(tpf_lambda_(&p, &vL, &T, &unused, &fl), 0.0);
        double u = 0.0, Tsigma = T;
        EXPECT_GT(tpf_sigma_(&u, &Tsigma, &fl), 0.0);
        Tsigma = m->t_crit + 10.0;
        EXPECT_EQ(tpf_sigma_(&u, &Tsigma, &fl), 0.0);
    }
}

// Mended: the saturation slope by pressure answered, below the saturation
// pressure at t_min, a temperature below t_min from the curves'
// extrapolation, without a stop (1e-9 Pa: propane 83.30 K for 85.525 K,
// R32/R125 50/50 95.2 K for 172.52 K, N2/C3H8 1 % 40.0 K for 88.87 K).  It
// now stops naming the bound; the pressure the medium reports at t_min, and
// one a rounding below it, still answer t_min (or above it for a glide,
// whose temperature is the mean of the bubble and the dew end).  One medium
// of each kind: Helmholtz, Peng-Robinson, a tabulated pseudo-pure blend and
// two mixtures, the published lowest temperatures (triple points of propane,
// 85.525 K, and of R32, 136.34 K; 200 K for the blend's tables; that of
// R125, 172.52 K, and of propane's nitrogen mixture as the database gives
// it).
TEST_F(TpfDomain, SaturationByPressureStopsBelowTheLowestTemperature) {
    const std::vector<LowestMedium> cases = LowestTemperatureMedia();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.fluid, 0);
        int f = c.fluid;
        const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
        ASSERT_NEAR(m->t_min, c.tMin, 1e-4);
        const bool glide = m->eos_kind == 6 || m->n_constituents >= 2;
        double T = m->t_min, rhoV, rhoL, pMin;
        tpf_sat3_t_(&T, &rhoV, &rhoL, &pMin, &f);
        for (double p : {pMin, pMin * (1.0 - 1e-10), 2.0 * pMin}) {
            double a = 0, b = 0, Ts = 0;
            tpf_dpdtsat_2_(&p, &a, &b, &Ts, &f);
            EXPECT_GE(Ts, m->t_min) << p;
            if (!glide && p < 1.5 * pMin) {
                EXPECT_EQ(Ts, m->t_min) << p;
            }
            tpf_dpdtsat_(&p, &a, &b, &Ts, &f);
            EXPECT_GE(Ts, m->t_min) << p;
        }
        // A millionth below the lowest pressure is beyond it for a medium
        // without glide; a glide's mean temperature stays above t_min there.
        for (double p : {1e-9, glide ? 1e-9 : pMin * (1.0 - 1e-6)}) {
            double a = 0, b = 0, Ts = 0;
            zeltest::ClearText();
            EXPECT_EQ(zeltest::FatalStatus([&] { tpf_dpdtsat_2_(&p, &a, &b, &Ts, &f); }), 1) << p << ": " << Ts;
            EXPECT_NE(ErrText().find("lies below its saturation pressure at the lowest temperature of its equation"),
                      std::string::npos)
                << ErrText();
            EXPECT_EQ(zeltest::FatalStatus([&] { tpf_dpdtsat_(&p, &a, &b, &Ts, &f); }), 1) << p << ": " << Ts;
        }
    }
}

// Mended: the saturation entries by pressure and quality (or by pressure
// and a quality to weigh the densities) answered, below the saturation
// pressure at t_min, a temperature below t_min without a stop (1e-9 Pa:
// propane 83.30 K for 85.525 K, N2/C3H8 1 % 40.0 K for 88.87 K).  Across a
// glide the bound is the place of the asked quality at t_min: the bubble
// pressure for x = 0, the dew pressure for x = 1, between them the pressure
// at that quality.  At the bound, and a rounding below it, they answer
// t_min (or a temperature above it) and a finite state.
TEST_F(TpfDomain, SaturationByPressureAndQualityStopsBelowTheLowestTemperature) {
    for (const LowestMedium& c : LowestTemperatureMedia()) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.fluid, 0);
        int f = c.fluid;
        const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
        ASSERT_NEAR(m->t_min, c.tMin, 1e-4);
        const bool glide = m->eos_kind == 6 || m->n_constituents >= 2;
        for (double x : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE("x " + std::to_string(x));
            double T = m->t_min, xq = x, rhoV, rhoL, pMin;
            tpf_sat2_t_(&T, &xq, &rhoV, &rhoL, &pMin, &f);
            ASSERT_GT(pMin, 0.0);
            for (double p : {pMin, pMin * (1.0 - 1e-10), 2.0 * pMin}) {
                double v = 0, Ts = 0, rho = 0, unused = 0;
                tpf_px_to_vt_(&p, &xq, &v, &Ts, &f);
                EXPECT_GE(Ts, m->t_min) << p;
                if (!glide && p < 1.5 * pMin) {
                    EXPECT_NEAR(Ts, m->t_min, 1e-8 * m->t_min) << p;
                }
                EXPECT_TRUE(std::isfinite(v) && v > 0.0) << p << ": " << v;
                const double h = tpf_px_h_(&p, &xq, &rho, &Ts, &unused, &f);
                EXPECT_GE(Ts, m->t_min) << p;
                EXPECT_TRUE(std::isfinite(h) && rho > 0.0) << p << ": " << h << ", " << rho;
                int status = -1;
                if (!glide) {
                    tpf_rhopti_(&p, &xq, &rho, &Ts, &status, &f);
                    EXPECT_GE(Ts, m->t_min) << p;
                    EXPECT_TRUE(std::isfinite(rho) && rho > 0.0) << p << ": " << rho;
                }
            }
            // A millionth below the bound is beyond it for a medium without
            // glide, a thousandth at the ends of a glide (the tabulated
            // blend's curves by pressure and by temperature agree to a few
            // 1e-5 K); 1e-9 Pa is beyond it everywhere.
            const double below = !glide ? pMin * (1.0 - 1e-6) : x != 0.5 ? pMin * (1.0 - 1e-3) : 1e-9;
            for (double p : {1e-9, below}) {
                double v = 0, Ts = 0, rho = 0, unused = 0;
                int status = 0;
                zeltest::ClearText();
                EXPECT_EQ(zeltest::FatalStatus([&] { tpf_px_to_vt_(&p, &xq, &v, &Ts, &f); }), 1) << p << ": " << Ts;
                EXPECT_NE(ErrText().find("lies below its saturation pressure at the lowest temperature of its equation"),
                          std::string::npos)
                    << ErrText();
                EXPECT_EQ(zeltest::FatalStatus([&] { tpf_px_h_(&p, &xq, &rho, &Ts, &unused, &f); }), 1)
                    << p << ": " << Ts;
                if (p == 1e-9 || !glide) {
                    EXPECT_EQ(zeltest::FatalStatus([&] { tpf_rhopti_(&p, &xq, &rho, &Ts, &status, &f); }), 1)
                        << p << ": " << Ts;
                }
            }
        }
        // The entry weighing the densities reads the temperature the
        // saturation slope reads: a glide's mean; its bound is the one of
        // that entry.
        double T = m->t_min, rhoV, rhoL, pMean;
        tpf_sat3_t_(&T, &rhoV, &rhoL, &pMean, &f);
        for (double p : {pMean, pMean * (1.0 - 1e-10)}) {
            double x = 0.5, rho = 0, Ts = 0;
            int status = -1;
            tpf_rhopti_(&p, &x, &rho, &Ts, &status, &f);
            EXPECT_GE(Ts, m->t_min) << p;
            EXPECT_TRUE(std::isfinite(rho) && rho > 0.0) << p << ": " << rho;
        }
    }
}

// Peng-Robinson media whose table gives a highest density beyond the pole of
// the cubic (the translated volume at the covolume), where the pressure is
// negative and the entropy undefined.  Mended: the range guard took the
// table's bound and let such densities through (1 % beyond the pole of R32
// at 300 K: a negative pressure from tpf_vt_to_p_).  The pole densities are
// the given ones, to four digits: a density a thousandth beyond is refused
// naming the range, one a thousandth short of it is a state.
TEST_F(TpfDomain, PengRobinsonRangeEndsShortOfThePole) {
    const struct {
        const char* name;
        int index;
        double rhoPole, rhoTable;
    } cases[] = {
        {"R32", 9, 1324.0, 1429.0},
        {"H2O", 5, 949.6, 999.8},
        {"C12H26", 34, 727.0, 771.5},
        {"C2H6O", 35, 867.3, 908.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int f = InitPure(c.index, 5);
        ASSERT_GT(f, 0);
        double pMax, rhoMax, tMax, tMin;
        tpf_eosDomain_(&pMax, &rhoMax, &tMax, &tMin, &f);
        for (double T : {tMin, 0.5 * (tMin + tMax)}) {
            double rho = c.rhoPole * (1.0 + 1e-3), v = 1.0 / rho, psat = 0.0;
            int useGuess = 0, status = 0;
            double guess = T, p = 1e6;
            ASSERT_LT(rho, c.rhoTable);
            zeltest::ClearText();
            EXPECT_EQ(zeltest::FatalStatus([&] { p = tpf_vt_to_p_(&psat, &v, &T, &f); }), 1) << T << ": " << p;
            EXPECT_NE(ErrText().find("lies above the highest density of its equation of state"), std::string::npos)
                << ErrText();
            p = 1e6;
            EXPECT_EQ(zeltest::FatalStatus([&] { tpf_pv_to_t_(&p, &rho, &guess, &useGuess, &status, &f); }), 1);
            double unused = 0.0;
            zeltest::ClearText();
            EXPECT_EQ(zeltest::FatalStatus([&] { tpf_mu_(&unused, &v, &T, &unused, &f); }), 1);
            EXPECT_NE(ErrText().find("lies above the highest density"), std::string::npos) << ErrText();

            rho = c.rhoPole * (1.0 - 1e-3);
            v = 1.0 / rho;
            p = tpf_vt_to_p_(&psat, &v, &T, &f);
            EXPECT_TRUE(std::isfinite(p) && p > 0.0) << T << ": " << p;
            const double s = tpf_s_(&v, &T, &f);
            EXPECT_TRUE(std::isfinite(s)) << T << ": " << s;
        }
    }
}

// Mended: helium, which has no triple point (2.1768 K is its lambda point),
// answered the missing-item marker -123456789 for T, p and rho without a
// message; R236EA, whose row has only the temperature, the marker for p and
// v.  The triple point now stops naming what is absent.
TEST_F(TpfDomain, AbsentTripleRowStops) {
    const int he = InitPure(kHe, 35794), r236ea = InitPure(kR236ea, 3);
    ASSERT_GT(he * r236ea, 0);
    struct Case {
        int fluid;
        std::string message;
    } cases[] = {
        {he, " (HE) has no triple-point temperature, pressure and liquid density in this build."},
        {r236ea, " (R236EA) has no triple-point pressure and liquid density in this build."},
    };
    for (Case& c : cases) {
        double p = 0, v = 0, T = 0;
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus([&] { tpf_trip_(&p, &v, &T, &c.fluid); }), 1);
        EXPECT_EQ(ErrText(), "\nTwo-phase fluid " + std::to_string(c.fluid) + c.message);
    }
}

// Mended: R1234YF on code 44257 (the Lemmon 2022 equation, which reaches
// the fluid's triple point) reported the triple row of the Richter 2011
// equation of code 59736, 220 K.  It now reports its own: 121.6 K, 0.4127
// Pa, 13.8355951 mol/dm3 (the published lowest saturated liquid of that
// equation), and its curve answers there; code 59736 keeps 220 K.
TEST_F(TpfDomain, TriplePointIsThatOfTheEquationCarried) {
    int lemmon = InitPure(kR1234yf, 44257), richter = InitPure(kR1234yf, 59736);
    ASSERT_GT(lemmon * richter, 0);
    double p = 0, v = 0, T = 0, M = 0;
    tpf_trip_(&p, &v, &T, &lemmon);
    tpf_molar_mass_(&M, &lemmon);
    EXPECT_EQ(T, 121.6);
    EXPECT_NEAR(p, 0.4127, 1e-4 * 0.4127);
    EXPECT_NEAR(1.0 / v, 13.8355951 * M, 1e-7 * 13.8355951 * M);
    double rhoV, rhoL, psat;
    tpf_sat3_t_(&T, &rhoV, &rhoL, &psat, &lemmon);
    EXPECT_NEAR(psat, p, 1e-6 * p);
    EXPECT_NEAR(rhoL, 1.0 / v, 1e-6 / v);
    tpf_trip_(&p, &v, &T, &richter);
    EXPECT_EQ(T, 220.0);
}

// Mended: ethylene's conductivity stopped with "has no transport properties
// in this build" although its viscosity answers; the message names the
// property that is absent.
TEST_F(TpfDomain, AbsentTransportPropertyIsNamed) {
    int f = InitPure(kC2H4, 3);
    ASSERT_GT(f, 0);
    double p = 1e5, v = 1.0 / 1.2, T = 300.0, q = 0.0;
    // Ethylene gas at 1 bar and 300 K: about 10.3 uPa s (Holland et al.
    // 1983); the composite row answers near it.
    EXPECT_NEAR(tpf_mu_(&p, &v, &T, &q, &f), 10.3e-6, 1.0e-6);
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { tpf_lambda_(&p, &v, &T, &q, &f); }), 1);
    EXPECT_EQ(ErrText(), "\nTwo-phase fluid " + std::to_string(f) + " (C2H4) has no thermal conductivity in this build.");
}

}  // namespace

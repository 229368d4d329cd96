// A medium's whole (T, p) range answers from every entry: the compressed
// liquid up to p_max at low temperatures, the medium's own saturated liquid
// from t_min, the saturated states at t_min given as their own (p, h) or
// (p, s), and the states inside the highest density's rounding margin, each
// round-tripping through the flashes, tpf_vt_to_p_ and tpf_pv_to_t_.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/twophase/range_states_expected.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

using zeltest::ErrText;

// Database indices.
constexpr int kH2 = 1, kR32 = 9, kR125 = 11, kR236ea = 16, kCH4 = 28, kC3H8 = 29, kC2H6O = 35, kHe = 36;

class TpfRange : public tpftest::TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        zeltest::ClearText();
    }
    static const TPF_MEDIA* Medium(int f) { return tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f); }
    // R32/R125 50/50 by mass as a user-defined mixture (its saturation
    // curves those of its own equation).
    static int InitR32R125(double wR32) {
        const int idx[2] = {kR32, kR125};
        const double w[2] = {wR32, 1.0 - wR32};
        int number = 0;
        const int s = tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, idx, w, 1, 1, &number);
        EXPECT_EQ(s, 0) << ErrText();
        return s == 0 ? tpf_get_system_()->n_media : 0;
    }
};

// A state given by (T, p), or by T on the saturated liquid (x = 0).
struct RangeRow {
    const char* name;
    int index;
    int code;  // 6: R32/R125 50/50 by mass
    double T;
    double p;  // Pa; 0 for the saturated liquid at T
    double tolTh = 1e-9;  // relative, of T back from the (p, h) flash
};

// Every entry answers the state and the round trips come back: (p, h) and
// (p, s) to (v, T), (v, T) to p and (p, rho) to T.  A saturated state (vV >
// 0, its vapour volume) comes back within 1e-9 in quality: at a low vapour
// pressure a rounding of h or s moves the answer along the dome by
// vV/vL (up to 1e10) times a rounding of v.
void RoundTrips(int f, double v, double T, double p, double vV, double tolTh = 1e-9, bool transport = true) {
    int fl = f;
    double h = tpf_h_(&v, &T, &fl), s = tpf_s_(&v, &T, &fl);
    const double tolT = 1e-9, tolV = 1e-9 * (vV > 0.0 ? vV - v : v);
    double vo = 0.0, To = 0.0, memo[4] = {};
    tpf_ph_to_tv_(&p, &h, &vo, &To, memo, &fl);
    EXPECT_NEAR(To, T, tolTh * T) << "(p, h)";
    EXPECT_NEAR(vo, v, tolV) << "(p, h)";
    double memo2[4] = {};
    tpf_ps_to_tv_(&p, &s, &vo, &To, memo2, &fl);
    EXPECT_NEAR(To, T, tolT * T) << "(p, s)";
    EXPECT_NEAR(vo, v, tolV) << "(p, s)";
    double psat = 0.0, vv = v, TT = T;
    double pvt = tpf_vt_to_p_(&psat, &vv, &TT, &fl);
    double rho = 1.0 / v, guess = T;
    int useGuess = 1, status = -1;
    const double Tpv = tpf_pv_to_t_(&pvt, &rho, &guess, &useGuess, &status, &fl);
    EXPECT_NEAR(Tpv, T, tolT * T) << "(p, rho) from tpf_vt_to_p_ " << pvt;
    double unused = 0.0;
    if (transport && tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f)->mu) {  // a medium with transport data in this build
        EXPECT_GT(tpf_mu_(&p, &vv, &TT, &unused, &fl), 0.0);
    }
}

// Mended: the highest density of media whose files give none was the
// saturated liquid at the first temperature of the file's saturation table,
// so the guard refused R236EA's own saturated liquid below 243 K (200 K:
// 1702.42 kg/m3 against "highest density 1588.33") and the flashes could
// not reach compressed liquid a few kPa above psat at t_min; a mixture took
// its smallest constituent's value, below its own bubble liquids (R32/R125
// 50/50 at 180 K: 1474.9 kg/m3 against R32's 1429).  The highest density is
// now the equation's own at t_min and p_max (for a mixture at least the
// mole-fraction rule on the constituents' reduced values).
TEST_F(TpfRange, EveryEntryAnswersInsideTheRange) {
    const std::vector<RangeRow> rows = {
        {"R236EA 200 K x = 0", kR236ea, 3, 200.0, 0.0},
        {"ethanol 159.05 K x = 0", kC2H6O, 3, 159.05, 0.0},
        {"propane 100 K 50 MPa", kC3H8, 3, 100.0, 50e6},
        {"helium 10 K 10 MPa", kHe, 35794, 10.0, 10e6},
        {"hydrogen 40 K 50 MPa", kH2, 3, 40.0, 50e6},
        {"methane Tc 200 MPa", kCH4, 35794, 190.564, 200e6},
        // Peng-Robinson media near t_min: their liquids are denser than the
        // real fluid's given highest density.
        {"N2 Peng-Robinson 64 K 10 MPa", 2, 5, 64.0, 10e6},
        {"O2 Peng-Robinson 56 K 10 MPa", 3, 5, 56.0, 10e6},
        {"R125 Peng-Robinson 175 K 10 MPa", kR125, 5, 175.0, 10e6},
        {"H2 Peng-Robinson 15 K 5 MPa", kH2, 5, 15.0, 5e6},
        {"R32/R125 50/50 180 K 1 MPa", 0, 6, 180.0, 1e6},
        // The bubble liquid: its flashes and tpf_vt_to_p_ read the mixture's
        // saturation lookup, and its bubble temperature at the curve's
        // pressure is the one that pressure was read at.  Its density is
        // the equation's own at the bubble pressure, so that its enthalpy
        // u + p v is the curve's (it was 7e-9 T off when the equation gave
        // 6732.6 Pa at the curve's density against 6734.9 Pa).
        {"R32/R125 50/50 180 K x = 0", 0, 6, 180.0, 0.0},
    };
    for (const RangeRow& r : rows) {
        SCOPED_TRACE(r.name);
        zeltest::ClearText();
        const int f = r.code == 6 ? InitR32R125(0.5) : InitPure(r.index, r.code);
        ASSERT_GT(f, 0);
        int fl = f;
        double T = r.T, p = r.p, v = 0.0, vV = 0.0;
        if (p == 0.0) {
            // A mixture's bubble pressure (tpf_sat3_t_ gives the mean of its
            // bubble and dew pressures, a two-phase state there).
            double rhoV, rhoL, x = 0.0;
            if (r.code == 6)
                tpf_sat2_t_(&T, &x, &rhoV, &rhoL, &p, &fl);
            else
                tpf_sat3_t_(&T, &rhoV, &rhoL, &p, &fl);
            v = 1.0 / rhoL;
            vV = 1.0 / rhoV;
        } else {
            int phase = -1, crossed = 0;
            v = tpf_pt_to_v_(&p, &T, &phase, &crossed, &fl);
            for (const tpfrange::Medium& e : tpfrange::kMedia) {  // the published equation's density
                if (e.index == r.index && e.code == r.code && e.T == T && e.p == p) {
                    EXPECT_NEAR(1.0 / v, e.rho, 1e-9 * e.rho);
                }
            }
        }
        EXPECT_EQ(zeltest::FatalStatus([&] { RoundTrips(f, v, T, p, vV, r.tolTh); }), -999) << ErrText();
    }
}

// Mended: the saturated liquid at t_min given as its own (p, h) or (p, s)
// stopped in 15 media ("no state of its equation of state has p = ..."):
// the flash lands two-phase a rounding below t_min, and the pressure there
// (C5H10: 8.916390948 Pa at the saturated liquid's density against
// 8.916391286 Pa on the curve) was compared with psat(t_min) to 1e-9, finer
// than a pressure on the liquid side resolves.  And the R32/R125 dew state at
// t_min (172.52 K) was compared with the pressure tpf_sat3_t_ gives at t_min,
// which is not the dew pressure of a medium with glide; its bubble liquid
// came back 6e-7 K off and its dew vapour 4e-5 K off (3e-6 in v) through
// both flashes, the bubble and dew temperatures at the given pressure read
// from a spline over pressure that agrees with the curves over temperature
// to about 1e-5 T only.  A row per equation
// family: the saturated liquid and vapour at t_min through both flashes.
TEST_F(TpfRange, SaturatedStatesAtTheLowestTemperatureAnswer) {
    struct Family {
        const char* name;
        int index;
        int code;  // 6: R32/R125 50/50 by mass
    };
    const std::vector<Family> families = {
        {"C5H10 Helmholtz", 31, 3},
        {"C3H8 Helmholtz", kC3H8, 3},
        {"R236EA base change", kR236ea, 77777},
        {"C8H18 Peng-Robinson", 33, 5},
        {"N2 Peng-Robinson", 2, 5},
        {"R32/R125 mixture", 0, 6},
    };
    for (const Family& fam : families) {
        const int f = fam.code == 6       ? InitR32R125(0.5)
                      : fam.code == 21768 ? InitBlend(fam.index, fam.code)
                                          : InitPure(fam.index, fam.code);
        ASSERT_GT(f, 0) << fam.name;
        int fl = f;
        const TPF_MEDIA* m = Medium(f);
        double T = m->t_min, rhoV, rhoL, p;
        tpf_sat3_t_(&T, &rhoV, &rhoL, &p, &fl);
        for (int x : {0, 1}) {
            SCOPED_TRACE(std::string(fam.name) + (x == 0 ? " x = 0" : " x = 1"));
            // The mixture's curve: the bubble pressure at x = 0, the dew
            // pressure at x = 1 (tpf_sat3_t_ gives their mean).
            if (fam.code == 6) {
                double q = x;
                tpf_sat2_t_(&T, &q, &rhoV, &rhoL, &p, &fl);
            }
            double v = 1.0 / (x == 0 ? rhoL : rhoV);
            const double own = tpf_p_(&v, &T, &fl), h = tpf_h_(&v, &T, &fl), s = tpf_s_(&v, &T, &fl);
            const double dome = 1.0 / rhoV - 1.0 / rhoL;
            // The slope of the saturation curve at t_min, for the temperature
            // a pressure's distance from it means.
            double T1 = T * (1.0 + 1e-4), rhoV1, rhoL1, p1, q1 = x;
            if (fam.code == 6)
                tpf_sat2_t_(&T1, &q1, &rhoV1, &rhoL1, &p1, &fl);
            else
                tpf_sat3_t_(&T1, &rhoV1, &rhoL1, &p1, &fl);
            const double slope = (p1 - p) / (T1 - T);
            // Given with the curve's pressure the state comes back within
            // 1e-9 in T and quality; given with its own pressure, the
            // equation's at its density (C5H10's liquid: 8.916390948 Pa
            // against 8.916391286 Pa), it answers at the temperature that
            // pressure means on the curve.  A mixture's saturated states are
            // its equation's own at the curve's pressure (the equation gave
            // the liquid 3504.4 Pa against the bubble pressure 3508.1 Pa
            // before), so that its own enthalpy is u + p v at that pressure.
            std::vector<double> pressures = {p};
            pressures.push_back(own);
            for (size_t k = 0; k < pressures.size(); ++k) {
                const bool curve = k == 0;
                // (Mended: the mixture's own enthalpy at its saturated ends
                // took the equation's pressure at the curve's density, and
                // the (p, h) flash stopped below t_min.)
                const double hk = h;
                const double tolT = 1e-9 * T + (curve ? 0.0 : 1.5 * std::fabs(pressures[k] - p) / slope);
                const double tolV = 1e-9 * dome;
                for (bool entropy : {false, true}) {
                    SCOPED_TRACE(std::string(entropy ? "(p, s)" : "(p, h)") + (curve ? " curve's p" : " own p"));
                    zeltest::ClearText();
                    double given = entropy ? s : hk, pp = pressures[k], vo = 0.0, To = 0.0, memo[4] = {};
                    EXPECT_EQ(zeltest::FatalStatus([&] {
                                  if (entropy)
                                      tpf_ps_to_tv_(&pp, &given, &vo, &To, memo, &fl);
                                  else
                                      tpf_ph_to_tv_(&pp, &given, &vo, &To, memo, &fl);
                              }),
                              -999)
                        << ErrText();
                    EXPECT_NEAR(To, T, tolT);
                    if (curve) {
                        EXPECT_NEAR(vo, v, tolV);
                    }
                }
            }
        }
    }
}

// Mended: the flashes' Newton limit, tpf_pt_to_v_ and the guard disagreed
// at the highest density: tpf_pt_to_v_ answered propane at 100 K and 50 MPa
// (733.95 kg/m3) that the (p, h) flash could not reach, and states inside
// the guard's 1e-6 margin came back clamped on the bound (v off by 9e-7,
// another pressure than the one asked) or stopped (C8H18 on code 5).  At
// the corner of the range, t_min and p_max, where the liquid is densest, the
// flashes now answer tpf_pt_to_v_'s volume, which lies inside the highest
// density; a density inside the guard's margin answers its own pressure.
TEST_F(TpfRange, TheDensestCornerAnswersFromEveryEntry) {
    // The highest density against the published equation's densest state at
    // p_max (tools/twophase/range_states.py): at t_min, or for hydrogen,
    // whose equation expands on cooling at 2 GPa, near 50 K.
    for (const tpfrange::Medium& e : tpfrange::kMedia) {
        const int f = InitPure(e.index, e.code);
        ASSERT_GT(f, 0) << e.name;
        EXPECT_NEAR(Medium(f)->rho_max * Medium(f)->molar_mass_g, e.densestRho, 1e-9 * e.densestRho) << e.name;
    }
    struct Family {
        const char* name;
        int index;
        int code;  // 6: R32/R125 50/50 by mass
    };
    // (The Peng-Robinson media and helium's and hydrogen's own equations at
    // their corners: CompressedLiquidAtTheCornerAnswers.)
    const std::vector<Family> families = {
        {"C3H8 Helmholtz", kC3H8, 3}, {"R236EA base change", kR236ea, 77777}, {"R32/R125 mixture", 0, 6}};
    for (const Family& fam : families) {
        SCOPED_TRACE(fam.name);
        zeltest::ClearText();
        const int f = fam.code == 6 ? InitR32R125(0.5) : InitPure(fam.index, fam.code);
        ASSERT_GT(f, 0);
        int fl = f;
        const TPF_MEDIA* m = Medium(f);
        double T = m->t_min, p = m->p_max;
        const double rhoMax = m->rho_max * m->molar_mass_g;
        EXPECT_EQ(zeltest::FatalStatus([&] {
                      int phase = -1, crossed = 0;
                      const double v = tpf_pt_to_v_(&p, &T, &phase, &crossed, &fl);
                      EXPECT_GE(v, 1.0 / rhoMax);
                      // The corner sets a pure medium's bound (the mixture's
                      // mole-fraction rule lies higher); the transport
                      // correlations end below p_max.
                      if (fam.code != 6) {
                          EXPECT_LE(v, 1.0 / rhoMax * (1.0 + 1e-6));
                      }
                      RoundTrips(f, v, T, p, 0.0, 1e-9, false);
                      // Inside the margin: the state's own pressure, as tpf_p_ gives it.
                      double vm = 1.0 / (rhoMax * (1.0 + 5e-7)), psat = 0.0;
                      const double pm = tpf_vt_to_p_(&psat, &vm, &T, &fl);
                      EXPECT_EQ(pm, tpf_p_(&vm, &T, &fl));
                      EXPECT_GT(pm, p);
                  }),
                  -999)
            << ErrText();
    }
}

// Both flashes answer a state of (p, y), y the entropy or enthalpy at
// (v, T), inside the range: the pressure and y back within 1e-9.  (Where
// the equation's cp is negative the pair does not fix T.)
void AnswersItsPair(int f, double v, double T, double p) {
    int fl = f;
    const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
    for (bool entropy : {false, true}) {
        SCOPED_TRACE(entropy ? "(p, s)" : "(p, h)");
        double y = entropy ? tpf_s_(&v, &T, &fl) : tpf_h_(&v, &T, &fl), vo = 0.0, To = 0.0, memo[4] = {};
        if (entropy)
            tpf_ps_to_tv_(&p, &y, &vo, &To, memo, &fl);
        else
            tpf_ph_to_tv_(&p, &y, &vo, &To, memo, &fl);
        EXPECT_GE(To, m->t_min * (1.0 - 1e-9));
        EXPECT_LE(To, m->t_max);
        EXPECT_NEAR(tpf_p_(&vo, &To, &fl), p, 1e-9 * p);
        const double yo = entropy ? tpf_s_(&vo, &To, &fl) : tpf_h_(&vo, &To, &fl);
        // s about the size of R (or crossing 0), h of p v.
        EXPECT_NEAR(yo, y, 1e-9 * (std::fabs(y) + (entropy ? m->specific_gas_constant : p * v)));
    }
}

// Mended: at the corner of the range, t_min and p_max, the Peng-Robinson
// media's tpf_pt_to_v_ answered a root of the cubic inside the covolume
// (C8H18: 2683 kg/m3, N2: 3221 kg/m3), no physical state, which the guard
// then refused; helium's (p, s) flash at t_min and 1 GPa (and 300 MPa)
// started beside the critical point, ran to t_max and stopped; hydrogen's
// equation grows denser up its 2 GPa isobar (183.4 kg/m3 near 50 K against
// 177.4 at t_min), so that the guard refused those states; and the state
// at p_max a rounding above it gave back a pressure the guard refused.  A
// row per medium at the corner and beside it: tpf_pt_to_v_ answers a
// liquid denser than the saturated liquid at T and inside the highest
// density, whose pressure is the one asked, and both flashes give it back.
// (Helium's and hydrogen's equations, taken to their highest pressures, have
// a negative cp near t_min there: h and s fall with T along the isobar, and
// the pair may have a second state further up it, the one the flash
// answers; such a row asks that the flashes answer a state of the pair.)
TEST_F(TpfRange, CompressedLiquidAtTheCornerAnswers) {
    struct Corner {
        const char* name;
        int index, code;
    };
    const std::vector<Corner> media = {
        {"C8H18 Peng-Robinson", 33, 5}, {"N2 Peng-Robinson", 2, 5},    {"O2 Peng-Robinson", 3, 5},
        {"H2 Peng-Robinson", kH2, 5},   {"He Peng-Robinson", kHe, 5},  {"R125 Peng-Robinson", kR125, 5},
        {"He own equation", kHe, 35794}, {"H2 own equation", kH2, 3},
    };
    // T as parts of t_min and Tc (at most t_max), p as a fraction of p_max;
    // the last row lies beyond the stretch of negative cp of helium's and
    // hydrogen's equations.
    struct Near {
        const char* name;
        double tMinPart, tcPart, pFrac;
    };
    const std::vector<Near> near = {{"t_min p_max", 1.0, 0.0, 1.0},
                                    {"t_min 0.3 p_max", 1.0, 0.0, 0.3},
                                    {"0.1 to Tc, p_max", 0.9, 0.1, 1.0},
                                    {"2 Tc p_max", 0.0, 2.0, 1.0}};
    for (const Corner& c : media) {
        zeltest::ClearText();
        const int f = InitPure(c.index, c.code);
        ASSERT_GT(f, 0) << c.name;
        int fl = f;
        const TPF_MEDIA* m = Medium(f);
        const double rhoMax = m->rho_max * m->molar_mass_g;
        for (const Near& n : near) {
            SCOPED_TRACE(std::string(c.name) + " " + n.name);
            double T = std::fmin(n.tMinPart * m->t_min + n.tcPart * m->t_crit, m->t_max), p = n.pFrac * m->p_max;
            zeltest::ClearText();
            const int status = zeltest::FatalStatus([&] {
                double rhoV, rhoL, psat;
                tpf_sat3_t_(&T, &rhoV, &rhoL, &psat, &fl);
                int phase = -1, crossed = 0;
                double v = tpf_pt_to_v_(&p, &T, &phase, &crossed, &fl);
                EXPECT_LE(1.0 / v, rhoMax * (1.0 + 1e-9));
                EXPECT_GT(1.0 / v, rhoL);
                EXPECT_NEAR(tpf_p_(&v, &T, &fl), p, 1e-9 * p);
                if (tpf_cp_(&v, &T, &fl) > 0.0)
                    RoundTrips(f, v, T, p, 0.0, 1e-9, false);
                else
                    AnswersItsPair(f, v, T, p);
            });
            EXPECT_EQ(status, -999) << ErrText();
        }
    }
}

}  // namespace

namespace {

// Mended: a mixture's saturated ends lay off its equation: the curve's
// densities are splines through the marched points, and tpf_h_ took the
// equation's pressure at them, not the curve's (R32/R125 50/50 at t_min:
// 0.1 % below the bubble pressure), so that the bubble and dew states given
// through tpf_h_ to the (p, h) flash stopped ("the solution leaves its
// range", 7e-9 below t_min) in R32/R125 30 to 95 % and R407C, R410A, R507A
// as mixtures, and the bubble liquid of 1 % N2 in propane at t_min came
// back at 95.5017 K for 88.8712 K; and the dew vapour 1e-9 T above t_min
// (R32/R125 30 %, 1 % N2) came back from both flashes at t_min itself, and
// where a near-azeotropic curve's bubble end lies above its dew end (R32/R125
// 95 % at 208.11 K) the bubble liquid came back at the dew temperature.  A
// saturated state that tpf_sat2_t_ reports is the equation's own at the
// curve's (T, p), and goes through tpf_h_ and tpf_s_ and both flashes back
// to itself.
TEST_F(TpfRange, MixtureSaturatedEndsComeBackThroughTheirOwnStateFunctions) {
    struct Mix {
        const char* name;
        int blend;  // medium id of a blend as a mixture; 0: a user mixture
        int a, b;
        double wa;  // mass fraction of a
    };
    const std::vector<Mix> media = {
        // (R410A is R32/R125 50 % by mass.)
        {"R32/R125 30 %", 0, kR32, kR125, 0.3}, {"R32/R125 70 %", 0, kR32, kR125, 0.7},
        {"R32/R125 95 %", 0, kR32, kR125, 0.95}, {"R407C", 24, 0, 0, 0.0},
        {"R410A", 25, 0, 0, 0.0},                {"R507A", 26, 0, 0, 0.0},
        {"N2/C3H8 1 %", 0, 2, kC3H8, 0.01},
    };
    for (const Mix& mx : media) {
        zeltest::ClearText();
        int f = 0;
        if (mx.blend) {
            f = InitBlend(mx.blend, 6);
        } else {
            const int idx[2] = {mx.a, mx.b};
            const double w[2] = {mx.wa, 1.0 - mx.wa};
            int number = 0;
            EXPECT_EQ(tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, idx, w, 1, 1, &number), 0) << ErrText();
            f = tpf_get_system_()->n_media;
        }
        ASSERT_GT(f, 0) << mx.name;
        const TPF_MEDIA* m = Medium(f);
        const double top = m->mixture_data->glide->t_branch_t;
        // A fifth of the way up the curve, R32/R125 95 % lies where its
        // bubble and dew ends cross (208.11 K).
        const double tMin = m->t_min;
        for (double T0 : {tMin, tMin * (1.0 + 1e-9), tMin + 0.2 * (top - tMin), 0.5 * (tMin + top)}) {
            for (double x : {0.0, 1.0}) {
                SCOPED_TRACE(std::string(mx.name) + " T " + std::to_string(T0) + (x == 0.0 ? " bubble" : " dew"));
                zeltest::ClearText();
                EXPECT_EQ(zeltest::FatalStatus([&] {
                              double T = T0, q = x, rhoV, rhoL, p;
                              tpf_sat2_t_(&T, &q, &rhoV, &rhoL, &p, &f);
                              double v = 1.0 / (x == 0.0 ? rhoL : rhoV);
                              // The equation's own state at the curve's pressure.
                              EXPECT_NEAR(tpf_p_(&v, &T, &f), p, 1e-9 * p);
                              const double dome = 1.0 / rhoV - 1.0 / rhoL;
                              for (bool entropy : {false, true}) {
                                  SCOPED_TRACE(entropy ? "(p, s)" : "(p, h)");
                                  double y = entropy ? tpf_s_(&v, &T, &f) : tpf_h_(&v, &T, &f), vo = 0.0, To = 0.0,
                                         memo[4] = {};
                                  if (entropy)
                                      tpf_ps_to_tv_(&p, &y, &vo, &To, memo, &f);
                                  else
                                      tpf_ph_to_tv_(&p, &y, &vo, &To, memo, &f);
                                  EXPECT_NEAR(To, T, 1e-9 * T);
                                  EXPECT_NEAR(vo, v, 1e-9 * dome);
                              }
                          }),
                          -999)
                    << ErrText();
            }
        }
    }
}

}  // namespace

// The saturation entries by pressure take what the other entries report at
// the lowest temperature, and a blend's or mixture's state by pressure and
// quality lies on its glide at that pressure and gives the pressure back, or
// the entry stops with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

using zeltest::ErrText;
using zeltest::FatalStatus;

const char* const kBelowTmin = "lies below its saturation pressure at the lowest temperature of its equation";

class TpfSatByPressure : public tpftest::TpfTest {
protected:
    static const TPF_MEDIA* Of(int f) { return tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f); }
};

// Mended: ten pure media whose saturation curve by temperature, where it is
// carried down to t_min, lies apart from the equation there by more than
// rounding (R601A: 8.9131e-5 Pa against the equation's 8.9527e-5 Pa, 0.44 %)
// refused the pressure tpf_sat2_t_ reports at t_min and just above it
// ("lies below its saturation pressure at the lowest temperature"; R1234YF
// at t_min (1 + 1e-9): 0.4126835237 Pa).  Both pressures the entries by
// temperature report are legal input: every entry by pressure answers a
// temperature from t_min up to the asked one (plus the curve's own distance
// from the equation, about 1e-4 T for R601A), and a millionth below the
// lower of the two still stops.
TEST_F(TpfSatByPressure, WhatTheLowestTemperatureReportsIsLegalInputByPressure) {
    struct Medium {
        const char* name;
        int index, code;
    };
    const Medium media[] = {{"R152A", 15, 35794}, {"R236EA", 16, 3},   {"R245FA", 18, 3},
                            {"R1234YF", 20, 44257}, {"C4H10", 30, 35794}, {"C7H16", 32, 19634},
                            {"C12H26", 34, 3},    {"C2H6O Peng-Robinson", 35, 5}, {"R227EA", 45, 3},
                            {"R601A", 46, 3}};
    for (const Medium& c : media) {
        SCOPED_TRACE(c.name);
        int f = InitPure(c.index, c.code);
        ASSERT_GT(f, 0);
        const double tMin = Of(f)->t_min;
        double lowest = HUGE_VAL;
        for (double rel : {0.0, 1e-9, 1e-6, 1e-4}) {
            double T = tMin * (1.0 + rel), x0 = 0.0, rhoV, rhoL, pCurve = 0.0, pEquation = 0.0;
            tpf_sat2_t_(&T, &x0, &rhoV, &rhoL, &pCurve, &f);
            tpf_sat3_t_(&T, &rhoV, &rhoL, &pEquation, &f);
            lowest = std::min({lowest, pCurve, pEquation});
            for (double p : {pCurve, pEquation}) {
                SCOPED_TRACE("T = t_min (1 + " + std::to_string(rel) + "), p = " + std::to_string(p));
                const auto expectT = [&](const char* entry, double Ts) {
                    EXPECT_GE(Ts, tMin) << entry;
                    EXPECT_LE(Ts, T + 2e-4 * T) << entry;
                };
                double a = 0, b = 0, Ts = 0, v = 0, rho = 0, unused = 0;
                int status = -1;
                ASSERT_EQ(FatalStatus([&] { tpf_dpdtsat_2_(&p, &a, &b, &Ts, &f); }), -999) << ErrText();
                expectT("tpf_dpdtsat_2_", Ts);
                ASSERT_EQ(FatalStatus([&] { tpf_dpdtsat_(&p, &a, &b, &Ts, &f); }), -999) << ErrText();
                expectT("tpf_dpdtsat_", Ts);
                for (double x : {0.0, 0.5, 1.0}) {
                    ASSERT_EQ(FatalStatus([&] { tpf_px_to_vt_(&p, &x, &v, &Ts, &f); }), -999) << ErrText();
                    expectT("tpf_px_to_vt_", Ts);
                    EXPECT_TRUE(std::isfinite(v) && v > 0.0) << v;
                    ASSERT_EQ(FatalStatus([&] { tpf_px_h_(&p, &x, &rho, &Ts, &unused, &f); }), -999) << ErrText();
                    expectT("tpf_px_h_", Ts);
                    ASSERT_EQ(FatalStatus([&] { tpf_rhopti_(&p, &x, &rho, &Ts, &status, &f); }), -999) << ErrText();
                    expectT("tpf_rhopti_", Ts);
                    EXPECT_TRUE(std::isfinite(rho) && rho > 0.0) << rho;
                }
            }
        }
        double p = lowest * (1.0 - 1e-6), a, b, Ts, v, x = 0.5;
        zeltest::ClearText();
        EXPECT_EQ(FatalStatus([&] { tpf_dpdtsat_2_(&p, &a, &b, &Ts, &f); }), 1) << Ts;
        EXPECT_NE(ErrText().find(kBelowTmin), std::string::npos) << ErrText();
        EXPECT_EQ(FatalStatus([&] { tpf_px_to_vt_(&p, &x, &v, &Ts, &f); }), 1) << Ts;
    }
}

// A blend or mixture by the database index and code, or two fluids by mass
// fraction of the first.
struct GlideMedium {
    const char* name;
    int blend, code;
    int first, second;
    double w;
};

void PrintTo(const GlideMedium& c, std::ostream* os) { *os << c.name; }

class TpfGlideByQuality : public tpftest::TpfTest, public ::testing::WithParamInterface<GlideMedium> {
protected:
    static int Init(const GlideMedium& c) {
        if (c.blend) return InitBlend(c.blend, c.code);
        const int idx[2] = {c.first, c.second};
        const double w[2] = {c.w, 1.0 - c.w};
        int number = 0;
        const int s = tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, idx, w, 1, 1, &number);
        EXPECT_EQ(s, 0) << ErrText();
        return s == 0 ? tpf_get_system_()->n_media : 0;
    }
};

// Distance of a blend's two-phase line from p beyond which a state by
// (p, x) is its line's closest approach to p.
constexpr double kLineEnds = 1e-4;

// Mended: N2/C3H8 states by pressure and quality lay far off their glide
// without a stop: the two-phase line's temperature came from twelve Newton
// steps without a bracket, from a start between the ends at p where the
// bubble end lies below t_min (read on the curve's extension, down to
// 1e-12 K), and a temperature below t_min became the t_min state of that
// quality whatever the pressure.  8 % N2 at 2290592.928 Pa, x = 0.7:
// T = 85.525 K (t_min) and v = 6.04e7 m3/kg, whose pressure is 2.3e-4 Pa; at
// 1287574.3 Pa, x = 0.5: 1489.84 K, where t_max is 650 K; over this table
// 180, 177 and 212 states (1, 5, 8 % N2) lay off the glide or did not give p
// back, 49 of R32/R125 50/50 and 3 of R407C.
// Mended next: the bracket of the line's temperature between the ends read
// by pressure refused states whose root lies just beyond an end (the line
// meets the curve by temperature only at its points, and a blend's two
// given tables disagree): "no state of quality x lies on its two-phase
// line" in bands of pressure above the lowest end at t_min and below the
// top (R410A at 34594.230451955307 Pa, x = 0.5, glide 202.6825-202.7613 K,
// root 202.7636 K; R404A at 26852.657962169244 Pa; R507A at
// 25284.350888164518 Pa; the R507A mixture at 3181.4586309571682 Pa; R32/R134A
// 50/50 at 2418.5514391070878 Pa, x = 0.99), and the same solve by (p, rho)
// answered the nearer end, whose pressure is up to 1e-4 off p.
// Mended then: within 0.3 % of R407C's top (21768), qualities up to 0.05
// stopped ("no state of quality x lies on its two-phase line"; 4627071.35 Pa,
// x = 0.01, glide 358.876-359.327 K): the line's pressure at the state's
// density passes a maximum just above the bubble end and falls with T there,
// so the step beyond that end led away from its root (358.084 K, where the
// density lies inside the curve by temperature); (p, rho) -> T of the same
// density answered 358.881 K next to the bubble end, whose pressure through
// tpf_vt_to_p_ lies up to 4e-4 off p.
// Over isobars from the lowest end at t_min to the top of the curve, dense
// next to both, every state of quality 0 < x < 1 lies between the glide's
// ends at p (t_min where the bubble end lies below it) or beyond an end by
// no more than the curves' disagreement, gives p back through tpf_vt_to_p_
// and its T back through tpf_pv_to_t_, tpf_px_h_ agrees, or the entry stops
// because the state lies below t_min.  The ends read back through the curve
// by temperature.
TEST_P(TpfGlideByQuality, StatesLieOnTheirGlideAndGiveThePressureBack) {
    const GlideMedium& c = GetParam();
    int f = Init(c);
    ASSERT_GT(f, 0);
    const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
    const TPF_EOS_SAT_GLIDE* g = m->eos_kind == 6 ? m->mixture_data->glide : m->eos_helmholtz->glide;
    const double tMin = m->t_min, pTop = g->p_branch_p;
    double T = tMin, rhoV, rhoL, pBubble, pDew, zero = 0.0, one = 1.0;
    tpf_sat2_t_(&T, &zero, &rhoV, &rhoL, &pBubble, &f);
    tpf_sat2_t_(&T, &one, &rhoV, &rhoL, &pDew, &f);
    const double pLow = std::min(pBubble, pDew);
    std::vector<double> isobars;
    for (int i = 0; i < 30; ++i) isobars.push_back(pLow * std::pow(0.999 * pTop / pLow, i / 29.0));
    for (int i = 0; i < 60; ++i) isobars.push_back(pLow * (1.0005 + (3.0 - 1.0005) * i / 59.0));
    for (int i = 0; i < 30; ++i) isobars.push_back(pTop * (0.9 + (0.99 - 0.9) * i / 29.0));
    for (int i = 0; i < 30; ++i) isobars.push_back(pTop * (0.99 + (0.9999 - 0.99) * i / 29.0));
    for (double p : {1287574.3, 2290592.928, 34594.230451955307, 26852.657962169244, 25284.350888164518,
                     3181.4586309571682, 2418.5514391070878})
        if (p > pLow && p < pTop) isobars.push_back(p);
    int answered = 0;
    for (double p : isobars) {
        SCOPED_TRACE("p = " + std::to_string(p));
        double ends[2];
        bool endsBelow[2];
        for (int e = 0; e < 2; ++e) {
            double x = e, v = 0.0;
            zeltest::ClearText();
            endsBelow[e] = FatalStatus([&] { tpf_px_to_vt_(&p, &x, &v, &ends[e], &f); }) == 1;
            if (endsBelow[e]) {
                EXPECT_NE(ErrText().find(kBelowTmin), std::string::npos) << ErrText();
                ends[e] = tMin;
                continue;
            }
            // Below the cricondentherm's pressure each end lies on its own
            // branch by temperature (above it, one end on the other
            // branch's retrograde part).
            // A blend's ends come from its given table by pressure, which
            // lies apart from its table by temperature (R404A: 2.6e-3 at
            // t_min).
            if (p > g->t_branch_p || m->eos_kind != 6) continue;
            double back = 0.0;
            tpf_sat2_t_(&ends[e], &x, &rhoV, &rhoL, &back, &f);
            EXPECT_NEAR(back, p, 1e-9 * p) << "end x = " << x;
        }
        const double lo = std::min(ends[0], ends[1]), hi = std::max(ends[0], ends[1]);
        // How far beyond an end the line's root may lie: the line's own
        // distance from the curve, 2e-4 of p at low pressure (a few
        // hundredths of a kelvin), up to 2 % near the top of R407C (its
        // low qualities there 0.8 K below the bubble end).
        const double reach = 0.06 + (p > 0.9 * pTop ? 1.0 : 0.0);
        for (double x : {1e-6, 0.01, 0.05, 0.2, 0.5, 0.8, 0.95, 0.99, 1.0 - 1e-6}) {
            SCOPED_TRACE("x = " + std::to_string(x));
            double v = 0.0, Tx = 0.0;
            zeltest::ClearText();
            if (FatalStatus([&] { tpf_px_to_vt_(&p, &x, &v, &Tx, &f); }) != -999) {
                EXPECT_NE(ErrText().find(kBelowTmin), std::string::npos) << ErrText();
                // The lowest end at t_min read by the blend's table by
                // pressure lies within its tables' disagreement of the one
                // by temperature.
                EXPECT_TRUE(endsBelow[0] || endsBelow[1] || p < 1.001 * pLow)
                    << "a stop where both ends lie above t_min";
                continue;
            }
            ++answered;
            EXPECT_GE(Tx, tMin);
            EXPECT_GE(Tx, lo - reach);
            EXPECT_LE(Tx, hi + reach);
            const bool out = Tx < lo || Tx > hi;
            // Next to a saturated end, within the ends or above the
            // cricondentherm's pressure, and within 1 % of a blend's top,
            // the density read by pressure may lie outside the curve's by
            // temperature (the curves' own disagreement, up to 2 % near the
            // top of R407C).
            // At t_min, a mixture's line lies within 1e-4 of its curve (a
            // blend's given tables there 1.1 % apart: R407C's dew end).
            // Above 0.94 of R407C's top its line's pressure at a given
            // density passes a maximum between the ends that misses p by
            // up to 1.6 % of p: the state where it comes nearest, which
            // (p, rho) -> T finds again.
            // Wherever the answer lies on its line (its pressure p at the
            // answer's density) with the density inside the curve by
            // temperature, the entries by (T, rho) take the state as
            // two-phase on that line: p and T come back to rounding
            // (within 0.3 % of R407C's top, qualities up to 0.05, 0.75 to
            // 0.8 K below the bubble end read by pressure, where the line's
            // splines lie up to 3 % off the curve).
            const bool top = m->eos_kind != 6 && p > 0.9 * pTop;
            const bool own = !top && Tx > tMin && ((out && p <= g->t_branch_p) || (x >= 0.05 && x <= 0.95));
            const double pLine = tpf_eos_sat_glide_get_bPv_from_t(g, Tx) + tpf_eos_sat_glide_get_aPv_from_t(g, Tx) / v;
            const bool onLine = Tx > tMin && std::fabs(pLine - p) <= 1e-9 * p && Tx < g->t_branch_t &&
                                1.0 / v > tpf_eos_sat_glide_get_rhoVap_from_t(g, Tx) &&
                                1.0 / v < tpf_eos_sat_glide_get_rhoLiq_from_t(g, Tx);
            const double tol = own || onLine ? 1e-9 : Tx == tMin && m->eos_kind == 6 ? 1e-4 : 2.5e-2;
            double psat = 0.0, vv = v, TT = Tx;
            const double pBack = tpf_vt_to_p_(&psat, &vv, &TT, &f);
            EXPECT_NEAR(pBack, p, tol * p) << "T = " << Tx;
            const bool nearest = top && Tx > lo && Tx < hi && std::fabs(pLine - p) > kLineEnds * p;
            double rho = 1.0 / v, guess = 0.0, pp = p;
            int useGuess = 0, status = 0;
            const double Tback = tpf_pv_to_t_(&pp, &rho, &guess, &useGuess, &status, &f);
            if (Tx > tMin || m->eos_kind == 6) {
                EXPECT_NEAR(Tback, Tx, (own || nearest || onLine ? 1e-9 : 2e-3) * Tx);
            }
            double Th = 0.0, unused = 0.0;
            const double h = tpf_px_h_(&p, &x, &rho, &Th, &unused, &f);
            EXPECT_EQ(Th, Tx);
            EXPECT_EQ(rho, 1.0 / v);
            EXPECT_TRUE(std::isfinite(h));
        }
    }
    EXPECT_GT(answered, 300);
}

INSTANTIATE_TEST_SUITE_P(Media, TpfGlideByQuality,
                         ::testing::Values(GlideMedium{"N2C3H8_1pct", 0, 6, 2, 29, 0.01},
                                           GlideMedium{"N2C3H8_5pct", 0, 6, 2, 29, 0.05},
                                           GlideMedium{"N2C3H8_8pct", 0, 6, 2, 29, 0.08},
                                           GlideMedium{"R32R125_50pct", 0, 6, 9, 11, 0.5},
                                           GlideMedium{"R407C_mixture", 24, 6, 0, 0, 0.0},
                                           GlideMedium{"R507A_mixture", 26, 6, 0, 0, 0.0},
                                           GlideMedium{"R32R134A_50pct", 0, 6, 9, 12, 0.5},
                                           GlideMedium{"R404A", 23, 21768, 0, 0, 0.0},
                                           GlideMedium{"R407C", 24, 21768, 0, 0, 0.0},
                                           GlideMedium{"R410A", 25, 21768, 0, 0, 0.0},
                                           GlideMedium{"R507A", 26, 21768, 0, 0, 0.0}),
                         [](const ::testing::TestParamInfo<GlideMedium>& i) { return std::string(i.param.name); });

}  // namespace

// The volume at (p, T) of every medium with a glide the database and the
// registry build (the pseudo-pure blends, the same blends as mixtures and the
// registered binary mixtures), over an isotherm grid from t_min to just
// below the critical temperature and above it: just beside the curve on both
// sides (1e-6 to 1e-2 of the pressure off it), far from it up to the highest
// pressure, between the bubble and dew pressures and above the curve.
//
// Each answer of tpf_pt_to_v_ is a stable state of the medium's equation
// (dp/dv < 0, cp > 0, cv > 0), a root of it at p, on the branch asked: a
// liquid from which the isotherm rises to the highest density, a vapour up
// to which it rises from the ideal gas; more than 5 % off the curve and
// above it, it comes back through (p, h), (p, s), tpf_vt_to_p_ and
// tpf_pv_to_t_ (nearer, a blend's equation and its given curve lie apart by
// more than the read-back's 1e-8); between the bubble and dew pressures,
// where both branches have a density at p, it is the one of lower Gibbs
// energy (the integral of v dp along the isotherm between them).  Where the entry stops, a scan of the isotherm finds
// no stable density on the side asked.  tpf_ptov_ answers the same volume or
// stops likewise.
//
// Mended: the liquid search refused compressed liquids below about 0.1 MPa
// where its bracket closed within the rounding of the last density step
// (R32/R125 50/50 at 173.52 K and 1 + 1e-6 times the bubble pressure:
// stop, the liquid 1493.56 kg/m3; R407C at 200 K, 19 159.97 Pa), and inside
// the glide answered the vapour where the liquid had the lower Gibbs energy;
// tpf_ptov_ answered unstable roots of N2/C3H8 inside its glide (8 % N2 at
// 196.79 K, 3.1318 MPa: 28.23 kg/m3 with dp/dv > 0, cp < 0).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

namespace {

using zeltest::ErrText;

constexpr int kN2 = 2, kO2 = 3, kR32 = 9, kR125 = 11, kR134a = 12, kC3H8 = 29;
constexpr int kR404a = 23, kR407c = 24, kR410a = 25, kR507a = 26;

// A medium: a database blend (index, code 21768 pseudo-pure or 6 mixture),
// or a registered binary mixture (index -1) of a and b, mass fraction wa of a.
struct Medium {
    const char* name;
    int index;
    int code;
    int a, b;
    double wa;
};

const Medium kMedia[] = {
    {"R404A_blend", kR404a, 21768, 0, 0, 0.0},   {"R407C_blend", kR407c, 21768, 0, 0, 0.0},
    {"R410A_blend", kR410a, 21768, 0, 0, 0.0},   {"R507A_blend", kR507a, 21768, 0, 0, 0.0},
    {"R404A_mixture", kR404a, 6, 0, 0, 0.0},     {"R407C_mixture", kR407c, 6, 0, 0, 0.0},
    {"R410A_mixture", kR410a, 6, 0, 0, 0.0},     {"R507A_mixture", kR507a, 6, 0, 0, 0.0},
    {"R32_R125_5", -1, 6, kR32, kR125, 0.05},    {"R32_R125_25", -1, 6, kR32, kR125, 0.25},
    {"R32_R125_50", -1, 6, kR32, kR125, 0.50},   {"R32_R125_75", -1, 6, kR32, kR125, 0.75},
    {"R32_R125_95", -1, 6, kR32, kR125, 0.95},   {"N2_C3H8_1", -1, 6, kN2, kC3H8, 0.01},
    {"N2_C3H8_5", -1, 6, kN2, kC3H8, 0.05},      {"N2_C3H8_8", -1, 6, kN2, kC3H8, 0.08},
    {"R32_R134A_50", -1, 6, kR32, kR134a, 0.50}, {"R125_R134A_50", -1, 6, kR125, kR134a, 0.50},
    {"N2_O2_air", -1, 6, kN2, kO2, 0.767},
};

void PrintTo(const Medium& c, std::ostream* os) { *os << c.name; }

// The side a state asks for.
enum class Side { Liquid, Vapour, Glide, Above };
const char* SideName(Side s) {
    return s == Side::Liquid ? "liquid" : s == Side::Vapour ? "vapour" : s == Side::Glide ? "glide" : "above";
}

// An isotherm sampled on a logarithmic density grid up to the highest
// density: pressure and slope dp/drho.
struct Isotherm {
    std::vector<double> rho, P, D;
};

Isotherm Sample(int f, double T, double rhoLow, double rhoTop) {
    constexpr int kN = 1500;
    Isotherm s;
    for (int i = 0; i < kN; ++i) {
        double r = rhoLow * std::pow(rhoTop / rhoLow, i / (kN - 1.0)), t = T;
        s.rho.push_back(r);
        s.P.push_back(tpf_p_2_(&r, &t, &f));
        s.D.push_back(tpf_dpdrho_2_(&r, &t, &f));
    }
    return s;
}

// The root at p between grid points i and i + 1 (bisection).
double Refine(int f, double T, const Isotherm& s, std::size_t i, double p) {
    double lo = s.rho[i], hi = s.rho[i + 1];
    const bool rising = s.P[i + 1] > s.P[i];
    for (int k = 0; k < 200 && hi - lo > 1e-15 * hi; ++k) {
        double mid = 0.5 * (lo + hi), t = T;
        ((tpf_p_2_(&mid, &t, &f) < p) == rising ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// g(b) - g(a) along the isotherm: the integral of v dp = (dp/drho) dln(rho)
// (Simpson's rule, through the unstable stretch between the branches).
double GibbsRise(int f, double T, double a, double b) {
    constexpr int kN = 2000;
    const double la = std::log(a), h = (std::log(b) - la) / kN;
    double sum = 0.0;
    for (int i = 0; i <= kN; ++i) {
        double r = std::exp(la + i * h), t = T;
        sum += (i == 0 || i == kN ? 1.0 : i % 2 ? 4.0 : 2.0) * tpf_dpdrho_2_(&r, &t, &f);
    }
    return sum * h / 3.0;
}

bool StableAt(int f, double rho, double T) {
    double v = 1.0 / rho, t = T;
    return tpf_dpdv_(&v, &t, &f) < 0.0 && tpf_cp_(&v, &t, &f) > 0.0 && tpf_cv_(&v, &t, &f) > 0.0;
}

// The vapour branch's density at p: the isotherm rises from the ideal gas
// up to it (NaN where it does not reach p on a rising stretch).
double VapourRoot(int f, double T, const Isotherm& s, double p) {
    const double nan = std::nan("");
    if (!(s.P[0] < p)) return nan;
    for (std::size_t i = 0; i + 1 < s.rho.size() && s.D[i] > 0.0 && s.D[i + 1] > 0.0; ++i)
        if (s.P[i] <= p && p <= s.P[i + 1]) return Refine(f, T, s, i, p);
    return nan;
}

// The liquid branch's density at p: the isotherm rises from it to the
// highest density.
double LiquidRoot(int f, double T, const Isotherm& s, double p) {
    const double nan = std::nan("");
    for (std::size_t i = s.rho.size() - 1; i > 0 && s.D[i] > 0.0 && s.D[i - 1] > 0.0; --i)
        if (s.P[i - 1] <= p && p <= s.P[i]) return Refine(f, T, s, i - 1, p);
    return nan;
}

// The grid's slope keeps its sign on the branch of rho: positive below it
// (vapour) or above it (liquid).
bool OnBranch(const Isotherm& s, double rho, bool liquid) {
    for (std::size_t i = 0; i < s.rho.size(); ++i)
        if ((liquid ? s.rho[i] > rho * (1.0 + 1e-6) : s.rho[i] < rho * (1.0 - 1e-6)) && !(s.D[i] > 0.0)) return false;
    return true;
}

class TpfGlideVolumeTest : public tpftest::TpfTest {
protected:
    static int Init(const Medium& c) {
        if (c.index >= 0) return InitBlend(c.index, c.code);
        const int idx[2] = {c.a, c.b};
        const double w[2] = {c.wa, 1.0 - c.wa};
        int number = 0;
        EXPECT_EQ(tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, idx, w, 1, 1, &number), 0) << ErrText();
        return tpf_get_system_()->n_media;
    }
};

class TpfGlideVolumeSweep : public TpfGlideVolumeTest, public ::testing::WithParamInterface<Medium> {};

TEST_P(TpfGlideVolumeSweep, AnswersTheStableStateOrStops) {
    int f = Init(GetParam());
    ASSERT_GT(f, 0);
    const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
    double pc, vc, Tc, pMax, vMin, tMax;
    tpf_crit_(&pc, &vc, &Tc, &f);
    tpf_max_(&pMax, &vMin, &tMax, &f);
    const double rhoTop = m->rho_max * m->molar_mass_g, R = m->specific_gas_constant;
    int stops = 0, answers = 0;
    std::vector<std::string> faults;
    auto fault = [&](const std::string& what, double T, double p, Side side) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "T = %.10g K, p = %.17g Pa (%s): ", T, p, SideName(side));
        faults.push_back(buf + what);
    };
    auto check = [&](double T, double p, Side side, const Isotherm& s, bool readBack) {
        double v = 0.0, pp = p, TT = T;
        zeltest::ClearText();
        const bool answered = zeltest::FatalStatus([&] {
                                  int phase = -1, crossed = 0;
                                  v = tpf_pt_to_v_(&pp, &TT, &phase, &crossed, &f);
                              }) == -999;
        // The older entry: the same volume, or a stop.
        double vo = 0.0;
        int count = 0;
        const bool olderAnswered = zeltest::FatalStatus([&] { vo = tpf_ptov_(&pp, &TT, &count, &f); }) == -999;
        if (olderAnswered != answered || (answered && !(std::fabs(vo - v) <= 1e-12 * v)))
            fault("tpf_ptov_ " + std::to_string(vo) + (olderAnswered ? "" : " (stop)") + " against " +
                      std::to_string(v) + (answered ? "" : " (stop)"),
                  T, p, side);
        const double rL = LiquidRoot(f, T, s, p), rV = VapourRoot(f, T, s, p);
        const bool hasL = std::isfinite(rL) && StableAt(f, rL, T), hasV = std::isfinite(rV) && StableAt(f, rV, T);
        if (!answered) {
            ++stops;
            const bool expected = side == Side::Liquid ? hasL : side == Side::Vapour ? hasV : hasL || hasV;
            if (expected)
                fault("stop where the isotherm has a stable root (liquid " + std::to_string(rL) + ", vapour " +
                          std::to_string(rV) + " kg/m3)",
                      T, p, side);
            return;
        }
        ++answers;
        double rho = 1.0 / v, t = T;
        if (!(std::isfinite(v) && v > 0.0 && StableAt(f, rho, T))) {
            fault("unstable answer " + std::to_string(rho) + " kg/m3", T, p, side);
            return;
        }
        const double back = tpf_p_2_(&rho, &t, &f);
        if (!(std::fabs(back - p) <= 1e-8 * p)) fault("p back " + std::to_string(back), T, p, side);
        const bool liquidBranch = OnBranch(s, rho, true), vapourBranch = OnBranch(s, rho, false);
        if (side == Side::Liquid && !liquidBranch) fault("not the liquid " + std::to_string(rho), T, p, side);
        if (side == Side::Vapour && !vapourBranch) fault("not the vapour " + std::to_string(rho), T, p, side);
        if (!liquidBranch && !vapourBranch) fault("on neither branch " + std::to_string(rho), T, p, side);
        if (hasL && hasV && rL > rV * (1.0 + 1e-6) && (side == Side::Glide || side == Side::Above)) {
            const double rise = GibbsRise(f, T, rV, rL);  // g(liquid) - g(vapour)
            const double want = rise < 0.0 ? rL : rV;
            if (std::fabs(rise) > 1e-3 && !(std::fabs(rho - want) <= 1e-6 * want))
                fault("answers " + std::to_string(rho) + " kg/m3 where the branch of lower Gibbs energy is " +
                          std::to_string(want) + " (g liquid - g vapour = " + std::to_string(rise) + " J/kg)",
                      T, p, side);
        }
        if (readBack) {
            SCOPED_TRACE(std::string(SideName(side)) + " T = " + std::to_string(T) + " p = " + std::to_string(p));
            const int status = zeltest::FatalStatus([&] { tpftest::ExpectOnePhaseReadsBack(f, v, T, p, 1e-8); });
            if (status != -999) fault("read back stops: " + ErrText(), T, p, side);
        }
    };
    constexpr int kTemperatures = 16;
    const double offsets[] = {1e-6, 1e-4, 1e-2};
    for (int k = 0; k < kTemperatures; ++k) {
        const double T = m->t_min + (0.999 * Tc - m->t_min) * k / (kTemperatures - 1.0);
        double Tk = T, x0 = 0.0, x1 = 1.0, rv, rl, pB, pD;
        tpf_sat2_t_(&Tk, &x0, &rv, &rl, &pB, &f);
        tpf_sat2_t_(&Tk, &x1, &rv, &rl, &pD, &f);
        const double hi = std::max(pB, pD), lo = std::min(pB, pD);
        const Isotherm s = Sample(f, T, 1e-4 * lo / (R * T), rhoTop);
        for (double d : offsets) {
            check(T, hi * (1.0 + d), Side::Liquid, s, false);
            check(T, lo * (1.0 - d), Side::Vapour, s, false);
        }
        for (double w : {0.001, 0.05, 0.3, 0.999}) {
            const double p = hi + w * (pMax - hi);
            check(T, p, Side::Liquid, s, p > 1.05 * hi);
        }
        for (double w : {0.5, 0.05}) check(T, w * lo, Side::Vapour, s, true);
        if (hi > lo * (1.0 + 1e-6))
            for (double w : {0.1, 0.5, 0.9}) check(T, lo + w * (hi - lo), Side::Glide, s, false);
    }
    for (double tr : {1.02, 1.2}) {
        const double T = tr * Tc;
        if (T >= tMax) continue;
        const Isotherm s = Sample(f, T, 1e-4 * 0.5 * pc / (R * T), rhoTop);
        for (double pr : {0.5, 1.0, 2.0})
            if (pr * pc < pMax) check(T, pr * pc, Side::Above, s, true);
    }
    RecordProperty("answers", answers);
    RecordProperty("stops", stops);
    std::string text;
    for (std::size_t i = 0; i < faults.size() && i < 25; ++i) text += "\n  " + faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults in " << answers + stops << " states (" << stops
                                << " stops):" << text;
}

INSTANTIATE_TEST_SUITE_P(Media, TpfGlideVolumeSweep, ::testing::ValuesIn(kMedia),
                         [](const ::testing::TestParamInfo<Medium>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// The states the sweep found wrong, one medium each (light enough for every
// platform): a compressed liquid below 0.1 MPa whose branch search closed
// within the rounding of its last step (refused), a glide state where the
// liquid has the lower Gibbs energy (the vapour answered), and the older
// entry inside the N2/C3H8 glide (an unstable root).
//
// Mended next: just below the top of the curve the branch the curve asks
// for was searched alone, and there the isotherm's one root lies beyond its
// reach: between a mixture's critical temperature and its cricondentherm
// just below the dew pressure (N2/C3H8 1/99 at 370.76886655272284 K,
// 4584828.317361339 Pa: the one root 216.743 kg/m3, dp/drho = 1405 m2/s2),
// and a blend's just above its bubble pressure within 3e-4 T of the
// cricondentherm (R410A 0.095 K below it): both entries stopped.
enum class Place {
    Given,         // T and p as given; p = 0: the bubble pressure at T times (1 + 1e-6)
    BelowTopDew,   // midway between the critical temperature and the cricondentherm, the dew pressure (1 - 1e-8)
    BelowTopBubble // T below the cricondentherm, the bubble pressure (1 + 1e-7)
};

struct Edge {
    const char* name;
    Medium medium;
    double T;        // K; for BelowTopBubble, how far below the cricondentherm
    double p;        // Pa
    bool liquid;     // the branch that answers
    bool olderEntry; // tpf_ptov_ asked as well
    Place place = Place::Given;
};

void PrintTo(const Edge& e, std::ostream* os) { *os << e.name; }

const Edge kEdges[] = {
    {"R407C_blend_200K_liquid", {"R407C", kR407c, 21768, 0, 0, 0.0}, 200.0, 19159.970320901339, true, true},
    {"R32_R125_50_bubble_1e6", {"R32_R125", -1, 6, kR32, kR125, 0.5}, 173.52, 0.0, true, false},
    {"R32_R125_50_glide_liquid", {"R32_R125", -1, 6, kR32, kR125, 0.5}, 173.52, 3830.668116, true, false},
    {"N2_C3H8_8_glide_older", {"N2_C3H8", -1, 6, kN2, kC3H8, 0.08}, 196.7914926, 3131831.216, true, true},
    {"N2_C3H8_1_below_top", {"N2_C3H8", -1, 6, kN2, kC3H8, 0.01}, 370.76886655272284, 4584828.317361339, true, true},
    {"N2_C3H8_5_below_top", {"N2_C3H8", -1, 6, kN2, kC3H8, 0.05}, 0.0, 0.0, true, true, Place::BelowTopDew},
    {"N2_C3H8_8_below_top", {"N2_C3H8", -1, 6, kN2, kC3H8, 0.08}, 0.0, 0.0, true, true, Place::BelowTopDew},
    {"R410A_blend_below_top", {"R410A", kR410a, 21768, 0, 0, 0.0}, 0.0949, 0.0, false, true, Place::BelowTopBubble},
    {"R507A_blend_below_top", {"R507A", kR507a, 21768, 0, 0, 0.0}, 0.1091, 0.0, false, true, Place::BelowTopBubble},
};

class TpfGlideVolumeEdges : public TpfGlideVolumeTest, public ::testing::WithParamInterface<Edge> {};

TEST_P(TpfGlideVolumeEdges, AnswerTheStableBranch) {
    const Edge& e = GetParam();
    int f = Init(e.medium);
    ASSERT_GT(f, 0);
    const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
    const TPF_EOS_SAT_GLIDE* g = m->eos_kind == 6 ? m->mixture_data->glide : m->eos_helmholtz->glide;
    double T = e.place == Place::Given          ? e.T
               : e.place == Place::BelowTopDew ? 0.5 * (g->t_crit + g->t_branch_t)
                                                : g->t_branch_t - e.T;
    double p = e.p;
    if (p == 0.0) {
        double x = e.place == Place::BelowTopDew ? 1.0 : 0.0, rv, rl;
        tpf_sat2_t_(&T, &x, &rv, &rl, &p, &f);
        p *= e.place == Place::Given ? 1.0 + 1e-6 : e.place == Place::BelowTopDew ? 1.0 - 1e-8 : 1.0 + 1e-7;
    }
    const Isotherm s = Sample(f, T, 1e-4 * p / (m->specific_gas_constant * T), m->rho_max * m->molar_mass_g);
    double v = 0.0;
    ASSERT_EQ(zeltest::FatalStatus([&] {
                  int phase = -1, crossed = 0;
                  v = tpf_pt_to_v_(&p, &T, &phase, &crossed, &f);
              }),
              -999)
        << ErrText();
    double rho = 1.0 / v, t = T;
    EXPECT_NEAR(tpf_p_2_(&rho, &t, &f), p, 1e-9 * p);
    EXPECT_TRUE(StableAt(f, rho, T));
    EXPECT_TRUE(OnBranch(s, rho, e.liquid)) << rho << " kg/m3";
    // Where the other branch has a density of its own at p too, it lies
    // higher in g (where the isotherm rises all along, both scans find the
    // one root).
    const double other = e.liquid ? VapourRoot(f, T, s, p) : LiquidRoot(f, T, s, p);
    if (std::isfinite(other) && std::fabs(other - rho) > 1e-6 * rho) {
        const double rise = e.liquid ? GibbsRise(f, T, other, rho) : GibbsRise(f, T, rho, other);
        EXPECT_LT(e.liquid ? rise : -rise, 0.0) << "g(liquid) - g(vapour) = " << rise << " J/kg";
    }
    if (!e.olderEntry) return;
    double vo = 0.0;
    int count = 0;
    ASSERT_EQ(zeltest::FatalStatus([&] { vo = tpf_ptov_(&p, &T, &count, &f); }), -999) << ErrText();
    EXPECT_EQ(vo, v);
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 51);
}

INSTANTIATE_TEST_SUITE_P(States, TpfGlideVolumeEdges, ::testing::ValuesIn(kEdges),
                         [](const ::testing::TestParamInfo<Edge>& i) { return std::string(i.param.name); });

}  // namespace

// The volume at (p, T) of the pseudo-pure blends (code 21768, as the gas
// library creates them) and of the nitrogen/propane mixtures is a stable
// state of their equation (dp/dv < 0, cp > 0) on the side of the curve the
// state asks for, taken from the branch of the isotherm it lies on.
//
// Mended: a blend between its bubble and dew pressures got the glide's
// two-phase volume, no state of its equation (R407C at 201 K and 1.1 times
// the saturation pressure, 17 959 Pa: 1021.6 kg/m3 with dp/dv = +1.6e14 and
// cp = -7.9e4 J/(kg K)); just beside the curve the lookup's bubble or dew
// temperature at p put the state on the other side (R404A at 201 K and the
// bubble pressure: a vapour of 1.44 kg/m3; R410A at 250 K and the dew
// pressure: a liquid of 1256 kg/m3); near the critical point the iteration
// ended on the vapour branch for a liquid (R507A at 340 K, the bubble
// pressure: 290.6 kg/m3 for about 700).  The 8 % N2/C3H8 mixture on its
// 3.2209 MPa isobar got the two-phase volume of its curve's glide (523.3
// kg/m3 at t_min with dp/dv > 0, cp = -5.9e6 J/(kg K)), 5 % N2 on its 2.83
// MPa isobar likewise (NaN sound speed at 157 K and 192 K).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "tests/twophase/tpf_mix_fixture.h"
#include "twophase/tpf_eos_sat_common.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"
#include "twophase/tpf_utils.h"

namespace {

using zeltest::ErrText;

constexpr int kN2 = 2, kC3H8 = 29, kR404a = 23, kR407c = 24, kR410a = 25, kR507a = 26;

// Where a row's pressure lies: a factor times the bubble pressure, the dew
// pressure or the mean saturation pressure `tpf_sat3_t_` gives at T, or a
// pressure in Pa.
enum class At { Bubble, Dew, Mean, Pa };

struct Point {
    const char* name;
    double T;  // K; 0: t_min
    At at;
    double factor;  // times the pressure named, or the pressure (Pa)
    bool readBack;  // outside the curve's glide: the flashes give the state back
};

// A medium (initialised once) with its states.
struct Case {
    const char* name;
    int index;  // blend (database index), or -1 for N2/C3H8
    double n2;  // N2 mass fraction of N2/C3H8
    std::vector<Point> points;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    // Blends between their bubble and dew pressures: the branch of their
    // equation's own saturation.  Beside their curve: within a rounding of
    // it the equation's density lies beside the given curve's (about 1e-6
    // apart), which the flashes and tpf_vt_to_p_ then take for a saturated
    // state, so those states are read back a little further off the curve.
    {"R407C",
     kR407c,
     0.0,
     {{"201 K 1.1 psat", 201.0, At::Mean, 1.1, false},
      {"201 K 0.85 psat", 201.0, At::Mean, 0.85, false},
      {"300 K 1.05 psat", 300.0, At::Mean, 1.05, false},
      {"300 K dew", 300.0, At::Dew, 1.0 - 1e-6, false},
      {"300 K 0.99 dew", 300.0, At::Dew, 0.99, true}}},
    {"R404A",
     kR404a,
     0.0,
     {{"201 K 1.02 psat", 201.0, At::Mean, 1.02, false},
      {"201 K bubble", 201.0, At::Bubble, 1.0 + 1e-9, false},
      {"201 K 1.001 bubble", 201.0, At::Bubble, 1.001, true},
      {"340 K bubble", 340.0, At::Bubble, 1.0 + 1e-9, false}}},
    {"R410A",
     kR410a,
     0.0,
     {{"201 K psat (1 + 1e-6)", 201.0, At::Mean, 1.0 + 1e-6, false},
      {"201 K 1.001 bubble", 201.0, At::Bubble, 1.001, true},
      {"250 K dew", 250.0, At::Dew, 1.0 - 1e-9, false},
      {"250 K 0.999 dew", 250.0, At::Dew, 0.999, true}}},
    {"R507A",
     kR507a,
     0.0,
     {{"201 K psat (1 - 1e-6)", 201.0, At::Mean, 1.0 - 1e-6, false},
      {"340 K bubble", 340.0, At::Bubble, 1.0 + 1e-6, false},
      {"340 K 1.001 bubble", 340.0, At::Bubble, 1.001, true}}},
    // N2/C3H8 on isobars at half their critical pressure: mostly between
    // their bubble and dew pressures (the 5 % liquid at t_min above its
    // bubble pressure lies below its curve's liquid density, which the
    // read-back takes for a saturated state).
    {"N2C3H8_8pct",
     -1,
     0.08,
     {{"t_min", 0.0, At::Pa, 3.2209e6, false},
      {"132.48 K", 132.48, At::Pa, 3.2209e6, false},
      {"236 K", 236.0, At::Pa, 3.2209e6, false},
      {"289 K", 289.0, At::Pa, 3.2209e6, false}}},
    {"N2C3H8_5pct",
     -1,
     0.05,
     {{"t_min", 0.0, At::Pa, 2.83e6, false},
      {"157 K", 157.0, At::Pa, 2.83e6, false},
      {"192 K", 192.0, At::Pa, 2.83e6, false}}},
};

class TpfStableVolume : public tpftest::TpfTest, public ::testing::WithParamInterface<Case> {
protected:
    static int Init(const Case& r) {
        if (r.index >= 0) return InitBlend(r.index, 21768);
        const int idx[2] = {kN2, kC3H8};
        const double w[2] = {r.n2, 1.0 - r.n2};
        int number = 0;
        EXPECT_EQ(tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, idx, w, 1, 1, &number), 0) << ErrText();
        return tpf_get_system_()->n_media;
    }
};

// The isotherm through (v, T) at density rho.
double PressureAt(double rho, double T, int f) { return tpf_p_2_(&rho, &T, &f); }

void Check(int f, const Point& r) {
    const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
    double T = r.T > 0.0 ? r.T : m->t_min;
    double rhoB, rhoLB, pB, rhoVD, rhoLD, pD, rhoV, rhoL, pM, x0 = 0.0, x1 = 1.0;
    tpf_sat2_t_(&T, &x0, &rhoB, &rhoLB, &pB, &f);
    tpf_sat2_t_(&T, &x1, &rhoVD, &rhoLD, &pD, &f);
    tpf_sat3_t_(&T, &rhoV, &rhoL, &pM, &f);
    double p = r.factor * (r.at == At::Bubble ? pB : r.at == At::Dew ? pD : r.at == At::Mean ? pM : 1.0);
    double v = 0.0;
    zeltest::ClearText();
    ASSERT_EQ(zeltest::FatalStatus([&] {
                  int phase = -1, crossed = 0;
                  v = tpf_pt_to_v_(&p, &T, &phase, &crossed, &f);
              }),
              -999)
        << ErrText();
    const double rho = 1.0 / v;
    // A root of the equation at p, stable.
    EXPECT_NEAR(PressureAt(rho, T, f), p, 1e-9 * p);
    EXPECT_LT(tpf_dpdv_(&v, &T, &f), 0.0);
    EXPECT_GT(tpf_cp_(&v, &T, &f), 0.0);
    EXPECT_TRUE(std::isfinite(tpf_sound_(&v, &T, &f)));
    // Its branch: a liquid (denser than the critical density) from which
    // the isotherm rises steadily to the highest density, or a vapour up to
    // which it rises steadily from the ideal gas.
    double pc, vc, Tc;
    tpf_crit_(&pc, &vc, &Tc, &f);
    const bool liquid = rho > 1.0 / vc;
    const double top = m->rho_max * m->molar_mass_g;
    double last = p;
    for (int k = 1; k <= 40; ++k) {
        const double d = liquid ? rho + (top - rho) * k / 40.0 : rho * k / 41.0;
        const double pk = PressureAt(d, T, f);
        if (liquid) {
            EXPECT_GT(pk, last) << "at " << d << " kg/m3";
        } else if (k > 1) {
            EXPECT_GT(pk, last) << "at " << d << " kg/m3";
        }
        last = pk;
    }
    // The side asked beside the curve; a blend's curve is its given data,
    // which its equation meets within about 1e-5 in density.
    if (r.at == At::Bubble) {
        EXPECT_TRUE(liquid);
        EXPECT_GE(rho, rhoLB * (1.0 - 1e-4));
    }
    if (r.at == At::Dew) {
        EXPECT_FALSE(liquid);
        EXPECT_LE(rho, rhoVD * (1.0 + 1e-4));
    }
    if (!r.readBack) return;
    EXPECT_EQ(zeltest::FatalStatus([&] { tpftest::ExpectOnePhaseReadsBack(f, v, T, p, 1e-8); }), -999) << ErrText();
}

TEST_P(TpfStableVolume, AnswersAStableStateOnTheSideAsked) {
    const Case& c = GetParam();
    int f = Init(c);
    ASSERT_GT(f, 0);
    for (const Point& pt : c.points) {
        SCOPED_TRACE(pt.name);
        Check(f, pt);
    }
}

INSTANTIATE_TEST_SUITE_P(Media, TpfStableVolume, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

class TpfStableVolumeBlend : public tpftest::TpfTest {};

// Mended: a blend's (p, s) flash took the saturation at p at the middle of
// its glide (the mean of its bubble and dew temperatures), so that its dew
// vapour, and a vapour 1 % below its dew pressure, came back as two-phase
// states up to 3.5 K colder (R407C's dew vapour at 250 K: 246.63 K), and its
// (p, h) flash read the bubble and dew temperatures at p from the given
// curve by pressure, which puts them up to 8e-4 K off (R404A's dew vapour
// at 330 K); read at the glide's ends, with the bubble and dew temperatures
// at p taken on the curve by temperature, the blend's saturated states
// (their enthalpy u + p v at the curve's pressure) come back through both
// flashes to their temperature and volume.
TEST_F(TpfStableVolumeBlend, BlendSaturatedStatesComeBackThroughTheFlashes) {
    for (int idx : {kR404a, kR407c, kR410a, kR507a}) {
        int f = InitBlend(idx, 21768);
        ASSERT_GT(f, 0);
        for (double T : {250.0, 300.0, 330.0}) {
            for (double x : {0.0, 1.0}) {
                SCOPED_TRACE(std::to_string(idx) + " at " + std::to_string(T) + " K, x " + std::to_string(x));
                double rhoV, rhoL, p, q = x;
                tpf_sat2_t_(&T, &q, &rhoV, &rhoL, &p, &f);
                double vV = 1.0 / rhoV, vL = 1.0 / rhoL, v = x == 0.0 ? vL : vV;
                for (bool entropy : {true, false}) {
                    SCOPED_TRACE(entropy ? "(p, s)" : "(p, h)");
                    double y = entropy ? tpf_s_(&v, &T, &f) : tpf_u_(&v, &T, &f) + p * v;
                    double vo = 0.0, To = 0.0, memo[4] = {};
                    zeltest::ClearText();
                    EXPECT_EQ(zeltest::FatalStatus([&] {
                                  if (entropy)
                                      tpf_ps_to_tv_(&p, &y, &vo, &To, memo, &f);
                                  else
                                      tpf_ph_to_tv_(&p, &y, &vo, &To, memo, &f);
                              }),
                              -999)
                        << ErrText();
                    EXPECT_NEAR(To, T, 1e-9 * T);
                    EXPECT_NEAR(vo, v, 1e-9 * (vV - vL));
                }
            }
        }
    }
}

// A glide lookup whose bubble and dew pressures lie three times above those
// of R410A's equation near 300 K (the curve of tpf_mix_fixture.h's synthetic
// glide scaled), standing in for a blend's given curve: at 300 K and 3 MPa it
// asks for a vapour, where the equation's vapour branch ends below 3 MPa.
TPF_EOS_SAT_GLIDE* ScaledGlide(double scale) {
    using G = tpftest::SyntheticGlide;
    TPF_EOS_SAT_GLIDE* g = tpf_create_TPF_EOS_SAT_GLIDE_instance();
    const int n = G::kN;
    std::vector<double> T(n), pV(n), pL(n), rL(n), rV(n), tB(n), rLp(n), rVp(n);
    polynom_2nd_order_create_range(n, G::kTc, 230.0, T.data());
    for (int i = 0; i < n; ++i) {
        pV[i] = scale * G::pDew(T[i]);
        pL[i] = scale * G::pBub(T[i]);
        rL[i] = G::rhoL(T[i]);
        rV[i] = G::rhoV(T[i]);
        tB[i] = G::tBub(pV[i] / scale);
        rLp[i] = G::rhoL(tB[i]);
        rVp[i] = G::rhoV(T[i]);
    }
    EXPECT_EQ(tpf_eos_sat_glide_init_pressure_driven_splines(g, n, pV.data(), tB.data(), T.data(), rLp.data(), rVp.data()), 0);
    EXPECT_EQ(tpf_eos_sat_glide_init_temperature_driven_splines(g, n, T.data(), pL.data(), pV.data(), rL.data(), rV.data()), 0);
    EXPECT_EQ(tpf_eos_sat_glide_init_glide_splines(g, n, T.data(), pL.data(), pV.data(), rL.data(), rV.data()), 0);
    g->t_branch_t = g->p_branch_t = G::kTc;
    g->t_branch_p = g->p_branch_p = scale * G::kPc;
    g->t_branch_rho = g->p_branch_rho = 460.0;
    return g;
}

// Where the side asked has no density of the equation at p, the entry stops
// naming the state.
TEST_F(TpfStableVolumeBlend, WhereTheSideAskedHasNoDensityTheEntryStops) {
    int f = InitBlend(kR410a, 21768);
    ASSERT_GT(f, 0);
    TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
    tpf_reset_TPF_EOS_SAT_GLIDE_instance(m->eos_helmholtz->glide);
    std::free(m->eos_helmholtz->glide);
    m->eos_helmholtz->glide = ScaledGlide(3.0);
    double p = 3e6, T = 300.0;
    ASSERT_LT(p, tpf_eos_sat_glide_get_pVapA_from_t(m->eos_helmholtz->glide, T));
    // The equation's isotherm: no vapour density reaches 3 MPa (its largest
    // pressure below the critical density, sampled finely, lies below it).
    double pMax = 0.0;
    for (int k = 1; k <= 2000; ++k) {
        double rho = 0.25 * k;  // up to 500 kg/m3, the critical density about 459
        pMax = std::fmax(pMax, tpf_p_2_(&rho, &T, &f));
    }
    ASSERT_LT(pMax, p);
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] {
                  int phase = -1, crossed = 0;
                  tpf_pt_to_v_(&p, &T, &phase, &crossed, &f);
              }),
              1);
    const std::string err = ErrText();
    EXPECT_NE(err.find("no state of one phase has p = 3e+06 Pa and T = 300 K"), std::string::npos) << err;
    EXPECT_NE(err.find("R410A"), std::string::npos) << err;
    // 1 MPa lies below its vapour branch's end: the vapour.
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] {
                  int phase = -1, crossed = 0;
                  double p1 = 1e6;
                  double v = tpf_pt_to_v_(&p1, &T, &phase, &crossed, &f), pc, vc, Tc;
                  EXPECT_NEAR(tpf_p_(&v, &T, &f), p1, 1e-9 * p1);
                  tpf_crit_(&pc, &vc, &Tc, &f);
                  EXPECT_GT(v, vc);
              }),
              -999)
        << ErrText();
}

// The real roots, ascending, of x^3 + a x^2 + b x + c with three real roots
// (the trigonometric form).
std::vector<double> CubicRoots(double a, double b, double c) {
    const double q = (a * a - 3.0 * b) / 9.0, r = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) / 54.0;
    const double th = std::acos(r / std::sqrt(q * q * q)), k = -2.0 * std::sqrt(q);
    const double pi = std::acos(-1.0);
    std::vector<double> x = {k * std::cos(th / 3.0) - a / 3.0, k * std::cos((th + 2.0 * pi) / 3.0) - a / 3.0,
                             k * std::cos((th - 2.0 * pi) / 3.0) - a / 3.0};
    std::sort(x.begin(), x.end());
    return x;
}

// The reduced van der Waals isotherm p = 8 T rho / (3 - rho) - 3 rho^2 at
// T = 0.8, optionally with a wave inside its dome (a stretch of rising
// pressure about rho = 1.25, below the pressures asked, as multi-fluid
// mixture equations have).
struct VdW {
    double T = 0.8, wave = 0.0;
    void operator()(double r, double* P, double* D) const {
        const double w = wave * std::exp(-200.0 * (r - 1.3) * (r - 1.3));
        *P = 8.0 * T * r / (3.0 - r) - 3.0 * r * r + w;
        *D = 24.0 * T / ((3.0 - r) * (3.0 - r)) - 6.0 * r - 400.0 * (r - 1.3) * w;
    }
};

// The branch densities against the roots of the van der Waals cubic
// 3 rho^3 - 9 rho^2 + (8 T + p) rho - 3 p = 0 and its spinodals, the roots
// below 3 of rho (3 - rho)^2 = 4 T: the vapour branch has no density above
// the vapour spinodal's pressure, the liquid branch none below the liquid
// spinodal's, a start inside the dome finds its branch, and a wave inside
// the dome is no vapour.
TEST(TpfBranchDensity, VanDerWaalsBranchesAndTheirEnds) {
    const VdW iso;
    const double T = iso.T;
    const std::vector<double> sp = CubicRoots(-6.0, 9.0, -4.0 * T);
    const double rhoSV = sp[0], rhoSL = sp[1];
    double pSV, pSL, d;
    iso(rhoSV, &pSV, &d);
    iso(rhoSL, &pSL, &d);
    ASSERT_LT(rhoSL, 3.0);
    ASSERT_LT(pSL, 0.3);
    ASSERT_GT(pSV, 0.3);
    const double p = 0.3, ideal = 3.0 * p / (8.0 * T);
    const std::vector<double> roots = CubicRoots(-3.0, (8.0 * T + p) / 3.0, -p);  // 0.1716, 0.9122, 1.9162
    EXPECT_NEAR(TpfBranchDensity(iso, p, 2.9, true), roots[2], 1e-12);
    EXPECT_NEAR(TpfBranchDensity(iso, p, 1.0, true), roots[2], 1e-12);
    EXPECT_NEAR(TpfBranchDensity(iso, p, ideal, false), roots[0], 1e-12);
    EXPECT_TRUE(std::isnan(TpfBranchDensity(iso, pSV * 1.001, ideal, false)));
    EXPECT_TRUE(std::isnan(TpfBranchDensity(iso, pSL - 0.01, 2.9, true)));
    // Either branch, by the lower Gibbs energy: below the saturation
    // pressure (about 0.383 at T = 0.8) the vapour.
    const auto gibbs = [T](double r) { return 8.0 * T / 3.0 * (r / (3.0 - r) - std::log(3.0 / r - 1.0)) - 6.0 * r; };
    int chosen = -2;
    EXPECT_NEAR(TpfStableDensity(iso, gibbs, p, 2.9, ideal, -1, &chosen), roots[0], 1e-12);
    EXPECT_EQ(chosen, 1);
    const std::vector<double> high = CubicRoots(-3.0, (8.0 * T + 0.45) / 3.0, -0.45);
    EXPECT_NEAR(TpfStableDensity(iso, gibbs, 0.45, 2.9, 3.0 * 0.45 / (8.0 * T), -1, &chosen), high[2], 1e-12);
    EXPECT_EQ(chosen, 0);
    // With the wave: a start on it (rising, below p) still finds the vapour.
    VdW waved;
    waved.wave = 0.3;
    double pw, dw;
    waved(1.25, &pw, &dw);
    ASSERT_GT(dw, 0.0);
    ASSERT_LT(pw, p);
    EXPECT_NEAR(TpfBranchDensity(waved, p, 1.25, false), roots[0], 1e-12);
    // The vapour search from the ideal gas's pressure and slope (R T = 8 T / 3)
    // rather than the equation's at its start: the same root, the same end.
    const double RT = 8.0 * T / 3.0;
    EXPECT_NEAR(TpfBranchDensity(iso, p, ideal, false, nullptr, RT), roots[0], 1e-12);
    EXPECT_TRUE(std::isnan(TpfBranchDensity(iso, pSV * 1.001, ideal, false, nullptr, RT)));
    EXPECT_NEAR(TpfBranchDensity(waved, p, 1.25, false, nullptr, RT), roots[0], 1e-12);
}

// The vapour search from a seed near its root (as the blends and mixtures
// take one from their curve's dew point): a seed on the vapour branch, below
// or above the root, gives the root; a seed off the branch's concave stretch
// from zero density (past its spinodal, on the unstable stretch, on the
// liquid branch below or above p, on a wave inside the dome) is not taken,
// and the search from the ideal gas still finds the vapour; where the branch
// does not reach p there is none, seed or not.  Roots from the cubic.
TEST(TpfBranchDensity, VanDerWaalsVapourFromASeed) {
    VdW iso, waved;
    waved.wave = 0.3;
    const double T = iso.T, RT = 8.0 * T / 3.0, p = 0.3, ideal = 3.0 * p / (8.0 * T);
    const std::vector<double> roots = CubicRoots(-3.0, (8.0 * T + p) / 3.0, -p);  // 0.1716, 0.9122, 1.9162
    const std::vector<double> sp = CubicRoots(-6.0, 9.0, -4.0 * T);                 // spinodals 0.5205, 1.5743
    struct Seed {
        const char* where;
        const VdW& iso;
        double rho;
    };
    const Seed seeds[] = {
        {"just below the root", iso, 0.98 * roots[0]},  {"just above the root", iso, 1.02 * roots[0]},
        {"far above the root", iso, 0.3},                {"next to the spinodal", iso, 0.98 * sp[0]},
        {"on the unstable stretch", iso, 0.8},           {"liquid below p", iso, 1.8},
        {"liquid above p", iso, 2.5},                    {"on the wave", waved, 1.25},
    };
    for (const Seed& s : seeds) {
        SCOPED_TRACE(s.where);
        EXPECT_NEAR(TpfBranchDensity(s.iso, p, ideal, false, nullptr, RT, s.rho), roots[0], 1e-12);
    }
    double pSV, d;
    iso(sp[0], &pSV, &d);
    for (double seed : {0.9 * sp[0], 0.3, 0.2})
        EXPECT_TRUE(std::isnan(TpfBranchDensity(iso, 1.001 * pSV, 3.0 * 1.001 * pSV / (8.0 * T), false, nullptr, RT,
                                                seed)));
}

// The one real root of x^3 + a x^2 + b x + c where it has one (Cardano).
double SingleCubicRoot(double a, double b, double c) {
    const double q = (a * a - 3.0 * b) / 9.0, r = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) / 54.0;
    const double A = -std::copysign(std::cbrt(std::fabs(r) + std::sqrt(r * r - q * q * q)), r);
    return A + (A != 0.0 ? q / A : 0.0) - a / 3.0;
}

// Above the critical temperature (T = 1 reduced) the van der Waals isotherm
// rises all along: the bracketed Newton iteration finds its one root from the
// ideal gas below the critical pressure and from the critical density above
// it, from the gas to ten times the critical pressure, and answers it as the
// liquid side; below the critical temperature, from inside the dome where
// the isotherm falls, or beyond the pole, it gives none (the branch searches
// take over).
TEST(TpfRisingIsothermDensity, VanDerWaalsAboveItsCriticalTemperature) {
    for (double T : {1.0001, 1.02, 1.1, 1.5, 3.0}) {
        VdW iso;
        iso.T = T;
        for (double p : {0.001, 0.1, 0.5, 0.9, 1.0, 1.1, 1.5, 2.5, 5.0}) {
            SCOPED_TRACE("T = " + std::to_string(T) + ", p = " + std::to_string(p));
            // Cardano's root of a small density carries the rounding of the
            // unit terms it is the difference of.
            const double root = SingleCubicRoot(-3.0, (8.0 * T + p) / 3.0, -p), tol = 1e-12 * root + 1e-15;
            const double ideal = 3.0 * p / (8.0 * T), start = p < 1.0 ? ideal : std::fmax(ideal, 1.0);
            EXPECT_NEAR(TpfRisingIsothermDensity(iso, p, start), root, tol);
            EXPECT_NEAR(TpfRisingIsothermDensity(iso, p, ideal), root, tol);
            int chosen = -2;
            const auto gibbs = [](double) { return 0.0; };
            EXPECT_NEAR(TpfStableDensity(iso, gibbs, p, 2.9, ideal, -1, &chosen, true, start), root, tol);
            EXPECT_EQ(chosen, 0);
        }
    }
    const VdW dome;  // T = 0.8
    double P, D;
    dome(1.0, &P, &D);
    ASSERT_LT(D, 0.0);
    EXPECT_TRUE(std::isnan(TpfRisingIsothermDensity(dome, 0.3, 1.0)));
    // A step beyond the pole at density 3, where the pressure turns negative:
    // none either, rather than a bracket lost past the root.
    VdW hot;
    hot.T = 1.02;
    EXPECT_TRUE(std::isnan(TpfRisingIsothermDensity(hot, 60.0, 3.5)));
}

}  // namespace

// Nitrogen/propane user mixtures across the nitrogen content where their
// phase envelope changes shape: up to a few percent by mass the bubble
// pressure falls steadily with the temperature and the curve builds; from
// about 10 % it turns back (a minimum between two maxima), and at high
// nitrogen content it rises as the temperature falls (toward liquid-liquid
// separation), so that no temperature from pressure is single-valued there.
// Reference values: the published equations and pair parameters solved apart
// from the library (tools/twophase/mix_n2_c3h8.py, mpmath; CTest
// mix_n2_c3h8_check re-runs it and finds its printed values here).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

namespace {

constexpr int kN2 = 2, kC3H8 = 29;

// Bubble and dew pressures (Pa) at 250 K and at 340 K; the dew temperature
// (K) at 2 MPa; a pressure (Pa) and the bubble temperature (K) there; the
// critical temperature (K), pressure (Pa) and density (kg/m3).
struct Built {
    double n2;  // mass fraction
    double pBub250, pDew250, pBub340, pDew340, tDew2MPa, p, tBub, tc, pc, rhoc;
};
constexpr Built kBuilt[] = {
    {0.01, 1.0272576222e+6, 2.21680001158e+5, 3.0192177424e+6, 2.49352056769e+6, 3.29305085577e+2, 2.0e+6,
     3.10991984649e+2, 3.70766530917e+2, 4.58198988232e+6, 2.14854377213e+2},
    {0.045, 3.79429920487e+6, 2.35273874891e+5, 5.03949812416e+6, 2.72147823213e+6, 3.2563997667e+2, 4.5e+6,
     3.16618224416e+2, 3.70821246232e+2, 5.53076286498e+6, 2.16890097254e+2},
    {0.05, 4.18032683658e+6, 2.37294854258e+5, 5.31635970869e+6, 2.75542196088e+6, 3.25137899127e+2, 4.5e+6,
     2.94514787614e+2, 3.70702631308e+2, 5.66101020451e+6, 2.17516406038e+2},
};

// Points of the bubble branch, in its order: (T K, p Pa).
struct Refused {
    double n2;
    const char* composition;  // as the medium names it
    const char* variable;     // the one the curve is not single-valued in
    std::vector<std::pair<double, double>> bubble;
};
const Refused kRefused[] = {
    // The bubble pressure falls, then rises again as the temperature falls.
    {0.1, "10% N2, 90% C3H8", "pressure",
     {{3.4e+2, 7.88185661546e+6}, {2.99e+2, 7.81976925463e+6}, {2.24e+2, 7.95574264821e+6}}},
    // It rises as the temperature falls, and the branch (a liquid-liquid
    // boundary by then) turns back to higher temperatures: two points at 200 K.
    {0.5, "50% N2, 50% C3H8", "temperature",
     {{3.0e+2, 2.03912495344e+7}, {2.5e+2, 2.70703988279e+7}, {2.0e+2, 4.75462848867e+7}, {2.0e+2, 1.63359435574e+8}}},
};

class TpfN2C3H8 : public tpftest::TpfTest {
protected:
    static int Init(double n2) {
        const int idx[2] = {kN2, kC3H8};
        const double w[2] = {n2, 1.0 - n2};
        int number = 0;
        if (tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, idx, w, 1, 1, &number) != 0) return 0;
        return tpf_get_system_()->n_media;
    }
};

// Up to 5 %: the curve builds, its bubble and dew states from temperature and
// from pressure and its critical point agree with the equal-fugacity and
// criticality solves.  At 5 % the spinodal sweep used to leave the liquid
// branch for a wave of the isotherm inside the dome, and the density solves
// of the marching then failed ("unable to determine saturation curve").
TEST_F(TpfN2C3H8, CurvesUpToFivePercentMatchAnIndependentSolve) {
    for (const Built& c : kBuilt) {
        SCOPED_TRACE("N2 mass fraction " + std::to_string(c.n2));
        int f = Init(c.n2);
        ASSERT_NE(f, 0) << zeltest::ErrText();
        const TPF_EOS_SAT_GLIDE* g = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f)->mixture_data->glide;
        // The curve is a spline through the marched points.
        EXPECT_NEAR(tpf_eos_sat_glide_get_pLiqA_from_t(g, 250.0), c.pBub250, 5e-6 * c.pBub250);
        EXPECT_NEAR(tpf_eos_sat_glide_get_pVapA_from_t(g, 250.0), c.pDew250, 5e-6 * c.pDew250);
        EXPECT_NEAR(tpf_eos_sat_glide_get_pLiqA_from_t(g, 340.0), c.pBub340, 5e-6 * c.pBub340);
        EXPECT_NEAR(tpf_eos_sat_glide_get_pVapA_from_t(g, 340.0), c.pDew340, 5e-6 * c.pDew340);
        EXPECT_NEAR(tpf_eos_sat_glide_get_tVapK_from_p(g, 2e6), c.tDew2MPa, 5e-6 * c.tDew2MPa);
        EXPECT_NEAR(tpf_eos_sat_glide_get_tLiqK_from_p(g, c.p), c.tBub, 5e-6 * c.tBub);
        double p = 0.0, v = 0.0, T = 0.0;
        tpf_crit_(&p, &v, &T, &f);
        EXPECT_NEAR(T, c.tc, 1e-6);
        EXPECT_NEAR(1.0 / v, c.rhoc, 1e-7 * c.rhoc);
        // The medium's pressure takes the mole-fraction mean of the
        // constituents' gas constants, the reference one constant: 2e-6 apart.
        EXPECT_NEAR(p, c.pc, 5e-6 * c.pc);
    }
}

// From 10 %: the independent solve shows the bubble branch turning back in
// pressure (10 %) or in temperature (50 %); the curve is refused with that
// reason and the composition, not with the spline builder's text.
TEST_F(TpfN2C3H8, EnvelopesNotSingleValuedAreRefusedWithTheirReason) {
    for (const Refused& c : kRefused) {
        SCOPED_TRACE("N2 mass fraction " + std::to_string(c.n2));
        // The reference's reason: pressures that do not fall steadily along
        // the branch, or two pressures at one temperature.
        bool falls = true, twice = false;
        for (std::size_t i = 1; i < c.bubble.size(); ++i) {
            falls = falls && c.bubble[i].second < c.bubble[i - 1].second;
            twice = twice || c.bubble[i].first == c.bubble[i - 1].first;
        }
        ASSERT_TRUE(std::string(c.variable) == "pressure" ? !falls : twice);
        zeltest::ErrText().clear();
        EXPECT_EQ(Init(c.n2), 0);
        const std::string err = zeltest::ErrText();
        EXPECT_NE(err.find(std::string("is not single-valued in ") + c.variable), std::string::npos) << err;
        EXPECT_NE(err.find(c.composition), std::string::npos) << err;
        EXPECT_NE(err.find("unable to determine saturation curve"), std::string::npos) << err;
        EXPECT_EQ(err.find("Spline interpolation"), std::string::npos) << err;
    }
}

}  // namespace

namespace {

// Mended: the curve's saturated liquid density, a spline through marched
// points up to 5 K apart at low temperatures, lay off the equation's own
// liquid at the bubble pressure (1 % N2 at t_min: the equation gave 9.7 MPa
// at it against the curve's 0.4035 MPa), so that the equation's compressed
// liquid read as two-phase: tpf_vt_to_p_ of tpf_pt_to_v_'s liquid at 1 %,
// t_min and 9.164 MPa answered the bubble pressure 0.4034 MPa, and a liquid
// 0.45 K below its bubble point (1 %, 89.4219 K, 0.40710 MPa) came back from
// (p, h) at 90.2467 K.  The saturated densities are now the equation's own
// roots at the curve's (T, p).  Each row: a stable root (dp/dv < 0, cp > 0)
// on the liquid side of the curve, read back as itself by tpf_vt_to_p_,
// tpf_pv_to_t_ and both flashes.
TEST_F(TpfN2C3H8, CompressedLiquidReadsBackAsLiquid) {
    struct Row {
        const char* name;
        double n2;  // mass fraction
        double T;   // K; 0 for t_min
        double p;   // Pa
    };
    const Row rows[] = {
        {"1 % t_min 9.164 MPa", 0.01, 0.0, 9.164e6},
        {"1 % 0.45 K below the bubble point", 0.01, 89.4219, 0.40710e6},
        {"5 % t_min 9.164 MPa", 0.05, 0.0, 9.164e6},
        {"8 % t_min 9.164 MPa", 0.08, 0.0, 9.164e6},
        {"5 % 120 K 5 MPa", 0.05, 120.0, 5e6},
    };
    std::map<double, int> media;  // each composition initialised once
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        zeltest::ClearText();
        if (!media.count(r.n2)) media[r.n2] = Init(r.n2);
        int f = media[r.n2];
        ASSERT_NE(f, 0) << zeltest::ErrText();
        const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
        double T = r.T > 0.0 ? r.T : m->t_min, p = r.p;
        EXPECT_EQ(zeltest::FatalStatus([&] {
                      double rhoV, rhoL, pBub, x = 0.0;
                      tpf_sat2_t_(&T, &x, &rhoV, &rhoL, &pBub, &f);
                      ASSERT_GT(p, pBub);
                      int phase = -1, crossed = 0;
                      double v = tpf_pt_to_v_(&p, &T, &phase, &crossed, &f);
                      EXPECT_GE(1.0 / v, rhoL);
                      EXPECT_LT(tpf_dpdv_(&v, &T, &f), 0.0);
                      EXPECT_GT(tpf_cp_(&v, &T, &f), 0.0);
                      tpftest::ExpectOnePhaseReadsBack(f, v, T, p, 1e-8);
                  }),
                  -999)
            << zeltest::ErrText();
    }
}

}  // namespace

namespace {

// The slopes over T of the saturated densities the curve reports are those
// of its densities: central differences of the densities, 1 % N2 from just
// above t_min, where the liquid densities (the equation's own) left the
// marched points' spline (its slope there -1.0595 kg/(m3 K) on its linear
// end, the densities' -1.0445).
TEST_F(TpfN2C3H8, SaturatedDensitySlopesFollowTheDensities) {
    const int f = Init(0.01);
    ASSERT_NE(f, 0) << zeltest::ErrText();
    const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
    const TPF_EOS_SAT_GLIDE* g = m->mixture_data->glide;
    for (double T : {m->t_min + 0.5, 120.0, 200.0, 300.0}) {
        SCOPED_TRACE(T);
        const double d = 1e-4;
        const double fdL =
            (tpf_eos_sat_glide_get_rhoLiq_from_t(g, T + d) - tpf_eos_sat_glide_get_rhoLiq_from_t(g, T - d)) / (2 * d);
        const double fdV =
            (tpf_eos_sat_glide_get_rhoVap_from_t(g, T + d) - tpf_eos_sat_glide_get_rhoVap_from_t(g, T - d)) / (2 * d);
        EXPECT_NEAR(tpf_eos_sat_glide_get_drhodtLiq_from_t(g, T), fdL, 1e-5 * std::fabs(fdL));
        EXPECT_NEAR(tpf_eos_sat_glide_get_drhodtVap_from_t(g, T), fdV, 1e-5 * std::fabs(fdV));
    }
}

}  // namespace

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

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

namespace {

using zeltest::ErrText;

constexpr int kN2 = 2, kC3H8 = 29, kR404a = 23, kR407c = 24, kR410a = 25, kR507a = 26;

// Where a row's pressure lies: a factor times the bubble pressure, the dew
// pressure or the mean saturation pressure `tpf_sat3_t_` gives at T, or a
// pressure in Pa.
enum class At { Bubble, Dew, Mean, Pa };

struct Row {
    const char* name;
    int index;      // blend (database index), or -1 for N2/C3H8
    double n2;      // N2 mass fraction of N2/C3H8
    double T;       // K; 0: t_min
    At at;
    double factor;  // times the pressure named, or the pressure (Pa)
    bool readBack;  // outside the curve's glide: the flashes give the state back
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

const Row kRows[] = {
    // Blends between their bubble and dew pressures: the branch of their
    // equation's own saturation.
    {"R407C_201K_1_1_psat", kR407c, 0, 201.0, At::Mean, 1.1, false},
    {"R407C_201K_0_85_psat", kR407c, 0, 201.0, At::Mean, 0.85, false},
    {"R407C_300K_1_05_psat", kR407c, 0, 300.0, At::Mean, 1.05, false},
    {"R404A_201K_1_02_psat", kR404a, 0, 201.0, At::Mean, 1.02, false},
    {"R410A_201K_psat_plus_1e_6", kR410a, 0, 201.0, At::Mean, 1.0 + 1e-6, false},
    {"R507A_201K_psat_minus_1e_6", kR507a, 0, 201.0, At::Mean, 1.0 - 1e-6, false},
    // Beside their curve.  Within a rounding of it the equation's density
    // lies beside the given curve's (about 1e-6 apart), which the flashes
    // and tpf_vt_to_p_ then take for a saturated state: those rows are read
    // back a little further off the curve.
    {"R404A_201K_bubble", kR404a, 0, 201.0, At::Bubble, 1.0 + 1e-9, false},
    {"R404A_201K_bubble_1e_3", kR404a, 0, 201.0, At::Bubble, 1.001, true},
    {"R410A_201K_bubble_1e_3", kR410a, 0, 201.0, At::Bubble, 1.001, true},
    {"R410A_250K_dew", kR410a, 0, 250.0, At::Dew, 1.0 - 1e-9, false},
    {"R410A_250K_dew_1e_3", kR410a, 0, 250.0, At::Dew, 0.999, true},
    {"R407C_300K_dew", kR407c, 0, 300.0, At::Dew, 1.0 - 1e-6, false},
    {"R407C_300K_dew_1e_2", kR407c, 0, 300.0, At::Dew, 0.99, true},
    {"R507A_340K_bubble", kR507a, 0, 340.0, At::Bubble, 1.0 + 1e-6, false},
    {"R507A_340K_bubble_1e_3", kR507a, 0, 340.0, At::Bubble, 1.001, true},
    {"R404A_340K_bubble", kR404a, 0, 340.0, At::Bubble, 1.0 + 1e-9, false},
    // N2/C3H8 isobars at half their critical pressure.
    {"N2C3H8_8pct_t_min", -1, 0.08, 0.0, At::Pa, 3.2209e6, false},
    {"N2C3H8_8pct_132K", -1, 0.08, 132.48, At::Pa, 3.2209e6, false},
    {"N2C3H8_8pct_236K", -1, 0.08, 236.0, At::Pa, 3.2209e6, false},
    {"N2C3H8_8pct_289K", -1, 0.08, 289.0, At::Pa, 3.2209e6, false},
    {"N2C3H8_5pct_t_min", -1, 0.05, 0.0, At::Pa, 2.83e6, false},
    {"N2C3H8_5pct_157K", -1, 0.05, 157.0, At::Pa, 2.83e6, false},
    {"N2C3H8_5pct_192K", -1, 0.05, 192.0, At::Pa, 2.83e6, false},
};

class TpfStableVolume : public tpftest::TpfTest, public ::testing::WithParamInterface<Row> {
protected:
    static int Init(const Row& r) {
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

TEST_P(TpfStableVolume, AnswersAStableStateOnTheSideAsked) {
    const Row& r = GetParam();
    int f = Init(r);
    ASSERT_GT(f, 0);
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
    EXPECT_EQ(zeltest::FatalStatus([&] {
                  double h = tpf_h_(&v, &T, &f), s = tpf_s_(&v, &T, &f), vo = 0.0, To = 0.0, memo[4] = {};
                  tpf_ph_to_tv_(&p, &h, &vo, &To, memo, &f);
                  EXPECT_NEAR(To, T, 1e-8 * T) << "(p, h)";
                  EXPECT_NEAR(vo, v, 1e-8 * v) << "(p, h)";
                  double memo2[4] = {};
                  tpf_ps_to_tv_(&p, &s, &vo, &To, memo2, &f);
                  EXPECT_NEAR(To, T, 1e-8 * T) << "(p, s)";
                  EXPECT_NEAR(vo, v, 1e-8 * v) << "(p, s)";
                  double psat = 0.0, vv = v, TT = T;
                  const double pvt = tpf_vt_to_p_(&psat, &vv, &TT, &f);
                  EXPECT_NEAR(pvt, p, 1e-8 * p) << "tpf_vt_to_p_";
                  double rr = rho, guess = T;
                  int useGuess = 1, status = -1;
                  EXPECT_NEAR(tpf_pv_to_t_(&p, &rr, &guess, &useGuess, &status, &f), T, 1e-8 * T) << "tpf_pv_to_t_";
              }),
              -999)
        << ErrText();
}

INSTANTIATE_TEST_SUITE_P(Rows, TpfStableVolume, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

}  // namespace

// The (p, s) and (p, h) flashes give back the state whose pressure and
// entropy or enthalpy they are handed, wherever the state lies inside the
// medium's range: dew and bubble states of mixtures with glide, and two-phase
// states of a pure fluid up to its critical point.
//
// Each row makes a state from its temperature and quality with the library's
// saturation at temperature (`tpf_sat2_t_`) and its state functions at the
// saturated volumes: p, v = vL + x (vV - vL), s and h mixed by quality.  The
// flashes must find (v, T) from (p, s) and (p, h) through their own saturation
// at pressure, their two-phase test and their Newton iteration, which share
// no step with the making; T and the quality of the answer, read at the
// answer's temperature, must be the chosen ones.  So the rows check the
// inversion, not a formula written twice.
//
// Mended (all answered without a stop): the 1 % N2/C3H8 dew state at
// 191.8 K came back from (p, s) at 95.90 K with v = 1.6e6 m3/kg (the middle
// of the glide at p, whose bubble end lies far below the lowest temperature)
// and from t_min to 175 K it stopped; the 5 % R32/R125 bubble liquid at
// 192.54 K came back from (p, h) at 262.55 K (a root of the equation on the
// unstable part of that isotherm); R236EA on code 77777 at x = 0.5 from
// 414.7 K to its critical point 419.76 K was taken for supercritical (the
// medium's own critical pressure, 3.502 MPa, lies below its curve's) and came
// back at 415.668 K, quality 0.396, for 415.73 K; and the two-phase states of
// a mixture came back from (p, s) at the middle of the glide at p (the 5 %
// R32/R125 state of quality 0.5 at 250 K at 249.904 K) and from (p, h) at
// low quality off by up to 0.6 K (1 % N2/C3H8, x = 0.02 at 150 K: 149.424 K).
// A mixture's bubble and dew temperatures at a pressure were read from a
// spline over pressure that agrees with its curves over temperature to about
// 1e-5 T only (the 5 % R32/R125 dew state at 192.54 K came back 7e-4 K off,
// the 1 % N2/C3H8 dew state at 175 K 5.7e-5 K off and 2.7e-6 in quality),
// and a state on a saturated end by a rounding was iterated on the
// equation, whose pressure at the curve's liquid lies off the curve: the
// 1 % N2/C3H8 bubble liquid at 100 K came back at 99.20 K, at t_min + 0.5 K
// it stopped.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/discontinuity.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

// Database indices.
constexpr int kN2 = 2, kR32 = 9, kR125 = 11, kR236ea = 16, kR407c = 24, kC3H8 = 29;

// A state: temperature (K; a value below 0 is that many kelvin above t_min)
// and quality.
struct Point {
    double T, x;
};

// A medium with its states.
struct Case {
    const char* name;
    int first, second;  // database indices; second -1 for a pure fluid, -2 for a blend
    double w;           // mass fraction of the first (a mixture), or the code (a pure fluid, a blend)
    std::vector<Point> points;
};

// The faults as found, with a neighbour or two.  (One medium per case: a
// mixture's initialisation is most of a case's time.)
const Case kFaults[] = {
    {"N2C3H8_1pct", kN2, kC3H8, 0.01, {{191.80, 1.0}, {175.0, 1.0}, {150.0, 0.02}, {100.0, 0.0}, {-0.5, 0.0}}},
    {"R32R125_5pct", kR32, kR125, 0.05, {{192.54, 0.0}, {180.0, 0.0}, {192.54, 1.0}, {250.0, 0.5}}},
    {"R236EA_77777", kR236ea, -1, 77777, {{414.70, 0.5}, {415.73, 0.5}}},
    // R407C as a mixture: (p, s) answered 178.10 K for 182.05 K at x = 0.5
    // and 246.63 K for 250 K at x = 0.98 (the middle of the glide at p).
    {"R407C_mixture", kR407c, -2, 6, {{182.05, 0.5}, {182.05, 0.02}, {250.0, 0.98}}},
};

// The class of the fault across its range: N2/C3H8 dew states from just above
// t_min (the dew state at t_min itself is a matter of the range check) to
// 191.8 K at 1 %, 4.5 % and 8 % N2, with two-phase states across the glide,
// and R236EA (code 77777) at x = 0.1 and 0.9 from 0.988 Tc to within 0.1 K
// of Tc (419.76 K).
std::vector<Point> Glide() {
    std::vector<Point> p;
    for (double T : {-0.5, 100.0, 120.0, 150.0, 175.0, 191.8}) p.push_back({T, 1.0});
    for (double T : {150.0, 191.8, 250.0}) {
        for (double x : {0.02, 0.5, 0.98}) p.push_back({T, x});
    }
    return p;
}
std::vector<Point> NearCritical() {
    std::vector<Point> p;
    for (double T : {414.7, 416.0, 417.5, 418.5, 419.2, 419.66}) {
        for (double x : {0.1, 0.9}) p.push_back({T, x});
    }
    return p;
}
const Case kSweep[] = {
    {"N2C3H8_1pct_glide", kN2, kC3H8, 0.01, Glide()},
    {"N2C3H8_4_5pct_glide", kN2, kC3H8, 0.045, Glide()},
    {"N2C3H8_8pct_glide", kN2, kC3H8, 0.08, Glide()},
    {"R236EA_77777_near_Tc", kR236ea, -1, 77777, NearCritical()},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TpfFlashStates : public tpftest::TpfTest, public ::testing::WithParamInterface<Case> {
protected:
    static int Init(const Case& r) {
        if (r.second == -1) return InitPure(r.first, static_cast<int>(r.w));
        if (r.second == -2) return InitBlend(r.first, static_cast<int>(r.w));
        const int idx[2] = {r.first, r.second};
        const double w[2] = {r.w, 1.0 - r.w};
        int number = 0;
        EXPECT_EQ(tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, idx, w, 1, 1, &number), 0)
            << zeltest::ErrText();
        return tpf_get_system_()->n_media;
    }
};

TEST_P(TpfFlashStates, FlashesGiveBackTheStateMadeFromTemperatureAndQuality) {
    const Case& c = GetParam();
    int f = Init(c);
    ASSERT_GT(f, 0);
    const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
    double pc, vc, Tc;
    tpf_crit_(&pc, &vc, &Tc, &f);
    for (const Point& pt : c.points) {
        double T = pt.T < 0.0 ? m->t_min - pt.T : pt.T, x = pt.x;
        SCOPED_TRACE("T " + std::to_string(T) + " K, x " + std::to_string(x));

        // The state.
        double rhoV, rhoL, p;
        tpf_sat2_t_(&T, &x, &rhoV, &rhoL, &p, &f);
        ASSERT_GT(rhoL, 0.0);
        double vV = 1.0 / rhoV, vL = 1.0 / rhoL;
        const double v = vL + x * (vV - vL);
        double uV, uL;
        tpf_u_2p_(&T, &rhoV, &rhoL, &uV, &uL, &f);
        const double h = uL + x * (uV - uL) + p * v;
        const double s = tpf_s_(&vL, &T, &f) + x * (tpf_s_(&vV, &T, &f) - tpf_s_(&vL, &T, &f));

        // T back within 1e-6 K and the quality within 1e-6: a pure fluid's
        // saturation from pressure is converged, and a mixture's is the
        // inverse of the curves its states are made from.  Within 0.2 % of
        // Tc the saturated volumes change so fast with T that the quality
        // read back at the answer's T resolves no better than 1e-4: the
        // volume itself must come back within 1e-6 there.
        const bool nearCritical = T > 0.998 * Tc;
        const double tolT = 1e-6, tolX = nearCritical ? 1e-4 : 1e-6;
        for (bool entropy : {true, false}) {
            SCOPED_TRACE(entropy ? "(p, s)" : "(p, h)");
            sys_->firstCall = 1;
            int32_t flag = 0;
            disini_(&flag);
            double memo[4] = {0, 0, 0, 0}, vo = 0.0, To = 0.0;
            zeltest::ClearText();
            const int status = zeltest::FatalStatus([&] {
                double pp = p, y = entropy ? s : h;
                if (entropy) tpf_ps_to_tv_(&pp, &y, &vo, &To, memo, &f);
                else tpf_ph_to_tv_(&pp, &y, &vo, &To, memo, &f);
            });
            ASSERT_EQ(status, -999) << zeltest::ErrText();
            EXPECT_NEAR(To, T, tolT);
            // The quality of the answer, read at its own temperature.
            double rv, rl, ps;
            tpf_sat3_t_(&To, &rv, &rl, &ps, &f);
            const double xo = (vo - 1.0 / rl) / (1.0 / rv - 1.0 / rl);
            EXPECT_NEAR(xo, x, tolX) << "v " << vo << " made " << v;
            if (nearCritical) {
                EXPECT_NEAR(vo, v, 1e-6 * v);
            }
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Faults, TpfFlashStates, ::testing::ValuesIn(kFaults), CaseName);
INSTANTIATE_TEST_SUITE_P(Sweep, TpfFlashStates, ::testing::ValuesIn(kSweep), CaseName);

}  // namespace

// Compressed liquids of the Peng-Robinson media whose table's highest density
// lies beyond their cubic's pole (R32, H2O, C12H26, C2H6O): the state at
// (T, p) is a stable liquid on the liquid side of the curve, and it comes
// back from (p, s), (p, h), (v, T) and (p, rho).
//
// Mended: the (p, s) flash answered v = NaN, T = NaN for 239 such states,
// from t_min to about 0.7 Tc on every isobar from 0.5 pc, up to t_max at
// p_max (R32 at 136.34 K, 2.8908 MPa, 1211.3 kg/m3), while (p, h) answered
// them.  Its first Newton step from the saturated liquid at p, towards the
// cold liquid, passed the pole (the translated volume at the covolume),
// where the entropy is the logarithm of a negative number.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

struct PrLiquid {
    const char* name;
    int index;  // database index, initialised with code 5
};

void PrintTo(const PrLiquid& c, std::ostream* os) { *os << c.name; }

// On each medium: t_min, halfway to 0.7 Tc and 0.7 Tc on the isobars 0.5 pc
// and p_max, and t_max at p_max.
class TpfPrLiquid : public tpftest::TpfTest, public ::testing::WithParamInterface<PrLiquid> {};

TEST_P(TpfPrLiquid, CompressedLiquidComesBackFromEveryEntry) {
    int f = InitPure(GetParam().index, 5);
    ASSERT_GT(f, 0);
    const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
    double pc, vc, Tc;
    tpf_crit_(&pc, &vc, &Tc, &f);
    struct State {
        double T, p;
    };
    std::vector<State> states;
    for (double p : {0.5 * pc, m->p_max}) {
        for (double T : {m->t_min, 0.5 * (m->t_min + 0.7 * Tc), 0.7 * Tc}) states.push_back({T, p});
    }
    states.push_back({m->t_max, m->p_max});
    for (State s : states) {
        SCOPED_TRACE("T " + std::to_string(s.T) + " K, p " + std::to_string(s.p) + " Pa");
        int phase = -1, crossed = 0;
        double v = tpf_pt_to_v_(&s.p, &s.T, &phase, &crossed, &f);
        ASSERT_TRUE(v > 0.0) << v;
        // Stable, and on the liquid side where p lies above psat(T).
        EXPECT_LT(tpf_dpdv_(&v, &s.T, &f), 0.0);
        EXPECT_GT(tpf_cp_(&v, &s.T, &f), 0.0);
        double rhoV, rhoL, ps;
        tpf_sat3_t_(&s.T, &rhoV, &rhoL, &ps, &f);
        if (rhoL > 0.0 && s.p > ps) {
            EXPECT_GE(1.0 / v, rhoL * (1.0 - 1e-9));
        }

        tpftest::ExpectOnePhaseReadsBack(f, v, s.T, s.p, 1e-8, false);
    }
}

const PrLiquid kMedia[] = {{"R32", 9}, {"H2O", 5}, {"C12H26", 34}, {"C2H6O", 35}};

std::string MediumName(const ::testing::TestParamInfo<PrLiquid>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(PoleInsideRange, TpfPrLiquid, ::testing::ValuesIn(kMedia), MediumName);

}  // namespace

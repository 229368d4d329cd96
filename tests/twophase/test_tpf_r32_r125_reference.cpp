// R32/R125 as a mixture across the composition range, the near-azeotropic
// R32-rich end included: the curve's bubble and dew pressures against equal
// fugacities of the mixture model evaluated apart from the library
// (mix_r32_r125_expected.h, written by tools/twophase/mix_r32_r125_points.py),
// and the critical point against the mixture model's criticality conditions
// solved apart from the library (mix_r32_r125_critical_expected.h, written by
// tools/twophase/mix_r32_r125_critical.py).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/twophase/mix_r32_r125_critical_expected.h"
#include "tests/twophase/mix_r32_r125_expected.h"
#include "tests/common/repeats.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

constexpr int kR32 = 9, kR125 = 11;

class TpfR32R125 : public tpftest::TpfTest {
protected:
    static int Init(double r32) {
        const int idx[2] = {kR32, kR125};
        const double w[2] = {r32, 1.0 - r32};
        int number = 0;
        if (tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, idx, w, 1, 1, &number) != 0) return 0;
        return tpf_get_system_()->n_media;
    }
};

// Under emulation (a mixture built takes most of a minute there) the
// middle (half R32 by mass) and the near-azeotropic end only.
TEST_F(TpfR32R125, BubbleAndDewPressuresMatchAnIndependentEqualFugacitySolve) {
    for (const tpfr32r125::Composition& c : tpfr32r125::kCompositions) {
        if (zeltest::Emulated() && c.r32 != 0.5 && c.r32 != 0.95) continue;
        SCOPED_TRACE("R32 mass fraction " + std::to_string(c.r32));
        const int f = Init(c.r32);
        ASSERT_NE(f, 0) << zeltest::ErrText();
        const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
        const TPF_EOS_SAT_GLIDE* g = m->mixture_data->glide;
        for (const tpfr32r125::Point& pt : c.points) {
            SCOPED_TRACE(pt.p);
            // The curve is a spline through the marched points (a few 1e-5);
            // the reference's glide is 2e-5 of the pressure at 95 %.
            EXPECT_NEAR(tpf_eos_sat_glide_get_pLiqA_from_t(g, pt.tBubble), pt.p, 5e-5 * pt.p);
            EXPECT_NEAR(tpf_eos_sat_glide_get_pVapA_from_t(g, pt.tDew), pt.p, 5e-5 * pt.p);
        }
    }
}

// Every percent from 2 to 98 % R32 by mass, the near-azeotropic R32-rich end
// included: there the incipient phase keeps nearly the parent's composition
// along the upper curve, and the zero of the difference alone missed the
// critical point by 1.3 K at 95 % and by a few mK elsewhere.
TEST_F(TpfR32R125, CriticalPointMatchesAnIndependentCriticalitySolve) {
    for (const tpfr32r125::CriticalPoint& c : tpfr32r125::kCriticalPoints) {
        SCOPED_TRACE("R32 mass fraction " + std::to_string(c.r32));
        int f = Init(c.r32);
        ASSERT_NE(f, 0) << zeltest::ErrText();
        double p = 0.0, v = 0.0, T = 0.0;
        tpf_crit_(&p, &v, &T, &f);
        EXPECT_NEAR(T, c.T, 1e-3);
        EXPECT_NEAR(p, c.p, 1e-6 * c.p);
        EXPECT_NEAR(1.0 / v, c.rho, 1e-6 * c.rho);
    }
}

}  // namespace

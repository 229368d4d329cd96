// R32/R125 as a mixture across the composition range, the near-azeotropic
// R32-rich end included: the curve's bubble and dew pressures against equal
// fugacities of the mixture model evaluated apart from the library
// (mix_r32_r125_expected.h, written by tools/twophase/mix_r32_r125_points.py).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/twophase/mix_r32_r125_expected.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

constexpr int kR32 = 9, kR125 = 11;

class TpfR32R125 : public tpftest::TpfTest {};

TEST_F(TpfR32R125, BubbleAndDewPressuresMatchAnIndependentEqualFugacitySolve) {
    const int idx[2] = {kR32, kR125};
    for (const tpfr32r125::Composition& c : tpfr32r125::kCompositions) {
        SCOPED_TRACE("R32 mass fraction " + std::to_string(c.r32));
        const double w[2] = {c.r32, 1.0 - c.r32};
        int number = 0;
        ASSERT_EQ(tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, idx, w, 1, 1, &number), 0)
            << zeltest::ErrText();
        const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), tpf_get_system_()->n_media);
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

}  // namespace

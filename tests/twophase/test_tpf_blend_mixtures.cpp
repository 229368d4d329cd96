// The refrigerant blends as multicomponent mixtures (kind 6) of their
// database compositions: mole fractions, and the bubble and dew points of
// the computed curve at two pressures against the mixture model evaluated
// apart from the library (mix_blend_points_expected.h, written by
// tools/twophase/mix_blend_points.py with mpmath).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/twophase/mix_blend_points_expected.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

using TpfBlendMixtures = tpftest::TpfTest;

double Rel(double a, double b) { return std::fabs(a / b - 1.0); }

TEST_F(TpfBlendMixtures, BubbleAndDewPointsMatchTheMixtureModel) {
    for (const tpfblend::Blend& b : tpfblend::kBlends) {
        SCOPED_TRACE(b.name);
        const int f = InitBlend(b.id, 6);
        ASSERT_NE(f, 0);
        TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
        ASSERT_EQ(m->eos_kind, 6);
        EXPECT_EQ(std::string(m->name), b.name);
        // The database composition is the one evaluated.
        ASSERT_EQ(m->n_constituents, b.count);
        for (int i = 0; i < b.count; ++i) {
            EXPECT_EQ(m->constituents[i]->medium_id, b.fluids[i]);
            EXPECT_LT(Rel(m->mole_fractions[i], b.moleFractions[i]), 1e-12) << i;
        }
        const TPF_EOS_SAT_GLIDE* g = m->mixture_data->glide;
        for (const tpfblend::Point& pt : b.points) {
            SCOPED_TRACE("p = " + std::to_string(pt.p) + " Pa");
            EXPECT_LT(Rel(tpf_eos_sat_glide_get_tLiqK_from_p(g, pt.p), pt.tBubble), 2e-6);
            EXPECT_LT(Rel(tpf_eos_sat_glide_get_tVapK_from_p(g, pt.p), pt.tDew), 2e-6);
            EXPECT_LT(Rel(tpf_eos_sat_glide_get_rhoLiq_from_p(g, pt.p), pt.rhoL), 1e-5);
            EXPECT_LT(Rel(tpf_eos_sat_glide_get_rhoVap_from_p(g, pt.p), pt.rhoV), 1e-5);
        }
    }
}

}  // namespace

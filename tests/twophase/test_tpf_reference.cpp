// Reference-state offsets on R134A (Helmholtz set): the saturated-liquid,
// (p, T) and ideal-gas kinds, repeated calls, unknown kinds and a medium
// whose initialisation was refused.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/twophase/tpf_fixture.h"
#include "tests/twophase/tpf_props_media.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_reference_state.h"
#include "twophase/tpf_system.h"

namespace {

class TpfReference : public tpftest::TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        ASSERT_TRUE(tpftest::AddPropertyMedia(&block_));
    }
    TPF_MEDIA* Med(int f) { return tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f); }
    TPF_EOS_MBWR_DATA block_{};
    int fluid_ = 1;  // R134A, Helmholtz set
};

TEST_F(TpfReference, SaturatedLiquidKindMatchesGivenAndPublishedVapourEnthalpy) {
    double T = 273.15, p = 0.0, h = 200000.0, s = 1000.0, z1 = 0.0, z2 = 0.0;
    int kind = 2;
    tpf_thermoref2_(&T, &p, &h, &s, &z1, &z2, &kind, &fluid_);
    double x = 0.0, rhoV, rhoL, ps;
    tpf_sat2_t_(&T, &x, &rhoV, &rhoL, &ps, &fluid_);
    EXPECT_NEAR(tpf_h_2_(&rhoL, &T, &fluid_), 200000.0, 1e-7);
    EXPECT_NEAR(tpf_s_2_(&rhoL, &T, &fluid_), 1000.0, 1e-10);
    // Published saturated-vapour enthalpy of R134A at 0 degC on the same
    // reference: 398.60 kJ/kg.
    EXPECT_NEAR(tpf_h_2_(&rhoV, &T, &fluid_), 398600.0, 398600.0 * 5e-4);

    // A second call with the same arguments gives the same offsets (they are
    // cleared before the state is evaluated).
    const double h1 = Med(fluid_)->h_offset, s1 = Med(fluid_)->s_offset;
    tpf_thermoref2_(&T, &p, &h, &s, &z1, &z2, &kind, &fluid_);
    EXPECT_EQ(Med(fluid_)->h_offset, h1);
    EXPECT_EQ(Med(fluid_)->s_offset, s1);
}

TEST_F(TpfReference, SinglePhaseAndIdealGasKinds) {
    double T = 300.0, p = 1.0e5, h = 123456.0, s = 789.0;
    int kind = 1;
    tpf_thermoref_(&T, &p, &h, &s, &kind, &fluid_);
    int phase = -1, crossed = 0;
    double v = tpf_pt_to_v_(&p, &T, &phase, &crossed, &fluid_);
    EXPECT_NEAR(tpf_h_(&v, &T, &fluid_), h, 1e-7);
    EXPECT_NEAR(tpf_s_(&v, &T, &fluid_), s, 1e-10);

    kind = 3;  // T, p, h and s are ignored
    tpf_thermoref_(&T, &p, &h, &s, &kind, &fluid_);
    double vIdeal = 1e20, T0 = 298.0;
    EXPECT_NEAR(tpf_h_(&vIdeal, &T0, &fluid_), 0.0, 1e-8);
    EXPECT_NEAR(tpf_s_(&vIdeal, &T0, &fluid_), 0.0, 1e-10);
    // Ideal-gas limit, independent of the offsets' formula: h(v->inf, T) is
    // the ideal-gas enthalpy, so at 298 K on this reference h = 0 and s(v)
    // grows by R ln(v2/v1) between two dilute volumes (the equation's own gas
    // constant and molar mass differ from the medium's in the sixth digit).
    const double R = Med(fluid_)->specific_gas_constant;
    double v1 = 1e6, v2 = 2e6;
    EXPECT_NEAR(tpf_s_(&v2, &T0, &fluid_) - tpf_s_(&v1, &T0, &fluid_), R * std::log(2.0), 1e-5 * R);

    // The enthalpy-only form leaves the entropy offset alone.
    const double sOff = Med(fluid_)->s_offset;
    kind = 1;
    tpf_enthref_(&T, &p, &h, &kind, &fluid_);
    EXPECT_NEAR(tpf_h_(&v, &T, &fluid_), h, 1e-7);
    EXPECT_EQ(Med(fluid_)->s_offset, sOff);
}

TEST_F(TpfReference, UnknownKindClearsOffsets) {
    TPF_MEDIA* m = Med(fluid_);
    for (int kind : {0, 4, -1}) {
        SCOPED_TRACE(kind);
        m->h_offset = m->s_offset = 5.0;
        double T = 300.0, p = 1e5, h = 1.0, s = 1.0;
        tpf_thermoref_(&T, &p, &h, &s, &kind, &fluid_);
        EXPECT_EQ(m->h_offset, 0.0);
        EXPECT_EQ(m->s_offset, 0.0);
        m->h_offset = m->s_offset = 5.0;
        tpf_enthref_(&T, &p, &h, &kind, &fluid_);
        EXPECT_EQ(m->h_offset, 0.0);
        EXPECT_EQ(m->s_offset, 5.0);
    }
}

// Mended: a medium whose initialisation was refused (H2O2 has no data) has no
// state functions; the reference call must neither evaluate them (which ends
// the run) nor change its offsets.
TEST_F(TpfReference, RefusedMediumKeepsOffsetsAndEvaluatesNothing) {
    int number;
    const int one[1] = {6};  // H2O2
    const double w[1] = {1.0};
    ASSERT_EQ(tpfzel_create_and_init_media(6, 3, 1, one, w, 1, 1, &number), 2);
    int f = tpf_get_system_()->n_media;
    TPF_MEDIA* m = Med(f);
    m->h_offset = 7.0;
    m->s_offset = 3.0;
    for (int kind : {1, 2, 3}) {
        double T = 273.15, p = 1e5, h = 2e5, s = 1e3, z = 0.0;
        constexpr int kNoStop = -999;  // what FatalStatus gives when nothing stops
        EXPECT_EQ(zeltest::FatalStatus([&] { tpf_thermoref2_(&T, &p, &h, &s, &z, &z, &kind, &f); }), kNoStop);
        EXPECT_EQ(zeltest::FatalStatus([&] { tpf_enthref_(&T, &p, &h, &kind, &f); }), kNoStop);
    }
    EXPECT_EQ(m->h_offset, 7.0);
    EXPECT_EQ(m->s_offset, 3.0);
}

}  // namespace

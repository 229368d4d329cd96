// Second-tier media end to end: each transcribed formulation initialises,
// and its saturation states from the triple point to 0.99 Tc and its
// single-phase densities agree with the published equation evaluated
// independently, ideal-gas part included (tier2_states_expected.h, written
// by tools/twophase/tier2_states.py at 40 digits).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/twophase/tier2_states_expected.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

namespace {

class TpfTier2 : public tpftest::TpfTest {
protected:
    static double Rel(double a, double b) { return std::fabs(a / b - 1.0); }
    // The medium's single-phase densities at the expected (p, T) states and
    // its ideal-gas set at 300 K.  A form-1 set (cp0 terms) fixes u0 only up
    // to a constant, the reference state's business: its rise is checked,
    // and tighter.
    template <typename Row>
    static void ExpectStatesAndIdealGas(int f, const Row& m) {
        const char* region[] = {"liquid", "vapour", "supercritical"};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(region[i]);
            double p = m.pt[i].p, T = m.pt[i].T;
            int count = 0;
            const double v = tpf_ptov_(&p, &T, &count, &f);
            EXPECT_LT(Rel(1.0 / v, m.pt[i].rho), 1e-8);
        }
        // The form-2 sets within their factor 1.00000457.
        TPF_MEDIA* medium = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f);
        const double R = medium->specific_gas_constant;
        const bool formTwo = static_cast<const TPF_CP0_DATA*>(medium->cp0_data)->form == 2;
        const double tol = formTwo ? 1e-5 : 1e-10;
        if (formTwo) {
            EXPECT_LT(Rel(ideal_u0_(medium, 300.0) / (R * 300.0), m.u0OverRT), tol);
        }
        EXPECT_LT(Rel((ideal_u0_(medium, 350.0) - ideal_u0_(medium, 300.0)) / R, m.u0RiseOverR), tol);
        EXPECT_LT(Rel(ideal_cv0_(medium, 300.0) / R, m.cv0OverR), tol);
    }
};

// Saturation at 16 temperatures per medium, closer together near the triple
// point and near 0.99 Tc (isopentane's lookup floor of 1e-12 Pa, which a
// saturation state once kept below 119.5 K, shows at 112.65 and 116.4 K).
TEST_F(TpfTier2, SaturationAndSinglePhaseStatesMatchThePublishedEquation) {
    for (const tpftier2::Medium& m : tpftier2::kMedia) {
        SCOPED_TRACE(std::string(m.name) + " code " + std::to_string(m.code));
        int f = InitPure(m.index, m.code);
        ASSERT_NE(f, 0);
        for (const tpftier2::SatRow& row : m.sat) {
            SCOPED_TRACE("saturation at " + std::to_string(row.T) + " K");
            double T = row.T, rhoV = 0.0, rhoL = 0.0, p = 0.0;
            tpf_sat3_t_(&T, &rhoV, &rhoL, &p, &f);
            EXPECT_LT(Rel(p, row.p), 1e-7);
            EXPECT_LT(Rel(rhoV, row.rhoV), 1e-7);
            EXPECT_LT(Rel(rhoL, row.rhoL), 1e-7);
        }
        ExpectStatesAndIdealGas(f, m);
    }
}

// The pseudo-pure blends with their database compositions: bubble and dew
// pressures and the two saturated densities come from their compiled-in
// tables (splines between rows 2 to 3.2 K apart: 1e-4 in pressure, 5e-4 in
// density), the single-phase states and the ideal-gas part from their own
// equations.
TEST_F(TpfTier2, PseudoPureBlendsMatchTheirPublishedAncillariesAndEquations) {
    for (const tpftier2::Blend& m : tpftier2::kBlends) {
        SCOPED_TRACE(m.name);
        int f = InitBlend(m.index, 21768);
        ASSERT_NE(f, 0);
        for (const tpftier2::GlideRow& row : m.sat) {
            SCOPED_TRACE("saturation at " + std::to_string(row.T) + " K");
            double T = row.T, bubble = 0.0, dew = 1.0, rhoV = 0.0, rhoL = 0.0, pB = 0.0, pD = 0.0;
            tpf_sat2_t_(&T, &bubble, &rhoV, &rhoL, &pB, &f);
            EXPECT_LT(Rel(pB, row.pBubble), 1e-4);
            EXPECT_LT(Rel(rhoL, row.rhoL), 5e-4);
            tpf_sat2_t_(&T, &dew, &rhoV, &rhoL, &pD, &f);
            EXPECT_LT(Rel(pD, row.pDew), 1e-4);
            EXPECT_LT(Rel(rhoV, row.rhoV), 5e-4);
        }
        ExpectStatesAndIdealGas(f, m);
    }
}

// The triple point each medium reports (its database row: the published
// triple temperature, and the pressure and liquid density of the published
// equation there, tools/twophase/triple_tier2.py) lies on the medium's own
// saturation curve.  H2 and R601A carry given rows, rounded by their source,
// and so does R1336MZZ, whose given triple point (182.65 K) lies below the
// lowest temperature of its published equation (200.15 K);
// helium has no triple point (2.1768 K is its lambda point) and no row.
// R1234YF reports the row of the equation its code selects (code 44257 has a
// row of its own).
TEST_F(TpfTier2, TriplePointLiesOnTheSaturationCurve) {
    for (const tpftier2::Medium& m : tpftier2::kMedia) {
        if (m.index == 1 || m.index == 46 || m.index == 36 || m.index == 43) continue;
        SCOPED_TRACE(m.name);
        int f = InitPure(m.index, m.code);
        ASSERT_NE(f, 0);
        double p = 0.0, v = 0.0, T = 0.0;
        tpf_trip_(&p, &v, &T, &f);
        ASSERT_GT(T, 0.0);
        ASSERT_GT(p, 0.0);
        double Tsat = T, rhoV = 0.0, rhoL = 0.0, psat = 0.0;
        tpf_sat3_t_(&Tsat, &rhoV, &rhoL, &psat, &f);
        EXPECT_LT(Rel(psat, p), 1e-6);
        EXPECT_LT(Rel(rhoL, 1.0 / v), 1e-6);
    }
}

// User mixtures that name the new fluids build on their published pair
// rows (no departure function): R22 with R134A, R32 with propane, R32 with
// R152A; each has a bubble state at 250 K.
TEST_F(TpfTier2, UserMixturesOfTheNewFluidsBuild) {
    const struct {
        int a, b;
    } pairs[] = {{8, 12}, {9, 29}, {9, 15}};
    for (const auto& pr : pairs) {
        SCOPED_TRACE(std::to_string(pr.a) + "/" + std::to_string(pr.b));
        const int idx[2] = {pr.a, pr.b};
        const double w[2] = {0.5, 0.5};
        int number = 0;
        ASSERT_EQ(tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, idx, w, 1, 1, &number), 0)
            << zeltest::ErrText();
        int f = tpf_get_system_()->n_media;
        double T = 250.0, bubble = 0.0, rhoV = 0.0, rhoL = 0.0, p = 0.0;
        tpf_sat2_t_(&T, &bubble, &rhoV, &rhoL, &p, &f);
        EXPECT_GT(p, 0.0);
        EXPECT_GT(rhoL, rhoV);
    }
}

}  // namespace

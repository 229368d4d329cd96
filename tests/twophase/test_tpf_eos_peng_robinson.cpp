// Peng-Robinson equation of state for R134A from the given row: constants,
// pressure, Maxwell states solved independently, the cubic roots, the volume
// shift, the kernels against central differences and the flashes that need
// no saturation lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_peng_robinson.h"
#include "twophase/tpf_eos_saturation.h"

namespace {

// Fixture that builds a Peng-Robinson instance for each test from database row 3 and copies the
// row's critical point into the saturation block, so the flashes can take their above-critical
// branches without a saturation lookup.
class TpfPengRobinson : public tpftest::TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        eos_ = tpf_create_TPF_EOS_PR_instance();
        double tc, pc, rhoc, tMin, tMax, pMax, rhoMax, R, w;
        eos_->data = tpf_init_peng_robinson_data(3, &tc, &pc, &rhoc, &tMin, &tMax, &pMax, &rhoMax, &R, &w);
        ASSERT_NE(eos_->data, nullptr);
        eos_->sat->t_crit = tc;
        // The row's critical pressure is scaled by 1000 before it is stored; the flash test later
        // expects exactly 4059.28e3 for the row's 4059.28.
        eos_->sat->p_crit = pc * 1000.0;
        // The row's critical density is multiplied by the data's molar mass before it is stored as
        // rho_crit.
        eos_->sat->rho_crit = rhoc * eos_->data->molar_mass;
    }
    // The instance is reset before it is freed, so the data and saturation parts it holds are
    // released first.
    void TearDown() override {
        tpf_reset_TPF_EOS_PR_instance(eos_);
        std::free(eos_);
        TpfTest::TearDown();
    }
    TPF_EOS_PR* eos_ = nullptr;
};

// Maxwell states: mpmath, equal pressure and equal area (tools/twophase/pr_maxwell.py).
struct Maxwell {
    double T, psat, rhoL, rhoV;
};
// Three subcritical states, each with its saturation pressure and its liquid and vapour densities.
const Maxwell kMaxwell[] = {
    {273.15, 291787.49684623835669, 1291.9233968049929229, 14.165523830589175942},
    {300.0, 701643.35955512101258, 1181.4002961998410971, 33.540097527365671065},
    {350.0, 2476276.4276485520483, 861.31655189958913421, 140.48776923273696106},
};

TEST_F(TpfPengRobinson, ConstantsAndPressureFromTheGivenRow) {
    const TPF_EOS_PR_DATA* d = eos_->data;
    // mpmath from the row (tools/twophase/pr_maxwell.py).
    EXPECT_NEAR(d->gas_constant, 81.48886623804296691, 1e-12 * 81.5);
    EXPECT_NEAR(d->attraction, 104.74240364002090353, 1e-12 * 104.7);
    EXPECT_NEAR(d->covolume, 5.844458139862687380e-4, 1e-12 * 5.84e-4);
    EXPECT_NEAR(d->volume_shift, 1.011447389054414301e-5, 1e-12 * 1.01e-5);
    EXPECT_NEAR(d->kappa, 0.849878220238848, 1e-12);
    EXPECT_NEAR(peng_robinson_pressure(d, 20.0, 300.0), 446083.07459985043, 1e-9 * 446083.0);
    double out[9];
    // A second initialisation from the same row returns the same data pointer the fixture already
    // holds.
    EXPECT_EQ(tpf_init_peng_robinson_data(3, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6], &out[7],
                                          &out[8]),
              d);
    EXPECT_EQ(out[1], 4059.28);
    // Row 12 is refused and gives a null pointer.
    EXPECT_EQ(tpf_init_peng_robinson_data(12, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6],
                                          &out[7], &out[8]),
              nullptr);
}

TEST_F(TpfPengRobinson, MaxwellStatesHaveEqualPressuresAndAreasAndAreTheOuterRoots) {
    const TPF_EOS_PR_DATA* d = eos_->data;
    for (const Maxwell& m : kMaxwell) {
        const double pL = peng_robinson_pressure(d, m.rhoL, m.T), pV = peng_robinson_pressure(d, m.rhoV, m.T);
        EXPECT_NEAR(pL, m.psat, 1e-8 * m.psat) << m.T;
        EXPECT_NEAR(pV, m.psat, 1e-8 * m.psat) << m.T;
        // Maxwell's rule: the integral of p dv from the liquid volume to the vapour volume equals
        // psat times the volume difference.
        const double area = peng_robinson_intpdv(d, m.rhoV, m.T) - peng_robinson_intpdv(d, m.rhoL, m.T);
        EXPECT_NEAR(area, m.psat * (1.0 / m.rhoV - 1.0 / m.rhoL), 1e-8 * std::fabs(area)) << m.T;
        double r1, r2, r3;
        // The roots come back ordered: r1 is the vapour (lowest density), r3 the liquid, and r2
        // the unstable middle root between them.
        tpf_peng_robinson_rhos(eos_, m.psat, m.T, &r1, &r2, &r3);
        EXPECT_NEAR(r1, m.rhoV, 1e-8 * m.rhoV);
        EXPECT_NEAR(r3, m.rhoL, 1e-8 * m.rhoL);
        EXPECT_GT(r2, r1);
        EXPECT_LT(r2, r3);
    }
}

TEST_F(TpfPengRobinson, WithoutVolumeShiftPsatStaysAndVolumesMoveByTheShift) {
    // This is a copy with the shift set to zero; the fixture's data is left unchanged.
    TPF_EOS_PR_DATA plain = *eos_->data;
    plain.volume_shift = 0.0;
    const double c = eos_->data->volume_shift;
    for (const Maxwell& m : kMaxwell) {
        // Each shifted state at v matches the unshifted equation at v + c. So psat and the equal
        // area stay the same, and only the volumes move by c.
        const double vL = 1.0 / m.rhoL + c, vV = 1.0 / m.rhoV + c;  // translated volumes
        EXPECT_NEAR(peng_robinson_pressure(&plain, 1.0 / vL, m.T), m.psat, 1e-8 * m.psat);
        EXPECT_NEAR(peng_robinson_pressure(&plain, 1.0 / vV, m.T), m.psat, 1e-8 * m.psat);
        const double area = peng_robinson_intpdv(&plain, 1.0 / vV, m.T) - peng_robinson_intpdv(&plain, 1.0 / vL, m.T);
        EXPECT_NEAR(area, m.psat * (vV - vL), 1e-8 * std::fabs(area));
    }
}

TEST_F(TpfPengRobinson, SupercriticalStateHasOneRootThreeTimes) {
    double r1, r2, r3;
    // At 450 K, above Tc (374.21 K), the cubic has a single real root, and it is returned in all
    // three outputs.
    tpf_peng_robinson_rhos(eos_, 6.0e6, 450.0, &r1, &r2, &r3);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(r2, r3);
    EXPECT_NEAR(peng_robinson_pressure(eos_->data, r1, 450.0), 6.0e6, 1e-6 * 6.0e6);
}

TEST_F(TpfPengRobinson, KernelsAgreeWithCentralDifferences) {
    const TPF_EOS_PR_DATA* d = eos_->data;
    using K = double (*)(const TPF_EOS_PR_DATA*, double, double);
    // Derivative in v (rho = 1/v) or in T.
    auto dv = [d](K f, double rho, double T) {
        // The step is relative to v, so the central difference stays accurate to O(h^2) in both
        // the dense liquid state and the dilute vapour state.
        const double v = 1.0 / rho, h = 1e-5 * v;
        return (f(d, 1.0 / (v + h), T) - f(d, 1.0 / (v - h), T)) / (2 * h);
    };
    auto dT = [d](K f, double rho, double T) {
        const double h = 1e-5 * T;
        return (f(d, rho, T + h) - f(d, rho, T - h)) / (2 * h);
    };
    // The small absolute term, 1e-6 times 1e-3, keeps the tolerance from vanishing when the
    // expected value is near zero.
    auto expectNear = [](double got, double want) { EXPECT_NEAR(got, want, 1e-6 * (std::fabs(want) + 1e-3)); };
    for (const auto& st : {std::pair{20.0, 300.0}, std::pair{1200.0, 280.0}, std::pair{500.0, 420.0}}) {
        const double rho = st.first, T = st.second;
        expectNear(peng_robinson_dpdv(d, rho, T), dv(peng_robinson_pressure, rho, T));
        expectNear(peng_robinson_d2pdv2(d, rho, T), dv(peng_robinson_dpdv, rho, T));
        expectNear(peng_robinson_dpdt(d, rho, T), dT(peng_robinson_pressure, rho, T));
        expectNear(peng_robinson_dudv(d, rho, T), dv(peng_robinson_u, rho, T));
        expectNear(peng_robinson_dudt(d, rho, T), dT(peng_robinson_u, rho, T));
        // The pressure is the v-derivative of the intpdv kernel; the integral test above relies on
        // this.
        expectNear(dv(peng_robinson_intpdv, rho, T), peng_robinson_pressure(d, rho, T));
        // s = -df/dT, the entropy on the untranslated volume: -df/dT + Rs ln(v'/v).
        const double vp = 1.0 / rho + d->volume_shift;
        // s is taken on the untranslated volume v' = v + c, so the ideal-gas term differs from
        // -df/dT by Rs ln(v'/v), where v'/v = vp * rho.
        expectNear(peng_robinson_s(d, rho, T), -dT(peng_robinson_f, rho, T) + d->gas_constant * std::log(vp * rho));
    }
}

TEST_F(TpfPengRobinson, FlashesWithoutLookup) {
    const TPF_EOS_PR_DATA* d = eos_->data;
    // Temperature from (p, rho): back to the state the pressure came from.
    const double p = peng_robinson_pressure(d, 25.0, 330.0);
    int count = 0;
    // The solve starts at 250 K and must reach 330 K within 1e-10. The count is the iterations it
    // used, which must be more than one and at most 21.
    EXPECT_NEAR(peng_robinson_prho_to_t(eos_, p, 25.0, 250.0, &count), 330.0, 1e-10);
    EXPECT_GT(count, 1);
    EXPECT_LE(count, 21);
    // Volume at (p, T) from a start volume.
    EXPECT_NEAR(peng_robinson_pt_to_v(eos_, p, 330.0, 1.0 / 30.0, nullptr, nullptr), 1.0 / 25.0, 1e-12);
    // At or above Tc: the equation of state's pressure and the critical pressure.
    double psat = 0.0;
    // At 400 K, above Tc, the flash gives the equation's own pressure and reports the critical
    // pressure as psat.
    EXPECT_DOUBLE_EQ(peng_robinson_vt_to_p(eos_, 1.0 / 300.0, 400.0, &psat), peng_robinson_pressure(d, 300.0, 400.0));
    EXPECT_EQ(psat, 4059.28e3);
    // Saturation at or above the critical pressure.
    double vV, vL, Tsat;
    // At 5 MPa, above pc, there is no liquid: vL is the sentinel -1, vV is the critical volume,
    // and Tsat is Tc.
    peng_robinson_sat_from_p(eos_, 5.0e6, &vV, &vL, &Tsat);
    EXPECT_EQ(vL, -1.0);
    EXPECT_DOUBLE_EQ(vV, 1.0 / eos_->sat->rho_crit);
    EXPECT_EQ(Tsat, 374.21);
    // With null data, the pressure is NaN.
    EXPECT_TRUE(std::isnan(peng_robinson_pressure(nullptr, 20.0, 300.0)));
}

}  // namespace

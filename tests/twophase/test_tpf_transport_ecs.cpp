// Extended corresponding states: the conformal solver on one-term reference
// sets whose iterates are known in closed form, the memo of the transfer
// function, the gas-like shortcut and the capped enhancement, on a fixture
// medium (R236EA equation of state against the R134A reference).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_transport_ecs.h"

namespace {

// A reference object whose residual energy is the single term n tau^t delta^d.
struct OneTermReference {
    OneTermReference(double n, double t, double d, double rhoCritOverRed) {
        eos = tpf_create_TPF_EOS_HELMHOLTZ_instance();
        data = static_cast<TPF_EOS_HELMHOLTZ_DATA*>(std::calloc(1, sizeof(TPF_EOS_HELMHOLTZ_DATA)));
        data->t_red = data->t_crit = 300.0;
        data->rho_red = 5.0;
        data->rho_crit = 5.0 * rhoCritOverRed;
        data->molar_mass_g = 100.0;
        data->n_power = 1;
        data->n[0] = n;
        data->t[0] = t;
        data->d[0] = d;
        eos->data = data;
    }
    ~OneTermReference() {
        tpf_reset_TPF_EOS_HELMHOLTZ_instance(eos);
        std::free(eos);
        std::free(data);
    }
    TPF_EOS_HELMHOLTZ* eos;
    TPF_EOS_HELMHOLTZ_DATA* data;
};

class TpfEcsSolver : public tpftest::TpfTest {};

TEST_F(TpfEcsSolver, SolutionFoundAtTheFiftiethIterationIsKept) {
    // alpha = delta: tau does not enter, the Jacobian is singular and every
    // iteration takes the fallback step tau *= 1.05, delta *= 0.95.
    OneTermReference ref(1.0, 0.0, 1.0, 1.0);
    double tau = 1.0, delta = 1.0;
    double deltas[51], taus[51];
    for (int k = 0; k <= 50; ++k) {
        deltas[k] = delta;
        taus[k] = tau;
        tau += 0.05 * tau;
        delta += -0.05 * delta;
    }
    // Target reached at the 50th iterate (index 49).
    double rho0 = 5.0, T0 = 300.0;
    EXPECT_EQ(tpf_conformal_td_(ref.eos, &rho0, &T0, deltas[49], deltas[49] + 1.0), 0);
    EXPECT_NEAR(rho0, 5.0 * deltas[49], 1e-12);
    EXPECT_NEAR(T0, 300.0 / taus[49], 1e-10);
    // One iteration later: not found, the start values stay.
    rho0 = 5.0, T0 = 300.0;
    tpf_conformal_td_(ref.eos, &rho0, &T0, deltas[50], deltas[50] + 1.0);
    EXPECT_EQ(rho0, 5.0);
    EXPECT_EQ(T0, 300.0);
}

TEST_F(TpfEcsSolver, UnstableStartsMoveByTheFixedFactors) {
    // alpha = -tau delta: 1 + 2A + B = 1 - 2 tau delta, unstable above 0.5;
    // below the critical density tau is multiplied by 0.96 until stable.
    {
        OneTermReference ref(-1.0, 1.0, 1.0, 10.0);
        const double tau2 = 1.2 * 0.96 * 0.96, delta = 0.45;
        double rho0 = 5.0 * delta, T0 = 300.0 / 1.2;
        tpf_conformal_td_(ref.eos, &rho0, &T0, -tau2 * delta, 1.0 - tau2 * delta);
        EXPECT_NEAR(T0, 300.0 / tau2, 1e-10);
        EXPECT_NEAR(rho0, 5.0 * delta, 1e-12);
    }
    // alpha = -delta^-2: 1 + 2A + B = 1 - 2 delta^-2; above the critical
    // density delta is multiplied by 1.04 until stable.
    {
        OneTermReference ref(-1.0, 0.0, -2.0, 0.1);
        const double delta2 = 1.35 * 1.04 * 1.04;
        double rho0 = 5.0 * 1.35, T0 = 250.0;
        tpf_conformal_td_(ref.eos, &rho0, &T0, -1.0 / (delta2 * delta2), 1.0 + 2.0 / (delta2 * delta2));
        EXPECT_NEAR(rho0, 5.0 * delta2, 1e-12);
        EXPECT_NEAR(T0, 250.0, 1e-12);
    }
}

constexpr double kM236 = 152.0384, kTc236 = 412.44, kPc236 = 3415.7007078681667, kRhoc236 = 3.71616644216198;

// R236EA medium on its own equation of state, its corresponding-states record
// built from a synthetic table record (missing dilute factor), the R134A
// reference object, synthetic reference transport rows.
class TpfEcs : public tpftest::TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        const std::vector<double> ecs{170, 412, 6000, 10.4, 12, TPF_DB_MISSING, 0.5604, 318.33, 0,
                                      2, 0.00170267, -4.91063e-07, 2, 1.1, -0.03, 2, 0.96, 0.034};
        int ref = -1;
        record_ = tpf_ecs_from_record(ecs.data(), static_cast<int>(ecs.size()), &ref);
        EXPECT_EQ(ref, 12);
        record_->reference = create_and_init_helmholtz_reference(3, 12);
        ASSERT_NE(record_->reference->data, nullptr);
        const std::vector<double> mu{170, 455, 7e4, 15.6, 0.468932, 299.363, 1e-7, 121, 111, 0, 1, 0, 0, 0, 0,
                                     374.21, 5.0, 1.0, 20.0, 0, 2, 0, 1, 0};
        mu_ = tpf_mu_comp_from_row(1, mu.data(), static_cast<int>(mu.size()));
        const std::vector<double> lam{170, 455, 7e4, 15.6, 0, 0, 1, 1, 1, 0, 1, 5.0, 0.01, 1.0, 0, 1, 0};
        lambda_ = tpf_lambda_from_row(lam.data(), static_cast<int>(lam.size()));
        m_ = tpf_create_TPF_MEDIA_instance();
        m_->eos_kind = 3;
        m_->eos_helmholtz = create_and_init_helmholtz_reference(3, 16);
        ASSERT_NE(m_->eos_helmholtz->data, nullptr);
        m_->molar_mass_g = kM236;
        m_->molar_mass = kM236 / 1000.0;
        m_->gas_constant = 8.314472;
        m_->specific_gas_constant = m_->gas_constant / m_->molar_mass;
        m_->t_crit = kTc236;
        m_->p_crit = kPc236;
        m_->rho_crit = kRhoc236;
        m_->cp0_data = init_cp_info_(4);
        m_->ecs_data = record_;
        m_->mu_data = mu_;
        m_->lambda_data = lambda_;
        m_->transport_owned.ecs_memory = tpf_create_TRANSP_ECS_MEMORY_instance();
    }
    void TearDown() override {
        tpf_reset_TPF_MEDIA_instance(m_);
        std::free(m_);
        tpf_free_TPF_TRNSP_ECS_DATA_instance(record_);
        tpf_reset_TPF_MUCOMP_DATA_instance(mu_);
        std::free(mu_);
        tpf_reset_TPF_LAMBDA_DATA_instance(lambda_);
        std::free(lambda_);
        TpfTest::TearDown();
    }
    const TRANSP_ECS_MEMORY& Memo() const { return *m_->transport_owned.ecs_memory; }
    TPF_TRNSP_ECS_DATA* record_ = nullptr;
    TPF_MUCOMP_DATA* mu_ = nullptr;
    TPF_LAMBDA_DATA* lambda_ = nullptr;
    TPF_MEDIA* m_ = nullptr;
};

TEST_F(TpfEcs, RecordFromTable) {
    EXPECT_EQ(record_->dilute_factor, 1.0);  // the missing-value marker
    EXPECT_EQ(record_->p_max, 6000.0);
    EXPECT_EQ(record_->t_min, 170.0);
    EXPECT_EQ(record_->n_fint, 2);
    EXPECT_EQ(record_->n_psi, 2);
    EXPECT_EQ(record_->n_chi, 2);
    EXPECT_EQ(record_->chi[1], 0.034);
    EXPECT_DOUBLE_EQ(shapefactor_(3, std::vector<double>{1, 2, 3}.data(), 2.0), 1 + 4 + 12);
}

TEST_F(TpfEcs, SameStateSolvesOnce) {
    const double T = 300.0, rho = 1450.0;  // compressed liquid, about 8 MPa
    const double mu1 = mu_ecs_(m_, rho, T);
    const double mu2 = mu_ecs_(m_, rho, T);
    lam_ecs_(m_, rho, T, 0.0);
    EXPECT_EQ(mu1, mu2);
    EXPECT_EQ(Memo().computations, 1);
    EXPECT_EQ(Memo().solves, 1);
    mu_ecs_(m_, rho + 1.0, T);  // a new density alone recomputes
    EXPECT_EQ(Memo().computations, 2);
    EXPECT_EQ(Memo().solves, 2);
    // The conformal state matches the fluid's reduced residual energy and
    // compressibility factor on the reference.
    double alpha, z;
    ASSERT_TRUE(tpf_transport_residual(m_, rho + 1.0, T, &alpha, &z));
    const TPF_EOS_HELMHOLTZ_DATA* r = record_->reference->data;
    const double delta = Memo().rho0 / r->rho_red, tau = r->t_red / Memo().t0;
    TPF_EOS_HELMHOLTZ_MEMORY* blk = record_->reference->memory;
    EXPECT_NEAR(Alphar_(const_cast<TPF_EOS_HELMHOLTZ_DATA*>(r), blk, delta, tau), alpha, 1e-6);
    EXPECT_NEAR(1.0 + delta * dAlphar_dDelta_(const_cast<TPF_EOS_HELMHOLTZ_DATA*>(r), blk, delta, tau), z, 1e-6);
}

TEST_F(TpfEcs, GasLikeStateScalesWithoutSolving) {
    const TPF_EOS_HELMHOLTZ_DATA* r = record_->reference->data;
    double T0, rho0, f, h, fi[5], hi[5];
    transfer_function_ecs_(m_, 350.0, 1.0, &T0, &rho0, &f, &h, fi, hi);
    EXPECT_EQ(Memo().solves, 0);
    EXPECT_DOUBLE_EQ(f, kTc236 / r->t_crit);
    EXPECT_DOUBLE_EQ(h, r->rho_crit / kRhoc236);
    EXPECT_DOUBLE_EQ(T0, 350.0 * r->t_crit / kTc236);
    EXPECT_DOUBLE_EQ(rho0, (1.0 / kM236) * r->rho_crit / kRhoc236);
    EXPECT_EQ(fi[0], f);
    EXPECT_EQ(hi[0], h);
}

TEST_F(TpfEcs, EnhancementCappedAtTheBackground) {
    for (const auto& s : {std::pair{300.0, 1450.0}, std::pair{350.0, 5.0}}) {
        const double background = lam_ecs_(m_, s.second, s.first, 0.0);
        ASSERT_GT(background, 0.0);
        EXPECT_DOUBLE_EQ(lam_ecs_(m_, s.second, s.first, 10.0), 2.0 * background);
        EXPECT_DOUBLE_EQ(lam_ecs_(m_, s.second, s.first, 1e-4), background + 1e-4);
    }
}

}  // namespace

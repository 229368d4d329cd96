// Transport accessors on stub slots that record their calls: the order
// viscosity, enhancement, conductivity; the additive's logarithmic mixing;
// kinematic viscosity; the two-state forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

// Calls seen by the stubs, in order: 'm', 'c', 'l'.
std::string& Calls() {
    static std::string calls;
    return calls;
}
double StubP(TPF_MEDIA*, double, double) { return 0.0; }
// mu = 1e-5 (1 + rho/100) (T/300); enhancement = mu * 1000; lambda = 0.01 + e.
double StubMu(TPF_MEDIA*, double rho, double T) {
    Calls() += 'm';
    return 1e-5 * (1.0 + rho / 100.0) * (T / 300.0);
}
double StubCrit(TPF_MEDIA*, double, double, double mu) {
    Calls() += 'c';
    return mu * 1000.0;
}
double StubLambda(TPF_MEDIA*, double, double, double e) {
    Calls() += 'l';
    return 0.01 + e;
}

class TpfTransport : public tpftest::TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        m_ = tpf_create_TPF_MEDIA_instance();
        m_->p = StubP;  // an initialised medium has its state slots
        m_->mu = StubMu;
        m_->lambda_crit = StubCrit;
        m_->lambda = StubLambda;
        m_->additive_viscosity = 0.05;
        // The range of its equation: 100 to 600 K, up to 1000 kg/m3.
        m_->t_min = 100.0;
        m_->t_max = 600.0;
        m_->molar_mass_g = 10.0;
        m_->rho_max = 100.0;
        f_ = tpf_append_media_into_system(tpf_get_system_(), m_);
        Calls().clear();
    }
    TPF_MEDIA* m_ = nullptr;
    int f_ = 0;
};

TEST_F(TpfTransport, ConductivityCallsViscosityThenEnhancementThenConductivity) {
    double p = 0.0, v = 0.01, T = 300.0, unused = 0.0;
    const double lambda = tpf_lambda_(&p, &v, &T, &unused, &f_);
    EXPECT_EQ(Calls(), "mcl");
    // mu(100 kg/m3, 300 K) = 2e-5, e = 0.02, lambda = 0.03.
    EXPECT_NEAR(lambda, 0.03, 1e-15);
    Calls().clear();
    double v2 = 0.02, l1, l2;
    tpf_lam2p_(&unused, &T, &v, &v2, &l1, &l2, &f_);
    EXPECT_EQ(Calls(), "mclmcl");
    EXPECT_EQ(l1, lambda);
    EXPECT_NEAR(l2, 0.01 + 1.5e-2, 1e-15);
}

TEST_F(TpfTransport, KinematicViscosityAndTwoStates) {
    double p = 0.0, v = 0.01, T = 300.0, unused = 0.0, v2 = 0.002;
    const double mu = tpf_mu_(&p, &v, &T, &unused, &f_);
    EXPECT_EQ(tpf_nu_(&p, &v, &T, &unused, &f_), mu * v);
    double mu1, mu2, nu1, nu2;
    tpf_mu2p_(&unused, &T, &v, &v2, &mu1, &mu2, &f_);
    EXPECT_EQ(mu1, mu);
    EXPECT_EQ(mu2, tpf_mu_(&p, &v2, &T, &unused, &f_));
    tpf_nu2p_(&unused, &T, &v, &v2, &nu1, &nu2, &f_);
    EXPECT_EQ(nu1, mu1 * v);
    EXPECT_EQ(nu2, mu2 * v2);
}

TEST_F(TpfTransport, AdditiveMixing) {
    double rho = 100.0, T = 300.0;
    const double mu = StubMu(m_, rho, T);
    struct Case {
        double w;
        int phase;
        double expected;
    } cases[] = {
        {0.0, 0, mu},                                    // w = 0: the slot value exactly
        {1.0, 0, 0.05},                                  // w = 1: the additive's viscosity
        {0.5, 0, std::sqrt(0.05 * mu)},                  // geometric mean
        {0.5, 2, mu},                                    // not a liquid volume: no mixing
    };
    for (const Case& c : cases) {
        double w = c.w;
        int phase = c.phase;
        EXPECT_NEAR(tpfmu1p_(m_, &rho, &T, &w, &phase), c.expected, 1e-15 * c.expected) << c.w << " " << c.phase;
    }
    EXPECT_EQ([&] { double w = 0.0; int ph = 0; return tpfmu1p_(m_, &rho, &T, &w, &ph); }(), mu);
    // The pair: the second state carries the additive, the first not.
    double rho2 = 1000.0, w = 1.0, mu1, mu2;
    tpfmu2p_(m_, &rho, &rho2, &T, &w, &mu1, &mu2);
    EXPECT_EQ(mu1, mu);
    EXPECT_EQ(mu2, 0.05);
}

TEST_F(TpfTransport, MissingSlotsStop) {
    m_->p = nullptr;  // refused: no slots
    m_->mu = nullptr;
    double p = 0.0, v = 0.01, T = 300.0, unused = 0.0;
    EXPECT_EQ(zeltest::FatalStatus([&] { tpf_mu_(&p, &v, &T, &unused, &f_); }), 1);
    EXPECT_EQ(zeltest::ErrText(), "\nTwo-phase fluid " + std::to_string(f_) + " is not initialised.");
    // An initialised medium (state slots in place) whose conductivity record
    // is not in this build: the stop names the medium and the property.
    m_->mu = StubMu;
    m_->lambda = nullptr;
    m_->p = [](TPF_MEDIA*, double, double) { return 1.0; };
    std::snprintf(m_->name, sizeof m_->name, "R32");
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { tpf_lambda_(&p, &v, &T, &unused, &f_); }), 1);
    EXPECT_EQ(zeltest::ErrText(),
              "\nTwo-phase fluid " + std::to_string(f_) + " (R32) has no thermal conductivity in this build.");
}

}  // namespace

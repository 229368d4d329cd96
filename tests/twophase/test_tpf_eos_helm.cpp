// Helmholtz equation-of-state layer and base change: the three reductions,
// the state functions against central differences and a published value, the
// base-change record and its derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"

namespace {

using Fn = double (*)(TPF_EOS_HELMHOLTZ*, double, double);

// Divided by 1000 wherever a kg/mol value is needed, so the specific gas constant below comes out
// in J/(kg K).
constexpr double kM134 = 102.032;          // g/mol, Tillner-Roth & Baehr
// Multiplied by kM134 this gives the reducing density in kg/m3: 4.978830171 * 102.032 ≈ 508.0, the
// critical density the pressure test uses.
constexpr double kRhoRed134 = 4.978830171;  // mol/dm3

// Each test gets an object wired to residual slot 3 in mode 2. Tests that need another reduction
// copy or edit it.
class TpfHelm : public tpftest::TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        eos_ = tpf_create_TPF_EOS_HELMHOLTZ_instance();
        int slot = 3;
        double tMin, tMax, pMax, rhoMax, omega;
        // The slot number goes in by pointer, and the limits and the molar gas constant come back
        // through the out-pointers. Of the outputs, only gasConstant_ is kept.
        eos_->data = init_helm_residual_(&slot, &tMin, &tMax, &pMax, &rhoMax, &gasConstant_, &omega);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a null data
        // pointer.
        ASSERT_NE(eos_->data, nullptr);
        // Mode 2 is the plain reduction of density and temperature. The chain-rule test below
        // compares mode 4 against it.
        eos_->mode = 2;
        eos_->memory->set_index = 3;
        // Molar constant over kg/mol: 8.314471 / 0.102032 ≈ 81.49 J/(kg K).
        eos_->specific_gas_constant = gasConstant_ / (kM134 / 1000.0);
        // Stored as an inverse in m3/kg, about 1/508.
        eos_->inv_rho_red = 1.0 / (kRhoRed134 * kM134);
    }
    void TearDown() override {
        // Reset releases the parts the object owns, but not the object, which is freed separately.
        tpf_reset_TPF_EOS_HELMHOLTZ_instance(eos_);
        std::free(eos_);
        TpfTest::TearDown();
    }
    // Central difference of f in rho (byT false) or T at (rho, T).
    double Diff(Fn f, double rho, double T, bool byT) {
        // Relative steps keep the truncation error proportional to the state. At 300 K the
        // temperature step is 0.03 K.
        const double h = byT ? 1e-4 * T : 1e-5 * rho;
        return byT ? (f(eos_, rho, T + h) - f(eos_, rho, T - h)) / (2 * h)
                   : (f(eos_, rho + h, T) - f(eos_, rho - h, T)) / (2 * h);
    }
    TPF_EOS_HELMHOLTZ* eos_ = nullptr;
    double gasConstant_ = 0.0;
};

// Pairs of density in kg/m3 and temperature in K, running from a nearly ideal gas up to a dense
// liquid.
const double kStates[][2] = {{20.0, 300.0}, {1200.0, 280.0}, {600.0, 420.0}, {3.0, 250.0}};

TEST_F(TpfHelm, PressureMatchesThePublishedCriticalPointAndTheIdealGasLimit) {
    // Tillner-Roth & Baehr (1994) give the critical point 374.18 K, 508 kg/m3,
    // 4.05629 MPa; the equation reproduces it to better than 0.1 %.
    EXPECT_NEAR(helmholtz_pressure_(eos_, kRhoRed134 * kM134, 374.18), 4.05629e6, 1e-3 * 4.05629e6);
    // Ideal-gas limit.
    const double rho = 1e-7, T = 300.0;
    // At 1e-7 kg/m3 the residual contribution is far below the 1e-9 tolerance, so p / (R rho T)
    // must equal 1.
    EXPECT_NEAR(helmholtz_pressure_(eos_, rho, T) / (eos_->specific_gas_constant * rho * T), 1.0, 1e-9);
}

TEST_F(TpfHelm, StateFunctionsAgreeWithCentralDifferences) {
    // A captureless lambda converts to Fn, so it can be passed to Diff.
    auto pressureV = [](TPF_EOS_HELMHOLTZ* e, double rho, double T) { return helmholtz_pressure_(e, rho, T); };
    for (const auto& st : kStates) {
        const double rho = st[0], T = st[1], v = 1.0 / rho;
        const double p = helmholtz_pressure_(eos_, rho, T);
        // d/dv = -rho^2 d/drho.
        EXPECT_NEAR(helmholtz_dpdv_(eos_, rho, T), -rho * rho * Diff(pressureV, rho, T, false),
                    1e-6 * std::fabs(helmholtz_dpdv_(eos_, rho, T)));
        EXPECT_NEAR(helmholtz_dpdt_(eos_, rho, T), Diff(helmholtz_pressure_, rho, T, true),
                    1e-6 * std::fabs(helmholtz_dpdt_(eos_, rho, T)));
        // The second volume derivative is checked by differencing dpdv at densities 1/(v ± dv),
        // stepping in specific volume directly.
        const double d2 = helmholtz_d2pdv2_(eos_, rho, T);
        const double dv = 1e-4 * v;
        const double cd2 = (helmholtz_dpdv_(eos_, 1.0 / (v + dv), T) - helmholtz_dpdv_(eos_, 1.0 / (v - dv), T)) /
                           (2 * dv);
        EXPECT_NEAR(d2, cd2, 1e-5 * std::fabs(d2));
        // The 1 + |value| tolerance keeps derivatives that are near zero from needing an
        // impossible relative match.
        EXPECT_NEAR(helmholtz_dudt_(eos_, rho, T), Diff(helmholtz_u_, rho, T, true),
                    1e-6 * (1 + std::fabs(helmholtz_dudt_(eos_, rho, T))));
        EXPECT_NEAR(helmholtz_dudv_(eos_, rho, T), -rho * rho * Diff(helmholtz_u_, rho, T, false),
                    1e-6 * (1 + std::fabs(helmholtz_dudv_(eos_, rho, T))));
        // d(intpdv)/dv = p.
        EXPECT_NEAR(-rho * rho * Diff(helmholtz_intpdv_, rho, T, false), p, 1e-6 * std::fabs(p));
        // Entropy must equal minus the temperature derivative of Ar_ at constant density.
        EXPECT_NEAR(helmholtz_s_(eos_, rho, T), -Diff(Ar_, rho, T, true),
                    1e-6 * (1 + std::fabs(helmholtz_s_(eos_, rho, T))));
        EXPECT_NEAR(d3Ar_dRho3_(eos_, rho, T), Diff(d2Ar_dRho2_, rho, T, false),
                    1e-5 * std::fabs(d3Ar_dRho3_(eos_, rho, T)));
        // These identities are exact in the code, so only a few ULPs of rounding are allowed.
        EXPECT_DOUBLE_EQ(helmholtz_h_(eos_, rho, T), helmholtz_u_(eos_, rho, T) + p / rho);
        EXPECT_DOUBLE_EQ(helmholtz_g_(eos_, rho, T), Ar_(eos_, rho, T) + rho * dAr_dRho_(eos_, rho, T));
    }
}

TEST_F(TpfHelm, PlainReductionEqualsTheChainRuleOfAnIdentityBaseChange) {
    // F chosen so that tau = T_red/T and delta = rho v_r: tau_rho = delta_T = 0,
    // delta_rho = v_r, tau_T = -tau/T, tau_TT = 2 tau/T^2.
    TPF_EOS_BASE_CHANGE same{};
    // Only f[0..8] are read. The value-initialised record leaves every other coefficient at zero.
    same.n_coef = 9;
    same.f[1] = 1.0;
    same.f[2] = 1.0;
    same.f[6] = 1.0;
    same.density_scale = eos_->inv_rho_red;
    same.t_red_ref = eos_->data->t_red;
    // The copy shares data, base-change inputs and constants with eos_. It gets its own memo block
    // below, which is freed here rather than by TearDown.
    TPF_EOS_HELMHOLTZ chained = *eos_;
    chained.mode = 4;
    chained.base_change = &same;
    chained.memory = tpf_create_TPF_EOS_HELMHOLTZ_MEMORY_instance();
    const Fn ops[] = {Ar_, dAr_dRho_, dAr_dT_, d2Ar_dRho2_, d2Ar_dT2_, d2Ar_dTdRho_, d3Ar_dRho3_};
    for (const auto& st : kStates)
        for (Fn op : ops) {
            const double want = op(eos_, st[0], st[1]);
            // The plain and chained paths must agree to 1e-12 relative for all seven operators at
            // every state.
            EXPECT_NEAR(op(&chained, st[0], st[1]), want, 1e-12 * std::fabs(want));
        }
    tpf_reset_helmholtz_memory(chained.memory);
    std::free(chained.memory);
}

TEST_F(TpfHelm, IdentityModeTakesDeltaAndTau) {
    // A separate memo block keeps the reference value independent of whatever eos_'s block has
    // cached.
    TPF_EOS_HELMHOLTZ_MEMORY* fresh = tpf_create_TPF_EOS_HELMHOLTZ_MEMORY_instance();
    const double alpha = Alphar_(eos_->data, fresh, 0.8, 1.3);
    eos_->mode = 1;
    // In mode 1 the result is the specific gas constant times the second argument times alpha_r.
    EXPECT_DOUBLE_EQ(Ar_(eos_, 0.8, 1.3), eos_->specific_gas_constant * 1.3 * alpha);
    tpf_reset_helmholtz_memory(fresh);
    std::free(fresh);
}

TEST_F(TpfHelm, OpenModeOrMissingObjectGivesNaN) {
    // Mode 0 is what a freshly created object holds (see the next test). It must give NaN just as
    // a null object does.
    eos_->mode = 0;
    const Fn fns[] = {Ar_, dAr_dRho_, d2Ar_dT2_, helmholtz_pressure_, helmholtz_dpdv_, helmholtz_u_};
    for (Fn f : fns) {
        EXPECT_TRUE(std::isnan(f(eos_, 10.0, 300.0)));
        EXPECT_TRUE(std::isnan(f(nullptr, 10.0, 300.0)));
    }
}

TEST_F(TpfHelm, CreateAndResetOwnTheirParts) {
    TPF_EOS_HELMHOLTZ* e = tpf_create_TPF_EOS_HELMHOLTZ_instance();
    EXPECT_EQ(e->mode, 0);
    EXPECT_EQ(e->data, nullptr);
    EXPECT_NE(e->glide, nullptr);
    ASSERT_NE(e->memory, nullptr);
    EXPECT_EQ(e->memory->set_index, -1);
    // The gas constant and reducing density start at -10.0, not zero.
    EXPECT_EQ(e->specific_gas_constant, -10.0);
    EXPECT_EQ(e->inv_rho_red, -10.0);
    tpf_reset_TPF_EOS_HELMHOLTZ_instance(e);
    EXPECT_EQ(e->glide, nullptr);
    EXPECT_EQ(e->memory, nullptr);
    std::free(e);
}

// A Helmholtz object on a cached set; released with the fixture's root.
struct HelmObject {
    // Created on construction and released by the destructor, so an early ASSERT return still
    // frees the object.
    TPF_EOS_HELMHOLTZ* e = tpf_create_TPF_EOS_HELMHOLTZ_instance();
    ~HelmObject() {
        tpf_reset_TPF_EOS_HELMHOLTZ_instance(e);
        std::free(e);
    }
};

TEST_F(TpfHelm, BaseChangeOfR236eaAgreesWithItsOwnFormulationInTheGas) {
    int slot = 43;
    double tMin, tMax, pMax, rhoMax, R43, omega;
    HelmObject own, ecs;
    own.e->data = init_helm_residual_(&slot, &tMin, &tMax, &pMax, &rhoMax, &R43, &omega);
    ASSERT_NE(own.e->data, nullptr);
    own.e->mode = 2;
    // The molar constant is divided by 0.1520384 kg/mol. The density reduction below uses the same
    // molar mass in g/mol.
    own.e->specific_gas_constant = R43 / 0.1520384;
    own.e->inv_rho_red = 1.0 / (own.e->data->rho_red * 152.0384);
    // Rui et al. (2013): critical point 412.44 K, 3.716 mol/dm3, 3.4157 MPa
    // (the published file's critical state).
    EXPECT_NEAR(helmholtz_pressure_(own.e, 3.71616644216198 * 152.0384, 412.44), 3415700.7, 1e-3 * 3415700.7);

    double out[8];
    // The slot-3 data is shared with eos_, and the base-change record maps the other fluid's
    // states onto it.
    ecs.e->data = eos_->data;  // slot 3, R134A
    ecs.e->base_change = init_eos_base_change(0, eos_->data->rho_red, eos_->data->t_red, &out[0], &out[1], &out[2],
                                              &out[3], &out[4], &out[5], &out[6], &out[7]);
    ecs.e->mode = 4;
    ecs.e->specific_gas_constant = gasConstant_ / (out[0] / 1000.0);
    // In the gas the two formulations need only agree within 1 %.
    for (const auto& st : {std::pair{10.0, 300.0}, std::pair{40.0, 360.0}, std::pair{80.0, 400.0}}) {
        const double pOwn = helmholtz_pressure_(own.e, st.first, st.second);
        EXPECT_NEAR(helmholtz_pressure_(ecs.e, st.first, st.second), pOwn, 0.01 * pOwn) << st.first;
    }
}

class TpfBaseChange : public tpftest::TpfTest {};

// Record 0 is built on the first call. Later calls return the same pointer and refill the outputs,
// and record 1 is refused with null.
TEST_F(TpfBaseChange, RecordZeroIsBuiltOnceFromTheTable) {
    double out[8] = {};
    TPF_EOS_BASE_CHANGE* b = init_eos_base_change(0, kRhoRed134, 374.18, &out[0], &out[1], &out[2], &out[3],
                                                  &out[4], &out[5], &out[6], &out[7]);
    ASSERT_NE(b, nullptr);
    const double given[8] = {152.0384, 412.44, 3501.98, 3.70302, 242.0, 500.0, 60000.0e3, 10.465};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], given[i]) << i;
    EXPECT_EQ(b->mode, 4);
    EXPECT_EQ(b->reference_fluid, 12);
    EXPECT_EQ(b->reference_set, 3);
    EXPECT_EQ(b->n_coef, 9);
    const double f[9] = {0.0, 0.9073077296091552, 1.1299345910583711, -0.027510693607199994, 0.0,
                         2.021890554811638e-05, 1.3335253534183662, 0.0058408830310998725, 6.415508345992224e-05};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(b->f[i], f[i]) << i;
    // Coefficients beyond n_coef are filled with -1.0.
    for (int i = 9; i < 20; ++i) EXPECT_EQ(b->f[i], -1.0) << i;
    EXPECT_EQ(b->carried[0], 0.32668);
    EXPECT_EQ(b->carried[9], 0.25855194856021185);
    // density_scale is the inverse of the record's molar mass times the reducing density that was
    // passed in.
    EXPECT_EQ(b->density_scale, 1.0 / (152.0384 * kRhoRed134));
    EXPECT_EQ(b->t_red_ref, 374.18);
    for (double& o : out) o = 0.0;
    EXPECT_EQ(init_eos_base_change(0, kRhoRed134, 374.18, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5],
                                   &out[6], &out[7]),
              b);
    EXPECT_EQ(out[0], 152.0384);
    EXPECT_EQ(init_eos_base_change(1, kRhoRed134, 374.18, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5],
                                   &out[6], &out[7]),
              nullptr);
}

TEST_F(TpfBaseChange, DerivativesAgreeWithCentralDifferences) {
    double out[8];
    TPF_EOS_BASE_CHANGE* b = init_eos_base_change(0, kRhoRed134, 374.18, &out[0], &out[1], &out[2], &out[3],
                                                  &out[4], &out[5], &out[6], &out[7]);
    // r[0..9]: delta, tau, tau_T, delta_T, tau_rho, delta_rho, tau_TT, delta_TT, tau_Trho, delta_Trho.
    auto eval = [&](double rho, double T, double* r) {
        // The ten outputs come back in the order listed above.
        base_change_general_(b, rho, T, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8], &r[9]);
    };
    for (const auto& st : {std::pair{15.0, 260.0}, std::pair{1100.0, 300.0}, std::pair{400.0, 450.0}}) {
        const double rho = st.first, T = st.second, hr = 1e-4 * rho, hT = 1e-4 * T;
        double r[10], rp[10], rm[10], tp[10], tm[10];
        eval(rho, T, r);
        eval(rho + hr, T, rp);
        eval(rho - hr, T, rm);
        eval(rho, T + hT, tp);
        eval(rho, T - hT, tm);
        auto dT = [&](int i) { return (tp[i] - tm[i]) / (2 * hT); };
        auto dR = [&](int i) { return (rp[i] - rm[i]) / (2 * hr); };
        // Each pair puts an analytic derivative next to the central difference of the quantity it
        // derives from. For example, r[2] (tau_T) is checked against the temperature difference of
        // r[1] (tau).
        const double checks[][2] = {{r[2], dT(1)}, {r[3], dT(0)}, {r[4], dR(1)}, {r[5], dR(0)},
                                    {r[6], dT(2)}, {r[7], dT(3)}, {r[8], dR(2)}, {r[9], dR(3)}};
        // The 1e-12 floor keeps the tolerance from being exactly zero when a derivative vanishes.
        for (const auto& c : checks) EXPECT_NEAR(c[0], c[1], 1e-7 * (std::fabs(c[1]) + 1e-12));
        // delta is linear in rho, delta = rho g(T). So delta_T = rho g'(T) and delta_Trho = g'(T),
        // which makes this equality exact.
        EXPECT_DOUBLE_EQ(r[3], rho * r[9]);
        // tau_rho does not change with density, so the values at rho and rho + hr are
        // bit-identical.
        EXPECT_EQ(r[4], rp[4]);
    }
}

}  // namespace

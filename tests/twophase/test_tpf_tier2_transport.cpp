// Surface tension, conductivity and viscosity of the second-tier fluids against their
// published correlations evaluated independently (tier2_transport_expected.h,
// written by tools/twophase/transport_tier2.py with mpmath) at a liquid and a
// vapour state, whose densities come from the published equations of state.
// Media that initialise in this build are checked end to end: the database's
// codes pick the records and the medium's own operations give the values,
// the critical enhancement included (at a nominal viscosity, against the
// published form with the published equation of state's cp, cv and slopes),
// and the corresponding-states transport (against the method evaluated on the
// reference fluid's published equation and correlations).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/twophase/tier2_transport_expected.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_sigma.h"
#include "twophase/tpf_system.h"
#include "twophase/tpf_transport_ecs.h"

namespace {

using tpftier2transport::Fluid;
using tpftier2transport::State;

class TpfTier2Transport : public tpftest::TpfTest {};

TEST_F(TpfTier2Transport, SurfaceTensionAndTransportMatchThePublishedCorrelations) {
    for (const Fluid& f : tpftier2transport::kFluids) {
        SCOPED_TRACE(f.name);
        const TPF_SIGMA_DATA* sigma = tpf_get_sigma_data(f.sigmaType, f.sigmaKind);
        ASSERT_NE(sigma, nullptr);
        TPF_LAMBDA_DATA* lambda = f.lambdaRow >= 0 ? tpf_init_and_get_lambda(f.lambdaRow) : nullptr;
        ASSERT_EQ(lambda != nullptr, f.lambdaRow >= 0);
        TPF_MUCOMP_DATA* mu = f.muRow >= 0 ? init_mu_comp_(f.muRow) : nullptr;
        ASSERT_EQ(mu != nullptr, f.muRow >= 0);
        LAMBDA_CRIT* crit = f.critKind >= 0 ? tpf_init_and_get_lambda_crit(f.critKind) : nullptr;
        EXPECT_EQ(crit != nullptr, f.critKind >= 0);
        int reference = -1;
        TPF_TRNSP_ECS_DATA* ecs = f.ecsKind >= 0 ? tpf_init_transport_ecs(f.ecsKind, &reference) : nullptr;
        ASSERT_EQ(ecs != nullptr, f.ecsKind >= 0);

        // Without a medium, the records alone: a blank medium carrying the row.
        TPF_MEDIA blank{};
        blank.lambda_data = lambda;
        TPF_MEDIA* medium = &blank;
        if (f.endToEnd) {
            const int number = InitPure(f.index, tpf_get_recommended_idxEos(f.index));
            ASSERT_NE(number, 0);
            medium = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), number);
            EXPECT_EQ(medium->sigma_data, sigma);
            if (lambda) {
                EXPECT_EQ(medium->lambda, &lam_comp_);
                EXPECT_EQ(medium->lambda_data, lambda);
            }
            if (mu) {
                EXPECT_EQ(medium->mu, &tpf_mu_composite);
                EXPECT_EQ(medium->mu_data, mu);
            }
            if (crit) {
                EXPECT_EQ(medium->lambda_crit_data, crit);
            }
            if (ecs) {
                EXPECT_EQ(medium->mu, &mu_ecs_);
                EXPECT_EQ(medium->lambda, &lam_ecs_);
                EXPECT_EQ(medium->ecs_data, ecs);
            }
        }
        for (const State& s : {f.liquid, f.vapour}) {
            SCOPED_TRACE("T = " + std::to_string(s.T) + " K");
            const double st = f.endToEnd ? tpf_compute_sigma(medium, s.T) : tpf_sigma_compute_from_t(sigma, s.T);
            EXPECT_NEAR(st / s.sigma, 1.0, 1e-12);
            if (mu) {
                EXPECT_NEAR(tpf_mu_composite(medium, s.rho, s.T) / s.eta, 1.0, 1e-12);
            }
            if (crit && f.endToEnd) {
                // Through the medium's equation of state and constants: its
                // ideal-gas set and its Boltzmann constant (gas constant over
                // its Avogadro number) agree with the published ones to about
                // 5e-6.
                const double lc = medium->lambda_crit(medium, s.rho, s.T, tpftier2transport::kNominalViscosity);
                EXPECT_NEAR(lc, s.lambdaCrit, 2e-5 * s.lambdaCrit);
            }
            if (ecs) {
                // The conformal state is solved to the library's tolerance
                // (residuals below 1e-7): about 2e-9 here.  The conductivity's
                // internal part takes the medium's ideal-gas cv0, which an
                // alpha0 set (R236EA) gives with the factor 1.00000457.
                EXPECT_NEAR(mu_ecs_(medium, s.rho, s.T) / s.eta, 1.0, 1e-7);
                EXPECT_NEAR(lam_ecs_(medium, s.rho, s.T, 0.0) / s.lambda, 1.0, 1e-5);
            }
            if (!lambda) continue;
            const double lam = f.endToEnd ? lam_comp_(medium, s.rho, s.T, 0.0)
                                          : thc_dilute_gas(medium, s.T) + thc_residual(lambda->coeffs, s.T, s.rhoMolar);
            EXPECT_NEAR(lam / s.lambda, 1.0, 1e-12);
        }
    }
}

// R32's corresponding-states record takes C3H8 as its reference: with
// propane's published equation in the build, R32 initialised alone gets its
// viscosity from that record, and it agrees with the method evaluated on the
// published propane equation and viscosity correlation (mpmath), at a liquid
// and a vapour state.
TEST_F(TpfTier2Transport, R32ViscosityByCorrespondingStatesOnPropane) {
    const int number = InitPure(9, 3);
    ASSERT_NE(number, 0);
    TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), number);
    ASSERT_EQ(m->mu, &mu_ecs_);
    ASSERT_NE(m->ecs_data, nullptr);
    ASSERT_NE(m->ecs_data->reference, nullptr);
    for (const auto& s : tpftier2transport::kR32Ecs) {
        SCOPED_TRACE(s.T);
        EXPECT_NEAR(mu_ecs_(m, s.rho, s.T) / s.eta, 1.0, 1e-7);
    }
}

}  // namespace

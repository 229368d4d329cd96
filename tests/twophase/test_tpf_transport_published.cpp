// Compiled-in transport records against the verification values printed in
// their publications.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_transport_ecs.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_mu_comp.h"

namespace {

class TpfPublished : public tpftest::TpfTest {
protected:
    // A medium with the composite viscosity of `muRow` and the conductivity of `lamRow`.
    TPF_MEDIA Medium(double molarMassG, int muRow, int lamRow) {
        TPF_MEDIA m{};
        m.molar_mass_g = molarMassG;
        m.molar_mass = molarMassG / 1000.0;
        m.mu_data = init_mu_comp_(muRow);
        m.lambda_data = lamRow >= 0 ? tpf_init_and_get_lambda(lamRow) : nullptr;
        return m;
    }
};

struct Check {
    double T, rhoMolar, eta, lambda;  // K, mol/dm3, micro Pa s, mW/(m K) (< 0: not checked)
};

// Lemmon & Jacobsen, Int. J. Thermophys. 25 (2004) 21, table of calculated
// values for computer verification (viscosity; dilute-gas conductivity, where
// the enhancement is absent).
TEST_F(TpfPublished, NitrogenAndAir) {
    struct Fluid {
        const char* name;
        double M;
        int muRow, lamRow;
        Check checks[6];
    } fluids[] = {
        {"N2", 28.01348, 6, 5,
         {{100, 0, 6.90349, 9.27749}, {300, 0, 17.8771, 25.9361}, {100, 25, 79.7418, -1}, {200, 10, 21.0810, -1},
          {300, 5, 20.7430, -1}, {126.195, 11.18, 18.2978, -1}}},
        {"Air", 28.96546, 16, 19,
         {{100, 0, 7.09559, 9.35902}, {300, 0, 18.5230, 26.3529}, {100, 28, 107.923, -1}, {200, 10, 21.1392, -1},
          {300, 5, 21.3241, -1}, {132.64, 10.4, 17.7623, -1}}},
    };
    for (const Fluid& f : fluids) {
        TPF_MEDIA m = Medium(f.M, f.muRow, f.lamRow);
        ASSERT_NE(m.mu_data, nullptr) << f.name;
        ASSERT_NE(m.lambda_data, nullptr) << f.name;
        for (const Check& c : f.checks) {
            const double rho = c.rhoMolar * f.M;
            // Six significant figures printed.
            EXPECT_NEAR(tpf_mu_composite(&m, rho, c.T) * 1e6, c.eta, 1e-5 * c.eta) << f.name << " " << c.T;
            if (c.lambda > 0) {
                EXPECT_NEAR(lam_comp_(&m, rho, c.T, 0.0) * 1e3, c.lambda, 1e-5 * c.lambda) << f.name << " " << c.T;
            }
        }
    }
}

// The reference equations of state built for the corresponding-states and
// mixture models reproduce their published critical pressures (N2: Span et
// al. 2000, 3.3958 MPa at 126.192 K and 11.1839 mol/dm3) to 0.1 %.
TEST_F(TpfPublished, ReferenceEquationsOfState) {
    struct Ref {
        int index, code;
        double T, rhoMolar, M, p;
    } refs[] = {{2, 19634, 126.192, 11.1839, 28.01348, 3.3958e6}};
    for (const Ref& r : refs) {
        TPF_EOS_HELMHOLTZ* eos = create_and_init_helmholtz_reference(r.code, r.index);
        ASSERT_NE(eos->data, nullptr) << r.index;
        EXPECT_NEAR(helmholtz_pressure_(eos, r.rhoMolar * r.M, r.T), r.p, 1e-3 * r.p) << r.index;
        tpf_reset_TPF_EOS_HELMHOLTZ_instance(eos);
        std::free(eos);
    }
}

}  // namespace

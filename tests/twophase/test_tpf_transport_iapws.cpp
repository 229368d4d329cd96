// Water transport against the current IAPWS formulations: the industrial
// viscosity and conductivity equations stay within their stated agreement
// with IAPWS 2008 (viscosity, 1 %) and IAPWS 2011 (conductivity, 0.6 % away
// from the critical region).
#include <gtest/gtest.h>

#include "tests/twophase/water_transport_iapws.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_mu_comp.h"

namespace {

// Reference values: python3-iapws 1.5.3, iapws.IAPWS95(T, rho).mu, frozen by
// tools/twophase/water_transport_iapws.py (CTest water_transport_iapws_check).
TEST(TpfTransportIapws, ViscosityWithinOnePercentOfIapws2008) {
    for (const auto& c : kIapwsViscosity) EXPECT_NEAR(mu_poly_(nullptr, c[1], c[0]) / c[2], 1.0, 0.01) << c[0] << " K";
}

// Reference values: python3-iapws 1.5.3, iapws.IAPWS95(T, rho).k, frozen as above.
TEST(TpfTransportIapws, ConductivityWithinSixTenthsOfAPercentOfIapws2011) {
    for (const auto& c : kIapwsConductivity)
        EXPECT_NEAR(lam_poly_(nullptr, c[1], c[0], 0.0) / c[2], 1.0, 0.006) << c[0] << " K";
}

}  // namespace

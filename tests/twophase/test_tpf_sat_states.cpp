// Saturation states at given temperature for the Helmholtz and Peng-Robinson
// media: equal pressure and equal Gibbs energy over the whole curve, against
// the published equations evaluated independently (sat_maxwell_expected.h,
// written by tools/twophase/sat_maxwell.py), and no runaway on the approach
// to the critical temperature.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>

#include "tests/twophase/sat_maxwell_expected.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"
#include "twophase/tpf_eos_peng_robinson.h"
#include "twophase/tpf_eos_saturation.h"

namespace {

class TpfSatStates : public tpftest::TpfTest {
protected:
    struct Sat {
        double p, rhoV, rhoL;
    };
    static Sat At(int fluid, double T) {  // by value: the routine takes addresses
        Sat s{};
        tpf_sat3_t_(&T, &s.rhoV, &s.rhoL, &s.p, &fluid);
        return s;
    }
    static double Rel(double a, double b) { return std::fabs(a / b - 1.0); }
};

// Mended: the one correction step from the curve's densities and the mean of
// the two phases' pressures left the saturation pressure up to 70 % off near
// the triple point (dodecane), the Peng-Robinson water 18 % off.  The states
// now satisfy equal pressure and equal Gibbs energy: pressure and densities
// within 1e-7 of the published equations' states from the triple point to
// 0.99 Tc.
TEST_F(TpfSatStates, EqualPressureAndGibbsEnergyFromTheTriplePointTo099Tc) {
    constexpr double kTol = 1e-7;
    for (std::span<const tpfsat::SatMedium> table : {std::span<const tpfsat::SatMedium>(tpfsat::kHelmholtz),
                                                        std::span<const tpfsat::SatMedium>(tpfsat::kPengRobinson)}) {
        for (const tpfsat::SatMedium& medium : table) {
            SCOPED_TRACE(std::string(medium.name) + " code " + std::to_string(medium.code));
            int f = InitPure(medium.index, medium.code);
            double worst = 0.0, worstT = 0.0;
            for (const tpfsat::SatRow& row : medium.rows) {
                const Sat s = At(f, row.T);
                const double e = std::fmax(Rel(s.p, row.p), std::fmax(Rel(s.rhoV, row.rhoV), Rel(s.rhoL, row.rhoL)));
                if (e > worst) worst = e, worstT = row.T;
            }
            EXPECT_LT(worst, kTol) << "at " << worstT << " K";
        }
    }
}

// Mended: between Tc - 1e-6 K and Tc - 1e-10 K the refinement ran away
// (R134A: 2.14 MPa instead of 4.06 MPa).  Approaching the curve's upper
// temperature from below the pressure rises towards the critical pressure
// and the liquid stays at least as dense as the vapour.
TEST_F(TpfSatStates, ApproachToTheCriticalTemperature) {
    const struct {
        int index, code;
    } media[] = {{12, 3}, {9, 3}, {2, 19634}, {12, 5}, {5, 5}};
    for (const auto& c : media) {
        SCOPED_TRACE(std::to_string(c.index) + " code " + std::to_string(c.code));
        int f = InitPure(c.index, c.code);
        double pc, vc, Tc;
        tpf_crit_(&pc, &vc, &Tc, &f);
        double last = At(f, Tc - 1e-2).p;
        for (double d = 1e-3; d >= 1e-11; d /= 10.0) {
            SCOPED_TRACE(d);
            const Sat s = At(f, Tc - d);
            EXPECT_GE(s.p, last * (1.0 - 1e-12));
            EXPECT_LE(s.p, pc);
            EXPECT_GT(s.p, 0.99 * pc);
            EXPECT_GE(s.rhoL, s.rhoV);
            last = s.p;
        }
    }
}

// Mended: the Peng-Robinson slope dpsat/dT was read as 1/(dT/dp) of the
// inverse lookup, which is not the slope of the p(T) lookup that gives
// psat (up to 2e-4 apart near the triple point).  It is that slope now: the
// central difference of the p(T) lookup at Tsat +- 0.1 mK, and within 2e-4
// of the central difference of the converged saturation pressure (the
// published equation's, to the lookup's accuracy).
TEST_F(TpfSatStates, PengRobinsonSaturationSlope) {
    for (int index : {12, 5}) {
        int f = InitPure(index, 5);
        const TPF_EOS_SAT* lookup = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), f)->eos_pr->sat;
        double pc, vc, Tc;
        tpf_crit_(&pc, &vc, &Tc, &f);
        for (double r : {0.002, 0.05, 0.3, 0.8}) {
            SCOPED_TRACE(std::to_string(index) + " at " + std::to_string(r) + " pc");
            double p = r * pc, rhoV, rhoL, T;
            const double slope = tpf_dpdtsat_2_(&p, &rhoV, &rhoL, &T, &f);
            const double h = 1e-4;
            const double ofLookup =
                (tpf_eos_sat_get_p_from_t(lookup, T + h) - tpf_eos_sat_get_p_from_t(lookup, T - h)) / (2.0 * h);
            EXPECT_NEAR(slope, ofLookup, 1e-7 * ofLookup);
            const double ofStates = (At(f, T + 10 * h).p - At(f, T - 10 * h).p) / (20.0 * h);
            EXPECT_NEAR(slope, ofStates, 2e-4 * ofStates);
        }
    }
}

}  // namespace

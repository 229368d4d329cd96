// Saturation states at given temperature for the Helmholtz and Peng-Robinson
// media: equal pressure and equal Gibbs energy over the whole curve, against
// the published equations evaluated independently (sat_maxwell_expected.h,
// written by tools/twophase/sat_maxwell.py; R236EA code 77777 as R134A's
// equation through its given base change, from 242 K, the record's lowest
// temperature), and no runaway on the approach to the critical temperature.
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
//
// Mended: isopentane's curve stopped short of its triple point (the
// coexistence solve failed where the vapour density changes by a large
// factor between two temperatures of the grid) and the lookup's floor of
// 1e-12 Pa stood below 119.5 K (the test below).
template <class Medium>
void ExpectEqualPressureAndGibbsEnergy(std::span<const Medium> table) {
    constexpr double kTol = 1e-7;
    for (const Medium& medium : table) {
        SCOPED_TRACE(std::string(medium.name) + " code " + std::to_string(medium.code));
        const int one[1] = {medium.index};
        const double w[1] = {1.0};
        int number = 0;
        ASSERT_EQ(tpfzel_create_and_init_media(medium.index, medium.code, 1, one, w, 1, 1, &number), 0);
        int f = tpf_get_system_()->n_media;
        double worst = 0.0, worstT = 0.0;
        for (const auto& row : medium.rows) {
            double T = row.T, rhoV = 0.0, rhoL = 0.0, p = 0.0;
            tpf_sat3_t_(&T, &rhoV, &rhoL, &p, &f);
            const double e = std::fmax(std::fabs(p / row.p - 1.0),
                                       std::fmax(std::fabs(rhoV / row.rhoV - 1.0), std::fabs(rhoL / row.rhoL - 1.0)));
            if (!(e <= worst)) worst = e, worstT = row.T;
        }
        EXPECT_LT(worst, kTol) << "at " << worstT << " K";
    }
}

TEST_F(TpfSatStates, EqualPressureAndGibbsEnergyFromTheTriplePointTo099Tc) {
    ExpectEqualPressureAndGibbsEnergy(std::span<const tpfsat::SatMedium>(tpfsat::kHelmholtz));
    ExpectEqualPressureAndGibbsEnergy(std::span<const tpfsat::SatMedium>(tpfsat::kPengRobinson));
}

// The curve itself reaches the triple point: isopentane's lookup pressure
// (the spline the volume solvers decide the phase by) agrees with the
// converged saturation pressure down to 112.65 K, and a vapour below it
// stays a vapour (it came back as a liquid of 786.6 kg/m3 at 1e-4 Pa and
// 115 K).
TEST_F(TpfSatStates, IsopentaneCurveReachesItsTriplePoint) {
    int f = InitPure(46, 3);
    ASSERT_GT(f, 0);
    for (double T : {112.65, 113.0, 115.0, 117.0, 119.5, 125.0}) {
        SCOPED_TRACE(T);
        double x = 0.0, rhoV, rhoL, pLookup;
        tpf_sat2_t_(&T, &x, &rhoV, &rhoL, &pLookup, &f);
        const Sat s = At(f, T);
        // The lookup interpolates p itself, which changes by a factor of 1.6
        // between two of its temperatures here: a few per cent.
        EXPECT_NEAR(pLookup, s.p, 0.03 * s.p);
        EXPECT_NEAR(rhoV, s.rhoV, 0.03 * s.rhoV);
    }
    // Ideal gas at 1e-4 Pa: rho = p M / (R T) with M = 72.149 g/mol.
    double p = 1e-4, T = 115.0;
    int phase = -1, crossed = 0;
    const double v = tpf_pt_to_v_(&p, &T, &phase, &crossed, &f);
    EXPECT_NEAR(1.0 / v, 1e-4 * 0.072149 / (8.314462618 * 115.0), 1e-4 / v);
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

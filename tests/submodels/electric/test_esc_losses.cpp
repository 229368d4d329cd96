// Inverter semiconductor losses for the six modulation methods.  Expected
// values are the given reference values of the loss integrals (six
// decimals), and the closed forms PT + PD = V0 I / pi + r I^2 / 4 and
// PT = PD = 1/(2 pi) at M = 0 that follow from d + (1 - d) = 1 and d = 1/2;
// elsewhere a brute-force quadrature of the defining integrals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "common/test_system.h"
#include "submodels/electric/esc_api.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Holds the return code and the two outputs of one conduction-loss call. PT is the transistor
// share and PD the diode share, as the brute-force reference below assigns d to the transistor and
// 1 - d to the diode.
struct Losses {
    int32_t result;
    double PT, PD;
};

// Gives transistor and diode the same V0 and r, and presets both outputs to -7 so that a call
// which does not write them is visible. The defaults V0 = 1, r = 0.01 and I = 100 give PT + PD =
// 100/pi + 25 = 56.830989.
Losses Conduction(int32_t method, double cosphi, double M, double V0 = 1.0, double r = 0.01, double I = 100.0) {
    Losses l{0, -7.0, -7.0};
    double V0T = V0, V0D = V0, rT = r, rD = r;
    l.result = ESCSemConLossMethFree_(&V0T, &rT, &V0D, &rD, &I, &cosphi, &M, &method, &l.PT, &l.PD);
    return l;
}

// Psw for Vref = 2, Iref = 3, K1 = 5, K2 = 7, K3 = 11, Irms = 13.
double Switching(int32_t method, double cosphi, int32_t* result = nullptr) {
    // Psw starts at -7 and is returned as it is when the routine leaves it alone. The return code
    // goes out only when the caller passes a place for it.
    double Vref = 2, Iref = 3, K1 = 5, K2 = 7, K3 = 11, Irms = 13, Psw = -7.0;
    const int32_t r = ESCSemSwLossMeth2Free_(&Vref, &Iref, &K1, &K2, &cosphi, &method, &K3, &Irms, &Psw);
    if (result) *result = r;
    return Psw;
}

// PT + PD does not depend on d, so one sum must hold for all six methods and for 25 angles from 0
// to pi in steps of pi/24.
TEST(InverterLosses, SumIsTheSameForEveryMethodAndAngle) {
    // V0 I / pi + r I^2 / 4 = 100/pi + 25.
    const double sum = 100.0 / kPi + 25.0;
    for (int32_t method = 1; method <= 6; ++method)
        for (int k = 0; k <= 24; ++k) {
            const double cosphi = std::cos(k * kPi / 24.0);
            const Losses l = Conduction(method, cosphi, 0.8);
            ASSERT_EQ(l.result, 1);
            EXPECT_NEAR(l.PT + l.PD, sum, 1e-10) << method << " " << k;
        }
}

TEST(InverterLosses, GivenValuesAtUnitAndZeroPowerFactor) {
    struct Case {
        int32_t method;
        double cosphi, PT, PD;
    } cases[] = {
        {1, 1, 46.903758, 9.927231},  {2, 1, 46.620816, 10.210173}, {3, 1, 46.560516, 10.270473},
        {4, 1, 47.506637, 9.324352},  {5, 1, 46.553482, 10.277506}, {6, 1, 45.600328, 11.230661},
        // cos phi = -1: the two exchange.
        {1, -1, 9.927231, 46.903758}, {2, -1, 10.210173, 46.620816}, {3, -1, 10.270473, 46.560516},
        {4, -1, 9.324352, 47.506637}, {5, -1, 10.277506, 46.553482}, {6, -1, 11.230661, 45.600328},
        {1, 0, 28.415494, 28.415494}, {2, 0, 28.415494, 28.415494}, {3, 0, 28.415494, 28.415494},
        {4, 0, 28.415494, 28.415494}, {5, 0, 27.528313, 29.302676}, {6, 0, 28.415494, 28.415494},
    };
    for (const Case& c : cases) {
        const Losses l = Conduction(c.method, c.cosphi, 0.8);
        EXPECT_NEAR(l.PT, c.PT, 1e-6) << c.method << " " << c.cosphi;
        EXPECT_NEAR(l.PD, c.PD, 1e-6) << c.method << " " << c.cosphi;
    }
}

// With V0 = 0, r = 1 and I = 1 only the resistive term r I^2 / 4 = 0.25 is left, so the PT and PD
// of each row add up to 0.25.
TEST(InverterLosses, SlopeResistanceCasesAndNoLimitOnTheDutyCycle) {
    struct Case {
        int32_t method;
        double M, PT, PD;
    } cases[] = {
        {3, 1.0, 0.226813, 0.023187},   // not the min-max injection (0.226725 / 0.023275)
        {1, 1.0, 0.231103, 0.018897},
        {2, 1.3, 0.258336, -0.008336},  // above the linear range: PD < 0
    };
    for (const Case& c : cases) {
        const Losses l = Conduction(c.method, 1.0, c.M, 0.0, 1.0, 1.0);
        EXPECT_NEAR(l.PT, c.PT, 1e-6) << c.method;
        EXPECT_NEAR(l.PD, c.PD, 1e-6) << c.method;
    }
    // M = 0: d = 1/2 (the clamp windows of methods 4 to 6 still apply).
    for (int32_t method = 1; method <= 6; ++method) {
        // With r = 0 and I = 1, each share is (1/2) * 2 / (2 pi) = 1/(2 pi), where 2 is the
        // integral of sin over half a period.
        const Losses l = Conduction(method, 1.0, 0.0, 1.0, 0.0, 1.0);
        EXPECT_NEAR(l.PT, 1.0 / (2.0 * kPi), 1e-12) << method;
        EXPECT_NEAR(l.PD, 1.0 / (2.0 * kPi), 1e-12) << method;
    }
}

// The defining integrals by brute force: d from the zero-sequence rule of
// each method (largest references, clamping rails, the arcsine triangle),
// integrated with the midpoint rule on each stretch between breaks.
double Duty(int method, double M, double t) {
    // These are the references of the three phases; the returned duty belongs to the first one,
    // v[0].
    const double v[3] = {std::sin(t), std::sin(t - 2 * kPi / 3), std::sin(t + 2 * kPi / 3)};
    double z = 0;
    // Method 2 adds a third harmonic of amplitude M/6.
    if (method == 2) z = M / 6 * std::sin(3 * t);
    // Method 3 adds a triangle in 3t: (2/pi) asin(sin 3t) runs between -1 and 1, and it is scaled
    // to M/4.
    if (method == 3) z = M / 4 * (2 / kPi) * std::asin(std::sin(3 * t));
    // Methods 4 and 5 pick the phase whose reference has the largest magnitude, method 5 judging
    // it on references shifted by pi/6. They then set z so that this phase's duty 0.5 (1 + M v[k]
    // + z) becomes 1 or 0, following the sign.
    if (method == 4 || method == 5) {
        const double shift = method == 5 ? kPi / 6 : 0.0;
        int k = 0;
        double best = -1, sign = 1;
        for (int j = 0; j < 3; ++j) {
            const double u = std::sin(t - shift - 2 * kPi * j / 3);
            if (std::fabs(u) > best) {
                best = std::fabs(u);
                k = j;
                sign = u > 0 ? 1 : -1;
            }
        }
        z = sign - M * v[k];
    }
    // Method 6 compares the largest and the smallest reference. When the smallest has the larger
    // magnitude, the largest phase is held at duty 1; otherwise the smallest phase is held at duty
    // 0.
    if (method == 6) {
        const double vmax = std::max({v[0], v[1], v[2]}), vmin = std::min({v[0], v[1], v[2]});
        z = std::fabs(vmax) < std::fabs(vmin) ? 1 - M * vmax : -1 - M * vmin;
    }
    // There is no clamp to [0, 1]: at M = 1.3 d can exceed 1, which is what makes PD negative in
    // the slope-resistance test.
    return 0.5 * (1 + M * v[0] + z);
}

Losses BruteForce(int method, double phi, double M, double V0T, double rT, double V0D, double rD, double I) {
    double PT = 0, PD = 0;
    // Every method's breaks lie on multiples of pi/6.
    for (int j = 0; j < 12; ++j) {
        const double lo = std::max(phi, j * kPi / 6), hi = std::min(phi + kPi, (j + 1) * kPi / 6);
        if (hi <= lo) continue;
        const int points = 4000;
        const double h = (hi - lo) / points;
        for (int k = 0; k < points; ++k) {
            // The transistor conducts for the fraction d and the diode for 1 - d, each with V0 i +
            // r i^2.
            const double t = lo + (k + 0.5) * h, i = I * std::sin(t - phi), d = Duty(method, M, t);
            PT += d * (V0T * i + rT * i * i) * h;
            PD += (1 - d) * (V0D * i + rD * i * i) * h;
        }
    }
    return {1, PT / (2 * kPi), PD / (2 * kPi)};
}

TEST(InverterLosses, MatchesTheDefiningIntegralsAtAnyAngle) {
    // Transistor and diode get unequal parameters, so an exchange of the two would show in the
    // comparison.
    double V0T = 0.9, rT = 0.012, V0D = 1.1, rD = 0.008, I = 80;
    for (int method = 1; method <= 6; ++method)
        for (double phi : {0.1, 0.7, 1.3, 2.0, 2.9})
            for (double M : {0.3, 1.0, 1.2}) {
                double c = std::cos(phi), PT, PD;
                int32_t m = method;
                ASSERT_EQ(ESCSemConLossMethFree_(&V0T, &rT, &V0D, &rD, &I, &c, &M, &m, &PT, &PD), 1);
                // The reference gets the acos of the same cosine the routine sees, not phi itself.
                const Losses ref = BruteForce(method, std::acos(c), M, V0T, rT, V0D, rD, I);
                EXPECT_NEAR(PT, ref.PT, 1e-6) << method << " " << phi << " " << M;
                EXPECT_NEAR(PD, ref.PD, 1e-6) << method << " " << phi << " " << M;
            }
}

// Compares the result at each cos(k pi / 12) with its values one ulp and 1e-13 either side. With k
// from 1 to 11, every neighbour stays inside (-1, 1).
TEST(InverterLosses, ResultDoesNotDependOnWhichSideOfABreakPhiFalls) {
    // phi at every multiple of pi/12 (all the breaks of d), and a hair either side.
    for (int32_t method = 3; method <= 6; ++method)
        for (int k = 1; k < 12; ++k) {
            const double c = std::cos(k * kPi / 12.0);
            const Losses at = Conduction(method, c, 0.8);
            for (double other : {std::nextafter(c, 2.0), std::nextafter(c, -2.0), c + 1e-13, c - 1e-13}) {
                const Losses near = Conduction(method, other, 0.8);
                EXPECT_NEAR(near.PT, at.PT, 1e-9) << method << " " << k;
                EXPECT_NEAR(near.PD, at.PD, 1e-9) << method << " " << k;
            }
        }
}

// Methods 1 to 3 must give bit-equal Psw. The base is 3*5*7*11/2 = 577.5, times 2 sqrt 2 / pi =
// 0.900316, times 13/3. Methods 4 to 6 are checked as ratios to this base at eight angles from 0
// to pi.
TEST(InverterLosses, SwitchingShareOfTheClampingMethods) {
    // Psw of method 1: 3*5*7*11/2*(2 sqrt 2/pi)*13/3 = 2253.041581.
    const double base = Switching(1, 0.3);
    EXPECT_NEAR(base, 2253.041581, 1e-6);
    EXPECT_EQ(Switching(2, 0.3), base);
    EXPECT_EQ(Switching(3, 0.3), base);
    const double phis[8] = {0, kPi / 6, kPi / 4, kPi / 3, kPi / 2, 2 * kPi / 3, 5 * kPi / 6, kPi};
    // Gives the ratios for methods 4, 5 and 6 by angle. Method 4's row is symmetric about pi/2,
    // peaks there at 0.866025, and is 0.5 at both ends.
    const double F[3][8] = {
        {0.5, 0.566987, 0.646447, 0.75, 0.866025, 0.75, 0.566987, 0.5},
        {0.566987, 0.5, 0.517037, 0.566987, 0.75, 0.866025, 0.75, 0.566987},
        {0.633975, 0.683013, 0.707107, 0.683013, 0.633975, 0.683013, 0.683013, 0.633975},
    };
    for (int32_t method = 4; method <= 6; ++method)
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(Switching(method, std::cos(phis[k])) / base, F[method - 4][k], 1e-6) << method << " " << k;
}

// The Free routines answer an unknown method 0 or 7 with 0, leave their outputs at -7 and print
// nothing. The routines without Free print the method number in their error text and also return
// 0.
TEST(InverterLosses, UnknownMethodLeavesOutputsAndWrappersSayIt) {
    ZELSystem* sys = nullptr;
    zeltest::OpenSystem(&sys, 4, false);
    for (int32_t method : {0, 7}) {
        const Losses l = Conduction(method, 1.0, 0.8);
        EXPECT_EQ(l.result, 0);
        EXPECT_EQ(l.PT, -7.0);
        EXPECT_EQ(l.PD, -7.0);
        int32_t r = -1;
        EXPECT_EQ(Switching(method, 1.0, &r), -7.0);
        EXPECT_EQ(r, 0);
    }
    EXPECT_EQ(zeltest::AllText(), "");

    // The same V0 and r serve for transistor and diode. Method 4 run through the printing routine
    // must match the table value at cos phi = 1.
    double V0 = 1, r = 0.01, I = 100, c = 1, M = 0.8, PT = -7, PD = -7, Psw = -7;
    int32_t method = 7;
    EXPECT_EQ(ESCSemConLossMeth_(&V0, &r, &V0, &r, &I, &c, &M, &method, &PT, &PD), 0);
    EXPECT_EQ(zeltest::ErrText(), "Unknown modulation method 7.\n");
    zeltest::ClearText();
    method = 0;
    EXPECT_EQ(ESCSemSwLossMeth2_(&V0, &I, &V0, &r, &c, &method, &M, &r, &Psw), 0);
    EXPECT_EQ(zeltest::ErrText(), "Unknown modulation method 0.\n");
    EXPECT_EQ(Psw, -7);
    // A known method passes through without a message.
    zeltest::ClearText();
    method = 4;
    EXPECT_EQ(ESCSemConLossMeth_(&V0, &r, &V0, &r, &I, &c, &M, &method, &PT, &PD), 1);
    EXPECT_NEAR(PT, 47.506637, 1e-6);
    EXPECT_EQ(zeltest::AllText(), "");
    zeltest::CloseSystem(&sys);
}

// A cosine above 1, just below -1, or NaN still returns 1 but sets both shares to NaN; the
// switching loss of methods 4 to 6 also turns NaN.
TEST(InverterLosses, PowerFactorOutsideTheUnitRangeGivesNotANumber) {
    for (int32_t method = 1; method <= 6; ++method)
        for (double c : {1.5, -1.0000001, std::nan("")}) {
            const Losses l = Conduction(method, c, 0.8);
            EXPECT_EQ(l.result, 1);
            EXPECT_TRUE(std::isnan(l.PT) && std::isnan(l.PD)) << method << " " << c;
        }
    for (int32_t method = 4; method <= 6; ++method) EXPECT_TRUE(std::isnan(Switching(method, 1.5)));
}

}  // namespace

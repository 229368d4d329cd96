// Cell impedances: ohmic resistance, charge transfer, diffusion RC pairs from
// a Warburg description, faradic efficiency.
#include <cmath>
#include <numeric>
#include <vector>

#include "ess_test_util.h"

using namespace esstest;

namespace {

class EssImpedance : public EssTest {};

struct Pairs {
    std::vector<double> R, C;
};

Pairs Reduce(int N, double wlp, double rwlp, double whp) {
    Pairs p{std::vector<double>(static_cast<size_t>(N)), std::vector<double>(static_cast<size_t>(N))};
    EXPECT_EQ(RC_from_warsburg_(N, &wlp, &rwlp, &whp, p.R.data(), p.C.data()), 1);
    return p;
}

TEST_F(EssImpedance, SimplifiedWarburgAndSinglePair) {
    double dssr = 6.1, dtc = 100.0, wlp = 0, rwlp = 0, whp = 0;
    ASSERT_EQ(warsburg_from_simplified_(&dssr, &dtc, &wlp, &rwlp, &whp), 1);
    EXPECT_DOUBLE_EQ(wlp, 1.0);
    EXPECT_DOUBLE_EQ(rwlp, 1.0);
    EXPECT_DOUBLE_EQ(whp, 1.0);
    // N = 1: R = 6.1 rwlp, time constant 11.6 / wlp.
    const Pairs p = Reduce(1, 2.0, 0.5, 40.0);
    EXPECT_DOUBLE_EQ(p.R[0], 3.05);
    EXPECT_NEAR(p.R[0] * p.C[0], 5.8, 1e-12);
}

TEST_F(EssImpedance, TwoPairsOfTheWorkedExample) {
    // wlp 1, rwlp 1, whp 10, N 2: about (5.582 Ohm, 2.078 F), (0.5183 Ohm, 0.193 F).
    const Pairs p = Reduce(2, 1.0, 1.0, 10.0);
    EXPECT_NEAR(p.R[0], 5.582, 5e-4);
    EXPECT_NEAR(p.C[0], 2.078, 5e-4);
    EXPECT_NEAR(p.R[1], 0.5183, 5e-5);
    EXPECT_NEAR(p.C[1], 0.193, 5e-4);
}

// For N = 1 .. 10 the pairs are positive, sum to 6.1 rwlp and their time
// constants run geometrically from 11.6 / wlp to 1 / whp.
TEST_F(EssImpedance, PairsSumToTheSteadyStateResistance) {
    for (int N = 1; N <= 10; ++N) {
        const double wlp = 0.5, rwlp = 2e-3, whp = 50.0;
        const Pairs p = Reduce(N, wlp, rwlp, whp);
        EXPECT_NEAR(std::accumulate(p.R.begin(), p.R.end(), 0.0), 6.1 * rwlp, 1e-12) << N;
        for (int i = 0; i < N; ++i) {
            EXPECT_GT(p.R[i], 0.0) << N << " " << i;
            EXPECT_GT(p.C[i], 0.0) << N << " " << i;
        }
        EXPECT_NEAR(p.R[0] * p.C[0], 11.6 / wlp, 1e-9 * 11.6 / wlp);
        if (N > 1) {
            EXPECT_NEAR(p.R[N - 1] * p.C[N - 1], 1.0 / whp, 1e-9 / whp);
            const double q = (p.R[1] * p.C[1]) / (p.R[0] * p.C[0]);
            for (int i = 2; i < N; ++i)
                EXPECT_NEAR((p.R[i] * p.C[i]) / (p.R[i - 1] * p.C[i - 1]), q, 1e-9) << N << " " << i;
        }
    }
    // Mode 4: the pairs sum to dssr.
    int32_t s22 = Make("0.0305", ess::kElectrical), s23 = Make("50", ess::kElectrical), none = -1;
    std::vector<double> R(4), C(4);
    double soc = 50, T = 25, I = 1, dssr, dtc, rwlp, wlp, whp;
    ASSERT_EQ(ESSDiffusion3_(4, 4, &soc, &T, &I, &s22, &s23, &none, &none, &none, nullptr, nullptr, &dssr, &dtc,
                             &rwlp, &wlp, &whp, R.data(), C.data()),
              1);
    EXPECT_NEAR(std::accumulate(R.begin(), R.end(), 0.0), 0.0305, 1e-14);
}

// whp = wlp / 11.6 makes every rate equal (ratio 1), where the closed form
// divides 0 by 0: the pairs stay finite, positive, continuous in the ratio
// and sum to 6.1 rwlp.  At N = 2 the limit of (c - r)/(r - 1), c = sqrt r,
// is -1/2: two equal halves.
TEST_F(EssImpedance, EqualRatesGiveFiniteContinuousPairs) {
    const Pairs two = Reduce(2, 11.6, 1.0, 1.0);
    EXPECT_NEAR(two.R[0], 3.05, 1e-9 * 3.05);
    EXPECT_NEAR(two.R[1], 3.05, 1e-9 * 3.05);
    EXPECT_NEAR(two.R[0] * two.C[0], 1.0, 1e-12);
    for (int N : {2, 3, 5, 8}) {
        const Pairs at = Reduce(N, 11.6, 1.0, 1.0);
        for (double eps : {-3e-4, -1e-7, 1e-7, 3e-4}) {
            // whp such that the ratio is 1 + eps.
            const double whp = std::pow(1.0 + eps, N - 1);
            const Pairs near = Reduce(N, 11.6, 1.0, whp);
            for (int i = 0; i < N; ++i) {
                EXPECT_TRUE(std::isfinite(at.R[i]) && at.R[i] > 0.0 && at.C[i] > 0.0) << N << " " << i;
                EXPECT_NEAR(near.R[i], at.R[i], 1e-3 * 6.1 + 20 * std::fabs(eps) * 6.1) << N << " " << i << " " << eps;
            }
            EXPECT_NEAR(std::accumulate(near.R.begin(), near.R.end(), 0.0), 6.1, 1e-9);
        }
        EXPECT_NEAR(std::accumulate(at.R.begin(), at.R.end(), 0.0), 6.1, 1e-9);
    }
    double wlp = 1, rwlp = 1, whp = 1, R[1], C[1];
    EXPECT_EQ(RC_from_warsburg_(0, &wlp, &rwlp, &whp, R, C), 0);
    EXPECT_EQ(Err(), "number of diffusion lumped states must greater than 1.\n");
}

// Pulsations whose ratio whp / b (b = wlp / 11.6) overflows or underflows,
// and a single pair whose capacitance 1 / (6.1 rwlp b) overflows, give no
// pairs but a failure with a message.
TEST_F(EssImpedance, PairsThatLeaveTheNumbersFail) {
    struct Case {
        int N;
        double wlp, rwlp, whp;
    };
    const Case cases[] = {{4, 1e-300, 1.0, 1e300}, {4, 1e300, 1.0, 1e-300}, {2, 1.0, 1.0, 1e308},
                          {1, 1e-300, 1e-10, 1.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.N);
        zeltest::ClearText();
        double wlp = k.wlp, rwlp = k.rwlp, whp = k.whp;
        std::vector<double> R(static_cast<size_t>(k.N)), C(static_cast<size_t>(k.N));
        EXPECT_EQ(RC_from_warsburg_(k.N, &wlp, &rwlp, &whp, R.data(), C.data()), 0);
        EXPECT_NE(Err().find("derived from the Warburg impedance is not finite"), std::string::npos) << Err();
    }
}

// The pairs against the closed form evaluated in 50-digit arithmetic
// (mpmath): N = 40 by the sums of B(N, i, j) as written, N = 100 and 1000 by
// the equal residue form R_i = R-infinity prod_{k<N-1} (1 - r^(i-k)/c) /
// prod_{k!=i} (1 - r^(i-k)), which the sums reproduce to 60 digits for small N.
// wlp 0.5, rwlp 2e-3, whp 50: whp / b = 1160.
TEST_F(EssImpedance, PairsMatchTheClosedFormForManyStates) {
    struct Case {
        int N, i;
        double R;
    };
    const Case cases[] = {
        {40, 0, 0.0028960435518870912105},    {40, 1, 0.0013826825958518352674},
        {40, 20, 0.00011575387487457837567},  {40, 38, 0.000048648488076149419662},
        {40, 39, 0.000085030766513163964143}, {100, 0, 0.0018302115145297000193},
        {100, 50, 0.000047548681124882538036}, {100, 99, 0.000053736860366023418927},
        {1000, 0, 0.00057847161841832155975}, {1000, 500, 4.8291218695244600083e-6},
        {1000, 999, 0.000016984511537531628996},
    };
    for (const Case& c : cases) {
        const Pairs p = Reduce(c.N, 0.5, 2e-3, 50.0);
        EXPECT_NEAR(p.R[c.i], c.R, 1e-12 * c.R) << c.N << " " << c.i;
    }
}

// Many lumped states (up to the 100000 the cell accepts): the full products
// of the closed form overflow from about N = 84, but the pairs stay finite,
// positive, sum to 6.1 rwlp and keep their geometric time constants, for
// rates far apart, close together, equal and reversed (whp below b).
TEST_F(EssImpedance, ManyLumpedStatesGiveFinitePositivePairs) {
    const double wlp = 0.5, rwlp = 2e-3, b = wlp / 11.6;
    for (int N : {100, 1000, 100000}) {
        for (double ratio : {1160.0, 1e8, 1.0 + 1e-9, 1.0, 0.01}) {
            const double whp = b * ratio;
            const Pairs p = Reduce(N, wlp, rwlp, whp);
            long double sum = 0.0L;
            bool sound = true;
            for (int i = 0; i < N; ++i) {
                sound = sound && std::isfinite(p.R[i]) && std::isfinite(p.C[i]) && p.R[i] > 0.0 && p.C[i] > 0.0;
                sum += p.R[i];
            }
            EXPECT_TRUE(sound) << N << " " << ratio;
            EXPECT_NEAR(static_cast<double>(sum), 6.1 * rwlp, 1e-10 * 6.1 * rwlp) << N << " " << ratio;
            EXPECT_NEAR(p.R[0] * p.C[0], 11.6 / wlp, 1e-9 * 11.6 / wlp) << N << " " << ratio;
            EXPECT_NEAR(p.R[N - 1] * p.C[N - 1], 1.0 / whp, 1e-9 / whp) << N << " " << ratio;
        }
    }
    // Equal rates: the limit of the factors, (2d-1)/(2d) and 1/(2(N-1-i)):
    // at N = 3 the pairs are 3/8, 1/4 and 3/8 of R-infinity.
    const Pairs three = Reduce(3, 11.6, 1.0, 1.0);
    EXPECT_NEAR(three.R[0], 6.1 * 3 / 8, 1e-14);
    EXPECT_NEAR(three.R[1], 6.1 / 4, 1e-14);
    EXPECT_NEAR(three.R[2], 6.1 * 3 / 8, 1e-14);
}

// capacitor_i and nij_Bij_on_dij stay finite where the pair and the single
// term are representable: C_i of pair i at N = 200 is 1 / (R_i b r^i).
TEST_F(EssImpedance, SingleTermsForManyStates) {
    const int N = 200;
    const double wlp = 0.5, rwlp = 2e-3, whp = 50.0, b = wlp / 11.6;
    const double r = std::pow(whp / b, 1.0 / (N - 1)), c = std::sqrt(r);
    const Pairs p = Reduce(N, wlp, rwlp, whp);
    for (int i : {0, 1, 100, 198, 199}) {
        const double C = capacitor_i(N, i, c, r, 6.1 * rwlp, b);
        EXPECT_TRUE(std::isfinite(C)) << i;
        EXPECT_NEAR(C, p.C[i], 1e-9 * p.C[i]) << i;
    }
    // B(N, N-1, 0) has i - j = N - 1 > 1 and all its factors are formed: at
    // N = 200 the product of the (r^p - 1) alone would leave the range.
    EXPECT_TRUE(std::isfinite(nij_Bij_on_dij(N, N - 1, 0, c, r)));
    EXPECT_TRUE(std::isfinite(nij_Bij_on_dij(N, 0, 0, c, r)));
}

TEST_F(EssImpedance, ChargeTransferAcceptsZeroResistanceNotZeroCapacitance) {
    int32_t sR = -1, sC = -1;
    ASSERT_EQ(ESSInitChargeTransfer2_(3, "0", "soc-50", 1, 1, 2, 1, &sR, &sC), 1);
    double soc = 60, T = 25, I = 1, Rct = -1, Cct = -1;
    SetFlag(0);
    EXPECT_EQ(ESSChargeTransfer2_(3, &soc, &T, &I, &sR, &sC, &Rct, &Cct), 1);
    EXPECT_EQ(Rct, 0.0);
    EXPECT_EQ(Cct, 10.0);
    soc = 50;
    EXPECT_EQ(ESSChargeTransfer2_(3, &soc, &T, &I, &sR, &sC, &Rct, &Cct), 0);
    EXPECT_EQ(Err(), "\ncharge transfer capacitance must be strictly positive.\n");
}

TEST_F(EssImpedance, ChargeDischargeSelection) {
    int32_t s19 = -1, s20 = -1, s21 = -1, s0 = 0, s11 = -1;
    ASSERT_EQ(ESSInitOhmicR2_(2, "", "0.002", "0.003", 1, 1, 2, 1, &s19, &s20, &s21), 1);
    ASSERT_EQ(ESSInitfaradeff_(2, "0.9", 1, 1, 2, 1, &s11), 1);
    SetFlag(0);
    double Imin = 2, soc = 50, T = 25, R, Rc, Rd, eff;
    const double w = 0.5 - 0.5 * 0.9950547536867305;  // at I = Imin
    struct Case {
        int transition;
        double I;
        double R, eff;
    };
    const Case cases[] = {
        {1, 5.0, 0.002, 0.9},
        {1, 0.0, 0.003, 1.0},   // zero current: discharge
        {1, -5.0, 0.003, 1.0},
        {2, 2.0, 0.002 + 0.001 * w, 0.9 + 0.1 * w},
        {2, 0.0, 0.0025, 0.95},
    };
    for (const Case& c : cases) {
        double I = c.I;
        ASSERT_EQ(ESSOhmicR2_(2, c.transition, &Imin, &soc, &T, &I, &s19, &s20, &s21, &s0, &R, &Rc, &Rd), 1);
        ASSERT_EQ(ESSfaradeff_(c.transition, &Imin, &soc, &T, &I, &s11, &s0, &eff), 1);
        EXPECT_NEAR(R, c.R, 1e-15) << c.transition << " " << c.I;
        EXPECT_NEAR(eff, c.eff, 1e-15) << c.transition << " " << c.I;
    }
    // An efficiency above 1 is refused in a free evaluation.
    int32_t bad = Make("1.2", ess::kElectrical);
    double I = 1;
    EXPECT_EQ(ESSfaradeff_(1, &Imin, &soc, &T, &I, &bad, &s0, &eff), 0);
    EXPECT_EQ(Err(), "\nError: faradic efficiency should be in the range [0,1].\n");
}

TEST_F(EssImpedance, UselessCallsAndSetUpFailures) {
    int32_t a = -1, b = -1, c = -1, d = -1, e = -1;
    double x = 0;
    struct Case {
        int result;
        std::string message;
    };
    const Case cases[] = {
        {ESSInitfaradeff_(1, "", 1, 1, 2, 1, &a), "\nUseless call to ESSInitfaradeff_.\n"},
        {ESSInitChargeTransfer2_(1, "", "", 1, 1, 2, 1, &a, &b), "\nUseless call to ESSInitChargeTransfer2_.\n"},
        {ESSChargeTransfer2_(1, &x, &x, &x, &a, &b, &x, &x), "\nUseless call to ESSChargeTransfer2_.\n"},
        {ESSInitDiffusion3_(1, 1, "", "", "", "", "", nullptr, nullptr, 1, 1, 2, 1, &a, &b, &c, &d, &e, nullptr,
                            nullptr),
         "\nUseless call to ESSInitDiffusion3_.\n"},
        {ESSDiffusion3_(1, 1, &x, &x, &x, &a, &b, &c, &d, &e, nullptr, nullptr, &x, &x, &x, &x, &x, nullptr, nullptr),
         "\nUseless call to ESSDiffusion3_.\n"},
    };
    std::string all;
    for (const Case& k : cases) {
        EXPECT_EQ(k.result, 1);
        all += k.message;
    }
    EXPECT_EQ(Err(), all);

    zeltest::ClearText();
    char r0[] = "0.001", r1[] = "/no/such/r1.data", c0[] = "1000", c1[] = "1000";
    char* rt[2] = {r0, r1};
    char* ct[2] = {c0, c1};
    int32_t rs[2] = {-1, -1}, cs[2] = {-1, -1};
    EXPECT_EQ(ESSInitDiffusion3_(2, 2, "", "", "", "", "", rt, ct, 1, 1, 2, 1, &a, &b, &c, &d, &e, rs, cs), 0);
    EXPECT_GE(cs[0], 0);
    EXPECT_EQ(cs[1], -1);
    EXPECT_NE(Err().find("\nError in strinitu initialization of diffusion resistance 1 filename or expression.\n"),
              std::string::npos);
}

}  // namespace

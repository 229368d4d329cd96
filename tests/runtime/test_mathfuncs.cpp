// Branch-keeping math functions under the evaluation flags, the smooth
// blends and the numeric helpers.
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "test_evalservices_support.h"

using evaltest::errText;
using evaltest::fatalStatus;

namespace {

// Fixture for the branch-keeping functions: each test starts with firstCall cleared, call() sets
// the flag a submodel call runs with, and reported() reads newFlag back, so a function reports a
// branch switch by changing newFlag from the flag it was given.
class MathFlags : public evaltest::SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        sys->firstCall = 0;
    }
    // Starts a submodel call running with flag f.
    void call(int32_t f) {
        // Old and new flag start equal, so any later difference comes from the function under
        // test; here flag 0 lets a function pick its branch from x, and flag 2 keeps the stored
        // branch and raises newFlag to 3 when x would switch it.
        sys->discHandling->oldFlag = f;
        sys->discHandling->newFlag = f;
    }
    int32_t reported() const { return sys->discHandling->newFlag; }
};

}  // namespace

TEST_F(MathFlags, DlimitChoosesKeepsAndReports) {
    double x = 5, lo = 0, hi = 3;
    int32_t state = 7;
    // Flag 0 picks the branch from x: 5 is above hi = 3, so the result is clamped to 3 and state
    // becomes 1, replacing the 7.
    call(0);
    EXPECT_EQ(dlimit_(&x, &lo, &hi, &state), 3.0);
    EXPECT_EQ(state, 1);
    x = 2;  // would leave the upper limit
    // Under flag 2 the stored upper branch is kept, so x = 2 still gives 3, and the switch it
    // would need is reported as 3.
    call(2);
    EXPECT_EQ(dlimit_(&x, &lo, &hi, &state), 3.0);
    EXPECT_EQ(reported(), 3);
    call(1);
    EXPECT_EQ(dlimit_(&x, &lo, &hi, &state), 3.0);
    EXPECT_EQ(reported(), 1);
    EXPECT_EQ(state, 1);
    // Free branch: limits crossed either way are reported; inside nothing is.
    call(0);
    EXPECT_EQ(dlimit_(&x, &lo, &hi, &state), 2.0);
    EXPECT_EQ(state, 0);
    call(2);
    EXPECT_EQ(dlimit_(&x, &lo, &hi, &state), 2.0);
    EXPECT_EQ(reported(), 2);
    // x = -1 is below lo, yet the free branch is kept under flag 2: -1 comes back unclamped and
    // the crossing is reported.
    x = -1;
    EXPECT_EQ(dlimit_(&x, &lo, &hi, &state), -1.0);
    EXPECT_EQ(reported(), 3);
    // Crossed limits (lo > hi): the upper test comes first.
    double lo2 = 4, hi2 = 1, x2 = 2;
    call(0);
    // x2 = 2 is above hi2 = 1 and below lo2 = 4 at once; the result 1 with state 1 shows that the
    // upper branch wins.
    EXPECT_EQ(dlimit_(&x2, &lo2, &hi2, &state), 1.0);
    EXPECT_EQ(state, 1);
}

TEST_F(MathFlags, OneSidedLimitsAbsAndSign) {
    struct Case {
        const char* what;
        double first, second;      // x chosen with flag 0, then x checked with flag 2
        double keptResult;
        bool reports;
        double (*fn)(double*, int32_t*);
    };
    // Static so the capture-less lambdas below can use them and still convert to the plain
    // function pointer that Case::fn holds.
    static double hi = 1.0, lo = -1.0;
    auto ul = [](double* x, int32_t* s) { return ulimit_(x, &hi, s); };
    auto ll = [](double* x, int32_t* s) { return llimit_(x, &lo, s); };
    auto ab = [](double* x, int32_t* s) { return absdis_(x, s); };
    const Case cases[] = {
        {"ulimit held at hi", 2.0, 0.5, 1.0, true, ul},
        {"ulimit free", 0.5, 0.9, 0.9, false, ul},
        {"ulimit free crossing", 0.5, 1.0, 1.0, true, ul},
        {"llimit held at lo", -2.0, 0.0, -1.0, true, ll},
        {"llimit free crossing", 0.0, -1.0, -1.0, true, ll},
        {"absdis positive branch kept", 2.0, -3.0, -3.0, true, ab},
        {"absdis negative branch kept", -2.0, 3.0, -3.0, true, ab},
        {"absdis no switch", -2.0, -0.5, 0.5, false, ab},
    };
    for (const Case& c : cases) {
        int32_t state = 99;
        double x = c.first;
        call(0);
        c.fn(&x, &state);
        x = c.second;
        call(2);
        EXPECT_EQ(c.fn(&x, &state), c.keptResult) << c.what;
        // 2 means the second x stays on the chosen branch and 3 that it would leave it; in the
        // ulimit free crossing case x = 1.0, equal to hi, already counts as leaving.
        EXPECT_EQ(reported(), c.reports ? 3 : 2) << c.what;
    }
}

TEST_F(MathFlags, SignChangeAndRise) {
    double x = -1;
    int32_t s = 0;
    call(0);
    signch_(&x, &s);
    EXPECT_EQ(s, -1);
    x = NAN;
    signch_(&x, &s);
    EXPECT_EQ(s, -1);
    x = 2;
    call(2);
    EXPECT_EQ(detectrise_(&x, &s), 0);  // kept: cannot change, but reports
    EXPECT_EQ(reported(), 3);
    call(0);
    // With flag 0 the rise from the stored negative sign to x = 2 is returned once as 1; the next
    // call returns 0, so the first call moved the stored sign on.
    EXPECT_EQ(detectrise_(&x, &s), 1);
    EXPECT_EQ(detectrise_(&x, &s), 0);
}

TEST_F(MathFlags, Quantiser) {
    struct Case {
        double x, q, expected;
        int32_t level;
    };
    // Halves go away from zero.
    const Case cases[] = {{-2.5, 1, -3, -3}, {2.5, 1, 3, 3}, {0.49, 1, 0, 0}, {0.74, 0.5, 0.5, 1}, {-0.76, 0.5, -1, -2}};
    call(0);
    for (const Case& c : cases) {
        double x = c.x, q = c.q;
        int32_t level = 42;
        // The result is level times q, with level = x / q rounded: 0.74 / 0.5 = 1.48 gives level 1
        // and 0.5, and -0.76 / 0.5 = -1.52 gives level -2 and -1.
        EXPECT_EQ(quantz_(&x, &q, &level), c.expected) << c.x;
        EXPECT_EQ(level, c.level) << c.x;
    }
    // Kept level under flag 2: the stored level is returned and a new one reported.
    double x = 3.2, q = 1;
    int32_t level = 2;
    call(2);
    // 3.2 would round to level 3, but flag 2 keeps the stored level 2, so 2 * q = 2 is returned
    // and the change reported.
    EXPECT_EQ(quantz_(&x, &q, &level), 2.0);
    EXPECT_EQ(reported(), 3);
}

TEST_F(MathFlags, QuantiserGuardsItsQuantumAndLevelRange) {
    call(0);
    for (double q : {0.0, -1.0, std::nan("")}) {
        double x = 2.5, qq = q;
        int32_t level = 5;
        EXPECT_EQ(quantz_(&x, &qq, &level), 2.5);
        EXPECT_EQ(level, 5);
    }
    double x = -1e300, q = 1;
    int32_t level = 0;
    // The quotient -1e300 is far beyond int32_t; the level is held at -INT_MAX rather than
    // INT_MIN, and the result is that level times q.
    EXPECT_EQ(quantz_(&x, &q, &level), -2147483647.0);
    EXPECT_EQ(level, -INT_MAX);
}

TEST_F(MathFlags, SignedSquareRootWithLinearMiddle) {
    double xcrit = 4;
    struct Case {
        double x, expected;
        int32_t state;
    };
    // Inside |x| < xcrit the result is the line x / sqrt(xcrit), which meets sign(x) * sqrt(|x|)
    // at |x| = 4 with value 2, so x = 2 gives 1; x = 4 already gets state 1 while x = -4 keeps
    // state 0.
    const Case cases[] = {{9, 3, 1}, {-9, -3, -1}, {2, 1, 0}, {4, 2, 1}, {-4, -2, 0}};
    call(0);
    for (const Case& c : cases) {
        double x = c.x;
        int32_t state = 5;
        EXPECT_EQ(lsqrta_(&x, &xcrit, &state), c.expected) << c.x;
        EXPECT_EQ(state, c.state) << c.x;
    }
    // Kept middle branch reports leaving it; with locking off the branch follows x.
    double x = 9;
    int32_t state = 0, off = 0;
    call(2);
    EXPECT_EQ(lsqrta_(&x, &xcrit, &state), 4.5);
    EXPECT_EQ(reported(), 3);
    call(2);
    // With the last argument 0 nothing is locked: x = 9 takes the root branch, giving 3 and state
    // 1, and newFlag stays 2.
    EXPECT_EQ(lsqrtadh_(&x, &xcrit, &state, &off), 3.0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(reported(), 2);
}

TEST_F(MathFlags, SignedSquareRootRefusesANonPositiveCriticalValue) {
    double x = 1, xcrit = 0;
    int32_t state = 0;
    EXPECT_EQ(fatalStatus([&] { lsqrta_(&x, &xcrit, &state); }), 1);
    EXPECT_EQ(errText(), "\nThe value of xcrit must be strictly positive\nxcrit = 0\nTerminating program.\n");
}

TEST_F(MathFlags, ModuloCountsWholePeriods) {
    double x = 2.5, offset = 0, lo = 0, hi = 1, count = 0;
    // firstCall is set for this one call so the count is found from x: 2.5 lies two whole periods
    // above [0, 1), giving 0.5 and count 2.
    sys->firstCall = 1;
    call(0);
    EXPECT_EQ(modulo_(&x, &offset, &lo, &hi, &count), 0.5);
    EXPECT_EQ(count, 2.0);
    sys->firstCall = 0;
    // Kept count under flag 2: the value leaves the range and is reported.
    x = 3.25;
    call(2);
    EXPECT_EQ(modulo_(&x, &offset, &lo, &hi, &count), 1.25);
    EXPECT_EQ(reported(), 3);
    EXPECT_EQ(count, 2.0);
    // Free: the count follows, also for a jump of a million periods at once.
    call(0);
    EXPECT_EQ(modulo_(&x, &offset, &lo, &hi, &count), 0.25);
    EXPECT_EQ(count, 3.0);
    x = 1e6 + 0.5;
    EXPECT_EQ(modulo_(&x, &offset, &lo, &hi, &count), 0.5);
    EXPECT_EQ(count, 1e6);
    x = -1e6 + 0.5;
    // -1e6 + 0.5 lies 1e6 whole periods below 0, so count is -1e6 and the result is again 0.5.
    EXPECT_EQ(modulo_(&x, &offset, &lo, &hi, &count), 0.5);
    EXPECT_EQ(count, -1e6);
    // An empty period leaves x untouched.
    double h0 = 0;
    EXPECT_EQ(modulo_(&x, &offset, &lo, &h0, &count), x);
}

TEST_F(MathFlags, ModuloWithAPeriodBelowOneUlpTerminates) {
    double x = 1e20, offset = 0, lo = 0, hi = 1e-10, count = 0;
    call(0);
    // One ulp at 1e20 is 16384, far more than the period 1e-10, so x cannot be stepped down one
    // period at a time; the call must still return a value inside [lo, hi] with a count near 1e20
    // / 1e-10 = 1e30.
    const double r = modulo_(&x, &offset, &lo, &hi, &count);
    EXPECT_GE(r, lo);
    EXPECT_LE(r, hi);
    EXPECT_GT(count, 1e29);
    double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(std::isfinite(modulo_(&inf, &offset, &lo, &hi, &count)));
}

TEST(SmoothFunctions, TanhBlend) {
    double x1 = 1, x2 = 3, y1 = 10, y2 = 20, x = 2, out = 0;
    EXPECT_EQ(zelsmooth_(&x1, &x2, &y1, &y2, &x, &out), 1);
    EXPECT_DOUBLE_EQ(out, 15.0);  // tanh(0) = 0 at the middle
    EXPECT_EQ(zelsmooth_(&x2, &x1, &y1, &y2, &x, &out), 0);
    EXPECT_DOUBLE_EQ(out, 15.0);
    double far = 100;
    EXPECT_DOUBLE_EQ(smooth_(&y1, &y2, &far, &x1, &x2), 20.0);
}

TEST(SmoothFunctions, EqualBoundsGiveTheLimitsInsteadOfNaN) {
    // At 1 the widening by 2^-1022 vanishes in rounding.
    double b = 1, y1 = -5, y2 = 5;
    struct Case {
        double x, expected;
    };
    // Below the single bound the result is y1 and above it y2; exactly at it the result is 5 *
    // tanh(-4), about -4.997, close to y1.
    const Case cases[] = {{0.5, -5}, {2, 5}, {1, 5 * std::tanh(-4.0)}};
    for (const Case& c : cases) {
        double x = c.x;
        EXPECT_DOUBLE_EQ(smooth_(&y1, &y2, &x, &b, &b), c.expected) << c.x;
    }
    // At 0 the widening is representable and the blend is a step of width 2^-1022.
    double z = 0, above = 1e-300;
    // At 0, 1e-300 already lies past the step of width 2^-1022 (about 2.2e-308), so y2 = 5 comes
    // out.
    EXPECT_DOUBLE_EQ(smooth_(&y1, &y2, &above, &z, &z), 5.0);
}

TEST(SmoothFunctions, PolynomialBlendsAndSmoothLimits) {
    double y1 = 2, y2 = 4, x1 = 0, x2 = 1, mid = 0.5, below = -1, above = 2;
    // Both blending factors are 1/2 at u = 1/2: (1/32)(1+5/2+15/4+35/8+70/16) and (1/4)(1+1-1+1).
    EXPECT_DOUBLE_EQ(polysmooth_(&y1, &y2, &mid, &x1, &x2), 3.0);
    EXPECT_DOUBLE_EQ(polysmooth1_(&y1, &y2, &mid, &x1, &x2), 3.0);
    EXPECT_EQ(polysmooth_(&y1, &y2, &below, &x1, &x2), 2.0);
    EXPECT_EQ(polysmooth1_(&y1, &y2, &above, &x1, &x2), 4.0);
    EXPECT_EQ(polysmooth_(&y1, &y2, &x1, &x1, &x1), 2.0);  // empty interval

    double w = 0.4, hi = 1, lo = -1, zero = 0, x = 1;
    EXPECT_DOUBLE_EQ(sabs_(&zero, &w), 0.2);                // w/2 at 0
    EXPECT_DOUBLE_EQ(sulimit_(&x, &hi, &w), 0.9);           // hi - w/4 at the limit
    double xl = -1;
    EXPECT_DOUBLE_EQ(sllimit_(&xl, &lo, &w), -0.9);
    double far = 5;
    EXPECT_EQ(slimit_(&far, &lo, &hi, &w), 1.0);
    double w0 = 0, xs = -3;
    EXPECT_EQ(sabs_(&xs, &w0), 3.0);
    EXPECT_EQ(sulimit_(&far, &hi, &w0), 1.0);
}

TEST(NumericRoutines, RoundingAndPowers) {
    struct RoundCase {
        double x, expected;
    };
    const RoundCase rounds[] = {{-2.5, -2}, {2.5, 3}, {2.4, 2}, {-2.6, -3}, {-0.5, -0.0}, {7, 7}};
    for (const RoundCase& c : rounds) {
        double x = c.x;
        // Halves go upward, not away from zero: -2.5 gives -2 and 2.5 gives 3; -0.5 gives zero,
        // whose sign EXPECT_EQ does not check.
        EXPECT_EQ(zelround_(&x), c.expected) << c.x;
    }
    struct PowCase {
        double x;
        int32_t n;
        double expected;
    };
    const PowCase pows[] = {{2, 10, 1024}, {2, -2, 0.25}, {3, 0, 1}, {1.5, 3, 3.375}, {-2, 5, -32},
                            {2, INT_MIN, 0}, {2, 1023, 0x1p1023}};
    // n = INT_MIN cannot be negated in int32_t, yet 2 to that power must come out as 0; 2^1023,
    // the largest power of two a double holds, must be exact.
    for (const PowCase& c : pows) {
        double x = c.x;
        int32_t n = c.n;
        EXPECT_EQ(zel_pow_ddi(&x, &n), c.expected) << c.x << "^" << c.n;
    }
    double zero = 0, half = 0.5, four = 4;
    EXPECT_EQ(zel_pow_dd(&zero, &half), 0.0);
    EXPECT_EQ(zel_pow_dd(&four, &half), 2.0);
}

TEST(NumericRoutines, ComparisonsAndBadNumbers) {
    EXPECT_EQ(GetMachEps(), 0x1p-52);
    EXPECT_EQ(DoSubtraction(1 + 0x1p-52, 1), 0.0);
    EXPECT_NEAR(DoSubtraction(1.001, 1), 0.001, 1e-15);
    EXPECT_EQ(DoSubtraction(3, 3), 0.0);
    EXPECT_EQ(veryclose(1.0, 1.0 + 1e-17, 5), 1);
    EXPECT_EQ(veryclose(1.0, 2.0, 5), 0);

    const double a[3] = {1.0, 2.0, 3.0}, b[3] = {1.0 + 1e-12, 2.5, 3.0};
    const int32_t maskAll[3] = {1, 1, 1}, maskFirst[3] = {1, 0, 1};
    int32_t n = 3;
    // Only entries with mask 1 are compared: with all three, 2.5 against 2.0 fails, and masking
    // out the middle leaves only equal pairs.
    EXPECT_EQ(floatsame(a, b, maskAll, &n), 0);
    EXPECT_EQ(floatsame(a, b, maskFirst, &n), 1);  // 1 + 1e-12 rounds to 1.0f
    EXPECT_EQ(sametotol(a, b, maskAll, &n), 0);
    EXPECT_EQ(sametotol(a, b, maskFirst, &n), 1);

    const double v[4] = {1.0, 2.0, NAN, INFINITY};
    int32_t four = 4, two = 2, none = 0;
    // NaN in the third place gives 3, so positions count from 1 and 0 means none; with n = 2 the
    // bad entries are not reached.
    EXPECT_EQ(ContainsBadNum(&four, v), 3);
    EXPECT_EQ(ContainsBadNum(&two, v), 0);
    EXPECT_EQ(ContainsBadNum(&none, v), 0);
    EXPECT_EQ(BadNum(-INFINITY), 1);
    EXPECT_EQ(BadNum(DBL_MAX), 0);
}

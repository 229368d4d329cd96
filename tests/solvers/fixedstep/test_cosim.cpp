// Co-simulation input polynomials: the slave's setters and evaluation, and
// the master's history ring and extrapolating polynomials.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "solvers/fixedstep/cosim.h"

namespace {

struct Slave {
    CosimSlave* s = nullptr;
    explicit Slave(uint32_t n) { EXPECT_EQ(createCosimSlave(&s, n), 0); }
    ~Slave() { deleteCosimSlave(&s); }
    std::vector<double> At(double t) const {
        std::vector<double> v(s->nInputs, -99.0);
        EXPECT_EQ(getInputsCosimSlave(s, t, v.data()), 0);
        return v;
    }
};

struct Master {
    CosimMaster* m = nullptr;
    Master(uint32_t n, int mode) { EXPECT_EQ(createCosimMaster(&m, n, mode), 0); }
    ~Master() { deleteCosimMaster(&m); }
    // Rebuilds with the same requested order for every output; coefficients of output i.
    std::vector<double> Poly(int order, uint32_t i = 0) {
        std::vector<int32_t> orders(m->nOutputs, order);
        double** out = nullptr;
        EXPECT_EQ(updatePolynomial(m, orders.data(), &out), 0);
        EXPECT_EQ(out, m->coeffs);
        return std::vector<double>(out[i], out[i] + 4);
    }
};

// The slave's edge cases, one after the other on one record of three inputs.
TEST(CosimSlaveRecord, SettersAndEvaluation) {
    Slave sl(3);
    EXPECT_EQ(sl.At(5.0), (std::vector<double>{0.0, 0.0, 0.0}));   // zeroed at creation
    EXPECT_EQ(setTciCosimSlave(sl.s, 2.0), 0);
    const double line[4] = {1.0, 2.0, 0.0, 0.0};
    EXPECT_EQ(setOnePolyCosimSlave(sl.s, 0, 1, line), 0);
    EXPECT_EQ(sl.At(2.0)[0], 1.0);   // at the time origin: c0
    EXPECT_EQ(sl.At(3.0)[0], 3.0);   // one second later: 1 + 2
    const double constant[4] = {7.0, 100.0, 100.0, 100.0};
    EXPECT_EQ(setOnePolyCosimSlave(sl.s, 1, 0, constant), 0);
    EXPECT_EQ(sl.At(-40.0)[1], 7.0);   // order 0 is constant; higher coefficients unread
    const double cubic[4] = {1.0, 1.0, 1.0, 1.0};
    EXPECT_EQ(setOnePolyCosimSlave(sl.s, 2, 3, cubic), 0);
    EXPECT_EQ(sl.At(4.0)[2], 15.0);   // s = 2: 1 + 2 + 4 + 8

    // An index equal to the count changes nothing (0); order 4 is refused (-3).
    const double other[4] = {9.0, 9.0, 9.0, 9.0};
    EXPECT_EQ(setOnePolyCosimSlave(sl.s, 3, 1, other), 0);
    EXPECT_EQ(setOnePolyCosimSlave(sl.s, 0, 4, other), -3);
    // A negative order or no coefficients describe no polynomial: refused too.
    EXPECT_EQ(setOnePolyCosimSlave(sl.s, 0, -1, other), -3);
    EXPECT_EQ(setOnePolyCosimSlave(sl.s, 0, 1, nullptr), -3);
    EXPECT_EQ(sl.At(3.0), (std::vector<double>{3.0, 7.0, 1.0 + 1 + 1 + 1}));

    // Orders (1, 5, 0): the first input takes its polynomial, then -3 and the
    // others keep theirs.
    const int32_t orders[3] = {1, 5, 0};
    const double c0[4] = {0.0, 10.0, 0, 0}, c1[4] = {5, 5, 5, 5}, c2[4] = {6, 0, 0, 0};
    const double* coeffs[3] = {c0, c1, c2};
    EXPECT_EQ(setPolyCosimSlave(sl.s, orders, coeffs), -3);
    EXPECT_EQ(sl.At(3.0), (std::vector<double>{10.0, 7.0, 4.0}));
    EXPECT_EQ(sl.s->orders[1], 0);
    EXPECT_EQ(sl.s->orders[2], 3);
}

TEST(CosimSlaveRecord, NullAndEmptyRecords) {
    double v[2] = {4.0, 4.0};
    const double c[4] = {1, 1, 1, 1};
    EXPECT_EQ(setTciCosimSlave(nullptr, 1.0), 0);
    EXPECT_EQ(setOnePolyCosimSlave(nullptr, 0, 1, c), 0);
    EXPECT_EQ(setPolyCosimSlave(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(getInputsCosimSlave(nullptr, 1.0, v), 0);
    EXPECT_EQ(v[0], 4.0);   // untouched
    EXPECT_EQ(deleteCosimSlave(nullptr), 0);
    CosimSlave* none = nullptr;
    EXPECT_EQ(deleteCosimSlave(&none), 0);
    Slave empty(0);
    EXPECT_EQ(empty.s->nInputs, 0u);
    EXPECT_EQ(setPolyCosimSlave(empty.s, nullptr, nullptr), 0);
    EXPECT_EQ(deleteCosimMaster(nullptr), 0);
    EXPECT_EQ(updateHistory(nullptr, 0.0, v), -3);
}

// Points of v = 1 + t + t^2 at t = 0, 1, 3.  About the newest point
// (s = t - 3) the parabola is 13 + 7 s + s^2 and the line through the two
// newest 13 + 5 s (worked by hand); mode 1 takes the constant term from the
// point before the newest, 3.
TEST(CosimMasterRecord, LinesAndParabolasThroughTheNewestPoints) {
    struct Case { int mode; int order; std::vector<double> c; };
    const Case cases[] = {
        {0, 0, {13, 0, 0, 0}}, {0, 1, {13, 5, 0, 0}}, {0, 2, {13, 7, 1, 0}},
        {1, 0, {13, 0, 0, 0}}, {1, 1, {3, 5, 0, 0}}, {1, 2, {3, 7, 1, 0}},
        // above 2 (also -1 taken as unsigned): the parabola through the three newest
        {0, 3, {13, 7, 1, 0}}, {0, -1, {13, 7, 1, 0}}, {1, 7, {3, 7, 1, 0}},
    };
    for (const Case& c : cases) {
        Master ms(2, c.mode);
        for (double t : {0.0, 1.0, 3.0}) {
            const double v[2] = {1.0 + t + t * t, -t};
            ASSERT_EQ(updateHistory(ms.m, t, v), 0);
        }
        const std::vector<double> got = ms.Poly(c.order);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.c[k], 1e-13) << "mode " << c.mode << " order " << c.order;
        EXPECT_EQ(ms.m->orders[0], c.order);
    }
}

// With one stored point every output gets the newest value whatever the
// order; with two at most a line; the fifth update drops the oldest point.
TEST(CosimMasterRecord, HistoryRingAndOrderLimits) {
    Master ms(1, 0);
    std::vector<double> none = {-5, -5, -5, -5};
    std::copy(none.begin(), none.end(), ms.m->coeffs[0]);
    EXPECT_EQ(ms.Poly(2), none);   // nothing stored: coefficients stay as they were
    const double v0 = 4.0;
    updateHistory(ms.m, 0.0, &v0);
    EXPECT_EQ(ms.Poly(2), (std::vector<double>{4, 0, 0, 0}));
    const double v1 = 6.0;
    updateHistory(ms.m, 2.0, &v1);
    EXPECT_EQ(ms.Poly(3), (std::vector<double>{6, 1, 0, 0}));
    // v = t^2 at 3, 4, 5 after 0 and 2: the ring keeps 2, 3, 4, 5.
    for (double t : {3.0, 4.0, 5.0}) {
        const double v = t * t;
        updateHistory(ms.m, t, &v);
    }
    EXPECT_EQ(ms.m->stored, 4);
    std::vector<double> times(ms.m->times, ms.m->times + 4);
    std::sort(times.begin(), times.end());
    EXPECT_EQ(times, (std::vector<double>{2, 3, 4, 5}));
    EXPECT_EQ(ms.m->times[ms.m->newest], 5.0);
    // t^2 about 5: 25 + 10 s + s^2.
    const std::vector<double> p = ms.Poly(2);
    EXPECT_NEAR(p[0], 25.0, 1e-13);
    EXPECT_NEAR(p[1], 10.0, 1e-13);
    EXPECT_NEAR(p[2], 1.0, 1e-13);
}

// Points that share a time give no slope: the polynomial falls to the
// order that the distinct times carry, never to a division by zero.
TEST(CosimMasterRecord, RepeatedTimesGiveFiniteCoefficients) {
    Master ms(1, 0);
    for (double v : {1.0, 2.0}) updateHistory(ms.m, 1.0, &v);
    EXPECT_EQ(ms.Poly(2), (std::vector<double>{2, 0, 0, 0}));
    const double v = 4.0;
    updateHistory(ms.m, 2.0, &v);
    EXPECT_EQ(ms.Poly(2), (std::vector<double>{4, 2, 0, 0}));
}

}  // namespace

// N-dimensional spline evaluation: end behaviour, integrals, derivatives,
// interval locking, time and cyclic axes, and the variable-argument forms.
#include <cmath>
#include <vector>

#include "test_ndspline_fixture.h"

using NDEval = NDSplineTest;

// Multilinear and constant end behaviour; values by hand.
TEST_F(NDEval, LinearAndConstantEnds) {
    NDGrid g{{{0, 1}}, {0, 10}};
    const int32_t lin = Linear(g, {1, 1}), held = Linear(g, {1, 2});
    EXPECT_EQ(Value(lin, {2.0}), 20.0);
    EXPECT_EQ(Value(lin, {-0.5}), -5.0);
    EXPECT_EQ(Value(held, {2.0}), 10.0);
    EXPECT_EQ(D1(held, 1, {2.0}), 0.0);
    EXPECT_EQ(D1(held, 1, {0.5}), 10.0);

    NDGrid c{{{0, 1, 2}}, {1, 2, 3}};
    const int32_t k = Constant(c, {1, 1});
    const double xs[] = {0.99, 1.0, 5.0, -3.0}, expect[] = {1, 2, 3, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Value(k, {xs[i]}), expect[i]) << xs[i];
    EXPECT_EQ(D1(k, 1, {0.5}), 0.0);
}

// Integrals from 0: trapezoids and rectangles by hand.
TEST_F(NDEval, Integrals) {
    NDGrid g{{{0, 2}}, {0, 2}};
    const int32_t lin = Linear(g, {1, 1});
    EXPECT_EQ(Integral(lin, 2.0), 2.0);
    EXPECT_EQ(Integral(lin, 3.0), 4.5);
    EXPECT_EQ(Integral(lin, -1.0), 0.5);
    NDGrid c{{{1, 3}}, {5, 7}};
    const int32_t k = Constant(c, {1, 1});
    EXPECT_EQ(Integral(k, 1.0), 5.0);    // the value held below 1 integrates from 0
    EXPECT_EQ(Integral(k, 3.0), 15.0);
    EXPECT_EQ(Integral(k, 4.0), 22.0);
    // Grid entirely below 0, hold ends: the integral from 0 runs backwards.
    NDGrid neg{{{-3, -1}}, {2, 4}};
    const int32_t hn = Linear(neg, {2, 2});
    EXPECT_EQ(Integral(hn, 0.0), 0.0);
    EXPECT_EQ(Integral(hn, -1.0), -4.0);
    EXPECT_EQ(Integral(hn, -3.0), -10.0);
    EXPECT_EQ(Integral(hn, -4.0), -12.0);
    // Cyclic: each full period adds the period's integral (1 here).
    NDGrid cyc{{{0, 1, 2}}, {0, 1, 0}};
    const int32_t hc = Linear(cyc, {3, 3});
    EXPECT_EQ(Integral(hc, 0.5), 0.125);
    EXPECT_EQ(Integral(hc, 4.5), 2.125);
    EXPECT_EQ(Integral(hc, -1.5), -0.875);
}

// Bilinear values and derivatives by hand; mixed derivatives packed.
TEST_F(NDEval, Multilinear2D) {
    NDGrid g{{{0, 1}, {0, 2}}, {1, 3, 5, 11}};
    int32_t h = Linear(g, {1, 1, 1, 1});
    EXPECT_EQ(Value(h, {0.5, 1.0}), 5.0);
    EXPECT_EQ(D1(h, 1, {0.5, 1.0}), 4.0);
    EXPECT_EQ(D1(h, 2, {0.5, 1.0}), 3.0);
    EXPECT_EQ(D2(h, 1, 2, {0.5, 1.0}), 2.0);
    EXPECT_EQ(D2(h, 2, 1, {0.5, 1.0}), 2.0);
    EXPECT_EQ(D2(h, 1, 1, {0.5, 1.0}), 0.0);
    double x[2] = {0.5, 1.0}, packed[3] = {-1, -1, -1};
    ASSERT_EQ(splevalalld2_(&h, x, packed), 1);
    EXPECT_EQ(packed[0], 0.0);
    EXPECT_EQ(packed[1], 2.0);
    EXPECT_EQ(packed[2], 0.0);
    // Linear extrapolation beyond both axes: the cell's bilinear form.
    EXPECT_EQ(Value(h, {2.0, 3.0}), 1 + 2 * 2 + 2 * 3 + 2 * 2 * 3);
    // Hold on the first axis: derivative 0 there, value of the end line.
    int32_t hh = Linear(g, {2, 2, 1, 1});
    EXPECT_EQ(Value(hh, {2.0, 1.0}), 7.0);
    EXPECT_EQ(D1(hh, 1, {2.0, 1.0}), 0.0);
    double all[2];
    double at[2] = {-1.0, 1.0};
    ASSERT_EQ(splevalalld_(&hh, at, all), 1);
    EXPECT_EQ(all[0], 0.0);
    EXPECT_EQ(all[1], 2.0);
}

// Cubic end behaviour: mode 1 continues linearly from the end value and
// slopes, mode 2 continues the end patch's cubic.
TEST_F(NDEval, CubicExtrapolation) {
    auto f = [](double t) { return 0.5 * t * t * t - t * t + 2; };
    auto df = [](double t) { return 1.5 * t * t - 2 * t; };
    const std::vector<double> x = {0, 0.5, 1.5, 2};
    std::vector<double> y;
    for (double t : x) y.push_back(f(t));
    NDGrid g{{x}, y};
    const int32_t lin = Cubic(g, {2, 2}, {df(0), df(2)}, {1, 1});
    const int32_t cub = Cubic(g, {2, 2}, {df(0), df(2)}, {2, 2});
    for (double d : {0.5, 3.0}) {
        EXPECT_NEAR(Value(lin, {2 + d}), f(2) + df(2) * d, 1e-12);
        EXPECT_NEAR(Value(lin, {-d}), f(0) - df(0) * d, 1e-12);
        EXPECT_NEAR(D1(lin, 1, {2 + d}), df(2), 1e-12);
        EXPECT_EQ(D2(lin, 1, 1, {2 + d}), 0.0);
        EXPECT_NEAR(Value(cub, {2 + d}), f(2 + d), 1e-10);
        EXPECT_NEAR(Value(cub, {-d}), f(-d), 1e-10);
    }
    // Two axes, the first clamped: the derivative along the second is that
    // of the linear continuation (compared with a central difference).
    NDGrid g2 = SampleGrid({{0, 1, 2}, {0, 1, 3}}, [](const std::vector<double>& v) {
        return std::sin(v[0]) * v[1] * v[1] + v[0];
    });
    const int32_t h2 = Cubic(g2, {}, {}, {1, 1, 2, 2});
    const double e = 1e-6;
    const double fd = (Value(h2, {3.0, 1.5 + e}) - Value(h2, {3.0, 1.5 - e})) / (2 * e);
    EXPECT_NEAR(D1(h2, 2, {3.0, 1.5}), fd, 1e-7);
    const double fdx = (Value(h2, {3.0 + e, 1.5}) - Value(h2, {3.0 - e, 1.5})) / (2 * e);
    EXPECT_NEAR(D1(h2, 1, {3.0, 1.5}), fdx, 1e-7);
    EXPECT_EQ(D2(h2, 1, 1, {3.0, 1.5}), 0.0);
}

// All first and packed second derivatives agree with the single-direction
// entries, and the variable-argument forms with the array forms.
TEST_F(NDEval, AllDerivativesAndVariadicForms) {
    NDGrid g = SampleGrid({{0, 1, 2}, {0, 0.5, 1, 2}, {-1, 1}}, [](const std::vector<double>& v) {
        return std::exp(0.3 * v[0]) * v[1] * v[1] + v[1] * v[2] + v[0] * v[2] * v[2];
    });
    for (char kind : {'c', 'l'}) {
        SCOPED_TRACE(kind);
        int32_t h = kind == 'c' ? Cubic(g, {}, {}, {}, 2) : Linear(g);
        double x[3] = {0.7, 1.3, 0.2};
        std::vector<double> vx(x, x + 3);
        double all1[3], all2[6];
        ASSERT_EQ(splevalalld_(&h, x, all1), 1);
        ASSERT_EQ(splevalalld2_(&h, x, all2), 1);
        for (int32_t k = 1; k <= 3; ++k) {
            EXPECT_EQ(all1[k - 1], D1(h, k, vx));
            for (int32_t l = k; l <= 3; ++l)
                EXPECT_EQ(all2[halfsizeoffset(k - 1, l - 1, 3)], D2(h, k, l, vx)) << k << l;
        }
        double y, dy, d2y, g1, g2, g3, p[6];
        int32_t k2 = 2, k3 = 3;
        ASSERT_EQ(splevalv_(&h, &x[0], &x[1], &x[2], &y), 1);
        ASSERT_EQ(splevalvd_(&h, &k2, &x[0], &x[1], &x[2], &dy), 1);
        ASSERT_EQ(splevalvd2_(&h, &k2, &k3, &x[0], &x[1], &x[2], &d2y), 1);
        ASSERT_EQ(splevalvalld_(&h, &x[0], &x[1], &x[2], &g1, &g2, &g3), 1);
        ASSERT_EQ(splevalvalld2_(&h, &x[0], &x[1], &x[2], &p[0], &p[1], &p[2], &p[3], &p[4], &p[5]), 1);
        EXPECT_EQ(y, Value(h, vx));
        EXPECT_EQ(dy, all1[1]);
        EXPECT_EQ(d2y, all2[4]);
        EXPECT_EQ(g1, all1[0]);
        EXPECT_EQ(g2, all1[1]);
        EXPECT_EQ(g3, all1[2]);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], all2[i]);
    }
}

// Multilinear locking: a crossing in a locked call continues the held cell
// and, in a check call, reports one state event; the next free call moves on.
TEST_F(NDEval, MultilinearLocking) {
    NDGrid g = SampleGrid({{0, 1, 2}, {0, 1, 2}}, [](const std::vector<double>& v) {
        return v[0] * v[0] + 3 * v[1] * v[1];
    });
    const int32_t h = Linear(g, {}, 1);
    SetFlag(0);
    EXPECT_EQ(Value(h, {0.5, 0.5}), 0.5 + 3 * 0.5);
    SetFlag(1);
    EXPECT_EQ(Value(h, {1.5, 1.5}), 1.5 + 3 * 1.5);   // cell [0,1]^2 continued
    EXPECT_EQ(Reported(), 1);
    SetFlag(2);
    EXPECT_EQ(Value(h, {1.5, 1.5}), 1.5 + 3 * 1.5);
    EXPECT_EQ(Reported(), 3);                          // one state event for both axes
    SetFlag(0);
    EXPECT_EQ(Value(h, {1.5, 1.5}), 2.5 + 3 * 2.5);

    // A piecewise-constant spline keeps its step the same way.
    NDGrid c{{{0, 1, 2}}, {5, 6, 7}};
    const int32_t k = Constant(c, {1, 1}, 1);
    EXPECT_EQ(Value(k, {0.5}), 5.0);
    SetFlag(2);
    EXPECT_EQ(Value(k, {1.5}), 5.0);
    EXPECT_EQ(Reported(), 3);
    SetFlag(0);
    EXPECT_EQ(Value(k, {1.5}), 6.0);
}

// Cubic locking applies to second derivatives only.
TEST_F(NDEval, CubicLocking) {
    const std::vector<double> x = {0, 1, 2, 3};
    NDGrid g{{x}, {0, 1, 0, 2}};
    const int32_t h = Cubic(g, {1, 1}, {}, {}, 1, 1);
    SetFlag(0);
    const double free15 = Value(h, {1.5}), dfree15 = D1(h, 1, {1.5}), sfree15 = D2(h, 1, 1, {1.5});
    const double s0 = D2(h, 1, 1, {0.0}), s05 = D2(h, 1, 1, {0.5});   // interval 0 is the reference
    SetFlag(2);
    EXPECT_EQ(Value(h, {1.5}), free15);
    EXPECT_EQ(D1(h, 1, {1.5}), dfree15);
    EXPECT_EQ(Reported(), 2);
    // Value calls made interval 1 the reference; go back to interval 0.
    SetFlag(0);
    EXPECT_EQ(D2(h, 1, 1, {0.5}), s05);
    SetFlag(2);
    // The second derivative of patch 0 is linear: continued to 1.5.
    EXPECT_NEAR(D2(h, 1, 1, {1.5}), s0 + 3 * (s05 - s0), 1e-12);
    EXPECT_EQ(Reported(), 3);
    SetFlag(1);
    EXPECT_EQ(Value(h, {1.5}), free15);   // a value call takes interval 1 as reference
    SetFlag(2);
    EXPECT_EQ(D2(h, 1, 1, {1.5}), sfree15);
    EXPECT_EQ(Reported(), 2);
}

// A time axis declares a time event at the grid value crossed, no state
// event.
TEST_F(NDEval, TimeAxis) {
    NDGrid g{{{0, 1, 2, 3}}, {0, 1, 3, 3}};
    int32_t h = Linear(g, {1, 1}, 1);
    int32_t axis = 0, on = 1;
    ASSERT_EQ(splxtime_(&h, &axis, &on), 1);
    SetFlag(0);
    EXPECT_EQ(Value(h, {1.5}), 2.0);
    SetTimeAtLastStep(1.5);
    SetTimeAtThisStep(2.5);
    SetFlag(2);
    EXPECT_NEAR(Value(h, {2.2}), 3.4, 1e-15);   // interval [1,2) continued
    EXPECT_EQ(Reported(), 6);
    EXPECT_EQ(GetTimeDiscon(), 2.0);
    // A cyclic axis cannot be a time axis.
    NDGrid c{{{0, 1, 2}}, {0, 1, 0}};
    int32_t hc = Linear(c, {3, 3}, 1);
    ASSERT_EQ(splxtime_(&hc, &axis, &on), 1);
    EXPECT_EQ(NDSplineAt(hc)->timeAxis[0], 0);
}

// Cyclic axis of period 10: free calls are periodic; a locked call of a
// multilinear spline keeps the period of the last free call and continues
// the cell.
TEST_F(NDEval, CyclicAxis) {
    NDGrid g{{{0, 2.5, 5, 7.5, 10}}, {1, 3, 2, 0, 1}};
    const int32_t lin = Linear(g, {3, 3}, 1), cub = Cubic(g, {3, 3}, {}, {}, 1, 1);
    SetFlag(0);
    for (double x : {0.0, 3.25, 9.5}) {
        EXPECT_EQ(Value(lin, {x + 10}), Value(lin, {x}));
        EXPECT_EQ(Value(lin, {x - 20}), Value(lin, {x}));
        EXPECT_EQ(Value(cub, {x + 10}), Value(cub, {x}));
        EXPECT_EQ(D1(cub, 1, {x + 10}), D1(cub, 1, {x}));
    }
    EXPECT_NEAR(D1(cub, 1, {0.0}), D1(cub, 1, {9.9999999999}), 1e-8);   // smooth across the seam
    EXPECT_EQ(Value(lin, {9.0}), 0.6);
    SetFlag(2);
    EXPECT_NEAR(Value(lin, {10.5}), 0 + 0.4 * 3.0, 1e-15);   // the last cell continued
    EXPECT_EQ(Reported(), 3);
    SetFlag(0);
    EXPECT_EQ(Value(lin, {10.5}), 1.4);
}

// splextrapol_ tells when an input has just left its range, and under
// locking keeps the side and reports the crossing.
TEST_F(NDEval, Extrapolation) {
    NDGrid g{{{0, 1, 2}}, {0, 1, 0}};
    int32_t h = Linear(g);
    double x = 1.0;
    SetFlag(0);
    EXPECT_EQ(splextrapol_(&h, &x), 0);
    x = 3.0;
    EXPECT_EQ(splextrapol_(&h, &x), 1);
    x = 3.5;
    EXPECT_EQ(splextrapol_(&h, &x), 0);
    x = -1.0;
    EXPECT_EQ(splextrapol_(&h, &x), 1);
    SetFlag(2);
    x = 1.0;
    EXPECT_EQ(splextrapol_(&h, &x), 0);
    EXPECT_EQ(NDSplineAt(h)->sides[0], -1);
    EXPECT_EQ(Reported(), 3);
}

// The open-circuit-voltage shape of the model: 51 x 3 points in state of
// charge and temperature, interpolated cubically; the grid values come back
// and the surface is smooth between them.
TEST_F(NDEval, GridValuesComeBack) {
    std::vector<double> soc, temp = {-10, 25, 45};
    for (int i = 0; i <= 50; ++i) soc.push_back(2.0 * i);
    NDGrid g = SampleGrid({soc, temp}, [](const std::vector<double>& v) {
        return 3.4 + 0.008 * v[0] - 0.2 * std::exp(-v[0] / 8.0) + 0.0004 * v[1];
    });
    const int32_t h = Cubic(g);
    ASSERT_GE(h, 0);
    for (int i = 0; i <= 50; i += 7)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(Value(h, {soc[i], temp[j]}), g.table[i + 51 * j], 1e-14);
    EXPECT_NEAR(Value(h, {51.0, 30.0}), 3.4 + 0.408 - 0.2 * std::exp(-51.0 / 8.0) + 0.012, 1e-5);
}

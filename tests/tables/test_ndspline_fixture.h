// Set-up shared by the N-dimensional spline tests: the spline fixture (a
// current system, the evaluation flag of the call under way, the printed
// text), the table of N-dimensional splines emptied after each test, and small
// builders of splines from std::vector grids.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/ndspline_api.h"
#include "tables/ndspline_record.h"
#include "test_spline_fixture.h"

// A grid: axis values per axis and the table, first axis fastest.
struct NDGrid {
    std::vector<std::vector<double>> axes;
    std::vector<double> table;
    std::vector<int32_t> Points() const {
        std::vector<int32_t> p;
        for (const auto& a : axes) p.push_back(static_cast<int32_t>(a.size()));
        return p;
    }
    std::vector<double*> AxisPtrs() {
        std::vector<double*> p;
        for (auto& a : axes) p.push_back(a.data());
        return p;
    }
};

// Samples f over the grid given by axes.
template <class F>
NDGrid SampleGrid(const std::vector<std::vector<double>>& axes, F f) {
    NDGrid g;
    g.axes = axes;
    size_t total = 1;
    for (const auto& a : axes) total *= a.size();
    std::vector<double> x(axes.size());
    for (size_t r = 0; r < total; ++r) {
        size_t rest = r;
        for (size_t a = 0; a < axes.size(); ++a) {
            x[a] = axes[a][rest % axes[a].size()];
            rest /= axes[a].size();
        }
        g.table.push_back(f(x));
    }
    return g;
}

class NDSplineTest : public SplineRun {
protected:
    void TearDown() override {
        FreeAllNDSplines();
        SplineRun::TearDown();
    }

    // Creators over a grid; ends, slopes and modes default to natural ends,
    // zero slopes and cubic extrapolation.
    static int32_t Cubic(NDGrid& g, std::vector<int32_t> ends = {}, std::vector<double> slopes = {},
                         std::vector<int32_t> modes = {}, int32_t method = 1, int32_t disc = 0) {
        int32_t n = static_cast<int32_t>(g.axes.size());
        if (ends.empty()) ends.assign(2 * n, 1);
        if (slopes.empty()) slopes.assign(2 * n, 0.0);
        if (modes.empty()) modes.assign(2 * n, 2);
        auto pts = g.Points();
        auto ax = g.AxisPtrs();
        return zelsplinitnd_(&method, &n, pts.data(), ax.data(), g.table.data(), ends.data(),
                             slopes.data(), modes.data(), &disc);
    }
    static int32_t Linear(NDGrid& g, std::vector<int32_t> ends = {}, int32_t disc = 0) {
        int32_t n = static_cast<int32_t>(g.axes.size());
        if (ends.empty()) ends.assign(2 * n, 1);
        auto pts = g.Points();
        auto ax = g.AxisPtrs();
        return lsplinitnd_(&n, pts.data(), ax.data(), g.table.data(), ends.data(), &disc);
    }
    static int32_t Constant(NDGrid& g, std::vector<int32_t> ends = {}, int32_t disc = 0) {
        int32_t n = static_cast<int32_t>(g.axes.size());
        if (ends.empty()) ends.assign(2 * n, 1);
        auto pts = g.Points();
        auto ax = g.AxisPtrs();
        return csplinitnd_(&n, pts.data(), ax.data(), g.table.data(), ends.data(), &disc);
    }

    static double Value(int32_t h, std::vector<double> x) {
        double y = -999.0;
        EXPECT_EQ(spleval_(&h, x.data(), &y), 1);
        return y;
    }
    static double D1(int32_t h, int32_t k, std::vector<double> x) {
        double y = -999.0;
        EXPECT_EQ(splevald_(&h, &k, x.data(), &y), 1);
        return y;
    }
    static double D2(int32_t h, int32_t k, int32_t l, std::vector<double> x) {
        double y = -999.0;
        EXPECT_EQ(splevald2_(&h, &k, &l, x.data(), &y), 1);
        return y;
    }
    static double Integral(int32_t h, double x) {
        double y = -999.0;
        EXPECT_EQ(splevali_(&h, &x, &y), 1);
        return y;
    }
};

// Set-up shared by the N-dimensional spline tests: a current system, the
// evaluation flag of the call under way, the text printed on the error
// stream, and small builders of splines from std::vector grids.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/atend.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/ndspline_api.h"
#include "tables/ndspline_record.h"

inline std::string& NDCaptured() {
    static std::string text;
    return text;
}

inline int NDCapturePrinter(FILE*, const char* format, va_list args) {
    char buf[4096];
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    NDCaptured() += buf;
    return n;
}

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

class NDSplineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(createCommonZelsystem(&sys_, 1, 1, 1, 0), 0);
        SetGlobalSystem(sys_);
        sys_->firstCall = 0;
        SetFlag(0);
        NDCaptured().clear();
        zelInstallFprintf(&NDCapturePrinter);
    }
    void TearDown() override {
        zelInstallFprintf(&std::vfprintf);
        FreeAllNDSplines();
        if (sys_) {
            SetGlobalSystem(sys_);
            ZelCallAtEnd(0);
            deleteCommonZelsystem(&sys_);
        }
        SetGlobalSystem(nullptr);
    }

    static void SetFlag(int32_t f) { disini_(&f); }
    static int32_t Reported() { return getnfg_(); }
    static std::string Text() { return NDCaptured(); }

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

    ZELSystem* sys_ = nullptr;
};

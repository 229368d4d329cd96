// DASKR allocates nothing per step: the only allocation of a whole
// integration is the residual wrapper's private copy of Y, made once.
#include <algorithm>
#include <cstddef>

#include "solvers/daskr/daskr_run.h"
#include "tests/common/malloc_count.h"

namespace {

using zeltest::gAllocations;
using zeltest::gCounting;

// The 20-point heat equation as residual and column-residual hooks that
// allocate nothing themselves.
constexpr int kN = 20;
constexpr double kDx = 1.0 / (kN + 1);

double Row(const double* y, int i) {
    const double l = i > 0 ? y[i - 1] : 0.0, r = i < kN - 1 ? y[i + 1] : 0.0;
    return (l - 2.0 * y[i] + r) / (kDx * kDx);
}
void HeatRes(ZELSystem*, double, double* y, double* yp, double* delta, int*) {
    for (int i = 0; i < kN; ++i) delta[i] = Row(y, i) - yp[i];
}
void HeatJRes(ZELSystem*, double, double* y, double* yp, double* delta, int j) {
    for (int i = std::max(0, j - 1); i <= std::min(kN - 1, j + 1); ++i) delta[i] = Row(y, i) - yp[i];
}

long CountWholeRun(int minDisHan) {
    zeldaskr::DaskrRun r(zelsolve::Heat());
    r.s.sys->res = &HeatRes;
    r.s.sys->jres = &HeatJRes;
    DaskrLatchSettings(kN, minDisHan);
    DaskrSharedSettings().evalResCopy = std::vector<double>();
    DaskrSharedSettings().useLongFEs = 0;
    gAllocations = 0;
    gCounting = true;
    const bool ok = r.RunTo(0.1);
    gCounting = false;
    EXPECT_TRUE(ok);
    EXPECT_GT(r.Steps(), 20);
    DaskrLatchSettings(0, 0);
    return gAllocations.load();
}

TEST(DaskrAllocations, NoneFromTheFirstCallToTheEnd) { EXPECT_EQ(CountWholeRun(0), 0); }

TEST(DaskrAllocations, OnlyTheWrapperCopyUnderMinimalDiscontinuityHandling) { EXPECT_EQ(CountWholeRun(1), 1); }

}  // namespace

// DASKR allocates nothing per step: the only allocation of a whole
// integration is the residual wrapper's private copy of Y, made once.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "solvers/daskr/daskr_run.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator hooks (g++ ships the runtime, not its headers).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

}  // namespace

// Allocations counted while counting is on: through the sanitizer's hooks in
// the sanitizer build, through malloc and friends replaced for this program
// (forwarding to the C library's allocator) otherwise.
#if defined(__SANITIZE_ADDRESS__)
namespace {
void CountHook(const volatile void*, size_t) {
    if (gCounting) ++gAllocations;
}
void FreeHook(const volatile void*) {}
const int kHooks = __sanitizer_install_malloc_and_free_hooks(CountHook, FreeHook);
}  // namespace
#else
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
static void* Counted(void* p) {
    if (gCounting.load(std::memory_order_relaxed)) ++gAllocations;
    return p;
}
void* malloc(size_t n) { return Counted(__libc_malloc(n)); }
void* calloc(size_t n, size_t size) { return Counted(__libc_calloc(n, size)); }
void* realloc(void* p, size_t n) { return Counted(__libc_realloc(p, n)); }
void* memalign(size_t alignment, size_t n) { return Counted(__libc_memalign(alignment, n)); }
}
#endif

namespace {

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

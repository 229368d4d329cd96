// The explicit driver allocates nothing per step or per call once its member
// exists: counted with a replacement of the program's operator new, over
// HIRES driven in calls of one print interval, and the column residual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "common/test_system.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "solvers/common/problems.h"
#include "solvers/lsoda/explicit_driver.h"

namespace {

long g_allocations = 0;

// HIRES with plain functions (the recording fixture allocates by itself).
zelsolve::Problem& Hires() {
    static zelsolve::Problem p = zelsolve::Hires();
    return p;
}
void Rhs(ZELSystem*, double t, double* y, double* f, void*, int* flag) { Hires().rhs(t, y, f, flag); }
void Column(ZELSystem*, double t, double* y, double* f, void*, int) {
    int flag = 1;
    Hires().rhs(t, y, f, &flag);
}

TEST(ExplicitDriverAllocations, NoAllocationPerStepOrCall) {
    zelInstallFprintf(&zeltest::CapturePrinter);
    ZELSystem* sys = InitGlobalSystem(8, 8, 8, 0);
    ASSERT_NE(sys, nullptr);
    SetGlobalSystem(sys);
    sys->funcEval = &Rhs;
    sys->jFuncEval = &Column;
    for (int i = 0; i < 8; ++i) sys->states[i] = Hires().y0[static_cast<size_t>(i)];
    SimOptions* o = sys->simOptions;
    o->finalTime = 10.0;
    o->printInterval = 0.01;
    o->tolerance = 1e-6;
    o->maxStep = 1e30;
    ValidateRuntype(8);
    ASSERT_EQ(IntegrateInit(sys, 0.0, 0.0), 1);
    ASSERT_EQ(IntegrateStep(sys, 0.0, 0.01), 1);   // first visits of the process-wide tables
    std::vector<double> yp(8, 0.0), delta(8, 0.0);
    const long before = g_allocations;
    for (int k = 2; k <= 1000; ++k) ASSERT_EQ(IntegrateStep(sys, 0.01 * (k - 1), 0.01 * k), 1);
    const long beforeColumns = g_allocations;
    for (int j = 0; j < 8; ++j) Jres(sys, 10.0, sys->states, yp.data(), delta.data(), j);
    EXPECT_EQ(g_allocations - beforeColumns, 0);
    EXPECT_EQ(beforeColumns - before, 0);
    EXPECT_GT(ExplicitMemberOf(sys)->stepCounter, 100);
    ZelCallAtEnd(0);
    DeleteGlobalSystem(sys);
    SetGlobalSystem(nullptr);
    zelInstallFprintf(&std::vfprintf);
}

}  // namespace

// Counts C++ allocations of the whole test program: every plain and nothrow
// form of new and delete is replaced, all on malloc/free, so that no pair
// mixes the replacement with the library's own.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
void* Counted(std::size_t n) noexcept {
    ++g_allocations;
    return std::malloc(n ? n : 1);
}
void* CountedOrThrow(std::size_t n) {
    if (void* p = Counted(n)) return p;
    throw std::bad_alloc();
}
}  // namespace
void* operator new(std::size_t n) { return CountedOrThrow(n); }
void* operator new[](std::size_t n) { return CountedOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

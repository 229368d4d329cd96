// Fixed-step integration: Runge-Kutta 4 and Adams-Bashforth 4 steps on a
// 41-state linear chain (with the caller's refill of block 0 after each
// step), and ZelsysStep of one fixed step on the test model.  Counters:
// model evaluations per step (p for order p with the refill) and C++
// allocations per step (none expected).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "bench/alloc_count.h"
#include "fmi/zelsys.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "solvers/fixedstep/fixedstep.h"

namespace {
using zelbench::g_allocations;
long g_evaluations = 0;

constexpr int kChain = 41;

// y0' = 1 - y0, yi' = y(i-1) - yi: a damped linear chain.
void Chain(ZELSystem*, double, double* y, double* yp, void*, int*) {
    ++g_evaluations;
    yp[0] = 1.0 - y[0];
    for (int i = 1; i < kChain; ++i) yp[i] = y[i - 1] - y[i];
}

int Quiet(FILE*, const char*, va_list) { return 0; }

void ChainSteps(benchmark::State& state, bool adams) {
    zelInstallFprintf(&Quiet);
    ZELSystem* sys = InitGlobalSystem(kChain, kChain, kChain, 0);
    SetGlobalSystem(sys);
    sys->funcEval = &Chain;
    InitFixedStepIntegrate(sys);
    double t = 0.0;
    int flag = 0;
    g_evaluations = 0;
    g_allocations = 0;
    long steps = 0;
    for (auto _ : state) {
        if (adams)
            DoAnABStep(sys, kChain, 4, &t, 1e-3, sys->states, sys->explicitWork);
        else
            DoAnRKStep(sys, kChain, 4, &t, 1e-3, sys->states, sys->explicitWork);
        Chain(sys, t, sys->states, sys->explicitWork, nullptr, &flag);   // the caller's refill
        ++steps;
        benchmark::DoNotOptimize(sys->states[kChain - 1]);
    }
    // The first step's own k1 evaluation is spread over all steps.
    state.counters["evals_per_step"] = static_cast<double>(g_evaluations) / static_cast<double>(steps);
    state.counters["allocs_per_step"] = static_cast<double>(g_allocations) / static_cast<double>(steps);
    DeleteGlobalSystem(sys);
    SetGlobalSystem(nullptr);
    zelInstallFprintf(&std::vfprintf);
}

void BM_RK4Chain41(benchmark::State& state) { ChainSteps(state, false); }
void BM_AB4Chain41(benchmark::State& state) { ChainSteps(state, true); }
BENCHMARK(BM_RK4Chain41);
BENCHMARK(BM_AB4Chain41);

// One ZelsysStep of one fixed Runge-Kutta 4 step on the test model.
void BM_ZelsysStepTestModel(benchmark::State& state) {
    zelInstallFprintf(&Quiet);
    ZELSystem* sys = nullptr;
    if (ZelsysInstantiate(&sys) != 0 || ZelsysSetUp(sys, 1) != 0 ||
        ZelsysSetParamAsFixedStep(sys, 0.0, 0, 2, 4, 1e-3, 0.1) != 0 || ZelsysInitialize(sys) != 0) {
        state.SkipWithError("test model not initialised");
        return;
    }
    double in[1] = {0.0}, out[2] = {0.0, 0.0};
    ZelsysComputeAtTstart(sys, in, out);
    double t = 0.0;
    g_allocations = 0;
    long steps = 0;
    for (auto _ : state) {
        t += 1e-3;
        if (ZelsysStep(sys, 1, t, in, out) != 0) {
            state.SkipWithError("step failed");
            break;
        }
        ++steps;
    }
    state.counters["allocs_per_step"] = steps ? static_cast<double>(g_allocations) / static_cast<double>(steps) : 0.0;
    ZelsysTerminate(sys);
    ZelsysRelease(&sys);
    zelInstallFprintf(&std::vfprintf);
}
BENCHMARK(BM_ZelsysStepTestModel);

}  // namespace


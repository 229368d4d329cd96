// One full evaluation of the battery-module residual (flag 1) on an
// initialised system, and the allocations it makes (expected: none).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "bench/alloc_count.h"
#include "fmi/zelsys.h"
#include "model/model_data.h"
#include "runtime/runflags.h"

static void BM_ModelFullEvaluation(benchmark::State& state) {
    // Only the variable's value is set here; it is overwritten (the final 1) so that an outside
    // setting cannot change which tables are used.
    setenv("ZEL", "/nonexistent-zel-data", 1);   // the embedded tables serve
    ZELSystem* sys = nullptr;
    if (ZelsysInstantiate(&sys) != 0 || ZelsysSetUp(sys, 1) != 0) {
        state.SkipWithError("instantiation failed");
        return;
    }
    ValidateRuntype(8);
    if (ZelsysInitME(sys, 1) != 0) {
        state.SkipWithError("initialisation failed");
        return;
    }
    int flag = 0;
    // A first evaluation with flag 0 runs before the allocation snapshot, so whatever that pass
    // allocates is not counted against the timed evaluations.
    localFuncEval(sys, 0.0, sys->states, sys->derivatives, nullptr, &flag);
    const long before = zelbench::g_allocations;
    double t = 0.0;
    for (auto _ : state) {
        // The flag is reset before each call because localFuncEval gets it by pointer and may
        // change it.
        flag = 1;
        t += 1e-3;
        localFuncEval(sys, t, sys->states, sys->derivatives, nullptr, &flag);
        benchmark::DoNotOptimize(sys->derivatives[0]);
    }
    // New allocations during the loop divided by the iteration count; for example, 0 allocations
    // over 5000 iterations reports 0.
    state.counters["allocations_per_eval"] =
        benchmark::Counter(static_cast<double>(zelbench::g_allocations - before) / static_cast<double>(state.iterations()));
    ZelsysTerminate(sys);
    ZelsysRelease(&sys);
}
BENCHMARK(BM_ModelFullEvaluation)->Unit(benchmark::kMicrosecond);

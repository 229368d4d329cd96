// A full Jacobian through the FMI functions, as an importer takes it: one
// fmi2GetDirectionalDerivative call per seed (every state and input), each
// asking for every state derivative and output; at one point again and
// again, and at a point that moves between Jacobians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_unit.h"

namespace {

constexpr int kStates = 2, kInputs = 1, kOutputs = 2;

struct Unit : zelbench::BenchUnit {
    bool Start() { return BenchUnit::Start(ZEL_TESTMODEL_UNIT, kStates, kInputs, kOutputs); }
};

void BM_FullJacobianSamePoint(benchmark::State& state) {
    Unit u;
    if (!u.Start()) {
        state.SkipWithError("the test model's unit cannot be started");
        return;
    }
    std::vector<double> jac;
    for (auto _ : state) {
        if (!u.Jacobian(jac)) {
            state.SkipWithError("fmi2GetDirectionalDerivative failed");
            break;
        }
        benchmark::DoNotOptimize(jac.data());
    }
}
BENCHMARK(BM_FullJacobianSamePoint);

void BM_FullJacobianMovingPoint(benchmark::State& state) {
    Unit u;
    if (!u.Start()) {
        state.SkipWithError("the test model's unit cannot be started");
        return;
    }
    std::vector<double> jac, x(kStates);
    if (u.lib.GetContinuousStates(u.c, x.data(), x.size()) != fmi2OK) {
        state.SkipWithError("fmi2GetContinuousStates failed");
        return;
    }
    double step = 1e-6;
    for (auto _ : state) {
        x[0] += step;
        step = -step;
        u.lib.SetContinuousStates(u.c, x.data(), x.size());
        if (!u.Jacobian(jac)) {
            state.SkipWithError("fmi2GetDirectionalDerivative failed");
            break;
        }
        benchmark::DoNotOptimize(jac.data());
    }
}
BENCHMARK(BM_FullJacobianMovingPoint);

}  // namespace

BENCHMARK_MAIN();

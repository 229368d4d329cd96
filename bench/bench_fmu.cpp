// The battery-module unit through its FMI functions, loaded as an importer
// loads it: one full evaluation (new states, then the derivatives); a full
// Jacobian through fmi2GetDirectionalDerivative (41 state and 10 input seeds,
// every derivative and output asked), the first at a new point and again at
// the same point; and the main job's mission speed from the package, in
// simulated seconds per wall second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_unit.h"
#include "fmi/importer/fmu_unit.h"

namespace {

constexpr int kStates = 41, kInputs = 10, kOutputs = 10;

struct Unit : zelbench::BenchUnit {
    std::vector<double> x = std::vector<double>(kStates), dx = std::vector<double>(kStates);

    bool Start() {
        return BenchUnit::Start(ZEL_MORVELLAN_UNIT, kStates, kInputs, kOutputs) &&
               lib.GetContinuousStates(c, x.data(), x.size()) == fmi2OK;
    }
};

void BM_FullEvaluation(benchmark::State& state) {
    Unit u;
    if (!u.Start()) return state.SkipWithError("the unit cannot be started");
    for (auto _ : state) {
        // New states (the same values: the unit evaluates afresh on every set).
        if (u.lib.SetContinuousStates(u.c, u.x.data(), u.x.size()) != fmi2OK ||
            u.lib.GetDerivatives(u.c, u.dx.data(), u.dx.size()) != fmi2OK)
            return state.SkipWithError("evaluation failed");
        benchmark::DoNotOptimize(u.dx.data());
    }
}
BENCHMARK(BM_FullEvaluation);

void BM_DirectionalJacobianFirst(benchmark::State& state) {
    Unit u;
    if (!u.Start()) return state.SkipWithError("the unit cannot be started");
    std::vector<double> jac;
    double t = 0.0;
    for (auto _ : state) {
        t += 1e-6;   // a new point: the linearisation is made afresh
        if (u.lib.SetTime(u.c, t) != fmi2OK || !u.Jacobian(jac)) return state.SkipWithError("Jacobian failed");
        benchmark::DoNotOptimize(jac.data());
    }
}
BENCHMARK(BM_DirectionalJacobianFirst)->Unit(benchmark::kMillisecond);

void BM_DirectionalJacobianRepeated(benchmark::State& state) {
    Unit u;
    if (!u.Start()) return state.SkipWithError("the unit cannot be started");
    std::vector<double> jac;
    if (!u.Jacobian(jac)) return state.SkipWithError("Jacobian failed");
    for (auto _ : state) {
        if (!u.Jacobian(jac)) return state.SkipWithError("Jacobian failed");
        benchmark::DoNotOptimize(jac.data());
    }
}
BENCHMARK(BM_DirectionalJacobianRepeated)->Unit(benchmark::kMillisecond);

// The main job from the package over the given simulated seconds: reports
// simulated seconds per wall second.
void BM_MissionSpeed(benchmark::State& state) {
    zelimport::SimulationOptions o;
    o.unitPath = ZEL_MORVELLAN_FMU;
    o.endTime = static_cast<double>(state.range(0));
    o.step = 0.01;
    o.printInterval = 1.0;
    double simulated = 0.0;
    for (auto _ : state) {
        const zelimport::SimulationResult r = zelimport::RunSimulation(o);
        if (r.exitCode != 0) return state.SkipWithError(r.failure.c_str());
        simulated += r.endTime;
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MissionSpeed)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

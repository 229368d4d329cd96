// Instances side by side: what the locks and the per-thread current system
// cost one instance, and what eight instances in eight threads achieve.
// One full evaluation of the battery-module unit (new states, then the
// derivatives), one short mission on one thread (instantiate, initialise,
// 10 s of explicit Euler steps of 0.01 s, free), and the same mission on
// 1, 2, 4 and 8 threads at once, each with its own instance: the counter
// sim_s_per_wall_s is the simulated seconds per wall second of one instance.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_unit.h"
#include "fmi/importer/fmu_unit.h"

namespace {

constexpr int kStates = 41, kInputs = 10, kOutputs = 10;
constexpr double kStep = 0.01, kMission = 10.0;

void BM_InstanceFullEvaluation(benchmark::State& state) {
    zelbench::BenchUnit u;
    if (!u.Start(ZEL_MORVELLAN_UNIT, kStates, kInputs, kOutputs)) return state.SkipWithError("no start");
    std::vector<double> x(kStates), dx(kStates);
    if (u.lib.GetContinuousStates(u.c, x.data(), x.size()) != fmi2OK) return state.SkipWithError("no states");
    for (auto _ : state) {
        if (u.lib.SetContinuousStates(u.c, x.data(), x.size()) != fmi2OK ||
            u.lib.GetDerivatives(u.c, dx.data(), dx.size()) != fmi2OK)
            return state.SkipWithError("evaluation failed");
        benchmark::DoNotOptimize(dx.data());
    }
}
BENCHMARK(BM_InstanceFullEvaluation);

// One mission of one instance on the calling thread; false when a call failed.
bool Mission(zelimport::Fmi2Library& lib) {
    zelimport::LogRecorder log;
    fmi2CallbackFunctions cb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &log};
    fmi2Component c = lib.Instantiate("mission", fmi2ModelExchange, "", "", &cb, fmi2False, fmi2False);
    if (!c) return false;
    std::vector<double> x(kStates), dx(kStates);
    fmi2EventInfo info{};
    info.newDiscreteStatesNeeded = fmi2True;
    bool ok = lib.SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0) == fmi2OK &&
              lib.EnterInitializationMode(c) == fmi2OK && lib.ExitInitializationMode(c) == fmi2OK;
    while (ok && info.newDiscreteStatesNeeded) ok = lib.NewDiscreteStates(c, &info) == fmi2OK;
    ok = ok && lib.EnterContinuousTimeMode(c) == fmi2OK && lib.GetContinuousStates(c, x.data(), x.size()) == fmi2OK;
    const int steps = static_cast<int>(kMission / kStep + 0.5);
    for (int s = 1; ok && s <= steps; ++s) {
        fmi2Boolean enter = fmi2False, terminate = fmi2False;
        double z = 0.0;
        ok = lib.GetDerivatives(c, dx.data(), dx.size()) == fmi2OK;
        for (int i = 0; i < kStates; ++i) x[i] += kStep * dx[i];
        ok = ok && lib.SetTime(c, s * kStep) == fmi2OK && lib.SetContinuousStates(c, x.data(), x.size()) == fmi2OK &&
             lib.GetEventIndicators(c, &z, 1) == fmi2OK &&
             lib.CompletedIntegratorStep(c, fmi2True, &enter, &terminate) == fmi2OK && !terminate;
        if (ok && enter) {
            info = fmi2EventInfo{};
            info.newDiscreteStatesNeeded = fmi2True;
            ok = lib.EnterEventMode(c) == fmi2OK;
            while (ok && info.newDiscreteStatesNeeded) ok = lib.NewDiscreteStates(c, &info) == fmi2OK;
            ok = ok && lib.EnterContinuousTimeMode(c) == fmi2OK &&
                 lib.GetContinuousStates(c, x.data(), x.size()) == fmi2OK;
        }
    }
    lib.FreeInstance(c);
    return ok;
}

// The mission on state.range(0) threads at once, one instance each.
void BM_MissionPerInstance(benchmark::State& state) {
    zelimport::Fmi2Library lib;
    if (!lib.Load(ZEL_MORVELLAN_UNIT)) return state.SkipWithError(lib.error().c_str());
    const int threads = static_cast<int>(state.range(0));
    double simulated = 0.0;
    for (auto _ : state) {
        std::vector<char> ok(static_cast<size_t>(threads), 0);
        std::vector<std::thread> pool;
        for (int k = 0; k < threads; ++k) pool.emplace_back([&, k] { ok[static_cast<size_t>(k)] = Mission(lib); });
        for (std::thread& t : pool) t.join();
        for (char o : ok)
            if (!o) return state.SkipWithError("a mission failed");
        simulated += kMission;
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MissionPerInstance)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

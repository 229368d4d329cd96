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

#include "fmi/importer/fmi2_loader.h"
#include "fmi/importer/fmu_unit.h"

namespace {

using zelimport::VrOf;

constexpr int kStates = 41, kInputs = 10, kOutputs = 10;

struct Unit {
    zelimport::Fmi2Library lib;
    zelimport::LogRecorder log;
    fmi2CallbackFunctions cb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &log};
    fmi2Component c = nullptr;
    std::string resources;
    std::vector<fmi2ValueReference> unknowns, knowns;
    std::vector<double> x = std::vector<double>(kStates), dx = std::vector<double>(kStates);

    bool Start() {
        if (!lib.Load(ZEL_MORVELLAN_UNIT)) return false;
        char templ[] = "/tmp/zelbench.XXXXXX";
        if (!mkdtemp(templ)) return false;
        resources = templ;
        const std::string where = zelimport::FileLocation(resources);
        c = lib.Instantiate("bench", fmi2ModelExchange, "", where.c_str(), &cb, fmi2False, fmi2False);
        if (!c) return false;
        if (lib.SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0) != fmi2OK) return false;
        if (lib.EnterInitializationMode(c) != fmi2OK || lib.ExitInitializationMode(c) != fmi2OK) return false;
        fmi2EventInfo info{};
        info.newDiscreteStatesNeeded = fmi2True;
        while (info.newDiscreteStatesNeeded)
            if (lib.NewDiscreteStates(c, &info) != fmi2OK) return false;
        if (lib.EnterContinuousTimeMode(c) != fmi2OK) return false;
        for (int i = 0; i < kStates; ++i) unknowns.push_back(VrOf(7, unsigned(i)));
        for (int i = 0; i < kOutputs; ++i) unknowns.push_back(VrOf(2, unsigned(i)));
        for (int i = 0; i < kStates; ++i) knowns.push_back(VrOf(6, unsigned(i)));
        for (int i = 0; i < kInputs; ++i) knowns.push_back(VrOf(1, unsigned(i)));
        return lib.GetContinuousStates(c, x.data(), x.size()) == fmi2OK;
    }
    ~Unit() {
        if (c) lib.FreeInstance(c);
        std::error_code ec;
        if (!resources.empty()) std::filesystem::remove_all(resources, ec);
    }
    bool Jacobian(std::vector<double>& out) {
        out.assign(unknowns.size() * knowns.size(), 0.0);
        for (size_t j = 0; j < knowns.size(); ++j) {
            const double seed = 1.0;
            if (lib.GetDirectionalDerivative(c, unknowns.data(), unknowns.size(), &knowns[j], 1, &seed,
                                             out.data() + j * unknowns.size()) != fmi2OK)
                return false;
        }
        return true;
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

// A full Jacobian through the FMI functions, as an importer takes it: one
// fmi2GetDirectionalDerivative call per seed (every state and input), each
// asking for every state derivative and output; at one point again and
// again, and at a point that moves between Jacobians.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fmi/importer/fmi2_loader.h"

namespace {

using zelimport::VrOf;

constexpr int kStates = 2, kInputs = 1, kOutputs = 2;

struct Unit {
    zelimport::Fmi2Library lib;
    zelimport::LogRecorder log;
    fmi2CallbackFunctions cb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &log};
    fmi2Component c = nullptr;
    std::string resources;
    std::vector<fmi2ValueReference> unknowns, knowns;

    bool Start() {
        if (!lib.Load(ZEL_TESTMODEL_UNIT)) return false;
        char templ[] = "/tmp/zelbench.XXXXXX";
        if (!mkdtemp(templ)) return false;
        resources = templ;
        const std::string where = "file://" + resources;
        c = lib.Instantiate("bench", fmi2ModelExchange, "", where.c_str(), &cb, fmi2False, fmi2False);
        if (!c) return false;
        if (lib.SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0) != fmi2OK) return false;
        if (lib.EnterInitializationMode(c) != fmi2OK || lib.ExitInitializationMode(c) != fmi2OK) return false;
        fmi2EventInfo info{};
        if (lib.NewDiscreteStates(c, &info) != fmi2OK || lib.EnterContinuousTimeMode(c) != fmi2OK) return false;
        for (int i = 0; i < kStates; ++i) unknowns.push_back(VrOf(7, unsigned(i)));
        for (int i = 0; i < kOutputs; ++i) unknowns.push_back(VrOf(2, unsigned(i)));
        for (int i = 0; i < kStates; ++i) knowns.push_back(VrOf(6, unsigned(i)));
        for (int i = 0; i < kInputs; ++i) knowns.push_back(VrOf(1, unsigned(i)));
        return true;
    }
    ~Unit() {
        if (c) lib.FreeInstance(c);
        std::error_code ec;
        if (!resources.empty()) std::filesystem::remove_all(resources, ec);
    }
    // Every column of [A B; C D], one seed at a time.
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

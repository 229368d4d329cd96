// The column evaluators of the battery-module model: each of the 41 columns
// through the hook next to one full flag-1 evaluation, and a whole Jacobian
// formed as LSODA forms it (one base evaluation, then one perturbed state and
// one column per state) from the members and from full evaluations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "fmi/zelsys.h"
#include "model/model_data.h"
#include "runtime/runflags.h"

namespace {

constexpr double kTime = 0.37;

struct Model {
    ZELSystem* sys = nullptr;
    std::vector<double> y, f0, work, jac;

    Model() {
        setenv("ZEL", "/nonexistent-zel-data", 1);   // the embedded tables serve
        if (ZelsysInstantiate(&sys) != 0 || ZelsysSetUp(sys, 1) != 0) return;
        ValidateRuntype(8);
        if (ZelsysInitME(sys, 1) != 0) return;
        for (int flag : {0, 1}) localFuncEval(sys, kTime, sys->states, sys->derivatives, nullptr, &flag);
        const int n = GmodelDef.nStates;
        y.assign(sys->states, sys->states + n);
        f0.assign(sys->derivatives, sys->derivatives + n);
        work.resize(n);
        jac.resize(static_cast<std::size_t>(n) * n);
    }
    ~Model() {
        if (!sys) return;
        ZelsysTerminate(sys);
        ZelsysRelease(&sys);
    }
    bool ok() const { return sys && !y.empty(); }
    double Increment(int j) const { return std::sqrt(std::numeric_limits<double>::epsilon()) * std::max(std::fabs(y[j]), 1.0); }

    // One column: work pre-filled with the base derivatives, the state moved,
    // the column evaluated (member or full flag-1 evaluation), the difference.
    void Column(int j, bool members) {
        const int n = GmodelDef.nStates;
        const double r = Increment(j), fac = -0.01 / r;
        std::copy(f0.begin(), f0.end(), work.begin());
        const double saved = y[j];
        y[j] += r;
        if (members) {
            localJFuncEval(sys, kTime, y.data(), work.data(), nullptr, j);
        } else {
            int flag = 1;
            localFuncEval(sys, kTime, y.data(), work.data(), nullptr, &flag);
        }
        y[j] = saved;
        for (int i = 0; i < n; ++i) jac[static_cast<std::size_t>(j) * n + i] = (work[i] - f0[i]) * fac;
    }
    void Base() {
        int flag = 1;
        localFuncEval(sys, kTime, y.data(), f0.data(), nullptr, &flag);
    }
};

Model& TheModel() {
    static Model m;
    return m;
}

}  // namespace

static void BM_FullEvaluation(benchmark::State& state) {
    Model& m = TheModel();
    if (!m.ok()) return state.SkipWithError("model set-up failed");
    for (auto _ : state) {
        m.Base();
        benchmark::DoNotOptimize(m.f0[0]);
    }
}
BENCHMARK(BM_FullEvaluation)->Unit(benchmark::kMicrosecond);

static void BM_Column(benchmark::State& state) {
    Model& m = TheModel();
    if (!m.ok()) return state.SkipWithError("model set-up failed");
    const int j = static_cast<int>(state.range(0));
    m.Base();
    for (auto _ : state) {
        m.Column(j, true);
        benchmark::DoNotOptimize(m.jac[0]);
    }
}
BENCHMARK(BM_Column)->DenseRange(0, 40)->Unit(benchmark::kMicrosecond);

// The whole Jacobian: one base evaluation and 41 columns.
static void BM_Jacobian(benchmark::State& state) {
    Model& m = TheModel();
    if (!m.ok()) return state.SkipWithError("model set-up failed");
    const bool members = state.range(0) != 0;
    for (auto _ : state) {
        m.Base();
        for (int j = 0; j < GmodelDef.nStates; ++j) m.Column(j, members);
        benchmark::DoNotOptimize(m.jac[0]);
    }
    state.SetLabel(members ? "from the 41 members" : "from 41 full evaluations");
}
BENCHMARK(BM_Jacobian)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Liquid library: the per-fluid isentropic-temperature build (8000 points
// with root correction), the specific-heat-ratio build (2500 points) of a
// polynomial liquid, and one per-node isentropic temperature after its build.
#include <benchmark/benchmark.h>

#include "properties/liquid_api.h"
#include "properties/liquid_props.h"
#include "properties/liquid_splines.h"
#include "runtime/atend.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"
#include "tables/ndspline_api.h"

namespace {

// A degree-2 liquid that expands and compresses, valid to 1000 bar.
struct Oil {
    Oil() {
        createCommonZelsystem(&sys, 1, 4, 1, 0);
        SetGlobalSystem(sys);
        ValidateRuntype(8);
        thCreateFluidProp(fi);
        th_fluid* f = tfgetfluid_(&fi);
        f->degree = 2;
        f->vs0 = 0.00115;
        f->vst = 8e-7;
        f->vsp = -6e-13;
        f->cp0 = 1900;
        f->pmax = 1e8;
        f->tmin = -20;
        f->tmax = 120;
        f->aeropt = 1;
    }
    ~Oil() {
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
    }
    ZELSystem* sys = nullptr;
    int fi = 1;
};

void BM_FluidIsentropicBuild(benchmark::State& state) {
    Oil oil;
    for (auto _ : state) {
        tfcreate_isentropic_temp_(&oil.fi);
        splfree_(&tfgetfluid_(&oil.fi)->isentropic_temp_ind);
    }
}
BENCHMARK(BM_FluidIsentropicBuild)->Unit(benchmark::kMillisecond);

void BM_GammaBuild(benchmark::State& state) {
    Oil oil;
    for (auto _ : state) {
        tfcreate_gamma_spline_(&oil.fi);
        splfree_(&tfgetfluid_(&oil.fi)->gamma_ind);
    }
}
BENCHMARK(BM_GammaBuild)->Unit(benchmark::kMillisecond);

void BM_NodeIsentropicEvaluation(benchmark::State& state) {
    Oil oil;
    double p = 2e7, t = 40, xg = 0, xu = 0;
    ThhNode node;
    tfnodeptix_(&node, &p, &t, &oil.fi, &xg, &xu);
    tftsnode_(&node);   // the build
    p = 5e7;
    for (auto _ : state) benchmark::DoNotOptimize(tftsnode_(&node));
}
BENCHMARK(BM_NodeIsentropicEvaluation);

}  // namespace

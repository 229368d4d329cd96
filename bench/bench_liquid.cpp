// Liquid library: a point evaluation of liquid water (the moist-air road) and
// the refresh of a registered node at an unchanged state (served by its cache),
// and the set of point evaluations of the moist-air code.
#include <benchmark/benchmark.h>

#include <array>

#include "properties/liquid_api.h"
#include "properties/liquid_props.h"
#include "runtime/atend.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"

namespace {

struct Water {
    Water() {
        createCommonZelsystem(&sys, 1, 4, 1, 0);
        SetGlobalSystem(sys);
        ValidateRuntype(8);
        std::array<double, 71> d{};
        const double head[12] = {20, 2, 100000, 20, 1.0 / 998, 0.001005, 4183, 0.598, 0, 5e7, -1, 100};
        for (int i = 0; i < 12; ++i) d[i] = head[i];
        d[12] = 0.0002115;
        d[13] = 3.831e-06;
        d[14] = -4.6e-10;
        d[60] = 1.4;
        RegisterThFluidProp_(d.data(), "water", 203, 0);
    }
    ~Water() {
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
    }
    ZELSystem* sys = nullptr;
    int fi = 203;
};

void BM_LiquidOnlyDensityPoint(benchmark::State& state) {
    Water w;
    double p = 1e5, t = 20;
    for (auto _ : state) benchmark::DoNotOptimize(tfrholiqonlypti_(&p, &t, &w.fi));
}
BENCHMARK(BM_LiquidOnlyDensityPoint);

void BM_NodeRefreshSameState(benchmark::State& state) {
    Water w;
    double p = 1e5, t = 20, in = -1, id = -1;
    tfnodeupdate_(&p, &t, &w.fi, &in, &id);
    w.sys->firstCall = 0;
    for (auto _ : state) {
        tfnodeupdate_(&p, &t, &w.fi, &in, &id);
        benchmark::DoNotOptimize(tfgetnode_(&id)->rholiq);
    }
}
BENCHMARK(BM_NodeRefreshSameState);

// The set of point evaluations the moist-air code makes for liquid water.
void BM_MoistAirPtiSet(benchmark::State& state) {
    Water w;
    double p = 1e5, t = 20;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tfhpti_(&p, &t, &w.fi));
        benchmark::DoNotOptimize(tfcppti_(&p, &t, &w.fi));
        benchmark::DoNotOptimize(tfspti_(&p, &t, &w.fi));
        benchmark::DoNotOptimize(tfvspti_(&p, &t, &w.fi));
        benchmark::DoNotOptimize(tfbmpti_(&p, &t, &w.fi));
        benchmark::DoNotOptimize(tfalphapti_(&p, &t, &w.fi));
        benchmark::DoNotOptimize(tfmupti_(&p, &t, &w.fi));
        benchmark::DoNotOptimize(tflampti_(&p, &t, &w.fi));
        benchmark::DoNotOptimize(thcheckpt_(&p, &t, &w.fi));
    }
}
BENCHMARK(BM_MoistAirPtiSet);

}  // namespace

// The power-electronics library: one evaluation of a balancing converter
// (its six pieces in the generated model's order and its run function), with
// and without power and activity outputs, and the conduction losses of the
// piecewise modulation methods 3 to 6 over a sweep of power factors.  The
// "news" counter reports operator-new calls per iteration (expected 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "bench/alloc_count.h"
#include "runtime/atend.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "runtime/zelsystem.h"
#include "submodels/electric/esc_api.h"

namespace {

// One converter as the module uses it: efficiency 0.75, UinMin 0.1 V.
struct Converter {
    ZELSystem* sys = nullptr;
    double rp[2] = {0.75, 0.1};
    int32_t ip[5] = {1, 1, 1, 2, 1};
    char text[2] = "0";
    char* tp[1] = {text};
    int32_t is[5] = {0, 0, 0, 0, 0};
    int32_t n = 1;

    explicit Converter(int32_t outputBits) {
        if (createCommonZelsystem(&sys, 1, 16, 1, 0) != 0) std::abort();
        SetGlobalSystem(sys);
        ValidateRuntype(8);
        sys->simOptions->stdOptionBits = outputBits;
        if (outputBits) SetIsPrinting(sys); else ClearIsPrinting(sys);
        escsdcdci06in_(&n, rp, ip, tp, is, nullptr);
    }
    ~Converter() {
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
    }

    // Cell potentials around 3.6 V on a 28.8 V bus; balancing command 0.2 A.
    double Evaluate(double V2, double V3, double V5, double V6, double Icmd) {
        int32_t flag = 1;
        double T4 = 25.0, act = 0.0, power = 0.0;
        const double uout = escsdcdci06_macro3_(&n, &V5, &V6, rp, ip, tp, is, &flag);
        double uin = escsdcdci06_macro1_(&n, &V2, &V3, rp, ip, tp, is, &flag);
        double iout = escsdcdci06_macro4_(&n, &Icmd, &uin, rp, ip, tp, is, &flag);
        double u = uout;
        double ku = escsdcdci06_macro5_(&n, &uin, &u, rp, ip, tp, is, &flag);
        double dh4 = escsdcdci06_macro0_(&n, &T4, &uin, &u, &iout, &ku, rp, ip, tp, is, &flag);
        double iin = escsdcdci06_macro2_(&n, &Icmd, &dh4, &uin, &u, &iout, &ku, rp, ip, tp, is, &flag);
        escsdcdci06_(&n, &Icmd, &V2, &V3, &dh4, &V5, &V6, &uin, &iin, &u, &iout, &ku, &act, &power, nullptr,
                     nullptr, rp, ip, tp, is, &flag);
        return iin + power + act;
    }
};

void RunConverter(benchmark::State& state, int32_t outputBits) {
    Converter c(outputBits);
    int32_t zero = 0;
    double V2 = 0.0, V3 = 28.8;
    escsdcdci06_macro1_(&c.n, &V2, &V3, c.rp, c.ip, c.tp, c.is, &zero);  // state 1
    c.Evaluate(0.0, 28.8, 7.2, 3.6, 0.2);                                  // registers the activity entry
    double bump = 0.0;
    const long before = zelbench::g_allocations;
    for (auto _ : state) {
        bump += 1e-9;
        benchmark::DoNotOptimize(c.Evaluate(0.0, 28.8 + bump, 7.2, 3.6, 0.2));
    }
    state.counters["news"] = benchmark::Counter(static_cast<double>(zelbench::g_allocations - before),
                                                benchmark::Counter::kAvgIterations);
}

void BM_ConverterEvaluation(benchmark::State& state) { RunConverter(state, 0); }
void BM_ConverterEvaluationWithPowerAndActivity(benchmark::State& state) { RunConverter(state, 3); }

void BM_ConductionLosses(benchmark::State& state) {
    int32_t method = static_cast<int32_t>(state.range(0));
    double V0 = 1.0, r = 0.01, I = 100.0, M = 0.8, PT, PD;
    int k = 0;
    const long before = zelbench::g_allocations;
    for (auto _ : state) {
        double c = std::cos(k * 0.0981747704246810);  // 33 angles over [0, pi]
        k = (k + 1) % 33;
        benchmark::DoNotOptimize(ESCSemConLossMethFree_(&V0, &r, &V0, &r, &I, &c, &M, &method, &PT, &PD));
        benchmark::DoNotOptimize(PT + PD);
    }
    state.counters["news"] = benchmark::Counter(static_cast<double>(zelbench::g_allocations - before),
                                                benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_ConverterEvaluation);
BENCHMARK(BM_ConverterEvaluationWithPowerAndActivity);
BENCHMARK(BM_ConductionLosses)->DenseRange(3, 6);

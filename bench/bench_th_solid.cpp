// Cost of one temperature derivative of a thermal mass (thvol_) on a
// material with constant properties and on a polynomial one.
#include <benchmark/benchmark.h>

#include "runtime/atend.h"
#include "runtime/zelsystem.h"
#include "submodels/thermal_signal/th_solid.h"

namespace {

// Body shared by both benchmarks: polynomial decides how material 3 is registered, and the timed
// loop is the same for both.
void Thvol(benchmark::State& state, bool polynomial) {
    ZELSystem* sys = nullptr;
    createCommonZelsystem(&sys, 1, 4, 1, 0);
    SetGlobalSystem(sys);
    // The limits equal the fifth and sixth entries of the polynomial array, so both materials
    // cover the same temperature span.
    double tmin = -100, tmax = 660;
    double aluminium[12] = {27, 2702, 903, 238, -100, 660, 0, 0, 6.893e-4, -1.694e-7, 6.847e-6, -3.383e-7};
    if (polynomial)
        RegisterThSolidProp_(aluminium, "aluminium", 3);
    else
        RegisterThSolidProp2_(1663, 1300, 1.1, "cell", &tmin, &tmax, 3);
    sys->firstCall = 0;
    // The first entry, 3, is the id both registrations above use.
    int pair[2] = {3, 0};
    double T = 25, Q = 10, m = 2, cp = 0, dTdt = 0;
    for (auto _ : state) {
        thvol_(&T, &Q, &m, pair, &cp, &dTdt);
        benchmark::DoNotOptimize(dTdt);
        // T rises 0.01 per call from 25 up to 600 and then returns to 25, so it stays inside the
        // registered limits.
        T = T < 600 ? T + 0.01 : 25;
    }
    ZelCallAtEnd(0);
    deleteCommonZelsystem(&sys);
    SetGlobalSystem(nullptr);
}

void BM_ThvolConstant(benchmark::State& s) { Thvol(s, false); }
void BM_ThvolPolynomial(benchmark::State& s) { Thvol(s, true); }
BENCHMARK(BM_ThvolConstant);
BENCHMARK(BM_ThvolPolynomial);

}  // namespace

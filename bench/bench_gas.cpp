// Property calls of the moist-air road for dry air (kind 1, perfect gas):
// enthalpy, heat capacity, viscosity and conductivity at (p, T).
#include <benchmark/benchmark.h>

#include "properties/gas_api.h"
#include "runtime/atend.h"
#include "runtime/zelsystem.h"

namespace {

// Tables passed in this order to sag_reinit_all_gas_data, which defines how they are laid out.
const double kEos[8] = {0, 0.0289651159, 132.45, 3790000, 0.037, 67.9, 1790, 0};
const double kCphs[22] = {
    2, 200, 1000, 6000,
    10099.5, -196.8276, 5.009155, -0.005761014, 1.06686e-05, -7.940298e-09, 2.185232e-12, -176.7967, -3.921504,
    241521.4, -1257.875, 5.144559, -0.0002138542, 7.065228e-08, -1.071483e-11, 6.5778e-16, 6462.263, -8.147412};
const double kMu[17] = {3, 200, 1000, 5000, 15000, 0.6216316, -36.60056, -1396.818, 1.815022,
                        0.8388077, 471.4665, -146780.7, -0.04785247, 0.8509112, 781.7794, -639388.8, -0.1933531};
const double kLambda[17] = {3, 200, 1000, 5000, 15000, 0.8351316, 83.79024, -10912.53, 0.6451952,
                            0.8943614, 193.1717, -37924.99, 0.1534105, 1.406851, -1354.762, 13532350, -4.438968};

// A system past its first evaluation with dry air registered as gas 201.
struct DryAir {
    DryAir() {
        createCommonZelsystem(&sys, 1, 4, 1, 0);
        SetGlobalSystem(sys);
        // Cleared so that the property calls see a system that is already past its first
        // evaluation.
        sys->firstCall = 0;
        // Registers a blank gas under index 201, which BM_DryAir passes to every property call,
        // and then fills it from the tables above.
        TpGas* g = sag_register_blank_gas_(201, "not applicable", 0, 1);
        sag_reinit_all_gas_data(kEos, kCphs, kMu, kLambda, "dry air", g);
    }
    ~DryAir() {
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
    }
    ZELSystem* sys = nullptr;
};

// F takes pressure, temperature and gas index by pointer, the signature shared by the four
// functions registered below.
template <double (*F)(double*, double*, int*)>
void BM_DryAir(benchmark::State& state) {
    DryAir air;
    double p = 101325.0, T = 293.15;
    int index = 201;
    for (auto _ : state) {
        // Adds 0.5 K per iteration until T passes 900 K, then wraps back to 293.15 K. A full sweep
        // is about 1214 calls, so successive calls never repeat the same point.
        T = T < 900.0 ? T + 0.5 : 293.15;  // sweeps 293 to 900 K
        benchmark::DoNotOptimize(F(&p, &T, &index));
    }
}

// Name replaces the name the template would otherwise generate.
BENCHMARK_TEMPLATE(BM_DryAir, sagh_)->Name("DryAir/sagh_");
BENCHMARK_TEMPLATE(BM_DryAir, sagpc_)->Name("DryAir/sagpc_");
BENCHMARK_TEMPLATE(BM_DryAir, sagum_)->Name("DryAir/sagum_");
BENCHMARK_TEMPLATE(BM_DryAir, sagmal_)->Name("DryAir/sagmal_");

}  // namespace

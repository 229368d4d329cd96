// Saturation curves of the two-phase library: construction per equation-of-
// state kind (R134A on its Helmholtz set and its Peng-Robinson row; the MBWR
// builder on the synthetic record of the tests, no published MBWR set being
// transcribed), volume at (p, T) on each side of the dome, lookups and the
// refined saturation states at T.
#include <benchmark/benchmark.h>

#include "runtime/atend.h"
#include "runtime/zelsystem.h"
#include "tests/twophase/tpf_sat_objects.h"
#include "twophase/tpf_eos_helm_inverse.h"
#include "twophase/tpf_eos_helm_sat.h"
#include "twophase/tpf_eos_mbwr_sat.h"

namespace {

// A current system for the process-wide splines and the root record.
struct System {
    // Creates the common system and only then makes it global, so the splines and root record
    // built by the makers below attach to this benchmark's system.
    System() {
        createCommonZelsystem(&sys, 1, 4, 1, 0);
        SetGlobalSystem(sys);
    }
    // Runs the end-of-run calls while the system still exists, then deletes it and clears the
    // global pointer so no later benchmark reaches a deleted system.
    ~System() {
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
    }
    ZELSystem* sys = nullptr;
};

// Each iteration builds and frees a whole R134A Helmholtz medium, so the time covers the curve
// construction plus the teardown; reading p_crit keeps the built curve from being optimised away.
void BM_CurveHelmholtzR134a(benchmark::State& state) {
    System s;
    for (auto _ : state) {
        TPF_MEDIA* m = tpftest::MakeHelmholtzMedium(tpftest::kR134a, 3, true);
        benchmark::DoNotOptimize(m->eos_helmholtz->glide->p_crit);
        tpftest::FreeMedium(m);
    }
}
BENCHMARK(BM_CurveHelmholtzR134a)->Unit(benchmark::kMillisecond);

void BM_CurvePengRobinsonR134a(benchmark::State& state) {
    System s;
    for (auto _ : state) {
        double tMin;
        // tMin only receives the maker's output and is not read.
        TPF_EOS_PR* eos = tpftest::MakePengRobinson(true, &tMin);
        benchmark::DoNotOptimize(eos->sat->p_crit);
        tpftest::FreePengRobinson(eos);
    }
}
BENCHMARK(BM_CurvePengRobinsonR134a)->Unit(benchmark::kMillisecond);

void BM_CurveMbwrSynthetic(benchmark::State& state) {
    System s;
    for (auto _ : state) {
        // The block is declared inside the loop, so every iteration's MBWR object gets a fresh
        // block, and FreeMbwr runs before that block leaves scope.
        TPF_EOS_MBWR_DATA block;
        TPF_EOS_MBWR* eos = tpftest::MakeMbwr(&block, true);
        benchmark::DoNotOptimize(eos->sat->p_crit);
        tpftest::FreeMbwr(eos);
    }
}
BENCHMARK(BM_CurveMbwrSynthetic)->Unit(benchmark::kMillisecond);

// Volume at 1 MPa: liquid at 290 K (arg 0), vapour at 340 K (arg 1).
void BM_VolumeHelmholtz(benchmark::State& state) {
    System s;
    // The medium and its curve are built once outside the loop, so only the volume solve at (1
    // MPa, T) is timed.
    TPF_MEDIA* m = tpftest::MakeHelmholtzMedium(tpftest::kR134a, 3, true);
    const double T = state.range(0) == 0 ? 290.0 : 340.0;
    for (auto _ : state) benchmark::DoNotOptimize(helmholtz_pt_to_v(m, 1e6, T, -9999999.0, nullptr, nullptr));
    tpftest::FreeMedium(m);
}
BENCHMARK(BM_VolumeHelmholtz)->Arg(0)->Arg(1);

void BM_VolumePengRobinson(benchmark::State& state) {
    System s;
    double tMin;
    TPF_EOS_PR* eos = tpftest::MakePengRobinson(true, &tMin);
    const double T = state.range(0) == 0 ? 290.0 : 340.0;
    for (auto _ : state) benchmark::DoNotOptimize(peng_robinson_pt_to_v(eos, 1e6, T, -9999999.0, nullptr, nullptr));
    tpftest::FreePengRobinson(eos);
}
BENCHMARK(BM_VolumePengRobinson)->Arg(0)->Arg(1);

void BM_VolumeMbwr(benchmark::State& state) {
    System s;
    TPF_EOS_MBWR_DATA block;
    TPF_EOS_MBWR* eos = tpftest::MakeMbwr(&block, true);
    const double T = state.range(0) == 0 ? 240.0 : 330.0;
    for (auto _ : state) benchmark::DoNotOptimize(mbwr_pt_to_v_(eos, 1e6, T, -9999999.0, nullptr, nullptr));
    tpftest::FreeMbwr(eos);
}
BENCHMARK(BM_VolumeMbwr)->Arg(0)->Arg(1);

void BM_LookupAndRefinedStateHelmholtz(benchmark::State& state) {
    System s;
    TPF_MEDIA* m = tpftest::MakeHelmholtzMedium(tpftest::kR134a, 3, true);
    double rhoV, rhoL, x;
    // Arg 1 times the refined saturation state at 300 K; arg 0 times the saturation state at 1
    // MPa.
    const bool refined = state.range(0) == 1;
    for (auto _ : state) {
        if (refined)
            helmholtz_sat_from_t(m, 300.0, &rhoV, &rhoL, &x);
        else
            helmholtz_sat_from_p_opt(m, 1e6, &rhoV, &rhoL, &x);
        benchmark::DoNotOptimize(x);
    }
    tpftest::FreeMedium(m);
}
BENCHMARK(BM_LookupAndRefinedStateHelmholtz)->Arg(0)->Arg(1);

void BM_RefinedStateMbwrAndPengRobinson(benchmark::State& state) {
    System s;
    TPF_EOS_MBWR_DATA block;
    // Both objects are built whatever the argument, so each variant has the same setup and differs
    // only in the timed call.
    TPF_EOS_MBWR* mb = tpftest::MakeMbwr(&block, true);
    double tMin;
    TPF_EOS_PR* pr = tpftest::MakePengRobinson(true, &tMin);
    double vV, vL, p;
    // Arg 0 times the MBWR state at 300 K, arg 1 the Peng-Robinson one; vV and vL receive volumes,
    // not densities.
    const bool mbwr = state.range(0) == 0;
    for (auto _ : state) {
        if (mbwr)
            mbwrx_sat_from_t(mb, 300.0, &vV, &vL, &p);
        else
            peng_robinson_sat_from_t(pr, 300.0, &vV, &vL, &p);
        benchmark::DoNotOptimize(p);
    }
    // The objects are freed in the reverse order of their creation, both before the system is
    // destroyed.
    tpftest::FreePengRobinson(pr);
    tpftest::FreeMbwr(mb);
}
BENCHMARK(BM_RefinedStateMbwrAndPengRobinson)->Arg(0)->Arg(1);

}  // namespace

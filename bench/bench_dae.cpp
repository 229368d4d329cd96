// The DAE integrators DASSL and DASKR (direct method) side by side over whole
// intervals at rtol 1e-6, atol 1e-10: Robertson as a DAE (conservation row)
// to 40, the index-1 pendulum to 10 and the 1-D heat equation (n = 20 and
// n = 100) banded with ML = MU = 1 to 0.1, with steps, residual evaluations
// (those of the matrices included), iteration matrices and C++ allocations
// per step as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/alloc_count.h"
#include "linalg/sparsematrix.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "solvers/daskr/daskr.h"
#include "solvers/dassl/ddassl.h"
#include "tests/solvers/common/problems.h"

namespace {
using zelbench::g_allocations;
// Counts every residual call, from Res and from JRes alike, so the residuals counter includes the
// evaluations made for the iteration matrices. Integrate zeroes it once per benchmark and divides
// it by the number of runs.
long g_residuals = 0;
// Points at the problem copy held by the most recently constructed Dae. Res and JRes read the
// problem only through this pointer, so only one Dae can be in use at a time.
zelsolve::Problem* g_problem = nullptr;

// Builds the DAE residual. A problem with its own implicit residual fills delta directly;
// otherwise delta = f(t, y) - y'. Example: rhs gives f = (2, 3) and yp = (0.5, 3), so delta =
// (1.5, 0).
void Residual(const zelsolve::Problem& p, double t, double* y, double* yp, double* delta, int* flag) {
    if (p.residual) {
        p.residual(t, y, yp, delta);
        return;
    }
    p.rhs(t, y, delta, flag);
    for (int i = 0; i < p.n; ++i) delta[i] -= yp[i];
}
// Residual callback installed in sys->res. The system argument is ignored because the problem
// comes from g_problem.
void Res(ZELSystem*, double t, double* y, double* yp, double* delta, int* flag) {
    ++g_residuals;
    Residual(*g_problem, t, y, yp, delta, flag);
}
// The column residual recomputes every row here (the counts are what matters).
void JRes(ZELSystem*, double t, double* y, double* yp, double* delta, int) {
    // Counted like Res, so column residuals show up in the same total.
    ++g_residuals;
    // The column index passed by the solver is ignored, and flag is fixed at 1 for every call.
    int flag = 1;
    Residual(*g_problem, t, y, yp, delta, &flag);
}

// Discards every message the runtime would print, so solver output neither costs time nor mixes
// with the benchmark report. Returning 0 reports that nothing was written.
int Quiet(FILE*, const char*, va_list) { return 0; }

enum class Solver { Dassl, Daskr };

// Owns one global ZELSystem and the solver work arrays for one problem. Run can be called
// repeatedly and restarts from the problem's initial values each time.
struct Dae {
    Dae(zelsolve::Problem p, int band, Solver solver) : problem(std::move(p)), solver(solver) {
        zelInstallFprintf(&Quiet);
        n = problem.n;
        sys = InitGlobalSystem(n, n, n, 0);
        SetGlobalSystem(sys);
        sys->res = &Res;
        sys->jres = &JRes;
        // Points at the member copy, not the argument, so it stays valid for as long as this Dae
        // lives.
        g_problem = &problem;
        const size_t un = static_cast<size_t>(n);
        rtol.assign(un, 1e-6);
        atol.assign(un, 1e-10);
        mask.assign(un, 0);
        yd.assign(un, 0.0);
        ypd.assign(un, 0.0);
        // DASKR's direct method keeps more work than DASSL; its size is ample.
        liw = solver == Solver::Daskr ? 60 + 2 * n : n + 20;
        // For DASSL with band 1 and n = 20, lrw = 40 + 180 + 4*20 + 2*(20/3 + 1) = 40 + 180 + 80 +
        // 14 = 314. A dense DASSL matrix uses n*n in place of the band terms.
        lrw = solver == Solver::Daskr
                  ? 200 + 20 * n + n * n
                  : 40 + 9 * n + (band >= 0 ? (3 * band + 1) * n + 2 * (n / (2 * band + 1) + 1) : n * n);
        if (solver == Solver::Daskr) DaskrLatchSettings(n, 0);
        iwork.assign(static_cast<size_t>(liw), 0);
        rwork.assign(static_cast<size_t>(lrw), 0.0);
        this->band = band;
        // This matrix handle is handed only to ddassl; the DASKR call does not take it.
        m = GetSparseMatrixPtr(n, n, 0);
    }
    // Frees the resources in reverse order of creation and clears the global pointer, so later
    // code never finds the deleted system.
    ~Dae() {
        FreeSparseMatrix(m);
        DeleteGlobalSystem(sys);
        SetGlobalSystem(nullptr);
    }
    void Run() {
        y = problem.y0;
        yp = problem.yp0;
        // When no initial derivatives are given, they are taken from rhs at t = 0 with flag 0.
        if (yp.empty()) {
            yp.assign(y.size(), 0.0);
            int flag = 0;
            problem.rhs(0.0, y.data(), yp.data(), &flag);
        }
        // Rebuilt on every Run, so a continuation flag set by a previous run does not carry over.
        int info[20] = {};
        double t = 0.0, tout = problem.t1, smin = 1e30, smax = -1e30, tdl = 0.0;
        int64_t orders[5] = {};
        int idid = 1;
        if (solver == Solver::Daskr) {
            // Cleared so that the step and matrix counts Integrate reads from iwork[10] and
            // iwork[12] start from zero on each run.
            std::fill(iwork.begin(), iwork.end(), 0);
            // info[5] = 1 selects the banded matrix, with the lower and upper bandwidths in
            // iwork[0] and iwork[1].
            if (band >= 0) {
                info[5] = 1;
                iwork[0] = iwork[1] = band;
            }
            int nrt = 0, jroot = 0;
            double rpar[4] = {};
            int ipar[30] = {};
            for (;;) {
                ddaskr_(sys, &n, &t, y.data(), yp.data(), &tout, info, rtol.data(), atol.data(), &idid, rwork.data(),
                        &lrw, iwork.data(), &liw, rpar, ipar, nullptr, nullptr, nullptr, &nrt, &jroot, &smin, &smax,
                        orders, &tdl, yd.data(), ypd.data());
                // idid -1 means ddaskr_ used up its step budget before reaching tout. Setting
                // info[0] = 1 continues the same integration instead of restarting it.
                if (idid != -1) break;
                info[0] = 1;
            }
            // Any other negative idid is a failure, and the program aborts rather than report the
            // timing of a partial run.
            if (idid < 0) std::abort();
            return;
        }
        // info[3] = 1 with rwork[0] = t1 keeps DASSL from stepping past t1. DASSL gets one call,
        // and any result other than idid 3 aborts.
        info[3] = 1;
        rwork[0] = problem.t1;
        if (band >= 0) {
            info[5] = 1;
            iwork[0] = iwork[1] = band;
        }
        ddassl(sys, m, &n, &t, y.data(), yp.data(), &tout, info, rtol.data(), atol.data(), &idid, rwork.data(), &lrw,
               iwork.data(), &liw, &smin, &smax, orders, mask.data(), &tdl, yd.data(), ypd.data());
        if (idid != 3) std::abort();
    }
    zelsolve::Problem problem;
    ZELSystem* sys = nullptr;
    SparseMatrix* m = nullptr;
    Solver solver;
    int n = 0, lrw = 0, liw = 0, band = -1;
    std::vector<double> y, yp, rtol, atol, yd, ypd, rwork;
    std::vector<int> iwork, mask;
};

// The Dae is built outside the timing loop. The reported counters are per-run averages, with steps
// and matrices summed from each run's iwork.
void Integrate(benchmark::State& state, zelsolve::Problem p, int band, Solver solver = Solver::Dassl) {
    Dae d(std::move(p), band, solver);
    long steps = 0, matrices = 0, runs = 0;
    g_residuals = 0;
    // This is a snapshot, not a reset, so allocations made by the constructor are excluded.
    // Example: 30 allocations over 3 runs of 100 steps each gives 0.1 allocations per step.
    const long allocations = g_allocations;
    for (auto _ : state) {
        d.Run();
        steps += d.iwork[10];
        matrices += d.iwork[12];
        ++runs;
    }
    const double r = static_cast<double>(runs);
    state.counters["steps"] = static_cast<double>(steps) / r;
    state.counters["residuals"] = static_cast<double>(g_residuals) / r;
    state.counters["matrices"] = static_cast<double>(matrices) / r;
    state.counters["allocations_per_step"] = static_cast<double>(g_allocations - allocations) / static_cast<double>(steps);
}

void Robertson(benchmark::State& state) { Integrate(state, zelsolve::Robertson(), -1); }
// The pendulum's end time is set to 10 here.
void Pendulum(benchmark::State& state) {
    zelsolve::Problem p = zelsolve::Pendulum();
    p.t1 = 10.0;
    Integrate(state, p, -1);
}
// band 1 means ML = MU = 1. Heat() with no argument uses its default size.
void HeatBanded(benchmark::State& state) { Integrate(state, zelsolve::Heat(), 1); }

void HeatBanded100(benchmark::State& state) { Integrate(state, zelsolve::Heat(100), 1); }
void DaskrRobertson(benchmark::State& state) { Integrate(state, zelsolve::Robertson(), -1, Solver::Daskr); }
void DaskrPendulum(benchmark::State& state) {
    zelsolve::Problem p = zelsolve::Pendulum();
    p.t1 = 10.0;
    Integrate(state, p, -1, Solver::Daskr);
}
void DaskrHeatBanded100(benchmark::State& state) { Integrate(state, zelsolve::Heat(100), 1, Solver::Daskr); }

// Each DASSL benchmark is registered next to its DASKR counterpart, where one exists.
BENCHMARK(Robertson)->Unit(benchmark::kMillisecond);
BENCHMARK(DaskrRobertson)->Unit(benchmark::kMillisecond);
BENCHMARK(Pendulum)->Unit(benchmark::kMillisecond);
BENCHMARK(DaskrPendulum)->Unit(benchmark::kMillisecond);
BENCHMARK(HeatBanded)->Unit(benchmark::kMillisecond);
BENCHMARK(HeatBanded100)->Unit(benchmark::kMillisecond);
BENCHMARK(DaskrHeatBanded100)->Unit(benchmark::kMillisecond);

}  // namespace


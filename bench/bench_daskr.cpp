// DASKR's direct method over whole reference intervals at rtol 1e-6, atol
// 1e-10: the Robertson DAE to 1e5, the pendulum to 10 and the heat equation
// with 100 points (dense and banded), with steps, residuals, matrices and
// allocations as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/alloc_count.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "solvers/daskr/daskr.h"
#include "tests/solvers/common/problems.h"

namespace {

using zelbench::g_allocations;
// Set to the local problem copy inside Integrate. Res reads the problem only through this pointer,
// so the benchmarks must not run concurrently.
zelsolve::Problem* g_problem = nullptr;

// An implicit residual is used as it stands; otherwise delta = rhs - y'. No call is counted here,
// because the residual count comes from DASKR's own iwork[11].
void Res(ZELSystem*, double t, double* y, double* yp, double* delta, int* flag) {
    if (g_problem->residual) {
        g_problem->residual(t, y, yp, delta);
        return;
    }
    g_problem->rhs(t, y, delta, flag);
    for (int i = 0; i < g_problem->n; ++i) delta[i] -= yp[i];
}
// The column index is ignored, and the full residual is computed with flag 1.
void JRes(ZELSystem* s, double t, double* y, double* yp, double* delta, int) {
    int flag = 1;
    Res(s, t, y, yp, delta, &flag);
}

int Quiet(FILE*, const char*, va_list) { return 0; }

// Sets up one global system per benchmark. Each iteration then integrates from t = 0 to tend,
// starting from fresh initial values.
void Integrate(benchmark::State& state, zelsolve::Problem problem, double tend, bool banded) {
    zelInstallFprintf(&Quiet);
    const int n = problem.n;
    ZELSystem* sys = InitGlobalSystem(n, n, n, 0);
    SetGlobalSystem(sys);
    sys->res = &Res;
    sys->jres = &JRes;
    g_problem = &problem;
    DaskrLatchSettings(n, 0);
    const size_t un = static_cast<size_t>(n);
    // Sized for the dense case even when banded. With n = 100, lrw = 200 + 2000 + 10000 = 12200
    // and liw = 260.
    int lrw = 200 + 20 * n + n * n, liw = 60 + 2 * n, nrt = 0, idid = 0, neq = n;
    std::vector<double> rwork(static_cast<size_t>(lrw)), y, yp(un), rtol(un, 1e-6), atol(un, 1e-10), yd(un),
        ypd(un), rpar(4);
    std::vector<int> iwork(static_cast<size_t>(liw)), info(20), ipar(30), jroot(1);
    double stepmin = 1e30, stepmax = -1e30, tdiscl = 0.0;
    int64_t oc[5] = {};
    long steps = 0, residuals = 0, matrices = 0, allocations = 0;
    for (auto _ : state) {
        y = problem.y0;
        // Without given derivatives, yp is filled from rhs at t = 0. yp already has size n from
        // its construction, so rhs can write into it.
        if (problem.yp0.empty()) {
            int flag = 0;
            problem.rhs(0.0, y.data(), yp.data(), &flag);
        } else {
            yp = problem.yp0;
        }
        // Both are cleared on each iteration, so neither the continuation flag nor the counters of
        // the last run carry over.
        std::fill(info.begin(), info.end(), 0);
        std::fill(iwork.begin(), iwork.end(), 0);
        if (banded) {
            info[5] = 1;
            iwork[0] = iwork[1] = 1;
        }
        double t = 0.0, tout = tend;
        // Only allocations made inside the solver calls are counted, summed over all iterations.
        const long before = g_allocations;
        for (;;) {
            ddaskr_(sys, &neq, &t, y.data(), yp.data(), &tout, info.data(), rtol.data(), atol.data(), &idid,
                    rwork.data(), &lrw, iwork.data(), &liw, rpar.data(), ipar.data(), nullptr, nullptr, nullptr,
                    &nrt, jroot.data(), &stepmin, &stepmax, oc, &tdiscl, yd.data(), ypd.data());
            // idid -1 means DASKR stopped on its step budget; setting info[0] = 1 resumes the same
            // run.
            if (idid != -1) break;
            info[0] = 1;
        }
        allocations += g_allocations - before;
        // A failure marks the benchmark as failed, but the loop still goes on.
        if (idid < 0) state.SkipWithError("DASKR failed");
        // These counts are overwritten on each iteration, so they report only the last run,
        // whereas allocations is a total over all runs.
        steps = iwork[10];
        residuals = iwork[11];
        matrices = iwork[12];
    }
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["residuals"] = static_cast<double>(residuals);
    state.counters["matrices"] = static_cast<double>(matrices);
    state.counters["allocations"] = static_cast<double>(allocations);
    // Runs after the loop, removing the system and restoring normal printing.
    DeleteGlobalSystem(sys);
    SetGlobalSystem(nullptr);
    zelInstallFprintf(&std::vfprintf);
}

void BM_DaskrRobertson(benchmark::State& s) { Integrate(s, zelsolve::Robertson(), 1e5, false); }
void BM_DaskrPendulum(benchmark::State& s) { Integrate(s, zelsolve::Pendulum(), 10.0, false); }
void BM_DaskrHeat100Dense(benchmark::State& s) { Integrate(s, zelsolve::Heat(100), 0.1, false); }
// The same problem as the dense case, with ML = MU = 1, so the two results can be compared
// directly.
void BM_DaskrHeat100Banded(benchmark::State& s) { Integrate(s, zelsolve::Heat(100), 0.1, true); }
BENCHMARK(BM_DaskrRobertson);
BENCHMARK(BM_DaskrPendulum);
BENCHMARK(BM_DaskrHeat100Dense);
BENCHMARK(BM_DaskrHeat100Banded);

}  // namespace


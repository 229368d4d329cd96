// The 2-D heat DAE (boundary as algebraic equations) at 10 x 10 and 30 x 30
// interior points, 144 and 1024 unknowns, from t = 0 to 1.28: DASKR's Krylov
// method with the banded incomplete-LU preconditioner (half-bandwidths grid
// width + 2) against the dense direct method.  Counters: steps, residuals,
// linear iterations, preconditioner set-ups and C++ allocations per run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/alloc_count.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "solvers/daskr/daskr.h"
#include "solvers/daskr/daskr_precond.h"

namespace {
using zelbench::g_allocations;
// Set by Run::Start and read by Boundary and Heat, so the residual always uses the grid of the run
// started last.
int g_mm = 0;   // grid width of the problem being run

// The outer ring of the mm × mm grid; for mm = 12 that is 44 points.
bool Boundary(int i, int j) { return i == 0 || j == 0 || i == g_mm - 1 || j == g_mm - 1; }

// Index k = i + mm j, so vertical neighbours sit ±mm away. Boundary rows are handled first, so the
// five-point stencil is only applied where all four neighbours exist.
void Heat(ZELSystem*, double, double* u, double* up, double* r, int*) {
    // With 10 interior points, mm = 12, dx = 1/11 and coeff = 121.
    const double dx = 1.0 / (g_mm - 1), coeff = 1.0 / (dx * dx);
    for (int j = 0; j < g_mm; ++j)
        for (int i = 0; i < g_mm; ++i) {
            const int k = i + g_mm * j;
            if (Boundary(i, j)) {
                r[k] = u[k];
                continue;
            }
            // This is the residual u' - Δu for interior points.
            r[k] = up[k] - coeff * (u[k - 1] + u[k + 1] + u[k - g_mm] + u[k + g_mm] - 4.0 * u[k]);
        }
}
// The trailing int is ignored and every row is recomputed.
void HeatColumn(ZELSystem* s, double t, double* u, double* up, double* r, int) {
    int flag = 1;
    Heat(s, t, u, up, r, &flag);
}

int Quiet(FILE*, const char*, va_list) { return 0; }

struct Run {
    // n uses mm in its initializer, which works only because mm is declared before n. For example
    // 10 interior points give 12² = 144 unknowns, and 30 give 32² = 1024.
    Run(int interior, bool krylov) : mm(interior + 2), n(mm * mm) {
        zelInstallFprintf(&Quiet);
        sys = InitGlobalSystem(n, n, n, 0);
        SetGlobalSystem(sys);
        sys->res = &Heat;
        sys->jres = &HeatColumn;
        const int band = mm;
        const int p[11] = {band, band, n, n, 2, n - 1, 1, 1, 1, 0, 1};
        for (int i = 0; i < 11; ++i) ipar[i] = p[i];
        rpar[0] = 0.005;
        rpar[1] = 0.05;
        // info is 0-based here: info[11] is DASKR's INFO(12), where 1 selects the Krylov method.
        // info[14] is INFO(15).
        info[11] = krylov ? 1 : 0;
        info[14] = 1;
        int32_t big = 1 << 30, ierr = 0;
        // Given very large limits, dspsetup returns the work-array lengths lenwp and leniwp that
        // size rwork and iwork below.
        dspsetup(&n, &big, &big, rpar, ipar, &ierr, &lenwp, &leniwp);
        const int maxl = 5;   // the defaults of INFO(13) = 0
        if (krylov) {
            // For n = 144 this is 8·144 + 8·5 + 1 + lenwp = 1193 + lenwp.
            const int lenpd = (maxl + 3) * n + (maxl + 3) * maxl + 1 + lenwp;
            lrw = 60 + 10 * n + lenpd;
            liw = 40 + leniwp;
        } else {
            // The dense work array grows as n². For n = 1024 it is 60 + 9216 + 1048576 = 1057852
            // doubles.
            lrw = 60 + 9 * n + n * n;
            liw = 40 + n;
        }
        rwork.assign(static_cast<size_t>(lrw), 0.0);
        iwork.assign(static_cast<size_t>(liw), 0);
        // These are IWORK(27) and IWORK(28) in DASKR's 1-based numbering. They are set after
        // assign, because assign zeroes the array.
        iwork[26] = lenwp;
        iwork[27] = leniwp;
        y.assign(static_cast<size_t>(n), 0.0);
        yp.assign(static_cast<size_t>(n), 0.0);
        ydiscl.assign(static_cast<size_t>(n), 0.0);
        ypdiscl.assign(static_cast<size_t>(n), 0.0);
    }
    ~Run() {
        DeleteGlobalSystem(sys);
        SetGlobalSystem(nullptr);
        zelInstallFprintf(&std::vfprintf);
    }
    // Start must come before each Integrate call. It sets g_mm, the initial state and a consistent
    // y', and sets info[0] = 0 so DASKR begins afresh.
    void Start() {
        g_mm = mm;
        const double dx = 1.0 / (mm - 1);
        for (int j = 0; j < mm; ++j)
            for (int i = 0; i < mm; ++i) {
                const double x = i * dx, z = j * dx;
                // This is zero on the boundary and 1 at the centre, since 16·0.25·0.25 = 1.
                y[static_cast<size_t>(i + mm * j)] = 16.0 * x * (1.0 - x) * z * (1.0 - z);
            }
        std::fill(yp.begin(), yp.end(), 0.0);
        // ydiscl serves as scratch space for the residual here. It is later passed to ddaskr in
        // its own role.
        std::vector<double>& r = ydiscl;
        int flag = 1;
        Heat(sys, 0.0, y.data(), yp.data(), r.data(), &flag);
        // With y' = 0 the residual is -coeff·(stencil), so y' = -r cancels it. Boundary rows keep
        // y' = 0.
        for (int k = 0; k < n; ++k) yp[size_t(k)] = Boundary(k % mm, k / mm) ? 0.0 : -r[size_t(k)];
        info[0] = 0;
        t = 0.0;
    }
    // One integration to t = 1.28 (output at the end only).
    int Integrate() {
        double tout = 1.28, rtol = 1e-6, atol = 1e-8, stepmin = 1e30, stepmax = -1e30, tdiscl = 0.0;
        int64_t order[5] = {};
        int32_t idid = 0, nrt = 0, jroot = 0;
        // t is advanced in place. A negative idid means the call failed.
        ddaskr_(sys, &n, &t, y.data(), yp.data(), &tout, info, &rtol, &atol, &idid, rwork.data(), &lrw,
                iwork.data(), &liw, rpar, ipar, reinterpret_cast<DaskrRoutine>(&djacilu),
                reinterpret_cast<DaskrRoutine>(&dpsolilu), nullptr, &nrt, &jroot, &stepmin, &stepmax, order,
                &tdiscl, ydiscl.data(), ypdiscl.data());
        return idid;
    }
    int mm;
    int32_t n;
    ZELSystem* sys = nullptr;
    int32_t ipar[30] = {}, info[20] = {}, lrw = 0, liw = 0, lenwp = 0, leniwp = 0;
    double rpar[4] = {}, t = 0.0;
    std::vector<double> rwork, y, yp, ydiscl, ypdiscl;
    std::vector<int32_t> iwork;
};

void HeatDae(benchmark::State& state) {
    Run run(static_cast<int>(state.range(0)), state.range(1) != 0);
    long steps = 0, residuals = 0, linear = 0, setups = 0, allocations = 0, runs = 0;
    for (auto _ : state) {
        run.Start();
        const long a0 = g_allocations;
        const int idid = run.Integrate();
        allocations += g_allocations - a0;
        if (idid < 0) state.SkipWithError("integration failed");
        // In DASKR's 1-based numbering these are IWORK(11), (12), (13) and (20).
        steps += run.iwork[10];
        residuals += run.iwork[11];
        setups += run.iwork[12];
        linear += run.iwork[19];
        ++runs;
    }
    const double r = static_cast<double>(runs);
    state.counters["steps"] = steps / r;
    state.counters["residuals"] = residuals / r;
    state.counters["linear_iterations"] = linear / r;
    state.counters["setups"] = setups / r;
    state.counters["allocations"] = allocations / r;
}
// {interior points per direction, Krylov (1) or dense direct (0)}
BENCHMARK(HeatDae)->Args({10, 1})->Args({10, 0})->Args({30, 1})->Args({30, 0})->Unit(benchmark::kMillisecond);

}  // namespace


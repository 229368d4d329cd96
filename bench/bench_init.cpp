// The initialisation and the implicit driver: a stabilising run of a
// 41-state linear chain x' = A x + b (A tridiagonal, diagonal -3, off-diagonals
// 1, so stable) through myaini, with Jacobians, Newton iterations, residuals
// and accepted steps as counters; and DIntegrate over the Robertson DAE to
// t = 40, with the allocations of every call after the first as a counter.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/alloc_count.h"
#include "linalg/denselu.h"
#include "linalg/sparsematrix.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/simoptions.h"
#include "runtime/zelsystem.h"
#include "solvers/implicit/implicit_driver.h"
#include "solvers/implicit/init.h"
#include "tests/solvers/common/problems.h"

namespace {

using zelbench::g_allocations;
// The residual callbacks reach the problem through this pointer. Each System constructor
// overwrites it, so the callbacks follow the System built most recently.
zelsolve::Problem* g_problem = nullptr;
// Cumulative across iterations; each benchmark zeroes them before its loop. g_newton counts only
// the residual calls that arrive with the init cells' iteration flag.
long g_residuals = 0, g_newton = 0;

// Problems with an implicit residual use it as is. Explicit ones become delta = f(t, y) - y'; for
// example f = 1 and y' = 0.4 give delta = 0.6.
void Residual(double t, double* y, double* yp, double* delta, int* flag) {
    // The implicit branch never sees flag, so it cannot report through it.
    if (g_problem->residual) {
        g_problem->residual(t, y, yp, delta);
        return;
    }
    g_problem->rhs(t, y, delta, flag);
    for (int i = 0; i < g_problem->n; ++i) delta[i] -= yp[i];
}
// The Newton search evaluates its iterations with the cells' own flag.
void Res(ZELSystem*, double t, double* y, double* yp, double* delta, int* flag) {
    ++g_residuals;
    // This compares addresses, not values: a call counts as a Newton iteration only when the
    // caller passed the cells' own iterFlag.
    if (flag == &InitGetCells()->iterFlag) ++g_newton;
    Residual(t, y, yp, delta, flag);
}
// The column residual recomputes every row (the counts are what matters).
void JRes(ZELSystem*, double t, double* y, double* yp, double* delta, int) {
    ++g_residuals;
    int flag = 1;
    Residual(t, y, yp, delta, &flag);
}

// Installed as the message printer so runtime output is dropped during timing; it reports 0
// characters written.
int Quiet(FILE*, const char*, va_list) { return 0; }

// x' = A x + b on n states, A tridiagonal (diag -3, off-diagonals 1), b = 1.
zelsolve::Problem Chain(int n) {
    zelsolve::Problem p;
    p.name = "chain";
    p.n = n;
    p.y0.assign(size_t(n), 0.0);
    // n is captured by value, so the lambda does not depend on p. At the zero start every row
    // gives f = 1, since all y terms vanish.
    p.rhs = [n](double, double* y, double* f, int*) {
        for (int i = 0; i < n; ++i)
            f[i] = -3.0 * y[i] + (i > 0 ? y[i - 1] : 0.0) + (i + 1 < n ? y[i + 1] : 0.0) + 1.0;
    };
    return p;
}

// A stand-alone system bound to a problem, its residual counted.
struct System {
    // runType bit 4 requests the stabilising run. The Robertson benchmark passes 8, which leaves
    // that bit clear.
    System(zelsolve::Problem p, int runType) : problem(std::move(p)) {
        zelInstallFprintf(&Quiet);
        const int n = problem.n;
        sys = InitGlobalSystem(n, n, n, 0);
        SetGlobalSystem(sys);
        sys->res = &Res;
        sys->jres = &JRes;
        // This points into this object's member, so the System must outlive every solver call made
        // through Res or JRes.
        g_problem = &problem;
        ValidateRuntype(runType);
        if (runType & 4) SetStabilizingRun();
    }
    // Undoes the constructor: frees the system, clears the global pointer and restores stdio's
    // vfprintf.
    ~System() {
        DeleteGlobalSystem(sys);
        SetGlobalSystem(nullptr);
        zelInstallFprintf(&std::vfprintf);
    }
    // Copies are forbidden because g_problem and the global system refer to this instance's
    // members.
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    zelsolve::Problem problem;
    ZELSystem* sys = nullptr;
};

void BM_MyainiStabilisingChain41(benchmark::State& state) {
    const int n = 41;
    System s(Chain(n), 4);
    // state.range(0) selects the iteration matrix: 0 for dense, 1 for sparse.
    SparseMatrix* J = GetSparseMatrixPtr(n, n, int(state.range(0)));
    std::vector<double> y, yp, rwork(40), rtol(size_t(n), 1e-8), atol(size_t(n), 1e-10);
    std::vector<int> iwork(size_t(n) + 20);
    long jacobians = 0, steps = 0, runs = 0, failures = 0;
    g_residuals = g_newton = 0;
    for (auto _ : state) {
        // Resetting the init cells, re-arming the stabilising run, reloading y0 and sampling the
        // Jacobian count are all kept out of the timing.
        state.PauseTiming();
        *InitGetCells() = InitCells{};
        // The stabilising flag is set again only when it is found off at the start of an
        // iteration.
        if (!isstabrun_()) SetStabilizingRun();
        y = s.problem.y0;
        yp.assign(size_t(n), 0.0);
        // GetNumJacs is cumulative, so each run's count is the difference across the call.
        const int64_t jacsBefore = GetNumJacs(s.sys);
        state.ResumeTiming();
        int nx = n, neq = n, rejected = 0, result = -5;
        int64_t bdf1 = 0, ndisc = 0;
        // eps is the double-precision machine epsilon, 2^-52.
        double t = 0.0, eps = 2.220446049250313e-16, span = 1.0;
        // result is preset to -5, so the run counts as a failure unless myaini writes 0.
        myaini(s.sys, J, &nx, &t, y.data(), yp.data(), &neq, rwork.data(), iwork.data(), &eps, rtol.data(),
               atol.data(), &span, &bdf1, nullptr, &rejected, &ndisc, 0, &result, 0, 1);
        if (result != 0) ++failures;
        jacobians += GetNumJacs(s.sys) - jacsBefore;
        // The value myaini leaves in bdf1 is what this benchmark reports as accepted steps.
        steps += bdf1;
        ++runs;
    }
    // The error is raised only after all iterations; the counters below are still filled in.
    if (failures) state.SkipWithError("myaini failed");
    FreeSparseMatrix(J);
    // Counters are averages per run; for example 12 Jacobians over 4 runs report 3.
    const double r = double(runs);
    state.counters["jacobians"] = double(jacobians) / r;
    state.counters["newton_iterations"] = double(g_newton) / r;
    state.counters["residuals"] = double(g_residuals) / r;
    state.counters["accepted_steps"] = double(steps) / r;
}
// Argument: 0 a dense iteration matrix, 1 a sparse one.
BENCHMARK(BM_MyainiStabilisingChain41)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DIntegrateRobertson40(benchmark::State& state) {
    System s(zelsolve::Robertson(), 8);
    const int n = s.problem.n;
    SimOptions* o = s.sys->simOptions;
    o->startTime = 0.0;
    o->finalTime = 40.0;
    o->printInterval = 0.4;
    o->maxStep = 1e30;
    o->tolerance = 1e-8;
    o->errorType = 0;
    // The machine epsilon is taken from d1mach.
    s.sys->machEps = d1mach();
    setDAEsolver_(0);
    SetInitPrintIntervalFromSimOpts(s.sys);
    std::vector<double> y, yp, rtol(size_t(n), 1e-8), atol(size_t(n), 1e-10);
    std::vector<int> iwork(size_t(n) + 40);
    // Relative tolerances come first, absolute second.
    double* tol[2] = {rtol.data(), atol.data()};
    long runs = 0, failures = 0, allocations = 0, measured = 0, residuals = 0;
    for (auto _ : state) {
        g_residuals = 0;
        y = s.problem.y0;
        yp = s.problem.yp0;
        // Setting firstCall to 1 makes every DIntegrate call start like the first one.
        s.sys->firstCall = 1;
        // Both lengths are passed by pointer, so they are recomputed on each call. The real-work
        // length is 40 + 9n + n², which is 76 when n = 3.
        int liw = int(iwork.size()), lrw = 40 + 9 * n + n * n;
        const long before = g_allocations;
        const int ok = DIntegrate(s.sys, 0, 0.0, 40.0, 0.0, y.data(), yp.data(), 1e30, n, iwork.data(), d1mach(),
                                  tol, 0, &liw, &lrw, 0, 0, 0, 0, s.problem.algebraic.data());
        // The first call is excluded, so the counter shows only allocations that repeat.
        if (runs > 0) {
            allocations += g_allocations - before;
            ++measured;
        }
        if (ok != 1) ++failures;
        // This value is overwritten each iteration, so the counter holds the last call only.
        residuals = g_residuals;
        ++runs;
    }
    if (failures) state.SkipWithError("DIntegrate failed");
    state.counters["residuals_last_call"] = double(residuals);
    // The guard avoids dividing by zero when only one call ran. With Iterations(3), the average is
    // over 2 calls.
    state.counters["allocations_after_first"] = measured ? double(allocations) / double(measured) : 0.0;
    // This runs before System's destructor deletes the system.
    FreeImplicitSolverMember(s.sys);
}
BENCHMARK(BM_DIntegrateRobertson40)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

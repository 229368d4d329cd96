// LSODA over whole reference intervals (Robertson, van der Pol with mu = 1000,
// HIRES at rtol 1e-6, atol 1e-10) with steps, model evaluations (full and
// column), Jacobians and C++ allocations as counters, and HIRES restarted
// every 0.01 s (the cost of short communication intervals, where every call
// starts LSODA afresh), directly and through the explicit driver's
// IntegrateStep at print intervals that are exactly representable (0.25 s)
// and that are not (0.01, 0.05, 0.1, 0.3 s), on the targets k P and on
// targets a master adds up (t += P), with the error at the end against the
// reference; and van der Pol with mu = 1000 over [0, 3000]
// through the driver at a print interval, where every interval restarts
// LSODA in Adams inside the stiff stretches.  The model clears the system's
// first-call flag after its first evaluation, as the generated model does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench/alloc_count.h"
#include "linalg/sparsematrix.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/simoptions.h"
#include "runtime/zelsystem.h"
#include "solvers/lsoda/explicit_driver.h"
#include "solvers/lsoda/lsoda.h"
#include "tests/solvers/common/problems.h"

namespace {
using zelbench::g_allocations;
long g_full = 0;
long g_columns = 0;
long g_outputs = 0;
zelsolve::Problem* g_problem = nullptr;

void Full(ZELSystem* sys, double t, double* y, double* yp, void*, int* flag) {
    ++g_full;
    g_problem->rhs(t, y, yp, flag);
    sys->firstCall = 0;
}
// The column evaluator recomputes every row here (the counts are what matters).
void Column(ZELSystem*, double t, double* y, double* yp, void*, int) {
    ++g_columns;
    int flag = 1;
    g_problem->rhs(t, y, yp, &flag);
}

int Quiet(FILE*, const char*, va_list) { return 0; }

struct Work {
    explicit Work(zelsolve::Problem p) : problem(std::move(p)) {
        zelInstallFprintf(&Quiet);
        n = problem.n;
        sys = InitGlobalSystem(n, n, n, 0);
        SetGlobalSystem(sys);
        sys->funcEval = &Full;
        sys->jFuncEval = &Column;
        g_problem = &problem;
        const size_t un = static_cast<size_t>(n);
        y.resize(un);
        yh.resize(13 * un);
        yp.resize(un);
        acor.resize(un);
        ewt.resize(un);
        savf.resize(un);
        rtol.assign(un, 1e-6);
        atol.assign(un, 1e-10);
        marks.resize(un);
        m = GetSparseMatrixPtr(n, n, 0);
        std::memset(&c, 0, sizeof c);
        LsodaCommonAllocate(&c, n, n);
        c.returnsSincePanic = 100;
    }
    ~Work() {
        LsodaCommonFree(&c);
        FreeSparseMatrix(m);
        DeleteGlobalSystem(sys);
        SetGlobalSystem(nullptr);
        zelInstallFprintf(&std::vfprintf);
    }
    void Start() { y = problem.y0; t = problem.t0; istate = 1; }
    int Call(double tout) {
        double tcrit = 1e300, tend = tout, print = 1.0, maxStep = 1e300, restart = 0.0;
        int itol = 2, flag = 1, eventOutput = 0, mdh = 0, smooth = 0;
        lsoda(sys, m, &n, y.data(), &t, &tout, &tcrit, &tend, &itol, rtol.data(), atol.data(), &istate, yh.data(),
              yp.data(), acor.data(), ewt.data(), savf.data(), adams, bdf, &steps, &hmin, &hmax, &flag, &print,
              &eventOutput, &maxStep, marks.data(), &mdh, &smooth, &restart, &c);
        return istate;
    }
    zelsolve::Problem problem;
    ZELSystem* sys = nullptr;
    SparseMatrix* m = nullptr;
    LsodaCommon c;
    int n = 0, istate = 1, steps = 0;
    double t = 0.0, hmin = 1e300, hmax = 0.0;
    int64_t adams[12] = {}, bdf[5] = {};
    std::vector<double> y, yh, yp, acor, ewt, savf, rtol, atol;
    std::vector<int> marks;
};

void WholeInterval(benchmark::State& state, zelsolve::Problem p) {
    Work w(std::move(p));
    long steps = 0, evaluations = 0, jacobians = 0, allocations = 0, runs = 0;
    for (auto _ : state) {
        w.Start();
        const int nst0 = w.c.nst;
        const long jac0 = static_cast<long>(GetNumJacs(w.sys));
        g_full = g_columns = 0;
        const long a0 = g_allocations;
        while (w.Call(w.problem.t1) == -1) w.istate = 2;
        allocations += g_allocations - a0;
        steps += w.c.nst - nst0;
        evaluations += g_full + g_columns;
        jacobians += static_cast<long>(GetNumJacs(w.sys)) - jac0;
        ++runs;
    }
    state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(runs);
    state.counters["evaluations"] = static_cast<double>(evaluations) / static_cast<double>(runs);
    state.counters["jacobians"] = static_cast<double>(jacobians) / static_cast<double>(runs);
    state.counters["allocations"] = static_cast<double>(allocations) / static_cast<double>(runs);
}

void Robertson(benchmark::State& s) {
    auto p = zelsolve::Robertson();
    p.t1 = 1e11;
    WholeInterval(s, p);
}
void VanDerPol(benchmark::State& s) { WholeInterval(s, zelsolve::VanDerPolMu()); }
void Hires(benchmark::State& s) { WholeInterval(s, zelsolve::Hires()); }

// HIRES over [0, 10] in calls of 0.01, each a fresh start.
void HiresRestartEvery10ms(benchmark::State& state) {
    Work w(zelsolve::Hires());
    long evaluations = 0, calls = 0;
    for (auto _ : state) {
        w.Start();
        g_full = g_columns = 0;
        for (int k = 1; k <= 1000; ++k) {
            w.istate = 1;
            w.Call(0.01 * k);
            ++calls;
        }
        evaluations += g_full + g_columns;
    }
    state.counters["evaluations_per_call"] = static_cast<double>(evaluations) / static_cast<double>(calls);
}

// HIRES through the driver: IntegrateInit, then IntegrateStep for each
// interval of the print interval P (the argument, in ms; tolerance 1e-6)
// up to 10 s (9.9 s for 0.3 s, where no error is counted), as a
// co-simulation master steps a slave: to the targets k P, or (accumulated)
// to targets the master adds up, t += P, which the two should cost alike.
// Counters: evaluations and allocations per call, the calls that wrote no
// output point or more than one (on the accumulated schedule a call that
// ends just below its print time leaves that row to the next call), and at
// 10 s the largest error relative to the reference (Radau at rtol 1e-13)
// over the components above 1e-3.
void HiresSchedule(benchmark::State& state, bool accumulated) {
    Work w(zelsolve::Hires());
    const double print = static_cast<double>(state.range(0)) * 0.001;
    const int calls = static_cast<int>(10.0 / print + 1e-9);
    SimOptions* o = w.sys->simOptions;
    o->finalTime = calls * print;
    o->printInterval = print;
    o->tolerance = 1e-6;
    o->maxStep = 1e30;
    ValidateRuntype(8);
    long evaluations = 0, total = 0, allocations = 0, outputsOff = 0;
    double error = 0.0;
    w.sys->outputHook = [](ZELSystem*, double, double*, double*, int*) { ++g_outputs; };
    long runs = 0;
    for (auto _ : state) {
        for (int i = 0; i < w.n; ++i) w.sys->states[i] = w.problem.y0[static_cast<size_t>(i)];
        w.sys->firstCall = 1;
        // A run sets its options once: the start writes the interval in use
        // (widened by 10 machine epsilons) back into them.
        o->printInterval = print;
        IntegrateInit(w.sys, 0.0, 0.0);
        ++runs;
        g_full = g_columns = 0;
        const long a0 = g_allocations;
        // Exact schedule: the targets k P; accumulated: the master adds up
        // its interval (t += P), landing a rounding distance beside k P,
        // below it on about half its calls.
        double t = 0.0;
        for (int k = 1; k <= calls; ++k) {
            const long before = g_outputs;
            const double end = accumulated ? t + print : print * k;
            IntegrateStep(w.sys, t, end);
            t = end;
            if (g_outputs - before != 1) ++outputsOff;
            ++total;
        }
        allocations += g_allocations - a0;
        evaluations += g_full + g_columns;
        if (std::fabs(t - 10.0) < 1e-9) {
            // HIRES at t = 10: Radau at rtol 1e-13 (tests/reference/reference_values.h).
            const double ref[8] = {0.008324735469236512, 0.0016526725080012804, 0.0014103426593078383,
                                   0.01743322429745204,  0.18572046406524467,   0.749416622155358,
                                   0.005651253341825109, 4.8746658174894635e-05};
            for (int i = 0; i < 8; ++i)
                if (ref[i] > 1e-3) error = std::fmax(error, std::fabs(w.sys->states[i] - ref[i]) / ref[i]);
        }
    }
    state.counters["evaluations_per_call"] = static_cast<double>(evaluations) / static_cast<double>(total);
    state.counters["allocations_per_call"] = static_cast<double>(allocations) / static_cast<double>(total);
    state.counters["calls_without_one_output"] = static_cast<double>(outputsOff) / static_cast<double>(runs);
    state.counters["rel_error_at_10s"] = error;
}

void HiresIntegrateStep(benchmark::State& state) { HiresSchedule(state, false); }
void HiresIntegrateStepAccumulated(benchmark::State& state) { HiresSchedule(state, true); }

// Van der Pol (mu = 1000) over [0, 3000] through the driver: IntegrateInit,
// then IntegrateStep for each print interval (the argument, in seconds;
// tolerance 1e-6).  Counters per run: steps, model evaluations (full and
// column), Jacobians, the Adams and BDF steps among the steps, and the time
// reached (3000 unless an interval failed, which ends the run).
void VanDerPolIntegrateStep(benchmark::State& state) {
    Work w(zelsolve::VanDerPolMu());
    const double tinc = static_cast<double>(state.range(0)), tfinal = w.problem.t1;
    SimOptions* o = w.sys->simOptions;
    o->finalTime = tfinal;
    o->printInterval = tinc;
    o->tolerance = 1e-6;
    o->maxStep = 1e30;
    ValidateRuntype(8);
    double steps = 0, evaluations = 0, jacobians = 0, adams = 0, bdf = 0, reached = 0, runs = 0;
    for (auto _ : state) {
        for (int i = 0; i < w.n; ++i) w.sys->states[i] = w.problem.y0[static_cast<size_t>(i)];
        w.sys->firstCall = 1;
        o->printInterval = tinc;   // set once per run, as a run does
        IntegrateInit(w.sys, 0.0, 0.0);
        g_full = g_columns = 0;
        const long jac0 = static_cast<long>(GetNumJacs(w.sys));
        const int calls = static_cast<int>(tfinal / tinc + 0.5);
        double t = 0.0;
        for (int k = 1; k <= calls; ++k) {
            const double tend = k == calls ? tfinal : tinc * k;
            if (!IntegrateStep(w.sys, t, tend)) break;
            t = tend;
        }
        const auto* m = static_cast<const ExplicitSolverMember*>(w.sys->solverMember);
        for (int q = 0; q < 12; ++q) adams += static_cast<double>(m->adamsOrders[q]);
        for (int q = 0; q < 5; ++q) bdf += static_cast<double>(m->bdfOrders[q]);
        steps += m->stepCounter;
        evaluations += static_cast<double>(g_full + g_columns);
        jacobians += static_cast<double>(static_cast<long>(GetNumJacs(w.sys)) - jac0);
        reached += t;
        ++runs;
    }
    state.counters["steps"] = steps / runs;
    state.counters["evaluations"] = evaluations / runs;
    state.counters["jacobians"] = jacobians / runs;
    state.counters["adams_steps"] = adams / runs;
    state.counters["bdf_steps"] = bdf / runs;
    state.counters["t_reached"] = reached / runs;
}

BENCHMARK(Robertson)->Unit(benchmark::kMillisecond);
BENCHMARK(VanDerPol)->Unit(benchmark::kMillisecond);
BENCHMARK(Hires)->Unit(benchmark::kMillisecond);
BENCHMARK(HiresRestartEvery10ms)->Unit(benchmark::kMillisecond);
BENCHMARK(HiresIntegrateStep)->Arg(10)->Arg(50)->Arg(100)->Arg(300)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(HiresIntegrateStepAccumulated)->Arg(10)->Arg(50)->Arg(100)->Arg(300)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(VanDerPolIntegrateStep)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace


// Implicit linearisation cost: the accurate iteration matrix and the E/A pair
// of a 41-state chain (evaluations per column as a counter), the reduction
// to explicit form dense against sparse at 50, 51 and 200 (banded) states,
// and the eigenvalues of a 41-state matrix.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "linalg/la_implicit.h"
#include "linalg/la_study.h"
#include "linalg/sparsematrix.h"
#include "runtime/zelsystem.h"

namespace {

// evals counts every residual call made through this chain.
struct Chain {
    ZELSystem* sys = nullptr;
    std::vector<double> vars, y, yp;
    int n = 0;
    long evals = 0;
};
// The residual reaches its chain only through this pointer, which Open sets.
Chain* g_chain = nullptr;

// G_i = -(i + 1) y_i + 0.01 y_{i-1}^2 - y_i' - 0.1 y_{i-1}'.
void residual(ZELSystem*, double, double* y, double* yp, double* g, int*) {
    Chain& c = *g_chain;
    ++c.evals;
    // At y = 0.5 and y' = 0.1, row 0 gives -0.6. Row 1 gives -1 - 0.1 + 0.0025 - 0.01 = -1.1075.
    for (int i = 0; i < c.n; ++i)
        g[i] = -(i + 1.0) * y[i] - yp[i] + (i > 0 ? 0.01 * y[i - 1] * y[i - 1] - 0.1 * yp[i - 1] : 0.0);
}

// Every benchmark evaluates at the same point, y = 0.5 and y' = 0.1. The system's variables
// pointer borrows the chain's own vector.
void Open(Chain& c, int n) {
    c.n = n;
    c.vars.assign(size_t(n), 0.0);
    c.y.assign(size_t(n), 0.5);
    c.yp.assign(size_t(n), 0.1);
    createCommonZelsystem(&c.sys, n, n, n, 0);
    c.sys->variables = c.vars.data();
    c.sys->res = &residual;
    SetGlobalSystem(c.sys);
    g_chain = &c;
}

void Close(Chain& c) {
    // The vector, not the system, owns that storage, so the pointer is cleared before the system
    // is deleted.
    c.sys->variables = nullptr;
    deleteCommonZelsystem(&c.sys);
    SetGlobalSystem(nullptr);
}

void BM_ComputeAccurateJac(benchmark::State& state) {
    Chain c;
    Open(c, 41);
    const bool sparse = state.range(0) != 0;
    SparseMatrix* J = GetSparseMatrixPtr(41, 41, sparse);
    int info = 0;
    c.evals = 0;
    for (auto _ : state) {
        ComputeAccurateJac(c.sys, J, 0.0, 41, 2.0, c.y.data(), c.yp.data(), &info);
        benchmark::DoNotOptimize(info);
    }
    // The divisor is 82 = 2·41, so a call using exactly 82 residuals reports 1.0.
    state.counters["evals_per_column"] = double(c.evals) / double(state.iterations()) / 82.0;
    FreeSparseMatrix(J);
    Close(c);
}
BENCHMARK(BM_ComputeAccurateJac)->Arg(0)->Arg(1);

void BM_ComputeEAndA(benchmark::State& state) {
    Chain c;
    Open(c, 41);
    SparseMatrix* E = GetSparseMatrixPtr(41, 41, 0);
    SparseMatrix* A = GetSparseMatrixPtr(41, 41, 0);
    c.evals = 0;
    for (auto _ : state) {
        DComputeE(c.sys, 41, 41, 0.0, c.y.data(), c.yp.data(), 1, E);
        DComputeA(c.sys, 41, 41, 0.0, c.y.data(), c.yp.data(), 1, A);
    }
    // The residuals of both E and A are pooled under the same 82 divisor.
    state.counters["evals_per_column"] = double(c.evals) / double(state.iterations()) / 82.0;
    FreeSparseMatrix(E);
    FreeSparseMatrix(A);
    Close(c);
}
BENCHMARK(BM_ComputeEAndA);

// A banded index-one system: E with every fourth diagonal entry zero,
// tridiagonal A, one input.
void BM_Reduction(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool sparse = state.range(1) != 0;
    ZELSystem* sys = nullptr;
    createCommonZelsystem(&sys, 1, 1, 1, 0);
    SetGlobalSystem(sys);
    for (auto _ : state) {
        state.PauseTiming();
        // The reduction produces fresh output matrices, so all inputs are rebuilt and freed inside
        // paused sections.
        SparseMatrix* E = GetSparseMatrixPtr(n, n, sparse);
        SparseMatrix* A = GetSparseMatrixPtr(n, n, sparse);
        SparseMatrix* B = GetSparseMatrixPtr(1, n, sparse);
        for (int i = 0; i < n; ++i) {
            // Diagonal entries at i = 3, 7, 11 and so on stay zero: 12 of them at n = 50 or 51,
            // and 50 at n = 200.
            if (i % 4 != 3) SetMatValue(E, i, i, 1.0 + 0.01 * i);
            SetMatValue(A, i, i, -3.0 - 0.01 * i);
            if (i > 0) SetMatValue(A, i, i - 1, 1.0);
            if (i + 1 < n) SetMatValue(A, i, i + 1, 0.5);
            SetMatValue(B, i, 0, 1.0);
        }
        SparseMatrix *b1 = nullptr, *b2 = nullptr, *b3 = nullptr, *d1 = nullptr, *d2 = nullptr, *d3 = nullptr;
        int index = 0;
        state.ResumeTiming();
        const int ok = sparse ? AttemptSparseReduction(&index, E, A, B, nullptr, nullptr, nullptr, &b1, &b2, &b3,
                                                       &d1, &d2, &d3)
                              : AttemptReduction(&index, E, A, B, nullptr, nullptr, nullptr, &b1, &b2, &b3, &d1,
                                                 &d2, &d3);
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();
        // Holds -1 when the reduction fails. It is overwritten every iteration, so it reports the
        // last one.
        state.counters["index"] = ok ? index : -1;
        for (SparseMatrix* m : {E, A, B, b1, b2, b3, d1, d2, d3}) FreeSparseMatrix(m);
        state.ResumeTiming();
    }
    deleteCommonZelsystem(&sys);
    SetGlobalSystem(nullptr);
}
BENCHMARK(BM_Reduction)->Args({50, 0})->Args({50, 1})->Args({51, 0})->Args({51, 1})->Args({200, 0})->Args({200, 1});

void BM_Eigenvalues41(benchmark::State& state) {
    ZELSystem* sys = nullptr;
    createCommonZelsystem(&sys, 1, 1, 1, 0);
    SetGlobalSystem(sys);
    for (auto _ : state) {
        state.PauseTiming();
        SparseMatrix* m = GetSparseMatrixPtr(41, 41, 0);
        for (int i = 0; i < 41; ++i) {
            SetMatValue(m, i, i, -1.0 - i);
            if (i > 0) SetMatValue(m, i, i - 1, 0.3);
            if (i + 1 < 41) SetMatValue(m, i, i + 1, -0.7);
        }
        // Building the matrix and the job, and clearing the job, are kept out of the timing; only
        // ALA_ExecJob is measured.
        ALA_JOB* job = ALA_SetJob(0.0, m, 1);
        state.ResumeTiming();
        ALA_ExecJob(job);
        state.PauseTiming();
        ALA_ClearJob(job);
        state.ResumeTiming();
    }
    deleteCommonZelsystem(&sys);
    SetGlobalSystem(nullptr);
}
BENCHMARK(BM_Eigenvalues41);

}  // namespace

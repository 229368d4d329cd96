// Linearisation cost: a four-state model with two controls and three
// observers (fresh and at the same point again), and chains of 41 (dense)
// and 51 (sparse) states.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "linalg/la_linearize.h"
#include "linalg/la_select.h"
#include "linalg/sparsematrix.h"
#include "runtime/zelsystem.h"

namespace {

struct Model {
    ZELSystem* sys = nullptr;
    std::vector<double> vars, inputs, outputs;
    int n = 0;
    bool chain = false;
};
// evaluate reads the model's size and kind through this pointer, which Create sets.
Model* g_model = nullptr;

// Variables of the four-state model: x0..x3, u (input), w (computed),
// p, o0..o2.
enum { U = 4, W = 5, P = 6, O0 = 7, NV4 = 10 };

// Only flag 5 triggers LPerturbIfNecessary. evaluate calls check after each group of assignments.
void check(ZELSystem* sys, int* flag) {
    if (*flag == 5) LPerturbIfNecessary(sys, flag);
}

void evaluate(ZELSystem* sys, double, double* x, double* f, void*, int* flag) {
    Model& m = *g_model;
    double* v = sys->variables;
    // The states are copied into the variables before anything derived from them is computed.
    for (int i = 0; i < m.n; ++i) v[i] = x[i];
    if (m.chain) {
        // Row i depends only on x_i and x_{i-1}, so the Jacobian is lower bidiagonal.
        for (int i = 0; i < m.n; ++i) f[i] = -(i + 1.0) * x[i] + (i > 0 ? 0.01 * x[i - 1] * x[i - 1] : 0.0);
        return;
    }
    v[U] = sys->inputs[0];
    check(sys, flag);
    // At the start point x = (0.5, 0.75, 1, 1.25) with u = 0.8, this gives P = 0.4 and W = 1.625,
    // so f0 = -1 + 0.4 + 0.75 = 0.15.
    v[P] = v[U] * x[0];
    check(sys, flag);
    v[W] = 0.5 * x[3] + 1.0;
    check(sys, flag);
    f[0] = -2.0 * x[0] + v[P] + x[1];
    f[1] = x[0] - 3.0 * x[1] + v[W] * v[W];
    f[2] = std::sin(x[2]) + 0.5 * x[3] * x[3] + v[W];
    f[3] = x[1] - x[3] + 4.0 * v[U];
    check(sys, flag);
    v[O0] = x[0] + 2.0 * v[U];
    v[O0 + 1] = x[2] * v[W];
    v[O0 + 2] = x[3] + 1.0;
    check(sys, flag);
    // The outputs are copied only after the last check.
    for (int k = 0; k < 3; ++k) sys->outputs[k] = v[O0 + k];
}

void Create(Model& m, int n, bool chain) {
    m.n = n;
    m.chain = chain;
    // The chain uses one variable per state; the four-state model uses NV4 = 10.
    const int nv = chain ? n : NV4;
    m.vars.assign(size_t(nv), 0.0);
    m.inputs.assign(1, 0.8);
    m.outputs.assign(3, 0.0);
    if (createCommonZelsystem(&m.sys, n, nv, n, 0) != 0) std::abort();
    m.sys->variables = m.vars.data();
    m.sys->inputs = m.inputs.data();
    m.sys->nInputs = 1;
    m.sys->outputs = m.outputs.data();
    m.sys->nOutputs = 3;
    m.sys->funcEval = &evaluate;
    SetGlobalSystem(m.sys);
    g_model = &m;
    // For the four-state model this gives 0.5, 0.75, 1.0 and 1.25.
    for (int i = 0; i < n; ++i) m.sys->states[i] = chain ? 0.1 * (i + 1) : 0.5 + 0.25 * i;
    if (chain) {
        SetLADetailsFromIO(n, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0.0, 1.0, 1.0, 0.1);
    } else {
        // U and W are declared as inputs and the three observers as outputs.
        const int inVars[2] = {U, W}, outVars[3] = {O0, O0 + 1, O0 + 2};
        const int in[2] = {0, 1}, out[3] = {0, 1, 2};
        SetLADetailsFromIO(n, 0, 2, 3, 2, 3, in, out, inVars, outVars, 0.0, 1.0, 1.0, 0.1);
    }
}

void Destroy(Model& m) {
    // These vectors belong to the Model, so the pointers are cleared before the system is deleted.
    m.sys->variables = nullptr;
    m.sys->inputs = m.sys->outputs = nullptr;
    deleteCommonZelsystem(&m.sys);
    SetGlobalSystem(nullptr);
    g_model = nullptr;
}

// The call allocates A, B, C and D, and they are freed on every call.
void Linearize(Model& m) {
    SparseMatrix *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
    const int ok = LDoLinearAnalysisOnDemand(m.sys, m.n, 0.0, m.sys->states, &A, &B, &C, &D);
    benchmark::DoNotOptimize(ok);
    FreeSparseMatrix(A);
    FreeSparseMatrix(B);
    FreeSparseMatrix(C);
    FreeSparseMatrix(D);
}

void BM_FourStatesFresh(benchmark::State& state) {
    Model m;
    Create(m, 4, false);
    for (auto _ : state) {
        // The stored linearisation is discarded each time, so every iteration linearises from
        // scratch.
        LForgetLinearization();
        Linearize(m);
    }
    Destroy(m);
}
BENCHMARK(BM_FourStatesFresh);

void BM_FourStatesSamePoint(benchmark::State& state) {
    Model m;
    Create(m, 4, false);
    // The linearisation is cleared and computed once outside the loop, so the timed calls repeat
    // it at the same state.
    LForgetLinearization();
    Linearize(m);
    for (auto _ : state) Linearize(m);
    Destroy(m);
}
BENCHMARK(BM_FourStatesSamePoint);

void BM_Chain(benchmark::State& state) {
    Model m;
    Create(m, int(state.range(0)), true);
    for (auto _ : state) {
        LForgetLinearization();
        Linearize(m);
    }
    Destroy(m);
}
BENCHMARK(BM_Chain)->Arg(41)->Arg(51);

}  // namespace

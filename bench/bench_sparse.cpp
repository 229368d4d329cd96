// Sparse kernels on the 5-point Laplacian of a 100 x 100 grid (n = 10,000):
// ILUT and ILUTP (lfil 10, droptol 1e-3) factorisation, the triangular
// solve, the reverse level-set ordering (bfs_ + rversp_ + dperm_), and COO to
// CSR of 50,000 triples.  The counter "per_entry" is the time per stored
// entry (factor entries for the factorisations and the solve, matrix entries
// otherwise): it should stay flat as the grid grows.  All arrays are sized
// before the timed loops; the routines themselves allocate nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "solvers/sparsekit/sparsekit.h"

namespace {

constexpr int32_t kLfil = 10;
constexpr double kDroptol = 1e-3;

// Grid side from the benchmark argument (100 is the given size; 200 shows
// whether the cost per entry stays flat).
struct Laplacian {
    int32_t n;
    std::vector<double> a;
    std::vector<int32_t> ja, ia;
    explicit Laplacian(int32_t side) : n(side * side)
    {
        ia.push_back(1);
        for (int32_t r = 0; r < side; ++r)
            for (int32_t c = 0; c < side; ++c) {
                const int32_t i = r * side + c + 1;
                auto add = [&](int32_t j, double v) {
                    ja.push_back(j);
                    a.push_back(v);
                };
                if (r > 0) add(i - side, -1.0);
                if (c > 0) add(i - 1, -1.0);
                add(i, 4.0);
                if (c < side - 1) add(i + 1, -1.0);
                if (r < side - 1) add(i + side, -1.0);
                ia.push_back(static_cast<int32_t>(a.size()) + 1);
            }
    }
    int32_t nnz() const { return ia.back() - 1; }
};

benchmark::Counter perEntry(double entries)
{
    return benchmark::Counter(entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Work {
    int32_t n, iwk;
    std::vector<double> alu, w;
    std::vector<int32_t> jlu, ju, jw, iperm;
    explicit Work(int32_t order)
        : n(order), iwk(order * (2 * kLfil) + order + 2), alu(iwk), w(order + 1), jlu(iwk), ju(order),
          jw(2 * order), iperm(2 * order)
    {
    }
    // Stored factor entries, pivots included: jlu(n+1) - (n+2) + n.
    double stored() const { return static_cast<double>(jlu[n] - 2); }
};

// One ILUT factorisation of m into f; returns ierr.
int32_t factorIlut(const Laplacian& m, Work& f)
{
    const int32_t lfil = kLfil;
    const double droptol = kDroptol;
    int32_t ierr = 0;
    ilut_(&m.n, m.a.data(), m.ja.data(), m.ia.data(), &lfil, &droptol, f.alu.data(), f.jlu.data(), f.ju.data(),
          &f.iwk, f.w.data(), f.jw.data(), &ierr);
    return ierr;
}

void BM_Ilut(benchmark::State& state)
{
    const Laplacian m(static_cast<int32_t>(state.range(0)));
    Work f(m.n);
    int32_t ierr = 0;
    for (auto _ : state) {
        ierr = factorIlut(m, f);
        benchmark::DoNotOptimize(f.alu.data());
    }
    if (ierr != 0) state.SkipWithError("ilut_ failed");
    state.counters["per_entry"] = perEntry(f.stored());
}

// ILUTP renumbers A's columns; they are restored from a copy each round (a
// plain copy of the column array, small against the factorisation).
void BM_Ilutp(benchmark::State& state)
{
    const Laplacian m(static_cast<int32_t>(state.range(0)));
    std::vector<int32_t> ja = m.ja;
    Work f(m.n);
    const int32_t n = m.n, lfil = kLfil, mbloc = m.n;
    const double droptol = kDroptol, permtol = 0.5;
    int32_t ierr = 0;
    for (auto _ : state) {
        std::copy(m.ja.begin(), m.ja.end(), ja.begin());
        ilutp_(&n, m.a.data(), ja.data(), m.ia.data(), &lfil, &droptol, &permtol, &mbloc, f.alu.data(), f.jlu.data(),
               f.ju.data(), &f.iwk, f.w.data(), f.jw.data(), f.iperm.data(), &ierr);
        benchmark::DoNotOptimize(f.alu.data());
    }
    if (ierr != 0) state.SkipWithError("ilutp_ failed");
    state.counters["per_entry"] = perEntry(f.stored());
}

void BM_Lusol(benchmark::State& state)
{
    const Laplacian m(static_cast<int32_t>(state.range(0)));
    Work f(m.n);
    if (factorIlut(m, f) != 0) {
        state.SkipWithError("ilut_ failed");
        return;
    }
    std::vector<double> y(m.n, 1.0), x(m.n);
    for (auto _ : state) {
        lusol_(&m.n, y.data(), x.data(), f.alu.data(), f.jlu.data(), f.ju.data());
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["per_entry"] = perEntry(f.stored());
}

// Reverse level-set ordering from node 1 applied symmetrically, as the
// preconditioner does it.
void BM_ReverseLevelOrder(benchmark::State& state)
{
    const Laplacian m(static_cast<int32_t>(state.range(0)));
    const int32_t n = m.n, one = 1, job = 1, natural = 0;
    std::vector<int32_t> mask(n, 1), riord(n), levels(n + 1), perm(n), jao(m.nnz()), iao(n + 1);
    std::vector<double> ao(m.nnz());
    int32_t nlev = 0;
    for (auto _ : state) {
        riord[0] = 1;
        bfs_(&n, m.ja.data(), m.ia.data(), &one, &natural, mask.data(), &one, riord.data(), levels.data(), &nlev);
        rversp_(&n, riord.data());
        for (int32_t k = 1; k <= n; ++k) perm[riord[k - 1] - 1] = k;
        dperm_(&n, m.a.data(), m.ja.data(), m.ia.data(), ao.data(), jao.data(), iao.data(), perm.data(), perm.data(),
               &job);
        benchmark::DoNotOptimize(ao.data());
    }
    state.counters["per_entry"] = perEntry(m.nnz());
}

void BM_Coocsr(benchmark::State& state)
{
    const int32_t nrow = 10000, nnz = 50000;
    std::mt19937 gen(1);
    std::vector<double> a(nnz);
    std::vector<int32_t> ir(nnz), jc(nnz);
    for (int32_t k = 0; k < nnz; ++k) {
        ir[k] = 1 + static_cast<int32_t>(gen() % nrow);
        jc[k] = 1 + static_cast<int32_t>(gen() % nrow);
        a[k] = k;
    }
    std::vector<double> ao(nnz);
    std::vector<int32_t> jao(nnz), iao(nrow + 1);
    for (auto _ : state) {
        coocsr_(&nrow, &nnz, a.data(), ir.data(), jc.data(), ao.data(), jao.data(), iao.data());
        benchmark::DoNotOptimize(ao.data());
    }
    state.counters["per_entry"] = perEntry(nnz);
}

}  // namespace

BENCHMARK(BM_Ilut)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ilutp)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lusol)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReverseLevelOrder)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Coocsr)->Unit(benchmark::kMicrosecond);

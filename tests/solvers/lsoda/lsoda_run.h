// One LSODA integration of a test problem on the solver test system, with
// the work arrays an explicit solver member holds.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "linalg/sparsematrix.h"
#include "solvers/common/harness.h"
#include "solvers/lsoda/lsoda.h"

namespace zelsolve {

struct LsodaRun {
    explicit LsodaRun(Problem p, bool sparse = false) : s(std::move(p)) {
        n = s.problem.n;
        const size_t un = static_cast<size_t>(n);
        y = s.problem.y0;
        yh.assign(13 * un, 0.0);
        yp.assign(un, 0.0);
        acor.assign(un, 0.0);
        ewt.assign(un, 0.0);
        savf.assign(un, 0.0);
        marks.assign(un, 0);
        m = GetSparseMatrixPtr(n, n, sparse ? 1 : 0);
        std::memset(&c, 0, sizeof c);
        LsodaCommonAllocate(&c, n, n);
    }
    LsodaRun(const LsodaRun&) = delete;
    LsodaRun& operator=(const LsodaRun&) = delete;
    ~LsodaRun() {
        LsodaCommonFree(&c);
        FreeSparseMatrix(m);
    }
    // One call towards tout; returns the LSODA state.
    int Call(double tout) {
        rtolv.assign(static_cast<size_t>(n), rtol);
        atolv.assign(static_cast<size_t>(n), atol);
        double tcrit = 1e300, tend = tout;
        int itol = 2, mdh = 0, smooth = 0;
        double restart = 0.0;
        lsoda(s.sys, m, &n, y.data(), &t, &tout, &tcrit, &tend, &itol, rtolv.data(), atolv.data(), &istate,
              yh.data(), yp.data(), acor.data(), ewt.data(), savf.data(), adams, bdf, &steps, &hmin, &hmax, &flag,
              &print, &eventOutput, &maxStep, marks.data(), &mdh, &smooth, &restart, &c);
        return istate;
    }
    // The whole interval, continuing (state 2) after the 500-step limit.
    int Run(double t1) {
        istate = 1;
        for (int k = 0; k < 100000; ++k) {
            Call(t1);
            if (istate != -1) break;
            istate = 2;
        }
        return istate;
    }

    // Steps taken so far with each method.
    int64_t AdamsSteps() const {
        int64_t k = 0;
        for (int64_t a : adams) k += a;
        return k;
    }
    int64_t BdfSteps() const {
        int64_t k = 0;
        for (int64_t b : bdf) k += b;
        return k;
    }

    SolverSystem s;
    int n = 0;
    double t = 0.0, rtol = 1e-6, atol = 1e-10, hmin = 1e300, hmax = 0.0, print = 1.0, maxStep = 1e300;
    int istate = 1, steps = 0, flag = 1, eventOutput = 0;
    std::vector<double> y, yh, yp, acor, ewt, savf, rtolv, atolv;
    std::vector<int> marks;
    int64_t adams[12] = {}, bdf[5] = {};
    SparseMatrix* m = nullptr;
    LsodaCommon c;
};

}  // namespace zelsolve

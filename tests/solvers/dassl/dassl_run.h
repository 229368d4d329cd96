// One DASSL integration of a test problem with the option and work arrays
// that the implicit driver holds, on the solver test system.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "linalg/sparsematrix.h"
#include "solvers/common/harness.h"
#include "solvers/dassl/ddassl.h"

namespace zeldassl {

using zelsolve::Problem;
using zelsolve::SolverSystem;

// Holds one problem's solver system, INFO flags, tolerances and work arrays between calls, so
// repeated Call()s continue the same integration; copying is deleted so the sparse matrix is freed
// only once.
struct DasslRun {
    explicit DasslRun(Problem p, bool sparse = false, int banded = -1) : s(std::move(p)) {
        n = s.problem.n;
        const size_t un = static_cast<size_t>(n);
        y = s.problem.y0;
        yp = s.problem.yp0;
        // The initial derivative comes from rhs evaluated at time 0.0, not at t0.
        if (yp.empty()) {   // the ODE form: y' = f(t, y)
            yp.assign(un, 0.0);
            int flag = 0;
            s.problem.rhs(0.0, y.data(), yp.data(), &flag);
        }
        rtol.assign(un, 1e-6);
        atol.assign(un, 1e-10);
        mask.assign(un, 0);
        ydiscl.assign(un, 0.0);
        ypdiscl.assign(un, 0.0);
        std::fill(std::begin(info), std::end(info), 0);
        if (banded >= 0) {
            info[5] = 1;
            ml = mu = banded;
        }
        liw = n + 20;
        iwork.assign(static_cast<size_t>(liw), 0);
        const int lenpd = banded >= 0 ? (2 * ml + mu + 1) * n : 0;
        // Dense n = 3: 40 + 0 + 2*(3/1 + 1) + 27 + 9 = 84; banded 1 with n = 20: 40 + 80 + 2*(20/3
        // + 1) + 180 = 314.
        lrw = 40 + lenpd + 2 * (n / (2 * std::max(banded, 0) + 1) + 1) + 9 * n + (banded >= 0 ? 0 : n * n);
        rwork.assign(static_cast<size_t>(lrw), 0.0);
        m = GetSparseMatrixPtr(n, n, sparse ? 1 : 0);
        t = s.problem.t0;
    }
    ~DasslRun() { FreeSparseMatrix(m); }
    DasslRun(const DasslRun&) = delete;
    DasslRun& operator=(const DasslRun&) = delete;

    // One call towards tout (INFO(4) = 1 with TSTOP = tstop, INFO(7) with hmax).
    int Call(double tout) {
        // Written before every call, so ml and mu changed after construction still reach IWORK(1)
        // and IWORK(2).
        if (ml >= 0) {
            iwork[0] = ml;
            iwork[1] = mu;
        }
        // A zero tstop or hmax leaves INFO(4) and INFO(7) as they were; it does not clear them.
        if (tstop > 0.0) {
            info[3] = 1;
            rwork[0] = tstop;
        }
        if (hmax > 0.0) {
            info[6] = 1;
            rwork[1] = hmax;
        }
        ddassl(s.sys, m, &n, &t, y.data(), yp.data(), &tout, info, rtol.data(), atol.data(), &idid, rwork.data(),
               &lrw, iwork.data(), &liw, &stepmin, &stepmax, ordercount, mask.data(), &tdiscl, ydiscl.data(),
               ypdiscl.data());
        return idid;
    }
    // Through to t1 as a driver does it: continuation after -1.
    int Run(double t1) {
        // Only IDID -1 is continued, by setting INFO(1) = 1; any other value ends the loop, and at
        // most 100 calls are made.
        for (int k = 0; k < 100; ++k) {
            Call(t1);
            if (idid != -1) break;
            info[0] = 1;
        }
        return idid;
    }
    // IWORK(11..13) are read as the step, residual and matrix counts.
    int Steps() const { return iwork[10]; }
    int Residuals() const { return iwork[11]; }
    int Matrices() const { return iwork[12]; }

    SolverSystem s;
    // ml = -1 marks the dense mode; only a non-negative ml is copied into IWORK.
    int n = 0, idid = 1, lrw = 0, liw = 0, ml = -1, mu = -1;
    double t = 0.0, tstop = 0.0, hmax = 0.0, stepmin = 1e30, stepmax = -1e30, tdiscl = 0.0;
    int info[20];
    std::vector<double> y, yp, rtol, atol, rwork, ydiscl, ypdiscl;
    std::vector<int> iwork, mask;
    int64_t ordercount[5] = {};
    SparseMatrix* m = nullptr;
};

// Largest |error| / (atol + rtol |ref|) over the components.
inline double ErrorRatio(const std::vector<double>& y, const std::vector<double>& ref, double rtol, double atol) {
    double r = 0.0;
    // Loops over ref.size(), so y must be at least that long; y = 1.001, ref = 1 at rtol 1e-6,
    // atol 1e-10 gives about 1000.
    for (size_t i = 0; i < ref.size(); ++i) r = std::fmax(r, std::fabs(y[i] - ref[i]) / (atol + rtol * std::fabs(ref[i])));
    return r;
}

}  // namespace zeldassl

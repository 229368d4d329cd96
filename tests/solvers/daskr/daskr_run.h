// One DASKR integration of a test problem: the option and work arrays as a
// caller holds them, the trailing statistics, and helpers to call the
// driver and read its counters.
#pragma once

#include <cstdint>
#include <vector>

#include "solvers/common/harness.h"
#include "solvers/daskr/daskr.h"

namespace zeldaskr {

struct DaskrRun {
    explicit DaskrRun(zelsolve::Problem p, double rtolv = 1e-6, double atolv = 1e-10) : s(std::move(p)) {
        n = s.problem.n;
        const size_t un = static_cast<size_t>(n);
        y = s.problem.y0;
        yp = s.problem.yp0.empty() ? std::vector<double>(un, 0.0) : s.problem.yp0;
        if (!s.problem.residual && s.problem.yp0.empty()) {
            // Consistent derivative of the ODE form.
            int flag = 0;
            s.problem.rhs(s.problem.t0, y.data(), yp.data(), &flag);
        }
        t = s.problem.t0;
        rtol.assign(un, rtolv);
        atol.assign(un, atolv);
        info.assign(20, 0);
        lrw = 200 + 20 * n + 3 * n * n;
        liw = 60 + 4 * n;
        rwork.assign(static_cast<size_t>(lrw), 0.0);
        iwork.assign(static_cast<size_t>(liw), 0);
        ipar.assign(30, 0);
        rpar.assign(4, 0.0);
        ydiscl.assign(un, 0.0);
        ypdiscl.assign(un, 0.0);
        jroot.assign(4, 0);
        DaskrLatchSettings(n, 0);
    }

    void Call(double to) {
        tout = to;
        ddaskr_(s.sys, &n, &t, y.data(), yp.data(), &tout, info.data(), rtol.data(), atol.data(), &idid,
                rwork.data(), &lrw, iwork.data(), &liw, rpar.data(), ipar.data(), jac, nullptr, rt, &nrt,
                jroot.data(), &stepmin, &stepmax, ordercount, &tdiscl, ydiscl.data(), ypdiscl.data());
    }
    // Integrates to `to`, continuing through intermediate returns; false on a failure.
    bool RunTo(double to) {
        for (int guard = 0; guard < 1000000; ++guard) {
            Call(to);
            if (idid < 0) return false;
            if (idid == 4) {
                info[0] = 0;
                continue;
            }
            if (t == to) return true;
        }
        return false;
    }

    int IW(int k) const { return iwork[static_cast<size_t>(k - 1)]; }
    double RW(int k) const { return rwork[static_cast<size_t>(k - 1)]; }
    int Steps() const { return IW(11); }
    int Residuals() const { return IW(12); }
    int Matrices() const { return IW(13); }
    int ErrorTestFailures() const { return IW(14); }
    int ConvergenceFailures() const { return IW(15); }

    zelsolve::SolverSystem s;
    int n = 0;
    double t = 0.0, tout = 0.0;
    std::vector<double> y, yp, rtol, atol, rwork, rpar, ydiscl, ypdiscl;
    std::vector<int> info, iwork, ipar, jroot;
    int lrw = 0, liw = 0, idid = 0, nrt = 0;
    double stepmin = 1e30, stepmax = -1e30, tdiscl = 0.0;
    int64_t ordercount[5] = {0, 0, 0, 0, 0};
    DaskrRoutine jac = nullptr;
    DaskrRootFn rt = nullptr;
};

// A two-unknown problem given by its residual, from (y0, yp0), on [0, 1].
inline zelsolve::Problem TwoUnknowns(const char* name, std::vector<double> y0, std::vector<double> yp0,
                                     zelsolve::Residual residual) {
    zelsolve::Problem p;
    p.name = name;
    p.n = 2;
    p.t1 = 1.0;
    p.y0 = std::move(y0);
    p.yp0 = std::move(yp0);
    p.residual = std::move(residual);
    return p;
}

}  // namespace zeldaskr

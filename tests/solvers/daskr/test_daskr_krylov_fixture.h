// A small DAE for the Krylov and preconditioner tests: F(y, y') = A y + B y'
// - c with dense A and B (row-major), or any residual a test installs, on a
// system whose residual and column-residual hooks record every call (the
// perturbed y and y', and the column handed to the column hook).  The
// drivers' preconditioner blocks and work areas sized by dspsetup.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "solvers/common/harness.h"
#include "solvers/daskr/daskr_common.h"
#include "solvers/daskr/daskr_precond.h"

namespace krytest {

struct Call {
    std::vector<double> y, yp;
    int column;   // 0-based column of a column-hook call, -1 for the residual hook
};

class LinearDae {
public:
    explicit LinearDae(int n_)
        : n(n_), A(static_cast<size_t>(n_ * n_), 0.0), B(static_cast<size_t>(n_ * n_), 0.0),
          c(static_cast<size_t>(n_), 0.0), host(Host(n_))
    {
        for (int i = 0; i < n; ++i) a(i, i) = 1.0;
        DaskrLatchSettings(n, 0);   // the column hook serves columns from n = 4 on
        host.sys->res = &Res;
        host.sys->jres = &JRes;
        Registry()[host.sys] = this;
    }
    ~LinearDae() { Registry().erase(host.sys); }
    LinearDae(const LinearDae&) = delete;
    LinearDae& operator=(const LinearDae&) = delete;

    double& a(int i, int j) { return A[static_cast<size_t>(i * n + j)]; }
    double& b(int i, int j) { return B[static_cast<size_t>(i * n + j)]; }
    ZELSystem* sys() { return host.sys; }

    void Eval(const double* y, const double* yp, double* f) const
    {
        if (custom) {
            custom(y, yp, f);
            return;
        }
        for (int i = 0; i < n; ++i) {
            double s = -c[static_cast<size_t>(i)];
            for (int j = 0; j < n; ++j)
                s += A[static_cast<size_t>(i * n + j)] * y[j] + B[static_cast<size_t>(i * n + j)] * yp[j];
            f[i] = s;
        }
    }
    // The iteration matrix A + cj B applied to x.
    std::vector<double> Apply(const std::vector<double>& x, double cj) const
    {
        std::vector<double> r(static_cast<size_t>(n), 0.0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                r[static_cast<size_t>(i)] += (A[static_cast<size_t>(i * n + j)] + cj * B[static_cast<size_t>(i * n + j)]) *
                                             x[static_cast<size_t>(j)];
        return r;
    }

    int n;
    std::vector<double> A, B, c;
    std::function<void(const double* y, const double* yp, double* f)> custom;
    std::vector<Call> calls;
    zelsolve::SolverSystem host;

private:
    static zelsolve::Problem Host(int n)
    {
        zelsolve::Problem p;
        p.name = "linear-dae";
        p.n = n;
        p.t1 = 1.0;
        p.y0.assign(static_cast<size_t>(n), 0.0);
        p.rhs = [](double, double*, double*, int*) {};
        return p;
    }
    static std::map<ZELSystem*, LinearDae*>& Registry()
    {
        static std::map<ZELSystem*, LinearDae*> r;
        return r;
    }
    static void Res(ZELSystem* s, double, double* y, double* yp, double* delta, int*)
    {
        LinearDae& d = *Registry().at(s);
        d.calls.push_back({std::vector<double>(y, y + d.n), std::vector<double>(yp, yp + d.n), -1});
        d.Eval(y, yp, delta);
    }
    static void JRes(ZELSystem* s, double, double* y, double* yp, double* delta, int j)
    {
        LinearDae& d = *Registry().at(s);
        d.calls.push_back({std::vector<double>(y, y + d.n), std::vector<double>(yp, yp + d.n), j});
        d.Eval(y, yp, delta);
    }
};

// The drivers' parameter blocks for n equations.
struct Blocks {
    explicit Blocks(int n)
    {
        const int p[11] = {n - 1, n - 1, n, n, 2, n - 1, 1, 1, 1, 0, 1};
        for (int i = 0; i < 11; ++i) ipar[i] = p[i];
        rpar[0] = 0.005;
        rpar[1] = 0.05;
    }
    int32_t ipar[30] = {};
    double rpar[4] = {};
};

// Preconditioner work areas of the lengths dspsetup asks for.
struct Areas {
    Areas(int32_t n, Blocks& blk)
    {
        int32_t big = 1 << 30, ierr = -1;
        dspsetup(&n, &big, &big, blk.rpar, blk.ipar, &ierr, &lwp, &liwp);
        EXPECT_EQ(ierr, 0);
        wp.assign(static_cast<size_t>(lwp), 0.0);
        iwp.assign(static_cast<size_t>(liwp), 0);
    }
    int32_t lwp = 0, liwp = 0;
    std::vector<double> wp;
    std::vector<int32_t> iwp;
};

}  // namespace krytest

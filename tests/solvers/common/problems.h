// The test problems of the integrator tests: right-hand sides (with an
// optional dependency pattern for column evaluations), DAE residuals, start
// values, spans and, where one exists, the closed-form solution.  Reference
// solutions of the others are in tests/reference/reference_values.h.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/stop_request.h"
#include "runtime/discontinuity.h"
#include "runtime/zelsystem.h"

namespace zelsolve {

// f(t, y) into yp; flag is the evaluation-flag cell the integrator passed.
using Rhs = std::function<void(double t, double* y, double* yp, int* flag)>;
// G(t, y, y') into delta (a DAE residual).
using Residual = std::function<void(double t, const double* y, const double* yp, double* delta)>;
using Exact = std::function<void(double t, double* y)>;

struct Problem {
    std::string name;
    int n = 0;
    double t0 = 0.0, t1 = 0.0;
    std::vector<double> y0;
    Rhs rhs;                                  // the ODE (every problem has one)
    std::vector<std::vector<int>> dependents; // rows of f that depend on state j; empty: every row
    Residual residual;                        // a DAE form of its own; empty: G = f - y'
    std::vector<double> yp0;                  // consistent y' of the DAE form
    std::vector<int> algebraic;               // 1 for an algebraic unknown of the DAE form
    Exact exact;                              // closed form, when there is one
};

// Rows i - w .. i + w of an n-state banded pattern.
inline std::vector<std::vector<int>> Band(int n, int w) {
    std::vector<std::vector<int>> d(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
        for (int i = j - w; i <= j + w; ++i)
            if (i >= 0 && i < n) d[static_cast<size_t>(j)].push_back(i);
    return d;
}

inline Problem Lambda(double lambda = -1.0) {
    Problem p;
    p.name = "lambda";
    p.n = 1;
    p.t1 = 1.0;
    p.y0 = {1.0};
    p.rhs = [lambda](double, double* y, double* yp, int*) { yp[0] = lambda * y[0]; };
    p.exact = [lambda](double t, double* y) { y[0] = std::exp(lambda * t); };
    return p;
}

inline Problem Oscillator() {
    Problem p;
    p.name = "oscillator";
    p.n = 2;
    p.t1 = 2.0 * M_PI;
    p.y0 = {1.0, 0.0};
    p.rhs = [](double, double* y, double* yp, int*) {
        yp[0] = y[1];
        yp[1] = -y[0];
    };
    p.dependents = {{1}, {0}};
    p.exact = [](double t, double* y) {
        y[0] = std::cos(t);
        y[1] = -std::sin(t);
    };
    return p;
}

// Robertson's chemical kinetics on [0, 40]; the DAE form replaces the third
// equation by the conservation y1 + y2 + y3 = 1.
inline Problem Robertson() {
    Problem p;
    p.name = "robertson";
    p.n = 3;
    p.t1 = 40.0;
    p.y0 = {1.0, 0.0, 0.0};
    p.rhs = [](double, double* y, double* yp, int*) {
        yp[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
        yp[1] = 0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] * y[1];
        yp[2] = 3e7 * y[1] * y[1];
    };
    p.dependents = {{0, 1}, {0, 1, 2}, {0, 1}};
    p.residual = [](double, const double* y, const double* yp, double* d) {
        d[0] = -0.04 * y[0] + 1e4 * y[1] * y[2] - yp[0];
        d[1] = 0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] * y[1] - yp[1];
        d[2] = y[0] + y[1] + y[2] - 1.0;
    };
    p.yp0 = {-0.04, 0.04, 0.0};
    p.algebraic = {0, 0, 1};
    return p;
}

// Van der Pol in the two usual scalings: "vdpol" y2' = ((1 - y1^2) y2 - y1)/eps
// with eps = 1e-6 on [0, 2] from (2, 0); "vdp1000" y2' = mu (1 - y1^2) y2 - y1
// with mu = 1000 on [0, 3000] from (2, 0).
inline Problem VanDerPolEps() {
    Problem p;
    p.name = "vdpol";
    p.n = 2;
    p.t1 = 2.0;
    p.y0 = {2.0, 0.0};
    p.rhs = [](double, double* y, double* yp, int*) {
        yp[0] = y[1];
        yp[1] = ((1.0 - y[0] * y[0]) * y[1] - y[0]) / 1e-6;
    };
    p.dependents = {{1}, {0, 1}};
    return p;
}

inline Problem VanDerPolMu() {
    Problem p = VanDerPolEps();
    p.name = "vdp1000";
    p.t1 = 3000.0;
    p.rhs = [](double, double* y, double* yp, int*) {
        yp[0] = y[1];
        yp[1] = 1000.0 * (1.0 - y[0] * y[0]) * y[1] - y[0];
    };
    return p;
}

// HIRES: eight reactions of plant physiology on [0, 321.8122].
inline Problem Hires() {
    Problem p;
    p.name = "hires";
    p.n = 8;
    p.t1 = 321.8122;
    p.y0 = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0057};
    p.rhs = [](double, double* y, double* f, int*) {
        f[0] = -1.71 * y[0] + 0.43 * y[1] + 8.32 * y[2] + 0.0007;
        f[1] = 1.71 * y[0] - 8.75 * y[1];
        f[2] = -10.03 * y[2] + 0.43 * y[3] + 0.035 * y[4];
        f[3] = 8.32 * y[1] + 1.71 * y[2] - 1.12 * y[3];
        f[4] = -1.745 * y[4] + 0.43 * y[5] + 0.43 * y[6];
        f[5] = -280.0 * y[5] * y[7] + 0.69 * y[3] + 1.71 * y[4] - 0.43 * y[5] + 0.69 * y[6];
        f[6] = 280.0 * y[5] * y[7] - 1.81 * y[6];
        f[7] = -280.0 * y[5] * y[7] + 1.81 * y[6];
    };
    p.dependents = {{0, 1}, {0, 1, 3}, {0, 2, 3}, {2, 3, 5}, {2, 4, 5}, {4, 5, 6, 7}, {4, 5, 6, 7}, {5, 6, 7}};
    return p;
}

// The pendulum of unit length under g = 9.81 in index-1 form: x, y, u, v and
// the multiplier lam with 0 = u^2 + v^2 - g y - lam (x^2 + y^2); the ODE form
// eliminates lam.  From the horizontal position at rest, on [0, 1].
inline Problem Pendulum() {
    constexpr double g = 9.81;
    Problem p;
    p.name = "pendulum";
    p.n = 5;
    p.t1 = 1.0;
    p.y0 = {1.0, 0.0, 0.0, 0.0, 0.0};
    p.rhs = [](double, double* y, double* f, int*) {
        const double lam = (y[2] * y[2] + y[3] * y[3] - g * y[1]) / (y[0] * y[0] + y[1] * y[1]);
        f[0] = y[2];
        f[1] = y[3];
        f[2] = -lam * y[0];
        f[3] = -lam * y[1] - g;
        f[4] = 0.0;   // the multiplier is not a state of the ODE form
    };
    p.residual = [](double, const double* y, const double* yp, double* d) {
        d[0] = y[2] - yp[0];
        d[1] = y[3] - yp[1];
        d[2] = -y[4] * y[0] - yp[2];
        d[3] = -y[4] * y[1] - g - yp[3];
        d[4] = y[2] * y[2] + y[3] * y[3] - g * y[1] - y[4] * (y[0] * y[0] + y[1] * y[1]);
    };
    p.yp0 = {0.0, 0.0, 0.0, -g, 0.0};
    p.algebraic = {0, 0, 0, 0, 1};
    return p;
}

// A ball dropped from 1 m (g = 9.81), bouncing with restitution 0.8 on [0, 2]:
// an evaluation with flag 2 below ground while falling reports a state event
// (disloc_); the accepting evaluation with flag 0 reverses the speed.
inline Problem BouncingBall() {
    constexpr double g = 9.81, e = 0.8;
    Problem p;
    p.name = "ball";
    p.n = 2;
    p.t1 = 2.0;
    p.y0 = {1.0, 0.0};
    p.rhs = [](double, double* y, double* f, int* flag) {
        if (y[0] <= 0.0 && y[1] < 0.0) {
            if (flag && *flag == 2) {
                int32_t changed = 1;
                disloc_(&changed);
            } else if (flag && *flag == 0) {
                ChangeState(GetGlobalSystem(), &y[1], -e * y[1]);
            }
        }
        f[0] = y[1];
        f[1] = -g;
    };
    p.dependents = {{}, {0}};
    p.exact = [](double t, double* y) {
        double h = 1.0, v = 0.0, t0 = 0.0;
        for (int k = 0; k < 1000; ++k) {   // flights until the one that holds t
            const double land = t0 + (v + std::sqrt(v * v + 2.0 * g * h)) / g;
            if (t < land) break;
            v = e * g * (land - t0) - e * v;   // e times the landing speed
            h = 0.0;
            t0 = land;
        }
        const double s = t - t0;
        y[0] = h + v * s - 0.5 * g * s * s;
        y[1] = v - g * s;
    };
    return p;
}

// The heat equation u_t = u_xx on (0, 1), u = 0 at both ends, on n interior
// points (20 unless chosen), from sin(pi x) on [0, 0.1]: tridiagonal.  The
// semi-discrete system keeps the sine as eigenvector, so its solution is
// known exactly.
inline Problem Heat(int n = 20) {
    const double dx = 1.0 / (n + 1);
    Problem p;
    p.name = "heat";
    p.n = n;
    p.t1 = 0.1;
    for (int i = 1; i <= n; ++i) p.y0.push_back(std::sin(M_PI * i * dx));
    p.rhs = [n, dx](double, double* y, double* f, int*) {
        for (int i = 0; i < n; ++i) {
            const double l = i > 0 ? y[i - 1] : 0.0, r = i < n - 1 ? y[i + 1] : 0.0;
            f[i] = (l - 2.0 * y[i] + r) / (dx * dx);
        }
    };
    p.dependents = Band(n, 1);
    p.exact = [n, dx](double t, double* y) {
        const double s = std::sin(M_PI * dx / 2.0);
        const double lambda = -4.0 * s * s / (dx * dx);
        for (int i = 1; i <= n; ++i) y[i - 1] = std::exp(lambda * t) * std::sin(M_PI * i * dx);
    };
    return p;
}

// The 1-D Brusselator with diffusion: 32 grid points, u and v interleaved
// (64 states, bandwidth 2), alpha = 1/50, u = 1 and v = 3 at the ends, from
// u = 1 + sin(2 pi x), v = 3 on [0, 10].
inline Problem Brusselator() {
    constexpr int N = 32;
    constexpr double alpha = 1.0 / 50.0, c = alpha * (N + 1) * (N + 1);
    Problem p;
    p.name = "brusselator";
    p.n = 2 * N;
    p.t1 = 10.0;
    for (int i = 1; i <= N; ++i) {
        p.y0.push_back(1.0 + std::sin(2.0 * M_PI * i / (N + 1)));
        p.y0.push_back(3.0);
    }
    p.rhs = [](double, double* y, double* f, int*) {
        for (int i = 0; i < N; ++i) {
            const double u = y[2 * i], v = y[2 * i + 1];
            const double ul = i > 0 ? y[2 * i - 2] : 1.0, ur = i < N - 1 ? y[2 * i + 2] : 1.0;
            const double vl = i > 0 ? y[2 * i - 1] : 3.0, vr = i < N - 1 ? y[2 * i + 3] : 3.0;
            f[2 * i] = 1.0 + u * u * v - 4.0 * u + c * (ul - 2.0 * u + ur);
            f[2 * i + 1] = 3.0 * u - u * u * v + c * (vl - 2.0 * v + vr);
        }
    };
    p.dependents = Band(2 * N, 2);
    return p;
}

// Every problem of the table, by name.
// y' = 1 in n unknowns from 0 (y = t; its DAE form has y' = 1), asking for a
// stop at its first evaluation past `when` (tests/common/stop_request.h).
inline Problem UnitRatesStoppingAt(int n, double when, std::shared_ptr<zeltest::StopWatch> w) {
    Problem p;
    p.name = "unit-rates";
    p.n = n;
    p.y0.assign(size_t(n), 0.0);
    p.yp0.assign(size_t(n), 1.0);
    p.algebraic.assign(size_t(n), 0);
    p.rhs = [n, when, w](double t, double*, double* f, int*) {
        zeltest::AskForStopPast(*w, when, t, GetGlobalSystem());
        for (int i = 0; i < n; ++i) f[i] = 1.0;
    };
    p.exact = [n](double t, double* y) {
        for (int i = 0; i < n; ++i) y[i] = t;
    };
    return p;
}

inline std::vector<Problem> AllProblems() {
    return {Lambda(), Oscillator(), Robertson(), VanDerPolEps(), VanDerPolMu(), Hires(),
            Pendulum(), BouncingBall(), Heat(), Brusselator()};
}

}  // namespace zelsolve

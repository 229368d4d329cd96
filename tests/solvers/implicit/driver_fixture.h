// The implicit drivers' fixture: a test problem on the solver test system as
// a dynamic run from 0 to its final time, a print interval, DASSL (0) or
// DASKR (1), tolerances 1e-8 and 1e-10, and the whole-run driver.
#pragma once

#include <utility>
#include <vector>

#include "init_fixture.h"
#include "linalg/denselu.h"
#include "runtime/simoptions.h"
#include "solvers/implicit/implicit_driver.h"

namespace zelinit {

// A problem in one differential unknown: y(0) = y0 with the consistent
// y'(0) = yp0, and y' = f(t, y).
inline Problem OneUnknown(const char* name, double y0, double yp0, zelsolve::Rhs rhs) {
    Problem p;
    p.name = name;
    p.n = 1;
    p.y0 = {y0};
    p.yp0 = {yp0};
    p.algebraic = {0};
    p.rhs = std::move(rhs);
    return p;
}

struct ImplicitDriverRun {
    ImplicitDriverRun(Problem p, double tfinal, double print, int solver) : r(std::move(p), 8) {
        SimOptions* o = r.s.sys->simOptions;
        o->startTime = 0.0;
        o->finalTime = tfinal;
        o->printInterval = print;
        o->maxStep = 1e30;
        o->tolerance = 1e-8;
        o->errorType = 0;
        r.s.sys->firstCall = 1;
        r.s.sys->machEps = d1mach();
        setDAEsolver_(solver);
        SetInitPrintIntervalFromSimOpts(r.s.sys);
        rtol.assign(size_t(r.n), 1e-8);
        atol.assign(size_t(r.n), 1e-10);
        iwork.assign(size_t(r.n) + 40, 0);
    }
    // The test system is made as an explicit one, so its deletion leaves the
    // implicit member alone.
    ~ImplicitDriverRun() { FreeImplicitSolverMember(r.s.sys); }
    ImplicitDriverRun(const ImplicitDriverRun&) = delete;
    ImplicitDriverRun& operator=(const ImplicitDriverRun&) = delete;

    int Whole(double tfinal) { return WholeFrom(0.0, tfinal); }
    // A whole run from t0 (a run resumed where a stop ended the last one).
    int WholeFrom(double t0, double tfinal) {
        double* tol[2] = {rtol.data(), atol.data()};
        int liw = int(iwork.size()), lrw = 40 + 9 * r.n + r.n * r.n;
        return DIntegrate(r.s.sys, states, t0, tfinal, 0.0, r.y.data(), r.yp.data(), 1e30, r.n, iwork.data(), d1mach(),
                          tol, eventOutput, &liw, &lrw, 0, 0, 0, 0, r.s.problem.algebraic.data());
    }

    // The step driver, as a master calls it: its start, then one call a
    // target (`stop` is its stop output).
    int Init(double tout) { return InitAt(0.0, tout); }
    // A run that starts at t0.
    int InitAt(double t0, double tout) {
        r.s.sys->simOptions->startTime = t0;
        return DIntegrateInit(r.s.sys, states, t0, tout, 0.0, r.y.data(), r.yp.data(), 1e30, r.n, nullptr, 0.0, nullptr,
                              0, r.n + 40, 40 + 9 * r.n + r.n * r.n, 0, 0, 0, 0, r.s.problem.algebraic.data());
    }
    int Step(double t, double tend, int consistent) {
        return DIntegrateStep(r.s.sys, states, t, tend, 0.0, r.y.data(), r.yp.data(), 1e30, r.n, nullptr, 0.0, nullptr,
                              eventOutput, 0, 0, 0, 0, 0, 0, consistent, r.s.problem.algebraic.data(), &stop);
    }
    // The same relative and absolute tolerance for every unknown, in both
    // drivers (the step-wise one takes the system's own).
    void Tolerances(double relative, double absolute) {
        rtol.assign(size_t(r.n), relative);
        atol.assign(size_t(r.n), absolute);
        for (int i = 0; i < r.n; ++i) {
            r.s.sys->relTol[i] = relative;
            r.s.sys->absTol[i] = absolute;
        }
    }
    // A master's calls from `start` to each of `ends` in turn, the first with
    // a consistent start: the number of calls that succeeded before the
    // first that failed (all of them when none did).
    size_t Calls(double start, const std::vector<double>& ends) {
        for (size_t k = 0; k < ends.size(); ++k) {
            if (Step(start, ends[k], k == 0 ? 1 : 0) != 1) return k;
            start = ends[k];
        }
        return ends.size();
    }

    InitRun r;
    // The states handed to the drivers: a problem in the form y' = f(t, y)
    // has only states (its residual f - y' gives their derivatives, also
    // those of a new branch at a restart); a DAE form of its own has none,
    // its algebraic unknowns marked by their flags.
    int states = r.s.problem.residual ? 0 : r.n;
    int stop = 0;
    int eventOutput = 0;   // extra rows at events and at the ends of calls
    std::vector<double> rtol, atol;
    std::vector<int> iwork;
};

}  // namespace zelinit

// The integrator test fixture: a stand-alone system whose function evaluator,
// column evaluator, residual and column-residual hooks are bound to a test
// problem (problems.h), with counters of full and column evaluations, a
// record of every evaluation (time, flag, inner-stage mark), an output hook
// that records (t, y, flag) and a recording results writer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "common/test_system.h"
#include "runtime/zelsystem.h"
#include "solvers/common/problems.h"

namespace zelsolve {

struct Evaluation {
    double t;
    int flag;    // the flag cell on entry (-1 for a column evaluation)
    int inner;   // what the fixed-step integrator's hook reported (isintermstep_)
};

struct OutputPoint {
    double t;
    std::vector<double> y;
    int flag;
    std::vector<double> yp;   // the model's derivatives as the hook's evaluation left them
};

class SolverSystem {
public:
    explicit SolverSystem(Problem p) : problem(std::move(p)) {
        const int n = problem.n;
        // Everything the runtime prints is captured (common/test_system.h).
        zeltest::ClearText();
        zelInstallFprintf(&zeltest::CapturePrinter);
        // A stand-alone explicit system: variables and the explicit work array
        // (13 values per state) are its own.
        sys = InitGlobalSystem(n, n, n, 0);
        if (!sys) {
            ADD_FAILURE() << "system not created";
            return;
        }
        Registry()[sys] = this;
        sys->funcEval = &FuncEval;
        sys->jFuncEval = &JFuncEval;
        sys->res = &Res;
        sys->jres = &JRes;
        sys->outputHook = &Output;
        sys->resultsWriter = &Write;
        for (int i = 0; i < n; ++i) sys->states[i] = problem.y0[static_cast<size_t>(i)];
        SetGlobalSystem(sys);
        zeltest::ClearText();
    }
    ~SolverSystem() {
        if (!sys) return;
        Registry().erase(sys);
        SetGlobalSystem(sys);
        ZelCallAtEnd(0);
        DeleteGlobalSystem(sys);
        sys = nullptr;
        SetGlobalSystem(nullptr);
        zelInstallFprintf(&std::vfprintf);
    }
    SolverSystem(const SolverSystem&) = delete;
    SolverSystem& operator=(const SolverSystem&) = delete;

    // Evaluations of each kind since the last ResetCounts.
    long Full() const { return full; }
    long Columns() const { return columns; }
    long Residuals() const { return residuals; }
    void ResetCounts() {
        full = columns = residuals = 0;
        evaluations.clear();
    }
    std::vector<double> Y() const { return std::vector<double>(sys->states, sys->states + problem.n); }

    Problem problem;
    ZELSystem* sys = nullptr;
    long full = 0, columns = 0, residuals = 0;
    std::vector<Evaluation> evaluations;
    std::vector<OutputPoint> outputs;   // through the output hook
    // More output points than this (0: no limit) fail the test and ask the
    // run to stop, so that a driver that writes the same point for ever
    // fails instead of hanging.
    size_t outputCap = 0;
    std::vector<double> written;        // through the results writer

private:
    static std::map<ZELSystem*, SolverSystem*>& Registry() {
        static std::map<ZELSystem*, SolverSystem*> r;
        return r;
    }
    static SolverSystem& Of(ZELSystem* s) { return *Registry().at(s); }
    static int Inner(ZELSystem* s) { return s->solverHooks.isIntermStep ? s->solverHooks.isIntermStep(s) : 0; }

    // A full evaluation under the evaluation-flag protocol, as a generated
    // model makes it: the problem reports events through disloc_, distim_,
    // sdistim_ and zelsample_, and the flag cell returns 3, 4, 6 or 8 when a
    // check evaluation (flag 2) found one.
    static void FuncEval(ZELSystem* s, double t, double* y, double* yp, void*, int* flag) {
        SolverSystem& h = Of(s);
        ++h.full;
        h.evaluations.push_back({t, flag ? *flag : -2, Inner(s)});
        SetGlobalSystem(s);
        int32_t *oldFlag = nullptr, *newFlag = nullptr;
        GetFlagAddresses(&oldFlag, &newFlag);
        const int entry = flag ? *flag : 1;
        if (oldFlag && newFlag) *oldFlag = *newFlag = entry;
        SetTimeAtThisStep(t);
        h.problem.rhs(t, y, yp, flag);
        if (flag && entry <= 2 && newFlag && *newFlag > 2) *flag = *newFlag;
        s->firstCall = 0;
    }
    // Writes only the rows that depend on the state (all rows without a
    // pattern); the others keep what the caller put there.
    static void JFuncEval(ZELSystem* s, double t, double* y, double* yp, void*, int j) {
        SolverSystem& h = Of(s);
        ++h.columns;
        h.evaluations.push_back({t, -1, Inner(s)});
        std::vector<double> f(static_cast<size_t>(h.problem.n));
        int flag = 1;
        h.problem.rhs(t, y, f.data(), &flag);
        CopyRows(h.problem, j, f.data(), yp);
    }
    static void Res(ZELSystem* s, double t, double* y, double* yp, double* delta, int* flag) {
        SolverSystem& h = Of(s);
        ++h.residuals;
        Residual(h.problem, t, y, yp, delta, flag);
    }
    static void JRes(ZELSystem* s, double t, double* y, double* yp, double* delta, int j) {
        SolverSystem& h = Of(s);
        ++h.columns;
        std::vector<double> d(static_cast<size_t>(h.problem.n));
        int flag = 1;
        Residual(h.problem, t, y, yp, d.data(), &flag);
        // The pattern belongs to the ODE form; a DAE form of its own writes every row.
        if (h.problem.residual)
            std::copy(d.begin(), d.end(), delta);
        else
            CopyRows(h.problem, j, d.data(), delta);
    }
    // As the runtime's output hook: the time of a row whose evaluation left
    // the flag as it was is the last print time.
    static void Output(ZELSystem* s, double t, double* y, double* yp, int* flag) {
        SolverSystem& h = Of(s);
        const int entry = flag ? *flag : 0;
        if (s->funcEval) s->funcEval(s, t, y, yp, nullptr, flag);
        if (!flag || *flag == entry) s->lastPrintTime = t;
        h.outputs.push_back({t, std::vector<double>(y, y + h.problem.n), flag ? *flag : 0,
                             yp ? std::vector<double>(yp, yp + h.problem.n) : std::vector<double>()});
        if (h.outputCap && h.outputs.size() > h.outputCap && !s->runInterrupt) {
            ADD_FAILURE() << "more than " << h.outputCap << " output points, the last at " << t;
            s->runInterrupt = 1;
        }
    }
    static void Write(ZELSystem* s, double t) { Of(s).written.push_back(t); }

    static void Residual(Problem& p, double t, double* y, double* yp, double* delta, int* flag) {
        if (p.residual) {
            p.residual(t, y, yp, delta);
            return;
        }
        p.rhs(t, y, delta, flag);
        for (int i = 0; i < p.n; ++i) delta[i] -= yp[i];
    }
    static void CopyRows(const Problem& p, int j, const double* from, double* to) {
        if (p.dependents.empty()) {
            for (int i = 0; i < p.n; ++i) to[i] = from[i];
            return;
        }
        for (int i : p.dependents.at(static_cast<size_t>(j))) to[i] = from[i];
    }
};

}  // namespace zelsolve

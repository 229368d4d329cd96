// A small hand-built model for the linear-analysis tests: a stand-alone
// system record whose function evaluator behaves like a generated one (states
// and model inputs copied into the variable array, a perturbation check right
// after the inputs and after every submodel statement while the flag is 5,
// outputs copied out) around a body supplied by the test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "linalg/la_linearize.h"
#include "linalg/la_select.h"
#include "linalg/sparsematrix.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace latest {

// Everything the runtime printed since the fixture's set-up.
inline std::string& errText() { return zeltest::AllText(); }

struct LAModel;
using Body = std::function<void(LAModel&, const double* x, double* f, int* flag)>;

struct LAModel {
    ZELSystem* sys = nullptr;
    int nStates = 0;
    std::vector<double> vars, inputs, outputs;
    std::vector<int> inputVar;    // variable receiving each model input
    std::vector<int> outputVar;   // variable copied to each model output
    Body body;
    int evals = 0;
    std::vector<int> entryFlags;  // the flag each evaluation was called with
    bool raiseFlag = false;       // end every evaluation with the flag at 5

    static LAModel*& current() {
        static LAModel* m = nullptr;
        return m;
    }
    // Every model alive, so that each system's evaluator reaches its own.
    static std::vector<LAModel*>& live() {
        static std::vector<LAModel*> all;
        return all;
    }
    static LAModel& of(ZELSystem* sys) {
        for (LAModel* m : live())
            if (m->sys == sys) return *m;
        return *current();
    }

    // States occupy variables 0 .. nStates-1.
    void create(int n, int nVars, std::vector<int> inVars, std::vector<int> outVars) {
        nStates = n;
        vars.assign(size_t(nVars), 0.0);
        inputVar = std::move(inVars);
        outputVar = std::move(outVars);
        inputs.assign(inputVar.size(), 0.0);
        outputs.assign(outputVar.size(), 0.0);
        ASSERT_EQ(createCommonZelsystem(&sys, n, nVars, n, 0), 0);
        sys->variables = vars.data();
        sys->inputs = inputs.empty() ? nullptr : inputs.data();
        sys->nInputs = int(inputs.size());
        sys->outputs = outputs.empty() ? nullptr : outputs.data();
        sys->nOutputs = int(outputs.size());
        sys->funcEval = &LAModel::evaluate;
        current() = this;
        live().push_back(this);
        SetGlobalSystem(sys);
    }
    void destroy() {
        if (!sys) return;
        sys->variables = nullptr;
        sys->inputs = sys->outputs = nullptr;
        SetGlobalSystem(sys);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
        std::erase(live(), this);
        current() = nullptr;
    }

    double& v(int i) { return vars[size_t(i)]; }
    // The perturbation check a generated model runs after a submodel statement.
    void check(int* flag) {
        if (*flag == 5) LPerturbIfNecessary(sys, flag);
    }

    static void evaluate(ZELSystem* sys, double, double* y, double* yp, void*, int* flag) {
        LAModel& m = of(sys);
        ++m.evals;
        m.entryFlags.push_back(*flag);
        for (int i = 0; i < m.nStates; ++i) sys->variables[i] = y[i];
        for (size_t k = 0; k < m.inputVar.size(); ++k) sys->variables[m.inputVar[k]] = sys->inputs[k];
        m.check(flag);   // a selected model input is perturbed before any submodel reads it
        m.body(m, y, yp, flag);
        for (size_t k = 0; k < m.outputVar.size(); ++k) sys->outputs[k] = sys->variables[m.outputVar[k]];
        if (m.raiseFlag) *flag = 5;
    }

    // Linearises at the system's states and returns the four matrices dense
    // (empty when absent); false when the linearisation failed.
    struct Dense {
        std::vector<double> a, b, c, d;
        bool sparse = false;   // the matrices came sparse
    };
    bool linearize(Dense& out, double t = 0.0) {
        SparseMatrix *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
        const int ok = LDoLinearAnalysisOnDemand(sys, nStates, t, sys->states, &A, &B, &C, &D);
        SparseMatrix* ms[] = {A, B, C, D};
        std::vector<double>* ds[] = {&out.a, &out.b, &out.c, &out.d};
        out.sparse = A && A->isSparse;
        for (int j = 0; j < 4; ++j) {
            ds[j]->clear();
            if (ms[j]) {
                ds[j]->resize(size_t(ms[j]->nRows) * size_t(ms[j]->nCols));
                GetMatAsDense(ms[j], ds[j]->data());
            }
        }
        for (auto* m : ms) FreeSparseMatrix(m);
        return ok == 1;
    }
};

class LATest : public ::testing::Test {
protected:
    void SetUp() override {
        zeltest::ClearText();
        zelInstallFprintf(&zeltest::CapturePrinter);
    }
    void TearDown() override {
        model.destroy();
        zelInstallFprintf(&std::vfprintf);
    }
    LAModel model;
};

// |got - want| within rel of |want|; an exact zero is expected exactly.
inline void expectMatrix(const std::vector<double>& got, const std::vector<double>& want, double rel,
                         const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t k = 0; k < want.size(); ++k) {
        if (want[k] == 0.0) EXPECT_EQ(got[k], 0.0) << what << " element " << k;
        else EXPECT_NEAR(got[k], want[k], rel * std::fabs(want[k])) << what << " element " << k;
    }
}

}  // namespace latest

// A small hand-built implicit model for the tests of the implicit
// linearisation: a stand-alone system record whose residual hook behaves like
// a generated one (states and model inputs copied into the variable array, a
// perturbation check right after the inputs while the flag is 5) around a
// residual body supplied by the test, and the linear DAE G = A y + B u - E y'
// built from given matrices.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "linalg/la_implicit.h"
#include "linalg/la_linearize.h"
#include "linalg/la_state.h"
#include "linalg/sparsematrix.h"
#include "runtime/zelsystem.h"
#include "tests/common/scratch_dir.h"
#include "tests/common/text_file.h"

namespace daetest {

struct DAEModel;
using Residual = std::function<void(DAEModel&, const double* y, const double* yp, double* g, int* flag)>;

struct DAEModel {
    ZELSystem* sys = nullptr;
    int n = 0;
    std::vector<double> vars, inputs, y, yp;
    std::vector<int> inputVar;   // variable receiving each model input
    Residual body;
    int evals = 0;

    static DAEModel*& current() {
        static DAEModel* m = nullptr;
        return m;
    }

    // States occupy variables 0 .. n-1.
    void create(int nStates, int nVars, std::vector<int> inVars = {}) {
        n = nStates;
        vars.assign(size_t(nVars), 0.0);
        inputVar = std::move(inVars);
        inputs.assign(inputVar.size(), 0.0);
        y.assign(size_t(n), 0.0);
        yp.assign(size_t(n), 0.0);
        ASSERT_EQ(createCommonZelsystem(&sys, n, nVars, n, 0), 0);
        sys->variables = vars.data();
        sys->inputs = inputs.empty() ? nullptr : inputs.data();
        sys->nInputs = int(inputs.size());
        sys->res = &DAEModel::residual;
        current() = this;
        SetGlobalSystem(sys);
    }
    void destroy() {
        if (!sys) return;
        sys->variables = nullptr;
        sys->inputs = nullptr;
        SetGlobalSystem(sys);
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
        current() = nullptr;
    }
    double& v(int i) { return vars[size_t(i)]; }
    ALA_STUDY* study() { return LAStudyOf(sys); }
    void check(int* flag) {
        if (*flag == 5) DPerturbIfNecessary(sys, flag);
    }
    // Free (1) or fixed (0) per state, controls and observers by variable.
    void select(std::vector<int> states, std::vector<int> controls, std::vector<int> observers) {
        LASelection& s = study()->selection;
        s.LA_states = std::move(states);
        s.num_fixed = 0;
        for (int f : s.LA_states) s.num_fixed += f ? 0 : 1;
        s.LA_control = std::move(controls);
        s.num_control = int(s.LA_control.size());
        s.LA_observer = std::move(observers);
        s.num_observer = int(s.LA_observer.size());
    }

    static void residual(ZELSystem* sys, double, double* y, double* yp, double* g, int* flag) {
        DAEModel& m = *current();
        ++m.evals;
        for (int i = 0; i < m.n; ++i) sys->variables[i] = y[i];
        for (size_t k = 0; k < m.inputVar.size(); ++k) sys->variables[m.inputVar[k]] = sys->inputs[k];
        m.check(flag);
        m.body(m, y, yp, g, flag);
    }

    // G = A y + B u - E y' with row-major n-by-n E and A and n-by-nu B, u the
    // variables in uVars.
    void linear(std::vector<double> E, std::vector<double> A, std::vector<double> B, std::vector<int> uVars) {
        body = [E, A, B, uVars](DAEModel& m, const double* y, const double* yp, double* g, int*) {
            const size_t n = size_t(m.n), nu = uVars.size();
            for (size_t i = 0; i < n; ++i) {
                double s = 0.0;
                for (size_t j = 0; j < n; ++j) s += A[i * n + j] * y[j] - E[i * n + j] * yp[j];
                for (size_t k = 0; k < nu; ++k) s += B[i * nu + k] * m.v(uVars[k]);
                g[i] = s;
            }
        };
    }
};

class DAETest : public ::testing::Test {
protected:
    void SetUp() override {
        zeltest::ClearText();
        zelInstallFprintf(&zeltest::CapturePrinter);
    }
    void TearDown() override {
        LAFailAllocationsAfter(-1);
        model.destroy();
        zelInstallFprintf(&std::vfprintf);
    }
    DAEModel model;
};

// A directory of its own for the files of one test, removed with it.
struct TempDir : zeltest::ScratchDir {
    TempDir() : ScratchDir("laimpl") {}
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // The whole content of a file (empty when it cannot be read).
    static std::string Read(const std::string& file) {
        return zeltest::ReadText(file);
    }
};

// A matrix made from row-major values.
inline SparseMatrix* MatrixOf(int rows, int cols, const std::vector<double>& rowMajor, bool sparse) {
    SparseMatrix* m = GetSparseMatrixPtr(cols, rows, sparse ? 1 : 0);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) SetMatValue(m, i, j, rowMajor[size_t(i) * size_t(cols) + size_t(j)]);
    return m;
}

// Row-major values of a matrix (empty for none).
inline std::vector<double> RowsOf(const SparseMatrix* m) {
    std::vector<double> out;
    if (!m) return out;
    for (int i = 0; i < m->nRows; ++i)
        for (int j = 0; j < m->nCols; ++j) out.push_back(GetMatValue(m, i, j));
    return out;
}

inline void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tol,
                       const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], tol) << what << " entry " << k;
}

}  // namespace daetest

// The initialisation tests' fixture: a test problem on the solver test
// system, fresh process-wide initialisation cells, a chosen run type and a
// state-title file naming each state "state <k>".
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "linalg/sparsematrix.h"
#include "runtime/filenames.h"
#include "runtime/runflags.h"
#include "solvers/common/harness.h"
#include "solvers/implicit/init.h"
#include "tests/common/scratch_dir.h"

namespace zelinit {

using zelsolve::Problem;
using zelsolve::SolverSystem;

struct InitRun {
    // runType: 4 stabilising, 8 dynamic (consistent starting values).
    InitRun(Problem p, int runType, bool sparse = false) : s(std::move(p)) {
        *InitGetCells() = InitCells{};
        n = s.problem.n;
        ValidateRuntype(runType);
        if (runType & 4) SetStabilizingRun();
        y = s.problem.y0;
        yp = s.problem.yp0.empty() ? std::vector<double>(size_t(n), 0.0) : s.problem.yp0;
        J = GetSparseMatrixPtr(n, n, sparse ? 1 : 0);
        dir = zeltest::MakeTempDir("zelinit");
        ConstructFileNames(s.sys, (dir + "/m").c_str(), nullptr);
        if (FILE* f = std::fopen((dir + "/m.state").c_str(), "w")) {
            for (int k = 1; k <= n; ++k) std::fprintf(f, "state %d\n", k);
            std::fclose(f);
        }
        zeltest::ClearText();
    }
    ~InitRun() {
        FreeSparseMatrix(J);
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    InitRun(const InitRun&) = delete;
    InitRun& operator=(const InitRun&) = delete;

    SolverSystem s;
    int n = 0;
    std::vector<double> y, yp;
    SparseMatrix* J = nullptr;
    std::string dir;
};

}  // namespace zelinit

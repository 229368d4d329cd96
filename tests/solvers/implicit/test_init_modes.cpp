// Modes, the stabilising matrix and its rank, the rank diagnosis.
#include <gtest/gtest.h>

#include <set>

#include "init_fixture.h"

namespace {

using zelinit::InitRun;
using zelsolve::Problem;

// x1' = -x1, x2' = x1: the value column of x2 is entirely zero.
Problem Unpropagated() {
    Problem p;
    p.name = "unpropagated";
    p.n = 2;
    p.y0 = {1.0, 2.0};
    p.rhs = [](double, double* y, double* f, int*) {
        f[0] = -y[0];
        f[1] = y[0];
    };
    return p;
}

std::set<int> Dependent(const SparseMatrix* a, int rank) {
    std::set<int> s;
    for (int p = rank; p < a->nCols; ++p) s.insert(a->pivots[p]);
    return s;
}

// Dense rank with exact zero tests: a zero column of an otherwise regular
// rest is found dependent and named last; 1e-300 is a nonzero entry.
TEST(InitRank, DenseZeroColumnLastAndTinyEntryCounts) {
    SparseMatrix* a = GetSparseMatrixPtr(3, 3, 0);
    const double m[9] = {1, 0, 4, 0, 0, 0, 2, 3, 5};   // column-major, column 1 zero
    std::copy(m, m + 9, a->dense);
    EXPECT_EQ(MyGetRank(a), 2);
    EXPECT_EQ(a->pivots[2], 1);
    std::copy(m, m + 9, a->dense);
    a->dense[4] = 1e-300;
    EXPECT_EQ(MyGetRank(a), 3);
    FreeSparseMatrix(a);
}

// Two zero leading columns force two column exchanges; the dense and the
// sparse rank agree on rank 2 and on the dependent components {0, 1}.
TEST(InitRank, DenseAndSparseNameTheSameDependents) {
    const double m[4][4] = {{0, 0, 1, 2}, {0, 0, 3, 4}, {0, 0, 5, 7}, {0, 0, 1, 1}};   // rows
    for (int sparse = 0; sparse < 2; ++sparse) {
        SparseMatrix* a = GetSparseMatrixPtr(4, 4, sparse);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (m[i][j] != 0.0) SetMatValue(a, i, j, m[i][j]);
        const int r = MyGetRank(a);
        EXPECT_EQ(r, 2) << sparse;
        EXPECT_EQ(Dependent(a, r), (std::set<int>{0, 1})) << sparse;
        FreeSparseMatrix(a);
    }
}

struct ModeResult {
    std::vector<int> mode;
    std::vector<double> factor;
    double h;
    int jcalc;
};

ModeResult Modes(InitRun& r, int nx, const int* algebraic, double h, int jcalc) {
    ModeResult out{std::vector<int>(size_t(r.n), 0), std::vector<double>(size_t(r.n), 0.0), h, jcalc};
    std::vector<double> work(size_t(r.n));
    ComputeMode(r.s.sys, r.J, r.n, nx, 0.0, r.y.data(), r.yp.data(), nullptr, work.data(), out.mode.data(),
                out.factor.data(), algebraic, &out.h, &out.jcalc);
    return out;
}

// Rank 1 of 2 at 1e30 (no diagonal terms); at 1e27 the zero column gets the
// factor h/2, its diagonal 2e-27, and the rank is full.  The diagnosis names
// state 2 and finds that locking it (its derivative column is regular) helps.
TEST(InitModes, ZeroValueColumnGetsHalfStepAndDiagnosis) {
    InitRun r(Unpropagated(), 4);
    InitGetCells()->DIAGNOSTICS = 1;
    const ModeResult m = Modes(r, 2, nullptr, -1.0, -1);
    EXPECT_EQ(m.mode, (std::vector<int>{0, 0}));
    EXPECT_EQ(m.h, 1e27);
    EXPECT_EQ(m.factor[0], 1e27);
    EXPECT_EQ(m.factor[1], 5e26);
    // 2e-27 against 1 is singular to working precision for the condition
    // estimate: no factorisation is handed over.
    EXPECT_EQ(m.jcalc, -1);
    const std::string err = zeltest::ErrText();
    EXPECT_NE(err.find("\nThere are 2 states. Rank of Jacobian is 1.\n"
                       "Cannot solve due to the following state variable(s):\n state 2\n\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Locking the following state increases the rank of Jacobian: new rank is 2\n state 2\n\n"
                       "Locking the previous state solves the Jacobian ranking problem\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("Locking the following state increases the rank of Jacobian: new rank is 2\n state 1"),
              std::string::npos);
    EXPECT_NE(err.find("Will try to do run anyway!\n"), std::string::npos);
}

// Without diagnostics nothing is printed; with non-propagating locking the
// state takes mode 3 and its derivative column, full rank at 1e30.
TEST(InitModes, NonPropagatingLockingGivesModeThree) {
    {
        InitRun r(Unpropagated(), 4);
        Modes(r, 2, nullptr, -1.0, -1);
        EXPECT_EQ(zeltest::ErrText(), "");
    }
    InitRun r(Unpropagated(), 4);
    InitGetCells()->LOCKNONPROP = 1;
    const ModeResult m = Modes(r, 2, nullptr, -1.0, -1);
    EXPECT_EQ(m.mode, (std::vector<int>{0, 3}));
    EXPECT_EQ(m.h, 1e30);
    EXPECT_EQ(m.jcalc, 0);
}

// Two algebraic unknowns in two identical equations: 1 + 1e-30 rounds to 1,
// the rank stays 1 and the 20 passes end at 1e30 / 1000^20 = 1e-30 with
// jcalc unchanged.
TEST(InitModes, TwentyPassesEndAtOneEMinusThirty) {
    Problem p;
    p.name = "twice";
    p.n = 2;
    p.y0 = {0.5, 0.5};
    p.rhs = [](double, double*, double* f, int*) { f[0] = f[1] = 0.0; };
    p.residual = [](double, const double* y, const double*, double* d) { d[0] = d[1] = y[0] + y[1] - 1.0; };
    p.yp0 = {0.0, 0.0};
    InitRun r(p, 8);
    const int algebraic[2] = {1, 1};
    const ModeResult m = Modes(r, 0, algebraic, -1.0, 7);
    EXPECT_EQ(m.mode, (std::vector<int>{1, 1}));
    EXPECT_NEAR(m.h, 1e-30, 1e-42);
    EXPECT_EQ(m.jcalc, 7);
}

}  // namespace

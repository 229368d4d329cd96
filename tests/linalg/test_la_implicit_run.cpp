// Linear analysis runs of implicit models: the linearisation file and the
// on-demand matrices.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "linalg/la_implicit.h"
#include "runtime/atend.h"
#include "runtime/filenames.h"
#include "test_dae_model.h"

namespace {

using daetest::DAEModel;
using daetest::ExpectNear;
using daetest::RowsOf;
using Values = std::vector<double>;

// `copies` copies of the index-one pair x0' = -x0 + 0.5 x1 + u,
// 0 = 2 x0 - 3 x1 + 0.7 u (states 2c, 2c+1), one more state x' = -x when
// n is odd; the control u (variable n) is computed from the model input, the
// observer o (variable n+1) = x1 + 0.25 u + 0.5 x0' of the first pair.
void IndexOnePairs(DAEModel& m, int n) {
    m.create(n, n + 2, {n});
    m.body = [n](DAEModel& md, const double* y, const double* yp, double* g, int* flag) {
        const double u = md.v(n);
        for (int c = 0; 2 * c + 1 < n; ++c) {
            const int a = 2 * c, b = a + 1;
            g[a] = -y[a] + 0.5 * y[b] + u - yp[a];
            g[b] = 2.0 * y[a] - 3.0 * y[b] + 0.7 * u;
        }
        if (n % 2) g[n - 1] = -y[n - 1] - yp[n - 1];
        md.v(n + 1) = y[1] + 0.25 * u + 0.5 * yp[0];
        md.check(flag);
    };
}

class ImplicitRun : public daetest::DAETest {
protected:
    void SetUp() override {
        DAETest::SetUp();
        ASSERT_FALSE(dir.path.empty());
    }
    std::string read(const std::string& name) { return daetest::TempDir::Read(dir / name); }
    bool exists(const std::string& name) { return std::filesystem::exists(dir / name); }
    void run(double t = 2.0) { DDoLinearAnalysis(model.sys, model.n, t, model.y.data(), model.yp.data()); }
    daetest::TempDir dir;
};

// Written by hand: A = [[-1, 0.5], [-2/3, 1/3]], B = [1, 2/3], C + F A =
// [0, 1] + 0.5 [-1, 0.5], D + F B = 0.25 + 0.5, B1 = [0, 0.7/3], D1 = F B1 = 0.
TEST_F(ImplicitRun, TwoStateFileByteForByte) {
    IndexOnePairs(model, 2);
    ConstructFileNames(model.sys, (dir / "m").c_str(), nullptr);
    model.select({1, 1}, {2}, {3});
    run();
    const std::string want =
        "2 1 1      2.00000000000000e+00\n"
        "    -1.00000000000000e+00      5.00000000000000e-01\n"
        "    -6.66666666666667e-01      3.33333333333333e-01\n"
        "     1.00000000000000e+00\n"
        "     6.66666666666667e-01\n"
        "    -5.00000000000000e-01      1.25000000000000e+00\n"
        "     7.50000000000000e-01\n"
        "Index of nilpotency is 1\n"
        "     0.00000000000000e+00\n"
        "     2.33333333333333e-01\n"
        "     0.00000000000000e+00\n"
        "     0.00000000000000e+00\n"
        "     0.00000000000000e+00\n";
    EXPECT_EQ(read("m.jac0"), want);
    EXPECT_EQ(zeltest::ErrText(), "");
}

TEST_F(ImplicitRun, SelectionsWithoutStatesOrOutputs) {
    IndexOnePairs(model, 2);
    ConstructFileNames(model.sys, (dir / "m").c_str(), nullptr);
    // Every state fixed: the header, D and the index line.
    model.select({0, 0}, {2}, {3});
    run();
    EXPECT_EQ(read("m.jac0"),
              "0 1 1      2.00000000000000e+00\n"
              "     2.50000000000000e-01\n"
              "Index of nilpotency is 0\n");
    // No outputs: A, B, the index, B1 and the states; no D1.
    model.select({1, 1}, {2}, {});
    model.y = {0.0, 0.0};
    run();
    EXPECT_EQ(read("m.jac1"),
              "2 1 0      2.00000000000000e+00\n"
              "    -1.00000000000000e+00      5.00000000000000e-01\n"
              "    -6.66666666666667e-01      3.33333333333333e-01\n"
              "     1.00000000000000e+00\n"
              "     6.66666666666667e-01\n"
              "Index of nilpotency is 1\n"
              "     0.00000000000000e+00\n"
              "     2.33333333333333e-01\n"
              "     0.00000000000000e+00\n"
              "     0.00000000000000e+00\n");
}

TEST_F(ImplicitRun, NumbersRestartWithEachRunAndFailuresUseTheirNumber) {
    IndexOnePairs(model, 2);
    ConstructFileNames(model.sys, (dir / "m").c_str(), nullptr);
    model.select({1, 1}, {2}, {3});
    run();
    run();
    EXPECT_TRUE(exists("m.jac0"));
    EXPECT_TRUE(exists("m.jac1"));
    ZelCallAtEnd(0);
    std::filesystem::remove(dir / "m.jac0");
    run();
    EXPECT_TRUE(exists("m.jac0"));

    // A failed run removes its file but uses its number.
    zeltest::ClearText();
    LAFailAllocationsAfter(0);
    run(1.5);
    LAFailAllocationsAfter(-1);
    EXPECT_EQ(zeltest::ErrText(),
              "\n\nCan't malloc storage for linear analysis array\n\n"
              "Linearization at time 1.500000e+00 unsuccessful\n");
    EXPECT_FALSE(exists("m.jac1"));
    run();
    EXPECT_TRUE(exists("m.jac2"));

    // A file that cannot be opened uses its number too.
    zeltest::ClearText();
    ConstructFileNames(model.sys, (dir / "missing/m").c_str(), nullptr);
    const int evals = model.evals;
    run();
    EXPECT_EQ(zeltest::ErrText(), "\n\nUnable to open file for linear analysis results.\n\n");
    EXPECT_EQ(model.evals, evals);
    ConstructFileNames(model.sys, (dir / "m").c_str(), nullptr);
    run();
    EXPECT_TRUE(exists("m.jac4"));
}

TEST_F(ImplicitRun, OnDemandMatricesDenseAtFiftyAndSparseAtFiftyOne) {
    for (int n : {50, 51}) {
        SCOPED_TRACE(n);
        model.destroy();
        IndexOnePairs(model, n);
        model.select(std::vector<int>(size_t(n), 1), {n}, {n + 1});
        SparseMatrix *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
        zeltest::ClearText();
        ASSERT_EQ(DDoLinearAnalysisOnDemand(model.sys, n, 0.0, model.y.data(), model.yp.data(), &A, &B, &C, &D), 1);
        EXPECT_EQ(zeltest::OutText(), "Index of nilpotency is 1\n");
        EXPECT_EQ(A->isSparse, n > 50 ? 1 : 0);
        for (int c = 0; c < 25; ++c) {
            const int a = 2 * c;
            ExpectNear({GetMatValue(A, a, a), GetMatValue(A, a, a + 1), GetMatValue(A, a + 1, a),
                        GetMatValue(A, a + 1, a + 1), GetMatValue(B, a, 0), GetMatValue(B, a + 1, 0)},
                       {-1, 0.5, -2.0 / 3.0, 1.0 / 3.0, 1, 2.0 / 3.0}, 1e-9, "block");
        }
        if (n == 51) {
            EXPECT_NEAR(GetMatValue(A, 50, 50), -1.0, 1e-9);
        }
        Values c = RowsOf(C);
        Values want(size_t(n), 0.0);
        want[0] = -0.5;
        want[1] = 1.25;
        ExpectNear(c, want, 1e-9, "C");
        ExpectNear(RowsOf(D), {0.75}, 1e-9, "D");
        for (SparseMatrix* m : {A, B, C, D}) FreeSparseMatrix(m);
    }
}

}  // namespace

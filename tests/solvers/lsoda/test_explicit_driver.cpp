// The explicit driver: the residual form of an explicit model (res, Jres).
#include <cmath>
#include <cstring>
#include <vector>

#include "solvers/common/harness.h"
#include "solvers/lsoda/explicit_driver.h"

namespace {

using zelsolve::Problem;
using zelsolve::SolverSystem;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// res with yp = f(t, y) gives 0 in every row, and passes the caller's flag
// cell through to the model.
TEST(ExplicitResidual, ResWithDerivativesGivesZero) {
    SolverSystem s(zelsolve::Hires());
    const int n = s.problem.n;
    std::vector<double> y = {0.3, 0.2, 0.1, 0.4, 0.05, 0.6, 0.01, 0.002}, f(8), delta(8, 99.0);
    int flag = 1;
    s.problem.rhs(1.5, y.data(), f.data(), &flag);
    flag = 1;
    res(s.sys, 1.5, y.data(), f.data(), delta.data(), &flag);
    for (int i = 0; i < n; ++i) EXPECT_EQ(delta[static_cast<size_t>(i)], 0.0) << i;
    EXPECT_EQ(flag, 1);
    ASSERT_FALSE(s.evaluations.empty());
    EXPECT_EQ(s.evaluations.back().flag, 1);
}

// Jres: for every column of HIRES, the rows that depend on the perturbed
// state become f_i(perturbed y) - yp_i (f from the problem's own right-hand
// side), and every other row keeps its entry bits even with a yp of 1e20,
// where adding and subtracting yp would wipe the entry value out.
TEST(ExplicitResidual, JresKeepsIndependentRowsBitForBit) {
    SolverSystem s(zelsolve::Hires());
    const int n = s.problem.n;
    const std::vector<double> y0 = {0.3, 0.2, 0.1, 0.4, 0.05, 0.6, 0.01, 0.002};
    for (int j = 0; j < n; ++j) {
        std::vector<double> y = y0, yp(8), f0(8), f1(8), delta(8);
        for (int i = 0; i < n; ++i) yp[static_cast<size_t>(i)] = (i % 2 ? 1e20 : -3.25) + i;
        int flag = 1;
        s.problem.rhs(0.0, y.data(), f0.data(), &flag);
        for (int i = 0; i < n; ++i) delta[static_cast<size_t>(i)] = f0[static_cast<size_t>(i)] - yp[static_cast<size_t>(i)] + 1e-7 * i;
        const std::vector<double> entry = delta;
        y[static_cast<size_t>(j)] += 1e-3;
        s.problem.rhs(0.0, y.data(), f1.data(), &flag);
        Jres(s.sys, 0.0, y.data(), yp.data(), delta.data(), j);
        std::vector<int> dependent(8, 0);
        for (int i : s.problem.dependents[static_cast<size_t>(j)]) dependent[static_cast<size_t>(i)] = 1;
        for (int i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(i);
            if (dependent[k])
                EXPECT_EQ(delta[k], f1[k] - yp[k]) << "column " << j << " row " << i;
            else
                EXPECT_TRUE(SameBits(delta[k], entry[k])) << "column " << j << " row " << i;
        }
    }
}

}  // namespace

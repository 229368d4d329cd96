// DASKR's consistent initial conditions and constraints.
#include <cmath>

#include "common/test_system.h"
#include "reference/reference_values.h"
#include "solvers/daskr/daskr_run.h"

namespace {

using zeldaskr::DaskrRun;

// IWORK(41..) holds the constraint codes (when given), then the ID array.
void SetId(DaskrRun& r, std::vector<int> id, std::vector<int> codes = {}) {
    size_t at = 40;
    for (int c : codes) r.iwork[at++] = c;
    for (int v : id) r.iwork[at++] = v;
}

void WrongStart(DaskrRun& r, int printLevel = 0) {
    r.y = {1.0, 0.0, 0.5};
    r.yp = {0.0, 0.0, 0.0};
    r.info[10] = 1;
    r.info[17] = printLevel;
    SetId(r, {1, 1, -1});
}

TEST(DaskrInitialConditions, RobertsonAlgebraicComponentAndDerivatives) {
    DaskrRun r(zelsolve::Robertson());
    WrongStart(r);
    r.info[13] = 1;   // stop after the calculation
    r.Call(40.0);
    ASSERT_EQ(r.idid, 4);
    EXPECT_EQ(r.t, 0.0);
    // Hand values: y3 = 1 - y1 - y2 = 0, y1' = -0.04 y1, y2' = 0.04 y1.
    EXPECT_NEAR(r.y[2], 0.0, 1e-10);
    EXPECT_NEAR(r.yp[0], -0.04, 1e-10);
    EXPECT_NEAR(r.yp[1], 0.04, 1e-10);
    EXPECT_EQ(r.y[0], 1.0);   // differential components are kept

    // Then the integration from the computed start matches the reference.
    DaskrRun go(zelsolve::Robertson());
    WrongStart(go);
    ASSERT_TRUE(go.RunTo(40.0));
    const auto& ref = zelsolve::References()[2];
    ASSERT_EQ(std::string(ref.name), "robertson");
    for (int i = 0; i < 3; ++i) {
        const double yr = ref.points.back().y[static_cast<size_t>(i)];
        EXPECT_NEAR(go.y[static_cast<size_t>(i)], yr, 1e-4 * std::fabs(yr) + 1e-9);
    }
}

TEST(DaskrInitialConditions, ConsistentStartCostsOneResidualMatrixAndSolvePerPass) {
    DaskrRun r(zelsolve::Robertson());
    r.info[10] = 1;
    r.info[13] = 1;
    SetId(r, {1, 1, -1});
    r.Call(40.0);
    ASSERT_EQ(r.idid, 4);
    EXPECT_EQ(r.Matrices(), 2);          // one per pass, two passes
    EXPECT_EQ(r.IW(19), 0);              // no Newton iteration, no line search
    EXPECT_EQ(r.Residuals(), 2 * (1 + 3));   // the residual and 3 columns, per pass
}

// Option 2 computes Y from the given Y' (here a steady state): G1 = y1' + y1 - 1,
// G2 = y2 - 2 y1 with Y' = 0 gives Y = (1, 2).
zelsolve::Problem Steady(bool solvable) {
    // Without a solution: y1^2 + 1 = 0.
    return zeldaskr::TwoUnknowns("steady", {0.3, 0.7}, {0.0, 0.0},
                                 [solvable](double, const double* y, const double* yp, double* d) {
                                     d[0] = yp[0] + (solvable ? y[0] - 1.0 : y[0] * y[0] + 1.0);
                                     d[1] = y[1] - 2.0 * y[0];
                                 });
}

TEST(DaskrInitialConditions, OptionTwoSolvesForYAndNeverCutsH) {
    DaskrRun r(Steady(true));
    r.info[10] = 2;
    r.info[13] = 1;
    r.Call(1.0);
    ASSERT_EQ(r.idid, 4);
    // Converged to the Newton test EPCONI = 0.01 * 0.33 in weighted norm.
    EXPECT_NEAR(r.y[0], 1.0, 1e-7);
    EXPECT_NEAR(r.y[1], 2.0, 2e-7);
    EXPECT_EQ(r.yp[0], 0.0);

    DaskrRun bad(Steady(false));
    bad.info[10] = 2;
    zeltest::ClearText();
    bad.Call(1.0);
    EXPECT_EQ(bad.idid, -12);
    EXPECT_EQ(bad.ConvergenceFailures(), 1);   // the first failure ends it
    EXPECT_NE(zeltest::ErrText().find("\n\nError detected in DASKR\n\nFailed to get initial derivative vector\n"
                                      "and hence could not get started.\n\n"),
              std::string::npos);
    EXPECT_EQ(bad.info[0], -1);
}

// G1 = y1' + y1, G2 = 4 - 1/y2: from y2 = 1 the full Newton step lands on
// y2 = -2; the constraint y2 > 0 shrinks it (0.6 per violation) to a point
// from which the iteration reaches y2 = 0.25.
zelsolve::Problem Reciprocal() {
    return zeldaskr::TwoUnknowns("reciprocal", {1.0, 1.0}, {-1.0, 0.0}, [](double, const double* y, const double* yp,
                                                                          double* d) {
        d[0] = yp[0] + y[0];
        d[1] = 4.0 - 1.0 / y[1];
    });
}

TEST(DaskrInitialConditions, ConstraintsShrinkTheTrialPoint) {
    DaskrRun r(Reciprocal());
    r.info[9] = 1;
    r.info[10] = 1;
    r.info[13] = 1;
    r.info[17] = 2;
    SetId(r, {1, -1}, {0, 2});
    zeltest::ClearText();
    r.Call(1.0);
    ASSERT_EQ(r.idid, 4);
    EXPECT_NEAR(r.y[1], 0.25, 1e-10);
    const std::string& text = zeltest::ErrText();
    EXPECT_NE(text.find("\n\nConstraint violation In Linesearch algorithm for IC calculation\n\n"
                        "PNRM= "),
              std::string::npos);
    EXPECT_NE(text.find(", Index=2.\n\n"), std::string::npos);
}

TEST(DaskrInitialConditions, ConstraintCodesRefused) {
    struct Case {
        std::vector<int> codes;
        double y2;
        const char* text;
    };
    const Case cases[] = {
        {{0, 3}, 1.0, "\n\nIllegal iwork value with info[10] different from 0.\n\n"},
        {{0, -3}, 1.0, "\n\nIllegal iwork value with info[10] different from 0.\n\n"},
        {{0, 2}, -1.0, "\n\nY[2] and iwork[42] are inconsistent.\n\n"},
        {{1, 2}, 0.25, nullptr},   // consistent and positive: accepted
    };
    for (const Case& c : cases) {
        DaskrRun r(Reciprocal());
        r.y[1] = c.y2;
        r.info[9] = 1;
        SetId(r, {}, c.codes);
        zeltest::ClearText();
        r.Call(1e-3);
        if (c.text) {
            EXPECT_EQ(r.idid, -33);
            EXPECT_EQ(zeltest::ErrText(), c.text);
        } else {
            EXPECT_GT(r.idid, 0);
        }
    }
}

TEST(DaskrInitialConditions, LineSearchTextsByPrintLevel) {
    DaskrRun one(zelsolve::Robertson());
    WrongStart(one, 1);
    one.info[13] = 1;
    zeltest::ClearText();
    one.Call(40.0);
    ASSERT_EQ(one.idid, 4);
    std::string text = zeltest::ErrText();
    EXPECT_NE(text.find("\n\nLeaving Linesearch algorithm \n\nwith FNRM="), std::string::npos);
    EXPECT_EQ(text.find("In Linesearch"), std::string::npos);

    DaskrRun two(zelsolve::Robertson());
    WrongStart(two, 2);
    two.info[13] = 1;
    zeltest::ClearText();
    two.Call(40.0);
    text = zeltest::ErrText();
    for (const char* s : {"\n\nIn Linesearch algorithm for IC calculation\n\nPNRM= ",
                          "\n\nIn Linesearch algorithm for IC calculation\n\nMin. Lambda= ",
                          "\n\nIn Linesearch algorithm for IC calculation\n\nLambda= 1.\n\n",
                          "\n\nIn Linesearch algorithm for IC calculation\n\n||F1||= ", ",\t ||F1new||=",
                          "\n\nLeaving Linesearch algorithm \n\nwith FNRM="})
        EXPECT_NE(text.find(s), std::string::npos) << s;
}

}  // namespace

// Evaluation: error values, discontinuity locking with the would-be switch
// reported, and the handle API with its refusals.
#include <climits>
#include <cmath>

#include "common/case_name.h"
#include "expr_fixture.h"

namespace {

TEST_F(ExprTest, DivisionAndPowerErrorsFailOnlyInPrintingEvaluations) {
    struct Case { const char* text; double x, y, value; const char* message; };
    const Case cases[] = {
        {"1/x", 0, 0, 1e30, "\n\nExpression evaluation error : attempt to divide by zero.\n"},
        {"-1/x", 0, 0, -1e30, "\n\nExpression evaluation error : attempt to divide by zero.\n"},
        {"x/y", 0, 0, -1e30, "\n\nExpression evaluation error : attempt to divide by zero.\n"},
        {"x^y", 0, -1, 1e30, "\n\nExpression evaluation error : unable to raise 0.000000 to power -1.000000\n"},
        {"x^(1/3)", -8, 0, 0, "\n\nExpression evaluation error : unable to raise -8.000000 to power 0.333333\n"},
    };
    for (const Case& c : cases) {
        int h = Parse(c.text, {"x", "y"});
        ASSERT_GE(h, 0) << c.text;
        double v = 0;
        // The printing flag is cleared before the first evaluation, so the empty output checked
        // below comes from the silent path and not from text left by the previous case.
        ClearIsPrinting(sys);
        ClearOutput();
        // With printing off, each error still yields its sentinel but counts as a success. For
        // example, 1/x at 0 returns 1 with 1e30.
        EXPECT_EQ(Eval(h, {c.x, c.y}, &v), 1) << c.text;
        // The sentinel's sign is not simply the sign of the numerator. In the table, 1/x at 0
        // gives +1e30, x/y with both at zero gives -1e30, and x^(1/3) at -8 gives 0 rather than a
        // cube root.
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(Output(), "");
        // The same handle is evaluated again with printing on. The value must match the silent
        // pass, so only the return code and the printed text differ.
        SetIsPrinting(sys);
        EXPECT_EQ(Eval(h, {c.x, c.y}, &v), 0) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        // The dump is built from the case's own values, which in this table are 0 or -8 for x and
        // 0 or -1 for y. A row with other values needs this line extended.
        std::string dump = std::string("Expression variables values :\nx = ") +
                           (c.x == 0 ? "0.000000" : "-8.000000") + "\ny = " + (c.y == 0 ? "0.000000" : "-1.000000") + "\n";
        EXPECT_EQ(Output(), c.message + dump) << c.text;
    }
    // quiet level 2: the failure stays, the messages go
    int two = 2;
    // The printing flag set in the last loop pass is still on here. A return of 0 with empty
    // output therefore shows that level 2 drops the messages but keeps the failure.
    expsetquieteval_(&two);
    int h = Parse("1/x", {"x"});
    double v = 0;
    ClearOutput();
    EXPECT_EQ(Eval(h, {0}, &v), 0);
    EXPECT_EQ(Output(), "");
    // Zero to the power zero is accepted as 1, so 0^0+2^0 is 2. This is unlike 0^-1 in the table
    // above, which fails.
    EXPECT_EQ(Value(Parse("0^0+2^0", {}), {}), 2);
}

// An expression evaluated freely at one point, then locked at another.
struct LockCase {
    // The free point is evaluated first and fixes the branches; the locked point is evaluated
    // afterwards with those branches kept.
    const char* text;
    std::vector<double> free, locked;
    double freeValue, lockedValue;   // by hand
    // True when the flag-2 evaluation at the locked point should report that a free evaluation
    // would have picked another branch.
    bool reported;
};

class Locking : public ExprTest, public ::testing::WithParamInterface<LockCase> {};

// The order of modes matters: mode 0 evaluates freely and fixes each branch, and modes 1 and 2
// reuse it. For abs(x), the free point -2 takes the negating branch (2), so the locked point 3
// gives -3.
TEST_P(Locking, KeepsTheFreeBranchAndReportsTheSwitch) {
    const LockCase& c = GetParam();
    int h = Parse(c.text, {"x", "y"});
    ASSERT_GE(h, 0) << c.text;
    Mode(0);
    double v = 0;
    Eval(h, c.free, &v);
    EXPECT_DOUBLE_EQ(v, c.freeValue) << c.text;
    // ordinary evaluation (flag 1): kept branch, nothing reported
    Mode(1);
    ClearOutput();
    EXPECT_EQ(Eval(h, c.locked, &v), 1) << c.text << Output();
    EXPECT_DOUBLE_EQ(v, c.lockedValue) << c.text;
    // getnfg_ must read 1 after the flag-1 evaluation for every row, including rows with no
    // discontinuity such as x+y.
    EXPECT_EQ(getnfg_(), 1) << c.text;
    // check evaluation (flag 2): kept branch, switch reported
    Mode(2);
    EXPECT_EQ(Eval(h, c.locked, &v), 1) << c.text << Output();
    EXPECT_DOUBLE_EQ(v, c.lockedValue) << c.text;
    // In check mode the switch shows only through SwitchReported, never as printed text, so the
    // output must stay empty.
    EXPECT_EQ(SwitchReported(), c.reported) << c.text;
    EXPECT_EQ(Output(), "") << c.text;
}

// A case is named by its text.
std::string LockLabel(const LockCase& c) { return zeltest::CaseName(c.text); }

// Rows worked by hand. floor at 1.2 keeps 1, so 2.7 still gives 1 and reports. ceil at 1.2 and at
// 1.7 both give 2, so nothing is reported. Domain functions locked outside their domain still
// return a number: sqrt at -4 gives -2, log at 0 gives -1e30, and acos at -2 gives pi. All of
// these report the switch.
const std::vector<LockCase> kLockCases = {
    LockCase{"abs(x)", {-2, 0}, {3, 0}, 2, -3, true},
    LockCase{"fabs(x)", {2, 0}, {1, 0}, 2, 1, false},
    LockCase{"sign(x,y)", {2, 1}, {2, -1}, 2, 2, true},
    LockCase{"x>1", {0, 0}, {2, 0}, 0, 0, true},
    LockCase{"x>=y", {1, 1}, {0, 1}, 1, 1, true},
    LockCase{"x<y", {1, 2}, {3, 2}, 1, 1, true},
    LockCase{"x<=y", {1, 2}, {1.5, 2}, 1, 1, false},
    LockCase{"x==y", {1, 1}, {1, 2}, 1, 1, true},
    LockCase{"x!=y", {1, 2}, {3, 2}, 1, 1, true},      // kept sign -1, now above
    LockCase{"x!=y", {1, 2}, {0, 2}, 1, 1, false},
    LockCase{"x&&y", {1, 1}, {0, 1}, 1, 1, true},
    LockCase{"x||y", {0, 0}, {0, 1}, 0, 0, true},
    LockCase{"max(x,y)", {1, 2}, {3, 2}, 2, 2, true},
    LockCase{"max(x,y)", {3, 2}, {1, 2}, 3, 1, true},
    LockCase{"min(x,y)", {1, 2}, {3, 2}, 1, 3, true},
    LockCase{"min(x,y)", {2, 2}, {1, 2}, 2, 2, true},   // equal arguments give the second
    LockCase{"floor(x)", {1.2, 0}, {2.7, 0}, 1, 1, true},
    LockCase{"ceil(x)", {1.2, 0}, {1.7, 0}, 2, 2, false},
    LockCase{"round(x)", {1.2, 0}, {1.7, 0}, 1, 1, true},
    LockCase{"mod(x,3)", {7, 0}, {10, 0}, 1, 4, true},   // two periods kept: 10 - 6
    LockCase{"sqrt(x)", {4, 0}, {-4, 0}, 2, -2, true},
    LockCase{"log(x)", {1, 0}, {0, 0}, 0, -1e30, true},
    LockCase{"log10(x)", {10, 0}, {-1, 0}, 1, -1e30, true},
    LockCase{"asin(x)", {0, 0}, {2, 0}, 0, M_PI / 2, true},
    LockCase{"acos(x)", {0, 0}, {-2, 0}, M_PI / 2, M_PI, true},
    LockCase{"acosh(x)", {1, 0}, {0.5, 0}, 0, 0, true},
    LockCase{"atanh(x)", {0, 0}, {1, 0}, 0, 1e30, true},
    LockCase{"atanh(x)", {0, 0}, {-3, 0}, 0, -1e30, true},
    LockCase{"x+y", {1, 2}, {3, 4}, 3, 7, false}};

INSTANTIATE_TEST_SUITE_P(Table, Locking, ::testing::ValuesIn(kLockCases),
                         [](const ::testing::TestParamInfo<LockCase>& info) {
                             // UniqueCaseName receives the whole table and the index because
                             // several rows share a text (two x!=y, max, min and atanh rows each),
                             // and gtest needs distinct names.
                             return zeltest::UniqueCaseName(kLockCases, info.index, LockLabel);
                         });

// Only levels 0 and 2 are run. The returned value is the same at both levels, for example -2 for
// sqrt(-4) and 0 for acos(2); only the printed text changes.
TEST_F(ExprTest, DomainErrorsFailInFreeEvaluations) {
    struct Case { const char* text; double x, value; const char* message; };
    const Case cases[] = {
        {"sqrt(x)", -4, -2, "\n\nExpression evaluation error : unable to compute sqrt(-4.000000)\n"},
        {"log(x)", 0, -1e30, "\n\nExpression evaluation error : unable to compute log(0.000000)\n"},
        {"log10(x)", -1, -1e30, "\n\nExpression evaluation error : unable to compute log10(-1.000000)\n"},
        {"asin(x)", -2, -M_PI / 2, "\n\nExpression evaluation error : unable to compute asin(-2.000000)\n"},
        {"acos(x)", 2, 0, "\n\nExpression evaluation error : unable to compute acos(2.000000)\n"},
        {"acosh(x)", 0, 0, "\n\nExpression evaluation error : unable to compute acosh(0.000000)\n"},
        {"atanh(x)", 1, 1e30, "\n\nExpression evaluation error : unable to compute atanh(1.000000)\n"},
    };
    for (int level = 0; level <= 2; level += 2) {
        expsetquieteval_(&level);
        for (const Case& c : cases) {
            int h = Parse(c.text, {"x"});
            ASSERT_GE(h, 0);
            double v = 0;
            ClearOutput();
            EXPECT_EQ(Eval(h, {c.x}, &v), 0) << c.text;
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
            // At level 0 the message is followed by the header of the variable dump. The variable
            // lines after it are not compared.
            std::string expected = level == 0 ? std::string(c.message) + "Expression variables values :\n" : "";
            EXPECT_EQ(Output().substr(0, expected.size()), expected) << c.text;
            if (level == 2) {
                EXPECT_EQ(Output(), "");
            }
        }
    }
}

// Level 2 also silences the switch report in check mode. In the Locking table the same sqrt(x)
// locked at -4 gives -2 and reports, but here nothing is reported.
TEST_F(ExprTest, QuietLevelTwoMakesNoDomainSwitchReports) {
    int two = 2;
    expsetquieteval_(&two);
    int h = Parse("sqrt(x)", {"x"});
    EXPECT_EQ(Value(h, {4}), 2);
    Mode(2);
    EXPECT_EQ(Value(h, {-4}), -2);
    EXPECT_FALSE(SwitchReported());
}

TEST_F(ExprTest, HandlingOffFreesEveryNodeButTheDomainFunctions) {
    int h = Parse("abs(x)+sqrt(y)", {"x", "y"});
    int off = 0;
    // exphandledisc_ with 0 turns off branch locking for the tree. abs then chooses its branch at
    // each point, while sqrt keeps the side fixed at y=4.
    ASSERT_EQ(exphandledisc_(&h, &off), 1);
    // Worked: |-2| + sqrt(4) = 4.
    EXPECT_EQ(Value(h, {-2, 4}), 4);
    Mode(2);
    EXPECT_EQ(Value(h, {3, 4}), 5);   // abs chooses afresh
    EXPECT_FALSE(SwitchReported());
    // 3 + (-2) = 1: the negative argument gives the mirrored root, and a report.
    EXPECT_EQ(Value(h, {3, -4}), 1);  // sqrt keeps its side and reports
    EXPECT_TRUE(SwitchReported());
}

// No mode-0 evaluation comes first, so the first locked evaluation at x=-2 fixes the branches
// itself. Those are 0 for x>1, -x for abs, and the second argument for max, which gives 0 + 2 + 0
// = 2. At x=2 the same branches give 0 - 2 + 0 = -2.
TEST_F(ExprTest, LockedBeforeAnyFreeEvaluationTakesTheCurrentBranch) {
    int h = Parse("(x>1)+abs(x)+max(x,0)", {"x"});
    Mode(2);
    EXPECT_EQ(Value(h, {-2}), 2);
    EXPECT_FALSE(SwitchReported());
    EXPECT_EQ(Value(h, {2}), -2);     // kept: 0, -x, the second argument 0
    EXPECT_TRUE(SwitchReported());
}

// Out-of-range results fail and are clamped to INT_MAX or -INT_MAX, and NaN becomes 0. The value
// 2147483646.5 floors to 2147483646, one below INT_MAX, so it is accepted.
TEST_F(ExprTest, RoundingOutsideTheIntegerRangeIsClampedAndFails) {
    int h = Parse("floor(x)", {"x"});
    double v = 0;
    EXPECT_EQ(Eval(h, {1e10}, &v), 0);
    EXPECT_EQ(v, INT_MAX);
    // find is used rather than equality because the message is checked only for the text it
    // contains.
    EXPECT_NE(Output().find("floor(10000000000.000000) is outside the integer range"), std::string::npos);
    EXPECT_EQ(Eval(h, {-1e300}, &v), 0);
    EXPECT_EQ(v, -INT_MAX);
    EXPECT_EQ(Eval(h, {NAN}, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(Value(h, {2147483646.5}), 2147483646);
}

TEST_F(ExprTest, ModuloAndSmoothFunctions) {
    int h = Parse("mod(x,y)", {"x", "y"});
    EXPECT_EQ(Value(h, {7, 3}), 1);
    // The result takes the sign of the modulo, not of the dividend: -1 mod 3 gives 2, where C's
    // fmod would give -1.
    EXPECT_EQ(Value(h, {-1, 3}), 2);
    EXPECT_EQ(Value(h, {1e15 + 1, 1}), 0);   // a jump of 1e15 periods does not step one by one
    double v = 0;
    SetIsPrinting(sys);
    ClearOutput();
    // A zero modulo fails and returns x unchanged (7). An infinite x also fails, and yields NaN.
    EXPECT_EQ(Eval(h, {7, 0}, &v), 0);
    EXPECT_EQ(v, 7);
    // rfind with position 0 checks only that the output begins with the message; the variable dump
    // after it is not compared.
    EXPECT_EQ(Output().rfind("\n\nExpression evaluation error : too small or negative modulo 0.000000\n", 0), 0u);
    EXPECT_EQ(Eval(h, {INFINITY, 2}, &v), 0);
    EXPECT_TRUE(std::isnan(v));
    ClearIsPrinting(sys);
    // smooth limits with w = (|b|+1)*1e-6 and sabs, by hand
    EXPECT_EQ(Value(Parse("smin(x,y)", {"x", "y"}), {1, 2}), 1);
    EXPECT_EQ(Value(Parse("smax(x,y)", {"x", "y"}), {1, 2}), 2);
    // Here 0.0025 is x squared and 0.2 is twice y, giving 0.0125 + 0.05 = 0.0625.
    EXPECT_DOUBLE_EQ(Value(Parse("sabs(x,y)", {"x", "y"}), {0.05, 0.1}), 0.0025 / 0.2 + 0.05);
    EXPECT_DOUBLE_EQ(Value(Parse("lsqrta(x,y)", {"x", "y"}), {0.05, 0.25}), 0.1);
}

TEST_F(ExprTest, InvalidHandlesAreRefusedWithTheirMessages) {
    int h = Parse("x*y", {"x", "y"});
    int freed = Parse("x", {"x"});
    ASSERT_EQ(expfree_(&freed), 1);
    double v[2] = {1, 2}, r = 0;
    const char* tail = "No binary tree created with this index\n";
    // freed is 1, the slot just released, and 2 is one past the highest handle created. Each entry
    // point prints the same two-line refusal with its own name.
    for (int bad : {-1, 2, freed}) {
        ClearOutput();
        EXPECT_EQ(expeval_(&bad, v, &r), 0);
        EXPECT_EQ(Output(), "Call to expeval with invalid index " + std::to_string(bad) + "\n" + tail);
        ClearOutput();
        int k = 1;
        EXPECT_EQ(expevald_(&bad, &k, v, &r), 0);
        EXPECT_EQ(Output(), "Call to expevald with invalid index " + std::to_string(bad) + "\n" + tail);
        ClearOutput();
        int kk[2] = {1, 1};
        EXPECT_EQ(expevald2_(&bad, kk, v, &r), 0);
        EXPECT_EQ(Output(), "Call to expevald2 with invalid index " + std::to_string(bad) + "\n" + tail);
        ClearOutput();
        EXPECT_EQ(expfree_(&bad), 0);
        EXPECT_EQ(Output(), "Call to expfree with invalid index " + std::to_string(bad) + "\n" + tail);
        ClearOutput();
        int on = 1;
        EXPECT_EQ(exphandledisc_(&bad, &on), 0);
        EXPECT_EQ(Output(), "Call to exphandledisc with invalid index " + std::to_string(bad) + "\n" + tail);
        ClearOutput();
        int e[2] = {1, 1}, out = 0;
        EXPECT_EQ(EvaluateUnitPowers(bad, e, &out), 0);
        EXPECT_EQ(Output(), "Call to EvaluateUnitPowers with invalid index " + std::to_string(bad) + "\n" + tail);
    }
    ClearOutput();
    int k = 3;
    // With two variables, derivation index 3 is out of range and is refused with a one-line
    // message.
    EXPECT_EQ(expevald_(&h, &k, v, &r), 0);
    EXPECT_EQ(Output(), "Call to expevald with invalid derivation index 3\n");
    ClearOutput();
    int kk[2] = {0, 1};
    // Any index of 0 is enough to refuse the pair, even though the second index is 1.
    EXPECT_EQ(expevald2_(&h, kk, v, &r), 0);
    EXPECT_EQ(Output(), "Call to expevald2 with invalid derivation indexes (0 and 1)\n");
    ClearOutput();
    int flag = 2;
    EXPECT_EQ(exphandledisc_(&h, &flag), 0);
    EXPECT_EQ(Output(), "Call to exphandledisc with invalid argument\nhandle_disc flag must be 1 or 0 and is 2.\n");
    ClearOutput();
    int level = 3;
    // A level outside [0,2] is refused and the level read back stays 0; level 1 is then accepted
    // and read back.
    EXPECT_EQ(expsetquieteval_(&level), 0);
    EXPECT_EQ(Output(), "Call to expsetquieteval requires flag value in range [0,2].\n");
    EXPECT_EQ(expgetquieteval_(), 0);
    level = 1;
    EXPECT_EQ(expsetquieteval_(&level), 1);
    EXPECT_EQ(expgetquieteval_(), 1);
    // Null pointers are refused with 0; their output is not checked.
    EXPECT_EQ(expeval_(&h, v, nullptr), 0);    // no place for the result
    EXPECT_EQ(expeval_(&h, nullptr, &r), 0);   // no values for its variables
    EXPECT_EQ(expeval_(nullptr, v, &r), 0);
}

TEST_F(ExprTest, FatalEvaluationErrorsReachTheRecoveryPoint) {
    double v[1] = {1};
    ClearOutput();
    // An invalid index here does not return; the run ends through the fatal path. That path prints
    // the refusal plus a terminating line and leaves exitStatus at 1.
    EXPECT_EQ(zeltest::FatalStatus([&] { EvaluateExpression(7, v); }), 1);
    EXPECT_EQ(Output(), "Call to EvaluateExpression with invalid index 7\n"
                        "No binary tree created with this index\nTerminating Program\n");
    EXPECT_EQ(sys->exitStatus, 1);

    // a node kind that cannot be evaluated stops the run
    int h = Parse("x+1", {"x"});
    // The root's kind is overwritten with one the evaluator refuses, and restored at the end. The
    // restored tree then evaluates to 1+1 = 2, showing the fatal path left it usable.
    GetForest()->entries[h].root->kind = EXPR_NOT;
    ClearOutput();
    EXPECT_EQ(zeltest::FatalStatus([&] { EvaluateExpression(h, v); }), 1);
    EXPECT_EQ(Output(), "\nEvaluateTree : tree type 20 not defined.\nTerminating program.\n");
    GetForest()->entries[h].root->kind = EXPR_PLUS;
    EXPECT_EQ(EvaluateExpression(h, v), 2);
}

TEST_F(ExprTest, UnitPowersInIntegerArithmetic) {
    // Each exponent array holds the power of kg, m and s in that order, and the result is the
    // tree's total power of that unit. Worked: for time, s^2 in the denominator gives -2.
    int h = Parse("kg*m/s^2", {"kg", "m", "s"});
    int out = 0;
    const int mass[3] = {1, 0, 0}, length[3] = {0, 1, 0}, time[3] = {0, 0, 1};
    ASSERT_EQ(EvaluateUnitPowers(h, mass, &out), 1);
    EXPECT_EQ(out, 1);
    ASSERT_EQ(EvaluateUnitPowers(h, length, &out), 1);
    EXPECT_EQ(out, 1);
    ASSERT_EQ(EvaluateUnitPowers(h, time, &out), 1);
    EXPECT_EQ(out, -2);
    // (m/s)^2 gives -1 times 2 = -2 for time.
    h = Parse("(m/s)^2", {"kg", "m", "s"});
    ASSERT_EQ(EvaluateUnitPowers(h, time, &out), 1);
    EXPECT_EQ(out, -2);
    h = Parse("m+s", {"kg", "m", "s"});
    ClearOutput();
    // A sum of units is refused. Its message ends without a newline and is compared exactly.
    EXPECT_EQ(EvaluateUnitPowers(h, time, &out), 0);
    EXPECT_EQ(Output(), "\nLocalEvaluateUnitPowers : tree type 6 not defined.");
}

}  // namespace

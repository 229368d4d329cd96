// Simplification identities, constant folding with its quiet levels, and
// first and second symbolic derivatives of every operator and function.
#include <cmath>

#include "common/case_name.h"
#include "expr_fixture.h"

namespace {

const BinaryTree* Root(int h) { return GetForest()->entries[h].root; }

TEST_F(ExprTest, IdentitiesReduceTheTree) {
    struct Case { const char* text; int32_t kind; double value; };
    const Case cases[] = {
        {"x*1", EXPR_VARIABLE, 0}, {"1*x", EXPR_VARIABLE, 0}, {"x+0", EXPR_VARIABLE, 0},
        {"0+x", EXPR_VARIABLE, 0}, {"x-0", EXPR_VARIABLE, 0}, {"x^1", EXPR_VARIABLE, 0},
        {"x/1", EXPR_VARIABLE, 0}, {"max(x*1)", EXPR_VARIABLE, 0}, {"min((x))", EXPR_VARIABLE, 0},
        {"0*x", EXPR_CONSTANT, 0}, {"x*0", EXPR_CONSTANT, 0}, {"0/x", EXPR_CONSTANT, 0},
        {"x/x", EXPR_CONSTANT, 1}, {"(x+y)/(y+x)", EXPR_CONSTANT, 1}, {"x-x", EXPR_CONSTANT, 0},
        {"max(x,y)-max(y,x)", EXPR_CONSTANT, 0}, {"(x*y)/(y*x)", EXPR_CONSTANT, 1},
        {"x+x", EXPR_PLUS, 0}, {"x-y", EXPR_MINUS, 0}, {"x/y", EXPR_DIVIDE, 0},
        {"smin(1,2)", EXPR_FUNCTION, 0}, {"x>x", EXPR_GT, 0},
    };
    for (const Case& c : cases) {
        int h = Parse(c.text, {"x", "y"});
        ASSERT_GE(h, 0) << c.text;
        EXPECT_EQ(Root(h)->kind, c.kind) << c.text;
        if (c.kind == EXPR_CONSTANT) {
            EXPECT_EQ(Root(h)->value, c.value) << c.text;
        }
        if (c.kind == EXPR_VARIABLE) {
            EXPECT_EQ(Root(h)->index, 0) << c.text;
        }
    }
    // 2*3+x: the constant 6 plus x
    int h = Parse("2*3+x", {"x"});
    ASSERT_EQ(Root(h)->kind, EXPR_PLUS);
    EXPECT_EQ(Root(h)->left->kind, EXPR_CONSTANT);
    EXPECT_EQ(Root(h)->left->value, 6);
    EXPECT_EQ(Root(h)->right->kind, EXPR_VARIABLE);
}

TEST_F(ExprTest, ConstantsFoldToTheirValues) {
    struct Case { const char* text; double value; };   // values by hand
    const Case cases[] = {
        {"2^10", 1024}, {"7-2*3", 1}, {"3>2", 1}, {"3<=2", 0}, {"2==2", 1}, {"2!=2", 0},
        {"1&&0", 0}, {"0||2", 1}, {"max(1,3,2)", 3}, {"min(4,2,3)", 2}, {"sign(3,-1)", -3},
        {"sign(-3,0)", 3}, {"lsqrta(4,1)", 2}, {"lsqrta(-4,1)", -2}, {"lsqrta(0.2,0.25)", 0.4},
        {"mod(7,3)", 1}, {"mod(-1,3)", 2}, {"mod(5,0)", 5}, {"mod(5,-2)", 5}, {"floor(-1.5)", -2},
        {"ceil(1.2)", 2}, {"round(2.5)", 3}, {"round(-2.5)", -2}, {"abs(-2)", 2}, {"exp(0)", 1},
        {"atan2(1,1)", M_PI / 4}, {"cosh(0)", 1}, {"sqrt(16)", 4}, {"log10(1000)", 3},
        // the model's own global parameters
        {"5/4096/0.0125", 0.09765625}, {"2*5/4096/0.0125", 0.1953125}, {"5/4096", 0.001220703125},
    };
    for (const Case& c : cases) {
        int h = Parse(c.text);
        ASSERT_GE(h, 0) << c.text;
        ASSERT_EQ(Root(h)->kind, EXPR_CONSTANT) << c.text;
        EXPECT_DOUBLE_EQ(Root(h)->value, c.value) << c.text;
    }
}

TEST_F(ExprTest, ModuloOfHugeOrInfiniteConstantsTerminates) {
    int h = Parse("mod(1e300,3)");
    ASSERT_GE(h, 0);
    // 1e300 is an exact integer; its remainder by 3 is exact with fmod
    EXPECT_EQ(Root(h)->value, std::fmod(1e300, 3.0));
    h = Parse("mod(1e308*10,3)");
    ASSERT_GE(h, 0);
    EXPECT_TRUE(std::isnan(Root(h)->value));
}

TEST_F(ExprTest, FoldingFailureRefusedAtLevelZeroKeptAtOneAndTwo) {
    struct Case { const char* text; double value; const char* message; };
    const Case cases[] = {
        {"1/0", 1e30, "Attempt to divide by zero.\n"},
        {"-1/0", -1e30, "Attempt to divide by zero.\n"},
        {"0/0", -1e30, "Attempt to divide by zero.\n"},
        {"sqrt(-4)", 0, "Attempt to compute sqrt(-4.000000).\n"},
        {"log(0)", -1e30, "Attempt to compute log(0.000000).\n"},
        {"log10(-1)", -1e30, "Attempt to compute log10(-1.000000).\n"},
        {"asin(2)", M_PI / 2, "Attempt to compute asin(2.000000).\n"},
        {"acos(-3)", M_PI, "Attempt to compute acos(-3.000000).\n"},
        {"atanh(1)", 1e30, "Attempt to compute atanh(1.000000).\n"},
        {"atanh(-2)", -1e30, "Attempt to compute atanh(-2.000000).\n"},
    };
    for (const Case& c : cases) {
        for (int level = 0; level <= 2; ++level) {
            ASSERT_EQ(expsetquieteval_(&level), 1);
            ClearOutput();
            int h = Parse(c.text);
            if (level == 0) {
                EXPECT_EQ(h, -1) << c.text;
            } else {
                ASSERT_GE(h, 0) << c.text;
                EXPECT_EQ(Root(h)->kind, EXPR_CONSTANT);
                EXPECT_DOUBLE_EQ(Root(h)->value, c.value) << c.text;
            }
            EXPECT_EQ(Output(), level < 2 ? c.message : "") << c.text << " level " << level;
        }
    }
    // a failed fold stops the folding of its ancestors
    int one = 1;
    expsetquieteval_(&one);
    int h = Parse("2*(1/0)");
    ASSERT_GE(h, 0);
    EXPECT_EQ(Root(h)->kind, EXPR_TIMES);
    // acosh below 1 gives NaN without a failure
    int zero = 0;
    expsetquieteval_(&zero);
    h = Parse("acosh(0.5)");
    ASSERT_GE(h, 0);
    EXPECT_TRUE(std::isnan(Root(h)->value));
}

struct DerivCase {
    const char* text;
    std::vector<double> xy;   // values of x and y
    int k;                    // derivation variable (1 = x, 2 = y)
    double d1;                // first derivative along k, by hand
    double d2;                // second derivative along k twice, by hand
    double tol = 1e-12;       // relative tolerance
};

class Derivatives : public ExprTest, public ::testing::WithParamInterface<DerivCase> {};

TEST_P(Derivatives, MatchClosedForms) {
    const DerivCase& c = GetParam();
    int h = Parse(c.text, {"x", "y"});
    ASSERT_GE(h, 0) << c.text;
    std::vector<double> v = c.xy;
    int k = c.k;
    double r = 0;
    ASSERT_EQ(expevald_(&h, &k, v.data(), &r), 1) << c.text << Output();
    EXPECT_NEAR(r, c.d1, c.tol * (1 + std::fabs(c.d1))) << c.text;
    int kk[2] = {k, k};
    ASSERT_EQ(expevald2_(&h, kk, v.data(), &r), 1) << c.text << Output();
    EXPECT_NEAR(r, c.d2, c.tol * (1 + std::fabs(c.d2))) << c.text;
    EXPECT_EQ(Output(), "") << c.text;
}

const double X = 0.3, Y = 0.7;
const double W = (Y + 1) * 1e-6;   // blend width of smin and smax at y = 0.7

// A case is named by its text and the variable it derives along.
std::string DerivLabel(const DerivCase& c) { return zeltest::CaseName(c.text) + (c.k == 1 ? "_dx" : "_dy"); }

const std::vector<DerivCase> kDerivCases = {
    DerivCase{"x^3", {3, 0}, 1, 27, 18},
    DerivCase{"x^y", {2, 3}, 2, 8 * std::log(2.0), 8 * std::log(2.0) * std::log(2.0)},
    DerivCase{"x/y", {X, Y}, 2, -X / (Y * Y), 2 * X / (Y * Y * Y)},
    DerivCase{"x*y+x-y", {X, Y}, 1, Y + 1, 0},
    DerivCase{"sin(x)", {X, Y}, 1, std::cos(X), -std::sin(X)},
    DerivCase{"cos(x)", {X, Y}, 1, -std::sin(X), -std::cos(X)},
    DerivCase{"tan(x)", {X, Y}, 1, 1 / std::pow(std::cos(X), 2),
              2 * std::tan(X) / std::pow(std::cos(X), 2)},
    DerivCase{"asin(x)", {X, Y}, 1, 1 / std::sqrt(1 - X * X), X / std::pow(1 - X * X, 1.5)},
    DerivCase{"acos(x)", {X, Y}, 1, -1 / std::sqrt(1 - X * X), -X / std::pow(1 - X * X, 1.5)},
    DerivCase{"atan(x)", {X, Y}, 1, 1 / (1 + X * X), -2 * X / std::pow(1 + X * X, 2)},
    // d/dx atan2(x,y) = y/(x^2+y^2); d2 = -2xy/(x^2+y^2)^2
    DerivCase{"atan2(x,y)", {X, Y}, 1, Y / (X * X + Y * Y), -2 * X * Y / std::pow(X * X + Y * Y, 2)},
    // d/dy atan2(x,y) = -x/(x^2+y^2); d2 = 2xy/(x^2+y^2)^2
    DerivCase{"atan2(x,y)", {X, Y}, 2, -X / (X * X + Y * Y), 2 * X * Y / std::pow(X * X + Y * Y, 2)},
    // on the axis y = 0 the slopes are y/(x^2+y^2) = 0 and -x/(x^2+y^2) = -2
    DerivCase{"atan2(x,y)", {0.5, 0}, 1, 0, 0},
    DerivCase{"atan2(x,y)", {0.5, 0}, 2, -2, 0},
    DerivCase{"abs(x)", {-X, Y}, 1, -1, 0},
    DerivCase{"fabs(x)", {X, Y}, 1, 1, 0},
    DerivCase{"sqrt(x)", {X, Y}, 1, 0.5 / std::sqrt(X), -0.25 / std::pow(X, 1.5)},
    DerivCase{"exp(2*x)", {X, Y}, 1, 2 * std::exp(2 * X), 4 * std::exp(2 * X)},
    DerivCase{"log(x)", {X, Y}, 1, 1 / X, -1 / (X * X)},
    DerivCase{"log10(x)", {X, Y}, 1, 1 / (X * std::log(10.0)), -1 / (X * X * std::log(10.0))},
    DerivCase{"max(x,y)", {X, Y}, 2, 1, 0},
    DerivCase{"max(x,y)", {X, Y}, 1, 0, 0},
    DerivCase{"max(x,y,2*x)", {0.5, Y}, 1, 2, 0},
    DerivCase{"min(x,y)", {X, Y}, 1, 1, 0},
    DerivCase{"sinh(x)", {X, Y}, 1, std::cosh(X), std::sinh(X)},
    DerivCase{"cosh(x)", {X, Y}, 1, std::sinh(X), std::cosh(X)},
    DerivCase{"tanh(x)", {X, Y}, 1, 1 - std::pow(std::tanh(X), 2),
              -2 * std::tanh(X) * (1 - std::pow(std::tanh(X), 2))},
    DerivCase{"asinh(x)", {X, Y}, 1, 1 / std::sqrt(X * X + 1), -X / std::pow(X * X + 1, 1.5)},
    DerivCase{"acosh(x)", {1.5, Y}, 1, 1 / std::sqrt(1.25), -1.5 / std::pow(1.25, 1.5)},
    DerivCase{"atanh(x)", {X, Y}, 1, 1 / (1 - X * X), 2 * X / std::pow(1 - X * X, 2)},
    // sign(x,y) = |x| sgn(y): at x < 0, y > 0 the slope is -1
    DerivCase{"sign(x,y)", {-X, Y}, 1, -1, 0},
    DerivCase{"sign(x,y)", {X, -Y}, 1, -1, 0},
    DerivCase{"sign(x,y)", {-X, -Y}, 1, 1, 0},
    // lsqrta(x, 0.1): sqrt(x) above, -sqrt(-x) below, x/sqrt(0.1) between
    DerivCase{"lsqrta(x,0.1)", {X, Y}, 1, 0.5 / std::sqrt(X), -0.25 / std::pow(X, 1.5)},
    DerivCase{"lsqrta(x,0.1)", {-X, Y}, 1, 0.5 / std::sqrt(X), 0.25 / std::pow(X, 1.5)},
    DerivCase{"lsqrta(x,0.1)", {0.05, Y}, 1, 1 / std::sqrt(0.1), 0},
    DerivCase{"mod(3*x,2)", {X, Y}, 1, 3, 0},
    DerivCase{"floor(x)+ceil(x)+round(x)", {X, Y}, 1, 0, 0},
    DerivCase{"smin(x,y)", {X, Y}, 1, 1, 0},
    DerivCase{"smax(x,y)", {X, Y}, 1, 0, 0},
    DerivCase{"sabs(x,0.1)", {-X, Y}, 1, -1, 0},
    // inside the band sabs is x^2/(2w) + w/2: slope x/w, curvature 1/w
    DerivCase{"sabs(x,0.1)", {0.05, Y}, 1, 0.5, 10},
    // along w: -x^2/(2w^2) + 1/2 and x^2/w^3
    DerivCase{"sabs(x,y)", {0.05, 0.1}, 2, -0.125 + 0.5, 0.0025 / 0.001},
    // at a = b, inside the blend: slope 1/2, curvature -+1/(2W)
    DerivCase{"smin(x,y)", {Y, Y}, 1, 0.5, -1 / (2 * W), 1e-8},
    DerivCase{"smin(x,y)", {0.9, Y}, 2, 1, 0},
    DerivCase{"smax(x,y)", {X, Y}, 2, 1, 0},
    DerivCase{"smax(x,y)", {Y, Y}, 1, 0.5, 1 / (2 * W), 1e-8},
    DerivCase{"(x>y)+(x==y)+(x&&y)", {X, Y}, 1, 0, 0}};

INSTANTIATE_TEST_SUITE_P(EveryFunction, Derivatives, ::testing::ValuesIn(kDerivCases),
                         [](const ::testing::TestParamInfo<DerivCase>& info) {
                             return zeltest::UniqueCaseName(kDerivCases, info.index, DerivLabel);
                         });

TEST_F(ExprTest, MixedSecondDerivativeSharesOneSlot) {
    int h = Parse("x^y", {"x", "y"});
    double v[2] = {2, 3}, r12 = 0, r21 = 0;
    int k12[2] = {1, 2}, k21[2] = {2, 1};
    ASSERT_EQ(expevald2_(&h, k12, v, &r12), 1);
    const MasterExp& e = GetForest()->entries[h];
    const BinaryTree* slot = e.secondDerivs[1];   // n*i + j - i(i+1)/2 with i=0, j=1
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(expevald2_(&h, k21, v, &r21), 1);
    EXPECT_EQ(e.secondDerivs[1], slot);
    // d2/dxdy x^y = x^(y-1) (1 + y ln x) = 4 (1 + 3 ln 2)
    EXPECT_NEAR(r12, 4 * (1 + 3 * std::log(2.0)), 1e-12);
    EXPECT_EQ(r21, r12);
}

TEST_F(ExprTest, PowerTowerDerivativeIsBuiltOnce) {
    // x^(x^(...^x)) with 40 levels: every exponent's derivative is built once,
    // not twice per level (2^40 subtrees).  At x = 1 every level is 1 and
    // f_n' = f_n (f_{n-1}' ln x + f_{n-1} / x) = 1.
    std::string tower = "x";
    for (int i = 0; i < 40; ++i) tower += "^x";
    int h = Parse(tower, {"x"});
    ASSERT_GE(h, 0) << Output();
    double v[2] = {1, 0}, d = 0;
    int k = 1;
    ASSERT_EQ(expevald_(&h, &k, v, &d), 1) << Output();
    EXPECT_EQ(d, 1);
}

TEST_F(ExprTest, DifferExpressionStoresUnsimplifiedDerivative) {
    char x[] = "x";
    char* names[] = {x};
    int idx[2] = {1, 1};
    int h = DifferExpression("x^3", 1, names, 2, idx);
    ASSERT_GE(h, 0);
    EXPECT_EQ(Value(h, {2}), 12);   // 6x
    EXPECT_EQ(DifferExpression("x^3", 1, names, 0, idx), h + 1);   // order 0: the expression
    EXPECT_EQ(Value(h + 1, {2}), 8);
    int bad[2] = {1, 2};
    ClearOutput();
    EXPECT_EQ(DifferExpression("x^3", 1, names, 2, bad), -1);
    EXPECT_EQ(Output(), "The derivation index 2 is 2 and is out of range [1,1]");
    EXPECT_EQ(Parse("x", {"x"}), h + 2);   // the refused entry was released
}

}  // namespace

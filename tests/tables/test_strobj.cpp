// Expression-or-table objects: the same handle calls over expressions,
// gridded tables (axes matched by name), T1D and T3D families and response
// surfaces; the creation refusals; release and reuse; the older two-input
// objects.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "params/expr_tree.h"
#include "runtime/discontinuity.h"
#include "tables/strobj_api.h"
#include "test_table_fixture.h"

namespace {

using tabtest::TableTest;

// The fixture builds expression-or-table objects and evaluates them through their handles. Make
// stores the names and units in members and passes strinitu_ raw char pointers into those strings,
// so the pointers stay valid after the call.
class StrObj : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        // Runs after the base SetUp, which opens the system that firstCall belongs to. Then
        // disini_ is called with a flag of 0 before every test.
        sys->firstCall = 0;
        int32_t flag = 0;
        disini_(&flag);
    }

    // Creation with the usual options: linear interpolation, linear
    // extrapolation at every end, locking on.
    int32_t Make(const std::string& text, std::vector<std::string> names, int32_t dim = -1, int32_t interp = 2,
                 int32_t flag = 1, std::vector<std::string> units = {}) {
        // The names are moved into the member first and only then are their data pointers
        // collected, so ptrs_ points into storage that outlives this call.
        names_ = std::move(names);
        ptrs_.clear();
        for (auto& s : names_) ptrs_.push_back(s.data());
        units_ = std::move(units);
        unitPtrs_.clear();
        for (auto& s : units_) unitPtrs_.push_back(s.data());
        int32_t n = static_cast<int32_t>(names_.size());
        // Every end gets indicator 1 and slope 0. Sixteen entries exceed the six ends of the
        // largest object made here, which has three axes.
        std::vector<int32_t> ends(16, 1), modes(16, 1);
        std::vector<double> slopes(16, 0.0);
        // dim_ goes by address because strinitu_ writes back the dimension it settles on, for
        // example -1 in and 2 out for a two-axis table.
        dim_ = dim;
        // Empty name or unit lists are passed as null. The tests see handles counting up from 0
        // within each test, and -1 with a message on refusal.
        return strinitu_(text.c_str(), &dim_, ptrs_.empty() ? nullptr : ptrs_.data(), &n, &interp, ends.data(),
                         modes.data(), slopes.data(), &flag, unitPtrs_.empty() ? nullptr : unitPtrs_.data());
    }
    // Each evaluator preloads -999 so that an unwritten result shows up. expectOk is the return
    // code expected: 1 for success, 0 for refusal.
    double Value(int32_t h, std::vector<double> x, int32_t expectOk = 1) {
        double y = -999;
        EXPECT_EQ(streval_(&h, x.data(), &y), expectOk);
        return y;
    }
    double Deriv(int32_t h, int32_t k, std::vector<double> x, int32_t expectOk = 1) {
        double y = -999;
        EXPECT_EQ(strevald_(&h, &k, x.data(), &y), expectOk);
        return y;
    }
    double Deriv2(int32_t h, int32_t k, int32_t l, std::vector<double> x, int32_t expectOk = 1) {
        double y = -999;
        // Both derivative indices travel in one array and are 1-based, as in Deriv.
        int32_t kl[2] = {k, l};
        EXPECT_EQ(strevald2_(&h, kl, x.data(), &y), expectOk);
        return y;
    }

    int32_t dim_ = 0;
    std::vector<std::string> names_, units_;
    std::vector<char*> ptrs_, unitPtrs_;
};

// f(Temp, soc) = 2 Temp + 0.5 soc on Temp {0, 10} x soc {0, 50, 100}, axis 1
// (Temp) varying fastest; bilinear interpolation reproduces it exactly.
const char* kTempSoc =
    "# Table format: 2D\n"
    "# table_unit = V\n# axis1_unit = degC\n# axis2_unit = %\n"
    "# axis1_token = Temp\n# axis2_token = soc\n"
    "2 3\n0 10\n0 50 100\n"
    "0 20\n25 45\n50 70\n";

const char* kNoTokens =
    "# Table format: 2D\n"
    "2 3\n0 10\n0 50 100\n"
    "0 20\n25 45\n50 70\n";

TEST_F(StrObj, ExpressionObjects) {
    const std::string text = "3.21+1.5e-3*soc+9e-6*sinh((soc-55)/4.7)";
    const int32_t h = Make(text, {"soc", "Temp"});
    ASSERT_EQ(h, 0);
    EXPECT_EQ(zelstrtype_(const_cast<int32_t*>(&h)), 0);
    // u is the sinh argument shared by the closed forms below, here (62 - 55) / 4.7.
    const double soc = 62.0, u = (soc - 55) / 4.7;
    // Closed forms of the law and its derivatives along soc.
    EXPECT_DOUBLE_EQ(Value(h, {soc, 25}), 3.21 + 1.5e-3 * soc + 9e-6 * std::sinh(u));
    EXPECT_DOUBLE_EQ(Deriv(h, 1, {soc, 25}), 1.5e-3 + 9e-6 * std::cosh(u) / 4.7);
    // Input 2 (Temp) does not occur in the expression, so its derivative is exactly 0.
    EXPECT_EQ(Deriv(h, 2, {soc, 25}), 0.0);
    // The second derivative along soc is 9e-6 sinh(u) / 4.7², compared with a tolerance because of
    // rounding.
    EXPECT_NEAR(Deriv2(h, 1, 1, {soc, 25}), 9e-6 * std::sinh(u) / (4.7 * 4.7), 1e-15);

    // A flag of 0 switches locking off; 2 is accepted and leaves it on.
    const int32_t h0 = Make("2*x", {"x"}, -1, 2, 0);
    // Handles 1 and 2 follow h = 0. The forest entry at each handle records locking in handleDisc:
    // 0 for flag 0, and 1 for flag 2.
    const int32_t h2 = Make("3*x", {"x"}, -1, 2, 2);
    ASSERT_EQ(h0, 1);
    ASSERT_EQ(h2, 2);
    Forest* forest = GetForest();
    EXPECT_EQ(forest->entries[1].handleDisc, 0);
    EXPECT_EQ(forest->entries[2].handleDisc, 1);
    EXPECT_EQ(Value(h2, {2}), 6.0);

    // An expression takes at most 512 names.
    ClearText();
    // There are 513 names, one past the limit, so the call is refused with -1. After pop_back, 512
    // names are accepted.
    std::vector<std::string> many;
    for (int i = 0; i < 513; ++i) many.push_back("x" + std::to_string(i));
    EXPECT_EQ(Make("x0+1", many), -1);
    EXPECT_EQ(Err(), "\nError in strinit(u): the number of variables in the expression is limited to 512.\n");
    many.pop_back();
    EXPECT_GE(Make("x0+1", many), 0) << Err();

    // The va forms.
    double a = 70, b = 10, y = 0;
    // strevalv_ takes the inputs as separate arguments in the caller's order (soc = 70, Temp = 10)
    // and must agree with streval_ on an array. strevalvd_ adds the 1-based derivative index.
    int32_t hh = h, k = 1;
    ASSERT_EQ(strevalv_(&hh, &a, &b, &y), 1);
    EXPECT_DOUBLE_EQ(y, Value(h, {70, 10}));
    ASSERT_EQ(strevalvd_(&hh, &k, &a, &b, &y), 1);
    EXPECT_DOUBLE_EQ(y, Deriv(h, 1, {70, 10}));
}

TEST_F(StrObj, TextNotAnExpressionOverTheNamesIsTakenAsAFileName) {
    // Temp is not among the names, so the text fails as an expression. Tried as a file it does not
    // exist either, and both messages appear.
    EXPECT_EQ(Make("2*soc+Temp", {"soc"}), -1);
    const std::string err = Err();
    EXPECT_NE(err.find("\nError in strinit(u): unable to open file '2*soc+Temp'.\n"), std::string::npos);
    EXPECT_NE(err.find("\nError in strinit(u): unable to interpret the string '2*soc+Temp' as an expression or a filename.\n"),
              std::string::npos);
    // ptrs_ still holds only "soc" from the refused Make, so the type query gives -1. With both
    // names it gives 0 for the expression and 1 for a table file, matching zelstrtype_'s codes.
    EXPECT_EQ(zelstrtypefromstring_("2*soc+Temp", ptrs_.data(), std::vector<int32_t>{1}.data()), -1);
    // The expression checker tidies the names in place: they must be writable.
    char soc[] = "soc", temp[] = "Temp";
    std::vector<char*> both = {soc, temp};
    int32_t two = 2;
    EXPECT_EQ(zelstrtypefromstring_("2*soc+Temp", both.data(), &two), 0);
    const std::string file = Write("t.data", kTempSoc);
    EXPECT_EQ(zelstrtypefromstring_(file.c_str(), both.data(), &two), 1);
}

TEST_F(StrObj, TableAxesAreMatchedWithTheCallerNames) {
    const std::string file = Write("ocv.data", kTempSoc);
    // Units given in the caller's order (value, soc, Temp) are handed to the
    // reader in the table's order: equal units, so nothing is converted.
    const int32_t h = Make(file, {"soc", "Temp"}, -1, 2, 1, {"V", "%", "degC"});
    ASSERT_EQ(h, 0) << Err();
    EXPECT_EQ(dim_, 2);
    EXPECT_EQ(zelstrtype_(const_cast<int32_t*>(&h)), 1);
    // Caller's order (soc, Temp) = (30, 4): f = 2*4 + 0.5*30.
    EXPECT_DOUBLE_EQ(Value(h, {30, 4}), 23.0);
    EXPECT_DOUBLE_EQ(Deriv(h, 1, {30, 4}), 0.5);
    EXPECT_DOUBLE_EQ(Deriv(h, 2, {30, 4}), 2.0);
    // The data are exactly linear, so the mixed term of the bilinear map is 0.
    EXPECT_EQ(Deriv2(h, 1, 2, {30, 4}), 0.0);
    double soc = 30, temp = 4, y = 0;
    int32_t hh = h, k = 2;
    ASSERT_EQ(strevalv_(&hh, &soc, &temp, &y), 1);
    EXPECT_DOUBLE_EQ(y, 23.0);
    ASSERT_EQ(strevalvd_(&hh, &k, &soc, &temp, &y), 1);
    EXPECT_DOUBLE_EQ(y, 2.0);

    // A third caller input that feeds no axis: zero derivative.
    const int32_t h3 = Make(file, {"I", "Temp", "soc"}, -1, 3);
    // Interpolation 3 (cubic) is used here, hence the tolerances below. "I" matches no token, so
    // its value 99 changes nothing and input 3 is soc.
    ASSERT_EQ(h3, 1) << Err();
    EXPECT_DOUBLE_EQ(Value(h3, {99, 4, 30}), 23.0);
    EXPECT_EQ(Deriv(h3, 1, {99, 4, 30}), 0.0);
    EXPECT_NEAR(Deriv(h3, 3, {99, 4, 30}), 0.5, 1e-12);
    double i = 99;
    hh = h3;
    ASSERT_EQ(strevalv_(&hh, &i, &temp, &soc, &y), 1);
    EXPECT_NEAR(y, 23.0, 1e-12);

    // A header that names one more token (the values) is accepted.
    const std::string extra = Write("extra.data",
                                    "# Table format: 2D\n# axis1_token = Temp\n# axis2_token = soc\n# axis3_token = U\n"
                                    "2 3\n0 10\n0 50 100\n0 20\n25 45\n50 70\n");
    // A third token naming the values is accepted, giving the next handle, 2.
    EXPECT_EQ(Make(extra, {"soc", "Temp"}), 2) << Err();
}

// The cases are token mismatches on a 2x2 table, and each must return -1 with exactly one message.
// A duplicate among the caller's names gives the same message as a duplicate token.
TEST_F(StrObj, TokenRefusals) {
    const struct {
        const char* what;
        std::string tokens;
        std::vector<std::string> names;
        std::string message;
    } cases[] = {
        {"token missing", "# axis1_token = Temp\n", {"soc", "Temp"}, "\nError in strinit(u): token 2 is missing from table.\n"},
        {"token not among the names", "# axis1_token = Temp\n# axis2_token = soc\n", {"soc", "T"},
         "\nError in strinit(u): The token 'Temp' belongs to one list only.\n"},
        {"token twice", "# axis1_token = soc\n# axis2_token = soc\n", {"soc", "Temp"},
         "\nError in strinit(u): The token 'soc' appears twice in the list.\n"},
        {"name twice", "# axis1_token = Temp\n# axis2_token = soc\n", {"soc", "Temp", "soc"},
         "\nError in strinit(u): The token 'soc' appears twice in the list.\n"},
    };
    int i = 0;
    for (const auto& c : cases) {
        ClearText();
        // Numbered file names give each case its own file.
        const std::string file =
            Write("tok" + std::to_string(i++) + ".data", "# Table format: 2D\n" + c.tokens + "2 2\n0 1\n0 1\n1 2 3 4\n");
        EXPECT_EQ(Make(file, c.names), -1) << c.what;
        EXPECT_EQ(Err(), c.message) << c.what;
    }
}

// The table has no tokens, so only counts are checked. Dimensions -1 and -4 both take the table's
// 2, and dimension 2 with three names is accepted.
TEST_F(StrObj, DimensionRules) {
    const std::string file = Write("plain.data", kNoTokens);
    const struct {
        std::vector<std::string> names;
        int32_t dim;
        int32_t expectedDim;  // after a success
        std::string message;  // "" : created
    } cases[] = {
        {{"soc"}, -1, 0, "\nError in strinit(u): table dimension (2) does not correspond to number of tokens (1).\n"},
        // An explicit dimension above the name count would read inputs the
        // caller does not have.
        {{"soc"}, 2, 0, "\nError in strinit(u): table dimension (2) does not correspond to number of tokens (1).\n"},
        {{"a", "b"}, 3, 0, "\nError in strinit(u): table dimension (2) does not correspond to input value (dim=3).\n"},
        {{"a", "b"}, 1, 0, "\nError in strinit(u): table dimension (2) does not correspond to input value (dim=1).\n"},
        {{"a", "b"}, -1, 2, ""},
        {{"a", "b"}, -4, 2, ""},
        {{"a", "b", "c"}, 2, 2, ""},
    };
    for (const auto& c : cases) {
        ClearText();
        const int32_t h = Make(file, c.names, c.dim);
        if (c.message.empty()) {
            ASSERT_GE(h, 0) << c.dim << Err();
            EXPECT_EQ(dim_, c.expectedDim);
            // Without tokens, table axis k takes caller input k: f(a, b) = 2a + 0.5b.
            EXPECT_DOUBLE_EQ(Value(h, {4, 30, 1}), 23.0);
        } else {
            EXPECT_EQ(h, -1);
            EXPECT_EQ(Err(), c.message) << c.dim;
        }
    }
}

TEST_F(StrObj, OptionRefusalsOnTables) {
    const std::string file = Write("opt.data", kNoTokens);
    // On a table the locking flag must be 0 or 1, although an expression accepted 2. Interpolation
    // 4 fails inside the spline builder with three messages.
    EXPECT_EQ(Make(file, {"a", "b"}, -1, 2, 2), -1);
    EXPECT_EQ(Err(), "\nError in strinit(u): discontinuity flag must be in range [0,1].\n");
    ClearText();
    EXPECT_EQ(Make(file, {"a", "b"}, -1, 4), -1);
    EXPECT_EQ(Err(), "\nAllowed values for interpolation type are 1,2 or 3.\n"
                     "\nError in strinit(u): unable to create spline.\n"
                     "\nPlease check data from file '" + file + "'\n");
    // The cubic and the piecewise-constant kinds are built from the same file.
    ClearText();
    const int32_t cubic = Make(file, {"a", "b"}, -1, 3);
    ASSERT_GE(cubic, 0) << Err();
    // Cubic interpolation of exactly linear data still gives 23 to within rounding.
    EXPECT_NEAR(Value(cubic, {4, 30}), 23.0, 1e-12);
    const int32_t constant = Make(file, {"a", "b"}, -1, 1);
    ASSERT_GE(constant, 0) << Err();
    EXPECT_EQ(Value(constant, {4, 30}), 0.0);  // the value at the grid point below (0, 0)
}

// f(x, y) = 1 + x + 0.4 y: curves at y = 0 and y = 5.
const char* kT1D =
    "# Table format: T1D\n"
    "0 2\n0 1\n10 11\n"
    "5 2\n0 3\n10 13\n";
// f(x, y, z) = 1 + x + 0.4 y + 0.1 z: T1D parts at z = 0 and z = 10.
const char* kT3D =
    "# Table format: T3D\n"
    "0 2\n0 2\n0 1\n10 11\n5 2\n0 3\n10 13\n"
    "10 2\n0 2\n0 2\n10 12\n5 2\n0 4\n10 14\n";

TEST_F(StrObj, T1DAndT3DFamilies) {
    // At x = 4 the y = 0 curve gives 5 and the y = 5 curve gives 7, so halfway, at y = 2.5, the
    // value is 6 with slope 0.4 along y.
    const int32_t h1 = Make(Write("f.t1d", kT1D), {"x", "y"});
    ASSERT_EQ(h1, 0) << Err();
    EXPECT_DOUBLE_EQ(Value(h1, {4, 2.5}), 6.0);
    EXPECT_DOUBLE_EQ(Deriv(h1, 1, {4, 2.5}), 1.0);
    EXPECT_DOUBLE_EQ(Deriv(h1, 2, {4, 2.5}), 0.4);
    ClearText();
    // T1D and T3D refuse second derivatives, returning 0 and writing 0 rather than leaving -999.
    // The same happens for an input index with no axis.
    EXPECT_EQ(Deriv2(h1, 1, 1, {4, 2.5}, 0), 0.0);
    EXPECT_EQ(Err(), "Second derivative not implemented for T1D table.\n");
    EXPECT_EQ(Deriv(h1, 3, {4, 2.5}, 0), 0.0);  // no such input

    const int32_t h3 = Make(Write("f.t3d", kT3D), {"x", "y", "z"});
    ASSERT_EQ(h3, 1) << Err();
    // At z = 5 the value lies halfway between the z = 0 part (6) and the z = 10 part (7).
    EXPECT_DOUBLE_EQ(Value(h3, {4, 2.5, 5}), 6.5);
    EXPECT_DOUBLE_EQ(Deriv(h3, 1, {4, 2.5, 5}), 1.0);
    EXPECT_DOUBLE_EQ(Deriv(h3, 2, {4, 2.5, 5}), 0.4);
    EXPECT_DOUBLE_EQ(Deriv(h3, 3, {4, 2.5, 5}), 0.1);
    ClearText();
    EXPECT_EQ(Deriv2(h3, 1, 3, {4, 2.5, 5}, 0), 0.0);
    EXPECT_EQ(Err(), "Second derivative not implemented for T3D table.\n");
}

// This is a second-order surface in two factors. Row 1 holds the constant and the linear
// coefficients; rows 2 and 3 hold the quadratic ones in upper-triangular form.
const char* kRsmOne =
    "Type of RSM: Second Order Response Surface\n"
    "2 factor(s):\nsoc\nTemp\n1 response variable(s):\nV\n"
    "START\n1; 2; 3;\n0; 4; 5;\n0; 0; 6\n";

TEST_F(StrObj, ResponseSurfaceObjects) {
    const int32_t h = Make(Write("one.rsm", kRsmOne), {"soc", "Temp"});
    ASSERT_EQ(h, 0) << Err();
    EXPECT_EQ(dim_, 2);
    EXPECT_EQ(zelstrtype_(const_cast<int32_t*>(&h)), 2);
    // 1 + 2 x1 + 3 x2 + 4 x1^2 + 5 x1 x2 + 6 x2^2 at (2, 3), expanded by hand.
    EXPECT_EQ(Value(h, {2, 3}), 114.0);
    EXPECT_EQ(Deriv(h, 2, {2, 3}), 49.0);
    EXPECT_EQ(Deriv2(h, 2, 2, {2, 3}), 12.0);

    ClearText();
    const std::string two = Write("two.rsm",
                                  "Type of RSM: First Order Mix response Surface\n"
                                  "2 factor(s):\na\nb\n2 response variable(s):\nu\nv\n"
                                  "START\n1;0;0;\n0;1;0;\n0;0;1;\nSTART\n1;0;0;\n0;1;0;\n0;0;1;\n");
    // Two response variables are refused: only one output is allowed.
    EXPECT_EQ(Make(two, {"a", "b"}), -1);
    EXPECT_NE(Err().find("\nError in strinit(u): rsm table contains 2 outputs. Only one output allowed.\n"
                         "\nPlease check data from file '" + two + "'\n"),
              std::string::npos);
    ClearText();
    // An explicit dimension of 3 against a surface with 2 factors is refused.
    EXPECT_EQ(Make(Write("one2.rsm", kRsmOne), {"a", "b"}, 3), -1);
    EXPECT_NE(Err().find("\nError in strinit(u): table dimension does not correspond to input value (3 and 2).\n"),
              std::string::npos);
}

// XY has its own message; 0D and MULTILINES are refused silently; a file with no format line is
// refused as having no determinable format.
TEST_F(StrObj, FormatsThatAreNotHandled) {
    const struct {
        const char* file;
        const char* text;
        std::string message;
    } cases[] = {
        {"t.xy", "# Table format: XY\n1 2\n3 4\n", "\nError in strinit(u): XY table format not handled yet.\n"},
        {"t.0d", "# Table format: 0D\n1\n2\n", ""},
        {"t.ml", "# Table format: MULTILINES\nabc\n", ""},
        {"t.unknown", "1 2\n3 4\n", "\nError in strinit(u): unable to determine table format.\n"},
    };
    for (const auto& c : cases) {
        ClearText();
        EXPECT_EQ(Make(Write(c.file, c.text), {"a", "b"}), -1) << c.file;
        EXPECT_EQ(Err(), c.message) << c.file;
    }
}

TEST_F(StrObj, OlderTwoInputObjects) {
    char tName[] = "T", xName[] = "x", yName[] = "y";
    std::vector<char*> t = {tName};
    // The older family takes a dimension of 1 or 2, and ComputeExpression always takes two inputs;
    // for one input the second is unused. Its handles run 0 to 3 within this test.
    const int32_t e = InterpretExpression("2*T+1", 1, t.data(), 1, 1);
    ASSERT_EQ(e, 0);
    EXPECT_EQ(ComputeExpression(e, 3.0, 0.0), 7.0);

    const std::string oneD = Write("cp.data", "# Table format: 1D\n0 1\n10 21\n");
    // The 1D file holds the pairs (0, 1) and (10, 21), a slope of 2, so 5 gives 11 and 20
    // extrapolates to 41.
    const int32_t l = InterpretExpression(oneD.c_str(), 1, t.data(), 1, 1);
    ASSERT_EQ(l, 1) << Err();
    EXPECT_NE(Out().find("InterpretExpression> read 2 value-pairs from 1D file " + oneD + "\n"), std::string::npos);
    EXPECT_DOUBLE_EQ(ComputeExpression(l, 5.0, 0.0), 11.0);
    EXPECT_DOUBLE_EQ(ComputeExpression(l, 20.0, 0.0), 41.0);  // linear extrapolation (indicator 1)

    std::vector<char*> xy = {xName, yName};
    const std::string twoD = Write("map.data", kNoTokens);
    const int32_t m = InterpretExpression(twoD.c_str(), 2, xy.data(), 1, 1, 1, 1);
    ASSERT_EQ(m, 2) << Err();
    EXPECT_DOUBLE_EQ(ComputeExpression(m, 4.0, 30.0), 23.0);
    const int32_t f = InterpretExpression(Write("g.t1d", kT1D).c_str(), 2, xy.data(), 1, 1, 1, 1);
    ASSERT_EQ(f, 3) << Err();
    EXPECT_DOUBLE_EQ(ComputeExpression(f, 4.0, 2.5), 6.0);

    // The streval family does not take these objects (their spline kinds
    // differ under the same format codes).
    ClearText();
    double x[2] = {4, 30}, y = 0;
    int32_t mm = m;
    // Handle 2 exists in the older family, yet streval_ returns 0 for it.
    EXPECT_EQ(streval_(&mm, x, &y), 0);

    ClearText();
    EXPECT_EQ(InterpretExpression("a+b", 3, xy.data(), 1, 1, 1, 1), -1);
    EXPECT_EQ(Err(), "\nCall to InterpretExpression with invalid dimension 3\nThe dimension is limited to 1 or 2.\n");
    ClearText();
    EXPECT_EQ(InterpretExpression((dir / "none.data").string().c_str(), 2, xy.data(), 1, 1, 1, 1), -1);
    EXPECT_NE(Err().find("unable to interpret the string " + (dir / "none.data").string() +
                         " as an expression or a filename.\n"),
              std::string::npos);

    ClearText();
    // Index 17 was never created, so the run ends fatally with status 1 after three message lines.
    EXPECT_EQ(zeltest::FatalStatus([] { ComputeExpression(17, 0, 0); }), 1);
    EXPECT_EQ(Err(), "Call to ComputeExpression with an invalid index 17\n"
                     "No expression structure or spline has been created with this index\nTerminating program\n");
}

}  // namespace

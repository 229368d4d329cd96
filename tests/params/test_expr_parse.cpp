// Parsing: precedence, associativity, unary rules, numbers, names and every
// refusal with its exact message.
#include <cmath>
#include <string>

#include "common/case_name.h"
#include "expr_fixture.h"

namespace {

struct ValueCase {
    // names are the variables handed to the parser, and values holds their numbers in the same
    // order.
    const char* text;
    std::vector<std::string> names;
    std::vector<double> values;
    double expected;   // computed by hand
};

class ParseValues : public ExprTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ParseValues, EvaluatesAsWritten) {
    const ValueCase& c = GetParam();
    int h = Parse(c.text, c.names);
    ASSERT_GE(h, 0) << c.text << Output();
    EXPECT_DOUBLE_EQ(Value(h, c.values), c.expected) << c.text;
}

// Shared by the rows with three variables. Rows that use fewer pad the unused values with 0.
const std::vector<std::string> ABC = {"a", "b", "c"};

// A case is named by its text.
std::string ValueLabel(const ValueCase& c) { return zeltest::CaseName(c.text); }

// Each row pins one rule. Worked: a+b*c^2 with 1,2,3 is 1 + 2*9 = 19, and !a+b with 1,-1 is
// 0==(1-1) = 1.
const std::vector<ValueCase> kValueCases = {
    // left-associative difference: (10-3)-2, not 10-(3-2)
    ValueCase{"a-b-c", ABC, {10, 3, 2}, 5},
    // right-associative power: 2^(3^2) = 512, not (2^3)^2 = 64
    ValueCase{"a^b^c", ABC, {2, 3, 2}, 512},
    ValueCase{"a**b**c", ABC, {2, 3, 2}, 512},
    // (1<2)==1 is 1; 1<(2==1) would be 0
    ValueCase{"a<b==c", ABC, {1, 2, 1}, 1},
    // 1||(0&&0) is 1; (1||0)&&0 would be 0
    ValueCase{"a||b&&c", ABC, {1, 0, 0}, 1},
    ValueCase{"a/b/c", ABC, {12, 3, 2}, 2},
    ValueCase{"a+b*c^2", ABC, {1, 2, 3}, 19},
    ValueCase{"(a+b)*c", ABC, {1, 2, 3}, 9},
    ValueCase{"a>b+c", ABC, {6, 2, 3}, 1},
    // unary minus binds like a product: -(3^2)
    ValueCase{"-x^2", {"x"}, {3}, -9},
    ValueCase{"-a*b", ABC, {2, 3, 0}, -6},
    ValueCase{"-a+b", ABC, {2, 3, 0}, 1},
    ValueCase{"2^-1", {}, {}, 0.5},
    // 2^(-x/y) = 2^-1, not (2^-x)/y = 0.125
    ValueCase{"2^-x/y", {"x", "y"}, {2, 2}, 0.5},
    ValueCase{"a*-b^2", ABC, {2, 3, 0}, -18},
    ValueCase{"x*(-1e-5)", {"x"}, {2}, -2e-5},
    ValueCase{"-1e-5*x", {"x"}, {2}, -2e-5},
    ValueCase{"+a", ABC, {4, 0, 0}, 4},
    // "!" binds like "==": 0==(a+b)
    ValueCase{"!a+b", ABC, {1, -1, 0}, 1},
    ValueCase{"!a&&b", ABC, {0, 1, 0}, 1},
    ValueCase{"a!=b", ABC, {1, 2, 0}, 1},
    ValueCase{"a>=b", ABC, {2, 2, 0}, 1},
    ValueCase{"a<=b", ABC, {3, 2, 0}, 0},
    // numbers: d and D exponents, a trailing point, a leading point
    ValueCase{"1.5D3", {}, {}, 1500},
    ValueCase{"1.5e3", {}, {}, 1500},
    ValueCase{"2.5d-1", {}, {}, 0.25},
    ValueCase{"5.", {}, {}, 5},
    ValueCase{".5", {}, {}, 0.5},
    ValueCase{"1E+2", {}, {}, 100},
    ValueCase{"1e-400", {}, {}, 0},   // below the smallest double
    // names are matched without regard to case
    ValueCase{"2*X^2", {"x"}, {3}, 18},
    ValueCase{"2*x^2", {"X"}, {3}, 18},
    ValueCase{"PI", {}, {}, M_PI},
    ValueCase{"2*pi", {}, {}, 2 * M_PI},
    ValueCase{"pix", {"pix"}, {7}, 7},
    ValueCase{"SIN(pi/2)", {}, {}, 1},
    // blanks are removed before parsing: "x y" is the name xy
    ValueCase{"x y + 1", {"xy"}, {2}, 3},
    ValueCase{"max(x,3,2)", {"x"}, {1}, 3},
    ValueCase{"max(a,b,c)", ABC, {1, 5, 2}, 5},
    ValueCase{"min(a,b,c)", ABC, {4, 5, 2}, 2},
    ValueCase{"max(a+b)", ABC, {1, 2, 0}, 3},
    ValueCase{"atan2(a,b)", ABC, {1, -1, 0}, 3 * M_PI / 4},
    ValueCase{"abs(a-b)+fabs(c)", ABC, {1, 5, -2}, 6}};

INSTANTIATE_TEST_SUITE_P(Table, ParseValues, ::testing::ValuesIn(kValueCases),
                         [](const ::testing::TestParamInfo<ValueCase>& info) {
                             return zeltest::UniqueCaseName(kValueCases, info.index, ValueLabel);
                         });

struct ErrorCase {
    const char* text;
    std::vector<std::string> names;
    // The message is searched for as a substring, so caret lines that follow it may be left out of
    // the row.
    const char* message;   // "" when the refusal prints nothing
};

class ParseErrors : public ExprTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ParseErrors, RefusedWithItsMessage) {
    const ErrorCase& c = GetParam();
    EXPECT_EQ(Parse(c.text, c.names), -1) << c.text;
    // A non-empty message need only appear somewhere in the output, while an empty one requires no
    // output at all.
    if (*c.message) {
        EXPECT_NE(Output().find(c.message), std::string::npos) << c.text << " printed: " << Output();
    } else {
        EXPECT_EQ(Output(), "") << c.text;
    }
}

// Most refusal rows share this list, so ErrorLabel leaves it out of their names.
const std::vector<std::string> XYZ = {"x", "y", "z", "a", "b"};

// A case is named by its text, and by the caller's names where they are the
// point of the case.
std::string ErrorLabel(const ErrorCase& c) {
    std::string label = zeltest::CaseName(c.text);
    // The name-check rows all have the text "x". Adding their names keeps their labels apart.
    if (!c.names.empty() && c.names != XYZ) {
        label += "_names";
        for (const std::string& n : c.names) label += "_" + zeltest::CaseName(n);
    }
    return label;
}

// Caret lines point at the offending character: in a+b) the caret has three blanks before it. The
// parse-time "Attempt to divide by zero." differs in wording from the evaluation message. x*-1e-5
// is refused even though x*(-1e-5) parses.
const std::vector<ErrorCase> kErrorCases = {
    // a fourth exponent digit starts a new token
    ErrorCase{"1e1000", {}, "\n\nMissing operator or function\n"},
    ErrorCase{".", {}, "\n\nCannot extract a valid token from the string\n"},
    ErrorCase{"1e", {}, "\n\nCannot extract a valid token from the string\n"},
    ErrorCase{"2e+", {}, "\n\nCannot extract a valid token from the string\n"},
    ErrorCase{"1e999", {}, "\n\nCannot extract a valid token from the string\n"},
    ErrorCase{"q+1", XYZ, "\n\nCannot extract a valid token from the string\nq+1\n^\n\n"},
    ErrorCase{"a&b", XYZ, "\n\nCannot extract a valid token from the string\n"},
    ErrorCase{"max(a)", XYZ, "\n\nError in function arguments\n"},
    ErrorCase{"atan2(y)", XYZ, "\n\nError in function arguments\n"},
    ErrorCase{"atan2(y+1)", XYZ, "\nUnable to deal with function arguments.\n"},
    ErrorCase{"atan2(y,x,z)", XYZ, "\n\nToo many arguments for function.\n"},
    ErrorCase{"sin(x)cos(x)", XYZ, "\n\nMissing operator\ncos(x)\n^\n\n"},
    ErrorCase{"2x", XYZ, "\n\nMissing operator or function\nx\n^\n\n"},
    ErrorCase{"a**", XYZ, "\n\nCannot add arithmetic operation\n**\n^\n\n"},
    ErrorCase{"*a", XYZ, "\n\nCannot add arithmetic operation\n"},
    ErrorCase{"a+*b", XYZ, "\n\nCannot add arithmetic operation\n"},
    ErrorCase{"a*+b", XYZ, "\n\nCannot add arithmetic operation\n"},
    ErrorCase{"-", XYZ, "\n\nCannot add arithmetic operation\n"},
    ErrorCase{"a&&!b", XYZ, "\n\nCannot add arithmetic operation\n"},
    // "!" directly after an operand is refused (it could not be evaluated)
    ErrorCase{"a!b", XYZ, "\n\nCannot add arithmetic operation\n"},
    ErrorCase{"(a)(b)", XYZ, "\n\nUnable to add string\n"},
    ErrorCase{"a*-(b)", XYZ, "\n\nCannot add arithmetic operation\n"},
    ErrorCase{"x*-1e-5", XYZ, "\n\nCannot extract a valid token from the string\n"},
    ErrorCase{"a,b", XYZ, "\n\nCharacter `,' not valid in this string\n"},
    ErrorCase{"sin(a,b)", XYZ, "\n\nCharacter `,' not valid in this string\n"},
    ErrorCase{"a\tb", XYZ, "\n\nIllegal character in string\na\tb\n ^\n\n"},
    ErrorCase{"a#b", XYZ, "\n\nIllegal character in string\n"},
    ErrorCase{"a+b)", XYZ, "\n\nString contains an unmatched right bracket\na+b)\n   ^\n\n"},
    ErrorCase{"(a+b", XYZ, "\n\nString has missing right brackets\n(a+b\n\n"},
    ErrorCase{"   ", XYZ, "\n\nString contains only blank characters\n   \n^\n\n"},
    ErrorCase{"", XYZ, "\n\nThere is no string.\n\n"},
    // empty groups and empty arguments fail without a message of their own
    ErrorCase{"()", XYZ, ""},
    ErrorCase{"sin()", XYZ, ""},
    ErrorCase{"max(a,,b)", XYZ, ""},
    ErrorCase{"1/0", XYZ, "Attempt to divide by zero.\n"},
    // token check of the caller's names
    ErrorCase{"x", {"1x"}, "\n\nToken 1x does not start with a letter\n\n"},
    ErrorCase{"x", {"a-b"}, "\n\nIllegal character in token\na-b\n ^\n\n"},
    ErrorCase{"x", {""}, "\n\nNull token detected.\n\n"},
    ErrorCase{"x", {"   "}, "\n\nToken contains only blanks.\n\n"}};

INSTANTIATE_TEST_SUITE_P(Table, ParseErrors, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                             return zeltest::UniqueCaseName(kErrorCases, info.index, ErrorLabel);
                         });

// A number below the smallest double reads as 0 and one above the largest is
// refused, whether an exponent is written or not.
TEST_F(ExprTest, NumbersBeyondTheRangeOfADoubleGoByTheirMagnitude) {
    // After the point come 340 zeros, then a 1, so the number is about 1e-341. That is below the
    // smallest double, so it reads as 0 and the sum is exactly 2.
    int h = Parse("x+0." + std::string(340, '0') + "1", {"x"});
    ASSERT_GE(h, 0) << Output();
    EXPECT_EQ(Value(h, {2}), 2);
    // One followed by 330 zeros is 1e330; with e-10 it becomes 1e320. That is still above the
    // largest double (about 1.8e308), so it is refused despite the negative exponent.
    EXPECT_EQ(Parse("x+1" + std::string(330, '0') + "e-10", {"x"}), -1);   // 1e320
    EXPECT_NE(Output(), "");
}

TEST_F(ExprTest, DeepOrHugeExpressionsAreRefusedInsteadOfOverflowingTheStack) {
    // 2000 pairs of brackets are accepted and 2001 refused.
    auto nested = [](int depth) { return std::string(depth, '(') + "x" + std::string(depth, ')'); };
    int h = Parse(nested(2000), {"x"});
    ASSERT_GE(h, 0) << Output();
    EXPECT_EQ(Value(h, {1.5}), 1.5);
    const std::string refused = "\n\nString has more than 2000 operators and brackets.\n\n";
    EXPECT_EQ(Parse(nested(2001), {"x"}), -1);
    EXPECT_EQ(Output(), refused);
    ClearOutput();
    std::string sum = "x";
    // 100000 plus signs exceed the same 2000 limit, so a long flat sum is refused with the same
    // message as deep nesting.
    for (int i = 0; i < 100000; ++i) sum += "+x";
    EXPECT_EQ(Parse(sum, {"x"}), -1);
    EXPECT_EQ(Output(), refused);
}

TEST_F(ExprTest, QuietFlagSuppressesOnlyCaretMessages) {
    // The third argument is the quiet flag. It silences the caret message of 2x, but the bracket
    // check at the next line still prints.
    EXPECT_EQ(Parse("2x", {"x"}, 1), -1);
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Parse("(a", {"a"}, 1), -1);   // bracket check still prints
    EXPECT_EQ(Output(), "\n\nString has missing right brackets\n(a\n\n");
}

TEST_F(ExprTest, TokenCheckRemovesBlanksFromCallerNames) {
    char name[] = " a b ";
    char* names[] = {name};
    // CheckExpression edits the caller's name in place: " a b " becomes "ab", which then matches
    // ab in the text.
    int h = CheckExpression("ab*2", 1, names);
    ASSERT_GE(h, 0);
    EXPECT_STREQ(name, "ab");
    double v = 4, r = 0;
    EXPECT_EQ(expeval_(&h, &v, &r), 1);
    EXPECT_EQ(r, 8);
}

// Names without blanks are only read: callers may hand read-only texts (a
// write into a literal ends the process).
TEST_F(ExprTest, TokenCheckNeverWritesNamesWithoutBlanks) {
    static const char* const kNames[] = {"x", "temp_2"};
    // The const_cast is only to fit the char* array. The test relies on CheckExpression leaving
    // blank-free names untouched.
    char* names[] = {const_cast<char*>(kNames[0]), const_cast<char*>(kNames[1])};
    int h = CheckExpression("x*temp_2", 2, names);
    ASSERT_GE(h, 0);
    double v[] = {3, 5}, r = 0;
    EXPECT_EQ(expeval_(&h, v, &r), 1);
    EXPECT_EQ(r, 15);
}

// Handles are slot indexes. Freeing 0 lets the next Parse take slot 0 while slot 1 keeps x+2. At
// x=1 that gives 1+3 = 4 and 1+2 = 3.
TEST_F(ExprTest, FreedHandleIsReusedAndOthersStay) {
    int h0 = Parse("x+1", {"x"});
    int h1 = Parse("x+2", {"x"});
    ASSERT_EQ(h0, 0);
    ASSERT_EQ(h1, 1);
    EXPECT_EQ(expfree_(&h0), 1);
    EXPECT_EQ(Parse("x+3", {"x"}), 0);
    EXPECT_EQ(Value(0, {1}), 4);
    EXPECT_EQ(Value(1, {1}), 3);
}

TEST_F(ExprTest, AtEndReleasesAllAndNextExpressionStartsAgain) {
    ASSERT_EQ(Parse("x", {"x"}), 0);
    ASSERT_EQ(Parse("2*x", {"x"}), 1);
    // After ZelCallAtEnd the forest is empty, old handle 1 is refused, and numbering starts again
    // at 0.
    ZelCallAtEnd(0);
    EXPECT_EQ(GetForest()->count, 0);
    int h = 1;
    double r = 0, v = 1;
    EXPECT_EQ(expeval_(&h, &v, &r), 0);
    EXPECT_EQ(Parse("3*x", {"x"}), 0);
    EXPECT_EQ(Value(0, {2}), 6);
}

TEST_F(ExprTest, BeQuietOnlyPrintsThatItIsObsolete) {
    BeQuiet();
    EXPECT_EQ(Output(), "BeQuiet is now obsolete\n");
}

}  // namespace

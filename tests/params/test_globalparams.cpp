// The global-parameter store: registration, evaluation order, values set by
// the caller, ${name} expansion, reads by name and writes by value.
#include <cmath>
#include <cstdlib>

#include "expr_fixture.h"

namespace {

class StoreTest : public ExprTest {
protected:
    // One buffer is shared by every call, so after a list evaluation it holds the message of the
    // last parameter only.
    char msg[ZEL_GP_MESSAGE_SIZE] = {};
    int Add(const char* name, const char* text, int type) { return ZelAddGlobalParam(sys, name, text, type, msg); }
    ZELGlobalParams* gp() { return sys->globalParams; }
    // GetTextGlobalParam returns a copy that the caller frees with std::free. Null is shown as
    // "(null)" so the comparison still runs.
    std::string Text(const char* text) {
        char* r = GetTextGlobalParam(text);
        std::string s = r ? r : "(null)";
        std::free(r);
        return s;
    }
};

// y refers to x registered before it, so evaluation in order gives 2*3 = 6.
TEST_F(StoreTest, ParametersEvaluateInRegistrationOrder) {
    ASSERT_EQ(Add("x", "2", ZEL_GP_REAL), 0);
    ASSERT_EQ(Add("y", "x*3", ZEL_GP_INTEGER), 0);
    EXPECT_EQ(ZelEvalGlobalParamList(sys, 1, msg), 0);
    double v = 0;
    ASSERT_EQ(getGlobalParamValueByName("y", &v), 1);
    EXPECT_EQ(v, 6);
    EXPECT_EQ(gp()->numStatus[1], ZEL_GP_EVALUATED);
}

// y is evaluated before x exists as a value, so it fails and stays STARTED. The list still goes on
// to evaluate x to 2, and returns -200.
TEST_F(StoreTest, ReverseOrderFailsTheLaterReference) {
    ASSERT_EQ(Add("y", "x*3", ZEL_GP_REAL), 0);
    ASSERT_EQ(Add("x", "2", ZEL_GP_REAL), 0);
    EXPECT_EQ(ZelEvalGlobalParamList(sys, 1, msg), -200);
    EXPECT_EQ(gp()->numStatus[0], ZEL_GP_STARTED);
    EXPECT_EQ(gp()->numStatus[1], ZEL_GP_EVALUATED);
    EXPECT_EQ(gp()->numValues[1], 2);
    EXPECT_STREQ(msg, "");   // the buffer holds the message of the last parameter
    // Evaluating y again now that x is known gives 2*3 = 6.
    EXPECT_EQ(ZelEvalGlobalParam(sys, 0, ZEL_GP_REAL, 1, msg), 1);   // now x is known
    EXPECT_EQ(gp()->numValues[0], 6);
}

// The self-reference cannot be parsed, so the parser reports an invalid token and z stays STARTED.
TEST_F(StoreTest, SelfReferenceAndUnparsableTextsFail) {
    ASSERT_EQ(Add("z", "z+1", ZEL_GP_REAL), 0);
    ASSERT_EQ(Add("w", "2*", ZEL_GP_REAL), 0);
    EXPECT_EQ(ZelEvalGlobalParam(sys, 0, ZEL_GP_REAL, 0, msg), 0);
    EXPECT_STREQ(msg, "Unable to evaluate expression 'z+1'\n");
    EXPECT_EQ(gp()->numStatus[0], ZEL_GP_STARTED);
    EXPECT_NE(Output().find("Cannot extract a valid token from the string"), std::string::npos);
    EXPECT_EQ(IsGlobalParamValid(0), 0);
    EXPECT_EQ(ZelEvalGlobalParam(sys, 1, ZEL_GP_REAL, 0, msg), 0);
    EXPECT_STREQ(msg, "Unable to evaluate expression '2*'\n");
    // a failed parameter is still read by name; it holds no number
    double v = 0;
    // A failed parameter is still found by name, but its value is NaN.
    EXPECT_EQ(getGlobalParamValueByName("w", &v), 1);
    EXPECT_TRUE(std::isnan(v));
}

TEST_F(StoreTest, ValueSetByTheCallerSurvivesKeepSetEvaluation) {
    ASSERT_EQ(Add("p", "1+1", ZEL_GP_REAL), 0);
    ASSERT_EQ(ChangeOrAddRealGlobalParamValue("p", 5, 0), 0);
    EXPECT_EQ(ZelEvalGlobalParamList(sys, 1, msg), 0);
    EXPECT_EQ(gp()->numValues[0], 5);
    EXPECT_EQ(gp()->numStatus[0], ZEL_GP_SET);
    EXPECT_EQ(ZelEvalGlobalParamList(sys, 0, msg), 0);
    EXPECT_EQ(gp()->numValues[0], 2);
    EXPECT_EQ(gp()->numStatus[0], ZEL_GP_EVALUATED);
}

// Worked: 5/4096 = 0.001220703125, and dividing by 0.0125 gives 0.09765625. Doubling that gives
// 0.1953125, which twice also reaches through the name RS1.
TEST_F(StoreTest, ModelParametersEvaluate) {
    // the three expression forms of the model's own global parameters
    ASSERT_EQ(Add("Rs1", "5/4096/0.0125", ZEL_GP_REAL), 0);
    ASSERT_EQ(Add("Rs2", "2*5/4096/0.0125", ZEL_GP_REAL), 0);
    ASSERT_EQ(Add("q", "5/4096", ZEL_GP_REAL), 0);
    ASSERT_EQ(Add("twice", "2*RS1", ZEL_GP_REAL), 0);   // names fold in without regard to case
    EXPECT_EQ(ZelEvalGlobalParamList(sys, 1, msg), 0);
    int n = 0;
    double* v = GetGlobalParamValues(&n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(v[0], 0.09765625);
    EXPECT_EQ(v[1], 0.1953125);
    EXPECT_EQ(v[2], 0.001220703125);
    EXPECT_EQ(v[3], 0.1953125);
    EXPECT_EQ(GetNumberOfIntAndRealTokensInGlobalParameters(), 4);
    EXPECT_STREQ(GetGlobalParamTokens(&n)[3], "twice");
    double r = 0;
    EXPECT_EQ(GetRealExpressionValue("q*4096", &r), 0);
    EXPECT_EQ(r, 5);
}

// The text "n" is refused because n is already numeric, "N" is added as text, and type 4 is
// refused. The eleventh numeric entry grows the capacity from 10 to 20.
TEST_F(StoreTest, RegistrationKeepsTheFirstNameAndGrowsByTen) {
    ASSERT_EQ(Add("n", "1", ZEL_GP_REAL), 0);
    EXPECT_EQ(Add("n", "/data", ZEL_GP_TEXT), 0);
    EXPECT_EQ(Add("N", "/data", ZEL_GP_TEXT), 0);   // registration compares exactly
    EXPECT_EQ(Add("bad", "1", 4), 0);
    EXPECT_EQ(gp()->numCount, 1);
    EXPECT_EQ(gp()->textCount, 1);
    EXPECT_EQ(gp()->numCapacity, 10);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Add(("v" + std::to_string(i)).c_str(), "1", ZEL_GP_REAL), 0);
    EXPECT_EQ(gp()->numCount, 11);
    EXPECT_EQ(gp()->numCapacity, 20);
    EXPECT_STREQ(gp()->numNames[10], "v9");
    // Index 11 equals the count of 11 numeric entries, so it is out of range.
    EXPECT_EQ(ZelEvalGlobalParam(sys, 11, ZEL_GP_REAL, 0, msg), 0);
    EXPECT_STREQ(msg, "Global parameter index out of range.\n");
    EXPECT_EQ(ZelEvalGlobalParam(sys, 0, 7, 0, msg), 1);
    EXPECT_STREQ(msg, "Undefined global parameter type.\n");
}

TEST_F(StoreTest, ValidityAndReadsByName) {
    ASSERT_EQ(Add("a", "1", ZEL_GP_REAL), 0);
    ASSERT_EQ(Add("b", "2", ZEL_GP_REAL), 0);
    ASSERT_EQ(Add("t", "text", ZEL_GP_TEXT), 0);
    // Only a is evaluated, so b exists but is invalid and cannot be read by name.
    ASSERT_EQ(ZelEvalGlobalParam(sys, 0, ZEL_GP_REAL, 1, msg), 1);
    EXPECT_EQ(IsGlobalParamValid(0), 1);
    EXPECT_EQ(IsGlobalParamValid(1), 0);   // status 0
    EXPECT_EQ(IsGlobalParamValid(2), 0);   // index equal to the count
    EXPECT_EQ(IsGlobalParamValid(-1), 0);
    double v = -1;
    EXPECT_EQ(getGlobalParamValueByName("b", &v), 0);
    EXPECT_EQ(getGlobalParamValueByName("A", &v), 0);   // exact names
    EXPECT_EQ(getGlobalParamValueByName("a", &v), 1);
    EXPECT_EQ(v, 1);
    char* text = nullptr;
    EXPECT_EQ(getTextGlobalParamValueByName("t", &text), 0);
    ASSERT_EQ(ZelEvalGlobalParam(sys, 0, ZEL_GP_TEXT, 1, msg), 1);
    EXPECT_EQ(getTextGlobalParamValueByName("t", &text), 1);
    int n = 0;
    // The pointer handed out is the store's own text, not a copy, so it must not be freed.
    EXPECT_EQ(text, GetTextGlobalParamValues(&n)[0]);   // the store's own text
    EXPECT_EQ(n, 1);
    EXPECT_STREQ(GetTextGlobalParamTokens(&n)[0], "t");
}

// ${DIR} finds dir without regard to case, and a reference to an unknown name stays as written.
TEST_F(StoreTest, TextReferencesExpandWithoutRegardToCase) {
    ASSERT_EQ(Add("dir", "/data", ZEL_GP_TEXT), 0);
    ASSERT_EQ(Add("f", "${DIR}/x.txt", ZEL_GP_TEXT), 0);
    ASSERT_EQ(Add("alias", "DIR", ZEL_GP_TEXT), 0);   // exactly an earlier name
    EXPECT_EQ(ZelEvalGlobalParamList(sys, 1, msg), 0);
    EXPECT_STREQ(gp()->textValues[1], "/data/x.txt");
    EXPECT_STREQ(gp()->textValues[2], "/data");
    EXPECT_EQ(Text("${f}:${Dir}"), "/data/x.txt:/data");
    EXPECT_EQ(Text("${unknown}"), "${unknown}");
}

TEST_F(StoreTest, TextReferenceToALaterParameterStaysRaw) {
    ASSERT_EQ(Add("f", "${DIR}/x.txt", ZEL_GP_TEXT), 0);
    ASSERT_EQ(Add("dir", "/data", ZEL_GP_TEXT), 0);
    // f is evaluated before dir, so its reference is left unexpanded.
    EXPECT_EQ(ZelEvalGlobalParamList(sys, 1, msg), 0);
    EXPECT_STREQ(gp()->textValues[0], "${DIR}/x.txt");
}

TEST_F(StoreTest, CyclicTextReferencesAreBounded) {
    // a and b name each other, so expansion stops with "${" still in the result and prints a
    // warning.
    ASSERT_EQ(ChangeOrAddTextGlobalParamValue("a", "${b}", 1), 0);
    ASSERT_EQ(ChangeOrAddTextGlobalParamValue("b", "${a}", 1), 0);
    std::string r = Text("${a}");
    EXPECT_NE(r.find("${"), std::string::npos);
    EXPECT_NE(Output().find("do not end; expansion stopped"), std::string::npos);
    ASSERT_EQ(ChangeOrAddTextGlobalParamValue("c", "${c}${c}", 1), 0);   // its own text names it: skipped
    EXPECT_EQ(Text("${c}"), "${c}");
}

// An expansion stopped by its bound (10000 replacements) is a failed
// evaluation, not a value: the list fails and the parameter stays started.
TEST_F(StoreTest, ExpansionStoppedByItsBoundFailsTheEvaluation) {
    std::string many;
    // 10001 references exceed the bound of 10000 replacements, even though e expands to nothing.
    for (int i = 0; i < 10001; ++i) many += "${e}";
    ASSERT_EQ(Add("e", "", ZEL_GP_TEXT), 0);
    ASSERT_EQ(Add("big", many.c_str(), ZEL_GP_TEXT), 0);
    ASSERT_EQ(Add("fine", "${e}x", ZEL_GP_TEXT), 0);
    ASSERT_EQ(ZelEvalGlobalParam(sys, 0, ZEL_GP_TEXT, 0, msg), 1);
    EXPECT_EQ(ZelEvalGlobalParam(sys, 1, ZEL_GP_TEXT, 0, msg), 0);
    EXPECT_STREQ(msg, "Unable to evaluate text global parameter 'big'\n");
    EXPECT_EQ(gp()->textStatus[1], ZEL_GP_STARTED);
    EXPECT_NE(Output().find("do not end; expansion stopped"), std::string::npos);
    // The list fails with -200 yet still evaluates e and fine. fine gives "" + "x" = "x".
    EXPECT_EQ(ZelEvalGlobalParamList(sys, 0, msg), -200);
    EXPECT_EQ(gp()->textStatus[0], ZEL_GP_EVALUATED);
    EXPECT_EQ(gp()->textStatus[2], ZEL_GP_EVALUATED);
    EXPECT_STREQ(gp()->textValues[2], "x");
}

TEST_F(StoreTest, ChangeOrAddResults) {
    ASSERT_EQ(Add("num", "1", ZEL_GP_REAL), 0);
    ASSERT_EQ(Add("txt", "t", ZEL_GP_TEXT), 0);
    // With the add flag 0 a missing name is refused, and a name of the other kind is refused even
    // with the flag 1.
    EXPECT_EQ(ChangeOrAddRealGlobalParamValue("missing", 1, 0), -200);
    EXPECT_EQ(ChangeOrAddRealGlobalParamValue("txt", 1, 1), -200);     // a text name
    EXPECT_EQ(ChangeOrAddTextGlobalParamValue("num", "x", 1), -200);   // a numeric name
    EXPECT_EQ(ChangeOrAddTextGlobalParamValue("missing", "x", 0), -200);
    EXPECT_EQ(gp()->numCount, 1);
    EXPECT_EQ(gp()->textCount, 1);
    // A name added this way is marked SET and has an empty expression text.
    EXPECT_EQ(ChangeOrAddIntGlobalParamValue("k", 7, 1), 0);
    EXPECT_EQ(gp()->numCount, 2);
    EXPECT_EQ(gp()->numValues[1], 7);
    EXPECT_EQ(gp()->numStatus[1], ZEL_GP_SET);
    EXPECT_STREQ(gp()->numExpressions[1], "");
    EXPECT_EQ(ChangeOrAddTextGlobalParamValue("txt", "new", 0), 0);
    EXPECT_STREQ(gp()->textValues[0], "new");
    EXPECT_EQ(gp()->textStatus[0], ZEL_GP_SET);
    EXPECT_EQ(ChangeOrAddRealGlobalParamValue(nullptr, 1, 1), -200);
}

TEST_F(StoreTest, RealExpressionValueRefusals) {
    double r = 0;
    EXPECT_EQ(GetRealExpressionValue(nullptr, &r), -100);
    EXPECT_EQ(GetRealExpressionValue("1", nullptr), -100);
    ClearOutput();
    EXPECT_EQ(GetRealExpressionValue("1+", &r), -100);
    EXPECT_NE(Output().find("\nUnable to interpret the value for expression '1+'.\n"), std::string::npos);
    // At the default quiet level a division by zero in the text fails. At level 1 the same text
    // succeeds with the sentinel 1e30.
    EXPECT_EQ(GetRealExpressionValue("1/(2-2*1)", &r), -100);   // refused when folded
    int one = 1;
    expsetquieteval_(&one);
    EXPECT_EQ(GetRealExpressionValue("1/(2-2*1)", &r), 0);      // kept as its sentinel
    EXPECT_EQ(r, 1e30);
}

TEST_F(StoreTest, ClearEmptiesListsAndFlags) {
    ASSERT_EQ(Add("a", "1", ZEL_GP_REAL), 0);
    ASSERT_EQ(Add("t", "x", ZEL_GP_TEXT), 0);
    EXPECT_EQ(SetGlobalParamReadFile(1), 1);
    EXPECT_EQ(gp()->alreadyRead, 1);
    // ClearGPs empties both lists, their capacities and the read-file flag, and registration works
    // again afterwards.
    ClearGPs();
    EXPECT_EQ(gp()->numCount, 0);
    EXPECT_EQ(gp()->textCapacity, 0);
    EXPECT_EQ(gp()->alreadyRead, 0);
    ASSERT_EQ(Add("a", "2", ZEL_GP_REAL), 0);   // registers again
    ResetPointers(0, 0);
    EXPECT_EQ(gp()->numCount, 0);
}

}  // namespace

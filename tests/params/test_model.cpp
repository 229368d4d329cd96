// Model object: creation, typed parameter access, the two parameter loaders
// and the lookups over the description tables, on a small hand-made table set.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/test_system.h"
#include "params/globalparams.h"
#include "runtime/atend.h"
#include "runtime/messages.h"
#include "params/model.h"
#include "runtime/simoptions.h"
#include "runtime/zelsystem.h"

namespace {

std::string& g_err = zeltest::ErrText();

// Parameter table: two ints, two reals, a text, a fixed-variable, a state and
// a discrete-state initial value; parameters 2 and 5 are both linked to
// variable 3.
const ModelDef kDef = {1, 1, 0, 0, 1, 4, 8, 2, 2, 1, 1, 1, 1, 1, 1, 3, 2, 1, 1, 4};
const ParamInfo kParams[8] = {
    {0, 0, 0, -1, 0, 0},   // 0 int
    {0, 0, 1, -1, 1, 1},   // 1 int, tunable
    {1, 0, 0, 3, 0, 0},    // 2 real, linked to variable 3
    {1, 0, 1, -1, 1, 0},   // 3 real
    {2, 0, 0, -1, 1, 0},   // 4 text
    {3, 0, 0, 3, 0, 0},    // 5 fixed-variable initial value of variable 3
    {4, 0, 0, 0, 0, 0},    // 6 state initial value
    {5, 0, 0, 1, 1, 0},    // 7 discrete-state initial value
};
const VarInfo kVars[4] = {
    {0, 1, 1, 1, "TANK", "x"},
    {1, 1, 1, 1, "TANK", "count"},
    {2, 1, 1, -1, "TANK", "free"},
    {3, 1, 1, 2, "PIPE", "HIDDEN"},
};
const char* const kNames[2] = {"TANK", "PIPE"};
const int kStates[1] = {0};
const int kDiscrete[1] = {1};

class ModelTest : public ::testing::Test {
protected:
    ZELSystem* sys = nullptr;
    ZelModel* m = nullptr;

    void SetUp() override {
        ASSERT_EQ(createCommonZelsystem(&sys, 0, 0, 0, 0), 0);
        SetGlobalSystem(sys);
        zelInstallFprintf(&zeltest::CapturePrinter);
        g_err.clear();
        ASSERT_EQ(createModel(&m, &kDef, kParams, kVars, kNames, kStates, kDiscrete), 0);
    }
    void TearDown() override {
        deleteModel(&m);
        SetGlobalSystem(sys);
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&sys);
        zelInstallFprintf(&std::vfprintf);
    }
    std::string WriteFile(const std::string& text) {
        auto path = std::filesystem::temp_directory_path() /
                    ("zel_model_" + std::to_string(::getpid()) + "_" + std::to_string(files_++) + ".txt");
        std::ofstream(path) << text;
        paths_.push_back(path);
        return path.string();
    }
    ~ModelTest() override {
        for (auto& p : paths_) std::filesystem::remove(p);
    }

private:
    int files_ = 0;
    std::vector<std::filesystem::path> paths_;
};

TEST_F(ModelTest, ArraysFollowTheDefinitionAndReleaseNullsThePointer) {
    EXPECT_EQ(m->def, &kDef);
    EXPECT_NE(m->variables, nullptr);
    EXPECT_NE(m->textParams, nullptr);
    EXPECT_EQ(m->textParams[0], nullptr);
    ZelModel* other = nullptr;
    EXPECT_EQ(createModel(&other, nullptr, kParams, kVars, kNames, kStates, kDiscrete), -401);
    EXPECT_EQ(other, nullptr);
    // A definition with no inputs leaves the input array NULL.
    ModelDef noInputs = kDef;
    noInputs.nInputs = 0;
    ASSERT_EQ(createModel(&other, &noInputs, kParams, kVars, kNames, kStates, kDiscrete), 0);
    EXPECT_EQ(other->inputs, nullptr);
    EXPECT_EQ(deleteModel(&other), 0);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(deleteModel(nullptr), 0);
}

TEST_F(ModelTest, IntegerParametersTruncateTowardZero) {
    struct Case {
        const char* text;
        int status;
        int value;
    } cases[] = {
        {"2.9", 0, 2}, {"-2.9", 0, -2}, {"7", 0, 7}, {"0.5*6", 0, 3},
        // Outside the int range the value is refused instead of converted.
        {"1e12", -104, 3}, {"2+", -104, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setParameterFromString(m, 0, c.text), c.status) << c.text;
        int v = -99;
        ASSERT_EQ(getIntParameter(m, 0, &v), 0);
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST_F(ModelTest, WrongKindOrIndexGivesMinus101) {
    int iv = 0;
    double dv = 0.0;
    char* tv = nullptr;
    EXPECT_EQ(getIntParameter(m, 2, &iv), -101);       // real
    EXPECT_EQ(getDoubleParameter(m, 0, &dv), -101);    // int
    EXPECT_EQ(getDoubleParameter(m, 4, &dv), -101);    // text
    EXPECT_EQ(getStringParameter(m, 3, &tv), -101);    // real
    EXPECT_EQ(setStringParameter(m, 0, "x"), -101);
    EXPECT_EQ(setIntParameter(m, 8, 1), -101);         // one past the table
    EXPECT_EQ(setDoubleParameter(m, -1, 1.0), -101);
    EXPECT_EQ(setParameterFromString(m, 8, "1"), -101);
    EXPECT_EQ(getParamCType(m, 8, &iv), -101);
    EXPECT_EQ(setParamAsUserDefined(m, 8), -101);
    int flag = 7;
    EXPECT_EQ(isParamTunable(m, 8, &flag), -101);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(getIntParameter(nullptr, 0, &iv), -100);
    EXPECT_EQ(setParameterFromString(nullptr, 0, "1"), -100);
    EXPECT_EQ(setStringParameter(m, 4, nullptr), -100);
}

TEST_F(ModelTest, RealValuedKindsLiveInTheArrayOfTheirKind) {
    for (int i : {2, 5, 6, 7}) ASSERT_EQ(setDoubleParameter(m, i, 10.0 + i), 0);
    double v = 0.0;
    ASSERT_EQ(getDoubleParameter(m, 6, &v), 0);
    EXPECT_EQ(v, 16.0);
    EXPECT_EQ(m->realParams[0], 12.0);
    EXPECT_EQ(m->fixedInit[0], 15.0);
    EXPECT_EQ(m->stateInit[0], 16.0);
    EXPECT_EQ(m->discreteInit[0], 17.0);
    int type = -1;
    const int expected[8] = {0, 0, 1, 1, 2, 1, 1, 1};
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(getParamCType(m, i, &type), 0);
        EXPECT_EQ(type, expected[i]) << i;
    }
    // Initial values go to the states, the discrete states and the fixed variable.
    double y[1] = {0.0}, z[1] = {0.0};
    m->variables[2] = 5.0;
    ASSERT_EQ(modelSetInitValues(m, y, z), 0);
    EXPECT_EQ(y[0], 16.0);
    EXPECT_EQ(z[0], 17.0);
    EXPECT_EQ(m->variables[3], 15.0);
    EXPECT_EQ(m->variables[2], 0.0);   // cleaned first
}

TEST_F(ModelTest, TextParametersExpandTextGlobalParameters) {
    char message[ZEL_GP_MESSAGE_SIZE];
    ASSERT_EQ(ZelAddGlobalParam(sys, "cell", "NMC", ZEL_GP_TEXT, message), 0);
    ASSERT_EQ(ZelEvalGlobalParamList(sys, 0, message), 0);
    char* text = nullptr;
    ASSERT_EQ(setParameterFromString(m, 4, "data/${cell}.txt"), 0);
    ASSERT_EQ(getStringParameter(m, 4, &text), 0);
    EXPECT_STREQ(text, "data/NMC.txt");
    ASSERT_EQ(setParameterFromString(m, 4, "plain"), 0);
    ASSERT_EQ(getStringParameter(m, 4, &text), 0);
    EXPECT_STREQ(text, "plain");
}

const char* const kTexts[8] = {"2.9", "-2.9", "1.5", "2.5", "name", "0.25", "3", "4"};

TEST_F(ModelTest, ValuesSetByTheUserSurviveBothLoaders) {
    ASSERT_EQ(setDoubleParameter(m, 3, 99.0), 0);
    ASSERT_EQ(setParamAsUserDefined(m, 3), 0);
    ASSERT_EQ(loadParameterFromDataTable(m, kTexts, nullptr), 0);
    double v = 0.0;
    getDoubleParameter(m, 3, &v);
    EXPECT_EQ(v, 99.0);
    getDoubleParameter(m, 2, &v);
    EXPECT_EQ(v, 1.5);
    int iv = 0;
    getIntParameter(m, 1, &iv);
    EXPECT_EQ(iv, -2);

    // The file loader still consumes the protected parameter's line, so the
    // text parameter after it reads its own line.
    const std::string file = WriteFile("1\n2\n3.5\n  777  \n  next  \n0.5\n6\n7\n");
    ASSERT_EQ(loadParameterFromFile(m, file.c_str(), nullptr), 0);
    getDoubleParameter(m, 3, &v);
    EXPECT_EQ(v, 99.0);
    getDoubleParameter(m, 2, &v);
    EXPECT_EQ(v, 3.5);
    char* text = nullptr;
    getStringParameter(m, 4, &text);
    EXPECT_STREQ(text, "next");
    getDoubleParameter(m, 7, &v);
    EXPECT_EQ(v, 7.0);
}

TEST_F(ModelTest, FileLoaderFailures) {
    // Fewer lines than parameters: the lines present are set, then -103.
    const std::string shortFile = WriteFile("5\n6\n7.5\n");
    EXPECT_EQ(loadParameterFromFile(m, shortFile.c_str(), nullptr), -103);
    double v = 0.0;
    getDoubleParameter(m, 2, &v);
    EXPECT_EQ(v, 7.5);
    EXPECT_EQ(loadParameterFromFile(m, "/nonexistent/dir/params.txt", nullptr), -102);
    EXPECT_EQ(loadParameterFromFile(m, nullptr, nullptr), -100);
    EXPECT_EQ(loadParameterFromFile(nullptr, shortFile.c_str(), nullptr), -100);
}

TEST_F(ModelTest, FailingValueWithAndWithoutMessageBuffer) {
    const char* const texts[8] = {"1", "2", "bad+", "4", "t", "1+", "3", "5"};
    // With a buffer the loader stops at the first failure and names the submodel.
    char message[ZEL_MODEL_MESSAGE_SIZE] = "";
    EXPECT_EQ(loadParameterFromDataTable(m, texts, message), -104);
    EXPECT_STREQ(message, "Check parameters of TANK.\n");
    double v = -1.0;
    getDoubleParameter(m, 3, &v);
    EXPECT_EQ(v, 0.0);   // not reached
    // Without one it goes on, and the first failure is reported even though
    // the last parameter was set successfully.
    EXPECT_EQ(loadParameterFromDataTable(m, texts, nullptr), -104);
    getDoubleParameter(m, 3, &v);
    EXPECT_EQ(v, 4.0);
    getDoubleParameter(m, 7, &v);
    EXPECT_EQ(v, 5.0);
    EXPECT_NE(g_err.find("Unable to interpret the value for expression 'bad+'"), std::string::npos);
}

TEST_F(ModelTest, LookupsOverTheDescriptionTables) {
    int p = -1, kind = -1;
    // The first record linked to variable 3 is the real parameter 2.
    ASSERT_EQ(findParamIdxFromVarIdx(m, 3, &p, &kind), 0);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(findParamIdxFromVarIdx(m, 2, &p, &kind), -101);
    EXPECT_EQ(findParamIdxFromVarIdx(m, -1, &p, &kind), -101);   // -1 links nothing

    struct Case {
        const char* type;
        int instance;
        const char* name;
        int expected;
    } cases[] = {
        {"TANK", 1, "x", 0}, {"TANK", 1, "count", 1}, {"TANK", 2, "x", -1},
        {"TANK", -1, "free", -1},   // instance -1 never matches
        {"PIPE", 2, "HIDDEN", -1},  {"tank", 1, "x", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(GetVarNumFromFullName(m, c.type, c.instance, c.name), c.expected) << c.name;

    int flag = -1;
    ASSERT_EQ(isParamTunable(m, 1, &flag), 0);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(isParamTunable(m, 0, &flag), 0);
    EXPECT_EQ(flag, 0);
}

TEST_F(ModelTest, NameLookupThroughTheCurrentSystemUsesItsOwnModel) {
    // A second instance whose model numbers its variables otherwise: the
    // lookup follows whichever system is current.
    // (as many records as the definition counts)
    const VarInfo vars2[4] = {{7, 1, 1, 1, "TANK", "x"},
                              {5, 1, 1, 3, "PIPE", "flow"},
                              {6, 1, 1, 3, "PIPE", "HIDDEN"},
                              {4, 1, 1, 2, "TANK", "x"}};
    ZelModel* m2 = nullptr;
    ZELSystem* sys2 = nullptr;
    ASSERT_EQ(createModel(&m2, &kDef, kParams, vars2, kNames, kStates, kDiscrete), 0);
    ASSERT_EQ(createCommonZelsystem(&sys2, 0, 0, 0, 0), 0);
    sys->model = m;
    sys2->model = m2;
    struct Case {
        ZELSystem* current;
        const char* type;
        int instance;
        const char* name;
        int expected;
    } cases[] = {
        {sys, "TANK", 1, "count", 1}, {sys2, "TANK", 1, "x", 7},   {sys, "TANK", 1, "x", 0},
        {sys2, "PIPE", 3, "flow", 5}, {sys, "PIPE", 3, "flow", -1}, {sys2, "TANK", 1, "count", -1},
        {sys2, "TANK", 2, "x", 4},    {sys2, "PIPE", 3, "HIDDEN", -1},
        {sys, "TANK", -1, "free", -1}, {sys, nullptr, 1, "x", -1},  {nullptr, "TANK", 1, "x", -1},
    };
    for (const Case& c : cases) {
        SetGlobalSystem(c.current);
        EXPECT_EQ(GetVarIndexFromName(c.type, c.instance, c.name), c.expected)
            << (c.type ? c.type : "(null)") << "." << c.name;
    }
    // A system without a model object finds nothing.
    sys2->model = nullptr;
    SetGlobalSystem(sys2);
    EXPECT_EQ(GetVarIndexFromName("TANK", 1, "x"), -1);
    sys->model = nullptr;
    SetGlobalSystem(sys2);
    ZelCallAtEnd(0);
    deleteCommonZelsystem(&sys2);
    deleteModel(&m2);
}

TEST_F(ModelTest, CleaningAndPortCopies) {
    m->realStore[2] = 1.0;
    m->intStore[1] = 3;
    m->ptrStore[0] = m;
    m->scratch[0] = 4.0;
    ASSERT_EQ(modelCleanStore(m), 0);
    EXPECT_EQ(m->realStore[2], 0.0);
    EXPECT_EQ(m->intStore[1], 0);
    EXPECT_EQ(m->ptrStore[0], nullptr);
    EXPECT_EQ(m->scratch[0], 4.0);   // scratch reals are kept

    const double in[1] = {2.5};
    ASSERT_EQ(modelSetInput(m, in), 0);
    m->outputs[0] = 8.0;
    double out[1] = {0.0};
    ASSERT_EQ(modelGetOutput(m, out), 0);
    EXPECT_EQ(out[0], 8.0);
    ASSERT_EQ(modelCleanVar(m), 0);
    EXPECT_EQ(m->inputs[0], 0.0);
    EXPECT_EQ(m->outputs[0], 0.0);
}

// The system record reaches its model object only through what the object's
// constructor attaches: a reset zeroes the model's variables, inputs and
// outputs, and deleting the system frees the object (the sanitizer build
// reports a leak otherwise).
TEST_F(ModelTest, ASystemResetsAndFreesItsModelThroughTheAttachedFunctions) {
    ZELSystem* owner = nullptr;
    ASSERT_EQ(createZELSystem(&owner, m, 1, 1), 0);
    ZelModel* taken = m;
    m = nullptr;   // the system owns it now
    taken->variables[3] = 2.0;
    taken->inputs[0] = 3.0;
    taken->outputs[0] = 4.0;
    ClearGlobalSystem(owner);
    EXPECT_EQ(taken->variables[3], 0.0);
    EXPECT_EQ(taken->inputs[0], 0.0);
    EXPECT_EQ(taken->outputs[0], 0.0);
    EXPECT_EQ(deleteZELSystem(&owner), 0);
    EXPECT_EQ(owner, nullptr);
}

TEST_F(ModelTest, ValueReaders) {
    char buf[6];
    EXPECT_EQ(ZelReadData3_("abcdefgh", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(ZelReadData3_("x", nullptr, 4), 0);

    const char* const texts[4] = {"1.5", "2*2", "-3.7", "9"};
    int pos = 0;
    double r[2] = {0, 0};
    int i[1] = {0};
    zelGetAndInterpretValuesFromCharArray(texts, &pos, r, 2, i, 1, nullptr);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(r[0], 1.5);
    EXPECT_EQ(r[1], 4.0);
    EXPECT_EQ(i[0], -3);

    const std::string file = WriteFile("1.25\n2\n  4\n\n   \nkeep me\n");
    FILE* f = std::fopen(file.c_str(), "r");
    ASSERT_NE(f, nullptr);
    double rv[1] = {0};
    int iv[1] = {0};
    EXPECT_EQ(GetAndInterpretValues(f, rv, 1, iv, 1, nullptr), 1);
    EXPECT_EQ(rv[0], 1.25);
    EXPECT_EQ(iv[0], 2);
    int ints[3] = {0, 0, 0};
    EXPECT_EQ(GetIntValues(f, 3, ints), 1);   // "4", then "keep" stops it
    EXPECT_EQ(ints[0], 4);
    char* values[1] = {nullptr};
    GetTextValues(f, values, 1, "missing text");
    EXPECT_STREQ(values[0], "keep me");
    std::free(values[0]);
    std::fclose(f);

    // A missing value line is fatal through the message when one is given.
    FILE* empty = std::fopen(WriteFile("").c_str(), "r");
    EXPECT_EQ(GetAndInterpretValues(empty, rv, 1, nullptr, 0, nullptr), 0);
    EXPECT_THROW(GetAndInterpretValues(empty, rv, 1, nullptr, 0, "no value"), ZelFatalStop);
    std::fclose(empty);
}

}  // namespace

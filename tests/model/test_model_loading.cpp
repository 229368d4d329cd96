// Loading the model's data: the 92 global parameters, the parameter value
// strings at set-up and at initialisation, the simulation options, and the
// failures of a spoiled value string.  Expected values are worked out by hand
// from the given value strings and global parameters.
#include <cmath>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "params/globalparams.h"
#include "runtime/simoptions.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The 92 global parameters in registration order with their values.
struct Global {
    std::string name;
    double value;
};
std::vector<Global> GivenGlobals() {
    std::vector<Global> g = {{"SOCinit", 90},  {"Cn", 42},       {"Ichbalancing", 8}, {"Idchbalancing", -8},
                             {"Tinit", 23},    {"Tamb", 23},     {"h_cell", 222},     {"w_cell", 211},
                             {"t_cell", 12},   {"t_plate", 1.5}, {"ns_paths", 4},     {"t_path", 0.8},
                             {"w_path", 2},    {"l_path", 222}};
    const double dsoc[8] = {3.46, -4.33, 0.5, 0.38, 4.63, -0.77, 2.73, -1.36};
    const double ccoef[8] = {1.033, 1.053, 0.953, 1.058, 0.926, 1.064, 0.956, 1.077};
    const double rcoef[8] = {0.93, 0.876, 1.029, 0.863, 0.85, 1.044, 0.878, 1.146};
    for (int k = 0; k < 8; ++k) g.push_back({"DSOC" + std::to_string(k + 1), dsoc[k]});
    for (int k = 0; k < 8; ++k) g.push_back({"Ccoef" + std::to_string(k + 1), ccoef[k]});
    for (int k = 0; k < 8; ++k) g.push_back({"Rcoef" + std::to_string(k + 1), rcoef[k]});
    for (int c = 0; c < 9; ++c) {
        const std::string chain = c == 0 ? "EBCT51_1" : "EBVT51_" + std::to_string(c);
        // 5/4096/0.0125 = 0.09765625 and twice that; 5/4096 = 0.001220703125 (exact binary fractions)
        const double resol = c == 0 ? 0.09765625 : 0.001220703125;
        const double a = c == 0 ? 0.1953125 : 0.001220703125;
        g.push_back({"seed__" + chain, static_cast<double>(c + 2)});
        g.push_back({"resol__" + chain, resol});
        g.push_back({"a__" + chain, a});
        g.push_back({"a1__" + chain, c == 0 ? 0.8 : 0.15});
        g.push_back({"rho__" + chain, c == 0 ? 0.1 : 0.0025});
        g.push_back({"rt__" + chain, 1});
    }
    return g;
}

// The store's numeric entries are the 92 in order (Cn as given unless set).
void ExpectGlobals(double cn = 42) {
    std::vector<Global> given = GivenGlobals();
    given[1].value = cn;
    ASSERT_EQ(given.size(), 92u);
    int n = 0, texts = -1;
    double* values = GetGlobalParamValues(&n);
    char** names = GetGlobalParamTokens(&n);
    GetTextGlobalParamValues(&texts);
    ASSERT_EQ(n, 92);
    EXPECT_EQ(texts, 0);
    for (int i = 0; i < 92; ++i) {
        EXPECT_EQ(names[i], given[static_cast<size_t>(i)].name) << i;
        EXPECT_DOUBLE_EQ(values[i], given[static_cast<size_t>(i)].value) << given[static_cast<size_t>(i)].name;
    }
}

TEST_F(ModelTest, GlobalParametersAfterSetUpAndInitialisation) {
    SetUpSystem();
    ExpectGlobals();
    const char* exact[] = {"resol__EBCT51_1", "a__EBCT51_1", "resol__EBVT51_1", "a__EBVT51_1"};
    double v[4];
    ASSERT_EQ(ZelsysGetDoubleGlobalParamValue(sys, 4, exact, v), 0);
    EXPECT_EQ(v[0], 0.09765625);
    EXPECT_EQ(v[1], 0.1953125);
    EXPECT_EQ(v[2], 0.001220703125);
    EXPECT_EQ(v[3], 0.001220703125);

    // Cn set by value before initialisation: cell 1's capacity follows it.
    const int capacity = RecordOf("Ccoef1*Cn");
    ASSERT_GE(capacity, 0);
    EXPECT_NEAR(Real(capacity), 43.386, 1e-12);   // 1.033 * 42
    const char* cn[] = {"Cn"};
    const double fifty = 50;
    ASSERT_EQ(ZelsysSetDoubleGlobalParamValue(sys, 1, cn, &fifty), 0);
    ASSERT_EQ(InitME(0), 0);
    EXPECT_NEAR(Real(capacity), 51.65, 1e-12);     // 1.033 * 50
    ExpectGlobals(50);
}

TEST_F(ModelTest, BothLoadsSucceedSilently) {
    Instantiate();
    zeltest::ClearText();
    EXPECT_EQ(loadModelParameters(sys), 0);   // as at set-up
    load_subdata_tables();                    // as at initialisation
    EXPECT_EQ(loadModelParameters(sys), 0);
    EXPECT_EQ(zeltest::AllText(), "");
    ExpectGlobals();
}

TEST_F(ModelTest, ValueStringsAndTheirValues) {
    // Telling records: number, kind and value string.
    const struct {
        int record;
        int kind;
        const char* text;
    } telling[] = {
        {0, 3, "2.00000000000000e+01"},
        {89, 1, "(h_cell*w_cell*t_cell)/1.00000000000000e+09"},
        {94, 4, "Tinit"},
        {546, 0, "seed__EBCT51_1+1000"},
        {597, 2, "Morvellan.data_WXRLAD17/module_power_WXRLAD17_23degC.data"},
        {1331, 4, "SOCinit+DSOC1"},
        {1332, 4, "1.00000000000000e+04"},
        {2273, 0, "1"},
    };
    for (const auto& t : telling) {
        EXPECT_EQ(GParamInfo[t.record].kind, t.kind) << t.record;
        EXPECT_STREQ(allparams[t.record], t.text) << t.record;
    }
    SetUpSystem();
    EXPECT_EQ(Int(546), 1002);                               // seed__EBCT51_1 = 2, + 1000
    EXPECT_NEAR(Real(89), 0.000562104, 1e-18);               // 222 * 211 * 12 mm3 = 562104e-9 m3
    EXPECT_EQ(Text(597), "Morvellan.data_WXRLAD17/module_power_WXRLAD17_23degC.data");
    EXPECT_EQ(Int(2273), 1);
    ASSERT_EQ(InitME(0), 0);
    EXPECT_EQ(sys->variables[13], 20.0);                     // record 0, THTS1 1's t1
    EXPECT_EQ(sys->states[0], 23.0);                         // record 94: Tinit
    EXPECT_NEAR(sys->states[17], 93.46, 1e-12);              // record 1331: 90 + 3.46
    // Record 1332's 1e4 is replaced by the cell initialiser's voltage: the
    // open-circuit voltage at 93.46 % and 25 degC, by hand from the given
    // table rows 92 and 94 % at 9.519 and 44.103 degC (bilinear).
    EXPECT_NEAR(sys->states[18], 4.100239540638353, 1e-9);
}

TEST_F(ModelTest, ParameterSetByValueSurvivesTheSecondLoad) {
    SetUpSystem();
    int record = 89;
    const double volume = 0.001;
    ASSERT_EQ(ZelsysSetDoubleParamValue(sys, 1, &record, &volume), 0);
    ASSERT_EQ(InitME(0), 0);
    EXPECT_EQ(Real(89), 0.001);
    EXPECT_NEAR(Real(RecordOf("(t_plate*h_cell*w_cell)/1.00000000000000e+09")), 0.0000702630, 1e-18);  // 1.5*222*211e-9
}

TEST_F(ModelTest, SimulationOptionsFromTheEmbeddedLines) {
    EXPECT_EQ(simparamsNum, 2);
    EXPECT_STREQ(simparams[0], "0 2500 1 1e+30 1e-07 0.001 1 0.1");
    EXPECT_STREQ(simparams[1], "0 0 0 0 8 0 0 0 0 0");
    SetUpSystem();
    const SimOptions& o = *sys->simOptions;
    EXPECT_EQ(o.startTime, 0.0);
    EXPECT_EQ(o.finalTime, 2500.0);
    EXPECT_EQ(o.printInterval, 1.0);
    EXPECT_EQ(o.maxStep, 1e30);
    EXPECT_EQ(o.tolerance, 1e-7);
    EXPECT_EQ(o.fixedStep, 0.001);
    EXPECT_EQ(o.fixedStepOrder, 1);
    EXPECT_EQ(o.alaInterval, 0.1);
    EXPECT_EQ(o.errorType, 0);
    EXPECT_EQ(o.runTypeBits, 8);
    EXPECT_EQ(o.isFixedStep, 0);
    EXPECT_EQ(o.stdOptionBits, 0);
}

// ---------------------------------------------------------------- failures

// A copy of the value strings with some of them replaced.
struct Spoiled {
    std::vector<const char*> texts;
    explicit Spoiled(std::initializer_list<std::pair<int, const char*>> changes)
        : texts(allparams, allparams + kModelParamRecords) {
        for (const auto& [record, text] : changes) texts[static_cast<size_t>(record)] = text;
        allparamsInUse = texts.data();
    }
};

TEST_F(ModelTest, FailingStringStopsLoadingAtItsRecord) {
    const struct {
        int record;
        const char* text;
        const char* instance;
        const char* extra;      // a further message on the error stream, or ""
        int earlier, later;     // numeric records around it
        double previous;        // the later record's value from the previous run
    } cases[] = {
        {1331, "SOCinit+DSOC9", "ESSBATCA01 instance 1", "", 1292, 1332, 1e4},
        {89, "(h_cell*w_cell", "THC000 instance 1",
         "\nUnable to interpret the value for expression '(h_cell*w_cell'.\n", 88, 90, 0},
        {546, "seed__EBCT51_1+", "SIGRAND0 instance 3",
         "\nUnable to interpret the value for expression 'seed__EBCT51_1+'.\n", 545, 547, 1},
    };
    SetUpSystem();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Spoiled s({{c.record, c.text}, {c.earlier, "7"}, {c.later, "9"}});
        int gpStatus = 1, paramStatus = 1;
        char message[ZEL_GP_MESSAGE_SIZE] = "";
        EXPECT_EQ(loadModelParamFromMemory(sys, &gpStatus, &paramStatus, message), 0);
        EXPECT_EQ(gpStatus, 0);
        EXPECT_EQ(paramStatus, -104);
        EXPECT_EQ(std::string(message), std::string("Check parameters of ") + c.instance + ".\n");
        EXPECT_TRUE(Contains(zeltest::ErrText(), c.extra)) << zeltest::ErrText();
        EXPECT_EQ(Value(c.earlier), 7.0);
        EXPECT_EQ(Value(c.later), c.previous);

        zeltest::ClearText();
        EXPECT_EQ(loadModelParameters(sys), -200);
        EXPECT_EQ(zeltest::OutText(), "");
        EXPECT_TRUE(Contains(zeltest::ErrText(), std::string("Check parameters of ") + c.instance + ".\n"))
            << zeltest::ErrText();
        allparamsInUse = allparams;
        zeltest::ClearText();
        ASSERT_EQ(loadModelParameters(sys), 0);   // back to the embedded values
    }
}

TEST_F(ModelTest, FailureInTheFirstLoadLeavesLaterRecordsEmpty) {
    SetUpSystem(0);   // set up without loading: every record still zero or empty
    Spoiled s({{596, "1+*2"}});
    EXPECT_EQ(loadModelParameters(sys), -200);
    EXPECT_TRUE(Contains(zeltest::ErrText(), "Check parameters of SIGFXA01 instance 1.\n")) << zeltest::ErrText();
    EXPECT_EQ(Int(595), 1);                  // before the failing record: loaded
    EXPECT_EQ(Text(597), "(null)");          // after it: the file name is not there yet
    EXPECT_EQ(Int(2273), 0);                 // the last record: still zero
}

TEST_F(ModelTest, MissingValueStringIsACopyFailure) {
    SetUpSystem();
    Spoiled s({{100, nullptr}});
    int gpStatus = 0, paramStatus = 0;
    char message[ZEL_GP_MESSAGE_SIZE] = "";
    EXPECT_EQ(loadModelParamFromMemory(sys, &gpStatus, &paramStatus, message), 0);
    EXPECT_EQ(paramStatus, -103);
    EXPECT_EQ(loadModelParameters(sys), -200);
}

TEST_F(ModelTest, GlobalParameterFailureAloneIsPrintedOnly) {
    SetUpSystem();
    // A further global parameter that nothing uses and that cannot be evaluated.
    char message[ZEL_GP_MESSAGE_SIZE] = "";
    ASSERT_EQ(ZelAddGlobalParam(sys, "broken", "1+", ZEL_GP_REAL, message), 0);
    zeltest::ClearText();
    EXPECT_EQ(loadModelParameters(sys), 0);
    EXPECT_TRUE(Contains(zeltest::ErrText(), "Unable to evaluate expression '1+'\n")) << zeltest::ErrText();
    EXPECT_EQ(Int(546), 1002);   // the parameters loaded all the same
}

// A global parameter that cannot be registered used to show only as a later
// failing expression; its own message now comes first in the loader's report.
TEST_F(ModelTest, RegistrationFailureIsReportedWithTheLoadersReport) {
    Instantiate();
    ZELGlobalParams* store = sys->globalParams;
    sys->globalParams = nullptr;   // every registration fails
    zeltest::ClearText();
    const int r = loadModelParameters(sys);
    sys->globalParams = store;
    EXPECT_EQ(r, -200);
    // 89 is the first record whose value string names a global parameter.
    EXPECT_TRUE(zeltest::ErrText().ends_with(
        "Memory error in reading global parameter file\nCheck parameters of THC000 instance 1.\n"))
        << zeltest::ErrText();

    char message[ZEL_GP_MESSAGE_SIZE] = "";
    EXPECT_EQ(zelAddGlobalParamsFromMemory(sys, message), 0);
    EXPECT_STREQ(message, "");
}

}  // namespace

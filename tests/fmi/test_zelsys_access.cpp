// Model-control access entries: option setters and getters by state, the
// two run configurations, parameter and global-parameter access with their
// request rules, directories and file names, and the static questions.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/filenames.h"
#include "params/model.h"
#include "runtime/simoptions.h"
#include "zelsys_fixture.h"

namespace {

// Every option setter, with harmless arguments.
std::vector<std::pair<const char*, std::function<int(ZELSystem*)>>> OptionSetters() {
    // Static locals let the captureless lambdas below use these values without capturing anything.
    // Only each setter's return code is checked, so the contents just need to be arguments a
    // set-up system accepts.
    static SolverParam solver{};
    static SimParam sim{0.0, 5.0, 0.5, 4};
    static StdParam std{2, 0};
    // Each pair is a label for failure messages and a call on the given system, so a test can try
    // every option setter in any lifecycle state with one loop.
    return {
        {"SetSolverParam", [](ZELSystem* s) { return ZelsysSetSolverParam(s, &solver); }},
        {"SetSimParam", [](ZELSystem* s) { return ZelsysSetSimParam(s, &sim); }},
        {"SetSimItem", [](ZELSystem* s) { return ZelsysSetSimItem(s, 8, 1); }},
        {"SetStdOptions", [](ZELSystem* s) { return ZelsysSetStdOptions(s, &std); }},
        {"SetStdItem", [](ZELSystem* s) { return ZelsysSetStdItem(s, 16, 1); }},
        {"EnableResult", [](ZELSystem* s) { return ZelsysEnableResult(s, 1); }},
        {"SetFinalTime", [](ZELSystem* s) { return ZelsysSetFinalTime(s, 7.0); }},
        {"SetInitTime", [](ZELSystem* s) { return ZelsysSetInitTime(s, 0.5); }},
        {"SetPrintInterval", [](ZELSystem* s) { return ZelsysSetPrintInterval(s, 0.25); }},
        {"SetParamAsInitModel",
         [](ZELSystem* s) { return ZelsysSetParamAsInitModel(s, 0.0, 0.1, 1.0, 1e-6, 0, 0, 0, 0, 8, 0); }},
        {"SetParamAsFixedStep", [](ZELSystem* s) { return ZelsysSetParamAsFixedStep(s, 0.0, 0, 1, 2, 0.01, 0.1); }},
        {"SetIntGlobalParamValue",
         [](ZELSystem* s) {
             // A global-parameter setter is listed among the option setters because it follows the
             // same rule here: refused before set-up and after initialisation, accepted while set
             // up.
             const char* names[1] = {"gn"};
             const int v[1] = {3};
             return ZelsysSetIntGlobalParamValue(s, 1, names, v);
         }},
    };
}

// Every getter of options: all allowed from set-up on, also after a failure.
int AllOptionGetters(ZELSystem* s) {
    // The three codes are ORed, so the result is 0 only when every getter returned 0. Because -1
    // has every bit set, a single -1 makes the whole result -1.
    SolverParam solver{};
    SimParam sim{};
    StdParam std{};
    return ZelsysGetSolverParam(s, &solver) | ZelsysGetSimParam(s, &sim) | ZelsysGetStdOptions(s, &std);
}

// Setters work only in the exact set-up state. Getters work from set-up on, including after a
// failed evaluation.
TEST_F(ZelsysTest, OptionSettersOnlyWhileExactlySetUp) {
    Instantiate();
    // Merely instantiated: no embedded options have been read yet, so every setter and getter is
    // refused.
    for (auto& [name, set] : OptionSetters()) EXPECT_EQ(set(sys), -1) << name << " before set-up";
    EXPECT_EQ(AllOptionGetters(sys), -1);

    ASSERT_EQ(ZelsysSetUp(sys, 1), 0);
    for (auto& [name, set] : OptionSetters()) EXPECT_EQ(set(sys), 0) << name << " while set up";
    EXPECT_EQ(AllOptionGetters(sys), 0);
    // The run stops with status 1 from t = 1 on.
    const int im[1] = {TM_P_STOPMODE};
    // Stop mode 1 with stop time 1 makes the evaluation at t = 1.5 below fail. Parameter setters
    // are not option setters, so they are still accepted while set up.
    const int iv[1] = {1};
    ASSERT_EQ(ZelsysSetIntParamValue(sys, 1, im, iv), 0);
    const int it[1] = {TM_P_STOPTIME};
    const double tv[1] = {1.0};
    ASSERT_EQ(ZelsysSetDoubleParamValue(sys, 1, it, tv), 0);

    ASSERT_EQ(ZelsysInitME(sys, 0), 0);
    // A copy of the options taken before the refused calls, compared byte for byte, shows that a
    // refusal changes nothing at all.
    const SimOptions before = *sys->simOptions;
    for (auto& [name, set] : OptionSetters()) EXPECT_EQ(set(sys), -1) << name << " while running";
    EXPECT_EQ(std::memcmp(&before, sys->simOptions, sizeof before), 0);
    EXPECT_EQ(AllOptionGetters(sys), 0);

    // After a failed evaluation the getters keep working.
    ASSERT_EQ(Eval(1.5), -2);
    ASSERT_EQ(State(), ZELSYS_FAILED);
    EXPECT_EQ(AllOptionGetters(sys), 0);
    for (auto& [name, set] : OptionSetters()) EXPECT_EQ(set(sys), -1) << name << " after a failure";
}

TEST_F(ZelsysTest, SingleOptionItems) {
    SetUpSystem();
    SimParam sim{};
    ASSERT_EQ(ZelsysGetSimParam(sys, &sim), 0);
    const SimOptions before = *sys->simOptions;
    // Refused with -300: 0, the two-bit values 3 and 5, and the single bit 16. Single items 8 and
    // 1 are accepted below.
    for (int flag : {0, 3, 5, 16}) EXPECT_EQ(ZelsysSetSimItem(sys, flag, 1), -300) << flag;
    // Bit 512 is accepted below, while 0, 3 and 1024 are refused.
    for (int bit : {0, 3, 1024}) EXPECT_EQ(ZelsysSetStdItem(sys, bit, 1), -300) << bit;
    // A refused item must leave the options untouched.
    EXPECT_EQ(std::memcmp(&before, sys->simOptions, sizeof before), 0);

    ASSERT_EQ(ZelsysSetSimItem(sys, 8, 1), 0);
    ASSERT_EQ(ZelsysSetSimItem(sys, 1, 1), 0);
    SimParam after{};
    ASSERT_EQ(ZelsysGetSimParam(sys, &after), 0);
    // Setting an item to 1 only ORs its bit into the flags read before. For example, flags of 4
    // would read back as 4 | 8 | 1 = 13.
    EXPECT_EQ(after.flags, sim.flags | 8 | 1);

    ASSERT_EQ(ZelsysSetStdItem(sys, 512, 1), 0);
    StdParam std{};
    ASSERT_EQ(ZelsysGetStdOptions(sys, &std), 0);
    EXPECT_TRUE(std.optionBits & 512);

    // The embedded options arrive with results switched off, and enabling results with 1 clears
    // that flag.
    EXPECT_EQ(sys->simOptions->resultsDisabled, 1);
    ASSERT_EQ(ZelsysEnableResult(sys, 1), 0);
    EXPECT_EQ(sys->simOptions->resultsDisabled, 0);
    ASSERT_EQ(ZelsysSetFinalTime(sys, 20.0), 0);
    ASSERT_EQ(ZelsysSetInitTime(sys, 2.0), 0);
    ASSERT_EQ(ZelsysSetPrintInterval(sys, 0.5), 0);
    ASSERT_EQ(ZelsysGetSimParam(sys, &after), 0);
    EXPECT_EQ(after.startTime, 2.0);
    EXPECT_EQ(after.finalTime, 20.0);
    EXPECT_EQ(after.printInterval, 0.5);

    // Initialisation starts at the start time that was set.
    ASSERT_EQ(ZelsysInitME(sys, 0), 0);
    // The initialisation time comes from SetInitTime (2.0), not from zero.
    EXPECT_EQ(sys->time, 2.0);
}

TEST_F(ZelsysTest, VariableStepConfiguration) {
    SetUpSystem();
    ASSERT_EQ(ZelsysSetStdItem(sys, 4, 1), 0);     // initOptionBits 1: kept
    ASSERT_EQ(ZelsysSetStdItem(sys, 256, 1), 0);   // stdOptionBits 4: kept
    ASSERT_EQ(ZelsysSetStdItem(sys, 2, 1), 0);     // hold inputs: replaced by run bit 16
    // Kept so the check below can show that the init-model configuration leaves the final time
    // alone.
    const double finalTime = sys->simOptions->finalTime;
    // run bits: 1 continuation, 2 * 4 (dynamic run), 256 integrator optimisation off.
    ASSERT_EQ(ZelsysSetParamAsInitModel(sys, 1.0, -0.5, 0.2, 1e-6, 3, 2, 1, 1, 1 | 8 | 256, 1), 0);

    // The solver reads back as variable step, with the maximum step, tolerance and error type from
    // the call.
    SolverParam solver{};
    ASSERT_EQ(ZelsysGetSolverParam(sys, &solver), 0);
    EXPECT_EQ(solver.fixedStep, 0);
    EXPECT_EQ(solver.maxStep, 0.2);
    EXPECT_EQ(solver.tolerance, 1e-6);
    EXPECT_EQ(solver.errorType, 3);
    SimParam sim{};
    ASSERT_EQ(ZelsysGetSimParam(sys, &sim), 0);
    EXPECT_EQ(sim.startTime, 1.0);
    EXPECT_EQ(sim.finalTime, finalTime);
    EXPECT_EQ(sim.printInterval, 0.5);   // a negative interval: no results file, its negation used
    EXPECT_EQ(sys->simOptions->resultsDisabled, 1);
    EXPECT_EQ(sim.flags, 1 | 8);         // no 4: discontinuity messages off (mode 2)
    StdParam std{};
    ASSERT_EQ(ZelsysGetStdOptions(sys, &std), 0);
    // Bit 2, set above, is gone and 16 is present. Bits 4 and 256 survived from the single items,
    // so the sum is 1 + 4 + 16 + 64 + 256 = 341.
    EXPECT_EQ(std.runType, 2);
    EXPECT_EQ(std.optionBits, 1 | 4 | 16 | 64 | 256);

    // A second call replaces the first configuration rather than merging with it. Its positive
    // print interval switches results back on, the flags become exactly 4, and the run type
    // becomes 1.
    ASSERT_EQ(ZelsysSetParamAsInitModel(sys, 0.0, 0.1, 0.2, 1e-6, 0, 0, 0, 0, 4, 0), 0);
    ASSERT_EQ(ZelsysGetSimParam(sys, &sim), 0);
    EXPECT_EQ(sys->simOptions->resultsDisabled, 0);
    EXPECT_EQ(sim.printInterval, 0.1);
    EXPECT_EQ(sim.flags, 4);
    ASSERT_EQ(ZelsysGetStdOptions(sys, &std), 0);
    EXPECT_EQ(std.runType, 1);
}

TEST_F(ZelsysTest, FixedStepConfiguration) {
    SetUpSystem();
    // The solver becomes fixed step with step 0.01, integrator 1 and order 3. The second argument,
    // 2, shows up in the low two flag bits, and the print interval of 0.2 keeps results on.
    ASSERT_EQ(ZelsysSetParamAsFixedStep(sys, 0.5, 2, 1, 3, 0.01, 0.2), 0);
    SolverParam solver{};
    ASSERT_EQ(ZelsysGetSolverParam(sys, &solver), 0);
    EXPECT_EQ(solver.fixedStep, 1);
    EXPECT_EQ(solver.step, 0.01);
    EXPECT_EQ(solver.order, 3);
    EXPECT_EQ(solver.integrator, 1);
    SimParam sim{};
    ASSERT_EQ(ZelsysGetSimParam(sys, &sim), 0);
    EXPECT_EQ(sim.startTime, 0.5);
    EXPECT_EQ(sim.printInterval, 0.2);
    EXPECT_EQ(sys->simOptions->resultsDisabled, 0);
    EXPECT_EQ(sim.flags & 3, 2);

    // A print interval of 0 switches results off. The second argument, 1, now appears as flags & 3
    // == 1.
    ASSERT_EQ(ZelsysSetParamAsFixedStep(sys, 0.0, 1, 2, 1, 0.02, 0.0), 0);
    ASSERT_EQ(ZelsysGetSimParam(sys, &sim), 0);
    EXPECT_EQ(sys->simOptions->resultsDisabled, 1);
    EXPECT_EQ(sim.printInterval, 0.0);
    EXPECT_EQ(sim.flags & 3, 1);
}

TEST_F(ZelsysTest, ParameterAccessByKind) {
    Instantiate();
    int iv[1] = {0};
    const int ik[1] = {TM_P_N};
    // Parameter access needs the set-up load, so a merely instantiated system refuses both reading
    // and writing.
    EXPECT_EQ(ZelsysGetIntParamValue(sys, 1, ik, iv), -1);   // not set up yet
    EXPECT_EQ(ZelsysSetIntParamValue(sys, 1, ik, iv), -1);
    ASSERT_EQ(ZelsysSetUp(sys, 1), 0);

    // Values of the set-up load: n = 1, k = gk = 0.5, label expanded.
    ASSERT_EQ(ZelsysGetIntParamValue(sys, 1, ik, iv), 0);
    EXPECT_EQ(iv[0], 1);
    const int reals[3] = {TM_P_K, TM_P_X0_INIT, TM_P_OFFSET_INIT};
    double rv[3] = {};
    ASSERT_EQ(ZelsysGetDoubleParamValue(sys, 3, reals, rv), 0);
    EXPECT_EQ(rv[0], 0.5);
    EXPECT_EQ(rv[1], 2.0);
    EXPECT_EQ(rv[2], 0.25);
    const int texts[1] = {TM_P_LABEL};
    char* tv[1] = {nullptr};
    ASSERT_EQ(ZelsysGetStringParamValue(sys, 1, texts, tv), 0);
    EXPECT_STREQ(tv[0], "tank-alpha");
    // The string getter returns the pointer stored in the model itself, not a copy.
    EXPECT_EQ(tv[0], sys->model->textParams[0]);   // the model's own text

    // Wrong kind or index: -101 at the first, later indices not read.
    const int wrongInt[2] = {TM_P_K, TM_P_N};
    int out[2] = {-7, -7};
    // k is a real, so the integer getter stops at index 0 with -101 and never writes out[1].
    EXPECT_EQ(ZelsysGetIntParamValue(sys, 2, wrongInt, out), -101);
    EXPECT_EQ(out[1], -7);
    const int wrongReal[2] = {TM_P_N, TM_P_K};
    EXPECT_EQ(ZelsysGetDoubleParamValue(sys, 2, wrongReal, rv), -101);
    const int outside[1] = {TM_NPARAM};
    EXPECT_EQ(ZelsysGetStringParamValue(sys, 1, outside, tv), -101);
    EXPECT_EQ(ZelsysSetDoubleParamValue(sys, 1, outside, rv), -101);
    const int negative[1] = {-1};
    EXPECT_EQ(ZelsysSetIntParamValue(sys, 1, negative, iv), -101);
    const double nv[2] = {9.0, 9.0};
    EXPECT_EQ(ZelsysSetDoubleParamValue(sys, 2, wrongReal, nv), -101);
    EXPECT_EQ(sys->model->realParams[0], 0.5);   // k untouched: the loop stopped at n
    // A null value array is a different error (-100) from a bad index or kind (-101).
    EXPECT_EQ(ZelsysGetIntParamValue(sys, 1, ik, nullptr), -100);

    // Values set by the caller survive the load of the initialisation.
    const double kv[1] = {0.2};
    const int kk[1] = {TM_P_K};
    // Values set while set up are marked user-defined, so the parameter load done by
    // initialisation keeps 0.2 and "mine" instead of reloading the model's texts.
    ASSERT_EQ(ZelsysSetDoubleParamValue(sys, 1, kk, kv), 0);
    const char* label[1] = {"mine"};
    ASSERT_EQ(ZelsysSetStringParamValue(sys, 1, texts, label), 0);
    ASSERT_EQ(ZelsysInitME(sys, 0), 0);
    EXPECT_EQ(sys->model->realParams[0], 0.2);
    // The model variable that mirrors k follows the parameter as well.
    EXPECT_EQ(sys->variables[TM_V_K], 0.2);
    EXPECT_STREQ(sys->model->textParams[0], "mine");
    EXPECT_EQ(sys->model->paramStatus[TM_P_K], ZEL_PARAM_USER_DEFINED);
}

TEST_F(ZelsysTest, NonTunableParameterRefusedWhileRunning) {
    Running();
    // lo is not tunable, k is: the first refusal stops the entry.
    const int idx[2] = {TM_P_LO, TM_P_K};
    const double v[2] = {-5.0, 3.0};
    EXPECT_EQ(ZelsysSetDoubleParamValue(sys, 2, idx, v), -1);
    // Neither value changed: lo keeps -1.0, and k (0.5) was never reached because the loop ended
    // at lo.
    EXPECT_EQ(sys->model->realParams[1], -1.0);
    EXPECT_EQ(sys->model->realParams[0], 0.5);
    EXPECT_NE(sys->model->paramStatus[TM_P_LO], ZEL_PARAM_USER_DEFINED);
    const int order[1] = {TM_P_ORDER};
    const int ov[1] = {3};
    // Integer and text parameters that are not tunable are refused in the same way while running.
    EXPECT_EQ(ZelsysSetIntParamValue(sys, 1, order, ov), -1);
    const int unit[1] = {TM_P_UNIT};
    const char* uv[1] = {"A"};
    EXPECT_EQ(ZelsysSetStringParamValue(sys, 1, unit, uv), -1);
    EXPECT_STREQ(sys->model->textParams[1], "V");
    // Reading stays allowed.
    double k[1] = {};
    const int kk[1] = {TM_P_K};
    EXPECT_EQ(ZelsysGetDoubleParamValue(sys, 1, kk, k), 0);
}

TEST_F(ZelsysTest, TunableParameterTakenOverAtTheNextEventIteration) {
    Running();
    ASSERT_EQ(Eval(0.1, 0), 0);
    EXPECT_DOUBLE_EQ(sys->derivatives[0], -0.75);   // -0.5*2 + 0.25
    const int idx[2] = {TM_P_K, TM_P_N};
    const double k[1] = {1.0};
    const int n[1] = {2};
    // While running, a tunable parameter is accepted at once but only stored. Evaluations with
    // flag 1 keep the old k and n.
    ASSERT_EQ(ZelsysSetDoubleParamValue(sys, 1, &idx[0], k), 0);
    ASSERT_EQ(ZelsysSetIntParamValue(sys, 1, &idx[1], n), 0);
    ASSERT_EQ(Eval(0.2, 1), 0);   // an ordinary evaluation keeps the old values
    EXPECT_DOUBLE_EQ(sys->derivatives[0], -0.75);
    EXPECT_DOUBLE_EQ(sys->derivatives[1], 1.0);
    ASSERT_EQ(Eval(0.2, 0), 0);   // the event iteration takes them over
    // With k = 1 and n = 2, dx0/dt = -1 * 2 + 0.25 = -1.75, and dx1/dt = 2 * min(2, hi) = 2 * 1 =
    // 2 because hi = gk * 2 = 1.
    EXPECT_DOUBLE_EQ(sys->derivatives[0], -1.75);   // -1*2 + 0.25
    EXPECT_DOUBLE_EQ(sys->derivatives[1], 2.0);     // n * hi
}

TEST_F(ZelsysTest, GlobalParameterAccess) {
    Instantiate();
    const char* gk[1] = {"gk"};
    double v[1] = {};
    EXPECT_EQ(ZelsysGetDoubleGlobalParamValue(sys, 1, gk, v), -1);
    ASSERT_EQ(ZelsysSetUp(sys, 1), 0);
    ASSERT_EQ(ZelsysGetDoubleGlobalParamValue(sys, 1, gk, v), 0);
    EXPECT_EQ(v[0], 0.5);
    const char* tag[1] = {"tag"};
    char* tv[1] = {nullptr};
    ASSERT_EQ(ZelsysGetStringGlobalParamValue(sys, 1, tag, tv), 0);
    EXPECT_STREQ(tv[0], "alpha");
    const char* unknown[2] = {"gk", "nosuch"};
    double two[2] = {};
    // The first name resolves but "nosuch" does not, and the whole call returns -200.
    EXPECT_EQ(ZelsysGetDoubleGlobalParamValue(sys, 2, unknown, two), -200);
    EXPECT_EQ(ZelsysGetStringGlobalParamValue(sys, 1, gk, tv), -200);   // gk has no text value

    // Changes before initialisation reach the parameters that refer to them;
    // a missing name is added.
    const double nv[1] = {2.0};
    ASSERT_EQ(ZelsysSetDoubleGlobalParamValue(sys, 1, gk, nv), 0);
    const char* newTag[1] = {"beta"};
    ASSERT_EQ(ZelsysSetStringGlobalParamValue(sys, 1, tag, newTag), 0);
    const char* added[1] = {"gnew"};
    const int iv[1] = {4};
    // An unknown name is created by the integer setter and then reads back as the double 4.0.
    ASSERT_EQ(ZelsysSetIntGlobalParamValue(sys, 1, added, iv), 0);
    ASSERT_EQ(ZelsysGetDoubleGlobalParamValue(sys, 1, added, v), 0);
    EXPECT_EQ(v[0], 4.0);
    // At initialisation the parameters are re-evaluated from the new globals: k = gk = 2, hi = 2 *
    // 2 = 4, and the label expands to "tank-" followed by the new tag.
    ASSERT_EQ(ZelsysInitME(sys, 0), 0);
    EXPECT_EQ(sys->model->realParams[0], 2.0);   // k = gk
    EXPECT_EQ(sys->model->realParams[2], 4.0);   // hi = gk*2
    EXPECT_STREQ(sys->model->textParams[0], "tank-beta");

    // Global parameters are only changed before initialisation.
    const double late[1] = {9.0};
    // The refused late change leaves gk at 2.0, as the read below shows.
    EXPECT_EQ(ZelsysSetDoubleGlobalParamValue(sys, 1, gk, late), -1);
    ASSERT_EQ(ZelsysGetDoubleGlobalParamValue(sys, 1, gk, v), 0);
    EXPECT_EQ(v[0], 2.0);
}

TEST_F(ZelsysTest, DirectoriesAndFileNamesOnlyWhenInstantiated) {
    Instantiate();
    const std::string dir = ::testing::TempDir();
    ASSERT_EQ(ZelsysSetInputDir(sys, dir.c_str()), 0);
    ASSERT_EQ(ZelsysSetOutputDir(sys, dir.c_str()), 0);
    ASSERT_EQ(ZelsysSetBaseFilesName(sys, "tank", nullptr), 0);
    ASSERT_EQ(ZelsysSetResultFilesName(sys, "tank_results"), 0);
    // Naming the result files marks them as chosen by the user.
    EXPECT_EQ(sys->fileNames->userResults, 1);
    EXPECT_STREQ(sys->fileNames->baseName, "tank");
    // A copy of the directory before set-up, to show that the refused changes after set-up leave
    // it as it was.
    const std::string inputBefore = sys->fileNames->inputDir;
    ASSERT_EQ(ZelsysSetUp(sys, 1), 0);
    EXPECT_EQ(ZelsysSetInputDir(sys, "/elsewhere"), -1);
    EXPECT_EQ(ZelsysSetOutputDir(sys, "/elsewhere"), -1);
    EXPECT_EQ(ZelsysSetBaseFilesName(sys, "other", nullptr), -1);
    EXPECT_EQ(ZelsysSetResultFilesName(sys, "other"), -1);
    EXPECT_EQ(std::string(sys->fileNames->inputDir), inputBefore);
    EXPECT_STREQ(sys->fileNames->baseName, "tank");
    // A null system is refused.
    EXPECT_EQ(ZelsysSetInputDir(nullptr, "/x"), -1);
}

TEST_F(ZelsysTest, RunInterruptRequest) {
    EXPECT_EQ(ZelsysRequestRunInterrupt(nullptr), -1);
    Running();
    // The request only raises the flag; the lifecycle word stays running until termination.
    ASSERT_EQ(ZelsysRequestRunInterrupt(sys), 0);
    EXPECT_EQ(sys->runInterrupt, 1);
    EXPECT_EQ(State(), ZELSYS_RUNNING);
    ASSERT_EQ(ZelsysTerminate(sys), 0);
    // Once terminated, an interrupt can no longer be requested.
    EXPECT_EQ(ZelsysRequestRunInterrupt(sys), -1);
}

TEST_F(ZelsysTest, StaticQuestionsAboutTheModel) {
    // These questions concern the compiled model, so they are asked before any system is
    // instantiated, and ZelsysGetState accepts a null system.
    int nIn = -1, nOut = -1, nStates = -1, nImplicit = -1;
    ASSERT_EQ(ZelsysGetModelInfo(&nIn, &nOut, &nStates, &nImplicit), 0);
    EXPECT_EQ(nIn, 1);
    EXPECT_EQ(nOut, 2);
    EXPECT_EQ(nStates, 2);
    EXPECT_EQ(nImplicit, 0);
    const char* in[1] = {nullptr};
    const char* out[2] = {nullptr, nullptr};
    ASSERT_EQ(ZelsysGetModelPortName(in, out), 0);
    EXPECT_STREQ(in[0], "u");
    EXPECT_STREQ(out[0], "level");
    EXPECT_STREQ(out[1], "lim");
    int n = 0;
    ASSERT_EQ(ZelsysGetModelNumParam(&n), 0);
    EXPECT_EQ(n, TM_NPARAM);

    const int idx[4] = {TM_P_ORDER, TM_P_K, TM_P_LABEL, TM_P_COUNT_INIT};
    int types[4] = {-1, -1, -1, -1};
    ASSERT_EQ(ZelsysGetParamType(4, idx, types), 0);
    // Type codes: 0 integer, 1 real, 2 text. The count's initial value is stored as a real.
    EXPECT_EQ(types[0], 0);
    EXPECT_EQ(types[1], 1);
    EXPECT_EQ(types[2], 2);
    EXPECT_EQ(types[3], 1);
    const int outside[1] = {TM_NPARAM};
    EXPECT_EQ(ZelsysGetParamType(1, outside, types), -101);

    // The offset is linked to its initial value and to its nominal value:
    // this entry takes the last record in table order.
    const int vars[2] = {TM_V_OFFSET, TM_V_K};
    int params[2] = {-1, -1}, ptypes[2] = {-1, -1};
    // The offset variable is linked to both its initial-value and nominal parameters, and the
    // later record in the table (the nominal one) wins.
    ASSERT_EQ(ZelsysFindParamFromVar(2, vars, params, ptypes), 0);
    EXPECT_EQ(params[0], TM_P_OFFSET_NOM);
    EXPECT_EQ(ptypes[0], 1);
    EXPECT_EQ(params[1], TM_P_K);
    const int unlinked[2] = {TM_V_N, TM_V_LEVEL};
    // TM_V_N resolves to TM_P_N, then TM_V_LEVEL has no parameter, so -101 comes back with only
    // the first slot filled.
    EXPECT_EQ(ZelsysFindParamFromVar(2, unlinked, params, ptypes), -101);
    EXPECT_EQ(params[0], TM_P_N);   // filled up to the unlinked variable
    EXPECT_EQ(ZelsysGetState(nullptr), 0);
}

TEST_F(ZelsysTest, LoggerReceivesTheRuntimeText) {
    std::string seen;
    // ZelsysSetLogger takes a plain function, so the lambda cannot capture; it reaches the local
    // string through this static pointer.
    static std::string* target = nullptr;
    target = &seen;
    ASSERT_EQ(ZelsysSetLogger([](FILE*, const char* format, va_list args) {
                  char buffer[512];
                  // vsnprintf cuts the text to 511 characters plus the terminator, but returns the
                  // full length that the format would produce.
                  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
                  *target += buffer;
                  return n;
              }),
              0);
    Instantiate();
    EXPECT_NE(seen.find("Instantiating a system with 2 unknowns.\n"), std::string::npos);
    // With a null logger the runtime's text is dropped, so set-up and termination must not grow
    // the string.
    ZelsysSetLogger(nullptr);
    const size_t before = seen.size();
    ASSERT_EQ(ZelsysSetUp(sys, 1), 0);
    ZelsysTerminate(sys);
    EXPECT_EQ(seen.size(), before);   // no printer: the text is dropped
    // Cleared because the string it points at ends with this test.
    target = nullptr;
}

}  // namespace

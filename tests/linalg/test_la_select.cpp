// The linear-analysis selection: the unit's chosen inputs and outputs, the
// ".la" request file, the schedule of analysis times and the removal of older
// Jacobian files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "la_testutil.h"
#include "linalg/la_select.h"
#include "runtime/atend.h"
#include "runtime/filenames.h"
#include "runtime/zelsystem.h"
#include "tests/common/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

struct Numbers {
    int fixed = -1, control = -1, observer = -1, states = -1;
};
Numbers ReadNumbers() {
    Numbers n;
    double r, a, t;
    GetNumbers(&n.fixed, &n.control, &n.observer, &n.states, &r, &a, &t);
    return n;
}

// Variable numbers of the unit's 10 inputs and 10 outputs.
const int kInVars[10] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
const int kOutVars[10] = {200, 201, 202, 203, 204, 205, 206, 207, 208, 209};

// The selection is the current system's own.
class LASelectionFromIO : public ::testing::Test {
protected:
    void SetUp() override { zeltest::OpenSystem(&sys, 0, false); }
    void TearDown() override { zeltest::CloseSystem(&sys); }
    ZELSystem* sys = nullptr;
};

TEST_F(LASelectionFromIO, ChosenInputsAndOutputsInTheGivenOrder) {
    const int in[2] = {3, 0}, out[1] = {9};
    ASSERT_EQ(SetLADetailsFromIO(41, 0, 10, 10, 2, 1, in, out, kInVars, kOutVars, 0.0, 1.0, 1.0, 0.1), 0);
    const Numbers n = ReadNumbers();
    EXPECT_EQ(n.fixed, 0);
    EXPECT_EQ(n.control, 2);
    EXPECT_EQ(n.observer, 1);
    EXPECT_EQ(n.states, 41);
    for (int i = 0; i < 41; ++i) EXPECT_EQ(GetLAState(i), 1) << i;
    EXPECT_EQ(GetLAControl(0), 103);
    EXPECT_EQ(GetLAControl(1), 100);
    EXPECT_EQ(GetLAObserver(0), 209);
    double r, a, t;
    GetNumbers(nullptr, nullptr, nullptr, nullptr, &r, &a, &t);
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(t, 0.1);
}

TEST_F(LASelectionFromIO, ErrorsLeaveAnEmptySelection) {
    const int ten[1] = {10}, neg[1] = {-1}, ok[1] = {0};
    const int eleven[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    struct Case {
        const char* what;
        int n, nin, nout, kc, ko;
        const int *in, *out, *inVars, *outVars;
    } cases[] = {
        {"input index 10 of 10", 41, 10, 10, 1, 1, ten, ok, kInVars, kOutVars},
        {"output index 10 of 10", 41, 10, 10, 1, 1, ok, ten, kInVars, kOutVars},
        {"negative input index", 41, 10, 10, 1, 0, neg, nullptr, kInVars, kOutVars},
        {"11 chosen inputs of 10", 41, 10, 10, 11, 0, eleven, nullptr, kInVars, kOutVars},
        {"11 chosen outputs of 10", 41, 10, 10, 0, 11, nullptr, eleven, kInVars, kOutVars},
        {"nothing at all", 0, 10, 10, 0, 0, nullptr, nullptr, kInVars, kOutVars},
        {"no chosen-input list", 41, 10, 10, 1, 0, nullptr, nullptr, kInVars, kOutVars},
        {"no input-variable table", 41, 10, 10, 1, 0, ok, nullptr, nullptr, kOutVars},
        {"negative state count", -1, 10, 10, 1, 0, ok, nullptr, kInVars, kOutVars},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int in[2] = {1, 2}, out[1] = {3};
        ASSERT_EQ(SetLADetailsFromIO(41, 0, 10, 10, 2, 1, in, out, kInVars, kOutVars, 0.0, 1.0, 1.0, 0.1), 0);
        EXPECT_EQ(SetLADetailsFromIO(c.n, 0, c.nin, c.nout, c.kc, c.ko, c.in, c.out, c.inVars, c.outVars, 0.0, 1.0,
                                     1.0, 0.1),
                  -1);
        const Numbers n = ReadNumbers();
        EXPECT_EQ(n.fixed, 0);
        EXPECT_EQ(n.control, 0);
        EXPECT_EQ(n.observer, 0);
        EXPECT_EQ(GetLAState(0), 0);
        EXPECT_EQ(GetLAControl(0), -1);
        EXPECT_EQ(GetLAObserver(0), -1);
    }
}

// The selection belongs to a system: with none current, nothing is selected
// and nothing can be set.
TEST(LASelectionWithoutASystem, NothingIsSelectedOrSet) {
    SetGlobalSystem(nullptr);
    const int in[1] = {0};
    EXPECT_EQ(SetLADetailsFromIO(2, 0, 10, 10, 1, 0, in, nullptr, kInVars, kOutVars, 0.0, 1.0, 1.0, 0.1), -1);
    SetLADetails("/nonexistent/module.la", 2, 20, 0.0, 1e-3, 1e-6, 2.0);
    EXPECT_EQ(ThereIsLA(), 0);
    EXPECT_EQ(GetLAState(0), 0);
    EXPECT_EQ(GetLAControl(0), -1);
    EXPECT_EQ(CheckForLATime(0.0), 1e30);
    const Numbers n = ReadNumbers();
    EXPECT_EQ(n.control, 0);
    EXPECT_EQ(n.states, 0);
}

// A system with file names in a fresh directory, for the request files.
class RequestFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = zeltest::MakeTempDir("lareq");
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(createCommonZelsystem(&sys, 8, 20, 8, 0), 0);
        SetGlobalSystem(sys);
        ConstructFileNames(sys, (dir + "/module").c_str(), nullptr);
    }
    void TearDown() override {
        ZelCallAtEnd(0);   // the run ends: the time list is positioned afresh next time
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& text, const std::string& name = "module.la") {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Reads the request file for n states and 20 variables at time t; returns
    // what was printed.
    std::string read(const std::string& text, int n = 8, double t = 0.0) {
        MessageCapture capture;
        SetLADetails(write(text).c_str(), n, 20, t, 1e-3, 1e-6, 2.0);
        return MessageCapture::text();
    }
    std::vector<int> freeStates(int n) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i) v.push_back(GetLAState(i));
        return v;
    }
    ZELSystem* sys = nullptr;
    std::string dir;
};

TEST_F(RequestFile, AFullFileSetsTheSelectionAndTheTimes) {
    // Blank and indented lines are skipped; the fixed-state indices follow
    // on the next lines; times in any order and with a 'd' exponent.
    const std::string printed =
        read("3\n\n  3.0\n1.0d0\n2\n2 fixed states 1\n5\n 7\n2\n10 11\n1\n\n12\n", 8, 0.5);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(ThereIsLA(), 1);
    const Numbers n = ReadNumbers();
    EXPECT_EQ(n.fixed, 2);
    EXPECT_EQ(n.control, 2);
    EXPECT_EQ(n.observer, 1);
    EXPECT_EQ(n.states, 8);
    EXPECT_EQ(freeStates(9), (std::vector<int>{1, 1, 1, 1, 1, 0, 1, 0, 1}));   // 8 states + 1 implicit
    EXPECT_EQ(GetLAControl(0), 10);
    EXPECT_EQ(GetLAControl(1), 11);
    EXPECT_EQ(GetLAObserver(0), 12);
    // Times 3, 1, 2 are used as 1, 2, 3.
    EXPECT_EQ(CheckForLATime(0.9), 1e30);
    EXPECT_EQ(CheckForLATime(1.0), 1.0);
    EXPECT_EQ(CheckForLATime(5.0), 2.0);
    EXPECT_EQ(CheckForLATime(5.0), 3.0);
    EXPECT_EQ(ThereIsLA(), 1);
    EXPECT_EQ(CheckForLATime(5.0), 1e30);
    EXPECT_EQ(ThereIsLA(), 0);
}

TEST_F(RequestFile, OneFixedStateOfEightAndTooFewStates) {
    EXPECT_EQ(read("2\n1\n2\n1 fixed states 0\n5\n0\n0\n", 8), "");
    EXPECT_EQ(ReadNumbers().fixed, 1);
    EXPECT_EQ(freeStates(8), (std::vector<int>{1, 1, 1, 1, 1, 0, 1, 1}));
    EXPECT_EQ(read("2\n1\n2\n1 fixed states 0\n5\n0\n0\n", 3),
              "Error in specification of fixed states in linear analysis file\n");
    EXPECT_EQ(ReadNumbers().fixed, 0);
}

TEST_F(RequestFile, AFirstCountOfZeroChangesNothing) {
    ASSERT_EQ(read("2\n1\n2\n1 fixed states 0\n5\n1\n3\n0\n"), "");
    EXPECT_EQ(read("0\n"), "");
    const Numbers n = ReadNumbers();
    EXPECT_EQ(n.fixed, 1);
    EXPECT_EQ(n.control, 1);
    EXPECT_EQ(GetLAControl(0), 3);
}

// Each faulty file with two requested times prints its message and empties
// the selection; with one requested time it is dropped without a message.
TEST_F(RequestFile, FaultyFiles) {
    struct Case {
        const char* body;   // after the times
        const char* message;
    } cases[] = {
        {"", "Can't read linear analysis file"},
        {"fixed states\n", "Can't read linear analysis file"},
        {"-1 fixed states 0\n0\n0\n", "Error in specification of fixed states in linear analysis file"},
        {"9 fixed states 0\n", "Error in specification of fixed states in linear analysis file"},
        // More states and implicit variables than the model has variables.
        {"0 fixed states 2000000000\n0\n0\n", "Error in specification of fixed states in linear analysis file"},
        {"1 fixed states 0\n8\n0\n0\n", "Error in specification of fixed states in linear analysis file"},
        {"2 fixed states 0\n3 3\n0\n0\n", "Error in specification of fixed states in linear analysis file"},
        {"2 fixed states 0\n3\n", "Can't read linear analysis file"},
        {"0 fixed states 0\nx\n", "Can't read linear analysis file"},
        {"0 fixed states 0\n2\n4\n", "Can't read linear analysis file"},
        {"0 fixed states 0\n1\n20\n0\n", "Error in specification of control variable in linear analysis file"},
        {"0 fixed states 0\n1\n-1\n0\n", "Error in specification of control variable in linear analysis file"},
        {"0 fixed states 0\n0\n1\n25\n", "Error in specification of observer variable in linear analysis file"},
        {"0 fixed states 0\n0\n", "Can't read linear analysis file"},
        {"8 fixed states 0\n0 1 2 3 4 5 6 7\n0\n0\n",
         "Arrays A, B, C and D are all null, can't do linear analysis\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_EQ(read("1\n1\n1 fixed states 0\n2\n1\n4\n1\n5\n"), "");
        EXPECT_EQ(read(std::string("2\n1\n2\n") + c.body), std::string(c.message) + "\n");
        const Numbers n = ReadNumbers();
        EXPECT_EQ(n.fixed + n.control + n.observer, 0);
        EXPECT_EQ(GetLAControl(0), -1);
        EXPECT_EQ(read(std::string("1\n1\n") + c.body), "");
    }
    EXPECT_EQ(read("x\n"), "");
    EXPECT_EQ(read("2\n1\n"), "Can't read linear analysis file\n");
    // A huge count claims nothing that the file does not fill.
    EXPECT_EQ(read("2000000000\n1\n2\n"), "Can't read linear analysis file\n");
    EXPECT_EQ(read("2\n1\nnot a time\n"), "Can't read linear analysis file\n");
    // A file that cannot be opened is read like an unreadable first line.
    MessageCapture capture;
    SetLADetails((dir + "/none.la").c_str(), 8, 20, 0.0, 1e-3, 1e-6, 2.0);
    EXPECT_EQ(MessageCapture::text(), "");
    EXPECT_EQ(ReadNumbers().control, 0);
    // Beyond the range of a double (1e320) is no time either, nor is inf.
    const std::string rest = "\n1 fixed states 0\n2\n1\n4\n1\n5\n";
    ASSERT_EQ(read("2\n1\n1e300" + rest), "");
    EXPECT_EQ(read("2\n1\n1" + std::string(330, '0') + "e-10" + rest), "Can't read linear analysis file\n");
    EXPECT_EQ(read("2\n1\n-inf" + rest), "Can't read linear analysis file\n");
}

TEST_F(RequestFile, AnalysisTimesComeOutOnePerCall) {
    // Times {1, 2}, first call (inside the reading) at t = 1.5.
    ASSERT_EQ(read("2\n1\n2\n0 fixed states 0\n1\n3\n0\n", 8, 1.5), "");
    EXPECT_EQ(ThereIsLA(), 1);
    EXPECT_EQ(CheckForLATime(1.9), 1e30);
    EXPECT_EQ(CheckForLATime(2.0), 2.0);
    EXPECT_EQ(ThereIsLA(), 1);
    EXPECT_EQ(CheckForLATime(2.1), 1e30);
    EXPECT_EQ(ThereIsLA(), 0);

    // A new run positions its list afresh; a single time already passed
    // ends the analysis at once.
    ZelCallAtEnd(0);
    ASSERT_EQ(read("1\n1\n0 fixed states 0\n1\n3\n0\n", 8, 4.0), "");
    EXPECT_EQ(ThereIsLA(), 0);
    EXPECT_EQ(CheckForLATime(5.0), 1e30);
}

TEST(LATimes, CompareOrdersAscending) {
    const double one = 1.0, two = 2.0;
    EXPECT_EQ(LA_cmp(&one, &two), -1);
    EXPECT_EQ(LA_cmp(&two, &one), 1);
    EXPECT_EQ(LA_cmp(&one, &one), 0);
}

// Accepting a request file removes the model's numbered Jacobian files from
// its output directory, matching names literally (nothing is handed to a
// command processor), and nothing else.
TEST_F(RequestFile, OlderJacobianFilesAreRemovedByName) {
    const std::vector<std::string> doomed = {"module.jac0", "module.jac7", "module.jac12"};
    const std::vector<std::string> kept = {"module.jac123", "module.jacx", "module.jac", "module.jac1.run",
                                           "other.jac0", "module.la", "xmodule.jac1"};
    for (const auto& f : doomed) write("1\n", f);
    for (const auto& f : kept) write("1\n", f);
    fs::create_directory(dir + "/module.jac3");
    ASSERT_EQ(read("1\n1\n0 fixed states 0\n1\n3\n0\n"), "");
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.insert(e.path().filename().string());
    for (const auto& f : doomed) EXPECT_EQ(left.count(f), 0u) << f;
    for (const auto& f : kept) EXPECT_EQ(left.count(f), 1u) << f;
    EXPECT_EQ(left.count("module.jac3"), 1u);

    // With a run extension only the files of that extension go.
    ZelSetModelBaseName(sys, "module", "run");
    ZelConstructFileName(sys);
    write("1\n", "module.jac4");
    ASSERT_EQ(read("1\n1\n0 fixed states 0\n1\n3\n0\n"), "");
    EXPECT_FALSE(fs::exists(dir + "/module.jac1.run"));
    EXPECT_TRUE(fs::exists(dir + "/module.jac4"));
}

// A model name full of shell syntax is only ever a name.
TEST_F(RequestFile, AModelNameWithShellSyntaxIsOnlyAName) {
    const std::string name = "m\" & touch pwned & \"$(touch pwned2)";
    ConstructFileNames(sys, (dir + "/" + name).c_str(), nullptr);
    write("1\n", name + ".jac1");
    write("1\n", "keep.jac1");
    ASSERT_EQ(read("1\n1\n0 fixed states 0\n1\n3\n0\n"), "");
    EXPECT_FALSE(fs::exists(dir + "/" + name + ".jac1"));
    EXPECT_TRUE(fs::exists(dir + "/keep.jac1"));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir + "/pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
}

}  // namespace

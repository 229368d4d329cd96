// Results file (byte layout, save flags, continuation and old final values,
// the size limit), the output hook and its progress lines, the slave buffer.
// Files are read back with explicit little-endian unpacking.
#include <stdlib.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/filenames.h"
#include "runtime/results.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "runtime/slaveprocess.h"
#include "runtime/slavepipes.h"
#include "test_evalservices_support.h"
#include "tests/common/scratch_dir.h"

namespace {
namespace fs = std::filesystem;

std::string Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
int32_t Int(const std::string& b, size_t off) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(off + static_cast<size_t>(i)));
    return static_cast<int32_t>(v);
}
double Dbl(const std::string& b, size_t off) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(off + static_cast<size_t>(i)));
    return std::bit_cast<double>(v);
}
// The doubles of a file from byte offset on.
std::vector<double> Doubles(const std::string& b, size_t off) {
    std::vector<double> v;
    for (; off + 8 <= b.size(); off += 8) v.push_back(Dbl(b, off));
    return v;
}
std::string Le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    return s;
}
std::string Le64(double d) {
    const uint64_t v = std::bit_cast<uint64_t>(d);
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i) s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Explicit-model evaluator of the tests: records what it saw and may report
// a discontinuity through the flag.
struct Seen {
    int calls = 0;
    int printing = -1;
    int flag = -1;
    int raise = 0;       // flag value to leave behind (0: unchanged)
    double* residual = nullptr;
};
Seen g_seen;
void Evaluator(ZELSystem*, double t, double* y, double* yp, void*, int* flag) {
    ++g_seen.calls;
    g_seen.printing = isprint_();
    g_seen.flag = *flag;
    if (yp && y) yp[0] = -y[0] + t;
    if (g_seen.raise) *flag = g_seen.raise;
}
void Residual(ZELSystem*, double, double*, double*, double* delta, int* flag) {
    ++g_seen.calls;
    g_seen.printing = isprint_();
    g_seen.residual = delta;
    delta[0] = delta[1] = 12345.0;
    if (g_seen.raise) *flag = g_seen.raise;
}

// A system of 5 variables in a fresh directory; its file names are
// <dir>/m.results, m.ssf, m.state, m.err, m.zelperf.
class Results : public ::testing::Test {
protected:
    void Make(int nExplicit, int nUnknowns) {
        zeltest::ClearText();
        zelInstallFprintf(&zeltest::CapturePrinter);
        ASSERT_EQ(createCommonZelsystem(&sys, nExplicit, 5, nUnknowns, 0), 0);
        SetGlobalSystem(sys);
        sys->variables = vars;
        dir = zeltest::MakeTempDir("zelresults");
        ASSERT_FALSE(dir.empty());
        ConstructFileNames(sys, (dir + "/m").c_str(), nullptr);
        sys->simOptions->finalTime = 10.0;
        g_seen = Seen{};
    }
    void SetUp() override { Make(2, 2); }
    void TearDown() override {
        if (sys) {
            SetGlobalSystem(sys);
            ZelCallAtEnd(0);
            sys->variables = nullptr;
            deleteCommonZelsystem(&sys);
        }
        SetGlobalSystem(nullptr);
        zelInstallFprintf(&std::vfprintf);
        ZelSetClock(nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string name(const char* ext) const { return dir + "/m" + ext; }
    ZELResOutputRecord& rec() { return *sys->resultsOutput; }
    void SetVars(double base) {
        for (int i = 0; i < 5; ++i) vars[i] = base + i;
    }
    // Prepares the results and writes records at the given times (variables
    // base = 10 t).
    void Run(std::initializer_list<double> times, double* tstart = nullptr) {
        double t0 = 0;
        ASSERT_EQ(ZelReadFile(sys, tstart ? tstart : &t0, nullptr), 0);
        for (double t : times) {
            SetVars(10 * t);
            ZELResOutputResults(sys, t);
        }
    }

    ZELSystem* sys = nullptr;
    double vars[5] = {};
    std::string dir;
};

}  // namespace

// Saving variables 1 and 3 of 5: header 0, -2, 1, 3; one record (t, v1, v3)
// then the full record; the next record overwrites the full one and is
// followed by a new one.
TEST_F(Results, SelectedVariablesLayout) {
    Write(name(".ssf"), "0\n1\n0\n1\n0\n");
    double t0 = 0;
    ASSERT_EQ(ZelReadFile(sys, &t0, nullptr), 0);
    std::string b = Bytes(name(".results"));
    ASSERT_EQ(b.size(), 16u);
    EXPECT_EQ(Int(b, 0), 0);
    EXPECT_EQ(Int(b, 4), -2);
    EXPECT_EQ(Int(b, 8), 1);
    EXPECT_EQ(Int(b, 12), 3);

    SetVars(10);
    ZELResOutputResults(sys, 0.5);
    b = Bytes(name(".results"));
    EXPECT_EQ(Int(b, 0), 1);
    EXPECT_EQ(Doubles(b, 16), (std::vector<double>{0.5, 11, 13, 0.5, 10, 11, 12, 13, 14}));

    SetVars(20);
    ZELResOutputResults(sys, 1.0);
    b = Bytes(name(".results"));
    EXPECT_EQ(Int(b, 0), 2);
    EXPECT_EQ(Doubles(b, 16), (std::vector<double>{0.5, 11, 13, 1.0, 21, 23, 1.0, 20, 21, 22, 23, 24}));
    EXPECT_EQ(rec().lastOutputTime, 1.0);
}

TEST_F(Results, EveryVariableSavedWithoutSaveFlagsFile) {
    Run({0.5, 1.0});
    const std::string b = Bytes(name(".results"));
    EXPECT_EQ(Int(b, 0), 2);
    EXPECT_EQ(Int(b, 4), 5);   // S = n
    EXPECT_EQ(Doubles(b, 8), (std::vector<double>{0.5, 5, 6, 7, 8, 9, 1.0, 10, 11, 12, 13, 14}));
}

// A line without a number and a missing line keep flag 0; lines past n are
// ignored; any non-zero number saves.
TEST_F(Results, SaveFlagsFileRules) {
    struct Case {
        std::string text;
        int k;
        std::vector<int32_t> flags;
    };
    const std::string longLine(5000, ' ');
    const Case cases[] = {
        {"1\n\nx1\n-3\n", 2, {1, 0, 0, 1, 0}},
        {"1\n1\n1\n1\n2\n0\n0\n", 5, {1, 1, 1, 1, 1}},
        {" 0\n7 extra\n", 1, {0, 1, 0, 0, 0}},
        // a long blank line is one line, not several
        {longLine + "\n1\n", 1, {0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Write(name(".ssf"), c.text);
        sys->resultsOutput = InitZELResOutput(5);
        EXPECT_EQ(InitSaveFlags(sys), c.k) << c.text;
        EXPECT_EQ(rec().saveFlags, c.flags) << c.text;
        EXPECT_EQ(rec().headerSize, c.k < 5 ? 8 + 4 * c.k : 8);
        FreeZELResOutput(sys->resultsOutput);
        sys->resultsOutput = nullptr;
    }
}

// Run 2 continues run 1: last time and all n values read, N kept, records
// appended after the last one (over the trailing full record).
TEST_F(Results, ContinuationAppends) {
    Write(name(".ssf"), "0\n1\n0\n1\n0\n");
    Run({1, 2, 3});
    ASSERT_EQ(CloseResultsFile(sys), 0);
    SetVars(0);
    sys->runFlags->conRun = 1;
    double tstart = -1;
    Run({}, &tstart);
    EXPECT_EQ(tstart, 3.0);
    EXPECT_EQ(std::vector<double>(vars, vars + 5), (std::vector<double>{30, 31, 32, 33, 34}));
    EXPECT_EQ(rec().recordCount, 3);
    EXPECT_EQ(sys->runFlags->conRun, 1);
    EXPECT_EQ(zeltest::ErrText(), "");

    SetVars(40);
    ZELResOutputResults(sys, 4);
    const std::string b = Bytes(name(".results"));
    EXPECT_EQ(Int(b, 0), 4);
    EXPECT_EQ(Doubles(b, 16), (std::vector<double>{1, 11, 13, 2, 21, 23, 3, 31, 33, 4, 41, 43,
                                                    4, 40, 41, 42, 43, 44}));
}

// Old final values: values read, old file closed, a new file written.
TEST_F(Results, OldFinalValuesStartANewFile) {
    Run({1, 2});
    CloseResultsFile(sys);
    SetVars(0);
    sys->runFlags->useFinalVal = 1;
    double tstart = -1;
    Run({}, &tstart);
    EXPECT_EQ(tstart, -1.0);   // the stored time is dropped
    EXPECT_EQ(std::vector<double>(vars, vars + 5), (std::vector<double>{20, 21, 22, 23, 24}));
    EXPECT_EQ(sys->runFlags->useFinalVal, 1);
    const std::string b = Bytes(name(".results"));
    EXPECT_EQ(b.size(), 8u);
    EXPECT_EQ(Int(b, 0), 0);
    EXPECT_EQ(Int(b, 4), 5);
}

// A stored time at or after the final time warns and goes on; a missing
// file starts a new run with a notice.
TEST_F(Results, ContinuationEdges) {
    Run({1, 2, 3});
    CloseResultsFile(sys);
    sys->simOptions->finalTime = 3.0;
    sys->runFlags->conRun = 1;
    double tstart = 0;
    Run({}, &tstart);
    EXPECT_EQ(zeltest::ErrText(),
              "\nWarning: continuation run with empty time interval\nstart time = 3 s\nfinal time = 3 s\n");
    EXPECT_GE(rec().fd, 0);
    CloseResultsFile(sys);

    zeltest::ClearText();
    fs::remove(name(".results"));
    Run({});
    EXPECT_EQ(sys->runFlags->conRun, 0);
    EXPECT_NE(zeltest::ErrText().find(name(".results")), std::string::npos) << zeltest::ErrText();
    EXPECT_EQ(Bytes(name(".results")).size(), 8u);
}

// An old file that does not fit this run stops it with the texts of the
// run kind; numbers out of range or not ascending are refused the same way;
// a file shorter than its header claims is "nothing found".
TEST_F(Results, OldFilesThatDoNotFit) {
    const std::string changedCon = "\nNumber of variables to be saved has changed,\ncannot perform continuation run.\n";
    const std::string changedOld = "\nNumber of variables to be saved has changed,\ncannot use old final values.\n";
    const std::string notSameCon =
        "\nVariables to be saved are not the same as in the\nprevious run: cannot perform continuation run.\n";
    const std::string notSameOld =
        "\nVariables to be saved are not the same as in the\nprevious run: cannot use old final values.\n";
    std::string record;   // one selected record and the full one
    for (double d : {1.0, 11.0, 13.0, 1.0, 10.0, 11.0, 12.0, 13.0, 14.0}) record += Le64(d);
    struct Case {
        std::string file;
        bool continuation;
        std::string text;   // empty: nothing found, a new run
    };
    const std::string h13 = Le32(1) + Le32(-2) + Le32(1) + Le32(3);
    const Case cases[] = {
        {Le32(1) + Le32(5) + record.substr(24), true, changedCon},          // all saved before
        {Le32(1) + Le32(5) + record.substr(24), false, changedOld},
        {Le32(0) + Le32(-2) + Le32(1) + Le32(3), true, changedCon},         // no record
        {Le32(1) + Le32(-2) + Le32(1) + Le32(4) + record, true, notSameCon},
        {Le32(1) + Le32(-2) + Le32(1) + Le32(4) + record, false, notSameOld},
        {Le32(1) + Le32(-2) + Le32(3) + Le32(1) + record, true, notSameCon},  // not ascending
        {Le32(1) + Le32(-2) + Le32(1) + Le32(1) + record, true, notSameCon},  // repeated
        {Le32(1) + Le32(-2) + Le32(1) + Le32(70000) + record, true, notSameCon},  // out of range
        {Le32(1) + Le32(-2) + Le32(-1) + Le32(3) + record, true, notSameCon},
        {Le32(9) + h13.substr(4) + record, true, ""},                        // shorter than N claims
        {Le32(1) + Le32(-2) + Le32(1), true, ""},                            // numbers cut
        {Le32(1), true, changedCon},                                         // header cut
    };
    for (const Case& c : cases) {
        Write(name(".ssf"), "0\n1\n0\n1\n0\n");
        Write(name(".results"), c.file);
        zeltest::ClearText();
        sys->runFlags->conRun = c.continuation;
        sys->runFlags->useFinalVal = !c.continuation;
        double t = 0;
        const int status = zeltest::FatalStatus([&] { ZelReadFile(sys, &t, nullptr); });
        if (c.text.empty()) {
            EXPECT_EQ(status, -999);
            EXPECT_EQ(sys->runFlags->conRun, 0);
            CloseResultsFile(sys);
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(zeltest::ErrText(), c.text);
        }
    }
}

// Results not creatable: the open text through DisplayMessage (fatal without
// a display hook); with a display hook the run goes on.
TEST_F(Results, FileNotCreatable) {
    ZelSetResultFileName(sys, (dir + "/missing/r.results").c_str());
    ZelConstructFileName(sys);
    double t = 0;
    EXPECT_EQ(zeltest::FatalStatus([&] { ZelReadFile(sys, &t, nullptr); }), 1);
    EXPECT_EQ(zeltest::ErrText(), "Cannot open results file '" + dir + "/missing/r.results'\n");
    static std::string shown;
    sys->displayHook = [](ZELSystem*, const char* text) {
        shown = text;
        return 0;
    };
    EXPECT_EQ(ZelReadFile(sys, &t, nullptr), -1);
    EXPECT_EQ(shown, "Cannot open results file '" + dir + "/missing/r.results'");
    ZELResOutputResults(sys, 1.0);   // no file: progress only
}

// The output hook evaluates once with the printing flag set and writes; a
// flag change writes nothing and keeps the last print time; disabled results
// evaluate and write nothing.
TEST_F(Results, OutputHookExplicit) {
    sys->funcEval = &Evaluator;
    Run({});
    double y[2] = {1, 0}, yp[2] = {0, 0};
    int flag = 1;
    SetVars(7);
    ZELResOutput(sys, 0.5, y, yp, &flag);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.printing, 1);
    EXPECT_EQ(g_seen.flag, 1);
    EXPECT_EQ(isprint_(), 0);
    EXPECT_EQ(yp[0], -0.5);
    EXPECT_EQ(GetLastPrintTime(), 0.5);
    EXPECT_EQ(Int(Bytes(name(".results")), 0), 1);

    g_seen.raise = 3;
    ZELResOutput(sys, 0.7, y, yp, &flag);
    EXPECT_EQ(flag, 3);
    EXPECT_EQ(GetLastPrintTime(), 0.5);
    EXPECT_EQ(Int(Bytes(name(".results")), 0), 1);
    EXPECT_EQ(rec().lastOutputTime, 0.5);

    CloseResultsFile(sys);
    fs::remove(name(".results"));
    sys->simOptions->resultsDisabled = 1;
    Run({});
    EXPECT_FALSE(fs::exists(name(".results")));
    flag = 1;
    g_seen = Seen{};
    ZELResOutput(sys, 0.9, y, yp, &flag);
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_EQ(GetLastPrintTime(), 0.5);
}

// An implicit model evaluates its residual into a scratch array, so the
// variable copy stays the reference of AreVarsChanged.
TEST_F(Results, OutputHookImplicitKeepsTheVariableCopy) {
    TearDown();
    Make(0, 2);
    sys->res = &Residual;
    Run({});
    SetVars(1);
    CopyVars(sys);
    double y[2] = {0, 0}, yp[2] = {0, 0};
    int flag = 1;
    ZELResOutput(sys, 0.5, y, yp, &flag);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.printing, 1);
    EXPECT_NE(g_seen.residual, sys->variableCopy);
    EXPECT_EQ(AreVarsChanged(sys), 0);
    EXPECT_EQ(Int(Bytes(name(".results")), 0), 1);
}

// "Time = %g" at every record unless silenced; streams flushed at most every
// 0.5 s of wall time.
TEST_F(Results, ProgressLines) {
    evaltest::FakeClock::install();
    Run({});
    struct Case {
        bool implicitModel;
        int mode, stab, cs;
        bool printed;
    };
    const Case cases[] = {
        {false, 0, 0, 0, true}, {false, 2, 0, 0, false}, {false, 0, 1, 0, false},
        {false, 0, 0, 1, true}, {true, 0, 0, 1, false},  {true, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        sys->nExplicit = c.implicitModel ? 0 : sys->nUnknowns;
        sys->simOptions->discPrintMode = c.mode;
        sys->runFlags->stabilizingRun = c.stab;
        sys->runFlags->consistSVrun = c.cs;
        zeltest::ClearText();
        ZELResOutputResults(sys, 1.25);
        EXPECT_EQ(zeltest::OutText(), c.printed ? "Time = 1.25\n" : "");
    }
    sys->nExplicit = sys->nUnknowns;
    sys->simOptions->discPrintMode = 0;
    sys->runFlags->stabilizingRun = sys->runFlags->consistSVrun = 0;
    const int64_t ticks[] = {1000, 1400, 1500, 1501, 1900, 2002};
    const int64_t flushed[] = {1000, 1000, 1000, 1501, 1501, 2002};
    rec().lastConsoleFlushMs = 0;
    for (size_t i = 0; i < std::size(ticks); ++i) {
        evaltest::FakeClock::tick() = ticks[i];
        ZELResOutputResults(sys, 2.0);
        EXPECT_EQ(rec().lastConsoleFlushMs, flushed[i]) << ticks[i];
    }
}

// The 2 GiB limit, computed in 64 bits: a record that would pass it prints
// the four lines and closes the file, and the run goes on; one that fits is
// written at its offset beyond 2^31 - 256.
TEST_F(Results, MasterWriterSizeLimit) {
    Run({1});
    // all saved: H = 8, d = 6, n = 5; the check is 8 + 8 (p + 6 + 6 + 5)
    // with p the position before the record.
    const int32_t fits = (1 << 28) - 19;   // 8 + 8 (2^28 - 2) = 2^31 - 8
    rec().position = fits;
    SetVars(50);
    ZELResOutputResults(sys, 2);
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(name(".results"))), 8 + 8 * (static_cast<int64_t>(fits) + 6));
    EXPECT_EQ(zeltest::ErrText(), "");
    std::ifstream f(name(".results"), std::ios::binary);
    std::string tail(48, '\0');
    f.seekg(8 + 8 * static_cast<std::streamoff>(fits));
    f.read(tail.data(), 48);
    EXPECT_EQ(Doubles(tail, 0), (std::vector<double>{2, 50, 51, 52, 53, 54}));
    // Give the sparse file back (closed first by both readers: Windows
    // removes no open file).
    f.close();
    EXPECT_EQ(CloseResultsFile(sys), 0);
    fs::remove(name(".results"));

    Run({1});
    rec().position = fits + 1;      // 8 + 8 (2^28 - 1) = 2^31
    ZELResOutputResults(sys, 2);
    EXPECT_EQ(zeltest::ErrText(),
              "The result file has reached the 2 Gigabytes limit\n"
              "and simulation results are no longer being stored.\n"
              "To avoid this problem, reduce the number of saved variables\n"
              "or increase the print interval.\n\n");
    EXPECT_EQ(rec().fd, -1);
    EXPECT_EQ(Int(Bytes(name(".results")), 0), 1);
    rec().position = 1 << 28;       // 8 * 2^28 overflows 32 bits
    ZELResOutputResults(sys, 3);    // file closed: progress only
    EXPECT_EQ(CloseResultsFile(sys), -1);
}

// Slave buffer: grows by 10n + 10, ResetPositionCount drops unflushed
// records, the flush writes them at the right offset with N.
TEST_F(Results, SlaveBuffer) {
    Write(name(".ssf"), "0\n1\n0\n1\n0\n");
    Run({});
    EXPECT_EQ(rec().slaveCapacity, 60);
    // k = 2: each record 3 doubles, the full record 6 after the last one
    for (int r = 1; r <= 20; ++r) {
        SetVars(10 * r);
        ZELResOutputResultsSlave(sys, r);
        // grows when n + fill + 1 > capacity before the record
        const int fillBefore = r == 1 ? 0 : 3 * (r - 1) + 6;
        EXPECT_EQ(rec().slaveCapacity, fillBefore + 6 > 60 ? 120 : 60) << r;
    }
    EXPECT_EQ(rec().slaveFillSelected, 60);
    EXPECT_EQ(rec().slaveFillFull, 66);
    ResetPositionCount(sys);
    EXPECT_EQ(rec().recordCount, 0);
    SetVars(10);
    ZELResOutputResultsSlave(sys, 1);
    SetVars(20);
    ZELResOutputResultsSlave(sys, 2);
    ZELResFlushResultsSlave(sys);
    std::string b = Bytes(name(".results"));
    EXPECT_EQ(Int(b, 0), 2);
    EXPECT_EQ(Doubles(b, 16), (std::vector<double>{1, 11, 13, 2, 21, 23, 2, 20, 21, 22, 23, 24}));
    EXPECT_EQ(rec().recordsFlushed, 2);

    SetVars(30);
    ZELResOutputResultsSlave(sys, 3);
    SetVars(99);
    ZELResOutputResultsSlave(sys, 4);
    ResetPositionCount(sys);       // records 3 and 4 dropped
    EXPECT_EQ(rec().recordCount, 2);
    SetVars(30);
    ZELResOutputResultsSlave(sys, 3);
    ZELResFlushResultsSlave(sys);
    b = Bytes(name(".results"));
    EXPECT_EQ(Int(b, 0), 3);
    EXPECT_EQ(Doubles(b, 16), (std::vector<double>{1, 11, 13, 2, 21, 23, 3, 31, 33, 3, 30, 31, 32, 33, 34}));
}

TEST_F(Results, SlaveFlushSizeLimitStops) {
    Run({});
    ZELResOutputResultsSlave(sys, 1);
    // the position becomes 2^28 and the check 8 + 8 (2^28 + 6 + 5) > 2^31 - 1
    rec().position = (1 << 28) - 6;
    EXPECT_EQ(zeltest::FatalStatus([&] { ZELResFlushResultsSlave(sys); }), 1);
    EXPECT_EQ(zeltest::ErrText(),
              "The simulation has been stopped before\n"
              "the results file exceeds the 2 GigaBytes limit.\n"
              "To avoid this problem, reduce the number of saved variables\n"
              "or increase the communication interval.\n\n");
}

// In a slave process the output hook takes the slave writer.
TEST_F(Results, OutputHookOfASlaveBuffers) {
    int32_t in[2], out[2];
    ASSERT_TRUE(zelproc::MakePipe(in));
    ASSERT_TRUE(zelproc::MakePipe(out));
    int32_t fds[2] = {in[0], out[1]};
    int32_t zero = 0;
    connecDP_(fds, &zero, nullptr, &zero, nullptr, &zero, &zero);
    ASSERT_EQ(IsSlaveSystem(), 1);
    sys->funcEval = &Evaluator;
    Run({});
    double y[2] = {0, 0}, yp[2] = {0, 0};
    int flag = 1;
    ZELResOutput(sys, 0.5, y, yp, &flag);
    EXPECT_EQ(rec().slaveFillSelected, 6);
    EXPECT_EQ(Int(Bytes(name(".results")), 0), 0);
    for (int32_t* fd : {&in[0], &in[1], &out[0], &out[1]}) zelproc::Close(*fd);
}

// No results record: output, writers, flush and reset do nothing.
TEST_F(Results, NoRecordDoesNothing) {
    int flag = 1;
    sys->funcEval = &Evaluator;
    ZELResOutput(sys, 1, nullptr, nullptr, &flag);
    ZELResOutputResults(sys, 1);
    ZELResOutputResultsSlave(sys, 1);
    ZELResFlushResultsSlave(sys);
    ResetPositionCount(sys);
    EXPECT_EQ(CloseResultsFile(sys), -1);
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_EQ(zeltest::AllText(), "");
}

// Write failures: the header text of ZelReadFile, the grave-accent text of
// the writers, fatal without a display hook.  Linux only: /dev/full, a file
// that takes no byte, has no Windows counterpart.
#if !defined(_WIN32)
TEST_F(Results, WriteFailures) {
    ZelSetResultFileName(sys, "/dev/full");
    double t = 0;
    EXPECT_EQ(zeltest::FatalStatus([&] { ZelReadFile(sys, &t, nullptr); }), 1);
    EXPECT_EQ(zeltest::ErrText(), "Cannot write to file '/dev/full'\n");
    static std::vector<std::string> shown;
    sys->displayHook = [](ZELSystem*, const char* text) {
        shown.emplace_back(text);
        return 0;
    };
    EXPECT_EQ(ZelReadFile(sys, &t, nullptr), -1);
    ZELResOutputResults(sys, 1.0);
    EXPECT_EQ(shown, (std::vector<std::string>{"Cannot write to file '/dev/full'", "Cannot write to file `/dev/full'",
                                                "Cannot write to file `/dev/full'"}));
    sys->displayHook = nullptr;
    EXPECT_EQ(zeltest::FatalStatus([&] { ZELResOutputResults(sys, 2.0); }), 1);
}
#endif

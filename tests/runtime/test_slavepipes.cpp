// Slave-process pipes: a real slave (tests/runtime/slave) is started for each
// master case; the slave-side routines are also driven in-process over pipes.
// Linux only: POSIX descriptors, /proc/self/fd, poll, waitpid and signals
// throughout; the slave-process pipes on Windows processes are tested apart.
#if !defined(_WIN32)
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/test_system.h"
#include "runtime/discontinuity.h"
#include "runtime/filenames.h"
#include "runtime/propslots.h"
#include "runtime/runflags.h"
#include "runtime/slavepipes.h"
#include "tests/common/portable.h"
#include "tests/common/scratch_dir.h"

namespace fs = std::filesystem;
using zeltest::ErrText;
using zeltest::FatalStatus;
using zeltest::OutText;

namespace {

// Reads the whole file into a string. A file that cannot be opened gives an empty string, because
// nothing is copied from the unopened buffer.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Collects the names of the entries in /proc/self/fd, which are the open descriptor numbers. Tests
// compare this set with the one taken in SetUp to show that nothing was left open.
std::set<std::string> OpenFds() {
    std::set<std::string> fds;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) fds.insert(e.path().filename().string());
    return fds;
}

uint64_t Bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Each test runs in a fresh directory (the descriptor file lands in the
// working directory) with a watchdog, so a hung pipe ends the test instead
// of the run.
class SlavePipesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Watchdog: SIGALRM's default action ends the process after 60 seconds unless TearDown
        // cancels it with alarm(0).
        alarm(60);
        // A write to a vanished slave must not end the process even where
        // SIGPIPE has its default action (a test runner may ignore it).
        struct sigaction dfl {};
        // Forces the default action so the code under test is checked in the worst case; the
        // previous action is kept in oldPipeAction_ for TearDown.
        dfl.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &dfl, &oldPipeAction_);
        // The starting directory is kept so TearDown can leave dir_ before removing it.
        home_ = fs::current_path();
        dir_ = zeltest::MakeTempDir("slavepipes");
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_FALSE(dir_.empty());
        fs::current_path(dir_);
        zeltest::OpenSystem(&sys, 4, false);
        ValidateRuntype(8);
        // The snapshot is taken after the system is opened, so descriptors the system itself holds
        // are part of the baseline.
        fdsBefore_ = OpenFds();
    }
    void TearDown() override {
        zeltest::CloseSystem(&sys);
        fs::current_path(home_);
        fs::remove_all(dir_);
        // Both variables are cleared so a later test, or a child it starts, does not inherit this
        // test's script.
        zeltest::UnsetEnv("ZSLAVE");
        zeltest::UnsetEnv("ZSLAVE_REPORT");
        // Restores the SIGPIPE action saved in SetUp before the watchdog is cancelled.
        sigaction(SIGPIPE, &oldPipeAction_, nullptr);
        alarm(0);
    }
    // The test slave's behaviour is chosen by ZSLAVE, and ZSLAVE_REPORT names where it writes the
    // report that Report() reads back. Environment variables are inherited by every child started
    // afterwards.
    void Script(const std::string& s) {
        zeltest::SetEnv("ZSLAVE", s.c_str());
        zeltest::SetEnv("ZSLAVE_REPORT", (dir_ / "report").c_str());
    }
    std::string Report() { return ReadFile(dir_ / "report"); }
    // Starts the test slave through the descriptor file.
    int Open(int nReal, const double* reals, int nInt, const int32_t* ints, int nIn, int nOut) {
        // FatalStatus gives -999 when the start runs to completion and 1 when it stops fatally, as
        // the tests below expect.
        return FatalStatus([&] { OpenPipe("sub", 7, ZEL_TEST_SLAVE, pipes, nReal, reals, nInt, ints, nIn, nOut); });
    }

    ZELSystem* sys = nullptr;
    // After a successful open, only entries 1 and 2 stay set; they are the master's own ends. A
    // failed open leaves all four at -1.
    int32_t pipes[4] = {-1, -1, -1, -1};
    fs::path home_, dir_;
    std::set<std::string> fdsBefore_;
    struct sigaction oldPipeAction_ {};
};

TEST_F(SlavePipesTest, HandshakeMismatchNamesTheCountOfEachSide) {
    // counts is the slave's reply as real, integer, input and output counts; slave and master are
    // the two numbers the message must print.
    struct Row { const char* counts; const char* what; int slave, master; };
    // The master expects 1 real, 1 int, 2 inputs, 2 outputs; each slave
    // differs in one count.
    const Row rows[] = {{"3,1,2,2", "real parameters", 3, 1},
                        {"1,0,2,2", "integer parameters", 0, 1},
                        {"1,1,3,2", "inputs", 3, 2},
                        {"1,1,2,5", "outputs", 5, 2}};
    const double real = 1.5;
    const int32_t integer = 4;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Script(std::string("conn=file counts=") + r.counts + " n=0");
        zeltest::ClearText();
        // Each mismatch stops fatally with status 1.
        EXPECT_EQ(Open(1, &real, 1, &integer, 2, 2), 1);
        char expect[256];
        // The slave's count comes first and the master's second. For the "3,1,2,2" row, the
        // message says the executable expects 3 and sub instance 7 expects 1.
        std::snprintf(expect, sizeof expect,
                      "sub instance 7 number of %s is wrong\nFatal\nExecutable %s expects %d.\nsub instance 7 expects %d\n\n",
                      r.what, ZEL_TEST_SLAVE, r.slave, r.master);
        EXPECT_NE(ErrText().find(expect), std::string::npos) << ErrText();
        // Runs the end-of-run functions so each row's slave is ended before the next row starts
        // one.
        ZelCallAtEnd(0);
    }
}

TEST_F(SlavePipesTest, ParametersArriveBitForBit) {
    // Chosen for patterns a lossy transfer would change: a signed zero, the smallest subnormal,
    // both infinities and an inexact decimal.
    const double reals[] = {-0.0, std::numeric_limits<double>::denorm_min(), HUGE_VAL, -HUGE_VAL, 0.1};
    const int32_t ints[] = {INT_MIN, -1, 0, INT_MAX};
    Script("conn=file counts=5,4,1,1 n=1");
    // The streamed message names a failure; the report is read only after a successful start.
    ASSERT_EQ(Open(5, reals, 4, ints, 1, 1), -999) << ErrText();
    double in = 2.0, out = 0.0;
    ProcessPipe("sub", 7, pipes, 1, &in, 1, &out, 0);   // the report is written by now
    // IEEE 754 binary64 patterns: -0, smallest subnormal, +inf, -inf, 0.1.
    EXPECT_EQ(Report(),
              "slave 1\nargv\n"
              "reals 8000000000000000 0000000000000001 7ff0000000000000 fff0000000000000 3fb999999999999a\n"
              "ints -2147483648 -1 0 2147483647\n");
}

TEST_F(SlavePipesTest, PlainExchangesWithoutParametersEchoBitForBit) {
    // No parameter bytes may precede the first exchange: a stray byte would
    // shift every input the slave echoes.
    Script("conn=file counts=0,0,3,4 n=40");
    ASSERT_EQ(Open(0, nullptr, 0, nullptr, 3, 4), -999) << ErrText();
    const double special[] = {-0.0, std::numeric_limits<double>::denorm_min(), -HUGE_VAL,
                              std::numeric_limits<double>::quiet_NaN()};
    // Forty exchanges over one pipe pair; a single misplaced byte would shift every later value.
    for (int k = 0; k < 40; ++k) {
        // Example for k = 5: the inputs are 0.5, the smallest subnormal and -1e300/6.
        const double in[3] = {k * 0.1, special[k % 4], -1e300 / (k + 1)};
        double out[4] = {};
        ProcessPipe("sub", 7, pipes, 3, in, 4, out, 0);
        // The slave fills its four outputs from the inputs cyclically, so out[3] repeats in[0].
        // The comparison is by bits, so the NaN and -0.0 are checked too.
        for (int j = 0; j < 4; ++j) ASSERT_EQ(Bits(out[j]), Bits(in[j % 3])) << k << " " << j;
    }
    // With no parameters, the reals and ints lines are empty, and a descriptor-file start passes
    // no arguments after argv.
    EXPECT_EQ(Report(), "slave 1\nargv\nreals\nints\n");
}

TEST_F(SlavePipesTest, FramedExchangesUntilTheSlaveStops) {
    // stop=3 makes the slave answer three framed exchanges and then stop, so the fourth collect
    // finds it gone.
    Script("conn=file counts=0,0,2,3 ex=framed n=5 stop=3");
    ASSERT_EQ(Open(0, nullptr, 0, nullptr, 2, 3), -999) << ErrText();
    for (int k = 0; k < 3; ++k) {
        const double in[2] = {k + 0.25, -(k + 0.5)};
        double out[3] = {};
        // In framed mode, sending the inputs and collecting the outputs are separate calls.
        ProcessPipeStart("sub", 7, pipes, 2, in, 0);
        ProcessPipeCollect("sub", 7, pipes, 3, out);
        EXPECT_EQ(Bits(out[0]), Bits(in[0]));
        EXPECT_EQ(Bits(out[1]), Bits(in[1]));
        EXPECT_EQ(Bits(out[2]), Bits(in[0]));
    }
    const double in[2] = {1, 2};
    double out[3];
    ProcessPipeStart("sub", 7, pipes, 2, in, 0);
    // The fourth collect stops fatally.
    EXPECT_EQ(FatalStatus([&] { ProcessPipeCollect("sub", 7, pipes, 3, out); }), 1);
    const char* stopped = "Slave associated with sub instance 7 has stopped running.\n";
    // Standard output carries exactly the stopped message; the error text only has to contain it.
    EXPECT_EQ(OutText(), stopped);
    EXPECT_NE(ErrText().find(stopped), std::string::npos);
}

TEST_F(SlavePipesTest, SlaveWordRaisesOnlyACheckEvaluation) {
    struct Row { const char* script; int32_t masterFlag, expected; };
    // A master word of 2 marks a check evaluation. Only then can the slave's report raise the
    // count that getnfg_ returns, from 2 to 3.
    const Row rows[] = {
        {"word=1", 2, 3},    // check evaluation: the slave's discontinuity counts
        {"word=1", 0, 0},    // ordinary evaluation: ignored
        {"word=0", 2, 2},
        {"chg=1", 2, 3},     // the slave's own chedis_/senout_ in a check evaluation
        {"chg=1", 1, 1},     // ... and with any other master word
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.script) + " flag " + std::to_string(r.masterFlag));
        Script(std::string("conn=file counts=0,0,1,1 n=1 ") + r.script);
        ASSERT_EQ(Open(0, nullptr, 0, nullptr, 1, 1), -999) << ErrText();
        int32_t flag = r.masterFlag;
        // Seeds the discontinuity state with the same word that the exchange then sends, so
        // getnfg_ starts from the master's own value.
        disini_(&flag);
        double in = 1, out;
        ProcessPipe("sub", 7, pipes, 1, &in, 1, &out, r.masterFlag);
        EXPECT_EQ(getnfg_(), r.expected);
        // Ends this row's slave before the next script is set.
        ZelCallAtEnd(0);
    }
}

TEST_F(SlavePipesTest, SlaveAtEndReportsWithoutStopping) {
    struct Row { const char* end; const char* out; const char* err; };
    // Each row's end= script picks how the slave answers at the end. Only the messages differ, and
    // none of them stops the run.
    const Row rows[] = {
        {"s0", "", "ProcessSlaveAtEnd: Slave associated with sub instance 7 has stopped running.\n"
                   "A continuation run might not be possible.\n"},
        {"s1t0", "ProcessSlaveAtEnd: Slave did not terminate successfully.\n", ""},
        {"s1t1", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.end);
        Script(std::string("conn=file counts=0,0,1,2 n=0 end=") + r.end);
        ASSERT_EQ(Open(0, nullptr, 0, nullptr, 1, 2), -999);
        // Cleared after the start so only the text from ProcessSlaveAtEnd is compared.
        zeltest::ClearText();
        double out[2];
        // -999 shows that ProcessSlaveAtEnd only reports; it never stops the run.
        EXPECT_EQ(FatalStatus([&] { ProcessSlaveAtEnd("sub", 7, pipes, 2, out); }), -999);
        EXPECT_EQ(OutText(), r.out);
        EXPECT_EQ(ErrText(), r.err);
        ZelCallAtEnd(0);
    }
}

TEST_F(SlavePipesTest, DescriptorStartBuildsNameAndCommandLine) {
    const fs::path master = dir_ / "circ";
    fs::create_directory(dir_ / "circ.slaves_dir");
    // The slave for "lib/sub" is looked up as <master>.slaves_dir/sub_.exe, so the symlink puts
    // the test slave there.
    fs::create_symlink(ZEL_TEST_SLAVE, dir_ / "circ.slaves_dir" / "sub_.exe");
    struct Row { const char* ext; const char* tail; };
    // A null extension adds nothing to the command line; "r2" appends " -batch r2".
    const Row rows[] = {{nullptr, ""}, {"r2", " -batch r2"}};
    for (const Row& r : rows) {
        ZelSetModelBaseName(sys, "circ", r.ext);
        Script("conn=dp counts=0,0,1,1 n=1");
        ASSERT_EQ(FatalStatus([&] {
                      OpenPipeDP("sub", 7, "lib/sub", pipes, 0, nullptr, 0, nullptr, 1, 1, master.c_str());
                  }),
                  -999)
            << ErrText();
        double in = 3, out = 0;
        ProcessPipe("sub", 7, pipes, 1, &in, 1, &out, 0);
        EXPECT_EQ(out, 3.0);
        std::istringstream rep(Report());
        std::string line;
        // The first line is "slave 1"; the second is the argv line that is parsed.
        std::getline(rep, line);
        std::getline(rep, line);
        int rfd = -1, wfd = -1;
        char name[512], tail[64] = "";
        // At least three fields must match. The tail is optional, and %63[^\n] keeps its leading
        // space, as in " -batch r2".
        ASSERT_GE(std::sscanf(line.c_str(), "argv %511s %d %d%63[^\n]", name, &rfd, &wfd, tail), 3) << line;
        EXPECT_EQ(name, master.string());
        // The passed descriptors lie above the standard streams 0 to 2.
        EXPECT_GT(rfd, 2);
        EXPECT_GT(wfd, 2);
        EXPECT_STREQ(tail, r.tail);
        // The master reports the started child's process number with "Child is ".
        EXPECT_NE(ErrText().find("Child is "), std::string::npos);
        ZelCallAtEnd(0);
    }
    // A batch run needs an extension.
    ZelSetModelBaseName(sys, "circ", "");
    zeltest::ClearText();
    EXPECT_EQ(FatalStatus([&] {
                  OpenPipeDP("sub", 7, "sub", pipes, 0, nullptr, 0, nullptr, 1, 1, master.c_str());
              }),
              1);
    EXPECT_EQ(ErrText(), "Batch run has invalid extension. \n");
    // -1 with no child means the check failed before any fork. The earlier rows' slaves were
    // already ended by ZelCallAtEnd.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);   // nothing was started
}

// Host reader: records what it was given.
std::vector<std::pair<int, int>>& Handed() {
    // Shared by every test that registers Reader, so each test clears it first.
    static std::vector<std::pair<int, int>> v;
    return v;
}
// Receives a read-end descriptor and the stream it carries: 2 for errors, 1 for output.
void Reader(int handle, int stream) { Handed().push_back({handle, stream}); }

// Reads one byte at a time up to and including a newline. It stops on a poll timeout, which
// applies to each byte, or on end of file or error. A silent slave therefore gives a short string
// instead of a hang.
std::string ReadLineWithin(int fd, int ms) {
    std::string text;
    char c;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, ms) == 1 && read(fd, &c, 1) == 1) {
        text += c;
        if (c == '\n') break;
    }
    return text;
}

TEST_F(SlavePipesTest, HostReaderReceivesTheSlaveStreams) {
    struct stat before[3], after[3];
    // Records the device and inode of standard output and error; entry 0 is unused. This lets the
    // test show that the redirection for the child is undone in the master.
    for (int s = 1; s <= 2; ++s) fstat(s, &before[s]);
    Handed().clear();
    // Registering the reader under this store name makes the start hand it the read ends of the
    // slave's standard streams.
    ZelNewDataStore(sys, "Activate_Pipe_Reading_Thread", 0, reinterpret_cast<void*>(&Reader));
    Script("conn=file counts=0,0,1,1 n=0 say=hello");
    ASSERT_EQ(Open(0, nullptr, 0, nullptr, 1, 1), -999);
    for (int s = 1; s <= 2; ++s) {
        fstat(s, &after[s]);
        EXPECT_EQ(before[s].st_dev, after[s].st_dev);
        EXPECT_EQ(before[s].st_ino, after[s].st_ino);
    }
    // The error stream is handed first, then standard output.
    ASSERT_EQ(Handed().size(), 2u);
    EXPECT_EQ(Handed()[0].second, 2);
    EXPECT_EQ(Handed()[1].second, 1);
    EXPECT_EQ(ReadLineWithin(Handed()[0].first, 10000), "err:hello\n");
    EXPECT_EQ(ReadLineWithin(Handed()[1].first, 10000), "out:hello\n");
    // The handed descriptors belong to the test, so it closes them.
    for (auto& h : Handed()) close(h.first);
    // A start that stops fatally undoes the redirection too.
    std::ofstream("garbage") << "not a program\n";
    fs::permissions("garbage", fs::perms::owner_all);
    Handed().clear();
    EXPECT_EQ(FatalStatus([&] { OpenPipe("sub", 7, "garbage", pipes, 0, nullptr, 0, nullptr, 1, 1); }), 1);
    // The reader is still given both streams, and the later inode check shows they were put back.
    EXPECT_EQ(Handed().size(), 2u);
    for (int s = 1; s <= 2; ++s) {
        fstat(s, &after[s]);
        EXPECT_EQ(before[s].st_ino, after[s].st_ino);
    }
    for (auto& h : Handed()) close(h.first);
}

// The owner closes its two ends in its end function; the end of the run
// ends the slave and removes the descriptor file, and nothing stays open.
TEST_F(SlavePipesTest, EndOfRunEndsTheSlaveAndLeavesNothingOpen) {
    // end=stay keeps the slave running after the handshake until the end of the run ends it.
    Script("conn=file counts=0,0,1,1 n=0 end=stay");
    ASSERT_EQ(Open(0, nullptr, 0, nullptr, 1, 1), -999);
    EXPECT_TRUE(fs::exists("ZELfileind"));
    // The master keeps no copy of the slave's ends.
    EXPECT_EQ(pipes[0], -1);
    EXPECT_EQ(pipes[3], -1);
    // Stands in for the owner's end function, closing ends 1 and 2.
    close(pipes[1]);
    close(pipes[2]);
    ZelCallAtEnd(0);
    EXPECT_FALSE(fs::exists("ZELfileind"));
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);   // no child left, reaped or not
    // ECHILD means this process has no children at all, not merely none ready to be reaped.
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(OpenFds(), fdsBefore_);
}

// Once the owner has closed its ends, files that reuse their numbers are
// not the pipe's: the end of the run leaves them open.
TEST_F(SlavePipesTest, EndOfRunLeavesFilesThatReuseTheNumbersOpen) {
    Script("conn=file counts=0,0,1,1 n=0 end=stay");
    ASSERT_EQ(Open(0, nullptr, 0, nullptr, 1, 1), -999);
    // Saved before closing, because closing frees the numbers for reuse.
    const int numbers[2] = {pipes[1], pipes[2]};
    close(pipes[1]);
    close(pipes[2]);
    std::ofstream("other.txt") << "x\n";
    // O_CLOEXEC keeps this descriptor out of any child that is started.
    const int other = open("other.txt", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // Places the unrelated file on both freed pipe numbers.
    for (int fd : numbers) ASSERT_EQ(dup2(other, fd), fd);
    close(other);
    ZelCallAtEnd(0);
    for (int fd : numbers) {
        // F_GETFD returns -1 only for a closed descriptor, so success shows the end of the run
        // left the file open.
        EXPECT_NE(fcntl(fd, F_GETFD), -1) << fd;
        close(fd);
    }
}

// A handshake that fails leaves no end of the pipe set open.
TEST_F(SlavePipesTest, FailedHandshakeClosesThePipeSet) {
    // The slave claims 3 inputs while the master expects 1, so the handshake fails.
    Script("conn=file counts=0,0,3,1 n=0");
    EXPECT_EQ(Open(0, nullptr, 0, nullptr, 1, 1), 1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pipes[k], -1) << k;
    ZelCallAtEnd(0);
    EXPECT_EQ(OpenFds(), fdsBefore_);
}

TEST_F(SlavePipesTest, SlaveGoneMidExchangeIsAShortReadOrWrite) {
    // Dies after reading the inputs: end of file on the outputs, no hang.
    Script("conn=file counts=0,0,1,1 n=1 die=0");
    ASSERT_EQ(Open(0, nullptr, 0, nullptr, 1, 1), -999);
    double in = 1, out;
    EXPECT_EQ(FatalStatus([&] { ProcessPipe("sub", 7, pipes, 1, &in, 1, &out, 0); }), 1);
    EXPECT_NE(ErrText().find("sub instance 7 cannot read output from pipe\n"), std::string::npos);
    ZelCallAtEnd(0);
    // Exits right after the handshake: the write meets a closed pipe; SIGPIPE
    // must not end this process.
    Script("conn=file counts=0,0,1,1 n=0 end=exit");
    ASSERT_EQ(Open(0, nullptr, 0, nullptr, 1, 1), -999);
    // With no requested events, poll still reports an error condition on the write end once the
    // slave has exited. Waiting for it means the write surely meets a closed pipe.
    pollfd p{pipes[1], 0, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);   // POLLERR: the reader is gone
    zeltest::ClearText();
    EXPECT_EQ(FatalStatus([&] { ProcessPipeStart2("sub", 7, pipes, 1, &in, 0); }), 1);
    EXPECT_EQ(ErrText(), "sub instance 7 cannot write inputs to pipe\n");
}

TEST_F(SlavePipesTest, MissingOrUnstartableExecutablesStopBeforeAnyChild) {
    // plain.txt exists but has no execute permission.
    std::ofstream("plain.txt") << "data\n";
    std::ofstream("garbage") << "\x01\x02\x03 not a program\n";
    fs::permissions("garbage", fs::perms::owner_all);
    // The row paths spell $ZSLAVE_DIR literally, and the expected messages repeat that spelling.
    zeltest::SetEnv("ZSLAVE_DIR", dir_.c_str());
    // startexecRoutine selects startexec instead of OpenPipe, whose messages for the same failures
    // differ.
    struct Row { bool startexecRoutine; const char* path; const char* expect; };
    const Row rows[] = {
        {false, "$ZSLAVE_DIR/none", "Executable file $ZSLAVE_DIR/none does not exist.\nFatal.\n\n"},
        {false, "plain.txt", "Executable file plain.txt does not exist.\nFatal.\n\n"},
        {false, "garbage",
         "Specified file is not executable or has invalid executable-file format\nCan't start garbage\n\n"},
        {true, "$ZSLAVE_DIR/none", "File '$ZSLAVE_DIR/none' does not exist or is not an executable.\nFatal.\n\n"},
        {true, "garbage",
         "Specified file is not executable or has invalid executable-file format\nCan't start garbage\n\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        zeltest::ClearText();
        const int status = FatalStatus([&] {
            if (r.startexecRoutine)
                startexec("sub", 7, r.path, nullptr);
            else
                OpenPipe("sub", 7, r.path, pipes, 0, nullptr, 0, nullptr, 1, 1);
        });
        EXPECT_EQ(status, 1);
        // Each message starts with two empty lines and the instance line.
        EXPECT_EQ(ErrText(), std::string("\n\nsub instance 7\n") + r.expect);
    }
    zeltest::UnsetEnv("ZSLAVE_DIR");
    ZelCallAtEnd(0);
    // No child was started and no descriptor leaked, for any row.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(OpenFds(), fdsBefore_);
}

TEST_F(SlavePipesTest, StartExecRunsAndWaitsWithoutArmingKillchild) {
    const std::string made = (dir_ / "made").string();
    char* const touch[] = {const_cast<char*>("touch"), const_cast<char*>(made.c_str()), nullptr};
    // The search flag of startexecp finds "touch" on PATH; the call waits for the child and
    // returns its exit status, 0.
    EXPECT_EQ(startexecp("sub", 7, "touch", touch), 0);   // found on PATH
    EXPECT_TRUE(fs::exists(made));
    // Without the search flag a bare name is not looked up.
    EXPECT_EQ(FatalStatus([&] { startexec("sub", 7, "touch", touch); }), 1);
    char* const fail[] = {const_cast<char*>("false"), nullptr};
    // The exit status of false, 1, is returned rather than treated as fatal.
    EXPECT_EQ(startexecp("sub", 7, "false", fail), 1);
    // The reaped children must not be signalled at the end: only the
    // descriptor-file removal is armed.
    InstallAtEndRecord* rec = ZelGetAtEndRecord(sys);
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(rec->atEnd, nullptr);
    for (int i = 0; i < rec->atEnd->count; ++i)
        EXPECT_NE(rec->atEnd->items[i].function, reinterpret_cast<ZelAnyFunc>(&killchild));
}

// ---- slave side, in this process over pipes ----

struct PipePair {
    // Index 0 is the read end and index 1 the write end; -1 marks an end already closed.
    int fd[2] = {-1, -1};
    // O_CLOEXEC keeps these ends out of any child a test starts.
    PipePair() { EXPECT_EQ(pipe2(fd, O_CLOEXEC), 0); }
    ~PipePair() { CloseRead(); CloseWrite(); }
    // Setting -1 after closing lets the destructor skip ends the test already closed, so no number
    // is closed twice.
    void CloseRead() { if (fd[0] >= 0) close(fd[0]); fd[0] = -1; }
    void CloseWrite() { if (fd[1] >= 0) close(fd[1]); fd[1] = -1; }
};

TEST_F(SlavePipesTest, SlaveWordFollowsTheMasterWordAndChanges) {
    struct Row { int32_t masterWord, changed, reported; };
    // The slave reports 1 only when the master word is 2 and the slave marked a change. For
    // example, {2, 1, 1} reports 1 and {1, 1, 0} reports 0.
    const Row rows[] = {{1, 1, 0}, {2, 1, 1}, {2, 0, 0}, {0, 1, 0}};
    for (const Row& r : rows) {
        PipePair toSlave, fromSlave;
        const double in = 4.5;
        // Writes what a master sends: the input doubles followed by a 4-byte word.
        ASSERT_EQ(write(toSlave.fd[1], &in, 8), 8);
        ASSERT_EQ(write(toSlave.fd[1], &r.masterWord, 4), 4);
        int32_t rfd = toSlave.fd[0], wfd = fromSlave.fd[1], one = 1, word = -1, changed = r.changed;
        double got;
        // Reads one input and the master's word.
        getinp_(&rfd, &one, &got, &word);
        EXPECT_EQ(got, 4.5);
        EXPECT_EQ(word, r.masterWord);
        // Marks whether the slave saw a change; senout_ combines it with the stored master word.
        chedis_(&changed);
        senout_(&wfd, &one, &got);
        double back;
        int32_t reported;
        // The slave writes its output doubles first, then a 4-byte word.
        ASSERT_EQ(read(fromSlave.fd[0], &back, 8), 8);
        ASSERT_EQ(read(fromSlave.fd[0], &reported, 4), 4);
        EXPECT_EQ(reported, r.reported) << r.masterWord << " " << r.changed;
    }
}

TEST_F(SlavePipesTest, SlaveShortTransfersAreFatal) {
    struct Row { int which; const char* message; };
    const Row rows[] = {{0, "\n\nCannot read integer numbers from pipe.\nFatal.\n"},
                        {1, "\n\nCannot read real numbers from pipe.\nFatal.\n"},
                        {2, "\n\nCannot write integer numbers to pipe.\nFatal.\n"},
                        {3, "\n\nCannot write real numbers to pipe.\nFatal.\n"}};
    for (const Row& r : rows) {
        PipePair p;
        int32_t i[2] = {1, 2};
        double d[2] = {1, 2};
        if (r.which < 2) {
            // Only 4 bytes then end of file, so a two-value read is short. That is 8 bytes for
            // ints and 16 for doubles.
            ASSERT_EQ(write(p.fd[1], i, 4), 4);   // one int of two, then end of file
            p.CloseWrite();
        } else {
            p.CloseRead();                         // nobody reads: EPIPE, not SIGPIPE
        }
        zeltest::ClearText();
        const int status = FatalStatus([&] {
            switch (r.which) {
            // Each case moves two values, more than the pipe can carry here.
            case 0: getinteger(p.fd[0], 2, i); break;
            case 1: getdouble(p.fd[0], 2, d); break;
            case 2: sendinteger(p.fd[1], 2, i); break;
            default: sendouble(p.fd[1], 2, d); break;
            }
        });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(ErrText(), r.message);
    }
}

TEST_F(SlavePipesTest, DescriptorFileIsReadOrRefused) {
    int32_t fds[2] = {-1, -1};
    struct Row { const char* content; const char* message; };
    // A null content writes no file; the rows run in order, so none exists yet for the first row.
    const Row rows[] = {{nullptr, "\n\nCannot open file ZELfilind\nFatal\n\n"},
                        {"5\n", "\n\nCannot read file numbers from ZELfilind\nFatal\n\n"},
                        {"x\n6\n", "\n\nCannot read file numbers from ZELfilind\nFatal\n\n"}};
    for (const Row& r : rows) {
        // Each write truncates the file, so a row sees only its own content.
        if (r.content) std::ofstream("ZELfileind") << r.content;
        zeltest::ClearText();
        EXPECT_EQ(FatalStatus([&] { getfino(fds); }), 1);
        EXPECT_EQ(ErrText(), r.message);
    }
    // The two numbers, one per line, become the read and write descriptors.
    std::ofstream("ZELfileind") << "11\n12\n";
    getfino(fds);
    EXPECT_EQ(fds[0], 11);
    EXPECT_EQ(fds[1], 12);
}

TEST_F(SlavePipesTest, SlaveHandshakeSendsCountsAndTakesParameters) {
    PipePair toSlave, fromSlave;
    const double reals[2] = {-0.0, 2.5};
    const int32_t ints[1] = {INT_MIN};
    // Writes what the master sends first: the real parameters, then the integer ones.
    ASSERT_EQ(write(toSlave.fd[1], reals, 16), 16);
    ASSERT_EQ(write(toSlave.fd[1], ints, 4), 4);
    int32_t fds[2] = {toSlave.fd[0], fromSlave.fd[1]}, nReal = 2, nInt = 1, nIn = 3, nOut = 4;
    double gotReals[2];
    int32_t gotInts[1];
    connecDP_(fds, &nReal, gotReals, &nInt, gotInts, &nIn, &nOut);
    int32_t sent[5];
    // The slave sends five 32-bit values (20 bytes): its real, integer, input and output counts,
    // then 1.
    ASSERT_EQ(read(fromSlave.fd[0], sent, 20), 20);
    EXPECT_EQ(std::vector<int32_t>(sent, sent + 5), (std::vector<int32_t>{2, 1, 3, 4, 1}));
    // The sign of -0.0 survives the transfer.
    EXPECT_EQ(Bits(gotReals[0]), 0x8000000000000000u);
    EXPECT_EQ(gotReals[1], 2.5);
    EXPECT_EQ(gotInts[0], INT_MIN);
    // After this handshake, the process counts as a slave system.
    EXPECT_EQ(IsSlaveSystem(), 1);
}

}  // namespace
#endif

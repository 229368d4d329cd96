// Slave-process pipes on Windows processes and pipes: the test slave
// (tests/runtime/slave) is started for each case, as in the Linux form of
// these tests, through CreateProcess with the slave's two descriptors passed
// under their numbers, and ended with TerminateProcess at the end of the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "common/test_system.h"
#include "runtime/atend.h"
#include "runtime/filenames.h"
#include "runtime/propslots.h"
#include "runtime/runflags.h"
#include "runtime/slavepipes.h"

namespace fs = std::filesystem;
using zeltest::ErrText;
using zeltest::FatalStatus;

namespace {

std::string FileText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The process number of the last "Child is N" line of the error text.
DWORD LastChild() {
    const std::string& t = ErrText();
    const size_t at = t.rfind("Child is ");
    return at == std::string::npos ? 0 : static_cast<DWORD>(std::atol(t.c_str() + at + 9));
}

bool ProcessEnded(DWORD id) {
    const HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!h) return true;   // no such process any more
    const bool ended = WaitForSingleObject(h, 10000) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
}

class SlavePipesWin : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::current_path();
        // Beside the test program rather than in the temporary folder: the
        // slave's path may be written from the root of the current drive.
        dir_ = home_ / ("slavepipes" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        fs::current_path(dir_);
        zeltest::OpenSystem(&sys, 4, false);
        ValidateRuntype(8);
    }
    void TearDown() override {
        zeltest::CloseSystem(&sys);
        fs::current_path(home_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
        _putenv_s("ZSLAVE", "");
        _putenv_s("ZSLAVE_REPORT", "");
    }
    void Script(const std::string& s) {
        _putenv_s("ZSLAVE", s.c_str());
        _putenv_s("ZSLAVE_REPORT", (dir_ / "report").string().c_str());
    }
    int Open(int nReal, const double* reals, int nInt, const int32_t* ints, int nIn, int nOut) {
        return FatalStatus([&] { OpenPipe("sub", 7, ZEL_TEST_SLAVE, pipes, nReal, reals, nInt, ints, nIn, nOut); });
    }
    void CloseOwnEnds() {
        for (int k : {1, 2})
            if (pipes[k] >= 0) _close(pipes[k]);
        pipes[1] = pipes[2] = -1;
    }

    ZELSystem* sys = nullptr;
    int32_t pipes[4] = {-1, -1, -1, -1};
    fs::path home_, dir_;
};

// Both starts: the descriptors reach the slave under the numbers the master
// gave (through the descriptor file, or on the command line), parameters and
// exchanges arrive bit for bit, and the end of the run ends the slave.
TEST_F(SlavePipesWin, BothStartsHandTheSlaveItsDescriptors) {
    const double reals[] = {-0.0, 0.1};
    const int32_t ints[] = {INT32_MIN, 7};
    Script("conn=file counts=2,2,2,3 n=3 end=stay");
    ASSERT_EQ(Open(2, reals, 2, ints, 2, 3), -999) << ErrText();
    EXPECT_EQ(FileText("ZELfileind").empty(), false);
    for (int k = 0; k < 3; ++k) {
        const double in[2] = {k + 0.25, -1e300 / (k + 1)};
        double out[3] = {};
        ProcessPipe("sub", 7, pipes, 2, in, 3, out, 0);
        EXPECT_EQ(std::memcmp(out, in, sizeof in), 0) << k;
        EXPECT_EQ(std::memcmp(&out[2], &in[0], sizeof(double)), 0) << k;
    }
    EXPECT_EQ(FileText(dir_ / "report"), "slave 1\nargv\nreals 8000000000000000 3fb999999999999a\nints -2147483648 7\n");
    EXPECT_EQ(pipes[0], -1);
    EXPECT_EQ(pipes[3], -1);
    const DWORD child = LastChild();
    ASSERT_NE(child, 0u) << ErrText();
    CloseOwnEnds();
    ZelCallAtEnd(0);
    EXPECT_TRUE(ProcessEnded(child));
    EXPECT_FALSE(fs::exists("ZELfileind"));

    // The command-line start: "<master>.slaves_dir/<slave>_.exe master rfd wfd".
    const fs::path master = dir_ / "circ";
    fs::create_directory(dir_ / "circ.slaves_dir");
    fs::copy_file(ZEL_TEST_SLAVE, dir_ / "circ.slaves_dir" / "sub_.exe");
    ZelSetModelBaseName(sys, "circ", nullptr);
    Script("conn=dp counts=0,0,1,1 n=1");
    zeltest::ClearText();
    ASSERT_EQ(FatalStatus([&] {
                  OpenPipeDP("sub", 7, "lib/sub", pipes, 0, nullptr, 0, nullptr, 1, 1, master.string().c_str());
              }),
              -999)
        << ErrText();
    double in = 3, out = 0;
    ProcessPipe("sub", 7, pipes, 1, &in, 1, &out, 0);
    EXPECT_EQ(out, 3.0);
    int rfd = -1, wfd = -1;
    char name[512];
    const std::string report = FileText(dir_ / "report");
    ASSERT_EQ(std::sscanf(report.c_str(), "slave 1\nargv %511s %d %d", name, &rfd, &wfd), 3) << report;
    EXPECT_EQ(fs::path(name), master);
    EXPECT_GT(rfd, 2);
    EXPECT_GT(wfd, 2);
    CloseOwnEnds();
    ZelCallAtEnd(0);
}

TEST_F(SlavePipesWin, HandshakeMismatchStopsAndClosesThePipeSet) {
    Script("conn=file counts=0,0,3,1 n=0");
    EXPECT_EQ(Open(0, nullptr, 0, nullptr, 2, 1), 1);
    char expect[512];
    std::snprintf(expect, sizeof expect,
                  "sub instance 7 number of inputs is wrong\nFatal\nExecutable %s expects 3.\nsub instance 7 expects 2\n\n",
                  ZEL_TEST_SLAVE);
    EXPECT_NE(ErrText().find(expect), std::string::npos) << ErrText();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pipes[k], -1) << k;
    ZelCallAtEnd(0);
}

// A slave that dies gives a short read, never a hang: the master holds no
// copy of the slave's ends.  A slave that has exited by itself is not
// reported as one that could not be killed.
TEST_F(SlavePipesWin, SlaveGoneIsAShortReadAndNoKillFailure) {
    Script("conn=file counts=0,0,1,1 n=1 die=0");
    ASSERT_EQ(Open(0, nullptr, 0, nullptr, 1, 1), -999);
    double in = 1, out;
    EXPECT_EQ(FatalStatus([&] { ProcessPipe("sub", 7, pipes, 1, &in, 1, &out, 0); }), 1);
    EXPECT_NE(ErrText().find("sub instance 7 cannot read output from pipe\n"), std::string::npos);
    const DWORD child = LastChild();
    EXPECT_TRUE(ProcessEnded(child));
    zeltest::ClearText();
    ZelCallAtEnd(0);
    EXPECT_EQ(ErrText(), "");
    EXPECT_EQ(pipes[0], -1);
    EXPECT_EQ(pipes[3], -1);
    CloseOwnEnds();
}

// The host reader: operating-system handles of the read ends, error stream
// first; the slave's text arrives on them.
std::vector<std::pair<int, int>>& Handed() {
    static std::vector<std::pair<int, int>> v;
    return v;
}
void Reader(int handle, int stream) { Handed().push_back({handle, stream}); }

std::string ReadLine(int handle) {
    std::string text;
    char c;
    DWORD n = 0;
    while (::ReadFile(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)), &c, 1, &n, nullptr) && n == 1) {
        text += c;
        if (c == '\n') break;
    }
    return text;
}

TEST_F(SlavePipesWin, HostReaderReceivesTheSlaveStreams) {
    Handed().clear();
    ZelNewDataStore(sys, "Activate_Pipe_Reading_Thread", 0, reinterpret_cast<void*>(&Reader));
    Script("conn=file counts=0,0,1,1 n=0 say=hello");
    ASSERT_EQ(Open(0, nullptr, 0, nullptr, 1, 1), -999) << ErrText();
    ASSERT_EQ(Handed().size(), 2u);
    EXPECT_EQ(Handed()[0].second, 2);
    EXPECT_EQ(Handed()[1].second, 1);
    // The slave's streams are in text mode: its line ends arrive as CR LF.
    EXPECT_EQ(ReadLine(Handed()[0].first), "err:hello\r\n");
    EXPECT_EQ(ReadLine(Handed()[1].first), "out:hello\r\n");
    for (auto& h : Handed()) CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(h.first)));
    CloseOwnEnds();
    ZelCallAtEnd(0);
}

TEST_F(SlavePipesWin, StartExecWaitsAndReportsTheExitStatus) {
    // The test slave with no script and no descriptor file stops fatally
    // with status 1 in getfino: its exit code is 10 + 1.
    EXPECT_EQ(startexec("sub", 7, ZEL_TEST_SLAVE, nullptr), 11);
    // Found on the search path only with the search flag.
    char* const cmd[] = {const_cast<char*>("cmd"), const_cast<char*>("/c"), const_cast<char*>("exit 3"), nullptr};
    EXPECT_EQ(startexecp("sub", 7, "cmd", cmd), 3);
    zeltest::ClearText();
    EXPECT_EQ(FatalStatus([&] { startexec("sub", 7, "cmd", cmd); }), 1);
    EXPECT_EQ(ErrText(), "\n\nsub instance 7\nFile 'cmd' does not exist or is not an executable.\nFatal.\n\n");
    ZelCallAtEnd(0);
}

}  // namespace

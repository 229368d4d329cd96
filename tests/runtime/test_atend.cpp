// At-end, heartbeat and on-unload callbacks.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/propslots.h"
#include "runtime/zelsystem.h"

namespace {
// Each callback appends one line here, and the tests compare the whole vector, so both the order
// of the calls and their arguments are checked at once.
std::vector<std::string> g_calls;
// Bound to the text captured by zeltest::CapturePrinter, which SetUp installs as the printer, so
// runtime error messages land here for comparison.
std::string& g_err = zeltest::ErrText();

void IntCb(int code, int arg) { g_calls.push_back("int " + std::to_string(code) + " " + std::to_string(arg)); }
void PtrCb(int code, void* p) {
    g_calls.push_back("ptr " + std::to_string(code) + " " + *static_cast<std::string*>(p));
}
// Registers a new at-end callback while ZelCallAtEnd is running it.
// SecondCallRunsOnlyNewRegistrations expects that entry with argument 99 never to run, not even on
// the next ZelCallAtEnd.
void RegisteringCb(int, int) {
    g_calls.push_back("registering");
    ZelInstallAtEnd(&IntCb, 99);   // dropped unrun by the running call
}
void HeartbeatCb(int code, int arg) { g_calls.push_back("beat " + std::to_string(code) + " " + std::to_string(arg)); }
void Unload1() { g_calls.push_back("unload1"); }
void Unload2() { g_calls.push_back("unload2"); }

// Fake time handed to the heartbeat through FakeClock once ZelSetHeartbeatClock installs it, so
// the test can step the clock to exact second counts.
time_t g_now = 0;
time_t FakeClock() { return g_now; }

struct AtEndTest : ::testing::Test {
    ZELSystem* sys = nullptr;
    // The printer is installed before the system is created, so messages printed during creation
    // are captured too. The global system is set before ZelCallAtEnd(0) because the calls without
    // a system argument work on the same record that ZelInstallAtEndEx(sys, ...) reaches.
    void SetUp() override {
        g_calls.clear();
        g_err.clear();
        zelInstallFprintf(&zeltest::CapturePrinter);
        ASSERT_EQ(createCommonZelsystem(&sys, 0, 0, 0, 0), 0);
        SetGlobalSystem(sys);
        // Start from an empty record whatever other parts registered at creation.
        ZelCallAtEnd(0);
        g_calls.clear();
    }
    // Restores the real clock and std::vfprintf, so later tests are not left with this fixture's
    // fake time or captured output.
    void TearDown() override {
        ZelSetHeartbeatClock(nullptr);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
        zelInstallFprintf(&std::vfprintf);
    }
};
}  // namespace

// The int, pointer and explicit-system install routines share one list, which runs in reverse
// order. The end code -2 is passed as the first argument of each callback.
TEST_F(AtEndTest, CallbacksRunLastInstalledFirstWithTheirArguments) {
    std::string text = "payload";
    ZelInstallAtEnd(&IntCb, 10);
    ZelInstallAtEndPtr(&PtrCb, &text);
    ZelInstallAtEndEx(sys, &IntCb, 30);
    ZelCallAtEnd(-2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"int -2 30", "ptr -2 payload", "int -2 10"}));
}

// Resets run after every callback, so the callback still sees 7. Two resets of the same int run
// newest first: 2 is written, then 1, so the first registered value is left.
TEST_F(AtEndTest, ResetsRunAfterTheCallbacksLastRegisteredFirst) {
    static int flag = 0;
    static double level = 0.0;
    flag = 7;
    level = 7.0;
    ZelResetIntAtEnd(&flag, 1);
    ZelResetIntAtEnd(&flag, 2);
    ZelResetDblAtEnd(&level, 0.25);
    ZelInstallAtEnd([](int, int) { g_calls.push_back("cb sees " + std::to_string(flag)); }, 0);
    ZelCallAtEnd(0);
    EXPECT_EQ(g_calls, std::vector<std::string>{"cb sees 7"});
    EXPECT_EQ(flag, 1);   // first registered value wins
    EXPECT_EQ(level, 0.25);
}

// Trace: RegisteringCb runs and adds IntCb(99), which is dropped. The next call finds nothing. An
// entry installed after that runs with the new end code, giving "int 2 5".
TEST_F(AtEndTest, SecondCallRunsOnlyNewRegistrations) {
    ZelInstallAtEnd(&RegisteringCb, 0);
    ZelCallAtEnd(1);
    EXPECT_EQ(g_calls, std::vector<std::string>{"registering"});   // 99 is dropped
    g_calls.clear();
    ZelCallAtEnd(1);
    EXPECT_TRUE(g_calls.empty());
    ZelInstallAtEnd(&IntCb, 5);
    ZelCallAtEnd(2);
    EXPECT_EQ(g_calls, std::vector<std::string>{"int 2 5"});
}

namespace {
void StoppingCb(int code, int) {
    g_calls.push_back("stop");
    throw ZelFatalStop{code};
}
}  // namespace

// Installed as 1, stop, 3, they run as 3, then stop, which throws with code 4. The next call runs
// only the entry with argument 1, so entries already started are gone from the list even though
// the throw cut the run short.
TEST_F(AtEndTest, FatalStopInACallbackLeavesOnlyTheRestForTheNextCall) {
    ZelInstallAtEnd(&IntCb, 1);
    ZelInstallAtEnd(&StoppingCb, 0);
    ZelInstallAtEnd(&IntCb, 3);
    EXPECT_THROW(ZelCallAtEnd(4), ZelFatalStop);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"int 4 3", "stop"}));
    g_calls.clear();
    ZelCallAtEnd(5);   // neither the stopping callback nor the one before it runs twice
    EXPECT_EQ(g_calls, std::vector<std::string>{"int 5 1"});
}

// Kind 4 is no known signature. It is reported once through the printer and skipped, and the
// entries around it still run in reverse order.
TEST_F(AtEndTest, UnknownKindIsReportedAndSkipped) {
    ZelInstallAtEnd(&IntCb, 1);
    ZelInstallAtEndIntOrPtr(sys, 4, reinterpret_cast<ZelAnyFunc>(&IntCb), 2, nullptr);
    ZelInstallAtEnd(&IntCb, 3);
    ZelCallAtEnd(0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"int 0 3", "int 0 1"}));
    EXPECT_EQ(g_err, "Internal error in ZelcallAtEnd, unknown signature, function ignored.");
}

// A null function still creates the record and its at-end vector, but adds no entry to it.
TEST_F(AtEndTest, NullFunctionCreatesRecordButRunsNothing) {
    ZelInstallAtEnd(nullptr, 1);
    InstallAtEndRecord* rec = ZelGetAtEndRecord(sys);
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(rec->atEnd, nullptr);
    EXPECT_EQ(VectorOfFuncInfo_size(rec->atEnd), 0);
    ZelCallAtEnd(0);
    EXPECT_TRUE(g_calls.empty());
}

// ZelCallAtHeartbeat returns 0 when it ran the callbacks, and otherwise the seconds since the last
// run. Due means more than 600 s: at 100000 it runs, at +10 it returns 10, at +600 it returns 600,
// and at +601 it runs again.
TEST_F(AtEndTest, HeartbeatRunsAtMostEvery600Seconds) {
    ZelSetHeartbeatClock(&FakeClock);
    ZelInstallAtHeartbeat(&HeartbeatCb, 4);
    g_now = 100000;
    EXPECT_EQ(ZelCallAtHeartbeat(), 0);
    EXPECT_EQ(g_calls, std::vector<std::string>{"beat 0 4"});
    g_now += 10;
    EXPECT_EQ(ZelCallAtHeartbeat(), 10);   // not due: seconds since the last run
    g_now += 590;
    EXPECT_EQ(ZelCallAtHeartbeat(), 600);  // exactly 600 s is still not due
    g_now += 1;
    EXPECT_EQ(ZelCallAtHeartbeat(), 0);    // 601 s after the last run
    EXPECT_EQ(g_calls.size(), 2u);

    // the end of the run resets the heartbeat and releases its vector
    ZelCallAtEnd(0);
    InstallAtEndRecord* rec = ZelGetAtEndRecord(sys);
    EXPECT_EQ(rec->heartbeat, nullptr);
    EXPECT_EQ(rec->heartbeatStarted, 0);
    EXPECT_EQ(rec->lastHeartbeat, 0);
    g_calls.clear();
    EXPECT_EQ(ZelCallAtHeartbeat(), 0);    // no vector: nothing runs, no time recorded
    EXPECT_EQ(rec->lastHeartbeat, 0);
    EXPECT_TRUE(g_calls.empty());
}

// Unload callbacks run in install order, unlike at-end ones. Afterwards the data store entry can
// still be found, but it holds no record. So the later ZelCallAtEnd and the second unload signal
// do nothing, and the count stays at 2.
TEST_F(AtEndTest, UnloadRunsInOrderAndEmptiesTheStore) {
    ZelInstallOnModelUnload(&Unload1);
    ZelInstallOnModelUnload(&Unload2);
    ZelInstallAtEnd(&IntCb, 1);   // left behind without an end of run: released unrun
    ZelSignalModelUnload();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"unload1", "unload2"}));
    EXPECT_NE(ZelFindDataStore(sys, "ZEL_Install_At_End", 0), nullptr);
    EXPECT_EQ(ZelGetDataStore(sys, "ZEL_Install_At_End", 0), nullptr);
    ZelCallAtEnd(0);          // no record: nothing happens
    ZelSignalModelUnload();
    EXPECT_EQ(g_calls.size(), 2u);
}

// 120 pushes with alternating kinds force the vector to grow. VectorOfFuncInfo_at copies an item
// into the caller's FuncInfo, and each one must come back in order with its kind, int argument and
// pointer intact.
TEST(FuncInfoVector, GrowsAndCopiesItems) {
    VectorOfFuncInfo* v = VectorOfFuncInfo_new();
    for (int i = 0; i < 120; ++i) VectorOfFuncInfo_push_back(v, i % 2, reinterpret_cast<ZelAnyFunc>(&IntCb), i, &v);
    EXPECT_EQ(VectorOfFuncInfo_size(v), 120);
    // Every item survives the growth, in order.
    for (int i = 0; i < 120; ++i) {
        FuncInfo f{};
        VectorOfFuncInfo_at(&f, v, i);
        EXPECT_EQ(f.kind, i % 2) << i;
        EXPECT_EQ(f.intArg, i) << i;
        EXPECT_EQ(f.ptrArg, &v) << i;
    }
    VectorOfFuncInfo_delete(v);
}

// Message printing through the installed printer, submodel-name substitution
// and the fatal end of a failed allocation.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace {
// Text the installed printer received, split by stream so tests can check stdout and stderr apart.
std::string g_out, g_err;
std::vector<std::string> g_formats;   // what the printer was handed as format
// Stands in for vfprintf: it records the format it was handed, formats into a 2048-byte buffer and
// appends to g_err for stderr, else g_out.
int Capture(FILE* s, const char* fmt, va_list ap) {
    g_formats.emplace_back(fmt);
    char buf[2048];
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    (s == stderr ? g_err : g_out) += buf;
    return n;
}

// blacklistsub_ takes its instances by pointer; this wrapper lets tests pass literals for an entry
// mapping oldName/oldInst to newName/newInst.
void Register(const char* newName, int newInst, const char* oldName, int oldInst) {
    blacklistsub_(newName, &newInst, oldName, &oldInst);
}

// Each test gets fresh capture strings, the capturing printer and a new global system; TearDown
// empties the substitution list and puts std::vfprintf back.
struct MessagesTest : ::testing::Test {
    ZELSystem* sys = nullptr;
    void SetUp() override {
        g_out.clear();
        g_err.clear();
        g_formats.clear();
        zelInstallFprintf(&Capture);
        ASSERT_EQ(createCommonZelsystem(&sys, 0, 0, 0, 0), 0);
        SetGlobalSystem(sys);
    }
    void TearDown() override {
        FreeAllBL();
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
        zelInstallFprintf(&std::vfprintf);
    }
};
}  // namespace

TEST_F(MessagesTest, EmptyListPassesTheFormatUnchanged) {
    zelfprintf(stdout, "%s instance %d", "A", 2);
    EXPECT_EQ(g_out, "A instance 2");
    ASSERT_EQ(g_formats.size(), 1u);
    // With no entries the printer is handed the caller's own format, not a rewritten one.
    EXPECT_EQ(g_formats[0], "%s instance %d");
    zelwarning("w%d\n", 1);
    zelprintf("p\n");
    zelmessage("m\n");
    // zelwarning writes to stderr, while zelprintf and zelmessage write to stdout.
    EXPECT_EQ(g_err, "w1\n");
    EXPECT_EQ(g_out, "A instance 2p\nm\n");
}

TEST_F(MessagesTest, SubstitutionRule) {
    Register("PACK", 1, "ESSBATCA01", 3);
    struct Case {
        const char* what;
        std::function<void()> print;
        const char* expected;
    };
    // A name is replaced only when it and its instance both match an entry, whether they arrive as
    // %s/%d arguments or as literal text; a conversion before the name, or a %s name with a
    // literal instance, leaves the text as it is.
    const Case cases[] = {
        {"name and instance as arguments", [] { zelfprintf(stdout, "\nFatal error in %s instance %d.\n", "ESSBATCA01", 3); },
         "\nFatal error in PACK instance 1.\n"},
        {"literal name, instance argument", [] { zelfprintf(stdout, "Warning in ESSBATCA01 instance %d\n", 3); },
         "Warning in PACK instance 1\n"},
        {"literal name and instance", [] { zelfprintf(stdout, "ESSBATCA01 instance 3 stopped\n"); },
         "PACK instance 1 stopped\n"},
        {"no entry for this instance, later arguments kept",
         [] { zelfprintf(stdout, "Error in %s instance %d at time = %g s\n", "ESSBATCA01", 2, 0.5); },
         "Error in ESSBATCA01 instance 2 at time = 0.5 s\n"},
        {"conversion before the name", [] { zelfprintf(stdout, "%d: ESSBATCA01 instance 3\n", 7); },
         "7: ESSBATCA01 instance 3\n"},
        {"argument name with a literal instance", [] { zelfprintf(stdout, "%s instance 3\n", "ESSBATCA01"); },
         "ESSBATCA01 instance 3\n"},
        {"name at the start of the format", [] { zelfprintf(stdout, "%s instance %d: %s\n", "ESSBATCA01", 3, "ok"); },
         "PACK instance 1: ok\n"},
    };
    for (const Case& c : cases) {
        g_out.clear();
        c.print();
        EXPECT_EQ(g_out, c.expected) << c.what;
    }
}

TEST_F(MessagesTest, NonEmptyListTurnsNameAndInstanceIntoLiteralText) {
    Register("PACK", 1, "ESSBATCA01", 3);
    // A and 2 match no entry, yet with a list present the arguments are written into the text
    // before the printer sees it.
    zelfprintf(stdout, "%s instance %d", "A", 2);
    EXPECT_EQ(g_out, "A instance 2");
    ASSERT_EQ(g_formats.size(), 1u);
    EXPECT_EQ(g_formats[0], "A instance 2");   // no arguments left for these two
}

TEST_F(MessagesTest, ChainIsFollowedAndRepeatedRegistrationIgnored) {
    Register("Y", 2, "X", 1);
    Register("Z", 3, "Y", 2);
    Register("W", 9, "X", 1);   // X 1 is already substituted
    EXPECT_EQ(ZelNumBL(), 2);
    zelfprintf(stderr, "Error in %s instance %d\n", "X", 1);
    // X 1 leads to Y 2 and on to Z 3, the end of the chain.
    EXPECT_EQ(g_err, "Error in Z instance 3\n");
    char* name = nullptr;
    int inst = 0;
    // The call returns 1 and hands back the resolved name in memory the caller frees with
    // std::free.
    EXPECT_EQ(zelupdatesubname("X", &name, 1, &inst), 1);
    EXPECT_STREQ(name, "Z");
    EXPECT_EQ(inst, 3);
    std::free(name);

    char sentinel[] = "untouched";
    char* out = sentinel;
    int outInst = -7;
    // For a name with no entry the call returns 0 and writes neither output.
    EXPECT_EQ(zelupdatesubname("Q", &out, 1, &outInst), 0);
    EXPECT_EQ(out, sentinel);
    EXPECT_EQ(outInst, -7);
}

TEST_F(MessagesTest, CycleTerminates) {
    Register("Y", 2, "X", 1);
    Register("X", 1, "Y", 2);   // Y 2 is not an old pair yet: registered, closing a cycle
    EXPECT_EQ(ZelNumBL(), 2);
    const BLEntry* e = FindBL("X", 1);
    ASSERT_NE(e, nullptr);
    // X 1 leads to Y 2 and back again; the call must still return and print text.
    zelfprintf(stdout, "in %s instance %d\n", "X", 1);
    EXPECT_FALSE(g_out.empty());
}

TEST_F(MessagesTest, PercentInNamesIsPrintedLiterally) {
    Register("50%s load", 4, "B", 1);
    // The new name 50%s load is placed as plain text, not read as a conversion, and %g still takes
    // 2.5.
    zelfprintf(stdout, "Error in %s instance %d at %g\n", "B", 1, 2.5);
    EXPECT_EQ(g_out, "Error in 50%s load instance 4 at 2.5\n");
    g_out.clear();
    zelfprintf(stdout, "Error in %s instance %d at %g\n", "a%n%s", 2, 2.5);   // host name with conversions
    EXPECT_EQ(g_out, "Error in a%n%s instance 2 at 2.5\n");
}

TEST_F(MessagesTest, NoPrinterDropsTextButStillStops) {
    zelInstallFprintf(nullptr);
    EXPECT_EQ(zelfprintf(stderr, "x%d", 1), 0);
    EXPECT_EQ(zeltest::FatalStatus([] { MemoryError("Somewhere"); }), 1);
    EXPECT_TRUE(g_err.empty());
    zelInstallFprintf(&Capture);
    // MemoryError stops by throwing ZelFatalStop after writing the message below and setting the
    // system's exit status to 1.
    EXPECT_THROW(MemoryError("SetGlobalSystemFixed"), ZelFatalStop);
    EXPECT_EQ(g_err, "\n\nCould not allocate storage in SetGlobalSystemFixed\nTerminating program\n");
    EXPECT_EQ(sys->exitStatus, 1);
}

TEST_F(MessagesTest, ListIsReleasedOnlyWhenTheLastLiveSystemTerminates) {
    ZELSystem* other = nullptr;
    ASSERT_EQ(createCommonZelsystem(&other, 0, 0, 0, 0), 0);
    Register("PACK", 1, "CELL", 2);   // registered with sys current
    ZelCallAtEnd(0);                  // sys terminates; other still lives
    EXPECT_EQ(ZelNumBL(), 1);
    // The entry registered while sys was current still serves other after sys is deleted.
    deleteCommonZelsystem(&sys);
    SetGlobalSystem(other);
    zelfprintf(stdout, "%s instance %d", "CELL", 2);
    EXPECT_EQ(g_out, "PACK instance 1");
    ZelCallAtEnd(0);                  // the last live system terminates
    EXPECT_EQ(ZelNumBL(), 0);
    deleteCommonZelsystem(&other);
}

TEST_F(MessagesTest, ListRegisteredWithoutTerminationIsReleasedWithTheLastSystem) {
    Register("PACK", 1, "CELL", 2);
    // Deleting the only system without ZelCallAtEnd also empties the list.
    deleteCommonZelsystem(&sys);
    EXPECT_EQ(ZelNumBL(), 0);
}

// Logging and text encoding: the runtime printer and its log target, the '#'
// escaping, the Latin-1 / UTF-8 conversions, and several components in one
// process.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "fmi/fmi2_component.h"
#include "runtime/messages.h"
#include "fmi2_fixture.h"

namespace fmitest {
namespace {

// ---------------------------------------------------------------- encoding

TEST(Fmi2Text, EscapeHashMark) {
    struct Case {
        const char* in;
        size_t size;
        const char* out;
    };
    const Case cases[] = {
        {"no mark", 64, "no mark"},
        {"a#b", 64, "a##b"},
        {"#r12# = 1", 64, "##r12## = 1"},
        {"##", 64, "####"},
        {"a#b", 4, "a##"},    // full buffer: doubled, last character lost
        {"ab#", 4, "ab#"},    // a '#' that is the last character of a full buffer stays single
        {"#", 2, "#"},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        char buffer[64] = {};
        std::strcpy(buffer, c.in);
        escape_hash_mark(buffer, c.size);
        EXPECT_STREQ(buffer, c.out) << c.in << " in " << c.size;
    }
}

TEST(Fmi2Text, Latin1ToUtf8AndBack) {
    char* e = encode_utf8("caf\xE9 \xFF");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e, "caf\xC3\xA9 \xC3\xBF");
    std::free(e);
    EXPECT_EQ(encode_utf8(nullptr), nullptr);

    struct Case {
        const char* in;
        const char* out;   // null: refused
    };
    const Case cases[] = {
        {"\xC3\xA9", "\xE9"},
        {"\xE2\x82\xAC", "?"},            // U+20AC
        {"\xF0\x9F\x98\x80x", "?x"},      // U+1F600
        {"\xEF\xBB\xBF" "A", "A"},        // byte-order mark dropped
        {"", ""},
        {"\x80", nullptr},                // lone continuation byte
        {"\xC0\xAF", nullptr},            // overlong
        {"\xED\xA0\x80", nullptr},        // surrogate
        {"\xC3", nullptr},                // ends inside a sequence
    };
    for (const Case& c : cases) {
        char* f = filter_noniso(c.in);
        if (c.out) {
            ASSERT_NE(f, nullptr) << c.in;
            EXPECT_STREQ(f, c.out);
        } else {
            EXPECT_EQ(f, nullptr) << c.in;
        }
        std::free(f);
    }
}

TEST(Fmi2Text, DecodeStatuses) {
    struct Case {
        const char* in;
        int status;
        int count;
        unsigned position;
    };
    const Case cases[] = {
        {"\xE0\x80\x80", 1, 0, 1},         // overlong three-byte form
        {"ab\xF5", 1, 2, 2},               // byte that never starts a sequence
        {"a\xF4\x90\x80\x80", 1, 1, 2},    // above U+10FFFF
        {"\xC3", 2, 0, 0},                 // ends inside a sequence
        {"x\xE2\x82", 2, 1, 0},
        {"\xEF\xBB\xBF" "A", 0, 1, 0},     // byte-order mark removed
        {"\xF4\x8F\xBF\xBF", 0, 1, 0},     // U+10FFFF
    };
    for (const Case& c : cases) {
        DecodedText d;
        decode_utf8(c.in, &d);
        EXPECT_EQ(d.status, c.status) << c.in;
        EXPECT_EQ(d.count, c.count) << c.in;
        if (c.status == 1) {
            EXPECT_EQ(d.errorPosition, c.position) << c.in;
        }
        free_unicode(&d);
        EXPECT_EQ(d.codePoints, nullptr);
        EXPECT_EQ(d.count, 0);
    }
    DecodedText d;
    decode_utf8("\xEF\xBB\xBF" "A\xC3\xA9", &d);
    ASSERT_EQ(d.count, 2);
    EXPECT_EQ(d.codePoints[0], 0x41u);
    EXPECT_EQ(d.codePoints[1], 0xE9u);
    free_unicode(&d);
}

TEST(Fmi2Text, PortableBasename) {
    EXPECT_EQ(portable_basename("C:\\models\\data\\table.data"), "table.data");
    EXPECT_EQ(portable_basename("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(portable_basename("mixed/dir\\f"), "f");
    EXPECT_EQ(portable_basename("plain"), "plain");
    EXPECT_EQ(portable_basename(""), "");
}

// ---------------------------------------------------------------- printer

int Print(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = fmifprintf(stream, format, args);
    va_end(args);
    return n;
}

// The printer linked into this program, bound to a component made here.
class Fmi2Printer : public ::testing::Test {
protected:
    LogRecorder log;
    InternalComponent comp;
    void SetUp() override {
        comp.instanceName = "host";
        comp.functions.logger = &zelimport::RecordingLogger;
        comp.functions.componentEnvironment = &log;
    }
    void TearDown() override { FmiUnbindLogTarget(); }
};

TEST_F(Fmi2Printer, RuntimeTextIsDataForTheLogger) {
    ASSERT_EQ(FmiBindLogTarget(&comp), 1);
    // A text with '%' and '#' arrives unchanged but for the doubled '#';
    // the logger formats the message, so a '%' there would be a directive.
    EXPECT_GT(Print(stderr, "load %s at %d%%\n", "50% #1 %s %n", 7), 0);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, "load 50% ##1 %s %n at 7%\n");
    EXPECT_EQ(log.records[0].status, fmi2Warning);
    EXPECT_EQ(log.records[0].category, "model");
    EXPECT_EQ(log.records[0].instance, "host");
    // Latin-1 inside, UTF-8 to the logger.
    Print(stderr, "\xE9\n");
    EXPECT_EQ(log.records.back().message, "\xC3\xA9\n");
}

// A message printed in pieces reaches the logger as one, once its line ends;
// a line that the same print began stays for the rest of it.
TEST_F(Fmi2Printer, PiecesOfALineArriveAsOneMessage) {
    ASSERT_EQ(FmiBindLogTarget(&comp), 1);
    Print(stderr, "Error in %s instance %d", "ESSBATCA01", 3);
    EXPECT_TRUE(log.records.empty());
    Print(stderr, " at time = %g s\nnext", 0.5);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, "Error in ESSBATCA01 instance 3 at time = 0.5 s\n");
    EXPECT_EQ(log.records[0].status, fmi2Warning);
    Print(stderr, " line\n");
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[1].message, "next line\n");
}

// Inside a call, the runtime's lines wait for its outcome: the cause of a
// failure arrives with the failure's status, just before the failure's own
// message; after a call that succeeds, as a warning; text without a line end
// is handed over at the end of the call.  The scope also binds the printer
// to its component on this thread, and only there.
TEST_F(Fmi2Printer, LinesOfACallTakeItsStatus) {
    for (fmi2Status outcome : {fmi2Error, fmi2Fatal, fmi2OK}) {
        SCOPED_TRACE(outcome);
        log.records.clear();
        {
            FmiCallScope scope(&comp);
            EXPECT_EQ(FmiLogTarget(), &comp);
            Print(stderr, "\nsetting must be in range [1..6].\n");
            Print(stderr, "Terminating the program.");
            EXPECT_TRUE(log.records.empty());
            if (outcome != fmi2OK) FmiLog(&comp, outcome, "error", "%sfmi2ExitInitializationMode failed");
            scope.Done(outcome);
        }
        EXPECT_EQ(FmiLogTarget(), nullptr);
        ASSERT_EQ(log.records.size(), outcome != fmi2OK ? 3u : 2u);
        EXPECT_EQ(log.records[0].message, "setting must be in range [1..6].\n");
        EXPECT_EQ(log.records[0].status, outcome != fmi2OK ? outcome : fmi2Warning);
        EXPECT_EQ(log.records[0].category, "model");
        if (outcome != fmi2OK) {
            EXPECT_EQ(log.records[1].category, "error");
            EXPECT_EQ(log.records[2].message, "Terminating the program.");
        } else {
            EXPECT_EQ(log.records[1].message, "Terminating the program.");
            EXPECT_EQ(log.records[1].status, fmi2Warning);
        }
    }
}

TEST_F(Fmi2Printer, OutputStreamOnlyWithLogging) {
    FmiBindLogTarget(&comp);
    Print(stdout, "progress\n");
    EXPECT_TRUE(log.records.empty());
    comp.loggingOn = 1;
    Print(stdout, "progress\n");
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].status, fmi2OK);
    EXPECT_EQ(log.records[0].category, "model");
}

TEST_F(Fmi2Printer, UnboundPrinterDropsTextAndBindsNothing) {
    EXPECT_EQ(Print(stderr, "lost"), 0);
    EXPECT_EQ(Print(nullptr, "lost"), 0);
    EXPECT_EQ(FmiLogTarget(), nullptr);
    EXPECT_TRUE(log.records.empty());
    // The first component stays bound; another one does not take over.
    InternalComponent other;
    EXPECT_EQ(FmiBindLogTarget(&comp), 1);
    EXPECT_EQ(FmiBindLogTarget(&other), 0);
    EXPECT_EQ(FmiLogTarget(), &comp);
}

TEST_F(Fmi2Printer, LongTextIsCutToTheBuffer) {
    FmiBindLogTarget(&comp);
    const std::string big(40000, 'x');
    Print(stderr, "%s", big.c_str());
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message.size(), 16383u);
}

// ---------------------------------------------------------------- through the unit

using Fmi2Logging = Fmi2Test;

TEST_F(Fmi2Logging, MessagesStartWithTheModelNameAndDebugNeedsLogging) {
    Instance& quiet = Running(false);
    Instance& loud = Running(true);
    for (Instance* i : {&quiet, &loud}) {
        EXPECT_EQ(lib.SetTime(i->c, 0.5), fmi2OK);
        Derivatives(*i);
    }
    EXPECT_EQ(quiet.Count("fmi2SetTime called with t="), 0);
    EXPECT_EQ(loud.Count(std::string(kId) + "fmi2SetTime called with t=  5.000000000000000000e-01", "debug"), 1)
        << loud.All();
    EXPECT_EQ(loud.Count("\tdv/dt[1] = ", "debug"), 1);
    for (const LogRecord& r : loud.log.records) {
        EXPECT_TRUE(r.category == "error" || r.category == "warning" || r.category == "debug" ||
                    r.category == "model")
            << r.category;
        if (r.category != "model" && r.message[0] != '\t') {
            EXPECT_EQ(r.message.rfind(kId, 0), 0u) << r.message;
        }
        EXPECT_EQ(r.instance, "inst");
    }
}

// Each component's logger receives the runtime text of its own calls, and
// only that: no empty warning when another one is instantiated, nothing lost
// when another one is freed, and the cause of a failed initialisation with
// the status the call returns, before the call's own message.
TEST_F(Fmi2Logging, RuntimeMessagesReachTheirOwnComponent) {
    Instance& a = InState(0, true);
    // Instantiation prints on the output stream: with logging on it reaches
    // the logger as an OK "model" message.
    EXPECT_EQ(a.Count("Instantiating a system with 2 unknowns.", "model", fmi2OK), 1) << a.All();
    const size_t before = a.log.records.size();
    Instance& b = InState(0, true);
    ASSERT_NE(b.c, nullptr);
    EXPECT_EQ(a.log.records.size(), before) << a.All();
    EXPECT_EQ(b.Count("Instantiating a system with 2 unknowns.", "model", fmi2OK), 1) << b.All();
    lib.FreeInstance(b.c);
    b.c = nullptr;
    EXPECT_EQ(a.log.records.size(), before) << a.All();
    EXPECT_EQ(SetInt(a, kParOrder, 9), fmi2OK);
    EXPECT_EQ(lib.SetupExperiment(a.c, 0, 0, 0.0, 0, 0), fmi2OK);
    EXPECT_EQ(lib.EnterInitializationMode(a.c), fmi2OK);
    EXPECT_EQ(lib.ExitInitializationMode(a.c), fmi2Fatal);
    int cause = -1, failed = -1;
    for (size_t i = before; i < a.log.records.size(); ++i) {
        const LogRecord& r = a.log.records[i];
        if (r.message == "order must be in range [1..3].\n") cause = static_cast<int>(i);
        if (r.message.find("fmi2ExitInitializationMode failed") != std::string::npos) failed = static_cast<int>(i);
    }
    ASSERT_GE(cause, 0) << a.All();
    EXPECT_EQ(a.log.records[static_cast<size_t>(cause)].status, fmi2Fatal);
    EXPECT_EQ(a.log.records[static_cast<size_t>(cause)].category, "model");
    EXPECT_GT(failed, cause) << a.All();
    Instance& c = InState(0, true);
    EXPECT_EQ(c.Count("Instantiating a system", "model"), 1);
}

TEST_F(Fmi2Logging, TwoLiveInstancesKeepTheirOwnValues) {
    Instance& a = Running();
    Instance& b = Running();
    EXPECT_EQ(SetReal(a, kInput0, 1.0), fmi2OK);
    EXPECT_EQ(SetReal(b, kInput0, -1.0), fmi2OK);
    SetStates(b, 0.5, 0.0);
    EXPECT_EQ(SetReal(b, kParK, 2.0), fmi2OK);
    fmi2EventInfo info{};
    EXPECT_EQ(lib.NewDiscreteStates(b.c, &info), fmi2OK);
    for (int round = 0; round < 3; ++round) {
        EXPECT_DOUBLE_EQ(Derivatives(a)[0], 0.25);    // -0.5*2 + 1 + 0.25
        EXPECT_DOUBLE_EQ(Derivatives(b)[0], -1.75);   // -2*0.5 - 1 + 0.25
        EXPECT_DOUBLE_EQ(Real(a, kLevel), 2.0);
        EXPECT_DOUBLE_EQ(Real(b, kLevel), 0.5);
        EXPECT_EQ(lib.SetTime(a.c, 0.1 * (round + 1)), fmi2OK);
        EXPECT_EQ(lib.SetTime(b.c, 0.1 * (round + 1)), fmi2OK);
    }
    // Freeing one leaves the other working.
    const double quiet = Indicator(b);
    lib.FreeInstance(a.c);
    a.c = nullptr;
    EXPECT_EQ(lib.SetTime(b.c, 2.0), fmi2OK);
    EXPECT_EQ(Indicator(b), -quiet);   // the time event at t = 1 is pending
    EXPECT_EQ(lib.NewDiscreteStates(b.c, &info), fmi2OK);
    EXPECT_DOUBLE_EQ(Derivatives(b)[0], -0.75);   // -1 - 1 + 1 + 0.25
}

TEST_F(Fmi2Logging, HundredInstantiateFreeCycles) {
    for (int k = 0; k < 100; ++k) {
        Instance& i = (k % 2) ? Running() : InState(0);
        ASSERT_NE(i.c, nullptr) << "cycle " << k;
        lib.FreeInstance(i.c);
        i.c = nullptr;
    }
    Instance& last = Running();
    EXPECT_DOUBLE_EQ(Derivatives(last)[0], -0.75);
}


// A failed call's messages open with its cause.  Within the call, a warning
// of the runtime (zelwarning: the run went on past it) keeps its status
// Warning and goes ahead; the other error-stream text arrives with the
// call's status, before the call's own message; the blank lines with which
// the runtime sets its messages apart are not sent, and a text that is only
// blank lines sends nothing.
TEST_F(Fmi2Printer, WarningsKeepTheirStatusAndTheCauseComesFirst) {
    const ZelPrinter saved = zelGetFprintf();
    zelInstallFprintf(&fmifprintf);
    for (fmi2Status outcome : {fmi2Error, fmi2Fatal}) {
        SCOPED_TRACE(outcome);
        log.records.clear();
        {
            FmiCallScope scope(&comp);
            zelwarning("Cannot interpret path of file $ZEL/t.data. ZEL is not a known environment variable.\n");
            zelfprintf(stderr, "\n");
            zelfprintf(stderr, "\nefficiency eff must be in the range ]0,1].\n");
            zelfprintf(stderr, "\n\nFatal error in ESCSDCDCI06 instance 1.\n\n");
            FmiLog(&comp, outcome, "error", "%sfmi2ExitInitializationMode failed");
            scope.Done(outcome);
        }
        ASSERT_EQ(log.records.size(), 4u);
        EXPECT_EQ(log.records[0].status, fmi2Warning);
        EXPECT_EQ(log.records[0].message.rfind("Cannot interpret path", 0), 0u);
        EXPECT_EQ(log.records[1].status, outcome);
        EXPECT_EQ(log.records[1].message, "efficiency eff must be in the range ]0,1].\n");
        EXPECT_EQ(log.records[2].status, outcome);
        EXPECT_EQ(log.records[2].message, "Fatal error in ESCSDCDCI06 instance 1.\n");
        EXPECT_EQ(log.records[3].status, outcome);
        EXPECT_EQ(log.records[3].category, "error");
    }
    zelInstallFprintf(saved);
}
}  // namespace
}  // namespace fmitest

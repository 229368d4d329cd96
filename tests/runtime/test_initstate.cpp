// Initial-state register: declarations, set requests, callbacks, the review
// report and the stop on problems.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "runtime/atend.h"
#include "runtime/initstate.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace {

// Bound to the shared capture buffers that the installed capture printer fills; SetUp empties them
// so each test sees only its own output.
std::string& g_out = zeltest::OutText();
std::string& g_err = zeltest::ErrText();

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test gets a system with three states; the register calls pass a null system and so work on
// the global one, which is why TearDown sets sys global again before ZelCallAtEnd.
class InitStateTest : public ::testing::Test {
protected:
    ZELSystem* sys = nullptr;

    void SetUp() override {
        ASSERT_EQ(createCommonZelsystem(&sys, 3, 0, 3, 0), 0);
        SetGlobalSystem(sys);
        zelInstallFprintf(&zeltest::CapturePrinter);
        g_out.clear();
        g_err.clear();
    }
    void TearDown() override {
        SetGlobalSystem(sys);
        ZelCallAtEnd(0);   // releases the register
        deleteCommonZelsystem(&sys);
        zelInstallFprintf(&std::vfprintf);
    }
    // Applies the register and returns the stop status, or -1 without a stop.
    int Apply(int flags = 0) {
        const int status =
            zeltest::FatalStatus([&] { EXPECT_EQ(OverloadStatesWithRegister(sys, sys->states, flags), 0); });
        // FatalStatus returns -999 when the call ends without a fatal stop; that is mapped to -1,
        // so 0 here means the run was stopped with status 0, as every problem case expects.
        return status == -999 ? -1 : status;
    }
};

TEST_F(InitStateTest, NothingRegisteredDoesNothing) {
    sys->states[0] = 1.0;
    // Flag 1 asks for the review report, yet with nothing declared or requested nothing is printed
    // at all.
    EXPECT_EQ(Apply(1), -1);
    EXPECT_EQ(sys->states[0], 1.0);
    EXPECT_EQ(g_out + g_err, "");
}

TEST_F(InitStateTest, OneRequestSetsItsStateQuietly) {
    sys->states[1] = 280.0;
    declareRegisterVariable(nullptr, "T1", &sys->states[1], 0, "cell temperature");
    setRegisterValue(nullptr, "T1", 300.0, 0, "from host");
    // A request whose label has no declaration is dropped silently unless it carries the
    // at-least-once flag.
    setRegisterValue(nullptr, "T9", 5.0, 0, "nobody listens");   // no target, not required
    EXPECT_EQ(Apply(), -1);
    EXPECT_EQ(sys->states[1], 300.0);
    EXPECT_EQ(g_out + g_err, "");
}

// With flag 1 the report lists each applied request as old value, "->", new value, then the
// declared labels no request reached; values print with six decimals, as in "280.000000".
TEST_F(InitStateTest, ReportOnRequestListsAppliedAndUntouchedDeclarations) {
    sys->states[0] = 280.0;
    sys->states[2] = 1.5;
    declareRegisterVariable(nullptr, "T1", &sys->states[0], 0, "cell temperature");
    declareRegisterVariable(nullptr, "SOC", &sys->states[2], 0, "state of charge");
    setRegisterValue(nullptr, "T1", 300.0, 0, "from host");
    EXPECT_EQ(Apply(1), -1);
    const std::string expected =
        "==================================\n"
        "succesfully applied set requests\n"
        "original initial values visible in Quenor\n"
        "->\n"
        "have been replaced with new initial values\n"
        "[LABEL] = value   freeText\n"
        "----------------------------------\n"
        "[T1] = 280.000000   cell temperature\n"
        "->\n"
        "[T1] = 300.000000   from host\n"
        "==================================\n"
        "==================================\n"
        "registered variables that were not the target\n"
        "of a set request (this is probably normal)\n"
        "[SOC] = 1.500000   state of charge\n"
        "==================================\n";
    EXPECT_EQ(g_out, expected);
    EXPECT_EQ(g_err, "");
}

// Without at-most-once flags two requests on one state do not print the multiple-affectation text,
// the last value wins (310), yet the run is still stopped with error text.
TEST_F(InitStateTest, TwoRequestsOnOneStateStopTheRun) {
    declareRegisterVariable(nullptr, "T1", &sys->states[0], 0, "cell");
    setRegisterValue(nullptr, "T1", 300.0, 0, "first");
    setRegisterValue(nullptr, "T1", 310.0, 0, "second");
    EXPECT_EQ(Apply(), 0);
    EXPECT_EQ(sys->states[0], 310.0);
    EXPECT_TRUE(Has(g_out, "final value 310.000000\n"));
    EXPECT_FALSE(Has(g_out, "erroneous multiple affectations"));
    EXPECT_TRUE(Has(g_err, "problems were found while overwriting some initial states,\n"));
    EXPECT_TRUE(Has(g_err, "Error encountered while processing set value requests.\nTerminating.\n"));
}

// The at-most-once flag on a declaration rejects two requests on that state; on a request it
// rejects a label declared on two states, and the report then lists the request and both
// declarations' free texts.
TEST_F(InitStateTest, ProblemsNamedByTheirFlags) {
    struct Case {
        const char* what;
        int declFlags;
        int reqFlags;
        bool secondDecl;      // a second declaration of the same label on another state
        bool secondRequest;   // a second request on the same label
        const char* text;
    } cases[] = {
        {"at most once on the state", registerSetReadAtMostOnce(0), 0, false, true,
         "xxxxxx erroneous multiple affectations xxxxxx\n"},
        {"at most one target", 0, registerSetReadAtMostOnce(0), true, false,
         "multiple targets matched (error)\n[T1] = 300.000000   req\ncell a\ncell b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_out.clear();
        g_err.clear();
        declareRegisterVariable(nullptr, "T1", &sys->states[0], c.declFlags, "cell a");
        if (c.secondDecl) declareRegisterVariable(nullptr, "T1", &sys->states[1], c.declFlags, "cell b");
        setRegisterValue(nullptr, "T1", 300.0, c.reqFlags, "req");
        if (c.secondRequest) setRegisterValue(nullptr, "T1", 301.0, c.reqFlags, "req 2");
        EXPECT_EQ(Apply(), 0);
        EXPECT_TRUE(Has(g_out, c.text)) << g_out;
        // Emptied between cases so the second case does not see the first case's declarations and
        // requests.
        freeRegister();
    }
}

// An at-least-once request with no matching label stops the run, and the declared state keeps its
// 0.0.
TEST_F(InitStateTest, RequestWithoutTargetWhenOneIsRequired) {
    declareRegisterVariable(nullptr, "T1", &sys->states[0], 0, "cell");
    setRegisterValue(nullptr, "T2", 300.0, registerSetReadAtLeastOnce(0), "lost");
    EXPECT_EQ(Apply(), 0);
    EXPECT_TRUE(Has(g_out, "no target found (error)\n[T2] = 300.000000   lost\n"));
    EXPECT_EQ(sys->states[0], 0.0);
}

// Only declarations whose address lies inside sys->states can be targets, so this one is treated
// as unmatched.
TEST_F(InitStateTest, DeclarationOutsideTheStateArrayIsNeverATarget) {
    double elsewhere = 3.0;
    declareRegisterVariable(nullptr, "T1", &elsewhere, 0, "not a state");
    setRegisterValue(nullptr, "T1", 300.0, registerSetReadAtLeastOnce(0), "req");
    EXPECT_EQ(Apply(), 0);   // reported as without target, nothing written
    EXPECT_EQ(elsewhere, 3.0);
    EXPECT_TRUE(Has(g_out, "no target found (error)"));
}

struct CallbackLog {
    int calls = 0;
    std::vector<double> values;
};

// The first argument is the log pointer given at registration; tag and last are passed through
// unchanged, and values holds the watched states after the requests, two of them here.
void Listener(void* log, void* tag, void*, void*, void*, void* last, double* values) {
    auto* l = static_cast<CallbackLog*>(log);
    ++l->calls;
    l->values.assign(values, values + 2);
    EXPECT_EQ(tag, reinterpret_cast<void*>(7));
    EXPECT_EQ(last, reinterpret_cast<void*>(8));
}

// A callback fires once after all requests are applied, seeing both new values at once; the one
// listening on T3 never fires because no request names T3.
TEST_F(InitStateTest, CallbackCalledOnceAfterAllRequests) {
    CallbackLog log, silent;
    declareRegisterVariable(nullptr, "T1", &sys->states[0], 0, "cell");
    declareRegisterVariable(nullptr, "T2", &sys->states[1], 0, "plate");
    const char* labels[] = {"T1", "T2", nullptr};
    double* watched[] = {&sys->states[0], &sys->states[1], nullptr};
    requestCallbackAfterChanges(nullptr, labels, &Listener, &log, reinterpret_cast<void*>(7), nullptr, nullptr,
                                nullptr, reinterpret_cast<void*>(8), watched, "listener");
    const char* other[] = {"T3", nullptr};
    requestCallbackAfterChanges(nullptr, other, &Listener, &silent, nullptr, nullptr, nullptr, nullptr, nullptr,
                                watched, "not called");
    setRegisterValue(nullptr, "T1", 300.0, 0, "a");
    setRegisterValue(nullptr, "T2", 290.0, 0, "b");
    EXPECT_EQ(Apply(), -1);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.values, (std::vector<double>{300.0, 290.0}));
    EXPECT_EQ(silent.calls, 0);
}

TEST_F(InitStateTest, RegisterEndsWithTheRun) {
    declareRegisterVariable(nullptr, "T1", &sys->states[0], 0, "cell");
    setRegisterValue(nullptr, "T1", 300.0, 0, "a");
    ASSERT_NE(sys->propertySlots[INITIAL_STATE_REGISTER_PROP_IDX], nullptr);
    // Ending the run frees the register held in the system's property slot, so a later Apply finds
    // nothing and leaves the state as set.
    ZelCallAtEnd(0);
    EXPECT_EQ(sys->propertySlots[INITIAL_STATE_REGISTER_PROP_IDX], nullptr);
    sys->states[0] = 1.0;
    EXPECT_EQ(Apply(), -1);
    EXPECT_EQ(sys->states[0], 1.0);
}

// Keys come back in order of first insertion (5, 2, 9) and each key's values in insertion order
// (1, 3, 2); three keys hold five pairs, an absent key counts 0, and clearing leaves no keys.
TEST(Multimap, ValuesInInsertionOrderPerKey) {
    multimapIntInt map;
    initMultimapIntInt(&map);
    const int pairs[][2] = {{5, 1}, {2, 7}, {5, 3}, {9, 0}, {5, 2}};
    for (auto& p : pairs) insertMultimapIntInt(&map, p[0], p[1]);
    EXPECT_EQ(keySizeMultimapIntInt(&map), 3);
    EXPECT_EQ(sizeMultimapIntInt(&map), 5);
    int keys[3], n = 0;
    keyMultimapIntInt(&map, &n, keys);
    EXPECT_EQ(std::vector<int>(keys, keys + n), (std::vector<int>{5, 2, 9}));
    int values[3];
    findMultimapIntInt(&map, 5, &n, values);
    EXPECT_EQ(std::vector<int>(values, values + n), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(countMultimapIntInt(&map, 4), 0);
    clearMultimapIntInt(&map);
    EXPECT_EQ(keySizeMultimapIntInt(&map), 0);
}

}  // namespace

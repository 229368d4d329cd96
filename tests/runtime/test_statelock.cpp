// Locked states from memory and from a lock file; disabled states and the
// derivative factors.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>

#include "runtime/statelock.h"
#include "test_evalservices_support.h"
#include "tests/common/scratch_dir.h"

using evaltest::errText;
using evaltest::fatalStatus;

namespace {
// Fixture over a system of five explicit states; it can write a lock file into a fresh temporary
// directory, and it removes both in TearDown.
class States : public evaltest::SystemTest {
protected:
    States() : SystemTest(5) {}

    // Writes the text to <dir>/model.lock and returns <dir>/model, because SetUpLockedStates
    // appends .lock itself, as the expected messages show.
    std::string writeLockFile(const std::string& text) {
        const std::string dir = zeltest::MakeTempDir("lock");
        EXPECT_FALSE(dir.empty());
        base_ = dir + "/model";
        FILE* f = std::fopen((base_ + ".lock").c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        dir_ = dir;
        return base_;
    }
    void TearDown() override {
        // Runs before the base teardown; StatusesAreReleasedAtTheEndOfTheRun shows that the
        // statuses are rebuilt afterwards with every state enabled.
        ZelCallAtEnd(0);  // the end of the run releases the enable statuses
        if (!base_.empty()) {
            // The file is removed first, because std::filesystem::remove only deletes an empty
            // directory.
            std::remove((base_ + ".lock").c_str());
            std::filesystem::remove(dir_);
        }
        SystemTest::TearDown();
    }

private:
    std::string base_, dir_;
};
}  // namespace

TEST_F(States, LockFileShorterThanTheStates) {
    // The file gives three flags for five states. States 4 and 5 (the message counts from one)
    // drop to 0 even though they were 1 before, and a warning names them.
    const std::string base = writeLockFile("1 0 1\n");
    for (int i = 0; i < 5; ++i) sys->lockedStates[i] = 1;
    SetUpLockedStates(base.c_str());
    const int32_t expected[5] = {1, 0, 1, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(IsStateLocked(i), expected[i]) << i;
    EXPECT_EQ(errText(), "Cannot read file " + base + ".lock.\nWill assume explicit states 4 to 5 are unlocked.\n");
}

TEST_F(States, LockFileCompleteAndMissing) {
    // Flags are read as whitespace-separated integers across lines, and values other than 0 and 1
    // are stored as given. The extra sixth value, 99, brings no message.
    const std::string base = writeLockFile("0 2\n1 0 7 99\n");
    SetUpLockedStates(base.c_str());
    EXPECT_EQ(errText(), "");
    EXPECT_EQ(IsStateLocked(1), 2);
    EXPECT_EQ(IsStateLocked(4), 7);
    // A missing file only prints a message and keeps the flags read earlier.
    SetUpLockedStates("/nonexistent/dir/model");
    EXPECT_EQ(errText(), "Unable to open file /nonexistent/dir/model.lock\n");
    EXPECT_EQ(IsStateLocked(4), 7);  // unchanged
}

TEST_F(States, LocksFromMemory) {
    const int32_t flags[5] = {0, 1, 0, 1, 0};
    // A count below the system's five states, or a null array, returns 1 and leaves the flags as
    // they were, so state 1 stays unlocked; the matching count returns 0.
    EXPECT_EQ(SetUpLockedStatesFromMemory(sys, 4, flags), 1);  // too few
    EXPECT_EQ(SetUpLockedStatesFromMemory(sys, 5, nullptr), 1);
    EXPECT_EQ(IsStateLocked(1), 0);
    EXPECT_EQ(SetUpLockedStatesFromMemory(sys, 5, flags), 0);
    EXPECT_EQ(IsStateLocked(3), 1);
}

TEST_F(States, BadIndexIsFatal) {
    struct Case {
        int32_t i;
        const char* text;
    };
    // Indices are zero-based, but the messages count from one: index 5 is reported as state 6 of
    // 5, and index -1 as state 0.
    const Case cases[] = {
        {5, "Fatal error in IsStateLocked.\nRequest for status of explicit state number 6 but there are 5 explicit "
            "states.\nTerminating the simulation.\n\n"},
        {-1, "Fatal error in IsStateLocked.\nRequest for status of explicit state number 0.\nTerminating the "
             "simulation.\n\n"},
    };
    for (const Case& c : cases) {
        errText().clear();
        EXPECT_EQ(fatalStatus([&] { IsStateLocked(c.i); }), 1);
        EXPECT_EQ(errText(), c.text);
    }
}

TEST_F(States, NothingDisabledLeavesDerivativesBitIdentical) {
    // A signalling NaN and a negative zero would change under a multiplication by 1.
    double der[5] = {std::numeric_limits<double>::signaling_NaN(), -0.0, 1.5, -2.25, 1e-310};
    double before[5];
    std::memcpy(before, der, sizeof der);
    // memcmp compares bytes, so it catches changes that == would miss, such as a quieted NaN. The
    // value 1e-310 adds a subnormal to the check.
    applyStateStatus(der, 5);
    EXPECT_EQ(std::memcmp(before, der, sizeof der), 0);
}

TEST_F(States, DisabledStatesHaveZeroDerivatives) {
    int32_t off = 0, on = 1, two = 2;
    // Disabling state 2 twice returns 1 both times but counts it once, so disabledCount is 1.
    EXPECT_EQ(enableState_(&sys->states[2], &off), 1);
    EXPECT_EQ(enableState_(&sys->states[2], &off), 1);
    EXPECT_EQ(InitializeEnableStatesIfNecessary()->disabledCount, 1);
    EXPECT_EQ(enableState_(&sys->states[4], &off), 1);
    // A flag of 2 is refused with 0, and state 4 stays disabled, as der[4] below shows.
    EXPECT_EQ(enableState_(&sys->states[4], &two), 0);
    double der[5] = {1, 2, 3, 4, 5};
    // Disabled states get a derivative of 0 and the others keep theirs, so der[3] stays 4.
    applyStateStatus(der, 5);
    EXPECT_EQ(der[2], 0.0);
    EXPECT_EQ(der[4], 0.0);
    EXPECT_EQ(der[3], 4.0);
    // getStateStatus_ reports 0 for a disabled state and 1 for an enabled one.
    EXPECT_EQ(getStateStatus_(2), 0);
    EXPECT_EQ(enableState_(&sys->states[2], &on), 1);
    EXPECT_EQ(enableState_(&sys->states[4], &on), 1);
    EXPECT_EQ(InitializeEnableStatesIfNecessary()->disabledCount, 0);
    EXPECT_EQ(getStateStatus_(2), 1);

    // An address outside the state array is refused with 0 and an error message.
    double notAState = 0;
    EXPECT_EQ(enableState_(&notAState, &off), 0);
    EXPECT_EQ(errText(), "\nEnableState error: variable not found in Y array.\n");
}

TEST_F(States, StatusesAreReleasedAtTheEndOfTheRun) {
    int32_t off = 0;
    enableState_(&sys->states[0], &off);
    // Ending the run frees the statuses, and the next query builds them afresh, so state 0 reads
    // as enabled and the count is 0.
    ZelCallAtEnd(0);
    EXPECT_EQ(getStateStatus_(0), 1);  // created again with every state enabled
    EXPECT_EQ(InitializeEnableStatesIfNecessary()->disabledCount, 0);
}

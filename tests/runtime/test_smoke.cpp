/*
 * Checks that a fatal exit with no current system still reports its status.
 */
#include <gtest/gtest.h>
#include "common/test_system.h"
#include "runtime/zelsystem.h"

TEST(FatalStop, ZelExitWithoutSystemThrowsStatus) {
    SetGlobalSystem(nullptr);
    EXPECT_EQ(zeltest::FatalStatus([] { ZelExit(7); }), 7);
}

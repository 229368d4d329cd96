#include <gtest/gtest.h>
#include "runtime/zelsystem.h"

TEST(FatalStop, ZelExitWithoutSystemThrowsStatus) {
    SetGlobalSystem(nullptr);
    try {
        ZelExit(7);
        FAIL();
    } catch (const ZelFatalStop& s) {
        EXPECT_EQ(s.status, 7);
    }
}

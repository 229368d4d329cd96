// A current system for the two-phase tests, with the printed text captured;
// the system's end releases the root.
#pragma once

#include <gtest/gtest.h>

#include "tests/common/test_system.h"

namespace tpftest {

class TpfTest : public ::testing::Test {
protected:
    void SetUp() override { zeltest::OpenSystem(&sys_, 4, false); }
    void TearDown() override { zeltest::CloseSystem(&sys_); }
    ZELSystem* sys_ = nullptr;
};

}  // namespace tpftest

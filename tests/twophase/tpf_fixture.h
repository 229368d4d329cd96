// A current system for the two-phase tests, with the printed text captured;
// the system's end releases the root.
#pragma once

#include <gtest/gtest.h>

#include "tests/common/test_system.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

namespace tpftest {

class TpfTest : public ::testing::Test {
protected:
    void SetUp() override { zeltest::OpenSystem(&sys_, 4, false); }
    void TearDown() override { zeltest::CloseSystem(&sys_); }
    // Initialises the pure medium (index, code); its fluid number, 0 when the
    // initialisation failed (a test failure).
    static int InitPure(int index, int code) {
        const int one[1] = {index};
        const double w[1] = {1.0};
        int number = 0;
        const int s = tpfzel_create_and_init_media(index, code, 1, one, w, 1, 1, &number);
        EXPECT_EQ(s, 0) << zeltest::ErrText();
        return s == 0 ? tpf_get_system_()->n_media : 0;
    }
    // Initialises the blend (medium id) with its database composition under
    // code (21768 pseudo-pure, 6 mixture); its fluid number, or 0 as above.
    static int InitBlend(int id, int code) {
        int count = 0, fluids[TPF_MAX_CONSTITUENTS], number = 0;
        double fractions[TPF_MAX_CONSTITUENTS];
        tpf_media_database_get_composition(id, &count, fluids, fractions);
        EXPECT_GT(count, 1);
        const int s = tpfzel_create_and_init_media(id, code, count, fluids, fractions, 1, 1, &number);
        EXPECT_EQ(s, 0) << zeltest::ErrText();
        return s == 0 ? tpf_get_system_()->n_media : 0;
    }
    ZELSystem* sys_ = nullptr;
};

}  // namespace tpftest

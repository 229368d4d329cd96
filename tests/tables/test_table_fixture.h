// Shared set-up of the table-store and table-file tests: a current system, a
// scratch directory for tiny table files, and the text printed on the output
// and error streams, captured separately.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "runtime/filenames.h"
#include "tables/table_format.h"
#include "tables/table_readers.h"
#include "tables/table_store.h"
#include "tests/common/scratch_dir.h"

namespace tabtest {

using zeltest::ErrText;
using zeltest::OutText;

class TableTest : public ::testing::Test {
protected:
    ZELSystem* sys = nullptr;
    std::filesystem::path dir;

    void SetUp() override {
        zeltest::OpenSystem(&sys, 4, false);
        dir = zeltest::MakeTempDir("zeltab");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        zeltest::CloseSystem(&sys);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Writes a file in the scratch directory and returns its full name.
    std::string Write(const std::string& name, const std::string& text) {
        std::filesystem::path p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    static std::string Err() { return ErrText(); }
    static std::string Out() { return OutText(); }
    static void ClearText() { zeltest::ClearText(); }
};

inline std::vector<double> Vec(const double* p, int n) { return p ? std::vector<double>(p, p + n) : std::vector<double>(); }
inline std::vector<int> IVec(const int* p, int n) { return p ? std::vector<int>(p, p + n) : std::vector<int>(); }

}  // namespace tabtest

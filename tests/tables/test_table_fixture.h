// Shared set-up of the table-store and table-file tests: a current system, a
// scratch directory for tiny table files, and the text printed on the output
// and error streams, captured separately.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/atend.h"
#include "runtime/filenames.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/table_format.h"
#include "tables/table_readers.h"
#include "tables/table_store.h"

namespace tabtest {

inline std::string& ErrText() {
    static std::string text;
    return text;
}
inline std::string& OutText() {
    static std::string text;
    return text;
}

inline int Capture(FILE* stream, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string buf(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
    std::vsnprintf(buf.data(), buf.size(), format, args);
    buf.resize(static_cast<size_t>(n > 0 ? n : 0));
    (stream == stdout ? OutText() : ErrText()) += buf;
    return n;
}

class TableTest : public ::testing::Test {
protected:
    ZELSystem* sys = nullptr;
    std::filesystem::path dir;

    void SetUp() override {
        ASSERT_EQ(createCommonZelsystem(&sys, 1, 4, 1, 0), 0);
        SetGlobalSystem(sys);
        zelInstallFprintf(&Capture);
        ErrText().clear();
        OutText().clear();
        char tmpl[] = "/tmp/zeltabXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        SetGlobalSystem(sys);
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
        zelInstallFprintf(&std::vfprintf);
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
    static void ClearText() {
        ErrText().clear();
        OutText().clear();
    }
};

inline std::vector<double> Vec(const double* p, int n) { return p ? std::vector<double>(p, p + n) : std::vector<double>(); }
inline std::vector<int> IVec(const int* p, int n) { return p ? std::vector<int>(p, p + n) : std::vector<int>(); }

}  // namespace tabtest

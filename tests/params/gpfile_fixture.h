// Helpers of the parameter-file tests: a scratch directory, whole-file
// reading and writing, and a list that owns its records.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "params/gpfiles.h"
#include "tests/common/text_file.h"

namespace gptest {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.  Its paths have '/'
// separators on every platform, as the library prints them.
class ScratchDir {
public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() /
                ("zelgp_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                 std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string str() const { return path_.generic_string(); }
    std::string operator/(const std::string& name) const { return (path_ / name).generic_string(); }

private:
    fs::path path_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
    return zeltest::ReadText(path);
}

// A list that destroys its records with itself.
struct List {
    ZELGP_GPList* list = ZELGP_GPList_Create();
    ~List() {
        for (unsigned i = 0; i < list->count; ++i) ZELGP_GP_Destroy(&list->items[i]);
        ZELGP_GPList_Destroy(&list);
    }
    ZELGP_GP* operator[](unsigned i) const { return list->items[i]; }
    unsigned size() const { return list->count; }
    void Add(ZELGP_GP* gp) { ZELGP_GPList_Append(list, gp); }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (unsigned i = 0; i < size(); ++i) out.push_back(list->items[i]->name ? list->items[i]->name : "(null)");
        return out;
    }
};

inline std::string Or(const char* text) { return text ? text : "(null)"; }

}  // namespace gptest

// A process locale whose decimal separator is a comma, for the tests that
// show that numbers in texts and files read the same under any locale.
// On Linux, machines often install no such locale, so one is compiled with
// localedef (package "locales", installed by tools/deps.sh) into a private
// directory named by LOCPATH; the Windows C runtime carries its own.  Making
// it is part of the test: when it cannot be made, the test fails (it never
// skips).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#if !defined(_WIN32)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <clocale>
#include <filesystem>
#include <string>
#include "tests/common/portable.h"
#include "tests/common/scratch_dir.h"

#if !defined(_WIN32)
extern char** environ;
#endif

namespace zeltest {

class CommaLocale {
public:
    // Makes the locale and puts it in force for LC_NUMERIC; Active() tells
    // whether that worked (the caller asserts it).
    CommaLocale() {
        saved_ = std::setlocale(LC_NUMERIC, nullptr);
#if defined(_WIN32)
        // The Windows C runtime carries its locales: German has the comma.
        active_ = std::setlocale(LC_NUMERIC, "German_Germany.1252") != nullptr &&
                  std::string(std::localeconv()->decimal_point) == ",";
#else
        dir_ = zeltest::MakeTempDir("zellocale");
        if (dir_.empty()) return;
        const std::string out = (dir_ / "de_DE.UTF-8").string();
        const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", out.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return;
        int status = 0;
        // localedef may exit with 1 for mere warnings; setlocale decides.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return;
        zeltest::SetEnv("LOCPATH", dir_.c_str());
        active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr &&
                  std::string(std::localeconv()->decimal_point) == ",";
#endif
    }
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, saved_.c_str());
#if !defined(_WIN32)
        zeltest::UnsetEnv("LOCPATH");
#endif
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Active() const { return active_; }

private:
    std::string saved_;
    std::filesystem::path dir_;
    bool active_ = false;
};

}  // namespace zeltest

// A process locale whose decimal separator is a comma, for the tests that
// show that numbers in texts and files read the same under any locale.
// Machines often install no such locale, so one is compiled with localedef
// (package "locales", installed by tools/deps.sh) into a private directory
// named by LOCPATH.  Making it is part of the test: when it cannot be made,
// the test fails (it never skips).
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <string>

extern char** environ;

namespace zeltest {

class CommaLocale {
public:
    // Makes the locale and puts it in force for LC_NUMERIC; Active() tells
    // whether that worked (the caller asserts it).
    CommaLocale() {
        saved_ = std::setlocale(LC_NUMERIC, nullptr);
        char pattern[] = "/tmp/zellocaleXXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = pattern;
        const std::string out = (dir_ / "de_DE.UTF-8").string();
        const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", out.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return;
        int status = 0;
        // localedef may exit with 1 for mere warnings; setlocale decides.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return;
        setenv("LOCPATH", dir_.c_str(), 1);
        active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr &&
                  std::string(std::localeconv()->decimal_point) == ",";
    }
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, saved_.c_str());
        unsetenv("LOCPATH");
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

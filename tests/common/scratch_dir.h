// Temporary directories for tests, on every platform: MakeTempDir() makes a
// fresh empty one and returns its path ('/' separators), empty when none
// could be made; ScratchDir also removes it, with everything in it, at scope
// exit.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace zeltest {

inline std::string MakeTempDir(const std::string& prefix = "zeltest.") {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return {};
    // Random names; create_directory says whether it made the folder, so a
    // name that is taken is never returned.
    static std::atomic<unsigned> serial{0};
    std::random_device rd;
    std::mt19937_64 gen((static_cast<unsigned long long>(rd()) << 32) ^ serial.fetch_add(1) ^
                        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 8; ++i) name += kChars[gen() % (sizeof kChars - 1)];
        const fs::path candidate = base / name;
        if (fs::create_directory(candidate, ec)) return candidate.generic_string();
        if (ec) return {};
    }
    return {};
}

struct ScratchDir {
    std::string path;
    explicit ScratchDir(const std::string& prefix = "zeltest.") : path(MakeTempDir(prefix)) {}
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

}  // namespace zeltest

// The importer's Windows side: LoadLibrary, GetProcAddress and a folder of a
// fresh random name made with CreateDirectory (which fails rather than reuse
// a folder that exists, so a folder is never shared with another process).
#include "fmi/importer/unit_platform.h"

#include <windows.h>

#include <filesystem>
#include <random>

namespace zelimport {

const char* const kBinariesFolder = "win32";
const char* const kLibrarySuffix = ".dll";

namespace {

std::string LastErrorText(DWORD code) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n && text ? std::string(text, n) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return out;
}

}  // namespace

void* OpenUnitLibrary(const std::string& path, std::string* why) {
    // An absolute path, so that the libraries the unit needs are looked for
    // beside it first.
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) full = path;
    HMODULE handle = LoadLibraryExW(full.wstring().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!handle && why) *why = LastErrorText(GetLastError());
    return reinterpret_cast<void*>(handle);
}

void* UnitLibrarySymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void CloseUnitLibrary(void* handle) {
    if (handle) FreeLibrary(static_cast<HMODULE>(handle));
}

bool MakeTemporaryFolder(const std::string& prefix, std::string* path, std::string* why) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec || base.empty()) {
        if (why) *why = "cannot create a temporary directory: no temporary folder (" + ec.message() + ")";
        return false;
    }
    std::random_device seed;
    std::mt19937 pick(seed() ^ static_cast<unsigned>(GetCurrentProcessId()) ^ static_cast<unsigned>(GetTickCount()));
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    DWORD last = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + ".";
        for (int k = 0; k < 8; ++k) name += letters[pick() % (sizeof letters - 1)];
        const std::filesystem::path candidate = base / name;
        if (CreateDirectoryW(candidate.wstring().c_str(), nullptr)) {
            *path = candidate.string();
            return true;
        }
        last = GetLastError();
        if (last != ERROR_ALREADY_EXISTS) break;
    }
    if (why) *why = "cannot create a temporary directory under " + base.string() + ": " + LastErrorText(last);
    return false;
}

}  // namespace zelimport

// The file services on Windows: positioned ReadFile/WriteFile with 64-bit
// offsets on the descriptor's handle, and a directory of a random name made
// with CreateDirectory, which refuses a name that is taken.
#include "runtime/platform_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <type_traits>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// One positioned transfer of at most 1 GB; the bytes moved, or -1.
template <class Byte>
long long TransferAt(int fd, Byte* p, size_t size, int64_t offset) {
    // _get_osfhandle maps the C runtime descriptor to its OS handle. A descriptor with no handle
    // gives INVALID_HANDLE_VALUE, and the transfer then fails with -1.
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) return -1;
    OVERLAPPED at{};
    // The 64-bit offset is split into the low and high 32-bit halves of OVERLAPPED. For example,
    // offset 4294967312 gives Offset 16 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    // ReadFile and WriteFile take a DWORD count, so one call moves at most 2^30 bytes. A 3 GB
    // request therefore takes at least three calls from WholeAt.
    const DWORD part = size < (1u << 30) ? static_cast<DWORD>(size) : (1u << 30);
    DWORD done = 0;
    BOOL ok;
    // Whether Byte is const chooses the direction at compile time: const bytes are written and
    // mutable ones are read.
    if constexpr (std::is_const_v<Byte>)
        ok = WriteFile(h, p, part, &done, &at);
    else
        ok = ReadFile(h, p, part, &done, &at);
    return ok ? static_cast<long long>(done) : -1;
}

// Repeats TransferAt until all size bytes have moved, advancing the pointer, the remaining count
// and the file offset together after each partial transfer.
template <class Byte>
bool WholeAt(int fd, Byte* p, size_t size, int64_t offset) {
    while (size > 0) {
        const long long done = TransferAt(fd, p, size, offset);
        // A zero count (a read at end of file) is treated as failure, like an error. A read past
        // the end therefore returns false instead of looping.
        if (done <= 0) return false;
        p += done;
        size -= static_cast<size_t>(done);
        offset += done;
    }
    return true;
}

}  // namespace

// With create, an existing file is truncated to empty. _O_NOINHERIT keeps the descriptor out of
// child processes. The result is the descriptor, or -1 from _open on failure.
int ZelFileOpenReadWrite(const char* name, bool create) {
    const int flags = _O_RDWR | _O_BINARY | _O_NOINHERIT | (create ? _O_CREAT | _O_TRUNC : 0);
    return _open(name, flags, _S_IREAD | _S_IWRITE);
}

int ZelFileClose(int fd) { return _close(fd); }

bool ZelFileReadAt(int fd, void* data, size_t size, int64_t offset) {
    return WholeAt(fd, static_cast<char*>(data), size, offset);
}

bool ZelFileWriteAt(int fd, const void* data, size_t size, int64_t offset) {
    return WholeAt(fd, static_cast<const char*>(data), size, offset);
}

// Builds root\prefix followed by six random characters from kChars, retrying up to 100 times while
// the name is taken. A prefix containing a path separator, any other CreateDirectory failure, or
// 100 taken names gives "".
std::string ZelMakeTempDir(const std::string& root, const char* prefix) {
    if (std::strpbrk(prefix, "/\\")) return "";
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::mt19937 pick(device() ^ static_cast<unsigned>(GetCurrentProcessId()) ^
                      static_cast<unsigned>(GetTickCount64()));
    // sizeof kChars counts the terminating NUL, so the last valid index is sizeof - 2, that is 61
    // for the 62 characters.
    std::uniform_int_distribution<int> index(0, static_cast<int>(sizeof kChars) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = root + "\\" + prefix;
        for (int i = 0; i < 6; ++i) name += kChars[index(pick)];
        // The directory inherits the access rights of its parent, the
        // user's own temporary folder.
        if (CreateDirectoryA(name.c_str(), nullptr)) return name;
        // Only a name that is already taken is worth another attempt; any other error ends the
        // search at once.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
    }
    return "";
}

// Roots to try, in order: the local Temp folder under USERPROFILE when that variable is set and
// non-empty, then the current directory.
std::vector<std::string> ZelTempRootFallbacks() {
    std::vector<std::string> roots;
    if (const char* v = std::getenv("USERPROFILE"); v && *v) roots.push_back(std::string(v) + "\\AppData\\Local\\Temp");
    roots.emplace_back(".");
    return roots;
}

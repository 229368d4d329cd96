// The file services on Linux: pread/pwrite with a 64-bit off_t, mkdtemp.
#include "runtime/platform_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// pread and pwrite take off_t, so offsets beyond 2 GB need it to be 64 bits.
static_assert(sizeof(off_t) == 8, "results files need 64-bit file offsets");

namespace {

// Repeats the call until every byte has moved, retrying on EINTR and advancing the pointer and
// offset together: if 6 of 10 bytes come back, the next call moves 4 at offset + 6. A return of 0,
// such as end of file on a read, gives false.
template <class Byte, class Io>
bool WholeAt(Io io, int fd, Byte* p, size_t size, int64_t offset) {
    while (size > 0) {
        const ssize_t done = io(fd, p, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        p += done;
        size -= static_cast<size_t>(done);
        offset += done;
    }
    return true;
}

}  // namespace

int ZelFileOpenReadWrite(const char* name, bool create) {
    // Creating truncates an existing file, and the 0666 mode is further reduced by the umask.
    return create ? open(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) : open(name, O_RDWR | O_CLOEXEC);
}

int ZelFileClose(int fd) { return close(fd); }

bool ZelFileReadAt(int fd, void* data, size_t size, int64_t offset) {
    return WholeAt(&pread, fd, static_cast<char*>(data), size, offset);
}

bool ZelFileWriteAt(int fd, const void* data, size_t size, int64_t offset) {
    return WholeAt(&pwrite, fd, static_cast<const char*>(data), size, offset);
}

std::string ZelMakeTempDir(const std::string& root, const char* prefix) {
    if (std::strchr(prefix, '/')) return "";
    std::string name = root + "/" + prefix + "XXXXXX";
    // mkdtemp fills in the six X's in place and creates the directory with mode 0700.
    return mkdtemp(name.data()) ? name : "";
}

std::vector<std::string> ZelTempRootFallbacks() {
    std::vector<std::string> roots;
    // An empty TMPDIR is skipped.
    if (const char* v = std::getenv("TMPDIR"); v && *v) roots.emplace_back(v);
    roots.emplace_back("/tmp");
    return roots;
}

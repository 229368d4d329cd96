#include "runtime/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

namespace {

// Reads the whole file once, in large pieces, up to one byte past the limit:
// the size a file reports is not trusted (files under /proc report 0 and
// never end).  Gives the bytes read, or -1 with errno set.
long long CountBytes(int fd) {
    static constexpr size_t kPiece = 64 * 1024;
    char* piece = new (std::nothrow) char[kPiece];
    if (!piece) {
        errno = ENOMEM;
        return -1;
    }
    long long total = 0;
    while (total <= kZelMaxReadFileBytes) {
        const ssize_t got = read(fd, piece, kPiece);
        if (got < 0) {
            if (errno == EINTR) continue;
            delete[] piece;
            return -1;
        }
        if (got == 0) break;
        total += got;
    }
    delete[] piece;
    return total;
}

// The stream handed out reads the file no further than the bytes counted
// when it was opened: a file that grows while it is read ends where it was
// measured.
struct BoundedFile {
    int fd;
    long long limit;
    long long offset;
};

ssize_t BoundedRead(void* cookie, char* buf, size_t size) {
    auto* b = static_cast<BoundedFile*>(cookie);
    const long long left = b->limit - b->offset;
    if (left <= 0) return 0;
    if (static_cast<long long>(size) > left) size = static_cast<size_t>(left);
    ssize_t got;
    do got = read(b->fd, buf, size);
    while (got < 0 && errno == EINTR);
    if (got > 0) b->offset += got;
    return got;
}

int BoundedSeek(void* cookie, off64_t* position, int whence) {
    auto* b = static_cast<BoundedFile*>(cookie);
    off64_t target;
    switch (whence) {
        case SEEK_SET: target = *position; break;
        case SEEK_CUR: target = b->offset + *position; break;
        case SEEK_END: target = b->limit + *position; break;
        default: errno = EINVAL; return -1;
    }
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    if (lseek(b->fd, target, SEEK_SET) < 0) return -1;
    b->offset = target;
    *position = target;
    return 0;
}

int BoundedClose(void* cookie) {
    auto* b = static_cast<BoundedFile*>(cookie);
    const int r = close(b->fd);
    delete b;
    return r;
}

}  // namespace

FILE* ZelOpenRegularFile(const char* path, const char* mode) {
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    // Without O_NONBLOCK, opening a named pipe waits for a writer for ever.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        ZelReportUnopened(path, e);
        errno = e;
        return nullptr;
    }
    struct stat st {};
    int statError = fstat(fd, &st) != 0 ? errno : 0;
    const bool regular = statError == 0 && S_ISREG(st.st_mode);
    long long size = st.st_size;
    if (regular && size <= kZelMaxReadFileBytes) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        // What counts is what reading gives, not the size reported.
        size = CountBytes(fd);
        if (size < 0 || lseek(fd, 0, SEEK_SET) != 0) statError = errno != 0 ? errno : EIO;
    }
    int refused = ZelRegularFileVerdict(path, statError, regular, size);
    if (refused == 0) {
        if (auto* b = new (std::nothrow) BoundedFile{fd, size, 0}) {
            if (FILE* f = fopencookie(b, mode, cookie_io_functions_t{BoundedRead, nullptr, BoundedSeek, BoundedClose}))
                return f;
            delete b;
        }
        refused = ENOMEM;
    }
    close(fd);
    errno = refused;
    return nullptr;
}

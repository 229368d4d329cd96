#include "runtime/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/messages.h"

FILE* ZelOpenRegularFile(const char* path, const char* mode) {
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    // Without O_NONBLOCK, opening a named pipe waits for a writer for ever.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        // A name that cannot be there is not worth a warning either.
        if (e != ENOENT && e != ENOTDIR && e != ENAMETOOLONG)
            zelfprintf(stderr, "\nWarning: file '%s' exists but cannot be read (%s).\n", path, std::strerror(e));
        errno = e;
        return nullptr;
    }
    struct stat st {};
    int refused = 0;
    if (fstat(fd, &st) != 0) {
        refused = errno;
        zelfprintf(stderr, "\nWarning: file '%s' exists but cannot be read (%s).\n", path, std::strerror(refused));
    } else if (!S_ISREG(st.st_mode)) {
        refused = EINVAL;
        zelfprintf(stderr, "\nWarning: '%s' is not a regular file; it is not read.\n", path);
    } else if (st.st_size > kZelMaxReadFileBytes) {
        refused = EFBIG;
        zelfprintf(stderr, "\nWarning: file '%s' is larger than %lld MB; it is not read.\n", path,
                   kZelMaxReadFileBytes / (1024 * 1024));
    } else {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        if (FILE* f = fdopen(fd, mode)) return f;
        refused = errno;
    }
    close(fd);
    errno = refused;
    return nullptr;
}

#include "runtime/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    const int statError = fstat(fd, &st) != 0 ? errno : 0;
    int refused = ZelRegularFileVerdict(path, statError, S_ISREG(st.st_mode), st.st_size);
    if (refused == 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        if (FILE* f = fdopen(fd, mode)) return f;
        refused = errno;
    }
    close(fd);
    errno = refused;
    return nullptr;
}

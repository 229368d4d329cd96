// The verdicts on a file opened for reading, the same on every platform.
#include <cerrno>
#include <cstring>

#include "runtime/messages.h"
#include "runtime/regular_file.h"

void ZelReportUnopened(const char* path, int error) {
    // A name that cannot be there is not worth a warning either.
    if (error != ENOENT && error != ENOTDIR && error != ENAMETOOLONG)
        zelfprintf(stderr, "\nWarning: file '%s' exists but cannot be read (%s).\n", path, std::strerror(error));
}

int ZelRegularFileVerdict(const char* path, int statError, bool regular, long long size) {
    if (statError != 0) {
        zelfprintf(stderr, "\nWarning: file '%s' exists but cannot be read (%s).\n", path, std::strerror(statError));
        return statError;
    }
    if (!regular) {
        zelfprintf(stderr, "\nWarning: '%s' is not a regular file; it is not read.\n", path);
        return EINVAL;
    }
    if (size > kZelMaxReadFileBytes) {
        zelfprintf(stderr, "\nWarning: file '%s' is larger than %lld MB; it is not read.\n", path,
                   kZelMaxReadFileBytes / (1024 * 1024));
        return EFBIG;
    }
    return 0;
}

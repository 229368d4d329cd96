// Opening the files the model reads, on Windows: a named pipe or a device
// opened by name does not wait for a peer, so the file is opened first and
// then refused unless its descriptor is a regular file of a bounded size.
#include "runtime/regular_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/messages.h"

FILE* ZelOpenRegularFile(const char* path, const char* mode) {
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    // Binary: text mode's ftell and fseek miscount on files with bare LF line ends.
    std::string binary(mode);
    if (binary.find('b') == std::string::npos) binary += 'b';
    FILE* f = std::fopen(path, binary.c_str());
    if (!f) {
        const int e = errno;
        // A folder cannot be opened as a file here: refused as not regular.
        struct _stat64 st {};
        if (_stat64(path, &st) == 0 && (st.st_mode & _S_IFMT) != _S_IFREG) {
            zelfprintf(stderr, "\nWarning: '%s' is not a regular file; it is not read.\n", path);
            errno = EINVAL;
            return nullptr;
        }
        if (e != ENOENT && e != ENOTDIR && e != ENAMETOOLONG)
            zelfprintf(stderr, "\nWarning: file '%s' exists but cannot be read (%s).\n", path, std::strerror(e));
        errno = e;
        return nullptr;
    }
    struct _stat64 st {};
    int refused = 0;
    if (_fstat64(_fileno(f), &st) != 0) {
        refused = errno;
        zelfprintf(stderr, "\nWarning: file '%s' exists but cannot be read (%s).\n", path, std::strerror(refused));
    } else if ((st.st_mode & _S_IFMT) != _S_IFREG) {
        refused = EINVAL;
        zelfprintf(stderr, "\nWarning: '%s' is not a regular file; it is not read.\n", path);
    } else if (st.st_size > kZelMaxReadFileBytes) {
        refused = EFBIG;
        zelfprintf(stderr, "\nWarning: file '%s' is larger than %lld MB; it is not read.\n", path,
                   kZelMaxReadFileBytes / (1024 * 1024));
    } else {
        return f;
    }
    std::fclose(f);
    errno = refused;
    return nullptr;
}

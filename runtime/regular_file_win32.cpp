// Opening the files the model reads, on Windows: a named pipe or a device
// opened by name does not wait for a peer, so the file is opened first and
// then refused unless its descriptor is a regular file of a bounded size.
#include "runtime/regular_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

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
            errno = ZelRegularFileVerdict(path, 0, false, 0);
            return nullptr;
        }
        ZelReportUnopened(path, e);
        errno = e;
        return nullptr;
    }
    struct _stat64 st {};
    int statError = _fstat64(_fileno(f), &st) != 0 ? errno : 0;
    const bool regular = statError == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
    long long size = st.st_size;
    if (regular && size <= kZelMaxReadFileBytes) {
        // What counts is what reading gives, not the size reported: read it
        // once, no further than one byte past the limit, then from the start.
        std::vector<char> buffer(64 * 1024);
        size = 0;
        size_t got;
        while (size <= kZelMaxReadFileBytes && (got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            size += static_cast<long long>(got);
        if (std::ferror(f) || std::fseek(f, 0, SEEK_SET) != 0) statError = errno != 0 ? errno : EIO;
    }
    const int refused = ZelRegularFileVerdict(path, statError, regular, size);
    if (refused == 0) return f;
    std::fclose(f);
    errno = refused;
    return nullptr;
}

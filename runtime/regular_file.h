// Opening the files the model reads its data from (tables, data files, the
// power profile): only regular files of a bounded size are read, so that a
// named pipe, a device or a runaway file in their place cannot hang the unit
// or exhaust its memory.
#pragma once

#include <cstdio>

// Far above any real table: a table file larger than this is refused.
inline constexpr long long kZelMaxReadFileBytes = 256LL * 1024 * 1024;

extern "C" {
// Opens path for reading (mode "r" or "rb") when it names a regular file of
// at most kZelMaxReadFileBytes.  A file that is absent gives null with errno
// ENOENT (or ENOTDIR, ENAMETOOLONG) and no message; any other file that is there but is not
// read -- not a regular file, too large, or not readable -- gives null after a
// message on the error stream that names it.  Never blocks on a pipe.
FILE* ZelOpenRegularFile(const char* path, const char* mode);

// The platform's opening (regular_file.cpp, regular_file_win32.cpp) shares
// the verdicts: a file there that could not be opened (the message unless it
// is simply absent), and one that was opened and examined (0 when it is to be
// read, else the errno to report, after a message that names it).
void ZelReportUnopened(const char* path, int error);
int ZelRegularFileVerdict(const char* path, int statError, bool regular, long long size);
}

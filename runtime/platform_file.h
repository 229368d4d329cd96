// The file services of the platform that the C and C++ libraries do not
// give portably: a file read and written in place at 64-bit offsets (the
// results file, which may grow beyond 2 GB on a 32-bit machine too), and a
// new private temporary directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Opens name for binary reading and writing, not inherited by child
// processes; with create, the file is created or emptied.  A descriptor, or
// -1 with errno set.
int ZelFileOpenReadWrite(const char* name, bool create);
// Closes a descriptor of ZelFileOpenReadWrite; 0, or -1 on failure.
int ZelFileClose(int fd);
// Moves exactly size bytes at the offset; false on failure or a short read.
bool ZelFileReadAt(int fd, void* data, size_t size, int64_t offset);
bool ZelFileWriteAt(int fd, const void* data, size_t size, int64_t offset);

// Creates a new directory in root, named by the prefix and six random
// characters, that only the user may enter.  Its path, or "" when the prefix
// holds a path separator or no directory could be created.
std::string ZelMakeTempDir(const std::string& root, const char* prefix);

// The temporary roots mkdirtemp tries, in order, when neither TEMP nor TMP
// names a directory: on Linux the folder named by TMPDIR, then /tmp; on
// Windows the user's own temporary folder (%USERPROFILE%\AppData\Local\Temp),
// then the current directory.  Candidates only: the caller keeps the first
// that is a directory.
std::vector<std::string> ZelTempRootFallbacks();

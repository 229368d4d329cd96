// The processes and pipes behind the slave-process pipes (slavepipes.cpp):
// what differs between platforms, behind one interface.  Descriptors are the
// C runtime's (int); a child gets its two descriptors under the same numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/slavepipes.h"

namespace zelproc {

// An anonymous binary pipe with a small buffer; neither end is inherited by
// child processes.  fds[0] reads, fds[1] writes.  False on failure.
bool MakePipe(int32_t fds[2]);
// Closes a descriptor (nothing for -1) and marks it closed (-1).
void Close(int32_t& fd);
// Move exactly n bytes unless the peer is gone; a partial or interrupted
// transfer is resumed.  A vanished reader gives false, never a signal.
bool ReadAll(int fd, void* buffer, size_t n);
bool WriteAll(int fd, const void* buffer, size_t n);
// A regular file that the user may run.
bool IsExecutableFile(const std::string& path);
// fopen for a file that child processes must not inherit ("r" or "w").
FILE* OpenPrivate(const char* name, const char* mode);

// Why a program could not be started.
enum class StartError { None, ArgumentsTooLong, InvalidMode, NotFound, NotExecutable, NoMemory, Other };

// A started child: the value that killchild receives, and the process number
// that messages print.
struct Child {
    int handle = 0;
    int id = 0;
};

// Starts file with args (args[0] is the program's own name) without waiting;
// search looks the file up on the executable search path.  The descriptors
// in inherit (-1 for none) reach the child under the same numbers.  With a
// reader, the child's error and output streams go to new pipes whose read
// ends are handed to the reader (stream 2, then 1); a pipe that cannot be
// made is reported and that stream left alone.
StartError Start(const std::string& file, const std::vector<std::string>& args, bool search,
                 const int32_t inherit[2], ZelPipeReaderFunc reader, Child* child);
// Starts file with args as Start without descriptors or reader and waits for
// it: *status is its exit status, or -1 when it did not exit normally.
StartError Run(const std::string& file, const std::vector<std::string>& args, bool search, int* id, int* status);

}  // namespace zelproc

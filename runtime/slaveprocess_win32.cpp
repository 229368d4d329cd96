// The processes and pipes of the slave-process pipes on Windows: anonymous
// pipes (CreatePipe) behind C runtime descriptors, CreateProcess with the
// slave's two descriptors passed in the C runtime's descriptor block of the
// start-up information (so that the child's runtime knows them under the
// same numbers), and TerminateProcess + CloseHandle at the end of the run.
#include "runtime/slaveprocess.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "runtime/messages.h"

namespace zelproc {
namespace {

constexpr DWORD kPipeBuffer = 256;
constexpr DWORD kStreamBuffer = 65536;

// A child inherits every inheritable handle of the process: the handles
// meant for one child are inheritable only while it starts, and starts are
// serialised, so that a slave started by another instance at the same time
// never holds them (its master would never see the end of the pipe).
std::mutex g_startMutex;

HANDLE OsHandle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

void SetInherit(HANDLE h, bool on) { SetHandleInformation(h, HANDLE_FLAG_INHERIT, on ? HANDLE_FLAG_INHERIT : 0); }

// One argument quoted for the command line as the C runtime splits it: within
// quotes, backslashes are literal unless they precede a quote.
void AppendArgument(std::string& line, const std::string& arg) {
    if (!line.empty()) line += ' ';
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += arg;
        return;
    }
    line += '"';
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        line.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        line += c;
    }
    line.append(2 * slashes, '\\');
    line += '"';
}

StartError Cause(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY: return StartError::NotFound;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_ACCESS_DENIED:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH: return StartError::NotExecutable;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return StartError::NoMemory;
    case ERROR_FILENAME_EXCED_RANGE: return StartError::ArgumentsTooLong;
    default: return StartError::Other;
    }
}

// The C runtime's descriptor block: the count, one flag byte per descriptor,
// then one handle per descriptor; descriptors not passed are closed (the
// child's runtime then takes its standard streams from the process).
std::vector<unsigned char> DescriptorBlock(const int32_t inherit[2]) {
    constexpr unsigned char kOpen = 0x01, kPipe = 0x08;   // binary: no text flag
    int32_t count = 0;
    for (int i = 0; i < 2; ++i)
        if (inherit[i] >= count) count = inherit[i] + 1;
    if (count == 0) return {};
    std::vector<unsigned char> block(sizeof(int32_t) + static_cast<size_t>(count) * (1 + sizeof(HANDLE)), 0);
    std::memcpy(block.data(), &count, sizeof count);
    unsigned char* flags = block.data() + sizeof count;
    unsigned char* handles = flags + count;
    for (int32_t fd = 0; fd < count; ++fd) {
        HANDLE h = INVALID_HANDLE_VALUE;
        if (fd == inherit[0] || fd == inherit[1]) {
            h = OsHandle(fd);
            flags[fd] = kOpen | kPipe;
        }
        std::memcpy(handles + static_cast<size_t>(fd) * sizeof(HANDLE), &h, sizeof h);
    }
    return block;
}

// A pipe for one standard stream of the child: the read end goes to the
// host reader, the write end to the child.  Null when it cannot be made.
HANDLE StreamPipe(int stream, ZelPipeReaderFunc reader) {
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, nullptr, kStreamBuffer)) {
        zelfprintf(stderr, stream == 2 ? "Failed to create a pipe to collect stderr from a slave subsystem.\n"
                                       : "Failed to create a pipe to collect stdout from a slave subsystem.\n");
        return nullptr;
    }
    std::fflush(stream == 2 ? stderr : stdout);
    reader(static_cast<int>(reinterpret_cast<intptr_t>(r)), stream);
    return w;
}

// Starts the child; fills pi or returns the cause.
StartError CreateChild(const std::string& file, const std::vector<std::string>& args, bool search,
                       const int32_t inherit[2], ZelPipeReaderFunc reader, PROCESS_INFORMATION* pi) {
    std::string line;
    for (const std::string& a : args) AppendArgument(line, a);
    if (line.size() >= 32767) return StartError::ArgumentsTooLong;
    std::vector<unsigned char> block = DescriptorBlock(inherit);
    if (block.size() > 0xFFFF) return StartError::Other;

    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (!block.empty()) {
        si.cbReserved2 = static_cast<WORD>(block.size());
        si.lpReserved2 = block.data();
    }
    std::lock_guard<std::mutex> lock(g_startMutex);
    HANDLE streams[3] = {nullptr, nullptr, nullptr};
    if (reader) {
        streams[2] = StreamPipe(2, reader);
        streams[1] = StreamPipe(1, reader);
        if (streams[1] || streams[2]) {
            si.dwFlags |= STARTF_USESTDHANDLES;
            si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            si.hStdOutput = streams[1] ? streams[1] : GetStdHandle(STD_OUTPUT_HANDLE);
            si.hStdError = streams[2] ? streams[2] : GetStdHandle(STD_ERROR_HANDLE);
        }
    }
    std::vector<HANDLE> passed;
    for (int i = 0; i < 2; ++i)
        if (inherit[i] >= 0) passed.push_back(OsHandle(inherit[i]));
    for (HANDLE s : {streams[1], streams[2]})
        if (s) passed.push_back(s);
    for (HANDLE h : passed) SetInherit(h, true);
    std::vector<char> command(line.begin(), line.end());
    command.push_back('\0');
    const BOOL ok = CreateProcessA(search ? nullptr : file.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                   nullptr, nullptr, &si, pi);
    const DWORD error = ok ? 0 : GetLastError();
    for (HANDLE h : passed) SetInherit(h, false);
    for (HANDLE s : {streams[1], streams[2]})
        if (s) CloseHandle(s);   // the child holds its copies
    if (!ok) return Cause(error);
    CloseHandle(pi->hThread);
    return StartError::None;
}

}  // namespace

bool MakePipe(int32_t fds[2]) {
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, nullptr, kPipeBuffer)) return false;
    const int rfd = _open_osfhandle(reinterpret_cast<intptr_t>(r), _O_RDONLY | _O_BINARY);
    if (rfd < 0) {
        CloseHandle(r);
        CloseHandle(w);
        return false;
    }
    const int wfd = _open_osfhandle(reinterpret_cast<intptr_t>(w), _O_WRONLY | _O_BINARY);
    if (wfd < 0) {
        _close(rfd);
        CloseHandle(w);
        return false;
    }
    fds[0] = rfd;
    fds[1] = wfd;
    return true;
}

void Close(int32_t& fd) {
    if (fd >= 0) _close(fd);
    fd = -1;
}

bool ReadAll(int fd, void* buffer, size_t n) {
    char* p = static_cast<char*>(buffer);
    while (n > 0) {
        const unsigned part = n < (1u << 30) ? static_cast<unsigned>(n) : (1u << 30);
        const int r = _read(fd, p, part);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Windows has no SIGPIPE: a write to a pipe whose reader is gone fails.
bool WriteAll(int fd, const void* buffer, size_t n) {
    const char* p = static_cast<const char*>(buffer);
    while (n > 0) {
        const unsigned part = n < (1u << 30) ? static_cast<unsigned>(n) : (1u << 30);
        const int w = _write(fd, p, part);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool IsExecutableFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

FILE* OpenPrivate(const char* name, const char* mode) {
    // "N": the C runtime's flag for a handle that children do not inherit.
    return std::fopen(name, mode[0] == 'w' ? "wN" : "rN");
}

StartError Start(const std::string& file, const std::vector<std::string>& args, bool search,
                 const int32_t inherit[2], ZelPipeReaderFunc reader, Child* child) {
    PROCESS_INFORMATION pi{};
    const StartError err = CreateChild(file, args, search, inherit, reader, &pi);
    if (err != StartError::None) return err;
    child->handle = static_cast<int>(reinterpret_cast<intptr_t>(pi.hProcess));
    child->id = static_cast<int>(pi.dwProcessId);
    return StartError::None;
}

StartError Run(const std::string& file, const std::vector<std::string>& args, bool search, int* id, int* status) {
    PROCESS_INFORMATION pi{};
    const int32_t none[2] = {-1, -1};
    const StartError err = CreateChild(file, args, search, none, nullptr, &pi);
    if (err != StartError::None) return err;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    *id = static_cast<int>(pi.dwProcessId);
    *status = GetExitCodeProcess(pi.hProcess, &code) ? static_cast<int>(code) : -1;
    CloseHandle(pi.hProcess);
    return StartError::None;
}

}  // namespace zelproc

// The process handle of the child: a child that has ended is not terminated
// again; either way the handle is closed.
extern "C" void killchild(int /*code*/, int process) {
    if (process <= 0) return;
    const HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(process));
    if (WaitForSingleObject(h, 0) != WAIT_OBJECT_0) {
        if (TerminateProcess(h, 1))
            WaitForSingleObject(h, 10000);   // ended before the run goes on
        else
            zelfprintf(stderr, "Could not kill the child %d\n", static_cast<int>(GetProcessId(h)));
    }
    if (!CloseHandle(h)) zelfprintf(stderr, "CloseHandle failed\n");
}

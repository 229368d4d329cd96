// The processes and pipes of the slave-process pipes on Linux: posix_spawn
// with an argument vector (never a shell), pipes with close-on-exec ends, and
// kill + waitpid for a child that is still ours.
#include "runtime/slaveprocess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/messages.h"

extern char** environ;

namespace zelproc {
namespace {

// Starts file with args; 0 or the cause (an errno value).
int Spawn(const std::string& file, const std::vector<std::string>& args, bool search, pid_t* pid) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return search ? posix_spawnp(pid, file.c_str(), nullptr, nullptr, argv.data(), environ)
                  : posix_spawn(pid, file.c_str(), nullptr, nullptr, argv.data(), environ);
}

StartError Cause(int err) {
    switch (err) {
    case 0: return StartError::None;
    case E2BIG: return StartError::ArgumentsTooLong;
    case EINVAL: return StartError::InvalidMode;
    case ENOENT: return StartError::NotFound;
    case ENOEXEC:
    case EACCES: return StartError::NotExecutable;
    case ENOMEM: return StartError::NoMemory;
    default: return StartError::Other;
    }
}

// Redirection of the output and error streams into pipes handed to the host
// reader, so that the child inherits them; undone when the guard leaves its
// scope.
class StreamRedirect {
public:
    StreamRedirect() = default;
    StreamRedirect(const StreamRedirect&) = delete;
    StreamRedirect& operator=(const StreamRedirect&) = delete;
    ~StreamRedirect() { Restore(); }

    void Redirect(int stream, ZelPipeReaderFunc reader) {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) {
            Failed(stream);
            return;
        }
        fcntl(p[0], F_SETPIPE_SZ, 65536);   // a larger buffer is welcome, not required
        const int saved = fcntl(stream, F_DUPFD_CLOEXEC, 3);
        if (saved < 0) {
            close(p[0]);
            close(p[1]);
            Failed(stream);
            return;
        }
        std::fflush(stream == 2 ? stderr : stdout);
        reader(p[0], stream);
        dup2(p[1], stream);      // the copy on the stream number is inherited
        close(p[1]);
        saved_[stream] = saved;
    }

    void Restore() {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int stream = 1; stream <= 2; ++stream) {
            if (saved_[stream] < 0) continue;
            dup2(saved_[stream], stream);
            close(saved_[stream]);
            saved_[stream] = -1;
        }
    }

private:
    static void Failed(int stream) {
        zelfprintf(stderr, stream == 2 ? "Failed to create a pipe to collect stderr from a slave subsystem.\n"
                                       : "Failed to create a pipe to collect stdout from a slave subsystem.\n");
    }
    int saved_[3] = {-1, -1, -1};
};

}  // namespace

bool MakePipe(int32_t fds[2]) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    fds[0] = p[0];
    fds[1] = p[1];
    return true;
}

void Close(int32_t& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool ReadAll(int fd, void* buffer, size_t n) {
    char* p = static_cast<char*>(buffer);
    while (n > 0) {
        const ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// SIGPIPE from a vanished reader is blocked on this thread and consumed, so a
// dead slave gives a short write instead of ending the process.
bool WriteAll(int fd, const void* buffer, size_t n) {
    sigset_t pipeSet, old, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE);
    const char* p = static_cast<const char*>(buffer);
    bool ok = true;
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ok = false;
            if (w < 0 && errno == EPIPE && !wasPending) {
                const timespec zero{0, 0};
                while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {}
            }
            break;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

FILE* OpenPrivate(const char* name, const char* mode) {
    return std::fopen(name, mode[0] == 'w' ? "we" : "re");
}

StartError Start(const std::string& file, const std::vector<std::string>& args, bool search,
                 const int32_t inherit[2], ZelPipeReaderFunc reader, Child* child) {
    for (int i = 0; i < 2; ++i)
        if (inherit[i] >= 0) fcntl(inherit[i], F_SETFD, 0);
    pid_t pid = -1;
    int err;
    {
        StreamRedirect redirect;
        if (reader) {
            redirect.Redirect(2, reader);
            redirect.Redirect(1, reader);
        }
        err = Spawn(file, args, search, &pid);
    }
    for (int i = 0; i < 2; ++i)
        if (inherit[i] >= 0) fcntl(inherit[i], F_SETFD, FD_CLOEXEC);
    child->handle = child->id = static_cast<int>(pid);
    return Cause(err);
}

StartError Run(const std::string& file, const std::vector<std::string>& args, bool search, int* id, int* status) {
    pid_t pid = -1;
    if (const int err = Spawn(file, args, search, &pid); err != 0) return Cause(err);
    int st = 0;
    pid_t r;
    while ((r = waitpid(pid, &st, 0)) < 0 && errno == EINTR) {}
    *id = static_cast<int>(pid);
    *status = (r == pid && WIFEXITED(st)) ? WEXITSTATUS(st) : -1;
    return StartError::None;
}

}  // namespace zelproc

extern "C" void killchild(int /*code*/, int process) {
    if (process <= 0) return;
    int status;
    // Only a child that is still ours and unreaped may be signalled: a reaped
    // number may already belong to another process.
    if (waitpid(process, &status, WNOHANG) != 0) return;
    if (kill(process, SIGKILL) != 0) {
        zelfprintf(stderr, "Could not kill the child %d\n", process);
        return;
    }
    pid_t r;
    while ((r = waitpid(process, &status, 0)) < 0 && errno == EINTR) {}
    if (r != process) zelfprintf(stderr, "CloseHandle failed\n");
}

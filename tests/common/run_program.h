// Runs a program without a shell and collects its standard output and error
// together, and its exit code (-1 when it could not run).
#pragma once

#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace zeltest {

struct ProgramRun {
    std::string out;
    // Stays -1 when the child could not start or its exit code could not be read; on POSIX also
    // when the child did not exit normally (ended by a signal, for example).
    int code = -1;
};

#if defined(_WIN32)
// One argument quoted for the command line that the C runtime of the child
// splits again: backslashes are literal except before a quote.
inline std::string QuotedArgument(const std::string& a) {
    std::string q = "\"";
    size_t backslashes = 0;
    for (char c : a) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // A run of n backslashes before a quote becomes 2n + 1, so the child reads n backslashes
        // and a literal quote: a\"b becomes "a\\\"b".
        if (c == '"') q.append(2 * backslashes + 1, '\\');
        else q.append(backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(2 * backslashes, '\\');
    return q + "\"";
}

inline ProgramRun RunProgram(const std::vector<std::string>& args) {
    ProgramRun run;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
    // Only the write end goes to the child; the read end stays with this process.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::string line;
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + QuotedArgument(a);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // This process's copy of the write end is closed before reading, so ReadFile reports the end
    // once the child's copies close; left open, the read loop would never end.
    CloseHandle(writeEnd);
    if (started) {
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) run.out.append(buffer, n);
        // The child is waited on only after the pipe is drained, so it never blocks on a full pipe
        // while this process waits.
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(pi.hProcess, &code)) run.code = static_cast<int>(code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(readEnd);
    return run;
}
#else
inline ProgramRun RunProgram(const std::vector<std::string>& args) {
    ProgramRun run;
    int fds[2];
    // With O_CLOEXEC, the spawned program gets neither pipe end except as descriptors 1 and 2,
    // because dup2 clears the flag on the copy.
    if (pipe2(fds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closing this copy of the write end lets read return 0 once the child exits.
    close(fds[1]);
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, static_cast<size_t>(n));
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.code = WEXITSTATUS(status);
    }
    close(fds[0]);
    return run;
}
#endif

}  // namespace zeltest

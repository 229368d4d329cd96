// Slave-process pipes, master and slave sides (see slavepipes.h for the wire
// format).  The processes and pipes themselves are the platform's
// (slaveprocess.h): programs start with an argument vector, never a shell,
// and a child inherits no descriptor but the slave's two ends.
#include "runtime/slavepipes.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/atend.h"
#include "runtime/discontinuity.h"
#include "runtime/filenames.h"
#include "runtime/messages.h"
#include "runtime/propslots.h"
#include "runtime/runflags.h"
#include "runtime/slaveprocess.h"
#include "runtime/strutil.h"
#include "runtime/zelsystem.h"

using zelproc::ReadAll;
using zelproc::WriteAll;

namespace {

// Name of the descriptor file, opened relative to the working directory. OpenPipe's start writes
// the slave's read end and write end into it as two decimal lines, getfino reads them back in the
// slave, and removeIndFile deletes it at the end of the run.
constexpr const char* kIndFile = "ZELfileind";
// Key (with index 0) of the host's pipe reader in the current system's data store; when there is
// no system or no entry, the child's output and error streams are left as they are.
constexpr const char* kReaderStore = "Activate_Pipe_Reading_Thread";

// Slave state: process-wide, a slave process serves one master for its life.
int32_t g_isSlave = 0;
// Discontinuity word as received by getinp_; g_newflag starts equal to it and only chedis_ moves
// it, from 2 to 3.
int32_t g_oldflag = 0;
int32_t g_newflag = 0;

// Byte count of n items of the given size. A zero or negative count gives 0, so the transfer then
// moves nothing and succeeds: n=3 doubles gives 24 bytes, n=-1 gives 0.
size_t Bytes(int n, size_t size) { return n > 0 ? static_cast<size_t>(n) * size : 0; }

// The path with an environment variable at its start expanded.
std::string Expanded(const char* path) {
    // CheckEnvVar leaves this null when nothing was expanded, and then the path is kept exactly as
    // given; an expansion is copied into the result and freed here.
    char* expanded = nullptr;
    CheckEnvVar(path, &expanded);
    std::string result = expanded ? expanded : path;
    std::free(expanded);
    return result;
}

// Adapts removeIndFile to the two-argument at-end callback form; the second argument is ignored.
void RemoveIndFileAtEnd(int code, int /*arg*/) { removeIndFile(code); }

// text is a format that takes the circuit name and then the instance number, in that order.
[[noreturn]] void Fatal(const char* name, int instance, const char* text) {
    zelfprintf(stderr, text, name, instance);
    ZelExit(1);
}

// Prints a header, a line for the known causes, and a final line naming the path; None and Other
// get no cause line. Every path ends the run.
[[noreturn]] void ReportStartFailure(const char* name, int instance, const char* path, zelproc::StartError err) {
    using zelproc::StartError;
    zelfprintf(stderr, "\n\n%s instance %d\n", name, instance);
    switch (err) {
    case StartError::ArgumentsTooLong: zelfprintf(stderr, "Argument list exceeds 1024 bytes\n"); break;
    case StartError::InvalidMode: zelfprintf(stderr, "mode argument is invalid\n"); break;
    case StartError::NotFound: zelfprintf(stderr, "File or path is not found\n"); break;
    case StartError::NotExecutable:
        zelfprintf(stderr, "Specified file is not executable or has invalid executable-file format\n");
        break;
    case StartError::NoMemory: zelfprintf(stderr, "Not enough memory is available to execute new process\n"); break;
    default: break;
    }
    zelfprintf(stderr, "Can't start %s\n\n", path);
    ZelExit(1);
}

// The differences between the two kinds of start. descriptorFile chooses between the descriptor
// file and command-line descriptors. childFormat is the format, with one %d, that prints the
// child's process number.
struct SlaveStart {
    std::string exe;        // file to start
    std::string shown;      // the executable as named in messages
    bool descriptorFile;    // OpenPipe: descriptors through "ZELfileind"
    const char* master;     // OpenPipeDP: master circuit name for the command line
    const char* childFormat;
};

// Makes both pipes and starts the slave. Then it runs the handshake: it reads the slave's four
// counts, checks them against the caller's, sends the parameters, and waits for one confirmation
// word. Any failure ends the run through ZelExit, and does not return.
void StartSlave(const char* name, int instance, const SlaveStart& s, int32_t* pipes, int nReal,
                const double* reals, int nInt, const int32_t* ints, int nIn, int nOut) {
    int32_t toSlave[2], fromSlave[2];
    if (!zelproc::MakePipe(toSlave)) {
        zelfprintf(stderr, "\n\n%s instance %d\n", name, instance);
        zelfprintf(stderr, "Can't establish pipe connection.\nFatal.\n\n");
        ZelExit(1);
    }
    // The second pipe failed before pipes was filled, so the first pipe's ends are closed
    // directly.
    if (!zelproc::MakePipe(fromSlave)) {
        zelproc::Close(toSlave[0]);
        zelproc::Close(toSlave[1]);
        zelfprintf(stderr, "\n\n%s instance %d\n", name, instance);
        zelfprintf(stderr, "Can't establish pipe connection.\nFatal.\n\n");
        ZelExit(1);
    }
    pipes[0] = toSlave[0];
    pipes[1] = toSlave[1];
    pipes[2] = fromSlave[0];
    pipes[3] = fromSlave[1];
    // Close does nothing for -1 and marks each closed end -1. Calling this after [0] and [3] were
    // closed below therefore touches only [1] and [2].
    auto closeAll = [pipes] {
        for (int i = 0; i < 4; ++i) zelproc::Close(pipes[i]);
    };

    // The program's own name, argv[0], is the executable path itself.
    std::vector<std::string> args{s.exe};
    if (s.descriptorFile) {
        FILE* f = zelproc::OpenPrivate(kIndFile, "w");
        // Slave read end first, then slave write end. getfino stores them in that order as fds[0]
        // and fds[1], which connecDP_ reads from and writes to.
        const bool ok = f && std::fprintf(f, "%d\n%d\n", pipes[0], pipes[3]) > 0;
        // A failing fclose also counts as failure; f is nulled so the file is not closed a second
        // time.
        if (f && std::fclose(f) != 0) f = nullptr;
        if (!ok || !f) {
            closeAll();
            zelfprintf(stderr, "\n\n%s instance %d\n", name, instance);
            zelfprintf(stderr, "Cannot open file ZELFileint.\nFatal.\n\n");
            ZelExit(1);
        }
    } else {
        // Command line for the DP start: executable, master name, slave read end, slave write end,
        // then "-batch" and the file-name extension in a batch run.
        args.push_back(s.master);
        args.push_back(std::to_string(pipes[0]));
        args.push_back(std::to_string(pipes[3]));
        if (isbatchrun_()) {
            args.push_back("-batch");
            args.push_back(GetFileNameExtension());
        }
    }

    // Only the slave's two ends are inherited.
    zelproc::Child child;
    ZELSystem* sys = GetGlobalSystem();
    auto reader = reinterpret_cast<ZelPipeReaderFunc>(sys ? ZelGetDataStore(sys, kReaderStore, 0) : nullptr);
    // Only these two numbers are made inheritable for the start. The master's own ends, [1] and
    // [2], stay close-on-exec, so the slave holds no copy of them.
    const int32_t inherit[2] = {pipes[0], pipes[3]};
    const zelproc::StartError err = zelproc::Start(s.exe, args, false, inherit, reader, &child);
    // The master keeps only its own ends, so a dead slave gives end of file.
    zelproc::Close(pipes[0]);
    zelproc::Close(pipes[3]);
    // Whether or not the start worked, [0] and [3] are already closed; this closes the master's
    // remaining two ends before the report.
    if (err != zelproc::StartError::None) {
        closeAll();
        ReportStartFailure(name, instance, s.shown.c_str(), err);
    }

    zelfprintf(stderr, s.childFormat, child.id);
    // At-end callbacks run last registered first: the descriptor file goes,
    // then the slave is ended.  The master's two ends belong to the calling
    // submodel, which closes them in its end function: closing them here by
    // number at the end would close whatever file has reused the numbers.
    ZelInstallAtEnd(&killchild, child.handle);
    ZelInstallAtEnd(&RemoveIndFileAtEnd, 0);

    // A failed handshake stops the run before the owner holds a working
    // pipe set: its ends are closed here and marked closed (-1).
    auto fatal = [&](const char* text) {
        closeAll();
        Fatal(name, instance, text);
    };
    int32_t counts[4];
    // The master has closed [3], so a slave that dies before answering gives end of file here and
    // not a hang.
    if (!ReadAll(pipes[2], counts, sizeof counts)) fatal("%s instance %d cannot read from pipe\nFatal\n\n");
    static const char* const kWhat[4] = {"real parameters", "integer parameters", "inputs", "outputs"};
    const int expected[4] = {nReal, nInt, nIn, nOut};
    // Counts are compared in the order the slave sends them, and only the first mismatch is
    // reported.
    for (int i = 0; i < 4; ++i) {
        if (counts[i] == expected[i]) continue;
        zelfprintf(stderr, "%s instance %d number of %s is wrong\nFatal\n", name, instance, kWhat[i]);
        // With the slave sending 2 real parameters and the caller passing 3, this prints
        // "Executable X expects 2." and then "name instance N expects 3".
        zelfprintf(stderr, "Executable %s expects %d.\n%s instance %d expects %d\n\n", s.shown.c_str(),
                   static_cast<int>(counts[i]), name, instance, expected[i]);
        closeAll();
        ZelExit(1);
    }
    // All the reals go first, then all the ints. A group with a zero count writes no bytes,
    // matching the slave, which reads a group only when its count is positive.
    if (!WriteAll(pipes[1], reals, Bytes(nReal, sizeof(double))) ||
        !WriteAll(pipes[1], ints, Bytes(nInt, sizeof(int32_t))))
        fatal("%s instance %d cannot write to pipe\nFatal\n\n");
    // Only the arrival of the confirmation is checked, not its value.
    int32_t confirmation;
    if (!ReadAll(pipes[2], &confirmation, sizeof confirmation)) {
        zelfprintf(stderr, "%s instance %d cannot get confirmation from executable", name, instance);
        fatal("\nFatal\n\n");
    }
}

// Reads the outputs and the slave's word; false on a short read.
bool CollectOutputs(int32_t* pipes, int nOut, double* outputs) {
    int32_t word;
    if (!ReadAll(pipes[2], outputs, Bytes(nOut, sizeof(double))) || !ReadAll(pipes[2], &word, sizeof word))
        return false;
    // The slave's word reaches disloc_ only after both the outputs and the word were read in full.
    disloc_(&word);
    return true;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- master side

void OpenPipe(const char* name, int instance, const char* path, int32_t* pipes, int nReal,
              const double* reals, int nInt, const int32_t* ints, int nIn, int nOut) {
    // The expanded path is the one checked and started, and the path as given is the one named in
    // messages.
    SlaveStart s{Expanded(path), path, true, nullptr, "Child is %d\n"};
    if (!zelproc::IsExecutableFile(s.exe)) {
        zelfprintf(stderr, "\n\n%s instance %d\n", name, instance);
        zelfprintf(stderr, "Executable file %s does not exist.\nFatal.\n\n", path);
        ZelExit(1);
    }
    StartSlave(name, instance, s, pipes, nReal, reals, nInt, ints, nIn, nOut);
}

void OpenPipeDP_common(const char* name, int instance, const char* slave, int32_t* pipes, int nReal,
                       const double* reals, int nInt, const int32_t* ints, int nIn, int nOut,
                       const char* master) {
    // Only the base name of slave is used: with master "plant" and slave "/a/b/sub", the file is
    // "plant.slaves_dir/sub_.exe".
    const char* base = std::strrchr(slave, '/');
    base = base ? base + 1 : slave;
    std::string exe = std::string(master) + ".slaves_dir/" + base + "_.exe";
    if (!zelproc::IsExecutableFile(exe)) {
        zelfprintf(stderr, "\n\n%s instance %d\n", name, instance);
        zelfprintf(stderr, "Executable file %s does not exist.\nFatal.\n\n", exe.c_str());
        ZelExit(1);
    }
    // Checked before anything is started, so that StartSlave's "-batch" argument is always
    // followed by a non-empty extension.
    if (isbatchrun_()) {
        const char* ext = GetFileNameExtension();
        if (!ext || !*ext) {
            zelfprintf(stderr, "Batch run has invalid extension. \n");
            ZelExit(1);
        }
    }
    SlaveStart s{exe, exe, false, master, "Child is %d.\n"};
    StartSlave(name, instance, s, pipes, nReal, reals, nInt, ints, nIn, nOut);
}

void OpenPipeDP(const char* name, int instance, const char* slave, int32_t* pipes, int nReal,
                const double* reals, int nInt, const int32_t* ints, int nIn, int nOut, const char* master) {
    OpenPipeDP_common(name, instance, slave, pipes, nReal, reals, nInt, ints, nIn, nOut, master);
}

void OpenPipeDPTHH(const char* name, int instance, const char* slave, int32_t* pipes, int nReal,
                   const double* reals, int nInt, const int32_t* ints, int nIn, int nOut, const char* master) {
    OpenPipeDP_common(name, instance, slave, pipes, nReal, reals, nInt, ints, nIn, nOut, master);
}

// Framed exchange. The leading 1 tells the slave to go on, and the inputs and the word follow
// through ProcessPipeStart2.
void ProcessPipeStart(const char* name, int instance, int32_t* pipes, int nIn, const double* inputs,
                      int32_t word) {
    const int32_t cont = 1;
    if (!WriteAll(pipes[1], &cont, sizeof cont))
        Fatal(name, instance, "%s instance %d cannot write inputs to pipe\n");
    ProcessPipeStart2(name, instance, pipes, nIn, inputs, word);
}

// A status of 0 means the slave has stopped, which is fatal. Any other value goes on to read the
// outputs and the word.
void ProcessPipeCollect(const char* name, int instance, int32_t* pipes, int nOut, double* outputs) {
    int32_t status;
    if (!ReadAll(pipes[2], &status, sizeof status))
        Fatal(name, instance, "%s instance %d cannot read output from pipe\n");
    if (status == 0) {
        zelfprintf(stdout, "Slave associated with %s instance %d has stopped running.\n", name, instance);
        Fatal(name, instance, "Slave associated with %s instance %d has stopped running.\n");
    }
    ProcessPipeCollect2(name, instance, pipes, nOut, outputs);
}

// Sends the inputs and the word with no leading word; ProcessPipe uses it alone for the plain
// exchange.
void ProcessPipeStart2(const char* name, int instance, int32_t* pipes, int nIn, const double* inputs,
                       int32_t word) {
    if (!WriteAll(pipes[1], inputs, Bytes(nIn, sizeof(double))))
        Fatal(name, instance, "%s instance %d cannot write inputs to pipe\n");
    if (!WriteAll(pipes[1], &word, sizeof word))
        Fatal(name, instance, "%s instance %d cannot write discontinuity variable to pipe\n");
}

void ProcessPipeCollect2(const char* name, int instance, int32_t* pipes, int nOut, double* outputs) {
    if (!CollectOutputs(pipes, nOut, outputs)) Fatal(name, instance, "%s instance %d cannot read output from pipe\n");
}

// Blocks until the slave has answered with outputs and its word.
void ProcessPipe(const char* name, int instance, int32_t* pipes, int nIn, const double* inputs, int nOut,
                 double* outputs, int32_t word) {
    ProcessPipeStart2(name, instance, pipes, nIn, inputs, word);
    ProcessPipeCollect2(name, instance, pipes, nOut, outputs);
}

// Never ends the run. Each failure is reported, or ignored, and the function returns, leaving
// outputs as they are.
void ProcessSlaveAtEnd(const char* name, int instance, int32_t* pipes, int nOut, double* outputs) {
    int32_t status;
    // A slave that is gone has stopped as surely as one that says so.
    if (!ReadAll(pipes[2], &status, sizeof status)) status = 0;
    if (status == 0) {
        zelfprintf(stderr,
                   "ProcessSlaveAtEnd: Slave associated with %s instance %d has stopped running.\n"
                   "A continuation run might not be possible.\n",
                   name, instance);
        return;
    }
    // Any status other than 0 or 1 is passed over silently.
    if (status != 1) return;
    if (!CollectOutputs(pipes, nOut, outputs)) {
        zelfprintf(stderr, "%s instance %d cannot read output from pipe\n", name, instance);
        return;
    }
    int32_t terminated;
    // A termination status that is non-zero, or that cannot be read, prints nothing.
    if (ReadAll(pipes[2], &terminated, sizeof terminated) && terminated == 0)
        zelfprintf(stdout, "ProcessSlaveAtEnd: Slave did not terminate successfully.\n");
}

// With search non-zero the existence check is skipped, because the file may be found on the
// executable search path only when it starts.
int zel_start_exec(const char* name, int instance, const char* path, char* const* args, int search) {
    const std::string file = Expanded(path);
    if (!search && !zelproc::IsExecutableFile(file)) {
        zelfprintf(stderr, "\n\n%s instance %d\n", name, instance);
        zelfprintf(stderr, "File '%s' does not exist or is not an executable.\nFatal.\n\n", path);
        ZelExit(1);
    }
    std::vector<std::string> argv;
    // A given vector is used exactly, including its argv[0]; a null vector gives the file alone as
    // argv[0].
    if (args)
        for (char* const* a = args; *a; ++a) argv.emplace_back(*a);
    else
        argv.push_back(file);
    int id = -1, status = -1;
    // Run waits for the program, so this returns only after it has ended.
    if (const auto err = zelproc::Run(file, argv, search != 0, &id, &status); err != zelproc::StartError::None)
        ReportStartFailure(name, instance, path, err);
    zelfprintf(stderr, "Child is %d\n", id);
    // The child has ended and is gone: its number may already name another
    // process, so it is never handed to killchild.
    ZelInstallAtEnd(&RemoveIndFileAtEnd, 0);
    return status;
}

int startexec(const char* name, int instance, const char* path, char* const* args) {
    return zel_start_exec(name, instance, path, args, 0);
}

int startexecp(const char* name, int instance, const char* path, char* const* args) {
    return zel_start_exec(name, instance, path, args, 1);
}

// A missing file makes std::remove fail, and that failure is ignored.
void removeIndFile(int /*code*/) { std::remove(kIndFile); }

// ----------------------------------------------------------------- slave side

void getinteger(int fd, int n, int32_t* buffer) {
    // This and the three helpers below end the slave's run on any short transfer; a count of zero
    // or less moves nothing.
    if (!ReadAll(fd, buffer, Bytes(n, sizeof(int32_t)))) {
        zelfprintf(stderr, "\n\nCannot read integer numbers from pipe.\nFatal.\n");
        ZelExit(1);
    }
}

void getdouble(int fd, int n, double* buffer) {
    if (!ReadAll(fd, buffer, Bytes(n, sizeof(double)))) {
        zelfprintf(stderr, "\n\nCannot read real numbers from pipe.\nFatal.\n");
        ZelExit(1);
    }
}

void sendinteger(int fd, int n, const int32_t* buffer) {
    if (!WriteAll(fd, buffer, Bytes(n, sizeof(int32_t)))) {
        zelfprintf(stderr, "\n\nCannot write integer numbers to pipe.\nFatal.\n");
        ZelExit(1);
    }
}

void sendouble(int fd, int n, const double* buffer) {
    if (!WriteAll(fd, buffer, Bytes(n, sizeof(double)))) {
        zelfprintf(stderr, "\n\nCannot write real numbers to pipe.\nFatal.\n");
        ZelExit(1);
    }
}

void getfino(int32_t* fds) {
    FILE* f = zelproc::OpenPrivate(kIndFile, "r");
    if (!f) {
        zelfprintf(stderr, "\n\nCannot open file ZELfilind\n");
        zelfprintf(stderr, "Fatal\n\n");
        ZelExit(1);
    }
    char text[64];
    // At most 63 bytes are read, leaving room for the terminator.
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    const char* p = text;
    const char* end = text + n;
    int found = 0;
    for (; found < 2; ++found) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
        int value;
        const auto [next, ec] = std::from_chars(p, end, value);
        // Text that is not a number stops the loop, and fewer than two numbers ends the run below.
        if (ec != std::errc()) break;
        fds[found] = value;
        p = next;
    }
    if (found < 2) {
        zelfprintf(stderr, "\n\nCannot read file numbers from ZELfilind\n");
        zelfprintf(stderr, "Fatal\n\n");
        ZelExit(1);
    }
}

void connecDP_(int32_t* fds, int32_t* nReal, double* reals, int32_t* nInt, int32_t* ints, int32_t* nIn,
               int32_t* nOut) {
    // Sent first, in the order the master checks them.
    const int32_t counts[4] = {*nReal, *nInt, *nIn, *nOut};
    sendinteger(fds[1], 4, counts);
    // Each group is received only when its own count is positive, matching what the master writes.
    if (*nReal > 0) getdouble(fds[0], *nReal, reals);
    if (*nInt > 0) getinteger(fds[0], *nInt, ints);
    const int32_t one = 1;
    sendinteger(fds[1], 1, &one);
    // Set only once the handshake is complete; IsSlaveSystem reports it.
    g_isSlave = 1;
}

void connec_(int32_t* fds, int32_t* nReal, double* reals, int32_t* nInt, int32_t* ints, int32_t* nIn,
             int32_t* nOut) {
    // connec_ takes the descriptors from the file, while connecDP_ expects fds already filled by
    // its caller.
    getfino(fds);
    connecDP_(fds, nReal, reals, nInt, ints, nIn, nOut);
}

void getinp_(int32_t* fd, int32_t* nIn, double* inputs, int32_t* word) {
    getdouble(*fd, *nIn, inputs);
    // Both flags are reset to the new word, so a change recorded by chedis_ for the previous step
    // is forgotten.
    getinteger(*fd, 1, word);
    g_oldflag = g_newflag = *word;
}

void chedis_(int32_t* changed) {
    // A null or zero changed leaves the flag as it is.
    if (g_oldflag == 2 && changed && *changed) g_newflag = 3;
}

void senout_(int32_t* fd, int32_t* nOut, const double* outputs) {
    sendouble(*fd, *nOut, outputs);
    // A word of 2 received, followed by chedis_ with a non-zero changed, gives 3 here, so 1 is
    // sent; every other case sends 0.
    const int32_t word = (g_oldflag == 2 && g_newflag == 3) ? 1 : 0;
    sendinteger(*fd, 1, &word);
}

// Non-zero only after connecDP_ has finished in this process.
int32_t IsSlaveSystem(void) { return g_isSlave; }

}  // extern "C"

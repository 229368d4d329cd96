// Slave-process pipes: a model hands a subsystem to a separate executable (a
// slave) that runs the same runtime.  Master and slave talk over two anonymous
// binary pipes in a fixed wire format (native int32 and IEEE doubles):
//   handshake: slave -> master four int32 (real params, int params, inputs,
//              outputs); master -> slave the reals, then the ints (each group
//              only when its count is positive); slave -> master one int32.
//   framed exchange: master sends int32 1, inputs, int32 word; the slave
//              answers int32 status (0 = stopped), outputs, int32 word.
//   plain exchange: inputs and word out, outputs and word back.
//   end: slave sends int32 status; 1 is followed by the outputs, the word
//              and an int32 termination status.
//
// A pipe set is four descriptors: [0] to-slave read end, [1] to-slave write
// end, [2] from-slave read end, [3] from-slave write end.  The master uses
// [1] and [2]; once the slave runs, the master closes its copies of [0] and
// [3] (they become -1).  [1] and [2] belong to the calling submodel, which
// closes them in its end function; the at-end callbacks only end the slave
// and remove the descriptor file.  A start that stops fatally closes every
// end it opened and leaves all four -1.
//
// With the descriptor-file start (OpenPipe) the master writes the slave's two
// descriptors to "ZELfileind" in the working directory, which slaves rely on:
// two masters starting slaves in one directory at the same time clash.
#pragma once

#include <cstdint>

extern "C" {
// Host pipe reader stored in the current system's data store under
// "Activate_Pipe_Reading_Thread" (key 0): receives the read end, which it
// owns from then on (the operating system's handle: a file descriptor on
// Linux, a HANDLE on Windows), and the stream (2 error, 1 output).
using ZelPipeReaderFunc = void (*)(int handle, int stream);

// ---- master side ----
void OpenPipe(const char* name, int instance, const char* path, int32_t* pipes,
              int nReal, const double* reals, int nInt, const int32_t* ints, int nIn, int nOut);
void OpenPipeDP(const char* name, int instance, const char* slave, int32_t* pipes,
                int nReal, const double* reals, int nInt, const int32_t* ints, int nIn, int nOut,
                const char* master);
void OpenPipeDPTHH(const char* name, int instance, const char* slave, int32_t* pipes,
                   int nReal, const double* reals, int nInt, const int32_t* ints, int nIn, int nOut,
                   const char* master);
void OpenPipeDP_common(const char* name, int instance, const char* slave, int32_t* pipes,
                       int nReal, const double* reals, int nInt, const int32_t* ints, int nIn,
                       int nOut, const char* master);
void ProcessPipeStart(const char* name, int instance, int32_t* pipes, int nIn, const double* inputs,
                      int32_t word);
void ProcessPipeCollect(const char* name, int instance, int32_t* pipes, int nOut, double* outputs);
void ProcessPipeStart2(const char* name, int instance, int32_t* pipes, int nIn, const double* inputs,
                       int32_t word);
void ProcessPipeCollect2(const char* name, int instance, int32_t* pipes, int nOut, double* outputs);
void ProcessPipe(const char* name, int instance, int32_t* pipes, int nIn, const double* inputs,
                 int nOut, double* outputs, int32_t word);
void ProcessSlaveAtEnd(const char* name, int instance, int32_t* pipes, int nOut, double* outputs);

// Run a program and wait for it; args is a NULL-terminated argument vector
// (argv[0] first) or NULL for the path alone.  Returns the program's exit
// status (-1 when it did not exit normally).
int startexec(const char* name, int instance, const char* path, char* const* args);
int startexecp(const char* name, int instance, const char* path, char* const* args);
int zel_start_exec(const char* name, int instance, const char* path, char* const* args, int search);

// At-end callbacks.
void killchild(int code, int process);
void removeIndFile(int code);

// ---- slave side ----
void connec_(int32_t* fds, int32_t* nReal, double* reals, int32_t* nInt, int32_t* ints,
             int32_t* nIn, int32_t* nOut);
void connecDP_(int32_t* fds, int32_t* nReal, double* reals, int32_t* nInt, int32_t* ints,
               int32_t* nIn, int32_t* nOut);
void getinp_(int32_t* fd, int32_t* nIn, double* inputs, int32_t* word);
void chedis_(int32_t* changed);
void senout_(int32_t* fd, int32_t* nOut, const double* outputs);
int32_t IsSlaveSystem(void);
void getinteger(int fd, int n, int32_t* buffer);
void getdouble(int fd, int n, double* buffer);
void sendinteger(int fd, int n, const int32_t* buffer);
void sendouble(int fd, int n, const double* buffer);
void getfino(int32_t* fds);
}

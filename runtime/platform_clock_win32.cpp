// The Windows platform clock, in place of platform_clock.cpp in the Windows
// build: process CPU time, monotonic wall time, calendar time and sleeping
// from the Windows services, replaceable as a whole for tests.
#include "runtime/platform_clock.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

int64_t fileTime100ns(const FILETIME& t) {
    return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

// User plus kernel time of this process, through a handle opened on its own
// process number (query and set-information rights) and closed again; 0
// when it cannot be opened.  The handle is not inherited: a slave started
// meanwhile has no use for it.
int64_t cpuTime100ns() {
    const HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_SET_INFORMATION, FALSE, GetCurrentProcessId());
    if (!self) return 0;
    FILETIME creation, exited, kernel, user;
    const BOOL ok = GetProcessTimes(self, &creation, &exited, &kernel, &user);
    CloseHandle(self);
    return ok ? fileTime100ns(kernel) + fileTime100ns(user) : 0;
}

// The tick count in its 64-bit form: GetTickCount's 32 bits wrap after 49.7
// days of uptime, which would make a run that spans the wrap last minus 49
// days.
int64_t tickMs() { return static_cast<int64_t>(GetTickCount64()); }

// 100 ns units since 1601-01-01 (UTC).
int64_t systemTime100ns() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return fileTime100ns(now);
}

void sleepMs(int64_t ms) {
    // Sleep takes 32 bits, and INFINITE (all ones) would never return.
    const int64_t kChunk = 0x7FFFFFFF;
    while (ms > 0) {
        const int64_t part = ms < kChunk ? ms : kChunk;
        Sleep(static_cast<DWORD>(part));
        ms -= part;
    }
}

const ZelClock kPlatformClock{&cpuTime100ns, &tickMs, &systemTime100ns, &sleepMs};
const ZelClock* g_clock = &kPlatformClock;

}  // namespace

const ZelClock& ZelGetClock() { return *g_clock; }

void ZelSetClock(const ZelClock* clock) { g_clock = clock ? clock : &kPlatformClock; }

// The Linux platform clock: process CPU time, monotonic wall time, calendar
// time and sleeping, replaceable as a whole for tests.
#include "runtime/platform_clock.h"

#include <cerrno>
#include <ctime>

namespace {

int64_t readClock(clockid_t id, int64_t nsPerUnit) {
    timespec ts{};
    if (clock_gettime(id, &ts) != 0) return 0;
    return static_cast<int64_t>(ts.tv_sec) * (1000000000 / nsPerUnit) + ts.tv_nsec / nsPerUnit;
}

int64_t cpuTime100ns() { return readClock(CLOCK_PROCESS_CPUTIME_ID, 100); }
int64_t tickMs() { return readClock(CLOCK_MONOTONIC, 1000000); }
int64_t systemTime100ns() { return readClock(CLOCK_REALTIME, 100); }

void sleepMs(int64_t ms) {
    if (ms <= 0) return;
    timespec req{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
    timespec rem{};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

const ZelClock kPlatformClock{&cpuTime100ns, &tickMs, &systemTime100ns, &sleepMs};
const ZelClock* g_clock = &kPlatformClock;

}  // namespace

const ZelClock& ZelGetClock() { return *g_clock; }

void ZelSetClock(const ZelClock* clock) { g_clock = clock ? clock : &kPlatformClock; }

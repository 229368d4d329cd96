// The platform clock behind the timers and the wall-clock pacing: CPU time,
// monotonic wall time, system time and sleeping.  Tests install their own.
#pragma once

#include <cstdint>

struct ZelClock {
    // CPU time of the process (user plus kernel), 100 ns units.
    int64_t (*cpuTime100ns)(void);
    // Monotonic wall time, milliseconds.
    int64_t (*tickMs)(void);
    // System (calendar) time, 100 ns units.
    int64_t (*systemTime100ns)(void);
    // Sleeps the given number of milliseconds.
    void (*sleepMs)(int64_t ms);
};

// The clock in use; never NULL.
const ZelClock& ZelGetClock();
// Installs a replacement clock (NULL restores the platform clock).
void ZelSetClock(const ZelClock* clock);

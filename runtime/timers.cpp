// Run timers, random-number generators and the activity index.
#include "runtime/timers.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "runtime/atend.h"
#include "runtime/discontinuity.h"
#include "runtime/handle_table.h"
#include "runtime/messages.h"
#include "runtime/platform_clock.h"
#include "runtime/propslots.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"

namespace {

// ------------------------------------------------------------------- timer

// Each system times its own run; calls made without a system use the
// calling thread's timer.
thread_local ZelRunTimer t_timerWithoutSystem{};

// Picks the current system's timer when there is one, so ProcessTime, GetCPUTime and GetWallTime
// share one record per system whatever thread calls them.
ZelRunTimer& runTimer() {
    ZELSystem* sys = CurrentGlobalSystem;
    return sys ? sys->runTimer : t_timerWithoutSystem;
}

// ---------------------------------------------------------------- generators

// The handle table of the generators (entries are never freed one by one;
// each goes with the instance that made it, and later instances take the
// entries so released).
HandleTable<RandomGenerator> g_generators(HandleReuse::AppendOnly);

// The default generator is one sequence for the whole process: its draws
// take a lock, and it is unseeded again when the last live system ends.
std::mutex g_defaultMutex;
// Only zelsran_ refills this table; UnseedDefault resets the seed and the spare but leaves the
// table as it stands.
RandomGenerator g_default{};                  // seed 0, all-zero table at load
// Nonzero while zelsran_ may still seed; the first zelsran_ clears it, and later calls return
// without reseeding until UnseedDefault sets it again.
int32_t g_defaultUnseeded = 1;

// Runs through g_defaultLife and from reinitrand; dropping the spare makes the next zelnorm_ start
// a fresh pair.
void UnseedDefault(void) {
    std::lock_guard<std::mutex> lock(g_defaultMutex);
    g_defaultUnseeded = 1;
    g_default.seed = 1;
    g_default.hasSpare = 0;
}
SharedTableLife g_defaultLife(&UnseedDefault);
constexpr HandleMessages kEvalMessages = {"Call to %s with invalid id %d.\n", nullptr, nullptr, false};

// Takes the magnitude in unsigned arithmetic, so -5 gives 5 and INT32_MIN gives 2147483648 without
// signed overflow; a seed and its negation start the same sequence.
uint32_t absSeed(int32_t seed) {
    return seed < 0 ? 0u - static_cast<uint32_t>(seed) : static_cast<uint32_t>(seed);
}

// Fills all 100 entries with successive raw draws, each in 0 to 32767, advancing the seed by 100
// steps.
void fillTable(RandomGenerator& g) {
    for (double& v : g.table) v = myrand(&g.seed);
}

// Uniform draw between lo and hi through the shuffle table.
double uniform(RandomGenerator& g, double lo, double hi) {
    int32_t j;
    do {
        // Only a raw draw of 32767 scales to 100 and is redrawn; 16383 gives 1638300/32767 = 49.
        j = myrand(&g.seed) * 100 / 32767;
    } while (j > 99);
    // The chosen entry is returned and replaced by a fresh draw, so the table shuffles the raw
    // sequence and each call advances the seed at least twice.
    const double d = g.table[j];
    g.table[j] = myrand(&g.seed);
    // d lies in 0 to 32767, so the result lies in lo to hi inclusive; lo 0, hi 10 and d 16383 give
    // about 5.0.
    return lo + d * (hi - lo) / 32767.0;
}

// Gaussian draw by the polar method; two deviates per accepted pair.
double gaussian(RandomGenerator& g, double mean, double variance) {
    if (g.hasSpare) {
        g.current = g.spare;
        g.hasSpare = 0;
    } else {
        double u, v, s;
        do {
            u = 2.0 * uniform(g, 0.0, 1.0) - 1.0;
            v = 2.0 * uniform(g, 0.0, 1.0) - 1.0;
            s = u * u + v * v;
        } while (s >= 1.0 || s == 0.0);
        const double f = std::sqrt(-2.0 * std::log(s) / s);
        g.spare = u * f;
        g.current = v * f;
        // current is returned now and spare on the next call, which then uses that call's mean and
        // variance.
        g.hasSpare = 1;
    }
    // Scales by the standard deviation: mean 1, variance 4 and a deviate of 0.5 give 2.0.
    return mean + std::sqrt(variance) * g.current;
}

// ------------------------------------------------------------------ activity

std::atomic<int> g_activitySlot{-1};  // slot of "ACTIVITY", looked up once

// Without a system or its property slots this returns null, and every activity routine then does
// nothing or reports zero; create makes an empty zeroed list.
ActivityList* activityList(bool create) {
    ZELSystem* sys = CurrentGlobalSystem;
    if (!sys || !sys->propertySlots) return nullptr;
    int slot = g_activitySlot.load(std::memory_order_relaxed);
    if (slot < 0) g_activitySlot.store(slot = ZelGetPropertyIndex("ACTIVITY"), std::memory_order_relaxed);
    auto* list = static_cast<ActivityList*>(sys->propertySlots[slot]);
    if (!list && create) {
        list = static_cast<ActivityList*>(std::calloc(1, sizeof(ActivityList)));
        if (!list) MemoryError("setactivity");
        sys->propertySlots[slot] = list;
        // The list's release is scheduled as soon as it is stored, so FreeAllActivities runs at
        // the end.
        ZelInstallAtEnd(&FreeAllActivities, 0);
    }
    return list;
}

char* copyText(const char* s) {
    char* c = strdup(s);
    if (!c) MemoryError("setactivity");
    return c;
}

}  // namespace

extern "C" {

// ------------------------------------------------------------------- timer

double ProcessTime(int32_t mode) {
    // Mode 0 restarts the timer and returns 0; every other mode measures since the start.
    const ZelClock& clock = ZelGetClock();
    ZelRunTimer& timer = runTimer();
    if (mode == 0) {
        timer.startTickMs = clock.tickMs();
        timer.startCpu100ns = clock.cpuTime100ns();
        timer.started = 1;
        timer.cpuSeconds = 0.0;
        timer.wallSeconds = 0.0;
        return 0.0;
    }
    // CPU time is in units of 100 ns, so a difference of 25,000,000 gives 2.5 s; a tick difference
    // of 1500 ms gives 1.5 s of wall time.
    timer.cpuSeconds = timer.started ? (clock.cpuTime100ns() - timer.startCpu100ns) / 1e7 : 0.0;
    timer.wallSeconds = (clock.tickMs() - timer.startTickMs) / 1000.0;
    if (mode == 2) {
        const double cpu = timer.cpuSeconds;
        char line[256];
        int len = std::snprintf(line, sizeof line, "\nTotal CPU time: %g seconds", cpu);
        // The breakdown is appended only when the first part fit, into the space left after it.
        if (len > 0 && len < static_cast<int>(sizeof line)) {
            // 3725.5 s gives 1 hour, 2 minutes and 5.5 seconds; 90 s takes the next branch as 1
            // min 30 seconds; 60 s or less adds nothing.
            if (cpu > 3600) {
                const int hours = static_cast<int>(cpu / 3600);
                const int minutes = static_cast<int>((cpu - hours * 3600.0) / 60);
                const double seconds = cpu - hours * 3600.0 - minutes * 60.0;
                std::snprintf(line + len, sizeof line - static_cast<size_t>(len), " (%d hours %d min %g seconds)",
                              hours, minutes, seconds);
            } else if (cpu > 60) {
                const int minutes = static_cast<int>(cpu / 60);
                std::snprintf(line + len, sizeof line - static_cast<size_t>(len), " (%d min %g seconds)", minutes,
                              cpu - minutes * 60.0);
            }
        }
        zelfprintf(stdout, "%s.\n", line);
    }
    return timer.cpuSeconds;
}

// Returns what the last ProcessTime call stored, not a fresh reading; GetWallTime does the same.
double GetCPUTime(void) { return runTimer().cpuSeconds; }

double GetWallTime(void) { return runTimer().wallSeconds; }

double ZELGetTime(void) { return ZelGetClock().tickMs() * 0.001; }

// ---------------------------------------------------------------- generators

int32_t myrand(uint32_t* state) {
    *state = *state * 1103515245u + 12345u;
    // The upper 15 bits of the new state make every result lie in 0 to 32767; the multiply wraps
    // modulo 2^32.
    return static_cast<int32_t>((*state >> 16) & 0x7fff);
}

int32_t zelrandinit_(int32_t* seed, int32_t* type, double* min, double* max, double* mean, double* variance) {
    // A missing type means uniform; only type 2 checks the variance, which must not be negative,
    // and a rejected request returns -1 without adding a handle.
    const int32_t t = type ? *type : 1;
    if (t == 2 && variance && *variance < 0) {
        zelfprintf(stderr, "Gaussian distribution requires a positive variance.\n");
        return -1;
    }
    RandomGenerator g{};
    g.type = t;
    g.seed = absSeed(seed ? *seed : 0);
    g.hasSpare = 0;
    if (t == 2) {
        g.mean = mean ? *mean : 0.0;
        g.variance = variance ? *variance : 0.0;
    } else {
        g.min = min ? *min : 0.0;
        g.max = max ? *max : 0.0;
    }
    fillTable(g);
    try {
        // Each call adds its own entry, so every handle keeps a separate seed, table and spare.
        return g_generators.Add(g);
    } catch (const std::bad_alloc&) {
        MemoryError("InitRandStructure");
    }
}

int32_t zelrandeval_(int32_t* handle, double* out) {
    // A missing handle is checked as -1; an unknown id gives 0 and leaves out unchanged.
    RandomGenerator* found = g_generators.Checked(handle ? *handle : -1, "zelrandeval", kEvalMessages);
    if (!found) return 0;
    RandomGenerator& g = *found;
    // Type 1 draws between min and max; every other type draws a Gaussian with the stored mean and
    // variance.
    const double v = (g.type == 1) ? uniform(g, g.min, g.max) : gaussian(g, g.mean, g.variance);
    if (out) *out = v;
    return 1;
}

void zelsran_(int32_t* seed) {
    g_defaultLife.Register();
    std::lock_guard<std::mutex> lock(g_defaultMutex);
    // Only the first call after an unseeding takes effect, so seeds from later calls or other
    // systems do not restart the shared sequence.
    if (!g_defaultUnseeded) return;
    g_defaultUnseeded = 0;
    g_default.seed = absSeed(seed ? *seed : 0);
    fillTable(g_default);
}

double zelran_(double* lo, double* hi) {
    std::lock_guard<std::mutex> lock(g_defaultMutex);
    // lo and hi are read without a null check, so both must point to values; zelnorm_ has the same
    // requirement.
    return uniform(g_default, *lo, *hi);
}

double zelnorm_(double* mean, double* variance) {
    std::lock_guard<std::mutex> lock(g_defaultMutex);
    return gaussian(g_default, *mean, *variance);
}

// Unseeds the default generator and empties the handle table; the unused parameters give it the
// shape of FreeAllActivities.
void reinitrand(int /*code*/, int /*arg*/) {
    UnseedDefault();
    g_generators.Clear();
}

// ------------------------------------------------------------------ activity

void setactivity_(int32_t* handle, double* activity, double* power, const char* submodel, int32_t* instance,
                  const char* domain, const char* element) {
    if (!handle || !activity) return;
    ActivityList* list = activityList(true);
    if (!list) return;
    const double t = zeltim_();
    // A handle of 0 registers a new element; any other value updates the element with that 1-based
    // handle.
    if (*handle == 0) {
        if (!submodel || !domain || !element) {
            zelfprintf(stderr, "\nInvalid text string in setactivity.\n");
            ZelExit(1);
        }
        if (!instance || *instance < 1) {
            zelfprintf(stderr, "\nInvalid instance in setactivity.\n");
            ZelExit(1);
        }
        if (list->count >= list->capacity) {
            // The array grows by 10 entries at a time, so the eleventh registration reallocates to
            // 20.
            const int32_t cap = list->capacity + 10;
            auto* items = static_cast<Activity*>(std::realloc(list->items, sizeof(Activity) * static_cast<size_t>(cap)));
            if (!items) MemoryError("setactivity");
            list->items = items;
            list->capacity = cap;
        }
        Activity& a = list->items[list->count];
        std::memset(&a, 0, sizeof a);
        a.submodel = copyText(submodel);
        a.domain = copyText(domain);
        a.element = copyText(element);
        a.instance = *instance;
        // The first snprintf only measures; "pump", "motor" and 3 give the label "pump_motor_3".
        const int len = std::snprintf(nullptr, 0, "%s_%s_%d", submodel, element, *instance);
        a.label = static_cast<char*>(std::malloc(static_cast<size_t>(len) + 1));
        if (!a.label) MemoryError("setactivity");
        std::snprintf(a.label, static_cast<size_t>(len) + 1, "%s_%s_%d", submodel, element, *instance);
        // Within a continuing run the caller's value is kept; otherwise the record and the
        // caller's variable both start at 0.
        if (isconrun_()) {
            a.activity = *activity;
        } else {
            a.activity = 0.0;
            *activity = 0.0;
        }
        a.lastPower = 0.0;
        a.lastTime = t;
        a.output = activity;
        list->count += 1;
        *handle = list->count;
        return;
    }
    if (*handle < 1 || *handle > list->count || !power) return;
    Activity& a = list->items[*handle - 1];
    // The first update after registration or resetactivity_ starts from power 0 at the last
    // recorded time.
    const double p0 = a.lastPower, p1 = *power, dt = t - a.lastTime;
    // Same signs give the trapezoid of |P|: p0 2, p1 4, dt 0.5 add 0.25*6 = 1.5; p0 2, p1 -2, dt 1
    // add 0.5*(4+4)/4 = 1.0, the two triangles around the zero.
    if (p0 * p1 >= 0)
        a.activity += dt / 2.0 * (std::fabs(p0) + std::fabs(p1));
    else  // sign change (or NaN): area of |P| along the line through the zero crossing
        a.activity += dt / 2.0 * (std::fabs(p0) * p0 - std::fabs(p1) * p1) / (p0 - p1);
    a.lastPower = p1;
    a.lastTime = t;
    *activity = a.activity;
}

void fsetactivity_(int32_t* handle, double* activity, double* power, const char* submodel, int32_t* instance,
                   const char* domain, const char* element, int32_t submodelLen, int32_t domainLen,
                   int32_t elementLen) {
    // Only the registration reads the texts: later calls update the
    // activity without copying them.
    if (handle && *handle != 0) {
        setactivity_(handle, activity, power, nullptr, instance, nullptr, nullptr);
        return;
    }
    // These strings come with explicit lengths and no terminator; a null pointer or a nonpositive
    // length gives an empty string.
    auto take = [](const char* s, int32_t n) -> std::string {
        if (!s || n <= 0) return std::string();
        return std::string(s, static_cast<size_t>(n));
    };
    const std::string sm = take(submodel, submodelLen), dm = take(domain, domainLen), el = take(element, elementLen);
    // A null text stays null so setactivity_ rejects it, while a zero-length text is passed as
    // empty.
    setactivity_(handle, activity, power, submodel ? sm.c_str() : nullptr, instance, domain ? dm.c_str() : nullptr,
                 element ? el.c_str() : nullptr);
}

int32_t getnbactivity_(void) {
    ActivityList* list = activityList(false);
    return list ? list->count : 0;
}

// i is 0-based while handles are 1-based, so handle 1 is read as index 0.
double getactivity_(int32_t* i) {
    ActivityList* list = activityList(false);
    if (!list || !i || *i < 0 || *i >= list->count) return 0.0;
    return list->items[*i].activity;
}

// lastTime is kept, so the next update integrates from that time starting at power 0.
void resetactivity_(void) {
    ActivityList* list = activityList(false);
    if (!list) return;
    for (int32_t i = 0; i < list->count; ++i) {
        list->items[i].activity = 0.0;
        list->items[i].lastPower = 0.0;
    }
}

void printactivities_(void) {
    ActivityList* list = activityList(false);
    zelfprintf(stdout, "\n INDEX LIST\n");
    // Printed numbers are i+1, matching the handles setactivity_ returned.
    for (int32_t i = 0; list && i < list->count; ++i) zelfprintf(stdout, "%d: %s\n", i + 1, list->items[i].label);
    std::fflush(stdout);
    std::fflush(stderr);
}

void FreeAllActivities(int /*code*/, int /*arg*/) {
    ActivityList* list = activityList(false);
    if (!list) return;
    for (int32_t i = 0; i < list->count; ++i) {
        Activity& a = list->items[i];
        std::free(a.label);
        std::free(a.submodel);
        std::free(a.domain);
        std::free(a.element);
    }
    std::free(list->items);
    std::free(list);
    // activityList returned a list, so the system and its slots exist; clearing the slot lets a
    // later activityList(true) build a new list.
    CurrentGlobalSystem->propertySlots[g_activitySlot.load(std::memory_order_relaxed)] = nullptr;
}

}  // extern "C"

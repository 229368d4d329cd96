// Locked states (lock table of the system record, from memory or a ".lock"
// file) and disabled states (enable statuses in a property slot).
#include "runtime/statelock.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/propslots.h"

namespace {

// -1 means the slot has not been looked up yet. The first call of slotRecord stores the index, and
// later calls reuse it.
std::atomic<int> g_statusSlot{-1};  // slot of "ZEL_STATE_STATUS", looked up once

// This matches the at-end callback form registered in InitializeEnableStatesIfNecessary. Both
// arguments are ignored.
void freeStateStatusAtEnd(int /*code*/, int /*arg*/) { FreeStateStatus(); }

StateStatus* slotRecord(ZELSystem* sys) {
    if (!sys || !sys->propertySlots) return nullptr;
    int slot = g_statusSlot.load(std::memory_order_relaxed);
    // The lookup waits for the first call. InitializeEnableStatesIfNecessary and FreeStateStatus
    // later read g_statusSlot directly, so both call slotRecord first to make sure the index is
    // set.
    if (slot < 0) g_statusSlot.store(slot = ZelGetPropertyIndex("ZEL_STATE_STATUS"), std::memory_order_relaxed);
    return static_cast<StateStatus*>(sys->propertySlots[slot]);
}

// Reads the next integer ("%d" manner); false at the end or on a non-number.
bool nextInt(const char*& p, int32_t& out) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    // Only white space left counts as the end, so the caller can treat the remaining states as
    // unlocked.
    if (!*p) return false;
    char* end = nullptr;
    // errno is cleared so that ERANGE reflects this call alone. The range test also rejects values
    // that fit a long but not an int32_t, such as 3000000000 with a 64-bit long.
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(v);
    // Moving past the digits lets the next call resume right after this number.
    p = end;
    return true;
}

}  // namespace

extern "C" {

int32_t SetUpLockedStatesFromMemory(ZELSystem* sys, int32_t n, const int32_t* flags) {
    // Returns 1 on any failure and 0 on success. n must be at least nExplicit, and only the first
    // nExplicit flags are copied: with nExplicit 3 and n 5, two flags are ignored.
    if (!sys || !sys->lockedStates || sys->nExplicit <= 0 || n < sys->nExplicit || !flags) return 1;
    std::memcpy(sys->lockedStates, flags, sizeof(int32_t) * static_cast<size_t>(sys->nExplicit));
    return 0;
}

void SetUpLockedStates(const char* baseName) {
    ZELSystem* sys = CurrentGlobalSystem;
    if (!sys || sys->nExplicit <= 0 || !sys->lockedStates) return;
    // A null baseName gives the bare name ".lock".
    const std::string name = std::string(baseName ? baseName : "") + ".lock";
    FILE* f = std::fopen(name.c_str(), "r");
    // A missing file is only reported, and lockedStates keeps whatever it held before.
    if (!f) {
        zelfprintf(stderr, "Unable to open file %s\n", name.c_str());
        return;
    }
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
    std::fclose(f);

    const int32_t n = sys->nExplicit;
    const char* p = text.c_str();
    // There is one integer per explicit state, in order. Numbers after the nExplicit-th are
    // ignored.
    for (int32_t i = 0; i < n; ++i) {
        int32_t v = 0;
        // At the first missing or unreadable number, this state and all later ones are set to 0.
        // The message counts from 1: with n 4 and a failure at i 2, it prints "3 to 4".
        if (!nextInt(p, v)) {
            zelfprintf(stderr, "Cannot read file %s.\n", name.c_str());
            zelfprintf(stderr, "Will assume explicit states %d to %d are unlocked.\n", i + 1, n);
            for (int32_t k = i; k < n; ++k) sys->lockedStates[k] = 0;
            break;
        }
        sys->lockedStates[i] = v;
    }
}

int32_t IsStateLocked(int32_t i) {
    ZELSystem* sys = CurrentGlobalSystem;
    const int32_t n = sys ? sys->nExplicit : 0;
    // i is zero-based, but the message prints i + 1. A missing table or an index out of range ends
    // the run through ZelExit instead of returning a value.
    if (!sys || !sys->lockedStates || i < 0 || i >= n) {
        zelfprintf(stderr, "Fatal error in IsStateLocked.\n");
        zelfprintf(stderr, "Request for status of explicit state number %d", i + 1);
        if (i >= n) zelfprintf(stderr, " but there are %d explicit states", n);
        zelfprintf(stderr, ".\nTerminating the simulation.\n\n");
        ZelExit(1);
    }
    return sys->lockedStates[i];
}

StateStatus* InitializeEnableStatesIfNecessary(void) {
    ZELSystem* sys = CurrentGlobalSystem;
    if (!sys || !sys->propertySlots) return nullptr;
    // An existing record is returned as it is, so enable statuses persist between calls. The
    // record is created only on first use.
    StateStatus* rec = slotRecord(sys);
    if (rec) return rec;
    const int32_t n = sys->nExplicit > 0 ? sys->nExplicit : 0;
    rec = static_cast<StateStatus*>(std::calloc(1, sizeof(StateStatus)));
    // At least one int32_t is allocated, so a zero state count never asks malloc for 0 bytes.
    int32_t* status = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(n > 0 ? n : 1)));
    if (!rec || !status) {
        std::free(rec);
        std::free(status);
        MemoryError("InitializeEnableStatesIfNecessary");
    }
    // Every state starts enabled with disabledCount 0, so applyStateStatus does nothing until some
    // state is disabled.
    for (int32_t i = 0; i < n; ++i) status[i] = 1;
    rec->status = status;
    rec->disabledCount = 0;
    // slotRecord ran above, so g_statusSlot already holds the looked-up index.
    sys->propertySlots[g_statusSlot.load(std::memory_order_relaxed)] = rec;
    // One at-end release is registered each time a record is created.
    ZelInstallAtEnd(&freeStateStatusAtEnd, 0);
    return rec;
}

void applyStateStatus(double* derivatives, int32_t n) {
    StateStatus* rec = InitializeEnableStatesIfNecessary();
    // disabledCount 0 skips the loop entirely.
    if (!rec || rec->disabledCount == 0 || !derivatives) return;
    // Only min(n, nExplicit) entries are scaled. Status values are 0 or 1, so a disabled
    // derivative of 2.5 becomes 0 and an enabled one stays 2.5.
    const int32_t m = n < CurrentGlobalSystem->nExplicit ? n : CurrentGlobalSystem->nExplicit;
    for (int32_t i = 0; i < m; ++i) derivatives[i] *= rec->status[i];
}

int32_t getStateStatus_(int32_t i) {
    StateStatus* rec = InitializeEnableStatesIfNecessary();
    // With no record or an index out of range, the state is reported as enabled (1).
    if (!rec || i < 0 || i >= CurrentGlobalSystem->nExplicit) return 1;
    return rec->status[i];
}

int32_t enableState_(double* state, int32_t* flag) {
    // Only flags 0 and 1 are accepted. Any other value returns 0 and changes nothing.
    if (!flag || (*flag != 0 && *flag != 1)) return 0;
    StateStatus* rec = InitializeEnableStatesIfNecessary();
    // The explicit states lead the state array.
    ZELSystem* sys = CurrentGlobalSystem;
    const int32_t i = sys ? GetIndex(sys->states, sys->nExplicit, state) : -1;
    // A negative index means the variable was not found among the explicit states.
    if (!rec || i < 0) {
        zelfprintf(stderr, "\nEnableState error: variable not found in Y array.\n");
        return 0;
    }
    // The count changes only on a real transition. Disabling the same state twice leaves
    // disabledCount at 1.
    if (rec->status[i] == 0 && *flag == 1) rec->disabledCount -= 1;
    if (rec->status[i] == 1 && *flag == 0) rec->disabledCount += 1;
    rec->status[i] = *flag;
    return 1;
}

void FreeStateStatus(void) {
    ZELSystem* sys = CurrentGlobalSystem;
    StateStatus* rec = slotRecord(sys);
    // When no record exists, nothing happens.
    if (!rec) return;
    std::free(rec->status);
    std::free(rec);
    // Clearing the slot makes the next InitializeEnableStatesIfNecessary build a fresh,
    // all-enabled record.
    sys->propertySlots[g_statusSlot.load(std::memory_order_relaxed)] = nullptr;
}

}  // extern "C"

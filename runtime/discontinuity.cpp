// Discontinuity handling of the current system: flag cells, time events,
// sample requests, step reductions, the message ring and the discontinuity log.
#include "runtime/discontinuity.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"

namespace {

// Value of futureTimeDiscon when no time event beyond the current step has been reported;
// SetTimeAtLastStep restores it, and GetFutureTimeDiscon returns it when there is no record.
constexpr double kFarFuture = 1e30;
// Marks "no sample requested" in sampleTime. It also serves as the direction target in nextnum.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The record of the current system, or NULL when there is none.
inline DiscontinuityHandling* cur() {
    // Every entry point below goes through this lookup. With no current system or no record, calls
    // do nothing and getters return their defaults.
    ZELSystem* sys = CurrentGlobalSystem;
    return sys ? sys->discHandling : nullptr;
}

// Zeroes everything, then sets the non-zero defaults. With realDistim 1, sdistim_ forwards to
// distim_. messageOrder starts as the identity, so position i uses slot i. firstStepDown 1 makes
// the first stepdn_ count even though lastStepDownTime is 0.
void clearRecord(DiscontinuityHandling* d) {
    std::memset(d, 0, sizeof *d);
    d->realDistim = 1;
    d->smoothEnabled = 1;
    for (int i = 0; i < ZEL_DISC_MESSAGES; ++i) d->messageOrder[i] = i;
    d->firstStepDown = 1;
}

// Copies at most `limit` characters of src into dest (limit + 1 characters).
void copyName(char* dest, const char* src, size_t limit) {
    if (!src) src = "";
    size_t n = std::strlen(src);
    if (n > limit) n = limit;
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

// Never returns, so callers may dereference the record after the check that leads here.
[[noreturn]] void timeDisconError(const char* utility, const char* what) {
    zelfprintf(stderr, "Utility %s reports the following error:\n", utility);
    zelfprintf(stderr, "Request for time of %s when none has been reported.\n", what);
    zelfprintf(stderr, "This error is fatal.\n");
    ZelExit(1);
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- flag cells

void GetFlagAddresses(int32_t** oldFlag, int32_t** newFlag) {
    // Hands out the addresses of the two flag cells so callers can read and write them directly.
    // Both come back NULL when the current system has no record.
    DiscontinuityHandling* d = cur();
    if (oldFlag) *oldFlag = d ? &d->oldFlag : nullptr;
    if (newFlag) *newFlag = d ? &d->newFlag : nullptr;
}

// Starts an evaluation: the flag passed in becomes oldFlag, and newFlag starts equal to it so the
// reporting routines can raise it.
void disini_(int32_t* f) {
    DiscontinuityHandling* d = cur();
    if (d && f) d->oldFlag = d->newFlag = *f;
}

int32_t getofg_(void) {
    DiscontinuityHandling* d = cur();
    return d ? d->oldFlag : 0;
}

int32_t getnfg_(void) {
    DiscontinuityHandling* d = cur();
    return d ? d->newFlag : 0;
}

int32_t discon_(int32_t* flag, int32_t* changed, int32_t* noRestart) {
    // Acts only when the caller's flag is 2 (keep and report) and something changed; otherwise
    // returns 0 rather than the flag. For example, flag 2, changed 1, noRestart 0 gives 3, and
    // with noRestart 1 gives 4.
    if (!flag || !changed || *flag != 2 || *changed == 0) return 0;
    *flag = (noRestart && *noRestart) ? 4 : 3;
    return *flag;
}

void disloc_(int32_t* changed) {
    DiscontinuityHandling* d = cur();
    // Reports only while oldFlag is 2. It raises a pending 2 or 4 to 3, so a restart event
    // overrides a no-restart one. A 5, 6 or 8 already in newFlag is never lowered.
    if (!d || !changed || d->oldFlag != 2 || *changed == 0) return;
    if (d->newFlag == 2 || d->newFlag == 4) d->newFlag = 3;
}

void dishan_(int32_t* changed, int32_t* noRestart) {
    DiscontinuityHandling* d = cur();
    // For example, with newFlag 2, a call with noRestart set gives 4. A later call without it
    // promotes that to 3. Flags 3, 5, 6 and 8 stay as they are.
    if (!d || !changed || d->oldFlag != 2 || *changed == 0) return;
    const bool noRe = noRestart && *noRestart;
    if (d->newFlag == 2)
        d->newFlag = noRe ? 4 : 3;
    else if (d->newFlag == 4 && !noRe)
        d->newFlag = 3;
}

int32_t disimp_(int32_t* newValue, int32_t* keptValue) {
    DiscontinuityHandling* d = cur();
    if (!newValue || !keptValue) return 0;
    // With oldFlag 0, branches are chosen afresh, so the new value is adopted. With oldFlag 2, a
    // differing value is reported as a state event (3) and the kept value is left alone. Any other
    // flag keeps the old value silently.
    if (d && d->oldFlag == 0)
        *keptValue = *newValue;
    else if (d && d->oldFlag == 2 && *newValue != *keptValue)
        d->newFlag = 3;
    return *keptValue;
}

void distim_(double* tp) {
    DiscontinuityHandling* d = cur();
    // Hard time events are reported only while oldFlag is 2. A time beyond the step just lowers
    // futureTimeDiscon. A time in (timeAtLastStep, timeAtThisStep] declares an event, and the
    // earliest one wins. For example, with a step from 1 to 2, calls at 1.8 and then 1.5 leave
    // timeDiscon 1.5 and newFlag 6.
    if (!d || !tp || d->oldFlag != 2) return;
    const double t = *tp;
    if (t > d->timeAtThisStep) {
        if (t < d->futureTimeDiscon) d->futureTimeDiscon = t;
        return;
    }
    // Times at or before the start of the step are ignored.
    if (t <= d->timeAtLastStep) return;
    if (d->smoothDisconSet) {
        // When a pending smooth event has the same time as this hard event, the hard event
        // replaces it.
        if (d->timeSmoothDiscon < t) {
            d->timeDisconSet = 0;  // the earlier smooth event wins
            return;
        }
        d->timeDiscon = t;
        d->smoothDisconSet = 0;
        d->timeDisconSet = 1;
        d->newFlag = 6;
    } else if (!d->timeDisconSet) {
        d->timeDiscon = t;
        d->timeDisconSet = 1;
        d->newFlag = 6;
    } else if (t < d->timeDiscon) {
        d->timeDiscon = t;
        d->newFlag = 6;
    }
}

void sdistim_(double* tp) {
    DiscontinuityHandling* d = cur();
    if (!d || !tp || d->oldFlag != 2) return;
    // realDistim is 1 by default, so smooth requests are handled as hard ones unless SetDistimFlag
    // switched that off.
    if (d->realDistim) {
        distim_(tp);
        return;
    }
    // With smoothing disabled, even times beyond the step are dropped and do not lower
    // futureTimeDiscon.
    if (!d->smoothEnabled) return;
    const double t = *tp;
    if (t > d->timeAtThisStep) {
        if (t < d->futureTimeDiscon) d->futureTimeDiscon = t;
        return;
    }
    if (t <= d->timeAtLastStep) return;
    if (d->timeDisconSet) {
        // On a tie, the hard event is kept. For example, hard at 1.5 and smooth at 1.5 leaves only
        // the hard one. A smooth request at 1.4 would replace it.
        if (d->timeDiscon <= t) {
            d->smoothDisconSet = 0;  // a hard event at or before it wins
            return;
        }
        d->timeSmoothDiscon = t;
        d->smoothDisconSet = 1;
        d->timeDisconSet = 0;
        d->newFlag = 8;
    } else if (d->smoothDisconSet) {
        if (t < d->timeSmoothDiscon) d->timeSmoothDiscon = t;
        // newFlag is set to 8 even when t is later than the kept smooth time.
        d->newFlag = 8;
    } else {
        d->timeSmoothDiscon = t;
        d->smoothDisconSet = 1;
        d->newFlag = 8;
    }
}

int32_t zelsample_(double* tp) {
    ZELSystem* sys = CurrentGlobalSystem;
    DiscontinuityHandling* d = cur();
    if (!d || !tp) return 0;
    // Every sample fires on the system's first call. Afterwards, a sample fires only when this
    // step is a sample time and t equals timeAtThisStep exactly, by double equality.
    if (sys->firstCall) return 1;
    if (d->isSampleTime && *tp == d->timeAtThisStep) return 1;
    // While reporting, keeps the earliest requested sample time; this is reset to infinity by
    // SetTimeAtThisStep or clear_is_sample_time.
    if (d->oldFlag == 2 && *tp < d->sampleTime) d->sampleTime = *tp;
    return 0;
}

void stepdn_(void) {
    DiscontinuityHandling* d = cur();
    if (!d) return;
    // The request stays set until getredstep consumes it.
    d->stepReductionRequested = 1;
    const double t = d->timeAtThisStep;
    // Counts at most one panic step-down per time, and only for increasing times. For example,
    // three calls at t=2.0 count once, a later call at 2.5 counts again, and a call at 1.9 after
    // that is not counted.
    if (d->firstStepDown || t > d->lastStepDownTime) {
        d->panicStepDowns += 1;
        d->lastStepDownTime = t;
        d->firstStepDown = 0;
    }
}

double zeltim_(void) {
    DiscontinuityHandling* d = cur();
    return d ? d->timeAtThisStep : 0.0;
}

// ------------------------------------------------------- time and step state

void SetTimeAtThisStep(double t) {
    // A new trial time invalidates the events declared for the previous one. A pending sample time
    // is kept while isSampleTime is set.
    DiscontinuityHandling* d = cur();
    if (!d) return;
    d->timeAtThisStep = t;
    d->timeDisconSet = 0;
    d->smoothDisconSet = 0;
    if (!d->isSampleTime) d->sampleTime = kInf;
}

// Starts a new accepted interval. The future-event horizon is reset, and smoothing is re-enabled,
// so DisableSmoothFlag lasts only until the next call here.
void SetTimeAtLastStep(double t) {
    DiscontinuityHandling* d = cur();
    if (!d) return;
    d->timeAtLastStep = t;
    d->futureTimeDiscon = kFarFuture;
    d->timeDisconSet = 0;
    d->smoothDisconSet = 0;
    d->smoothEnabled = 1;
}

double GetTimeAtLastStep(void) {
    DiscontinuityHandling* d = cur();
    return d ? d->timeAtLastStep : 0.0;
}

void SetSimTime(double t) {
    DiscontinuityHandling* d = cur();
    if (!d) return;
    d->simTime = t;
    // While messages are disabled, the ring is not trimmed either.
    if (d->messagesDisabled) return;
    int32_t keep = 0;
    // Keeps only messages stamped strictly before t, scanning from the newest. For example, times
    // 1, 2 and 3 with t=2.5 leave a count of 2. A t at or before every stamp empties the ring.
    // messageOrder is left alone, so the slots stay mapped.
    for (int32_t i = d->messageCount - 1; i >= 0; --i) {
        if (d->messageTime[i] < t) {
            keep = i + 1;
            break;
        }
    }
    d->messageCount = keep;
}

double GetSimTime(void) {
    DiscontinuityHandling* d = cur();
    return d ? d->simTime : 0.0;
}

double GetTimeDiscon(void) {
    DiscontinuityHandling* d = cur();
    // Asking for an event that was never declared ends the program.
    if (!d || !d->timeDisconSet) timeDisconError("GetTimeDiscon", "discontinuity");
    return d->timeDiscon;
}

double GetTimeSmoothDiscon(void) {
    DiscontinuityHandling* d = cur();
    if (!d || !d->smoothDisconSet) timeDisconError("GetTimeSmoothDiscon", "smooth discontinuity");
    return d->timeSmoothDiscon;
}

int32_t has_smooth_discon_been_declared(double t0, double t1) {
    DiscontinuityHandling* d = cur();
    // Both interval ends are inclusive.
    return d && d->smoothDisconSet && t0 <= d->timeSmoothDiscon && d->timeSmoothDiscon <= t1;
}

double GetFutureTimeDiscon(void) {
    DiscontinuityHandling* d = cur();
    return d ? d->futureTimeDiscon : kFarFuture;
}

double EstimateNumberOfSteps(double t, double h) {
    DiscontinuityHandling* d = cur();
    // Returns 0 once t has reached the horizon. Otherwise, for example, a horizon of 10, t=4 and
    // h=0.5 give 12 steps.
    if (!d || t >= d->futureTimeDiscon) return 0.0;
    return (d->futureTimeDiscon - t) / h;
}

void SetDistimFlag(int32_t* f) {
    DiscontinuityHandling* d = cur();
    // A value of 0 makes sdistim_ handle smooth events separately from hard ones.
    if (d && f) d->realDistim = *f;
}

int32_t IsRealDistim(void) {
    DiscontinuityHandling* d = cur();
    return d ? d->realDistim : 1;
}

void DisableSmoothFlag(void) {
    DiscontinuityHandling* d = cur();
    if (d) d->smoothEnabled = 0;
}

int32_t is_sample_in_step(double t0, double t1) {
    DiscontinuityHandling* d = cur();
    // The range is inclusive. With no request, sampleTime is infinity, so this fails for any
    // finite t1.
    return d && t0 <= d->sampleTime && d->sampleTime <= t1;
}

double get_sample_time(void) {
    DiscontinuityHandling* d = cur();
    return d ? d->sampleTime : kInf;
}

void set_is_sample_time(void) {
    DiscontinuityHandling* d = cur();
    if (d) d->isSampleTime = 1;
}

void clear_is_sample_time(void) {
    DiscontinuityHandling* d = cur();
    if (!d) return;
    d->isSampleTime = 0;
    // Also forgets the earliest requested sample, so new requests start from infinity.
    d->sampleTime = kInf;
}

int32_t is_sample_time(void) {
    DiscontinuityHandling* d = cur();
    return d ? d->isSampleTime : 0;
}

void SignalInputChange(void) {
    DiscontinuityHandling* d = cur();
    if (d) d->inputChanged = 1;
}

void ResetInputSignal(void) {
    DiscontinuityHandling* d = cur();
    if (d) d->inputChanged = 0;
}

int32_t HasModelInputsChanged(void) {
    DiscontinuityHandling* d = cur();
    return d ? d->inputChanged : 0;
}

void discInput(void) {
    ZELSystem* sys = CurrentGlobalSystem;
    DiscontinuityHandling* d = cur();
    // An input change becomes a hard time event just after the accepted step start. During a
    // stabilizing run the change is discarded instead. When the evaluation is not reporting, the
    // change is left pending for a later one.
    if (!d || !d->inputChanged) return;
    if (sys->runFlags && sys->runFlags->stabilizingRun) {
        d->inputChanged = 0;
        return;
    }
    if (d->oldFlag != 2) return;
    // The target 2|x|+0.1 is always above x, so t is the next double above timeAtLastStep. For
    // 1.0, that is the smallest double greater than 1.0.
    double t = nextnum(d->timeAtLastStep, 2.0 * std::fabs(d->timeAtLastStep) + 0.1);
    distim_(&t);
}

int32_t getredstep(void) {
    DiscontinuityHandling* d = cur();
    // Read-and-clear: each request is reported once.
    if (!d || !d->stepReductionRequested) return 0;
    d->stepReductionRequested = 0;
    return 1;
}

int32_t GetPanicStepDowns(void) {
    DiscontinuityHandling* d = cur();
    return d ? d->panicStepDowns : 0;
}

void CheckIfColdStartNeed(const double* current, const double* next, int32_t n, int32_t stepCount,
                          int32_t* coldStart) {
    // coldStart is written only from the second step on. It becomes 0 when the vectors match, when
    // n <= 0 or when either vector is NULL, and 1 at the first differing element.
    if (stepCount < 2 || !coldStart) return;
    int32_t cold = 0;
    for (int32_t i = 0; i < n && current && next; ++i) {
        // != is true for NaN on either side
        if (next[i] != current[i]) {
            cold = 1;
            break;
        }
    }
    *coldStart = cold;
}

// ------------------------------------------------------------------ messages

int32_t resdis(ZELSystem* sys, int32_t* callFlag, int32_t* subFlag, int32_t* entryFlag, const char* name,
               int32_t instance, int32_t* handled) {
    // With no usable record or argument, returns the caller's flag unchanged, or 0 if that too is
    // NULL.
    if (!sys) sys = CurrentGlobalSystem;
    DiscontinuityHandling* d = sys ? sys->discHandling : nullptr;
    if (!d || !callFlag || !subFlag || !entryFlag || !handled) return callFlag ? *callFlag : 0;

    // A pending step reduction takes precedence over the submodel's report. It is logged once per
    // handled cell, and the request itself is not cleared here.
    if (d->stepReductionRequested) {
        if (*handled == 0) {
            *handled = 1;
            if (!d->messagesDisabled) FlushMessage(ZEL_DISC_MSG_STEPDOWN, name, instance);
        }
        return *callFlag;
    }
    if (*handled) return *callFlag;

    const int32_t v = *subFlag;
    // A submodel may only raise its flag from its entry value, up to 8. Anything else ends the
    // program.
    if (v < *entryFlag || v > 8) {
        zelfprintf(stderr, "Submodel has set discontinuity flag to incorrect value %d\n", v);
        zelfprintf(stderr, "Old value was %d\n", *callFlag);
        zelfprintf(stderr, "Terminating program\n\n");
        ZelExit(1);
    }
    if (v <= 2) return *callFlag;

    if (!d->messagesDisabled) {
        // For time events, the stamp is moved off the current simulation time, using the event
        // time declared for this flag. GetTimeDiscon and GetTimeSmoothDiscon end the program if no
        // event is declared.
        if (v == 6 || v == 8) {
            if (d->inputChanged)
                FlushMessage(ZEL_DISC_MSG_INPUT, "DYNAMIC_INPUT_CHANGE", 0);
            else
                FlushMessage(ZEL_DISC_MSG_SUBMODEL, name, instance);
            // Stamp the message two representable doubles before the event.
            const double T = (v == 6) ? GetTimeDiscon() : GetTimeSmoothDiscon();
            // below is less than T for every finite T, so both nextnum calls step downwards.
            // Because SetSimTime keeps only messages stamped strictly before its time, a later
            // SetSimTime(T) keeps this message.
            const double below = -2.0 * std::fabs(T) - 1.0;
            const double stamp = nextnum(nextnum(T, below), below);
            if (d->messageCount > 0) d->messageTime[d->messageCount - 1] = stamp;
        } else {
            FlushMessage(ZEL_DISC_MSG_SUBMODEL, name, instance);
        }
    }

    int32_t& f = *callFlag;
    // Folds by precedence: 6 and 8 always overwrite, so the later of the two wins. 3 overrides
    // anything but 6 and 8. 5 overrides anything but 3. 4 applies only over 0 to 2 and 7. For
    // example, a caller at 4 with a submodel at 3 gives 3, a caller at 6 stays 6, and a caller at
    // 5 with a submodel at 4 stays 5.
    switch (v) {
    case 3:
        if (f != 6 && f != 8) f = 3;
        break;
    case 4:
        if (f != 3 && f != 5 && f != 6 && f != 8) f = 4;
        break;
    case 5:
        if (f != 3) f = 5;
        break;
    case 6:
        f = 6;
        break;
    case 8:
        f = 8;
        break;
    default:  // 7: accepted, never folded
        break;
    }
    *subFlag = *entryFlag;
    return f;
}

void FlushMessage(int32_t kind, const char* name, int32_t instance) {
    DiscontinuityHandling* d = cur();
    if (!d) return;
    // Name, kind and instance are stored per slot, but the time is stored per chronological
    // position. messageOrder is always a rotation of 0 to 19. When the ring is full, positions
    // shift down, dropping the oldest message. The newest position then gets the next slot after
    // the previous newest, which is exactly the slot the dropped message used. For example, the
    // 21st message goes to slot 0 at position 19.
    if (d->messageCount < ZEL_DISC_MESSAGES) {
        d->messageCount += 1;
    } else {
        const int32_t last = d->messageOrder[ZEL_DISC_MESSAGES - 1];
        for (int i = 1; i < ZEL_DISC_MESSAGES; ++i) {
            d->messageOrder[i - 1] = d->messageOrder[i];
            d->messageTime[i - 1] = d->messageTime[i];
        }
        d->messageOrder[ZEL_DISC_MESSAGES - 1] = (last + 1) % ZEL_DISC_MESSAGES;
    }
    const int32_t pos = d->messageCount - 1;
    const int32_t slot = d->messageOrder[pos];
    copyName(d->messageName[slot], name, ZEL_DISC_NAME_LEN);
    d->messageKind[slot] = kind;
    d->messageInstance[slot] = instance;
    // resdis overwrites this time for time events.
    d->messageTime[pos] = d->simTime;
}

void DisableMessages(void) {
    DiscontinuityHandling* d = cur();
    if (d) d->messagesDisabled = 1;
}

void EnableMessages(void) {
    DiscontinuityHandling* d = cur();
    if (d) d->messagesDisabled = 0;
}

void CorrectMessageCount(void) {
    DiscontinuityHandling* d = cur();
    // Exposes the entry at the next position again, with whatever slot contents and time it last
    // held.
    if (d && !d->messagesDisabled && d->messageCount < ZEL_DISC_MESSAGES) d->messageCount += 1;
}

void GetDiscInfoFromList(int32_t position, char* text, int32_t* kind, char* name, int32_t* instance) {
    DiscontinuityHandling* d = cur();
    if (text) text[0] = '\0';
    // Position is checked against the ring size, not messageCount. Out of range gives kind -1 and
    // an empty text.
    if (!d || position < 0 || position >= ZEL_DISC_MESSAGES) {
        if (kind) *kind = -1;
        return;
    }
    const int32_t slot = d->messageOrder[position];
    const int32_t k = d->messageKind[slot];
    const char* nm = d->messageName[slot];
    const int32_t inst = d->messageInstance[slot];
    switch (k) {
    case ZEL_DISC_MSG_SUBMODEL:
    case ZEL_DISC_MSG_STEPDOWN:
        // Each text ends in "at ", so the caller appends the time, as PrintMessages does. snprintf
        // truncates to the buffer size.
        if (text)
            std::snprintf(text, ZEL_DISC_TEXT_LEN,
                          k == 0 ? "%s instance %d discontinuity at "
                                 : "%s instance %d request for panic step reduction at ",
                          nm, inst);
        if (name) copyName(name, nm, ZEL_DISC_NAME_LEN);
        if (instance) *instance = inst;
        break;
    case ZEL_DISC_MSG_INPUT:
        if (text) std::snprintf(text, ZEL_DISC_TEXT_LEN, "User triggered discontinuity at ");
        if (name) copyName(name, "MODEL_INPUT_CHANGE", ZEL_DISC_NAME_LEN);
        if (instance) *instance = 0;
        break;
    // Leaves name and instance untouched.
    case ZEL_DISC_MSG_UNKNOWN:
        if (text) std::snprintf(text, ZEL_DISC_TEXT_LEN, "Discontinuity in unknown submodel ");
        break;
    default:
        zelfprintf(stderr, "error in discontinuities handling, the disc. type is unknown \n");
        zelfprintf(stderr, "Terminating the program\n\n");
        ZelExit(1);
    }
    if (kind) *kind = k;
}

void PrintLastMessage(FILE* stream) {
    DiscontinuityHandling* d = cur();
    if (!d || d->messageCount <= 0) return;
    char text[ZEL_DISC_TEXT_LEN];
    int32_t kind = 0;
    // Prints no time or newline, so the caller continues the line, as PrintPanicStepReductions
    // does with "at t=".
    GetDiscInfoFromList(d->messageCount - 1, text, &kind, nullptr, nullptr);
    zelfprintf(stream, "%s", text);
}

void PrintPanicStepReductions(double t, double h) {
    PrintLastMessage(stderr);
    zelfprintf(stderr, "at t=%g.\nThe integrator indicates that there is a ", t);
    zelfprintf(stderr, "problem with panic step reductions.\n\n");
    zelfprintf(stderr, "With Quenor submodels, this normally means that ");
    zelfprintf(stderr, "a value (such as a pressure or temperature) has ");
    zelfprintf(stderr, "reached a physically impossible value.\n\n");
    zelfprintf(stderr, "Try the Cautious option and/or a severe reduction ");
    zelfprintf(stderr, "in the maximum step size. Currently the step size ");
    zelfprintf(stderr, "used is %g.\n\n", h);
}

void PrintMessages(int32_t advice) {
    DiscontinuityHandling* d = cur();
    if (!d || d->messageCount <= 0) return;
    // Lists messages oldest first, each with the time stored at its position. advice chooses
    // between the two closing texts.
    zelfprintf(stderr, "The last %d discontinuity messages were:\n\n", d->messageCount);
    for (int32_t i = 0; i < d->messageCount; ++i) {
        char text[ZEL_DISC_TEXT_LEN];
        int32_t kind = 0;
        GetDiscInfoFromList(i, text, &kind, nullptr, nullptr);
        zelfprintf(stderr, "   %s %g s\n", text, d->messageTime[i]);
    }
    if (advice) {
        zelfprintf(stderr, "\n");
        zelfprintf(stderr, "There is probably an error in your model.\n\n");
        zelfprintf(stderr, "IF YOU HAVE JUST ADDED A NEW SUBMODEL,\n");
        zelfprintf(stderr, "CHECK THE DISCONTINUITY HANDLING.\n\n");
        zelfprintf(stderr, "However, you could try the following:\n\n");
        zelfprintf(stderr, "(i)   Restart the run as a continuation run.\n");
        zelfprintf(stderr, "(ii)  Restart the run as a continuation run\n");
        zelfprintf(stderr, "      with a REDUCED tolerance.\n");
        zelfprintf(stderr, "(iii) Repeat the whole run from the beginning\n");
        zelfprintf(stderr, "      with a REDUCED tolerance.\n\n");
    } else {
        zelfprintf(stderr, "\n\nYour system may not have an equilibrium state.\n\n");
    }
}

// ----------------------------------------------------------------- lifecycle

void ClearDiscontinuityHandling(int /*code*/, void* record) {
    // The signature matches the pointer-kind at-end callback. The code argument is ignored.
    auto* d = static_cast<DiscontinuityHandling*>(record);
    if (!d) d = cur();
    if (d) clearRecord(d);
}

DiscontinuityHandling* InitDiscontinuityHandling(ZELSystem* sys) {
    // An existing record is reset and returned without registering a second callback. A new record
    // is registered with the given system, or through the current-system form when sys is NULL.
    // This function does not store the record in sys->discHandling.
    if (sys && sys->discHandling) {
        clearRecord(sys->discHandling);
        return sys->discHandling;
    }
    auto* d = static_cast<DiscontinuityHandling*>(std::calloc(1, sizeof(DiscontinuityHandling)));
    if (!d) MemoryError("InitDiscontinuityHandling");
    clearRecord(d);
    if (sys)
        ZelInstallAtEndPtrEx(sys, &ClearDiscontinuityHandling, d);
    else
        ZelInstallAtEndPtr(&ClearDiscontinuityHandling, d);
    return d;
}

void FreeDiscontinuityHandling(DiscontinuityHandling* dh) { std::free(dh); }

// ---------------------------------------------------------- neighbouring double

double nextnum(double x, double y) {
    // Towards +infinity when y >= x, else towards -infinity; from 0 the
    // smallest subnormal of the direction's sign.  Infinities and NaN come
    // back at once (the largest finite double when leaving an infinity).
    const double dir = (y >= x) ? kInf : -kInf;
    return std::nextafter(x, dir);
}

// -------------------------------------------------------------- discontinuity log

DISCLOG* DISCLOG_Create(void) {
    // Starts inactive, with no arrays and capacity 0.
    auto* log = static_cast<DISCLOG*>(std::calloc(1, sizeof(DISCLOG)));
    if (!log) MemoryError("DISCLOG_Create");
    return log;
}

void DISCLOG_Free(DISCLOG* log) {
    if (!log) return;
    std::free(log->index);
    std::free(log->items);
    std::free(log);
}

void DISCLOG_Init(DISCLOG* log, int32_t n) {
    // Only an active log is sized, so DISCLOG_SetParam(1) must come first. Existing entries are
    // discarded. A non-positive n means 20.
    if (!log || !log->active) return;
    if (n <= 0) n = 20;
    std::free(log->index);
    std::free(log->items);
    log->capacity = n;
    log->count = 0;
    log->index = static_cast<DISCLOG_Item**>(std::calloc(static_cast<size_t>(n), sizeof(DISCLOG_Item*)));
    log->items = static_cast<DISCLOG_Item*>(std::calloc(static_cast<size_t>(n), sizeof(DISCLOG_Item)));
    if (!log->index || !log->items) MemoryError("DISCLOG_Init");
}

int32_t DISCLOG_IsActive(void) {
    ZELSystem* sys = CurrentGlobalSystem;
    return sys && sys->discLog && sys->discLog->active ? 1 : 0;
}

void DISCLOG_SetParam(int32_t mode) {
    // Only 0 and 1 are accepted. Without a log, the mode is ignored.
    if (mode != 0 && mode != 1) {
        zelfprintf(stderr, "Invalid value for discontinuity logging mode in DISCLOG_SetParam\n");
        ZelExit(1);
    }
    ZELSystem* sys = CurrentGlobalSystem;
    if (sys && sys->discLog) sys->discLog->active = mode;
}

DISCLOG* DISCLOG_IncreaseSize(DISCLOG* log) {
    if (!log) return nullptr;
    // Builds a new log with room for 20 more entries. Copying through the index leaves the new
    // items array sorted, with the index pointing into it. The old log is freed, so the caller
    // must replace every stored pointer with the returned one.
    const int32_t cap = log->count + 20;
    DISCLOG* fresh = DISCLOG_Create();
    fresh->capacity = cap;
    fresh->count = log->count;
    fresh->active = log->active;
    fresh->index = static_cast<DISCLOG_Item**>(std::calloc(static_cast<size_t>(cap), sizeof(DISCLOG_Item*)));
    fresh->items = static_cast<DISCLOG_Item*>(std::calloc(static_cast<size_t>(cap), sizeof(DISCLOG_Item)));
    if (!fresh->index || !fresh->items) MemoryError("DISCLOG_IncreaseSize");
    for (int32_t i = 0; i < log->count; ++i) {
        fresh->items[i] = *log->index[i];
        fresh->index[i] = &fresh->items[i];
    }
    DISCLOG_Free(log);
    return fresh;
}

void DISCLOG_Add(int32_t kind, const char* name, int32_t instance) {
    // Only submodel and input-change kinds are logged. Step-down and unknown entries are dropped.
    // This function does not check active itself.
    if (kind != ZEL_DISC_MSG_SUBMODEL && kind != ZEL_DISC_MSG_INPUT) return;
    ZELSystem* sys = CurrentGlobalSystem;
    if (!sys || !sys->discLog) return;
    DISCLOG* log = sys->discLog;
    char key[ZEL_DISCLOG_NAME_LEN + 1];
    copyName(key, name, ZEL_DISCLOG_NAME_LEN);

    // Linear search over the sorted index. A matching name and instance only increments
    // occurrences. Otherwise, the first greater entry gives the insertion point. For example, with
    // ("A",1) and ("B",2) stored, adding ("B",1) inserts at position 1.
    int32_t pos = 0;
    for (; pos < log->count; ++pos) {
        DISCLOG_Item* it = log->index[pos];
        const int c = std::strcmp(it->name, key);
        if (c == 0 && it->instance == instance) {
            it->occurrences += 1;
            return;
        }
        if (c > 0 || (c == 0 && it->instance > instance)) break;
    }
    // Grow one entry early as designed, and in any case before the log is full
    // (a log of capacity 1 would otherwise overflow on its second insert).
    if ((log->count > 0 && log->count + 1 == log->capacity) || log->count >= log->capacity) {
        log = DISCLOG_IncreaseSize(log);
        sys->discLog = log;
    }
    // New items are appended to items. Only the index is kept sorted.
    DISCLOG_Item* item = &log->items[log->count];
    item->kind = kind;
    std::memcpy(item->name, key, sizeof key);
    item->instance = instance;
    item->occurrences = 1;
    for (int32_t i = log->count; i > pos; --i) log->index[i] = log->index[i - 1];
    log->index[pos] = item;
    log->count += 1;
}

void DISCLOG_SaveLastDiscontinuities(void) {
    DiscontinuityHandling* d = cur();
    // Logs the newest ring entry, if any. An input change is logged under the name
    // "MODEL_INPUT_CHANGE".
    if (!DISCLOG_IsActive() || !d || d->messageCount <= 0) return;
    char text[ZEL_DISC_TEXT_LEN];
    char name[ZEL_DISC_NAME_LEN + 1] = "";
    int32_t kind = 0, instance = 0;
    GetDiscInfoFromList(d->messageCount - 1, text, &kind, name, &instance);
    DISCLOG_Add(kind, name, instance);
}

void DISCLOG_Clean(DISCLOG* log) {
    if (!log || !log->active) return;
    // Empties the log but keeps its capacity and arrays.
    if (log->index) std::memset(log->index, 0, sizeof(DISCLOG_Item*) * static_cast<size_t>(log->capacity));
    if (log->items) std::memset(log->items, 0, sizeof(DISCLOG_Item) * static_cast<size_t>(log->capacity));
    log->count = 0;
}

void DISCLOG_Finalize(void) {
    ZELSystem* sys = CurrentGlobalSystem;
    if (!sys || !sys->discLog) return;
    // The pointer is cleared, so DISCLOG_IsActive reports 0 afterwards.
    DISCLOG_Free(sys->discLog);
    sys->discLog = nullptr;
}

}  // extern "C"

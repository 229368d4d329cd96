// Run statistics of a system and the pacing of the heartbeat callbacks.
#include "runtime/runstats.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/results.h"

namespace {

// Default number of function evaluations between heartbeat calls. It is used at creation, on
// clear, and whenever UpFECount finds a period that is zero or negative.
constexpr int32_t kDefaultHeartbeatPeriod = 50000;

// A null sys falls back to CurrentGlobalSystem. The result is null when neither exists, and every
// exported function below checks for that before touching the record.
inline RunStatsStruct* stats(ZELSystem* sys) {
    if (!sys) sys = CurrentGlobalSystem;
    return sys ? sys->runStats : nullptr;
}

// A first Adams entry of -1 marks all Adams counters as not applicable. Totals, GetAdams and
// WriteRunStats then ignore the other eleven entries.
inline bool adamsNotApplicable(const RunStatsStruct* s) { return s->adamsSteps[0] == -1; }

// Returns 0 for a not-applicable record, so the -1 marker never enters a step total.
int64_t adamsTotal(const RunStatsStruct* s) {
    if (adamsNotApplicable(s)) return 0;
    int64_t n = 0;
    for (int64_t v : s->adamsSteps) n += v;
    return n;
}

// Sums all five BDF order counters; no marker is checked for BDF.
int64_t bdfTotal(const RunStatsStruct* s) {
    int64_t n = 0;
    for (int64_t v : s->bdfSteps) n += v;
    return n;
}

}  // namespace

extern "C" {

// calloc zeroes every counter, and only the heartbeat period gets a non-zero start. minStepUsed
// and maxStepUsed stay 0 here. The ±1e30 sentinels that WriteRunStats tests are set only by
// ClearStatsVars.
RunStatsStruct* CreateRunStatsStruct(void) {
    auto* s = static_cast<RunStatsStruct*>(std::calloc(1, sizeof(RunStatsStruct)));
    if (!s) MemoryError("CreateRunStatsStruct");
    s->heartbeatPeriod = kDefaultHeartbeatPeriod;
    return s;
}

void FreeRunStatsStruct(RunStatsStruct* s) { std::free(s); }

// The memset also zeroes the Adams marker entry, so the Adams counters count as applicable until
// something writes -1 there. Min starts at 1e30 and max at -1e30, so the first recorded step
// replaces both.
void ClearStatsVars(ZELSystem* sys) {
    RunStatsStruct* s = stats(sys);
    if (!s) return;
    std::memset(s, 0, sizeof *s);
    s->heartbeatPeriod = kDefaultHeartbeatPeriod;
    s->minStepUsed = 1e30;
    s->maxStepUsed = -1e30;
}

// Hands out addresses inside the record so the integrator can write these counters directly. Each
// output pointer is optional and receives null when no record is found. The addresses stay valid
// only while the record lives.
void SetStatsVars(ZELSystem* sys, int64_t** numDisc, int64_t** adams, int64_t** bdf, double** maxStep,
                  double** minStep) {
    RunStatsStruct* s = stats(sys);
    if (numDisc) *numDisc = s ? &s->numDisc : nullptr;
    if (adams) *adams = s ? s->adamsSteps : nullptr;
    if (bdf) *bdf = s ? s->bdfSteps : nullptr;
    if (maxStep) *maxStep = s ? &s->maxStepUsed : nullptr;
    if (minStep) *minStep = s ? &s->minStepUsed : nullptr;
}

// Counts one evaluation. Whenever numFE is a multiple of heartbeatPeriod, including the very first
// call when numFE is 0, it calls ZelCallAtHeartbeat first.
void UpFECount(ZELSystem* sys) {
    RunStatsStruct* s = stats(sys);
    if (!s) return;
    if (s->heartbeatPeriod <= 0) s->heartbeatPeriod = kDefaultHeartbeatPeriod;
    if (s->numFE % s->heartbeatPeriod == 0) {
        const int seconds = ZelCallAtHeartbeat();
        // A return of 0 restarts the count since the last heartbeat. A return of 1 to 4 seconds
        // leaves both the period and the count unchanged.
        if (seconds == 0) {
            s->fesSinceHeartbeat = 0;
        } else if (seconds >= 5) {
            // Re-tune so that the check comes about once a minute of wall time.
            const double period = std::trunc(static_cast<double>(s->fesSinceHeartbeat) * 60.0 / seconds);
            // Example: 100000 evaluations since the last reset and 10 seconds give a period of
            // 600000. Results below 1 fall back to the default, and results above the int32 range
            // saturate so the cast stays defined.
            if (period < 1)
                s->heartbeatPeriod = kDefaultHeartbeatPeriod;
            else if (period > 2147483647.0)
                s->heartbeatPeriod = 2147483647;
            else
                s->heartbeatPeriod = static_cast<int32_t>(period);
        }
    }
    // Saturates at INT32_MAX so the int32 counter cannot overflow on long runs.
    if (s->fesSinceHeartbeat < 2147483647) s->fesSinceHeartbeat += 1;
    s->numFE += 1;
}

void UpJacCount(ZELSystem* sys) {
    if (RunStatsStruct* s = stats(sys)) s->numJacs += 1;
}

void SetStep(ZELSystem* sys, double h) {
    RunStatsStruct* s = stats(sys);
    if (!s) return;
    s->step = h;
    if (s->largestStep == 0 || h > s->largestStep) s->largestStep = h;
    if (s->smallestStep == 0 || s->smallestStep > h) s->smallestStep = h;
}

int64_t GetNumFE(ZELSystem* sys) {
    RunStatsStruct* s = stats(sys);
    return s ? s->numFE : 0;
}

int64_t GetNumJacs(ZELSystem* sys) {
    RunStatsStruct* s = stats(sys);
    return s ? s->numJacs : 0;
}

int64_t GetNumDisc(ZELSystem* sys) {
    RunStatsStruct* s = stats(sys);
    return s ? s->numDisc : 0;
}

// Successful steps are the Adams total (0 when not applicable) plus the BDF total.
int64_t GetNumSteps(ZELSystem* sys) {
    RunStatsStruct* s = stats(sys);
    return s ? adamsTotal(s) + bdfTotal(s) : 0;
}

// out must hold 12 doubles. All of them are 0 without a record or when the Adams marker is set,
// and a null out does nothing.
void GetAdams(ZELSystem* sys, double* out) {
    RunStatsStruct* s = stats(sys);
    if (!out) return;
    for (int i = 0; i < 12; ++i)
        out[i] = (s && !adamsNotApplicable(s)) ? static_cast<double>(s->adamsSteps[i]) : 0.0;
}

// out must hold 5 doubles, one per BDF order; all are 0 without a record.
void GetBDF(ZELSystem* sys, double* out) {
    RunStatsStruct* s = stats(sys);
    if (!out) return;
    for (int i = 0; i < 5; ++i) out[i] = s ? static_cast<double>(s->bdfSteps[i]) : 0.0;
}

double GetLog10Step(ZELSystem* sys) {
    RunStatsStruct* s = stats(sys);
    return (s && s->step != 0) ? std::log10(s->step) : 0.0;
}

// The positive-only guard makes an unset bound (0) report 0 instead of a log error.
double GetLog10MaxStep(ZELSystem* sys) {
    RunStatsStruct* s = stats(sys);
    return (s && s->largestStep > 0) ? std::log10(s->largestStep) : 0.0;
}

double GetLog10MinStep(ZELSystem* sys) {
    RunStatsStruct* s = stats(sys);
    return (s && s->smallestStep > 0) ? std::log10(s->smallestStep) : 0.0;
}

// Prints to stdout in a fixed order: evaluations, Jacobians, non-zero Adams counts per order with
// their total (omitted when not applicable), non-zero BDF counts and total, combined steps, step
// bounds and discontinuities.
void WriteRunStats(ZELSystem* sys) {
    RunStatsStruct* s = stats(sys);
    if (!s) return;
    zelfprintf(stdout, "\n\n----------------------- Run statistics -----------------------\n");
    zelfprintf(stdout, "\nNumber of function evaluations  %lld\n", static_cast<long long>(s->numFE));
    zelfprintf(stdout, "Number of Jacobian evaluations  %lld\n\n", static_cast<long long>(s->numJacs));
    if (!adamsNotApplicable(s)) {
        for (int i = 0; i < 12; ++i)
            if (s->adamsSteps[i] != 0)
                zelfprintf(stdout, "Number of Adams steps order %d  %lld\n", i + 1,
                           static_cast<long long>(s->adamsSteps[i]));
        zelfprintf(stdout, "Total number of Adams steps is %lld\n\n", static_cast<long long>(adamsTotal(s)));
    }
    for (int i = 0; i < 5; ++i)
        if (s->bdfSteps[i] != 0)
            zelfprintf(stdout, "Number of BDF steps order %d   %lld\n", i + 1, static_cast<long long>(s->bdfSteps[i]));
    zelfprintf(stdout, "Total number of BDF steps is  %lld\n\n", static_cast<long long>(bdfTotal(s)));
    zelfprintf(stdout, "Total number of successful steps   %lld\n",
               static_cast<long long>(adamsTotal(s) + bdfTotal(s)));
    // Either sentinel having moved counts as steps recorded. The same flag gates both the bounds
    // printed here and SummarizeErrors below.
    const bool stepsRecorded = s->maxStepUsed != -1e30 || s->minStepUsed != 1e30;
    if (stepsRecorded) {
        zelfprintf(stdout, "Maximum integration step used      %g\n", s->maxStepUsed);
        zelfprintf(stdout, "Minimum integration step used      %g\n", s->minStepUsed);
    }
    zelfprintf(stdout, "Discontinuities processed          %lld\n", static_cast<long long>(s->numDisc));
    // The performance-analyzer calls run inside the report, before the closing rule line: state
    // count, then discontinuities, then close.
    PerfAnalyzer_SaveStateCount(sys);
    PerfAnalyzer_SaveDiscontinuities(sys);
    PerfAnalyzer_Close(sys);
    if (stepsRecorded) SummarizeErrors(sys);
    zelfprintf(stdout, "\n\n--------------------------------------------------------------\n");
}

}  // extern "C"

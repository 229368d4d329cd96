// Wall-clock pacing of the integration drivers and the process-wide
// coupling flags of step-by-step coupled simulations.
#include "runtime/pacing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/atend.h"
#include "runtime/filenames.h"
#include "runtime/messages.h"
#include "runtime/platform_clock.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "runtime/subrecords.h"

namespace {

CfdDpData* g_cfd = nullptr;      // created on first use, kept for the process
// Both coupling flags are process-wide and set only once: nothing shown clears the master flag,
// and nothing sets rollback back to 1 after SetSkipRollbackInSlave clears it.
int32_t g_hydrDPMaster = 0;
int32_t g_rollbackInSlave = 1;
int32_t g_stateBackupRequest = 0;

// Null when there is no current system or it has no record, and then every pacing function returns
// without doing anything.
inline WallClockSyncHandling* clockRecord() {
    ZELSystem* sys = CurrentGlobalSystem;
    return sys ? sys->wallClock : nullptr;
}

// Only the setters create the record, while the query functions read g_cfd directly and report 0
// or null while it is absent; calloc starts it at model type 0 (unset) with no file name.
CfdDpData* cfdData() {
    if (!g_cfd) {
        g_cfd = static_cast<CfdDpData*>(std::calloc(1, sizeof(CfdDpData)));
        if (!g_cfd) MemoryError("SetCfdDpModelType");
    }
    return g_cfd;
}

// Formats the coupling file name into the record's buffer; -1 (and no name)
// when it does not fit.
int32_t formatCfdName(CfdDpData* d, const char* base, const char* extension) {
    // A null base formats as an empty name.
    if (!base) base = "";
    const int len = extension ? std::snprintf(d->fileName, sizeof d->fileName, "%s.cfd1d.dp.%s", base, extension)
                              : std::snprintf(d->fileName, sizeof d->fileName, "%s.cfd1d.dp", base);
    // snprintf returns the length it would have written, so a value of 512 or more means the name
    // was cut short: a 500-character base with extension "res" needs 500 + 10 + 3 = 513 characters
    // and fails.
    if (len < 0 || len >= ZEL_CFDDP_NAME_LEN) {
        d->fileName[0] = '\0';
        d->currentFileName = nullptr;
        return -1;
    }
    d->currentFileName = d->fileName;
    return 0;
}

}  // namespace

extern "C" {

// ------------------------------------------------------------------ pacing

WallClockSyncHandling* InitWallClockSyncHandling(void) {
    // Being zeroed, the record starts with enabled and mode at 0, so no pacing happens until
    // SignalSimulationNeedSync.
    auto* wc = static_cast<WallClockSyncHandling*>(std::calloc(1, sizeof(WallClockSyncHandling)));
    if (!wc) MemoryError("InitWallClockSyncHandling");
    return wc;
}

void FreeWallClockSyncHandling(WallClockSyncHandling* wc) { std::free(wc); }

// Has the at-end callback's shape; with a null record it clears the current system's record
// instead.
void ClearWallClockSyncHandling(int /*code*/, void* record) {
    auto* wc = static_cast<WallClockSyncHandling*>(record);
    if (!wc) wc = clockRecord();
    if (wc) std::memset(wc, 0, sizeof *wc);
}

void SignalSimulationNeedSync(int32_t mode, double scale) {
    ZELSystem* sys = CurrentGlobalSystem;
    WallClockSyncHandling* wc = clockRecord();
    if (!wc) return;
    // Pacing lasts one run: its record is zeroed at the end of the run of the
    // system that asked for it.
    if (!wc->enabled) ZelInstallAtEndPtrEx(sys, &ClearWallClockSyncHandling, wc);
    wc->scale = scale;
    wc->mode = mode;
    // Setting enabled after the check means repeated signals within one run install the end hook
    // only once.
    wc->enabled = 1;
}

void InitializeWallClock(void) {
    WallClockSyncHandling* wc = clockRecord();
    if (!wc) return;
    wc->now = ZelGetClock().systemTime100ns();
    wc->last = wc->now;
    wc->start = wc->now;
}

double GetTimeSinceStart(void) {
    WallClockSyncHandling* wc = clockRecord();
    if (!wc) return 0.0;
    wc->now = ZelGetClock().systemTime100ns();
    wc->last = wc->now;
    // Converts 100 ns units to seconds, so 25,000,000 units becomes 2.5 s.
    return static_cast<double>(wc->now - wc->start) * 1e-7;
}

void SleepSimulation(double seconds) {
    // Whole milliseconds only, so 0.0019 s sleeps 1 ms and anything under 1 ms, or NaN, does not
    // sleep; huge values are clamped just below 2^63 so the conversion to int64_t stays in range.
    const double ms = std::trunc(seconds * 1000.0);
    if (ms > 0) ZelGetClock().sleepMs(ms < 9.2e18 ? static_cast<int64_t>(ms) : INT64_MAX);
}

void SyncVarStepSolverWithWallClock(double t) {
    WallClockSyncHandling* wc = clockRecord();
    if (!wc || !wc->enabled) return;
    wc->wallSinceStart = GetTimeSinceStart();
    // Outside mode 1 it only records the wall time; scale plays no part here.
    if (wc->mode != 1) return;
    const double finalTime = getfinaltime_();
    // Sleeps until the wall time catches up with the simulated time, capped at the final time: at
    // t = 3 with 2.4 s elapsed it waits 0.6 s.
    const double target = t < finalTime ? t : finalTime;
    wc->wait = target - wc->wallSinceStart;
    if (wc->wait > 0) SleepSimulation(wc->wait);
}

void SyncFixedStepSolverWithWallClock(double* wall, double* wait) {
    WallClockSyncHandling* wc = clockRecord();
    if (!wc || !wc->enabled || !wall || !wait) return;
    *wall = GetTimeSinceStart();
    if (wc->mode != 1) return;
    // Only whole steps count: the fixed-step integrator of the current system
    // reports an inner stage through its attached hook (isintermstep_); with
    // none attached every call is a whole step.
    ZELSystem* sys = GetGlobalSystem();
    const bool inner = sys && sys->solverHooks.isIntermStep && sys->solverHooks.isIntermStep(sys) != 0;
    if (!inner) {
        // Each whole step moves the target by h scaled: with step time 1.0, h 0.1 and scale 2 the
        // target is 2.2 s, so a wall time of 2.0 s waits 0.2 s. On an inner stage the step time
        // stays put and *wait keeps the caller's value.
        const double h = getfixedtimestep_();
        *wait = (wc->fixedStepTime + h) * wc->scale - *wall;
        wc->fixedStepTime += h;
    }
    // A negative wait means the run is behind; it is reported as 0 and nothing is made up.
    if (*wait > 0)
        SleepSimulation(*wait);
    else
        *wait = 0.0;
}

void UpdateVarStepValues(double* wall, double* wait) {
    WallClockSyncHandling* wc = clockRecord();
    if (wall) *wall = GetTimeSinceStart();
    // Reports the last wait of the variable-step sync, with a negative value shown as 0.
    if (wait) *wait = (wc && wc->wait >= 0) ? wc->wait : 0.0;
}

// ---------------------------------------------------------- coupling flags

void SetHydrDPMaster(void) { g_hydrDPMaster = 1; }
int32_t IsHydrDPMaster(void) { return g_hydrDPMaster; }
void SetSkipRollbackInSlave(void) { g_rollbackInSlave = 0; }
int32_t IsRollbackInSlave(void) { return g_rollbackInSlave; }

void SetCfdDpModelType(int32_t type) { cfdData()->modelType = type; }

// Registering slave file ids also marks the model as a slave (type 2).
void RegisterCfdDpSlaveFileIds(int32_t a, int32_t b) {
    CfdDpData* d = cfdData();
    d->modelType = 2;
    d->slaveFileIds[0] = a;
    d->slaveFileIds[1] = b;
}

// These queries never create the record.
int32_t AreCfdDpDataInit(void) { return g_cfd ? 1 : 0; }
int32_t IsCfdDpModelTypeSet(void) { return g_cfd && g_cfd->modelType != 0; }
int32_t IsCfdDpMasterModel(void) { return g_cfd && g_cfd->modelType == 1; }
int32_t IsCfdDpSlaveModel(void) { return g_cfd && g_cfd->modelType == 2; }

void GetCfdDpSlaveFileIds(int32_t* a, int32_t* b) {
    if (a) *a = g_cfd ? g_cfd->slaveFileIds[0] : 0;
    if (b) *b = g_cfd ? g_cfd->slaveFileIds[1] : 0;
}

void notifyDpMasterStoppedBeforeEndTime(double t) {
    if (!g_cfd) return;
    g_cfd->masterStoppedBeforeEnd = 1;
    g_cfd->masterNewFinalTime = t;
}

int32_t hasDpMasterStoppedBeforeEndTime(void) { return g_cfd ? g_cfd->masterStoppedBeforeEnd : 0; }
double getDpMasterNewFinalTime(void) { return g_cfd ? g_cfd->masterNewFinalTime : 0.0; }

// Only a slave whose master stopped early must stop its integration.
int32_t isIntegrationStopRequired(void) {
    return (g_cfd && g_cfd->modelType == 2 && g_cfd->masterStoppedBeforeEnd) ? 1 : 0;
}

// The request stays raised until resetBackupRequest clears it.
void notifyStateBackup(void) { g_stateBackupRequest = 1; }
int32_t isStateBackupRequired(void) { return g_stateBackupRequest; }
void resetBackupRequest(void) { g_stateBackupRequest = 0; }

int32_t SetCfdDpFullFileName(const char* base, const char* extension) {
    if (!g_cfd) return -1;
    return formatCfdName(g_cfd, base, extension);
}

const char* GetCfdDpFullFileName(void) {
    if (!g_cfd) return nullptr;
    // A master without a name builds it on first request from the circuit name, adding the run
    // extension in a batch run; if the name does not fit, the result is null.
    if (g_cfd->modelType == 1 && !g_cfd->currentFileName) {
        ZELSystem* sys = CurrentGlobalSystem;
        const char* circuit = (sys && sys->fileNames) ? sys->fileNames->circuitName : nullptr;
        const char* ext = isbatchrun_() ? sys->fileNames->runExtension : nullptr;
        formatCfdName(g_cfd, circuit, ext);
    }
    return g_cfd->currentFileName;
}

}  // extern "C"

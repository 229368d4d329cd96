// Wall-clock pacing of the integration drivers and the coupling flags of a
// model coupled step by step with another simulation process.
#pragma once

#include <cstdint>

#include "runtime/zelsystem.h"

struct WallClockSyncHandling {
    int64_t now;                       // system time, 100 ns units
    int64_t start;
    int64_t last;
    int32_t mode;                      // 1: sleep to keep pace
    int32_t enabled;
    double scale;                      // wall seconds per simulated second (fixed step)
    double fixedStepTime;
    double wait;
    double wallSinceStart;
};

constexpr int ZEL_CFDDP_NAME_LEN = 512;

struct CfdDpData {
    int32_t modelType;                 // 0 unset, 1 master, 2 slave
    int32_t slaveFileIds[2];
    char fileName[ZEL_CFDDP_NAME_LEN];
    char* currentFileName;
    int32_t masterStoppedBeforeEnd;
    double masterNewFinalTime;
};

extern "C" {
WallClockSyncHandling* InitWallClockSyncHandling(void);
void FreeWallClockSyncHandling(WallClockSyncHandling* wc);
void ClearWallClockSyncHandling(int code, void* record);
void SignalSimulationNeedSync(int32_t mode, double scale);
void InitializeWallClock(void);
double GetTimeSinceStart(void);
void SleepSimulation(double seconds);
void SyncVarStepSolverWithWallClock(double t);
void SyncFixedStepSolverWithWallClock(double* wall, double* wait);
void UpdateVarStepValues(double* wall, double* wait);

void SetHydrDPMaster(void);
int32_t IsHydrDPMaster(void);
void SetSkipRollbackInSlave(void);
int32_t IsRollbackInSlave(void);
void SetCfdDpModelType(int32_t type);
void RegisterCfdDpSlaveFileIds(int32_t a, int32_t b);
int32_t AreCfdDpDataInit(void);
int32_t IsCfdDpModelTypeSet(void);
int32_t IsCfdDpMasterModel(void);
int32_t IsCfdDpSlaveModel(void);
void GetCfdDpSlaveFileIds(int32_t* a, int32_t* b);
void notifyDpMasterStoppedBeforeEndTime(double t);
int32_t hasDpMasterStoppedBeforeEndTime(void);
double getDpMasterNewFinalTime(void);
int32_t isIntegrationStopRequired(void);
void notifyStateBackup(void);
int32_t isStateBackupRequired(void);
void resetBackupRequest(void);
int32_t SetCfdDpFullFileName(const char* base, const char* extension);
const char* GetCfdDpFullFileName(void);
}

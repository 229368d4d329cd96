// Run statistics of one system: evaluation, Jacobian, step and discontinuity
// counts, step sizes, and the pacing of the heartbeat callbacks.
#pragma once

#include <cstdint>

#include "runtime/zelsystem.h"

// Per-system statistics, reached through sys->runStats. CreateRunStatsStruct allocates it
// zero-filled, and ClearStatsVars resets it.
struct RunStatsStruct {
    int64_t numFE;
    int64_t numJacs;
    // Entry i counts Adams steps of order i+1, for orders 1 to 12.
    int64_t adamsSteps[12];            // entry 0 == -1: not applicable
    // Entry i counts BDF steps of order i+1, for orders 1 to 5.
    int64_t bdfSteps[5];
    int64_t numDisc;
    // Evaluations since the last heartbeat that returned 0. It saturates at INT32_MAX and feeds
    // the period retune in UpFECount.
    int32_t fesSinceHeartbeat;
    int32_t heartbeatPeriod;
    // minStepUsed and maxStepUsed are written through SetStatsVars pointers. After clearing, 1e30
    // and -1e30 mean no step recorded.
    double minStepUsed;
    double maxStepUsed;
    double step;
    // largestStep and smallestStep are kept by SetStep, where 0 means unset.
    double largestStep;
    double smallestStep;
};

extern "C" {
RunStatsStruct* CreateRunStatsStruct(void);
void FreeRunStatsStruct(RunStatsStruct* stats);
void ClearStatsVars(ZELSystem* sys);
void SetStatsVars(ZELSystem* sys, int64_t** numDisc, int64_t** adams, int64_t** bdf, double** maxStep,
                  double** minStep);
void UpFECount(ZELSystem* sys);
void UpJacCount(ZELSystem* sys);
void SetStep(ZELSystem* sys, double h);
int64_t GetNumFE(ZELSystem* sys);
int64_t GetNumJacs(ZELSystem* sys);
int64_t GetNumDisc(ZELSystem* sys);
int64_t GetNumSteps(ZELSystem* sys);
void GetAdams(ZELSystem* sys, double* out);
void GetBDF(ZELSystem* sys, double* out);
double GetLog10Step(ZELSystem* sys);
double GetLog10MaxStep(ZELSystem* sys);
double GetLog10MinStep(ZELSystem* sys);
void WriteRunStats(ZELSystem* sys);
}

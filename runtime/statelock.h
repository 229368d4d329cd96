// Locked and disabled explicit states.  A locked state is held fixed by the
// consistent-initialisation search; a disabled state has its derivative
// multiplied by 0 after every model evaluation.
#pragma once

#include <cstdint>

#include "runtime/zelsystem.h"

struct StateStatus {
    int32_t disabledCount;
    int32_t* status;                   // one per explicit state: 1 enabled, 0 disabled
};

extern "C" {
int32_t SetUpLockedStatesFromMemory(ZELSystem* sys, int32_t n, const int32_t* flags);
void SetUpLockedStates(const char* baseName);
int32_t IsStateLocked(int32_t i);
StateStatus* InitializeEnableStatesIfNecessary(void);
void applyStateStatus(double* derivatives, int32_t n);
int32_t getStateStatus_(int32_t i);
int32_t enableState_(double* state, int32_t* flag);
void FreeStateStatus(void);
}

// At-end, heartbeat and on-unload callbacks, kept per system in the data store
// "ZEL_Install_At_End" (key 0).
#pragma once

#include <cstdint>
#include <ctime>
#include "runtime/zelsystem.h"

extern "C" {
using ZelAtEndIntFunc = void (*)(int code, int arg);      // kind 0
using ZelAtEndPtrFunc = void (*)(int code, void* ptr);    // kind 1
using ZelAnyFunc = void (*)(void);                        // stored form of either kind
using ZelUnloadFunc = void (*)(void);
using ZelClockFunc = time_t (*)(void);

struct FuncInfo {
    int32_t kind;        // 0: function(code, intArg); 1: function(code, ptrArg)
    ZelAnyFunc function;
    int32_t intArg;
    void* ptrArg;
};

struct VectorOfFuncInfo {
    int32_t count;
    int32_t capacity;
    FuncInfo* items;
};

struct ZelIntReset { int* address; int value; };
struct ZelDblReset { double* address; double value; };

struct ZelResetIntList { int32_t count, capacity; ZelIntReset* items; };
struct ZelResetDblList { int32_t count, capacity; ZelDblReset* items; };
struct ZelUnloadList { int32_t count, capacity; ZelUnloadFunc* items; };

struct InstallAtEndRecord {
    VectorOfFuncInfo* heartbeat;
    VectorOfFuncInfo* atEnd;
    ZelResetIntList* resetInts;
    ZelResetDblList* resetDbls;
    int32_t heartbeatStarted;
    int64_t lastHeartbeat;        // calendar seconds of the last heartbeat run; 0 = none
    ZelUnloadList* onUnload;
};

// Registration (a NULL function registers nothing but creates the record and vector).
int ZelInstallAtEnd(ZelAtEndIntFunc f, int arg);
int ZelInstallAtEndPtr(ZelAtEndPtrFunc f, void* ptr);
int ZelInstallAtEndEx(ZELSystem* sys, ZelAtEndIntFunc f, int arg);
int ZelInstallAtEndPtrEx(ZELSystem* sys, ZelAtEndPtrFunc f, void* ptr);
int ZelInstallAtEndIntOrPtr(ZELSystem* sys, int kind, ZelAnyFunc f, int arg, void* ptr);
void ZelResetIntAtEnd(int* address, int value);
void ZelResetDblAtEnd(double* address, double value);
int ZelInstallAtHeartbeat(ZelAtEndIntFunc f, int arg);
void ZelInstallOnModelUnload(ZelUnloadFunc f);

// Running.
int ZelCallAtEnd(int code);
int ZelCallAtHeartbeat(void);
void resetLastHeartBeat(void);
void ZelSignalModelUnload(void);

// The calendar clock read by the heartbeat (NULL restores time()); for tests
// and hosts that pace the heartbeat themselves.
void ZelSetHeartbeatClock(ZelClockFunc clock);

// The record of a system (NULL when none was created yet).
InstallAtEndRecord* ZelGetAtEndRecord(ZELSystem* sys);

// Vector primitives.
VectorOfFuncInfo* VectorOfFuncInfo_new(void);
FuncInfo* VectorOfFuncInfo_push_back(VectorOfFuncInfo* v, int kind, ZelAnyFunc f, int arg, void* ptr);
int VectorOfFuncInfo_size(const VectorOfFuncInfo* v);
void VectorOfFuncInfo_at(FuncInfo* dest, const VectorOfFuncInfo* v, int i);
void VectorOfFuncInfo_delete(VectorOfFuncInfo* v);
}

extern "C" {
// Releases a system's record without running anything (system deletion).
void ZelFreeAtEndRecord(ZELSystem* sys);
}

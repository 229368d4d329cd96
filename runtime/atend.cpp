// At-end, heartbeat and on-unload callbacks.  Every registration lives in the
// record kept in the data store "ZEL_Install_At_End" (key 0) of a system.
#include "runtime/atend.h"

#include <cstdlib>

#include "runtime/messages.h"
#include "runtime/propslots.h"

namespace {
constexpr const char* kStoreName = "ZEL_Install_At_End";
constexpr int kGrowth = 50;        // vectors and lists grow by 50 entries
constexpr int64_t kHeartbeatPeriod = 600;

ZelClockFunc g_clock = nullptr;

int64_t NowSeconds() { return static_cast<int64_t>(g_clock ? g_clock() : std::time(nullptr)); }

// Grows items (count/capacity pair) by kGrowth when full; allocation failure is fatal.
template <class List, class Item>
void Grow(List* list, Item*& items, const char* tag) {
    if (list->count < list->capacity) return;
    int cap = list->capacity + kGrowth;
    auto* p = static_cast<Item*>(std::realloc(items, sizeof(Item) * static_cast<size_t>(cap)));
    if (!p) MemoryError(tag);
    items = p;
    list->capacity = cap;
}

template <class T> T* NewZeroed(const char* tag) {
    auto* p = static_cast<T*>(std::calloc(1, sizeof(T)));
    if (!p) MemoryError(tag);
    return p;
}

// The record of a system, created zeroed on the first registration.
InstallAtEndRecord* GetOrCreateRecord(ZELSystem* sys) {
    if (!sys) return nullptr;
    auto* rec = static_cast<InstallAtEndRecord*>(ZelGetDataStore(sys, kStoreName, 0));
    if (!rec) {
        rec = NewZeroed<InstallAtEndRecord>("ZelInstallAtEnd");
        ZelNewDataStore(sys, kStoreName, 0, rec);
    }
    return rec;
}

template <class L> void FreeList(L*& list) {
    if (!list) return;
    std::free(list->items);
    std::free(list);
    list = nullptr;
}

// Registers one value to put back at the end, in the list made on first use.
template <class L, class R> void AddReset(L*& list, R reset, const char* tag) {
    if (!list) list = NewZeroed<L>(tag);
    Grow(list, list->items, tag);
    list->items[list->count++] = reset;
}

// Puts the registered values back, newest first, and releases the list.
template <class L> void RestoreAndFree(L*& list) {
    if (!list) return;
    for (int i = list->count - 1; i >= 0; --i) *list->items[i].address = list->items[i].value;
    FreeList(list);
}

void Call(const FuncInfo& f, int code) {
    switch (f.kind) {
    case 0: reinterpret_cast<ZelAtEndIntFunc>(f.function)(code, f.intArg); break;
    case 1: reinterpret_cast<ZelAtEndPtrFunc>(f.function)(code, f.ptrArg); break;
    default:
        zelfprintf(stderr, "Internal error in ZelcallAtEnd, unknown signature, function ignored.");
        break;
    }
}
}  // namespace

extern "C" {
VectorOfFuncInfo* VectorOfFuncInfo_new(void) { return NewZeroed<VectorOfFuncInfo>("VectorOfFuncInfo_new"); }

FuncInfo* VectorOfFuncInfo_push_back(VectorOfFuncInfo* v, int kind, ZelAnyFunc f, int arg, void* ptr) {
    if (!v) return nullptr;
    Grow(v, v->items, "VectorOfFuncInfo_push_back");
    FuncInfo* item = &v->items[v->count++];
    item->kind = kind;
    item->function = f;
    item->intArg = arg;
    item->ptrArg = ptr;
    return item;
}

int VectorOfFuncInfo_size(const VectorOfFuncInfo* v) { return v ? v->count : 0; }

void VectorOfFuncInfo_at(FuncInfo* dest, const VectorOfFuncInfo* v, int i) {
    if (dest && v && i >= 0 && i < v->count) *dest = v->items[i];
}

void VectorOfFuncInfo_delete(VectorOfFuncInfo* v) {
    if (!v) return;
    std::free(v->items);
    std::free(v);
}

InstallAtEndRecord* ZelGetAtEndRecord(ZELSystem* sys) {
    return sys ? static_cast<InstallAtEndRecord*>(ZelGetDataStore(sys, kStoreName, 0)) : nullptr;
}

int ZelInstallAtEndIntOrPtr(ZELSystem* sys, int kind, ZelAnyFunc f, int arg, void* ptr) {
    InstallAtEndRecord* rec = GetOrCreateRecord(sys);
    if (!rec) return 0;
    if (!rec->atEnd) rec->atEnd = VectorOfFuncInfo_new();
    if (f) VectorOfFuncInfo_push_back(rec->atEnd, kind, f, arg, ptr);
    return 0;
}

int ZelInstallAtEndEx(ZELSystem* sys, ZelAtEndIntFunc f, int arg) {
    return ZelInstallAtEndIntOrPtr(sys, 0, reinterpret_cast<ZelAnyFunc>(f), arg, nullptr);
}
int ZelInstallAtEndPtrEx(ZELSystem* sys, ZelAtEndPtrFunc f, void* ptr) {
    return ZelInstallAtEndIntOrPtr(sys, 1, reinterpret_cast<ZelAnyFunc>(f), 0, ptr);
}
int ZelInstallAtEnd(ZelAtEndIntFunc f, int arg) { return ZelInstallAtEndEx(CurrentGlobalSystem, f, arg); }
int ZelInstallAtEndPtr(ZelAtEndPtrFunc f, void* ptr) { return ZelInstallAtEndPtrEx(CurrentGlobalSystem, f, ptr); }

void ZelResetIntAtEnd(int* address, int value) {
    if (InstallAtEndRecord* rec = GetOrCreateRecord(CurrentGlobalSystem))
        AddReset(rec->resetInts, ZelIntReset{address, value}, "ZelResetIntAtEnd");
}

void ZelResetDblAtEnd(double* address, double value) {
    if (InstallAtEndRecord* rec = GetOrCreateRecord(CurrentGlobalSystem))
        AddReset(rec->resetDbls, ZelDblReset{address, value}, "ZelResetDblAtEnd");
}

int ZelInstallAtHeartbeat(ZelAtEndIntFunc f, int arg) {
    InstallAtEndRecord* rec = GetOrCreateRecord(CurrentGlobalSystem);
    if (!rec) return 0;
    if (!rec->heartbeat) rec->heartbeat = VectorOfFuncInfo_new();
    if (f) VectorOfFuncInfo_push_back(rec->heartbeat, 0, reinterpret_cast<ZelAnyFunc>(f), arg, nullptr);
    return 0;
}

void ZelInstallOnModelUnload(ZelUnloadFunc f) {
    InstallAtEndRecord* rec = GetOrCreateRecord(CurrentGlobalSystem);
    if (!rec) return;
    if (!rec->onUnload) rec->onUnload = NewZeroed<ZelUnloadList>("ZelInstallOnModelUnload");
    if (!f) return;
    Grow(rec->onUnload, rec->onUnload->items, "ZelInstallOnModelUnload");
    rec->onUnload->items[rec->onUnload->count++] = f;
}

// Runs a record's at-end callbacks and resets, newest first.
static void RunAtEndRecord(InstallAtEndRecord* rec, int code) {
    if (!rec) return;
    if (rec->atEnd) {
        // Each item leaves the vector before it runs: callbacks registered
        // meanwhile land past the items still to run and are released unrun
        // with the vector, and a callback that ends in a fatal stop leaves
        // only the items not run yet for the next call.  Items are re-read by
        // index because a registration may move the array.
        VectorOfFuncInfo* v = rec->atEnd;
        int n = v->count;
        for (int i = n - 1; i >= 0 && rec->atEnd == v; --i) {
            FuncInfo f = v->items[i];
            v->count = i;
            Call(f, code);
        }
        if (rec->atEnd == v) {   // unless a callback already ran and released it
            VectorOfFuncInfo_delete(v);
            rec->atEnd = nullptr;
        }
    }
    RestoreAndFree(rec->resetInts);
    RestoreAndFree(rec->resetDbls);
}

int ZelCallAtEnd(int code) {
    ZELSystem* sys = CurrentGlobalSystem;
    RunAtEndRecord(ZelGetAtEndRecord(sys), code);
    // The process-wide stores follow the callbacks: the system's own entries
    // go, and everything when it is the last live system.
    if (sys) ZelSharedStoresEndOfRun(sys);
    return 0;
}

void resetLastHeartBeat(void) {
    InstallAtEndRecord* rec = ZelGetAtEndRecord(CurrentGlobalSystem);
    if (!rec) return;
    VectorOfFuncInfo_delete(rec->heartbeat);
    rec->heartbeat = nullptr;
    rec->heartbeatStarted = 0;
    rec->lastHeartbeat = 0;
}

static void ResetLastHeartBeatAtEnd(int, int) { resetLastHeartBeat(); }

int ZelCallAtHeartbeat(void) {
    InstallAtEndRecord* rec = ZelGetAtEndRecord(CurrentGlobalSystem);
    if (!rec) return 0;
    int64_t now = NowSeconds();
    if (!rec->heartbeatStarted) {
        rec->heartbeatStarted = 1;
        ZelInstallAtEnd(&ResetLastHeartBeatAtEnd, 0);
    }
    if (rec->lastHeartbeat != 0 && now - rec->lastHeartbeat <= kHeartbeatPeriod)
        return static_cast<int>(now - rec->lastHeartbeat);
    if (rec->heartbeat) {
        for (int i = 0; i < rec->heartbeat->count; ++i) {
            FuncInfo f = rec->heartbeat->items[i];
            reinterpret_cast<ZelAtEndIntFunc>(f.function)(0, f.intArg);
        }
        rec->lastHeartbeat = now;
    }
    return 0;
}

void ZelSetHeartbeatClock(ZelClockFunc clock) { g_clock = clock; }

// Releases a record and whatever it still holds, without running anything.
static void FreeRecord(InstallAtEndRecord* rec) {
    if (!rec) return;
    VectorOfFuncInfo_delete(rec->heartbeat);
    VectorOfFuncInfo_delete(rec->atEnd);
    FreeList(rec->resetInts);
    FreeList(rec->resetDbls);
    FreeList(rec->onUnload);
    std::free(rec);
}

void ZelSignalModelUnload(void) {
    ZELSystem* sys = CurrentGlobalSystem;
    InstallAtEndRecord* rec = ZelGetAtEndRecord(sys);
    if (!rec) return;
    if (rec->onUnload) {
        for (int i = 0; i < rec->onUnload->count; ++i) rec->onUnload->items[i]();
    }
    // The data store is emptied first so that nothing reaches the record while
    // it is released; the node itself stays.
    ZelSetDataStore(sys, kStoreName, 0, nullptr);
    FreeRecord(rec);
}

void ZelFreeAtEndRecord(ZELSystem* sys) {
    InstallAtEndRecord* rec = ZelGetAtEndRecord(sys);
    if (!rec) return;
    ZelSetDataStore(sys, kStoreName, 0, nullptr);
    FreeRecord(rec);
}
}

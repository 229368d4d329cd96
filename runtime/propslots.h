// Named property slots of the system record and its keyed data stores.
#pragma once

#include <cstdint>
#include "runtime/zelsystem.h"

// One entry of a system's data-store list: (name, key) -> pointer.  The name
// is the node's own copy; the data is not owned by the node.
struct DataStore {
    DataStore* next;
    char* name;
    int32_t key;
    void* data;
};

// Number of entries of the property-slot array (slot 0 holds the capacity cell).
constexpr int ZEL_PROPERTY_SLOTS = 100;

extern "C" {
// The fixed table of slot names: entry 0 is never compared, entries 1..56 are
// the slot names, entry 57 is the NULL end mark.
extern const char* const propertylist[58];

// Slot number (1..56) of a library's name; an unknown name is fatal (status 1).
int ZelGetPropertyIndex(const char* name);

DataStore* ZelFindDataStore(ZELSystem* sys, const char* name, int key);
void* ZelGetDataStore(ZELSystem* sys, const char* name, int key);
int ZelSetDataStore(ZELSystem* sys, const char* name, int key, void* data);
DataStore* ZelNewDataStore(ZELSystem* sys, const char* name, int key, void* data);

// Releases every node of the system's list with its name copy (not the data).
void ZelFreeDataStores(ZELSystem* sys);
}

// Property slots and data stores of the system record.
#include "runtime/propslots.h"

#include <cstdlib>
#include <cstring>

#include "runtime/messages.h"

extern "C" {
// The slot of a name is its position.  Slots that no library of this unit
// uses keep placeholder names so that the used names stay at their numbers.
const char* const propertylist[58] = {
    "Zero position is not used",
    "ZEL_STATE_STATUS",          // 1
    "ZEL_RESERVED_02", "ZEL_RESERVED_03", "ZEL_RESERVED_04", "ZEL_RESERVED_05",
    "ZEL_RESERVED_06", "ZEL_RESERVED_07", "ZEL_RESERVED_08",
    "THH_Fluid",                 // 9
    "THH_RB_Props",              // 10
    "THH_Nodes",                 // 11
    "ZEL_RESERVED_12", "ZEL_RESERVED_13", "ZEL_RESERVED_14", "ZEL_RESERVED_15",
    "PN_Gas_Props",              // 16
    "ZEL_RESERVED_17", "ZEL_RESERVED_18", "ZEL_RESERVED_19", "ZEL_RESERVED_20",
    "ZEL_RESERVED_21", "ZEL_RESERVED_22", "ZEL_RESERVED_23",
    "TH_Material",               // 24
    "TH_Air",                    // 25
    "ZEL_RESERVED_26", "ZEL_RESERVED_27", "ZEL_RESERVED_28", "ZEL_RESERVED_29",
    "ACTIVITY",                  // 30
    "BINARYTREE",                // 31
    "INITIAL_STATE_REGISTER",    // 32
    "ZEL_RESERVED_33", "ZEL_RESERVED_34", "ZEL_RESERVED_35", "ZEL_RESERVED_36",
    "ZEL_RESERVED_37", "ZEL_RESERVED_38", "ZEL_RESERVED_39",
    "TPF_system",                // 40
    "ZEL_RESERVED_41", "ZEL_RESERVED_42", "ZEL_RESERVED_43", "ZEL_RESERVED_44",
    "ZEL_RESERVED_45", "ZEL_RESERVED_46", "ZEL_RESERVED_47", "ZEL_RESERVED_48",
    "ZEL_RESERVED_49", "ZEL_RESERVED_50", "ZEL_RESERVED_51", "ZEL_RESERVED_52",
    "ZEL_RESERVED_53", "ZEL_RESERVED_54", "ZEL_RESERVED_55", "ZEL_RESERVED_56",
    nullptr,
};

// Searches linearly from slot 1 up to the nullptr end mark, so placeholder names match like any
// other. A null or unknown name prints a message naming it and calls ZelExit(1).
int ZelGetPropertyIndex(const char* name) {
    if (name) {
        for (int i = 1; propertylist[i]; ++i)
            if (std::strcmp(propertylist[i], name) == 0) return i;
    }
    zelfprintf(stderr,
               "ZelGetPropertyIndex: Asked for an unknown property (%s)- probably mismatch in library versions\n",
               name ? name : "(null)");
    ZelExit(1);
}

// A node matches only when both its key and its name are equal, so one name under two keys is two
// distinct stores. A null sys or name gives nullptr.
DataStore* ZelFindDataStore(ZELSystem* sys, const char* name, int key) {
    if (!sys || !name) return nullptr;
    for (DataStore* d = sys->dataStores; d; d = d->next)
        if (d->key == key && std::strcmp(d->name, name) == 0) return d;
    return nullptr;
}

// A null result covers two cases: no such store, or a store whose data pointer is null.
void* ZelGetDataStore(ZELSystem* sys, const char* name, int key) {
    DataStore* d = ZelFindDataStore(sys, name, key);
    return d ? d->data : nullptr;
}

// Returns 1 when no store (name, key) exists and never creates one, unlike ZelNewDataStore.
// Returns 0 after replacing the pointer.
int ZelSetDataStore(ZELSystem* sys, const char* name, int key, void* data) {
    DataStore* d = ZelFindDataStore(sys, name, key);
    if (!d) return 1;
    d->data = data;
    return 0;
}

// An existing (name, key) is reused with its data replaced, so the list never holds two nodes with
// the same name and key.
DataStore* ZelNewDataStore(ZELSystem* sys, const char* name, int key, void* data) {
    if (!sys || !name) return nullptr;
    if (DataStore* d = ZelFindDataStore(sys, name, key)) {
        d->data = data;
        return d;
    }
    // calloc zeroes the node. The name is copied with strdup, so the caller's string need not
    // outlive the store.
    auto* d = static_cast<DataStore*>(std::calloc(1, sizeof(DataStore)));
    char* copy = strdup(name);
    // If either allocation fails, both are freed (freeing null does nothing) before MemoryError
    // reports the failure.
    if (!d || !copy) {
        std::free(d);
        std::free(copy);
        MemoryError("ZelNewDataStore");
    }
    d->name = copy;
    d->key = key;
    d->data = data;
    // New nodes go at the head, so the list runs newest first.
    d->next = sys->dataStores;
    sys->dataStores = d;
    return d;
}

// Frees each node and its name copy but not its data. The head is cleared so later lookups find
// nothing.
void ZelFreeDataStores(ZELSystem* sys) {
    if (!sys) return;
    DataStore* d = sys->dataStores;
    while (d) {
        DataStore* next = d->next;
        std::free(d->name);
        std::free(d);
        d = next;
    }
    sys->dataStores = nullptr;
}
}

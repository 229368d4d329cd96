// Root record of the two-phase library: creation in the current system's
// slot "TPF_system", property sets, accessors and release.
#include "twophase/tpf_system.h"

#include <cstdlib>
#include <cstring>

#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/propslots.h"
#include "runtime/zelsystem.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_sigma.h"
#include "twophase/tpf_transport_ecs.h"

namespace {

// Slot number of "TPF_system" in the runtime's fixed table (a constant of the
// table, looked up once).
int slotIndex() {
    // The static local calls `ZelGetPropertyIndex` only on the first use; every later call returns
    // the stored index.
    static const int index = ZelGetPropertyIndex("TPF_system");
    return index;
}

// Stops the run with code 1 when there is no current system or it has no slot table, so callers
// never receive null.
ZELSystem* currentSystem() {
    ZELSystem* sys = CurrentGlobalSystem;
    if (!sys || !sys->propertySlots) {
        zelfprintf(stderr, "\nThe two-phase library needs a current system.\n");
        ZelExit(1);
    }
    return sys;
}

// How a cache family is released: `hook` (if any) is called on each filled
// slot, or on every slot when `hookOnEmpty`; the slot's record is then freed
// unless the hook frees it itself.  A unit that fills a family puts its
// release operation here.
struct FamilyRelease {
    // The hook receives the slot's pointer, which is null when `hookOnEmpty` calls it on an empty
    // slot.
    void (*hook)(void*);
    bool hookOnEmpty;
    // When true, `releaseFamily` skips its own std::free because the hook has already released the
    // record.
    bool hookFrees;
};

// `free_sigmaData_instance` returns at once for null and for compiled-in records, which is why the
// sigma family can hook on empty slots and hold static records in its cache.
void releaseSigma(void* record) { free_sigmaData_instance(static_cast<TPF_SIGMA_DATA*>(record)); }
void releaseEcs(void* record) { tpf_free_TPF_TRNSP_ECS_DATA_instance(static_cast<TPF_TRNSP_ECS_DATA*>(record)); }

// Indexed by TpfCacheFamily, so the entries must stay in enum order; a family whose hook releases
// nested data needs its own entry here.
constexpr FamilyRelease kRelease[TPF_CACHE_FAMILIES] = {
    {nullptr, false, false},       // cp0: plain release
    {nullptr, false, false},       // Peng-Robinson data
    {nullptr, false, false},       // MBWR data
    {nullptr, false, false},       // Helmholtz coefficient sets
    {nullptr, false, false},       // base change
    {nullptr, false, false},       // departure functions: plain release
    {&tpf_release_mu_comp_slot, false, false},  // composite viscosity
    {&releaseEcs, false, true},    // extended corresponding states
    {&releaseSigma, true, true},   // surface tension
    {&tpf_release_lambda_slot, false, false},  // thermal conductivity
    {nullptr, false, false},       // critical enhancement
};

// Walks the family's slots from its first cache slot. Example: the sigma family starts at
// 81+23+24+69+1+23+30+31 = 282 and covers 63 slots, 282 to 344. Every slot is set to null
// afterwards, so a second call finds nothing to free.
void releaseFamily(TPF_SYSTEM* root, TpfCacheFamily f) {
    const FamilyRelease& r = kRelease[f];
    void** slot = root->cache + TpfCacheFirst(f);
    for (int i = 0; i < tpfCacheFamilySize[f]; ++i) {
        if (slot[i] || r.hookOnEmpty) {
            if (r.hook) r.hook(slot[i]);
            if (!r.hookFrees) std::free(slot[i]);
        }
        slot[i] = nullptr;
    }
}

// First earlier set (1 .. n-1) with the fluid index, or 0.
int earlierSetWithIndex(const TPF_SYSTEM* root, int n, int fluidIndex) {
    // Starts at 1 because element 0 of the sets is unused, and returns the lowest matching number;
    // 0 means no earlier set has the index.
    for (int i = 1; i < n; ++i)
        if (root->circuit_props[i].fluid_index == fluidIndex) return i;
    return 0;
}

}  // namespace

void tpf_undefined_fluid_index(int number) {
    zelfprintf(stderr, "\nTwo-phase fluid index %d is not defined.", number);
    ZelExit(1);
}

// On a system's first request, it allocates a zeroed root, sets the -1 and 1 starting values,
// stores the root in the system's slot and registers the at-end release. The root then lives until
// that system ends, and later calls return the same root. An allocation failure goes to
// MemoryError.
extern "C" TPF_SYSTEM* tpf_get_system_(void) {
    ZELSystem* sys = currentSystem();
    const int slot = slotIndex();
    if (sys->propertySlots[slot]) return static_cast<TPF_SYSTEM*>(sys->propertySlots[slot]);
    auto* root = static_cast<TPF_SYSTEM*>(std::calloc(1, sizeof(TPF_SYSTEM)));
    if (!root) MemoryError("InitGlobalTPF_SYSTEM");
    root->discontinuity_lock = -1;
    // With `circuit_props` still null, a count of 1 makes the first created set number 1, leaving
    // element 0 as the unused element.
    root->n_circuit_props = 1;
    root->current_volume = -1;
    root->owner = sys;
    sys->propertySlots[slot] = root;
    ZelInstallAtEndPtrEx(sys, &Free_TPF_SYSTEM_instance, root);
    return root;
}

// The release order is volumes and sets, then the transport and cp0 families, then every medium
// (reset, then freed), and the equation-of-state families only after the media. A change to this
// order must keep the media released before those families.
extern "C" void Free_TPF_SYSTEM_instance(int, void* ptr) {
    auto* root = static_cast<TPF_SYSTEM*>(ptr);
    if (!root) return;
    root->current_volume = -1;
    std::free(root->volumes);
    root->volumes = nullptr;
    root->n_volumes = 0;
    std::free(root->circuit_props);
    root->circuit_props = nullptr;
    releaseFamily(root, TPF_CACHE_CP0);
    releaseFamily(root, TPF_CACHE_MU_COMP);
    releaseFamily(root, TPF_CACHE_TRANSPORT_ECS);
    releaseFamily(root, TPF_CACHE_SIGMA);
    releaseFamily(root, TPF_CACHE_LAMBDA);
    releaseFamily(root, TPF_CACHE_LAMBDA_CRIT);
    for (int i = 0; i < root->n_media; ++i) {
        tpf_reset_TPF_MEDIA_instance(root->media[i]);
        std::free(root->media[i]);
    }
    std::free(root->media);
    root->media = nullptr;
    root->n_media = 0;
    releaseFamily(root, TPF_CACHE_PENG_ROBINSON);
    releaseFamily(root, TPF_CACHE_MBWR);
    releaseFamily(root, TPF_CACHE_HELMHOLTZ);
    releaseFamily(root, TPF_CACHE_BASE_CHANGE);
    releaseFamily(root, TPF_CACHE_DEPARTURE);
    // Empty the owner's slot so that the next request there builds a fresh root.
    ZELSystem* owner = root->owner;
    // The slot is emptied only if it still holds this root, so a different root already in the
    // slot stays in place.
    if (owner && owner->propertySlots && owner->propertySlots[slotIndex()] == root)
        owner->propertySlots[slotIndex()] = nullptr;
    std::free(root);
}

extern "C" TPF_MEDIA* tpf_get_TPF_MEDIA_instance(TPF_SYSTEM* root, int number) {
    // Medium numbers are 1-based, so with no media every number stops the run.
    if (!root || number < 1 || number > root->n_media) tpf_undefined_fluid_index(number);
    return root->media[number - 1];
}

// A refused medium keeps no state slot (its initialisation clears them all).
extern "C" TPF_MEDIA* tpf_get_initialised_medium(int number) {
    TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), number);
    // A null `p` marks a medium whose initialisation was refused.
    if (!m->p) {
        zelfprintf(stderr, "\nTwo-phase fluid %d is not initialised.", number);
        ZelExit(1);
    }
    return m;
}

extern "C" TPF_CIRCUIT_PROPS* tpf_get_TPF_CIRCUIT_PROPS_instance(TPF_SYSTEM* root, int number) {
    // Sets are addressed by their number directly (element 0 unused). A fresh root has a count of
    // 1 but no array, and it stops here.
    if (!root || !root->circuit_props || number < 1 || number > root->n_circuit_props)
        tpf_undefined_fluid_index(number);
    return &root->circuit_props[number];
}

extern "C" int tpf_get_current_com_(void) { return tpf_get_system_()->current_volume; }

extern "C" TPF_CIRCUIT_PROPS* tpf_get_first_circuit_(void) { return tpf_get_system_()->circuit_props; }

extern "C" STRUCT_VOL* tpf_get_first_cnum_(void) { return tpf_get_system_()->volumes; }

TPF_CIRCUIT_PROPS* tpf_create_circuit_props_into_system(TPF_SYSTEM* root, int* number) {
    // On the first call the array is null and n stays 1, so two elements (0 and 1) are allocated.
    // Each later call grows the array by one element, for example n = 2 with three elements. The
    // array may move, which invalidates addresses returned earlier.
    const int n = root->circuit_props ? root->n_circuit_props + 1 : root->n_circuit_props;
    auto* grown = static_cast<TPF_CIRCUIT_PROPS*>(
        std::realloc(root->circuit_props, sizeof(TPF_CIRCUIT_PROPS) * static_cast<size_t>(n + 1)));
    if (!grown) MemoryError("tpfzel_props_init_3_");
    // Zeroes element 0 only when the array is first created; the new element n is cleared by the
    // memset below.
    if (!root->circuit_props) std::memset(grown, 0, sizeof(TPF_CIRCUIT_PROPS) * static_cast<size_t>(n));
    root->circuit_props = grown;
    root->n_circuit_props = n;
    std::memset(&grown[n], 0, sizeof(TPF_CIRCUIT_PROPS));
    *number = n;
    return &grown[n];
}

int tpf_append_media_into_system(TPF_SYSTEM* root, TPF_MEDIA* media) {
    // The media pointer array grows by one, and the returned number is the new count, which is the
    // 1-based number of the appended medium.
    auto* grown = static_cast<TPF_MEDIA**>(
        std::realloc(root->media, sizeof(TPF_MEDIA*) * static_cast<size_t>(root->n_media + 1)));
    if (!grown) MemoryError("xxx");
    root->media = grown;
    root->media[root->n_media++] = media;
    return root->n_media;
}

extern "C" int tpf_load_init_(int*, int* fluidIndex, double* ref1, double* ref2, int* option) {
    TPF_SYSTEM* root = tpf_get_system_();
    int n = 0;
    TPF_CIRCUIT_PROPS* set = tpf_create_circuit_props_into_system(root, &n);
    set->ref_value_1 = *ref1;
    set->ref_value_2 = *ref2;
    set->fluid_index = *fluidIndex;
    // `init_option` is stored one below the passed option, so option 1 gives 0.
    set->init_option = *option - 1;
    set->validity_code = 1;
    // On a duplicate the set stays created and counted, and the caller only gets -1. Example: set
    // 1 has fluid index 5 and a new set with 5 becomes set 2, finds set 1 and returns -1.
    if (n >= 2 && earlierSetWithIndex(root, n, set->fluid_index)) {
        zelfprintf(stderr, "\nIndex of fluid already used by another fluid ");
        zelfprintf(stderr, "\nproperty definition submodel ");
        return -1;
    }
    return n;
}

extern "C" int tpf_load_init2_(int*, int* set, double* ref1, double* ref2, int* option, int* option2,
                               int* indexMode) {
    return tpf_load_init3_(set, ref1, ref2, option, option2, indexMode);
}

extern "C" int tpf_load_init3_(int* setNumber, double* ref1, double* ref2, int* option, int* option2,
                               int* indexMode) {
    TPF_SYSTEM* root = tpf_get_system_();
    const int n = *setNumber;
    TPF_CIRCUIT_PROPS* set = tpf_get_TPF_CIRCUIT_PROPS_instance(root, n);
    int index = set->fluid_index;
    // Index mode 0 or 2 keeps the index, mode 1 adds 100 (7 becomes 107), and any other mode
    // replaces it with -100.
    if (*indexMode == 1) index += 100;
    else if (*indexMode != 0 && *indexMode != 2) index = -100;
    set->unused0 = 0;
    set->init_option = *option - 1;
    set->option2 = *option2;
    set->fluid_index = index;
    set->ref_value_1 = *ref1;
    set->ref_value_2 = *ref2;
    set->validity_code = 1;
    set->unused1 = 0;
    set->init_density_den = 0.0;
    // The set's own fields are overwritten before the duplicate check, so a set reported as a
    // duplicate (return 2) keeps the new values. `init_density_num` is left as it was.
    if (n >= 2) {
        if (const int k = earlierSetWithIndex(root, n, index)) {
            zelfprintf(stderr, "\nIndex of fluid %d already used by another fluid (TPF_FP01 instance %d)", index,
                       root->circuit_props[k].instance);
            zelfprintf(stderr, "\nproperty definition submodel !");
            return 2;
        }
    }
    return 0;
}

extern "C" void tpf_init_data2_(int* setNumber, double* initDensity, double* initPressure, double* ref2,
                                int* initOption) {
    // Reads back four fields of an existing set; the option returned is the stored option - 1
    // value.
    const TPF_CIRCUIT_PROPS* set = tpf_get_TPF_CIRCUIT_PROPS_instance(tpf_get_system_(), *setNumber);
    *initDensity = set->init_density;
    *initPressure = set->init_pressure;
    *ref2 = set->ref_value_2;
    *initOption = set->init_option;
}

// Root record of the two-phase library: the property sets of the circuits,
// the control volumes, the media and the cache of per-database-entry data
// that media of one fluid share.  Each system record keeps its own root in
// its property slot "TPF_system"; the root is released by an at-end callback
// of that system, which also empties the slot.
#pragma once

#include <cstdint>

struct ZELSystem;
struct TPF_MEDIA;
struct STRUCT_VOL;

// Cache families of the root, in slot order (first slot, slot count).
enum TpfCacheFamily : int {
    TPF_CACHE_CP0 = 0,
    TPF_CACHE_PENG_ROBINSON,
    TPF_CACHE_MBWR,
    TPF_CACHE_HELMHOLTZ,
    TPF_CACHE_BASE_CHANGE,
    TPF_CACHE_DEPARTURE,
    TPF_CACHE_MU_COMP,
    TPF_CACHE_TRANSPORT_ECS,
    TPF_CACHE_SIGMA,
    TPF_CACHE_LAMBDA,
    TPF_CACHE_LAMBDA_CRIT,
    TPF_CACHE_FAMILIES
};
constexpr int TPF_CACHE_SLOTS = 435;
// Slot count of each family, in the order above.
constexpr int tpfCacheFamilySize[TPF_CACHE_FAMILIES] = {81, 23, 24, 69, 1, 23, 30, 31, 63, 37, 53};
// First slot of a family.
constexpr int TpfCacheFirst(TpfCacheFamily f) {
    int first = 0;
    for (int i = 0; i < f; ++i) first += tpfCacheFamilySize[i];
    return first;
}
static_assert(TpfCacheFirst(TPF_CACHE_FAMILIES) == TPF_CACHE_SLOTS);

struct TPF_CIRCUIT_PROPS {
    int32_t instance;          // instance of the submodel or gas that registered the set
    int32_t fluid_index;       // fluid index the set is known by (+100 or -100 by index mode)
    int64_t unused0;           // written zero, never read
    double ref_value_2;        // second reference value (the gas library passes 273.15)
    double ref_value_1;        // first reference value (the gas library passes 0.0)
    double init_pressure;      // Pa, initial pressure of the circuit
    double init_density;       // kg/m3, initial density of the circuit
    double init_density_den;   // denominator of the alternative initial density
    double init_density_num;   // numerator of the alternative initial density
    int32_t validity_code;     // always 1
    int32_t init_option;       // option - 1; nonzero enables the initial-state replacement
    int32_t option2;           // second option of tpf_load_init3_
    int32_t unused1;           // written zero
};

struct TPF_SYSTEM {
    int32_t reserved_table_1[1000];
    int32_t reserved_table_2[1000];
    int32_t discontinuity_lock;   // -1 at creation
    int32_t unused_int[2];
    int32_t initial_state_mode;
    int32_t region_stage;
    int32_t unused_int2;
    double unused_dbl[2];
    TPF_CIRCUIT_PROPS* circuit_props;  // sets numbered from 1; element 0 unused
    STRUCT_VOL* volumes;               // control volumes, numbered from 0
    int32_t n_circuit_props;           // number of the last set created; 1 at creation
    int32_t n_volumes;
    int32_t current_volume;            // -1 at creation
    TPF_MEDIA** media;                 // medium n (1-based) is element n-1
    int32_t n_media;
    void* cache[TPF_CACHE_SLOTS];
    ZELSystem* owner;                  // the system whose slot holds this root
};

extern "C" {
// The current system's root, created on the first request.
TPF_SYSTEM* tpf_get_system_(void);
// At-end callback: releases the root and everything it holds, and empties the
// owner's slot.
void Free_TPF_SYSTEM_instance(int code, void* root);

// Accessors; a number outside the created range stops the run with
// "\nTwo-phase fluid index %d is not defined.".
TPF_MEDIA* tpf_get_TPF_MEDIA_instance(TPF_SYSTEM* root, int number);
// The medium of the current root that the property entries work on: a number
// outside the created range stops as above; a medium whose initialisation
// was refused stops with "\nTwo-phase fluid %d is not initialised.", so that
// no entry hands a half-built medium to an equation of state.
TPF_MEDIA* tpf_get_initialised_medium(int number);
TPF_CIRCUIT_PROPS* tpf_get_TPF_CIRCUIT_PROPS_instance(TPF_SYSTEM* root, int number);
int tpf_get_current_com_(void);
TPF_CIRCUIT_PROPS* tpf_get_first_circuit_(void);
STRUCT_VOL* tpf_get_first_cnum_(void);

// Property-set registration.
int tpf_load_init_(int* ignored, int* fluidIndex, double* ref1, double* ref2, int* option);
int tpf_load_init2_(int* ignored, int* set, double* ref1, double* ref2, int* option, int* option2,
                    int* indexMode);
int tpf_load_init3_(int* set, double* ref1, double* ref2, int* option, int* option2, int* indexMode);
void tpf_init_data2_(int* set, double* initDensity, double* initPressure, double* ref2, int* initOption);
}

// Appends a cleared property set to the root, writes its number and returns
// its address (valid until the next set is created).
TPF_CIRCUIT_PROPS* tpf_create_circuit_props_into_system(TPF_SYSTEM* root, int* number);
// Appends a medium to the root's list and returns its 1-based number.
int tpf_append_media_into_system(TPF_SYSTEM* root, TPF_MEDIA* media);
// The stop for an unknown medium, set or volume number.
[[noreturn]] void tpf_undefined_fluid_index(int number);

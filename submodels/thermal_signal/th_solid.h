// The solid-material registry: thermal solid materials registered under a
// solid type index (0..99) in the property slot "TH_Material" of the current
// system, their density, specific heat, conductivity and enthalpy against
// temperature in degC, once-only validity warnings, the clamp at zero, the
// mass and energy totals of the capacities made of each material, and the
// phase-change materials (liquid properties, melting and freezing zones with
// hysteresis, regions kept in the callers' region stores).
//
// Entry points with a trailing underscore take every argument by address;
// statuses are 0 success, 1 warning, 2 fatal error.
#pragma once

#include <cstdint>

// Property numbers.
enum : int32_t { TH_DENSITY = 0, TH_SPECIFIC_HEAT = 1, TH_CONDUCTIVITY = 2, TH_ENTHALPY = 3 };

// Largest solid type index.
constexpr int TH_MAX_SOLID_INDEX = 99;

struct THSolid {
    int32_t index;
    int32_t kind;                    // 0 slot allocated, 1 plain solid, 2 phase-change material
    double mass;                     // accumulated mass of the capacities, kg
    double* energyOutput;            // total stored energy variable (thinit_energy_), or null
    int32_t solidTypes[4];           // definition type per property
    int32_t solidHandles[4];         // spline or expression handle, -1 when none
    double solidCoefs[4][6];         // c0 reference temperature, c1 value or factor, c2..c5
    double solidDomain[8];           // [0] minimum, [1] maximum temperature, degC
    int32_t solidWarnings[8];        // [0],[1] warnings given; [2..4] limiter states
    int32_t liquidTypes[4];
    int32_t liquidHandles[4];
    double liquidDomain[8];
    int32_t liquidWarnings[8];       // [0],[1] warnings given; [5..7] limiter states
    double latentOffset;             // added to the liquid enthalpy, J/kg
    int32_t zoneTypes[4];
    double zoneTemps[10];            // T_ms, T_me, T_mm, -, -, T_fs, T_fe, T_fm, -, -
    double zoneValues[4][10];        // z0..z4 melting, z5..z9 freezing
    double thresholds[10];           // region thresholds theta0..theta9
    int32_t transitions[10];         // up0, down4, up4, down2, up2, down3, up3, down5, up5, down1
    double** energyList;             // owned array of variables (add_solidenergy_)
    int32_t energyCount;
};

struct THSystem {
    int32_t map[TH_MAX_SOLID_INDEX + 1];  // 1-based slot number per index, -1 when free
    int32_t nextSlot;
    int32_t mapInitialised;
    int32_t recordCount;
    THSolid* records;                      // slot k at position k-1
    int32_t firstSlot;
};

extern "C" {
// Property names and units by property number.
extern const char* const PROPNAME[4];
extern const char* const PROPUNIT[4];

// ---- registry and records ----
THSystem* InitGlobalTHSystem(void);
void thCreateSolidProp(THSystem* th, int index);
void inisprop_(void);
THSystem* GetAndCheckTHSystem(int* index);
THSystem* thchecksolid_(int* index);
THSolid* GetAndCheckTHSolid(int* index);
int th_valid_solid_(int* index, int* status);

// ---- registration (0 success, -1 failure; plain values where declared so) ----
int RegisterThSolidProp_(double* data12, const char* name, int index);
int RegisterThSolidProp2_(double rho, double cp, double lambda, const char* name, double* tmin, double* tmax,
                          int index);
int RegisterThSolidProp3_(const char* rhoText, const char* cpText, const char* lambdaText, const char* name,
                          int* splineType, int* linearMode, int* cubicEnd, int* cubicExtrapolation,
                          double* startRho, double* startCp, double* startLambda, double* endRho,
                          double* endCp, double* endLambda, double* tmin, double* tmax, int index);
int RegisterThSolidProp1_(int splineChoice, int linearMode, int intervalLocking, int cubicEnd,
                          int cubicExtrapolation, double startSlope, double endSlope, const char* name,
                          const char* rhoFile, const char* cpFile, const char* lambdaFile, int index);
int initialize_hspe_ptr(THSolid* rec, int phase, const double* x, int n);

// ---- evaluation of a plain solid ----
int compute_solid_ptr(THSolid* rec, int* prop, double* T, double* result);
int check_validity_domain_ptr(THSolid* rec, int* prop, int* phase, double* T);

// ---- property functions with a region store ----
int thrhoti_(int* region, double* T, int* index, double* result);
int thcpti_(int* region, double* T, int* index, double* result);
int thlamti_(int* region, double* T, int* index, double* result);
int thhspeti_(int* region, double* T, int* index, double* result);
int thalpha2ti_(int* region, double* T, int* index, double* result);

// ---- property functions without a region store (stop on a fatal status) ----
double srhoti_(double* T, int* index);
double scpti_(double* T, int* index);
double slamti_(double* T, int* index);
double salpha2ti_(double* T, int* index);

// dT/dt of a mass m with net heat flow Q; pair = {index, region store}.
int thvol_(double* T, double* Q, double* m, int* pair, double* cp, double* dTdt);
int thsolidcheckt_(double* T, int* index);

// ---- mass and energy ----
void add_solidmass_(double* m, int* index);
double get_solidmass_(int* index);
int thinit_energy_(double* energy, int* index);
int thadd_energy_(double* energy, int* index);
void add_solidenergy_(double* energy, int* index);
double get_solidenergy_(int* index);

// Reads `count` numbers of a data file; 1 on success, 0 on failure.
int rtabprops_(const char* path, double* values, int* count);

// At-end release of a registry (frees it and empties its slot).
void FreeThSolidProps(int code, void* registry);

// ---- phase-change materials ----
int RegisterThLiquidProps_(const char* rhoText, const char* cpText, const char* lambdaText, int* options,
                           double* slopes, double* domain, int* index);
int RegisterThMeltingFreezingZone_(double* latent, double* melting, double* freezing, void* unused,
                                   int* index);
int thxti_(int* region, double* T, int* index, double* x);
int compute_liquid_ptr(THSolid* rec, int* prop, double* T, double* result);
int compute_melting_ptr(THSolid* rec, int* prop, double* T, double* result);
int compute_freezing_ptr(THSolid* rec, int* prop, double* T, double* result);
int pcm_hyst_get_value(THSolid* rec, int* region, int* prop, double* T, double* result);
int pcm_hyst_get_region(THSolid* rec, int* region, double* T, int* out);
int pcm_hyst_compute_disc(THSolid* rec, int* region, double* T);
}

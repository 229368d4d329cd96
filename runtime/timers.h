// Process timer (CPU and wall time of a run), reproducible random-number
// generators addressed by handle, and the activity index of submodel elements.
#pragma once

#include <cstdint>

// A generator's raw seed, its shuffle table, the pending Gaussian spare and the parameters its
// type uses.
struct RandomGenerator {
    // Nonzero while spare holds an unused Gaussian deviate.
    int32_t hasSpare;
    int32_t type;                      // 1 uniform, otherwise Gaussian
    double spare;
    double current;
    double mean;
    double variance;
    double min;
    double max;
    // Each entry is a raw draw in 0 to 32767.
    double table[100];
    uint32_t seed;
};

// One registered element: owned copies of its texts, its label, and the integral of |power| with
// the power and time of its last update.
struct Activity {
    char* label;
    char* submodel;
    int32_t instance;
    char* domain;
    char* element;
    double activity;
    double lastPower;
    double lastTime;
    double* output;
};

// items grows by 10 entries; handles are 1-based positions in it.
struct ActivityList {
    Activity* items;
    int32_t count;
    int32_t capacity;
};

extern "C" {
// Mode 0 starts the timer, other modes measure, mode 2 also prints.
double ProcessTime(int32_t mode);
double GetCPUTime(void);
double GetWallTime(void);
double ZELGetTime(void);

// The generator step: state = state * 1103515245 + 12345; (state >> 16) & 0x7fff.
int32_t myrand(uint32_t* state);
int32_t zelrandinit_(int32_t* seed, int32_t* type, double* min, double* max, double* mean, double* variance);
int32_t zelrandeval_(int32_t* handle, double* out);
void zelsran_(int32_t* seed);
double zelran_(double* lo, double* hi);
double zelnorm_(double* mean, double* variance);
void reinitrand(int code, int arg);

void setactivity_(int32_t* handle, double* activity, double* power, const char* submodel, int32_t* instance,
                  const char* domain, const char* element);
void fsetactivity_(int32_t* handle, double* activity, double* power, const char* submodel, int32_t* instance,
                   const char* domain, const char* element, int32_t submodelLen, int32_t domainLen,
                   int32_t elementLen);
int32_t getnbactivity_(void);
double getactivity_(int32_t* i);
void resetactivity_(void);
void printactivities_(void);
void FreeAllActivities(int code, int arg);
}

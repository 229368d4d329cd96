// Simulation options: the run description (times, integrator settings, run-type
// bits, option words), its two-line text form (eight reals, then ten
// integers), the parameter blocks of the model-control API and the values
// derived for the integrators (tolerances, maximum step, output interval).
#pragma once

#include <cstdint>

#include "runtime/zelsystem.h"

struct SimOptions {
    double startTime;
    double finalTime;
    double printInterval;
    double maxStep;
    double tolerance;
    double fixedStep;
    int32_t fixedStepOrder;
    int32_t errorType;                 // 0 mixed, 1 relative, 2 absolute
    int32_t discPrintMode;             // 0 print newest message at restarts, 2 not
    int32_t resultsAtDiscontinuities;
    int32_t simOptionFlag8;
    int32_t runTypeBits;               // 1 cont., 2 old final values, 4 stabilising, 8 dynamic,
                                       // 16 hold inputs, 32 fixed step, 256 int. optimisation off
    int32_t isFixedStep;
    int32_t fixedStepIntegrator;       // 1 Adams-Bashforth, else Runge-Kutta
    int32_t cautious;
    int32_t initOptionBits;
    int32_t minDisHan;
    int32_t stdOptionBits;             // 1 activity, 2 power, 4 energy outputs
    double absTolerance;
    double relTolerance;
    int32_t resultsDisabled;
    int32_t alaEnabled;
    double alaInterval;
};

struct SolverParam {
    int32_t fixedStep;                 // non-zero: the fixed-step fields apply
    double step;
    int32_t order;
    int32_t integrator;                // 1 Adams-Bashforth, else Runge-Kutta
    double maxStep;
    double tolerance;
    int32_t errorType;
};

struct SimParam {
    double startTime;
    double finalTime;
    double printInterval;
    int32_t flags;                     // 1 continuation, 2 old final values, 4 print messages, 8 flag 8
};

struct StdParam {
    int32_t runType;                   // 1 stabilising, 2 dynamic, 3 both
    int32_t optionBits;                // 1 ... 512
};

struct AlaParam {
    double interval;
    int32_t flags;                     // bit 1: automatic linear analysis on
};

extern "C" {
SimOptions* CreateSimOptions(void);
void FreeSimOptions(SimOptions* opt);
void ZeroSimOptions(SimOptions* opt);

// The .sim text: 1 on success; 0 (record unchanged) when it cannot be parsed.
int32_t readsimfromchararrays(SimOptions* opt, const char* const* lines, int32_t n);
// msg (may be NULL) receives a message of at most ZEL_SIM_MSG_LEN characters.
int32_t readsimfile(SimOptions* opt, const char* path, char* msg);
void setSimOptionsFromSimFileData(SimOptions* opt, const double* reals, const int32_t* ints);
void zelSetupTolerance(SimOptions* opt);

void simOptSetSolverParam(SimOptions* opt, const SolverParam* p);
void simOptGetSolverParam(const SimOptions* opt, SolverParam* p);
void simOptSetSimParam(SimOptions* opt, const SimParam* p);
void simOptGetSimParam(const SimOptions* opt, SimParam* p);
void simOptSetStdParam(SimOptions* opt, const StdParam* p);
void simOptGetStdParam(const SimOptions* opt, StdParam* p);
int32_t simOptSetOneOfSimParam(SimOptions* opt, int32_t flag, int32_t on);
int32_t simOptSetOneOfStdParam(SimOptions* opt, int32_t bit, int32_t on);
void simOptSetAlaParam(SimOptions* opt, const AlaParam* p);
int32_t simOptSetOneOfAlaParam(SimOptions* opt, int32_t which, int32_t on);

void setstarttime_(double t);
void setfinaltime_(double t);
double getstarttime_(void);
double getfinaltime_(void);
double getsimoptprintinterval(ZELSystem* sys);
void SetInitPrintIntervalFromSimOpts(ZELSystem* sys);
void recordtinc_(double dt);
double gettinc_(void);
int32_t setmaxstep_(double* h);
void setintol_(double* tol, int32_t* type);
void CheckSimParams(ZELSystem* sys, double* absTol, double* relTol, double* step);
void AssignTolerances(ZELSystem* sys, double* absTol, double* relTol, int32_t n);
void MapToleranceWithError(ZELSystem* sys, double* absTol, double* relTol, int32_t type);
void EnforceErrorMode_(double* state, int32_t* mode);
void EnforceZELInitStep(double h);
double getZELInitStep(ZELSystem* sys);
void EnableMinDisHan(ZELSystem* sys);
int32_t isMinDisHan(ZELSystem* sys);
void UpgradeTout(ZELSystem* sys, double t, double* dt, double* tout, double margin);
// The current system's model object's lookup of a variable number by full
// name (submodel type name, instance, variable name); -1 without a current
// system or model object.
int32_t GetVarIndexFromName(const char* submodelType, int32_t instance, const char* varName);
// run: 11 words, block: 8 words, in/out: 3 doubles each.
void setcosimrunparams(const int32_t* run, int32_t* block, const double* in, double* out);
}

constexpr int ZEL_SIM_MSG_LEN = 1024;

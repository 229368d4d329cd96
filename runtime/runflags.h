// Run flags: the kind of run under way and its phase, queried by submodels,
// the residual and the integrators; the system's perturbation switch and the
// process-wide integrator-optimisation switch; the DASKR work-array
// preparation.
#pragma once

#include <cstdint>

#include "runtime/zelsystem.h"

struct ZELRunFlags {
    int32_t conRun;
    int32_t useFinalVal;
    int32_t stabilizingRun;
    int32_t dynamicRun;
    int32_t consistSVrun;
    int32_t holdInputs;
    int32_t fixedSolver;               // 0 variable step, 100+order AB, 200+order RK
    int32_t isLinearization;
    int32_t isInit;
    int32_t initPassed;
    int32_t isPrinting;
    int32_t visibility;
    int32_t daeSolver;
    int32_t maxOrder;                  // default 5
    int32_t cautiousCIVSearchOnly;
    double fixedTimeStep;              // default -0.1
    int32_t runtypeValidated;
    int32_t isJacobianEvaluation;
};

extern const ZELRunFlags DefaultRunFlagsStruct;

extern "C" {
ZELRunFlags* CreateZELRunFlags(void);
void FreeZELRunFlags(ZELRunFlags* flags);
void CleanZELRunFlags(ZELRunFlags* flags);
void CleanRunFlags(ZELRunFlags* flags);          // same as CleanZELRunFlags
void ValidateRuntype(int32_t bits);

void SetConRun(void);
void ClearConRun(void);
void SetUseFinalVal(void);
void ClearUseFinalVal(void);
void SetStabilizingRun(void);
void ClearStabilizingRun(void);
void SetDynamicRun(void);
void ClearDynamicRun(void);
void SetConsistSVrun(void);
void ClearConsistSVrun(void);
void SetHoldInputs(void);
void ClearHoldInputs(void);
void SetIsInit_(void);
void ClearIsInit_(void);
void SetIsUsingFixedSolver(int32_t code);
int32_t isfixedstepsolver_(void);
void setisJacobianEvaluation_(int32_t v);        // by value
void setislinearization_(int32_t v);             // by value
int32_t isJacobianEvaluation_(void);
int32_t islinearization_(void);
void SetIsPrinting(ZELSystem* sys);
void ClearIsPrinting(ZELSystem* sys);
void SetVisibility(ZELSystem* sys);
void ClearVisibility(ZELSystem* sys);
int32_t isprint_(void);
int32_t isVisibilityEnforced_(void);
// 1 when the current options ask for energy, power or activity outputs and
// this is a print evaluation.
int32_t isenergy_(void);
int32_t ispower_(void);
int32_t isactivity_(void);
void setDAEsolver_(int32_t choice);
int32_t UseDASKR_(void);
int32_t IsCautiousCIVSearchOnly_(void);
void SetFixedTimeStep(double h);
double getfixedtimestep_(void);

// Queries that require a validated run type (fatal before).
int32_t holdinputs_(void);
int32_t isstabrun_(void);
int32_t isdynrun_(void);
int32_t isconrun_(void);
int32_t isusefinval_(void);
int32_t isinit_(void);
int32_t InitPassed_(void);
int32_t isconstartrun_(void);
int32_t staborcs_(void);
int32_t initnec_(void);
int32_t isbatchrun_(void);
[[noreturn]] void GetOutQuick(const char* function);

void SetPerturbationCall(void);
void ClearPerturbationCall(void);
int32_t PerturbationCall(void);
int32_t isvisible_(void);
void disableintopt_(void);
int32_t IsIntOptDisabled(void);
int32_t IsAssemblyNecessary_(void);
void SetAssemblyNecessary_(int32_t f);

// DASKR preparation; arrays in DASKR's 1-based numbering (element k is a[k-1]).
void FillWorkingArrays(int32_t* ipar, double* rpar, int32_t* info, int32_t* iwork, double* rwork,
                       int32_t* lrw, int32_t* liw, int32_t n);
void ProcessExtraInitializations(int32_t* iwork, double* rwork, const int32_t* info,
                                 const int32_t* algebraicFlags, int32_t n, int32_t nDifferential);
}

// Sets the current system's perturbation switch for its lifetime and
// restores the previous value on exit, also when a fatal stop unwinds
// through it.
class ZelPerturbationScope {
public:
    ZelPerturbationScope();
    ~ZelPerturbationScope();
    ZelPerturbationScope(const ZelPerturbationScope&) = delete;
    ZelPerturbationScope& operator=(const ZelPerturbationScope&) = delete;
private:
    ZELSystem* sys_;
    int32_t saved_;
};

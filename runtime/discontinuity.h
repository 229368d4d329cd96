// Discontinuity handling: the evaluation-flag protocol between the residual,
// the submodels and the integrators, time events, sample requests, step
// reduction requests, the ring of the last discontinuity messages, the
// neighbouring-double routine and the per-instance discontinuity log.
//
// Evaluation flag (int32 passed by address):
//   in:  0 choose branches afresh, 1 keep branches, 2 keep and report,
//        5 linearisation perturbation
//   out: <= 2 nothing pending, 3 state event (restart), 4 state event (no
//        restart), 5 perturbation, 6 hard time event, 8 smooth time event.
#pragma once

#include <cstdint>
#include <cstdio>

#include "runtime/zelsystem.h"

constexpr int ZEL_DISC_MESSAGES = 20;       // size of the message ring
constexpr int ZEL_DISC_NAME_LEN = 62;       // longest name kept in the ring
constexpr int ZEL_DISCLOG_NAME_LEN = 79;    // longest name kept in the log
constexpr int ZEL_DISC_TEXT_LEN = 160;      // room for one formatted message text

// Message kinds of the ring.
enum : int32_t {
    ZEL_DISC_MSG_SUBMODEL = 0,      // discontinuity of a submodel instance
    ZEL_DISC_MSG_STEPDOWN = 1,      // request for a panic step reduction
    ZEL_DISC_MSG_INPUT = 2,         // input change
    ZEL_DISC_MSG_UNKNOWN = 3,       // discontinuity in an unknown submodel
};

struct DiscontinuityHandling {
    int32_t isSampleTime;
    double sampleTime;
    int32_t oldFlag;
    int32_t newFlag;
    int32_t timeDisconSet;
    int32_t smoothDisconSet;
    int32_t realDistim;
    int32_t inputChanged;
    int32_t smoothEnabled;
    double timeDiscon;
    double timeSmoothDiscon;
    double futureTimeDiscon;
    double timeAtLastStep;
    double timeAtThisStep;
    double simTime;
    int32_t messageKind[ZEL_DISC_MESSAGES];               // by slot
    char messageName[ZEL_DISC_MESSAGES][ZEL_DISC_NAME_LEN + 1];
    int32_t messageInstance[ZEL_DISC_MESSAGES];           // by slot
    int32_t messageCount;
    double messageTime[ZEL_DISC_MESSAGES];                // by chronological position
    int32_t messageOrder[ZEL_DISC_MESSAGES];              // slot at each position
    int32_t messagesDisabled;
    int32_t stepReductionRequested;
    int32_t panicStepDowns;
    double lastStepDownTime;
    int32_t firstStepDown;
};

struct DISCLOG_Item {
    int32_t kind;                           // 0 submodel discontinuity, 2 input change
    char name[ZEL_DISCLOG_NAME_LEN + 1];
    int32_t instance;
    int32_t occurrences;
};

struct DISCLOG {
    int32_t capacity;
    int32_t count;
    DISCLOG_Item** index;                   // sorted by name, then instance
    DISCLOG_Item* items;
    int32_t active;
};

extern "C" {
// ---- flag cells and reporting (submodels; arguments by address) ----
void GetFlagAddresses(int32_t** oldFlag, int32_t** newFlag);
void disini_(int32_t* f);
int32_t getofg_(void);
int32_t getnfg_(void);
int32_t discon_(int32_t* flag, int32_t* changed, int32_t* noRestart);
void disloc_(int32_t* changed);
void dishan_(int32_t* changed, int32_t* noRestart);
int32_t disimp_(int32_t* newValue, int32_t* keptValue);
void distim_(double* t);
void sdistim_(double* t);
int32_t zelsample_(double* t);
void stepdn_(void);
double zeltim_(void);

// ---- time and state of the step (residual, integrators, control API) ----
void SetTimeAtThisStep(double t);
void SetTimeAtLastStep(double t);
double GetTimeAtLastStep(void);
void SetSimTime(double t);
double GetSimTime(void);
double GetTimeDiscon(void);
double GetTimeSmoothDiscon(void);
int32_t has_smooth_discon_been_declared(double t0, double t1);
double GetFutureTimeDiscon(void);
double EstimateNumberOfSteps(double t, double h);
void SetDistimFlag(int32_t* f);
int32_t IsRealDistim(void);
void DisableSmoothFlag(void);
int32_t is_sample_in_step(double t0, double t1);
double get_sample_time(void);
void set_is_sample_time(void);
void clear_is_sample_time(void);
int32_t is_sample_time(void);
void SignalInputChange(void);
void ResetInputSignal(void);
int32_t HasModelInputsChanged(void);
void discInput(void);
int32_t getredstep(void);
int32_t GetPanicStepDowns(void);
void CheckIfColdStartNeed(const double* current, const double* next, int32_t n, int32_t stepCount,
                          int32_t* coldStart);

// ---- messages ----
// Validates one submodel's report and folds it into the caller's flag.
// Returns the caller's flag after the fold.
int32_t resdis(ZELSystem* sys, int32_t* callFlag, int32_t* subFlag, int32_t* entryFlag,
               const char* name, int32_t instance, int32_t* handled);
void FlushMessage(int32_t kind, const char* name, int32_t instance);
void DisableMessages(void);
void EnableMessages(void);
void CorrectMessageCount(void);
// text needs ZEL_DISC_TEXT_LEN characters, name ZEL_DISC_NAME_LEN + 1 (or NULL).
void GetDiscInfoFromList(int32_t position, char* text, int32_t* kind, char* name, int32_t* instance);
void PrintLastMessage(FILE* stream);
// The integrators' text for a run of panic step reductions at time t with step h,
// after the last discontinuity message.
void PrintPanicStepReductions(double t, double h);
void PrintMessages(int32_t advice);

// ---- lifecycle ----
// Creates the record of sys (registering its clearing at the end of each run),
// or clears the existing one; returns it.
DiscontinuityHandling* InitDiscontinuityHandling(ZELSystem* sys);
void FreeDiscontinuityHandling(DiscontinuityHandling* dh);
// At-end callback: clears the record (NULL: the current system's).
void ClearDiscontinuityHandling(int code, void* record);

// ---- neighbouring double ----
double nextnum(double x, double y);

// ---- discontinuity log (per system; inactive unless switched on) ----
DISCLOG* DISCLOG_Create(void);
void DISCLOG_Free(DISCLOG* log);
void DISCLOG_Init(DISCLOG* log, int32_t n);
int32_t DISCLOG_IsActive(void);
void DISCLOG_SetParam(int32_t mode);
void DISCLOG_Add(int32_t kind, const char* name, int32_t instance);
void DISCLOG_SaveLastDiscontinuities(void);
void DISCLOG_Clean(DISCLOG* log);
DISCLOG* DISCLOG_IncreaseSize(DISCLOG* log);
void DISCLOG_Finalize(void);
}

// The model-control API: the layer between a host (the FMI functions) and the
// runtime system with the generated model.  Every entry selects its system,
// checks its request against the system's lifecycle state word, runs its work
// inside a recovery point for fatal stops and reports the outcome.
#pragma once

#include <cstdint>
#include <new>

#include "runtime/messages.h"
#include "runtime/simoptions.h"
#include "runtime/zelsystem.h"

// Lifecycle state word (ZELSystem::lifecycleState).
enum : uint32_t {
    ZELSYS_FRESH = 0,
    ZELSYS_INSTANTIATED = 0x1,
    ZELSYS_SETUP = 0x2,
    ZELSYS_INITIALIZED = 0x4,
    ZELSYS_RUNNING = 0x8,
    ZELSYS_INTERRUPTED = 0x10,
    ZELSYS_TERMINATED = 0x20,
    ZELSYS_STEPPING = 0x40,
    ZELSYS_ENDED = 0x80,
    ZELSYS_FAILED = 0x40000000u,
    ZELSYS_FATAL = 0x80000000u,
};

// Request codes of ZelsysControlRequest.
enum : int32_t {
    ZELSYS_REQ_INSTANTIATE = 0,
    ZELSYS_REQ_RELEASE = 1,
    ZELSYS_REQ_SETUP = 2,
    ZELSYS_REQ_INIT = 3,
    ZELSYS_REQ_TERMINATE = 4,
    ZELSYS_REQ_STEP = 5,
    ZELSYS_REQ_SET_SOLVER = 7,
    ZELSYS_REQ_GET_SOLVER = 8,
    ZELSYS_REQ_SET_OPTIONS = 9,
    ZELSYS_REQ_GET_OPTIONS = 10,
    ZELSYS_REQ_SET_FIXED_PARAM = 11,
    ZELSYS_REQ_SET_PARAM = 12,
    ZELSYS_REQ_GET_PARAM = 13,
    ZELSYS_REQ_ALWAYS = 14,
    ZELSYS_REQ_INTERRUPT = 15,
    ZELSYS_REQ_FILES = 16,
    ZELSYS_REQ_START = 17,
    ZELSYS_REQ_EVAL = 18,
};

// Counts one active recovery point in the system for its lifetime.
struct ZelsysRecoveryDepth {
    ZELSystem* sys;
    explicit ZelsysRecoveryDepth(ZELSystem* s) : sys(s) { ++sys->recoveryDepth; }
    ~ZelsysRecoveryDepth() { --sys->recoveryDepth; }
    ZelsysRecoveryDepth(const ZelsysRecoveryDepth&) = delete;
    ZelsysRecoveryDepth& operator=(const ZelsysRecoveryDepth&) = delete;
};

// One recovery point: counts itself in the system while active and turns a
// fatal stop below it into -2 (the exit hook has stored the status).
template <class Work> int ZelsysRecover(ZELSystem* sys, Work&& work) {
    ZelsysRecoveryDepth depth(sys);
    try {
        return work();
    } catch (const ZelFatalStop& stop) {
        sys->exitStatus = stop.status;
        return -2;
    } catch (const std::bad_alloc&) {
        zelfprintf(stderr, "\n\nCould not allocate storage in %s\n", "model-control entry");
        sys->exitStatus = 1;
        return -2;
    }
}

extern "C" {
// ---- core ----
int ZelsysControlRequest(ZELSystem* sys, int code);
int ZelsysUpdateState(ZELSystem* sys, int code, int result);
int ZelsysInstantiate(ZELSystem** psys);
int ZelsysSetUp(ZELSystem* sys, int loadParameters);
int ZelsysInitME(ZELSystem* sys, int assembly);
int ZelsysFuncEvalME(ZELSystem* sys, double t, double* y, double* yp, void* extra, int* flag);
int ZelsysTerminate(ZELSystem* sys);
int ZelsysRelease(ZELSystem** psys);
int Input(ZELSystem* sys);
void doAssembly(ZELSystem* sys);

// ---- options ----
int ZelsysSetSolverParam(ZELSystem* sys, const SolverParam* p);
int ZelsysGetSolverParam(ZELSystem* sys, SolverParam* p);
int ZelsysSetSimParam(ZELSystem* sys, const SimParam* p);
int ZelsysGetSimParam(ZELSystem* sys, SimParam* p);
int ZelsysSetSimItem(ZELSystem* sys, int flag, int on);
int ZelsysSetStdOptions(ZELSystem* sys, const StdParam* p);
int ZelsysGetStdOptions(ZELSystem* sys, StdParam* p);
int ZelsysSetStdItem(ZELSystem* sys, int bit, int on);
int ZelsysEnableResult(ZELSystem* sys, int on);
int ZelsysSetFinalTime(ZELSystem* sys, double t);
int ZelsysSetInitTime(ZELSystem* sys, double t);
int ZelsysSetPrintInterval(ZELSystem* sys, double interval);
int ZelsysSetParamAsInitModel(ZELSystem* sys, double startTime, double printInterval, double maxStep, double tolerance,
                              int errorType, int discPrintMode, int resultsAtDiscontinuities, int simFlag8,
                              int runBits, int cautious);
int ZelsysSetParamAsFixedStep(ZELSystem* sys, double startTime, int runBits, int integrator, int order,
                              double step, double printInterval);

// ---- parameters (indices of the generated parameter table) ----
int ZelsysGetIntParamValue(ZELSystem* sys, int n, const int* indices, int* values);
int ZelsysGetDoubleParamValue(ZELSystem* sys, int n, const int* indices, double* values);
int ZelsysGetStringParamValue(ZELSystem* sys, int n, const int* indices, char** values);   // the model's texts
int ZelsysSetIntParamValue(ZELSystem* sys, int n, const int* indices, const int* values);
int ZelsysSetDoubleParamValue(ZELSystem* sys, int n, const int* indices, const double* values);
int ZelsysSetStringParamValue(ZELSystem* sys, int n, const int* indices, const char* const* values);
// A parameter whose value fixes the generated layout (store sizes, which
// variables are states).  The integer setter takes only the values that keep
// the layout (ZelsysParamLayoutValues), every other setter none; a refused
// value gives -101.
bool ZelsysParamFixesLayout(const ZELSystem* sys, int index);
// The values that keep the layout, bit v for the value v: 0 when the
// parameter takes none (a constant) or does not fix the layout.
uint32_t ZelsysParamLayoutValues(const ZELSystem* sys, int index);
// The name of the submodel instance a parameter record belongs to ("" when
// the record is unknown).
const char* ZelsysParamInstanceName(const ZELSystem* sys, int index);

// ---- global parameters (by name) ----
int ZelsysGetDoubleGlobalParamValue(ZELSystem* sys, int n, const char* const* names, double* values);
int ZelsysGetStringGlobalParamValue(ZELSystem* sys, int n, const char* const* names, char** values);
int ZelsysSetIntGlobalParamValue(ZELSystem* sys, int n, const char* const* names, const int* values);
int ZelsysSetDoubleGlobalParamValue(ZELSystem* sys, int n, const char* const* names, const double* values);
int ZelsysSetStringGlobalParamValue(ZELSystem* sys, int n, const char* const* names, const char* const* values);

// ---- run control, directories and file names ----
int ZelsysRequestRunInterrupt(ZELSystem* sys);
int ZelsysSetInputDir(ZELSystem* sys, const char* dir);
int ZelsysSetOutputDir(ZELSystem* sys, const char* dir);
int ZelsysSetBaseFilesName(ZELSystem* sys, const char* baseName, const char* runExtension);
int ZelsysSetResultFilesName(ZELSystem* sys, const char* name);
int ZelsysGetState(ZELSystem* sys);

// ---- stand-alone and fixed-step runs ----
int ZelsysInitialize(ZELSystem* sys);
int ZelsysComputeAtTstart(ZELSystem* sys, const double* inputs, double* outputs);
// A step to target.  After a step that a stop ended short of its target,
// the system time is the time the states belong to, and the next variable
// step goes on from there, whatever the system time and the states were set
// to in between: only a new start or a restored state backup sets the run
// back.  A step whose target lies at or before that time moves nothing and
// leaves it so.
int ZelsysStep(ZELSystem* sys, int orderSwitch, double target, const double* inputs, double* outputs);
// Internal steps (each works on the given system, which the entry has made
// current inside its recovery point).
int zelSetOptions(ZELSystem* sys, double printInterval, double maxStep, double tolerance, int errorType,
                  int discPrintMode, int resultsAtDiscontinuities, int simOptionFlag8, int runTypeBits, int cautious);
int zelSetOptionsFixed(ZELSystem* sys, double printInterval, int integrator, int order, double step,
                       int runTypeBits);
int zelInputs(ZELSystem* sys, int count, const double* values);
// The step to target (see ZelsysStep for a step after a stop).
int zelOutputs(ZELSystem* sys, double target, int count, double* values);
int zelEvalTstart(ZELSystem* sys, const double* inputs, double* outputs);
int zelEvalTstartFixed(ZELSystem* sys, const double* inputs, double* outputs);
int zelInitializeConditionsFixed(ZELSystem* sys);
int zelInitializeConditions(void);
int zelSetUpLockedStatus(ZELSystem* sys);
void doAFixedStep(ZELSystem* sys, double target);

// ---- static questions about the model (no system) ----
int ZelsysGetModelInfo(int* nInputs, int* nOutputs, int* nStates, int* nImplicit);
// Fills the caller's arrays (either may be NULL) with the model's titles.
int ZelsysGetModelPortName(const char** inputTitles, const char** outputTitles);
int ZelsysGetModelNumParam(int* n);
int ZelsysGetParamType(int n, const int* indices, int* types);
int ZelsysFindParamFromVar(int n, const int* varNums, int* paramNums, int* types);
int ZelsysSetLogger(ZelPrinter printer);
}

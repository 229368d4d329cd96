// The model-control API's access entries: simulation options, parameters and
// global parameters, run interruption, directories and file names, and the
// static questions about the model.  Each selects its system, asks for its
// request and calls one runtime routine.
#include <cstdint>

#include "fmi/zelsys.h"
#include "params/globalparams.h"
#include "runtime/discontinuity.h"
#include "runtime/filenames.h"
#include "runtime/generated_model.h"
#include "runtime/messages.h"
#include "params/model.h"
#include "runtime/simoptions.h"

namespace {

// Selects the system and asks for the request: 0 when accepted.
int Select(ZELSystem* sys, int code) {
    // A null system is refused with -1 before anything is made current. Otherwise the system
    // becomes the global one first, so the runtime routines the caller then uses act on it even
    // when the request is refused.
    if (!sys) return -1;
    SetGlobalSystem(sys);
    return ZelsysControlRequest(sys, code);
}

// The current options of an accepted system (created with the record).
SimOptions* Options(ZELSystem* sys) { return sys->simOptions; }

// Reads in order and returns the first nonzero status from get as it is; values for earlier
// entries stay written. When n is 0 or below, only the request is checked and the result is 0.
// Missing arrays give -100 only when n > 0.
template <class Get> int GetParams(ZELSystem* sys, int n, const int* indices, bool haveValues, Get get) {
    if (Select(sys, ZELSYS_REQ_GET_PARAM) != 0) return -1;
    if (n > 0 && (!indices || !haveValues)) return -100;
    for (int k = 0; k < n; ++k) {
        const int status = get(k, indices[k]);
        if (status != 0) return status;
    }
    return 0;
}

// Sets parameters in order; each must be allowed in the present state
// (tunable ones also after initialisation, the others only before it).
// A parameter that fixes the layout takes only what keeps(k, index) allows.
template <class Set, class Keeps>
int SetParams(ZELSystem* sys, int n, const int* indices, bool haveValues, bool signal, Set set, Keeps keeps) {
    // The SET_PARAM request gates the whole call; each parameter is then asked for again below,
    // under the request its tunability calls for. A refusal part way leaves the earlier parameters
    // set and marked. For example, with indices {3, 7} and 7 refused, 3 keeps its new value.
    if (Select(sys, ZELSYS_REQ_SET_PARAM) != 0) return -1;
    if (n > 0 && (!indices || !haveValues)) return -100;
    for (int k = 0; k < n; ++k) {
        int tunable = 0;
        // A failing tunability lookup ends the call with its own status, before anything for this
        // entry is changed.
        int status = isParamTunable(sys->model, indices[k], &tunable);
        if (status != 0) return status;
        // The layout check comes before the state request, so a refused layout value gives -101 in
        // every lifecycle state.
        if (ZelsysParamFixesLayout(sys, indices[k]) && !keeps(k, indices[k])) return -101;
        // Any refusal becomes -1. This applies to SET_FIXED_PARAM for a non-tunable parameter,
        // which is asked for once the system is past initialisation.
        if (ZelsysControlRequest(sys, tunable ? ZELSYS_REQ_SET_PARAM : ZELSYS_REQ_SET_FIXED_PARAM) != 0) return -1;
        status = set(k, indices[k]);
        if (status != 0) return status;
        // Only the integer and double setters pass signal as true, so a text parameter change
        // signals nothing.
        if (signal) SignalInputChange();
        // Marked only after a successful set, so a failing entry is never recorded as user
        // defined.
        setParamAsUserDefined(sys->model, indices[k]);
    }
    return 0;
}

// Global parameters by name, in order, under the given request: -200 for a
// missing array or at the first value that each(k) cannot read or set.
template <class Each>
int ForEachGlobal(ZELSystem* sys, int request, int n, const char* const* names, bool haveValues, Each each) {
    // The callback answers only yes or no, so a missing array and a failing name both give -200.
    // Values for earlier names stay read or set.
    if (Select(sys, request) != 0) return -1;
    if (n > 0 && (!names || !haveValues)) return -200;
    for (int k = 0; k < n; ++k)
        if (!each(k)) return -200;
    return 0;
}

// Selects the system for a change of both the options and the solver: 0 when
// both are accepted, otherwise the requests' refusal.
int SelectOptionsAndSolver(ZELSystem* sys) {
    if (!sys) return -1;
    SetGlobalSystem(sys);
    // A bitwise OR rather than ||, so both requests are always made, even when the first refuses.
    // The result is nonzero when either refuses, and callers return it as it is, not as -1.
    return ZelsysControlRequest(sys, ZELSYS_REQ_SET_OPTIONS) | ZelsysControlRequest(sys, ZELSYS_REQ_SET_SOLVER);
}

// The parameter class of a record: 0 integer, 2 text, 1 any other kind.
int ParamClass(const ParamInfo& r) { return r.kind == 0 ? 0 : r.kind == 2 ? 2 : 1; }

// A print interval of 0 or below asks for no results file; the interval then
// used is its negation.
void ApplyPrintInterval(SimOptions* opt, double interval) {
    // For example, -0.5 turns results off and keeps an interval of 0.5. An interval of exactly 0
    // also turns results off.
    if (interval <= 0.0) {
        opt->resultsDisabled = 1;
        opt->printInterval = -interval;
    } else {
        opt->resultsDisabled = 0;
        opt->printInterval = interval;
    }
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- options

int ZelsysSetSolverParam(ZELSystem* sys, const SolverParam* p) {
    if (Select(sys, ZELSYS_REQ_SET_SOLVER) != 0) return -1;
    simOptSetSolverParam(Options(sys), p);
    return 0;
}

int ZelsysGetSolverParam(ZELSystem* sys, SolverParam* p) {
    if (Select(sys, ZELSYS_REQ_GET_SOLVER) != 0) return -1;
    simOptGetSolverParam(Options(sys), p);
    return 0;
}

int ZelsysSetSimParam(ZELSystem* sys, const SimParam* p) {
    if (Select(sys, ZELSYS_REQ_SET_OPTIONS) != 0) return -1;
    simOptSetSimParam(Options(sys), p);
    return 0;
}

int ZelsysGetSimParam(ZELSystem* sys, SimParam* p) {
    if (Select(sys, ZELSYS_REQ_GET_OPTIONS) != 0) return -1;
    simOptGetSimParam(Options(sys), p);
    return 0;
}

int ZelsysSetSimItem(ZELSystem* sys, int flag, int on) {
    if (Select(sys, ZELSYS_REQ_SET_OPTIONS) != 0) return -1;
    // Only a single flag is accepted. A combination such as 3 gives -300 before the options are
    // touched.
    if (flag != 1 && flag != 2 && flag != 4 && flag != 8) return -300;
    simOptSetOneOfSimParam(Options(sys), flag, on);
    return 0;
}

int ZelsysSetStdOptions(ZELSystem* sys, const StdParam* p) {
    if (Select(sys, ZELSYS_REQ_SET_OPTIONS) != 0) return -1;
    simOptSetStdParam(Options(sys), p);
    return 0;
}

int ZelsysGetStdOptions(ZELSystem* sys, StdParam* p) {
    if (Select(sys, ZELSYS_REQ_GET_OPTIONS) != 0) return -1;
    simOptGetStdParam(Options(sys), p);
    return 0;
}

int ZelsysSetStdItem(ZELSystem* sys, int bit, int on) {
    if (Select(sys, ZELSYS_REQ_SET_OPTIONS) != 0) return -1;
    // Any nonzero result from the runtime routine is reported as -300.
    return simOptSetOneOfStdParam(Options(sys), bit, on) == 0 ? 0 : -300;
}

int ZelsysEnableResult(ZELSystem* sys, int on) {
    if (Select(sys, ZELSYS_REQ_SET_OPTIONS) != 0) return -1;
    // The stored flag is the inverse of on: any nonzero on enables the results file.
    Options(sys)->resultsDisabled = on ? 0 : 1;
    return 0;
}

int ZelsysSetFinalTime(ZELSystem* sys, double t) {
    if (Select(sys, ZELSYS_REQ_SET_OPTIONS) != 0) return -1;
    Options(sys)->finalTime = t;
    return 0;
}

int ZelsysSetInitTime(ZELSystem* sys, double t) {
    if (Select(sys, ZELSYS_REQ_SET_OPTIONS) != 0) return -1;
    Options(sys)->startTime = t;
    return 0;
}

int ZelsysSetPrintInterval(ZELSystem* sys, double interval) {
    if (Select(sys, ZELSYS_REQ_SET_OPTIONS) != 0) return -1;
    // Stored as given, unlike ApplyPrintInterval. A negative interval stays negative and the
    // results flag is left unchanged.
    Options(sys)->printInterval = interval;
    return 0;
}

int ZelsysSetParamAsInitModel(ZELSystem* sys, double startTime, double printInterval, double maxStep, double tolerance,
                              int errorType, int discPrintMode, int resultsAtDiscontinuities, int simFlag8,
                              int runBits, int cautious) {
    // Returns the combined request result rather than -1.
    const int request = SelectOptionsAndSolver(sys);
    if (request != 0) return request;
    SimOptions* opt = Options(sys);

    // Value-initialised, so step, order and integrator, which are not set here, are passed as
    // zero.
    SolverParam solver{};
    solver.fixedStep = 0;
    solver.maxStep = maxStep;
    solver.tolerance = tolerance;
    solver.errorType = errorType;
    simOptSetSolverParam(opt, &solver);

    SimParam sim{};
    sim.startTime = startTime;
    // The current final time is passed back in, so replacing the whole SimParam leaves it
    // unchanged.
    sim.finalTime = opt->finalTime;
    sim.printInterval = printInterval;
    // Bits 1 and 2 come straight from runBits, 4 is set unless discPrintMode is 2, and 8 follows
    // simFlag8. For example, runBits 3, discPrintMode 0 and simFlag8 1 give 15.
    sim.flags = (runBits & 1) | (runBits & 2) | (discPrintMode != 2 ? 4 : 0) | (simFlag8 ? 8 : 0);
    simOptSetSimParam(opt, &sim);
    // Runs after simOptSetSimParam and writes the options directly. A nonpositive interval
    // therefore ends up as its negation, with results turned off.
    ApplyPrintInterval(opt, printInterval);

    StdParam std{};
    // Bits 2 and 3 of runBits. For example, runBits 13 gives 13/4 = 3 and 3%4 = 3. Integer
    // division truncates, so a negative runBits gives a zero or negative run type.
    std.runType = (runBits / 4) % 4;
    int bits = 0;
    if (resultsAtDiscontinuities) bits |= 1;
    if (runBits & 16) bits |= 2;
    // Bits 4, 8, 32 and 128 to 512 are carried over from the current options; only 1, 2, 16 and 64
    // come from the arguments. For example, stdOptionBits 6 gives 512|256.
    if (opt->initOptionBits & 1) bits |= 4;
    if (opt->initOptionBits & 2) bits |= 8;
    if (cautious) bits |= 16;
    if (opt->minDisHan) bits |= 32;
    if (runBits & 256) bits |= 64;
    if (opt->stdOptionBits & 1) bits |= 128;
    if (opt->stdOptionBits & 2) bits |= 512;
    if (opt->stdOptionBits & 4) bits |= 256;
    std.optionBits = bits;
    simOptSetStdParam(opt, &std);
    return 0;
}

int ZelsysSetParamAsFixedStep(ZELSystem* sys, double startTime, int runBits, int integrator, int order,
                              double step, double printInterval) {
    const int request = SelectOptionsAndSolver(sys);
    if (request != 0) return request;
    SimOptions* opt = Options(sys);

    SolverParam solver{};
    // The variable-step fields (maxStep, tolerance, errorType) are passed as zero.
    solver.fixedStep = 1;
    solver.step = step;
    solver.order = order;
    solver.integrator = integrator;
    simOptSetSolverParam(opt, &solver);

    // Only the start time, print interval and sim flags 1 and 2 change. The final time and flags 4
    // and 8 keep their current values.
    opt->startTime = startTime;
    ApplyPrintInterval(opt, printInterval);
    simOptSetOneOfSimParam(opt, 1, runBits & 1);
    // runBits & 2 passes 2 as on; any nonzero value switches the flag on.
    simOptSetOneOfSimParam(opt, 2, runBits & 2);
    return 0;
}

// ---------------------------------------------------------------- parameters

bool ZelsysParamFixesLayout(const ZELSystem* sys, int index) {
    // A null system, model, definition or table, or an index outside the records, answers false
    // rather than failing.
    const ZelModel* m = sys ? sys->model : nullptr;
    return m && m->def && m->params && index >= 0 && index < m->def->nParamRecords &&
           (m->params[index].flags & ZEL_PARAM_FLAG_FIXES_LAYOUT) != 0;
}

uint32_t ZelsysParamLayoutValues(const ZELSystem* sys, int index) {
    if (!ZelsysParamFixesLayout(sys, index)) return 0;
    const uint32_t flags = static_cast<uint32_t>(sys->model->params[index].flags);
    // Keeps ZEL_PARAM_LAYOUT_MAX_VALUE + 1 bits starting at the shift, one per allowed value from
    // 0 to the maximum.
    return (flags >> ZEL_PARAM_LAYOUT_VALUES_SHIFT) & ((1u << (ZEL_PARAM_LAYOUT_MAX_VALUE + 1)) - 1u);
}

const char* ZelsysParamInstanceName(const ZELSystem* sys, int index) {
    const ZelModel* m = sys ? sys->model : nullptr;
    // Every missing piece and every out-of-range index gives the empty text, never null.
    if (!m || !m->def || !m->params || !m->submodelNames || index < 0 || index >= m->def->nParamRecords) return "";
    const int s = m->params[index].submodel;
    // A negative submodel number or a null name also gives "".
    return s >= 0 && m->submodelNames[s] ? m->submodelNames[s] : "";
}

int ZelsysGetIntParamValue(ZELSystem* sys, int n, const int* indices, int* values) {
    return GetParams(sys, n, indices, values != nullptr, [&](int k, int i) { return getIntParameter(sys->model, i, &values[k]); });
}

int ZelsysGetDoubleParamValue(ZELSystem* sys, int n, const int* indices, double* values) {
    return GetParams(sys, n, indices, values != nullptr, [&](int k, int i) { return getDoubleParameter(sys->model, i, &values[k]); });
}

int ZelsysGetStringParamValue(ZELSystem* sys, int n, const int* indices, char** values) {
    return GetParams(sys, n, indices, values != nullptr, [&](int k, int i) { return getStringParameter(sys->model, i, &values[k]); });
}

int ZelsysSetIntParamValue(ZELSystem* sys, int n, const int* indices, const int* values) {
    return SetParams(
        sys, n, indices, values != nullptr, true, [&](int k, int i) { return setIntParameter(sys->model, i, values[k]); },
        [&](int k, int i) {
            // Values outside 0..ZEL_PARAM_LAYOUT_MAX_VALUE are refused before the shift, so the
            // shift count stays in range. For example, with layout bits 101, the values 0 and 2
            // pass, while 1 gives -101.
            const int v = values[k];
            return v >= 0 && v <= ZEL_PARAM_LAYOUT_MAX_VALUE && (ZelsysParamLayoutValues(sys, i) >> v & 1u) != 0;
        });
}

int ZelsysSetDoubleParamValue(ZELSystem* sys, int n, const int* indices, const double* values) {
    // Keeps answers false, so a layout-fixing parameter is always refused here with -101.
    return SetParams(sys, n, indices, values != nullptr, true,
                     [&](int k, int i) { return setDoubleParameter(sys->model, i, values[k]); },
                     [](int, int) { return false; });
}

int ZelsysSetStringParamValue(ZELSystem* sys, int n, const int* indices, const char* const* values) {
    return SetParams(sys, n, indices, values != nullptr, false,
                     [&](int k, int i) { return setStringParameter(sys->model, i, values[k]); },
                     [](int, int) { return false; });
}

// ---------------------------------------------------------------- global parameters

int ZelsysGetDoubleGlobalParamValue(ZELSystem* sys, int n, const char* const* names, double* values) {
    return ForEachGlobal(sys, ZELSYS_REQ_GET_PARAM, n, names, values != nullptr,
                         [&](int k) { return getGlobalParamValueByName(names[k], &values[k]) == 1; });
}

int ZelsysGetStringGlobalParamValue(ZELSystem* sys, int n, const char* const* names, char** values) {
    return ForEachGlobal(sys, ZELSYS_REQ_GET_PARAM, n, names, values != nullptr, [&](int k) {
        char* text = nullptr;
        // A successful lookup that yields null text still counts as a failure. values[k] is
        // written only on success.
        if (getTextGlobalParamValueByName(names[k], &text) != 1 || !text) return false;
        values[k] = text;
        return true;
    });
}

int ZelsysSetIntGlobalParamValue(ZELSystem* sys, int n, const char* const* names, const int* values) {
    // Global setters use SET_FIXED_PARAM, so they are allowed only where non-tunable parameters
    // are. A change-or-add result of 0 counts as success.
    return ForEachGlobal(sys, ZELSYS_REQ_SET_FIXED_PARAM, n, names, values != nullptr,
                         [&](int k) { return ChangeOrAddIntGlobalParamValue(names[k], values[k], 1) == 0; });
}

int ZelsysSetDoubleGlobalParamValue(ZELSystem* sys, int n, const char* const* names, const double* values) {
    return ForEachGlobal(sys, ZELSYS_REQ_SET_FIXED_PARAM, n, names, values != nullptr,
                         [&](int k) { return ChangeOrAddRealGlobalParamValue(names[k], values[k], 1) == 0; });
}

int ZelsysSetStringGlobalParamValue(ZELSystem* sys, int n, const char* const* names, const char* const* values) {
    return ForEachGlobal(sys, ZELSYS_REQ_SET_FIXED_PARAM, n, names, values != nullptr,
                         [&](int k) { return ChangeOrAddTextGlobalParamValue(names[k], values[k], 1) == 0; });
}

// ---------------------------------------------------------------- run control, files

int ZelsysRequestRunInterrupt(ZELSystem* sys) {
    if (Select(sys, ZELSYS_REQ_INTERRUPT) != 0) return -1;
    // The flag is raised before the state update. The entry returns the update's result, not 0.
    sys->runInterrupt = 1;
    return ZelsysUpdateState(sys, ZELSYS_REQ_INTERRUPT, 0);
}

int ZelsysSetInputDir(ZELSystem* sys, const char* dir) {
    if (Select(sys, ZELSYS_REQ_FILES) != 0) return -1;
    ZelSetInputDir(sys, dir);
    return 0;
}

int ZelsysSetOutputDir(ZELSystem* sys, const char* dir) {
    if (Select(sys, ZELSYS_REQ_FILES) != 0) return -1;
    ZelSetOutputDir(sys, dir);
    return 0;
}

int ZelsysSetBaseFilesName(ZELSystem* sys, const char* baseName, const char* runExtension) {
    if (Select(sys, ZELSYS_REQ_FILES) != 0) return -1;
    ZelSetModelBaseName(sys, baseName, runExtension);
    return 0;
}

int ZelsysSetResultFilesName(ZELSystem* sys, const char* name) {
    if (Select(sys, ZELSYS_REQ_FILES) != 0) return -1;
    ZelSetResultFileName(sys, name);
    return 0;
}

// No request and no system selection. A null system gives 0, the same word as ZELSYS_FRESH.
int ZelsysGetState(ZELSystem* sys) { return sys ? sys->lifecycleState : 0; }

// ---------------------------------------------------------------- static questions

int ZelsysGetModelInfo(int* nInputs, int* nOutputs, int* nStates, int* nImplicit) {
    // Static questions read the generated definition directly, with no system and no request. Null
    // outputs are skipped and the result is always 0.
    if (nInputs) *nInputs = GmodelDef.nInputs;
    if (nOutputs) *nOutputs = GmodelDef.nOutputs;
    if (nStates) *nStates = GmodelDef.nStates;
    if (nImplicit) *nImplicit = GmodelDef.nImplicit;
    return 0;
}

int ZelsysGetModelPortName(const char** inputTitles, const char** outputTitles) {
    // Each non-null array must hold nInputs or nOutputs entries. It receives the title pointers
    // from the model's tables.
    for (int k = 0; inputTitles && k < GmodelDef.nInputs; ++k) inputTitles[k] = GinputVarTitles[k];
    for (int k = 0; outputTitles && k < GmodelDef.nOutputs; ++k) outputTitles[k] = GoutputVarTitles[k];
    return 0;
}

int ZelsysGetModelNumParam(int* n) {
    if (n) *n = GmodelDef.nParamRecords;
    return 0;
}

// An index outside the parameter table has no class: -101 at the first one.
int ZelsysGetParamType(int n, const int* indices, int* types) {
    if (n > 0 && (!indices || !types)) return -100;
    for (int k = 0; k < n; ++k) {
        const int i = indices[k];
        // Stops at the first bad index with -101; classes for earlier indices stay written.
        if (i < 0 || i >= GmodelDef.nParamRecords) return -101;
        types[k] = ParamClass(GParamInfo[i]);
    }
    return 0;
}

// The parameter linked to each variable; when several are, the last one in
// table order (the model object's own lookup takes the first).
int ZelsysFindParamFromVar(int n, const int* varNums, int* paramNums, int* types) {
    if (n > 0 && (!varNums || !paramNums || !types)) return -100;
    for (int k = 0; k < n; ++k) {
        int found = -1;
        if (varNums[k] < 0) return -101;   // -1 marks records linked to no variable
        for (int i = 0; i < GmodelDef.nParamRecords; ++i)
            if (GParamInfo[i].varNum == varNums[k]) found = i;
        if (found < 0) return -101;
        paramNums[k] = found;
        types[k] = ParamClass(GParamInfo[found]);
    }
    return 0;
}

int ZelsysSetLogger(ZelPrinter printer) {
    // No system is selected; the result is always 0.
    zelInstallFprintf(printer);
    return 0;
}

}  // extern "C"

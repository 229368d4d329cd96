// The FMI component record: one model instance as the importer sees it, with
// its FMI state machine, its copies of the inputs and outputs, the event sign
// and the global-parameter tables used by value-reference access.  Also the
// logging helpers shared by the FMI functions, the runtime printer that
// forwards runtime text to the importer, and the Latin-1 / UTF-8 conversions
// used at the FMI boundary.
#pragma once

#include <cfloat>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "fmi/fmi2_api.h"
#include "runtime/zelsystem.h"

// Model identifier that starts every message of the FMI layer.  The library
// built over another model (the test model) gives its own identifier.
#ifndef ZEL_FMI_MODEL_IDENTIFIER
#define ZEL_FMI_MODEL_IDENTIFIER "Morvellan"
#endif
inline constexpr const char* kFmiModelIdentifier = ZEL_FMI_MODEL_IDENTIFIER;

// FMI states of a component.
enum FmiState : int {
    FMI_STATE_INSTANTIATED = 0,
    FMI_STATE_INITIALIZATION = 1,
    FMI_STATE_EVALUATION = 2,
    FMI_STATE_TERMINATED = 3,
    FMI_STATE_ERROR = 4,
};

// Names of the FMI states as they appear in messages, indexed by the state.
extern const char* const me_fsm_state_name[5];

// Value references pack a kind in bits 27 to 29 and an index in the remaining
// bits (bits 30 and 31 stay in the index, so a reference with either of them
// set fails every range test).
enum VrKind : unsigned {
    VR_VARIABLE = 0,     // internal variable: the whole reference is the index
    VR_INPUT = 1,
    VR_OUTPUT = 2,
    VR_PARAMETER = 3,
    VR_UNUSED = 4,
    VR_GLOBAL = 5,
    VR_STATE = 6,
    VR_DERIVATIVE = 7,
};
inline unsigned VrKindOf(fmi2ValueReference vr) { return (vr >> 27) & 7u; }
inline unsigned VrIndexOf(fmi2ValueReference vr) { return vr & ~(7u << 27); }
// An index within a table of count entries (none when count is 0 or below).
inline bool VrBelow(unsigned index, int count) { return count > 0 && index < static_cast<unsigned>(count); }

// Result of FMIfunceval when the model stopped the run normally (exit status
// 0) inside this evaluation or an earlier one: the values are not valid.
inline constexpr int FMI_EVAL_ENDED = 1;

// Runtime text of a component on its way to the logger (fmi2_text.cpp): the
// text after the last line end of each stream, and the whole lines printed
// during the running call, handed over when its outcome is known.
struct FmiRuntimeText {
    std::string partial[3];                         // output stream, error stream, warnings
    std::vector<std::pair<int, std::string>> held;  // (stream index, lines)
    int depth = 0;                                  // call scopes open on the component
};

struct InternalComponent {
    std::string instanceName;
    std::vector<double> inputs;          // ninput values, as last set by fmi2SetReal
    int ninput = 0;
    std::vector<double> outputs;         // noutput values, copied after each evaluation
    int noutput = 0;
    int nstate = 0;
    fmi2CallbackFunctions functions{};   // only logger and componentEnvironment are kept
    int loggingOn = 0;
    double time = 0.0;
    double eventSign = 1.0;
    double tLastEvent = -DBL_MAX;       // no event yet
    int timeDefined = 0;
    double tStop = DBL_MAX;             // no stop time until the experiment gives one
    int dirty = 0;
    int paramsChanged = 0;
    std::string resourceDir;             // empty: none
    int state = FMI_STATE_INSTANTIATED;
    ZELSystem* system = nullptr;
    std::vector<std::string> rbuffer;    // texts returned by the last fmi2GetString
    // Real/integer and text global parameters: counts and the store's own
    // tables, refreshed from the store (fmiloadgp) before every use so that a
    // store that grew never leaves a stale table here.
    int ngp = 0;
    int ntextgp = 0;
    char** gpNames = nullptr;
    char** textGpNames = nullptr;
    double* gpValues = nullptr;
    char** textGpValues = nullptr;
    // Set when an evaluation stopped the run normally; the next
    // fmi2CompletedIntegratorStep or fmi2NewDiscreteStates asks the importer
    // to terminate.
    int ended = 0;
    // Set once the model has been evaluated: from then on the system's
    // values are results, checked before any of them is handed out, in
    // whatever state the component is.
    int evaluated = 0;
    mutable FmiRuntimeText runtimeText;
};

// Hands the runtime lines held for the component to its logger before a
// message of the given status: error-stream lines go with that status when
// it is Error or worse (they are the cause of the failure it reports), as
// warnings otherwise; output-stream lines as OK, and the runtime's warnings
// (zelwarning: the run went on past them) as warnings whatever the status.
// Unless the status is the call's outcome (an Error, or the end of the call),
// error-stream lines stay held, so that the cause of a failure reported later
// arrives with it.  Empty lines are not sent.
void FmiHandOverRuntimeText(const InternalComponent* c, fmi2Status status, bool outcome = true);

// One exported call on a component: while it runs, the runtime's text printed
// on this thread goes to this component's logger, whole up to each line end,
// and is held until the call's outcome is known.  Done records that outcome;
// the end of the outermost scope hands over what is left (text without a
// line end too).
class FmiCallScope {
public:
    explicit FmiCallScope(InternalComponent* c);
    ~FmiCallScope();
    FmiCallScope(const FmiCallScope&) = delete;
    FmiCallScope& operator=(const FmiCallScope&) = delete;
    fmi2Status Done(fmi2Status status) {
        status_ = status;
        return status;
    }

private:
    InternalComponent* c_;
    InternalComponent* previous_;
    fmi2Status status_ = fmi2OK;
};

// ---- logging of the FMI functions ----
// Sends one message to the component's logger: the format and its arguments
// go to the logger as they are (the format starts with "%s", filled with the
// model identifier).  Messages of category "debug" are sent only with
// logging on.
template <class... Args>
void FmiLog(const InternalComponent* c, fmi2Status status, const char* category, const char* format, Args... args) {
    if (!c || !c->functions.logger) return;
    FmiHandOverRuntimeText(c, status, status >= fmi2Error);
    if (category[0] == 'd' && !c->loggingOn) return;   // "debug"
    c->functions.logger(c->functions.componentEnvironment, c->instanceName.c_str(), status, category, format,
                        kFmiModelIdentifier, args...);
}

// Logs "%s<function>: invalid call from %s state", moves to the error state
// and returns fmi2Error.
fmi2Status FmiInvalidState(InternalComponent* c, const char* function);

// The functions whose calls depend on the component's state; each has one
// entry in the table of permitted states (fmi2_lifecycle.cpp).
enum FmiStateTested : int {
    FMI_FN_SETUP_EXPERIMENT,
    FMI_FN_ENTER_INITIALIZATION_MODE,
    FMI_FN_EXIT_INITIALIZATION_MODE,
    FMI_FN_SET_TIME,
    FMI_FN_SET_CONTINUOUS_STATES,
    FMI_FN_GET_DERIVATIVES,
    FMI_FN_GET_EVENT_INDICATORS,
    FMI_FN_GET_CONTINUOUS_STATES,
    FMI_FN_ENTER_CONTINUOUS_TIME_MODE,
    FMI_FN_NEW_DISCRETE_STATES,
    FMI_FN_COMPLETED_INTEGRATOR_STEP,
    FMI_FN_GET_DIRECTIONAL_DERIVATIVE,
    FMI_FN_STATE_TESTED_COUNT
};
// True, after FmiInvalidState, when the function does not permit a call in
// the component's present state.
bool FmiRefusedInState(InternalComponent* c, FmiStateTested function);
// Moves to the error state after logging an Error message; returns fmi2Error.
template <class... Args> fmi2Status FmiFail(InternalComponent* c, const char* format, Args... args) {
    FmiLog(c, fmi2Error, "error", format, args...);
    c->state = FMI_STATE_ERROR;
    return fmi2Error;
}

// Runs the body of an exported function so that no exception leaves the unit:
// a fatal stop or an allocation failure outside a recovery point is logged and
// ends in the error state with fmi2Error.
template <class Body> fmi2Status FmiGuarded(InternalComponent* c, const char* function, Body&& body) {
    FmiCallScope scope(c);
    try {
        return scope.Done(body());
    } catch (const ZelFatalStop& stop) {
        FmiLog(c, fmi2Error, "error", "%s%s: the model stopped with status %d", function, stop.status);
    } catch (const std::bad_alloc&) {
        FmiLog(c, fmi2Error, "error", "%s%s: out of memory", function);
    } catch (...) {
        FmiLog(c, fmi2Error, "error", "%s%s: internal error", function);
    }
    c->state = FMI_STATE_ERROR;
    return scope.Done(fmi2Error);
}

// A null array with a non-zero count: logged, error state, false.
inline bool FmiCheckArray(InternalComponent* c, const void* array, size_t n, const char* function) {
    if (array || n == 0) return true;
    FmiLog(c, fmi2Error, "error", "%s%s: null array for %d value(s)", function, static_cast<int>(n));
    c->state = FMI_STATE_ERROR;
    return false;
}

// Doubles every '#' of a host-supplied text given to the logger as an argument
// of a message, so that the logger does not read it as a variable reference.
std::string FmiEscapeText(const char* text);

// ---- component internals ----
void cleanInternalComponent(InternalComponent* c);
int fmiloadgp(InternalComponent* c);
// Copies the component's inputs into its system (those the system has).
void FmiPushInputs(InternalComponent* c);
// Evaluates the model once with the given evaluation flag:
// 0 success, FMI_EVAL_ENDED after a normal stop, or the model-control result.
int FMIfunceval(InternalComponent* c, int* flag);
// Evaluation on demand: only when the component is dirty (flag 1).
int FmiEvalOnDemand(InternalComponent* c);
// Once the model has been evaluated, in every state: the first variable,
// then the first state derivative, that is not a finite number (then, with
// withTime, a time that is not), logged by name with Error and the error
// state; false when every value is finite.
bool FmiNonFiniteResult(InternalComponent* c, const char* function, bool withTime);
// The values a call hands out, in every state: the first that is not a
// finite number is logged with Error, naming its value reference (the
// logger shows the variable's name), and the component goes to the error
// state; false when every value is finite.  The values stay written, so
// that the importer can see what went wrong.
// Without vr, value i is that of reference (kind << 27) | i.
bool FmiNonFiniteHandedOut(InternalComponent* c, const char* function, const fmi2ValueReference vr[],
                           const double* values, size_t n, unsigned kind = 0);
// Logs the one message that says a normal stop of the model made the values
// of this call invalid; returns fmi2Discard.
fmi2Status FmiEndedDiscard(InternalComponent* c, const char* function);

// ---- runtime printer and log target ----
extern "C" {
// The runtime printer: forwards runtime text to the logger of the component
// that the calling thread works on (category "model"): the one bound on this
// thread, else the one whose system is the thread's current system; drops
// it when there is none.
int fmifprintf(FILE* stream, const char* format, va_list args);
}
// Binds the component as this thread's log target when none is bound
// (returns 1 then); never rebinds another component.
int FmiBindLogTarget(InternalComponent* c);
// Unbinds this thread's log target, whatever component it is.
void FmiUnbindLogTarget(void);
InternalComponent* FmiLogTarget(void);
// Records the component as the one its system's text goes to (at
// instantiation, once the system exists).
void FmiAttachToSystem(InternalComponent* c);

// ---- text encoding ----
struct DecodedText {
    uint32_t* codePoints = nullptr;
    int count = 0;
    int status = 0;            // 0 ok, 1 invalid byte, 2 ends inside a sequence, 3 no memory
    unsigned errorPosition = 0;
};

// Doubles every '#' in place within a buffer of the given size.
void escape_hash_mark(char* text, size_t size);
// Latin-1 to UTF-8; a new text (free with std::free) or null.
char* encode_utf8(const char* latin1);
DecodedText* decode_utf8(const char* utf8, DecodedText* out);
// UTF-8 to Latin-1, code points above 255 as '?'; null for invalid UTF-8.
char* filter_noniso(const char* utf8);
void free_unicode(DecodedText* text);
// Last component of a path with '/' or '\' separators.
std::string portable_basename(const char* path);
// The directory named by an FMI resource location: "file://", "file:///",
// "file://localhost/" and "file:/" prefixes removed, the slash in front of a
// drive letter removed and percent escapes decoded.  *hadProtocol tells
// whether a file prefix was seen; one naming another host does not count.
std::string FmiResourcePath(const char* location, bool* hadProtocol);

// Variable access by value reference (the encoding is in fmi2_component.h):
//   0 internal variable, 1 input, 2 output, 3 parameter record, 4 unused,
//   5 global parameter, 6 continuous state, 7 state derivative.
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "fmi/fmi2_component.h"
#include "fmi/fmi2_layout.h"
#include "fmi/zelsys.h"

namespace {

// A null handle stays null here, and every entry point below answers it with fmi2Fatal before
// logging, since there is no component to log to.
InternalComponent* AsComponent(fmi2Component c) { return static_cast<InternalComponent*>(c); }

// Real value debug line, with the NaN form when the value is not a number.
void LogReal(InternalComponent* c, const char* format, const char* nanFormat, fmi2ValueReference vr, double v,
             unsigned index) {
    // The NaN format takes no value argument, so the two branches pass different argument lists.
    if (std::isnan(v))
        FmiLog(c, fmi2OK, "debug", nanFormat, static_cast<int>(vr), static_cast<int>(index));
    else
        FmiLog(c, fmi2OK, "debug", format, static_cast<int>(vr), v, static_cast<int>(index));
}

// Evaluation on demand inside a getter: true when the values may be read.
// *status receives the call's result when they may not.  (Whether they are
// finite is checked once they are written: AfterAll.)
bool Evaluated(InternalComponent* c, const char* function, const char* failFormat, fmi2Status* status) {
    // A result of zero means the values are readable. FMI_EVAL_ENDED is reported as a discard
    // through FmiEndedDiscard, and any other nonzero result as a failure with failFormat.
    const int r = FmiEvalOnDemand(c);
    if (r == 0) return true;
    *status = r == FMI_EVAL_ENDED ? FmiEndedDiscard(c, function) : FmiFail(c, failFormat);
    return false;
}

// Both arrays of an access call present (or nothing to access).
bool ArraysGiven(InternalComponent* c, const fmi2ValueReference vr[], const void* value, size_t nvr,
                 const char* function) {
    // The reference array is checked first; either check failing makes the caller return fmi2Error
    // before the recovery point is entered.
    return FmiCheckArray(c, vr, nvr, function) && FmiCheckArray(c, value, nvr, function);
}

// The loop every array getter and setter shares, inside its recovery point:
// the component's system selected (and the global parameter values loaded for
// a getter), each(i, r, index, ir, ii) for every reference r in turn (ir and
// ii are the signed forms the messages show) -- the first status other than
// fmi2OK ends the call with it -- then the closing debug line.
// After: run once every reference is served; a status other than fmi2OK
// ends the call with it.
struct NoCheck {
    // NoCheck is the default After: it always returns fmi2OK, so the closing debug line is always
    // reached.
    fmi2Status operator()() const { return fmi2OK; }
};
// The default After() is a temporary that binds to the forwarding reference and lives for the
// whole call.
template <class Each, class After = NoCheck>
fmi2Status ForEachReference(InternalComponent* c, const char* function, const fmi2ValueReference vr[], size_t nvr,
                            bool loadGlobals, Each&& each, After&& after = After()) {
    return FmiGuarded(c, function, [&]() -> fmi2Status {
        // The component's own system is selected before any reference is served, so model code
        // reached from the loop works on this component.
        SetGlobalSystem(c->system);
        // Only getters load the globals here; setters that touch a global reload them themselves,
        // both before and after the set.
        if (loadGlobals) fmiloadgp(c);
        // With nvr zero the loop is skipped, but after() and the debug line still run and the call
        // returns fmi2OK.
        for (size_t i = 0; i < nvr; ++i) {
            const fmi2ValueReference r = vr[i];
            const unsigned index = VrIndexOf(r);
            // The signed forms ir and ii exist for the %d fields of the messages.
            const fmi2Status status = each(i, r, index, static_cast<int>(r), static_cast<int>(index));
            if (status != fmi2OK) return status;
        }
        // after() runs only when every reference succeeded; an earlier failure returns before it.
        if (const fmi2Status status = after(); status != fmi2OK) return status;
        FmiLog(c, fmi2OK, "debug", "%s%s called at t= %25.18e with %d value(s)", function, c->time,
               static_cast<int>(nvr));
        return fmi2OK;
    });
}

// A value that is not a finite number, refused for an input or a parameter:
// no range check of the model can tell it, and every result would follow it.
fmi2Status NotFinite(InternalComponent* c, int ir, double v, const char* what, int ii) {
    // The three-way choice names the value: NaN, inf for a positive infinity, otherwise -inf (for
    // example -INFINITY gives "-inf").
    return FmiFail(c, "%sfmi2SetReal: the value %s of #r%d# (%s %d) is not a finite number", std::isnan(v) ? "NaN"
                   : v > 0 ? "inf" : "-inf", ir, what, ii);
}

// A record of the real kinds (a real parameter or an initial value), which
// is where a value that is not finite would land.
bool IsRealParameter(ZELSystem* sys, int index) {
    // The read serves only as a probe: v receives the value and is discarded, and success means
    // the record holds a double.
    double v = 0.0;
    // The index is passed by address because the lookup takes an array of indices, with a count of
    // 1 here.
    return ZelsysGetDoubleParamValue(sys, 1, &index, &v) == 0;
}

}  // namespace

extern "C" {

fmi2Status fmi2GetReal(fmi2Component comp, const fmi2ValueReference vr[], size_t nvr, fmi2Real value[]) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (!ArraysGiven(c, vr, value, nvr, "fmi2GetReal")) return fmi2Error;
    // The computed values are evaluated and checked once per call.
    bool computed = false;
    // computed starts false and becomes true at the first successful evaluation. A failed
    // evaluation returns its status and ends the call, so evaluation runs at most once per call.
    // For example, reading state 0, input 1 and output 0 evaluates once, at state 0.
    auto evaluated = [&](fmi2Status* status) {
        if (!computed) computed = Evaluated(c, "fmi2GetReal", "%sfmi2GetReal failed", status);
        return computed;
    };
    auto each = [&](size_t i, fmi2ValueReference r, unsigned index, int ir, int ii) -> fmi2Status {
        ZELSystem* sys = c->system;
        fmi2Status status = fmi2OK;
        switch (VrKindOf(r)) {
        case VR_VARIABLE:
            // Kind 0 is bounded and indexed by the reference r itself, not by its decoded index.
            if (!VrBelow(r, sys->nVariables))
                return FmiFail(c, "%sfmi2GetReal called with a wrong value reference (%d)", ir);
            if (!evaluated(&status)) return status;
            value[i] = sys->variables[r];
            LogReal(c, "%sfmi2GetReal, #r%d# = %f (internal variable %d)",
                    "%sfmi2GetReal, #r%d# = NaN (internal variable %d)", r, value[i], r);
            break;
        case VR_INPUT:
            // Inputs are read without evaluation: they hold what the last accepted fmi2SetReal
            // stored.
            if (!VrBelow(index, c->ninput))
                return FmiFail(c, "%sfmi2GetReal called with a wrong value reference (%d) for input %d", ir, ii);
            value[i] = c->inputs[index];
            LogReal(c, "%sfmi2GetReal, #r%d# = %f (input variable %d)",
                    "%sfmi2GetReal, #r%d# = NaN (input variable %d)", r, value[i], index);
            break;
        case VR_OUTPUT:
            if (!VrBelow(index, c->noutput))
                return FmiFail(c, "%sfmi2GetReal called with a wrong value reference (%d) for output %d", ir, ii);
            if (!evaluated(&status)) return status;
            value[i] = c->outputs[index];
            LogReal(c, "%sfmi2GetReal, #r%d# = %f (output variable %d)",
                    "%sfmi2GetReal, #r%d# = NaN (output variable %d)", r, value[i], index);
            break;
        case VR_PARAMETER: {
            double v = 0.0;
            // Parameters come straight from the system record, with no evaluation; a nonzero
            // result means no real record exists at that index.
            if (ZelsysGetDoubleParamValue(sys, 1, &ii, &v) != 0)
                return FmiFail(c, "%sfmi2GetReal called with a wrong value reference (%d) for parameter %d", ir, ii);
            value[i] = v;
            LogReal(c, "%sfmi2GetReal, #r%d# = %f (parameter %d)", "%sfmi2GetReal, #r%d# = NaN (parameter %d)", r,
                    v, index);
            break;
        }
        case VR_GLOBAL:
            // gpValues was filled by the fmiloadgp call at the start of the loop; a missing array
            // is refused like an out-of-range index.
            if (!VrBelow(index, c->ngp) || !c->gpValues)
                return FmiFail(c, "%sfmi2GetReal called with a wrong value reference (%d) for global parameter %d",
                              ir, ii);
            value[i] = c->gpValues[index];
            LogReal(c, "%sfmi2GetReal, #r%d# = %f (real or integer global parameter %d)",
                    "%sfmi2GetReal, #r%d# = NaN (real or integer global parameter %d)", r, value[i], index);
            break;
        case VR_STATE:
            if (!VrBelow(index, c->nstate))
                return FmiFail(c, "%sfmi2GetReal called with a wrong value reference (%d) for state variable %d", ir,
                              ii);
            if (!evaluated(&status)) return status;
            value[i] = sys->states[index];
            LogReal(c, "%sfmi2GetReal, #r%d# = %f (state variable %d)",
                    "%sfmi2GetReal, #r%d# = NaN (state variable %d)", r, value[i], index);
            break;
        case VR_DERIVATIVE:
            if (!VrBelow(index, c->nstate))
                return FmiFail(
                    c, "%sfmi2GetReal called with a wrong value reference (%d) for state variable derivative %d", ir,
                    ii);
            if (!evaluated(&status)) return status;
            value[i] = sys->derivatives[index];
            LogReal(c, "%sfmi2GetReal, #r%d# = %f (state variable derivative %d)",
                    "%sfmi2GetReal, #r%d# = NaN (state variable derivative %d)", r, value[i], index);
            break;
        default:
            return FmiFail(c, "%sfmi2GetReal called with a wrong value reference (%d)", ir);
        }
        return fmi2OK;
    };
    // Every value is written first (an importer sees what went wrong); then
    // the call is an Error when the evaluated values it drew on, or the
    // values it hands out, are not all finite -- in every state.
    auto afterAll = [&]() -> fmi2Status {
        // The evaluated results are checked only when this call actually evaluated, so reading
        // only inputs, parameters and globals skips that check.
        if (computed && FmiNonFiniteResult(c, "fmi2GetReal", true)) return fmi2Error;
        if (FmiNonFiniteHandedOut(c, "fmi2GetReal", vr, value, nvr)) return fmi2Error;
        return fmi2OK;
    };
    return ForEachReference(c, "fmi2GetReal", vr, nvr, true, each, afterAll);
}

fmi2Status fmi2GetInteger(fmi2Component comp, const fmi2ValueReference vr[], size_t nvr, fmi2Integer value[]) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (!ArraysGiven(c, vr, value, nvr, "fmi2GetInteger")) return fmi2Error;
    auto each = [&](size_t i, fmi2ValueReference r, unsigned index, int ir, int ii) -> fmi2Status {
        // Only parameters and globals are readable as integers; inputs, outputs, states and the
        // rest fall to the default refusal.
        switch (VrKindOf(r)) {
        case VR_PARAMETER: {
            int v = 0;
            if (ZelsysGetIntParamValue(c->system, 1, &ii, &v) != 0)
                return FmiFail(c, "%sfmi2GetInteger called with a wrong value reference (%d) for parameter %d", ir,
                              ii);
            value[i] = v;
            FmiLog(c, fmi2OK, "debug", "%sfmi2GetInteger, #i%d# = %d (parameter %d)", ir, v, ii);
            break;
        }
        case VR_GLOBAL: {
            if (!VrBelow(index, c->ngp) || !c->gpValues)
                return FmiFail(c,
                              "%sfmi2GetInteger called with a wrong value reference (%d) for global parameter %d",
                              ir, ii);
            // Truncation toward zero; values beyond the integer range are
            // held at its ends rather than overflowing.
            const double g = c->gpValues[index];
            int v = 0;
            // NaN has no integer form and reads as 0. Other examples: 3.9 gives 3, -3.9 gives -3,
            // and 3e9 gives 2147483647.
            if (std::isnan(g))
                v = 0;
            else if (g >= 2147483647.0)
                v = 2147483647;
            else if (g <= -2147483648.0)
                v = -2147483647 - 1;
            else
                v = static_cast<int>(g);
            value[i] = v;
            FmiLog(c, fmi2OK, "debug", "%sfmi2GetInteger, #i%d# = %d (real or integer global parameter %d)", ir, v,
                   ii);
            break;
        }
        default:
            return FmiFail(c, "%sfmi2GetInteger called with a wrong value reference (%d)", ir);
        }
        return fmi2OK;
    };
    return ForEachReference(c, "fmi2GetInteger", vr, nvr, true, each);
}

fmi2Status fmi2GetBoolean(fmi2Component comp, const fmi2ValueReference[], size_t nvr, fmi2Boolean[]) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    // Any nonzero count is refused; a zero count is accepted and only logged, without checking the
    // arrays.
    if (nvr > 0)
        return FmiFail(c,
                       "%sfmi2GetBoolean: called at %f with %d value(s), this is not supported since Halvestra Quenor "
                       "does not export Boolean scalar variables\n",
                       c->time, static_cast<int>(nvr));
    FmiLog(c, fmi2OK, "debug", "%sfmi2GetBoolean called at t= %25.18e with %d value(s)", c->time,
           static_cast<int>(nvr));
    return fmi2OK;
}

fmi2Status fmi2GetString(fmi2Component comp, const fmi2ValueReference vr[], size_t nvr, fmi2String value[]) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (!ArraysGiven(c, vr, value, nvr, "fmi2GetString")) return fmi2Error;
    try {
        // The assignment is inside try because allocation can throw, and no exception may leave
        // these extern "C" functions.
        c->rbuffer.assign(nvr, std::string());
    } catch (...) {
        return FmiFail(c, "%sfmi2GetString: memory allocation failed");
    }
    // Every returned pointer is a valid text, also after a refused reference.
    for (size_t i = 0; i < nvr; ++i) value[i] = c->rbuffer[i].c_str();
    // A reference asked for again shares the text of its first occurrence:
    // one conversion per variable, however often the call names it.
    std::unordered_map<fmi2ValueReference, size_t> first;
    auto each = [&](size_t i, fmi2ValueReference r, unsigned index, int ir, int ii) -> fmi2Status {
        // A repeated reference points at the first occurrence's text; its own rbuffer slot stays
        // empty. The stored indices stay valid because rbuffer does not change size during the
        // call.
        if (const auto seen = first.find(r); seen != first.end()) {
            value[i] = c->rbuffer[seen->second].c_str();
            return fmi2OK;
        }
        const char* latin1 = nullptr;
        const char* what = nullptr;
        switch (VrKindOf(r)) {
        case VR_PARAMETER: {
            char* text = nullptr;
            if (ZelsysGetStringParamValue(c->system, 1, &ii, &text) != 0)
                return FmiFail(c, "%sfmi2GetString called with a wrong value reference (%d) for parameter %d", ir,
                              ii);
            latin1 = text;
            what = "%sfmi2GetString, #s%d# = \"%s\" (text parameter %d)";
            break;
        }
        case VR_GLOBAL:
            if (!VrBelow(index, c->ntextgp) || !c->textGpValues)
                return FmiFail(c,
                              "%sfmi2GetString called with a wrong value reference (%d) for global parameter %d",
                              ir, ii);
            latin1 = c->textGpValues[index];
            what = "%sfmi2GetString, #s%d# = \"%s\" (text global parameter %d)";
            break;
        default:
            return FmiFail(c, "%sfmi2GetString called with a wrong value reference (%d)", ir);
        }
        // A null text is converted as an empty one.
        char* utf8 = encode_utf8(latin1 ? latin1 : "");
        if (!utf8) return FmiFail(c, "%sfmi2GetString: memory allocation failed");
        // The converted buffer is copied into rbuffer and then released with free, so this
        // function owns and frees what encode_utf8 returns.
        c->rbuffer[i] = utf8;
        std::free(utf8);
        // The pointer is taken again because assigning to rbuffer[i] may move that string's
        // storage, which would invalidate the pointer set before the loop.
        value[i] = c->rbuffer[i].c_str();
        // The first occurrence is recorded only after a successful conversion; a failure ends the
        // call before any repeat could use it.
        first.emplace(r, i);
        // Escaping is done only when logging is on, since its result is used nowhere else.
        if (c->loggingOn) FmiLog(c, fmi2OK, "debug", what, ir, FmiEscapeText(value[i]).c_str(), ii);
        return fmi2OK;
    };
    // Globals are loaded first so that textGpValues is current. The returned pointers stay valid
    // until rbuffer is next reassigned.
    return ForEachReference(c, "fmi2GetString", vr, nvr, true, each);
}

fmi2Status fmi2SetReal(fmi2Component comp, const fmi2ValueReference vr[], size_t nvr, const fmi2Real value[]) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (!ArraysGiven(c, vr, value, nvr, "fmi2SetReal")) return fmi2Error;
    auto each = [&](size_t i, fmi2ValueReference r, unsigned index, int ir, int ii) -> fmi2Status {
        const double v = value[i];
        switch (VrKindOf(r)) {
        case VR_INPUT:
            if (!VrBelow(index, c->ninput))
                return FmiFail(c, "%sfmi2SetReal called with a wrong value reference (%d) for input %d", ir, ii);
            // A non-finite input is refused before the store, so the previous input value stays in
            // place.
            if (!std::isfinite(v)) return NotFinite(c, ir, v, "input", ii);
            c->inputs[index] = v;
            // dirty is raised only for an accepted input.
            c->dirty = 1;
            LogReal(c, "%sfmi2SetReal, #r%d# = %f (input variable %d)",
                    "%sfmi2SetReal, #r%d# = NaN (input variable %d)", r, v, index);
            break;
        case VR_PARAMETER:
            // Non-finite values are refused only when the record reads as a double; for any other
            // record the set call decides.
            if (!std::isfinite(v) && IsRealParameter(c->system, ii)) return NotFinite(c, ir, v, "parameter", ii);
            if (ZelsysSetDoubleParamValue(c->system, 1, &ii, &v) != 0)
                return FmiFail(c, "%sfmi2SetReal called with a wrong value reference (%d) for parameter %d", ir, ii);
            // paramsChanged is raised only after the system accepted the value.
            c->paramsChanged = 1;
            LogReal(c, "%sfmi2SetReal, #r%d# = %f (parameter %d)", "%sfmi2SetReal, #r%d# = NaN (parameter %d)", r,
                    v, index);
            break;
        case VR_GLOBAL: {
            // Globals are loaded before the bounds check, so ngp and gpNames are current even
            // though this setter does not load them at the start.
            fmiloadgp(c);
            if (!VrBelow(index, c->ngp) || !c->gpNames)
                return FmiFail(c, "%sfmi2SetReal called with a wrong value reference (%d) for global parameter %d",
                              ir, ii);
            if (!std::isfinite(v)) return NotFinite(c, ir, v, "real or integer global parameter", ii);
            const char* name = c->gpNames[index];
            // The global is set by its name, taken from gpNames, as a one-element name array.
            const int result = ZelsysSetDoubleGlobalParamValue(c->system, 1, &name, &v);
            // The reload runs before the result is checked, so the cached values match the system
            // even when the set failed.
            fmiloadgp(c);
            if (result != 0)
                return FmiFail(c, "%sfmi2SetReal: cannot set the value of #r%d# (real or integer global parameter %d)",
                              ir, ii);
            LogReal(c, "%sfmi2SetReal, #r%d# = %f (real or integer global parameter %d)",
                    "%sfmi2SetReal, #r%d# = NaN (real or integer global parameter %d)", r, v, index);
            break;
        }
        default:
            // States are set only through fmi2SetContinuousStates.
            return FmiFail(c, "%sfmi2SetReal called with a wrong value reference (%d)", ir);
        }
        return fmi2OK;
    };
    // Setters pass loadGlobals false; only the global cases load the globals, on demand.
    return ForEachReference(c, "fmi2SetReal", vr, nvr, false, each);
}

fmi2Status fmi2SetInteger(fmi2Component comp, const fmi2ValueReference vr[], size_t nvr, const fmi2Integer value[]) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (!ArraysGiven(c, vr, value, nvr, "fmi2SetInteger")) return fmi2Error;
    auto each = [&](size_t i, fmi2ValueReference r, unsigned index, int ir, int ii) -> fmi2Status {
        const int v = value[i];
        switch (VrKindOf(r)) {
        case VR_PARAMETER:
            // A value the layout refuses returns fmi2Error before the system is touched.
            if (FmiLayoutRefuses(c, ir, ii, v)) return fmi2Error;
            if (ZelsysSetIntParamValue(c->system, 1, &ii, &v) != 0)
                return FmiFail(c, "%sfmi2SetInteger called with a wrong value reference (%d) for parameter %d", ir,
                              ii);
            c->paramsChanged = 1;
            FmiLog(c, fmi2OK, "debug", "%sfmi2SetInteger, #i%d# = %d (parameter %d)", ir, v, ii);
            break;
        case VR_GLOBAL: {
            // As in fmi2SetReal, the globals are loaded before the check and again after the set,
            // whatever its result.
            fmiloadgp(c);
            if (!VrBelow(index, c->ngp) || !c->gpNames)
                return FmiFail(c,
                              "%sfmi2SetInteger called with a wrong value reference (%d) for global parameter %d",
                              ir, ii);
            const char* name = c->gpNames[index];
            const int result = ZelsysSetIntGlobalParamValue(c->system, 1, &name, &v);
            fmiloadgp(c);
            if (result != 0)
                return FmiFail(
                    c, "%sfmi2SetInteger: cannot set the value of #i%d# (real or integer global parameter %d)", ir,
                    ii);
            FmiLog(c, fmi2OK, "debug", "%sfmi2SetInteger, #i%d# = %d (real or integer global parameter %d)", ir, v,
                   ii);
            break;
        }
        default:
            return FmiFail(c, "%sfmi2SetInteger called with a wrong value reference (%d)", ir);
        }
        return fmi2OK;
    };
    return ForEachReference(c, "fmi2SetInteger", vr, nvr, false, each);
}

fmi2Status fmi2SetBoolean(fmi2Component comp, const fmi2ValueReference[], size_t, const fmi2Boolean[]) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    // The call is logged at fmi2Discard but returns fmi2Error, and it moves the component to the
    // error state even when no values are named.
    FmiLog(c, fmi2Discard, "error", "%sfmi2SetBoolean: not supported\n");
    c->state = FMI_STATE_ERROR;
    return fmi2Error;
}

fmi2Status fmi2SetString(fmi2Component comp, const fmi2ValueReference vr[], size_t nvr, const fmi2String value[]) {
    InternalComponent* c = AsComponent(comp);
    if (!c) return fmi2Fatal;
    if (!ArraysGiven(c, vr, value, nvr, "fmi2SetString")) return fmi2Error;
    auto each = [&](size_t i, fmi2ValueReference r, unsigned index, int ir, int ii) -> fmi2Status {
        // Latin-1 inside: a text that is not valid UTF-8 (or no text) is refused.
        char* latin1 = value[i] ? filter_noniso(value[i]) : nullptr;
        // Release frees the converted text on every return path out of this lambda, including each
        // FmiFail return.
        struct Release {
            char* p;
            ~Release() { std::free(p); }
        } release{latin1};
        const std::string shown = FmiEscapeText(value[i]);
        switch (VrKindOf(r)) {
        case VR_PARAMETER: {
            const char* text = latin1;
            // A null or unconvertible text leaves latin1 null and is refused with the same message
            // as an unknown parameter.
            if (!latin1 || ZelsysSetStringParamValue(c->system, 1, &ii, &text) != 0)
                return FmiFail(c, "%sfmi2SetString called with a wrong value reference (%d) for parameter %d", ir,
                              ii);
            FmiLog(c, fmi2OK, "debug", "%sfmi2SetString, #s%d# = \"%s\" (text parameter %d)", ir, shown.c_str(),
                   ii);
            break;
        }
        case VR_GLOBAL: {
            fmiloadgp(c);
            if (!VrBelow(index, c->ntextgp) || !c->textGpNames)
                return FmiFail(
                    c, "%sfmi2SetString called with a wrong value reference (%d) for text global parameter %d", ir,
                    ii);
            const char* name = c->textGpNames[index];
            const char* text = latin1;
            // A text that could not be converted gives -1 here, so it goes through the same
            // refusal as a failed set, after the reload.
            const int result = latin1 ? ZelsysSetStringGlobalParamValue(c->system, 1, &name, &text) : -1;
            fmiloadgp(c);
            if (result != 0)
                return FmiFail(c, "%sfmi2SetString: cannot set the value of #s%d# (text global parameter %d)", ir,
                              ii);
            FmiLog(c, fmi2OK, "debug", "%sfmi2SetString, #s%d# = \"%s\" (text global parameter %d)", ir,
                   shown.c_str(), ii);
            break;
        }
        default:
            return FmiFail(c, "%sfmi2SetString called with a wrong value reference (%d)", ir);
        }
        return fmi2OK;
    };
    // As with the other setters, the globals are loaded only inside the global case.
    return ForEachReference(c, "fmi2SetString", vr, nvr, false, each);
}

}  // extern "C"

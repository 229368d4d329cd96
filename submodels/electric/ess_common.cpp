// Battery library: object creation from the submodel's interpolation
// settings, input-name sets, charge state, transition weight, range rule.
#include <cmath>
#include <cstdio>

#include "ess_api.h"
#include "ess_internal.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "tables/strobj_api.h"

namespace ess {

// units[0] is left null because Create fills it with the output unit, so each input's unit sits
// one index after its name.
const InputSet kElectrical = {3, {"soc", "Temp", "I"}, {nullptr, "%", "degC", "A"}};
const InputSet kSocTemp = {2, {"soc", "Temp"}, {nullptr, "%", "degC"}};
const InputSet kSoc = {1, {"soc"}, {nullptr, "%"}};
const InputSet kSohc = {1, {"sohc"}, {nullptr, "%"}};
const InputSet kSohr = {1, {"sohr"}, {nullptr, "%"}};
const InputSet kRateC = {4, {"soc", "I", "Temp", "sohc"}, {nullptr, "%", "A", "degC", "%"}};
const InputSet kRateR = {4, {"soc", "I", "Temp", "sohr"}, {nullptr, "%", "A", "degC", "%"}};
const InputSet kCurrent = {1, {"I"}, {nullptr, "A"}};
const InputSet kTemp = {1, {"Temp"}, {nullptr, "degC"}};

// The bound k <= kMaxInputs allows kMaxInputs+1 entries, enough for a unit list with the output
// first. snprintf truncates any name longer than its buffer.
NameCopy::NameCopy(const char* const* names, int32_t n) {
    for (int32_t k = 0; k < n && k <= kMaxInputs; ++k) {
        std::snprintf(text[k], sizeof text[k], "%s", names[k]);
        ptr[k] = text[k];
    }
}

// The settings are shifted to the object's numbering (interp+1, discHandling-1). Each input gets
// two ends. Cubic interpolation (interp 2) forces end mode 1, and socAxis gives the first input's
// two ends socLinMode instead of linMode.
ObjectOptions MakeOptions(const InterpSettings& s, int32_t nInputs, bool socAxis, int32_t dim) {
    ObjectOptions o{};
    o.dim = dim;
    o.interp = s.interp + 1;
    o.discFlag = s.discHandling - 1;
    const bool cubic = s.interp == 2;
    for (int32_t k = 0; k < 2 * nInputs && k < 2 * kMaxInputs; ++k) {
        const int32_t lin = (socAxis && k < 2) ? s.socLinMode : s.linMode;
        o.ends[k] = cubic ? 1 : lin;
        o.extModes[k] = s.cubicMode;
        o.slopes[k] = 0.0;
    }
    return o;
}

// A count outside 0..kMaxInputs gives -1 without calling strinitu_. The unit copy holds n+1
// entries.
int32_t CreateObject(const char* text, const char* const* names, int32_t n, const char* const* units,
                     ObjectOptions o) {
    if (n < 0 || n > kMaxInputs) return -1;
    NameCopy nameCopy(names, n), unitCopy(units, n + 1);
    return strinitu_(text, &o.dim, nameCopy.ptr, &n, &o.interp, o.ends, o.extModes, o.slopes, &o.discFlag,
                     unitCopy.ptr);
}

// The output unit goes first, followed by the set's input units.
int32_t Create(const char* text, const InputSet& set, const char* outUnit, const InterpSettings& s, bool socAxis,
               int32_t dim) {
    const char* units[kMaxInputs + 1] = {outUnit};
    for (int32_t k = 1; k <= set.n; ++k) units[k] = set.units[k];
    return CreateObject(text, set.names, set.n, units, MakeOptions(s, set.n, socAxis, dim));
}

// The slot is written only on success; on failure it keeps its old value.
int32_t CreateInto(int32_t* slot, const char* text, const InputSet& set, const char* outUnit,
                   const InterpSettings& s, const char* message, bool socAxis, int32_t dim) {
    const int32_t h = Create(text, set, outUnit, s, socAxis, dim);
    if (h < 0) {
        zelfprintf(stderr, "%s", message);
        return 0;
    }
    *slot = h;
    return 1;
}

// The message is used as a format with arg as its one argument.
int32_t Eval(int32_t* slot, double* x, double* y, const char* message, int32_t arg) {
    if (streval_(slot, x, y)) return 1;
    zelfprintf(stderr, message, arg);
    return 0;
}

// The stored state follows the current's sign only when getofg_ returns 0. Otherwise a sign change
// just declares a discontinuity, and the stored state is returned unchanged.
int32_t ChargeState(double I, int32_t* slot0) {
    const int32_t charging = I > 0.0 ? 1 : 0;
    if (getofg_() == 0) *slot0 = charging;
    if (charging != *slot0) essdisloc_();
    return *slot0;
}

double TransitionWeight(double I, double Imin) { return 0.5 + 0.5 * std::tanh(-3.0 * I / Imin); }

// A bad value always declares a discontinuity, but gives 0 and a message only when getofg_ is 0.
int32_t CheckRange(bool bad, const char* message, int32_t arg) {
    if (!bad) return 1;
    essdisloc_();
    if (getofg_() != 0) return 1;
    zelfprintf(stderr, message, arg);
    return 0;
}

}  // namespace ess

extern "C" {

void essdisloc_(void) {
    int32_t one = 1;
    disloc_(&one);
}

// For example, x=-8 and p=1/3 give -2.
double powESS_(double x, double p) { return x >= 0.0 ? std::pow(x, p) : -std::pow(-x, p); }

}

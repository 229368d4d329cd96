// Shared pieces of the battery library: how a characteristic text becomes an
// expression-or-table object (the submodel's interpolation settings turned
// into the object's options), the input-name sets, the charge-state rule, the
// smooth charge/discharge weight and the rule for values that must be
// positive.
#pragma once

#include <cstdint>

namespace ess {

// The submodel's four interpolation settings (and the soc-axis linear mode of
// the open-circuit-voltage objects).
struct InterpSettings {
    int32_t interp;        // 1 linear, 2 cubic
    int32_t linMode;       // other datafile linear out-of-range mode
    int32_t discHandling;  // 1 or 2
    int32_t cubicMode;     // cubic out-of-range mode
    int32_t socLinMode;    // soc axis of the ocv objects (0: use linMode)
};

constexpr int kMaxInputs = 5;   // the converter's losses take five

// What a characteristic's object is created with.
struct ObjectOptions {
    int32_t dim;
    int32_t interp;
    int32_t discFlag;
    int32_t ends[2 * kMaxInputs];
    int32_t extModes[2 * kMaxInputs];
    double slopes[2 * kMaxInputs];
};

// An input set: names and their units; units[0] is replaced by the output
// unit of each characteristic.
struct InputSet {
    int32_t n;
    const char* names[kMaxInputs];
    const char* units[kMaxInputs + 1];  // entry 0 unused
};

extern const InputSet kElectrical;     // soc, Temp, I
extern const InputSet kSocTemp;        // soc, Temp (ocv of two inputs, limits)
extern const InputSet kSoc;            // soc
extern const InputSet kSohc;
extern const InputSet kSohr;
extern const InputSet kRateC;          // soc, I, Temp, sohc
extern const InputSet kRateR;          // soc, I, Temp, sohr
extern const InputSet kCurrent;        // I
extern const InputSet kTemp;           // Temp

// Writable copies of names or units (the expression parser edits the names
// it is given in place): at most kMaxInputs + 1 of them.
struct NameCopy {
    char text[kMaxInputs + 1][16];
    char* ptr[kMaxInputs + 1];
    NameCopy(const char* const* names, int32_t n);
};

// The options handed to the object: interpolation code = type + 1,
// discontinuity flag = handling - 1, the linear mode on every end (the soc
// mode on the first axis when socAxis), forced to 1 under cubic
// interpolation, the cubic mode, extra values 0, dimension dim.
ObjectOptions MakeOptions(const InterpSettings& s, int32_t nInputs, bool socAxis, int32_t dim);

// Creates the object of text over n named inputs (units: the output unit,
// then one per input) with the options o, from copies of the names and
// units; returns the handle or -1 (after the object service's own message).
// Every characteristic of the battery and power-electronics laws is made
// here.
int32_t CreateObject(const char* text, const char* const* names, int32_t n, const char* const* units,
                     ObjectOptions o);

// Creates the object of text over the set, with the output unit; returns the
// handle or -1 (after the object service's own message).
int32_t Create(const char* text, const InputSet& set, const char* outUnit, const InterpSettings& s,
               bool socAxis = false, int32_t dim = -1);

// Creates into *slot; on failure prints message and returns 0.
int32_t CreateInto(int32_t* slot, const char* text, const InputSet& set, const char* outUnit,
                   const InterpSettings& s, const char* message, bool socAxis = false, int32_t dim = -1);

// Evaluates the object in slot at x; on failure prints message (a format
// with one %d, given arg) and returns 0.
int32_t Eval(int32_t* slot, double* x, double* y, const char* message, int32_t arg = 0);

// Charge-state rule on the shared slot: returns the charge state used (1
// charging, 0 discharging; a current of exactly 0 is discharge).
int32_t ChargeState(double I, int32_t* slot0);

// Transition weight w = 0.5 + 0.5 tanh(-3 I / Imin).
double TransitionWeight(double I, double Imin);

// Rule for a value that must lie in range: bad values declare a
// discontinuity; in a free evaluation the message is printed (format with
// one %d, given arg) and the result is 0; otherwise 1.
int32_t CheckRange(bool bad, const char* message, int32_t arg = 0);

}  // namespace ess

// Helpers of inverter submodels: the characteristics of a semiconductor
// (switching energy, threshold voltage, slope resistance) as
// expression-or-table objects, the energy of one switching event, the
// space-vector sector projection and range wrapping.
#include <cmath>
#include <cstdio>
#include <limits>

#include "runtime/messages.h"
#include "submodels/electric/esc_api.h"
#include "submodels/electric/ess_internal.h"
#include "tables/strobj_api.h"

namespace {

// Largest input count of the characteristics below; units holds one slot more because the result
// unit comes first.
constexpr int kMaxTokens = 3;

// One characteristic: its input names and units (result unit first).
struct Characteristic {
    int32_t nTokens;
    const char* tokens[kMaxTokens];
    // Only the first nTokens entries are used: units[0] is the result unit and units[1..nTokens]
    // follow the tokens in order.
    const char* units[kMaxTokens + 1];
};

// The order u, i, temp is the order in which ESCSwLoss_ fills its evaluation point.
const Characteristic kSwitchingEnergy = {3, {"u", "i", "temp"}, {"J", "V", "A", "degC"}};
const Characteristic kThresholdVoltage = {1, {"temp"}, {"V", "degC"}};
const Characteristic kSlopeResistance = {1, {"temp"}, {"Ohm", "degC"}};

// A null setting pointer skips creation and leaves h at -1, so it reports the same failure as a
// failed creation.
int32_t InitCharacteristic(const Characteristic& c, const char* text, int32_t* interp, int32_t* linMode,
                           int32_t* disc, int32_t* cubMode, int32_t* handle) {
    int32_t h = -1;
    if (interp && linMode && disc && cubMode && handle) {
        // Interpolation type 2 forces the linear out-of-range mode to 1 and writes it back into
        // the caller's variable before the settings are copied.
        if (*interp == 2) *linMode = 1;
        const ess::InterpSettings s{*interp, *linMode, *disc, *cubMode, 0};
        h = ess::CreateObject(text, c.tokens, c.nTokens, c.units, ess::MakeOptions(s, c.nTokens, false, c.nTokens));
    }
    // The handle is written on failure too, so callers find -1 there.
    if (handle) *handle = h;
    if (h != -1) return 1;
    zelfprintf(stderr, "\nError in strinitu initialization.\n");
    return 0;
}

}  // namespace

extern "C" {

int32_t ESCInitSwLoss_(const char* text, int32_t* interp, int32_t* linMode, int32_t* disc, int32_t* cubMode,
                       int32_t* handle) {
    return InitCharacteristic(kSwitchingEnergy, text, interp, linMode, disc, cubMode, handle);
}

int32_t ESCInitCondV_(const char* text, int32_t* interp, int32_t* linMode, int32_t* disc, int32_t* cubMode,
                      int32_t* handle) {
    return InitCharacteristic(kThresholdVoltage, text, interp, linMode, disc, cubMode, handle);
}

int32_t ESCInitCondR_(const char* text, int32_t* interp, int32_t* linMode, int32_t* disc, int32_t* cubMode,
                      int32_t* handle) {
    return InitCharacteristic(kSlopeResistance, text, interp, linMode, disc, cubMode, handle);
}

int32_t ESCSwLoss_(int32_t* mode, double* Eref, double* i, double* iref, double* u, double* uref, double* temp,
                   int32_t* handle, double* E) {
    if (!mode || !i || !u || !E) return 0;
    // Mode 1 computes E = Eref (|u|/uref)(|i|/iref). For example, Eref 2 mJ, u 300 V at uref 600 V
    // and i 50 A at iref 100 A give 0.5 mJ. Only this branch needs the reference pointers.
    if (*mode == 1) {
        if (!Eref || !iref || !uref) return 0;
        *E = *Eref * std::fabs(*u) / *uref * std::fabs(*i) / *iref;
        return 1;
    }
    // Any other mode evaluates the characteristic; without temp it is evaluated at 0 degC.
    double x[3] = {std::fabs(*u), std::fabs(*i), temp ? *temp : 0.0};
    return streval_(handle, x, E) ? 1 : 0;
}

void vectorProjection_(double* x, double* y, double* c1, double* c2, int32_t* sector) {
    if (!x || !y || !c1 || !c2 || !sector) return;
    const double X = *x, Y = *y, s = std::sqrt(3.0);
    // The zero vector is handled first, because the quadrant tests below would put it in
    // sub-sector 1.
    if (X == 0.0 && Y == 0.0) {
        *c1 = 0.0;
        *c2 = 0.0;
        *sector = 0;
        return;
    }
    int32_t k;
    // Each quadrant is split into three 30-degree sub-sectors by comparing the coordinates across
    // the 30- and 60-degree lines, and a point on an axis goes to the quadrant tested first. For
    // (1, 0.3), X >= sqrt(3) Y (0.52) gives k = 1.
    if (X >= 0.0 && Y >= 0.0)
        k = X >= s * Y ? 1 : (Y <= s * X ? 2 : 3);
    else if (X <= 0.0 && Y >= 0.0)
        k = Y >= s * (-X) ? 4 : (s * Y >= -X ? 5 : 6);
    else if (X <= 0.0 && Y <= 0.0)
        k = -X >= s * (-Y) ? 7 : (s * (-X) >= -Y ? 8 : 9);
    else
        k = s * X <= -Y ? 10 : (X <= s * (-Y) ? 11 : 12);
    *sector = k;
    // Sub-sectors pair into 60-degree sectors (k 1 and 2 give 1, up to 11 and 12 giving 6). (c1,
    // c2) solve (X, Y) = c1 e1 + c2 e2 for the sector's bounding unit vectors. In sector 1 (0 and
    // 60 degrees), (1, 0.3) gives c1 = 0.827 and c2 = 0.346.
    switch ((k + 1) / 2) {
    case 1:
        *c1 = X - Y / s;
        *c2 = 2.0 * Y / s;
        break;
    case 2:
        *c1 = Y / s - X;
        *c2 = X + Y / s;
        break;
    case 3:
        *c1 = 2.0 * Y / s;
        *c2 = -X - Y / s;
        break;
    case 4:
        *c1 = -2.0 * Y / s;
        *c2 = Y / s - X;
        break;
    case 5:
        *c1 = -X - Y / s;
        *c2 = X - Y / s;
        break;
    default:
        *c1 = X + Y / s;
        *c2 = -2.0 * Y / s;
    }
}

double modulo_esc_(double* x, double* offset, double* lo, double* hi) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    if (!x || !offset || !lo || !hi) return kNaN;
    const double w = *hi - *lo;
    // A zero or negative width returns x without the offset.
    if (w <= 0.0) return *x;
    const double v = *x + *offset;
    if (!std::isfinite(v) || !std::isfinite(*lo) || !std::isfinite(*hi) || !std::isfinite(w)) return kNaN;
    // Whole periods counted from 0, in double: no integer overflow.
    const double n = std::trunc(v / w);
    // r has the sign of v and |r| < w. For v = 7.5 in [-1, 1] (w = 2), n = 3 and r = 1.5, and one
    // step down gives -0.5.
    double r = v - w * n;
    // The remaining periods to lo or hi are counted, not stepped one by one;
    // the few single steps after absorb rounding and always end.
    if (r > *hi) {
        const double k = std::ceil((r - *hi) / w);
        if (k > 1.0) r -= (k - 1.0) * w;
        for (int step = 0; step < 4 && r > *hi; ++step) r -= w;
    }
    // For a range far from 0, say v = 105 in [100, 102], r = 1 and k = 50, so a jump of 49 periods
    // gives 99 and one step gives 101. A value equal to lo or hi is kept as it is.
    if (r < *lo) {
        const double k = std::ceil((*lo - r) / w);
        if (k > 1.0) r += (k - 1.0) * w;
        for (int step = 0; step < 4 && r < *lo; ++step) r += w;
    }
    return r;
}

}  // extern "C"

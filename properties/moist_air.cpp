// Moist air: the library record and its set-up, the saturation curve of water
// vapour with its derivative and inverse, the saturated humidity ratio and
// the conversions between relative humidity and humidity ratio.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "properties/gas_api.h"
#include "properties/liquid_api.h"
#include "properties/liquid_props.h"
#include "properties/moist_internal.h"
#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/propslots.h"
#include "runtime/zelsystem.h"
#include "tables/ndspline_api.h"
#include "tables/strobj_api.h"

namespace {

// Slot number of "TH_Air", looked up once per process (-1 until then).
int THPropsIdx = -1;

// ln 10, which turns the derivative of the exponent into the derivative of 10^f in DPsat, DXsDT
// and TsatFrom.
constexpr double kLn10 = 2.302585092994046;

// Dry air and water vapour as given: equation of state, cp/h/s (NASA nine
// coefficients), viscosity and conductivity laws.
const double kAirEos[8] = {0, 0.0289651159, 132.45, 3790000, 0.037, 67.9, 1790, 0};
const double kAirCphs[22] = {
    2, 200, 1000, 6000,
    10099.5, -196.8276, 5.009155, -0.005761014, 1.06686e-05, -7.940298e-09, 2.185232e-12, -176.7967, -3.921504,
    241521.4, -1257.875, 5.144559, -0.0002138542, 7.065228e-08, -1.071483e-11, 6.5778e-16, 6462.263, -8.147412};
const double kAirMu[17] = {3, 200, 1000, 5000, 15000,
                           0.6216316, -36.60056, -1396.818, 1.815022,
                           0.8388077, 471.4665, -146780.7, -0.04785247,
                           0.8509112, 781.7794, -639388.8, -0.1933531};
const double kAirLambda[17] = {3, 200, 1000, 5000, 15000,
                               0.8351316, 83.79024, -10912.53, 0.6451952,
                               0.8943614, 193.1717, -37924.99, 0.1534105,
                               1.406851, -1354.762, 13532350, -4.438968};
const double kVapEos[8] = {0, 0.01801528, 647.1, 22064000, 0.3443, 273.16, 2000, 0};
const double kVapCphs[22] = {
    2, 200, 1000, 6000,
    -39479.61, 575.5731, 0.9317827, 0.007222713, -7.342557e-06, 4.955043e-09, -1.336933e-12, -33039.74, 17.24206,
    1034972, -2412.699, 4.646111, 0.002291998, -6.83683e-07, 9.426469e-11, -4.822381e-15, -13842.87, -7.978149};
const double kVapMu[17] = {3, 373.2, 1073.2, 5000, 15000,
                           0.5001956, -697.128, 88163.89, 3.083651,
                           0.5898854, -537.6981, 54263.51, 2.338637,
                           0.6433009, -95.66891, -377422.8, 1.812519};
const double kVapLambda[17] = {3, 373.2, 1073.2, 5000, 15000,
                               1.096639, -555.1343, 106234.1, -0.2466455,
                               0.3936793, -2252.423, 612174.6, 5.801132,
                               -0.4185874, -14096.65, 19179190, 14.34561};

// The fluid characteristic of liquid water (positions 0 to 70).
void WaterCharacteristic(double d[71]) {
    const double head[26] = {20, 2, 100000, 20, 1.0 / 998, 0.001005, 4183, 0.598, 0, 5e7, -1, 100,
                             0.0002115, 3.831e-06, -4.6e-10, 0, 1.058e-19, -0.01059, 4.522e-05,
                             4.6e-10, -0.0001922, 3.437e-06, -1.836e-12, -5.381e-10, 0.002952,
                             -1.448e-05};
    const double tail[11] = {1.4, 2e-05, 50000, 40000, 2e-05, 200, 1.2, 1004, 1850, 0.026, 0.017};
    for (int i = 0; i < 71; ++i) d[i] = 0.0;
    for (int i = 0; i < 26; ++i) d[i] = head[i];
    for (int i = 0; i < 11; ++i) d[60 + i] = tail[i];
}

// Registers a blank gas at the index, then replaces all of its data with the given tables and
// name.
void RegisterGas(int index, const char* name, const double* eos, const double* cphs, const double* mu,
                 const double* lambda) {
    TpGas* g = sag_register_blank_gas_(index, "not applicable", 0, 1);
    sag_reinit_all_gas_data(eos, cphs, mu, lambda, name, g);
}

// The slot of the current system; a fatal stop without one.
void** Slot() {
    ZELSystem* sys = GetGlobalSystem();
    if (!sys) ZelExit(1);
    if (THPropsIdx < 1) THPropsIdx = ZelGetPropertyIndex("TH_Air");
    return &sys->propertySlots[THPropsIdx];
}

// At-end release of the record: it goes with the run of its system, and the
// next guarded call creates a new one.
void FreeTHAirAtEnd(int, void* slot) {
    void** s = static_cast<void**>(slot);
    std::free(*s);
    *s = nullptr;
}

[[noreturn]] void SetupFailed(const char* what) {
    zelfprintf(stderr, "%s", what);
    zelfprintf(stderr, "\nTerminating the program.");
    ZelExit(1);
}

// Humidity ratio of vapour pressure pv over the distance d = p - (pressure
// of saturation or of the vapour), with the limit form at d <= 1e-9 Pa.
double RatioOf(const MoistConstants& k, double pv, double d, bool* limit) {
    const bool lim = d <= 1e-9;
    if (limit) *limit = lim;
    return lim ? k.cst_a * pv * 1e9 : k.cst_a * pv / d;
}

}  // namespace

namespace moist {

// The flag is cleared before moist_init_ runs, so each raise of the flag costs one set-up.
// InitGlobalTHAir raises it when a record is created, and ResetMoistAirFlag raises it at the end
// of a run.
THAir* Guard() {
    void** slot = Slot();
    auto* a = static_cast<THAir*>(*slot);
    if (!a) a = InitGlobalTHAir();
    if (a->setupFlag) {
        a->setupFlag = 0;
        moist_init_();
    }
    return a;
}

// T in kelvin, result in Pa.
double Psat(double T) {
    return 133.32 * std::pow(10.0, 29.8605 - 3152.2 / T - 7.3037 * std::log10(T) + 2.4247e-9 * T + 1.809e-6 * T * T);
}

// The derivative of 10^f is 10^f ln10 f', where f' = 3152.2/T^2 - 7.3037/(T ln10) + 2.4247e-9 + 2
// * 1.809e-6 T.
double DPsat(double T) {
    return Psat(T) * kLn10 * (3152.2 / (T * T) - 7.3037 / (T * kLn10) + 2.4247e-9 + 3.618e-6 * T);
}

// t is the starting guess, and it is returned unchanged if it already matches within 1e-9
// relative. The result is NaN for non-positive or non-finite p, or when the final check fails.
double TsatFrom(double p, double t) {
    if (std::fabs(Psat(t) / p - 1.0) < 1e-9) return t;
    if (!(p > 0.0) || !std::isfinite(p)) return std::nan("");
    // psat rises strictly from 0 at 0 K to infinity, so every positive
    // pressure has one root.  log10 psat has no underflow and is close to
    // linear in T over a bracket: Newton on it, halving when a step leaves
    // the bracket.
    const double lp = std::log10(p / 133.32);
    auto f = [lp](double T) {
        return 29.8605 - 3152.2 / T - 7.3037 * std::log10(T) + 2.4247e-9 * T + 1.809e-6 * T * T - lp;
    };
    auto df = [](double T) { return 3152.2 / (T * T) - 7.3037 / (T * kLn10) + 2.4247e-9 + 3.618e-6 * T; };
    // f(1 K) is near -3122 minus log10(p / 133.32), which stays negative for any positive double,
    // so lo = 1 always brackets from below. hi doubles until f turns positive.
    double lo = 1.0, hi = 1000.0;
    while (f(hi) <= 0.0) hi *= 2.0;
    if (!(t > lo && t < hi)) t = 0.5 * (lo + hi);
    for (int i = 0; i < 200; ++i) {
        const double v = f(t);
        if (v < 0.0) lo = t;
        else hi = t;
        double next = t - v / df(t);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        // The search stops when the step no longer moves t, the bracket shrinks to 1e-15 relative,
        // or Psat matches within 1e-13.
        const bool still = next != t && hi - lo > 1e-15 * hi;
        t = next;
        if (!still || std::fabs(Psat(t) / p - 1.0) < 1e-13) break;
    }
    return std::fabs(Psat(t) / p - 1.0) < 1e-9 ? t : std::nan("");
}

// The saturated humidity ratio is RatioOf with pv = psat(T) and d = p - psat.
double Xs(const MoistConstants& k, double p, double T, bool* limit) {
    const double ps = Psat(T);
    return RatioOf(k, ps, p - ps, limit);
}

double DXsDp(const MoistConstants& k, double p, double T) {
    const double ps = Psat(T), d = p - ps;
    // With x = cst_a ps / (p - ps), dx/dp = -cst_a ps / d^2. The limit form uses 1e18 = (1e9)^2,
    // consistent with d floored at 1e-9 in RatioOf.
    return d <= 1e-9 ? -k.cst_a * ps * 1e18 : -k.cst_a * ps / (d * d);
}

double DXsDT(const MoistConstants& k, double p, double T) {
    const double d = p - Psat(T);
    // d/dT of cst_a ps / (p - ps) is cst_a ps' (d + ps) / d^2 = p cst_a ps' / d^2.
    return d <= 1e-9 ? p * k.cst_a * DPsat(T) * 1e18 : p * k.cst_a * DPsat(T) / (d * d);
}

}  // namespace moist

extern "C" {

THAir* InitGlobalTHAir(void) {
    // calloc zeroes the constants and handles until moist_init_ fills them.
    auto* a = static_cast<THAir*>(std::calloc(1, sizeof(THAir)));
    if (!a) MemoryError("InitGlobalTHAir");
    a->setupFlag = 1;
    void** slot = Slot();
    *slot = a;
    // The at-end hook frees this record and clears the slot when the run ends.
    ZelInstallAtEndPtr(&FreeTHAirAtEnd, slot);
    return a;
}

// Gases and liquid are registered first because the constants below are read back from them. The
// enthalpy zeros h0 are taken at 611 Pa and 273.16 K (0.01 degC for the liquid call).
void moist_init_(void) {
    void** slot = Slot();
    auto* a = static_cast<THAir*>(*slot);
    if (!a) a = InitGlobalTHAir();
    RegisterGas(MOIST_DA_INDEX, "dry air for environmental moist air mixture", kAirEos, kAirCphs, kAirMu,
                kAirLambda);
    RegisterGas(MOIST_WV_INDEX, "water vapour for environmental moist air mixture", kVapEos, kVapCphs, kVapMu,
                kVapLambda);
    double water[71];
    WaterCharacteristic(water);
    RegisterThFluidProp_(water, "water", MOIST_LW_INDEX, 0);

    MoistConstants& k = a->k;
    int sel = 1, da = MOIST_DA_INDEX, wv = MOIST_WV_INDEX, lw = MOIST_LW_INDEX;
    get_gas_element_(&sel, &k.r_da, &da);
    get_gas_element_(&sel, &k.r_wv, &wv);
    // Molar mass from the specific gas constant: M = 8.3145 / r.
    k.mmol_da = 8.3145 / k.r_da;
    k.mmol_wv = 8.3145 / k.r_wv;
    double p = MOIST_PREF, T = MOIST_TREFK, t = MOIST_TREFC;
    k.h0_da = sagh_(&p, &T, &da);
    k.h0_wv = sagh_(&p, &T, &wv);
    k.h0_lw = tfhpti_(&p, &t, &lw);
    k.cst_a = k.mmol_wv / k.mmol_da;
    k.cst_b = std::sqrt(k.cst_a);
    k.cst_c = std::sqrt(k.cst_b);
    k.cst_d = std::sqrt(8.0 * (1.0 + k.cst_a)) / k.cst_c;

    // Raises setupFlag at the end of a run, so the next Guard sets the library up again.
    ZelInstallAtEnd(&ResetMoistAirFlag, 0);

    char name[] = "T";
    char* names[1] = {name};
    int32_t dim = 1, nNames = 1, interp = 2, ends[2] = {1, 1}, modes[2] = {1, 1}, disc = 0;
    double endValues[2] = {0.0, 0.0};
    // An expression object of the same formula as Psat, in the variable T. A negative handle is
    // fatal.
    a->psatExpr = strinit_("133.32*10^(29.8605-3.1522e3/T-7.3037*log10(T)+2.4247e-9*T+1.809e-6*T*T)", &dim, names,
                           &nNames, &interp, ends, modes, endValues, &disc);
    if (a->psatExpr < 0) SetupFailed("\nUnable to initialize saturation curves.");

    // 100 temperatures from 253.15 K to about 647.13 K (253.15 + 99 * 3.9796). Psat rises with T,
    // so ps is an increasing axis, and the spline gives T as a function of psat.
    double ps[100], ts[100];
    for (int i = 0; i < 100; ++i) {
        ts[i] = 253.15 + 3.97959595959596 * i;
        ps[i] = moist::Psat(ts[i]);
    }
    double* axes[1] = {ps};
    int32_t n = 1, points = 100, splEnds[2] = {1, 1}, extModes[2] = {1, 1};
    double slopes[2] = {0.0, 0.0};
    a->tsatSpline = splinitnd_(&n, &points, axes, ts, splEnds, slopes, extModes, &disc);
    if (a->tsatSpline < 0) SetupFailed("\nUnable to initialize inverse of saturation curves.");
}

// Does nothing when there is no system or the slot index has not been looked up yet.
void ResetMoistAirFlag(int, int) {
    ZELSystem* sys = GetGlobalSystem();
    if (!sys || THPropsIdx < 1) return;
    auto* a = static_cast<THAir*>(sys->propertySlots[THPropsIdx]);
    if (a) a->setupFlag = 1;
}

void moist_pressWvSatA_(double* T, double* psat) { *psat = moist::Psat(*T); }

void moist_dpressWvSatA_(double* T, double* dpsat) { *dpsat = moist::DPsat(*T); }

// The spline gives a first guess, up to twelve Newton steps on Psat refine it, and TsatFrom then
// confirms or re-solves the result. A NaN is reported on stderr and still returned.
void moist_tempSatK_(double* p, double* T) {
    THAir* a = moist::Guard();
    double t = 0.0;
    spleval_(&a->tsatSpline, p, &t);
    for (int i = 0; i < 12; ++i) {
        const double d = *p - moist::Psat(t);
        t += d / moist::DPsat(t);
        if (std::fabs(d) < 1e-10) break;
    }
    // Far outside the tabulated range the twelve steps need not converge.
    t = moist::TsatFrom(*p, t);
    if (std::isnan(t))
        zelfprintf(stderr, "\nNo saturation temperature of water vapour at pressure %g Pa.\n", *p);
    *T = t;
}

// Returns 1 when the limit form of RatioOf was used, otherwise 0.
int moist_ahsat_(double* p, double* T, double* xs) {
    bool limit = false;
    *xs = moist::Xs(moist::K(), *p, *T, &limit);
    return limit ? 1 : 0;
}

void moist_dahsatdp_(double* p, double* T, double* dxsdp) { *dxsdp = moist::DXsDp(moist::K(), *p, *T); }

void moist_dahsatdt_(double* p, double* T, double* dxsdT) { *dxsdT = moist::DXsDT(moist::K(), *p, *T); }

// rh is in percent, and rh <= 0 gives x = 0. Example: rh 150 gives pv = 1.5 psat and d = p - psat,
// so x = 1.5 xs; the excess over saturation is the fog.
void moist_rh_to_ah_(double* p, double* T, double* rh, double* x, int32_t* flag) {
    const MoistConstants& k = moist::K();
    if (*rh <= 0.0) {
        *x = 0.0;
        *flag = 0;
        return;
    }
    const double ps = moist::Psat(*T), pv = *rh * 0.01 * ps;
    // Beyond saturation the excess counts as fog: x = phi xs.
    const double d = *rh <= 100.0 ? *p - pv : *p - ps;
    bool limit = false;
    *x = RatioOf(k, pv, d, &limit);
    *flag = limit ? 1 : 0;
}

// Inverts x = cst_a pv / (p - pv) to pv = x p / (x + cst_a), then rh = 100 pv / psat. Above 100
// the value is capped, and fog = x - xs.
void moist_ah_to_rh_(double* p, double* T, double* x, double* rh, double* fog) {
    const MoistConstants& k = moist::K();
    *rh = 0.0;
    *fog = 0.0;
    if (*x <= 0.0) return;
    *rh = 100.0 * *x / (*x + k.cst_a) * *p / moist::Psat(*T);
    if (*rh > 100.0) {
        *rh = 100.0;
        *fog = *x - moist::Xs(k, *p, *T);
    }
}

// Up to xs this matches moist_ah_to_rh_. Above xs it gives rh = 100 x / xs, the inverse of
// moist_rh_to_ah_'s fog form. rh is capped, with fog reported, only when cap is 1; otherwise rh
// may exceed 100 with fog 0.
void moist_ah_to_rh2_(double* p, double* T, double* x, double* rh, double* fog, int32_t* cap) {
    const MoistConstants& k = moist::K();
    const double xs = moist::Xs(k, *p, *T);
    *rh = 0.0;
    *fog = 0.0;
    if (*x <= 0.0) return;
    const double ps = moist::Psat(*T);
    if (*x <= xs) {
        *rh = 100.0 * *p * *x / (*x + k.cst_a) / ps;
        return;
    }
    *rh = 100.0 * (*x / k.cst_a) * (*p - ps) / ps;
    if (*rh >= 100.0 && *cap == 1) {
        *rh = 100.0;
        *fog = *x - xs;
    }
}

void retrieve_data2_(double* h0_da, double* h0_wv, double* h0_lw, double* cst_a, double* pRefA, double* tRefK,
                     double* L0, int32_t* exprHandle, int32_t* da, int32_t* wv, int32_t* lw) {
    // Guard makes sure set-up has run before the constants are copied out.
    const THAir* a = moist::Guard();
    *h0_da = a->k.h0_da;
    *h0_wv = a->k.h0_wv;
    *h0_lw = a->k.h0_lw;
    *cst_a = a->k.cst_a;
    *pRefA = MOIST_PREF;
    *tRefK = MOIST_TREFK;
    *L0 = MOIST_L0;
    *exprHandle = a->psatExpr;
    *da = MOIST_DA_INDEX;
    *wv = MOIST_WV_INDEX;
    *lw = MOIST_LW_INDEX;
}

}  // extern "C"

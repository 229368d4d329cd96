// Isentropic enthalpy rise: the outlet state at (p out, s in) by a Newton
// iteration on (T, v), started from the previous solution; a two-phase outlet
// follows from the quality interpolation without iteration.  Non-convergence
// is not reported: the last iterate is returned.
#include "twophase/tpf_isentropic.h"

#include <cmath>

#include "linalg/denselu.h"
#include "runtime/discontinuity.h"
#include "runtime/zelsystem.h"
#include "twophase/tpf_control_volume.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

// Newton stops after this many passes even if it has not converged, and the last iterate is used
// as the outlet state.
constexpr int kMaxIterations = 100;
// Newton stops early only when both relative steps, dv·rho (that is dv/v) and dT/T, are at or
// below this size.
constexpr double kTolerance = 1e-14;

// Inlet state and outlet saturation state, filled once by Read and passed read-only to every
// solver step.
struct Ends {
    int fluid;
    int phaseIn;
    double pIn, pOut, rhoIn, Tin, hin, sIn;
    double rhoV, rhoL, Ts;  // outlet saturation
    // Read sets this to the medium's p_crit times 1000, so p_crit is taken to be in kPa.
    double pc;              // Pa
};

double S(int fluid, double rho, double T) { return tpf_unchecked::s_2(&rho, &T, &fluid); }
double U(int fluid, double rho, double T) { return tpf_unchecked::u_2(&rho, &T, &fluid); }
bool Number(double a, double b) { return !std::isnan(a) && !std::isnan(b); }
// Rounds a flag kept in a double to the nearest int, so 0.9999 gives 1 and 0.4 gives 0.
int Rounded(double flag) { return static_cast<int>(flag + 0.5); }

// True only when the runtime writes 1 into the flag; the second entry point treats this as a
// Jacobian evaluation.
bool Iterating() {
    int flag = 0;
    updateFlagAfterIterativeScheme_(&flag);
    return flag == 1;
}

Ends Read(double pIn, double pOut, double rhoIn, double rhoOut, int volIn, int volOut) {
    Ends e{};
    double p = pIn, rho = rhoIn, x, rV, rL, ts, T, h;
    int status;
    // Pressure and density go in as local copies because the thermo call takes them by pointer.
    tpf_thermo_2_(&volIn, &p, &rho, &T, &h, &x, &rV, &rL, &ts, &status);
    const STRUCT_VOL* in = tpf_get_STRUCT_VOL_instance(tpf_get_system_(), volIn);
    e.fluid = in->medium_number;
    e.phaseIn = in->phase;
    e.Tin = T;
    e.hin = h;
    // A two-phase inlet (phase 1) takes the quality-weighted saturated entropy at ts; for example
    // x = 0.25 gives sL + 0.25·(sV − sL). Any other phase uses the entropy at (rhoIn, T).
    e.sIn = e.phaseIn == 1 ? S(e.fluid, rL, ts) + x * (S(e.fluid, rV, ts) - S(e.fluid, rL, ts)) : S(e.fluid, rhoIn, T);
    p = pOut;
    rho = rhoOut;
    // Only the outlet's saturation results are kept in e; the outlet's T, h and x from this call
    // are discarded.
    tpf_thermo_2_(&volOut, &p, &rho, &T, &h, &x, &e.rhoV, &e.rhoL, &e.Ts, &status);
    e.pIn = pIn;
    e.pOut = pOut;
    e.rhoIn = rhoIn;
    e.pc = in->medium->p_crit * 1000.0;
    return e;
}

// A two-phase outlet: its density and the enthalpy rise; false otherwise.
// `sV`, `sL`: the outlet's saturated entropies.
bool TwoPhaseOutlet(const Ends& e, double sV, double sL, double* rho, double* dh) {
    // The negated range test also sends NaN entropies to false.
    if (!(e.sIn >= sL && e.sIn <= sV)) return false;
    // Outlet quality from entropy: for sL = 1, sV = 2 and sIn = 1.25, x = 0.25. The density then
    // follows from the quality-weighted specific volume.
    const double x = (e.sIn - sL) / (sV - sL);
    *rho = e.rhoL * e.rhoV / (e.rhoV + x * (e.rhoL - e.rhoV));
    // Saturated enthalpies are formed as u + p/rho at the outlet pressure.
    const double hV = U(e.fluid, e.rhoV, e.Ts) + e.pOut / e.rhoV;
    const double hL = U(e.fluid, e.rhoL, e.Ts) + e.pOut / e.rhoL;
    *dh = hL + x * (hV - hL) - e.hin;
    return true;
}

// Fresh start; true when the outlet is two-phase and `dh` is the result.
bool FreshStart(const Ends& e, double* rho, double* T, double* dh) {
    // With a subcritical outlet, the start is chosen by where sIn falls against the outlet's
    // saturated entropies.
    if (e.pOut <= e.pc) {
        const double sV = S(e.fluid, e.rhoV, e.Ts), sL = S(e.fluid, e.rhoL, e.Ts);
        // An entropy below saturated liquid means compressed liquid, so the inlet state is the
        // start.
        if (e.sIn < sL) {
            *rho = e.rhoIn;
            *T = e.Tin;
            return false;
        }
        if (TwoPhaseOutlet(e, sV, sL, rho, dh)) {
            *T = e.Ts;
            return true;
        }
        *rho = e.rhoV;
        *T = e.Ts;
        // The inlet entropy lies above saturated vapour, so the start is the saturated-vapour
        // point.
        return false;
    }
    // With a supercritical outlet, the inlet state is the start when the inlet is also
    // supercritical or its phase is 0.
    if (e.pIn > e.pc || e.phaseIn == 0) {
        *rho = e.rhoIn;
        *T = e.Tin;
        return false;
    }
    // Otherwise two points on the outlet isobar are found: Ta at the saturated-vapour density,
    // guessed from 1.01·t_crit, and Tb at the inlet density, guessed from Tin.
    int fluid = e.fluid, useGuess = 1, status;
    double p = e.pOut, rV = e.rhoV, rIn = e.rhoIn;
    double guess = 1.01 * tpf_get_TPF_MEDIA_instance(tpf_get_system_(), fluid)->t_crit;
    const double Ta = tpf_pv_to_t_(&p, &rV, &guess, &useGuess, &status, &fluid);
    const double sa = S(fluid, rV, Ta);
    if (e.sIn >= sa) {
        *rho = rV;
        *T = Ta;
        return false;
    }
    guess = e.Tin;
    const double Tb = tpf_pv_to_t_(&p, &rIn, &guess, &useGuess, &status, &fluid);
    const double sb = S(fluid, rIn, Tb);
    // Linear interpolation in entropy: for sb = 1, sa = 3 and sIn = 2, f = 0.5 gives the midpoint
    // of both T and rho.
    const double f = (e.sIn - sb) / (sa - sb);
    *T = Tb + (Ta - Tb) * f;
    *rho = rIn + (rV - rIn) * f;
    return false;
}

// The start of the iteration from the kept start values; true when the
// outlet is two-phase (`rho`, `T`: its density and Ts; `dh`: the result).
bool IterationStart(const Ends& e, double* rho, double* T, double* dh) {
    // If either end is at or above the critical pressure, the kept start values pass to Newton
    // unchanged.
    if (e.pIn >= e.pc || e.pOut >= e.pc) return false;
    const double sV = S(e.fluid, e.rhoV, e.Ts), sL = S(e.fluid, e.rhoL, e.Ts);
    double r;
    if (TwoPhaseOutlet(e, sV, sL, &r, dh)) {
        *rho = r;
        *T = e.Ts;
        return true;
    }
    // Moves the kept start onto the correct side of the dome. A superheated target with a start
    // denser than rhoV is moved to rhoV; a compressed-liquid target with a start lighter than rhoL
    // is moved to rhoL.
    if (e.sIn > sV && *rho > e.rhoV) {
        *rho = e.rhoV;
        *T = e.Ts;
    } else if (e.sIn < sL && *rho < e.rhoL) {
        *rho = e.rhoL;
        *T = e.Ts;
    }
    return false;
}

// Newton on (T, v) at the outlet pressure and the inlet entropy.
void Newton(const Ends& e, double* rho, double* T) {
    // The size 2 is a variable because matsol_ takes it by pointer.
    int fluid = e.fluid, two = 2;
    for (int it = 0; it < kMaxIterations; ++it) {
        double r = *rho, t = *T;
        const double dpdv = tpf_unchecked::dpdv_2(&r, &t, &fluid), dpdt = tpf_unchecked::dpdt_2(&r, &t, &fluid);
        const double cv = tpf_unchecked::dudt_2(&r, &t, &fluid), p = tpf_unchecked::p_2(&r, &t, &fluid), s = tpf_unchecked::s_2(&r, &t, &fluid);
        // Jacobian of (s, p) with respect to (T, v): ds/dT = cv/T, ds/dv = dp/dT by a Maxwell
        // relation, then dp/dT and dp/dv. In column-major order a[0] and a[1] are the T
        // derivatives.
        double a[4] = {cv / t, dpdt, dpdt, dpdv};  // column-major
        double b[2] = {e.sIn - s, e.pOut - p}, d[2] = {0.0, 0.0};
        matsol_(&two, a, b, d);
        // matsol_ solves a·d = b, so d holds the steps in T and v.
        const double dT = d[0], dv = d[1];
        const double rv = dv * r, rT = dT / t;
        // Example: rv = −0.8 and rT = −0.2 halves v, so rho doubles, and T moves 0.5/0.8 = 0.625
        // of its step. Damped passes skip the convergence test.
        if (rv < -0.5 || rT < -0.5) {
            // Damped step: the larger relative decrease is cut to a half,
            // the other variable moves by the same fraction of its step.
            if (std::fabs(rT) <= std::fabs(rv)) {
                *rho = 2.0 * r;
                *T = t + dT * (-0.5 / rv);
            } else {
                *T = 0.5 * t;
                *rho = r / (1.0 + dv * (-0.5 / rT) * r);
            }
            continue;
        }
        *rho = r / (1.0 + r * dv);
        *T = t + dT;
        // Convergence is checked only after a full, undamped step.
        if (std::fabs(rT) <= kTolerance && std::fabs(rv) <= kTolerance) break;
    }
}

// The enthalpy is built as u + p/rho at the outlet pressure, with the inlet enthalpy subtracted.
double Rise(const Ends& e, double rho, double T) { return U(e.fluid, rho, T) + e.pOut / rho - e.hin; }

}  // namespace

extern "C" {

// The start pair is kept in the inlet volume; a fresh start writes it into both volumes.
double tpf_dhis_comp_(double* pIn, double* pOut, double* rhoIn, double* rhoOut, int* volIn, int* volOut) {
    const Ends e = Read(*pIn, *pOut, *rhoIn, *rhoOut, *volIn, *volOut);
    TPF_SYSTEM* root = tpf_get_system_();
    STRUCT_VOL* in = tpf_get_STRUCT_VOL_instance(root, *volIn);
    STRUCT_VOL* out = tpf_get_STRUCT_VOL_instance(root, *volOut);
    const int flag = getofg_();
    double rho, T, dh;
    // A fresh start runs on the first call or when getofg_ returns 0. If the outlet is then found
    // two-phase, that result returns at once.
    if (firstc_() || flag == 0) {
        const bool known = FreshStart(e, &rho, &T, &dh);
        in->start_rho = out->start_rho = rho;
        in->start_t = out->start_t = T;
        if (known) return dh;
    }
    rho = in->start_rho;
    T = in->start_t;
    if (IterationStart(e, &rho, &T, &dh)) {
        // A new start is stored only when the flag is not 1 and both values are numbers, so a NaN
        // iterate never seeds the next call.
        if (flag != 1 && Number(rho, T)) {
            in->start_rho = rho;
            in->start_t = T;
        }
        return dh;
    }
    Newton(e, &rho, &T);
    if (flag != 1 && Number(rho, T)) {
        in->start_rho = rho;
        in->start_t = T;
    }
    return Rise(e, rho, T);
}

double tpf_dhis_comp_2_(double* pIn, double* pOut, double* rhoIn, double* rhoOut, int* volIn, int* volOut,
                        double* work) {
    const bool first = firstc_() != 0;
    // On the first call work[4] and work[5] are not read, and both flags count as 0.
    int iterFlag = first ? 0 : Rounded(work[5]);
    const int reset = first ? 0 : Rounded(work[4]);
    const Ends e = Read(*pIn, *pOut, *rhoIn, *rhoOut, *volIn, *volOut);
    double rho, T, dh = 0.0;
    bool known = false;
    // The memo pair work[0..1] is reused as the start unless this is the first call, getofg_
    // returns 0, or a previous NaN set the reset flag.
    if (!first && getofg_() != 0 && reset != 1) {
        rho = work[0];
        T = work[1];
    } else {
        known = FreshStart(e, &rho, &T, &dh);
    }
    const bool jacobian = Iterating();
    if (!known) {
        // During a Jacobian evaluation, or when the previous iteration flag was 1, the saved start
        // pair is used so every perturbed call begins from the same point. Otherwise the current
        // start is saved as that pair.
        if (jacobian || iterFlag == 1) {
            rho = work[2];
            T = work[3];
        } else {
            work[2] = rho;
            work[3] = T;
        }
        known = IterationStart(e, &rho, &T, &dh);
        if (!known) {
            Newton(e, &rho, &T);
            dh = Rise(e, rho, T);
        }
    }
    // The runtime updates the iteration flag, and it is stored in work[5] for the next call.
    updateFlagAfterIterativeScheme_(&iterFlag);
    // The memo is written only outside Jacobian evaluations. A NaN result sets work[4] instead,
    // which forces a fresh start on the next call.
    if (!jacobian) {
        if (!Number(rho, T)) {
            work[4] = 1.0;
        } else {
            work[0] = rho;
            work[1] = T;
            work[4] = 0.0;
        }
    }
    work[5] = iterFlag;
    return dh;
}

}  // extern "C"

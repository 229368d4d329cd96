// Battery library: auxiliary routines (ultracapacitor ladders, a
// maximum-power characteristic and small formulas).  The cell does not call
// them.
#include <cmath>
#include <cstdio>

#include "ess_api.h"
#include "ess_internal.h"
#include "runtime/messages.h"
#include "tables/strobj_api.h"

using namespace ess;

extern "C" {

// Builds a three-input object (soc, Temp, tpulse) whose output unit W comes first in the unit
// list. It stores the handle and returns 1, or returns 0 after one message when the creation call
// gives a negative handle; in that case *handle is left untouched.
int32_t QTN_ESSInitPmax_(const char* text, int32_t* interp, int32_t* discHandling, int32_t* handle) {
    static const char* const names[3] = {"soc", "Temp", "tpulse"};
    static const char* const units[4] = {"W", "null", "degC", "s"};
    // Linear mode 2 on every end whatever the interpolation, cubic mode 1.
    ObjectOptions o = MakeOptions(InterpSettings{*interp, 2, *discHandling, 1, 0}, 3, false, -1);
    // MakeOptions puts end mode 1 on every end under cubic interpolation, so this loop is what
    // makes linear mode 2 hold for all six ends in every interpolation case.
    for (int32_t& e : o.ends) e = 2;
    const int32_t h = CreateObject(text, names, 3, units, o);
    if (h < 0) {
        zelfprintf(stderr, "\nError in strinitu initialisation of datafile or expression maximum power.\n");
        return 0;
    }
    *handle = h;
    return 1;
}

// The three inputs must be in the order the object was built with in QTN_ESSInitPmax_.
int32_t QTN_ESS_Pmaxeval_(double* soc, double* Temp, double* tpulse, int32_t* handle, double* Pmax) {
    double x[3] = {*soc, *Temp, *tpulse};
    return Eval(handle, x, Pmax, "\nError in streval.\n");
}

// The charge state grows with the square of the voltage ratio, so a negative U gives the same
// value as its magnitude. For example, U=1.35 and Umax=2.7 give x=0.5 and soc=25.
int32_t QTN_ESS_SOC_UCAP_(double* U, double Umax, double* soc) {
    if (Umax == 0.0) {
        zelfprintf(stderr, "\nError Umax=0 encountered in SoC calcultaion.\n");
        return 0;
    }
    const double x = *U / Umax;
    *soc = 100.0 * x * x;
    return 1;
}

int32_t QTN_ESS_ChRep_UCAP_(double* Rs, double* U, double CP1, double CP2, double RP1, double RP2, double kCP1,
                            double kCP2, double kRP1, double kRP2, int32_t k, double* u, double* C, double* q,
                            double* I, double* elems, double* du, double* dq, double* losses) {
    // Each element varies linearly with the terminal voltage. For example, CP1=10, kCP1=2 and U=2
    // give cp1=14.
    const double cp1 = CP1 + kCP1 * *U, cp2 = CP2 + kCP2 * *U;
    const double rp1 = RP1 + kRP1 * *U, rp2 = RP2 + kRP2 * *U;
    // A non-positive or NaN value declares a discontinuity. The routine stops with 0 only when
    // getofg_ reports 0; otherwise it carries on with that value.
    if (!CheckRange(!(cp1 > 0.0), "\ncharge redistribution capacitance 1 (CP1 + coeffCP1 * U) must be strictly positive.\n") ||
        !CheckRange(!(cp2 > 0.0), "\ncharge redistribution capacitance 2 (CP2 + coeffCP2 * U) must be strictly positive.\n") ||
        !CheckRange(!(rp1 > 0.0), "\ncharge redistribution resistance 1 (RP1 + coeffRP1 * U) must be strictly positive.\n") ||
        !CheckRange(!(rp2 > 0.0), "\ncharge redistribution resistance 2 (RP2 + coeffRP2 * U) must be strictly positive.\n"))
        return 0;
    elems[0] = cp1;
    elems[1] = cp2;
    elems[2] = rp1;
    elems[3] = rp2;
    const double i1 = u[0] / rp1, i2 = u[1] / rp2;
    // The branch currents are added rather than assigned, so whatever dq[k] already holds is kept.
    dq[k] += i1 + i2;
    // The term shared by both branch derivatives: the ladder element's voltage q/C less I/Rs and
    // both branch currents, scaled by 1/C[k].
    const double common = (q[k] / C[k] - *I / *Rs - i1 - i2) / C[k];
    du[0] = -u[0] / (cp1 * rp1) + common;
    du[1] = -u[1] / (cp2 * rp2) + common;
    *losses = u[0] * i1 + u[1] * i2;
    return 1;
}

int32_t QTN_ESS_RC_diff_UCAP_(double* U, double* T, double* I, double capa0, double K, double RTref, double gamma,
                              double Tref, double Rend, int32_t N, double* R, double* C, double* u, double* du,
                              double* uRest, double* losses) {
    // The totals are split evenly over the N elements. For example, capa0=100, K=10, U=2 and N=4
    // give ce=30, while RTref=0.01, gamma=0.01, T-Tref=20 and N=4 give re=0.002.
    const double ce = (capa0 + K * *U) / N;
    const double re = RTref * (1.0 - gamma * (*T - Tref)) / N;
    if (!CheckRange(!(ce > 0.0), "\ndiffusion lumped capacitance ((capa0 + K * U)/NRC) must be strictly positive.\n") ||
        !CheckRange(!(re > 0.0),
                    "\ndiffusion resistance (RTref * (1.0 - (gamma*(*T3 - Tref)))/NRC) must be strictly positive.\n"))
        return 0;
    // The cell current enters element 0; element i feeds element i+1 through
    // R; the last one faces the voltage left over by the ladder (U minus the
    // element voltages) across the end resistance.
    double rest = *U;
    for (int32_t i = 0; i < N; ++i) rest -= u[i];
    *uRest = rest;
    double in = *I, sum = 0.0;
    for (int32_t i = 0; i < N; ++i) {
        R[i] = re;
        C[i] = ce;
        // For example, with N=2, u={1.0, 0.6} and U=2, rest is 0.4. Element 0 passes (1.0-0.6)/re
        // on to element 1, and element 1 passes (0.6-0.4)/Rend out.
        const double out = (i + 1 < N) ? (u[i] - u[i + 1]) / re : (u[i] - rest) / Rend;
        du[i] = (in - out) / ce;
        in = out;
        // Only the ladder resistances count here; nothing is added for Rend.
        sum += u[i] * u[i] / re;
    }
    *losses = sum;
    return 1;
}

// Gives 0 without output when a is 0.
int32_t QTN_ESS_dUcell_(double a, double b, double c, double* out) {
    if (a == 0.0) return 0;
    *out = (c - b) / a;
    return 1;
}

// For example, p=50, q=10 and r=80 give out1=20 and out2=20.
int32_t ESSdod_(double* p, double* q, double* r, double* out1, double* out2) {
    if (*p == 0.0) return 0;  // no capacity: no depth of discharge
    *out1 = 100.0 * *q / *p;
    *out2 = 100.0 - *r;
    return 1;
}

}  // extern "C"

// Basic electrical submodels with a run function: EBPS03, EBPOT1, EBVT01,
// EBCT10 and EBAS03.
#include <cstdio>

#include "eb_basic.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "th_solid_status.h"

namespace {

// EBPS03 power bounds for the sign state: {Pmax, Pmin}.
void powerBounds(int sign, double U, double imax, double imin, double* pmax, double* pmin) {
    *pmax = (sign == 1 ? imax : imin) * U;
    *pmin = (sign == 1 ? imin : imax) * U;
}

// EBPOT1 power through the sensor: s = -1 for sign convention 1, else 1.
double sensorPower(double I, double V, int convention) { return (V * (convention == 1 ? -1.0 : 1.0)) * I; }

}  // namespace

extern "C" {

// Every check runs before the stop, so bad current bounds and a bad time constant both get
// reported, and a NaN time constant also fails the !(> 0) test.
void ebps03in_(int* instance, double* rp, int* /*is*/, double* /*I*/) {
    bool fatal = false;
    if (rp[1] >= rp[0]) {
        zelfprintf(stderr, " \nmaximum current must be strictly greater than minimum current\n");
        fatal = true;
    }
    if (!(rp[2] > 0)) {
        zelfprintf(stderr, " \n time constant must be strictly positive \n");
        fatal = true;
    }
    if (fatal) SubmodelFatal("EBPS03", *instance);
}

void ebps03_(int* /*instance*/, double* v1, double* v2, double* pc, double* U, double* P, double* I, double* dI,
             double* rp, int* is, int* flag) {
    const double imax = rp[0], imin = rp[1], tau = rp[2];
    const double u = *v2 - *v1;
    *U = u;
    double pmax, pmin;
    if (*flag == 0) {
        is[0] = u >= 0 ? 1 : 2;
        // Example: imax 5, imin -2 and u 10 give Pmax 50 and Pmin -20, so pc 60 picks regime 1 and
        // pc 30 picks regime 3; with u -10 the bounds become Pmax 20 and Pmin -50.
        powerBounds(is[0], u, imax, imin, &pmax, &pmin);
        is[1] = *pc > pmax ? 1 : (*pc < pmin ? 2 : 3);
    }
    // Before the first flag-0 evaluation: sign state 2, regime 3.
    const int sign = is[0] == 1 ? 1 : 2;
    const int regime = (is[1] == 1 || is[1] == 2) ? is[1] : 3;
    powerBounds(sign, u, imax, imin, &pmax, &pmin);
    double target;
    bool leaves;
    switch (regime) {
    case 1:
        // The current is held at the bound that yields Pmax; with u -10 that is imin -2, so P
        // tends to 20.
        target = sign == 1 ? imax : imin;
        leaves = *pc <= pmax;
        break;
    case 2:
        target = sign == 1 ? imin : imax;
        leaves = *pc >= pmin;
        break;
    default:
        // No voltage: no current delivers the power; the target is 0.
        target = u != 0.0 ? *pc / u : 0.0;
        leaves = *pc > pmax || *pc < pmin;
        break;
    }
    // If the voltage has changed sign since the states were chosen, they are stale whatever the
    // regime test said.
    if ((sign == 1 && u < 0) || (sign == 2 && u >= 0)) leaves = true;
    *dI = (target - *I) / tau;
    *P = u * *I;
    int32_t changed = leaves ? 1 : 0;
    disloc_(&changed);
}

void ebpot1in_(int* instance, double* rp, int* ip, double* enpos, double* enneg, double* activity) {
    bool fatal = false;
    const auto check = [&fatal](bool bad, const char* text) {
        if (bad) {
            zelfprintf(stderr, "%s", text);
            fatal = true;
        }
    };
    // The energy checks apply only to computations 4 to 6 and the activity checks only to 7; under
    // 7 a null activity pointer is itself fatal.
    const int comp = ip[0];
    if (comp >= 4 && comp <= 6) {
        check(*enpos < 0, "\ninitial value of positive energy must be > 0\n");
        check(*enneg > 0, "\ninitial value of negative energy must be < 0\n");
    }
    if (comp == 7) {
        check(rp[5] < 0, "\nactivity gain for signal output must be > 0\n");
        if (activity)
            check(*activity < 0, "\ninitial value of activity must be > 0\n");
        else
            check(true, "\nactivity state variable is missing: output computation 7 requires it.\n");
    }
    check(comp < 1 || comp > 7, "\noutput computation must be in range [1..7].\n");
    check(ip[1] < 1 || ip[1] > 2, "\nsign convention: positive from must be in range [1..2].\n");
    if (fatal) SubmodelFatal("EBPOT1", *instance);
}

void ebpot1_(int* /*instance*/, double* I, double* /*output*/, double* V, double* P, double* ppos, double* pneg,
             double* en, double* enpos, double* denpos, double* enneg, double* denneg, double* /*activity*/,
             double* dactivity, double* /*rp*/, int* ip) {
    // Example: convention 1, V 2 and I 3 give p -6, so ppos is 0 and pneg is -6; ppos + pneg
    // always equals p.
    const double p = sensorPower(*I, *V, ip[1]);
    *P = p;
    *ppos = p >= 0 ? p : 0.0;
    *pneg = p >= 0 ? 0.0 : p;
    const int comp = ip[0];
    if (comp >= 4 && comp <= 6) {
        *denpos = *ppos;
        *denneg = *pneg;
        *en = *enpos + *enneg;
    } else {
        // The energies are not output: they stay still.
        *denpos = 0.0;
        *denneg = 0.0;
    }
    // The activity grows at ppos - pneg, the absolute power, which is 6 in the example above.
    if (comp == 7 && dactivity) *dactivity = *ppos - *pneg;
}

double ebpot1_output_(int* /*instance*/, double* I, double* V, double* enpos, double* enneg, double* activity,
                      double* rp, int* ip, int* /*unused*/) {
    const double p = sensorPower(*I, *V, ip[1]);
    // Each case is (quantity - offset) * gain: rp[0..1] for power, rp[2..3] for energy and
    // rp[4..5] for activity. Any value outside 1..6 falls to the activity case, which reads 0 when
    // activity is null.
    switch (ip[0]) {
    case 1: return (p - rp[0]) * rp[1];
    case 2: return ((p >= 0 ? p : 0.0) - rp[0]) * rp[1];
    case 3: return ((p < 0 ? p : 0.0) - rp[0]) * rp[1];
    case 4: return (*enpos + *enneg - rp[2]) * rp[3];
    case 5: return (*enpos - rp[2]) * rp[3];
    case 6: return (*enneg - rp[2]) * rp[3];
    default: return ((activity ? *activity : 0.0) - rp[4]) * rp[5];
    }
}

void ebvt01in_(int* instance, double* /*rp*/, int* ip, double* /*i1*/, double* /*i3*/, double* /*i*/) {
    if (ip[0] < 1 || ip[0] > 2) {
        zelfprintf(stderr, "\nsign convention: positive pin must be in range [1..2].\n");
        SubmodelFatal("EBVT01", *instance);
    }
}

// Example: u 5, ip[0] 2, rp[0] 1 and rp[1] 2 give (-5 - 1) * 2 = -12.
void ebvt01_(int* /*instance*/, double* v1, double* vsig, double* v3, double* U, double* rp, int* ip) {
    const double u = *v3 - *v1;
    *U = u;
    *vsig = (u * (ip[0] == 2 ? -1.0 : 1.0) - rp[0]) * rp[1];
}

void ebct10in_(int* instance, double* /*rp*/, int* ip, double* rs, double* /*U*/) {
    if (ip[0] < 1 || ip[0] > 2) {
        zelfprintf(stderr, "\nsign convention: positive from must be in range [1..2].\n");
        SubmodelFatal("EBCT10", *instance);
    }
    // rs[0] holds +1 or -1 from the convention, while the run function copies i1 unchanged and
    // does not read it.
    rs[0] = ip[0] == 1 ? 1.0 : -1.0;
}

void ebct10_(int* /*instance*/, double* i1, double* /*v3*/, double* I, double* /*rp*/, int* /*ip*/,
             double* /*rs*/) {
    *I = *i1;
}

void ebas03in_(int* /*instance*/) {}

void ebas03_(int* /*instance*/, double* v1, double* v2, double* command, double* U, double* I) {
    *U = *v2 - *v1;
    *I = *command;
}

}  // extern "C"

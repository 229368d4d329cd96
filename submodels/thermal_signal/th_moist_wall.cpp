// Moist air against a cooled, possibly finned wall: heat flow, outlet state
// and the water condensed on the wall below the air's dew point.
#include <algorithm>
#include <cmath>

#include "properties/gas_api.h"
#include "properties/liquid_props.h"
#include "properties/moist_air.h"
#include "submodels/thermal_signal/th_heat_api.h"

namespace {

// Library constants handed over by the moist-air library.
struct Constants {
    double h0da, h0wv, h0lw, a, pref, tref, l0;
    int32_t expr, da, wv, lw;
};
Constants Retrieve() {
    Constants k{};
    // The fields are filled by `retrieve_data2_` in declaration order, and are read afresh at each
    // call of `moist_wall_conv_cond3_`.
    retrieve_data2_(&k.h0da, &k.h0wv, &k.h0lw, &k.a, &k.pref, &k.tref, &k.l0, &k.expr, &k.da, &k.wv, &k.lw);
    return k;
}

// Liquid water enthalpy at (p, t in degC), without the reference offset.
double LiquidH(double p, double t, int32_t lw) { return tfhpti_(&p, &t, &lw); }

// Outlet relative humidity and temperature from the outlet enthalpy and
// humidity (values above 100 % kept).
void OutletState(double* p, double* hOut, double* xOut, double* tOut, double* rhOut) {
    // The temperature comes first because the relative humidity is computed from it.
    moist_hspe_to_temp_(p, hOut, xOut, tOut);
    double fog = 0;
    int32_t cap = 0;
    moist_ah_to_rh2_(p, tOut, xOut, rhOut, &fog, &cap);
}

}  // namespace

extern "C" {

void moist_wall_inlet_conditions_(double* T, double* p, double* x, double* G, double* D, double* rho, double* cp,
                                  double* lambda, double* mu, double* velocity, double* Re, double* Pr) {
    // `moist_pxt_to_rhoalfa_` gets the temperature in kelvin, while `moist_trans_` gets it in
    // degrees Celsius.
    double alpha = 0, t = *T - 273.15;
    moist_pxt_to_rhoalfa_(p, x, T, rho, &alpha, cp);
    moist_trans_(p, &t, x, mu, lambda);
    *velocity = *G / *rho;
    *Re = *G * *D / *mu;
    *Pr = *mu * *cp / *lambda;
}

int32_t moist_wall_conv_cond3_(double* Tin, double* p, double* xin, double* qm, double* Tw, double* A, double* D,
                               double* Af, double* b, double* c, double* hImposed, double* NuImposed,
                               double* NuFloor, double* coef, int32_t* selector, int32_t* finType,
                               double* geometry, int32_t* tables, double* ReUpper, double* ReLower, double* F,
                               double* velocity, double* Re, double* Pr, double* Nu, double* j, double* hc,
                               double* Q, double* hOut, double* xOut, double* xsW, double* mc, double* mch,
                               double* etaF, int32_t* once) {
    const double P = *p, q = *qm, xi = *xin;
    // G is the mass flux through the free area `Af`. It is a local value that the correlation may
    // read.
    double G = q / *Af, rho, cp, lambda, mu;
    moist_wall_inlet_conditions_(Tin, p, xin, &G, D, &rho, &cp, &lambda, &mu, velocity, Re, Pr);
    const Constants k = Retrieve();
    const double hin = moist_temp_to_hspe_(p, Tin, xin);
    const double tw = *Tw - 273.15;
    moist_ahsat_(p, Tw, xsW);
    const double xsw = *xsW;
    double xw = xsw;
    // The enthalpy of saturated air at the wall. A copy of the saturation humidity is passed so
    // that `xsW` stays as it was computed.
    const double hws = moist_temp_to_hspe_(p, Tw, &xw);

    // The correlation may rewrite the diameter (fin families): a copy.
    double dh = *D;
    const int32_t result = moist_wall_hconv_(&G, &lambda, &mu, &cp, &dh, hImposed, NuImposed, NuFloor, coef,
                                             selector, finType, geometry, tables, ReUpper, ReLower, F, Re, Pr, Nu,
                                             j, hc, once);

    // The air is wet when its inlet humidity exceeds the saturation humidity at the wall, and only
    // then can water condense.
    const bool wet = xi > xsw;
    double etaO = 1;
    // A negative b switches the fin efficiency off: `etaF` is 0 and the overall efficiency stays
    // 1.
    if (*b < 0) {
        *etaF = 0;
    } else {
        // On a wet wall the fin parameter m² = |hc / b| is raised by the ratio of the
        // saturated-enthalpy slope to cp. `etaF` is tanh(m) / m, or 1 when m = 0.
        double m2 = std::fabs(*hc / *b);
        if (wet) {
            // Slope of the saturated-air enthalpy at the wall.
            double pp = P, T = *Tw, dxs = 0;
            int32_t da = k.da, wv = k.wv;
            moist_dahsatdt_(p, Tw, &dxs);
            const double dhs = (sagpc_(&pp, &T, &da) + xsw * sagpc_(&pp, &T, &wv) +
                                dxs * (sagh_(&pp, &T, &wv) - k.h0wv + k.l0)) /
                               (1 + xsw);
            m2 *= dhs / cp;
        }
        const double m = std::sqrt(m2);
        *etaF = m == 0 ? 1.0 : std::tanh(m) / m;
        // c acts as a percentage. Example: c 80 and `etaF` 0.7 give etaO = 1 - 0.8 × 0.3 = 0.76.
        etaO = 1 - 0.01 * *c * (1 - *etaF);
    }

    const double hlw = LiquidH(P, tw, k.lw) - k.h0lw;
    // With no flow, no heat is exchanged. The outlet takes the wall state, with its humidity
    // capped at the wall's saturation humidity.
    if (q <= 0) {
        *Q = 0;
        *mc = 0;
        *mch = 0;
        *xOut = std::min(xi, xsw);
        *hOut = wet ? hws : moist_temp_to_hspe_(p, Tw, xin);
        return result;
    }
    if (!wet) {
        *xOut = xi;
        *mc = 0;
        *mch = 0;
        // The dry case carries sensible heat only. It is capped by the enthalpy drop that would
        // bring the air to the wall temperature at unchanged humidity.
        const double q0 = *hc * *A * etaO * ((*Tin - 273.15) - tw);
        const double hwx = moist_temp_to_hspe_(p, Tw, xin);
        // The air cannot be cooled (or warmed) beyond the wall temperature.
        if (std::fabs(q0) > std::fabs(q * (hin - hwx))) {
            *hOut = hwx;
            *Q = q * (hin - hwx);
        } else {
            *hOut = hin - q0 / q;
            *Q = q0;
        }
        return result;
    }
    // With N at 1 or above, the air leaves saturated at the wall temperature. Otherwise
    // temperature and humidity both move the fraction N toward the wall. Example: N 0.4, Tin 300 K
    // and Tw 280 K give T = 292 K.
    const double N = *hc * *A * etaO / (q * cp);
    if (N >= 1) {
        *hOut = hws;
        *xOut = xsw;
    } else {
        double x = xi + N * (xsw - xi), T = *Tin + N * (*Tw - *Tin), xs = 0;
        moist_ahsat_(p, &T, &xs);
        // A supersaturated result is brought back to saturation by `moist_fog_to_sat_isodh_`,
        // which rewrites T and x.
        if (x > xs) moist_fog_to_sat_isodh_(p, qm, Tin, xin, Tw, &T, &x);
        *xOut = x;
        *hOut = moist_temp_to_hspe_(p, &T, &x);
    }
    *mc = q * (xi - *xOut) / (1 + xi);
    *Q = q * hin - q * ((1 + *xOut) / (1 + xi)) * *hOut - *mc * hlw;
    *mch = *mc * LiquidH(P, tw, k.lw);
    return result;
}

void moist_wall_conv_cond2_(double* Tin, double* p, double* xin, double* qm, double* Tw, double* A, double* D,
                            double* Af, double* b, double* c, double* coef, double* velocity, double* Re,
                            double* Pr, double* hc, double* Q, double* hOut, double* xOut, double* xsW, double* mc,
                            double* mch, double* etaF) {
    // Selector 0: Nu = a Re^m Pr^n with the record's fourth value as floor.
    double zero = 0, factor = 1, nu = 0, j = 0, geometry[11] = {};
    int32_t selector = 0, finType[2] = {0, 0}, tables[3] = {-1, -1, -1}, once = 0;
    // The once flag starts at 0 on each call, so a limitation message can print at every call, and
    // the return value is discarded.
    moist_wall_conv_cond3_(Tin, p, xin, qm, Tw, A, D, Af, b, c, &zero, &zero, &coef[3], coef, &selector, finType,
                           geometry, tables, &zero, &zero, &factor, velocity, Re, Pr, &nu, &j, hc, Q, hOut, xOut,
                           xsW, mc, mch, etaF, &once);
}

void moist_wall_conv_cond_(double* Tin, double* p, double* xin, double* G, double* Tw, double* A, double* D,
                           double* Af, double* b, double* c, double* coef, double* qm, double* velocity, double* Re,
                           double* Pr, double* hc, double* Q, double* Tout, double* xOut, double* rhOut,
                           double* xsW, double* mc, double* mch, double* etaF, int32_t* status) {
    *qm = *G * *Af;
    double hOut = 0;
    moist_wall_conv_cond2_(Tin, p, xin, qm, Tw, A, D, Af, b, c, coef, velocity, Re, Pr, hc, Q, &hOut, xOut, xsW, mc,
                           mch, etaF);
    OutletState(p, &hOut, xOut, Tout, rhOut);
    // A negative status is raised to 0; any other value is left as the caller set it.
    if (*status < 0) *status = 0;
}

int32_t moist_fwall_feffic_(double* Tin, double* p, double* xin, double* G, double* Tw, double* A, double* D,
                            double* Af, double* b, double* c, double* F, double* NuImposed, double* hImposed,
                            int32_t* selector, double* qm, double* velocity, double* hc, double* Q, double* Tout,
                            double* xOut, double* rhOut, double* xsW, double* mc, double* mch, double* etaF,
                            int32_t* once) {
    *qm = *G * *Af;
    // Only the selector, the imposed values and the factor are given: the
    // other correlation inputs are zeros and absent tables.
    double zero = 0, coef[3] = {0, 0, 0}, geometry[11] = {}, Re = 0, Pr = 0, nu = 0, j = 0, hOut = 0;
    // Re, Pr, Nu and j from the correlation stay local and are not returned to the caller.
    int32_t finType[2] = {0, 0}, tables[3] = {-1, -1, -1};
    const int32_t result =
        moist_wall_conv_cond3_(Tin, p, xin, qm, Tw, A, D, Af, b, c, hImposed, NuImposed, &zero, coef, selector,
                               finType, geometry, tables, &zero, &zero, F, velocity, &Re, &Pr, &nu, &j, hc, Q, &hOut,
                               xOut, xsW, mc, mch, etaF, once);
    // The outlet temperature and relative humidity are derived from the outlet enthalpy and
    // humidity that `moist_wall_conv_cond3_` wrote.
    OutletState(p, &hOut, xOut, Tout, rhOut);
    return result;
}

}  // extern "C"

// Gas definition entries of the gas-properties submodels: a perfect gas with
// constant properties, a perfect gas from a polynomial data record, a real
// gas from an equation-of-state record with a seven-coefficient NASA record,
// the freezing of a gas into a perfect gas at an operating point, and the
// attachment of a one-input expression or table in T.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gas_api.h"
#include "gas_internal.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/strobj_api.h"

namespace {

// Enthalpy of formation stored by the real-gas entry: a marker, not a value.
constexpr double kUnsetFormationEnthalpy = 999999999999999.0;

void setName(TpGas* g, const char* name) {
    std::snprintf(g->name, sizeof g->name, "%s", name ? name : "");
}

[[noreturn]] void pneumaticDataError(int index, const char* reason) {
    zelfprintf(stderr, "\nError in pneumatic data of gas %d.\n", index);
    zelfprintf(stderr, "%s", reason);
    ZelExit(1);
}

// A transport law of one interval [lo, hi] with the coefficients given.
void oneIntervalTransport(TpGas* g, double lo, double hi, double D, bool viscosity) {
    const double values[7] = {1.0, lo, hi, 0.0, 0.0, 0.0, D};
    if (viscosity)
        sag_reinit_mu_(values, g);
    else
        sag_reinit_lambda_(values, g);
}

// Two intervals with bounds (b0, b1, b2) in this order, both holding set c.
void twoEqualSets(TpGas* g, double b0, double b1, double b2, const double c[9], int mode) {
    double values[22] = {2.0, b0, b1, b2};
    for (int j = 0; j < 9; ++j) values[4 + j] = values[13 + j] = c[j];
    sag_reinit_cphs_(values, mode, g);
}

void singleRange(double out[5], double a0, double a1, double a2, double a3, double Tref) {
    out[0] = a0;
    out[1] = a1;
    out[2] = a2;
    out[3] = a3;
    out[4] = Tref;
}

// Transport part of the gas data record: tabulated laws of one neutral
// interval [Tmin, Tmax], the single-range laws from the record.
void recordTransport(TpGas* g, const double rec[18], double Tref) {
    oneIntervalTransport(g, rec[7], rec[8], 0.0, true);
    oneIntervalTransport(g, rec[7], rec[8], 0.0, false);
    singleRange(g->mu1, rec[5], rec[12], rec[13], rec[14], Tref);
    singleRange(g->lambda1, rec[6], rec[15], rec[16], rec[17], Tref);
}

// Origin marker, perfect equation of state on [lo, hi], no expression.
void perfectGasFields(TpGas* g, int origin, double lo, double hi) {
    g->cpOrigin = origin;
    g->eosKind = 0;
    g->exprHandle = -1;
    g->eosTmin = lo;
    g->eosTmax = hi;
    g->omega = 0.0;
}

bool outside(double T, double lo, double hi) { return T < lo || T > hi; }

}  // namespace

extern "C" {

void sagrpgp_(double cp, double cv, double mu, double lambda, const char* name, int index) {
    const double r = cp - cv;
    // 8.3145 / r would be infinite or negative.
    if (!(r > 0.0)) pneumaticDataError(index, "\nThe heat capacity cp should be greater than cv.\n");
    TpGas* g = sag_register_blank_gas_(index, nullptr, -1, 2);
    setName(g, name);
    const double c[9] = {0.0, 0.0, cp / r, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    twoEqualSets(g, 100.0, 10.0, 1000.0, c, 0);
    g->r = r;
    g->M = SAG_RGAS / r;
    if (!(mu > 0.0)) pneumaticDataError(index, "\nAbsolute viscosity should be greater than zero.");
    oneIntervalTransport(g, 100.0, 1000.0, 0.0, true);
    oneIntervalTransport(g, 100.0, 1000.0, 0.0, false);
    singleRange(g->mu1, mu, 0.0, 0.0, 0.0, 300.0);
    singleRange(g->lambda1, lambda, 1.0, 0.0, 0.0, 300.0);
    perfectGasFields(g, 1, 100.0, 1000.0);
}

void sagrpgp3_(double cp, double cv, double mu, double lambda, double Tmin, double Tmax, int index) {
    char name[64];
    std::snprintf(name, sizeof name, "gas with index = %d", index);
    sagrpgp_(cp, cv, mu, lambda, name, index);
    TpGas* g = sag_gas_in_range(index);
    g->eosTmin = Tmin;
    g->eosTmax = Tmax;
    g->cphs.bounds[0] = Tmin;
    g->cphs.bounds[1] = Tmax;
}

void sagrgp_(const double rec[18], const char* name, int index) {
    const double r = rec[4];
    if (!(r > 0.0)) pneumaticDataError(index, "\nThe specific gas constant should be greater than zero.\n");
    TpGas* g = sag_register_blank_gas_(index, nullptr, -1, 2);
    setName(g, name);
    g->r = r;
    g->M = SAG_RGAS / r;
    if (!(rec[5] > 0.0)) pneumaticDataError(index, "\nAbsolute viscosity should be greater than zero.");
    const double Tref = rec[2], k = rec[3], b0 = rec[9], b1 = rec[10], b2 = rec[11];
    recordTransport(g, rec, Tref);
    double c[9] = {};
    c[2] = k * (b0 - b1 * Tref + b2 * Tref * Tref) / r;
    c[3] = k * (b1 - 2.0 * b2 * Tref) / r;
    c[4] = k * b2 / r;
    c[7] = k * b0 * Tref / r - c[2] * Tref - c[3] * Tref * Tref / 2.0 - c[4] * Tref * Tref * Tref / 3.0;
    twoEqualSets(g, rec[7], 10.0, rec[8], c, 1);
    perfectGasFields(g, 2, 0.0, 1e15);
}

void sagrrgp_(const char* name, const double eos[6], const double janaf[19], const double rec[18], int* eos_kind,
              int* index) {
    if (!(eos[0] > 0.0)) pneumaticDataError(*index, "\nThe molar mass should be greater than zero.\n");
    TpGas* g = sag_register_blank_gas_(*index, nullptr, -1, 2);
    setName(g, name);
    const double e[8] = {static_cast<double>(*eos_kind), eos[0], eos[1], eos[2], eos[3], eos[4], eos[5],
                         kUnsetFormationEnthalpy};
    sag_reinit_eos_(e, g);
    zelfprintf(stdout, "\nEoS validity domain for real gas %d: [Tmin = %.3f K ; Tmax = %.3f K]\n", *index,
               g->eosTmin, g->eosTmax);
    // The NASA law as the seven-coefficient entry builds it; the acentric
    // factor of the equation of state is kept.
    sagrjf_(janaf, *index);
    g->omega = eos[3];
    recordTransport(g, rec, rec[2]);
    g->exprHandle = -1;
    g->cpOrigin = 0;
}

int sag_set_as_perfect_at_(double p, double T, TpGas* gas) {
    int index = gas->index;
    int warned = 0;
    double lo, hi, mid;
    get_cphs_validity_domain_(&lo, &hi, &mid, &index);
    const double cp = sagpc_(&p, &T, &index);
    if (outside(T, lo, hi)) {
        zelfprintf(stderr,
                   "\nOperating temperature (%.4f K) is outside the validity domain for cp [Tmin = %.3f K ; Tmax = "
                   "%.3f K],\n",
                   T, lo, hi);
        zelfprintf(stderr, "\nresulting constant specific heat (cp = %.4f J/kg/K) might be irrelevant.\n", cp);
        warned = 1;
    }
    double Tref = 298.15;
    const double h0 = sagh_(&p, &Tref, &index);
    const double mu = sagum_(&p, &T, &index);
    if (!gas->mu.bounds.empty() && outside(T, gas->mu.bounds.front(), gas->mu.bounds.back())) {
        zelfprintf(stderr,
                   "\nOperating temperature (%.4f K) is outside the validity domain for mu [Tmin = %.3f K ; Tmax = "
                   "%.3f K],\n",
                   T, gas->mu.bounds.front(), gas->mu.bounds.back());
        zelfprintf(stderr, "\nresulting constant absolute viscosity (mu = %.4e Pa.s) might be irrelevant.\n", mu);
        warned = 1;
    }
    const double lambda = sagmal_(&p, &T, &index);
    if (!gas->lambda.bounds.empty() && outside(T, gas->lambda.bounds.front(), gas->lambda.bounds.back())) {
        zelfprintf(stderr,
                   "\nOperating temperature (%.4f K) is outside the validity domain for lam [Tmin = %.3f K ; Tmax = "
                   "%.3f K],\n",
                   T, gas->lambda.bounds.front(), gas->lambda.bounds.back());
        zelfprintf(stderr, "\nresulting constant thermal conductivity (lam = %.4f W/m/K) might be irrelevant.\n",
                   lambda);
        warned = 1;
    }
    const double r = gas->r;
    const double e[8] = {0.0, SAG_RGAS / r, 0.0, 0.0, 0.0, 0.0, 1e15, gas->hform};
    sag_reinit_eos_(e, gas);
    double values[13] = {1.0, 0.0, 1e15};
    values[3 + 2] = cp / r;
    values[3 + 7] = h0 / r - (cp / r) * 298.15;
    sag_reinit_cphs_(values, 0, gas);
    oneIntervalTransport(gas, 0.0, 1e15, std::log(mu * 1e7), true);
    oneIntervalTransport(gas, 0.0, 1e15, std::log(lambda * 1e4), false);
    return warned;
}

int sagrpavp_(const char* file, int* index) {
    TpGas* g = sag_gas_in_range(*index);
    char inputName[] = "T";
    char* names[1] = {inputName};
    const int32_t h = InterpretExpression(file ? file : "", 1, names, 1, 1);
    g->exprHandle = h;
    if (h == -1) {
        zelfprintf(stderr, "\nWarning: Did not manage to read file %s.\n", file ? file : "");
        return 0;
    }
    return 1;
}

}  // extern "C"

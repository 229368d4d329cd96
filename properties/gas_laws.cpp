// Gas laws: the piecewise NASA nine-coefficient heat-capacity, enthalpy and
// entropy law with its continuity and extrapolation sets, the standard
// properties built on it, and the NASA transport laws.
#include <cmath>
#include <cstdio>

#include "gas_api.h"
#include "gas_internal.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace {

double cpOf(double T, const CphsCoeffs& s) {
    double out;
    // The NASA functions take non-const pointers but only read the set.
    compute_cp_NASA_(&T, const_cast<CphsCoeffs*>(&s), &out);
    return out;
}
double dcpOf(double T, const CphsCoeffs& s) {
    double out;
    compute_dcpdt_NASA_(&T, const_cast<CphsCoeffs*>(&s), &out);
    return out;
}
double hOf(double T, const CphsCoeffs& s) {
    double out;
    compute_h_NASA_(&T, const_cast<CphsCoeffs*>(&s), &out);
    return out;
}
double sOf(double T, const CphsCoeffs& s) {
    double out;
    compute_s_NASA_(&T, const_cast<CphsCoeffs*>(&s), &out);
    return out;
}

int intervalCount(const double* values, const TpGas* gas, const char* law) {
    // The count is stored as a double and rounded by adding 0.5 before truncation, so 1.9999
    // becomes 2. Anything that rounds below 1, such as 0.3, stops the run.
    const int n = static_cast<int>(values[0] + 0.5);
    if (n < 1) {
        zelfprintf(stderr, "\nThe %s law of gas %d needs at least one temperature interval (%d given).\n", law,
                   gas->index, n);
        ZelExit(1);
    }
    return n;
}

// Extrapolation set at bound Tb from the neighbouring set nb.
CphsCoeffs extrapolationSet(double Tb, const CphsCoeffs& nb, int mode) {
    // Cases 0 to 2 match cp, h and s of the neighbouring set at Tb. Case 0 makes cp constant, case
    // 1 linear in T with the boundary slope, and case 2 quadratic with the same slope. Any other
    // mode copies the neighbour unchanged.
    const double cpb = cpOf(Tb, nb), dcpb = dcpOf(Tb, nb), hb = hOf(Tb, nb), sb = sOf(Tb, nb);
    CphsCoeffs e{};
    // A parabola through a zero cp would divide by zero: keep the slope only.
    if (mode == 2 && cpb == 0.0) mode = 1;
    switch (mode) {
        case 0:
            e.c[2] = cpb;
            e.c[7] = hb - cpb * Tb;
            e.c[8] = sb - cpb * std::log(Tb);
            break;
        case 1:
            e.c[3] = dcpb;
            // Linear cp: c2 + c3 T equals cpb at Tb, e.g. cpb = 3.5, slope 0.001, Tb = 200 gives
            // c2 = 3.3.
            e.c[2] = cpb - Tb * dcpb;
            e.c[7] = hb - Tb * (e.c[2] + dcpb * Tb / 2.0);
            e.c[8] = sb - (e.c[2] * std::log(Tb) + e.c[3] * Tb);
            break;
        case 2: {
            // Choosing this curvature makes the parabola's minimum cpb - |cpb|/2. A positive
            // boundary cp therefore never falls below half its value.
            const double q = dcpb * dcpb / (2.0 * std::fabs(cpb));
            e.c[4] = q;
            e.c[3] = dcpb - 2.0 * q * Tb;
            e.c[2] = cpb - e.c[3] * Tb - q * Tb * Tb;
            // e.c[7] and e.c[8] are still zero here, so subtracting h and s of e itself makes them
            // meet hb and sb.
            e.c[7] = hb - hOf(Tb, e);
            e.c[8] = sb - sOf(Tb, e);
            break;
        }
        default:
            e = nb;
            break;
    }
    return e;
}

// Index of the set for T: set 0 below bound 0, set i on [T(i-1), Ti), the
// last set at and above the last bound.
int chooseSet(double T, const std::vector<double>& bounds, int nsets) {
    // Needs at least nsets-1 bounds. With bounds {300, 1000, 3000} and 4 sets, T = 250, 500, 1000
    // and 5000 select sets 0, 1, 2 and 3.
    if (nsets >= 2)
        for (int i = 0; i <= nsets - 2; ++i)
            if (T < bounds[static_cast<size_t>(i)]) return i;
    return nsets - 1;
}

[[noreturn]] void lawNotSet(const char* law, int index) {
    zelfprintf(stderr, "\nThe %s law of gas %d is not set.\n", law, index);
    ZelExit(1);
}

const CphsCoeffs& cphsSet(double T, TpGas* g) {
    if (g->cphs.nsets < 1) lawNotSet("heat capacity", g->index);
    return g->cphs.sets[static_cast<size_t>(chooseSet(T, g->cphs.bounds, g->cphs.nsets))];
}

// r (law(T) - offset), plus the residual part of a real gas at its own volume.
double standardProperty(double* p, double* T, int* index, double (*law)(double, const CphsCoeffs&),
                        double (*residual)(double*, double*, double*, TpGas*), double offset) {
    TpGas* g = sag_gas_in_range(*index);
    double x = g->r * (law(*T, cphsSet(*T, g)) - offset);
    if (g->eosKind != 0) {
        // The residual is evaluated at the volume the equation of state gives for (p, T).
        double v = 1.0 / compute_standard_rho_(p, T, g);
        x += residual(&v, p, T, g);
    }
    return x;
}

double transportValue(double T, const TransportCoeffs& c, double unit) {
    double E = c.A * std::log(T) + c.B / T + c.C / (T * T) + c.D;
    // Capping the exponent keeps exp finite. The floor keeps the logarithms of ratios in
    // buildTransport finite.
    if (E > 69.0) E = 69.0;
    const double x = unit * std::exp(E);
    return x < 1e-15 ? 1e-15 : x;
}

void buildTransport(const double* values, TpGas* gas, GasLaw<TransportCoeffs>& law, double unit,
                    const char* name) {
    // Layout: values[0] = n, then n+1 bounds, then n sets of A, B, C, D. For example {1, lo, hi,
    // 0, 0, 0, D} gives the constant unit * exp(D).
    const int n = intervalCount(values, gas, name);
    law.nsets = n + 2;
    law.bounds.resize(static_cast<size_t>(n + 1));
    law.sets.resize(static_cast<size_t>(n + 2));
    for (int i = 0; i <= n; ++i) {
        const double b = values[1 + i];
        // Bounds are floored at 1e-15 so log(T) and B/T stay finite.
        law.bounds[static_cast<size_t>(i)] = b > 1e-15 ? b : 1e-15;
    }
    const double* c = values + n + 2;
    for (int k = 1; k <= n; ++k, c += 4) law.sets[static_cast<size_t>(k)] = TransportCoeffs{c[0], c[1], c[2], c[3]};
    for (int k = 2; k <= n; ++k) {
        const double T = law.bounds[static_cast<size_t>(k - 1)];
        TransportCoeffs& s = law.sets[static_cast<size_t>(k)];
        // Shifting D by the log of the ratio makes set k equal set k-1 at their shared bound. Sets
        // are shifted in ascending order, so each one meets an already-shifted predecessor.
        s.D += std::log(transportValue(T, law.sets[static_cast<size_t>(k - 1)], unit) / transportValue(T, s, unit));
    }
    // The outer sets copy the edge sets, so values outside the bounds extend the end intervals.
    law.sets[0] = law.sets[1];
    law.sets[static_cast<size_t>(n + 1)] = law.sets[static_cast<size_t>(n)];
}

}  // namespace

void sag_join_cphs_set(double T, const CphsCoeffs& anchor, CphsCoeffs& set) {
    // c2 is shifted first because both h (c2 T) and s (c2 ln T) depend on it. The c7 and c8
    // offsets are then computed with the corrected c2.
    set.c[2] += cpOf(T, anchor) - cpOf(T, set);
    set.c[7] += hOf(T, anchor) - hOf(T, set);
    set.c[8] += sOf(T, anchor) - sOf(T, set);
}

double sag_tabulated_transport(TpGas* g, double T, bool viscosity) {
    GasLaw<TransportCoeffs>& law = viscosity ? g->mu : g->lambda;
    if (law.nsets < 1) lawNotSet(viscosity ? "viscosity" : "conductivity", g->index);
    const TransportCoeffs& c = law.sets[static_cast<size_t>(chooseSet(T, law.bounds, law.nsets))];
    return transportValue(T, c, viscosity ? 1e-7 : 1e-4);
}

extern "C" {

void compute_cp_NASA_(double* T, CphsCoeffs* s, double* out) {
    const double t = *T;
    const double* c = s->c;
    *out = c[0] / (t * t) + c[1] / t + c[2] + t * (c[3] + t * (c[4] + t * (c[5] + t * c[6])));
}

void compute_dcpdt_NASA_(double* T, CphsCoeffs* s, double* out) {
    const double t = *T;
    const double* c = s->c;
    *out = -2.0 * c[0] / (t * t * t) - c[1] / (t * t) + c[3] + t * (2.0 * c[4] + t * (3.0 * c[5] + t * 4.0 * c[6]));
}

void compute_h_NASA_(double* T, CphsCoeffs* s, double* out) {
    const double t = *T;
    const double* c = s->c;
    *out = -c[0] / t + c[1] * std::log(t) + c[2] * t + c[3] * t * t / 2.0 + c[4] * t * t * t / 3.0 +
           c[5] * t * t * t * t / 4.0 + c[6] * t * t * t * t * t / 5.0 + c[7];
}

void compute_s_NASA_(double* T, CphsCoeffs* s, double* out) {
    const double t = *T;
    const double* c = s->c;
    *out = -c[0] / (2.0 * t * t) - c[1] / t + c[2] * std::log(t) + c[3] * t + c[4] * t * t / 2.0 +
           c[5] * t * t * t / 3.0 + c[6] * t * t * t * t / 4.0 + c[8];
}

void sag_reinit_cphs_(const double* values, int mode, TpGas* gas) {
    const int n = intervalCount(values, gas, "heat capacity");
    CphsLaw& law = gas->cphs;
    // A cleared domain makes get_cphs_validity_domain_ fall back to the bounds.
    law.domain.clear();
    law.nsets = n + 2;
    // Layout: values[0] = n, then n+1 bounds, then n sets of nine coefficients; sets 1..n come
    // from the input.
    law.bounds.assign(values + 1, values + n + 2);
    law.sets.resize(static_cast<size_t>(n + 2));
    const double* c = values + n + 2;
    for (int k = 1; k <= n; ++k, c += 9)
        for (int j = 0; j < 9; ++j) law.sets[static_cast<size_t>(k)].c[j] = c[j];
    for (int k = 2; k <= n; ++k)
        sag_join_cphs_set(law.bounds[static_cast<size_t>(k - 1)], law.sets[static_cast<size_t>(k - 1)],
                          law.sets[static_cast<size_t>(k)]);
    // Extrapolation sets are built after the joins, so they continue the shifted edge sets.
    law.sets[0] = extrapolationSet(law.bounds[0], law.sets[1], mode);
    law.sets[static_cast<size_t>(n + 1)] =
        extrapolationSet(law.bounds[static_cast<size_t>(n)], law.sets[static_cast<size_t>(n)], mode);
}

void cast_janaf_coeff_(const double a[7], CphsCoeffs* c) {
    c->c[0] = 0.0;
    c->c[1] = 0.0;
    // The seven coefficients fill c2..c8, so the last two become the h and s constants.
    for (int i = 0; i < 7; ++i) c->c[2 + i] = a[i];
}

void sagrjf_(const double rec[19], int index) {
    TpGas* g = sag_gas_in_range(index);
    double values[22];
    values[0] = 2.0;
    // Bound order is rec[2], rec[4], rec[3], so rec[4] is the inner bound between the lower set
    // (rec+12) and the upper set (rec+5).
    values[1] = rec[2];
    values[2] = rec[4];
    values[3] = rec[3];
    CphsCoeffs lower, upper;
    cast_janaf_coeff_(rec + 12, &lower);
    cast_janaf_coeff_(rec + 5, &upper);
    for (int j = 0; j < 9; ++j) {
        values[4 + j] = lower.c[j];
        values[13 + j] = upper.c[j];
    }
    sag_reinit_cphs_(values, 1, g);
    g->cpOrigin = 3;
    g->omega = 0.0;
}

int get_cphs_coeff_(double* T, CphsCoeffs** set, int* index) {
    TpGas* g = sag_gas_in_range(*index);
    if (g->cphs.nsets < 1) lawNotSet("heat capacity", g->index);
    const int k = chooseSet(*T, g->cphs.bounds, g->cphs.nsets);
    *set = &g->cphs.sets[static_cast<size_t>(k)];
    return k;
}

void get_cphs_validity_domain_(double* Tmin, double* Tmax, double* Tmid, int* index) {
    TpGas* g = sag_gas_in_range(*index);
    const std::vector<double>& b = g->cphs.bounds;
    if (b.empty()) lawNotSet("heat capacity", g->index);
    const std::vector<double>& d = g->cphs.domain;
    // A stored three-value domain takes precedence over the bounds.
    if (d.size() == 3) {
        *Tmin = d[0];
        *Tmax = d[1];
        *Tmid = d[2];
    } else if (g->kind == 2 && b.size() >= 3) {
        *Tmin = b[0];
        *Tmax = b[2];
        *Tmid = b[1];
    } else if ((g->kind == 14 || g->kind == 15) && b.size() >= 3) {
        // A mixture whose refit stopped before its law (its domain is kept
        // with a refitted law) keeps its blended law's first inner bound as
        // its middle.
        *Tmin = b.front();
        *Tmax = b.back();
        *Tmid = b[1];
    } else {
        *Tmin = b.front();
        *Tmax = b.back();
        *Tmid = (b.front() + b.back()) / 2.0;
    }
}

double compute_standard_cp_(double* p, double* T, int* index) {
    return standardProperty(p, T, index, &cpOf, &Cpres_, 0.0);
}

double compute_standard_h_(double* p, double* T, int* index) {
    return standardProperty(p, T, index, &hOf, &hres_, 0.0);
}

// Entropy referenced to 1 Pa.
double compute_standard_s_(double* p, double* T, int* index) {
    // Subtracting ln p makes r (s_law - ln p) the entropy at p relative to 1 Pa.
    return standardProperty(p, T, index, &sOf, &sres_, std::log(*p));
}

double compute_standard_rho_(double* p, double* T, TpGas* gas) {
    if (gas->eosKind == 0) return *p / (gas->r * *T);
    // The perfect-gas volume is the starting value handed to v_pti_.
    double v = gas->r * *T / *p;  // kept if the volume solver finds no root
    v_pti_(&v, p, T, gas);
    return 1.0 / v;
}

void compute_mu_NASA_(double* T, TransportCoeffs* c, double* out) { *out = transportValue(*T, *c, 1e-7); }

void compute_lambda_NASA_(double* T, TransportCoeffs* c, double* out) { *out = transportValue(*T, *c, 1e-4); }

void sag_reinit_mu_(const double* values, TpGas* gas) { buildTransport(values, gas, gas->mu, 1e-7, "viscosity"); }

void sag_reinit_lambda_(const double* values, TpGas* gas) {
    buildTransport(values, gas, gas->lambda, 1e-4, "conductivity");
}

double sag_mu_obsolete_v15_(TpGas* gas, double* T) {
    const double* a = gas->mu1;
    const double d = *T - a[4];
    // d = T - a[4]. sagrpgp_ stores {mu, 0, 0, 0, 300}, which makes this the constant mu.
    return a[0] * std::pow(10.0, a[1] + d * (a[2] + a[3] * d));
}

double sag_lambda_obsolete_v15_(TpGas* gas, double* T) {
    const double* a = gas->lambda1;
    double t = *T;
    const std::vector<double>& b = gas->lambda.bounds;
    if (b.size() >= 2) {
        // T is clamped to the first two bounds of the tabulated conductivity law. For a
        // one-interval law these are its lo and hi.
        if (t < b[0]) t = b[0];
        if (t > b[1]) t = b[1];
    }
    const double d = t - a[4];
    return a[0] * (a[1] + d * (a[2] + a[3] * d));
}

}  // extern "C"

// Gas-mixture rules: one-fluid mixing of the equation-of-state parameters and
// their inversion into pseudo-critical constants, the validity-range
// intersections of the species and the merging of their breakpoints.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gas_api.h"
#include "gas_internal.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace {

// Species parameters are combined with the given fractions: the one-fluid a is the square of the
// weighted sum of the square roots of a, while b, omega and the formation enthalpy are plain
// weighted sums. sag_mixt_tc_ and sag_mixt_pc_ turn a mixed a and b back into pseudo-critical
// constants for equation-of-state kinds 1 to 4. The four check_mixture_* entry points share
// intersect, which narrows the first species' range by each other contributing species and returns
// status 2 when nothing is left. ComputeMixtTempRanges merges the species' breakpoints inside
// [Tmin, Tmax] into one sorted list without duplicates, which the caller frees.
double weighted(const double* f, const int* species, int n, double (*field)(const TpGas&)) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += f[i] * field(*sag_gas_in_range(species[i]));
    return sum;
}

struct Range {
    double lo, hi;
};

// The range one check reads from a species.
using RangeOf = Range (*)(TpGas*);

Range eosRange(TpGas* g) { return {g->eosTmin, g->eosTmax}; }
Range cphsRange(TpGas* g) {
    double lo, hi, mid;
    int index = g->index;
    get_cphs_validity_domain_(&lo, &hi, &mid, &index);
    return {lo, hi};
}
// An empty bounds list gives {0, 0}, which pulls hi down to 0 in intersect, so the check fails
// whenever the other ranges lie above zero.
Range lawRange(const std::vector<double>& b) { return b.empty() ? Range{0.0, 0.0} : Range{b.front(), b.back()}; }
Range muRange(TpGas* g) { return lawRange(g->mu.bounds); }
Range lambdaRange(TpGas* g) { return lawRange(g->lambda.bounds); }

// Intersection of the contributing species' ranges (the first species always,
// the others above a mass fraction of 1e-15).  kind, when given, receives
// the first species' equation-of-state kind, which all must share.
int intersect(int mixture, RangeOf rangeOf, const char* what, double* Tmin, double* Tmax, int* kind) {
    int mixIndex = mixture;
    const MIXTURE_DATA* mix = get_mixture_(&mixIndex);
    const int n = mix->speciesCount;
    TpGas* first = sag_gas_in_range(mix->species[0]);
    const Range r0 = rangeOf(first);
    double lo = r0.lo, hi = r0.hi;
    int loBy = first->index, hiBy = first->index;
    // kind receives the first species' kind before the loop, so it is set even when a later
    // species makes the check fail.
    if (kind) *kind = first->eosKind;
    for (int i = 1; i < n; ++i) {
        // Species 0 always counts, even at zero mass fraction; later species at or below 1e-15, or
        // with a NaN fraction, skip both the kind check and the range.
        if (!(mix->massFractions[i] > 1e-15)) continue;
        TpGas* g = sag_gas_in_range(mix->species[i]);
        if (kind && g->eosKind != first->eosKind) {
            zelfprintf(stderr,
                       "\nAll species in the mixture should have the same equation of state, which is not the case "
                       "for species #%d with index %d.\n",
                       i + 1, g->index);
            return 2;
        }
        const Range r = rangeOf(g);
        // Example: first species [200, 1000], second [300, 800] gives [300, 800]; loBy and hiBy
        // then both hold the second species' index and are used only in the message.
        if (r.lo > lo) {
            lo = r.lo;
            loBy = g->index;
        }
        if (r.hi < hi) {
            hi = r.hi;
            hiBy = g->index;
        }
    }
    *Tmin = lo;
    *Tmax = hi;
    // Tmin and Tmax are written before this test, so callers receive the empty bounds even on
    // failure.
    if (hi <= lo) {
        zelfprintf(stderr,
                   "\nThere is no intersection of validity domain for %s: higher minimal temperature = %.3f (in "
                   "species #%d), lower maximal temperature = %.3f (in species #%d).\n",
                   what, lo, loBy, hi, hiBy);
        return 2;
    }
    // The eos check prints its domain only for kinds 1 to 4; the other checks pass no kind and
    // always print.
    if (!kind || (*kind >= 1 && *kind <= 4))
        zelfprintf(stdout, "\nValidity domain for %s for mixture with index %d: [Tmin = %.3f K ; Tmax = %.3f K]", what,
                   mixture, lo, hi);
    return 0;
}

}  // namespace

extern "C" {

double sag_mixing_rule_a_(const double* f, const int* species, int n) {
    double sum = 0.0;
    // Example: a of 4 and 9 with fractions 0.5 each gives (0.5*2 + 0.5*3)^2 = 6.25, not the plain
    // weighted 6.5.
    for (int i = 0; i < n; ++i) sum += f[i] * std::sqrt(sag_gas_in_range(species[i])->eos.a);
    return sum * sum;
}

double sag_mixing_rule_b_(const double* f, const int* species, int n) {
    return weighted(f, species, n, [](const TpGas& g) { return g.eos.b; });
}

double sag_mixing_rule_w_(const double* f, const int* species, int n) {
    return weighted(f, species, n, [](const TpGas& g) { return g.omega; });
}

double sag_mixing_rule_enthform_(const double* f, const int* species, int n) {
    return weighted(f, species, n, [](const TpGas& g) { return g.hform; });
}

double sag_mixt_tc_(double a, double b, double R, int kind) {
    switch (kind) {
        case 1: return 0.2962962962962963 * a / (R * b);
        case 2: return std::pow(0.20267685355468126 * a / (R * b), 0.6666666666666666);
        case 3: return 0.20267685355468126 * a / (R * b);
        case 4: return 0.17014439140883747 * a / (R * b);
        // Any kind outside 1 to 4 yields 0 rather than a critical temperature.
        default: return 0.0;
    }
}

double sag_mixt_pc_(double a, double b, double R, int kind) {
    switch (kind) {
        case 1: return 0.037037037037037035 * a / (b * b);
        case 2:
            return std::pow(std::sqrt(R) * a / 0.42748024, 0.6666666666666666) *
                   std::pow(0.08664035 / b, 1.6666666666666667);
        case 3: return 0.01755999352887633 * a / (b * b);
        case 4: return 0.013236564984149319 * a / (b * b);
        default: return 0.0;
    }
}

double sag_mixt_m_(double w, int index) {
    const int kind = sag_gas_in_range(index)->eosKind;
    // Kinds 1 and 2 give m = 0, kinds 3 and 4 a quadratic in w, and any other kind ends the
    // process.
    switch (kind) {
        case 1:
        case 2: return 0.0;
        case 3: return 0.48 + 1.574 * w - 0.176 * w * w;
        case 4: return 0.37464 + 1.54226 * w - 0.26992 * w * w;
        default:
            zelfprintf(stderr,
                       "Calculation of the \"m\" term of a mixture is not implemented for the selected eos (eos = %d, "
                       "mixture %d).",
                       kind, index);
            zelfprintf(stderr, "Fatal error.");
            ZelExit(1);
    }
}

int check_mixture_eos_(int* kind, double* Tmin, double* Tmax, int* index) {
    return intersect(*index, &eosRange, "equation of state", Tmin, Tmax, kind);
}

int check_mixture_cphs_(double* Tmin, double* Tmax, int* index) {
    return intersect(*index, &cphsRange, "Cp, h and s", Tmin, Tmax, nullptr);
}

int check_mixture_mu_(double* Tmin, double* Tmax, int* index) {
    return intersect(*index, &muRange, "mu", Tmin, Tmax, nullptr);
}

int check_mixture_lambda_(double* Tmin, double* Tmax, int* index) {
    return intersect(*index, &lambdaRange, "lambda", Tmin, Tmax, nullptr);
}

void ComputeMixtTempRanges(const int* counts, const double* const* bounds, int n, double Tmin, double Tmax,
                           int* count, double** out) {
    // Room for both ends plus every positive count, enough because each accepted breakpoint adds
    // exactly one entry.
    int total = 2;
    for (int i = 0; i < n; ++i) total += counts[i] > 0 ? counts[i] : 0;
    double* list = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(total)));
    if (!list) MemoryError("ComputeMixtTempRanges");
    int m = 2;
    list[0] = Tmin;
    list[1] = Tmax;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < counts[i]; ++k) {
            const double t = bounds[i][k];
            // Breakpoints outside [Tmin, Tmax] are dropped; breakpoints equal to an end are then
            // skipped as duplicates.
            if (t < Tmin || t > Tmax) continue;
            bool present = false;
            // Equality is exact, so two values differing only in their last bit both stay in the
            // list.
            for (int j = 0; j < m; ++j) present = present || list[j] == t;
            if (present) continue;
            // Insertion starts after list[0], so Tmin stays first, and every kept t is at most
            // Tmax, so Tmax stays last. Example: [200, 1000] with breakpoints 500 then 300 becomes
            // [200, 500, 1000], then [200, 300, 500, 1000].
            int at = 1;
            while (at < m && !(list[at] > t)) ++at;
            for (int j = m; j > at; --j) list[j] = list[j - 1];
            list[at] = t;
            ++m;
        }
    *count = m;
    *out = list;
}

}  // extern "C"

// Gas-mixture registration: the mixture's gas record and mixture record from
// registered species and their mass fractions, its pseudo-pure equation of
// state, blended heat-capacity law and transport ranges, and the refit of
// mixtures that contain an obsolete gas definition.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gas_api.h"
#include "gas_internal.h"
#include "linalg/polyfit.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/spline_linear.h"

namespace {

constexpr double kUnsetFormationEnthalpy = 999999999999999.0;
constexpr double kPresent = 1e-15;

bool gmKind(int kind) { return kind == 11 || kind == 13 || kind == 15; }
bool pnMixtureKind(int kind) { return kind == 10 || kind == 12 || kind == 14; }

template <class T>
T* sized(T*& p, size_t n) {
    std::free(p);
    p = static_cast<T*>(std::calloc(n > 0 ? n : 1, sizeof(T)));
    if (!p) MemoryError("reinit_all_gas_and_mixture_data");
    return p;
}

MIXTURE_DATA* newMixture() {
    auto* mix = static_cast<MIXTURE_DATA*>(std::calloc(1, sizeof(MIXTURE_DATA)));
    if (!mix) MemoryError("unable to create MIXTURE_DATA structure");
    mix->spareIndex1 = -1;
    mix->spareIndex2 = -1;
    mix->liquidSlot = -1;
    return mix;
}

// Equation of state of the mixture from the one-fluid rules; hform is the
// formation enthalpy to store.  Returns the pseudo-critical temperature.
double mixtureEos(TpGas* gas, int kind, double Tmin, double Tmax, double hform) {
    const MIXTURE_DATA* mix = gas->mixture;
    const int n = mix->speciesCount;
    double Tc = 0.0, pc = 0.0, w = 0.0;
    if (kind != 0) {
        const double a = sag_mixing_rule_a_(mix->massFractions, mix->species, n);
        const double b = sag_mixing_rule_b_(mix->massFractions, mix->species, n);
        Tc = sag_mixt_tc_(a, b, gas->r, kind);
        pc = sag_mixt_pc_(a, b, gas->r, kind);
        w = sag_mixing_rule_w_(mix->moleFractions, mix->species, n);
    }
    const double eos[8] = {static_cast<double>(kind), gas->M, Tc, pc, w, Tmin, Tmax, hform};
    sag_reinit_eos_(eos, gas);
    return Tc;
}

// Merged bounds of one law of the present species between lo and hi.
std::vector<double> mergedBounds(const MIXTURE_DATA* mix, double lo, double hi,
                                 const std::vector<double>& (*law)(TpGas*)) {
    const int n = mix->speciesCount;
    std::vector<int> counts(static_cast<size_t>(n), 0);
    std::vector<const double*> lists(static_cast<size_t>(n), nullptr);
    for (int i = 0; i < n; ++i) {
        if (!(mix->moleFractions[i] > kPresent)) continue;
        const std::vector<double>& b = law(sag_gas_in_range(mix->species[i]));
        counts[static_cast<size_t>(i)] = static_cast<int>(b.size());
        lists[static_cast<size_t>(i)] = b.data();
    }
    int m = 0;
    double* merged = nullptr;
    ComputeMixtTempRanges(counts.data(), lists.data(), n, lo, hi, &m, &merged);
    std::vector<double> out(merged, merged + m);
    std::free(merged);
    return out;
}

const std::vector<double>& cphsBounds(TpGas* g) { return g->cphs.bounds; }
const std::vector<double>& muBounds(TpGas* g) { return g->mu.bounds; }
const std::vector<double>& lambdaBounds(TpGas* g) { return g->lambda.bounds; }

// Table [N-1, T0..T(N-1), width coefficients per interval].
std::vector<double> lawTable(const std::vector<double>& T, size_t width) {
    std::vector<double> v;
    v.reserve(1 + T.size() + width * (T.size() - 1));
    v.push_back(static_cast<double>(T.size() - 1));
    v.insert(v.end(), T.begin(), T.end());
    v.resize(v.size() + width * (T.size() - 1), 0.0);
    return v;
}

void blendedCphs(TpGas* gas, double lo, double hi) {
    const MIXTURE_DATA* mix = gas->mixture;
    const std::vector<double> T = mergedBounds(mix, lo, hi, &cphsBounds);
    std::vector<double> table = lawTable(T, 9);
    double* coeffs = table.data() + 1 + T.size();
    for (size_t k = 0; k + 1 < T.size(); ++k) {
        double mid = (T[k] + T[k + 1]) / 2.0;
        for (int j = 0; j < mix->speciesCount; ++j) {
            CphsCoeffs* set = nullptr;
            int gj = mix->species[j];
            get_cphs_coeff_(&mid, &set, &gj);
            for (int c = 0; c < 9; ++c) coeffs[9 * k + static_cast<size_t>(c)] += mix->moleFractions[j] * set->c[c];
        }
    }
    sag_reinit_cphs_(table.data(), 2, gas);
}

void transportRange(TpGas* gas, double lo, double hi, bool viscosity) {
    const std::vector<double> T = mergedBounds(gas->mixture, lo, hi, viscosity ? &muBounds : &lambdaBounds);
    const std::vector<double> table = lawTable(T, 4);
    if (viscosity)
        sag_reinit_mu_(table.data(), gas);
    else
        sag_reinit_lambda_(table.data(), gas);
}

bool sameSet(const CphsCoeffs* a, const CphsCoeffs* b) { return std::equal(a->c, a->c + 9, b->c); }

// The set of gas index at T.
const CphsCoeffs* setAt(double T, int index) {
    CphsCoeffs* set = nullptr;
    get_cphs_coeff_(&T, &set, &index);
    return set;
}

// Whether gas index goes from one set to another at bound b.
bool changesAt(double b, int index) { return !sameSet(setAt(std::nextafter(b, 0.0), index), setAt(b, index)); }

// Whether two sets give the same cp/r at T, to rounding of their terms.
bool sameCp(double T, const CphsCoeffs& a, const CphsCoeffs& b) {
    double cpa, cpb;
    compute_cp_NASA_(&T, const_cast<CphsCoeffs*>(&a), &cpa);
    compute_cp_NASA_(&T, const_cast<CphsCoeffs*>(&b), &cpb);
    auto scale = [T](const CphsCoeffs& s) {
        const double* c = s.c;
        return std::fabs(c[0]) / (T * T) + std::fabs(c[1]) / T + std::fabs(c[2]) +
               T * (std::fabs(c[3]) + T * (std::fabs(c[4]) + T * (std::fabs(c[5]) + T * std::fabs(c[6]))));
    };
    return std::fabs(cpa - cpb) <= 1e-12 * std::max(scale(a), scale(b));
}

// Whether the law of gas index gives one cp at every temperature: the set
// chosen on both sides of each bound and at the bound gives the cp of the
// set chosen at the first of those temperatures.  A law whose extrapolation
// continues its own polynomial (constant cp extended at constant cp, linear
// cp linearly) rebuilds the coefficients at its bounds and differs from them
// only in their last bits; it holds at every temperature.  The species' h
// and s meet at every bound, so the same cp gives the same law.
bool oneLaw(int index) {
    const CphsCoeffs* first = nullptr;
    for (double b : sag_gas_in_range(index)->cphs.bounds)
        for (double f : {0.25, 0.5, 1.0, 2.0, 4.0}) {
            const double T = b * f;
            if (!(T > 0.0)) continue;
            const CphsCoeffs* set = setAt(T, index);
            if (!first)
                first = set;
            else if (!sameCp(T, *set, *first))
                return false;
        }
    return true;
}

// Mole-fraction sum of the present species' sets at T.
CphsCoeffs sumAt(double T, const MIXTURE_DATA* mix, const std::vector<int>& present) {
    CphsCoeffs sum{};
    for (int i : present) {
        const CphsCoeffs* set = setAt(T, mix->species[i]);
        for (int c = 0; c < 9; ++c) sum.c[c] += mix->moleFractions[i] * set->c[c];
    }
    return sum;
}

// Heat-capacity law of a refitted mixture.  The law's intervals end wherever
// a present species goes from one set to another, the ends of a species' own
// intervals included when its extrapolation differs, and run over the widest
// of the species' domains: inside each interval, and past the law's ends,
// every species holds one set, and the mole-fraction sum of those sets is the
// mass-weighted species law itself, each species' extrapolation past its own
// domain included.  The species' laws are continuous, so the sum is too and
// the continuity steps that join the sets move nothing beyond rounding.
// The domain reported is where every present species' law holds; species
// whose law is one at every temperature (constant properties, or one
// polynomial extended by itself) hold everywhere and decide nothing, and
// when only those are present the widest domain is kept.  Its middle is the
// first temperature inside it where a species that decides changes sets.
void refitCphs(TpGas* gas) {
    const MIXTURE_DATA* mix = gas->mixture;
    const int n = mix->speciesCount;
    double lo = 0, hi = 0, rLo = 0, rHi = 0;
    bool restricted = false;
    std::vector<int> present, deciding;
    for (int i = 0; i < n; ++i) {
        const bool here = mix->moleFractions[i] > kPresent;
        if (i > 0 && !here) continue;
        int gi = mix->species[i];
        double l, h, m;
        get_cphs_validity_domain_(&l, &h, &m, &gi);
        lo = i == 0 ? l : std::min(lo, l);
        hi = i == 0 ? h : std::max(hi, h);
        if (!here) continue;
        present.push_back(i);
        if (oneLaw(gi)) continue;
        deciding.push_back(gi);
        rLo = restricted ? std::max(rLo, l) : l;
        rHi = restricted ? std::min(rHi, h) : h;
        restricted = true;
    }
    const double dLo = restricted ? rLo : lo;
    const double dHi = restricted ? std::max(rHi, rLo) : hi;
    double mid = dHi;
    for (int gi : deciding)
        for (double b : sag_gas_in_range(gi)->cphs.bounds)
            if (b > dLo && b < mid && changesAt(b, gi)) mid = b;
    if (mid == dHi) mid = (dLo + dHi) / 2.0;
    std::vector<double> T = {lo, hi};
    for (int i : present) {
        const int gi = mix->species[i];
        for (double b : sag_gas_in_range(gi)->cphs.bounds)
            if (changesAt(b, gi)) T.push_back(b);
    }
    std::sort(T.begin(), T.end());
    T.erase(std::unique(T.begin(), T.end()), T.end());
    std::vector<double> table = lawTable(T, 9);
    double* coeffs = table.data() + 1 + T.size();
    for (size_t k = 0; k + 1 < T.size(); ++k) {
        const CphsCoeffs sum = sumAt((T[k] + T[k + 1]) / 2.0, mix, present);
        std::copy(sum.c, sum.c + 9, coeffs + 9 * k);
    }
    sag_reinit_cphs_(table.data(), 1, gas);
    std::vector<CphsCoeffs>& sets = gas->cphs.sets;
    sets.front() = sumAt(std::nextafter(T.front(), 0.0), mix, present);
    sag_join_cphs_set(T.front(), sets[1], sets.front());
    sets.back() = sumAt(T.back(), mix, present);
    sag_join_cphs_set(T.back(), sets[sets.size() - 2], sets.back());
    gas->cphs.domain = {dLo, dHi, mid};
    gas->cpOrigin = 2;
}

// Refit of a mixture holding an obsolete species: fitted transport laws and a
// heat-capacity law of the species' own sets.  Returns the checks' status, 2
// also when a fit fails.
int refit(TpGas* gas) {
    MIXTURE_DATA* mix = gas->mixture;
    const int n = mix->speciesCount;
    int index = gas->index, kind = 0, status = 0;
    double eLo, eHi, cLo, cHi, mLo, mHi, lLo, lHi;
    status = std::max(status, check_mixture_eos_(&kind, &eLo, &eHi, &index));
    status = std::max(status, check_mixture_cphs_(&cLo, &cHi, &index));
    status = std::max(status, check_mixture_mu_(&mLo, &mHi, &index));
    status = std::max(status, check_mixture_lambda_(&lLo, &lHi, &index));
    if (status == 2) return 2;
    const double Tc = mixtureEos(gas, kind, eLo, eHi, kUnsetFormationEnthalpy);
    for (int i = 1; i < n; ++i) {
        if (sag_gas_in_range(mix->species[i])->eos.Tc >= 2.0 * Tc) {
            zelfprintf(stderr, "Mixture index %d does mix gas species having really different critical temperature\n",
                       index);
            zelfprintf(stderr,
                       "This could lead to trouble in computed mixture properties and/or slow down drastically "
                       "computations time.\n");
            zelfprintf(stderr, "This warning will not be again displayed.\n");
            zelfprintf(stderr, "\nWarning in %s instance %d (gas index = %d).\n", gas->description, gas->instance,
                       index);
            break;
        }
    }
    // 31 samples of the mixing rules over the viscosity range at 101300 Pa.
    const double T1 = mLo, T2 = mHi, Tm = (T1 + T2) / 2.0;
    double Ts[31], mu[31], lam[31], dx[30], ymu[30], ylam[30];
    for (int i = 0; i <= 30; ++i) {
        Ts[i] = T1 + i * (T2 - T1) / 30.0;
        mu[i] = sag_mixing_rule_mu_(101300.0, Ts[i], mix->moleFractions, mix->species, n, index);
        lam[i] = sag_mixing_rule_lam_(101300.0, Ts[i], mix->moleFractions, mix->species, n, index);
    }
    const int32_t thirty = 30, linear = 1;
    int32_t held = 0;
    const double muRef = linter_(&Tm, Ts, mu, &thirty, &held, &linear);
    const double lamRef = linter_(&Tm, Ts, lam, &thirty, &held, &linear);
    for (int i = 0; i < 30; ++i) {
        dx[i] = Ts[i] - Tm;
        ymu[i] = std::log10(mu[i] / muRef);
        ylam[i] = lam[i] / lamRef;
    }
    int fitMu = -1, fitLam = -1;
    double* cMu = Polyfit(dx, ymu, 30, 2, &fitMu);
    double* cLam = Polyfit(dx, ylam, 30, 2, &fitLam);
    if (!cMu || !cLam || fitMu != 0 || fitLam != 0) {
        std::free(cMu);
        std::free(cLam);
        zelfprintf(stderr, "\nThe transport laws of gas mixture %d could not be fitted.\n", index);
        return 2;
    }
    const double range[7] = {1.0, T1, T2, 0.0, 0.0, 0.0, 0.0};
    sag_reinit_mu_(range, gas);
    sag_reinit_lambda_(range, gas);
    const double muLaw[5] = {muRef, cMu[0], cMu[1], cMu[2], Tm};
    const double lamLaw[5] = {lamRef, cLam[0], cLam[1], cLam[2], Tm};
    std::copy(muLaw, muLaw + 5, gas->mu1);
    std::copy(lamLaw, lamLaw + 5, gas->lambda1);
    std::free(cMu);
    std::free(cLam);

    refitCphs(gas);
    return status;
}

// Species check ahead of any registration: at least one species, each one
// registered and defined, no negative mass fraction.
int refuse(const double* f, const int* species, int n, int index, bool gm) {
    if (n <= 0) {
        zelfprintf(stderr, "\nGas mixture with index %d has no species (%d given).\n", index, n);
        zelfprintf(stderr, "Fatal error while registering gas mixture with index %d.\n", index);
        return 2;
    }
    for (int i = 0; i < n; ++i) {
        int gi = species[i];
        if (!sagval_(&gi)) {
            zelfprintf(stderr, "Gas with index %d is not defined.\n", gi);
            zelfprintf(stderr, "Fatal error while registering gas mixture with index %d.\n", index);
            if (gm) ZelExit(1);
            return 2;
        }
    }
    for (int i = 0; i < n; ++i)
        if (f[i] < 0.0) {
            zelfprintf(stderr,
                       "\nIn the mixture index %d, the species #%d with index %d has a negative mass fraction (%f), "
                       "which is not allowed.\n",
                       index, i + 1, species[i], f[i]);
            return 2;
        }
    return 0;
}

}  // namespace

extern "C" {

int reinit_all_gas_and_mixture_data(const double* f, const int* species, int n, TpGas* gas) {
    const int index = gas->index;
    for (int i = 0; i < n; ++i) {
        const int kind = sag_gas_in_range(species[i])->kind;
        if (gmKind(kind)) {
            zelfprintf(stderr, "\nIn the mixture index %d, the species #%d with index %d is a GM mixture.\n", index,
                       i + 1, species[i]);
            zelfprintf(stderr, "\nThis is not allowed.\n");
            return 2;
        }
        if (pnMixtureKind(kind)) {
            zelfprintf(stderr, "\nIn the mixture index %d, the species #%d with index %d is a PN mixture.\n", index,
                       i + 1, species[i]);
            zelfprintf(stderr, "\nFor absolute viscosity and thermal conductivity, this could lead to inaccurate "
                               "results.\n");
            zelfprintf(stderr, "\nWarning in %s instance %d.\n", gas->description, gas->instance);
        }
    }
    std::snprintf(gas->name, sizeof gas->name, "Mixture of %d species", n);
    if (!gas->mixture) gas->mixture = newMixture();
    MIXTURE_DATA* mix = gas->mixture;
    const size_t un = static_cast<size_t>(n);
    mix->speciesCount = n;
    std::copy(species, species + n, sized(mix->indexStorage, un));
    sized(mix->moleFractionStorage, un);
    sized(mix->massFractionStorage, un);
    sized(mix->pairScaleStorage, un * un);
    sized(mix->pairMassRatioStorage, un * un);
    mix->liquidLink = nullptr;
    mix->species = mix->indexStorage;
    mix->moleFractions = mix->moleFractionStorage;
    mix->massFractions = mix->massFractionStorage;
    mix->pairScale = mix->pairScaleStorage;
    mix->pairMassRatio = mix->pairMassRatioStorage;
    const int registered = gas->kind;
    if (registered == 10) sag_free_gm_arrays(mix);
    if (registered == 11) {
        sized(mix->liquidFluid, un);
        sized(mix->speciesGasConstant, un);
        sized(mix->speciesMolarMass, un);
        sized(mix->liquidEnthalpy, un);
        sized(mix->liquidEntropy, un);
        for (double*& w : mix->work) sized(w, un);
        for (int i = 0; i < n; ++i) {
            TpGas* g = sag_gas_in_range(species[i]);
            if (g->kind == 0) {
                zelfprintf(stderr, "Gas with index %d is not defined.\n", species[i]);
                zelfprintf(stderr, "Fatal error while registering gas mixture with index %d.\n", index);
                ZelExit(1);
            }
            mix->liquidFluid[i] = -2;
            mix->speciesGasConstant[i] = g->r;
            mix->speciesMolarMass[i] = g->M;
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double ratio = sag_gas_in_range(species[i])->M / sag_gas_in_range(species[j])->M;
            mix->pairScale[i * n + j] = 1.0 / std::sqrt(8.0 * (1.0 + ratio));
            mix->pairMassRatio[i * n + j] = std::pow(ratio, 0.25);
        }
    int warning = 0;
    for (int i = 0; i < n; ++i) {
        const int kind = sag_gas_in_range(species[i])->kind;
        if (kind == 4 || kind == 5) {
            zelfprintf(stdout,
                       "\nIn the mixture index %d, the species #%d with index %d is a %s. Simple mixing rules will "
                       "apply, whatever the setting for other species.\n",
                       index, i + 1, species[i], kind == 4 ? "user defined gas" : "gas using TPF properties");
            gas->kind = registered == 10 ? 12 : 13;
            break;
        }
        if (kind == 2) {
            zelfprintf(stderr, "\nThe mixture with index %d is built with an obsolete gas definition (gas index %d).",
                       index, species[i]);
            zelfprintf(stderr, "\nYou should update the submodel defining this gas in the sketch.\n");
            warning = 1;
            gas->kind = registered == 10 ? 14 : 15;
        }
    }
    double S = 0.0;
    for (int i = 0; i < n; ++i) S += f[i];
    double R = 0.0;
    if (!(S > 0.0)) {
        zelfprintf(stderr,
                   "\nSum of mass fractions of all %d species is negative or null (%f <= 0) which is not allowed.\n",
                   n, S);
        zelfprintf(stderr,
                   "\nMass fraction of the first species (index %d) has been arbitrarily set to 1. All other mass "
                   "fractions have been arbitrarily set to 0.\n",
                   species[0]);
        for (int i = 0; i < n; ++i) mix->massFractions[i] = i == 0 ? 1.0 : 0.0;
        R = sag_gas_in_range(species[0])->r;
        warning = 1;
    } else {
        for (int i = 0; i < n; ++i) {
            mix->massFractions[i] = f[i] / S;
            if (mix->massFractions[i] != 0.0) R += mix->massFractions[i] * sag_gas_in_range(species[i])->r;
        }
    }
    for (int i = 0; i < n; ++i) mix->moleFractions[i] = mix->massFractions[i] * sag_gas_in_range(species[i])->r / R;
    gas->r = R;
    gas->M = SAG_RGAS / R;
    // Mixtures taken species by species have no laws of their own to build.
    if (gas->kind == 12 || gas->kind == 13) return warning;
    int kind = 0, mixIndex = index;
    double lo, hi;
    if (check_mixture_eos_(&kind, &lo, &hi, &mixIndex) == 2) return 2;
    mixtureEos(gas, kind, lo, hi, sag_mixing_rule_enthform_(mix->moleFractions, mix->species, n));
    if (check_mixture_cphs_(&lo, &hi, &mixIndex) == 2) return 2;
    blendedCphs(gas, lo, hi);
    if (check_mixture_mu_(&lo, &hi, &mixIndex) == 2) return 2;
    transportRange(gas, lo, hi, true);
    if (check_mixture_lambda_(&lo, &hi, &mixIndex) == 2) return 2;
    transportRange(gas, lo, hi, false);
    return warning;
}

int sag_register_and_init_mixture_(const double* fractions, const int* species, int n, int model, int index,
                                   const char* name, int instance) {
    if (model != 3 && model != 4) {
        zelfprintf(stderr, "\nGas mixture with index %d: model kind %d is neither a PN (3) nor a GM (4) mixture.\n",
                   index, model);
        return 2;
    }
    if (refuse(fractions, species, n, index, model == 4) == 2) return 2;
    TpGas* gas = sag_register_blank_gas_(index, name, instance, model == 3 ? 10 : 11);
    const int status = reinit_all_gas_and_mixture_data(fractions, species, n, gas);
    if (status == 2) return 2;
    int result = std::max(status, 0);
    if (gas->kind == 14 || gas->kind == 15)
        result = std::max(result, refit(gas));
    else if (gas->kind == 12 || gas->kind == 13)
        gas->eosKind = -1;
    return result;
}

}  // extern "C"

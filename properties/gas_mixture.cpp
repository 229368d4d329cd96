// Gas mixtures: the mixture record of a mixture gas, its release, and the
// viscosity (Wilke) and conductivity (Wassiljewa form) mixing rules.
#include <cmath>
#include <cstdlib>

#include "gas_api.h"
#include "gas_internal.h"

namespace {

template <class T>
void release(T*& p) {
    std::free(p);
    p = nullptr;
}

using PropertyFn = double (*)(double*, double*, int*);

// Sum over species i with x_i > 0 of x_i k_i / sum_j x_j Phi_ij; the mass-ratio
// factor F divides (viscosity) or multiplies (conductivity).
double mixingRule(double p, double T, const double* x, const int* species, int n, int mixture,
                  PropertyFn property, bool divideByF) {
    if (n <= 0) return 0.0;
    int mixIndex = mixture;
    const MIXTURE_DATA* mix = get_mixture_(&mixIndex);
    double result = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!(x[i] > 0.0)) continue;
        double pi = p, Ti = T;
        int gi = species[i];
        const double ki = property(&pi, &Ti, &gi);
        double D = 0.0;
        for (int j = 0; j < n; ++j) {
            if (!(x[j] > 0.0)) continue;
            if (j == i) {
                D += x[j];
                continue;
            }
            double pj = p, Tj = T;
            int gj = species[j];
            const double kj = property(&pj, &Tj, &gj);
            const double P = mix->pairScale[i * n + j], F = mix->pairMassRatio[i * n + j];
            const double root = std::sqrt(std::fabs(ki / kj));
            const double term = 1.0 + (divideByF ? root / F : root * F);
            D += x[j] * P * term * term;
        }
        result += x[i] * ki / D;
    }
    return result;
}

}  // namespace

void sag_free_gm_arrays(MIXTURE_DATA* mix) {
    release(mix->liquidFluid);
    release(mix->speciesGasConstant);
    release(mix->speciesMolarMass);
    release(mix->liquidEnthalpy);
    release(mix->liquidEntropy);
    for (double*& w : mix->work) release(w);
}

extern "C" {

MIXTURE_DATA* get_mixture_(int* index) { return sag_gas_in_range(*index)->mixture; }

void sag_free_mixture_(MIXTURE_DATA* mix) {
    if (!mix) return;
    release(mix->moleFractionStorage);
    release(mix->massFractionStorage);
    sag_free_gm_arrays(mix);
    release(mix->indexStorage);
    release(mix->pairScaleStorage);
    release(mix->pairMassRatioStorage);
    // The views pointed into the storage released above.
    mix->species = nullptr;
    mix->pairScale = nullptr;
    mix->pairMassRatio = nullptr;
    mix->moleFractions = nullptr;
    mix->massFractions = nullptr;
}

double sag_mixing_rule_mu_(double p, double T, const double* fractions, const int* species, int n,
                           int mixture) {
    return mixingRule(p, T, fractions, species, n, mixture, &sagum_, true);
}

double sag_mixing_rule_lam_(double p, double T, const double* fractions, const int* species, int n,
                            int mixture) {
    return mixingRule(p, T, fractions, species, n, mixture, &sagmal_, false);
}

}  // extern "C"

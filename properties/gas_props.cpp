// Gas property functions at (p in Pa, T in K, gas index), dispatched on the
// gas kind: own laws (kinds 1, 2), user-defined entry points (4), two-phase
// medium (5), mixtures with own laws (10, 11, 14, 15) or as sums over their
// species (12, 13).
#include <cmath>
#include <cstdio>
#include <vector>

#include "gas_api.h"
#include "gas_internal.h"
#include "gas_twophase.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace {

using PropertyFn = double (*)(double*, double*, int*);

bool ownLaws(int kind) { return kind == 1 || kind == 2; }
bool mixtureWithLaws(int kind) { return kind == 10 || kind == 11 || kind == 14 || kind == 15; }
bool mixtureAsSum(int kind) { return kind == 12 || kind == 13; }

// The mixture record of a mixture gas.  No liquid phase is ever coupled here:
// an active liquid part stops the run rather than read fractions that the
// record does not hold.
MIXTURE_DATA* gasMixture(TpGas* g) {
    MIXTURE_DATA* mix = g->mixture;
    if (!mix) {
        zelfprintf(stderr, "\nMixture data of gas mixture %d is not set.\n", g->index);
        ZelExit(1);
    }
    if (mix->liquidActive == 1) {
        zelfprintf(stderr, "\nThe liquid part of gas mixture %d is not available: no liquid fractions are set.\n",
                   g->index);
        ZelExit(1);
    }
    return mix;
}

// Sum of w_i f_i over the species, w the mass fractions.
double speciesSum(TpGas* g, double* p, double* T, PropertyFn f) {
    const MIXTURE_DATA* mix = gasMixture(g);
    double sum = 0.0;
    for (int i = 0; i < mix->speciesCount; ++i) {
        int gi = mix->species[i];
        sum += mix->massFractions[i] * f(p, T, &gi);
    }
    return sum;
}

// Specific volume of a gas on a two-phase medium at (p, T).
double mediumVolume(TpGas* g, double* p, double* T) {
    int phase = -1, flag = 0, medium = g->medium;
    return tpf_pt_to_v_(p, T, &phase, &flag, &medium);
}

// Viscosity of a refitted mixture: its log-quadratic fit inside the range
// it was fitted on; outside, the power law in T that meets the fit's value
// and slope at the nearer end, in place of the quadratic's run towards 0 or
// infinity.
double refitViscosity(TpGas* g, double* T) {
    const std::vector<double>& b = g->mu.bounds;
    if (b.size() < 2 || (*T >= b.front() && *T <= b.back())) return sag_mu_obsolete_v15_(g, T);
    double tb = *T < b.front() ? b.front() : b.back();
    const double* a = g->mu1;
    const double d = tb - a[4];
    const double n = std::log(10.0) * (a[2] + 2.0 * a[3] * d) * tb;
    return sag_mu_obsolete_v15_(g, &tb) * std::pow(*T / tb, n);
}

double sum_rho_inverse(double* p, double* T, int* index) { return 1.0 / sagohr_(p, T, index); }

double transport(double* p, double* T, int* index, bool viscosity) {
    TpGas* g = sag_checked_gas(index);
    switch (g->kind) {
        case 1: return sag_tabulated_transport(g, *T, viscosity);
        case 2:
            return viscosity ? sag_mu_obsolete_v15_(g, T) : sag_lambda_obsolete_v15_(g, T);
        case 4: return viscosity ? tpuserdmu_(p, T, index) : tpuserdlam_(p, T, index);
        case 5: {
            double v = mediumVolume(g, p, T), quality = 1.0;
            int medium = g->medium;
            return viscosity ? tpf_mu_(p, &v, T, &quality, &medium) : tpf_lambda_(p, &v, T, &quality, &medium);
        }
        case 10:
        case 11:
        case 12:
        case 13: {
            const MIXTURE_DATA* mix = gasMixture(g);
            return viscosity
                       ? sag_mixing_rule_mu_(*p, *T, mix->moleFractions, mix->species, mix->speciesCount, g->index)
                       : sag_mixing_rule_lam_(*p, *T, mix->moleFractions, mix->species, mix->speciesCount,
                                              g->index);
        }
        case 14:
        case 15:
            gasMixture(g);
            return viscosity ? refitViscosity(g, T) : sag_lambda_obsolete_v15_(g, T);
        default: return 0.0;
    }
}

// h, s or cp by kind: own laws, sum over species, user entry point or medium.
double thermal(double* p, double* T, int* index, PropertyFn standard, PropertyFn self, PropertyFn user,
               double (*medium)(double*, double*, int*)) {
    TpGas* g = sag_checked_gas(index);
    if (mixtureWithLaws(g->kind)) gasMixture(g);
    if (ownLaws(g->kind) || mixtureWithLaws(g->kind)) return standard(p, T, index);
    if (mixtureAsSum(g->kind)) return speciesSum(g, p, T, self);
    if (g->kind == 4) return user(p, T, index);
    if (g->kind == 5) {
        double v = mediumVolume(g, p, T);
        int m = g->medium;
        return medium(&v, T, &m);
    }
    return 0.0;
}

// Volume for the derivatives: 1/density of the gas's own laws.
double ownVolume(TpGas* g, double* p, double* T, int* index) {
    if (mixtureWithLaws(g->kind)) return 1.0 / compute_standard_rho_(p, T, g);
    return 1.0 / sagohr_(p, T, index);
}

}  // namespace

extern "C" {

double sagh_(double* p, double* T, int* index) {
    return thermal(p, T, index, &compute_standard_h_, &sagh_, &tpuserdh_, &tpf_h_);
}

double sags_(double* p, double* T, int* index) {
    return thermal(p, T, index, &compute_standard_s_, &sags_, &tpuserds_, &tpf_s_);
}

double sagpc_(double* p, double* T, int* index) {
    return thermal(p, T, index, &compute_standard_cp_, &sagpc_, &tpuserdcp_, &tpf_cp_);
}

double sagvc_(double* p, double* T, int* index) {
    TpGas* g = sag_checked_gas(index);
    if (g->kind == 4) return tpuserdcv_(p, T, index);
    if (g->kind == 5) {
        double v = mediumVolume(g, p, T);
        int medium = g->medium;
        return tpf_cv_(&v, T, &medium);
    }
    if (!ownLaws(g->kind) && !mixtureWithLaws(g->kind) && !mixtureAsSum(g->kind)) return 0.0;
    const double cp = sagpc_(p, T, index);
    if (g->eosKind != 0) return cp - *T * sagdvdt_p_(p, T, index) * sagdpdt_v_(p, T, index);
    return cp - g->r;
}

double sagohr_(double* p, double* T, int* index) {
    TpGas* g = sag_checked_gas(index);
    if (ownLaws(g->kind)) return compute_standard_rho_(p, T, g);
    if (mixtureWithLaws(g->kind)) {
        gasMixture(g);
        return compute_standard_rho_(p, T, g);
    }
    if (mixtureAsSum(g->kind)) return 1.0 / speciesSum(g, p, T, &sum_rho_inverse);
    if (g->kind == 4) return tpuserdrho_(p, T, index);
    if (g->kind == 5) return 1.0 / mediumVolume(g, p, T);
    return 0.0;
}

double sagum_(double* p, double* T, int* index) { return transport(p, T, index, true); }

double sagmal_(double* p, double* T, int* index) { return transport(p, T, index, false); }

double sagdvdp_t_(double* p, double* T, int* index) {
    TpGas* g = sag_checked_gas(index);
    if (ownLaws(g->kind) || mixtureWithLaws(g->kind)) {
        if (mixtureWithLaws(g->kind)) gasMixture(g);
        double v = ownVolume(g, p, T, index);
        return dvdp_t_(&v, p, T, g);
    }
    if (mixtureAsSum(g->kind)) return speciesSum(g, p, T, &sagdvdp_t_);
    if (g->kind == 4) {
        const double v = 1.0 / sagohr_(p, T, index);
        return -v * v * tpuserddrhodp_t_(p, T, index);
    }
    if (g->kind == 5) {
        double v = 1.0 / sagohr_(p, T, index);
        int medium = g->medium;
        return 1.0 / tpf_dpdv_(&v, T, &medium);
    }
    return 0.0;
}

double sagdvdt_p_(double* p, double* T, int* index) {
    TpGas* g = sag_checked_gas(index);
    if (ownLaws(g->kind) || mixtureWithLaws(g->kind)) {
        if (mixtureWithLaws(g->kind)) gasMixture(g);
        double v = ownVolume(g, p, T, index);
        return dvdt_p_(&v, p, T, g);
    }
    if (mixtureAsSum(g->kind)) return speciesSum(g, p, T, &sagdvdt_p_);
    if (g->kind == 4) {
        const double v = 1.0 / sagohr_(p, T, index);
        return -v * v * tpuserddrhodt_p_(p, T, index);
    }
    if (g->kind == 5) {
        double v = 1.0 / sagohr_(p, T, index);
        int medium = g->medium;
        return -tpf_dpdt_(&v, T, &medium) / tpf_dpdv_(&v, T, &medium);
    }
    return 0.0;
}

// Not checked in the first evaluation: a free slot in range gives 0.
double sagdpdt_v_(double* p, double* T, int* index) {
    TpGas* g = sag_gas_in_range(*index);
    if (ownLaws(g->kind) || g->kind == 4 || mixtureWithLaws(g->kind)) {
        if (mixtureWithLaws(g->kind)) gasMixture(g);
        double v = 1.0 / sagohr_(p, T, index);
        return dpdt_v_(&v, p, T, g);
    }
    if (mixtureAsSum(g->kind)) return -sagdvdt_p_(p, T, index) / sagdvdp_t_(p, T, index);
    if (g->kind == 5) {
        double v = 1.0 / sagohr_(p, T, index);
        int medium = g->medium;
        return tpf_dpdt_(&v, T, &medium);
    }
    return 0.0;
}

double sagdhdp_t_(double* p, double* T, int* index) {
    TpGas* g = sag_checked_gas(index);
    if (mixtureAsSum(g->kind)) return speciesSum(g, p, T, &sagdhdp_t_);
    if (g->kind == 4) return tpuserddhdp_t_(p, T, index);
    const bool perfectAllowed = ownLaws(g->kind) || mixtureWithLaws(g->kind);
    if (!perfectAllowed && g->kind != 5) return 0.0;
    if (mixtureWithLaws(g->kind)) gasMixture(g);
    if (perfectAllowed && g->eosKind == 0) return 0.0;
    const double v = 1.0 / sagohr_(p, T, index);
    return v - *T * sagdvdt_p_(p, T, index);
}

double sagg_(double* p, double* T, int* index) { return sagpc_(p, T, index) / sagvc_(p, T, index); }

}  // extern "C"

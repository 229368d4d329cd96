// Reduced residual Helmholtz energy alpha_r(delta, tau) of one compiled-in
// coefficient set and its derivatives up to third order, memoised per term
// and per result in a memo block owned by the equation-of-state object.
#pragma once

#include <cstdint>

#include "twophase/tpf_utils.h"

constexpr int TPF_HELM_SLOTS = 69;
constexpr int TPF_HELM_SLOT_SIZE = 295;
constexpr int TPF_HELM_MAX_POWER = 50;
constexpr int TPF_HELM_MAX_GAUSS = 10;

struct TPF_EOS_HELMHOLTZ_DATA {
    double t_crit;        // K
    double p_crit;        // kPa
    double rho_crit;      // mol/dm3
    double t_red;         // K
    double rho_red;       // mol/dm3
    double molar_mass_g;  // g/mol
    int32_t n_power;
    int32_t n_gauss;
    double n[TPF_HELM_MAX_POWER], t[TPF_HELM_MAX_POWER], d[TPF_HELM_MAX_POWER], l[TPF_HELM_MAX_POWER];
    double gauss_n[TPF_HELM_MAX_GAUSS], gauss_t[TPF_HELM_MAX_GAUSS], gauss_d[TPF_HELM_MAX_GAUSS],
        gauss_p[TPF_HELM_MAX_GAUSS];
    double gauss_q[TPF_HELM_MAX_GAUSS], eta[TPF_HELM_MAX_GAUSS], beta[TPF_HELM_MAX_GAUSS],
        gamma[TPF_HELM_MAX_GAUSS], epsilon[TPF_HELM_MAX_GAUSS];
    int32_t fast_path;
    // Fast-path tables, built at load: the distinct exponents of the set and,
    // per term, the index of its exponent in them.
    int32_t n_tau_exp, n_delta_exp, n_l_exp;
    double tau_exp[TPF_HELM_MAX_POWER], delta_exp[TPF_HELM_MAX_POWER], l_exp[TPF_HELM_MAX_POWER];
    int32_t tau_idx[TPF_HELM_MAX_POWER], delta_idx[TPF_HELM_MAX_POWER], l_idx[TPF_HELM_MAX_POWER];
};

struct TPF_EOS_HELMHOLTZ_MEMORY {
    int32_t set_index;  // -1 at creation
    TPF_MEMORY_SAVE* term_values;
    TPF_MEMORY_SAVE* dlog_ddelta;
    TPF_MEMORY_SAVE* d2log_ddelta2;
    TPF_MEMORY_SAVE* d3log_ddelta3;
    TPF_MEMORY_SAVE* tau_powers;
    TPF_MEMORY_SAVE* delta_powers;
    TPF_MEMORY_SAVE* exp_factors;
    TPF_MEMORY_SAVE* delta_pow_l1;
    TPF_MEMORY_SAVE* delta_pow_l2;
    TPF_MEMORY_SAVE* delta_pow_l3;
    TPF_MEMORY_SAVE* gauss_values;
    TPF_MEMORY_SAVE* gauss_dlog_ddelta;
    TPF_MEMORY_SAVE* gauss_d2log_ddelta2;
    TPF_MEMORY_SAVE* gauss_dlog_dtau;
    TPF_MEMORY_SAVE* gauss_d2log_dtau2;
    TPF_MEMORY_SAVE* alpha;
    TPF_MEMORY_SAVE* alpha_d;
    TPF_MEMORY_SAVE* alpha_t;
    TPF_MEMORY_SAVE* alpha_dd;
    TPF_MEMORY_SAVE* alpha_tt;
    TPF_MEMORY_SAVE* alpha_dt;
    TPF_MEMORY_SAVE* alpha_ddd;
    TPF_MEMORY_SAVE* alpha_ttt;
    TPF_MEMORY_SAVE* alpha_dtt;
    TPF_MEMORY_SAVE* alpha_ddt;
    // Number of term arrays recomputed by the term routines (a measure of the
    // work done; a repeated state adds nothing).
    int64_t term_fills;
};

extern "C" {
// The compiled-in coefficient set of a slot (0..68), built in the root's cache
// on the first call; none for an absent slot.  The six outputs (K, K, Pa,
// mol/dm3, J/(mol K), -) are written from the slot on every call (0 when absent).
TPF_EOS_HELMHOLTZ_DATA* init_helm_residual_(int* slot, double* tMin, double* tMax, double* pMax, double* rhoMax,
                                            double* gasConstant, double* acentric);
void tpf_reset_helmholtz_data(void);
// Builds a set from a slot laid out as the compiled-in table (295 values) into
// `set` (zeroed by the caller); also builds the fast-path tables.
void tpf_helm_data_from_slot(const double* slot, TPF_EOS_HELMHOLTZ_DATA* set);

TPF_EOS_HELMHOLTZ_MEMORY* tpf_create_TPF_EOS_HELMHOLTZ_MEMORY_instance(void);
void tpf_reset_helmholtz_memory(TPF_EOS_HELMHOLTZ_MEMORY* block);

// Evaluation operations at (delta, tau); NaN for delta <= 0 or tau <= 0.
double Alphar_(TPF_EOS_HELMHOLTZ_DATA* set, TPF_EOS_HELMHOLTZ_MEMORY* block, double delta, double tau);
double dAlphar_dDelta_(TPF_EOS_HELMHOLTZ_DATA* set, TPF_EOS_HELMHOLTZ_MEMORY* block, double delta, double tau);
double dAlphar_dTau_(TPF_EOS_HELMHOLTZ_DATA* set, TPF_EOS_HELMHOLTZ_MEMORY* block, double delta, double tau);
double d2Alphar_dDelta2_(TPF_EOS_HELMHOLTZ_DATA* set, TPF_EOS_HELMHOLTZ_MEMORY* block, double delta, double tau);
double d2Alphar_dTau2_(TPF_EOS_HELMHOLTZ_DATA* set, TPF_EOS_HELMHOLTZ_MEMORY* block, double delta, double tau);
double d2Alphar_dTaudDelta_(TPF_EOS_HELMHOLTZ_DATA* set, TPF_EOS_HELMHOLTZ_MEMORY* block, double delta,
                            double tau);
double d3Alphar_dDelta3_(TPF_EOS_HELMHOLTZ_DATA* set, TPF_EOS_HELMHOLTZ_MEMORY* block, double delta, double tau);
double d3Alphar_dTau3_(TPF_EOS_HELMHOLTZ_DATA* set, TPF_EOS_HELMHOLTZ_MEMORY* block, double delta, double tau);
double d3Alphar_dDeltadTau2_(TPF_EOS_HELMHOLTZ_DATA* set, TPF_EOS_HELMHOLTZ_MEMORY* block, double delta,
                             double tau);
double d3Alphar_dTaudDelta2_(TPF_EOS_HELMHOLTZ_DATA* set, TPF_EOS_HELMHOLTZ_MEMORY* block, double delta,
                             double tau);
}

// The compiled-in slot (295 values), or none when the slot is absent.
const double* tpf_helm_residual_slot(int slot);

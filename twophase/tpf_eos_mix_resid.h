// Multi-fluid Helmholtz mixture: binary departure functions with their memo
// blocks, the pair table, the mixture data record, the reducing functions,
// the mixture alpha_r derivatives, the residual Helmholtz energy per mass and
// the composition helpers (critical estimate, limits, molar mass).
// Units: K, mol/dm3, dm3/mol, kg/m3, J/kg.
#pragma once

#include <cstdint>

#include "twophase/tpf_media.h"
#include "twophase/tpf_utils.h"

struct TPF_EOS_SAT_GLIDE;

constexpr int TPF_DEPARTURE_FUNCTIONS = 23;
constexpr int TPF_DEPARTURE_MAX_TERMS = 20;
constexpr int TPF_DEPARTURE_RECORD_SIZE = 142;
constexpr int TPF_MIX_PAIR_ROWS = 227;
constexpr int TPF_MIX_PAIR_ROW_SIZE = 29;
constexpr int TPF_MIX_N = TPF_MAX_CONSTITUENTS;

// One departure function: K_p polynomial terms n d^d t^t [exp(-d^c)] and
// K_e exponential terms n d^d t^t exp(-eta (d - eps)^2 - beta (d - gamma)),
// eta held in `c`.
struct TPF_DEPARTURE_DATA {
    int32_t n_polynomial;
    int32_t n_exponential;
    double n[TPF_DEPARTURE_MAX_TERMS];
    double t[TPF_DEPARTURE_MAX_TERMS];
    double d[TPF_DEPARTURE_MAX_TERMS];
    double c[TPF_DEPARTURE_MAX_TERMS];
    double epsilon[TPF_DEPARTURE_MAX_TERMS];
    double beta[TPF_DEPARTURE_MAX_TERMS];
    double gamma[TPF_DEPARTURE_MAX_TERMS];
};

// Memo block of one departure function within one mixture; keys (tau, delta)
// are held as (last_x, last_y).
struct TPF_MIX_MEMORY {
    TPF_MEMORY_SAVE* delta_powers;
    TPF_MEMORY_SAVE* tau_powers;
    TPF_MEMORY_SAVE* delta_c_powers;
    TPF_MEMORY_SAVE* exp_log_slopes;
    TPF_MEMORY_SAVE* term_values;
    TPF_MEMORY_SAVE* alpha;
    TPF_MEMORY_SAVE* alpha_d;
    TPF_MEMORY_SAVE* alpha_t;
    TPF_MEMORY_SAVE* alpha_dd;
    TPF_MEMORY_SAVE* alpha_tt;
    TPF_MEMORY_SAVE* alpha_dt;
    TPF_MEMORY_SAVE* alpha_dtt;
    TPF_MEMORY_SAVE* alpha_ddt;
    TPF_MEMORY_SAVE* alpha_ddd;
    TPF_MEMORY_SAVE* alpha_ttt;
    // Number of times the delta and the tau power arrays were recomputed (a
    // measure of the work done).
    int64_t delta_power_fills;
    int64_t tau_power_fills;
};

// Pair data of one mixture medium; every pair array is indexed by the
// constituents' positions.
struct TPF_MIXTURE_DATA {
    int32_t pair_first_id[TPF_MIX_N][TPF_MIX_N];
    TPF_EOS_SAT_GLIDE* glide;  // owned
    double t_red;              // K, at the medium's composition
    double rho_red;            // mol/dm3
    double delta_per_density;  // V_r / M_g: delta = rho (kg/m3) times this
    TPF_DEPARTURE_DATA* departure[TPF_MIX_N][TPF_MIX_N];
    double gamma_t[TPF_MIX_N][TPF_MIX_N], beta_t[TPF_MIX_N][TPF_MIX_N], gamma_v[TPF_MIX_N][TPF_MIX_N], beta_v[TPF_MIX_N][TPF_MIX_N], f_pair[TPF_MIX_N][TPF_MIX_N];
    double v_c_pair[TPF_MIX_N][TPF_MIX_N];  // dm3/mol
    double t_c_pair[TPF_MIX_N][TPF_MIX_N];  // K
    double c_t[TPF_MIX_N][TPF_MIX_N];
    double c_v[TPF_MIX_N][TPF_MIX_N];
    double tc_line[6][TPF_MIX_N][TPF_MIX_N];
    double vc_line[6][TPF_MIX_N][TPF_MIX_N];
    double mu_pair[4][TPF_MIX_N][TPF_MIX_N];
    double lambda_pair[3][TPF_MIX_N][TPF_MIX_N];
    TPF_MIX_MEMORY* departure_memory[TPF_DEPARTURE_FUNCTIONS];  // owned
    TPF_MIX_MEMORY* pair_memory[TPF_MIX_N][TPF_MIX_N];                         // elements of departure_memory
    int32_t sigma_spline;
};

using TpfPairMatrix = double[TPF_MIX_N][TPF_MIX_N];

extern "C" {
// ---- departure functions ----
TPF_MIX_MEMORY* init_MixMemory_(void);
void Free_MixtMemory_(TPF_MIX_MEMORY* block);
// The record of a departure index, built in the root's cache on first use;
// none for an index out of range or a record that is not transcribed.
TPF_DEPARTURE_DATA* tpf_get_departure_data(int index);
double Alphae_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau);
double dAlphae_dDelta_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau);
double dAlphae_dTau_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau);
double d2Alphae_dDelta2_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau);
double d2Alphae_dTau2_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau);
double d2Alphae_dTaudDelta_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau);
double d3Alphae_dDelta3_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau);
double d3Alphae_dDeltadTau2_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau);
double d3Alphae_dDelta2dTau_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau);
double d3Alphae_dTau3_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau);
void term3_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta);
void term4_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta);

// ---- mixture data ----
// Builds the pair data of the medium's constituents; none after the
// messages when a pair is missing or its row is not transcribed.
TPF_MIXTURE_DATA* tpf_mixt_build_binary_coefficients(TPF_MEDIA* media);
void tpf_reset_TPF_MIXTURE_DATA_instance(TPF_MIXTURE_DATA* data);
TPF_MIX_MEMORY* init_mixmemory_residual_(int index, TPF_MIXTURE_DATA* data);

// ---- reducing functions ----
double Yr_mix_(int n, const TpfPairMatrix Yc, const TpfPairMatrix B, const double* x, const TpfPairMatrix beta);
double Tr_mix_(TPF_MEDIA* media, const double* x);
double Vr_mix_(TPF_MEDIA* media, const double* x);

// ---- mixture alpha_r derivatives at composition x ----
double mix_dAlphar_dDelta_(TPF_MEDIA* media, const double* x, double delta, double tau);
double mix_d2Alphar_dDelta2_(TPF_MEDIA* media, const double* x, double delta, double tau);
double mix_d3Alphar_dDelta3_(TPF_MEDIA* media, const double* x, double delta, double tau);
double mix_dAlphar_dTau_(TPF_MEDIA* media, const double* x, double delta, double tau);
double mix_d2Alphar_dTau2_(TPF_MEDIA* media, const double* x, double delta, double tau);
double mix_d2Alphar_dDeltadTau_(TPF_MEDIA* media, const double* x, double delta, double tau);
double mix_d3Alphar_dTau3_(TPF_MEDIA* media, const double* x, double delta, double tau);
double mix_d3Alphar_dDelta2dTau_(TPF_MEDIA* media, const double* x, double delta, double tau);
double mix_d3Alphar_dDeltadTau2_(TPF_MEDIA* media, const double* x, double delta, double tau);

// ---- residual Helmholtz energy per mass at the medium's composition ----
double Ar_mix_(TPF_MEDIA* media, double rho, double T);
double dAr_dT_mix_(TPF_MEDIA* media, double rho, double T);
double d2Ar_dT2_mix_(TPF_MEDIA* media, double rho, double T);
double dAr_dRho_mix_(TPF_MEDIA* media, double rho, double T);
double d2Ar_dRho2_mix_(TPF_MEDIA* media, double rho, double T);
double d3Ar_dRho3_mix_(TPF_MEDIA* media, double rho, double T);
double d2Ar_dTdRho_mix_(TPF_MEDIA* media, double rho, double T);

// ---- critical estimate, limits, composition helpers ----
void mix_crit_point_(TPF_MEDIA* media, const double* x, double* Tc, double* rhoc);
void mix_crit_point_mean_(TPF_MEDIA* media, const double* x, double* T, double* p, double* rho);
double mix_MaxP_(TPF_MEDIA* media, const double* x);
double mix_MinT_(TPF_MEDIA* media, const double* x);
double mix_MaxD_(TPF_MEDIA* media, const double* x);
double tpf_mix_compute_molarMass(TPF_MEDIA* media, const double* x);
void mix_massFrac_to_xConsti(TPF_MEDIA* media, const double* w);
}

// alpha_r of the mixture at (x, delta, tau).
double tpf_mix_alphar(TPF_MEDIA* media, const double* x, double delta, double tau);

// Steps of the pair-data build: the row of a pair in either order (-1 when
// none; *swapped when the table lists b first), the oriented copy of a row
// into positions (i, j) and (j, i), and the diagonal and pair reducing values
// from the constituents' reducing temperatures and densities.
int tpf_mix_find_pair_row(int a, int b, bool* swapped);
void tpf_mix_set_pair(TPF_MIXTURE_DATA* d, int i, int j, const double* row, bool swapped, TPF_DEPARTURE_DATA* dep);
void tpf_mix_fill_reducing_pairs(TPF_MIXTURE_DATA* d, int n, const double* tRed, const double* rhoRed);

// The compiled-in pair table: the key (first, second database index) of a
// row, and its 29 values or none when the row is not transcribed.
void tpf_mix_pair_key(int row, int* first, int* second);
const double* tpf_mix_pair_row(int row);
// The compiled-in departure record (142 values), or none when absent.
const double* tpf_departure_record(int index);

// The pressure of the mixture at (rho, T) and the medium's composition with
// its slopes, from one pass over the terms of every constituent and pair
// (Pa, Pa m3/kg, Pa m6/kg2, Pa/K, Pa m3/(kg K)), and the residual parts of
// the energy and the entropy there (J/kg, J/(kg K)).  The pass leaves each
// constituent's and pair's memo at the state, so that alpha_r and its
// derivatives there are read from it.
struct TpfMixPressureSlopes {
    double p, dpdrho, d2pdrho2, dpdt, d2pdtdrho, ur, sr;
};
void tpf_mix_pressure_slopes(TPF_MEDIA* media, double rho, double T, TpfMixPressureSlopes* out);

// Control volumes of the two-phase circuits: the record a circuit submodel
// evaluates from (pressure, density), the evaluation entries, the memoised
// derivatives and the bounding routine.  Volumes are numbered from 0 and live
// in the root's `volumes` array; arguments by address.
#pragma once

#include <cstdint>

// Only pointers to these two types appear here, so forward declarations are enough and the header
// needs no definitions for them.
struct TPF_MEDIA;
struct TPF_SYSTEM;

// One record per control volume, reached by its 0-based number. It has a plain C layout because
// the extern "C" entries pass it by address: all doubles first, then the 32-bit integers, then the
// medium pointer last.
struct STRUCT_VOL {
    double temperature;
    double specific_volume;
    double pressure;
    double density;
    double rho_vap, rho_liq;
    double cp_value;
    double cp_liq, cp_vap;
    double dpdt_vap, dpdv_vap;
    double dpdt_liq, dpdv_liq;
    double mu_1p, mu_1p_t, mu_1p_rho;
    double mu_2p_second, mu_2p_first, mu_2p_t, mu_2p_rho1, mu_2p_rho2;
    double lam_1p, lam_1p_t, lam_1p_rho;
    double lam_2p_second, lam_2p_first, lam_2p_t, lam_2p_rho1, lam_2p_rho2;
    double dpdt_value, dpdv_value, dudv_value, dudt_value;
    double dudt_vap, dudt_liq;
    double t_sat;
    double dpsat_dt;
    double unused_a[2];
    double v_vap, v_liq;
    double unused_b[2];
    double u_vap, u_liq;
    double quality;
    double void_fraction;
    double enthalpy;
    double t_last;
    double t_guess;
    double phase_part;
    double phase_part_total;
    double start_t;
    double unused_c;
    double start_rho;
    double unused_d[6];
    double additive_fraction;
    double unused_e[2];
    int32_t unused_i1;
    int32_t init_p_rho;
    int32_t init_p_quotient;
    int32_t source_flag;
    int32_t unused_i2;
    int32_t init_liquid_part;
    int32_t init_vapour_part;
    int32_t medium_number;
    int32_t phase;
    int32_t error_status;
    int32_t warned;
    int32_t frozen;
    int32_t invalid_marker;
    int32_t iterative;
    int32_t unused_i3;
    int32_t unused_i4;
    TPF_MEDIA* medium;
};

extern "C" {
// A number outside the created volumes stops with
// "\nTwo-phase control volume %d is not defined.".
STRUCT_VOL* tpf_get_STRUCT_VOL_instance(TPF_SYSTEM* root, int number);
// Unlike tpf_get_STRUCT_VOL_instance it takes neither a root nor a volume number.
STRUCT_VOL* tpf_get_current_cnum_(void);
int tpf_continuity_(int* volume, int* fluid);

int tpf_cnum_(int* medium);
void tpf_cnum_SetAsBlanck(STRUCT_VOL* vol, int medium);
// p and rho are the state the volume is evaluated from, and the other pointers receive its
// results. The variants differ only in their outputs: tpf_thermo2_ gives dpsatdt and medium in
// place of tSat, tpf_thermo_2_ gives rhoVap and rhoLiq in place of vVap and vLiq, and
// tpf_thermo_3_ adds dudt, cp and phase and drops status.
int tpf_thermo_(int* volume, double* p, double* rho, double* T, double* h, double* x, double* vVap, double* vLiq,
                double* tSat, int* status);
int tpf_thermo2_(int* volume, double* p, double* rho, double* T, double* h, double* x, double* vVap, double* vLiq,
                 double* dpsatdt, int* medium, int* status);
int tpf_thermo_3_(int* volume, double* p, double* rho, double* T, double* h, double* x, double* rhoVap,
                  double* rhoLiq, double* tSat, double* dudt, double* cp, int* phase);
int tpf_thermo_2_(int* volume, double* p, double* rho, double* T, double* h, double* x, double* rhoVap,
                  double* rhoLiq, double* tSat, int* status);
int tpf_thermo_4_(int* volume, double* p, double* rho, int* count, int* codes, void** outputs);
void tpf_thermo_init(int* volume, double* p, double* rho);
void tpf_pseudo_2_(STRUCT_VOL* vol);
void tpf_calc_dp_1p_(STRUCT_VOL* vol);
void tpf_calc_du_1p_(STRUCT_VOL* vol);
// Single-phase cp from rho and T together with the dpdt, dpdv and dudt derivatives. tpf_cp_2p_
// takes the same inputs once for the vapour side and once for the liquid side and writes both cp
// values through pointers.
double tpf_cp_1p_(double* rho, double* T, double* dpdt, double* dpdv, double* dudt, int* volume);
void tpf_cp_2p_(double* rhoVap, double* rhoLiq, double* T, double* dpdtVap, double* dpdtLiq, double* dpdvVap,
                double* dpdvLiq, double* dudtVap, double* dudtLiq, double* cpVap, double* cpLiq, int* volume);
double tpf_dlimit_(double* x, double* lo, double* hi, int* region);
int tpf_psource_(int* volume, double* p, double* rho, double* tGuess, int* status);
// Transport properties with the volume's memos.
double tpf_mu_1p_(double* rho, double* T, int* volume);
void tpf_mu_2p_(double* rho1, double* rho2, double* T, double* mu1, double* mu2, int* volume);
double tpf_lam_1p_(double* rho, double* T, int* volume);
void tpf_lam_2p_(double* rho1, double* rho2, double* T, double* lam1, double* lam2, int* volume);
// Same inputs as tpf_lam_1p_ and tpf_lam_2p_ plus an explicit fluid number, which the volume-only
// forms do not take.
double tpflam1p_(double* rho, double* T, int* fluid, int* volume);
void tpflam2p_(double* rho1, double* rho2, double* T, double* lam1, double* lam2, int* fluid, int* volume);
}

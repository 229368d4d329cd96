// Viscosity of pure fluids: the composite model (dilute gas from kinetic
// theory, initial-density part, residual part in reduced temperature and
// density) built from the compiled-in rows of `mu_info`, and the fluid-specific
// correlations of hydrogen, methanol, helium, ethylene and water.
// Inside the composite model: K, mol/dm3, sigma in nm, eps/k in K; every
// operation returns Pa s.
#pragma once

#include <cstdint>

struct TPF_MEDIA;
struct TPF_VALIDITY_DOMAIN;
struct TPF_MUCOMP_DATA;

constexpr int TPF_MU_INFO_ROWS = 30;
constexpr int TPF_MU_ROW_SIZE = 120;

// One term of a residual sum: n, t, d, l, g.
struct TPF_MU_POLY_COEFFS {
    double n, t, d, l, g;
};

struct TPF_MU_INITIAL_DENSITY {
    double count;
    double eps_k;
    double scale;
    double* coeffs;
};

using TpfMuDiluteGas = double (*)(TPF_MUCOMP_DATA*, double T, double omega);
using TpfMuCollision = double (*)(TPF_MUCOMP_DATA*, double T);
using TpfMuResidual = double (*)(TPF_MUCOMP_DATA*, double T, double rhoMolar);

struct TPF_MUCOMP_DATA {
    TPF_VALIDITY_DOMAIN* validity;
    double* res_reducing;  // T_r, rho_r, multiplier
    double* lj;            // sigma, eps/k, prefactor A
    double* ci_coeffs;
    int32_t n_s;
    double* s_pairs;  // (a, e) pairs
    int32_t n_sum1;
    TPF_MU_POLY_COEFFS* sum1;
    int32_t n_sum2;
    TPF_MU_POLY_COEFFS* sum2;
    int32_t n_sum3;
    TPF_MU_POLY_COEFFS* sum3;
    TPF_MU_INITIAL_DENSITY* initial_density;
    double vs2_exponent;
    double* vs2_first_density;  // F1..F4
    double* vs2_coeffs;         // j1..j8
    TpfMuDiluteGas dilute_gas;
    TpfMuCollision collision_integral;
    TpfMuResidual residual;
    TpfMuCollision initial_density_fn;
};

extern "C" {
// The row's record, built on first use in the root's composite-viscosity
// family; none for a row outside 0..29 or one that is not present.
TPF_MUCOMP_DATA* init_mu_comp_(int row);
// The compiled-in row (120 values), or none when absent.
const double* tpf_mu_info_row(int row);

double tpf_mu_composite(TPF_MEDIA* media, double rho, double T);
double chapman_enskog2_(TPF_MUCOMP_DATA* data, double T);
double mu_comp_B2_(TPF_MUCOMP_DATA* data, double T, double rhoMolar);
double omega3_(double tStar);
double omega12_(TPF_MUCOMP_DATA* data, double T);
double omega22_(TPF_MUCOMP_DATA* data, double T);
double mu_dg_standard_(TPF_MUCOMP_DATA* data, double T, double omega);
double mu_dg_VS2_(TPF_MUCOMP_DATA* data, double T, double omega);
double mu_dg_C2H6O_(TPF_MUCOMP_DATA* data, double T, double omega);
double mu_dg_R123_(TPF_MUCOMP_DATA* data, double T, double omega);
double init_visc12_(TPF_MUCOMP_DATA* data, double T);
double init_visc22_(TPF_MUCOMP_DATA* data, double T);
double visc_res_VS1(TPF_MUCOMP_DATA* data, double T, double rhoMolar);
double visc_res_VS2_(TPF_MUCOMP_DATA* data, double T, double rhoMolar);
double visc_res_poly_auto_(int n, const TPF_MU_POLY_COEFFS* terms, double lt, double ld, double ls);
TPF_MU_POLY_COEFFS* create_TPF_MU_POLY_COEFFS_instance(int n);
void reset_TPF_MU_POLY_COEFFS_instance(void);
void tpf_reset_TPF_MUCOMP_DATA_instance(TPF_MUCOMP_DATA* data);

// Fluid-specific correlations: (medium, kg/m3, K) -> Pa s.
double mu_spec_H2_(TPF_MEDIA* media, double rho, double T);
double mu_spec_CH4O_(TPF_MEDIA* media, double rho, double T);
double mu_spec_He_(TPF_MEDIA* media, double rho, double T);
double mu_spec_C2H4_(TPF_MEDIA* media, double rho, double T);
double mu_poly_(TPF_MEDIA* media, double rho, double T);
}

// Builds a record from a row laid out as `mu_info` (rowLength values; reads
// beyond them give 0) for the dilute-gas choice of table row `row`.  The
// caller owns it (release with tpf_reset_TPF_MUCOMP_DATA_instance, then free).
TPF_MUCOMP_DATA* tpf_mu_comp_from_row(int row, const double* values, int rowLength);
// The record of `row` in the root's cache, built from `values` on first use.
TPF_MUCOMP_DATA* tpf_init_mu_comp_row(int row, const double* values, int rowLength);
// Release hook of the root's composite-viscosity family.
void tpf_release_mu_comp_slot(void* record);

// The water viscosity formulation of `data_H2O`: reducing values, the four
// coefficients of psi0 and the H_ij (i = 0..5, j = 0..6).
struct TpfWaterViscosityData {
    double t_star;    // K
    double rho_star;  // kg/m3
    double eta_star;  // Pa s
    double h[4];
    double hij[6][7];
};
const TpfWaterViscosityData& tpf_water_viscosity_data();

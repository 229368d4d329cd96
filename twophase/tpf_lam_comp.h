// Thermal conductivity of pure fluids: the composite model (dilute gas,
// residual part and the critical enhancement computed beforehand) built from
// the compiled-in rows of `lambda_info`; the critical-enhancement models
// (crossover form with the records of `lambdacrit_info`, fluid-specific
// forms); the fluid-specific conductivity correlations of ethylene, helium,
// xenon and water.  Units: K, mol/dm3, W/(m K).
#pragma once

#include <cstdint>

struct TPF_MEDIA;
struct TPF_VALIDITY_DOMAIN;

constexpr int TPF_LAMBDA_INFO_ROWS = 37;
constexpr int TPF_LAMBDACRIT_ROWS = 53;
constexpr int TPF_LAMBDACRIT_ROW_SIZE = 9;

struct TPF_LAMBDA_COEFFS {
    int32_t n_num, n_den;
    double dg_t_reducing, dg_scale;
    double* dg_coeffs;
    double* dg_exponents;
    int32_t n_res, n_res2;
    double res_t_reducing, res_rho_reducing, res_scale;
    double* res_coeffs;
    double* res_t_exp;
    double* res_d_exp;
    double* res_l_exp;
};

struct TPF_LAMBDA_DATA {
    TPF_VALIDITY_DOMAIN* validity;
    TPF_LAMBDA_COEFFS* coeffs;
};

struct LAMBDA_CRIT {
    double nu;
    double gamma_crit;
    double r0;
    double xi0;            // m
    double inv_gamma_amp;  // 1/Gamma
    double qd;             // 1/m
    double t_ref;          // K
    double nu_over_gamma;
};

extern "C" {
// The row's record in the root's conductivity family, built on first use;
// none for a row outside 0..36 or one that is not present.
TPF_LAMBDA_DATA* tpf_init_and_get_lambda(int row);
// The compiled-in row and its length, or none when absent.
const double* tpf_lambda_info_row(int row, int* length);

double lam_comp_(TPF_MEDIA* media, double rho, double T, double lambdaCrit);
double thc_dilute_gas(TPF_MEDIA* media, double T);
double thc_residual(const TPF_LAMBDA_COEFFS* c, double T, double rhoMolar);
void tpf_reset_TPF_LAMBDA_DATA_instance(TPF_LAMBDA_DATA* data);

// Critical enhancement.
LAMBDA_CRIT* tpf_init_and_get_lambda_crit(int kind);
// The compiled-in row (9 values) or none when absent.
const double* tpf_lambdacrit_info_row(int kind);
double lam_crit_auto_(TPF_MEDIA* media, double rho, double T, double mu);
double lam_crit_CH4_(TPF_MEDIA* media, double rho, double T, double mu);
double lam_crit_NH3_(TPF_MEDIA* media, double rho, double T, double mu);
double lam_crit_He_(TPF_MEDIA* media, double rho, double T, double mu);
double lam_crit_R123_(TPF_MEDIA* media, double rho, double T, double mu);
double lam_crit_no_calculations(TPF_MEDIA* media, double rho, double T, double mu);
void tpf_reset_LAMBDA_CRIT_instance(LAMBDA_CRIT* record);

// Fluid-specific correlations: (medium, kg/m3, K, enhancement) -> W/(m K).
double lambda_spec_C2H4_(TPF_MEDIA* media, double rho, double T, double lambdaCrit);
double lambda_spec_HE_(TPF_MEDIA* media, double rho, double T, double lambdaCrit);
double lambda_spec_XE_(TPF_MEDIA* media, double rho, double T, double lambdaCrit);
double lam_poly_(TPF_MEDIA* media, double rho, double T, double lambdaCrit);
}

// Builds a record from a row laid out as `lambda_info` (reads beyond
// rowLength give 0); the caller owns it (release with
// tpf_reset_TPF_LAMBDA_DATA_instance, then free).
TPF_LAMBDA_DATA* tpf_lambda_from_row(const double* values, int rowLength);
// The record of `row` in the root's cache, built from `values` on first use.
TPF_LAMBDA_DATA* tpf_init_lambda_row(int row, const double* values, int rowLength);
// Fills a crossover record from a row of `lambdacrit_info` (nu, gamma, R0,
// xi0, Gamma, qD, Tref).
void tpf_lambda_crit_from_row(const double* row, LAMBDA_CRIT* record);
// Release hook of the root's conductivity family.
void tpf_release_lambda_slot(void* record);

// The industrial water conductivity equation of `data_H2O`.
struct TpfWaterConductivityData {
    double t_star, rho_star, lambda_star;
    double a[4];
    double b[3];
    double B1, B2;
    double d[4];
    double C[6];
};
const TpfWaterConductivityData& tpf_water_conductivity_data();
// The enhancement record of a mixture (mole-fraction averages, Gamma averaged);
// none when a constituent has no crossover record.  The medium owns it.
LAMBDA_CRIT* tpf_mixt_build_lambda_crit(TPF_MEDIA* media);

// MBWR equation-of-state object of a medium: the fluid's shared
// coefficient block and its own saturation lookup.
#pragma once

struct TPF_EOS_MBWR_DATA;
struct TPF_EOS_SAT;

struct TPF_EOS_MBWR {
    TPF_EOS_MBWR_DATA* data;  // shared, in the root's cache; none until initialised
    TPF_EOS_SAT* sat;         // owned
};

extern "C" {
// A new object with no coefficient block and a new saturation lookup.
TPF_EOS_MBWR* tpf_create_TPF_EOS_MBWR_instance(void);
// Releases the saturation lookup; the coefficient block is not touched.
void tpf_reset_TPF_EOS_MBWR_instance(TPF_EOS_MBWR* eos);
}

// Coefficients of one MBWR table record, shared by the media of that fluid.
struct TPF_EOS_MBWR_DATA {
    double molar_mass;             // g/mol
    double gas_constant;           // J/(mol K), the formulation's own
    double specific_gas_constant;  // 1000 R/M, J/(kg K)
    double b[32];                  // b1..b32 (bar, mol/L, K)
    double rho_gamma2;             // (mol/L)^2
    double gamma;                  // -1/rho_gamma^2
};

constexpr int TPF_MBWR_ROWS = 24;
constexpr int TPF_MBWR_RECORD = 43;
constexpr int TPF_MBWR_ISOTHERM = 15;

extern "C" {
// The record's block (0..23), from the root's cache or built there; none for
// an absent record.  Outputs (written on every call, 0 when absent): K, kPa,
// mol/L, K, K, Pa, mol/L, J/(mol K), -.
TPF_EOS_MBWR_DATA* init_mbwr_residual_(int index, double* tCrit, double* pCrit, double* rhoCrit, double* tMin,
                                       double* tMax, double* pMax, double* rhoMax, double* R, double* omega);
void tpf_reset_TPF_EOS_MBWR_DATA_instance(void);
// Builds a block from 43 values laid out as the table.
void tpf_mbwr_data_from_record(const double* record, TPF_EOS_MBWR_DATA* data);

// State functions at (mass density kg/m3, T K); NaN without a block.
double mbwrx_pressure(const TPF_EOS_MBWR_DATA* d, double rho, double T);
double mbwrx_dpdt(const TPF_EOS_MBWR_DATA* d, double rho, double T);
double mbwrx_dpdv(const TPF_EOS_MBWR_DATA* d, double rho, double T);
double mbwrx_d2pdv2(const TPF_EOS_MBWR_DATA* d, double rho, double T);
double mbwrx_dudv(const TPF_EOS_MBWR_DATA* d, double rho, double T);
double mbwrx_u(const TPF_EOS_MBWR_DATA* d, double rho, double T);
double mbwrx_dudt(const TPF_EOS_MBWR_DATA* d, double rho, double T);
double mbwrx_s(const TPF_EOS_MBWR_DATA* d, double rho, double T);
double mbwrx_intpdv(const TPF_EOS_MBWR_DATA* d, double rho, double T);
double mbwrx_f(const TPF_EOS_MBWR_DATA* d, double rho, double T);
}

// Fixed-density pressure and dp/dT with E = exp(gamma rho^2) supplied.
double mbwrx_pil_pressure_(const TPF_EOS_MBWR_DATA* d, double rho, double T, double E);
double mbwrx_pil_dpdt_(const TPF_EOS_MBWR_DATA* d, double rho, double T, double E);
// The isotherm coefficient vector of T (15 values).
void mbwrx_isotherm_vector(const TPF_EOS_MBWR_DATA* d, double T, double* vec);
// Isotherm kernels at the molar density rho (mol/L) with E' = exp(gamma rho^2)/T^2.
double mbwrx_sat_pressure_(const double* vec, double rho, double Ep);
double mbwrx_sat_dpdv_(const double* vec, double rho, double gamma, double M, double Ep);
double mbwrx_sat_d2pdv2_(const double* vec, double rho, double gamma, double M, double rhoGamma2, double Ep);
double mbwrx_sat_intpdv_(const double* vec, double rho, double M, double invT2, double rhoGamma2, double Ep);

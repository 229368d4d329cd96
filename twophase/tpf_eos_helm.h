// Helmholtz equation-of-state object of a medium.
#pragma once

#include <cstdint>

struct TPF_EOS_HELMHOLTZ_DATA;
struct TPF_EOS_BASE_CHANGE;
struct TPF_EOS_SAT_GLIDE;
struct TPF_EOS_HELMHOLTZ_MEMORY;

struct TpfConvergedCurve;

struct TPF_EOS_HELMHOLTZ {
    TPF_EOS_HELMHOLTZ_DATA* data;       // coefficient set, in the root's cache
    TPF_EOS_BASE_CHANGE* base_change;   // mode 4 only, in the root's cache
    TPF_EOS_SAT_GLIDE* glide;           // owned saturation lookup
    TPF_EOS_HELMHOLTZ_MEMORY* memory;   // owned memo block
    int32_t mode;                       // 1 identity, 2 plain reduction, 4 base change
    double specific_gas_constant;       // J/(kg K)
    double inv_rho_red;                 // m3/kg
    int32_t sat_unconverged;            // saturation states left on the lookup outside its critical region
    TpfConvergedCurve* sat_curve;       // owned: a pure fluid's converged states at given pressure, or none
};

// Extended-corresponding-states base change: maps the described fluid's
// (rho, T) to the reduced variables of a reference coefficient set.
struct TPF_EOS_BASE_CHANGE {
    int32_t mode;
    int32_t reference_fluid;
    int32_t reference_set;
    int32_t n_coef;              // density coefficients are F[n-3], F[n-2], F[n-1]
    double f[20];                // F0..F8 from the table, the rest -1.0
    double carried[10];          // carried into the record, read by no computation
    double density_scale;        // 1 / (M rho_red,ref), m3/kg
    double t_red_ref;            // K
};

extern "C" {
TPF_EOS_HELMHOLTZ* tpf_create_TPF_EOS_HELMHOLTZ_instance(void);
// Releases the glide object and the memo block; the coefficient set and the
// base-change record stay (they belong to the root).
void tpf_reset_TPF_EOS_HELMHOLTZ_instance(TPF_EOS_HELMHOLTZ* eos);

// Residual Helmholtz energy A_r(rho, T) in J/kg and its derivatives; NaN for
// an object in a mode other than 1, 2 or 4.
double Ar_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double dAr_dRho_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double dAr_dT_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double d2Ar_dRho2_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double d2Ar_dT2_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double d2Ar_dTdRho_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double d3Ar_dRho3_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);

// State functions (Pa, J/kg, J/(kg K)); energies and entropy are residual.
double helmholtz_pressure_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double helmholtz_dpdt_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double helmholtz_dpdv_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double helmholtz_d2pdv2_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double helmholtz_dudt_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double helmholtz_dudv_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double helmholtz_u_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double helmholtz_s_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double helmholtz_f_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double helmholtz_h_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double helmholtz_intpdv_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);
double helmholtz_g_(TPF_EOS_HELMHOLTZ* eos, double rho, double T);

// The base-change record of a table index (only 0 exists), built in the root's
// cache on the first call; none for an absent index.  Outputs: g/mol, K, kPa,
// mol/dm3, K, K, Pa, mol/dm3.
TPF_EOS_BASE_CHANGE* init_eos_base_change(int index, double rhoRedRef, double tRedRef, double* molarMass,
                                          double* tCrit, double* pCrit, double* rhoCrit, double* tMin,
                                          double* tMax, double* pMax, double* rhoMax);
void base_change_general_(const TPF_EOS_BASE_CHANGE* bc, double rho, double T, double* delta, double* tau,
                          double* dtau_dT, double* ddelta_dT, double* dtau_drho, double* ddelta_drho,
                          double* d2tau_dT2, double* d2delta_dT2, double* d2tau_dTdrho, double* d2delta_dTdrho);
void tpf_reset_helmholtz_base_change(void);
// Ten doubles, the first eight 0.0 and the last two -1.0.
double* init_ECSMemory_(void);
}

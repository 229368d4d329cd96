// Peng-Robinson equation-of-state object of a medium: the fluid's shared
// coefficient data and its own saturation lookup.
#pragma once

struct TPF_EOS_PR_DATA;
struct TPF_EOS_SAT;

struct TpfConvergedCurve;

struct TPF_EOS_PR {
    TPF_EOS_PR_DATA* data;  // shared, in the root's cache; none until initialised
    TPF_EOS_SAT* sat;       // owned
    TpfConvergedCurve* sat_curve;  // owned: the converged states at given pressure, or none
};

extern "C" {
// A new object with no data and a new saturation lookup.
TPF_EOS_PR* tpf_create_TPF_EOS_PR_instance(void);
// Releases the saturation lookup; the shared data is not touched.
void tpf_reset_TPF_EOS_PR_instance(TPF_EOS_PR* eos);
}

// Coefficients of one table row, shared by the media of that fluid.
struct TPF_EOS_PR_DATA {
    double molar_mass;         // g/mol
    double gas_constant;       // Rs, J/(kg K)
    double attraction;         // a
    double covolume;           // b, m3/kg
    double volume_shift;       // c, m3/kg
    double kappa;
    double inv_t_crit;         // 1/K
};

constexpr int TPF_PR_ROWS = 13;

extern "C" {
TPF_EOS_PR_DATA* tpf_create_TPF_EOS_PR_DATA_instance(void);
void tpf_reset_TPF_EOS_PR_DATA_instance(TPF_EOS_PR_DATA* data);
// The row's data (0..12), from the root's cache or built there; none for an
// absent row.  The outputs are written from the row on every call (0 when
// absent): K, kPa, mol/dm3, K, K, Pa, mol/dm3, J/(mol K), -.
TPF_EOS_PR_DATA* tpf_init_peng_robinson_data(int row, double* tCrit, double* pCrit, double* rhoCrit, double* tMin,
                                             double* tMax, double* pMax, double* rhoMax, double* R, double* omega);
void tpf_peng_robinson_compute_eos_coeffs(double Rs, double Tc, double pc, double omega, double* a, double* b,
                                          double* kappa);

// Kernels at (rho kg/m3, T K); NaN without data.
double peng_robinson_pressure(const TPF_EOS_PR_DATA* d, double rho, double T);
double peng_robinson_dpdv(const TPF_EOS_PR_DATA* d, double rho, double T);
double peng_robinson_d2pdv2(const TPF_EOS_PR_DATA* d, double rho, double T);
double peng_robinson_dpdt(const TPF_EOS_PR_DATA* d, double rho, double T);
double peng_robinson_dudv(const TPF_EOS_PR_DATA* d, double rho, double T);
double peng_robinson_dudt(const TPF_EOS_PR_DATA* d, double rho, double T);
double peng_robinson_u(const TPF_EOS_PR_DATA* d, double rho, double T);
double peng_robinson_s(const TPF_EOS_PR_DATA* d, double rho, double T);
double peng_robinson_f(const TPF_EOS_PR_DATA* d, double rho, double T);
double peng_robinson_h(const TPF_EOS_PR_DATA* d, double rho, double T);
double peng_robinson_intpdv(const TPF_EOS_PR_DATA* d, double rho, double T);
// p = A T + B alpha(T) at v.
void peng_robinson_density_coeff_(const TPF_EOS_PR_DATA* d, double v, double* A, double* B);
void peng_robinson_temperature_coeff_(const TPF_EOS_PR_DATA* d, double T, double* alpha, double* dalpha);

// Flashes and saturation states (the saturation lookup of the object).
void tpf_peng_robinson_rhos(const TPF_EOS_PR* eos, double p, double T, double* rho1, double* rho2, double* rho3);
double peng_robinson_pt_to_v(const TPF_EOS_PR* eos, double p, double T, double vStart, int* phase, int* crossed);
double OBS_peng_robinson_pt_to_v(const TPF_EOS_PR* eos, double p, double T, int* count);
double peng_robinson_prho_to_t(const TPF_EOS_PR* eos, double p, double rho, double tStart, int* count);
double peng_robinson_pv_to_t(const TPF_EOS_PR* eos, double p, double rho, double tStart, int useStart, int* count);
double peng_robinson_vt_to_p(const TPF_EOS_PR* eos, double v, double T, double* psat);
void peng_robinson_sat_from_p(const TPF_EOS_PR* eos, double p, double* vV, double* vL, double* Tsat);
double peng_robinson_sat_dsat_from_p(const TPF_EOS_PR* eos, double p, double* vV, double* vL, double* Tsat);
double peng_robinson_sat_dsat_from_p_alter(const TPF_EOS_PR* eos, double p, double* rhoV, double* rhoL,
                                           double* Tsat);
void peng_robinson_sat_from_tx_opt(const TPF_EOS_PR* eos, double T, double x, double* vV, double* vL, double* psat);
void peng_robinson_sat_from_t(const TPF_EOS_PR* eos, double T, double* vV, double* vL, double* psat);
void peng_robinson_sat_from_tv(const TPF_EOS_PR* eos, double T, double v, double* vV, double* vL, double* psat,
                               double* quality);
}

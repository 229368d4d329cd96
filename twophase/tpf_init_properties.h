// Medium initialisation: creation for a caller, the equation of state of a
// pure fluid or pseudo-pure blend with its saturation curve, mixtures, the
// property slots and the medium's name.
#pragma once

struct TPF_MEDIA;

extern "C" {
// Creates a property set (its number into *number) and a medium, initialises
// the medium and appends it to the root's list whatever the status; 0 or 2.
int tpfzel_create_and_init_media(int mediumId, int code, int count, const int* indices,
                                 const double* massFractions, int fluidIndex, int instance, int* number);
// Initialises a blank medium; 0 or 2.
int tpf_init_media(TPF_MEDIA* media, int mediumId, int code, int count, const int* indices,
                   const double* massFractions);
// Initialises a medium from one database record; 0 or 2.
int tpf_init_pure_and_pseudo_media(TPF_MEDIA* media, int index, int code);
// Tabulated saturation data of a pseudo-pure blend; 0.
int toBeRemoved_old_satcurve_creation(TPF_MEDIA* media);
// Appends "<percentage>% <name>" (the percentage "%2.0f" cut to two
// characters) to text, which holds at least 512 characters.
void append_constituent_percentage_and_name(char* text, int index, double percentage);

// Property-slot adapters: (medium, density kg/m3, temperature K).
double tpf_compute_cp(TPF_MEDIA* media, double rho, double T);
double tpf_compute_p_mbwr(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dpdv_mbwr(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dpdt_mbwr(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dudv_mbwr(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dudt_mbwr(TPF_MEDIA* media, double rho, double T);
double tpf_compute_cv_mbwr(TPF_MEDIA* media, double rho, double T);
double tpf_compute_p_helmholtz(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dpdv_helmholtz(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dpdt_helmholtz(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dudv_helmholtz(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dudt_helmholtz(TPF_MEDIA* media, double rho, double T);
double tpf_compute_cv_helmholtz(TPF_MEDIA* media, double rho, double T);
double tpf_compute_p_peng_robinson(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dpdv_peng_robinson(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dpdt_peng_robinson(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dudv_peng_robinson(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dudt_peng_robinson(TPF_MEDIA* media, double rho, double T);
double tpf_compute_cv_peng_robinson(TPF_MEDIA* media, double rho, double T);
double tpf_compute_p_helmholtz_mixture(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dpdv_helmholtz_mixture(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dpdt_helmholtz_mixture(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dudv_helmholtz_mixture(TPF_MEDIA* media, double rho, double T);
double tpf_compute_dudt_helmholtz_mixture(TPF_MEDIA* media, double rho, double T);
double tpf_compute_cv_helmholtz_mixture(TPF_MEDIA* media, double rho, double T);
// Saturation at (T, rho): vapour and liquid density, two-phase pressure.
void tpf_compute_sat_from_trho_mbwr(TPF_MEDIA* media, double T, double rho, double* rhoVap, double* rhoLiq,
                                    double* p);
void tpf_compute_sat_from_trho_helmholtz(TPF_MEDIA* media, double T, double rho, double* rhoVap, double* rhoLiq,
                                         double* p);
void tpf_compute_sat_from_trho_peng_robinson(TPF_MEDIA* media, double T, double rho, double* rhoVap,
                                             double* rhoLiq, double* p);
void tpf_compute_sat_from_trho_helmholtz_mixture(TPF_MEDIA* media, double T, double rho, double* rhoVap,
                                                 double* rhoLiq, double* p);
}

// Installs the property slots of an equation-of-state kind (1, 3, 5, 6) and
// the heat-capacity slot.
void tpf_install_eos_slots(TPF_MEDIA* media, int kind);

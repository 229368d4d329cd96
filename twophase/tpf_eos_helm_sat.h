// Saturation states and two-phase derivatives of media on the Helmholtz
// equation of state (pure fluids and pseudo-pure blends), read from the
// glide lookup of the medium's Helmholtz object; a blend (two or more
// constituents) uses the lookup's bubble and dew branches, a pure fluid the
// bubble branch as its one curve, refined with the equation where stated.
// Vapour value first, liquid second; above the curve the liquid value is -1.
// Units: K, Pa, kg/m3, J/kg.
#pragma once

struct TPF_MEDIA;

extern "C" {
void helmholtz_sat_from_p_opt(TPF_MEDIA* m, double p, double* rhoVap, double* rhoLiq, double* T);
void helmholtz_sat_from_px_opt(TPF_MEDIA* m, double p, double x, double* rhoVap, double* rhoLiq, double* T);
void helmholtz_sat_from_prho_opt(TPF_MEDIA* m, double p, double rho, double* rhoVap, double* rhoLiq, double* T);
void helmholtz_sat_from_ph_opt(TPF_MEDIA* m, double p, double h, double* rhoVap, double* rhoLiq, double* T);
void helmholtz_sat_from_t(TPF_MEDIA* m, double T, double* rhoVap, double* rhoLiq, double* p);
void helmholtz_sat_from_tx_opt(TPF_MEDIA* m, double T, double x, double* rhoVap, double* rhoLiq, double* p);
void helmholtz_sat_from_trho_opt(TPF_MEDIA* m, double T, double rho, double* rhoVap, double* rhoLiq, double* p);
void helmholtz_sat_from_trho(TPF_MEDIA* m, double T, double rho, double* rhoVap, double* rhoLiq, double* p);
double helmholtz_sat_dpdt(TPF_MEDIA* m, double rho, double T);
double helmholtz_sat_dpdv(TPF_MEDIA* m, double rho, double T);
double helmholtz_sat_dudt(TPF_MEDIA* m, double rho, double T);
}

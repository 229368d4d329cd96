// Property routines of the two-phase media by fluid index: domain and
// constants, single-phase state functions at (v, T) and (rho, T).
// Arguments by address; the fluid index comes last.
#pragma once

struct TPF_MEDIA;

extern "C" {
void tpf_max_(double* pMax, double* vMin, double* tMax, int* fluid);
void tpf_eosDomain_(double* pMax, double* rhoMax, double* tMax, double* tMin, int* fluid);
void tpf_trip_(double* p, double* v, double* T, int* fluid);
void tpf_crit_(double* p, double* v, double* T, int* fluid);
void tpf_molar_mass_(double* M, int* fluid);
void tpf_validity_error_(int* code);

double tpf_p_(double* v, double* T, int* fluid);
double tpf_dpdv_(double* v, double* T, int* fluid);
double tpf_dpdt_(double* v, double* T, int* fluid);
double tpf_dudv_(double* v, double* T, int* fluid);
double tpf_dudt_(double* v, double* T, int* fluid);
double tpf_u_(double* v, double* T, int* fluid);
double tpf_s_(double* v, double* T, int* fluid);
double tpf_h_(double* v, double* T, int* fluid);
double tpf_f_(double* v, double* T, int* fluid);
double tpf_g_(double* v, double* T, int* fluid);
double tpf_cv_(double* v, double* T, int* fluid);
double tpf_cp_(double* v, double* T, int* fluid);
double tpf_dpdrho_(double* v, double* T, int* fluid);
double tpf_sound_(double* v, double* T, int* fluid);
void tpf_cp2p_(double* unused, double* T, double* v1, double* v2, double* cp1, double* cp2, int* fluid);

double tpf_p_2_(double* rho, double* T, int* fluid);
double tpf_dpdv_2_(double* rho, double* T, int* fluid);
double tpf_dpdt_2_(double* rho, double* T, int* fluid);
double tpf_dudv_2_(double* rho, double* T, int* fluid);
double tpf_dudt_2_(double* rho, double* T, int* fluid);
double tpf_dpdrho_2_(double* rho, double* T, int* fluid);
double tpf_u_2_(double* rho, double* T, int* fluid);
double tpf_s_2_(double* rho, double* T, int* fluid);
double tpf_h_2_(double* rho, double* T, int* fluid);
double tpf_g_2_(double* rho, double* T, int* fluid);
double tpf_d2pdv2_2_(double* rho, double* T, int* fluid);
double tpf_d2pdrho2_2_(double* rho, double* T, int* fluid);

// Medium-level helpers at (rho, T).
double tpf_z_(TPF_MEDIA* media, double rho, double T);
double tpf_fres_(TPF_MEDIA* media, double rho, double T);
double tpf_intpdv_(TPF_MEDIA* media, double rho, double T);
}

// Helmholtz mixture medium (equation-of-state kind 6): the mass-based state
// functions at the medium's composition, the temperature, pressure and volume
// solves with the glide lookup, the two-phase slopes, the molar family at any
// composition (pressure derivatives, partial molar volumes, fugacity
// coefficients and their derivatives) and the set-up of a mixture medium.
// Mass-based: kg/m3, K, Pa, m3/kg, J/kg.  Molar: mol/dm3, K, kPa, dm3/mol.
#pragma once

#include "twophase/tpf_eos_mix_resid.h"

// Gas constant of the molar family, J/(mol K).
constexpr double TPF_MIX_MOLAR_R = 8.3144598;

extern "C" {
// ---- mass-based state functions (medium, rho, T) ----
double helmholtz_pressure_mix_(TPF_MEDIA* media, double rho, double T);
double helmholtz_dpdt_mix_(TPF_MEDIA* media, double rho, double T);
double helmholtz_dpdv_mix_(TPF_MEDIA* media, double rho, double T);
double helmholtz_d2pdv2_mix_(TPF_MEDIA* media, double rho, double T);
double helmholtz_dudv_mix_(TPF_MEDIA* media, double rho, double T);
double helmholtz_dudt_mix_(TPF_MEDIA* media, double rho, double T);
double helmholtz_cv_mix_(TPF_MEDIA* media, double rho, double T);
double helmholtz_f_mix_(TPF_MEDIA* media, double rho, double T);
double helmholtz_intpdv_mix_(TPF_MEDIA* media, double rho, double T);
double helmholtz_s_mix_(TPF_MEDIA* media, double rho, double T);
double helmholtz_u_mix_(TPF_MEDIA* media, double rho, double T);
double helmholtz_h_mix_(TPF_MEDIA* media, double rho, double T);

// ---- solves ----
double helmholtz_temp_mix_(TPF_MEDIA* media, double p, double rho, double Tguess, int* count);
double helmholtz_mix_prho_to_t(TPF_MEDIA* media, double p, double rho, double Tguess, int useGuess, int* count);
double helmholtz_mix_trho_to_p(TPF_MEDIA* media, double T, double rho, double* pSat);
// Specific volume at (p, T); vGuess <= 0: none.  The phase flag (-1 no
// tracking, 0 liquid side, 1 vapour side) is the caller's; this is the
// kind-6 volume solve the property routines dispatch to.  Without a guess:
// a stable density of the equation (NaN where the side asked has none).
// count, when given, gets the steps of the density iteration that polishes
// the branch's density.
double helmholtz_mix_pt_to_v(TPF_MEDIA* media, double p, double T, double vGuess, int* phase, int* crossed,
                             int* count = nullptr);
// Density (kg/m3) at (p, T) on the mixture's isotherm from rho: the shared
// density iteration (at most 51 steps, their count to `count` when given).
double helmholtz_mix_density_iteration(TPF_MEDIA* media, double p, double T, double rho, int* count);

// ---- two-phase quantities in the glide ----
double helmholtz_mix_sat_dpdv(TPF_MEDIA* media, double rho, double T);
double helmholtz_mix_sat_dpdt(TPF_MEDIA* media, double rho, double T);
void helmholtz_mix_sat_dudt_from_trho(TPF_MEDIA* media, double T, double rho, double* value);
void helmholtz_mix_sat_from_ph(TPF_MEDIA* media, double p, double h, double* rhoVap, double* rhoLiq, double* T);

// ---- molar family (medium, x, D, T[, out]) ----
double mix_p_(TPF_MEDIA* media, const double* x, double D, double T);
double mix_dpdT_(TPF_MEDIA* media, const double* x, double D, double T);
double mix_dp_dDmolL_(TPF_MEDIA* media, const double* x, double D, double T);
double mix_d2p_dDmolL2_(TPF_MEDIA* media, const double* x, double D, double T);
double mix_d2p_dTDmolL_(TPF_MEDIA* media, const double* x, double D, double T);
double mix_dDmolL_dT_(TPF_MEDIA* media, const double* x, double D, double T);
void mix_ndpdni_(TPF_MEDIA* media, const double* x, double D, double T, double* out);
void mix_ndDmolL_dni_(TPF_MEDIA* media, const double* x, double D, double T, double* out);
void mix_vi_(TPF_MEDIA* media, const double* x, double D, double T, double* out);
void mix_dlnphiidp_(TPF_MEDIA* media, const double* x, double D, double T, double* out);
void mix_dlnphiidT_(TPF_MEDIA* media, const double* x, double D, double T, double* out);
void mix_xlnphi_(TPF_MEDIA* media, const double* x, double D, double T, double* out);
void mix_dlnphiidxj_(TPF_MEDIA* media, const double* x, double D, double T, double** out);
void mix_dlnphiidxj_TPZ_(TPF_MEDIA* media, const double* x, double D, double T, double** out);
void mix_ndlnphiidnj_(TPF_MEDIA* media, const double* x, double D, double T, double** out);
// Note the order: temperature before density.
void mix_phii_(TPF_MEDIA* media, const double* x, double T, double D, double* out);

// ---- mixture set-up ----
// Checks a composition before a mixture is built: 2 to 5 constituents, every
// mass fraction finite and positive.  0, or 2 after a message.
int tpf_mix_check_composition(int count, const double* massFractions);
// Completes a mixture medium whose constituents (initialised pure Helmholtz
// media) and mole fractions are set: molar mass and gas constants, the pair
// data with the reducing values at its composition, the validity domain
// and the critical estimate.  0, or 2 when the pair data cannot be built.
// The property slots, the transport selection and the saturation curves
// are the caller's.
int tpf_mix_setup_medium(TPF_MEDIA* media);
// The validity domain of a mixture from its constituents' (the mixture's
// molar mass must be set).
void get_mixture_domain_(TPF_MEDIA* media);
// Releases the pair data and the memo block of a mixture medium.
void tpf_mix_release_medium(TPF_MEDIA* media);
}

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

// Saturation and two-phase states: vapour value first, liquid second.
extern "C" {
void tpf_sat1_p_(TPF_MEDIA* media, double* p, double* rho, double* rhoVap, double* rhoLiq, double* T, double* x);
void tpf_sat4_p_(TPF_MEDIA* media, double* p, double* h, double* rhoVap, double* rhoLiq, double* T);
void tpf_sat2_t_(double* T, double* x, double* rhoVap, double* rhoLiq, double* p, int* fluid);
void tpf_sat3_(double* T, double* vVap, double* vLiq, double* p, int* fluid);
void tpf_sat3_t_(double* T, double* rhoVap, double* rhoLiq, double* p, int* fluid);
double tpf_dpdtsat_(double* p, double* vVap, double* vLiq, double* T, int* fluid);
double tpf_dpdtsat_2_(double* p, double* rhoVap, double* rhoLiq, double* T, int* fluid);
void tpf_u_2p_(double* T, double* rho1, double* rho2, double* u1, double* u2, int* fluid);
void tpf_h_2p_(double* T, double* x, double* hVap, double* hLiq, int* fluid);
void tpf_px_to_vt_(double* p, double* x, double* v, double* T, int* fluid);
double tpf_px_h_(double* p, double* x, double* rho, double* T, double* unused, int* fluid);
double tpf_hpti_(double* T, double* x, double* unused, int* fluid);
void tpf_rhopti_(double* p, double* x, double* rho, double* T, int* status, int* fluid);
void tpf_trho_to_ph_(double* T, double* rho, double* p, double* h, int* fluid);
// Surface tension (N/m) at T.
double tpf_compute_sigma(TPF_MEDIA* media, double T);
double tpf_sigma_(double* unused, double* T, int* fluid);
}

// Flashes: (p, s) and (p, h) to (v, T) with the caller's memo [v, T, p, s|h];
// the _2_ forms also take the start pair [v, T] and the iteration flags
// [iteration, reset]. One-dimensional inversions by kind.
extern "C" {
void tpf_ps_to_tv_(double* p, double* s, double* v, double* T, double* memo, int* fluid);
void tpf_ps_to_tv_2_(double* p, double* s, double* v, double* T, double* memo, double* start, int* fluid,
                     int* flags);
void tpf_ph_to_tv_(double* p, double* h, double* v, double* T, double* memo, int* fluid);
void tpf_ph_to_tv_2_(double* p, double* h, double* v, double* T, double* memo, double* start, int* fluid,
                     int* flags);
double tpf_pt_to_v_(double* p, double* T, int* phase, int* crossed, int* fluid);
double tpf_ptov_(double* p, double* T, int* count, int* fluid);
double tpf_vt_to_p_(double* psat, double* v, double* T, int* fluid);
double tpf_pv_to_t_(double* p, double* rho, double* tGuess, int* useGuess, int* status, int* fluid);
double tpf_temp_(TPF_MEDIA* media, double* p, double* rho, double* tGuess);
void updateFlagAfterIterativeScheme_(int* flag);
}

// Transport accessors: viscosity (Pa s), kinematic viscosity (m2/s) and
// conductivity (W/(m K)) through the medium's transport slots; w is the
// additive's mass fraction in the liquid.
extern "C" {
// End the run with the not-initialised message unless the medium (fluid
// index given for the message) has all its state slots.
void tpf_require_state_slots(TPF_MEDIA* media, int fluid);
// End the run with the not-initialised or the no-transport message unless
// the medium has its viscosity slot and, when `conductivity` is nonzero, its
// enhancement and conductivity slots.
void tpf_require_transport_slots(TPF_MEDIA* media, int fluid, int conductivity);
double tpfmu1p_(TPF_MEDIA* media, double* rho, double* T, double* w, int* phase);
void tpfmu2p_(TPF_MEDIA* media, double* rho1, double* rho2, double* T, double* w, double* mu1, double* mu2);
double tpf_mu_(double* p, double* v, double* T, double* unused, int* fluid);
double tpf_nu_(double* p, double* v, double* T, double* unused, int* fluid);
double tpf_lambda_(double* p, double* v, double* T, double* unused, int* fluid);
void tpf_mu2p_(double* unused, double* T, double* v1, double* v2, double* mu1, double* mu2, int* fluid);
void tpf_nu2p_(double* unused, double* T, double* v1, double* v2, double* nu1, double* nu2, int* fluid);
void tpf_lam2p_(double* unused, double* T, double* v1, double* v2, double* l1, double* l2, int* fluid);
}

// End the run with "\nTwo-phase fluid %d: <what> <value> is not a positive
// finite number." unless value is one.  The saturation states and the
// inversions take their given temperature, pressure, volume or density
// through it (the flashes keep their own NaN handling): a NaN or
// non-positive state has no saturation state and no single-phase root, and
// answering the critical state or a volume of 1e78 for it would hide the
// caller's fault.
void tpf_require_positive_input(int fluid, const char* what, double value);

// End the run with "\nTwo-phase fluid %d: <what> <value> is not a finite
// number." unless value is one (the given enthalpy or entropy of a flash).
void tpf_require_finite_input(int fluid, const char* what, double value);

// The range of the medium's equation of state: each ends the run with a
// message naming the value and the bound it passes (after the message of
// tpf_require_positive_input for a value that is not a positive number).
// Below t_min and above the highest density the equations (and the transport
// correlations built on their states) turn unphysical; above t_max they go
// over smoothly into the ideal gas, and a state there is answered as
// before.
// Temperature not below t_min:
void tpf_require_temperature_in_domain(int fluid, double T);
// Specific volume not below 1/(rho_max M), the highest density, by more
// than TPF_DENSITY_ROUNDING (relative), nor, for a Peng-Robinson medium, at
// or beyond the pole of its cubic:
void tpf_require_volume_in_domain(int fluid, double v);
// The highest densities are published to about seven digits; some lie that
// much below the equation's own saturated liquid at t_min, which is inside.
constexpr double TPF_DENSITY_ROUNDING = 1e-6;
// The smallest specific volume inside the range, 1/(rho_max M) less that
// rounding, or just above the pole of a Peng-Robinson cubic where that lies
// higher: the guard's bound, and the one the flashes' Newton iterations
// stop at, so that what one answers the other takes.
double tpf_volume_floor(const TPF_MEDIA* m);
// Pressure not above p_max:
void tpf_require_pressure_in_domain(int fluid, double p);

// The state functions without the check of their temperature and volume or
// density that the exported entries make: for the library's own iterations
// and memo states, which may hold a NaN and keep their own handling of it.
// Same arguments and results as tpf_<name>_.
namespace tpf_unchecked {
double p(double* v, double* T, int* fluid);
double dpdv(double* v, double* T, int* fluid);
double dpdt(double* v, double* T, int* fluid);
double dudv(double* v, double* T, int* fluid);
double dudt(double* v, double* T, int* fluid);
double u(double* v, double* T, int* fluid);
double s(double* v, double* T, int* fluid);
double h(double* v, double* T, int* fluid);
double f(double* v, double* T, int* fluid);
double g(double* v, double* T, int* fluid);
double cv(double* v, double* T, int* fluid);
double cp(double* v, double* T, int* fluid);
double dpdrho(double* v, double* T, int* fluid);
double sound(double* v, double* T, int* fluid);
double p_2(double* rho, double* T, int* fluid);
double dpdv_2(double* rho, double* T, int* fluid);
double dpdt_2(double* rho, double* T, int* fluid);
double dudv_2(double* rho, double* T, int* fluid);
double dudt_2(double* rho, double* T, int* fluid);
double dpdrho_2(double* rho, double* T, int* fluid);
double u_2(double* rho, double* T, int* fluid);
double s_2(double* rho, double* T, int* fluid);
double h_2(double* rho, double* T, int* fluid);
double g_2(double* rho, double* T, int* fluid);
double d2pdv2_2(double* rho, double* T, int* fluid);
double d2pdrho2_2(double* rho, double* T, int* fluid);
void u_2p(double* T, double* rho1, double* rho2, double* u1, double* u2, int* fluid);
// `tpf_pt_to_v_` without its checks: NaN where a blend or a mixture has no
// stable density at (p, T) on the side asked (the flashes' isobar walk).
double pt_to_v(double* p, double* T, int* fluid);
}  // namespace tpf_unchecked

// `tpf_dpdtsat_` on the medium itself, without the input check: the flashes
// call it with their given pressure and keep their own handling of a NaN.
extern "C" double tpf_dpdtsat_of_medium(TPF_MEDIA* media, double* p, double* vVap, double* vLiq, double* T);

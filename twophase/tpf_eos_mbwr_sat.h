// Saturation states and inverse solvers of the MBWR equation of state.  The
// saturation curve is read from the object's lookup; two from-temperature
// states refine the spline volumes by one Newton step on equal pressure and
// equal area.  Outside the dome: the critical temperature or pressure, the
// critical density (or 1/rhoc) as the vapour value and -1 as the liquid one.
// Units: Pa, K, kg/m3, m3/kg.
#pragma once

struct TPF_EOS_MBWR;
struct TPF_EOS_MBWR_DATA;

extern "C" {
void mbwrx_sat_from_p_opt(const TPF_EOS_MBWR* eos, double p, double* vV, double* vL, double* Tsat);
// Both return dpsat/dT at the saturation temperature (0 at or above pc).
double mbwrx_sat_props_from_p(const TPF_EOS_MBWR* eos, double p, double* rhoV, double* rhoL, double* Tsat);
double mbwrx_sat_props_from_p_bis(const TPF_EOS_MBWR* eos, double p, double* vV, double* vL, double* Tsat);
void mbwrx_sat_from_tx_opt(const TPF_EOS_MBWR* eos, double T, double x, double* vV, double* vL, double* psat);
void mbwrx_sat_from_t(const TPF_EOS_MBWR* eos, double T, double* vV, double* vL, double* psat);
void mbwrx_sat_from_tv(const TPF_EOS_MBWR* eos, double T, double v, double* vV, double* vL, double* p,
                       double* quality);

double mbwrx_temperature(const TPF_EOS_MBWR_DATA* d, double p, double rho, double tStart, int* count);
double mbwrx_prho_to_t(const TPF_EOS_MBWR* eos, double p, double rho, double tStart, int useStart, int* count);
double mbwrx_vt_to_p_(const TPF_EOS_MBWR* eos, double v, double T, double* psat);
// vStart > 0 is a start volume; phase -1 tracks nothing, else 1 vapour side,
// 0 liquid side; crossed 1 when this call accepted a change below pc.
double mbwr_pt_to_v_(const TPF_EOS_MBWR* eos, double p, double T, double vStart, int* phase, int* crossed);
double mbwrx_pt_to_v_(const TPF_EOS_MBWR* eos, double p, double T, int* count);
}

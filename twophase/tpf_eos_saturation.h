// Saturation lookup objects: the saturation curve of a medium, computed once
// at initialisation and kept as splines.  TPF_EOS_SAT serves pure fluids on
// the Peng-Robinson and MBWR equations of state; TPF_EOS_SAT_GLIDE keeps
// bubble and dew branches apart (Helmholtz fluids, blends, mixtures) and the
// two-phase line p = bPv(T) + aPv(T) rho between them.
// Units: K, Pa, kg/m3.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "runtime/messages.h"

// A state of a mixture's equation on its own saturated density's way: the
// density (kg/m3), the pressure (Pa) and its slopes over the density and
// the temperature there, and the residual parts of the energy and the
// entropy there (J/kg, J/(kg K)).
struct TPF_EOS_OWN_POINT {
    double rho, p, dpdrho, d2pdrho2, dpdt, d2pdtdrho, ur, sr;
};

struct TPF_EOS_SAT {
    double t_crit;
    double p_crit;
    double rho_crit;
    int32_t t_from_p;
    int32_t p_from_t;
    int32_t rho_liq_from_p;
    int32_t rho_vap_from_p;
    int32_t rho_liq_from_t;
    int32_t rho_vap_from_t;
};

struct TPF_EOS_SAT_GLIDE {
    double t_crit;
    double p_crit;
    double rho_crit;
    double t_branch_t;    // T-branch upper temperature: every lookup by T is clamped here
    double t_branch_p;    // pressure above the T branch
    double t_branch_rho;  // density above the T branch
    double p_branch_t;    // temperature above the p branch
    double p_branch_p;    // p-branch upper pressure: every lookup by p is clamped here
    double p_branch_rho;  // density above the p branch
    int32_t t_liq_from_p;
    int32_t t_vap_from_p;
    int32_t rho_liq_from_p;
    int32_t rho_vap_from_p;
    int32_t p_vap_from_t;
    int32_t p_liq_from_t;
    int32_t rho_liq_from_t;
    int32_t rho_vap_from_t;
    int32_t a_pv;  // slope of the two-phase line (1-D cubic spline)
    int32_t b_pv;  // intercept of the two-phase line (1-D cubic spline)
    // Nonzero: the reads by pressure invert the curves by temperature (a
    // Newton from the pressure-driven spline's value), so that a state read
    // at T and read back at its pressure lands on the same T.
    int32_t p_reads_invert_t;
    // A mixture's curve: the saturated liquid and vapour densities are its
    // equation's own roots at the curve's (T, p) and the feed composition,
    // found from the density splines' values by own_density(density_owner,
    // T, p, rho), and their slopes along the curve of pressure slope dpdT by
    // own_density_slope(density_owner, T, rho, dpdT); null where the
    // splines' values stand (pure fluids, blends).
    // Given `at`, own_density leaves there the density at which it last
    // evaluated the equation, with the pressure and its slopes there (the
    // equation's memo holds that state), or density 0 where the spline's
    // value stands.
    double (*own_density)(void* density_owner, double T, double p, double rho, TPF_EOS_OWN_POINT* at);
    double (*own_density_slope)(void* density_owner, double T, double rho, double dpdT);
    void* density_owner;
};

extern "C" {
TPF_EOS_SAT* tpf_create_TPF_EOS_SAT_instance(void);
TPF_EOS_SAT_GLIDE* tpf_create_TPF_EOS_SAT_GLIDE_instance(void);
void tpf_reset_TPF_EOS_SAT_instance(TPF_EOS_SAT* sat);
void tpf_reset_TPF_EOS_SAT_GLIDE_instance(TPF_EOS_SAT_GLIDE* sat);

// Pure-fluid lookups: at p >= pc or T >= Tc the critical value; the slopes are
// taken at the critical value there.
double tpf_eos_sat_get_t_from_p(const TPF_EOS_SAT* sat, double p);
double tpf_eos_sat_get_rhoLiq_from_p(const TPF_EOS_SAT* sat, double p);
double tpf_eos_sat_get_rhoVap_from_p(const TPF_EOS_SAT* sat, double p);
double tpf_eos_sat_get_p_from_t(const TPF_EOS_SAT* sat, double T);
double tpf_eos_sat_get_rhoLiq_from_t(const TPF_EOS_SAT* sat, double T);
double tpf_eos_sat_get_rhoVap_from_t(const TPF_EOS_SAT* sat, double T);
double tpf_eos_sat_get_dtdp_from_p(const TPF_EOS_SAT* sat, double p);
double tpf_eos_sat_get_dpdt_from_t(const TPF_EOS_SAT* sat, double T);

// Glide lookups, clamped to the branch's upper end.
double tpf_eos_sat_glide_get_tLiqK_from_p(const TPF_EOS_SAT_GLIDE* sat, double p);
double tpf_eos_sat_glide_get_tVapK_from_p(const TPF_EOS_SAT_GLIDE* sat, double p);
double tpf_eos_sat_glide_get_rhoLiq_from_p(const TPF_EOS_SAT_GLIDE* sat, double p);
double tpf_eos_sat_glide_get_rhoVap_from_p(const TPF_EOS_SAT_GLIDE* sat, double p);
double tpf_eos_sat_glide_get_pLiqA_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double tpf_eos_sat_glide_get_pVapA_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double tpf_eos_sat_glide_get_rhoLiq_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double tpf_eos_sat_glide_get_rhoVap_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
// The liquid (liquid nonzero) or vapour saturated density at T, as the two
// reads above, with the point where a mixture's own density last evaluated
// its equation (density 0: none).
double tpf_eos_sat_glide_get_rho_from_t_at(const TPF_EOS_SAT_GLIDE* sat, double T, int liquid,
                                           TPF_EOS_OWN_POINT* at);
double tpf_eos_sat_glide_get_aPv_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double tpf_eos_sat_glide_get_bPv_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double tpf_eos_sat_glide_get_daPvdt_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double tpf_eos_sat_glide_get_dbPvdt_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double tpf_eos_sat_glide_get_drhodtVap_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double tpf_eos_sat_glide_get_drhodtLiq_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double tpf_eos_sat_glide_get_dtdpLiq_from_p(const TPF_EOS_SAT_GLIDE* sat, double p);
double tpf_eos_sat_glide_get_dpVapdt_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);

// The same reads without the clamp (the composite solves use them).
double glide_get_tLiqK_from_p(const TPF_EOS_SAT_GLIDE* sat, double p);
double glide_get_tVapK_from_p(const TPF_EOS_SAT_GLIDE* sat, double p);
double glide_get_rhoLiq_from_p(const TPF_EOS_SAT_GLIDE* sat, double p);
double glide_get_rhoVap_from_p(const TPF_EOS_SAT_GLIDE* sat, double p);
double glide_get_pLiqA_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double glide_get_pVapA_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double glide_get_rhoLiq_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double glide_get_rhoVap_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double glide_get_aPv_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double glide_get_bPv_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double glide_get_daPvdt_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double glide_get_dbPvdt_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);
double glide_get_drhodtVap_from_t(const TPF_EOS_SAT_GLIDE* sat, double T);

// Composite two-phase solves; above the branch: the upper values and -1.0 as
// the liquid density.
void tpf_eos_sat_glide_from_p_opt(const TPF_EOS_SAT_GLIDE* sat, double p, double* rhoVap, double* rhoLiq,
                                  double* T);
void tpf_eos_sat_glide_from_t_opt(const TPF_EOS_SAT_GLIDE* sat, double T, double* rhoVap, double* rhoLiq,
                                  double* p);
void tpf_eos_sat_glide_from_tx_opt(const TPF_EOS_SAT_GLIDE* sat, double T, double x, double* rhoVap,
                                   double* rhoLiq, double* p);
void tpf_eos_sat_glide_from_trho_opt(const TPF_EOS_SAT_GLIDE* sat, double T, double rho, double* rhoVap,
                                     double* rhoLiq, double* p);
void tpf_eos_sat_glide_sat_from_px(const TPF_EOS_SAT_GLIDE* sat, double p, double x, double* rhoVap,
                                   double* rhoLiq, double* T);
void tpf_eos_sat_glide_from_prho(const TPF_EOS_SAT_GLIDE* sat, double p, double rho, double* rhoVap,
                                 double* rhoLiq, double* T);

// Spline initialisers (arrays of n points from the critical point down).
int tpf_eos_sat_glide_init_pressure_driven_splines(TPF_EOS_SAT_GLIDE* sat, int n, const double* p,
                                                   const double* tLiq, const double* tVap,
                                                   const double* rhoLiq, const double* rhoVap);
int tpf_eos_sat_glide_init_temperature_driven_splines(TPF_EOS_SAT_GLIDE* sat, int n, const double* T,
                                                      const double* pLiq, const double* pVap,
                                                      const double* rhoLiq, const double* rhoVap);
int tpf_eos_sat_glide_init_glide_splines(TPF_EOS_SAT_GLIDE* sat, int n, const double* T,
                                         const double* pLiq, const double* pVap, const double* rhoLiq,
                                         const double* rhoVap);
}

// Creation and release of an equation-of-state object whose members are its
// shared data (`data`) and its own saturation lookup (`sat`).
template <class Eos>
Eos* TpfCreateWithSaturation(const char* tag) {
    auto* eos = static_cast<Eos*>(std::calloc(1, sizeof(Eos)));
    if (!eos) MemoryError(tag);
    eos->sat = tpf_create_TPF_EOS_SAT_instance();
    return eos;
}
template <class Eos>
void TpfReleaseSaturation(Eos* eos) {
    if (!eos || !eos->sat) return;
    tpf_reset_TPF_EOS_SAT_instance(eos->sat);
    std::free(eos->sat);
    eos->sat = nullptr;
}

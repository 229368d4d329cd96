// Spinodal of a multi-fluid mixture and the mixture density from pressure
// and temperature on a chosen branch, bracketed by the spinodal.
// Molar density D in mol/dm3, T in K; pressures taken or returned in Pa.
#pragma once

#include <cstdint>

#include "twophase/tpf_media.h"

constexpr int TPF_PHASE_LIQUID = 111111;
constexpr int TPF_PHASE_VAPOR = 222222;
constexpr int TPF_ASSESS_ACCEPTED = 44;
constexpr int TPF_ASSESS_REJECTED = 85;

// Spinodal table of one composition.
struct DATA_SPINO {
    int count;         // capacity at creation; the number of points once built
    double* d_liq;     // liquid spinodal densities
    double* d_vap;     // vapour spinodal densities
    double* t_spino;   // temperatures, strictly increasing
    double t_top;      // highest tabulated temperature (-1 when empty)
    int32_t spline_liq;
    int32_t spline_vap;
    double d_liq_last;  // last densities found for another composition
    double d_vap_last;
    int extrapolation_state;  // -1, or 1 once a query fell above its maximum
    int capacity;             // points the arrays hold
};

extern "C" {
DATA_SPINO* create_DATA_SPINO_instance(TPF_MEDIA* media, int capacity);
void reset_DATA_SPINO_instance(DATA_SPINO* spino);

// 0: table and both splines built; 1: failure.
int create_spinodal(TPF_MEDIA* media, const double* x, DATA_SPINO* spino);

// Spinodal density of a branch at T; *flag 1 when T was clamped to t_top.
// 0, or 1 (D untouched) when the branch has no spline.
int tpf_eos_sat_glide_D_spino_liq_from_t(const DATA_SPINO* spino, double T, double* D, int* flag);
int tpf_eos_sat_glide_D_spino_vap_from_t(const DATA_SPINO* spino, double T, double* D, int* flag);
// The spline value floored at 1e-12; 1 (D untouched) for a refused handle.
int glide_get_D_spino_from_t(int32_t handle, double T, double* D);

// Spinodal point (D, p in Pa, flag) of a branch at T for composition x.
int get_spinodal_point_value_from_t(TPF_MEDIA* media, DATA_SPINO* spino, int kind, const double* x, double T,
                                    double* D, double* p, int* flag);
// Density of composition x at (p in Pa, T) on the branch of kind; *D holds
// the start value and receives the result.  0 found, 1 not.
int mix_pt_to_D(TPF_MEDIA* media, DATA_SPINO* spino, int kind, const double* x, double p, double T, double* D);

int find_abscissa_of_derivative_zero(TPF_MEDIA* media, const double* x, double* D, double T);
int find_abscissa_of_max_spinodal(TPF_MEDIA* media, const double* x, double* T, double* D);
int extrapolate_spinodal_at_a_different_consti(TPF_MEDIA* media, int kind, const double* x, double T, double* D);

int assess_dpdD_is_null(TPF_MEDIA* media, const double* x, double T, double D);
int assess_dpdD_is_positive_on_range(TPF_MEDIA* media, const double* x, int n, double T, double Dlo, double Dhi);
int assess_vapor_spinodal(TPF_MEDIA* media, const double* x, double T, double D);
int assess_liquid_spinodal(TPF_MEDIA* media, const double* x, double T, double D);
}

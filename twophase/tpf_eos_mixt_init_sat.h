// Saturation curves of multi-fluid mixtures: the raw table of phase-envelope
// points marched in the parent phase's density, and its assembly into the
// mixture's glide lookup with critical, maximum-temperature and
// maximum-pressure points and the parachor surface tension.
// Raw table units: mol/dm3, K, kPa.
#pragma once

#include <cstdint>

#include "twophase/tpf_eos_mix_sat_iterative_spinodal.h"
#include "twophase/tpf_media.h"

constexpr int TPF_SAT_INIT_COMPONENTS = 5;

struct SAT_INIT_DATA {
    TPF_MEDIA* medium;
    int count;
    double* d_parent;
    double* x_incipient[TPF_SAT_INIT_COMPONENTS];
    double* t_sat;
    double* p_sat;  // kPa
    double* d_incipient;
    int* kind_parent;
    int* kind_incipient;
    int32_t spline_t;
    int32_t spline_p;
    int32_t spline_d_incipient;
    int32_t spline_x_incipient[TPF_SAT_INIT_COMPONENTS];
    int capacity;
};

extern "C" {
SAT_INIT_DATA* SAT_INIT_DATA_create_instance(TPF_MEDIA* medium, int capacity);
void SAT_INIT_DATA_reset_instance(SAT_INIT_DATA* table);
int SAT_INIT_DATA_saveSolution(TPF_MEDIA* medium, const double* y, int kindParent, double p, double T, double D,
                               double Dinc, int kindInc, int pos, SAT_INIT_DATA* table);
void SAT_INIT_DATA_flipTables(SAT_INIT_DATA* table);

// Newton on the dew point of the medium's composition z at p (kPa): from T
// and the incipient liquid x, the densities from DV and DL (-1: none yet).
// 0 when converged (T, x, DV, DL updated), 1 otherwise; the count of
// iterations goes to `iterations` when given.
int sat_calc_dew_point_newton(TPF_MEDIA* medium, DATA_SPINO* spino, double p, double* T, double* x, double* DV,
                              double* DL, int* iterations);
int sat_calc_from_pressure_find_and_save_next_point(TPF_MEDIA* medium, DATA_SPINO* spino, int pos, double p,
                                                    SAT_INIT_DATA* table);
int sat_calc_from_density_find_and_save_next_point(TPF_MEDIA* medium, DATA_SPINO* spino, int pos, double D,
                                                   int mode, SAT_INIT_DATA* table);
int sat_raw_data_calc_tables_with_density_marching_algo(TPF_MEDIA* medium, DATA_SPINO* spino,
                                                        SAT_INIT_DATA* table);
int sat_calc_utils_pt_to_D_postTreated(TPF_MEDIA* medium, DATA_SPINO* spino, int* kind, const double* x, double p,
                                       double T, double* D);
void sat_calc_utils_get_phase_state_from_TD(TPF_MEDIA* medium, const double* x, int* kind, double T, double D);
int sat_calc_utils_check_region(TPF_MEDIA* medium, DATA_SPINO* spino, int kind, const double* x, double T,
                                double D);
void sat_calc_utils_calculate_incipient_compo(TPF_MEDIA* medium, const double* lnK, double* K, double* y);

// The mixture's saturation lookup, its critical and top points and its
// surface tension, computed from its equation of state (the mixture path of
// the medium initialisation calls this).  0 success; 1 failure (the caller
// reports it).
int tpf_mixt_create_saturation_curves(TPF_MEDIA* medium);
// The saturation step of a mixture medium's initialisation: builds the curves
// and, when they cannot be had, prints the initialisation's two error texts.
// 0 success; 2 failure.
int tpf_mixt_init_saturation_step(TPF_MEDIA* medium);

void sat_raw_data_analysis_get_minimum_temperature_and_minimum_pressure(const SAT_INIT_DATA* table, double* T,
                                                                        double* p);
void sat_raw_data_split_and_convert_tables(const SAT_INIT_DATA* table, int* nLiq, double* dLiq, double Ds,
                                           double Ts, double ps, double* pLiq, double* tLiq, int* nVap,
                                           double* dVap, double* pVap, double* tVap);
double sat_direct_spline_get_DIncipient_from_D(const SAT_INIT_DATA* table, double D);
void sat_direct_spline_get_Xincipient_from_D(const SAT_INIT_DATA* table, double* x, double D);
void create_sigma_curve_from_saved_data(TPF_MEDIA* medium, const SAT_INIT_DATA* table);

// Cleaning of a marched raw table (rows in increasing density, except the
// extension, which works on the reversed table and appends at its end).
// The extension returns 1 when the table refuses a point.
int sat_raw_data_extend_to_low_density(TPF_MEDIA* medium, SAT_INIT_DATA* table);
void sat_raw_data_remove_pressure_outliers(SAT_INIT_DATA* table);
void sat_raw_data_keep_density_order(SAT_INIT_DATA* table);
void sat_raw_data_raise_minimum_temperature(TPF_MEDIA* medium, const SAT_INIT_DATA* table);
// The next density tried by the rising sweep after attempt i from the last
// stored density.
double sat_raw_data_next_marching_density(double last, int attempt);
// Drops the trailing rows (keeping ten) whose incipient density is within the
// relative difference `apart` of the parent's; 1 when one was dropped.
int sat_raw_data_drop_merged_points(SAT_INIT_DATA* table, double apart);
// Appends three bubble points mirrored from the table's dew points far from
// the critical point (the rising sweep's restart when it stalls before it);
// 1 when three were found.
int sat_raw_data_mirror_bubble_points(TPF_MEDIA* medium, DATA_SPINO* spino, SAT_INIT_DATA* table);

// The cleaning and fitting of a marched raw table (steps after marching);
// exposed for tests.  0 or 1 as the curve builder.
int tpf_mixt_assemble_saturation_curves(TPF_MEDIA* medium, SAT_INIT_DATA* table);
}

// Compiled-in saturation tables of refrigerant blends and their loading into
// a mixture's glide lookup.  Rows of five doubles:
//   pressure table:    p (Pa), bubble T, dew T (K), liquid, vapour density (kg/m3);
//   temperature table: T (K), bubble p, dew p (Pa), liquid, vapour density (kg/m3).
#pragma once

#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_media.h"

constexpr int TPF_MIX_TABLE_R410A_P_ROWS = 65;
constexpr int TPF_MIX_TABLE_R410A_T_ROWS = 71;
extern const double data_R410a_mix_p[TPF_MIX_TABLE_R410A_P_ROWS][5];
extern const double data_R410a_mix_t[TPF_MIX_TABLE_R410A_T_ROWS][5];
constexpr int TPF_MIX_TABLE_R407C_P_ROWS = 501;
constexpr int TPF_MIX_TABLE_R407C_T_ROWS = 84;
extern const double data_R407c_mix_p[TPF_MIX_TABLE_R407C_P_ROWS][5];
extern const double data_R407c_mix_t[TPF_MIX_TABLE_R407C_T_ROWS][5];

extern "C" {
// Pressure-driven splines and p-branch upper values of the blend's table.
// 0, or 1 (lookup untouched) for a blend whose table is not present.
int helmholtz_mix_create_isoP_sat_data(int mediumId, TPF_EOS_SAT_GLIDE* glide);
// Temperature-driven and glide-line splines and T-branch upper values; the
// larger of the two initialisers' results, or 1 (lookup untouched) for a
// blend whose table is not present.  Missing work arrays end the run.
int helmholtz_mix_create_isoT_sat_data(int mediumId, TPF_EOS_SAT_GLIDE* glide);
// The mixture branch of the old tabulated curve creation: for the six blends
// the tables (where present) and the blend's fixed critical point go into the
// mixture data's lookup; other media are left alone.  Returns 0.
int tpf_mix_load_tabulated_sat_curves(TPF_MEDIA* medium);
}

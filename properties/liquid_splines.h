// Tabulations of a thermal-hydraulic liquid built once and evaluated by
// spline afterwards: the specific-heat ratio gamma(p, T) and the pressure as a
// function of density along an isotherm or an isentrope.
#pragma once

#include <vector>

extern "C" {
// Builds the fluid's gamma spline into gamma_ind (-1 for aeropt 2 and 3);
// 0, or 2 when the spline cannot be made.
int tfcreate_gamma_spline_(int* index);
// The handle of the 1-D spline p(rho) from the start state (p, T) (Pa, degC)
// along the fluid's isotherm or isentrope (thh_mode 3 or 2).
int tf_create_iso_patrho_(double* p, double* t, int* index);
}

// The 50 pressures of the gamma spline of a fluid (Pa); for scavtype 3 the
// vapour pressures are those at the middle of the temperature range.
std::vector<double> thh_gamma_pressures(int index);
// The 5000 pressures of the p(rho) grid for the vapour pressure pvaph and the
// saturation pressure psat (Pa); empty when pvaph is not positive or psat is
// not above it.
std::vector<double> thh_patrho_pressures(double pvaph, double psat);

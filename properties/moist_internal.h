// Shared pieces of the moist-air routines: the set-up guard and the
// component properties measured from the reference state.
#pragma once

#include "properties/moist_air.h"

namespace moist {

// The set-up guard: the current system's record, created and set up when
// needed; its constants.
THAir* Guard();
inline const MoistConstants& K() { return Guard()->k; }

// Saturation pressure and its temperature derivative (Pa, Pa/K).
double Psat(double T);
double DPsat(double T);

// Saturation temperature (K) at pressure p (Pa) from a first guess t: kept
// when psat(t) matches p to 1e-9 relative, else solved on a bracket.  NaN
// when p has no saturation temperature (not a positive finite pressure).
double TsatFrom(double p, double t);

// Saturated humidity ratio and its derivatives, with the limit forms at and
// above boiling; `limit` says whether the limit was taken.
double Xs(const MoistConstants& k, double p, double T, bool* limit = nullptr);
double DXsDp(const MoistConstants& k, double p, double T);
double DXsDT(const MoistConstants& k, double p, double T);

// Component enthalpies from the reference state at (p, T in K): dry air,
// water vapour without latent heat, liquid water.
double Ha(const MoistConstants& k, double p, double T);
double Hv(const MoistConstants& k, double p, double T);
double Hl(const MoistConstants& k, double p, double T);

// Specific heats at (p, T in K).
double CpDa(double p, double T);
double CpWv(double p, double T);
double CpL(double p, double T);

// Specific enthalpy of moist air (J/kg of moist air).
double Hspe(const MoistConstants& k, double p, double T, double x);

// Density, expansion coefficient and specific heat.
void RhoAlfaCp(const MoistConstants& k, double p, double x, double T, double* rho, double* alpha, double* cp);

}  // namespace moist

// Reference states of a medium: the enthalpy and entropy offsets that give
// chosen values of h and s at a chosen state.  Kinds: 1 single phase at
// (p, T), 2 saturated liquid at T, 3 ideal gas at 298 K (zero density);
// any other kind leaves the offsets at 0.  Arguments by address.
#pragma once

extern "C" {
void tpf_thermoref2_(double* T, double* p, double* h, double* s, double* hIdeal, double* sIdeal, int* kind,
                     int* fluid);
void tpf_thermoref_(double* T, double* p, double* h, double* s, int* kind, int* fluid);
void tpf_enthref_(double* T, double* p, double* h, int* kind, int* fluid);
}

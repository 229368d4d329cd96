// Enthalpy rise of an isentropic compression or expansion between the states
// of two control volumes: dh = h(p out, s in) - h in (J/kg).  The first form
// keeps its start values in the inlet volume, the second in a caller-owned
// work array of six doubles: memo density and temperature, start pair
// density and temperature, reset flag, iteration flag.
#pragma once

extern "C" {
double tpf_dhis_comp_(double* pIn, double* pOut, double* rhoIn, double* rhoOut, int* volIn, int* volOut);
double tpf_dhis_comp_2_(double* pIn, double* pOut, double* rhoIn, double* rhoOut, int* volIn, int* volOut,
                        double* work);
}

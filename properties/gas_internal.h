// Helpers shared by the gas library's sources.
#pragma once

#include "gas_api.h"

// The root, created when missing (null only without a current system).
GasPropsRoot* sag_root_checked();
// The record of an index in 1..count; any other index stops the run with the
// undefined-index message.
TpGas* sag_gas_in_range(int index);
// As above, after the index check (and -1 resolution) of the first evaluation.
TpGas* sag_checked_gas(int* index);
// Viscosity (true) or conductivity of the record's tabulated law at T.
double sag_tabulated_transport(TpGas* g, double T, bool viscosity);
// Shifts the constants of set (c2, then c7, then c8) so that its cp, h and s
// meet those of anchor at T.
void sag_join_cphs_set(double T, const CphsCoeffs& anchor, CphsCoeffs& set);
// Frees the per-species arrays of a GM mixture record and nulls them.
void sag_free_gm_arrays(MIXTURE_DATA* mix);

// Surface tension of pure fluids and pseudo-pure blends:
// sigma(T) = sum a_i (1 - T/Tc)^n_i, with compiled-in coefficient records.
#pragma once

#include <cstdint>

struct TPF_SIGMA_DATA {
    double t_crit_sigma;   // K
    int32_t n_terms;
    const double* terms;   // a_1, n_1, a_2, n_2, ... (a in N/m)
};

extern "C" {
// The compiled-in record of a surface-tension type (1 or 2; 3 with kind 0 is
// the R450A record) and kind; none for a record that is not present.
const TPF_SIGMA_DATA* tpf_get_sigma_data(int type, int kind);
// Surface tension (N/m) at T (K); 0 above Tc.
double tpf_sigma_compute_from_t(const TPF_SIGMA_DATA* record, double T);
// Releases a record built at run time; none and compiled-in records are left.
void free_sigmaData_instance(TPF_SIGMA_DATA* record);
}

// Fluid name of a record slot of the lists (for the data register), or
// nullptr for a slot no fluid occupies.
const char* tpf_sigma_fluid_name(int type, int kind);
// Number of kinds of a list (type 1 or 2).
int tpf_sigma_list_size(int type);

// The compiled-in fluid database: one record per fluid (equation-of-state
// entries, transport and surface-tension models, triple point, pool-boiling
// reference data), the fluid names, the blend compositions and the
// reference states of the energy and entropy.
#pragma once

constexpr int TPF_DB_RECORDS = 59;      // indices 0..48 are fluids, 49..58 empty
constexpr int TPF_DB_FLUIDS = 49;
constexpr int TPF_DB_BLOCKS = 11;
constexpr int TPF_DB_BLOCK_ITEMS = 19;
constexpr double TPF_DB_MISSING = -123456789.0;  // a missing item (compared truncated)
constexpr int TPF_DB_NO_KIND = -11223344;        // viscosity kind of the pseudo-pure blends
constexpr int TPF_USER_MIXTURE_ID = 1521;

// fluid_info[index][block][item]; integers stored as doubles.
extern const double (&fluid_info)[TPF_DB_RECORDS][TPF_DB_BLOCKS][TPF_DB_BLOCK_ITEMS];

extern "C" {
// Name of a database index or blend id ("Unknown fluid" otherwise), at most
// 512 characters, into name.
void get_database_name(int id, char* name);
// First equation-of-state entry (code, coefficient set, ideal-gas set, mode,
// base change) of the record with that code, or none.
const double* info_extract_eos_data(int index, int code);
void get_fluid_mu_data(int index, int* type, int* kind);
void get_fluid_lambda_data(int index, int* type, int* kind, int* critType, int* critKind);
void get_fluid_sigma_data(int index, int* type, int* kind);
// Triple point (K, kPa, mol/dm3) and pool-boiling block (q0, alpha0, c1, c2).
const double* get_fluid_triple_point(int index);
// Triple point of the equation that code selects in the record: the record's
// row, unless that formulation's equation has a row of its own.
const double* get_formulation_triple_point(int index, int code);
const double* get_fluid_pool_boiling(int index);
int tpf_get_recommended_idxEos(int index);
void tpf_media_database_get_composition(int mediumId, int* count, int* fluids, double* fractions);
void tpf_media_database_get_reference_state(int mediumId, int code, int* kind, double* tC, double* p,
                                            double* h, double* s);
}

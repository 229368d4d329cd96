// The two-phase fluid services that gases on a two-phase medium (gas kind 5)
// call.  The two-phase library owns the system and medium records; the gas
// library reads the medium's specific gas constant and validity range.
#pragma once

#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

extern "C" {
int tpfzel_create_and_init_media(int medium_id, int eos_kind, int count, const int* fluids,
                                 const double* fractions, int gas_index, int instance,
                                 int* medium_number);
void tpf_thermoref2_(double* T, double* p, double* h, double* s, double* x1, double* x2, int* kind,
                     int* medium_number);
double tpf_pt_to_v_(double* p, double* T, int* phase, int* flag, int* medium_number);
double tpf_h_(double* v, double* T, int* medium_number);
double tpf_s_(double* v, double* T, int* medium_number);
double tpf_cp_(double* v, double* T, int* medium_number);
double tpf_cv_(double* v, double* T, int* medium_number);
double tpf_dpdv_(double* v, double* T, int* medium_number);
double tpf_dpdt_(double* v, double* T, int* medium_number);
double tpf_mu_(double* p, double* v, double* T, double* quality, int* medium_number);
double tpf_lambda_(double* p, double* v, double* T, double* quality, int* medium_number);
}

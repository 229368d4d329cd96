// The two-phase fluid services that gases on a two-phase medium (gas kind 5)
// call.  The two-phase library owns the system and medium records; the gas
// library reads only the three leading fields of a medium below.
#pragma once

struct TPF_SYSTEM;

struct TPF_MEDIA {
    double r;     // specific gas constant, J/kg/K
    double tmin;  // minimum temperature of validity, K
    double tmax;  // maximum temperature of validity, K
};

extern "C" {
TPF_SYSTEM* tpf_get_system_(void);
void tpf_media_database_get_composition(int medium_id, int* count, int* fluids, double* fractions);
int tpfzel_create_and_init_media(int medium_id, int eos_kind, int count, const int* fluids,
                                 const double* fractions, int gas_index, int instance,
                                 int* medium_number);
int tpf_load_init3_(int* medium_number, double* ref1, double* ref2, int* opt1, int* opt2, int* valid);
void tpf_media_database_get_reference_state(int medium_id, int eos_kind, int* kind, double* tC,
                                            double* p, double* h, double* s);
void tpf_thermoref2_(double* T, double* p, double* h, double* s, double* x1, double* x2, int* kind,
                     int* medium_number);
TPF_MEDIA* tpf_get_TPF_MEDIA_instance(TPF_SYSTEM* sys, int medium_number);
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

// Ideal-gas part of the thermodynamic functions: the compiled-in cp0 / alpha0
// sets, the record built from a set, and u0, s0, cv0 of a pure medium and of
// a mixture.
#pragma once

#include <cstdint>

struct TPF_MEDIA;

constexpr int TPF_CP0_SETS = 81;
constexpr int TPF_CP0_SIZE = 42;
// Factor of every form-2 (alpha0) result.
constexpr double TPF_ALPHA0_FACTOR = 1.00000457;

struct TPF_CP0_DATA {
    int32_t form;  // 1 cp0 polynomial, 2 alpha0; 0 for a q[0] = -1 entry
    double t_reduce;
    double cp_scale;
    int32_t n_log, n_power, n_planck, n_cosh, n_sinh;
    double coef_log[TPF_CP0_SIZE], coef_power[TPF_CP0_SIZE], coef_planck[TPF_CP0_SIZE], coef_cosh[TPF_CP0_SIZE],
        coef_sinh[TPF_CP0_SIZE];
    double exp_log[TPF_CP0_SIZE], exp_power[TPF_CP0_SIZE], exp_planck[TPF_CP0_SIZE], exp_cosh[TPF_CP0_SIZE],
        exp_sinh[TPF_CP0_SIZE];
    double extra[4];
    // Form 2: reducing density (mol/dm3) and molar mass (g/mol) of the
    // formulation the set was published with; they give delta when the
    // medium has no Helmholtz object.
    double rho_red;
    double molar_mass_g;
};

extern "C" {
// The record of a set (0..80), built in the root's cache on the first
// request; none for an absent set.
TPF_CP0_DATA* init_cp_info_(int set);
// Builds a record from 42 values laid out as the table, plus the reducing
// density and molar mass of a form-2 set, into a zeroed record.
void tpf_cp0_data_from_record(const double* q, double rhoRed, double molarMassG, TPF_CP0_DATA* data);

double dAlpha0dTau_(const TPF_CP0_DATA* data, double tau);
double ideal_u0_(TPF_MEDIA* media, double T);
double ideal_s0_(TPF_MEDIA* media, double rho, double T);
double ideal_cv0_(TPF_MEDIA* media, double T);
double mix_ideal_u0_(TPF_MEDIA* media, double T);
double mix_ideal_s0_(TPF_MEDIA* media, double T, double rho);
double mix_ideal_cv0_(TPF_MEDIA* media, double T);
}

// The compiled-in 42 values of a set, or none when the set is absent.
const double* tpf_cp_info_record(int set);

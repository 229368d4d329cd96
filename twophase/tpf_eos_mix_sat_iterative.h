// Composition derivatives of the multi-fluid mixture: mole-fraction
// derivatives of the reducing functions, mole-number derivatives of the
// reducing values and of alpha_r, and the derivatives at constant temperature
// and molar density that the fugacity coefficients need.
// Vectors hold n doubles, matrices n row pointers of n doubles (caller's).
#pragma once

#include "twophase/tpf_eos_mix_resid.h"

// A matrix argument (row pointers) over a fixed array of the largest size.
struct TpfMixMatrix {
    double v[TPF_MIX_N][TPF_MIX_N] = {};
    double* rows[TPF_MIX_N];
    TpfMixMatrix() {
        for (int i = 0; i < TPF_MIX_N; ++i) rows[i] = v[i];
    }
    operator double**() { return rows; }
};

extern "C" {
// ---- reducing functions ----
void dYr_dxi_mix_(int n, const TpfPairMatrix Yc, const TpfPairMatrix B, const double* x, const TpfPairMatrix beta,
                  double* out);
void d2Yr_dxi2_mix_(int n, const TpfPairMatrix Yc, const TpfPairMatrix B, const double* x,
                    const TpfPairMatrix beta, double* out);
void d2Yr_dxidxj_mix_(int n, const TpfPairMatrix B, const double* x, const TpfPairMatrix beta, double** out);
void dTr_dxi_mix_(TPF_MEDIA* media, const double* x, double* out);
void dVr_dxi_mix_(TPF_MEDIA* media, const double* x, double* out);
void d2Tr_dxi2_mix_(TPF_MEDIA* media, const double* x, double* out);
void d2Vr_dxi2_mix_(TPF_MEDIA* media, const double* x, double* out);
void d2Vr_dxidxj_mix_(TPF_MEDIA* media, const double* x, double** out);
void d2Tr_dxidxj_mix_(TPF_MEDIA* media, const double* x, double** out);
void dDr_dxi_mix_(TPF_MEDIA* media, const double* x, double* out);
void d2Dr_dxidxj_mix_(TPF_MEDIA* media, const double* x, double** out);
void mix_ndDr_dni_(TPF_MEDIA* media, const double* x, double* out);
void mix_ndTr_dni_(TPF_MEDIA* media, const double* x, double* out);
void mix_ndDelta_dni_(TPF_MEDIA* media, const double* x, double delta, double* out);

// ---- alpha_r at constant (delta, tau) ----
void mix_dAlphar_dxi_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out);
void mix_d2Alphar_dDeltadxi_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out);
void mix_d2Alphar_dTaudxi_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out);

// ---- mole-number derivatives ----
void mix_ndAlphar_dni_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out);
void mix_dnAlphar_dni_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out);
void mix_nddAlphar_dDeltadni_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out);
void mix_dndAlphar_dnidDelta_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out);
void mix_dndAlphar_dnidTau_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out);
// Arguments: molar density D (mol/dm3) and temperature T (K).
void mix_ddnAlphar_dnidT_(TPF_MEDIA* media, const double* x, double D, double T, double* out);
void mix_dndAlphar_dnidxj_(TPF_MEDIA* media, const double* x, double delta, double tau, double** out);
void mix_nddnAlphar_dnidnj_(TPF_MEDIA* media, const double* x, double delta, double tau, double** out);

// ---- constant temperature and molar density ----
void mix_dAlphar_dxi_TV_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out);
void mix_d2Alphar_dDeltadxi_TV_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out);
void mix_d2nAlphar_dnidxj_TV_(TPF_MEDIA* media, const double* x, double delta, double tau, double** out);
// delta * d2(alpha_r)/(dx_i ddelta) with x_i varied at constant temperature
// and molar density, that is delta times the change of alpha_delta along
// delta(x) = rho V_r(x), tau(x) = T_r(x) / T: the same quantity as
// mix_d2Alphar_dDeltadxi_TV_ (every term dimensionless).
void mix_deltad2Alphar_dxidDelta_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out);
}

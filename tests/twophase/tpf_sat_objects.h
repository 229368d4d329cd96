// Objects with their saturation curves, built the way the medium
// initialisation builds them: R134A on the Peng-Robinson row and on the
// Helmholtz set of code 3, a synthetic MBWR record (no published MBWR set is
// transcribed), and a blend medium reading the tabulated R410A curve.
// No test framework here: the benchmarks build the same objects.
#pragma once

#include <cstdlib>

#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_eos_mbwr.h"
#include "twophase/tpf_eos_peng_robinson.h"
#include "twophase/tpf_eos_sat_curves.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"

namespace tpftest {

constexpr int kR134a = 12;

// The R134A row of the Peng-Robinson table with the row's critical point in
// its lookup; the curve is built when asked.
inline TPF_EOS_PR* MakePengRobinson(bool buildCurve, double* tMin) {
    TPF_EOS_PR* eos = tpf_create_TPF_EOS_PR_instance();
    double tc, pc, rhoc, tMax, pMax, rhoMax, R, w;
    eos->data = tpf_init_peng_robinson_data(3, &tc, &pc, &rhoc, tMin, &tMax, &pMax, &rhoMax, &R, &w);
    eos->sat->t_crit = tc;
    eos->sat->p_crit = pc * 1000.0;
    eos->sat->rho_crit = rhoc * eos->data->molar_mass;
    if (buildCurve) peng_robinson_create_saturation(eos, *tMin);
    return eos;
}
inline void FreePengRobinson(TPF_EOS_PR* eos) {
    tpf_reset_TPF_EOS_PR_instance(eos);
    std::free(eos);
}

// Synthetic MBWR record: four terms of the 32 (b1 = R' beta, b3 = -alpha,
// b6 = R' beta^2, b10 = R' beta^3 with R' = R/100, beta 0.07 L/mol, alpha
// 6.9 bar L2/mol2), the virial start of a van der Waals fluid with a
// liquid-vapour dome; critical point and coexistence states solved with
// mpmath in tools/twophase/mbwr_synthetic_sat.py.
constexpr double kMbwrTc = 373.98945131126450373, kMbwrRhoc = 584.90390129000279286,
                 kMbwrPc = 6325774.8672877404781;
inline void SyntheticMbwrRecord(double* rec) {
    for (int i = 0; i < TPF_MBWR_RECORD; ++i) rec[i] = 0.0;
    const double R = 8.314471, Rp = R / 100.0, beta = 0.07, alpha = 6.9;
    // tMin, tMax, pMax, rhoMax, M, Tc, pc (kPa), rhoc (mol/L), rho_gamma, R, omega.
    const double head[11] = {200.0, 600.0, 70000.0, 14.0, 102.032, 374.0, 6330.0, 5.73, 5.0, R, 0.3};
    for (int i = 0; i < 11; ++i) rec[i] = head[i];
    rec[11 + 0] = Rp * beta;
    rec[11 + 2] = -alpha;
    rec[11 + 5] = Rp * beta * beta;
    rec[11 + 9] = Rp * beta * beta * beta;
}
// The object on a block the caller owns; database-like critical values
// (rounded) in its lookup, refined by the builder.
inline TPF_EOS_MBWR* MakeMbwr(TPF_EOS_MBWR_DATA* block, bool buildCurve, double tMin = 200.0) {
    double rec[TPF_MBWR_RECORD];
    SyntheticMbwrRecord(rec);
    *block = TPF_EOS_MBWR_DATA{};
    tpf_mbwr_data_from_record(rec, block);
    TPF_EOS_MBWR* eos = tpf_create_TPF_EOS_MBWR_instance();
    eos->data = block;
    eos->sat->t_crit = rec[5];
    eos->sat->p_crit = rec[6] * 1000.0;
    eos->sat->rho_crit = rec[7] * rec[4];
    if (buildCurve) mbwr_create_saturation_data(eos, rec[10], tMin);
    return eos;
}
inline void FreeMbwr(TPF_EOS_MBWR* eos) {
    tpf_reset_TPF_EOS_MBWR_instance(eos);
    std::free(eos);
}

// A Helmholtz medium of one database record and code, its equation and
// constants as the initialisation sets them; the curve is built for a pure
// fluid (tMin overrides the database's lowest temperature when positive).
inline TPF_MEDIA* MakeHelmholtzMedium(int index, int code, bool buildCurve, double tMinOverride = 0.0) {
    TPF_MEDIA* m = tpf_create_TPF_MEDIA_instance();
    m->medium_id = index;
    const double* e = info_extract_eos_data(index, code);
    if (!e) return m;
    TPF_EOS_HELMHOLTZ* h = tpf_create_TPF_EOS_HELMHOLTZ_instance();
    m->eos_helmholtz = h;
    int slot = static_cast<int>(e[1]);
    h->memory->set_index = slot;
    double R, omega;
    h->data = init_helm_residual_(&slot, &m->t_min, &m->t_max, &m->p_max, &m->rho_max, &R, &omega);
    if (!h->data) return m;
    h->mode = static_cast<int>(e[3]);
    m->eos_kind = 3;
    m->t_crit = h->data->t_crit;
    m->p_crit = h->data->p_crit;
    m->rho_crit = h->data->rho_crit;
    m->molar_mass_g = h->data->molar_mass_g;
    m->molar_mass = m->molar_mass_g / 1000.0;
    m->gas_constant = R;
    m->specific_gas_constant = R / m->molar_mass;
    m->acentric_factor = omega;
    h->specific_gas_constant = m->specific_gas_constant;
    h->inv_rho_red = 1.0 / (h->data->rho_red * m->molar_mass_g);
    m->cp0_data = init_cp_info_(static_cast<int>(e[2]));
    h->glide->t_crit = m->t_crit;
    h->glide->p_crit = m->p_crit * 1000.0;
    h->glide->rho_crit = m->rho_crit * m->molar_mass_g;
    if (buildCurve) helmholtz_create_saturation_data(h, omega, tMinOverride > 0.0 ? tMinOverride : m->t_min);
    return m;
}

// A blend medium with two constituents on the tabulated R410A curve.  No
// R410A coefficient set is transcribed, so its state functions are those of
// R134A (code 3): the blend paths are exercised on a consistent pair of
// lookup and equation, not on R410A's properties.
inline TPF_MEDIA* MakeTabulatedBlend() {
    TPF_MEDIA* m = MakeHelmholtzMedium(kR134a, 3, false);
    m->n_constituents = 2;
    TPF_EOS_SAT_GLIDE* g = m->eos_helmholtz->glide;
    helmholtz_pseudo_create_sat_data(25, g);
    g->t_crit = g->t_branch_t;
    g->p_crit = g->t_branch_p;
    g->rho_crit = g->t_branch_rho;
    return m;
}

// The medium's reset does not release a Helmholtz object yet: done here.
inline void FreeMedium(TPF_MEDIA* m) {
    if (m->eos_helmholtz) {
        tpf_reset_TPF_EOS_HELMHOLTZ_instance(m->eos_helmholtz);
        std::free(m->eos_helmholtz);
        m->eos_helmholtz = nullptr;
    }
    m->n_constituents = 0;
    tpf_reset_TPF_MEDIA_instance(m);
    std::free(m);
}

}  // namespace tpftest

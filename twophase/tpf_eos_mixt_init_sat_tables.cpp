// Loading of the compiled-in blend saturation tables into a glide lookup.
#include "twophase/tpf_eos_mixt_init_sat_tables.h"

#include <algorithm>
#include <vector>

#include "runtime/zelsystem.h"
#include "twophase/tpf_eos_mix_resid.h"

namespace {

struct BlendTables {
    int id;
    const double (*p)[5];
    int pRows;
    const double (*t)[5];
    int tRows;
    double pBranch[3];  // T (K), p (Pa), density (kg/m3) above the p branch
    double tBranch[3];  // the same above the T branch
};

// The R407C and R410A tables are present; the other blends' tables are absent.
const BlendTables kBlends[] = {
    {24, data_R407c_mix_p, TPF_MIX_TABLE_R407C_P_ROWS, data_R407c_mix_t, TPF_MIX_TABLE_R407C_T_ROWS,
     {359.236218648, 4640141.66203, 498.264873181},
     {359.343894664, 4630973.817777, 452.098946374}},
    {25, data_R410a_mix_p, TPF_MIX_TABLE_R410A_P_ROWS, data_R410a_mix_t, TPF_MIX_TABLE_R410A_T_ROWS,
     {344.493621645, 4901249.29918, 463.807121114},
     {344.493672442, 4901243.9203, 463.079744525}},
};

// Fixed critical points: T (K), p (Pa), molar density (mol/dm3).
struct BlendCritical {
    int id;
    double T, p, D;
};
const BlendCritical kCritical[] = {
    {24, 359.29, 4639400.0, 6.325237719},
    {25, 344.49, 4901200.0, 6.325237719},
    {476, 359.0, 4325555.773, 4.831327679577833},
    {548, 377.7247884, 3830092.54, 4.522192743119753},
    {552, 350.2558826, 5220964.816, 6.945666926274285},
    {802, 359.0, 4669905.66561, 5.019339750265259},
};

const BlendTables* find(int id) {
    for (const BlendTables& b : kBlends)
        if (b.id == id) return &b;
    return nullptr;
}

// The table's five columns with the top point appended (the upper value of
// column 0, the upper value of the other axis twice, the upper density twice).
std::vector<std::vector<double>> columns(const double (*rows)[5], int n, double axis, double other, double rho) {
    std::vector<std::vector<double>> c(5, std::vector<double>(static_cast<std::size_t>(n + 1)));
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 5; ++k) c[std::size_t(k)][std::size_t(i)] = rows[i][k];
    const double top[5] = {axis, other, other, rho, rho};
    for (int k = 0; k < 5; ++k) c[std::size_t(k)][std::size_t(n)] = top[k];
    return c;
}

}  // namespace

extern "C" {

int helmholtz_mix_create_isoP_sat_data(int mediumId, TPF_EOS_SAT_GLIDE* g) {
    const BlendTables* b = find(mediumId);
    if (!b) return 1;
    g->p_branch_t = b->pBranch[0];
    g->p_branch_p = b->pBranch[1];
    g->p_branch_rho = b->pBranch[2];
    const auto c = columns(b->p, b->pRows, b->pBranch[1], b->pBranch[0], b->pBranch[2]);
    if (tpf_eos_sat_glide_init_pressure_driven_splines(g, b->pRows + 1, c[0].data(), c[1].data(), c[2].data(),
                                                       c[3].data(), c[4].data()) == 2)
        ZelExit(1);
    return 0;
}

int helmholtz_mix_create_isoT_sat_data(int mediumId, TPF_EOS_SAT_GLIDE* g) {
    const BlendTables* b = find(mediumId);
    if (!b) return 1;
    g->t_branch_t = b->tBranch[0];
    g->t_branch_p = b->tBranch[1];
    g->t_branch_rho = b->tBranch[2];
    const auto c = columns(b->t, b->tRows, b->tBranch[0], b->tBranch[1], b->tBranch[2]);
    const int n = b->tRows + 1;
    const int r1 = tpf_eos_sat_glide_init_temperature_driven_splines(g, n, c[0].data(), c[1].data(), c[2].data(),
                                                                     c[3].data(), c[4].data());
    const int r2 = tpf_eos_sat_glide_init_glide_splines(g, n, c[0].data(), c[1].data(), c[2].data(), c[3].data(),
                                                        c[4].data());
    const int r = std::max({r1, r2, 0});
    if (r == 2) ZelExit(1);
    return r;
}

int tpf_mix_load_tabulated_sat_curves(TPF_MEDIA* m) {
    if (m->eos_kind != 6 || !m->mixture_data) return 0;
    for (const BlendCritical& c : kCritical) {
        if (c.id != m->medium_id) continue;
        TPF_EOS_SAT_GLIDE* g = m->mixture_data->glide;
        helmholtz_mix_create_isoT_sat_data(c.id, g);
        helmholtz_mix_create_isoP_sat_data(c.id, g);
        g->t_crit = c.T;
        g->p_crit = c.p;
        g->rho_crit = m->molar_mass_g * c.D;
    }
    return 0;
}

}  // extern "C"

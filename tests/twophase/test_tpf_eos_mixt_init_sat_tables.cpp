// Compiled-in R410A saturation tables: their derivation from the computed
// R410A curve and their loading into a glide lookup.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "tests/twophase/tpf_mix_media.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_mixt_init_sat.h"
#include "twophase/tpf_eos_mixt_init_sat_tables.h"

namespace tpftest {
namespace {

// The chosen steps below the given first rows.
std::vector<double> PressureSteps() {
    std::vector<double> p{5000.0};
    for (int i = 0; i < 54; ++i) p.push_back(std::round(7000.0 * std::pow(4.5e6 / 7000.0, i / 53.0)));
    for (double v : {4.6e6, 4.7e6, 4.8e6, 4.85e6, 4.88e6, 4.89e6, 4.895e6, 4.899e6, 4.9005e6, 4.9011e6}) p.push_back(v);
    return p;
}
std::vector<double> TemperatureSteps() {
    std::vector<double> T{150.0};
    for (int i = 0; i < 63; ++i) T.push_back(153.0 + 3.0 * i);
    for (double v : {341.0, 342.5, 343.5, 344.0, 344.3, 344.4, 344.45}) T.push_back(v);
    return T;
}

using MixtSatTables = TpfTest;

// Regenerates the derived rows (printed for tools/twophase/mix_r410a_tables.py
// when ZEL_MIX_TABLE_DUMP is set) and compares them with the compiled-in ones.
TEST_F(MixtSatTables, R410aTablesFollowTheComputedCurve) {
    const double a = 0.5 / 52.024, b = 0.5 / 120.022;
    int status = -1;
    TPF_MEDIA* m = MakeMixture({kR32, kR125}, {a / (a + b), b / (a + b)}, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(tpf_mixt_create_saturation_curves(m), 0);
    const TPF_EOS_SAT_GLIDE* g = m->mixture_data->glide;
    const bool dump = std::getenv("ZEL_MIX_TABLE_DUMP") != nullptr;
    const std::vector<double> P = PressureSteps(), T = TemperatureSteps();
    ASSERT_EQ(P.size(), std::size_t(TPF_MIX_TABLE_R410A_P_ROWS));
    ASSERT_EQ(T.size(), std::size_t(TPF_MIX_TABLE_R410A_T_ROWS));
    // Given first rows.
    const double p0[5] = {5000, 176.4910871111, 176.596994164, 1485.0159607592, 0.2486653364};
    const double t0[5] = {150, 307.3912813257, 300.2264096262, 1560.407373955, 0.0174876402};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(data_R410a_mix_p[0][k], p0[k]);
        EXPECT_EQ(data_R410a_mix_t[0][k], t0[k]);
    }
    auto check = [&](const char* key, const double (*table)[5], int i, const double* row) {
        if (dump) {
            std::printf("ROW %s", key);
            for (int k = 0; k < 5; ++k) {  // shortest text that reads back as the same double
                char text[32];
                *std::to_chars(text, text + sizeof(text) - 1, row[k]).ptr = '\0';
                std::printf(" %s", text);
            }
            std::printf("\n");
        }
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(table[i][k], row[k], 1e-9 * std::fabs(row[k])) << key << i << k;
    };
    for (int i = 0; i < TPF_MIX_TABLE_R410A_P_ROWS; ++i) {
        const double p = P[std::size_t(i)];
        double row[5] = {p, tpf_eos_sat_glide_get_tLiqK_from_p(g, p), tpf_eos_sat_glide_get_tVapK_from_p(g, p),
                         tpf_eos_sat_glide_get_rhoLiq_from_p(g, p), tpf_eos_sat_glide_get_rhoVap_from_p(g, p)};
        if (i == 0) std::copy(p0, p0 + 5, row);
        check("p", data_R410a_mix_p, i, row);
    }
    for (int i = 0; i < TPF_MIX_TABLE_R410A_T_ROWS; ++i) {
        const double t = T[std::size_t(i)];
        double row[5] = {t, tpf_eos_sat_glide_get_pLiqA_from_t(g, t), tpf_eos_sat_glide_get_pVapA_from_t(g, t),
                         tpf_eos_sat_glide_get_rhoLiq_from_t(g, t), tpf_eos_sat_glide_get_rhoVap_from_t(g, t)};
        if (i == 0) std::copy(t0, t0 + 5, row);
        check("t", data_R410a_mix_t, i, row);
    }
    FreeMixture(m);
}

TEST_F(MixtSatTables, TabulatedR410aLookup) {
    TPF_EOS_SAT_GLIDE* g = tpf_create_TPF_EOS_SAT_GLIDE_instance();
    ASSERT_EQ(helmholtz_mix_create_isoP_sat_data(25, g), 0);
    ASSERT_EQ(helmholtz_mix_create_isoT_sat_data(25, g), 0);
    EXPECT_EQ(data_R410a_mix_p[TPF_MIX_TABLE_R410A_P_ROWS - 1][0], 4901100.0);
    EXPECT_EQ(g->p_branch_p, 4901249.29918);
    EXPECT_EQ(g->p_branch_t, 344.493621645);
    EXPECT_EQ(g->t_branch_t, 344.493672442);
    EXPECT_EQ(g->t_branch_p, 4901243.9203);
    // The tables pass through their rows and end at the appended top point.
    EXPECT_NEAR(tpf_eos_sat_glide_get_tLiqK_from_p(g, 5000.0), 176.4910871111, 1e-9);
    EXPECT_NEAR(tpf_eos_sat_glide_get_pVapA_from_t(g, 150.0), 300.2264096262, 1e-9);
    EXPECT_NEAR(tpf_eos_sat_glide_get_tVapK_from_p(g, 4901249.29918), 344.493621645, 1e-9);
    // Equal densities at the top: a flat two-phase line at the upper pressure.
    EXPECT_NEAR(tpf_eos_sat_glide_get_aPv_from_t(g, 344.493672442), 0.0, 1e-9);
    EXPECT_NEAR(tpf_eos_sat_glide_get_bPv_from_t(g, 344.493672442), 4901243.9203, 1e-6);
    tpf_reset_TPF_EOS_SAT_GLIDE_instance(g);
    std::free(g);
    // A blend whose tables are not present leaves the lookup alone.
    TPF_EOS_SAT_GLIDE* none = tpf_create_TPF_EOS_SAT_GLIDE_instance();
    EXPECT_EQ(helmholtz_mix_create_isoP_sat_data(24, none), 1);
    EXPECT_EQ(helmholtz_mix_create_isoT_sat_data(24, none), 1);
    EXPECT_EQ(none->t_liq_from_p, -1);
    tpf_reset_TPF_EOS_SAT_GLIDE_instance(none);
    std::free(none);
}

// The old tabulated path: blend 25 gets its tables and its fixed critical
// point; a user mixture (1521) keeps an empty lookup.
TEST_F(MixtSatTables, OldTabulatedCurveCreation) {
    const double a = 0.5 / 52.024, b = 0.5 / 120.022;
    int status = -1;
    TPF_MEDIA* m = MakeMixture({kR32, kR125}, {a / (a + b), b / (a + b)}, &status);
    ASSERT_EQ(status, 0);
    const TPF_EOS_SAT_GLIDE* g = m->mixture_data->glide;
    EXPECT_EQ(tpf_mix_load_tabulated_sat_curves(m), 0);
    EXPECT_EQ(g->p_liq_from_t, -1);
    m->medium_id = 25;
    EXPECT_EQ(tpf_mix_load_tabulated_sat_curves(m), 0);
    EXPECT_EQ(g->t_crit, 344.49);
    EXPECT_EQ(g->p_crit, 4901200.0);
    EXPECT_DOUBLE_EQ(g->rho_crit, m->molar_mass_g * 6.325237719);
    EXPECT_EQ(g->p_branch_p, 4901249.29918);
    EXPECT_NEAR(tpf_eos_sat_glide_get_pLiqA_from_t(g, 150.0), 307.3912813257, 1e-9);
    FreeMixture(m);
}

}  // namespace
}  // namespace tpftest

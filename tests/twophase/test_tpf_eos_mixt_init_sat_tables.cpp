// Compiled-in blend saturation tables: their derivation from the computed
// mixture curves and their loading into a glide lookup.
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

// The chosen steps of each blend's tables.
std::vector<double> R410aPressureSteps() {
    std::vector<double> p{5000.0};
    for (int i = 0; i < 54; ++i) p.push_back(std::round(7000.0 * std::pow(4.5e6 / 7000.0, i / 53.0)));
    for (double v : {4.6e6, 4.7e6, 4.8e6, 4.85e6, 4.88e6, 4.89e6, 4.895e6, 4.899e6, 4.9005e6, 4.9011e6}) p.push_back(v);
    return p;
}
std::vector<double> R410aTemperatureSteps() {
    std::vector<double> T{150.0};
    for (int i = 0; i < 63; ++i) T.push_back(153.0 + 3.0 * i);
    for (double v : {341.0, 342.5, 343.5, 344.0, 344.3, 344.4, 344.45}) T.push_back(v);
    return T;
}
std::vector<double> R407cPressureSteps() {
    std::vector<double> p{10000.0001714};
    for (int i = 0; i < 490; ++i) p.push_back(std::round(10500.0 * std::pow(4.5e6 / 10500.0, i / 489.0)));
    for (double v : {4.55e6, 4.58e6, 4.6e6, 4.62e6, 4.63e6, 4.635e6, 4.638e6, 4.639e6, 4.6395e6, 4.6398e6})
        p.push_back(v);
    return p;
}
std::vector<double> R407cTemperatureSteps() {
    std::vector<double> T{160.0};
    for (int i = 0; i < 75; ++i) T.push_back(163.0 + 2.5 * i);
    for (double v : {351.0, 354.0, 356.0, 357.5, 358.5, 359.0, 359.2, 359.3}) T.push_back(v);
    return T;
}

// Mole fractions of mass fractions w and molar masses M (g/mol).
std::vector<double> MoleFractions(const std::vector<double>& w, const std::vector<double>& M) {
    std::vector<double> x(w.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) sum += x[i] = w[i] / M[i];
    for (double& v : x) v /= sum;
    return x;
}

using MixtSatTables = TpfTest;

// Regenerates each blend's derived rows (printed for
// tools/twophase/mix_blend_tables.py when ZEL_MIX_TABLE_DUMP is set) and
// compares them with the compiled-in ones.  R410A's first rows are given.
TEST_F(MixtSatTables, BlendTablesFollowTheComputedCurve) {
    const double p0[5] = {5000, 176.4910871111, 176.596994164, 1485.0159607592, 0.2486653364};
    const double t0[5] = {150, 307.3912813257, 300.2264096262, 1560.407373955, 0.0174876402};
    struct Blend {
        const char* name;
        std::vector<PureFluid> fluids;
        std::vector<double> x, P, T;
        const double (*p)[5];
        int pRows;
        const double (*t)[5];
        int tRows;
        const double *pGiven, *tGiven;  // given first rows, or null
    } blends[] = {
        {"R410A", {kR32, kR125}, MoleFractions({0.5, 0.5}, {52.024, 120.022}), R410aPressureSteps(),
         R410aTemperatureSteps(), data_R410a_mix_p, TPF_MIX_TABLE_R410A_P_ROWS, data_R410a_mix_t,
         TPF_MIX_TABLE_R410A_T_ROWS, p0, t0},
        {"R407C", {kR32, kR125, kR134A}, MoleFractions({0.23, 0.25, 0.52}, {52.024, 120.0214, 102.032}),
         R407cPressureSteps(), R407cTemperatureSteps(), data_R407c_mix_p, TPF_MIX_TABLE_R407C_P_ROWS,
         data_R407c_mix_t, TPF_MIX_TABLE_R407C_T_ROWS, nullptr, nullptr},
    };
    const bool dump = std::getenv("ZEL_MIX_TABLE_DUMP") != nullptr;
    for (const Blend& b : blends) {
        SCOPED_TRACE(b.name);
        int status = -1;
        TPF_MEDIA* m = MakeMixture(b.fluids, b.x, &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(tpf_mixt_create_saturation_curves(m), 0);
        const TPF_EOS_SAT_GLIDE* g = m->mixture_data->glide;
        ASSERT_EQ(b.P.size(), std::size_t(b.pRows));
        ASSERT_EQ(b.T.size(), std::size_t(b.tRows));
        for (int k = 0; k < 5 && b.pGiven; ++k) {
            EXPECT_EQ(b.p[0][k], b.pGiven[k]);
            EXPECT_EQ(b.t[0][k], b.tGiven[k]);
        }
        auto check = [&](const char* key, const double (*table)[5], int i, const double* row) {
            if (dump) {
                std::printf("ROW %s %s", b.name, key);
                for (int k = 0; k < 5; ++k) {  // shortest text that reads back as the same double
                    char text[32];
                    *std::to_chars(text, text + sizeof(text) - 1, row[k]).ptr = '\0';
                    std::printf(" %s", text);
                }
                std::printf("\n");
            }
            // The curve is a chain of Newton solves that stop on a step
            // tolerance, so a libm whose exp/log/pow differ in the last bit
            // (the 32-bit MinGW one against glibc) moves each point within
            // that tolerance.  Where the phases are well apart the solves
            // converge fast and the points move by at most 3e-10 (relative;
            // measured by moving every exp/log/pow result by one unit in the
            // last place, in 24 random patterns): 1e-9 holds.  Near the top
            // (densities of the phases within 10% of each other) the
            // equilibrium turns singular and density goes with the square
            // root of the distance to the top, so the same moves reach 8.5e-8
            // (1.1e-7 with two units): 1e-6 there.  That is the last few rows
            // of each table.
            const double gap = std::fabs(table[i][3] - table[i][4]) / (table[i][3] + table[i][4]);
            const double tol = gap < 0.1 ? 1e-6 : 1e-9;
            for (int k = 0; k < 5; ++k)
                EXPECT_NEAR(table[i][k], row[k], tol * std::fabs(row[k])) << key << i << k;
        };
        for (int i = 0; i < b.pRows; ++i) {
            const double p = b.P[std::size_t(i)];
            double row[5] = {p, tpf_eos_sat_glide_get_tLiqK_from_p(g, p), tpf_eos_sat_glide_get_tVapK_from_p(g, p),
                             tpf_eos_sat_glide_get_rhoLiq_from_p(g, p), tpf_eos_sat_glide_get_rhoVap_from_p(g, p)};
            if (i == 0 && b.pGiven) std::copy(b.pGiven, b.pGiven + 5, row);
            check("p", b.p, i, row);
        }
        for (int i = 0; i < b.tRows; ++i) {
            const double t = b.T[std::size_t(i)];
            double row[5] = {t, tpf_eos_sat_glide_get_pLiqA_from_t(g, t), tpf_eos_sat_glide_get_pVapA_from_t(g, t),
                             tpf_eos_sat_glide_get_rhoLiq_from_t(g, t), tpf_eos_sat_glide_get_rhoVap_from_t(g, t)};
            if (i == 0 && b.tGiven) std::copy(b.tGiven, b.tGiven + 5, row);
            check("t", b.t, i, row);
        }
        FreeMixture(m);
    }
}

// The given top points of each blend go into the lookup and end its splines.
TEST_F(MixtSatTables, TabulatedBlendLookups) {
    struct Blend {
        int id;
        const double (*pTable)[5];
        int pRows;
        double lastP;                 // last pressure row (Pa)
        double pTop[3], tTop[3];      // given p- and T-branch upper T, p, density
        double firstP[2], firstT[2];  // R410A's given first rows: bubble and dew values
    } blends[] = {
        {25, data_R410a_mix_p, TPF_MIX_TABLE_R410A_P_ROWS, 4901100.0,
         {344.493621645, 4901249.29918, 463.807121114}, {344.493672442, 4901243.9203, 463.079744525},
         {5000.0, 176.4910871111}, {150.0, 300.2264096262}},
        {24, data_R407c_mix_p, TPF_MIX_TABLE_R407C_P_ROWS, 4639800.0,
         {359.236218648, 4640141.66203, 498.264873181}, {359.343894664, 4630973.817777, 452.098946374},
         {0.0, 0.0}, {0.0, 0.0}},
    };
    for (const Blend& b : blends) {
        SCOPED_TRACE(b.id);
        TPF_EOS_SAT_GLIDE* g = tpf_create_TPF_EOS_SAT_GLIDE_instance();
        ASSERT_EQ(helmholtz_mix_create_isoP_sat_data(b.id, g), 0);
        ASSERT_EQ(helmholtz_mix_create_isoT_sat_data(b.id, g), 0);
        EXPECT_EQ(b.pTable[b.pRows - 1][0], b.lastP);
        EXPECT_EQ(g->p_branch_t, b.pTop[0]);
        EXPECT_EQ(g->p_branch_p, b.pTop[1]);
        EXPECT_EQ(g->p_branch_rho, b.pTop[2]);
        EXPECT_EQ(g->t_branch_t, b.tTop[0]);
        EXPECT_EQ(g->t_branch_p, b.tTop[1]);
        EXPECT_EQ(g->t_branch_rho, b.tTop[2]);
        // The tables pass through their rows and end at the appended top point.
        if (b.firstP[0] > 0.0) {
            EXPECT_NEAR(tpf_eos_sat_glide_get_tLiqK_from_p(g, b.firstP[0]), b.firstP[1], 1e-9);
            EXPECT_NEAR(tpf_eos_sat_glide_get_pVapA_from_t(g, b.firstT[0]), b.firstT[1], 1e-9);
        }
        EXPECT_NEAR(tpf_eos_sat_glide_get_tVapK_from_p(g, b.pTop[1]), b.pTop[0], 1e-9);
        EXPECT_NEAR(tpf_eos_sat_glide_get_rhoLiq_from_p(g, b.pTop[1]), b.pTop[2], 1e-9);
        // Equal densities at the top: a flat two-phase line at the upper pressure.
        EXPECT_NEAR(tpf_eos_sat_glide_get_aPv_from_t(g, b.tTop[0]), 0.0, 1e-9);
        EXPECT_NEAR(tpf_eos_sat_glide_get_bPv_from_t(g, b.tTop[0]), b.tTop[1], 1e-6);
        tpf_reset_TPF_EOS_SAT_GLIDE_instance(g);
        std::free(g);
    }
    // A blend whose tables are not present leaves the lookup alone.
    TPF_EOS_SAT_GLIDE* none = tpf_create_TPF_EOS_SAT_GLIDE_instance();
    EXPECT_EQ(helmholtz_mix_create_isoP_sat_data(476, none), 1);
    EXPECT_EQ(helmholtz_mix_create_isoT_sat_data(476, none), 1);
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

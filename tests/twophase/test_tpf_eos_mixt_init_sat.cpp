// Mixture spinodal, density solver, phase-envelope marching and curve
// assembly on R32/R125 media.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "tests/twophase/tpf_mix_media.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_mixt_init_sat.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_sigma.h"
#include "twophase/tpf_utils.h"
#include "tables/ndspline_api.h"

namespace tpftest {
namespace {

// R410A: equal masses of R32 (52.024 g/mol) and R125 (120.022 g/mol).
double R410aX32() {
    const double a = 0.5 / 52.024, b = 0.5 / 120.022;
    return a / (a + b);
}

class MixtSatTest : public TpfTest {
protected:
    TPF_MEDIA* Make(double x32) {
        int status = -1;
        TPF_MEDIA* m = MakeMixture({kR32, kR125}, {x32, 1.0 - x32}, &status);
        EXPECT_EQ(status, 0);
        made_.push_back(m);
        return m;
    }
    DATA_SPINO* Spino(TPF_MEDIA* m) {
        DATA_SPINO* s = create_DATA_SPINO_instance(m, 3000);
        spinos_.push_back(s);
        return s;
    }
    SAT_INIT_DATA* Raw(TPF_MEDIA* m, int capacity = 1500) {
        SAT_INIT_DATA* t = SAT_INIT_DATA_create_instance(m, capacity);
        raws_.push_back(t);
        return t;
    }
    // Appends a row with an incipient composition (0.4, 0.6).
    static void Row(TPF_MEDIA* m, SAT_INIT_DATA* t, double D, double T, double p) {
        const double y[2] = {0.4, 0.6};
        ASSERT_EQ(SAT_INIT_DATA_saveSolution(m, y, TPF_PHASE_VAPOR, p, T, D, 2.0 * D, TPF_PHASE_LIQUID, t->count, t),
                  0);
    }
    void TearDown() override {
        for (SAT_INIT_DATA* t : raws_) {
            SAT_INIT_DATA_reset_instance(t);
            std::free(t);
        }
        for (DATA_SPINO* s : spinos_) {
            reset_DATA_SPINO_instance(s);
            std::free(s);
        }
        for (TPF_MEDIA* m : made_) FreeMixture(m);
        TpfTest::TearDown();
    }
    std::vector<TPF_MEDIA*> made_;
    std::vector<DATA_SPINO*> spinos_;
    std::vector<SAT_INIT_DATA*> raws_;
};

// The given self-test rows of the spinodal assessments at 293 K.  The given
// spinodal densities belong to equal mass fractions (R410A); equal mole
// fractions put the extrema at 1.732 and 11.607 mol/dm3.
TEST_F(MixtSatTest, SpinodalAssessmentsOfGivenCandidates) {
    TPF_MEDIA* m = Make(R410aX32());
    const double* z = m->mole_fractions;
    EXPECT_EQ(assess_vapor_spinodal(m, z, 293.0, 3.5), TPF_ASSESS_REJECTED);              // not an extremum
    EXPECT_EQ(assess_vapor_spinodal(m, z, 293.0, 5.4985808991422), TPF_ASSESS_REJECTED);  // not the first
    EXPECT_EQ(assess_liquid_spinodal(m, z, 293.0, 6.5), TPF_ASSESS_REJECTED);
    EXPECT_EQ(assess_liquid_spinodal(m, z, 293.0, 8.924477471032), TPF_ASSESS_REJECTED);  // not the last
    double dv = 0.001, dl = 15.0;
    ASSERT_EQ(find_abscissa_of_derivative_zero(m, z, &dv, 293.0), 0);
    ASSERT_EQ(find_abscissa_of_derivative_zero(m, z, &dl, 293.0), 0);
    EXPECT_EQ(assess_vapor_spinodal(m, z, 293.0, dv), TPF_ASSESS_ACCEPTED);
    EXPECT_EQ(assess_liquid_spinodal(m, z, 293.0, dl), TPF_ASSESS_ACCEPTED);
    EXPECT_NEAR(dv / 1.78179913224343, 1.0, 1e-3);
    EXPECT_NEAR(dl / 13.2663249410493, 1.0, 1e-3);
}

TEST_F(MixtSatTest, SpinodalTableRisesAndEndsAtTheMaximum) {
    TPF_MEDIA* m = Make(R410aX32());
    const double* z = m->mole_fractions;
    DATA_SPINO* s = Spino(m);
    ASSERT_EQ(create_spinodal(m, z, s), 0);
    for (int i = 1; i < s->count; ++i) ASSERT_GT(s->t_spino[i], s->t_spino[i - 1]) << i;
    double Tm = 0.0, Dm = 0.0, Tc = 0.0, Dc = 0.0;
    ASSERT_EQ(find_abscissa_of_max_spinodal(m, z, &Tm, &Dm), 0);
    const int l = s->count - 1;
    EXPECT_EQ(s->t_spino[l], Tm);
    EXPECT_EQ(s->d_liq[l], Dm);
    EXPECT_EQ(s->d_vap[l], Dm);
    EXPECT_EQ(s->t_top, Tm);
    // The two sweeps leave T0 = 0.7 Tc by 2 K steps on either side.
    mix_crit_point_(m, z, &Tc, &Dc);
    const double T0 = 0.7 * Tc;
    int k = 0;
    while (k < s->count && s->t_spino[k] < T0 - 1e-9) ++k;
    ASSERT_LT(k + 1, s->count);
    EXPECT_NEAR(s->t_spino[k], T0, 1e-9);
    EXPECT_NEAR(s->t_spino[k - 1], T0 - 2.0, 1e-9);
    EXPECT_NEAR(s->t_spino[k + 1], T0 + 2.0, 1e-9);
    // Tabulated points are extrema of their isotherms.
    for (int i : {k - 20, k, l - 1})
        EXPECT_NEAR(mix_dp_dDmolL_(m, z, s->d_vap[i], s->t_spino[i]), 0.0, 1e-5) << i;
}

// Mended: the sweeps wrote their points (up to 2001) without looking at the
// table's size.  A table too small for them is refused and nothing is
// written past its end (the sanitizer build checks the writes).
TEST_F(MixtSatTest, SpinodalTableTooSmallIsRefused) {
    TPF_MEDIA* m = Make(R410aX32());
    DATA_SPINO* small = create_DATA_SPINO_instance(m, 10);
    EXPECT_EQ(create_spinodal(m, m->mole_fractions, small), 1);
    reset_DATA_SPINO_instance(small);
    std::free(small);
}

TEST_F(MixtSatTest, SpinodalQueries) {
    TPF_MEDIA* m = Make(R410aX32());
    const double* z = m->mole_fractions;
    DATA_SPINO* s = Spino(m);
    ASSERT_EQ(create_spinodal(m, z, s), 0);
    double tab = 0.0, D = 0.0, p = 0.0;
    int flag = -1;
    ASSERT_EQ(tpf_eos_sat_glide_D_spino_vap_from_t(s, 280.0, &tab, &flag), 0);
    // Within 1e-6 per fraction: the table.
    const double near[2] = {z[0] + 0.9e-6, z[1] - 0.9e-6};
    ASSERT_EQ(get_spinodal_point_value_from_t(m, s, TPF_PHASE_VAPOR, near, 280.0, &D, &p, &flag), 0);
    EXPECT_EQ(D, tab);
    EXPECT_EQ(s->d_vap_last, 0.0);
    // Beyond: solved for that composition, and remembered.
    const double far[2] = {z[0] + 2e-6, z[1] - 2e-6};
    ASSERT_EQ(get_spinodal_point_value_from_t(m, s, TPF_PHASE_VAPOR, far, 280.0, &D, &p, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(s->d_vap_last, D);
    EXPECT_NEAR(mix_dp_dDmolL_(m, far, D, 280.0), 0.0, 1e-6);
    EXPECT_NEAR(p, 1000.0 * mix_p_(m, far, D, 280.0), 1e-9 * p);
    // Above the top: clamped, flagged, the meeting density.
    ASSERT_EQ(tpf_eos_sat_glide_D_spino_liq_from_t(s, s->t_top + 5.0, &D, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_NEAR(D, s->d_liq[s->count - 1], 1e-9);
    // A table without splines answers nothing (the output stays as it was).
    DATA_SPINO* blank = Spino(m);
    D = 42.0;
    EXPECT_EQ(tpf_eos_sat_glide_D_spino_vap_from_t(blank, 280.0, &D, &flag), 1);
    EXPECT_EQ(D, 42.0);
}

TEST_F(MixtSatTest, DensityFromPressureOnBothBranches) {
    TPF_MEDIA* m = Make(R410aX32());
    const double* z = m->mole_fractions;
    DATA_SPINO* s = Spino(m);
    ASSERT_EQ(create_spinodal(m, z, s), 0);
    const double T = 280.0;
    double Dv = 0.0, Dl = 0.0;
    int flag = 0;
    ASSERT_EQ(tpf_eos_sat_glide_D_spino_vap_from_t(s, T, &Dv, &flag), 0);
    ASSERT_EQ(tpf_eos_sat_glide_D_spino_liq_from_t(s, T, &Dl, &flag), 0);
    struct Case {
        int kind;
        double p, start;
    } cases[] = {
        {TPF_PHASE_VAPOR, 2e5, 0.05},    // caller's start used
        {TPF_PHASE_VAPOR, 2e5, 10.0},    // start on the liquid side: ideal-gas estimate
        {TPF_PHASE_VAPOR, 2e5, 1e-13},   // start below 1e-12
        {TPF_PHASE_LIQUID, 3e6, 12.0},   // caller's start
        {TPF_PHASE_LIQUID, 3e6, 0.5},    // wrong side: Rackett estimate
    };
    for (const Case& c : cases) {
        double D = c.start;
        ASSERT_EQ(mix_pt_to_D(m, s, c.kind, z, c.p, T, &D), 0) << c.start;
        EXPECT_NEAR(1000.0 * mix_p_(m, z, D, T), c.p, 1e-6 * c.p) << c.start;
        if (c.kind == TPF_PHASE_VAPOR) {
            EXPECT_LE(D, Dv);
        } else {
            EXPECT_GE(D, Dl);
        }
    }
    // Vapour asked above its spinodal pressure, below the spinodal maximum.
    const double pv = 1000.0 * mix_p_(m, z, Dv, T);
    double D = 0.1;
    EXPECT_EQ(mix_pt_to_D(m, s, TPF_PHASE_VAPOR, z, 1.2 * pv, T, &D), 1);
    // Above the maximum a liquid request below the meeting pressure is solved
    // on the vapour side.
    const double Tup = s->t_top + 3.0;
    D = 1.0;
    ASSERT_EQ(mix_pt_to_D(m, s, TPF_PHASE_LIQUID, z, 1e6, Tup, &D), 0);
    EXPECT_NEAR(1000.0 * mix_p_(m, z, D, Tup), 1e6, 1e-3);
    EXPECT_LT(D, s->d_liq[s->count - 1]);
    EXPECT_EQ(mix_pt_to_D(m, s, 7, z, 1e6, T, &D), 1);
}

TEST_F(MixtSatTest, PhaseIdentification) {
    TPF_MEDIA* m = Make(R410aX32());
    const double* z = m->mole_fractions;
    const double rc = m->rho_crit;
    struct Case {
        double T, D;
        int kind;
    } cases[] = {
        {500.0, 2.01 * rc, TPF_PHASE_LIQUID},   // density alone
        {150.0, 0.49 * rc, TPF_PHASE_VAPOR},    // density alone
        {250.0, 1.9 * rc, TPF_PHASE_LIQUID},    // compressed liquid (Pi > 1)
        {500.0, 0.6 * rc, TPF_PHASE_VAPOR},     // hot gas (Pi < 1)
    };
    for (const Case& c : cases) {
        int kind = 0;
        sat_calc_utils_get_phase_state_from_TD(m, z, &kind, c.T, c.D);
        EXPECT_EQ(kind, c.kind) << c.T << " " << c.D;
    }
}

// Mended: the dew-point Newton used the transpose of the composition
// derivatives (element [i][j] is d ln(x_j phi_j)/d x_i): its step test
// stopped short of equal fugacities (1e-8 in ln f), and it took one iteration
// more from each start below (6 and 5; now 5 and 4, the far start being the
// incipient liquid taken equal to the vapour, 10 K off).  The converged point
// is a dew point: equal fugacities of both constituents.
TEST_F(MixtSatTest, DewPointNewtonConvergesQuadratically) {
    const double x32 = 0.3;
    TPF_MEDIA* m = Make(x32);
    DATA_SPINO* s = Spino(m);
    ASSERT_EQ(create_spinodal(m, m->mole_fractions, s), 0);
    const double p = 1000.0;  // kPa
    double T = 280.0, x[2] = {0.45, 0.55}, DV = -1.0, DL = -1.0;
    int its = 0;
    ASSERT_EQ(sat_calc_dew_point_newton(m, s, p, &T, x, &DV, &DL, &its), 0);
    const double Tdew = T, xdew = x[0];
    // Equal fugacities at the converged point.
    double lv[2], ll[2];
    mix_xlnphi_(m, m->mole_fractions, DV, T, lv);
    mix_xlnphi_(m, x, DL, T, ll);
    EXPECT_NEAR(lv[0], ll[0], 1e-8);
    EXPECT_NEAR(lv[1], ll[1], 1e-8);

    struct Start {
        double dT, dx;
        int most;
    } starts[] = {{3.0, 0.05, 5}, {10.0, x32 - xdew, 4}};
    for (const Start& st : starts) {
        SCOPED_TRACE(st.dT);
        T = Tdew + st.dT;
        x[0] = xdew + st.dx;
        x[1] = 1.0 - x[0];
        DV = DL = -1.0;
        ASSERT_EQ(sat_calc_dew_point_newton(m, s, p, &T, x, &DV, &DL, &its), 0);
        EXPECT_LE(its, st.most);
        EXPECT_NEAR(T, Tdew, 1e-7);
        EXPECT_NEAR(x[0], xdew, 1e-8);
    }
}

// The pressure-specified dew point: the pressure is raised before the first
// attempt (x10 below 10 kPa, x2 above), and the stored row is a true dew
// point (equal fugacities, the vapour at the pressure).
TEST_F(MixtSatTest, DewPointFromPressure) {
    TPF_MEDIA* m = Make(R410aX32());
    const double* z = m->mole_fractions;
    DATA_SPINO* s = Spino(m);
    ASSERT_EQ(create_spinodal(m, z, s), 0);
    const double cases[][2] = {{1e-4, 1e-3}, {1e-3, 1e-2}, {1.0, 10.0}, {10.0, 20.0}, {20.0, 40.0}};
    for (const auto& c : cases) {
        SAT_INIT_DATA* t = Raw(m);
        ASSERT_EQ(sat_calc_from_pressure_find_and_save_next_point(m, s, 0, c[0], t), 0) << c[0];
        ASSERT_EQ(t->count, 1);
        const double p = t->p_sat[0], T = t->t_sat[0], DV = t->d_parent[0], DL = t->d_incipient[0];
        EXPECT_DOUBLE_EQ(p, c[1]);
        const double x[2] = {t->x_incipient[0][0], t->x_incipient[1][0]};
        double fv[2], fl[2];
        mix_xlnphi_(m, z, DV, T, fv);
        mix_xlnphi_(m, x, DL, T, fl);
        // Fugacities ln(x_i phi_i p) of the two stored states (the liquid's
        // pressure reacts strongly to the last sub-1e-6 step, its fugacity not).
        const double pv = mix_p_(m, z, DV, T), pl = mix_p_(m, x, DL, T);
        for (int i = 0; i < 2; ++i) EXPECT_NEAR(fv[i] + std::log(pv), fl[i] + std::log(pl), 1e-5) << c[0];
        EXPECT_NEAR(pv, p, 1e-6 * p);
        EXPECT_EQ(t->kind_parent[0], TPF_PHASE_VAPOR);
        EXPECT_EQ(t->kind_incipient[0], TPF_PHASE_LIQUID);
        EXPECT_LT(x[0], z[0]);  // the liquid holds less of the more volatile R32
    }
}

TEST(MixtSatMarching, DensitySteps) {
    EXPECT_DOUBLE_EQ(sat_raw_data_next_marching_density(0.01, 1), 0.1);  // multiplicative
    EXPECT_DOUBLE_EQ(sat_raw_data_next_marching_density(0.01, 2), 0.2);
    EXPECT_DOUBLE_EQ(sat_raw_data_next_marching_density(0.0100001, 1), 0.1);  // additive, rounded
    EXPECT_DOUBLE_EQ(sat_raw_data_next_marching_density(0.0100001, 2), 0.2);
    EXPECT_DOUBLE_EQ(sat_raw_data_next_marching_density(0.0005, 3), 0.015);
    EXPECT_DOUBLE_EQ(sat_raw_data_next_marching_density(1.234, 1), 1.3);
    EXPECT_DOUBLE_EQ(sat_raw_data_next_marching_density(1.234, 2), 1.4);
}

TEST_F(MixtSatTest, RawTableCapacityAndOrder) {
    TPF_MEDIA* m = Make(R410aX32());
    SAT_INIT_DATA* t = Raw(m, 3);
    Row(m, t, 1.0, 200.0, 10.0);
    Row(m, t, 3.0, 220.0, 30.0);
    const double y[2] = {0.4, 0.6};
    ASSERT_EQ(SAT_INIT_DATA_saveSolution(m, y, TPF_PHASE_VAPOR, 20.0, 210.0, 2.0, 4.0, TPF_PHASE_LIQUID, 1, t), 0);
    EXPECT_EQ(t->d_parent[1], 2.0);
    EXPECT_EQ(t->d_parent[2], 3.0);
    EXPECT_EQ(SAT_INIT_DATA_saveSolution(m, y, TPF_PHASE_VAPOR, 1.0, 1.0, 9.0, 1.0, TPF_PHASE_LIQUID, 3, t), 1);
    EXPECT_EQ(t->count, 3);
    SAT_INIT_DATA_flipTables(t);
    EXPECT_EQ(t->d_parent[0], 3.0);
    EXPECT_EQ(t->t_sat[2], 200.0);
    SAT_INIT_DATA* big = Raw(m);
    EXPECT_EQ(SAT_INIT_DATA_saveSolution(m, y, TPF_PHASE_VAPOR, 1.0, 1.0, 9.0, 1.0, TPF_PHASE_LIQUID, 1500, big), 1);
}

TEST_F(MixtSatTest, LowDensityExtension) {
    TPF_MEDIA* m = Make(R410aX32());
    // Rows in decreasing density: T and p fall as power laws of D.
    SAT_INIT_DATA* t = Raw(m);
    Row(m, t, 3.2e-6, 150.0, 0.01);
    Row(m, t, 3.2e-7, 140.0, 0.001);
    ASSERT_EQ(sat_raw_data_extend_to_low_density(m, t), 0);
    ASSERT_EQ(t->count, 6);
    const double want[] = {1e-7, 1e-8, 1e-9, 1e-10};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(t->d_parent[2 + i], want[i]);
        EXPECT_EQ(t->kind_parent[2 + i], TPF_PHASE_VAPOR);
        // p is proportional to D through the two rows (closed form).
        EXPECT_NEAR(t->p_sat[2 + i], 0.001 * want[i] / 3.2e-7, 1e-9 * t->p_sat[2 + i]);
    }
    SAT_INIT_DATA* low = Raw(m);
    Row(m, low, 5e-10, 150.0, 0.01);
    Row(m, low, 5e-11, 140.0, 0.001);
    ASSERT_EQ(sat_raw_data_extend_to_low_density(m, low), 0);
    EXPECT_EQ(low->count, 2);
    SAT_INIT_DATA* full = Raw(m, 3);
    Row(m, full, 3.2e-6, 150.0, 0.01);
    Row(m, full, 3.2e-7, 140.0, 0.001);
    EXPECT_EQ(sat_raw_data_extend_to_low_density(m, full), 1);
}

TEST_F(MixtSatTest, CleaningPasses) {
    TPF_MEDIA* m = Make(R410aX32());
    // A pressure spike at row 15 of 30 smooth rows is removed; in 17 rows it stays.
    for (int rows : {30, 17}) {
        SAT_INIT_DATA* t = Raw(m);
        const int spike = rows == 30 ? 15 : 8;
        for (int i = 0; i < rows; ++i) Row(m, t, 0.1 * (i + 1), 200.0 + i, (i == spike ? 50.0 : 1.0) * (10.0 + i));
        sat_raw_data_remove_pressure_outliers(t);
        EXPECT_EQ(t->count, rows == 30 ? 29 : 17);
        if (rows == 30) {
            EXPECT_DOUBLE_EQ(t->d_parent[spike], 0.1 * (spike + 2));
        }
    }
    // Density order: 1, 3, 2, 2.5, 4 -> 1, 3, 2.5, 4 (one pass).
    SAT_INIT_DATA* o = Raw(m);
    for (double d : {1.0, 3.0, 2.0, 2.5, 4.0}) Row(m, o, d, 200.0, 10.0);
    sat_raw_data_keep_density_order(o);
    ASSERT_EQ(o->count, 4);
    EXPECT_EQ(o->d_parent[2], 2.5);
    // t_min: the warmer end of the warmest 5 K jump.
    struct Case {
        std::vector<double> T;
        double tmin0, want;
    } cases[] = {
        {{150.0, 151.0, 157.0, 158.0, 170.0, 171.0}, 100.0, 170.0},
        {{150.0, 151.0, 152.0}, 100.0, 150.0},  // no jump: the first row
        {{150.0, 151.0, 152.0}, 160.0, 160.0},  // never lowered
    };
    for (const Case& c : cases) {
        SAT_INIT_DATA* t = Raw(m);
        for (std::size_t i = 0; i < c.T.size(); ++i) Row(m, t, 1.0 + i, c.T[i], 10.0);
        m->t_min = c.tmin0;
        sat_raw_data_raise_minimum_temperature(m, t);
        EXPECT_EQ(m->t_min, c.want);
    }
}

TEST_F(MixtSatTest, ShortBranchFailsTheAssembly) {
    TPF_MEDIA* m = Make(R410aX32());
    // 40 rows whose temperature peaks at row 5: the vapour side keeps 6 points.
    SAT_INIT_DATA* t = Raw(m);
    for (int i = 0; i < 40; ++i) {
        const double D = 0.05 * (i + 1) * m->rho_crit;
        Row(m, t, D, 340.0 - 0.5 * (i - 5) * (i - 5), 1000.0 + 100.0 * i);
    }
    EXPECT_EQ(tpf_mixt_assemble_saturation_curves(m, t), 1);
}

// End to end on R410A against the given tabulated values.
TEST_F(MixtSatTest, R410aCurveMatchesGivenValues) {
    TPF_MEDIA* m = Make(R410aX32());
    const double tmin0 = m->t_min;
    ASSERT_EQ(tpf_mixt_create_saturation_curves(m), 0);
    const TPF_EOS_SAT_GLIDE* g = m->mixture_data->glide;
    EXPECT_NEAR(tpf_eos_sat_glide_get_tLiqK_from_p(g, 5000.0), 176.4910871111, 0.05);
    EXPECT_NEAR(tpf_eos_sat_glide_get_tVapK_from_p(g, 5000.0), 176.596994164, 0.05);
    EXPECT_NEAR(tpf_eos_sat_glide_get_rhoLiq_from_p(g, 5000.0) / 1485.0159607592, 1.0, 2e-3);
    EXPECT_NEAR(tpf_eos_sat_glide_get_rhoVap_from_p(g, 5000.0) / 0.2486653364, 1.0, 1e-2);
    EXPECT_NEAR(tpf_eos_sat_glide_get_pLiqA_from_t(g, 150.0) / 307.3912813257, 1.0, 1e-2);
    EXPECT_NEAR(tpf_eos_sat_glide_get_pVapA_from_t(g, 150.0) / 300.2264096262, 1.0, 1e-2);
    EXPECT_NEAR(g->t_branch_t, 344.493672442, 0.1);
    EXPECT_NEAR(g->t_branch_p / 4901243.9203, 1.0, 3e-3);
    EXPECT_NEAR(g->t_branch_rho / 463.079744525, 1.0, 3e-2);
    EXPECT_NEAR(g->p_branch_t, 344.493621645, 0.1);
    EXPECT_NEAR(g->p_branch_p / 4901249.29918, 1.0, 3e-3);
    EXPECT_NEAR(g->p_branch_rho / 463.807121114, 1.0, 3e-2);
    // The critical point lies on the envelope, at or below its top.
    EXPECT_LE(g->t_crit, g->t_branch_t + 1e-9);
    EXPECT_LE(g->p_crit, g->p_branch_p + 1e-6);
    EXPECT_GE(m->t_min, tmin0);
    // Bubble above dew pressure everywhere below the top, and the two-phase
    // line passes through both ends.
    for (double T : {160.0, 220.0, 280.0, 330.0}) {
        const double pl = tpf_eos_sat_glide_get_pLiqA_from_t(g, T), pv = tpf_eos_sat_glide_get_pVapA_from_t(g, T);
        EXPECT_GT(pl, pv) << T;
        const double rl = tpf_eos_sat_glide_get_rhoLiq_from_t(g, T), rv = tpf_eos_sat_glide_get_rhoVap_from_t(g, T);
        const double a = tpf_eos_sat_glide_get_aPv_from_t(g, T), b = tpf_eos_sat_glide_get_bPv_from_t(g, T);
        EXPECT_NEAR(b + a * rl, pl, 1e-3 * pl) << T;
        EXPECT_NEAR(b + a * rv, pv, 1e-3 * pv) << T;
    }
}

TEST_F(MixtSatTest, MarchingFailureFailsTheInitialisationStep) {
    TPF_MEDIA* m = Make(R410aX32());
    // A maximum pressure below the first pressure tried: no first point.
    for (int i = 0; i < 2; ++i) m->constituents[i]->p_max = 0.05;
    zeltest::ClearText();
    EXPECT_EQ(tpf_mixt_init_saturation_step(m), 2);
    EXPECT_EQ(zeltest::ErrText(),
              "\nmixture saturation curve process error: unable to determine saturation curve"
              "\ntwo-phase fluid mixture initialization error");
}

// Constituent saturation curves of the corresponding-states shape
// (rho - rho_c proportional to (1 - T/Tc)^(1/3)) and chosen surface tensions
// a (1 - T/Tc)^1.25 (rough shapes, so only the sign and the top are checked
// here): the mixture's parachor tension is never negative, vanishes at its
// top and is positive below it.
TEST_F(MixtSatTest, ParachorSurfaceTension) {
    TPF_MEDIA* m = Make(R410aX32());
    const double a[2] = {0.07, 0.05};
    double terms[2][2];
    TPF_SIGMA_DATA sig[2];
    for (int i = 0; i < 2; ++i) {
        TPF_MEDIA* c = m->constituents[i];
        const double Tc = c->t_crit, rc = c->rho_crit * c->molar_mass_g;
        terms[i][0] = a[i];
        terms[i][1] = 1.25;
        sig[i] = {Tc, 1, terms[i]};
        c->sigma_data = &sig[i];
        const int n = 60;
        std::vector<double> T(n), p(n), rl(n), rv(n);
        polynom_2nd_order_create_range(n, Tc, 120.0, T.data());
        for (int k = 0; k < n; ++k) {
            const double w = std::cbrt(1.0 - T[k] / Tc);
            p[k] = 1e3 * c->p_crit * std::exp(7.0 * (1.0 - Tc / T[k]));
            rl[k] = rc * (1.0 + 1.8 * w);
            rv[k] = rc * std::max(1.0 - 1.0 * w, 1e-6);
        }
        TPF_EOS_SAT_GLIDE* g = c->eos_helmholtz->glide;
        ASSERT_EQ(tpf_eos_sat_glide_init_temperature_driven_splines(g, n, T.data(), p.data(), p.data(), rl.data(),
                                                                    rv.data()),
                  0);
        g->t_branch_t = Tc;
    }
    ASSERT_EQ(tpf_mixt_create_saturation_curves(m), 0);
    int32_t h = m->mixture_data->sigma_spline;
    ASSERT_GE(h, 0);
    const TPF_EOS_SAT_GLIDE* g = m->mixture_data->glide;
    auto sigma = [&](double T) {
        double y = -1.0;
        EXPECT_TRUE(spleval_(&h, &T, &y));
        return y;
    };
    for (double T = 160.0; T < g->t_branch_t; T += 10.0) EXPECT_GE(sigma(T), 0.0) << T;
    EXPECT_LT(sigma(g->t_branch_t), 1e-5);
    EXPECT_GT(sigma(250.0), 1e-3);
    for (int i = 0; i < 2; ++i) m->constituents[i]->sigma_data = nullptr;
}

}  // namespace
}  // namespace tpftest

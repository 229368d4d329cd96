// The compressibility-law (Bode) liquid: values at the definition point, the
// rigid case, registration, the thermodynamic identities against central
// differences, and the evaluation of the property splines.
#include <cmath>
#include <string>

#include "liquid_fixture.h"
#include "properties/liquid_cav.h"
#include "properties/liquid_props.h"
#include "tables/ndspline_api.h"

namespace {

constexpr double kT0 = 273.15;

double Rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

class BodeLiquid : public zeltest::LiquidTest {
protected:
    // Registers a Bode liquid at (p0, t0) = (2e5 Pa, 20 degC): rhob 1050,
    // alph 2e-4, A 0.09, B of about 2e8 Pa with B2 to B4 non-zero.  cp law:
    // cp 4180 - 1.5 d + 0.01 d^2, or the speed of sound 1497 + 2.5 d - 0.04 d^2
    // (d = t - t0).
    th_fluid* Bode(int index, int bdftype, int cporcs, double alph = 2e-4, double degree = 200) {
        thCreateFluidProp(index);
        Fluid(index)->degree = degree;
        double point[6] = {2e5, 20, 0, 1e9, -50, 200};
        double bode[7] = {1050, alph, 0.09, 1.2e8, 2e5, -300, 0.5};
        double cpLaw[3] = {4180, -1.5, 0.01}, sound[3] = {1497, 2.5, -0.04};
        int visc = 1, viscdata = 1, lamdata = 1;
        EXPECT_EQ(RegisterThFluidBdProp_(&index, "bode", point, bode, cporcs == 1 ? cpLaw : sound, &cporcs,
                                         &visc, &viscdata, "", &lamdata, "", &bdftype),
                  0);
        return Fluid(index);
    }
    // A node form at (p, t) on a temporary node.
    double At(double (*form)(ThhNode*), int fi, double p, double t) {
        ThhNode node;
        tfnodepti_(&node, &p, &t, &fi);
        return form(&node);
    }
    // B(T) as the density law of bdftype takes it.
    static double B(const th_fluid* f, double tk) {
        return f->bdftype <= 1 ? f->B1 : f->B1 + tk * (f->B2 + tk * (f->B3 + tk * f->B4));
    }
};

TEST_F(BodeLiquid, DefinitionPointAndRigidLaw) {
    for (int bdftype : {1, 2}) {
        SCOPED_TRACE(bdftype);
        const int fi = 70 + bdftype;
        const th_fluid* f = Bode(fi, bdftype, 1);
        const double tk = 30 + kT0;
        // At dp = 0: rho = rhob (1 - alph T), bulk modulus B / A.
        EXPECT_DOUBLE_EQ(At(tfbdrhonode_, fi, 2e5, 30), 1050 * (1 - 2e-4 * tk));
        EXPECT_DOUBLE_EQ(At(tfbdbmnode_, fi, 2e5, 30), B(f, tk) / 0.09);
        // h = s = 0 at (p0cporcs, t0cporcs).
        EXPECT_EQ(At(tfbdhnode_, fi, 2e5, 20), 0.0);
        EXPECT_EQ(At(tfbdsnode_, fi, 2e5, 20), 0.0);
        // The reference density: the law at 101300 Pa and 0 degC.
        const double b0 = B(f, kT0);
        EXPECT_DOUBLE_EQ(f->rhoref, 1050 * (1 - 2e-4 * kT0) / (1 - 0.09 * std::log(1 + (101300 - 2e5) / b0)));
    }
    // alph 0, bdftype 1: no expansion, gamma 1, cp the polynomial.
    Bode(73, 1, 1, 0.0);
    for (double p : {1e5, 5e7}) {
        EXPECT_EQ(At(tfbddrhodtnode_, 73, p, 50), 0.0);
        EXPECT_EQ(At(tfbdd2rhodt2node_, 73, p, 50), 0.0);
        EXPECT_EQ(At(tfbdalphanode_, 73, p, 50), 0.0);
        EXPECT_EQ(At(tfbdgammanode_, 73, p, 50), 1.0);
        EXPECT_DOUBLE_EQ(At(tfbdcpnode_, 73, p, 50), 4180 - 1.5 * 30);   // cp[2] ignored
    }
    // With the speed-of-sound law h = s = 0 at the definition point too.
    Bode(74, 2, 0);
    EXPECT_EQ(At(tfbdhnode_, 74, 2e5, 20), 0.0);
    EXPECT_EQ(At(tfbdsnode_, 74, 2e5, 20), 0.0);
    EXPECT_EQ(Err(), "");
}

TEST_F(BodeLiquid, Registration) {
    // bdftype 1 ignores cp[2] and takes the law as cp.
    const th_fluid* f = Bode(75, 1, 0);
    EXPECT_EQ(f->cporcs, 1);
    EXPECT_EQ(f->cporcs0t2, 0.0);
    EXPECT_EQ(f->cporcs0t, 2.5);
    f = Bode(76, 2, 0);
    EXPECT_EQ(f->cporcs, 0);
    EXPECT_EQ(f->cporcs0t2, -0.04);
    EXPECT_EQ(f->p0eos, 2e5);
    EXPECT_EQ(f->t0cporcs, 20);
    EXPECT_EQ(f->pmax, 1e9);
    EXPECT_EQ(f->tmin, -50);
    // Degree 2 re-bases the viscosity law from (p0eos, t0eos) = (0, 0) to the
    // new point: mut + 2 mut2 dt = 0.01 + 2e-4 * 20; degree 200 keeps it.
    for (double degree : {2.0, 200.0}) {
        const int fi = degree == 2 ? 77 : 78;
        thCreateFluidProp(fi);
        th_fluid* g = Fluid(fi);
        g->degree = degree;
        g->mu0 = 1e-3;
        g->mut = 0.01;
        g->mut2 = 1e-4;
        double point[6] = {2e5, 20, 0, 1e9, -50, 200}, bode[7] = {1050, 2e-4, 0.09, 2e8, 0, 0, 0};
        double cp[3] = {4180, 0, 0};
        int cporcs = 1, visc = 1, viscdata = 1, lamdata = 1, bdftype = 1, index = fi;
        RegisterThFluidBdProp_(&index, "b", point, bode, cp, &cporcs, &visc, &viscdata, "", &lamdata, "",
                               &bdftype);
        EXPECT_DOUBLE_EQ(Fluid(fi)->mut, degree == 2 ? 0.01 + 2e-4 * 20 : 0.01);
    }
    // A viscosity law that cannot be built: 2 after the law's message; the
    // caller's no-test flag survives.
    thCreateFluidProp(79);
    double point[6] = {2e5, 20, 0, 1e9, -50, 200}, bode[7] = {1050, 2e-4, 0.09, 2e8, 0, 0, 0};
    double cp[3] = {4180, 0, 0};
    int index = 79, cporcs = 1, visc = 1, viscdata = 2, lamdata = 1, bdftype = 1;
    set_no_test(1);
    EXPECT_EQ(RegisterThFluidBdProp_(&index, "b", point, bode, cp, &cporcs, &visc, &viscdata, "T+*",
                                     &lamdata, "", &bdftype),
              2);
    EXPECT_EQ(get_no_test(), 1);
    EXPECT_NE(Err().find("Error while interpreting expression or table T+*\n"), std::string::npos);
    // A law that builds gives its handle and keeps the text.
    index = 80;
    thCreateFluidProp(80);
    viscdata = 1;
    lamdata = 2;
    EXPECT_EQ(RegisterThFluidBdProp_(&index, "b", point, bode, cp, &cporcs, &visc, &viscdata, "",
                                     &lamdata, "0.6+0.001*T", &bdftype),
              0);
    EXPECT_GE(Fluid(80)->lam_ind, 0);
    EXPECT_EQ(std::string(Fluid(80)->lam_str), "0.6+0.001*T");
}

// The identities the law's derivatives, enthalpy and entropy must obey,
// against central differences: drho/dp, drho/dT, d2rho/dT2; dh/dp =
// v - T dv/dT and ds/dp = -dv/dT; dh/dT = cp and T ds/dT = cp.  With
// bdftype 1 and B2 to B4 non-zero the density takes B = B1, and so must the
// enthalpy and the specific heat.
TEST_F(BodeLiquid, ThermodynamicIdentities) {
    struct Row {
        int bdftype, cporcs;
        double p0cporcs;   // moved away from p0eos when not 0
    };
    const Row rows[] = {{1, 1, 0}, {2, 1, 0}, {2, 1, 3e6}, {2, 0, 0}};
    int fi = 80;
    for (const Row& r : rows) {
        ++fi;
        SCOPED_TRACE(testing::Message() << "bdftype " << r.bdftype << " cporcs " << r.cporcs << " p0cporcs "
                                        << r.p0cporcs);
        th_fluid* f = Bode(fi, r.bdftype, r.cporcs);
        if (r.p0cporcs != 0) f->p0cporcs = r.p0cporcs;
        const double p0 = Fluid(fi)->p0cporcs;
        const double states[][2] = {{p0, 45}, {5e7, 10}, {2e8, 80}, {5e7, 21}};
        for (const auto& s : states) {
            const double p = s[0], t = s[1], tk = t + kT0;
            SCOPED_TRACE(testing::Message() << "p " << p << " t " << t);
            const double hp = 1e3, ht = 1e-3;
            auto dP = [&](double (*form)(ThhNode*)) {
                return (At(form, fi, p + hp, t) - At(form, fi, p - hp, t)) / (2 * hp);
            };
            auto dT = [&](double (*form)(ThhNode*)) {
                return (At(form, fi, p, t + ht) - At(form, fi, p, t - ht)) / (2 * ht);
            };
            EXPECT_LT(Rel(At(tfbddrhodpnode_, fi, p, t), dP(tfbdrhonode_)), 1e-6);
            EXPECT_LT(Rel(At(tfbddrhodtnode_, fi, p, t), dT(tfbdrhonode_)), 1e-6);
            const double d2 = dT(tfbddrhodtnode_);
            EXPECT_NEAR(At(tfbdd2rhodt2node_, fi, p, t), d2, 1e-6 * std::fabs(d2) + 1e-12);
            const double v = At(tfbdvsnode_, fi, p, t), dvdt = dT(tfbdvsnode_);
            EXPECT_LT(Rel(dP(tfbdhnode_), v - tk * dvdt), 1e-6);
            EXPECT_LT(Rel(dP(tfbdsnode_), -dvdt), 1e-6);
            const double cp = At(tfbdcpnode_, fi, p, t);
            EXPECT_GT(cp, 0);
            // Simpson's rule (speed-of-sound law) integrates cp exactly only
            // close to t0cporcs.
            if (r.cporcs == 1 || std::fabs(t - 20) < 2) {
                EXPECT_LT(Rel(dT(tfbdhnode_), cp), 1e-7);
                EXPECT_LT(Rel(tk * dT(tfbdsnode_), cp), 1e-7);
            }
            // gamma = cp / cv with cp - cv = T alpha^2 / (rho kappa_T).
            const double alpha = At(tfbdalphanode_, fi, p, t), k = At(tfbdbmnode_, fi, p, t);
            const double rho = 1 / v;
            EXPECT_LT(Rel(At(tfbdgammanode_, fi, p, t), cp / (cp - tk * alpha * alpha * k / rho)), 1e-9);
        }
        if (r.cporcs == 0) {
            // At p0cporcs the thermodynamic identity gives back the law's
            // speed of sound: 1/c^2 = drho/dp - T (drho/dT)^2 / (rho^2 cp).
            const double t = 35, tk = t + kT0, d = t - 20, c = 1497 + 2.5 * d - 0.04 * d * d;
            const double rho = At(tfbdrhonode_, fi, p0, t), cp = At(tfbdcpnode_, fi, p0, t);
            const double drdp = (At(tfbdrhonode_, fi, p0 + 1e3, t) - At(tfbdrhonode_, fi, p0 - 1e3, t)) / 2e3;
            const double drdt = (At(tfbdrhonode_, fi, p0, t + 1e-3) - At(tfbdrhonode_, fi, p0, t - 1e-3)) / 2e-3;
            EXPECT_LT(Rel(1 / std::sqrt(drdp - tk * drdt * drdt / (rho * rho * cp)), c), 1e-6);
        }
    }
    EXPECT_EQ(Err(), "");
}

TEST_F(BodeLiquid, PropertySplines) {
    thCreateFluidProp(90);
    th_fluid* f = Fluid(90);
    // gamma(p, t) = 1 + 1e-9 p + 1e-3 t and Ts(p, p0, t0) = t0 + 2e-7 (p - p0)
    // on multilinear grids (exact for these planes).
    int32_t n2 = 2, pts2[2] = {2, 2}, ends[6] = {1, 1, 1, 1, 1, 1}, disc = 0;
    double pAxis[2] = {1e5, 1e7}, tAxis[2] = {0, 100};
    double* axes2[2] = {pAxis, tAxis};
    double g[4];
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) g[i + 2 * j] = 1 + 1e-9 * pAxis[i] + 1e-3 * tAxis[j];
    f->gamma_ind = lsplinitnd_(&n2, pts2, axes2, g, ends, &disc);
    int32_t n3 = 3, pts3[3] = {2, 2, 2};
    double* axes3[3] = {pAxis, pAxis, tAxis};
    double ts[8];
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) ts[i + 2 * (j + 2 * k)] = tAxis[k] + 2e-7 * (pAxis[i] - pAxis[j]);
    f->isentropic_temp_ind = lsplinitnd_(&n3, pts3, axes3, ts, ends, &disc);
    ASSERT_GE(Fluid(90)->gamma_ind, 0);
    ASSERT_GE(Fluid(90)->isentropic_temp_ind, 0);
    EXPECT_NEAR(At(tfgammasplnode_, 90, 3e6, 40), 1 + 3e-3 + 0.04, 1e-13);
    int fi = 90;
    double p = 8e6, p0 = 2e6, t0 = 30;
    EXPECT_NEAR(tftspti_(&p, &p0, &t0, &fi), 30 + 2e-7 * 6e6, 1e-12);
    // No spline: spleval_'s report for the invalid handle.
    int32_t none = -1;
    double x[3] = {0, 0, 0}, y = 0;
    spleval_(&none, x, &y);
    const std::string report = Err();
    ASSERT_FALSE(report.empty());
    zeltest::ClearText();
    Fluid(90)->gamma_ind = -1;
    At(tfgammasplnode_, 90, 3e6, 40);
    EXPECT_EQ(Err(), report);
    zeltest::ClearText();
    Fluid(90)->isentropic_temp_ind = -1;
    tftspti_(&p, &p0, &t0, &fi);
    EXPECT_EQ(Err(), report);
}

}  // namespace

// Gases on a two-phase medium (kind 5) on real media: registration on R134A
// (Helmholtz set) and on the R410A blend (mixture model), the property
// functions against the medium's state functions at the volume of (p, T),
// the database reference state seen through the gas, and media whose set-up
// is refused.
#include <cmath>
#include <cstdlib>
#include <string>

#include "properties/gas_twophase.h"
#include "test_gas_fixture.h"
#include "twophase/tpf_fluidprops.h"

using zeltest::ErrText;
using zeltest::FatalStatus;
using zeltest::OutText;

namespace {

using Fn = double (*)(double*, double*, int*);

constexpr int kNoStop = -999;  // what FatalStatus gives when nothing stops

// Media that initialise in this build.  C3H8 (29, code 3) is refused: its
// formulation (record 24 of helm_residual_info) and ideal-gas set (record 25
// of cp_info) are absent.
struct Fluid {
    const char* name;
    int id, code;
    double r;  // J/(kg K): 8.314472 / M with the published molar mass
};
constexpr Fluid kR134a{"R134A", 12, 3, 8.314472 / 0.102032};
// R410A, R32/R125 50/50 by mass: M = 1 / (0.5/52.024 + 0.5/120.0214) g/mol.
constexpr Fluid kR410a{"R410A", 25, 6, 8.314472 / (1.0 / (0.5 / 0.052024 + 0.5 / 0.1200214))};

class GasOnMedium : public gastest::GasTest {
protected:
    int Register(const Fluid& f, int index, int* medium) {
        return sag_register_pn_gas_using_tpf_properties(f.name, index, "test gas", 1, f.id, f.code, medium);
    }
    static TPF_MEDIA* Medium(int number) { return tpf_get_TPF_MEDIA_instance(tpf_get_system_(), number); }
    static double At(Fn f, double p, double T, int index) { return f(&p, &T, &index); }
};

TEST_F(GasOnMedium, RegistersAKindFiveGasAndPrintsTheValidityDomain) {
    // Validity ranges of the published equations: R134A 169.85-455 K
    // (Tillner-Roth & Baehr 1994); R410A the range its constituents share,
    // from R125's triple point 172.52 K (Lemmon & Jacobsen 2005) to R32's
    // upper limit 435 K (Tillner-Roth & Yokozeki 1997).
    struct Case {
        Fluid f;
        int index;
        const char* text;
    } cases[] = {
        {kR134a, 7, "\nEoS validity domain for PN (TPF properties) gas 7: [Tmin = 169.850 K ; Tmax = 455.000 K].\n"},
        {kR410a, 9, "\nEoS validity domain for PN (TPF properties) gas 9: [Tmin = 172.520 K ; Tmax = 435.000 K].\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f.name);
        int medium = -1;
        ASSERT_EQ(Register(c.f, c.index, &medium), 0) << ErrText();
        EXPECT_NE(OutText().find(c.text), std::string::npos) << OutText();
        int i = c.index;
        EXPECT_EQ(sagval_(&i), 1);
        EXPECT_EQ(sagtyp_(&i), 1);  // a real gas
        const TpGas* g = get_tp_gas_(&i);
        EXPECT_EQ(g->kind, 5);
        EXPECT_EQ(g->eosKind, -1);
        EXPECT_EQ(g->medium, medium);
        EXPECT_STREQ(g->name, c.f.name);
        EXPECT_NEAR(g->r, c.f.r, 1e-4 * c.f.r);
        EXPECT_DOUBLE_EQ(g->M, 8.3145 / g->r);
        EXPECT_EQ(g->r, Medium(medium)->specific_gas_constant);
    }
}

// Vapour, liquid and supercritical states: every function is the medium's
// own at v(p, T); the derivatives and heat capacities also agree with
// central differences of the gas's own h and rho, and a dilute state is
// nearly ideal.  Transport only for R134A: the mixture model has no
// transport for R410A's constituents (its calls end the run).
TEST_F(GasOnMedium, PropertiesAreTheMediumsAtTheVolumeOfPressureAndTemperature) {
    struct Case {
        Fluid f;
        double p, T;
        bool transport;
    } cases[] = {
        {kR134a, 1.0e5, 300.0, true}, {kR134a, 2.0e6, 300.0, true}, {kR134a, 5.0e6, 400.0, true},
        {kR410a, 1.0e5, 300.0, false}, {kR410a, 3.0e6, 280.0, false},
    };
    int index = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.f.name) + " p " + std::to_string(c.p) + " T " + std::to_string(c.T));
        int medium = -1;
        ASSERT_EQ(Register(c.f, index, &medium), 0) << ErrText();
        double p = c.p, T = c.T, quality = 1.0;
        int phase = -1, crossed = 0;
        double v = tpf_pt_to_v_(&p, &T, &phase, &crossed, &medium);
        const double dpdv = tpf_dpdv_(&v, &T, &medium), dpdt = tpf_dpdt_(&v, &T, &medium);
        EXPECT_EQ(At(sagh_, p, T, index), tpf_h_(&v, &T, &medium));
        EXPECT_EQ(At(sags_, p, T, index), tpf_s_(&v, &T, &medium));
        EXPECT_EQ(At(sagpc_, p, T, index), tpf_cp_(&v, &T, &medium));
        EXPECT_EQ(At(sagvc_, p, T, index), tpf_cv_(&v, &T, &medium));
        EXPECT_EQ(At(sagohr_, p, T, index), 1.0 / v);
        if (c.transport) {
            EXPECT_EQ(At(sagum_, p, T, index), tpf_mu_(&p, &v, &T, &quality, &medium));
            EXPECT_EQ(At(sagmal_, p, T, index), tpf_lambda_(&p, &v, &T, &quality, &medium));
        }
        EXPECT_DOUBLE_EQ(At(sagdvdp_t_, p, T, index), 1.0 / dpdv);
        EXPECT_DOUBLE_EQ(At(sagdvdt_p_, p, T, index), -dpdt / dpdv);
        EXPECT_DOUBLE_EQ(At(sagdpdt_v_, p, T, index), dpdt);

        // Central differences of the gas's own h and rho.
        const double dT = 1e-4 * T, dp = 1e-5 * p;
        const double cp = (At(sagh_, p, T + dT, index) - At(sagh_, p, T - dT, index)) / (2 * dT);
        EXPECT_NEAR(At(sagpc_, p, T, index), cp, 1e-4 * cp);
        const double dhdp = (At(sagh_, p + dp, T, index) - At(sagh_, p - dp, T, index)) / (2 * dp);
        EXPECT_NEAR(At(sagdhdp_t_, p, T, index), dhdp, 1e-4 * v);
        const double dvdp = (1 / At(sagohr_, p + dp, T, index) - 1 / At(sagohr_, p - dp, T, index)) / (2 * dp);
        EXPECT_NEAR(At(sagdvdp_t_, p, T, index), dvdp, 1e-4 * std::fabs(dvdp));
        const double dvdt = (1 / At(sagohr_, p, T + dT, index) - 1 / At(sagohr_, p, T - dT, index)) / (2 * dT);
        EXPECT_NEAR(At(sagdvdt_p_, p, T, index), dvdt, 1e-4 * std::fabs(dvdt));
        ++index;
    }
    // Dilute vapour (100 Pa, 300 K): rho = p / (r T) and cp - cv = r to
    // within the second virial coefficient's share (below 0.1 %).
    for (int i : {1, 4}) {
        const double r = get_tp_gas_(&i)->r, p = 100.0, T = 300.0;
        EXPECT_NEAR(At(sagohr_, p, T, i), p / (r * T), 1e-3 * p / (r * T));
        EXPECT_NEAR(At(sagpc_, p, T, i) - At(sagvc_, p, T, i), r, 1e-3 * r);
    }
}

// The registration puts the database reference state on the medium:
// saturated liquid at 0 degC with h = 200 kJ/kg and s = 1 kJ/(kg K) for both
// fluids.  Seen through the gas just above the saturation pressure (liquid
// root) the gas gives these values; R134A's saturated vapour then has the
// published 398.60 kJ/kg (Tillner-Roth & Baehr 1994 tables).
TEST_F(GasOnMedium, DatabaseReferenceStateHoldsThroughTheGas) {
    int index = 1;
    for (const Fluid& f : {kR134a, kR410a}) {
        SCOPED_TRACE(f.name);
        int medium = -1;
        ASSERT_EQ(Register(f, index, &medium), 0) << ErrText();
        double T = 273.15, x = 0.0, rhoV, rhoL, ps;
        tpf_sat2_t_(&T, &x, &rhoV, &rhoL, &ps, &medium);
        const double pL = ps * (1.0 + 1e-6);
        EXPECT_NEAR(At(sagh_, pL, T, index), 200000.0, 0.01);
        EXPECT_NEAR(At(sags_, pL, T, index), 1000.0, 1e-4);
        EXPECT_NEAR(At(sagohr_, pL, T, index), rhoL, 1e-6 * rhoL);
        if (f.id == kR134a.id) {
            EXPECT_NEAR(At(sagh_, ps * (1.0 - 1e-6), T, index), 398600.0, 398600.0 * 5e-4);
        }
        ++index;
    }
}

// A medium whose set-up is refused registers no gas and returns 2, without
// stopping the run.  H2O2 and H2O (code 3) have no Helmholtz set in this
// build and are refused before any state function is installed.  Mended: the
// registration fixed the reference state before it looked at the status,
// which evaluated R407C's state functions without their data (a crash);
// now a refused medium is never evaluated and its offsets keep the blank
// record's marker.
TEST_F(GasOnMedium, RefusedMediumRegistersNoGasAndEvaluatesNothing) {
    TPF_MEDIA* blank = tpf_create_TPF_MEDIA_instance();
    const Fluid refused[] = {{"H2O2", 6, 3, 0.0}, {"H2O", 5, 3, 0.0}};
    for (const Fluid& f : refused) {
        SCOPED_TRACE(f.name);
        zeltest::ClearText();
        int medium = -1, status = -1;
        EXPECT_EQ(FatalStatus([&] { status = Register(f, 5, &medium); }), kNoStop);
        EXPECT_EQ(status, 2);
        int i = 5;
        EXPECT_EQ(sagval_(&i), 0);
        EXPECT_EQ(OutText().find("EoS validity domain"), std::string::npos);
        EXPECT_NE(ErrText().find("not available"), std::string::npos) << ErrText();
        const TPF_MEDIA* m = Medium(medium);
        EXPECT_EQ(m->h_offset, blank->h_offset);
        EXPECT_EQ(m->s_offset, blank->s_offset);
    }
    std::free(blank);
}

// A second registration under a gas index that a medium already uses is
// refused by the set-up (status 2): nothing is registered, the run goes on
// and the first gas still answers.
TEST_F(GasOnMedium, GasIndexUsedByAnEarlierMediumIsRefused) {
    int first = -1, second = -1;
    ASSERT_EQ(Register(kR134a, 3, &first), 0);
    const double h = At(sagh_, 1e5, 300.0, 3);
    int status = -1;
    EXPECT_EQ(FatalStatus([&] { status = Register(kR410a, 3, &second); }), kNoStop);
    EXPECT_EQ(status, 2);
    EXPECT_NE(second, first);
    EXPECT_NE(ErrText().find("already used by another fluid"), std::string::npos) << ErrText();
    int i = 3;
    EXPECT_EQ(get_tp_gas_(&i)->medium, first);
    EXPECT_EQ(At(sagh_, 1e5, 300.0, 3), h);
}

}  // namespace

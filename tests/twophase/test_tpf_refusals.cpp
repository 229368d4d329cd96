// Media that cannot answer are refused at initialisation or stop with a
// message when used: a blend made without its constituents, a pure fluid
// given a composition, and the control-volume entries on a refused medium or
// on one without transport records (a crash there would take the host down).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_control_volume.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_reference_state.h"
#include "twophase/tpf_system.h"
#include "twophase/tpf_transport_ecs.h"

namespace {

using zeltest::ErrText;

constexpr int kH2O2 = 6, kR32 = 9, kR125 = 11, kR134a = 12, kR410a = 25;

class TpfRefusals : public tpftest::TpfTest {
protected:
    // Initialises and returns the status; the fluid index goes to *fluid.
    int Init(int id, int code, int count, const int* idx, const double* w, int* fluid) {
        int number = 0;
        const int s = tpfzel_create_and_init_media(id, code, count, idx, w, 1, 1, &number);
        *fluid = tpf_get_system_()->n_media;
        return s;
    }
    TPF_MEDIA* At(int fluid) { return tpf_get_TPF_MEDIA_instance(tpf_get_system_(), fluid); }
};

// Mended: R410A's pseudo-pure entry made without its constituents (count 1)
// initialised with status 0 and answered a viscosity of exactly 0 Pa s (the
// mixture rule summed over no constituents).  It is refused, naming the
// medium and the reason, and keeps no slot, so its transport calls stop and
// its reference-state offsets are left alone.
TEST_F(TpfRefusals, BlendWithoutItsConstituentsIsRefused) {
    const int one[1] = {kR410a};
    const double w[1] = {1.0};
    int f = 0;
    zeltest::ClearText();
    EXPECT_EQ(Init(kR410a, 21768, 1, one, w, &f), 2);
    EXPECT_NE(ErrText().find("Viscosity model type 6 of R410A needs the constituents of the blend; none were given."),
              std::string::npos)
        << ErrText();
    TPF_MEDIA* m = At(f);
    EXPECT_EQ(m->mu, nullptr);
    EXPECT_EQ(m->p, nullptr);
    double p = 1e5, v = 0.05, T = 300.0, q = 0.0;
    for (auto call : {std::function<void()>([&] { tpf_mu_(&p, &v, &T, &q, &f); }),
                      std::function<void()>([&] { tpf_lambda_(&p, &v, &T, &q, &f); })}) {
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus(call), 1);
        EXPECT_EQ(ErrText(), "\nTwo-phase fluid " + std::to_string(f) + " is not initialised.");
    }
    // Refused after its formulation and slots were built: the reference call
    // leaves the offsets as they are (it wrote NaN before).
    m->h_offset = 7.0;
    m->s_offset = 3.0;
    double Tr = 273.15, pr = 0.0, h = 2e5, s = 1e3, z = 0.0;
    int kind = 2;
    tpf_thermoref2_(&Tr, &pr, &h, &s, &z, &z, &kind, &f);
    EXPECT_EQ(m->h_offset, 7.0);
    EXPECT_EQ(m->s_offset, 3.0);

    // With its constituents the blend initialises; R32's transport records
    // are not in this build, so its viscosity stops with that reason rather
    // than answering a number.
    const int two[2] = {kR32, kR125};
    const double w2[2] = {0.5, 0.5};
    int g = 0;
    ASSERT_EQ(Init(kR410a, 21768, 2, two, w2, &g), 0) << ErrText();
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { tpf_mu_(&p, &v, &T, &q, &g); }), 1);
    EXPECT_EQ(ErrText(), "\nTwo-phase fluid " + std::to_string(g) + " (R410A) has no viscosity in this build.");
}

// Mended: a pure fluid given a composition initialised with status 0 (with
// no saturation curve) and answered NaN; it is refused with a message.
TEST_F(TpfRefusals, PureFluidGivenACompositionIsRefused) {
    const int two[2] = {kR32, kR125};
    const double w2[2] = {0.5, 0.5};
    int f = 0;
    zeltest::ClearText();
    EXPECT_EQ(Init(kR134a, 3, 2, two, w2, &f), 2);
    EXPECT_EQ(ErrText(), "\nTwo-phase fluid R134A (code 3) is a pure fluid: it takes no composition");
    EXPECT_EQ(At(f)->p, nullptr);
}

// Mended: the control-volume entries called the medium's slots directly and
// read saturation values a refused medium never built (SIGSEGV).  Every entry
// now stops with the property API's message: on a refused medium the
// not-initialised one, on a medium without a transport record the one naming
// that property (with the fluid index, not the database index).
TEST_F(TpfRefusals, ControlVolumeEntriesStopWithTheMessage) {
    const double w[1] = {1.0};
    const int h2o2[1] = {kH2O2}, r32[1] = {kR32};
    int refused = 0, bare = 0;
    ASSERT_EQ(Init(kH2O2, 3, 1, h2o2, w, &refused), 2);
    ASSERT_EQ(Init(kR32, 3, 1, r32, w, &bare), 0) << ErrText();  // no transport records in this build
    ASSERT_NE(bare, kR32);  // the fluid index differs from the database index
    const std::string notInit = "\nTwo-phase fluid " + std::to_string(refused) + " is not initialised.";
    const std::string noTransport =
        "\nTwo-phase fluid " + std::to_string(bare) + " (R32) has no thermal conductivity in this build.";

    int volRefused = tpf_cnum_(&refused), volBare = tpf_cnum_(&bare);
    // A valid two-phase state of R32 so that the memos are not consulted.
    double p = 1.0e6, rho = 300.0;
    struct Call {
        const char* name;
        std::function<void(int*, int*)> run;  // (volume, fluid)
        bool transport;
    } calls[] = {
        {"thermo", [&](int* v, int*) { double o[6]; int st; tpf_thermo_(v, &p, &rho, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &st); }, false},
        {"thermo2", [&](int* v, int*) { double o[6]; int st, md; tpf_thermo2_(v, &p, &rho, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &md, &st); }, false},
        {"thermo_3", [&](int* v, int*) { double o[8]; int ph; tpf_thermo_3_(v, &p, &rho, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7], &ph); }, false},
        {"thermo_4", [&](int* v, int*) { double T; int code = 10, n = 1; void* out[1] = {&T}; tpf_thermo_4_(v, &p, &rho, &n, &code, out); }, false},
        {"psource", [&](int* v, int*) { double tg = 280.0; int st; tpf_psource_(v, &p, &rho, &tg, &st); }, false},
        {"calc_dp_1p", [&](int* v, int*) { tpf_calc_dp_1p_(tpf_get_STRUCT_VOL_instance(tpf_get_system_(), *v)); }, false},
        {"cp_2p", [&](int* v, int*) { double r1 = 30.0, r2 = 1000.0, T = 280.0, o[8]; tpf_cp_2p_(&r1, &r2, &T, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7], v); }, false},
        {"mu_1p", [&](int* v, int*) { double r = 40.0, T = 300.0; tpf_mu_1p_(&r, &T, v); }, true},
        {"mu_2p", [&](int* v, int*) { double r1 = 30.0, r2 = 1000.0, T = 280.0, a, b; tpf_mu_2p_(&r1, &r2, &T, &a, &b, v); }, true},
        {"lam_1p", [&](int* v, int*) { double r = 40.0, T = 300.0; tpf_lam_1p_(&r, &T, v); }, true},
        {"lam_2p", [&](int* v, int*) { double r1 = 30.0, r2 = 1000.0, T = 280.0, a, b; tpf_lam_2p_(&r1, &r2, &T, &a, &b, v); }, true},
        {"tpflam1p", [&](int* v, int* f) { double r = 40.0, T = 300.0; tpflam1p_(&r, &T, f, v); }, true},
        {"tpflam2p", [&](int* v, int* f) { double r1 = 30.0, r2 = 1000.0, T = 280.0, a, b; tpflam2p_(&r1, &r2, &T, &a, &b, f, v); }, true},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus([&] { c.run(&volRefused, &refused); }), 1);
        EXPECT_EQ(ErrText(), notInit);
        if (!c.transport) continue;
        // R32's viscosity (corresponding states on C3H8) answers; its
        // conductivity record is not in this build.
        if (std::string(c.name).find("mu_") == 0) continue;
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus([&] { c.run(&volBare, &bare); }), 1);
        EXPECT_EQ(ErrText(), noTransport);
    }
    // The medium-level viscosity answers (corresponding states on C3H8).
    double r = 40.0, T = 300.0, wAdd = 0.0;
    int phase = 2;
    EXPECT_GT(tpfmu1p_(At(bare), &r, &T, &wAdd, &phase), 0.0);
    // R32's thermodynamics still serve the volume.
    double o[6];
    int st;
    tpf_thermo_(&volBare, &p, &rho, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &st);
    EXPECT_GT(o[0], 250.0);
    EXPECT_LT(o[0], 320.0);
}

// Mended: corresponding-states transport was refused for every medium
// without a Helmholtz object, although the model takes its residual energy
// and Z from the property routines of any kind.  A Peng-Robinson medium now
// passes the selection up to its reference fluid, and its residual pair has
// the ideal-gas limit (alpha_r -> 0, Z -> 1 as rho -> 0).
TEST_F(TpfRefusals, CorrespondingStatesServeEveryKind) {
    const int one[1] = {kR134a};
    const double w[1] = {1.0};
    int f = 0;
    ASSERT_EQ(Init(kR134a, 5, 1, one, w, &f), 0) << ErrText();
    TPF_MEDIA* m = At(f);
    ASSERT_EQ(m->eos_kind, 5);
    m->mu = nullptr;
    m->mu_data = nullptr;
    zeltest::ClearText();
    EXPECT_EQ(media_init_mu(m, 5, 1), 0);  // R32's record, on its reference C3H8
    EXPECT_EQ(ErrText().find("needs a Helmholtz"), std::string::npos) << ErrText();
    EXPECT_NE(m->mu, nullptr);
    double alpha = 1.0, z = 0.0;
    ASSERT_TRUE(tpf_transport_residual(m, 1e-6, 300.0, &alpha, &z));
    EXPECT_NEAR(alpha, 0.0, 1e-8);
    EXPECT_NEAR(z, 1.0, 1e-8);
    ASSERT_TRUE(tpf_transport_residual(m, 1200.0, 280.0, &alpha, &z));
    EXPECT_LT(alpha, -1.0);  // a liquid: strongly attractive
}

// Density (mol/dm3) of composition x at (p kPa, T) on the branch of the
// start: Newton in ln D with halved steps while the pressure slope is not
// positive.
double DensityAt(TPF_MEDIA* m, const double* x, double p, double T, double D) {
    for (int it = 0; it < 100; ++it) {
        const double slope = mix_dp_dDmolL_(m, x, D, T);
        double step = (p - mix_p_(m, x, D, T)) / (slope * D);
        if (!(slope > 0.0)) step = -0.1;
        step = std::fmax(-0.3, std::fmin(0.3, step));
        D *= std::exp(step);
        if (std::fabs(step) < 1e-13) break;
    }
    return D;
}

// Bubble (parent liquid) or dew (parent vapour) pressure (Pa) of the medium's
// binary composition z at T: equal fugacities of both constituents, Newton
// on (ln p, incipient fraction) with difference derivatives, from p0.
double PhaseBoundary(TPF_MEDIA* m, double T, double p0, bool bubble) {
    const double* z = m->mole_fractions;
    auto residual = [&](double lp, double y1, double* r) {
        const double p = std::exp(lp) / 1000.0, y[2] = {y1, 1.0 - y1};
        const double R = 8.3144598;
        const double dZ = DensityAt(m, z, p, T, bubble ? 20.0 : p / (R * T));
        const double dY = DensityAt(m, y, p, T, bubble ? p / (R * T) : 20.0);
        double lz[2], ly[2];
        mix_xlnphi_(m, z, dZ, T, lz);
        mix_xlnphi_(m, y, dY, T, ly);
        r[0] = lz[0] - ly[0];
        r[1] = lz[1] - ly[1];
    };
    double lp = std::log(p0), y1 = z[0];
    for (int it = 0; it < 50; ++it) {
        double r[2], a[2], b[2];
        residual(lp, y1, r);
        const double e = 1e-7;
        residual(lp + e, y1, a);
        residual(lp, y1 + e, b);
        const double j00 = (a[0] - r[0]) / e, j01 = (b[0] - r[0]) / e, j10 = (a[1] - r[1]) / e, j11 = (b[1] - r[1]) / e;
        const double det = j00 * j11 - j01 * j10;
        const double dlp = -(r[0] * j11 - r[1] * j01) / det, dy = -(r[1] * j00 - r[0] * j10) / det;
        lp += std::fmax(-0.2, std::fmin(0.2, dlp));
        y1 = std::fmin(1.0 - 1e-12, std::fmax(1e-12, y1 + std::fmax(-0.05, std::fmin(0.05, dy))));
        if (std::fabs(dlp) < 1e-12 && std::fabs(dy) < 1e-12) break;
    }
    return std::exp(lp);
}

// Mended: R32/R125 with 82 % and 88 % to 98 % R32 by mass was refused
// ("unable to determine saturation curve") while 84 % and 86 % built: near
// the critical point the marching settled on points whose phases had all but
// merged, or its Newton lost the incipient liquid (for these near-azeotropic
// compositions the phases differ in composition by 1e-4 only).  Every
// composition from 2 % to 98 % now builds, and each curve's bubble and dew
// pressures at 250 K, 320 K and 3 K below the curve's top are those of equal
// fugacities of both
// constituents, solved here independently of the curve construction.
TEST_F(TpfRefusals, R32R125CurvesAtEveryComposition) {
    const int idx[2] = {kR32, kR125};
    for (int k = 1; k <= 49; ++k) {
        const double share = 0.02 * k, w[2] = {share, 1.0 - share};
        SCOPED_TRACE(share);
        int f = 0;
        zeltest::ClearText();
        ASSERT_EQ(Init(TPF_USER_MIXTURE_ID, 6, 2, idx, w, &f), 0) << ErrText();
        TPF_MEDIA* m = At(f);
        const TPF_EOS_SAT_GLIDE* g = m->mixture_data->glide;
        // Started off the curve's value, so that the solve has to find the
        // point: 3 %, and 0.2 % next to the top, where the retrograde dew
        // curve has a second pressure at the same temperature.
        for (double T : {250.0, 320.0, g->t_branch_t - 3.0}) {
            SCOPED_TRACE(T);
            const double off = T > 330.0 ? 0.002 : 0.03;
            const double bub = tpf_eos_sat_glide_get_pLiqA_from_t(g, T), dew = tpf_eos_sat_glide_get_pVapA_from_t(g, T);
            EXPECT_NEAR(bub, PhaseBoundary(m, T, (1.0 + off) * bub, true), 1e-4 * bub);
            EXPECT_NEAR(dew, PhaseBoundary(m, T, (1.0 - off) * dew, false), 1e-4 * dew);
        }
    }
}

}  // namespace

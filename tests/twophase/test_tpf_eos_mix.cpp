// Mixture equation-of-state layer: the molar family and the fugacity
// coefficients against central differences and their identities, the gas
// constants, the mass-based state functions and solves, and the glide
// functions on a synthetic glide.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "runtime/discontinuity.h"
#include "tests/twophase/tpf_mix_fixture.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_sat_iterative.h"

namespace {

using tpftest::SyntheticGlide;
using tpftest::TpfMixTest;
using Vec = std::array<double, 2>;


void ExpectClose(double value, double reference, double rel, const std::string& what) {
    EXPECT_NEAR(value, reference, rel * (1.0 + std::fabs(reference))) << what;
}

// ---- molar family and fugacities ----

class TpfMixMolar : public TpfMixTest {
protected:
    // Density (mol/dm3) at which mix_p_ gives p, by Newton from D.
    double DensityAt(const Vec& x, double p, double T, double D) {
        for (int i = 0; i < 60; ++i) {
            const double step = (mix_p_(mix_, x.data(), D, T) - p) / mix_dp_dDmolL_(mix_, x.data(), D, T);
            D -= step;
            if (std::fabs(step) < 1e-15 * D) break;
        }
        return D;
    }
    // ln phi_i at (x, D, T).
    Vec LnPhi(const Vec& x, double D, double T) {
        Vec out{};
        mix_xlnphi_(mix_, x.data(), D, T, out.data());
        return {out[0] - std::log(x[0]), out[1] - std::log(x[1])};
    }
    const Vec x_{0.7, 0.3};
};

// A liquid and a vapour state of the binary (mol/dm3, K).
const double kMolarStates[][2] = {{17.0, 260.0}, {0.4, 320.0}};

TEST_F(TpfMixMolar, PressureDerivativesAgreeWithCentralDifferences) {
    for (const auto& st : kMolarStates) {
        const double D = st[0], T = st[1], hD = 1e-6 * D, hT = 1e-5 * T;
        auto p = [&](double d, double t) { return mix_p_(mix_, x_.data(), d, t); };
        auto pD = [&](double d, double t) { return mix_dp_dDmolL_(mix_, x_.data(), d, t); };
        ExpectClose(mix_dpdT_(mix_, x_.data(), D, T), (p(D, T + hT) - p(D, T - hT)) / (2 * hT), 1e-7, "dp/dT");
        ExpectClose(pD(D, T), (p(D + hD, T) - p(D - hD, T)) / (2 * hD), 1e-7, "dp/dD");
        ExpectClose(mix_d2p_dDmolL2_(mix_, x_.data(), D, T), (pD(D + hD, T) - pD(D - hD, T)) / (2 * hD), 1e-6,
                    "d2p/dD2");
        ExpectClose(mix_d2p_dTDmolL_(mix_, x_.data(), D, T), (pD(D, T + hT) - pD(D, T - hT)) / (2 * hT), 1e-6,
                    "d2p/dTdD");
        ExpectClose(mix_dDmolL_dT_(mix_, x_.data(), D, T),
                    -(p(D, T + hT) - p(D, T - hT)) / (2 * hT) / ((p(D + hD, T) - p(D - hD, T)) / (2 * hD)), 1e-6,
                    "dD/dT");
    }
}

TEST_F(TpfMixMolar, PartialMolarQuantitiesAgreeWithCentralDifferences) {
    for (const auto& st : kMolarStates) {
        const double D = st[0], T = st[1], p = mix_p_(mix_, x_.data(), D, T);
        Vec np{}, vi{}, nD{};
        mix_ndpdni_(mix_, x_.data(), D, T, np.data());
        mix_vi_(mix_, x_.data(), D, T, vi.data());
        mix_ndDmolL_dni_(mix_, x_.data(), D, T, nD.data());
        const double V = 1.0 / D;  // dm3 for one mole
        for (int i = 0; i < 2; ++i) {
            const double h = 1e-6;
            auto nPlus = [&](double s) {
                Vec n{x_[0], x_[1]};
                n[i] += s;
                return n;
            };
            // n (dp/dn_i) at constant T and V.
            auto pOf = [&](const Vec& n) {
                const double nt = n[0] + n[1];
                const Vec x{n[0] / nt, n[1] / nt};
                return mix_p_(mix_, x.data(), nt / V, T);
            };
            ExpectClose(np[i], (pOf(nPlus(h)) - pOf(nPlus(-h))) / (2 * h), 1e-6, "n dp/dn_i");
            // v_i = (dV/dn_i) and n (dD/dn_i) at constant T and p.
            auto dOf = [&](const Vec& n) {
                const double nt = n[0] + n[1];
                const Vec x{n[0] / nt, n[1] / nt};
                return DensityAt(x, p, T, D);
            };
            auto volOf = [&](const Vec& n) { return (n[0] + n[1]) / dOf(n); };
            ExpectClose(vi[i], (volOf(nPlus(h)) - volOf(nPlus(-h))) / (2 * h), 1e-6, "v_i");
            ExpectClose(nD[i], (dOf(nPlus(h)) - dOf(nPlus(-h))) / (2 * h), 1e-6, "n dD/dn_i");
        }
    }
}

TEST_F(TpfMixMolar, FugacityDerivativesAgreeWithCentralDifferences) {
    for (const auto& st : kMolarStates) {
        const double D = st[0], T = st[1], p = mix_p_(mix_, x_.data(), D, T);
        Vec dp{}, dT{};
        mix_dlnphiidp_(mix_, x_.data(), D, T, dp.data());
        mix_dlnphiidT_(mix_, x_.data(), D, T, dT.data());
        TpfMixMatrix dx, dxz, dn;
        mix_dlnphiidxj_(mix_, x_.data(), D, T, dx);
        mix_dlnphiidxj_TPZ_(mix_, x_.data(), D, T, dxz);
        mix_ndlnphiidnj_(mix_, x_.data(), D, T, dn);
        const double hD = 1e-6 * D, hT = 1e-5 * T, hx = 1e-6;
        for (int i = 0; i < 2; ++i) {
            // Pressure at constant T and x: through the density.
            const double lp = (LnPhi(x_, D + hD, T)[i] - LnPhi(x_, D - hD, T)[i]) /
                              (mix_p_(mix_, x_.data(), D + hD, T) - mix_p_(mix_, x_.data(), D - hD, T));
            ExpectClose(dp[i], lp, 1e-6, "dlnphi/dp");
            // Temperature at constant p and x.
            auto atT = [&](double t) { return LnPhi(x_, DensityAt(x_, p, t, D), t)[i]; };
            ExpectClose(dT[i], (atT(T + hT) - atT(T - hT)) / (2 * hT), 1e-6, "dlnphi/dT");
            for (int j = 0; j < 2; ++j) {
                // [i][j] = d ln phi_j / d x_i at constant T and p (x independent).
                auto atX = [&](double s, bool withX) {
                    Vec x = x_;
                    x[i] += s;
                    const double Dx = DensityAt(x, p, T, D);
                    Vec xl{};
                    mix_xlnphi_(mix_, x.data(), Dx, T, xl.data());
                    return withX ? xl[j] : xl[j] - std::log(x[j]);
                };
                ExpectClose(dx.v[i][j], (atX(hx, false) - atX(-hx, false)) / (2 * hx), 1e-6, "dlnphi/dx");
                ExpectClose(dxz.v[i][j], (atX(hx, true) - atX(-hx, true)) / (2 * hx), 1e-6, "dln(x phi)/dx");
                // n d ln phi_i / d n_j at constant T and p.
                auto atN = [&](double s) {
                    Vec n = x_;
                    n[j] += s;
                    const double nt = n[0] + n[1];
                    const Vec x{n[0] / nt, n[1] / nt};
                    return LnPhi(x, DensityAt(x, p, T, D), T)[i];
                };
                ExpectClose(dn.v[i][j], (atN(hx) - atN(-hx)) / (2 * hx), 1e-6, "n dlnphi/dn");
            }
        }
        // Gibbs-Duhem: sum_i x_i n d ln phi_i / d n_j = 0.
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(x_[0] * dn.v[0][j] + x_[1] * dn.v[1][j], 0.0, 1e-12);
    }
}

TEST_F(TpfMixMolar, FugacityOfATraceAndTheExponentClamps) {
    // x_2 = 0: no 1/x term for it, 1/x_1 added for the other.
    const Vec x{1.0, 0.0};
    TpfMixMatrix a, b;
    mix_dlnphiidxj_(mix_, x.data(), 17.0, 260.0, a);
    mix_dlnphiidxj_TPZ_(mix_, x.data(), 17.0, 260.0, b);
    EXPECT_EQ(b.v[1][1], a.v[1][1]);
    EXPECT_EQ(b.v[0][0], a.v[0][0] + 1.0);
    EXPECT_EQ(b.v[0][1], a.v[0][1]);
    // f_i = x_i R T D exp(d(n alpha_r)/dn_i), the exponential clamped to 1e100
    // above 230 and to 0 below -200.
    const struct {
        double D, T;
        int expect;  // 1: above 230, -1: below -200, 0: unclamped
    } cases[] = {{0.3, 320.0, 0}, {120.0, 300.0, 1}, {5.0, 150.0, -1}};
    for (const auto& c : cases) {
        Vec e{}, f{};
        const double delta = c.D * Vr_mix_(mix_, x_.data()), tau = Tr_mix_(mix_, x_.data()) / c.T;
        mix_dnAlphar_dni_(mix_, x_.data(), delta, tau, e.data());
        mix_phii_(mix_, x_.data(), c.T, c.D, f.data());
        for (int i = 0; i < 2; ++i) {
            const double pre = x_[i] * 8.3144598 * c.T * c.D;
            if (c.expect == 1) {
                ASSERT_GT(e[i], 230.0);
                EXPECT_EQ(f[i], pre * 1e100);
            } else if (c.expect == -1) {
                ASSERT_LT(e[i], -200.0);
                EXPECT_EQ(f[i], 0.0);
            } else {
                EXPECT_NEAR(f[i], pre * std::exp(e[i]), 1e-14 * f[i]);
            }
        }
    }
}

TEST_F(TpfMixMolar, MolarPressureAndMassPressureMeetAtTheGasConstant) {
    const double rho = 700.0, T = 280.0, D = rho / mix_->molar_mass_g;
    // The medium's own gas constant is the mole-fraction mean of the
    // published ones (8.314471, 8.314472): the two differ by the ratio.
    const double Rmix = 0.7 * 8.314471 + 0.3 * 8.314472;
    EXPECT_NEAR(mix_->gas_constant, Rmix, 1e-15);
    const double pMass = helmholtz_pressure_mix_(mix_, rho, T);
    EXPECT_NEAR(1000.0 * mix_p_(mix_, x_.data(), D, T) / pMass, 8.3144598 / Rmix, 1e-12);
    mix_->gas_constant = 8.3144598;
    mix_->specific_gas_constant = 8.3144598 / mix_->molar_mass;
    EXPECT_NEAR(1000.0 * mix_p_(mix_, x_.data(), D, T), helmholtz_pressure_mix_(mix_, rho, T), 1e-12 * pMass);
}

// ---- mass-based layer ----

using MassFn = double (*)(TPF_MEDIA*, double, double);

class TpfMixMass : public TpfMixTest {
protected:
    double DRho(MassFn f, double rho, double T) {
        const double h = 1e-6 * rho;
        return (f(mix_, rho + h, T) - f(mix_, rho - h, T)) / (2 * h);
    }
    double DT(MassFn f, double rho, double T) {
        const double h = 1e-5 * T;
        return (f(mix_, rho, T + h) - f(mix_, rho, T - h)) / (2 * h);
    }
};

const double kMassStates[][2] = {{1200.0, 260.0}, {25.0, 310.0}, {500.0, 380.0}};

TEST_F(TpfMixMass, StateFunctionsAgreeWithCentralDifferences) {
    for (const auto& st : kMassStates) {
        const double rho = st[0], T = st[1];
        const double p = helmholtz_pressure_mix_(mix_, rho, T);
        // p = rho^2 dA/drho + R rho T with A = A_r + R T ln rho.
        ExpectClose(p, rho * rho * DRho(Ar_mix_, rho, T) + mix_->specific_gas_constant * rho * T, 1e-7, "p");
        ExpectClose(dAr_dT_mix_(mix_, rho, T), DT(Ar_mix_, rho, T), 1e-7, "dA/dT");
        ExpectClose(d2Ar_dT2_mix_(mix_, rho, T), DT(dAr_dT_mix_, rho, T), 1e-6, "d2A/dT2");
        ExpectClose(d2Ar_dRho2_mix_(mix_, rho, T), DRho(dAr_dRho_mix_, rho, T), 1e-6, "d2A/drho2");
        ExpectClose(d3Ar_dRho3_mix_(mix_, rho, T), DRho(d2Ar_dRho2_mix_, rho, T), 1e-6, "d3A/drho3");
        ExpectClose(d2Ar_dTdRho_mix_(mix_, rho, T), DT(dAr_dRho_mix_, rho, T), 1e-6, "d2A/dTdrho");
        ExpectClose(helmholtz_dpdt_mix_(mix_, rho, T), DT(helmholtz_pressure_mix_, rho, T), 1e-6, "dp/dT");
        // d/dv = -rho^2 d/drho.
        ExpectClose(helmholtz_dpdv_mix_(mix_, rho, T), -rho * rho * DRho(helmholtz_pressure_mix_, rho, T), 1e-6,
                    "dp/dv");
        ExpectClose(helmholtz_d2pdv2_mix_(mix_, rho, T), -rho * rho * DRho(helmholtz_dpdv_mix_, rho, T), 1e-6,
                    "d2p/dv2");
        ExpectClose(helmholtz_dudv_mix_(mix_, rho, T), -rho * rho * DRho(helmholtz_u_mix_, rho, T), 1e-6, "du/dv");
        ExpectClose(helmholtz_dudt_mix_(mix_, rho, T), DT(helmholtz_u_mix_, rho, T), 1e-6, "du/dT");
        EXPECT_EQ(helmholtz_cv_mix_(mix_, rho, T), helmholtz_dudt_mix_(mix_, rho, T));
        ExpectClose(-rho * rho * DRho(helmholtz_intpdv_mix_, rho, T), p, 1e-7, "d intpdv/dv");
        // s = -dA_r/dT, u = A_r + T s, h = u + p v, f = A_r.
        EXPECT_EQ(helmholtz_f_mix_(mix_, rho, T), Ar_mix_(mix_, rho, T));
        ExpectClose(helmholtz_s_mix_(mix_, rho, T), -DT(Ar_mix_, rho, T), 1e-7, "s");
        ExpectClose(helmholtz_u_mix_(mix_, rho, T), Ar_mix_(mix_, rho, T) + T * helmholtz_s_mix_(mix_, rho, T), 1e-12,
                    "u");
        ExpectClose(helmholtz_h_mix_(mix_, rho, T), helmholtz_u_mix_(mix_, rho, T) + p / rho, 1e-12, "h");
    }
}

TEST_F(TpfMixMass, TemperatureFromPressureAndDensityRoundTrips) {
    for (const auto& st : kMassStates) {
        const double rho = st[0], T = st[1], p = helmholtz_pressure_mix_(mix_, rho, T);
        int count = -1;
        const double Ts = helmholtz_temp_mix_(mix_, p, rho, 1.15 * T, &count);
        EXPECT_NEAR(Ts, T, 1e-10 * T);
        EXPECT_GT(count, 0);
        EXPECT_LE(count, 21);
    }
}

TEST_F(TpfMixMass, VolumeFromAGuessSolvesThePressure) {
    // A positive guess skips the glide and the phase check.
    int phase = 0, crossed = 7;
    const double rho = 1250.0, T = 260.0, p = helmholtz_pressure_mix_(mix_, rho, T);
    const double v = helmholtz_mix_pt_to_v(mix_, p, T, 1.0 / 1150.0, &phase, &crossed);
    EXPECT_NEAR(v, 1.0 / rho, 1e-12 / rho);
    EXPECT_EQ(phase, 0);
    EXPECT_EQ(crossed, 0);
}

TEST(TpfMixSetup, CompositionsOutsideTheModelAreRefused) {
    const double ok[] = {0.5, 0.5, 0.1, 0.1, 0.1, 0.1};
    const double zero[] = {0.5, 0.0};
    const double nan[] = {0.5, std::nan("")};
    const double neg[] = {0.5, -0.1};
    zeltest::ClearText();
    zelInstallFprintf(&zeltest::CapturePrinter);
    EXPECT_EQ(tpf_mix_check_composition(2, ok), 0);
    EXPECT_EQ(tpf_mix_check_composition(5, ok), 0);
    EXPECT_EQ(tpf_mix_check_composition(6, ok), 2);
    EXPECT_NE(zeltest::ErrText().find("2 to 5 constituents, not 6"), std::string::npos);
    EXPECT_EQ(tpf_mix_check_composition(2, zero), 2);
    EXPECT_EQ(tpf_mix_check_composition(2, nan), 2);
    EXPECT_EQ(tpf_mix_check_composition(2, neg), 2);
    EXPECT_EQ(tpf_mix_check_composition(2, nullptr), 2);
    EXPECT_NE(zeltest::ErrText().find("mass fraction 2 of a two-phase fluid mixture is not a positive number"),
              std::string::npos);
    zelInstallFprintf(&std::vfprintf);
}

TEST_F(TpfMixMass, SetUpStoresTheReducingValuesAndTheCriticalEstimate) {
    const TPF_MIXTURE_DATA* d = mix_->mixture_data;
    EXPECT_EQ(mix_->eos_kind, 6);
    EXPECT_EQ(d->t_red, Tr_mix_(mix_, mix_->mole_fractions));
    EXPECT_EQ(d->rho_red, 1.0 / Vr_mix_(mix_, mix_->mole_fractions));
    EXPECT_NEAR(mix_->t_crit, 0.7 * 351.255 + 0.3 * 339.173, 1e-12);
    EXPECT_NEAR(mix_->p_crit,
                helmholtz_pressure_mix_(mix_, mix_->rho_crit * mix_->molar_mass_g, mix_->t_crit) / 1000.0, 1e-9);
    EXPECT_NEAR(mix_->specific_gas_constant, mix_->gas_constant / mix_->molar_mass, 1e-12);
}

// ---- glide functions ----

class TpfMixGlide : public TpfMixTest {
protected:
    using G = SyntheticGlide;
    void SetUp() override {
        TpfMixTest::SetUp();
        TPF_MIXTURE_DATA* d = mix_->mixture_data;
        tpf_reset_TPF_EOS_SAT_GLIDE_instance(d->glide);
        std::free(d->glide);
        d->glide = G::Make();
        g_ = d->glide;
        GetFlagAddresses(&oldFlag_, &newFlag_);
    }
    void SetFlag(int32_t f) { *oldFlag_ = *newFlag_ = f; }
    const TPF_EOS_SAT_GLIDE* g_ = nullptr;
    int32_t* oldFlag_ = nullptr;
    int32_t* newFlag_ = nullptr;
};

// Between the bubble and dew pressures the glide's two-phase line is no
// state of the equation: the volume is the equation's stable density at
// (p, T), and the phase flag stays.
TEST_F(TpfMixGlide, VolumeInsideTheGlideIsAStableStateOfTheEquation) {
    const double T = 300.0, p = 0.5 * (G::pDew(T) + G::pBub(T));
    int phase = 1, crossed = 0;
    sys_->firstCall = 0;
    const double a = glide_get_aPv_from_t(g_, T), b = glide_get_bPv_from_t(g_, T);
    EXPECT_GT(a, 0.0);
    const double v = helmholtz_mix_pt_to_v(mix_, p, T, 0.0, &phase, &crossed);
    EXPECT_NE(v, a / (p - b));
    EXPECT_NEAR(helmholtz_pressure_mix_(mix_, 1.0 / v, T), p, 1e-9 * p);
    EXPECT_LT(helmholtz_dpdv_mix_(mix_, 1.0 / v, T), 0.0);
    EXPECT_EQ(phase, 1);
    EXPECT_EQ(crossed, 0);
    EXPECT_EQ(zeltest::ErrText(), "");
}

TEST_F(TpfMixGlide, PhaseTrackingAcrossTheSaturationCurve) {
    // Liquid: above the bubble pressure at 250 K; vapour: below the dew
    // pressure at 300 K.
    const double TL = 250.0, pL = 2.0 * G::pBub(TL), TV = 300.0, pV = 0.5 * G::pDew(TV);
    int phase = 1, crossed = 0;
    // First evaluation: the side is taken over silently.
    sys_->firstCall = 1;
    SetFlag(0);
    const double vL = helmholtz_mix_pt_to_v(mix_, pL, TL, 0.0, &phase, &crossed);
    EXPECT_EQ(phase, 0);
    EXPECT_EQ(crossed, 0);
    EXPECT_NEAR(helmholtz_pressure_mix_(mix_, 1.0 / vL, TL), pL, 1e-8 * pL);
    // Branches free: the new side is stored with the warning.
    sys_->firstCall = 0;
    const double vV = helmholtz_mix_pt_to_v(mix_, pV, TV, 0.0, &phase, &crossed);
    EXPECT_EQ(phase, 1);
    EXPECT_EQ(crossed, 1);
    EXPECT_EQ(zeltest::ErrText(), "\nWarning: saturation curve crossed  ");
    EXPECT_NEAR(helmholtz_pressure_mix_(mix_, 1.0 / vV, TV), pV, 1e-8 * pV);
    EXPECT_LT(1.0 / vV, 1.0 / vL);
    // Branches kept: the flag stays and the discontinuity is reported.
    zeltest::ClearText();
    SetFlag(2);
    helmholtz_mix_pt_to_v(mix_, pL, TL, 0.0, &phase, &crossed);
    EXPECT_EQ(phase, 1);
    EXPECT_EQ(crossed, 0);
    EXPECT_EQ(*newFlag_, 3);
    EXPECT_EQ(zeltest::ErrText(), "");
    // No tracking: nothing happens.
    SetFlag(0);
    int none = -1;
    helmholtz_mix_pt_to_v(mix_, pV, TV, 0.0, &none, &crossed);
    helmholtz_mix_pt_to_v(mix_, pL, TL, 0.0, &none, &crossed);
    EXPECT_EQ(none, -1);
    EXPECT_EQ(crossed, 0);
    EXPECT_EQ(zeltest::ErrText(), "");
}

TEST_F(TpfMixGlide, TwoPhaseSlopes) {
    const double T = 290.0, rho = 300.0;
    EXPECT_EQ(helmholtz_mix_sat_dpdv(mix_, rho, T), -rho * rho * glide_get_aPv_from_t(g_, T));
    EXPECT_EQ(helmholtz_mix_sat_dpdt(mix_, rho, T),
              rho * glide_get_daPvdt_from_t(g_, T) + glide_get_dbPvdt_from_t(g_, T));
    // At and above the T-branch upper temperature, and with one constituent.
    for (double Tt : {G::kTc, G::kTc + 5.0}) {
        double dudt = -1.0;
        helmholtz_mix_sat_dudt_from_trho(mix_, Tt, rho, &dudt);
        EXPECT_EQ(dudt, 0.0);
        EXPECT_EQ(helmholtz_mix_sat_dpdv(mix_, rho, Tt), 0.0);
        EXPECT_EQ(helmholtz_mix_sat_dpdt(mix_, rho, Tt), 0.0);
    }
    mix_->n_constituents = 1;
    EXPECT_EQ(helmholtz_mix_sat_dpdt(mix_, rho, T), 0.0);
    mix_->n_constituents = 2;
}

TEST_F(TpfMixGlide, TwoPhaseEnergySlopeFollowsItsDefinition) {
    // (du/dT) at constant overall density inside the glide, against a central
    // difference of u = u_l + q (u_v - u_l) along the glide's saturated
    // densities at T (residual energies, as the routine gives).  The routine
    // takes the phase densities at the two-phase line's pressure; the
    // synthetic branches by p and by T differ there by a few tenths of a
    // percent, hence the tolerance.
    const double T = 290.0, rho = 300.0, h = 1e-3;
    auto u = [&](double t) {
        const double rv = glide_get_rhoVap_from_t(g_, t), rl = glide_get_rhoLiq_from_t(g_, t);
        const double q = (rv / rho) * (rl - rho) / (rl - rv);
        return helmholtz_u_mix_(mix_, rl, t) + q * (helmholtz_u_mix_(mix_, rv, t) - helmholtz_u_mix_(mix_, rl, t));
    };
    double dudt = 0.0;
    helmholtz_mix_sat_dudt_from_trho(mix_, T, rho, &dudt);
    EXPECT_NEAR(dudt, (u(T + h) - u(T - h)) / (2 * h), 1e-2 * std::fabs(dudt));
}

TEST_F(TpfMixGlide, SaturationFromPressureAndEnthalpy) {
    const double p = 1.2e6;
    const double tBub = tpf_eos_sat_glide_get_tLiqK_from_p(g_, p), tDew = tpf_eos_sat_glide_get_tVapK_from_p(g_, p);
    ASSERT_LT(tBub, tDew);
    double rv, rl, T;
    helmholtz_mix_sat_from_ph(mix_, p, -1e9, &rv, &rl, &T);
    EXPECT_EQ(T, tBub);
    EXPECT_EQ(rl, tpf_eos_sat_glide_get_rhoLiq_from_t(g_, tBub));
    EXPECT_EQ(rv, tpf_eos_sat_glide_get_rhoVap_from_t(g_, tBub));
    helmholtz_mix_sat_from_ph(mix_, p, 1e9, &rv, &rl, &T);
    EXPECT_EQ(T, tDew);
    // In between: the temperature stays within the glide.
    const double rlB = tpf_eos_sat_glide_get_rhoLiq_from_p(g_, p), rvD = tpf_eos_sat_glide_get_rhoVap_from_p(g_, p);
    const double hl = mix_ideal_u0_(mix_, tBub) + helmholtz_u_mix_(mix_, rlB, tBub) + p / rlB;
    const double hv = mix_ideal_u0_(mix_, tDew) + helmholtz_u_mix_(mix_, rvD, tDew) + p / rvD;
    ASSERT_LT(hl, hv);
    for (double f : {0.1, 0.5, 0.9}) {
        helmholtz_mix_sat_from_ph(mix_, p, hl + f * (hv - hl), &rv, &rl, &T);
        EXPECT_GE(T, tBub);
        EXPECT_LE(T, tDew);
    }
    // Above the p branch: its upper values and -1.
    helmholtz_mix_sat_from_ph(mix_, G::kPc, 0.0, &rv, &rl, &T);
    EXPECT_EQ(T, g_->p_branch_t);
    EXPECT_EQ(rv, g_->p_branch_rho);
    EXPECT_EQ(rl, -1.0);
}

TEST_F(TpfMixGlide, TemperatureAndPressureWithTheGlide) {
    // Inside the glide the temperature is the glide's, with no Newton step.
    const double p = 1.2e6, rho = 400.0;
    double rv, rl, Tg;
    tpf_eos_sat_glide_from_prho(g_, p, rho, &rv, &rl, &Tg);
    int count = -1;
    EXPECT_EQ(helmholtz_mix_prho_to_t(mix_, p, rho, 250.0, 1, &count), Tg);
    EXPECT_EQ(count, 0);
    // A liquid state outside: Newton from the guess or from the glide.
    const double rhoL = 1250.0, TL = 260.0, pL = helmholtz_pressure_mix_(mix_, rhoL, TL);
    ASSERT_GT(pL, G::kPc);
    EXPECT_NEAR(helmholtz_mix_prho_to_t(mix_, pL, rhoL, 240.0, 1, &count), TL, 1e-8 * TL);
    EXPECT_NEAR(helmholtz_mix_prho_to_t(mix_, pL, rhoL, 0.0, 0, &count), TL, 1e-8 * TL);
    // Pressure: the saturation pressure inside, the equation's outside and
    // above the T branch.
    double pSat = 0.0;
    const double T = 290.0;
    const double pIn = helmholtz_mix_trho_to_p(mix_, T, rho, &pSat);
    EXPECT_EQ(pIn, pSat);
    EXPECT_NEAR(pSat, glide_get_bPv_from_t(g_, T) + glide_get_aPv_from_t(g_, T) * rho, 1e-6);
    EXPECT_EQ(helmholtz_mix_trho_to_p(mix_, T, rhoL, &pSat), helmholtz_pressure_mix_(mix_, rhoL, T));
    EXPECT_EQ(helmholtz_mix_trho_to_p(mix_, 360.0, rho, &pSat), helmholtz_pressure_mix_(mix_, rho, 360.0));
    EXPECT_EQ(pSat, g_->t_branch_p);
}

}  // namespace

// Composition derivatives of the mixture model against central differences
// of the quantities they differentiate (mole fractions taken independent,
// mole numbers at constant temperature and total volume), and the identities
// they must satisfy.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "tests/twophase/tpf_mix_fixture.h"
#include "twophase/tpf_eos_mix_sat_iterative.h"

namespace {

using tpftest::TpfMixTest;
using Vec = std::array<double, 2>;

// Relative step for Diff. For components below 1, such as mole fractions, it acts as an absolute
// step.
constexpr double kH = 1e-6;

// Central difference of f in component k of v.
double Diff(const std::function<double(const Vec&)>& f, Vec v, int k) {
    // h = 1e-6 · max(1, |v_k|): for x = 0.7 the step is 1e-6, and for a component of 300 it would
    // be 3e-4.
    const double h = kH * std::max(1.0, std::fabs(v[k]));
    Vec up = v, dn = v;
    up[k] += h;
    dn[k] -= h;
    // Central difference, so its truncation error falls with h².
    return (f(up) - f(dn)) / (2 * h);
}


// Tolerance 1e-6·(1 + |reference|) is absolute near zero and relative for large values. j = −1
// marks a vector entry in the failure message.
void ExpectClose(double value, double reference, const char* what, int i, int j = -1) {
    EXPECT_NEAR(value, reference, 1e-6 * (1.0 + std::fabs(reference))) << what << " [" << i << "][" << j << "]";
}

// The fixture fixes a binary composition and reduced coordinates: delta_ is reduced density and
// tau_ is reduced inverse temperature.
class TpfMixComposition : public TpfMixTest {
protected:
    const Vec x_{0.7, 0.3};
    const double delta_ = 1.6, tau_ = 1.15;
    // A vector result of an (x, delta, tau) operation.
    Vec VecOf(void (*f)(TPF_MEDIA*, const double*, double, double, double*), const Vec& x, double d, double t) {
        // Wraps the out-parameter calls so each result is a two-entry value that can be indexed
        // inline.
        Vec out{};
        f(mix_, x.data(), d, t, out.data());
        return out;
    }
};

// Runs without the mixture fixture. It calls the pair-shape reducing function Yr_mix_ directly for
// three constituents, using arrays sized TPF_MIX_N.
TEST(TpfMixReducing, PairShapeDerivativesAgreeWithCentralDifferences) {
    // Three constituents with oriented, non-unit betas.
    double Yc[TPF_MIX_N][TPF_MIX_N] = {}, B[TPF_MIX_N][TPF_MIX_N] = {}, beta[TPF_MIX_N][TPF_MIX_N] = {};
    const double diag[] = {300.0, 420.0, 190.0};
    for (int i = 0; i < 3; ++i) {
        Yc[i][i] = diag[i];
        beta[i][i] = 1.0;
    }
    // Only the upper triangle of bij is read. The lower entries are set from it, so beta[j][i] =
    // 1/beta[i][j] and the pair is oriented.
    const double bij[3][3] = {{1, 0.93, 1.08}, {0, 1, 0.97}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            beta[i][j] = bij[i][j];
            beta[j][i] = 1.0 / bij[i][j];
            // Example for i = 0, j = 1: sqrt(300·420) ≈ 354.96, times 1.04 times 2·0.93 gives
            // B[0][1] ≈ 686.6. B[1][0] = 686.6/0.93² ≈ 793.9.
            B[i][j] = 2.0 * bij[i][j] * 1.04 * std::sqrt(diag[i] * diag[j]);
            B[j][i] = B[i][j] / (bij[i][j] * bij[i][j]);
        }
    // The fractions sum to 1, but each is perturbed alone, so these are derivatives with x taken
    // as independent.
    const std::array<double, 3> x{0.2, 0.5, 0.3};
    auto Y = [&](std::array<double, 3> v) { return Yr_mix_(3, Yc, B, v.data(), beta); };
    double d1[3], d2[3], m[3][3];
    // The mixed-derivative routine takes an array of row pointers, so the rows of m are exposed
    // through rows.
    double* rows[3] = {m[0], m[1], m[2]};
    dYr_dxi_mix_(3, Yc, B, x.data(), beta, d1);
    d2Yr_dxi2_mix_(3, Yc, B, x.data(), beta, d2);
    d2Yr_dxidxj_mix_(3, B, x.data(), beta, rows);
    const double h = 1e-5;
    for (int i = 0; i < 3; ++i) {
        auto up = x, dn = x;
        up[i] += h;
        dn[i] -= h;
        ExpectClose(d1[i], (Y(up) - Y(dn)) / (2 * h), "dY", i);
        // The second difference with a wider step (rounding).
        const double h2 = 1e-3;
        auto up2 = x, dn2 = x;
        up2[i] += h2;
        dn2[i] -= h2;
        EXPECT_NEAR(d2[i], (Y(up2) - 2 * Y(x) + Y(dn2)) / (h2 * h2), 1e-5 * std::fabs(d2[i])) << i;
        // The mixed matrix leaves its diagonal at zero; the pure second derivatives come from
        // d2Yr_dxi2_mix_ instead.
        EXPECT_EQ(m[i][i], 0.0);
        for (int j = 0; j < 3; ++j) {
            if (j == i) continue;
            // Four-point stencil (f(+,+) − f(+,−) − f(−,+) + f(−,−)) / 4h² for ∂²Y/∂x_i∂x_j.
            auto pp = x, pm = x, mp = x, mm = x;
            pp[i] += h, pp[j] += h;
            pm[i] += h, pm[j] -= h;
            mp[i] -= h, mp[j] += h;
            mm[i] -= h, mm[j] -= h;
            EXPECT_NEAR(m[i][j], (Y(pp) - Y(pm) - Y(mp) + Y(mm)) / (4 * h * h), 1e-4 * (1 + std::fabs(m[i][j])))
                << i << j;
        }
    }
}

TEST_F(TpfMixComposition, ReducingDerivativesAgreeWithCentralDifferences) {
    auto Tr = [&](const Vec& v) { return Tr_mix_(mix_, v.data()); };
    auto Vr = [&](const Vec& v) { return Vr_mix_(mix_, v.data()); };
    // Reducing density, the reciprocal of the reducing volume.
    auto Dr = [&](const Vec& v) { return 1.0 / Vr_mix_(mix_, v.data()); };
    Vec dT{}, dV{}, dD{}, d2T{}, d2V{};
    dTr_dxi_mix_(mix_, x_.data(), dT.data());
    dVr_dxi_mix_(mix_, x_.data(), dV.data());
    dDr_dxi_mix_(mix_, x_.data(), dD.data());
    d2Tr_dxi2_mix_(mix_, x_.data(), d2T.data());
    d2Vr_dxi2_mix_(mix_, x_.data(), d2V.data());
    TpfMixMatrix mT, mV, mD;
    d2Tr_dxidxj_mix_(mix_, x_.data(), mT);
    d2Vr_dxidxj_mix_(mix_, x_.data(), mV);
    d2Dr_dxidxj_mix_(mix_, x_.data(), mD);
    for (int i = 0; i < 2; ++i) {
        ExpectClose(dT[i], Diff(Tr, x_, i), "dTr", i);
        ExpectClose(dV[i], Diff(Vr, x_, i), "dVr", i);
        ExpectClose(dD[i], Diff(Dr, x_, i), "dDr", i);
        // Lambdas that return the analytic gradients so they can be differenced again for second
        // derivatives.
        auto dTi = [&](const Vec& v) { Vec o{}; dTr_dxi_mix_(mix_, v.data(), o.data()); return o; };
        auto dVi = [&](const Vec& v) { Vec o{}; dVr_dxi_mix_(mix_, v.data(), o.data()); return o; };
        auto dDi = [&](const Vec& v) { Vec o{}; dDr_dxi_mix_(mix_, v.data(), o.data()); return o; };
        ExpectClose(d2T[i], Diff([&](const Vec& v) { return dTi(v)[i]; }, x_, i), "d2Tr", i);
        ExpectClose(d2V[i], Diff([&](const Vec& v) { return dVi(v)[i]; }, x_, i), "d2Vr", i);
        // The T matrix carries the second derivatives on its diagonal, the V
        // matrix zero there.
        EXPECT_EQ(mT.v[i][i], d2T[i]);
        EXPECT_EQ(mV.v[i][i], 0.0);
        for (int j = 0; j < 2; ++j) {
            // The density matrix is compared on its diagonal too. The T and V matrices are checked
            // off the diagonal only, after the skip.
            ExpectClose(mD.v[i][j], Diff([&](const Vec& v) { return dDi(v)[i]; }, x_, j), "d2Dr", i, j);
            if (i == j) continue;
            ExpectClose(mT.v[i][j], Diff([&](const Vec& v) { return dTi(v)[i]; }, x_, j), "d2Tr_ij", i, j);
            ExpectClose(mV.v[i][j], Diff([&](const Vec& v) { return dVi(v)[i]; }, x_, j), "d2Vr_ij", i, j);
        }
    }
}

// The reducing values depend only on x = n/Σn, so the x-weighted sum of n·∂/∂n_i must vanish. The
// looser bound on Tr fits its larger magnitude.
TEST_F(TpfMixComposition, MoleNumberDerivativesOfTheReducingValuesSumToZero) {
    Vec nd{}, nt{};
    mix_ndDr_dni_(mix_, x_.data(), nd.data());
    mix_ndTr_dni_(mix_, x_.data(), nt.data());
    EXPECT_NEAR(x_[0] * nd[0] + x_[1] * nd[1], 0.0, 1e-14);
    EXPECT_NEAR(x_[0] * nt[0] + x_[1] * nt[1], 0.0, 1e-12);
}

TEST_F(TpfMixComposition, FractionDerivativesAtConstantDeltaAndTau) {
    using Fn = double (*)(TPF_MEDIA*, const double*, double, double);
    using VFn = void (*)(TPF_MEDIA*, const double*, double, double, double*);
    // Each case pairs a vector derivative with the scalar function it differentiates; both are
    // taken at fixed delta_ and tau_.
    const struct {
        const char* name;
        VFn deriv;
        Fn f;
    } cases[] = {{"alpha_x", mix_dAlphar_dxi_, tpf_mix_alphar},
                 {"alpha_delta_x", mix_d2Alphar_dDeltadxi_, mix_dAlphar_dDelta_},
                 {"alpha_tau_x", mix_d2Alphar_dTaudxi_, mix_dAlphar_dTau_}};
    for (const auto& c : cases) {
        const Vec v = VecOf(c.deriv, x_, delta_, tau_);
        for (int i = 0; i < 2; ++i)
            ExpectClose(v[i], Diff([&](const Vec& y) { return c.f(mix_, y.data(), delta_, tau_); }, x_, i), c.name, i);
    }
    // n(d alpha_r/dn_i) at constant (delta, tau) with x independent: its
    // x_j-derivative.
    TpfMixMatrix M;
    // Entry [i][j] is the x_j-derivative of entry i of mix_ndAlphar_dni_.
    mix_dndAlphar_dnidxj_(mix_, x_.data(), delta_, tau_, M);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            ExpectClose(M.v[i][j],
                        Diff([&](const Vec& y) { return VecOf(mix_ndAlphar_dni_, y, delta_, tau_)[i]; }, x_, j),
                        "dndAlphar_dxj", i, j);
    // Delta and tau derivatives of n(d alpha_r/dn_i).
    const Vec dD = VecOf(mix_dndAlphar_dnidDelta_, x_, delta_, tau_);
    const Vec dT = VecOf(mix_dndAlphar_dnidTau_, x_, delta_, tau_);
    // An absolute step, since delta_ and tau_ are of order 1.
    const double h = 1e-6;
    for (int i = 0; i < 2; ++i) {
        ExpectClose(dD[i],
                    (VecOf(mix_ndAlphar_dni_, x_, delta_ + h, tau_)[i] - VecOf(mix_ndAlphar_dni_, x_, delta_ - h, tau_)[i]) /
                        (2 * h),
                    "d/ddelta", i);
        ExpectClose(dT[i],
                    (VecOf(mix_ndAlphar_dni_, x_, delta_, tau_ + h)[i] - VecOf(mix_ndAlphar_dni_, x_, delta_, tau_ - h)[i]) /
                        (2 * h),
                    "d/dtau", i);
    }
}

// Mole numbers n at constant T and total volume V: x = n / sum n,
// D = sum n / V, delta = D V_r(x), tau = T_r(x) / T.
class TpfMixMoleNumbers : public TpfMixComposition {
protected:
    const double T_ = 300.0;
    Vec n_{0.7, 0.3};
    // n_ equals x_, so the total is 1 mole and V_ = V_r(x_)/delta_ reproduces delta_ at the base
    // state.
    double V_ = 0.0;  // dm3, set so that delta = delta_ at n_
    void SetUp() override {
        TpfMixComposition::SetUp();
        V_ = Vr_mix_(mix_, x_.data()) / delta_;
    }
    struct State {
        Vec x;
        double ntot, delta, tau;
    };
    State At(const Vec& n) const {
        State s{};
        s.ntot = n[0] + n[1];
        s.x = {n[0] / s.ntot, n[1] / s.ntot};
        // delta follows the overall density Σn/V_ together with the composition-dependent reducing
        // volume.
        s.delta = s.ntot / V_ * Vr_mix_(mix_, s.x.data());
        s.tau = Tr_mix_(mix_, s.x.data()) / T_;
        return s;
    }
    double Tau() const { return Tr_mix_(mix_, x_.data()) / T_; }
    // n times the central difference in n_i of q(state).
    double NDiff(const std::function<double(const State&)>& q, int i) const {
        // With Σn = 1 at n_, the plain derivative in n_i equals n times that derivative, so no
        // factor is applied.
        return Diff([&](const Vec& n) { return q(At(n)); }, n_, i);
    }
};

TEST_F(TpfMixMoleNumbers, MoleNumberDerivativesAgreeWithCentralDifferences) {
    const double tau = Tau();
    // Immediately invoked lambdas keep the out-parameter results const.
    const Vec nd = [&] { Vec o{}; mix_ndDr_dni_(mix_, x_.data(), o.data()); return o; }();
    const Vec nt = [&] { Vec o{}; mix_ndTr_dni_(mix_, x_.data(), o.data()); return o; }();
    const Vec ndl = [&] { Vec o{}; mix_ndDelta_dni_(mix_, x_.data(), delta_, o.data()); return o; }();
    const Vec na = VecOf(mix_ndAlphar_dni_, x_, delta_, tau);
    const Vec dna = VecOf(mix_dnAlphar_dni_, x_, delta_, tau);
    const Vec nad = VecOf(mix_nddAlphar_dDeltadni_, x_, delta_, tau);
    for (int i = 0; i < 2; ++i) {
        ExpectClose(nd[i], NDiff([&](const State& s) { return 1.0 / Vr_mix_(mix_, s.x.data()); }, i), "n drho_r", i);
        ExpectClose(nt[i], NDiff([&](const State& s) { return Tr_mix_(mix_, s.x.data()); }, i), "n dT_r", i);
        ExpectClose(ndl[i], NDiff([&](const State& s) { return s.delta; }, i), "n ddelta", i);
        ExpectClose(na[i], NDiff([&](const State& s) { return tpf_mix_alphar(mix_, s.x.data(), s.delta, s.tau); }, i),
                    "n dalpha", i);
        // Differencing ntot·alpha_r gives ∂(n alpha_r)/∂n_i rather than n·∂alpha_r/∂n_i.
        ExpectClose(dna[i],
                    NDiff([&](const State& s) { return s.ntot * tpf_mix_alphar(mix_, s.x.data(), s.delta, s.tau); }, i),
                    "d(n alpha)", i);
        ExpectClose(nad[i],
                    NDiff([&](const State& s) { return mix_dAlphar_dDelta_(mix_, s.x.data(), s.delta, s.tau); }, i),
                    "n dalpha_delta", i);
    }
    TpfMixMatrix A;
    // A.v[j][i] holds n·∂/∂n_i of entry j of mix_dnAlphar_dni_. The later check demands that the
    // matrix be symmetric.
    mix_nddnAlphar_dnidnj_(mix_, x_.data(), delta_, tau, A);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            ExpectClose(A.v[j][i],
                        NDiff([&](const State& s) { return VecOf(mix_dnAlphar_dni_, s.x, s.delta, s.tau)[j]; }, i),
                        "n d2(n alpha)", j, i);
    EXPECT_NEAR(A.v[0][1], A.v[1][0], 1e-12 * (1.0 + std::fabs(A.v[0][1])));
}

TEST_F(TpfMixMoleNumbers, DerivativesAtConstantTemperatureAndDensity) {
    // D fixed, x independent: delta = D V_r(x), tau = T_r(x) / T.
    const double D = delta_ / Vr_mix_(mix_, x_.data()), tau = Tau();
    // With D fixed, moving x alone shifts delta and tau through the reducing functions.
    auto deltaOf = [&](const Vec& x) { return D * Vr_mix_(mix_, x.data()); };
    auto tauOf = [&](const Vec& x) { return Tr_mix_(mix_, x.data()) / T_; };
    const Vec aTV = VecOf(mix_dAlphar_dxi_TV_, x_, delta_, tau);
    const Vec adTV = VecOf(mix_d2Alphar_dDeltadxi_TV_, x_, delta_, tau);
    TpfMixMatrix M;
    mix_d2nAlphar_dnidxj_TV_(mix_, x_.data(), delta_, tau, M);
    for (int j = 0; j < 2; ++j) {
        ExpectClose(aTV[j], Diff([&](const Vec& x) { return tpf_mix_alphar(mix_, x.data(), deltaOf(x), tauOf(x)); }, x_, j),
                    "alpha TV", j);
        // The routine returns delta times the derivative, so the reference is scaled by delta_.
        ExpectClose(adTV[j],
                    delta_ * Diff([&](const Vec& x) { return mix_dAlphar_dDelta_(mix_, x.data(), deltaOf(x), tauOf(x)); },
                                  x_, j),
                    "delta alpha_delta TV", j);
        for (int i = 0; i < 2; ++i)
            ExpectClose(M.v[j][i],
                        Diff([&](const Vec& x) { return VecOf(mix_dnAlphar_dni_, x, deltaOf(x), tauOf(x))[i]; }, x_, j),
                        "d(n alpha)/dx TV", j, i);
    }
    // Temperature derivative of d(n alpha_r)/dn_i at constant D and x.
    Vec dT{};
    mix_ddnAlphar_dnidT_(mix_, x_.data(), D, T_, dT.data());
    // An absolute step of 1e-4 K at T_ = 300.
    const double h = 1e-4;
    for (int i = 0; i < 2; ++i) {
        // Holding delta_ and x fixed keeps the density constant; only tau = T_r(x)/T changes with
        // T.
        auto at = [&](double T) { return VecOf(mix_dnAlphar_dni_, x_, delta_, Tr_mix_(mix_, x_.data()) / T)[i]; };
        ExpectClose(dT[i], (at(T_ + h) - at(T_ - h)) / (2 * h), "d/dT", i);
    }
}

TEST_F(TpfMixMoleNumbers, DeltaTimesMixedDeltaCompositionDerivativeOfTheResidual) {
    // delta d2(alpha_r)/(dx_i ddelta) at constant T and density, from the
    // mixture residual alone: a central difference in delta (tau held) nested
    // in a central difference in x_i with delta = D V_r(x), tau = T_r(x)/T.
    // One fraction moved alone changes the reducing functions steeply (third
    // derivative about 1e4 here), hence the small step in x.
    const double D = delta_ / Vr_mix_(mix_, x_.data()), tau = Tau();
    auto alphaDelta = [&](const Vec& x) {
        // The inner delta step is relative, 1e-4 of the current delta.
        const double d = D * Vr_mix_(mix_, x.data()), t = Tr_mix_(mix_, x.data()) / T_, h = 1e-4 * d;
        return (tpf_mix_alphar(mix_, x.data(), d + h, t) - tpf_mix_alphar(mix_, x.data(), d - h, t)) / (2 * h);
    };
    const Vec out = VecOf(mix_deltad2Alphar_dxidDelta_, x_, delta_, tau);
    for (int i = 0; i < 2; ++i) {
        Vec up = x_, dn = x_;
        up[i] += 1e-5;
        dn[i] -= 1e-5;
        // Dividing by 2e-5 is dividing by twice the x step.
        const double reference = delta_ * (alphaDelta(up) - alphaDelta(dn)) / 2e-5;
        EXPECT_NEAR(out[i], reference, 1e-6 * (1.0 + std::fabs(reference))) << i;
    }
}

TEST_F(TpfMixComposition, PairsWithoutDepartureAddNothing) {
    // F = 0 removes the departure contribution from every composition
    // derivative: alpha_x_i is then the pure-fluid alpha of i.
    mix_->mixture_data->f_pair[0][1] = mix_->mixture_data->f_pair[1][0] = 0.0;
    const Vec ax = VecOf(mix_dAlphar_dxi_, x_, delta_, tau_);
    for (int i = 0; i < 2; ++i) {
        // A unit composition selects the pure fluid i at the same delta_ and tau_.
        const Vec e = i == 0 ? Vec{1.0, 0.0} : Vec{0.0, 1.0};
        EXPECT_NEAR(ax[i], tpf_mix_alphar(mix_, e.data(), delta_, tau_), 1e-14);
    }
    const double a = tpf_mix_alphar(mix_, x_.data(), delta_, tau_);
    // Without departure, alpha_r is linear in the fractions. The x-weighted sum of its
    // x-derivatives must therefore return alpha_r itself.
    EXPECT_NEAR(a, x_[0] * ax[0] + x_[1] * ax[1], 1e-14);
}

}  // namespace

// Mixture transport: one-fluid corresponding states on the N2 reference with
// equivalent molar masses of the constituents.
#include "twophase/tpf_transport_mix.h"

#include <algorithm>
#include <cmath>

#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_transport_ecs.h"

namespace {

// Bounds every per-constituent array. constituentCount clamps to it, so no loop indexes past it.
constexpr int kN = TPF_MAX_CONSTITUENTS;

// Interaction coefficient of a pair: the medium's own transport tables when
// set, otherwise those of its mixture data.  A constituent with itself has
// no interaction, whatever the mixture data hold on the diagonal.
double pairValue(const TPF_MEDIA* media, bool viscosity, int table, int i, int j) {
    // The medium's own tables take priority and are used as they are, diagonal included; only the
    // mixture-data fallback forces zero on the diagonal. Viscosity uses tables 0 (sigma), 1
    // (epsilon), 2 (f) and 3 (h); conductivity uses 0 (phi), 1 (f) and 2 (h).
    const TpfMixTransportPairs* p = media->transport_owned.mix_pairs;
    if (p) return viscosity ? p->mu_pair[table][i][j] : p->lambda_pair[table][i][j];
    const TPF_MIXTURE_DATA* d = media->mixture_data;
    // With no tables at all, every pair has zero interaction.
    if (!d || i == j) return 0.0;
    return viscosity ? d->mu_pair[table][i][j] : d->lambda_pair[table][i][j];
}

// A negative count gives 0, so every loop over constituents is skipped.
int constituentCount(const TPF_MEDIA* media) { return std::clamp(media->n_constituents, 0, kN); }

// Dilute-gas viscosity from Lennard-Jones values, micro Pa s.
double ljViscosity(double T, double M, double sigma, double eps) {
    // The result is in micro Pa s. lam_mix_ uses it as it is, while tpf_mix_dilute_viscosity
    // scales it by 1e-6.
    return 0.026692 * std::sqrt(T * M) / (sigma * sigma * omegas_(2, 2, T / eps));
}

struct Conformal {
    double t, rho;
};

// The conformal state of a constituent against `ref`, with plain
// critical-point scaling in the gas-like region; returns the state reached.
Conformal conformalAgainst(TPF_EOS_HELMHOLTZ* ref, const TPF_MEDIA* c, double Ti, double rhoI, double alpha, double z,
                           bool* gasLike) {
    const TPF_EOS_HELMHOLTZ_DATA* r = ref->data;
    // Starting guess: temperature and density scaled by the ratio of the reference's critical
    // value to the constituent's.
    Conformal s{r->t_crit * Ti / c->t_crit, rhoI * r->rho_crit / c->rho_crit};
    *gasLike = z > 0.3 && c->gas_constant * z * s.t * s.rho < 1.1 * r->p_crit && s.rho < r->rho_crit;
    if (!*gasLike) tpf_conformal_td_(ref, &s.rho, &s.t, alpha, z);
    return s;
}

// Excess viscosity of a constituent with its own corresponding-states model.
double ecsConstituentExcess(TPF_MEDIA* c, double Ti, double rhoI) {
    const TPF_TRNSP_ECS_DATA* e = c->ecs_data;
    const TPF_EOS_HELMHOLTZ_DATA* ref = e->reference->data;
    const TPF_EOS_HELMHOLTZ_DATA* own = c->eos_helmholtz->data;
    double alpha = 0.0, z = 0.0;
    // Called with mass density. The result is ignored, so alpha and z stay 0 when the kind has no
    // formulation.
    tpf_transport_residual(c, c->molar_mass_g * rhoI, Ti, &alpha, &z);
    bool gas = false;
    const Conformal s1 = conformalAgainst(e->reference, c, Ti, rhoI, alpha, z, &gas);
    const double f1 = gas ? c->t_crit / ref->t_crit : Ti / s1.t;
    const double h1 = gas ? ref->rho_crit / c->rho_crit : s1.rho / rhoI;
    const Conformal s2 = conformalAgainst(c->eos_helmholtz, c, Ti, rhoI, alpha, z, &gas);
    const double f2 = gas ? f1 * own->t_crit / c->t_crit : f1 * s2.t / Ti;
    const double h2 = gas ? h1 * c->rho_crit / own->rho_crit : h1 * rhoI / s2.rho;
    // Reduced density of the constituent on its own equation of state, the argument of psi.
    const double rhoR = rhoI * h1 / (h2 * c->rho_crit);
    const double psi = shapefactor_(e->n_psi, e->psi, rhoR);
    return mu_comp_B2_(c->mu_data, Ti / f2, psi * rhoI * h1) * std::sqrt(f2 * c->molar_mass_g / ref->molar_mass_g) *
           std::pow(h2, -2.0 / 3.0);
}

struct MixState {
    int n;
    double rhoM, t0, rho0, f, h;
    double fi[kN], hi[kN], ti[kN], rhoi[kN];
};

MixState mixState(TPF_MEDIA* media, double rho, double T) {
    MixState s{};
    s.n = constituentCount(media);
    // Molar density from mass density.
    s.rhoM = rho / media->molar_mass_g;
    // Gives the reference state (t0, rho0), the mixture factors f and h, and the per-constituent
    // fi and hi.
    transfer_function_ecs_(media, T, rho, &s.t0, &s.rho0, &s.f, &s.h, s.fi, s.hi);
    for (int i = 0; i < s.n; ++i) {
        // Each constituent's own state. For example T = 300, f = 1.2 and fi = 1.5 give ti = 375.
        s.ti[i] = T * s.fi[i] / s.f;
        s.rhoi[i] = s.rhoM * s.h / s.hi[i];
    }
    return s;
}

// Sum over pairs of x_i x_j g(f_ij, M_ij) h_ij^(4/3) with van der Waals mixing.
template <class G>
double mixingSum(const TPF_MEDIA* media, const MixState& s, const double* mEq, bool viscosity, G g) {
    // Pair-table indices for the f and h combining rules. Viscosity tables 0-1 and conductivity
    // table 0 are used elsewhere.
    const int kf = viscosity ? 2 : 1, lh = viscosity ? 3 : 2;
    double sum = 0.0;
    for (int i = 0; i < s.n; ++i) {
        for (int j = 0; j < s.n; ++j) {
            // For example molar masses 28 and 44 give 2 * 28 * 44 / 72 ≈ 34.2.
            const double mij = 2.0 * mEq[i] * mEq[j] / (mEq[i] + mEq[j]);
            const double fij = std::sqrt(s.fi[i] * s.fi[j]) * (1.0 - pairValue(media, viscosity, kf, i, j));
            // Cube of the mean cube root. For example hi = 1 and hj = 8 give (1 + 2)^3 / 8 =
            // 3.375.
            const double c = std::cbrt(s.hi[i]) + std::cbrt(s.hi[j]);
            const double hij = c * c * c / 8.0 * (1.0 - pairValue(media, viscosity, lh, i, j));
            sum += media->mole_fractions[i] * media->mole_fractions[j] * g(fij, mij) * std::pow(hij, 4.0 / 3.0);
        }
    }
    return sum;
}

}  // namespace

// Pair collision integrals give a linear system with a right-hand side of ones. Its solution
// weights each constituent. The ratio eta0_i / eta_ii swaps the Lennard-Jones pure value for the
// constituent's own dilute viscosity.
double tpf_mix_dilute_viscosity(const TPF_MEDIA* media, double T) {
    const int n = constituentCount(media);
    double M[kN], sig[kN], eps[kN], eta0[kN];
    for (int i = 0; i < n; ++i) {
        const TPF_MEDIA* c = media->constituents[i];
        M[i] = c->molar_mass_g;
        tpf_mix_lennard_jones(c, &sig[i], &eps[i]);
        // Composite viscosity constituents use their own dilute correlation; others use the
        // Lennard-Jones value scaled by 1e-6.
        eta0[i] = c->mu_model == 1 ? chapman_enskog2_(c->mu_data, T) : 1e-6 * ljViscosity(T, M[i], sig[i], eps[i]);
    }
    double mab[kN][kN], eta[kN][kN], q[kN][kN];
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            mab[a][b] = 2.0 * M[a] * M[b] / (M[a] + M[b]);
            const double e = (1.0 - pairValue(media, true, 1, a, b)) * std::sqrt(eps[a] * eps[b]);
            // A zero epsilon, as from a constituent without Lennard-Jones values, returns 0 before
            // T / e divides by it.
            if (e == 0.0) return 0.0;
            const double s = (1.0 - pairValue(media, true, 0, a, b)) * (sig[a] + sig[b]) / 2.0;
            const double root = std::sqrt(T * mab[a][b]) / (s * s);
            eta[a][b] = 0.026692 * root / omegas_(2, 2, T / e);
            q[a][b] = 0.3203 * root / omegas_(1, 1, T / e);
        }
    }
    // Augmented matrix; column n holds the ones of the right-hand side.
    double H[kN][kN + 1];
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) {
                // Kronecker deltas as doubles.
                const double dab = a == b, dbk = b == k;
                sum += media->mole_fractions[k] * mab[a][k] * mab[a][k] *
                       (M[b] * (dab - dbk) / (M[k] * q[a][k]) + (dab + dbk) / (2.0 * eta[a][k]));
            }
            H[a][b] = sum / (M[a] * M[b]);
        }
        H[a][n] = 1.0;
    }
    // Gauss-Jordan elimination, pivot rows in order.
    for (int p = 0; p < n; ++p) {
        // Each row is divided by its own diagonal and eliminated from all other rows, so column n
        // ends up holding the solution.
        const double piv = H[p][p];
        for (int c = p; c <= n; ++c) H[p][c] /= piv;
        for (int r = 0; r < n; ++r) {
            if (r == p) continue;
            const double f = H[r][p];
            for (int c = p; c <= n; ++c) H[r][c] -= f * H[p][c];
        }
    }
    double result = 0.0;
    for (int i = 0; i < n; ++i) result += media->mole_fractions[i] * H[i][n] * eta0[i] / eta[i][i];
    return result;
}

// Values come from the composite viscosity record or the ECS record. Otherwise both are zero and
// the result is false.
bool tpf_mix_lennard_jones(const TPF_MEDIA* c, double* sigma, double* epsK) {
    if (c->mu_model == 1 && c->mu_data) {
        *sigma = c->mu_data->lj[0];
        *epsK = c->mu_data->lj[1];
        return true;
    }
    if (c->mu_model == 5 && c->ecs_data) {
        *sigma = c->ecs_data->sigma;
        *epsK = c->ecs_data->eps_k;
        return true;
    }
    *sigma = *epsK = 0.0;
    return false;
}

bool tpf_mix_constituents_supported(const TPF_MEDIA* media, int* bad) {
    // The first failing index goes to *bad, which is left untouched when all constituents pass.
    for (int i = 0; i < constituentCount(media); ++i) {
        const TPF_MEDIA* c = media->constituents[i];
        // Every constituent is mapped on its own Helmholtz equation of state.
        bool ok = c && c->mu_data && c->eos_helmholtz && c->eos_helmholtz->data;
        // ECS viscosity needs a record with a reference. Any viscosity model other than 1 or 5
        // fails.
        if (ok && c->mu_model == 5) ok = c->ecs_data && c->ecs_data->reference;
        else if (ok) ok = c->mu_model == 1;
        ok = ok && c->lambda_data && (c->lambda_model == 1 || (c->lambda_model == 4 && c->ecs_data));
        if (!ok) {
            *bad = i;
            return false;
        }
    }
    return true;
}

extern "C" {

// Only (1,1) has its own fit here. Every other pair, (2,2) included, goes to omega3_.
double omegas_(int i, int j, double tStar) {
    if (i == 1 && j == 1)
        return 1.06036 * std::pow(tStar, -0.1561) + 0.193 * std::exp(-0.47635 * tStar) +
               1.03587 * std::exp(-1.52996 * tStar) + 1.76474 * std::exp(-3.89411 * tStar);
    return omega3_(tStar);
}

// Equivalent molar masses make each constituent's excess match the reference's. For one
// constituent with fi = f, hi = h, d = dRef and zero pair values, the sum is sqrt(m0) h^2, and the
// excess part reduces to dRef.
double mu_mix_(TPF_MEDIA* media, double rho, double T) {
    const MixState s = mixState(media, rho, T);
    const double m0 = media->ecs_data->reference->data->molar_mass_g;
    const double dRef = mu_comp_B2_(media->mu_data, s.t0, s.rho0);
    double mEq[kN];
    for (int i = 0; i < s.n; ++i) {
        TPF_MEDIA* c = media->constituents[i];
        const double d = c->mu_model == 1 ? mu_comp_B2_(c->mu_data, s.ti[i], s.rhoi[i])
                                          : ecsConstituentExcess(c, s.ti[i], s.rhoi[i]);
        const double ratio = d / dRef;
        mEq[i] = m0 * ratio * ratio * std::pow(s.hi[i], 4.0 / 3.0) / s.fi[i];
    }
    const double sum = mixingSum(media, s, mEq, true, [](double f, double m) { return std::sqrt(f * m); });
    return tpf_mix_dilute_viscosity(media, T) + dRef * sum / (s.h * s.h * std::sqrt(m0));
}

// The same one-constituent check gives a background excess of exactly dRef. The dilute part
// combines each constituent's internal and translational conductivity.
double lam_mix_(TPF_MEDIA* media, double rho, double T, double lambdaCrit) {
    const MixState s = mixState(media, rho, T);
    const double m0 = media->ecs_data->reference->data->molar_mass_g;
    const double R = media->gas_constant;
    const double dRef = thc_residual(media->lambda_data->coeffs, s.t0, s.rho0);
    double mEq[kN], etaStar[kN], M[kN], lDilute[kN];
    for (int i = 0; i < s.n; ++i) {
        TPF_MEDIA* c = media->constituents[i];
        M[i] = c->molar_mass_g;
        double sig, eps;
        tpf_mix_lennard_jones(c, &sig, &eps);
        etaStar[i] = ljViscosity(T, M[i], sig, eps);
        const bool ecs = c->lambda_model == 4;
        // The fint shape factor comes from the ECS record, otherwise the constant 0.00132.
        const double fint = ecs ? shapefactor_(c->ecs_data->n_fint, c->ecs_data->fint, T) : 0.00132;
        // cv0 is brought to molar form, and R - 2.5R subtracts the translational share.
        const double lInt = fint * etaStar[i] / M[i] * (ideal_cv0_(c, T) * M[i] * 0.001 + R - 2.5 * R);
        double lTr, dLam;
        if (!ecs) {
            // Composite: the translational part is the constituent's dilute conductivity minus the
            // internal part.
            lTr = thc_dilute_gas(c, T) - lInt;
            dLam = thc_residual(c->lambda_data->coeffs, s.ti[i], s.rhoi[i]);
        } else {
            lTr = 0.015 * R * etaStar[i] / (4.0 * M[i]);
            double t1, r1, f1, h1, fi[kN], hi[kN];
            // Maps the constituent onto its own ECS reference; chi corrects the density given to
            // the reference's residual conductivity.
            transfer_function_ecs_(c, s.ti[i], M[i] * s.rhoi[i], &t1, &r1, &f1, &h1, fi, hi);
            const double chi = shapefactor_(c->ecs_data->n_chi, c->ecs_data->chi, s.rhoi[i] / c->rho_crit);
            const double mr = c->ecs_data->reference->data->molar_mass_g;
            dLam = std::sqrt(f1 * mr / M[i]) * std::pow(h1, -2.0 / 3.0) *
                   thc_residual(c->lambda_data->coeffs, t1, s.rhoi[i] * h1 * chi);
        }
        // The floor keeps dRef / dLam finite when the residual is zero or negative.
        dLam = std::max(dLam, 1e-16);
        lDilute[i] = lInt + lTr;
        const double ratio = dRef / dLam;
        mEq[i] = m0 * ratio * ratio * s.fi[i] / std::pow(s.hi[i], 4.0 / 3.0);
    }
    const double sum = mixingSum(media, s, mEq, false, [](double f, double m) { return std::sqrt(f / m); });
    double l0 = 0.0;
    for (int i = 0; i < s.n; ++i) {
        double den = 0.0;
        for (int j = 0; j < s.n; ++j) {
            const double a = 1.0 + std::sqrt(etaStar[i] / etaStar[j]) * std::pow(M[j] / M[i], 0.25);
            // For i = j with zero pair value, phi = 4 / sqrt(16) = 1.
            const double phi = (1.0 - pairValue(media, false, 0, i, j)) * a * a / std::sqrt(8.0 * (1.0 + M[i] / M[j]));
            den += media->mole_fractions[j] * phi;
        }
        l0 += media->mole_fractions[i] * lDilute[i] / den;
    }
    const double background = dRef * sum * std::sqrt(m0) / (s.h * s.h) + l0;
    // The enhancement is capped at the background, so the result never exceeds twice the
    // background. For example a background of 0.02 and an enhancement of 0.05 give 0.04.
    return background + std::min(lambdaCrit, background);
}

}  // extern "C"

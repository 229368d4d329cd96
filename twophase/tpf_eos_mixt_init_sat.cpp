// Phase-envelope points of a mixture marched in the parent phase's density.
#include "twophase/tpf_eos_mixt_init_sat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "linalg/denselu.h"
#include "linalg/newton.h"
#include "runtime/messages.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_mix_sat_iterative.h"
#include "twophase/tpf_utils.h"

namespace {

// Relative density difference below which the two phases of a marched point
// count as merged (the critical neighbourhood).
constexpr double kApart = 0.03;

// Molar gas constant in J/(mol K), used in the ln(D·kR·T/1000) terms of densityNewton and in the
// denominator of check_region's X.
constexpr double kR = 8.3144598;
// Size of every per-constituent stack array and of the x_incipient columns. Loops run over
// n_constituents, and saved compositions are zero-padded from there up to N.
constexpr int N = TPF_SAT_INIT_COMPONENTS;

// Zero-filled column of capacity doubles for one table field; a failed allocation is reported
// through MemoryError.
double* column(int capacity) {
    auto* a = static_cast<double*>(std::calloc(std::size_t(capacity), sizeof(double)));
    if (!a) MemoryError("SAT_INIT_DATA_create_instance");
    return a;
}

// Shifts a[pos..count-1] up one place and writes v at pos, so a[count] must lie inside the array.
// Example: a = {1, 2, 3}, count 3, pos 1 and v 9 give {1, 9, 2, 3}.
template <class V>
void insertAt(V* a, int pos, int count, V v) {
    for (int k = count; k > pos; --k) a[k] = a[k - 1];
    a[pos] = v;
}

// Wilson start temperature residual, data {p (kPa), medium}.
struct WilsonData {
    double p;
    TPF_MEDIA* m;
};
// Wilson estimate of a constituent's K value: p_crit/p · exp(5.373(1 + acentric factor)(1 −
// T_crit/T)). p must be in the unit of p_crit.
double wilsonK(const TPF_MEDIA* c, double T, double p) {
    return c->p_crit * std::exp(5.373 * (1.0 + c->acentric_factor) * (1.0 - c->t_crit / T)) / p;
}

}  // namespace

extern "C" {

// calloc leaves every column zeroed and count at zero, and every spline handle is set to -1. The
// caller owns the returned struct; reset frees only its columns.
SAT_INIT_DATA* SAT_INIT_DATA_create_instance(TPF_MEDIA* medium, int capacity) {
    auto* t = static_cast<SAT_INIT_DATA*>(std::calloc(1, sizeof(SAT_INIT_DATA)));
    if (!t) MemoryError("SAT_INIT_DATA_create_instance");
    t->medium = medium;
    t->capacity = capacity;
    t->d_parent = column(capacity);
    for (auto& x : t->x_incipient) x = column(capacity);
    t->t_sat = column(capacity);
    t->p_sat = column(capacity);
    t->d_incipient = column(capacity);
    t->kind_parent = static_cast<int*>(std::calloc(std::size_t(capacity), sizeof(int)));
    t->kind_incipient = static_cast<int*>(std::calloc(std::size_t(capacity), sizeof(int)));
    if (!t->kind_parent || !t->kind_incipient) MemoryError("SAT_INIT_DATA_create_instance");
    t->spline_t = t->spline_p = t->spline_d_incipient = -1;
    for (auto& h : t->spline_x_incipient) h = -1;
    return t;
}

// Frees and nulls every column and empties the table, leaving the struct itself, its medium and
// its spline handles as they are. A null table is ignored.
void SAT_INIT_DATA_reset_instance(SAT_INIT_DATA* t) {
    if (!t) return;
    std::free(t->d_parent);
    for (auto& x : t->x_incipient) {
        std::free(x);
        x = nullptr;
    }
    std::free(t->t_sat);
    std::free(t->p_sat);
    std::free(t->d_incipient);
    std::free(t->kind_parent);
    std::free(t->kind_incipient);
    t->d_parent = t->t_sat = t->p_sat = t->d_incipient = nullptr;
    t->kind_parent = t->kind_incipient = nullptr;
    t->count = 0;
}

// Inserts one row at pos and moves later rows down; returns 1 when the table is full or pos lies
// outside 0..capacity-1. A pos past the last row appends: count 4, pos 7 and capacity 10 store the
// row at 4.
int SAT_INIT_DATA_saveSolution(TPF_MEDIA* medium, const double* y, int kindParent, double p, double T, double D,
                               double Dinc, int kindInc, int pos, SAT_INIT_DATA* t) {
    if (pos < 0 || pos >= t->capacity || t->count >= t->capacity) return 1;
    if (pos > t->count) pos = t->count;
    const int n = t->count;
    insertAt(t->d_parent, pos, n, D);
    for (int i = 0; i < N; ++i) insertAt(t->x_incipient[i], pos, n, i < medium->n_constituents ? y[i] : 0.0);
    insertAt(t->t_sat, pos, n, T);
    insertAt(t->p_sat, pos, n, p);
    insertAt(t->d_incipient, pos, n, Dinc);
    insertAt(t->kind_parent, pos, n, kindParent);
    insertAt(t->kind_incipient, pos, n, kindInc);
    t->count = n + 1;
    return 0;
}

// Reverses every column in place. The falling sweep flips the table so it can append at the end,
// then flips it back.
void SAT_INIT_DATA_flipTables(SAT_INIT_DATA* t) {
    const int n = t->count;
    std::reverse(t->d_parent, t->d_parent + n);
    for (auto* x : t->x_incipient) std::reverse(x, x + n);
    std::reverse(t->t_sat, t->t_sat + n);
    std::reverse(t->p_sat, t->p_sat + n);
    std::reverse(t->d_incipient, t->d_incipient + n);
    std::reverse(t->kind_parent, t->kind_parent + n);
    std::reverse(t->kind_incipient, t->kind_incipient + n);
}

// Far from the critical density the state is classified by density alone: liquid above 2·rho_crit,
// vapour below 0.5·rho_crit. Between those, the phase-identification parameter Π = 2 − D(p_TD/p_T
// − p_DD/p_D) decides, with liquid when Π > 1. Example: rho_crit 10 and D 25 give liquid without
// any derivative. A zero first derivative, which would divide by zero, gives vapour.
void sat_calc_utils_get_phase_state_from_TD(TPF_MEDIA* m, const double* x, int* kind, double T, double D) {
    const double rc = m->rho_crit;
    if (D > 2.0 * rc) {
        *kind = TPF_PHASE_LIQUID;
        return;
    }
    if (D < 0.5 * rc) {
        *kind = TPF_PHASE_VAPOR;
        return;
    }
    const double pT = mix_dpdT_(m, x, D, T), pD = mix_dp_dDmolL_(m, x, D, T);
    if (pT == 0.0 || pD == 0.0) {
        *kind = TPF_PHASE_VAPOR;
        return;
    }
    const double pi = 2.0 - D * (mix_d2p_dTDmolL_(m, x, D, T) / pT - mix_d2p_dDmolL2_(m, x, D, T) / pD);
    *kind = pi > 1.0 ? TPF_PHASE_LIQUID : TPF_PHASE_VAPOR;
}

// Takes p in kPa and converts it to Pa for mix_pt_to_D. When the requested branch fails, the other
// branch is tried starting from whatever *D then holds. The result is that of the last attempt,
// and *kind is reclassified from the final density whether or not one was found.
int sat_calc_utils_pt_to_D_postTreated(TPF_MEDIA* m, DATA_SPINO* spino, int* kind, const double* x, double p,
                                       double T, double* D) {
    int r = mix_pt_to_D(m, spino, *kind, x, 1000.0 * p, T, D);
    if (r && (*kind == TPF_PHASE_LIQUID || *kind == TPF_PHASE_VAPOR)) {
        const int other = *kind == TPF_PHASE_LIQUID ? TPF_PHASE_VAPOR : TPF_PHASE_LIQUID;
        r = mix_pt_to_D(m, spino, other, x, 1000.0 * p, T, D);
    }
    sat_calc_utils_get_phase_state_from_TD(m, x, kind, T, *D);
    return r;
}

// Returns 0 when density D on branch kind is acceptable at T, 1 when not. A failed spinodal lookup
// rejects; a temperature clamped to the table's top accepts with no further checks. Otherwise X,
// built from reduced residual Helmholtz derivatives, must not exceed 0.001, and the density must
// lie on its branch's side of the spinodal.
int sat_calc_utils_check_region(TPF_MEDIA* m, DATA_SPINO* spino, int kind, const double* x, double T, double D) {
    double Dsp = D, psp = 0.0;
    int flag = 0;
    if (get_spinodal_point_value_from_t(m, spino, kind, x, T, &Dsp, &psp, &flag)) return 1;
    if (flag == 1) return 0;
    // Reduced density D·Vr and inverse reduced temperature Tr/T of composition x, the arguments of
    // the alpha-r derivatives.
    const double d = D * Vr_mix_(m, x), tau = Tr_mix_(m, x) / T;
    const double ad = mix_dAlphar_dDelta_(m, x, d, tau), add = mix_d2Alphar_dDelta2_(m, x, d, tau);
    const double adt = mix_d2Alphar_dDeltadTau_(m, x, d, tau), addt = mix_d3Alphar_dDelta2dTau_(m, x, d, tau);
    const double adtt = mix_d3Alphar_dDeltadTau2_(m, x, d, tau);
    const double w = 1.0 + d * ad - d * tau * adt, g = 1.0 + 2.0 * d * ad + d * d * add;
    const double Nn = w + d * ad + d * d * add - d * tau * adt - d * d * tau * addt - g * d * tau * tau * adtt / w;
    const double X = Nn / (-kR * D * D * w * w);
    if (X > 0.001) return 1;
    // A vapour may not be denser than its spinodal and a liquid not lighter; any other kind
    // passes.
    if (kind == TPF_PHASE_VAPOR) return D > Dsp ? 1 : 0;
    if (kind == TPF_PHASE_LIQUID) return D < Dsp ? 1 : 0;
    return 0;
}

// Computes K = exp(lnK) and the incipient composition y = z/K, normalised to sum one. Example: z =
// {0.5, 0.5} and lnK = {ln 2, 0} give K = {2, 1} and y = {1/3, 2/3}. A zero sum leaves y
// unnormalised.
void sat_calc_utils_calculate_incipient_compo(TPF_MEDIA* m, const double* lnK, double* K, double* y) {
    const int n = m->n_constituents;
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        K[i] = std::exp(lnK[i]);
        y[i] = m->mole_fractions[i] / K[i];
        s += y[i];
    }
    if (s != 0.0)
        for (int i = 0; i < n; ++i) y[i] /= s;
}

// Residual 1 − Σ z_i/K_i(T), with Wilson K values at the data's pressure; its root is the Wilson
// dew temperature. The status is always 1.
void sat_calc_from_pressure_temp_guess_ndnrfct(double* T, int*, void* data, double* f, int* status) {
    auto* d = static_cast<WilsonData*>(data);
    double s = 0.0;
    for (int i = 0; i < d->m->n_constituents; ++i) s += d->m->mole_fractions[i] / wilsonK(d->m->constituents[i], *T, d->p);
    *f = 1.0 - s;
    *status = 1;
}

// Dew point at fixed p (kPa): the vapour keeps the feed z while Newton solves for the incipient
// liquid x and T. The unknowns are the liquid fractions of every constituent except the dependent
// one, plus T. The equations equate the vapour's and liquid's mix_xlnphi_ values. At most 30
// iterations run, and 0 is returned only on convergence. T, both densities and x are written back
// even on failure.
int sat_calc_dew_point_newton(TPF_MEDIA* m, DATA_SPINO* spino, double p, double* Tio, double* x, double* DVio,
                              double* DLio, int* iterations) {
    const int n = m->n_constituents;
    const double* z = m->mole_fractions;
    std::vector<int> rank(std::size_t(n), 0);
    for (int i = 0; i < n; ++i) rank[std::size_t(i)] = i;
    // Sorts constituents by falling feed fraction, and the last becomes dependent. Ties keep index
    // order, so z = {0.5, 0.5} makes constituent 1 dependent.
    std::stable_sort(rank.begin(), rank.end(), [&](int a, int b) { return z[a] > z[b]; });
    const int dep = rank[std::size_t(n - 1)];
    std::vector<double> J(std::size_t(n * n)), r(std::size_t(n), 0.0), delta(std::size_t(n), 0.0);
    double T = *Tio, DV = *DVio, DL = *DLio;
    bool conv = false, failed = false;
    int it = 0;
    for (; it < 30 && !conv && !failed; ++it) {
        int kv = TPF_PHASE_VAPOR, kl = TPF_PHASE_LIQUID;
        if (sat_calc_utils_pt_to_D_postTreated(m, spino, &kv, z, p, T, &DV) ||
            sat_calc_utils_pt_to_D_postTreated(m, spino, &kl, x, p, T, &DL)) {
            failed = true;
            break;
        }
        double lv[N], ll[N], tv[N], tl[N];
        mix_xlnphi_(m, z, DV, T, lv);
        mix_xlnphi_(m, x, DL, T, ll);
        mix_dlnphiidT_(m, z, DV, T, tv);
        mix_dlnphiidT_(m, x, DL, T, tl);
        TpfMixMatrix A, B;
        mix_dlnphiidxj_TPZ_(m, x, DL, T, A);
        mix_dlnphiidxj_(m, x, DL, T, B);
        for (int i = 0; i < n; ++i) {
            r[std::size_t(i)] = -(lv[i] - ll[i]);
            // Element [k][i] of the derivative matrices is d/dx_k of
            // constituent i's term; the dependent fraction x_dep enters
            // through x_dep = 1 - sum of the others.
            const double am = B.v[dep][i] + (i == dep ? 1.0 / x[dep] : 0.0);
            for (int c = 0; c < n - 1; ++c) {
                const int k = rank[std::size_t(c)];
                // J is column-major: entry (i, c) is equation i's derivative with respect to the
                // c-th independent fraction, and column n-1 holds the temperature derivative.
                J[std::size_t(i + n * c)] = -(A.v[k][i] - am);
            }
            J[std::size_t(i + n * (n - 1))] = tv[i] - tl[i];
        }
        int nn = n;
        if (!matsol_(&nn, J.data(), r.data(), delta.data())) {
            failed = true;
            break;
        }
        // For the dependent constituent the implied change is minus the sum of the other changes.
        auto liquidChange = [&](int c) {
            if (c < n - 1) return std::fabs(delta[std::size_t(c)]);
            double s = 0.0;
            for (int k = 0; k < n - 1; ++k) s += delta[std::size_t(k)];
            return std::fabs(s);
        };
        double big = 0.0;
        for (double v : delta) big = std::max(big, std::fabs(v));
        // A step whose largest entry is below 1e-6 counts as converged and is still applied.
        // Larger steps are halved until no liquid fraction moves by more than 0.05, so a change of
        // 0.2 is halved twice. A step shrunk below 1e-10 ends the solve as failed.
        if (big >= 1e-6) {
            bool tiny = false;
            while (true) {
                double worst = 0.0;
                for (int c = 0; c < n; ++c) worst = std::max(worst, liquidChange(c));
                if (worst <= 0.05) break;
                for (double& v : delta) v *= 0.5;
                big = 0.0;
                for (double v : delta) big = std::max(big, std::fabs(v));
                if (big < 1e-10) {
                    tiny = true;
                    break;
                }
            }
            if (tiny) failed = true;
        } else {
            conv = true;
        }
        double s = 0.0;
        for (int c = 0; c < n - 1; ++c) {
            const int k = rank[std::size_t(c)];
            x[k] += delta[std::size_t(c)];
            s += x[k];
        }
        x[dep] = 1.0 - s;
        T += delta[std::size_t(n - 1)];
    }
    if (iterations) *iterations = it;
    *Tio = T;
    *DVio = DV;
    *DLio = DL;
    return conv && !failed ? 0 : 1;
}

// Finds the first saturation point from a pressure in kPa. Each attempt raises p first, tenfold
// below 10 and twofold above, so a start of 1e-4 tries 1e-3, 1e-2, …, 10, 20, 40. A failed Wilson
// start, dew Newton or region check moves on to the next pressure. Returns 1 once p reaches
// MaxP/1000 or 1e6.
int sat_calc_from_pressure_find_and_save_next_point(TPF_MEDIA* m, DATA_SPINO* spino, int pos, double p,
                                                    SAT_INIT_DATA* table) {
    const int n = m->n_constituents;
    const double* z = m->mole_fractions;
    while (true) {
        if (p >= mix_MaxP_(m, z) / 1000.0 || p >= 1e6) return 1;
        p = p < 10.0 ? p * 10.0 : p * 2.0;

        // Wilson start; an unconverged start fails the attempt.
        double T = 0.0;
        for (int i = 0; i < n; ++i) {
            const TPF_MEDIA* c = m->constituents[i];
            // Start temperature: the feed-weighted mean of the temperatures at which each
            // constituent's Wilson K equals 1 at p.
            T += z[i] * c->t_crit / (1.0 - std::log(p / c->p_crit) / (5.373 * (1.0 + c->acentric_factor)));
        }
        WilsonData wd{p, m};
        int one = 1, maxit = 100, converged = 0, verbose = 0;
        double ftol = 1e-7, xtol = 1e-9;
        ndnr_quiet_(&T, &one, sat_calc_from_pressure_temp_guess_ndnrfct, nullptr, &wd, &ftol, &xtol, &maxit,
                    &converged, nullptr, &verbose);
        if (!converged || !std::isfinite(T) || T <= 0.0) continue;
        double x[N] = {}, sum = 0.0;
        for (int i = 0; i < n; ++i) {
            x[i] = z[i] / wilsonK(m->constituents[i], T, p);
            sum += x[i];
        }
        if (sum > 0.0)
            for (int i = 0; i < n; ++i) x[i] /= sum;

        double DV = -1.0, DL = -1.0;
        if (sat_calc_dew_point_newton(m, spino, p, &T, x, &DV, &DL, nullptr) != 0) continue;
        if (sat_calc_utils_check_region(m, spino, TPF_PHASE_VAPOR, z, T, DV) ||
            sat_calc_utils_check_region(m, spino, TPF_PHASE_LIQUID, x, T, DL))
            continue;
        int kv = 0, kl = 0;
        sat_calc_utils_get_phase_state_from_TD(m, z, &kv, T, DV);
        sat_calc_utils_get_phase_state_from_TD(m, x, &kl, T, DL);
        return SAT_INIT_DATA_saveSolution(m, x, kv, p, T, DV, DL, kl, pos, table);
    }
}

// The density-specified Newton at parent density D from the start (lnK, T,
// p, kinds, incipient density): 0 when converged, the solution written back.
static int densityNewton(TPF_MEDIA* m, DATA_SPINO* spino, double D, double* lnK, double* Tio, double* pio, int* kindParIo,
                  int* kindIncIo, double* DincIo, double* DpOut) {
    const int n = m->n_constituents;
    const double* z = m->mole_fractions;
    const double lnD = std::log(D);
    double T = *Tio, p = *pio, Dinc = *DincIo, y[N] = {}, K[N] = {};
    int kindPar = *kindParIo, kindInc = *kindIncIo;
    double lnT = std::log(T), lnp = std::log(p);
    // ln D is zero at D = 1, so the scale is kept at least 1e-12 in size; the density equation
    // then reads ln Dp/1e-12 − 1.
    double F = lnD;
    if (std::fabs(F) <= 1e-12) F = F < 0.0 ? -1e-12 : 1e-12;

    // Unknowns are lnK_1..lnK_n, ln T and ln p. The equations are n phase-equilibrium residuals, Σ
    // z(K−1)/K = 0 (the unnormalised z/K sums to one) and ln Dp/F − 1 = 0.
    const int nu = n + 2;
    std::vector<double> J(static_cast<std::size_t>(nu * nu)), E(static_cast<std::size_t>(nu)), du(static_cast<std::size_t>(nu));
    double Dp = D;
    bool conv = false;
    // Up to 20 iterations run, and convergence needs a mean squared step below 1e-12 from the
    // second iteration on. lnK changes in place every iteration; T, p, the kinds and the densities
    // are written back only on convergence.
    for (int it = 1; it <= 20; ++it) {
        sat_calc_utils_calculate_incipient_compo(m, lnK, K, y);
        T = std::exp(lnT);
        p = std::exp(lnp);
        if (sat_calc_utils_pt_to_D_postTreated(m, spino, &kindInc, y, p, T, &Dinc) ||
            sat_calc_utils_pt_to_D_postTreated(m, spino, &kindPar, z, p, T, &Dp))
            return 1;
        double Gp[N], Gi[N], tp[N], ti[N], pp[N], pi[N];
        mix_dnAlphar_dni_(m, z, Dp * Vr_mix_(m, z), Tr_mix_(m, z) / T, Gp);
        mix_dnAlphar_dni_(m, y, Dinc * Vr_mix_(m, y), Tr_mix_(m, y) / T, Gi);
        const double lp = std::log(Dp * kR * T / 1000.0), li = std::log(Dinc * kR * T / 1000.0);
        mix_dlnphiidT_(m, z, Dp, T, tp);
        mix_dlnphiidT_(m, y, Dinc, T, ti);
        mix_dlnphiidp_(m, z, Dp, T, pp);
        mix_dlnphiidp_(m, y, Dinc, T, pi);
        TpfMixMatrix Nm;
        mix_ndlnphiidnj_(m, y, Dinc, T, Nm);
        auto at = [&](int row, int col) -> double& { return J[std::size_t(row + nu * col)]; };
        double En = 0.0;
        for (int i = 0; i < n; ++i) {
            E[std::size_t(i)] = lnK[i] + (Gp[i] + lp) - (Gi[i] + li);
            En += z[i] * (K[i] - 1.0) / K[i];
            for (int j = 0; j < n; ++j) at(i, j) = (i == j ? 1.0 : 0.0) + y[j] * Nm.v[i][j];
            at(i, n) = T * (tp[i] - ti[i]);
            at(i, n + 1) = p * (pp[i] - pi[i]);
            at(n, i) = y[i];
            at(n + 1, i) = 0.0;
        }
        E[std::size_t(n)] = En;
        E[std::size_t(n + 1)] = std::log(Dp) / F - 1.0;
        at(n, n) = at(n, n + 1) = 0.0;
        // Derivatives of ln Dp/F with respect to ln T and ln p.
        at(n + 1, n) = T * mix_dDmolL_dT_(m, z, Dp, T) / (Dp * F);
        at(n + 1, n + 1) = p / (mix_dp_dDmolL_(m, z, Dp, T) * Dp * F);
        for (double& e : E) e = -e;
        int nn = nu;
        if (!matsol_(&nn, J.data(), E.data(), du.data())) return 1;
        double ms = 0.0;
        for (int i = 0; i < n; ++i) lnK[i] += du[std::size_t(i)];
        lnT += du[std::size_t(n)];
        lnp += du[std::size_t(n + 1)];
        for (double v : du) ms += v * v;
        ms /= nu;
        if (!std::isfinite(ms)) return 1;
        if (ms < 1e-12 && it >= 2) {
            conv = true;
            break;
        }
    }
    if (!conv) return 1;
    *Tio = std::exp(lnT);
    *pio = std::exp(lnp);
    *kindParIo = kindPar;
    *kindIncIo = kindInc;
    *DincIo = Dinc;
    *DpOut = Dp;
    return 0;
}

// Start values for the point at parent density D come from up to three stored rows extrapolated in
// ln D; densityNewton then solves and the row is stored at pos. Returns 0 when stored, 39 when no
// start could be formed, 1 otherwise.
int sat_calc_from_density_find_and_save_next_point(TPF_MEDIA* m, DATA_SPINO* spino, int pos, double D, int mode,
                                                   SAT_INIT_DATA* t) {
    const int n = m->n_constituents;
    const double* z = m->mole_fractions;
    const int rows = t->count;
    // Mode -1, or pos at the end, uses up to three rows before pos (10 rows, pos 10: rows 7–9).
    // Mode 1 uses up to three rows from pos on. Any other mode ends before pos, or starts at row 0
    // when pos < 3.
    int g = std::min(rows, 3), h;
    if (mode == -1 || pos >= rows) {
        h = pos - g;
    } else if (mode == 1) {
        g = std::min(rows - pos, 3);
        h = pos;
    } else {
        h = pos < g ? 0 : pos - g;
    }
    if (g < 1 || h < 0 || h + g > rows) return 39;
    // The row just before pos, else the window's first row, supplies the kinds and the reference
    // composition.
    const int prev = pos - 1 >= 0 && pos - 1 < rows ? pos - 1 : h;

    // Start values by extrapolation in ln D.
    double lx[3], ly[3];
    const double lnD = std::log(D);
    auto extrap = [&](const double* col) {
        for (int k = 0; k < g; ++k) {
            lx[k] = std::log(t->d_parent[h + k]);
            ly[k] = std::log(col[h + k]);
        }
        double v = 0.0;
        polynom_extrapolation(g, lx, ly, lnD, &v);
        return v;
    };
    double T = std::exp(extrap(t->t_sat));
    double p = std::exp(extrap(t->p_sat));
    double Dinc = std::exp(extrap(t->d_incipient));
    // A low-density start extrapolated above 5·p_crit is pulled back to 0.5·p_crit.
    if (D < 0.5 * m->rho_crit && p > 5.0 * m->p_crit) p = 0.5 * m->p_crit;
    double y[N] = {}, lnK[N] = {}, K[N] = {}, sum = 0.0;
    for (int i = 0; i < n; ++i) {
        double l = extrap(t->x_incipient[i]);
        const double ref = std::log(t->x_incipient[i][prev]);
        // When the reference log is below −10 and the extrapolation moves more than 5 from it,
        // half the reference log is used: −20 and −30 give −10.
        if (std::fabs(l - ref) > 5.0 && ref < -10.0) l = 0.5 * ref;
        y[i] = std::exp(l);
        if (y[i] < 1e-12) y[i] = 0.0;
        if (y[i] > 1.0) y[i] = 1.0;
        sum += y[i];
    }
    if (std::fabs(sum) > 1e-10)
        for (int i = 0; i < n; ++i) y[i] /= sum;
    int kindPar = t->kind_parent[prev], kindInc = t->kind_incipient[prev];
    // Non-positive T or p cannot seed densityNewton's logarithms.
    if (T <= 1e-10 || p <= 1e-10) return 39;
    for (int i = 0; i < n; ++i) lnK[i] = std::log(z[i] / y[i]);
    double Dp = D;
    if (densityNewton(m, spino, D, lnK, &T, &p, &kindPar, &kindInc, &Dinc, &Dp) != 0) return 1;
    sat_calc_utils_calculate_incipient_compo(m, lnK, K, y);
    if (sat_calc_utils_check_region(m, spino, kindPar, z, T, Dp)) return 1;
    return SAT_INIT_DATA_saveSolution(m, y, kindPar, p, T, Dp, Dinc, kindInc, pos, t);
}

// Bubble points mirrored from dew points: for composition z with the dew
// point (D, T, p, incipient liquid x at Dinc), the bubble point at the parent
// density Dinc starts from the same T and p, the incipient vapour at D and
// composition z^2/x.  Up to three of them, from the dew rows whose phases are
// far apart (taken nearest the critical point first, so that the parent
// densities rise), are appended; 1 when three were.
int sat_raw_data_mirror_bubble_points(TPF_MEDIA* m, DATA_SPINO* spino, SAT_INIT_DATA* t) {
    const int n = m->n_constituents;
    const double* z = m->mole_fractions;
    int stored = 0;
    // Bubble points are appended only above the last row's parent density, each denser than the
    // one before.
    double lastD = t->d_parent[t->count - 1];
    for (int j = t->count - 1; j >= 0 && stored < 3; --j) {
        // Only vapour-parent rows whose incipient liquid is at least 1.3 times as dense (1 +
        // 10·kApart) are mirrored; parent 2 needs incipient 2.6 or more.
        if (t->kind_parent[j] != TPF_PHASE_VAPOR || t->d_incipient[j] < (1.0 + 10.0 * kApart) * t->d_parent[j]) continue;
        const double D = t->d_incipient[j];
        if (D <= lastD) continue;
        double lnK[N], y[N], K[N], sum = 0.0;
        for (int i = 0; i < n; ++i) sum += z[i] * z[i] / t->x_incipient[i][j];
        // lnK_i = ln(z_i/y_i), where y is z²/x normalised by sum; this equals ln(sum·x_i/z_i).
        for (int i = 0; i < n; ++i) lnK[i] = std::log(z[i] / (z[i] * z[i] / t->x_incipient[i][j] / sum));
        double T = t->t_sat[j], p = t->p_sat[j], Dinc = t->d_parent[j], Dp = D;
        int kindPar = TPF_PHASE_LIQUID, kindInc = TPF_PHASE_VAPOR;
        if (densityNewton(m, spino, D, lnK, &T, &p, &kindPar, &kindInc, &Dinc, &Dp) != 0) continue;
        if (kindPar != TPF_PHASE_LIQUID || std::fabs(Dinc / Dp - 1.0) < kApart) continue;
        if (sat_calc_utils_check_region(m, spino, kindPar, z, T, Dp)) continue;
        sat_calc_utils_calculate_incipient_compo(m, lnK, K, y);
        if (SAT_INIT_DATA_saveSolution(m, y, kindPar, p, T, Dp, Dinc, kindInc, t->count, t) != 0) break;
        lastD = Dp;
        ++stored;
    }
    return stored == 3 ? 1 : 0;
}

// Removes trailing rows whose phases differ by less than apart in relative density, keeping at
// least 10 rows; returns 1 when any row went.
int sat_raw_data_drop_merged_points(SAT_INIT_DATA* t, double apart) {
    const int before = t->count;
    while (t->count > 10 && std::fabs(t->d_incipient[t->count - 1] / t->d_parent[t->count - 1] - 1.0) < apart) --t->count;
    return t->count < before ? 1 : 0;
}

// Each failed attempt enlarges the step. Small densities grow by 10·attempt, so 0.001 gives 0.01,
// then 0.02. Otherwise last + 0.1·attempt is rounded to one decimal: 1.23 gives 1.3, then 1.4.
double sat_raw_data_next_marching_density(double last, int attempt) {
    if (last < 0.010000000000000002) return last * 10.0 * attempt;
    return std::trunc(10.0 * (last + 0.1 * attempt) + 0.49) / 10.0;
}

// Three passes: a rising sweep from a dew point at very low pressure, a falling sweep below that
// point, and refinement of coarse intervals. Returns 1 when the first point fails, the rising
// sweep fails, or it leaves at most 9 rows.
int sat_raw_data_calc_tables_with_density_marching_algo(TPF_MEDIA* m, DATA_SPINO* spino, SAT_INIT_DATA* t) {
    t->count = 0;
    if (sat_calc_from_pressure_find_and_save_next_point(m, spino, 0, 1e-4, t)) return 1;
    const double Tfirst = t->t_sat[0];

    // Rising sweep.  Near the critical point the density-specified Newton can
    // settle on points where the two phases have all but merged, from which
    // the next starts diverge: when the sweep stalls there, those points are
    // dropped and the sweep steps over the critical point, taking only points
    // whose phases are apart.
    int i = 0, attempts = 3;
    double apart = 0.0;
    bool mirrored = false;
    while (true) {
        ++i;
        const int last = t->count - 1;
        const double dl = t->d_parent[last];
        const double D = sat_raw_data_next_marching_density(dl, i);
        int r = sat_calc_from_density_find_and_save_next_point(m, spino, t->count, D, -1, t);
        if (r == 0 && apart > 0.0 && std::fabs(t->d_incipient[t->count - 1] / t->d_parent[t->count - 1] - 1.0) < apart) {
            --t->count;
            r = 1;
        }
        // With fewer than 30 rows, a failed density step falls back to a pressure start from the
        // last row's pressure.
        if (r != 0 && t->count < 30)
            r = sat_calc_from_pressure_find_and_save_next_point(m, spino, t->count, t->p_sat[last], t);
        if (r != 0) {
            // After more than attempts failures, merged points are first trimmed and the sweep
            // retries with six attempts, rejecting merged points. Next, bubble points are mirrored
            // once if the last parent is vapour. Otherwise the sweep ends, failing when the last
            // temperature is at least 100 K above the first.
            if (i > attempts) {
                if (apart == 0.0 && sat_raw_data_drop_merged_points(t, kApart)) {
                    apart = kApart;
                    attempts = 6;
                    i = 0;
                    continue;
                }
                if (!mirrored && t->kind_parent[t->count - 1] == TPF_PHASE_VAPOR) {
                    // Stalled before the critical point: the bubble branch
                    // starts again from mirrored dew points.
                    mirrored = true;
                    if (sat_raw_data_mirror_bubble_points(m, spino, t)) {
                        apart = kApart;
                        attempts = 6;
                        i = 0;
                        continue;
                    }
                }
                if (t->t_sat[t->count - 1] >= Tfirst + 100.0) return 1;
                break;
            }
            continue;
        }
        i = 0;
        const int k = t->count - 1;
        // A curve that climbs past the mixture's highest pressure (a
        // liquid-liquid boundary going on to high pressure) has left the
        // equation's range: the sweep ends before that point.
        if (t->p_sat[k] >= mix_MaxP_(m, m->mole_fractions) / 1000.0) {
            --t->count;
            break;
        }
        // The sweep also ends when a dense parent falls back below 0.999 of the first temperature.
        if (t->t_sat[k] < 0.999 * Tfirst && t->d_parent[k] > 0.5 * m->rho_crit) break;
    }
    if (t->count <= 9) return 1;

    // Falling sweep toward zero density.
    SAT_INIT_DATA_flipTables(t);
    while (true) {
        // After the flip the first point is the last row; each step goes 10% lower until a failure
        // or D below 1e-12.
        const double D = 0.9 * t->d_parent[t->count - 1];
        if (D < 1e-12) break;
        if (sat_calc_from_density_find_and_save_next_point(m, spino, t->count, D, -1, t)) break;
    }
    SAT_INIT_DATA_flipTables(t);

    // Refinement of coarse intervals.
    for (int j = 1; j < t->count;) {
        const double* d = t->d_parent;
        const double* T = t->t_sat;
        if (T[j - 1] < Tfirst || (std::fabs(d[j] - d[j - 1]) <= 0.15 && std::fabs(T[j] - T[j - 1]) <= 2.0)) {
            ++j;
            continue;
        }
        const double dT = std::fabs(T[j] - T[j - 1]);
        const double f = std::min(2.0 / dT, 0.5);
        if (sat_calc_from_density_find_and_save_next_point(m, spino, j, d[j - 1] + f * (d[j] - d[j - 1]), 0, t) == 0)
            continue;
        // Intervals among the last two rows are left alone once the first insertion fails.
        if (j >= t->count - 2) {
            ++j;
            continue;
        }
        bool stored = false;
        const double hiD = std::max(d[j], d[j - 1]), loD = std::min(d[j], d[j - 1]);
        for (int k = 1; k <= 9; ++k) {
            // Fallback candidates step back from d[j] by 2/(k·ΔT) of the interval for k = 1..9.
            // The search stops once a candidate comes within 1% of either end.
            const double c = d[j] - (2.0 / (k * dT)) * (d[j] - d[j - 1]);
            if (c > 0.99 * hiD || c < 1.01 * loD) break;
            if (sat_calc_from_density_find_and_save_next_point(m, spino, j, c, 1, t) == 0) {
                stored = true;
                break;
            }
        }
        if (!stored) ++j;
    }
    return 0;
}

}  // extern "C"

// Composition derivatives of the multi-fluid mixture (the analytic forms of
// the multi-fluid model of Kunz and Wagner).  Temporaries are small fixed
// arrays on the stack.
#include "twophase/tpf_eos_mix_sat_iterative.h"

#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"

namespace {

// Stack arrays below are sized by N, so a medium's n_constituents must not exceed it; every loop
// runs only to the medium's n.
constexpr int N = TPF_MIX_N;


// Pair shape f(a, b) = a b (a + b) / (beta^2 a + b) and its derivatives.
double dfda(double a, double b, double beta) {
    // With D = beta^2 a + b, df/da = b(a+b)/D + ab/D - ab(a+b) beta^2/D^2, grouped here; e.g. a =
    // b = 0.5, beta = 1 gives D = 1, a zero first product and 0.5 in all.
    const double b2 = beta * beta, D = b2 * a + b;
    return a * b / D * (1.0 - b2 * (a + b) / D) + b * (a + b) / D;
}
double dfdb(double a, double b, double beta) {
    // Same form as dfda with the roles swapped: the b-derivative of the denominator is 1, so
    // beta^2 drops out of the correction term.
    const double D = beta * beta * a + b;
    return a * b / D * (1.0 - (a + b) / D) + a * (a + b) / D;
}
double d2fda2(double a, double b, double beta) {
    const double b2 = beta * beta, D = b2 * a + b;
    return (2.0 * b - 2.0 * b2 * a * b / D) * (1.0 / D) * (1.0 - b2 * (a + b) / D);
}
double d2fdb2(double a, double b, double beta) {
    const double D = beta * beta * a + b;
    return (2.0 * a - 2.0 * a * b / D) * (1.0 / D) * (1.0 - (a + b) / D);
}
double d2fdadb(double a, double b, double beta) {
    // c = (a+b)/D is shared by the terms of the mixed derivative, which collect the product rule
    // over a, b, (a+b) and 1/D.
    const double b2 = beta * beta, D = b2 * a + b, c = (a + b) / D;
    return (a / D) * (1.0 - b2 * c) + c + (b / D) * (1.0 - c) - (a * b / (D * D)) * (b2 + 1.0 - 2.0 * b2 * c);
}

// First (order 1) or second (order 2) derivative of Y_r in x_i.
void yrDerivative(int n, const TpfPairMatrix Yc, const TpfPairMatrix B, const double* x, const TpfPairMatrix beta,
                  int order, double* out) {
    // Y_r = sum_i x_i^2 Yc_ii + sum_{i<k} B_ik f(x_i, x_k, beta_ik); the x_i derivative splits the
    // pair sum by where i stands: second argument for k < i, first for k > i.
    for (int i = 0; i < n; ++i) {
        // Only the upper triangle of B and beta is read, so each pair enters once; e.g. n = 2, x =
        // (0.5, 0.5), beta_01 = 1, order 1 gives out[0] = Yc00 + 0.5 B01 and out[1] = Yc11 + 0.5
        // B01.
        double s = order == 1 ? 2.0 * x[i] * Yc[i][i] : 2.0 * Yc[i][i];
        for (int k = 0; k < i; ++k)
            s += B[k][i] * (order == 1 ? dfdb(x[k], x[i], beta[k][i]) : d2fdb2(x[k], x[i], beta[k][i]));
        for (int k = i + 1; k < n; ++k)
            s += B[i][k] * (order == 1 ? dfda(x[i], x[k], beta[i][k]) : d2fda2(x[i], x[k], beta[i][k]));
        out[i] = s;
    }
}

// Read-only access to the pair data the medium carries.
const TPF_MIXTURE_DATA* md(TPF_MEDIA* m) { return m->mixture_data; }

// Each mole-number derivative below subtracts this x-weighted sum, which turns a derivative in x_i
// into one at constant other mole numbers.
double sumX(int n, const double* x, const double* v) {
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += x[k] * v[k];
    return s;
}

using PureFn = double (*)(TPF_EOS_HELMHOLTZ_DATA*, TPF_EOS_HELMHOLTZ_MEMORY*, double, double);
using DepFn = double (*)(TPF_DEPARTURE_DATA*, TPF_MIX_MEMORY*, double, double);

// out[i] = P_i + sum_{k != i} x_k F_ik D_ik.
void alphaX(TPF_MEDIA* media, const double* x, double delta, double tau, PureFn pure, DepFn dep, double* out) {
    const int n = media->n_constituents;
    const TPF_MIXTURE_DATA* d = md(media);
    // This is the x_i derivative at fixed delta and tau of alpha_r = sum x_i alpha_0i + sum over
    // pairs x_i x_k F_ik alpha_ik; every ordered pair (i, k), k != i, passes its own departure
    // record and memo to dep, and pure and dep pick the derivative order.
    for (int i = 0; i < n; ++i) {
        TPF_EOS_HELMHOLTZ* e = media->constituents[i]->eos_helmholtz;
        double s = pure(e->data, e->memory, delta, tau);
        for (int k = 0; k < n; ++k)
            if (k != i) s += x[k] * d->f_pair[i][k] * dep(d->departure[i][k], d->pair_memory[i][k], delta, tau);
        out[i] = s;
    }
}

// The quantities shared by the mole-number derivatives.
struct NState {
    // Filled once per call so the loops below reuse V_r, T_r and the relative ratios without
    // calling the reducing functions again.
    int n;
    double Vr, Tr, rhoR;
    double r[N], s[N];  // n(drho_r/dn_i)/rho_r, n(dT_r/dn_i)/T_r
};
NState nState(TPF_MEDIA* media, const double* x) {
    NState st{};
    st.n = media->n_constituents;
    st.Vr = Vr_mix_(media, x);
    st.Tr = Tr_mix_(media, x);
    st.rhoR = 1.0 / st.Vr;
    double nd[N], nt[N];
    mix_ndDr_dni_(media, x, nd);
    mix_ndTr_dni_(media, x, nt);
    for (int i = 0; i < st.n; ++i) {
        // r_i and s_i are the relative changes of rho_r and T_r with n_i that enter every n d/dn_i
        // form below.
        st.r[i] = nd[i] / st.rhoR;
        st.s[i] = nt[i] / st.Tr;
    }
    return st;
}

}  // namespace

extern "C" {

void dYr_dxi_mix_(int n, const TpfPairMatrix Yc, const TpfPairMatrix B, const double* x, const TpfPairMatrix beta,
                  double* out) {
    yrDerivative(n, Yc, B, x, beta, 1, out);
}

void d2Yr_dxi2_mix_(int n, const TpfPairMatrix Yc, const TpfPairMatrix B, const double* x,
                    const TpfPairMatrix beta, double* out) {
    yrDerivative(n, Yc, B, x, beta, 2, out);
}

// The diagonal is written as zero; d2Tr_dxidxj_mix_ and d2Dr_dxidxj_mix_ overwrite it from
// d2Yr_dxi2_mix_, while d2Vr_dxidxj_mix_ returns it as zero. Both orders (i, j) read B and beta at
// [i][j] with x_i as first argument.
void d2Yr_dxidxj_mix_(int n, const TpfPairMatrix B, const double* x, const TpfPairMatrix beta, double** out) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) out[i][j] = i == j ? 0.0 : B[i][j] * d2fdadb(x[i], x[j], beta[i][j]);
}

void dTr_dxi_mix_(TPF_MEDIA* media, const double* x, double* out) {
    const TPF_MIXTURE_DATA* d = md(media);
    // T_r uses the pair critical temperatures as Yc with c_t and beta_t; V_r below uses the
    // critical volumes with c_v and beta_v.
    dYr_dxi_mix_(media->n_constituents, d->t_c_pair, d->c_t, x, d->beta_t, out);
}
void dVr_dxi_mix_(TPF_MEDIA* media, const double* x, double* out) {
    const TPF_MIXTURE_DATA* d = md(media);
    dYr_dxi_mix_(media->n_constituents, d->v_c_pair, d->c_v, x, d->beta_v, out);
}
void d2Tr_dxi2_mix_(TPF_MEDIA* media, const double* x, double* out) {
    const TPF_MIXTURE_DATA* d = md(media);
    d2Yr_dxi2_mix_(media->n_constituents, d->t_c_pair, d->c_t, x, d->beta_t, out);
}
void d2Vr_dxi2_mix_(TPF_MEDIA* media, const double* x, double* out) {
    const TPF_MIXTURE_DATA* d = md(media);
    d2Yr_dxi2_mix_(media->n_constituents, d->v_c_pair, d->c_v, x, d->beta_v, out);
}
void d2Vr_dxidxj_mix_(TPF_MEDIA* media, const double* x, double** out) {
    const TPF_MIXTURE_DATA* d = md(media);
    d2Yr_dxidxj_mix_(media->n_constituents, d->c_v, x, d->beta_v, out);
}
void d2Tr_dxidxj_mix_(TPF_MEDIA* media, const double* x, double** out) {
    const TPF_MIXTURE_DATA* d = md(media);
    d2Yr_dxidxj_mix_(media->n_constituents, d->c_t, x, d->beta_t, out);
    double diag[N];
    d2Tr_dxi2_mix_(media, x, diag);
    for (int i = 0; i < media->n_constituents; ++i) out[i][i] = diag[i];
}

void dDr_dxi_mix_(TPF_MEDIA* media, const double* x, double* out) {
    // rho_r = 1/V_r, so drho_r/dx_i = -rho_r^2 dV_r/dx_i.
    const double rho = 1.0 / Vr_mix_(media, x);
    dVr_dxi_mix_(media, x, out);
    for (int i = 0; i < media->n_constituents; ++i) out[i] *= -rho * rho;
}

void d2Dr_dxidxj_mix_(TPF_MEDIA* media, const double* x, double** out) {
    const int n = media->n_constituents;
    const double rho = 1.0 / Vr_mix_(media, x);
    double dv[N], d2[N];
    dVr_dxi_mix_(media, x, dv);
    d2Vr_dxi2_mix_(media, x, d2);
    d2Vr_dxidxj_mix_(media, x, out);
    for (int i = 0; i < n; ++i) out[i][i] = d2[i];
    // d2(1/V)/dx_i dx_j = 2 rho^3 V_i V_j - rho^2 V_ij; the update works in place because each
    // entry of out is read just before it is overwritten.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) out[i][j] = 2.0 * rho * rho * rho * dv[i] * dv[j] - rho * rho * out[i][j];
}

void mix_ndDr_dni_(TPF_MEDIA* media, const double* x, double* out) {
    const int n = media->n_constituents;
    const double rho = 1.0 / Vr_mix_(media, x);
    double dv[N];
    dVr_dxi_mix_(media, x, dv);
    const double s = sumX(n, x, dv);
    // n drho_r/dn_i = drho_r/dx_i - sum_k x_k drho_r/dx_k, and with drho_r/dx = -rho_r^2 dV_r/dx
    // this gives the two terms.
    for (int i = 0; i < n; ++i) out[i] = -rho * rho * dv[i] + rho * rho * s;
}

void mix_ndTr_dni_(TPF_MEDIA* media, const double* x, double* out) {
    const int n = media->n_constituents;
    double dt[N];
    dTr_dxi_mix_(media, x, dt);
    const double s = sumX(n, x, dt);
    // Same rule for T_r: dT_r/dx_i - sum_k x_k dT_r/dx_k.
    for (int i = 0; i < n; ++i) out[i] = dt[i] - s;
}

void mix_ndDelta_dni_(TPF_MEDIA* media, const double* x, double delta, double* out) {
    const double Vr = Vr_mix_(media, x);
    double nd[N];
    mix_ndDr_dni_(media, x, nd);
    // delta = rho/rho_r with rho = n/V at constant V, so n ddelta/dn_i = delta - (delta/rho_r) n
    // drho_r/dn_i, and 1/rho_r is V_r.
    for (int i = 0; i < media->n_constituents; ++i) out[i] = delta - delta * Vr * nd[i];
}

void mix_dAlphar_dxi_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out) {
    // Every x_k is treated as independent here, which the subtraction of the x-weighted sum in the
    // n-derivatives relies on.
    alphaX(media, x, delta, tau, Alphar_, Alphae_, out);
}
void mix_d2Alphar_dDeltadxi_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out) {
    alphaX(media, x, delta, tau, dAlphar_dDelta_, dAlphae_dDelta_, out);
}
void mix_d2Alphar_dTaudxi_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out) {
    alphaX(media, x, delta, tau, dAlphar_dTau_, dAlphae_dTau_, out);
}

void mix_ndAlphar_dni_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out) {
    const NState st = nState(media, x);
    const double ad = mix_dAlphar_dDelta_(media, x, delta, tau), at = mix_dAlphar_dTau_(media, x, delta, tau);
    double ax[N];
    mix_dAlphar_dxi_(media, x, delta, tau, ax);
    const double s = sumX(st.n, x, ax);
    // delta and tau move with n_i only through rho_r and T_r, giving delta alpha_d (1 - r_i) and
    // tau alpha_t s_i; the x part is alpha_x_i minus its x-weighted sum.
    for (int i = 0; i < st.n; ++i) out[i] = delta * ad * (1.0 - st.r[i]) + tau * at * st.s[i] + ax[i] - s;
}

void mix_dnAlphar_dni_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out) {
    mix_ndAlphar_dni_(media, x, delta, tau, out);
    const double a = tpf_mix_alphar(media, x, delta, tau);
    // d(n alpha_r)/dn_i = alpha_r + n dalpha_r/dn_i.
    for (int i = 0; i < media->n_constituents; ++i) out[i] += a;
}

void mix_nddAlphar_dDeltadni_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out) {
    const NState st = nState(media, x);
    const double add = mix_d2Alphar_dDelta2_(media, x, delta, tau);
    const double adt = mix_d2Alphar_dDeltadTau_(media, x, delta, tau);
    double adx[N];
    mix_d2Alphar_dDeltadxi_(media, x, delta, tau, adx);
    const double s = sumX(st.n, x, adx);
    // Same form as mix_ndAlphar_dni_ with alpha_delta in place of alpha_r.
    for (int i = 0; i < st.n; ++i) out[i] = delta * add * (1.0 - st.r[i]) + tau * adt * st.s[i] + adx[i] - s;
}

void mix_dndAlphar_dnidDelta_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out) {
    const NState st = nState(media, x);
    const double ad = mix_dAlphar_dDelta_(media, x, delta, tau), add = mix_d2Alphar_dDelta2_(media, x, delta, tau);
    const double adt = mix_d2Alphar_dDeltadTau_(media, x, delta, tau);
    double adx[N];
    mix_d2Alphar_dDeltadxi_(media, x, delta, tau, adx);
    const double s = sumX(st.n, x, adx);
    // The delta derivative of the mix_ndAlphar_dni_ form: delta alpha_d becomes alpha_d + delta
    // alpha_dd, and r_i, s_i do not depend on delta.
    for (int i = 0; i < st.n; ++i)
        out[i] = (ad + delta * add) * (1.0 - st.r[i]) + tau * adt * st.s[i] + adx[i] - s;
}

void mix_dndAlphar_dnidTau_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out) {
    const NState st = nState(media, x);
    const double at = mix_dAlphar_dTau_(media, x, delta, tau), att = mix_d2Alphar_dTau2_(media, x, delta, tau);
    const double adt = mix_d2Alphar_dDeltadTau_(media, x, delta, tau);
    double atx[N];
    mix_d2Alphar_dTaudxi_(media, x, delta, tau, atx);
    const double s = sumX(st.n, x, atx);
    // The tau derivative: tau alpha_t becomes alpha_t + tau alpha_tt, while r_i and s_i do not
    // depend on tau.
    for (int i = 0; i < st.n; ++i)
        out[i] = delta * adt * (1.0 - st.r[i]) + (at + tau * att) * st.s[i] + atx[i] - s;
}

void mix_ddnAlphar_dnidT_(TPF_MEDIA* media, const double* x, double D, double T, double* out) {
    // D in mol/dm3 times V_r in dm3/mol gives delta; tau = T_r/T.
    const double delta = D * Vr_mix_(media, x), tau = Tr_mix_(media, x) / T;
    const double at = mix_dAlphar_dTau_(media, x, delta, tau);
    mix_dndAlphar_dnidTau_(media, x, delta, tau, out);
    // The tau derivative of d(n alpha_r)/dn_i = alpha_r + n dalpha_r/dn_i is alpha_t + out[i];
    // times dtau/dT = -tau/T it gives the T derivative at constant D.
    for (int i = 0; i < media->n_constituents; ++i) out[i] = -(tau / T) * (at + out[i]);
}

void mix_dndAlphar_dnidxj_(TPF_MEDIA* media, const double* x, double delta, double tau, double** out) {
    const NState st = nState(media, x);
    const int n = st.n;
    const TPF_MIXTURE_DATA* d = md(media);
    const double ad = mix_dAlphar_dDelta_(media, x, delta, tau), at = mix_dAlphar_dTau_(media, x, delta, tau);
    double ax[N], adx[N], atx[N], ndr[N], ntr[N], drx[N], dtx[N];
    mix_dAlphar_dxi_(media, x, delta, tau, ax);
    mix_d2Alphar_dDeltadxi_(media, x, delta, tau, adx);
    mix_d2Alphar_dTaudxi_(media, x, delta, tau, atx);
    mix_ndDr_dni_(media, x, ndr);
    mix_ndTr_dni_(media, x, ntr);
    dDr_dxi_mix_(media, x, drx);
    dTr_dxi_mix_(media, x, dtx);
    TpfMixMatrix d2r, d2t, A;
    d2Dr_dxidxj_mix_(media, x, d2r);
    d2Tr_dxidxj_mix_(media, x, d2t);
    // A holds F_ij alpha_ij off the diagonal; its diagonal stays zero from the zeroed array, which
    // is the x_i derivative of alpha_x_i, since the pure term has no x.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j) A.v[i][j] = d->f_pair[i][j] * Alphae_(d->departure[i][j], d->pair_memory[i][j], delta, tau);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double sr = 0.0, stt = 0.0, sa = 0.0;
            for (int k = 0; k < n; ++k) {
                sr += x[k] * d2r.v[j][k];
                stt += x[k] * d2t.v[j][k];
                sa += x[k] * A.v[j][k];
            }
            // P and Q are the x_j derivatives of n drho_r/dn_i and n dT_r/dn_i: second derivative,
            // minus the x_j term from the sum, minus the x-weighted second derivatives.
            const double P = d2r.v[i][j] - drx[j] - sr;
            const double Q = d2t.v[i][j] - dtx[j] - stt;
            // Term by term the x_j derivative of mix_ndAlphar_dni_: r_i = V_r ndr_i gives V_r (P -
            // V_r drx_j ndr_i), s_i = ntr_i/T_r gives (Q - dtx_j ntr_i/T_r)/T_r, and the last sum
            // gives ax_j + sum_k x_k A_jk.
            out[i][j] = delta * adx[j] * (1.0 - st.r[i]) - delta * ad * st.Vr * (P - st.Vr * drx[j] * ndr[i]) +
                        tau * atx[j] * st.s[i] + (tau * at / st.Tr) * (Q - dtx[j] * ntr[i] / st.Tr) + A.v[i][j] -
                        ax[j] - sa;
        }
}

void mix_nddnAlphar_dnidnj_(TPF_MEDIA* media, const double* x, double delta, double tau, double** out) {
    const int n = media->n_constituents;
    const NState st = nState(media, x);
    double na[N], dD[N], dT[N], nDelta[N];
    mix_ndAlphar_dni_(media, x, delta, tau, na);
    mix_dndAlphar_dnidDelta_(media, x, delta, tau, dD);
    mix_dndAlphar_dnidTau_(media, x, delta, tau, dT);
    mix_ndDelta_dni_(media, x, delta, nDelta);
    TpfMixMatrix M;
    mix_dndAlphar_dnidxj_(media, x, delta, tau, M);
    for (int j = 0; j < n; ++j) {
        double sm = 0.0;
        for (int k = 0; k < n; ++k) sm += x[k] * M.v[j][k];
        // Row j, column i is n d(n dalpha_r/dn_j)/dn_i: na[i] from the outer n, then the chains
        // through delta (n ddelta/dn_i), through tau (n dtau/dn_i = tau s_i as tau = T_r/T) and
        // through x (M minus its x-weighted sum).
        for (int i = 0; i < n; ++i)
            out[j][i] = na[i] + dD[j] * nDelta[i] + dT[j] * tau * st.s[i] + M.v[j][i] - sm;
    }
}

void mix_dAlphar_dxi_TV_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out) {
    const int n = media->n_constituents;
    const double Vr = Vr_mix_(media, x), Tr = Tr_mix_(media, x);
    const double ad = mix_dAlphar_dDelta_(media, x, delta, tau), at = mix_dAlphar_dTau_(media, x, delta, tau);
    double dv[N], dt[N];
    dVr_dxi_mix_(media, x, dv);
    dTr_dxi_mix_(media, x, dt);
    mix_dAlphar_dxi_(media, x, delta, tau, out);
    // At constant T and rho, delta = rho V_r and tau = T_r/T move with x_i: ddelta/dx_i = delta
    // V_r'/V_r and dtau/dx_i = tau T_r'/T_r.
    for (int i = 0; i < n; ++i) out[i] += ad * delta * dv[i] / Vr + at * tau * dt[i] / Tr;
}

void mix_d2Alphar_dDeltadxi_TV_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out) {
    const int n = media->n_constituents;
    const double Vr = Vr_mix_(media, x), Tr = Tr_mix_(media, x);
    const double add = mix_d2Alphar_dDelta2_(media, x, delta, tau);
    const double adt = mix_d2Alphar_dDeltadTau_(media, x, delta, tau);
    double dv[N], dt[N];
    dVr_dxi_mix_(media, x, dv);
    dTr_dxi_mix_(media, x, dt);
    mix_d2Alphar_dDeltadxi_(media, x, delta, tau, out);
    // The result is delta times the x_i derivative of alpha_delta along that path, so each term
    // carries a factor delta.
    for (int i = 0; i < n; ++i)
        out[i] = add * delta * delta * dv[i] / Vr + adt * delta * tau * dt[i] / Tr + delta * out[i];
}

void mix_deltad2Alphar_dxidDelta_(TPF_MEDIA* media, const double* x, double delta, double tau, double* out) {
    // The terms alpha_dd rho_r drho_r/dx_i + alpha_dt (dT_r/dx_i)/T_r +
    // alpha_dx_i do not share one dimension; the consistent form of what they
    // reach for carries delta (dV_r/dx_i)/V_r and tau (dT_r/dx_i)/T_r.
    mix_d2Alphar_dDeltadxi_TV_(media, x, delta, tau, out);
}

void mix_d2nAlphar_dnidxj_TV_(TPF_MEDIA* media, const double* x, double delta, double tau, double** out) {
    const int n = media->n_constituents;
    const double Vr = Vr_mix_(media, x), Tr = Tr_mix_(media, x);
    double dD[N], dT[N], dv[N], dt[N], aTV[N];
    mix_dndAlphar_dnidDelta_(media, x, delta, tau, dD);
    mix_dndAlphar_dnidTau_(media, x, delta, tau, dT);
    dVr_dxi_mix_(media, x, dv);
    dTr_dxi_mix_(media, x, dt);
    mix_dAlphar_dxi_TV_(media, x, delta, tau, aTV);
    TpfMixMatrix M;
    mix_dndAlphar_dnidxj_(media, x, delta, tau, M);
    // Row j, column i is the x_j derivative at constant T and rho of d(n alpha_r)/dn_i, through
    // delta, tau and x at fixed delta and tau; aTV[j] is the part from alpha_r itself.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            out[j][i] = dD[i] * delta * dv[j] / Vr + dT[i] * tau * dt[j] / Tr + M.v[i][j] + aTV[j];
}

}  // extern "C"

// Criticality conditions of a multi-fluid mixture (Heidemann and Khalil,
// AIChE J. 26 (1980) 769) on psi = A / (R T) at fixed temperature and
// volume, for one mole of the composition z:
//   Q_ij = d2 psi / dN_i dN_j = delta_ij / z_i + n d2(n alpha_r)/dn_i dn_j,
// scaled to B = diag(sqrt z) Q diag(sqrt z).  The first condition is B's
// smallest eigenvalue at zero; the second the third derivative of psi along
// Q's null vector u, d3 psi(z + s u) / ds3 = -sum u_i^3 / z_i^2 (ideal part)
// plus the derivative of u^T Q_r(z + s u) u (residual part, by central
// differences of the analytic second derivatives).
#include "twophase/tpf_eos_mix_critical.h"

#include <algorithm>
#include <cmath>

#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_mix_sat_iterative.h"

namespace {

constexpr int N = TPF_MIX_N;

// n d2(n alpha_r)/dn_i dn_j at the fractions x, molar density D, temperature T.
void residualMatrix(TPF_MEDIA* m, const double* x, double D, double T, TpfMixMatrix& out) {
    mix_nddnAlphar_dnidnj_(m, x, D * Vr_mix_(m, x), Tr_mix_(m, x) / T, out);
}

// Smallest eigenvalue of the symmetric matrix a (n x n, destroyed) by cyclic
// Jacobi rotations, with its unit eigenvector.
double smallestEigenpair(int n, double a[N][N], double* vec) {
    double v[N][N] = {};
    for (int i = 0; i < n; ++i) v[i][i] = 1.0;
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0.0, diag = 0.0;
        for (int p = 0; p < n; ++p) {
            diag += a[p][p] * a[p][p];
            for (int q = p + 1; q < n; ++q) off += a[p][q] * a[p][q];
        }
        if (off <= 1e-32 * diag) break;
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q) {
                if (a[p][q] == 0.0) continue;
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (int k = 0; k < n; ++k) {
                    const double kp = a[k][p], kq = a[k][q];
                    a[k][p] = c * kp - s * kq;
                    a[k][q] = s * kp + c * kq;
                }
                for (int k = 0; k < n; ++k) {
                    const double pk = a[p][k], qk = a[q][k];
                    a[p][k] = c * pk - s * qk;
                    a[q][k] = s * pk + c * qk;
                }
                for (int k = 0; k < n; ++k) {
                    const double kp = v[k][p], kq = v[k][q];
                    v[k][p] = c * kp - s * kq;
                    v[k][q] = s * kp + c * kq;
                }
            }
    }
    int k = 0;
    for (int i = 1; i < n; ++i)
        if (a[i][i] < a[k][k]) k = i;
    for (int i = 0; i < n; ++i) vec[i] = v[i][k];
    return a[k][k];
}

// The two conditions at (T, D); false when a value is not finite.
bool conditions(TPF_MEDIA* m, const double* z, double T, double D, double F[2]) {
    const int n = m->n_constituents;
    TpfMixMatrix phi;
    residualMatrix(m, z, D, T, phi);
    double b[N][N], w[N], u[N];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) b[i][j] = (i == j ? 1.0 : 0.0) + std::sqrt(z[i] * z[j]) * phi.v[i][j];
    F[0] = smallestEigenpair(n, b, w);
    // The null vector in mole numbers, oriented to add matter (near a
    // vapour-liquid critical point the density dominates it).
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += (u[i] = std::sqrt(z[i]) * w[i]);
    double h = 1e-4, ideal = 0.0;
    for (int i = 0; i < n; ++i) {
        if (sum < 0.0) u[i] = -u[i];
        ideal -= u[i] * u[i] * u[i] / (z[i] * z[i]);
        if (u[i] != 0.0) h = std::min(h, 0.1 * z[i] / std::fabs(u[i]));
    }
    // u^T Q_r u at z + s u: one mole becomes n' at the same volume.
    auto along = [&](double s) {
        double Ns[N], x[N], total = 0.0;
        for (int i = 0; i < n; ++i) total += (Ns[i] = z[i] + s * u[i]);
        for (int i = 0; i < n; ++i) x[i] = Ns[i] / total;
        TpfMixMatrix r;
        residualMatrix(m, x, total * D, T, r);
        double q = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) q += u[i] * r.v[i][j] * u[j];
        return q / total;
    };
    F[1] = ideal + (along(h) - along(-h)) / (2.0 * h);
    return std::isfinite(F[0]) && std::isfinite(F[1]);
}

}  // namespace

extern "C" int mix_critical_point_solve(TPF_MEDIA* m, const double* x, double* T, double* D) {
    if (!m || !x || !T || !D || m->n_constituents < 2 || m->n_constituents > N) return 1;
    double t = *T, d = *D;
    if (!(t > 0.0 && d > 0.0)) return 1;
    for (int it = 0; it < 50; ++it) {
        double F[2], Fp[2], Fm[2], J[2][2];
        if (!conditions(m, x, t, d, F)) return 1;
        const double ht = 1e-6 * t, hd = 1e-6 * d;
        if (!conditions(m, x, t + ht, d, Fp) || !conditions(m, x, t - ht, d, Fm)) return 1;
        for (int i = 0; i < 2; ++i) J[i][0] = (Fp[i] - Fm[i]) / (2.0 * ht);
        if (!conditions(m, x, t, d + hd, Fp) || !conditions(m, x, t, d - hd, Fm)) return 1;
        for (int i = 0; i < 2; ++i) J[i][1] = (Fp[i] - Fm[i]) / (2.0 * hd);
        const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
        if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return 1;
        double dt = -(F[0] * J[1][1] - F[1] * J[0][1]) / det;
        double dd = -(J[0][0] * F[1] - J[1][0] * F[0]) / det;
        // At most 2 % in temperature and 10 % in density per step.
        const double scale = std::min({1.0, 0.02 * t / std::fabs(dt), 0.1 * d / std::fabs(dd)});
        dt *= scale;
        dd *= scale;
        t += dt;
        d += dd;
        if (!(t > 0.0 && d > 0.0)) return 1;
        if (scale == 1.0 && std::fabs(dt) < 1e-9 * t && std::fabs(dd) < 1e-8 * d) {
            *T = t;
            *D = d;
            return 0;
        }
    }
    return 1;
}

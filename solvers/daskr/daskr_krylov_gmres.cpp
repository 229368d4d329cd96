// Restarted, scaled, preconditioned GMRES of DASKR's Krylov method.  The
// products take one residual difference each; the preconditioner solve is
// always the incomplete-LU solve.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "solvers/daskr/daskr_common.h"
#include "solvers/daskr/daskr_krylov_parts.h"
#include "solvers/daskr/daskr_precond.h"

namespace {

// Euclidean norm taken as the root of a plain sum of squares, with no rescaling; n = 0 gives 0.
double Norm2(int32_t n, const double* v)
{
    double s = 0.0;
    for (int32_t i = 0; i < n; ++i) s += v[i] * v[i];
    return std::sqrt(s);
}

double Dot(int32_t n, const double* a, const double* b)
{
    double s = 0.0;
    for (int32_t i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

// y := y + a x
void Axpy(int32_t n, double a, const double* x, double* y)
{
    for (int32_t i = 0; i < n; ++i) y[i] += a * x[i];
}

// The Givens rotation that zeroes t2 below t1: c and s, and the new t1.
void Rotation(double t1, double t2, double& c, double& s)
{
    // Each branch divides the smaller magnitude by the larger, so the square root sees an argument
    // between 1 and 2. Example: t1 = 3 and t2 = 4 give t = 0.75, s = -0.8 and c = 0.6. Then c t1 -
    // s t2 = 5 and s t1 + c t2 = 0, which is the sign convention dheqr_ and dhels_ apply.
    if (t2 == 0.0) {
        c = 1.0;
        s = 0.0;
    } else if (std::fabs(t2) >= std::fabs(t1)) {
        const double t = t1 / t2;
        s = -1.0 / std::sqrt(1.0 + t * t);
        c = -s * t;
    } else {
        const double t = t2 / t1;
        c = 1.0 / std::sqrt(1.0 + t * t);
        s = -c * t;
    }
}

// dl := s dl + c v for the stored rotations 1..upto.
void RotateResidual(int32_t n, const double* q, const double* v, int32_t upto, double* dl)
{
    // Rotation i is stored as the pair (c, s) at q[2i-2] and q[2i-1]. Pass i folds basis vector
    // i+1 (v + i n) into dl, so the caller seeds dl with the first basis vector.
    for (int32_t i = 1; i <= upto; ++i) {
        const double s = q[2 * i - 1], c = q[2 * i - 2];
        const double* vi = v + static_cast<int64_t>(i) * n;
        for (int32_t k = 0; k < n; ++k) dl[k] = s * dl[k] + c * vi[k];
    }
}

}  // namespace

extern "C" {

void dorth_(double* vnew, double* v, double* hes, int32_t* n, int32_t* ll, int32_t* ldhes,
            int32_t* kmp, double* snormw)
{
    // hes and v are column-major with 1-based access. Column l of hes takes the projections of
    // vnew on the chosen basis vectors, and vnew is reduced in place one vector at a time, so each
    // projection sees the already-reduced vnew.
    const int32_t nn = *n, l = *ll, ld = *ldhes;
    auto H = [&](int32_t i, int32_t j) -> double& { return hes[(i - 1) + static_cast<int64_t>(j - 1) * ld]; };
    auto V = [&](int32_t i) { return v + static_cast<int64_t>(i - 1) * nn; };
    // Norm before projection, kept only to judge how much the first pass cancelled.
    const double vnrm = Norm2(nn, vnew);
    // Only the newest kmp vectors take part. With l = 5 and kmp = 3 the projections run over
    // vectors 3, 4 and 5, and any kmp >= l gives full orthogonalisation.
    const int32_t i0 = std::max(1, l - *kmp + 1);
    for (int32_t i = i0; i <= l; ++i) {
        H(i, l) = Dot(nn, V(i), vnew);
        Axpy(nn, -H(i, l), V(i), vnew);
    }
    *snormw = Norm2(nn, vnew);
    // A second pass only when the first cancelled almost everything.
    if (vnrm + 0.001 * *snormw != vnrm) return;
    // In the second pass each kept coefficient correction is added to H, and its square is summed
    // to update the norm afterwards.
    double sumdsq = 0.0;
    for (int32_t i = i0; i <= l; ++i) {
        const double tem = -Dot(nn, V(i), vnew);
        // A correction below the resolution of the stored coefficient, at a 0.001 factor, is
        // dropped, and vnew is left untouched for that vector.
        if (H(i, l) + 0.001 * tem == H(i, l)) continue;
        H(i, l) -= tem;
        Axpy(nn, tem, V(i), vnew);
        sumdsq += tem * tem;
    }
    // If no correction was kept, the first-pass norm stands. Otherwise the norm is reduced by the
    // summed squares and clamped at zero against rounding, not recomputed.
    if (sumdsq == 0.0) return;
    *snormw = std::sqrt(std::max(0.0, *snormw * *snormw - sumdsq));
}

void dheqr_(double* a, int32_t* lda, int32_t* n, double* q, int32_t* info, int32_t* ijob)
{
    // Column k holds rows 1..k+1 of the Hessenberg matrix. Afterwards rows 1..k are upper
    // triangular and q[2k-2], q[2k-1] hold rotation k for dhels_. The subdiagonal entry stays in
    // storage, and dhels_ reads only rows 1..k.
    const int32_t ld = *lda, nn = *n;
    auto A = [&](int32_t i, int32_t j) -> double& { return a[(i - 1) + static_cast<int64_t>(j - 1) * ld]; };
    // Applies the stored rotations 1..k-1 to column k, then forms rotation k.
    auto column = [&](int32_t k) {
        for (int32_t j = 1; j < k; ++j) {
            const double c = q[2 * j - 2], s = q[2 * j - 1];
            const double t1 = A(j, k), t2 = A(j + 1, k);
            A(j, k) = c * t1 - s * t2;
            A(j + 1, k) = s * t1 + c * t2;
        }
        const double t1 = A(k, k), t2 = A(k + 1, k);
        double c = 0.0, s = 0.0;
        Rotation(t1, t2, c, s);
        q[2 * k - 2] = c;
        q[2 * k - 1] = s;
        A(k, k) = c * t1 - s * t2;
        // A zero diagonal makes the triangular factor singular. In the all-columns mode a later
        // zero overwrites an earlier one, so info ends as the last such column.
        if (A(k, k) == 0.0) *info = k;
    };
    *info = 0;
    // In incremental mode rotations 1..nn-1 must already be in q from earlier calls. dspigm_
    // passes ijob equal to the column count, so its first column goes through the full loop, which
    // does the same work.
    if (*ijob > 1) {
        column(nn);
        return;
    }
    for (int32_t k = 1; k <= nn; ++k) column(k);
}

void dhels_(double* a, int32_t* lda, int32_t* n, double* q, double* b)
{
    const int32_t ld = *lda, nn = *n;
    auto A = [&](int32_t i, int32_t j) { return a[(i - 1) + static_cast<int64_t>(j - 1) * ld]; };
    // The rotations turn b into Q^T b; b[n] then holds the residual component and is not read
    // further. Back substitution subtracts each solved entry from the rows above, so every A(k,k)
    // must be nonzero, which dheqr_ reports through info.
    for (int32_t k = 1; k <= nn; ++k) {
        const double c = q[2 * k - 2], s = q[2 * k - 1];
        const double t1 = b[k - 1], t2 = b[k];
        b[k - 1] = c * t1 - s * t2;
        b[k] = s * t1 + c * t2;
    }
    for (int32_t k = nn; k >= 1; --k) {
        b[k - 1] /= A(k, k);
        const double t = -b[k - 1];
        for (int32_t i = 1; i < k; ++i) b[i - 1] += t * A(i, k);
    }
}

void datv_(ZELSystem* sys, int32_t* neq, double* y, double* tn, double* yprime, double* savr,
           double* v, double* wght, double* yptem, int32_t* ires, DaskrKrylovPsol /*psol*/,
           double* z, double* vtem, double* wp, int32_t* iwp, double* cj, double* eplin,
           int32_t* ier, int32_t* nre, int32_t* npsl, double* rpar, int32_t* ipar)
{
    const int32_t n = *neq;
    *ires = 0;
    // The Krylov vectors live in the weighted space, so v is unscaled by wght before it perturbs
    // y.
    for (int32_t i = 0; i < n; ++i) vtem[i] = v[i] / wght[i];
    *ier = 0;
    // The increment is v itself with no further scaling. The residual at (y + vtem, y' + cj vtem)
    // minus the base residual savr approximates (dF/dy + cj dF/dy') vtem to first order.
    for (int32_t i = 0; i < n; ++i) {
        yptem[i] = yprime[i] + vtem[i] * *cj;
        z[i] = y[i] + vtem[i];
    }
    // ires is zeroed first, so a negative value can only come from this evaluation; the residual
    // overwrites vtem.
    EvalRes(sys, tn, z, yptem, cj, vtem, ires, rpar, ipar);
    ++*nre;
    if (*ires < 0) return;
    for (int32_t i = 0; i < n; ++i) z[i] = vtem[i] - savr[i];
    // The psol argument is not used. The incomplete-LU solve works in place on z with yptem as
    // work, and the result is scaled back into the weighted space.
    dpsolilu(neq, tn, y, yprime, savr, yptem, cj, wght, wp, iwp, z, eplin, ier, rpar, ipar);
    ++*npsl;
    if (*ier != 0) return;
    for (int32_t i = 0; i < n; ++i) z[i] *= wght[i];
}

void dspigm_(ZELSystem* sys, int32_t* neq, double* tn, double* y, double* yprime, double* savr,
             double* r, double* wght, int32_t* maxl, int32_t* maxlp1, int32_t* kmp,
             double* eplin, double* cj, int32_t* ires, int32_t* nre, DaskrKrylovPsol psol,
             int32_t* npsl, double* z, double* v, double* hes, double* q, int32_t* lgmr,
             double* wp, int32_t* iwp, double* wk, double* dl, double* rhok, int32_t* iflag,
             int32_t* irst, int32_t* nrsts, double* rpar, int32_t* ipar)
{
    // v holds maxl+1 vectors of n entries; hes is column-major with leading dimension maxlp1; q
    // holds two entries per rotation.
    const int32_t n = *neq, ml = *maxl, ld = *maxlp1;
    auto V = [&](int32_t i) { return v + static_cast<int64_t>(i - 1) * n; };
    int32_t ier = 0;
    *iflag = 0;
    *lgmr = 0;
    *npsl = 0;
    *nre = 0;
    std::fill(z, z + n, 0.0);
    auto solveFailed = [&] {
        if (ier < 0) *iflag = -1;
        if (ier > 0) *iflag = 3;
    };
    // First cycle: r is preconditioned and weighted here. On a restart r is the dl left by the
    // previous cycle, already in that space, so it is copied as it stands.
    if (*nrsts == 0) {
        dpsolilu(neq, tn, y, yprime, savr, wk, cj, wght, wp, iwp, r, eplin, &ier, rpar, ipar);
        *npsl = 1;
        if (ier != 0) {
            solveFailed();
            return;
        }
        for (int32_t i = 0; i < n; ++i) V(1)[i] = r[i] * wght[i];
    } else {
        for (int32_t i = 0; i < n; ++i) V(1)[i] = r[i];
    }
    const double rnrm = Norm2(n, V(1));
    // Already within tolerance: z stays zero with lgmr 0 and iflag 0, so the caller adds nothing.
    if (rnrm <= *eplin) {
        *rhok = rnrm;
        return;
    }
    for (int32_t i = 0; i < n; ++i) V(1)[i] *= 1.0 / rnrm;
    std::fill(hes, hes + static_cast<int64_t>(ml) * ld, 0.0);

    double prod = 1.0, rho = 0.0, snormw = 0.0;
    bool converged = false;
    for (int32_t ll = 1; ll <= ml; ++ll) {
        *lgmr = ll;
        // The product of vector ll lands in slot ll+1, where dorth_ reduces it in place; z and wk
        // serve as work vectors.
        datv_(sys, neq, y, tn, yprime, savr, V(ll), wght, z, ires, psol, V(ll + 1), wk, wp, iwp,
              cj, eplin, &ier, nre, npsl, rpar, ipar);
        if (*ires < 0) return;
        if (ier != 0) {
            solveFailed();
            return;
        }
        int32_t llv = ll, info = 0;
        dorth_(V(ll + 1), v, hes, neq, &llv, maxlp1, kmp, &snormw);
        // The 0-based index ll + (ll-1) ld is entry (ll+1, ll), the subdiagonal of the new column.
        hes[ll + static_cast<int64_t>(ll - 1) * ld] = snormw;
        dheqr_(hes, maxlp1, &llv, q, &info, &llv);
        if (info == ll) {
            *iflag = 2;
            std::fill(z, z + n, 0.0);
            return;
        }
        // The least-squares residual norm equals rnrm times the product of the rotation sines.
        // Example: rnrm = 2 with sines 0.5 and -0.5 gives rho = 0.5 without any solve.
        prod *= q[2 * ll - 1];
        rho = std::fabs(prod * rnrm);
        // With kmp < maxl the basis is not orthonormal, so the estimate is multiplied by the norm
        // of dl. dl is built once at the first incomplete step and then updated by one rotation
        // per step.
        if (ll > *kmp && *kmp < ml) {
            // Incomplete orthogonalisation: the residual norm needs dl.
            if (ll == *kmp + 1) {
                std::copy(V(1), V(1) + n, dl);
                RotateResidual(n, q, v, *kmp, dl);
            }
            // V(ll+1) is not yet normalised here, hence c divided by snormw.
            const double s = q[2 * ll - 1], c = q[2 * ll - 2] / snormw;
            for (int32_t k = 0; k < n; ++k) dl[k] = s * dl[k] + c * V(ll + 1)[k];
            rho *= Norm2(n, dl);
        }
        if (rho <= *eplin) {
            converged = true;
            break;
        }
        // On the last step V(maxl+1) stays unnormalised, and the restart formula below divides by
        // snormw for the same reason.
        if (ll == ml) break;
        for (int32_t k = 0; k < n; ++k) V(ll + 1)[k] *= 1.0 / snormw;
    }
    if (!converged) {
        // A rho not below rnrm, NaN included, means no progress: the cycle returns a zero
        // correction with iflag 2.
        if (!(rho < rnrm)) {
            *iflag = 2;
            std::fill(z, z + n, 0.0);
            return;
        }
        *iflag = 1;
        // A restart needs the new residual in dl. With full orthogonalisation the loop never built
        // it, so it is formed here from all maxl rotations. It is then scaled by rnrm times the
        // sine product to carry the residual's size.
        if (*irst > 0) {
            if (*kmp == ml) {
                std::copy(V(1), V(1) + n, dl);
                RotateResidual(n, q, v, ml - 1, dl);
                const double s = q[2 * ml - 1], c = q[2 * ml - 2] / snormw;
                for (int32_t k = 0; k < n; ++k) dl[k] = s * dl[k] + c * V(ml + 1)[k];
            }
            const double tem = rnrm * prod;
            for (int32_t k = 0; k < n; ++k) dl[k] *= tem;
        }
    }
    // The approximation: least squares in the Krylov basis.
    const int32_t l = *lgmr;
    // r is reused as the right-hand side rnrm e1 of length l+1; dhels_ leaves the l basis
    // coefficients at its front.
    std::fill(r, r + l + 1, 0.0);
    r[0] = rnrm;
    int32_t lv = l;
    dhels_(hes, maxlp1, &lv, q, r);
    std::fill(z, z + n, 0.0);
    for (int32_t i = 1; i <= l; ++i) Axpy(n, r[i - 1], V(i), z);
    for (int32_t i = 0; i < n; ++i) z[i] /= wght[i];
    *rhok = rho;
}

void dslvk_(ZELSystem* sys, int32_t* neq, double* y, double* tn, double* yprime, double* savr,
            double* x, double* ewt, double* wm, int32_t* iwm, int32_t* ires, DaskrKrylovPsol psol,
            int32_t* iersl, double* cj, double* eplin, double* sqrtn, double* rsqrtn,
            double* rhok, double* rpar, int32_t* ipar)
{
    const int32_t n = *neq;
    // iwm is 0-based here. Entries 24, 25 and 26 of the integrator's numbering give maxl, kmp and
    // the restart limit; entries 29 and 30 give the preconditioner's areas.
    int32_t maxl = iwm[23], kmp = iwm[24];
    const int32_t nrmax = iwm[25], lwp = iwm[28], liwp = iwm[29];
    int32_t maxlp1 = maxl + 1, irst = 1;
    *iersl = 0;
    *ires = 0;
    // Work offsets in the real work segment (1-based).
    const int64_t lv = 1, lr = lv + static_cast<int64_t>(n) * maxl, lhes = lr + n + 1,
                  lq = lhes + static_cast<int64_t>(maxl) * maxlp1, lwk = lq + 2 * maxl,
                  ldl = lwk + static_cast<int64_t>(std::min(1, maxl - kmp)) * n, lz = ldl + n;
    // r begins where basis vector maxl ends, so vector maxl+1 lands in r. r is copied into the
    // first vector before that and rewritten afterwards. With kmp equal to maxl, dl has no area of
    // its own and shares wk's space.
    auto W = [wm](int64_t l) { return wm + (l - 1); };
    // Weights are scaled by 1/sqrt(n) so that weighted norms are root-mean-square; they are
    // multiplied back by sqrtn at the end.
    for (int32_t i = 0; i < n; ++i) ewt[i] *= *rsqrtn;
    // x becomes the accumulator of the corrections of every cycle.
    std::copy(x, x + n, W(lr));
    std::fill(x, x + n, 0.0);
    int32_t nrsts = -1, iflag = 0;
    do {
        ++nrsts;
        if (nrsts > 0) std::copy(W(ldl), W(ldl) + n, W(lr));
        int32_t lgmr = 0, nres = 0, npsl = 0;
        dspigm_(sys, neq, tn, y, yprime, savr, W(lr), ewt, &maxl, &maxlp1, &kmp, eplin, cj, ires,
                &nres, psol, &npsl, W(lz), W(lv), W(lhes), W(lq), &lgmr, wm + (lwp - 1),
                iwm + (liwp - 1), W(lwk), W(ldl), rhok, &iflag, &irst, &nrsts, rpar, ipar);
        // These update integrator counters 20 (Krylov iterations), 21 (preconditioner solves) and
        // 12 (residual evaluations), in 1-based numbering.
        iwm[19] += lgmr;
        iwm[20] += npsl;
        iwm[11] += nres;
        for (int32_t i = 0; i < n; ++i) x[i] += W(lz)[i];
    } while (iflag == 1 && nrsts < nrmax && *ires == 0);
    // Counter 16 gains one on a failed residual or an unconverged or failed solve. iflag 1, 2 and
    // 3 give iersl 1, and -1 gives iersl -1.
    if (*ires < 0) {
        ++iwm[15];
    } else if (iflag != 0) {
        ++iwm[15];
        if (iflag > 0) *iersl = 1;
        if (iflag < 0) *iersl = -1;
    }
    for (int32_t i = 0; i < n; ++i) ewt[i] *= *sqrtn;
}

}  // extern "C"

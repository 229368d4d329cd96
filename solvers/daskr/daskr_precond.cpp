// Incomplete-LU preconditioner of DASKR's Krylov method (see daskr_precond.h).
#include "solvers/daskr/daskr_precond.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "linalg/firststep.h"
#include "runtime/messages.h"
#include "runtime/runstats.h"
#include "solvers/daskr/daskr_common.h"
#include "solvers/sparsekit/sparsekit.h"

namespace {

// Method names, eight characters blank-padded; entry ipremeth is the method.
constexpr char kMethodNames[4][9] = {"ILUT    ", "ILUTP   ", "ILU0    ", "MILU0   "};

// Fixed-width comparison in which trailing blanks do not count.
bool SameName(const char* name, const char* word)
{
    // Compares the first strlen(word) characters, then requires blanks up to position 8. Example:
    // "ILUTP   " against "ILUT" matches four characters but fails on 'P', so ILUT and ILUTP are
    // never confused. The name must hold at least eight characters.
    const size_t len = std::strlen(word);
    if (std::strncmp(name, word, len) != 0) return false;
    for (size_t k = len; k < 8; ++k)
        if (name[k] != ' ') return false;
    return true;
}

// The integer and real options of one parameter block, copied by value so the checks and length
// formulas read named fields.
struct Settings {
    int32_t lbw, ubw, lenpfac, lenplufac, ipremeth, lfililut, ireorder, isrnorm, normtype, jacout,
        jscalcol, iunit;
    double tolilut, permtol;
};

Settings ReadSettings(const double* rpar, const int32_t* ipar)
{
    // The first eleven integer entries map in order; iunit comes from ipar[28] (IPAR(29)), and
    // tolilut and permtol come from the first two real entries.
    return {ipar[0], ipar[1], ipar[2], ipar[3], ipar[4], ipar[5], ipar[6],   ipar[7],
            ipar[8], ipar[9], ipar[10], ipar[28], rpar[0], rpar[1]};
}

// The entry checks in their order; the first that fails decides.
int32_t CheckSettings(const Settings& s)
{
    // Returns the code of the first failing entry, so a block with several bad entries reports
    // only the earliest one. Because ipremeth must be 1 or 2, callers index only the first two
    // method names.
    if (s.lbw < 1) return 1;
    if (s.ubw < 1) return 2;
    if (s.lenpfac < 2) return 3;
    if (s.lenplufac < 2) return 4;
    if (s.ipremeth != 1 && s.ipremeth != 2) return 5;
    if (s.lfililut < 0) return 6;
    if (s.ireorder != 0 && s.ireorder != 1) return 7;
    if (s.isrnorm != 0 && s.isrnorm != 1) return 8;
    if (s.normtype < 0 || s.normtype > 2) return 9;
    if (s.jacout != 0 && s.jacout != 1) return 10;
    if (s.jscalcol != 0 && s.jscalcol != 1) return 11;
    // The output unit is checked only when the matrix-output option is on.
    if (s.jacout == 1 && s.iunit <= 0) return 12;
    // Written as a negated >= so a NaN tolerance fails as well as a negative one.
    if (!(s.tolilut >= 0.0)) return 21;
    if (s.ipremeth == 2 && !(s.permtol >= 0.0)) return 22;
    return 0;
}

// Minimum lengths of the two areas, in 64 bits so that no product wraps.
struct Lengths {
    int64_t nnzmx, lenplumx, lenwp, leniwp;
};

// Each int32 factor is promoted to 64 bits before the multiply. Example: n=1000, lenpfac=5,
// lenplufac=5, isrnorm=1, ireorder=1, ipremeth=2 gives nnzmx=5000, lenplumx=10000,
// lenwp=5000+1000+10000+1000=17000 and leniwp=1001+5000+10000+10000+2000+2000+2000=32001.
Lengths MinimumLengths(int64_t n, const Settings& s)
{
    Lengths l{};
    l.nnzmx = s.lenpfac * n;
    l.lenplumx = l.nnzmx + s.lenplufac * n;
    // Real area, in the order djacilu lays it out: the Jacobian values, the row norms (only with
    // row scaling), the factors, and n words of work space.
    l.lenwp = l.nnzmx + (s.isrnorm == 1 ? n : 0) + l.lenplumx + n;
    // Integer area: row pointers, column indices, the factor index space, which is also shared
    // with the coordinate arrays of the Jacobian build, and 2n-word blocks for the reordering, the
    // factorisation work and ILUTP's column permutation.
    l.leniwp = (n + 1) + l.nnzmx + std::max(l.lenplumx, n + 1) + l.lenplumx +
               (s.ireorder == 1 ? 2 * n : 0) + 2 * n + (s.ipremeth == 2 ? 2 * n : 0);
    return l;
}

constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

// Caps a 64-bit length at the int32 maximum. Example: 3000000000 becomes 2147483647 rather than a
// wrapped negative value.
int32_t Clamped(int64_t v) { return static_cast<int32_t>(std::min(v, kIntMax)); }

// The perturbation of component jj (1-based) for the difference quotient.
double Increment(double squr, double y, double yp, double h, double rewt)
{
    // The size scales with the largest of |y|, |h y'| and 1/rewt, so a component near zero still
    // gets a usable step; the sign follows h*y'.
    double del = squr * std::max({std::fabs(y), std::fabs(h * yp), std::fabs(1.0 / rewt)});
    const double hyp = h * yp;
    del = zel_d_sign(&del, &hyp);
    // Returns the change that survives rounding, so the quotient divides by the step actually
    // applied to y.
    return (y + del) - y;
}

void PrintFactorisationFailure(const char* method, int32_t code)
{
    zelfprintf(stderr, "\n\nDJILU -- Error return from %s:ierr=%d\n\n", method, code);
    switch (code) {
    case -1:
        zelfprintf(stderr, "ierr=-1 --> Error. input matrix may be wrong.\n");
        zelfprintf(stderr, "(The elimination process has generated a\n");
        zelfprintf(stderr, "row in L or U with length > NEQ.\n");
        break;
    case -2:
    case -3:
        zelfprintf(stderr, code == -2 ? "ierr=-2 --> Matrix L overflows.\n"
                                      : "ierr=-3 --> Matrix U overflows.\n");
        zelfprintf(stderr, "Increase value of LENPLUFAC if possible.\n");
        zelfprintf(stderr, "Otherwhise decrease the value of LFILILUT.\n");
        break;
    case -4:
        zelfprintf(stderr, "ierr=-4 --> Illegal value for LFILILUT.\n");
        break;
    case -5:
        zelfprintf(stderr, "ierr=-5 --> Zero row encountered.\n");
        break;
    // Codes without a known meaning get only the header line.
    default:
        break;
    }
}

}  // namespace

extern "C" {

void dspsetup(int32_t* neq, int32_t* lwpmax, int32_t* liwpmax, double* rpar, int32_t* ipar,
              int32_t* ierr, int32_t* lwp, int32_t* liwp)
{
    const Settings s = ReadSettings(rpar, ipar);
    *ierr = CheckSettings(s);
    // On a failed check, lwp and liwp are left as they were.
    if (*ierr != 0) return;
    const Lengths l = MinimumLengths(*neq, s);
    // A length beyond the integer range cannot be met by any area: refused
    // with the largest representable length instead of a wrapped one.
    *lwp = Clamped(l.lenwp);
    // Either an unrepresentable length or a too-short area gives code 30, and the check stops
    // before liwp is written.
    if (l.lenwp > kIntMax || *lwpmax < l.lenwp) {
        *ierr = 30;
        return;
    }
    *liwp = Clamped(l.leniwp);
    if (l.leniwp > kIntMax || *liwpmax < l.leniwp) *ierr = 31;
}

void djcalc(ZELSystem* sys, int32_t* neq, double* t, double* y, double* yprime, double* r0,
            int32_t* ml, int32_t* mu, double* r1, double* rewt, void* /*res*/, double* h,
            double* cj, int32_t* nnzmx, double* jac, int32_t* ja, int32_t* ia, double* rcoo,
            int32_t* jcoo, int32_t* icoo, int32_t* ipar, double* rpar, int32_t* ires,
            int32_t* nre, int32_t* ierr)
{
    // Builds the Jacobian column by column in groups. Columns j, j+mband, j+2*mband and so on have
    // disjoint row ranges inside the band, so one residual evaluation serves all columns of a
    // group. Example: lbw=ubw=1 gives mband=3; for n=7 the groups are {1,4,7}, {2,5} and {3,6}, so
    // 3 evaluations are used instead of 7.
    UpJacCount(sys);
    const int32_t n = *neq, lbw = *ml, ubw = *mu;
    const int32_t mband = lbw + ubw + 1;
    // With n below the band width, each column forms its own group.
    const int32_t mba = std::min(mband, n);
    int32_t four = 4;
    const double squr = std::sqrt(d1mach1_(&four));
    // nnz is the next free 1-based slot in the coordinate arrays.
    int32_t nnz = 1;
    *ierr = 0;
    *ires = 0;
    for (int32_t j = 1; j <= mba; ++j) {
        for (int32_t jj = j; jj <= n; jj += mband) {
            // The first 2n entries of jac hold the unperturbed y and y' of the group's columns.
            // coocsr_ overwrites them only after they have been restored.
            jac[jj - 1] = y[jj - 1];
            jac[jj + n - 1] = yprime[jj - 1];
            const double del = Increment(squr, y[jj - 1], yprime[jj - 1], *h, rewt[jj - 1]);
            y[jj - 1] += del;
            // y' moves by cj*del because the matrix sought is dF/dy + cj dF/dy'.
            yprime[jj - 1] += *cj * del;
        }
        // Sets the evaluation-flag word and the group number before the residual call, then sets
        // the flag word again after it.
        ipar[19] = 1;
        ipar[20] = j;
        JEvalRes(sys, t, y, yprime, cj, r1, ires, rpar, ipar);
        ipar[19] = 1;
        if (*ires < 0) return;
        ++*nre;
        for (int32_t jj = j; jj <= n; jj += mband) {
            y[jj - 1] = jac[jj - 1];
            yprime[jj - 1] = jac[jj + n - 1];
            // The increment is recomputed from the restored values, so it equals the step applied
            // above.
            const double del = Increment(squr, y[jj - 1], yprime[jj - 1], *h, rewt[jj - 1]);
            const double delinv = 1.0 / del;
            // Rows reachable in the band of column jj. Example: jj=4 with ubw=lbw=1 gives rows 3
            // to 5, clipped to 1..n at the edges.
            const int32_t i1 = std::max(1, jj - ubw), i2 = std::min(n, jj + lbw);
            for (int32_t i = i1; i <= i2; ++i) {
                const double v = (r1[i - 1] - r0[i - 1]) * delinv;
                // Exact zeros are dropped, so the stored pattern holds only nonzero quotients.
                if (v == 0.0) continue;
                // More than nnzmx nonzeros stops the build: it reports the overflowing entry and
                // asks the integrator to stop with ires=-2.
                if (nnz > *nnzmx) {
                    zelfprintf(stderr, "\nDJCAL -- More storage neeeded for Jacobian\n");
                    zelfprintf(stderr, "\nIncrease LENPFAC\n");
                    zelfprintf(stderr, "\nStorage exceeded at (i,j)=(%d,%d)\n\n", i, jj);
                    *ierr = 1;
                    *ires = -2;
                    return;
                }
                rcoo[nnz - 1] = v;
                icoo[nnz - 1] = i;
                jcoo[nnz - 1] = jj;
                ++nnz;
            }
        }
    }
    // nnz pointed one past the last entry; it now counts the entries.
    --nnz;
    // Converts the coordinate triples into compressed rows in jac/ja/ia.
    coocsr_(neq, &nnz, rcoo, icoo, jcoo, jac, ja, ia);
}

void djreord_(int32_t* neq, int32_t* /*neqp1*/, int32_t* /*nnzmx*/, char* /*premeth*/,
              double* jac, int32_t* ja, int32_t* ia, double* awk, int32_t* jwk, int32_t* iwk,
              int32_t* perm, int32_t* qperm, int32_t* levels, int32_t* mask, int32_t* ireorder)
{
    // Any value other than 1 leaves the matrix in its original order.
    if (*ireorder != 1) return;
    const int32_t n = *neq;
    // Copies the matrix into awk/jwk/iwk, which serve as the source for the breadth-first search
    // and the permutation.
    atob_(neq, jac, ja, ia, awk, jwk, iwk);
    int32_t nfirst = 1, maskval = 1, nlev = 0;
    perm[0] = 0;
    // All nodes are eligible, and the search starts from node 1.
    for (int32_t i = 0; i < n; ++i) mask[i] = 1;
    qperm[0] = 1;
    bfs_(neq, jwk, iwk, &nfirst, perm, mask, &maskval, qperm, levels, &nlev);
    // Reverses the level-set order found by the search.
    rversp_(neq, qperm);
    // Inverts the order: qperm[k-1] names the old node placed at new position k, so perm maps each
    // old node to its new position.
    for (int32_t k = 1; k <= n; ++k) perm[qperm[k - 1] - 1] = k;
    int32_t job = 1;
    // Applies perm to rows and columns at once (job=1), writing the result back into jac/ja/ia
    // from the copy.
    dperm_(neq, awk, jwk, iwk, jac, ja, ia, perm, perm, &job);
}

void djilu_(int32_t* neq, int32_t* /*neqp1*/, int32_t* /*nnzmx*/, double* jac, int32_t* ja,
            int32_t* ia, int32_t* ju, double* plu, int32_t* jlu, double* rwk1, int32_t* iwk1,
            int32_t* lenplumx, double* tolilut, int32_t* lfililut, double* permtol,
            char* premeth, int32_t* iperm, int32_t* ierr)
{
    // A name matching neither method leaves method null, factors nothing and leaves ierr
    // untouched.
    const char* method = nullptr;
    if (SameName(premeth, "ILUT")) {
        method = "ILUT";
        ilut_(neq, jac, ja, ia, lfililut, tolilut, plu, jlu, ju, lenplumx, rwk1, iwk1, ierr);
    } else if (SameName(premeth, "ILUTP")) {
        method = "ILUTP";
        // Columns may be exchanged anywhere in the row.
        ilutp_(neq, jac, ja, ia, lfililut, tolilut, permtol, neq, plu, jlu, ju, lenplumx, rwk1,
               iwk1, iperm, ierr);
    }
    if (method && *ierr != 0) PrintFactorisationFailure(method, *ierr);
}

void djacilu(ZELSystem* sys, int32_t* ires, int32_t* neq, double* t, double* y, double* yprime,
             double* rewt, double* savr, double* wk, double* h, double* cj, double* wp,
             int32_t* iwp, int32_t* ierr, double* rpar, int32_t* ipar)
{
    int32_t nre = 0;
    Settings s = ReadSettings(rpar, ipar);
    // A block the check refuses (an unknown method would read past the name
    // table) stops the integration cleanly.
    *ierr = CheckSettings(s);
    if (*ierr == 0) {
        const Lengths need = MinimumLengths(*neq, s);
        // The offsets below are int32, so lengths beyond that range are refused here as well.
        if (need.lenwp > kIntMax) *ierr = 30;
        else if (need.leniwp > kIntMax) *ierr = 31;
    }
    if (*ierr != 0) {
        *ires = -2;
        return;
    }
    char premeth[9];
    // After the check, ipremeth is 1 or 2, so only the first two table entries can be read.
    std::memcpy(premeth, kMethodNames[s.ipremeth - 1], sizeof premeth);

    const int32_t n = *neq;
    int32_t neqp1 = n + 1;
    // These 32-bit products cannot wrap: lenwp, already shown to fit, is larger than both.
    int32_t nnzmx = s.lenpfac * n;
    int32_t lenplumx = nnzmx + s.lenplufac * n;
    // Real area.
    const int32_t ljac = 1, lrownrms = nnzmx + 1;
    // The factor storage follows the row norms only when row scaling is on.
    const int32_t lplu = s.isrnorm == 1 ? lrownrms + n : lrownrms;
    const int32_t lrwk1 = lplu + lenplumx;
    // Integer area.
    const int32_t ljaci = 1, ljacj = n + 2, lju = n + 2 + nnzmx;
    // Turn 1-based offsets into pointers into the two areas.
    auto W = [wp](int32_t l) { return wp + (l - 1); };
    auto I = [iwp](int32_t l) { return iwp + (l - 1); };

    // Uses the factor space in wp for the coordinate values, and the ju/jlu space in iwp for the
    // row and column indices. The factorisation later overwrites this scratch.
    djcalc(sys, neq, t, y, yprime, savr, &s.lbw, &s.ubw, wk, rewt, nullptr, h, cj, &nnzmx, W(ljac),
           I(ljacj), I(ljaci), W(lplu), I(lju + lenplumx), I(lju), ipar, rpar, ires, &nre, ierr);
    if (*ires < 0 || *ierr != 0) return;
    ipar[29] += nre;

    // jlu starts after the n+1 words of ju.
    const int32_t ljlu = lju + n + 1;
    int32_t lperm = 0, lqperm = 0, liwk1 = 0, llevels = 0, lmask = 0;
    if (s.ireorder != 0) {
        // perm and qperm follow the factor indices. levels and mask lie inside the jlu space,
        // which is still free during reordering.
        lperm = ljlu + lenplumx;
        lqperm = lperm + n;
        liwk1 = lqperm + n;
        llevels = ljlu + nnzmx;
        lmask = llevels + n;
    } else {
        liwk1 = ljlu + lenplumx;
    }
    // The column permutation of ILUTP gets the 2n words after the factorisation's work space;
    // dpsolilu recomputes this offset.
    const int32_t liperm = SameName(premeth, "ILUTP") ? liwk1 + 2 * n : liwk1;

    if (s.jscalcol == 1) {
        // The square root of n taken through single precision, as the
        // integrator's own scaling is.
        const double sqrtn = std::sqrt(static_cast<double>(static_cast<float>(n)));
        for (int32_t i = 0; i < n; ++i) wk[i] = sqrtn / rewt[i];
        int32_t job = 0;
        // Multiplies column i by sqrt(n)/rewt[i] in place; dpsolilu divides the result by the
        // weights to undo this.
        amudia_(neq, &job, W(ljac), I(ljacj), I(ljaci), wk, W(ljac), I(ljacj), I(ljaci));
    }
    if (s.isrnorm == 1) {
        int32_t job = 0;
        // Scales each row by the norm chosen by normtype and keeps the scale factors at lrownrms
        // for the solve.
        roscal_(neq, &job, &s.normtype, W(ljac), I(ljacj), I(ljaci), W(lrownrms), W(ljac),
                I(ljacj), I(ljaci), ierr);
        if (*ierr != 0) return;
    }
    if (s.ireorder != 0)
        djreord_(neq, &neqp1, &nnzmx, premeth, W(ljac), I(ljacj), I(ljaci),
                 W(lplu), I(ljlu), I(lju), I(lperm), I(lqperm), I(llevels), I(lmask),
                 &s.ireorder);
    if (s.jacout == 1) {
        // The matrix-output option writes nothing; it only stops the run.
        if (s.isrnorm == 1)
            for (int32_t i = 0; i < n; ++i) savr[i] *= *W(lrownrms + i);
        // Puts the saved residual into the reordered numbering.
        if (s.ireorder != 0) dvperm_(neq, savr, I(lperm));
        *ierr = 1;
        *ires = -2;
        return;
    }
    djilu_(neq, &neqp1, &nnzmx, W(ljac), I(ljacj), I(ljaci), I(lju),
           W(lplu), I(ljlu), W(lrwk1), I(liwk1), &lenplumx, &s.tolilut, &s.lfililut, &s.permtol,
           premeth, I(liperm), ierr);
    // Only L or U overflow turns into a stop request; other factorisation codes come back in ierr
    // alone.
    if (*ierr == -2 || *ierr == -3) *ires = -2;
    // Stores the offsets for dpsolilu, replacing the group number that the Jacobian build left in
    // ipar[20]. With no reordering, lperm and lqperm are stored as 0.
    ipar[20] = lplu;
    ipar[21] = lju;
    ipar[22] = ljlu;
    ipar[23] = lrownrms;
    ipar[24] = lperm;
    ipar[25] = lqperm;
}

void dpsolilu(int32_t* neq, double* /*t*/, double* /*y*/, double* /*yprime*/, double* /*r0*/,
              double* wk, double* /*cj*/, double* wght, double* wp, int32_t* iwp, double* b,
              double* /*eplin*/, int32_t* ierr, double* /*rpar*/, int32_t* ipar)
{
    const int32_t n = *neq;
    const int32_t ipremeth = ipar[4], ireorder = ipar[6], isrnorm = ipar[7], jscalcol = ipar[10];
    const int32_t lplu = ipar[20], lju = ipar[21], ljlu = ipar[22], lrownrms = ipar[23],
                  lperm = ipar[24], lqperm = ipar[25];
    // The row scaling applied to the matrix is applied to the right-hand side first.
    if (isrnorm == 1)
        for (int32_t i = 0; i < n; ++i) b[i] *= wp[lrownrms - 1 + i];
    if (ipremeth == 1 || ipremeth == 2) {
        // Moves b into the reordered numbering before the triangular solves.
        if (ireorder == 1) dvperm_(neq, b, iwp + (lperm - 1));
        // Solves L U wk = b with the stored factors.
        lusol_(neq, b, wk, wp + (lplu - 1), iwp + (ljlu - 1), iwp + (lju - 1));
        if (ipremeth == 2) {
            // ILUTP factored A Q: map the result back through Q so that the
            // solve approximates the inverse in the unknowns' numbering.
            const int32_t lenplumx = (ipar[2] + ipar[3]) * n;
            const int32_t liperm = ljlu + lenplumx + (ireorder == 1 ? 2 * n : 0) + 2 * n;
            dvperm_(neq, wk, iwp + (liperm - 1));
        }
        // Returns the result to the original numbering.
        if (ireorder == 1) dvperm_(neq, wk, iwp + (lqperm - 1));
    } else {
        // With no factorisation, the solve reduces to the scaling below.
        for (int32_t i = 0; i < n; ++i) wk[i] = b[i];
    }
    // Dividing by wght undoes the column scaling of the set-up.
    if (jscalcol == 1)
        for (int32_t i = 0; i < n; ++i) b[i] = wk[i] / wght[i];
    else
        for (int32_t i = 0; i < n; ++i) b[i] = wk[i];
    *ierr = 0;
}

}  // extern "C"

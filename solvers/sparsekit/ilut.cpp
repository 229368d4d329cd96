// Dual-threshold incomplete LU factorisation (ILUT), its column-pivoting form
// (ILUTP), the quick-split selection both use, and the triangular solve.
//
// Working row of row i: w/jw positions 1..lenl hold the L part, position i
// the diagonal, positions i+1..i+lenu-1 the U part; jw(n+c) is the position
// of column c in the working row or 0.  Factors in the modified sparse row
// layout (see sparsekit.h).
#include <cmath>
#include <utility>

#include "solvers/sparsekit/sparsekit.h"

namespace {

// Pivot replacement constants: ILUT's single-precision 1e-4, ILUTP's double.
constexpr double kIlutZeroPivot = static_cast<double>(0.0001f);
constexpr double kIlutpZeroPivot = 0.0001;

// Column renumbering of ILUTP (absent for ILUT): iperm(k) old column of new
// column k, iperm(n + j) new column of old column j.
struct Pivoting {
    double permtol;
    int32_t mbloc;
    int32_t* iperm;
};

int32_t factorise(int32_t n, const double* a, const int32_t* ja, const int32_t* ia, int32_t lfil,
                  double droptol, const Pivoting* piv, double* alu, int32_t* jlu, int32_t* ju,
                  int32_t iwk, double* w, int32_t* jw)
{
    // New column number of an old one; old column to store for a new one.
    int32_t* iperm = piv ? piv->iperm : nullptr;
    auto newcol = [&](int32_t c) { return iperm ? iperm[n + c - 1] : c; };
    auto oldcol = [&](int32_t c) { return iperm ? iperm[c - 1] : c; };
    int32_t* marker = jw + n;  // marker[c - 1] = jw(n + c)

    int32_t ju0 = n + 2;
    jlu[0] = ju0;
    for (int32_t j = 1; j <= n; ++j) marker[j - 1] = 0;

    for (int32_t ii = 1; ii <= n; ++ii) {
        const int32_t j1 = ia[ii - 1], j2 = ia[ii] - 1;
        double tnorm = 0.0;
        for (int32_t k = j1; k <= j2; ++k) tnorm += std::fabs(a[k - 1]);
        if (tnorm == 0.0) return -5;
        tnorm /= static_cast<double>(j2 - j1 + 1);

        // Unpack the row.
        int32_t lenu = 1, lenl = 0;
        jw[ii - 1] = ii;
        w[ii - 1] = 0.0;
        marker[ii - 1] = ii;
        for (int32_t j = j1; j <= j2; ++j) {
            const int32_t k = newcol(ja[j - 1]);
            const double t = a[j - 1];
            if (k < ii) {
                ++lenl;
                jw[lenl - 1] = k;
                w[lenl - 1] = t;
                marker[k - 1] = lenl;
            } else if (k == ii) {
                w[ii - 1] = t;
            } else {
                ++lenu;
                const int32_t pos = ii + lenu - 1;
                jw[pos - 1] = k;
                w[pos - 1] = t;
                marker[k - 1] = pos;
            }
        }

        // Eliminate the L part in increasing column order.
        int32_t kept = 0;
        for (int32_t jj = 1; jj <= lenl; ++jj) {
            int32_t jrow = jw[jj - 1], kmin = jj;
            for (int32_t j = jj + 1; j <= lenl; ++j)
                if (jw[j - 1] < jrow) {
                    jrow = jw[j - 1];
                    kmin = j;
                }
            if (kmin != jj) {
                const int32_t jold = jw[jj - 1];
                jw[jj - 1] = jrow;
                jw[kmin - 1] = jold;
                marker[jrow - 1] = jj;
                marker[jold - 1] = kmin;
                std::swap(w[jj - 1], w[kmin - 1]);
            }
            marker[jrow - 1] = 0;

            const double fact = w[jj - 1] * alu[jrow - 1];
            if (std::fabs(fact) <= droptol) continue;

            for (int32_t k = ju[jrow - 1]; k < jlu[jrow]; ++k) {
                const double s = fact * alu[k - 1];
                const int32_t j = newcol(jlu[k - 1]);
                const int32_t pos = marker[j - 1];
                if (pos != 0) {
                    w[pos - 1] -= s;
                } else if (j >= ii) {
                    if (++lenu > n) return -1;
                    const int32_t at = ii + lenu - 1;
                    jw[at - 1] = j;
                    marker[j - 1] = at;
                    w[at - 1] = -s;
                } else {
                    if (++lenl > n) return -1;
                    jw[lenl - 1] = j;
                    marker[j - 1] = lenl;
                    w[lenl - 1] = -s;
                }
            }
            ++kept;
            w[kept - 1] = fact;
            jw[kept - 1] = jrow;
        }
        for (int32_t k = 1; k <= lenu; ++k) marker[jw[ii + k - 2] - 1] = 0;

        // Store the lfil largest multipliers of L.
        int32_t len = kept < lfil ? kept : lfil;
        qsplit_(w, jw, &kept, &len);
        for (int32_t k = 1; k <= len; ++k) {
            if (ju0 > iwk) return -2;
            alu[ju0 - 1] = w[k - 1];
            jlu[ju0 - 1] = oldcol(jw[k - 1]);
            ++ju0;
        }
        ju[ii - 1] = ju0;

        // Keep U entries above droptol * tnorm, then the largest ones.
        int32_t nu = 0;
        for (int32_t k = 1; k <= lenu - 1; ++k)
            if (std::fabs(w[ii + k - 1]) > droptol * tnorm) {
                ++nu;
                w[ii + nu - 1] = w[ii + k - 1];
                jw[ii + nu - 1] = jw[ii + k - 1];
            }
        lenu = nu + 1;
        len = lenu < lfil ? lenu : lfil;
        int32_t nsplit = lenu - 1;
        qsplit_(w + ii, jw + ii, &nsplit, &len);

        if (piv) {
            // Column exchange: the largest stored entry within the diagonal
            // block, when the diagonal is small enough against it.
            const int32_t mbloc = piv->mbloc;
            const int32_t icut = mbloc >= 1 ? (ii - 1) + mbloc - ((ii - 1) % mbloc) : ii;
            const double xmax0 = std::fabs(w[ii - 1]);
            double xmax = xmax0;
            int32_t imax = ii;
            for (int32_t k = ii + 1; k <= ii + len - 1; ++k) {
                const double t = std::fabs(w[k - 1]);
                if (t > xmax && t * piv->permtol > xmax0 && jw[k - 1] <= icut) {
                    imax = k;
                    xmax = t;
                }
            }
            std::swap(w[ii - 1], w[imax - 1]);
            const int32_t j = jw[imax - 1];
            std::swap(iperm[ii - 1], iperm[j - 1]);
            iperm[n + iperm[ii - 1] - 1] = ii;
            iperm[n + iperm[j - 1] - 1] = j;
        }

        if (ju0 + len > iwk) return -3;
        for (int32_t k = ii + 1; k <= ii + len - 1; ++k) {
            jlu[ju0 - 1] = oldcol(jw[k - 1]);
            alu[ju0 - 1] = w[k - 1];
            ++ju0;
        }

        if (w[ii - 1] == 0.0)
            w[ii - 1] = ((piv ? kIlutpZeroPivot : kIlutZeroPivot) + droptol) * tnorm;
        alu[ii - 1] = 1.0 / w[ii - 1];
        jlu[ii] = ju0;
    }
    return 0;
}

}  // namespace

extern "C" {

void ilut_(const int32_t* n, const double* a, const int32_t* ja, const int32_t* ia,
           const int32_t* lfil, const double* droptol, double* alu, int32_t* jlu, int32_t* ju,
           const int32_t* iwk, double* w, int32_t* jw, int32_t* ierr)
{
    if (*lfil < 0) {
        *ierr = -4;
        return;
    }
    *ierr = factorise(*n, a, ja, ia, *lfil, *droptol, nullptr, alu, jlu, ju, *iwk, w, jw);
}

void ilutp_(const int32_t* n, const double* a, int32_t* ja, const int32_t* ia,
            const int32_t* lfil, const double* droptol, const double* permtol,
            const int32_t* mbloc, double* alu, int32_t* jlu, int32_t* ju, const int32_t* iwk,
            double* w, int32_t* jw, int32_t* iperm, int32_t* ierr)
{
    if (*lfil < 0) {
        *ierr = -4;
        return;
    }
    const int32_t nn = *n;
    for (int32_t j = 1; j <= nn; ++j) {
        iperm[j - 1] = j;
        iperm[nn + j - 1] = j;
    }
    const Pivoting piv{*permtol, *mbloc, iperm};
    *ierr = factorise(nn, a, ja, ia, *lfil, *droptol, &piv, alu, jlu, ju, *iwk, w, jw);
    if (*ierr != 0) return;
    // Renumber the factors' and A's columns to the new numbering.
    for (int32_t k = jlu[0]; k < jlu[nn]; ++k) jlu[k - 1] = iperm[nn + jlu[k - 1] - 1];
    for (int32_t k = ia[0]; k < ia[nn]; ++k) ja[k - 1] = iperm[nn + ja[k - 1] - 1];
}

void qsplit_(double* a, int32_t* ind, const int32_t* n, const int32_t* ncut)
{
    int32_t first = 1, last = *n;
    const int32_t cut = *ncut;
    if (cut < first || cut > last) return;
    for (;;) {
        int32_t mid = first;
        const double abskey = std::fabs(a[mid - 1]);
        for (int32_t j = first + 1; j <= last; ++j)
            if (std::fabs(a[j - 1]) > abskey) {
                ++mid;
                std::swap(a[mid - 1], a[j - 1]);
                std::swap(ind[mid - 1], ind[j - 1]);
            }
        std::swap(a[mid - 1], a[first - 1]);
        std::swap(ind[mid - 1], ind[first - 1]);
        if (mid == cut) return;
        if (mid > cut)
            last = mid - 1;
        else
            first = mid + 1;
    }
}

void lusol_(const int32_t* n, const double* y, double* x, const double* alu, const int32_t* jlu,
            const int32_t* ju)
{
    const int32_t nn = *n;
    for (int32_t i = 1; i <= nn; ++i) {
        x[i - 1] = y[i - 1];
        for (int32_t k = jlu[i - 1]; k < ju[i - 1]; ++k) x[i - 1] -= alu[k - 1] * x[jlu[k - 1] - 1];
    }
    for (int32_t i = nn; i >= 1; --i) {
        for (int32_t k = ju[i - 1]; k < jlu[i]; ++k) x[i - 1] -= alu[k - 1] * x[jlu[k - 1] - 1];
        x[i - 1] = alu[i - 1] * x[i - 1];
    }
}

}  // extern "C"

// Dense LU factorisation (LINPACK DGEFA/DGESL/DGECO with leading dimension n),
// the one-call solver matsol_ and d1mach.
#include "linalg/denselu.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "linalg/lautil.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"

namespace {
inline double& at(double* a, int n, int i, int j) {  // 0-based (i, j)
    return a[std::size_t(j) * std::size_t(n) + std::size_t(i)];
}
}  // namespace

extern "C" {

// info: 0, or the 1-based column of the last zero pivot met; the
// factorisation is always completed.  An order below 1 factorises nothing.
void dgefa(double* a, int* np, int* ipvt, int* info) {
    if (info) *info = 0;
    if (!a || !np || !ipvt || !info || *np < 1) return;
    const int n = *np;
    for (int k = 0; k < n - 1; ++k) {
        double* colk = &at(a, n, 0, k);
        const int l = k + zla::idamax(n - k, colk + k);
        ipvt[k] = l + 1;
        if (colk[l] == 0.0) {
            *info = k + 1;
            continue;
        }
        if (l != k) {
            double t = colk[l];
            colk[l] = colk[k];
            colk[k] = t;
        }
        zla::dscal(n - k - 1, -1.0 / colk[k], colk + k + 1);
        for (int j = k + 1; j < n; ++j) {
            double* colj = &at(a, n, 0, j);
            const double t = colj[l];
            if (l != k) {
                colj[l] = colj[k];
                colj[k] = t;
            }
            if (t != 0.0) zla::daxpy(n - k - 1, t, colk + k + 1, colj + k + 1);
        }
    }
    ipvt[n - 1] = n;
    if (at(a, n, n - 1, n - 1) == 0.0) *info = n;
}

void dgesl(double* a, int* np, int* ipvt, double* b) {
    if (!a || !np || !ipvt || !b || *np < 1) return;
    const int n = *np;
    for (int k = 0; k < n - 1; ++k) {
        const int l = ipvt[k] - 1;
        const double t = b[l];
        if (l != k) {
            b[l] = b[k];
            b[k] = t;
        }
        zla::daxpy(n - k - 1, t, &at(a, n, k + 1, k), b + k + 1);
    }
    for (int k = n - 1; k >= 0; --k) {
        b[k] = b[k] / at(a, n, k, k);
        zla::daxpy(k, -b[k], &at(a, n, 0, k), b);
    }
}

// rcond: estimate of the reciprocal 1-norm condition number.  A zero pivot
// gives rcond = 0 at once with dgefa's info; a matrix singular to working
// precision completes the estimate with info = 1.
void dgeco(double* a, int n, int* ipvt, double* rcond, double* z, int* info) {
    int dummyInfo = 0;
    double dummyRcond = 0.0;
    int& inf = info ? *info : dummyInfo;
    double& rc = rcond ? *rcond : dummyRcond;
    if (!a || !ipvt || !z || n < 1) {
        rc = 0.0;
        inf = 1;
        return;
    }
    double anorm = 0.0;
    for (int j = 0; j < n; ++j) anorm = std::fmax(anorm, zla::dasum(n, &at(a, n, 0, j)));
    dgefa(a, &n, ipvt, &inf);
    if (inf > 0) {
        rc = 0.0;
        return;
    }
    // solve trans(U)*w = e
    double ek = 1.0;
    for (int j = 0; j < n; ++j) z[j] = 0.0;
    for (int k = 0; k < n; ++k) {
        const double akk = at(a, n, k, k);
        if (z[k] != 0.0) ek = std::copysign(std::fabs(ek), -z[k]);
        if (std::fabs(ek - z[k]) > std::fabs(akk)) {
            const double s = std::fabs(akk) / std::fabs(ek - z[k]);
            zla::dscal(n, s, z);
            ek = s * ek;
        }
        double wk = ek - z[k];
        double wkm = -ek - z[k];
        double s = std::fabs(wk);
        double sm = std::fabs(wkm);
        if (akk != 0.0) {
            wk = wk / akk;
            wkm = wkm / akk;
        } else {
            wk = 1.0;
            wkm = 1.0;
        }
        if (k + 1 < n) {
            for (int j = k + 1; j < n; ++j) {
                sm = sm + std::fabs(z[j] + wkm * at(a, n, k, j));
                z[j] = z[j] + wk * at(a, n, k, j);
                s = s + std::fabs(z[j]);
            }
            if (s < sm) {
                const double t = wkm - wk;
                wk = wkm;
                for (int j = k + 1; j < n; ++j) z[j] = z[j] + t * at(a, n, k, j);
            }
        }
        z[k] = wk;
    }
    zla::dscal(n, 1.0 / zla::dasum(n, z), z);
    // solve trans(L)*y = w
    for (int k = n - 1; k >= 0; --k) {
        if (k < n - 1) z[k] = z[k] + zla::ddot(n - k - 1, &at(a, n, k + 1, k), z + k + 1);
        if (std::fabs(z[k]) > 1.0) zla::dscal(n, 1.0 / std::fabs(z[k]), z);
        const int l = ipvt[k] - 1;
        const double t = z[l];
        z[l] = z[k];
        z[k] = t;
    }
    zla::dscal(n, 1.0 / zla::dasum(n, z), z);
    double ynorm = 1.0;
    // solve L*v = y
    for (int k = 0; k < n; ++k) {
        const int l = ipvt[k] - 1;
        const double t = z[l];
        z[l] = z[k];
        z[k] = t;
        if (k < n - 1) zla::daxpy(n - k - 1, t, &at(a, n, k + 1, k), z + k + 1);
        if (std::fabs(z[k]) > 1.0) {
            const double s = 1.0 / std::fabs(z[k]);
            zla::dscal(n, s, z);
            ynorm = s * ynorm;
        }
    }
    double s = 1.0 / zla::dasum(n, z);
    zla::dscal(n, s, z);
    ynorm = s * ynorm;
    // solve U*z = v
    for (int k = n - 1; k >= 0; --k) {
        const double akk = at(a, n, k, k);
        if (std::fabs(z[k]) > std::fabs(akk)) {
            const double sc = std::fabs(akk) / std::fabs(z[k]);
            zla::dscal(n, sc, z);
            ynorm = sc * ynorm;
        }
        if (akk != 0.0)
            z[k] = z[k] / akk;
        else
            z[k] = 1.0;
        zla::daxpy(k, -z[k], &at(a, n, 0, k), z);
    }
    s = 1.0 / zla::dasum(n, z);
    zla::dscal(n, s, z);
    ynorm = s * ynorm;
    rc = anorm != 0.0 ? ynorm / anorm : 0.0;
    if (anorm == 0.0 || rc + 1.0 == 1.0) inf = 1;
}

double d1mach(void) { return GetMachEps(); }

// Solves a*x = b in one call: a is overwritten by its factors, b is kept;
// a zero pivot gives x = 0 and the result 0.  Missing arguments or an order
// below 1 solve nothing and give 0.
int matsol_(int* n, double* a, double* b, double* x) {
    if (!n || !a || !b || !x || *n < 1) return 0;
    auto* piv = static_cast<int*>(std::malloc(sizeof(int) * std::size_t(*n)));
    if (!piv) MemoryError("matsol");
    int info = 0;
    dgefa(a, n, piv, &info);
    if (info == 0) {
        for (int i = 0; i < *n; ++i) x[i] = b[i];
        dgesl(a, n, piv, x);
    } else {
        for (int i = 0; i < *n; ++i) x[i] = 0.0;
    }
    std::free(piv);
    return info == 0 ? 1 : 0;
}

}  // extern "C"

// Level-1 vector kernels with the semantics of the reference BLAS (unit
// stride only), shared by the linear-algebra sources.  They are local so that
// results do not depend on which BLAS build the platform provides.
#pragma once

#include <cmath>
#include <cstddef>

namespace zla {

// Index (0-based) of the first element of largest magnitude; -1 when n < 1.
inline int idamax(int n, const double* x) {
    if (n < 1) return -1;
    int best = 0;
    double dmax = std::fabs(x[0]);
    for (int i = 1; i < n; ++i) {
        double v = std::fabs(x[i]);
        if (v > dmax) {
            best = i;
            dmax = v;
        }
    }
    return best;
}

inline void dscal(int n, double a, double* x) {
    for (int i = 0; i < n; ++i) x[i] = a * x[i];
}

// y += a*x; nothing at all when a is zero (so non-finite x does not spread).
inline void daxpy(int n, double a, const double* x, double* y) {
    if (n <= 0 || a == 0.0) return;
    for (int i = 0; i < n; ++i) y[i] = y[i] + a * x[i];
}

inline double dasum(int n, const double* x) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += std::fabs(x[i]);
    return s;
}

inline double ddot(int n, const double* x, const double* y) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += x[i] * y[i];
    return s;
}

}  // namespace zla

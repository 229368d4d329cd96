// Polynomial least-squares fit through the normal equations, solved in
// closed form (degree 1) or by Cramer's rule (degree 2).
#include "linalg/polyfit.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/messages.h"

namespace {

// The coefficient array once the determinant of the normal equations is
// known: status 1 (and no array) when it is zero, status 2 when the array
// cannot be had.
double* CoefficientArray(double det, int& st) {
    if (det == 0.0) {
        st = 1;
        return nullptr;
    }
    auto* p = static_cast<double*>(std::malloc(3 * sizeof(double)));
    if (!p) st = 2;
    return p;
}

}  // namespace

extern "C" double* Polyfit(const double* x, const double* y, int n, int degree, int* status) {
    if (!x || !y) {
        zelfprintf(stderr, "Error in polyfit.\nOne of the input arrays is NULL\n");
        return nullptr;
    }
    if (degree != 1 && degree != 2) return nullptr;
    int dummy = 0;
    int& st = status ? *status : dummy;
    st = 0;
    double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, t0 = 0.0, t1 = 0.0, t2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double xi = x[i], x2 = xi * xi;
        s1 += xi;
        s2 += x2;
        s3 += x2 * xi;
        s4 += x2 * xi * xi;
        t0 += y[i];
        t1 += xi * y[i];
        t2 += x2 * y[i];
    }
    const double dn = n;
    if (degree == 1) {
        const double d = dn * s2 - s1 * s1;
        double* p = CoefficientArray(d, st);
        if (!p) return nullptr;
        p[0] = (s2 * t0 - s1 * t1) / d;
        p[1] = (dn * t1 - s1 * t0) / d;
        return p;
    }
    const double c1 = s1 * s3 - s2 * s2, b1 = s4 * s1 - s2 * s3, d1 = s4 * s2 - s3 * s3;
    const double e1 = s4 * t1 - s3 * t2, f1 = s3 * t1 - s2 * t2, g1 = s1 * t2 - s2 * t1;
    const double det = dn * d1 - s1 * b1 + s2 * c1;
    double* p = CoefficientArray(det, st);
    if (!p) return nullptr;
    p[0] = (d1 * t0 - s1 * e1 + s2 * f1) / det;
    p[1] = (dn * e1 - t0 * b1 + s2 * g1) / det;
    p[2] = (-dn * f1 - s1 * g1 + t0 * c1) / det;
    return p;
}

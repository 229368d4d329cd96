// Numerical utilities of the two-phase library.
#include "twophase/tpf_utils.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

#include "linalg/newton.h"
#include "runtime/messages.h"
#include "tables/ndspline_api.h"

namespace {

// Real cube root with the sign of u.
double realCbrt(double u) {
    // Zero is returned early because the log-based formula below cannot take log(0).
    if (u == 0.0) return 0.0;
    // Cube root of the magnitude, computed as exp(log|u|/3); the sign is restored afterwards, so
    // -8 gives -2.
    const double r = std::exp(std::log(std::fabs(u)) / 3.0);
    return u < 0.0 ? -r : r;
}

// Runs a one-unknown Newton solve on a residual built from the spline handle, starting from *x
// with at most 400 iterations. The solver works on a copy, so *x is written only after success.
int newtonOnSpline(int32_t* handle, double* x, NdnrFunc residual) {
    double work = *x;
    int n = 1, maxit = 400, converged = 0, verbose = 0;
    double ftol = 1e-6, xtol = 1e-7;
    ndnr_quiet_(&work, &n, residual, nullptr, handle, &ftol, &xtol, &maxit, &converged, nullptr, &verbose);
    // A failed or non-finite solve returns 1 and leaves the caller's starting value as it was.
    if (!converged || !std::isfinite(work)) return 1;
    *x = work;
    return 0;
}

}  // namespace

extern "C" {

TPF_VALIDITY_DOMAIN* tpf_create_TPF_VALIDITY_DOMAIN_instance(void) {
    auto* d = static_cast<TPF_VALIDITY_DOMAIN*>(std::malloc(sizeof(TPF_VALIDITY_DOMAIN)));
    if (!d) MemoryError("tpf_create_TPF_VALIDITY_DOMAIN_instance");
    // Every bound starts at -1.0.
    d->t_min = d->t_max = d->p_max = d->rho_max = -1.0;
    return d;
}

void tpf_reset_TPF_VALIDITY_DOMAIN_instance(TPF_VALIDITY_DOMAIN*) {}

TPF_MEMORY_SAVE* tpf_create_TPF_MEMORY_SAVE_instance(int n) {
    // calloc zeroes last_x and last_y along with the record.
    auto* m = static_cast<TPF_MEMORY_SAVE*>(std::calloc(1, sizeof(TPF_MEMORY_SAVE)));
    if (!m) MemoryError("tpf_create_TPF_MEMORY_SAVE_instance");
    // A request for n <= 0 still allocates one zeroed element.
    m->values = static_cast<double*>(std::calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(double)));
    if (!m->values) MemoryError("tpf_create_TPF_MEMORY_SAVE_instance");
    return m;
}

// Only the value array is freed and the record stays allocated; the pointer is nulled, so a second
// call returns early.
void tpf_reset_memory(TPF_MEMORY_SAVE* memory) {
    if (!memory || !memory->values) return;
    std::free(memory->values);
    memory->values = nullptr;
}

void polynom_2nd_order_create_range(int n, double first, double last, double* out) {
    if (n < 1) return;
    out[0] = first;
    // Quadratic spacing that is dense near first; n=3 from 0 to 4 gives 0, 1, 4.
    const double d = static_cast<double>(n - 1) * static_cast<double>(n - 1);
    for (int i = 1; i < n; ++i) out[i] = first + (last - first) * (static_cast<double>(i) * i) / d;
}

void linear_log_create_range(int n, double first, double last, double* out) {
    if (n < 1) return;
    out[0] = first;
    // Equal steps in log space; n=3 from 1 to 100 gives 1, 10, 100.
    const double l0 = std::log(first), step = (std::log(last) - l0) / static_cast<double>(n - 1);
    for (int i = 1; i < n; ++i) out[i] = std::exp(l0 + i * step);
}

int32_t zel_init_Akima_cubic_spline(int n, const double* x, const double* y, const char* title) {
    int32_t method = 2, axes = 1, points = n, discFlag = 0;
    int32_t ends[2] = {1, 1}, extModes[2] = {1, 1};
    double slopes[2] = {0.0, 0.0};
    // The service takes an array of axis pointers; with one axis this is the address of a single
    // pointer.
    double* axis = const_cast<double*>(x);
    const int32_t h = zelsplinitnd_(&method, &axes, &points, &axis, const_cast<double*>(y), ends, slopes,
                                    extModes, &discFlag);
    // A negative handle is reported and still returned to the caller.
    if (h < 0) zelfprintf(stderr, "\nError when building '%s' cubic spline!\n", title ? title : "");
    return h;
}

void find_abscissa_of_spline_zero_ndnr_userfct(double* x, int*, void* handle, double* f, int* status) {
    *status = spleval_(static_cast<int32_t*>(handle), x, f);
}

void find_abscissa_of_spline_maximum_ndnr_userfct(double* x, int*, void* handle, double* f, int* status) {
    // Evaluates the slope along the only axis, so Newton drives the derivative to zero and finds a
    // stationary point.
    int32_t axis = 1;
    *status = splevald_(static_cast<int32_t*>(handle), &axis, x, f);
}

int find_abscissa_of_spline_zero(int32_t* handle, double* x) {
    return newtonOnSpline(handle, x, &find_abscissa_of_spline_zero_ndnr_userfct);
}

int find_abscissa_of_spline_maximum(int32_t* handle, double* x) {
    return newtonOnSpline(handle, x, &find_abscissa_of_spline_maximum_ndnr_userfct);
}

void polynom_extrapolation(int n, const double* x, const double* y, double xq, double* out) {
    if (n < 1) {
        *out = 0.0;
        return;
    }
    // Column k of the divided-difference table, overwritten in place: entry i
    // still holds D[i+1][k-1] when D[i][k] needs it.
    std::vector<double> d(y, y + n);
    // Newton form: result starts at y0, and each pass adds the next divided difference times
    // (xq-x0)...(xq-x(k-1)).
    double result = d[0], product = 1.0;
    for (int k = 1; k < n; ++k) {
        for (int i = 0; i + k < n; ++i) {
            const double span = x[i + k] - x[i];
            // Coincident abscissas give a zero coefficient instead of dividing by zero.
            d[i] = std::fabs(span) > 1e-20 ? (d[i + 1] - d[i]) / span : 0.0;
        }
        product *= xq - x[k - 1];
        result += d[0] * product;
    }
    *out = result;
}

void polynom_3rd_order_solve_cardano(double a0, double a1, double a2, double a3, double* r1, double* r2,
                                     double* r3) {
    // Normalised by a3; x = t + s turns the equation into t^3 + p t + q = 0. For x^3-6x^2+11x-6,
    // s=2, p=-1 and q=0, so the q==0 branch gives 1, 2, 3.
    const double g = a2 / a3, h = a1 / a3, k = a0 / a3;
    const double s = -g / 3.0;
    const double p = h + s * g;
    const double q = (g / 27.0) * (2.0 * g * g - 9.0 * h) + k;
    if (q == 0.0) {
        if (p > 0.0) {
            *r1 = *r2 = *r3 = s;
        } else {
            const double w = std::sqrt(-p);
            *r1 = s - w;
            *r2 = s;
            *r3 = s + w;
        }
        return;
    }
    if (p == 0.0) {
        *r1 = *r2 = *r3 = s - realCbrt(q);
        return;
    }
    // Four times the usual discriminant: positive means one real root, zero a repeated root,
    // negative three distinct real roots.
    const double D = q * q + 4.0 * p * p * p / 27.0;
    if (D > 0.0) {
        const double w = std::sqrt(D);
        *r1 = *r2 = *r3 = s + realCbrt((-q + w) / 2.0) + realCbrt((-q - w) / 2.0);
    } else if (D == 0.0) {
        const double m = std::sqrt(-p / 3.0);
        if (q > 0.0) {
            *r1 = s - 2.0 * m;
            *r2 = *r3 = s + m;
        } else {
            *r1 = *r2 = s - m;
            *r3 = s + 2.0 * m;
        }
    } else {
        const double m = std::sqrt(-p / 3.0);
        // Trigonometric form for three real roots, which avoids complex cube roots.
        const double theta = std::acos(1.5 * q / (p * m));
        double r[3];
        for (int i = 0; i < 3; ++i) r[i] = s + 2.0 * m * std::cos((theta + 2.0 * std::numbers::pi * i) / 3.0);
        // Three compare-swaps sort the roots ascending.
        if (r[0] > r[1]) std::swap(r[0], r[1]);
        if (r[1] > r[2]) std::swap(r[1], r[2]);
        if (r[0] > r[1]) std::swap(r[0], r[1]);
        *r1 = r[0];
        *r2 = r[1];
        *r3 = r[2];
    }
}

}  // extern "C"

// Newton solvers for small nonlinear systems.  Each call works in a block of
// its own, so that calls in several threads at once do not meet.
#include "linalg/newton.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "linalg/denselu.h"
#include "linalg/lautil.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"

namespace {

// xold, fofx, rhs, dx (n each), jac_cols (2n: forward and backward residuals)
// and fjac (n*n), in one block of n*n + 6n doubles owned by the call: on the
// stack for the small orders the callers use, on the heap beyond.  Calls in
// different threads (and a call made from inside another's residual) never
// share it.
class WorkBlock {
public:
    // ok() is false when the block could not be allocated.
    explicit WorkBlock(int n) {
        const std::size_t nn = std::size_t(n);
        // n (n + 6) doubles must be addressable (a 32-bit size_t included).
        if (nn > SIZE_MAX / sizeof(double) / (nn + 6)) return;
        const std::size_t need = nn * (nn + 6);
        double* base = local_;
        // kLocal is 112, which is exactly 8 * (8 + 6). An order of 8 fits on the stack; an order
        // of 9 needs 135 doubles and goes to the heap.
        if (need > kLocal) {
            heap_ = static_cast<double*>(std::malloc(sizeof(double) * need));
            if (!heap_) return;
            base = heap_;
        }
        // The layout is xold, fofx, rhs and dx at offsets 0, n, 2n and 3n, then jac_cols (2n) at
        // 4n, then fjac (n*n) at 6n.
        xold = base;
        fofx = xold + n;
        rhs = fofx + n;
        dx = rhs + n;
        jac_cols = dx + n;
        fjac = jac_cols + 2 * nn;
    }
    ~WorkBlock() { std::free(heap_); }
    WorkBlock(const WorkBlock&) = delete;
    WorkBlock& operator=(const WorkBlock&) = delete;
    bool ok() const { return xold != nullptr; }

    double *xold = nullptr, *fofx = nullptr, *rhs = nullptr, *dx = nullptr, *jac_cols = nullptr, *fjac = nullptr;

private:
    static constexpr std::size_t kLocal = 8 * 8 + 6 * 8;  // orders up to 8
    double local_[kLocal];
    double* heap_ = nullptr;
};

double VNorm(int n, const double* v, const double* w) {
    double r = 0.0;
    for (int i = 0; i < n; ++i) {
        double t = std::fabs(v[i]);
        if (w) t = t / std::fmax(1.0, std::fabs(w[i]));
        if (t > r) r = t;
    }
    return r;
}

// Central-difference Jacobian with step sqrt(eps)*|x_i| (sqrt(eps) at 0);
// x is restored exactly.
void ComputeSymJac(double* x, int* n, NdnrFunc f, void* data, WorkBlock& w) {
    const double s = std::sqrt(GetMachEps());
    const int nn = *n;
    double* fwd = w.jac_cols;
    double* bwd = w.jac_cols + nn;
    int status = 0;
    for (int i = 0; i < nn; ++i) {
        const double x0 = x[i];
        double h = std::fabs(x0) * s;
        // h is zero only when x_i is exactly zero; the absolute step sqrt(eps) is used there
        // instead.
        if (h == 0.0) h = s;
        const double xp = x0 + h, xm = x0 - h;
        x[i] = xp;
        f(x, n, data, fwd, &status);
        x[i] = xm;
        f(x, n, data, bwd, &status);
        const double den = xp - xm;
        // The index i*nn + j makes column i of fjac hold df/dx_i, the column-major layout that the
        // NdnrFunc Jacobian also fills.
        for (int j = 0; j < nn; ++j) w.fjac[std::size_t(i) * std::size_t(nn) + std::size_t(j)] = (fwd[j] - bwd[j]) / den;
        x[i] = x0;
    }
}

void jacobian(double* x, int* n, NdnrFunc f, NdnrFunc jac, void* data, WorkBlock& w) {
    int status = 0;
    if (jac)
        jac(x, n, data, w.fjac, &status);
    else
        ComputeSymJac(x, n, f, data, w);
}

bool jacobianBad(int n, const double* fjac) {
    const std::size_t total = std::size_t(n) * std::size_t(n);
    for (std::size_t i = 0; i < total; ++i)
        if (!std::isfinite(fjac[i])) return true;
    return false;
}

// Checked before *n is read anywhere else, so WorkBlock is never built for an order below 1.
bool argsOk(double* x, int* n, NdnrFunc f, double* ftol, double* xtol, int* maxit, int* converged) {
    return x && n && f && ftol && xtol && maxit && converged && *n >= 1;
}

}  // namespace

extern "C" {

// Missing arguments or an order below 1 give 0 iterates, unconverged.
int ndnr_quiet_(double* x, int* n, NdnrFunc f, NdnrFunc jac, void* data, double* ftol, double* xtol, int* maxit,
                int* converged, double* history, int* verbose) {
    if (!argsOk(x, n, f, ftol, xtol, maxit, converged)) {
        if (converged) *converged = 0;
        return 0;
    }
    const bool talk = verbose && *verbose == 1;
    const int nn = *n;
    WorkBlock w(nn);
    if (!w.ok()) {
        if (talk) zelfprintf(stderr, "\nMemory failure in ndnr.\n");
        *converged = 0;
        return 0;
    }
    *converged = 0;
    int status = 0;
    f(x, n, data, w.fofx, &status);
    if (ContainsBadNum(n, w.fofx)) {
        if (talk) zelfprintf(stderr, "\nNaN detected in f(x).\n");
        return 0;
    }
    // The start point must meet a test 100 times tighter than the one used inside the loop. If it
    // does, nothing is iterated and 0 is returned.
    if (VNorm(nn, w.fofx, nullptr) < 0.01 * *ftol) {
        *converged = 1;
        return 0;
    }
    if (history)
        for (int i = 0; i < nn; ++i) history[i] = x[i];
    // The start point counts as iterate 1 and is already in history row 0. With maxit below 2 it
    // is returned unconverged.
    if (*maxit < 2) return 1;
    int count = 1;
    for (;;) {
        jacobian(x, n, f, jac, data, w);
        if (jacobianBad(nn, w.fjac)) {
            if (talk) zelfprintf(stderr, "\nNaN detected in jacobian.\n");
            return count;
        }
        for (int i = 0; i < nn; ++i) {
            w.xold[i] = x[i];
            w.rhs[i] = -w.fofx[i];
        }
        // If matsol_ returns zero, x stays at the last iterate and converged keeps whatever the
        // previous iteration set.
        if (!matsol_(n, w.fjac, w.rhs, w.dx)) return count;
        // The step test uses the iterate before the step, and the step is still applied
        // afterwards. Converged here does not stop f from being evaluated at the new x.
        if (VNorm(nn, w.dx, x) < *xtol) *converged = 1;
        for (int i = 0; i < nn; ++i) x[i] = x[i] + w.dx[i];
        f(x, n, data, w.fofx, &status);
        if (ContainsBadNum(n, w.fofx)) {
            if (talk) zelfprintf(stderr, "\nNaN detected in f(x) during iteration %d.\n", count);
            return count;
        }
        if (VNorm(nn, w.fofx, nullptr) < *ftol) *converged = 1;
        if (history)
            for (int i = 0; i < nn; ++i) history[std::size_t(count) * std::size_t(nn) + std::size_t(i)] = x[i];
        ++count;
        if (count >= *maxit || *converged == 1) return count;
    }
}

int ndnr_(double* x, int* n, NdnrFunc f, NdnrFunc jac, void* data, double* ftol, double* xtol, int* maxit,
          int* converged, double* history) {
    int verbose = 1;
    return ndnr_quiet_(x, n, f, jac, data, ftol, xtol, maxit, converged, history, &verbose);
}

int ndnrls_(double* x, int* n, NdnrFunc f, NdnrFunc jac, void* data, double* ftol, double* xtol, int* maxit,
            int* converged) {
    if (!argsOk(x, n, f, ftol, xtol, maxit, converged)) {
        if (converged) *converged = 0;
        return 0;
    }
    const int nn = *n;
    WorkBlock w(nn);
    if (!w.ok()) {
        *converged = 0;
        return 0;
    }
    *converged = 0;
    int status = 0;
    // evalAt overwrites x with xold + lambda*dx and leaves f(x) in fofx. It returns false when
    // fofx holds a bad number.
    auto evalAt = [&](double lambda) {
        for (int i = 0; i < nn; ++i) x[i] = w.xold[i] + lambda * w.dx[i];
        f(x, n, data, w.fofx, &status);
        return ContainsBadNum(n, w.fofx) == 0;
    };
    f(x, n, data, w.fofx, &status);
    if (ContainsBadNum(n, w.fofx)) {
        zelfprintf(stderr, "\nNaN detected in f(x).\n");
        return 0;
    }
    if (VNorm(nn, w.fofx, nullptr) < 0.01 * *ftol) {
        *converged = 1;
        return 0;
    }
    if (*maxit < 2) return 1;
    int count = 1;
    for (;;) {
        jacobian(x, n, f, jac, data, w);
        if (jacobianBad(nn, w.fjac)) {
            zelfprintf(stderr, "\nNaN detected in jacobian.\n");
            return count;
        }
        for (int i = 0; i < nn; ++i) {
            w.xold[i] = x[i];
            w.rhs[i] = -w.fofx[i];
        }
        if (!matsol_(n, w.fjac, w.rhs, w.dx)) return count;
        if (!evalAt(1.0)) {
            zelfprintf(stderr, "\nNaN detected in f(x).\n");
            return count;
        }
        double best = 1.0;
        double phiBest = 0.5 * zla::ddot(nn, w.fofx, w.fofx);
        double lambda = 1.0;
        // After the full step, the step is shrunk ten times by 0.7: 0.7, 0.49, and so on down to
        // about 0.028. The lambda with the smallest 0.5*|f|^2 is kept. The full step is kept
        // unless a shorter one is strictly smaller.
        for (int t = 0; t < 10; ++t) {
            lambda = 0.7 * lambda;
            if (!evalAt(lambda)) {
                zelfprintf(stderr, "\nNaN detected in f(x).\n");
                return count;
            }
            const double phi = 0.5 * zla::ddot(nn, w.fofx, w.fofx);
            if (phi < phiBest) {
                best = lambda;
                phiBest = phi;
            }
        }
        // After the scan, x and fofx hold the last trial, 0.7^10. They are re-evaluated at the
        // best lambda unless that last trial was the best. The result of this evaluation is not
        // checked.
        if (best != lambda) evalAt(best);
        if (VNorm(nn, w.fofx, nullptr) < *ftol) *converged = 1;
        // The step test uses the full Newton step dx, whatever lambda was taken, scaled by the
        // updated x.
        if (VNorm(nn, w.dx, x) < *xtol) *converged = 1;
        ++count;
        if (count >= *maxit || *converged == 1) return count;
    }
}

}  // extern "C"

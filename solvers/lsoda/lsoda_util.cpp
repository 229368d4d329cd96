// The coefficient generator, the history retraction, error weights,
// interpolation and the weighted max norms of the LSODA integrator.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "solvers/lsoda/lsoda.h"

extern "C" {

// Any buffers already held are freed first, so the record's two pointers must be null or from an
// earlier allocation; a count of zero or less still gets one double, so calloc is never asked for
// zero bytes.
int LsodaCommonAllocate(LsodaCommon* c, int n, int nStates) {
    LsodaCommonFree(c);
    c->column = static_cast<double*>(std::calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(double)));
    c->stateCopy = static_cast<double*>(std::calloc(static_cast<size_t>(nStates > 0 ? nStates : 1), sizeof(double)));
    if (c->column && c->stateCopy) return 1;
    LsodaCommonFree(c);
    return 0;
}

// A null record is ignored, and both pointers are reset to null so that a second free or a later
// allocation does not free them again.
void LsodaCommonFree(LsodaCommon* c) {
    if (!c) return;
    std::free(c->column);
    std::free(c->stateCopy);
    c->column = nullptr;
    c->stateCopy = nullptr;
}

// Method 1 fills the Adams orders 1 to 12; any other value fills the BDF orders 1 to 5. Row q-1 of
// elco holds the coefficients l0..lq, and row q-1 of tesco holds the test constants for orders
// q-1, q and q+1.
void cfode(int method, double elco[12][13], double tesco[12][3]) {
    double pc[13];
    if (method == 1) {
        elco[0][0] = 1.0;
        elco[0][1] = 1.0;
        tesco[0][0] = 0.0;
        tesco[0][1] = 2.0;
        tesco[1][0] = 1.0;
        tesco[11][2] = 0.0;
        pc[0] = 1.0;
        double rqfac = 1.0;
        for (int nq = 2; nq <= 12; ++nq) {
            // pc holds the coefficients of (x+1)(x+2)...(x+nq-1).
            const double rq1fac = rqfac;
            rqfac /= nq;
            const int nqm1 = nq - 1;
            const double fnqm1 = nqm1;
            pc[nq - 1] = 0.0;
            // Multiplying by (x+nq-1) shifts each coefficient up by one and adds nq-1 times
            // itself. For nq=2 this gives pc = {1, 1}, then pint = 0.5 and xpin = 1/6.
            for (int i = nq; i >= 2; --i) pc[i - 1] = pc[i - 2] + fnqm1 * pc[i - 1];
            pc[0] = fnqm1 * pc[0];
            double pint = pc[0], xpin = pc[0] / 2.0, tsign = 1.0;
            for (int i = 2; i <= nq; ++i) {
                tsign = -tsign;
                pint += tsign * pc[i - 1] / i;
                xpin += tsign * pc[i - 1] / (i + 1);
            }
            elco[nq - 1][0] = pint * rq1fac;
            elco[nq - 1][1] = 1.0;
            for (int i = 2; i <= nq; ++i) elco[nq - 1][i] = rq1fac * pc[i - 1] / i;
            // For nq=2, ragq = 1/(0.5·1/6) = 12. This sets tesco[1][1] = 12, tesco[2][0] =
            // 12·0.5/3 = 2, and order 1's q+1 constant tesco[0][2] = 12.
            const double ragq = 1.0 / (rqfac * xpin);
            tesco[nq - 1][1] = ragq;
            if (nq < 12) tesco[nq][0] = ragq * rqfac / (nq + 1);
            tesco[nqm1 - 1][2] = ragq;
        }
        return;
    }
    pc[0] = 1.0;
    double rq1fac = 1.0;
    for (int nq = 1; nq <= 5; ++nq) {
        // pc holds the coefficients of x(x+1)...(x+nq-1).
        const double fnq = nq;
        pc[nq] = 0.0;
        for (int i = nq + 1; i >= 2; --i) pc[i - 1] = pc[i - 2] + fnq * pc[i - 1];
        pc[0] = fnq * pc[0];
        // For nq=1, pc = {1, 1}, giving elco[0] = {1, 1} and tesco[0] = {1, 2, 3}.
        for (int i = 0; i <= nq; ++i) elco[nq - 1][i] = pc[i] / pc[1];
        elco[nq - 1][1] = 1.0;
        tesco[nq - 1][0] = rq1fac;
        tesco[nq - 1][1] = (nq + 1) / elco[nq - 1][0];
        tesco[nq - 1][2] = (nq + 2) / elco[nq - 1][0];
        rq1fac /= fnq;
    }
}

// yh is stored by columns, n values per column, with q+1 columns. These subtractions, taken in
// reverse order, undo the Pascal-triangle sums yh[j] += yh[j+1] of a Nordsieck prediction.
void CorrectYHAfterStepFailure(int n, double* yh, int q) {
    for (int j = q - 1; j >= 0; --j)
        for (int c = j; c <= q - 1; ++c) {
            double* col = yh + static_cast<size_t>(c) * static_cast<size_t>(n);
            const double* next = col + n;
            for (int i = 0; i < n; ++i) col[i] -= next[i];
        }
}

void ewset(int n, const double* rtol, const double* atol, const double* yh, double* ewt, int capped, double t) {
    for (int i = 0; i < n; ++i) {
        double r = rtol[i], a = atol[i];
        if (capped) {
            if (r > 1e-10) r = 1e-10;
            if (a > 1e-10) a = 1e-10;
        }
        // With rtol 1e-6, atol 1e-8 and y = 100, w ≈ 1e-4 and ewt ≈ 1e4. The negated test below
        // also stops the run on a NaN weight.
        const double w = a + r * std::fabs(yh[i]);
        if (!(w > 0.0)) {
            zelfprintf(stderr, "\n\nError detected in ewset at time %g.\n", t);
            zelfprintf(stderr, "Illegal value of ewt(%d)=%25.14e\n\n", i, w);
            ZelExit(1);
        }
        ewt[i] = 1.0 / w;
    }
}

void intdy(int n, double t, int k, const double* yh, double* out, int* status, const LsodaCommon* c) {
    *status = 0;
    const int q = c->order;
    // An out-of-range k sets status to -1 and leaves out untouched.
    if (k < 0 || k > q) {
        zelfprintf(stderr, "\n\nIllegal value of k (%d) in function intdy\n\n", k);
        *status = -1;
        return;
    }
    const double s = (t - c->tn) / c->h;
    // Horner over the columns q down to k, column j weighted by j!/(j-k)!.
    for (int i = 0; i < n; ++i) out[i] = 0.0;
    for (int j = q; j >= k; --j) {
        double weight = 1.0;
        for (int m = j - k + 1; m <= j; ++m) weight *= m;
        const double* col = yh + static_cast<size_t>(j) * static_cast<size_t>(n);
        // The column for order q starts the sum. For q=2 and k=1, out = (yh1 + s·2·yh2) before the
        // final scaling by 1/h.
        for (int i = 0; i < n; ++i) out[i] = weight * col[i] + (j == q ? 0.0 : s * out[i]);
    }
    if (k == 0) return;
    // Here k ≥ 1, and the result is scaled by h^-k.
    double hk = c->h;
    int kk = -k;
    const double r = zel_pow_ddi(&hk, &kk);
    for (int i = 0; i < n; ++i) out[i] *= r;
}

// Returns the largest |v_i|·w_i, or 0 when n is 0.
double vmnorm(int n, const double* v, const double* w) {
    double m = 0.0;
    for (int i = 0; i < n; ++i) {
        const double a = std::fabs(v[i]) * w[i];
        if (a > m) m = a;
    }
    return m;
}

// The index gives the 1-based position of the largest product. On a tie the first one is kept, and
// the index stays 1 when every product is zero or n is 0.
double myvmnorm(int n, const double* v, const double* w, int* index) {
    double m = 0.0;
    *index = 1;
    for (int i = 0; i < n; ++i) {
        const double a = std::fabs(v[i] * w[i]);
        if (a > m) {
            m = a;
            *index = i + 1;
        }
    }
    return m;
}
}

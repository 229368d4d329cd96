#include "tables/modthomas.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "runtime/messages.h"
#include "tables/spline_search.h"

namespace {
constexpr int kPasses = 15;
}

extern "C" void modthomas(int32_t n, const double* a, const double* b, const double* c, const double* r,
                          double* x) {
    // The two couplings need separate first and last unknowns: a system of
    // fewer than three equations is refused, its solution left undefined.
    if (n < 3) {
        zelfprintf(stderr, "\n\nCall to modthomas with %d equations: a cyclic system needs at least 3.\n", n);
        for (int32_t i = 0; i < n; ++i) x[i] = NAN;
        return;
    }
    // The plain solver never reads a[0] nor c[n-1], where the couplings are
    // held, so a and c serve as they are; b and r are overwritten by it.
    std::vector<double> bb, rr;
    try {
        bb.resize(n);
        rr.resize(n);
    } catch (const std::bad_alloc&) {
        MemoryError("modthomas");
    }
    const double firstCoupling = a[0];
    const double lastCoupling = c[n - 1];
    for (int pass = 0; pass < kPasses; ++pass) {
        bb.assign(b, b + n);
        rr.assign(r, r + n);
        if (pass == 0) {
            rr[0] -= firstCoupling;
            rr[n - 1] -= lastCoupling;
        } else {
            rr[0] -= c[n - 2] * x[n - 2];
            rr[n - 1] -= a[1] * x[1];
        }
        thomas_(&n, a, bb.data(), c, rr.data(), x);
    }
}

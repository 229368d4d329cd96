// The residual form of an explicit model, G(t, y, y') = f(t, y) - y', whole
// and by columns, for the DAE codes and the consistent initialisation.
#include <cstring>
#include <vector>

#include "solvers/lsoda/explicit_driver.h"

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" {

void res(ZELSystem* sys, double t, double* y, double* yp, double* delta, int* flag) {
    if (!sys || !sys->funcEval) return;
    sys->funcEval(sys, t, y, delta, nullptr, flag);
    const int n = sys->nUnknowns;
    for (int i = 0; i < n; ++i) delta[i] -= yp[i];
}

void Jres(ZELSystem* sys, double t, double* y, double* yp, double* delta, int column) {
    if (!sys || !sys->jFuncEval) return;
    const int n = sys->nUnknowns;
    // The column evaluator writes only the rows that depend on the state.
    // Every row first gets back f_i (delta + yp); a row whose value the
    // evaluator left as it was then gets its entry value again, so that an
    // untouched row keeps its bits whatever yp holds.  The entry values go
    // to the LSODA column buffer of the explicit member (free here: the DAE
    // codes never run inside an LSODA call); a caller without one pays for
    // a buffer of its own.
    std::vector<double> own;
    const ExplicitSolverMember* member = ExplicitMemberOf(sys);
    double* entry = member && member->common && member->common->column ? member->common->column : nullptr;
    if (!entry) {
        own.resize(static_cast<size_t>(n > 0 ? n : 1));
        entry = own.data();
    }
    for (int i = 0; i < n; ++i) {
        entry[i] = delta[i];
        delta[i] += yp[i];
    }
    sys->jFuncEval(sys, t, y, delta, nullptr, column);
    for (int i = 0; i < n; ++i) {
        if (SameBits(delta[i], entry[i] + yp[i]))
            delta[i] = entry[i];
        else
            delta[i] -= yp[i];
    }
}

}  // extern "C"

// Newton-Raphson solvers for small systems f(x) = 0 of n equations in n
// unknowns, with a user Jacobian or central differences.
#pragma once

extern "C" {
// Residual: f(x, n, data, fofx, status); Jacobian: the same with the n-by-n
// column-major matrix (column i holds df/dx_i) in place of fofx.
using NdnrFunc = void (*)(double* x, int* n, void* data, double* out, int* status);

// Plain Newton iteration; messages only when verbose points to 1.  Returns the
// number of iterates, the start point included (0 when the start already
// satisfies the residual test or cannot be evaluated).
int ndnr_quiet_(double* x, int* n, NdnrFunc f, NdnrFunc jac, void* data, double* ftol, double* xtol, int* maxit,
                int* converged, double* history, int* verbose);
// The same iteration with its messages on.
int ndnr_(double* x, int* n, NdnrFunc f, NdnrFunc jac, void* data, double* ftol, double* xtol, int* maxit,
          int* converged, double* history);
// Newton with a scan along each step for the smallest residual; always prints.
int ndnrls_(double* x, int* n, NdnrFunc f, NdnrFunc jac, void* data, double* ftol, double* xtol, int* maxit,
            int* converged);
}

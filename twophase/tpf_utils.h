// Small records and numerical routines shared by the equation-of-state,
// saturation and transport code: validity domain, memo cache, grids, the
// one-axis Akima spline wrapper, spline root and maximum, divided-difference
// extrapolation and the closed-form cubic solver.
#pragma once

#include <cstdint>

struct TPF_VALIDITY_DOMAIN {
    double t_min;    // K
    double t_max;    // K
    double p_max;    // kPa
    double rho_max;  // mol/dm3
};

// Memo of one computed vector: reused while both arguments are exactly equal.
struct TPF_MEMORY_SAVE {
    double* values;
    double last_x;
    double last_y;
};

extern "C" {
TPF_VALIDITY_DOMAIN* tpf_create_TPF_VALIDITY_DOMAIN_instance(void);
void tpf_reset_TPF_VALIDITY_DOMAIN_instance(TPF_VALIDITY_DOMAIN* domain);
TPF_MEMORY_SAVE* tpf_create_TPF_MEMORY_SAVE_instance(int n);
void tpf_reset_memory(TPF_MEMORY_SAVE* memory);

// out[i] = first + (last - first) i^2/(n-1)^2; n = 1 gives first.
void polynom_2nd_order_create_range(int n, double first, double last, double* out);
// Logarithmically spaced from first to last (both > 0); n = 1 gives first.
void linear_log_create_range(int n, double first, double last, double* out);

// One-axis Akima spline y(x) (x strictly monotonic, linear extrapolation);
// its handle, or the service's negative result after a message.
int32_t zel_init_Akima_cubic_spline(int n, const double* x, const double* y, const char* title);
// Newton on the spline value (zero) or its slope (maximum) from *x: 0 and the
// abscissa in *x when converged, else 1 with *x unchanged.
int find_abscissa_of_spline_zero(int32_t* handle, double* x);
int find_abscissa_of_spline_maximum(int32_t* handle, double* x);
void find_abscissa_of_spline_zero_ndnr_userfct(double* x, int* n, void* handle, double* f, int* status);
void find_abscissa_of_spline_maximum_ndnr_userfct(double* x, int* n, void* handle, double* f, int* status);

// The polynomial through the n points evaluated at xq (0 for n < 1).
void polynom_extrapolation(int n, const double* x, const double* y, double xq, double* out);
// Real roots of a3 x^3 + a2 x^2 + a1 x + a0 = 0, r1 <= r2 <= r3; a single real
// root is written to all three.
void polynom_3rd_order_solve_cardano(double a0, double a1, double a2, double a3, double* r1, double* r2,
                                     double* r3);
}

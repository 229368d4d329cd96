// The N-dimensional spline record and the internal routines shared by the
// store, the cubic construction and the evaluation.
#pragma once

#include <cstdint>
#include <vector>

constexpr int ND_MAX_AXES = 8;        // axes a spline may be given
constexpr int ND_MAX_CUBIC_AXES = 5;  // used axes of a cubic spline

// Spline kinds.
enum : int32_t { ND_CONSTANT = 0, ND_LINEAR = 1, ND_CUBIC = 2 };

// End-condition codes as stored (per end of each axis).
//   constant:     2 hold, 3 cyclic
//   multilinear:  1 or 4 linear extrapolation, 2 hold, 3 cyclic
//   cubic:        1 natural, 2 given slope, 3 cyclic, 4 constant second derivative
enum : int32_t { ND_END_NATURAL = 1, ND_END_GIVEN = 2, ND_END_CYCLIC = 3, ND_END_CONST2 = 4 };

// Evaluation modes.
enum : int32_t {
    ND_MODE_INTEGRAL = -1,
    ND_MODE_VALUE = 0,
    ND_MODE_D1 = 1,
    ND_MODE_D2 = 2,
    ND_MODE_ALLD1 = 3,
    ND_MODE_ALLD2 = 4,
};

// One spline.  Per-axis arrays are in the internal axis order (used axes
// first).
struct NDSpline {
    int32_t handle = 0;
    int32_t kind = ND_LINEAR;
    int32_t method = 1;                    // cubic slope method 1..4
    int32_t m = 0;                         // used axes
    int32_t n = 0;                         // given axes (inputs per evaluation)
    std::vector<int32_t> points;           // [n]
    std::vector<std::vector<double>> axes; // [n], each strictly increasing
    std::vector<double> table;             // first internal axis fastest
    std::vector<int32_t> ends;             // [2n] lower, upper per axis
    std::vector<int32_t> order;            // internal axis i takes caller input order[i]
    std::vector<int32_t> inverse;          // caller axis -> internal axis
    int32_t corners = 1;                   // 2^m
    std::vector<int32_t> strides;          // [n]
    int32_t discFlag = 0;                  // 1: evaluations lock intervals
    std::vector<int32_t> lock;             // [2n] intervals, then period numbers
    std::vector<int32_t> timeAxis;         // [n]
    std::vector<int32_t> sides;            // [n] -1 below, 0 inside, 1 above
    std::vector<double> cornerValues;      // [2^n] multilinear work array
    std::vector<int32_t> cur;              // [n] intervals of the last evaluation
    std::vector<double> coord;             // [n] folded (and clamped) inputs
    std::vector<double> integrals;         // cumulative integrals (built on demand)
    std::vector<double> coeffs;            // cubic: 4^m coefficients per grid point
    std::vector<int32_t> extModes;         // cubic: [2n] lower, upper per axis

    bool cyclic(int a) const { return ends[2 * a] == ND_END_CYCLIC; }
    // Coefficients of the patch whose lower corner has table position rank.
    const double* patch(int64_t rank) const { return coeffs.data() + rank * pow4size(); }
    double* patch(int64_t rank) { return coeffs.data() + rank * pow4size(); }
    int64_t pow4size() const { return int64_t(1) << (2 * m); }
};

// The handle table (process-wide).  Null when the handle does not name a
// spline in use.
NDSpline* NDSplineAt(int32_t h);

// Fills the patch coefficients of a cubic spline whose record is set up
// (slopes: the caller's (lower, upper) end slope pairs in the caller's axis
// order).  Returns false when the work storage cannot be allocated.
bool NCubicSpline(NDSpline& s, const double* slopes);

// Evaluators: out receives 1 value (modes -1, 0, 1, 2), n values (mode 3) or
// n(n+1)/2 values (mode 4), in the caller's order.  a and b are the
// 0-based caller axes of modes 1 and 2.
void LinearSplineEval(NDSpline& s, const double* x, int mode, int a, int b, double* out);
void CubicSplineEval(NDSpline& s, const double* x, int mode, int a, int b, double* out);

// Slope routines over one grid line (x: the axis values; y and yp addressed
// with the stride).  Ends with condition 2 hold their slopes on entry.
struct NDLineWork {
    std::vector<double> diag, off, rhs, extra, sec;
    explicit NDLineWork(int maxPoints);
};
void SplineCub(const double* x, const double* y, double* yp, int p, int stride, int lo, int hi,
               NDLineWork& w);
void Akimaderiv(const double* x, const double* y, double* yp, int p, int stride, int lo, int hi,
                NDLineWork& w);
void ConstrainedCubicderiv(const double* x, const double* y, double* yp, int p, int stride, int lo,
                           int hi);
void MonotonicityPreservingderiv(const double* x, const double* y, double* yp, int p, int stride,
                                 int lo, int hi);

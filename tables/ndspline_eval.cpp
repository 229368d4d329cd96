// Evaluation of N-dimensional splines: cyclic folding, interval location,
// interval locking for discontinuity handling, end behaviour, and the value,
// derivatives and integral of constant, multilinear and cubic splines.
#include <climits>
#include <cmath>
#include <new>

#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "tables/ndspline_api.h"
#include "tables/ndspline_record.h"
#include "tables/spline_search.h"

namespace {

// Locking is off unless discFlag is 1. Cubic splines lock only in second-derivative modes; the
// other kinds lock in every mode.
bool LockingApplies(const NDSpline& s, int mode) {
    if (s.discFlag != 1) return false;
    if (s.kind == ND_CUBIC) return mode == ND_MODE_D2 || mode == ND_MODE_ALLD2;
    return true;
}

// Whole periods between x and its folded value, saturated to the int range.
int32_t PeriodCount(double x, double folded, double period) {
    // Folding x = 7.5 to 1.5 with period 3 gives 2. A NaN quotient fails the first test and gets
    // the low limit.
    const double t = std::nearbyint((x - folded) / period);
    if (!(t > INT_MIN + 2.0)) return INT_MIN + 2;   // keeps clear of the -2 marker's neighbours
    if (t > INT_MAX - 1.0) return INT_MAX - 1;
    return static_cast<int32_t>(t);
}

// Folds the inputs of cyclic axes, records the coordinates and finds the
// interval of every used axis, starting from the interval kept in the lock
// store.  in[a] receives the (folded) input of used axis a.
void HandleNDInterval(NDSpline& s, const double* x, bool locking, double* in) {
    for (int a = 0; a < s.m; ++a) {
        double xi = x[s.order[a]];
        const double* ax = s.axes[a].data();
        int32_t p = s.points[a];
        // Only finite inputs on cyclic axes with two or more points are folded. The period count
        // lives in lock[m + a]: cubic splines keep none, a locked evaluation passes it to
        // cyclicx2_, and otherwise it is recomputed from the folded value.
        if (s.cyclic(a) && p >= 2 && std::isfinite(xi)) {
            if (s.kind == ND_CUBIC) {
                xi = cyclicx_(&xi, ax, &p);
            } else if (locking) {
                xi = cyclicx2_(&xi, ax, &p, &s.lock[s.m + a]);
            } else {
                const double folded = cyclicx_(&xi, ax, &p);
                s.lock[s.m + a] = PeriodCount(xi, folded, ax[p - 1] - ax[0]);
                xi = folded;
            }
        }
        s.coord[a] = xi;
        in[a] = xi;
        // lock[a] == -2 means no interval is stored, so the search starts without a guess.
        if (s.lock[a] == -2) {
            s.cur[a] = getintbin_(&xi, ax, &p);
        } else {
            s.cur[a] = s.lock[a];
            checkint_(&xi, ax, &p, &s.cur[a]);
        }
    }
}

// Interval locking: in a locked evaluation a changed interval is reported
// (time event on a time axis, else one state event per call) and the stored
// interval is used; otherwise the intervals found become the stored ones.
void HandleNDDisc(NDSpline& s, bool locking) {
    // Without locking, with a zero from getofg_, or with nothing stored yet, the intervals just
    // found become the stored ones.
    if (!locking || getofg_() == 0 || s.lock[0] == -2) {
        for (int a = 0; a < s.m; ++a) s.lock[a] = s.cur[a];
        return;
    }
    bool stateEvent = false;
    for (int a = 0; a < s.m; ++a) {
        // Only axes whose interval changed raise events. Every changed axis is set back to its
        // stored interval, so the evaluation stays on the locked cell.
        if (s.cur[a] == s.lock[a]) continue;
        if (s.timeAxis[a]) {
            const int c = s.cur[a];
            // No grid value to place the event at below the first one.
            if (c >= 0 && s.coord[a] >= s.axes[a][c]) {
                // A time axis gets a time event at the lower grid value of its new interval.
                double t = s.axes[a][c];
                distim_(&t);
            }
        } else {
            stateEvent = true;
        }
        s.cur[a] = s.lock[a];
    }
    // All changed non-time axes together raise one state event.
    if (stateEvent) {
        int32_t one = 1;
        disloc_(&one);
    }
}

// ---- constant and multilinear ----

inline double lininterp(double x, double xl, double xh, double y0, double y1) {
    // Equal ends return y0 exactly. Otherwise this equals y0 + (y1 - y0)(x - xl)/(xh - xl) and
    // extrapolates linearly outside [xl, xh].
    if (y0 == y1) return y0;
    return (y1 * (xl - x) - y0 * (xh - x)) / (xl - xh);
}

// Gathers the 2^m corner values of the current cell, first axis fastest.
void fill_array3_(NDSpline& s) {
    int64_t base = 0;
    for (int a = 0; a < s.m; ++a) base += int64_t(s.cur[a]) * s.strides[a];
    for (int q = 0; q < s.corners; ++q) {
        int64_t off = base;
        // Bit a of q selects the upper neighbour along axis a.
        for (int a = 0; a < s.m; ++a)
            if (q & (1 << a)) off += s.strides[a];
        s.cornerValues[q] = s.table[off];
    }
}

// Interpolates the corner values along every used axis outside 'keep', in
// axis order; the remaining values are indexed by the kept axes' bits.
void ReduceCorners(NDSpline& s, uint32_t keep) {
    double* v = s.cornerValues.data();
    int size = s.corners;
    for (int a = 0; a < s.m; ++a) {
        if (keep & (1u << a)) continue;
        // j counts the kept axes below a. Earlier reduced axes are gone from the index, so axis a
        // now sits at bit j.
        const int j = __builtin_popcount(keep & ((1u << a) - 1u));
        const double xl = s.axes[a][s.cur[a]], xh = s.axes[a][s.cur[a] + 1];
        const double x = s.coord[a];
        const int lowMask = (1 << j) - 1;
        size /= 2;
        for (int r = 0; r < size; ++r) {
            // i0 inserts a zero at bit j of r, pairing entries that differ only along axis a. For
            // m = 3 and keep = {1}, axis 0 pairs (2r, 2r + 1), then axis 2 pairs (0, 2) and (1,
            // 3), leaving the low and high values of axis 1. Writes land at r, at or below i0, on
            // entries already read.
            const int i0 = (r & lowMask) | ((r & ~lowMask) << 1);
            v[r] = lininterp(x, xl, xh, v[i0], v[i0 | (1 << j)]);
        }
    }
}

double LinearValue(NDSpline& s) {
    fill_array3_(s);
    ReduceCorners(s, 0);
    return s.cornerValues[0];
}

double LinearDuDx(NDSpline& s, int a) {
    fill_array3_(s);
    ReduceCorners(s, 1u << a);
    const double* v = s.cornerValues.data();
    // v[0] and v[1] are the values on the low and high faces of the cell along a, interpolated in
    // the other axes.
    return (v[1] - v[0]) / (s.axes[a][s.cur[a] + 1] - s.axes[a][s.cur[a]]);
}

double LinearD2uDxDy(NDSpline& s, int a, int b) {
    // A multilinear interpolant has no second derivative along a single axis.
    if (a == b) return 0.0;
    if (a > b) std::swap(a, b);
    fill_array3_(s);
    ReduceCorners(s, (1u << a) | (1u << b));
    const double* v = s.cornerValues.data();   // bit 0: a, bit 1: b
    const double hb = s.axes[b][s.cur[b] + 1] - s.axes[b][s.cur[b]];
    const double ha = s.axes[a][s.cur[a] + 1] - s.axes[a][s.cur[a]];
    const double dLow = (v[2] - v[0]) / hb, dHigh = (v[3] - v[1]) / hb;
    return (dHigh - dLow) / ha;
}

// The value at 0 of the one-axis interpolation: linear beyond an end whose
// condition extrapolates linearly, the end value held otherwise.
double OneAxisValueAtZero(const NDSpline& s) {
    const double* X = s.axes[0].data();
    const double* Y = s.table.data();
    int32_t p = s.points[0];
    double zero = 0.0;
    // k == -1 is taken as 0 lying before the first grid value, and k == p - 1 as 0 at or past the
    // last. A NATURAL or CONST2 end extends the end segment; any other end holds the end value.
    int k = getintbin_(&zero, X, &p);
    if (p == 1) return Y[0];
    auto linearEnd = [&](int code) { return code == ND_END_NATURAL || code == ND_END_CONST2; };
    if (k == -1) {
        if (!linearEnd(s.ends[0])) return Y[0];
        k = 0;
    } else if (k == p - 1) {
        if (!linearEnd(s.ends[1])) return Y[p - 1];
        k = p - 2;
    }
    return lininterp(0.0, X[k], X[k + 1], Y[k], Y[k + 1]);
}

// I[i] becomes the integral of the interpolant from 0 to X[i], so the integral vanishes at 0.
// Example, linear kind: X = {1, 2} and Y = {2, 4} with natural ends give value 0 at 0, I[0] = 1
// and I[1] = 4.
void ComputeIntegrals(NDSpline& s) {
    const double* X = s.axes[0].data();
    const double* Y = s.table.data();
    int32_t p = s.points[0];
    try {
        s.integrals.assign(p, 0.0);
    } catch (const std::bad_alloc&) {
        MemoryError("ComputeIntegrals");
    }
    double* I = s.integrals.data();
    double zero = 0.0;
    const int k = getintbin_(&zero, X, &p);
    if (s.kind == ND_LINEAR) {
        const double y0 = OneAxisValueAtZero(s);
        if (k <= 0) {
            I[0] = (y0 + Y[0]) / 2.0 * X[0];
        } else {
            double sum = 0.0;
            for (int i = 0; i < k; ++i) sum += (Y[i] + Y[i + 1]) / 2.0 * (X[i + 1] - X[i]);
            // When 0 lies in interval k > 0, subtracting the trapezoids from X[0] to X[k] from the
            // integral from 0 to X[k] gives the integral from 0 to X[0].
            I[0] = (y0 + Y[k]) / 2.0 * X[k] - sum;
        }
        for (int i = 1; i < p; ++i) I[i] = I[i - 1] + (Y[i - 1] + Y[i]) / 2.0 * (X[i] - X[i - 1]);
    } else {
        if (k <= 0) {
            I[0] = Y[0] * X[0];
        } else {
            double sum = 0.0;
            for (int i = 0; i < k; ++i) sum += Y[i] * (X[i + 1] - X[i]);
            I[0] = Y[k] * X[k] - sum;
        }
        for (int i = 1; i < p; ++i) I[i] = I[i - 1] + Y[i - 1] * (X[i] - X[i - 1]);
    }
}

double LinearIntegral(NDSpline& s, double in, const int* clamp) {
    // The integrals are built on the first call and cached in s.integrals.
    if (s.integrals.empty()) ComputeIntegrals(s);
    const double* X = s.axes[0].data();
    const double* Y = s.table.data();
    const double* I = s.integrals.data();
    const int p = s.points[0];
    const int k = s.cur[0];
    double r;
    if (s.kind == ND_CONSTANT) {
        r = I[k] + Y[k] * (in - X[k]);
    } else if (clamp[0] < 0) {
        r = I[0] + Y[0] * (in - X[0]);
    } else if (clamp[0] > 0) {
        r = I[p - 1] + Y[p - 1] * (in - X[p - 1]);
    } else {
        const double c = s.coord[0];
        const double v = lininterp(c, X[k], X[k + 1], Y[k], Y[k + 1]);
        r = I[k] + (v + Y[k]) / 2.0 * (c - X[k]);
    }
    // Each whole period folded away adds one period's integral: with I[0] = 0, I[p-1] = 5 and a
    // count of 2, the result grows by 10.
    if (s.cyclic(0) && p >= 2) r += (I[p - 1] - I[0]) * static_cast<double>(s.lock[s.m]);
    return r;
}

// ---- cubic patches ----

inline double Level(const double* q, double t, double h, int ord) {
    // Derivatives in x divide by h once per order, since t = (x - xl)/h; with h = 2 the first
    // derivative is halved and the second quartered.
    switch (ord) {
        case 0: return q[0] + t * (q[1] + t * (q[2] + t * q[3]));
        case 1: return (q[1] + t * (2.0 * q[2] + 3.0 * t * q[3])) / h;
        default: return (2.0 * q[2] + 6.0 * t * q[3]) / (h * h);
    }
}

// The patch polynomial (ord[a] = 0) or its derivative of order ord[a] along
// each axis, by nested Horner evaluation with the last axis outermost.
double EvalNcubicAny(const double* c, int m, const double* t, const double* h, const int* ord) {
    // Axis 0 is the lowest base-4 digit of the coefficients, as in the basis rows, so each run of
    // four is a cubic in t[0]. Each pass divides the count by 4, e.g. 16, 4, 1 for m = 2; buf[blk]
    // is written only after its block at 4 * blk is read.
    double buf[1 << (2 * (ND_MAX_CUBIC_AXES - 1))];
    int count = 1 << (2 * (m - 1));
    for (int blk = 0; blk < count; ++blk) buf[blk] = Level(c + 4 * blk, t[0], h[0], ord[0]);
    for (int a = 1; a < m; ++a) {
        count /= 4;
        for (int blk = 0; blk < count; ++blk) buf[blk] = Level(buf + 4 * blk, t[a], h[a], ord[a]);
    }
    return buf[0];
}

// t holds the position in cell widths, outside [0, 1] when the end cubic is extrapolated, and h
// holds the cell widths.
struct CubicPoint {
    const double* c = nullptr;
    int m = 0;
    double t[ND_MAX_CUBIC_AXES] = {};
    double h[ND_MAX_CUBIC_AXES] = {};
    double EvalNcubic() const {
        const int ord[ND_MAX_CUBIC_AXES] = {0, 0, 0, 0, 0};
        return EvalNcubicAny(c, m, t, h, ord);
    }
    double EvalNcubicDerivative(int a) const {
        // Axes at or past m are not used by the table, so their derivatives are 0.
        if (a >= m) return 0.0;
        int ord[ND_MAX_CUBIC_AXES] = {0, 0, 0, 0, 0};
        ord[a] = 1;
        return EvalNcubicAny(c, m, t, h, ord);
    }
    double EvalNcubicSecondDerivative(int a, int b) const {
        if (a >= m || b >= m) return 0.0;
        int ord[ND_MAX_CUBIC_AXES] = {0, 0, 0, 0, 0};
        if (a == b) {
            ord[a] = 2;
        } else {
            ord[a] = 1;
            ord[b] = 1;
        }
        return EvalNcubicAny(c, m, t, h, ord);
    }
};

// Writes first derivatives of internal axes 0..m-1 to the caller's order.
void PlaceAll1(const NDSpline& s, const double* d, double* out) {
    // out holds the caller's n axes; those the table does not use get 0.
    for (int i = 0; i < s.n; ++i) out[i] = 0.0;
    for (int a = 0; a < s.m; ++a) out[s.order[a]] = d[a];
}

int PackedPosition(const NDSpline& s, int i, int j) {
    int ci = s.order[i], cj = s.order[j];
    if (ci > cj) std::swap(ci, cj);
    return halfsizeoffset(ci, cj, s.n);
}

void ZeroAll2(const NDSpline& s, double* out) {
    // The second derivatives use packed symmetric storage of n (n + 1) / 2 entries, diagonal
    // included.
    const int total = s.n * (s.n + 1) / 2;
    for (int i = 0; i < total; ++i) out[i] = 0.0;
}

}  // namespace

void LinearSplineEval(NDSpline& s, const double* x, int mode, int ca, int cb, double* out) {
    const bool locking = LockingApplies(s, mode);
    double in[ND_MAX_AXES];
    HandleNDInterval(s, x, locking, in);
    for (int a = 0; a < s.m; ++a) {
        const int p = s.points[a];
        // An out-of-range input moves to the end cell unless that end is GIVEN, so lininterp
        // extrapolates it linearly.
        if (s.cur[a] == -1 && s.ends[2 * a] != ND_END_GIVEN) s.cur[a] = 0;
        if (s.cur[a] == p - 1 && s.ends[2 * a + 1] != ND_END_GIVEN) s.cur[a] = p < 3 ? 0 : p - 2;
    }
    // Discontinuity handling sees the cells after this move.
    HandleNDDisc(s, locking);
    int clamp[ND_MAX_AXES];
    for (int a = 0; a < s.m; ++a) {
        const int p = s.points[a];
        clamp[a] = 0;
        // An input still below the first point (GIVEN lower end), or for the linear kind past the
        // last, has its coordinate pinned to the end. clamp records the side, which makes the
        // value flat there.
        if (s.cur[a] < 0) {
            s.cur[a] = 0;
            clamp[a] = -1;
            s.coord[a] = s.axes[a][0];
        } else if (s.kind == ND_LINEAR && s.cur[a] >= p - 1) {
            s.cur[a] = p < 3 ? 0 : p - 2;
            clamp[a] = 1;
            s.coord[a] = s.axes[a][p - 1];
        }
    }
    switch (mode) {
        case ND_MODE_INTEGRAL:
            out[0] = LinearIntegral(s, in[0], clamp);
            break;
        case ND_MODE_VALUE:
            if (s.kind == ND_CONSTANT) {
                int64_t rank = 0;
                for (int a = 0; a < s.m; ++a) rank += int64_t(s.cur[a]) * s.strides[a];
                s.cornerValues[0] = s.table[rank];
                out[0] = s.cornerValues[0];
            } else {
                out[0] = LinearValue(s);
            }
            break;
        case ND_MODE_D1: {
            const int a = s.inverse[ca];
            // Caller axes the table does not use (inverse >= m) and clamped axes have zero slope.
            out[0] = (s.kind == ND_CONSTANT || a >= s.m || clamp[a] != 0) ? 0.0 : LinearDuDx(s, a);
            break;
        }
        case ND_MODE_D2: {
            const int a = s.inverse[ca], b = s.inverse[cb];
            out[0] = (s.kind == ND_CONSTANT || a >= s.m || b >= s.m) ? 0.0 : LinearD2uDxDy(s, a, b);
            break;
        }
        case ND_MODE_ALLD1: {
            double d[ND_MAX_AXES];
            for (int a = 0; a < s.m; ++a)
                d[a] = (s.kind == ND_CONSTANT || clamp[a] != 0) ? 0.0 : LinearDuDx(s, a);
            PlaceAll1(s, d, out);
            break;
        }
        case ND_MODE_ALLD2:
            ZeroAll2(s, out);
            if (s.kind == ND_CONSTANT) break;
            // Only pairs i < j are filled, since the diagonal of a multilinear interpolant is
            // zero.
            for (int i = 0; i < s.m; ++i)
                for (int j = i + 1; j < s.m; ++j) out[PackedPosition(s, i, j)] = LinearD2uDxDy(s, i, j);
            break;
        default:
            break;
    }
}

void CubicSplineEval(NDSpline& s, const double* x, int mode, int ca, int cb, double* out) {
    const bool locking = LockingApplies(s, mode);
    double in[ND_MAX_AXES];
    HandleNDInterval(s, x, locking, in);
    HandleNDDisc(s, locking);
    bool clamp[ND_MAX_CUBIC_AXES];
    double dist[ND_MAX_CUBIC_AXES];
    CubicPoint pt;
    pt.m = s.m;
    int64_t rank = 0;
    for (int a = 0; a < s.m; ++a) {
        const int p = s.points[a];
        clamp[a] = false;
        // Out of range, the end cell is used. With extModes 1 the coordinate is pinned to the end
        // and dist keeps the overshoot; otherwise the end cubic is evaluated with t outside [0,
        // 1].
        if (s.cur[a] < 0) {
            s.cur[a] = 0;
            if (s.extModes[2 * a] == 1) {
                clamp[a] = true;
                s.coord[a] = s.axes[a][0];
            }
        } else if (s.cur[a] >= p - 1) {
            s.cur[a] = p - 2;
            if (s.extModes[2 * a + 1] == 1) {
                clamp[a] = true;
                s.coord[a] = s.axes[a][p - 1];
            }
        }
        dist[a] = clamp[a] ? in[a] - s.coord[a] : 0.0;
        const double xl = s.axes[a][s.cur[a]];
        pt.h[a] = s.axes[a][s.cur[a] + 1] - xl;
        // For example, cell [1, 3] and coordinate 2 give h = 2 and t = 0.5.
        pt.t[a] = (s.coord[a] - xl) / pt.h[a];
        rank += int64_t(s.cur[a]) * s.strides[a];
    }
    pt.c = s.patch(rank);

    // First derivative along used axis a, continued linearly across clamped axes.
    auto d1 = [&](int a) {
        // The linear continuation across each clamped axis b adds the mixed derivative times
        // dist[b]. Along a clamped axis itself, the slope is the one at the end.
        double r = pt.EvalNcubicDerivative(a);
        if (!clamp[a])
            for (int b = 0; b < s.m; ++b)
                if (clamp[b]) r += pt.EvalNcubicSecondDerivative(a, b) * dist[b];
        return r;
    };
    auto d2 = [&](int a, int b) {
        // With both axes clamped the continuation is linear, so the result is 0. Otherwise the
        // smaller axis is passed first.
        if (clamp[a] && clamp[b]) return 0.0;
        return pt.EvalNcubicSecondDerivative(std::min(a, b), std::max(a, b));
    };
    switch (mode) {
        case ND_MODE_VALUE: {
            double r = pt.EvalNcubic();
            // First-order continuation adds the end slope times the overshoot for each clamped
            // axis.
            for (int a = 0; a < s.m; ++a)
                if (clamp[a]) r += pt.EvalNcubicDerivative(a) * dist[a];
            out[0] = r;
            break;
        }
        case ND_MODE_D1: {
            const int a = s.inverse[ca];
            out[0] = a >= s.m ? 0.0 : d1(a);
            break;
        }
        case ND_MODE_D2: {
            const int a = s.inverse[ca], b = s.inverse[cb];
            out[0] = (a >= s.m || b >= s.m) ? 0.0 : d2(a, b);
            break;
        }
        case ND_MODE_ALLD1: {
            double d[ND_MAX_AXES];
            for (int a = 0; a < s.m; ++a) d[a] = d1(a);
            PlaceAll1(s, d, out);
            break;
        }
        case ND_MODE_ALLD2:
            ZeroAll2(s, out);
            // Unlike the multilinear case, the diagonal pairs are filled here.
            for (int i = 0; i < s.m; ++i)
                for (int j = i; j < s.m; ++j) out[PackedPosition(s, i, j)] = d2(i, j);
            break;
        default:
            break;
    }
}

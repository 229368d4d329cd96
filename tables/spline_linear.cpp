/*
 * Builds linear splines from point lists, stores them by handle and evaluates their value, slope,
 * integral from 0 and integral of 1/y; it also interpolates directly on caller arrays and gives a
 * friction law. Every spline evaluation goes through LocalHandleInterval. It finds the interval of
 * the argument, wraps the argument on a cyclic axis and applies the end indicators. While the
 * discontinuity flag is set and locking is asked for, it keeps the interval stored in a per-kind
 * held cell. Slopes, integrals and reciprocal integrals are built on first use and kept in the
 * entry. linter_, lintde_ and linter2_ keep their held intervals in cells the caller owns.
 */
#include "tables/spline_linear.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/spline_handles.h"
#include "tables/spline_search.h"

namespace {

// One spline after creation: x ascends with redundant points removed, n is their count, and left
// and right are the end indicators. The held cells start at -2, meaning nothing is held, so value,
// slope and integral evaluations each lock their own interval.
struct LinearSpline {
    int32_t n = 0;
    std::vector<double> x, y;
    // Span of the abscissas, used to wrap the argument on a cyclic axis.
    double period = 0.0;
    std::vector<double> slopes;       // n-1 values once built
    std::vector<double> integrals;    // n values once built
    std::vector<double> recips;       // n-1 values once built
    int32_t left = 0;
    int32_t right = 0;
    int32_t heldValue = -2;
    int32_t heldSlope = -2;
    int32_t heldIntegral = -2;
    // Nonzero, as set by lsplxtime_, makes a locked crossing report a time event at a breakpoint
    // instead of a state discontinuity.
    int32_t timeAxis = 0;
};

HandleTable<LinearSpline> lsplines(HandleReuse::AppendOnly);

constexpr HandleMessages kUseMessages = ZEL_SPLINE_USE_MESSAGES("linear");
constexpr HandleMessages kFreeMessages = ZEL_SPLINE_FREE_MESSAGES("linear");

// Returns the live entry for h; an unknown or freed handle gets the fatal linear-spline texts.
LinearSpline& dosplinechecks(int32_t h) { return lsplines.LiveOrStop(h, "linear spline function", kUseMessages); }

// Only the left indicator makes the axis cyclic; a right 3 alone is handled like 2 by EndAdjusted
// and SegmentValue.
bool IsCyclic(const LinearSpline& s) { return s.left == 3; }

// Interval of xe with the extrapolation indicators applied: indicator 1 moves
// the outside intervals onto the end intervals.
int32_t EndAdjusted(const LinearSpline& s, int32_t i) {
    // Interval -1 lies below x_0 and n-1 beyond the last point; for n = 4 with right indicator 1,
    // interval 3 becomes segment 2, so the last segment's line is extended.
    if (s.right == 1 && i == s.n - 1) i = s.n - 2;
    if (s.left == 1 && i == -1) i = 0;
    return i;
}

// Value of the segment or end region i at xe.
double SegmentValue(const LinearSpline& s, int32_t i, double xe) {
    const int32_t n = s.n;
    // End regions that EndAdjusted left in place hold the end value.
    if (i == -1) return s.y[0];
    if (i == n - 1) return s.y[n - 1];
    // Equal ends return the stored value exactly, with no rounding from the weighted sum.
    if (s.y[i] == s.y[i + 1]) return s.y[i];
    // E.g. x = 0, 2 and y = 1, 5 at xe = 0.5 give (1.5*1 + 0.5*5)/2 = 2; at xe = -1 on segment 0,
    // after EndAdjusted, they give (3*1 - 5)/2 = -1, the extended line.
    return ((s.x[i + 1] - xe) * s.y[i] + (xe - s.x[i]) * s.y[i + 1]) / (s.x[i + 1] - s.x[i]);
}

// The spline's value at x without locking and without touching any held cell.
double PureValue(const LinearSpline& s, double x) {
    if (s.n == 1) return s.y[0];
    double xe = x;
    if (IsCyclic(s)) xe = cyclicx_(&x, s.x.data(), &s.n);
    return SegmentValue(s, EndAdjusted(s, getint_(&xe, s.x.data(), &s.n)), xe);
}

// Interval chosen by LocalHandleInterval and the argument to evaluate it at, possibly wrapped or
// moved by CyclicLockedArgument.
struct IntervalStep {
    int32_t i;
    double xe;
};

// The interval to use for x and the abscissa to use with it, with the held
// interval H kept while locked.
IntervalStep LocalHandleInterval(LinearSpline& s, double x, int32_t lock, int32_t& H) {
    const int32_t n = s.n;
    const double* xs = s.x.data();
    double xe = x;
    if (IsCyclic(s)) xe = cyclicx_(&x, xs, &n);
    // A cell that holds no valid interval is treated as holding none.
    if (H < -2 || H > n - 1) H = -2;
    int32_t i;
    // On the first call the interval is searched from scratch; after that checkint_ starts from
    // the held interval H.
    if (firstc_() == 1) {
        i = getint_(&xe, xs, &n);
    } else {
        i = H;
        checkint_(&xe, xs, &n, &i);
    }
    i = EndAdjusted(s, i);

    // Without locking, under flag 0 or with nothing held, the new interval is taken and stored in
    // H, so a later locked call holds it.
    if (lock != 1 || getofg_() == 0 || H == -2) {
        H = i;
        return {i, xe};
    }
    if (i == H) return {H, xe};

    // Locked and the interval would change: keep H and report the crossing.
    if (s.timeAxis) {
        // A time event at the first breakpoint crossed: the start of the
        // interval after H when moving forwards, the start of the new interval
        // when moving backwards.
        const int32_t b = i > H ? H + 1 : i;
        // b must be a real breakpoint that the argument has reached; e.g. H = 2, i = 3 reports
        // xs[3], while H = 3, i = 1 reports xs[1].
        if (b >= 0 && b <= n - 1 && xe >= xs[b]) {
            double tb = xs[b];
            distim_(&tb);
        }
    } else {
        // Any other axis reports a state discontinuity.
        int32_t one = 1;
        disloc_(&one);
    }
    if (IsCyclic(s)) {
        // A held end segment whose new interval is not its neighbour, directly or across the wrap
        // (segments 1 and n-2 for H = 0), calls stepdn_; otherwise the argument is moved to fit
        // the held segment.
        if ((H == 0 && i != 1 && i != n - 2) || (H == n - 2 && i != 0 && i != n - 3))
            stepdn_();
        else
            xe = CyclicLockedArgument(xe, xs, n, s.period, H, i);
    }
    // Returning H makes the caller extend the held segment's line beyond its breakpoint until the
    // flag is cleared.
    return {H, xe};
}

// Slope of each segment, built on first use by Slope or intinvbm_ and kept in the entry; a failed
// allocation goes to MemoryError.
void ComputeSlopes(LinearSpline& s) {
    try {
        s.slopes.resize(s.n - 1);
    } catch (const std::bad_alloc&) {
        MemoryError("ComputeSlopes");
    }
    for (int32_t i = 0; i + 1 < s.n; ++i) s.slopes[i] = (s.y[i + 1] - s.y[i]) / (s.x[i + 1] - s.x[i]);
}

// integrals[i] is the integral of the spline from 0 to x[i]. The first comes from the interval k
// that holds 0 and the value w there; the rest add trapezoids, which are exact on straight
// segments.
void ComputeIntegrals(LinearSpline& s) {
    const int32_t n = s.n;
    try {
        s.integrals.resize(n);
    } catch (const std::bad_alloc&) {
        MemoryError("ComputeIntegrals");
    }
    const double zero = 0.0;
    const int32_t k = getint_(&zero, s.x.data(), &n);
    const double w = PureValue(s, 0.0);
    const std::vector<double>& x = s.x;
    const std::vector<double>& y = s.y;
    double I0;
    // E.g. x = 1, 3 and y = 2, 4 with left indicator 1 give w = 1 and I0 = 0.5*(2+1)*1 = 1.5; then
    // integrals[1] = 1.5 + 0.5*(2+4)*2 = 7.5, the integral of x+1 from 0 to 3.
    if (k == -1 || k == 0) {
        I0 = 0.5 * (y[0] + w) * x[0];
    } else {
        // Integrates from 0 to x[k] on the segment that holds 0, then subtracts the trapezoids
        // from x[0] to x[k].
        I0 = 0.5 * x[k] * (y[k] + w);
        for (int32_t i = 0; i < k; ++i) I0 -= 0.5 * (y[i] + y[i + 1]) * (x[i + 1] - x[i]);
    }
    s.integrals[0] = I0;
    for (int32_t i = 1; i < n; ++i)
        s.integrals[i] = s.integrals[i - 1] + 0.5 * (y[i - 1] + y[i]) * (x[i] - x[i - 1]);
}

// Uses the caller's cell when held is given and the entry's own otherwise; a one-point spline
// returns its value without touching either.
double Value(int32_t h, double x, int32_t lock, int32_t* held) {
    LinearSpline& s = dosplinechecks(h);
    if (s.n == 1) return s.y[0];
    const IntervalStep st = LocalHandleInterval(s, x, lock, held ? *held : s.heldValue);
    return SegmentValue(s, st.i, st.xe);
}

// Zero for a one-point spline and in end regions whose end value is held; with indicator 1 the end
// segment's slope is used.
double Slope(int32_t h, double x, int32_t lock, int32_t* held) {
    LinearSpline& s = dosplinechecks(h);
    if (s.n == 1) return 0.0;
    if (s.slopes.empty()) ComputeSlopes(s);
    const IntervalStep st = LocalHandleInterval(s, x, lock, held ? *held : s.heldSlope);
    if (st.i == -1 || st.i == s.n - 1) return 0.0;
    return s.slopes[st.i];
}

// Gives the integral from 0 as built by ComputeIntegrals; a one-point spline instead integrates
// its constant value from its single abscissa.
double Integral(int32_t h, double x, int32_t lock, int32_t* held) {
    LinearSpline& s = dosplinechecks(h);
    const int32_t n = s.n;
    if (n == 1) return s.y[0] * (x - s.x[0]);
    if (s.integrals.empty()) ComputeIntegrals(s);
    const IntervalStep st = LocalHandleInterval(s, x, lock, held ? *held : s.heldIntegral);
    const int32_t i = st.i;
    const double xe = st.xe;
    // Reached only when EndAdjusted left the end region in place, where the end value is constant.
    if (i == -1) return s.integrals[0] + s.y[0] * (xe - s.x[0]);
    if (i == n - 1) return s.integrals[n - 1] + s.y[n - 1] * (xe - s.x[n - 1]);
    // The value at xe on the segment in use, so that a locked segment is
    // integrated consistently and no held cell is disturbed.
    const double v = SegmentValue(s, i, xe);
    return s.integrals[i] + 0.5 * (s.y[i] + v) * (xe - s.x[i]);
}

}  // namespace

extern "C" {

// Checks the input, copies the points in ascending order, drops points that change nothing and
// adds the entry; each refusal prints and returns -1. The count is read before the other pointers
// are checked, and with one point the indicators are not range-checked.
int32_t lsplinit_(const int32_t* pn, const double* px, const double* py, const int32_t* left,
                  const int32_t* right) {
    if (RefuseNullArguments("lsplinit", {pn})) return -1;
    const int32_t n = *pn;
    if (n <= 0) {
        zelfprintf(stderr, "\n\nFor linear splines there must be");
        zelfprintf(stderr, " at least 1 data points.\n\n");
        return -1;
    }
    if (RefuseNullArguments("lsplinit", {px, py, left, right})) return -1;
    // For n >= 2, CheckMonotonicity sets increasing and names the first offending pair through k;
    // a single point counts as ascending.
    int32_t increasing = 1, k = 0;
    if (n >= 2) {
        if (!CheckMonotonicity(px, n, &increasing, &k)) {
            zelfprintf(stderr, "\n\nFor linear splines the x-values");
            zelfprintf(stderr,
                       " must be strictly monotonic (see items %d and %d which values are %g and %g).\n\n",
                       k + 1, k + 2, px[k], px[k + 1]);
            return -1;
        }
        if (*left < 1 || *left > 3) {
            zelfprintf(stderr, "\n\nFor linear splines the left-hand data out of range");
            zelfprintf(stderr, " indicator must be 1, 2 or 3.\n\n");
            return -1;
        }
        if (*right < 1 || *right > 3) {
            zelfprintf(stderr, "\n\nFor linear splines the right-hand data out of range");
            zelfprintf(stderr, " indicator must be 1, 2 or 3.\n\n");
            return -1;
        }
        // A cyclic axis needs matching end values, since the wrap joins the last point to the
        // first.
        if (*left == 3 && py[0] != py[n - 1]) {
            zelfprintf(stderr, "\n\nFor cyclic linear splines the first and ");
            zelfprintf(stderr, "last y-values must be the same.\n\n");
            zelfprintf(stderr, "Terminating program\n");
            return -1;
        }
    }

    LinearSpline s;
    std::vector<double> xs, ys;
    try {
        // Room for the new entry and the copies is taken before anything is built.
        lsplines.ReserveOne();
        xs.reserve(n);
        ys.reserve(n);
    } catch (const std::bad_alloc&) {
        MemoryError("CreateLinearSplineSpace");
    }

    // Ascending copy; an interior point of a flat run (same y as both of its
    // neighbours in the given list) is dropped.
    for (int32_t m = 0; m < n; ++m) {
        // A decreasing list is read from its end so the copy ascends; e.g. y = 1, 1, 1, 2 drops
        // the second point.
        const int32_t i = increasing ? m : n - 1 - m;
        if (i > 0 && i < n - 1 && py[i] == py[i - 1] && py[i] == py[i + 1]) continue;
        xs.push_back(px[i]);
        ys.push_back(py[i]);
    }
    // Interior points at which the slope does not change are dropped; the
    // slopes are those of the list above.
    if (xs.size() > 2) {
        const size_t cnt = xs.size();
        std::vector<double> sl(cnt - 1);
        for (size_t i = 0; i + 1 < cnt; ++i) sl[i] = (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]);
        try {
            s.x.reserve(cnt);
            s.y.reserve(cnt);
        } catch (const std::bad_alloc&) {
            MemoryError("CreateLinearSplineSpace");
        }
        for (size_t i = 0; i < cnt; ++i) {
            if (i > 0 && i + 1 < cnt && sl[i - 1] == sl[i]) continue;
            s.x.push_back(xs[i]);
            s.y.push_back(ys[i]);
        }
    } else {
        s.x = std::move(xs);
        s.y = std::move(ys);
    }
    s.x.shrink_to_fit();
    s.y.shrink_to_fit();
    // n may be smaller than the given count after the drops.
    s.n = static_cast<int32_t>(s.x.size());
    s.left = *left;
    s.right = *right;
    // Taken from the given ends, which both filters keep.
    if (n > 1) s.period = px[n - 1] > px[0] ? px[n - 1] - px[0] : px[0] - px[n - 1];
    return lsplines.Add(std::move(s));
}

// The entry points without a final held argument use the entry's own held cell; the ones ending in
// a take the caller's.
double getlspl_(const int32_t* h, const double* x, const int32_t* lock) { return Value(*h, *x, *lock, nullptr); }
double getlspla_(const int32_t* h, const double* x, const int32_t* lock, int32_t* held) {
    return Value(*h, *x, *lock, held);
}
double getlspd_(const int32_t* h, const double* x, const int32_t* lock) { return Slope(*h, *x, *lock, nullptr); }
double getlspda_(const int32_t* h, const double* x, const int32_t* lock, int32_t* held) {
    return Slope(*h, *x, *lock, held);
}
double getlspi_(const int32_t* h, const double* x, const int32_t* lock) {
    return Integral(*h, *x, *lock, nullptr);
}
double getlspia_(const int32_t* h, const double* x, const int32_t* lock, int32_t* held) {
    return Integral(*h, *x, *lock, held);
}

// On a segment with slope s, the integral of 1/y is ln(y(x)/y_i)/s, or (x - x_i)/y_i when flat;
// recips[i] sums these up to x[i+1]. No held cell, locking or cyclic wrap is used. E.g. x = 0, 2
// and y = 1, 3 give recips[0] = ln 3 and ln 2 at x = 1.
double intinvbm_(const int32_t* h, const double* px) {
    LinearSpline& s = dosplinechecks(*h);
    const int32_t n = s.n;
    if (n == 1) {
        zelfprintf(stderr, "\n\nCall to intinvbm with invalid index %d\n", *h);
        zelfprintf(stderr, "This linear spline has only one data point.\n");
        zelfprintf(stderr, "The function intinvbm does not support linear splines\n");
        zelfprintf(stderr, "with 1 data point.\n");
        zelfprintf(stderr, "Terminating program.\n\n");
        // One point has no segment, so the run stops.
        ZelExit(1);
    }
    const std::vector<double>& xs = s.x;
    const std::vector<double>& ys = s.y;
    if (s.slopes.empty()) ComputeSlopes(s);
    if (s.recips.empty()) {
        try {
            s.recips.resize(n - 1);
        } catch (const std::bad_alloc&) {
            MemoryError("ComputeBMIntegrals");
        }
        double sum = 0.0;
        for (int32_t i = 0; i + 1 < n; ++i) {
            const double q = s.slopes[i] != 0.0 ? std::log(ys[i + 1] / ys[i]) / s.slopes[i]
                                                : (xs[i + 1] - xs[i]) / ys[i];
            sum += q;
            s.recips[i] = sum;
        }
    }
    const double x = *px;
    const int32_t i = getint_(px, xs.data(), &n);
    // Below x_0 the first value holds, so the integral from x_0 is (x - x_0)/y_0
    // (negative there), continuing the integral above x_0 without a jump.
    if (i == -1) return (x - xs[0]) / ys[0];
    // Beyond the last point the last value holds, whatever the right indicator.
    if (i == n - 1) return s.recips[n - 2] + (x - xs[n - 1]) / ys[n - 1];
    double r;
    if (s.slopes[i] != 0.0) {
        const double v = (ys[i] * (xs[i + 1] - x) + (x - xs[i]) * ys[i + 1]) / (xs[i + 1] - xs[i]);
        r = std::log(v / ys[i]) / s.slopes[i];
    } else {
        r = (x - xs[i]) / ys[i];
    }
    // Adds the whole segments before i.
    if (i > 0) r += s.recips[i - 1];
    return r;
}

// Unknown handles are ignored; a spline with either indicator 3 cannot become a time axis, while
// flag 0 is always taken.
void lsplxtime_(const int32_t* h, const int32_t* flag) {
    LinearSpline* found = lsplines.Find(*h);
    if (!found) return;
    LinearSpline& s = *found;
    if (*flag != 0 && (s.left == 3 || s.right == 3)) return;
    s.timeAxis = *flag;
}

// Releasing a bad or already freed handle only warns.
void freelsp_(const int32_t* h) { lsplines.Free(*h, "freelsp", kFreeMessages); }

void FreeAllLinearSplines(void) { lsplines.Clear(); }

}  // extern "C"

namespace {

// Interval in use by linter_/lintde_: chosen afresh under flag 0, otherwise the
// held one, with a crossing reported.  A crossing closer to the held interval
// than a small fraction of the axis range asks for no restart.
int32_t TableInterval(double x, const double* xs, int32_t n, int32_t* held) {
    // Here -1 to n-1 are valid, so the start value -2 also forces a search.
    if (getofg_() == 0 || *held < -1 || *held > n - 1) {
        // A cell that holds no valid interval cannot be kept: search afresh.
        *held = getint_(&x, xs, &n);
        return *held;
    }
    int32_t j = *held;
    checkint_(&x, xs, &n, &j);
    const int32_t i = *held;
    // tol is 1e-8 of the axis range; e.g. xs from 0 to 10 gives 1e-7, so stepping 5e-8 past the
    // held interval reports the crossing with small set to 1.
    const double tol = (xs[n - 1] - xs[0]) / 1e8;
    if (j != i) {
        const double beyond = j < i ? xs[i] - x : x - xs[i + 1];
        int32_t one = 1;
        int32_t small = beyond <= tol ? 1 : 0;
        dishan_(&one, &small);
    }
    // The held interval is returned even after a crossing, so its segment is extended.
    return i;
}

// Segment (k, k+1) in use for interval i, or -1 when an end value holds.
int32_t TableSegment(int32_t i, int32_t n, int32_t mode) {
    // Mode 1 extends the end segment; other modes hold the end value.
    if (i == -1) return mode == 1 ? 0 : -1;
    if (i == n - 1) return mode == 1 ? n - 2 : -1;
    return i;
}

}  // namespace

extern "C" {

double linter_(const double* px, const double* xs, const double* ys, const int32_t* pn, int32_t* held,
               const int32_t* mode) {
    const int32_t n = *pn;
    // An empty table gives 0; one point gives its value without touching held.
    if (n <= 0) return 0.0;
    if (n == 1) return ys[0];
    const double x = *px;
    const int32_t i = TableInterval(x, xs, n, held);
    const int32_t k = TableSegment(i, n, *mode);
    if (k < 0) return i == -1 ? ys[0] : ys[n - 1];
    return ((xs[k + 1] - x) * ys[k] + (x - xs[k]) * ys[k + 1]) / (xs[k + 1] - xs[k]);
}

double lintde_(const double* px, const double* xs, const double* ys, const int32_t* pn, int32_t* held,
               const int32_t* mode) {
    const int32_t n = *pn;
    // Fewer than two points give no slope.
    if (n <= 1) return 0.0;
    const int32_t i = TableInterval(*px, xs, n, held);
    const int32_t k = TableSegment(i, n, *mode);
    if (k < 0) return 0.0;
    return (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]);
}

// The y interval picks two rows of z; each row is interpolated in x by linter_ with the shared
// heldx, and the two results are combined linearly in y. A single row or column reduces to one
// linter_ call.
double linter2_(const double* px, const double* py, const int32_t* pnx, const double* xs, const int32_t* pny,
                const double* ys, const double* z, int32_t* heldx, int32_t* heldy, const int32_t* mode) {
    const int32_t nx = *pnx, ny = *pny;
    if (nx <= 0 || ny <= 0) return 0.0;
    if (nx == 1) return linter_(py, ys, z, pny, heldy, mode);
    if (ny == 1) return linter_(px, xs, z, pnx, heldx, mode);
    const double x = *px, y = *py;
    const bool choose = getofg_() == 0;
    // Intervals are searched afresh under flag 0 or when a cell is invalid; otherwise the held
    // ones stay, and each crossing is reported to dishan_ with small set to 0.
    if (choose || *heldx < -1 || *heldx > nx - 1) *heldx = getint_(&x, xs, &nx);
    if (choose || *heldy < -1 || *heldy > ny - 1) *heldy = getint_(&y, ys, &ny);
    if (!choose) {
        int32_t one = 1, zero = 0;
        int32_t jx = *heldx, jy = *heldy;
        checkint_(&x, xs, &nx, &jx);
        if (jx != *heldx) dishan_(&one, &zero);
        checkint_(&y, ys, &ny, &jy);
        if (jy != *heldy) dishan_(&one, &zero);
    }
    const int32_t j = *heldy;
    int32_t r;
    if (j == -1) {
        // Below the y range, a mode other than 1 uses the first row alone; mode 1 extrapolates
        // from rows 0 and 1.
        if (*mode != 1) return linter_(px, xs, z, pnx, heldx, mode);
        r = 0;
    } else if (j == ny - 1) {
        if (*mode != 1) return linter_(px, xs, z + static_cast<size_t>(ny - 1) * nx, pnx, heldx, mode);
        r = ny - 2;
    } else {
        r = j;
    }
    const double fr = linter_(px, xs, z + static_cast<size_t>(r) * nx, pnx, heldx, mode);
    const double fr1 = linter_(px, xs, z + static_cast<size_t>(r + 1) * nx, pnx, heldx, mode);
    // E.g. ys = 0, 1 with y = 0.25, fr = 10 and fr1 = 20 gives (10*0.75 + 20*0.25)/1 = 12.5.
    return (fr * (ys[r + 1] - y) + fr1 * (y - ys[r])) / (ys[r + 1] - ys[r]);
}

// Acceleration from the net force: F less c2*v, c1*v, a quadratic cq term against the motion and,
// while moving, Fc against it. From rest the body starts only when F exceeds Fs in either
// direction. With m = 0 the net force itself is written.
void linert_varmass_(const double* pm, const double* pc1, const double* pF, const double* pc2, const double* pFc,
                     double* Fs, const double* pcq, double* v, double* a, int32_t* state) {
    const double m = *pm, c1 = *pc1, F = *pF, c2 = *pc2, Fc = *pFc, cq = *pcq;
    auto divided = [m](double num) { return m != 0.0 ? num / m : num; };
    // Without friction no state is kept; v*|v| makes the quadratic term oppose the motion in both
    // directions.
    if (Fc == 0.0 && *Fs == 0.0) {
        *a = divided(F - c2 * *v - cq * *v * std::fabs(*v) - *v * c1);
        return;
    }
    const int32_t flag = getofg_();
    // Under flag 0 after the first call, a velocity that has crossed zero against the state is set
    // to 0, and with m = 0 Fs is raised to the force; e.g. m = 0, F = 5, Fs = 3, state 1, v = -0.1
    // give v = 0, Fs = 5, then state 0 since 5 > 5 fails.
    if (flag == 0 && firstc_() != 1) {
        if (*state == 1 && *v < 0.0) {
            *v = 0.0;
            if (m == 0.0 && F > *Fs) *Fs = F;
        } else if (*state == -1 && *v > 0.0) {
            *v = 0.0;
            if (m == 0.0 && -F > *Fs) *Fs = -F;
        }
    }
    const double vel = *v;
    const bool forward = vel > 0.0 || (vel == 0.0 && F > *Fs);
    const bool backward = vel < 0.0 || (vel == 0.0 && -F > *Fs);
    auto forwardLaw = [&] { return divided((F - Fc) - c2 * vel - cq * vel * vel - vel * c1); };
    auto backwardLaw = [&] { return divided((F + Fc) - c2 * vel + cq * vel * vel - vel * c1); };
    int32_t one = 1;
    // Under flag 0 the state is chosen afresh from the velocity and the force.
    if (flag == 0) {
        if (forward) {
            *state = 1;
            *a = forwardLaw();
        } else if (backward) {
            *state = -1;
            *a = backwardLaw();
        } else {
            *state = 0;
            *a = 0.0;
        }
        return;
    }
    // Otherwise the held state's law is kept, and a change of motion is reported with disloc_.
    if (*state == 1) {
        *a = forwardLaw();
        if (!forward) disloc_(&one);
    } else if (*state == -1) {
        *a = backwardLaw();
        if (!backward) disloc_(&one);
    } else {
        *a = 0.0;
        if (forward || backward) disloc_(&one);
    }
}

}  // extern "C"

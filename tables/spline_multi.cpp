/*
 * Builds families of curves, each a cubic or linear spline at its own y value, and families of
 * such families at z values, and evaluates them by handle. Creation checks all data, makes one
 * curve per y through splinit_ or lsplinit_ (or one family per z through msplinit_), sorts the
 * handles by y or z and stores them. Evaluation finds the y or z interval with Locate, holding it
 * while locked. It then combines the two neighbouring curves or families linearly, so a 3-D call
 * runs a 2-D evaluation for each family it needs. Releasing an entry releases the handles it owns.
 */
#include "tables/spline_multi.h"

#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/spline_cubic.h"
#include "tables/spline_handles.h"
#include "tables/spline_linear.h"
#include "tables/spline_search.h"

namespace {

// m curves of type 1 (cubic) or 0 (linear), with curves[k] at y[k]. top and bottom choose the
// behaviour beyond the y range, and period is the y span for the cyclic case. The value, dy and dx
// evaluations each hold their own y interval.
struct MultiSpline {
    int32_t m = 0;
    std::vector<int32_t> curves;  // curve handles, ascending y
    std::vector<double> y;        // empty when the entry is free
    int32_t top = 0, bottom = 0, type = 0;
    int32_t heldValue = -2, heldDy = -2, heldDx = -2;
    double period = 0.0;
};

// nz families, with families[j] at z[j]; top, bottom and period work as in MultiSpline but along
// z.
struct MultiSpline3d {
    int32_t nz = 0;
    std::vector<double> z;          // empty when the entry is free
    std::vector<int32_t> families;  // T1D handles, ascending z
    int32_t top = 0, bottom = 0;
    int32_t heldValue = -2, heldDz = -2, heldDy = -2, heldDx = -2;
    double period = 0.0;
};

HandleTable<MultiSpline> msplines(HandleReuse::FreedEntry);
HandleTable<MultiSpline3d> msplines_3d(HandleReuse::FreedEntry);

// An evaluated handle must name a live entry; a freed entry is refused as well.
constexpr HandleMessages kMultiUse = {
    "\n\nCall to %s with invalid index %d\nNo multiple spline with this index has been created.\n",
    "\n\nCall to %s with invalid index %d\nThis multiple spline has been freed.\n", "Terminating program.\n\n",
    true};
constexpr HandleMessages kMulti3Use = {
    "\n\nCall to %s with invalid index %d\nNo multiple 3d spline with this index has been created.\n",
    "\n\nCall to %s with invalid index %d\nThis multiple 3d spline has been freed.\n",
    "Terminating program.\n\n", true};
// The z-derivative names the family kind in its first text.
constexpr HandleMessages kMulti3UseDz = {kMultiUse.notCreated, kMulti3Use.freed, kMulti3Use.closing, true};
// Freeing a free entry does nothing.
constexpr HandleMessages kMultiFree = {
    "\nCall to %s with invalid index %d\nNo multiple spline with this index has been created.\n", nullptr, nullptr,
    false};

// Returns the live entry, or stops with the multiple-spline texts naming the routine.
MultiSpline& CheckedMulti(int32_t h, const char* routine) { return msplines.LiveOrStop(h, routine, kMultiUse); }

MultiSpline3d& CheckedMulti3(int32_t h, const char* routine, const HandleMessages& m = kMulti3Use) {
    return msplines_3d.LiveOrStop(h, routine, m);
}

void PrintIndicatorError(const char* first) {
    zelfprintf(stderr, "%s", first);
    zelfprintf(stderr, " indicator must be 1, 2 or 3.\n\n");
}

// The common checks of type and of the four indicators; false after a message.
bool CheckTypeAndIndicators(int32_t type, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    // Only 0 (linear) and 1 (cubic) are accepted; FreeCurve, CurveValue and CurveSlope treat
    // anything but 1 as linear.
    if (type != 0 && type != 1) {
        zelfprintf(stderr, "\n\nFor multiple splines, the spline type");
        zelfprintf(stderr, " indicator must be 0 or 1.\n\n");
        return false;
    }
    // top and bottom use the same scale: 1 extrapolates from the end pair, other values hold the
    // end curve, and 3 makes the axis cyclic through top in Locate.
    auto bad = [](int32_t v) { return v < 1 || v > 3; };
    if (bad(left)) {
        PrintIndicatorError("\n\nFor multiple splines the left-hand data out of range");
        return false;
    }
    if (bad(right)) {
        PrintIndicatorError("\n\nFor multiple splines the right-hand data out of range");
        return false;
    }
    if (bad(top)) {
        PrintIndicatorError("\n\nFor multiple splines the top data out of range");
        return false;
    }
    if (bad(bottom)) {
        PrintIndicatorError("\n\nFor multiple splines the bottom data out of range");
        return false;
    }
    return true;
}

// Exchange sort of values ascending, handles moving with them.
void SortByValue(std::vector<double>& v, std::vector<int32_t>& h) {
    // Each swap moves a value and its handle together, so a curve stays at its own y; equal values
    // end up side by side for the caller to catch.
    const size_t m = v.size();
    for (size_t l = 0; l < m; ++l)
        for (size_t k = l + 1; k < m; ++k)
            if (v[k] < v[l]) {
                std::swap(v[k], v[l]);
                std::swap(h[k], h[l]);
            }
}

// type is checked to be 0 or 1 before any curve exists.
void FreeCurve(int32_t type, int32_t c) {
    if (type == 1)
        freespl_(&c);
    else
        freelsp_(&c);
}

// Room for the entry a creation will add, taken before anything is made.
template <class Entry>
void ReserveEntry(HandleTable<Entry>& table) {
    // A failure goes to MemoryError before any curve or family is made.
    try {
        table.ReserveOne();
    } catch (const std::bad_alloc&) {
        MemoryError("CreateMultiSplineSpace");
    }
}

// Interval j and the argument to use with it, wrapped on a cyclic axis.
struct Located {
    int32_t j;
    double ve;
};

// Interval of v among the ascending values vs (m of them), cyclic when top is
// 3, with the held cell kept while locked (shared by the y of T1D and the z of
// T3D families).
Located Locate(const std::vector<double>& vs, int32_t top, double period, double v, int32_t lock, int32_t& held) {
    // Unlike the linear spline, a call with lock other than 1 leaves held untouched; only a locked
    // call under flag 0, or with nothing held, stores the interval.
    const int32_t m = static_cast<int32_t>(vs.size());
    double ve = v;
    if (top == 3) ve = cyclicx_(&v, vs.data(), &m);
    if (held < -2 || held > m - 1) held = -2;
    int32_t j;
    if (firstc_() == 1) {
        j = getint_(&ve, vs.data(), &m);
    } else {
        j = held;
        checkint_(&ve, vs.data(), &m, &j);
    }
    if (lock != 1) return {j, ve};
    if (getofg_() == 0 || held == -2) {
        held = j;
        return {j, ve};
    }
    if (held == j) return {j, ve};
    int32_t one = 1;
    disloc_(&one);
    // Returning held keeps the combination on the same pair until the flag is cleared, with the
    // argument moved to fit that pair on a cyclic axis.
    if (top == 3) ve = CyclicLockedArgument(ve, vs.data(), m, period, held, j);
    return {held, ve};
}

// The pair of curves (k, k+1) to combine, or a single curve (second = -1).
std::pair<int32_t, int32_t> Pair(int32_t j, int32_t m, int32_t top, int32_t bottom) {
    // bottom 1 extrapolates below the range from curves 0 and 1, while other values use curve 0
    // alone; top works the same way with the last two curves.
    if (j == -1) return bottom == 1 ? std::make_pair(0, 1) : std::make_pair(0, -1);
    if (j == m - 1) return top == 1 ? std::make_pair(m - 2, m - 1) : std::make_pair(m - 1, -1);
    return {j, j + 1};
}

template <class G>
double Combine(const std::vector<double>& vs, int32_t top, int32_t bottom, const Located& at, G g) {
    const int32_t m = static_cast<int32_t>(vs.size());
    const auto [k, k1] = Pair(at.j, m, top, bottom);
    if (k1 < 0) return g(k);
    // E.g. vs = 0, 10, ve = 2.5 and g = 4 and 8 give (4*7.5 + 8*2.5)/10 = 5; extrapolated to ve =
    // -5 they give (60 - 40)/10 = 2.
    return (g(k) * (vs[k1] - at.ve) + g(k1) * (at.ve - vs[k])) / (vs[k1] - vs[k]);
}

template <class G>
double Slope(const std::vector<double>& vs, int32_t top, int32_t bottom, const Located& at, G g) {
    const int32_t m = static_cast<int32_t>(vs.size());
    int32_t k;
    if (at.j == -1) {
        if (bottom != 1) return 0.0;
        k = 0;
    } else if (at.j == m - 1) {
        if (top != 1) return 0.0;
        k = m - 2;
    } else {
        k = at.j;
    }
    return (g(k + 1) - g(k)) / (vs[k + 1] - vs[k]);
}

// Cubic curves take no lock; a linear curve locks its x interval in its own held cell, which every
// family evaluation calling CurveValue on it shares.
double CurveValue(const MultiSpline& s, int32_t k, double x, int32_t lock) {
    const int32_t c = s.curves[k];
    return s.type == 1 ? getspl_(&c, &x) : getlspl_(&c, &x, &lock);
}

double CurveSlope(const MultiSpline& s, int32_t k, double x, int32_t lock) {
    const int32_t c = s.curves[k];
    return s.type == 1 ? getspd_(&c, &x) : getlspd_(&c, &x, &lock);
}

}  // namespace

extern "C" {

// Refusals print and return -1; once curves exist, a refusal also releases them. The count is
// checked before the other pointers are read.
int32_t msplinit_(const int32_t* pm, const int32_t* n, const double* x, const double* y, const double* f,
                  const int32_t* top, const int32_t* bottom, const int32_t* leftEnd, const double* leftSlope,
                  const int32_t* rightEnd, const double* rightSlope, const int32_t* left, const int32_t* right,
                  const int32_t* type) {
    if (RefuseNullArguments("msplinit", {pm})) return -1;
    const int32_t m = *pm;
    if (m < 2) {
        zelfprintf(stderr, "\n\nFor multiple splines there must be");
        zelfprintf(stderr, " at least 2 splines!\n\n");
        return -1;
    }
    // The end conditions and slopes of cubic curves are checked by the curve's
    // own creation.
    if (RefuseNullArguments("msplinit", {n, x, y, f, top, bottom, left, right, type})) return -1;
    for (int32_t k = 0; k < m; ++k) {
        if (n[k] < 2) {
            zelfprintf(stderr, "\n\nFor multiple splines, each spline must");
            zelfprintf(stderr, " have at least 2 data points.\n");
            zelfprintf(stderr, "This is not the case for the spline # %d\n\n", k + 1);
            return -1;
        }
    }
    // offset[k] is where curve k starts in x and f; e.g. n = 3, 4 gives 0, 3, 7.
    std::vector<size_t> offset(m + 1, 0);
    for (int32_t k = 0; k < m; ++k) offset[k + 1] = offset[k] + static_cast<size_t>(n[k]);
    for (int32_t k = 0; k < m; ++k) {
        int32_t cnt = n[k];
        if (int32_t bad = ContainsBadNum(&cnt, x + offset[k])) {
            zelfprintf(stderr, "\n\nError in multiple splines: the %dth x-value", bad);
            zelfprintf(stderr, " of the spline # %d is NaN of Inf.", k + 1);
            return -1;
        }
        if (int32_t bad = ContainsBadNum(&cnt, f + offset[k])) {
            zelfprintf(stderr, "\n\nError in multiple splines: the %dth z-value", bad);
            zelfprintf(stderr, " of the spline # %d is NaN of Inf.", k + 1);
            return -1;
        }
    }
    {
        int32_t cnt = m;
        if (int32_t bad = ContainsBadNum(&cnt, y)) {
            zelfprintf(stderr, "\n\nError in multiple splines: the %dth y-value is NaN of Inf.", bad);
            return -1;
        }
    }
    for (int32_t k = 0; k < m; ++k) {
        int32_t inc = 0, i = 0;
        const double* xk = x + offset[k];
        if (!CheckMonotonicity(xk, n[k], &inc, &i)) {
            zelfprintf(stderr, "\n\nError in multiple splines: the x-values");
            zelfprintf(stderr, " of the spline # %d are not", k + 1);
            zelfprintf(stderr, " strictly monotonic (see items %d and %d which values are %g and %g).\n\n", i + 1,
                       i + 2, xk[i], xk[i + 1]);
            return -1;
        }
    }
    if (!CheckTypeAndIndicators(*type, *left, *right, *top, *bottom)) return -1;
    // With a cyclic x axis, each curve must end where it starts.
    if (*left == 3) {
        for (int32_t k = 0; k < m; ++k) {
            const double* fk = f + offset[k];
            if (fk[0] != fk[n[k] - 1]) {
                zelfprintf(stderr, "\n\nError in multiple splines: ");
                zelfprintf(stderr, "for cyclic linear splines the first and ");
                zelfprintf(stderr, "last z-values must be the same.\n");
                zelfprintf(stderr, "This is not the case in the spline %d.\n\n", k + 1);
                return -1;
            }
        }
    }
    // A cyclic y axis joins the first curve to the last, taken in the order given, so they need
    // the same count and equal f values; their x values are not compared.
    if (*top == 3 || *bottom == 3) {
        if (n[0] != n[m - 1]) {
            zelfprintf(stderr, "\n\nError in multiple splines: ");
            zelfprintf(stderr, "for cyclic linear splines the first and ");
            zelfprintf(stderr, "last splines must have the same number of points.\n\n");
            return -1;
        }
        const double* f0 = f + offset[0];
        const double* fl = f + offset[m - 1];
        for (int32_t i = 0; i < n[0]; ++i) {
            if (f0[i] != fl[i]) {
                zelfprintf(stderr, "\n\nError in multiple splines: ");
                zelfprintf(stderr, "for cyclic linear splines the first and ");
                zelfprintf(stderr, "last z-values must be the same.\n\n");
                return -1;
            }
        }
    }

    ReserveEntry(msplines);
    std::vector<int32_t> curves;
    std::vector<double> ys;
    try {
        curves.reserve(m);
        ys.assign(y, y + m);
    } catch (const std::bad_alloc&) {
        MemoryError("CreateMultiSplineSpace");
    }
    for (int32_t k = 0; k < m; ++k) {
        const double* xk = x + offset[k];
        const double* fk = f + offset[k];
        // Every curve shares the end settings and extrapolation indicators; leftEnd and the slopes
        // are passed only to cubic curves.
        const int32_t c = *type == 1 ? splinit_(&n[k], xk, fk, leftEnd, leftSlope, rightEnd, rightSlope, left, right)
                                     : lsplinit_(&n[k], xk, fk, left, right);
        if (c < 0) {
            zelfprintf(stderr, "\nError in multiple spline structure initialisation.\n");
            // No entry is made; the curves made so far are released.
            for (int32_t made : curves) FreeCurve(*type, made);
            return -1;
        }
        curves.push_back(c);
    }
    // Sorting comes after creation, so duplicate y values are found only once curves exist, which
    // is why they are freed on refusal.
    SortByValue(ys, curves);
    for (int32_t l = 0; l + 1 < m; ++l) {
        if (!(ys[l] < ys[l + 1])) {
            zelfprintf(stderr, "\n\nError in multiple splines: the y-values are not");
            zelfprintf(stderr, " strictly monotonic (see items which values are %g).\n\n", ys[l]);
            for (int32_t made : curves) FreeCurve(*type, made);
            return -1;
        }
    }
    MultiSpline s;
    s.m = m;
    s.curves = std::move(curves);
    s.y = std::move(ys);
    s.top = *top;
    s.bottom = *bottom;
    s.type = *type;
    s.heldValue = s.heldDy = s.heldDx = -2;
    // y span for the cyclic wrap, positive since y strictly ascends.
    s.period = s.y[m - 1] - s.y[0];
    return msplines.Add(std::move(s));
}

// The value and each derivative hold separate y intervals, so locking one does not move the
// others.
double getmspl_(const int32_t* h, const double* x, const double* y, const int32_t* lock) {
    MultiSpline& s = CheckedMulti(*h, "getmspl_");
    const Located at = Locate(s.y, s.top, s.period, *y, *lock, s.heldValue);
    return Combine(s.y, s.top, s.bottom, at, [&](int32_t k) { return CurveValue(s, k, *x, *lock); });
}

// x-derivative: the curves' x slopes, combined in y like the values.
double getmspdx_(const int32_t* h, const double* x, const double* y, const int32_t* lock) {
    MultiSpline& s = CheckedMulti(*h, "getmspdx_");
    const Located at = Locate(s.y, s.top, s.period, *y, *lock, s.heldDx);
    return Combine(s.y, s.top, s.bottom, at, [&](int32_t k) { return CurveSlope(s, k, *x, *lock); });
}

// y-derivative: the difference of neighbouring curve values over their y gap.
double getmspdy_(const int32_t* h, const double* x, const double* y, const int32_t* lock) {
    MultiSpline& s = CheckedMulti(*h, "getmspdy_");
    const Located at = Locate(s.y, s.top, s.period, *y, *lock, s.heldDy);
    return Slope(s.y, s.top, s.bottom, at, [&](int32_t k) { return CurveValue(s, k, *x, *lock); });
}

// The curves of a live entry are freed first; the result is 0 only for a handle never created and
// 1 otherwise, including a repeated release.
int32_t msplfree_(const int32_t* h) {
    if (const MultiSpline* s = msplines.Find(*h))
        for (int32_t c : s->curves) FreeCurve(s->type, c);
    return msplines.Free(*h, "msplfree_", kMultiFree) == HandleTable<MultiSpline>::Freeing::NotCreated ? 0 : 1;
}

void FreeAllMultiSplines(void) { msplines.Clear(); }

// The second argument is not read. mc[j] curves belong to family j; n and y run over all curves,
// and x and f over all points, family after family.
int32_t m3dsplinit_(const int32_t* pnz, const int32_t*, const int32_t* n, const int32_t* mc, const double* x,
                    const double* y, const double* z, const double* f, const int32_t* top, const int32_t* bottom,
                    const int32_t* leftEnd, const double* leftSlope, const int32_t* rightEnd,
                    const double* rightSlope, const int32_t* left, const int32_t* right, const int32_t* type) {
    if (RefuseNullArguments("m3dsplinit", {pnz})) return -1;
    const int32_t nz = *pnz;
    if (nz < 2) {
        zelfprintf(stderr, "\n\nFor multiple splines there must be");
        zelfprintf(stderr, " at least 2 splines in the z-direction!\n\n");
        return -1;
    }
    if (RefuseNullArguments("m3dsplinit", {n, mc, x, y, z, f, top, bottom, left, right, type})) return -1;
    for (int32_t j = 0; j < nz; ++j) {
        if (mc[j] < 2) {
            zelfprintf(stderr, "\n\nFor multiple splines, each z-direction must");
            zelfprintf(stderr, " have at least 2 data points.\n");
            zelfprintf(stderr, "This is not the case for the spline # %d\n\n", j + 1);
            return -1;
        }
    }
    if (!CheckTypeAndIndicators(*type, *left, *right, *top, *bottom)) return -1;

    ReserveEntry(msplines_3d);
    std::vector<int32_t> families;
    std::vector<double> zs;
    try {
        families.reserve(nz);
        zs.assign(z, z + nz);
    } catch (const std::bad_alloc&) {
        MemoryError("CreateMultiSpline3dSpace");
    }
    // Frees each family made so far, together with its curves.
    auto releaseFamilies = [&families] {
        for (int32_t fam : families) msplfree_(&fam);
    };
    size_t curve = 0, point = 0;
    for (int32_t j = 0; j < nz; ++j) {
        const int32_t fam = msplinit_(&mc[j], n + curve, x + point, y + curve, f + point, top, bottom, leftEnd,
                                      leftSlope, rightEnd, rightSlope, left, right, type);
        if (fam < 0) {
            zelfprintf(stderr, "\nError in multiple spline structure initialisation.\n");
            releaseFamilies();
            return -1;
        }
        families.push_back(fam);
        // E.g. mc = 2, 3 with n = 4, 4, 5, 5, 5: family 0 reads from curve 0 and point 0, family 1
        // from curve 2 and point 8.
        for (int32_t k = 0; k < mc[j]; ++k) point += static_cast<size_t>(n[curve + k]);
        curve += static_cast<size_t>(mc[j]);
    }
    int32_t inc = 0, k = 0;
    // z is checked as given, in either direction, after the families exist, so a refusal frees
    // them; SortByValue then makes it ascend.
    if (!CheckMonotonicity(z, nz, &inc, &k)) {
        zelfprintf(stderr, "\n\nError in multiple splines: the z-values are not");
        zelfprintf(stderr, " strictly monotonic (see items %d and %d which values are %g and %g).\n\n", k + 1,
                   k + 2, z[k], z[k + 1]);
        releaseFamilies();
        return -1;
    }
    SortByValue(zs, families);
    MultiSpline3d s;
    s.nz = nz;
    s.z = std::move(zs);
    s.families = std::move(families);
    s.top = *top;
    s.bottom = *bottom;
    s.heldValue = s.heldDz = s.heldDy = s.heldDx = -2;
    s.period = s.z[nz - 1] - s.z[0];
    return msplines_3d.Add(std::move(s));
}

// Each needed family is evaluated at (x, y) through getmspl_, with its own handle check and y
// locking, then combined in z.
double getm3dspl_(const int32_t* h, const double* x, const double* y, const double* z, const int32_t* lock) {
    MultiSpline3d& s = CheckedMulti3(*h, "getm3dspl_");
    const Located at = Locate(s.z, s.top, s.period, *z, *lock, s.heldValue);
    return Combine(s.z, s.top, s.bottom, at, [&](int32_t j) { return getmspl_(&s.families[j], x, y, lock); });
}

// The x and y derivatives are combined in z like the values.
double getm3dspdx_(const int32_t* h, const double* x, const double* y, const double* z, const int32_t* lock) {
    MultiSpline3d& s = CheckedMulti3(*h, "getm3dspdx_");
    const Located at = Locate(s.z, s.top, s.period, *z, *lock, s.heldDx);
    return Combine(s.z, s.top, s.bottom, at, [&](int32_t j) { return getmspdx_(&s.families[j], x, y, lock); });
}

double getm3dspdy_(const int32_t* h, const double* x, const double* y, const double* z, const int32_t* lock) {
    MultiSpline3d& s = CheckedMulti3(*h, "getm3dspdy_");
    const Located at = Locate(s.z, s.top, s.period, *z, *lock, s.heldDy);
    return Combine(s.z, s.top, s.bottom, at, [&](int32_t j) { return getmspdy_(&s.families[j], x, y, lock); });
}

// z-derivative: the difference of neighbouring family values over their z gap.
double getm3dspdz_(const int32_t* h, const double* x, const double* y, const double* z, const int32_t* lock) {
    MultiSpline3d& s = CheckedMulti3(*h, "getmspdz_", kMulti3UseDz);
    const Located at = Locate(s.z, s.top, s.period, *z, *lock, s.heldDz);
    return Slope(s.z, s.top, s.bottom, at, [&](int32_t j) { return getmspl_(&s.families[j], x, y, lock); });
}

// Families, and through msplfree_ their curves, are freed before the entry; the result is 0 only
// for a handle never created.
int32_t m3dsplfree_(const int32_t* h) {
    if (const MultiSpline3d* s = msplines_3d.Find(*h))
        for (int32_t fam : s->families) msplfree_(&fam);
    return msplines_3d.Free(*h, "m3dsplfree_", kMultiFree) == HandleTable<MultiSpline3d>::Freeing::NotCreated ? 0 : 1;
}

void FreeAllMulti3Splines(void) { msplines_3d.Clear(); }

}  // extern "C"

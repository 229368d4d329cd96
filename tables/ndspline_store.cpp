// N-dimensional splines: the process-wide handle table, creation with its
// checks, the reduction of the grid to its used axes, the evaluation and
// utility entry points, and freeing.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <vector>

#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/ndspline_api.h"
#include "tables/ndspline_record.h"
#include "tables/spline_handles.h"
#include "tables/spline_search.h"

namespace {

// The handle table, shared by every instance in the process; each entry goes
// with the instance that made it (runtime/handle_table.h).
HandleTable<NDSpline> splines(HandleReuse::FreedEntry);

// A freed record is refused as one never created; freeing it again does nothing.
constexpr const char* kInvalidIndex = "\n\nCall to %s with invalid index %d\n";
constexpr HandleMessages kUseMessages = {kInvalidIndex, kInvalidIndex, nullptr, false};
constexpr HandleMessages kFreeMessages = {kInvalidIndex, nullptr, nullptr, false};

// Releases everything the record owns and frees its entry for reuse.
void FreeRecord(NDSpline& s) { splines.Free(s.handle, "", kFreeMessages); }

// Takes the first free record, or grows the table by one.  -1 when the table
// cannot grow.
int32_t TakeRecord() {
    int32_t h = -1;
    try {
        h = splines.Add(NDSpline());
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The record stores its own handle so that FreeRecord can release the entry from a reference
    // to the record alone.
    splines[h].handle = h;
    return h;
}

// Axes with more than one point, in order, then the others.
void CreatePivotForSingletons(int n, const int32_t* points, int32_t* order) {
    // This is a stable partition of the caller's axes: axes with two or more points keep their
    // relative order and come first, then the single-point axes. For example, points {4,1,3} give
    // order {0,2,1}.
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (points[i] > 1) order[k++] = i;
    for (int i = 0; i < n; ++i)
        if (points[i] <= 1) order[k++] = i;
}

// Number of axes that carry variation (at least 1).
int RemoveUselessAxes(int n, const int32_t* points) {
    // A grid made only of single points still gets one used axis. For example, points {1,1} give m
    // = 1, and the order starts with axis 0, which then has one point; CheckPoints refuses that
    // for the linear and cubic kinds.
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (points[i] > 1) ++m;
    return std::max(m, 1);
}

// Only the used-axis count changes here. Every per-axis array keeps its n entries, and corners
// becomes 2^m, so m = 3 gives 8.
void ReduceSplineDim(NDSpline& s, int m) {
    s.m = m;
    s.corners = 1 << m;
}

// The first internal axis varies fastest. For example, points {4,3,2} give strides {1,4,12}. A
// single-point axis gets the same stride as the axis after it.
void ComputeStrides(NDSpline& s) {
    int32_t st = 1;
    for (int a = 0; a < s.n; ++a) {
        s.strides[a] = st;
        st *= s.points[a];
    }
}

bool IsIdentity(const int32_t* perm, int n) {
    for (int i = 0; i < n; ++i)
        if (perm[i] != i) return false;
    return true;
}

// Reverses the table along axis a (stride st, p points).
void transfer_array_(std::vector<double>& t, int64_t st, int p) {
    const int64_t total = static_cast<int64_t>(t.size());
    const int64_t block = st * p;
    for (int64_t outer = 0; outer < total; outer += block)
        for (int64_t inner = 0; inner < st; ++inner)
            for (int i = 0, j = p - 1; i < j; ++i, --j)
                std::swap(t[outer + inner + i * st], t[outer + inner + j * st]);
}

// Every line of the table along axis a must have equal first and last values.
bool check_ndcyclic_(const NDSpline& s, int a) {
    // Only the first and last slices along the axis are compared, with exact equality, for every
    // inner and outer position.
    const int64_t st = s.strides[a];
    const int p = s.points[a];
    const int64_t block = st * p;
    const int64_t total = static_cast<int64_t>(s.table.size());
    for (int64_t outer = 0; outer < total; outer += block)
        for (int64_t inner = 0; inner < st; ++inner)
            if (s.table[outer + inner] != s.table[outer + inner + (p - 1) * st]) return false;
    return true;
}

// Permutes the internal axes: perm[i] is the current internal axis that
// becomes internal axis i (a permutation of 0..n-1).  The table, and the patch
// coefficients of a cubic spline, are rebuilt in the new order, so that the
// spline keeps its values.
bool ReorderSplineAxes(NDSpline& s, const int32_t* perm) {
    const int n = s.n;
    // Writes v[i] = old[perm[i]] in groups of width entries, so per-end arrays (width 2) move
    // their lower and upper codes together.
    auto permute = [&](auto& v, int width) {
        auto old = v;
        for (int i = 0; i < n; ++i)
            for (int w = 0; w < width; ++w) v[width * i + w] = old[width * perm[i] + w];
    };
    std::vector<int32_t> oldPoints = s.points, oldStrides = s.strides;
    std::vector<int32_t> newOrder(n);
    // Composing with the old order keeps each internal axis reading the same caller input it read
    // before, so evaluations in caller order give the same results.
    for (int i = 0; i < n; ++i) newOrder[i] = s.order[perm[i]];
    s.order = newOrder;
    for (int i = 0; i < n; ++i) s.inverse[s.order[i]] = i;
    permute(s.ends, 2);
    if (s.kind == ND_CUBIC) permute(s.extModes, 2);
    permute(s.timeAxis, 1);
    permute(s.sides, 1);
    permute(s.cur, 1);
    permute(s.coord, 1);
    {
        // intervals of the used axes, then their period numbers
        auto old = s.lock;
        // Unlike the other per-axis arrays, lock is laid out with m as its width. Intervals sit at
        // [0, m) and period numbers at [m, 2m), so both halves are permuted over the used axes
        // only.
        for (int i = 0; i < s.m; ++i) {
            s.lock[i] = old[perm[i]];
            s.lock[s.m + i] = old[s.m + perm[i]];
        }
    }
    // An identity permutation has left every array above unchanged, and the grid, table and
    // coefficients need no move either.
    if (IsIdentity(perm, n)) return true;
    permute(s.points, 1);
    {
        std::vector<std::vector<double>> old = std::move(s.axes);
        s.axes.resize(n);
        for (int i = 0; i < n; ++i) s.axes[i] = std::move(old[perm[i]]);
    }
    ComputeStrides(s);
    const int64_t total = static_cast<int64_t>(s.table.size());
    // Linear and constant splines have no coefficients, so psize is 0 and only the table is moved.
    const int64_t psize = s.coeffs.empty() ? 0 : s.pow4size();
    std::vector<double> table, coeffs;
    // Both destination arrays are allocated before any value is copied; a failed allocation
    // returns false to the caller.
    try {
        table.resize(total);
        coeffs.resize(s.coeffs.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // idx is advanced like an odometer at the end of the loop body, first old axis fastest, so it
    // always holds the multi-index of oldRank.
    int idx[ND_MAX_AXES] = {0};   // old multi-index
    for (int64_t oldRank = 0; oldRank < total; ++oldRank) {
        int64_t newRank = 0;
        // New internal axis i is old axis perm[i]. For example, with old points {3,2} and perm
        // {1,0}, the new points are {2,3} and the new strides {1,2}, so old rank 1 (idx {1,0})
        // lands at new rank 0*1 + 1*2 = 2.
        for (int i = 0; i < n; ++i) newRank += int64_t(idx[perm[i]]) * s.strides[i];
        table[newRank] = s.table[oldRank];
        if (psize) {
            const double* from = s.coeffs.data() + oldRank * psize;
            double* to = coeffs.data() + newRank * psize;
            for (int64_t k = 0; k < psize; ++k) {
                int64_t nk = 0;
                // A coefficient index packs one 2-bit power per used axis, axis i in bits 2i and
                // 2i+1, and the bits of old axis perm[i] move to position i. For example, with m =
                // 2, perm {1,0} and k = 1 (power 1 on old axis 0), nk = 4.
                for (int i = 0; i < s.m; ++i) nk |= ((k >> (2 * perm[i])) & 3) << (2 * i);
                to[nk] = from[k];
            }
        }
        for (int a = 0; a < n; ++a) {
            if (++idx[a] < oldPoints[a]) break;
            idx[a] = 0;
        }
    }
    s.table = std::move(table);
    s.coeffs = std::move(coeffs);
    return true;
}

// Drops grid points of a one-axis spline that do not change the function.
void RefineSpline(NDSpline& s) {
    const int p = s.points[0];
    // Only a one-axis grid with at least one interior point is thinned.
    if (s.m != 1 || p < 3) return;
    const std::vector<double>& X = s.axes[0];
    const std::vector<double>& Y = s.table;
    std::vector<char> keep(p, 1);
    if (s.kind == ND_LINEAR) {
        // Each decision compares the original neighbours, so a whole run of collinear points is
        // dropped. For example, X {0,1,2} with Y {0,2,4} has slopes 2 and 2, so point 1 goes and
        // the straight segment is unchanged.
        for (int i = 1; i < p - 1; ++i) {
            const double left = (Y[i] - Y[i - 1]) / (X[i] - X[i - 1]);
            const double right = (Y[i + 1] - Y[i]) / (X[i + 1] - X[i]);
            if (left == right) keep[i] = 0;
        }
    } else if (s.cyclic(0)) {
        // Points 0, 1 and p-1 are always kept, so the first and last values that the cyclic check
        // compared stay in the grid.
        if (p <= 3) return;
        for (int i = 2; i < p - 1; ++i)
            if (Y[i] == Y[i - 1]) keep[i] = 0;
    } else {
        // A point equal to its predecessor is dropped, including the last point. For example, Y
        // {5,5,7} keeps X[0] and X[2].
        for (int i = 1; i < p; ++i)
            if (Y[i] == Y[i - 1]) keep[i] = 0;
    }
    std::vector<double> nx, ny;
    for (int i = 0; i < p; ++i)
        if (keep[i]) {
            nx.push_back(X[i]);
            ny.push_back(Y[i]);
        }
    // Strides are recomputed because the point count of axis 0 changed; any singleton axes after
    // it keep one point each.
    s.points[0] = static_cast<int32_t>(nx.size());
    s.axes[0] = std::move(nx);
    s.table = std::move(ny);
    ComputeStrides(s);
}

bool AllNonNull(int n, double** axes, const int32_t* points) {
    for (int i = 0; i < n; ++i)
        if (!axes[i] && points[i] > 0) return false;
    return true;
}

// Creation steps common to every kind.  ends are the codes as stored.
// Returns the handle, or -1 after a message.
int32_t CommonSplinitND(int n, const int32_t* points, double** axes, const double* table,
                        const int32_t* ends, int discFlag) {
    if (n < 1) {
        zelfprintf(stderr, "\nThe dimension of splines must be strictly positive.\n");
        return -1;
    }
    if (n > ND_MAX_AXES) {
        zelfprintf(stderr, "\nThe dimension of splines must be lower than %d.\n", ND_MAX_AXES);
        return -1;
    }
    // The range 1 to 4 applies to the codes as stored; csplinitnd_ maps its caller codes before
    // calling.
    for (int i = 0; i < n; ++i)
        for (int e = 0; e < 2; ++e)
            if (ends[2 * i + e] < 1 || ends[2 * i + e] > 4) {
                zelfprintf(stderr, "\n\nSpline interpolation requires the boundary condition");
                zelfprintf(stderr, " indicator be in range 1 to 4.\n\n");
                zelfprintf(stderr, "Please check the boundary conditions of axis %d.\n\n", i + 1);
                return -1;
            }
    // The running total is tested after each factor. Because it stays at most INT32_MAX and each
    // factor is an int32_t, the int64_t product cannot overflow before the test.
    int64_t total = 1;
    for (int i = 0; i < n; ++i) {
        total *= points[i];
        if (total > INT32_MAX) {
            zelfprintf(stderr, "\n\nUnable to allocate memory space for spline.\n");
            return -1;
        }
    }
    for (int i = 0; i < n; ++i) {
        int32_t p = points[i];
        const int32_t bad = ContainsBadNum(&p, axes[i]);
        if (bad) {
            zelfprintf(stderr, "\n\nNaN or Inf found in axis data.\n");
            zelfprintf(stderr, "Please check item %d of axis %d.\n\n", bad, i + 1);
            return -1;
        }
    }
    {
        // The cast keeps the value, since total was bounded by INT32_MAX above.
        int32_t count = static_cast<int32_t>(total);
        const int32_t bad = ContainsBadNum(&count, table);
        if (bad) {
            zelfprintf(stderr, "\n\nNaN or Inf found in table data.\n");
            zelfprintf(stderr, "Please check item %d of table array.\n\n", bad);
            return -1;
        }
    }
    // Axes may be strictly increasing or strictly decreasing; decreasing ones are flipped after
    // the record is filled.
    int32_t increasing[ND_MAX_AXES];
    for (int i = 0; i < n; ++i) {
        int32_t k = 0;
        // k is the 0-based position of the offending pair, reported 1-based as items k+1 and k+2.
        if (!CheckMonotonicity(axes[i], points[i], &increasing[i], &k)) {
            zelfprintf(stderr, "\n\nSpline interpolation requires strictly monotonic x values.\n");
            zelfprintf(stderr, "Please check items %d and %d (resp. %g and %g) of axis %d.\n\n", k + 1,
                       k + 2, axes[i][k], axes[i][k + 1], i + 1);
            return -1;
        }
    }
    // The record is taken only after every input check, so a refused input leaves the handle table
    // unchanged.
    const int32_t h = TakeRecord();
    if (h < 0) {
        zelfprintf(stderr, "\n\nUnable to allocate memory space for spline.\n");
        return -1;
    }
    NDSpline& s = splines[h];
    // Any vector allocation here may throw; the record is then released so that its entry can be
    // reused.
    try {
        s.kind = ND_LINEAR;
        s.method = 1;
        s.n = n;
        s.discFlag = discFlag;
        s.points.assign(points, points + n);
        s.ends.assign(ends, ends + 2 * n);
        s.order.resize(n);
        s.inverse.resize(n);
        // Internal order starts equal to caller order; ReduceToUsedAxes later moves the used axes
        // first.
        for (int i = 0; i < n; ++i) s.order[i] = s.inverse[i] = i;
        s.cur.assign(n, -1);
        s.timeAxis.assign(n, 0);
        s.sides.assign(n, 0);
        s.lock.assign(2 * n, -2);
        s.coord.assign(n, 0.0);
        s.strides.resize(n);
        ComputeStrides(s);
        // The multilinear work array is sized for all n given axes, not only the m used ones.
        s.cornerValues.assign(size_t(1) << n, 0.0);
        s.axes.resize(n);
        for (int i = 0; i < n; ++i) s.axes[i].assign(axes[i], axes[i] + points[i]);
        s.table.assign(table, table + total);
    } catch (const std::bad_alloc&) {
        FreeRecord(s);
        zelfprintf(stderr, "\n\nUnable to allocate memory space for spline.\n");
        return -1;
    }
    // m equals n until the reduction, so a later ReorderSplineAxes permutes the lock entries over
    // all axes.
    ReduceSplineDim(s, n);
    // Decreasing axes are reversed together with their table slices, so each stored axis is
    // increasing. For example, axis {3,2,1} with values {a,b,c} becomes {1,2,3} with {c,b,a}. A
    // single point has no direction to flip.
    for (int i = 0; i < n; ++i)
        if (!increasing[i] && points[i] > 1) {
            std::reverse(s.axes[i].begin(), s.axes[i].end());
            transfer_array_(s.table, s.strides[i], points[i]);
        }
    for (int i = 0; i < n; ++i) {
        // One cyclic end makes both ends of that axis cyclic. The check runs on the already
        // reversed table, which compares the same pair of end slices.
        if (s.ends[2 * i] != ND_END_CYCLIC && s.ends[2 * i + 1] != ND_END_CYCLIC) continue;
        s.ends[2 * i] = s.ends[2 * i + 1] = ND_END_CYCLIC;
        if (!check_ndcyclic_(s, i)) {
            FreeRecord(s);
            zelfprintf(stderr, "\n\nFor cyclic mode, the first and");
            zelfprintf(stderr, " the last u values must be identical.\n");
            zelfprintf(stderr, "Check the values of u in direction %d\n", i + 1);
            return -1;
        }
    }
    return h;
}

// Refuses grids with an axis of fewer than 'least' points among the used
// axes (and any axis without points).
bool CheckPoints(const char* what, int least, int n, const int32_t* points, const int32_t* order,
                 int m) {
    auto refuse = [&](int axis) {
        zelfprintf(stderr, "\n\n%s interpolation requires at least %d data points in each direction.\n",
                   what, least);
        zelfprintf(stderr, "Please check axis %d.\n\n", axis + 1);
        return false;
    };
    // Every axis needs a point. The used axes are taken in caller numbering through order, so with
    // least = 2 only the all-singleton case (m forced to 1) can fail the second loop, and least =
    // 1 accepts it.
    for (int i = 0; i < n; ++i)
        if (points[i] < 1) return refuse(i);
    for (int i = 0; i < m; ++i)
        if (points[order[i]] < least) return refuse(i);
    return true;
}

// Reorders the axes so that the used ones come first and keeps m of them.
bool ReduceToUsedAxes(NDSpline& s, const int32_t* order, int m) {
    // The internal order is still the identity here, so passing the caller order as the
    // permutation makes internal axis i read caller input order[i].
    if (!IsIdentity(order, s.n) && !ReorderSplineAxes(s, order)) return false;
    ReduceSplineDim(s, m);
    return true;
}

// A handle inside the table (free or not); otherwise a message.
bool HandleInRange(const int32_t* h, const char* entry) {
    // Created is true for freed entries as well, so a caller can tell a freed spline apart from a
    // bad handle.
    if (h && splines.Created(*h)) return true;
    zelfprintf(stderr, kInvalidIndex, entry, h ? *h : -1);
    return false;
}

// A null handle pointer is looked up as -1.
NDSpline* ValidSpline(const int32_t* h, const char* entry) { return splines.Checked(h ? *h : -1, entry, kUseMessages); }

void Evaluate(NDSpline& s, const double* x, int mode, int a, int b, double* out) {
    // Constant splines go through LinearSplineEval as well.
    if (s.kind == ND_CUBIC) CubicSplineEval(s, x, mode, a, b, out);
    else LinearSplineEval(s, x, mode, a, b, out);
}

int32_t DoEval(int32_t* h, const double* x, double* y, const char* entry) {
    NDSpline* s = ValidSpline(h, entry);
    // The handle is checked before the arrays; 0 means refused and 1 means a value was written.
    if (!s || RefuseNullArguments(entry, {x, y})) return 0;
    Evaluate(*s, x, ND_MODE_VALUE, 0, 0, y);
    return 1;
}

int32_t DoEvalD(int32_t* h, const int32_t* k, const double* x, double* dy, const char* entry) {
    NDSpline* s = ValidSpline(h, entry);
    if (!s || RefuseNullArguments(entry, {k, x, dy})) return 0;
    // k is a 1-based caller axis and is passed to the evaluator 0-based.
    if (*k < 1 || *k > s->n) {
        zelfprintf(stderr, "\n\nCall to %s with invalid direction %d\n", entry, *k);
        return 0;
    }
    if (s->kind == ND_CONSTANT) {
        *dy = 0.0;
        return 1;
    }
    Evaluate(*s, x, ND_MODE_D1, *k - 1, 0, dy);
    return 1;
}

int32_t DoEvalD2(int32_t* h, const int32_t* k, const int32_t* l, const double* x, double* d2y,
                 const char* entry) {
    NDSpline* s = ValidSpline(h, entry);
    if (!s || RefuseNullArguments(entry, {k, l, x, d2y})) return 0;
    if (*k < 1 || *k > s->n) {
        zelfprintf(stderr, "\n\nCall to %s with invalid first direction : %d\n", entry, *k);
        return 0;
    }
    if (*l < 1 || *l > s->n) {
        zelfprintf(stderr, "\n\nCall to %s with invalid second direction : %d\n", entry, *l);
        return 0;
    }
    // A piecewise-linear surface has a zero second derivative along any single axis, and a
    // one-axis linear spline has no cross terms. Mixed derivatives of a multilinear spline with m
    // > 1 are evaluated.
    if (s->kind == ND_CONSTANT || (s->kind == ND_LINEAR && (*k == *l || s->m == 1))) {
        *d2y = 0.0;
        return 1;
    }
    Evaluate(*s, x, ND_MODE_D2, *k - 1, *l - 1, d2y);
    return 1;
}

int32_t DoEvalAllD(int32_t* h, const double* x, double* dy, const char* entry) {
    NDSpline* s = ValidSpline(h, entry);
    if (!s || RefuseNullArguments(entry, {x, dy})) return 0;
    if (s->kind == ND_CONSTANT) {
        for (int i = 0; i < s->n; ++i) dy[i] = 0.0;
        return 1;
    }
    Evaluate(*s, x, ND_MODE_ALLD1, 0, 0, dy);
    return 1;
}

int32_t DoEvalAllD2(int32_t* h, const double* x, double* d2y, const char* entry) {
    NDSpline* s = ValidSpline(h, entry);
    if (!s || RefuseNullArguments(entry, {x, d2y})) return 0;
    if (s->kind == ND_CONSTANT || (s->kind == ND_LINEAR && s->m == 1)) {
        // The packed triangle has n(n+1)/2 entries; for example, n = 3 gives 6 zeros.
        for (int i = 0; i < s->n * (s->n + 1) / 2; ++i) d2y[i] = 0.0;
        return 1;
    }
    Evaluate(*s, x, ND_MODE_ALLD2, 0, 0, d2y);
    return 1;
}

// Refuses a dimension above the table limit, naming the entry.
bool DimensionTooLarge(const char* entry, int dim) {
    if (dim <= ND_MAX_AXES) return false;
    zelfprintf(stderr, "\n\nCall to %s with dim=%d.", entry, dim);
    zelfprintf(stderr, "\nMaximum dimension is %d.\n", ND_MAX_AXES);
    return true;
}

// The rest of the checks every creation entry starts with: a positive
// dimension, the arrays present (an axis with points needs its values), then
// the axis order with the used axes first and their number m.
bool OpenGrid(const char* entry, int dim, std::initializer_list<const void*> arrays,
              const int32_t* points, double** axes, int32_t* order, int& m) {
    if (dim < 1) {
        zelfprintf(stderr, "\nThe dimension of splines must be strictly positive.\n");
        return false;
    }
    if (RefuseNullArguments(entry, arrays)) return false;
    // Checked after the array list itself, so axes is known to be non-null; a null entry in it
    // reuses the standard null-argument message.
    if (!AllNonNull(dim, axes, points)) {
        RefuseNullArguments(entry, {nullptr});
        return false;
    }
    CreatePivotForSingletons(dim, points, order);
    m = RemoveUselessAxes(dim, points);
    return true;
}

// Last step of the linear and constant creations: the record takes its kind,
// keeps its used axes, and a one-axis grid drops its redundant points.
int32_t FinishPiecewise(int32_t h, int kind, const int32_t* order, int m) {
    // A failed creation has already printed its message, so -1 is only passed on.
    if (h < 0) return -1;
    NDSpline& s = splines[h];
    s.kind = kind;
    if (!ReduceToUsedAxes(s, order, m)) {
        FreeRecord(s);
        zelfprintf(stderr, "\n\nUnable to allocate memory space for spline.\n");
        return -1;
    }
    // Refinement runs after the reduction, so axis 0 is the single used axis.
    if (m == 1) RefineSpline(s);
    return h;
}

// Reads n input addresses from the argument list into x; false when one is
// null (the list is read to its end all the same).
bool GatherInputs(va_list* ap, int n, double* x) {
    // Reading continues past a null so that the argument list ends up positioned at the output
    // addresses that follow.
    bool ok = true;
    for (int i = 0; i < n; ++i) {
        const double* p = va_arg(*ap, double*);
        if (!p) ok = false;
        else x[i] = *p;
    }
    return ok;
}

// Reads n output addresses; false when one is null.
bool GatherOutputs(va_list* ap, int n, double** outs) {
    bool ok = true;
    for (int i = 0; i < n; ++i) {
        outs[i] = va_arg(*ap, double*);
        if (!outs[i]) ok = false;
    }
    return ok;
}

}  // namespace

// Returns null for a handle that does not name a spline in use.
NDSpline* NDSplineAt(int32_t h) {
    return splines.Find(h);
}

extern "C" {

// Position of entry (i, j) with j >= i in an n-by-n upper triangle packed row by row. For example,
// with n = 3, (0,2) gives 2, (1,1) gives 3, (1,2) gives 4 and (2,2) gives 5.
int32_t halfsizeoffset(int32_t i, int32_t j, int32_t n) { return j + i * n - i * (i + 1) / 2; }

// Horner form with the first index fastest. For example, index {1,2} with points {3,4} gives r =
// 2, then 1 + 3*2 = 7.
int32_t getndrank_(const int32_t* index, const int32_t* points, int32_t count) {
    int32_t r = 0;
    for (int32_t a = count - 1; a >= 0; --a) r = index[a] + points[a] * r;
    return r;
}

int32_t zelsplinitnd_(int32_t* method, int32_t* n, int32_t* points, double** axes, double* table,
                      int32_t* ends, double* slopes, int32_t* extModes, int32_t* discFlag) {
    // Only the scalar arguments are checked here; OpenGrid checks the arrays.
    if (RefuseNullArguments("zelsplinitnd", {method, n, discFlag})) return -1;
    const int dim = *n;
    if (DimensionTooLarge("zelsplinitnd", dim)) return -1;
    if (*method < 1 || *method > 4) {
        zelfprintf(stderr,
                   "\n\nCall to zelsplinitnd with invalid coefficient method (%d). This argument "
                   "mustbe in range [1,4]\n",
                   *method);
        return -1;
    }
    int32_t order[ND_MAX_AXES];
    int m = 0;
    if (!OpenGrid("zelsplinitnd", dim, {points, axes, table, ends, extModes}, points, axes, order, m))
        return -1;
    // The cubic limit counts used axes, so dim = 7 with two single-point axes gives m = 5 and is
    // accepted.
    if (m > ND_MAX_CUBIC_AXES) {
        zelfprintf(stderr, "\n\nCall to zelsplinitnd with dim=%d.", dim);
        if (m < dim) zelfprintf(stderr, "(simplified to %d).", m);
        zelfprintf(stderr, "\nMaximum dimension is %d for cubic interpolation.\n", ND_MAX_CUBIC_AXES);
        return -1;
    }
    if (!CheckPoints("Cubic", 2, dim, points, order, m)) return -1;
    // Extrapolation modes are checked only on used axes, addressed by their caller index c.
    for (int i = 0; i < m; ++i) {
        const int c = order[i];
        for (int e = 0; e < 2; ++e)
            if (extModes[2 * c + e] != 1 && extModes[2 * c + e] != 2) {
                zelfprintf(stderr, "\n\nCubic interpolation requires the extrapolation mode");
                zelfprintf(stderr, " indicator be in range 1 to 2.\n\n");
                zelfprintf(stderr, "Please check 'ext_mode' on axis %d.\n\n", c + 1);
                return -1;
            }
    }
    for (int i = 0; i < m; ++i) {
        const int c = order[i];
        for (int e = 0; e < 2; ++e)
            if (ends[2 * c + e] == ND_END_CONST2 && extModes[2 * c + e] == 1) {
                zelfprintf(stderr, "\n\nBoundary condition 'constant y\"' is not compatible with "
                                   "'linear extrapolation' mode.\n\n");
                zelfprintf(stderr, "Please select 'cubic extrapolation' on axis %d.\n\n", c + 1);
                return -1;
            }
    }
    // The end slopes are read only for ends with condition 2.
    if (!slopes)
        for (int i = 0; i < m; ++i)
            if (ends[2 * order[i]] == ND_END_GIVEN || ends[2 * order[i] + 1] == ND_END_GIVEN) {
                RefuseNullArguments("zelsplinitnd", {nullptr});
                return -1;
            }
    const int32_t h = CommonSplinitND(dim, points, axes, table, ends, *discFlag);
    if (h < 0) return -1;
    NDSpline& s = splines[h];
    s.method = *method;
    // The kind is set before ReduceToUsedAxes, since ReorderSplineAxes permutes extModes only for
    // a cubic spline.
    s.kind = ND_CUBIC;
    bool ok = true;
    try {
        s.extModes.assign(extModes, extModes + 2 * dim);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ok = ok && ReduceToUsedAxes(s, order, m);
    if (ok) {
        // The coefficient storage (4^m doubles per grid point) is sized
        // before it is allocated.
        const int64_t size = static_cast<int64_t>(s.table.size()) * s.pow4size();
        if (size > INT32_MAX) {
            ok = false;
        } else {
            try {
                s.coeffs.assign(size, 0.0);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
    }
    // Any failure, including one inside NCubicSpline, frees the record before the single message.
    if (!ok || !NCubicSpline(s, slopes)) {
        FreeRecord(s);
        zelfprintf(stderr, "\n\nUnable to allocate memory for cubic spline.\n");
        return -1;
    }
    return h;
}

int32_t splinitnd_(int32_t* n, int32_t* points, double** axes, double* table, int32_t* ends,
                   double* slopes, int32_t* extModes, int32_t* discFlag) {
    // Same as zelsplinitnd_ with slope method 1.
    int32_t method = 1;
    return zelsplinitnd_(&method, n, points, axes, table, ends, slopes, extModes, discFlag);
}

int32_t lsplinitnd_(int32_t* n, int32_t* points, double** axes, double* table, int32_t* ends,
                    int32_t* discFlag) {
    if (RefuseNullArguments("lsplinitnd", {n, discFlag})) return -1;
    const int dim = *n;
    if (DimensionTooLarge("lsplinitnd", dim)) return -1;
    int32_t order[ND_MAX_AXES];
    int m = 0;
    if (!OpenGrid("lsplinitnd", dim, {points, axes, table, ends}, points, axes, order, m)) return -1;
    if (!CheckPoints("Linear", 2, dim, points, order, m)) return -1;
    // FinishPiecewise passes a -1 handle straight through.
    return FinishPiecewise(CommonSplinitND(dim, points, axes, table, ends, *discFlag), ND_LINEAR,
                           order, m);
}

int32_t csplinitnd_(int32_t* n, int32_t* points, double** axes, double* table, int32_t* ends,
                    int32_t* discFlag) {
    if (RefuseNullArguments("csplinitnd", {n, discFlag})) return -1;
    const int dim = *n;
    if (DimensionTooLarge("csplinitnd", dim)) return -1;
    int32_t order[ND_MAX_AXES];
    int m = 0;
    if (!OpenGrid("csplinitnd", dim, {points, axes, table, ends}, points, axes, order, m)) return -1;
    if (!CheckPoints("Constant", 1, dim, points, order, m)) return -1;
    int32_t stored[2 * ND_MAX_AXES];
    for (int i = 0; i < 2 * dim; ++i) {
        // Caller codes 1 and 2 are stored as 2 (hold) and 3 (cyclic).
        if (ends[i] != 1 && ends[i] != 2) {
            zelfprintf(stderr, "\n\nConstant interpolation requires the boundary condition");
            zelfprintf(stderr, " indicator be in range 1 to 2.\n\n");
            zelfprintf(stderr, "Please check the boundary conditions of axis %d.\n\n", i / 2 + 1);
            return -1;
        }
        stored[i] = ends[i] + 1;
    }
    return FinishPiecewise(CommonSplinitND(dim, points, axes, table, stored, *discFlag),
                           ND_CONSTANT, order, m);
}

// ---- evaluation entries ----

int32_t spleval_(int32_t* h, double* x, double* y) { return DoEval(h, x, y, "spleval"); }

int32_t splevald_(int32_t* h, int32_t* k, double* x, double* dy) {
    return DoEvalD(h, k, x, dy, "splevald");
}

int32_t splevald2_(int32_t* h, int32_t* k, int32_t* l, double* x, double* d2y) {
    return DoEvalD2(h, k, l, x, d2y, "splevald2");
}

int32_t splevalalld_(int32_t* h, double* x, double* dy) { return DoEvalAllD(h, x, dy, "splevalalld"); }

int32_t splevalalld2_(int32_t* h, double* x, double* d2y) {
    return DoEvalAllD2(h, x, d2y, "splevalalld2");
}

int32_t splevali_(int32_t* h, double* x, double* y) {
    NDSpline* s = ValidSpline(h, "splevali");
    if (!s || RefuseNullArguments("splevali", {x, y})) return 0;
    // The cumulative integral is offered only for a single used axis of a linear or constant
    // spline.
    if (s->m > 1) {
        zelfprintf(stderr, "\n\nCall to splevali with spline of dimension greater than 1.\n");
        return 0;
    }
    if (s->kind == ND_CUBIC) {
        zelfprintf(stderr, "\n\nCall to splevali for cubic spline.\n");
        return 0;
    }
    LinearSplineEval(*s, x, ND_MODE_INTEGRAL, 0, 0, y);
    return 1;
}

// Variable-argument forms: the inputs are gathered into an array, the
// outputs written through their own addresses.
int32_t splevalv_(int32_t* h, ...) {
    NDSpline* s = ValidSpline(h, "splevalv");
    if (!s) return 0;
    double x[ND_MAX_AXES];
    va_list ap;
    va_start(ap, h);
    // Inputs are read before the output address, in argument order, for all s->n given axes.
    bool ok = GatherInputs(&ap, s->n, x);
    double* y = va_arg(ap, double*);
    va_end(ap);
    // A null input is reported through the same null-argument refusal as a null output, so only
    // one message is printed.
    if (!ok) y = nullptr;
    if (RefuseNullArguments("splevalv", {y})) return 0;
    Evaluate(*s, x, ND_MODE_VALUE, 0, 0, y);
    return 1;
}

int32_t splevalvd_(int32_t* h, int32_t* k, ...) {
    NDSpline* s = ValidSpline(h, "splevalvd");
    if (!s) return 0;
    double x[ND_MAX_AXES];
    va_list ap;
    va_start(ap, k);
    bool ok = GatherInputs(&ap, s->n, x);
    double* dy = va_arg(ap, double*);
    va_end(ap);
    if (!ok) {
        RefuseNullArguments("splevalvd", {nullptr});
        return 0;
    }
    // DoEvalD repeats the handle check and also checks k and dy.
    return DoEvalD(h, k, x, dy, "splevalvd");
}

int32_t splevalvd2_(int32_t* h, int32_t* k, int32_t* l, ...) {
    NDSpline* s = ValidSpline(h, "splevalvd2");
    if (!s) return 0;
    double x[ND_MAX_AXES];
    va_list ap;
    va_start(ap, l);
    bool ok = GatherInputs(&ap, s->n, x);
    double* d2y = va_arg(ap, double*);
    va_end(ap);
    if (!ok) {
        RefuseNullArguments("splevalvd2", {nullptr});
        return 0;
    }
    return DoEvalD2(h, k, l, x, d2y, "splevalvd2");
}

int32_t splevalvalld_(int32_t* h, ...) {
    NDSpline* s = ValidSpline(h, "splevalvalld");
    if (!s) return 0;
    double x[ND_MAX_AXES], g[ND_MAX_AXES];
    double* outs[ND_MAX_AXES];
    va_list ap;
    va_start(ap, h);
    bool ok = GatherInputs(&ap, s->n, x);
    // Both lists are read even when an input was null, keeping the argument list in step.
    ok = GatherOutputs(&ap, s->n, outs) && ok;
    va_end(ap);
    if (!ok) {
        RefuseNullArguments("splevalvalld", {nullptr});
        return 0;
    }
    if (!DoEvalAllD(h, x, g, "splevalvalld")) return 0;
    for (int i = 0; i < s->n; ++i) *outs[i] = g[i];
    return 1;
}

int32_t splevalvalld2_(int32_t* h, ...) {
    NDSpline* s = ValidSpline(h, "splevalvalld2");
    if (!s) return 0;
    // Upper bound of the packed triangle; for ND_MAX_AXES = 8 it is 36.
    constexpr int kMaxPacked = ND_MAX_AXES * (ND_MAX_AXES + 1) / 2;
    double x[ND_MAX_AXES], g[kMaxPacked];
    double* outs[kMaxPacked];
    const int total = s->n * (s->n + 1) / 2;
    va_list ap;
    va_start(ap, h);
    bool ok = GatherInputs(&ap, s->n, x);
    ok = GatherOutputs(&ap, total, outs) && ok;
    va_end(ap);
    if (!ok) {
        RefuseNullArguments("splevalvalld2", {nullptr});
        return 0;
    }
    if (!DoEvalAllD2(h, x, g, "splevalvalld2")) return 0;
    for (int i = 0; i < total; ++i) *outs[i] = g[i];
    return 1;
}

// ---- utilities ----

int32_t splfree_(int32_t* h) {
    // Returns 0 only for a handle never created; freeing an already freed spline returns 1.
    return splines.Free(h ? *h : -1, "splfree", kFreeMessages) == HandleTable<NDSpline>::Freeing::NotCreated ? 0 : 1;
}

int32_t splextrapol_(int32_t* h, double* x) {
    NDSpline* s = ValidSpline(h, "splextrapol");
    if (!s || RefuseNullArguments("splextrapol", {x})) return 0;
    // While the discontinuity flag is set, the recorded sides are frozen and only a crossing is
    // reported; otherwise the sides are updated.
    const bool locked = getofg_() != 0;
    int32_t left = 0;
    bool crossed = false;
    for (int a = 0; a < s->m; ++a) {
        // Internal axis a reads caller input order[a].
        const double xi = x[s->order[a]];
        const double first = s->axes[a].front(), last = s->axes[a].back();
        const int32_t old = s->sides[a];
        if (locked) {
            // A crossing is any input no longer on its recorded side, including returning exactly
            // to a boundary; for example, old = 1 and xi == last counts.
            if ((old == 1 && xi <= last) || (old == -1 && xi >= first) ||
                (old == 0 && (xi > last || xi < first)))
                crossed = true;
        } else {
            s->sides[a] = xi > last ? 1 : (xi < first ? -1 : 0);
        }
        // Only when unlocked can a side change, so a locked call always returns 0. For example,
        // with an axis [0,10], x = 12 sets side 1 and returns 1, and a following x = 13 returns 0.
        if (s->sides[a] != 0 && s->sides[a] != old) left = 1;
    }
    if (crossed) {
        int32_t one = 1;
        disloc_(&one);
    }
    return left;
}

int32_t splxtime_(int32_t* h, int32_t* axis, int32_t* flag) {
    NDSpline* s = ValidSpline(h, "splxtime");
    if (!s || RefuseNullArguments("splxtime", {axis, flag})) return 0;
    // axis is a 0-based internal index among the used axes.
    if (*axis < 0 || *axis >= s->m) {
        zelfprintf(stderr, "\n\nCall to splxtime with invalid axis index %d\n", *axis);
        return 0;
    }
    // A nonzero flag on a cyclic axis is ignored, yet still reported as success.
    if (*flag != 0 && s->cyclic(*axis)) return 1;
    s->timeAxis[*axis] = *flag;
    return 1;
}

int32_t splsetpt_(int32_t* h, int32_t* index, double* value) {
    NDSpline* s = ValidSpline(h, "splsetpt");
    if (!s || RefuseNullArguments("splsetpt", {index, value})) return 0;
    if (s->kind == ND_CUBIC) {
        zelfprintf(stderr, "\n\nCall to splsetpt for cubic spline.\n");
        return 0;
    }
    // index holds m entries in internal order. The trailing single-point axes add nothing to the
    // rank, so getndrank_ over m axes gives the full table position.
    for (int a = 0; a < s->m; ++a)
        if (index[a] < 0 || index[a] >= s->points[a]) {
            zelfprintf(stderr, "\n\nCall to splsetpt with invalid grid index %d on axis %d\n", index[a],
                       a + 1);
            return 0;
        }
    s->table[getndrank_(index, s->points.data(), s->m)] = *value;
    // The cumulative integrals depend on the table: rebuilt on the next request.
    s->integrals.clear();
    // Shrinking releases the memory as well as the contents.
    s->integrals.shrink_to_fit();
    return 1;
}

int32_t splreorder_(int32_t* h, int32_t* order) {
    if (!HandleInRange(h, "splreorder")) return 0;
    NDSpline& s = splines[*h];
    // Checked separately from the range test so that a freed spline gets its own message.
    if (splines.IsFreed(*h)) {
        zelfprintf(stderr, "\n\nThe spline %d seems to be freed.\n", *h);
        return 0;
    }
    if (RefuseNullArguments("splreorder", {order})) return 0;
    std::vector<int32_t> perm(s.n);
    std::vector<char> seen(s.n, 0);
    for (int i = 0; i < s.n; ++i) perm[i] = i;
    // order names the m used internal axes, each once, as a permutation of 0 to m-1; single-point
    // axes keep their positions.
    for (int i = 0; i < s.m; ++i) {
        if (order[i] < 0 || order[i] >= s.m || seen[order[i]]) {
            zelfprintf(stderr, "\n\nCall to splreorder with invalid axis order.\n");
            return 0;
        }
        seen[order[i]] = 1;
        perm[i] = order[i];
    }
    if (!ReorderSplineAxes(s, perm.data())) {
        zelfprintf(stderr, "\n\nUnable to allocate memory space for spline.\n");
        return 0;
    }
    return 1;
}

void FreeAllNDSplines(void) {
    // Clears the whole handle table shared by the process.
    splines.Clear();
}

}  // extern "C"

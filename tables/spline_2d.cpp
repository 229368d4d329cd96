/*
 * Builds and evaluates 2-D linear splines held by handle in lsplines. lsplini2_ checks the
 * caller's grid, stores both axes ascending with the values as rows[i][j], and returns a handle.
 * Each query goes first through Intervals, which finds the cell of (u, w), folds cyclic inputs and
 * applies locking, and then through ValueAt, which interpolates bilinearly inside the grid and
 * extrapolates per side outside it. Values lock on heldV1 and heldV2, while both derivatives share
 * heldD1 and heldD2. setlspl2point_ edits stored values in place, and ComputeSlopes2d fills a
 * slope table from the current values.
 */
#include "tables/spline_2d.h"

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

// A grid of N by K values on ascending axes X and Y, with one indicator per side and the spans of
// both inputs for cyclic folding. The held pairs start at -2, which fails Intervals' range test,
// so the first locked call records the cell it finds.
struct LinearSpline2d {
    int32_t N = 0, K = 0;
    std::vector<double> X, Y;
    std::vector<std::vector<double>> rows;     // rows[i][j]: value at (X_i, Y_j)
    std::vector<std::vector<double>> slopes1;  // N-1 rows of K once built
    std::vector<std::vector<double>> slopes2;  // N rows of K-1 once built
    double period1 = 0.0, period2 = 0.0;
    int32_t left1 = 0, right1 = 0, left2 = 0, right2 = 0;
    int32_t heldV1 = -2, heldV2 = -2;
    int32_t heldD1 = -2, heldD2 = -2;
};

// Entries are never freed one by one.
HandleTable<LinearSpline2d> lsplines(HandleReuse::AppendOnly);

constexpr HandleMessages kUseMessages = {"\n\nCall to %s with invalid index %d\n", nullptr,
                                         "Terminating program.\n\n", true};

// Every entry point resolves its handle here, and a bad handle is reported with the routine name
// and index through kUseMessages.
LinearSpline2d& Checked(int32_t h, const char* routine) { return lsplines.LiveOrStop(h, routine, kUseMessages); }

// Linear interpolation between a (at p) and b (at q), evaluated at t.
double Lin(double a, double b, double p, double q, double t) { return ((q - t) * a + (t - p) * b) / (q - p); }

// Bilinear form of cell (p, q) at (ue, we).
double B(const LinearSpline2d& s, int32_t p, int32_t q, double ue, double we) {
    // Interpolates along Y on rows p and p + 1, then along X between the two results. With Lin, 2
    // at Y_q = 0 and 4 at Y_q+1 = 1 give 2.5 at we = 0.25.
    const double Ap = Lin(s.rows[p][q], s.rows[p][q + 1], s.Y[q], s.Y[q + 1], we);
    const double Ap1 = Lin(s.rows[p + 1][q], s.rows[p + 1][q + 1], s.Y[q], s.Y[q + 1], we);
    return Lin(Ap, Ap1, s.X[p], s.X[p + 1], ue);
}

// i and j follow the search convention: -1 below the axis, n - 1 at or above its last point. ue
// and we are the inputs after any cyclic folding.
struct Cell {
    int32_t i, j;
    double ue, we;
};

// Intervals of both inputs (step shared by the three evaluations), with the
// held pair h1, h2 kept while locked.
Cell Intervals(LinearSpline2d& s, double u, double w, int32_t lock, int32_t& h1, int32_t& h2) {
    double ue = u, we = w;
    // Only a left indicator of 3 makes an input cyclic; the folded value is used both for the
    // search and for evaluation.
    if (s.left1 == 3) ue = cyclicx_(&u, s.X.data(), &s.N);
    if (s.left2 == 3) we = cyclicx_(&w, s.Y.data(), &s.K);
    const int32_t i = getint_(&ue, s.X.data(), &s.N);
    const int32_t j = getint_(&we, s.Y.data(), &s.K);
    // Without lock == 1 the held pair is neither read nor written, which lets Unlocked pass
    // throwaway variables.
    if (lock != 1) return {i, j, ue, we};
    if (getofg_() == 0 || h1 < -1 || h1 > s.N - 1 || h2 < -1 || h2 > s.K - 1) {
        // Chosen afresh, or a held pair that holds no valid intervals.
        h1 = i;
        h2 = j;
        return {i, j, ue, we};
    }
    int32_t one = 1;
    // When the fresh interval differs from the held one, disloc_ is called once per differing
    // axis, but the held interval is still returned, so the held cell's formula is evaluated past
    // its bounds. A cyclic input then has its argument recomputed against the held interval and
    // the period.
    if (i != h1) {
        disloc_(&one);
        if (s.left1 == 3) ue = CyclicLockedArgument(ue, s.X.data(), s.N, s.period1, h1, i);
    }
    if (j != h2) {
        disloc_(&one);
        if (s.left2 == 3) we = CyclicLockedArgument(we, s.Y.data(), s.K, s.period2, h2, j);
    }
    return {h1, h2, ue, we};
}

double ValueAt(const LinearSpline2d& s, const Cell& c) {
    const int32_t N = s.N, K = s.K;
    const int32_t i = c.i, j = c.j;
    const double ue = c.ue, we = c.we;
    // Only cells 0 to n - 2 have an upper neighbour, so only they can feed B directly.
    const bool iIn = i >= 0 && i <= N - 2;
    const bool jIn = j >= 0 && j <= K - 2;
    if (iIn && jIn) return B(s, i, j, ue, we);
    // Only u lies inside. Indicator 1 continues the end cell's bilinear form; any other value
    // interpolates along X on the edge column. For example, with K = 3 and w above Y_2, right2 = 1
    // uses cell q = 1, and otherwise column 2 of rows i and i + 1.
    if (iIn) {
        const bool below = j == -1;
        const int32_t ind = below ? s.left2 : s.right2;
        if (ind == 1) return B(s, i, below ? 0 : K - 2, ue, we);
        const int32_t f = below ? 0 : K - 1;
        return Lin(s.rows[i][f], s.rows[i + 1][f], s.X[i], s.X[i + 1], ue);
    }
    // The mirror case: only w lies inside, and the X-side indicator picks between the end cell and
    // the edge row.
    if (jIn) {
        const bool below = i == -1;
        const int32_t ind = below ? s.left1 : s.right1;
        if (ind == 1) return B(s, below ? 0 : N - 2, j, ue, we);
        const int32_t e = below ? 0 : N - 1;
        return Lin(s.rows[e][j], s.rows[e][j + 1], s.Y[j], s.Y[j + 1], we);
    }
    // Corner: both inputs outside their grids.  A side indicator other than 1
    // holds the edge value (a right-hand 3 on a non-cyclic input acts as 2).
    const bool iBelow = i == -1, jBelow = j == -1;
    const bool a1 = (iBelow ? s.left1 : s.right1) == 1;
    const bool b1 = (jBelow ? s.left2 : s.right2) == 1;
    // p and q are the end cells used for extrapolation, and e and f the edge row and column used
    // for holding. With N = 3, u below X_0 gives p = e = 0, and u above X_2 gives p = 1 and e = 2.
    const int32_t p = iBelow ? 0 : N - 2, e = iBelow ? 0 : N - 1;
    const int32_t q = jBelow ? 0 : K - 2, f = jBelow ? 0 : K - 1;
    if (a1 && b1) return B(s, p, q, ue, we);
    if (a1) return Lin(s.rows[p][f], s.rows[p + 1][f], s.X[p], s.X[p + 1], ue);
    if (b1) return Lin(s.rows[e][q], s.rows[e][q + 1], s.Y[q], s.Y[q + 1], we);
    return s.rows[e][f];
}

// Value at (u, w) without locking.
double Unlocked(LinearSpline2d& s, double u, double w) {
    // These are never read or written, because lock is 0.
    int32_t d1 = -2, d2 = -2;
    return ValueAt(s, Intervals(s, u, w, 0, d1, d2));
}

// The interval whose slope gives the derivative along an axis of n points
// at cell index i (-1 and n - 1 lie outside), or -1 where the extrapolation
// on that side is constant (mode 2) and the derivative is 0.
int32_t SlopeInterval(int32_t i, int32_t n, int32_t leftMode, int32_t rightMode) {
    // With n = 4, i = 3 maps to interval 2 unless the right mode is 2, and i = -1 maps to interval
    // 0 unless the left mode is 2.
    if (i == n - 1) return rightMode == 2 ? -1 : n - 2;
    if (i == -1) return leftMode == 2 ? -1 : 0;
    return i;
}

}  // namespace

extern "C" {

int32_t lsplini2_(const int32_t* pN, const int32_t* pK, const double* x1, const double* x2, const double* z,
                  const int32_t* left1, const int32_t* right1, const int32_t* left2, const int32_t* right2) {
    // The sizes are read and checked before the array pointers.
    if (RefuseNullArguments("lsplini2", {pN, pK})) return -1;
    const int32_t N = *pN, K = *pK;
    if (N < 2 || K < 2) {
        zelfprintf(stderr, "\n\nFor 2D linear splines there must be");
        zelfprintf(stderr, " at least 2 data points in each direction.\n\n");
        return -1;
    }
    if (RefuseNullArguments("lsplini2", {x1, x2, z, left1, right1, left2, right2})) return -1;
    int32_t inc1 = 0, inc2 = 0, k = 0;
    // CheckMonotonicity also reports the direction in inc1 and the first bad pair in k, which is
    // printed 1-based.
    if (!CheckMonotonicity(x1, N, &inc1, &k)) {
        zelfprintf(stderr, "\n\nFor 2D linear splines the x-values");
        zelfprintf(stderr, " must be strictly monotonic (see items %d and %d which values are %g and %g).\n\n",
                   k + 1, k + 2, x1[k], x1[k + 1]);
        return -1;
    }
    if (!CheckMonotonicity(x2, K, &inc2, &k)) {
        zelfprintf(stderr, "\n\nFor 2D linear splines the y-values");
        zelfprintf(stderr, " must be strictly monotonic (see items %d and %d which values are %g and %g).\n\n",
                   k + 1, k + 2, x2[k], x2[k + 1]);
        return -1;
    }
    auto bad = [](int32_t v) { return v < 1 || v > 3; };
    if (bad(*left1) || bad(*left2)) {
        zelfprintf(stderr, "\n\nFor 2D linear splines the left-hand data");
        zelfprintf(stderr, " out of range indicator must be 1 or 3.\n\n");
        return -1;
    }
    if (bad(*right1) || bad(*right2)) {
        zelfprintf(stderr, "\n\nFor 2D linear splines the right-hand data");
        zelfprintf(stderr, " out of range indicator must be 1 or 3.\n\n");
        return -1;
    }
    const size_t n = static_cast<size_t>(N);
    // For a cyclic input 1, each column j of z must hold equal values at its first and last x1
    // entries, z[j*N] and z[j*N + N - 1]. Input 2 compares row 0 of z with row K - 1 in the same
    // way.
    if (*left1 == 3) {
        for (int32_t j = 0; j < K; ++j) {
            if (z[j * n + (N - 1)] != z[j * n]) {
                zelfprintf(stderr, "\n\nFor cyclic 2D linear splines, the first and");
                zelfprintf(stderr, " the last x1 values must be the same\n");
                zelfprintf(stderr, "Check the %d column of z values\n", j + 1);
                return -1;
            }
        }
    }
    if (*left2 == 3) {
        for (int32_t i = 0; i < N; ++i) {
            if (z[(K - 1) * n + i] != z[i]) {
                zelfprintf(stderr, "\n\nFor cyclic 2D linear splines, the first and");
                zelfprintf(stderr, " the last x2 values must be the same\n");
                zelfprintf(stderr, "Check the %d row of z values\n", i + 1);
                return -1;
            }
        }
    }

    // The table reservation and the vector sizing share one try block, so a bad_alloc from any of
    // them goes to MemoryError.
    LinearSpline2d s;
    try {
        lsplines.ReserveOne();
        s.X.resize(N);
        s.Y.resize(K);
        s.rows.assign(N, std::vector<double>(K));
    } catch (const std::bad_alloc&) {
        MemoryError("CreateLinearSplineSpace2d");
    }
    s.N = N;
    s.K = K;
    // Decreasing inputs are reversed so that X and Y ascend, and the value indices follow the same
    // reversal. With N = 3 and a decreasing x1, rows[0][j] takes z[j*3 + 2].
    for (int32_t i = 0; i < N; ++i) s.X[i] = x1[inc1 ? i : N - 1 - i];
    for (int32_t j = 0; j < K; ++j) s.Y[j] = x2[inc2 ? j : K - 1 - j];
    for (int32_t i = 0; i < N; ++i) {
        const int32_t si = inc1 ? i : N - 1 - i;
        for (int32_t j = 0; j < K; ++j) {
            const int32_t sj = inc2 ? j : K - 1 - j;
            s.rows[i][j] = z[sj * n + si];
        }
    }
    s.left1 = *left1;
    s.right1 = *right1;
    s.left2 = *left2;
    s.right2 = *right2;
    // The spans come from the caller's first and last points, so the input order does not change
    // them.
    s.period1 = std::fabs(x1[0] - x1[N - 1]);
    s.period2 = std::fabs(x2[0] - x2[K - 1]);
    return lsplines.Add(std::move(s));
}

double getlspl2_(const int32_t* h, const double* u, const double* w, const int32_t* lock) {
    LinearSpline2d& s = Checked(*h, "getlspl2_");
    // Value calls lock on their own pair, apart from the derivatives' pair, so one held cell does
    // not replace the other.
    return ValueAt(s, Intervals(s, *u, *w, *lock, s.heldV1, s.heldV2));
}

double getlspdx_(const int32_t* h, const double* u, const double* w, const int32_t* lock) {
    LinearSpline2d& s = Checked(*h, "getlspdx_");
    const Cell c = Intervals(s, *u, *w, *lock, s.heldD1, s.heldD2);
    const int32_t p = SlopeInterval(c.i, s.N, s.left1, s.right1);
    if (p < 0) return 0.0;
    // The derivative is the difference of unlocked values at the two X nodes of interval p, taken
    // at the folded w. For example, values 1 and 4 at X = 0 and 2 give 1.5.
    return (Unlocked(s, s.X[p + 1], c.we) - Unlocked(s, s.X[p], c.we)) / (s.X[p + 1] - s.X[p]);
}

double getlspdy_(const int32_t* h, const double* u, const double* w, const int32_t* lock) {
    LinearSpline2d& s = Checked(*h, "getlsp2d_");
    const Cell c = Intervals(s, *u, *w, *lock, s.heldD1, s.heldD2);
    const int32_t q = SlopeInterval(c.j, s.K, s.left2, s.right2);
    if (q < 0) return 0.0;
    // The same along Y, at the folded u, between the nodes of interval q.
    return (Unlocked(s, c.ue, s.Y[q + 1]) - Unlocked(s, c.ue, s.Y[q])) / (s.Y[q + 1] - s.Y[q]);
}

void setlspl2point_(const int32_t* h, int32_t i, int32_t j, double value) {
    LinearSpline2d& s = Checked(*h, "setlspl2point_");
    // i and j index the stored ascending grid, so for a decreasing input they count from the
    // caller's last point.
    if (i < 0 || i >= s.N || j < 0 || j >= s.K) {
        zelfprintf(stderr, "\n\nCall to setlspl2point_ with invalid point (%d, %d)\n", i, j);
        zelfprintf(stderr, "Terminating program.\n\n");
        ZelExit(1);
    }
    // Slope tables already built are not recomputed here; ComputeSlopes2d rebuilds them from the
    // current values.
    s.rows[i][j] = value;
}

void ComputeSlopes2d(const int32_t* h, int32_t direction) {
    LinearSpline2d& s = Checked(*h, "ComputeSlopes2d");
    if (direction != 1 && direction != 2) {
        zelfprintf(stderr, "\n\nFor 2D linear splines the derivation");
        zelfprintf(stderr, " direction must be 1 or 2.\n\n");
        ZelExit(1);
    }
    const int32_t N = s.N, K = s.K;
    // The table is filled in t and moved into place only once complete.
    std::vector<std::vector<double>> t;
    try {
        if (direction == 1)
            t.assign(N - 1, std::vector<double>(K));
        else
            t.assign(N, std::vector<double>(K - 1));
    } catch (const std::bad_alloc&) {
        MemoryError("ComputeSlopes2d");
    }
    if (direction == 1) {
        // These are forward differences along X. For example, rows 1 and 4 at X = 0 and 2 give 1.5
        // in each column j.
        for (int32_t i = 0; i + 1 < N; ++i)
            for (int32_t j = 0; j < K; ++j) t[i][j] = (s.rows[i + 1][j] - s.rows[i][j]) / (s.X[i + 1] - s.X[i]);
        s.slopes1 = std::move(t);
    } else {
        for (int32_t i = 0; i < N; ++i)
            for (int32_t j = 0; j + 1 < K; ++j) t[i][j] = (s.rows[i][j + 1] - s.rows[i][j]) / (s.Y[j + 1] - s.Y[j]);
        s.slopes2 = std::move(t);
    }
}

void FreeLinearSplineSpace2d(void) {
    // Empties the whole table of 2-D linear splines in one call.
    lsplines.Clear();
}

}  // extern "C"

/*
 * Gathers the corner values of an m-axis grid cell from a strided table, and tests whether an
 * input still lies in a stored interval. fill_array_ sums intervals times strides into the lower
 * corner's offset, and GatherCorners fills corners recursively: the lower half without a step on
 * the top axis, the upper half with one. checkint2_ clamps the stored interval, tests it, and
 * otherwise searches with getintbin_.
 */
#include "tables/spline_cell.h"

#include "tables/spline_search.h"

namespace {

// Corners of the sub-cell spanned by axes 0..level from table position base,
// written at out (2^(level+1) values).
void GatherCorners(const double* table, const int32_t* strides, int level, long long base, double* out) {
    if (level == 0) {
        out[0] = table[base];
        out[1] = table[base + strides[0]];
        return;
    }
    // For m = 2 the order is base, base + strides[0], base + strides[1], base + strides[0] +
    // strides[1].
    const long long half = 1LL << level;
    GatherCorners(table, strides, level - 1, base, out);
    GatherCorners(table, strides, level - 1, base + strides[level], out + half);
}

}  // namespace

extern "C" {

void fill_array_(const double* table, const int32_t* strides, const int32_t* intervals, const int32_t* m,
                 double* corners) {
    const int32_t axes = *m;
    long long base = 0;
    for (int32_t a = 0; a < axes; ++a) base += static_cast<long long>(intervals[a]) * strides[a];
    if (axes <= 0) {
        corners[0] = table[0];
        return;
    }
    GatherCorners(table, strides, axes - 1, base, corners);
}

int32_t checkint2_(const double* x, const double* xs, const int32_t* n, int32_t* interval) {
    const int32_t cnt = *n;
    const double v = *x;
    int32_t r = *interval;
    const int32_t top = cnt > 0 ? cnt - 1 : -1;
    if (r < -1) r = -1;
    if (r > top) r = top;
    *interval = r;
    bool holds;
    if (cnt <= 0)
        holds = r == -1;
    else if (r == -1)
        holds = v < xs[0];
    else if (r == cnt - 1)
        holds = v >= xs[cnt - 1];
    else
        holds = xs[r] <= v && v < xs[r + 1];
    if (holds) return 0;
    *interval = getintbin_(x, xs, n);
    return 1;
}

}  // extern "C"

// Two small cell routines of the spline family that take the caller's arrays
// directly: the gathering of a grid cell's corner values and an interval
// check that keeps its interval while the input stays inside it.
#pragma once

#include <cstdint>

extern "C" {
// The 2^m corner values of the cell whose lower corner has the intervals
// given (one per axis), first axis fastest: corner q takes index
// intervals[a] + bit a of q on axis a.  table is addressed with strides[a]
// per axis; corners receives 2^m values (one, the table value at the
// intervals, when m is 0).  Gathered recursively, in pairs along the first
// axis.
void fill_array_(const double* table, const int32_t* strides, const int32_t* intervals, const int32_t* m,
                 double* corners);

// Interval of x on the ascending axis xs of n values, kept in *interval
// (convention of spline_search.h: -1 below xs_0, n-1 at or above xs_{n-1}).
// A stored interval below -1 or above n-1 is first corrected to -1 or n-1.
// When x lies in the (corrected) stored interval it stays and 0 is returned;
// otherwise the interval is found afresh by bisection and 1 is returned.
int32_t checkint2_(const double* x, const double* xs, const int32_t* n, int32_t* interval);
}

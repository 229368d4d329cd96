// The rows of a run with event output, as a results file receives them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "harness.h"

namespace zelsolve {

// Rows from `from` on never go back in time and none repeats the one before
// it (time, states and the derivatives the hook's evaluation of the model
// left).  Where the model's derivatives change from one row to the next, an
// event switched it: the two rows are the one before the switch and the one
// after it, both at the event (within rounding of its time).  Returns the
// index of the row after each switch.
inline std::vector<size_t> RowsAfterSwitches(const std::vector<OutputPoint>& rows, size_t from = 0) {
    std::vector<size_t> after;
    for (size_t j = from + 1; j < rows.size(); ++j) {
        const OutputPoint &a = rows[j - 1], &b = rows[j];
        EXPECT_GE(b.t, a.t) << "row " << j << " goes back in time";
        if (b.yp == a.yp) {
            if (b.t == a.t && b.y == a.y) ADD_FAILURE() << "row " << j << " at " << b.t << " repeats the one before it";
            continue;
        }
        after.push_back(j);
        EXPECT_LE(b.t - a.t, 1e-12 * std::max(1.0, std::fabs(b.t)))
            << "rows " << j - 1 << " and " << j << " switched between " << a.t << " and " << b.t;
    }
    return after;
}

}  // namespace zelsolve

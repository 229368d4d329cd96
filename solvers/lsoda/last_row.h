// The rows an integration driver writes through the system's output hook:
// a row at the same time with the same states as the last one written is not
// written again (a print time that is also an event or a call's end, the
// restart of a call where the last one ended with its row, a restart that
// changed no state).  The explicit driver (and LSODA's output points inside
// its steps) and the implicit drivers keep one such record per run; a row
// after an event's switch is kept beside the one before it (the explicit
// driver forgets the last row at a call's restart that switches the model).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "runtime/zelsystem.h"

class LastRow {
public:
    // No row yet; rows hold n states.
    void Reset(int n) {
        t_ = NAN;
        y_.assign(size_t(n > 0 ? n : 0), NAN);
    }
    int Size() const { return int(y_.size()); }
    // The row at t with states y is the last one written.
    bool Repeats(double t, const double* y) const {
        return !y_.empty() && t == t_ && std::equal(y_.begin(), y_.end(), y);
    }
    // The next row is written whatever it holds (the model changed since the
    // last one).
    void Forget() { t_ = NAN; }
    void Keep(double t, const double* y) {
        t_ = t;
        std::copy(y, y + y_.size(), y_.begin());
    }

private:
    double t_ = NAN;
    std::vector<double> y_;   // empty: rows are not compared
};

// A row at t through the output hook (with the caller's flag cell), unless it
// repeats the last one written; without a record every row is written.
// Returns false for a row left out.
inline bool WriteRow(ZELSystem* sys, LastRow* rows, double t, double* y, double* yp, int* flag) {
    if (rows && rows->Repeats(t, y)) return false;
    if (sys->outputHook) sys->outputHook(sys, t, y, yp, flag);
    if (rows) rows->Keep(t, y);
    return true;
}

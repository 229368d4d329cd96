// What the explicit and the implicit linearisations share inside linalg: the
// step of a central difference, the column pass with its retries and
// Richardson extrapolation, storing a result column, the work storage of one
// column routine and the locale-independent number format of the files.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

#include "linalg/la_linearize.h"
#include "linalg/sparsematrix.h"
#include "runtime/runflags.h"

namespace lacol {

constexpr double kNotComputed = -1e30;   // marks a control not yet computed in an evaluation
constexpr int kEstimates = 5;
inline const char* const kNoStorage = "\n\nCan't malloc storage for linear analysis array\n\n";

// The step of a central difference around x.
inline double StepFor(double x) { return std::fabs(x) * 1e-7 + 1e-8; }

// One column: up to three first attempts at h, 1000 h and 1e6 h while the
// estimate stays exactly zero, then four more estimates at 4, 16, 64 and
// 256 times the accepted step, extrapolated into `result`.
template <class Pair>
void ColumnPass(double x, int r, double** est, double* result, Pair&& pair) {
    double h = StepFor(x);
    int tries = 0;
    for (;;) {
        pair(h, est[0]);
        if (!AllZeros(r, est[0])) break;
        h *= 1000.0;
        if (++tries == 3) {
            std::fill(result, result + r, 0.0);
            return;
        }
    }
    for (int j = 1; j < kEstimates; ++j) {
        h *= 4.0;
        pair(h, est[j]);
    }
    ImproveAccuracy(est, r, kEstimates, 16.0, result);
}

inline void StoreColumn(SparseMatrix* m, const double* col, int k) {
    if (m->isSparse) IncludeExpandedColumnToSparseMatrix(m, col, k);
    else std::copy(col, col + m->nRows, m->dense + size_t(k) * size_t(m->nRows));
}

// Work storage of one column routine, released on every way out.
struct Storage {
    double* plus = nullptr;
    double* minus = nullptr;
    double* est[kEstimates] = {};
    double* result = nullptr;
    bool ok = false;
    Storage(bool wantMinus, int r, int n) {
        ok = CreateLAStorage(&plus, wantMinus ? &minus : nullptr, est, &result, 1, r, n) == 1;
    }
    ~Storage() {
        if (ok) FreeLAStorage(plus, minus, est, result);
    }
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
};

// Marks the evaluations of one column as perturbation calls and clears the
// mark and the perturbed control's number (`index`) on every way out.
struct ColumnGuard {
    explicit ColumnGuard(int& index) : index_(index) { SetPerturbationCall(); }
    ~ColumnGuard() {
        ClearPerturbationCall();
        index_ = -1;
    }
    ColumnGuard(const ColumnGuard&) = delete;
    ColumnGuard& operator=(const ColumnGuard&) = delete;

private:
    int& index_;
};

// Sets the linear-analysis flag of the run for a scope.
struct LinearizationFlag {
    LinearizationFlag() { setislinearization_(1); }
    ~LinearizationFlag() { setislinearization_(0); }
    LinearizationFlag(const LinearizationFlag&) = delete;
    LinearizationFlag& operator=(const LinearizationFlag&) = delete;
};

// "%25.14e" (zeroPad: "%025.14e"), independent of the process locale: the
// runtime's number formatter.
std::string FormatE(double v, bool zeroPad = false);

inline void Put(FILE* f, const std::string& s) {
    if (f) std::fwrite(s.data(), 1, s.size(), f);
}

// The name of Jacobian file `number` of the run ("<stem><number>[.<ext>]"),
// empty without a stem.
std::string JacobianFileName(int number);

// An allocation under the test switch of LAFailAllocationsAfter.
double* AllocDoubles(size_t count);

}  // namespace lacol

// State modes (value or derivative sought per component), the stabilising
// matrix assembled from the two linearisation matrices, its completion with
// the pseudo-time diagonal terms, the rank and the rank diagnosis.
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "linalg/denselu.h"
#include "linalg/la_implicit.h"
#include "linalg/la_linearize.h"
#include "linalg/la_state.h"
#include "linalg/sparsematrix.h"
#include "runtime/messages.h"
#include "runtime/results.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/statelock.h"
#include "solvers/implicit/init.h"

namespace {

// Lets a std::unique_ptr release a SparseMatrix through FreeSparseMatrix, so E and B in
// ComputeMode are freed on every return path.
struct MatrixFree {
    void operator()(SparseMatrix* a) const { FreeSparseMatrix(a); }
};
using MatrixPtr = std::unique_ptr<SparseMatrix, MatrixFree>;

// Copies column i of source into column i of target (both of source's kind).
void CopyColumn(const SparseMatrix* source, SparseMatrix* target, int n, int i) {
    // A sparse column is added into target with factor 1.0; AssembleStabilizingMatrix resets
    // target first, so the add acts as a copy. Empty columns are skipped.
    if (source->isSparse) {
        if (source->colCount[i] > 0)
            AddSparseColumns(source->colValues[i], source->colRows[i], source->colCount[i], target, i, 1.0, 0);
    } else {
        // Dense storage is column-major: column i starts at offset i*n.
        const double* src = source->dense + size_t(i) * size_t(n);
        double* dst = target->dense + size_t(i) * size_t(n);
        for (int j = 0; j < n; ++j) dst[j] = src[j];
    }
}

// True when every stored entry of column i is exactly 0.0; a sparse column with no entries counts
// as zero.
bool ColumnIsZero(const SparseMatrix* a, int n, int i) {
    if (a->isSparse) {
        for (int k = 0; k < a->colCount[i]; ++k)
            if (a->colValues[i][k] != 0.0) return false;
        return true;
    }
    return AllZeros(n, a->dense + size_t(i) * size_t(n)) != 0;
}

// Assembles at h and returns the rank (the matrix is destroyed).
int RankAt(int n, int* mode, double h, double* factor, SparseMatrix* J, SparseMatrix* E, SparseMatrix* B) {
    // MyGetRank eliminates in place, so J holds no usable matrix afterwards and has to be
    // reassembled before it is factored.
    AssembleStabilizingMatrix(n, mode, h, factor, J, E, B);
    return MyGetRank(J);
}

// Prints the dependent states. Then it flips one component at a time between locked (mode 2) and
// value-sought (mode 0) and assembles at h = 1e30, so no pseudo-time diagonal is added. It reports
// each flip that raises the rank above best and restores the flipped mode after each trial.
void Diagnose(int neq, int best, int* mode, double* factor, SparseMatrix* J, SparseMatrix* E, SparseMatrix* B,
              const std::vector<int>& dependent) {
    FILE* err = stderr;
    zelfprintf(err, "\n\nLinearization indicates that the system with\n");
    zelfprintf(err, "current locked variables and starting values\n");
    zelfprintf(err, "may not be solvable.\n");
    zelfprintf(err, "\nThere are %d states. Rank of Jacobian is %d.\n", neq, best);
    zelfprintf(err, "Cannot solve due to the following state variable(s):\n");
    // dependent holds the column permutation from the rank computation; positions best..neq-1 are
    // the columns left over once the rank was found. The numbers printed are 1-based.
    for (int p = neq - 1; p >= best; --p) PrintStateTitle(err, dependent[size_t(p)] + 1);
    int helped = 0, unlockTrials = 0, lockTrials = 0;
    if (neq > 0) {
        for (int i = 0; i < neq; ++i) {
            if (mode[i] != 2) continue;
            mode[i] = 0;
            const int r = RankAt(neq, mode, 1e30, factor, J, E, B);
            if (r > best) {
                zelfprintf(err, "Unlocking the following state increases the rank of Jacobian: new rank is %d\n",
                             r);
                PrintStateTitle(err, i + 1);
                ++helped;
                if (r == neq) zelfprintf(err, "Unlocking the previous state solves the Jacobian ranking problem\n");
            }
            ++unlockTrials;
            mode[i] = 2;
        }
        for (int i = 0; i < neq; ++i) {
            if (mode[i] != 0) continue;
            mode[i] = 2;
            const int r = RankAt(neq, mode, 1e30, factor, J, E, B);
            if (r > best) {
                zelfprintf(err, "Locking the following state increases the rank of Jacobian: new rank is %d\n", r);
                PrintStateTitle(err, i + 1);
                ++helped;
                if (r == neq) zelfprintf(err, "Locking the previous state solves the Jacobian ranking problem\n");
            }
            ++lockTrials;
            mode[i] = 0;
        }
    }
    // The hints about flipping several states appear only when more than one single-state trial of
    // that kind was made.
    if (helped == 0) {
        zelfprintf(err, "   Changing the locked/unlocked status of a single\n");
        zelfprintf(err, "   state does not help.\n");
        if (neq > 0) {
            if (unlockTrials > 1) zelfprintf(err, "   Try unlocking two or more locked states.\n\n");
            if (lockTrials > 1) zelfprintf(err, "   Try locking two or more unlocked states.\n\n");
        }
    }
    zelfprintf(err, "Will try to do run anyway!\n");
}

}  // namespace

extern "C" {

// The first pass stores each column's absolute sum in factor and raises ZEROCOLUMN for an all-zero
// column. The second pass reuses factor as the pseudo-time step of each component and adds
// 1/factor to the diagonal.
void CompleteJacobian(int n, int* mode, double h, SparseMatrix* a, double* factor) {
    InitCells* c = InitGetCells();
    c->ZEROCOLUMN = 0;
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        if (a->isSparse) {
            for (int k = 0; k < a->colCount[i]; ++k) s += std::fabs(a->colValues[i][k]);
        } else {
            for (int j = 0; j < n; ++j) s += std::fabs(a->dense[size_t(i) * size_t(n) + size_t(j)]);
        }
        factor[i] = s;
        if (s == 0.0) c->ZEROCOLUMN = 1;
    }
    for (int i = 0; i < n; ++i) {
        const double d = GetMatValue(a, i, i);
        if (factor[i] != 0.0) {
            // Value-sought components get step h. Others with a nonzero column get 1e30, a
            // negligible 1e-30 on the diagonal, unless CAUTIOUSBIS is set; then the sign follows
            // the diagonal. For example d = -3 and h = 1 give factor -1 and a diagonal of -4, so
            // its magnitude grows.
            if (mode[i] == 0) factor[i] = h;
            else if (!c->CAUTIOUSBIS) factor[i] = 1e30;
            else factor[i] = d < 0.0 ? -h : h;
        } else {
            // A zero column gets h/2, so its diagonal becomes 2/h; mode 3 gets factor 0, which
            // NewtonSearch reads as a zero right-hand side.
            factor[i] = mode[i] == 3 ? 0.0 : h / 2.0;
        }
        // At h = 1e30 the matrix is left unmodified, which is what the rank tests use.
        if (h < 1e30) SetMatValue(a, i, i, d + 1.0 / factor[i]);
    }
}

// Builds target column by column, from E for the derivative-sought modes 2 and 3 and from B for
// modes 0 and 1, then completes it. mode is rewritten here, so mode 3 is settled afresh on every
// assembly.
void AssembleStabilizingMatrix(int n, int* mode, double h, double* factor, SparseMatrix* target, SparseMatrix* E,
                               SparseMatrix* B) {
    InitCells* c = InitGetCells();
    ResetSparseMatrix(target);
    for (int i = 0; i < n; ++i) {
        // Mode 3 is reset to 0 and set again only if LOCKNONPROP is on and B's column is still
        // zero.
        if (mode[i] == 3) mode[i] = 0;
        const SparseMatrix* src = mode[i] >= 2 ? E : B;
        if (mode[i] == 0 && c->LOCKNONPROP && ColumnIsZero(B, n, i)) {
            mode[i] = 3;
            src = E;
        }
        CopyColumn(src, target, n, i);
    }
    CompleteJacobian(n, mode, h, target, factor);
}

// The dense path is Gaussian elimination with row pivoting. When column k has no nonzero pivot,
// the largest entry of the remaining block is moved to (k, k) by a row swap and a recorded column
// swap. It returns k once that block is all zero, else n. Example, columns (1,2) and (2,4): the
// rows swap, elimination leaves A(1,1) = 0, the block search finds nothing and 1 is returned.
int MyGetRank(SparseMatrix* a) {
    if (a->isSparse) return SparseGetRank(a);
    const int n = a->nCols;
    // pivots starts as the identity, so afterwards pivots[p] is the original column standing at
    // position p.
    for (int k = 0; k < n; ++k) a->pivots[k] = k;
    if (n <= 0) return n;
    auto A = [a, n](int r, int col) -> double& { return a->dense[size_t(col) * size_t(n) + size_t(r)]; };
    for (int k = 0;; ++k) {
        int p = k;
        for (int r = k + 1; r < n; ++r)
            if (std::fabs(A(r, k)) > std::fabs(A(p, k))) p = r;
        if (A(p, k) != 0.0) {
            if (p != k)
                for (int col = k; col < n; ++col) std::swap(A(p, col), A(k, col));
        } else {
            int br = -1, bc = -1;
            double big = 0.0;
            for (int r = k; r < n; ++r)
                for (int col = k + 1; col < n; ++col)
                    if (std::fabs(A(r, col)) > big) {
                        big = std::fabs(A(r, col));
                        br = r;
                        bc = col;
                    }
            if (br < 0) return k;
            // Only columns from k+1 on are swapped: column k is zero in rows k..n-1, since the
            // pivot search found nothing there.
            for (int col = k + 1; col < n; ++col) std::swap(A(br, col), A(k, col));
            InitCells* c = InitGetCells();
            InitGrow(c->rankScratch, n, 0.0, "DoColumnOps");
            double* s = c->rankScratch.data();
            for (int r = k; r < n; ++r) s[r] = A(r, bc);
            for (int r = k; r < n; ++r) A(r, bc) = A(r, k);
            for (int r = k; r < n; ++r) A(r, k) = s[r];
            std::swap(a->pivots[k], a->pivots[bc]);
        }
        // The last column has no rows below it to eliminate.
        if (k == n - 1) return n;
        for (int j = k + 1; j < n; ++j) {
            const double l = A(j, k) / A(k, k);
            if (l != 0.0)
                for (int col = k + 1; col < n; ++col) A(j, col) -= l * A(k, col);
        }
    }
}

// Chooses the mode of each component. It then tries at most 20 values of h, each 1000 times
// smaller than the last, looking for one that gives a full-rank stabilising matrix. When one is
// found it factors the matrix at that h and sets the damping.
int ComputeMode(ZELSystem* sys, SparseMatrix* J, int neq, int nx, double t, double* y, double* yp, double*,
                double* work, int* mode, double* factor, const int* algebraic, double* h, int* jcalc) {
    InitCells* c = InitGetCells();
    int one = 1;
    sys->res(sys, t, y, yp, work, &one);
    const bool stab = isstabrun_() != 0;
    if (c->initialize) {
        // On the first call only, explicit states are value-sought in a stabilising run unless
        // locked, and derivative-sought otherwise. Implicit ones become mode 1 if flagged
        // algebraic, otherwise they follow unlocked explicit states and their presence is
        // recorded.
        for (int i = 0; i < nx && i < neq; ++i) mode[i] = stab ? (IsStateLocked(i) ? 2 : 0) : 2;
        for (int i = nx; i < neq; ++i) {
            if (algebraic && algebraic[i]) {
                mode[i] = 1;
            } else {
                mode[i] = stab ? 0 : 2;
                c->thereAreImpStates = 1;
            }
        }
        c->initialize = 0;
    } else if (!stab) {
        for (int i = 0; i < neq; ++i)
            if (mode[i] != 1) mode[i] = 2;
    }
    // A negative h asks for a first pass at 1e30, where the rank is that of the bare linearisation
    // and Diagnose may run.
    if (*h < 0.0) *h = 1e30;
    InitAttachAssembly(sys);
    MatrixPtr E(GetSparseMatrixPtr(neq, neq, J->isSparse));
    MatrixPtr B(GetSparseMatrixPtr(neq, neq, J->isSparse));
    if (!E || !B) MemoryError("ComputeMode");
    ResetSparseMatrix(E.get());
    ResetSparseMatrix(B.get());
    std::vector<int> dependent(size_t(neq > 0 ? neq : 0));
    int best = 0;
    bool full = false;
    for (int pass = 0; pass < 20; ++pass) {
        ResetSparseMatrix(J);
        if (pass == 0) {
            // Only the first pass linearises the model and fills J, E and B; later passes
            // reassemble J from E and B. A failed linearisation returns with h = 1 and jcalc = -1,
            // so NewtonSearch builds its own matrix.
            if (NewDDoLinearAnalysis(sys, neq, t, y, yp, mode, *h, factor, J, E.get(), B.get()) == -1) {
                *h = 1.0;
                *jcalc = -1;
                return c->thereAreImpStates;
            }
            UpJacCount(sys);
        } else {
            AssembleStabilizingMatrix(neq, mode, *h, factor, J, E.get(), B.get());
        }
        const int r = MyGetRank(J);
        for (int p = 0; p < neq; ++p) dependent[size_t(p)] = J->pivots[p];
        if (r > best) best = r;
        if (best == neq) {
            full = true;
            break;
        }
        // A rank below the best one seen ends the search, since a smaller h made it worse.
        if (r < best) break;
        if (*h == 1e30 && c->DIAGNOSTICS) Diagnose(neq, best, mode, factor, J, E.get(), B.get(), dependent);
        *h = *h / 1000.0;
    }
    if (full) {
        // J is reassembled because MyGetRank overwrote it. jcalc = 0 tells NewtonSearch that the
        // factored matrix can be used, and -1 that it must build one.
        AssembleStabilizingMatrix(neq, mode, *h, factor, J, E.get(), B.get());
        int info = 0;
        if (J->isSparse) SparseLUCond(J, &c->RCOND, work, &info);
        else dgeco(J->dense, neq, J->pivots, &c->RCOND, work, &info);
        if (info != 0) {
            *jcalc = -1;
        } else {
            *jcalc = 0;
            SetDamping(&c->RCOND, &c->DAMP);
        }
    }
    return c->thereAreImpStates;
}

// Hands AssembleStabilizingMatrix to the linear-analysis study of sys when it has one.
void InitAttachAssembly(ZELSystem* sys) {
    ALA_STUDY* la = LAStudyOf(sys);
    if (la) la->assembleStabilizing = &AssembleStabilizingMatrix;
}

}  // extern "C"

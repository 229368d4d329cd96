// The six perturbation matrices of an implicit model, the perturbation of a
// control that the model computes itself, the accurate iteration matrix of
// the DAE integrator and the matrices of its initial-state search.
#include "linalg/la_implicit.h"

#include <memory>
#include <vector>

#include "linalg/denselu.h"
#include "linalg/la_columns.h"
#include "linalg/la_linearize.h"
#include "linalg/sparsematrix.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"

namespace {

using namespace lacol;

// The point of a linearisation and the states that give rows and columns.
struct DPoint {
    ZELSystem* sys = nullptr;
    ALA_STUDY* la = nullptr;
    double t = 0.0;
    double* y = nullptr;
    double* yp = nullptr;
    int neq = 0;
    std::vector<int> states;   // the states taken, in index order

    // One residual evaluation with flag 5; the flag the hook hands back is
    // not used (a discontinuity raised while perturbing is ignored).
    void Eval(double* delta) const {
        int flag = 5;
        sys->res(sys, t, y, yp, delta, &flag);
    }
};

bool Prepare(DPoint& p, ZELSystem* sys, int neq, double t, double* y, double* yp, bool all) {
    if (!sys || !sys->res || neq < 0 || (neq > 0 && (!y || !yp))) return false;
    p.sys = sys;
    p.la = LAStudyOf(sys);
    if (!p.la) return false;
    p.t = t;
    p.y = y;
    p.yp = yp;
    p.neq = neq;
    for (int i = 0; i < neq; ++i)
        if (all || p.la->selection.IsFree(i)) p.states.push_back(i);
    return true;
}

// The residual buffers hold every entry the residual writes.
int ResidualCount(const DPoint& p) { return std::max(p.neq, p.sys->nUnknowns); }

bool Fits(const SparseMatrix* m, int rows, int cols) {
    return m && m->nRows == rows && m->nCols >= cols && (m->isSparse || m->dense);
}

// Puts a perturbed entry back on every way out.
struct Restore {
    double* at;
    double value;
    ~Restore() { *at = value; }
};

enum class Kind { E, A, C, F };

// Columns over the states taken (y for A and C, y' for E and F); rows over the
// same states (E, A) or over the observers (C, F).
int StateColumns(DPoint& p, Kind kind, int nrows, int nobserver, SparseMatrix* m) {
    const bool observers = kind == Kind::C || kind == Kind::F;
    const int r = observers ? nobserver : int(p.states.size());
    const int ncols = int(p.states.size());
    if (r != nrows || !Fits(m, r, ncols)) return 0;
    Storage s(!observers, r, ResidualCount(p));
    if (!s.ok) return 0;   // CreateLAStorage printed the message
    double* vec = kind == Kind::A || kind == Kind::C ? p.y : p.yp;
    const double sign = kind == Kind::E ? -1.0 : 1.0;
    p.la->DPINDEX = -1;
    for (int k = 0; k < ncols; ++k) {
        const int i = p.states[size_t(k)];
        const double x = vec[i];
        ColumnGuard guard(p.la->DPINDEX);
        Restore back{&vec[i], x};
        ColumnPass(x, r, s.est, s.result, [&](double h, double* e) {
            vec[i] = x + h;
            if (observers) {
                p.Eval(s.result);
                for (int o = 0; o < r; ++o) e[o] = GetVar(p.sys, p.la->selection.Observer(o));
            } else {
                p.Eval(s.plus);
            }
            vec[i] = x - h;
            if (observers) {
                p.Eval(s.result);
                for (int o = 0; o < r; ++o) e[o] = (e[o] - GetVar(p.sys, p.la->selection.Observer(o))) * 0.5 / h;
            } else {
                p.Eval(s.minus);
                for (int q = 0; q < r; ++q) {
                    const int st = p.states[size_t(q)];
                    e[q] = sign * (s.plus[st] - s.minus[st]) * 0.5 / h;
                }
            }
            vec[i] = x;
        });
        StoreColumn(m, s.result, k);
    }
    return 1;
}

// Columns over the controls: B (rows over the selected states) or D (rows
// over the observers).  A fixed control is set directly and put back; any
// other is marked not computed and perturbed by DPerturbIfNecessary right
// after the model computes it.  One that the model never computes in an
// evaluation is treated as fixed from then on.
int ControlColumns(DPoint& p, int nrows, int ncontrol, int nobserver, SparseMatrix* m, bool observers) {
    const int r = observers ? nobserver : int(p.states.size());
    if (r != nrows || !Fits(m, r, ncontrol)) return 0;
    Storage s(!observers, r, ResidualCount(p));
    if (!s.ok) return 0;
    ALA_STUDY* la = p.la;
    for (int c = 0; c < ncontrol; ++c) {
        {
            // The variable array at the point, so that the control's value is known.
            int flag = 1;
            p.sys->res(p.sys, p.t, p.y, p.yp, s.result, &flag);
        }
        const int v = la->selection.Control(c);
        const double x = GetVar(p.sys, v);
        ColumnGuard guard(la->DPINDEX);
        la->DPINDEX = v;
        bool held = IsFixed(v) != 0;
        if (held) la->DPERTURB_SIGN = 0.0;
        la->DPERTURB = StepFor(x);
        // One evaluation at x + sign h into out.
        auto evalAt = [&](double sgn, double h, double* out) {
            la->DPERTURB = h;
            if (!held) {
                SetVar(p.sys, v, kNotComputed);
                la->DPERTURB_SIGN = sgn;
                p.Eval(out);
                if (GetVar(p.sys, v) != kNotComputed) return;
                held = true;
                la->DPERTURB_SIGN = 0.0;
            }
            SetVar(p.sys, v, x + sgn * h);
            p.Eval(out);
            SetVar(p.sys, v, x);
        };
        double* plus = observers ? s.result : s.plus;
        double* minus = observers ? s.result : s.minus;
        ColumnPass(x, r, s.est, s.result, [&](double h, double* e) {
            evalAt(1.0, h, plus);
            if (observers)
                for (int o = 0; o < r; ++o) e[o] = GetVar(p.sys, la->selection.Observer(o));
            evalAt(-1.0, h, minus);
            if (observers) {
                for (int o = 0; o < r; ++o) e[o] = (e[o] - GetVar(p.sys, la->selection.Observer(o))) * 0.5 / h;
            } else {
                for (int q = 0; q < r; ++q) {
                    const int st = p.states[size_t(q)];
                    e[q] = (plus[st] - minus[st]) * 0.5 / h;
                }
            }
        });
        StoreColumn(m, s.result, c);
    }
    return 1;
}

struct MatrixDeleter {
    void operator()(SparseMatrix* m) const { FreeSparseMatrix(m); }
};

// Column j of src (any kind) copied into column j of dst.
void CopyColumn(const SparseMatrix* src, SparseMatrix* dst, int j, std::vector<double>& col) {
    col.assign(size_t(dst->nRows), 0.0);
    for (int i = 0; i < dst->nRows && i < src->nRows; ++i) col[size_t(i)] = GetMatValue(src, i, j);
    StoreColumn(dst, col.data(), j);
}

}  // namespace

extern "C" {

int DComputeE(ZELSystem* sys, int neq, int nrows, double t, double* y, double* yp, int all, SparseMatrix* E) {
    DPoint p;
    if (!Prepare(p, sys, neq, t, y, yp, all != 0)) return 0;
    return StateColumns(p, Kind::E, nrows, 0, E);
}

int DComputeA(ZELSystem* sys, int neq, int nrows, double t, double* y, double* yp, int all, SparseMatrix* A) {
    DPoint p;
    if (!Prepare(p, sys, neq, t, y, yp, all != 0)) return 0;
    return StateColumns(p, Kind::A, nrows, 0, A);
}

int DComputeB(ZELSystem* sys, int neq, int nfree, int ncontrol, double t, double* y, double* yp, SparseMatrix* B) {
    DPoint p;
    if (!Prepare(p, sys, neq, t, y, yp, false)) return 0;
    return ControlColumns(p, nfree, ncontrol, 0, B, false);
}

int DComputeC(ZELSystem* sys, int neq, int nobserver, int, double t, double* y, double* yp, SparseMatrix* C) {
    DPoint p;
    if (!Prepare(p, sys, neq, t, y, yp, false)) return 0;
    return StateColumns(p, Kind::C, nobserver, nobserver, C);
}

int DComputeD(ZELSystem* sys, int neq, int nobserver, int ncontrol, double t, double* y, double* yp,
              SparseMatrix* D) {
    DPoint p;
    if (!Prepare(p, sys, neq, t, y, yp, false)) return 0;
    return ControlColumns(p, nobserver, ncontrol, nobserver, D, true);
}

int DComputeF(ZELSystem* sys, int neq, int nobserver, int, double t, double* y, double* yp, SparseMatrix* F) {
    DPoint p;
    if (!Prepare(p, sys, neq, t, y, yp, false)) return 0;
    return StateColumns(p, Kind::F, nobserver, nobserver, F);
}

void ComputeDerive(ZELSystem* sys, double* y, double* yp, double t, double* delta) {
    if (!sys || !sys->res) return;
    int flag = 5;
    sys->res(sys, t, y, yp, delta, &flag);
}

void DPerturbIfNecessary(ZELSystem* sys, int* flag) {
    ALA_STUDY* la = LAStudyOf(sys);
    if (!la || la->DPINDEX == -1 || !flag) return;
    const double v = GetVar(sys, la->DPINDEX);
    if (v == kNotComputed) return;
    SetVar(sys, la->DPINDEX, v + la->DPERTURB_SIGN * la->DPERTURB);
    *flag = 1;
}

void ComputeAccurateJac(ZELSystem* sys, SparseMatrix* J, double t, int neq, double cj, double* y, double* yp,
                        int* info) {
    int dummy = 0;
    int& inf = info ? *info : dummy;
    if (!J || neq <= 0 || J->nCols != neq || J->nRows != neq) {
        inf = -1;
        return;
    }
    std::unique_ptr<SparseMatrix, MatrixDeleter> W(GetSparseMatrixPtr(J->nCols, J->nRows, J->isSparse));
    ResetSparseMatrix(J);
    const bool ok = DComputeE(sys, neq, neq, t, y, yp, 1, W.get()) == 1 &&
                    DComputeA(sys, neq, neq, t, y, yp, 1, J) == 1;
    if (ok) {
        // J - cj W = dG/dy + cj dG/dy', since W holds -dG/dy'.
        if (J->isSparse) {
            for (int i = 0; i < neq; ++i)
                AddSparseColumns(W->colValues[i], W->colRows[i], W->colCount[i], J, i, -cj, 0);
        } else {
            const size_t nn = size_t(neq) * size_t(neq);
            for (size_t k = 0; k < nn; ++k) J->dense[k] = J->dense[k] - cj * W->dense[k];
        }
    } else {
        ResetSparseMatrix(J);
    }
    W.reset();
    if (J->isSparse) SparseLU(J, &inf);
    else dgefa(J->dense, &neq, J->pivots, &inf);
    UpJacCount(sys);
}

int NewDDoLinearAnalysis(ZELSystem* sys, int neq, double t, double* y, double* yp, int* modes, double h,
                         double* factor, SparseMatrix* J, SparseMatrix* E, SparseMatrix* A) {
    if (neq <= 0) return 0;
    if (DComputeE(sys, neq, neq, t, y, yp, 1, E) != 1) return -1;
    if (DComputeA(sys, neq, neq, t, y, yp, 1, A) != 1) return -1;
    if (A->isSparse) {
        for (int j = 0; j < A->nCols; ++j)
            for (int k = 0; k < A->colCount[j]; ++k) A->colValues[j][k] = -A->colValues[j][k];
    } else {
        const size_t nn = size_t(neq) * size_t(neq);
        for (size_t k = 0; k < nn; ++k) A->dense[k] = -A->dense[k];
    }
    const ALA_STUDY* la = LAStudyOf(sys);
    LAStabilizingAssembly assemble = la && la->assembleStabilizing ? la->assembleStabilizing
                                                                   : &LeastAssembleStabilizingMatrix;
    assemble(neq, modes, h, factor, J, E, A);
    return 0;
}

void LeastAssembleStabilizingMatrix(int n, int* modes, double, double*, SparseMatrix* J, SparseMatrix* E,
                                    SparseMatrix* A) {
    if (!J || !E || !A) return;
    ResetSparseMatrix(J);
    std::vector<double> col;
    for (int j = 0; j < n && j < J->nCols; ++j) CopyColumn(modes && modes[j] ? A : E, J, j, col);
}

}  // extern "C"

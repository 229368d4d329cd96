// Linearisation of explicit models: A, B, C and D of the current selection by
// central differences with Richardson extrapolation, the perturbation of
// controls that the model computes itself, and the numbered Jacobian files.
#include "linalg/la_linearize.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "linalg/la_columns.h"
#include "linalg/la_select.h"
#include "linalg/la_state.h"
#include "linalg/sparsematrix.h"
#include "runtime/atend.h"
#include "runtime/filenames.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/subrecords.h"   // ZelModel
#include "runtime/table_text.h"

namespace {

using namespace lacol;
int g_allocBudget = -1;   // test support: allocations left before failing; < 0 never fails

// What every column routine shares: the system, its linear analysis, the
// point and the free states.
struct Point {
    ZELSystem* sys;
    ALA_STUDY* la;
    double t;
    double* y;
    int n;
    std::vector<int> freeStates;   // indices of the free states, in state order

    // One evaluation; the flag is set afresh for every one, since an
    // evaluation may raise it and a stale 5 would perturb again.
    void Eval(double* f, int flag) const {
        int fl = flag;
        sys->funcEval(sys, t, y, f, nullptr, &fl);
    }
};

// Fails when the selection's free states do not number nf, e.g. nf of 4 with only 3 states marked
// free, so no column routine runs on a mismatched size.
bool CollectFreeStates(Point& p, int nf) {
    p.freeStates.clear();
    for (int i = 0; i < p.n; ++i)
        if (p.la->selection.IsFree(i)) p.freeStates.push_back(i);
    return int(p.freeStates.size()) == nf;
}

// The derivative arrays hold every derivative the evaluator writes.
int DerivativeCount(const Point& p) { return std::max(p.n, p.sys->nUnknowns); }

// Perturbs free state i of the point for a state column (A and C): the plus
// and minus evaluations, each followed by take(sign, derivatives).
template <class Take>
void StatePair(const Point& p, int i, double x, double h, double* plus, double* minus, Take&& take) {
    // The state is put back to x after the pair. plus and minus may be the same buffer when only
    // the observers are read after each evaluation.
    p.y[i] = x + h;
    p.Eval(plus, 1);
    take(1, plus);
    p.y[i] = x - h;
    p.Eval(minus, 1);
    take(-1, minus);
    p.y[i] = x;
}

// Perturbs control variable v for a control column (B and D).  A fixed
// variable is held at x + h and x - h; any other one is marked not computed
// and perturbed by the model's evaluator where it is first computed.  A
// variable that the evaluator never computes is held like a fixed one.
template <class Take>
void ControlPair(const Point& p, int v, double x, bool& held, double h, double* plus, double* minus, Take&& take) {
    // The perturbed path relies on LPerturbIfNecessary flipping PERTURB_SIGN each time it
    // perturbs. A changed sign after the first evaluation shows the +h evaluation happened, and
    // the sign back at its start value after the second shows the -h one did.
    if (!held) {
        ALA_STUDY* la = p.la;
        la->PERTURB = h;
        const double sign = la->PERTURB_SIGN;
        // The marker lets LPerturbIfNecessary tell whether the evaluator has computed the control
        // yet in this evaluation.
        SetVar(p.sys, v, kNotComputed);
        // The perturbing evaluations pass flag 5; the held ones below pass flag 1.
        p.Eval(plus, 5);
        if (la->PERTURB_SIGN != sign) {
            take(1, plus);
            SetVar(p.sys, v, kNotComputed);
            p.Eval(minus, 5);
            if (la->PERTURB_SIGN == sign) {
                take(-1, minus);
                return;
            }
        }
        // When either evaluation left the sign unchanged, the sign is restored and the control is
        // held from then on for this column. The whole pair is then redone by setting the control
        // directly.
        la->PERTURB_SIGN = sign;
        held = true;
    }
    SetVar(p.sys, v, x + h);
    p.Eval(plus, 1);
    take(1, plus);
    SetVar(p.sys, v, x - h);
    p.Eval(minus, 1);
    take(-1, minus);
    SetVar(p.sys, v, x);
}

// Returns 1, or 0 when the work storage cannot be made. Columns follow free-state order; rows run
// over the free states (A) or over the no observers (C).
int StateColumns(const Point& p, int no, SparseMatrix* m, bool observers) {
    const int nf = int(p.freeStates.size());
    const int r = observers ? no : nf;
    // The minus buffer is needed only for A, since C reads the observers from the variable array
    // after each evaluation.
    Storage s(!observers, r, DerivativeCount(p));
    if (!s.ok) {
        zelfprintf(stderr, "%s", kNoStorage);
        return 0;
    }
    for (int k = 0; k < nf; ++k) {
        const int i = p.freeStates[size_t(k)];
        const double x = p.y[i];
        // The guard marks the evaluations as perturbation calls and leaves PINDEX at -1 after each
        // column, so LPerturbIfNecessary perturbs no control while states are perturbed.
        ColumnGuard guard(p.la->PINDEX);
        ColumnPass(x, r, s.est, s.result, [&](double h, double* e) {
            if (observers) {
                StatePair(p, i, x, h, s.plus, s.plus, [&](int sign, const double*) {
                    for (int o = 0; o < no; ++o) {
                        const double g = GetVar(p.sys, p.la->selection.Observer(o));
                        // e[o] first keeps the observer value at x + h, then becomes the central
                        // difference, e.g. 2.5 at +h and 2.3 at -h with h of 0.1 give 1.0.
                        if (sign > 0) e[o] = g;
                        else e[o] = (e[o] - g) / h * 0.5;
                    }
                });
            } else {
                StatePair(p, i, x, h, s.plus, s.minus, [](int, const double*) {});
                for (int q = 0; q < nf; ++q) {
                    const int st = p.freeStates[size_t(q)];
                    // Derivatives are indexed by state number, so row q reads the derivative of
                    // the q-th free state.
                    e[q] = (s.plus[st] - s.minus[st]) * 0.5 / h;
                }
            }
        });
        StoreColumn(m, s.result, k);
    }
    return 1;
}

int ControlColumns(const Point& p, int nc, int no, SparseMatrix* m, bool observers) {
    const int nf = int(p.freeStates.size());
    const int r = observers ? no : nf;
    Storage s(!observers, r, DerivativeCount(p));
    if (!s.ok) {
        zelfprintf(stderr, "%s", kNoStorage);
        return 0;
    }
    // Observer columns never read minus, so the plus buffer serves as scratch for the evaluation
    // that reads the control's value.
    double* minus = observers ? s.plus : s.minus;
    for (int c = 0; c < nc; ++c) {
        // The variable array at (t, y) first, so that the control's value is known.
        p.Eval(minus, 1);
        const int v = p.la->selection.Control(c);
        const double x = GetVar(p.sys, v);
        ColumnGuard guard(p.la->PINDEX);
        // PINDEX is set after the guard is made, and the guard puts it back to -1 when the column
        // ends.
        p.la->PINDEX = v;
        bool held = IsFixed(v) != 0;
        // Start values only: ControlPair resets PERTURB to each step, and a start sign of +1 makes
        // the first perturbed evaluation the +h one.
        p.la->PERTURB = StepFor(x);
        p.la->PERTURB_SIGN = 1.0;
        ColumnPass(x, r, s.est, s.result, [&](double h, double* e) {
            if (observers) {
                ControlPair(p, v, x, held, h, s.plus, s.plus, [&](int sign, const double*) {
                    for (int o = 0; o < no; ++o) {
                        const double g = GetVar(p.sys, p.la->selection.Observer(o));
                        if (sign > 0) e[o] = g;
                        else e[o] = (e[o] - g) * 0.5 / h;
                    }
                });
            } else {
                ControlPair(p, v, x, held, h, s.plus, s.minus, [](int, const double*) {});
                for (int q = 0; q < nf; ++q) {
                    const int st = p.freeStates[size_t(q)];
                    e[q] = (s.plus[st] - s.minus[st]) * 0.5 / h;
                }
            }
        });
        StoreColumn(m, s.result, c);
    }
    return 1;
}

// Fails without a study or when the free states do not match nf; p is usable only after this
// returns true.
bool PreparePoint(Point& p, ZELSystem* sys, int n, double t, double* y, int nf) {
    p.sys = sys;
    p.la = LAStudyOf(sys);
    if (!p.la) return false;
    p.t = t;
    p.y = y;
    p.n = n;
    return CollectFreeStates(p, nf);
}

struct MatrixDeleter {
    void operator()(SparseMatrix* m) const { FreeSparseMatrix(m); }
};
using MatrixPtr = std::unique_ptr<SparseMatrix, MatrixDeleter>;

// Everything a linearisation changes, put back on every way out: the linear-
// analysis run flag, the perturbation marks, the states, the variable array
// and the outputs, so that the model stands where it stood before.
class LinearizationScope {
public:
    // Snapshots the states, the variable array and the outputs before raising the flag. The
    // destructor copies them back, so values left by a failed column do not outlive the call.
    LinearizationScope(ZELSystem* sys, int n, double* y) : sys_(sys), y_(y) {
        if (y && n > 0) states_.assign(y, y + n);
        if (sys->variables && sys->nVariables > 0) vars_.assign(sys->variables, sys->variables + sys->nVariables);
        if (sys->outputs && sys->nOutputs > 0) outputs_.assign(sys->outputs, sys->outputs + sys->nOutputs);
        setislinearization_(1);
    }
    ~LinearizationScope() {
        setislinearization_(0);
        // PINDEX and the sign go back to -1 and +1, the idle values that LPerturbIfNecessary and
        // ControlColumns start from.
        ClearPerturbationCall();
        if (ALA_STUDY* la = LAStudyOf(sys_)) {
            la->PINDEX = -1;
            la->PERTURB_SIGN = 1.0;
        }
        std::copy(states_.begin(), states_.end(), y_);
        if (!vars_.empty()) std::copy(vars_.begin(), vars_.end(), sys_->variables);
        if (!outputs_.empty()) std::copy(outputs_.begin(), outputs_.end(), sys_->outputs);
    }
    LinearizationScope(const LinearizationScope&) = delete;
    LinearizationScope& operator=(const LinearizationScope&) = delete;

private:
    ZELSystem* sys_;
    double* y_;
    std::vector<double> states_, vars_, outputs_;
};

struct Selection {
    int nfix = 0, nc = 0, no = 0;
    int nf = 0;
};

// nf comes out negative when more states are fixed than exist; the callers reject that case.
Selection ReadSelection(const LASelection& chosen, int n) {
    Selection s;
    s.nfix = chosen.num_fixed;
    s.nc = chosen.num_control;
    s.no = chosen.num_observer;
    s.nf = n - s.nfix;
    return s;
}

// A, B, C and D of the selection (each null when a dimension is 0), sparse
// beyond 50 free states.
void MakeMatrices(const Selection& sel, MatrixPtr (&m)[4]) {
    // More than 50 free states gives the sparse form for all four matrices, e.g. with 51 free
    // states even a B of 51 rows and 2 controls is sparse.
    const int flag = sel.nf > 50 ? 1 : 0;
    m[0].reset(GetSparseMatrixPtr(sel.nf, sel.nf, flag));
    m[1].reset(GetSparseMatrixPtr(sel.nc, sel.nf, flag));
    m[2].reset(GetSparseMatrixPtr(sel.nf, sel.no, flag));
    m[3].reset(GetSparseMatrixPtr(sel.nc, sel.no, flag));
}

// ---- reuse of the last matrices at the same point -------------------------

template <class T>
void Append(std::vector<unsigned char>& key, const T* data, size_t count) {
    // Appends the raw bytes of count items; a null pointer or a zero count adds nothing.
    if (!data || count == 0) return;
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    key.insert(key.end(), b, b + count * sizeof(T));
}

// The bytes of everything the matrices depend on: the system, the time, the
// states, the inputs, the discrete states, the parameters, the variable array,
// the submodels' stores (where they keep the branches chosen at the last
// event) and the selection.
std::vector<unsigned char> PointKey(ZELSystem* sys, int n, double t, const double* y, const Selection& sel,
                                    const LASelection& chosen) {
    std::vector<unsigned char> key;
    // The addresses of the system, its evaluator and its model are part of the key, so equal
    // numbers from a different system never match.
    Append(key, &sys, 1);
    Append(key, &sys->funcEval, 1);
    Append(key, &sys->model, 1);
    Append(key, &n, 1);
    Append(key, &t, 1);
    // A negative count is clamped to 0, so it adds nothing instead of a huge length.
    Append(key, y, size_t(std::max(n, 0)));
    Append(key, sys->inputs, size_t(std::max(sys->nInputs, 0)));
    Append(key, sys->discreteStates, size_t(std::max(sys->nDiscrete, 0)));
    Append(key, sys->variables, size_t(std::max(sys->nVariables, 0)));
    if (ZelModel* m = sys->model; m && m->def) {
        Append(key, m->realParams, size_t(std::max(m->def->nReal, 0)));
        Append(key, m->intParams, size_t(std::max(m->def->nInt, 0)));
        Append(key, m->realStore, size_t(std::max(m->def->nRealStore, 0)));
        Append(key, m->intStore, size_t(std::max(m->def->nIntStore, 0)));
    }
    const int counts[] = {sel.nfix, sel.nc, sel.no};
    Append(key, counts, 3);
    // Every state's selection code goes in, so a change in which states are fixed changes the key
    // even when the counts stay the same.
    for (int i = 0; i < n; ++i) {
        const int v = chosen.State(i);
        Append(key, &v, 1);
    }
    for (int c = 0; c < sel.nc; ++c) {
        const int v = chosen.Control(c);
        Append(key, &v, 1);
    }
    for (int o = 0; o < sel.no; ++o) {
        const int v = chosen.Observer(o);
        Append(key, &v, 1);
    }
    return key;
}

// shrink_to_fit releases the key's storage, not only its contents.
void Forget(LAKept& kept) {
    kept.valid = false;
    kept.key.clear();
    kept.key.shrink_to_fit();
    for (auto& m : kept.m) m = LAKeptMatrix{};
}

// The end of a system drops its kept matrices.
void ForgetAtEnd(int, void* sys) {
    // The flag is cleared so that the next kept result installs the hook again.
    if (ALA_STUDY* la = LAStudyOf(static_cast<ZELSystem*>(sys))) {
        la->forgetAtEndInstalled = false;
        Forget(la->kept);
    }
}

// The end of a run numbers the next run's Jacobian files from 0 again; bound
// to the system whose study holds the number.
void RestartJacobianNumbersAtEnd(int, void* sys) {
    if (ALA_STUDY* la = LAStudyOf(static_cast<ZELSystem*>(sys))) la->jacCounter = 0;
}

// Makes a dense copy of a, with its shape and form, so the kept result does not depend on the
// matrices handed out. A null matrix gives an entry marked not present.
LAKeptMatrix Keep(const SparseMatrix* a) {
    LAKeptMatrix k;
    if (!a) return k;
    k.present = true;
    k.cols = a->nCols;
    k.rows = a->nRows;
    k.flag = a->isSparse;
    k.dense.resize(size_t(a->nCols) * size_t(a->nRows));
    GetMatAsDense(a, k.dense.data());
    return k;
}

// Builds a fresh matrix from a kept entry, column j read from offset j times rows. An entry not
// present, or a failed allocation, gives null.
MatrixPtr Rebuild(const LAKeptMatrix& k) {
    if (!k.present) return nullptr;
    MatrixPtr a(GetSparseMatrixPtr(k.cols, k.rows, k.flag));
    if (!a) return nullptr;
    for (int j = 0; j < k.cols; ++j) StoreColumn(a.get(), k.dense.data() + size_t(j) * size_t(k.rows), j);
    return a;
}

}  // namespace

double* lacol::AllocDoubles(size_t count) {
    // A budget of 0 fails every allocation, and a positive budget is spent one per call, so a
    // budget of 2 lets two through and fails the third. At least one double is asked for, so a
    // count of 0 never requests zero bytes.
    if (g_allocBudget == 0) return nullptr;
    if (g_allocBudget > 0) --g_allocBudget;
    return static_cast<double*>(std::malloc(std::max<size_t>(count, 1) * sizeof(double)));
}

std::string lacol::FormatE(double v, bool zeroPad) { return zeltab::formatReal(v, true, 14, 25, zeroPad); }

// e.g. stem jac, number 3 and extension txt give jac3.txt. Without a stem the name is empty, and
// the callers then treat the file as one that cannot be opened.
std::string lacol::JacobianFileName(int number) {
    const char* stem = GetJacFileName();
    const char* ext = GetFileNameExtension();
    std::string name;
    if (stem) {
        name = std::string(stem) + std::to_string(number);
        if (ext) name += std::string(".") + ext;
    }
    return name;
}

extern "C" {

void LAFailAllocationsAfter(int k) { g_allocBudget = k; }

// A NaN counts as nonzero, since it fails the equality test.
int AllZeros(int m, const double* v) {
    for (int i = 0; i < m; ++i)
        if (!(v[i] == 0.0)) return 0;
    return 1;
}

// T starts with k estimates, each from a step 4 times the one before. Each pass writes one value
// fewer after the last row, combining neighbours as (f*fine - coarse)/(f - 1), then multiplies f
// by ratio. With f of 16, the values 3.001 and 3.016 give (48.016 - 3.016)/15 = 3.0; the next pass
// uses 256.
void ApplyRichardson(double* T, int k, double factor, double ratio) {
    size_t prev = 0, cur = size_t(k);
    double f = factor;
    for (int len = k; len > 1; --len) {
        for (int j = 0; j + 1 < len; ++j) T[cur + size_t(j)] = (f * T[prev + size_t(j)] - T[prev + size_t(j) + 1]) / (f - 1.0);
        prev = cur;
        cur += size_t(len - 1);
        f *= ratio;
    }
}

// For each of the m rows, the k estimates and their extrapolations form a triangle of k(k+1)/2
// values, 15 for the five estimates used here. The result is the centre of the tightest cluster of
// three after sorting; a row whose estimates are all exactly zero gives 0.
void ImproveAccuracy(double** est, int m, int k, double q, double* result) {
    if (m <= 0) return;
    if (k <= 0 || !est) {
        std::fill(result, result + m, 0.0);
        return;
    }
    const size_t s = size_t(k) * size_t(k + 1) / 2;
    double* w = AllocDoubles(s);
    // Without work storage, the first estimate, from the smallest step, is used unchanged.
    if (!w) {
        std::copy(est[0], est[0] + m, result);
        return;
    }
    for (int i = 0; i < m; ++i) {
        bool zero = true;
        for (int j = 0; j < k; ++j) {
            w[j] = est[j][i];
            if (!(w[j] == 0.0)) zero = false;
        }
        if (zero) {
            result[i] = 0.0;
            continue;
        }
        ApplyRichardson(w, k, q, q);
        // Bubble sort of the whole triangle; passes end when one exchanges nothing.
        for (size_t pass = 0; pass < s; ++pass) {
            bool swapped = false;
            for (size_t a = 0; a + 1 < s; ++a) {
                if (w[a] > w[a + 1]) {
                    std::swap(w[a], w[a + 1]);
                    swapped = true;
                }
            }
            if (!swapped) break;
        }
        // Only a k of 1 gives fewer than three values, and its single value is taken.
        if (s < 3) {
            result[i] = w[(s - 1) / 2];
            continue;
        }
        // The centre of the narrowest window of three sorted values.
        size_t best = 1;
        double width = w[2] - w[0];
        for (size_t j = 2; j + 1 < s; ++j) {
            const double wj = w[j + 1] - w[j - 1];
            if (wj < width) {
                width = wj;
                best = j;
            }
        }
        result[i] = w[best];
    }
    std::free(w);
}

// plus and minus get n entries, and only when create is set. Each estimate gets r entries, and
// result gets the larger of n and r, since the implicit observer columns evaluate into result. A
// null out pointer, such as minus for observer columns, is skipped. Returns 1, or 0 after freeing
// what was taken, nulling the outputs and printing the message.
int CreateLAStorage(double** plus, double** minus, double** est, double** result, int create, int r, int n) {
    double* got[kEstimates + 3] = {};
    int count = 0;
    bool ok = true;
    auto take = [&](double** out, size_t len) {
        if (!ok || !out) return;
        *out = AllocDoubles(len);
        if (!*out) ok = false;
        else got[count++] = *out;
    };
    const size_t nn = size_t(std::max(n, 0)), rr = size_t(std::max(r, 0));
    if (create) {
        take(plus, nn);
        take(minus, nn);
    }
    for (int j = 0; j < kEstimates; ++j) take(&est[j], rr);
    take(result, std::max(nn, rr));
    if (ok) return 1;
    for (int j = 0; j < count; ++j) std::free(got[j]);
    if (create && plus) *plus = nullptr;
    if (create && minus) *minus = nullptr;
    for (int j = 0; j < kEstimates; ++j) est[j] = nullptr;
    if (result) *result = nullptr;
    zelfprintf(stderr, "%s", kNoStorage);
    return 0;
}

void FreeLAStorage(double* plus, double* minus, double** est, double* result) {
    std::free(plus);
    std::free(minus);
    if (est)
        for (int j = 0; j < kEstimates; ++j) std::free(est[j]);
    std::free(result);
}

// Does nothing while PINDEX is -1, or while the control still holds the not-computed marker. Once
// the evaluation has written the control, it adds the signed step, sets the flag to 1 and flips
// the sign; the flip is how ControlPair sees that the perturbation took place.
void LPerturbIfNecessary(ZELSystem* sys, int* flag) {
    ALA_STUDY* la = LAStudyOf(sys);
    if (!la || la->PINDEX == -1 || !flag) return;
    const double v = GetVar(sys, la->PINDEX);
    if (v == kNotComputed) return;
    SetVar(sys, la->PINDEX, v + la->PERTURB_SIGN * la->PERTURB);
    *flag = 1;
    la->PERTURB_SIGN = -la->PERTURB_SIGN;
}

// Returns 0 when the arguments, the study or the free-state count do not fit; otherwise it returns
// what StateColumns returns.
int LComputeA(ZELSystem* sys, int n, int nf, double t, double* y, SparseMatrix* A) {
    Point p;
    if (!sys || !sys->funcEval || !A || !PreparePoint(p, sys, n, t, y, nf)) return 0;
    return StateColumns(p, 0, A, false);
}

int LComputeB(ZELSystem* sys, int n, int nf, int nc, double t, double* y, SparseMatrix* B) {
    Point p;
    if (!sys || !sys->funcEval || !B || !PreparePoint(p, sys, n, t, y, nf)) return 0;
    return ControlColumns(p, nc, 0, B, false);
}

int LComputeC(ZELSystem* sys, int n, int no, int nf, double t, double* y, SparseMatrix* C) {
    Point p;
    if (!sys || !sys->funcEval || !C || !PreparePoint(p, sys, n, t, y, nf)) return 0;
    return StateColumns(p, no, C, true);
}

// The free-state count is not a parameter here, so it is taken from the study's selection as n
// minus the fixed states.
int LComputeD(ZELSystem* sys, int n, int no, int nc, double t, double* y, SparseMatrix* D) {
    Point p;
    const ALA_STUDY* la = LAStudyOf(sys);
    const int nfix = la ? la->selection.num_fixed : 0;
    if (!sys || !sys->funcEval || !D || !PreparePoint(p, sys, n, t, y, n - nfix)) return 0;
    return ControlColumns(p, nc, no, D, true);
}

// Drops the kept matrices of the current study, so the next on-demand call recomputes them.
void LForgetLinearization(void) {
    if (ALA_STUDY* la = LACurrentStudy()) Forget(la->kept);
}

int LDoLinearAnalysisOnDemand(ZELSystem* sys, int n, double t, double* y, SparseMatrix** A, SparseMatrix** B,
                              SparseMatrix** C, SparseMatrix** D) {
    // The outputs are nulled first, so that every failure leaves them null.
    SparseMatrix** outs[] = {A, B, C, D};
    for (auto* o : outs)
        if (o) *o = nullptr;
    if (!sys || !sys->funcEval || !A || !B || !C || !D || n < 0 || (n > 0 && !y)) return 0;

    ALA_STUDY* la = LAStudyOf(sys);
    if (!la) return 0;
    const Selection sel = ReadSelection(la->selection, n);
    if (sel.nf < 0 || sel.nc < 0 || sel.no < 0) return 0;
    Point p;
    if (!PreparePoint(p, sys, n, t, y, sel.nf)) {
        zelfprintf(stderr, "Linear analysis selection does not match the %d states of the model\n", n);
        return 0;
    }

    // The key is built before any evaluation, so it records the point exactly as the caller gave
    // it.
    std::vector<unsigned char> key = PointKey(sys, n, t, y, sel, la->selection);
    MatrixPtr m[4];
    LAKept& kept = la->kept;
    // A byte-equal point returns copies rebuilt from the kept entries without evaluating the
    // model; the caller owns them just as after a fresh computation.
    if (kept.valid && kept.key == key) {
        for (int j = 0; j < 4; ++j) m[j] = Rebuild(kept.m[j]);
        for (int j = 0; j < 4; ++j) *outs[j] = m[j].release();
        return 1;
    }

    MakeMatrices(sel, m);

    bool ok = true;
    {
        LinearizationScope scope(sys, n, y);
        if (sel.nf > 0) {
            ok = StateColumns(p, 0, m[0].get(), false) == 1;
            if (ok && sel.nc > 0) ok = ControlColumns(p, sel.nc, 0, m[1].get(), false) == 1;
            if (ok && sel.no > 0) ok = StateColumns(p, sel.no, m[2].get(), true) == 1;
        }
        // D needs no free states, only controls and observers.
        if (ok && sel.nc > 0 && sel.no > 0) ok = ControlColumns(p, sel.nc, sel.no, m[3].get(), true) == 1;
    }
    // On failure the unique pointers free the partial matrices, and the kept entry stays as it
    // was.
    if (!ok) return 0;

    // The entry is marked invalid while it is replaced, so an exception from Keep leaves no
    // half-written entry that a later call would accept.
    kept.valid = false;
    for (int j = 0; j < 4; ++j) kept.m[j] = Keep(m[j].get());
    kept.key = std::move(key);
    kept.valid = true;
    // Installed once per study; ForgetAtEnd clears the flag.
    if (!la->forgetAtEndInstalled) {
        ZelInstallAtEndPtrEx(sys, &ForgetAtEnd, sys);
        la->forgetAtEndInstalled = true;
    }
    for (int j = 0; j < 4; ++j) *outs[j] = m[j].release();
    return 1;
}

// ---- Jacobian files ---------------------------------------------------------

}  // extern "C"

extern "C" {

// Writes one text line per row, with entries in FormatE's 25-wide form separated by single spaces.
void WriteMatrix(FILE* f, const SparseMatrix* a) {
    if (!f || !a) return;
    std::string line;
    for (int i = 0; i < a->nRows; ++i) {
        line.clear();
        for (int j = 0; j < a->nCols; ++j) {
            line += FormatE(GetMatValue(a, i, j));
            line += j + 1 < a->nCols ? ' ' : '\n';
        }
        Put(f, line);
    }
}

// Writes the values of the states whose selection code is 1, in state order.
void WriteFreeStateValues(FILE* f, int n, int nf, const double* y) {
    if (!f || nf <= 0 || !y) return;
    for (int i = 0; i < n; ++i)
        if (GetLAState(i) == 1) Put(f, FormatE(y[i]) + "\n");
}

void LFinishLinearization(FILE* f, SparseMatrix* A, SparseMatrix* B, SparseMatrix* C, SparseMatrix* D) {
    FreeSparseMatrix(A);
    FreeSparseMatrix(B);
    FreeSparseMatrix(C);
    FreeSparseMatrix(D);
    if (f) std::fclose(f);
}

// Writes the header, then A, B, C and D in that order as each is computed, then the free-state
// values. A failed matrix stops the later ones.
void LDoLinearAnalysis(ZELSystem* sys, int n, double t, double* y) {
    ALA_STUDY* la = LAStudyOf(sys);
    if (!la) return;
    // The hook is installed only while the counter is 0, that is for the first file of a run.
    if (la->jacCounter == 0) ZelInstallAtEndPtrEx(sys, &RestartJacobianNumbersAtEnd, sys);
    const Selection sel = ReadSelection(la->selection, n);
    // The number is spent before the open, so a failed open still advances it.
    const std::string name = JacobianFileName(la->jacCounter);
    la->jacCounter += 1;

    FILE* f = name.empty() ? nullptr : std::fopen(name.c_str(), "w");
    if (!f) {
        zelfprintf(stderr, "\n\nUnable to open file for linear analysis results.\n\n");
        return;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(f, &std::fclose);
    Put(f, std::to_string(sel.nf) + " " + std::to_string(sel.nc) + " " + std::to_string(sel.no) + " " +
               FormatE(t) + "\n");

    Point p;
    // Bad arguments leave a file holding only the header, and the unique pointer closes it.
    if (!sys || !sys->funcEval || n < 0 || (n > 0 && !y) || sel.nf < 0 || sel.nc < 0 || sel.no < 0 ||
        !PreparePoint(p, sys, n, t, y, sel.nf))
        return;

    MatrixPtr m[4];
    MakeMatrices(sel, m);
    {
        LinearizationScope scope(sys, n, y);
        bool ok = true;
        if (sel.nf > 0) {
            ok = StateColumns(p, 0, m[0].get(), false) == 1;
            if (ok) WriteMatrix(f, m[0].get());
        }
        if (ok && sel.nf > 0 && sel.nc > 0) {
            ok = ControlColumns(p, sel.nc, 0, m[1].get(), false) == 1;
            if (ok) WriteMatrix(f, m[1].get());
        }
        if (ok && sel.nf > 0 && sel.no > 0) {
            ok = StateColumns(p, sel.no, m[2].get(), true) == 1;
            if (ok) WriteMatrix(f, m[2].get());
        }
        if (ok && sel.nc > 0 && sel.no > 0) {
            ok = ControlColumns(p, sel.nc, sel.no, m[3].get(), true) == 1;
            if (ok) WriteMatrix(f, m[3].get());
        }
        if (ok && sel.nf > 0) WriteFreeStateValues(f, n, sel.nf, y);
    }
    // LFinishLinearization frees the four matrices and closes the file.
    LFinishLinearization(file.release(), m[0].release(), m[1].release(), m[2].release(), m[3].release());
}

}  // extern "C"

// Evaluation of expression trees with discontinuity locking, derivative
// caches and the expression handle API.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "params/expr_tree.h"
#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"

namespace {

// Largest magnitude that floor, ceil and round return; INT32_MIN itself marks
// a node without kept branch.
constexpr double kIntLimit = 2147483647.0;

// `ok` starts at 1 and is cleared by any evaluation error. `disc` is set when a locked node's
// current outcome differs from the one it keeps.
struct EvalCtx {
    const double* values;
    int quiet;
    int handleDisc;
    int mode;         // discontinuity mode of the call under way (getofg_)
    bool printing;    // printing evaluation (isprint_)
    int ok;
    int disc;
};

// A node with branches keeps its branch when the entry handles discontinuities
// and the call under way does not choose afresh, and once it has one.
bool Locked(const EvalCtx& c, const BinaryTree* t) {
    // Unlike DomainLocked, this also requires the entry's own discontinuity flag.
    return c.handleDisc == 1 && c.mode != 0 && t->lockedBranch != EXPR_BRANCH_UNSET;
}
// Domain-limited functions lock whatever the entry's flag.
bool DomainLocked(const EvalCtx& c, const BinaryTree* t) {
    return c.mode != 0 && t->lockedBranch != EXPR_BRANCH_UNSET;
}

void Report(EvalCtx& c, const char* format, double a) {
    if (c.quiet < 2) zelfprintf(stderr, format, a);
}

double Ev(BinaryTree* t, EvalCtx& c);

// The branch a node takes: while locked, the kept one (a different current
// branch is reported); otherwise the current one, which is kept.
int KeepBranch(BinaryTree* t, EvalCtx& c, int now) {
    // Example: with a node locked at 1 and a current branch of 0, disc is set and 1 is returned,
    // so the expression keeps its previous result.
    if (Locked(c, t)) {
        if (now != t->lockedBranch) c.disc = 1;
        return t->lockedBranch;
    }
    t->lockedBranch = now;
    return now;
}

// Comparison and logic: keep and report a truth value.
double Truth(BinaryTree* t, EvalCtx& c, int truth) { return KeepBranch(t, c, truth); }

// Stores the sign of a - b (-1, 0 or 1), so EQ and NE share one node state. Example: kept 0 with a
// = 1, b = 2 sets disc but still answers "equal".
double Equality(BinaryTree* t, EvalCtx& c, double a, double b) {
    int sign = (a < b) ? -1 : (a > b) ? 1 : 0;
    if (Locked(c, t)) {
        int kept = t->lockedBranch;
        if ((kept == 0 && a != b) || (kept == -1 && !(a < b)) || (kept == 1 && !(a > b))) c.disc = 1;
    } else {
        t->lockedBranch = sign;
    }
    bool equal = (t->lockedBranch == 0);
    return (t->kind == EXPR_EQ) ? equal : !equal;
}

// abs and sign: branch 1 for a non-negative switch value.
int SignBranch(BinaryTree* t, EvalCtx& c, double s) { return KeepBranch(t, c, (s >= 0) ? 1 : 0); }

// Domain-limited functions: side is the current side of the domain (the
// in-domain value inside); in-domain evaluations always store their side.
// Returns true when the caller should produce the out-of-domain message.
bool DomainSide(BinaryTree* t, EvalCtx& c, int side, int inside) {
    // An in-domain evaluation stores its side even while the node is locked. An out-of-domain one
    // that is locked only notes a changed side. An unlocked one stores the side, clears ok and
    // asks for the message.
    if (side == inside) {
        t->lockedBranch = side;
        return false;
    }
    if (DomainLocked(c, t)) {
        if (t->lockedBranch != side && c.quiet < 2) c.disc = 1;
        return false;
    }
    t->lockedBranch = side;
    c.ok = 0;
    return true;
}

// Values beyond plus or minus kIntLimit clamp to it, and NaN becomes 0. The kept branch is the
// integer result itself. Example: floor(2.7) keeps 2; a later locked floor(3.1) sets disc and
// still returns 2.
double Rounded(BinaryTree* t, EvalCtx& c, double r, const char* name, double u) {
    bool representable = (r >= -kIntLimit && r <= kIntLimit);
    int32_t iv = representable ? static_cast<int32_t>(r) : (r > 0 ? static_cast<int32_t>(kIntLimit)
                                                             : (r < 0 ? -static_cast<int32_t>(kIntLimit) : 0));
    if (Locked(c, t)) {
        if (iv != t->lockedBranch) c.disc = 1;
        return t->lockedBranch;
    }
    if (!representable) {
        if (c.quiet < 2)
            zelfprintf(stderr, "\n\nExpression evaluation error : %s(%lf) is outside the integer range\n", name, u);
        c.ok = 0;
    }
    t->lockedBranch = iv;
    return iv;
}

double Function(BinaryTree* t, EvalCtx& c) {
    // The last argument is evaluated before the first, and both are always evaluated.
    const double u = t->right ? Ev(t->right, c) : 0.0;     // argument, or last argument
    const bool two = (t->left != nullptr);
    const double a = two ? Ev(t->left, c) : 0.0;            // first argument
    // An index outside the table gives an empty name for messages.
    const char* name = (t->index >= 0 && t->index < EXPR_NFUNCTIONS) ? ExprFunctionTable[t->index].name : "";
    switch (t->index) {
    case EXPR_F_SIN: return std::sin(u);
    case EXPR_F_COS: return std::cos(u);
    case EXPR_F_TAN: return std::tan(u);
    case EXPR_F_ATAN: return std::atan(u);
    case EXPR_F_EXP: return std::exp(u);
    case EXPR_F_SINH: return std::sinh(u);
    case EXPR_F_COSH: return std::cosh(u);
    case EXPR_F_TANH: return std::tanh(u);
    case EXPR_F_ASINH: return std::asinh(u);
    case EXPR_F_ATAN2: return std::atan2(a, u);
    case EXPR_F_ABS:
    case EXPR_F_FABS: return SignBranch(t, c, u) == 1 ? u : -u;
    // Returns a's magnitude with the sign chosen by u's kept branch.
    case EXPR_F_SIGN: return SignBranch(t, c, u) == 1 ? std::fabs(a) : -std::fabs(a);
    case EXPR_F_SQRT:
        if (DomainSide(t, c, u >= 0 ? 1 : -1, 1))
            Report(c, "\n\nExpression evaluation error : unable to compute sqrt(%lf)\n", u);
        // A negative argument yields -sqrt(-u) rather than NaN.
        return u >= 0 ? std::sqrt(u) : -std::sqrt(-u);
    case EXPR_F_LOG:
    case EXPR_F_LOG10:
        if (DomainSide(t, c, u > 0 ? 1 : -1, 1) && c.quiet < 2)
            zelfprintf(stderr, "\n\nExpression evaluation error : unable to compute %s(%lf)\n", name, u);
        // Any non-positive or NaN argument returns -1.0e30 without calling log.
        if (!(u > 0)) return -1.0e30;
        return t->index == EXPR_F_LOG ? std::log(u) : std::log10(u);
    case EXPR_F_ASIN:
    case EXPR_F_ACOS: {
        int side = (u < -1) ? -1 : (u > 1) ? 1 : 0;
        // NaN counts as above the domain. An out-of-domain value is clamped to its side, -1 or 1,
        // before asin or acos.
        if (u != u) side = 1;
        if (DomainSide(t, c, side, 0) && c.quiet < 2)
            zelfprintf(stderr, "\n\nExpression evaluation error : unable to compute %s(%lf)\n", name, u);
        double w = (side == 0) ? u : static_cast<double>(side);
        return t->index == EXPR_F_ASIN ? std::asin(w) : std::acos(w);
    }
    case EXPR_F_ACOSH:
        if (DomainSide(t, c, u >= 1 ? 0 : -1, 0))
            Report(c, "\n\nExpression evaluation error : unable to compute acosh(%lf)\n", u);
        return u >= 1 ? std::acosh(u) : 0.0;
    case EXPR_F_ATANH: {
        int side = (u >= 1) ? 1 : (u <= -1) ? -1 : 0;
        if (u != u) side = 1;
        if (DomainSide(t, c, side, 0))
            Report(c, "\n\nExpression evaluation error : unable to compute atanh(%lf)\n", u);
        // Outside (-1, 1), returns 1.0e30 with the side's sign.
        return side == 0 ? std::atanh(u) : side * 1.0e30;
    }
    case EXPR_F_MAX:
    case EXPR_F_MIN: {
        if (!two) return u;
        const double b = u;
        bool isMax = (t->index == EXPR_F_MAX);
        if (Locked(c, t)) {
            // Branch 1 picks a for max and b for min. Ties give a for max and b for min. Example:
            // max(3, 5) stores -1 and returns 5.
            if ((t->lockedBranch == 1 && a < b) || (t->lockedBranch == -1 && b <= a)) c.disc = 1;
        } else {
            t->lockedBranch = isMax ? ((a < b) ? -1 : 1) : ((b <= a) ? 1 : -1);
        }
        if (isMax) return t->lockedBranch == 1 ? a : b;
        return t->lockedBranch == 1 ? b : a;
    }
    case EXPR_F_FLOOR: return Rounded(t, c, std::floor(u), name, u);
    case EXPR_F_CEIL: return Rounded(t, c, std::ceil(u), name, u);
    case EXPR_F_ROUND: {
        double x = u;
        return Rounded(t, c, zelround_(&x), name, u);
    }
    case EXPR_F_MOD: {
        double x = a, m = u;
        // The modulus check and its error apply only during printing evaluations; otherwise the
        // value goes on to modulodh_.
        if (m < 1.0e-6 && c.printing) {
            if (c.quiet < 2) zelfprintf(stderr, "\n\nExpression evaluation error : too small or negative modulo %f\n", m);
            c.ok = 0;
            return x;
        }
        if (std::isinf(x)) {   // no whole number of periods brings it into range
            c.ok = 0;
            return std::nan("");
        }
        int32_t enable = c.handleDisc;
        bool locked = (enable != 0 && c.mode != 0);
        if (!locked && m > 0 && std::isfinite(m)) {
            // Start the free wrap-around near its result, so that it never
            // steps through a huge number of periods one at a time.
            double q = std::trunc(x / m);
            // Re-seeds the node's period count when it is more than 1e6 periods away from x / m.
            if (std::isfinite(q) && std::fabs(q - t->periodCount) > 1.0e6) t->periodCount = q;
        }
        double offset = 0.0, lo = 0.0;
        return modulodh_(&x, &offset, &lo, &m, &t->periodCount, &enable);
    }
    case EXPR_F_LSQRTA: {
        double x = a, xc = u;
        int32_t enable = c.handleDisc;
        // The first evaluation of a node runs with switching disabled and branch 0.
        if (t->lockedBranch == EXPR_BRANCH_UNSET) {
            enable = 0;
            t->lockedBranch = 0;
        }
        return lsqrtadh_(&x, &xc, &t->lockedBranch, &enable);
    }
    case EXPR_F_SMIN: {
        // The width grows with the limit. Example: u = 9 gives w = 1.0e-5.
        double x = a, h = u, w = (std::fabs(u) + 1.0) * 1.0e-6;
        return sulimit_(&x, &h, &w);
    }
    case EXPR_F_SMAX: {
        double x = a, l = u, w = (std::fabs(u) + 1.0) * 1.0e-6;
        return sllimit_(&x, &l, &w);
    }
    case EXPR_F_SABS: {
        double x = a, w = u;
        return sabs_(&x, &w);
    }
    default:
        zelfprintf(stderr, "\nEvaluateTree : function index %d not defined.", t->index);
        zelfprintf(stderr, "\nTerminating program.\n");
        ZelExit(1);
    }
}

double Ev(BinaryTree* t, EvalCtx& c) {
    switch (t->kind) {
    // A variable's index is used directly as a position in values.
    case EXPR_VARIABLE: return c.values[t->index];
    case EXPR_CONSTANT: return t->value;
    case EXPR_FUNCTION: return Function(t, c);
    default: break;
    }
    // Only PLUS through OR with both children present are evaluated as binary nodes; COMMA is
    // rejected.
    if (!t->left || !t->right || t->kind < EXPR_PLUS || t->kind > EXPR_OR || t->kind == EXPR_COMMA) {
        zelfprintf(stderr, "\nEvaluateTree : tree type %d not defined.", t->kind);
        zelfprintf(stderr, "\nTerminating program.\n");
        ZelExit(1);
    }
    // Both sides are evaluated before the operator, with no short-circuit for AND or OR, so branch
    // state under both children is updated every time.
    const double a = Ev(t->left, c);
    const double b = Ev(t->right, c);
    switch (t->kind) {
    case EXPR_PLUS: return a + b;
    case EXPR_MINUS: return a - b;
    case EXPR_TIMES: return a * b;
    case EXPR_DIVIDE:
        // Division by zero reports an error only in a printing evaluation with no discontinuity
        // noted. It returns plus or minus 1.0e30 by the sign of a; a = 0 gives -1.0e30.
        if (b != 0) return a / b;
        if (c.disc == 0 && c.printing) {
            if (c.quiet < 2) zelfprintf(stderr, "\n\nExpression evaluation error : attempt to divide by zero.\n");
            c.ok = 0;
        }
        return a > 0 ? 1.0e30 : -1.0e30;
    case EXPR_POWER: {
        double r = (b == 0 && a != 0) ? 1.0 : std::pow(a, b);
        if (std::isfinite(r)) return r;
        if (c.disc == 0 && c.printing) {
            if (c.quiet < 2)
                zelfprintf(stderr, "\n\nExpression evaluation error : unable to raise %lf to power %lf\n", a, b);
            c.ok = 0;
        }
        // A zero base with a negative exponent yields 1.0e30; any other non-finite result yields
        // 0.
        return (a == 0 && b < 0) ? 1.0e30 : 0.0;
    }
    case EXPR_GT: return Truth(t, c, a > b);
    case EXPR_GE: return Truth(t, c, a >= b);
    case EXPR_LT: return Truth(t, c, a < b);
    case EXPR_LE: return Truth(t, c, a <= b);
    case EXPR_EQ:
    case EXPR_NE: return Equality(t, c, a, b);
    case EXPR_AND: return Truth(t, c, a != 0 && b != 0);
    case EXPR_OR: return Truth(t, c, a != 0 || b != 0);
    default:
        zelfprintf(stderr, "\nEvaluateTree : tree type %d not defined.", t->kind);
        zelfprintf(stderr, "\nTerminating program.\n");
        ZelExit(1);
    }
}

// Prints the caller's name and returns null for a missing forest, an out-of-range handle or an
// entry without a tree.
MasterExp* Entry(int handle, const char* caller) {
    Forest* f = GetForest();
    if (!f || handle < 0 || handle >= f->count || !f->entries[handle].root) {
        zelfprintf(stderr, "Call to %s with invalid index %d\n", caller, handle);
        zelfprintf(stderr, "No binary tree created with this index\n");
        return nullptr;
    }
    return &f->entries[handle];
}

int QuietLevel() {
    Forest* f = GetForest();
    return f ? f->quietLevel : 0;
}

void DumpVariables(const MasterExp* e, const double* values) {
    zelfprintf(stderr, "Expression variables values :\n");
    for (int i = 0; i < e->nVars; ++i) zelfprintf(stderr, "%s = %lf\n", e->names[i], values[i]);
}

// Evaluates tree for entry e; reports a would-be switch with disloc_.
int Evaluate(const MasterExp* e, BinaryTree* tree, const double* values, double* result) {
    // The discontinuity mode and the printing state are read once per evaluation, and `ok` starts
    // at 1.
    EvalCtx c{values, QuietLevel(), e->handleDisc, getofg_(), isprint_() == 1, 1, 0};
    *result = Ev(tree, c);
    if (c.disc) {
        int32_t d = c.disc;
        // A noted discontinuity goes to disloc_ once, after the whole tree is evaluated.
        disloc_(&d);
    }
    return c.ok;
}

// Derivative tree, built and simplified; *ok becomes 0 when the
// simplification failed.
BinaryTree* BuildDerivative(const BinaryTree* tree, int k, int quiet, int* ok) {
    // The tree is returned even when simplification failed; only *ok records the failure.
    BinaryTree* d = DifferentiateBinaryTree(tree, k, quiet);
    int sok = 1;
    LocalSimplifyTree(d, &sok, quiet);
    if (!sok) {
        if (quiet < 2) zelfprintf(stderr, "expevald: erorr during expression simplification.\n");
        *ok = 0;
    }
    return d;
}

// Values may be null only for an expression without variables.
bool ValuesMissing(const MasterExp* e, const double* values, const double* result) {
    return !result || (e->nVars > 0 && !values);
}

}  // namespace

extern "C" {

int expeval_(int* handle, double* values, double* result) {
    MasterExp* e = Entry(handle ? *handle : -1, "expeval");
    if (!e || ValuesMissing(e, values, result)) return 0;
    int ok = Evaluate(e, e->root, values, result);
    if (!ok && QuietLevel() < 2) DumpVariables(e, values);
    return ok;
}

int expevald_(int* handle, int* k, double* values, double* result) {
    MasterExp* e = Entry(handle ? *handle : -1, "expevald");
    if (!e) return 0;
    int kv = k ? *k : 0;
    // k is 1-based and must name one of the entry's variables.
    if (kv < 1 || kv > e->nVars) {
        zelfprintf(stderr, "Call to expevald with invalid derivation index %d\n", kv);
        return 0;
    }
    if (ValuesMissing(e, values, result)) return 0;
    int quiet = QuietLevel();
    if (!e->firstDerivs) {
        // The cache holds one slot per variable, allocated on first use. Each derivative tree is
        // built once and reused on later calls.
        e->firstDerivs = static_cast<BinaryTree**>(std::calloc(static_cast<size_t>(e->nVars), sizeof(BinaryTree*)));
        if (!e->firstDerivs) MemoryError("expevald");
    }
    int simplified = 1;
    BinaryTree*& slot = e->firstDerivs[kv - 1];
    if (!slot) slot = BuildDerivative(e->root, kv - 1, quiet, &simplified);
    int ok = Evaluate(e, slot, values, result);
    if ((!ok || !simplified) && quiet < 2) DumpVariables(e, values);
    return ok;
}

int expevald2_(int* handle, int* k12, double* values, double* result) {
    MasterExp* e = Entry(handle ? *handle : -1, "expevald2");
    if (!e) return 0;
    int k1 = k12 ? k12[0] : 0, k2 = k12 ? k12[1] : 0;
    int n = e->nVars;
    if (k1 < 1 || k1 > n || k2 < 1 || k2 > n) {
        zelfprintf(stderr, "Call to expevald2 with invalid derivation indexes (%d and %d)\n", k1, k2);
        return 0;
    }
    if (ValuesMissing(e, values, result)) return 0;
    int quiet = QuietLevel();
    // Orders the pair so that i <= j, letting (k1, k2) and (k2, k1) share one slot.
    int i = (k1 < k2 ? k1 : k2) - 1;
    int j = (k1 < k2 ? k2 : k1) - 1;
    if (!e->secondDerivs) {
        size_t m = static_cast<size_t>(n) * static_cast<size_t>(n + 1) / 2;
        e->secondDerivs = static_cast<BinaryTree**>(std::calloc(m, sizeof(BinaryTree*)));
        if (!e->secondDerivs) MemoryError("expevald2");
    }
    int simplified = 1;
    // Packed upper-triangle index. Example: for n = 3, (1, 1) maps to 3 and (2, 2) to 5, filling
    // n(n+1)/2 = 6 slots.
    BinaryTree*& slot = e->secondDerivs[n * i + j - i * (i + 1) / 2];
    if (!slot) {
        BinaryTree* d1 = BuildDerivative(e->root, i, quiet, &simplified);
        slot = BuildDerivative(d1, j, quiet, &simplified);
        // The intermediate first derivative is freed and is not stored in firstDerivs.
        DestroyTree(d1);
    }
    int ok = Evaluate(e, slot, values, result);
    if ((!ok || !simplified) && quiet < 2) DumpVariables(e, values);
    return ok;
}

// Unlike the handle API, any invalid input terminates. The evaluation's ok result is ignored, and
// v is returned as computed.
double EvaluateExpression(int handle, double* values) {
    Forest* f = GetForest();
    if (!f || handle < 0 || handle >= f->count || !f->entries[handle].root ||
        (f->entries[handle].nVars > 0 && !values)) {
        zelfprintf(stderr, "Call to EvaluateExpression with invalid index %d\n", handle);
        zelfprintf(stderr, "No binary tree created with this index\n");
        zelfprintf(stderr, "Terminating Program\n");
        ZelExit(1);
    }
    const MasterExp* e = &f->entries[handle];
    double v = 0.0;
    Evaluate(e, e->root, values, &v);
    return v;
}

int expfree_(int* handle) {
    MasterExp* e = Entry(handle ? *handle : -1, "expfree");
    if (!e) return 0;
    ExprFreeEntry(e);
    return 1;
}

int exphandledisc_(int* handle, int* flag) {
    MasterExp* e = Entry(handle ? *handle : -1, "exphandledisc");
    if (!e) return 0;
    // A null flag reads as -1 and is rejected with the others.
    int fl = flag ? *flag : -1;
    if (fl != 0 && fl != 1) {
        zelfprintf(stderr, "Call to exphandledisc with invalid argument\n");
        zelfprintf(stderr, "handle_disc flag must be 1 or 0 and is %d.\n", fl);
        return 0;
    }
    e->handleDisc = fl;
    return 1;
}

int expsetquieteval_(int* level) {
    int lv = level ? *level : -1;
    // Levels 0 to 2 are accepted; at level 2 the evaluation messages are suppressed.
    if (lv < 0 || lv > 2) {
        zelfprintf(stderr, "Call to expsetquieteval requires flag value in range [0,2].\n");
        return 0;
    }
    Forest* f = GetForest();
    if (!f) return 0;
    f->quietLevel = lv;
    return 1;
}

int expgetquieteval_(void) { return QuietLevel(); }

}  // extern "C"

// Integer exponent arithmetic of a unit expression (see EvaluateUnitPowers).
static bool UnitPowers(const BinaryTree* t, const int* exps, long long f, long long* out) {
    // NaN gives 0, magnitudes beyond 1e9 clamp, and other values truncate toward zero.
    auto clampInt = [](double v) -> long long {
        if (!(v == v)) return 0;
        if (v > 1.0e9) return 1000000000LL;
        if (v < -1.0e9) return -1000000000LL;
        return static_cast<long long>(v);
    };
    switch (t->kind) {
    // `f` is the multiplier from enclosing powers. A variable contributes f times its exponent,
    // and a constant contributes f times its truncated value.
    case EXPR_VARIABLE: *out = f * exps[t->index]; return true;
    case EXPR_CONSTANT: *out = f * clampInt(t->value); return true;
    case EXPR_TIMES:
    case EXPR_DIVIDE: {
        long long l = 0, r = 0;
        if (!UnitPowers(t->left, exps, f, &l) || !UnitPowers(t->right, exps, f, &r)) return false;
        *out = (t->kind == EXPR_TIMES) ? l + r : l - r;
        return true;
    }
    case EXPR_POWER: {
        long long base = 0;
        if (!UnitPowers(t->left, exps, 1, &base)) return false;
        // The base is evaluated with multiplier 1, and the exponent is then evaluated with f times
        // that result. Example: x^3 with exps[x] = 1 gives 3.
        return UnitPowers(t->right, exps, f * base, out);
    }
    default:
        zelfprintf(stderr, "\nLocalEvaluateUnitPowers : tree type %d not defined.", t->kind);
        return false;
    }
}

extern "C" int EvaluateUnitPowers(int handle, const int* exponents, int* result) {
    Forest* f = GetForest();
    if (!f || handle < 0 || handle >= f->count || !f->entries[handle].root) {
        zelfprintf(stderr, "Call to EvaluateUnitPowers with invalid index %d\n", handle);
        zelfprintf(stderr, "No binary tree created with this index\n");
        return 0;
    }
    const MasterExp* e = &f->entries[handle];
    if (!result || (e->nVars > 0 && !exponents)) return 0;
    long long v = 0;
    if (!UnitPowers(e->root, exponents, 1, &v)) return 0;
    *result = static_cast<int>(v);
    return 1;
}

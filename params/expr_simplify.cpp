// Tree primitives, simplification (constant folding and a few identities) and
// symbolic differentiation of expression trees.
#include <cmath>
#include <cstdio>
#include <new>

#include "params/expr_tree.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"

// Each entry pairs a function name with its argument count, in the order of the EXPR_F_* indices,
// so an index selects its entry directly; max and min take -1 because they accept a variable
// number of arguments.
const ExprFunctionInfo ExprFunctionTable[EXPR_NFUNCTIONS] = {
    {"sin", 1},   {"cos", 1},   {"tan", 1},    {"asin", 1},  {"acos", 1},   {"atan", 1},
    {"atan2", 2}, {"abs", 1},   {"fabs", 1},   {"sqrt", 1},  {"exp", 1},    {"log", 1},
    {"log10", 1}, {"max", -1},  {"min", -1},   {"sinh", 1},  {"cosh", 1},   {"tanh", 1},
    {"asinh", 1}, {"acosh", 1}, {"atanh", 1},  {"sign", 2},  {"lsqrta", 2}, {"mod", 2},
    {"floor", 1}, {"ceil", 1},  {"round", 1},  {"smin", 2},  {"smax", 2},   {"sabs", 2},
};

// ---------------------------------------------------------------------------
// Node makers
// ---------------------------------------------------------------------------

BinaryTree* NewTreeNode(int32_t kind) {
    // The nothrow allocation returns null on failure instead of throwing, so the failure is
    // reported through MemoryError with the allocator's name; the braces value-initialize the
    // record, so the left, right and parent links start null.
    BinaryTree* t = new (std::nothrow) BinaryTree{};
    if (!t) MemoryError("GetBinaryTreePtr");
    t->kind = kind;
    t->previousKind = 0;
    t->index = -1;
    t->value = 0.0;
    t->argCount = -1;
    t->bracketed = 0;
    // EXPR_BRANCH_UNSET marks a node whose discontinuity branch has not been recorded yet.
    t->lockedBranch = EXPR_BRANCH_UNSET;
    t->periodCount = 0.0;
    return t;
}

BinaryTree* NewConstantNode(double value) {
    BinaryTree* t = NewTreeNode(EXPR_CONSTANT);
    t->value = value;
    return t;
}

// Sets both child links and points each non-null child back at the parent; any children the parent
// held before are neither freed nor unlinked.
static void Adopt(BinaryTree* parent, BinaryTree* left, BinaryTree* right) {
    parent->left = left;
    parent->right = right;
    if (left) left->parent = parent;
    if (right) right->parent = parent;
}

BinaryTree* NewFunctionNode(int32_t index, BinaryTree* left, BinaryTree* right) {
    BinaryTree* t = NewTreeNode(EXPR_FUNCTION);
    t->index = index;
    // The argument count comes from the function table, and is -1 both for variadic functions and
    // for an index outside the table.
    t->argCount = (index >= 0 && index < EXPR_NFUNCTIONS) ? ExprFunctionTable[index].args : -1;
    Adopt(t, left, right);
    return t;
}

BinaryTree* NewOperatorNode(int32_t kind, BinaryTree* left, BinaryTree* right) {
    BinaryTree* t = NewTreeNode(kind);
    Adopt(t, left, right);
    return t;
}

// Post-order: both subtrees are freed before the node itself, so no freed node is read afterwards;
// a null tree is a no-op.
void DestroyTree(BinaryTree* tree) {
    if (!tree) return;
    DestroyTree(tree->left);
    DestroyTree(tree->right);
    delete tree;
}

// Copies the content of a node (everything but its links).
static void CopyNodeContent(BinaryTree* to, const BinaryTree* from) {
    to->kind = from->kind;
    to->previousKind = from->previousKind;
    to->index = from->index;
    to->value = from->value;
    to->argCount = from->argCount;
    to->bracketed = from->bracketed;
    to->lockedBranch = from->lockedBranch;
    to->periodCount = from->periodCount;
}

// Deep copy of every node's content; the returned root's parent stays null because it comes fresh
// from NewTreeNode.
BinaryTree* CopyTree(const BinaryTree* tree) {
    if (!tree) return nullptr;
    BinaryTree* t = NewTreeNode(tree->kind);
    CopyNodeContent(t, tree);
    Adopt(t, CopyTree(tree->left), CopyTree(tree->right));
    return t;
}

// Only CompareTree uses this, to accept swapped operands of +, *, max and min.
static bool IsCommutative(const BinaryTree* t) {
    return t->kind == EXPR_PLUS || t->kind == EXPR_TIMES ||
           (t->kind == EXPR_FUNCTION && (t->index == EXPR_F_MAX || t->index == EXPR_F_MIN));
}

// Structural equality: variables and functions match by index and constants by value, while
// bracketed, lockedBranch and periodCount are ignored; for commutative nodes the swapped pairing
// is tried at every level, so x+y matches y+x.
bool CompareTree(const BinaryTree* a, const BinaryTree* b) {
    if (!a || !b) return a == b;
    if (a->kind != b->kind) return false;
    if ((a->kind == EXPR_FUNCTION || a->kind == EXPR_VARIABLE) && a->index != b->index) return false;
    if (a->kind == EXPR_CONSTANT && !(a->value == b->value)) return false;  // NaN never equal
    if (CompareTree(a->left, b->left) && CompareTree(a->right, b->right)) return true;
    return IsCommutative(a) && CompareTree(a->left, b->right) && CompareTree(a->right, b->left);
}

// Replaces node t by its child keep (left or right), destroying the other child.
static void Melt(BinaryTree* t, BinaryTree* keep) {
    // The child that is not kept is destroyed along with its whole subtree.
    BinaryTree* other = (keep == t->left) ? t->right : t->left;
    DestroyTree(other);
    // Copying keep's content into t, instead of linking keep into t's place, leaves t's own parent
    // link and every outside pointer to t valid; only the now-empty record of keep is deleted.
    CopyNodeContent(t, keep);
    Adopt(t, keep->left, keep->right);
    delete keep;
}

// Frees both subtrees and turns t into a constant in place; bracketed, lockedBranch and
// periodCount keep their old values.
static void MakeConstant(BinaryTree* t, double v) {
    DestroyTree(t->left);
    DestroyTree(t->right);
    t->left = t->right = nullptr;
    t->kind = EXPR_CONSTANT;
    t->index = -1;
    t->argCount = -1;
    t->value = v;
}

static bool IsConst(const BinaryTree* t) { return t && t->kind == EXPR_CONSTANT; }
static bool IsConstValue(const BinaryTree* t, double v) { return IsConst(t) && t->value == v; }

// ---------------------------------------------------------------------------
// Simplification
// ---------------------------------------------------------------------------

// x reduced into [0, m) by whole periods (m > 0).  Small period counts step as
// written (subtract while >= m, add while < 0); large or non-finite ones use
// fmod so that the reduction always terminates.
static double FoldModulo(double x, double m) {
    // A non-positive or NaN period returns x unchanged.
    if (!(m > 0)) return x;
    // An infinite or NaN x gives NaN, because neither loop below would end for infinity.
    if (!std::isfinite(x)) return std::nan("");
    // Example: x = 1e10, m = 3 gives |x/m| above 1e6, so fmod is used rather than about 3.3e9
    // subtractions.
    if (std::fabs(x / m) > 1.0e6) {
        double r = std::fmod(x, m);
        if (r < 0) r += m;
        // A tiny negative remainder plus m can round up to exactly m; it is mapped to 0 so the
        // result stays below m.
        if (r >= m) r = 0.0;
        return r;
    }
    while (x >= m) x -= m;
    while (x < 0) x += m;
    return x;
}

// Folds an operator or two-argument function with two constant operands.
// Returns false when the node is not foldable (it then stays as it is).
static bool FoldBinary(BinaryTree* t, int* ok, int quiet) {
    // The caller has checked that both children are constants, so both value fields are valid
    // here.
    const double a = t->left->value, b = t->right->value;
    double v;
    switch (t->kind) {
    case EXPR_PLUS: v = a + b; break;
    case EXPR_MINUS: v = a - b; break;
    case EXPR_TIMES: v = a * b; break;
    case EXPR_DIVIDE:
        // Division by zero still folds the node, to +1e30 when a > 0 and to -1e30 otherwise (a = 0
        // included), but it clears *ok; the message is printed only while quiet is below 2.
        if (b == 0.0) {
            v = (a > 0) ? 1.0e30 : -1.0e30;
            if (quiet < 2) zelfprintf(stderr, "Attempt to divide by zero.\n");
            *ok = 0;
        } else {
            v = a / b;
        }
        break;
    case EXPR_POWER: v = std::pow(a, b); break;
    case EXPR_GT: v = (a > b); break;
    case EXPR_GE: v = (a >= b); break;
    case EXPR_LT: v = (a < b); break;
    case EXPR_LE: v = (a <= b); break;
    case EXPR_EQ: v = (a == b); break;
    case EXPR_NE: v = (a != b); break;
    case EXPR_AND: v = (a != 0 && b != 0); break;
    case EXPR_OR: v = (a != 0 || b != 0); break;
    case EXPR_FUNCTION:
        switch (t->index) {
        case EXPR_F_ATAN2: v = std::atan2(a, b); break;
        case EXPR_F_MAX: v = (a >= b) ? a : b; break;
        case EXPR_F_MIN: v = (a <= b) ? a : b; break;
        // The magnitude of a with the sign of b: sign(-3, 2) gives 3, sign(3, -1) gives -3, and b
        // = 0 counts as positive.
        case EXPR_F_SIGN: v = (b >= 0) ? std::fabs(a) : -std::fabs(a); break;
        case EXPR_F_LSQRTA:
            // A non-positive critical value is left to the evaluator, which
            // refuses it; folding it would give sqrt of a negative number.
            if (!(b > 0)) return false;
            // Example with b = 1: a = 4 gives 2, a = -4 gives -2, a = 0.5 gives 0.5/sqrt(1) = 0.5;
            // the pieces meet at a = b, where sqrt(b) equals b/sqrt(b).
            if (a >= b) v = std::sqrt(a);
            else if (a < -b) v = -std::sqrt(-a);
            else v = a / std::sqrt(b);
            break;
        case EXPR_F_MOD: v = FoldModulo(a, b); break;
        default: return false;  // smin, smax, sabs stay for evaluation
        }
        break;
    default: return false;
    }
    // Only reached when a value was computed; the two constant children are freed here.
    MakeConstant(t, v);
    return true;
}

static void FoldUnary(BinaryTree* t, int* ok, int quiet) {
    // One-argument functions hold their argument in the right child and leave the left one null.
    double u = t->right->value;
    double v;
    // The name is only used in messages and is empty for an index outside the table.
    const char* name = (t->index >= 0 && t->index < EXPR_NFUNCTIONS) ? ExprFunctionTable[t->index].name : "";
    switch (t->index) {
    case EXPR_F_SIN: v = std::sin(u); break;
    case EXPR_F_COS: v = std::cos(u); break;
    case EXPR_F_TAN: v = std::tan(u); break;
    case EXPR_F_ATAN: v = std::atan(u); break;
    case EXPR_F_ABS:
    case EXPR_F_FABS: v = std::fabs(u); break;
    case EXPR_F_EXP: v = std::exp(u); break;
    case EXPR_F_SINH: v = std::sinh(u); break;
    case EXPR_F_COSH: v = std::cosh(u); break;
    case EXPR_F_TANH: v = std::tanh(u); break;
    case EXPR_F_ASINH: v = std::asinh(u); break;
    case EXPR_F_ACOSH: v = std::acosh(u); break;
    case EXPR_F_FLOOR: v = std::floor(u); break;
    case EXPR_F_CEIL: v = std::ceil(u); break;
    // The runtime rounding routine takes its argument by address.
    case EXPR_F_ROUND: v = zelround_(&u); break;
    case EXPR_F_MAX:
    // max or min of a single constant is that constant.
    case EXPR_F_MIN: v = u; break;
    case EXPR_F_ASIN:
    case EXPR_F_ACOS: {
        double w = u;
        // An out-of-range argument is clamped to the nearest end before folding: asin(1.5) folds
        // to asin(1) and clears *ok.
        if (u > 1 || u < -1) {
            w = (u > 1) ? 1.0 : -1.0;
            if (quiet < 2) zelfprintf(stderr, "Attempt to compute %s(%lf).\n", name, u);
            *ok = 0;
        }
        v = (t->index == EXPR_F_ASIN) ? std::asin(w) : std::acos(w);
        break;
    }
    case EXPR_F_SQRT:
        if (u < 0) {
            if (quiet < 2) zelfprintf(stderr, "Attempt to compute sqrt(%lf).\n", u);
            *ok = 0;
            v = 0.0;
        } else {
            v = std::sqrt(u);
        }
        break;
    case EXPR_F_LOG:
    case EXPR_F_LOG10:
        if (u <= 0) {
            if (quiet < 2) zelfprintf(stderr, "Attempt to compute %s(%lf).\n", name, u);
            *ok = 0;
            // A non-positive log argument folds to -1e30 and clears *ok.
            v = -1.0e30;
        } else {
            v = (t->index == EXPR_F_LOG) ? std::log(u) : std::log10(u);
        }
        break;
    case EXPR_F_ATANH:
        if (u >= 1 || u <= -1) {
            if (quiet < 2) zelfprintf(stderr, "Attempt to compute atanh(%lf).\n", u);
            *ok = 0;
            v = (u >= 1) ? 1.0e30 : -1.0e30;
        } else {
            v = std::atanh(u);
        }
        break;
    default:
        // An index without a case leaves the node unfolded and *ok unchanged.
        if (quiet < 2) zelfprintf(stderr, "LocalSimplifyTree : function not handled (index=%d).\n", t->index);
        return;
    }
    MakeConstant(t, v);
}

// Bottom-up: each child is simplified with its own flag, and a failure below clears *ok here and
// stops further work at this node, so a failure blocks folding on every ancestor on the path to
// the root while other branches are still simplified.
void LocalSimplifyTree(BinaryTree* t, int* ok, int quiet) {
    if (!t) return;
    int okl = 1, okr = 1;
    LocalSimplifyTree(t->left, &okl, quiet);
    LocalSimplifyTree(t->right, &okr, quiet);
    if (!okl || !okr) {
        *ok = 0;
        return;
    }
    BinaryTree* L = t->left;
    BinaryTree* R = t->right;

    // 1. both operands constant
    if (IsConst(L) && IsConst(R) && t->kind >= EXPR_FUNCTION && t->kind <= EXPR_OR) {
        // When FoldBinary declines (smin, smax, sabs, lsqrta with a non-positive bound) the
        // identities below are still tried.
        if (FoldBinary(t, ok, quiet)) return;
    }
    // 2. one-argument function of a constant
    if (t->kind == EXPR_FUNCTION && !L && IsConst(R)) {
        FoldUnary(t, ok, quiet);
        return;
    }
    // 3. max or min of one non-constant argument
    if (t->kind == EXPR_FUNCTION && !L && R && (t->index == EXPR_F_MAX || t->index == EXPR_F_MIN)) {
        // max(x) or min(x) with a single non-constant argument becomes x itself.
        Melt(t, R);
        return;
    }
    // 4. identities
    switch (t->kind) {
    case EXPR_TIMES:
        if (IsConstValue(R, 1.0)) { Melt(t, L); return; }
        if (IsConstValue(L, 1.0)) { Melt(t, R); return; }
        if (IsConstValue(L, 0.0)) { Melt(t, L); return; }
        if (IsConstValue(R, 0.0)) { Melt(t, R); return; }
        break;
    case EXPR_DIVIDE:
        if (IsConstValue(R, 1.0)) { Melt(t, L); return; }
        if (IsConstValue(L, 0.0)) { Melt(t, L); return; }
        // Through CompareTree's commutative matching, (a+b)/(b+a) also folds to 1.
        if (CompareTree(L, R)) { MakeConstant(t, 1.0); return; }
        break;
    case EXPR_POWER:
        if (IsConstValue(R, 1.0)) { Melt(t, L); return; }
        break;
    case EXPR_PLUS:
        if (IsConstValue(R, 0.0)) { Melt(t, L); return; }
        if (IsConstValue(L, 0.0)) { Melt(t, R); return; }
        break;
    case EXPR_MINUS:
        if (IsConstValue(R, 0.0)) { Melt(t, L); return; }
        if (CompareTree(L, R)) { MakeConstant(t, 0.0); return; }
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Differentiation
// ---------------------------------------------------------------------------

namespace {
// Each helper builds a new node that owns the subtrees passed in; Cp gives an independent copy, so
// a derivative tree shares no nodes with its input tree.
BinaryTree* C(double v) { return NewConstantNode(v); }
BinaryTree* Op(int32_t kind, BinaryTree* a, BinaryTree* b) { return NewOperatorNode(kind, a, b); }
BinaryTree* Fn(int32_t index, BinaryTree* u) { return NewFunctionNode(index, nullptr, u); }
BinaryTree* Fn2(int32_t index, BinaryTree* a, BinaryTree* b) { return NewFunctionNode(index, a, b); }
BinaryTree* Cp(const BinaryTree* t) { return CopyTree(t); }
// Only sets the bracketed flag and returns the same node.
BinaryTree* Br(BinaryTree* t) { t->bracketed = 1; return t; }
}  // namespace

// Declared ahead because SmoothDeriv and FunctionDeriv call Deriv, and Deriv calls them back.
static BinaryTree* Deriv(const BinaryTree* t, int k, int quiet);

// d(u)/den where den is built from u: the common shape of the arc functions.
static BinaryTree* OverSqrt(const BinaryTree* u, BinaryTree* du, BinaryTree* inner) {
    (void)u;
    // Builds du / sqrt(inner) and takes ownership of both du and inner.
    return Op(EXPR_DIVIDE, du, Fn(EXPR_F_SQRT, inner));
}

// The smooth functions sabs, smin and smax written piecewise with plain
// operators, with the same pieces and bounds as their evaluation; their
// derivative is the derivative of that tree, so that it follows the smooth
// blend inside the band instead of jumping like abs, min or max.
static BinaryTree* SmoothDeriv(const BinaryTree* t, int k, int quiet) {
    const BinaryTree* a = t->left;
    const BinaryTree* b = t->right;
    BinaryTree* tmp = nullptr;
    if (t->index == EXPR_F_SABS) {
        // a >= w: a;  a <= -w: -a;  else a^2/(2w) + w/2  (w kept away from 0
        // in the blend, which is only selected when w > 0)
        const BinaryTree* w = b;
        // The blend is a^2/(2*max(w, 1e-100)) + w/2; with w = 1 and a = 0.5 it gives 0.25/2 + 0.5
        // = 0.625, and at a = ±w it equals w, matching the outer pieces.
        BinaryTree* blend = Op(EXPR_PLUS,
                               Op(EXPR_DIVIDE, Op(EXPR_POWER, Cp(a), C(2.0)),
                                  Op(EXPR_TIMES, C(2.0), Fn2(EXPR_F_MAX, Cp(w), Fn(EXPR_F_MAX, C(1.0e-100))))),
                               Op(EXPR_DIVIDE, Cp(w), C(2.0)));
        BinaryTree* negW = Op(EXPR_TIMES, C(-1.0), Cp(w));
        // Each comparison evaluates to 0 or 1, so the indicator products add up to exactly one
        // selected piece; the comparisons differentiate to 0, so each piece's derivative is kept
        // only where that piece applies.
        BinaryTree* inner = Op(EXPR_PLUS,
                               Op(EXPR_TIMES, Op(EXPR_LE, Cp(a), negW), Op(EXPR_TIMES, C(-1.0), Cp(a))),
                               Op(EXPR_TIMES, Op(EXPR_GT, Cp(a), Op(EXPR_TIMES, C(-1.0), Cp(w))), blend));
        tmp = Op(EXPR_PLUS, Op(EXPR_TIMES, Op(EXPR_GE, Cp(a), Cp(w)), Cp(a)),
                 Op(EXPR_TIMES, Op(EXPR_LT, Cp(a), Cp(w)), inner));
    } else {
        // width W = (|b| + 1)*1e-6
        auto W = [&]() { return Op(EXPR_TIMES, Op(EXPR_PLUS, Fn(EXPR_F_ABS, Cp(b)), C(1.0)), C(1.0e-6)); };
        auto plusW = [&]() { return Op(EXPR_PLUS, Cp(b), W()); };
        auto minusW = [&]() { return Op(EXPR_MINUS, Cp(b), W()); };
        if (t->index == EXPR_F_SMIN) {
            // a >= b+W: b;  a <= b-W: a;  else a - (a-b+W)^2/(4W)
            BinaryTree* sq = Op(EXPR_POWER, Op(EXPR_PLUS, Op(EXPR_MINUS, Cp(a), Cp(b)), W()), C(2.0));
            BinaryTree* blend = Op(EXPR_MINUS, Cp(a), Op(EXPR_DIVIDE, sq, Op(EXPR_TIMES, C(4.0), W())));
            BinaryTree* inner = Op(EXPR_PLUS, Op(EXPR_TIMES, Op(EXPR_LE, Cp(a), minusW()), Cp(a)),
                                   Op(EXPR_TIMES, Op(EXPR_GT, Cp(a), minusW()), blend));
            tmp = Op(EXPR_PLUS, Op(EXPR_TIMES, Op(EXPR_GE, Cp(a), plusW()), Cp(b)),
                     Op(EXPR_TIMES, Op(EXPR_LT, Cp(a), plusW()), inner));
        } else {
            // a <= b-W: b;  a >= b+W: a;  else a + (b+W-a)^2/(4W)
            BinaryTree* sq = Op(EXPR_POWER, Op(EXPR_MINUS, plusW(), Cp(a)), C(2.0));
            BinaryTree* blend = Op(EXPR_PLUS, Cp(a), Op(EXPR_DIVIDE, sq, Op(EXPR_TIMES, C(4.0), W())));
            BinaryTree* inner = Op(EXPR_PLUS, Op(EXPR_TIMES, Op(EXPR_GE, Cp(a), plusW()), Cp(a)),
                                   Op(EXPR_TIMES, Op(EXPR_LT, Cp(a), plusW()), blend));
            tmp = Op(EXPR_PLUS, Op(EXPR_TIMES, Op(EXPR_LE, Cp(a), minusW()), Cp(b)),
                     Op(EXPR_TIMES, Op(EXPR_GT, Cp(a), minusW()), inner));
        }
    }
    // Deriv copies whatever it needs from tmp, so tmp can be freed right after differentiating it.
    BinaryTree* d = Deriv(tmp, k, quiet);
    DestroyTree(tmp);
    return d;
}

static BinaryTree* FunctionDeriv(const BinaryTree* t, int k, int quiet) {
    // One-argument functions hold their argument on the right; two-argument ones have the first
    // argument on the left and the second on the right.
    const BinaryTree* u = t->right;   // argument, or second argument
    const BinaryTree* a = t->left;    // first argument of two
    // Each call builds a new derivative tree, so du() can be used in several places without
    // sharing nodes.
    auto du = [&]() { return Deriv(u, k, quiet); };
    auto usq = [&]() { return Op(EXPR_POWER, Cp(u), C(2.0)); };
    switch (t->index) {
    case EXPR_F_SIN: return Op(EXPR_TIMES, du(), Fn(EXPR_F_COS, Cp(u)));
    case EXPR_F_COS: return Op(EXPR_TIMES, Op(EXPR_TIMES, C(-1.0), du()), Fn(EXPR_F_SIN, Cp(u)));
    case EXPR_F_TAN:
        return Op(EXPR_DIVIDE, du(), Op(EXPR_TIMES, Fn(EXPR_F_COS, Cp(u)), Fn(EXPR_F_COS, Cp(u))));
    case EXPR_F_ASIN: return OverSqrt(u, du(), Op(EXPR_MINUS, C(1.0), usq()));
    case EXPR_F_ACOS:
        return Op(EXPR_TIMES, C(-1.0), OverSqrt(u, du(), Op(EXPR_MINUS, C(1.0), usq())));
    // usq() - (-1) is u^2 + 1.
    case EXPR_F_ASINH: return OverSqrt(u, du(), Op(EXPR_MINUS, usq(), C(-1.0)));
    case EXPR_F_ACOSH: return OverSqrt(u, du(), Op(EXPR_MINUS, usq(), C(1.0)));
    case EXPR_F_ATAN: return Op(EXPR_DIVIDE, du(), Op(EXPR_PLUS, C(1.0), usq()));
    case EXPR_F_ATANH: return Op(EXPR_DIVIDE, du(), Op(EXPR_MINUS, C(1.0), usq()));
    case EXPR_F_ATAN2: {
        // (b*d(a) - a*d(b)) / (a^2 + b^2): the derivative of atan(a/b)
        // written so that it stays finite where b = 0
        if (!a) return Deriv(u, k, quiet);
        return Op(EXPR_DIVIDE,
                  Br(Op(EXPR_MINUS, Op(EXPR_TIMES, Cp(u), Deriv(a, k, quiet)),
                        Op(EXPR_TIMES, Cp(a), Deriv(u, k, quiet)))),
                  Op(EXPR_PLUS, Op(EXPR_POWER, Cp(a), C(2.0)), Op(EXPR_POWER, Cp(u), C(2.0))));
    }
    case EXPR_F_SABS:
        if (a) return SmoothDeriv(t, k, quiet);
        // sabs without a first argument is differentiated like abs.
        [[fallthrough]];
    case EXPR_F_ABS:
    case EXPR_F_FABS: {
        const BinaryTree* x = u;
        // sgn is 2*(x>=0) - 1: x = -2 gives -1, and x = 0 gives +1.
        BinaryTree* sgn = Br(Op(EXPR_MINUS, Op(EXPR_TIMES, C(2.0), Br(Op(EXPR_GE, Cp(x), C(0.0)))), C(1.0)));
        return Op(EXPR_TIMES, Deriv(x, k, quiet), sgn);
    }
    case EXPR_F_SQRT: return Op(EXPR_DIVIDE, du(), Op(EXPR_TIMES, Fn(EXPR_F_SQRT, Cp(u)), C(2.0)));
    case EXPR_F_EXP: return Op(EXPR_TIMES, du(), Fn(EXPR_F_EXP, Cp(u)));
    case EXPR_F_LOG: return Op(EXPR_DIVIDE, du(), Cp(u));
    // log10(u) differentiates to du/(u*ln 10); ln 10 is folded into a constant when the tree is
    // built.
    case EXPR_F_LOG10: return Op(EXPR_DIVIDE, du(), Op(EXPR_TIMES, Cp(u), C(std::log(10.0))));
    case EXPR_F_SINH: return Op(EXPR_TIMES, du(), Fn(EXPR_F_COSH, Cp(u)));
    case EXPR_F_COSH: return Op(EXPR_TIMES, du(), Fn(EXPR_F_SINH, Cp(u)));
    case EXPR_F_TANH:
        // Copying the whole node t gives tanh(u), so the derivative is du*(1 - tanh(u)^2).
        return Op(EXPR_TIMES, du(), Op(EXPR_MINUS, C(1.0), Op(EXPR_POWER, Cp(t), C(2.0))));
    case EXPR_F_SMAX:
    case EXPR_F_SMIN:
        if (a) return SmoothDeriv(t, k, quiet);
        return du();
    case EXPR_F_MAX:
    case EXPR_F_MIN: {
        if (!a) return du();   // one argument
        bool isMax = (t->index == EXPR_F_MAX);
        // For max, a >= b selects a, so ties take a's derivative; for min, a < b selects a, so
        // ties take b's derivative.
        BinaryTree* ca = Op(isMax ? EXPR_GE : EXPR_LT, Cp(a), Cp(u));
        BinaryTree* cb = Op(isMax ? EXPR_LT : EXPR_GE, Cp(a), Cp(u));
        return Op(EXPR_PLUS, Op(EXPR_TIMES, Deriv(a, k, quiet), ca), Op(EXPR_TIMES, du(), cb));
    }
    case EXPR_F_SIGN: {
        // sign(a, b) = |a|*sgn(b): the derivative carries the sign of a as
        // well as that of b, d(a)*((2*(a>=0))-1)*sign(1, b).
        if (!a) return C(0.0);
        BinaryTree* sgnA = Br(Op(EXPR_MINUS, Op(EXPR_TIMES, C(2.0), Br(Op(EXPR_GE, Cp(a), C(0.0)))), C(1.0)));
        // Example: a = -3, b = 2 gives d(a)*(-1)*1, matching sign(a, b) = 3 - ... = -a there.
        return Op(EXPR_TIMES, Op(EXPR_TIMES, Deriv(a, k, quiet), sgnA), Fn2(EXPR_F_SIGN, C(1.0), Cp(u)));
    }
    case EXPR_F_LSQRTA: {
        if (!a) return C(0.0);
        // lsqrta(x, c) written piecewise with plain functions; the square
        // roots take max(abs(x), c), which equals |x| wherever that piece is
        // selected, so that no piece leaves its domain (or divides by zero)
        // in the region where it is multiplied by 0.
        const BinaryTree* x = a;
        const BinaryTree* c = u;
        // The inner max with one argument is c itself, so the root is sqrt(max(|x|, c)).
        auto root = [&]() {
            return Fn(EXPR_F_SQRT, Fn2(EXPR_F_MAX, Fn(EXPR_F_ABS, Cp(x)), Fn(EXPR_F_MAX, Cp(c))));
        };
        BinaryTree* below = Op(EXPR_TIMES, Br(Op(EXPR_LT, Cp(x), Br(Op(EXPR_TIMES, C(-1.0), Cp(c))))),
                               Br(Op(EXPR_TIMES, C(-1.0), root())));
        BinaryTree* middle = Op(EXPR_TIMES, Br(Op(EXPR_LE, Fn(EXPR_F_ABS, Cp(x)), Cp(c))),
                                Br(Op(EXPR_DIVIDE, Cp(x), Fn(EXPR_F_SQRT, Cp(c)))));
        BinaryTree* above = Op(EXPR_TIMES, Br(Op(EXPR_GT, Cp(x), Cp(c))), root());
        // Built with the same indicator-product scheme as SmoothDeriv, then differentiated and
        // freed.
        BinaryTree* tmp = Op(EXPR_PLUS, below, Br(Op(EXPR_PLUS, Br(middle), Br(above))));
        BinaryTree* d = Deriv(tmp, k, quiet);
        DestroyTree(tmp);
        return d;
    }
    case EXPR_F_MOD:
        // mod with a single argument differentiates as its argument.
        if (!a) return du();
        // Only d(a) is returned: the count of whole periods removed is treated as constant.
        return Deriv(a, k, quiet);
    case EXPR_F_FLOOR:
    case EXPR_F_CEIL:
    // Piecewise constant functions differentiate to 0.
    case EXPR_F_ROUND: return C(0.0);
    default:
        // This message is printed whatever the quiet level, and the derivative is taken as 0.
        zelfprintf(stderr, "GetFunctionDerivative : Function type not implemented yet (index=%d).\n", t->index);
        return C(0.0);
    }
}

static BinaryTree* Deriv(const BinaryTree* t, int k, int quiet) {
    // A missing subtree, such as the empty left child of a one-argument function, differentiates
    // to 0.
    if (!t) return C(0.0);
    const BinaryTree* a = t->left;
    const BinaryTree* b = t->right;
    switch (t->kind) {
    // Variables match by index: 1 for variable k, 0 for any other.
    case EXPR_VARIABLE: return C(t->index == k ? 1.0 : 0.0);
    case EXPR_CONSTANT:
    // Comparisons and logical operators take only the values 0 and 1, so they differentiate to 0.
    case EXPR_GT: case EXPR_GE: case EXPR_LT: case EXPR_LE:
    case EXPR_EQ: case EXPR_NE: case EXPR_AND: case EXPR_OR:
        return C(0.0);
    case EXPR_PLUS: return Op(EXPR_PLUS, Deriv(a, k, quiet), Deriv(b, k, quiet));
    case EXPR_MINUS: return Op(EXPR_MINUS, Deriv(a, k, quiet), Deriv(b, k, quiet));
    case EXPR_TIMES:
        // Product rule: da*b + a*db.
        return Br(Op(EXPR_PLUS, Op(EXPR_TIMES, Deriv(a, k, quiet), Cp(b)),
                     Op(EXPR_TIMES, Cp(a), Deriv(b, k, quiet))));
    case EXPR_DIVIDE:
        // Quotient rule: (b*da - a*db)/b^2.
        return Op(EXPR_DIVIDE,
                  Br(Op(EXPR_MINUS, Op(EXPR_TIMES, Cp(b), Deriv(a, k, quiet)),
                        Op(EXPR_TIMES, Cp(a), Deriv(b, k, quiet)))),
                  Op(EXPR_POWER, Cp(b), C(2.0)));
    case EXPR_POWER: {
        // The exponent's derivative is built once and reused: differentiating
        // it a second time would double the work at every level of a power
        // tower (x^x^x^...), an exponential cost.
        BinaryTree* db = Deriv(b, k, quiet);
        BinaryTree* dbSimple = Cp(db);
        int ok = 1;
        // The simplification works on a copy, so db itself stays untouched for later use; its
        // messages follow the caller's quiet level.
        LocalSimplifyTree(dbSimple, &ok, quiet);
        // Example: for x^3, db simplifies to 0 and the power rule is used; for x^x, db is 1 and
        // the general form is used.
        bool constExponent = IsConstValue(dbSimple, 0.0);
        DestroyTree(dbSimple);
        if (constExponent) {
            DestroyTree(db);
            // Power rule: b*da*a^(b-1).
            return Op(EXPR_TIMES, Op(EXPR_TIMES, Cp(b), Deriv(a, k, quiet)),
                      Op(EXPR_POWER, Cp(a), Op(EXPR_MINUS, Cp(b), C(1.0))));
        }
        // General form (db*log(a) + b*da/a)*a^b; db is used here, so the sum takes ownership of
        // it.
        BinaryTree* sum = Br(Op(EXPR_PLUS, Op(EXPR_TIMES, db, Fn(EXPR_F_LOG, Cp(a))),
                                Op(EXPR_DIVIDE, Op(EXPR_TIMES, Cp(b), Deriv(a, k, quiet)), Cp(a))));
        // Copying t gives the factor a^b.
        return Op(EXPR_TIMES, sum, Cp(t));
    }
    case EXPR_FUNCTION: return FunctionDeriv(t, k, quiet);
    default:
        // Any other kind, such as EXPR_NOT, is reported whatever the quiet level and
        // differentiates to 0.
        zelfprintf(stderr, "DifferentiateBinaryTree : tree type (%d) not handled yet.\n", t->kind);
        return C(0.0);
    }
}

BinaryTree* DifferentiateBinaryTree(const BinaryTree* tree, int k, int quietLevel) {
    // The input tree is not modified; the caller owns the returned tree and frees it with
    // DestroyTree.
    return Deriv(tree, k, quietLevel);
}

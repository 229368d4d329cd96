// The expression language: parse trees, the per-system forest of stored
// expressions, the parser, the simplifier, the symbolic differentiator, the
// evaluator with discontinuity locking and the handle API.
//
// Expressions are texts over named variables ("2*x^2 + max(a,b)"); a stored
// expression is known by its handle, the index of its entry in the forest of
// the current system (property slot "BINARYTREE").
#pragma once

#include <atomic>
#include <cstdint>

// Token and node kinds.
enum : int32_t {
    EXPR_NONE = 0,        // error marker, never in a finished tree
    EXPR_FUNCTION = 1,    // function call, index = function index
    EXPR_VARIABLE = 2,    // caller's variable, index = variable number
    EXPR_CONSTANT = 3,    // number, pi or numeric global parameter
    EXPR_LBRACKET = 4,
    EXPR_RBRACKET = 5,
    EXPR_PLUS = 6,
    EXPR_MINUS = 7,
    EXPR_TIMES = 8,
    EXPR_DIVIDE = 9,
    EXPR_POWER = 10,      // "**" or "^"
    EXPR_COMMA = 11,
    EXPR_GT = 12,
    EXPR_GE = 13,
    EXPR_LT = 14,
    EXPR_LE = 15,
    EXPR_EQ = 16,
    EXPR_NE = 17,
    EXPR_AND = 18,
    EXPR_OR = 19,
    EXPR_NOT = 20,        // never evaluable
};

// Function indices (position in the function table).
enum : int32_t {
    EXPR_F_SIN = 0, EXPR_F_COS, EXPR_F_TAN, EXPR_F_ASIN, EXPR_F_ACOS, EXPR_F_ATAN, EXPR_F_ATAN2,
    EXPR_F_ABS, EXPR_F_FABS, EXPR_F_SQRT, EXPR_F_EXP, EXPR_F_LOG, EXPR_F_LOG10, EXPR_F_MAX,
    EXPR_F_MIN, EXPR_F_SINH, EXPR_F_COSH, EXPR_F_TANH, EXPR_F_ASINH, EXPR_F_ACOSH, EXPR_F_ATANH,
    EXPR_F_SIGN, EXPR_F_LSQRTA, EXPR_F_MOD, EXPR_F_FLOOR, EXPR_F_CEIL, EXPR_F_ROUND, EXPR_F_SMIN,
    EXPR_F_SMAX, EXPR_F_SABS,
    EXPR_NFUNCTIONS
};

struct ExprFunctionInfo {
    const char* name;
    int32_t args;          // 1, 2, or -1 for a variable number of arguments
};
extern const ExprFunctionInfo ExprFunctionTable[EXPR_NFUNCTIONS];

// Kept branch of a node that has not been evaluated freely yet.
constexpr int32_t EXPR_BRANCH_UNSET = INT32_MIN;

// One node of a parse tree; every node is a separate heap record.
struct BinaryTree {
    int32_t kind;
    int32_t previousKind;  // on the root while parsing: kind of the token read last
    int32_t index;         // function index (kind 1) or variable index (kind 2); -1 otherwise
    double value;          // the constant (kind 3)
    int32_t argCount;      // kind 1: argument count from the function table; -1 otherwise
    int32_t bracketed;     // 1 when the node is the root of a bracketed group
    int32_t lockedBranch;  // branch memory of discontinuity locking
    double periodCount;    // mod nodes: whole periods removed (kept branch of mod)
    BinaryTree* left;
    BinaryTree* right;
    BinaryTree* parent;
};

// One stored expression; its index in the forest is the expression handle.
// An entry whose root is absent is free.
struct MasterExp {
    int32_t nVars;
    char** names;                 // copies of the variable names
    int32_t handleDisc;           // discontinuity-handling flag (1 at creation)
    BinaryTree* root;
    BinaryTree** firstDerivs;     // absent, or nVars slots
    BinaryTree** secondDerivs;    // absent, or nVars*(nVars+1)/2 slots
};

// The expression forest of one system (property slot "BINARYTREE").  The
// record is a plain calloc'ed block, released with free() by the system.
struct Forest {
    int32_t count;
    MasterExp* entries;
    int32_t quietLevel;           // 0 to 2
};

extern "C" {
// Cached slot index of "BINARYTREE" (-1 until first looked up).
extern std::atomic<int> FOREST_PROP_IDX;   // looked up by whichever thread comes first

// ---- parsing and storing (handles >= 0, or -1) ----
int CheckExpressionAndTokensQuietly(void* ignored, const char* text, int n, char** names,
                                    int tokenCheck, int quiet);
int CheckExpression(const char* text, int n, char** names);
int CheckExpressionAndTokens(const char* text, int n, char** names, int tokenCheck);
int CheckExpressionQuietly(void* ignored, const char* text, int n, char** names, int quiet);
void BeQuiet(void);
int DifferExpression(const char* text, int n, char** names, int order, const int* indices);

// Hands the runtime this language's compiler and evaluator (the table
// transforms of processdata_ use them); 0.  createModel calls it, so every
// system made over a model has them; a program that makes a system without a
// model calls it itself.  Nothing is attached by merely linking the library.
int ZelAttachExpressionLanguage(void);

// ---- forest of the current system ----
Forest* GetForest(void);              // created on first use
void DestroyAllBinaryTrees(int code, void* forest);   // at-end callback

// ---- evaluation and the handle API (underscore names: arguments by address) ----
int expeval_(int* handle, double* values, double* result);
int expevald_(int* handle, int* k, double* values, double* result);
int expevald2_(int* handle, int* k12, double* values, double* result);
double EvaluateExpression(int handle, double* values);
int expfree_(int* handle);
int exphandledisc_(int* handle, int* flag);
int expsetquieteval_(int* level);
int expgetquieteval_(void);
int EvaluateUnitPowers(int handle, const int* exponents, int* result);
}

// Releases one entry of the forest (its trees and name copies); the entry
// becomes free for reuse.
void ExprFreeEntry(MasterExp* e);

// ---- tree primitives (C++ interface of the expression modules) ----
BinaryTree* NewTreeNode(int32_t kind);                // "GetBinaryTreePtr"
BinaryTree* NewConstantNode(double value);
BinaryTree* NewFunctionNode(int32_t index, BinaryTree* left, BinaryTree* right);
BinaryTree* NewOperatorNode(int32_t kind, BinaryTree* left, BinaryTree* right);
void DestroyTree(BinaryTree* tree);
BinaryTree* CopyTree(const BinaryTree* tree);
bool CompareTree(const BinaryTree* a, const BinaryTree* b);

// Simplifies in place; *ok becomes 0 when a constant could not be folded validly.
void LocalSimplifyTree(BinaryTree* tree, int* ok, int quietLevel);
// Returns a new tree: the partial derivative along variable k (0-based).
BinaryTree* DifferentiateBinaryTree(const BinaryTree* tree, int k, int quietLevel);


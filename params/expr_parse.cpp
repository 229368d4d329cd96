// Parsing of expression texts into binary trees and their storage in the
// expression forest of the current system.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "params/expr_tree.h"
#include "params/globalparams.h"
#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/processdata.h"
#include "runtime/propslots.h"
#include "runtime/table_text.h"
#include "runtime/zelsystem.h"

extern "C" {
// Parses an expression text into a binary tree and stores it in a forest kept per global system,
// returning the slot index as the expression's handle. The entry points first check the whole
// text: allowed characters, balanced brackets, a bound on operators, and optionally the caller's
// variable names. BuildTree then scans left to right, hanging each operand at the end of the
// tree's right spine and pushing each operator down that spine by precedence; brackets and
// function arguments recurse into BuildTree. The tree is simplified and StoreTree reuses a free
// slot or grows the forest, copying the variable names. FOREST_PROP_IDX caches the property slot
// index of the forest and stays -1 until GetForest first resolves it.
std::atomic<int> FOREST_PROP_IDX{-1};
}

namespace {

// Plain ASCII ranges, so the results do not depend on the locale; a name is a letter followed by
// letters, digits or underscores.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Callers keep pos <= s.size(); the size test comes first so the loop never reads past the end of
// s.
bool StartsWithNoCase(const std::string& s, size_t pos, const char* word, size_t len) {
    if (s.size() - pos < len) return false;
    for (size_t i = 0; i < len; ++i)
        if (Lower(s[pos + i]) != Lower(word[i])) return false;
    return true;
}

// A name token matches at pos when the text starts with it (any case) and
// the character after it cannot continue a name.
bool NameMatches(const std::string& s, size_t pos, const char* name) {
    // A null or empty name never matches, so no entry can match with zero length. Example: name
    // "x" matches at "x+1" but not at "x1+1", where '1' continues the name.
    if (!name || !*name) return false;
    size_t len = std::strlen(name);
    if (!StartsWithNoCase(s, pos, name, len)) return false;
    return pos + len == s.size() || !IsNameChar(s[pos + len]);
}

// Relies on EXPR_PLUS..EXPR_POWER and EXPR_GT..EXPR_NOT each being consecutive values; function,
// variable and constant kinds fall outside both ranges.
bool IsOperatorKind(int32_t k) { return (k >= EXPR_PLUS && k <= EXPR_POWER) || (k >= EXPR_GT && k <= EXPR_NOT); }

// Whether a new operator of kind op walks down past an (unbracketed) node of
// kind k: operators of lower precedence are passed, so that the new one binds
// tighter; powers also pass powers (right-associative).
bool PassesOver(int32_t op, int32_t k) {
    auto in = [k](std::initializer_list<int32_t> ks) {
        for (int32_t x : ks)
            if (x == k) return true;
        return false;
    };
    // An operator never passes a node of its own level except power, which gives left association
    // for the others and right association for powers: "a-b-c" reads as (a-b)-c, while "2^3^2"
    // reads as 2^(3^2). EXPR_NOT and function nodes match no list, so every operator stops at
    // them.
    switch (op) {
    case EXPR_OR: return false;
    case EXPR_AND: return in({EXPR_OR});
    case EXPR_EQ: case EXPR_NE: return in({EXPR_AND, EXPR_OR});
    case EXPR_GT: case EXPR_GE: case EXPR_LT: case EXPR_LE:
        return in({EXPR_EQ, EXPR_NE, EXPR_AND, EXPR_OR});
    case EXPR_PLUS: case EXPR_MINUS:
        return in({EXPR_GT, EXPR_GE, EXPR_LT, EXPR_LE, EXPR_EQ, EXPR_NE, EXPR_AND, EXPR_OR});
    case EXPR_TIMES: case EXPR_DIVIDE:
        return in({EXPR_PLUS, EXPR_MINUS, EXPR_GT, EXPR_GE, EXPR_LT, EXPR_LE, EXPR_EQ, EXPR_NE,
                   EXPR_AND, EXPR_OR});
    case EXPR_POWER:
        return in({EXPR_TIMES, EXPR_DIVIDE, EXPR_POWER, EXPR_PLUS, EXPR_MINUS, EXPR_GT, EXPR_GE,
                   EXPR_LT, EXPR_LE, EXPR_EQ, EXPR_NE, EXPR_AND, EXPR_OR});
    default: return false;
    }
}

// Most operators, function calls and brackets that one expression may hold.
constexpr int kMaxExprOperators = 2000;

// n and names are the caller's variables; gpCount, gpNames and gpValues are parallel tables of
// global parameters, with gpCount 0 when none are available.
struct ParseCtx {
    int n;
    char** names;
    int quiet;          // caret messages suppressed when 1
    int gpCount;
    char** gpNames;
    double* gpValues;
};

// The caret is printed after caret blanks, so it stands under the character at index caret of
// text.
void CaretMessage(const ParseCtx& c, const char* message, const std::string& text, size_t caret) {
    if (c.quiet) return;
    std::string blanks(caret, ' ');
    zelfprintf(stderr, "\n\n%s\n%s\n", message, text.c_str());
    zelfprintf(stderr, "%s^\n\n", blanks.c_str());
}

// Parse error: message with the rest of the text from the failing token.
void ParseError(const ParseCtx& c, const char* message, const std::string& s, size_t pos) {
    // The text shown already begins at the failing token, so the caret goes in column 0; a pos
    // past the end shows empty text.
    CaretMessage(c, message, pos <= s.size() ? s.substr(pos) : std::string(), 0);
}

// Position of the ")" that closes the "(" at open, or npos.
size_t MatchingBracket(const std::string& s, size_t open) {
    // open must index a "("; depth counts nesting, so for "(a(b))" with open 0 the result is 5.
    // npos means the bracket is never closed.
    int depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
        if (s[i] == '(') ++depth;
        else if (s[i] == ')' && --depth == 0) return i;
    }
    return std::string::npos;
}

// The end of the right spine is where the next operand must hang; an empty tree gives nullptr.
BinaryTree* SpineEnd(BinaryTree* root) {
    BinaryTree* t = root;
    while (t && t->right) t = t->right;
    return t;
}

// Reads a number at pos: digits, optional "." and digits, optional exponent
// marker (e, E, d, D), optional sign and one to three digits.  Returns the
// length (0 when the text there is not a valid number) and the value.
size_t ReadNumber(const std::string& s, size_t pos, double* value) {
    // Example: "1.5d+3" gives length 6 and value 1500. ".5" and "1." are accepted; "1e1234" reads
    // only "1e123" and leaves "4" for the caller.
    size_t p = pos;
    size_t digits = 0;
    while (p < s.size() && IsDigit(s[p])) ++p, ++digits;
    if (p < s.size() && s[p] == '.') {
        ++p;
        while (p < s.size() && IsDigit(s[p])) ++p, ++digits;
    }
    // No digit before or after the point, as in "." or "e5", is not a number.
    if (digits == 0) return 0;
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E' || s[p] == 'd' || s[p] == 'D')) {
        size_t q = p + 1;
        if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
        size_t ed = 0;
        while (q < s.size() && ed < 3 && IsDigit(s[q])) ++q, ++ed;
        // "2e" or "2e+" without exponent digits is refused as a whole rather than read as "2".
        if (ed == 0) return 0;
        p = q;
    }
    // The one number reader of the runtime: locale-independent, d/D exponents.
    // A value beyond the range of a double is not a number here; one below the
    // smallest double reads as 0.
    std::string_view text(s.data() + pos, p - pos);
    double v = 0.0;
    // The view must be consumed in full by scanReal, so any text it cannot read makes the whole
    // number invalid.
    if (!zeltab::scanReal(text, v) || !text.empty() || std::isinf(v)) return 0;
    *value = v;
    return p - pos;
}

// BuildTree and BuildArguments call each other for bracket contents and arguments.
BinaryTree* BuildTree(std::string s, const ParseCtx& c);

// Splits function arguments at commas outside inner brackets.
std::vector<std::string> SplitArguments(const std::string& content) {
    // Commas inside inner brackets do not split: "a,(b,c)" gives "a" and "(b,c)". A trailing comma
    // leaves an empty last piece, which the caller refuses.
    std::vector<std::string> pieces;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '(') ++depth;
        else if (content[i] == ')') --depth;
        else if (content[i] == ',' && depth == 0) {
            pieces.push_back(content.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(content.substr(start));
    return pieces;
}

// Returns false as soon as a ")" has no open partner, and also when any "(" stays open.
bool Balanced(const std::string& s) {
    int depth = 0;
    for (char ch : s) {
        if (ch == '(') ++depth;
        else if (ch == ')' && --depth < 0) return false;
    }
    return depth == 0;
}

// Attaches the arguments (bracket content) to function node fn.
bool BuildArguments(BinaryTree* fn, const std::string& content, const std::string& s, size_t fpos,
                    const ParseCtx& c) {
    // The table gives 1, 2 or -1 (any count) arguments for the function node's index.
    int args = ExprFunctionTable[fn->index].args;
    // A single argument is parsed as one whole expression and marked like a bracketed group.
    if (args == 1) {
        if (content.empty()) return false;
        BinaryTree* arg = BuildTree(content, c);
        if (!arg) return false;
        arg->bracketed = 1;
        fn->right = arg;
        arg->parent = fn;
        return true;
    }
    if (args != 2 && args != -1) {
        zelfprintf(stderr, "\n\nA function may have 2 arguments or a variable number of arguments only.\n\n");
        zelfprintf(stderr, "Scanning \"%s\"\n\n", content.c_str());
        return false;
    }
    // For two or variable arguments, content shorter than three characters, such as "a," or "x",
    // is refused before splitting.
    if (content.size() < 3) {
        ParseError(c, "Error in function arguments", s, fpos);
        return false;
    }
    std::vector<std::string> pieces = SplitArguments(content);
    for (const std::string& p : pieces) {
        // Empty pieces come from ",," or a leading or trailing comma.
        if (p.empty()) return false;
        if (!Balanced(p)) {
            CaretMessage(c, "Cannot find a valid fuction argument in string", p, 0);
            CaretMessage(c, "Unable to process function arguments.", content, 0);
            return false;
        }
    }
    // A two-argument function needs exactly two pieces: "f(a)" and "f(a,b,c)" are both refused.
    if (args == 2 && pieces.size() == 1) {
        zelfprintf(stderr, "\nUnable to deal with function arguments.\n");
        return false;
    }
    if (args == 2 && pieces.size() > 2) {
        ParseError(c, "Too many arguments for function.", s, fpos);
        return false;
    }
    // If one piece fails, the trees built so far are freed here; fn itself is already in the
    // caller's tree and is freed by its fail().
    std::vector<BinaryTree*> trees;
    for (const std::string& p : pieces) {
        BinaryTree* t = BuildTree(p, c);
        if (!t) {
            for (BinaryTree* u : trees) DestroyTree(u);
            return false;
        }
        trees.push_back(t);
    }
    if (args == 2) {
        fn->left = trees[0];
        fn->right = trees[1];
        trees[0]->parent = fn;
        trees[1]->parent = fn;
        return true;
    }
    // Variable argument count: a chain of nodes of the same function, the
    // last one without left child.
    BinaryTree* node = fn;
    for (size_t i = 0; i + 1 < trees.size(); ++i) {
        node->left = trees[i];
        trees[i]->parent = node;
        BinaryTree* next = NewFunctionNode(fn->index, nullptr, nullptr);
        node->right = next;
        next->parent = node;
        node = next;
    }
    node->right = trees.back();
    trees.back()->parent = node;
    return true;
}

// Records what the previous token was, so that "-" can tell a binary minus from one that must be
// bracketed with its operand.
enum class Last { None, Operator, Operand, Group, Arguments };

// Parses one (sub)expression, blanks already removed.  Returns the tree, or
// nullptr after printing the reason.
BinaryTree* BuildTree(std::string s, const ParseCtx& c) {
    // root grows as tokens are read; pos indexes s, which may be rewritten while scanning.
    BinaryTree* root = nullptr;
    Last last = Last::None;
    size_t pos = 0;

    // Frees the partial tree with everything attached to it, so each error path only has to free
    // nodes not yet attached.
    auto fail = [&]() -> BinaryTree* {
        DestroyTree(root);
        return nullptr;
    };
    // An operand (variable, constant, group) hangs below the operator or
    // function at the end of the right spine.
    auto attachOperand = [&](BinaryTree* node, const char* message) -> bool {
        if (!root) {
            root = node;
            return true;
        }
        BinaryTree* end = SpineEnd(root);
        if (!(IsOperatorKind(end->kind) || end->kind == EXPR_FUNCTION)) {
            ParseError(c, message, s, pos);
            DestroyTree(node);
            return false;
        }
        end->right = node;
        node->parent = end;
        return true;
    };
    auto addOperator = [&](int32_t kind, size_t len) -> bool {
        if (!root || pos + len >= s.size() || IsOperatorKind(SpineEnd(root)->kind)) {
            ParseError(c, "Cannot add arithmetic operation", s, pos);
            return false;
        }
        BinaryTree* parent = nullptr;
        BinaryTree* node = root;
        while (node && !node->bracketed && PassesOver(kind, node->kind)) {
            parent = node;
            node = node->right;
        }
        BinaryTree* op = NewOperatorNode(kind, node, nullptr);
        if (parent) {
            parent->right = op;
            op->parent = parent;
        } else {
            root = op;
        }
        pos += len;
        last = Last::Operator;
        return true;
    };
    // Unary "-" or "!" as first token: an operator node with a constant left operand.
    auto addUnary = [&](int32_t kind, double leftValue) -> bool {
        if (pos + 1 >= s.size()) {
            ParseError(c, "Cannot add arithmetic operation", s, pos);
            return false;
        }
        root = NewOperatorNode(kind, NewConstantNode(leftValue), nullptr);
        pos += 1;
        last = Last::Operator;
        return true;
    };

    while (pos < s.size()) {
        const char ch = s[pos];
        const size_t rest = s.size() - pos;

        // Empty brackets "()" are refused. The group is marked bracketed so that later operators
        // stop at it: in "(a+b)*c", "*" stops at the group root instead of passing "+" and giving
        // a+(b*c).
        if (ch == '(') {
            size_t close = MatchingBracket(s, pos);
            if (close == std::string::npos || close == pos + 1) return fail();
            BinaryTree* group = BuildTree(s.substr(pos + 1, close - pos - 1), c);
            if (!group) return fail();
            group->bracketed = 1;
            if (!attachOperand(group, "Unable to add string")) return fail();
            pos = close + 1;
            last = Last::Group;
            continue;
        }
        // A leading "+" is skipped, but a lone "+" is refused.
        if (ch == '+') {
            if (!root) {
                if (pos + 1 >= s.size()) {
                    ParseError(c, "Cannot add arithmetic operation", s, pos);
                    return fail();
                }
                ++pos;
                continue;
            }
            if (!addOperator(EXPR_PLUS, 1)) return fail();
            continue;
        }
        if (ch == '-') {
            if (!root) {
                if (!addUnary(EXPR_TIMES, -1.0)) return fail();
                continue;
            }
            if (last == Last::Operand || last == Last::Group || last == Last::Arguments) {
                if (!addOperator(EXPR_MINUS, 1)) return fail();
                continue;
            }
            // "-" after an operator: bracket it with the run of name and
            // number characters that follows, and read the group.
            size_t run = pos + 1;
            while (run < s.size() &&
                   (IsLetter(s[run]) || IsDigit(s[run]) || s[run] == '.' || s[run] == '^' ||
                    s[run] == '_' || s[run] == '/'))
                ++run;
            s = s.substr(0, pos) + "(" + s.substr(pos, run - pos) + ")" + s.substr(run);
            continue;
        }
        // "**" is tested before a single "*", so a power is never read as two multiplications.
        if (ch == '*' && rest >= 2 && s[pos + 1] == '*') {
            if (!addOperator(EXPR_POWER, 2)) return fail();
            continue;
        }
        if (ch == '^') { if (!addOperator(EXPR_POWER, 1)) return fail(); continue; }
        if (ch == '*') { if (!addOperator(EXPR_TIMES, 1)) return fail(); continue; }
        if (ch == '/') { if (!addOperator(EXPR_DIVIDE, 1)) return fail(); continue; }
        // Two-character operators are tested before ">", "<" and "!", so ">=" is not read as ">"
        // then "=". A lone "=", "&" or "|" falls through and fails as an invalid token.
        if (rest >= 2) {
            static const struct { const char* text; int32_t kind; } two[] = {
                {">=", EXPR_GE}, {"<=", EXPR_LE}, {"==", EXPR_EQ},
                {"!=", EXPR_NE}, {"&&", EXPR_AND}, {"||", EXPR_OR},
            };
            int32_t kind = EXPR_NONE;
            for (const auto& t : two)
                if (s.compare(pos, 2, t.text) == 0) kind = t.kind;
            if (kind != EXPR_NONE) {
                if (!addOperator(kind, 2)) return fail();
                continue;
            }
        }
        if (ch == '>') { if (!addOperator(EXPR_GT, 1)) return fail(); continue; }
        if (ch == '<') { if (!addOperator(EXPR_LT, 1)) return fail(); continue; }
        if (ch == '!') {
            if (!root) {
                if (!addUnary(EXPR_EQ, 0.0)) return fail();
                continue;
            }
            // "!" after an operator or directly after an operand (a!b) is not
            // a valid expression.
            ParseError(c, "Cannot add arithmetic operation", s, pos);
            return fail();
        }

        // function names
        int fidx = -1;
        size_t flen = 0;
        for (int i = 0; i < EXPR_NFUNCTIONS; ++i) {
            size_t len = std::strlen(ExprFunctionTable[i].name);
            if (len < rest && StartsWithNoCase(s, pos, ExprFunctionTable[i].name, len) && s[pos + len] == '(') {
                fidx = i;
                flen = len;
                break;
            }
        }
        if (fidx >= 0) {
            BinaryTree* fn = NewFunctionNode(fidx, nullptr, nullptr);
            // A call may follow only an operator, so "2sin(x)" is refused; at the start of the
            // text the call becomes the root.
            if (root) {
                BinaryTree* end = SpineEnd(root);
                if (!IsOperatorKind(end->kind)) {
                    ParseError(c, "Missing operator", s, pos);
                    DestroyTree(fn);
                    return fail();
                }
                end->right = fn;
                fn->parent = end;
            } else {
                root = fn;
            }
            size_t open = pos + flen;
            size_t close = MatchingBracket(s, open);
            if (close == std::string::npos) return fail();
            if (!BuildArguments(fn, s.substr(open + 1, close - open - 1), s, pos, c)) return fail();
            pos = close + 1;
            last = Last::Arguments;
            continue;
        }
        if (ch == ',') {
            ParseError(c, "Character `,' not valid in this string", s, pos);
            return fail();
        }

        // Operands are tried in order: pi, caller variables, global parameters, numbers. A
        // variable named "pi" is therefore always read as the constant, and a caller variable
        // hides a global parameter of the same name.
        BinaryTree* operand = nullptr;
        size_t len = 0;
        if (rest >= 2 && Lower(ch) == 'p' && Lower(s[pos + 1]) == 'i' &&
            (rest == 2 || !IsNameChar(s[pos + 2]))) {
            operand = NewConstantNode(M_PI);
            len = 2;
        }
        // The variable node keeps the position of the first matching name in the caller's array.
        for (int i = 0; !operand && i < c.n; ++i) {
            if (NameMatches(s, pos, c.names[i])) {
                operand = NewTreeNode(EXPR_VARIABLE);
                operand->index = i;
                len = std::strlen(c.names[i]);
            }
        }
        for (int i = 0; !operand && i < c.gpCount; ++i) {
            if (NameMatches(s, pos, c.gpNames[i])) {
                // A known but invalid global parameter is an error; the text is not tried as a
                // number.
                if (!IsGlobalParamValid(i)) {
                    ParseError(c, "Cannot extract a valid token from the string", s, pos);
                    return fail();
                }
                // The parameter's value is copied into a constant when parsing, so later changes
                // to it do not reach this tree.
                operand = NewConstantNode(c.gpValues[i]);
                len = std::strlen(c.gpNames[i]);
            }
        }
        if (!operand) {
            double v = 0.0;
            len = ReadNumber(s, pos, &v);
            if (len > 0) operand = NewConstantNode(v);
        }
        if (!operand) {
            ParseError(c, "Cannot extract a valid token from the string", s, pos);
            return fail();
        }
        if (!attachOperand(operand, "Missing operator or function")) return fail();
        pos += len;
        last = Last::Operand;
    }
    // Empty text yields nullptr with no message.
    if (!root) return nullptr;
    BinaryTree* end = SpineEnd(root);
    if (IsOperatorKind(end->kind) || end->kind == EXPR_FUNCTION) {
        // cannot happen: an operator with nothing after it is refused above
        ParseError(c, "Cannot add arithmetic operation", s, s.size());
        return fail();
    }
    return root;
}

// Copies text with its terminator; tag names the caller in the MemoryError report.
char* DupString(const char* text, const char* tag) {
    size_t len = std::strlen(text);
    char* p = static_cast<char*>(std::malloc(len + 1));
    if (!p) MemoryError(tag);
    std::memcpy(p, text, len + 1);
    return p;
}

// Token check of the caller's variable names (blanks removed in place).
bool CheckTokens(int n, char** names, int quiet) {
    if (n > 0 && !names) {
        zelfprintf(stderr, "\n\nNull token detected.\n\n");
        return false;
    }
    // Only quiet is used here, to print caret messages.
    ParseCtx c{0, nullptr, quiet, 0, nullptr, nullptr};
    for (int i = 0; i < n; ++i) {
        char* name = names[i];
        if (!name || !*name) {
            zelfprintf(stderr, "\n\nNull token detected.\n\n");
            return false;
        }
        // Blanks are taken out of the caller's own text; a name without any is
        // left untouched (never written, so read-only names are safe).
        if (std::strchr(name, ' ')) {
            char* w = name;
            for (char* r = name; *r; ++r)
                if (*r != ' ') *w++ = *r;
            *w = '\0';
        }
        if (!*name) {
            zelfprintf(stderr, "\n\nToken contains only blanks.\n\n");
            return false;
        }
        if (!IsLetter(name[0])) {
            zelfprintf(stderr, "\n\nToken %s does not start with a letter\n\n", name);
            return false;
        }
        // Example: "x-1" fails with the caret under "-".
        for (size_t k = 1; name[k]; ++k) {
            if (!IsNameChar(name[k])) {
                CaretMessage(c, "Illegal character in token", name, k);
                return false;
            }
        }
    }
    return true;
}

// Blanks are already removed; "=" passes here but is accepted by the parser only in ">=", "<=",
// "==" and "!=".
bool IsAllowedChar(char ch) {
    return IsLetter(ch) || IsDigit(ch) || std::strchr("!&()*+,-./<=>^_|", ch) != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Forest
// ---------------------------------------------------------------------------

Forest* GetForest(void) {
    // Without a global system or its property slots there is no forest. Otherwise the forest is
    // created zeroed on first use (no entries, quietLevel 0) and shared by every later call for
    // that system.
    ZELSystem* sys = GetGlobalSystem();
    if (!sys || !sys->propertySlots) return nullptr;
    if (FOREST_PROP_IDX < 0) FOREST_PROP_IDX = ZelGetPropertyIndex("BINARYTREE");
    Forest* f = static_cast<Forest*>(sys->propertySlots[FOREST_PROP_IDX]);
    if (!f) {
        f = static_cast<Forest*>(std::calloc(1, sizeof(Forest)));
        if (!f) MemoryError("CheckExpression");
        sys->propertySlots[FOREST_PROP_IDX] = f;
    }
    return f;
}

// A null root marks the slot free for StoreTree. Second derivatives hold nVars*(nVars+1)/2 trees,
// so 3 variables give 6.
static void FreeEntry(MasterExp* e) {
    if (e->firstDerivs) {
        for (int i = 0; i < e->nVars; ++i) DestroyTree(e->firstDerivs[i]);
        std::free(e->firstDerivs);
        e->firstDerivs = nullptr;
    }
    if (e->secondDerivs) {
        int m = e->nVars * (e->nVars + 1) / 2;
        for (int i = 0; i < m; ++i) DestroyTree(e->secondDerivs[i]);
        std::free(e->secondDerivs);
        e->secondDerivs = nullptr;
    }
    if (e->names) {
        for (int i = 0; i < e->nVars; ++i) std::free(e->names[i]);
        std::free(e->names);
        e->names = nullptr;
    }
    DestroyTree(e->root);
    e->root = nullptr;
    e->nVars = 0;
}

// Installed as an at-end callback on a forest's first growth; the code argument is not used. The
// Forest struct itself stays in its property slot.
extern "C" void DestroyAllBinaryTrees(int /*code*/, void* forest) {
    Forest* f = static_cast<Forest*>(forest);
    if (!f) return;
    for (int i = 0; i < f->count; ++i) FreeEntry(&f->entries[i]);
    std::free(f->entries);
    f->entries = nullptr;
    f->count = 0;
}

// Releases one entry (handle already checked).
void ExprFreeEntry(MasterExp* e) { FreeEntry(e); }

// The first slot with a null root is reused, so a handle is a stable index that can be handed out
// again once its entry is freed. Otherwise the array grows by one entry.
static int StoreTree(Forest* f, BinaryTree* root, int n, char** names) {
    int h = -1;
    for (int i = 0; i < f->count; ++i)
        if (!f->entries[i].root) {
            h = i;
            break;
        }
    if (h < 0) {
        // entries is null before the first growth and again after DestroyAllBinaryTrees, so the
        // cleanup is installed at each of those growths.
        if (!f->entries) ZelInstallAtEndPtr(DestroyAllBinaryTrees, f);
        auto* grown = static_cast<MasterExp*>(std::realloc(f->entries, sizeof(MasterExp) * (f->count + 1)));
        if (!grown) MemoryError("BuildTree");
        f->entries = grown;
        h = f->count++;
    }
    MasterExp* e = &f->entries[h];
    *e = MasterExp{};
    e->nVars = n;
    if (n > 0) {
        e->names = static_cast<char**>(std::calloc(static_cast<size_t>(n), sizeof(char*)));
        if (!e->names) MemoryError("CheckExpression");
        // The names are copied, so the caller's array need not outlive the handle.
        for (int i = 0; i < n; ++i) e->names[i] = DupString(names[i] ? names[i] : "", "CheckExpression");
    }
    e->handleDisc = 1;
    e->root = root;
    return h;
}

// ---------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------

extern "C" int CheckExpressionAndTokensQuietly(void* /*ignored*/, const char* text, int n, char** names,
                                               int tokenCheck, int quiet) {
    // A negative count is treated as no variables.
    if (n < 0) n = 0;
    ParseCtx c{n, names, quiet ? 1 : 0, 0, nullptr, nullptr};
    // The token check may remove blanks from the caller's names in place.
    if (tokenCheck && n > 0 && !CheckTokens(n, names, c.quiet)) return -1;
    if (n > 0 && !names) {
        zelfprintf(stderr, "\n\nNull token detected.\n\n");
        return -1;
    }
    if (!text || !*text) {
        zelfprintf(stderr, "\n\nThere is no string.\n\n");
        return -1;
    }
    std::string s;
    // Only the space character is removed; a tab reaches the character check and is refused.
    for (const char* p = text; *p; ++p)
        if (*p != ' ') s.push_back(*p);
    if (s.empty()) {
        CaretMessage(c, "String contains only blank characters", text, 0);
        return -1;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (!IsAllowedChar(s[i])) {
            CaretMessage(c, "Illegal character in string", s, i);
            return -1;
        }
    }
    // The caret marks the first ")" that has no open partner; open brackets left at the end are
    // reported without a caret.
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(') ++depth;
        else if (s[i] == ')' && --depth < 0) {
            CaretMessage(c, "String contains an unmatched right bracket", s, i);
            return -1;
        }
    }
    if (depth > 0) {
        zelfprintf(stderr, "\n\nString has missing right brackets\n%s\n\n", text);
        return -1;
    }
    // Parsing, simplification, differentiation and evaluation all recurse
    // once per tree level, and every operator, function or bracket can add a
    // level: a bound on their count keeps the recursion (and the size of the
    // derivative trees) within the stack.
    size_t operators = 0;
    for (char ch : s)
        if (std::strchr("+-*/^,<>=!&|(", ch)) ++operators;
    if (operators > static_cast<size_t>(kMaxExprOperators)) {
        zelfprintf(stderr, "\n\nString has more than %d operators and brackets.\n\n", kMaxExprOperators);
        return -1;
    }
    Forest* f = GetForest();
    if (!f) return -1;
    for (int i = 0; i < n; ++i)
        if (!names[i]) {
            zelfprintf(stderr, "\n\nNull token detected.\n\n");
            return -1;
        }

    // Global parameters are offered only when the system has them; if either table is missing,
    // none can match.
    if (GetGlobalSystem() && GetGlobalSystem()->globalParams) {
        c.gpNames = GetGlobalParamTokens(&c.gpCount);
        int cnt = 0;
        c.gpValues = GetGlobalParamValues(&cnt);
        if (!c.gpNames || !c.gpValues) c.gpCount = 0;
    }
    BinaryTree* root = BuildTree(s, c);
    if (!root) return -1;
    int ok = 1;
    // Simplification may clear ok; the tree is then refused only when quietLevel is 0, and with a
    // nonzero quietLevel it is stored anyway.
    LocalSimplifyTree(root, &ok, f->quietLevel);
    if (!ok && f->quietLevel == 0) {
        DestroyTree(root);
        return -1;
    }
    return StoreTree(f, root, n, names);
}

// Token check on and messages shown.
extern "C" int CheckExpression(const char* text, int n, char** names) {
    return CheckExpressionAndTokensQuietly(nullptr, text, n, names, 1, 0);
}

extern "C" int CheckExpressionAndTokens(const char* text, int n, char** names, int tokenCheck) {
    return CheckExpressionAndTokensQuietly(nullptr, text, n, names, tokenCheck, 0);
}

// Token check always on; quiet only suppresses the caret messages.
extern "C" int CheckExpressionQuietly(void* ignored, const char* text, int n, char** names, int quiet) {
    return CheckExpressionAndTokensQuietly(ignored, text, n, names, 1, quiet);
}

// The runtime's table transforms (processdata_) compile and evaluate through
// these.  Attached once, on the first call; later calls only read.
extern "C" int ZelAttachExpressionLanguage(void) {
    // Function-local static initialisation runs the attach at most once, even when first calls
    // happen at the same time; every call returns that first result.
    static const int attached = ZelAttachExpressionService({&CheckExpression, &EvaluateExpression});
    return attached;
}

// Prints a notice only and changes no setting.
extern "C" void BeQuiet(void) { zelfprintf(stderr, "BeQuiet is now obsolete\n"); }

// Parses with token check, then replaces the stored tree by order successive derivatives; indices
// are 1-based positions in names.
extern "C" int DifferExpression(const char* text, int n, char** names, int order, const int* indices) {
    int h = CheckExpressionAndTokens(text, n, names, 1);
    // A failed parse, or order 0 or below, returns the plain result.
    if (h < 0 || order <= 0) return h;
    Forest* f = GetForest();
    MasterExp* e = &f->entries[h];
    for (int i = 0; i < order; ++i) {
        int idx = indices ? indices[i] : 0;
        // A null indices array reads as index 0, so any order above 0 fails. On failure the entry
        // is freed, its slot becomes free and -1 is returned.
        if (idx < 1 || idx > e->nVars) {
            zelfprintf(stderr, "The derivation index %d is %d and is out of range [1,%d]", i + 1, idx, e->nVars);
            FreeEntry(e);
            return -1;
        }
    }
    for (int i = 0; i < order; ++i) {
        // Each step differentiates the previous result, so indices {1, 2} give the mixed second
        // derivative in the first and second variables; the old tree is freed only after the new
        // one is built.
        BinaryTree* d = DifferentiateBinaryTree(e->root, indices[i] - 1, f->quietLevel);
        DestroyTree(e->root);
        e->root = d;
    }
    return h;
}

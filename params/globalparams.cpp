// The global-parameter store: registration, evaluation in list order through
// the expression language, ${name} expansion of text parameters, reads by
// name and writes by value.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "params/expr_tree.h"
#include "params/globalparams.h"
#include "runtime/slavepipes.h"
#include "params/gpfiles.h"
#include "runtime/atend.h"
#include "runtime/filenames.h"
#include "runtime/messages.h"
#include "runtime/strutil.h"
#include "runtime/subrecords.h"
#include "runtime/zelsystem.h"

namespace {

// Growth step of the lists.
constexpr int kGrowth = 10;
// Bounds of one ${name} expansion: references that keep producing new
// references (a cycle among the texts) stop the expansion here.
constexpr int kMaxReplacements = 10000;
// The second bound is 1 << 22 = 4194304 characters, so an expansion that keeps growing is cut once
// it passes that length, even before the replacement count runs out.
constexpr size_t kMaxExpandedLength = size_t{1} << 22;

// Used by every out-of-memory return of the registration path: it is written into the caller's
// message buffer, and the by-value writers print it to stderr.
const char* const kMemoryMessage = "Memory error in reading global parameter file\n";

void SetMessage(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A null buffer turns every message into a no-op, so callers may pass NULL. vsnprintf cuts the
// text to ZEL_GP_MESSAGE_SIZE - 1 characters plus the terminator, so every buffer passed here
// needs at least that much room.
void SetMessage(char* buffer, const char* format, ...) {
    if (!buffer) return;
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, ZEL_GP_MESSAGE_SIZE, format, ap);
    va_end(ap);
}

// Unlike the file manager's copy helper, a null text becomes an empty string, and a failed
// allocation returns NULL instead of calling MemoryError, so callers test the result.
char* Dup(const char* text) {
    if (!text) text = "";
    size_t len = std::strlen(text);
    char* p = static_cast<char*>(std::malloc(len + 1));
    if (p) std::memcpy(p, text, len + 1);
    return p;
}

// Resizes one parallel array to capacity elements. When realloc fails it leaves the old block in
// place, so the array keeps its contents and the caller's pointer stays valid.
template <class T>
bool Grow(T*& array, int capacity) {
    T* p = static_cast<T*>(std::realloc(array, sizeof(T) * static_cast<size_t>(capacity)));
    if (!p) return false;
    array = p;
    return true;
}

// Linear search that returns the first index whose name matches exactly (case-sensitive), skipping
// null slots; -1 when the name is absent.
int FindName(char** names, int count, const char* name) {
    for (int i = 0; i < count; ++i)
        if (names[i] && std::strcmp(names[i], name) == 0) return i;
    return -1;
}

// Case folding covers ASCII only: just A to Z are lowered, so bytes outside ASCII must match
// exactly. The length test comes first, so "ab" against "abc" is false without scanning.
bool EqualNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Resolves the store of whichever system is current. The readers and writers below that take no
// system all go through it, so they act on the system the caller made current.
ZELGlobalParams* Store() {
    ZELSystem* sys = GetGlobalSystem();
    return sys ? sys->globalParams : nullptr;
}

// Frees each of the first count strings, then the array, and nulls the caller's pointer so that a
// later free of the same list does nothing.
void FreeList(char**& list, int count) {
    if (list)
        for (int i = 0; i < count; ++i) std::free(list[i]);
    std::free(list);
    list = nullptr;
}

// Returns the store to its just-created state and keeps the struct itself. Each list group is
// released only when its capacity is nonzero; FreeZELGlobalParams releases arrays that a partly
// failed growth left at capacity 0. Resetting alreadyRead lets the next ZelReadGPFile read the
// files again.
void ClearStore(ZELGlobalParams* gp) {
    if (!gp) return;
    if (gp->numCapacity > 0) {
        FreeList(gp->numNames, gp->numCount);
        FreeList(gp->numExpressions, gp->numCount);
        std::free(gp->numValues);
        std::free(gp->numStatus);
        std::free(gp->numTypes);
        gp->numValues = nullptr;
        gp->numStatus = nullptr;
        gp->numTypes = nullptr;
        gp->numCount = gp->numCapacity = 0;
    }
    if (gp->textCapacity > 0) {
        FreeList(gp->textNames, gp->textCount);
        FreeList(gp->textRaw, gp->textCount);
        FreeList(gp->textValues, gp->textCount);
        std::free(gp->textStatus);
        gp->textStatus = nullptr;
        gp->textCount = gp->textCapacity = 0;
    }
    gp->alreadyRead = 0;
    gp->masterDeclared = 0;
    std::free(gp->masterPath);
    std::free(gp->masterExtension);
    gp->masterPath = nullptr;
    gp->masterExtension = nullptr;
}

// Makes a system current for the duration of a scope.
class CurrentSystemScope {
public:
    // Saves the current system before switching, and the destructor restores it, so early returns
    // inside the scope still put the previous system back.
    explicit CurrentSystemScope(ZELSystem* sys) : saved_(GetGlobalSystem()) { SetGlobalSystem(sys); }
    ~CurrentSystemScope() { SetGlobalSystem(saved_); }
    CurrentSystemScope(const CurrentSystemScope&) = delete;
    CurrentSystemScope& operator=(const CurrentSystemScope&) = delete;

private:
    ZELSystem* saved_;
};

}  // namespace

// Expands ${name} references one at a time. Each round takes the first of the n names, in list
// order, whose pattern occurs in the working text, replaces one occurrence and rescans from the
// start. Example with names a and b, texts "x" and "${a}y", and input "${b}!": the first round
// gives "${a}y!", the second gives "xy!", and no "${" is left. The result is a new malloc'd string
// owned by the caller, or NULL if allocation fails.
char* EvaluateText(const char* text, char** names, char** texts, int n, int level, bool* cut) {
    if (!text) return nullptr;
    // When there are no usable lists, the text comes back as a plain copy without expansion.
    if (!names || !texts || n <= 0) return Dup(text);
    std::string w = text;
    int budget = kMaxReplacements;
    while (w.find("${") != std::string::npos) {
        bool replaced = false;
        for (int i = 0; i < n; ++i) {
            // The texts are evaluated values. A null entry marks a parameter not yet evaluated or
            // set, so its reference stays unexpanded in this call.
            if (!names[i] || !texts[i]) continue;   // not evaluated yet: not usable
            std::string pattern = std::string("${") + names[i] + "}";
            // A text that contains its own ${name} is never substituted, because each replacement
            // would bring the pattern back.
            if (std::strstr(texts[i], pattern.c_str())) continue;
            const int pos = MatchCase(w.c_str(), pattern.c_str());
            if (pos < 0) continue;
            w.replace(static_cast<size_t>(pos), pattern.size(), texts[i]);
            replaced = true;
            break;
        }
        // A round with no substitution ends the loop even while "${" remains, so references to
        // unknown names stay in the result as written.
        if (!replaced) break;
        // Each substitution takes one from the budget of 10000. When either bound is hit, the
        // message is printed once, *cut is set and the partial expansion is kept.
        if (--budget <= 0 || w.size() > kMaxExpandedLength) {
            zelfprintf(stderr, "The references of '%s' to text global parameters do not end; expansion stopped.\n",
                       text);
            if (cut) *cut = true;
            break;
        }
    }
    // At the outer level only, a result that equals a parameter name (ignoring ASCII case) is
    // replaced by that parameter's expanded text. The recursive call passes level 1, so this name
    // lookup happens once and does not chain. Example: result "B" with a parameter "b" whose text
    // is "x" returns "x".
    if (level == 0) {
        for (int i = 0; i < n; ++i)
            if (names[i] && texts[i] && EqualNoCase(w, names[i]))
                return EvaluateText(texts[i], names, texts, n, 1, cut);
    }
    return Dup(w.c_str());
}

namespace {
// Every system record gets its store from the owner attached here.
int MakeStore(ZELSystem* sys) {
    // Registered below as the create hook of the global-parameter subrecord; the 0 / -1 result
    // tells whether the store could be allocated.
    sys->globalParams = CreateZELGlobalParams();
    return sys->globalParams ? 0 : -1;
}
// Frees the store and nulls the system's pointer, so later Store() calls on this system find no
// store.
void FreeStore(ZELSystem* sys) {
    FreeZELGlobalParams(sys->globalParams);
    sys->globalParams = nullptr;
}
// The attach runs during static initialization, as the initializer of this namespace-scope
// constant; the value itself is never read.
[[maybe_unused]] const int kStoreOwnerAttached =
    ZelAttachSubrecordOwner(ZEL_SUBRECORD_GLOBAL_PARAMS, {&MakeStore, &FreeStore});
}  // namespace

extern "C" {

// calloc zeroes every count, capacity and pointer. That is the empty state the other functions
// expect: capacity 0 and null arrays.
ZELGlobalParams* CreateZELGlobalParams(void) {
    auto* gp = static_cast<ZELGlobalParams*>(std::calloc(1, sizeof(ZELGlobalParams)));
    if (!gp) MemoryError("CreateZELGlobalParams");
    return gp;
}

void FreeZELGlobalParams(ZELGlobalParams* gp) {
    if (!gp) return;
    ClearStore(gp);
    // Lists whose capacity is 0 hold nothing; release what may remain.
    std::free(gp->numStatus);
    std::free(gp->numTypes);
    std::free(gp->numValues);
    std::free(gp->numNames);
    std::free(gp->numExpressions);
    std::free(gp->textStatus);
    std::free(gp->textNames);
    std::free(gp->textRaw);
    std::free(gp->textValues);
    std::free(gp);
}

// Registers one parameter with its declared text but does not evaluate it. Numeric ones get value
// 0.0 and text ones a null value, both with status REGISTERED. Returns 0 both on success and when
// nothing is added; returns -200 only when the store is missing, the name is null or memory runs
// out.
int ZelAddGlobalParam(ZELSystem* sys, const char* name, const char* text, int type, char* message) {
    SetMessage(message, "%s", "");
    // An unknown type is ignored silently: 0 and an empty message.
    if (type < ZEL_GP_REAL || type > ZEL_GP_TEXT) return 0;
    ZELGlobalParams* gp = sys ? sys->globalParams : nullptr;
    if (!gp || !name) {
        SetMessage(message, "%s", kMemoryMessage);
        return -200;
    }
    // Names are unique across both lists. A second registration of a name, numeric or text, is
    // dropped, and the first keeps its type and text. Because ZelReadGPFile reads the master's
    // file first, the master's definitions win for names that both files declare.
    if (FindName(gp->numNames, gp->numCount, name) >= 0 || FindName(gp->textNames, gp->textCount, name) >= 0)
        return 0;
    if (std::strstr(name, ZELGP_HIDDEN_MARKER)) return 0;   // hidden parameters are not supported
    char* nameCopy = Dup(name);
    char* textCopy = Dup(text);
    // Shared exit for allocation failures: frees both copies (free of NULL does nothing) and
    // writes the memory message.
    auto outOfMemory = [&] {
        std::free(nameCopy);
        std::free(textCopy);
        SetMessage(message, "%s", kMemoryMessage);
        return -200;
    };
    if (!nameCopy || !textCopy) return outOfMemory();
    if (type != ZEL_GP_TEXT) {
        // The lists grow 10 slots at a time, so the 11th numeric registration takes capacity from
        // 10 to 20.
        if (gp->numCount == gp->numCapacity) {
            int cap = gp->numCapacity + kGrowth;
            // The five arrays grow one after another. If one realloc fails, the arrays before it
            // are already larger, but numCapacity keeps its old value, which still holds because
            // the old slots remain in place.
            bool ok = Grow(gp->numStatus, cap) && Grow(gp->numNames, cap) && Grow(gp->numExpressions, cap) &&
                      Grow(gp->numValues, cap) && Grow(gp->numTypes, cap);
            if (!ok) return outOfMemory();
            gp->numCapacity = cap;
        }
        // The count moves only after every array has room, so index i is below the capacity.
        int i = gp->numCount++;
        gp->numNames[i] = nameCopy;
        gp->numExpressions[i] = textCopy;
        gp->numValues[i] = 0.0;
        gp->numStatus[i] = ZEL_GP_REGISTERED;
        gp->numTypes[i] = type;
    } else {
        if (gp->textCount == gp->textCapacity) {
            int cap = gp->textCapacity + kGrowth;
            bool ok = Grow(gp->textStatus, cap) && Grow(gp->textNames, cap) && Grow(gp->textRaw, cap) &&
                      Grow(gp->textValues, cap);
            if (!ok) return outOfMemory();
            gp->textCapacity = cap;
        }
        int i = gp->textCount++;
        gp->textNames[i] = nameCopy;
        gp->textRaw[i] = textCopy;
        gp->textValues[i] = nullptr;
        gp->textStatus[i] = ZEL_GP_REGISTERED;
    }
    return 0;
}

// Computes one parameter by index within its own list. Numeric parameters parse their expression
// with sys as the current system; text parameters expand ${name} against the texts of earlier
// parameters only. Returns 1 on success or when keepSet keeps a set value, and 0 on failure, with
// the status left at STARTED and the message filled.
int ZelEvalGlobalParam(ZELSystem* sys, int index, int type, int keepSet, char* message) {
    SetMessage(message, "%s", "");
    ZELGlobalParams* gp = sys ? sys->globalParams : nullptr;
    if (type == ZEL_GP_REAL || type == ZEL_GP_INTEGER) {
        if (!gp || index < 0 || index >= gp->numCount) {
            SetMessage(message, "Global parameter index out of range.\n");
            return 0;
        }
        // With keepSet 1, a value written by a by-value writer survives re-evaluation; any other
        // keepSet recomputes it from the declared text.
        if (keepSet == 1 && gp->numStatus[index] == ZEL_GP_SET) return 1;
        // STARTED marks an evaluation in progress and stays if a later step fails.
        // getGlobalParamValueByName still returns the value in that state, because it refuses only
        // REGISTERED.
        gp->numStatus[index] = ZEL_GP_STARTED;
        // The expression is parsed against the store of sys (its earlier
        // parameters enter as constants), so sys is made current meanwhile.
        CurrentSystemScope scope(sys);
        const char* expr = gp->numExpressions[index];
        // A negative handle is taken as failure, and no evaluation is attempted.
        int h = CheckExpression(expr, 0, nullptr);
        if (h < 0) {
            gp->numValues[index] = std::nan("");   // no value could be computed
            SetMessage(message, "Unable to evaluate expression '%s'\n", expr ? expr : "");
            return 0;
        }
        double v = 0.0;
        int ok = expeval_(&h, nullptr, &v);
        // The handle is released before the result is tested, so neither path below has anything
        // left to free. v is stored even when evaluation fails.
        expfree_(&h);
        gp->numValues[index] = v;
        if (!ok) {
            SetMessage(message, "Unable to evaluate expression '%s'\n", expr ? expr : "");
            return 0;
        }
        gp->numStatus[index] = ZEL_GP_EVALUATED;
        return 1;
    }
    if (type == ZEL_GP_TEXT) {
        if (!gp || index < 0 || index >= gp->textCount) {
            SetMessage(message, "Global parameter index out of range.\n");
            return 0;
        }
        if (keepSet == 1 && gp->textStatus[index] == ZEL_GP_SET) return 1;
        gp->textStatus[index] = ZEL_GP_STARTED;
        bool cut = false;
        // n is index, so only parameters declared before this one can be referenced, and their
        // evaluated values are used. Evaluating the list in order lets each text see its
        // predecessors already expanded.
        char* v = EvaluateText(gp->textRaw[index], gp->textNames, gp->textValues, index, 0, &cut);
        if (!v) MemoryError("ZelEvalGlobalParam");
        // The previous value, if any, is freed only after the new one exists.
        std::free(gp->textValues[index]);
        gp->textValues[index] = v;
        if (cut) {   // the text is left as far as it was expanded
            SetMessage(message, "Unable to evaluate text global parameter '%s'\n", gp->textNames[index]);
            return 0;
        }
        gp->textStatus[index] = ZEL_GP_EVALUATED;
        return 1;
    }
    SetMessage(message, "Undefined global parameter type.\n");
    return 1;
}

// Evaluates all numeric parameters in list order, then all text parameters, attempting every one
// even after a failure. Both numeric types go through ZEL_GP_REAL, because that branch treats real
// and integer alike. Returns 0 only when every call reported 1, otherwise -200.
int ZelEvalGlobalParamList(ZELSystem* sys, int keepSet, char* message) {
    ZELGlobalParams* gp = sys ? sys->globalParams : nullptr;
    if (!gp) return -200;
    bool all = true;
    for (int i = 0; i < gp->numCount; ++i)
        if (ZelEvalGlobalParam(sys, i, ZEL_GP_REAL, keepSet, message) != 1) all = false;
    for (int i = 0; i < gp->textCount; ++i)
        if (ZelEvalGlobalParam(sys, i, ZEL_GP_TEXT, keepSet, message) != 1) all = false;
    return all ? 0 : -200;
}

// Stores flag as the read mark of the current system and returns it, even when there is no store.
int SetGlobalParamReadFile(int flag) {
    ZELGlobalParams* gp = Store();
    if (gp) gp->alreadyRead = flag;
    return flag;
}

// Returns the store's own array, not a copy. It becomes invalid once a later registration
// reallocates the list or ClearGPs runs, and the caller must not free it.
double* GetGlobalParamValues(int* count) {
    ZELGlobalParams* gp = Store();
    if (count) *count = gp ? gp->numCount : 0;
    return gp ? gp->numValues : nullptr;
}

// Same borrowed-array rule as the values; the names line up by index with GetGlobalParamValues.
char** GetGlobalParamTokens(int* count) {
    ZELGlobalParams* gp = Store();
    if (count) *count = gp ? gp->numCount : 0;
    return gp ? gp->numNames : nullptr;
}

// Entries are NULL for text parameters not yet evaluated or set.
char** GetTextGlobalParamValues(int* count) {
    ZELGlobalParams* gp = Store();
    if (count) *count = gp ? gp->textCount : 0;
    return gp ? gp->textValues : nullptr;
}

char** GetTextGlobalParamTokens(int* count) {
    ZELGlobalParams* gp = Store();
    if (count) *count = gp ? gp->textCount : 0;
    return gp ? gp->textNames : nullptr;
}

int GetNumberOfIntAndRealTokensInGlobalParameters(void) {
    ZELGlobalParams* gp = Store();
    return gp ? gp->numCount : 0;
}

// Only EVALUATED or SET count as valid. REGISTERED, a failed STARTED, and any index outside the
// numeric list all give 0.
int IsGlobalParamValid(int index) {
    ZELGlobalParams* gp = Store();
    if (!gp || index < 0 || index >= gp->numCount) return 0;
    int s = gp->numStatus[index];
    return (s == ZEL_GP_EVALUATED || s == ZEL_GP_SET) ? 1 : 0;
}

int getGlobalParamValueByName(const char* name, double* value) {
    ZELGlobalParams* gp = Store();
    if (!gp || !name) return 0;
    int i = FindName(gp->numNames, gp->numCount, name);
    // A REGISTERED parameter has no value yet and reads as absent. After a failed evaluation the
    // stored value is still returned, which may be NaN.
    if (i < 0 || gp->numStatus[i] == ZEL_GP_REGISTERED) return 0;
    if (value) *value = gp->numValues[i];
    return 1;
}

int getTextGlobalParamValueByName(const char* name, char** text) {
    ZELGlobalParams* gp = Store();
    if (!gp || !name) return 0;
    int i = FindName(gp->textNames, gp->textCount, name);
    // The pointer handed back is the store's own string, not a copy.
    if (i < 0 || gp->textStatus[i] == ZEL_GP_REGISTERED) return 0;
    if (text) *text = gp->textValues[i];
    return 1;
}

char* GetTextGlobalParam(const char* text) {
    ZELGlobalParams* gp = Store();
    if (!gp) return text ? Dup(text) : nullptr;
    // Unlike the evaluation of a stored parameter, every text parameter is available here, with
    // the same outer-level name lookup; the caller owns the returned copy.
    return EvaluateText(text, gp->textNames, gp->textValues, gp->textCount, 0);
}

// Returns 0 with *value filled in. Returns -100 for missing arguments, for an expression that
// fails to parse (with a message), or for a failed evaluation.
int GetRealExpressionValue(const char* text, double* value) {
    if (!text || !value) return -100;
    int h = CheckExpressionAndTokens(text, 0, nullptr, 0);
    if (h < 0) {
        zelfprintf(stderr, "\nUnable to interpret the value for expression '%s'.\n", text);
        return -100;
    }
    int ok = expeval_(&h, nullptr, value);
    expfree_(&h);
    return ok ? 0 : -100;
}

// Writes a numeric value directly and marks it SET, so ZelEvalGlobalParam with keepSet 1 does not
// overwrite it. When add is nonzero, a missing name is registered as a real parameter.
int ChangeOrAddRealGlobalParamValue(const char* name, double value, int add) {
    ZELGlobalParams* gp = Store();
    if (!gp || !name) return -200;
    // A value that is not a number, or for an integer parameter a fraction
    // or a value beyond the 32-bit range, would be computed with as it stands
    // while reading back otherwise.
    if (!std::isfinite(value)) return -200;
    int i = FindName(gp->numNames, gp->numCount, name);
    if (i >= 0) {
        // Example for an integer parameter: 3.0 is accepted, while 3.5 and 3e10 are refused with
        // -200.
        if (gp->numTypes && gp->numTypes[i] == ZEL_GP_INTEGER &&
            (value != std::trunc(value) || value < -2147483648.0 || value > 2147483647.0))
            return -200;
        gp->numValues[i] = value;
        gp->numStatus[i] = ZEL_GP_SET;
        return 0;
    }
    // With add 0, an unknown name is an error, not a registration.
    if (add == 0) return -200;
    // A name held by the text list is refused rather than registered in both lists.
    if (FindName(gp->textNames, gp->textCount, name) >= 0) return -200;
    char message[ZEL_GP_MESSAGE_SIZE];
    // Registration goes to the current system, whose store gp is, with an empty expression.
    if (ZelAddGlobalParam(GetGlobalSystem(), name, "", ZEL_GP_REAL, message) != 0) {
        if (message[0]) zelfprintf(stderr, "\n%s\n", message);
        return -200;
    }
    i = gp->numCount - 1;
    gp->numValues[i] = value;
    gp->numStatus[i] = ZEL_GP_SET;
    return 0;
}

// A name not yet present is registered as a real parameter, not an integer one. An int value
// always passes the integer checks of the real writer.
int ChangeOrAddIntGlobalParamValue(const char* name, int value, int add) {
    return ChangeOrAddRealGlobalParamValue(name, static_cast<double>(value), add);
}

// Creates the text parameter if needed (add nonzero), then stores a copy of text as its value with
// status SET. A null text is stored as an empty string.
int ChangeOrAddTextGlobalParamValue(const char* name, const char* text, int add) {
    ZELGlobalParams* gp = Store();
    if (!gp || !name) return -200;
    int i = FindName(gp->textNames, gp->textCount, name);
    if (i < 0) {
        if (add == 0) return -200;
        if (FindName(gp->numNames, gp->numCount, name) >= 0) return -200;
        char message[ZEL_GP_MESSAGE_SIZE];
        if (ZelAddGlobalParam(GetGlobalSystem(), name, "", ZEL_GP_TEXT, message) != 0) {
            if (message[0]) zelfprintf(stderr, "\n%s\n", message);
            return -200;
        }
        i = gp->textCount - 1;
    }
    char* copy = Dup(text);
    if (!copy) {
        zelfprintf(stderr, "\n%s\n", kMemoryMessage);
        return -200;
    }
    // The old value is freed only after the copy succeeded, so a failed copy leaves the parameter
    // unchanged.
    std::free(gp->textValues[i]);
    gp->textValues[i] = copy;
    gp->textStatus[i] = ZEL_GP_SET;
    return 0;
}

// Matches the at-end callback signature. Both arguments are ignored, and the store cleared belongs
// to the system that is current when the callback runs.
void ResetPointers(int /*code*/, int /*arg*/) { ClearStore(Store()); }

// Records where the master's file is. The extension gets a leading dot, so "1" becomes ".1"; a
// null or empty extension stores none.
int DeclareMasterGPsToBeRead(const char* path, const char* extension) {
    ZELGlobalParams* gp = Store();
    if (!gp || !path) return -1;
    char* pathCopy = Dup(path);
    if (!pathCopy) MemoryError("DeclareMasterGPsToBeRead : gps->master_path");
    std::free(gp->masterPath);
    gp->masterPath = pathCopy;
    std::free(gp->masterExtension);
    gp->masterExtension = nullptr;
    if (extension && *extension) {
        gp->masterExtension = Dup((std::string(".") + extension).c_str());
        if (!gp->masterExtension) MemoryError("DeclareMasterGPsToBeRead : gps->master_extension");
    }
    gp->masterDeclared = 1;
    return 0;
}

// Reads one parameter file of sys and registers each non-hidden record through ZelAddGlobalParam,
// after converting it from UTF-8 to Latin-1. master selects the declared master path and
// extension; otherwise the current circuit name, working directory and run extension are used.
// Returns 0 or -102 and sets the read mark either way.
int ReadGlobalParamFile(ZELSystem* sys, int master, char* message) {
    ZELGlobalParams* gp = sys ? sys->globalParams : nullptr;
    if (!gp) return -102;
    CurrentSystemScope current(sys);
    std::string name, dir, ext;
    if (master) {
        // Backslashes become slashes before the path is split into file name and directory.
        std::string path = gp->masterPath ? gp->masterPath : "";
        for (char& c : path)
            if (c == '\\') c = '/';
        // Both helpers write into a buffer two bytes longer than the path, which is cleared
        // between the calls; the text is taken up to its first zero byte.
        std::string part(path.size() + 2, '\0');
        StripPathName(path.c_str(), part.data());
        name = part.c_str();
        std::fill(part.begin(), part.end(), '\0');
        GetDirPath(path.c_str(), part.data());
        dir = part.c_str();
        ext = gp->masterExtension ? gp->masterExtension : "";
    } else {
        const char* circuit = GetCircuitNameNoPath();
        const char* wd = GetWorkingDirectory();
        char* runExt = GetInputFilenameExtensionWithReloadIfNeeded();
        name = circuit ? circuit : "";
        dir = wd ? wd : "";
        // A slave system reads its file without the run extension.
        ext = runExt && !IsSlaveSystem() ? runExt : "";
        std::free(runExt);
    }
    // The circuit name ends with an underscore, which the file naming adds back.
    const std::string base = name.empty() ? name : name.substr(0, name.size() - 1);
    ZELGP_GPList* list = ZELGP_GPList_Create();
    int result = 0;
    // Example: base "amp", directory "/w" and extension ".1" give the XML candidate
    // "/w/amp_.zelgp.1".
    if (ZELGP_IO_ReadGPs(base.c_str(), dir.c_str(), ext.c_str(), list) < 0) {
        zelfprintf(stderr, "####### ReadGlobalParamFile: Failed to read global parameters for '%s' / '%s' ('%s')\n",
                   dir.c_str(), base.c_str(), ext.c_str());
        result = -102;
    } else {
        unsigned count = 0;
        ZELGP_GPList_GetSize(list, &count);
        for (unsigned i = 0; i < count; ++i) {
            ZELGP_GP* record = nullptr;
            char* gpName = nullptr;
            char* value = nullptr;
            char* latin = nullptr;
            int type = 0;
            ZELGP_GPList_GetAt(list, i, &record);
            ZELGP_GP_GetName(record, &gpName);
            ZELGP_GP_GetType(record, &type);
            // Hidden names are skipped here, as ZelAddGlobalParam would drop them anyway.
            if (gpName && !std::strstr(gpName, ZELGP_HIDDEN_MARKER)) {
                ZELGP_GP_GetValue(record, &value);
                ZELGP_String_ConvertFromUTF8ToLatin1(&latin, value ? value : "");
                // Each call clears and rewrites the message buffer, so a problem is printed right
                // away rather than collected.
                ZelAddGlobalParam(sys, gpName, latin, type, message);
                if (message && *message) zelfprintf(stderr, "\n%s\n", message);
            }
            // Each slot starts each round as NULL, which the public getters and the conversion
            // require, and is freed here whether or not it was filled.
            ZELGP_String_Free(&latin);
            ZELGP_String_Free(&value);
            ZELGP_String_Free(&gpName);
        }
    }
    // Records are destroyed before the list even when reading failed, because destroying the list
    // frees only its pointer array.
    unsigned count = 0;
    ZELGP_GPList_GetSize(list, &count);
    for (unsigned i = 0; i < count; ++i) {
        ZELGP_GP* record = nullptr;
        ZELGP_GPList_GetAt(list, i, &record);
        ZELGP_GP_Destroy(&record);
    }
    ZELGP_GPList_Destroy(&list);
    // The read mark is set whatever the result.
    gp->alreadyRead = 1;
    return result;
}

// Reads the parameter files of sys once. Returns 0 at once when the store is marked read.
// Otherwise it installs ResetPointers as an at-end hook, reads the master's file if one was
// declared, then reads the own file, stopping at the first failure.
int ZelReadGPFile(ZELSystem* sys) {
    ZELGlobalParams* gp = sys ? sys->globalParams : nullptr;
    if (!gp) return -102;
    if (gp->alreadyRead) return 0;
    ZelInstallAtEndEx(sys, ResetPointers, 0);
    char message[ZEL_GP_MESSAGE_SIZE] = "";
    int result = 0;
    if (gp->masterDeclared) result = ReadGlobalParamFile(sys, 1, message);
    if (result == 0) {
        // The master's file set the read mark; the own file is read all the same.
        gp->alreadyRead = 0;
        result = ReadGlobalParamFile(sys, 0, message);
    }
    if (result != 0) {
        // sys is made current while the report is printed.
        CurrentSystemScope current(sys);
        zelfprintf(stderr, "Error in function ZelReadGPFile\n%s\n", message);
    }
    return result;
}

// The same clearing as the at-end callback, for direct calls.
void ClearGPs(void) { ClearStore(Store()); }

}  // extern "C"

// The model object: creation over the generated description tables, typed
// parameter access, loading of parameters from value texts and the value
// readers.
#include "params/model.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "params/expr_tree.h"
#include "params/globalparams.h"
#include "runtime/messages.h"
#include "runtime/strutil.h"

namespace {

// Zeroed array of count elements, NULL when count is 0.  Sets ok to false
// when the allocation fails or the count is negative.
template <class T> T* ZeroArray(int32_t count, bool& ok) {
    // A negative count fails the whole creation, not just this array. The flag is only ever set to
    // false, so one flag shared by many calls collects every failure.
    if (count < 0) {
        ok = false;
        return nullptr;
    }
    // Zero elements is not a failure. The field stays NULL, and every user of these arrays tests
    // for NULL or loops over a zero count before touching it.
    if (count == 0) return nullptr;
    auto* p = static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
    if (!p) ok = false;
    return p;
}

// Without a model or description the record count is 0, so loops over records do nothing.
int NumRecords(const ZelModel* m) { return (m && m->def) ? m->def->nParamRecords : 0; }

// The record of parameter i, or NULL when i is out of range.
const ParamInfo* Record(const ZelModel* m, int i) {
    // Checking params as well as the bound lets callers index m->params only through a non-NULL
    // result, never directly.
    if (!m || !m->def || !m->params || i < 0 || i >= NumRecords(m)) return nullptr;
    return &m->params[i];
}

// Address of the value of a real-valued parameter (kinds 1, 3, 4, 5) in the
// array of its kind; NULL when the record's index lies outside that array.
double* RealSlot(ZelModel* m, const ParamInfo& r) {
    // Callers reach here only with a record obtained through Record, which has already required m
    // and m->def.
    const ModelDef& d = *m->def;
    double* base = nullptr;
    int32_t n = 0;
    switch (r.kind) {
    case ZEL_PARAM_REAL: base = m->realParams; n = d.nReal; break;
    case ZEL_PARAM_FIXED_INIT: base = m->fixedInit; n = d.nFixedInit; break;
    case ZEL_PARAM_STATE_INIT: base = m->stateInit; n = d.nStateInit; break;
    case ZEL_PARAM_DISCRETE_INIT: base = m->discreteInit; n = d.nDiscreteInit; break;
    default: return nullptr;
    }
    // The index is checked against the count of the array of that kind. For example, a state-init
    // record with index 3 when nStateInit is 3 gets NULL, which the setters and getters report as
    // -101.
    if (!base || r.index < 0 || r.index >= n) return nullptr;
    return base + r.index;
}

int* IntSlot(ZelModel* m, const ParamInfo& r) {
    // This also fails when the record is not an int parameter, so getIntParameter on a real record
    // returns -101 instead of reading the wrong array.
    if (r.kind != ZEL_PARAM_INT || !m->intParams || r.index < 0 || r.index >= m->def->nInt) return nullptr;
    return m->intParams + r.index;
}

char** TextSlot(ZelModel* m, const ParamInfo& r) {
    if (r.kind != ZEL_PARAM_TEXT || !m->textParams || r.index < 0 || r.index >= m->def->nText) return nullptr;
    return m->textParams + r.index;
}

// A real value truncated toward zero into an int; false when it does not fit
// (an out-of-range conversion would be undefined).
bool TruncToInt(double v, int& out) {
    // The bounds are exclusive and lie one past the int range, because truncation maps
    // -2147483648.9 to -2147483648 and 2147483647.9 to 2147483647, both valid. The negated test
    // also rejects NaN, for which every comparison is false.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
    out = static_cast<int>(v);
    return true;
}

void WriteCheckMessage(const ZelModel* m, int i, char* message) {
    // i must already be a valid record number; the loaders pass their loop index.
    const ParamInfo& r = m->params[i];
    const char* name = "";
    // A negative or unnamed submodel leaves the name empty, so the message still has its fixed
    // form.
    if (m->submodelNames && r.submodel >= 0 && m->submodelNames[r.submodel]) name = m->submodelNames[r.submodel];
    // The text is cut to ZEL_MODEL_MESSAGE_SIZE, so the buffer must hold at least that many
    // characters.
    std::snprintf(message, ZEL_MODEL_MESSAGE_SIZE, "Check parameters of %s.\n", name);
}

// Sets parameter i from one value text through the working copy that the
// loaders use.  Returns the setter's status, or -103 when the copy fails.
int SetFromText(ZelModel* m, int i, const char* text) {
    // A NULL text is reported as a copy failure, which both loaders treat as fatal regardless of
    // the message buffer.
    if (!text) return -103;
    const size_t len = std::strlen(text);
    // The size passed to ZelReadData3_ is len + 1 as an int, so it must stay within INT32_MAX.
    if (len >= static_cast<size_t>(INT32_MAX)) return -103;
    char* work = static_cast<char*>(std::malloc(len + 1));
    if (!work) return -103;
    // ZelReadData3_ returns 0 only for a NULL destination. With size len + 1 it copies the whole
    // text and its terminator.
    if (ZelReadData3_(text, work, static_cast<int>(len + 1)) == 0) {
        std::free(work);
        return -103;
    }
    // The setter works on this private copy, which is freed whatever status it returns.
    int status = setParameterFromString(m, i, work);
    std::free(work);
    return status;
}

// The shared rule of both loaders.  Returns true when the loop must stop.
// Without a message buffer a failure does not stop the loop, and the loader
// reports the first failure it met (a later success must not hide it).
bool FoldStatus(const ZelModel* m, int i, int status, char* message, int& result, bool& failed) {
    // A success resets result only while no failure has been recorded. Without a buffer, statuses
    // -104 then 0 still end with -104.
    if (status == 0) {
        if (!failed) result = 0;
        return false;
    }
    // With a buffer, the first failure fills the message, becomes the result and stops the loader
    // at that record.
    if (message) {
        WriteCheckMessage(m, i, message);
        result = status;
        return true;
    }
    if (!failed) {
        failed = true;
        result = status;
    }
    return false;
}

// Line buffers of the stream readers, kept between calls of one thread
// (instances in other threads read with their own).
struct LineBuffer {
    // The buffer and its size are passed by address to the line readers. The destructor frees the
    // last buffer when the thread ends.
    char* text = nullptr;
    int size = 0;
    ~LineBuffer() { std::free(text); }
};
// Number lines and text lines each have their own buffer.
thread_local LineBuffer g_valueLine, g_textLine;

char* ExpandedCopy(const char* text) {
    // The global-parameter expansion is returned when there is one; otherwise a plain copy.
    // Callers release either result with free.
    char* expanded = GetTextGlobalParam(text);
    if (expanded) return expanded;
    char* copy = nullptr;
    CopyString(&copy, text);
    return copy;
}

}  // namespace

extern "C" {

// ------------------------------------------------------ creation, release

int createModel(ZelModel** out, const ModelDef* def, const ParamInfo* params, const VarInfo* vars,
                const char* const* submodelNames, const int* stateIndex, const int* discreteIndex) {
    // Once out is known to be valid, *out stays NULL on every later failure.
    if (!out) return -100;
    *out = nullptr;
    // A missing description gives the same -401 as a failed allocation.
    if (!def) return -401;
    // The services that the runtime reaches in this library go in with the
    // first model, whoever links what.
    ZelAttachExpressionLanguage();
    // calloc leaves every field not assigned below zero-filled.
    auto* m = static_cast<ZelModel*>(std::calloc(1, sizeof(ZelModel)));
    if (!m) return -401;
    // Only pointers are stored. The caller keeps the description, records, names and index tables
    // alive as long as the model exists.
    m->def = def;
    m->params = params;
    m->vars = vars;
    m->stateIndex = stateIndex;
    m->discreteIndex = discreteIndex;
    m->submodelNames = submodelNames;
    // These function pointers let the runtime release and clean the model and look up variables
    // through the model itself.
    m->release = &deleteModel;
    m->cleanVariables = &modelCleanVar;
    m->varNumFromFullName = &GetVarNumFromFullName;

    bool ok = true;
    // Each array is sized from its count in the description; a zero count leaves the field NULL.
    m->variables = ZeroArray<double>(def->nVariables, ok);
    m->inputs = ZeroArray<double>(def->nInputs, ok);
    m->outputs = ZeroArray<double>(def->nOutputs, ok);
    m->paramStatus = ZeroArray<int>(def->nParamRecords, ok);
    m->realParams = ZeroArray<double>(def->nReal, ok);
    m->intParams = ZeroArray<int>(def->nInt, ok);
    m->textParams = ZeroArray<char*>(def->nText, ok);
    m->stateInit = ZeroArray<double>(def->nStateInit, ok);
    m->discreteInit = ZeroArray<double>(def->nDiscreteInit, ok);
    m->fixedInit = ZeroArray<double>(def->nFixedInit, ok);
    m->realStore = ZeroArray<double>(def->nRealStore, ok);
    m->intStore = ZeroArray<int>(def->nIntStore, ok);
    m->ptrStore = ZeroArray<void*>(def->nPtrStore, ok);
    m->scratch = ZeroArray<double>(def->nScratch, ok);
    // Every array is attempted before this single check, and deleteModel then frees whichever of
    // them were made.
    if (!ok) {
        deleteModel(&m);
        return -401;
    }
    *out = m;
    return 0;
}

int deleteModel(ZelModel** model) {
    // A null or already released model is not an error. Because *model is set to NULL, a second
    // call does nothing.
    if (!model || !*model) return 0;
    ZelModel* m = *model;
    // Each stored text is freed before the array holding the pointers to it.
    if (m->textParams && m->def) {
        for (int i = 0; i < m->def->nText; ++i) std::free(m->textParams[i]);
    }
    std::free(m->variables);
    std::free(m->inputs);
    std::free(m->outputs);
    std::free(m->paramStatus);
    std::free(m->realParams);
    std::free(m->intParams);
    std::free(m->textParams);
    std::free(m->stateInit);
    std::free(m->discreteInit);
    std::free(m->fixedInit);
    std::free(m->realStore);
    std::free(m->intStore);
    std::free(m->ptrStore);
    std::free(m->scratch);
    std::free(m);
    *model = nullptr;
    return 0;
}

// ------------------------------------------------------ description access

int modelGetModelDef(ZelModel* model, const ModelDef** def) {
    if (!model || !def) return -100;
    *def = model->def;
    return 0;
}

int modelGetParamInfo(ZelModel* model, const ParamInfo** params) {
    if (!model || !params) return -100;
    *params = model->params;
    return 0;
}

int findParamIdxFromVarIdx(ZelModel* model, int varNum, int* paramNum, int* kind) {
    if (!model || !paramNum || !kind) return -100;
    if (varNum < 0) return -101;   // -1 marks records linked to no variable
    // The search is linear and returns the first record linked to this variable number.
    const int n = model->params ? NumRecords(model) : 0;
    for (int i = 0; i < n; ++i) {
        if (model->params[i].varNum == varNum) {
            *paramNum = i;
            *kind = model->params[i].kind;
            return 0;
        }
    }
    return -101;
}

int getParamCType(ZelModel* model, int i, int* type) {
    if (!model || !type) return -100;
    const ParamInfo* r = Record(model, i);
    if (!r) return -101;
    *type = r->kind == ZEL_PARAM_INT ? 0 : r->kind == ZEL_PARAM_TEXT ? 2 : 1;
    return 0;
}

int isParamTunable(ZelModel* model, int i, int* flag) {
    if (!model || !flag) return -100;
    *flag = 0;
    const ParamInfo* r = Record(model, i);
    if (!r) return -101;
    *flag = r->flags & 1;
    return 0;
}

int setParamAsUserDefined(ZelModel* model, int i) {
    if (!model) return -100;
    if (!Record(model, i) || !model->paramStatus) return -101;
    // With this status both loaders skip the record, so a later load keeps the value the user set.
    model->paramStatus[i] = ZEL_PARAM_USER_DEFINED;
    return 0;
}

int GetVarNumFromFullName(ZelModel* model, const char* submodelType, int instance, const char* varName) {
    // An instance of -1 or the name "HIDDEN" never matches and returns -1, the same as not found.
    if (!model || !model->def || !model->vars || !submodelType || !varName || instance == -1) return -1;
    if (std::strcmp(submodelType, "HIDDEN") == 0 || std::strcmp(varName, "HIDDEN") == 0) return -1;
    for (int i = 0; i < model->def->nVarRecords; ++i) {
        const VarInfo& v = model->vars[i];
        if (v.instance != instance || !v.submodelType || !v.name) continue;
        // The first record matching instance, type and name gives the result.
        if (std::strcmp(v.submodelType, submodelType) == 0 && std::strcmp(v.name, varName) == 0) return v.varNum;
    }
    return -1;
}

// ------------------------------------------------------ typed access

int getIntParameter(ZelModel* model, int i, int* value) {
    if (!model || !value) return -100;
    const ParamInfo* r = Record(model, i);
    int* slot = r ? IntSlot(model, *r) : nullptr;
    if (!slot) return -101;
    *value = *slot;
    return 0;
}

int setIntParameter(ZelModel* model, int i, int value) {
    if (!model) return -100;
    const ParamInfo* r = Record(model, i);
    int* slot = r ? IntSlot(model, *r) : nullptr;
    if (!slot) return -101;
    *slot = value;
    return 0;
}

int getDoubleParameter(ZelModel* model, int i, double* value) {
    if (!model || !value) return -100;
    const ParamInfo* r = Record(model, i);
    // RealSlot accepts the real, fixed-init, state-init and discrete-init kinds alike.
    double* slot = r ? RealSlot(model, *r) : nullptr;
    if (!slot) return -101;
    *value = *slot;
    return 0;
}

int setDoubleParameter(ZelModel* model, int i, double value) {
    if (!model) return -100;
    const ParamInfo* r = Record(model, i);
    double* slot = r ? RealSlot(model, *r) : nullptr;
    if (!slot) return -101;
    // No submodel's range check can tell a value that is not a number.
    if (!std::isfinite(value)) return -104;
    *slot = value;
    return 0;
}

int getStringParameter(ZelModel* model, int i, char** value) {
    if (!model || !value) return -100;
    const ParamInfo* r = Record(model, i);
    char** slot = r ? TextSlot(model, *r) : nullptr;
    if (!slot) return -101;
    *value = *slot;
    return 0;
}

int setStringParameter(ZelModel* model, int i, const char* value) {
    if (!model || !value) return -100;
    const ParamInfo* r = Record(model, i);
    char** slot = r ? TextSlot(model, *r) : nullptr;
    if (!slot) return -101;
    // The old text is freed first. If strdup fails, the slot is left NULL and -100 is returned.
    std::free(*slot);
    *slot = strdup(value);
    return *slot ? 0 : -100;
}

int setParameterFromString(ZelModel* model, int i, const char* text) {
    if (!model) return -100;
    const ParamInfo* r = Record(model, i);
    // The kind is checked before the text, so a bad record number gives -101 even when text is
    // NULL.
    if (!r || r->kind < 0 || r->kind > 5) return -101;
    if (!text) return -100;
    if (r->kind == ZEL_PARAM_TEXT) {
        // Text parameters take the global-parameter expansion when one exists, otherwise the text
        // as given.
        char* expanded = GetTextGlobalParam(text);
        int status = setStringParameter(model, i, expanded ? expanded : text);
        std::free(expanded);
        return status;
    }
    double v = 0.0;
    // Other kinds evaluate the text as an expression. For an int parameter, a value of 2.9 is
    // stored as 2 and -2.9 as -2.
    if (GetRealExpressionValue(text, &v) != 0 || !std::isfinite(v)) return -104;
    if (r->kind == ZEL_PARAM_INT) {
        int iv = 0;
        if (!TruncToInt(v, iv)) return -104;
        return setIntParameter(model, i, iv);
    }
    return setDoubleParameter(model, i, v);
}

// ------------------------------------------------------ loading

int loadParameterFromDataTable(ZelModel* model, const char* const* texts, char* message) {
    if (!model || !texts) return -100;
    const int n = NumRecords(model);
    // Records need both the record table and the status table; with no records the load returns 0
    // at once.
    if (n > 0 && (!model->params || !model->paramStatus)) return -100;
    int result = 0;
    bool failed = false;
    for (int i = 0; i < n; ++i) {
        // texts holds one entry per record, indexed by record number, including records that are
        // skipped.
        if (model->paramStatus[i] == ZEL_PARAM_USER_DEFINED) continue;
        const int status = SetFromText(model, i, texts[i]);
        // A copy failure stops the load at once, whether or not a message buffer was given.
        if (status == -103) return -103;   // the value text could not be copied
        if (FoldStatus(model, i, status, message, result, failed)) return result;
    }
    return result;
}

int loadParameterFromFile(ZelModel* model, const char* fileName, char* message) {
    if (!model || !fileName) return -100;
    const int n = NumRecords(model);
    if (n > 0 && (!model->params || !model->paramStatus)) return -100;
    // -102 is returned only when the file cannot be opened.
    FILE* f = std::fopen(fileName, "r");
    if (!f) return -102;
    char* line = nullptr;
    int size = 0;
    int result = 0;
    bool failed = false;
    for (int i = 0; i < n; ++i) {
        // A line is read before the skip test, so line i of the file always belongs to record i. A
        // file with too few lines ends with -103, replacing any earlier status.
        if (ZelReadLine3_(f, &line, &size) == 0) {
            result = -103;
            break;
        }
        if (model->paramStatus[i] == ZEL_PARAM_USER_DEFINED) continue;
        const int status = SetFromText(model, i, line);
        if (status == -103) {
            result = -103;
            break;
        }
        if (FoldStatus(model, i, status, message, result, failed)) break;
    }
    // The line buffer belongs to this call and is freed together with the file on every path out
    // of the loop.
    std::free(line);
    std::fclose(f);
    return result;
}

// ------------------------------------------------------ arrays

int modelSetInitValues(ZelModel* model, double* states, double* discreteStates) {
    if (!model || !model->def) return -100;
    // Variables, inputs and outputs are zeroed first, so only fixed-init variables start nonzero.
    modelCleanVar(model);
    const ModelDef& d = *model->def;
    const int n = model->params ? d.nParamRecords : 0;
    for (int i = 0; i < n; ++i) {
        const ParamInfo& r = model->params[i];
        switch (r.kind) {
        case ZEL_PARAM_STATE_INIT:
            // State j receives stateInit[j] only if some record has index j; entries with no
            // record are left untouched.
            if (states && model->stateInit && r.index >= 0 && r.index < d.nStateInit)
                states[r.index] = model->stateInit[r.index];
            break;
        case ZEL_PARAM_DISCRETE_INIT:
            if (discreteStates && model->discreteInit && r.index >= 0 && r.index < d.nDiscreteInit)
                discreteStates[r.index] = model->discreteInit[r.index];
            break;
        case ZEL_PARAM_FIXED_INIT:
            // A fixed-init record writes its value into model variable varNum, which must lie
            // within nVariables.
            if (model->variables && model->fixedInit && r.index >= 0 && r.index < d.nFixedInit && r.varNum >= 0 &&
                r.varNum < d.nVariables)
                model->variables[r.varNum] = model->fixedInit[r.index];
            break;
        default:
            break;
        }
    }
    return 0;
}

int modelCleanVar(ZelModel* model) {
    if (!model || !model->def) return 0;
    const ModelDef& d = *model->def;
    // Sizes come from the description counts; arrays left NULL by a zero count are skipped.
    if (model->variables) std::memset(model->variables, 0, sizeof(double) * static_cast<size_t>(d.nVariables));
    if (model->inputs) std::memset(model->inputs, 0, sizeof(double) * static_cast<size_t>(d.nInputs));
    if (model->outputs) std::memset(model->outputs, 0, sizeof(double) * static_cast<size_t>(d.nOutputs));
    return 0;
}

int modelCleanStore(ZelModel* model) {
    if (!model || !model->def) return 0;
    const ModelDef& d = *model->def;
    if (model->realStore) std::memset(model->realStore, 0, sizeof(double) * static_cast<size_t>(d.nRealStore));
    if (model->intStore) std::memset(model->intStore, 0, sizeof(int) * static_cast<size_t>(d.nIntStore));
    // Pointer slots are cleared one by one; whatever they pointed to is not freed here.
    for (int i = 0; model->ptrStore && i < d.nPtrStore; ++i) model->ptrStore[i] = nullptr;
    return 0;
}

int modelGetOutput(ZelModel* model, double* dest) {
    if (!model || !model->def || !dest) return -100;
    // dest must hold nOutputs doubles.
    if (model->outputs) std::memcpy(dest, model->outputs, sizeof(double) * static_cast<size_t>(model->def->nOutputs));
    return 0;
}

int modelSetInput(ZelModel* model, const double* source) {
    if (!model || !model->def || !source) return -100;
    // source must hold nInputs doubles.
    if (model->inputs) std::memcpy(model->inputs, source, sizeof(double) * static_cast<size_t>(model->def->nInputs));
    return 0;
}

// ------------------------------------------------------ value readers

int ZelReadData3_(const char* text, char* dest, int size) {
    // Only a NULL destination returns 0. A size of 0 writes nothing but still reports success.
    if (!dest) return 0;
    if (size <= 0) return 1;
    if (!text) text = "";
    // The copy is cut to size - 1 characters and always terminated.
    std::snprintf(dest, static_cast<size_t>(size), "%s", text);
    return 1;
}

int ZelReadLine3_(FILE* stream, char** buffer, int* size) {
    if (!stream || !buffer || !size) return 0;
    // On end of file or a read error this returns 0 and the line is not touched.
    if (!zelfgets(stream, buffer, size)) return 0;
    char* line = *buffer;
    const char* start = StripAllWhite(line);
    // The stripped text is shifted to the start of the buffer, so *buffer keeps pointing at the
    // allocation. memmove is used because the ranges may overlap.
    if (start != line) std::memmove(line, start, std::strlen(start) + 1);
    return 1;
}

void zelGetAndInterpretValuesFromCharArray(const char* const* texts, int* position, double* reals, int nReals,
                                           int* ints, int nInts, const char* message) {
    // *position advances by one per value even when reading fails, so later values stay aligned.
    // For example, nReals 2 and nInts 1 from position 5 read texts 5, 6 and 7 and leave *position
    // at 8.
    if (!texts || !position) return;
    for (int k = 0; k < nReals; ++k) {
        double v = 0.0;
        if (GetRealExpressionValue(texts[*position], &v) == 0) {
            if (reals) reals[k] = v;
        } else if (message) {
            DisplayMessage(message);
        }
        ++*position;
    }
    for (int k = 0; k < nInts; ++k) {
        double v = 0.0;
        int iv = 0;
        // Int values must evaluate and then fit the int range after truncation toward zero.
        if (GetRealExpressionValue(texts[*position], &v) == 0 && TruncToInt(v, iv)) {
            if (ints) ints[k] = iv;
        } else if (message) {
            DisplayMessage(message);
        }
        ++*position;
    }
}

void zelGetAndInterpretTextValuesFromCharArray(const char* const* texts, int* position, char** values, int n) {
    if (!texts || !position || !values) return;
    for (int k = 0; k < n; ++k) {
        // The old value is freed; a NULL text stores NULL in its place.
        std::free(values[k]);
        values[k] = texts[*position] ? ExpandedCopy(texts[*position]) : nullptr;
        ++*position;
    }
}

int GetAndInterpretValues(FILE* stream, double* reals, int nReals, int* ints, int nInts, const char* message) {
    // Negative counts count as zero. Reals are read first, one line each, then ints.
    const int total = (nReals > 0 ? nReals : 0) + (nInts > 0 ? nInts : 0);
    for (int k = 0; k < total; ++k) {
        double v = 0.0;
        int iv = 0;
        bool ok = zelfgets(stream, &g_valueLine.text, &g_valueLine.size) != nullptr;
        if (ok) {
            StripReturn(g_valueLine.text);
            ok = GetRealExpressionValue(g_valueLine.text, &v) == 0;
        }
        const bool isReal = k < nReals;
        if (ok && !isReal) ok = TruncToInt(v, iv);
        if (!ok) {
            if (message) DisplayMessage(message);
            // Reading stops at the first missing or bad line and returns 0; values already read
            // stay stored.
            return 0;
        }
        if (isReal) {
            if (reals) reals[k] = v;
        } else if (ints) {
            // Ints are numbered from 0 after the reals. With nReals 2, line k 2 goes to ints[0].
            ints[k - nReals] = iv;
        }
    }
    return 1;
}

void GetAndInterpretTextValues(FILE* stream, char** values, int n, const char* message) {
    if (!values) return;
    for (int k = 0; k < n; ++k) {
        // Reading stops at the first line that cannot be read, leaving the remaining values as
        // they were.
        if (!zelfgetsclean(stream, &g_textLine.text, &g_textLine.size, 0)) {
            DisplayMessage(message);
            return;
        }
        std::free(values[k]);
        // The old value is replaced by the expansion of the line, or by a copy of it.
        values[k] = ExpandedCopy(g_textLine.text);
    }
}

void GetTextValues(FILE* stream, char** values, int n, const char* message) {
    if (!values) return;
    for (int k = 0; k < n; ++k) {
        if (!zelfgetsclean(stream, &g_textLine.text, &g_textLine.size, 1)) {
            DisplayMessage(message);
            return;
        }
        // Unlike the interpreting reader, this neither frees old values nor expands the text; a
        // failed copy goes to MemoryError.
        values[k] = strdup(g_textLine.text);
        if (!values[k]) MemoryError("GetTextValues");
    }
}

int GetIntValues(FILE* stream, int n, int* ints) {
    if (!stream || !ints) return 0;
    int count = 0;
    while (count < n && std::fscanf(stream, "%d", &ints[count]) == 1) ++count;
    return count;
}

}  // extern "C"

// The initial-state register: declarations, set requests and callbacks kept
// in the system's "INITIAL_STATE_REGISTER" slot, and their application to the
// state array after the model's initialisation.
#include "runtime/initstate.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/propslots.h"

extern "C" {
// Every accessor tests this for a negative value before indexing the property slots, so nothing
// reads the slot until getIsreg has stored the looked-up index.
std::atomic<int> INITIAL_STATE_REGISTER_PROP_IDX{-1};
}

namespace {

// Grows an array to n elements (growth by one per insertion); allocation
// failure is fatal with the given tag.
template <class T> void GrowTo(T*& p, int n, const char* tag) {
    // The pointer is overwritten only after a non-null result, so the old block is still held when
    // MemoryError is reached. Callers pass count + 1, so each insertion costs one realloc of every
    // parallel array.
    auto* q = static_cast<T*>(std::realloc(p, sizeof(T) * static_cast<size_t>(n)));
    if (!q) MemoryError(tag);
    p = q;
}

// A null text yields a null copy rather than an error, so label and free-text slots may hold null;
// SameLabel, EntryLine and free all accept that.
char* CopyOrFail(const char* text, const char* tag) {
    if (!text) return nullptr;
    char* p = strdup(text);
    if (!p) MemoryError(tag);
    return p;
}

// calloc leaves every count at zero and every array pointer null, so the first GrowTo on a fresh
// table behaves like malloc.
template <class T> T* NewTable() {
    auto* t = static_cast<T*>(std::calloc(1, sizeof(T)));
    if (!t) MemoryError("initregister");
    return t;
}

ZELSystem* OrCurrent(ZELSystem* sys) { return sys ? sys : GetGlobalSystem(); }

// Only looks the register up and never creates one. It yields null while the slot index is still
// -1, and also when no register was made for this system.
InitialStateRegister* SlotRegister(ZELSystem* sys) {
    if (!sys || !sys->propertySlots || INITIAL_STATE_REGISTER_PROP_IDX < 0) return nullptr;
    return static_cast<InitialStateRegister*>(sys->propertySlots[INITIAL_STATE_REGISTER_PROP_IDX]);
}

// The state address becomes an index into sys->states once, at registration, and only that index
// is stored.
int StateIndexIn(ZELSystem* sys, const double* address) {
    return sys ? GetIndex(sys->states, sys->nUnknowns, address) : -1;
}

// At-end handler: ignores both arguments and frees the register of the global system through
// freeRegister.
void FreeRegisterAtEnd(int, int) { freeRegister(); }

// Frees each entry's own strings first, then the parallel arrays. Callback label lists are walked
// up to their null terminator, which requestCallbackAfterChanges always allocates.
void FreeRecord(InitialStateRegister* reg) {
    if (!reg) return;
    if (RegisterVariables* v = reg->declared) {
        for (int i = 0; i < v->count; ++i) {
            std::free(v->label[i]);
            std::free(v->freeText[i]);
        }
        std::free(v->label);
        std::free(v->stateIndex);
        std::free(v->flags);
        std::free(v->freeText);
        std::free(v);
    }
    if (RegisterRequests* r = reg->requests) {
        for (int i = 0; i < r->count; ++i) {
            std::free(r->label[i]);
            std::free(r->freeText[i]);
        }
        std::free(r->label);
        std::free(r->value);
        std::free(r->flags);
        std::free(r->freeText);
        std::free(r);
    }
    if (RegisterCallbacks* c = reg->callbacks) {
        for (int i = 0; i < c->count; ++i) {
            if (char** list = c->labels[i]) {
                for (char** p = list; *p; ++p) std::free(*p);
                std::free(list);
            }
            std::free(c->stateIndex[i]);
            std::free(c->freeText[i]);
        }
        std::free(c->labels);
        std::free(c->function);
        std::free(c->words);
        std::free(c->nStates);
        std::free(c->stateIndex);
        std::free(c->freeText);
        std::free(c);
    }
    std::free(reg);
}

// A null label never matches, not even another null label, so entries without a label are never
// applied.
bool SameLabel(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Bookkeeping of one application of the register.
struct Applied {
    // Keys are state indexes and values are request indexes, one entry per matching declaration.
    // requestToDeclared maps a request index to the declaration indexes it matched. The destructor
    // frees both maps.
    multimapIntInt stateToRequest{};
    multimapIntInt requestToDeclared{};
    ~Applied() {
        clearMultimapIntInt(&stateToRequest);
        clearMultimapIntInt(&requestToDeclared);
    }
};

// All values of the key in insertion order; an absent key gives an empty vector.
std::vector<int> Values(const multimapIntInt& map, int key) {
    int n = countMultimapIntInt(&map, key);
    std::vector<int> out(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0) findMultimapIntInt(&map, key, &n, out.data());
    return out;
}

// A null label or free text prints as an empty string.
void EntryLine(const char* label, double value, const char* freeText) {
    zelfprintf(stdout, "[%s] = %lf   %s\n", label ? label : "", value, freeText ? freeText : "");
}

const char* const kRule = "==================================\n";

// Reviews one application; prints only when asked.  Returns the number of
// problems.
int Review(const RegisterVariables& sv, const RegisterRequests& ow, const Applied& a, const double* y,
           const std::vector<double>& before, bool print) {
    // Problem count: each state set by two or more distinct requests adds 1, plus 1 more if any
    // declaration of that state has the at-most-once bit. A request with the at-most-once bit that
    // matched several declarations adds 1, and a request with the at-least-once bit that matched
    // none adds 1. Example: two requests on a state declared with flag 1 give 2.
    int problems = 0;

    // 1. States targeted by requests, in the order they were first targeted.
    int nStates = keySizeMultimapIntInt(&a.stateToRequest);
    std::vector<int> states(static_cast<size_t>(nStates > 0 ? nStates : 0));
    // Keys come back in first-insertion order, so states are reported in the order the apply loop
    // first set them.
    if (nStates > 0) keyMultimapIntInt(&a.stateToRequest, &nStates, states.data());
    bool header = false;
    for (int s : states) {
        if (print && !header) {
            zelfprintf(stdout, "%s", kRule);
            zelfprintf(stdout, "succesfully applied set requests\n");
            zelfprintf(stdout, "original initial values visible in Quenor\n");
            zelfprintf(stdout, "->\n");
            zelfprintf(stdout, "have been replaced with new initial values\n");
            zelfprintf(stdout, "[LABEL] = value   freeText\n");
            header = true;
        }
        // Distinct requests on the state (one request matching two
        // declarations of the same state is still one request).
        std::vector<int> requests;
        // Example: request 0 matches declarations 2 and 5, which both point at state 7. Values
        // gives {0, 0}, which becomes {0}: one request, no conflict.
        for (int i : Values(a.stateToRequest, s)) {
            bool seen = false;
            for (int r : requests) seen = seen || r == i;
            if (!seen) requests.push_back(i);
        }
        // Prints every declaration of state s with its value from before application, then each
        // distinct request that set it.
        auto block = [&]() {
            if (!print) return;
            for (int j = 0; j < sv.count; ++j)
                if (sv.stateIndex[j] == s) EntryLine(sv.label[j], before[static_cast<size_t>(j)], sv.freeText[j]);
            zelfprintf(stdout, "->\n");
            for (int i : requests) EntryLine(ow.label[i], ow.value[i], ow.freeText[i]);
        };
        // The apply loop runs over requests in order, so the last of these requests decides the
        // value printed as final.
        if (requests.size() > 1) {
            bool atMostOnce = false;
            for (int j = 0; j < sv.count; ++j)
                if (sv.stateIndex[j] == s && registerReadAtMostOnce(sv.flags[j])) atMostOnce = true;
            if (atMostOnce) {
                ++problems;
                if (print) zelfprintf(stdout, "xxxxxx erroneous multiple affectations xxxxxx\n");
            }
            block();
            if (print) zelfprintf(stdout, "final value %lf\n", y[s]);
            // Counted whatever the flags, on top of the at-most-once problem above.
            ++problems;
        } else {
            if (print) zelfprintf(stdout, "----------------------------------\n");
            block();
        }
    }
    if (print && header) zelfprintf(stdout, "%s", kRule);

    // 2. Requests with too many or no targets.
    for (int i = 0; i < ow.count; ++i) {
        // One entry per matched declaration, so two declarations sharing a label count as two
        // targets even when they point at the same state.
        std::vector<int> matched = Values(a.requestToDeclared, i);
        if (matched.size() > 1 && registerReadAtMostOnce(ow.flags[i])) {
            ++problems;
            if (print) {
                zelfprintf(stdout, "multiple targets matched (error)\n");
                EntryLine(ow.label[i], ow.value[i], ow.freeText[i]);
                for (int j : matched) zelfprintf(stdout, "%s\n", sv.freeText[j] ? sv.freeText[j] : "");
            }
        }
        if (matched.empty() && registerReadAtLeastOnce(ow.flags[i])) {
            ++problems;
            if (print) {
                zelfprintf(stdout, "no target found (error)\n");
                EntryLine(ow.label[i], ow.value[i], ow.freeText[i]);
            }
        }
    }

    // 3. Declared variables that no request targeted.
    if (print) {
        bool listHeader = false;
        for (int j = 0; j < sv.count; ++j) {
            // Declarations with an invalid state index were never inserted, so they are always
            // listed, with a before value of 0.
            if (sv.stateIndex[j] >= 0 && countMultimapIntInt(&a.stateToRequest, sv.stateIndex[j]) > 0) continue;
            if (!listHeader) {
                zelfprintf(stdout, "%s", kRule);
                zelfprintf(stdout, "registered variables that were not the target\n");
                zelfprintf(stdout, "of a set request (this is probably normal)\n");
                listHeader = true;
            }
            EntryLine(sv.label[j], before[static_cast<size_t>(j)], sv.freeText[j]);
        }
        if (listHeader) zelfprintf(stdout, "%s", kRule);
    }

    // 4. Summary on the error stream.
    if (problems && print) {
        zelfprintf(stderr, "problems were found while overwriting some initial states,\n");
        zelfprintf(stderr, "see log window for details.\n");
    }
    return problems;
}

}  // namespace

extern "C" {

// ------------------------------------------------------------ multimap

void initMultimapIntInt(multimapIntInt* map) {
    // Zeroes both counts and nulls every array, giving an empty map that insert can grow from.
    if (!map) return;
    *map = multimapIntInt{0, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// Re-initialises after freeing, so the map can be reused or cleared again.
void clearMultimapIntInt(multimapIntInt* map) {
    if (!map) return;
    std::free(map->keys);
    std::free(map->first);
    std::free(map->last);
    std::free(map->next);
    std::free(map->value);
    initMultimapIntInt(map);
}

// Linear search over the keys; returns -1 for a null map or an absent key.
int getKeyIndex(const multimapIntInt* map, int key) {
    if (!map) return -1;
    for (int k = 0; k < map->nKeys; ++k)
        if (map->keys[k] == key) return k;
    return -1;
}

// Grows the key arrays by one slot before nKeys is incremented, so the new key goes at index
// nKeys.
void growKey(multimapIntInt* map) {
    const int n = map->nKeys + 1;
    const char* tag = "memory error in multimapIntInt (k)";
    GrowTo(map->keys, n, tag);
    GrowTo(map->first, n, tag);
    GrowTo(map->last, n, tag);
}

void growEntry(multimapIntInt* map) {
    const int n = map->nEntries + 1;
    const char* tag = "memory error in multimapIntInt (e)";
    GrowTo(map->next, n, tag);
    GrowTo(map->value, n, tag);
}

// Appends value to the end of the key's chain through last[k]. An unknown key first gets a new
// slot with an empty chain (first = last = -1).
void insertMultimapIntInt(multimapIntInt* map, int key, int value) {
    if (!map) return;
    int k = getKeyIndex(map, key);
    if (k < 0) {
        growKey(map);
        k = map->nKeys;
        map->keys[k] = key;
        map->first[k] = -1;
        map->last[k] = -1;
        ++map->nKeys;
    }
    // The key's current tail must end its chain; otherwise the run is ended with ZelExit(1).
    if (map->last[k] >= 0 && map->next[map->last[k]] != -1) {
        zelfprintf(stderr, "in multimapIntInt,\n");
        zelfprintf(stderr, "end of list not properly terminated.\n");
        zelfprintf(stderr, "Terminating program\n");
        ZelExit(1);
    }
    growEntry(map);
    const int e = map->nEntries;
    map->next[e] = -1;
    map->value[e] = value;
    if (map->first[k] < 0)
        map->first[k] = e;
    else
        map->next[map->last[k]] = e;
    map->last[k] = e;
    ++map->nEntries;
}

// dest must have room for countMultimapIntInt(map, key) values and may be null to count only.
// *count becomes 0 for a null map or an absent key.
void findMultimapIntInt(const multimapIntInt* map, int key, int* count, int* dest) {
    int n = 0;
    const int k = getKeyIndex(map, key);
    if (k >= 0) {
        for (int e = map->first[k]; e >= 0; e = map->next[e]) {
            if (dest) dest[n] = map->value[e];
            ++n;
        }
    }
    if (count) *count = n;
}

int countMultimapIntInt(const multimapIntInt* map, int key) {
    int n = 0;
    findMultimapIntInt(map, key, &n, nullptr);
    return n;
}

// dest must have room for keySizeMultimapIntInt(map) keys.
void keyMultimapIntInt(const multimapIntInt* map, int* count, int* dest) {
    const int n = map ? map->nKeys : 0;
    if (dest && n > 0) std::memcpy(dest, map->keys, sizeof(int32_t) * static_cast<size_t>(n));
    if (count) *count = n;
}

int keySizeMultimapIntInt(const multimapIntInt* map) { return map ? map->nKeys : 0; }
int sizeMultimapIntInt(const multimapIntInt* map) { return map ? map->nEntries : 0; }

// ------------------------------------------------------------ flags

int registerSetReadAtMostOnce(int flags) { return flags | 1; }
int registerClearReadAtMostOnce(int flags) { return flags & ~1; }
// Each test returns the masked bit itself (1 here, 2 for at-least-once), so callers test for
// nonzero.
int registerReadAtMostOnce(int flags) { return flags & 1; }
int registerSetReadAtLeastOnce(int flags) { return flags | 2; }
int registerClearReadAtLeastOnce(int flags) { return flags & ~2; }
int registerReadAtLeastOnce(int flags) { return flags & 2; }

// ------------------------------------------------------------ register

char* getCopyOfString(const char* text, int atEnd) {
    // A null text returns null and installs nothing. Only atEnd == 1 hands the copy to an at-end
    // free; any other value leaves it to the caller.
    char* copy = CopyOrFail(text, "getCopyOfString");
    if (copy && atEnd == 1) ZelInstallAtEndPtr(&freePointerAtEnd, copy);
    return copy;
}

void freePointerAtEnd(int, void* ptr) { std::free(ptr); }

// Creates the register on the first call for a system: three zeroed tables stored in the system's
// property slot, with one at-end handler installed per creation. Returns null without a system or
// slot array.
InitialStateRegister* getIsreg(ZELSystem* sys) {
    sys = OrCurrent(sys);
    if (!sys || !sys->propertySlots) return nullptr;
    if (INITIAL_STATE_REGISTER_PROP_IDX < 0)
        INITIAL_STATE_REGISTER_PROP_IDX = ZelGetPropertyIndex("INITIAL_STATE_REGISTER");
    if (InitialStateRegister* reg = SlotRegister(sys)) return reg;
    auto* reg = NewTable<InitialStateRegister>();
    reg->declared = NewTable<RegisterVariables>();
    reg->requests = NewTable<RegisterRequests>();
    reg->callbacks = NewTable<RegisterCallbacks>();
    ZelInstallAtEndEx(sys, &FreeRegisterAtEnd, 0);
    sys->propertySlots[INITIAL_STATE_REGISTER_PROP_IDX] = reg;
    return reg;
}

RegisterVariables* getSvreg(ZELSystem* sys) {
    InitialStateRegister* reg = getIsreg(sys);
    return reg ? reg->declared : nullptr;
}

RegisterRequests* getOwreg(ZELSystem* sys) {
    InitialStateRegister* reg = getIsreg(sys);
    return reg ? reg->requests : nullptr;
}

RegisterCallbacks* getCbreg(ZELSystem* sys) {
    InitialStateRegister* reg = getIsreg(sys);
    return reg ? reg->callbacks : nullptr;
}

// Clears the slot before freeing, so a later getIsreg builds a fresh register instead of reading
// freed memory.
void freeRegister(void) {
    ZELSystem* sys = GetGlobalSystem();
    InitialStateRegister* reg = SlotRegister(sys);
    if (!reg) return;
    sys->propertySlots[INITIAL_STATE_REGISTER_PROP_IDX] = nullptr;
    FreeRecord(reg);
}

// Grows the four parallel arrays and then fills slot count. The returned free-text copy belongs to
// the register and lives until freeRegister; it is null when freeText is null.
char* declareRegisterVariable(ZELSystem* sys, const char* label, double* state, int flags, const char* freeText) {
    sys = OrCurrent(sys);
    RegisterVariables* v = getSvreg(sys);
    if (!v) return nullptr;
    const int n = v->count + 1;
    GrowTo(v->label, n, "initregister");
    GrowTo(v->stateIndex, n, "initregister");
    GrowTo(v->flags, n, "initregister");
    GrowTo(v->freeText, n, "initregister");
    v->label[v->count] = CopyOrFail(label, "initregister");
    v->stateIndex[v->count] = StateIndexIn(sys, state);
    v->flags[v->count] = flags;
    v->freeText[v->count] = CopyOrFail(freeText, "initregister");
    return v->freeText[v->count++];
}

// The label is matched against declarations only when OverloadStatesWithRegister runs, so requests
// may be posted before or after the matching declarations.
char* setRegisterValue(ZELSystem* sys, const char* label, double value, int flags, const char* freeText) {
    RegisterRequests* r = getOwreg(sys);
    if (!r) return nullptr;
    const int n = r->count + 1;
    GrowTo(r->label, n, "initregister");
    GrowTo(r->value, n, "initregister");
    GrowTo(r->flags, n, "initregister");
    GrowTo(r->freeText, n, "initregister");
    r->label[r->count] = CopyOrFail(label, "initregister");
    r->value[r->count] = value;
    r->flags[r->count] = flags;
    r->freeText[r->count] = CopyOrFail(freeText, "initregister");
    return r->freeText[r->count++];
}

// labels and states are null-terminated arrays, and a null array counts as empty. The six words
// are stored as given and handed back unchanged to function.
char* requestCallbackAfterChanges(ZELSystem* sys, const char* const* labels, RegisterCallbackFunc function,
                                  void* w1, void* w2, void* w3, void* w4, void* w5, void* w6,
                                  double* const* states, const char* freeText) {
    sys = OrCurrent(sys);
    RegisterCallbacks* c = getCbreg(sys);
    if (!c) return nullptr;
    const char* tag = "callback registration";

    int nLabels = 0;
    while (labels && labels[nLabels]) ++nLabels;
    // The extra zeroed slot terminates the copied list; FreeRecord and the marking loop stop at
    // it.
    auto** list = static_cast<char**>(std::calloc(static_cast<size_t>(nLabels) + 1, sizeof(char*)));
    if (!list) MemoryError(tag);
    for (int k = 0; k < nLabels; ++k) list[k] = CopyOrFail(labels[k], tag);

    int nStates = 0;
    while (states && states[nStates]) ++nStates;
    auto* idx = static_cast<int32_t*>(std::calloc(static_cast<size_t>(nStates) + 1, sizeof(int32_t)));
    if (!idx) MemoryError(tag);
    for (int k = 0; k < nStates; ++k) idx[k] = StateIndexIn(sys, states[k]);

    const int n = c->count + 1;
    GrowTo(c->labels, n, "initregister");
    GrowTo(c->function, n, "initregister");
    GrowTo(c->words, n, "initregister");
    GrowTo(c->nStates, n, "initregister");
    GrowTo(c->stateIndex, n, "initregister");
    GrowTo(c->freeText, n, "initregister");
    const int i = c->count;
    c->labels[i] = list;
    c->function[i] = function;
    c->words[i] = RegisterCallbackWords{{w1, w2, w3, w4, w5, w6}};
    c->nStates[i] = nStates;
    c->stateIndex[i] = idx;
    c->freeText[i] = CopyOrFail(freeText, "initregister");
    // The count grows only after every slot of the new entry is filled.
    c->count = n;
    return c->freeText[i];
}

// ------------------------------------------------------------ application

int OverloadStatesWithRegister(ZELSystem* sys, double* y, int flags) {
    sys = OrCurrent(sys);
    // No register means nothing was registered: returns 0 without touching y.
    InitialStateRegister* reg = SlotRegister(sys);
    if (!reg || !y) return 0;
    const RegisterVariables& sv = *reg->declared;
    const RegisterRequests& ow = *reg->requests;
    const RegisterCallbacks& cb = *reg->callbacks;
    const int nUnknowns = sys->nUnknowns;
    auto valid = [&](int s) { return s >= 0 && s < nUnknowns; };

    // Values before application, used only for the report; 0 for declarations with no valid state.
    std::vector<double> before(static_cast<size_t>(sv.count), 0.0);
    for (int j = 0; j < sv.count; ++j)
        if (valid(sv.stateIndex[j])) before[static_cast<size_t>(j)] = y[sv.stateIndex[j]];

    int problems = 0;
    {
        Applied a;
        // Apply: a declaration whose address was not in the state array
        // has no state to set and is never a target.
        for (int i = 0; i < ow.count; ++i) {
            for (int j = 0; j < sv.count; ++j) {
                const int s = sv.stateIndex[j];
                if (!valid(s) || !SameLabel(ow.label[i], sv.label[j])) continue;
                y[s] = ow.value[i];
                insertMultimapIntInt(&a.stateToRequest, s, i);
                insertMultimapIntInt(&a.requestToDeclared, i, j);
            }
        }

        // Callbacks listening to a label whose requests set something.
        std::vector<char> marked(static_cast<size_t>(cb.count), 0);
        for (int c = 0; c < cb.count; ++c) {
            for (char** l = cb.labels[c]; l && *l && !marked[static_cast<size_t>(c)]; ++l) {
                for (int i = 0; i < ow.count; ++i) {
                    if (!SameLabel(*l, ow.label[i]) || countMultimapIntInt(&a.requestToDeclared, i) == 0) continue;
                    marked[static_cast<size_t>(c)] = 1;
                    break;
                }
            }
        }
        for (int c = 0; c < cb.count; ++c) {
            if (!marked[static_cast<size_t>(c)] || !cb.function[c]) continue;
            // A copy of the callback's states with one extra trailing 0; invalid indexes give 0.
            // Writes into this copy do not reach y.
            std::vector<double> values(static_cast<size_t>(cb.nStates[c]) + 1, 0.0);
            for (int k = 0; k < cb.nStates[c]; ++k) {
                const int s = cb.stateIndex[c][k];
                if (valid(s)) values[static_cast<size_t>(k)] = y[s];
            }
            const RegisterCallbackWords& w = cb.words[c];
            cb.function[c](w.w[0], w.w[1], w.w[2], w.w[3], w.w[4], w.w[5], values.data());
        }

        const bool printAlways = (flags & 1) != 0;
        problems = Review(sv, ow, a, y, before, printAlways);
        // A quiet run that found problems is reviewed again with printing on, so the report is
        // always shown before termination.
        if (problems && !printAlways) Review(sv, ow, a, y, before, true);
    }
    // Any problem ends the run through ZelExit(0); otherwise the result is always 0.
    if (problems) {
        zelfprintf(stderr, "Error encountered while processing set value requests.\n");
        zelfprintf(stderr, "Terminating.\n");
        ZelExit(0);
    }
    return 0;
}

}  // extern "C"

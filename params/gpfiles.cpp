// Parameter records, lists and owned texts of the global-parameter file
// manager, the Latin-1/UTF-8 conversions, file naming and the choice between
// the XML file and the line files.
#include "gpfiles.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "params/gpfiles_internal.h"
#include "runtime/messages.h"

namespace zelgp {

// Copies a text with malloc. NULL stays NULL, so optional record fields stay absent rather than
// becoming empty. A failed allocation goes to MemoryError.
char* Dup(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (!copy) MemoryError("ZELGP copy of a text");
    std::memcpy(copy, text, n);
    return copy;
}

// Same as Dup for a std::string; the copy includes the terminator, so an empty string gives a
// one-byte block.
char* DupString(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) MemoryError("ZELGP copy of a text");
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Treats the nine text members of a record as one array of char* starting at name, so loops can
// copy, free or convert every text without naming each member. The static_assert below checks that
// name and dataPath are eight pointers apart.
char** TextFields(ZELGP_GP* gp, size_t* n) {
    *n = 9;
    return &gp->name;   // name .. dataPath are nine consecutive char* members
}

}  // namespace zelgp

using zelgp::Dup;

static_assert(offsetof(ZELGP_GP, dataPath) - offsetof(ZELGP_GP, name) == 8 * sizeof(char*),
              "the nine texts of a record follow each other");

namespace {

// Copies a field into a caller's slot (implementation form: the slot's old
// text is released first).
int GetField(const ZELGP_GP* gp, const char* field, char** slot) {
    // The slot's previous text is freed and replaced by a copy of field; a NULL field leaves the
    // slot NULL. Returns 1, or -1 when the record or slot is missing.
    if (!gp || !slot) return -1;
    ZELGPPrivate_String_ResetNew(slot, field);
    return 1;
}

// The public getters refuse a slot that already holds a text.
bool SlotFree(char** slot) { return slot && !*slot; }

// Only real and integer records carry minimum and maximum values.
bool IsNumeric(const ZELGP_GP* gp) { return gp->type == ZELGP_TYPE_REAL || gp->type == ZELGP_TYPE_INT; }

ZELGP_GP* CreateTyped(int type, const char* name, const char* title, const char* value, const char* unit,
                      const char* minValue, const char* maxValue, const char* defaultValue, const char* scopeId,
                      const char* dataPath) {
    // A record needs a nonempty name. Any other text may be NULL and then stays NULL.
    if (!name || !*name) return nullptr;
    ZELGP_GP* gp = ZELGPPrivate_GP_Create();
    gp->type = type;
    gp->name = Dup(name);
    gp->title = Dup(title);
    gp->value = Dup(value);
    gp->unit = Dup(unit);
    gp->minValue = Dup(minValue);
    gp->maxValue = Dup(maxValue);
    gp->defaultValue = Dup(defaultValue);
    gp->scopeId = Dup(scopeId);
    gp->dataPath = Dup(dataPath);
    return gp;
}

bool Present(const char* text) { return text && *text; }

}  // namespace

extern "C" {

// ---------------------------------------------------------------- lists

ZELGP_GPList* ZELGPPrivate_GPList_Create(void) {
    // A zeroed list has count 0 and a NULL pointer array, which Append and Concatenate can grow
    // from.
    auto* list = static_cast<ZELGP_GPList*>(std::calloc(1, sizeof(ZELGP_GPList)));
    if (!list) MemoryError("ZELGP_GPList_Create");
    return list;
}

// Frees only the pointer array and the list, not the records, and nulls the caller's pointer.
// Callers first destroy the items, for instance with ZELGPPrivate_Algo_DestroyGPListItems, or keep
// them elsewhere.
void ZELGPPrivate_GPList_Destroy(ZELGP_GPList** list) {
    if (!list || !*list) return;
    std::free((*list)->items);
    std::free(*list);
    *list = nullptr;
}

int ZELGPPrivate_GPList_Append(ZELGP_GPList* list, ZELGP_GP* gp) {
    if (!list || !gp) return -1;
    // Grows by exactly one slot per append, so n appends cost n reallocs. A NULL record is
    // refused.
    auto* items = static_cast<ZELGP_GP**>(std::realloc(list->items, (list->count + 1) * sizeof(ZELGP_GP*)));
    if (!items) MemoryError("ZELGP_GPList_Append");
    items[list->count++] = gp;
    list->items = items;
    return 0;
}

// Drops every record with this name, not just the first; NULL records and records with a NULL name
// are always kept. The removed records are not destroyed, so their owner must release them.
// Returns 0 when something was removed, -1 otherwise.
int ZELGPPrivate_GPList_Remove(ZELGP_GPList* list, const char* name) {
    if (!list || !name) return -1;
    // An empty list only frees its array.
    if (list->count == 0) {
        std::free(list->items);
        list->items = nullptr;
        return -1;
    }
    unsigned kept = 0;
    for (unsigned i = 0; i < list->count; ++i)
        if (!list->items[i] || !list->items[i]->name || std::strcmp(list->items[i]->name, name) != 0) ++kept;
    // When nothing matches, the list is left untouched.
    if (kept == list->count) return -1;
    ZELGP_GP** items = nullptr;
    // When every record matched, the list ends up empty with a NULL array. Otherwise a new array
    // of exactly kept slots receives the survivors in their old order.
    if (kept > 0) {
        items = static_cast<ZELGP_GP**>(std::malloc(kept * sizeof(ZELGP_GP*)));
        if (!items) return -1;   // list unchanged
        unsigned k = 0;
        for (unsigned i = 0; i < list->count; ++i)
            if (!list->items[i] || !list->items[i]->name || std::strcmp(list->items[i]->name, name) != 0)
                items[k++] = list->items[i];
    }
    std::free(list->items);
    list->items = items;
    list->count = kept;
    return 0;
}

int ZELGPPrivate_GPList_GetSize(const ZELGP_GPList* list, unsigned* count) {
    if (!list || !count) return -1;
    *count = list->count;
    return 0;
}

// Hands out the record itself, still owned by whoever owns the list's records. An index at or past
// count gives -1 and leaves *gp unchanged.
int ZELGPPrivate_GPList_GetAt(const ZELGP_GPList* list, unsigned index, ZELGP_GP** gp) {
    if (!list || !gp || index >= list->count) return -1;
    *gp = list->items[index];
    return 0;
}

// Fills target with the records of first followed by those of second. It shares the pointers
// rather than copying the records, so each record must be destroyed only once. target may be first
// or second: both are read into the new array before target's old array is freed.
int ZELGPPrivate_GPList_Concatenate(ZELGP_GPList* target, const ZELGP_GPList* first, const ZELGP_GPList* second) {
    if (!target || !first || !second) return -1;
    const unsigned n = first->count + second->count;
    ZELGP_GP** items = nullptr;
    if (n > 0) {
        items = static_cast<ZELGP_GP**>(std::malloc(n * sizeof(ZELGP_GP*)));
        if (!items) MemoryError("ZELGPPrivate_GPList_Concatenate");
        for (unsigned i = 0; i < first->count; ++i) items[i] = first->items[i];
        for (unsigned i = 0; i < second->count; ++i) items[first->count + i] = second->items[i];
    }
    std::free(target->items);
    target->items = items;
    target->count = n;
    return 0;
}

// Destroys each record and nulls its slot, but keeps the array and the list count, so afterwards
// the list holds NULL entries.
void ZELGPPrivate_Algo_DestroyGPs(ZELGP_GP** gps, unsigned count) {
    if (!gps) return;
    for (unsigned i = 0; i < count; ++i) ZELGPPrivate_GP_Destroy(&gps[i]);
}

void ZELGPPrivate_Algo_DestroyGPListItems(ZELGP_GPList* list) {
    if (list) ZELGPPrivate_Algo_DestroyGPs(list->items, list->count);
}

// ---------------------------------------------------------------- records

ZELGP_GP* ZELGPPrivate_GP_Create(void) {
    // evalOrder starts at -1 while every other member is zeroed, so the texts and the enum list
    // begin as NULL.
    auto* gp = static_cast<ZELGP_GP*>(std::calloc(1, sizeof(ZELGP_GP)));
    if (!gp) MemoryError("ZELGPPrivate_GP_Create");
    gp->evalOrder = -1;
    return gp;
}

// The line readers of this manager read fields of any length and do not need
// fixed capacities; the records only receive empty texts here.
int ZELGPPrivate_GP_AllocateMembers(ZELGP_GP* gp) {
    if (!gp) return -1;
    size_t n = 0;
    char** f = zelgp::TextFields(gp, &n);
    // Each of the nine texts is replaced by its own empty string, and whatever it held is freed.
    for (size_t i = 0; i < n; ++i) ZELGPPrivate_String_ResetNew(&f[i], "");
    return 0;
}

ZELGP_GP* ZELGPPrivate_GP_CreateReal(const char* name, const char* title, const char* value, const char* unit,
                                     const char* minValue, const char* maxValue, const char* defaultValue,
                                     const char* scopeId, const char* dataPath) {
    return CreateTyped(ZELGP_TYPE_REAL, name, title, value, unit, minValue, maxValue, defaultValue, scopeId,
                       dataPath);
}

ZELGP_GP* ZELGPPrivate_GP_CreateInt(const char* name, const char* title, const char* value, const char* minValue,
                                    const char* maxValue, const char* defaultValue, const char* scopeId,
                                    const char* dataPath) {
    return CreateTyped(ZELGP_TYPE_INT, name, title, value, nullptr, minValue, maxValue, defaultValue, scopeId,
                       dataPath);
}

// A text record has no unit, minimum or maximum; an integer record has no unit.
ZELGP_GP* ZELGPPrivate_GP_CreateText(const char* name, const char* title, const char* value,
                                     const char* defaultValue, const char* scopeId, const char* dataPath) {
    return CreateTyped(ZELGP_TYPE_TEXT, name, title, value, nullptr, nullptr, nullptr, defaultValue, scopeId,
                       dataPath);
}

// Frees the nine texts and the enum list, then the record, and nulls the caller's pointer so that
// a second destroy does nothing.
void ZELGPPrivate_GP_Destroy(ZELGP_GP** gp) {
    if (!gp || !*gp) return;
    size_t n = 0;
    char** f = zelgp::TextFields(*gp, &n);
    for (size_t i = 0; i < n; ++i) std::free(f[i]);
    ZELGPPrivate_StringList_Free(&(*gp)->enumStrings, (*gp)->enumCount);
    std::free(*gp);
    *gp = nullptr;
}

// Deep copy: every text is duplicated into to, freeing to's old texts, and the enum list is
// rebuilt from from's, so the two records share no memory.
int ZELGPPrivate_GP_Copy(const ZELGP_GP* from, ZELGP_GP* to) {
    if (!from || !to) return -1;
    to->type = from->type;
    size_t n = 0;
    char** dst = zelgp::TextFields(to, &n);
    char* const* src = &from->name;
    for (size_t i = 0; i < n; ++i) ZELGPPrivate_String_ResetNew(&dst[i], src[i]);
    to->evalOrder = from->evalOrder;
    ZELGPPrivate_StringList_Free(&to->enumStrings, to->enumCount);
    // StringList_Copy returns 0 when from has no enum list, which leaves to without one.
    to->enumCount = ZELGPPrivate_StringList_Copy(&to->enumStrings, from->enumStrings, from->enumCount);
    return 1;
}

int ZELGPPrivate_GP_GetType(const ZELGP_GP* gp, int* type) {
    if (!gp || !type) return -1;
    *type = gp->type;
    return 1;
}

// These getters free the slot's previous text; the public forms refuse any slot that is not NULL.
int ZELGPPrivate_GP_GetName(const ZELGP_GP* gp, char** t) { return GetField(gp, gp ? gp->name : nullptr, t); }
int ZELGPPrivate_GP_GetTitle(const ZELGP_GP* gp, char** t) { return GetField(gp, gp ? gp->title : nullptr, t); }
int ZELGPPrivate_GP_GetValue(const ZELGP_GP* gp, char** t) { return GetField(gp, gp ? gp->value : nullptr, t); }
int ZELGPPrivate_GP_GetDefaultValue(const ZELGP_GP* gp, char** t) {
    return GetField(gp, gp ? gp->defaultValue : nullptr, t);
}
int ZELGPPrivate_GP_GetCircuitScopeId(const ZELGP_GP* gp, char** t) {
    return GetField(gp, gp ? gp->scopeId : nullptr, t);
}
int ZELGPPrivate_GP_GetDataPath(const ZELGP_GP* gp, char** t) { return GetField(gp, gp ? gp->dataPath : nullptr, t); }
// The unit exists only for real records, and the minimum and maximum only for real and integer
// ones. Other types give -1 and leave the slot alone.
int ZELGPPrivate_GP_GetUnit(const ZELGP_GP* gp, char** t) {
    if (!gp || gp->type != ZELGP_TYPE_REAL) return -1;
    return GetField(gp, gp->unit, t);
}
int ZELGPPrivate_GP_GetMinValue(const ZELGP_GP* gp, char** t) {
    if (!gp || !IsNumeric(gp)) return -1;
    return GetField(gp, gp->minValue, t);
}
int ZELGPPrivate_GP_GetMaxValue(const ZELGP_GP* gp, char** t) {
    if (!gp || !IsNumeric(gp)) return -1;
    return GetField(gp, gp->maxValue, t);
}

// A NULL text clears the value; the minimum and maximum setters refuse NULL instead.
int ZELGPPrivate_GP_SetValue(ZELGP_GP* gp, const char* text) {
    if (!gp) return -1;
    ZELGPPrivate_String_ResetNew(&gp->value, text);
    return 1;
}
int ZELGPPrivate_GP_SetUnit(ZELGP_GP* gp, const char* text) {
    if (!gp || gp->type != ZELGP_TYPE_REAL) return -1;
    ZELGPPrivate_String_ResetNew(&gp->unit, text);
    return 1;
}
int ZELGPPrivate_GP_SetMinValue(ZELGP_GP* gp, const char* text) {
    if (!gp || !text || !IsNumeric(gp)) return -1;
    ZELGPPrivate_String_ResetNew(&gp->minValue, text);
    return 1;
}
int ZELGPPrivate_GP_SetMaxValue(ZELGP_GP* gp, const char* text) {
    if (!gp || !text || !IsNumeric(gp)) return -1;
    ZELGPPrivate_String_ResetNew(&gp->maxValue, text);
    return 1;
}

int ZELGPPrivate_GP_GetEvalOrder(const ZELGP_GP* gp, int* order) {
    if (!gp || !order) return -1;
    *order = gp->evalOrder;
    return 1;
}
int ZELGPPrivate_GP_SetEvalOrder(ZELGP_GP* gp, int order) {
    if (!gp) return -1;
    gp->evalOrder = order;
    return 1;
}

// An enum is an integer record with a non-empty string list. The result is -1 only when the record
// is missing.
int ZELGPPrivate_GP_IsEnum(const ZELGP_GP* gp) {
    if (!gp) return -1;
    return gp->type == ZELGP_TYPE_INT && gp->enumStrings && gp->enumCount != 0 ? 1 : 0;
}

// count 0 clears the list: the old list is freed and StringList_Copy returns 0, so enumCount
// becomes 0.
int ZELGPPrivate_GP_SetEnum(ZELGP_GP* gp, char** strings, int count) {
    if (!gp || gp->type != ZELGP_TYPE_INT || count < 0 || (count > 0 && !strings)) return -1;
    ZELGPPrivate_StringList_Free(&gp->enumStrings, gp->enumCount);
    gp->enumCount = ZELGPPrivate_StringList_Copy(&gp->enumStrings, strings, count);
    return 1;
}

// The caller receives its own deep copy of the strings and releases it with the string-list free
// function.
int ZELGPPrivate_GP_GetEnum(const ZELGP_GP* gp, char*** strings, int* count) {
    if (!gp || !strings || !count || ZELGPPrivate_GP_IsEnum(gp) != 1) return -1;
    char** copy = nullptr;
    *count = ZELGPPrivate_StringList_Copy(&copy, gp->enumStrings, gp->enumCount);
    *strings = copy;
    return 1;
}

// A record counts as local when its name carries the hidden marker, when it has a data path that
// differs from its name, or when it has a scope id other than "0". Example: scope id "0" with a
// data path equal to the name gives 0.
int ZELGPPrivate_GP_IsLocalToSC(const ZELGP_GP* gp) {
    if (!gp) return -1;
    if (gp->name && std::strstr(gp->name, ZELGP_HIDDEN_MARKER)) return 1;
    if (Present(gp->dataPath) && (!gp->name || std::strcmp(gp->dataPath, gp->name) != 0)) return 1;
    if (Present(gp->scopeId) && std::strcmp(gp->scopeId, "0") != 0) return 1;
    return 0;
}

// Converts each of the nine texts; NULL and empty ones are left as they are.
int ZELGPPrivate_GP_ConvertFromLatin1ToUTF8(ZELGP_GP* gp) {
    if (!gp) return -1;
    size_t n = 0;
    char** f = zelgp::TextFields(gp, &n);
    for (size_t i = 0; i < n; ++i) ZELGPPrivate_String_ConvertFromLatin1ToUTF8(&f[i]);
    return 1;
}

int ZELGPPrivate_GP_ConvertFromUTF8ToLatin1(ZELGP_GP* gp) {
    if (!gp) return -1;
    size_t n = 0;
    char** f = zelgp::TextFields(gp, &n);
    for (size_t i = 0; i < n; ++i) ZELGPPrivate_String_ConvertFromUTF8ToLatin1(&f[i]);
    return 1;
}

// ---------------------------------------------------------------- texts

int ZELGPPrivate_StringList_Append(char*** strings, int index, const char* text) {
    // index is the list's current length. The array grows to index + 1, the copy is stored last,
    // and the new length is returned for the next call. On failure the result is -1 and the list
    // keeps its old block.
    if (!strings || index < 0) return -1;
    auto* grown = static_cast<char**>(std::realloc(*strings, (static_cast<size_t>(index) + 1) * sizeof(char*)));
    if (!grown) return -1;
    grown[index] = Dup(text);
    *strings = grown;
    return index + 1;
}

int ZELGPPrivate_StringList_Copy(char*** slot, char** strings, int count) {
    // When there is nothing to copy, the result is 0 and *slot is left as it was.
    if (!slot || !strings || count <= 0) return 0;
    auto* copy = static_cast<char**>(std::malloc(static_cast<size_t>(count) * sizeof(char*)));
    if (!copy) MemoryError("ZELGPPrivate_StringList_Copy");
    for (int i = 0; i < count; ++i) copy[i] = Dup(strings[i]);
    *slot = copy;
    return count;
}

void ZELGPPrivate_StringList_Free(char*** strings, int count) {
    // A count of 0 or less frees nothing, even when the array pointer is set.
    if (!strings || !*strings || count <= 0) return;
    for (int i = 0; i < count; ++i) std::free((*strings)[i]);
    std::free(*strings);
    *strings = nullptr;
}

// The copy is made before the old text is freed, so text may point into *slot itself. A NULL text
// frees the slot and leaves it NULL.
void ZELGPPrivate_String_ResetNew(char** slot, const char* text) {
    if (!slot) return;
    char* copy = Dup(text);
    std::free(*slot);
    *slot = copy;
}

// Replaces each from with to in place and returns how many were changed. A zero from character
// never matches, because the scan stops at the terminator.
int ZELGPPrivate_String_SubstituteChars(char* text, char from, char to) {
    if (!text) return 0;
    int n = 0;
    for (char* p = text; *p; ++p)
        if (*p == from) {
            *p = to;
            ++n;
        }
    return n;
}

// Removes only the space character, not tabs. The result is built before *slot is freed, so text
// may be the slot's own string.
int ZELGPPrivate_String_RemoveSpace(const char* text, char** slot) {
    if (!text || !slot) return -1;
    std::string s;
    for (const char* p = text; *p; ++p)
        if (*p != ' ') s += *p;
    std::free(*slot);
    *slot = zelgp::DupString(s);
    return 0;
}

// Integer readers are locale-independent; the real one uses the shared number
// reader's rules (C locale, 'd'/'D' exponents) through strtod on a copy.
int ZELGPPrivate_String_ToInt(const char* text, int* value) {
    // Returns 0 for any non-null text. *value changes only when at least one digit was read, no
    // overflow was flagged and the result fits an int. Leading whitespace is skipped and trailing
    // characters are ignored: "12abc" gives 12, while "abc" leaves *value as it was.
    if (!text) return -1;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (value && end != text && errno == 0 && v >= INT_MIN && v <= INT_MAX) *value = static_cast<int>(v);
    return 0;
}

// Same contract as the int reader, for unsigned long.
int ZELGPPrivate_String_ToUnsignedLong(const char* text, unsigned long* value) {
    if (!text) return -1;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (value && end != text && errno == 0) *value = v;
    return 0;
}

// The reading itself is done by zelgp::ReadDouble. On failure *value is left unchanged, and 0 is
// still returned.
int ZELGPPrivate_String_ToDouble(const char* text, double* value) {
    if (!text) return -1;
    double v = 0;
    if (value && zelgp::ReadDouble(text, &v)) *value = v;
    return 0;
}

// Rebuilds the text as UTF-8 from Latin-1. ASCII stays as it is; 0xA0 to 0xBF get the lead byte
// 0xC2; 0xC0 to 0xFF get 0xC3 followed by the byte minus 0x40, so 0xE9 becomes 0xC3 0xA9. At most
// two output bytes come from each input byte, hence the reserve.
int ZELGPPrivate_String_ConvertFromLatin1ToUTF8(char** text) {
    if (!text || !*text || !**text) return 0;
    std::string out;
    out.reserve(std::strlen(*text) * 2);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(*text); *p; ++p) {
        const unsigned c = *p;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c >= 0xA0 && c <= 0xBF) {
            out += static_cast<char>(0xC2);
            out += static_cast<char>(c);
        } else if (c >= 0xC0) {
            out += static_cast<char>(0xC3);
            out += static_cast<char>(c - 0x40);
        }   // 0x80..0x9F dropped
    }
    // The old buffer is replaced by a new one, because the text can grow.
    std::free(*text);
    *text = zelgp::DupString(out);
    return 0;
}

// Converts in place and never grows. Each output byte comes from at least one input byte, so the
// write position never passes the read position.
int ZELGPPrivate_String_ConvertFromUTF8ToLatin1(char** text) {
    if (!text || !*text || !**text) return 0;
    unsigned char* w = reinterpret_cast<unsigned char*>(*text);
    unsigned pending = 0;
    bool hasLead = false;
    for (const unsigned char* p = w; *p; ++p) {
        const unsigned c = *p;
        if (c < 0x80) {
            *w++ = static_cast<unsigned char>(c);
            hasLead = false;
        } else if (c == 0xC2 || c == 0xC3) {
            // 0xC2 and 0xC3 are the only leads that map to Latin-1. The next continuation byte
            // gets 0 or 0x40 added, so 0xC3 0xA9 turns back into 0xE9.
            hasLead = true;
            pending = c == 0xC2 ? 0 : 0x40;
        } else if (c >= 0xC0) {
            *w++ = '?';
            // Any other lead byte becomes a single '?', and clearing hasLead makes the
            // continuation bytes that follow it be dropped, as is any continuation byte without a
            // pending lead.
            hasLead = false;
        } else if (hasLead) {   // continuation byte
            *w++ = static_cast<unsigned char>(c + pending);
            hasLead = false;
        }
    }
    *w = 0;   // the text only shrinks
    return 0;
}

// Replaces *slot with a copy of text and converts the copy; the caller owns the result.
int ZELGPPrivate_String_CopyAndConvertFromLatin1ToUTF8(char** slot, const char* text) {
    if (!slot || !text) return -1;
    ZELGPPrivate_String_ResetNew(slot, text);
    return ZELGPPrivate_String_ConvertFromLatin1ToUTF8(slot);
}

int ZELGPPrivate_String_CopyAndConvertFromUTF8ToLatin1(char** slot, const char* text) {
    if (!slot || !text) return -1;
    ZELGPPrivate_String_ResetNew(slot, text);
    return ZELGPPrivate_String_ConvertFromUTF8ToLatin1(slot);
}

// ---------------------------------------------------------------- files

char* ZELGPPrivate_IO_ComputeFilePath(const char* base, const char* dir, const char* kind, const char* ext) {
    // Joins dir, a slash, base, an underscore, kind and ext with nothing in between: base "amp",
    // dir "/w", kind ".gp" and ext ".1" give "/w/amp_.gp.1". The caller owns the returned string.
    if (!base || !dir || !kind || !ext) return nullptr;
    return zelgp::DupString(std::string(dir) + "/" + base + "_" + kind + ext);
}

// Returns 1 with *file open, or -1 with *file NULL.
int ZELGPPrivate_IO_OpenFile(const char* path, const char* mode, FILE** file) {
    if (!path || !mode || !file) return -1;
    *file = std::fopen(path, mode);
    return *file ? 1 : -1;
}

// The pointer is cleared even when fclose fails, because the stream cannot be used after fclose in
// either case.
int ZELGPPrivate_IO_CloseFile(FILE** file) {
    if (!file || !*file) return -1;
    const int rc = std::fclose(*file);
    *file = nullptr;
    return rc == 0 ? 1 : -1;
}

int ZELGPPrivate_IO_IsFileOpen(FILE* file) { return file ? 1 : 0; }

// Existence here means the file opens for reading: 0 when it does, -1 otherwise, including for a
// NULL path.
int ZELGPPrivate_IO_DoesFileExist(const char* path) {
    FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (!f) return -1;
    std::fclose(f);
    return 0;
}

// ---------------------------------------------------------------- choice of file

int ZELGPPrivate_IO_ReadGPs(const char* base, const char* dir, const char* ext, ZELGP_GPList* list) {
    // The XML file wins when present; otherwise the set of line files with the same base is read.
    if (!base || !dir || !ext || !list) return -1;
    zelgp::Path xml(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".zelgp", ext));
    if (ZELGPPrivate_IO_DoesFileExist(xml.get()) == 0) return ZELGPPrivate_IO_ReadGPsFromXmlFile(xml.get(), list);
    return ZELGPPrivate_IO_ReadGPsFromLegacyFiles(base, dir, ext, list);
}

// Tries three names in turn: the XML file, base_.gp plus ext, and base.gp plus ext without the
// underscore. Returns -1 when none of them opens.
int ZELGPPrivate_IO_ReadModelGPs(const char* base, const char* dir, const char* ext, ZELGP_GPList* list) {
    if (!base || !dir || !ext || !list) return -1;
    zelgp::Path xml(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".zelgp", ext));
    if (ZELGPPrivate_IO_DoesFileExist(xml.get()) == 0) return ZELGPPrivate_IO_ReadModelGPsFromXmlFile(xml.get(), list);
    zelgp::Path gp(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".gp", ext));
    if (ZELGPPrivate_IO_DoesFileExist(gp.get()) == 0) return ZELGPPrivate_IO_ReadGPsFromLegacyFile(gp.get(), list);
    const std::string plain = std::string(dir) + "/" + base + ".gp" + ext;
    if (ZELGPPrivate_IO_DoesFileExist(plain.c_str()) == 0)
        return ZELGPPrivate_IO_ReadGPsFromLegacyFile(plain.c_str(), list);
    return -1;
}

int ZELGPPrivate_IO_ReadSCGPs(const char* base, const char* dir, const char* ext, ZELGP_GPList* list) {
    if (!base || !dir || !ext || !list) return -1;
    zelgp::Path xml(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".zelgp", ext));
    if (ZELGPPrivate_IO_DoesFileExist(xml.get()) == 0) return ZELGPPrivate_IO_ReadSCGPsFromXmlFile(xml.get(), list);
    // Without an XML file, the .gp2 path goes to the line-file reader with no existence check, and
    // that reader's result is returned.
    zelgp::Path gp2(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".gp2", ext));
    return ZELGPPrivate_IO_ReadGPsFromLegacyFile(gp2.get(), list);
}

// The given path is tried as a line file first, and as XML only when that reader does not return
// 0.
int ZELGPPrivate_IO_ReadGPsFromFile(const char* path, ZELGP_GPList* list) {
    if (!path || !list || ZELGPPrivate_IO_DoesFileExist(path) != 0) return -1;
    if (ZELGPPrivate_IO_ReadGPsFromLegacyFile(path, list) == 0) return 0;
    return ZELGPPrivate_IO_ReadGPsFromXmlFile(path, list);
}

int ZELGPPrivate_IO_ReadGPNames(const char* base, const char* dir, const char* ext, char*** names, int* count) {
    if (!base || !dir || !ext || !names || !count) return -1;
    zelgp::Path xml(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".zelgp", ext));
    if (ZELGPPrivate_IO_DoesFileExist(xml.get()) == 0)
        return ZELGPPrivate_IO_ReadGPNamesFromXmlFile(xml.get(), count, names);
    zelgp::Path gp(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".gp", ext));
    // Without an XML file, the .gp names come first. Only when that read returns 0 and a .gp2 file
    // exists are its names read into the same outputs, and then its result is returned.
    int rc = ZELGPPrivate_IO_ReadGPNamesFromLegacyFile(gp.get(), count, names);
    if (rc != 0) return rc;
    zelgp::Path gp2(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".gp2", ext));
    if (ZELGPPrivate_IO_DoesFileExist(gp2.get()) == 0)
        rc = ZELGPPrivate_IO_ReadGPNamesFromLegacyFile(gp2.get(), count, names);
    return rc;
}

int ZELGPPrivate_IO_ReadModelGPNames(const char* base, const char* dir, const char* ext, char*** names, int* count) {
    if (!base || !dir || !ext || !names || !count) return -1;
    zelgp::Path xml(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".zelgp", ext));
    if (ZELGPPrivate_IO_DoesFileExist(xml.get()) == 0)
        return ZELGPPrivate_IO_ReadModelGPNamesFromXmlFile(xml.get(), count, names);
    zelgp::Path gp(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".gp", ext));
    return ZELGPPrivate_IO_ReadGPNamesFromLegacyFile(gp.get(), count, names);
}

int ZELGPPrivate_IO_ReadSCGPNames(const char* base, const char* dir, const char* ext, char*** names, int* count) {
    if (!base || !dir || !ext || !names || !count) return -1;
    zelgp::Path xml(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".zelgp", ext));
    if (ZELGPPrivate_IO_DoesFileExist(xml.get()) == 0)
        return ZELGPPrivate_IO_ReadSCGPNamesFromXmlFile(xml.get(), count, names);
    zelgp::Path gp2(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".gp2", ext));
    return ZELGPPrivate_IO_ReadGPNamesFromLegacyFile(gp2.get(), count, names);
}

// The format follows what is already on disk. XML is written when base_.zelgp with no extension,
// or that name plus ".1", exists, whatever ext is; otherwise the line files are written.
int ZELGPPrivate_IO_WriteGPs(const char* base, const char* dir, const char* ext, ZELGP_GPList* list) {
    if (!base || !dir || !ext || !list) return -1;
    zelgp::Path bare(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".zelgp", ""));
    const std::string one = std::string(bare.get()) + ".1";
    if (ZELGPPrivate_IO_DoesFileExist(bare.get()) == 0 || ZELGPPrivate_IO_DoesFileExist(one.c_str()) == 0)
        return ZELGPPrivate_IO_WriteGPsToXML(base, dir, ext, list);
    return ZELGPPrivate_IO_WriteGPsToLegacyFiles(base, dir, ext, list);
}

// Reads the line files under one base and directory and writes them as XML under another, with the
// same extension for both. The records and the list are destroyed whatever the result; a failed
// read's code is returned as is.
int ZELGPPrivate_IO_ConvertLegacyFileToXML(const char* lineBase, const char* lineDir, const char* xmlBase,
                                           const char* xmlDir, const char* ext) {
    if (!lineBase || !lineDir || !xmlBase || !xmlDir || !ext) return -1;
    ZELGP_GPList* list = ZELGPPrivate_GPList_Create();
    int rc = ZELGPPrivate_IO_ReadGPsFromLegacyFiles(lineBase, lineDir, ext, list);
    if (rc == 0) rc = ZELGPPrivate_IO_WriteGPsToXML(xmlBase, xmlDir, ext, list);
    ZELGPPrivate_Algo_DestroyGPListItems(list);
    ZELGPPrivate_GPList_Destroy(&list);
    return rc;
}

// ---------------------------------------------------------------- public API

int ZELGP_IO_ReadGPs(const char* b, const char* d, const char* e, ZELGP_GPList* l) {
    // The public functions from here on forward to the private ones with the same arguments; the
    // text getters and the conversions first require an empty slot.
    return ZELGPPrivate_IO_ReadGPs(b, d, e, l);
}
int ZELGP_IO_ReadModelGPs(const char* b, const char* d, const char* e, ZELGP_GPList* l) {
    return ZELGPPrivate_IO_ReadModelGPs(b, d, e, l);
}
int ZELGP_IO_ReadSCGPs(const char* b, const char* d, const char* e, ZELGP_GPList* l) {
    return ZELGPPrivate_IO_ReadSCGPs(b, d, e, l);
}
int ZELGP_IO_ReadGPsFromFile(const char* path, ZELGP_GPList* l) { return ZELGPPrivate_IO_ReadGPsFromFile(path, l); }
int ZELGP_IO_ReadGPNames(const char* b, const char* d, const char* e, char*** n, int* c) {
    return ZELGPPrivate_IO_ReadGPNames(b, d, e, n, c);
}
int ZELGP_IO_ReadModelGPNames(const char* b, const char* d, const char* e, char*** n, int* c) {
    return ZELGPPrivate_IO_ReadModelGPNames(b, d, e, n, c);
}
int ZELGP_IO_ReadSCGPNames(const char* b, const char* d, const char* e, char*** n, int* c) {
    return ZELGPPrivate_IO_ReadSCGPNames(b, d, e, n, c);
}
int ZELGP_IO_WriteGPs(const char* b, const char* d, const char* e, ZELGP_GPList* l) {
    return ZELGPPrivate_IO_WriteGPs(b, d, e, l);
}
int ZELGP_IO_WriteGPsToXML(const char* b, const char* d, const char* e, ZELGP_GPList* l) {
    return ZELGPPrivate_IO_WriteGPsToXML(b, d, e, l);
}
int ZELGP_IO_ConvertLegacyFileToXML(const char* lb, const char* ld, const char* xb, const char* xd, const char* e) {
    return ZELGPPrivate_IO_ConvertLegacyFileToXML(lb, ld, xb, xd, e);
}

ZELGP_GPList* ZELGP_GPList_Create(void) { return ZELGPPrivate_GPList_Create(); }
void ZELGP_GPList_Destroy(ZELGP_GPList** l) { ZELGPPrivate_GPList_Destroy(l); }
int ZELGP_GPList_Append(ZELGP_GPList* l, ZELGP_GP* gp) { return ZELGPPrivate_GPList_Append(l, gp); }
int ZELGP_GPList_Remove(ZELGP_GPList* l, const char* name) { return ZELGPPrivate_GPList_Remove(l, name); }
int ZELGP_GPList_GetSize(const ZELGP_GPList* l, unsigned* c) { return ZELGPPrivate_GPList_GetSize(l, c); }
int ZELGP_GPList_GetAt(const ZELGP_GPList* l, unsigned i, ZELGP_GP** gp) { return ZELGPPrivate_GPList_GetAt(l, i, gp); }

ZELGP_GP* ZELGP_GP_CreateReal(const char* name, const char* title, const char* value, const char* unit,
                              const char* minValue, const char* maxValue, const char* defaultValue,
                              const char* scopeId, const char* dataPath) {
    return ZELGPPrivate_GP_CreateReal(name, title, value, unit, minValue, maxValue, defaultValue, scopeId, dataPath);
}
ZELGP_GP* ZELGP_GP_CreateInt(const char* name, const char* title, const char* value, const char* minValue,
                             const char* maxValue, const char* defaultValue, const char* scopeId,
                             const char* dataPath) {
    return ZELGPPrivate_GP_CreateInt(name, title, value, minValue, maxValue, defaultValue, scopeId, dataPath);
}
ZELGP_GP* ZELGP_GP_CreateText(const char* name, const char* title, const char* value, const char* defaultValue,
                              const char* scopeId, const char* dataPath) {
    return ZELGPPrivate_GP_CreateText(name, title, value, defaultValue, scopeId, dataPath);
}
void ZELGP_GP_Destroy(ZELGP_GP** gp) { ZELGPPrivate_GP_Destroy(gp); }
int ZELGP_GP_GetType(const ZELGP_GP* gp, int* type) { return ZELGPPrivate_GP_GetType(gp, type); }

// The public text getters refuse a slot that already holds a text.
#define ZELGP_PUBLIC_GETTER(Name)                                       \
    int ZELGP_GP_##Name(const ZELGP_GP* gp, char** text) {              \
        return SlotFree(text) ? ZELGPPrivate_GP_##Name(gp, text) : -1;  \
    }
// The slot passed must hold NULL: where the private getter would free an existing text, the public
// one returns -1.
ZELGP_PUBLIC_GETTER(GetName)
ZELGP_PUBLIC_GETTER(GetTitle)
ZELGP_PUBLIC_GETTER(GetValue)
ZELGP_PUBLIC_GETTER(GetDefaultValue)
ZELGP_PUBLIC_GETTER(GetCircuitScopeId)
ZELGP_PUBLIC_GETTER(GetDataPath)
ZELGP_PUBLIC_GETTER(GetUnit)
ZELGP_PUBLIC_GETTER(GetMinValue)
ZELGP_PUBLIC_GETTER(GetMaxValue)
#undef ZELGP_PUBLIC_GETTER

int ZELGP_GP_SetValue(ZELGP_GP* gp, const char* t) { return ZELGPPrivate_GP_SetValue(gp, t); }
int ZELGP_GP_SetUnit(ZELGP_GP* gp, const char* t) { return ZELGPPrivate_GP_SetUnit(gp, t); }
int ZELGP_GP_SetMinValue(ZELGP_GP* gp, const char* t) { return ZELGPPrivate_GP_SetMinValue(gp, t); }
int ZELGP_GP_SetMaxValue(ZELGP_GP* gp, const char* t) { return ZELGPPrivate_GP_SetMaxValue(gp, t); }
int ZELGP_GP_GetEvalOrder(const ZELGP_GP* gp, int* o) { return ZELGPPrivate_GP_GetEvalOrder(gp, o); }
int ZELGP_GP_SetEvalOrder(ZELGP_GP* gp, int o) { return ZELGPPrivate_GP_SetEvalOrder(gp, o); }
int ZELGP_GP_IsEnum(const ZELGP_GP* gp) { return ZELGPPrivate_GP_IsEnum(gp); }
int ZELGP_GP_SetEnum(ZELGP_GP* gp, char** s, int c) { return ZELGPPrivate_GP_SetEnum(gp, s, c); }
int ZELGP_GP_GetEnum(const ZELGP_GP* gp, char*** s, int* c) { return ZELGPPrivate_GP_GetEnum(gp, s, c); }
int ZELGP_GP_IsLocalToSC(const ZELGP_GP* gp) { return ZELGPPrivate_GP_IsLocalToSC(gp); }
// Frees the text and sets the slot to NULL.
void ZELGP_String_Free(char** text) {
    if (text) ZELGPPrivate_String_ResetNew(text, nullptr);
}
void ZELGP_StringList_Free(char*** s, int c) { ZELGPPrivate_StringList_Free(s, c); }

// The slot must hold NULL and text must be present; the converted copy belongs to the caller.
int ZELGP_String_ConvertFromLatin1ToUTF8(char** slot, const char* text) {
    if (!SlotFree(slot) || !text) return -1;
    return ZELGPPrivate_String_CopyAndConvertFromLatin1ToUTF8(slot, text);
}
int ZELGP_String_ConvertFromUTF8ToLatin1(char** slot, const char* text) {
    if (!SlotFree(slot) || !text) return -1;
    return ZELGPPrivate_String_CopyAndConvertFromUTF8ToLatin1(slot, text);
}

}  // extern "C"


// Reads a number after skipping leading spaces or tabs, turning every 'd' or 'D' into 'e' and
// dropping a leading '+', since from_chars accepts neither. from_chars does not depend on the
// locale and stops at the first character it cannot use: "1.5d3" gives 1500, and " +2.5kg" gives
// 2.5. Returns false without touching *value when no number starts the text.
bool zelgp::ReadDouble(const char* text, double* value) {
    if (!text) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    std::string s(p);
    for (char& c : s)
        if (c == 'd' || c == 'D') c = 'e';
    const char* b = s.c_str();
    if (*b == '+') ++b;
    double v = 0;
    const auto r = std::from_chars(b, s.c_str() + s.size(), v);
    if (r.ec != std::errc() || r.ptr == b) return false;
    *value = v;
    return true;
}

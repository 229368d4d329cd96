// The XML parameter file: its writer, the full reader (both groups of
// parameters) and the name reader, both fed to expat in chunks.
#include <expat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "params/gpfiles.h"
#include "params/gpfiles_internal.h"
#include "runtime/messages.h"

namespace {

// Name of the root element: the full reader needs it as the first element and refuses a second
// one, and the writer wraps every parameter in it.
constexpr const char* kRoot = "GLOBAL_PARAMS_LIST";
// Bytes handed to expat per call; a read that returns fewer than this many bytes is treated as the
// last one, so a 4096-byte file goes in as 2048, 2048, then a final call with 0 bytes.
constexpr size_t kFullChunk = 2048;
constexpr size_t kNameChunk = 32;

// Field elements of a parameter, in the order the writer writes them.
const char* const kTextElements[] = {"VARNAME", "TITLE", "VALUE", "DEFAULT", "MIN_VALUE",
                                     "MAX_VALUE", "UNIT", "CIRCUIT_SCOPE_ID", "DATA_PATH"};

// Linear search over the nine field names; used to decide which elements start collecting text.
bool IsTextElement(const char* element) {
    for (const char* e : kTextElements)
        if (std::strcmp(element, e) == 0) return true;
    return false;
}

// Maps a field element to its slot by index, so this array must stay in the same order as
// kTextElements. Unknown names give nullptr.
char** FieldOf(ZELGP_GP* gp, const char* element) {
    char** fields[] = {&gp->name, &gp->title, &gp->value, &gp->defaultValue, &gp->minValue,
                       &gp->maxValue, &gp->unit, &gp->scopeId, &gp->dataPath};
    for (size_t i = 0; i < 9; ++i)
        if (std::strcmp(element, kTextElements[i]) == 0) return fields[i];
    return nullptr;
}

// Why a handler stopped the parser.
enum class Stop { None, Malformed, Memory };

// What both readers keep: the parser, the state, the collected text and why
// a handler stopped.
struct ReaderBase {
    // Set before parsing starts; Halt needs it to stop the parser.
    XML_Parser parser = nullptr;
    // Meaning depends on the reader (see FullReader and NameReader); Collect only takes text while
    // this matches the reader's collecting state.
    int state = 0;
    bool collecting = false;
    bool collected = false;   // some text came for the current element
    std::string text;
    Stop stop = Stop::None;

    // Only the first reason is kept. A non-resumable stop makes the running XML_Parse return an
    // error, which Feed then reads through `stop`.
    void Halt(Stop why) {
        if (stop == Stop::None) stop = why;
        XML_StopParser(parser, XML_FALSE);
    }
    // Appends a chunk of character data while collecting in the given state.
    void Collect(int inState, const XML_Char* s, int len) {
        // Expat can split the text of one element over several calls, so text is appended rather
        // than replaced, and only while the right element is open.
        if (state != inState || !collecting) return;
        try {
            text.append(s, static_cast<size_t>(len));
            collected = true;
        } catch (...) {
            Halt(Stop::Memory);
        }
    }
};

// `model` and `local` stay null until the root element arrives, so a non-null `model` also means
// the root was seen.
struct FullReader : ReaderBase {
    // state: 0 outside, 1 in the root, 2 in a parameter, 3 in a field
    ZELGP_GP* current = nullptr;
    ZELGP_GPList* model = nullptr;
    ZELGP_GPList* local = nullptr;
    bool sawRoot = false;

    // Destroys a half-read parameter and any records the lists still hold. After MoveInto the
    // lists are empty, so only their shells go.
    ~FullReader() {
        ZELGPPrivate_GP_Destroy(&current);
        for (ZELGP_GPList** l : {&model, &local}) {
            ZELGPPrivate_Algo_DestroyGPListItems(*l);
            ZELGPPrivate_GPList_Destroy(l);
        }
    }
};

// TYPE, ENUM_STRING and the nine fields are the only elements whose text is kept.
bool IsCollected(const char* name) {
    return std::strcmp(name, "TYPE") == 0 || std::strcmp(name, "ENUM_STRING") == 0 ||
           IsTextElement(name);
}

// Handlers never let an exception into expat's frames: a fatal condition
// stops the parser, and the reader reports after XML_Parse returns.
void XMLCALL XML_C_Parser_GPList_StartElement(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto* r = static_cast<FullReader*>(data);
    try {
        // Only the first element of the document is checked against the root name; anything else
        // there stops with Malformed.
        if (!r->sawRoot) {
            r->sawRoot = true;
            if (std::strcmp(name, kRoot) != 0) return r->Halt(Stop::Malformed);
        }
        if (std::strcmp(name, kRoot) == 0) {
            // A second root element is refused because the lists already exist.
            if (r->model) return r->Halt(Stop::Malformed);
            r->model = ZELGPPrivate_GPList_Create();
            r->local = ZELGPPrivate_GPList_Create();
            r->state = 1;
        } else if (std::strcmp(name, "PARAMETER") == 0) {
            // Nested PARAMETER elements are refused: only one record is built at a time.
            if (r->current) return r->Halt(Stop::Malformed);
            r->current = ZELGPPrivate_GP_Create();
            r->state = 2;
            // Expat passes attributes as name/value pairs ending in a null name.
            for (int i = 0; attrs[i] && attrs[i + 1]; i += 2)
                if (std::strcmp(attrs[i], "EVAL_ORDER") == 0) {
                    int order = -1;
                    ZELGPPrivate_String_ToInt(attrs[i + 1], &order);
                    r->current->evalOrder = order;
                }
        } else if (IsCollected(name)) {
            // A field outside any PARAMETER is malformed; there is no record to store it in.
            if (!r->current) return r->Halt(Stop::Malformed);
            r->state = 3;
            r->collecting = true;
            r->collected = false;
            r->text.clear();
        } else {
            // Container elements such as ENUM_LIST and ENUM leave the field state, so their
            // whitespace is not collected.
            r->state = 0;
        }
    } catch (...) {   // MemoryError or bad_alloc
        r->Halt(Stop::Memory);
    }
}

void XMLCALL XML_C_Parser_GPList_Characters(void* data, const XML_Char* s, int len) {
    static_cast<FullReader*>(data)->Collect(3, s, len);
}

void XMLCALL XML_C_Parser_GPList_EndElement(void* data, const XML_Char* name) {
    auto* r = static_cast<FullReader*>(data);
    try {
        if (std::strcmp(name, "PARAMETER") == 0) {
            // The record goes to the local list when ZELGPPrivate_GP_IsLocalToSC says so,
            // otherwise to the model list. The list takes it over, and clearing `current` allows
            // the next PARAMETER.
            if (!r->current || !r->model) return r->Halt(Stop::Malformed);
            ZELGPPrivate_GPList_Append(ZELGPPrivate_GP_IsLocalToSC(r->current) == 1 ? r->local : r->model, r->current);
            r->current = nullptr;
        } else if (r->current && r->collecting) {
            if (std::strcmp(name, "TYPE") == 0) {
                // An empty TYPE is malformed. A value other than 1, 2 or 3 leaves the type as the
                // created record had it.
                if (!r->collected) return r->Halt(Stop::Malformed);
                if (r->text == "1" || r->text == "2" || r->text == "3") r->current->type = r->text[0] - '0';
            } else if (std::strcmp(name, "ENUM_STRING") == 0) {
                // The list function returns the new count, or a negative value when it fails; an
                // empty ENUM_STRING is kept as an empty text.
                const int n = ZELGPPrivate_StringList_Append(&r->current->enumStrings, r->current->enumCount,
                                                             r->text.c_str());
                if (n < 0) return r->Halt(Stop::Memory);
                r->current->enumCount = n;
            } else if (char** field = FieldOf(r->current, name)) {
                // An element that had no text stores NULL, so an empty field reads back absent.
                // This matches the writer, which skips empty texts.
                ZELGPPrivate_String_ResetNew(field, r->collected ? r->text.c_str() : nullptr);
            }
        }
        // Reset after every end element, so text never carries over from one element to the next.
        r->text.clear();
        r->collecting = false;
        r->collected = false;
    } catch (...) {
        r->Halt(Stop::Memory);
    }
}

struct NameReader : ReaderBase {
    // state: 4 inside VARNAME, else 0
    bool hasDataPath = false;
    std::vector<std::string> modelNames, localNames;
    // Flags parallel to the name vectors; a parameter without VARNAME text gets an empty name and
    // false, which ToArray turns into a NULL entry.
    std::vector<bool> modelPresent, localPresent;   // names that had text
};

void XMLCALL XML_C_Parser_GPName_StartElement(void* data, const XML_Char* name, const XML_Char**) {
    auto* r = static_cast<NameReader*>(data);
    // Only VARNAME text is collected; any other start element sets the state away from 4, so its
    // text is ignored.
    if (std::strcmp(name, "VARNAME") == 0) {
        r->state = 4;
        r->collecting = true;
    } else {
        if (std::strcmp(name, "DATA_PATH") == 0) r->hasDataPath = true;
        r->state = 0;
    }
}

void XMLCALL XML_C_Parser_GPName_Characters(void* data, const XML_Char* s, int len) {
    static_cast<NameReader*>(data)->Collect(4, s, len);
}

void XMLCALL XML_C_Parser_GPName_EndElement(void* data, const XML_Char* name) {
    auto* r = static_cast<NameReader*>(data);
    if (std::strcmp(name, "VARNAME") == 0) {
        r->collecting = false;
    } else if (std::strcmp(name, "PARAMETER") == 0) {
        // Files the collected name under its group, then clears the per-parameter state for the
        // next PARAMETER.
        try {
            (r->hasDataPath ? r->localNames : r->modelNames).push_back(r->text);
            (r->hasDataPath ? r->localPresent : r->modelPresent).push_back(r->collected);
        } catch (...) {
            return r->Halt(Stop::Memory);
        }
        r->text.clear();
        r->collected = false;
        r->hasDataPath = false;
    }
}

// Feeds the open file to the parser in chunks of the given size; false on a
// parse error (reported on the standard error stream) or a stop.
template <class Reader>
bool Feed(FILE* file, XML_Parser parser, Reader& r, size_t chunk) {
    // One buffer is reused for every read; kNameChunk makes a 100-byte file go in as 32, 32, 32
    // and a final 4.
    std::vector<char> buf(chunk);
    for (;;) {
        const size_t n = std::fread(buf.data(), 1, chunk, file);
        const bool final = n < chunk;
        if (XML_Parse(parser, buf.data(), static_cast<int>(n), final ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
            // Running out of memory is fatal through MemoryError, so the parser is freed first.
            // Other stops, including Malformed, fall through to the printed parse error and return
            // false.
            if (r.stop == Stop::Memory) {
                XML_ParserFree(parser);
                MemoryError("XML_C_Parser_GPList");
            }
            std::fprintf(stderr, "%s at line %lu\n", XML_ErrorString(XML_GetErrorCode(parser)),
                         static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)));
            return false;
        }
        if (final) return true;
    }
}

char** ToArray(const std::vector<std::string>& names, const std::vector<bool>& present) {
    // No names gives a NULL array; the caller sets the count to 0 separately.
    if (names.empty()) return nullptr;
    auto** out = static_cast<char**>(std::calloc(names.size(), sizeof(char*)));
    if (!out) MemoryError("XML_C_Parser_GPNameList");
    // Names that had no text stay NULL in the array, which calloc has already zeroed.
    for (size_t i = 0; i < names.size(); ++i) out[i] = present[i] ? zelgp::DupString(names[i]) : nullptr;
    return out;
}

// Hands a list's array and count over to another list (whose own array goes).
void MoveInto(ZELGP_GPList* to, ZELGP_GPList* from) {
    std::free(to->items);
    to->items = from->items;
    to->count = from->count;
    from->items = nullptr;
    from->count = 0;
}

// True when the file exists and fprintf reported no error (a non-negative count).
bool WriteLine(FILE* f, int rc) { return f && rc >= 0; }

}  // namespace

extern "C" {

int XML_C_WriteGPElement(FILE* file, const char* element, const char* text, const char* indent) {
    if (!file || !element || !indent) return -1;
    // Absent or empty texts write no element at all; the reader then leaves the field NULL.
    if (!text || !*text) return 0;
    zelgp::Path escaped;
    // Must start as nullptr because ZELGPPrivate_String_EscapeForXML frees the previous content of
    // its slot; `escaped` frees the result on every return.
    char* e = nullptr;
    if (ZELGPPrivate_String_EscapeForXML(text, &e) != 0) return -1;
    escaped.reset(e);
    // With indent "\t", TYPE and "2" this writes "\t\t<TYPE>2</TYPE>\n".
    return std::fprintf(file, "%s\t<%s>%s</%s>\n", indent, element, e, element) < 0 ? -1 : 0;
}

int ZELGPPrivate_String_EscapeForXML(const char* text, char** slot) {
    if (!text || !slot) return -1;
    std::string out;
    // Replaces the five XML special characters, so `a<b & "c"` becomes `a&lt;b &amp;
    // &quot;c&quot;`.
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += *p;
        }
    }
    // The slot must hold NULL or a malloc'd text, because it is freed before the new copy is
    // stored.
    std::free(*slot);
    *slot = zelgp::DupString(out);
    return 0;
}

// Every write and the close are checked: a file cut short reports -1.
int ZELGPPrivate_IO_WriteGPsToXML(const char* base, const char* dir, const char* ext, ZELGP_GPList* list) {
    if (!base || !dir || !ext || !list) return -1;
    zelgp::Path path(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".zelgp", ext));
    FILE* f = nullptr;
    if (ZELGPPrivate_IO_OpenFile(path.get(), "w", &f) != 1) return -1;
    bool ok = WriteLine(f, std::fprintf(f, "<?xml version=\"%s\" encoding=\"%s\"?>\n", "1.0", "UTF-8")) &&
              WriteLine(f, std::fprintf(f, "<!DOCTYPE %s>\n", "GP")) &&
              WriteLine(f, std::fprintf(f, "<%s>\n", kRoot));
    // Writing stops at the first failure; NULL list entries are skipped.
    for (unsigned i = 0; ok && i < list->count; ++i) {
        ZELGP_GP* gp = list->items[i];
        if (!gp) continue;
        char order[32];
        std::snprintf(order, sizeof order, "%d", gp->evalOrder);
        ok = WriteLine(f, std::fprintf(f, "%s<%s %s=\"%s\">\n", "\t", "PARAMETER", "EVAL_ORDER", order));
        char type[32];
        std::snprintf(type, sizeof type, "%d", gp->type);
        ok = ok && XML_C_WriteGPElement(f, "TYPE", type, "\t") == 0;
        // Written in kTextElements order, so FieldOf maps each element back to the same field on
        // reading.
        const char* texts[] = {gp->name, gp->title, gp->value, gp->defaultValue, gp->minValue,
                               gp->maxValue, gp->unit, gp->scopeId, gp->dataPath};
        for (size_t k = 0; ok && k < 9; ++k) ok = XML_C_WriteGPElement(f, kTextElements[k], texts[k], "\t") == 0;
        // The enumeration block is written only when there is an array with a non-zero count; NULL
        // entries inside it are skipped.
        if (ok && gp->enumStrings && gp->enumCount != 0) {
            ok = WriteLine(f, std::fprintf(f, "%s<%s>\n", "\t\t", "ENUM_LIST"));
            for (int k = 0; ok && k < gp->enumCount; ++k) {
                if (!gp->enumStrings[k]) continue;
                ok = WriteLine(f, std::fprintf(f, "%s<%s>\n", "\t\t\t", "ENUM")) &&
                     XML_C_WriteGPElement(f, "ENUM_STRING", gp->enumStrings[k], "\t\t\t") == 0 &&
                     WriteLine(f, std::fprintf(f, "%s</%s>\n", "\t\t\t", "ENUM"));
            }
            ok = ok && WriteLine(f, std::fprintf(f, "%s</%s>\n", "\t\t", "ENUM_LIST"));
        }
        ok = ok && WriteLine(f, std::fprintf(f, "%s</%s>\n", "\t", "PARAMETER"));
    }
    ok = ok && WriteLine(f, std::fprintf(f, "</%s>\n", kRoot));
    // Flushing and checking the error flag catch failures of buffered writes that fprintf did not
    // report.
    ok = ok && std::fflush(f) == 0 && !std::ferror(f);
    // The file is closed even after a failed write.
    if (ZELGPPrivate_IO_CloseFile(&f) != 1) ok = false;
    return ok ? 0 : -1;
}

int XML_C_Parser_GPList(FILE* file, ZELGP_GPList* modelList, ZELGP_GPList* localList) {
    if (!file || !modelList || !localList) return -1;
    FullReader r;
    r.parser = XML_ParserCreate(nullptr);
    if (!r.parser) MemoryError("XML_C_Parser_GPList");
    XML_SetUserData(r.parser, &r);
    XML_SetElementHandler(r.parser, XML_C_Parser_GPList_StartElement, XML_C_Parser_GPList_EndElement);
    XML_SetCharacterDataHandler(r.parser, XML_C_Parser_GPList_Characters);
    // Success also needs the root element to have been seen. On failure, the reader's destructor
    // destroys the records already built.
    const bool ok = Feed(file, r.parser, r, kFullChunk) && r.model;
    XML_ParserFree(r.parser);
    if (!ok) return -1;
    // The records pass to the caller's lists; `r` then destroys only the empty list shells.
    MoveInto(modelList, r.model);
    MoveInto(localList, r.local);
    return 0;
}

int XML_C_Parser_GPNameList(FILE* file, int* modelCount, char*** modelNames, int* localCount, char*** localNames) {
    if (!file || !modelCount || !modelNames || !localCount || !localNames) return -1;
    NameReader r;
    r.parser = XML_ParserCreate(nullptr);
    if (!r.parser) MemoryError("XML_C_Parser_GPNameList");
    XML_SetUserData(r.parser, &r);
    XML_SetElementHandler(r.parser, XML_C_Parser_GPName_StartElement, XML_C_Parser_GPName_EndElement);
    XML_SetCharacterDataHandler(r.parser, XML_C_Parser_GPName_Characters);
    // The counts that follow include parameters without name text, whose entries are NULL.
    const bool ok = Feed(file, r.parser, r, kNameChunk);
    XML_ParserFree(r.parser);
    if (!ok) return -1;
    *modelNames = ToArray(r.modelNames, r.modelPresent);
    *modelCount = static_cast<int>(r.modelNames.size());
    *localNames = ToArray(r.localNames, r.localPresent);
    *localCount = static_cast<int>(r.localNames.size());
    return 0;
}

namespace {

// Opens the file, runs the full reader into two fresh lists, closes.
int ReadBothGroups(const char* path, ZELGP_GPList* model, ZELGP_GPList* local) {
    FILE* f = nullptr;
    if (!path || ZELGPPrivate_IO_OpenFile(path, "r", &f) != 1) return -1;
    int rc = XML_C_Parser_GPList(f, model, local);
    // A failed close turns success into -1; the callers' OwnedList destroys any records already
    // read.
    if (ZELGPPrivate_IO_CloseFile(&f) != 1) rc = -1;
    return rc;
}

int ReadOneGroup(const char* path, ZELGP_GPList* list, bool wantLocal) {
    if (!path || !list) return -1;
    // Both lists are owned here: the unwanted group's records are destroyed on return. The wanted
    // list is emptied by MoveInto, so only its shell goes.
    zelgp::OwnedList model, local;
    const int rc = ReadBothGroups(path, model.list, local.list);
    if (rc != 0) return rc;
    MoveInto(list, wantLocal ? local.list : model.list);
    return 0;
}

int ReadNames(const char* path, int* mc, char*** mn, int* lc, char*** ln) {
    FILE* f = nullptr;
    if (!path || ZELGPPrivate_IO_OpenFile(path, "r", &f) != 1) return -1;
    int rc = XML_C_Parser_GPNameList(f, mc, mn, lc, ln);
    if (ZELGPPrivate_IO_CloseFile(&f) != 1) rc = -1;
    return rc;
}

int ReadNameGroup(const char* path, int* count, char*** names, bool wantLocal) {
    if (!count || !names) return -1;
    int mc = 0, lc = 0;
    char **mn = nullptr, **ln = nullptr;
    const int rc = ReadNames(path, &mc, &mn, &lc, &ln);
    if (rc != 0) return rc;
    // Releases the unwanted group's names and hands the other array and its count to the caller.
    ZELGPPrivate_StringList_Free(wantLocal ? &mn : &ln, wantLocal ? mc : lc);
    *names = wantLocal ? ln : mn;
    *count = wantLocal ? lc : mc;
    return 0;
}

}  // namespace

// The caller's list is left as it was when the file cannot be read.
int ZELGPPrivate_IO_ReadGPsFromXmlFile(const char* path, ZELGP_GPList* list) {
    if (!path || !list) return -1;
    zelgp::OwnedList model, local;
    const int rc = ReadBothGroups(path, model.list, local.list);
    // On failure the caller's list is untouched, and the owners destroy any partial records.
    if (rc != 0) return rc;
    ZELGPPrivate_GPList_Concatenate(list, model.list, local.list);
    // The records now belong to the caller's list, so the owners must not destroy them.
    model.ownsRecords = local.ownsRecords = false;
    return 0;
}

int ZELGPPrivate_IO_ReadModelGPsFromXmlFile(const char* path, ZELGP_GPList* list) {
    return ReadOneGroup(path, list, false);
}

int ZELGPPrivate_IO_ReadSCGPsFromXmlFile(const char* path, ZELGP_GPList* list) {
    return ReadOneGroup(path, list, true);
}

int ZELGPPrivate_IO_ReadGPNamesFromXmlFile(const char* path, int* count, char*** names) {
    if (!count || !names) return -1;
    int mc = 0, lc = 0;
    char **mn = nullptr, **ln = nullptr;
    const int rc = ReadNames(path, &mc, &mn, &lc, &ln);
    // The caller's earlier names are released: the array is replaced, and
    // after a failure it is empty with the count 0.
    ZELGPPrivate_StringList_Free(names, *count);
    *names = nullptr;
    *count = 0;
    if (rc != 0) return rc;
    char** all = nullptr;
    // Merges model names first, then local ones: with 2 and 3 names this builds 5 entries. The
    // strings are moved, and only the two outer arrays are freed.
    if (mc + lc > 0) {
        all = static_cast<char**>(std::malloc(static_cast<size_t>(mc + lc) * sizeof(char*)));
        if (!all) MemoryError("ZELGPPrivate_IO_ReadGPNamesFromXmlFile");
        for (int i = 0; i < mc; ++i) all[i] = mn[i];
        for (int i = 0; i < lc; ++i) all[mc + i] = ln[i];
    }
    std::free(mn);
    std::free(ln);
    *names = all;
    *count = mc + lc;
    return 0;
}

// Takes only the model group's names; the local names are released.
int ZELGPPrivate_IO_ReadModelGPNamesFromXmlFile(const char* path, int* count, char*** names) {
    return ReadNameGroup(path, count, names, false);
}

// Takes only the local group (parameters with a DATA_PATH); the model names are released.
int ZELGPPrivate_IO_ReadSCGPNamesFromXmlFile(const char* path, int* count, char*** names) {
    return ReadNameGroup(path, count, names, true);
}

}  // extern "C"

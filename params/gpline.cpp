// The line parameter files ".gp" (model-wide) and ".gp2" (local to a
// supercomponent): readers, name reader and writers.  The files hold Latin-1
// text; records inside the manager hold UTF-8.
//
// Fields are read whole, whatever their length.  An absent or empty field
// that a form needs is written as ZELGP_LINE_ABSENT, which reads back absent,
// so that no later field of the line shifts.  A text that is the placeholder
// itself (or the placeholder behind backslashes) is written with one more
// backslash in front and read back without it, so it is never taken for an
// absent field.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "params/gpfiles.h"
#include "params/gpfiles_internal.h"
#include "runtime/messages.h"
#include "runtime/table_text.h"

namespace {

enum class Section { Integer, Real, Text };

std::vector<std::string> Tokens(const char* line) {
    std::vector<std::string> out;
    const char* ws = " \t\n\v\f\r";
    const char* p = line;
    for (;;) {
        p += std::strspn(p, ws);
        if (!*p) break;
        const size_t n = std::strcspn(p, ws);
        out.emplace_back(p, n);
        p += n;
    }
    return out;
}

// The text after a literal word at the start of a field, when there is some.
bool After(const std::string& field, const char* word, std::string& rest) {
    const size_t n = std::strlen(word);
    if (field.size() <= n || field.compare(0, n, word) != 0) return false;
    rest = field.substr(n);
    return true;
}

// The placeholder, possibly behind backslashes: the texts that the writer
// escapes.
bool LooksLikePlaceholder(const std::string& s) {
    const size_t i = s.find_first_not_of('\\');
    return i != std::string::npos && s.compare(i, std::string::npos, ZELGP_LINE_ABSENT) == 0;
}

std::string Escaped(std::string s) {
    if (LooksLikePlaceholder(s)) s.insert(0, 1, '\\');
    return s;
}

void Store(char** slot, const std::string* text) {
    if (!text || *text == ZELGP_LINE_ABSENT)
        ZELGPPrivate_String_ResetNew(slot, nullptr);
    else if (LooksLikePlaceholder(*text))   // escaped: starts with a backslash
        ZELGPPrivate_String_ResetNew(slot, text->c_str() + 1);
    else
        ZELGPPrivate_String_ResetNew(slot, text->c_str());
}

// Tries the three forms of a section, longest first; `slots` are the fixed
// fields of the section in form order.
int ReadForms(const char* line, ZELGP_GP* gp, int* counter, int type, std::vector<char**> slots) {
    if (!line || !gp || !counter) return -1;
    const std::vector<std::string> t = Tokens(line);
    const size_t n = slots.size();
    std::string scope, path;
    int form = 0;
    if (t.size() >= n + 2 && After(t[n], "Param_Id=", scope) && After(t[n + 1], "Data_Path=", path))
        form = 1;
    else if (t.size() >= n + 1 && After(t[n], "Data_Path=", path))
        form = 2;
    else if (t.size() >= n)
        form = 3;
    // Fields that no form fills stay absent.
    for (char** f : {&gp->name, &gp->title, &gp->value, &gp->unit, &gp->minValue, &gp->maxValue,
                     &gp->defaultValue, &gp->scopeId, &gp->dataPath})
        ZELGPPrivate_String_ResetNew(f, nullptr);
    if (form != 0) {
        for (size_t i = 0; i < n; ++i) Store(slots[i], &t[i]);
        Store(&gp->scopeId, form == 1 ? &scope : nullptr);
        Store(&gp->dataPath, form != 3 ? &path : nullptr);
    }
    if (gp->title) ZELGPPrivate_String_SubstituteChars(gp->title, '_', ' ');
    gp->type = type;
    gp->evalOrder = ++*counter;
    return form != 0 && gp->name ? 0 : -1;
}

using LineVisitor = void (*)(ZELGP_GP* gp, void* data);

// Walks the lines of an open line file after its first one: switches
// sections, and hands every parameter line that fills a form to the visitor
// (converted to UTF-8).  0 at the end of the file, -1 when memory runs out.
int WalkLines(FILE* f, LineVisitor visit, void* data) {
    std::string line;
    Section section = Section::Integer;
    int counter = 0;
    zeltab::LineRead got;
    while ((got = zeltab::readWholeLine(f, line)) == zeltab::LineRead::Line) {
        if (line.find("real parameters") != std::string::npos) {
            section = Section::Real;
            continue;
        }
        if (line.find("text parameters") != std::string::npos) {
            section = Section::Text;
            continue;
        }
        ZELGP_GP* gp = ZELGPPrivate_GP_Create();
        int rc = -1;
        switch (section) {
            case Section::Integer: rc = ZELGPPrivate_IO_ReadIntGPFromLegacyLine(line.c_str(), gp, &counter); break;
            case Section::Real: rc = ZELGPPrivate_IO_ReadRealGPFromLegacyLine(line.c_str(), gp, &counter); break;
            case Section::Text: rc = ZELGPPrivate_IO_ReadTextGPFromLegacyLine(line.c_str(), gp, &counter); break;
        }
        if (rc == 0) {
            ZELGPPrivate_GP_ConvertFromLatin1ToUTF8(gp);
            visit(gp, data);
        } else {
            ZELGPPrivate_GP_Destroy(&gp);
        }
    }
    return got == zeltab::LineRead::End ? 0 : -1;
}

// Walks a line file: checks the first line, then its other lines.  -1 when
// the file cannot be read, its first line is wrong or memory runs out; the
// file is closed in every case.
int WalkFile(const char* path, LineVisitor visit, void* data) {
    FILE* f = nullptr;
    if (!path || ZELGPPrivate_IO_OpenFile(path, "r", &f) != 1) return -1;
    int rc = -1;
    try {
        std::string first;
        if (zeltab::readWholeLine(f, first) == zeltab::LineRead::Line &&
            first.find("integer parameters") != std::string::npos)
            rc = WalkLines(f, visit, data);
    } catch (const std::bad_alloc&) {
        rc = -1;
    }
    ZELGPPrivate_IO_CloseFile(&f);
    return rc;
}

// The result of an entry whose work runs out of memory: -1, as for every
// other failure of the line files; no exception leaves the entry.
template <class F>
int MinusOneWithoutMemory(F&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// A field of a line without its blanks; an absent or empty one becomes the
// placeholder.
std::string Bare(const char* text) {
    std::string s;
    if (text)
        for (const char* p = text; *p; ++p)
            if (*p != ' ') s += *p;
    return s.empty() ? ZELGP_LINE_ABSENT : Escaped(s);
}

std::string Title(const char* text) {
    if (!text || !*text) return ZELGP_LINE_ABSENT;
    std::string s(text);
    for (char& c : s)
        if (c == ' ') c = '_';
    return Escaped(s);
}

std::string AsIs(const char* text) { return text && *text ? Escaped(text) : ZELGP_LINE_ABSENT; }

std::string Optional(const char* word, const char* text) {
    return text && *text ? std::string(word) + "=" + Escaped(text) : std::string();
}

// Writes the fields blank-separated, then the two optional fields (each after
// its blank, empty when absent).
int WriteFields(FILE* file, ZELGP_GP* gp, std::initializer_list<std::string> fields) {
    if (!file || !gp) return -1;
    std::string line;
    for (const std::string& f : fields) {
        if (!line.empty()) line += ' ';
        line += f;
    }
    line += ' ' + Optional("Param_Id", gp->scopeId) + ' ' + Optional("Data_Path", gp->dataPath) + '\n';
    return std::fputs(line.c_str(), file) < 0 ? -1 : 0;
}

}  // namespace

extern "C" {

int ZELGPPrivate_IO_ReadIntGPFromLegacyLine(const char* line, ZELGP_GP* gp, int* counter) {
    if (!gp) return -1;
    return MinusOneWithoutMemory([&] {
        return ReadForms(line, gp, counter, ZELGP_TYPE_INT,
                         {&gp->name, &gp->title, &gp->value, &gp->minValue, &gp->maxValue, &gp->defaultValue});
    });
}

int ZELGPPrivate_IO_ReadRealGPFromLegacyLine(const char* line, ZELGP_GP* gp, int* counter) {
    if (!gp) return -1;
    return MinusOneWithoutMemory([&] {
        return ReadForms(line, gp, counter, ZELGP_TYPE_REAL,
                         {&gp->name, &gp->title, &gp->value, &gp->minValue, &gp->maxValue, &gp->defaultValue,
                          &gp->unit});
    });
}

int ZELGPPrivate_IO_ReadTextGPFromLegacyLine(const char* line, ZELGP_GP* gp, int* counter) {
    if (!gp) return -1;
    return MinusOneWithoutMemory([&] {
        return ReadForms(line, gp, counter, ZELGP_TYPE_TEXT, {&gp->name, &gp->title, &gp->value, &gp->defaultValue});
    });
}

int ZELGPPrivate_IO_ReadGPsFromLegacyFile(const char* path, ZELGP_GPList* list) {
    if (!list) return -1;
    return WalkFile(
        path, [](ZELGP_GP* gp, void* l) { ZELGPPrivate_GPList_Append(static_cast<ZELGP_GPList*>(l), gp); }, list);
}

int ZELGPPrivate_IO_ReadGPsFromLegacyFiles(const char* base, const char* dir, const char* ext, ZELGP_GPList* list) {
    if (!base || !dir || !ext || !list) return -1;
    int rc = -1;
    for (const char* kind : {".gp", ".gp2"}) {
        zelgp::Path path(ZELGPPrivate_IO_ComputeFilePath(base, dir, kind, ext));
        if (ZELGPPrivate_IO_DoesFileExist(path.get()) == 0) rc = ZELGPPrivate_IO_ReadGPsFromLegacyFile(path.get(), list);
    }
    return rc;
}

int ZELGPPrivate_IO_ReadGPNamesFromLegacyFile(const char* path, int* count, char*** names) {
    if (!path || !count || !names) return -1;
    struct Names {
        std::vector<std::string> all;
    } found;
    const int rc = WalkFile(
        path,
        [](ZELGP_GP* gp, void* d) {
            // The record goes also when keeping its name runs out of memory
            // (which ends the walk with -1).
            struct Release {
                ZELGP_GP*& gp;
                ~Release() { ZELGPPrivate_GP_Destroy(&gp); }
            } release{gp};
            static_cast<Names*>(d)->all.emplace_back(gp->name);
        },
        &found);
    if (rc != 0) return rc;
    for (const std::string& name : found.all) {
        if (ZELGPPrivate_StringList_Append(names, *count, name.c_str()) < 0) return -1;
        ++*count;
    }
    return 0;
}

int ZELGPPrivate_IO_WriteIntGPToLegacyFile(FILE* file, ZELGP_GP* gp) {
    if (!gp) return -1;
    return MinusOneWithoutMemory([&] {
        return WriteFields(file, gp,
                           {AsIs(gp->name), Title(gp->title), Bare(gp->value), Bare(gp->minValue), Bare(gp->maxValue),
                            Bare(gp->defaultValue)});
    });
}

int ZELGPPrivate_IO_WriteRealGPToLegacyFile(FILE* file, ZELGP_GP* gp) {
    if (!gp) return -1;
    return MinusOneWithoutMemory([&] {
        return WriteFields(file, gp,
                           {AsIs(gp->name), Title(gp->title), Bare(gp->value), Bare(gp->minValue), Bare(gp->maxValue),
                            Bare(gp->defaultValue), AsIs(gp->unit)});
    });
}

int ZELGPPrivate_IO_WriteTextGPToLegacyFile(FILE* file, ZELGP_GP* gp) {
    if (!gp) return -1;
    return MinusOneWithoutMemory([&] {
        return WriteFields(file, gp, {AsIs(gp->name), Title(gp->title), Bare(gp->value), Bare(gp->defaultValue)});
    });
}

// A record of a type outside 1-3, or without a name, refuses the whole write
// and leaves the created file empty.  Every write and the close are checked.
int ZELGPPrivate_IO_WriteGPsToLegacyFile(const char* path, ZELGP_GPList* list) {
    if (!path || !list) return -1;
    FILE* f = nullptr;
    if (ZELGPPrivate_IO_OpenFile(path, "w", &f) != 1) return -1;
    zelgp::OwnedList byType[3];
    bool ok = true;
    for (unsigned i = 0; ok && i < list->count; ++i) {
        const ZELGP_GP* from = list->items[i];
        if (!from) continue;
        if (from->type < 1 || from->type > 3 || !from->name || !*from->name) {
            ok = false;
            break;
        }
        ZELGP_GP* copy = ZELGPPrivate_GP_Create();
        ZELGPPrivate_GP_Copy(from, copy);
        copy->evalOrder = -1;
        ZELGPPrivate_GP_ConvertFromUTF8ToLatin1(copy);
        const int slot = from->type == ZELGP_TYPE_INT ? 0 : from->type == ZELGP_TYPE_REAL ? 1 : 2;
        ZELGPPrivate_GPList_Append(byType[slot].list, copy);
    }
    const char* headers[3] = {"# integer parameters\n", "# real parameters\n", "# text parameters\n"};
    int (*writers[3])(FILE*, ZELGP_GP*) = {ZELGPPrivate_IO_WriteIntGPToLegacyFile,
                                          ZELGPPrivate_IO_WriteRealGPToLegacyFile,
                                          ZELGPPrivate_IO_WriteTextGPToLegacyFile};
    for (int s = 0; ok && s < 3; ++s) {
        ok = std::fputs(headers[s], f) >= 0;
        for (unsigned i = 0; ok && i < byType[s].list->count; ++i) ok = writers[s](f, byType[s].list->items[i]) == 0;
    }
    if (ZELGPPrivate_IO_CloseFile(&f) != 1) ok = false;
    return ok ? 0 : -1;
}

int ZELGPPrivate_IO_WriteGPsToLegacyFiles(const char* base, const char* dir, const char* ext, ZELGP_GPList* list) {
    if (!base || !dir || !ext || !list) return -1;
    zelgp::OwnedList model, local;
    model.ownsRecords = local.ownsRecords = false;
    for (unsigned i = 0; i < list->count; ++i)
        if (list->items[i])
            ZELGPPrivate_GPList_Append(ZELGPPrivate_GP_IsLocalToSC(list->items[i]) == 1 ? local.list : model.list,
                                       list->items[i]);
    zelgp::Path gp(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".gp", ext));
    int rc = ZELGPPrivate_IO_WriteGPsToLegacyFile(gp.get(), model.list);
    if (rc != 0) return rc;
    zelgp::Path gp2(ZELGPPrivate_IO_ComputeFilePath(base, dir, ".gp2", ext));
    return ZELGPPrivate_IO_WriteGPsToLegacyFile(gp2.get(), local.list);
}

}  // extern "C"

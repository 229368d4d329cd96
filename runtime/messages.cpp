// Message printing through one installable printer, with the submodel-name
// substitution applied on the way, and the fatal end of a failed allocation.
#include "runtime/messages.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/atend.h"
#include "runtime/zelsystem.h"

namespace {
ZelPrinter g_printer = &std::vfprintf;

// Process-wide substitution list, grown one entry per registration.
BLEntry* firstBL = nullptr;
int numBL = 0;

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, ap2);
        out.resize(static_cast<size_t>(n));
    }
    va_end(ap2);
    return out;
}

// Text that is spliced into a format must print as itself.
std::string EscapePercent(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

// The at-end release of the list: the list is process-wide, so it is emptied
// only when the terminating system is the last live one; otherwise the
// release moves on to another live system.
void FreeAllBLAtEnd(int, int) {
    if (!ZelHandOverAtEnd(&FreeAllBLAtEnd, 0)) FreeAllBL();
}

int Print(FILE* stream, const char* format, va_list args) { return g_printer(stream, format, args); }
}  // namespace

extern "C" {
void zelInstallFprintf(ZelPrinter printer) { g_printer = printer; }
ZelPrinter zelGetFprintf(void) { return g_printer; }

int localzelfprintf(FILE* stream, const char* format, va_list args) {
    if (!g_printer) return 0;
    if (!format) return 0;
    static const char kInstance[] = " instance ";
    const char* p = std::strstr(format, kInstance);
    if (numBL == 0 || !p) return Print(stream, format, args);

    const size_t P = static_cast<size_t>(p - format);
    // The word in front of " instance ": after the nearest blank before it.
    size_t wordStart = 0;
    for (size_t i = P; i > 0; --i) {
        if (format[i - 1] == ' ') {
            wordStart = i;
            // A conversion before the name would shift the arguments.
            if (std::memchr(format, '%', i - 1)) return Print(stream, format, args);
            break;
        }
    }
    // Read the word, skipping white space in front of it.
    size_t ws = wordStart;
    while (ws < P && std::strchr(" \t\n\r\f\v", format[ws])) ++ws;
    if (ws >= P) return Print(stream, format, args);
    std::string word(format + ws, P - ws);

    va_list ap;
    va_copy(ap, args);
    std::string name;
    std::string pattern;
    bool nameFromArg = false;
    if (word == "%s") {
        const char* s = va_arg(ap, const char*);
        name = s ? s : "(null)";
        nameFromArg = true;
    } else if (word.find('%') != std::string::npos) {
        va_end(ap);
        return Print(stream, format, args);
    } else {
        name = word;
    }

    int instance = 0;
    const char* after = p + sizeof(kInstance) - 1;
    if (after[0] == '%' && (after[1] == 'd' || after[1] == 'i')) {
        instance = va_arg(ap, int);
        pattern = nameFromArg ? std::string("%s instance %") + after[1] : word + " instance %" + after[1];
    } else {
        char* end = nullptr;
        long v = std::strtol(after, &end, 10);
        if (nameFromArg || end == after || v < INT32_MIN || v > INT32_MAX) {
            va_end(ap);
            return Print(stream, format, args);
        }
        instance = static_cast<int>(v);
        pattern = Format("%s instance %d", name.c_str(), instance);
    }

    const BLEntry* e = FindBL(name.c_str(), instance);
    std::string replacement =
        e ? Format("%s instance %d", e->newName, e->newInstance) : Format("%s instance %d", name.c_str(), instance);
    replacement = EscapePercent(replacement);

    std::string copy(format);
    size_t at = copy.find(pattern, ws);
    if (at == std::string::npos) {
        va_end(ap);
        return Print(stream, format, args);
    }
    copy.replace(at, pattern.size(), replacement);
    int r = Print(stream, copy.c_str(), ap);
    va_end(ap);
    return r;
}

int zelvfprintf(FILE* stream, const char* format, va_list args) { return localzelfprintf(stream, format, args); }

int zelfprintf(FILE* stream, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = localzelfprintf(stream, format, ap);
    va_end(ap);
    return r;
}

#define ZEL_FORWARD(name, stream)                     \
    int name(const char* format, ...) {               \
        va_list ap;                                   \
        va_start(ap, format);                         \
        int r = localzelfprintf(stream, format, ap);  \
        va_end(ap);                                   \
        return r;                                     \
    }
ZEL_FORWARD(zelprintf, stdout)
ZEL_FORWARD(zelmessage, stdout)
ZEL_FORWARD(zelwarning, stderr)
#undef ZEL_FORWARD

const BLEntry* FindBL(const char* name, int instance) {
    if (!name) return nullptr;
    const BLEntry* found = nullptr;
    const char* n = name;
    int inst = instance;
    // Follow the chain; a chain longer than the list has run into a cycle.
    for (int steps = 0; steps < numBL; ++steps) {
        const BLEntry* next = nullptr;
        for (int i = 0; i < numBL; ++i) {
            if (firstBL[i].oldInstance == inst && std::strcmp(firstBL[i].oldName, n) == 0) {
                next = &firstBL[i];
                break;
            }
        }
        if (!next) break;
        found = next;
        n = next->newName;
        inst = next->newInstance;
    }
    return found;
}

void blacklistsub_(const char* newName, int* newInstance, const char* oldName, int* oldInstance) {
    if (!newName || !newInstance || !oldName || !oldInstance) return;
    if (FindBL(oldName, *oldInstance)) return;
    if (numBL == 0) ZelInstallAtEnd(&FreeAllBLAtEnd, 0);
    auto* grown = static_cast<BLEntry*>(std::realloc(firstBL, sizeof(BLEntry) * static_cast<size_t>(numBL + 1)));
    if (!grown) MemoryError("blacklistsub_");
    firstBL = grown;
    BLEntry& e = firstBL[numBL];
    e.newName = strdup(newName);
    e.oldName = strdup(oldName);
    if (!e.newName || !e.oldName) {
        std::free(e.newName);
        std::free(e.oldName);
        MemoryError("blacklistsub_");
    }
    e.newInstance = *newInstance;
    e.oldInstance = *oldInstance;
    ++numBL;
}

int zelupdatesubname(const char* name, char** newName, int instance, int* newInstance) {
    const BLEntry* e = FindBL(name, instance);
    if (!e) return 0;
    if (newName) {
        char* copy = strdup(e->newName);
        if (!copy) MemoryError("zelupdatesubname");
        *newName = copy;
    }
    if (newInstance) *newInstance = e->newInstance;
    return 1;
}

void FreeAllBL(void) {
    for (int i = 0; i < numBL; ++i) {
        std::free(firstBL[i].newName);
        std::free(firstBL[i].oldName);
    }
    std::free(firstBL);
    firstBL = nullptr;
    numBL = 0;
}

int ZelNumBL(void) { return numBL; }

void MemoryError(const char* routine) {
    zelfprintf(stderr, "\n\nCould not allocate storage in %s\n", routine ? routine : "");
    zelfprintf(stderr, "Terminating program\n");
    ZelExit(1);
}
}

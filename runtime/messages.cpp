// Message printing through one installable printer, with the submodel-name
// substitution applied on the way, and the fatal end of a failed allocation.
#include "runtime/messages.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "runtime/handle_table.h"
#include "runtime/zelsystem.h"

namespace {
// The installed printer: one for the process, read by every thread.
std::atomic<ZelPrinter> g_printer{&std::vfprintf};

// Process-wide substitution list, grown one entry per registration.  Its
// lock covers every reading and writing of the entries; the count is also
// read without it, to pass over the substitution while the list is empty.
std::recursive_mutex g_blMutex;
BLEntry* firstBL = nullptr;
std::atomic<int> numBL{0};

// The list goes when the last live system ends.
void ReleaseBL() { FreeAllBL(); }
long CountBL() { return numBL.load(std::memory_order_acquire); }
SharedTableLife g_blLife(&ReleaseBL, &CountBL);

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

// Set on this thread while zelwarning prints: the text is a warning, and a
// printer that tells warnings from other error-stream text may ask.
thread_local int t_warningDepth = 0;
struct WarningScope {
    WarningScope() { ++t_warningDepth; }
    ~WarningScope() { --t_warningDepth; }
    WarningScope(const WarningScope&) = delete;
    WarningScope& operator=(const WarningScope&) = delete;
};

int Print(FILE* stream, const char* format, va_list args) {
    const ZelPrinter printer = g_printer.load(std::memory_order_acquire);
    return printer ? printer(stream, format, args) : 0;
}
}  // namespace

extern "C" {
void zelInstallFprintf(ZelPrinter printer) { g_printer.store(printer, std::memory_order_release); }
ZelPrinter zelGetFprintf(void) { return g_printer.load(std::memory_order_acquire); }

int localzelfprintf(FILE* stream, const char* format, va_list args) {
    if (!g_printer.load(std::memory_order_acquire)) return 0;
    if (!format) return 0;
    static const char kInstance[] = " instance ";
    const char* p = std::strstr(format, kInstance);
    if (numBL.load(std::memory_order_acquire) == 0 || !p) return Print(stream, format, args);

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

    std::string replacement;
    {
        std::lock_guard<std::recursive_mutex> lock(g_blMutex);
        const BLEntry* e = FindBL(name.c_str(), instance);
        replacement = e ? Format("%s instance %d", e->newName, e->newInstance)
                        : Format("%s instance %d", name.c_str(), instance);
    }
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
#undef ZEL_FORWARD

int zelwarning(const char* format, ...) {
    WarningScope warning;
    va_list ap;
    va_start(ap, format);
    int r = localzelfprintf(stderr, format, ap);
    va_end(ap);
    return r;
}

int zelPrintingWarning(void) { return t_warningDepth > 0; }

const BLEntry* FindBL(const char* name, int instance) {
    if (!name) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(g_blMutex);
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
    g_blLife.Register();
    std::lock_guard<std::recursive_mutex> lock(g_blMutex);
    if (FindBL(oldName, *oldInstance)) return;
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
    numBL.fetch_add(1, std::memory_order_release);
}

int zelupdatesubname(const char* name, char** newName, int instance, int* newInstance) {
    std::lock_guard<std::recursive_mutex> lock(g_blMutex);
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
    std::lock_guard<std::recursive_mutex> lock(g_blMutex);
    for (int i = 0; i < numBL; ++i) {
        std::free(firstBL[i].newName);
        std::free(firstBL[i].oldName);
    }
    std::free(firstBL);
    firstBL = nullptr;
    numBL.store(0, std::memory_order_release);
}

int ZelNumBL(void) { return numBL.load(std::memory_order_acquire); }

void MemoryError(const char* routine) {
    zelfprintf(stderr, "\n\nCould not allocate storage in %s\n", routine ? routine : "");
    zelfprintf(stderr, "Terminating program\n");
    ZelExit(1);
}
}

#include "runtime/messages.h"
#include "runtime/zelsystem.h"

static ZelPrinter g_printer = &std::vfprintf;

extern "C" {
void zelInstallFprintf(ZelPrinter printer) { g_printer = printer; }
ZelPrinter zelGetFprintf(void) { return g_printer; }

int zelvfprintf(FILE* stream, const char* format, va_list args) {
    if (!g_printer) return 0;
    return g_printer(stream, format, args);
}

int zelfprintf(FILE* stream, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = zelvfprintf(stream, format, ap);
    va_end(ap);
    return r;
}

#define ZEL_FORWARD(name, stream)                   \
    int name(const char* format, ...) {             \
        va_list ap;                                 \
        va_start(ap, format);                       \
        int r = zelvfprintf(stream, format, ap);    \
        va_end(ap);                                 \
        return r;                                   \
    }
ZEL_FORWARD(zelprintf, stdout)
ZEL_FORWARD(zelmessage, stdout)
ZEL_FORWARD(zelwarning, stderr)
#undef ZEL_FORWARD

void MemoryError(const char* routine) {
    zelfprintf(stderr, "\n\nCould not allocate storage in %s\n", routine ? routine : "");
    zelfprintf(stderr, "Terminating program\n");
    ZelExit(1);
}
}

// Text at the FMI boundary: the runtime printer that forwards runtime text to
// the importer's logger, the '#' escaping that the FMI logger expects, and the
// conversions between the Latin-1 texts used inside and UTF-8 outside.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fmi/fmi2_component.h"

namespace {

// The process-wide log target of the runtime printer.
InternalComponent* g_logTarget = nullptr;

constexpr size_t kPrintBufferSize = 16384;

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

bool IsAsciiLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// Host names compare without regard to case.
bool IsLocalHost(const std::string& host) {
    static const char kLocal[] = "localhost";
    if (host.size() != sizeof kLocal - 1) return false;
    for (size_t i = 0; i < host.size(); ++i)
        if ((host[i] | 0x20) != kLocal[i]) return false;
    return true;
}

// The text with every occurrence of the character doubled.
std::string DoubleEvery(const char* text, char ch) {
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p; ++p) {
        out += *p;
        if (*p == ch) out += ch;
    }
    return out;
}

}  // namespace

const char* const me_fsm_state_name[5] = {"instantiated", "initialization", "under evaluation", "terminated",
                                          "error"};

std::string FmiEscapeText(const char* text) { return DoubleEvery(text, '#'); }

int FmiBindLogTarget(InternalComponent* c) {
    if (g_logTarget || !c) return 0;
    g_logTarget = c;
    return 1;
}

void FmiUnbindLogTarget(void) { g_logTarget = nullptr; }

InternalComponent* FmiLogTarget(void) { return g_logTarget; }

extern "C" int fmifprintf(FILE* stream, const char* format, va_list args) {
    InternalComponent* c = g_logTarget;
    if (!c || !format) return 0;   // nothing bound: the text is dropped
    char buffer[kPrintBufferSize];
    va_list ap;
    va_copy(ap, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    if (n < 0) return 0;
    const int length = static_cast<int>(std::strlen(buffer));
    if (stream == stdout && !c->loggingOn) return length;
    escape_hash_mark(buffer, sizeof buffer);
    char* utf8 = encode_utf8(buffer);
    if (!utf8) return length;
    // The text is data: '%' doubled so that the logger's formatting gives it
    // back unchanged.
    const std::string message = DoubleEvery(utf8, '%');
    std::free(utf8);
    if (c->functions.logger)
        c->functions.logger(c->functions.componentEnvironment, c->instanceName.c_str(),
                            stream == stdout ? fmi2OK : fmi2Warning, "model", message.c_str());
    return length;
}

void escape_hash_mark(char* text, size_t size) {
    if (!text || size == 0) return;
    size_t len = strnlen(text, size);
    if (len == size) return;   // not a terminated text within the buffer
    for (size_t i = 0; i < len; ++i) {
        if (text[i] != '#') continue;
        if (len + 1 < size) {
            std::memmove(text + i + 1, text + i, len - i + 1);   // terminator included
            ++len;
        } else {
            // Full buffer: the '#' is doubled and the last character lost; a
            // '#' that is itself the last character stays single.
            if (i + 1 >= len) break;
            std::memmove(text + i + 1, text + i, len - i - 1);
        }
        ++i;   // skip the inserted copy
    }
}

char* encode_utf8(const char* latin1) {
    if (!latin1) return nullptr;
    const size_t len = std::strlen(latin1);
    char* out = static_cast<char*>(std::malloc(2 * len + 1));
    if (!out) return nullptr;
    size_t k = 0;
    for (size_t i = 0; i < len; ++i) {
        const unsigned char b = static_cast<unsigned char>(latin1[i]);
        if (b < 0x80) {
            out[k++] = static_cast<char>(b);
        } else {
            out[k++] = static_cast<char>(0xC0 | (b >> 6));
            out[k++] = static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    out[k] = '\0';
    char* shrunk = static_cast<char*>(std::realloc(out, k + 1));
    return shrunk ? shrunk : out;
}

DecodedText* decode_utf8(const char* utf8, DecodedText* out) {
    if (!out) return nullptr;
    *out = DecodedText{};
    if (!utf8 || !*utf8) return out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    const size_t len = std::strlen(utf8);
    out->codePoints = static_cast<uint32_t*>(std::malloc(len * sizeof(uint32_t)));
    if (!out->codePoints) {
        out->status = 3;
        return out;
    }
    size_t i = 0;
    int count = 0;
    auto fail = [&](int status, size_t pos) {
        out->count = count;
        out->status = status;
        if (status == 1) out->errorPosition = static_cast<unsigned>(pos);
        return out;
    };
    while (i < len) {
        const unsigned char b = s[i];
        int follow = 0;
        unsigned char lo = 0x80, hi = 0xBF;   // range of the first following byte
        uint32_t cp = 0;
        if (b >= 0x01 && b <= 0x7F) {
            out->codePoints[count++] = b;
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            follow = 1;
            cp = b & 0x1F;
        } else if (b == 0xE0) {
            follow = 2;
            lo = 0xA0;
            cp = b & 0x0F;
        } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
            follow = 2;
            cp = b & 0x0F;
        } else if (b == 0xED) {
            follow = 2;
            hi = 0x9F;
            cp = b & 0x0F;
        } else if (b == 0xF0) {
            follow = 3;
            lo = 0x90;
            cp = b & 0x07;
        } else if (b >= 0xF1 && b <= 0xF3) {
            follow = 3;
            cp = b & 0x07;
        } else if (b == 0xF4) {
            follow = 3;
            hi = 0x8F;
            cp = b & 0x07;
        } else {
            return fail(1, i);
        }
        for (int k = 1; k <= follow; ++k) {
            if (i + k >= len) return fail(2, i + k);
            const unsigned char f = s[i + k];
            const unsigned char flo = k == 1 ? lo : 0x80;
            const unsigned char fhi = k == 1 ? hi : 0xBF;
            if (f < flo || f > fhi) return fail(1, i + k);
            cp = (cp << 6) | (f & 0x3F);
        }
        out->codePoints[count++] = cp;
        i += static_cast<size_t>(follow) + 1;
    }
    if (count > 0 && out->codePoints[0] == 0xFEFF) {
        std::memmove(out->codePoints, out->codePoints + 1, static_cast<size_t>(count - 1) * sizeof(uint32_t));
        --count;
    }
    out->count = count;
    if (count == 0) {
        std::free(out->codePoints);
        out->codePoints = nullptr;
    } else {
        void* shrunk = std::realloc(out->codePoints, static_cast<size_t>(count) * sizeof(uint32_t));
        if (shrunk) out->codePoints = static_cast<uint32_t*>(shrunk);
    }
    out->status = 0;
    return out;
}

void free_unicode(DecodedText* text) {
    if (!text) return;
    std::free(text->codePoints);
    text->codePoints = nullptr;
    text->count = 0;
    text->status = 0;
}

char* filter_noniso(const char* utf8) {
    DecodedText d;
    decode_utf8(utf8, &d);
    if (d.status != 0) {
        free_unicode(&d);
        return nullptr;
    }
    char* out = static_cast<char*>(std::malloc(static_cast<size_t>(d.count) + 1));
    if (!out) {
        free_unicode(&d);
        return nullptr;
    }
    for (int k = 0; k < d.count; ++k) out[k] = d.codePoints[k] <= 255 ? static_cast<char>(d.codePoints[k]) : '?';
    out[d.count] = '\0';
    free_unicode(&d);
    return out;
}

std::string portable_basename(const char* path) {
    if (!path) return std::string();
    std::string copy(path);
    for (char& ch : copy)
        if (ch == '\\') ch = '/';
    const size_t slash = copy.rfind('/');
    return slash == std::string::npos ? copy : copy.substr(slash + 1);
}

std::string FmiResourcePath(const char* location, bool* hadProtocol) {
    std::string text = location ? location : "";
    bool protocol = false;
    if (text.compare(0, 7, "file://") == 0) {
        // "file:///dir" keeps its leading slash; the host "localhost" names
        // this machine and goes; any other host is not a local directory, so
        // the location counts as one without the file protocol.
        const size_t slash = text.find('/', 7);
        const std::string host = text.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
        if (host.empty() || IsLocalHost(host)) {
            text.erase(0, slash == std::string::npos ? text.size() : slash);
            protocol = true;
        }
    } else if (text.compare(0, 6, "file:/") == 0) {
        text.erase(0, 5);   // "file:/dir" keeps its slash
        protocol = true;
    }
    if (hadProtocol) *hadProtocol = protocol;
    // Percent escapes ("%20" for a blank); a '%' not followed by two hex
    // digits stays as it is.
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0 &&
            (text[i + 1] != '0' || text[i + 2] != '0')) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    if (decoded.size() > 2 && decoded[0] == '/' && IsAsciiLetter(decoded[1]) && decoded[2] == ':') decoded.erase(0, 1);
    return decoded;
}

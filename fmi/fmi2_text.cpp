// Text at the FMI boundary: the runtime printer that forwards runtime text to
// the importer's logger, the '#' escaping that the FMI logger expects, and the
// conversions between the Latin-1 texts used inside and UTF-8 outside.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fmi/fmi2_component.h"
#include "runtime/messages.h"
#include "runtime/propslots.h"

namespace {

// The log target of the runtime printer, one per thread: the component whose
// call this thread runs.
thread_local InternalComponent* t_logTarget = nullptr;

// The data store under which a system keeps its component.
constexpr const char* kComponentStore = "FMI_Component";

constexpr size_t kPrintBufferSize = 16384;
constexpr size_t kMaxMessage = kPrintBufferSize - 1;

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
    if (t_logTarget || !c) return 0;
    t_logTarget = c;
    return 1;
}

void FmiUnbindLogTarget(void) { t_logTarget = nullptr; }

InternalComponent* FmiLogTarget(void) { return t_logTarget; }

void FmiAttachToSystem(InternalComponent* c) {
    if (c && c->system) ZelNewDataStore(c->system, kComponentStore, 0, c);
}

namespace {

// The component that receives the text printed on this thread.
InternalComponent* TextTarget() {
    if (t_logTarget) return t_logTarget;
    ZELSystem* sys = GetGlobalSystem();
    return sys ? static_cast<InternalComponent*>(ZelGetDataStore(sys, kComponentStore, 0)) : nullptr;
}

// One message to the logger, at most kMaxMessage characters of Latin-1 text
// per call: '#' doubled, UTF-8, '%' doubled (the text is data, the logger
// formats its message).
void SendPiece(const InternalComponent* c, fmi2Status status, const std::string& piece) {
    char buffer[kPrintBufferSize];
    std::memcpy(buffer, piece.data(), piece.size());
    buffer[piece.size()] = '\0';
    escape_hash_mark(buffer, sizeof buffer);
    char* utf8 = encode_utf8(buffer);
    if (!utf8) return;
    const std::string message = DoubleEvery(utf8, '%');
    std::free(utf8);
    c->functions.logger(c->functions.componentEnvironment, c->instanceName.c_str(), status, "model", message.c_str());
}

// The text without its empty lines (blank lines that the runtime prints to
// set messages apart): a message never opens with, or is, an empty line.
std::string WithoutEmptyLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        const bool ended = end != std::string::npos;
        if (!ended) end = text.size();
        if (text.find_first_not_of(" \t\r", at) < end) out.append(text, at, end - at + (ended ? 1 : 0));
        at = end + 1;
    }
    return out;
}

void Send(const InternalComponent* c, fmi2Status status, const std::string& raw) {
    if (!c->functions.logger) return;
    const std::string text = WithoutEmptyLines(raw);
    for (size_t at = 0; at < text.size(); at += kMaxMessage) SendPiece(c, status, text.substr(at, kMaxMessage));
}

// Stream index 0 is the output stream (OK, only printed with logging on), 1
// the error stream, 2 the runtime's warnings (error stream, always Warning).
constexpr int kWarningText = 2;
fmi2Status StatusOf(int stream, fmi2Status outcome) {
    if (stream == 0) return fmi2OK;
    if (stream == kWarningText) return fmi2Warning;
    return outcome >= fmi2Error ? outcome : fmi2Warning;
}

// A chunk of whole lines: held while a call runs, else sent now.
void Deliver(const InternalComponent* c, int stream, std::string chunk) {
    if (chunk.empty()) return;
    FmiRuntimeText& t = c->runtimeText;
    if (t.depth > 0)
        t.held.emplace_back(stream, std::move(chunk));
    else
        Send(c, StatusOf(stream, fmi2OK), chunk);
}

// Moves the text without a line end into the held lines (end of a call).
void EndPartialLines(const InternalComponent* c) {
    FmiRuntimeText& t = c->runtimeText;
    for (int stream = 0; stream < 3; ++stream) {
        if (t.partial[stream].empty()) continue;
        t.held.emplace_back(stream, std::move(t.partial[stream]));
        t.partial[stream].clear();
    }
}

}  // namespace

void FmiHandOverRuntimeText(const InternalComponent* c, fmi2Status status, bool outcome) {
    if (!c) return;
    FmiRuntimeText& t = c->runtimeText;
    if (t.held.empty()) return;
    std::vector<std::pair<int, std::string>> held;
    held.swap(t.held);
    for (auto& [stream, text] : held) {
        // Before the outcome is known, error-stream lines stay held: they may
        // be the cause of a failure the call reports yet.
        if (outcome || stream != 1)
            Send(c, StatusOf(stream, status), text);
        else
            t.held.emplace_back(stream, std::move(text));
    }
}

FmiCallScope::FmiCallScope(InternalComponent* c) : c_(c), previous_(t_logTarget) {
    t_logTarget = c;
    if (c) ++c->runtimeText.depth;
}

FmiCallScope::~FmiCallScope() {
    t_logTarget = previous_;
    if (!c_ || --c_->runtimeText.depth > 0) return;
    EndPartialLines(c_);
    FmiHandOverRuntimeText(c_, status_);
}

extern "C" int fmifprintf(FILE* stream, const char* format, va_list args) {
    InternalComponent* c = TextTarget();
    if (!c || !format) return 0;   // nothing bound: the text is dropped
    char buffer[kPrintBufferSize];
    va_list ap;
    va_copy(ap, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    if (n < 0) return 0;
    const int length = static_cast<int>(std::strlen(buffer));
    if (stream == stdout && !c->loggingOn) return length;
    // Text reaches the logger whole up to its line end: what follows the last
    // line end waits for the rest of its line (or the end of the call).
    const int index = stream == stdout ? 0 : zelPrintingWarning() ? kWarningText : 1;
    std::string& partial = c->runtimeText.partial[index];
    partial.append(buffer, static_cast<size_t>(length));
    const size_t end = partial.rfind('\n');
    if (end != std::string::npos) {
        std::string rest = partial.substr(end + 1);
        partial.resize(end + 1);
        std::string chunk = std::move(partial);
        partial = std::move(rest);
        Deliver(c, index, std::move(chunk));
    }
    if (partial.size() >= kMaxMessage) {
        std::string chunk = std::move(partial);
        partial.clear();
        Deliver(c, index, std::move(chunk));
    }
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

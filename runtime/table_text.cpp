#include "runtime/table_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "runtime/messages.h"

namespace zeltab {

char* copyCString(std::string_view s, const char* tag) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (!p) MemoryError(tag);
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = '\0';
    return p;
}

char** toCList(const OptStrList& list, const char* tag) {
    if (list.empty()) return nullptr;
    char** out = static_cast<char**>(std::calloc(list.size(), sizeof(char*)));
    if (!out) MemoryError(tag);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]) out[i] = copyCString(*list[i], tag);
    return out;
}

char** toCList(const std::vector<std::string>& list, const char* tag) {
    if (list.empty()) return nullptr;
    char** out = static_cast<char**>(std::calloc(list.size(), sizeof(char*)));
    if (!out) MemoryError(tag);
    for (size_t i = 0; i < list.size(); ++i) out[i] = copyCString(list[i], tag);
    return out;
}

OptStrList fromCList(const char* const* list, int n) {
    OptStrList out;
    if (!list || n <= 0) return out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (list[i]) out.emplace_back(std::string(list[i]));
        else out.emplace_back(std::nullopt);
    }
    return out;
}

void freeCList(char** list, int n) {
    if (!list) return;
    for (int i = 0; i < n; ++i) std::free(list[i]);
    std::free(list);
}

namespace {

// The stream's lock held for a run of unlocked character reads (a line of
// hundreds of megabytes is read at the speed of the stream's buffer).
#if defined(_WIN32)
struct StreamLock {
    explicit StreamLock(FILE*) {}
};
int readChar(FILE* f) { return std::fgetc(f); }
#else
struct StreamLock {
    FILE* f;
    explicit StreamLock(FILE* s) : f(s) { flockfile(f); }
    ~StreamLock() { funlockfile(f); }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;
};
int readChar(FILE* f) { return getc_unlocked(f); }
#endif

// After a CR: a line feed that follows it belongs to the same line end.
void takeLineFeedAfterCR(FILE* f) {
    const int c = readChar(f);
    if (c != '\n' && c != EOF) ungetc(c, f);
}

}  // namespace

LineRead readWholeLine(FILE* f, std::string& line, bool* lineFeed) {
    line.clear();
    if (lineFeed) *lineFeed = false;
    if (!f) return LineRead::End;
    StreamLock lock(f);
    int c;
    bool any = false;
    try {
        while ((c = readChar(f)) != EOF) {
            any = true;
            if (c == '\n' || c == '\r') {
                if (c == '\r') takeLineFeedAfterCR(f);
                if (lineFeed) *lineFeed = true;
                break;
            }
            line.push_back(static_cast<char>(c));
        }
    } catch (const std::bad_alloc&) {
        return LineRead::NoMemory;
    }
    return any ? LineRead::Line : LineRead::End;
}

BoundedRead readLineUpTo(FILE* f, std::string& line, size_t maxLength) {
    line.clear();
    if (!f) return BoundedRead::End;
    StreamLock lock(f);
    int c;
    bool any = false;
    while ((c = readChar(f)) != EOF) {
        any = true;
        if (c == '\n' || c == '\r') {
            if (c == '\r') takeLineFeedAfterCR(f);
            return BoundedRead::Line;
        }
        if (line.size() >= maxLength) {
            ungetc(c, f);
            return BoundedRead::TooLong;
        }
        line.push_back(static_cast<char>(c));
    }
    return any ? BoundedRead::Line : BoundedRead::End;
}

TextStart skipByteOrderMark(FILE* f) {
    if (!f) return TextStart::Plain;
    unsigned char b[3] = {0, 0, 0};
    const size_t n = std::fread(b, 1, 3, f);
    const bool utf8 = n == 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
    // UTF-16 (and UTF-32) text: a byte-order mark, or a NUL among the first two
    // bytes, which 8-bit text never has.
    const bool wide = (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) ||
                      (n >= 1 && b[0] == 0) || (n >= 2 && b[1] == 0);
    std::clearerr(f);
    std::fseek(f, utf8 ? 3 : 0, SEEK_SET);
    if (utf8) return TextStart::Utf8Mark;
    return wide ? TextStart::Utf16 : TextStart::Plain;
}

size_t lineEndLength(std::string_view s, size_t i) {
    if (i >= s.size()) return 0;
    if (s[i] == '\n') return 1;
    if (s[i] == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
    return 0;
}

int64_t countLineEnds(std::string_view s) {
    int64_t n = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n'))) ++n;
    return n;
}

bool readLine(FILE* f, std::string& line) {
    switch (readWholeLine(f, line)) {
        case LineRead::Line: return true;
        case LineRead::End: return false;
        case LineRead::NoMemory: break;
    }
    throw std::bad_alloc();
}

std::string formatReal(double v, bool scientific, int precision, int width, bool zeroPad) {
    // Room for the longest fixed form: 309 integer digits, the point and the
    // precision asked for.
    std::string s(330 + static_cast<size_t>(precision > 0 ? precision : 0), '\0');
    const auto r = std::to_chars(s.data(), s.data() + s.size(), v,
                                 scientific ? std::chars_format::scientific : std::chars_format::fixed, precision);
    s.resize(r.ec == std::errc() ? static_cast<size_t>(r.ptr - s.data()) : 0);
    if (static_cast<int>(s.size()) >= width) return s;
    const size_t pad = static_cast<size_t>(width) - s.size();
    if (!zeroPad || !std::isfinite(v)) return std::string(pad, ' ') + s;
    const size_t sign = s[0] == '-' ? 1 : 0;   // zeros go after the sign
    return s.insert(sign, pad, '0');
}

std::string_view skipBlanks(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

static void skipWhite(std::string_view& s) {
    size_t i = 0;
    while (i < s.size() && isWhite(s[i])) ++i;
    s.remove_prefix(i);
}

static bool isDigit(char c) { return c >= '0' && c <= '9'; }

static bool matchWordCI(std::string_view s, size_t pos, const char* w) {
    size_t n = std::strlen(w);
    if (pos + n > s.size()) return false;
    for (size_t k = 0; k < n; ++k) {
        char c = s[pos + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != w[k]) return false;
    }
    return true;
}

// An optional sign at position i of t: i moves past it; true for a minus.
static bool scanSign(std::string_view t, size_t& i) {
    if (i >= t.size() || (t[i] != '+' && t[i] != '-')) return false;
    return t[i++] == '-';
}

// The decimal exponent of a number given by its digits (with at most one
// point) and its exponent part ("e", an optional sign and digits, or empty):
// the power of ten of its first significant digit, saturated far beyond the
// range of a double.  Zero counts as exponent 0.
static int64_t decimalExponent(std::string_view mantissa, std::string_view exponent) {
    constexpr int64_t kBound = int64_t{1} << 40;
    int64_t e = 0;
    if (!exponent.empty()) {
        size_t j = 1;
        const bool negExp = exponent[j] == '-';
        if (exponent[j] == '+' || exponent[j] == '-') ++j;
        for (; j < exponent.size(); ++j) e = std::min(kBound, e * 10 + (exponent[j] - '0'));
        if (negExp) e = -e;
    }
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    for (size_t k = 0; k < mantissa.size(); ++k) {
        if (k == point || mantissa[k] == '0') continue;
        // Digits before the point count down to 0, those after it from -1.
        const int64_t place = k < point ? static_cast<int64_t>(point - k - 1) : -static_cast<int64_t>(k - point);
        return e + place;
    }
    return 0;
}

bool scanReal(std::string_view& s, double& v) {
    std::string_view t = s;
    skipWhite(t);
    size_t i = 0;
    const bool neg = scanSign(t, i);
    // Special values, as the C library's real conversion accepts them.
    if (matchWordCI(t, i, "inf") || matchWordCI(t, i, "nan")) {
        bool isNan = matchWordCI(t, i, "nan");
        size_t len = matchWordCI(t, i, "infinity") ? 8 : 3;
        v = isNan ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
        if (neg) v = -v;
        s = t.substr(i + len);
        return true;
    }
    size_t start = i, digits = 0;
    while (i < t.size() && isDigit(t[i])) { ++i; ++digits; }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) { ++i; ++digits; }
    }
    if (digits == 0) return false;
    size_t mantEnd = i;
    size_t end = i;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        if (j < t.size() && isDigit(t[j])) {
            while (j < t.size() && isDigit(t[j])) ++j;
            end = j;
        }
    }
    std::string buf(t.substr(start, end - start));
    if (end > mantEnd) buf[mantEnd - start] = 'e';
    double r = 0;
    auto res = std::from_chars(buf.data(), buf.data() + buf.size(), r);
    if (res.ec == std::errc::invalid_argument) return false;
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow gives an infinite value and underflow zero, as strtod does.
        // Which of the two it is follows from the value's decimal exponent
        // (that of its first significant digit), however it is written.
        r = decimalExponent(t.substr(start, mantEnd - start), t.substr(mantEnd, end - mantEnd)) < 0
                ? 0.0
                : std::numeric_limits<double>::infinity();
    }
    v = neg ? -r : r;
    s = t.substr(end);
    return true;
}

bool scanInt(std::string_view& s, int32_t& v) {
    std::string_view t = s;
    skipWhite(t);
    size_t i = 0;
    const bool neg = scanSign(t, i);
    size_t start = i;
    while (i < t.size() && isDigit(t[i])) ++i;
    if (i == start) return false;
    int64_t r = 0;
    for (size_t k = start; k < i; ++k) {
        r = r * 10 + (t[k] - '0');
        if (r > 2147483648LL) r = 2147483648LL;  // saturate, checked below
    }
    if (neg) r = -r;
    if (r > INT32_MAX) r = INT32_MAX;
    if (r < INT32_MIN) r = INT32_MIN;
    v = static_cast<int32_t>(r);
    s = t.substr(i);
    return true;
}

bool scanLong(std::string_view& s, int64_t& v) {
    std::string_view t = s;
    skipWhite(t);
    size_t i = 0;
    const bool neg = scanSign(t, i);
    const size_t start = i;
    while (i < t.size() && isDigit(t[i])) ++i;
    if (i == start) return false;
    // Accumulated as a negative number, whose range holds INT64_MIN.
    int64_t r = 0;
    for (size_t k = start; k < i; ++k) {
        const int d = t[k] - '0';
        if (r < (INT64_MIN + d) / 10) return false;
        r = r * 10 - d;
    }
    if (!neg && r == INT64_MIN) return false;
    v = neg ? r : -r;
    s = t.substr(i);
    return true;
}

bool matchLiteral(std::string_view& s, std::string_view pattern) {
    size_t i = 0;
    for (char c : pattern) {
        if (c == ' ') {
            while (i < s.size() && isWhite(s[i])) ++i;
        } else {
            if (i >= s.size() || s[i] != c) return false;
            ++i;
        }
    }
    s.remove_prefix(i);
    return true;
}

std::string readRest(FILE* f) {
    std::string out;
    readRestChecked(f, out, -1);
    return out;
}

long long fileSize(FILE* f) {
    if (!f) return -1;
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return end;
}

bool readRestChecked(FILE* f, std::string& out, long long sizeAtOpen) {
    out.clear();
    if (!f) return false;
    // Room for the whole rest at once: the text is not copied while it grows.
    const long here = std::ftell(f);
    const long long size = fileSize(f);
    if (here >= 0 && size > here) out.reserve(static_cast<size_t>(size - here));
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    if (std::ferror(f)) return false;
    // A file that shrank while it was read ends before the size it had.
    if (sizeAtOpen >= 0) {
        const long end = std::ftell(f);
        if (end >= 0 && end < sizeAtOpen) return false;
    }
    return true;
}

}  // namespace zeltab

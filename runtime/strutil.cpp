// String, path, environment and line-reading utilities.
#include "runtime/strutil.h"

#include <cstdint>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/filenames.h"
#include "runtime/messages.h"
#include "runtime/table_text.h"
#include "runtime/zelsystem.h"

namespace {
// CheckEnvVar refuses any reference longer than this and prints messages instead of expanding it.
constexpr int kMaxEnvPath = 512;
// This is also the smallest buffer size zelfgets leaves in *size.
constexpr int kChunk = 512;        // zelfgets reads in pieces of up to 511 characters

// Returns a heap copy including the terminator. The caller owns it and releases it with free.
char* Dup(const std::string& s, const char* tag) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (!p) MemoryError(tag);
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// A real at the start of a text, through the runtime's one number reader.
bool ReadReal(const char* text, double* v) {
    std::string_view s(text);
    return zeltab::scanReal(s, *v);
}

// Skips the rest of the current line.
void SkipLine(FILE* stream) {
    int c;
    while ((c = std::getc(stream)) != EOF && c != '\n') {
    }
}

// IsBlank accepts only the space character, so tabs survive the blank-removal functions. IsWhite
// uses isspace and also covers tabs and line ends.
bool IsBlank(char c) { return c == ' '; }
bool IsWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

const GlobalFilenames* CurrentNames() { return CurrentGlobalSystem ? CurrentGlobalSystem->fileNames : nullptr; }

// Position of pattern in text, case-insensitive, or npos.
size_t FindNoCase(const std::string& text, const std::string& pattern) {
    // An empty pattern matches at 0, because the inner loop then ends immediately with k equal to
    // 0.
    if (pattern.size() > text.size()) return std::string::npos;
    for (size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        size_t k = 0;
        // Characters pass through unsigned char so bytes above 127 never reach tolower as negative
        // values.
        while (k < pattern.size() &&
               std::tolower(static_cast<unsigned char>(text[i + k])) == std::tolower(static_cast<unsigned char>(pattern[k])))
            ++k;
        if (k == pattern.size()) return i;
    }
    return std::string::npos;
}

// Splits an environment reference "$NAME/rest" or "%NAME%/rest" (after the
// leading character) into the name and the rest from the separator on.
void SplitEnvReference(const std::string& text, bool percent, std::string& name, std::string& rest) {
    // "HOME/dir/f" splits into name "HOME" and rest "/dir/f". With no separator, the whole text is
    // the name and the rest is empty.
    size_t sep = text.find_first_of("/\\");
    name = text.substr(0, sep);
    rest = sep == std::string::npos ? std::string() : text.substr(sep);
    // "%TMP%\x" (after the first %) first gives name "TMP%", and the trailing % is dropped here to
    // leave "TMP".
    if (percent && !name.empty() && name.back() == '%') name.pop_back();
}

// One value read with the given conversion, the rest of its line skipped; a
// missing value, or one outside [minimum, maximum], is a fatal stop.
template <class T>
T CheckAsciiValue(bool ok, T v, T minimum, T maximum, const char* fileName) {
    // The test is written negated so that a NaN, which fails every comparison, also counts as
    // invalid.
    if (!ok || !(minimum <= v && v <= maximum)) {
        zelfprintf(stderr, "Invalid data in file %s.\n", fileName ? fileName : "");
        ZelExit(1);
    }
    return v;
}

// The next number of a stream, after any white space (line ends included),
// read by the runtime's one number reader; the rest of its line is skipped.
template <class T, class Scan>
bool ReadNumberLine(FILE* stream, T& v, Scan scan) {
    int c;
    // White space, line ends included, is skipped. The first other character starts the line text.
    while ((c = std::getc(stream)) != EOF && std::isspace(c)) {
    }
    if (c == EOF) return false;
    std::string line(1, static_cast<char>(c));
    while ((c = std::getc(stream)) != EOF && c != '\n') line += static_cast<char>(c);
    std::string_view s(line);
    return scan(s, v);
}

// The characters of the next number of a stream after any white space, as a
// scanf conversion takes them: the longest run that begins a number (an
// integer, or with real a real with an e, E, d or D exponent, "inf" or "nan").
// The character after it stays in the stream.
std::string NumberToken(FILE* stream, bool real) {
    int c;
    while ((c = std::getc(stream)) != EOF && std::isspace(c)) {
    }
    std::string t;
    const auto take = [&] {
        t += static_cast<char>(c);
        c = std::getc(stream);
    };
    if (c == '+' || c == '-') take();
    // For reals, a leading letter starts a word such as inf or nan, capped at 12 characters.
    if (real && c != EOF && std::isalpha(c)) {
        while (c != EOF && std::isalpha(c) && t.size() < 12) take();
    } else {
        while (c != EOF && std::isdigit(c)) take();
        // A fraction is taken only for reals. For integers, a "." stays in the stream.
        if (real && c == '.') {
            take();
            while (c != EOF && std::isdigit(c)) take();
        }
        // The exponent letters include d and D, so "1.5d3" forms one token.
        if (real && (c == 'e' || c == 'E' || c == 'd' || c == 'D')) {
            take();
            if (c == '+' || c == '-') take();
            while (c != EOF && std::isdigit(c)) take();
        }
    }
    // The character that ended the token is pushed back: "12,3" leaves "," as the next character
    // to read.
    if (c != EOF) std::ungetc(c, stream);
    return t;
}

template <class T>
bool ReadToken(FILE* stream, T& v) {
    // The token shape and the scan both follow T: floating types read reals, others read integers.
    const std::string token = NumberToken(stream, std::is_floating_point_v<T>);
    std::string_view s(token);
    if constexpr (std::is_floating_point_v<T>) {
        return zeltab::scanReal(s, v);
    } else {
        // Integers are scanned as 32-bit values and then assigned to T.
        int32_t i;
        if (!zeltab::scanInt(s, i)) return false;
        v = i;
        return true;
    }
}

}  // namespace

extern "C" {
// ------------------------------------------------------------ owned texts

int CopyString(char** dest, const char* text) {
    // Returns 0 only for a null dest or a failed allocation. A null text sets *dest to null and
    // counts as success. Any previous *dest is not freed.
    if (!dest) {
        zelfprintf(stderr, "CopyString error : destination string is NULL.\n");
        return 0;
    }
    if (!text) {
        *dest = nullptr;
        return 1;
    }
    char* p = strdup(text);
    if (!p) {
        zelfprintf(stderr, "CopyString error : unable to allocate memory.\n");
        return 0;
    }
    *dest = p;
    return 1;
}

void ResetNewString(char** text, const char* source) {
    if (!text) return;
    char* copy = nullptr;
    // The copy is made before the old text is freed, so source may be *text itself.
    if (source && !(copy = strdup(source))) MemoryError("ResetNewString");
    std::free(*text);
    *text = copy;
}

char* DynamicStrCat(char** text, const char* addition) {
    if (!text) return nullptr;
    // A null addition leaves the text as it was and returns it.
    if (!addition) return *text;
    if (!*text) {
        if (!(*text = strdup(addition))) MemoryError("DynamicStrCat");
        return *text;
    }
    size_t a = std::strlen(*text), b = std::strlen(addition);
    // realloc may move the block, so *text is updated to the returned pointer.
    auto* p = static_cast<char*>(std::realloc(*text, a + b + 1));
    if (!p) MemoryError("DynamicStrCat");
    std::memcpy(p + a, addition, b + 1);
    *text = p;
    return p;
}

void FreeStringList(char** list, int n) {
    if (!list) return;
    // A negative n means the list ends with a null entry. Otherwise exactly n entries are freed,
    // and null entries among them are harmless to free.
    if (n < 0) {
        for (int i = 0; list[i]; ++i) std::free(list[i]);
    } else {
        for (int i = 0; i < n; ++i) std::free(list[i]);
    }
    std::free(list);
}

char** CopyCharArray(char*** newList, const char* const* list, int n) {
    if (!newList) return nullptr;
    *newList = nullptr;
    // A null list or n == 0 leaves *newList null.
    if (!list || n == 0) return nullptr;
    int count = n;
    if (n < 0) {
        count = 0;
        while (list[count]) ++count;
    }
    // A null-terminated input gets one extra slot, and calloc zeroes it, so the copy stays
    // terminated. Null entries of list stay null in the copy.
    const size_t slots = static_cast<size_t>(count) + (n < 0 ? 1 : 0);
    auto* out = static_cast<char**>(std::calloc(slots ? slots : 1, sizeof(char*)));
    if (!out) MemoryError("CopyCharArray");
    for (int i = 0; i < count; ++i) {
        if (list[i] && !(out[i] = strdup(list[i]))) MemoryError("CopyCharArray");
    }
    *newList = out;
    return out;
}

char** ExtractMultipleTokens(const char* text, const char* separators, int* count) {
    if (count) *count = 0;
    if (!text) return nullptr;
    const char* seps = separators ? separators : "";
    // Starting with one empty token means each separator opens a new one. So ",," gives empty
    // tokens: "a,,b" yields "a", "", "b", an empty text yields one empty token, and a trailing
    // separator yields an empty last token.
    std::vector<std::string> tokens(1);
    for (const char* p = text; *p; ++p) {
        if (std::strchr(seps, *p))
            tokens.emplace_back();
        else
            tokens.back() += *p;
    }
    // The list has no null terminator; *count holds its length.
    auto* list = static_cast<char**>(std::calloc(tokens.size(), sizeof(char*)));
    if (!list) MemoryError("ExtractMultipleTokens");
    for (size_t i = 0; i < tokens.size(); ++i) list[i] = Dup(tokens[i], "ExtractMultipleTokens");
    if (count) *count = static_cast<int>(tokens.size());
    return list;
}

int GetStringIndexInCharArray(const char* text, const char* const* list, int n) {
    if (!text || !list) return -1;
    for (int i = 0; i < n; ++i)
        if (list[i] && std::strcmp(list[i], text) == 0) return i;
    return -1;
}

int DynamicStrCmp(const char* a, const char* b) {
    if (!a && !b) return 0;
    // Exactly one null gives 1, meaning "different", not an ordering.
    if (!a || !b) return 1;
    return std::strcmp(a, b);
}

int ValuesAreTheSame(const char* const* texts, int n) {
    if (!texts || n <= 0) return 0;
    double first = 0.0;
    // Null entries are skipped. If texts[0] is null, the others are compared with 0.0. Any
    // unreadable entry makes the result 0, and comparison is exact after parsing.
    if (texts[0] && !ReadReal(texts[0], &first)) return 0;
    for (int i = 1; i < n; ++i) {
        if (!texts[i]) continue;
        double v;
        if (!ReadReal(texts[i], &v) || v != first) return 0;
    }
    return 1;
}

// ------------------------------------------------------- in-place editing

int SubstituteChars(char* text, char a, char b) {
    if (!text) return 0;
    int n = 0;
    for (char* p = text; *p; ++p)
        if (*p == a) {
            *p = b;
            ++n;
        }
    return n;
}

// Tabs count as non-blank. An empty text or one of only spaces gives -1.
int FindFirstNonBlank(const char* text) {
    if (!text) return -1;
    for (int i = 0; text[i]; ++i)
        if (!IsBlank(text[i])) return i;
    return -1;
}

void ShiftString(char* text, int n) {
    if (!text || n < 1 || !*text) return;
    size_t len = std::strlen(text);
    // Shifting by the whole length or more empties the text. Otherwise "abcdef" shifted by 2
    // becomes "cdef", with the terminator moved too.
    if (static_cast<size_t>(n) >= len) {
        text[0] = '\0';
        return;
    }
    std::memmove(text, text + n, len - static_cast<size_t>(n) + 1);
}

void RemoveLeadingBlanks(char* text) {
    if (!text) return;
    size_t i = 0;
    while (IsBlank(text[i])) ++i;
    // memmove is needed because source and destination overlap.
    if (i) std::memmove(text, text + i, std::strlen(text + i) + 1);
}

void RemoveTrailingBlanks(char* text) {
    if (!text) return;
    size_t len = std::strlen(text);
    while (len > 0 && IsBlank(text[len - 1])) text[--len] = '\0';
}

void RemoveBlanks(char* text) {
    if (!text) return;
    char* w = text;
    for (const char* r = text; *r; ++r)
        if (!IsBlank(*r)) *w++ = *r;
    *w = '\0';
}

// A space is dropped only when the last kept character is a space, so runs collapse to one and
// single edge spaces stay: "  a   b " becomes " a b ".
void MergeSpaces(char* text) {
    if (!text) return;
    char* w = text;
    for (const char* r = text; *r; ++r)
        if (!(IsBlank(*r) && w > text && IsBlank(w[-1]))) *w++ = *r;
    *w = '\0';
}

// Leading spaces, the first field and the spaces after it are removed: "  cmd  x y" becomes "x y".
void RemoveFirstField(char* text) {
    if (!text) return;
    size_t i = 0;
    while (IsBlank(text[i])) ++i;
    while (text[i] && !IsBlank(text[i])) ++i;
    while (IsBlank(text[i])) ++i;
    std::memmove(text, text + i, std::strlen(text + i) + 1);
}

void StripReturn(char* text) {
    if (!text) return;
    size_t len = std::strlen(text);
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r')) text[--len] = '\0';
}

// Trailing white space is cut in place, but leading white space is skipped by returning a later
// pointer. Keep the original pointer for free.
char* StripAllWhite(char* text) {
    if (!text) return nullptr;
    size_t len = std::strlen(text);
    while (len > 0 && IsWhite(text[len - 1])) text[--len] = '\0';
    while (IsWhite(*text)) ++text;
    return text;
}

int RemoveExtension(char* text) {
    if (!text) return -1;
    size_t len = std::strlen(text);
    // The scan runs backwards down to index 1. A '/' met first means the dot belongs to a
    // directory name. Index 0 is excluded, so ".hidden" keeps its name. For "a/b.txt", the text
    // becomes "a/b" and 3 is returned.
    for (size_t i = len; i-- > 1;) {
        if (text[i] == '/') return -1;
        if (text[i] == '.') {
            text[i] = '\0';
            return static_cast<int>(len - i - 1);
        }
    }
    return -1;
}

void LowerString(char* text) {
    if (!text) return;
    for (char* p = text; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

void InsertSubmodelNameInLower(char* dest, const char* text) {
    if (!dest || !text) return;
    std::strcpy(dest, text);
    LowerString(dest);
}

void InitializeLine(char* dest, const char* text) {
    if (dest && text) std::strcpy(dest, text);
}

// Copies the inclusive range [first, last], clamped to the text end: "hello", 1, 3 gives "ell".
// memmove lets dest overlap text.
void SetString(char* dest, const char* text, int first, int last) {
    if (!dest) return;
    dest[0] = '\0';
    if (!text || first < 0) return;
    int len = static_cast<int>(std::strlen(text));
    // An empty text makes last -1, which is below first, so dest stays empty.
    if (last >= len) last = len - 1;
    if (last < first) return;
    std::memmove(dest, text + first, static_cast<size_t>(last - first + 1));
    dest[last - first + 1] = '\0';
}

void InsertString(char* text, int first, int last, const char* insertion) {
    if (!text || !insertion) return;
    int len = static_cast<int>(std::strlen(text));
    // last == first - 1 is an empty range, which makes this a pure insertion: "abc", 1, 0, "X"
    // gives "aXbc". The text buffer must have room for any growth.
    if (first < 0 || first > len || last < first - 1) return;
    if (last >= len) last = len - 1;
    std::string s(text);
    s.replace(static_cast<size_t>(first), static_cast<size_t>(last - first + 1), insertion);
    std::memcpy(text, s.c_str(), s.size() + 1);
}

// ------------------------------------------------------------- searching

int Match(const char* text, const char* pattern) {
    if (!text || !pattern) return -1;
    const char* p = std::strstr(text, pattern);
    return p ? static_cast<int>(p - text) : -1;
}

int RevMatch(const char* text, const char* pattern) {
    if (!text || !pattern) return -1;
    size_t pos = std::string(text).rfind(pattern);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int MatchCase(const char* text, const char* pattern) {
    if (!text || !pattern) return -1;
    size_t pos = FindNoCase(text, pattern);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int IsTextContain(const char* text, const char* pattern, int* position) {
    if (!text || !pattern) return 0;
    int at = Match(text, pattern);
    // *position receives the match index, or the text length when there is no match.
    if (position) *position = at >= 0 ? at : static_cast<int>(std::strlen(text));
    return at >= 0 ? 1 : 0;
}

int LocalReplaceWordInString(char** text, const char* pattern, const char* replacement, int position) {
    if (!text || !*text || !pattern) return 0;
    std::string s(*text);
    // position may equal the size, which appends. Only the pattern's length is used, clamped to
    // the end of the text, to decide how much to remove.
    if (position < 0 || static_cast<size_t>(position) > s.size()) return 0;
    s.replace(static_cast<size_t>(position), std::min(std::strlen(pattern), s.size() - static_cast<size_t>(position)),
              replacement ? replacement : "");
    // A new buffer replaces *text and the old one is freed, so *text must come from malloc.
    char* p = Dup(s, "LocalReplaceWordInString");
    std::free(*text);
    *text = p;
    return 1;
}

int ReplaceWordInString(char** text, const char* pattern, const char* replacement) {
    // Only the first occurrence is replaced, and an empty pattern is rejected.
    if (!text || !*text || !pattern || !*pattern) return 0;
    int at = Match(*text, pattern);
    if (at < 0) return 0;
    return LocalReplaceWordInString(text, pattern, replacement, at);
}

int ReplaceCaseWordInString(char** text, const char* pattern, const char* replacement) {
    if (!text || !*text || !pattern || !*pattern) return 0;
    int at = MatchCase(*text, pattern);
    if (at < 0) return 0;
    return LocalReplaceWordInString(text, pattern, replacement, at);
}

char* InsertChar(const char* text, char c, int position) {
    if (!text || position < 0) return nullptr;
    std::string s(text);
    if (static_cast<size_t>(position) > s.size()) return nullptr;
    s.insert(s.begin() + position, c);
    return Dup(s, "InsertChar");
}

char* InsertBrackets(const char* text, int opening, int closing) {
    if (!text || closing < opening || opening < 0) return nullptr;
    std::string s(text);
    // ')' goes in first so opening still indexes the original text: "abcd", 1, 3 gives "a(bc)d".
    if (static_cast<size_t>(closing) > s.size()) return nullptr;
    s.insert(static_cast<size_t>(closing), 1, ')');
    s.insert(static_cast<size_t>(opening), 1, '(');
    return Dup(s, "InsertBrackets");
}

// ------------------------------------------------------------------ paths

void GetDirPath(const char* path, char* dest) {
    if (!dest) return;
    // A path with no '/' gives ".", and "/file" gives an empty directory because n is 0.
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    if (!slash) {
        std::strcpy(dest, ".");
        return;
    }
    size_t n = static_cast<size_t>(slash - path);
    std::memmove(dest, path, n);
    dest[n] = '\0';
}

void StripPathName(const char* path, char* dest) {
    if (!dest) return;
    if (!path) {
        dest[0] = '\0';
        return;
    }
    const char* slash = std::strrchr(path, '/');
    // memmove allows dest to be the same buffer as path.
    std::memmove(dest, slash ? slash + 1 : path, std::strlen(slash ? slash + 1 : path) + 1);
}

int zelIsAbsolutePath(const char* path) {
    if (!path || !*path) return 0;
    if (path[0] == '/') return 1;                                // Linux root
    if (path[0] == '\\' && path[1] == '\\') return 1;            // network form
    return path[1] == ':' ? 1 : 0;                               // drive form
}

char* zelConvertIntoAbsoluteFilepath(const char* path) {
    if (!path) return nullptr;
    const char* wd = GetWorkingDirectory();
    std::string s;
    // A relative path is joined to the working directory unless that is ".". With "/w" and "a/b",
    // the result is "/w/a/b".
    if (!wd || std::strcmp(wd, ".") == 0 || zelIsAbsolutePath(path))
        s = path;
    else
        s = std::string(wd) + "/" + path;
    return Dup(s, "zelConvertIntoAbsoluteFilepath");
}

int CorrectDirectory(char* path) {
    if (!path) return 0;
    std::string s(path);
    size_t pos;
    while ((pos = s.rfind("//")) != std::string::npos) s.erase(pos, 1);
    while ((pos = s.find("/./")) != std::string::npos) s.erase(pos, 2);
    // "/.." as a whole segment removes the segment before it.
    int status = 1;
    size_t from = 0;
    while ((pos = s.find("/..", from)) != std::string::npos) {
        size_t end = pos + 3;
        if (end < s.size() && s[end] != '/') {  // "/...": a name, not a parent step
            from = end;
            continue;
        }
        // A parent step at the very start cannot climb. Status becomes 0, the partly cleaned text
        // is still written back, and the trailing cleanup is skipped.
        if (pos == 0) {
            status = 0;
            break;
        }
        // For "a/b/../c": pos 3, segStart 2, end 6 then 7, and erasing 5 characters gives "a/c".
        size_t segStart = s.rfind('/', pos - 1);
        segStart = segStart == std::string::npos ? 0 : segStart + 1;
        if (s.compare(segStart, pos - segStart, "..") == 0) {  // nothing left to climb out of
            from = end;
            continue;
        }
        if (end < s.size()) ++end;  // one following "/"
        s.erase(segStart, end - segStart);
        // Stepping back one character lets a "/.." that now follows the joined text be found
        // again.
        from = segStart > 0 ? segStart - 1 : 0;
    }
    if (status) {
        // A trailing "/." and then a trailing "/" are removed, but a lone "/" is kept.
        if (s.size() >= 2 && s.compare(s.size() - 2, 2, "/.") == 0) s.erase(s.size() - 2);
        if (s.size() > 1 && s.back() == '/') s.pop_back();
    }
    // Cleaning never lengthens the text, so it fits back into path.
    std::memcpy(path, s.c_str(), s.size() + 1);
    return status;
}

int CheckCircuitName(const char* path, char** out) {
    if (out) *out = nullptr;
    if (!path || !out) return 0;
    static const char kFull[] = "${full_circuit_name}";
    static const char kShort[] = "${circuit_name}";
    const GlobalFilenames* fn = CurrentNames();
    std::string result, rest;
    // ${full_circuit_name} is recognised only at the start. ${circuit_name} may appear anywhere,
    // and the text before it is kept.
    if (std::strncmp(path, kFull, sizeof(kFull) - 1) == 0) {
        if (fn && fn->circuitName)
            result = fn->circuitName;
        else if (fn)
            result = std::string(fn->inputDir ? fn->inputDir : ".") + "/" + (fn->baseName ? fn->baseName : "");
        rest = path + sizeof(kFull) - 1;
    } else if (const char* m = std::strstr(path, kShort)) {
        result = std::string(path, static_cast<size_t>(m - path)) + (fn && fn->baseName ? fn->baseName : "");
        rest = m + sizeof(kShort) - 1;
    } else {
        return 0;
    }
    // Circuit names of generated models end with an underscore, which is dropped.
    if (!result.empty()) result.pop_back();
    *out = Dup(result + rest, "CheckCircuitName");
    return 1;
}

int CheckEnvVar(const char* path, char** out) {
    if (out) *out = nullptr;
    if (!path || !out || (path[0] != '$' && path[0] != '%')) return 0;
    if (std::strlen(path) > static_cast<size_t>(kMaxEnvPath)) {
        zelfprintf(stderr, "Filename '%s' too long (exceeds %d characters).\n", path, kMaxEnvPath);
        zelfprintf(stderr, "Unable to interpret environment variable.\n");
        return 0;
    }
    std::string text(path + 1);
    // Backslashes become slashes only when the text mixes both kinds.
    if (text.find('\\') != std::string::npos && text.find('/') != std::string::npos)
        for (char& c : text)
            if (c == '\\') c = '/';
    std::string name, rest;
    SplitEnvReference(text, path[0] == '%', name, rest);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (!value) {
        // A warning: the caller goes on without the expansion, and says so
        // itself if the file is then not found.
        zelwarning("Cannot interpret path of file %s. %s is not a known environment variable.\n", path, name.c_str());
        return 0;
    }
    *out = Dup(std::string(value) + rest, "CheckEnvVar");
    return 1;
}

char* zelReplaceEnvVariablesInFilepath(const char* path) {
    if (!path) return nullptr;
    char* circuit = nullptr;
    // The circuit-name form is handled first, so a leading "${...}" is not taken as an environment
    // variable. The result, whichever branch returns it, is always a new copy for the caller to
    // free.
    CheckCircuitName(path, &circuit);
    const char* current = circuit ? circuit : path;
    char* expanded = nullptr;
    if (current[0] == '$' || current[0] == '%') CheckEnvVar(current, &expanded);
    if (expanded) {
        std::free(circuit);
        return expanded;
    }
    if (circuit) return circuit;
    return Dup(path, "zelReplaceEnvVariablesInFilepath");
}

int ExpandEnvVar(char* path, size_t size) {
    if (!path || (path[0] != '$' && path[0] != '%')) return 0;
    std::string name, rest;
    SplitEnvReference(path + 1, path[0] == '%', name, rest);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (!value) return 0;
    std::string result = std::string(value) + rest;
    // size includes the terminator. A result that does not fit leaves path unchanged and returns
    // 0.
    if (result.size() + 1 > size) return 0;
    std::memcpy(path, result.c_str(), result.size() + 1);
    return 1;
}

char* cleanScriptPath(const char* text) {
    if (!text) return nullptr;
    std::string s = "['";
    int feeds = 0;
    for (const char* p = text; *p; ++p) {
        // Only the first 50 line feeds become "' char(10) '". Later ones are copied as they are.
        // "a\nb" gives "['a' char(10) 'b']".
        if (*p == '\n' && feeds < 50) {
            s += "' char(10) '";
            ++feeds;
        } else {
            s += *p;
        }
    }
    s += "']";
    return Dup(s, "cleanScriptPath");
}

// ---------------------------------------------------------------- readers

char* zelfgets(FILE* stream, char** buffer, int* size) {
    if (!stream || !buffer || !size) return nullptr;
    // The buffer is grown to at least kChunk. If that fails, it is freed and nulled and *size set
    // to 0.
    if (!*buffer || *size < kChunk) {
        auto* p = static_cast<char*>(std::realloc(*buffer, kChunk));
        if (!p) {
            std::free(*buffer);
            *buffer = nullptr;
            *size = 0;
            return nullptr;
        }
        *buffer = p;
        *size = kChunk;
    }
    size_t len = 0;
    (*buffer)[0] = '\0';
    char piece[kChunk];
    // Pieces are joined until a newline or the end of the stream, so lines of any length are
    // assembled, newline kept.
    while (std::fgets(piece, kChunk, stream)) {
        size_t n = std::strlen(piece);
        if (len + n + 1 > static_cast<size_t>(*size)) {
            // The buffer doubles, or grows to the needed size if that is larger. The cap at
            // INT_MAX matches the int size, and a need above the cap is treated as failure.
            size_t want = std::max(len + n + 1, static_cast<size_t>(*size) * 2);
            if (want > static_cast<size_t>(INT_MAX)) want = static_cast<size_t>(INT_MAX);
            char* p = len + n + 1 <= want ? static_cast<char*>(std::realloc(*buffer, want)) : nullptr;
            if (!p) {
                std::free(*buffer);
                *buffer = nullptr;
                *size = 0;
                return nullptr;
            }
            *buffer = p;
            *size = static_cast<int>(want);
        }
        std::memcpy(*buffer + len, piece, n + 1);
        len += n;
        if (n > 0 && piece[n - 1] == '\n') break;
    }
    // Returns null only when nothing was read. A last line without a newline is still returned.
    return len > 0 ? *buffer : nullptr;
}

char* zelfgetsclean(FILE* stream, char** buffer, int* size, int flag) {
    while (zelfgets(stream, buffer, size)) {
        StripReturn(*buffer);
        RemoveLeadingBlanks(*buffer);
        // A nonzero flag skips lines left empty after the line ends and leading spaces are
        // removed. flag 0 returns the first line whatever it holds.
        if ((*buffer)[0] != '\0' || flag == 0) return *buffer;
    }
    return nullptr;
}

// One line into a fixed buffer; the part of a longer line that does not fit
// is skipped, so it never comes back as a line of its own.
static char* ReadFixedLine(char* buffer, int size, FILE* stream) {
    if (!buffer || size <= 0 || !stream) return nullptr;
    if (!std::fgets(buffer, size, stream)) return nullptr;
    size_t n = std::strlen(buffer);
    // When the line did not fit (no newline and not at end of file), the rest of it is discarded.
    if (n > 0 && buffer[n - 1] != '\n' && !std::feof(stream)) SkipLine(stream);
    StripReturn(buffer);
    return buffer;
}

char* MyFgets2(char* buffer, int size, FILE* stream) {
    if (!ReadFixedLine(buffer, size, stream)) return nullptr;
    // An empty line comes back as a single space instead of an empty string, when size allows two
    // bytes.
    if (buffer[0] == '\0' && size >= 2) std::strcpy(buffer, " ");
    return buffer;
}

char* MyFgets4(char* buffer, int size, FILE* stream, int flag) {
    while (ReadFixedLine(buffer, size, stream)) {
        RemoveLeadingBlanks(buffer);
        if (buffer[0] != '\0' || flag == 0) return buffer;
    }
    return nullptr;
}

char* MyFgets(char* buffer, int size, FILE* stream) { return MyFgets4(buffer, size, stream, 1); }

// *count is reset on each call and counts every line read, skipped blank ones included.
char* MyFgets3(char* buffer, int size, int* count, FILE* stream) {
    if (count) *count = 0;
    while (ReadFixedLine(buffer, size, stream)) {
        if (count) ++*count;
        RemoveLeadingBlanks(buffer);
        if (buffer[0] != '\0') return buffer;
    }
    return nullptr;
}

// These two write data files, not messages: the text goes to the stream itself.
void FlushLine(char* line, FILE* stream, const char* next) {
    if (!line) return;
    if (stream) {
        std::fputs(line, stream);
        std::fputc('\n', stream);
    }
    // After writing, next is copied to the start of line to begin the following line. With a null
    // stream nothing is written, but line is still reset.
    if (next) std::memmove(line, next, std::strlen(next) + 1);
}

void StrCatAndFlushIfNecessary(char* line, const char* addition, FILE* stream, const char* next, int limit) {
    if (!line || !addition) return;
    std::strcat(line, addition);
    // The flush happens only after appending, so a written line can exceed limit by up to the
    // length of addition.
    if (static_cast<int>(std::strlen(line)) > limit) FlushLine(line, stream, next);
}

// Reads n reals, then m integers. The first failure returns 0, and values read before it stay
// stored.
int GetValues(FILE* stream, double* reals, int n, int* ints, int m, const char* message) {
    if (!stream) return 0;
    for (int i = 0; i < n; ++i) {
        if (!reals || !ReadToken(stream, reals[i])) {
            if (message) DisplayMessage(message);
            return 0;
        }
    }
    for (int i = 0; i < m; ++i) {
        if (!ints || !ReadToken(stream, ints[i])) {
            if (message) DisplayMessage(message);
            return 0;
        }
    }
    return 1;
}

double GetAsciiReal(FILE* stream, double minimum, double maximum, const char* fileName) {
    double v = 0.0;
    // A null stream or a missing number goes the same fatal way as a value out of range.
    const bool ok = stream && ReadNumberLine(stream, v, &zeltab::scanReal);
    return CheckAsciiValue(ok, v, minimum, maximum, fileName);
}

int GetAsciiInteger(FILE* stream, int minimum, int maximum, const char* fileName) {
    // The value is read as 64-bit so that, for example, 5000000000 fails the int range check
    // instead of wrapping when narrowed.
    int64_t v = 0;
    const bool ok = stream && ReadNumberLine(stream, v, &zeltab::scanLong);
    return static_cast<int>(CheckAsciiValue<int64_t>(ok, v, minimum, maximum, fileName));
}

void IgnoreComment(FILE* stream) {
    if (!stream) return;
    int c;
    while ((c = std::getc(stream)) == '#') SkipLine(stream);
    if (c != EOF) std::ungetc(c, stream);
}
}

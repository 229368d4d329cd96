#include "tables/table_format.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tables/units.h"
#include "runtime/messages.h"
#include "runtime/regular_file.h"
#include "runtime/zelsystem.h"
#include "tables/table_store.h"
#include "runtime/table_text.h"

using namespace zeltab;

namespace {

constexpr int kMaxFileName = 512;
// Of a header line, only this many first characters are kept: the rest of a
// longer line (a comment of hundreds of megabytes without a line end, say) is
// read through in pieces of this size and only looked at for the words that
// make a line a key line.
constexpr size_t kKeptHeaderChars = 65536;
// The lines looked at for a response-surface file, each read up to this
// many characters.
constexpr size_t kMaxProbeLine = 2047;
// Column numbers of XY unit and token lines beyond this are ignored: a line
// such as "# axis999999999_unit = m" must not allocate a list of that size.
constexpr int kMaxXYColumnKey = 1 << 20;

// Whether files read are kept in memory: the current system's own switch
// (each instance sets its own), or this one for calls made without a system.
std::atomic<int32_t> storeTablesWithoutSystem{1};

const char* const kFormatWords[] = {"1D", "2D", "3D", "4D", "5D", "6D", "7D", "8D",
                                    "T1D", "XY", "0D", "T3D"};

// Prefix order in which a format word is recognised.
struct WordCode { const char* word; int32_t code; };
const WordCode kPrefixOrder[] = {{"1D", 0}, {"2D", 1}, {"3D", 2}, {"4D", 3}, {"5D", 4},
                                 {"6D", 5}, {"7D", 6}, {"8D", 7}, {"T1D", 8}, {"0D", 10},
                                 {"T3D", 11}, {"XY", 9}, {"MULTILINES", 13}};

bool contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

// A word as "%s" reads it: white space skipped, then the run of non-white.
bool scanWord(std::string_view& s, std::string& word) {
    size_t i = 0;
    while (i < s.size() && isWhite(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !isWhite(s[i])) ++i;
    if (i == start) return false;
    word.assign(s.substr(start, i - start));
    s.remove_prefix(i);
    return true;
}

bool scanPatternInt(std::string_view s, std::string_view pat, int32_t& v) {
    return matchLiteral(s, pat) && scanInt(s, v);
}

void setListEntry(TableHeader* h, bool units, int index, const std::string& value) {
    char**& list = units ? h->units : h->tokens;
    std::free(list[index]);
    list[index] = copyCString(value, "ReadTableHeader");
}

// Grows a header list to n entries (new entries null).
void growList(char**& list, int32_t& count, int n) {
    if (n <= count) return;
    char** p = static_cast<char**>(std::realloc(list, sizeof(char*) * static_cast<size_t>(n)));
    if (!p) MemoryError("ReadTableHeader");
    for (int i = count; i < n; ++i) p[i] = nullptr;
    list = p;
    count = n;
}

// A unit line ("# table_unit = V", "# axis2_unit = degC") or a token line.
// Returns 0 when the header must fail.
int headerKeyLine(TableHeader* h, std::string_view line, bool units) {
    if (!h->dimDefined) {
        zelfprintf(stderr, units ? "\nTrying to extract unit data with undefined table format.\n"
                                 : "\nTrying to extract token data with undefined table format.\n");
        return 0;
    }
    const bool xy = h->format == TABLE_FORMAT_XY;
    const int d = TableFormatToDim_(&h->format);
    char**& list = units ? h->units : h->tokens;
    int32_t& count = units ? h->nUnits : h->nTokens;
    if (!xy && !list) growList(list, count, units ? d + 2 : d + 1);

    std::string_view s = line;
    std::string key, value;
    if (!matchLiteral(s, "#") || !scanWord(s, key) || !matchLiteral(s, " = ") || !scanWord(s, value))
        return 1;  // not both words: ignored
    int32_t n = 0;
    if (units && key == "table_unit") {
        if (!xy) setListEntry(h, true, 0, value);
        return 1;
    }
    std::string_view k = key;
    if (!matchLiteral(k, "axis") || !scanInt(k, n) || !k.starts_with(units ? "_unit" : "_token")) return 1;
    if (xy) {
        if (n < 1 || n > kMaxXYColumnKey) return 1;
        growList(list, count, n);
        setListEntry(h, units, n - 1, value);
        return 1;
    }
    // The list was sized by the format in force at its first line; a later
    // format line may allow more axes, so it grows to the entry it sets.
    if (units) {
        if (n > d) {
            zelfprintf(stderr, "\nTrying to set axis %d unit on table having only %d axes.\n", n, d);
            return 0;
        }
        if (n < 0) return 1;
        growList(list, count, n + 1);
        setListEntry(h, true, n, value);
    } else {
        if (n > d + 1) {
            zelfprintf(stderr, "\nTrying to set axis %d token on table having only %d axes.\n", n, d);
            return 0;
        }
        if (n < 1) return 1;
        growList(list, count, n);
        setListEntry(h, false, n - 1, value);
    }
    return 1;
}

// A header line as far as the header needs it: its first characters, and
// which of the words that make a key line the whole line contains.
struct HeaderText {
    std::string start;
    bool format = false, rows = false, columns = false, unit = false, token = false;

    void look(std::string_view s) {
        format = format || contains(s, "# Table format:") || contains(s, "#Table format:");
        rows = rows || contains(s, "rows");
        columns = columns || contains(s, "columns");
        unit = unit || contains(s, "_unit");
        token = token || contains(s, "_token");
    }
};

// Where a line end (a line feed or a CR) stands in s, or s.size().
size_t lineEndIn(std::string_view s) {
    const char* lf = static_cast<const char*>(std::memchr(s.data(), '\n', s.size()));
    const size_t upTo = lf ? static_cast<size_t>(lf - s.data()) : s.size();
    const char* cr = static_cast<const char*>(std::memchr(s.data(), '\r', upTo));
    return cr ? static_cast<size_t>(cr - s.data()) : upTo;
}

// Reads the header line at the file's position to its end, in memory bounded
// by kKeptHeaderChars whatever its length and at the speed of block reads.
// piece is scratch space.
void readHeaderLine(FILE* f, HeaderText& line, std::string& piece) {
    line = HeaderText{};
    if (readLineUpTo(f, line.start, kKeptHeaderChars) != BoundedRead::TooLong) {
        line.look(line.start);
        return;
    }
    line.look(line.start);
    // The rest, a block at a time.  A word that spans two blocks is seen
    // whole: each block is looked at after the last characters of the one
    // before.  The block in which the line ends was read past its end: the
    // file goes back to the block's start and reads it again up to the end
    // of the line.
    // The character put back after the kept start is taken first (a text
    // stream's position is told reliably only without a character put back).
    const size_t overlap = std::string_view("# Table format:").size();
    piece.resize(overlap + kKeptHeaderChars);
    std::memcpy(piece.data(), line.start.data() + line.start.size() - (overlap - 1), overlap - 1);
    piece[overlap - 1] = static_cast<char>(std::fgetc(f));
    line.look(std::string_view(piece.data(), overlap));
    for (;;) {
        fpos_t at;
        if (std::fgetpos(f, &at) != 0) break;  // cannot go back: read on a character at a time
        const size_t n = std::fread(piece.data() + overlap, 1, kKeptHeaderChars, f);
        if (n == 0) return;  // the line ends with the file
        const size_t end = lineEndIn(std::string_view(piece.data() + overlap, n));
        line.look(std::string_view(piece.data(), overlap + end));
        if (end < n) {
            if (std::fsetpos(f, &at) != 0 || std::fread(piece.data() + overlap, 1, end + 1, f) != end + 1) {
                std::fseek(f, 0, SEEK_END);  // lost its place: no further line is read
                return;
            }
            if (piece[overlap + end] == '\r') {  // CR LF is one line end
                const int c = std::fgetc(f);
                if (c != '\n' && c != EOF) std::ungetc(c, f);
            }
            return;
        }
        std::memmove(piece.data(), piece.data() + n, overlap);
    }
    std::string rest(piece, 0, overlap);
    BoundedRead got;
    do {
        got = readLineUpTo(f, piece, kKeptHeaderChars);
        rest += piece;
        line.look(rest);
        rest.erase(0, rest.size() - overlap);
    } while (got == BoundedRead::TooLong);
}

// One "#" line of the header; 0 when the header fails.
int headerLine(TableHeader* h, const HeaderText& text) {
    const std::string_view line = text.start;
    if (line.starts_with("# Table encrypted by")) return 0;  // enciphered tables are not supported
    if (text.format) {
        std::string word;
        std::string_view a = line, b = line;
        bool got = (matchLiteral(a, "# Table format: ") && scanWord(a, word)) ||
                   (matchLiteral(b, "#Table format: ") && scanWord(b, word));
        h->format = -1;
        h->dimDefined = got ? 1 : 0;
        if (got) {
            for (const WordCode& wc : kPrefixOrder)
                if (word.starts_with(wc.word)) {
                    h->format = wc.code;
                    break;
                }
        }
        return 1;
    }
    if (text.rows) {
        int32_t v;
        h->rows = scanPatternInt(line, "# ", v) ? v : -1;
        return 1;
    }
    if (text.columns) {
        int32_t v;
        h->columns = scanPatternInt(line, "# ", v) ? v : -1;
        return 1;
    }
    int32_t axis;
    const bool axisLine = scanPatternInt(line, "# axis", axis);
    if (line.starts_with("# table_unit = ") || (text.unit && axisLine)) return headerKeyLine(h, line, true);
    if (text.token && axisLine) return headerKeyLine(h, line, false);
    return 1;  // comment
}

}  // namespace

extern "C" {

TableHeader* NewTableHeader(void) {
    auto* h = static_cast<TableHeader*>(std::calloc(1, sizeof(TableHeader)));
    if (!h) {
        zelfprintf(stderr, "Memory allocation failed.\n");
        ZelExit(1);
    }
    h->format = -1;
    h->rows = -1;
    h->columns = -1;
    h->convMessage = 1;
    h->dataLine = 1;
    return h;
}

void FreeTableHeader(TableHeader* h) {
    if (!h) return;
    freeCList(h->units, h->nUnits);
    freeCList(h->tokens, h->nTokens);
    std::free(h->line);
    std::free(h);
}

int TableFormatToDim_(const int* code) {
    if (!code) return 1;
    int c = *code;
    if (c >= 0 && c <= 7) return c + 1;
    if (c == 8 || c == 9) return 2;
    if (c == 10) return 0;
    if (c == 11) return 3;
    return 1;
}

int DimToTableFormat_(const int* dim) {
    if (!dim || *dim < 1 || *dim > 8) return -1;
    return *dim - 1;
}

const char* TableFormatName(int code) {
    if (code >= 0 && code <= 11) return kFormatWords[code];
    if (code == 13) return "MULTILINES";
    return "unknown";
}

int rtableStoreToCache_(const int* flag) {
    if (!flag) return 0;
    if (*flag == 0 || *flag == 1) {
        if (ZELSystem* sys = GetGlobalSystem())
            sys->tableCacheOff = 1 - *flag;
        else
            storeTablesWithoutSystem.store(*flag, std::memory_order_relaxed);
    }
    return *flag;
}

int GetStoreTablesInCache(void) {
    if (const ZELSystem* sys = GetGlobalSystem()) return sys->tableCacheOff ? 0 : 1;
    return storeTablesWithoutSystem.load(std::memory_order_relaxed);
}

FILE* CommonFopen(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    if (std::strlen(name) > static_cast<size_t>(kMaxFileName)) {
        zelfprintf(stderr, "\nFilename '%s' is too long\n(exceeds %d characters).\n", name, kMaxFileName);
        return nullptr;
    }
    std::string copy(name);
    for (char& c : copy)
        if (c == '\\') c = '/';
    bool changed = false;
    std::string resolved = resolvePath(copy, changed);
    // Files are only read here; a writing mode keeps the plain open.
    const bool reading = mode[0] == 'r' && !std::strchr(mode, '+');
    auto open = [&](const std::string& path) {
        return reading ? ZelOpenRegularFile(path.c_str(), mode) : std::fopen(path.c_str(), mode);
    };
    FILE* f = open(resolved);
    // Only a file that is not there is looked for in the working directory;
    // one that is there but was refused stays refused.
    if (!f && !changed && errno == ENOENT) {
        std::string wd = workingDirectory();
        if (!wd.empty()) f = open(wd + "/" + copy);
    }
    return f;
}

int ReadTableHeader(FILE* f, TableHeader* h) {
    if (!f || !h) return 0;
    if (std::ftell(f) == 0 && skipByteOrderMark(f) == TextStart::Utf16) {
        zelfprintf(stderr, "\nThe file is UTF-16 text; table files are read as 8-bit text (ASCII or UTF-8).\n");
        return 0;
    }
    HeaderText line;
    std::string piece;
    int32_t lines = 0;
    for (;;) {
        // Only the start of a line is looked at before it is known to be a
        // header line: the first data line is left unread for the caller.
        const long pos = std::ftell(f);
        int c;
        while ((c = std::fgetc(f)) == ' ') {}
        if (c == EOF) break;
        if (c == '\n' || c == '\r') {  // blank line
            if (c == '\r' && (c = std::fgetc(f)) != '\n' && c != EOF) std::ungetc(c, f);
            ++lines;
            continue;
        }
        if (c != '#') {
            if (pos >= 0) std::fseek(f, pos, SEEK_SET);
            break;
        }
        std::ungetc(c, f);
        readHeaderLine(f, line, piece);
        ++lines;
        if (!headerLine(h, line)) return 0;
    }
    h->dataLine = lines + 1;
    std::free(h->line);
    h->line = nullptr;
    h->lineSize = 0;
    return 1;
}

int CheckTableFormat(const char* name, int expected, int found) {
    if (found == -1 || found == expected) return 1;
    zelfprintf(stderr, "\nThe file '%s' seems to be a '%s' table whereas '%s' is expected.\n",
               name ? name : "", TableFormatName(found), TableFormatName(expected));
    return 0;
}

int ReadTableNumbers(FILE* f, double* reals, int nReals, int* ints, int nInts, const char* message) {
    if (!f || (nReals > 0 && !reals) || (nInts > 0 && !ints)) return 0;
    // Numbers are read one at a time from the stream: each is the run of
    // characters that can belong to a number, the first other one is put back.
    auto nextToken = [f](std::string& tok) {
        tok.clear();
        int c;
        while ((c = std::fgetc(f)) != EOF && isWhite(static_cast<char>(c))) {}
        while (c != EOF && !isWhite(static_cast<char>(c)) &&
               (std::strchr("0123456789+-.eEdDinfatyINFATY", c) != nullptr)) {
            tok.push_back(static_cast<char>(c));
            c = std::fgetc(f);
        }
        if (c != EOF) std::ungetc(c, f);
    };
    std::string tok;
    auto fail = [message]() {
        if (message) DisplayMessage(message);
        return 0;
    };
    for (int i = 0; i < nReals; ++i) {
        nextToken(tok);
        std::string_view s = tok;
        if (!scanReal(s, reals[i])) return fail();
    }
    for (int i = 0; i < nInts; ++i) {
        nextToken(tok);
        std::string_view s = tok;
        int32_t v;
        if (!scanInt(s, v)) return fail();
        ints[i] = v;
    }
    return 1;
}

int ConvertTableUnits(const char* fileUnit, const char* expectedUnit, double* values, int n,
                      const char* description, int message) {
    if (!fileUnit || !expectedUnit || !*fileUnit || !*expectedUnit || n == 0) return 0;
    if (n < 0) {
        zelfprintf(stderr, "\nNegative array size.\n");
        return -1;
    }
    if (!values) return -1;
    std::string u2(expectedUnit);
    bool difference = false;
    size_t cut = u2.find(" is_difference");
    if (cut != std::string::npos) {
        u2.resize(cut);
        difference = true;
    }
    if (u2 == fileUnit || u2 == "null" || std::strcmp(fileUnit, "null") == 0) return 0;
    double factor = 1.0, offset = 0.0;
    if (!GetConvFactFromU1toU2(fileUnit, u2.c_str(), &factor, &offset)) {
        if (description)
            zelfprintf(stderr, "\nUnable to convert %s values from '%s' to '%s'\n", description, fileUnit,
                       u2.c_str());
        else
            zelfprintf(stderr, "\nUnable to convert values from '%s' to '%s'\n", fileUnit, u2.c_str());
        return -1;
    }
    if (factor == 1.0 && offset == 0.0) return 0;
    for (int i = 0; i < n; ++i) values[i] = difference ? values[i] * factor : values[i] * factor + offset;
    if (message) {
        if (description)
            zelfprintf(stdout, "\nConverted %s values from '%s' to '%s'\n", description, fileUnit, u2.c_str());
        else
            zelfprintf(stdout, "\nConverted values from '%s' to '%s'\n", fileUnit, u2.c_str());
    }
    return 1;
}

int GetTableFormat(const char* name) {
    if (!name) return -2;
    int result = -2;
    if (FilePtr f{CommonFopen(name, "r")}) {
        TableHeader* h = NewTableHeader();
        if (!ReadTableHeader(f.get(), h)) {
            zelfprintf(stderr, "\nCheck header of file '%s'.\n", name);
            FreeTableHeader(h);
            return -1;
        }
        result = h->format;
        FreeTableHeader(h);
        if (result != -1) return result;
        std::rewind(f.get());
        std::string line;
        // Each look reads up to the line end or kMaxProbeLine characters; a
        // longer line is looked at again from there.
        for (int i = 0; i < 10 && readLineUpTo(f.get(), line, kMaxProbeLine) != BoundedRead::End; ++i)
            if (contains(line, "Type of RSM:")) return TABLE_FORMAT_RSM;
    }
    if (rtablemd_exist(name)) result = TABLE_FORMAT_T1D;
    else if (rtablem3d_exist(name)) result = TABLE_FORMAT_T3D;
    else if (rtable0d_exist(name)) result = TABLE_FORMAT_0D;
    else if (rtablexy_exist(name)) result = TABLE_FORMAT_XY;
    else {
        int d = 0;
        if (rtablend_exist(name, &d)) result = DimToTableFormat_(&d);
    }
    if (result == -2) zelfprintf(stderr, "\nImpossible to open file '%s'.\n", name);
    return result;
}

int zel_get_table_tokens(const char* name, char*** tokens, int* n) {
    if (tokens) *tokens = nullptr;
    if (n) *n = 0;
    if (!name || !tokens || !n) return 0;
    if (zel_get_table_tokens_from_memory(name, tokens, n, 2)) return 1;
    if (FILE* f = CommonFopen(name, "r")) {
        TableHeader* h = NewTableHeader();
        int ok = ReadTableHeader(f, h);
        std::fclose(f);
        if (!ok) {
            zelfprintf(stderr, "\nCheck header of file '%s'.\n", name);
            FreeTableHeader(h);
            return 0;
        }
        *n = h->nTokens;
        *tokens = h->tokens;  // handed over to the caller
        h->tokens = nullptr;
        h->nTokens = 0;
        FreeTableHeader(h);
        return 1;
    }
    if (zel_get_table_tokens_from_memory(name, tokens, n, 1)) return 1;
    zelfprintf(stderr, "\nImpossible to open file '%s'.\n", name);
    return 0;
}

}  // extern "C"

#include "tables/table_readers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/messages.h"
#include "tables/table_format.h"
#include "tables/table_store.h"
#include "runtime/table_text.h"

using namespace zeltab;

namespace {

constexpr int64_t kMaxPoints = 2147483647;

struct HeaderGuard {
    TableHeader* h = NewTableHeader();
    ~HeaderGuard() { FreeTableHeader(h); }
};

void freeAll(std::initializer_list<void*> ps) {
    for (void* p : ps) std::free(p);
}

const char* headerUnit(const TableHeader* h, int k) {
    return (h->units && k >= 0 && k < h->nUnits) ? h->units[k] : nullptr;
}

// Converts n values from header unit hk to expected unit ek; false when the
// conversion fails.  Nothing is done without expected units or header units.
bool convert(const TableHeader* h, const char* const* expected, int hk, int ek, double* v, int64_t n,
             const char* description) {
    if (!expected || !h->units || n <= 0) return true;
    return ConvertTableUnits(headerUnit(h, hk), expected[ek], v, static_cast<int>(n), description,
                             h->convMessage) != -1;
}

// The header's unit list padded (or cut) to k entries for the store; empty
// when the header has none.
std::vector<const char*> unitsFor(const TableHeader* h, int k) {
    std::vector<const char*> u;
    if (!h->units || k <= 0) return u;
    u.resize(static_cast<size_t>(k), nullptr);
    for (int i = 0; i < k && i < h->nUnits; ++i) u[static_cast<size_t>(i)] = h->units[i];
    return u;
}
const char* const* listOrNone(const std::vector<const char*>& v) { return v.empty() ? nullptr : v.data(); }

void attachTokens(const char* name, const TableHeader* h) {
    if (h->tokens && h->nTokens > 0) rtable_add_tokens2(name, h->format, h->tokens, h->nTokens, 2);
}

template <class T>
T* toMalloc(const std::vector<T>& v, bool& ok) {
    T* p = static_cast<T*>(std::malloc(sizeof(T) * (v.empty() ? 1 : v.size())));
    if (!p) {
        ok = false;
        return nullptr;
    }
    if (!v.empty()) std::memcpy(p, v.data(), sizeof(T) * v.size());
    return p;
}

void memoryFailure(const char* name) { zelfprintf(stderr, "Memory allocation failed when reading '%s'.\n", name); }
void cannotOpen(const char* name) { zelfprintf(stderr, "\nImpossible to open file '%s'.\n", name); }
void checkHeader(const char* name) { zelfprintf(stderr, "\nCheck header of file '%s'.\n", name); }
void machineLimit(const char* name) {
    zelfprintf(stderr, "The total number of points (more than %d) in '%s' will reach machine limits.\n",
               static_cast<int>(kMaxPoints), name);
}

// Opens the file and reads its header.  Returns the open file (with its size
// when it was opened in *size), or nullptr with headerFailed set when the
// file opened but its header is bad.
FILE* openWithHeader(const char* name, TableHeader* h, bool& headerFailed, long long* size = nullptr) {
    headerFailed = false;
    FILE* f = CommonFopen(name, "r");
    if (!f) return nullptr;
    if (size) *size = fileSize(f);
    if (!ReadTableHeader(f, h)) {
        checkHeader(name);
        std::fclose(f);
        headerFailed = true;
        return nullptr;
    }
    return f;
}

// The data section of an open table file, after its header: false after a
// message when it cannot be read to its end (a read error, or a file cut
// short while it was read).
bool readData(FILE* f, const char* name, long long sizeAtOpen, std::string& data) {
    try {
        if (readRestChecked(f, data, sizeAtOpen)) return true;
    } catch (const std::bad_alloc&) {
        memoryFailure(name);
        return false;
    }
    zelfprintf(stderr, "\nFile '%s' could not be read to its end.\n", name);
    return false;
}

// The lines of a data section (line ends removed: a line feed, CR LF or a
// lone CR).
std::vector<std::string_view> splitLines(std::string_view s) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i < s.size();) {
        if (const size_t e = lineEndLength(s, i)) {
            out.push_back(s.substr(start, i - start));
            i += e;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < s.size()) out.push_back(s.substr(start));
    return out;
}

// The numbers of a data section, one white-space separated token at a time.
// A token is a number only when it reads whole: "1,5", "2.0x" or a number
// with a NUL byte glued to it is not read as the number it begins with.
// A "#" starts a comment wherever it stands: the comment runs to the end of
// its line and is one token of its own ("3#note" is the number 3, then a
// comment).  A number glued to "#" and one of the words older Windows
// runtimes print for an infinity or a NaN ("1.#INF", "-1.#IND", "1.#QNAN",
// "1.#INF00", also after signs or a point alone: "-#INF"), and "1." glued to
// "#" and a capital (the same words as that runtime cuts them to a width:
// "1.#INF00e+000", "1.#IO", "-1.#J") are one token, a damaged number, and
// not 1 and a comment.
struct DataText {
    std::string_view all;
    size_t pos = 0;

    static bool lineEnd(char c) { return c == '\n' || c == '\r'; }
    // The length of "#INF", "#IND", "#QNAN" or "#SNAN" (in any case, with
    // trailing digits) at position i, when it ends a token there; 0 otherwise.
    static size_t windowsSpecial(std::string_view all, size_t i) {
        if (i >= all.size() || all[i] != '#') return 0;
        for (const char* w : {"inf", "ind", "qnan", "snan"}) {
            const size_t n = std::strlen(w);
            size_t j = i + 1, k = 0;
            while (k < n && j < all.size() && (all[j] | 0x20) == w[k]) ++j, ++k;
            if (k < n) continue;
            while (j < all.size() && all[j] >= '0' && all[j] <= '9') ++j;
            if (j == all.size() || isWhite(all[j])) return j - i;
        }
        return 0;
    }
    // The token at or after position i: [start, end); start == end at the end.
    static std::pair<size_t, size_t> token(std::string_view all, size_t i) {
        while (i < all.size() && isWhite(all[i])) ++i;
        size_t e = i;
        if (e < all.size() && all[e] == '#') {
            while (e < all.size() && !lineEnd(all[e])) ++e;
            return {i, e};
        }
        while (e < all.size() && !isWhite(all[e]) && all[e] != '#') ++e;
        const std::string_view tok = all.substr(i, e - i);
        if (windowsOne(tok) && e + 1 < all.size() && all[e] == '#' && all[e + 1] >= 'A' && all[e + 1] <= 'Z') {
            while (e < all.size() && !isWhite(all[e])) ++e;
        } else if (e > i && numberLike(tok)) {
            e += windowsSpecial(all, e);
        }
        return {i, e};
    }
    // "1." with its signs: the Windows runtime writes an infinity or a NaN as
    // "1." and "#" followed by capitals, cut and rounded to the width asked
    // for ("1.#INF00e+000", "-1.#IND", "1.#QO", "1.#J").
    static bool windowsOne(std::string_view tok) {
        while (!tok.empty() && (tok[0] == '+' || tok[0] == '-')) tok.remove_prefix(1);
        return tok == "1.";
    }
    static bool comment(std::string_view all, size_t b) { return b < all.size() && all[b] == '#'; }
    // The length of the signs (also the typographic minus, U+2212, as pasted
    // from documents) and at most one point that begin a token.
    static size_t signsAndPoint(std::string_view tok) {
        size_t i = 0;
        for (;;) {
            if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) {
                ++i;
            } else if (tok.substr(i, 3) == "\xE2\x88\x92") {
                i += 3;
            } else {
                break;
            }
        }
        if (i < tok.size() && tok[i] == '.') ++i;
        return i;
    }
    // A token of signs and at most one point alone: "-", "--", ".", "-----".
    static bool signsAlone(std::string_view tok) { return !tok.empty() && signsAndPoint(tok) == tok.size(); }
    // Whether a token begins as a number is written: signs, at most one
    // point, then a digit ("--2", "-.5x"), or signs and a point alone.  A
    // sign before a word ("-x", "->") does not.
    static bool numberLike(std::string_view tok) {
        const size_t i = signsAndPoint(tok);
        return i == tok.size() ? i > 0 : (tok[i] >= '0' && tok[i] <= '9');
    }
    // "nan" with a payload in parentheses, as the C library reads a NaN:
    // "NaN(123)", "-nan(0x1)".
    static bool nanWithPayload(std::string_view tok) {
        if (!tok.empty() && (tok[0] == '+' || tok[0] == '-')) tok.remove_prefix(1);
        if (tok.size() < 5 || (tok[0] | 0x20) != 'n' || (tok[1] | 0x20) != 'a' || (tok[2] | 0x20) != 'n' ||
            tok[3] != '(' || tok.back() != ')')
            return false;
        for (char c : tok.substr(4, tok.size() - 5))
            if (!((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_')) return false;
        return true;
    }
    // A "#" inside a token (not a comment) is a Windows spelling glued to
    // its number, or to the signs or point left of it ("-#INF").
    static bool windowsGlued(std::string_view tok) {
        return !tok.empty() && tok[0] != '#' && tok.find('#') != std::string_view::npos;
    }
    // 1 when the token reads whole as a finite number (into v); -1 when it
    // is a number that cannot be taken: one that reads whole but is not
    // finite (a number beyond the range of a double such as 1e400, or the
    // words "inf", "nan", "Infinity" and their signed forms, a NaN with a
    // payload), or a token that begins as a number is written but does not
    // read whole ("1,5", "2e", "--2", "1.#INF", signs alone); 0 otherwise (a
    // word, also one such as "info", or a comment).  Where text may stand,
    // signs alone are judged with their line by TokenKinds.
    static int classify(std::string_view tok, double& v) {
        std::string_view rest = tok;
        if (scanReal(rest, v) && rest.empty()) return std::isfinite(v) ? 1 : -1;
        return numberLike(tok) || nanWithPayload(tok) || windowsGlued(tok) ? -1 : 0;
    }
    // A number written whole, whether it can be taken or not: it reads
    // whole ("5", "inf", "1e400"), or is a NaN with a payload or a Windows
    // spelling; not one that only begins as a number is written ("1,5",
    // "2024-05-17").
    static bool complete(std::string_view tok) {
        double v;
        std::string_view rest = tok;
        if (scanReal(rest, v) && rest.empty()) return true;
        return nanWithPayload(tok) || windowsGlued(tok);
    }
    bool number(double& v) {
        const auto [b, e] = token(all, pos);
        if (b == e || classify(all.substr(b, e - b), v) != 1) return false;
        pos = e;
        return true;
    }
    // The data line (from 0) of the next token when it is a damaged number,
    // -1 otherwise (a whole number, a word, a comment, the end).  Counted
    // data holds no text: signs alone there are damaged.
    int64_t damagedAhead() const {
        const auto [b, e] = token(all, pos);
        double v;
        if (b == e || classify(all.substr(b, e - b), v) != -1) return -1;
        return countLineEnds(all.substr(0, b));
    }
};

// Tokens judged with the line they stand on.  Signs alone ("-", "--", ".",
// "-----", "−") are text on a line that holds a word or no number at all: a
// rule of dashes, a bullet, a "--" remark, "-" for a dimensionless unit.  On
// a line of numbers they are a number whose digits were split off or lost
// ("- 14", ". 14", "3 4 -"): damaged.  What a line holds is found once per
// line.
class TokenKinds {
public:
    explicit TokenKinds(std::string_view all) : all_(all) {}
    // DataText::classify of the token [b, e), with signs alone judged.
    int operator()(size_t b, size_t e, double& v) {
        const std::string_view tok = all_.substr(b, e - b);
        const int kind = DataText::classify(tok, v);
        if (kind != -1 || !DataText::signsAlone(tok)) return kind;
        look(b);
        return word_ || !number_ ? 0 : -1;
    }
    // Whether the line of position b holds a word (signs alone and comments
    // are none).
    bool lineHoldsWord(size_t b) {
        look(b);
        return word_;
    }

private:
    void look(size_t b) {
        if (b >= start_ && b < end_) return;
        start_ = end_ = b;
        while (start_ > 0 && !DataText::lineEnd(all_[start_ - 1])) --start_;
        while (end_ < all_.size() && !DataText::lineEnd(all_[end_])) ++end_;
        word_ = number_ = false;
        const std::string_view line = all_.substr(start_, end_ - start_);
        for (size_t i = 0; !word_;) {
            const auto [tb, te] = DataText::token(line, i);
            if (tb == te || DataText::comment(line, tb)) break;
            i = te;
            const std::string_view tok = line.substr(tb, te - tb);
            double v;
            if (DataText::classify(tok, v) == 0) word_ = true;
            else if (!DataText::signsAlone(tok)) number_ = true;
        }
    }
    std::string_view all_;
    size_t start_ = 1, end_ = 0;  // the line last looked at: none yet
    bool word_ = false, number_ = false;
};

// The number of cells of a line that are each a lone mark for a missing
// value ("-", "+", "."), 0 when the line holds anything else or nothing (a
// rule "-----", a bullet "- note").  Comments are not cells.
size_t loneMarks(std::string_view line) {
    size_t n = 0;
    for (size_t i = 0;;) {
        const auto [b, e] = DataText::token(line, i);
        if (b == e || DataText::comment(line, b)) return n;
        i = e;
        if (e - b != 1 || (line[b] != '-' && line[b] != '+' && line[b] != '.')) return 0;
        ++n;
    }
}

// Whether a line can be a row of units: each token is a word, signs alone
// ("-" for a dimensionless column) or a unit per something that begins with
// a number ("1/h", "1/K"); not a number, whole or damaged ("1,5", "1e", "1/2").
bool unitsOnly(std::string_view line) {
    for (size_t i = 0;;) {
        const auto [b, e] = DataText::token(line, i);
        if (b == e || DataText::comment(line, b)) return true;
        i = e;
        std::string_view tok = line.substr(b, e - b);
        double v;
        if (DataText::classify(tok, v) == 0 || DataText::signsAlone(tok)) continue;
        if (!scanReal(tok, v) || tok.size() < 2 || tok[0] != '/' || (tok[1] >= '0' && tok[1] <= '9')) return false;
    }
}

// The cells of a line of columns, split at the cell separators the caller
// named (their offsets in the line in at, blanked already).  Comments are no
// cells, and empty cells at the end of the line are not counted.  Of a row,
// only the count and the empty cells are looked at.
struct Cells {
    size_t count = 0;
    // The first cell that is a number alone, a lone mark, and anything else
    // (a word, more than one token).
    size_t firstNumber = SIZE_MAX, firstMark = SIZE_MAX, firstOther = SIZE_MAX;
    bool emptyBeforeValue = false;  // an empty cell between two separators, a value after it
    bool marks = true;              // every cell a lone mark for a missing value
};
// What one cell holds: its tokens; whether its last token is a number
// (whole or damaged; signs alone are none) or a lone mark; whether any token
// is a number or signs alone.
struct CellText {
    size_t tokens = 0;
    bool number = false, value = false, mark = false;
};
CellText cellText(std::string_view cell) {
    CellText t;
    for (size_t i = 0;;) {
        const auto [b, e] = DataText::token(cell, i);
        if (b == e) return t;
        i = e;
        ++t.tokens;
        const std::string_view tok = cell.substr(b, e - b);
        t.mark = loneMarks(tok) == 1;
        double v;
        const int kind = DataText::classify(tok, v);
        t.value = t.value || kind != 0;
        t.number = kind != 0 && !DataText::signsAlone(tok);
    }
}
Cells cellsOf(std::string_view line, const std::vector<size_t>& at, bool row) {
    for (size_t i = 0;;) {
        const auto [b, e] = DataText::token(line, i);
        if (b == e) break;
        if (DataText::comment(line, b)) {
            line = line.substr(0, b);
            break;
        }
        i = e;
    }
    Cells c;
    bool emptySeen = false;
    for (size_t k = 0, from = 0;; ++k) {
        const bool last = k >= at.size() || at[k] >= line.size();
        const size_t to = last ? line.size() : at[k];
        const std::string_view cell = line.substr(from, to - from);
        if (std::all_of(cell.begin(), cell.end(), isWhite)) {
            emptySeen = emptySeen || (k > 0 && !last);
            c.marks = c.marks && last;
        } else {
            c.count = k + 1;
            if (!row || emptySeen) {  // a row's cells are read as its values
                const CellText t = cellText(cell);
                c.marks = c.marks && t.tokens == 1 && t.mark;
                c.emptyBeforeValue = c.emptyBeforeValue || (emptySeen && t.value);
                size_t& first = t.tokens == 1 && t.number ? c.firstNumber : t.tokens == 1 && t.mark ? c.firstMark : c.firstOther;
                first = std::min(first, k);
            }
        }
        if (last) return c;
        from = to + 1;
    }
}

// The data of a table of pairs or curves stopped at position from, at a pair
// or head that cannot be read.  That end holds when nothing but text and
// comments follows (a trailer).  A row cut short (the rest begins with a
// number, whole or damaged) or pairs of numbers after the unreadable text are
// data that would be lost (numbers inside a comment are not data): the line
// (in the file) at which the reading failed is returned, 0 for a trailer.
int64_t damagedDataLine(std::string_view all, size_t from, int32_t firstLine) {
    TokenKinds kinds(all);
    size_t bad = std::string_view::npos, last = std::string_view::npos;
    bool damaged = false, previousWhole = false, first = true;
    for (size_t i = from;;) {
        const auto [b, e] = DataText::token(all, i);
        if (b == e) break;
        i = e;
        if (DataText::comment(all, b)) {
            if (bad == std::string_view::npos) bad = b;
            continue;
        }
        double v;
        const int kind = kinds(b, e, v);
        if (first && kind != 0) damaged = true;
        if (kind != 1 && bad == std::string_view::npos) bad = b;
        if (kind == 1 && previousWhole) damaged = true;
        if (damaged && bad != std::string_view::npos) break;
        previousWhole = kind == 1;
        first = false;
        last = b;
    }
    if (!damaged) return 0;
    const size_t at = bad != std::string_view::npos ? bad : last;
    return firstLine + countLineEnds(all.substr(0, at));
}

// What follows a gridded table's counted data, from position from: the line
// (in the file) of the first numbers left over, 0 when nothing but text and
// comments follows.  Numbers left over mean the counts do not match the data.
// On the line of the last value, a number right after it (whole or damaged),
// or two whole numbers in a row, are left over.  A later line is left over
// when it holds numbers alone: complete numbers and signs split from them
// ("5 6", "- 14").  Any other line is text: one that holds a word, or a
// number of its own that is not a complete one ("2024-05-17", "1.2.3",
// "12:30", "1/2", "5%").
int64_t leftoverNumberLine(std::string_view all, size_t from, int32_t firstLine) {
    TokenKinds kinds(all);
    size_t lineEnd = from;
    while (lineEnd < all.size() && !DataText::lineEnd(all[lineEnd])) ++lineEnd;
    const std::string_view rest = all.substr(0, lineEnd);
    bool first = true;
    bool previousWhole = false;
    for (size_t i = from;;) {
        const auto [b, e] = DataText::token(rest, i);
        if (b == e || DataText::comment(rest, b)) break;
        i = e;
        double v;
        const int kind = kinds(b, e, v);
        if ((kind != 0 && (first || !kinds.lineHoldsWord(b))) || (kind == 1 && previousWhole))
            return firstLine + countLineEnds(all.substr(0, b));
        previousWhole = kind == 1;
        first = false;
    }
    for (size_t start = lineEnd; start < all.size();) {
        start += lineEndLength(all, start);
        size_t end = start;
        while (end < all.size() && !DataText::lineEnd(all[end])) ++end;
        const std::string_view line = all.substr(start, end - start);
        bool number = false, other = false;
        for (size_t i = 0; !other;) {
            const auto [b, e] = DataText::token(line, i);
            if (b == e || DataText::comment(line, b)) break;
            i = e;
            const std::string_view tok = line.substr(b, e - b);
            if (DataText::complete(tok)) number = true;
            else if (!DataText::signsAlone(tok)) other = true;
        }
        if (number && !other) return firstLine + countLineEnds(all.substr(0, start));
        start = end;
    }
    return 0;
}

void damagedLine(const char* name, int64_t line) {
    zelfprintf(stderr, "\nLine %lld of file '%s' cannot be read as data.\n", static_cast<long long>(line), name);
}

// A count written as a number and truncated to an integer (NaN gives 0).
int64_t truncatedCount(double v) {
    if (!(v == v)) return 0;
    // Counts beyond the 32-bit range stay beyond it, for the machine-limit check.
    if (v >= 4e18) return INT64_C(4000000000000000000);
    if (v <= -4e18) return -INT64_C(4000000000000000000);
    return static_cast<int64_t>(v);
}

}  // namespace

extern "C" {

int rtable1du_(const char* name, int* n, double** x, double** y, const char* const* units) {
    if (n) *n = -1;
    if (x) *x = nullptr;
    if (y) *y = nullptr;
    if (!name || !n || !x || !y) return 0;
    HeaderGuard hg;
    TableHeader* h = hg.h;
    int cnt = -1;
    double* xs = nullptr;
    double* ys = nullptr;
    auto fail = [&]() {
        freeAll({xs, ys});
        *n = -1;
        *x = *y = nullptr;
        return 0;
    };
    if (table1dFromMemory(name, &cnt, &xs, &ys, h, 2, false) < 0) {
        bool badHeader;
        long long size = -1;
        FilePtr fg(openWithHeader(name, h, badHeader, &size));
        if (badHeader) return fail();
        if (!fg.get()) {
            if (rtable1d_from_memory(name, &cnt, &xs, &ys, h, 1) < 0) {
                cannotOpen(name);
                return fail();
            }
        } else {
            if (!CheckTableFormat(name, TABLE_FORMAT_1D, h->format)) return fail();
            if (h->columns > 0 && h->columns != 2) {
                zelfprintf(stderr, "\nFile '%s' contains more than 2 columns.\n", name);
                return fail();
            }
            std::string data;
            if (!readData(fg.get(), name, size, data)) return fail();
            fg.reset();
            if (data.empty()) {
                zelfprintf(stderr, "\nFile '%s' is empty?\n", name);
                return fail();
            }
            std::vector<double> vx, vy;
            try {
                vx.reserve(4);
                vy.reserve(4);
                DataText d{data};
                double a, b;
                size_t from = 0;
                for (;;) {
                    from = d.pos;
                    if (!d.number(a) || !d.number(b)) break;
                    if (static_cast<int64_t>(vx.size()) == kMaxPoints) {
                        machineLimit(name);
                        return fail();
                    }
                    vx.push_back(a);
                    vy.push_back(b);
                }
                if (const int64_t line = damagedDataLine(data, from, h->dataLine)) {
                    damagedLine(name, line);
                    return fail();
                }
            } catch (const std::bad_alloc&) {
                memoryFailure(name);
                return fail();
            }
            if (vx.empty()) {
                zelfprintf(stderr, "\nFile '%s' has no data.\n", name);
                return fail();
            }
            bool ok = true;
            xs = toMalloc(vx, ok);
            ys = toMalloc(vy, ok);
            if (!ok) {
                memoryFailure(name);
                return fail();
            }
            cnt = static_cast<int>(vx.size());
            zelfprintf(stdout, "\nNumber of x-y pairs read from file %s : %d\n\n", name, cnt);
            if (GetStoreTablesInCache() == 1) {
                auto u = unitsFor(h, 2);
                rtable1d_add2(name, cnt, xs, ys, listOrNone(u), 2);
                attachTokens(name, h);
            }
        }
    }
    if (!convert(h, units, 1, 1, xs, cnt, "axis") || !convert(h, units, 0, 0, ys, cnt, "table")) return fail();
    *n = cnt;
    *x = xs;
    *y = ys;
    return 0;
}

int rtable1d_(const char* name, int* n, double** x, double** y) { return rtable1du_(name, n, x, y, nullptr); }

int rtablend_(const char* name, int* d, int** points, double** axes, double** values,
              const char* const* units) {
    if (points) *points = nullptr;
    if (axes) *axes = nullptr;
    if (values) *values = nullptr;
    if (!name || !d || !points || !axes || !values) return 0;
    HeaderGuard hg;
    TableHeader* h = hg.h;
    int* pts = nullptr;
    double* ax = nullptr;
    double* vals = nullptr;
    auto fail = [&]() {
        freeAll({pts, ax, vals});
        *points = nullptr;
        *axes = *values = nullptr;
        return 0;
    };
    int dim = *d;
    // A name kept with another dimension is read from its file, quietly.
    int64_t total = ndTableFromMemory(name, &dim, &pts, &ax, &vals, h, 2, false);
    if (total < 0) {  // a failed look-up leaves dim as it was
        bool badHeader;
        long long size = -1;
        FilePtr fg(openWithHeader(name, h, badHeader, &size));
        if (badHeader) return fail();
        if (!fg.get()) {
            total = rtablend_from_memory(name, &dim, &pts, &ax, &vals, h, 1);
            if (total < 0) {
                cannotOpen(name);
                return fail();
            }
        } else {
            const bool known = h->format >= 0;
            int fdim = TableFormatToDim_(&h->format);
            // A family of curves, columns, a list or text is not a grid.
            if (known && (h->format > TABLE_FORMAT_8D)) {
                int want = dim > 0 ? dim : fdim;
                CheckTableFormat(name, DimToTableFormat_(&want), h->format);
                return fail();
            }
            if (dim <= 0) {
                if (!known) {
                    zelfprintf(stderr, "\nUnable to detect the dimension of the table in file '%s'.\n", name);
                    return fail();
                }
                dim = fdim;
            } else if (known && fdim != dim) {
                zelfprintf(stderr, "\nTable dimension does not correspond to input value (%d and %d).\n", fdim,
                           dim);
                return fail();
            }
            if (dim > 8) {
                zelfprintf(stderr, "\nTable dimension does not correspond to input value (%d and %d).\n", 8, dim);
                return fail();
            }
            if (dim == 0) {
                zelfprintf(stderr, "\nUnable to detect the dimension of the table in file '%s'.\n", name);
                return fail();
            }
            if (dim == 1) {
                fg.reset();
                int n1 = -1;
                rtable1du_(name, &n1, &ax, &vals, units);
                if (!ax) return fail();
                pts = static_cast<int*>(std::malloc(sizeof(int)));
                if (!pts) {
                    memoryFailure(name);
                    return fail();
                }
                pts[0] = n1;
                *d = 1;
                *points = pts;
                *axes = ax;
                *values = vals;
                return 1;
            }
            std::string data;
            if (!readData(fg.get(), name, size, data)) return fail();
            fg.reset();
            // Counts, axis values and table values are whole tokens: a
            // token that reads only in part ("4.5.3", "4,5", "2-3", a
            // count "2.0") would change a value, or split into two and
            // move every later value one place; it refuses the file.
            DataText t{data};
            auto damagedToken = [&](size_t b) {
                damagedLine(name, h->dataLine + countLineEnds(std::string_view(data).substr(0, b)));
                return fail();
            };
            std::vector<int32_t> counts(static_cast<size_t>(dim));
            for (int k = 0; k < dim; ++k) {
                const auto [b, e] = DataText::token(data, t.pos);
                std::string_view tok = std::string_view(data).substr(b, e - b);
                if (b == e || DataText::comment(data, b) || !scanInt(tok, counts[static_cast<size_t>(k)])) {
                    zelfprintf(stderr, "\nCannot read file '%s'.\n", name);
                    return fail();
                }
                if (!tok.empty()) return damagedToken(b);
                t.pos = e;
            }
            int64_t product = 1, sum = 0;
            for (int k = 0; k < dim; ++k) {
                int64_t c = counts[static_cast<size_t>(k)];
                if (c <= 0) {
                    zelfprintf(stderr, "\nThe number of points for axis %d is negative.\n", k + 1);
                    return fail();
                }
                if (k >= 1 && product > kMaxPoints / c) {
                    machineLimit(name);
                    return fail();
                }
                product *= c;
                sum += c;
            }
            std::vector<double> va, vv;
            try {
                // Reads n values into out: 1, 0 when a token is not a
                // number (or the data end), -1 at a token that reads only in
                // part (its start in *at).
                auto readValues = [&](std::vector<double>& out, int64_t n, size_t& at) {
                    while (static_cast<int64_t>(out.size()) < n) {
                        const auto [b, e] = DataText::token(data, t.pos);
                        double v;
                        const int kind = b == e ? 0 : DataText::classify(std::string_view(data).substr(b, e - b), v);
                        if (kind != 1) {
                            at = b;
                            return kind;
                        }
                        out.push_back(v);
                        t.pos = e;
                    }
                    return 1;
                };
                size_t at = 0;
                int got = readValues(va, sum, at);
                if (got < 0) return damagedToken(at);
                if (got == 0) {
                    zelfprintf(stderr, "\nCannot read x values from file '%s'.\n", name);
                    return fail();
                }
                got = readValues(vv, product, at);
                if (got < 0) return damagedToken(at);
                if (got == 0) {
                    zelfprintf(stderr, "\nCannot read u values from file '%s'.\n", name);
                    return fail();
                }
                // Numbers after the counted data: the counts are wrong.
                if (const int64_t line = leftoverNumberLine(data, t.pos, h->dataLine)) {
                    zelfprintf(stderr, "\nLine %lld of file '%s' holds numbers after the counted data.\n",
                               static_cast<long long>(line), name);
                    return fail();
                }
            } catch (const std::bad_alloc&) {
                memoryFailure(name);
                return fail();
            }
            bool ok = true;
            pts = toMalloc(counts, ok);
            ax = toMalloc(va, ok);
            vals = toMalloc(vv, ok);
            if (!ok) {
                memoryFailure(name);
                return fail();
            }
            total = product;
            zelfprintf(stdout, "\nNumber of points read from file %s : ", name);
            for (int k = 0; k < dim - 1; ++k) zelfprintf(stdout, "%d x ", pts[k]);
            zelfprintf(stdout, "%d\n", pts[dim - 1]);
            if (GetStoreTablesInCache() == 1) {
                auto u = unitsFor(h, dim + 1);
                rtablend_add2(name, dim, pts, ax, vals, listOrNone(u), 2);
                attachTokens(name, h);
            }
        }
    }
    // Units of the axes, then of the table values.
    int64_t offset = 0;
    char desc[32];
    for (int k = 1; k <= dim; ++k) {
        std::snprintf(desc, sizeof desc, "axis %d", k);
        if (!convert(h, units, k, k, ax + offset, pts[k - 1], desc)) return fail();
        offset += pts[k - 1];
    }
    if (!convert(h, units, 0, 0, vals, total, "table")) return fail();
    *d = dim;
    *points = pts;
    *axes = ax;
    *values = vals;
    return 1;
}

int rtable2du_(const char* name, int* nx, int* ny, double** x, double** y, double** values,
               const char* const* units) {
    if (nx) *nx = -1;
    if (ny) *ny = -1;
    if (x) *x = nullptr;
    if (y) *y = nullptr;
    if (values) *values = nullptr;
    if (!name || !nx || !ny || !x || !y || !values) return -1;
    int d = 2;
    int* pts = nullptr;
    double* ax = nullptr;
    double* vals = nullptr;
    if (!rtablend_(name, &d, &pts, &ax, &vals, units)) return -1;
    double* ys = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(pts[1])));
    if (!ys) MemoryError("rtable2du");
    std::memcpy(ys, ax + pts[0], sizeof(double) * static_cast<size_t>(pts[1]));
    *nx = pts[0];
    *ny = pts[1];
    *x = ax;
    *y = ys;
    *values = vals;
    std::free(pts);
    return 0;
}

int rtable2d_(const char* name, int* nx, int* ny, double** x, double** y, double** values) {
    return rtable2du_(name, nx, ny, x, y, values, nullptr);
}

int rtable3du_(const char* name, int* nx, int* ny, int* nz, double** x, double** y, double** z,
               double** values, const char* const* units) {
    for (int* c : {nx, ny, nz})
        if (c) *c = -1;
    for (double** p : {x, y, z, values})
        if (p) *p = nullptr;
    if (!name || !nx || !ny || !nz || !x || !y || !z || !values) return -1;
    int d = 3;
    int* pts = nullptr;
    double* ax = nullptr;
    double* vals = nullptr;
    if (!rtablend_(name, &d, &pts, &ax, &vals, units)) return -1;
    double* ys = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(pts[1])));
    double* zs = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(pts[2])));
    if (!ys || !zs) MemoryError("rtable3du");
    std::memcpy(ys, ax + pts[0], sizeof(double) * static_cast<size_t>(pts[1]));
    std::memcpy(zs, ax + pts[0] + pts[1], sizeof(double) * static_cast<size_t>(pts[2]));
    *nx = pts[0];
    *ny = pts[1];
    *nz = pts[2];
    *x = ax;
    *y = ys;
    *z = zs;
    *values = vals;
    std::free(pts);
    return 0;
}

int rtable3d_(const char* name, int* nx, int* ny, int* nz, double** x, double** y, double** z,
              double** values) {
    return rtable3du_(name, nx, ny, nz, x, y, z, values, nullptr);
}

int rtablemd_(const char* name, int** points, double** x, double** curveValues, double** values,
              const char* const* units) {
    for (double** p : {x, curveValues, values})
        if (p) *p = nullptr;
    if (points) *points = nullptr;
    if (!name || !points || !x || !curveValues || !values) return -1;
    HeaderGuard hg;
    TableHeader* h = hg.h;
    int* pts = nullptr;
    double *xs = nullptr, *cv = nullptr, *vals = nullptr;
    auto fail = [&]() {
        freeAll({pts, xs, cv, vals});
        *points = nullptr;
        *x = *curveValues = *values = nullptr;
        return -1;
    };
    int m = rtablemd_from_memory(name, &pts, &xs, &cv, &vals, h, 2);
    if (m < 0) {
        bool badHeader;
        long long size = -1;
        FilePtr fg(openWithHeader(name, h, badHeader, &size));
        if (badHeader) return fail();
        if (!fg.get()) {
            m = rtablemd_from_memory(name, &pts, &xs, &cv, &vals, h, 1);
            if (m < 0) {
                cannotOpen(name);
                return fail();
            }
        } else {
            if (!CheckTableFormat(name, TABLE_FORMAT_T1D, h->format)) return fail();
            std::string data;
            if (!readData(fg.get(), name, size, data)) return fail();
            fg.reset();
            if (data.empty()) {
                zelfprintf(stderr, "\nFile '%s' is empty?\n", name);
                return fail();
            }
            std::vector<int32_t> vp;
            std::vector<double> vx, vc, vv;
            try {
                vp.reserve(10);
                vc.reserve(10);
                DataText d{data};
                double yv, nv;
                int64_t so_far = 0;
                size_t from = 0;
                for (;;) {
                    from = d.pos;
                    if (!d.number(yv) || !d.number(nv)) break;
                    int64_t cnt = truncatedCount(nv);
                    int curve = static_cast<int>(vp.size()) + 1;
                    if (cnt < 1) {
                        zelfprintf(stderr, "\nThe number of points for slice %d is negative.\n", curve);
                        return fail();
                    }
                    if (kMaxPoints - cnt < so_far) {
                        machineLimit(name);
                        return fail();
                    }
                    for (int64_t i = 0; i < cnt; ++i) {
                        double a, b;
                        if (!d.number(a) || !d.number(b)) {
                            // A damaged value does not end the curve.
                            if (const int64_t at = d.damagedAhead(); at >= 0) {
                                damagedLine(name, h->dataLine + at);
                                return fail();
                            }
                            zelfprintf(stderr, "\nCurve %d of file '%s' ends before its %d points.\n", curve, name,
                                       static_cast<int>(cnt));
                            return fail();
                        }
                        vx.push_back(a);
                        vv.push_back(b);
                    }
                    so_far += cnt;
                    if (vp.size() == vp.capacity()) {
                        vp.reserve(vp.size() + 10);
                        vc.reserve(vc.size() + 10);
                    }
                    vp.push_back(static_cast<int32_t>(cnt));
                    vc.push_back(yv);
                }
                if (const int64_t line = damagedDataLine(data, from, h->dataLine)) {
                    damagedLine(name, line);
                    return fail();
                }
            } catch (const std::bad_alloc&) {
                memoryFailure(name);
                return fail();
            }
            bool ok = true;
            pts = toMalloc(vp, ok);
            xs = toMalloc(vx, ok);
            cv = toMalloc(vc, ok);
            vals = toMalloc(vv, ok);
            if (!ok) {
                memoryFailure(name);
                return fail();
            }
            m = static_cast<int>(vp.size());
            if (GetStoreTablesInCache() == 1) {
                auto u = unitsFor(h, 3);
                rtablemd_add2(name, m, pts, xs, cv, vals, listOrNone(u), 2);
                attachTokens(name, h);
            }
        }
    }
    if (m > 0) {
        int64_t total = 0;
        for (int i = 0; i < m; ++i) total += pts[i];
        if (!convert(h, units, 1, 1, xs, total, "X axis") || !convert(h, units, 2, 2, cv, m, "Y axis") ||
            !convert(h, units, 0, 0, vals, total, "table"))
            return fail();
    }
    *points = pts;
    *x = xs;
    *curveValues = cv;
    *values = vals;
    return m;
}

int rtablem3d_(const char* name, int* p, int** pointsPerSlice, int** slicesPerPart, double** x, double** y,
               double** z, double** values, const char* const* units) {
    if (p) *p = -1;
    for (int** q : {pointsPerSlice, slicesPerPart})
        if (q) *q = nullptr;
    for (double** q : {x, y, z, values})
        if (q) *q = nullptr;
    if (!name || !p || !pointsPerSlice || !slicesPerPart || !x || !y || !z || !values) return -1;
    HeaderGuard hg;
    TableHeader* h = hg.h;
    int *pps = nullptr, *spp = nullptr;
    double *xs = nullptr, *ys = nullptr, *zs = nullptr, *vals = nullptr;
    int parts = -1;
    auto fail = [&]() {
        freeAll({pps, spp, xs, ys, zs, vals});
        *p = -1;
        *pointsPerSlice = *slicesPerPart = nullptr;
        *x = *y = *z = *values = nullptr;
        return -1;
    };
    int s = rtablem3d_from_memory(name, &parts, &pps, &spp, &xs, &ys, &zs, &vals, h, 2);
    if (s < 0) {
        bool badHeader;
        long long size = -1;
        FilePtr fg(openWithHeader(name, h, badHeader, &size));
        if (badHeader) return fail();
        if (!fg.get()) {
            s = rtablem3d_from_memory(name, &parts, &pps, &spp, &xs, &ys, &zs, &vals, h, 1);
            if (s < 0) {
                cannotOpen(name);
                return fail();
            }
        } else {
            if (!CheckTableFormat(name, TABLE_FORMAT_T3D, h->format)) return fail();
            std::string data;
            if (!readData(fg.get(), name, size, data)) return fail();
            fg.reset();
            if (data.empty()) {
                zelfprintf(stderr, "\nFile '%s' is empty?\n", name);
                return fail();
            }
            std::vector<int32_t> vpps, vspp;
            std::vector<double> vx, vy, vz, vv;
            try {
                DataText t{data};
                double zv, mv;
                int64_t slicesSoFar = 0, pointsSoFar = 0;
                size_t from = 0;
                for (;;) {
                    from = t.pos;
                    if (!t.number(zv) || !t.number(mv)) break;
                    int part = static_cast<int>(vspp.size()) + 1;
                    int64_t m = truncatedCount(mv);
                    if (m < 1) {
                        zelfprintf(stderr, "\nThe number of slices for T1D part %d is negative.\n", part);
                        return fail();
                    }
                    if (kMaxPoints - m < slicesSoFar) {
                        machineLimit(name);
                        return fail();
                    }
                    for (int64_t j = 0; j < m; ++j) {
                        double yv, nv;
                        int slice = static_cast<int>(slicesSoFar + j) + 1;
                        if (!t.number(yv) || !t.number(nv)) {
                            if (const int64_t at = t.damagedAhead(); at >= 0) {
                                damagedLine(name, h->dataLine + at);
                                return fail();
                            }
                            zelfprintf(stderr, "\nT1D part %d of file '%s' ends before its %d slices.\n", part,
                                       name, static_cast<int>(m));
                            return fail();
                        }
                        int64_t n = truncatedCount(nv);
                        if (n < 1) {
                            zelfprintf(stderr,
                                       "\nThe number of points for slice %d (slice %d in T1D part %d) is "
                                       "negative.\n",
                                       slice, static_cast<int>(j) + 1, part);
                            return fail();
                        }
                        if (kMaxPoints - n < pointsSoFar) {
                            machineLimit(name);
                            return fail();
                        }
                        for (int64_t i = 0; i < n; ++i) {
                            double a, b;
                            if (!t.number(a) || !t.number(b)) {
                                if (const int64_t at = t.damagedAhead(); at >= 0) {
                                    damagedLine(name, h->dataLine + at);
                                    return fail();
                                }
                                zelfprintf(stderr, "\nCurve %d of file '%s' ends before its %d points.\n", slice,
                                           name, static_cast<int>(n));
                                return fail();
                            }
                            vx.push_back(a);
                            vv.push_back(b);
                        }
                        pointsSoFar += n;
                        vpps.push_back(static_cast<int32_t>(n));
                        vy.push_back(yv);
                    }
                    slicesSoFar += m;
                    vspp.push_back(static_cast<int32_t>(m));
                    vz.push_back(zv);
                }
                if (const int64_t line = damagedDataLine(data, from, h->dataLine)) {
                    damagedLine(name, line);
                    return fail();
                }
            } catch (const std::bad_alloc&) {
                memoryFailure(name);
                return fail();
            }
            bool ok = true;
            pps = toMalloc(vpps, ok);
            spp = toMalloc(vspp, ok);
            xs = toMalloc(vx, ok);
            ys = toMalloc(vy, ok);
            zs = toMalloc(vz, ok);
            vals = toMalloc(vv, ok);
            if (!ok) {
                memoryFailure(name);
                return fail();
            }
            parts = static_cast<int>(vspp.size());
            s = static_cast<int>(vpps.size());
            zelfprintf(stdout, "\nNumber of points read from file %s :\n", name);
            zelfprintf(stdout, "%5d x points\n%5d y points\n%5d z points\n\n", static_cast<int>(vx.size()), s,
                       parts);
            if (GetStoreTablesInCache() == 1) {
                auto u = unitsFor(h, 4);
                rtablem3d_add2(name, parts, s, pps, spp, xs, ys, zs, vals, listOrNone(u), 2);
                attachTokens(name, h);
            }
        }
    }
    if (s > 0) {
        int64_t total = 0;
        for (int i = 0; i < s; ++i) total += pps[i];
        if (!convert(h, units, 1, 1, xs, total, "X axis") || !convert(h, units, 2, 2, ys, s, "Y axis") ||
            !convert(h, units, 3, 3, zs, parts, "Z axis") || !convert(h, units, 0, 0, vals, total, "table"))
            return fail();
    }
    *p = parts;
    *pointsPerSlice = pps;
    *slicesPerPart = spp;
    *x = xs;
    *y = ys;
    *z = zs;
    *values = vals;
    return s;
}

int rtablexy_(const char* name, int* rows, int* cols, double** values, const char* separators,
              const char* const* units) {
    if (rows) *rows = -1;
    if (cols) *cols = -1;
    if (values) *values = nullptr;
    if (!name || !rows || !cols || !values) return 0;
    HeaderGuard hg;
    TableHeader* h = hg.h;
    double* vals = nullptr;
    int r = 0, c = 0;
    auto fail = [&]() {
        std::free(vals);
        *rows = *cols = -1;
        *values = nullptr;
        return 0;
    };
    if (rtablexy_from_memory(name, &r, &c, &vals, h, 2) < 0) {
        bool badHeader;
        long long size = -1;
        FilePtr fg(openWithHeader(name, h, badHeader, &size));
        if (badHeader) return fail();
        if (!fg.get()) {
            if (rtablexy_from_memory(name, &r, &c, &vals, h, 1) < 0) {
                cannotOpen(name);
                return fail();
            }
        } else {
            if (!CheckTableFormat(name, TABLE_FORMAT_XY, h->format)) return fail();
            std::string data;
            if (!readData(fg.get(), name, size, data)) return fail();
            fg.reset();
            // Tabs and the caller's separators are blanks.  The separators
            // that are not blanks (',' ';'), and a tab where the caller names
            // it, also split a line into cells.
            std::string cellSeparators;
            for (const char* q = separators; q && *q; ++q)
                if (!isWhite(*q) || *q == '\t') cellSeparators += *q;
            const bool split = !cellSeparators.empty();
            const bool tabSplits = cellSeparators.find('\t') != std::string::npos;
            for (char& ch : data)
                if ((ch == '\t' && !tabSplits) ||
                    (separators && ch != '\0' && ch != '\t' && isWhite(ch) && std::strchr(separators, ch)))
                    ch = ' ';
            // The rows one after another in one array, with the start of
            // each: a few bytes of bookkeeping per row, whatever its width.
            std::vector<double> flat;
            std::vector<uint32_t> rowStart;
            size_t width = 0, rowCells = 0;
            // Lines that are rows of missing values or rows with a missing
            // value when the table's width is known; rows with cells after
            // their values.
            struct Suspect {
                int64_t line;
                size_t rowsBefore;
                Cells cells;
                bool marks;
            };
            struct Remarked {
                size_t row;
                int64_t line;
                size_t cells;
            };
            std::vector<Suspect> suspects;
            std::vector<Remarked> remarked;
            std::vector<size_t> at;  // the cell separators of a line
            try {
                const std::string_view all = data;
                int64_t lineNo = 0;
                bool afterWords = false;  // no row yet, and the line before holds a word
                for (size_t start = 0; start < all.size(); ++lineNo) {
                    size_t end = start;
                    size_t ending = 0;
                    while (end < all.size() && (ending = lineEndLength(all, end)) == 0) ++end;
                    at.clear();
                    for (size_t i = start; split && i < end; ++i)
                        if (data[i] != '\0' && cellSeparators.find(data[i]) != std::string::npos) {
                            at.push_back(i - start);
                            data[i] = ' ';
                        }
                    DataText d{all.substr(start, end - start)};
                    start = end + ending;
                    const size_t first = flat.size();
                    double v;
                    while (d.number(v)) flat.push_back(v);
                    // The numbers end at a token that is not one.  A line of
                    // text (also a rule "-----" or a unit row "- V") is not a
                    // row, and text after a row is kept out; a damaged number
                    // ("1,5", "3 - 4"), or numbers after the text that ends a
                    // row, would be lost: the file is refused.  Numbers in a
                    // comment are not data.
                    const bool empty = flat.size() == first;
                    const auto [b, e] = DataText::token(d.all, d.pos);
                    if (empty && (b == e || DataText::comment(d.all, b))) continue;  // blank, or a comment
                    // The line under a line of names, before the rows: a
                    // units row ("- 1/h", "-,-"), one only.
                    if (empty && afterWords && unitsOnly(d.all)) {
                        afterWords = false;
                        continue;
                    }
                    if (b != e && !DataText::comment(d.all, b)) {
                        bool lost = TokenKinds(d.all)(b, e, v) != 0;
                        for (size_t i = e; !lost && !empty;) {
                            const auto [tb, te] = DataText::token(d.all, i);
                            if (tb == te || DataText::comment(d.all, tb)) break;
                            lost = DataText::classify(d.all.substr(tb, te - tb), v) == 1;
                            i = te;
                        }
                        if (lost) {
                            damagedLine(name, h->dataLine + lineNo);
                            return fail();
                        }
                    }
                    if (empty) {  // not a row, unless the table's width tells otherwise
                        afterWords = rowStart.empty() && TokenKinds(d.all).lineHoldsWord(b);
                        const Cells c = split ? cellsOf(d.all, at, false) : Cells{loneMarks(d.all)};
                        if (c.count > 0 && c.marks)
                            suspects.push_back({h->dataLine + lineNo, rowStart.size(), c, true});
                        else if (split && std::min(c.firstNumber, c.firstMark) != SIZE_MAX)
                            suspects.push_back({h->dataLine + lineNo, rowStart.size(), c, false});
                        continue;
                    }
                    afterWords = false;
                    if (split) {
                        const Cells c = cellsOf(d.all, at, true);
                        // An empty cell would move every later value one column.
                        if (c.emptyBeforeValue) {
                            damagedLine(name, h->dataLine + lineNo);
                            return fail();
                        }
                        rowCells = std::max(rowCells, c.count);
                        if (c.count > flat.size() - first)
                            remarked.push_back({rowStart.size(), h->dataLine + lineNo, c.count});
                    }
                    // More values than a table can hold (rows times columns
                    // is at least their number).
                    if (flat.size() > static_cast<size_t>(kMaxPoints)) {
                        machineLimit(name);
                        return fail();
                    }
                    width = std::max(width, flat.size() - first);
                    rowStart.push_back(static_cast<uint32_t>(first));
                }
            } catch (const std::bad_alloc&) {
                memoryFailure(name);
                return fail();
            }
            std::string().swap(data);  // the text is no longer needed
            if (rowStart.empty()) {
                zelfprintf(stderr, "\nFile '%s' has no data.\n", name);
                return fail();
            }
            const size_t nRows = rowStart.size();
            auto rowSize = [&](size_t i) {
                return (i + 1 < nRows ? static_cast<size_t>(rowStart[i + 1]) : flat.size()) - rowStart[i];
            };
            // Before the last row: a line of lone marks, one per column, is a
            // row of missing values.  With cells given, so is a line shaped
            // as a row (as many cells as a row) whose value cells hold lone
            // marks and numbers only ("-,see note"), and, between the rows,
            // one with a number in a value cell ("-,5,missing").
            for (const Suspect& x : suspects) {
                if (x.rowsBefore >= nRows) break;
                const Cells& c = x.cells;
                const bool marked = c.firstMark < width && c.firstOther >= width;
                if (x.marks ? c.count == width
                            : c.count >= width && c.count <= rowCells &&
                                  (marked || (x.rowsBefore > 0 && c.firstNumber < width))) {
                    damagedLine(name, x.line);
                    return fail();
                }
            }
            // A row cut short by a cell that is not a number, with a cell for
            // every column ("1,-,missing").
            for (const Remarked& x : remarked)
                if (rowSize(x.row) < width && x.cells >= width) {
                    damagedLine(name, x.line);
                    return fail();
                }
            // Every row must fill every column: a short row is refused
            // instead of leaving cells undefined.
            for (size_t i = 0; i < nRows; ++i)
                if (rowSize(i) != width) {
                    zelfprintf(stderr, "\nRow %d of file '%s' holds %d values whereas %d columns are expected.\n",
                               static_cast<int>(i) + 1, name, static_cast<int>(rowSize(i)),
                               static_cast<int>(width));
                    return fail();
                }
            if (nRows * width > static_cast<size_t>(kMaxPoints)) {
                machineLimit(name);
                return fail();
            }
            r = static_cast<int>(nRows);
            c = static_cast<int>(width);
            std::vector<uint32_t>().swap(rowStart);
            vals = static_cast<double*>(std::malloc(sizeof(double) * flat.size()));
            if (!vals) {
                memoryFailure(name);
                return fail();
            }
            // Every row holds width values: row i starts at i * width.
            for (size_t j = 0; j < width; ++j)
                for (size_t i = 0; i < nRows; ++i) vals[j * nRows + i] = flat[i * width + j];
            std::vector<double>().swap(flat);
            zelfprintf(stdout, "Read %d rows and %d columns from file %s.\n", r, c, name);
            if (GetStoreTablesInCache() == 1) {
                auto u = unitsFor(h, c);
                rtablexy_add2(name, r, c, vals, listOrNone(u), 2);
                attachTokens(name, h);
            }
        }
    }
    char desc[32];
    for (int j = 1; j <= c; ++j) {
        std::snprintf(desc, sizeof desc, "column %d", j);
        if (!convert(h, units, j - 1, j - 1, vals + static_cast<size_t>(j - 1) * static_cast<size_t>(r), r, desc))
            return fail();
    }
    *rows = r;
    *cols = c;
    *values = vals;
    return 1;
}

int rtable0du_(const char* name, int* n, double** values, const char* const* unit) {
    if (n) *n = -1;
    if (values) *values = nullptr;
    if (!name || !n || !values) return 0;
    HeaderGuard hg;
    TableHeader* h = hg.h;
    double* vals = nullptr;
    int cnt = -1;
    auto fail = [&]() {
        std::free(vals);
        *n = -1;
        *values = nullptr;
        return 0;
    };
    const char* valueUnit = nullptr;  // unit of the values as read or stored
    std::string unitCopy;
    if (rtable0d_from_memory(name, &cnt, &vals, 2) >= 0) {
        if (const char* u = rtable0d_unit_from_memory(name, 2)) {
            unitCopy = u;
            valueUnit = unitCopy.c_str();
        }
    } else {
        bool badHeader;
        long long size = -1;
        FilePtr fg(openWithHeader(name, h, badHeader, &size));
        if (badHeader) return fail();
        if (!fg.get()) {
            if (rtable0d_from_memory(name, &cnt, &vals, 1) < 0) {
                cannotOpen(name);
                return fail();
            }
        } else {
            std::string data;
            if (!readData(fg.get(), name, size, data)) return fail();
            fg.reset();
            std::vector<double> vv;
            try {
                vv.reserve(4);
                // The number that starts a line reads whole ("1.5.2" is no
                // 1.5); the first line that starts with no number ends the
                // list ("end", "-----", "- note"; "- 2" is a damaged number),
                // unless it is a lone "-", "+" or "." with values after it: a
                // missing value.
                const std::vector<std::string_view> lines = splitLines(data);
                for (size_t k = 0; k < lines.size(); ++k) {
                    const auto [b, e] = DataText::token(lines[k], 0);
                    double v;
                    const int kind = b == e ? 0 : TokenKinds(lines[k])(b, e, v);
                    if (kind == -1) {
                        damagedLine(name, h->dataLine + static_cast<int64_t>(k));
                        return fail();
                    }
                    if (kind != 1) {
                        // A lone mark for a missing value with values after
                        // it (past more such marks) is no end of the list.
                        if (loneMarks(lines[k]) == 1) {
                            size_t j = k + 1;
                            while (j < lines.size() && loneMarks(lines[j]) == 1) ++j;
                            const auto [nb, ne] = j < lines.size() ? DataText::token(lines[j], 0) : std::pair{b, b};
                            if (nb != ne && !DataText::comment(lines[j], nb) && TokenKinds(lines[j])(nb, ne, v) != 0) {
                                damagedLine(name, h->dataLine + static_cast<int64_t>(k));
                                return fail();
                            }
                        }
                        break;
                    }
                    vv.push_back(v);
                }
            } catch (const std::bad_alloc&) {
                memoryFailure(name);
                return fail();
            }
            bool ok = true;
            vals = toMalloc(vv, ok);
            if (!ok) {
                memoryFailure(name);
                return fail();
            }
            cnt = static_cast<int>(vv.size());
            if (h->units && h->nUnits > 0 && h->units[0]) {
                unitCopy = h->units[0];
                valueUnit = unitCopy.c_str();
            }
            if (GetStoreTablesInCache() == 1) {
                const char* u[1] = {valueUnit};
                rtable0d_add2(name, cnt, vals, valueUnit ? u : nullptr, 2);
            }
        }
    }
    if (unit && valueUnit && cnt > 0 &&
        ConvertTableUnits(valueUnit, unit[0], vals, cnt, nullptr, h->convMessage) == -1)
        return fail();
    *n = cnt;
    *values = vals;
    return 0;
}

int rtable0d_(const char* name, int* n, double** values) { return rtable0du_(name, n, values, nullptr); }

char** rtableml_quiet(const char* name, int* n, const int* skipComment, int report) {
    if (n) *n = -1;
    if (!name || !n) return nullptr;
    const bool skip = skipComment && *skipComment != 0;
    int cnt = -1;
    char** lines = rtableml_from_memory(name, &cnt, skipComment, 2);
    if (cnt > 0) {
        *n = cnt;
        return lines;
    }
    freeCList(lines, cnt);
    lines = nullptr;
    if (FILE* f = CommonFopen(name, "r")) {
        if (skipByteOrderMark(f) == TextStart::Utf16) {
            zelfprintf(stderr, "\nFile '%s' is UTF-16 text; table files are read as 8-bit text (ASCII or UTF-8).\n",
                       name);
            std::fclose(f);
            *n = -1;
            return nullptr;
        }
        // Every non-blank line is cached, comments included, so that a later
        // read without the skip flag still gets them.
        std::vector<std::string> all;
        int kept = 0;
        try {
            std::string line;
            while (readLine(f, line)) {
                std::string_view s = skipBlanks(line);
                if (s.empty()) continue;
                all.emplace_back(s);
                if (!(skip && s[0] == '#')) ++kept;
            }
        } catch (const std::bad_alloc&) {
            std::fclose(f);
            MemoryError("rtableml");
        }
        std::fclose(f);
        if (!all.empty() && GetStoreTablesInCache() == 1) {
            std::vector<const char*> ptrs;
            for (const std::string& l : all) ptrs.push_back(l.c_str());
            rtable_multi_line_add2(name, ptrs.data(), static_cast<int>(ptrs.size()), 2);
        }
        if (kept == 0) {
            zelfprintf(stderr, "\nThe file '%s' is empty.\n", name);
            *n = 0;
            return nullptr;
        }
        std::vector<std::string> out;
        for (std::string& l : all)
            if (!(skip && l[0] == '#')) out.push_back(std::move(l));
        *n = static_cast<int>(out.size());
        return toCList(out, "rtableml");
    }
    lines = rtableml_from_memory(name, &cnt, skipComment, 1);
    if (cnt < 0) {
        if (report) cannotOpen(name);
        *n = -1;
        return nullptr;
    }
    if (cnt == 0) {
        zelfprintf(stderr, "\nThe file '%s' is empty.\n", name);
        *n = 0;
        return nullptr;
    }
    *n = cnt;
    return lines;
}

char** rtableml_(const char* name, int* n, const int* skipComment) {
    return rtableml_quiet(name, n, skipComment, 1);
}

}  // extern "C"

// Reading response-surface files.  The file is read line by line: a type line,
// counted label lines ("2 factor(s):" followed by the names, "1 response
// variable(s):", "1 unused input(s):" followed by "name = value" lines), and
// one coefficient block per response, each opened by a line that begins with
// "START".
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/messages.h"
#include "tables/rsm_model.h"
#include "tables/table_format.h"
#include "runtime/table_text.h"

namespace {

using zeltab::FilePtr;

// Returns a view into the same characters as s, with leading and trailing white space (as
// zeltab::isWhite judges it) removed, so the result must not outlive the string it was taken from.
std::string_view TrimBoth(std::string_view s) {
    while (!s.empty() && zeltab::isWhite(s.front())) s.remove_prefix(1);
    while (!s.empty() && zeltab::isWhite(s.back())) s.remove_suffix(1);
    return s;
}

// The first word of a line (white space around it removed), or empty.
std::string FirstWord(std::string_view s) {
    s = TrimBoth(s);
    size_t e = 0;
    while (e < s.size() && !zeltab::isWhite(s[e])) ++e;
    // The word is copied into a std::string, so it stays valid after the line buffer is reused by
    // the next read.
    return std::string(s.substr(0, e));
}

// Everything a reading gathers before it is handed to the caller.
struct RsmFile {
    // Stays -1 when no type line is read, so a file without one is sized as a quadratic form.
    int32_t type = -1;
    int32_t n = 0;
    int32_t m = 0;
    // Kept apart from m because a block that comes before the response line is still read in full
    // and only refused afterwards (see ReadBlock).
    bool responsesDeclared = false;
    std::vector<std::string> factors, responses, unusedNames, unusedValues;
    std::vector<std::vector<double>> blocks;  // one per "START" block read
    std::vector<int32_t> rows;                 // R of each block
};

// Reads one file front to back, keeping one line of lookahead in pending_ so that ReadUnused can
// hand back a line that belongs to Read.
class RsmReader {
public:
    RsmReader(FILE* f, const char* name) : f_(f), name_(name) {}

    // 1 read, 0 refused (after its message, or silently for a file without
    // coefficient blocks).
    int Read(RsmFile& out);

private:
    FILE* f_;
    const char* name_;
    std::string pending_;
    bool havePending_ = false;

    // A pushed-back line is returned before the file is read again; the swap leaves stale text in
    // pending_, which is harmless because havePending_ is cleared.
    bool NextLine(std::string& line) {
        if (havePending_) {
            havePending_ = false;
            line.swap(pending_);
            return true;
        }
        return zeltab::readLine(f_, line);
    }
    bool ReadNames(int32_t count, std::vector<std::string>& names, const char* what);
    bool ReadUnused(int32_t count, RsmFile& out);
    int ReadBlock(RsmFile& out);
};

// Blank lines do not count toward count, and only the first word of each line is kept, so "inlet
// temp" gives "inlet"; a count of zero or less reads nothing.
bool RsmReader::ReadNames(int32_t count, std::vector<std::string>& names, const char* what) {
    names.clear();
    std::string line;
    while (static_cast<int32_t>(names.size()) < count) {
        if (!NextLine(line)) {
            zelfprintf(stderr, "\nError occured while reading %s names.\n", what);
            return false;
        }
        std::string word = FirstWord(line);
        if (!word.empty()) names.push_back(std::move(word));
    }
    return true;
}

// Every non-blank line counts toward count, even a malformed one; a line holding "factor(s):" ends
// the list early and is pushed back for Read to handle.
bool RsmReader::ReadUnused(int32_t count, RsmFile& out) {
    std::string line;
    for (int32_t read = 0; read < count;) {
        if (!NextLine(line)) {
            zelfprintf(stderr, "\nError occured while reading unused input names.\n");
            return false;
        }
        if (line.find("factor(s):") != std::string::npos) {
            pending_ = line;
            havePending_ = true;
            return true;
        }
        std::string_view s = TrimBoth(line);
        if (s.empty()) continue;
        ++read;
        // "%s = %s"
        size_t e = 0;
        while (e < s.size() && !zeltab::isWhite(s[e])) ++e;
        std::string key(s.substr(0, e));
        std::string_view rest = s.substr(e);
        // Pairs are stored only when both key and value are present, so unusedNames and
        // unusedValues always have the same length.
        if (!zeltab::matchLiteral(rest, " = ")) continue;
        std::string value = FirstWord(rest);
        if (key.empty() || value.empty()) continue;
        out.unusedNames.push_back(std::move(key));
        out.unusedValues.push_back(std::move(value));
    }
    return true;
}

// Sizes of one block for the type and factor count known now.
bool BlockSizes(int32_t type, int32_t n, int32_t& R, int32_t& W) {
    if (n < 1) return false;
    if (type >= 3) {
        const int32_t d = rsmGetNewInputDim(n, type);
        if (d < 0 || d == INT32_MAX) return false;
        R = d + 1;
        W = 1;
    } else {
        if (n >= 46340) return false;
        R = W = n + 1;
    }
    return true;
}

// Reads the block that follows a "START" line: 1 read, 0 refused.
int RsmReader::ReadBlock(RsmFile& out) {
    // Once the responses are declared, a block beyond m is refused before its numbers are read.
    if (out.responsesDeclared && static_cast<int32_t>(out.blocks.size()) >= out.m) {
        zelfprintf(stderr, "\nResponses undefined or more matrices than responses.\n");
        return 0;
    }
    int32_t R = 0, W = 0;
    // Sizes come from the type and factor count seen so far, so those lines must come before the
    // first START; Read checks at the end that they did not change.
    if (!BlockSizes(out.type, out.n, R, W)) {
        zelfprintf(stderr, "\nread_error.\n");
        return 0;
    }
    // Grown as numbers are read: a header that claims a huge block costs
    // nothing until the file really holds the numbers.
    std::vector<double> block;
    std::string line;
    // Blank lines are skipped and do not count as rows; each other line gives one row of W
    // numbers, and any text after the W-th number is dropped when the next line is read.
    for (int32_t row = 0; row < R;) {
        if (!NextLine(line)) {
            zelfprintf(stderr, "\nAn error occurs while reading quadratic matrix in '%s'.\n", name_);
            return 0;
        }
        std::string_view s = TrimBoth(line);
        if (s.empty()) continue;
        for (int32_t j = 0; j < W; ++j) {
            double v = 0.0;
            // A coefficient is a finite number: one beyond the range of a
            // double is refused as unreadable, not kept as infinite.
            if (!zeltab::scanReal(s, v) || !std::isfinite(v)) {
                zelfprintf(stderr, "\nBad number format for quadratic matrix.\n");
                return 0;
            }
            block.push_back(v);
            // The result is not checked, so a row without separators is read the same way.
            zeltab::matchLiteral(s, " ;");
        }
        ++row;
    }
    // A block met before any response line is consumed in full, then refused here, which fails the
    // whole read.
    if (!out.responsesDeclared) {
        zelfprintf(stderr, "\nquadratic_mat_list not initalised.\n");
        return 0;
    }
    out.blocks.push_back(std::move(block));
    out.rows.push_back(R);
    return 1;
}

// Lines are taken in any order.  Lines without a leading integer are skipped, as is a type line of
// unknown form, which leaves the type as it was.  "Type of RSM: order : 3" sets type 3.
int RsmReader::Read(RsmFile& out) {
    std::string raw;
    while (NextLine(raw)) {
        std::string_view line = zeltab::skipBlanks(raw);
        if (line.find("Type of RSM:") != std::string_view::npos) {
            std::string_view rest = line;
            int32_t order = 0;
            if (line.starts_with("Type of RSM: First Order Response Surface")) out.type = 0;
            else if (line.starts_with("Type of RSM: First Order Mix response Surface")) out.type = 1;
            else if (line.starts_with("Type of RSM: Second Order Response Surface")) out.type = 2;
            else if (zeltab::matchLiteral(rest, "Type of RSM: order :") && zeltab::scanInt(rest, order))
                out.type = order;
            continue;
        }
        if (line.starts_with("START")) {
            if (!ReadBlock(out)) return 0;
            continue;
        }
        // "%d %[^\n]": a count and a label.
        std::string_view rest = line;
        int32_t count = 0;
        if (!zeltab::scanInt(rest, count)) continue;
        const std::string_view label = TrimBoth(rest);
        if (label.empty()) continue;
        if (label == "factor(s):") {
            // Blocks already read were sized by the factor count.
            if (count < 1 || !out.blocks.empty()) {
                zelfprintf(stderr, "\nread_error.\n");
                return 0;
            }
            out.n = count;
            if (!ReadNames(count, out.factors, "factor")) return 0;
        } else if (label == "response variable(s):") {
            if (out.responsesDeclared) {
                zelfprintf(stderr, "\nMulti definition of Responses.\n");
                return 0;
            }
            if (count < 1) {
                zelfprintf(stderr, "\nread_error.\n");
                return 0;
            }
            out.m = count;
            out.responsesDeclared = true;
            if (!ReadNames(count, out.responses, "response")) return 0;
        } else if (label == "unused input(s):") {
            if (!ReadUnused(count, out)) return 0;
        } else {
            zelfprintf(stderr, "\nread_error.\n");
            return 0;
        }
    }
    // A file without coefficient blocks is refused silently, as documented for Read.
    if (out.blocks.empty()) return 0;
    // A type line after the blocks must not change their size.
    int32_t R = 0, W = 0;
    // Example: a type 2 file with n = 2 reads 9-number blocks; a later "order : 3" line gives R =
    // 10 and W = 1, and 10 differs from 9, so the file is refused.  The row test catches sizes
    // with an equal product but a different shape.
    if (!BlockSizes(out.type, out.n, R, W) || static_cast<int64_t>(R) * W != static_cast<int64_t>(out.blocks[0].size()) ||
        R != out.rows[0]) {
        zelfprintf(stderr, "\nread_error.\n");
        return 0;
    }
    // Every declared response needs its coefficients.
    if (static_cast<int32_t>(out.blocks.size()) < out.m) {
        zelfprintf(stderr, "\nFile '%s' holds %d coefficient block(s) for %d response(s).\n", name_,
                   static_cast<int>(out.blocks.size()), out.m);
        return 0;
    }
    return 1;
}

// calloc zeroes the memory, and a zero count still allocates one element, so an empty list is a
// valid pointer rather than null.
template <class T>
T* AllocOrDie(size_t count) {
    T* p = static_cast<T*>(std::calloc(count ? count : 1, sizeof(T)));
    if (!p) MemoryError("rsmread");
    return p;
}

// With nullEnd the extra entry, zeroed by calloc, ends the list, which is what rsmfreenames looks
// for when given a negative count.
char** NameList(const std::vector<std::string>& names, bool nullEnd) {
    char** list = AllocOrDie<char*>(names.size() + (nullEnd ? 1 : 0));
    for (size_t i = 0; i < names.size(); ++i) {
        list[i] = AllocOrDie<char>(names[i].size() + 1);
        std::memcpy(list[i], names[i].c_str(), names[i].size() + 1);
    }
    return list;
}

}  // namespace

extern "C" {

// A negative count suits the null-ended unused lists; the factor and response lists have no final
// null entry and need their real count.
void rsmfreenames(char** names, int32_t count) {
    if (!names) return;
    for (int32_t i = 0; count < 0 ? names[i] != nullptr : i < count; ++i) std::free(names[i]);
    std::free(names);
}

// Mirrors the layout built in rsmread_: blocks[r][0] owns every number of block r, and blocks[r]
// holds only the row pointers.
void rsmfreelist_(int32_t* /*type*/, int32_t* /*n*/, int32_t* m, double*** blocks) {
    if (!blocks) return;
    const int32_t mv = m ? *m : 0;
    for (int32_t r = 0; r < mv; ++r) {
        if (!blocks[r]) continue;
        std::free(blocks[r][0]);
        std::free(blocks[r]);
    }
    std::free(blocks);
}

int32_t rsmread_(const char* name, int32_t* n, int32_t* m, char*** factorNames, char*** responseNames,
                 double**** blocks, char*** unusedNames, char*** unusedValues, int32_t* type) {
    // Outputs are reset first, so that every failure path below leaves them empty, as the header
    // promises.
    if (factorNames) *factorNames = nullptr;
    if (responseNames) *responseNames = nullptr;
    if (blocks) *blocks = nullptr;
    if (unusedNames) *unusedNames = nullptr;
    if (unusedValues) *unusedValues = nullptr;
    if (type) *type = -1;
    if (n) *n = 0;
    if (m) *m = 0;
    FilePtr f(name ? CommonFopen(name, "r") : nullptr);
    if (!f) {
        zelfprintf(stderr, "\nUnable to open '%s'.\n", name ? name : "");
        return 0;
    }
    RsmFile data;
    try {
        RsmReader reader(f.get(), name);
        if (!reader.Read(data)) return 0;
    } catch (const std::bad_alloc&) {
        MemoryError("rsmread");
    }
    // The file is released before the results are copied out.
    f.reset();

    if (n) *n = data.n;
    if (m) *m = data.m;
    if (type) *type = data.type;
    if (factorNames) *factorNames = NameList(data.factors, false);
    if (responseNames) *responseNames = NameList(data.responses, false);
    if (unusedNames) *unusedNames = NameList(data.unusedNames, true);
    if (unusedValues) *unusedValues = NameList(data.unusedValues, true);
    if (blocks) {
        // Sized by m; because blocks.size() equals m here, every entry is filled.
        double*** list = AllocOrDie<double**>(static_cast<size_t>(data.m));
        for (size_t r = 0; r < data.blocks.size(); ++r) {
            const std::vector<double>& b = data.blocks[r];
            // The width is derived from the stored count, e.g. a quadratic block of 9 numbers in 3
            // rows gives W = 3.
            const size_t R = static_cast<size_t>(data.rows[r]), W = b.size() / R;
            double** rows = AllocOrDie<double*>(R);
            double* values = AllocOrDie<double>(b.size());
            std::memcpy(values, b.data(), b.size() * sizeof(double));
            // Every row points into the one values array, so rows[0] is the pointer that
            // rsmfreelist_ frees.
            for (size_t i = 0; i < R; ++i) rows[i] = values + i * W;
            list[r] = rows;
        }
        *blocks = list;
    }
    // The success summary goes to stdout, while every error message goes to stderr.
    zelfprintf(stdout, "\nData read from file '%s' : %d factor(s) and %d response(s).\n", name, data.n, data.m);
    return 1;
}

}  // extern "C"

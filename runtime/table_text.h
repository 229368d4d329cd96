// Text services shared by the table store, the table-file readers and the
// units manager: owned C string lists, whole-line reading that copes with any
// line length and with CR LF line ends, locale-independent number scanning,
// and the bridge to the runtime's path resolution.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeltab {

// An open file, closed when it goes out of scope.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A list of texts of which any entry may be absent (a null entry in C form).
using OptStr = std::optional<std::string>;
using OptStrList = std::vector<OptStr>;

// C form of a list: a malloc'ed array of malloc'ed texts (null entries kept).
// Both return nullptr for an empty list; allocation failure ends in
// MemoryError(tag).
char** toCList(const OptStrList& list, const char* tag);
char** toCList(const std::vector<std::string>& list, const char* tag);
OptStrList fromCList(const char* const* list, int n);
void freeCList(char** list, int n);
char* copyCString(std::string_view s, const char* tag);

// The one whole-line reader of the runtime and the libraries: reads one line
// of any length without its line end (a line feed, a CR LF pair or a lone
// CR).  End at end of file with nothing read.  *lineFeed (when given) tells
// whether a line end ended the line.  Memory that runs out while the line
// grows gives NoMemory (the line holds what was read), never an exception.
enum class LineRead { Line, End, NoMemory };
LineRead readWholeLine(FILE* f, std::string& line, bool* lineFeed = nullptr);

// One line as readWholeLine reads it, but never more than maxLength
// characters of it: TooLong when the line goes on (the line holds its first
// maxLength characters, the file stands inside the line, at the next one).
enum class BoundedRead { Line, End, TooLong };
BoundedRead readLineUpTo(FILE* f, std::string& line, size_t maxLength);

// The start of a text file just opened (at its first byte): a UTF-8
// byte-order mark is skipped (Utf8Mark); UTF-16 or UTF-32 text (a byte-order
// mark, or a NUL among the first two bytes) is told apart (Utf16) and the
// file left at its start, as for 8-bit text (Plain).
enum class TextStart { Plain, Utf8Mark, Utf16 };
TextStart skipByteOrderMark(FILE* f);

// Length of the line end at position i of s (a line feed, CR LF or a lone
// CR), 0 when none starts there; and the number of line ends in s.
size_t lineEndLength(std::string_view s, size_t i);
int64_t countLineEnds(std::string_view s);

// readWholeLine as a test: false at end of file; out of memory throws
// std::bad_alloc.
bool readLine(FILE* f, std::string& line);

// The line with its leading blanks (spaces only) removed.
std::string_view skipBlanks(std::string_view s);
bool isWhite(char c);

// Locale-independent scanning of a number at the start of a text after
// optional white space.  Reals accept a "d"/"D" exponent, "inf" and "nan";
// a real beyond the range of a double reads as infinite when it is above the
// largest one and as zero (with its sign) when it is below the smallest, by
// its magnitude whatever its spelling.  On success the view is advanced past
// the number.
bool scanReal(std::string_view& s, double& v);
bool scanInt(std::string_view& s, int32_t& v);
// As scanInt, for a 64-bit integer, and false (the view unchanged) when the
// number does not fit.
bool scanLong(std::string_view& s, int64_t& v);

// The runtime's one number formatter for text files, locale-free: v as
// printf's "%<width>.<precision>e" (scientific) or "%<width>.<precision>f"
// (fixed) would write it in the C locale, with zeroPad as the "0" flag
// (zeros after the sign; infinities and NaN are padded with blanks, as
// printf pads them).
std::string formatReal(double v, bool scientific, int precision, int width, bool zeroPad);

// Scanf-like matching of a literal pattern at the start of s: a blank in the
// pattern matches any run of white space (none included), other characters
// match exactly.  On success the view is advanced past the match.
bool matchLiteral(std::string_view& s, std::string_view pattern);

// Reads the rest of an open file into a string.
std::string readRest(FILE* f);
// The size of an open file in bytes (-1 when it cannot be told); the file
// stays where it stood.
long long fileSize(FILE* f);
// Reads the rest of an open file into out; false on a read error, or when the
// file ends before sizeAtOpen (its size when it was opened, -1 for no check):
// the file was cut short while it was read.
bool readRestChecked(FILE* f, std::string& out, long long sizeAtOpen);

// Circuit-name markers of a table name replaced (a copy when there are none).
std::string circuitName(const char* name);
// Markers replaced, then a leading environment variable expanded ($NAME/...,
// %NAME%/...).  Sets changed when the result differs from the input.
std::string resolvePath(const std::string& name, bool& changed);
// The working directory of the current system, or "" when none.
std::string workingDirectory();

}  // namespace zeltab

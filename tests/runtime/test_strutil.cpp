// String, path, environment and line-reading utilities.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "runtime/filenames.h"
#include "runtime/messages.h"
#include "runtime/strutil.h"
#include "runtime/zelsystem.h"
#include "tests/common/portable.h"

namespace {
// Receives the library's error text once a fixture installs CapturePrinter.
std::string& g_err = zeltest::ErrText();

// Each test routes the library's fprintf through CapturePrinter into an emptied g_err, then puts
// vfprintf back so that other suites print normally.
struct StrTest : ::testing::Test {
    void SetUp() override {
        g_err.clear();
        zelInstallFprintf(&zeltest::CapturePrinter);
    }
    void TearDown() override { zelInstallFprintf(&std::vfprintf); }
};

// A stream over the given text.
FILE* Stream(const std::string& text) {
    // tmpfile gives an anonymous read-write stream that is removed on close; rewind moves the read
    // position back to the start of the text just written.
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    return f;
}

// Frees a malloc'ed result after copying it and turns NULL into the text <null>, so a failed call
// still compares cleanly.
std::string Take(char* owned) {
    std::string s = owned ? owned : "<null>";
    std::free(owned);
    return s;
}
}  // namespace

TEST_F(StrTest, CopyStringAndLists) {
    char* d = nullptr;
    // CopyString stores a new copy in *d and returns 1. A NULL source sets *d to NULL and still
    // returns 1, while a NULL destination returns 0 with a message.
    EXPECT_EQ(CopyString(&d, "abc"), 1);
    EXPECT_STREQ(d, "abc");
    std::free(d);
    EXPECT_EQ(CopyString(&d, nullptr), 1);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(CopyString(nullptr, "abc"), 0);
    EXPECT_EQ(g_err, "CopyString error : destination string is NULL.\n");

    char* s = nullptr;
    // ResetNewString replaces the held string with a copy of the new one, or with NULL.
    // DynamicStrCat appends, ignores a NULL suffix and starts a new string when the target is
    // NULL.
    ResetNewString(&s, "one");
    ResetNewString(&s, "two");
    EXPECT_STREQ(s, "two");
    DynamicStrCat(&s, "+three");
    DynamicStrCat(&s, nullptr);
    EXPECT_STREQ(s, "two+three");
    ResetNewString(&s, nullptr);
    EXPECT_EQ(s, nullptr);
    EXPECT_STREQ(DynamicStrCat(&s, "new"), "new");
    std::free(s);

    const char* src[] = {"a", nullptr, "c"};
    char** copy = nullptr;
    // CopyCharArray returns the array it also stores in copy, keeping NULL entries as NULL. A
    // count of -1 means the source ends at a NULL entry, which the copy keeps, and a count of 0
    // gives NULL.
    EXPECT_EQ(CopyCharArray(&copy, src, 3), copy);
    EXPECT_STREQ(copy[0], "a");
    EXPECT_EQ(copy[1], nullptr);
    // Returns the zero-based position, or -1, and passes over the NULL entry.
    EXPECT_EQ(GetStringIndexInCharArray("c", copy, 3), 2);
    EXPECT_EQ(GetStringIndexInCharArray("b", copy, 3), -1);
    FreeStringList(copy, 3);
    const char* terminated[] = {"x", "y", nullptr};
    ASSERT_NE(CopyCharArray(&copy, terminated, -1), nullptr);
    EXPECT_STREQ(copy[1], "y");
    EXPECT_EQ(copy[2], nullptr);
    FreeStringList(copy, -1);
    EXPECT_EQ(CopyCharArray(&copy, src, 0), nullptr);
    // A NULL list is accepted whatever the count.
    FreeStringList(nullptr, 4);
}

TEST_F(StrTest, Tokens) {
    struct Case { const char* text; const char* seps; std::vector<std::string> tokens; };
    // Every separator ends a token, so adjacent or trailing separators give empty tokens and an
    // empty text gives one empty token. Any character of seps splits, as ' /' shows.
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"a,b,", ",", {"a", "b", ""}},
        {"m/s2 kg", " /", {"m", "s2", "kg"}},
        {"", ",", {""}},
    };
    for (const Case& c : cases) {
        int n = -1;
        char** t = ExtractMultipleTokens(c.text, c.seps, &n);
        ASSERT_EQ(n, static_cast<int>(c.tokens.size())) << c.text;
        for (int i = 0; i < n; ++i) EXPECT_EQ(t[i], c.tokens[i]);
        FreeStringList(t, n);
    }
    std::string longText(5000, 'x');   // no fixed token buffer
    longText += ";y";
    int n = 0;
    char** t = ExtractMultipleTokens(longText.c_str(), ";", &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::strlen(t[0]), 5000u);
    FreeStringList(t, n);
}

TEST_F(StrTest, ComparisonsAndValues) {
    // Two NULLs compare equal, and a string sorts after NULL.
    EXPECT_EQ(DynamicStrCmp(nullptr, nullptr), 0);
    EXPECT_EQ(DynamicStrCmp("a", nullptr), 1);
    EXPECT_EQ(DynamicStrCmp("a", "a"), 0);
    // Entries are compared as parsed numbers, and NULL entries are skipped, so 1.5, 1.50 and 15e-1
    // agree. An unreadable entry gives 0, a NULL first entry still allows a match, and a count of
    // 0 gives 0.
    const char* same[] = {"1.5", nullptr, "1.50", "15e-1"};
    EXPECT_EQ(ValuesAreTheSame(same, 4), 1);
    const char* differ[] = {"1.5", "1.6"};
    EXPECT_EQ(ValuesAreTheSame(differ, 2), 0);
    const char* unreadable[] = {"1", "x"};
    EXPECT_EQ(ValuesAreTheSame(unreadable, 2), 0);
    const char* nullFirst[] = {nullptr, "0"};
    EXPECT_EQ(ValuesAreTheSame(nullFirst, 2), 1);
    EXPECT_EQ(ValuesAreTheSame(same, 0), 0);
}

TEST_F(StrTest, InPlaceEditing) {
    struct Case { void (*edit)(char*); const char* in; const char* out; };
    // RemoveFirstField drops the leading blanks, the first word and the blanks after it, so a
    // single word leaves an empty string. StripReturn removes every trailing CR and LF.
    const Case cases[] = {
        {RemoveLeadingBlanks, "  a b ", "a b "}, {RemoveTrailingBlanks, " a b  ", " a b"},
        {RemoveBlanks, " a b c ", "abc"},        {MergeSpaces, "a   b  c", "a b c"},
        {RemoveFirstField, "  one  two three", "two three"}, {RemoveFirstField, " one ", ""},
        {StripReturn, "line\r\n\n", "line"},     {LowerString, "AbC1", "abc1"},
        {RemoveTrailingBlanks, "\tx\t", "\tx\t"},   // blanks are spaces only
    };
    // Each editor works in place on a writable copy of the input.
    for (const Case& c : cases) {
        char buf[64];
        std::strcpy(buf, c.in);
        c.edit(buf);
        EXPECT_STREQ(buf, c.out) << '"' << c.in << '"';
    }
    char buf[64] = "  \tword \n";
    // Trims tabs and newlines as well as spaces, in place, and returns the buffer.
    EXPECT_STREQ(StripAllWhite(buf), "word");
    std::strcpy(buf, "abcdef");
    // Drops the first n characters. A shift of 0 changes nothing, and a shift past the end leaves
    // an empty string.
    ShiftString(buf, 2);
    EXPECT_STREQ(buf, "cdef");
    ShiftString(buf, 0);
    EXPECT_STREQ(buf, "cdef");
    ShiftString(buf, 10);
    EXPECT_STREQ(buf, "");
    std::strcpy(buf, "a.b.c");
    // Returns the number of characters replaced.
    EXPECT_EQ(SubstituteChars(buf, '.', '_'), 2);
    EXPECT_STREQ(buf, "a_b_c");
    EXPECT_EQ(FindFirstNonBlank("   x"), 3);
    EXPECT_EQ(FindFirstNonBlank(nullptr), -1);
    char part[16];
    // Copies count characters from the start offset and terminates them: offset 1 and count 3 of
    // abcdef give bcd.
    SetString(part, "abcdef", 1, 3);
    EXPECT_STREQ(part, "bcd");
    std::strcpy(buf, "abcdef");
    // Replaces the 2 characters at position 1 (bc) with XYZ, so abcdef becomes aXYZdef and grows
    // by one.
    InsertString(buf, 1, 2, "XYZ");
    EXPECT_STREQ(buf, "aXYZdef");
}

TEST_F(StrTest, RemoveExtension) {
    struct Case { const char* in; int removed; const char* out; };
    // The result is the length of the removed extension without its dot, 0 for a bare trailing
    // dot, and -1 when nothing is removed. A dot in a directory name or at the start of the file
    // name does not count, and only the last extension goes.
    const Case cases[] = {{"dir.d/file", -1, "dir.d/file"}, {"f.txt", 3, "f"}, {"f.", 0, "f"},
                          {".hidden", -1, ".hidden"},      {"a/b.c.gz", 2, "a/b.c"}};
    for (const Case& c : cases) {
        char buf[32];
        std::strcpy(buf, c.in);
        EXPECT_EQ(RemoveExtension(buf), c.removed) << c.in;
        EXPECT_STREQ(buf, c.out);
    }
}

TEST_F(StrTest, SearchAndReplace) {
    // Match gives the zero-based position of the first occurrence and RevMatch that of the last.
    // MatchCase ignores case, and a NULL text gives -1.
    EXPECT_EQ(Match("abcabc", "bc"), 1);
    EXPECT_EQ(RevMatch("abcabc", "bc"), 4);
    EXPECT_EQ(MatchCase("Hello World", "WORLD"), 6);
    EXPECT_EQ(Match(nullptr, "a"), -1);
    int pos = -1;
    // pos is set to the match position, or to the text length (3) when there is no match.
    EXPECT_EQ(IsTextContain("abc", "z", &pos), 0);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(IsTextContain("abc", "c", &pos), 1);
    EXPECT_EQ(pos, 2);

    char* t = strdup("one two one");
    // Only the first occurrence is replaced, with a result of 1, or 0 when the word is absent. The
    // Case variant matches regardless of case.
    EXPECT_EQ(ReplaceWordInString(&t, "one", "1"), 1);
    EXPECT_STREQ(t, "1 two one");
    EXPECT_EQ(ReplaceWordInString(&t, "three", "3"), 0);
    EXPECT_EQ(ReplaceCaseWordInString(&t, "TWO", "2"), 1);
    EXPECT_STREQ(t, "1 2 one");
    std::free(t);

    // texts beyond any fixed buffer size are handled whole
    std::string big(3000, 'a');
    big += "NEEDLE";
    big += std::string(3000, 'b');
    t = strdup(big.c_str());
    EXPECT_EQ(ReplaceCaseWordInString(&t, "needle", "-"), 1);
    EXPECT_EQ(std::string(t), std::string(3000, 'a') + "-" + std::string(3000, 'b'));
    std::free(t);

    // Positions from 0 to the length are accepted and give a new string; anything outside gives
    // NULL.
    EXPECT_EQ(Take(InsertChar("abc", 'X', 0)), "Xabc");
    EXPECT_EQ(Take(InsertChar("abc", 'X', 3)), "abcX");
    EXPECT_EQ(InsertChar("abc", 'X', -1), nullptr);
    EXPECT_EQ(InsertChar("abc", 'X', 4), nullptr);
    // Puts ( before index 2 and ) before index 5, the end, giving a+(b*c). An end before the start
    // gives NULL.
    EXPECT_EQ(Take(InsertBrackets("a+b*c", 2, 5)), "a+(b*c)");
    EXPECT_EQ(InsertBrackets("a+b", 2, 1), nullptr);
}

TEST_F(StrTest, PathParts) {
    char out[64];
    // GetDirPath writes the part before the last slash, or . when there is none. StripPathName
    // writes the part after it.
    GetDirPath("a/b/c.txt", out);
    EXPECT_STREQ(out, "a/b");
    GetDirPath("c.txt", out);
    EXPECT_STREQ(out, ".");
    StripPathName("a/b/c.txt", out);
    EXPECT_STREQ(out, "c.txt");
    StripPathName("c.txt", out);
    EXPECT_STREQ(out, "c.txt");
    struct Case { const char* path; int absolute; };
    // Absolute means a leading slash, a prefix of two backslashes, or a drive letter with a colon.
    // An empty path is relative.
    const Case cases[] = {{"/usr/x", 1}, {"\\\\server\\x", 1}, {"C:/x", 1}, {"rel/x", 0}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(zelIsAbsolutePath(c.path), c.absolute) << c.path;
    // The path is wrapped in brackets and single quotes, and a newline becomes a separate char(10)
    // item between quoted pieces.
    EXPECT_EQ(Take(cleanScriptPath("a b")), "['a b']");
    EXPECT_EQ(Take(cleanScriptPath("l1\nl2")), "['l1' char(10) 'l2']");
}

TEST_F(StrTest, CorrectDirectory) {
    struct Case { const char* in; int status; const char* out; };
    // Repeated slashes, . parts and a trailing slash are dropped, and name/.. pairs are folded. A
    // .. above the root returns 0 and leaves the text unchanged. Leading .. parts of a relative
    // path are kept with 1, and ... is an ordinary name.
    const Case cases[] = {
        {"a//b///c", 1, "a/b/c"},   {"a/./b/./c", 1, "a/b/c"}, {"a/b/../c", 1, "a/c"},
        {"/a/b/../../c", 1, "/c"},  {"a/b/.", 1, "a/b"},       {"a/b/", 1, "a/b"},
        {"/../a", 0, "/../a"},      {"a/.../b", 1, "a/.../b"}, {"../../x", 1, "../../x"},
    };
    for (const Case& c : cases) {
        char buf[64];
        std::strcpy(buf, c.in);
        EXPECT_EQ(CorrectDirectory(buf), c.status) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST_F(StrTest, CircuitNameMarkers) {
    ZELSystem* sys = nullptr;
    ASSERT_EQ(createCommonZelsystem(&sys, 0, 0, 0, 0), 0);
    // The markers are filled from this system, which is made current with input directory d and
    // base name model_.
    SetGlobalSystem(sys);
    ZelSetInputDir(sys, "d");
    ZelSetModelBaseName(sys, "model_", nullptr);
    ZelConstructFileName(sys);
    char* out = nullptr;
    // ${circuit_name} gives the base name without its trailing underscore, and
    // ${full_circuit_name} puts the input directory in front. Each returns 1; a text with no
    // marker returns 0 and sets out to NULL.
    EXPECT_EQ(CheckCircuitName("${circuit_name}.data", &out), 1);
    EXPECT_EQ(Take(out), "model.data");
    EXPECT_EQ(CheckCircuitName("${full_circuit_name}.txt", &out), 1);
    EXPECT_EQ(Take(out), "d/model.txt");
    EXPECT_EQ(CheckCircuitName("tables/${circuit_name}_T.data", &out), 1);
    EXPECT_EQ(Take(out), "tables/model_T.data");
    EXPECT_EQ(CheckCircuitName("plain.data", &out), 0);
    EXPECT_EQ(out, nullptr);

    zeltest::SetEnv("ZELTEST_ROOT", "/opt/zel");
    // Both environment variables and circuit markers are replaced, and a text with neither comes
    // back as a copy.
    EXPECT_EQ(Take(zelReplaceEnvVariablesInFilepath("$ZELTEST_ROOT/${circuit_name}.data")), "/opt/zel/model.data");
    EXPECT_EQ(Take(zelReplaceEnvVariablesInFilepath("plain.data")), "plain.data");
    zeltest::UnsetEnv("ZELTEST_ROOT");

    ZelSetInputDir(sys, "/abs/in");
    // A relative path is joined to the input directory and an absolute one is kept. With no input
    // directory the path is returned unchanged.
    EXPECT_EQ(Take(zelConvertIntoAbsoluteFilepath("t.data")), "/abs/in/t.data");
    EXPECT_EQ(Take(zelConvertIntoAbsoluteFilepath("/x/t.data")), "/x/t.data");
    ZelSetInputDir(sys, nullptr);
    EXPECT_EQ(Take(zelConvertIntoAbsoluteFilepath("t.data")), "t.data");
    deleteCommonZelsystem(&sys);
    SetGlobalSystem(nullptr);
}

TEST_F(StrTest, EnvironmentVariables) {
    zeltest::SetEnv("ZELTEST_H", "h");
    zeltest::UnsetEnv("ZELTEST_UNSET");
    struct Case { const char* path; const char* expected; };
    // $NAME ends at the first slash or backslash, and %NAME% ends at its closing percent sign.
    const Case cases[] = {
        {"$ZELTEST_H/x", "h/x"},
        {"%ZELTEST_H%\\x", "h\\x"},
        {"$ZELTEST_H\\a/b", "h/a/b"},   // both kinds: backslashes become slashes first
        {"%ZELTEST_H%", "h"},
        {"$ZELTEST_H", "h"},
    };
    for (const Case& c : cases) {
        char* out = nullptr;
        EXPECT_EQ(CheckEnvVar(c.path, &out), 1) << c.path;
        EXPECT_EQ(Take(out), c.expected) << c.path;
    }
    EXPECT_TRUE(g_err.empty());

    // out starts as a non-NULL value to show that a failed call writes NULL into it.
    char* out = reinterpret_cast<char*>(1);
    EXPECT_EQ(CheckEnvVar("plain/x", &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CheckEnvVar("$ZELTEST_UNSET/x", &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(g_err, "Cannot interpret path of file $ZELTEST_UNSET/x. ZELTEST_UNSET is not a known environment variable.\n");

    g_err.clear();
    // The prefix $ZELTEST_H/ has 11 characters, so 510 x's make 521, which is over the limit, and
    // 501 x's make exactly 512.
    std::string tooLong = "$ZELTEST_H/" + std::string(510, 'x');
    EXPECT_EQ(CheckEnvVar(tooLong.c_str(), &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(g_err, "Filename '" + tooLong + "' too long (exceeds 512 characters).\nUnable to interpret environment variable.\n");
    std::string exactly = "$ZELTEST_H/" + std::string(501, 'x');   // 512 characters: accepted
    EXPECT_EQ(CheckEnvVar(exactly.c_str(), &out), 1);
    std::free(out);

    char buf[16] = "$ZELTEST_H/abc";
    // The expansion is written in place within the buffer's 16 bytes. An expansion that would not
    // fit, or an unknown variable, returns 0.
    EXPECT_EQ(ExpandEnvVar(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "h/abc");
    zeltest::SetEnv("ZELTEST_H", "a-rather-long-value");
    std::strcpy(buf, "$ZELTEST_H/abc");
    EXPECT_EQ(ExpandEnvVar(buf, sizeof buf), 0);   // would not fit: left as it was
    EXPECT_STREQ(buf, "$ZELTEST_H/abc");
    std::strcpy(buf, "$ZELTEST_UNSET");
    EXPECT_EQ(ExpandEnvVar(buf, sizeof buf), 0);
    zeltest::UnsetEnv("ZELTEST_H");
}

TEST_F(StrTest, LineReaders) {
    std::string longLine(2000, 'q');
    FILE* f = Stream(longLine + "\nshort\n  \n   lead\nlast");
    char* buf = nullptr;
    int size = 0;
    // zelfgets grows the caller's malloc'ed buffer to hold a whole line, keeps the newline and
    // updates size. The last line may lack a newline, and end of file gives NULL.
    ASSERT_NE(zelfgets(f, &buf, &size), nullptr);
    EXPECT_EQ(std::string(buf), longLine + "\n");   // the whole line in one buffer
    EXPECT_GE(size, 2001);
    EXPECT_STREQ(zelfgets(f, &buf, &size), "short\n");
    // With flag 1, lines that are empty after trimming blanks and the newline are skipped. With
    // flag 0 they are returned as empty strings.
    EXPECT_STREQ(zelfgetsclean(f, &buf, &size, 1), "lead");   // empty line skipped
    EXPECT_STREQ(zelfgets(f, &buf, &size), "last");
    EXPECT_EQ(zelfgets(f, &buf, &size), nullptr);
    std::free(buf);
    std::fclose(f);

    f = Stream("a\n\n  b\n");
    buf = nullptr;
    size = 0;
    EXPECT_STREQ(zelfgetsclean(f, &buf, &size, 0), "a");
    EXPECT_STREQ(zelfgetsclean(f, &buf, &size, 0), "");   // kept with flag 0
    EXPECT_STREQ(zelfgetsclean(f, &buf, &size, 0), "b");
    EXPECT_EQ(zelfgetsclean(f, &buf, &size, 0), nullptr);
    std::free(buf);
    std::fclose(f);

    char line[8];
    f = Stream("\n0123456789abc\n  \n x\n");
    // An empty line becomes a single blank, and a long line is cut to size-1 characters (7 here)
    // with the rest of that line discarded.
    EXPECT_STREQ(MyFgets2(line, sizeof line, f), " ");         // empty line: one blank
    EXPECT_STREQ(MyFgets2(line, sizeof line, f), "0123456");   // cut; the rest is skipped
    int count = 0;
    // Blank lines are skipped and the result is trimmed; count ends at 2 after reading the blank
    // line and ' x'.
    EXPECT_STREQ(MyFgets3(line, sizeof line, &count, f), "x");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(MyFgets(line, sizeof line, f), nullptr);
    // At end of file, and for a size of 0, the result is NULL.
    EXPECT_EQ(MyFgets(line, 0, f), nullptr);
    std::fclose(f);
}

TEST_F(StrTest, ValueReaders) {
    FILE* f = Stream("# comment\n# another\n2.5 rest of line\n-3 x\n7\n1e400\n12 \n");
    // Skips the leading # lines. Each Get call then reads one value and discards the rest of its
    // line, which is why -3 is found after '2.5 rest of line'.
    IgnoreComment(f);
    EXPECT_EQ(GetAsciiReal(f, 0.0, 10.0, "in.txt"), 2.5);
    EXPECT_EQ(GetAsciiInteger(f, -5, 5, "in.txt"), -3);
    struct Bad { bool real; double lo, hi; };
    // Each bad case reads the next line: 7 is above the integer range 0 to 5, 1e400 is beyond
    // 1e300, and 12 is above 1. All three stop with status 1 and the same message naming the file.
    for (Bad b : {Bad{false, 0, 5}, Bad{true, 0, 1e300}, Bad{true, 0, 1}}) {
        g_err.clear();
        EXPECT_EQ(zeltest::FatalStatus([&] {
                      if (b.real)
                          GetAsciiReal(f, b.lo, b.hi, "in.txt");
                      else
                          GetAsciiInteger(f, static_cast<int>(b.lo), static_cast<int>(b.hi), "in.txt");
                  }),
                  1);
        EXPECT_EQ(g_err, "Invalid data in file in.txt.\n");
    }
    std::fclose(f);

    f = Stream("1.5 2.5 3 4 x");
    double r[2];
    int i[3];
    // Reads the requested reals first, then the integers: 1.5 and 2.5, then 3 and 4, returning 1.
    // Only x is left for the second call, so it returns 0.
    EXPECT_EQ(GetValues(f, r, 2, i, 2, nullptr), 1);
    EXPECT_EQ(r[1], 2.5);
    EXPECT_EQ(i[1], 4);
    EXPECT_EQ(GetValues(f, r, 0, i, 1, nullptr), 0);
    std::fclose(f);
}

TEST_F(StrTest, FlushLineWritesToTheStream) {
    FILE* f = std::tmpfile();
    char line[64] = "start";
    // 'start more' does not fit the limit of 8, so the line and the addition are written out with
    // a newline and the line restarts as next. The short addition + is then appended in place.
    StrCatAndFlushIfNecessary(line, " more", f, "next", 8);
    EXPECT_STREQ(line, "next");
    StrCatAndFlushIfNecessary(line, "+", f, nullptr, 8);
    EXPECT_STREQ(line, "next+");
    std::rewind(f);
    char got[64] = {};
    ASSERT_NE(std::fgets(got, sizeof got, f), nullptr);
    EXPECT_STREQ(got, "start more\n");
    std::fclose(f);
}

// The runtime's one whole-line reader and its one locale-free number
// formatter.  Formatted numbers are compared with what the C library's
// printf writes in the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/comma_locale.h"
#include "runtime/table_text.h"
#include "tests/common/scratch_dir.h"

namespace {

std::string Printf(const char* format, double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

TEST(NumberFormat, WritesWhatPrintfWritesInTheCLocale) {
    const double values[] = {0.0, -0.0, 1.5, -1.5, 123456.789, 1e-300, -2.5e300, 5e-324,
                             HUGE_VAL, -HUGE_VAL, std::nan("")};
    struct Form {
        const char* format;
        bool scientific, zeroPad;
    };
    const Form forms[] = {{"%25.14e", true, false}, {"%025.14e", true, true}, {"%25.14f", false, false},
                          {"%025.14f", false, true}};
    std::vector<std::string> expected;
    for (const Form& f : forms)
        for (double v : values) expected.push_back(Printf(f.format, v));   // in the C locale
    zeltest::CommaLocale comma;
    ASSERT_TRUE(comma.Active());
    size_t k = 0;
    for (const Form& f : forms)
        for (double v : values) {
            EXPECT_EQ(zeltab::formatReal(v, f.scientific, 14, 25, f.zeroPad), expected[k]) << f.format << " " << v;
            ++k;
        }
}

TEST(WholeLineReader, LinesOfAnyLengthWithoutTheirEnds) {
    const std::string longLine(5000, 'x');
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs(("a\r\nbb\n\n" + longLine + "\nlast").c_str(), f);
    std::rewind(f);
    struct Row {
        std::string line;
        bool lineFeed;
    };
    const Row rows[] = {{"a", true}, {"bb", true}, {"", true}, {longLine, true}, {"last", false}};
    std::string line;
    bool lineFeed = false;
    for (const Row& r : rows) {
        ASSERT_EQ(zeltab::readWholeLine(f, line, &lineFeed), zeltab::LineRead::Line);
        EXPECT_EQ(line, r.line);
        EXPECT_EQ(lineFeed, r.lineFeed) << r.line;
    }
    EXPECT_EQ(zeltab::readWholeLine(f, line, &lineFeed), zeltab::LineRead::End);
    EXPECT_EQ(line, "");
    std::fclose(f);
}

// A lone CR ends a line as a line feed and CR LF do; CR LF is one line end.
TEST(WholeLineReader, LoneCarriageReturnEndsALine) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("a\rb\r\nc\n\rd\r\re\r", f);
    std::rewind(f);
    std::vector<std::string> lines;
    std::string line;
    bool lineFeed = false;
    while (zeltab::readWholeLine(f, line, &lineFeed) == zeltab::LineRead::Line) {
        lines.push_back(line);
        EXPECT_TRUE(lineFeed) << line;
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "", "d", "", "e"}));
    // The bounded reader takes the same line ends and stops inside a longer line.
    std::rewind(f);
    EXPECT_EQ(zeltab::readLineUpTo(f, line, 5), zeltab::BoundedRead::Line);
    EXPECT_EQ(line, "a");
    std::fclose(f);
    f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("abcdefgh\rij", f);
    std::rewind(f);
    EXPECT_EQ(zeltab::readLineUpTo(f, line, 5), zeltab::BoundedRead::TooLong);
    EXPECT_EQ(line, "abcde");
    EXPECT_EQ(zeltab::readLineUpTo(f, line, 5), zeltab::BoundedRead::Line);
    EXPECT_EQ(line, "fgh");
    EXPECT_EQ(zeltab::readLineUpTo(f, line, 5), zeltab::BoundedRead::Line);
    EXPECT_EQ(line, "ij");
    EXPECT_EQ(zeltab::readLineUpTo(f, line, 5), zeltab::BoundedRead::End);
    std::fclose(f);
}

// A file cut short after it was opened is not taken as its prefix.
TEST(WholeLineReader, RestOfAFileCutShortWhileReadIsRefused) {
    const zeltest::ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::filesystem::path p = std::filesystem::path(dir.path) / "cut.data";
    std::ofstream(p, std::ios::binary) << std::string(200000, '1');
    FILE* f = std::fopen(p.string().c_str(), "r");
    ASSERT_NE(f, nullptr);
    const long long size = zeltab::fileSize(f);
    EXPECT_EQ(size, 200000);
    std::string rest;
    EXPECT_TRUE(zeltab::readRestChecked(f, rest, size));
    EXPECT_EQ(rest.size(), 200000u);
    std::rewind(f);
    std::filesystem::resize_file(p, 1000);   // cut while the file is open
    EXPECT_FALSE(zeltab::readRestChecked(f, rest, size));
    std::fclose(f);
}

}  // namespace

// The runtime's one whole-line reader and its one locale-free number
// formatter.  Formatted numbers are compared with what the C library's
// printf writes in the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/comma_locale.h"
#include "runtime/table_text.h"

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

}  // namespace

// The runtime's one number reader and the readers that go through it: a
// table of texts with the value and the rest left unread, then the same
// d/D exponent through the .sim reader, GetAsciiReal and the equal-values
// check.  Expected values are written out by hand.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/simoptions.h"
#include "runtime/strutil.h"
#include "runtime/table_text.h"

namespace {

TEST(NumberReader, ValuesAndWhatIsLeftUnread) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        bool ok;
        double value;
        const char* rest;   // what stays unread
    };
    const Case cases[] = {
        {"  1.5d-3 next", true, 0.0015, " next"},
        {"-2.5D2", true, -250.0, ""},
        {"+4E+1,", true, 40.0, ","},
        {".5", true, 0.5, ""},
        {"7.", true, 7.0, ""},
        {"3d", true, 3.0, "d"},          // an exponent marker without digits is not read
        {"2e+x", true, 2.0, "e+x"},
        {"1,5", true, 1.0, ",5"},        // a decimal comma is no part of a number
        {"-inf", true, -inf, ""},
        {"Infinity!", true, inf, "!"},
        {"1e400", true, inf, ""},        // overflow: infinite, as the C library gives
        {"1e-400", true, 0.0, ""},       // underflow: zero
        {"", false, 0.0, ""},
        {"   ", false, 0.0, "   "},
        {"-.e3", false, 0.0, "-.e3"},
        {"d3", false, 0.0, "d3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string_view s(c.text);
        double v = -99.0;
        ASSERT_EQ(zeltab::scanReal(s, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
        EXPECT_EQ(std::string(s), c.rest);
    }
    std::string_view s("nan");
    double v = 0.0;
    ASSERT_TRUE(zeltab::scanReal(s, v));
    EXPECT_TRUE(std::isnan(v));
}

// Values beyond the range of a double: whether one overflows or underflows
// is a matter of its magnitude, not of how it is spelt.  A decimal without
// an exponent can underflow and one with a negative exponent can overflow.
struct MagnitudeCase {
    const char* label;
    std::string text;
    double value;   // compared bit for bit, so the sign of zero counts
};

std::vector<MagnitudeCase> MagnitudeCases() {
    const double inf = std::numeric_limits<double>::infinity();
    const std::string zeros340(340, '0'), zeros330(330, '0');
    return {
        {"TinyDecimalWithoutExponent", "0." + zeros340 + "1", 0.0},
        {"NegativeTinyDecimalWithoutExponent", "-0." + zeros340 + "1", -0.0},
        {"HugeIntegerWithNegativeExponent", "1" + zeros330 + "e-10", inf},           // 1e320
        {"NegativeHugeIntegerWithNegativeDExponent", "-1" + zeros330 + "d-10", -inf},
        {"TinyDecimalWithPositiveExponent", "0." + std::string(500, '0') + "1e100", 0.0},  // 1e-401
        {"NegativeExponentBeyondRange", "1e-400", 0.0},
        {"ExponentBeyondRange", "1e400", inf},
        {"SmallestSubnormal", "4.9e-324", std::numeric_limits<double>::denorm_min()},
        {"LargestFinite", "1.7976931348623157e308", std::numeric_limits<double>::max()},
    };
}

void PrintTo(const MagnitudeCase& c, std::ostream* os) { *os << c.label; }

class NumberMagnitude : public ::testing::TestWithParam<MagnitudeCase> {};

TEST_P(NumberMagnitude, ReadsByItsMagnitude) {
    const MagnitudeCase& c = GetParam();
    std::string_view s(c.text);
    double v = -99.0;
    ASSERT_TRUE(zeltab::scanReal(s, v));
    EXPECT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(c.value)) << "read " << v << ", expected " << c.value;
    EXPECT_TRUE(s.empty()) << "left unread: " << s;
}

INSTANTIATE_TEST_SUITE_P(Texts, NumberMagnitude, ::testing::ValuesIn(MagnitudeCases()),
                         [](const ::testing::TestParamInfo<MagnitudeCase>& info) { return info.param.label; });

TEST(NumberReader, EveryRuntimeReaderTakesTheDExponent) {
    // .sim text: eight reals, then ten integers.
    SimOptions* opt = CreateSimOptions();
    const char* const lines[2] = {"0 1.5d1 1D-1 2d0 1d-6 0.01 4 0.5", "0 0 0 0 0 0 0 0 0 0"};
    ASSERT_EQ(readsimfromchararrays(opt, lines, 2), 1);
    EXPECT_EQ(opt->finalTime, 15.0);
    EXPECT_EQ(opt->printInterval, 0.1);
    EXPECT_EQ(opt->tolerance, 1e-6);
    FreeSimOptions(opt);

    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("\n  2.5D1 rest of the line\n-1d-2\n", f);
    std::rewind(f);
    EXPECT_EQ(GetAsciiReal(f, 0.0, 100.0, "in.txt"), 25.0);
    EXPECT_EQ(GetAsciiReal(f, -1.0, 1.0, "in.txt"), -0.01);
    std::fclose(f);

    const char* const same[3] = {"1d0", "1.0", " 10e-1"};
    EXPECT_EQ(ValuesAreTheSame(same, 3), 1);
    const char* const differ[2] = {"1d0", "1d1"};
    EXPECT_EQ(ValuesAreTheSame(differ, 2), 0);
}

}  // namespace

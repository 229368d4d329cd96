// Table-file header: format detection, unit and token lines, opening by name,
// the cache switch and the unit conversion cases that need no units file.
#include <cstdlib>
#include <cstring>

#include "runtime/filenames.h"
#include "test_table_fixture.h"
#include "tests/common/portable.h"

using namespace tabtest;

namespace {
// Extends the shared table fixture with one helper that turns header text into a file and reads
// its header back, so each case only states the text and the expected outcome.
class TableFormat : public TableTest {
protected:
    // Reads the header of a file made of the given text.
    int Header(const std::string& text, TableHeader* h) {
        // Every call writes the same name, so each case overwrites the previous file; the path
        // that Write returns is the one opened.
        std::string name = Write("h.data", text);
        FILE* f = std::fopen(name.c_str(), "r");
        // ReadTableHeader's result is passed back unchanged; in the cases below it is 1 for a
        // header read and 0 for one refused.
        int r = ReadTableHeader(f, h);
        std::fclose(f);
        return r;
    }
};
}  // namespace

TEST_F(TableFormat, FormatLineIsFoundWhereItMayStand) {
    struct Case {
        const char* line;
        int code;
    } cases[] = {
        {"# Table format: 2D", 1},          {"#Table format: 2D", 1},
        {"# Table format:2D", 1},           {"#Table format:    T1D", 8},
        {"   # Table format: 3D", 2},       {"## Table format: 2D", -1},  // two '#': no word read
        {"# Table format: 1Dx", 0},         {"# Table format: 8D", 7},    // compared by prefix
        {"# Table format: 10D", -1},  // no such format
        {"# Table format: XY", 9},          {"# Table format: 0D", 10},
        {"# Table format: T3D", 11},        {"# Table format: MULTILINES", 13},
        {"# Table format: cubic", -1},      {"# comment # Table format: 2D", -1},
        {"# Table format: 2D\r", 1},  // CR LF line end
    };
    // Each case is a format line followed by one data line, so the header ends after it. The cases
    // map words to codes: 2D 1, 3D 2, 8D 7, T1D 8, XY 9, 0D 10, T3D 11, MULTILINES 13. Blanks
    // before the '#' or after the colon are allowed. "1Dx" gives 0 because only the word's start
    // is compared.
    for (const Case& c : cases) {
        std::string name = Write("f.data", std::string(c.line) + "\n1 2\n");
        EXPECT_EQ(GetTableFormat(name.c_str()), c.code) << c.line;
    }
    // A "#" line after the first data line belongs to the data.
    std::string late = Write("late.data", "1 2\n# Table format: 2D\n");
    // Scanning stops at the first data line, so a format line that comes after it is never seen
    // and the result is -1.
    EXPECT_EQ(GetTableFormat(late.c_str()), -1);
}

TEST_F(TableFormat, UnitAndTokenLinesNeedAFormatAndRespectTheAxes) {
    struct Case {
        const char* text;
        int result;
        const char* message;
    } cases[] = {
        {"# table_unit = V\n# Table format: 1D\n", 0,
         "\nTrying to extract unit data with undefined table format.\n"},
        {"# axis1_token = x\n# Table format: 1D\n", 0,
         "\nTrying to extract token data with undefined table format.\n"},
        {"# Table format: foo\n# axis1_unit = m\n", 1, ""},  // unknown word: one axis
        {"# Table format:\n# axis1_unit = m\n", 0,
         "\nTrying to extract unit data with undefined table format.\n"},
        {"# Table format: 2D\n# axis3_unit = m\n", 0, "\nTrying to set axis 3 unit on table having only 2 axes.\n"},
        {"# Table format: 2D\n# axis3_token = t\n", 1, ""},  // one past the last axis
        {"# Table format: 2D\n# axis4_token = t\n", 0,
         "\nTrying to set axis 4 token on table having only 2 axes.\n"},
        {"# Table encrypted by someone\n", 0, ""},
        // Axis numbers that name no entry are ignored, never written before the list.
        {"# Table format: 2D\n# axis-1_unit = m\n# axis0_token = t\n", 1, ""},
        {"# Table format: XY\n# axis999999999_unit = m\n# axis0_unit = s\n", 1, ""},
    };
    // ClearText empties the captured messages, so Err holds only what this case printed.
    for (const Case& c : cases) {
        ClearText();
        TableHeader* h = NewTableHeader();
        // A result of 0 does not always come with a message: the line that only mentions
        // encryption is refused silently.
        EXPECT_EQ(Header(c.text, h), c.result) << c.text;
        EXPECT_EQ(Err(), c.message) << c.text;
        FreeTableHeader(h);
    }
}

TEST_F(TableFormat, LaterFormatLineWidensTheUnitAndTokenLists) {
    // The lists are sized by the first format; a later one with more axes
    // (or an XY list of one column) must not be written past their end.
    TableHeader* h = NewTableHeader();
    ASSERT_EQ(Header("# Table format: 1D\n# table_unit = V\n# axis1_token = x\n"
                     "# Table format: 8D\n# axis8_unit = m\n# axis9_token = t\n1\n",
                     h),
              1);
    // In gridded formats, units[0] is the table unit and axis k's unit sits at index k. Tokens
    // start at axis 1 in index 0, so axis8_unit lands in units[8] and axis9_token in tokens[8].
    // The 8D line must therefore grow both lists to at least 9 entries.
    ASSERT_GE(h->nUnits, 9);
    EXPECT_STREQ(h->units[0], "V");
    EXPECT_STREQ(h->units[8], "m");
    ASSERT_GE(h->nTokens, 9);
    EXPECT_STREQ(h->tokens[0], "x");
    EXPECT_STREQ(h->tokens[8], "t");
    FreeTableHeader(h);

    h = NewTableHeader();
    // In XY, axis k's unit sits at index k-1, so axis1_unit goes to units[0]. After the 3D line,
    // axis3_unit follows the gridded rule and goes to units[3].
    ASSERT_EQ(Header("# Table format: XY\n# axis1_unit = s\n# Table format: 3D\n# axis3_unit = K\n1\n", h), 1);
    ASSERT_GE(h->nUnits, 4);
    EXPECT_STREQ(h->units[0], "s");
    EXPECT_STREQ(h->units[3], "K");
    FreeTableHeader(h);
}

TEST_F(TableFormat, HeaderFieldsAreCollected) {
    TableHeader* h = NewTableHeader();
    ASSERT_EQ(Header("# Table format: 2D\n#  comment\n\n# 12 rows\n# 3 columns\n"
                     "# table_unit = V\n# axis2_unit = degC\n# axis1_token = soc\r\n1 2\n",
                     h),
              1);
    // Code 1 is 2D. The "12 rows" and "3 columns" lines fill rows and columns. The blank line and
    // the "#  comment" line inside the header are passed over.
    EXPECT_EQ(h->format, 1);
    EXPECT_EQ(h->rows, 12);
    EXPECT_EQ(h->columns, 3);
    // For 2D the unit list holds the table unit, two axes and a spare entry, which is 4. The token
    // list holds 3 entries: two axes and one more.
    ASSERT_EQ(h->nUnits, 4);  // table, two axes and one spare entry
    EXPECT_STREQ(h->units[0], "V");
    EXPECT_EQ(h->units[1], nullptr);
    EXPECT_STREQ(h->units[2], "degC");
    ASSERT_EQ(h->nTokens, 3);
    EXPECT_STREQ(h->tokens[0], "soc");  // carriage return not part of it
    FreeTableHeader(h);

    // XY: the list grows to the highest column named.
    h = NewTableHeader();
    ASSERT_EQ(Header("# Table format: XY\n# axis5_unit = s\n1 2\n", h), 1);
    ASSERT_EQ(h->nUnits, 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h->units[i], nullptr);
    EXPECT_STREQ(h->units[4], "s");
    FreeTableHeader(h);
}

TEST_F(TableFormat, HeaderLeavesTheFileAtTheFirstDataLine) {
    std::string name = Write("p.data", "# Table format: 1D\n  # indented header line\n3 4\n");
    FILE* f = std::fopen(name.c_str(), "r");
    TableHeader* h = NewTableHeader();
    // The indented '#' line still belongs to the header, so the file position afterwards is at "3
    // 4".
    ASSERT_EQ(ReadTableHeader(f, h), 1);
    double r[2];
    // Returns 1 once both requested numbers are filled, and 0 when the data has ended.
    EXPECT_EQ(ReadTableNumbers(f, r, 2, nullptr, 0, nullptr), 1);
    EXPECT_EQ(r[0], 3);
    EXPECT_EQ(r[1], 4);
    EXPECT_EQ(ReadTableNumbers(f, r, 1, nullptr, 0, nullptr), 0);  // end of data
    FreeTableHeader(h);
    std::fclose(f);
}

TEST_F(TableFormat, ResponseSurfaceIsRecognisedInTheFirstTenLines) {
    std::string early = Write("rsm.data", "a\nb\nType of RSM: 2\n");
    EXPECT_EQ(GetTableFormat(early.c_str()), 12);
    std::string text;
    for (int i = 0; i < 10; ++i) text += "x\n";
    std::string late = Write("rsm2.data", text + "Type of RSM: 2\n");
    EXPECT_EQ(GetTableFormat(late.c_str()), -1);
}

TEST_F(TableFormat, MissingFileFallsBackToCompiledInTables) {
    int pts[] = {2, 2};
    double ax[] = {0, 1, 0, 1}, v[] = {1, 2, 3, 4};
    // Each *_add registers a table under a file name. When that file cannot be opened,
    // GetTableFormat answers from the registered kind: the 2-axis grid gives 1, the curve family 8
    // and the list 10.
    rtablend_add("/no/such/grid.data", 2, pts, ax, v, nullptr);
    int mp[] = {1};
    double mx[] = {0}, mc[] = {1}, mv[] = {2};
    rtablemd_add("/no/such/family.data", 1, mp, mx, mc, mv, nullptr);
    rtable0d_add("/no/such/list.data", 1, v);
    EXPECT_EQ(GetTableFormat("/no/such/grid.data"), 1);
    EXPECT_EQ(GetTableFormat("/no/such/family.data"), 8);
    EXPECT_EQ(GetTableFormat("/no/such/list.data"), 10);
    EXPECT_EQ(Err(), "");
    // With neither a file nor a registered table the result is -2 and the open failure is
    // reported.
    EXPECT_EQ(GetTableFormat("/no/such/other.data"), -2);
    EXPECT_EQ(Err(), "\nImpossible to open file '/no/such/other.data'.\n");
    // A file without a format line is looked up among compiled-in tables too.
    std::string bare = Write("bare.data", "1 2\n");
    // The file exists but has no format line, so the registered grid decides its code.
    rtablend_add(bare.c_str(), 2, pts, ax, v, nullptr);
    EXPECT_EQ(GetTableFormat(bare.c_str()), 1);
    // A bad header is reported, compiled-in table or not.
    std::string bad = Write("bad.data", "# axis1_unit = m\n");
    rtablend_add(bad.c_str(), 2, pts, ax, v, nullptr);
    ClearText();
    // A unit line before any format line is a header error. It yields -1 despite the registered
    // copy, and the check-header message follows the header's own message, which is why the test
    // uses find.
    EXPECT_EQ(GetTableFormat(bad.c_str()), -1);
    EXPECT_NE(Err().find("\nCheck header of file '" + bad + "'.\n"), std::string::npos);
}

TEST_F(TableFormat, CommonFopenResolvesNames) {
    Write("wd.data", "1\n");
    ZelSetInputDir(sys, dir.string().c_str());
    // A bare name not in the process's directory is found in the working directory.
    FILE* f = CommonFopen("wd.data", "r");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // Backslashes are separators.
    std::string back = dir.string() + "\\wd.data";
    f = CommonFopen(back.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // A name whose leading variable resolves is never retried in the working directory.
    zeltest::SetEnv("ZELTAB_TEST_DIR", "/no/such/dir");
    EXPECT_EQ(CommonFopen("$ZELTAB_TEST_DIR/../wd.data", "r"), nullptr);
    zeltest::SetEnv("ZELTAB_TEST_DIR", dir.string().c_str());
    // The variable is accepted as $NAME or %NAME%, and a backslash after it works as a separator.
    for (const char* form : {"$ZELTAB_TEST_DIR/wd.data", "%ZELTAB_TEST_DIR%/wd.data", "$ZELTAB_TEST_DIR\\wd.data"}) {
        f = CommonFopen(form, "r");
        ASSERT_NE(f, nullptr) << form;
        std::fclose(f);
    }
    // Circuit-name markers stand for the model's name.
    ZelSetModelBaseName(sys, "Morvellan_", nullptr);
    // The base name was set with a trailing underscore, but the marker resolves to the name
    // without it.
    Write("Morvellan.data", "1\n");
    f = CommonFopen((dir.string() + "/${circuit_name}.data").c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // Names over 512 characters are refused.
    std::string longName(513, 'a');
    ClearText();
    EXPECT_EQ(CommonFopen(longName.c_str(), "r"), nullptr);
    EXPECT_EQ(Err(), "\nFilename '" + longName + "' is too long\n(exceeds 512 characters).\n");
    ClearText();
    EXPECT_EQ(CommonFopen(std::string(512, 'a').c_str(), "r"), nullptr);
    EXPECT_EQ(Err(), "");
}

TEST_F(TableFormat, CodesNamesAndCacheSwitch) {
    struct Case {
        int code, dim;
        const char* name;
    } cases[] = {{0, 1, "1D"}, {7, 8, "8D"},  {8, 2, "T1D"},        {9, 2, "XY"},      {10, 0, "0D"},
                 {11, 3, "T3D"}, {12, 1, "unknown"}, {13, 1, "MULTILINES"}, {-1, 1, "unknown"}, {20, 1, "unknown"}};
    for (const Case& c : cases) {
        // Both functions take pointers. Dimensions: 1D 1, 8D 8, T1D 2, XY 2, 0D 0, T3D 3. Code 12,
        // negative codes and codes past 13 are named "unknown" with dimension 1.
        EXPECT_EQ(TableFormatToDim_(&c.code), c.dim) << c.code;
        EXPECT_STREQ(TableFormatName(c.code), c.name) << c.code;
    }
    for (int d : {0, 9, -1}) EXPECT_EQ(DimToTableFormat_(&d), -1);
    int three = 3;
    // Dimension 3 maps to code 2, the 3D format. 0, 9 and -1 have no format and give -1.
    EXPECT_EQ(DimToTableFormat_(&three), 2);

    int off = 0, bad = 5, on = 1;
    // The function returns its argument. A value other than 0 or 1, such as 5, leaves the switch
    // as it was.
    EXPECT_EQ(rtableStoreToCache_(&off), 0);
    EXPECT_EQ(GetStoreTablesInCache(), 0);
    EXPECT_EQ(rtableStoreToCache_(&bad), 5);  // ignored
    EXPECT_EQ(GetStoreTablesInCache(), 0);
    // Caching is switched back on before the test ends.
    rtableStoreToCache_(&on);
    EXPECT_EQ(GetStoreTablesInCache(), 1);
}

TEST_F(TableFormat, CheckTableFormatMessage) {
    // Arguments are the file name, the expected code and the detected code. A detected -1 (no
    // format line) or a match passes. A mismatch names both formats, found first: 0 is '1D' and 8
    // is 'T1D'.
    EXPECT_EQ(CheckTableFormat("f", 8, -1), 1);
    EXPECT_EQ(CheckTableFormat("f", 8, 8), 1);
    EXPECT_EQ(CheckTableFormat("f", 8, 0), 0);
    EXPECT_EQ(Err(), "\nThe file 'f' seems to be a '1D' table whereas 'T1D' is expected.\n");
}

TEST_F(TableFormat, ConversionCasesThatNeedNoUnitsFile) {
    double v[] = {1, 2};
    struct Case {
        const char* u1;
        const char* u2;
        int n;
        int result;
        const char* message;
    } cases[] = {
        {"m", "m", 2, 0, ""},          {nullptr, "m", 2, 0, ""}, {"m", "", 2, 0, ""},
        {"null", "m", 2, 0, ""},       {"m", "null", 2, 0, ""}, {"m", "null is_difference", 2, 0, ""},
        {"m", "km", 0, 0, ""},         {"m", "m is_difference", 2, 0, ""},
        {"m", "km", -1, -1, "\nNegative array size.\n"},
    };
    for (const Case& c : cases) {
        ClearText();
        // Each case returns 0 without converting: equal units, a null, empty or "null" unit on
        // either side, a zero count, or equal units marked is_difference. A negative count is
        // refused with -1.
        EXPECT_EQ(ConvertTableUnits(c.u1, c.u2, v, c.n, "axis", 1), c.result) << (c.u1 ? c.u1 : "-") << c.u2;
        EXPECT_EQ(Err(), c.message);
    }
    // No case changed the array, confirming that none of them converted a value.
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
}

TEST_F(TableFormat, TokensFromFileCacheAndCompiledInTable) {
    std::string name = Write("tok.data", "# Table format: 2D\n# axis2_token = T\n2 1\n0 1\n5\n1 2\n");
    char** toks;
    int n;
    // The data after the header is a 2x2 grid with axes {0,1} and {5}; only the header's token
    // list is returned.
    ASSERT_EQ(zel_get_table_tokens(name.c_str(), &toks, &n), 1);
    ASSERT_EQ(n, 3);  // the whole list, empty entries included
    EXPECT_EQ(toks[0], nullptr);
    EXPECT_STREQ(toks[1], "T");
    // The caller owns the list and each entry, and frees them with free.
    for (int i = 0; i < n; ++i) std::free(toks[i]);
    std::free(toks);

    std::string bad = Write("badtok.data", "# axis1_token = x\n");
    EXPECT_EQ(zel_get_table_tokens(bad.c_str(), &toks, &n), 0);
    // A header error yields 0, and its message is followed by the check-header message for the
    // file.
    EXPECT_EQ(Err(), "\nTrying to extract token data with undefined table format.\n\nCheck header of file '" + bad +
                         "'.\n");
    ClearText();
    EXPECT_EQ(zel_get_table_tokens("/no/such/tok.data", &toks, &n), 0);
    EXPECT_EQ(Err(), "\nImpossible to open file '/no/such/tok.data'.\n");
}

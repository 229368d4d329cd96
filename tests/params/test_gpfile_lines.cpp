// The line parameter files ".gp" and ".gp2", and the choice between them and
// the XML file.  Expected file texts are written out by hand from the given
// line formats.
#include <cstdlib>
#include <string>

#include "gpfile_fixture.h"

namespace {

using gptest::List;
using gptest::Or;
using gptest::ReadFile;
using gptest::ScratchDir;
using gptest::WriteFile;

TEST(GpLines, RoundTripPerType) {
    ScratchDir dir;
    List l;
    l.Add(ZELGP_GP_CreateInt("i", "Max count", "1 0", nullptr, "9", "3", "2", "sc.i"));
    l.Add(ZELGP_GP_CreateReal("r", "", "2.5", nullptr, nullptr, nullptr, "1", nullptr, nullptr));
    l.Add(ZELGP_GP_CreateText("t", "a_b c", "x y", "d", "4", nullptr));
    l.Add(ZELGP_GP_CreateText("u", "T", "caf\xC3\xA9", "d", "4", "sc.u"));
    ASSERT_EQ(ZELGP_IO_WriteGPs("M", dir.str().c_str(), ".1", l.list), 0);

    // Absent fields are written as "" so that no later field shifts.
    EXPECT_EQ(ReadFile(dir / "M_.gp.1"),
              "# integer parameters\n# real parameters\n"
              "r \"\" 2.5 \"\" \"\" 1 \"\"  \n"
              "# text parameters\n");
    EXPECT_EQ(ReadFile(dir / "M_.gp2.1"),
              "# integer parameters\n"
              "i Max_count 10 \"\" 9 3 Param_Id=2 Data_Path=sc.i\n"
              "# real parameters\n# text parameters\n"
              "t a_b_c xy d Param_Id=4 \n"
              "u T caf\xE9 d Param_Id=4 Data_Path=sc.u\n");

    List back;
    ASSERT_EQ(ZELGP_IO_ReadGPs("M", dir.str().c_str(), ".1", back.list), 0);
    ASSERT_EQ(back.Names(), (std::vector<std::string>{"r", "i", "t", "u"}));
    const ZELGP_GP *r = back[0], *i = back[1], *t = back[2], *u = back[3];
    EXPECT_EQ(r->type, 1);
    EXPECT_EQ(r->title, nullptr);
    EXPECT_EQ(r->unit, nullptr);
    EXPECT_EQ(r->minValue, nullptr);
    EXPECT_EQ(r->maxValue, nullptr);
    EXPECT_EQ(Or(r->value) + Or(r->defaultValue), "2.51");
    EXPECT_EQ(r->evalOrder, 1);
    EXPECT_EQ(i->type, 2);
    EXPECT_EQ(Or(i->title), "Max count");
    EXPECT_EQ(Or(i->value), "10");
    EXPECT_EQ(Or(i->maxValue), "9");
    EXPECT_EQ(Or(i->scopeId) + Or(i->dataPath), "2sc.i");
    EXPECT_EQ(i->evalOrder, 1);   // each file counts from 1
    EXPECT_EQ(t->type, 3);
    EXPECT_EQ(Or(t->title), "a b c");   // underscores come back as blanks
    EXPECT_EQ(Or(t->value), "xy");
    EXPECT_EQ(t->scopeId, nullptr);   // a scope id without a data path is lost
    EXPECT_EQ(t->evalOrder, 2);
    EXPECT_EQ(Or(u->scopeId) + Or(u->dataPath), "4sc.u");
    EXPECT_EQ(Or(u->value), "caf\xC3\xA9");   // Latin-1 in the file, UTF-8 in the record
}

// A text whose whole value is the two double quotes of the absent-field
// placeholder (or that placeholder behind backslashes) is written with one
// more backslash and comes back as it was; absent fields still come back
// absent.
TEST(GpLines, TextsThatLookLikeThePlaceholderSurvive) {
    ScratchDir dir;
    const std::string q = "\"\"", bq = "\\\"\"", bbq = "\\\\\"\"";   // "" \"" \\""
    List l;
    l.Add(ZELGP_GP_CreateText("t", q.c_str(), q.c_str(), bq.c_str(), q.c_str(), q.c_str()));
    l.Add(ZELGP_GP_CreateReal("r", bbq.c_str(), q.c_str(), "m", nullptr, bq.c_str(), "1", nullptr, nullptr));
    l.Add(ZELGP_GP_CreateText("\"\"a", "x\"\"", "\\", "a\"\"", nullptr, nullptr));
    ASSERT_EQ(ZELGPPrivate_IO_WriteGPsToLegacyFile((dir / "Q.gp").c_str(), l.list), 0);
    EXPECT_EQ(ReadFile(dir / "Q.gp"),
              "# integer parameters\n# real parameters\n"
              "r \\\\\\\"\" \\\"\" \"\" \\\\\"\" 1 m  \n"
              "# text parameters\n"
              "t \\\"\" \\\"\" \\\\\"\" Param_Id=\\\"\" Data_Path=\\\"\"\n"
              "\"\"a x\"\" \\ a\"\"  \n");

    List back;
    ASSERT_EQ(ZELGPPrivate_IO_ReadGPsFromLegacyFile((dir / "Q.gp").c_str(), back.list), 0);
    ASSERT_EQ(back.size(), 3u);
    const ZELGP_GP *r = back[0], *t = back[1], *o = back[2];
    EXPECT_EQ(Or(t->title) + "|" + Or(t->value) + "|" + Or(t->defaultValue) + "|" + Or(t->scopeId) + "|" +
                  Or(t->dataPath),
              q + "|" + q + "|" + bq + "|" + q + "|" + q);
    EXPECT_EQ(Or(r->title) + "|" + Or(r->value) + "|" + Or(r->maxValue) + "|" + Or(r->defaultValue), bbq + "|" + q + "|" + bq + "|1");
    EXPECT_EQ(r->minValue, nullptr);
    EXPECT_EQ(Or(o->name) + "|" + Or(o->title) + "|" + Or(o->value) + "|" + Or(o->defaultValue),
              "\"\"a|x\"\"|\\|a\"\"");
}

TEST(GpLines, OrdersCountEveryLineAndLinesOfAnyLength) {
    ScratchDir dir;
    const std::string longValue(5000, '7');
    WriteFile(dir / "M_.gp",
              "# integer parameters\r\n"
              "a A 1 0 9 1\r\n"
              "\r\n"
              "b B 2 0 9 2\n"
              "too few fields\n"
              "# real parameters\n"
              "c C " + longValue + " 0 1e9 1 m\n");
    List l;
    ASSERT_EQ(ZELGP_IO_ReadGPs("M", dir.str().c_str(), "", l.list), 0);
    ASSERT_EQ(l.Names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(l[0]->evalOrder, 1);
    EXPECT_EQ(l[1]->evalOrder, 3);   // the blank line counts
    EXPECT_EQ(Or(l[1]->defaultValue), "2");   // CR LF stripped
    EXPECT_EQ(l[2]->evalOrder, 5);
    EXPECT_EQ(Or(l[2]->value), longValue);
    EXPECT_EQ(Or(l[2]->unit), "m");

    char** names = nullptr;
    int count = 0;
    WriteFile(dir / "N_.gp", "# integer parameters\nn1 T 1 0 1 1\n\n");
    ASSERT_EQ(ZELGP_IO_ReadGPNames("N", dir.str().c_str(), "", &names, &count), 0);
    ASSERT_EQ(count, 1);   // the trailing blank line gives no name
    EXPECT_STREQ(names[0], "n1");
    ZELGP_StringList_Free(&names, count);

    // Fields longer than any fixed room are read whole.
    const std::string longName(3000, 'q'), longPath(5000, 'p');
    WriteFile(dir / "F_.gp", "# integer parameters\n# text parameters\n" + longName + " T v d Param_Id=1 Data_Path=" +
                                 longPath + "\n");
    List f;
    ASSERT_EQ(ZELGP_IO_ReadGPs("F", dir.str().c_str(), "", f.list), 0);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(Or(f[0]->name), longName);
    EXPECT_EQ(Or(f[0]->dataPath), longPath);
}

TEST(GpLines, RefusedFilesAndRecords) {
    ScratchDir dir;
    WriteFile(dir / "M_.gp", "# real parameters\nc C 1 0 1 1 m\n");
    List l;
    EXPECT_EQ(ZELGP_IO_ReadGPs("M", dir.str().c_str(), "", l.list), -1);
    EXPECT_EQ(l.size(), 0u);
    EXPECT_EQ(ZELGP_IO_ReadGPs("absent", dir.str().c_str(), "", l.list), -1);
    EXPECT_EQ(ZELGP_IO_ReadGPs(nullptr, dir.str().c_str(), "", l.list), -1);

    // A record of another type refuses the write and leaves the file empty.
    l.Add(ZELGP_GP_CreateText("t", "T", "v", "d", nullptr, nullptr));
    l[0]->type = 4;
    EXPECT_EQ(ZELGPPrivate_IO_WriteGPsToLegacyFile((dir / "W.gp").c_str(), l.list), -1);
    EXPECT_EQ(ReadFile(dir / "W.gp"), "");
}

TEST(GpLines, ChoiceOfFile) {
    ScratchDir dir;
    const std::string d = dir.str();
    const std::string line = "# integer parameters\nfromLine T 1 0 1 1\n";
    const std::string xml = "<GLOBAL_PARAMS_LIST><PARAMETER><TYPE>2</TYPE><VARNAME>fromXml</VARNAME>"
                            "</PARAMETER></GLOBAL_PARAMS_LIST>";
    WriteFile(dir / "M_.gp", line);
    {
        List l;
        ASSERT_EQ(ZELGP_IO_ReadGPs("M", d.c_str(), "", l.list), 0);
        EXPECT_EQ(l.Names(), (std::vector<std::string>{"fromLine"}));
    }
    WriteFile(dir / "M_.zelgp", xml);
    {
        List l;
        ASSERT_EQ(ZELGP_IO_ReadGPs("M", d.c_str(), "", l.list), 0);
        EXPECT_EQ(l.Names(), (std::vector<std::string>{"fromXml"}));
    }
    // The model-wide reader also takes the ".gp" name without "_".
    WriteFile(dir / "P.gp.3", line);
    {
        List l;
        ASSERT_EQ(ZELGP_IO_ReadModelGPs("P", d.c_str(), ".3", l.list), 0);
        EXPECT_EQ(l.Names(), (std::vector<std::string>{"fromLine"}));
    }

    List out;
    out.Add(ZELGP_GP_CreateInt("w", "T", "1", "0", "1", "1", nullptr, nullptr));
    // No XML file: the two line files, ".gp2" even when no parameter is local.
    ASSERT_EQ(ZELGP_IO_WriteGPs("A", d.c_str(), ".2", out.list), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "A_.gp.2"));
    EXPECT_EQ(ReadFile(dir / "A_.gp2.2"), "# integer parameters\n# real parameters\n# text parameters\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "A_.zelgp.2"));
    // The XML file without extension, or with ".1", selects XML.
    for (const char* marker : {"B_.zelgp", "C_.zelgp.1"}) {
        WriteFile(dir / marker, xml);
        const std::string base(1, marker[0]);
        ASSERT_EQ(ZELGP_IO_WriteGPs(base.c_str(), d.c_str(), ".2", out.list), 0);
        EXPECT_TRUE(std::filesystem::exists(dir / (base + "_.zelgp.2"))) << marker;
        EXPECT_FALSE(std::filesystem::exists(dir / (base + "_.gp.2"))) << marker;
    }

    // Line files converted to XML elsewhere.
    ASSERT_EQ(ZELGP_IO_ConvertLegacyFileToXML("A", d.c_str(), "X", d.c_str(), ".2"), 0);
    List x;
    ASSERT_EQ(ZELGP_IO_ReadGPs("X", d.c_str(), ".2", x.list), 0);
    ASSERT_EQ(x.Names(), (std::vector<std::string>{"w"}));
    EXPECT_EQ(x[0]->evalOrder, 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "X_.zelgp.2"));
    EXPECT_EQ(ZELGP_IO_ConvertLegacyFileToXML("none", d.c_str(), "Y", d.c_str(), ""), -1);
}

}  // namespace

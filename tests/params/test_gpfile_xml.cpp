// The XML parameter file: the document the writer produces, the round trip
// through the full reader, the name reader's own locality rule, chunk edges,
// malformed documents and write failures.  Expected documents are written out
// by hand from the given layout.
#include <cstdlib>
#include <string>

#include "gpfile_fixture.h"

namespace {

using gptest::List;
using gptest::Or;
using gptest::ReadFile;
using gptest::ScratchDir;
using gptest::WriteFile;

TEST(GpXml, SmallDocumentByteForByte) {
    ScratchDir dir;
    List l;
    ZELGP_GP* gp = ZELGP_GP_CreateInt("n", "A&B", "2", "0", nullptr, "", nullptr, nullptr);
    ZELGP_GP_SetEvalOrder(gp, 3);
    char* strings[] = {const_cast<char*>("x"), const_cast<char*>("")};
    ZELGP_GP_SetEnum(gp, strings, 2);
    l.Add(gp);
    ASSERT_EQ(ZELGP_IO_WriteGPsToXML("M", dir.str().c_str(), "", l.list), 0);
    EXPECT_EQ(ReadFile(dir / "M_.zelgp"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE GP>\n"
              "<GLOBAL_PARAMS_LIST>\n"
              "\t<PARAMETER EVAL_ORDER=\"3\">\n"
              "\t\t<TYPE>2</TYPE>\n"
              "\t\t<VARNAME>n</VARNAME>\n"
              "\t\t<TITLE>A&amp;B</TITLE>\n"
              "\t\t<VALUE>2</VALUE>\n"
              "\t\t<MIN_VALUE>0</MIN_VALUE>\n"
              "\t\t<ENUM_LIST>\n"
              "\t\t\t<ENUM>\n"
              "\t\t\t\t<ENUM_STRING>x</ENUM_STRING>\n"
              "\t\t\t</ENUM>\n"
              "\t\t\t<ENUM>\n"
              "\t\t\t</ENUM>\n"
              "\t\t</ENUM_LIST>\n"
              "\t</PARAMETER>\n"
              "</GLOBAL_PARAMS_LIST>\n");
}

TEST(GpXml, RoundTripKeepsFieldsInTheirGroups) {
    ScratchDir dir;
    List l;
    // Written local first: the reader gives model-wide parameters first.
    ZELGP_GP* t = ZELGP_GP_CreateText("t", "", "a&b<c>", "x", "5", nullptr);
    ZELGP_GP* r = ZELGP_GP_CreateReal("r", "Len <m>", "2*a", "m", "0", "10", "1", "0", "r");
    ZELGP_GP* i = ZELGP_GP_CreateInt("i", "it's \"q\"", "3", "", "9", "3", nullptr, nullptr);
    ZELGP_GP_SetEvalOrder(r, 1);
    ZELGP_GP_SetEvalOrder(i, 2);
    char* strings[] = {const_cast<char*>("one & two"), const_cast<char*>(""), const_cast<char*>("<three>")};
    ZELGP_GP_SetEnum(i, strings, 3);
    l.Add(t);
    l.Add(r);
    l.Add(i);
    ASSERT_EQ(ZELGP_IO_WriteGPsToXML("M", dir.str().c_str(), ".1", l.list), 0);

    List back;
    ASSERT_EQ(ZELGP_IO_ReadGPs("M", dir.str().c_str(), ".1", back.list), 0);
    ASSERT_EQ(back.Names(), (std::vector<std::string>{"r", "i", "t"}));
    const ZELGP_GP *r2 = back[0], *i2 = back[1], *t2 = back[2];
    EXPECT_EQ(r2->type, 1);
    EXPECT_EQ(r2->evalOrder, 1);
    EXPECT_EQ(Or(r2->title), "Len <m>");
    EXPECT_EQ(Or(r2->value), "2*a");
    EXPECT_EQ(Or(r2->unit), "m");
    EXPECT_EQ(Or(r2->minValue) + Or(r2->maxValue) + Or(r2->defaultValue), "0101");
    EXPECT_EQ(Or(r2->scopeId) + Or(r2->dataPath), "0r");
    EXPECT_EQ(i2->type, 2);
    EXPECT_EQ(Or(i2->title), "it's \"q\"");
    EXPECT_EQ(i2->minValue, nullptr);   // written empty, back absent
    ASSERT_EQ(i2->enumCount, 2);        // the empty string is not read back
    EXPECT_EQ(Or(i2->enumStrings[0]), "one & two");
    EXPECT_EQ(Or(i2->enumStrings[1]), "<three>");
    EXPECT_EQ(t2->type, 3);
    EXPECT_EQ(t2->evalOrder, -1);
    EXPECT_EQ(t2->title, nullptr);
    EXPECT_EQ(Or(t2->value), "a&b<c>");
    EXPECT_EQ(Or(t2->scopeId), "5");

    // The name reader counts a parameter local when it has a data path only:
    // r (path equal to its name) is local there, t (scope id only) is not.
    char** names = nullptr;
    int count = 0;
    ASSERT_EQ(ZELGP_IO_ReadGPNames("M", dir.str().c_str(), ".1", &names, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::string(names[0]) + names[1] + names[2], "tir");
    ZELGP_StringList_Free(&names, count);
    ASSERT_EQ(ZELGP_IO_ReadSCGPNames("M", dir.str().c_str(), ".1", &names, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(names[0], "r");
    ZELGP_StringList_Free(&names, count);

    List local;
    ASSERT_EQ(ZELGP_IO_ReadSCGPs("M", dir.str().c_str(), ".1", local.list), 0);
    EXPECT_EQ(local.Names(), (std::vector<std::string>{"t"}));
}

TEST(GpXml, ChunkEdges) {
    ScratchDir dir;
    // A document of exactly 2048 bytes: the last chunk read is empty.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string body =
        "<GLOBAL_PARAMS_LIST>\n\t<PARAMETER EVAL_ORDER=\"4\">\n\t\t<TYPE>1</TYPE>\n"
        "\t\t<VARNAME>x</VARNAME>\n\t\t<VALUE>1.5</VALUE>\n\t</PARAMETER>\n</GLOBAL_PARAMS_LIST>\n";
    const size_t pad = 2048 - head.size() - body.size() - std::string("<!---->\n").size();
    const std::string doc = head + "<!--" + std::string(pad, 'p') + "-->\n" + body;
    ASSERT_EQ(doc.size(), 2048u);
    WriteFile(dir / "M_.zelgp", doc);
    List l;
    ASSERT_EQ(ZELGP_IO_ReadGPs("M", dir.str().c_str(), "", l.list), 0);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(Or(l[0]->value), "1.5");
    EXPECT_EQ(l[0]->evalOrder, 4);

    // A name of 100 characters crosses several 32-byte chunks of the name reader.
    const std::string longName(100, 'n');
    WriteFile(dir / "L_.zelgp", "<GLOBAL_PARAMS_LIST><PARAMETER><VARNAME>" + longName +
                                    "</VARNAME></PARAMETER></GLOBAL_PARAMS_LIST>\n");
    char** names = nullptr;
    int count = 0;
    ASSERT_EQ(ZELGP_IO_ReadModelGPNames("L", dir.str().c_str(), "", &names, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::string(names[0]), longName);
    ZELGP_StringList_Free(&names, count);
}

TEST(GpXml, MalformedDocumentsLeaveTheCallersListAlone) {
    const char* docs[] = {
        "<GLOBAL_PARAMS_LIST><PARAMETER>",   // cut short
        "<GLOBAL_PARAMS_LIST><VARNAME>x</VARNAME></GLOBAL_PARAMS_LIST>",                  // field outside a parameter
        "<GLOBAL_PARAMS_LIST><PARAMETER><TYPE></TYPE></PARAMETER></GLOBAL_PARAMS_LIST>",  // TYPE without text
        "<OTHER><PARAMETER><VARNAME>x</VARNAME></PARAMETER></OTHER>",                     // another root
        "<GLOBAL_PARAMS_LIST><PARAMETER><VARNAME>a</VARNAME></PARAMETER><P>",            // error after a record
    };
    ScratchDir dir;
    for (const char* doc : docs) {
        WriteFile(dir / "M_.zelgp", doc);
        List l;
        ZELGP_GP* kept = ZELGP_GP_CreateText("kept", "", "", "", nullptr, nullptr);
        l.Add(kept);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ZELGP_IO_ReadGPs("M", dir.str().c_str(), "", l.list), -1) << doc;
        EXPECT_EQ(ZELGP_IO_ReadModelGPs("M", dir.str().c_str(), "", l.list), -1) << doc;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(" at line 1\n"), std::string::npos) << doc << ": " << err;
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0], kept);
    }
}

// After a failure the all-names reader holds no names (count 0, the earlier
// names released); the one-group readers leave their outputs as they were.
TEST(GpXml, NameReadersAfterAFailure) {
    ScratchDir dir;
    const std::string path = dir / "M_.zelgp";
    WriteFile(path, "<GLOBAL_PARAMS_LIST><PARAMETER><VARNAME>a</VARNAME>");   // cut short
    char** names = nullptr;
    int count = 0;
    ASSERT_EQ(ZELGPPrivate_StringList_Append(&names, 0, "old"), 1);
    count = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZELGPPrivate_IO_ReadModelGPNamesFromXmlFile(path.c_str(), &count, &names), -1);
    EXPECT_EQ(ZELGPPrivate_IO_ReadSCGPNamesFromXmlFile(path.c_str(), &count, &names), -1);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(names[0], "old");
    EXPECT_EQ(ZELGP_IO_ReadGPNames("M", dir.str().c_str(), "", &names, &count), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
    ASSERT_EQ(ZELGPPrivate_StringList_Append(&names, 0, "old"), 1);
    count = 1;
    EXPECT_EQ(ZELGPPrivate_IO_ReadGPNamesFromXmlFile((dir / "absent.zelgp").c_str(), &count, &names), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
    testing::internal::GetCapturedStderr();
}

// Writing to a folder that does not exist, or without a model name, fails
// and says so (on every platform).
TEST(GpXml, WriteWithoutAFolderOrNameIsReported) {
    ScratchDir dir;
    List l;
    l.Add(ZELGP_GP_CreateReal("x", "t", "1", "m", "0", "1", "1", nullptr, nullptr));
    const std::string absent = dir / "absent";
    EXPECT_EQ(ZELGP_IO_WriteGPsToXML("M", absent.c_str(), "", l.list), -1);
    EXPECT_EQ(ZELGP_IO_WriteGPsToXML(nullptr, dir.str().c_str(), "", l.list), -1);
    EXPECT_FALSE(std::filesystem::exists(absent));
}

// Linux only: /dev/full, a file that takes no byte, has no Windows
// counterpart.
#if !defined(_WIN32)
TEST(GpXml, WriteFailureIsReported) {
    ScratchDir dir;
    // Every write lands on a full device.
    std::filesystem::create_symlink("/dev/full", dir / "M_.zelgp");
    List l;
    l.Add(ZELGP_GP_CreateReal("x", "t", "1", "m", "0", "1", "1", nullptr, nullptr));
    EXPECT_EQ(ZELGP_IO_WriteGPsToXML("M", dir.str().c_str(), "", l.list), -1);
}
#endif

}  // namespace

// Reading a run's parameter files into the store: the own file found from
// the system's names, a declared master whose values win, once per run, the
// read-file mark, the release at the end of the run, and missing files.
// Expected values are worked out by hand from the given file texts.
#include <string>

#include "expr_fixture.h"
#include "gpfile_fixture.h"
#include "runtime/atend.h"
#include "runtime/filenames.h"

namespace {

using gptest::ScratchDir;
using gptest::WriteFile;

class GpReadTest : public ExprTest {
protected:
    ScratchDir dir;
    char msg[ZEL_GP_MESSAGE_SIZE] = {};

    // The model "Mod" in the scratch directory, run extension "1".
    void SetUp() override {
        ExprTest::SetUp();
        ConstructFileNames(sys, (dir / "Mod_").c_str(), "1");
    }
    double Num(const char* name) {
        double v = -1e300;
        EXPECT_EQ(getGlobalParamValueByName(name, &v), 1) << name;
        return v;
    }
    int Count() { return sys->globalParams->numCount + sys->globalParams->textCount; }
};

TEST_F(GpReadTest, OwnFileAndMasterFile) {
    WriteFile(dir / "Mod_.gp.1",
              "# integer parameters\nn N 4 0 100 4\n"
              "# real parameters\nx X n*2.5 0 1e9 1 m\n"
              "# text parameters\ns S caf\xE9 x\n");
    // The master's file, declared with backslashes and an extension.
    std::filesystem::create_directories(dir / "master");
    WriteFile(dir / "master/Top_.gp.7", "# integer parameters\nn N 10 0 100 4\nm M 2 0 9 2\n");
    std::string masterPath = dir / "master/Top_";
    for (char& c : masterPath)
        if (c == '/') c = '\\';
    ASSERT_EQ(DeclareMasterGPsToBeRead(masterPath.c_str(), "7"), 0);

    ASSERT_EQ(ZelReadGPFile(sys), 0) << Output();
    EXPECT_EQ(Output(), "");
    ASSERT_EQ(ZelEvalGlobalParamList(sys, 1, msg), 0) << msg;
    EXPECT_EQ(Num("n"), 10);   // the master's value wins
    EXPECT_EQ(Num("m"), 2);
    EXPECT_EQ(Num("x"), 25);   // 10 * 2.5
    char* s = nullptr;
    ASSERT_EQ(getTextGlobalParamValueByName("s", &s), 1);
    EXPECT_STREQ(s, "caf\xE9");   // Latin-1 in the store
    EXPECT_EQ(Count(), 4);

    // Once per run.
    WriteFile(dir / "Mod_.gp.1", "# integer parameters\nlate L 1 0 1 1\n");
    EXPECT_EQ(ZelReadGPFile(sys), 0);
    EXPECT_EQ(Count(), 4);

    // The end of the run releases the store and the master; the next run
    // reads the own file again.
    ZelCallAtEnd(0);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(sys->globalParams->masterDeclared, 0);
    ASSERT_EQ(ZelReadGPFile(sys), 0);
    EXPECT_EQ(Count(), 1);
    ASSERT_EQ(ZelEvalGlobalParamList(sys, 1, msg), 0) << msg;
    EXPECT_EQ(Num("late"), 1);
}

TEST_F(GpReadTest, ReadMarkAndMissingFiles) {
    WriteFile(dir / "Mod_.gp.1", "# integer parameters\nn N 4 0 100 4\n");
    SetGlobalParamReadFile(1);
    EXPECT_EQ(ZelReadGPFile(sys), 0);
    EXPECT_EQ(Count(), 0);
    SetGlobalParamReadFile(0);

    // A declared master whose file is missing: -102, and the own file is not read.
    ASSERT_EQ(DeclareMasterGPsToBeRead((dir / "nowhere/Top_").c_str(), nullptr), 0);
    EXPECT_EQ(ZelReadGPFile(sys), -102);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Output(), "####### ReadGlobalParamFile: Failed to read global parameters for '" + (dir / "nowhere") +
                            "' / 'Top' ('')\nError in function ZelReadGPFile\n\n");
    ZelCallAtEnd(0);

    // No file of the model at all.
    ClearOutput();
    std::filesystem::remove(dir / "Mod_.gp.1");
    EXPECT_EQ(ZelReadGPFile(sys), -102);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Output(), "####### ReadGlobalParamFile: Failed to read global parameters for '" + dir.str() +
                            "' / 'Mod' ('.1')\nError in function ZelReadGPFile\n\n");
}

TEST_F(GpReadTest, HiddenNamesAreNotRegistered) {
    WriteFile(dir / "Mod_.gp.1", "# integer parameters\nn N 4 0 100 4\nk__zelhidden__1 H 5 0 9 5\n");
    ASSERT_EQ(ZelReadGPFile(sys), 0);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(ZelAddGlobalParam(sys, "x__zelhidden__", "1", ZEL_GP_REAL, msg), 0);
    EXPECT_EQ(Count(), 1);
}

}  // namespace

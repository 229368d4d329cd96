// The file variant of parameter loading: global parameters from the model's
// parameter file and value strings from its data file load like the embedded
// data.  Cell 1's capacity "Ccoef1*Cn" is worked out by hand: 1.033 * 50.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "model_fixture.h"
#include "params/globalparams.h"
#include "model/model_loader.h"
#include "params/gpfiles.h"
#include "runtime/filenames.h"

namespace {

namespace fs = std::filesystem;

class DiskLoadTest : public ModelTest {
protected:
    fs::path dir = fs::temp_directory_path() / ("zel_disk_" + std::to_string(::getpid()));
    void SetUp() override {
        ModelTest::SetUp();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        ModelTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TEST_F(DiskLoadTest, ParameterAndDataFilesLoadLikeTheEmbeddedData) {
    SetUpSystem();
    SetGlobalSystem(sys);
    // The embedded global parameters become the parameter file, with Cn changed.
    ZELGlobalParams* gp = sys->globalParams;
    ASSERT_EQ(gp->numCount, kModelGlobalParams);
    ZELGP_GPList* list = ZELGP_GPList_Create();
    for (int i = 0; i < gp->numCount; ++i) {
        const std::string text = std::string(gp->numNames[i]) == "Cn" ? "50" : gp->numExpressions[i];
        ZELGP_GPList_Append(list, ZELGP_GP_CreateReal(gp->numNames[i], "t", text.c_str(), nullptr, nullptr,
                                                      nullptr, "0", nullptr, nullptr));
    }
    ASSERT_EQ(ZELGP_IO_WriteGPs("Morvellan", dir.string().c_str(), "", list), 0);
    for (unsigned i = 0; i < list->count; ++i) ZELGP_GP_Destroy(&list->items[i]);
    ZELGP_GPList_Destroy(&list);

    ConstructFileNames(sys, (dir / "Morvellan_").string().c_str(), nullptr);
    {
        std::ofstream data(GetDataFileName());
        for (int i = 0; i < kModelParamRecords; ++i) data << allparams[i] << "\n";
    }
    ClearGPs();
    char message[ZEL_GP_MESSAGE_SIZE] = "";
    int globalStatus = -1, paramStatus = -1;
    ASSERT_EQ(loadModelParamFromDisk(sys, &globalStatus, &paramStatus, message), 0) << message;
    EXPECT_EQ(globalStatus, 0) << message;
    EXPECT_EQ(paramStatus, 0) << message;
    EXPECT_EQ(sys->globalParams->numCount, kModelGlobalParams);
    EXPECT_NEAR(Real(RecordOf("Ccoef1*Cn")), 51.65, 1e-12);
    EXPECT_EQ(Int(RecordOf("seed__EBCT51_1+1000")), 1002);

    // Without the parameter file the read fails and its result comes back at once.
    fs::remove(dir / "Morvellan_.gp");
    fs::remove(dir / "Morvellan_.gp2");
    ClearGPs();
    globalStatus = paramStatus = 7;
    EXPECT_EQ(loadModelParamFromDisk(sys, &globalStatus, &paramStatus, message), -102);
    EXPECT_EQ(globalStatus, 0);
    EXPECT_EQ(paramStatus, 0);
    EXPECT_NE(zeltest::ErrText().find("Error in function ZelReadGPFile\n"), std::string::npos);
}

}  // namespace

// Shared fixture of the model tests: a system over the battery-module model,
// instantiated through the model-control API, with the printed text captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/test_system.h"
#include "fmi/zelsys.h"
#include "model/model_data.h"
#include "runtime/runflags.h"
#include "tests/common/portable.h"

class ModelTest : public ::testing::Test {
protected:
    ZELSystem* sys = nullptr;

    void SetUp() override {
        zeltest::ClearText();
        zelInstallFprintf(&zeltest::CapturePrinter);
    }
    void TearDown() override {
        allparamsInUse = allparams;
        if (sys) {
            ZelsysTerminate(sys);   // refused where not allowed; release decides
            ZelsysRelease(&sys);
        }
        SetGlobalSystem(nullptr);
        zelInstallFprintf(&std::vfprintf);
    }

    void Instantiate() { ASSERT_EQ(ZelsysInstantiate(&sys), 0); }
    // Instantiated and set up; loadParameters 0 leaves the parameters unloaded.
    void SetUpSystem(int loadParameters = 1) {
        Instantiate();
        ASSERT_EQ(ZelsysSetUp(sys, loadParameters), 0);
        zeltest::ClearText();
    }

    // Initialises as the FMI layer does: the run type validated first (a
    // dynamic run), and the data directory one without the table files, so
    // that the embedded tables serve (the variable is restored afterwards).
    int InitME(int assembly) {
        ValidateRuntype(8);
        const char* old = std::getenv("ZEL");
        const std::string saved = old ? old : "";
        zeltest::SetEnv("ZEL", "/nonexistent-zel-data");
        const int r = ZelsysInitME(sys, assembly);
        if (old) zeltest::SetEnv("ZEL", saved.c_str());
        else zeltest::UnsetEnv("ZEL");
        return r;
    }

    double Real(int record) {
        double v = -1e300;
        EXPECT_EQ(ZelsysGetDoubleParamValue(sys, 1, &record, &v), 0) << "record " << record;
        return v;
    }
    int Int(int record) {
        int v = -999;
        EXPECT_EQ(ZelsysGetIntParamValue(sys, 1, &record, &v), 0) << "record " << record;
        return v;
    }
    // A numeric record's value as the model object holds it.
    double Value(int record) { return GParamInfo[record].kind == 0 ? Int(record) : Real(record); }
    std::string Text(int record) {
        char* v = nullptr;
        EXPECT_EQ(ZelsysGetStringParamValue(sys, 1, &record, &v), 0) << "record " << record;
        return v ? v : "(null)";
    }
};

// The record whose value string is text (the first one), or -1.
inline int RecordOf(const char* text) {
    for (int i = 0; i < kModelParamRecords; ++i)
        if (std::string(allparams[i]) == text) return i;
    return -1;
}

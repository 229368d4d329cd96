// Shared fixture of the model-control tests: runtime messages captured per
// stream, and a system over the small test model walked to a chosen state.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/test_system.h"
#include "fmi/zelsys.h"
#include "testmodel/testmodel.h"

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ZelsysTest : public ::testing::Test {
protected:
    ZELSystem* sys = nullptr;

    void SetUp() override {
        zeltest::ClearText();
        zelInstallFprintf(&zeltest::CapturePrinter);
    }
    void TearDown() override {
        if (sys) {
            ZelsysTerminate(sys);   // refused where not allowed; release decides
            ZelsysRelease(&sys);
        }
        SetGlobalSystem(nullptr);
        zelInstallFprintf(&std::vfprintf);
    }

    void ClearOutput() { zeltest::ClearText(); }
    std::string Out() const { return zeltest::OutText(); }
    std::string Err() const { return zeltest::ErrText(); }
    uint32_t State() const { return static_cast<uint32_t>(ZelsysGetState(sys)); }

    void Instantiate() { ASSERT_EQ(ZelsysInstantiate(&sys), 0); }
    void SetUpSystem() {
        Instantiate();
        ASSERT_EQ(ZelsysSetUp(sys, 1), 0);
    }
    void Running() {
        SetUpSystem();
        ASSERT_EQ(ZelsysInitME(sys, 1), 0);
        ASSERT_EQ(State(), ZELSYS_RUNNING);
    }
    // One evaluation on the system's own arrays.
    int Eval(double t, int flag = 1) {
        lastFlag = flag;
        return ZelsysFuncEvalME(sys, t, sys->states, sys->derivatives, nullptr, &lastFlag);
    }
    int lastFlag = 0;
};

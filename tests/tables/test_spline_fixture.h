// Shared set-up of the spline tests: a current system whose first evaluation
// is over (so that held intervals are walked), the evaluation flag of the call
// under way, and the text printed on the error stream.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/test_system.h"
#include "runtime/discontinuity.h"

inline std::string& CapturedText() { return zeltest::AllText(); }
using zeltest::CapturePrinter;

class SplineRun : public ::testing::Test {
protected:
    void SetUp() override {
        zeltest::OpenSystem(&sys_, 1, true);
        SetFlag(0);
    }
    void TearDown() override { zeltest::CloseSystem(&sys_); }

    // Both flag cells of the call under way.
    static void SetFlag(int32_t f) { disini_(&f); }
    // The discontinuity flag left by the reporting routines.
    static int32_t Reported() { return getnfg_(); }
    static std::string Text() { return CapturedText(); }

    // Runs f and returns the status of the fatal stop it must end in.
    template <class F>
    static int FatalStatus(F f) {
        return zeltest::FatalStatus(f);
    }

    ZELSystem* sys_ = nullptr;
};

// Shared set-up of the spline tests: a current system whose first evaluation
// is over (so that held intervals are walked), the evaluation flag of the call
// under way, and the text printed on the error stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "runtime/atend.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

inline std::string& CapturedText() {
    static std::string text;
    return text;
}

inline int CapturePrinter(FILE*, const char* format, va_list args) {
    char buf[2048];
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    CapturedText() += buf;
    return n;
}

class SplineRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(createCommonZelsystem(&sys_, 1, 1, 1, 0), 0);
        SetGlobalSystem(sys_);
        sys_->firstCall = 0;
        SetFlag(0);
        CapturedText().clear();
        zelInstallFprintf(&CapturePrinter);
    }
    void TearDown() override {
        zelInstallFprintf(&std::vfprintf);
        if (sys_) {
            SetGlobalSystem(sys_);
            ZelCallAtEnd(0);
            deleteCommonZelsystem(&sys_);
        }
        SetGlobalSystem(nullptr);
    }

    // Both flag cells of the call under way.
    static void SetFlag(int32_t f) { disini_(&f); }
    // The discontinuity flag left by the reporting routines.
    static int32_t Reported() { return getnfg_(); }
    static std::string Text() { return CapturedText(); }

    // Runs f and returns the status of the fatal stop it must end in.
    template <class F>
    static int FatalStatus(F f) {
        try {
            f();
        } catch (const ZelFatalStop& s) {
            return s.status;
        }
        return -12345;
    }

    ZELSystem* sys_ = nullptr;
};

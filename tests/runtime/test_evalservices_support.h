// Shared fixture of the evaluation-time service tests: a stand-alone system
// made current, captured message output, a fatal-stop catcher and a fake
// platform clock.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/test_system.h"
#include "runtime/platform_clock.h"

namespace evaltest {

inline std::string& errText() { return zeltest::ErrText(); }
inline std::string& outText() { return zeltest::OutText(); }
template <class F> int fatalStatus(F&& f) { return zeltest::FatalStatus(f); }

// A current stand-alone system with nStates explicit states.
class SystemTest : public ::testing::Test {
protected:
    explicit SystemTest(int nStates = 5, int nVariables = 8, int nDiscrete = 0)
        : nStates_(nStates), nVariables_(nVariables), nDiscrete_(nDiscrete) {}

    void SetUp() override {
        zeltest::ClearText();
        zelInstallFprintf(&zeltest::CapturePrinter);
        ASSERT_EQ(createCommonZelsystem(&sys, nStates_, nVariables_, nStates_, nDiscrete_), 0);
        SetGlobalSystem(sys);
    }
    void TearDown() override {
        SetGlobalSystem(sys);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
        zelInstallFprintf(&std::vfprintf);
    }

    ZELSystem* sys = nullptr;

private:
    int nStates_, nVariables_, nDiscrete_;
};

// A platform clock driven by the test: times are set, sleeps are recorded.
struct FakeClock {
    static int64_t& cpu() { static int64_t v = 0; return v; }      // 100 ns
    static int64_t& tick() { static int64_t v = 0; return v; }     // ms
    static int64_t& system() { static int64_t v = 0; return v; }   // 100 ns
    static int64_t& slept() { static int64_t v = -1; return v; }   // last sleep, ms; -1 none
    static void install() {
        static const ZelClock clock{[] { return cpu(); }, [] { return tick(); }, [] { return system(); },
                                    [](int64_t ms) { slept() = ms; }};
        cpu() = tick() = system() = 0;
        slept() = -1;
        ZelSetClock(&clock);
    }
    static void remove() { ZelSetClock(nullptr); }
};

}  // namespace evaltest
